/*
 * Makes the interface's fonts from embedded typeface files. typefaceFromFile builds one face with
 * glyph fallback, and a function-local table builds all seven styles on first use and keeps them
 * for the process. typefaceAt indexes that table, and getFont turns a style into a sized, kerned
 * font, using the platform fallback face when a style has none.
 */
#include "kit/Typefaces.h"

#include "kit/GlyphFallback.h"
#include "kit/ResourceIndex.h"
#include "platform/FallbackFace.h"

#include <array>

namespace olvar
{
    namespace
    {
        const std::array<juce::Typeface::Ptr, numTypeStyles>& typefaceTable()
        {
            // The lambda runs once, on the first request for any style; a missing file leaves only
            // its own slot null.
            static const auto table = []
            {
                static constexpr const char* files[numTypeStyles] = {
                    "BarlowCondensed-Regular.ttf", "BarlowCondensed-SemiBold.ttf", "BarlowCondensed-Bold.ttf",
                    "BarlowCondensed-Black.ttf", "Barlow-Regular.ttf", "Barlow-SemiBold.ttf", "Barlow-Bold.ttf"
                };

                std::array<juce::Typeface::Ptr, numTypeStyles> faces;

                for (int i = 0; i < numTypeStyles; ++i)
                    faces[(size_t) i] = typefaceFromFile (files[i]);

                return faces;
            }();

            return table;
        }
    }

    juce::Typeface::Ptr typefaceFromFile (const juce::String& fileName)
    {
        const auto resource = findFontResource (fileName);

        // A zero-size resource counts as missing, so no face is made from empty bytes.
        if (! resource.isValid() || resource.size <= 0)
            return nullptr;

        auto face = juce::Typeface::createSystemTypefaceFor (resource.data, (size_t) resource.size);
        return withGlyphFallback (face, resource.data, (size_t) resource.size);
    }

    juce::Typeface::Ptr typefaceAt (int style)
    {
        if (style < 0 || style >= numTypeStyles)
            return nullptr;

        return typefaceTable()[(size_t) style];
    }

    juce::Font getFont (int style, float size, float kerning)
    {
        auto face = typefaceAt (style);

        if (face == nullptr)
            face = platform::fallbackTypeface();

        // juce::Font (Typeface::Ptr) dereferences the pointer: without any face, a plain font.
        auto font = face != nullptr ? juce::Font (face) : juce::Font();
        // The point height is set first so that getHeight below measures this size. For example,
        // size 12, kerning 0.1 and height 14 give a factor of 12 × 0.1 / 14 ≈ 0.086, which is 1.2
        // units of extra space per letter.
        font = font.withPointHeight (size);

        // The framework adds the kerning factor times the font height (ascent plus descent) after each
        // letter; scale it so the extra space is kerning times the point height.
        if (kerning != 0.0f && font.getHeight() > 0.0f)
            font.setExtraKerningFactor (size * kerning / font.getHeight());

        return font;
    }
}
