#pragma once

// Whether a window manager runs on an X display: the tests that need a display without one (where
// the server knows none of a window manager's properties, and the keyboard stays where a click put
// it) skip on a managed one, and those that need one wait for it. Linux only: it takes Xlib's
// headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <thread>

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

    /** Waits until a window manager runs on the display named by DISPLAY, for at most limitMs:
        true once one has announced itself, false when none has by then (at once without a display).
        One started with the display (tools/test.sh starts openbox beside Xvfb) may take seconds
        under load, and a window made before it runs is taken over while a test works with it
        (placed anew, unmapped and mapped again), by a program that learned the server's atoms
        before the window manager made them. Call before the test connects its windows. */
    inline bool waitForWindowManager (int limitMs = 15000)
    {
        auto* probe = XOpenDisplay (nullptr);

        if (probe == nullptr)
            return false;

        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (limitMs);
        bool managed = windowManagerRuns (probe);

        while (! managed && std::chrono::steady_clock::now() < until)
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            managed = windowManagerRuns (probe);
        }

        XCloseDisplay (probe);
        return managed;
    }
}
