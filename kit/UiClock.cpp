/*
 * Supplies the clock behind UiClock::current(): the framework's counter and timer, unless a
 * ScopedOverride has installed another. Overrides nest because each one restores the clock it
 * replaced.
 */
#include "kit/UiClock.h"

#include <juce_events/juce_events.h>

namespace olvar
{
    namespace
    {
        class FrameworkClock final : public UiClock
        {
        public:
            juce::uint32 now() override { return juce::Time::getMillisecondCounter(); }

            void callAfterDelay (int delayMs, std::function<void()> call) override
            {
                juce::Timer::callAfterDelay (delayMs, std::move (call));
            }
        };

        // Null while no override lives; only ScopedOverride sets it.
        UiClock* installed = nullptr;
    }

    UiClock& UiClock::current()
    {
        static FrameworkClock frameworkClock;
        return installed != nullptr ? *installed : frameworkClock;
    }

    UiClock::ScopedOverride::ScopedOverride (UiClock& clock) : previous (installed)
    {
        installed = &clock;
    }

    UiClock::ScopedOverride::~ScopedOverride()
    {
        installed = previous;
    }
}
