#pragma once

#include "presets/Snapshot.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace tembra
{
    /** One undo step: the whole panel state before and after a change. Undo and redo write only the
        parameters that differ and never the power switch. */
    class SnapshotAction : public juce::UndoableAction
    {
    public:
        /** wheelControl names the control of a step made by the mouse wheel (a knob key or
            "character"), which a following wheel step of the same control may join; empty for
            every other step. */
        SnapshotAction (juce::AudioProcessorValueTreeState& parameters, const Snapshot& before, const Snapshot& after,
                        const juce::String& wheelControl = {});

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override;

        juce::AudioProcessorValueTreeState* parameters;
        Snapshot before;
        Snapshot after;
        juce::String wheelControl;
    };

    /** What changed between two panel states, for the undo history: one control with its change,
        the two rows of one control, "N controls" or "No change". */
    juce::String describeChange (const Snapshot& before, const Snapshot& after, juce::AudioProcessorValueTreeState& parameters);

    /** One knob value as the parameter shows it (a choice knob's value is its index). Empty when
        the knob's parameter is missing. */
    juce::String formatChangeValue (int knob, float value, juce::AudioProcessorValueTreeState& parameters);

    /** The description, a tab and the local time as "%H:%M". */
    juce::String makeUndoLabel (const juce::String& description);
}
