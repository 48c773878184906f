#pragma once

#include "editor/popups/GlassPopup.h"
#include "editor/popups/MenuItem.h"

#include <map>

namespace tembra::ui
{
    /** The editor's own menu: a glass panel of rows (labels with a detail or inline choices at the
        right, headers, separators, ticks, and the undo history's future and current steps) in place
        of the framework's popup menus.

        Shows: the rows as built when it opened (menus are built fresh at every opening and do not
        refresh), with the row or choice under the pointer highlighted. Reads: nothing after
        construction. Reports: a click on an enabled row with an action (and, on a row of choices, on
        one of its choices) by closing the host's popups, which deletes this menu, and then running
        a copy of the row's action with the choice's index (-1 for a row without choices). It has no
        keyboard handling: the host keeps the focus for Escape and F1. Owned and placed by its host;
        message thread only. */
    class MenuPopup : public GlassPopup
    {
    public:
        using Item = MenuItem;

        /** Takes the rows and sizes itself for them (row height from availableHeight, width at least
            minWidth); the caller places it. */
        MenuPopup (PopupHost& host, juce::Array<Item>&& rows, float minWidth, float availableHeight);
        ~MenuPopup() override;

        void paint (juce::Graphics&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        const juce::Array<Item>& getItems() const noexcept { return items; }
        float getRowHeight() const noexcept { return rowHeight; }

        /** Per row index, each inline choice's rectangle as last painted (empty before a paint). */
        const std::map<int, juce::Array<juce::Rectangle<float>>>& getChoiceRects() const noexcept { return choiceRects; }

    private:
        juce::Array<Item> items;
        float rowHeight = 21.0f;
        std::map<int, juce::Array<juce::Rectangle<float>>> choiceRects;
        bool pressIsLeftOver = false;   ///< the press continues a multi-click begun before the menu opened

        void paintRow (juce::Graphics&, int index, float top, juce::Point<float> mouse, bool mouseOver);

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuPopup)
    };
}
