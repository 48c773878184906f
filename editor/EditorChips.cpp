/*
 * Draws the PEAK lamp and the BYPASS LM chip from two flags, peakLit and bypassOn, which other
 * code writes before it repaints; paint only reads them. A press inside bypassArea flips the
 * bypass_lm parameter through the controller but leaves bypassOn alone, so the chip's look changes
 * only when that flag is next written.
 */
#include "editor/EditorChips.h"

#include "kit/Palette.h"
#include "kit/Typefaces.h"
#include "presets/PanelController.h"

namespace tembra::ui
{
    namespace
    {
        const juce::Rectangle<float> peakLabel { 4.0f, 8.0f, 38.0f, 23.0f };
        const juce::Rectangle<float> lampGlow { 40.0f, 9.5f, 20.0f, 20.0f };
        const juce::Rectangle<float> lamp { 45.5f, 15.0f, 9.0f, 9.0f };
        // bypassArea shrunk by half a pixel on each side, so the 1-pixel outline stroke falls
        // inside the area that is filled and pressed.
        const juce::Rectangle<float> bypassOutline { 70.5f, 8.5f, 73.0f, 22.0f };
        // The centre of both circles: the lamp spans 45.5 to 54.5 across, the glow 40 to 60, so
        // the glow gradient reaching x 60 ends at its rim, radius 10.
        const juce::Point<float> lampCentre { 50.0f, 19.5f };
    }

    // A null controller is allowed; presses are then ignored.
    EditorChips::EditorChips (PanelController* c) : controller (c) {}

    void EditorChips::mouseDown (const juce::MouseEvent& e)
    {
        // Any button: a right-click switches the bypass as a left click does.
        if (controller == nullptr || ! bypassArea().contains (e.position))
            return;

        // Above 0.5 reads as on, and the press writes the other end, 0 or 1.
        const bool on = controller->getParameterValue ("bypass_lm") > 0.5f;
        controller->setParameterValue ("bypass_lm", on ? 0.0 : 1.0, true);
    }

    void EditorChips::paint (juce::Graphics& g)
    {
        const bool hover = isMouseOver() && bypassArea().contains (getMouseXYRelative().toFloat());

        g.setFont (olvar::getFont (1, 13.0f, 0.12f));
        g.setColour (olvar::tintedTextDim);
        g.drawText ("PEAK", peakLabel, juce::Justification::centredLeft, false);

        if (peakLit)
        {
            g.setGradientFill (juce::ColourGradient (juce::Colour (0x88ff3b2b), lampCentre,
                                                     juce::Colour (0x00ff3b2b), { 60.0f, 19.5f }, true));
            g.fillEllipse (lampGlow);
        }

        g.setGradientFill (juce::ColourGradient (juce::Colour (peakLit ? 0xffffb0a0 : 0xff4a1612), { 48.5f, 18.0f },
                                                 juce::Colour (peakLit ? 0xffd8261a : 0xff1c0907), { 53.0f, 22.5f }, true));
        g.fillEllipse (lamp);
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xb2));
        g.drawEllipse (lamp, 0.8f);

        if (bypassOn)
        {
            g.setColour (olvar::accentAmber.withAlpha ((juce::uint8) 0x2e));
            g.fillRoundedRectangle (bypassArea(), 3.0f);
        }

        // bypassOn wins over hover, so a lit chip keeps its amber outline under the pointer;
        // unlit, the outline shows only while hovered.
        const auto outline = bypassOn ? olvar::accentAmber.withAlpha ((juce::uint8) 0xcc)
                           : hover    ? olvar::glassInk.withAlpha ((juce::uint8) 0x59)
                                      : juce::Colours::transparentBlack;
        g.setColour (outline);
        g.drawRoundedRectangle (bypassOutline, 3.0f, 1.0f);

        g.setColour (bypassOn ? olvar::textCream.colour() : hover ? olvar::textLight.colour() : olvar::tintedTextDim.colour());
        g.drawText ("BYPASS LM", bypassArea(), juce::Justification::centred, false);
    }
}
