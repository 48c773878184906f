// The framework's X11 declarations (its window system, its display connection and the Xlib
// functions it loads) are only visible with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "platform/WindowEvents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace olvar::platform
{
   #if JUCE_LINUX || JUCE_BSD
    void deliverQueuedWindowEvents()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

        if (display == nullptr)
            return;

        auto* x = juce::X11Symbols::getInstance();
        int queued = 0, descriptor = -1;

        {
            juce::XWindowSystemUtilities::ScopedXLock lock;
            // Only what is in the queue already: this neither reads from nor writes to the server.
            queued = x->xEventsQueued (display, QueuedAlready);
            descriptor = x->xConnectionNumber (display);
        }

        if (queued > 0)
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (descriptor);
    }
   #else
    void deliverQueuedWindowEvents() {}
   #endif
}
