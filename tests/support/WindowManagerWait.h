#pragma once

// For the desktop tests of the plug-in's own code, which share an X display with a window manager:
// they wait for it before they make their windows. Xlib's headers stay out of the tests.
namespace tembra::test
{
    /** Waits (at most 15 s) until a window manager runs on the display named by DISPLAY: true once
        one has announced itself, false when none has (and where windows are not X11 ones). */
    bool awaitWindowManager();
}
