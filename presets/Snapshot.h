#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>

namespace tembra
{
    // The 21 panel controls that presets, A/B comparison, undo and the second unit work with:
    // 14 knobs, 6 toggles and the character switch.
    inline constexpr int kNumKnobs = 14;
    inline constexpr int kNumToggles = 6;

    inline constexpr int kStereoLinkToggle = 3;
    inline constexpr int kPowerToggle = 5;

    // Parameter IDs and the views' control keys, by knob and toggle index.
    extern const char* const kKnobIds[kNumKnobs];
    extern const char* const kKnobKeys[kNumKnobs];
    extern const char* const kToggleIds[kNumToggles];
    extern const char* const kToggleKeys[kNumToggles];

    /** Ratio, attack and release of both rows hold a choice index instead of a normalised value. */
    bool isChoiceKnob (int knob);

    /** Every knob but mix (10) and output (13) belongs to one compressor row and so to one unit. */
    bool isRowKnob (int knob);

    /** The sidechain high-pass and system-in switches of both rows. */
    bool isUnitToggle (int toggle);

    /** The same control of the other row, or -1. */
    int rowPartner (int knob);

    /** Index of the exact (case-sensitive) control key, or -1. */
    int knobIndexForKey (const juce::String& key);
    int toggleIndexForKey (const juce::String& key);

    /** The knob that a preset value key sets in the given row (0 or 1), or -1. */
    int knobIndexForPresetKey (const juce::String& key, int row);

    // Normalised knob value to dB or Hz (the curves of the parameter ranges).
    float thresholdDb (float x);
    float makeupDb (float x);
    float scFreqHz (float x);

    /** Writes a normalised value inside a change gesture of its own, unless the parameter already
        holds it (within 1e-6). A null parameter is ignored. */
    void applyIfDifferent (juce::RangedAudioParameter* parameter, float normalisedValue);

    /** One panel state: knob values in knob order (a choice knob holds its index as a float, every
        other knob its normalised value), toggles in toggle order and the character index. */
    struct Snapshot
    {
        std::array<float, kNumKnobs> knobs {};
        std::array<bool, kNumToggles> toggles {};
        int character = 1;

        /** The live panel state. */
        static Snapshot capture (juce::AudioProcessorValueTreeState& parameters);

        /** Writes the knobs, every toggle but power and the character into the parameters, each
            differing parameter in its own change gesture. */
        void apply (juce::AudioProcessorValueTreeState& parameters) const;

        /** Writes into the parameters only the controls that differ between from and to (a knob by
            more than 1e-5, a toggle other than power, the character), each with its value in to,
            as apply writes it. The controls the two share are left as the parameters hold them, so
            a step taken back or done again leaves alone what changed elsewhere since (the host's
            automation of another control). */
        static void applyChanges (juce::AudioProcessorValueTreeState& parameters, const Snapshot& from, const Snapshot& to);

        /** The snapshot as the parameters hold it once applied: a continuous knob on its
            parameter's steps, a choice on a legal index, the character clamped. A knob whose
            parameter is missing keeps its value. */
        Snapshot asApplied (juce::AudioProcessorValueTreeState& parameters) const;

        /** The default panel state. */
        static Snapshot makeDefault();

        /** Knobs within 1e-5, toggles other than power and the character equal. */
        bool operator== (const Snapshot& other) const;
        bool operator!= (const Snapshot& other) const { return ! operator== (other); }

        /** {"k": [14 numbers], "t": [6 x "up"/"down"], "c": character}. */
        juce::var toVar() const;

        /** Empty unless "k" is an array of exactly 14 elements. Knob values are clamped to their
            ranges; values that are not finite numbers keep the default. */
        static std::optional<Snapshot> fromVar (const juce::var& value);
    };

    /** A snapshot that is meaningful only while filled. */
    struct SnapshotSlot
    {
        Snapshot snapshot;
        bool filled = false;
    };
}
