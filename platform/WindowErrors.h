#pragma once

namespace olvar::platform
{
    /** Keeps the X errors that the framework's own requests raise from reaching the process's X
        error handler, which in a plug-in is the host's (a GTK host exits on any error, and so
        does one that leaves Xlib's default handler in place):
        - on windows another program owns or has destroyed (a host's window closed during a fast
          open and close, and the editor's window destroyed with it): BadWindow, BadDrawable and
          BadMatch, and BadGC and BadPixmap for what it could not create on such a window and
          frees later;
        - on properties of a window manager that the server does not know (the framework asks
          and sets WM_STATE, WM_PROTOCOLS and the like by atoms that do not exist where no window
          manager ever ran): BadAtom.
        The errors are dropped on the framework's own X connection only: the process's handler and
        every other connection stay as they are. Call before the framework creates or touches the
        editor's window; calling again does no harm. Message thread. Does nothing where windows
        are not X11 ones. */
    void dropOwnWindowErrors();
}
