// Undo, A/B slots and SAVE together, as a mixing engineer meets them in the editor (no window),
// through its panel controller, the processor and its undo manager: undo and redo write only what
// their step changed, never across a host restore and never into unit 1 while the panel edits
// unit 2; a slot switch, a copy to the other slot and a preset file's load are steps of their own;
// the top bar names the preset the panel holds, and SAVE overwrites only that preset. A table of
// sequences checks all of it after every step; snapshots show the top bar at 100 and 200 %.
#include "editor/PresetBrowserHookup.h"
#include "editor/PresetFiles.h"
#include "editor/popups/MenuPopup.h"
#include "editor/popups/NoticePopup.h"
#include "editor/popups/SaveAsPopup.h"
#include "kit/TopBar.h"
#include "presets/CurrentPreset.h"
#include "support/EditorHarness.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace tembra;
using tembra::test::EditorHarness;

namespace
{
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    /** A user preset's stored values: threshold, ratio, attack, mix and character. */
    juce::NamedValueSet presetValues (double threshold, int ratio, int attack, double mix, int character)
    {
        juce::NamedValueSet values;
        values.set ("threshold", threshold);
        values.set ("ratio", ratio);
        values.set ("attack", attack);
        values.set ("mix", mix);
        values.set ("c", character);
        return values;
    }

    /** The same stored values, as the library keeps them (single precision, whatever the file or
        the code that set them wrote). */
    bool sameValues (const juce::NamedValueSet& a, const juce::NamedValueSet& b)
    {
        if (a.size() != b.size())
            return false;

        for (int i = 0; i < a.size(); ++i)
            if (a.getName (i) != b.getName (i) || (float) (double) a.getValueAt (i) != (float) (double) b.getValueAt (i))
                return false;

        return true;
    }

    /** The editor with user presets "U1", "U2" and "Vox", and what a test does with them. */
    class Bench
    {
    public:
        Bench()
        {
            u1 = addUser ("U1", presetValues (0.30, 3, 1, 0.80, 2));
            u2 = addUser ("U2", presetValues (0.62, 5, 5, 0.50, 3));
            vox = addUser ("Vox", presetValues (0.45, 2, 4, 1.00, 0));
        }

        int addUser (const juce::String& name, const juce::NamedValueSet& values)
        {
            Preset preset;
            preset.name = name;
            preset.category = "Drums";
            preset.values = values;
            juce::String error;
            EXPECT_TRUE (library().saveUserPreset (preset, -1, error)) << error;
            return library().indexOf (name, true);
        }

        PresetLibrary& library() { return h.processor->presetLibrary; }
        PanelController& controller() { return h.editor->getController(); }
        olvar::TopBar& bar() { return h.editor->getTopBar(); }
        UiState& record() { return h.processor->uiRecord; }
        ui::Overlay& overlay() { return h.editor->getOverlay(); }
        Snapshot live() { return Snapshot::capture (h.processor->parameters); }
        float knob (int index) { return live().knobs[(size_t) index]; }

        /** One committed edit of a knob, as a click, a drag or a typed value makes it. */
        void turn (int knob, float value)
        {
            controller().captureBaseline();
            controller().setKnob (knob, value);
            controller().commitUndoStep (true);
        }

        juce::String undoDescription()
        {
            return h.processor->undoManager.getUndoDescription().upToLastOccurrenceOf ("\t", false, false);
        }

        /** Another instance's whole state, set up by setUp, as the host or a preset file keeps it. */
        static juce::MemoryBlock chunkOf (const std::function<void (TembraProcessor&)>& setUp)
        {
            TembraProcessor other;
            setUp (other);
            saveUiState (other);
            juce::MemoryBlock chunk;
            other.getStateInformation (chunk);
            return chunk;
        }

        /** The preset file name.tembra in the presets folder, holding the state setUp makes. */
        juce::File presetFile (const juce::String& name, const std::function<void (TembraProcessor&)>& setUp)
        {
            const auto file = ui::presetFiles::presetsFolder().getChildFile (name + ".tembra");
            const auto chunk = chunkOf (setUp);
            EXPECT_TRUE (file.replaceWithData (chunk.getData(), chunk.getSize()));
            return file;
        }

        /** Load preset file… in the main menu, answered with file. */
        void loadFile (const juce::File& file)
        {
            overlay().presetFile (false);
            ASSERT_FALSE (h.fileDialogs.empty());
            h.fileDialogs.back().chosen (file);
        }

        void restore (const juce::MemoryBlock& chunk)
        {
            h.processor->setStateInformation (chunk.getData(), (int) chunk.getSize());
        }

        /** What the top bar shows: the name (with " *" while modified) and the origin. */
        juce::String shown() { return bar().getPresetName() + " | " + bar().getOrigin(); }

        static void setPlain (TembraProcessor& p, const char* id, float plain)
        {
            auto* parameter = p.parameters.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (plain));
        }

        EditorHarness h;
        int u1 = -1, u2 = -1, vox = -1;
    };

    class UndoSlotsAndSave : public ::testing::Test, protected Bench
    {
    };
}

//==============================================================================
TEST_F (UndoSlotsAndSave, UndoAfterASlotSwitchTakesTheSwitchBackFirst)
{
    turn (1, 3.0f);                 // slot A: 8:1
    bar().onSlot (1);               // B starts from A
    turn (1, 5.0f);                 // B: Brick
    turn (2, 5.0f);                 // B: 30 ms
    bar().onSlot (0);
    ASSERT_EQ (knob (1), 3.0f);
    EXPECT_EQ (undoDescription(), "Slot: A");

    const struct { bool redo; int slot; float ratio, attack; } steps[] = {
        { false, 1, 5.0f, 5.0f },   // the switch back to A: B as it was left
        { false, 1, 5.0f, 3.0f },
        { false, 1, 3.0f, 3.0f },   // B as it began, a copy of A
        { false, 0, 3.0f, 3.0f },   // the first switch: A keeps its 8:1
        { false, 0, 1.0f, 3.0f },
        { true, 0, 3.0f, 3.0f },
        { true, 1, 3.0f, 3.0f },
        { true, 1, 5.0f, 3.0f },
        { true, 1, 5.0f, 5.0f },
        { true, 0, 3.0f, 3.0f },    // and back on A, with 8:1
    };

    for (const auto& s : steps)
    {
        const auto label = juce::String (s.redo ? "redo to slot " : "undo to slot ") + juce::String (s.slot);
        s.redo ? bar().onRedo() : bar().onUndo();
        EXPECT_EQ (record().activeSlot, s.slot) << label;
        EXPECT_EQ (bar().getActiveSlot(), s.slot) << label;
        EXPECT_EQ (knob (1), s.ratio) << label;
        EXPECT_EQ (knob (2), s.attack) << label;

        if (s.slot == 1)
        {
            EXPECT_EQ (record().slots[0].snapshot.knobs[1], 3.0f) << label;   // A is never written
        }
    }

    EXPECT_EQ (record().slots[1].snapshot.knobs[1], 5.0f);
    EXPECT_EQ (record().slots[1].snapshot.knobs[2], 5.0f);

    // A copy to the other slot is a step too: undo gives the slot back what it held.
    bar().onCopy();
    EXPECT_EQ (undoDescription(), utf8 (u8"Copy: A \u2192 B"));
    EXPECT_EQ (record().slots[1].snapshot.knobs[1], 3.0f);
    bar().onUndo();
    EXPECT_EQ (record().slots[1].snapshot.knobs[1], 5.0f);
    EXPECT_EQ (knob (1), 3.0f);
    bar().onRedo();
    EXPECT_EQ (record().slots[1].snapshot.knobs[1], 3.0f);
}

TEST_F (UndoSlotsAndSave, APresetFileLoadIsAStep)
{
    turn (1, 5.0f);   // Brick
    const auto before = h.processor->getUiState();

    const auto file = presetFile ("Room", [] (TembraProcessor& p)
    {
        setPlain (p, "ratio_a", 2.0f);
        setPlain (p, "mix", 55.0f);
        setPlain (p, "breathe", 40.0f);
        p.uiRecord.unitSlots[1] = { Snapshot::makeDefault(), true };
        p.setUnit2State (makeUnit2Json (Snapshot::makeDefault()));
    });

    loadFile (file);
    EXPECT_EQ (knob (1), 2.0f);
    EXPECT_EQ (h.get ("mix"), 55.0f);
    EXPECT_EQ (shown(), "Room | FILE");
    EXPECT_EQ (undoDescription(), "Preset file: Room");
    EXPECT_NE (h.processor->getUnit2State(), "");

    bar().onUndo();
    EXPECT_EQ (knob (1), 5.0f);
    EXPECT_EQ (h.get ("mix"), 100.0f);
    EXPECT_EQ (h.get ("breathe"), 0.0f);       // the strip's settings came with the file too
    EXPECT_EQ (h.processor->getUnit2State(), "");
    EXPECT_EQ (h.processor->getUiState(), before);
    EXPECT_EQ (shown(), "Init * | FACTORY");

    bar().onRedo();
    EXPECT_EQ (knob (1), 2.0f);
    EXPECT_EQ (h.get ("breathe"), 40.0f);
    EXPECT_EQ (shown(), "Room | FILE");

    bar().onUndo();
    bar().onUndo();
    EXPECT_EQ (knob (1), 1.0f);
    EXPECT_EQ (shown(), "Init | FACTORY");

    // The editor's tick after the load reads the same record: the step stays.
    bar().onRedo();
    bar().onRedo();
    h.tick();
    EXPECT_EQ (shown(), "Room | FILE");
    EXPECT_TRUE (controller().canUndo());
}

TEST_F (UndoSlotsAndSave, AHostRestoreStartsANewHistory)
{
    const auto project = chunkOf ([] (TembraProcessor& p)
    {
        setPlain (p, "mix", 55.0f);
        setPlain (p, "character", 3.0f);
    });

    const auto expectProject = [this] (const char* when)
    {
        EXPECT_EQ (h.get ("mix"), 55.0f) << when;
        EXPECT_EQ (h.get ("character"), 3.0f) << when;
        EXPECT_EQ (knob (1), 1.0f) << when;
    };

    // Open editor: on its next tick the undo keys go off; the keys change nothing.
    turn (1, 3.0f);
    restore (project);
    h.tick();
    EXPECT_FALSE (bar().key (olvar::TopBar::undoKey).isEnabled());
    bar().onUndo();
    expectProject ("after undo");
    bar().onRedo();
    expectProject ("after redo");

    // Also with the restore before the tick, and with the editor closed meanwhile.
    turn (1, 3.0f);
    restore (project);
    bar().onUndo();
    expectProject ("before the tick");

    turn (1, 3.0f);
    h.closeEditor();
    restore (project);
    h.openEditor();
    EXPECT_FALSE (controller().canUndo());
    bar().onUndo();
    expectProject ("in a new editor");
}

TEST_F (UndoSlotsAndSave, UndoLeavesTheHostsAutomationOfOtherControls)
{
    turn (1, 3.0f);              // 2:1 -> 8:1
    h.set ("mix", 40.0f);        // the host automates MIX
    h.host->events.clear();

    bar().onUndo();
    EXPECT_EQ (knob (1), 1.0f);
    EXPECT_EQ (h.get ("mix"), 40.0f);
    EXPECT_EQ (h.host->condensed(), (std::vector<juce::String> { "begin ratio_a", "value ratio_a", "end ratio_a",
                                                                 "begin ratio_b", "value ratio_b", "end ratio_b" }));

    // The panel is no longer Init's: the top bar says so.
    EXPECT_EQ (shown(), "Init * | FACTORY");

    h.set ("mix", 70.0f);
    bar().onRedo();
    EXPECT_EQ (knob (1), 3.0f);
    EXPECT_EQ (h.get ("mix"), 70.0f);
}

TEST_F (UndoSlotsAndSave, NoUndoWhileThePanelEditsUnit2)
{
    h.set ("dual_unit", 1.0f);
    h.set ("unit_link", 0.0f);
    turn (0, 0.3f);                      // unit 1's threshold
    controller().setPanelUnit (1);
    ASSERT_TRUE (controller().isEditingUnit2());
    turn (0, 0.7f);                      // unit 2's threshold
    turn (10, 0.5f);                     // MIX
    h.tick();

    EXPECT_FALSE (bar().key (olvar::TopBar::undoKey).isEnabled());
    bar().onUndo();
    EXPECT_TRUE (h.editor->keyPressed (juce::KeyPress ('z', juce::ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (controller().undo());

    EXPECT_FLOAT_EQ (knob (0), 0.3f);    // unit 1's hidden threshold stays
    EXPECT_FLOAT_EQ (knob (10), 0.5f);
    EXPECT_FLOAT_EQ (record().unitSlots[1].snapshot.knobs[0], 0.7f);

    // The history shows the steps, none of which can be taken.
    overlay().showUndoHistory();
    ASSERT_TRUE (overlay().isUndoHistoryOpen());
    h.editor->getOverlay().closeAll();

    // Back on unit 1, undo takes unit 1's step back; MIX, changed while on unit 2, stays.
    controller().setPanelUnit (0);
    h.tick();
    EXPECT_TRUE (bar().key (olvar::TopBar::undoKey).isEnabled());
    bar().onUndo();
    EXPECT_FLOAT_EQ (knob (0), 0.5f);
    EXPECT_FLOAT_EQ (knob (10), 0.5f);
}

TEST (UndoSlotsAndSaveHistoryMenu, TakesNoStepTheHostHasOutdatedWhileItWasOpen)
{
    const auto project = Bench::chunkOf ([] (TembraProcessor& p) { Bench::setPlain (p, "threshold_a", -20.0f); });

    // What the host does while the history is open: restore a project, or turn the second unit on
    // under a panel left on unit 2 (its edits so far were unit 1's).
    const struct { const char* what; std::function<void (Bench&)> before, meanwhile; } cases[] = {
        { "a project restored", [] (Bench&) {}, [project] (Bench& b) { b.restore (project); } },
        { "the second unit turned on",
          [] (Bench& b) { b.h.set ("dual_unit", 0.0f); b.h.set ("unit_link", 0.0f); b.controller().setPanelUnit (1); },
          [] (Bench& b) { b.h.set ("dual_unit", 1.0f); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Bench b;
        c.before (b);
        b.turn (0, 0.3f);
        b.turn (0, 0.6f);

        b.overlay().showUndoHistory();
        auto* menu = dynamic_cast<ui::MenuPopup*> (b.overlay().getPopup());
        ASSERT_NE (menu, nullptr);
        ASSERT_EQ (menu->getItems().size(), 3);   // the header, the latest step, the one before it
        ASSERT_TRUE (menu->getItems()[2].enabled);

        c.meanwhile (b);
        const auto held = b.live();
        menu->getItems()[2].action (-1);   // back to the first step: what a click on its row runs

        EXPECT_TRUE (b.live() == held);
        EXPECT_FALSE (b.controller().canUndo());
    }
}

TEST_F (UndoSlotsAndSave, UndoingAPresetChoiceBringsBackTheNameItReplaced)
{
    controller().selectPreset (2);
    EXPECT_EQ (shown(), utf8 (u8"Drum Bus \u00b7 Punch | FACTORY"));

    bar().onUndo();
    EXPECT_EQ (shown(), "Init | FACTORY");
    EXPECT_EQ (knob (1), 1.0f);

    bar().onRedo();
    EXPECT_EQ (shown(), utf8 (u8"Drum Bus \u00b7 Punch | FACTORY"));

    // A user preset, and a change after it: each undo names what the panel holds again.
    controller().selectPreset (u1);
    turn (13, 0.7f);
    EXPECT_EQ (shown(), "U1 * | USER");
    bar().onUndo();
    EXPECT_EQ (shown(), "U1 | USER");
    bar().onUndo();
    EXPECT_EQ (shown(), utf8 (u8"Drum Bus \u00b7 Punch | FACTORY"));

    // The host moved a control meanwhile: the name comes back, marked modified.
    bar().onRedo();
    h.set ("output", 3.0f);
    bar().onUndo();
    EXPECT_EQ (shown(), utf8 (u8"Drum Bus \u00b7 Punch * | FACTORY"));

    // Stored values between the knobs' steps (MIX in whole percent, OUTPUT in tenths of a dB)
    // land on the steps: the preset is what the panel holds, and stays unmodified both ways.
    const int between = addUser ("Between", presetValues (0.40, 2, 3, 0.555, 1));
    library().presets.getReference (between).values.set ("output", 0.5123);
    controller().selectPreset (between);
    EXPECT_EQ (shown(), "Between | USER");
    bar().onUndo();
    bar().onRedo();
    EXPECT_EQ (shown(), "Between | USER");
}

TEST_F (UndoSlotsAndSave, EachSlotKeepsItsPresetSoSaveWritesTheOneShown)
{
    const auto storedU2 = library().presets[u2].values;

    controller().selectPreset (u1);
    bar().onSlot (1);
    controller().selectPreset (u2);
    bar().onSlot (0);
    EXPECT_EQ (shown(), "U1 | USER");

    bar().onSave();
    EXPECT_TRUE (sameValues (library().presets[u2].values, storedU2));
    EXPECT_TRUE (sameValues (library().presets[u1].values, capturePresetValues (live())));
    EXPECT_EQ (record().presetStatus, "SAVED");

    // The plug-in window closed and opened again: each slot still knows its preset.
    h.closeEditor();
    h.openEditor();
    bar().onSlot (1);
    EXPECT_EQ (shown(), "U2 | USER");
    bar().onSlot (0);
    EXPECT_EQ (shown(), "U1 | USER");

    // B's preset renamed in the browser while the panel is on A: B names it by its new name, and
    // SAVE there writes it.
    ASSERT_EQ (ui::browserHookup::renamePreset (controller(), ui::browserHookup::presetRows (library())[(size_t) u2], "Bass"), "Bass");
    bar().onSlot (1);
    EXPECT_EQ (shown(), "Bass | USER");
    turn (13, 0.6f);
    bar().onSave();
    EXPECT_TRUE (sameValues (library().presets[u2].values, capturePresetValues (live())));
    EXPECT_EQ (shown(), "Bass | USER");
    ASSERT_EQ (ui::browserHookup::renamePreset (controller(), ui::browserHookup::presetRows (library())[(size_t) u2], "U2"), "U2");
    bar().onSlot (0);

    // Saved while on B, U2 no longer holds what A named as U2 before: A shows it modified.
    controller().selectPreset (u2);
    bar().onSlot (1);
    turn (13, 0.7f);
    bar().onSave();
    bar().onSlot (0);
    EXPECT_EQ (shown(), "U2 * | USER");
}

TEST_F (UndoSlotsAndSave, SaveAfterUndoingAPresetChoice)
{
    const auto storedU2 = library().presets[u2].values;

    controller().selectPreset (u1);
    controller().selectPreset (u2);
    bar().onUndo();
    EXPECT_EQ (shown(), "U1 | USER");

    bar().onSave();
    EXPECT_TRUE (sameValues (library().presets[u2].values, storedU2));
    EXPECT_EQ (record().presetName, "U1");
}

TEST_F (UndoSlotsAndSave, AFileNamedLikeAUserPresetNeverBindsToIt)
{
    const auto storedVox = library().presets[vox].values;

    // The file's own record names another preset, or (saved from this very preset) Vox itself.
    for (int fileIndex : { 3, vox })
    {
        SCOPED_TRACE (fileIndex);
        loadFile (presetFile ("Vox", [fileIndex] (TembraProcessor& p)
        {
            setPlain (p, "ratio_a", 4.0f);
            p.uiRecord.presetIndex = fileIndex;
            p.uiRecord.presetName = "Old";
        }));
        EXPECT_EQ (shown(), "Vox | FILE");
        EXPECT_EQ (ui::browserHookup::currentPresetKey (record(), library()), "");

        h.editor->showPresetBrowser (true);   // reads the user presets again
        h.editor->closePopups();
        EXPECT_EQ (shown(), "Vox | FILE");

        bar().onSave();
        EXPECT_NE (dynamic_cast<ui::SaveAsPopup*> (overlay().getPopup()), nullptr);
        overlay().closeAll();
        EXPECT_TRUE (sameValues (library().presets[vox].values, storedVox));

        // The load-default key has no preset of the list to apply.
        const int steps = h.undoSteps();
        bar().onLoadDefault();
        EXPECT_EQ (h.undoSteps(), steps);
        EXPECT_EQ (knob (1), 4.0f);
    }
}

TEST_F (UndoSlotsAndSave, SaveWhileThePanelEditsUnit2SaysWhy)
{
    const auto storedU1 = library().presets[u1].values;
    controller().selectPreset (u1);
    h.set ("dual_unit", 1.0f);
    h.set ("unit_link", 0.0f);
    controller().setPanelUnit (1);
    turn (0, 0.9f);

    for (auto* key : { "SAVE", "SAVE AS" })
    {
        SCOPED_TRACE (key);
        juce::String (key) == "SAVE" ? bar().onSave() : bar().onSaveAs();
        auto* notice = dynamic_cast<ui::NoticePopup*> (overlay().getPopup());
        ASSERT_NE (notice, nullptr);
        EXPECT_EQ (notice->getTitle(), "Save preset");
        EXPECT_EQ (notice->getText(), ui::SaveAsPopup::unitTwoProblem());
        overlay().closeAll();
        EXPECT_TRUE (sameValues (library().presets[u1].values, storedU1));
        EXPECT_EQ (shown(), "U1 * | USER");
    }

    // Back on unit 1, SAVE stores unit 1's settings.
    controller().setPanelUnit (0);
    bar().onSave();
    EXPECT_TRUE (sameValues (library().presets[u1].values, capturePresetValues (live())));
    EXPECT_EQ (shown(), "U1 | USER");

    // The form open while the panel rests on unit 2 with the second unit off: the host turns it
    // on, and the form's Save says why it saves nothing.
    h.set ("dual_unit", 0.0f);
    controller().setPanelUnit (1);
    bar().onSaveAs();
    auto* form = dynamic_cast<ui::SaveAsPopup*> (overlay().getPopup());
    ASSERT_NE (form, nullptr);
    h.set ("dual_unit", 1.0f);
    const int count = library().presets.size();
    form->save();
    EXPECT_EQ (form->getErrorText(), ui::SaveAsPopup::unitTwoProblem());
    EXPECT_EQ (library().presets.size(), count);
}

TEST_F (UndoSlotsAndSave, LoadDefaultAppliesOnlyThePresetTheTopBarNames)
{
    const int zed = addUser ("Zed", presetValues (0.10, 0, 0, 0.20, 1));
    const auto voxPanel = library().resolveSnapshot (vox).asApplied (h.processor->parameters);

    // A project saved on "Vox *" and reopened after an earlier user preset was deleted: its index
    // now names "Zed". A name that no preset has, a preset file and a deleted preset apply nothing.
    const struct { const char* what; int index; const char* name; const char* status; bool appliesVox; } cases[] = {
        { "the index moved", zed, "Vox", "MODIFIED", true },
        { "the index holds", vox, "Vox", "MODIFIED", true },
        { "out of the list", -1, "Vox", "MODIFIED", true },
        { "the name is gone", zed, "Gone", "MODIFIED", false },
        { "a preset file", zed, "Vox", "FILE", false },
        { "a deleted preset", 0, "Vox", "DELETED", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        turn (13, 0.8f);
        record().showPreset ({ c.index, c.name, c.status });
        controller().recordChanged();
        const int steps = h.undoSteps();

        bar().onLoadDefault();

        if (c.appliesVox)
        {
            EXPECT_TRUE (live() == voxPanel);
            EXPECT_EQ (shown(), "Vox | USER");
            EXPECT_EQ (undoDescription(), "Preset: Vox");
        }
        else
        {
            EXPECT_EQ (h.undoSteps(), steps);
            EXPECT_FLOAT_EQ (knob (13), 0.8f);
        }
    }
}

TEST_F (UndoSlotsAndSave, AHostSaveDuringADragCarriesTheModifiedStatus)
{
    controller().selectPreset (1);   // Drum Bus · Glue
    const auto start = h.panel().controlBounds ("threshold_a").getCentre();
    const float glue = knob (0);

    h.press (start);
    h.dragTo (start.translated (0.0f, -30.0f));
    ASSERT_NE (knob (0), glue);

    TembraProcessor reopened;
    juce::MemoryBlock chunk;
    h.processor->getStateInformation (chunk);
    reopened.setStateInformation (chunk.getData(), (int) chunk.getSize());
    loadUiState (reopened);
    EXPECT_EQ (reopened.uiRecord.presetName, utf8 (u8"Drum Bus \u00b7 Glue"));
    EXPECT_EQ (reopened.uiRecord.presetStatus, "MODIFIED");
    EXPECT_EQ (shown(), utf8 (u8"Drum Bus \u00b7 Glue * | FACTORY"));

    // Back where it began: no step, and the status the drag found.
    const int steps = h.undoSteps();
    h.dragTo (start);
    h.release (start);
    EXPECT_FLOAT_EQ (knob (0), glue);
    EXPECT_EQ (h.undoSteps(), steps);
    EXPECT_EQ (shown(), utf8 (u8"Drum Bus \u00b7 Glue | FACTORY"));
    EXPECT_TRUE (h.processor->getUiState().contains ("\"pdirty\": \"FACTORY\""));
}

TEST_F (UndoSlotsAndSave, Snapshots)
{
    const auto both = [this] (const juce::String& name)
    {
        h.tick();
        h.snapshot (name + "-100");
        test::writeSnapshot (h.editor->createComponentSnapshot (h.editor->getLocalBounds(), true, 2.0f), name + "-200");
    };

    // Slot B names its own preset, A its own.
    controller().selectPreset (u1);
    bar().onSlot (1);
    controller().selectPreset (u2);
    both ("topbar-slot-b-own-preset");
    EXPECT_EQ (shown(), "U2 | USER");

    // A preset choice taken back while the host had moved a control: the name it replaced, modified.
    h.set ("output", 3.0f);
    bar().onUndo();
    both ("topbar-undone-choice-modified");
    EXPECT_EQ (shown(), "U1 * | USER");

    // A preset file named like a user preset.
    loadFile (presetFile ("Vox", [] (TembraProcessor& p) { setPlain (p, "ratio_a", 4.0f); }));
    both ("topbar-file-named-like-a-user-preset");
    EXPECT_EQ (shown(), "Vox | FILE");

    // SAVE while the panel edits unit 2: the notice that says why nothing was saved.
    h.set ("dual_unit", 1.0f);
    h.set ("unit_link", 0.0f);
    controller().setPanelUnit (1);
    bar().onSave();
    both ("notice-save-while-editing-unit-2");
    EXPECT_NE (dynamic_cast<ui::NoticePopup*> (overlay().getPopup()), nullptr);
}

//==============================================================================
namespace
{
    /** A fresh instance that runs a sequence of steps, each named by a word, and after each checks
        that the top bar names what the panel holds and that no user preset changed unless SAVE
        wrote the very preset the top bar named. */
    class SequenceBench : public Bench
    {
    public:
        SequenceBench()
        {
            TembraProcessor fresh;
            freshPanel = Snapshot::capture (fresh.parameters);

            projectOnU2 = chunkOf ([this] (TembraProcessor& p)
            {
                library().resolveSnapshot (u2).apply (p.parameters);
                p.uiRecord.showPreset ({ u2, "U2", presetStatus::user });
            });

            voxFile = presetFile ("Vox", [this] (TembraProcessor& p)
            {
                setPlain (p, "threshold_a", -4.0f);
                setPlain (p, "ratio_a", 4.0f);
                setPlain (p, "mix", 60.0f);
                p.uiRecord.showPreset ({ u1, "U1", presetStatus::user });   // an index of another preset
            });

            const auto threshold = [this] { return h.panel().controlBounds ("threshold_a").getCentre(); };

            steps = {
                { "A", [this] { bar().onSlot (0); } },
                { "B", [this] { bar().onSlot (1); } },
                { "copy", [this] { bar().onCopy(); } },
                { "U1", [this] { controller().selectPreset (u1); } },
                { "U2", [this] { controller().selectPreset (u2); } },
                { "Punch", [this] { controller().selectPreset (2); } },
                { "default", [this] { bar().onLoadDefault(); } },
                { "file", [this] { loadFile (voxFile); } },
                { "restore", [this] { restore (projectOnU2); } },
                { "auto", [this] { h.set ("mix", 35.0f); automated = true; } },
                { "edit", [this, threshold] { h.dragUp (threshold(), 25.0f); } },
                { "unit2", [this, threshold]
                  {
                      h.set ("dual_unit", 1.0f);
                      h.set ("unit_link", 0.0f);
                      controller().setPanelUnit (1);
                      h.dragUp (threshold(), -25.0f);
                  } },
                { "unit1", [this] { controller().setPanelUnit (0); } },
                { "undo", [this] { bar().onUndo(); } },
                { "redo", [this] { bar().onRedo(); } },
                { "browse", [this] { h.editor->showPresetBrowser (true); h.editor->closePopups(); } },
                { "save", [this] { bar().onSave(); overlay().closeAll(); } },
            };
        }

        void run (const juce::String& sequence)
        {
            const auto words = juce::StringArray::fromTokens (sequence, " ", "");

            for (int i = 0; i < words.size(); ++i)
            {
                const auto where = words[i] + " (step " + juce::String (i + 1) + ")";
                const auto step = std::find_if (steps.begin(), steps.end(), [&] (const auto& s) { return s.first == words[i]; });
                ASSERT_NE (step, steps.end()) << where;

                const auto presetsBefore = userValues();
                const auto named = bar().getOrigin() == "USER" ? bar().getPresetName().upToLastOccurrenceOf (" *", false, false)
                                                                  .trimEnd() : juce::String();
                const bool onUnit2 = controller().isEditingUnit2();
                const auto panelBefore = live();
                const auto unit2Before = record().unitSlots[1].snapshot;

                step->second();
                h.tick();

                expectTopBarTrue (where);

                // While the panel edits unit 2, undo and redo change nothing at all.
                if (onUnit2 && (words[i] == "undo" || words[i] == "redo"))
                {
                    EXPECT_TRUE (live() == panelBefore) << where;
                    EXPECT_TRUE (record().unitSlots[1].snapshot == unit2Before) << where;
                }

                const auto presetsAfter = userValues();
                EXPECT_EQ (presetsAfter.size(), presetsBefore.size()) << where;

                for (const auto& [name, values] : presetsAfter)
                {
                    const auto before = presetsBefore.find (name);

                    if (before != presetsBefore.end() && sameValues (before->second, values))
                        continue;

                    EXPECT_EQ (words[i], "save") << where << ": " << name << " changed";
                    EXPECT_EQ (name, named) << where << ": SAVE wrote a preset the top bar did not name";
                    EXPECT_TRUE (sameValues (values, capturePresetValues (live()))) << where;
                }
            }
        }

    private:
        /** The user presets' stored values by name. */
        std::map<juce::String, juce::NamedValueSet> userValues()
        {
            std::map<juce::String, juce::NamedValueSet> values;

            for (const auto& p : library().presets)
                if (p.isUser)
                    values[p.name] = p.values;

            return values;
        }

        /** The record behind the top bar, and, while the top bar shows a preset of the list
            unchanged (no " *"), that preset's values on the panel (MIX aside once the host has
            automated it). */
        void expectTopBarTrue (const juce::String& where)
        {
            const auto name = bar().getPresetName();
            const bool modified = record().presetStatus == presetStatus::modified;
            EXPECT_EQ (name, modified ? record().presetName + " *" : record().presetName) << where;

            if (modified || bar().getOrigin() == "FILE" || record().presetStatus == presetStatus::deleted)
                return;

            const int index = record().presetIndex;
            ASSERT_TRUE (juce::isPositiveAndBelow (index, library().presets.size())) << where;
            EXPECT_EQ (library().presets[index].name, name) << where;
            EXPECT_EQ (bar().getOrigin(), library().presets[index].isUser ? "USER" : "FACTORY") << where;

            // A new instance shows "Init" over the parameters' own defaults (make-up 5.0 dB where
            // the preset gives 5.04): that panel counts as Init too.
            const auto held = live();
            const auto preset = library().resolveSnapshot (index).asApplied (h.processor->parameters);
            EXPECT_TRUE (holds (held, preset) || (index == 0 && holds (held, freshPanel)))
                << where << ": the panel does not hold " << name;
        }

        /** The panel holds the preset's stored controls (MIX aside once the host has automated it). */
        bool holds (const Snapshot& panel, const Snapshot& preset) const
        {
            for (int k : { 0, 1, 2, 3, 4, 10, 11, 13 })
                if (! (automated && k == 10) && ! (std::abs (panel.knobs[(size_t) k] - preset.knobs[(size_t) k]) <= 1.0e-5f))
                    return false;

            return panel.character == preset.character;
        }

        std::vector<std::pair<juce::String, std::function<void()>>> steps;
        Snapshot freshPanel;
        juce::MemoryBlock projectOnU2;
        juce::File voxFile;
        bool automated = false;
    };
}

TEST (UndoSlotsAndSaveSequences, KeepTheTopBarTrueAndEveryUserPresetUnlessItIsSaved)
{
    const char* const sequences[] = {
        "U1 B U2 A save B save undo undo undo save redo save",
        "U1 U2 undo save redo save undo undo save",
        "U1 edit file undo save redo browse save undo undo save",
        "U1 edit restore undo save redo edit undo save",
        "U1 edit auto undo save redo save",
        "U1 unit2 undo save unit1 undo save redo save",
        "file B U1 A save undo undo save default save",
        "file edit browse save undo default save",
        "U2 B edit A undo undo redo redo save B save",
        "restore B U1 A undo undo save redo redo save",
        "U1 auto B A undo save default save",
        "Punch B copy A U2 undo undo undo save default undo save",
        "U1 edit B file undo undo undo save unit2 save unit1 save",
        "U1 copy B U2 undo undo undo save",
        "U1 unit2 B A unit1 undo save redo save",
        "restore edit B file restore undo redo save default save",
        "U2 save edit save undo save undo undo redo save",
    };

    for (const auto* sequence : sequences)
    {
        SCOPED_TRACE (sequence);
        SequenceBench bench;   // each from a fresh instance with the same presets and file
        bench.run (sequence);
    }
}
