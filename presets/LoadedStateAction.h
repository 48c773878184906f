#pragma once

#include "presets/Snapshot.h"
#include "presets/UiState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <vector>

namespace tembra
{
    class TembraProcessor;

    /** What loading a state chunk replaces and the panel's undo puts back: the value of every
        parameter of the tree, the second unit's settings text and the UI state record (with what
        only the record holds, such as each slot's preset). */
    struct LoadedState
    {
        std::vector<float> values;   ///< normalised, by the processor's parameter index; NaN for one outside the tree
        Snapshot panel;              ///< the panel's controls among them
        juce::String unit2;
        UiState record;

        /** The processor's state as it is now. Message thread. */
        static LoadedState capture (TembraProcessor& processor);
    };

    /** The step of a preset file's load: undo puts back the state before the load, redo the loaded
        one. Each writes only the parameters the load changed, each in its own change gesture and
        never the power switch (as every undo step), so what the host changed since in another
        parameter stays; the second unit's text and the whole UI state record are put back, and
        the top bar names the record's preset as presetToShow bears it out. The processor owns the
        undo manager and so outlives the step. */
    class LoadedStateAction : public juce::UndoableAction
    {
    public:
        LoadedStateAction (TembraProcessor& processor, LoadedState before, LoadedState after);

        bool perform() override;
        bool undo() override;
        int getSizeInUnits() override { return 1; }

    private:
        void go (const LoadedState& from, const LoadedState& to);

        TembraProcessor& processor;
        const LoadedState before, after;
    };
}
