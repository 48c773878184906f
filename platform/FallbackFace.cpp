#include "platform/FallbackFace.h"

#include <FallbackFontData.h>

namespace olvar::platform
{
    namespace
    {
        /** The fallback face, made on first use and freed with the framework's other shared objects
            when it shuts down (so that it does not outlive the framework's own statics); made again
            when asked for after that. */
        struct FallbackFace : private juce::DeletedAtShutdown
        {
            ~FallbackFace() override
            {
                clearSingletonInstance();
            }

            JUCE_DECLARE_SINGLETON (FallbackFace, false)

            const juce::Typeface::Ptr typeface = juce::Typeface::createSystemTypefaceFor (FallbackFontData::DejaVuSans_ttf,
                                                                                         (size_t) FallbackFontData::DejaVuSans_ttfSize);
        };

        JUCE_IMPLEMENT_SINGLETON (FallbackFace)
    }

    juce::Typeface::Ptr fallbackTypeface()
    {
        return FallbackFace::getInstance()->typeface;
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
