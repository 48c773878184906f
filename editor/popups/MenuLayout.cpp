/*
 * Computes the geometry of the editor's menus from their rows alone. It finds the row height that
 * fits an available height, the menu's size, each row's vertical band and where inline choices
 * lie. It also finds the row or choice under a point. Every measurement uses the same two fonts
 * and the same padding and heights, so sizes, bands and hit tests agree with one another.
 */
#include "editor/popups/MenuLayout.h"

#include "kit/TextDrawing.h"
#include "kit/Typefaces.h"

namespace tembra::ui::menuLayout
{
    juce::Font labelFont()  { return olvar::getFont (5, 13.0f, 0.0f); }
    juce::Font detailFont() { return olvar::getFont (4, 11.5f, 0.0f); }

    float textWidth (const juce::Font& font, const juce::String& text)
    {
        return olvar::textWidth (font, text);
    }

    juce::String choiceSeparator()
    {
        return juce::String::fromUTF8 (u8" · ");
    }

    juce::String joinedChoices (const MenuItem& row)
    {
        return row.choices.joinIntoString (choiceSeparator());
    }

    float rowHeight (const juce::Array<MenuItem>& rows, float availableHeight)
    {
        int separators = 0, others = 0;

        for (const auto& row : rows)
            ++(row.separator ? separators : others);

        // The height left after the padding at top and bottom and the separators is shared over
        // the other rows and floored. max (others, 1) avoids a division by zero when every row is
        // a separator. jlimit then holds the result between minRowHeight and maxRowHeight.
        const float share = std::floor ((availableHeight - 2.0f * padding - separatorHeight * (float) separators)
                                        / (float) std::max (others, 1));
        return juce::jlimit (minRowHeight, maxRowHeight, share);
    }

    juce::Point<int> size (const juce::Array<MenuItem>& rows, float rowHeightToUse, float minWidth)
    {
        float width = minWidth, height = 2.0f * padding;

        for (const auto& row : rows)
        {
            height += row.separator ? separatorHeight : rowHeightToUse;

            if (row.separator)
                continue;

            const float labelWidth = textWidth (labelFont(), row.label);
            // A row with choices reserves 20 pixels beyond the width of its joined choices.
            const float detailWidth = row.choices.isEmpty() ? textWidth (detailFont(), row.detail)
                                                            : textWidth (detailFont(), joinedChoices (row)) + 20.0f;
            // The widest row sets the width, with 64 pixels of fixed space added to its texts;
            // minWidth is the floor.
            width = std::max (width, labelWidth + detailWidth + 64.0f);
        }

        // Truncated, not rounded, to whole pixels.
        return { (int) width, (int) height };
    }

    juce::Array<juce::Range<float>> bands (const juce::Array<MenuItem>& rows, float rowHeightToUse)
    {
        juce::Array<juce::Range<float>> result;
        // Bands begin below the top padding and lie end to end, matching the heights that size()
        // adds up.
        float y = padding;

        for (const auto& row : rows)
        {
            const float h = row.separator ? separatorHeight : rowHeightToUse;
            result.add ({ y, y + h });
            y += h;
        }

        return result;
    }

    int clickedRow (const juce::Array<MenuItem>& rows, float rowHeightToUse, float width, juce::Point<float> point)
    {
        // Points within hoverInset of either side hit no row.
        if (point.x < hoverInset || point.x >= width - hoverInset)
            return -1;

        const auto rowBands = bands (rows, rowHeightToUse);

        for (int i = 0; i < rows.size(); ++i)
        {
            const auto& row = rows.getReference (i);

            // Header, separator, disabled and action-less rows are never returned, so a click on
            // them does nothing.
            if (rowBands[i].contains (point.y) && ! row.separator && ! row.header && row.enabled && row.action != nullptr)
                return i;
        }

        return -1;
    }

    juce::Array<juce::Rectangle<float>> choiceRects (const MenuItem& row, float top, float rowHeightToUse, float width)
    {
        juce::Array<juce::Rectangle<float>> rects;
        rects.resize (row.choices.size());

        const float gap = textWidth (detailFont(), choiceSeparator());
        // Choices are placed right to left from the right margin, with the separator's width
        // between neighbours, so the last choice ends at width − textRightMargin.
        float x = width - textRightMargin;

        for (int i = row.choices.size(); --i >= 0;)
        {
            const float cw = textWidth (detailFont(), row.choices[i]);
            // Each rectangle is as wide as its text and as tall as the whole row.
            rects.set (i, { x - cw, top, cw, rowHeightToUse });
            x -= cw;

            if (i > 0)
                x -= gap;
        }

        return rects;
    }

    int choiceAt (const juce::Array<juce::Rectangle<float>>& rects, juce::Point<float> point)
    {
        int found = -1;

        // Rectangles are grown by 4 pixels for easier hits; where grown rectangles overlap, the
        // loop keeps the last match, the choice further right.
        for (int i = 0; i < rects.size(); ++i)
            if (rects.getReference (i).expanded (4.0f).contains (point))
                found = i;

        return found;
    }
}
