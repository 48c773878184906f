#pragma once

#include "engine/EngineSettings.h"

#include <juce_core/juce_core.h>
#include <array>

namespace tembra
{
    /** Reads the second unit's rows from their JSON text: an array of two objects, row A first.
        Missing keys, non-objects and anything that is not an array give the default rows;
        numbers are clamped to the ranges of the matching parameters. */
    std::array<RowSettings, 2> parseUnit2Rows (const juce::String& json);
}
