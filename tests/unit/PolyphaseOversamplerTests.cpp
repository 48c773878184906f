// The engine's oversampler against JUCE's own (half-band polyphase IIR, maximum quality, integer
// latency), which it replaces: the same upsampled block and the same output, number for number, at
// every factor, over blocks of every length, after a reset, and with the same latency.
#include "engine/PolyphaseOversampler.h"

#include <juce_dsp/juce_dsp.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using tembra::PolyphaseOversampler;

namespace
{
    using JuceOversampler = juce::dsp::Oversampling<float>;

    std::unique_ptr<JuceOversampler> makeJuceOversampler (int stages, int maximumBlock)
    {
        auto o = std::make_unique<JuceOversampler> (2, (size_t) stages, JuceOversampler::filterHalfBandPolyphaseIIR, true, true);
        o->initProcessing ((size_t) maximumBlock);
        return o;
    }

    /** Runs one block through both and returns the first place where they differ, or an empty string. */
    std::string compareBlock (PolyphaseOversampler& ours, JuceOversampler& theirs, std::vector<float> in[2])
    {
        const int n = (int) in[0].size();
        std::vector<float> juceIo[2] { in[0], in[1] };
        float* juceChannels[2] { juceIo[0].data(), juceIo[1].data() };
        juce::dsp::AudioBlock<float> juceBlock (juceChannels, 2, (size_t) n);
        auto up = theirs.processSamplesUp (juceBlock);

        ours.processSamplesUp (in[0].data(), in[1].data(), n);
        const int upLength = n * ours.getFactor();

        if ((int) up.getNumSamples() != upLength)
            return "length of the upsampled block";

        // The engine processes the block in place between the calls: both get the same change.
        for (int c = 0; c < 2; ++c)
        {
            float* a = ours.getOversampledChannel (c);
            float* b = up.getChannelPointer ((size_t) c);

            for (int i = 0; i < upLength; ++i)
            {
                if (! (a[i] == b[i]))
                    return "upsampled channel " + std::to_string (c) + " sample " + std::to_string (i) + ": "
                           + std::to_string (a[i]) + " against " + std::to_string (b[i]);

                a[i] = b[i] = std::tanh (1.5f * a[i]);
            }
        }

        std::vector<float> out[2] { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };
        ours.processSamplesDown (out[0].data(), out[1].data(), n);
        theirs.processSamplesDown (juceBlock);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                if (! (out[c][(size_t) i] == juceIo[c][(size_t) i]))
                    return "output channel " + std::to_string (c) + " sample " + std::to_string (i) + ": "
                           + std::to_string (out[c][(size_t) i]) + " against " + std::to_string (juceIo[c][(size_t) i]);

        return {};
    }
}

TEST (PolyphaseOversampler, LatencyIsJucesAndWhole)
{
    const float expected[] { 0.0f, 4.0f, 6.0f, 6.0f, 6.0f };

    for (int stages = 0; stages <= 4; ++stages)
    {
        PolyphaseOversampler ours;
        ours.prepare (stages, 256);
        EXPECT_EQ (ours.getFactor(), 1 << stages);
        EXPECT_EQ (ours.getLatencyInSamples(), makeJuceOversampler (stages, 256)->getLatencyInSamples()) << stages;
        EXPECT_NEAR (ours.getLatencyInSamples(), expected[stages], 1.0e-4f) << stages;
    }
}

TEST (PolyphaseOversampler, SameNumbersAsJucesOversampler)
{
    // Noise with tones at the rates the plug-in meets; the filters do not depend on the rate, the
    // material does. Block lengths from 1 to the prepared size, odd ones included.
    const double rates[] { 44100.0, 48000.0, 96000.0, 192000.0 };
    const int lengths[] { 512, 1, 7, 300, 64, 511, 2, 129 };

    for (int stages = 0; stages <= 4; ++stages)
    {
        for (double rate : rates)
        {
            PolyphaseOversampler ours;
            ours.prepare (stages, 512);
            auto theirs = makeJuceOversampler (stages, 512);
            juce::Random random (stages * 1000 + (int) rate);
            int t = 0;

            for (int round = 0; round < 12; ++round)
            {
                const int n = lengths[round % 8];
                std::vector<float> in[2] { std::vector<float> ((size_t) n), std::vector<float> ((size_t) n) };

                for (int i = 0; i < n; ++i, ++t)
                {
                    const double s = std::sin (2.0 * M_PI * 997.0 * t / rate) + 0.5 * std::sin (2.0 * M_PI * 15000.0 * t / rate);
                    in[0][(size_t) i] = (float) (0.6 * s) + 0.3f * (random.nextFloat() - 0.5f);
                    in[1][(size_t) i] = round % 3 == 0 ? in[0][(size_t) i] : 0.8f * (random.nextFloat() - 0.5f);
                }

                const auto difference = compareBlock (ours, *theirs, in);
                ASSERT_EQ (difference, "") << "factor " << (1 << stages) << " at " << rate << " Hz, round " << round;
            }
        }
    }
}

TEST (PolyphaseOversampler, ImpulseDecaysAsJucesAndResetClears)
{
    // An impulse rings down below the point where both flush their filter state to zero; after a
    // reset both start again from silence.
    for (int stages = 0; stages <= 4; ++stages)
    {
        PolyphaseOversampler ours;
        ours.prepare (stages, 128);
        auto theirs = makeJuceOversampler (stages, 128);

        for (int pass = 0; pass < 2; ++pass)
        {
            for (int block = 0; block < 40; ++block)
            {
                std::vector<float> in[2] { std::vector<float> (128), std::vector<float> (128) };

                if (block == 0)
                {
                    in[0][3] = 1.0f;
                    in[1][0] = -0.5f;
                }

                const auto difference = compareBlock (ours, *theirs, in);
                ASSERT_EQ (difference, "") << "factor " << (1 << stages) << " pass " << pass << " block " << block;
            }

            // Leave state behind, then reset both.
            std::vector<float> loud[2] { std::vector<float> (128, 0.9f), std::vector<float> (128, -0.7f) };
            ASSERT_EQ (compareBlock (ours, *theirs, loud), "");
            ours.reset();
            theirs->reset();
        }
    }
}

TEST (PolyphaseOversampler, ImpulseResponseIsTheLowPassWithTheStatedLatency)
{
    // Not only JUCE's numbers but a sound filter: the impulse comes out delayed by the latency, with
    // unity gain at low frequencies.
    for (int stages = 1; stages <= 4; ++stages)
    {
        constexpr int length = 4096;
        PolyphaseOversampler o;
        o.prepare (stages, length);
        std::vector<float> in[2] { std::vector<float> (length, 0.0f), std::vector<float> (length, 0.0f) };
        std::vector<float> out[2] { std::vector<float> (length), std::vector<float> (length) };
        in[0][0] = 1.0f;
        o.processSamplesUp (in[0].data(), in[1].data(), length);
        o.processSamplesDown (out[0].data(), out[1].data(), length);

        double sum = 0.0, centre = 0.0;

        for (int i = 0; i < length; ++i)
        {
            sum += out[0][(size_t) i];
            centre += i * (double) out[0][(size_t) i];
            EXPECT_EQ (out[1][(size_t) i], 0.0f);
        }

        EXPECT_NEAR (sum, 1.0, 1.0e-3) << stages;
        EXPECT_NEAR (centre / sum, o.getLatencyInSamples(), 0.05) << stages;
    }
}
