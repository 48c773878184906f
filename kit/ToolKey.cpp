/*
 * Paints one top-bar key and filters its mouse input. The constructor fixes its label, cursor and
 * focus rule. The mouse overrides keep right-button events away from juce::Button's press
 * handling. paintButton draws the face from the toggle, hover, down and enabled states.
 */
#include "kit/ToolKey.h"

#include "kit/Palette.h"
#include "kit/TextDrawing.h"
#include "kit/Typefaces.h"
#include "platform/FallbackFace.h"

namespace olvar::parts
{
    ToolKey::ToolKey (const juce::String& name, int slotKey)
        : juce::Button (name), isSlotKey (slotKey != 0)
    {
        setButtonText (name);
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setWantsKeyboardFocus (false);
    }

    void ToolKey::mouseDown (const juce::MouseEvent& e)
    {
        // Skipping Button's handler for the right button means the key never looks pressed by it
        // and never fires onClick for it.
        if (! e.mods.isRightButtonDown())
            juce::Button::mouseDown (e);
    }

    void ToolKey::mouseDrag (const juce::MouseEvent& e)
    {
        if (! e.mods.isRightButtonDown())
            juce::Button::mouseDrag (e);
    }

    void ToolKey::mouseUp (const juce::MouseEvent& e)
    {
        if (! e.mods.isRightButtonDown())
            juce::Button::mouseUp (e);
    }

    void ToolKey::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();
        const bool enabled = isEnabled(); // false as well when a parent is disabled
        juce::Colour label;

        // A selected slot key inverts to a light face with a dark label, and hovering then draws
        // no outline.
        if (isSlotKey && getToggleState())
        {
            g.setColour (tintedTextLight);
            g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
            label = tintedBgMenu;
        }
        else
        {
            if (shouldDrawButtonAsHighlighted && enabled)
            {
                g.setColour (tintedLineOutline);
                g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 3.0f, 1.0f);
            }

            label = tintedTextDim;
        }

        if (! enabled)
            label = label.withMultipliedAlpha (0.35f);

        // A press nudges the label down one unit; a disabled key never moves.
        const float dy = shouldDrawButtonAsDown && enabled ? 1.0f : 0.0f;

        if (glyph != nullptr)
        {
            g.setColour (label);
            g.setFont (platform::symbolFont (glyphHeight));
            g.drawText (juce::String::fromUTF8 (glyph), juce::Rectangle<float> (0.0f, dy, w, h), juce::Justification::centred, false);
        }
        else
        {
            drawCentredText (g, getButtonText(), w / 2.0f, dy, h, getFont (1, 11.0f, 0.08f), label);
        }
    }
}
