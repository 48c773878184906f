/*
 * Captures what a state load replaces and steps between two such captures for the panel's undo.
 * capture reads each tree parameter's normalised value, the panel snapshot, the second unit's text
 * and the UI record. go compares the source and target captures and writes only the parameters
 * whose values differ between them. It then restores the second unit's text and the record, and
 * recomputes the shown preset against the live panel. perform runs go from before to after; undo
 * runs it the other way.
 */
#include "presets/LoadedStateAction.h"
#include "engine/TembraProcessor.h"
#include "presets/CurrentPreset.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace tembra
{
    namespace
    {
        /** The processor's parameter at index when it is one of the tree's, else null. */
        juce::RangedAudioParameter* treeParameter (TembraProcessor& processor, int index)
        {
            // The pointer returned by the tree must be this same object, so a parameter that
            // merely shares an ID with a tree parameter is rejected.
            auto* p = dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index]);
            return p != nullptr && processor.parameters.getParameter (p->paramID) == p ? p : nullptr;
        }
    }

    LoadedState LoadedState::capture (TembraProcessor& processor)
    {
        LoadedState state;
        const int count = processor.getParameters().size();
        // Entries start as NaN, so that a parameter outside the tree fails go's isfinite test and
        // is never written.
        state.values.resize ((size_t) count, std::numeric_limits<float>::quiet_NaN());

        for (int i = 0; i < count; ++i)
            if (auto* p = treeParameter (processor, i))
                state.values[(size_t) i] = p->getValue();

        state.panel = Snapshot::capture (processor.parameters);
        state.unit2 = processor.getUnit2State();
        // The record is brought up to date before it is copied, so the capture holds what
        // reloadUiStateIfRestored leaves rather than an older copy.
        reloadUiStateIfRestored (processor);
        state.record = processor.uiRecord;
        return state;
    }

    LoadedStateAction::LoadedStateAction (TembraProcessor& p, LoadedState stateBefore, LoadedState stateAfter)
        : processor (p), before (std::move (stateBefore)), after (std::move (stateAfter))
    {
    }

    bool LoadedStateAction::perform()
    {
        go (before, after);
        return true;
    }

    bool LoadedStateAction::undo()
    {
        go (after, before);
        return true;
    }

    void LoadedStateAction::go (const LoadedState& from, const LoadedState& to)
    {
        // The smallest of the three sizes keeps a capture taken with a different parameter count
        // from being read past its end.
        const auto count = std::min ({ (size_t) processor.getParameters().size(), from.values.size(), to.values.size() });

        for (size_t i = 0; i < count; ++i)
        {
            auto* p = treeParameter (processor, (int) i);

            if (p == nullptr || p->paramID == kToggleIds[kPowerToggle])
                continue;

            const float target = to.values[i];

            // Only values that differ between the two captures are written, so a parameter the
            // host moved since keeps the host's value. For example, with before 0.2 and after 0.2,
            // the parameter is left alone even if it now reads 0.7.
            if (std::isfinite (target) && ! (std::abs (target - from.values[i]) < 1.0e-6f))
                applyIfDifferent (p, target);
        }

        if (processor.getUnit2State() != to.unit2)
            processor.setUnit2State (to.unit2);

        reloadUiStateIfRestored (processor);
        auto& record = processor.uiRecord;
        // The synced text and version are taken from the live record and put back after the
        // assignment, so replacing the record never rolls them back.
        auto syncedText = record.syncedText;
        const int syncedVersion = record.syncedVersion;

        record = to.record;
        record.syncedText = std::move (syncedText);
        record.syncedVersion = syncedVersion;
        // The target's panel snapshot is the expected one, so the status turns modified when the
        // live controls no longer equal it.
        record.showPreset (presetToShow (processor, to.record.shownPreset(), to.panel));
        saveUiState (processor);
    }
}
