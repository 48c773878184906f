#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace tembra::ui
{
    /** One row of the editor's own menus (MenuPopup::Item): a plain record, copied by value. A new
        row is an ordinary enabled row with no texts, no choices and no action. */
    struct MenuItem
    {
        juce::String label;                 ///< main text
        juce::String detail;                ///< secondary text at the right (a shortcut, a file type, a value)
        bool header = false;                ///< a title row: header style, never clickable
        bool separator = false;             ///< a 9-pixel divider; the other fields are ignored
        bool ticked = false;                ///< "✓ " before the label, in the accent colour
        bool enabled = true;                ///< false: faint label, clicks ignored
        bool future = false;                ///< an undo step that can be redone: indented and faint
        bool current = false;               ///< the present undo step: indented, accent colour, a dot
        juce::StringArray choices;          ///< inline choices at the right, in place of the detail
        int selectedChoice = -1;            ///< the highlighted choice, -1 for none
        std::function<void (int)> action;   ///< run on a click with the choice's index (-1 without choices)

        static MenuItem makeSeparator()
        {
            MenuItem row;
            row.separator = true;
            return row;
        }

        static MenuItem makeHeader (const juce::String& text)
        {
            MenuItem row;
            row.label = text;
            row.header = true;
            return row;
        }

        /** A row that runs command on a click. */
        static MenuItem makeCommand (const juce::String& text, const juce::String& detailText, std::function<void()> command)
        {
            MenuItem row;
            row.label = text;
            row.detail = detailText;
            row.action = [command = std::move (command)] (int) { if (command) command(); };
            return row;
        }
    };
}
