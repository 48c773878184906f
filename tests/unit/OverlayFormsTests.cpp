// The overlay's forms, notices and preset-file commands in the editor: the SAVE key on factory,
// user and stale presets, SAVE AS and the browser's form commands, update results as notices or as
// the about card's answer, the badge, and the preset-file dialogs answered by the test; with
// snapshots of a form and a notice over the editor at 100 and 200 %.
#include "editor/PresetFiles.h"
#include "editor/popups/NoticePopup.h"
#include "editor/popups/SaveAsPopup.h"
#include "kit/AboutCard.h"
#include "kit/PresetBrowser.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "services/online/OnlineJobs.h"
#include "support/EditorHarness.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

using namespace tembra;
using tembra::test::EditorHarness;

namespace
{
    void pump (int ms = 30)
    {
        test::pumpUntil ([] { return false; }, ms);
    }

    ui::Overlay& overlayOf (EditorHarness& h) { return h.editor->getOverlay(); }

    ui::SaveAsPopup* formOf (EditorHarness& h) { return dynamic_cast<ui::SaveAsPopup*> (overlayOf (h).getPopup()); }
    ui::NoticePopup* noticeOf (EditorHarness& h) { return dynamic_cast<ui::NoticePopup*> (overlayOf (h).getPopup()); }

    int addUser (EditorHarness& h, const juce::String& name)
    {
        Preset preset;
        preset.name = name;
        preset.category = "Drums";
        preset.values.set ("threshold", 0.3);
        juce::String error;
        EXPECT_TRUE (h.processor->presetLibrary.saveUserPreset (preset, -1, error)) << error;
        return h.processor->presetLibrary.indexOf (name, true);
    }

    olvar::online::UpdateInfo updateTo (const juce::String& download)
    {
        olvar::online::UpdateInfo info;
        info.latest = "1.2.0";
        info.download = download;
        return info;
    }
}

TEST (OverlayForms, SaveOnFactoryUserAndStalePresets)
{
    EditorHarness h;
    auto& record = h.processor->uiRecord;
    auto& bar = h.editor->getTopBar();
    auto& library = h.processor->presetLibrary;

    // A factory preset: SAVE opens the form for a new preset, centred 12 pixels below the panel's top.
    bar.onSave();
    ASSERT_NE (formOf (h), nullptr);
    EXPECT_FALSE (formOf (h)->isEditing());
    EXPECT_EQ (formOf (h)->getBounds(), juce::Rectangle<int> (260, 52, 440, 330));
    overlayOf (h).closeAll();

    // The current user preset: overwritten with the live values, no form; the status is "SAVED".
    const int mine = addUser (h, "Mine");
    h.editor->getController().selectPreset (mine);
    h.set ("threshold_a", -25.0f);
    h.editor->getController().markModified();
    EXPECT_EQ (bar.getPresetName(), "Mine *");

    bar.onSave();
    EXPECT_FALSE (overlayOf (h).isSomethingOpen());
    EXPECT_EQ (library.presets[mine].values, capturePresetValues (Snapshot::capture (h.processor->parameters)));
    EXPECT_EQ (record.presetStatus, "SAVED");
    EXPECT_EQ (record.presetName, "Mine");
    EXPECT_EQ (bar.getPresetName(), "Mine");
    EXPECT_EQ (bar.getOrigin(), "USER");

    // A stale record (a preset file's name over a user preset's index): the form, and Mine stays.
    const auto savedValues = library.presets[mine].values;
    h.set ("threshold_a", -5.0f);
    record.presetName = "From a file";
    record.presetStatus = "FILE";
    bar.onSave();
    ASSERT_NE (formOf (h), nullptr);
    EXPECT_FALSE (formOf (h)->isEditing());
    EXPECT_EQ (library.presets[mine].values, savedValues);

    // No preset at all.
    record.presetIndex = -1;
    bar.onSave();
    EXPECT_NE (formOf (h), nullptr);

    // Another instance deleted the current preset meanwhile: SAVE stores it again, even with the
    // values it had.
    h.editor->getController().selectPreset (mine);
    ASSERT_TRUE (PresetLibrary().deleteUserPreset (mine));
    bar.onSave();
    EXPECT_EQ (PresetLibrary().indexOf ("Mine", true), mine);
    EXPECT_EQ (record.presetIndex, mine);
    EXPECT_EQ (record.presetStatus, "SAVED");

    // A save the library cannot write: a notice titled "Save preset" with its reason.
    h.editor->getController().selectPreset (mine);
    const auto file = PresetLibrary::getUserPresetsFile();
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.getChildFile ("in the way").createDirectory());
    bar.onSave();
    ASSERT_NE (noticeOf (h), nullptr);
    EXPECT_EQ (noticeOf (h)->getTitle(), "Save preset");
    EXPECT_EQ (noticeOf (h)->getText(), "The preset file could not be written.");
    EXPECT_EQ (noticeOf (h)->getUrl(), "");
    EXPECT_EQ (noticeOf (h)->getPosition(), juce::Point<int> (270, 70));
    EXPECT_EQ (record.presetStatus, "USER");
}

TEST (OverlayForms, SaveAsAndTheBrowsersFormCommands)
{
    EditorHarness h;
    const int mine = addUser (h, "Mine");

    h.editor->getTopBar().onSaveAs();
    ASSERT_NE (formOf (h), nullptr);
    EXPECT_FALSE (formOf (h)->isEditing());

    // From the browser: the list closes first, later, and the form opens in its place.
    h.editor->showPresetBrowser (true);
    EXPECT_FALSE (overlayOf (h).isSomethingOpen());   // opening the browser closed the form
    h.editor->getPresetBrowser()->button (olvar::PresetBrowser::saveAsButton).triggerClick();
    pump();
    pump();
    EXPECT_EQ (h.editor->getGlass(), nullptr);
    ASSERT_NE (formOf (h), nullptr);
    EXPECT_FALSE (formOf (h)->isEditing());

    h.editor->showPresetBrowser (true);
    auto* browser = h.editor->getPresetBrowser();
    const auto row = browser->getRows()[(size_t) mine];
    const auto menu = browser->rowMenu (row);

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == "Edit category / tags...")
            it.getItem().action();

    pump();
    EXPECT_EQ (h.editor->getGlass(), nullptr);
    ASSERT_NE (formOf (h), nullptr);
    EXPECT_TRUE (formOf (h)->isEditing());
    EXPECT_EQ (formOf (h)->getPresetIndex(), mine);

    // Opening a panel closes the form; opening a form closes the panel.
    h.editor->showAbout();
    EXPECT_FALSE (overlayOf (h).isSomethingOpen());
    h.editor->getTopBar().onSaveAs();
    EXPECT_EQ (h.editor->getGlass(), nullptr);
}

TEST (OverlayForms, UpdateResultsBecomeNoticesUnlessTheAboutCardWaits)
{
    EditorHarness h;
    auto& link = h.editor->getLink();

    link.onUpdateMessage ("You're up to date: Tembra 1.1.1 is the latest version.");
    ASSERT_NE (noticeOf (h), nullptr);
    EXPECT_EQ (noticeOf (h)->getTitle(), "Updates");
    EXPECT_EQ (noticeOf (h)->getUrl(), "");

    link.onUpdateAvailable (updateTo ("https://www.olvar.example/get"));
    ASSERT_NE (noticeOf (h), nullptr);
    EXPECT_EQ (noticeOf (h)->getTitle(), "Update available");
    EXPECT_TRUE (noticeOf (h)->getText().startsWith ("Tembra 1.2.0"));
    EXPECT_EQ (noticeOf (h)->getUrl(), "https://www.olvar.example/get");

    link.onUpdateAvailable (updateTo ("http://www.olvar.example/get"));
    ASSERT_NE (noticeOf (h), nullptr);
    EXPECT_EQ (noticeOf (h)->getUrl(), "");   // OK only

    // The badge: an update badge shows the notice of the checker's current result; no badge, nothing.
    overlayOf (h).closeAll();
    h.editor->showAbout();
    h.editor->onBadgeClick();
    EXPECT_EQ (h.editor->getGlass(), nullptr);
    EXPECT_FALSE (overlayOf (h).isSomethingOpen());
    h.editor->getTopBar().setBadgeText ("UPDATE 1.2.0");
    h.editor->getTopBar().onBadge();
    ASSERT_NE (noticeOf (h), nullptr);
    EXPECT_EQ (noticeOf (h)->getTitle(), "Update available");
}

TEST (OverlayForms, TheAboutCardsOwnCheckAnswersTheCardOnce)
{
    // A check that cannot reach anything (a closed port on this machine) fails at once, offline.
    EditorHarness h;
    olvar::settings::getSettings().setValue (olvar::settings::keys::updateUrl, "https://127.0.0.1:9/updates/tembra.json");
    const auto waitForTheCheck = [] { return test::pumpUntil ([] { return ! olvar::online::isJobRunning (olvar::online::updateJob); }); };

    h.editor->showAbout();
    auto* card = h.editor->getAboutCard();
    card->getCheckKey().triggerClick();
    pump();
    ASSERT_TRUE (test::pumpUntil ([&] { return ! card->isChecking(); }));
    EXPECT_EQ (card->getStatusMessage(), "Could not check for updates. Check the connection and try again later.");
    EXPECT_EQ (card->getFacts()[1].value, "Could not check");
    EXPECT_FALSE (overlayOf (h).isSomethingOpen());   // the card got the answer, no notice
    ASSERT_TRUE (waitForTheCheck());

    // The card closed before the answer (at once, without running the message loop in between,
    // which could deliver a quick failure first): the answer is a notice.
    card->getCheckKey().onClick();
    h.editor->closePopups();
    ASSERT_TRUE (test::pumpUntil ([&] { return noticeOf (h) != nullptr; }));
    EXPECT_EQ (noticeOf (h)->getTitle(), "Updates");
    EXPECT_EQ (noticeOf (h)->getText(), "Could not check for updates. Check the connection and try again later.");
    ASSERT_TRUE (waitForTheCheck());
    pump();
}

TEST (OverlayForms, PresetFileCommands)
{
    EditorHarness h;
    auto& overlay = overlayOf (h);
    const auto presets = ui::productDataFolder().getChildFile ("Presets");

    // Save: the dialog starts in Presets (made when missing); the answer writes the file.
    overlay.presetFile (true);
    ASSERT_EQ (h.fileDialogs.size(), 1u);
    EXPECT_TRUE (h.fileDialogs[0].save);
    EXPECT_EQ (h.fileDialogs[0].folder, presets);
    EXPECT_TRUE (presets.isDirectory());
    h.set ("mix", 30.0f);
    h.fileDialogs[0].chosen (presets.getChildFile ("Room.txt"));
    EXPECT_TRUE (presets.getChildFile ("Room.tembra").existsAsFile());
    EXPECT_FALSE (overlay.isSomethingOpen());

    // A name whose extension is replaced onto an existing file: nothing written, a notice says why.
    presets.getChildFile ("Taken.tembra").replaceWithText ("mine");
    overlay.presetFile (true);
    h.fileDialogs.back().chosen (presets.getChildFile ("Taken"));
    EXPECT_EQ (presets.getChildFile ("Taken.tembra").loadFileAsString(), "mine");
    ASSERT_NE (noticeOf (h), nullptr);
    EXPECT_EQ (noticeOf (h)->getTitle(), "Save preset file");
    overlay.closeAll();

    // Cancelled: nothing.
    overlay.presetFile (false);
    h.fileDialogs.back().chosen (juce::File());
    EXPECT_EQ (h.processor->uiRecord.presetStatus, "FACTORY");

    // Load: the preset is named after the file, shown with the origin FILE, as an undo step.
    h.set ("mix", 100.0f);
    const auto steps = h.undoSteps();
    overlay.presetFile (false);
    EXPECT_FALSE (h.fileDialogs.back().save);
    h.fileDialogs.back().chosen (presets.getChildFile ("Room.tembra"));
    EXPECT_EQ (h.get ("mix"), 30.0f);
    EXPECT_EQ (h.editor->getTopBar().getPresetName(), "Room");
    EXPECT_EQ (h.editor->getTopBar().getOrigin(), "FILE");
    EXPECT_EQ (h.undoSteps(), steps + 1);
    h.tick();   // the host-restore path reads the same record
    EXPECT_EQ (h.editor->getTopBar().getPresetName(), "Room");

    // SAVE after a file load opens the form: the file's index names no preset of this name.
    h.editor->getTopBar().onSave();
    EXPECT_NE (formOf (h), nullptr);

    // An answer that comes after the editor closed does nothing.
    overlay.presetFile (false);
    auto late = h.fileDialogs.back().chosen;
    h.closeEditor();
    late (presets.getChildFile ("Room.tembra"));
}

TEST (OverlayForms, Snapshots)
{
    EditorHarness h;
    h.editor->getTopBar().onSaveAs();
    h.snapshot ("form-over-editor-100");
    test::writeSnapshot (h.editor->createComponentSnapshot (h.editor->getLocalBounds(), true, 2.0f), "form-over-editor-200");

    h.editor->getLink().onUpdateAvailable (updateTo ("https://www.olvar.example/get"));
    h.snapshot ("notice-over-editor-100");
    test::writeSnapshot (h.editor->createComponentSnapshot (h.editor->getLocalBounds(), true, 2.0f), "notice-over-editor-200");
}
