#include "presets/UiState.h"
#include "engine/TembraProcessor.h"
#include "presets/PresetLibrary.h"
#include "services/OutsideJson.h"

#include <cmath>

namespace tembra
{
    namespace
    {
        // An integer from a stored value; out-of-range or non-numeric values cannot overflow.
        int readInt (const juce::var& value)
        {
            const double d = (double) value;
            return std::isfinite (d) ? (int) juce::jlimit (-1.0e9, 1.0e9, d) : 0;
        }

        // A text field: a value of another type counts as missing.
        juce::String readText (const juce::var& value)
        {
            return value.isString() ? value.toString() : juce::String();
        }

        template <size_t N>
        juce::var slotsToVar (const std::array<SnapshotSlot, N>& slots)
        {
            juce::Array<juce::var> elements;

            for (const auto& slot : slots)
                elements.add (slot.filled ? slot.snapshot.toVar() : juce::var());

            return elements;
        }

        // Fills the slots only from an array of exactly their number; anything else leaves them empty.
        template <size_t N>
        void slotsFromVar (std::array<SnapshotSlot, N>& slots, const juce::var& value)
        {
            const auto* elements = value.getArray();

            if (elements == nullptr || elements->size() != (int) N)
                return;

            for (size_t i = 0; i < N; ++i)
            {
                if (auto snapshot = Snapshot::fromVar (elements->getReference ((int) i)))
                {
                    slots[i].snapshot = *snapshot;
                    slots[i].filled = true;
                }
            }
        }
    }

    juce::String UiState::toJson() const
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("v", 1);
        object->setProperty ("pi", presetIndex);
        object->setProperty ("pname", presetName);
        object->setProperty ("pdirty", presetStatus);
        object->setProperty ("ab", activeSlot);
        object->setProperty ("AB", slotsToVar (slots));
        object->setProperty ("US", slotsToVar (unitSlots));
        object->setProperty ("ed", panelUnit);
        return olvar::outside::writeJson (juce::var (object));
    }

    void UiState::fromJson (const juce::String& text)
    {
        *this = UiState();

        // Text from a project or a preset file: read within the bounds of outside text.
        const auto parsed = olvar::outside::readJson (text).value;
        auto* object = parsed.getDynamicObject();

        if (object == nullptr || readInt (object->getProperty ("v")) != 1)
            return;

        if (object->hasProperty ("pi"))
            presetIndex = juce::jmax (0, readInt (object->getProperty ("pi")));

        // The name the top bar shows: without control characters, as the library keeps names.
        if (const auto name = withoutControlCharacters (readText (object->getProperty ("pname"))); name.isNotEmpty())
            presetName = name;

        if (const auto status = readText (object->getProperty ("pdirty")); status.isNotEmpty())
            presetStatus = status;

        if (object->hasProperty ("ab"))
            activeSlot = juce::jlimit (0, 3, readInt (object->getProperty ("ab")));

        slotsFromVar (slots, object->getProperty ("AB"));
        slotsFromVar (unitSlots, object->getProperty ("US"));
        panelUnit = readInt (object->getProperty ("ed")) == 1 ? 1 : 0;
    }

    void UiState::showPreset (const PresetShown& shown)
    {
        presetIndex = shown.index;
        presetName = shown.name;
        presetStatus = shown.status;
    }

    void saveUiState (TembraProcessor& processor)
    {
        auto& record = processor.uiRecord;
        const auto text = record.toJson();

        {
            // The lock keeps a restore on another thread from landing between the check and the write.
            const juce::ScopedLock guard (processor.stateLock);

            if (processor.stateVersion.load() == record.syncedVersion && processor.getUiState() == record.syncedText)
            {
                processor.setUiState (text);
                record.syncedText = text;
                return;
            }
        }

        loadUiState (processor);
    }

    void loadUiState (TembraProcessor& processor)
    {
        // The version first: a restore that lands in between makes the record read again later,
        // never marks an older text as read.
        const int version = processor.stateVersion.load();
        const auto text = processor.getUiState();
        auto& record = processor.uiRecord;

        if (version == record.syncedVersion && text == record.syncedText)
            return;

        record.fromJson (text);
        record.syncedText = text;
        record.syncedVersion = version;
    }

    bool reloadUiStateIfRestored (TembraProcessor& processor)
    {
        if (processor.stateVersion.load() == processor.uiRecord.syncedVersion)
            return false;

        loadUiState (processor);
        return true;
    }
}
