#pragma once

namespace olvar::platform
{
    /** Hands the framework the window events that already wait in its X connection's queue.
        The framework reads its X events when the connection's descriptor has data; but every
        request that waits for a reply (the pointer's position, a sync) reads whatever events the
        server sent meanwhile into Xlib's own queue, where the descriptor no longer shows them. A
        press or a key that arrived so would wait there until the next event from the server (the
        next pointer move). Call this from a regular timer of the editor. Message thread. Does
        nothing where windows are not X11 ones. */
    void deliverQueuedWindowEvents();

    /** On Linux the framework paints each of its windows from a timer of its own that runs at the
        display's refresh rate (100 Hz where the display names none, as Xvfb's), so an open window
        wakes the process that often even when nothing changes. This slows those timers to once a
        second for the windows made from now on, and for the others the next time they move or are
        resized: the editor paints what waits to be repainted on its own tick instead
        (paintPendingWindows). The framework reads the displays afresh when they change, so the
        editor calls it on every tick as well. Message thread. Does nothing where windows are not
        X11 ones. */
    void slowFrameworkRepaintClocks();

    /** Paints at once what waits to be repainted in every window of the framework in this module
        (the editor's, its popup menus), as the framework's own repaint timer would. Message thread. */
    void paintPendingWindows();
}
