#pragma once

#include "engine/CompressorUnit.h"
#include "engine/EngineSettings.h"
#include "engine/PolyphaseOversampler.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace tembra
{
    /** The DSP engine of one processor: reads the parameters once per chunk, runs the two
        compressor units at the oversampled rate and keeps the gain reduction for the meters. */
    class CompressorEngine
    {
    public:
        static constexpr int numOversamplingFactors = 5;   // 1x, 2x, 4x, 8x, 16x

        explicit CompressorEngine (juce::AudioProcessorValueTreeState& parameters);

        void prepare (double sampleRate, int maximumBlockSize);

        /** One chunk, in place on the first two channels of main. sidechain may be null. */
        void process (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain) noexcept;

        void setOversampling (int index) noexcept;

        /** Clears every running state (oversamplers, units, smoothers, auto gain, the level
            match and the meters) as a new prepare would, without allocating. Audio thread, or
            any thread while not processing. */
        void reset() noexcept;

        void readSettings (EngineSettings& into) noexcept;

        /** Writer side of the second unit's mailbox (any non-audio thread): the second unit's own
            rows, row A first. The audio thread takes them at its next successful try. */
        void postUnit2Rows (const RowSettings& rowA, const RowSettings& rowB) noexcept;

        /** Writer side of the mailbox too: the second unit has no rows of its own (its settings
            text is empty) and runs on the first unit's rows, which the audio thread reads with the
            parameters every chunk. So it sounds the same whether or not an editor is open. A new
            engine starts this way. */
        void postUnfilledUnit2() noexcept;

        /** Latency of the main-path oversampler in use, in samples; 0 before the first prepare. */
        float getOversamplerLatency() const noexcept;

        int getActiveOversampling() const noexcept { return activeOversampling; }
        const EngineSettings& getSettings() const noexcept { return settings; }
        const CompressorUnit& getUnit (int index) const noexcept { return units[(size_t) index]; }
        float getOversampledRate() const noexcept { return oversampledRate; }

        /** Runs the straightforward per-sample loop instead of the block form. Both give the same
            results; the per-sample loop is the reference the block form is tested against. */
        void setReferenceProcessing (bool shouldUseReference) noexcept { referenceProcessing = shouldUseReference; }
        bool isReferenceProcessing() const noexcept { return referenceProcessing; }

        /** Gain reduction in dB (positive is reduction) of channel 0 and 1, read by the meters. */
        std::array<std::atomic<float>, 2> meterGainReduction {};

    private:
        /** Takes every sample that is not signal (see isSignal) on the main channels 0 and 1 and the
            sidechain's first two channels as 0, so that it reaches none of the engine's state.
            The main buffer is mended in place; a sidechain that needs mending is copied into
            safeSidechain first, and the sidechain to use is returned. */
        const juce::AudioBuffer<float>* guardInputs (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain) noexcept;

        void runSampleLoop (CompressorUnit& unit1, CompressorUnit& unit2, float* main0, float* main1,
                            const float* key0, const float* key1, int numSamples) noexcept;
        void runBlockLoop (CompressorUnit& unit1, CompressorUnit& unit2, float* main0, float* main1,
                           const float* key0, const float* key1, int numSamples) noexcept;
        void finishFrames (const float* const* frame, const float* reduction1, const float* reduction2,
                           float* main0, float* main1, int numFrames) noexcept;
        void snapSmoothedValues() noexcept;
        void arriveSmoothedValues() noexcept;   ///< once per chunk: see OutputStage::arrive

        /** The end of the sample loop after the units (M/S decoding, auto gain, the smoothed mix,
            output, bypass and power, the level-matched bypass), with the engine's state held in
            locals. */
        struct OutputStage;

        enum ParameterIndex
        {
            thresholdA, ratioA, attackA, releaseA, makeupA, scHpfA, scFreqA, systemA,
            thresholdB, ratioB, attackB, releaseB, makeupB, scHpfB, scFreqB, systemB,
            stereoLinkUi, mixParam, outputParam, characterParam, powerParam, bypassLmParam, oversamplingParam,
            stereoModeParam, linkParam, extScParam, listenParam, autoGainParam, breatheParam, unitParam,
            dualUnitParam, unitLinkParam, numParameters
        };

        /** A parameter's raw value. A value that is not a finite number (a host may automate a NaN)
            leaves the last finite one in force, so it reaches no state of the engine. */
        float rawValue (int index) noexcept;

        juce::AudioProcessorValueTreeState& parameters;
        std::array<std::atomic<float>*, numParameters> values {};
        std::array<float, numParameters> lastFiniteValues {};

        // Index i oversamples by 2 to the power i. At 1x the engine works on the chunk itself.
        std::array<PolyphaseOversampler, numOversamplingFactors> mainOversamplers;
        std::array<PolyphaseOversampler, numOversamplingFactors> sidechainOversamplers;
        bool prepared = false;
        juce::AudioBuffer<float> safeSidechain;   // storage for 2 channels x the prepared block size
        int safeSidechainCapacity = 0;

        std::array<CompressorUnit, 2> units;
        EngineSettings settings;

        float oversampledRate = 48000.0f;
        // The 10 ms smoothers of mix, output, bypass and power, the auto gain and the level-match
        // averages (0.3 and 1 s) take steps that single precision rounds away near their targets
        // at 16 times a high host rate (a switched output stopped 0.016 dB short at 6 MHz): their
        // coefficients and states are double.
        double smoothingCoefficient = 0.001;
        double autoGainCoefficient = 0.99;
        double levelMatchCoefficient = 0.999;
        double mixSmoothed = 1.0, outputGainSmoothed = 1.0, bypassSmoothed = 0.0, powerSmoothed = 1.0;
        double autoGainDb = 0.0;
        double inputPower = 1.0e-6, outputPower = 1.0e-6;
        bool reinitPending = true;

        /** The mailbox's writer side: takes the flag (spinning, then yielding), copies, lets go. */
        void postToUnit2Mailbox (const RowSettings* rows) noexcept;

        // The second unit's rows, or none (unfilled: it runs on the first unit's rows).
        RowSettings pendingUnit2Rows[2];
        RowSettings latchedUnit2Rows[2];
        bool pendingUnit2Filled = false;
        bool latchedUnit2Filled = false;
        std::atomic<int> unit2MailboxFlag { 0 };

        double sampleRate = 48000.0;
        int activeOversampling = -1;
        bool referenceProcessing = false;

        /** Work arrays of the block loop, one run of frames long. */
        static constexpr int runFrames = CompressorUnit::blockFrames;

        struct alignas (16) RunWork
        {
            float input[2][runFrames];
            float key[2][runFrames];
            float frame[2][runFrames];
            float parallel[2][runFrames];
            float listenKey[2][runFrames];
            float delta[2][runFrames];
            float parallelDelta[2][runFrames];
            float reduction1[runFrames];
            float reduction2[runFrames];
        };

        RunWork work {};
    };
}
