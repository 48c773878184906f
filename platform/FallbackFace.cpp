/*
 * Supplies the embedded DejaVu Sans face and its raw bytes from one linked data block, plus a
 * symbol font that uses Segoe UI Symbol on Windows.
 */
#include "platform/FallbackFace.h"

#include <FallbackFontData.h>

namespace olvar::platform
{
    juce::Typeface::Ptr fallbackTypeface()
    {
        static const auto face = juce::Typeface::createSystemTypefaceFor (FallbackFontData::DejaVuSans_ttf,
                                                                          (size_t) FallbackFontData::DejaVuSans_ttfSize);
        return face;
    }

    FontBytes fallbackFontBytes()
    {
        return { FallbackFontData::DejaVuSans_ttf, (size_t) FallbackFontData::DejaVuSans_ttfSize };
    }

    juce::Font symbolFont (float height)
    {
       #if JUCE_WINDOWS
        return juce::Font ("Segoe UI Symbol", height, juce::Font::plain);
       #else
        if (auto face = fallbackTypeface())
            return juce::Font (face).withHeight (height);

        // Reached only when no fallback face could be made: a default font at the requested
        // height.
        return juce::Font (height);
       #endif
    }
}
