// Builds a left-button press and release at a point of a peer's X11 window, sends both to that
// window with XSendEvent, then syncs with the server so Xlib has read them into its queue before
// the call returns. The define makes JUCE expose the Xlib types and the XWindowSystem internals
// used here; builds other than Linux and BSD get a version that returns false.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "support/WindowQueue.h"

namespace tembra::test
{
   #if JUCE_LINUX || JUCE_BSD
    bool queuePressBehindARoundTrip (juce::ComponentPeer& peer, juce::Point<int> local)
    {
        // Looks up the window system without creating one, so with no X connection the function
        // returns false.
        auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
        auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

        if (display == nullptr)
            return false;

        auto* x = juce::X11Symbols::getInstance();
        const auto window = (::Window) peer.getNativeHandle();
        const auto scale = peer.getPlatformScaleFactor();
        const auto screen = peer.localToGlobal (local.toFloat());
        bool sent = true;

        juce::XWindowSystemUtilities::ScopedXLock lock;

        for (const int type : { ButtonPress, ButtonRelease })
        {
            XEvent event {};
            auto& button = event.xbutton;
            button.type = type;
            button.display = display;
            button.window = window;
            button.root = x->xRootWindow (display, x->xDefaultScreen (display));
            button.time = CurrentTime;
            button.x = juce::roundToInt (local.x * scale);
            button.y = juce::roundToInt (local.y * scale);
            button.x_root = juce::roundToInt (screen.x * scale);
            button.y_root = juce::roundToInt (screen.y * scale);
            button.button = Button1;
            // X reports in state the buttons held before the event, so only the release shows
            // button 1 down.
            button.state = type == ButtonRelease ? Button1Mask : 0;
            button.same_screen = True;
            // The send is made before the && so the release is still sent when the press failed.
            sent = x->xSendEvent (display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event) != 0 && sent;
        }

        x->xSync (display, False);
        return sent;
    }
   #else
    bool queuePressBehindARoundTrip (juce::ComponentPeer&, juce::Point<int>)
    {
        return false;
    }
   #endif
}
