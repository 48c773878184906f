// Entry point of the test programs: every test runs with HOME (and so the product folder) in a
// fresh temporary folder, so a user's own settings and presets are never touched, and with the
// test thread as JUCE's message thread.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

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

int main (int argc, char** argv)
{
   #if defined (__SANITIZE_ADDRESS__)
    keepXLibrariesLoaded();
   #endif

    char home[] = "/tmp/tembra-test-home-XXXXXX";

    if (mkdtemp (home) == nullptr)
        return 1;

    setenv ("HOME", home, 1);
    unsetenv ("XDG_CONFIG_HOME");

    ::testing::InitGoogleTest (&argc, argv);

    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    juce::File (home).deleteRecursively();
    return result;
}
