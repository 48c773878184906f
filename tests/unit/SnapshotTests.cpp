/*
 * Checks the Snapshot value type and the tables it relies on: knob and toggle ids and keys, which
 * knobs are choices or paired across the two rows, the dB and Hz curves, the default values,
 * tolerant equality, writing to and reading from the processor's parameters, and reading and
 * writing JSON. The helpers build the "k", "t", "c" objects that fromVar reads, leaving out any
 * property passed as a void var so the rules for missing fields can be tested.
 */
#include "PresetsTestSupport.h"
#include "engine/ParameterLayout.h"

#include <cmath>
#include <limits>

using namespace tembra;
using tembra::testing::ParameterEvents;

namespace
{
    // A void argument leaves its property out, which fromVar treats differently from a property
    // that holds a wrong value.
    juce::var snapshotVar (const juce::var& k, const juce::var& t, const juce::var& c)
    {
        // The var returned below keeps the DynamicObject alive through its reference count.
        auto* object = new juce::DynamicObject();

        if (! k.isVoid()) object->setProperty ("k", k);
        if (! t.isVoid()) object->setProperty ("t", t);
        if (! c.isVoid()) object->setProperty ("c", c);

        return juce::var (object);
    }

    juce::var numbers (int count, double value)
    {
        juce::Array<juce::var> a;

        for (int i = 0; i < count; ++i)
            a.add (value);

        return a;
    }

    juce::var words (std::initializer_list<const char*> list)
    {
        juce::Array<juce::var> a;

        for (auto* w : list)
            a.add (w);

        return a;
    }
}

TEST (SnapshotTables, IdsExistAndKeysFollowTheTables)
{
    for (auto* id : kKnobIds)   EXPECT_TRUE (parameterIds().contains (id)) << id;
    for (auto* id : kToggleIds) EXPECT_TRUE (parameterIds().contains (id)) << id;

    // Lookups are exact and case-sensitive: "output" is 13, "Output" is -1, and unknown keys give
    // -1.
    EXPECT_EQ (knobIndexForKey ("scfreq_a"), 11);
    EXPECT_EQ (knobIndexForKey ("sc_freq_a"), -1);
    EXPECT_EQ (knobIndexForKey ("Output"), -1);
    EXPECT_EQ (knobIndexForKey ("output"), 13);
    EXPECT_EQ (toggleIndexForKey ("stereo"), 3);
    EXPECT_EQ (toggleIndexForKey ("sc_b"), 4);
    EXPECT_EQ (toggleIndexForKey ("stereo_link_ui"), -1);
}

TEST (SnapshotTables, Classification)
{
    const std::vector<int> choice { 1, 2, 3, 6, 7, 8 };
    // Knobs 0..9 pair with the knob five places away across the rows, 11 and 12 pair with each
    // other, and mix (10) and output (13) have no partner.
    const std::vector<int> partners { 5, 6, 7, 8, 9, 0, 1, 2, 3, 4, -1, 12, 11, -1 };

    for (int k = 0; k < kNumKnobs; ++k)
    {
        EXPECT_EQ (isChoiceKnob (k), std::find (choice.begin(), choice.end(), k) != choice.end()) << k;
        EXPECT_EQ (isRowKnob (k), k != 10 && k != 13) << k;
        EXPECT_EQ (rowPartner (k), partners[(size_t) k]) << k;
    }

    // Indices outside 0..13 give -1 instead of reading past the table.
    EXPECT_EQ (rowPartner (14), -1);
    EXPECT_EQ (rowPartner (-1), -1);

    for (int t = 0; t < kNumToggles; ++t)
        EXPECT_EQ (isUnitToggle (t), t != 3 && t != 5) << t;
}

TEST (SnapshotTables, PresetKeys)
{
    struct Case { const char* key; int row; int knob; };

    // A preset key has no row suffix and the row picks the knob: "scfreq" is 11 on row 0 and 12 on
    // row 1; mix and output exist only on row 0, and keys are case-sensitive.
    for (const auto& c : { Case { "threshold", 0, 0 }, Case { "makeup", 0, 4 }, Case { "ratio", 1, 6 },
                           Case { "release", 1, 8 }, Case { "scfreq", 0, 11 }, Case { "scfreq", 1, 12 },
                           Case { "mix", 0, 10 }, Case { "mix", 1, -1 }, Case { "output", 0, 13 },
                           Case { "output", 1, -1 }, Case { "c", 0, -1 }, Case { "Threshold", 0, -1 } })
        EXPECT_EQ (knobIndexForPresetKey (c.key, c.row), c.knob) << c.key << " row " << c.row;
}

TEST (SnapshotCurves, BreakPointsAndEnds)
{
    // The first quarter spans 18 dB, while the points from 0.25 up all lie on one line of 40 dB
    // per unit: 0.5 gives -10 and 0.85 gives 4.
    EXPECT_FLOAT_EQ (thresholdDb (0.0f), -38.0f);
    EXPECT_FLOAT_EQ (thresholdDb (0.25f), -20.0f);
    EXPECT_FLOAT_EQ (thresholdDb (0.5f), -10.0f);
    EXPECT_FLOAT_EQ (thresholdDb (0.85f), 4.0f);
    EXPECT_FLOAT_EQ (thresholdDb (1.0f), 10.0f);
    EXPECT_FLOAT_EQ (makeupDb (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (makeupDb (0.5f), 6.0f);
    EXPECT_FLOAT_EQ (makeupDb (1.0f), 22.0f);
    EXPECT_FLOAT_EQ (scFreqHz (0.0f), 30.0f);
    EXPECT_FLOAT_EQ (scFreqHz (1.0f), 250.0f);
    // The default side-chain position, 0.518149, lands on 90 Hz.
    EXPECT_NEAR (scFreqHz (Snapshot::makeDefault().knobs[11]), 90.0f, 1.0e-3f);
}

TEST (SnapshotValue, DefaultState)
{
    const auto s = Snapshot::makeDefault();
    // Choice knobs hold indices (1, 3, 5); continuous knobs hold positions in 0..1.
    const std::array<float, kNumKnobs> knobs { 0.5f, 1, 3, 5, 0.42f, 0.5f, 1, 3, 5, 0.42f, 1.0f, 0.518149f, 0.518149f, 0.5f };

    for (size_t k = 0; k < knobs.size(); ++k)
        EXPECT_NEAR (s.knobs[k], knobs[k], 1.0e-6f) << k;

    EXPECT_EQ (s.toggles, (std::array<bool, 6> { true, true, false, true, false, true }));
    EXPECT_EQ (s.character, 1);
}

TEST (SnapshotValue, EqualityToleranceIgnoresPower)
{
    const auto a = Snapshot::makeDefault();
    auto b = a;
    // The knob tolerance lies between 0.000009, still equal, and 0.00002, different; toggle 5 is
    // ignored while the other toggles and the character count.
    b.knobs[0] += 0.000009f;
    b.toggles[5] = false;
    EXPECT_TRUE (a == b);

    b.knobs[0] = a.knobs[0] + 0.00002f;
    EXPECT_FALSE (a == b);

    b = a;
    b.toggles[4] = true;
    EXPECT_FALSE (a == b);

    b = a;
    b.character = 3;
    EXPECT_FALSE (a == b);
}

TEST (SnapshotParameters, CaptureApplyRoundTrip)
{
    TembraProcessor processor;
    auto s = Snapshot::makeDefault();
    s.knobs = { 0.1f, 5, 0, 2, 0.9f, 0.3f, 4, 1, 0, 0.2f, 0.55f, 0.25f, 0.75f, 0.4f };
    s.toggles = { false, true, true, false, true, true };
    s.character = 3;

    // apply writes the snapshot into the tree and capture reads it back; equality shows no value
    // is lost on the way.
    s.apply (processor.parameters);
    const auto captured = Snapshot::capture (processor.parameters);

    EXPECT_TRUE (captured == s);
    EXPECT_FLOAT_EQ (captured.knobs[1], 5.0f);   // choice knobs hold their index
}

TEST (SnapshotParameters, ApplyWritesOnlyDifferencesEachInItsOwnGestureAndNeverPower)
{
    TembraProcessor processor;
    auto s = Snapshot::capture (processor.parameters);
    s.knobs[0] = 0.3f;
    s.knobs[6] = 9.0f;          // out of range: the last choice
    s.toggles[5] = ! s.toggles[5];
    s.character = 7;            // clamped to Heat

    ParameterEvents events (processor);
    s.apply (processor.parameters);

    // Only the three differing controls are written, knobs first and character last; the flipped
    // toggle 5 is not written, so power stays on.
    EXPECT_EQ (events.written(), (std::vector<std::string> { "threshold_a", "ratio_b", "character" }));
    EXPECT_EQ (events.of ("threshold_a"), (std::vector<std::string> { "begin:threshold_a", "set:threshold_a", "end:threshold_a" }));
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("ratio_b"))->getIndex(), 5);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterChoice*> (processor.parameters.getParameter ("character"))->getIndex(), 3);
    EXPECT_TRUE (processor.parameters.getParameter ("power")->getValue() > 0.5f);

    events.events.clear();
    // A second apply finds nothing different and writes nothing.
    s.apply (processor.parameters);
    EXPECT_TRUE (events.events.empty());
}

TEST (SnapshotJson, RoundTrip)
{
    auto s = Snapshot::makeDefault();
    s.knobs[3] = 0.0f;
    s.knobs[12] = 0.123456f;
    s.toggles = { false, true, true, false, true, false };
    s.character = 2;

    const auto text = juce::JSON::toString (s.toVar(), true);
    const auto back = Snapshot::fromVar (juce::JSON::parse (text));

    ASSERT_TRUE (back.has_value());
    EXPECT_EQ (back->knobs, s.knobs);
    EXPECT_EQ (back->toggles, s.toggles);
    EXPECT_EQ (back->character, 2);
    // "k" is written first, and toggles appear as the words "up" and "down".
    EXPECT_TRUE (text.startsWith ("{\"k\": [")) << text;
    EXPECT_TRUE (text.contains ("\"t\": [\"down\", \"up\", \"up\", \"down\", \"up\", \"down\"], \"c\": 2}")) << text;
}

TEST (SnapshotJson, ReadingRules)
{
    // Rejected: 13 knobs, 15 knobs, a void var and a non-array "k", so exactly 14 knob values are
    // required.
    EXPECT_FALSE (Snapshot::fromVar (snapshotVar (numbers (13, 0.5), words ({ "up", "up", "up", "up", "up", "up" }), 2)));
    EXPECT_FALSE (Snapshot::fromVar (snapshotVar (numbers (15, 0.5), {}, {})));
    EXPECT_FALSE (Snapshot::fromVar (juce::var()));
    EXPECT_FALSE (Snapshot::fromVar (snapshotVar ("not an array", {}, {})));

    // Five toggles: the default toggles stay; a missing character reads as 1.
    const auto fiveToggles = Snapshot::fromVar (snapshotVar (numbers (14, 0.25), words ({ "down", "down", "up", "down", "up" }), {}));
    ASSERT_TRUE (fiveToggles);
    EXPECT_EQ (fiveToggles->toggles, Snapshot::makeDefault().toggles);
    EXPECT_EQ (fiveToggles->character, 1);
    EXPECT_FLOAT_EQ (fiveToggles->knobs[0], 0.25f);

    // Only "up" counts as on.
    const auto words6 = Snapshot::fromVar (snapshotVar (numbers (14, 0.0), words ({ "UP", "on", "up", "Up", "down", "up" }), {}));
    // Matching is exact: "UP", "Up" and "on" all read as off.
    EXPECT_EQ (words6->toggles, (std::array<bool, 6> { false, false, true, false, false, true }));

    // The character is clamped to 0..3 and truncated: 7 reads 3, -2 reads 0, 2.7 reads 2.
    for (const auto& [c, expected] : std::vector<std::pair<juce::var, int>> { { 7, 3 }, { -2, 0 }, { 2, 2 }, { 2.7, 2 } })
        EXPECT_EQ (Snapshot::fromVar (snapshotVar (numbers (14, 0.0), {}, c))->character, expected) << c.toString();
}

TEST (SnapshotJson, StoredKnobValuesAreClampedAndNonFiniteOnesDefault)
{
    juce::Array<juce::var> k;

    for (double v : { 1.7, 9.0, -3.0, 2.5, -0.4, std::numeric_limits<double>::quiet_NaN(),
                      std::numeric_limits<double>::infinity(), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1e300 })
        k.add (v);

    // Continuous knobs clamp to 0..1 and choice knobs to 0..5 without rounding, so 2.5 stays;
    // 1e300 on output clamps to 1, while NaN and infinity fall back to the defaults.
    const auto s = Snapshot::fromVar (snapshotVar (k, {}, {}));
    const auto defaults = Snapshot::makeDefault();

    ASSERT_TRUE (s);
    EXPECT_FLOAT_EQ (s->knobs[0], 1.0f);       // continuous: 0..1
    EXPECT_FLOAT_EQ (s->knobs[1], 5.0f);       // choice: 0..5
    EXPECT_FLOAT_EQ (s->knobs[2], 0.0f);
    EXPECT_FLOAT_EQ (s->knobs[3], 2.5f);
    EXPECT_FLOAT_EQ (s->knobs[4], 0.0f);
    EXPECT_FLOAT_EQ (s->knobs[5], defaults.knobs[5]);
    EXPECT_FLOAT_EQ (s->knobs[6], defaults.knobs[6]);
    EXPECT_FLOAT_EQ (s->knobs[13], 1.0f);
}
