/*
 * Paints the strip key in one call, keeping no state between calls. It draws a shadow one pixel
 * lower, a vertical gradient body, a one-pixel top highlight and a dark outline. It then draws
 * either an LED, for a lamp key, or the centred label. The lamp branch returns before the label is
 * drawn, so a lamp key never shows its text.
 */
#include "editor/StripButton.h"

#include "kit/Palette.h"
#include "kit/Typefaces.h"

namespace tembra::ui
{
    namespace
    {
        constexpr float corner = 3.5f;
    }

    void drawStripButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text,
                          bool on, bool hovered, bool lamp)
    {
        const auto x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x8c));
        // Filled one pixel lower than the body, so only a one-pixel dark lip shows beneath the
        // key.
        g.fillRoundedRectangle (x, y + 1.0f, w, h, corner);

        const auto top = on ? juce::Colour (0xfff3eddf) : juce::Colour (hovered ? 0xff353b46 : 0xff2b3039);
        const auto bottom = on ? juce::Colour (0xffd5cbb6) : juce::Colour (0xff15181d);
        g.setGradientFill (juce::ColourGradient (top, x, y, bottom, x, y + h, false));
        g.fillRoundedRectangle (area, corner);

        // The highlight is inset 3 pixels at each side; a key 6 pixels wide or narrower would give
        // it zero or negative width, so it is skipped.
        if (w > 6.0f)
        {
            g.setColour (juce::Colours::white.withAlpha (on ? 0.55f : 0.16f));
            // The row is rounded to a whole pixel so the one-pixel line stays sharp; for example y
            // = 10.4 draws it at roundToInt (11.4) = 11.
            g.fillRect (x + 3.0f, (float) juce::roundToInt (y + 1.0f), w - 6.0f, 1.0f);
        }

        g.setColour (juce::Colour (0xe605070a));
        // Inset half a pixel so the 1-pixel stroke falls on the area's edge pixels; the max keeps
        // a zero-sized area from giving a negative size.
        g.drawRoundedRectangle (x + 0.5f, y + 0.5f, std::max (w - 1.0f, 0.0f), std::max (h - 1.0f, 0.0f), corner, 1.0f);

        if (lamp)
        {
            const auto centre = area.getCentre();

            if (on)
            {
                // A radial glow that fades to fully transparent 9 pixels from the centre, painted
                // inside an 18-pixel disc.
                g.setGradientFill (juce::ColourGradient (juce::Colour (0x66ffb347), centre,
                                                         juce::Colour (0x00ffb347), centre.translated (9.0f, 0.0f), true));
                g.fillEllipse (juce::Rectangle<float> (18.0f, 18.0f).withCentre (centre));
            }

            const auto led = juce::Rectangle<float> (8.0f, 8.0f).withCentre (centre);
            // The gradient starts up and left of the centre, so the LED looks lit from the top
            // left.
            g.setGradientFill (juce::ColourGradient (juce::Colour (on ? 0xffffe2a8 : 0xff5a3d1b), centre.translated (-1.5f, -1.5f),
                                                     juce::Colour (on ? 0xffe8892a : 0xff24170a), centre.translated (3.0f, 3.0f), true));
            g.fillEllipse (led);

            g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x99));
            g.drawEllipse (led, 0.8f);
            return;
        }

        g.setColour (on ? juce::Colour (0xff1a2236) : olvar::textLight.withAlpha (hovered ? 0.95f : 0.78f));
        g.setFont (olvar::getFont (1, 13.0f, 0.04f));
        g.drawText (text, area, juce::Justification::centred, false);
    }
}
