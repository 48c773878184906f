// The editor's glass panels: where the preset browser and the about card sit over the window, how
// they close (later, from the message loop), what the browser's rows and callbacks do to the
// library, the settings and the UI state, the about card's facts and update rows, and snapshots of
// both over the editor at 100 and 200 %.
#include "editor/AboutHookup.h"
#include "editor/PanelLayout.h"
#include "editor/PresetBrowserHookup.h"
#include "kit/AboutCard.h"
#include "kit/PresetBrowser.h"
#include "platform/ShellOpen.h"
#include "presets/PresetSummary.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "support/EditorHarness.h"
#include "support/LoopbackServer.h"
#include "support/ServiceFixtures.h"
#include "support/PlatformFacts.h"

#include <gtest/gtest.h>

using namespace tembra;
using tembra::test::EditorHarness;
using Item = olvar::PresetBrowser::Item;

namespace
{
    /** Runs the message loop for a moment. */
    void pump (int ms = 30)
    {
        test::pumpUntil ([] { return false; }, ms);
    }

    /** Where a component inside the editor's content is shown, in design pixels. */
    juce::Rectangle<float> shownArea (EditorHarness& h, juce::Component& c)
    {
        return h.editor->getContent().getLocalArea (&c, c.getLocalBounds().toFloat());
    }

    int addUser (EditorHarness& h, const juce::String& name)
    {
        Preset preset;
        preset.name = name;
        preset.category = "Vocals";
        preset.values.set ("threshold", 0.3);
        preset.values.set ("c", 3);
        juce::String error;
        EXPECT_TRUE (h.processor->presetLibrary.saveUserPreset (preset, -1, error)) << error;
        return h.processor->presetLibrary.indexOf (name, true);
    }

    Item rowOf (EditorHarness& h, int index)
    {
        return ui::browserHookup::presetRows (h.processor->presetLibrary)[(size_t) index];
    }
}

TEST (EditorGlass, PanelsAreShownAt086InTheMiddleOfTheWindow)
{
    EditorHarness h;
    auto& editor = *h.editor;

    editor.getTopBar().onPresets();   // the preset name opens the browser
    ASSERT_NE (editor.getPresetBrowser(), nullptr);
    auto* glass = editor.getGlass();
    ASSERT_NE (glass, nullptr);
    EXPECT_EQ (glass->getBounds(), juce::Rectangle<int> (0, 0, 1116, 651));
    EXPECT_FLOAT_EQ (glass->getTransform().mat00, 0.86f);
    EXPECT_EQ (h.editor->getContent().getIndexOfChildComponent (glass), h.editor->getContent().getNumChildComponents() - 1);

    // 1020 x 560 drawn 877.2 x 481.6, centred in the whole 960 x 560 layer: its top edge lies
    // within the top bar's 40 pixels, which show through the layer above and behind it.
    const auto browser = shownArea (h, *editor.getPresetBrowser());
    EXPECT_NEAR (browser.getWidth(), 877.2f, 0.01f);
    EXPECT_NEAR (browser.getHeight(), 481.6f, 0.01f);
    EXPECT_NEAR (browser.getCentreX(), 480.0f, 0.5f);
    EXPECT_NEAR (browser.getCentreY(), 280.0f, 0.5f);
    EXPECT_NEAR (browser.getY(), 38.7f, 0.01f);

    // The layer covers the whole window, the top bar included.
    EXPECT_EQ (shownArea (h, *glass).toNearestInt(), juce::Rectangle<int> (0, 0, 960, 560));

    editor.showPresetBrowser (true);   // open already: the same browser
    EXPECT_EQ (editor.getGlass(), glass);

    // The about card replaces it.
    editor.showAbout();
    ASSERT_NE (editor.getAboutCard(), nullptr);
    EXPECT_EQ (editor.getPresetBrowser(), nullptr);
    const auto card = shownArea (h, *editor.getAboutCard());
    EXPECT_NEAR (card.getWidth(), 825.6f, 0.01f);
    EXPECT_NEAR (card.getHeight(), 361.2f, 0.01f);
    EXPECT_NEAR (card.getCentreX(), 480.0f, 0.5f);
    EXPECT_NEAR (card.getCentreY(), 280.0f, 0.5f);

    editor.showPresetBrowser (false);   // no browser open: the card stays
    EXPECT_NE (editor.getAboutCard(), nullptr);

    editor.getTopBar().onPresets();
    ASSERT_NE (editor.getPresetBrowser(), nullptr);
    editor.getTopBar().onPresets();   // open: the name closes it
    EXPECT_EQ (editor.getGlass(), nullptr);
    EXPECT_EQ (editor.getPresetBrowser(), nullptr);

    // Escape in the editor closes a panel too.
    editor.showAbout();
    EXPECT_TRUE (editor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (editor.getGlass(), nullptr);
}

TEST (EditorGlass, PanelsCloseLaterFromTheMessageLoop)
{
    EditorHarness h;
    auto& editor = *h.editor;

    // The browser's own close (Escape in the list): the browser is still running it, so it stays
    // until the message loop runs.
    editor.showPresetBrowser (true);
    EXPECT_TRUE (editor.getPresetBrowser()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_NE (editor.getPresetBrowser(), nullptr);
    pump();
    EXPECT_EQ (editor.getPresetBrowser(), nullptr);
    EXPECT_EQ (editor.getGlass(), nullptr);

    // The layer's close key, likewise.
    editor.showAbout();
    editor.getGlass()->getCloseButton().triggerClick();
    pump();   // the click itself is delivered from the message loop, then the close
    pump();
    EXPECT_EQ (editor.getGlass(), nullptr);

    // The browser's close after another panel took its place leaves that panel open.
    editor.showPresetBrowser (true);
    editor.getPresetBrowser()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    editor.showAbout();
    pump();
    EXPECT_NE (editor.getAboutCard(), nullptr);

    // A close that comes after the editor is gone does nothing.
    editor.showPresetBrowser (true);
    editor.getPresetBrowser()->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    h.closeEditor();
    pump();
}

TEST (EditorGlass, BrowserRowsAndWhatTheyShow)
{
    EditorHarness h;
    const int mine = addUser (h, "Mine");
    const auto& library = h.processor->presetLibrary;
    const auto rows = ui::browserHookup::presetRows (library);

    ASSERT_EQ ((int) rows.size(), library.presets.size());
    EXPECT_EQ (rows[0].category, "Init");
    EXPECT_EQ (rows[0].summary, presetSummary (library, 0));
    EXPECT_EQ (rows[3].name, juce::String::fromUTF8 ("Drum Room \xc2\xb7 Crush"));
    EXPECT_EQ (rows[3].category, "Drums");
    EXPECT_EQ (rows[3].summary, juce::String::fromUTF8 ("BRICK \xc2\xb7 0.1 ms \xc2\xb7 0.3 s \xc2\xb7 \xe2\x88\x92" "29 dB \xc2\xb7 MIX 55 %"));
    EXPECT_EQ (rows[3].character, "HEAT");
    EXPECT_EQ (rows[3].tags, juce::StringArray ({ "aggressive", "parallel", "room" }));
    EXPECT_FALSE (rows[3].isUser);
    EXPECT_EQ (rows[3].quickStartOrder, -1);
    EXPECT_FALSE (rows[3].hidden);
    EXPECT_EQ (rows[(size_t) mine].character, "HEAT");
    EXPECT_EQ (rows[(size_t) mine].category, "Vocals");
    EXPECT_TRUE (rows[(size_t) mine].isUser);
    EXPECT_EQ (rows[(size_t) mine].index, mine);

    const struct { int character; const char* text; juce::uint32 fill, ink; } chips[] = {
        { 0, "CLEAN", 0xffd2d9e6, 0xff172036 },
        { 1, "GLOSS", 0xff1a5ba8, 0xffeaf1fa },
        { 2, "IRON", 0xffc7ae80, 0xff2b2116 },
        { 3, "HEAT", 0xff7c1e1a, 0xfff3e8d4 },
        { 4, "", 0xff7c1e1a, 0xfff3e8d4 },
    };

    for (const auto& c : chips)
    {
        EXPECT_EQ (ui::panelLayout::characterName (c.character), c.text);
        const auto look = ui::browserHookup::chipLookFor (c.text);
        EXPECT_EQ (look.fill.getARGB(), c.fill) << c.text;
        EXPECT_EQ (look.text.getARGB(), c.ink) << c.text;
    }

    // The browser over the editor: the product's categories, the chip column, the current preset
    // selected, and the settings' favourites and keep-open switch.
    olvar::settings::getSettings().setValue (olvar::settings::keys::favourites, "F:Init\nU:Mine");
    h.editor->showPresetBrowser (true);
    auto& browser = *h.editor->getPresetBrowser();
    EXPECT_EQ (browser.getRows().size(), rows.size());
    EXPECT_EQ (browser.getFilters(), juce::StringArray ({ "All", "Favourites", "Recent", "Drums", "Mix Bus", "Parallel", "Vocals",
                                                          "Instruments", "Master", "User" }));
    EXPECT_TRUE (browser.columns().hasChip);
    EXPECT_EQ (browser.getSelectedKey(), "F:Init");
    EXPECT_EQ (browser.getFavourites(), juce::StringArray ({ "F:Init", "U:Mine" }));

    browser.toggleFavourite (rows[3]);
    EXPECT_EQ (olvar::settings::getSettings().getValue (olvar::settings::keys::favourites),
               juce::String::fromUTF8 ("F:Init\nU:Mine\nF:Drum Room \xc2\xb7 Crush"));

    EXPECT_TRUE (browser.button (olvar::PresetBrowser::keepOpenButton).isVisible());
    browser.button (olvar::PresetBrowser::keepOpenButton).triggerClick();
    pump();
    EXPECT_TRUE (olvar::settings::presetsKeepOpen());
}

TEST (EditorGlass, LoadingAppliesThePresetAndKeepsTenRecentKeys)
{
    EditorHarness h;
    h.editor->showPresetBrowser (true);
    auto& browser = *h.editor->getPresetBrowser();
    const auto rows = browser.getRows();

    // A click on a factory row loads it (the list closes later); the host hears its values.
    h.host->events.clear();
    browser.mouseDown (test::mouseEventAt (browser, browser.rowBounds (3).getCentre()));
    const auto loaded = browser.visibleItems()[3];
    EXPECT_EQ (h.processor->uiRecord.presetName, loaded.name);
    EXPECT_EQ (h.processor->uiRecord.presetStatus, "FACTORY");
    EXPECT_EQ (h.editor->getTopBar().getPresetName(), loaded.name);
    EXPECT_EQ (h.undoSteps(), 1);
    const auto expected = h.processor->presetLibrary.resolveSnapshot (loaded.index);
    const auto live = Snapshot::capture (h.processor->parameters);

    for (int k = 0; k < kNumKnobs; ++k)
        EXPECT_NEAR (live.knobs[(size_t) k], expected.knobs[(size_t) k], 0.002f) << k;   // output moves in steps

    EXPECT_EQ (live.character, expected.character);
    EXPECT_TRUE (h.host->events.size() > 0);
    EXPECT_EQ (olvar::settings::recent(), juce::StringArray ("F:" + loaded.name));
    pump();
    EXPECT_EQ (h.editor->getPresetBrowser(), nullptr);

    // Loading the same preset again keeps one entry; the eleventh distinct one drops the oldest.
    for (int i = 1; i <= 11; ++i)
        ui::browserHookup::loadPreset (h.editor->getController(), rows[(size_t) i]);

    ui::browserHookup::loadPreset (h.editor->getController(), rows[11]);
    const auto recent = olvar::settings::recent();
    ASSERT_EQ (recent.size(), 10);
    EXPECT_EQ (recent[0], "F:" + rows[11].name);
    EXPECT_EQ (recent[1], "F:" + rows[10].name);
    EXPECT_EQ (recent[9], "F:" + rows[2].name);
    EXPECT_FALSE (recent.contains ("F:" + rows[1].name));

    // A stale index does nothing.
    auto stale = rows[1];
    stale.index = 999;
    const auto steps = h.undoSteps();
    ui::browserHookup::loadPreset (h.editor->getController(), stale);
    EXPECT_EQ (h.undoSteps(), steps);
}

TEST (EditorGlass, KeepOpenDoubleClickLoadsThePresetOnce)
{
    EditorHarness h;
    olvar::settings::getSettings().setValue (olvar::settings::keys::presetsKeepOpen, true);
    h.editor->getTopBar().onPresets();
    auto* browser = h.editor->getPresetBrowser();
    ASSERT_NE (browser, nullptr);

    const auto point = browser->rowBounds (3).getCentre();
    const auto name = browser->visibleItems()[(size_t) (browser->getScrollRow() + 3)].name;
    const auto press = [&] (int clicks)
    {
        browser->mouseDown (test::mouseEventAt (*browser, point, juce::ModifierKeys::leftButtonModifier, false, clicks));
    };
    const auto steps = h.undoSteps();

    // The double click as the framework delivers it: a press, a second press, the double click.
    press (1);
    pump();
    press (2);
    browser->mouseDoubleClick (test::mouseEventAt (*browser, point, juce::ModifierKeys::leftButtonModifier, false, 2));
    pump();

    EXPECT_EQ (h.undoSteps(), steps + 1);
    EXPECT_TRUE (h.processor->undoManager.getUndoDescription().startsWith ("Preset: " + name + "\t"))
        << h.processor->undoManager.getUndoDescription();
    EXPECT_EQ (h.processor->uiRecord.presetName, name);
    EXPECT_EQ (olvar::settings::recent(), juce::StringArray ("F:" + name));
    EXPECT_EQ (h.editor->getPresetBrowser(), nullptr);
}

TEST (EditorGlass, ReturnInTheSearchKeepsTheChangedPresetUnlessItShows)
{
    // The browser opens with the current preset selected. The user has changed it, types a search
    // that hides it and presses Return in the search field: the first preset found loads, not the
    // current one again (which would throw the changes away).
    EditorHarness h;
    auto& controller = h.editor->getController();
    const auto& library = h.processor->presetLibrary;
    controller.selectPreset (5);
    const auto current = library.presets[5].name;
    controller.captureBaseline();
    controller.beginKnobGesture (0);
    controller.setKnob (0, 0.1f);
    controller.endGestures();
    controller.commitUndoStep (true);
    ASSERT_EQ (h.processor->uiRecord.presetStatus, "MODIFIED");

    const auto returnInSearch = [&] (const juce::String& search)
    {
        h.editor->showPresetBrowser (true);
        auto* browser = h.editor->getPresetBrowser();
        EXPECT_EQ (browser->getSelectedKey(), "F:" + current);
        browser->getSearchBox().setText (search, true);
        const auto shown = browser->visibleItems();
        browser->getSearchBox().keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
        pump();
        return shown;
    };

    // A search that shows nothing: Return loads nothing and the list stays.
    const auto steps = h.undoSteps();
    EXPECT_TRUE (returnInSearch ("no such preset").empty());
    EXPECT_EQ (h.undoSteps(), steps);
    EXPECT_EQ (h.processor->uiRecord.presetStatus, "MODIFIED");
    EXPECT_NE (h.editor->getPresetBrowser(), nullptr);
    h.editor->closePopups();

    // A search that shows other presets: the first of them loads and the list closes.
    const auto shown = returnInSearch ("vocal");
    ASSERT_FALSE (shown.empty());
    ASSERT_FALSE (std::any_of (shown.begin(), shown.end(), [&] (const Item& row) { return row.name == current; }));
    EXPECT_EQ (h.undoSteps(), steps + 1);
    EXPECT_EQ (h.processor->uiRecord.presetName, shown[0].name);
    EXPECT_EQ (h.editor->getPresetBrowser(), nullptr);
}

TEST (EditorGlass, RenameAndDeleteKeepTheCurrentPresetRight)
{
    EditorHarness h;
    auto& controller = h.editor->getController();
    auto& record = h.processor->uiRecord;
    auto& bar = h.editor->getTopBar();
    const int a = addUser (h, "A");
    const int b = addUser (h, "B");
    const int c = addUser (h, "C");

    controller.selectPreset (b);
    EXPECT_EQ (bar.getPresetName(), "B");

    // Renaming the current preset shows at once; renaming another touches nothing of the record.
    EXPECT_EQ (ui::browserHookup::renamePreset (controller, rowOf (h, b), " B2 "), "B2");
    EXPECT_EQ (record.presetName, "B2");
    EXPECT_EQ (bar.getPresetName(), "B2");
    EXPECT_EQ (ui::browserHookup::renamePreset (controller, rowOf (h, c), "C2"), "C2");
    EXPECT_EQ (record.presetName, "B2");
    EXPECT_EQ (ui::browserHookup::renamePreset (controller, rowOf (h, c), "Init"), "");   // refused

    // A preset file's record whose index happens to name a user preset does not follow it.
    record.presetStatus = "FILE";
    record.presetName = "From a file";
    EXPECT_EQ (ui::browserHookup::renamePreset (controller, rowOf (h, b), "B3"), "B3");
    EXPECT_EQ (record.presetName, "From a file");
    controller.selectPreset (b);

    // Deleting a preset before the current one keeps the current one selected.
    EXPECT_TRUE (ui::browserHookup::removePreset (controller, rowOf (h, a)));
    EXPECT_EQ (record.presetIndex, b - 1);
    EXPECT_EQ (h.processor->presetLibrary.presets[record.presetIndex].name, "B3");

    // Deleting the current one: preset 0, "DELETED", the name stays, the origin is FACTORY.
    EXPECT_TRUE (ui::browserHookup::removePreset (controller, rowOf (h, b - 1)));
    EXPECT_EQ (record.presetIndex, 0);
    EXPECT_EQ (record.presetStatus, "DELETED");
    EXPECT_EQ (bar.getPresetName(), "B3");
    EXPECT_EQ (bar.getOrigin(), "FACTORY");

    // Factory rows and stale indices are refused.
    EXPECT_FALSE (ui::browserHookup::removePreset (controller, rowOf (h, 1)));
    auto stale = rowOf (h, 1);
    stale.index = 999;
    EXPECT_FALSE (ui::browserHookup::removePreset (controller, stale));

    UiState stored;
    stored.fromJson (h.processor->getUiState());
    EXPECT_EQ (stored.presetStatus, "DELETED");
}

TEST (EditorGlass, DeletingAPresetChangedElsewhereLeavesItCurrentAndUnmarked)
{
    EditorHarness h;
    auto& controller = h.editor->getController();
    auto& record = h.processor->uiRecord;
    addUser (h, "A");
    const int b = addUser (h, "B");
    addUser (h, "C");
    controller.selectPreset (b);

    // Another instance saves B again with other values.
    {
        PresetLibrary other;
        auto changed = other.presets[other.indexOf ("B", true)];
        changed.values.set ("mix", 0.125);
        juce::String error;
        ASSERT_TRUE (other.saveUserPreset (changed, other.indexOf ("B", true), error));
    }

    EXPECT_FALSE (ui::browserHookup::removePreset (controller, rowOf (h, b)));

    const auto& library = h.processor->presetLibrary;
    ASSERT_GE (library.indexOf ("B", true), 0);
    EXPECT_EQ (library.presets[library.indexOf ("B", true)].values["mix"], juce::var (0.125));
    EXPECT_EQ (record.presetIndex, library.indexOf ("B", true));
    EXPECT_EQ (record.presetStatus, "USER");
    EXPECT_EQ (h.editor->getTopBar().getPresetName(), "B");
    EXPECT_EQ (h.editor->getTopBar().getOrigin(), "USER");
}

TEST (EditorGlass, OpeningTheBrowserReadsTheFileAgainAndFindsTheCurrentPreset)
{
    EditorHarness h;
    addUser (h, "A");
    const int b = addUser (h, "B");
    h.editor->getController().selectPreset (b);

    // Another instance deletes A and adds D.
    {
        PresetLibrary other;
        ASSERT_TRUE (other.deleteUserPreset (other.indexOf ("A", true)));
        Preset d;
        d.name = "D";
        juce::String error;
        ASSERT_TRUE (other.saveUserPreset (d, -1, error));
    }

    h.editor->showPresetBrowser (true);
    const auto& library = h.processor->presetLibrary;
    EXPECT_GE (library.indexOf ("D", true), 0);
    EXPECT_EQ (h.processor->uiRecord.presetIndex, library.indexOf ("B", true));
    EXPECT_EQ (h.editor->getPresetBrowser()->getSelectedKey(), "U:B");

    // Show in folder, from any row, opens the folder of the user preset file.
    juce::StringArray started;
    olvar::platform::ScopedProgramStarter starter ([&] (const juce::StringArray& command) { started.add (command.joinIntoString ("|")); return true; });
    const auto menu = h.editor->getPresetBrowser()->rowMenu (rowOf (h, b - 1));

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Show in folder")
            it.getItem().action();

    EXPECT_EQ (started, juce::StringArray (tembra::test::platformFacts::shellCommand (PresetLibrary::getUserPresetsFile().getParentDirectory().getFullPathName()).joinIntoString ("|")));
}

TEST (EditorGlass, AboutCardFacts)
{
    EditorHarness h;
    h.editor->showAbout();
    auto& card = *h.editor->getAboutCard();
    const auto& info = card.getInfo();

    EXPECT_EQ (info.productName, "Tembra");
    EXPECT_EQ (info.tagline, "STEREO VCA BUS COMPRESSOR");
    EXPECT_EQ (info.version, "1.1.1");
    EXPECT_EQ (info.build, 0);
    EXPECT_EQ (info.trademark, "Tembra and Olvar are trademarks of Olvar.");
    EXPECT_EQ (info.webUrl, olvar::makerWebAddress());
    EXPECT_EQ (info.manualUrl, olvar::makerWebAddress() + "/tembra/manual");
    EXPECT_EQ (info.accent, juce::Colour (olvar::accentBlue));
    EXPECT_NE (info.monogram, nullptr);
    EXPECT_NE (info.wordmark, nullptr);
    ASSERT_NE (info.makerLogo, nullptr);
    EXPECT_GT (info.makerLogo->getDrawableBounds().getWidth(), 0.0f);

    ASSERT_EQ (card.getFacts().size(), 2u);
    EXPECT_EQ (card.getFacts()[0].value, juce::String::fromUTF8 ("1.1.1 \xc2\xb7 64-bit"));

    // The logo reader takes a raster picture or an SVG document, and nothing else.
    EXPECT_EQ (ui::aboutHookup::drawableFromData ("not a picture", 13), nullptr);
    EXPECT_EQ (ui::aboutHookup::drawableFromData (nullptr, 0), nullptr);
    const juce::String svg ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"5\"><rect width=\"10\" height=\"5\"/></svg>");
    EXPECT_NE (ui::aboutHookup::drawableFromData (svg.toRawUTF8(), svg.getNumBytesAsUTF8()), nullptr);
}

TEST (EditorGlass, AboutCardUpdateRowsFollowTheChecker)
{
    test::resetProductFolder();
    juce::String reply;
    olvar::online::UpdateChecker checker (test::testPublicKey(), [&] (const juce::URL&, const juce::String&, int) { return reply; });
    const auto feed = [] (const char* latest)
    {
        return test::signFeed (juce::String (R"({"product": "Tembra", "latest": ")") + latest + R"(", "critical": false})");
    };

    using ui::aboutHookup::updateStateOf;
    const auto expect = [&] (int state, const char* version)
    {
        const auto update = updateStateOf (checker);
        EXPECT_EQ (update.state, state);
        EXPECT_EQ (update.version, version);
    };

    expect (0, "");          // no result yet
    reply = feed ("1.1.1");
    checker.check (true);
    expect (1, "");          // up to date
    reply = "garbage";
    checker.check (true);
    expect (3, "");          // failed
    reply = feed ("1.2.0");
    checker.check (true);
    expect (2, "1.2.0");     // an update
    reply = "garbage";
    checker.check (true);
    expect (2, "1.2.0");     // a failed check keeps the update found earlier

    olvar::online::UpdateInfo info;
    info.latest = "1.2.0";
    EXPECT_EQ (ui::aboutHookup::updateFoundText (info), "Version 1.2.0 is available.");
    test::resetProductFolder();
}

TEST (EditorGlass, Snapshots)
{
    EditorHarness h;
    addUser (h, "Mine");
    h.editor->getController().selectPreset (5);
    olvar::settings::getSettings().setValue (olvar::settings::keys::favourites, "F:Init\nU:Mine");

    h.editor->showPresetBrowser (true);
    h.snapshot ("glass-browser-100");
    test::writeSnapshot (h.editor->createComponentSnapshot (h.editor->getLocalBounds(), true, 2.0f), "glass-browser-200");

    h.editor->showAbout();
    h.snapshot ("glass-about-100");
    test::writeSnapshot (h.editor->createComponentSnapshot (h.editor->getLocalBounds(), true, 2.0f), "glass-about-200");
}
