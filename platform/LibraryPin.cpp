#include "platform/LibraryPin.h"

#include <juce_core/juce_core.h>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

namespace olvar::platform
{
    namespace
    {
        // Any address inside this library names it to the loader.
        const char anchor = 0;
    }

    bool keepLibraryLoaded()
    {
       #if JUCE_WINDOWS
        HMODULE module = nullptr;
        return GetModuleHandleExW (GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                   reinterpret_cast<LPCWSTR> (&anchor), &module) != 0;
       #else
        Dl_info info {};

        if (dladdr (&anchor, &info) == 0 || info.dli_fname == nullptr)
            return false;

        // Opening the loaded library again with RTLD_NODELETE marks it never to be unloaded; the
        // extra reference is kept on purpose.
        return dlopen (info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
       #endif
    }
}
