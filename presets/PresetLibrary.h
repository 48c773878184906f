#pragma once

#include "presets/Snapshot.h"

#include <juce_core/juce_core.h>
#include <set>

namespace tembra
{
    /** A factory or user preset. `values` holds one number per stored preset value key
        (threshold, ratio, attack, release, makeup, mix, scfreq, output, c). */
    struct Preset
    {
        juce::String name;
        juce::String category;
        juce::String description;
        juce::String author;
        juce::StringArray tags;
        juce::NamedValueSet values;
        bool isUser = false;
    };

    /** The factory presets followed by the user's presets from user_presets.json.

        Every change of the user presets rewrites the file at once, through a temporary file that
        replaces it only after a complete write; a failed write leaves the file and the list as they
        were and is reported. Just before writing, the file is read again and presets that other
        instances added meanwhile are carried over (appended to this list). A file that exists but
        cannot be read is kept as user_presets.json.bak before it is first overwritten. */
    class PresetLibrary
    {
    public:
        PresetLibrary();

        /** user_presets.json in the product folder; an invalid File when that folder is unknown. */
        static juce::File getUserPresetsFile();

        /** Replaces the user presets by the file's content (none when it is missing or unreadable). */
        void loadUserPresets();

        /** Writes all user presets to the file; false when the file could not be written. */
        bool saveUserPresets();

        /** Adds or overwrites a user preset; false with a message in `error` when refused or when
            the file could not be written. */
        bool saveUserPreset (Preset preset, int replaceIndex, juce::String& error);

        /** The stored new name, or an empty string when refused or not written. */
        juce::String renameUserPreset (int index, const juce::String& newName);

        /** False for a factory index, an index out of range, or when the file could not be written. */
        bool deleteUserPreset (int index);

        /** First preset with this exact name and origin, or -1. */
        int indexOf (const juce::String& name, bool isUser) const;

        /** The panel state that selecting the preset produces (the default for an unknown index). */
        Snapshot resolveSnapshot (int index) const;

        juce::Array<Preset> presets;
        int factoryCount = 0;

    private:
        bool isUserIndex (int index) const;
        int firstUserIndexNamed (const juce::String& name) const;
        bool isFactoryName (const juce::String& name) const;

        // Names of every user preset this instance has read from the file or written to it; a
        // preset found in the file under any other name was added by another instance.
        std::set<juce::String> seenNames;
    };

    /** A name the user typed as it is stored: without control characters (line breaks, tabs, escape
        and the like, which would break the one-line lists and labels that show names) and without
        white space at either end. */
    juce::String cleanUserName (const juce::String& typed);

    /** The values of a new user preset, from row A, mix, output and the character. */
    juce::NamedValueSet capturePresetValues (const Snapshot& snapshot);

    /** Maps the category names of earlier versions to the current ones (case-insensitive). */
    juce::String canonicalCategory (const juce::String& category);

    /** The categories the save form offers. */
    juce::StringArray presetCategoryNames();
}
