#pragma once

namespace tembra
{
    /** One compiled-in factory preset. Texts are UTF-8; values follow the preset value keys in
        canonical order (threshold, ratio, attack, release, makeup, mix, scfreq, output, c), with -1
        for a value the preset does not store; tags are separated by ",". */
    struct FactoryPresetRow
    {
        const char* name;
        const char* category;
        float values[9];
        const char* description;
        const char* tags;
    };

    inline constexpr int kFactoryPresetCount = 43;

    /** The factory presets in library order. */
    extern const FactoryPresetRow kFactoryPresets[kFactoryPresetCount];

    /** The preset value keys in canonical order. */
    extern const char* const kPresetValueKeys[9];
}
