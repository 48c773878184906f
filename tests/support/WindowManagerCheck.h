#pragma once

// Whether a window manager runs on an X display: the tests that need a display without one (where
// the server knows none of a window manager's properties, and the keyboard stays where a click put
// it) skip on a managed one. Linux only: it takes Xlib's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace tembra::test
{
    /** True when a window manager runs on the display (it announces itself on the root window). */
    inline bool windowManagerRuns (Display* display)
    {
        const Atom check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True);

        if (check == None)
            return false;

        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const bool found = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW,
                                               &type, &format, &count, &after, &data) == Success && count > 0;

        if (data != nullptr)
            XFree (data);

        return found;
    }

    /** True when the display named by DISPLAY has a window manager (false without a display). */
    inline bool displayHasWindowManager()
    {
        auto* probe = XOpenDisplay (nullptr);

        if (probe == nullptr)
            return false;

        const bool managed = windowManagerRuns (probe);
        XCloseDisplay (probe);
        return managed;
    }
}
