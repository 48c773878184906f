#pragma once

#include "presets/PresetLibrary.h"
#include "presets/UiState.h"

namespace tembra
{
    class TembraProcessor;

    /** True when the record's preset index names a preset of the library that carries the record's
        preset name: the index can be trusted to mean the preset the top bar shows. Never for a
        record whose state came from a preset file or whose preset was deleted: its index is not
        the shown preset's, whatever preset it names. */
    bool currentPresetMatches (const UiState& record, const PresetLibrary& library);

    /** Finds the record's current preset again by its name after the library changed under the
        record (user presets reloaded from the file, a save that merged, removed or moved presets).

        An index that still names the preset stays. Otherwise the index becomes that of the first
        user preset with the record's name, else of the first factory preset with it; when no preset
        has the name, an index that names another user preset (or lies outside the library) becomes
        -1, so that it can never stand for a preset it does not mean, while a factory index is kept
        (preset 0 of a deleted preset's record). A preset file's or a deleted preset's record is
        left as it is: its name is no library preset's, even where a preset carries it. Returns
        true when the index changed. Message thread, like every user of the record. */
    bool findCurrentPresetAgain (UiState& record, const PresetLibrary& library);

    /** The user preset that SAVE may overwrite with the live values: the record's index when it
        names a user preset whose name is the record's preset name; -1 otherwise (a factory preset,
        a preset file's or another instance's stale index, a deleted preset). */
    int overwritableUserPreset (const UiState& record, const PresetLibrary& library);

    /** The preset that the load-default key applies again: the one the record names, found by its
        name when the index no longer carries it (a user preset first); -1 when no preset has the
        name, and for a preset file's or a deleted preset's record, whose settings no library
        preset holds. */
    int presetToLoadAgain (const UiState& record, const PresetLibrary& library);

    /** The preset to show once a step was taken back or done again, or the panel switched slots:
        shown, unless the live panel is not expected (the host changed a control since), then its
        name marked "MODIFIED"; and a user preset ("USER", "SAVED") checked against the library,
        which may have changed since: found again by name when it moved, "DELETED" (index 0) when
        it is gone, "MODIFIED" when its stored values are no longer the panel's. Reads the live
        panel from the processor's parameters. Message thread. */
    PresetShown presetToShow (TembraProcessor& processor, PresetShown shown, const Snapshot& expected);
}
