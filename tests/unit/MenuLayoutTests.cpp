// Geometry of the editor's own menus: the shared row height, the size from the widest row, and which
// row and inline choice a click lands on.
#include "editor/popups/MenuLayout.h"

#include <gtest/gtest.h>

using namespace tembra::ui;

namespace
{
    juce::Array<MenuItem> plainRows (int count, int separators = 0)
    {
        juce::Array<MenuItem> rows;
        for (int i = 0; i < count; ++i)
            rows.add (MenuItem::makeCommand ("Row " + juce::String (i), {}, [] {}));
        for (int i = 0; i < separators; ++i)
            rows.add (MenuItem::makeSeparator());
        return rows;
    }
}

TEST (MenuLayout, RowHeightSharesTheAvailableHeight)
{
    // H − 60 = 500 available: 488 after the padding.
    EXPECT_EQ (menuLayout::rowHeight (plainRows (18), 500.0f), 26.0f);   // floor (488 / 18) = 27, clamped
    EXPECT_EQ (menuLayout::rowHeight (plainRows (25), 500.0f), 21.0f);   // 19, clamped
    EXPECT_EQ (menuLayout::rowHeight (plainRows (20), 500.0f), 24.0f);   // floor (24.4)
    EXPECT_EQ (menuLayout::rowHeight (plainRows (19, 4), 500.0f), 23.0f); // floor ((488 − 36) / 19)
    EXPECT_EQ (menuLayout::rowHeight ({}, 500.0f), 26.0f);
    EXPECT_EQ (menuLayout::rowHeight (plainRows (0, 3), 0.0f), 21.0f);
}

TEST (MenuLayout, SizeFollowsTheWidestRow)
{
    auto rows = plainRows (3, 1);
    auto size = menuLayout::size (rows, 24.0f, 290.0f);
    EXPECT_EQ (size.x, 290);                      // short rows keep the minimum width
    EXPECT_EQ (size.y, 6 + 3 * 24 + 9 + 6);

    const auto label = menuLayout::labelFont(), detail = menuLayout::detailFont();
    MenuItem wide;
    wide.label = "A rather long label for a menu row";
    wide.detail = "detail text";
    rows.add (wide);
    size = menuLayout::size (rows, 24.0f, 100.0f);
    EXPECT_EQ (size.x, (int) (menuLayout::textWidth (label, wide.label) + menuLayout::textWidth (detail, wide.detail) + 64.0f));

    // Choices count as their joined text plus 20, in place of the detail.
    MenuItem choices;
    choices.label = "Oversampling";
    choices.detail = "ignored when there are choices, however long this detail is";
    choices.choices = { "1x", "2x", "4x", "8x", "16x" };
    size = menuLayout::size ({ choices }, 24.0f, 10.0f);
    EXPECT_EQ (menuLayout::joinedChoices (choices), juce::String::fromUTF8 (u8"1x · 2x · 4x · 8x · 16x"));
    EXPECT_EQ (size.x, (int) (menuLayout::textWidth (label, "Oversampling")
                              + menuLayout::textWidth (detail, menuLayout::joinedChoices (choices)) + 20.0f + 64.0f));
    EXPECT_EQ (size.y, 6 + 24 + 6);
}

TEST (MenuLayout, ClickedRowSkipsWhatCannotBeClicked)
{
    juce::Array<MenuItem> rows;
    rows.add (MenuItem::makeHeader ("TITLE"));                  // 6 .. 30
    rows.add (MenuItem::makeCommand ("One", {}, [] {}));        // 30 .. 54
    rows.add (MenuItem::makeSeparator());                       // 54 .. 63
    auto disabled = MenuItem::makeCommand ("Off", {}, [] {});   // 63 .. 87
    disabled.enabled = false;
    rows.add (disabled);
    MenuItem noAction;                                          // 87 .. 111
    noAction.label = "Nothing";
    rows.add (noAction);
    rows.add (MenuItem::makeCommand ("Two", {}, [] {}));        // 111 .. 135

    const float width = 200.0f;
    const struct { float x, y; int row; } cases[] = {
        { 100, 10, -1 }, { 100, 30, 1 }, { 100, 53.9f, 1 }, { 100, 54, -1 }, { 100, 62, -1 },
        { 100, 70, -1 }, { 100, 90, -1 }, { 100, 111, 5 }, { 100, 134.9f, 5 }, { 100, 135, -1 },
        { 3.9f, 40, -1 }, { 4, 40, 1 }, { 195.9f, 40, 1 }, { 196, 40, -1 }, { 100, 2, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (menuLayout::clickedRow (rows, 24.0f, width, { c.x, c.y }), c.row) << c.x << ", " << c.y;
}

TEST (MenuLayout, ChoicesSitRightAlignedAndAreHitWithAMargin)
{
    MenuItem row;
    row.choices = { "100", "125", "150", "200 %" };
    const float width = 300.0f;
    const auto rects = menuLayout::choiceRects (row, 50.0f, 24.0f, width);
    ASSERT_EQ (rects.size(), 4);

    // The last choice ends at the text column's right edge; each choice ends where " · " begins.
    const float gap = menuLayout::textWidth (menuLayout::detailFont(), menuLayout::choiceSeparator());
    EXPECT_FLOAT_EQ (rects[3].getRight(), width - 14.0f);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FLOAT_EQ (rects[i].getRight() + gap, rects[i + 1].getX()) << i;
        EXPECT_FLOAT_EQ (rects[i].getWidth(), menuLayout::textWidth (menuLayout::detailFont(), row.choices[i]));
    }
    for (const auto& r : rects)
        EXPECT_EQ (r.getY(), 50.0f);

    EXPECT_EQ (menuLayout::choiceAt (rects, rects[2].getCentre()), 2);
    EXPECT_EQ (menuLayout::choiceAt (rects, { rects[0].getX() - 3.9f, 60.0f }), 0);   // within the 4-pixel margin
    EXPECT_EQ (menuLayout::choiceAt (rects, { rects[0].getX() - 4.1f, 60.0f }), -1);
    EXPECT_EQ (menuLayout::choiceAt (rects, { 20.0f, 60.0f }), -1);                  // the row's label
    EXPECT_EQ (menuLayout::choiceAt ({}, { 20.0f, 60.0f }), -1);                     // nothing painted yet

    // Where two widened rectangles overlap (the gap is narrower than 8), the later choice wins.
    EXPECT_EQ (menuLayout::choiceAt (rects, { rects[1].getRight() + gap / 2.0f, 60.0f }), 2);
}
