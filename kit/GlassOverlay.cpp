/*
 * Hosts one component in a centred rounded panel over a frozen, frosted snapshot of the parent.
 * The constructor takes the snapshot and wires the close key. resized() computes contentBounds,
 * which paint() uses for the panel and mouseDown() uses to tell outside presses apart. Each close
 * route (the close key, a press outside the panel, and plain Escape) goes through requestClose(),
 * which calls a copy of onClose because the owner may delete the overlay inside it.
 */
#include "kit/GlassOverlay.h"

#include "kit/GlassVisuals.h"
#include "kit/Palette.h"

namespace olvar
{
    namespace
    {
        constexpr float panelCorner = 16.0f;
    }

    GlassOverlay::GlassOverlay (juce::Component& parent, std::unique_ptr<juce::Component> contentToHost,
                                juce::Point<int> size, std::function<void()> closeCallback)
        : content (std::move (contentToHost)), contentSize (size), onClose (std::move (closeCallback))
    {
        // The snapshot is taken once, here, so later changes to the parent do not show. A parent
        // with empty bounds leaves no backdrop, and paint() then skips it.
        if (! parent.getLocalBounds().isEmpty())
            backdrop = makeFrostedCopy (parent.createComponentSnapshot (parent.getLocalBounds(), true, 1.0f));

        if (content != nullptr)
            addAndMakeVisible (*content);

        // Added after the content, so the close key sits in front of it.
        addAndMakeVisible (closeButton);
        closeButton.onClick = [this] { requestClose(); };
        closeButton.setTooltip ("Close");
        // Needs focus so keyPressed() receives Escape.
        setWantsKeyboardFocus (true);
    }

    void GlassOverlay::requestClose() const
    {
        // The owner usually deletes the overlay in reaction: call a copy, and touch nothing after it.
        if (auto callback = onClose)
            callback();
    }

    void GlassOverlay::resized()
    {
        // Centres a fixed-size panel that does not shrink with the overlay. Example: an overlay of
        // 1000 by 700 with content of 720 by 440 gives x 140 and y 130.
        contentBounds = { getWidth() / 2 - contentSize.x / 2, getHeight() / 2 - contentSize.y / 2, contentSize.x, contentSize.y };

        if (content != nullptr)
            content->setBounds (contentBounds);

        // A 28-pixel key, 14 pixels in from the panel's top right corner.
        closeButton.setBounds (contentBounds.getRight() - 42, contentBounds.getY() + 14, 28, 28);
    }

    void GlassOverlay::paint (juce::Graphics& g)
    {
        g.fillAll (juce::Colours::black.withAlpha ((juce::uint8) 0x59));

        const auto panel = contentBounds.toFloat();
        juce::Path path;
        path.addRoundedRectangle (panel, panelCorner);

        juce::DropShadow (juce::Colours::black.withAlpha ((juce::uint8) 0x73), 30, { 0, 8 }).drawForPath (g, path);

        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

        if (backdrop.isValid())
        {
            // The frosted backdrop is a quarter size, so it is stretched over the whole overlay,
            // and the panel path cuts out the part behind the panel.
            const auto toCover = juce::AffineTransform::scale ((float) getWidth() / (float) backdrop.getWidth(),
                                                               (float) getHeight() / (float) backdrop.getHeight());
            g.setFillType (juce::FillType (backdrop, toCover));
            g.fillPath (path);
        }

        g.setColour (tintedBgWindow.withAlpha ((juce::uint8) 0x8c));
        g.fillPath (path);

        g.setGradientFill (juce::ColourGradient::vertical (glassInk.withAlpha ((juce::uint8) 0x0f), panel.getY(),
                                                           glassInk.withAlpha ((juce::uint8) 0x00), panel.getBottom()));
        g.fillPath (path);

        g.setColour (glassInk.withAlpha ((juce::uint8) 0x24));
        g.drawRoundedRectangle (panel.getX() + 0.5f, panel.getY() + 0.5f, std::max (panel.getWidth() - 1.0f, 0.0f),
                                std::max (panel.getHeight() - 1.0f, 0.0f), panelCorner, 1.0f);
    }

    void GlassOverlay::mouseDown (const juce::MouseEvent& e)
    {
        // Presses on the content or the close key reach those components, not this one; a press on
        // the panel's own area around them does nothing.
        if (! contentBounds.contains (e.getPosition()))
            requestClose();
    }

    bool GlassOverlay::keyPressed (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();

        // Only Escape without shift, ctrl or alt closes, and only when onClose exists. Anything
        // else returns false, so the key reaches other handlers.
        if (key.getKeyCode() != juce::KeyPress::escapeKey || mods.isShiftDown() || mods.isCtrlDown() || mods.isAltDown()
            || ! onClose)
            return false;

        requestClose();
        return true;
    }

    void GlassOverlay::CloseButton::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
    {
        const auto w = (float) getWidth(), h = (float) getHeight();

        g.setColour (glassInk.withAlpha (shouldDrawButtonAsHighlighted ? 0.16f : 0.10f));
        g.fillEllipse (0.5f, 0.5f, w - 1.0f, h - 1.0f);
        g.setColour (glassInk.withAlpha ((juce::uint8) 0x33));
        g.drawEllipse (0.5f, 0.5f, w - 1.0f, h - 1.0f, 1.0f);

        const float d = shouldDrawButtonAsDown ? 0.5f : 0.0f;
        // The cross runs from 10 pixels in on each side and never reverses on keys under 20
        // pixels; pressing lowers it half a pixel.
        const float right = 10.0f + std::max (w - 20.0f, 0.0f), bottom = 10.0f + std::max (h - 20.0f, 0.0f);
        g.setColour (tintedTextLight);
        g.drawLine (10.0f, 10.0f + d, right, bottom + d, 1.6f);
        g.drawLine (right, 10.0f + d, 10.0f, bottom + d, 1.6f);
    }
}
