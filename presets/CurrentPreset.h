#pragma once

#include "presets/PresetLibrary.h"
#include "presets/UiState.h"

namespace tembra
{
    /** True when the record's preset index names a preset of the library that carries the record's
        preset name: the index can be trusted to mean the preset the top bar shows. */
    bool currentPresetMatches (const UiState& record, const PresetLibrary& library);

    /** Finds the record's current preset again by its name after the library changed under the
        record (user presets reloaded from the file, a save that merged, removed or moved presets).

        An index that still names the preset stays. Otherwise the index becomes that of the first
        user preset with the record's name, else of the first factory preset with it; when no preset
        has the name, an index that names another user preset (or lies outside the library) becomes
        -1, so that it can never stand for a preset it does not mean, while a factory index is kept
        (preset 0 of a deleted preset's record). Returns true when the index changed. Message
        thread, like every user of the record. */
    bool findCurrentPresetAgain (UiState& record, const PresetLibrary& library);

    /** The user preset that SAVE may overwrite with the live values: the record's index when it
        names a user preset whose name is the record's preset name; -1 otherwise (a factory preset,
        a preset file's or another instance's stale index, a deleted preset). */
    int overwritableUserPreset (const UiState& record, const PresetLibrary& library);
}
