/*
 * Runs the overlay's part of the editor: deciding which clicks it catches, routing keys, opening
 * and closing what sits on top, timing the hover help and painting. Views call showHoverHelp,
 * which fills hoverPending; the timer moves it to hoverShown once the pointer has rested, and
 * paint then draws the bubble. Opening a popup, the value editor or the descriptions layer first
 * closes whatever is open, then notes the change with clickGuard. hitTest decides whether a click
 * is caught here or passes to the views below, and mouseDown either swallows a left-over press or
 * closes everything.
 */
#include "editor/Overlay.h"

#include "editor/AdvStrip.h"
#include "editor/BottomBar.h"
#include "editor/PanelView.h"
#include "editor/popups/UnitPopup.h"
#include "kit/Palette.h"
#include "kit/Typefaces.h"
#include "kit/UiClock.h"
#include "presets/PanelController.h"
#include "presets/Snapshot.h"
#include "services/SettingsKeys.h"

#include <vector>

namespace tembra::ui
{
    namespace
    {
        // The bubble shows on the first tick after more than 520 ms of rest: about 550 ms when
        // ticks arrive on time.
        constexpr int hoverPollMs = 50;
        constexpr juce::uint32 hoverRestMs = 520;

        // True only when none of Shift, Ctrl or Alt is held, so a chord with one of these is left
        // to other handlers.
        bool plainKey (const juce::KeyPress& key, int code)
        {
            const auto mods = key.getModifiers();
            return key.getKeyCode() == code && ! mods.isShiftDown() && ! mods.isCtrlDown() && ! mods.isAltDown();
        }
    }

    Overlay::Overlay (PanelController& c, SharedAssets& a, PanelView* p, AdvStrip* s, BottomBar* b, olvar::TopBar* t)
        : controller (c), assets (a), panel (p), strip (s), statusBar (b), topBar (t)
    {
        // Not opaque, so the views below show through wherever nothing is painted; focusable, so
        // Escape, Tab and F1 reach keyPressed once it grabs focus.
        setOpaque (false);
        setWantsKeyboardFocus (true);
    }

    Overlay::~Overlay()
    {
        // The hover poll stops before the members it reads are destroyed.
        stopTimer();
    }

    //==============================================================================
    bool Overlay::hitTest (int x, int y)
    {
        // Returning false lets a click pass to the components below. While nothing is open, the
        // only press caught is one that would continue a cut multi-click. It is converted to
        // screen coordinates because the guard compares it with the mouse source's last press
        // position.
        return isSomethingOpen() || clickGuard.wouldContinueCutClicks (localPointToGlobal (juce::Point<int> (x, y)).toFloat());
    }

    void Overlay::mouseDown (const juce::MouseEvent& e)
    {
        // The rest of a multi-click begun on what lay here before reaches nothing: it neither
        // closes what just opened nor reaches the view that a closing laid bare.
        if (isLeftOverClick (e))
        {
            // Counts this caught press as part of the cut multi-click, so a third press of the
            // same burst is also caught by hitTest.
            clickGuard.noteCaught();
            return;
        }

        // Any other caught click only closes what is open; it is consumed here and never reaches
        // the view beneath.
        closeAll();
    }

    void Overlay::noteTopLayerChanged()
    {
        clickGuard.noteTopLayerChanged();
    }

    bool Overlay::isLeftOverClick (const juce::MouseEvent& e)
    {
        return clickGuard.isLeftOver (e.getNumberOfClicks());
    }

    bool Overlay::isLeftOverPress() const
    {
        return clickGuard.isLeftOverPress();
    }

    //==============================================================================
    bool Overlay::keyPressed (const juce::KeyPress& key)
    {
        const auto mods = key.getModifiers();

        // Shift is allowed because it reverses the direction. Ctrl-Tab and Alt-Tab are left to
        // other handlers.
        if (key.getKeyCode() == juce::KeyPress::tabKey && ! mods.isCtrlDown() && ! mods.isAltDown())
        {
            // With nothing open the key is not taken, so the focus moves through the editor as
            // usual.
            if (! isSomethingOpen())
                return false;

            moveFocusInside (! mods.isShiftDown());
            return true;
        }

        if (plainKey (key, juce::KeyPress::escapeKey))
        {
            if (! isSomethingOpen())
                return false;

            closeAll();
            return true;
        }

        if (plainKey (key, juce::KeyPress::F1Key))
        {
            // F1 is handled even while a popup is open: the toggle closes the popup first.
            toggleControlDescriptions();
            return true;
        }

        return false;
    }

    void Overlay::moveFocusInside (bool forwards)
    {
        // Only a popup has fields to cycle through; the value editor and the descriptions layer
        // keep the focus where it is.
        if (popup == nullptr)
            return;

        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        // The popup is a focus container: its cycle wraps around inside it.
        if (focused != nullptr && popup->isParentOf (focused))
        {
            focused->moveKeyboardFocusToSibling (forwards);
            return;
        }

        // The focus is on the overlay itself, as after openPopup: Tab enters at the popup's first
        // field and Shift-Tab at its last, in the traverser's order.
        if (auto traverser = popup->createKeyboardFocusTraverser())
        {
            const auto inside = traverser->getAllComponents (popup.get());

            if (! inside.empty())
                (forwards ? inside.front() : inside.back())->grabKeyboardFocus();
        }
    }

    void Overlay::openPopup (std::unique_ptr<juce::Component> newPopup)
    {
        closeAll();

        if (onCloseGlass)
            onCloseGlass();

        // Clears the hover help so a stale bubble does not come back when the popup closes.
        hoverPending.clear();
        hoverShown.clear();

        popup = std::move (newPopup);

        if (popup != nullptr)
            addAndMakeVisible (*popup);

        // Noted even when the new popup is null, because closeAll above may have removed
        // something.
        noteTopLayerChanged();
        repaint();
        // The overlay holds the keyboard for Escape and Tab until a field inside the popup takes
        // it.
        grabKeyboardFocus();
    }

    void Overlay::closeAll()
    {
        // Noted only when something was actually open, so calling closeAll on an empty overlay
        // does not cut a multi-click that is in progress.
        if (isSomethingOpen())
            noteTopLayerChanged();

        undoHistoryShown = false;

        if (popup != nullptr)
        {
            // Removed as a child before it is deleted, so the overlay never holds a dangling
            // child.
            removeChildComponent (popup.get());
            popup.reset();
        }

        if (valueEditor != nullptr)
        {
            removeChildComponent (valueEditor.get());
            valueEditor.reset();
        }

        descriptionsOn = false;
        repaint();
    }

    void Overlay::toggleControlDescriptions()
    {
        // Read before closeAll, which clears the flag.
        const bool wasOn = descriptionsOn;
        closeAll();
        descriptionsOn = ! wasOn;
        // Turning the layer on from an empty overlay is not noted by closeAll, so it is noted
        // here.
        noteTopLayerChanged();

        hoverPending.clear();
        hoverShown.clear();
        repaint();

        // Takes the keyboard so that Escape closes the layer.
        if (descriptionsOn)
            grabKeyboardFocus();
    }

    juce::Rectangle<float> Overlay::controlBounds (const juce::String& key) const
    {
        if (panel != nullptr)
        {
            const auto r = panel->controlBounds (key);

            // The view's rectangle is shifted by the view's own position into the overlay's
            // coordinates; a zero-sized result means that view has no such control.
            if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
                return r + panel->getPosition().toFloat();
        }

        if (strip != nullptr)
        {
            const auto r = strip->controlBounds (key);

            if (! r.isEmpty())
                return r + strip->getPosition().toFloat();
        }

        return {};
    }

    juce::Rectangle<float> Overlay::getPanelBounds()
    {
        return panel != nullptr ? panel->getBounds().toFloat() : juce::Rectangle<float>();
    }

    void Overlay::showUnitPopup()
    {
        auto unitPopup = std::make_unique<UnitPopup> (*this);
        // With no status bar, the overlay's bottom edge is used. Example: status bar at y 530 and
        // a popup 100 high gives a top of 424, at x 12.
        const int statusTop = statusBar != nullptr ? statusBar->getY() : getHeight();
        unitPopup->setTopLeftPosition (12, statusTop - unitPopup->getHeight() - 6);
        openPopup (std::move (unitPopup));
    }

    //==============================================================================
    void Overlay::showHoverHelp (const juce::String& key)
    {
        if (olvar::settings::tooltips() && key.isNotEmpty() && ! isSomethingOpen())
        {
            // Same control: the pending timing or the shown bubble is left alone.
            if (key == hoverShown)
                return;

            if (hoverShown.isNotEmpty())
            {
                // A bubble is already showing, so the new one replaces it at once. Setting both
                // fields equal keeps the timer from acting on it.
                hoverShown = hoverPending = key;
                repaint();
                return;
            }

            hoverPending = key;
            // Moving to another control before the bubble shows restarts the rest interval.
            hoverSince = olvar::UiClock::current().now();
            startTimer (hoverPollMs);
            return;
        }

        // Tooltips off, no control, or something open: the pending key is dropped, and the timer
        // stops at its next tick.
        hoverPending.clear();

        if (hoverShown.isNotEmpty())
        {
            hoverShown.clear();
            repaint();
        }
    }

    void Overlay::timerCallback()
    {
        if (hoverPending.isEmpty())
        {
            stopTimer();
            return;
        }

        // Example: hoverSince at 1000 ms; a tick at 1500 sees 500 ms and waits, and a tick at 1550
        // sees 550 ms and shows the bubble.
        if (hoverPending == hoverShown || olvar::UiClock::current().now() - hoverSince <= hoverRestMs)
            return;

        hoverShown = hoverPending;
        stopTimer();
        repaint();
    }

    //==============================================================================
    void Overlay::showValueEntry (const juce::String& key)
    {
        const int knob = knobIndexForKey (key);

        // A negative index means the key names no knob, and nothing opens.
        if (knob < 0)
            return;

        closeAll();
        // The key is kept so the return handler can look up the knob again after closeAll.
        valueKey = key;

        valueEditor = std::make_unique<juce::TextEditor>();
        auto& field = *valueEditor;
        styleGlassTextEditor (field, 14.0f);
        field.setJustification (juce::Justification::centred);
        field.setIndents (4, 0);   // no top indent, so the value sits in the middle (see styleGlassTextEditor)
        const auto font = olvar::getFont (1, 15.0f, 0.0f);
        field.setFont (font);
        field.applyFontToAllText (font);

        // The field takes plain ASCII: the minus sign of the value text becomes a hyphen-minus.
        field.setText (controller.getKnobText (knob).replace (juce::String::charToString ((juce::juce_wchar) 0x2212), "-"), true);

        const auto r = controlBounds (key);
        // The 110 x 26 field is centred horizontally on the control, its middle 6 px above the
        // control's top. Example: a control at x 100, width 60, y 200 gives cx 130 and cy 194, so
        // the field's bounds are (75, 181, 110, 26).
        const int cx = juce::roundToInt (r.getX() + r.getWidth() / 2.0f), cy = juce::roundToInt (r.getY() - 6.0f);
        field.setBounds (cx - 55, cy - 13, 110, 26);

        addAndMakeVisible (field);
        noteTopLayerChanged();
        field.selectAll();
        field.grabKeyboardFocus();

        field.onReturnKey = [this]
        {
            // closeAll deletes the field and with it this callback: take what the entry needs first,
            // the overlay too, and touch nothing of the callback afterwards.
            auto* overlay = this;
            const auto text = valueEditor->getText();
            const int index = knobIndexForKey (valueKey);
            overlay->closeAll();
            overlay->controller.enterValueText (index, text);   // text it cannot read changes nothing
        };

        // Escape discards the typed text without entering it.
        field.onEscapeKey = [this] { closeAll(); };

        field.onFocusLost = [this]
        {
            // The field may be inside its own callback: close it later, if the overlay still exists.
            juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<Overlay> (this)]
            {
                if (safeThis != nullptr)
                    safeThis->closeAll();
            });
        };

        repaint();
    }

    //==============================================================================
    void Overlay::paint (juce::Graphics& g)
    {
        // Drawn in the parent's paint, so the shadow lies under the popup child, which paints
        // afterwards.
        drawGlassPopupShadow (g, popup.get());

        if (descriptionsOn)
            paintDescriptions (g);

        // The bubble is never drawn over an open popup, value editor or descriptions layer.
        if (! isSomethingOpen() && hoverShown.isNotEmpty())
            paintHoverBubble (g);
    }

    void Overlay::paintHoverBubble (juce::Graphics& g)
    {
        const auto* row = helpFor (hoverShown);

        // A control with no help row gets no bubble.
        if (row == nullptr)
            return;

        // The layout is rebuilt only when the shown control changes, not on every repaint.
        if (bubbleKey != hoverShown)
        {
            bubbleText = helpText::bubbleLayout (*row);
            bubbleKey = hoverShown;
        }

        const auto bubble = helpText::bubbleBounds (controlBounds (hoverShown), bubbleText.getWidth(), bubbleText.getHeight(),
                                                    getLocalBounds().toFloat());

        drawGlassPanel (g, *this, bubble, 7.0f);
        // The text is inset 14 px at the sides and 10 px at the top and bottom, clamped at zero
        // for a very small bubble.
        bubbleText.draw (g, { bubble.getX() + 14.0f, bubble.getY() + 10.0f,
                              std::max (bubble.getWidth() - 28.0f, 0.0f), std::max (bubble.getHeight() - 20.0f, 0.0f) });
    }

    void Overlay::paintDescriptions (juce::Graphics& g)
    {
        const auto p = getPanelBounds();
        // Without a panel, the art scale is taken as 1.
        const float k = panel != nullptr ? panel->getArtScale() : 1.0f;

        g.setColour (olvar::tintedBgMenu.withAlpha ((juce::uint8) 0x9e));
        g.fillRect (p);

        const float dashes[] = { 4.0f, 3.0f };
        const auto& rows = helpText::descriptionRows();
        std::vector<juce::Rectangle<float>> textAreas;

        // Built on the first paint and kept afterwards, one per row in the same order, so index i
        // matches in both.
        if (descriptionTexts.empty())
            for (const auto& row : rows)
                descriptionTexts.push_back (helpText::descriptionLayout (row));

        // Outlines and label backgrounds first, every text after them: neighbouring labels overlap
        // a little at this panel's size, and no background may cover another label's text.
        for (size_t i = 0; i < rows.size(); ++i)
        {
            const auto& row = rows[i];
            const auto r = controlBounds (row.key);

            juce::Path outline, dashed;
            // The dashed outline sits 2 px inside the control on every side, clamped at zero width
            // and height.
            outline.addRectangle (r.getX() + 2.0f, r.getY() + 2.0f, std::max (r.getWidth() - 4.0f, 0.0f), std::max (r.getHeight() - 4.0f, 0.0f));
            juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
                .createDashedStroke (dashed, outline, dashes, 2);
            g.setColour (olvar::accentAmber.withAlpha ((juce::uint8) 0xbf));
            g.fillPath (dashed);

            const float height = descriptionTexts[i].getHeight();
            const float top = helpText::descriptionTop (row, r, height, k, p);
            // Each label has a fixed width, centred horizontally on its control.
            const float left = r.getCentreX() - helpText::labelWidth / 2.0f;

            g.setColour (olvar::tintedBgMenu.withAlpha ((juce::uint8) 0xb2));
            g.fillRoundedRectangle ({ left - 6.0f, top - 3.0f, helpText::labelWidth + 12.0f, std::max (height + 6.0f, 0.0f) }, 5.0f);
            textAreas.emplace_back (left, top, helpText::labelWidth, height);
        }

        for (size_t i = 0; i < textAreas.size(); ++i)
            descriptionTexts[i].draw (g, textAreas[i]);

        // The closing hint sits at the bottom left of the front panel.
        g.setFont (olvar::getFont (5, 12.0f, 0.0f));
        g.setColour (olvar::accentAmber);
        g.drawText ("F1", juce::Rectangle<float> (14.0f, p.getBottom() - 22.0f, 20.0f, 16.0f), juce::Justification::centredLeft, true);
        g.setFont (olvar::getFont (4, 12.0f, 0.0f));
        g.setColour (olvar::tintedTextSoft);
        g.drawText ("or click to close", juce::Rectangle<float> (34.0f, p.getBottom() - 22.0f, 140.0f, 16.0f),
                    juce::Justification::centredLeft, true);
    }
}
