// Samples that are not numbers a signal can hold (NaN, infinities, magnitudes far beyond any
// signal) on the main or the sidechain input: the engine takes them as silence, so they reach none
// of its state, and the output, the meters and the output peak stay finite. A parameter that a
// host sets to NaN leaves its last value in force.
#include "support/ProcessorHarness.h"
#include "support/RealtimeWatch.h"
#include "engine/ParameterLayout.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using namespace tembra;

namespace
{
    constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    /** Main channels 0 and 1, sidechain channels 2 and 3: tones with a level that moves, and noise. */
    juce::AudioBuffer<float> material (int numSamples, double fs)
    {
        juce::Random random (11);
        return makeSignal (4, numSamples, [&] (int c, int i)
        {
            const double t = i / fs;
            const double level = 0.3 + 0.25 * std::sin (2.0 * M_PI * 1.5 * t);
            const double tone = std::sin (2.0 * M_PI * (90.0 + 70.0 * c) * t) + 0.3 * std::sin (2.0 * M_PI * 2100.0 * t + c);
            return (float) (level * tone) + 0.02f * (random.nextFloat() - 0.5f);
        });
    }

    struct BadSample { int channel, index; float value; };

    /** Bad samples on every input channel: single ones, neighbours, one at the start of a block,
        a run of them across a block boundary, and finite ones far beyond any signal. */
    std::vector<BadSample> badSamples()
    {
        std::vector<BadSample> bad {
            { 0, 700, notANumber }, { 1, 1500, inf }, { 0, 1501, -inf }, { 2, 2100, notANumber }, { 3, 2600, -inf },
            { 0, 3072, inf }, { 1, 4000, 1.0e30f }, { 0, 4500, -3.0e38f }, { 2, 5000, 2.0e5f }, { 3, 5001, notANumber },
        };

        for (int i = 6100; i < 6180; ++i)
            for (int c = 0; c < 4; ++c)
                bad.push_back ({ c, i, (i % 3 == 0) ? notANumber : (i % 3 == 1 ? inf : -inf) });

        return bad;
    }

    bool sameSamples (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels, int& where)
    {
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                if (! (a.getSample (c, i) == b.getSample (c, i)))
                {
                    where = c * 100000 + i;
                    return false;
                }

        return true;
    }

    /** Runs the input in blocks of 512 through a processor with the settings of setup, switching
        the level-matched bypass on after a third and power off after two thirds of the signal. */
    struct Run
    {
        juce::AudioBuffer<float> output;   // channels 0 and 1
        float meters[2];
        float peak;
    };

    Run process (const juce::AudioBuffer<float>& input, int factor, int character, int variant)
    {
        ProcessorHarness h (48000.0, 512, true);
        h.set ("oversampling", (float) factor);
        h.set ("character", (float) character);
        h.set ("threshold_a", -30.0f);
        h.set ("breathe", variant == 1 ? 0.0f : 60.0f);
        h.set ("sc_hpf_a", 1.0f);
        h.set ("ext_sc", variant == 0 ? 1.0f : 0.0f);
        h.set ("dual_unit", (float) variant);
        h.set ("auto_gain", 1.0f);
        h.set ("stereo_mode", variant == 2 ? 1.0f : 0.0f);
        h.prepare();

        Run run { input, {}, 0.0f };
        const int third = input.getNumSamples() / 3;

        for (int part = 0; part < 3; ++part)
        {
            if (part == 1) h.set ("bypass_lm", 1.0f);
            if (part == 2) h.set ("power", 0.0f);

            juce::AudioBuffer<float> view (run.output.getArrayOfWritePointers(), 4, part * third,
                                           part == 2 ? input.getNumSamples() - 2 * third : third);
            h.process (view);
        }

        run.output.setSize (2, input.getNumSamples(), true);   // the main output; the sidechain channels are input

        for (int c = 0; c < 2; ++c)
            run.meters[c] = h.processor->engine.meterGainReduction[(size_t) c].load();

        run.peak = h.processor->outputPeak.load();
        return run;
    }
}

TEST (EngineInput, BadSamplesSoundLikeSilenceAtEveryFactorAndCharacter)
{
    const auto clean = material (9000, 48000.0);
    auto withBad = clean, withZeros = clean;

    for (const auto& b : badSamples())
    {
        withBad.setSample (b.channel, b.index, b.value);
        withZeros.setSample (b.channel, b.index, 0.0f);
    }

    for (int factor = 0; factor < 5; ++factor)
    {
        for (int character = 0; character < 4; ++character)
        {
            const int variant = (factor + character) % 3;   // external key, series without breathe, parallel in M/S
            const auto bad = process (withBad, factor, character, variant);
            const auto zeros = process (withZeros, factor, character, variant);
            const auto where = "factor " + std::to_string (factor) + " character " + std::to_string (character);

            ASSERT_TRUE (allFinite (bad.output)) << where;
            int sample = -1;
            EXPECT_TRUE (sameSamples (bad.output, zeros.output, 2, sample))
                << where << ": channel " << sample / 100000 << " sample " << sample % 100000;

            for (int c = 0; c < 2; ++c)
            {
                EXPECT_TRUE (std::isfinite (bad.meters[c])) << where;
                EXPECT_EQ (bad.meters[c], zeros.meters[c]) << where;
            }

            EXPECT_TRUE (std::isfinite (bad.peak)) << where;
            EXPECT_EQ (bad.peak, zeros.peak) << where;
        }
    }
}

TEST (EngineInput, PowerOffPassesTheInputWithBadSamplesAsSilence)
{
    const auto clean = material (4096, 48000.0);
    auto input = clean;
    auto expected = clean;

    for (const auto& b : badSamples())
    {
        if (b.index < input.getNumSamples())
        {
            input.setSample (b.channel, b.index, b.value);
            expected.setSample (b.channel, b.index, 0.0f);
        }
    }

    // A sample at the limit is still a signal.
    input.setSample (0, 100, 1.0e5f);
    expected.setSample (0, 100, 1.0e5f);

    ProcessorHarness h (48000.0, 512, true);
    h.set ("oversampling", 0.0f);
    h.set ("power", 0.0f);
    h.prepare();
    h.process (input);

    int sample = -1;
    EXPECT_TRUE (sameSamples (input, expected, 2, sample)) << "channel " << sample / 100000 << " sample " << sample % 100000;
}

TEST (EngineInput, AParameterSetToNaNKeepsItsLastValue)
{
    // Hosts pass automation on unchecked: a NaN reaches the raw value of a float or bool parameter
    // (a choice turns it into an index of its own). It is put there directly, as the framework's
    // setValue leaves it (which also asserts in a Debug build).
    const auto& ids = parameterIds();
    const auto input = material (2048, 48000.0);
    TembraProcessor types;

    for (const auto& id : ids)
    {
        if (dynamic_cast<juce::AudioParameterChoice*> (types.parameters.getParameter (id)) != nullptr)
            continue;

        juce::AudioBuffer<float> out[2] { input, input };

        for (int k = 0; k < 2; ++k)
        {
            ProcessorHarness h (48000.0, 512, true);
            h.set ("oversampling", 1.0f);
            h.set ("threshold_a", -30.0f);
            h.set ("breathe", 40.0f);
            h.prepare();
            juce::AudioBuffer<float> first (out[k].getArrayOfWritePointers(), 4, 0, 1024);
            juce::AudioBuffer<float> second (out[k].getArrayOfWritePointers(), 4, 1024, 1024);
            h.process (first);

            if (k == 1)
                h.processor->parameters.getRawParameterValue (id)->store (notANumber);

            h.process (second);
        }

        int sample = -1;
        EXPECT_TRUE (sameSamples (out[0], out[1], 2, sample)) << id << ": channel " << sample / 100000 << " sample " << sample % 100000;
    }
}

TEST (EngineInput, MendingBadSamplesNeitherAllocatesNorLocks)
{
    for (bool monoSidechain : { false, true })
    {
        ProcessorHarness h (48000.0, 512, true);

        if (monoSidechain)
        {
            auto layout = h.processor->getBusesLayout();
            layout.inputBuses.getReference (1) = juce::AudioChannelSet::mono();
            h.processor->setBusesLayout (layout);
        }

        h.set ("ext_sc", 1.0f);
        h.prepare();
        const int channels = monoSidechain ? 3 : 4;
        auto buffer = makeSignal (channels, 512, [] (int c, int i) { return i % 97 == c ? notANumber : 0.3f; });
        juce::MidiBuffer midi;
        RealtimeWatch watch;

        for (int length : { 100, 512, 37 })
        {
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), channels, 0, length);
            h.processor->processBlock (view, midi);
        }

        EXPECT_EQ (watch.allocations(), 0) << monoSidechain;
        EXPECT_EQ (watch.lockAttempts(), 0) << monoSidechain;
    }
}
