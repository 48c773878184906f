/*
 * On Linux, waits up to 15 s for an X window manager; elsewhere returns false.
 */
#include "support/WindowManagerWait.h"

#if defined (__linux__)
 #include "support/WindowManagerCheck.h"
#endif

namespace tembra::test
{
    bool awaitWindowManager()
    {
       #if defined (__linux__)
        return waitForWindowManager();
       #else
        return false;
       #endif
    }
}
