#include "presets/PresetLibrary.h"
#include "presets/AtomicTextFile.h"
#include "presets/FactoryPresets.h"
#include "platform/FileLock.h"
#include "platform/ProductFolder.h"
#include "services/FileBackups.h"
#include "services/OutsideJson.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

namespace tembra
{
    namespace
    {
        constexpr int kLastChoiceIndex = 5;
        constexpr int kLastCharacterIndex = 3;

        Preset makeFactoryPreset (const FactoryPresetRow& row)
        {
            Preset p;
            p.name = juce::String::fromUTF8 (row.name);
            p.category = row.category;
            p.description = juce::String::fromUTF8 (row.description);
            p.author = "Olvar";
            if (*row.tags != 0)
                p.tags.addTokens (row.tags, ",", {});

            for (int i = 0; i < 9; ++i)
                if (row.values[i] >= 0.0f)
                    p.values.set (kPresetValueKeys[i], (double) row.values[i]);

            return p;
        }

        const juce::Identifier nameKey { "n" }, categoryKey { "cat" }, valuesKey { "v" },
                               descriptionKey { "d" }, tagsKey { "tags" }, authorKey { "a" };

        bool isPresetMember (const juce::Identifier& name)
        {
            for (const auto* key : { &nameKey, &categoryKey, &valuesKey, &descriptionKey, &tagsKey, &authorKey })
                if (name == *key)
                    return true;

            return false;
        }

        bool isNumber (const juce::var& value)
        {
            return value.isInt() || value.isInt64() || value.isDouble();
        }

        // A text as the library keeps it: without control characters, which the file may hold
        // (written by hand or by an earlier version) but no list or label can show. Removing any
        // counts as dropped.
        juce::String keptText (const juce::String& text, bool& dropped)
        {
            auto kept = withoutControlCharacters (text);
            dropped = dropped || kept != text;
            return kept;
        }

        // A text member: a member of another type counts as missing (and as dropped).
        juce::String readText (const juce::var& value, bool& dropped)
        {
            if (value.isString())
                return keptText (value.toString(), dropped);

            dropped = dropped || ! value.isVoid();
            return {};
        }

        // One element of the user preset file, or nothing when it is not a usable preset. Sets
        // dropped when the element holds anything that writing the preset back would not carry.
        std::optional<Preset> presetFromVar (const juce::var& element, bool& dropped)
        {
            auto* object = element.getDynamicObject();
            const auto& name = element[nameKey];
            auto* values = element[valuesKey].getDynamicObject();

            const auto shownName = name.isString() ? keptText (name.toString(), dropped) : juce::String();

            if (object == nullptr || shownName.isEmpty() || values == nullptr)
            {
                dropped = true;
                return std::nullopt;
            }

            for (const auto& property : object->getProperties())
                if (! isPresetMember (property.name))
                    dropped = true;

            Preset p;
            p.isUser = true;
            p.name = shownName;
            p.category = canonicalCategory (readText (element[categoryKey], dropped));

            if (p.category.isEmpty())
                p.category = "User";

            p.description = readText (element[descriptionKey], dropped);
            p.author = readText (element[authorKey], dropped);

            if (const auto* tags = element[tagsKey].getArray())
            {
                for (const auto& tag : *tags)
                {
                    if (tag.isString())
                        p.tags.add (keptText (tag.toString(), dropped));
                    else
                        dropped = true;
                }
            }
            else
            {
                dropped = dropped || ! element[tagsKey].isVoid();
            }

            // Stored in single precision; numbers beyond its range saturate instead of overflowing.
            // A value that is not a finite number counts as missing.
            constexpr double floatMax = (double) std::numeric_limits<float>::max();

            for (const auto& property : values->getProperties())
            {
                const double value = isNumber (property.value) ? (double) property.value : std::nan ("");

                if (! std::isfinite (value) || std::abs (value) > floatMax)
                    dropped = true;

                if (std::isfinite (value))
                    p.values.set (property.name, (double) (float) juce::jlimit (-floatMax, floatMax, value));
            }

            return p;
        }

        juce::var presetToVar (const Preset& p)
        {
            auto* values = new juce::DynamicObject();

            for (const auto& property : p.values)
                if (const auto value = (double) property.value; isNumber (property.value) && std::isfinite (value))
                    values->setProperty (property.name, value);

            juce::Array<juce::var> tags;

            for (const auto& tag : p.tags)
                tags.add (tag);

            auto* object = new juce::DynamicObject();
            object->setProperty (nameKey, p.name);
            object->setProperty (categoryKey, p.category);
            object->setProperty (valuesKey, juce::var (values));
            object->setProperty (descriptionKey, p.description);
            object->setProperty (tagsKey, tags);
            object->setProperty (authorKey, p.author);
            return juce::var (object);
        }

        // The same preset: every field equal, values in the same order and equal in the single
        // precision they are stored in.
        bool samePreset (const Preset& a, const Preset& b)
        {
            if (a.name != b.name || a.category != b.category || a.description != b.description
                 || a.author != b.author || a.tags != b.tags || a.values.size() != b.values.size())
                return false;

            for (int i = 0; i < a.values.size(); ++i)
                if (a.values.getName (i) != b.values.getName (i)
                     || (float) (double) *a.values.getVarPointerAt (i) != (float) (double) *b.values.getVarPointerAt (i))
                    return false;

            return true;
        }

        struct UserPresetFile
        {
            juce::Array<Preset> presets;
            bool exists = false;
            bool unreadable = false;   // the file holds something that is not a preset list, or is too large
            bool dropsContent = false; // writing its presets back would drop something it holds
        };

        UserPresetFile readUserPresetFile (const juce::File& file)
        {
            UserPresetFile content;
            const auto text = olvar::outside::readJsonFile (file, { PresetLibrary::maxFileBytes, olvar::outside::jsonLimits.maxDepth });

            if (text.outcome == olvar::outside::Outcome::missing)
                return content;

            content.exists = true;

            if (text.outcome == olvar::outside::Outcome::empty)
                return content;

            const auto* elements = text.value.getArray();

            if (elements == nullptr)
            {
                content.unreadable = true;
                return content;
            }

            content.dropsContent = text.trailingText || text.repaired;

            for (const auto& element : *elements)
                if (auto preset = presetFromVar (element, content.dropsContent))
                    content.presets.add (*preset);

            return content;
        }

        struct StringHash
        {
            size_t operator() (const juce::String& s) const noexcept { return (size_t) s.hashCode64(); }
        };

        // Presets by name, each name's presets in list order, taken one by one.
        class PresetsByName
        {
        public:
            explicit PresetsByName (const juce::Array<Preset>& list)
            {
                for (int i = 0; i < list.size(); ++i)
                    indices[list.getReference (i).name].push_back (i);
            }

            /** The next untaken index of a preset with this name, or -1. */
            int take (const juce::String& name)
            {
                const auto found = indices.find (name);

                if (found == indices.end() || found->second.empty())
                    return -1;

                const int index = found->second.front();
                found->second.pop_front();
                return index;
            }

        private:
            std::unordered_map<juce::String, std::deque<int>, StringHash> indices;
        };

        /*  The first of "name (2)", "name (3)", ... that no preset in the list has and that is no
            factory preset's name. */
        juce::String numberedName (const juce::String& name, const juce::Array<Preset>& list,
                                   const std::function<bool (const juce::String&)>& isFactoryName)
        {
            for (int n = 2;; ++n)
            {
                const auto candidate = name + " (" + juce::String (n) + ")";

                if (! isFactoryName (candidate)
                     && std::none_of (list.begin(), list.end(), [&] (const Preset& p) { return p.name == candidate; }))
                    return candidate;
            }
        }

        /*  The three-way merge of a write: own is this instance's list, base what it last read or
            wrote, disk what the file holds now. savedHere is the index in own of the preset the
            user has just saved (or -1): an explicit save is this instance's change even when it
            leaves the preset as it was. A preset of the file that this instance's version would
            replace, but which this instance never saw (saved or changed elsewhere since it last
            read the file), is kept under a numbered name. */
        juce::Array<Preset> mergeWithFile (const juce::Array<Preset>& own, const juce::Array<Preset>& base,
                                           const juce::Array<Preset>& disk, int savedHere,
                                           const std::function<bool (const juce::String&)>& isFactoryName)
        {
            PresetsByName baseByName (base), diskByName (disk);
            std::vector<bool> baseKept ((size_t) base.size(), false), diskTaken ((size_t) disk.size(), false);
            juce::Array<Preset> merged, unseen;

            for (int i = 0; i < own.size(); ++i)
            {
                const auto& preset = own.getReference (i);
                const int b = baseByName.take (preset.name);
                const int d = diskByName.take (preset.name);

                if (b >= 0)
                    baseKept[(size_t) b] = true;

                if (d >= 0)
                    diskTaken[(size_t) d] = true;

                const bool unchanged = i != savedHere && b >= 0 && samePreset (base.getReference (b), preset);

                if (! unchanged)
                {
                    merged.add (preset);              // changed, added, renamed or saved here: this version

                    if (d >= 0 && (b < 0 || ! samePreset (base.getReference (b), disk.getReference (d)))
                         && ! samePreset (disk.getReference (d), preset))
                        unseen.add (disk.getReference (d));
                }
                else if (d >= 0)
                    merged.add (disk.getReference (d)); // untouched here: the file's version
                // else: deleted or renamed elsewhere
            }

            // What this instance deleted, renamed or replaced since it last read the file, by name.
            std::unordered_map<juce::String, std::vector<int>, StringHash> removedHere;

            for (int b = 0; b < base.size(); ++b)
                if (! baseKept[(size_t) b])
                    removedHere[base.getReference (b).name].push_back (b);

            const auto wasRemovedHere = [&] (const Preset& preset)
            {
                const auto found = removedHere.find (preset.name);

                return found != removedHere.end()
                    && std::any_of (found->second.begin(), found->second.end(),
                                    [&] (int b) { return samePreset (base.getReference (b), preset); });
            };

            for (int d = 0; d < disk.size(); ++d)
                if (! diskTaken[(size_t) d] && ! wasRemovedHere (disk.getReference (d)))
                    merged.add (disk.getReference (d)); // made or changed elsewhere

            for (auto preset : unseen)
            {
                preset.name = numberedName (preset.name, merged, isFactoryName);
                merged.add (preset);
            }

            return merged;
        }

        int roundedIndex (double value, int last)
        {
            return (int) juce::jlimit (0.0, (double) last, std::round (value));
        }
    }

    //==============================================================================
    PresetLibrary::PresetLibrary()
    {
        for (const auto& row : kFactoryPresets)
            presets.add (makeFactoryPreset (row));

        factoryCount = presets.size();
        loadUserPresets();
    }

    juce::File PresetLibrary::getUserPresetsFile()
    {
        const auto folder = olvar::platform::productFolder();

        if (folder == juce::File())
            return {};

        return folder.getChildFile ("user_presets.json");
    }

    void PresetLibrary::loadUserPresets()
    {
        presets.removeRange (factoryCount, presets.size() - factoryCount);
        synced.clear();

        const auto file = getUserPresetsFile();

        if (file == juce::File())
            return;

        synced = readUserPresetFile (file).presets;
        presets.addArray (synced);
    }

    bool PresetLibrary::saveUserPresets()
    {
        return writeUserPresets (-1);
    }

    bool PresetLibrary::writeUserPresets (int savedIndex)
    {
        const auto file = getUserPresetsFile();

        if (file == juce::File())
            return false;

        // Held from the read to the replace: a write of another instance, in this process or
        // another, can neither come between them nor be written over. An instance that cannot
        // have it in time fails the change as a failed write does: the list stays as it was.
        const olvar::platform::FileLock lock (olvar::platform::FileLock::beside (file), olvar::platform::FileLock::writersWaitMs);

        if (lock.timedOut())
            return false;

        const auto onDisk = readUserPresetFile (file);

        // Nothing the file holds is dropped without a copy of it.
        if ((onDisk.unreadable || onDisk.dropsContent) && olvar::keepNumberedBackup (file, false) == juce::File())
            return false;

        juce::Array<Preset> own;

        for (int i = factoryCount; i < presets.size(); ++i)
            own.add (presets.getReference (i));

        // A missing or unreadable file says nothing about what others deleted.
        const int savedHere = isUserIndex (savedIndex) ? savedIndex - factoryCount : -1;
        const auto isFactory = [this] (const juce::String& name) { return isFactoryName (name); };
        const auto merged = onDisk.exists && ! onDisk.unreadable ? mergeWithFile (own, synced, onDisk.presets, savedHere, isFactory)
                                                                 : own;
        juce::Array<juce::var> elements;

        for (const auto& preset : merged)
            elements.add (presetToVar (preset));

        // A file that would not be read back is not written.
        const auto text = olvar::outside::writeJson (elements);

        if ((juce::int64) text.getNumBytesAsUTF8() > maxFileBytes || ! writeTextFileAtomically (file, text))
            return false;

        presets.removeRange (factoryCount, presets.size() - factoryCount);
        presets.addArray (merged);
        synced = merged;
        return true;
    }

    bool PresetLibrary::saveUserPreset (Preset preset, int replaceIndex, juce::String& error)
    {
        preset.isUser = true;
        preset.name = cleanUserName (preset.name);
        preset.author = cleanUserName (preset.author);
        preset.category = cleanUserName (preset.category);
        preset.description = cleanUserName (preset.description);

        for (auto& tag : preset.tags)
            tag = cleanUserName (tag);

        preset.tags.removeEmptyStrings();

        if (preset.name.isEmpty())
        {
            error = "Type a name.";
            return false;
        }

        if (isFactoryName (preset.name))
        {
            error = "A factory preset already has this name.";
            return false;
        }

        if (! isUserIndex (replaceIndex))
            replaceIndex = -1;

        const auto previous = presets;
        const int sameName = firstUserIndexNamed (preset.name);

        if (sameName >= 0 && sameName != replaceIndex)
        {
            if (replaceIndex >= 0)
                presets.remove (replaceIndex);

            replaceIndex = firstUserIndexNamed (preset.name);
        }

        if (replaceIndex < 0)
        {
            replaceIndex = presets.size();
            presets.add (preset);
        }
        else
        {
            presets.set (replaceIndex, preset);
        }

        if (! writeUserPresets (replaceIndex))
        {
            presets = previous;
            error = "The preset file could not be written.";
            return false;
        }

        return true;
    }

    juce::String PresetLibrary::renameUserPreset (int index, const juce::String& newName)
    {
        const auto name = cleanUserName (newName);

        if (! isUserIndex (index) || name.isEmpty() || isFactoryName (name))
            return {};

        for (int i = factoryCount; i < presets.size(); ++i)
            if (i != index && presets.getReference (i).name == name)
                return {};

        // A preset of that name that another instance saved since this one read the file would
        // be overwritten by the rename.
        if (name != presets.getReference (index).name)
            for (const auto& preset : readUserPresetFile (getUserPresetsFile()).presets)
                if (preset.name == name)
                    return {};

        const auto previous = presets;
        presets.getReference (index).name = name;

        if (! saveUserPresets())
        {
            presets = previous;
            return {};
        }

        return name;
    }

    bool PresetLibrary::deleteUserPreset (int index)
    {
        if (! isUserIndex (index))
            return false;

        const auto name = presets.getReference (index).name;
        const auto countNamed = [this, &name]
        {
            return (int) std::count_if (presets.begin() + factoryCount, presets.end(),
                                        [&name] (const Preset& p) { return p.name == name; });
        };

        const int before = countNamed();
        const auto previous = presets;
        presets.remove (index);

        if (! saveUserPresets())
        {
            presets = previous;
            return false;
        }

        // When another instance changed the preset meanwhile, the merge keeps its version: the
        // preset is still there, and the delete did not happen.
        return countNamed() < before;
    }

    int PresetLibrary::indexOf (const juce::String& name, bool isUser) const
    {
        for (int i = 0; i < presets.size(); ++i)
            if (presets.getReference (i).isUser == isUser && presets.getReference (i).name == name)
                return i;

        return -1;
    }

    Snapshot PresetLibrary::resolveSnapshot (int index) const
    {
        auto s = Snapshot::makeDefault();

        if (! juce::isPositiveAndBelow (index, presets.size()))
            return s;

        for (const auto& property : presets.getReference (index).values)
        {
            const double value = (double) property.value;

            // Infinite values clamp like any other; only a value that is not a number is ignored.
            if (std::isnan (value))
                continue;

            const auto key = property.name.toString();

            if (key == "c")
            {
                s.character = roundedIndex (value, kLastCharacterIndex);
                continue;
            }

            for (int row = 0; row < 2; ++row)
            {
                const int knob = knobIndexForPresetKey (key, row);

                if (knob >= 0)
                    s.knobs[(size_t) knob] = isChoiceKnob (knob) ? (float) roundedIndex (value, kLastChoiceIndex)
                                                                 : (float) juce::jlimit (0.0, 1.0, value);
            }
        }

        return s;
    }

    bool PresetLibrary::isUserIndex (int index) const
    {
        return index >= factoryCount && index < presets.size();
    }

    int PresetLibrary::firstUserIndexNamed (const juce::String& name) const
    {
        for (int i = factoryCount; i < presets.size(); ++i)
            if (presets.getReference (i).name == name)
                return i;

        return -1;
    }

    bool PresetLibrary::isFactoryName (const juce::String& name) const
    {
        for (int i = 0; i < factoryCount; ++i)
            if (presets.getReference (i).name == name)
                return true;

        return false;
    }

    //==============================================================================
    juce::String withoutControlCharacters (const juce::String& text)
    {
        // One pass into a buffer of the text's size (appending to a juce::String looks for its
        // end each time, which makes a long text take time with the square of its length).
        juce::MemoryOutputStream kept (text.getNumBytesAsUTF8() + 1);
        bool dropped = false;

        for (auto c = text.getCharPointer(); ! c.isEmpty();)
        {
            const auto code = (juce::uint32) c.getAndAdvance();
            const bool control = code < 0x20 || (code >= 0x7f && code <= 0x9f);
            const bool noCharacter = (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff;

            if (control || noCharacter)
                dropped = true;
            else
                kept.appendUTF8Char ((juce::juce_wchar) code);
        }

        return dropped ? kept.toUTF8() : text;
    }

    juce::String cleanUserName (const juce::String& typed)
    {
        return withoutControlCharacters (typed).trim();
    }

    juce::NamedValueSet capturePresetValues (const Snapshot& s)
    {
        juce::NamedValueSet values;
        values.set ("threshold", (double) s.knobs[0]);
        values.set ("ratio", (double) s.knobs[1]);
        values.set ("attack", (double) s.knobs[2]);
        values.set ("release", (double) s.knobs[3]);
        values.set ("makeup", (double) s.knobs[4]);
        values.set ("mix", (double) s.knobs[10]);
        values.set ("scfreq", (double) s.knobs[11]);
        values.set ("output", (double) s.knobs[13]);
        values.set ("c", s.character);
        return values;
    }

    juce::String canonicalCategory (const juce::String& category)
    {
        static const std::pair<juce::String, juce::String> legacy[] = {
            { "Genel", "General" },
            { "Davul", "Drums" },
            { "Paralel", "Parallel" },
            { "Vokal", "Vocals" },
            { juce::String::fromUTF8 (u8"Enstrüman"), "Instruments" },
            { juce::String::fromUTF8 (u8"Kullanıcı"), "User" },
        };

        for (const auto& [stored, current] : legacy)
            if (category.equalsIgnoreCase (stored))
                return current;

        return category;
    }

    juce::StringArray presetCategoryNames()
    {
        return { "Drums", "Mix Bus", "Parallel", "Vocals", "Instruments", "Master", "User" };
    }
}
