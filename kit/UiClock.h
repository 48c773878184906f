#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace olvar
{
    /** The time source of the interface's timing (delayed restores, bubbles, blink phases, holds):
        the framework's millisecond counter and its one-shot timer calls, unless a test has put a
        clock of its own in their place. Message thread only. */
    class UiClock
    {
    public:
        virtual ~UiClock() = default;

        /** Milliseconds of a steadily rising counter. */
        virtual juce::uint32 now() = 0;

        /** Calls call once on the message thread after delayMs milliseconds. */
        virtual void callAfterDelay (int delayMs, std::function<void()> call) = 0;

        /** True when time lies after reference on the counter, which wraps to 0 every 49.7 days:
            compared by their distance, so a deadline set just before the wrap still lies ahead of
            a time just before it (for times less than 24.8 days apart). */
        static bool isAfter (juce::uint32 time, juce::uint32 reference) noexcept
        {
            return (juce::int32) (time - reference) > 0;
        }

        /** The clock in use: the framework's, or the one a test installed. */
        static UiClock& current();

        /** Puts clock in place of the framework's while it lives (tests). */
        class ScopedOverride
        {
        public:
            explicit ScopedOverride (UiClock& clock);
            ~ScopedOverride();

        private:
            UiClock* previous;
            JUCE_DECLARE_NON_COPYABLE (ScopedOverride)
        };
    };
}
