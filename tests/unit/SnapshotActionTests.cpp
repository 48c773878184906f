/*
 * Tests the undo support built on snapshots: describeChange and formatChangeValue turn the
 * difference between two snapshots into a label, makeUndoLabel appends a tab and the local hour
 * and minute, and SnapshotAction applies the after or before snapshot to the processor's
 * parameters. A real TembraProcessor supplies the parameter ranges the value texts come from, and
 * ParameterEvents records which parameters perform and undo write and in what gestures.
 */
#include "PresetsTestSupport.h"
#include "presets/SnapshotAction.h"

using namespace tembra;
using tembra::testing::ParameterEvents;

namespace
{
    // Decodes the bytes as UTF-8 so the arrow in the expected texts matches the produced String.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
}

TEST (UndoDescription, WordingForms)
{
    TembraProcessor processor;
    auto& parameters = processor.parameters;
    const auto base = Snapshot::makeDefault();

    struct Case
    {
        std::function<void (Snapshot&)> change;
        const char* expected;
    };

    // Changes within the snapshot tolerance or to toggle 5 alone read "No change"; one changed
    // control names itself with old and new value; knobs 0 and 5 moved together count as one
    // THRESHOLD control; more controls give only a count.
    const std::vector<Case> cases {
        { [] (Snapshot&) {}, "No change" },
        { [] (Snapshot& s) { s.toggles[5] = false; }, "No change" },
        { [] (Snapshot& s) { s.knobs[0] = 0.5000099f; }, "No change" },
        { [] (Snapshot& s) { s.character = 2; s.toggles[5] = false; }, u8"CHARACTER  GLOSS \u2192 IRON" },
        { [] (Snapshot& s) { s.knobs[0] = 0.3f; s.knobs[5] = 0.3f; }, u8"THRESHOLD  -10.0 dB \u2192 -18.0 dB" },
        { [] (Snapshot& s) { s.knobs[1] = 5.0f; }, u8"RATIO A  2:1 \u2192 Brick 40:1" },
        { [] (Snapshot& s) { s.knobs[10] = 0.5f; }, u8"MIX  100 % \u2192 50 %" },
        { [] (Snapshot& s) { s.toggles[2] = true; }, u8"SC HPF A  OFF \u2192 ON" },
        { [] (Snapshot& s) { s.toggles[3] = false; }, u8"STEREO / MONO  ON \u2192 OFF" },
        { [] (Snapshot& s) { s.toggles[0] = false; s.toggles[1] = false; }, "2 controls" },
        { [] (Snapshot& s) { s.knobs[0] = 0.3f; s.character = 0; }, "2 controls" },
        { [] (Snapshot& s) { s.knobs[0] = 0.3f; s.knobs[3] = 0.0f; s.knobs[13] = 0.0f; s.toggles[4] = true; s.character = 3; }, "5 controls" },
    };

    for (const auto& c : cases)
    {
        auto after = base;
        c.change (after);
        EXPECT_EQ (describeChange (base, after, parameters), utf8 (c.expected));
    }

    auto outOfRange = base;
    outOfRange.character = 9;
    // Character 9 has no name, so the text after the arrow is empty rather than a clamped name.
    EXPECT_EQ (describeChange (base, outOfRange, parameters), utf8 (u8"CHARACTER  GLOSS \u2192 "));
}

TEST (UndoDescription, ValueTexts)
{
    TembraProcessor processor;
    // Threshold at 0.85 gives 4.0 dB, the same point thresholdDb(0.85) reaches; knob 14 is past
    // the table, so its text is empty.
    EXPECT_EQ (formatChangeValue (0, 0.85f, processor.parameters), "4.0 dB");
    EXPECT_EQ (formatChangeValue (2, 0.0f, processor.parameters), "0.1 ms");
    EXPECT_EQ (formatChangeValue (8, 9.0f, processor.parameters), "Auto");
    EXPECT_EQ (formatChangeValue (11, 1.0f, processor.parameters), "250 Hz");
    EXPECT_EQ (formatChangeValue (14, 1.0f, processor.parameters), "");
}

TEST (UndoLabel, DescriptionTabAndLocalTime)
{
    // Reading the clock before and after lets the test pass when a minute boundary falls between
    // the reads.
    const auto before = juce::Time::getCurrentTime().formatted ("%H:%M");
    const auto label = makeUndoLabel ("Preset: Init");
    const auto after = juce::Time::getCurrentTime().formatted ("%H:%M");

    const auto time = label.fromFirstOccurrenceOf ("\t", false, false);
    EXPECT_EQ (label.upToFirstOccurrenceOf ("\t", false, false), "Preset: Init");
    EXPECT_TRUE (time == before || time == after) << time;
    EXPECT_EQ (time.length(), 5);
    // retainCharacters keeps only digits, so four digits plus ':' at index 2 pins the HH:MM shape.
    EXPECT_TRUE (time.retainCharacters ("0123456789").length() == 4 && time[2] == ':') << time;
}

TEST (UndoAction, UndoAndRedoWriteOnlyWhatDiffersAndNeverPower)
{
    TembraProcessor processor;
    const auto before = Snapshot::capture (processor.parameters);
    auto after = before;
    after.knobs[4] = 0.8f;
    after.toggles[0] = false;
    after.toggles[5] = false;
    after.character = 0;

    SnapshotAction action (processor.parameters, before, after);
    // The action reports one unit to the undo manager's size budget.
    EXPECT_EQ (action.getSizeInUnits(), 1);

    ParameterEvents events (processor);
    EXPECT_TRUE (action.perform());
    // Only the three differing controls are written; toggle 5 differs too but is left out, so
    // power stays on.
    EXPECT_EQ (events.written(), (std::vector<std::string> { "makeup_a", "system_a", "character" }));
    EXPECT_TRUE (Snapshot::capture (processor.parameters) == after);
    EXPECT_TRUE (processor.parameters.getParameter ("power")->getValue() > 0.5f);

    events.events.clear();
    EXPECT_TRUE (action.undo());
    // Each write sits in its own begin, set, end gesture, so the host records it as one edit.
    EXPECT_EQ (events.of ("makeup_a"), (std::vector<std::string> { "begin:makeup_a", "set:makeup_a", "end:makeup_a" }));
    EXPECT_EQ (events.written(), (std::vector<std::string> { "makeup_a", "system_a", "character" }));
    EXPECT_TRUE (Snapshot::capture (processor.parameters) == before);
}
