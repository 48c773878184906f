#pragma once

#include "presets/Snapshot.h"
#include "presets/UiState.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tembra
{
    class TembraProcessor;

    /** One undo step: the whole panel state before and after a change. Undo and redo write only the
        controls the step changed (those that differ between before and after), each only when the
        parameter does not hold the value already, and never the power switch: what changed
        elsewhere since (the host's automation of another control) stays. */
    class SnapshotAction : public juce::UndoableAction
    {
    public:
        /** wheelControl names the control of a step made by the mouse wheel (a knob key or
            "character"), which a following wheel step of the same control may join; empty for
            every other step. */
        SnapshotAction (juce::AudioProcessorValueTreeState& parameters, const Snapshot& before, const Snapshot& after,
                        const juce::String& wheelControl = {});

        /** A step that also names the preset the top bar showed before and after it (a change
            marks the preset modified, a preset selection names another). Undo and redo bring back
            the preset of their side, when the record still names the preset the step left there
            (index and name), as presetToShow bears it out: "MODIFIED" when the panel is not the
            step's (the host changed a control since). When the record names another preset by
            then (the preset was saved as, renamed or deleted), it stays, marked "MODIFIED" when the
            step changed the panel. The processor owns the undo manager and so outlives the step. */
        SnapshotAction (TembraProcessor& processor, const Snapshot& before, const Snapshot& after,
                        const PresetShown& presetBefore, const PresetShown& presetAfter,
                        const juce::String& wheelControl = {});

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override;

        juce::AudioProcessorValueTreeState* parameters;
        Snapshot before;
        Snapshot after;
        juce::String wheelControl;
        TembraProcessor* processor = nullptr;   ///< null for a step that names no preset
        PresetShown presetBefore, presetAfter;

    private:
        void go (const Snapshot& from, const Snapshot& to, const PresetShown& left, const PresetShown& reached);
    };

    /** What changed between two panel states, for the undo history: one control with its change,
        the two rows of one control, "N controls" or "No change". */
    juce::String describeChange (const Snapshot& before, const Snapshot& after, juce::AudioProcessorValueTreeState& parameters);

    /** One knob value as the parameter shows it (a choice knob's value is its index). Empty when
        the knob's parameter is missing. */
    juce::String formatChangeValue (int knob, float value, juce::AudioProcessorValueTreeState& parameters);

    /** The description, a tab and the local time as "%H:%M". */
    juce::String makeUndoLabel (const juce::String& description);

    /** The processor's undo manager, emptied first when the host restored a state since its steps
        were made: a step of an older state never writes into a restored one, and the restore
        itself is no step the panel could take back. A preset file's load, which is a step, moves
        the history on to the state it loaded (undoHistoryVersion). Message thread. */
    juce::UndoManager& panelHistory (TembraProcessor& processor);
}
