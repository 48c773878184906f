#pragma once

#include "presets/UiState.h"

#include <juce_data_structures/juce_data_structures.h>

namespace tembra
{
    class TembraProcessor;

    /** The letter the top bar shows for an A/B slot: "A" for slot 0, "B" for the others (the top
        bar shows slots 2 and 3 as B). */
    juce::String slotLetter (int slot);

    /** Makes slot (clamped to 0 to 3) the active A/B slot of the processor's record, as one step of
        a switch: the slot the panel leaves keeps the live panel and the preset the top bar names;
        a filled slot is applied (power untouched), an empty one takes the live panel and the shown
        preset, so a first switch to B keeps the sound and starts B from A. The top bar then names
        the slot's own preset, as presetToShow bears it out. A slot whose preset is unknown (the
        record was read from a text, which holds only the active slot's) keeps the shown preset's
        name, "MODIFIED" when its panel differs from the one the panel left (a preset file's slots
        stay "FILE": the file gave them all). Saves the record. Nothing when slot is the active
        one. Records no step: the callers do. Message thread. */
    void switchSlot (TembraProcessor& processor, int slot);

    /** The step of a switch between two A/B slots: undo switches back and redo switches again, each
        with switchSlot, so every slot keeps what the panel held in it and names its own preset. The
        processor owns the undo manager and so outlives the step. */
    class SlotSwitchAction : public juce::UndoableAction
    {
    public:
        SlotSwitchAction (TembraProcessor& processor, int from, int to);

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override { return 1; }

        const int from, to;

    private:
        TembraProcessor& processor;
    };

    /** The step of a copy of the live panel into another A/B slot: redo writes the copy (the panel
        and the preset the top bar named when it was made), undo what the slot held before. The
        panel is not written. */
    class SlotCopyAction : public juce::UndoableAction
    {
    public:
        /** What one slot holds: its snapshot and the preset it names (unknown for a slot read from
            a text). */
        struct Content
        {
            SnapshotSlot slot;
            std::optional<PresetShown> preset;
        };

        SlotCopyAction (TembraProcessor& processor, int target, const Content& previous, const Content& copied);

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override { return 1; }

        const int target;

    private:
        void write (const Content& content);

        TembraProcessor& processor;
        const Content previous, copied;
    };
}
