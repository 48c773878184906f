#pragma once

#include <juce_core/juce_core.h>

namespace tembra
{
    /** The editor's record of the current preset, its status and the comparison slots. */
    struct UiState
    {
        int presetIndex = 0;
        juce::String presetName { "Init" };
        juce::String status { "FACTORY" };
    };
}
