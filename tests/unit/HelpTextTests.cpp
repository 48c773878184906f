// The overlay's help texts: which help row a control key finds, the tables' contents, and where
// bubbles and description labels are placed.
#include "editor/HelpText.h"
#include "presets/Snapshot.h"

#include <gtest/gtest.h>

using namespace tembra::ui;

TEST (HelpText, HelpForFindsTheRowOfEveryControlKey)
{
    const struct { const char* key; const char* title; } cases[] = {
        { "threshold_a", "THRESHOLD" }, { "threshold_b", "THRESHOLD" }, { "scfreq_a", "SC HPF FREQUENCY" },
        { "ratio_b", "RATIO" }, { "mix", "MIX" }, { "output", "OUTPUT" },
        { "sys_a", "SYSTEM A" }, { "sys_b", "SYSTEM B" }, { "sc_a", "SC HPF A" }, { "sc_b", "SC HPF B" },
        { "stereo", "STEREO / MONO" }, { "power", "POWER" }, { "drive", "DRIVE" },
        { "character", "CHARACTER" }, { "chr_0", "CHARACTER" }, { "chr_3", "CHARACTER" },
        { "os", "OVERSAMPLING" }, { "lis", "LISTEN" }, { "ext", "EXT SC" }, { "ag", "AUTO GAIN" },
        { "link", "STEREO LINK" }, { "breathe", "BREATHE" }, { "sm", "STEREO MODE" },
        { "sc_freq_a", nullptr },   // the parameter ID, not the control key
        { "os:3", nullptr },        // a strip cell's name, not its control key
        { "Threshold_a", nullptr },  // keys compare case-sensitively
        { "", nullptr }, { "_a", nullptr }, { "sys", nullptr },
    };

    for (const auto& c : cases)
    {
        const auto* row = helpText::helpFor (c.key);
        EXPECT_STREQ (row != nullptr ? row->title : nullptr, c.title) << c.key;
    }

    // Every knob and toggle of the panel has help.
    for (int k = 0; k < tembra::kNumKnobs; ++k)
        EXPECT_NE (helpText::helpFor (tembra::kKnobKeys[k]), nullptr) << tembra::kKnobKeys[k];
    for (int t = 0; t < tembra::kNumToggles; ++t)
        EXPECT_NE (helpText::helpFor (tembra::kToggleKeys[t]), nullptr) << tembra::kToggleKeys[t];
}

TEST (HelpText, TablesHoldTheTextsWhole)
{
    const auto& rows = helpText::helpRows();
    EXPECT_STREQ (rows.front().key, "threshold");
    EXPECT_STREQ (rows.back().key, "sm");
    EXPECT_EQ (juce::String::fromUTF8 (rows[0].text),
               juce::String::fromUTF8 (u8"Level where compression starts, −38 … +10 dB. The middle (−20 … +4 dB) is spread out for fine setting."));
    EXPECT_EQ (juce::String::fromUTF8 (rows[0].hint),
               juce::String::fromUTF8 (u8"Drag: adjust · Shift: fine · Double-click: type a value · Ctrl/Alt-click: default"));
    EXPECT_STREQ (helpText::helpFor ("drive")->hint, "");
    EXPECT_STREQ (helpText::helpFor ("sm")->hint, "");

    const auto& labels = helpText::descriptionRows();
    EXPECT_STREQ (labels.front().key, "threshold_a");
    EXPECT_EQ (labels.front().offset, -62.0f);
    EXPECT_STREQ (labels[10].key, "character");
    EXPECT_EQ (labels[10].offset, -104.0f);
    EXPECT_STREQ (labels.back().key, "power");
    EXPECT_EQ (labels.back().offset, 56.0f);
}

TEST (HelpText, BubbleLayoutAndPlacement)
{
    const auto layout = helpText::bubbleLayout (*helpText::helpFor ("threshold_a"));
    EXPECT_LE (layout.getWidth(), helpText::bubbleTextWidth);
    EXPECT_GT (layout.getWidth(), 200.0f);    // the long text fills the lines
    EXPECT_GE (layout.getNumLines(), 4);      // title, wrapped text, wrapped hint

    // A row without a hint lays out one line shorter than the same text with one.
    const auto withoutHint = helpText::bubbleLayout (*helpText::helpFor ("drive"));
    EXPECT_EQ (withoutHint.getNumLines(), 2);

    // No wrapped line starts with a unit cut off from its number ("0 %: off." in BREATHE's text).
    for (const auto& row : helpText::helpRows())
    {
        const auto full = juce::String::fromUTF8 (row.title) + "\n" + juce::String::fromUTF8 (row.text)
                        + (*row.hint != 0 ? "\n" + juce::String::fromUTF8 (row.hint) : juce::String());
        const auto rowLayout = helpText::bubbleLayout (row);

        for (int i = 0; i < rowLayout.getNumLines(); ++i)
        {
            const auto lineText = full.substring (rowLayout.getLine (i).stringRange.getStart()).trimStart();
            EXPECT_FALSE (lineText.startsWith ("%") || lineText.startsWith ("dB") || lineText.startsWith ("Hz"))
                << row.key << ": " << lineText;
        }
    }

    const juce::Rectangle<float> overlay (0, 0, 960, 560);
    const struct { const char* what; juce::Rectangle<float> control; float w, h; juce::Rectangle<float> expected; } cases[] = {
        { "below, centred", { 400, 100, 80, 80 }, 200, 60, { 326, 188, 228, 80 } },
        { "near the bottom: above", { 400, 480, 80, 80 }, 200, 60, { 326, 392, 228, 80 } },
        { "near the left edge", { 0, 100, 50, 50 }, 200, 60, { 6, 158, 228, 80 } },
        { "near the right edge", { 930, 100, 30, 30 }, 200, 60, { 726, 138, 228, 80 } },
        { "wide text: at most 296", { 400, 100, 80, 80 }, 268, 60, { 292, 188, 296, 80 } },
        { "unknown control at the origin", { 0, 0, 0, 0 }, 200, 60, { 6, 8, 228, 80 } },
        { "tall bubble: never above the top", { 400, 40, 80, 80 }, 200, 480, { 326, 4, 228, 500 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (helpText::bubbleBounds (c.control, c.w, c.h, overlay), c.expected) << c.what;
}

TEST (HelpText, DescriptionLabelsStayInsideThePanel)
{
    const auto& threshold = helpText::descriptionRows()[0];
    const auto layout = helpText::descriptionLayout (threshold);
    EXPECT_LE (layout.getWidth(), helpText::labelWidth);
    EXPECT_EQ (layout.getNumLines(), 2);

    const juce::Rectangle<float> panel (0, 40, 960, 443);
    const float k = 960.0f / 1214.0f;

    // THRESHOLD A sits near the top: 62 art units above its centre would leave the panel.
    EXPECT_EQ (helpText::descriptionTop (threshold, { 60, 69, 63, 63 }, 30, k, panel), 42.0f);
    // OUTPUT (62 below) near the bottom is held 2 pixels above the panel's bottom edge.
    EXPECT_EQ (helpText::descriptionTop (helpText::descriptionRows()[6], { 800, 440, 40, 40 }, 30, k, panel), 451.0f);
    // In the open: centred on centre + offset · k.
    EXPECT_FLOAT_EQ (helpText::descriptionTop (helpText::descriptionRows()[6], { 800, 200, 40, 40 }, 30, k, panel),
                     220.0f + 62.0f * k - 15.0f);
}
