// Finding the current preset again by its name after the library changed under the UI state, and
// which preset SAVE may overwrite.
#include "presets/CurrentPreset.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

using namespace tembra;

namespace
{
    struct CurrentPreset : ::testing::Test
    {
        CurrentPreset()
        {
            test::resetProductFolder();

            for (const auto* name : { "A", "B", "Init Copy" })
            {
                Preset preset;
                preset.name = name;
                juce::String error;
                EXPECT_TRUE (library.saveUserPreset (preset, -1, error));
            }
        }

        ~CurrentPreset() override { test::resetProductFolder(); }

        UiState record (int index, const juce::String& name)
        {
            UiState r;
            r.presetIndex = index;
            r.presetName = name;
            return r;
        }

        PresetLibrary library;
    };
}

TEST_F (CurrentPreset, FoundAgainByName)
{
    const int a = library.indexOf ("A", true), b = library.indexOf ("B", true);

    const struct { int index; const char* name; int found; bool changed; } cases[] = {
        { b, "B", b, false },               // still right
        { a, "B", b, true },                // B moved
        { 99, "B", b, true },               // out of range
        { a, "Drum Bus \xc2\xb7 Glue", 1, true },   // a factory name
        { a, "Gone", -1, true },            // another user preset's index, and no preset of the name
        { 0, "Gone", 0, false },            // a deleted preset's record keeps preset 0
        { -1, "Gone", -1, false },
    };

    for (const auto& c : cases)
    {
        auto r = record (c.index, juce::String::fromUTF8 (c.name));
        EXPECT_EQ (findCurrentPresetAgain (r, library), c.changed) << c.index << " " << c.name;
        EXPECT_EQ (r.presetIndex, c.found) << c.index << " " << c.name;
        EXPECT_EQ (r.presetName, juce::String::fromUTF8 (c.name));
    }
}

TEST_F (CurrentPreset, SaveOverwritesOnlyTheUserPresetItNames)
{
    const int a = library.indexOf ("A", true);

    EXPECT_EQ (overwritableUserPreset (record (a, "A"), library), a);
    EXPECT_EQ (overwritableUserPreset (record (a, "B"), library), -1);        // a stale index
    EXPECT_EQ (overwritableUserPreset (record (a, "My File"), library), -1);  // a preset file's name
    EXPECT_EQ (overwritableUserPreset (record (0, "Init"), library), -1);     // factory
    EXPECT_EQ (overwritableUserPreset (record (99, "A"), library), -1);
}
