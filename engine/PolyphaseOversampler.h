#pragma once

#include <array>
#include <vector>

namespace tembra
{
    /** Stereo oversampling by 1, 2, 4, 8 or 16 through cascaded half-band stages of polyphase allpass
        filters. It gives the numbers of juce::dsp::Oversampling<float> with the half-band polyphase IIR
        filters at maximum quality and integer latency (the same filter designs, the same arithmetic in
        the same order, the same first-order Thiran delay that rounds the latency up to whole samples,
        the same tiny-state flush at the end of each call), and the same latency, but runs both
        channels and both polyphase paths of a stage in the four lanes of one vector, with the filter
        state in registers across a call.

        Owned by the engine; prepare allocates and runs on the preparing thread, everything else runs
        on the audio thread and neither allocates nor locks. */
    class PolyphaseOversampler
    {
    public:
        static constexpr int maxStages = 4;

        /** Designs the stages for a factor of 2 to the power numStages (0..4) and allocates the
            buffers for blocks of up to maximumBlockSize input frames. Clears the state. */
        void prepare (int numStages, int maximumBlockSize);

        /** Clears the filter and delay state, as after prepare. */
        void reset() noexcept;

        int getFactor() const noexcept { return 1 << numStages; }

        /** The latency at the input rate, in samples: a whole number at every factor (0, 4, 6, 6, 6). */
        float getLatencyInSamples() const noexcept { return latency; }

        /** Upsamples numFrames frames of two channels (in0 and in1 may be the same array) into the
            oversampled block, numFrames times the factor frames long. */
        void processSamplesUp (const float* in0, const float* in1, int numFrames) noexcept;

        /** A channel of the oversampled block, to be read and processed in place between the two calls. */
        float* getOversampledChannel (int channel) noexcept { return top[channel]; }

        /** Downsamples the oversampled block of the last processSamplesUp (of numFrames input frames)
            into out0 and out1. */
        void processSamplesDown (float* out0, float* out1, int numFrames) noexcept;

        /** Sections a polyphase path of one stage may hold (the longer path at maximum quality). */
        static constexpr int maxSections = 4;

        /** The allpass sections of one direction of a stage, four lanes each: channel 0 and 1 of the
            direct path, then of the delayed path. The shorter path is padded with sections of
            coefficient 1 and zero state, which pass their input unchanged. */
        struct Cascade
        {
            int sections = 0;
            alignas (16) float alpha[maxSections][4] {};
            alignas (16) float state[maxSections][4] {};
        };

    private:
        struct Stage
        {
            Cascade up, down;
            float delayedOut[2] {};   // the downsampler's delayed-path output of the previous frame
            std::vector<float> buffer; // the upsampled frames of this stage (the last stage's: the block)
        };

        std::array<Stage, maxStages> stages;
        int numStages = 0;
        int maximumFrames = 0;
        float* top[2] {};             // the oversampled block's channels
        std::vector<float> plainBlock; // the block at 1x

        float latency = 0.0f;
        bool delayOn = false;         // the Thiran delay runs (the stages' own latency is fractional)
        float delayAlpha = 0.0f;
        float delayInput[2] {}, delayOutput[2] {};
    };
}
