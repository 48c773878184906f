/*
 * Unit tests that drive the audio processor through ProcessorHarness, which sets parameters by
 * identifier, prepares the processor and feeds it buffers, or that call processBlock,
 * processBlockBypassed and reset on it directly. Each test builds its own harness, so parameters
 * and running state do not carry from one test to the next. The tests cover identity and bus
 * layouts, latency per oversampling factor and how a change reaches a listener, and independence
 * from block size. They also cover peak metering, mono and stereo-link rows, the second unit's
 * text mailbox, sidechain keying, listen and bypass modes, long-run stability, realtime behaviour,
 * reset, host bypass and instance counting.
 */
#include "support/EditorHarness.h"
#include "support/ProcessorHarness.h"
#include "support/RealtimeWatch.h"
#include "support/WaitLimit.h"
#include "services/SettingsKeys.h"
#include "services/online/OnlineJobs.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>
#include <atomic>
#include <cmath>
#include <thread>

using namespace tembra;

namespace
{
    // Compares only the first `channels` channels over a's sample count, so b must have at least
    // as many channels and samples. Identical or empty buffers give 0; 0.5 against 0.4999 gives
    // 0.0001.
    float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels)
    {
        // Starting at zero makes a zero-length buffer report no difference rather than an
        // undefined value.
        float worst = 0.0f;

        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < a.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));

        return worst;
    }

    // Builds a sample generator for makeSignal: a 0.5 amplitude 1 kHz sine plus uniform noise.
    // nextFloat lies in [0, 1), so the noise stays within ±0.025. The lambda captures by value,
    // and the shared_ptr makes every copy draw from one generator. The same seed therefore repeats
    // the same noise sequence.
    auto noisySine (double fs, unsigned seed = 1)
    {
        auto random = std::make_shared<juce::Random> ((juce::int64) seed);
        return [=] (int c, int i)
        {
            // At fs 48000 one period of 2π·1000·i/fs is 48 samples. Adding the channel index c
            // shifts channel 1 by one radian, so the two channels never carry identical samples.
            return 0.5f * (float) std::sin (2.0 * M_PI * 1000.0 * i / fs + c) + 0.05f * (random->nextFloat() - 0.5f);
        };
    }
}

// Checks the fixed answers the processor gives a host before any preparation.
TEST (Processor, IdentityAndPrograms)
{
    TembraProcessor p;
    EXPECT_EQ (p.getName(), "Tembra");
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    // An out-of-range program index still answers with the single program's name instead of
    // failing.
    EXPECT_EQ (p.getProgramName (5), "Default");
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getBusCount (true), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (true, 1)->getName(), "Sidechain");
    // The sidechain bus exists but starts disabled, so a host sees a main-only layout until it
    // turns it on.
    EXPECT_FALSE (p.getBus (true, 1)->isEnabled());
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

// Accepted layouts pair equal-width mono or stereo main buses with a sidechain that is disabled,
// mono or stereo. Mismatched widths, surround, a disabled main bus, or a three- or four-channel
// sidechain are all rejected.
TEST (Processor, BusLayouts)
{
    TembraProcessor p;
    using Set = juce::AudioChannelSet;

    struct Case { Set in, out, sidechain; bool accepted; };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::mono(), Set::mono(), Set::disabled(), true },
        { Set::stereo(), Set::stereo(), Set::mono(), true },
        { Set::mono(), Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), Set::disabled(), false },
        { Set::mono(), Set::stereo(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), Set::disabled(), false },
        { Set::disabled(), Set::disabled(), Set::disabled(), false },
        { Set::stereo(), Set::stereo(), Set::createLCR(), false },
        { Set::stereo(), Set::stereo(), Set::quadraphonic(), false },
    };

    for (const auto& c : cases)
    {
        // Input 0 is the main bus and input 1 the sidechain, in the order IdentityAndPrograms
        // reports them.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.inputBuses.add (c.sidechain);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.accepted) << c.in.getDescription() << " / " << c.out.getDescription()
                                                                      << " / " << c.sidechain.getDescription();
    }

    // A layout with no sidechain entry at all is also acceptable, checked through the public
    // isBusesLayoutSupported.
    juce::AudioProcessor::BusesLayout mainOnly;
    mainOnly.inputBuses.add (Set::stereo());
    mainOnly.outputBuses.add (Set::stereo());
    EXPECT_TRUE (p.isBusesLayoutSupported (mainOnly));
}

TEST (Processor, LatencyFollowsTheOversamplerInUse)
{
    ProcessorHarness h;
    // Reported latency indexed by the oversampling parameter value. It is 0 at factor 0, 4 samples
    // at factor 1, and 6 from factor 2 upward.
    const int expected[] = { 0, 4, 6, 6, 6 };

    for (int factor = 0; factor < 5; ++factor)
    {
        // The factor is set before prepare so that the preparation builds for it.
        h.set ("oversampling", (float) factor);
        h.prepare();
        EXPECT_EQ (h.processor->getLatencySamples(), expected[factor]) << factor;
    }

    // A change during playback is seen at the end of the block that first uses it and reaches the
    // host from the message thread, whose timer passes it on.
    struct HostListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        // Records the processor's latency only for notifications flagged latencyChanged, ignoring
        // any other change.
        void audioProcessorChanged (juce::AudioProcessor* p, const ChangeDetails& details) override
        {
            if (details.latencyChanged)
                reported.push_back (p->getLatencySamples());
        }
        std::vector<int> reported;
    } host;

    h.set ("oversampling", 0.0f);
    h.prepare();
    // The listener joins after preparing at factor 0, so only the change made during playback
    // below can reach it.
    h.processor->addListener (&host);
    auto block = makeSignal (2, 512, sine (0.1f, 440.0, 48000.0));
    h.process (block);
    h.set ("oversampling", 3.0f);
    // This block is the first to use factor 3, yet nothing is reported synchronously from the
    // audio thread.
    h.process (block);
    EXPECT_TRUE (host.reported.empty());

    // Pumps the message loop in 5 ms slices until a report arrives or the wait limit passes.
    // Without this the message-thread timer never runs inside a test.
    for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tembra::test::waitLimitMs;
         host.reported.empty() && juce::Time::getMillisecondCounter() < end;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    // Exactly one report, carrying factor 3's latency of 6.
    EXPECT_EQ (host.reported, std::vector<int> { 6 });
    EXPECT_EQ (h.processor->getLatencySamples(), 6);

    // An empty block processes nothing (the new factor waits for the next chunk) and keeps the peak.
    h.set ("oversampling", 1.0f);
    const float peakBefore = h.processor->outputPeak.load();
    juce::AudioBuffer<float> empty (2, 0);
    juce::MidiBuffer midi;
    // A zero-length block uses no oversampler, so the pending factor 1 is not taken up yet.
    // Calling applyPendingLatency directly stands in for the timer.
    h.processor->processBlock (empty, midi);
    h.processor->applyPendingLatency();
    EXPECT_EQ (h.processor->outputPeak.load(), peakBefore);
    EXPECT_EQ (h.processor->getLatencySamples(), 6);
    // The first real block runs at factor 1, after which the latency drops to 4.
    h.process (block);
    h.processor->applyPendingLatency();
    EXPECT_EQ (h.processor->getLatencySamples(), 4);
    h.processor->removeListener (&host);
}

TEST (Processor, ChunkingDoesNotChangeTheResult)
{
    // The same signal through one long chunk, through a host that sends blocks longer than the
    // prepared size, and through blocks of varying length.
    const int length = 48000;
    // One second of stereo noisy sine, copied unchanged into each of the three runs below so they
    // all see identical input.
    const auto signal = makeSignal (2, length, noisySine (48000.0));

    // Covers no oversampling, the first oversampled factor and the highest.
    for (int factor : { 0, 1, 4 })
    {
        // The reference is prepared for the whole signal and processes it as a single block.
        ProcessorHarness reference (48000.0, length);
        reference.set ("oversampling", (float) factor);
        reference.set ("threshold_a", -25.0f);
        reference.prepare();
        auto expected = signal;
        reference.process (expected, length);

        // Prepared for 100-sample blocks but fed 4096-sample host blocks, so the processor must
        // cut each host block into chunks it was prepared for.
        ProcessorHarness chunked (48000.0, 100);
        chunked.set ("oversampling", (float) factor);
        chunked.set ("threshold_a", -25.0f);
        chunked.prepare();
        auto longBlocks = signal;
        chunked.process (longBlocks, 4096);   // each host block is cut into chunks of 100

        ProcessorHarness varying (48000.0, 4096);
        varying.set ("oversampling", (float) factor);
        varying.set ("threshold_a", -25.0f);
        varying.prepare();
        auto varied = signal;
        juce::MidiBuffer midi;
        juce::Random random (7);

        for (int start = 0; start < length;)
        {
            // nextInt (4096) yields 0 to 4095, so the lengths run from 1 to 4096, and the last one
            // is clipped to what remains.
            const int n = std::min (length - start, 1 + random.nextInt (4096));
            // The view aliases varied's memory at offset start, so processing writes its result in
            // place into varied.
            juce::AudioBuffer<float> view (varied.getArrayOfWritePointers(), 2, start, n);
            varying.processor->processBlock (view, midi);
            start += n;
        }

        // The 1e-6 tolerance allows only float rounding differences between the runs.
        EXPECT_LT (maxAbsDifference (expected, longBlocks, 2), 1e-6f) << factor;
        EXPECT_LT (maxAbsDifference (expected, varied, 2), 1e-6f) << factor;
        // Confirms signal actually passed, so the equal outputs above are not simply matching
        // silence.
        EXPECT_GT (reference.processor->outputPeak.load(), 0.1f);
    }
}

TEST (Processor, OutputPeakIsTheLargestOutputMagnitudeOfTheBlock)
{
    // With power off at 1x the output is the input: the peak is the input's largest magnitude,
    // wherever it lies in a block of odd length, and a later quieter block keeps it.
    ProcessorHarness h;
    // Power off at 1x makes the output equal to the input, so the expected peak is known exactly.
    h.set ("power", 0.0f);
    h.set ("oversampling", 0.0f);
    h.prepare();

    struct Block { int length, channel, index; float value, peak; };

    // Block one plants -0.73 near the end of 37 samples, and the magnitude 0.73 becomes the peak.
    // Block two's 0.81 exceeds it. Block three's 0.2 is quieter, and the held 0.81 remains,
    // showing the peak is not reset per block.
    for (const auto& b : { Block { 37, 1, 35, -0.73f, 0.73f }, Block { 37, 0, 3, 0.81f, 0.81f }, Block { 5, 1, 4, 0.2f, 0.81f } })
    {
        // The ramp stays below each planted value: at most 0.01·(36+1) = 0.37 in a 37-sample
        // block.
        auto block = makeSignal (2, b.length, [] (int c, int i) { return 0.01f * (float) (i + c); });
        block.setSample (b.channel, b.index, b.value);
        h.process (block);
        EXPECT_EQ (h.processor->outputPeak.load(), b.peak) << b.index;
    }
}

TEST (Processor, MonoBusOutputsRowAResult)
{
    const auto signal = makeSignal (1, 9600, sine (0.5f, 500.0, 48000.0));

    // The fourth argument gives a one-channel harness, matching the one-channel signal fed to it.
    ProcessorHarness mono (48000.0, 512, false, true);
    // Unlinked rows at -20 and 0 dB thresholds make row A's and row B's results differ.
    mono.set ("stereo_link_ui", 0.0f);
    mono.set ("threshold_a", -20.0f);
    mono.set ("threshold_b", 0.0f);
    mono.prepare();
    auto monoOut = signal;
    mono.process (monoOut);

    ProcessorHarness stereo;
    stereo.set ("stereo_link_ui", 0.0f);
    stereo.set ("threshold_a", -20.0f);
    stereo.set ("threshold_b", 0.0f);
    stereo.prepare();
    // Both stereo channels carry the mono signal, so channel 0 shows row A's result on the same
    // input.
    auto stereoOut = makeSignal (2, 9600, [&] (int, int i) { return signal.getSample (0, i); });
    stereo.process (stereoOut);

    EXPECT_LT (maxAbsDifference (monoOut, stereoOut, 1), 1e-6f);
    // Unlinked rows at different thresholds really differ, so row A was the one heard.
    EXPECT_GT (rmsDb (stereoOut, 1, 4800, 4800) - rmsDb (stereoOut, 0, 4800, 4800), 1.0);
}

TEST (Processor, StereoLinkCopiesRowASettings)
{
    // Returns channel 1's level in dB over the second half of a 0.2 s sine, under the given link,
    // row B threshold and row B system switch.
    const auto outputFor = [] (bool linked, float thresholdB, bool systemB)
    {
        ProcessorHarness h;
        h.set ("stereo_link_ui", linked ? 1.0f : 0.0f);
        h.set ("link", 0.0f);
        h.set ("threshold_a", -20.0f);
        h.set ("threshold_b", thresholdB);
        h.set ("system_b", systemB ? 1.0f : 0.0f);
        h.prepare();
        auto buffer = makeSignal (2, 9600, sine (0.5f, 500.0, 48000.0));
        h.process (buffer);
        return rmsDb (buffer, 1, 4800, 4800);
    };

    // While linked, row B's threshold has no effect: 5 dB and -30 dB give the same level to 1e-9.
    EXPECT_NEAR (outputFor (true, 5.0f, true), outputFor (true, -30.0f, true), 1e-9);
    // Unlinked, the same two thresholds differ by over 1 dB, so the linked equality is not because
    // threshold B is inert.
    EXPECT_GT (std::abs (outputFor (false, 5.0f, true) - outputFor (false, -30.0f, true)), 1.0);
    // The row's own system switch still acts while linked.
    EXPECT_GT (std::abs (outputFor (true, 5.0f, false) - outputFor (true, 5.0f, true)), 1.0);
}

TEST (Processor, SecondUnitRowsArriveThroughTheMailbox)
{
    ProcessorHarness h;
    h.prepare();
    // A JSON array whose two objects fill rows 2 and 3. Keys left out keep the row's existing
    // values.
    h.processor->setUnit2State (R"([{"thr":-20,"ratio":7,"freq":10},{"mkp":3,"sys":0}])");
    auto block = makeSignal (2, 256, sine (0.1f, 440.0, 48000.0));
    // The text is taken up while processing, so a block runs before the settings are read.
    h.process (block);

    const auto& rows = h.processor->engine.getSettings().rows;
    EXPECT_EQ (rows[2].thr, -20.0f);
    // Values are not taken as written: ratio 7 reads back as 5, and freq 10 reads back as 30.
    EXPECT_EQ (rows[2].ratio, 5);
    EXPECT_EQ (rows[2].freq, 30.0f);
    EXPECT_EQ (rows[3].mkp, 3.0f);
    EXPECT_FALSE (rows[3].sys);
    // The stored text is returned verbatim, not rebuilt from the settings.
    EXPECT_EQ (h.processor->getUnit2State(), R"([{"thr":-20,"ratio":7,"freq":10},{"mkp":3,"sys":0}])");

    // An empty text (as in a new instance, or a chunk without one): the second unit runs on the
    // first unit's rows of each chunk, stereo link included.
    for (const auto* text : { "", "not json" })
    {
        // An empty text makes rows 2 and 3 copy unit one's rows in each chunk. Unreadable text
        // instead leaves the default rows.
        h.processor->setUnit2State (text);
        h.set ("threshold_a", -27.0f);
        h.set ("ratio_a", 4.0f);
        h.process (block);

        const auto& now = h.processor->engine.getSettings().rows;
        const bool followsUnit1 = now[2].thr == -27.0f && now[2].ratio == 4 && now[3].thr == -27.0f && now[3].ratio == 4;
        EXPECT_EQ (followsUnit1, juce::String (text).isEmpty()) << text;   // unreadable text: the default rows
        // Moves unit one's row A away from -27 dB and ratio 4 before the next text is tried.
        h.set ("threshold_a", -10.0f);
        h.set ("ratio_a", 1.0f);
    }
}

TEST (Processor, ExternalKeyAndItsAbsence)
{
    // A quiet main signal keyed by a loud sidechain is turned down; without an active sidechain bus
    // ext_sc keys from the main signal.
    const auto quietMainLevel = [] (bool sidechainBus, bool extSc, int sidechainChannels)
    {
        // The third argument adds an active sidechain bus, whose channels follow the main pair in
        // the buffer.
        ProcessorHarness h (48000.0, 512, sidechainBus);

        // The sidechain bus is narrowed to mono before prepare, so the processor prepares for
        // three channels.
        if (sidechainBus && sidechainChannels == 1)
        {
            auto layout = h.processor->getBusesLayout();
            layout.inputBuses.getReference (1) = juce::AudioChannelSet::mono();
            h.processor->setBusesLayout (layout);
        }

        h.set ("ext_sc", extSc ? 1.0f : 0.0f);
        h.set ("threshold_a", -30.0f);
        h.set ("makeup_a", 0.0f);
        h.prepare();
        const int channels = 2 + (sidechainBus ? sidechainChannels : 0);
        // The main signal peaks at 0.02, about -34 dBFS, under the -30 dB threshold, so alone it
        // is not turned down. The 0.9 sidechain is far above the threshold.
        auto buffer = makeSignal (channels, 9600, [] (int c, int i) { return (c < 2 ? 0.02f : 0.9f) * (float) std::sin (2.0 * M_PI * 300.0 * i / 48000.0); });
        h.process (buffer);
        // Channel 0's level over the second half, after the detector has settled.
        return rmsDb (buffer, 0, 4800, 4800);
    };

    // Baseline: no sidechain bus and ext_sc off.
    const double plain = quietMainLevel (false, false, 0);
    EXPECT_LT (quietMainLevel (true, true, 2), plain - 10.0);
    EXPECT_LT (quietMainLevel (true, true, 1), plain - 10.0);
    // ext_sc without a sidechain bus keys from the main signal and matches the baseline.
    EXPECT_NEAR (quietMainLevel (false, true, 0), plain, 1e-6);
    // An active sidechain bus is ignored while ext_sc is off.
    EXPECT_NEAR (quietMainLevel (true, false, 2), plain, 1e-6);
}

TEST (Processor, ListenModesPowerAndBypass)
{
    // Each run makes a fresh 1x harness, applies setup before prepare, and processes one second of
    // a 200 Hz sine.
    const auto run = [] (std::function<void (ProcessorHarness&)> setup, float peak = 0.5f)
    {
        ProcessorHarness h;
        h.set ("oversampling", 0.0f);
        setup (h);
        h.prepare();
        auto buffer = makeSignal (2, 48000, sine (peak, 200.0, 48000.0));
        h.process (buffer);
        return buffer;
    };

    const auto input = makeSignal (2, 48000, sine (0.5f, 200.0, 48000.0));

    // Power off plays the input unchanged, also with the bypass on.
    auto off = run ([] (auto& h) { h.set ("power", 0.0f); h.set ("bypass_lm", 1.0f); });
    // Bit-for-bit equality: power off overrides the level-matched bypass.
    EXPECT_EQ (maxAbsDifference (off, input, 2), 0.0f);

    // Delta ignores the mix, and with sidechain listening in L/R the key is the input itself.
    auto delta = run ([] (auto& h) { h.set ("listen", 2.0f); h.set ("threshold_a", -30.0f); });
    auto deltaHalfMix = run ([] (auto& h) { h.set ("listen", 2.0f); h.set ("threshold_a", -30.0f); h.set ("mix", 50.0f); });
    // The delta output at 50% mix matches full mix within 1e-4, so mix is not applied to it.
    EXPECT_LT (maxAbsDifference (delta, deltaHalfMix, 2), 1e-4f);
    // A 0.5 sine against a -30 dB threshold loses a lot of level, so the delta is well above -20
    // dB.
    EXPECT_GT (rmsDb (delta, 0, 24000, 24000), -20.0);

    auto key = run ([] (auto& h) { h.set ("listen", 1.0f); h.set ("stereo_mode", 1.0f); h.set ("character", 0.0f); });
    // With these stereo_mode and character values the listened key is the input within 1e-5.
    EXPECT_LT (maxAbsDifference (key, input, 2), 1e-5f);

    // The level-matched bypass plays the input as loud as the processed signal was: make-up
    // without compression makes it 6 dB louder.
    ProcessorHarness h;
    h.set ("oversampling", 0.0f);
    // A 10 dB threshold is above anything this sine reaches, so only the 6 dB make-up changes the
    // level.
    h.set ("threshold_a", 10.0f);
    h.set ("makeup_a", 6.0f);
    h.set ("character", 0.0f);
    h.prepare();
    auto processed = makeSignal (2, 96000, sine (0.25f, 200.0, 48000.0));
    h.process (processed);
    // Input RMS in dB: 0.25/√2 ≈ 0.177, about -15.05 dB.
    const double inputDb = 20.0 * std::log10 (0.25 / std::sqrt (2.0));
    // Measured over the second of two seconds so the level-matching has settled.
    const double processedDb = rmsDb (processed, 0, 48000, 48000);
    EXPECT_NEAR (processedDb - inputDb, 6.0, 0.2);

    // On the same harness, which has measured the processed signal about 6 dB above the input, the
    // bypassed input is raised to match within 0.1 dB.
    h.set ("bypass_lm", 1.0f);
    auto bypassed = makeSignal (2, 48000, sine (0.25f, 200.0, 48000.0));
    h.process (bypassed);
    EXPECT_NEAR (rmsDb (bypassed, 0, 24000, 24000), processedDb, 0.1);
}

TEST (Processor, StaysFiniteAndConsistentOverLongRunsAtEveryFactor)
{
    // Ten seconds of a 1 kHz sine with noise through the low-cut characters at every factor: the
    // very low high-passes must stay stable at the highest oversampled rates.
    for (double fs : { 44100.0, 48000.0 })
    {
        for (int character : { 1, 2 })
        {
            double levels[5] {};

            for (int factor = 0; factor < 5; ++factor)
            {
                ProcessorHarness h (fs, 1024);
                h.set ("oversampling", (float) factor);
                h.set ("character", (float) character);
                h.prepare();
                // Ten seconds: 441000 samples at 44.1 kHz, 480000 at 48 kHz.
                auto buffer = makeSignal (2, (int) fs * 10, noisySine (fs, 3));
                h.process (buffer);
                ASSERT_TRUE (allFinite (buffer)) << fs << " factor " << factor << " character " << character;
                // Level of the last second only, once filters and detectors have settled.
                levels[factor] = rmsDb (buffer, 0, (int) fs * 9, (int) fs);
            }

            // Every oversampled factor must land within 0.3 dB of the 1x level for the same rate
            // and character.
            for (int factor = 1; factor < 5; ++factor)
                EXPECT_NEAR (levels[factor], levels[0], 0.3) << fs << " factor " << factor << " character " << character;
        }
    }
}

TEST (Processor, AudioThreadNeitherAllocatesNorLocks)
{
    // A listener stands in for the host's wrapper, as in a real host.
    struct HostListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    } host;

    // With an active sidechain bus, so each block carries four channels.
    ProcessorHarness h (48000.0, 512, true);
    h.processor->addListener (&host);
    h.set ("dual_unit", 1.0f);
    h.set ("breathe", 50.0f);
    h.set ("ext_sc", 1.0f);
    h.set ("sc_hpf_a", 1.0f);
    h.prepare();
    // Set before the watched rounds, so the first watched blocks also take up the second unit's
    // text.
    h.processor->setUnit2State (R"([{"thr":-20},{"thr":-25}])");

    auto buffer = makeSignal (4, 512, sine (0.5f, 300.0, 48000.0));
    juce::MidiBuffer midi;

    for (int round = 0; round < 3; ++round)
    {
        // Visits each factor up and back down. Character and dual_unit are derived from the
        // factor, so they change with every step too.
        for (int factor : { 0, 1, 2, 3, 4, 2, 0 })
        {
            h.set ("oversampling", (float) factor);
            h.set ("character", (float) (factor % 4));
            h.set ("dual_unit", (float) (factor % 3));
            // The watch spans the six blocks of this factor, including the reset.
            RealtimeWatch watch;

            for (int block = 0; block < 6; ++block)
            {
                // Blocks shorter, equal and longer than the prepared size, processed and bypassed
                // by the host, and a reset.
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 4, 0, block >= 3 ? 512 : 100 * (block + 1));

                // Block 4 goes through the host bypass path. Block 5 is processed and then reset,
                // so reset also runs under the watch.
                if (block == 4)
                    h.processor->processBlockBypassed (view, midi);
                else
                    h.processor->processBlock (view, midi);

                if (block == 5)
                    h.processor->reset();
            }

            // The audio-thread calls made under the watch must neither allocate nor try a lock.
            EXPECT_EQ (watch.allocations(), 0) << "factor " << factor;
            EXPECT_EQ (watch.lockAttempts(), 0) << "factor " << factor;
        }
    }

    // A round with the editor open: the audio thread plays on while the editor ticks (meters,
    // output peak, second unit), and its panel is dragged on the second unit and on mix.
    {
        juce::StringPairArray settings;
        // Settings start with the update-check key set to "0" before the editor is built.
        settings.set (olvar::settings::keys::checkForUpdates, "0");
        tembra::test::startSettings (settings);
        tembra::test::ManualClock clock;
        // While this override lives, the editor's clock moves only by clock.advance.
        const olvar::UiClock::ScopedOverride useClock (clock);
        tembra::ui::Editor editor (*h.processor);
        auto& panel = editor.getPanel();

        h.set ("dual_unit", 1.0f);
        editor.getController().setPanelUnit (1);

        std::atomic<bool> stop { false };
        std::atomic<int> blocks { 0 };
        // -1 marks values the audio thread has not yet written. They are written before join, so
        // reading them after join is ordered.
        long allocations = -1, locks = -1;

        // The watch is created on the audio thread itself and counts only while blocks loop until
        // stop.
        std::thread audio ([&]
        {
            juce::MidiBuffer audioMidi;
            RealtimeWatch watch;

            while (! stop.load())
            {
                juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 4, 0, 512);
                h.processor->processBlock (view, audioMidi);
                ++blocks;
            }

            allocations = watch.allocations();
            locks = watch.lockAttempts();
        });

        // At least 60 ticks, continuing until 50 blocks have run or 100000 ticks pass, so a slow
        // audio thread still gets its blocks in while the editor works.
        for (int tick = 0; tick < 60 || (blocks.load() < 50 && tick < 100000); ++tick)
        {
            // Alternates the threshold_a and mix knobs. The drag offset cycles from -3 to 3 pixels
            // with tick % 7.
            const auto knob = panel.controlBounds (tick % 2 == 0 ? "threshold_a" : "mix").getCentre();
            panel.mouseDown (tembra::test::mouseEventAt (panel, knob));
            panel.mouseDrag (tembra::test::mouseEventAt (panel, knob.translated (0.0f, (float) (tick % 7) - 3.0f), {}, true));
            panel.mouseUp (tembra::test::mouseEventAt (panel, knob, {}));
            // Each tick advances the clock 33 ms and calls timerCallback directly, since no real
            // timer runs here.
            clock.advance (33);
            editor.timerCallback();
            std::this_thread::yield();
        }

        // Stop and join before the counts are read.
        stop = true;
        audio.join();
        EXPECT_GE (blocks.load(), 50);
        EXPECT_EQ (allocations, 0);
        EXPECT_EQ (locks, 0);
    }

    tembra::test::resetProductFolder();
    h.processor->removeListener (&host);
}

TEST (Processor, ResetClearsEveryRunningStateLikeANewPreparation)
{
    // A loud passage leaves detectors, auto gain, filters and oversamplers busy; after a reset the
    // next passage sounds exactly as through a freshly prepared processor.
    const auto setUp = [] (ProcessorHarness& h, int factor)
    {
        h.set ("oversampling", (float) factor);
        h.set ("threshold_a", -30.0f);
        h.set ("auto_gain", 1.0f);
        h.set ("character", 3.0f);
        h.set ("dual_unit", 1.0f);
        h.set ("breathe", 60.0f);
        h.set ("release_a", 5.0f);
        h.prepare();
    };

    const auto loud = makeSignal (2, 24000, noisySine (48000.0, 4));
    const auto next = makeSignal (2, 9600, sine (0.05f, 150.0, 48000.0));

    for (int factor : { 0, 1, 4 })
    {
        // Two harnesses with identical setup: one gets used and reset, the other stays freshly
        // prepared.
        ProcessorHarness used, fresh;
        setUp (used, factor);
        setUp (fresh, factor);

        auto first = loud;
        used.process (first);
        // Precondition: the loud passage really caused gain reduction, or the comparison below
        // would prove nothing.
        ASSERT_GT (used.processor->engine.meterGainReduction[0].load(), 1.0f);

        used.processor->reset();
        // Reset zeroes both gain-reduction meters and the output peak.
        EXPECT_EQ (used.processor->engine.meterGainReduction[0].load(), 0.0f);
        EXPECT_EQ (used.processor->engine.meterGainReduction[1].load(), 0.0f);
        EXPECT_EQ (used.processor->outputPeak.load(), 0.0f);

        auto afterReset = next, afterPrepare = next;
        used.process (afterReset);
        fresh.process (afterPrepare);
        // Exact equality, not a tolerance: nothing left from the loud passage may leak through.
        EXPECT_EQ (maxAbsDifference (afterReset, afterPrepare, 2), 0.0f) << "factor " << factor;
    }
}

TEST (Processor, HostBypassPlaysTheInputDelayedByTheLatency)
{
    // Impulses every 1000 samples while the host's bypass switches on and off every 4800: when
    // bypassed (and not fading), the output is the input delayed by exactly the reported latency.
    const int length = 48000, period = 1000, switchEvery = 4800, block = 480;
    // Fade length in samples, fadeSeconds times 48000, skipped at the start of each bypassed
    // window.
    const int fade = (int) (HostBypass::fadeSeconds * 48000.0);
    // Impulses at i % 1000 == 500, so each 4800-sample window holds five of them, at offsets 500
    // to 4500.
    const auto impulses = makeSignal (2, length, [] (int, int i) { return i % period == 500 ? 0.5f : 0.0f; });

    for (int factor = 0; factor < 5; ++factor)
    {
        ProcessorHarness h;
        h.set ("oversampling", (float) factor);
        h.prepare();
        const int latency = h.processor->getLatencySamples();
        auto out = impulses;
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += block)
        {
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, block);

            // A block is bypassed when start / 4800 is odd. Since 480 divides 4800, no block
            // straddles a switch.
            if ((start / switchEvery) % 2 == 1)
                h.processor->processBlockBypassed (view, midi);
            else
                h.processor->processBlock (view, midi);
        }

        int checked = 0;

        for (int i = 0; i < length; ++i)
        {
            const int sinceSwitch = i % switchEvery;
            const bool bypassed = (i / switchEvery) % 2 == 1;

            // Skips processed windows and the fade at the start of each bypassed window.
            if (! bypassed || sinceSwitch < fade)
                continue;

            // Before the latency has elapsed, the delay line still outputs silence.
            const float expected = i >= latency ? impulses.getSample (0, i - latency) : 0.0f;
            ASSERT_EQ (out.getSample (0, i), expected) << "factor " << factor << " sample " << i;
            ASSERT_EQ (out.getSample (1, i), expected) << "factor " << factor << " sample " << i;
            checked += expected != 0.0f ? 1 : 0;
        }

        // Five bypassed windows hold 25 impulses, minus any inside a fade. At least 20 confirms
        // the check really compared impulses.
        EXPECT_GE (checked, 20) << factor;

        // A sample that is no number plays bypassed as silence, never as a NaN or infinity.
        const auto bad = makeSignal (2, block, [] (int, int i) { return i == 10 ? std::nanf ("") : i == 20 ? INFINITY : 0.25f; });
        auto first = bad, second = bad;
        // Two identical blocks, so the second one's output at k + latency comes from its own
        // sample k rather than from the earlier run.
        h.processor->processBlockBypassed (first, midi);
        h.processor->processBlockBypassed (second, midi);
        EXPECT_TRUE (allFinite (first) && allFinite (second)) << factor;
        EXPECT_EQ (second.getSample (0, 10 + latency), 0.0f) << factor;
        EXPECT_EQ (second.getSample (1, 20 + latency), 0.0f) << factor;
        EXPECT_EQ (second.getSample (0, 30 + latency), 0.25f) << factor;

        // Blocks shorter than the latency, bypassed from the start, delay alike.
        ProcessorHarness tiny;
        tiny.set ("oversampling", (float) factor);
        tiny.prepare();
        auto delayed = impulses;

        // Block lengths cycle 1, 2 … 7, 1 …, giving many blocks shorter than the 4- or 6-sample
        // latency.
        for (int start = 0, n = 1; start < 6000; start += n, n = n % 7 + 1)
        {
            juce::AudioBuffer<float> view (delayed.getArrayOfWritePointers(), 2, start, std::min (n, 6000 - start));
            tiny.processor->processBlockBypassed (view, midi);
        }

        for (int i = 0; i < 6000; ++i)
            ASSERT_EQ (delayed.getSample (1, i), i >= latency ? impulses.getSample (1, i - latency) : 0.0f) << factor << " " << i;
    }
}

TEST (Processor, HostBypassSwitchesWithoutAClick)
{
    // A loud low sine, compressed hard with make-up: the processed signal differs clearly from
    // the input, yet switching the bypass moves the output no faster than the sine itself does.
    const double fs = 48000.0;
    const auto input = makeSignal (2, 48000, sine (0.8f, 60.0, fs));
    // The input's largest sample-to-sample change: 0.8·2π·60/48000 ≈ 0.0063.
    const float sineStep = 0.8f * (float) (2.0 * M_PI * 60.0 / fs);

    for (int factor : { 0, 2, 4 })
    {
        ProcessorHarness h;
        h.set ("oversampling", (float) factor);
        h.set ("threshold_a", -30.0f);
        h.set ("ratio_a", 4.0f);
        h.set ("makeup_a", 12.0f);
        h.prepare();
        auto out = input;
        juce::MidiBuffer midi;

        // 512-sample blocks. From block 20 on, blocks where k / 8 is odd are bypassed, so the
        // first bypassed run is blocks 24 to 31.
        for (int start = 0, k = 0; start < 48000; start += 512, ++k)
        {
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, std::min (512, 48000 - start));

            if (k >= 20 && (k / 8) % 2 == 1)
                h.processor->processBlockBypassed (view, midi);
            else
                h.processor->processBlock (view, midi);
        }

        float worstStep = 0.0f, worstGap = 0.0f;

        // Starts at 10240, block 20, leaving out the settling before any switching.
        for (int i = 10240; i < 48000; ++i)
        {
            worstStep = std::max (worstStep, std::abs (out.getSample (0, i) - out.getSample (0, i - 1)));
            // Distance from the input delayed by the latency, with the index held at 0 near the
            // start.
            worstGap = std::max (worstGap, std::abs (out.getSample (0, i) - input.getSample (0, std::max (0, i - h.processor->getLatencySamples()))));
        }

        EXPECT_GT (worstGap, 0.2f) << factor;                 // the two sides do differ
        // No step may exceed twice the sine's own largest step.
        EXPECT_LT (worstStep, 2.0f * sineStep) << factor;     // and the switches do not click
    }
}

TEST (Processor, LiveInstancesAreCounted)
{
    // Compared against the count before, not zero, so other live instances do not disturb the
    // test.
    const int before = olvar::online::liveProcessorCount.load();
    {
        TembraProcessor a;
        TembraProcessor b;
        EXPECT_EQ (olvar::online::liveProcessorCount.load(), before + 2);
    }
    EXPECT_EQ (olvar::online::liveProcessorCount.load(), before);
}
