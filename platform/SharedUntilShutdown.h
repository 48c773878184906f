#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>

namespace olvar::platform
{
    /** One process-wide T, made on first use and deleted with the framework's other shared objects
        when the framework shuts down (as the last plug-in instance goes, or at the end of a
        program's ScopedJuceInitialiser_GUI); made anew when asked for after that.

        For what holds framework objects for the life of the process (typefaces with their glyph
        caches, among them): a function-local static would outlive the framework's own statics,
        whose leak checks then count its objects as leaked. get() may be called from any thread,
        but not while the framework shuts down; T's constructor must not ask for another T. */
    template <typename T>
    class SharedUntilShutdown
    {
    public:
        static T& get()
        {
            if (auto* held = holder.load (std::memory_order_acquire))
                return held->object;

            const std::lock_guard<std::mutex> guard (lock);

            if (auto* held = holder.load (std::memory_order_acquire))
                return held->object;

            auto* made = new Holder();
            holder.store (made, std::memory_order_release);
            return made->object;
        }

    private:
        struct Holder : private juce::DeletedAtShutdown
        {
            ~Holder() override
            {
                holder.store (nullptr, std::memory_order_release);
            }

            T object;
        };

        static inline std::atomic<Holder*> holder { nullptr };
        static inline std::mutex lock;
    };
}
