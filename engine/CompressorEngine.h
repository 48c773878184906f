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
        void readSettings (EngineSettings& into) noexcept;

        /** Writer side of the second unit's mailbox (any non-audio thread). */
        void postUnit2Rows (const RowSettings& rowA, const RowSettings& rowB) noexcept;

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
        void runSampleLoop (CompressorUnit& unit1, CompressorUnit& unit2, float* main0, float* main1,
                            const float* key0, const float* key1, int numSamples) noexcept;
        void runBlockLoop (CompressorUnit& unit1, CompressorUnit& unit2, float* main0, float* main1,
                           const float* key0, const float* key1, int numSamples) noexcept;
        void finishFrames (const float* const* frame, const float* reduction1, const float* reduction2,
                           float* main0, float* main1, int numFrames) noexcept;
        void snapSmoothedValues() noexcept;

        /** Steps 6 to 13 of the sample loop (M/S decoding, auto gain, the smoothed mix, output,
            bypass and power, the level-matched bypass), with the engine's state held in locals. */
        struct OutputStage;

        enum ParameterIndex
        {
            thresholdA, ratioA, attackA, releaseA, makeupA, scHpfA, scFreqA, systemA,
            thresholdB, ratioB, attackB, releaseB, makeupB, scHpfB, scFreqB, systemB,
            stereoLinkUi, mixParam, outputParam, characterParam, powerParam, bypassLmParam, oversamplingParam,
            stereoModeParam, linkParam, extScParam, listenParam, autoGainParam, breatheParam, unitParam,
            dualUnitParam, unitLinkParam, numParameters
        };

        juce::AudioProcessorValueTreeState& parameters;
        std::array<std::atomic<float>*, numParameters> values {};

        // Index i oversamples by 2 to the power i. At 1x the engine works on the chunk itself.
        std::array<PolyphaseOversampler, numOversamplingFactors> mainOversamplers;
        std::array<PolyphaseOversampler, numOversamplingFactors> sidechainOversamplers;
        bool prepared = false;

        std::array<CompressorUnit, 2> units;
        EngineSettings settings;

        float oversampledRate = 48000.0f;
        float smoothingCoefficient = 0.001f;
        float autoGainCoefficient = 0.99f;
        float levelMatchCoefficient = 0.999f;
        float mixSmoothed = 1.0f, outputGainSmoothed = 1.0f, bypassSmoothed = 0.0f, powerSmoothed = 1.0f;
        float autoGainDb = 0.0f;
        float inputPower = 1.0e-6f, outputPower = 1.0e-6f;
        bool reinitPending = true;

        RowSettings pendingUnit2Rows[2];
        RowSettings latchedUnit2Rows[2];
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
