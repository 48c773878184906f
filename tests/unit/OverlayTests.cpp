// The overlay inside the editor: clicks pass through while nothing is open; one popup, value editor
// or descriptions layer at a time; Escape and F1 in the overlay and in the editor; the hover-help
// timing on the test's clock; the value entry's paths; control rectangles; the unit popup; and
// snapshots of the help bubble and the descriptions layer at 100 and 200 %.
#include "editor/popups/MenuPopup.h"
#include "editor/popups/UnitPopup.h"
#include "kit/TopBar.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "support/EditorHarness.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

using namespace tembra;
using tembra::test::EditorHarness;

namespace
{
    using M = juce::ModifierKeys;

    ui::Overlay& overlayOf (EditorHarness& h) { return h.editor->getOverlay(); }

    bool editorKey (EditorHarness& h, int keyCode, int mods = 0)
    {
        return h.editor->keyPressed (juce::KeyPress (keyCode, M (mods), 0));
    }

    bool overlayKey (EditorHarness& h, int keyCode, int mods = 0)
    {
        return overlayOf (h).keyPressed (juce::KeyPress (keyCode, M (mods), 0));
    }

    /** The pointer moves over the panel to a design point (the panel reports the control under it). */
    void hoverAt (EditorHarness& h, float x, float y)
    {
        h.panel().mouseMove (tembra::test::mouseEventAt (h.panel(), h.atDesign (x, y), M()));
    }

    /** The pointer rests for ms milliseconds: the clock moves on in 50 ms steps of the hover timer. */
    void rest (EditorHarness& h, int ms)
    {
        for (int t = 0; t < ms; t += 50)
        {
            h.clock.advance (50);
            overlayOf (h).timerCallback();
        }
    }

    /** The component of the editor's content that a click at a content point reaches. */
    juce::Component* clickTarget (EditorHarness& h, juce::Point<int> contentPoint)
    {
        return h.editor->getContent().getComponentAt (contentPoint);
    }

    /** Types text into the open value editor and presses Return. */
    void enterValue (EditorHarness& h, const juce::String& text)
    {
        auto* field = overlayOf (h).getValueEditor();
        ASSERT_NE (field, nullptr);
        field->setText (text, true);
        field->onReturnKey();
    }

    juce::Point<float> knobCentre (EditorHarness& h, const char* key)
    {
        return h.panel().controlBounds (key).getCentre();
    }
}

TEST (Overlay, ClicksPassThroughUntilSomethingIsOpen)
{
    EditorHarness h;
    auto& overlay = overlayOf (h);
    const auto knob = (knobCentre (h, "threshold_a") + juce::Point<float> (0.0f, 40.0f)).toInt();

    EXPECT_FALSE (overlay.isSomethingOpen());
    EXPECT_EQ (clickTarget (h, knob), &h.panel());

    overlay.toggleControlDescriptions();
    EXPECT_EQ (clickTarget (h, knob), &overlay);

    // The click only closes the layer; the knob does not move.
    const float before = h.get ("threshold_a");
    overlay.mouseDown (tembra::test::mouseEventAt (overlay, knob.toFloat()));
    EXPECT_FALSE (overlay.isSomethingOpen());
    EXPECT_EQ (h.get ("threshold_a"), before);
    EXPECT_EQ (clickTarget (h, knob), &h.panel());

    // An open popup takes its own clicks; the overlay the rest.
    overlay.showUnitPopup();
    auto* popup = overlay.getPopup();
    ASSERT_NE (popup, nullptr);
    EXPECT_EQ (clickTarget (h, popup->getBounds().getCentre()), popup);
    EXPECT_EQ (clickTarget (h, { 900, 100 }), &overlay);
}

TEST (Overlay, OneThingOpenAtATime)
{
    EditorHarness h;
    auto& overlay = overlayOf (h);
    int glassCloses = 0;
    overlay.onCloseGlass = [&] { ++glassCloses; };

    overlay.showUnitPopup();
    EXPECT_NE (dynamic_cast<ui::UnitPopup*> (overlay.getPopup()), nullptr);
    EXPECT_EQ (glassCloses, 1);   // opening a popup closes an open glass panel

    overlay.showMainMenu();
    EXPECT_NE (dynamic_cast<ui::MenuPopup*> (overlay.getPopup()), nullptr);
    EXPECT_EQ (overlay.getNumChildComponents(), 1);

    overlay.showValueEntry ("mix");
    EXPECT_EQ (overlay.getPopup(), nullptr);
    EXPECT_NE (overlay.getValueEditor(), nullptr);
    EXPECT_EQ (overlay.getNumChildComponents(), 1);

    // F1 while something is open closes it and shows the layer; F1 again closes the layer.
    EXPECT_TRUE (overlayKey (h, juce::KeyPress::F1Key));
    EXPECT_EQ (overlay.getValueEditor(), nullptr);
    EXPECT_TRUE (overlay.areDescriptionsOn());
    EXPECT_TRUE (overlayKey (h, juce::KeyPress::F1Key));
    EXPECT_FALSE (overlay.isSomethingOpen());
    EXPECT_EQ (overlay.getNumChildComponents(), 0);

    // Escape closes what is open, and with nothing open is left to others; F1 and Escape with a
    // modifier are not the overlay's.
    overlay.showMainMenu();
    EXPECT_FALSE (overlayKey (h, juce::KeyPress::escapeKey, M::shiftModifier));
    EXPECT_TRUE (overlayKey (h, juce::KeyPress::escapeKey));
    EXPECT_FALSE (overlay.isSomethingOpen());
    EXPECT_FALSE (overlayKey (h, juce::KeyPress::escapeKey));
    EXPECT_FALSE (overlayKey (h, juce::KeyPress::F1Key, M::ctrlModifier));
    EXPECT_FALSE (overlay.isSomethingOpen());

    overlay.closeAll();   // harmless with nothing open
    EXPECT_FALSE (overlay.isSomethingOpen());
}

TEST (Overlay, EditorKeysAndHooksReachTheOverlay)
{
    EditorHarness h;
    auto& overlay = overlayOf (h);

    // F1 in the editor, whatever the modifiers, toggles the layer; Escape closes it.
    EXPECT_TRUE (editorKey (h, juce::KeyPress::F1Key, M::shiftModifier));
    EXPECT_TRUE (overlay.areDescriptionsOn());
    EXPECT_FALSE (editorKey (h, juce::KeyPress::escapeKey, M::shiftModifier));
    EXPECT_TRUE (overlay.areDescriptionsOn());
    EXPECT_TRUE (editorKey (h, juce::KeyPress::escapeKey));
    EXPECT_FALSE (overlay.isSomethingOpen());
    EXPECT_FALSE (editorKey (h, juce::KeyPress::escapeKey));

    // MENU opens the main menu; the status bar's title the unit popup above the bar.
    h.editor->getTopBar().onMenu();
    EXPECT_NE (dynamic_cast<ui::MenuPopup*> (overlay.getPopup()), nullptr);
    EXPECT_TRUE (editorKey (h, juce::KeyPress::escapeKey));

    h.editor->getBottomBar().onTitleClick();
    auto* unit = dynamic_cast<ui::UnitPopup*> (overlay.getPopup());
    ASSERT_NE (unit, nullptr);
    EXPECT_EQ (unit->getBounds(), juce::Rectangle<int> (12, 531 - 336 - 6, 400, 336));

    // Stepping through presets closes what is open.
    h.editor->getTopBar().onNext();
    EXPECT_FALSE (overlay.isSomethingOpen());

    // A right-click on the undo or the redo key opens the undo history; on another key it does not.
    auto& bar = h.editor->getTopBar();
    for (const int index : { (int) olvar::TopBar::undoKey, (int) olvar::TopBar::redoKey, (int) olvar::TopBar::saveKey })
    {
        overlay.closeAll();
        auto& key = bar.key (index);
        h.editor->mouseDown (tembra::test::mouseEventAt (key, key.getLocalBounds().getCentre().toFloat(), M::rightButtonModifier));
        auto* menu = dynamic_cast<ui::MenuPopup*> (overlay.getPopup());
        EXPECT_EQ (menu != nullptr, index != olvar::TopBar::saveKey) << index;

        if (menu != nullptr)
        {
            EXPECT_EQ (menu->getItems()[0].label, "UNDO HISTORY");
        }
    }
}

TEST (Overlay, HoverHelpShowsAfterRestThenSwitchesAtOnce)
{
    EditorHarness h;
    auto& overlay = overlayOf (h);

    // Across three knobs within 500 ms: no bubble.
    hoverAt (h, 258.5f, 87.0f);
    rest (h, 200);
    hoverAt (h, 439.5f, 87.0f);
    rest (h, 200);
    hoverAt (h, 620.5f, 87.0f);
    EXPECT_EQ (overlay.getHoverPending(), "attack_a");
    EXPECT_TRUE (overlay.getHoverShown().isEmpty());

    // Resting on the third: nothing at 500 ms, the bubble once more than 520 ms have passed.
    rest (h, 500);
    EXPECT_TRUE (overlay.getHoverShown().isEmpty());
    rest (h, 50);
    EXPECT_EQ (overlay.getHoverShown(), "attack_a");
    EXPECT_FALSE (overlay.isTimerRunning());

    // Moving on switches at once, to the strip's controls too.
    hoverAt (h, 801.5f, 87.0f);
    EXPECT_EQ (overlay.getHoverShown(), "release_a");
    h.editor->getStrip().onHover ("os");
    EXPECT_EQ (overlay.getHoverShown(), "os");

    // Leaving the controls hides it; the next control waits again.
    h.editor->getStrip().onHover ({});
    EXPECT_TRUE (overlay.getHoverShown().isEmpty());
    hoverAt (h, 258.5f, 87.0f);
    EXPECT_TRUE (overlay.getHoverShown().isEmpty());
    rest (h, 550);
    EXPECT_EQ (overlay.getHoverShown(), "threshold_a");

    // Something open hides the bubble and keeps new ones away.
    overlay.toggleControlDescriptions();
    EXPECT_TRUE (overlay.getHoverShown().isEmpty());
    hoverAt (h, 439.5f, 87.0f);
    rest (h, 600);
    EXPECT_TRUE (overlay.getHoverShown().isEmpty());
    overlay.closeAll();

    // With the setting off no bubble shows, and a bubble already shown goes on the next report.
    hoverAt (h, 620.5f, 87.0f);
    rest (h, 600);
    EXPECT_EQ (overlay.getHoverShown(), "attack_a");
    olvar::settings::getSettings().setValue (olvar::settings::keys::tooltips, false);
    hoverAt (h, 801.5f, 87.0f);
    EXPECT_TRUE (overlay.getHoverShown().isEmpty());
    rest (h, 600);
    EXPECT_TRUE (overlay.getHoverShown().isEmpty());
}

TEST (Overlay, HoverHelpTimingSurvivesTheCounterWrap)
{
    EditorHarness h;
    auto& overlay = overlayOf (h);
    h.clock.setNow (0xffffffffu - 200u);

    overlay.showHoverHelp ("mix");
    rest (h, 500);   // across the wrap
    EXPECT_TRUE (overlay.getHoverShown().isEmpty());
    rest (h, 50);
    EXPECT_EQ (overlay.getHoverShown(), "mix");
}

TEST (Overlay, ControlBoundsComeFromThePanelThenTheStrip)
{
    EditorHarness h;
    auto& overlay = overlayOf (h);

    EXPECT_EQ (overlay.controlBounds ("threshold_a"), h.panel().controlBounds ("threshold_a").translated (0.0f, 40.0f));
    EXPECT_EQ (overlay.controlBounds ("power"), h.panel().controlBounds ("power").translated (0.0f, 40.0f));
    EXPECT_EQ (overlay.controlBounds ("os"), h.editor->getStrip().controlBounds ("os").translated (0.0f, 483.0f));
    EXPECT_EQ (overlay.controlBounds ("breathe"), juce::Rectangle<float> (886.0f, 487.0f, 40.0f, 40.0f));
    EXPECT_TRUE (overlay.controlBounds ("nothing").isEmpty());
    EXPECT_TRUE (overlay.controlBounds ({}).isEmpty());
    EXPECT_EQ (overlay.getPanelBounds(), juce::Rectangle<float> (0.0f, 40.0f, 960.0f, 443.0f));
}

TEST (Overlay, ValueEntryOpensOnADoubleClickWithTheValueSelected)
{
    EditorHarness h;
    auto& overlay = overlayOf (h);
    h.set ("threshold_a", -12.5f);

    h.doubleClick (knobCentre (h, "threshold_a"));
    auto* field = overlay.getValueEditor();
    ASSERT_NE (field, nullptr);

    // The panel shows "−12.5 dB" with a minus sign; the field a hyphen-minus, all selected.
    EXPECT_TRUE (h.editor->getController().getKnobText (0).startsWith (juce::String::charToString (0x2212)));
    EXPECT_EQ (field->getText(), "-12.5 dB");
    EXPECT_EQ (field->getHighlightedRegion(), juce::Range<int> (0, field->getText().length()));

    // 110 x 26, centred on the knob, its middle 6 pixels above the knob's top.
    const auto knob = overlay.controlBounds ("threshold_a");
    const auto bounds = field->getBounds();
    EXPECT_EQ (bounds.getWidth(), 110);
    EXPECT_EQ (bounds.getHeight(), 26);
    EXPECT_EQ (bounds.getCentreX(), juce::roundToInt (knob.getCentreX()));
    EXPECT_EQ (bounds.getY() + 13, juce::roundToInt (knob.getY() - 6.0f));
    EXPECT_TRUE (overlay.hitTest (0, 0));

    // Only knobs have one.
    for (const auto* key : { "sys_a", "power", "character", "chr_1", "os", "link", "" })
    {
        overlay.closeAll();
        overlay.showValueEntry (key);
        EXPECT_EQ (overlay.getValueEditor(), nullptr) << key;
    }
}

TEST (Overlay, ValueEntryPaths)
{
    const auto minus = juce::String::charToString (0x2212);
    const struct { const char* key; juce::String typed; const char* id; float expected; bool step; } cases[] = {
        { "threshold_a", "-12", "threshold_a", -12.0f, true },
        { "threshold_a", "-6 dB", "threshold_a", -6.0f, true },                    // with its unit
        { "threshold_a", minus + "8" + juce::String::fromUTF8 (u8"\u00a0") + "dB", "threshold_a", -8.0f, true },   // minus sign
        { "threshold_a", "-100", "threshold_a", -38.0f, true },                    // out of range: the minimum
        { "threshold_a", "+50", "threshold_a", 10.0f, true },                      // the maximum
        { "output", "  3.5 dB  ", "output", 3.5f, true },
        { "mix", "55 %", "mix", 55.0f, true },
        { "scfreq_b", "120 Hz", "sc_freq_b", 120.0f, true },
        { "ratio_b", "4", "ratio_b", 2.0f, true },                                 // "4:1", the third choice
        { "threshold_a", "loud", "threshold_a", -10.0f, false },                   // nothing to read
        { "threshold_a", "", "threshold_a", -10.0f, false },
    };

    for (const auto& c : cases)
    {
        EditorHarness h;
        h.set ("threshold_a", -10.0f);
        const int steps = h.undoSteps();

        overlayOf (h).showValueEntry (c.key);
        enterValue (h, c.typed);

        EXPECT_EQ (overlayOf (h).getValueEditor(), nullptr) << c.typed;
        EXPECT_NEAR (h.get (c.id), c.expected, 0.05f) << c.typed;
        EXPECT_EQ (h.undoSteps(), steps + (c.step ? 1 : 0)) << c.typed;
    }
}

TEST (Overlay, ValueEntryClosesWithoutApplying)
{
    EditorHarness h;
    auto& overlay = overlayOf (h);
    const float before = h.get ("makeup_a");

    // Escape.
    overlay.showValueEntry ("makeup_a");
    overlay.getValueEditor()->setText ("12", true);
    overlay.getValueEditor()->onEscapeKey();
    EXPECT_EQ (overlay.getValueEditor(), nullptr);

    // A click elsewhere lands on the overlay, which closes the field.
    overlay.showValueEntry ("makeup_a");
    overlay.getValueEditor()->setText ("12", true);
    overlay.mouseDown (tembra::test::mouseEventAt (overlay, { 20.0f, 300.0f }));
    EXPECT_EQ (overlay.getValueEditor(), nullptr);

    // Focus loss closes it on the message loop, not inside the field's own callback.
    overlay.showValueEntry ("makeup_a");
    overlay.getValueEditor()->setText ("12", true);
    overlay.getValueEditor()->onFocusLost();
    EXPECT_NE (overlay.getValueEditor(), nullptr);
    tembra::test::pumpUntil ([&] { return overlay.getValueEditor() == nullptr; });
    EXPECT_EQ (overlay.getValueEditor(), nullptr);

    EXPECT_EQ (h.get ("makeup_a"), before);
    EXPECT_EQ (h.undoSteps(), 0);

    // A focus loss whose call runs after the editor is gone does nothing.
    overlay.showValueEntry ("makeup_a");
    overlay.getValueEditor()->onFocusLost();
    h.closeEditor();
    tembra::test::pumpUntil ([] { return false; }, 50);
}

TEST (Overlay, Snapshots)
{
    for (const int percent : { 100, 200 })
    {
        EditorHarness h ({ juce::String (percent), true });
        auto& overlay = overlayOf (h);
        h.tick (3);
        const auto suffix = "_" + juce::String (percent);

        // A bubble below the control, and one above a control near the bottom.
        for (const auto* key : { "threshold_a", "scfreq_b" })
        {
            overlay.showHoverHelp (key);
            rest (h, 600);
            ASSERT_EQ (overlay.getHoverShown(), key);
            const auto image = h.snapshot ("overlay_help_" + juce::String (key) + suffix);
            EXPECT_EQ (image.getWidth(), 960 * percent / 100);
            overlay.showHoverHelp ({});
        }

        overlay.showHoverHelp ("breathe");
        rest (h, 600);
        h.snapshot ("overlay_help_breathe" + suffix);
        overlay.showHoverHelp ({});

        overlay.showValueEntry ("makeup_b");
        h.snapshot ("overlay_value_entry" + suffix);
        overlay.closeAll();

        overlay.toggleControlDescriptions();
        const auto layer = h.snapshot ("overlay_descriptions" + suffix);
        overlay.toggleControlDescriptions();
        const auto plain = h.snapshot();

        // The layer dims the panel and leaves the top bar as it was.
        const auto s = (float) percent / 100.0f;
        const auto at = [s] (int x, int y) { return juce::Point<int> (juce::roundToInt ((float) x * s), juce::roundToInt ((float) y * s)); };
        const auto dimmed = at (480, 300), bar = at (700, 20);
        EXPECT_LT (layer.getPixelAt (dimmed.x, dimmed.y).getBrightness(), plain.getPixelAt (dimmed.x, dimmed.y).getBrightness());
        EXPECT_EQ (layer.getPixelAt (bar.x, bar.y), plain.getPixelAt (bar.x, bar.y));
    }
}
