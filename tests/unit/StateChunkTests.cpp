/*
 * Tests the processor's state chunk: an 8-byte header of a fixed tag and the text length,
 * little-endian, then one line of XML with one PARAM per parameter and a NONPARAM element carrying
 * the unit2 and ui texts, then a zero byte. stateOf saves with getStateInformation and load passes
 * a block to setStateInformation; chunkFromXml wraps hand-written XML in juce's binary XML layout
 * so tests can feed documents the processor would not write. The tests cover exact round trips,
 * rejection of damaged or oversized input without touching the state, clamping of loaded values,
 * the texts' reading rules, and saving and loading from two threads. stateVersion counts accepted
 * loads, so a rejected chunk leaves it unchanged.
 */
#include "engine/TembraProcessor.h"
#include "engine/Unit2Rows.h"
#include "presets/UiState.h"
#include "support/HostileInput.h"

#include <gtest/gtest.h>
#include <cmath>
#include <thread>

using namespace tembra;

namespace
{
    // Returns a fresh block on each call, so comparing two calls checks that saving is repeatable.
    juce::MemoryBlock stateOf (TembraProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    void load (TembraProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    juce::MemoryBlock chunkFromXml (const juce::String& xml)
    {
        juce::MemoryBlock block;
        // The XML text must be well formed, as the parsed element is used directly.
        juce::AudioProcessor::copyXmlToBinary (*juce::parseXML (xml), block);
        return block;
    }

    void setReal (TembraProcessor& p, const char* id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        // convertTo0to1 maps a real value such as -20 dB to the normalised position, which is set
        // as a host-visible change.
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }

    // A state of known values and texts that a chunk it cannot use leaves alone.
    void setKnownState (TembraProcessor& p)
    {
        setReal (p, "threshold_a", -20.0f);
        p.setUiState ("ui");
        p.setUnit2State ("u2");
    }

    // getValue is the normalised 0..1 value, so comparing these vectors compares the host's view
    // bit for bit.
    std::vector<float> parameterValues (TembraProcessor& p)
    {
        std::vector<float> values;

        for (auto* param : p.getParameters())
            values.push_back (param->getValue());

        return values;
    }
}

TEST (StateChunk, LayoutOfTheChunk)
{
    TembraProcessor p;
    p.setUiState (R"({"v":1})");
    p.setUnit2State ("[]");
    const auto block = stateOf (p);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());

    ASSERT_GT (block.getSize(), 9u);
    // Bytes 4..7 give the text length without the 8-byte header and the closing zero, hence the
    // size minus 9.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith ("<?xml"));
    // No newline shows the XML is written on one line.
    EXPECT_FALSE (text.containsChar ('\n'));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TEMBRA");
    // 32 PARAM elements in getParameters() order, then NONPARAM as the 33rd child.
    ASSERT_EQ (xml->getNumChildElements(), 33);

    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ (xml->getChildElement (i)->getTagName(), "PARAM");
        EXPECT_EQ (xml->getChildElement (i)->getStringAttribute ("id"), dynamic_cast<juce::RangedAudioParameter*> (p.getParameters()[i])->paramID);
    }

    const auto* last = xml->getChildElement (32);
    EXPECT_EQ (last->getTagName(), "NONPARAM");
    EXPECT_EQ (last->getStringAttribute ("unit2"), "[]");
    EXPECT_EQ (last->getStringAttribute ("ui"), R"({"v":1})");
}

TEST (StateChunk, RoundTripsByteForByteAndChangesOnlyWhatChanged)
{
    TembraProcessor a;
    setReal (a, "threshold_a", -13.7f);
    setReal (a, "sc_freq_b", 123.4f);
    setReal (a, "character", 3.0f);
    a.setUiState (juce::String::fromUTF8 (R"({"v":1,"pname":"Bus · Glue – wide"})"));
    a.setUnit2State (R"([{"thr":-20}])");
    const auto first = stateOf (a);

    TembraProcessor b;
    load (b, first);
    EXPECT_EQ (parameterValues (b), parameterValues (a));
    EXPECT_EQ (b.getUiState(), a.getUiState());
    EXPECT_EQ (b.getUnit2State(), a.getUnit2State());
    // Saving twice after the load gives the original bytes both times, so a load and save cycle
    // changes nothing.
    EXPECT_EQ (stateOf (b), first);
    EXPECT_EQ (stateOf (b), first);

    // Loading a hand-written chunk keeps its value texts as they were written.
    const auto written = chunkFromXml (R"(<TEMBRA><PARAM id="threshold_a" value="-12.30000000001"/><PARAM id="mix" value="55"/>)"
                                       R"(<NONPARAM unit2="" ui=""/></TEMBRA>)");
    TembraProcessor c;
    load (c, written);
    // Data and size come from two separate saves; this works because both saves give identical
    // bytes and both temporaries live to the end of the statement.
    auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (c).getData(), (int) stateOf (c).getSize());
    // The loaded text is kept as written rather than reformatted from the float, so an untouched
    // parameter saves its original text.
    EXPECT_EQ (xml->getChildByAttribute ("id", "threshold_a")->getStringAttribute ("value"), "-12.30000000001");
    EXPECT_EQ (xml->getChildByAttribute ("id", "mix")->getStringAttribute ("value"), "55");

    // One change changes one value text.
    setReal (c, "mix", 60.0f);
    auto after = juce::AudioProcessor::getXmlFromBinary (stateOf (c).getData(), (int) stateOf (c).getSize());
    int changed = 0;

    // Elements are compared in order, so only the mix element may differ after the one change.
    for (int i = 0; i < xml->getNumChildElements(); ++i)
        if (! xml->getChildElement (i)->isEquivalentTo (after->getChildElement (i), false))
            ++changed;

    EXPECT_EQ (changed, 1);
    EXPECT_NEAR (after->getChildByAttribute ("id", "mix")->getDoubleAttribute ("value"), 60.0, 1e-4);
}

TEST (StateChunk, AcceptsALowerCaseRootAndAChunkWithoutTexts)
{
    TembraProcessor p;
    p.setUiState ("old ui");
    p.setUnit2State ("old unit2");
    const int version = p.stateVersion.load();

    // A lower-case root is accepted, and a chunk without NONPARAM clears both texts instead of
    // keeping the old ones.
    load (p, chunkFromXml (R"(<tembra><PARAM id="output" value="3.5"/></tembra>)"));
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("output")->load(), 3.5f);
    EXPECT_EQ (p.getUiState(), "");
    EXPECT_EQ (p.getUnit2State(), "");
    EXPECT_EQ (p.stateVersion.load(), version + 1);

    // The root written back is the tree's own.
    auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (p).getData(), (int) stateOf (p).getSize());
    // The saved root is upper case whatever root was loaded.
    EXPECT_EQ (xml->getTagName(), "TEMBRA");
}

TEST (StateChunk, TextAmongTheElementsIsLeftOut)
{
    // A value tree holds no text: the elements load as if there were none.
    TembraProcessor p;
    load (p, chunkFromXml (R"(<TEMBRA>stray<PARAM id="output" value="3.5">inside</PARAM><NONPARAM unit2="" ui="x"/>tail</TEMBRA>)"));
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("output")->load(), 3.5f);
    EXPECT_EQ (p.getUiState(), "x");

    const auto saved = stateOf (p);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
    ASSERT_NE (xml, nullptr);
    // No text survives into the saved chunk, only elements and attributes.
    EXPECT_EQ (xml->getAllSubText(), "");
}

TEST (StateChunk, RejectsWhatItCannotUse)
{
    TembraProcessor p;
    setKnownState (p);
    const auto good = stateOf (p);
    const auto values = parameterValues (p);

    // memcpy writes the int32 in the machine's byte order, which matches the little-endian header
    // on little-endian machines.
    auto withLength = [&] (juce::int32 length)
    {
        auto block = good;
        std::memcpy (static_cast<char*> (block.getData()) + 4, &length, 4);
        return block;
    };

    auto withMagic = [&] (juce::uint32 magic)
    {
        auto block = good;
        std::memcpy (block.getData(), &magic, 4);
        return block;
    };

    // Empty block, header only, zero and negative length, wrong tag, wrong root, and a correct
    // header around cut-off XML: each must leave values, texts and stateVersion as they were.
    const juce::MemoryBlock bad[] = {
        juce::MemoryBlock(),
        juce::MemoryBlock (good.getData(), 8),
        withLength (0),
        withLength (-5),
        withMagic (0x12345678),
        chunkFromXml ("<OTHER><PARAM id=\"threshold_a\" value=\"0\"/></OTHER>"),
        [] { juce::MemoryBlock b; juce::MemoryOutputStream out (b, false); out.writeInt (0x21324356); out.writeInt (10); out.write ("<TEMBRA><P", 10); out.writeByte (0); return b; }(),
    };

    for (const auto& block : bad)
    {
        load (p, block);
        EXPECT_EQ (parameterValues (p), values);
        EXPECT_EQ (p.getUiState(), "ui");
        EXPECT_EQ (p.getUnit2State(), "u2");
        // Still 0 because setKnownState sets values and texts without loading a chunk.
        EXPECT_EQ (p.stateVersion.load(), 0);
    }

    // A null pointer with a nonzero size must be refused too.
    p.setStateInformation (nullptr, 100);
    EXPECT_EQ (p.stateVersion.load(), 0);
}

TEST (StateChunk, DamagedChunksNeverCrashOrLeaveValuesOutOfRange)
{
    TembraProcessor source;
    source.setUiState (R"({"v":1,"pi":3})");
    const auto good = stateOf (source);
    // The fixed seed makes the 400 damaged chunks the same on every run.
    juce::Random random (42);

    const auto check = [] (TembraProcessor& p)
    {
        for (auto* param : p.getParameters())
        {
            const float v = param->getValue();
            ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << param->getName (100);
        }

        for (auto* id : { "threshold_a", "sc_freq_a", "makeup_b", "mix" })
            ASSERT_TRUE (std::isfinite (p.parameters.getRawParameterValue (id)->load()));
    };

    TembraProcessor p;

    for (int i = 0; i < 400; ++i)
    {
        auto block = good;
        auto* bytes = static_cast<char*> (block.getData());

        // Three kinds of damage in turn: cut to a random shorter size, overwrite a few random
        // bytes between the header and the closing zero, or fill the whole block with random bits.
        switch (i % 3)
        {
            case 0: block.setSize ((size_t) random.nextInt ((int) good.getSize())); break;   // truncated
            case 1: for (int k = 0; k < 1 + random.nextInt (8); ++k) bytes[8 + random.nextInt ((int) good.getSize() - 9)] = (char) random.nextInt (256); break;
            default: random.fillBitsRandomly (block.getData(), block.getSize()); break;                           // noise
        }

        // The same processor takes every chunk, so an accepted one changes the state the next
        // starts from; check only requires every value finite and in range.
        load (p, block);
        check (p);
    }

    // Values that are no numbers, or out of range, from a chunk that is otherwise fine.
    load (p, chunkFromXml (R"(<TEMBRA><PARAM id="threshold_a" value="nan"/><PARAM id="sc_freq_a" value="-5"/>)"
                           R"(<PARAM id="makeup_b" value="1e9"/><PARAM id="mix" value="inf"/><NONPARAM unit2="" ui=""/></TEMBRA>)"));
    check (p);
    // -5 Hz clamps to the 30 Hz floor and 1e9 dB to the 22 dB ceiling.
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("sc_freq_a")->load(), 30.0f);
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("makeup_b")->load(), 22.0f);
}

TEST (StateChunk, HostileChunksAreIgnoredOnASmallStack)
{
    TembraProcessor p;
    setKnownState (p);
    const auto values = parameterValues (p);

    struct Case { const char* name; juce::String xml; };

    // Very deep nesting, entities that expand themselves or never end, and 4 MB of escapes: none
    // may exhaust the stack or change the known state.
    const Case cases[] = {
        { "100,000 nested elements", "<TEMBRA>" + tembra::test::nestedElements (100000) + "</TEMBRA>" },
        { "recursive entity", R"(<!DOCTYPE TEMBRA [<!ENTITY x "x&x;">]><TEMBRA><PARAM id="mix" value="&x;"/></TEMBRA>)" },
        { "spinning entity", R"(<!DOCTYPE TEMBRA [<!ENTITY xa ";x;&">]><TEMBRA><PARAM id="mix" value="&xa;"/></TEMBRA>)" },
        { "4 MB of &quot;", "<TEMBRA><NONPARAM unit2=\"\" ui=\"" + juce::String::repeatedString ("&quot;", (4 << 20) / 6) + "\"/></TEMBRA>" },
    };

    for (const auto& c : cases)
    {
        const auto chunk = tembra::test::chunkOfText (c.xml);
        // Every case must finish under finishesOnSmallStack and leave values, texts and
        // stateVersion untouched.
        ASSERT_TRUE (tembra::test::finishesOnSmallStack ([&] { load (p, chunk); })) << c.name;
        EXPECT_EQ (parameterValues (p), values) << c.name;
        EXPECT_EQ (p.getUiState(), "ui") << c.name;
        EXPECT_EQ (p.getUnit2State(), "u2") << c.name;
        EXPECT_EQ (p.stateVersion.load(), 0) << c.name;
    }

    // Texts nested 300,000 deep inside a chunk that is fine: the chunk is taken, both texts read
    // as unreadable (the default rows, the default UI state).
    const auto deep = tembra::test::openBrackets (300000);
    // The chunk is accepted, mix becomes 40 and the unit2 text is stored as written, but reading
    // either text falls back to defaults: preset name "Init" and default rows.
    const auto chunk = tembra::test::chunkOfText (R"(<TEMBRA><PARAM id="mix" value="40"/><NONPARAM unit2=")" + deep + "\" ui=\"" + deep + "\"/></TEMBRA>");
    ASSERT_TRUE (tembra::test::finishesOnSmallStack ([&]
    {
        load (p, chunk);
        loadUiState (p);
    }));

    EXPECT_EQ (p.stateVersion.load(), 1);
    EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("mix")->load(), 40.0f);
    EXPECT_EQ (p.getUnit2State(), deep);
    EXPECT_EQ (p.uiRecord.presetName, "Init");

    std::array<RowSettings, 2> rows;
    // parseUnit2Rows is checked on its own, also under finishesOnSmallStack, and must give default
    // RowSettings.
    ASSERT_TRUE (tembra::test::finishesOnSmallStack ([&] { rows = parseUnit2Rows (deep); }));
    EXPECT_EQ (rows[0].thr, RowSettings().thr);
    EXPECT_EQ (rows[1].release, RowSettings().release);
}

TEST (StateChunk, WhatALoadedChunkLeavesIsSavedToAChunkThatLoadsBack)
{
    // Escaping makes text longer when it is written back (">" becomes "&gt;", a control character
    // "&#1;"): a chunk within the reader's limit could leave a state whose own chunk is past it,
    // and the project saved with it would lose every value on its next load. Such a chunk is not
    // used, as one past the limit is not; the user's next change saves and loads back.
    const auto many = [] (const char* text) { return juce::String::repeatedString (text, 300000); };

    struct Case { const char* name; juce::String xml; };

    const Case cases[] = {
        { "a ui text of 300,000 '>'", R"(<TEMBRA><PARAM id="mix" value="40"/><NONPARAM unit2="" ui=")" + many (">") + R"("/></TEMBRA>)" },
        { "an unknown element", R"(<TEMBRA><PARAM id="mix" value="40"/><EXTRA text=")" + many (">") + R"("/></TEMBRA>)" },
        { "a unit-2 text of 300,000 control characters", R"(<TEMBRA><PARAM id="mix" value="40"/><NONPARAM ui="" unit2=")" + many ("\x01") + R"("/></TEMBRA>)" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TembraProcessor p;
        setKnownState (p);
        const auto chunk = tembra::test::chunkOfText (c.xml);
        // The chunk is within 1 << 20 bytes, so it is refused for the size its saved form would
        // reach.
        ASSERT_LE (chunk.getSize(), (size_t) (1 << 20));
        load (p, chunk);

        // The new edit's save must load back whole into a fresh processor, with ratio_a at 4 and
        // threshold_a at the -20 that setKnownState set.
        setReal (p, "ratio_a", 4.0f);
        TembraProcessor reopened;
        load (reopened, stateOf (p));
        // One accepted load in the reopened processor gives stateVersion 1.
        EXPECT_EQ (reopened.stateVersion.load(), 1);
        EXPECT_EQ (reopened.parameters.getRawParameterValue ("ratio_a")->load(), 4.0f);
        EXPECT_EQ (reopened.parameters.getRawParameterValue ("threshold_a")->load(), -20.0f);
    }
}

TEST (StateChunk, ParametersMissingOrWithoutANumberKeepTheirValues)
{
    TembraProcessor p;
    setReal (p, "threshold_a", -20.0f);
    setReal (p, "mix", 42.0f);
    setReal (p, "character", 3.0f);

    // Each chunk sets threshold_b and leaves mix (and, in the first, threshold_a) without a usable value.
    const char* chunks[] = {
        R"(<TEMBRA><PARAM id="threshold_b" value="-5"/><PARAM id="mix" value="42"/><NONPARAM unit2="" ui=""/></TEMBRA>)",
        R"(<TEMBRA><PARAM id="threshold_b" value="-6"/><PARAM id="mix" value="nan"/><PARAM id="threshold_a" value="-20"/></TEMBRA>)",
        R"(<TEMBRA><PARAM id="threshold_b" value="-7"/><PARAM id="mix" value="-inf"/></TEMBRA>)",
        R"(<TEMBRA><PARAM id="threshold_b" value="-8"/><PARAM id="mix" value="NaN"/><PARAM id="mix" value=""/></TEMBRA>)",
        R"(<TEMBRA><PARAM id="threshold_b" value="-9"/><PARAM id="mix" value="half"/></TEMBRA>)",
        R"(<TEMBRA><PARAM id="threshold_b" value="-10"/><PARAM id="mix"/></TEMBRA>)",
    };

    const auto before = parameterValues (p);
    // threshold_b runs -5, -6 ... -10, one value per chunk, each matching the chunk's text.
    float thresholdB = -5.0f;

    for (const auto* xml : chunks)
    {
        SCOPED_TRACE (xml);
        load (p, chunkFromXml (xml));
        EXPECT_FLOAT_EQ (p.parameters.getRawParameterValue ("threshold_b")->load(), thresholdB);
        thresholdB -= 1.0f;

        // Everything but threshold_b keeps its value to the bit, in the host's and the engine's view.
        auto values = parameterValues (p);
        // Index 8 is where threshold_b sits in getParameters(), so only that slot is copied from
        // before.
        values[8] = before[8];
        EXPECT_EQ (values, before);
        EXPECT_EQ (p.parameters.getRawParameterValue ("threshold_a")->load(), -20.0f);
        EXPECT_EQ (p.parameters.getRawParameterValue ("mix")->load(), 42.0f);
        EXPECT_EQ (p.parameters.getRawParameterValue ("character")->load(), 3.0f);
    }

    // A value kept this way is saved with the others.
    auto xml = juce::AudioProcessor::getXmlFromBinary (stateOf (p).getData(), (int) stateOf (p).getSize());
    ASSERT_NE (xml, nullptr);
    // Even after chunks without NONPARAM or most PARAMs, the save writes all 33 elements with the
    // kept values.
    EXPECT_EQ (xml->getNumChildElements(), 33);
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "mix")->getDoubleAttribute ("value"), 42.0);
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "threshold_a")->getDoubleAttribute ("value"), -20.0);
}

TEST (StateChunk, SaveAndLoadFromTwoThreadsAtOnce)
{
    TembraProcessor p;
    const auto chunk = stateOf (p);
    std::atomic<bool> stop { false };

    // stop is atomic, so the loader sees the flag this thread sets after its 300 saves.
    std::thread loader ([&] { while (! stop) load (p, chunk); });

    for (int i = 0; i < 300; ++i)
    {
        const auto saved = stateOf (p);
        // Each save taken during the loads must still parse as XML, so saving never catches a
        // half-written state.
        ASSERT_NE (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()), nullptr);
    }

    stop = true;
    loader.join();
}

TEST (Unit2Rows, ReadingRules)
{
    struct Case { const char* json; int row; RowSettings expected; };
    const RowSettings defaults;

    const auto with = [&] (auto change) { auto r = defaults; change (r); return r; };

    // ratio 7 clamps to 5 and 2.9 truncates to 2; freq 10 and 300 clamp to 30 and 250 Hz; attack
    // -3 clamps to 0; "hpf":0.5 is not a boolean, so hpf keeps its default; "sys":0 reads as
    // false.
    const Case cases[] = {
        { R"([{"thr":-20,"ratio":7,"freq":10}])", 0, with ([] (auto& r) { r.thr = -20; r.ratio = 5; r.freq = 30; }) },
        { R"([{"thr":-20,"ratio":7,"freq":10}])", 1, defaults },
        { R"([{"ratio":2.9,"hpf":0.5}])", 0, with ([] (auto& r) { r.ratio = 2; }) },
        { R"([{"hpf":true,"sys":0}])", 0, with ([] (auto& r) { r.hpf = true; r.sys = false; }) },
        { R"([{}, {"attack":-3,"release":0,"mkp":4.5,"freq":300}])", 1, with ([] (auto& r) { r.attack = 0; r.release = 0; r.mkp = 4.5f; r.freq = 250; }) },
        // Out-of-range levels are clamped to the parameters' ranges; non-numbers keep the defaults.
        { R"([{"thr":-500,"mkp":300}])", 0, with ([] (auto& r) { r.thr = -38; r.mkp = 22; }) },
        { R"([{"thr":"abc","mkp":null}])", 0, with ([] (auto& r) { r.thr = 0; r.mkp = 0; }) },
        { "", 0, defaults },
        { "not json", 0, defaults },
        { R"({"thr":-20})", 0, defaults },
        { R"([5, {"thr":1}])", 0, defaults },
        { R"([5, {"thr":1}])", 1, with ([] (auto& r) { r.thr = 1; }) },
        { R"([{"thr":1e999}])", 0, defaults },
    };

    for (const auto& c : cases)
    {
        const auto rows = parseUnit2Rows (c.json);
        const auto& r = rows[(size_t) c.row];
        const auto& e = c.expected;
        EXPECT_TRUE (r.thr == e.thr && r.mkp == e.mkp && r.ratio == e.ratio && r.attack == e.attack && r.release == e.release
                     && r.hpf == e.hpf && r.freq == e.freq && r.sys == e.sys) << c.json << " row " << c.row;
    }
}
