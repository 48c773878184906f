#include "kit/TextDrawing.h"

#include <cmath>

namespace olvar
{
    float textWidth (const juce::Font& font, const juce::String& text)
    {
        return font.getStringWidthFloat (text);
    }

    void drawCentredText (juce::Graphics& g, const juce::String& text, float centreX, float top, float height,
                          const juce::Font& font, juce::Colour colour)
    {
        const auto width = textWidth (font, text);
        g.setFont (font);
        g.setColour (colour);
        g.drawText (text, juce::Rectangle<float> (centreX - width / 2.0f, top, width + 4.0f, height),
                    juce::Justification::centredLeft, false);
    }

    void drawInnerShadow (juce::Graphics& g, const juce::Path& shape, juce::Colour colour,
                          juce::Point<float> offset, float radius)
    {
        // A frame around the shape, hollowed out by the shape itself, moved by the offset: its shadow
        // falls into the shape, and clipping to the shape keeps only that part.
        const auto pad = std::abs (offset.x) + 2.0f * radius + std::abs (offset.y) + 4.0f;

        juce::Path frame;
        frame.addRectangle (shape.getBounds().expanded (pad));
        frame.addPath (shape);
        frame.setUsingNonZeroWinding (false);
        frame.applyTransform (juce::AffineTransform::translation (offset.x, offset.y));

        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (shape);

        if (radius <= 0.5f)
        {
            g.setColour (colour);
            g.fillPath (frame);
        }
        else
        {
            juce::DropShadow (colour, juce::roundToInt (radius), {}).drawForPath (g, frame);
        }
    }
}
