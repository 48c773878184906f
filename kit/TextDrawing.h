#pragma once

#include <juce_graphics/juce_graphics.h>

namespace olvar
{
    /** Width of text set in font, in the units the font is drawn at (the kit's one text-width
        measure; extra kerning counts after every letter, as the framework lays it out). */
    float textWidth (const juce::Font& font, const juce::String& text);

    /** Text centred on the vertical line x = centreX: drawn left-aligned and vertically centred into
        (centreX - width / 2, top, width + 4, height), never shortened with an ellipsis. */
    void drawCentredText (juce::Graphics& g, const juce::String& text, float centreX, float top, float height,
                          const juce::Font& font, juce::Colour colour);

    /** A shadow cast inside shape, as if the shape were a hollow lit from the offset's opposite side. */
    void drawInnerShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour,
                          juce::Point<float> offset, float radius);
}
