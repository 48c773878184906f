/*
 * Carries out A/B slot switches and slot copies on the processor's UI record, and wraps each as an
 * undoable step. Every path starts with reloadUiStateIfRestored and ends with saveUiState. A
 * switch also captures the live parameters and applies the target slot's snapshot. A copy changes
 * only the record.
 */
#include "presets/SlotSteps.h"
#include "engine/TembraProcessor.h"
#include "presets/CurrentPreset.h"

namespace tembra
{
    juce::String slotLetter (int slot)
    {
        return slot == 0 ? "A" : "B";
    }

    void switchSlot (TembraProcessor& processor, int slot)
    {
        reloadUiStateIfRestored (processor);
        auto& record = processor.uiRecord;
        auto& parameters = processor.parameters;
        // Both ends are clamped so the slot arrays are indexed only from 0 to 3: a slot of 7
        // becomes 3, and a stored activeSlot outside that range is treated as its nearest end.
        const auto to = (size_t) juce::jlimit (0, 3, slot);
        const auto from = (size_t) juce::jlimit (0, 3, record.activeSlot);

        if (to == from)
            return;

        // The live panel and shown preset are taken before anything is applied, because applying
        // the target snapshot would overwrite the panel that the left slot must keep.
        const auto left = Snapshot::capture (parameters);
        const auto shown = record.shownPreset();

        record.slots[from] = { left, true };
        record.slotPresets[from] = shown;
        record.activeSlot = (int) to;

        auto& next = record.slots[to];

        if (next.filled)
        {
            next.snapshot.apply (parameters);
        }
        else
        {
            // An empty slot takes the panel just left, so nothing is applied and the sound stays
            // the same.
            next = { left, true };
            record.slotPresets[to] = shown;
        }

        if (const auto& own = record.slotPresets[to])
            record.showPreset (presetToShow (processor, *own, next.snapshot));
        else
            record.showPreset (presetToShow (processor, shown, shown.status == presetStatus::file ? next.snapshot : left));

        saveUiState (processor);
    }

    //==============================================================================
    SlotSwitchAction::SlotSwitchAction (TembraProcessor& p, int fromSlot, int toSlot)
        : from (fromSlot), to (toSlot), processor (p)
    {
    }

    bool SlotSwitchAction::perform()
    {
        switchSlot (processor, to);
        return true;
    }

    bool SlotSwitchAction::undo()
    {
        // Undo is a switch back to the slot the step left, through the same switchSlot path.
        switchSlot (processor, from);
        return true;
    }

    //==============================================================================
    SlotCopyAction::SlotCopyAction (TembraProcessor& p, int targetSlot, const Content& before, const Content& copy)
        : target (juce::jlimit (0, 3, targetSlot)), processor (p), previous (before), copied (copy)
    {
    }

    bool SlotCopyAction::perform()
    {
        write (copied);
        return true;
    }

    bool SlotCopyAction::undo()
    {
        write (previous);
        return true;
    }

    void SlotCopyAction::write (const Content& content)
    {
        reloadUiStateIfRestored (processor);
        auto& record = processor.uiRecord;
        // The slot and its preset are replaced together, and the parameters are not touched. Undo
        // therefore restores the record only, not the live panel.
        record.slots[(size_t) target] = content.slot;
        record.slotPresets[(size_t) target] = content.preset;
        saveUiState (processor);
    }
}
