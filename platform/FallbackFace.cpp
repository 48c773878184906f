#include "platform/FallbackFace.h"
#include "platform/SharedUntilShutdown.h"

#include <FallbackFontData.h>

namespace olvar::platform
{
    namespace
    {
        struct FallbackFace
        {
            const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (FallbackFontData::DejaVuSans_ttf,
                                                                                         (size_t) FallbackFontData::DejaVuSans_ttfSize);
        };
    }

    juce::Typeface::Ptr fallbackTypeface()
    {
        return SharedUntilShutdown<FallbackFace>::get().typeface;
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

        return juce::Font (height);
       #endif
    }
}
