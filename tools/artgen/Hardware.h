#pragma once

#include "Geometry.h"

#include <juce_graphics/juce_graphics.h>

namespace artgen
{
    // One of the 21 pictures drawn over the background (switches, lamp, LED, meter glass, needles,
    // glints), at twice its overlay rectangle, on a transparent ground.
    juce::Image renderOverlay (const OverlaySpec& spec);
}
