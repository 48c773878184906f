#pragma once

#include "engine/CompressorEngine.h"
#include "engine/HostBypass.h"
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

        /** The host's own bypass: the main input delayed by the reported latency, faded against
            the processed signal when it switches (HostBypass). The engine keeps running. */
        using AudioProcessor::processBlockBypassed;
        void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

        /** Clears every running state (detectors, auto gain, filters, oversamplers, the bypass
            delay, the meters) as a new prepareToPlay would, without allocating: the audio thread
            or any thread while not processing. */
        void reset() override;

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

        /** Parses unit2State and posts the second unit's rows to the engine; an empty text posts
            none, and the second unit then runs on the first unit's rows. */
        void applyUnit2State();

        juce::String getUiState() const;
        juce::String getUnit2State() const;
        void setUiState (const juce::String&);
        void setUnit2State (const juce::String&);

        // Reached by the presets and editor code through the processor.
        PresetLibrary presetLibrary;
        UiState uiRecord;
        juce::UndoManager undoManager { 1, 64 };
        int undoHistoryVersion = 0;   ///< the state version the undo history's steps were made on (message thread; see panelHistory)
        juce::AudioProcessorValueTreeState parameters;
        CompressorEngine engine;

        juce::CriticalSection stateLock;
        std::atomic<int> stateVersion { 0 };
        std::atomic<float> outputPeak { 0.0f };

        /** Hands a latency change seen on the audio thread to the host; called by a message-thread
            timer every latencyReportMs (and usable directly where no message loop runs). */
        void applyPendingLatency();

        /** How often the message thread looks for a latency change: a host hears of one within this
            time, and an idle instance wakes the process only this often for it. */
        static constexpr int latencyReportMs = 100;

        /** True when the audio thread has seen a latency change that applyPendingLatency has not
            passed on yet. Any thread; lock-free. */
        bool hasPendingLatency() const noexcept { return pendingLatency.load() >= 0; }

        /** For a glue whose host runs JUCE's message loop only when asked to (CLAP): stops the
            processor's periodic timers, the latency poll and the parameter tree's flush into its
            value tree (nothing here listens to that tree, and copyState flushes it anyway), so an
            idle instance asks its host for nothing. The glue then watches hasPendingLatency after
            processing and calls applyPendingLatency on the main thread. Message thread. */
        void stopIdleTimers();

    private:
        void processChunks (juce::AudioBuffer<float>&, bool bypassed) noexcept;
        int latencyInUse() const noexcept;
        void keepValuesOfParametersMissingFrom (juce::ValueTree&);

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
        juce::AudioBuffer<float> mainWork;    // the two channels of a mono main bus
        juce::AudioBuffer<float> inputWork;   // the chunk's main input, for the host's bypass
        int chunkSize = 512;
        juce::String unit2State;
        juce::String uiState;
        HostBypass hostBypass;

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
