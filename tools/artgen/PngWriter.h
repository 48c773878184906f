#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artgen
{
    // PNG encoding at the highest compression. A picture whose pixels are all grey is stored as
    // grey + alpha, half the data of RGBA. The framework's own writer always stores RGBA.
    juce::MemoryBlock encodePng (const juce::Image& image);

    // Rounds every pixel to multiples of step in each channel (colour and alpha), which leaves long
    // runs that compress far better and is invisible at the steps used here.
    void posterise (juce::Image& image, int colourStep, int alphaStep);

    // Replaces every pixel's colour by its grey value (Rec. 709 luma).
    void makeGrey (juce::Image& image);
}
