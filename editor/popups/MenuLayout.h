#pragma once

#include "editor/popups/MenuItem.h"

#include <juce_graphics/juce_graphics.h>

namespace tembra::ui
{
    /** The geometry of the editor's own menus (MenuPopup): row height, size, and which row and which
        inline choice lie under a point. Pure functions of the rows, shared by painting and clicking;
        they measure text with the kit's fonts, so call them on the message thread. */
    namespace menuLayout
    {
        inline constexpr float padding = 6.0f;           ///< above the first row and below the last
        inline constexpr float separatorHeight = 9.0f;
        inline constexpr float minRowHeight = 21.0f, maxRowHeight = 26.0f;
        inline constexpr float textLeft = 14.0f;         ///< the text column starts here ...
        inline constexpr float textRightMargin = 14.0f;  ///< ... and ends this far from the right edge
        inline constexpr float hoverInset = 4.0f;        ///< rows react from here to width − 4

        juce::Font labelFont();
        juce::Font detailFont();

        /** Width of one line of text in a font (as the menus measure and lay out their texts). */
        float textWidth (const juce::Font& font, const juce::String& text);

        /** The choices of a row as drawn between them: "1× · 2× · 4×". */
        juce::String joinedChoices (const MenuItem& row);

        /** The height of every row that is not a separator: the rows share availableHeight (less the
            padding and the separators) evenly, whole pixels, kept within 21 to 26. */
        float rowHeight (const juce::Array<MenuItem>& rows, float availableHeight);

        /** The menu's size: at least minWidth, and wide enough for every row's label, its detail or
            joined choices (plus 20), and 64 pixels of margins and gap; the rows' heights and the
            padding high. Whole pixels (truncated). */
        juce::Point<int> size (const juce::Array<MenuItem>& rows, float rowHeight, float minWidth);

        /** The vertical band of every row, from the padding down. */
        juce::Array<juce::Range<float>> bands (const juce::Array<MenuItem>& rows, float rowHeight);

        /** The index of the row that a click at point would run in a menu of the given width: within
            the horizontal hover range, in a row's band, not a separator or header, enabled and with an
            action; -1 when none. */
        int clickedRow (const juce::Array<MenuItem>& rows, float rowHeight, float width, juce::Point<float> point);

        /** Where each inline choice of a row is drawn, from the right edge of the text column leftwards
            (index = choice index), for a row band starting at top. */
        juce::Array<juce::Rectangle<float>> choiceRects (const MenuItem& row, float top, float rowHeight, float width);

        /** The choice whose rectangle, widened by 4 on every side, holds point (the last such in index
            order), or -1. */
        int choiceAt (const juce::Array<juce::Rectangle<float>>& rects, juce::Point<float> point);

        /** " · ", drawn between two choices. */
        juce::String choiceSeparator();
    }
}
