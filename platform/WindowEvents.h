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
}
