/*
 * Checks the parameter layout that TembraProcessor publishes to the host: the order, IDs, names
 * and step counts of all 32 parameters, their defaults with the text and unit label each one
 * shows, and the free mapping and text functions from ParameterLayout.h. Each test builds its own
 * processor, so no state is shared between tests. The mapping test traces the break points of the
 * threshold, make-up and sidechain-frequency curves and checks that every curve and its inverse
 * give back the input.
 */
#include "engine/ParameterLayout.h"
#include "engine/TembraProcessor.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace tembra;

TEST (ParameterLayout, HostSeesThe32ParametersInOrderWithTheirNames)
{
    // A choice count of 0 marks a continuous parameter, so its step count goes unchecked.
    struct Expected { const char* id; const char* name; int choices; };
    const Expected table[] = {
        { "threshold_a", "Threshold A", 0 }, { "ratio_a", "Ratio A", 6 }, { "attack_a", "Attack A", 6 },
        { "release_a", "Release A", 6 }, { "makeup_a", "Make-Up A", 0 }, { "sc_hpf_a", "SC HPF A", 2 },
        { "sc_freq_a", "SC HPF Freq A", 0 }, { "system_a", "System A In", 2 },
        { "threshold_b", "Threshold B", 0 }, { "ratio_b", "Ratio B", 6 }, { "attack_b", "Attack B", 6 },
        { "release_b", "Release B", 6 }, { "makeup_b", "Make-Up B", 0 }, { "sc_hpf_b", "SC HPF B", 2 },
        { "sc_freq_b", "SC HPF Freq B", 0 }, { "system_b", "System B In", 2 },
        { "stereo_link_ui", "Stereo / Mono", 2 }, { "mix", "Mix", 0 }, { "output", "Output", 0 },
        { "character", "Character", 4 }, { "power", "Power", 2 }, { "bypass_lm", "Bypass (Level Matched)", 2 },
        { "oversampling", "Oversampling", 5 }, { "stereo_mode", "Stereo Mode", 2 }, { "link", "Stereo Link", 0 },
        { "ext_sc", "External Sidechain", 2 }, { "listen", "Listen", 3 }, { "auto_gain", "Auto Gain", 2 },
        { "breathe", "Breathe", 0 }, { "unit", "Unit", 4 }, { "dual_unit", "Dual Unit", 3 }, { "unit_link", "Unit Link", 2 },
    };

    TembraProcessor processor;
    const auto& params = processor.getParameters();
    ASSERT_EQ (params.size(), 32);

    for (int i = 0; i < 32; ++i)
    {
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, table[i].id) << i;
        EXPECT_EQ (p->getName (100), table[i].name) << i;
        EXPECT_EQ (p->getVersionHint(), 1);
        // The free parameterIds() list must give the same order the host sees.
        EXPECT_EQ (parameterIds()[i], table[i].id);

        if (table[i].choices > 0)
        {
            // For a choice parameter the host's step count is its number of choices, for example 6
            // for the ratios.
            EXPECT_EQ (p->getNumSteps(), table[i].choices) << table[i].id;
        }
    }
}

TEST (ParameterLayout, DefaultsTextsAndLabels)
{
    TembraProcessor processor;
    auto& tree = processor.parameters;

    struct Case { const char* id; float realDefault; const char* text; const char* label; };
    // For a choice parameter, realDefault is the default choice index: ratio_a at index 1 shows
    // "2:1", and release_a at index 5 shows "Auto".
    const Case cases[] = {
        { "threshold_a", -10.0f, "-10.0", "dB" }, { "makeup_b", 5.0f, "5.0", "dB" }, { "sc_freq_a", 90.0f, "90", "Hz" },
        { "mix", 100.0f, "100", "%" }, { "output", 0.0f, "0.0", "dB" }, { "link", 100.0f, "100", "%" },
        { "breathe", 0.0f, "0", "%" }, { "ratio_a", 1.0f, "2:1", "" }, { "attack_b", 3.0f, "3 ms", "" },
        { "release_a", 5.0f, "Auto", "" }, { "character", 1.0f, "Gloss", "" }, { "oversampling", 1.0f, "2x", "" },
        { "unit", 0.0f, "#0412 Reference", "" }, { "dual_unit", 0.0f, "Off", "" }, { "listen", 0.0f, "Off", "" },
        { "stereo_mode", 0.0f, "L/R", "" },
    };

    for (const auto& c : cases)
    {
        auto* p = tree.getParameter (c.id);
        EXPECT_FLOAT_EQ (tree.getRawParameterValue (c.id)->load(), c.realDefault) << c.id;
        EXPECT_EQ (p->getCurrentValueAsText(), c.text) << c.id;
        EXPECT_EQ (p->getLabel(), c.label) << c.id;
    }

    // These switches start on (1) and the four below start off (0).
    for (auto* id : { "power", "system_a", "system_b", "stereo_link_ui", "unit_link" })
        EXPECT_FLOAT_EQ (tree.getRawParameterValue (id)->load(), 1.0f) << id;

    for (auto* id : { "bypass_lm", "sc_hpf_a", "ext_sc", "auto_gain" })
        EXPECT_FLOAT_EQ (tree.getRawParameterValue (id)->load(), 0.0f) << id;
}

TEST (ParameterLayout, MappingFunctionsAndTheirBreakPoints)
{
    // The break points that the threshold curve passes through: 0.25 gives -20 dB, 0.5 gives -10
    // dB and 0.85 gives +4 dB, between the ends at -38 and +10 dB.
    EXPECT_FLOAT_EQ (thresholdFrom0To1 (-38, 10, 0.0f), -38.0f);
    EXPECT_FLOAT_EQ (thresholdFrom0To1 (-38, 10, 0.25f), -20.0f);
    EXPECT_FLOAT_EQ (thresholdFrom0To1 (-38, 10, 0.5f), -10.0f);
    EXPECT_FLOAT_EQ (thresholdFrom0To1 (-38, 10, 0.85f), 4.0f);
    EXPECT_FLOAT_EQ (thresholdFrom0To1 (-38, 10, 1.0f), 10.0f);
    EXPECT_FLOAT_EQ (thresholdTo0To1 (-38, 10, -20.0f), 0.25f);
    EXPECT_FLOAT_EQ (thresholdTo0To1 (-38, 10, 4.0f), 0.85f);
    EXPECT_FLOAT_EQ (thresholdTo0To1 (-38, 10, -10.0f), 0.5f);

    EXPECT_FLOAT_EQ (makeupFrom0To1 (0, 22, 0.5f), 6.0f);
    EXPECT_FLOAT_EQ (makeupFrom0To1 (0, 22, 1.0f), 22.0f);
    // Below 0.5 the make-up curve runs straight from 0 to 6 dB, so 5 dB lies at 5/6 of 0.5, which
    // is 5/12.
    EXPECT_FLOAT_EQ (makeupTo0To1 (0, 22, 5.0f), 5.0f / 12.0f);
    EXPECT_FLOAT_EQ (makeupTo0To1 (0, 22, 6.0f), 0.5f);

    // The sidechain frequency is logarithmic, log(f/30)/log(250/30): 90 Hz gives ln 3 / ln(25/3),
    // about 0.518, and the midpoint is 30·√(25/3), about 86.6 Hz.
    EXPECT_NEAR (scFreqTo0To1 (30, 250, 90.0f), std::log (3.0) / std::log (25.0 / 3.0), 1e-6);
    EXPECT_NEAR (scFreqFrom0To1 (30, 250, 0.5f), 86.6, 0.05);

    // Every piece maps back to where it came from.
    for (float x = 0.0f; x <= 1.0f; x += 0.01f)
    {
        // x gains a little error as 0.01 is added again and again, so the checks allow 1e-5 and
        // not an exact match.
        EXPECT_NEAR (thresholdTo0To1 (-38, 10, thresholdFrom0To1 (-38, 10, x)), x, 1e-5);
        EXPECT_NEAR (makeupTo0To1 (0, 22, makeupFrom0To1 (0, 22, x)), x, 1e-5);
        EXPECT_NEAR (scFreqTo0To1 (30, 250, scFreqFrom0To1 (30, 250, x)), x, 1e-5);
    }

    TembraProcessor processor;
    // The normalised defaults follow from the curves above: -10 dB gives 0.5, 5 dB gives 5/12, and
    // 90 Hz gives about 0.5181.
    EXPECT_FLOAT_EQ (processor.parameters.getParameter ("threshold_a")->getValue(), 0.5f);
    EXPECT_FLOAT_EQ (processor.parameters.getParameter ("makeup_a")->getValue(), 5.0f / 12.0f);
    EXPECT_NEAR (processor.parameters.getParameter ("sc_freq_b")->getValue(), 0.5181, 1e-4);
}

TEST (ParameterLayout, ValueTextsRoundHalvesToEven)
{
    // A value exactly halfway rounds to the even neighbour: 99.5 becomes 100 but 98.5 becomes 98.
    EXPECT_EQ (integerText (99.5f, 0), "100");
    EXPECT_EQ (integerText (98.5f, 0), "98");
    EXPECT_EQ (integerText (90.0f, 0), "90");
    EXPECT_EQ (oneDecimalText (-10.0f, 0), "-10.0");
    EXPECT_EQ (oneDecimalText (5.0f, 0), "5.0");
    // One decimal place is kept, so -37.96 rounds to -38.0.
    EXPECT_EQ (oneDecimalText (-37.96f, 0), "-38.0");
}
