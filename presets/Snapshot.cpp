/*
 * Moves a panel snapshot between the processor's parameters and a stored var. Parallel tables tie
 * each knob and toggle index to a parameter ID and a stored key. capture reads the parameters,
 * keeping choices as plain indices and other knobs as normalised values. apply and applyChanges
 * write the snapshot back as host-notified gestures, leaving power alone and skipping values
 * already held. asApplied predicts what the parameters will hold after apply. toVar and fromVar
 * serialise the snapshot, falling back to defaults for bad entries.
 */
#include "presets/Snapshot.h"
#include "engine/ParameterLayout.h"

#include <cmath>

namespace tembra
{
    // A knob's position here is its index everywhere: 0 to 4 is row A, 5 to 9 row B, then mix, the
    // two sidechain frequencies and output. kKnobKeys must keep the same order.
    const char* const kKnobIds[kNumKnobs] = { "threshold_a", "ratio_a", "attack_a", "release_a", "makeup_a",
                                              "threshold_b", "ratio_b", "attack_b", "release_b", "makeup_b",
                                              "mix", "sc_freq_a", "sc_freq_b", "output" };

    // The stored keys differ from the parameter IDs only for the sidechain frequencies ("scfreq_a"
    // against "sc_freq_a").
    const char* const kKnobKeys[kNumKnobs] = { "threshold_a", "ratio_a", "attack_a", "release_a", "makeup_a",
                                               "threshold_b", "ratio_b", "attack_b", "release_b", "makeup_b",
                                               "mix", "scfreq_a", "scfreq_b", "output" };

    // Power is the last entry; the toggle loops below rely on its index to leave it out.
    const char* const kToggleIds[kNumToggles] = { "system_a", "system_b", "sc_hpf_a", "stereo_link_ui", "sc_hpf_b", "power" };

    const char* const kToggleKeys[kNumToggles] = { "sys_a", "sys_b", "sc_a", "stereo", "sc_b", "power" };

    namespace
    {
        constexpr int kCharacterCount = 4;
        // The highest plain index a stored choice knob may hold.
        constexpr int kLastChoiceIndex = 5;

        juce::RangedAudioParameter* find (juce::AudioProcessorValueTreeState& parameters, const char* id)
        {
            return parameters.getParameter (id);
        }

        float normalisedForPlain (const juce::RangedAudioParameter& parameter, float plain)
        {
            const auto& range = parameter.getNormalisableRange();
            // Snapping first puts a stored index that lies between steps or past the ends onto a
            // legal value before normalising.
            return range.convertTo0to1 (range.snapToLegalValue (plain));
        }

        int indexOfKey (const char* const* keys, int count, const juce::String& key)
        {
            // The match is exact and case-sensitive; -1 means the key is unknown.
            for (int i = 0; i < count; ++i)
                if (key == keys[i])
                    return i;

            return -1;
        }

        // A knob value read from a stored text: clamped to the knob's range, or the fallback when it
        // is not a finite number.
        float readKnobValue (const juce::var& element, int knob, float fallback)
        {
            const double value = (double) element;

            if (! std::isfinite (value))
                return fallback;

            // Choice knobs stay plain indices and other knobs stay normalised. A stored ratio of
            // 7.2 becomes 5, and a threshold of 1.3 becomes 1.0.
            const double high = isChoiceKnob (knob) ? (double) kLastChoiceIndex : 1.0;
            return (float) juce::jlimit (0.0, high, value);
        }
    }

    bool isChoiceKnob (int knob)
    {
        switch (knob)
        {
            // These are ratio, attack and release of rows A and B.
            case 1: case 2: case 3: case 6: case 7: case 8: return true;
            default: return false;
        }
    }

    // Mix (10) and output (13) are shared by both rows; every other non-negative index belongs to
    // a row.
    bool isRowKnob (int knob)          { return knob >= 0 && knob != 10 && knob != 13; }
    // The system and sidechain filter toggles of both rows; stereo link and power are not unit
    // toggles.
    bool isUnitToggle (int toggle)     { return toggle == 0 || toggle == 1 || toggle == 2 || toggle == 4; }

    int rowPartner (int knob)
    {
        // This gives the same control in the other row, so attack_a (2) pairs with attack_b (7).
        if (knob >= 0 && knob <= 4) return knob + 5;
        if (knob >= 5 && knob <= 9) return knob - 5;
        if (knob == 11) return 12;
        if (knob == 12) return 11;
        return -1;
    }

    int knobIndexForKey (const juce::String& key)   { return indexOfKey (kKnobKeys, kNumKnobs, key); }
    int toggleIndexForKey (const juce::String& key) { return indexOfKey (kToggleKeys, kNumToggles, key); }

    int knobIndexForPresetKey (const juce::String& key, int row)
    {
        static const juce::StringArray rowNames { "threshold", "ratio", "attack", "release", "makeup" };

        const int position = rowNames.indexOf (key);

        // A row-less preset key is placed into the row: "threshold" in row 1 gives 5, and "scfreq"
        // in row 1 gives 12. Mix and output exist only for row 0, so row 1 gets -1 for them.
        if (position >= 0)
            return row * 5 + position;

        if (key == "scfreq")
            return 11 + row;

        if (row == 0 && key == "mix")
            return 10;

        if (row == 0 && key == "output")
            return 13;

        return -1;
    }

    // Plain units over fixed spans: threshold -38 to 10 dB, makeup 0 to 22 dB, sidechain 30 to 250
    // Hz.
    float thresholdDb (float x) { return thresholdFrom0To1 (-38.0f, 10.0f, x); }
    float makeupDb (float x)    { return makeupFrom0To1 (0.0f, 22.0f, x); }
    float scFreqHz (float x)    { return scFreqFrom0To1 (30.0f, 250.0f, x); }

    void applyIfDifferent (juce::RangedAudioParameter* parameter, float normalisedValue)
    {
        // A missing parameter is ignored. A value within 1e-6 of the current one sends no gesture,
        // so an unchanged control never notifies the host.
        if (parameter == nullptr || std::abs (parameter->getValue() - normalisedValue) < 1.0e-6f)
            return;

        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalisedValue);
        parameter->endChangeGesture();
    }

    //==============================================================================
    Snapshot Snapshot::capture (juce::AudioProcessorValueTreeState& parameters)
    {
        Snapshot s;

        for (int k = 0; k < kNumKnobs; ++k)
        {
            if (auto* p = find (parameters, kKnobIds[k]))
            {
                // A choice is kept as its index, not its normalised value, so stored snapshots
                // hold plain indices for these knobs.
                if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p))
                    s.knobs[(size_t) k] = (float) choice->getIndex();
                else
                    s.knobs[(size_t) k] = p->getValue();
            }
        }

        for (int t = 0; t < kNumToggles; ++t)
            if (auto* p = find (parameters, kToggleIds[t]))
                s.toggles[(size_t) t] = p->getValue() > 0.5f;

        if (auto* character = dynamic_cast<juce::AudioParameterChoice*> (find (parameters, "character")))
            s.character = character->getIndex();

        return s;
    }

    namespace
    {
        // What apply writes for one knob: a choice's index through the parameter's range, any
        // other value clamped to 0 to 1.
        float knobTarget (const juce::RangedAudioParameter& p, int knob, float stored)
        {
            // For a choice, a stored index of 3 in a 0 to 5 range becomes 0.6.
            return isChoiceKnob (knob) ? normalisedForPlain (p, stored) : juce::jlimit (0.0f, 1.0f, stored);
        }

        float characterTarget (const juce::RangedAudioParameter& p, int character)
        {
            return normalisedForPlain (p, (float) juce::jlimit (0, kCharacterCount - 1, character));
        }

        // Written as a negated test so that a NaN on either side counts as a difference.
        bool knobsDiffer (float a, float b)   { return ! (std::abs (a - b) <= 1.0e-5f); }
    }

    void Snapshot::apply (juce::AudioProcessorValueTreeState& parameters) const
    {
        for (int k = 0; k < kNumKnobs; ++k)
            if (auto* p = find (parameters, kKnobIds[k]))
                applyIfDifferent (p, knobTarget (*p, k, knobs[(size_t) k]));

        for (int t = 0; t < kNumToggles; ++t)
            if (t != kPowerToggle)
                applyIfDifferent (find (parameters, kToggleIds[t]), toggles[(size_t) t] ? 1.0f : 0.0f);

        if (auto* p = find (parameters, "character"))
            applyIfDifferent (p, characterTarget (*p, character));
    }

    void Snapshot::applyChanges (juce::AudioProcessorValueTreeState& parameters, const Snapshot& from, const Snapshot& to)
    {
        // Only entries that differ between the two snapshots are written; a parameter both
        // snapshots agree on keeps whatever the user has set live.
        for (int k = 0; k < kNumKnobs; ++k)
            if (knobsDiffer (from.knobs[(size_t) k], to.knobs[(size_t) k]))
                if (auto* p = find (parameters, kKnobIds[k]))
                    applyIfDifferent (p, knobTarget (*p, k, to.knobs[(size_t) k]));

        for (int t = 0; t < kNumToggles; ++t)
            if (t != kPowerToggle && from.toggles[(size_t) t] != to.toggles[(size_t) t])
                applyIfDifferent (find (parameters, kToggleIds[t]), to.toggles[(size_t) t] ? 1.0f : 0.0f);

        if (from.character != to.character)
            if (auto* p = find (parameters, "character"))
                applyIfDifferent (p, characterTarget (*p, to.character));
    }

    Snapshot Snapshot::asApplied (juce::AudioProcessorValueTreeState& parameters) const
    {
        auto held = *this;

        for (int k = 0; k < kNumKnobs; ++k)
        {
            if (auto* p = find (parameters, kKnobIds[k]))
            {
                // The round trip through the parameter's range yields the value it would actually
                // store. A stored attack of 2.4 snaps to index 2 and is held as 2.0.
                const float normalised = p->convertTo0to1 (p->convertFrom0to1 (knobTarget (*p, k, knobs[(size_t) k])));
                held.knobs[(size_t) k] = isChoiceKnob (k) ? (float) juce::roundToInt (p->convertFrom0to1 (normalised)) : normalised;
            }
        }

        // Toggles are copied unchanged; only the character needs the same clamp as apply uses.
        held.character = juce::jlimit (0, kCharacterCount - 1, character);
        return held;
    }

    Snapshot Snapshot::makeDefault()
    {
        Snapshot s;

        for (int row = 0; row < 2; ++row)
        {
            const size_t base = (size_t) row * 5;
            // Each row defaults to threshold 0.5, ratio index 1, attack index 3, release index 5
            // and makeup 0.42.
            s.knobs[base + 0] = 0.5f;
            s.knobs[base + 1] = 1.0f;
            s.knobs[base + 2] = 3.0f;
            s.knobs[base + 3] = 5.0f;
            s.knobs[base + 4] = 0.42f;
        }

        // This is the x for which 30 · (250 / 30)^x equals 90, about 0.519.
        const float scFreq90Hz = std::log (3.0f) / std::log (25.0f / 3.0f);

        s.knobs[10] = 1.0f;
        s.knobs[11] = scFreq90Hz;
        s.knobs[12] = scFreq90Hz;
        s.knobs[13] = 0.5f;

        // In key order: both systems on, both sidechain filters off, stereo link on, power on.
        s.toggles = { true, true, false, true, false, true };
        s.character = 1;
        return s;
    }

    bool Snapshot::operator== (const Snapshot& other) const
    {
        for (size_t k = 0; k < (size_t) kNumKnobs; ++k)
            if (knobsDiffer (knobs[k], other.knobs[k]))
                return false;

        // The loop stops before kPowerToggle, so two snapshots that differ only in power compare
        // equal.
        for (size_t t = 0; t < (size_t) kPowerToggle; ++t)
            if (toggles[t] != other.toggles[t])
                return false;

        return character == other.character;
    }

    juce::var Snapshot::toVar() const
    {
        juce::Array<juce::var> k, t;

        for (auto value : knobs)
            k.add ((double) value);

        // Toggles are stored as "up" or "down" strings; knobs are stored as doubles in index
        // order.
        for (auto on : toggles)
            t.add (on ? "up" : "down");

        // The var takes its own reference to the object and frees it with the last copy.
        auto* object = new juce::DynamicObject();
        object->setProperty ("k", k);
        object->setProperty ("t", t);
        object->setProperty ("c", character);
        return juce::var (object);
    }

    std::optional<Snapshot> Snapshot::fromVar (const juce::var& value)
    {
        const auto* k = value["k"].getArray();

        // A knob list that is missing or of the wrong length rejects the whole text, so positions
        // can never shift between knobs.
        if (k == nullptr || k->size() != kNumKnobs)
            return std::nullopt;

        // Starting from the defaults lets any rejected entry keep its default: a non-finite knob,
        // a toggle list of the wrong length, or a missing or non-finite "c".
        auto s = makeDefault();

        for (int i = 0; i < kNumKnobs; ++i)
            s.knobs[(size_t) i] = readKnobValue (k->getReference (i), i, s.knobs[(size_t) i]);

        if (const auto* t = value["t"].getArray(); t != nullptr && t->size() == kNumToggles)
            for (int i = 0; i < kNumToggles; ++i)
                s.toggles[(size_t) i] = t->getReference (i).toString() == "up";

        if (auto* object = value.getDynamicObject(); object != nullptr && object->hasProperty ("c"))
        {
            const double c = (double) object->getProperty ("c");

            if (std::isfinite (c))
                s.character = (int) juce::jlimit (0.0, (double) (kCharacterCount - 1), c);
        }

        return s;
    }
}
