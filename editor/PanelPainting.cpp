/*
 * Paints the panel's moving parts on top of its pictures: overlay sprites, knob frames, the lamp
 * and LED glows, the two meter needles with their reflection and glint, and a value bubble.
 * Pictures come from PanelPictures, either as overlay images moved by a transform or as named
 * drawings produced by a callback, and are drawn at an opacity. Positions go from design units to
 * panel pixels through PanelScale. Most parts skip their work when their area lies outside the
 * clip region or their opacity is near zero.
 */
#include "editor/PanelPainting.h"

#include "editor/PanelPictures.h"
#include "editor/SharedAssets.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"
#include "kit/Typefaces.h"

#include <cmath>

namespace tembra::ui::panelPainting
{
    using namespace panelLayout;

    namespace
    {
        juce::uint8 alphaOf (float factor)
        {
            // Clamps the factor to 0 to 1 and rounds it onto 0 to 255: 0.24 gives 61.
            return factor <= 0.0f ? 0 : factor >= 1.0f ? 255 : (juce::uint8) juce::roundToInt (factor * 255.0f);
        }

        /** A colour of the lamp's light (given as RGB) at an alpha factor. */
        juce::Colour light (juce::uint32 rgb, float alphaFactor)
        {
            // The top byte is forced opaque before the alpha is replaced by the factor, so only
            // the low 24 bits of rgb count.
            return juce::Colour (rgb | 0xff000000u).withAlpha (alphaOf (alphaFactor));
        }

        void fillGlow (juce::Graphics& g, juce::ColourGradient gradient, juce::Point<float> centre, float diameter)
        {
            g.setGradientFill (gradient);
            // Fills a circle of the given diameter centred on centre with the gradient.
            g.fillEllipse (juce::Rectangle<float> (diameter, diameter).withCentre (centre));
        }
    }

    void drawSprite (juce::Graphics& g, PanelPictures& pictures, PanelScale scale, const juce::String& name, float opacity, float shiftX)
    {
        // shiftX moves the sprite's rectangle in design units before scaling; the same shift times
        // the scale is then passed to overlayMoved as a pixel translation.
        const auto area = scale.toPanel (SharedAssets::overlayRect (name).translated (shiftX, 0.0f));

        // Nothing is drawn at an opacity of 0.002 or less, for an empty rectangle, or when the
        // area lies outside the clip region.
        if (opacity <= 0.002f || area.isEmpty() || ! g.clipRegionIntersects (area.getSmallestIntegerContainer()))
            return;

        pictures.overlayMoved (name, juce::AffineTransform::translation (shiftX * scale.s, 0.0f)).draw (g, opacity);
    }

    void drawKnob (juce::Graphics& g, PanelPictures& pictures, int row, float angle)
    {
        // The picture for this row and angle draws itself at full opacity.
        pictures.knob (row, angle).draw (g);
    }

    void drawLights (juce::Graphics& g, PanelPictures& pictures, PanelScale scale, float lampLevel, float ledLevel)
    {
        // The glows are drawn once at full strength and painted at the lamp's or the LED's level:
        // their colours' alphas are proportional to it.
        if (lampLevel > 0.002f)
        {
            const auto centre = scale.toPanel (lampGlowCentre);
            // A square 180 units across centred on the lamp, matching the diameter of the glow.
            const auto area = juce::Rectangle<float> (180.0f * scale.s, 180.0f * scale.s).withCentre (centre);

            if (g.clipRegionIntersects (area.getSmallestIntegerContainer()))
            {
                pictures.drawn ("lamp glow", area, [&] (juce::Graphics& glowGraphics)
                {
                    // A radial gradient from the centre to 90 units out (the circle's edge),
                    // fading to alpha 0 with an extra stop at 0.34 of the radius.
                    juce::ColourGradient glow (light (0xffb046, 0.24f), centre, light (0xff9628, 0.0f), centre.translated (90.0f * scale.s, 0.0f), true);
                    glow.addColour (0.34, light (0xff9628, 0.08f));
                    fillGlow (glowGraphics, glow, centre, 180.0f * scale.s);
                }).draw (g, lampLevel);
            }
        }

        // The off sprite is always drawn at full strength, and the on sprite is laid over it at
        // the lamp level, so the two crossfade.
        drawSprite (g, pictures, scale, "lamp_off", 1.0f);
        drawSprite (g, pictures, scale, "lamp_on", lampLevel);
        drawSprite (g, pictures, scale, "led_off", 1.0f);

        // The LED is boosted by 15 percent, so it reaches full opacity at a level of about 0.87; a
        // level of 0.5 gives 0.575.
        const float ledOpacity = std::min (1.15f * ledLevel, 1.0f);
        drawSprite (g, pictures, scale, "led_on", ledOpacity);

        // The LED glow is drawn only above an opacity of 0.01.
        if (ledOpacity > 0.01f)
        {
            const auto centre = scale.toPanel (driveCentre);
            const auto area = juce::Rectangle<float> (38.0f * scale.s, 38.0f * scale.s).withCentre (centre);

            if (g.clipRegionIntersects (area.getSmallestIntegerContainer()))
            {
                pictures.drawn ("led glow", area, [&] (juce::Graphics& glowGraphics)
                {
                    fillGlow (glowGraphics, juce::ColourGradient (light (0xffaa3c, 0.4f), centre, light (0xff9628, 0.0f),
                                                                  centre.translated (13.3f * scale.s, 0.0f), true),
                              centre, 38.0f * scale.s);
                }).draw (g, ledOpacity);
            }
        }
    }

    void drawMeter (juce::Graphics& g, PanelPictures& pictures, PanelScale scale, int meter, float angle, bool powerOn)
    {
        const auto& spot = meterSpot (meter);
        const auto window = scale.toPanel (spot.window);

        // The 4-pixel margin lets parts drawn just outside the window still be repainted when only
        // that edge is dirty.
        if (! g.clipRegionIntersects (window.expanded (4.0f).getSmallestIntegerContainer()))
            return;

        const auto pivot = scale.toPanel (spot.pivot);
        // The saved state restores the clip region when the function returns, so the glass clip
        // below does not leak to later drawing.
        const juce::Graphics::ScopedSaveState saved (g);

        juce::Path glass;
        glass.addRoundedRectangle (window, 2.0f * scale.s);
        g.reduceClipRegion (glass);

        // The needle rotates about its pivot by angle degrees and is dimmed to 0.62 with power
        // off.
        pictures.overlayMoved (spot.needleImage, juce::AffineTransform::rotation (juce::degreesToRadians (angle), pivot.x, pivot.y))
            .draw (g, powerOn ? 1.0f : 0.62f);

        // A faint reflection on the glass that swings against the needle.
        juce::Path reflection;
        reflection.startNewSubPath (scale.toPanel (juce::Point<float> (spot.pivot.x - 3.0f, 490.0f)));
        reflection.lineTo (scale.toPanel (juce::Point<float> (spot.pivot.x - 3.0f, 420.0f)));
        reflection.applyTransform (juce::AffineTransform::rotation (juce::degreesToRadians (-0.86f * angle), pivot.x, pivot.y));
        g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x12));

        // The same low-alpha white is stroked twice, wide and then narrow, so the centre line
        // comes out brighter.
        for (float width : { 3.2f, 1.4f })
            g.strokePath (reflection, juce::PathStrokeType (width * scale.s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        // The glint's opacity rises from 0.2 at 0 degrees to 0.26 at ±47 degrees, and it shifts
        // 0.09 design units per degree: 4.23 units at 47 degrees.
        drawSprite (g, pictures, scale, spot.glintImage, 0.2f + 0.06f * std::abs (angle) / 47.0f, 0.09f * angle);
    }

    void drawValueBubble (juce::Graphics& g, const juce::String& text, juce::Point<float> anchor, float panelWidth)
    {
        const auto font = olvar::getFont (1, 13.0f, 0.04f);
        const float width = olvar::textWidth (font, text) + 18.0f;
        // The bubble is centred on the anchor and kept 2 pixels inside the panel; the outer jmax
        // keeps x at 2 or more even when the bubble is wider than the panel.
        const float x = juce::jmax (2.0f, juce::jmin (anchor.x - width / 2.0f, panelWidth - width - 2.0f));
        // 22 pixels high and centred vertically on the anchor.
        const juce::Rectangle<float> box { x, anchor.y - 11.0f, width, 22.0f };

        g.setColour (olvar::bgMenu.withAlpha ((juce::uint8) 0xe8));
        g.fillRoundedRectangle (box, 4.0f);
        g.setColour (olvar::glassInk.withAlpha ((juce::uint8) 0x38));
        // The border is inset by half a pixel so the 1-pixel stroke falls on whole pixels, and its
        // width is kept at 0 or more.
        g.drawRoundedRectangle ({ box.getX() + 0.5f, box.getY() + 0.5f, std::max (0.0f, width - 1.0f), 21.0f }, 4.0f, 1.0f);
        g.setColour (olvar::textLight);
        g.setFont (font);
        g.drawText (text, box, juce::Justification::centred, false);
    }
}
