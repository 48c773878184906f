/*
 * Tests that PanelController turns front-panel actions into parameter writes, undo transactions
 * and updates to the processor's UI record. Actions covered are knob drags, wheel steps, toggles,
 * typed values, preset and A/B slot choices, and second-unit edits. Each test gets a fresh
 * processor, a controller bound to it, and a ParameterEvents recorder that logs "begin:", "set:"
 * and "end:" entries per parameter ID. The helpers follow the panel's call order: captureBaseline
 * before a change, then gestures and writes, then commitUndoStep. When dual unit is on and unit
 * link is off, edits go into a unit slot and are published as JSON through getUnit2State rather
 * than written to parameters.
 */
#include "PresetsTestSupport.h"
#include "presets/PanelController.h"
#include "presets/UiState.h"

#include <functional>

using namespace tembra;
using tembra::testing::ParameterEvents;
using tembra::testing::plainOf;
using tembra::testing::setPlain;

namespace
{
    using Events = std::vector<std::string>;

    // Reads u8 literals as UTF-8, so the minus sign, arrow and middle dot compare as single
    // characters.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

    int choiceIndex (TembraProcessor& processor, const char* id)
    {
        // getIndex gives the chosen entry's position, so tests compare choices by index rather
        // than by normalised value.
        return dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter (id))->getIndex();
    }

    float normalised (TembraProcessor& processor, const char* id)
    {
        // getValue is normalised to 0..1; plain units are read through plainOf instead.
        return processor.parameters.getParameter (id)->getValue();
    }
}

class PanelControllerTest : public tembra::testing::ProductFolderTest
{
protected:
    void SetUp() override
    {
        ProductFolderTest::SetUp();
        // Counts the controller's change notifications, so tests can assert how often the panel
        // was told to refresh.
        controller.onChange = [this] { ++changes; };
    }

    // The number of transactions that can still be undone.
    int undoSteps() const { return processor.undoManager.getUndoDescriptions().size(); }
    juce::String lastUndoDescription() const
    {
        // Keeps the text before the first tab, so tests compare only the heading such as
        // "THRESHOLD  -10.0 dB → -16.0 dB".
        return processor.undoManager.getUndoDescription().upToFirstOccurrenceOf ("\t", false, false);
    }

    // A knob drag as the front panel makes it.
    void drag (int knob, std::initializer_list<float> values, bool newTransaction = true)
    {
        // The baseline must come before any write. commitUndoStep compares against it, which is
        // how a drag that ends where it began records no step.
        controller.captureBaseline();
        controller.beginKnobGesture (knob);

        for (auto v : values)
            controller.setKnob (knob, v);

        // Closes every open gesture, not only this knob's, before the commit.
        controller.endGestures();
        controller.commitUndoStep (newTransaction);
    }

    // A wheel step on a knob as the front panel makes it.
    void wheel (int knob, float value, bool newTransaction)
    {
        controller.captureBaseline();
        controller.setKnob (knob, value);
        // Passing the knob's key lets a later commit with newTransaction false join this wheel
        // step's transaction.
        controller.commitUndoStep (newTransaction, kKnobKeys[knob]);
    }

    void editUnit2()
    {
        setPlain (processor, "dual_unit", 1.0f);
        setPlain (processor, "unit_link", 0.0f);
        controller.setPanelUnit (1);
        ASSERT_TRUE (controller.isEditingUnit2());
    }

    void addUserPresets (int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Preset p;
            p.name = "User " + juce::String (i);
            p.isUser = true;
            p.values.set ("mix", 0.25);
            // Appended after the factory presets; two of them make 45 in all, so the factory
            // library holds 43.
            processor.presetLibrary.presets.add (p);
        }
    }

    // Declaration order matters: controller and events take the processor in their initialisers,
    // and members are built in this order.
    TembraProcessor processor;
    PanelController controller { processor };
    ParameterEvents events { processor };
    int changes = 0;
};

TEST_F (PanelControllerTest, DragWithStereoLinkMovesBothRowsInTheSameGestures)
{
    // Knob 0 is threshold_a. Stereo link is on by default, so its row partner threshold_b gets the
    // same begin, set and end events and ends at 0.35.
    drag (0, { 0.3f, 0.35f });

    EXPECT_EQ (events.of ("threshold_a"), (Events { "begin:threshold_a", "set:threshold_a", "set:threshold_a", "end:threshold_a" }));
    EXPECT_EQ (events.of ("threshold_b"), (Events { "begin:threshold_b", "set:threshold_b", "set:threshold_b", "end:threshold_b" }));
    EXPECT_FLOAT_EQ (normalised (processor, "threshold_b"), 0.35f);
    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (lastUndoDescription(), utf8 (u8"THRESHOLD  -10.0 dB \u2192 -16.0 dB"));
    EXPECT_EQ (processor.uiRecord.presetStatus, "MODIFIED");
    EXPECT_TRUE (processor.getUiState().contains ("\"pdirty\": \"MODIFIED\""));
    // Two notifications, not one per setKnob: the first write that changed the panel, and the
    // commit.
    EXPECT_EQ (changes, 2);   // when the drag first changed the panel, and at its commit

    events.events.clear();
    // Knob 10 is mix, which has no partner, so only mix events appear.
    drag (10, { 0.5f });
    EXPECT_EQ (events.events, (Events { "begin:mix", "set:mix", "end:mix" }));

    // With stereo link off the other row stays.
    controller.setToggle (kStereoLinkToggle, false);
    events.events.clear();
    // Knob 5 is threshold_b. With link off only it is written, and threshold_a keeps 0.35 from the
    // first drag.
    drag (5, { 0.1f });
    EXPECT_EQ (events.written(), (Events { "threshold_b" }));
    EXPECT_FLOAT_EQ (normalised (processor, "threshold_a"), 0.35f);
}

TEST_F (PanelControllerTest, NoStepForADragBackToTheStartOrAPowerClick)
{
    // Away, the preset shows modified; back at the start, the status it had.
    drag (1, { 4.0f, 1.0f });
    // The drag back still notifies twice but leaves no undo step, because the value at commit
    // equals the baseline.
    EXPECT_EQ (changes, 2);
    changes = 0;
    controller.setToggle (kPowerToggle, false);

    EXPECT_EQ (undoSteps(), 0);
    EXPECT_EQ (processor.uiRecord.presetStatus, "FACTORY");
    EXPECT_TRUE (processor.getUiState().contains ("\"pdirty\": \"FACTORY\""));
    EXPECT_EQ (events.of ("power"), (Events { "begin:power", "set:power", "end:power" }));
    EXPECT_FALSE (controller.getToggle (kPowerToggle));
    EXPECT_EQ (changes, 0);
}

TEST_F (PanelControllerTest, WheelStepsJoinOnlyTheLastWheelStepOfTheirControl)
{
    // Knob 13 is output. The first step with newTransaction false opens a transaction; the next
    // two join it because they name the same control.
    wheel (13, 0.6f, false);   // no transaction yet: one is begun
    wheel (13, 0.7f, false);
    wheel (13, 0.8f, false);

    EXPECT_EQ (undoSteps(), 1);
    EXPECT_EQ (processor.undoManager.getNumActionsInCurrentTransaction(), 3);
    // One description spans the whole group, from the value before the first step (normalised 0.5)
    // to after the last (0.8).
    EXPECT_EQ (lastUndoDescription(), utf8 (u8"OUTPUT  4.8 dB \u2192 7.2 dB"));

    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (normalised (processor, "output"), 0.5f);

    processor.undoManager.redo();
    EXPECT_FLOAT_EQ (normalised (processor, "output"), 0.8f);

    // What comes between ends the group: a step of another kind, a wheel step of another
    // control, an undo, or a step that names no wheel control.
    const struct { const char* name; std::function<void()> between; } cases[] = {
        { "a drag of another knob", [this] { drag (0, { 0.2f }); } },
        { "a wheel step of another knob", [this] { wheel (0, 0.3f, false); } },
        { "a character click", [this] { controller.captureBaseline(); controller.setCharacter (3); controller.commitUndoStep (true); } },
        { "an undo and redo", [this] { processor.undoManager.undo(); processor.undoManager.redo(); } },
        { "a step without a new transaction that names no control", [this] { drag (4, { 0.9f }, false); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case lowers output twice by 0.05: from 0.8 after the redo down to 0.3 after five
        // cases. Every step really changes the value and never reaches the floor.
        wheel (13, normalised (processor, "output") - 0.05f, true);
        c.between();
        const int before = undoSteps();
        const auto between = processor.undoManager.getUndoDescription();

        wheel (13, normalised (processor, "output") - 0.05f, false);
        EXPECT_EQ (undoSteps(), before + 1);
        processor.undoManager.undo();
        // Undoing only the new step must bring back the between action's description, which proves
        // the wheel step did not join the earlier group.
        EXPECT_EQ (processor.undoManager.getUndoDescription(), between);
        processor.undoManager.redo();
    }
}

TEST_F (PanelControllerTest, TheLast64TransactionsAreKept)
{
    // Alternating 0.25 and 0.75 makes every drag a real change, so 70 transactions are offered and
    // only the newest 64 stay.
    for (int i = 0; i < 70; ++i)
        drag (10, { (i % 2 == 0) ? 0.25f : 0.75f });

    EXPECT_EQ (undoSteps(), 64);
}

TEST_F (PanelControllerTest, ResetAndTypedValues)
{
    drag (0, { 0.2f });
    // Resets to the default (normalised 0.5) and, with link on, resets the partner too. The reset
    // is its own step, after the drag's.
    controller.resetKnob (0);
    EXPECT_FLOAT_EQ (normalised (processor, "threshold_a"), 0.5f);
    EXPECT_FLOAT_EQ (normalised (processor, "threshold_b"), 0.5f);
    EXPECT_EQ (undoSteps(), 2);

    struct Case { int knob; const char* text; bool accepted; const char* shown; };

    // Knobs used: 0 threshold, 1 ratio, 2 attack, 3 release, 4 makeup, 10 mix, 11 sidechain
    // frequency, 13 output. The cases run in sequence on one processor, so each starts from the
    // state the previous one left.
    for (const auto& c : { Case { 1, "4", true, "4:1" },
                           Case { 1, "  SOFT ", true, u8"Soft 1\u22128:1" },
                           Case { 1, "brick", true, "Brick 40:1" },
                           Case { 1, "", true, u8"Soft 1\u22128:1" },
                           Case { 1, "40", true, "Brick 40:1" },
                           Case { 1, "xyz", false, "" },
                           Case { 2, "3", true, "3 ms" },
                           Case { 3, "auto", true, "Auto" },
                           Case { 3, "1.2s", true, "1.2 s" },
                           Case { 0, u8"\u221212.0 dB", true, u8"\u221212.0 dB" },
                           Case { 0, "-100", true, u8"\u221238.0 dB" },
                           Case { 0, "loud", false, "" },
                           Case { 4, "+6", true, "6.0 dB" },
                           Case { 10, "50 %", true, "50 %" },
                           Case { 11, "120 Hz", true, "120 Hz" },
                           Case { 13, "99", true, "12.0 dB" } })
    {
        SCOPED_TRACE (c.text);
        const int stepsBefore = undoSteps();
        const auto textBefore = controller.getKnobText (c.knob);

        EXPECT_EQ (controller.enterValueText (c.knob, utf8 (c.text)), c.accepted);

        if (c.accepted)
            EXPECT_EQ (controller.getKnobText (c.knob), utf8 (c.shown));
        else
            EXPECT_EQ (controller.getKnobText (c.knob), textBefore);

        // A step is expected only when an accepted text changed the shown value; refused text and
        // same-value entries record none.
        EXPECT_EQ (undoSteps() - stepsBefore, c.accepted && textBefore != controller.getKnobText (c.knob) ? 1 : 0);
    }

    // Knob 14 is refused.
    EXPECT_FALSE (controller.enterValueText (14, "1"));
}

// Typed texts as a user types them, from a known value of the control: the value they give (as
// the value editor would show it again), or the value kept and no undo step when the text names
// nothing. Stereo link is on, so every accepted row knob moves both rows.
TEST_F (PanelControllerTest, TypedTextsPerControl)
{
    struct Case { const char* id; int knob; float start; const char* text; bool accepted; const char* shown; };

    // Each case sets the knob and its partner to start, so the partner comparison at the end
    // checks the typed value and not leftovers from earlier cases.
    const Case cases[] = {
        // RATIO: the text of a choice, then its number, before any choice that merely contains it.
        { "ratio_a", 1, 3.0f, "8:1", true, "8:1" },
        { "ratio_a", 1, 1.0f, "8", true, "8:1" },
        { "ratio_a", 1, 1.0f, "8 : 1", true, "8:1" },
        { "ratio_a", 1, 1.0f, "10", true, "10:1" },
        { "ratio_a", 1, 1.0f, u8"SOFT 1\u22128:1", true, u8"Soft 1\u22128:1" },
        { "ratio_a", 1, 1.0f, "soft", true, u8"Soft 1\u22128:1" },
        { "ratio_a", 1, 1.0f, "brick", true, "Brick 40:1" },
        { "ratio_a", 1, 1.0f, "5", false, "2:1" },
        // ATTACK and RELEASE: "1 ms" is not "0.1 ms".
        { "attack_a", 2, 2.0f, "1 ms", true, "1 ms" },
        { "attack_a", 2, 3.0f, "3 ms", true, "3 ms" },
        { "attack_a", 2, 0.0f, "3", true, "3 ms" },
        { "attack_a", 2, 0.0f, "1MS", true, "1 ms" },
        { "attack_a", 2, 0.0f, "0,3 ms", true, "0.3 ms" },
        { "attack_a", 2, 5.0f, ".1", true, "0.1 ms" },
        { "release_a", 3, 5.0f, "0.6", true, "0.6 s" },
        { "release_a", 3, 0.0f, "AUTO", true, "Auto" },
        // Numbers: a decimal comma, exponents, the minus sign the editor shows, clamping.
        { "makeup_a", 4, 5.0f, "1,5", true, "1.5 dB" },
        { "makeup_a", 4, 5.0f, "1,5 dB", true, "1.5 dB" },
        { "makeup_a", 4, 5.0f, "+2.7", true, "2.7 dB" },
        { "threshold_a", 0, -10.0f, "1e-3", true, "0.0 dB" },
        { "threshold_a", 0, -10.0f, "2.5E0", true, "2.5 dB" },
        { "threshold_a", 0, -10.0f, u8"\u221212", true, u8"\u221212.0 dB" },
        { "threshold_a", 0, -10.0f, "- 12 dB", true, u8"\u221212.0 dB" },
        { "threshold_a", 0, -10.0f, "-1e9", true, u8"\u221238.0 dB" },
        { "output", 13, 0.0f, "99", true, "12.0 dB" },
        { "mix", 10, 100.0f, "50,4 %", true, "50 %" },
        { "sc_freq_a", 11, 90.0f, "1,2e2 Hz", true, "120 Hz" },
        // No number: nothing changes and no step is recorded.
        { "threshold_a", 0, -10.0f, "-", false, "" },
        { "threshold_a", 0, -10.0f, "-inf", false, "" },
        { "threshold_a", 0, -10.0f, "inf", false, "" },
        { "threshold_a", 0, -10.0f, "nan", false, "" },
        { "threshold_a", 0, -10.0f, "1e999", false, "" },
        { "makeup_a", 4, 5.0f, "  ", false, "" },
        { "makeup_a", 4, 5.0f, "loud", false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " <- \"" + utf8 (c.text) + "\"");
        // rowPartner returns a negative value for knobs without a second row, such as output and
        // mix.
        const int partner = rowPartner (c.knob);
        setPlain (processor, c.id, c.start);

        if (partner >= 0)
            setPlain (processor, kKnobIds[partner], c.start);

        // Clears history so undoSteps counts only this entry's step.
        processor.undoManager.clearUndoHistory();
        const auto before = controller.getKnobText (c.knob);

        EXPECT_EQ (controller.enterValueText (c.knob, utf8 (c.text)), c.accepted);
        const auto shown = controller.getKnobText (c.knob);
        EXPECT_EQ (shown, c.accepted ? utf8 (c.shown) : before);
        // A step is expected exactly when the shown text changed; "3 ms" from a start of 3 ms is
        // accepted yet records nothing.
        EXPECT_EQ (undoSteps(), shown != before ? 1 : 0);

        if (partner >= 0)
        {
            EXPECT_EQ (controller.getKnobText (partner), shown);
        }
    }
}

// Pasted text: control characters and a lone surrogate around the number, a huge number, a long
// run of zeros, an exponent too long to count. Each is read to one value or refused, never to a
// wrapped number, and the same on every platform.
TEST_F (PanelControllerTest, HostileTypedText)
{
    // A lone high surrogate, not a valid Unicode character on its own, used to check that stray
    // input around the number is ignored.
    const auto lone = juce::String::charToString ((juce::juce_wchar) 0xd800);
    const struct { juce::String text; bool accepted; const char* shown; } cases[] = {
        { "\x01\x1b" + lone + "-6\t", true, u8"\u22126.0 dB" },
        { juce::String::repeatedString ("9", 1000000), true, "10.0 dB" },
        { juce::String::repeatedString ("0", 1000000) + "7.5", true, "7.5 dB" },
        { "0." + juce::String::repeatedString ("0", 1000000) + "9", true, "0.0 dB" },
        { "-" + juce::String::repeatedString ("9", 1000000), true, u8"\u221238.0 dB" },
        { "1e" + juce::String::repeatedString ("9", 100000), false, "" },
        { "3e-" + juce::String::repeatedString ("9", 100000), true, "0.0 dB" },
    };

    for (const auto& c : cases)
    {
        // Traces only the first 12 characters, since some texts are a million characters long.
        SCOPED_TRACE (c.text.substring (0, 12));
        setPlain (processor, "threshold_a", -10.0f);
        EXPECT_EQ (controller.enterValueText (0, c.text), c.accepted);
        // A refused text leaves the -10.0 dB set just before it.
        EXPECT_EQ (controller.getKnobText (0), c.accepted ? utf8 (c.shown) : utf8 (u8"\u221210.0 dB"));
    }
}

// Return on the text the value editor showed keeps the value, also where the text rounds it, and
// records nothing; with stereo link the other row stays too.
TEST_F (PanelControllerTest, ReturnOnTheShownTextChangesNothing)
{
    setPlain (processor, "ratio_a", 3.0f);
    setPlain (processor, "ratio_b", 3.0f);
    setPlain (processor, "attack_a", 2.0f);
    setPlain (processor, "threshold_a", -12.34f);
    // With link on, threshold_b differs from threshold_a on purpose; re-entering threshold_a's
    // text must not copy it across.
    setPlain (processor, "threshold_b", -20.0f);
    events.events.clear();

    for (int knob : { 1, 2, 0 })
    {
        SCOPED_TRACE (knob);
        // Swaps the shown minus sign U+2212 for a hyphen-minus, as in the text a user would get
        // back from the field.
        const auto shown = controller.getKnobText (knob).replaceCharacter ((juce::juce_wchar) 0x2212, '-');
        EXPECT_TRUE (controller.enterValueText (knob, shown));
    }

    // No parameter events at all, not even empty gestures.
    EXPECT_TRUE (events.events.empty());
    EXPECT_EQ (undoSteps(), 0);
    EXPECT_NEAR (plainOf (processor, "threshold_a"), -12.34f, 1.0e-4f);
    EXPECT_FLOAT_EQ (plainOf (processor, "threshold_b"), -20.0f);
    EXPECT_EQ (processor.uiRecord.presetStatus, "FACTORY");
}

TEST_F (PanelControllerTest, StereoLinkOnCopiesRowAToRowB)
{
    // Link is on by default; turning it off lets row A diverge from row B.
    controller.setToggle (kStereoLinkToggle, false);

    const std::vector<std::pair<int, float>> rowA { { 0, 0.2f }, { 1, 4.0f }, { 2, 0.0f }, { 3, 2.0f }, { 4, 0.7f }, { 11, 0.9f } };

    for (const auto& [knob, value] : rowA)
        controller.setKnob (knob, value);

    // Only a change from off to on copies row A onto row B.
    controller.setToggle (kStereoLinkToggle, false);   // already off: nothing is copied

    for (const auto& [knob, value] : rowA)
        EXPECT_NE (controller.getKnob (rowPartner (knob)), controller.getKnob (knob)) << knob;

    // Turning link on copies every row A knob to its partner at once.
    controller.setToggle (kStereoLinkToggle, true);

    for (const auto& [knob, value] : rowA)
        EXPECT_FLOAT_EQ (controller.getKnob (rowPartner (knob)), value) << knob;
}

TEST_F (PanelControllerTest, EditingTheSecondUnit)
{
    editUnit2();
    // Entering unit 2 fills slot 0 from unit 1 and starts slot 1 as a snapshot of the current
    // parameters.
    EXPECT_TRUE (processor.uiRecord.unitSlots[0].filled);
    EXPECT_TRUE (Snapshot::capture (processor.parameters) == processor.uiRecord.unitSlots[1].snapshot);
    const int stepsBefore = undoSteps();

    // A row knob goes to the unit slot only, and the engine gets the new rows.
    events.events.clear();
    // With unit 2 on the panel, the drag writes no parameters. It goes to slot 1's snapshot, with
    // knob 5 following through stereo link.
    drag (0, { 0.85f });
    EXPECT_TRUE (events.events.empty());
    EXPECT_FLOAT_EQ (normalised (processor, "threshold_a"), 0.5f);
    EXPECT_FLOAT_EQ (processor.uiRecord.unitSlots[1].snapshot.knobs[0], 0.85f);
    EXPECT_FLOAT_EQ (processor.uiRecord.unitSlots[1].snapshot.knobs[5], 0.85f);   // stereo link
    EXPECT_FLOAT_EQ (controller.getKnob (0), 0.85f);
    EXPECT_EQ (controller.getKnobText (0), "4.0 dB");
    // Row 1 of the published JSON carries row B, which link set with row A.
    EXPECT_DOUBLE_EQ ((double) juce::JSON::parse (processor.getUnit2State())[1]["thr"], 4.0);
    EXPECT_EQ (processor.uiRecord.presetStatus, "MODIFIED");
    // Edits to the second unit record no undo steps.
    EXPECT_EQ (undoSteps(), stepsBefore);

    // Unit toggles too; mix is a parameter but its commit records no step either.
    controller.setToggle (2, true);
    EXPECT_TRUE (controller.getToggle (2));
    EXPECT_LT (normalised (processor, "sc_hpf_a"), 0.5f);
    EXPECT_EQ ((int) juce::JSON::parse (processor.getUnit2State())[0]["hpf"], 1);

    // Mix is still written to its parameter in this mode, yet still records no step.
    drag (10, { 0.4f });
    EXPECT_FLOAT_EQ (normalised (processor, "mix"), 0.4f);
    EXPECT_EQ (undoSteps(), stepsBefore);

    // The record was saved with the slot.
    UiState saved;
    // Round-trips the saved UI state to check that slot 1 and the panel unit were stored.
    saved.fromJson (processor.getUiState());
    EXPECT_FLOAT_EQ (saved.unitSlots[1].snapshot.knobs[0], 0.85f);
    EXPECT_TRUE (saved.unitSlots[1].snapshot.toggles[2]);
    EXPECT_EQ (saved.panelUnit, 1);

    // Unit link on: the panel edits the parameters again.
    setPlain (processor, "unit_link", 1.0f);
    EXPECT_FALSE (controller.isEditingUnit2());
    EXPECT_FLOAT_EQ (controller.getKnob (0), 0.5f);
    setPlain (processor, "unit_link", 0.0f);

    // Back on unit 1, knobs and toggles come from parameters, not from slot 1.
    controller.setPanelUnit (0);
    EXPECT_FALSE (controller.isEditingUnit2());
    EXPECT_FLOAT_EQ (controller.getKnob (0), 0.5f);
    EXPECT_FALSE (controller.getToggle (2));
}

TEST_F (PanelControllerTest, SecondUnitTextIsPublishedOnlyWhenItChanges)
{
    // Never given settings of its own, the second unit has no text: nothing is copied from the
    // parameters, however they change.
    setPlain (processor, "dual_unit", 1.0f);
    setPlain (processor, "unit_link", 0.0f);
    controller.publishUnit2();
    controller.setKnob (0, 0.2f);
    controller.publishUnit2();
    // Before unit 2 is first shown, no slot holds its settings, so publishUnit2 writes no text
    // even after parameter changes.
    EXPECT_EQ (processor.getUnit2State(), "");

    // Turned to, it starts as a copy of unit 1, published once.
    controller.setPanelUnit (1);
    const auto rows = juce::JSON::parse (processor.getUnit2State());
    ASSERT_TRUE (rows.isArray());
    // Row 0 thr comes from knob 0 as set to 0.2 before switching, because slot 1 starts as a copy
    // of the parameters.
    EXPECT_NEAR ((double) rows[0]["thr"], thresholdDb (0.2f), 1.0e-4);
    EXPECT_EQ ((int) rows[0]["ratio"], 1);
    EXPECT_EQ ((int) rows[1]["release"], 5);
    EXPECT_EQ ((int) rows[0]["sys"], 1);
    EXPECT_NEAR ((double) rows[1]["freq"], 90.0, 0.01);

    processor.setUnit2State ("marker");
    controller.publishUnit2();
    // publishUnit2 leaves "marker" in place because the rows have not changed since the last text
    // the controller published, even though the stored text differs.
    EXPECT_EQ (processor.getUnit2State(), "marker");

    controller.setKnob (13, 0.9f);       // output is not part of the rows
    controller.publishUnit2();
    // Output is not in the rows, so changing it publishes nothing.
    EXPECT_EQ (processor.getUnit2State(), "marker");

    controller.setKnob (0, 0.0f);
    // A row knob change while editing unit 2 publishes without a publishUnit2 call. -38.0 is the
    // threshold minimum, and row 1 follows through link.
    EXPECT_DOUBLE_EQ ((double) juce::JSON::parse (processor.getUnit2State())[1]["thr"], -38.0);

    // The unit slots forgotten (unit link switched on): the text handed over is taken back.
    controller.setPanelUnit (0);
    processor.uiRecord.unitSlots = {};
    controller.publishUnit2();
    // With the slots cleared, the text the controller itself published is withdrawn to empty.
    EXPECT_EQ (processor.getUnit2State(), "");

    // A text that came with a loaded state stays, as it does without an editor.
    controller.setPanelUnit (1);
    controller.setPanelUnit (0);
    processor.setUnit2State (R"([{"thr":-20},{"thr":-25}])");
    processor.uiRecord.unitSlots = {};
    controller.publishUnit2();
    // The text was set from outside after the controller's last publish, so clearing the slots
    // does not withdraw it.
    EXPECT_EQ (processor.getUnit2State(), R"([{"thr":-20},{"thr":-25}])");
}

TEST (SecondUnitText, KeysInOrderAndIndicesClamped)
{
    // The out-of-range values below test clamping: ratio 9 becomes 5, attack -3 becomes 0, and row
    // B release 4.6 becomes 5.
    auto s = Snapshot::makeDefault();
    s.knobs[1] = 9.0f;
    s.knobs[2] = -3.0f;
    s.knobs[8] = 4.6f;
    s.toggles[4] = true;
    s.toggles[1] = false;

    const auto rows = juce::JSON::parse (makeUnit2Json (s));
    juce::StringArray keys;

    for (const auto& property : rows[0].getDynamicObject()->getProperties())
        keys.add (property.name.toString());

    // JSON property order is part of what is checked; a change of insertion order in makeUnit2Json
    // would fail here.
    EXPECT_EQ (keys, (juce::StringArray { "thr", "mkp", "ratio", "attack", "release", "hpf", "freq", "sys" }));
    EXPECT_EQ ((int) rows[0]["ratio"], 5);
    EXPECT_EQ ((int) rows[0]["attack"], 0);
    EXPECT_EQ ((int) rows[1]["release"], 5);
    EXPECT_EQ ((int) rows[0]["hpf"], 0);
    EXPECT_EQ ((int) rows[1]["hpf"], 1);
    EXPECT_EQ ((int) rows[1]["sys"], 0);
    // makeup comes from the default snapshot, not from a value set above.
    EXPECT_NEAR ((double) rows[0]["mkp"], 5.04, 1.0e-4);
}

TEST_F (PanelControllerTest, PresetSelectionWrapsAppliesAndRecordsAStep)
{
    addUserPresets (2);   // 45 presets
    controller.setToggle (kPowerToggle, false);

    // -1 wraps to the last of the 45 presets, index 44; 45 below wraps to 0.
    controller.selectPreset (-1);
    EXPECT_EQ (processor.uiRecord.presetIndex, 44);
    EXPECT_EQ (processor.uiRecord.presetName, "User 1");
    EXPECT_EQ (processor.uiRecord.presetStatus, "USER");
    EXPECT_FLOAT_EQ (normalised (processor, "mix"), 0.25f);
    EXPECT_EQ (lastUndoDescription(), "Preset: User 1");
    EXPECT_FALSE (controller.getToggle (kPowerToggle));

    controller.selectPreset (45);
    EXPECT_EQ (processor.uiRecord.presetIndex, 0);
    EXPECT_EQ (processor.uiRecord.presetStatus, "FACTORY");

    const int steps = undoSteps();
    // Selecting the current preset again still records a step, even though no value changes.
    controller.selectPreset (0);   // the same preset again, nothing changes: still a step
    EXPECT_EQ (undoSteps(), steps + 1);

    controller.selectPreset (3);
    EXPECT_EQ (processor.uiRecord.presetName, utf8 (u8"Drum Room \u00b7 Crush"));
    EXPECT_EQ (choiceIndex (processor, "ratio_b"), 5);
    EXPECT_EQ (choiceIndex (processor, "character"), 3);
    EXPECT_EQ (lastUndoDescription(), utf8 (u8"Preset: Drum Room \u00b7 Crush"));
    EXPECT_TRUE (processor.getUiState().contains ("\"pi\": 3"));

    processor.undoManager.undo();
    // Undo of the preset step brings back ratio_b's earlier choice, index 1.
    EXPECT_EQ (choiceIndex (processor, "ratio_b"), 1);

    processor.uiRecord.presetIndex = 99;
    // From the out-of-range stored index 99, one step forward gives 1. Then two steps back go 1,
    // 0, and wrap to 44.
    controller.stepPreset (1);
    EXPECT_EQ (processor.uiRecord.presetIndex, 1);
    controller.stepPreset (-1);
    controller.stepPreset (-1);
    EXPECT_EQ (processor.uiRecord.presetIndex, 44);

    // With the library empty, selecting and stepping change nothing; the index stays 44.
    processor.presetLibrary.presets.clear();
    controller.selectPreset (0);
    controller.stepPreset (1);
    EXPECT_EQ (processor.uiRecord.presetIndex, 44);
}

TEST_F (PanelControllerTest, PresetSelectionLeavesTheSecondUnitFirst)
{
    editUnit2();
    // The unit is switched back to 0 before the preset is applied, so its values reach the
    // parameters.
    controller.selectPreset (2);
    EXPECT_EQ (processor.uiRecord.panelUnit, 0);
    EXPECT_FALSE (controller.isEditingUnit2());
    EXPECT_EQ (choiceIndex (processor, "ratio_a"), 3);
}

TEST_F (PanelControllerTest, AbSlots)
{
    controller.setKnob (10, 0.3f);

    events.events.clear();
    controller.selectSlot (1);
    // Slot 1 starts as a copy of the current values, so switching to it writes no parameters.
    EXPECT_TRUE (events.events.empty());
    EXPECT_EQ (processor.uiRecord.activeSlot, 1);
    EXPECT_TRUE (processor.uiRecord.slots[0].filled);
    EXPECT_TRUE (processor.uiRecord.slots[1].filled);

    controller.setKnob (10, 0.9f);
    controller.selectSlot (0);
    EXPECT_FLOAT_EQ (normalised (processor, "mix"), 0.3f);
    controller.selectSlot (1);
    EXPECT_FLOAT_EQ (normalised (processor, "mix"), 0.9f);
    // Three switches: to B, to A, and to B again.
    EXPECT_EQ (undoSteps(), 3);   // each switch is a step of its own
    EXPECT_EQ (lastUndoDescription(), "Slot: B");

    // Slot 3 is empty, so it too starts as a copy of the current values.
    controller.selectSlot (7);   // clamped to 3, which starts as a copy
    EXPECT_EQ (processor.uiRecord.activeSlot, 3);
    controller.setKnob (10, 0.1f);
    // Copies the active slot, 3, into slot 0; the saved state below keeps both the copy and the
    // active index.
    controller.copyToOtherSlot();
    EXPECT_FLOAT_EQ (processor.uiRecord.slots[0].snapshot.knobs[10], 0.1f);

    UiState saved;
    saved.fromJson (processor.getUiState());
    EXPECT_EQ (saved.activeSlot, 3);
    EXPECT_FLOAT_EQ (saved.slots[0].snapshot.knobs[10], 0.1f);
    EXPECT_GE (changes, 5);
}

TEST_F (PanelControllerTest, ReadersAndDirectWrites)
{
    EXPECT_EQ (controller.getKnobText (0), utf8 (u8"\u221210.0 dB"));
    EXPECT_EQ (controller.getKnobText (12), "90 Hz");
    // An out-of-range knob reads as empty text and 0.
    EXPECT_EQ (controller.getKnobText (99), "");
    EXPECT_FLOAT_EQ (controller.getKnob (99), 0.0f);
    EXPECT_FALSE (controller.getToggle (6));
    EXPECT_EQ (controller.getCharacter(), 1);
    // getParameterValue returns plain values (mix 100 %), and 0 for an unknown ID.
    EXPECT_FLOAT_EQ (controller.getParameterValue ("mix"), 100.0f);
    EXPECT_FLOAT_EQ (controller.getParameterValue ("oversampling"), 1.0f);
    EXPECT_FLOAT_EQ (controller.getParameterValue ("nothing"), 0.0f);

    controller.setParameterValue ("oversampling", 3.0, true);
    // Writing the same value again sends no events; the first write wrapped its set in a gesture,
    // and the write to output without one sends only a set.
    controller.setParameterValue ("oversampling", 3.0, true);
    controller.setParameterValue ("output", 6.0, false);
    controller.setParameterValue ("nothing", 1.0, true);
    EXPECT_EQ (events.events, (Events { "begin:oversampling", "set:oversampling", "end:oversampling", "set:output" }));
    EXPECT_FLOAT_EQ (plainOf (processor, "output"), 6.0f);

    events.events.clear();
    // A character of 9 writes nothing; 3 is written inside its own gesture.
    controller.setCharacter (9);
    controller.setCharacter (3);
    EXPECT_EQ (events.events, (Events { "begin:character", "set:character", "end:character" }));
    EXPECT_EQ (controller.getCharacter(), 3);
}

TEST_F (PanelControllerTest, GesturesOnParametersById)
{
    // A gesture opened by ID: writes inside it join it, whether asked with a gesture or not.
    controller.beginParameterGesture ("link");
    // A second begin for an ID already open adds no event. Writes then join it, even one asking
    // for its own gesture.
    controller.beginParameterGesture ("link");
    controller.setParameterValue ("link", 40.0, false);
    controller.setParameterValue ("link", 100.0, true);
    // Starting a knob gesture first ends "link", so "end:link" comes before "begin:mix".
    controller.beginKnobGesture (10);   // a knob drag elsewhere ends every open gesture first
    EXPECT_EQ (events.events, (Events { "begin:link", "set:link", "set:link", "end:link", "begin:mix" }));

    // Ending one leaves the others open; endGestures ends the rest; a missing ID does nothing.
    events.events.clear();
    controller.beginParameterGesture ("breathe");
    controller.endParameterGesture ("breathe");
    // The second end for "breathe" finds nothing open and writes nothing.
    controller.endParameterGesture ("breathe");
    controller.beginParameterGesture ("nothing");
    controller.endParameterGesture ("nothing");
    controller.beginParameterGesture ("link");
    controller.endGestures();
    EXPECT_EQ (events.events, (Events { "begin:breathe", "end:breathe", "begin:link", "end:mix", "end:link" }));
}
