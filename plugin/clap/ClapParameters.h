#pragma once

#include "plugin/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tembra::clap
{
    /** The processor's parameters as a CLAP host sees them: a stable id per parameter ID, plain
        values in the parameter's own units (choice index, 0/1 for switches), text conversion both
        ways, and lock-free application of host values on the audio thread. */
    class ClapParameters
    {
    public:
        struct Slot
        {
            juce::RangedAudioParameter* parameter = nullptr;
            std::atomic<float>* rawValue = nullptr;   // what the engine reads
            clap_id id = clapInvalidId;
            int index = 0;
            double minimum = 0.0, maximum = 1.0, defaultValue = 0.0;
            bool stepped = false;
            bool choice = false;
            bool bypass = false;
            std::atomic<bool> changedByHost { false };
        };

        /** Maps every ranged parameter of the processor; rawValueFor gives the value the engine
            reads for a parameter ID. Then adds the host's bypass switch as the last parameter,
            as the VST3 wrapper adds its own "Bypass" (CLAP has none of its own). False when two
            IDs would share a CLAP id. */
        bool build (juce::AudioProcessor&, const std::function<std::atomic<float>* (const juce::String&)>& rawValueFor);

        /** CLAP id of a parameter ID: 32-bit FNV-1a of its UTF-8 text, never the invalid id. */
        static clap_id idFor (const juce::String& parameterId);

        int size() const noexcept { return (int) slots.size(); }
        Slot* at (uint32_t index) noexcept { return index < slots.size() ? slots[index].get() : nullptr; }

        /** The slot of a CLAP id, or null. No allocation, no lock. */
        Slot* find (clap_id) noexcept;

        bool getInfo (uint32_t index, clap_param_info&) const;
        double plainValue (const Slot&) const;

        /** Host value to a legal plain value (clamped; stepped values to the nearest step, a half
            up), or false when it is not a number. */
        static bool legalValue (const Slot&, double value, double& result) noexcept;

        bool valueToText (const Slot&, double value, char* buffer, uint32_t capacity) const;
        bool textToValue (const Slot&, const char* text, double& value) const;

        /** Applies a value from the host without allocating, locking or notifying: the parameter
            and the engine's value change at once; listeners are told later by notifyHostChanges.
            Returns false when the value is not a number. */
        bool applyFromHost (Slot&, double value) noexcept;

        /** The host's bypass switch: on from 0.5. Any thread; lock-free. */
        bool isBypassed() const noexcept { return bypassValue.load() >= 0.5f; }

        /** Sets the bypass switch from a loaded state. Main thread, while the host is told of new
            values by a rescan. */
        void setBypassed (bool) noexcept;

        /** True when a host value is waiting for notifyHostChanges. */
        bool hostChangesPending() const noexcept { return anyChangedByHost.load(); }

        /** Tells the parameter listeners (editor, parameter tree) of the values the host set since
            the last call. Message thread. */
        void notifyHostChanges();

    private:
        juce::String labelOf (const Slot&) const;

        // The host's bypass switch, owned here: the processor has no bypass parameter.
        juce::AudioParameterBool bypassParameter { juce::ParameterID { "byps", 1 }, "Bypass", false };
        std::atomic<float> bypassValue { 0.0f };

        std::vector<std::unique_ptr<Slot>> slots;
        std::vector<std::pair<clap_id, Slot*>> byId;   // sorted by id
        std::atomic<bool> anyChangedByHost { false };
    };
}
