#pragma once

#include <juce_graphics/juce_graphics.h>

namespace artgen
{
    struct Backgrounds
    {
        juce::Image powerOn, powerOff;
    };

    // The front panel of one character (0 Clean ... 3 Heat) with power on and off: the painted
    // plate with its printed scales and legends, rack ears, screws, switch seats and the two
    // gain-reduction meters, lit or dark.
    Backgrounds renderBackgrounds (int character);

    // Characters the panel's printing uses, so their glyphs can be loaded before rendering in parallel.
    juce::String panelCharacters();
}
