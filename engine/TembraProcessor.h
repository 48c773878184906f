#pragma once

#include "engine/CompressorEngine.h"
#include "presets/PresetLibrary.h"
#include "presets/UiState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <atomic>

namespace tembra
{
    /** The plug-in's audio processor: owns the parameters, the engine, the host state texts and the
        per-instance records of the presets and editor code. */
    class TembraProcessor : public juce::AudioProcessor
    {
    public:
        TembraProcessor();
        ~TembraProcessor() override;

        const juce::String getName() const override;
        void prepareToPlay (double sampleRate, int maximumBlockSize) override;
        void releaseResources() override;

        using AudioProcessor::processBlock;
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

        double getTailLengthSeconds() const override;
        bool acceptsMidi() const override;
        bool producesMidi() const override;

        juce::AudioProcessorEditor* createEditor() override;
        bool hasEditor() const override;

        int getNumPrograms() override;
        int getCurrentProgram() override;
        void setCurrentProgram (int) override;
        const juce::String getProgramName (int) override;
        void changeProgramName (int, const juce::String&) override;

        void getStateInformation (juce::MemoryBlock& destData) override;
        void setStateInformation (const void* data, int sizeInBytes) override;

        bool isBusesLayoutSupported (const BusesLayout&) const override;

        /** Parses unit2State and posts the second unit's rows to the engine. */
        void applyUnit2State();

        juce::String getUiState() const;
        juce::String getUnit2State() const;
        void setUiState (const juce::String&);
        void setUnit2State (const juce::String&);

        // Reached by the presets and editor code through the processor.
        PresetLibrary presetLibrary;
        UiState uiRecord;
        juce::UndoManager undoManager { 1, 64 };
        juce::AudioProcessorValueTreeState parameters;
        CompressorEngine engine;

        juce::CriticalSection stateLock;
        std::atomic<int> stateVersion { 0 };
        std::atomic<float> outputPeak { 0.0f };

        /** Hands a latency change seen on the audio thread to the host; called by a message-thread
            timer every 20 ms (and usable directly where no message loop runs). */
        void applyPendingLatency();

    private:
        int latencyInUse() const noexcept;

        // Telling the host takes the framework's listener lock and may post a message, which the
        // audio thread must not do: it only leaves the new figure here for the timer to pass on.
        struct LatencyReporter : juce::Timer
        {
            explicit LatencyReporter (TembraProcessor& p) : processor (p) {}
            void timerCallback() override { processor.applyPendingLatency(); }
            TembraProcessor& processor;
        };

        std::atomic<int> pendingLatency { -1 };
        int audioThreadLatency = 0;

        juce::ValueTree lastLoadedState;
        juce::AudioBuffer<float> mainWork;   // the two channels of a mono main bus
        int chunkSize = 512;
        juce::String unit2State;
        juce::String uiState;

        struct LiveInstanceGuard
        {
            LiveInstanceGuard();
            ~LiveInstanceGuard();
        };

        LiveInstanceGuard liveInstanceGuard;
        LatencyReporter latencyReporter { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TembraProcessor)
    };
}
