/*
 * Tests the JSON form of UiState and its journey through the processor's state chunk. The read
 * helper seeds a record with non-default values before fromJson, so a result equal to the defaults
 * shows that a rejected text resets every field rather than leaving old ones behind. The processor
 * test shows the order the chunk needs: saveUiState before getStateInformation, and loadUiState
 * after setStateInformation.
 */
#include "PresetsTestSupport.h"
#include "presets/UiState.h"
#include "support/HostileInput.h"

using namespace tembra;

namespace
{
    // The default snapshot as JSON text, used below as a well-formed entry in the slot arrays.
    const juce::String snapshotJson = juce::JSON::toString (Snapshot::makeDefault().toVar(), true);

    void expectDefaults (const UiState& s)
    {
        EXPECT_EQ (s.presetIndex, 0);
        EXPECT_EQ (s.presetName, "Init");
        EXPECT_EQ (s.presetStatus, "FACTORY");
        EXPECT_EQ (s.activeSlot, 0);
        EXPECT_EQ (s.panelUnit, 0);

        for (const auto& slot : s.slots)     EXPECT_FALSE (slot.filled);
        for (const auto& slot : s.unitSlots) EXPECT_FALSE (slot.filled);
    }

    // Index 7, name "Left over" and a filled slot 2 are never defaults, so any of them surviving
    // means fromJson kept stale state.
    UiState read (const juce::String& text)
    {
        UiState s;
        s.presetIndex = 7;
        s.presetName = "Left over";
        s.slots[2].filled = true;
        s.fromJson (text);
        return s;
    }
}

TEST (UiStateJson, UnreadableTextsGiveTheDefaults)
{
    // None of these is an object with "v": 1, the form every readable case below carries; a
    // version of 2, a missing version and a string version are all rejected whole.
    for (const auto* text : { "", "not json", "[1, 2]", "{\"v\": 2, \"pi\": 4, \"pname\": \"X\"}", "{\"pi\": 4}", "{\"v\": \"one\"}" })
    {
        SCOPED_TRACE (text);
        expectDefaults (read (text));
    }
}

TEST (UiStateJson, HostileTextsGiveTheDefaultsOnASmallStack)
{
    // 300000 unclosed brackets, at the top level and inside "AB", and a name of 2 << 20 = 2097152
    // characters; each must finish on a small stack and leave the whole record at its defaults.
    const juce::String texts[] = {
        tembra::test::openBrackets (300000),
        "{\"v\": 1, \"pname\": \"Deep\", \"AB\": " + tembra::test::openBrackets (300000),
        "{\"v\": 1, \"pname\": \"" + juce::String::repeatedString ("x", 2 << 20) + "\"}",
    };

    for (const auto& text : texts)
    {
        UiState s;
        ASSERT_TRUE (tembra::test::finishesOnSmallStack ([&] { s = read (text); }));
        expectDefaults (s);
    }
}

TEST (UiStateJson, TextsOfTheWrongTypeCountAsMissingAndEveryTextRoundTrips)
{
    // A name that is an object and a status that is a number are treated as absent, so both fields
    // keep their defaults.
    expectDefaults (read (R"({"v": 1, "pname": {"a": 1}, "pdirty": 5})"));

    UiState s;
    s.presetName = juce::String::fromUTF8 ("Bus \x07 \xf0\x9f\x98\x80 \x1f \"q\" \\ \xc2\xb7");
    s.presetStatus = juce::String::fromUTF8 ("\xf0\x9f\x8e\xb8");
    const auto text = s.toJson();
    EXPECT_TRUE (text.contains ("\\u0007")) << text;
    EXPECT_FALSE (text.containsIgnoreCase ("\\ud83d")) << text;

    // The name comes back without its control characters, the rest of it whole.
    UiState back;
    back.fromJson (text);
    // Reading drops 0x07 and 0x1f but keeps the spaces around them, hence the two double spaces.
    EXPECT_EQ (back.presetName, juce::String::fromUTF8 ("Bus  \xf0\x9f\x98\x80  \"q\" \\ \xc2\xb7"));
    EXPECT_EQ (back.presetStatus, s.presetStatus);
}

TEST (UiStateJson, FieldRules)
{
    struct Case { const char* fields; int index; const char* name; const char* status; int slot; int unit; };

    // Worked rules: an index of -5 gives 0 and 1e20 is capped at 1000000000; slot 9 becomes 3,
    // while slot -1 and unit 2 fall back to 0; empty strings keep "Init" and "FACTORY", and other
    // strings are taken as they are.
    for (const auto& c : { Case { "\"pi\": -5", 0, "Init", "FACTORY", 0, 0 },
                           Case { "\"pi\": 12, \"ab\": 9", 12, "Init", "FACTORY", 3, 0 },
                           Case { "\"ab\": -1, \"ed\": 2", 0, "Init", "FACTORY", 0, 0 },
                           Case { "\"ab\": 2, \"ed\": 1", 0, "Init", "FACTORY", 2, 1 },
                           Case { "\"pname\": \"\", \"pdirty\": \"\"", 0, "Init", "FACTORY", 0, 0 },
                           Case { "\"pname\": \"Mine\", \"pdirty\": \"SAVED\"", 0, "Mine", "SAVED", 0, 0 },
                           Case { "\"pdirty\": \"whatever\", \"pi\": 1e20", 1000000000, "Init", "whatever", 0, 0 } })
    {
        const auto s = read (juce::String ("{\"v\": 1, ") + c.fields + "}");
        SCOPED_TRACE (c.fields);
        EXPECT_EQ (s.presetIndex, c.index);
        EXPECT_EQ (s.presetName, c.name);
        EXPECT_EQ (s.presetStatus, c.status);
        EXPECT_EQ (s.activeSlot, c.slot);
        EXPECT_EQ (s.panelUnit, c.unit);
        EXPECT_FALSE (s.slots[2].filled);
    }
}

TEST (UiStateJson, SlotArraysNeedTheirExactLength)
{
    const auto s = snapshotJson;
    // Three entries where four slots exist: the whole array is ignored and no slot is filled.
    const auto threeSlots = read ("{\"v\": 1, \"AB\": [" + s + ", " + s + ", " + s + "]}");

    for (const auto& slot : threeSlots.slots)
        EXPECT_FALSE (slot.filled);

    // With the right lengths (four for AB, two for US), a null or an unreadable entry empties only
    // its own slot.
    const auto withGap = read ("{\"v\": 1, \"AB\": [" + s + ", null, " + s + ", " + s + "], \"US\": [{\"k\": [1]}, " + s + "]}");
    EXPECT_TRUE (withGap.slots[0].filled);
    EXPECT_FALSE (withGap.slots[1].filled);
    EXPECT_TRUE (withGap.slots[2].filled);
    EXPECT_TRUE (withGap.slots[3].filled);
    EXPECT_FALSE (withGap.unitSlots[0].filled);
    EXPECT_TRUE (withGap.unitSlots[1].filled);
}

TEST (UiStateJson, RoundTripAndKeyOrder)
{
    UiState s;
    s.presetIndex = 44;
    s.presetName = juce::String::fromUTF8 (u8"Drum Bus \u00b7 \"Glue\"");
    s.presetStatus = "MODIFIED";
    s.activeSlot = 1;
    s.panelUnit = 1;

    auto a = Snapshot::makeDefault();
    a.knobs[3] = 2.0f;
    a.knobs[11] = 0.3333f;
    a.toggles = { false, true, true, false, true, false };
    a.character = 3;
    s.slots[1] = { a, true };
    s.unitSlots[1] = { Snapshot::makeDefault(), true };

    const auto text = s.toJson();
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // Keys come out in a fixed order: v, pi and pname first, then pdirty, ab and AB, with ed last.
    EXPECT_TRUE (text.startsWith ("{\"v\": 1, \"pi\": 44, \"pname\": ")) << text;
    EXPECT_TRUE (text.contains ("\"pdirty\": \"MODIFIED\", \"ab\": 1, \"AB\": [null, {")) << text;
    EXPECT_TRUE (text.endsWith ("], \"ed\": 1}")) << text;

    UiState back;
    back.fromJson (text);
    EXPECT_EQ (back.presetIndex, 44);
    EXPECT_EQ (back.presetName, s.presetName);
    EXPECT_EQ (back.presetStatus, "MODIFIED");
    EXPECT_EQ (back.activeSlot, 1);
    EXPECT_EQ (back.panelUnit, 1);

    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ (back.slots[i].filled, s.slots[i].filled) << i;

    EXPECT_EQ (back.slots[1].snapshot.knobs, a.knobs);
    EXPECT_EQ (back.slots[1].snapshot.toggles, a.toggles);
    EXPECT_EQ (back.slots[1].snapshot.character, 3);
    EXPECT_FALSE (back.unitSlots[0].filled);
    EXPECT_TRUE (back.unitSlots[1].filled);
}

TEST (UiStateProcessor, TravelsInTheStateChunk)
{
    TembraProcessor source;
    source.uiRecord.presetIndex = 5;
    source.uiRecord.presetStatus = presetStatus::user;
    source.uiRecord.slots[0] = { Snapshot::makeDefault(), true };
    saveUiState (source);

    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);

    TembraProcessor target;
    loadUiState (target);
    EXPECT_EQ (target.uiRecord.presetIndex, 0);   // nothing saved yet: the defaults

    target.setStateInformation (chunk.getData(), (int) chunk.getSize());
    loadUiState (target);
    EXPECT_EQ (target.uiRecord.presetIndex, 5);
    EXPECT_EQ (target.uiRecord.presetStatus, "USER");
    EXPECT_TRUE (target.uiRecord.slots[0].filled);
    // After the round trip the two processors produce the same state text.
    EXPECT_EQ (target.getUiState(), source.getUiState());
}
