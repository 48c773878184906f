#pragma once

#include <juce_graphics/juce_graphics.h>

namespace olvar::platform
{
    /** The face that draws the characters the interface's own typefaces lack (arrows, ticks,
        stars, the top bar's key symbols). On Windows the system's "Segoe UI Symbol"; elsewhere an
        embedded DejaVu Sans, so that no user's machine has to have the font installed. Made once per
        process; never null where the embedded face is linked. */
    juce::Typeface::Ptr fallbackTypeface();

    /** Stands in for the system font "Segoe UI Symbol": the fallback face at a plain height. */
    juce::Font symbolFont (float height);

    /** Wraps a typeface made from the TrueType bytes fontData so that each character the face has no
        glyph for is drawn by fallbackTypeface() instead of the face's missing-glyph box. Returns
        primary unchanged where the platform's text renderer falls back by itself, or when the bytes
        carry no readable character map. */
    juce::Typeface::Ptr withGlyphFallback (juce::Typeface::Ptr primary, const void* fontData, size_t fontDataSize);
}
