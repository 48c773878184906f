/*
 * Pulls each base colour halfway toward the hue and saturation of accentBlue while keeping its own
 * lightness and alpha.
 */
#include "kit/Palette.h"

namespace olvar
{
    juce::Colour tinted (juce::Colour base)
    {
        const auto blue = accentBlue.colour();
        const auto toward = juce::Colour::fromHSL (blue.getHue(), blue.getSaturationHSL(),
                                                   base.getLightness(), base.getFloatAlpha());
        return base.interpolatedWith (toward, 0.5f);
    }
}
