/*
 * Loads the built VST3 bundle through the hosting helpers and checks what a host sees through the
 * JUCE plug-in interface: the description, parameter order, bus layouts, latency per oversampling
 * factor, results that do not depend on block size, sidechain keying, state round trips and timing
 * under bypass. Each test loads its own instance with load() and prepares it before processing.
 * processInBlocks then slices one buffer into consecutive views, so the output replaces the input
 * in place. The reported latency arrives later through the message loop, so tests pump that loop
 * with waitForLatency before they read it.
 */
#include "HostedPlugin.h"
#include "support/WaitLimit.h"

#include <gtest/gtest.h>
#include <cmath>

using namespace tembra::hosting;

namespace
{
    // Resolves any symbolic link in the bundle path given at build time, so the loader gets the
    // real bundle.
    const juce::File bundle { juce::File (TEMBRA_VST3_BUNDLE).getLinkedTarget() };

    std::unique_ptr<juce::AudioPluginInstance> load (double rate = 48000.0, int block = 512)
    {
        juce::String error;
        // A failed load records its error text and returns null. Callers then ASSERT_NE to stop;
        // an ASSERT here cannot return a value.
        auto plugin = loadVst3 (bundle, rate, block, error);
        EXPECT_NE (plugin, nullptr) << error;
        return plugin;
    }

    /** Runs the message loop until the host has heard of the plug-in's latency (it reports a change
        from its own message thread, and the host takes it on its own), or a generous time passed. */
    void waitForLatency (juce::AudioPluginInstance& plugin, int expected)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tembra::test::waitLimitMs;

        // Stops on a match or at the deadline, each pass running the loop for about 5 ms. A
        // timeout returns without failing; the caller's own EXPECT_EQ then reports the wrong
        // value.
        while (plugin.getLatencySamples() != expected && juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    juce::AudioBuffer<float> testSignal (int channels, int length, double rate)
    {
        juce::AudioBuffer<float> buffer (channels, length);
        // The fixed seed makes every call yield the same signal.
        juce::Random random (99);

        // Each channel gets a 0.5-amplitude 700 Hz sine, shifted in phase by c radians, plus noise
        // within ±0.01.
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < length; ++i)
                buffer.setSample (c, i, 0.5f * (float) std::sin (2.0 * M_PI * 700.0 * i / rate + c) + 0.02f * (random.nextFloat() - 0.5f));

        return buffer;
    }

    void processInBlocks (juce::AudioPluginInstance& plugin, juce::AudioBuffer<float>& buffer, const std::function<int()>& nextBlockSize)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < buffer.getNumSamples();)
        {
            // The last block is cut to what is left. For example, 48000 samples at 4096 give 11
            // full blocks (45056 samples) and a final 2944.
            const int n = std::min (buffer.getNumSamples() - start, nextBlockSize());
            // The view points into the buffer's own channels from start, so the plug-in writes its
            // output straight into the buffer.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
            plugin.processBlock (view, midi);
            start += n;
        }
    }
}

TEST (Vst3Host, DescriptionAndParametersInOrder)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Tembra");
    EXPECT_EQ (description.manufacturerName, "Olvar");
    EXPECT_EQ (description.version, "1.1.1");
    EXPECT_EQ (description.category, "Fx|Dynamics");
    EXPECT_FALSE (description.isInstrument);

    const char* names[] = { "Threshold A", "Ratio A", "Attack A", "Release A", "Make-Up A", "SC HPF A", "SC HPF Freq A", "System A In",
                            "Threshold B", "Ratio B", "Attack B", "Release B", "Make-Up B", "SC HPF B", "SC HPF Freq B", "System B In",
                            "Stereo / Mono", "Mix", "Output", "Character", "Power", "Bypass (Level Matched)", "Oversampling",
                            "Stereo Mode", "Stereo Link", "External Sidechain", "Listen", "Auto Gain", "Breathe", "Unit", "Dual Unit", "Unit Link" };

    const auto params = productParameters (*plugin);
    // Checked index by index against names, so any reordering fails.
    ASSERT_EQ (params.size(), 32);

    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ (params[i]->getName (100), names[i]);
        EXPECT_TRUE (params[i]->isAutomatable());
    }

    EXPECT_EQ (findParameter (*plugin, "Threshold A")->getCurrentValueAsText(), "-10.0");
    EXPECT_EQ (findParameter (*plugin, "Character")->getCurrentValueAsText(), "Gloss");
}

TEST (Vst3Host, BusLayoutsAcceptedAndRefused)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    using Set = juce::AudioChannelSet;

    // The fields are the main input, the output and the sidechain input, plus whether the host
    // should accept that layout.
    struct Case { Set main, out, sidechain; bool accepted; };
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), Set::disabled(), true },
        { Set::stereo(), Set::stereo(), Set::stereo(), true },
        { Set::stereo(), Set::stereo(), Set::mono(), true },
        { Set::mono(), Set::mono(), Set::disabled(), true },
        { Set::stereo(), Set::mono(), Set::disabled(), false },
        { Set::create5point1(), Set::create5point1(), Set::disabled(), false },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // Input bus order matters: the main input comes first and the sidechain second.
        layout.inputBuses.add (c.main);
        layout.inputBuses.add (c.sidechain);
        layout.outputBuses.add (c.out);
        EXPECT_EQ (plugin->checkBusesLayoutSupported (layout), c.accepted)
            << c.main.getDescription() << " / " << c.out.getDescription() << " / " << c.sidechain.getDescription();
    }
}

TEST (Vst3Host, LatencyPerFactorAndItsChangeDuringPlayback)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    // Indexed by the Oversampling choice index, 0 to 4.
    const int expected[] = { 0, 4, 6, 6, 6 };
    juce::AudioBuffer<float> block (2, 512);

    // The final 1 checks that the latency drops again when the factor is lowered during playback.
    for (int factor : { 0, 1, 2, 3, 4, 1 })
    {
        setChoice (*plugin, "Oversampling", factor, 5);
        block.clear();
        // A block is processed so the plug-in applies the new factor before its latency is read.
        processInBlocks (*plugin, block, [] { return 512; });
        waitForLatency (*plugin, expected[factor]);
        EXPECT_EQ (plugin->getLatencySamples(), expected[factor]) << factor;
    }

    plugin->releaseResources();
}

TEST (Vst3Host, ProcessesAtEveryRateAndAnyBlockSizeAlike)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        // One second of signal at each rate.
        const auto input = testSignal (2, (int) rate, rate);

        auto fixed = load (rate, 4096);
        ASSERT_NE (fixed, nullptr);
        fixed->prepareToPlay (rate, 4096);
        auto expected = input;
        processInBlocks (*fixed, expected, [] { return 4096; });

        auto varying = load (rate, 4096);
        varying->prepareToPlay (rate, 4096);
        auto varied = input;
        juce::Random random (5);
        int step = 0;
        // Every seventh block is a single sample and the rest are 1 to 4096 samples long.
        // nextInt(4096) returns 0 to 4095, so no block exceeds the prepared size.
        processInBlocks (*varying, varied, [&] { return ++step % 7 == 0 ? 1 : 1 + random.nextInt (4096); });

        float worst = 0.0f;
        bool finite = true;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < input.getNumSamples(); ++i)
            {
                finite = finite && std::isfinite (varied.getSample (c, i));
                worst = std::max (worst, std::abs (expected.getSample (c, i) - varied.getSample (c, i)));
            }

        EXPECT_TRUE (finite) << rate;
        // Fixed and varying block sizes must agree to within 1e-5 on every sample.
        EXPECT_LT (worst, 1e-5f) << rate;
        // It compresses: the default 2:1 at -10 dB turns a -9 dB RMS sine down before the 5 dB make-up.
        EXPECT_LT (rmsDb (expected, (int) rate / 2, (int) rate / 2), rmsDb (input, (int) rate / 2, (int) rate / 2) + 5.0);
    }
}

TEST (Vst3Host, SidechainKeysTheCompressor)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.inputBuses.add (juce::AudioChannelSet::stereo());
    layout.outputBuses.add (juce::AudioChannelSet::stereo());
    // Two stereo inputs make a four-channel buffer: channels 0–1 are the main signal and 2–3 the
    // sidechain.
    ASSERT_TRUE (plugin->setBusesLayout (layout));

    setParameter (*plugin, "External Sidechain", 1.0f);
    setParameter (*plugin, "Make-Up A", 0.0f);
    setParameter (*plugin, "Threshold A", 8.0f / 72.0f);   // -30 dB: the quiet main signal alone stays below it
    plugin->prepareToPlay (48000.0, 512);

    juce::AudioBuffer<float> buffer (4, 48000);

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const float s = (float) std::sin (2.0 * M_PI * 300.0 * i / 48000.0);
        buffer.setSample (0, i, 0.05f * s);
        buffer.setSample (1, i, 0.05f * s);
        buffer.setSample (2, i, 0.9f * s);
        buffer.setSample (3, i, 0.9f * s);
    }

    // The RMS of a 0.05-amplitude sine is 0.05/√2 ≈ 0.035, about −29 dB.
    const double inputDb = 20.0 * std::log10 (0.05 / std::sqrt (2.0));
    processInBlocks (*plugin, buffer, [] { return 512; });
    // Measures the second half only, after the compressor has settled. The view aliases channels
    // 0–1 from sample 24000.
    juce::AudioBuffer<float> main (buffer.getArrayOfWritePointers(), 2, 24000, 24000);
    // With make-up at 0, a drop of more than 10 dB can only come from the loud 0.9 sidechain
    // keying the gain.
    EXPECT_LT (rmsDb (main, 0, 24000), inputDb - 10.0);
}

TEST (Vst3Host, StateTravelsBetweenInstances)
{
    auto a = load();
    ASSERT_NE (a, nullptr);
    setParameter (*a, "Threshold A", 0.3f);
    setChoice (*a, "Character", 3, 4);
    setParameter (*a, "Mix", 0.42f);
    a->prepareToPlay (48000.0, 512);
    juce::AudioBuffer<float> block (2, 512);
    block.clear();
    // A block is processed before the state is saved.
    processInBlocks (*a, block, [] { return 512; });

    juce::MemoryBlock chunk;
    a->getStateInformation (chunk);

    auto b = load();
    ASSERT_NE (b, nullptr);
    // b is never prepared; its state comes only from the chunk.
    b->setStateInformation (chunk.getData(), (int) chunk.getSize());

    const auto pa = productParameters (*a);
    const auto pb = productParameters (*b);

    for (int i = 0; i < pa.size(); ++i)
        EXPECT_NEAR (pa[i]->getValue(), pb[i]->getValue(), 1e-6) << pa[i]->getName (100);

    juce::MemoryBlock again;
    b->getStateInformation (again);
    // Saving the restored state again must give the same bytes.
    EXPECT_EQ (again, chunk);
}

TEST (Vst3Host, HostBypassKeepsTheAudioInTime)
{
    // The host bypasses every other stretch of 4800 samples while impulses arrive every 1000:
    // bypassed (after the 10 ms fade), the output is the input delayed by exactly the latency the
    // plug-in reports, at every oversampling factor.
    const int length = 38400, block = 480, switchEvery = 4800, fade = 480;
    // Impulses of 0.5 sit at 500, 1500 and so on up to 37500.
    juce::AudioBuffer<float> impulses (2, length);
    impulses.clear();

    for (int i = 500; i < length; i += 1000)
        for (int c = 0; c < 2; ++c)
            impulses.setSample (c, i, 0.5f);

    const int expectedLatency[] = { 0, 4, 6, 6, 6 };

    for (int factor = 0; factor < 5; ++factor)
    {
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        ASSERT_NE (findParameter (*plugin, "Bypass"), nullptr);   // the wrapper's own
        setChoice (*plugin, "Oversampling", factor, 5);
        plugin->prepareToPlay (48000.0, block);

        auto out = impulses;
        juce::MidiBuffer midi;

        for (int start = 0; start < length; start += block)
        {
            juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, start, block);

            // Stretches of 4800 samples (10 blocks of 480) alternate. Odd stretches such as
            // 4800–9599 go through the host bypass, and even ones are processed.
            if ((start / switchEvery) % 2 == 1)
                plugin->processBlockBypassed (view, midi);
            else
                plugin->processBlock (view, midi);

            // Waits once, after the first block, so the latency read later is the one the host has
            // taken.
            if (start == 0)
                waitForLatency (*plugin, expectedLatency[factor]);
        }

        const int latency = plugin->getLatencySamples();
        EXPECT_EQ (latency, expectedLatency[factor]);
        int impulsesSeen = 0;

        for (int i = 0; i < length; ++i)
        {
            // Only bypassed samples past the fade are checked. For example, i = 5000 lies in
            // stretch 1 but 5000 % 4800 = 200 < 480, so it is skipped.
            if ((i / switchEvery) % 2 == 0 || i % switchEvery < fade)
                continue;

            // The output expected under bypass is the input delayed by the reported latency, with
            // silence before the first latency samples.
            const float expected = i >= latency ? impulses.getSample (0, i - latency) : 0.0f;

            for (int c = 0; c < 2; ++c)
                ASSERT_EQ (out.getSample (c, i), expected) << "factor " << factor << " sample " << i;

            impulsesSeen += expected != 0.0f ? 1 : 0;
        }

        // The checked ranges hold 5 + 4 + 5 + 4 = 18 impulses at every factor tested, so 15 leaves
        // some margin.
        EXPECT_GE (impulsesSeen, 15) << factor;
        plugin->releaseResources();
    }
}
