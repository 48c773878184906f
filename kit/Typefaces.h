#pragma once

#include <juce_graphics/juce_graphics.h>

namespace olvar
{
    /** Number of interface type styles: 0 to 3 Barlow Condensed Regular, SemiBold, Bold, Black;
        4 to 6 Barlow Regular, SemiBold, Bold. */
    inline constexpr int numTypeStyles = 7;

    /** The one place where interface fonts are made. size is the point height; kerning is extra
        letter spacing as a proportion of the point height (0 for none). A style whose typeface is
        missing, or an index outside 0 to 6, gets the platform's fallback face instead. */
    juce::Font getFont (int style, float size, float kerning = 0.0f);

    /** The shared typeface of a style (created once per process with all the others), or null for an
        index outside 0 to 6 or a typeface that could not be made. */
    juce::Typeface::Ptr typefaceAt (int style);

    /** A new typeface made from the embedded typeface file fileName (exact file name), or null when
        no embedded typeface has that name. */
    juce::Typeface::Ptr typefaceFromFile (const juce::String& fileName);
}
