// The engine's block form (CompressorUnit::processBlock and the engine's block loop) against the
// straightforward per-sample code, side by side over many settings and changes mid-stream. The
// block form takes exp and ln from short polynomials, a few quotients as products and, on
// processors with AVX2, fused multiply-adds: its output must stay within 1e-5 (full scale 1) of the
// per-sample code's at every sample, and its running state as close, so that nothing drifts.
#include "support/ProcessorHarness.h"
#include "engine/ParameterLayout.h"
#include "engine/UnitKernel.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

using namespace tembra;

namespace
{
    // Music-like test material: a few partials with a slow level envelope, bursts, silent gaps,
    // occasional hot peaks above full scale (for the Heat clipper) and noise.
    struct Material
    {
        // The seed fixes the whole random sequence, so a run's material, and any failure it shows,
        // comes out the same each time.
        explicit Material (juce::int64 seed) : random (seed) {}

        // Only channel 0 moves time on, so callers must ask for channel 0 first in each frame and
        // the other channels after it. Every call also draws noise from the same generator, so the
        // order of calls decides which noise each channel gets.
        float next (int channel)
        {
            if (channel == 0)
            {
                ++index;

                // Every 4096 frames one of five levels is drawn. Frames 1 to 4095 keep the
                // starting mode 2.
                if (index % 4096 == 0)
                    mode = random.nextInt (5);
            }

            // Time is counted at 48 kHz whatever rate the processors run at, so the same frame
            // index always gives the same tone.
            const double t = index / 48000.0;
            // The levels are silent, 0.02, 0.3, 1.6 (hot), or a swell between 0 and 0.7 at 9
            // rad/s. The tone below peaks near 1.4, so mode 3 reaches about 2.24, well above full
            // scale.
            const double level = mode == 0 ? 0.0 : mode == 1 ? 0.02 : mode == 2 ? 0.3 : mode == 3 ? 1.6 : 0.7 * (0.5 + 0.5 * std::sin (t * 9.0));
            // The low partial is 110 Hz on channel 0 and 170 Hz on channel 1. The 1750 Hz partial
            // has its phase shifted by the channel number in radians.
            const double tone = std::sin (2.0 * M_PI * (110.0 + 60.0 * channel) * t) + 0.4 * std::sin (2.0 * M_PI * 1750.0 * t + channel);
            // Uniform noise of plus or minus 0.01 is added even in mode 0, so "silent" stretches
            // are never exactly zero.
            return (float) (level * tone) + 0.02f * (random.nextFloat() - 0.5f);
        }

        juce::Random random;
        int index = 0, mode = 2;
    };

    // The value is normalised to 0..1, and setValueNotifyingHost maps it onto the parameter's own
    // range.
    void setNormalised (TembraProcessor& p, const juce::String& id, float value)
    {
        p.parameters.getParameter (id)->setValueNotifyingHost (value);
    }

    /** The output may differ from the per-sample code's by this much at any sample. */
    constexpr float outputTolerance = 1.0e-5f;

    /** The largest difference between two buffers' first channels; where names its place. */
    float largestDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels, int& where)
    {
        // If every difference is zero, where stays -1.
        float largest = 0.0f;
        where = -1;

        // Places are packed as c * 100000 + i. For example, channel 1, sample 250 gives 100250,
        // which is unpacked with / 100000 and % 100000. This holds only while buffers are shorter
        // than 100000 samples.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
            {
                const float d = std::abs (a.getSample (c, i) - b.getSample (c, i));

                // Equal differences fail this test too, so the earliest place of the largest
                // difference is the one kept.
                if (! (d <= largest))   // NaN counts as the largest
                {
                    largest = d;
                    where = c * 100000 + i;
                }
            }

        return largest;
    }

    // Walks the length of a, so b must be at least as long.
    float largestDifference (const std::vector<float>& a, const std::vector<float>& b)
    {
        float largest = 0.0f;

        for (size_t i = 0; i < a.size(); ++i)
            largest = std::max (largest, std::abs (a[i] - b[i]));

        return largest;
    }

    /** Close in the running state: within the tolerance relative to the larger of 1 and the value. */
    bool close (double a, double b, double tolerance = 1.0e-5) { return std::abs (a - b) <= tolerance * std::max (1.0, std::abs (a)); }

    // Only the delay state z1 and z2 is compared, at a tighter 1e-6, so two filters count as the
    // same if their memories agree.
    bool sameBiquad (const Biquad& a, const Biquad& b) { return close (a.z1, b.z1, 1.0e-6) && close (a.z2, b.z2, 1.0e-6); }

    /** Names the first part of the running state in which two units differ, or returns empty. Ramps,
        crossfades and heat count in steps and must be equal; the rest must be close. */
    std::string unitDifference (const CompressorUnit& a, const CompressorUnit& b)
    {
        // The crossfade and heat count whole steps, so the block form must advance them exactly as
        // often as the per-sample code does. They are compared with != rather than close.
        if (a.getCrossfadeLeft() != b.getCrossfadeLeft()) return "crossfade";
        if (a.getHeatAmount() != b.getHeatAmount()) return "heat";

        // Each unit has two strips, checked in turn. The first strip that differs names the
        // result.
        for (int i = 0; i < 2; ++i)
        {
            const auto& x = a.getStrip (i);
            const auto& y = b.getStrip (i);
            const auto strip = " of strip " + std::to_string (i);

            // The tolerance is relative above 1. For example, envelopes of 50 and 50.0004 differ
            // by 4e-4, which is under 1e-5 × 50 = 5e-4, so they pass.
            if (! close (x.envelope, y.envelope) || ! close (x.autoEnvelope, y.autoEnvelope) || ! close (x.gainReduction, y.gainReduction))
                return "envelope" + strip;
            // The crest values are printed in the message so a failing run shows how far apart
            // they are.
            if (! close (x.crestPeak, y.crestPeak) || ! close (x.crestMeanSquare, y.crestMeanSquare)) return "crest" + strip + " " + std::to_string (x.crestPeak) + " " + std::to_string (y.crestPeak) + " " + std::to_string (x.crestMeanSquare) + " " + std::to_string (y.crestMeanSquare);
            if (! close (x.driveLowpass, y.driveLowpass, 1.0e-6)) return "drive" + strip;
            if (! sameBiquad (x.sidechainFilter, y.sidechainFilter)) return "key high-pass" + strip;
            if (! sameBiquad (x.dcBlock, y.dcBlock)) return "DC blocker" + strip;
            if (! sameBiquad (x.modelShelf, y.modelShelf)) return "model shelf" + strip;
            // Ramps must step identically, so their current values must be bit-equal.
            if (x.thresholdRamp.current != y.thresholdRamp.current || x.makeupRamp.current != y.makeupRamp.current
                || x.systemRamp.current != y.systemRamp.current)
                return "ramps" + strip;

            // Two character banks, each a chain of three biquad stages, are compared stage by
            // stage.
            for (size_t k = 0; k < 2; ++k)
            {
                const auto& p = x.characterBanks[k];
                const auto& q = y.characterBanks[k];

                if (! sameBiquad (p.stages[0], q.stages[0]) || ! sameBiquad (p.stages[1], q.stages[1])
                    || ! sameBiquad (p.stages[2], q.stages[2]))
                    return "character bank " + std::to_string (k) + strip;
            }
        }

        // An empty string means no difference, and the tests compare against "".
        return {};
    }

    // Builds a JSON array of two rows. thr is drawn from -35..5, mkp from 0..10, ratio, attack and
    // release from 0..5, hpf is 0 or 1, and freq from 30..250. sys is 1 with odds 4 in 5. Each
    // call uses up draws, which shifts every later draw from the same generator.
    juce::String randomUnit2Rows (juce::Random& random)
    {
        juce::String rows = "[";

        for (int r = 0; r < 2; ++r)
            rows << (r > 0 ? "," : "") << "{\"thr\":" << (random.nextFloat() * 40.0f - 35.0f) << ",\"mkp\":" << random.nextFloat() * 10.0f
                 << ",\"ratio\":" << random.nextInt (6) << ",\"attack\":" << random.nextInt (6) << ",\"release\":" << random.nextInt (6)
                 << ",\"hpf\":" << random.nextInt (2) << ",\"freq\":" << 30.0f + random.nextFloat() * 220.0f << ",\"sys\":" << (random.nextInt (5) > 0 ? 1 : 0)
                 << "}";

        return rows + "]";
    }

    /** Runs a test once with each set of kernels this processor can run. */
    template <typename Test>
    void withEveryKernelSet (Test test)
    {
        // The SSE2 set is always tested. The AVX2 set is added only when avx2Kernels returns one.
        std::vector<const unitkernel::Kernels*> sets { &unitkernel::sse2Kernels() };

        if (auto* avx2 = unitkernel::avx2Kernels())
            sets.push_back (avx2);

        for (auto* set : sets)
        {
            // Tags every failure inside this scope with the kernel set's name.
            SCOPED_TRACE (set->name);
            unitkernel::useKernels (set);
            test();
            // ASSERT failures only return from test(), so this line still runs after a failure.
            unitkernel::useKernels (nullptr);
        }
    }

    // 60 seeded runs, each with three processors fed the same input and the same parameter
    // changes.
    void blockFormAgainstPerSampleLoop()
    {
        const auto& ids = parameterIds();
        float largest = 0.0f;

        for (int run = 0; run < 60; ++run)
        {
            juce::Random random (4000 + run);
            // run % 7 picks the rate: 3 gives 44.1 kHz, 5 gives 96 kHz, and everything else 48
            // kHz.
            const double fs = run % 7 == 3 ? 44100.0 : run % 7 == 5 ? 96000.0 : 48000.0;
            // Run % 4 chooses the side chain: 0 means no bus, 3 a mono bus, and 1 or 2 a stereo
            // bus.
            const bool sidechainBus = run % 4 != 0;
            const bool monoSidechain = run % 4 == 3;
            // The prepared block size cycles through 64, 1000 and 512.
            const int prepared = run % 6 == 0 ? 64 : run % 6 == 1 ? 1000 : 512;

            // 0: per-sample reference, 1: block form, 2: switching between the two from block to block.
            std::unique_ptr<ProcessorHarness> harnesses[3];
            const int sidechainChannels = sidechainBus ? (monoSidechain ? 1 : 2) : 0;

            for (auto& harness : harnesses)
            {
                // All three harnesses are built the same way, so only the processing mode set
                // below tells them apart.
                harness = std::make_unique<ProcessorHarness> (fs, prepared, sidechainBus);

                if (monoSidechain)
                {
                    // Bus 1 is the side-chain input. It is switched to mono after construction.
                    auto layout = harness->processor->getBusesLayout();
                    layout.inputBuses.getReference (1) = juce::AudioChannelSet::mono();
                    harness->processor->setBusesLayout (layout);
                }
            }

            ProcessorHarness* h[3] { harnesses[0].get(), harnesses[1].get(), harnesses[2].get() };

            // Every parameter random, then the switches that matter most cycled through with the run.
            const int oversampling = run % 5;
            // Each pair holds a parameter's index, stored as a float and cast back to size_t
            // below, and its forced normalised value. dual_unit cycles over three values, listen
            // over three every three runs, and stereo_mode over two every nine runs.
            const float fixed[][2] = {
                { (float) ids.indexOf ("dual_unit"), (float) (run % 3) / 2.0f },
                { (float) ids.indexOf ("listen"), (float) ((run / 3) % 3) / 2.0f },
                { (float) ids.indexOf ("stereo_mode"), (float) ((run / 9) % 2) },
                { (float) ids.indexOf ("character"), (float) (run % 4) / 3.0f },
                { (float) ids.indexOf ("breathe"), run % 2 == 0 ? 0.0f : random.nextFloat() },
                { (float) ids.indexOf ("power"), 1.0f },
                { (float) ids.indexOf ("bypass_lm"), 0.0f },
                { (float) ids.indexOf ("oversampling"), (float) oversampling / 4.0f },
            };

            // Drawn once and applied to all three processors, so they start identical.
            std::vector<float> initial;

            for (int p = 0; p < ids.size(); ++p)
                initial.push_back (random.nextFloat());

            for (const auto& f : fixed)
                initial[(size_t) f[0]] = f[1];

            // Drawn after the parameters, so the rows too depend only on the run's seed.
            const auto unit2 = randomUnit2Rows (random);

            for (auto* harness : h)
            {
                for (int p = 0; p < ids.size(); ++p)
                    setNormalised (*harness->processor, ids[p], initial[(size_t) p]);

                // prepare runs before the unit 2 rows are set, in the same order for each harness.
                harness->prepare();
                harness->processor->setUnit2State (unit2);
            }

            // Processor 0 is the per-sample reference, and processor 1 keeps the engine's default
            // block form.
            h[0]->processor->engine.setReferenceProcessing (true);

            Material material (run);
            juce::MidiBuffer midi;
            const int blocks = 24;

            for (int block = 0; block < blocks; ++block)
            {
                // Changes between blocks: ramps (thresholds, make-up, system, breathe), character
                // crossfades, switches and now and then another oversampling factor.
                if (block > 0 && random.nextInt (3) > 0)
                {
                    // Makes 1 to 3 changes. For example, a draw of 1 gives change = 2, and the
                    // body runs for 1 and then 0, twice in all.
                    for (int change = 1 + random.nextInt (3); --change >= 0;)
                    {
                        int p = random.nextInt (ids.size());

                        // Three times in four a drawn oversampling change is turned into a
                        // character change, so changes of factor stay occasional.
                        if (ids[p] == "oversampling" && random.nextInt (4) > 0)
                            p = ids.indexOf ("character");

                        // The same value goes to all three processors so they keep in step.
                        const float value = random.nextFloat();

                        for (auto* harness : h)
                            setNormalised (*harness->processor, ids[p], value);
                    }

                    // One changing block in eight also gets new unit 2 rows.
                    if (random.nextInt (8) == 0)
                    {
                        const auto rows = randomUnit2Rows (random);

                        for (auto* harness : h)
                            harness->processor->setUnit2State (rows);
                    }
                }

                // Processor 2 draws its mode afresh each block, testing hand-overs in both
                // directions with running state carried across.
                h[2]->processor->engine.setReferenceProcessing (random.nextBool());

                // nextInt returns 0..n-1, so lengths run from 1 up to the larger of the prepared
                // size and 700. With a prepared size of 64, blocks can be much longer than
                // prepared.
                const int length = 1 + random.nextInt (std::max (prepared, 700));
                juce::AudioBuffer<float> input (2 + sidechainChannels, length);

                for (int i = 0; i < length; ++i)
                    for (int c = 0; c < input.getNumChannels(); ++c)
                        input.setSample (c, i, c < 2 ? material.next (c) : 0.8f * material.next (c - 1));

                // Each processor works in place on its own copy of the same input.
                juce::AudioBuffer<float> out[3] { input, input, input };

                for (int k = 0; k < 3; ++k)
                    h[k]->processor->processBlock (out[k], midi);

                // Only the two main output channels are compared, against the reference.
                for (int k = 1; k < 3; ++k)
                {
                    int where = -1;
                    const float difference = largestDifference (out[0], out[k], 2, where);
                    largest = std::max (largest, difference);
                    ASSERT_LE (difference, outputTolerance) << "run " << run << " block " << block << " processor " << k << " channel "
                                                            << where / 100000 << " sample " << where % 100000;

                    // Running state is checked after every block, so drift shows up at the block
                    // where it starts, not later in the output.
                    for (int u = 0; u < 2; ++u)
                        ASSERT_EQ (unitDifference (h[0]->processor->engine.getUnit (u), h[k]->processor->engine.getUnit (u)), "")
                            << "run " << run << " block " << block << " processor " << k << " unit " << u;

                    // The gain-reduction meters are atomics. They are read with load and must be
                    // close to the reference's.
                    for (int c = 0; c < 2; ++c)
                        ASSERT_TRUE (close (h[0]->processor->engine.meterGainReduction[(size_t) c].load(),
                                            h[k]->processor->engine.meterGainReduction[(size_t) c].load()))
                            << "run " << run << " block " << block << " processor " << k << " channel " << c;
                }
            }
        }

        // Names the kernel set that is active while this loop runs.
        std::printf ("Largest difference of the block form's output (%s) from the per-sample loop's: %.3g\n", unitkernel::kernels().name, largest);
    }
}

TEST (EngineEquivalence, BlockFormMatchesThePerSampleLoop)
{
    withEveryKernelSet (blockFormAgainstPerSampleLoop);
}

// Drives CompressorUnit directly: one unit sample by sample, the other through processBlock.
TEST (EngineEquivalence, UnitBlockFormMatchesProcessSampleWithUnlikeStrips)
{
    withEveryKernelSet ([]
    {
        // The strips differ in everything a row sets (soft and hard ratios, automatic and fixed
        // release, key high-pass on one side only, system switches), runs cross the block form's run
        // length, and set-ups between runs start ramps and character crossfades.
        struct Case { float fs; int model; float link; float breathe; RowSettings a, b; };
        // Any field left unset keeps the RowSettings default.
        RowSettings softRow;
        softRow.ratio = 0; softRow.release = 5; softRow.hpf = true; softRow.freq = 180.0f; softRow.thr = -24.0f; softRow.attack = 0;
        RowSettings brickRow;
        brickRow.ratio = 5; brickRow.release = 1; brickRow.thr = -18.0f; brickRow.mkp = 2.0f; brickRow.attack = 5;
        RowSettings dryRow;
        dryRow.sys = false; dryRow.ratio = 3;

        // Each case sets the rate, the unitModel index, the link and the starting breathe. Its
        // last two entries are the rows for strips a and b. The 768 kHz case stretches the
        // coefficients to a very high rate.
        const Case cases[] = {
            { 48000.0f, 0, 1.0f, 0.0f, softRow, brickRow },
            { 96000.0f, 3, 0.4f, 1.0f, brickRow, softRow },
            { 44100.0f, 2, 0.0f, 0.6f, dryRow, softRow },
            { 768000.0f, 1, 1.0f, 0.3f, softRow, dryRow },
        };

        // The run lengths sit around the block form's internal run length: 1, one below, equal,
        // one above, just past two runs, and some small and long lengths. Over 24 steps each
        // length comes up three times.
        constexpr int run = CompressorUnit::blockFrames;
        const int runLengths[] = { 1, run - 1, run, run + 1, 2 * run + 2, 7, 300, 2 };

        for (const auto& c : cases)
        {
            // Fresh units per case, given the same rate and reset, so any difference comes from
            // processing alone.
            CompressorUnit reference, block;

            for (auto* u : { &reference, &block })
            {
                u->setSampleRate (c.fs);
                u->reset();
            }

            Material material (7);
            RowSettings a = c.a, b = c.b;
            int character = 0;
            float breathe = c.breathe;

            for (int step = 0; step < 24; ++step)
            {
                // Both units get the same set-up before each step. A change here starts ramps or
                // crossfades that then play out during the step.
                for (auto* u : { &reference, &block })
                    u->prepareBlock (a, b, unitModel (c.model), character, c.link, breathe);

                const int n = runLengths[step % 8];
                std::vector<float> in[2], key[2], out[2], keyOut[2], delta[2], expected[4][2];
                std::vector<float> mean ((size_t) n), expectedMean ((size_t) n);

                for (int ch = 0; ch < 2; ++ch)
                {
                    for (auto* v : { &in[ch], &key[ch], &out[ch], &keyOut[ch], &delta[ch], &expected[0][ch], &expected[1][ch], &expected[2][ch] })
                        v->resize ((size_t) n);
                }

                for (int j = 0; j < n; ++j)
                {
                    in[0][(size_t) j] = material.next (0);
                    in[1][(size_t) j] = material.next (1);
                    // On every third step strip 0 is keyed from the right channel, and otherwise
                    // from 1.3 × the left, so the two strips see different keys.
                    key[0][(size_t) j] = step % 3 == 0 ? in[1][(size_t) j] : 1.3f * in[0][(size_t) j];
                    key[1][(size_t) j] = in[1][(size_t) j];
                }

                for (int j = 0; j < n; ++j)
                {
                    // processSample works in place on io and writes the key output and the delta.
                    float io[2] { in[0][(size_t) j], in[1][(size_t) j] }, k[2] { key[0][(size_t) j], key[1][(size_t) j] }, ko[2], d[2];
                    reference.processSample (io, k, ko, d);
                    // The per-sample path moves the crossfade on one sample per call. The block
                    // form must match this, as the crossfade check below requires.
                    reference.countDownCrossfade();

                    for (int ch = 0; ch < 2; ++ch)
                    {
                        expected[0][ch][(size_t) j] = io[ch];
                        expected[1][ch][(size_t) j] = ko[ch];
                        expected[2][ch][(size_t) j] = d[ch];
                    }

                    // The mean of both strips' gain reduction after each sample. It is compared
                    // below with the looser 1e-4.
                    expectedMean[(size_t) j] = (reference.getGainReduction (0) + reference.getGainReduction (1)) * 0.5f;
                }

                const float* inPtr[2] { in[0].data(), in[1].data() };
                const float* keyPtr[2] { key[0].data(), key[1].data() };
                float* outPtr[2] { out[0].data(), out[1].data() };
                float* keyOutPtr[2] { keyOut[0].data(), keyOut[1].data() };
                float* deltaPtr[2] { delta[0].data(), delta[1].data() };
                // Processes all n frames at once. It fills out, keyOut, delta and the per-frame
                // mean gain reduction.
                block.processBlock (inPtr, keyPtr, outPtr, keyOutPtr, deltaPtr, mean.data(), n);

                for (int ch = 0; ch < 2; ++ch)
                {
                    EXPECT_LE (largestDifference (out[ch], expected[0][ch]), outputTolerance) << c.fs << " step " << step << " channel " << ch;
                    // The key output must be bit-identical, not merely close.
                    EXPECT_TRUE (keyOut[ch] == expected[1][ch]) << c.fs << " step " << step << " channel " << ch;
                    EXPECT_LE (largestDifference (delta[ch], expected[2][ch]), outputTolerance) << c.fs << " step " << step << " channel " << ch;
                    EXPECT_TRUE (close (block.getGainReduction (ch), reference.getGainReduction (ch)));
                }

                EXPECT_LE (largestDifference (mean, expectedMean), 1.0e-4f) << c.fs << " step " << step;
                EXPECT_EQ (unitDifference (block, reference), "") << c.fs << " step " << step;
                EXPECT_EQ (block.getCrossfadeLeft(), reference.getCrossfadeLeft());
                EXPECT_EQ (block.getHeatAmount(), reference.getHeatAmount());

                // The next set-up: another character now and then, moved thresholds, a system switch.
                if (step % 5 == 2)
                    character = (character + 1 + step % 3) % 4;

                // a.thr rises 3 dB and falls 2 dB in turn, a net 12 dB over the 24 steps.
                a.thr += step % 2 == 0 ? 3.0f : -2.0f;
                b.mkp = (float) (step % 4);
                // Strip b's system switch is off at steps 4, 11 and 18.
                b.sys = step % 7 != 4;
                // breathe flips to 1 - breathe at steps 5, 11, 17 and 23.
                breathe = step % 6 == 5 ? 1.0f - breathe : breathe;
            }
        }
    });
}

TEST (EngineEquivalence, BlockFormHoldsOnLoudAndQuietMaterialAtEveryCharacterAndFactor)
{
    withEveryKernelSet ([]
    {
        // Loud material (two partials peaking near +7 dBFS, swelling slowly) with the largest make-up
        // drives Iron and Heat hardest; quiet material sits 44 dB lower. Every character, factor and
        // unit arrangement: the block form stays within 1e-4 of the per-sample loop.
        const struct { const char* name; float level; } materials[] = { { "loud", 1.6f }, { "quiet", 0.01f } };
        constexpr double fs = 48000.0;
        constexpr int length = 12000;

        for (const auto& material : materials)
        {
            // The swell runs from 0.2 to 1.0, and the tone peaks near 1.4. So loud peaks near 1.6
            // × 1.4 = 2.24, about +7 dBFS, and quiet is 160 times lower, about 44 dB down.
            const auto signal = [&material] (int c, int i)
            {
                const double t = i / fs;
                const double swell = 0.6 + 0.4 * std::sin (t * 9.0);
                return (float) (material.level * swell * (std::sin (2.0 * M_PI * (110.0 + 60.0 * c) * t) + 0.4 * std::sin (2.0 * M_PI * 1750.0 * t + c)));
            };

            // Factor is set in plain units 0..4 and reported as 1 << factor, that is x1 to x16.
            for (int factor = 0; factor < 5; ++factor)
            {
                for (int character = 0; character < 4; ++character)
                {
                    for (int dualUnit = 0; dualUnit < 3; ++dualUnit)
                    {
                        juce::AudioBuffer<float> out[2];

                        for (int k = 0; k < 2; ++k)
                        {
                            // A new harness for each mode, so reference and block form both start
                            // from a fresh state.
                            ProcessorHarness h (fs, 512);
                            h.set ("oversampling", (float) factor);
                            h.set ("character", (float) character);
                            h.set ("dual_unit", (float) dualUnit);
                            h.set ("unit_link", 0.0f);
                            h.set ("threshold_a", -20.0f);
                            h.set ("makeup_a", 22.0f);
                            h.prepare();
                            h.processor->setUnit2State (R"([{"thr":-24,"mkp":10,"ratio":3},{"thr":-24,"mkp":10,"ratio":3}])");
                            // k == 0 is the per-sample reference, and k == 1 the block form.
                            h.processor->engine.setReferenceProcessing (k == 0);
                            out[k] = makeSignal (2, length, signal);
                            h.process (out[k]);
                        }

                        int where = -1;
                        // The bound is looser than outputTolerance because this material drives
                        // the characters hardest.
                        EXPECT_LE (largestDifference (out[0], out[1], 2, where), 1.0e-4f)
                            << material.name << " x" << (1 << factor) << " character " << character << " dual unit " << dualUnit
                            << " sample " << where % 100000 << " of " << out[0].getSample (where / 100000, where % 100000);
                    }
                }
            }
        }
    });
}
