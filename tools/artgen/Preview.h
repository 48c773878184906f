#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

namespace artgen
{
    // The whole front panel as the editor paints it at a given scale (1 = 960 x 443 pixels): the
    // background of a character, every knob at its default position, the switches, lamp, LED,
    // needles and glass, placed by the panel's tables. For reviewing the art; not a resource.
    juce::Image renderPanelPreview (const std::function<juce::Image (const juce::String&)>& picture,
                                    int character, bool powerOn, float scale);
}
