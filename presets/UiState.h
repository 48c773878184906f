#pragma once

#include "presets/Snapshot.h"

#include <juce_core/juce_core.h>
#include <array>

namespace tembra
{
    class TembraProcessor;

    // The preset status words.
    namespace presetStatus
    {
        inline constexpr const char* factory = "FACTORY";
        inline constexpr const char* user = "USER";
        inline constexpr const char* modified = "MODIFIED";
        inline constexpr const char* file = "FILE";
        inline constexpr const char* deleted = "DELETED";
        inline constexpr const char* saved = "SAVED";
    }

    /** The editor's state that travels with the project: the current preset and its status, the
        A/B slots, the unit slots and the unit the panel edits. */
    struct UiState
    {
        int presetIndex = 0;
        juce::String presetName { "Init" };
        juce::String presetStatus { presetStatus::factory };
        int activeSlot = 0;
        std::array<SnapshotSlot, 4> slots {};
        std::array<SnapshotSlot, 2> unitSlots {};   // [0] unit 1 while the panel shows unit 2, [1] unit 2
        int panelUnit = 0;

        /** One line of JSON: {"v":1,"pi":..,"pname":..,"pdirty":..,"ab":..,"AB":[4],"US":[2],"ed":..}. */
        juce::String toJson() const;

        /** Replaces the whole record; whatever cannot be read keeps its default. */
        void fromJson (const juce::String& text);
    };

    /** Writes the processor's record into its UI state text. */
    void saveUiState (TembraProcessor& processor);

    /** Reads the processor's record from its UI state text. */
    void loadUiState (TembraProcessor& processor);
}
