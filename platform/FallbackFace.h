#pragma once

#include <juce_graphics/juce_graphics.h>

namespace olvar::platform
{
    /** The face that draws the characters the interface's own typefaces lack (arrows, ticks,
        stars, the top bar's key symbols): DejaVu Sans, embedded on every platform, so that no
        user's machine has to have it installed. Made once per process; never null where the
        embedded face is linked. */
    juce::Typeface::Ptr fallbackTypeface();

    /** The TrueType bytes that fallbackTypeface() is made from (to read which characters it has). */
    struct FontBytes
    {
        const void* data = nullptr;
        size_t size = 0;
    };

    FontBytes fallbackFontBytes();

    /** Stands in for the system font "Segoe UI Symbol": on Windows that font, elsewhere the
        fallback face, at a plain height. */
    juce::Font symbolFont (float height);
}
