/*
 * Undo steps are built here from two panel snapshots, along with the text that names them in the
 * undo history. perform and undo both call go with the sides swapped. go writes only the controls
 * that differ, then, for a step bound to a processor, updates the preset the top bar names.
 * describeChange and formatChangeValue build the history description. panelHistory hands out the
 * shared undo manager, dropping it first when the host state moved on.
 */
#include "presets/SnapshotAction.h"
#include "engine/TembraProcessor.h"
#include "presets/CurrentPreset.h"

#include <cmath>

namespace tembra
{
    SnapshotAction::SnapshotAction (juce::AudioProcessorValueTreeState& p, const Snapshot& b, const Snapshot& a,
                                    const juce::String& wheel)
        : parameters (&p), before (b), after (a), wheelControl (wheel)
    {
    }

    SnapshotAction::SnapshotAction (TembraProcessor& p, const Snapshot& b, const Snapshot& a,
                                    const PresetShown& shownBefore, const PresetShown& shownAfter, const juce::String& wheel)
        : parameters (&p.parameters), before (b), after (a), wheelControl (wheel), processor (&p),
          presetBefore (shownBefore), presetAfter (shownAfter)
    {
    }

    bool SnapshotAction::perform()
    {
        // Redo runs perform again, so both always go from before to after.
        go (before, after, presetBefore, presetAfter);
        return true;
    }

    bool SnapshotAction::undo()
    {
        go (after, before, presetAfter, presetBefore);
        return true;
    }

    void SnapshotAction::go (const Snapshot& from, const Snapshot& to, const PresetShown& left, const PresetShown& reached)
    {
        // The parameters are written for every step. Only a step built with a processor goes on to
        // the preset record.
        Snapshot::applyChanges (*parameters, from, to);

        if (processor == nullptr)
            return;

        // Re-read the record first, so a restored state's record is judged and written, not a
        // stale one.
        reloadUiStateIfRestored (*processor);
        auto& record = processor->uiRecord;
        const auto current = record.shownPreset();
        auto shown = current;

        // Index and name must match, whatever the status. A record naming a deleted preset keeps
        // "DELETED" rather than turning "MODIFIED".
        if (current.samePreset (left))
            shown = presetToShow (*processor, reached, to);
        else if (from != to && current.status != presetStatus::deleted)
            shown.status = presetStatus::modified;

        // Writing only on a real difference keeps the UI state text untouched when the top bar is
        // unchanged.
        if (shown != current)
        {
            record.showPreset (shown);
            saveUiState (*processor);
        }
    }

    // Every step weighs the same in the undo manager, whatever its snapshot size.
    int SnapshotAction::getSizeInUnits() { return 1; }

    namespace
    {
        struct ChangedControl
        {
            juce::String name;
            juce::String change;
        };

        const juce::String& arrow()
        {
            static const juce::String text = juce::String::fromUTF8 (u8" \u2192 ");
            return text;
        }

        juce::String onOff (bool on) { return on ? "ON" : "OFF"; }

        juce::String characterName (int index)
        {
            static const juce::StringArray names { "CLEAN", "GLOSS", "IRON", "HEAT" };
            // An index outside 0..3 gives an empty name, as StringArray's operator[] does.
            return names[index];
        }
    }

    juce::String describeChange (const Snapshot& before, const Snapshot& after, juce::AudioProcessorValueTreeState& parameters)
    {
        juce::Array<ChangedControl> changed;

        for (int k = 0; k < kNumKnobs; ++k)
        {
            const float from = before.knobs[(size_t) k], to = after.knobs[(size_t) k];

            // This is the same 1e-5 tolerance as Snapshot's equality. A knob with no parameter is
            // left out of the count.
            if (std::abs (from - to) > 1.0e-5f)
                if (auto* p = parameters.getParameter (kKnobIds[k]))
                    changed.add ({ p->getName (32).toUpperCase(),
                                   formatChangeValue (k, from, parameters) + arrow() + formatChangeValue (k, to, parameters) });
        }

        // Power is index 5 of 6, so this loop covers every toggle but power.
        for (int t = 0; t < kPowerToggle; ++t)
        {
            const bool from = before.toggles[(size_t) t], to = after.toggles[(size_t) t];

            if (from != to)
                if (auto* p = parameters.getParameter (kToggleIds[t]))
                    changed.add ({ p->getName (32).toUpperCase(), onOff (from) + arrow() + onOff (to) });
        }

        if (before.character != after.character)
            changed.add ({ "CHARACTER", characterName (before.character) + arrow() + characterName (after.character) });

        if (changed.isEmpty())
            return "No change";

        const auto& first = changed.getReference (0);

        if (changed.size() == 1)
            return first.name + "  " + first.change;

        if (changed.size() == 2)
        {
            // Two changes whose names differ only in their last two characters count as one
            // control. Only the first change's values are shown.
            const auto common = first.name.dropLastCharacters (2);

            if (common == changed.getReference (1).name.dropLastCharacters (2))
                return common + "  " + first.change;
        }

        return juce::String (changed.size()) + " controls";
    }

    juce::String formatChangeValue (int knob, float value, juce::AudioProcessorValueTreeState& parameters)
    {
        if (! juce::isPositiveAndBelow (knob, kNumKnobs))
            return {};

        auto* p = parameters.getParameter (kKnobIds[knob]);

        if (p == nullptr)
            return {};

        // A choice knob holds an index. Snapping it to a legal value and converting to 0..1 gives
        // getText the normalised value it expects.
        if (isChoiceKnob (knob))
        {
            const auto& range = p->getNormalisableRange();
            return p->getText (range.convertTo0to1 (range.snapToLegalValue (value)), 24);
        }

        // Continuous knobs already hold normalised values and go straight to getText.
        auto text = p->getText (value, 24);

        if (p->getLabel().isNotEmpty())
            text << " " << p->getLabel();

        return text;
    }

    juce::String makeUndoLabel (const juce::String& description)
    {
        return description + "\t" + juce::Time::getCurrentTime().formatted ("%H:%M");
    }

    juce::UndoManager& panelHistory (TembraProcessor& processor)
    {
        // Storing the new version keeps later calls from clearing the history again until the next
        // restore.
        if (const int version = processor.stateVersion.load(); version != processor.undoHistoryVersion)
        {
            processor.undoManager.clearUndoHistory();
            processor.undoHistoryVersion = version;
        }

        return processor.undoManager;
    }
}
