#include "engine/CompressorUnit.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <vector>

using namespace tembra;

namespace
{
    struct UnitRig
    {
        explicit UnitRig (float rate = 48000.0f, int characterIndex = 0, int modelIndex = 0) : fs (rate), character (characterIndex), model (modelIndex)
        {
            unit.setSampleRate (fs);
            unit.reset();
        }

        void prepare() { unit.prepareBlock (row, row, unitModel (model), character, link, breathe); }

        // Runs n frames with the same io and key value on both strips; returns the last io output of strip 0.
        float run (int n, float io, float key)
        {
            float out = 0.0f;

            for (int i = 0; i < n; ++i)
            {
                float frame[2] = { io, io }, keys[2] = { key, key }, keyOut[2], delta[2];
                unit.processSample (frame, keys, keyOut, delta);
                unit.countDownCrossfade();
                out = frame[0];
                lastDelta = delta[0];
            }

            return out;
        }

        float fs;
        int character, model;
        float link = 1.0f, breathe = 0.0f;
        RowSettings row;
        CompressorUnit unit;
        float lastDelta = 0.0f;
    };
}

TEST (CompressorUnit, GainComputerCurves)
{
    // 2:1 at 10 dB over threshold with the 12 dB knee: 5 dB.
    EXPECT_FLOAT_EQ (CompressorUnit::computeGainReduction (10.0f, 1, 0.0f, 0.0f), 5.0f);
    EXPECT_FLOAT_EQ (CompressorUnit::computeGainReduction (-10.0f, 1, 0.0f, 0.0f), 0.0f);
    // Inside the knee: slope (a + w/2)^2 / 2w.
    EXPECT_FLOAT_EQ (CompressorUnit::computeGainReduction (0.0f, 1, 0.0f, 0.0f), 0.5f * 36.0f / 24.0f);

    // Brick is hard whatever the model's knee; only a knee shift widens it.
    EXPECT_FLOAT_EQ (CompressorUnit::computeGainReduction (0.1f, 5, 1.5f, 0.0f), 0.975f * 0.1f);
    EXPECT_FLOAT_EQ (CompressorUnit::computeGainReduction (-0.1f, 5, 1.5f, 0.0f), 0.0f);
    EXPECT_GT (CompressorUnit::computeGainReduction (-0.1f, 5, 1.5f, 2.0f), 0.0f);

    // The soft curve ignores the knee, starts at slope 0 and reaches 8:1 at d = 12 dB.
    for (float a : { 0.5f, 6.0f, 12.0f, 30.0f })
        EXPECT_EQ (CompressorUnit::computeGainReduction (a, 0, -1.0f, 0.0f), CompressorUnit::computeGainReduction (a, 0, 1.5f, 0.0f));

    EXPECT_FLOAT_EQ (CompressorUnit::computeGainReduction (0.0f, 0, 0.0f, 0.0f), 0.0f);
    EXPECT_NEAR (CompressorUnit::computeGainReduction (30.0f, 0, 0.0f, 0.0f) - CompressorUnit::computeGainReduction (20.0f, 0, 0.0f, 0.0f),
                 10.0f * 0.875f, 1e-4);
    // d never shrinks below 4 dB.
    EXPECT_NEAR (CompressorUnit::computeGainReduction (4.0f, 0, 0.0f, -20.0f), 4.0f - std::log (8.0f) / 1.75f, 1e-5);
}

TEST (CompressorUnit, ThresholdCompensationMatchesTwoToOneForEveryModel)
{
    const float expected[] = { 2.0321f, 0.0f, 3.3333f, 4.2857f, 4.4444f, 4.8718f };

    for (int model = 0; model < 4; ++model)
        for (int ratio = 0; ratio < 6; ++ratio)
            EXPECT_NEAR (CompressorUnit::thresholdCompensation (ratio, unitModel (model).kneeOffset), expected[ratio], 2e-4)
                << "model " << model << " ratio " << ratio;
}

TEST (CompressorUnit, SettlesAtFiveDecibelsForTwoAndFourToOne)
{
    for (int ratio : { 1, 2 })
    {
        UnitRig rig;
        rig.row.ratio = ratio;
        rig.row.thr = -10.0f;
        rig.row.mkp = 0.0f;
        rig.prepare();
        rig.run (48000, 0.1f, 1.0f);
        EXPECT_NEAR (rig.unit.getGainReduction (0), 5.0f, 1e-3) << ratio;
        EXPECT_NEAR (rig.unit.getGainReduction (1), 5.0f, 1e-3) << ratio;
    }

    // A silent key: -180 dB, no gain reduction.
    UnitRig rig;
    rig.prepare();
    rig.run (4800, 0.1f, 0.0f);
    EXPECT_EQ (rig.unit.getGainReduction (0), 0.0f);
}

TEST (CompressorUnit, AttackTimesOfTheReferenceModel)
{
    const float tauMs[] = { 0.05f, 0.216f, 0.58f, 1.74f, 5.9f, 18.0f };
    const float fs = 192000.0f;

    for (int a = 0; a < 6; ++a)
    {
        UnitRig rig (fs);
        rig.row.attack = a;
        rig.row.release = 4;
        rig.row.thr = -10.0f;
        rig.prepare();
        const int n = (int) std::lround (tauMs[a] * 0.001f * fs);
        rig.run (n, 0.0f, 1.0f);
        // After one time constant the envelope has covered 1 - 1/e of the step to 5 dB.
        EXPECT_NEAR (rig.unit.getGainReduction (0) / 5.0f, 1.0f - std::exp (-1.0f), 0.02f) << "attack " << a;
    }
}

TEST (CompressorUnit, AutoReleaseHasAFastAndASlowStage)
{
    const auto remainingAfterRelease = [] (int burstSamples)
    {
        UnitRig rig;
        rig.row.release = 5;
        rig.row.thr = -20.0f;
        rig.prepare();
        rig.run (burstSamples, 0.0f, 1.0f);
        const float peak = rig.unit.getGainReduction (0);
        rig.run (48000 / 2, 0.0f, 0.0f);
        return rig.unit.getGainReduction (0) / peak;
    };

    const float afterBurst = remainingAfterRelease (480);        // 10 ms
    const float afterSustain = remainingAfterRelease (48000 * 3); // 3 s

    // 0.5 s after a burst the fast 0.4 s second stage has let most of it go; after sustained
    // compression the 1.2 s stage holds much more.
    EXPECT_LT (afterBurst, 0.35f);
    EXPECT_GT (afterSustain, 0.55f);
}

TEST (CompressorUnit, AttackIsFasterThanReleaseForEveryChoice)
{
    // The block form picks the envelope's step as the larger of the attack and the release step,
    // and the second stage's as the larger of its fast and slow step: right only while the attack
    // coefficient is at most the release one and the fast at most the slow one.
    for (float fs : { 22050.0f, 48000.0f, 768000.0f, 3072000.0f })
        for (int model = 0; model < 4; ++model)
            for (int attack = 0; attack < 6; ++attack)
                for (int release = 0; release < 6; ++release)
                {
                    UnitRig rig (fs, 0, model);
                    rig.row.attack = attack;
                    rig.row.release = release;
                    rig.prepare();
                    const auto& strip = rig.unit.getStrip (0);
                    EXPECT_LE (strip.attackCoefficient, strip.releaseCoefficient) << fs << " " << model << " " << attack << " " << release;
                    EXPECT_LE (strip.autoFastCoefficient, strip.autoSlowCoefficient) << fs << " " << model;
                }
}

TEST (CompressorUnit, SystemSwitchOffRampsToDryAndMutesDelta)
{
    UnitRig rig;
    rig.row.thr = -30.0f;
    rig.prepare();
    const float wet = rig.run (4800, 0.5f, 0.5f);
    EXPECT_NE (wet, 0.5f);
    EXPECT_GT (rig.lastDelta, 0.0f);

    rig.row.sys = false;
    rig.prepare();
    rig.run (958, 0.5f, 0.5f);                 // 20 ms at 48 kHz is 960 steps
    EXPECT_NE (rig.run (1, 0.5f, 0.5f), 0.5f); // the last step lands exactly on dry
    EXPECT_EQ (rig.run (1, 0.5f, 0.5f), 0.5f);
    EXPECT_EQ (rig.lastDelta, 0.0f);
}

TEST (CompressorUnit, KeyHighPassActsFromTheChunkItIsSwitchedOn)
{
    const auto reductionFor30HzKey = [] (bool hpf)
    {
        UnitRig rig;
        rig.row.thr = -30.0f;
        rig.row.hpf = hpf;
        rig.row.freq = 250.0f;
        rig.prepare();
        float maxGr = 0.0f;

        for (int i = 0; i < 48000; ++i)
        {
            const float key = 0.5f * std::sin (2.0f * 3.14159265f * 30.0f * i / 48000.0f);
            float frame[2] = { 0.0f, 0.0f }, keys[2] = { key, key }, keyOut[2], delta[2];
            rig.unit.processSample (frame, keys, keyOut, delta);
            maxGr = std::max (maxGr, rig.unit.getGainReduction (0));
        }

        return maxGr;
    };

    EXPECT_GT (reductionFor30HzKey (false), 10.0f);
    EXPECT_LT (reductionFor30HzKey (true), reductionFor30HzKey (false) - 9.0f);
}

TEST (CompressorUnit, CharacterDriveHeatAndCrossfade)
{
    const float drives[] = { 0.0256f, 0.5704f, 1.0683f, 2.0f };

    for (int c = 0; c < 4; ++c)
    {
        UnitRig rig (48000.0f, c);
        rig.prepare();
        EXPECT_NEAR (rig.unit.getDrive(), drives[c], 1e-4) << c;
        EXPECT_EQ (rig.unit.getCrossfadeLeft(), 0);   // the first set-up after a reset applies at once
    }

    // Clean to Heat during play: the drive jumps, the banks crossfade and the clipper fades in over 20 ms.
    UnitRig rig (48000.0f, 0);
    rig.prepare();
    rig.run (100, 0.1f, 0.1f);
    const int bankBefore = rig.unit.getActiveBank();

    rig.character = 3;
    rig.prepare();
    EXPECT_EQ (rig.unit.getDrive(), 2.0f);
    EXPECT_EQ (rig.unit.getActiveBank(), bankBefore ^ 1);
    EXPECT_EQ (rig.unit.getCrossfadeLeft(), 960);

    rig.run (480, 0.1f, 0.1f);
    EXPECT_NEAR (rig.unit.getHeatAmount(), 0.5f, 0.01f);
    EXPECT_EQ (rig.unit.getCrossfadeLeft(), 480);
    rig.run (480, 0.1f, 0.1f);
    EXPECT_EQ (rig.unit.getHeatAmount(), 1.0f);
    EXPECT_EQ (rig.unit.getCrossfadeLeft(), 0);

    // An unchanged character does not restart the crossfade.
    rig.prepare();
    EXPECT_EQ (rig.unit.getCrossfadeLeft(), 0);
}

TEST (CompressorUnit, HeatClipperSoftensPeaksAboveHalfScale)
{
    const auto peakOut = [] (int character)
    {
        UnitRig rig (48000.0f, character);
        rig.row.thr = 10.0f;   // no compression
        rig.row.mkp = 0.0f;
        rig.prepare();
        float peak = 0.0f;

        for (int i = 0; i < 4800; ++i)
        {
            const float x = 1.5f * std::sin (2.0f * 3.14159265f * 1000.0f * i / 48000.0f);
            float frame[2] = { x, x }, keys[2] = { 0.0f, 0.0f }, keyOut[2], delta[2];
            rig.unit.processSample (frame, keys, keyOut, delta);

            if (i > 2400)
                peak = std::max (peak, std::abs (frame[0]));
        }

        return peak;
    };

    EXPECT_NEAR (peakOut (0), 1.5f, 0.05f);
    EXPECT_LT (peakOut (3), 1.45f);
}

TEST (CompressorUnit, DrivePathKeepsItsFormulaAtSixteenTimesHighRates)
{
    // A silent key leaves the gain reduction at 0, so a loud low input (Iron's and Heat's drive
    // act on its 120 Hz low-pass, cubed) goes through the drive term, colour, heat and the filters
    // alone. At 16 x 48 and 16 x 192 kHz the unit, per sample and in its block form, must give
    // what those formulas give with the low-pass followed exactly; a single-precision follower
    // stops short of its input there.
    constexpr float makeup = 22.0f;
    constexpr int blockLength = 512;

    for (int character : { 2, 3 })
    {
        for (float fs : { 768000.0f, 3072000.0f })
        {
            CompressorUnit perSample, block;
            RowSettings row;
            row.thr = 10.0f;
            row.mkp = makeup;

            for (auto* unit : { &perSample, &block })
            {
                unit->setSampleRate (fs);
                unit->reset();
                unit->prepareBlock (row, row, unitModel (0), character, 1.0f, 0.0f);
            }

            const float drive = perSample.getDrive(), iron = character == 2 ? 1.5f : 1.0f;
            const float second = unitModel (0).secondHarmonic * 0.01f, third = unitModel (0).thirdHarmonic * 0.004f;
            const double follow = 1.0 - std::exp (-1.0 / (fs * 0.0013262912));
            Biquad dcBlock[2], shelf[2];
            CharacterFilterBank bank[2];
            double lowpass[2] {};

            for (int i = 0; i < 2; ++i)
            {
                designDcBlocker (dcBlock[i], fs);
                designModelShelf (shelf[i], 0.0f, fs);
                bank[i].design (character, fs);
            }

            const auto expected = [&] (int i, float x)
            {
                lowpass[i] = (x - lowpass[i]) * follow + lowpass[i];
                const float lp = (float) lowpass[i];
                const float y = std::exp (makeup * 0.11512925f) * (x - drive * 0.012f * iron * (lp * lp * lp));
                const float e = std::clamp (y, -4.0f, 4.0f);
                float f = y + drive * second * (1.0f + 0.03f * makeup) * (e * e) - drive * third * (e * e * e);

                if (character == 3 && std::abs (f) > 0.5f)
                {
                    const float h = std::min (5.0f, std::abs (f));
                    f = std::copysign (h - 0.1f * (h - 0.5f) * (h - 0.5f), f);
                }

                return (float) bank[i].process (shelf[i].process (dcBlock[i].process ((double) f))) * bank[i].trim;
            };

            float largest[2] {};
            const int length = (int) fs;
            std::vector<float> in[2] { std::vector<float> (blockLength), std::vector<float> (blockLength) };
            std::vector<float> out[2] { std::vector<float> (blockLength), std::vector<float> (blockLength) };
            const std::vector<float> silent (blockLength, 0.0f);

            for (int start = 0; start < length; start += blockLength)
            {
                for (int j = 0; j < blockLength; ++j)
                {
                    const double t = (start + j) / (double) fs;
                    in[0][(size_t) j] = 3.0f * (float) std::sin (2.0 * M_PI * 45.0 * t);
                    in[1][(size_t) j] = 3.0f * (float) std::sin (2.0 * M_PI * 80.0 * t + 1.0);
                }

                const float* inputs[2] { in[0].data(), in[1].data() };
                const float* keys[2] { silent.data(), silent.data() };
                float* outputs[2] { out[0].data(), out[1].data() };
                block.processBlock (inputs, keys, outputs, nullptr, nullptr, nullptr, blockLength);

                for (int j = 0; j < blockLength; ++j)
                {
                    float io[2] { in[0][(size_t) j], in[1][(size_t) j] }, key[2] {}, keyOut[2];
                    perSample.processSample (io, key, keyOut, nullptr);

                    for (int i = 0; i < 2; ++i)
                    {
                        const float want = expected (i, in[(size_t) i][(size_t) j]);
                        largest[0] = std::max (largest[0], std::abs (io[i] - want));
                        largest[1] = std::max (largest[1], std::abs (out[(size_t) i][(size_t) j] - want));
                    }
                }
            }

            EXPECT_LE (largest[0], 1.0e-5f) << "per sample, character " << character << " at " << fs << " Hz";
            EXPECT_LE (largest[1], 1.0e-4f) << "block form, character " << character << " at " << fs << " Hz";
        }
    }
}
