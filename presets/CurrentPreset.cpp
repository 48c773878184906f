#include "presets/CurrentPreset.h"

namespace tembra
{
    bool currentPresetMatches (const UiState& record, const PresetLibrary& library)
    {
        return juce::isPositiveAndBelow (record.presetIndex, library.presets.size())
            && library.presets.getReference (record.presetIndex).name == record.presetName;
    }

    bool findCurrentPresetAgain (UiState& record, const PresetLibrary& library)
    {
        if (currentPresetMatches (record, library))
            return false;

        auto index = library.indexOf (record.presetName, true);

        if (index < 0)
            index = library.indexOf (record.presetName, false);

        if (index < 0)
        {
            const bool factoryIndex = juce::isPositiveAndBelow (record.presetIndex, library.factoryCount)
                                   && record.presetIndex < library.presets.size();
            index = factoryIndex ? record.presetIndex : -1;
        }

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
}
