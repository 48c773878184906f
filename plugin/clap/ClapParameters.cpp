/*
 * Maps the processor's ranged parameters, plus an owned bypass switch, to CLAP slots keyed by a
 * hash of each parameter ID. It also converts between host plain values, text and the parameters'
 * normalised values. build fills the slot list and an id index sorted for binary search by find.
 * Host values pass through legalValue before applyFromHost writes both the parameter and the
 * engine's raw value and marks the slot. notifyHostChanges later clears those marks on the message
 * thread and tells the listeners, so the audio thread itself never notifies anyone.
 */
#include "plugin/clap/ClapParameters.h"
#include "plugin/clap/ClapText.h"
#include "engine/ParameterLayout.h"

#include <algorithm>
#include <cmath>

namespace tembra::clap
{
    // Hashes the UTF-8 bytes of the ID one at a time: XOR in the byte, then multiply by the FNV
    // prime, wrapping in 32 bits; an empty ID keeps the starting value.
    clap_id ClapParameters::idFor (const juce::String& parameterId)
    {
        uint32_t hash = 2166136261u;

        for (auto* p = parameterId.toRawUTF8(); *p != 0; ++p)
        {
            hash ^= (uint8_t) *p;
            hash *= 16777619u;
        }

        // A hash that lands on the invalid id moves one down, which may then equal another ID's
        // hash; build's duplicate check reports that.
        return hash == clapInvalidId ? hash - 1 : hash;
    }

    // Rebuilds from scratch on each call, so neither slots nor the id index keep entries of an
    // earlier build.
    bool ClapParameters::build (juce::AudioProcessor& processor,
                                const std::function<std::atomic<float>* (const juce::String&)>& rawValueFor)
    {
        slots.clear();
        byId.clear();

        auto parameters = processor.getParameters();
        // The owned bypass goes last, so its slot index is one past the processor's ranged
        // parameters.
        parameters.add (&bypassParameter);

        for (auto* p : parameters)
        {
            // Parameters that are not ranged get no slot, so slot indexes match processor indexes
            // only while every earlier parameter is ranged; sendToHost checks that match.
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p);

            if (ranged == nullptr)
                continue;

            auto slot = std::make_unique<Slot>();
            slot->parameter = ranged;
            slot->bypass = ranged == &bypassParameter;
            // The bypass slot stores into bypassValue and the others into the engine's value for
            // the ID, which may be null; every store checks for that.
            slot->rawValue = slot->bypass ? &bypassValue : rawValueFor (ranged->paramID);
            slot->id = idFor (ranged->paramID);
            slot->index = (int) slots.size();
            slot->choice = dynamic_cast<juce::AudioParameterChoice*> (ranged) != nullptr;
            // Choice and boolean parameters are stepped: their plain values are whole steps up
            // from the minimum.
            slot->stepped = slot->choice || ranged->isBoolean();

            const auto& range = ranged->getNormalisableRange();
            slot->minimum = range.start;
            slot->maximum = range.end;
            // The default is kept in plain units, as CLAP reports it, converted from the
            // normalised default.
            slot->defaultValue = ranged->convertFrom0to1 (ranged->getDefaultValue());

            byId.emplace_back (slot->id, slot.get());
            slots.push_back (std::move (slot));
        }

        // Sorted by id so that find can binary-search and adjacent_find can see duplicates; slots
        // keep build order, which is the host's index order.
        std::sort (byId.begin(), byId.end(), [] (const auto& a, const auto& b) { return a.first < b.first; });

        // On a duplicate the slots stay filled, but create refuses the instance when this returns
        // false.
        return std::adjacent_find (byId.begin(), byId.end(), [] (const auto& a, const auto& b) { return a.first == b.first; })
               == byId.end();
    }

    ClapParameters::Slot* ClapParameters::find (clap_id id) noexcept
    {
        // Binary search without allocation, usable on the audio thread; an id that falls between
        // two entries lands on a different id, so the equality check gives null.
        const auto it = std::lower_bound (byId.begin(), byId.end(), id, [] (const auto& entry, clap_id value) { return entry.first < value; });
        return it != byId.end() && it->first == id ? it->second : nullptr;
    }

    bool ClapParameters::getInfo (uint32_t index, clap_param_info& info) const
    {
        if (index >= slots.size())
            return false;

        const auto& slot = *slots[index];
        info = {};
        info.id = slot.id;
        // Every parameter is automatable; the stepped, enum and bypass flags follow the slot's
        // kind.
        info.flags = CLAP_PARAM_IS_AUTOMATABLE | (slot.stepped ? CLAP_PARAM_IS_STEPPED : 0u) | (slot.choice ? CLAP_PARAM_IS_ENUM : 0u)
                     | (slot.bypass ? CLAP_PARAM_IS_BYPASS : 0u);
        info.cookie = nullptr;
        // The name is asked for at one less than the buffer, and copyUtf8 still cuts it at a
        // character boundary so that it fits with its zero.
        copyUtf8 (slot.parameter->getName ((int) clapNameSize - 1), info.name, clapNameSize);
        info.module[0] = 0;
        info.min_value = slot.minimum;
        info.max_value = slot.maximum;
        info.default_value = slot.defaultValue;
        return true;
    }

    double ClapParameters::plainValue (const Slot& slot) const
    {
        // Reads the parameter's current normalised value and converts it to plain units, so the
        // host gets what the parameter holds now, not the last value it sent.
        return slot.parameter->convertFrom0to1 (slot.parameter->getValue());
    }

    bool ClapParameters::legalValue (const Slot& slot, double value, double& result) noexcept
    {
        if (! std::isfinite (value))
            return false;

        // Worked: on a 0 to 3 choice, 7 clamps to 3, 1.5 becomes floor(2.0) = 2 and 1.49 becomes
        // 1; the outer min keeps a step past a non-whole maximum inside the range.
        result = std::clamp (value, slot.minimum, slot.maximum);

        // Stepped values go to the nearest step, a half up, as the parameters' own ranges snap
        // them (and so the VST3 build and the engine): a switch is on from 0.5.
        if (slot.stepped)
            result = std::min (slot.maximum, slot.minimum + std::floor (result - slot.minimum + 0.5));

        return true;
    }

    juce::String ClapParameters::labelOf (const Slot& slot) const
    {
        // Stepped parameters show no unit, so a switch or choice reads as its text alone;
        // textToValue strips the same label that valueToText appends.
        return slot.stepped ? juce::String() : slot.parameter->getLabel();
    }

    bool ClapParameters::valueToText (const Slot& slot, double value, char* buffer, uint32_t capacity) const
    {
        double plain = 0.0;

        if (buffer == nullptr || capacity == 0 || ! legalValue (slot, value, plain))
            return false;

        // The text comes from the normalised form of the legal value, with room for up to 1024
        // characters before the label.
        auto text = slot.parameter->getText (slot.parameter->convertTo0to1 ((float) plain), 1024);
        const auto label = labelOf (slot);

        if (label.isNotEmpty())
            text << " " << label;

        copyUtf8 (text, buffer, capacity);
        return true;
    }

    bool ClapParameters::textToValue (const Slot& slot, const char* text, double& value) const
    {
        if (text == nullptr)
            return false;

        auto s = juce::String::fromUTF8 (text).trim();

        if (slot.choice)
        {
            // Choice names match ignoring case, and the plain value of a choice is its index.
            const auto index = static_cast<juce::AudioParameterChoice*> (slot.parameter)->choices.indexOf (s, true);

            if (index < 0)
                return false;

            value = index;
            return true;
        }

        if (slot.stepped)
        {
            // A switch matches the text it shows for off (0) or on (1), ignoring case; any other
            // text falls through to the number parser below.
            for (int state = 0; state < 2; ++state)
            {
                if (s.equalsIgnoreCase (slot.parameter->getText ((float) state, 64)))
                {
                    value = state;
                    return true;
                }
            }
        }
        else
        {
            const auto label = labelOf (slot);

            // A trailing unit, as valueToText appends it, is removed before parsing, ignoring
            // case.
            if (label.isNotEmpty() && s.endsWithIgnoreCase (label))
                s = s.dropLastCharacters (label.length()).trimEnd();
        }

        double number = 0.0;

        // Parsed numbers go through legalValue, so typed text is clamped and stepped exactly as a
        // host value would be.
        return parseValueText (s, number) && legalValue (slot, number, value);
    }

    bool ClapParameters::applyFromHost (Slot& slot, double value) noexcept
    {
        double plain = 0.0;

        if (! legalValue (slot, value, plain))
            return false;

        auto& p = *slot.parameter;
        // The parameter is set through its normalised form, and the engine's raw value is taken
        // back from that same form, so both agree on one value.
        const float normalised = p.convertTo0to1 ((float) plain);
        p.setValue (normalised);

        // The value the parameter tree's own listener would store for the engine.
        if (slot.rawValue != nullptr)
            slot.rawValue->store (p.convertFrom0to1 (normalised));

        // The slot flag is set before the shared flag, so a notifyHostChanges that sees the shared
        // flag also finds the slot marked.
        slot.changedByHost.store (true);
        anyChangedByHost.store (true);
        return true;
    }

    void ClapParameters::setBypassed (bool shouldBeBypassed) noexcept
    {
        // Sets the owned switch through the AudioProcessorParameter interface; bypassValue, which
        // the audio thread reads, follows it.
        static_cast<juce::AudioProcessorParameter&> (bypassParameter).setValue (shouldBeBypassed ? 1.0f : 0.0f);
        bypassValue.store (shouldBeBypassed ? 1.0f : 0.0f);
    }

    void ClapParameters::notifyHostChanges()
    {
        // The shared flag is cleared before the slots are scanned: a host value that arrives
        // during the scan sets it again, so the next call handles that slot.
        if (! anyChangedByHost.exchange (false))
            return;

        for (auto& slot : slots)
        {
            if (! slot->changedByHost.exchange (false))
                continue;

            auto& p = *slot->parameter;
            // Listeners receive the parameter's current normalised value, read at this moment.
            p.sendValueChangedMessageToListeners (p.getValue());

            // The listeners store what they were given; when the host changed the value again
            // meanwhile, the engine keeps the newer one (and the next round tells the listeners).
            if (slot->rawValue != nullptr)
                slot->rawValue->store (p.convertFrom0to1 (p.getValue()));
        }
    }
}
