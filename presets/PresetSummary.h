#pragma once

#include <juce_core/juce_core.h>

namespace tembra
{
    class PresetLibrary;

    /** One line that sums up a preset for the browser: ratio · attack · release · threshold dB,
        and the mix when it is parallel (below 99.5 %). Read from row A of the resolved snapshot. */
    juce::String presetSummary (const PresetLibrary& library, int index);
}
