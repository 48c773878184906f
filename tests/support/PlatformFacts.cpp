/*
 * Answers each platform question with one compile-time branch per function: the Windows branch
 * reads the environment, the framework or ntdll, and the other branch returns fixed Linux values
 * or reads /proc/meminfo. Nothing is cached, so each call reads afresh.
 */
#include "support/PlatformFacts.h"

#if JUCE_WINDOWS
 #include <windows.h>
#endif

namespace tembra::test::platformFacts
{
    juce::StringArray shellCommand (const juce::String& target)
    {
       #if JUCE_WINDOWS
        return { target };
       #else
        return { "xdg-open", target };
       #endif
    }

    juce::File userApplicationData()
    {
       #if JUCE_WINDOWS
        return juce::File (juce::SystemStats::getEnvironmentVariable ("APPDATA", {}));
       #else
        return juce::File ("~/.config");
       #endif
    }

    juce::File commonApplicationData()
    {
       #if JUCE_WINDOWS
        return juce::File (juce::SystemStats::getEnvironmentVariable ("ProgramData", {}));
       #else
        return juce::File ("/opt");
       #endif
    }

    juce::uint64 totalMemoryBytes()
    {
       #if JUCE_WINDOWS
        // Takes one off the framework's megabyte count before the shift by 20: a reported 8193
        // gives 8192 << 20 = 8589934592 bytes.
        return (juce::uint64) (juce::SystemStats::getMemorySizeInMegabytes() - 1) << 20;
       #else
        juce::StringArray lines;
        juce::File ("/proc/meminfo").readLines (lines);

        for (const auto& line : lines)
            if (line.startsWith ("MemTotal:"))
                return (juce::uint64) line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() * 1024;

        // Zero when the file cannot be read or has no MemTotal line.
        return 0;
       #endif
    }

    bool underWine()
    {
       #if JUCE_WINDOWS
        return GetProcAddress (GetModuleHandleW (L"ntdll.dll"), "wine_get_version") != nullptr;
       #else
        return false;
       #endif
    }

    float barlowHeightPerPoint (bool condensed)
    {
       #if JUCE_WINDOWS
        return condensed ? 1.349f : 1.361f;
       #else
        juce::ignoreUnused (condensed);
        return 1.2f;
       #endif
    }

    bool bareTypefacesDrawTheBox()
    {
       #if JUCE_WINDOWS
        return false;
       #else
        return true;
       #endif
    }

    bool isThisSystemsName (const juce::String& name)
    {
       #if JUCE_WINDOWS
        // The length test requires something after "Windows ", so the bare "Windows " fails.
        return name.startsWith ("Windows ") && name.length() > 8;
       #else
        return name == "Linux";
       #endif
    }
}
