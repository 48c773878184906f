#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artgen
{
    // The product monogram (a square picture of the given size), light on transparent.
    juce::Image renderMonogram (int size);

    // The product wordmark "TEMBRA", light on transparent.
    juce::Image renderWordmark (int width, int height);

    // The maker's horizontal logo for dark backgrounds, as SVG text of exactly the given length.
    juce::MemoryBlock makerLogoSvg (size_t length);
}
