#pragma once

// What the tests expect of the platform they run on, where Linux and Windows differ: how the shell
// opens things, the names of the per-user and machine-wide folders, the operating system's own
// figures, each read another way than the platform layer reads them, and how the framework's
// typefaces measure and draw (FreeType on Linux, GDI on Windows).
#include <juce_core/juce_core.h>

namespace tembra::test::platformFacts
{
    /** The command the platform layer starts to open a target: "xdg-open" and the target on Linux;
        on Windows the target alone, which the Windows shell opens. */
    juce::StringArray shellCommand (const juce::String& target);

    /** The user's application-data folder: ~/.config on Linux, %APPDATA% on Windows. */
    juce::File userApplicationData();

    /** The machine-wide application-data folder: /opt on Linux, %ProgramData% on Windows. */
    juce::File commonApplicationData();

    /** The total physical memory in bytes: /proc/meminfo's figure on Linux, the framework's
        (whole MiB, plus one) on Windows. */
    juce::uint64 totalMemoryBytes();

    /** True when this Windows program runs under Wine, the test bed of the Windows build (where a
        few of Windows' behaviours are missing). */
    bool underWine();

    /** The framework's font height (ascent plus descent) of Barlow per unit of its point height:
        FreeType reads the 'hhea' table (1.2), GDI the 'OS/2' table's Windows ascent and descent
        (1.361; Barlow Condensed 1.349). The glyphs are the same size on both. */
    float barlowHeightPerPoint (bool condensed);

    /** Whether the framework's own typeface made from a font file draws the font's missing-glyph
        box for a character the font lacks (FreeType's does; GDI's draws nothing). */
    bool bareTypefacesDrawTheBox();

    /** True for the name the framework gives this operating system ("Linux"; "Windows" and its
        version, such as "Windows 10"). */
    bool isThisSystemsName (const juce::String& name);
}
