#pragma once

#include "kit/PresetBrowser.h"

#include <functional>
#include <vector>

namespace tembra
{
    class PanelController;
    class PresetLibrary;
    struct UiState;
}

namespace tembra::ui
{
    /** What the editor puts into the kit's preset browser: its rows, chip colours, the favourites,
        the recent list and the keep-open switch from the settings, and the actions that load,
        rename and delete presets through the panel controller and keep the UI state right.

        The browser knows nothing of the product; these functions are the whole connection. Every
        action that changes the library or the record saves the record into the processor and calls
        the controller's onChange (the editor refreshes its top bar). Message thread only. */
    namespace browserHookup
    {
        /** What the editor does for the callbacks that leave the browser: open the preset form on a
            user preset (editTags) or on a new one (saveAs), and close the browser. Each must defer
            its work: the browser is still running the callback. */
        struct EditorActions
        {
            std::function<void (int presetIndex)> editPreset;
            std::function<void()> saveAs;
            std::function<void()> close;
        };

        /** The whole callbacks record for a browser over the controller's processor. */
        olvar::PresetBrowser::Callbacks makeCallbacks (PanelController& controller, EditorActions actions);

        /** One row per preset, in library order (factory presets first). */
        std::vector<olvar::PresetBrowser::Item> presetRows (const PresetLibrary& library);

        /** The chip colours for a row's character text (panelLayout::characterName). */
        olvar::PresetBrowser::ChipLook chipLookFor (const juce::String& character);

        /** The row key of the record's preset ("U:" or "F:" and its name) while its index is a valid
            library index; empty otherwise. */
        juce::String currentPresetKey (const UiState& record, const PresetLibrary& library);

        /** Reads the user presets from the file again (another instance may have changed them) and
            finds the current preset again by name in the new list. */
        void reloadUserPresets (PanelController& controller);

        /** Applies a row's preset (an undo step) and puts its key first in the recent list (ten keys
            at most). Nothing for an index outside the library. */
        void loadPreset (PanelController& controller, const olvar::PresetBrowser::Item& row);

        /** Renames a user preset; the stored name, or empty when refused. The top bar follows when
            the row is the current preset. */
        juce::String renamePreset (PanelController& controller, const olvar::PresetBrowser::Item& row,
                                   const juce::String& newName);

        /** Deletes a user preset, keeping the record's index on the same preset (or, for the current
            preset, index 0 with the status "DELETED"); false for a factory row or a stale index. */
        bool removePreset (PanelController& controller, const olvar::PresetBrowser::Item& row);
    }
}
