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
    namespace
    {
        // The rate the framework's repaint timers are slowed to: they still free a window's
        // back buffer a few seconds after its last paint.
        constexpr double restingRepaintHz = 1.0;
    }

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

    void slowFrameworkRepaintClocks()
    {
        // The framework keeps the displays it found; its Linux windows take their repaint rate
        // from them when they are made, moved or resized.
        auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());

        for (auto& display : displays.displays)
            if (display.verticalFrequencyHz != restingRepaintHz)
                display.verticalFrequencyHz = restingRepaintHz;
    }

    void paintPendingWindows()
    {
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

        for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        {
            if (auto* peer = juce::ComponentPeer::getPeer (i))
            {
                // As the framework's repaint timer does: first what the window system reported done
                // of the previous paints, which a new paint waits for.
                if (windowSystem != nullptr)
                    windowSystem->processPendingPaintsForWindow ((::Window) peer->getNativeHandle());

                peer->performAnyPendingRepaintsNow();
            }
        }
    }
   #else
    void deliverQueuedWindowEvents() {}
    void slowFrameworkRepaintClocks() {}
    void paintPendingWindows() {}
   #endif
}
