#pragma once

#include <juce_graphics/juce_graphics.h>

namespace olvar
{
    /** The maker's mark as one filled outline in a 256 x 256 box: a ring, and inside it a level bar
        like a meter's zero line. Filled with the even-odd rule (set on the path). */
    const juce::Path& makerMarkPath();
}
