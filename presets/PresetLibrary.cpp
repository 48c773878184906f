#include "presets/PresetLibrary.h"
#include "presets/AtomicTextFile.h"
#include "presets/FactoryPresets.h"
#include "platform/ProductFolder.h"

#include <cmath>
#include <limits>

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

        // One element of the user preset file, or nothing when it is not a usable preset.
        std::optional<Preset> presetFromVar (const juce::var& element)
        {
            if (! element.isObject())
                return std::nullopt;

            const auto name = element["n"].toString();
            auto* values = element["v"].getDynamicObject();

            if (name.isEmpty() || values == nullptr)
                return std::nullopt;

            Preset p;
            p.isUser = true;
            p.name = name;
            p.category = canonicalCategory (element["cat"].toString());

            if (p.category.isEmpty())
                p.category = "User";

            p.description = element["d"].toString();
            p.author = element["a"].toString();

            if (const auto* tags = element["tags"].getArray())
                for (const auto& tag : *tags)
                    p.tags.add (tag.toString());

            // Stored in single precision; numbers beyond its range saturate instead of overflowing.
            constexpr double floatMax = (double) std::numeric_limits<float>::max();

            for (const auto& property : values->getProperties())
                p.values.set (property.name, (double) (float) juce::jlimit (-floatMax, floatMax, (double) property.value));

            return p;
        }

        juce::var presetToVar (const Preset& p)
        {
            auto* values = new juce::DynamicObject();

            for (const auto& property : p.values)
                values->setProperty (property.name, (double) property.value);

            juce::Array<juce::var> tags;

            for (const auto& tag : p.tags)
                tags.add (tag);

            auto* object = new juce::DynamicObject();
            object->setProperty ("n", p.name);
            object->setProperty ("cat", p.category);
            object->setProperty ("v", juce::var (values));
            object->setProperty ("d", p.description);
            object->setProperty ("tags", tags);
            object->setProperty ("a", p.author);
            return juce::var (object);
        }

        struct UserPresetFile
        {
            juce::Array<Preset> presets;
            bool unreadable = false;   // the file holds something that is not a preset list
        };

        UserPresetFile readUserPresetFile (const juce::File& file)
        {
            UserPresetFile content;

            if (! file.existsAsFile())
                return content;

            juce::FileInputStream in (file);

            if (! in.openedOk())
            {
                content.unreadable = true;
                return content;
            }

            const auto text = in.readEntireStreamAsString();

            if (text.trim().isEmpty())
                return content;

            const auto parsed = juce::JSON::parse (text);
            const auto* elements = parsed.getArray();

            if (elements == nullptr)
            {
                content.unreadable = true;
                return content;
            }

            for (const auto& element : *elements)
                if (auto preset = presetFromVar (element))
                    content.presets.add (*preset);

            return content;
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
        seenNames.clear();

        const auto file = getUserPresetsFile();

        if (file == juce::File())
            return;

        for (const auto& preset : readUserPresetFile (file).presets)
        {
            presets.add (preset);
            seenNames.insert (preset.name);
        }
    }

    bool PresetLibrary::saveUserPresets()
    {
        const auto file = getUserPresetsFile();

        if (file == juce::File())
            return false;

        const auto onDisk = readUserPresetFile (file);

        if (onDisk.unreadable && ! file.copyFileTo (file.getSiblingFile (file.getFileName() + ".bak")))
            return false;

        juce::Array<Preset> carriedOver;

        for (const auto& preset : onDisk.presets)
            if (seenNames.count (preset.name) == 0 && firstUserIndexNamed (preset.name) < 0)
                carriedOver.add (preset);

        juce::Array<juce::var> elements;

        for (int i = factoryCount; i < presets.size(); ++i)
            elements.add (presetToVar (presets.getReference (i)));

        for (const auto& preset : carriedOver)
            elements.add (presetToVar (preset));

        if (! writeTextFileAtomically (file, juce::JSON::toString (elements, true)))
            return false;

        presets.addArray (carriedOver);

        for (int i = factoryCount; i < presets.size(); ++i)
            seenNames.insert (presets.getReference (i).name);

        return true;
    }

    bool PresetLibrary::saveUserPreset (Preset preset, int replaceIndex, juce::String& error)
    {
        preset.isUser = true;
        preset.name = cleanUserName (preset.name);
        preset.author = cleanUserName (preset.author);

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
            presets.add (preset);
        else
            presets.set (replaceIndex, preset);

        if (! saveUserPresets())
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

        const auto previous = presets;
        presets.remove (index);

        if (! saveUserPresets())
        {
            presets = previous;
            return false;
        }

        return true;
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
    juce::String cleanUserName (const juce::String& typed)
    {
        juce::String kept;
        kept.preallocateBytes (typed.getNumBytesAsUTF8());

        for (auto c = typed.getCharPointer(); ! c.isEmpty(); ++c)
        {
            const auto code = *c;
            const bool control = code < 0x20 || (code >= 0x7f && code <= 0x9f);

            if (! control)
                kept << juce::String::charToString (code);
        }

        return kept.trim();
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
