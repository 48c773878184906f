#pragma once

// Menu rows as short texts, so that tests compare whole menus in one line each.
#include "editor/popups/MenuItem.h"

namespace tembra::test
{
    /** A row as text: "---" for a separator, "#" before a header, "*" before the current undo step,
        "~" before a future one, "-" before a disabled row, "✓" before a ticked one; then the label,
        "|" and the detail when there is one, or the choices in brackets, the selected one starred. */
    inline juce::String describeRow (const ui::MenuItem& row)
    {
        if (row.separator)
            return "---";

        juce::String text = row.header ? "#" : row.current ? "*" : row.future ? "~" : ! row.enabled ? "-" : "";

        if (row.ticked)
            text << juce::String::fromUTF8 (u8"✓");

        text << row.label;

        if (row.choices.isEmpty())
            return row.detail.isEmpty() ? text : text + "|" + row.detail;

        juce::StringArray choices;

        for (int i = 0; i < row.choices.size(); ++i)
            choices.add ((i == row.selectedChoice ? "*" : "") + row.choices[i]);

        return text + " [" + choices.joinIntoString ("|") + "]";
    }

    inline juce::StringArray describeRows (const juce::Array<ui::MenuItem>& rows)
    {
        juce::StringArray result;

        for (const auto& row : rows)
            result.add (describeRow (row));

        return result;
    }
}
