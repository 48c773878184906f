/*
 * Runs a juce::Timer's callback from a Linux timerfd that the framework's event loop watches, or
 * else from the framework's own timer; the destructor undoes whichever one the constructor set up.
 */
#include "platform/MessageLoopTimer.h"

#if JUCE_LINUX
 #include <sys/timerfd.h>
 #include <unistd.h>
#endif

namespace olvar::platform
{
    MessageLoopTimer::MessageLoopTimer (juce::Timer& t, int periodMs)
        : timer (t)
    {
       #if JUCE_LINUX
        descriptor = ::timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);

        if (descriptor >= 0)
        {
            itimerspec period {};
            period.it_interval.tv_sec = periodMs / 1000;
            // periodMs 1500 gives 1 s plus 500000000 ns.
            period.it_interval.tv_nsec = (long) (periodMs % 1000) * 1000000L;
            // The first call comes one period after construction, like the later ones.
            period.it_value = period.it_interval;

            if (::timerfd_settime (descriptor, 0, &period, nullptr) == 0)
            {
                juce::LinuxEventLoop::registerFdCallback (descriptor, [this] (int fd)
                {
                    // The count of periods since the last read; reading it also quiets the descriptor.
                    uint64_t periods = 0;

                    if (::read (fd, &periods, sizeof (periods)) == (ssize_t) sizeof (periods) && periods > 0)
                        timer.timerCallback();
                });

                // Skips startTimer, so only the descriptor brings calls.
                return;
            }

            ::close (descriptor);
            descriptor = -1;
        }
       #endif

        timer.startTimer (periodMs);
    }

    MessageLoopTimer::~MessageLoopTimer()
    {
       #if JUCE_LINUX
        if (descriptor >= 0)
        {
            // Unregister before closing, so the loop never watches a descriptor number that is
            // already closed.
            juce::LinuxEventLoop::unregisterFdCallback (descriptor);
            ::close (descriptor);
        }
       #endif

        timer.stopTimer();
    }
}
