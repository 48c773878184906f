// Entry point of the test programs: every test starts with an empty product folder, so a user's own
// settings and presets are never touched, and runs with the test thread as JUCE's message thread.
// On Linux HOME (and so the product folder) is a fresh temporary folder. On Windows the product
// folder is the user's own application-data folder, which nothing in the environment moves: the
// Windows tests run only under Wine, in the throwaway prefix tools/test.sh makes, one at a time.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#if JUCE_WINDOWS
 #include "platform/ProductFolder.h"
 #include "support/PlatformFacts.h"
#endif

int main (int argc, char** argv)
{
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
