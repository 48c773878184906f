#pragma once

#include <juce_events/juce_events.h>

namespace olvar::platform
{
    /** Calls a juce::Timer's timerCallback every periodMs on the message thread, from its
        construction until its destruction.

        On Linux a timer descriptor (timerfd) that the framework's message loop watches with its own
        descriptors brings the calls, so each period wakes the message thread once and nothing else.
        The framework's timers come from a thread of their own, which wakes several times for each
        call and then posts a message to the message thread: for a timer that runs as long as a
        window is open, that is most of what the open window costs at rest. Elsewhere, and should
        the descriptor not be available, the framework's timer runs (startTimer).

        A late message thread gets one call for all the periods it missed. Message thread. */
    class MessageLoopTimer
    {
    public:
        MessageLoopTimer (juce::Timer& timer, int periodMs);
        ~MessageLoopTimer();

        /** True while the timer descriptor brings the calls, not the framework's timer. */
        bool usesDescriptor() const noexcept { return descriptor >= 0; }

    private:
        juce::Timer& timer;
        int descriptor = -1;

        JUCE_DECLARE_NON_COPYABLE (MessageLoopTimer)
    };
}
