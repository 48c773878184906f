#pragma once

#include <juce_core/juce_core.h>

namespace tembra
{
    /** The factory presets and the user's preset library. */
    class PresetLibrary
    {
    public:
        PresetLibrary();
    };
}
