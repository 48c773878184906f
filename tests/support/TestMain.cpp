// Entry point of the test programs: every test starts with an empty product folder, so a user's own
// settings and presets are never touched, and runs with the test thread as JUCE's message thread.
// Started with --tembra-child=NAME, the program is a child process of a test instead.
// On Linux HOME (and so the product folder) is a fresh temporary folder. On Windows the product
// folder is the user's own application-data folder, which nothing in the environment moves: the
// Windows tests run only under Wine, in the throwaway prefix tools/test.sh makes, one at a time.
#include "support/ChildProcesses.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined (__SANITIZE_ADDRESS__)
 #include <dlfcn.h>

// The framework loads the X libraries with dlopen and unloads them when it shuts down. What they
// keep for the life of the process (per display, per locale) is then referenced only from memory
// that is no longer mapped, which the leak check at exit takes for leaks it cannot even name.
// Kept loaded, those references stay in sight.
static void keepXLibrariesLoaded()
{
    for (const auto* name : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXinerama.so.1", "libXrender.so.1", "libXrandr.so.2" })
        dlopen (name, RTLD_LAZY | RTLD_NODELETE);
}
#endif

#if JUCE_WINDOWS
 #include "platform/ProductFolder.h"
 #include "support/PlatformFacts.h"
#endif

int main (int argc, char** argv)
{
    // A child started by a test (support/ChildProcesses.h) works in the folders of that test.
    if (const auto childResult = tembra::test::runChildRoleIfAsked (argc, argv))
        return *childResult;

   #if defined (__SANITIZE_ADDRESS__)
    keepXLibrariesLoaded();
   #endif

   #if JUCE_WINDOWS
    if (! tembra::test::platformFacts::underWine())
    {
        std::fputs ("These tests empty the user's application-data folder of the product: run them under Wine.\n", stderr);
        return 1;
    }

    const auto folder = olvar::platform::productFolder();
    folder.deleteRecursively();
   #else
    char home[] = "/tmp/tembra-test-home-XXXXXX";

    if (mkdtemp (home) == nullptr)
        return 1;

    setenv ("HOME", home, 1);
    unsetenv ("XDG_CONFIG_HOME");
    const juce::File folder (home);
   #endif

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    folder.deleteRecursively();
    return result;
}
