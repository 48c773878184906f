// The overlay's menus inside the editor: the main menu's rows, details and choices at defaults and
// as the state changes, every command (choices writing parameters and settings, folders and pages
// through the launcher), the control menus, the undo history read from the processor (and read
// again when the undo keys act while it is open), where menus are placed, and snapshots of them at
// 100 and 200 %.
#include "editor/MenuCommands.h"
#include "editor/popups/MenuLayout.h"
#include "editor/popups/MenuPopup.h"
#include "editor/popups/UnitPopup.h"
#include "kit/TopBar.h"
#include "platform/ProductFolder.h"
#include "platform/ShellOpen.h"
#include "services/LogWriter.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "support/EditorHarness.h"
#include "support/MenuTestSupport.h"
#include "support/PlatformFacts.h"

#include <gtest/gtest.h>

using namespace tembra;
using tembra::test::EditorHarness;
using tembra::test::describeRows;

namespace
{
    using M = juce::ModifierKeys;

    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    ui::Overlay& overlayOf (EditorHarness& h) { return h.editor->getOverlay(); }

    ui::MenuPopup* openMenu (EditorHarness& h) { return dynamic_cast<ui::MenuPopup*> (overlayOf (h).getPopup()); }

    ui::MenuPopup& mainMenu (EditorHarness& h)
    {
        h.editor->getTopBar().onMenu();
        auto* menu = openMenu (h);
        EXPECT_NE (menu, nullptr);
        return *menu;
    }

    int rowIndex (const ui::MenuPopup& menu, const juce::String& label)
    {
        for (int i = 0; i < menu.getItems().size(); ++i)
            if (menu.getItems()[i].label == label)
                return i;

        ADD_FAILURE() << "no row " << label;
        return -1;
    }

    /** Paints the menu (which records where its choices are), then clicks a row at its label, or one
        of its choices. The click may delete the menu. */
    void click (ui::MenuPopup& menu, const juce::String& label, int choice = -1)
    {
        const int row = rowIndex (menu, label);
        ASSERT_GE (row, 0);
        menu.createComponentSnapshot (menu.getLocalBounds());

        juce::Point<float> at (30.0f, ui::menuLayout::bands (menu.getItems(), menu.getRowHeight())[row].getStart() + 5.0f);

        if (choice >= 0)
            at = menu.getChoiceRects().at (row)[choice].getCentre();

        menu.mouseUp (tembra::test::mouseEventAt (menu, at));
    }

    void clickInMainMenu (EditorHarness& h, const juce::String& label, int choice = -1)
    {
        click (mainMenu (h), label, choice);
    }

    juce::Rectangle<int> keyBounds (EditorHarness& h, int index)
    {
        return h.editor->getTopBar().key (index).getBounds();
    }

    void rightClickKey (EditorHarness& h, int index)
    {
        auto& key = h.editor->getTopBar().key (index);
        h.editor->mouseDown (tembra::test::mouseEventAt (key, key.getLocalBounds().getCentre().toFloat(), M::rightButtonModifier));
    }

    void rightClickPanel (EditorHarness& h, const char* key)
    {
        h.press (h.panel().controlBounds (key).getCentre(), M::rightButtonModifier);
    }

    juce::StringArray lines (std::initializer_list<const char*> texts)
    {
        juce::StringArray result;
        for (const auto* t : texts)
            result.add (utf8 (t));
        return result;
    }

    juce::String storedSetting (const char* key)
    {
        return olvar::settings::getSettings().getValue (key);
    }
}

TEST (OverlayMenus, MainMenuAtDefaults)
{
    EditorHarness h;
    auto& menu = mainMenu (h);

    EXPECT_EQ (describeRows (menu.getItems()), lines ({
        "Init preset", u8"Copy A → B", "---",
        u8"Load preset file…|.tembra", u8"Save preset file…|.tembra", "Open presets folder", "---",
        "Window size [*100|125|150|200 %]", u8"✓Tooltips", u8"Oversampling [1×|*2×|4×|8×|16×]", u8"Unit…|#0412", "---",
        u8"Undo history…|right-click ↶", "Control descriptions|F1", "User manual|PDF", "Check for updates",
        "Support [Copy system info|Log folder]", "About Tembra|v1.1.1" }));

    for (const auto& row : menu.getItems())
        EXPECT_TRUE (row.enabled) << row.label;

    // Under the MENU key, its right edge on the key's; 290 wide at least; 15 rows and 3 separators
    // share the height: floor ((500 − 12 − 27) / 15) = 30, so 26.
    const auto key = keyBounds (h, olvar::TopBar::menuKey);
    EXPECT_EQ (menu.getRight(), key.getRight());
    EXPECT_EQ (menu.getY(), key.getBottom() + 2);
    EXPECT_GE (menu.getWidth(), 290);
    EXPECT_EQ (menu.getRowHeight(), 26.0f);
    EXPECT_EQ (menu.getHeight(), 6 + 15 * 26 + 3 * 9 + 6);
    EXPECT_TRUE (overlayOf (h).hitTest (10, 300));
}

TEST (OverlayMenus, MainMenuShowsTheStateWhenItOpens)
{
    EditorHarness h ({ juce::String ("175"), false });
    h.set ("oversampling", 4.0f);
    h.set ("unit", 2.0f);
    h.editor->getController().selectSlot (1);

    auto rows = describeRows (mainMenu (h).getItems());
    EXPECT_EQ (rows[1], utf8 (u8"Copy B → A"));
    EXPECT_EQ (rows[7], "Window size [100|125|150|200 %]");   // 175 is none of them
    EXPECT_EQ (rows[8], "Tooltips");
    EXPECT_EQ (rows[9], utf8 (u8"Oversampling [1×|2×|4×|8×|*16×]"));
    EXPECT_EQ (rows[10], utf8 (u8"Unit…|#1187"));

    olvar::settings::getSettings().setValue (olvar::settings::keys::uiScale, 200);
    rows = describeRows (mainMenu (h).getItems());
    EXPECT_EQ (rows[7], "Window size [100|125|150|*200 %]");
}

TEST (OverlayMenus, ChoicesWriteParametersAndSettings)
{
    EditorHarness h;
    auto& overlay = overlayOf (h);

    // Window size: stored and applied at once.
    clickInMainMenu (h, "Window size", 2);
    EXPECT_FALSE (overlay.isSomethingOpen());
    EXPECT_EQ (storedSetting (olvar::settings::keys::uiScale), "150");
    EXPECT_EQ (h.editor->getScale(), 1.5f);
    EXPECT_EQ (h.editor->getWidth(), 1440);
    clickInMainMenu (h, "Window size", 0);
    EXPECT_EQ (h.editor->getWidth(), 960);

    // Tooltips: the opposite of the stored value; the hover bubbles follow at once.
    clickInMainMenu (h, "Tooltips");
    EXPECT_EQ (storedSetting (olvar::settings::keys::tooltips), "0");
    overlay.showHoverHelp ("mix");
    EXPECT_TRUE (overlay.getHoverPending().isEmpty());
    clickInMainMenu (h, "Tooltips");
    EXPECT_EQ (storedSetting (olvar::settings::keys::tooltips), "1");

    // Oversampling: one gesture around one write, no undo step; the current choice writes nothing.
    h.host->events.clear();
    clickInMainMenu (h, "Oversampling", 3);
    EXPECT_EQ (h.get ("oversampling"), 3.0f);
    EXPECT_EQ (h.host->condensed(), (std::vector<juce::String> { "begin oversampling", "value oversampling", "end oversampling" }));
    h.host->events.clear();
    clickInMainMenu (h, "Oversampling", 3);
    EXPECT_TRUE (h.host->events.empty());
    EXPECT_EQ (h.undoSteps(), 0);

    // A click on a choice row's label, away from its choices, does nothing and keeps the menu.
    auto& menu = mainMenu (h);
    click (menu, "Oversampling");
    EXPECT_EQ (openMenu (h), &menu);
    EXPECT_EQ (h.get ("oversampling"), 3.0f);

    // Before the menu is painted it knows no choice to hit.
    overlay.closeAll();
    auto& unpainted = mainMenu (h);
    unpainted.mouseUp (tembra::test::mouseEventAt (unpainted, { (float) unpainted.getWidth() - 20.0f, 6.0f + 7 * 26.0f + 2 * 9.0f + 13.0f }));
    EXPECT_EQ (openMenu (h), &unpainted);
}

TEST (OverlayMenus, MainMenuCommands)
{
    EditorHarness h;
    auto& overlay = overlayOf (h);
    std::vector<juce::StringArray> started;
    const olvar::platform::ScopedProgramStarter starter ([&] (const juce::StringArray& command) { started.push_back (command); return true; });
    int checks = 0, abouts = 0;
    overlay.onCheckForUpdates = [&] { ++checks; };
    overlay.onAbout = [&] { EXPECT_FALSE (overlay.isSomethingOpen()); ++abouts; };

    clickInMainMenu (h, "Open presets folder");
    EXPECT_TRUE (olvar::platform::productFolder().isDirectory());
    clickInMainMenu (h, "Support", 1);
    EXPECT_TRUE (olvar::logFolder().isDirectory());
    clickInMainMenu (h, "User manual");
    ASSERT_EQ (started.size(), 3u);
    EXPECT_EQ (started[0], tembra::test::platformFacts::shellCommand (olvar::platform::productFolder().getFullPathName()));
    EXPECT_EQ (started[1], tembra::test::platformFacts::shellCommand (olvar::logFolder().getFullPathName()));
    EXPECT_EQ (started[2], tembra::test::platformFacts::shellCommand (ui::menuCommands::userManualFile().existsAsFile()
                                                                          ? ui::menuCommands::userManualFile().getFullPathName()
                                                                          : ui::menuCommands::manualPageAddress()));

    clickInMainMenu (h, "Check for updates");
    EXPECT_EQ (checks, 1);
    clickInMainMenu (h, "About Tembra");
    EXPECT_EQ (abouts, 1);

    clickInMainMenu (h, utf8 (u8"Unit…"));
    EXPECT_NE (dynamic_cast<ui::UnitPopup*> (overlay.getPopup()), nullptr);
    clickInMainMenu (h, utf8 (u8"Undo history…"));
    ASSERT_NE (openMenu (h), nullptr);
    EXPECT_EQ (openMenu (h)->getItems()[0].label, "UNDO HISTORY");
    clickInMainMenu (h, "Control descriptions");
    EXPECT_TRUE (overlay.areDescriptionsOn());

    // The preset-file commands close the menu and open their dialog in the product's Presets folder.
    clickInMainMenu (h, utf8 (u8"Load preset file…"));
    EXPECT_FALSE (overlay.isSomethingOpen());
    clickInMainMenu (h, utf8 (u8"Save preset file…"));
    ASSERT_EQ (h.fileDialogs.size(), 2u);
    EXPECT_FALSE (h.fileDialogs[0].save);
    EXPECT_TRUE (h.fileDialogs[1].save);
    EXPECT_EQ (h.fileDialogs[1].folder, olvar::platform::productFolder().getChildFile ("Presets"));
    EXPECT_TRUE (h.fileDialogs[1].folder.isDirectory());

    // Copy, then Init preset as one undoable step.
    clickInMainMenu (h, utf8 (u8"Copy A → B"));
    EXPECT_TRUE (h.processor->uiRecord.slots[1].filled);
    EXPECT_EQ (h.editor->getTopBar().key (olvar::TopBar::copyKey).getButtonText(), "COPIED");

    h.editor->getController().stepPreset (5);
    const int steps = h.undoSteps();
    clickInMainMenu (h, "Init preset");
    EXPECT_EQ (h.processor->uiRecord.presetIndex, 0);
    EXPECT_EQ (h.editor->getTopBar().getPresetName(), "Init");
    EXPECT_EQ (h.undoSteps(), steps + 1);
    EXPECT_TRUE (h.processor->undoManager.getUndoDescription().startsWith ("Preset: Init\t"));
    EXPECT_FALSE (overlay.isSomethingOpen());
}

TEST (OverlayMenus, SystemInfoGoesToTheClipboard)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "the clipboard needs an X display";

    EditorHarness h;
    juce::SystemClipboard::copyTextToClipboard ("before");
    clickInMainMenu (h, "Support", 0);
    const auto text = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_TRUE (text.startsWith ("Tembra 1.1.1 (build 0, ")) << text;
    EXPECT_EQ (juce::StringArray::fromLines (text).size(), 6);
}

TEST (OverlayMenus, ControlMenus)
{
    EditorHarness h;
    auto& overlay = overlayOf (h);

    // The character: its four choices, the current one ticked, at the click.
    h.set ("character", 1.0f);
    const auto at = h.panel().controlBounds ("character").getCentre();
    rightClickPanel (h, "character");
    auto* menu = openMenu (h);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (describeRows (menu->getItems()), lines ({ "#CHARACTER", "CLEAN", u8"✓GLOSS", "IRON", "HEAT" }));
    EXPECT_EQ (menu->getPosition(), juce::Point<int> ((int) at.x, (int) (40.0f + at.y + 1.0f + 2.0f)));
    EXPECT_GE (menu->getWidth(), 180);

    const int steps = h.undoSteps();
    click (*menu, "IRON");
    EXPECT_EQ (h.get ("character"), 2.0f);
    EXPECT_EQ (h.undoSteps(), steps + 1);
    EXPECT_EQ (h.editor->getTopBar().getPresetName(), "Init *");

    // A character legend opens the same menu.
    overlay.showControlMenu ("chr_3", { 100.0f, 100.0f });
    ASSERT_NE (openMenu (h), nullptr);
    EXPECT_EQ (openMenu (h)->getItems()[3].ticked, true);

    // A knob: its name, value entry and reset.
    h.set ("threshold_b", -30.0f);
    rightClickPanel (h, "threshold_b");
    menu = openMenu (h);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (describeRows (menu->getItems()), lines ({ "#THRESHOLD B", u8"Enter value…|Double-click", "Reset to default|Ctrl-click" }));
    EXPECT_GE (menu->getWidth(), 230);

    click (*menu, utf8 (u8"Enter value…"));
    ASSERT_NE (overlay.getValueEditor(), nullptr);
    EXPECT_EQ (overlay.getValueEditor()->getText(), "-30.0 dB");

    rightClickPanel (h, "threshold_b");
    click (*openMenu (h), "Reset to default");
    EXPECT_NEAR (h.get ("threshold_b"), -10.0f, 1e-3f);   // the default panel's threshold

    // Toggles, the drive LED and the strip's controls have none.
    for (const auto* key : { "sys_a", "power", "stereo", "drive", "os", "link", "" })
    {
        overlay.closeAll();
        overlay.showControlMenu (key, { 100.0f, 100.0f });
        EXPECT_EQ (overlay.getPopup(), nullptr) << key;
    }
}

TEST (OverlayMenus, MenusStayInsideTheWindow)
{
    EditorHarness h;
    auto& overlay = overlayOf (h);

    // Near the bottom a knob's menu opens above the pointer; near the right edge it moves left.
    overlay.showControlMenu ("mix", { 950.0f, 430.0f });
    auto* menu = openMenu (h);
    ASSERT_NE (menu, nullptr);
    EXPECT_EQ (menu->getHeight(), 6 + 3 * 26 + 6);
    EXPECT_EQ (menu->getBottom(), 470 - 2);
    EXPECT_EQ (menu->getRight(), 960 - 6);

    // Near the left edge: 6 pixels free.
    overlay.showControlMenu ("mix", { 1.0f, 10.0f });
    EXPECT_EQ (openMenu (h)->getX(), 6);

    // Many rows: they shrink to 21 pixels; a few grow to 26.
    juce::Array<ui::MenuItem> rows;
    for (int i = 0; i < 25; ++i)
        rows.add (ui::MenuItem::makeCommand ("Row " + juce::String (i), {}, [] {}));
    overlay.showMenu (std::move (rows), { 400.0f, 300.0f, 1.0f, 1.0f }, false, 200.0f);
    menu = openMenu (h);
    EXPECT_EQ (menu->getRowHeight(), 21.0f);
    EXPECT_EQ (menu->getY(), 4);   // no room below or above: kept 4 pixels from the top
}

TEST (OverlayMenus, UndoHistoryFromTheProcessor)
{
    EditorHarness h;
    auto& overlay = overlayOf (h);

    rightClickKey (h, olvar::TopBar::undoKey);
    ASSERT_NE (openMenu (h), nullptr);
    EXPECT_EQ (describeRows (openMenu (h)->getItems()), lines ({ "#UNDO HISTORY", "-Nothing to undo yet" }));

    // Three edits (stereo link moves both ratios) and a preset whose name (read from an older file)
    // holds a tab.
    h.dragUp (h.panel().controlBounds ("mix").getCentre(), -40.0f);
    h.wheel (h.panel().controlBounds ("ratio_a").getCentre(), 0.5f);
    h.press (h.panel().controlBounds ("sys_a").getCentre());
    Preset tabbed;
    tabbed.name = "Drum\tBus";
    tabbed.isUser = true;
    tabbed.values.set ("mix", 0.8);
    h.processor->presetLibrary.presets.add (tabbed);
    h.editor->getController().selectPreset (h.processor->presetLibrary.presets.size() - 1);

    overlay.closeAll();
    rightClickKey (h, olvar::TopBar::redoKey);
    auto* menu = openMenu (h);
    ASSERT_NE (menu, nullptr);
    const auto rows = describeRows (menu->getItems());
    ASSERT_EQ (rows.size(), 5) << rows.joinIntoString (" / ");
    // Each step's time, "%H:%M", at the right.
    const auto isClockTime = [] (const juce::String& t)
    {
        return t.length() == 5 && t[2] == ':' && t.removeCharacters (":").containsOnly ("0123456789")
            && t.substring (0, 2).getIntValue() < 24 && t.substring (3).getIntValue() < 60;
    };
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_TRUE (isClockTime (rows[i].fromLastOccurrenceOf ("|", false, false))) << rows[i];

    EXPECT_TRUE (rows[1].startsWith ("*Preset: Drum\tBus|")) << rows[1];
    EXPECT_TRUE (rows[2].startsWith (utf8 (u8"SYSTEM A IN  ON → OFF|"))) << rows[2];
    EXPECT_TRUE (rows[3].startsWith (utf8 (u8"RATIO  2:1 → 4:1|"))) << rows[3];
    EXPECT_TRUE (rows[4].startsWith ("MIX  100")) << rows[4];

    // Under the undo key; 300 wide at least.
    const auto key = keyBounds (h, olvar::TopBar::undoKey);
    EXPECT_EQ (menu->getPosition(), juce::Point<int> (key.getX(), key.getBottom() + 2));
    EXPECT_GE (menu->getWidth(), 300);

    // The third row undoes the preset and the switch; the history then shows them as future steps,
    // the farthest first, and the keys follow.
    click (*menu, menu->getItems()[3].label);
    EXPECT_EQ (h.get ("system_a"), 1.0f);
    EXPECT_TRUE (h.editor->getTopBar().key (olvar::TopBar::redoKey).isEnabled());

    rightClickKey (h, olvar::TopBar::undoKey);
    menu = openMenu (h);
    const auto after = describeRows (menu->getItems());
    EXPECT_TRUE (after[1].startsWith ("~Preset: Drum\tBus|"));
    EXPECT_TRUE (after[2].startsWith ("~SYSTEM A IN"));
    EXPECT_TRUE (after[3].startsWith ("*RATIO"));

    // The farther future row redoes both.
    click (*menu, menu->getItems()[1].label);
    EXPECT_TRUE (h.processor->undoManager.getUndoDescription().startsWith ("Preset: Drum\tBus\t"));
    EXPECT_FALSE (h.processor->undoManager.canRedo());
}

TEST (OverlayMenus, UndoAndRedoKeysRebuildAnOpenHistory)
{
    EditorHarness h;
    h.dragUp (h.panel().controlBounds ("mix").getCentre(), -40.0f);
    h.press (h.panel().controlBounds ("sys_a").getCentre());

    rightClickKey (h, olvar::TopBar::undoKey);
    ASSERT_NE (openMenu (h), nullptr);
    const auto firstOf = [] (const juce::StringArray& rows, int i) { return rows[i].upToFirstOccurrenceOf ("|", false, false); };
    EXPECT_EQ (firstOf (describeRows (openMenu (h)->getItems()), 1), utf8 (u8"*SYSTEM A IN  ON → OFF"));

    // Ctrl+Z with the history open: the history stays, its rows as the undo manager now has them.
    const auto key = [&h] (int code, int mods) { return h.editor->keyPressed (juce::KeyPress (code, juce::ModifierKeys (mods), 0)); };
    EXPECT_TRUE (key ('z', juce::ModifierKeys::ctrlModifier));
    ASSERT_NE (openMenu (h), nullptr);
    EXPECT_TRUE (overlayOf (h).isUndoHistoryOpen());
    auto rows = describeRows (openMenu (h)->getItems());
    ASSERT_EQ (rows.size(), 3) << rows.joinIntoString (" / ");
    EXPECT_EQ (firstOf (rows, 1), utf8 (u8"~SYSTEM A IN  ON → OFF"));
    EXPECT_TRUE (rows[2].startsWith ("*MIX  100")) << rows[2];

    // Ctrl+Y: the step is back, and current again in the history.
    EXPECT_TRUE (key ('y', juce::ModifierKeys::ctrlModifier));
    rows = describeRows (openMenu (h)->getItems());
    EXPECT_EQ (firstOf (rows, 1), utf8 (u8"*SYSTEM A IN  ON → OFF"));
    EXPECT_EQ (h.get ("system_a"), 0.0f);

    // Other menus stay open as they are.
    overlayOf (h).closeAll();
    h.editor->getTopBar().onMenu();
    auto* mainMenu = openMenu (h);
    EXPECT_TRUE (key ('z', juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ (openMenu (h), mainMenu);
    EXPECT_FALSE (overlayOf (h).isUndoHistoryOpen());
}

TEST (OverlayMenus, Snapshots)
{
    for (const int percent : { 100, 200 })
    {
        EditorHarness h ({ juce::String (percent), true });
        auto& overlay = overlayOf (h);
        h.tick (3);
        const auto suffix = "_" + juce::String (percent);
        const auto s = (float) percent / 100.0f;

        mainMenu (h);
        auto image = h.snapshot ("overlay_main_menu" + suffix);
        EXPECT_EQ (image.getWidth(), 960 * percent / 100);

        // The menu's panel hides the panel behind it: the middle of a row is the glass colour.
        const auto middle = (openMenu (h)->getBounds().getCentre().toFloat() * s).toInt();
        EXPECT_LT (image.getPixelAt (middle.x, middle.y).getBrightness(), 0.3f);

        rightClickPanel (h, "character");
        h.snapshot ("overlay_character_menu" + suffix);

        rightClickPanel (h, "makeup_a");
        h.snapshot ("overlay_knob_menu" + suffix);

        overlay.closeAll();
        h.dragUp (h.panel().controlBounds ("mix").getCentre(), -40.0f);
        h.wheel (h.panel().controlBounds ("attack_a").getCentre(), 0.5f);
        h.dragUp (h.panel().controlBounds ("threshold_a").getCentre(), 30.0f);
        h.editor->getController().selectPreset (3);
        h.editor->getTopBar().onUndo();
        rightClickKey (h, olvar::TopBar::undoKey);
        h.snapshot ("overlay_undo_history" + suffix);
    }
}
