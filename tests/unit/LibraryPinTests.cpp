// The library pin: a module the host closes stays loaded once it has pinned itself (so a thread of
// ours left running at shutdown never runs in unloaded code); unpinned, it is unloaded as before. A
// module that ran an online job pins itself: the job's thread cannot be joined, so no one can tell
// when it has left the module's code.
#include "platform/LibraryPin.h"

#include <gtest/gtest.h>
#include <dlfcn.h>

namespace
{
    bool isLoaded (const char* path)
    {
        void* handle = dlopen (path, RTLD_NOW | RTLD_NOLOAD);

        if (handle != nullptr)
            dlclose (handle);

        return handle != nullptr;
    }
}

TEST (LibraryPin, APinnedLibraryOutlivesTheHostsDlclose)
{
    const char* path = TEMBRA_PIN_PROBE;

    // Unpinned, closing the module unloads it: the pin is what keeps it.
    void* module = dlopen (path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();
    ASSERT_NE (dlsym (module, "tembraPinLibrary"), nullptr);
    dlclose (module);
    ASSERT_FALSE (isLoaded (path));

    module = dlopen (path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();
    auto* pin = reinterpret_cast<int (*)()> (dlsym (module, "tembraPinLibrary"));
    ASSERT_NE (pin, nullptr);
    EXPECT_EQ (pin(), 1);
    dlclose (module);

    EXPECT_TRUE (isLoaded (path));
}

TEST (LibraryPin, AModuleThatRanAJobStaysLoadedAfterTheHostsDlclose)
{
    const char* path = TEMBRA_PIN_PROBE;
    void* module = dlopen (path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (module, nullptr) << dlerror();
    auto* runJob = reinterpret_cast<int (*)()> (dlsym (module, "tembraRunJobToItsEnd"));
    ASSERT_NE (runJob, nullptr);

    // The job has ended and is deleted: all that is left of its thread may be its way out.
    EXPECT_EQ (runJob(), 1);
    dlclose (module);

    EXPECT_TRUE (isLoaded (path));
}
