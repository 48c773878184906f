#pragma once

#include "Geometry.h"

#include <juce_graphics/juce_graphics.h>

namespace artgen
{
    // One filmstrip frame of a knob: the knob turned to the frame's angle, lit from the fixed studio
    // light, with its soft shadow, on a transparent ground.
    juce::Image renderKnobFrame (const KnobSpec& spec, int frame);
}
