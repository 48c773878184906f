/*
 * Draws the glass look shared by the overlay's popups and gives those popups their keyboard
 * handling. drawGlassPanel layers, inside a rounded clip, a fill, the blurred panel background
 * from the host's assets, a veil, a highlight and an outline. GlassPopup::paint shifts drawing
 * into the host's coordinates before calling drawGlassPanel, while the host paints the shadow
 * through drawGlassPopupShadow. PopupKey children lie over the buttons a popup draws itself. They
 * take focus in the popup's Tab cycle and run the button's action on Return or space.
 */
#include "editor/popups/GlassPopup.h"

#include "editor/SharedAssets.h"
#include "kit/Palette.h"
#include "kit/TextCase.h"
#include "kit/Typefaces.h"
#include "platform/ProductFolder.h"
#include "presets/PanelController.h"

#include <cmath>

namespace tembra::ui
{
    namespace
    {
        constexpr float popupCorner = 8.0f;
        constexpr float focusRingGap = 2.5f;   ///< between a glass button and its focus ring

        void drawTitleText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area, const juce::Font& font)
        {
            g.setColour (olvar::tintedTextDim);
            g.setFont (font);
            g.drawText (text, area, juce::Justification::centredLeft, true);
        }

        void drawPanelShadow (juce::Graphics& g, const juce::Path& shape)
        {
            // A shadow with a 28-pixel radius, offset 12 pixels down at alpha 0x8c; the same
            // shadow serves the panel and the host's popup shadow.
            juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x8c), 28, { 0, 12 }).drawForPath (g, shape);
        }
    }

    void drawGlassPanel (juce::Graphics& g, PopupHost& host, juce::Rectangle<float> area, float r, bool withShadow)
    {
        juce::Path shape;
        shape.addRoundedRectangle (area, r);

        if (withShadow)
            drawPanelShadow (g, shape);

        // Restored on return, so the clip to the rounded shape does not reach the caller; the
        // shadow is drawn before it so that it is not clipped.
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (shape);

        g.setColour (olvar::tintedBgMenu);
        g.fillRect (area);

        // Fetched on every paint for the controller's current character, so a change of character
        // shows at the next repaint.
        const auto& backdrop = host.getAssets().blurredBackground (host.getController().getCharacter());

        // Without a valid picture only the flat fill lies under the veil.
        if (backdrop.isValid())
        {
            g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
            // Stretched over the whole front panel rather than the popup, and cut by the clip, so
            // the frosted picture lines up with the panel behind the glass.
            g.drawImage (backdrop, host.getPanelBounds());
        }

        g.setColour (olvar::tintedBgWindow.withAlpha ((juce::uint8) 0xe6));
        g.fillRect (area);

        const auto left = area.getX() + r, right = area.getRight() - r;

        // The highlight spans only the straight part of the top edge between the corners; an area
        // no wider than two radii gets none.
        if (right > left)
        {
            g.setColour (olvar::glassInk.withAlpha ((juce::uint8) 0x14));
            // y is truncated to a whole pixel, plus one, to keep the line on a single pixel row.
            g.fillRect (left, (float) (int) area.getY() + 1.0f, right - left, 1.0f);
        }

        g.setColour (olvar::glassInk.withAlpha ((juce::uint8) 0x2e));
        g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, std::max (area.getWidth() - 1.0f, 0.0f),
                                std::max (area.getHeight() - 1.0f, 0.0f), r, 1.0f);
    }

    void drawGlassPopupShadow (juce::Graphics& g, const juce::Component* popup)
    {
        // A dynamic_cast of a null pointer gives null, so a null popup returns here before
        // isVisible is called.
        if (dynamic_cast<const GlassPopup*> (popup) == nullptr || ! popup->isVisible())
            return;

        juce::Path shape;
        // The popup's bounds are in its parent's coordinates, the ones the caller's g uses.
        shape.addRoundedRectangle (popup->getBounds().toFloat(), popupCorner);
        drawPanelShadow (g, shape);
    }

    void drawGlassButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool primary, bool hovered)
    {
        constexpr float corner = 4.0f;

        if (primary)
        {
            auto fill = olvar::accentAmber.colour();

            if (hovered)
            {
                // Each channel a little closer to white.
                const auto lighter = [] (juce::uint8 c) { return (juce::uint8) std::floor (255.0f - (float) (255 - c) * 0.8695652f); };
                // Each channel keeps 0.8695652 of its distance to white; a channel of 140 becomes
                // floor (255 − 115 × 0.8695652) = 155. Alpha is kept as it is.
                fill = juce::Colour (lighter (fill.getRed()), lighter (fill.getGreen()), lighter (fill.getBlue()), fill.getAlpha());
            }

            g.setColour (fill);
            g.fillRoundedRectangle (area, corner);
            // The label on amber is drawn in the menu background colour.
            g.setColour (olvar::tintedBgMenu);
        }
        else
        {
            g.setColour (olvar::tintedTextLight.withAlpha (hovered ? 0.12f : 0.07f));
            g.fillRoundedRectangle (area, corner);
            g.setColour (olvar::glassInk.withAlpha ((juce::uint8) 0x1f));
            g.drawRoundedRectangle (area.reduced (0.5f), corner, 1.0f);
            g.setColour (olvar::tintedTextLight);
        }

        g.setFont (olvar::getFont (1, 13.5f, 0.08f));
        // Upper-cased here, so callers may pass any case; the final true adds an ellipsis when the
        // text does not fit.
        g.drawText (olvar::toUpperCase (text), area, juce::Justification::centred, true);
    }

    void drawPopupTitle (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
    {
        drawTitleText (g, text, area, olvar::getFont (1, 12.5f, 0.2f));
    }

    void drawPopupCaption (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area)
    {
        drawTitleText (g, text, area, olvar::getFont (1, 11.5f, 0.16f));
    }

    void styleGlassTextEditor (juce::TextEditor& editor, float fontHeight)
    {
        const auto font = olvar::getFont (5, fontHeight, 0.0f);
        editor.setFont (font);
        // setFont only affects text typed later; applyFontToAllText restyles what the field
        // already holds.
        editor.applyFontToAllText (font);

        editor.setColour (juce::TextEditor::backgroundColourId, olvar::tintedBgMenu);
        editor.setColour (juce::TextEditor::outlineColourId, olvar::glassInk.withAlpha ((juce::uint8) 0x24));
        editor.setColour (juce::TextEditor::focusedOutlineColourId, olvar::accentAmber.withAlpha ((juce::uint8) 0xb2));
        editor.setColour (juce::TextEditor::textColourId, olvar::tintedTextLight);
        editor.setColour (juce::TextEditor::highlightColourId, olvar::accentAmber.withAlpha ((juce::uint8) 0x59));
        editor.setColour (juce::TextEditor::highlightedTextColourId, olvar::tintedTextLight);
        editor.setColour (juce::CaretComponent::caretColourId, olvar::accentAmber);

        // No top indent: the framework centres the line in the height below it, so any indent
        // there would only push the text (and the placeholder) below the middle of the field.
        editor.setIndents (9, 0);
        editor.setJustification (juce::Justification::centredLeft);
    }

    juce::File productDataFolder()
    {
        return olvar::platform::productFolder();
    }

    //==============================================================================
    PopupKey::PopupKey (juce::Rectangle<float> area, std::function<void()> pressed)
        : buttonArea (area), press (std::move (pressed))
    {
        // Focus comes only from the keyboard: clicks neither focus the key nor reach it, so the
        // popup keeps all mouse handling.
        setWantsKeyboardFocus (true);
        setMouseClickGrabsKeyboardFocus (false);
        setInterceptsMouseClicks (false, false);
        // Grown by the ring gap plus 1.5 pixels so the ring and its stroke fit inside the key's
        // own bounds.
        setBounds (area.expanded (focusRingGap + 1.5f).getSmallestIntegerContainer());
    }

    void PopupKey::paint (juce::Graphics& g)
    {
        if (! hasKeyboardFocus (false))
            return;

        // The text fields' focus colour, a little outside the button's own outline.
        const auto ring = (buttonArea - getPosition().toFloat()).expanded (focusRingGap);
        g.setColour (olvar::accentAmber.withAlpha ((juce::uint8) 0xb2));
        // The radius grows by the gap so the ring stays parallel to the 4-pixel corner drawn by
        // drawGlassButton.
        g.drawRoundedRectangle (ring, 4.0f + focusRingGap, 1.0f);
    }

    bool PopupKey::keyPressed (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();

        // Only Return or space without Ctrl, Alt or Command press the button; Shift is allowed.
        // Other keys return false and pass on to the key's parents.
        if ((key.getKeyCode() != juce::KeyPress::returnKey && key.getKeyCode() != juce::KeyPress::spaceKey)
            || mods.isCtrlDown() || mods.isAltDown() || mods.isCommandDown())
            return false;

        // The press may close the popup and delete this key: run a copy, touch nothing after it.
        if (auto action = press)
            action();

        return true;
    }

    //==============================================================================
    GlassPopup::GlassPopup (PopupHost& h)
        : host (h)
    {
        // As a keyboard focus container, the popup keeps Tab moving among its own children.
        setFocusContainerType (FocusContainerType::keyboardFocusContainer);
        // A click on the glass leaves the focus where it was.
        setMouseClickGrabsKeyboardFocus (false);
    }

    GlassPopup::~GlassPopup() = default;

    void GlassPopup::addPopupKey (juce::Rectangle<float> buttonArea, std::function<void()> press)
    {
        auto key = std::make_unique<PopupKey> (buttonArea, std::move (press));
        addAndMakeVisible (*key);
        popupKeys.push_back (std::move (key));
    }

    void GlassPopup::paint (juce::Graphics& g)
    {
        // The popup paints in its host's coordinates, so the backdrop lines up with the panel behind.
        juce::Graphics::ScopedSaveState state (g);
        g.addTransform (juce::AffineTransform::translation ((float) -getX(), (float) -getY()));
        // getBounds() is in the host's coordinates, which the translation above makes this g use.
        drawGlassPanel (g, host, getBounds().toFloat(), popupCorner, false);
    }

    void GlassPopup::drawCloseGlyph (juce::Graphics& g) const
    {
        g.setColour (olvar::tintedTextFaint);
        g.setFont (olvar::getFont (4, 18.0f, 0.0f));
        // The glyph's 22-pixel box, from width − 30 to width − 8 and y 6 to 28, lies inside the
        // close zone, which reaches 2 pixels further on three sides and 4 on the right.
        g.drawText (juce::String::fromUTF8 ("\xc3\x97"), juce::Rectangle<float> ((float) getWidth() - 30.0f, 6.0f, 22.0f, 22.0f),
                    juce::Justification::centred, false);
    }

    bool GlassPopup::isInCloseZone (juce::Point<float> p) const noexcept
    {
        const auto w = (float) getWidth();
        // The left and top edges are inclusive, and the right and bottom edges exclusive.
        return p.x >= w - 32.0f && p.y >= 4.0f && p.x < w - 4.0f && p.y < 30.0f;
    }
}
