/*
 * Turns an undo manager's transaction names into menu rows. Each row's label is split at its last
 * tab. Each row's action replays undo or redo a fixed number of times on that same manager. The
 * rows keep only a reference to the manager, so a click acts on whatever history the manager holds
 * at the time of the click.
 */
#include "editor/UndoHistory.h"

namespace tembra::ui::undoHistory
{
    LabelParts splitLabel (const juce::String& label)
    {
        // The last tab is used, so a tab inside the description stays part of it; for example
        // "Load\tA\t12:30" gives "Load\tA" and "12:30".
        const int tab = label.lastIndexOfChar ('\t');

        if (tab < 0)
            return { label, {} };

        return { label.substring (0, tab), label.substring (tab + 1) };
    }

    namespace
    {
        MenuItem stepRow (const juce::String& name)
        {
            const auto parts = splitLabel (name);
            MenuItem row;
            row.label = parts.description;
            row.detail = parts.time;
            return row;
        }

        /** Runs step (undo or redo) count times on the manager, then afterChange. The manager is the
            processor's and outlives every menu. */
        std::function<void (int)> repeat (juce::UndoManager& manager, bool redo, int count, std::function<void()> afterChange)
        {
            // The manager is captured by reference and the count by value; the int argument, the
            // choice index, is ignored.
            return [&manager, redo, count, afterChange] (int)
            {
                // Stops at the first step the manager cannot take, so a count larger than the
                // remaining history just ends early.
                for (int i = 0; i < count; ++i)
                    if (! (redo ? manager.redo() : manager.undo()))
                        break;

                // A count of zero, as on the current row, changes nothing, so afterChange is
                // skipped.
                if (count > 0 && afterChange)
                    afterChange();
            };
        }
    }

    juce::Array<MenuItem> rows (juce::UndoManager& manager, std::function<void()> afterChange)
    {
        const auto redoNames = manager.getRedoDescriptions();   // nearest first
        const auto undoNames = manager.getUndoDescriptions();   // most recent first

        juce::Array<MenuItem> result;
        result.add (MenuItem::makeHeader ("UNDO HISTORY"));

        // Walks the nearest maxFutureRows redo names backwards so the farthest comes first; with 7
        // redo names, j runs from 4 down to 0, and the row for j redoes j + 1 steps.
        for (int j = std::min (redoNames.size(), maxFutureRows) - 1; j >= 0; --j)
        {
            auto row = stepRow (redoNames[j]);
            row.future = true;
            row.action = repeat (manager, true, j + 1, afterChange);
            result.add (row);
        }

        // The header and future rows count against maxRows, so with 5 future rows at most 18 − 1 −
        // 5 = 12 undo rows fit.
        for (int j = 0; j < undoNames.size() && result.size() < maxRows; ++j)
        {
            auto row = stepRow (undoNames[j]);
            row.current = j == 0;
            // Undoing j steps makes step j the newest remaining one, which is what the row shows.
            row.action = repeat (manager, false, j, afterChange);
            result.add (row);
        }

        if (redoNames.isEmpty() && undoNames.isEmpty())
        {
            MenuItem nothing;
            nothing.label = "Nothing to undo yet";
            nothing.enabled = false;
            result.add (nothing);
        }

        return result;
    }
}
