// The undo history's rows, read from an undo manager in various states: how many past and future
// steps show, which is current, how labels split into description and time, and what a click on a
// row undoes or redoes.
#include "editor/UndoHistory.h"
#include "support/MenuTestSupport.h"

#include <gtest/gtest.h>

using namespace tembra::ui;
using tembra::test::describeRow;
using tembra::test::describeRows;

namespace
{
    /** An undo step that only counts how often it was done and undone. */
    struct CountingAction : juce::UndoableAction
    {
        explicit CountingAction (int& n) : net (n) {}
        bool perform() override { ++net; return true; }
        bool undo() override { --net; return true; }
        int getSizeInUnits() override { return 1; }
        int& net;
    };

    /** An undo manager holding `steps` transactions named "Step 1\t10:01" and so on (the oldest
        first), of which the newest `undone` have been undone. */
    struct History
    {
        History (int steps, int undone)
        {
            for (int i = 1; i <= steps; ++i)
            {
                manager.beginNewTransaction();
                manager.perform (new CountingAction (net), "Step " + juce::String (i) + "\t10:" + juce::String (i).paddedLeft ('0', 2));
            }

            for (int i = 0; i < undone; ++i)
                manager.undo();
        }

        juce::UndoManager manager { 0, 64 };
        int net = 0;   // steps applied
    };
}

TEST (UndoHistory, LabelsSplitAtTheLastTab)
{
    const struct { const char* label; const char* description; const char* time; } cases[] = {
        { "THRESHOLD A  -10.0 dB \xe2\x86\x92 -8.0 dB\t14:05", "THRESHOLD A  -10.0 dB \xe2\x86\x92 -8.0 dB", "14:05" },
        { "Preset: Drum\tBus\t09:30", "Preset: Drum\tBus", "09:30" },   // a tab inside a preset name
        { "No tab at all", "No tab at all", "" },
        { "Trailing tab\t", "Trailing tab", "" },
        { "\t12:00", "", "12:00" },
        { "", "", "" },
    };

    for (const auto& c : cases)
    {
        const auto parts = undoHistory::splitLabel (juce::String::fromUTF8 (c.label));
        EXPECT_EQ (parts.description, juce::String::fromUTF8 (c.description)) << c.label;
        EXPECT_EQ (parts.time, juce::String (c.time)) << c.label;
    }
}

TEST (UndoHistory, RowsForUndoStates)
{
    const struct { int steps, undone; juce::StringArray expected; } cases[] = {
        { 0, 0, { "#UNDO HISTORY", "-Nothing to undo yet" } },
        { 1, 0, { "#UNDO HISTORY", "*Step 1|10:01" } },
        { 1, 1, { "#UNDO HISTORY", "~Step 1|10:01" } },
        { 3, 1, { "#UNDO HISTORY", "~Step 3|10:03", "*Step 2|10:02", "Step 1|10:01" } },
        // Ten steps, three undone: the farthest future step first, then the seven past ones.
        { 10, 3, { "#UNDO HISTORY", "~Step 10|10:10", "~Step 9|10:09", "~Step 8|10:08", "*Step 7|10:07",
                   "Step 6|10:06", "Step 5|10:05", "Step 4|10:04", "Step 3|10:03", "Step 2|10:02", "Step 1|10:01" } },
        // At most five future steps, the nearest five.
        { 8, 7, { "#UNDO HISTORY", "~Step 6|10:06", "~Step 5|10:05", "~Step 4|10:04", "~Step 3|10:03", "~Step 2|10:02",
                  "*Step 1|10:01" } },
    };

    for (const auto& c : cases)
    {
        History history (c.steps, c.undone);
        EXPECT_EQ (describeRows (undoHistory::rows (history.manager)), c.expected) << c.steps << " steps, " << c.undone << " undone";
    }

    // Twenty steps and nothing to redo: the header and the seventeen newest steps.
    History twenty (20, 0);
    const auto rows = undoHistory::rows (twenty.manager);
    ASSERT_EQ (rows.size(), 18);
    EXPECT_EQ (describeRow (rows[1]), "*Step 20|10:20");
    EXPECT_EQ (describeRow (rows[17]), "Step 4|10:04");

    // Five future steps leave room for twelve past ones.
    History mixed (30, 6);
    const auto mixedRows = undoHistory::rows (mixed.manager);
    ASSERT_EQ (mixedRows.size(), 18);
    EXPECT_EQ (describeRow (mixedRows[1]), "~Step 29|10:29");
    EXPECT_EQ (describeRow (mixedRows[6]), "*Step 24|10:24");
    EXPECT_EQ (describeRow (mixedRows[17]), "Step 13|10:13");

    // A tab inside a description keeps the whole description on the left.
    juce::UndoManager manager;
    int net = 0;
    manager.perform (new CountingAction (net), "Preset: Drum\tBus\t09:30");
    EXPECT_EQ (describeRows (undoHistory::rows (manager)), (juce::StringArray { "#UNDO HISTORY", "*Preset: Drum\tBus|09:30" }));
}

TEST (UndoHistory, ClicksUndoAndRedoUpToTheClickedStep)
{
    int changes = 0;
    const auto click = [&changes] (History& history, int rowIndex)
    {
        const auto rows = undoHistory::rows (history.manager, [&changes] { ++changes; });
        ASSERT_TRUE (rows[rowIndex].enabled && rows[rowIndex].action != nullptr);
        rows[rowIndex].action (-1);
    };

    // Ten steps, three undone (seven applied).
    {
        History history (10, 3);
        click (history, 2);   // the second future row redoes two steps
        EXPECT_EQ (history.net, 9);
        EXPECT_EQ (changes, 1);
    }
    {
        History history (10, 3);
        click (history, 6);   // the third past row undoes two steps
        EXPECT_EQ (history.net, 5);
        EXPECT_EQ (history.manager.getUndoDescriptions()[0], "Step 5\t10:05");
    }
    {
        History history (10, 3);
        click (history, 1);   // the farthest future row redoes all three
        EXPECT_EQ (history.net, 10);
        EXPECT_FALSE (history.manager.canRedo());
    }
    {
        History history (10, 3);
        changes = 0;
        click (history, 4);   // the current row changes nothing
        EXPECT_EQ (history.net, 7);
        EXPECT_EQ (changes, 0);
    }

    // The header and "Nothing to undo yet" are not clickable.
    History empty (0, 0);
    const auto rows = undoHistory::rows (empty.manager);
    EXPECT_TRUE (rows[0].header);
    EXPECT_FALSE (rows[1].enabled);
}
