#pragma once

namespace olvar::platform
{
    /** Keeps the shared library that holds this code (the plug-in) loaded until the process ends,
        whatever the host unloads afterwards: for a thread of ours that may still be running when
        the host lets the plug-in go, so that its code and the library's static objects stay where
        they are. Cannot be undone. True when the library is now pinned; false where this code is
        linked into the program itself (nothing to pin) or the loader refused. Any thread. */
    bool keepLibraryLoaded();
}
