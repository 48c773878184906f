#pragma once

#include "presets/Snapshot.h"

#include <juce_core/juce_core.h>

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
        were and is reported.

        Several instances (of either format, in one process or several) share the file. Each write
        holds the file's lock (user_presets.json.lock beside it, platform/FileLock.h) from reading
        the file again to replacing it, so no write of another instance comes in between or is
        written over; a write that cannot have the lock within FileLock::writersWaitMs fails as a
        failed write does (the list stays as it was, and the change is reported as not written).
        Just before writing, under that lock, the file is read
        again and merged with this list against the presets this instance last read or wrote: a
        preset this instance changed, added or renamed, and the preset that saveUserPreset() stores
        (even unchanged: the user asked for it), is written as it has it; when that replaces a
        preset of the file that this instance never saw (saved or changed elsewhere since it last
        read the file), that one is kept under the first free numbered name, "Lead Vox (2)",
        "Lead Vox (3)", ...; every other preset is written as the file has it now; a preset in the file that this instance does not have is
        kept (appended to this list) unless this instance deleted, renamed or replaced that very
        preset; any other preset this instance has unchanged but the file no longer holds was
        deleted or renamed elsewhere and leaves this list too.

        The file is read through the bounded JSON reader and at most maxFileBytes long; a file past
        that size, or one that cannot be read, counts as unreadable: the list has no user presets.
        A list whose file would pass that size is not written (the change fails).
        Whenever the next write would drop something the file holds (an unreadable file, elements
        that are not presets, members or values of the wrong type, text after the list, bytes that
        are no UTF-8 text and read as U+FFFD), the file
        is first kept as a numbered copy, user_presets.json.<n>.bak (services/FileBackups.h).
        Values that are not finite numbers count as missing; the file is written as strict JSON. */
    class PresetLibrary
    {
    public:
        PresetLibrary();

        /** The largest user_presets.json that is read: 8 MiB, some 25,000 presets. */
        static constexpr juce::int64 maxFileBytes = 8 << 20;

        /** user_presets.json in the product folder; an invalid File when that folder is unknown. */
        static juce::File getUserPresetsFile();

        /** Replaces the user presets by the file's content (none when it is missing or unreadable). */
        void loadUserPresets();

        /** Writes all user presets to the file, merged with what the file holds now (above); false
            when the file could not be written. */
        bool saveUserPresets();

        /** Adds or overwrites a user preset; false with a message in `error` when refused or when
            the file could not be written. */
        bool saveUserPreset (Preset preset, int replaceIndex, juce::String& error);

        /** The stored new name, or an empty string when refused (also when the file holds a preset
            of that name made elsewhere since this instance last read it) or not written. */
        juce::String renameUserPreset (int index, const juce::String& newName);

        /** True when the preset is gone. False for a factory index, an index out of range, when
            the file could not be written, or when another instance changed the preset since this
            one read it: the merge keeps that version, which is then in this list (the list may
            have changed order). */
        bool deleteUserPreset (int index);

        /** First preset with this exact name and origin, or -1. */
        int indexOf (const juce::String& name, bool isUser) const;

        /** The panel state that selecting the preset produces (the default for an unknown index). */
        Snapshot resolveSnapshot (int index) const;

        juce::Array<Preset> presets;
        int factoryCount = 0;

    private:
        /** saveUserPresets(), with the preset at savedIndex (a list index, or -1 for none) written
            as this instance has it whatever the file holds. */
        bool writeUserPresets (int savedIndex);

        bool isUserIndex (int index) const;
        int firstUserIndexNamed (const juce::String& name) const;
        bool isFactoryName (const juce::String& name) const;

        // The user presets as this instance last read them from the file or wrote them to it: the
        // base of the merge with the file.
        juce::Array<Preset> synced;
    };

    /** Text without control characters (line breaks, tabs, escape and the like, which would break
        the one-line lists and labels that show it) and without code points that are no character
        (lone surrogates); everything else exactly as it was. Texts read back from files (user
        presets, the UI state) are kept this way, so names still match their presets. */
    juce::String withoutControlCharacters (const juce::String& text);

    /** A text the user typed or a file name gave, as it is stored and shown: a preset's name,
        author, category, description and each tag, a preset file's name. withoutControlCharacters,
        then without white space at either end. */
    juce::String cleanUserName (const juce::String& typed);

    /** The values of a new user preset, from row A, mix, output and the character. */
    juce::NamedValueSet capturePresetValues (const Snapshot& snapshot);

    /** Maps the category names of earlier versions to the current ones (case-insensitive). */
    juce::String canonicalCategory (const juce::String& category);

    /** The categories the save form offers. */
    juce::StringArray presetCategoryNames();
}
