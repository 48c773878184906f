#pragma once

namespace olvar::platform
{
    /** Keeps the X errors that the framework's own requests raise on windows another program owns
        or has destroyed (a host's window closed during a fast open and close, and the editor's
        window destroyed with it) from reaching the process's X error handler: BadWindow,
        BadDrawable and BadMatch, and BadGC and BadPixmap for what it could not create on such a
        window and frees later. In a plug-in that handler is the host's, and a GTK host exits on any error.
        The errors are dropped on the framework's own X connection only: the process's handler and
        every other connection stay as they are. Call before the framework creates or touches the
        editor's window; calling again does no harm. Message thread. Does nothing where windows
        are not X11 ones. */
    void dropDeadWindowErrors();
}
