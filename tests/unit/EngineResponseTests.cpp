// The engine's linear response with the compressor out of the way: the character filters, the
// model shelf and the DC blocker must sound the same at every host rate and oversampling factor,
// also where the internal rate reaches 16 x 192 kHz and the low sections sit very close to DC.
#include "support/ProcessorHarness.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace tembra;

namespace
{
    constexpr double toneFrequencies[] { 20.0, 70.0, 220.0, 1000.0 };
    constexpr float toneAmplitude = 0.01f;   // far below threshold, where drive and colour add nothing audible

    struct Response { double db[4]; };

    /** Gains in dB at the four tone frequencies, from a sum of the four tones: 0.3 s to settle, then
        0.1 s (a whole number of periods of every tone) correlated with each tone. */
    Response measure (double fs, int factor, int character, int unit)
    {
        ProcessorHarness h (fs, 512);
        h.set ("oversampling", (float) factor);
        h.set ("character", (float) character);
        h.set ("unit", (float) unit);
        h.set ("threshold_a", 10.0f);
        h.set ("makeup_a", 0.0f);
        h.prepare();

        const int settle = (int) std::lround (0.3 * fs), window = (int) std::lround (0.1 * fs);
        auto buffer = makeSignal (2, settle + window, [fs] (int, int i)
        {
            double sum = 0.0;

            for (double f : toneFrequencies)
                sum += std::sin (2.0 * M_PI * f * i / fs);

            return toneAmplitude * (float) sum;
        });

        h.process (buffer);

        Response r {};

        for (int k = 0; k < 4; ++k)
        {
            double re = 0.0, im = 0.0;

            for (int i = settle; i < settle + window; ++i)
            {
                const double phase = 2.0 * M_PI * toneFrequencies[k] * i / fs;
                re += buffer.getSample (0, i) * std::cos (phase);
                im += buffer.getSample (0, i) * std::sin (phase);
            }

            const double amplitude = 2.0 * std::sqrt (re * re + im * im) / window;
            r.db[k] = 20.0 * std::log10 (amplitude / toneAmplitude);
        }

        return r;
    }
}

TEST (EngineResponse, EveryCharacterAndModelSoundsTheSameAtEveryRateAndFactor)
{
    for (int character = 0; character < 4; ++character)
    {
        for (int unit = 0; unit < 4; ++unit)
        {
            const auto reference = measure (48000.0, 0, character, unit);

            for (double fs : { 44100.0, 48000.0, 96000.0, 192000.0 })
            {
                for (int factor = 0; factor < 5; ++factor)
                {
                    const auto r = measure (fs, factor, character, unit);

                    for (int k = 0; k < 4; ++k)
                        EXPECT_NEAR (r.db[k], reference.db[k], 0.2)
                            << "character " << character << " unit " << unit << " at " << fs << " Hz x" << (1 << factor) << ", "
                            << toneFrequencies[k] << " Hz";
                }
            }
        }
    }
}

TEST (EngineResponse, ShelvesAndPeaksHaveTheirGainsAt48kHz)
{
    // The reference itself: Warm's 220 Hz shelf adds 0.8 dB at 20 Hz and half of it at 220 Hz;
    // Iron's 70 Hz peak adds 1.2 dB there (less its trim and a little of its 11 Hz low cut);
    // Heat's 220 Hz peak adds 0.8 dB (less its trim).
    const auto clean = measure (48000.0, 0, 0, 0);
    const auto warm = measure (48000.0, 0, 0, 3);
    const auto iron = measure (48000.0, 0, 2, 0);
    const auto heat = measure (48000.0, 0, 3, 0);

    EXPECT_NEAR (warm.db[0] - clean.db[0], 0.8, 0.05);
    EXPECT_NEAR (warm.db[2] - clean.db[2], 0.4, 0.05);
    EXPECT_NEAR (warm.db[3] - clean.db[3], 0.0, 0.05);
    EXPECT_NEAR (iron.db[1] - clean.db[1], 1.1, 0.05);
    EXPECT_NEAR (heat.db[2] - clean.db[2], 0.69, 0.05);
    EXPECT_NEAR (clean.db[3], 0.0, 0.05);
}

TEST (EngineResponse, SlowFollowersHoldAtSixteenTimes192kHz)
{
    // The automatic release, the auto gain and the level-matched bypass follow over up to 1.2 s:
    // per sample at 3 MHz their steps are below a millionth, which single precision rounds away.
    // After a level drop the compressed level, and the bypass's level after a make-up change, must
    // be those of 48 kHz.
    struct Levels { double autoRelease, autoGain, bypassed; };

    const auto run = [] (double fs, int factor)
    {
        const auto signal = [fs] (int, int i) { return (i < fs ? 0.5f : 0.25f) * (float) std::sin (2.0 * M_PI * 100.0 * i / fs); };
        const int length = (int) (4 * fs), tail = (int) (3.5 * fs), tailLength = (int) (0.5 * fs);
        Levels levels {};

        for (bool autoGain : { false, true })
        {
            ProcessorHarness h (fs, 512);
            h.set ("oversampling", (float) factor);
            h.set ("character", 0.0f);
            h.set ("threshold_a", -30.0f);
            h.set ("makeup_a", 0.0f);
            h.set ("auto_gain", autoGain ? 1.0f : 0.0f);
            h.prepare();
            auto buffer = makeSignal (2, length, signal);
            h.process (buffer);
            (autoGain ? levels.autoGain : levels.autoRelease) = rmsDb (buffer, 0, tail, tailLength);
        }

        // The bypass: make-up moves from 0 to 6 dB while the input stays, so the output's average
        // rises while the input's holds; then the bypass plays the input scaled by their ratio. The
        // channels are in quadrature: the power of a frame is constant, as in a steady mix.
        ProcessorHarness h (fs, 512);
        h.set ("oversampling", (float) factor);
        h.set ("character", 0.0f);
        h.set ("threshold_a", 10.0f);
        h.set ("makeup_a", 0.0f);
        h.prepare();
        const auto quadrature = [fs] (int c, int i) { return 0.25f * (float) std::sin (2.0 * M_PI * 100.0 * i / fs + c * M_PI / 2.0); };
        auto processed = makeSignal (2, length, quadrature);
        juce::AudioBuffer<float> firstSecond (processed.getArrayOfWritePointers(), 2, 0, (int) fs);
        juce::AudioBuffer<float> rest (processed.getArrayOfWritePointers(), 2, (int) fs, length - (int) fs);
        h.process (firstSecond);
        h.set ("makeup_a", 6.0f);
        h.process (rest);
        h.set ("bypass_lm", 1.0f);
        auto bypassed = makeSignal (2, tailLength, [&] (int c, int i) { return quadrature (c, length + i); });
        h.process (bypassed);
        levels.bypassed = rmsDb (bypassed, 0, tailLength / 2, tailLength / 2);
        return levels;
    };

    const auto reference = run (48000.0, 0);

    for (auto [fs, factor] : { std::pair { 48000.0, 4 }, std::pair { 192000.0, 4 } })
    {
        const auto levels = run (fs, factor);
        EXPECT_NEAR (levels.autoRelease, reference.autoRelease, 0.1) << fs << " x" << (1 << factor);
        EXPECT_NEAR (levels.autoGain, reference.autoGain, 0.1) << fs << " x" << (1 << factor);
        EXPECT_NEAR (levels.bypassed, reference.bypassed, 0.05) << fs << " x" << (1 << factor);
    }
}

TEST (EngineResponse, SwitchedMixOutputBypassAndPowerArriveAtSixteenTimes384kHz)
{
    // At 6 MHz a 10 ms smoothing step is below what single precision resolves near the target: a
    // switched control stopped short of it (output -12 to 0 dB ended 0.016 dB low). 1.5 s after
    // the switch the output must be that of an instance set so from the start.
    const struct { const char* id; float from, to; } switches[] = {
        { "output", -12.0f, 0.0f },
        { "mix", 0.0f, 100.0f },
        { "mix", 100.0f, 0.0f },
        { "power", 0.0f, 1.0f },
        { "bypass_lm", 1.0f, 0.0f },
    };

    constexpr double fs = 384000.0;
    const auto signal = sine (0.1f, 1000.0, fs);
    const int before = (int) (0.1 * fs), after = (int) (1.5 * fs), window = (int) (0.1 * fs);

    for (const auto& s : switches)
    {
        juce::AudioBuffer<float> outputs[2];

        for (int switched = 0; switched < 2; ++switched)
        {
            ProcessorHarness h (fs, 512);
            h.set ("oversampling", 4.0f);
            h.set ("makeup_a", 0.0f);
            h.set (s.id, switched == 1 ? s.from : s.to);
            h.prepare();

            auto buffer = makeSignal (2, before + after, signal);
            juce::AudioBuffer<float> first (buffer.getArrayOfWritePointers(), 2, 0, before);
            juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), 2, before, after);
            h.process (first);
            h.set (s.id, s.to);
            h.process (rest);
            outputs[switched] = buffer;
        }

        float largest = 0.0f;

        for (int i = before + after - window; i < before + after; ++i)
            largest = std::max (largest, std::abs (outputs[1].getSample (0, i) - outputs[0].getSample (0, i)));

        EXPECT_LE (largest, 1.0e-7f) << s.id << " " << s.from << " to " << s.to;
    }
}
