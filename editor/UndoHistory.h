#pragma once

#include "editor/popups/MenuItem.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tembra::ui
{
    /** The undo history menu, read from an undo manager whose transaction names are the panel's undo
        labels (a description, a tab, the time "%H:%M"). Message thread only. */
    namespace undoHistory
    {
        inline constexpr int maxFutureRows = 5;   ///< redo steps shown, the nearest ones
        inline constexpr int maxRows = 18;        ///< rows of the whole menu, header included

        /** A label's two parts: the text before its last tab and the text after it (the whole label
            and nothing when it has no tab). A description may hold a tab of its own (a preset name
            read from an older file can), so only the last one separates the time. */
        struct LabelParts
        {
            juce::String description, time;
        };

        LabelParts splitLabel (const juce::String& label);

        /** The history's rows: the header "UNDO HISTORY"; up to five redo steps, the farthest first
            (future rows, whose click redoes up to and including that step); then the undo steps,
            newest first and the newest marked current (a click on step j undoes j steps, so the
            current one only closes the menu), while the menu has fewer than 18 rows; or a disabled
            "Nothing to undo yet". Each step row shows its description and, at the right, its time.
            afterChange, when set, runs after a click has undone or redone steps. */
        juce::Array<MenuItem> rows (juce::UndoManager& manager, std::function<void()> afterChange = {});
    }
}
