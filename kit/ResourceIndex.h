#pragma once

#include <juce_core/juce_core.h>

namespace olvar
{
    /** Bytes of one embedded resource; null data and size 0 when nothing was found. */
    struct Resource
    {
        const char* data = nullptr;
        int size = 0;

        bool isValid() const noexcept { return data != nullptr; }
    };

    /** The picture, logo or drawing of BinaryData whose file name is exactly fileName
        (case-sensitive, whole text), e.g. "bg_on_2.jpg" or "k_mix_54.png". */
    Resource findResource (const juce::String& fileName);

    /** The typeface of FontData whose file name is exactly fileName, e.g. "Barlow-Regular.ttf". */
    Resource findFontResource (const juce::String& fileName);

    /** The maker's logo drawing (SVG text), read by its generated symbol and size. */
    Resource makerLogoDrawing();
}
