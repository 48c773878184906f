/*
 * Keeps a UI record's preset index in step with the preset library by checking the index against
 * the record's preset name and, when they no longer agree, searching the library by that name,
 * user presets before factory ones. The status string decides what can be checked at all. A preset
 * file's or a deleted preset's status never names a library preset. A user or saved status is
 * checked against the library and its stored values. presetToShow combines these checks: it first
 * marks the status modified when the live controls left the expected snapshot, then checks a user
 * preset's existence and values.
 */
#include "presets/CurrentPreset.h"
#include "engine/TembraProcessor.h"

#include <cmath>

namespace tembra
{
    namespace
    {
        bool namesNoLibraryPreset (const juce::String& status)
        {
            return status == presetStatus::file || status == presetStatus::deleted;
        }

        bool isUserStatus (const juce::String& status)
        {
            return status == presetStatus::user || status == presetStatus::saved;
        }

        // The controls a preset stores: row A's knobs, mix, the sidechain frequency, output and the
        // character (a preset sets row B from row A's values).
        bool holdsPresetValues (const Snapshot& live, const Snapshot& preset)
        {
            // The comparison is negated rather than written as a greater-than test, so a NaN on
            // either side counts as a difference; the tolerance is 1e-5 on the stored value.
            for (int knob : { 0, 1, 2, 3, 4, 10, 11, 13 })
                if (! (std::abs (live.knobs[(size_t) knob] - preset.knobs[(size_t) knob]) <= 1.0e-5f))
                    return false;

            return live.character == preset.character;
        }
    }

    bool currentPresetMatches (const UiState& record, const PresetLibrary& library)
    {
        return ! namesNoLibraryPreset (record.presetStatus)
            && juce::isPositiveAndBelow (record.presetIndex, library.presets.size())
            && library.presets.getReference (record.presetIndex).name == record.presetName;
    }

    bool findCurrentPresetAgain (UiState& record, const PresetLibrary& library)
    {
        if (namesNoLibraryPreset (record.presetStatus) || currentPresetMatches (record, library))
            return false;

        // The first search looks among user presets and the second among factory presets, the
        // order the header describes, so a user preset wins over a factory preset of the same
        // name.
        auto index = library.indexOf (record.presetName, true);

        if (index < 0)
            index = library.indexOf (record.presetName, false);

        if (index < 0)
        {
            // Both bounds are checked in case factoryCount exceeds the list. For example, with
            // factoryCount 10, an unfound name at index 2 keeps 2, while index 15 becomes -1.
            const bool factoryIndex = juce::isPositiveAndBelow (record.presetIndex, library.factoryCount)
                                   && record.presetIndex < library.presets.size();
            index = factoryIndex ? record.presetIndex : -1;
        }

        // No change is reported when the search lands on the index already held, for example -1
        // staying -1 when the name is still missing.
        if (index == record.presetIndex)
            return false;

        record.presetIndex = index;
        return true;
    }

    int overwritableUserPreset (const UiState& record, const PresetLibrary& library)
    {
        if (! currentPresetMatches (record, library) || ! library.presets.getReference (record.presetIndex).isUser)
            return -1;

        return record.presetIndex;
    }

    int presetToLoadAgain (const UiState& record, const PresetLibrary& library)
    {
        if (namesNoLibraryPreset (record.presetStatus))
            return -1;

        if (currentPresetMatches (record, library))
            return record.presetIndex;

        const int user = library.indexOf (record.presetName, true);
        return user >= 0 ? user : library.indexOf (record.presetName, false);
    }

    PresetShown presetToShow (TembraProcessor& processor, PresetShown shown, const Snapshot& expected)
    {
        auto& parameters = processor.parameters;
        const auto live = Snapshot::capture (parameters);

        // A deleted status stays as it is even when the panel differs from the expected snapshot.
        if (shown.status != presetStatus::deleted && live != expected)
            shown.status = presetStatus::modified;

        if (! isUserStatus (shown.status))
            return shown;

        const auto& library = processor.presetLibrary;
        // currentPresetMatches takes a record, so a temporary one carries the shown preset into
        // the check.
        UiState record;
        record.showPreset (shown);

        if (! currentPresetMatches (record, library))
        {
            const int found = library.indexOf (shown.name, true);

            if (found < 0)
                return { 0, shown.name, presetStatus::deleted };

            shown.index = found;
        }

        // The stored values go through asApplied, the same form selectPreset writes to the panel,
        // so the comparison matches what applying the preset would leave.
        if (! holdsPresetValues (live, library.resolveSnapshot (shown.index).asApplied (parameters)))
            shown.status = presetStatus::modified;

        return shown;
    }
}
