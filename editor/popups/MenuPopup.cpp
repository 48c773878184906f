/*
 * Paints a menu's rows and turns a release on one into that row's action. The constructor fixes
 * the row height and size through menuLayout. Each paint walks the row bands and paints every row,
 * and for a row with inline choices it stores the rectangles it drew in choiceRects under the
 * row's index. mouseUp reads those stored rectangles back to find the clicked choice, so a choice
 * can only be picked once its row has been painted. mouseDown only records whether the press
 * belongs to a multi-click begun before the menu opened, and mouseUp then ignores that release.
 */
#include "editor/popups/MenuPopup.h"

#include "editor/popups/MenuLayout.h"
#include "kit/Palette.h"
#include "kit/Typefaces.h"

namespace tembra::ui
{
    namespace
    {
        const juce::String& tickPrefix()
        {
            // Built once and kept, so each ticked label reuses the same string; fromUTF8 keeps the
            // tick character intact from the u8 literal.
            static const auto text = juce::String::fromUTF8 (u8"✓ ");
            return text;
        }
    }

    MenuPopup::MenuPopup (PopupHost& h, juce::Array<Item>&& rows, float minWidth, float availableHeight)
        : GlassPopup (h), items (std::move (rows))
    {
        // The row height must come first: size() and every later band, hover and click test are
        // measured with it.
        rowHeight = menuLayout::rowHeight (items, availableHeight);
        const auto size = menuLayout::size (items, rowHeight, minWidth);
        setSize (size.x, size.y);
        // Paint reads the pointer itself rather than tracking it in mouse events, so a repaint on
        // every move is what makes the highlight follow the pointer.
        setRepaintsOnMouseActivity (true);
    }

    MenuPopup::~MenuPopup() = default;

    void MenuPopup::paint (juce::Graphics& g)
    {
        GlassPopup::paint (g);

        const auto mouse = getMouseXYRelative().toFloat();
        const bool mouseOver = isMouseOver();
        // One band per row, indexed like items, so bands[i] is row i's top.
        const auto bands = menuLayout::bands (items, rowHeight);

        for (int i = 0; i < items.size(); ++i)
            paintRow (g, i, bands[i].getStart(), mouse, mouseOver);
    }

    void MenuPopup::paintRow (juce::Graphics& g, int index, float y, juce::Point<float> mouse, bool mouseOver)
    {
        const auto& row = items.getReference (index);
        const auto width = (float) getWidth();

        if (row.separator)
        {
            g.setColour (olvar::glassInk.withAlpha ((juce::uint8) 0x1f));
            g.fillRect (juce::Rectangle<float> (10.0f, y + 4.0f, width - 20.0f, 1.0f));
            return;
        }

        if (row.header)
        {
            g.setColour (olvar::tintedTextDim);
            g.setFont (olvar::getFont (1, 12.5f, 0.2f));
            g.drawText (row.label, juce::Rectangle<float> (menuLayout::textLeft, y, std::max (width - 18.0f, 0.0f), rowHeight),
                        juce::Justification::centredLeft, true);
            return;
        }

        // The same horizontal range and row band that clickedRow uses, so a highlighted row is
        // exactly one a click would run; disabled rows never highlight.
        const bool hovered = mouseOver && mouse.x >= menuLayout::hoverInset && mouse.x < width - menuLayout::hoverInset
                          && mouse.y >= y && mouse.y < y + rowHeight && row.enabled;

        // A row of choices gets no row highlight: its choices highlight one by one below.
        if (hovered && row.choices.isEmpty())
        {
            g.setColour (olvar::tintedTextLight.withAlpha ((juce::uint8) 0x14));
            g.fillRoundedRectangle (juce::Rectangle<float> (4.0f, y, width - 8.0f, rowHeight), 4.0f);
        }

        // The text column runs from 14 to width − 14.
        const float column = std::max (std::max (width - 18.0f, 0.0f) - 10.0f, 0.0f);

        if (row.current)
        {
            g.setColour (olvar::accentAmber);
            g.fillEllipse (menuLayout::textLeft, y + rowHeight / 2.0f - 2.5f, 5.0f, 5.0f);
        }

        // The indent clears the current-step dot and lines up future steps with current ones,
        // clamped to the column so the label area never goes negative: at width 200 the column is
        // 172 wide, and an indented label gets 158 of it from x 28.
        const float indent = std::min (row.current || row.future ? 14.0f : 0.0f, column);
        const juce::Rectangle<float> labelArea (menuLayout::textLeft + indent, y, column - indent, rowHeight);

        // Checked in this order, so a disabled row stays faint even when ticked or current.
        const auto labelColour = ! row.enabled              ? olvar::tintedTextFaint.withAlpha ((juce::uint8) 0x80)
                               : row.ticked || row.current ? olvar::accentAmber.colour()
                               : row.future                ? olvar::tintedTextFaint.colour()
                                                           : olvar::tintedTextLight.colour();
        g.setColour (labelColour);
        g.setFont (menuLayout::labelFont());
        g.drawText (row.ticked ? tickPrefix() + row.label : row.label, labelArea, juce::Justification::centredLeft, true);

        g.setFont (menuLayout::detailFont());

        if (row.choices.isEmpty())
        {
            g.setColour (olvar::tintedTextFaint);
            // Label and detail share one area, left- and right-justified; size() widened the menu
            // for both.
            g.drawText (row.detail, labelArea, juce::Justification::centredRight, true);
            return;
        }

        const auto rects = menuLayout::choiceRects (row, y, rowHeight, width);
        // Refreshed on every paint; only rows with choices get an entry, which mouseUp looks up.
        choiceRects[index] = rects;
        const auto separator = menuLayout::choiceSeparator();
        // Each choice after the first has a separator drawn in this gap just left of its
        // rectangle.
        const float gap = menuLayout::textWidth (menuLayout::detailFont(), separator);

        for (int i = rects.size(); --i >= 0;)
        {
            const auto& r = rects.getReference (i);
            // Hover uses a 3-pixel margin while choiceAt accepts clicks 4 pixels out.
            const bool choiceHovered = mouseOver && r.expanded (3.0f).contains (mouse);

            // The selected choice stays amber even under the pointer.
            g.setColour (i == row.selectedChoice ? olvar::accentAmber.colour()
                         : choiceHovered         ? olvar::tintedTextLight.colour()
                                                 : olvar::tintedTextFaint.colour());
            g.drawText (row.choices[i], r, juce::Justification::centredLeft, true);

            if (i > 0)
            {
                g.setColour (olvar::tintedTextFaint.withAlpha ((juce::uint8) 0x99));
                g.drawText (separator, juce::Rectangle<float> (r.getX() - gap, y, gap, rowHeight), juce::Justification::centredLeft, true);
            }
        }
    }

    void MenuPopup::mouseDown (const juce::MouseEvent& e)
    {
        // Decided at the press: a release after a long press counts as a single click.
        pressIsLeftOver = isLeftOverClick (e);
    }

    void MenuPopup::mouseUp (const juce::MouseEvent& e)
    {
        // The second click of a double-click whose first opened this menu (on "Undo history",
        // say) chooses nothing in it.
        if (pressIsLeftOver)
            return;

        // clickedRow already drops separators, headers, disabled rows and rows without an action.
        const int index = menuLayout::clickedRow (items, rowHeight, (float) getWidth(), e.position);

        if (index < 0)
            return;

        const auto& row = items.getReference (index);
        int choice = -1;

        if (! row.choices.isEmpty())
        {
            const auto painted = choiceRects.find (index);
            // A click between the choices, or on a row not yet painted, picks nothing and leaves
            // the menu open.
            choice = painted == choiceRects.end() ? -1 : menuLayout::choiceAt (painted->second, e.position);

            if (choice < 0)
                return;
        }

        // Closing deletes this menu and its rows: keep what runs after it.
        const auto action = row.action;
        host.closeAll();
        // choice is -1 for a row without choices, else the index of the clicked choice.
        action (choice);
    }
}
