#pragma once

#include "presets/Snapshot.h"

#include <juce_core/juce_core.h>
#include <array>
#include <optional>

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

    /** The preset the top bar names, as one value: the record's preset index, name and status. */
    struct PresetShown
    {
        int index = 0;
        juce::String name { "Init" };
        juce::String status { presetStatus::factory };

        /** The same preset: index and name equal, whatever the status. */
        bool samePreset (const PresetShown& other) const { return index == other.index && name == other.name; }

        bool operator== (const PresetShown& other) const { return samePreset (other) && status == other.status; }
        bool operator!= (const PresetShown& other) const { return ! operator== (other); }
    };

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

        /** The preset index, name and status together. */
        PresetShown shownPreset() const { return { presetIndex, presetName, presetStatus }; }
        void showPreset (const PresetShown& shown);

        /** One line of JSON: {"v":1,"pi":..,"pname":..,"pdirty":..,"ab":..,"AB":[4],"US":[2],"ed":..}. */
        juce::String toJson() const;

        /** Replaces the whole record; whatever cannot be read keeps its default. */
        void fromJson (const juce::String& text);

        /** Not part of the text: the processor's UI state text this record was last read from or
            written to, and the processor's state version at that read. A processor's record
            starts in step with its empty text and version 0. */
        juce::String syncedText;
        int syncedVersion = 0;

        /** Not part of the text either: the preset each A/B slot named when the panel last left it
            (a slot the panel left named its own preset, which switching back brings back). Unknown
            for the slots of a record read from a text, which holds only the active slot's. */
        std::array<std::optional<PresetShown>, 4> slotPresets {};
    };

    /** Writes the processor's record into its UI state text, unless the host has restored a state
        since the record was read or written (the text is no longer the one the record is in step
        with, or the state version moved on): then the record is read again from the restored text
        and nothing is written, so an older record never goes over a restored one (what the caller
        changed in the older record is dropped, as the restore dropped it). The check and the write
        hold the processor's state lock. Message thread. */
    void saveUiState (TembraProcessor& processor);

    /** Reads the processor's record from its UI state text. A record in step with the text already
        (read from or written to it, with no restore since) is left as it is, with what only the
        record holds. Message thread. */
    void loadUiState (TembraProcessor& processor);

    /** loadUiState when the host restored a state since the record was read (its state version
        moved on); true when it did. A change is best made to the record after this. Message
        thread. */
    bool reloadUiStateIfRestored (TembraProcessor& processor);
}
