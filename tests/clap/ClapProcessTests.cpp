// Processing through Tembra.clap: the same sound as Tembra.vst3, sample-accurate parameter
// events, the audio-thread rules, latency, port layouts and bad process calls.
#include "ClapTestSupport.h"
#include "HeapWatch.h"
#include "HostedPlugin.h"
#include "support/RealtimeWatch.h"
#include "support/WaitLimit.h"

#include <chrono>
#include <cmath>
#include <thread>

using namespace tembra::clap_tests;
using tembra::clap_hosting::Host;
using tembra::clap_hosting::InputEvents;
using tembra::clap_hosting::OutputEvents;

namespace
{
    /** One setting, as the VST3 host sets it (normalised) and as the CLAP host does (plain). */
    struct Setting
    {
        const char* name;
        float normalised;
        double plain;
    };

    std::unique_ptr<juce::AudioPluginInstance> loadVst3 (bool withSidechain)
    {
        juce::String error;
        auto plugin = tembra::hosting::loadVst3 (juce::File (TEMBRA_VST3_PATH), sampleRate, (int) blockSize, error);

        if (plugin == nullptr)
        {
            ADD_FAILURE() << error;
            return {};
        }

        if (withSidechain)
        {
            auto layout = plugin->getBusesLayout();

            if (layout.inputBuses.size() < 2)
            {
                ADD_FAILURE() << "the VST3 build shows no sidechain bus";
                return {};
            }

            layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();
            EXPECT_TRUE (plugin->setBusesLayout (layout));
        }

        return plugin;
    }

    Signal runVst3 (const std::vector<Setting>& settings, const Signal& in, const Signal& sidechain)
    {
        auto plugin = loadVst3 (! sidechain.empty());

        if (plugin == nullptr)
            return {};

        for (const auto& s : settings)
            EXPECT_TRUE (tembra::hosting::setParameter (*plugin, s.name, s.normalised)) << s.name;

        plugin->prepareToPlay (sampleRate, (int) blockSize);

        const int frames = (int) in[0].size();
        const int channels = std::max (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (channels, (int) blockSize);
        juce::MidiBuffer midi;
        Signal out (2, std::vector<float> ((size_t) frames));

        for (int done = 0; done < frames; done += (int) blockSize)
        {
            const int n = std::min ((int) blockSize, frames - done);
            buffer.setSize (channels, n, false, false, true);

            for (int c = 0; c < 2; ++c)
            {
                buffer.copyFrom (c, 0, in[(size_t) c].data() + done, n);

                if (! sidechain.empty())
                    buffer.copyFrom (2 + c, 0, sidechain[(size_t) c].data() + done, n);
            }

            plugin->processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, out[(size_t) c].begin() + done);
        }

        plugin->releaseResources();
        return out;
    }

    Signal runClap (const std::vector<Setting>& settings, const Signal& in, const Signal& sidechain)
    {
        Host host;
        auto instance = makeInstance (host);

        if (instance == nullptr)
            return {};

        std::vector<std::pair<clap_id, double>> values;

        for (const auto& s : settings)
        {
            values.emplace_back (instance->parameterId (s.name), s.plain);
            EXPECT_NE (clapInvalidId, values.back().first) << s.name;
        }

        instance->flushValues (values);
        EXPECT_TRUE (instance->activate (sampleRate, blockSize));
        return processAll (*instance, in, sidechain);
    }

    /** A host playing on in real time, running its main loop between cycles and restarting the
        instance there when it accepted a request to; true once it has restarted. */
    bool playUntilRestarted (tembra::clap_hosting::Instance& instance, const Signal& in, Signal& out)
    {
        for (int round = 0; round < 4000; ++round)
        {
            instance.process (in, {}, out, 0, blockSize);
            instance.runMainLoop (5);

            if (instance.restartIfRequested())
                return true;
        }

        return false;
    }
}

TEST (ClapProcess, SoundsLikeTheVst3Build)
{
    const std::vector<std::pair<const char*, std::vector<Setting>>> cases {
        { "defaults", {} },
        { "4x M/S Heat series breathe auto gain",
          { { "Oversampling", 0.5f, 2 }, { "Threshold A", 0.25f, -20 }, { "Stereo Mode", 1.0f, 1 }, { "Character", 1.0f, 3 },
            { "Dual Unit", 0.5f, 1 }, { "Breathe", 0.5f, 50 }, { "Auto Gain", 1.0f, 1 }, { "Mix", 0.5f, 50 } } },
        { "1x rows apart, parallel, delta",
          { { "Oversampling", 0.0f, 0 }, { "Stereo / Mono", 0.0f, 0 }, { "Ratio B", 0.6f, 3 }, { "Make-Up B", 0.5f, 6 },
            { "Dual Unit", 1.0f, 2 }, { "Unit", 1.0f, 3 }, { "Listen", 1.0f, 2 }, { "Output", 0.75f, 6 } } },
        { "16x level-matched bypass", { { "Oversampling", 1.0f, 4 }, { "Bypass (Level Matched)", 1.0f, 1 } } },
    };

    const auto in = testSignal (24 * blockSize + 100, 7);

    for (const auto& [name, settings] : cases)
    {
        SCOPED_TRACE (name);
        const auto vst3 = runVst3 (settings, in, {});
        const auto clap = runClap (settings, in, {});
        ASSERT_EQ (2u, vst3.size());
        EXPECT_GT (maxDifference (in, clap), 0.01f);   // the settings do something
        EXPECT_EQ (0.0f, maxDifference (vst3, clap));
    }
}

TEST (ClapProcess, SoundsLikeTheVst3BuildWithAnExternalKey)
{
    const std::vector<Setting> settings { { "External Sidechain", 1.0f, 1 }, { "Threshold A", 0.25f, -20 },
                                          { "Ratio A", 0.8f, 4 }, { "Oversampling", 0.25f, 1 } };
    const auto in = testSignal (16 * blockSize, 11);
    const auto key = testSignal (16 * blockSize, 12);

    const auto vst3 = runVst3 (settings, in, key);
    const auto clap = runClap (settings, in, key);
    ASSERT_EQ (2u, vst3.size());
    EXPECT_EQ (0.0f, maxDifference (vst3, clap));

    // The key matters: keyed from the main input instead, the result differs.
    EXPECT_GT (maxDifference (clap, runClap (settings, in, {})), 0.01f);
}

TEST (ClapProcess, SteppedValuesRoundAsInTheVst3Build)
{
    // A stepped value between two steps goes to the nearest (a half up) in both builds, and
    // switches are on from 0.5: each case sounds as its expected step does.
    struct Case
    {
        const char* name;
        double plain;
        int numSteps;
        double expected;
    };

    const Case cases[] = {
        { "Power", 0.49, 2, 0.0 }, { "Power", 0.5, 2, 1.0 }, { "Power", 0.7, 2, 1.0 },
        { "Auto Gain", 0.49, 2, 0.0 }, { "Auto Gain", 0.5, 2, 1.0 }, { "Auto Gain", 0.7, 2, 1.0 },
        { "Character", 1.4, 4, 1.0 }, { "Character", 1.5, 4, 2.0 }, { "Character", 1.6, 4, 2.0 },
        { "Ratio A", 1.4, 6, 1.0 }, { "Ratio A", 1.5, 6, 2.0 }, { "Ratio A", 1.6, 6, 2.0 },
    };

    const auto in = testSignal (16 * blockSize, 21);
    const std::vector<Setting> louder { { "Threshold A", 0.25f, -20 }, { "Mix", 0.5f, 50 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.name) + " " + std::to_string (c.plain));
        const auto setting = [&] (double plain)
        {
            auto settings = louder;
            settings.push_back ({ c.name, (float) (plain / (c.numSteps - 1)), plain });
            return settings;
        };

        const auto vst3 = runVst3 (setting (c.plain), in, {});
        const auto clap = runClap (setting (c.plain), in, {});
        ASSERT_EQ (2u, vst3.size());
        EXPECT_EQ (0.0f, maxDifference (vst3, clap));
        EXPECT_EQ (0.0f, maxDifference (clap, runClap (setting (c.expected), in, {})));

        // The neighbouring step sounds different, so the comparison means something.
        const double other = c.expected == std::floor (c.plain) ? c.expected + 1.0 : c.expected - 1.0;
        EXPECT_GT (maxDifference (clap, runClap (setting (other), in, {})), 1.0e-4f);

        // The host reads back the step in use.
        Host host;
        auto instance = makeInstance (host);
        const auto id = instance->parameterId (c.name);
        instance->flushValues ({ { id, c.plain } });
        double value = -1.0;
        instance->extension<clap_plugin_params> (clapExtParams)->get_value (instance->plugin(), id, &value);
        EXPECT_EQ (c.expected, value);
    }
}

TEST (ClapProcess, HostBypassDelaysByTheLatencyAsInTheVst3Build)
{
    // The host's bypass, switched every 4800 samples at block starts while impulses arrive every
    // 1000: bypassed (after the fade), the output is the input delayed by exactly the latency
    // reported; and the CLAP build's bypass parameter sounds exactly as the VST3 wrapper's own.
    const uint32_t length = 38400, block = 480, switchEvery = 4800, fade = 480;
    Signal impulses (2, std::vector<float> (length));

    for (uint32_t i = 500; i < length; i += 1000)
        impulses[0][i] = impulses[1][i] = 0.5f;

    for (int factor = 0; factor < 5; ++factor)
    {
        SCOPED_TRACE ("factor index " + std::to_string (factor));

        Host host;
        auto instance = makeInstance (host);
        ASSERT_NE (nullptr, instance);
        const auto bypass = instance->parameterId ("Bypass");
        ASSERT_NE (clapInvalidId, bypass);
        instance->flushValues ({ { instance->parameterId ("Oversampling"), (double) factor } });
        ASSERT_TRUE (instance->activate (sampleRate, block));
        const auto latency = instance->latency();

        Signal clap (2, std::vector<float> (length));

        for (uint32_t start = 0; start < length; start += block)
        {
            InputEvents events;

            if (start % switchEvery == 0)
                events.addValue (0, bypass, (start / switchEvery) % 2 == 1 ? 1.0 : 0.0);

            ASSERT_EQ (CLAP_PROCESS_CONTINUE, instance->process (impulses, {}, clap, start, block, &events));
        }

        int impulsesSeen = 0;

        for (uint32_t i = 0; i < length; ++i)
        {
            if ((i / switchEvery) % 2 == 0 || i % switchEvery < fade)
                continue;

            const float expected = i >= latency ? impulses[0][i - latency] : 0.0f;
            ASSERT_EQ (expected, clap[0][i]) << "sample " << i;
            ASSERT_EQ (expected, clap[1][i]) << "sample " << i;
            impulsesSeen += expected != 0.0f ? 1 : 0;
        }

        EXPECT_GE (impulsesSeen, 15);

        // The same through the VST3 build, the host bypassing it through its wrapper's parameter.
        auto vst3 = loadVst3 (false);
        ASSERT_NE (nullptr, vst3);
        tembra::hosting::setChoice (*vst3, "Oversampling", factor, 5);
        vst3->prepareToPlay (sampleRate, (int) block);
        juce::AudioBuffer<float> buffer (2, (int) block);
        juce::MidiBuffer midi;
        Signal viaVst3 (2, std::vector<float> (length));

        for (uint32_t start = 0; start < length; start += block)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, impulses[(size_t) c].data() + start, (int) block);

            if ((start / switchEvery) % 2 == 1)
                vst3->processBlockBypassed (buffer, midi);
            else
                vst3->processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                std::copy_n (buffer.getReadPointer (c), block, viaVst3[(size_t) c].begin() + start);
        }

        EXPECT_EQ (0.0f, maxDifference (clap, viaVst3));
        vst3->releaseResources();
    }
}

TEST (ClapProcess, AsksForMainThreadCallsOnlyWhenThereIsSomethingToPassOn)
{
    // A host playing silence in 10 ms blocks in real time: an idle instance asks for no
    // main-thread call; a change of the oversampling factor asks for one, from the audio thread,
    // the host learns of the new latency on the main thread, and once it has restarted the
    // instance, nothing more is asked for.
    Host host;
    auto instance = makeInstance (host);
    ASSERT_NE (nullptr, instance);
    ASSERT_TRUE (instance->activate (sampleRate, 480));

    const Signal silence (2, std::vector<float> (480));
    Signal out = silence;

    const auto playFor = [&] (int milliseconds, const InputEvents* first = nullptr)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);

        while (std::chrono::steady_clock::now() < end)
        {
            instance->process (silence, {}, out, 0, 480, first);
            first = nullptr;
            instance->pumpMainThread();
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
        }
    };

    playFor (200);
    host.callbackRequests = 0;
    playFor (2000);
    EXPECT_EQ (0, host.callbackRequests.load());

    InputEvents toEightTimes;
    toEightTimes.addValue (0, instance->parameterId ("Oversampling"), 3.0);
    instance->process (silence, {}, out, 0, 480, &toEightTimes);
    EXPECT_EQ (1, host.callbackRequests.load());
    EXPECT_EQ (0, host.restartRequests.load());

    instance->pumpMainThread();
    EXPECT_EQ (1, host.restartRequests.load());
    EXPECT_TRUE (instance->restartIfRequested());

    playFor (500);
    EXPECT_EQ (1, host.callbackRequests.load());
    EXPECT_EQ (1, host.restartRequests.load());
}

TEST (ClapProcess, ResetSoundsLikeAFreshActivation)
{
    // Detectors, auto gain, filters and oversamplers busy with a loud passage: after the host's
    // reset the next passage sounds exactly as through a freshly activated instance.
    const auto loud = testSignal (24 * blockSize, 31);
    const auto next = testSignal (8 * blockSize, 32);

    for (double factor : { 0.0, 2.0, 4.0 })
    {
        SCOPED_TRACE (factor);
        Host hostA, hostB;
        auto used = makeInstance (hostA), fresh = makeInstance (hostB);
        ASSERT_TRUE (used && fresh);

        for (auto* instance : { used.get(), fresh.get() })
        {
            instance->flushValues ({ { instance->parameterId ("Oversampling"), factor }, { instance->parameterId ("Threshold A"), -30.0 },
                                     { instance->parameterId ("Auto Gain"), 1.0 }, { instance->parameterId ("Character"), 3.0 },
                                     { instance->parameterId ("Dual Unit"), 2.0 } });
            ASSERT_TRUE (instance->activate (sampleRate, blockSize));
        }

        processAll (*used, loud, {});
        used->plugin()->reset (used->plugin());

        const auto afterReset = processAll (*used, next, {});
        const auto afterActivation = processAll (*fresh, next, {});
        EXPECT_EQ (0.0f, maxDifference (afterReset, afterActivation));
        EXPECT_GT (maxDifference (afterReset, next), 0.01f);
    }
}

TEST (ClapProcess, ParameterEventsApplyAtTheirOwnSample)
{
    const auto in = testSignal (4 * blockSize, 5);
    Host hostA, hostB, hostC;
    auto a = makeInstance (hostA), b = makeInstance (hostB), c = makeInstance (hostC);
    ASSERT_TRUE (a && b && c);

    const auto output = a->parameterId ("Output");
    const auto mix = a->parameterId ("Mix");

    for (auto* instance : { a.get(), b.get(), c.get() })
        ASSERT_TRUE (instance->activate (sampleRate, blockSize));

    Signal outA (2, std::vector<float> (in[0].size())), outB = outA, outC = outA;

    // A gets one block with two events inside it (and events it must ignore); B gets the same
    // block cut at the events by its host, each event at the start of its piece; C gets none.
    InputEvents events;
    events.addValue (300, output, 6.0);
    events.addValue (301, mix, 40.0);
    events.addValue (301, 4242, 1.0);
    events.addValue (400, mix, std::nan (""));

    InputEvents atStartOfOutput, atStartOfMix;
    atStartOfOutput.addValue (0, output, 6.0);
    atStartOfMix.addValue (0, mix, 40.0);

    for (uint32_t block = 0; block < 4; ++block)
    {
        const uint32_t start = block * blockSize;

        if (block == 1)
        {
            EXPECT_EQ (CLAP_PROCESS_CONTINUE, a->process (in, {}, outA, start, blockSize, &events));
            b->process (in, {}, outB, start, 300);
            b->process (in, {}, outB, start + 300, 1, &atStartOfOutput);
            b->process (in, {}, outB, start + 301, blockSize - 301, &atStartOfMix);
        }
        else
        {
            a->process (in, {}, outA, start, blockSize);
            b->process (in, {}, outB, start, blockSize);
        }

        c->process (in, {}, outC, start, blockSize);
    }

    EXPECT_EQ (0.0f, maxDifference (outA, outB));
    EXPECT_EQ (0.0f, maxDifference (outA, outC, 0, blockSize + 300));
    EXPECT_GT (maxDifference (outA, outC, blockSize + 300), 0.01f);

    // The host's values reach the parameters at once and their listeners on the main thread.
    double v = 0.0;
    a->extension<clap_plugin_params> (clapExtParams)->get_value (a->plugin(), mix, &v);
    EXPECT_EQ (40.0, v);
    EXPECT_GT (hostA.callbackRequests.load(), 0);
    a->pumpMainThread();
}

TEST (ClapProcess, AudioThreadNeitherAllocatesNorLocks)
{
    Host host;
    auto instance = makeInstance (host);
    ASSERT_NE (nullptr, instance);
    ASSERT_TRUE (instance->activate (sampleRate, blockSize));

    const auto in = testSignal (8 * blockSize, 9);
    Signal out (2, std::vector<float> (in[0].size()));
    std::vector<InputEvents> events (8);
    const clap_id ids[] = { instance->parameterId ("Threshold A"), instance->parameterId ("Ratio B"),
                            instance->parameterId ("Character"), instance->parameterId ("Mix"),
                            instance->parameterId ("Bypass"), 999u };

    for (uint32_t block = 0; block < 8; ++block)
        for (uint32_t k = 0; k < 6; ++k)
            events[block].addValue (k * 80, ids[(block + k) % 6], (double) (block % 3));

    long allocations = -1, locks = -1, heapAllocations = -1, seenElsewhere = -1, heapSeenElsewhere = -1;
    std::thread audio ([&]
    {
        host.setAudioThread (std::this_thread::get_id());
        instance->process (in, in, out, 0, blockSize);   // starts processing

        const RealtimeWatch watch;
        const HeapWatch heap;

        for (uint32_t block = 1; block < 8; ++block)
        {
            instance->process (in, in, out, block * blockSize, blockSize, &events[block]);

            if (block == 4)
                instance->plugin()->reset (instance->plugin());
        }

        allocations = watch.allocations();
        locks = watch.lockAttempts();
        heapAllocations = heap.allocations();

        // The counters do see into the module: making a text there allocates.
        const RealtimeWatch check;
        const HeapWatch heapCheck;
        char text[64];
        instance->extension<clap_plugin_params> (clapExtParams)->value_to_text (instance->plugin(), ids[0], -3.0, text, sizeof (text));
        seenElsewhere = check.allocations();
        heapSeenElsewhere = heapCheck.allocations();
    });
    audio.join();

    ASSERT_GT (seenElsewhere, 0);
    ASSERT_GT (heapSeenElsewhere, 0);
    EXPECT_EQ (0, allocations);
    EXPECT_EQ (0, heapAllocations);
    EXPECT_EQ (0, locks);
    EXPECT_GT (host.callbackRequests.load(), 0);   // the listeners are told later, on the main thread
}

TEST (ClapProcess, LatencyAtEachOversamplingFactorAsInTheVst3Build)
{
    auto vst3 = loadVst3 (false);
    ASSERT_NE (nullptr, vst3);
    juce::AudioBuffer<float> buffer (2, (int) blockSize);
    juce::MidiBuffer midi;

    Host host;
    auto instance = makeInstance (host);
    ASSERT_NE (nullptr, instance);
    const auto oversampling = instance->parameterId ("Oversampling");
    int changes = 0;
    uint32_t previous = instance->latency();

    for (int factor = 0; factor < 5; ++factor)
    {
        // The VST3 build gets the value with the next block and passes the new latency on from the
        // message thread; its host reads it when it prepares. The CLAP build gets it by a flush and
        // reports its latency when activated.
        instance->flushValues ({ { oversampling, (double) factor } });
        ASSERT_TRUE (instance->activate (sampleRate, blockSize));
        const auto latency = instance->latency();
        changes += latency != previous ? 1 : 0;
        previous = latency;

        tembra::hosting::setChoice (*vst3, "Oversampling", factor, 5);
        vst3->prepareToPlay (sampleRate, (int) blockSize);
        buffer.clear();
        vst3->processBlock (buffer, midi);

        for (const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tembra::test::waitLimitMs;
             (uint32_t) vst3->getLatencySamples() != latency && juce::Time::getMillisecondCounter() < end;)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

        vst3->releaseResources();
        vst3->prepareToPlay (sampleRate, (int) blockSize);

        EXPECT_EQ ((uint32_t) vst3->getLatencySamples(), latency) << "factor index " << factor;
        EXPECT_EQ (factor == 0, latency == 0);
        EXPECT_EQ (changes, host.latencyChanges.load());   // told while activating, only on a change
        instance->deactivate();
    }

    // Changed during playback: the host is asked for a restart and learns the new latency then.
    instance->flushValues ({ { oversampling, 0.0 } });
    ASSERT_TRUE (instance->activate (sampleRate, blockSize));
    EXPECT_EQ (0u, instance->latency());

    const auto in = testSignal (blockSize, 1);
    Signal out (2, std::vector<float> (blockSize));
    InputEvents toFourTimes;
    toFourTimes.addValue (0, oversampling, 2.0);
    instance->process (in, {}, out, 0, blockSize, &toFourTimes);

    // The processor passes the change on from the main thread.
    for (int i = 0; i < 200 && host.restartRequests.load() == 0; ++i)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
        instance->pumpMainThread();
    }

    EXPECT_EQ (1, host.restartRequests.load());
    EXPECT_EQ (0u, instance->latency());   // unchanged until the restart
    instance->deactivate();
    const int changesBefore = host.latencyChanges.load();
    ASSERT_TRUE (instance->activate (sampleRate, blockSize));
    EXPECT_GT (instance->latency(), 0u);
    EXPECT_EQ (changesBefore + 1, host.latencyChanges.load());
}

TEST (ClapProcess, ASessionAtSixteenTimesReopensWithItsLatencyThoughTheHostDropsARestartRequest)
{
    // A host reopening a session activates the instance, loads the state saved at 16x while it
    // plays and ignores a restart request: the first one, or (as qtractor 0.9.31 does, whose
    // request_callback does nothing either) any that arrives while its audio thread is in the
    // middle of a cycle. The plug-in asks again until the host has reactivated it, and the host
    // learns the latency of 16x while activating.
    struct Case
    {
        const char* name;
        bool timers, answersCallbacks, dropWhileProcessing;
    };

    const Case cases[] { { "timers, no callbacks, requests mid-cycle dropped", true, false, true },
                         { "callbacks only", false, true, false } };

    std::vector<unsigned char> atSixteen;
    uint32_t sixteenLatency = 0, defaultLatency = 0;
    {
        Host host;
        auto reference = makeInstance (host);
        ASSERT_NE (nullptr, reference);
        ASSERT_TRUE (reference->activate (sampleRate, blockSize));
        defaultLatency = reference->latency();
        reference->deactivate();
        reference->flushValues ({ { reference->parameterId ("Oversampling"), 4.0 } });
        ASSERT_TRUE (reference->activate (sampleRate, blockSize));
        sixteenLatency = reference->latency();
        ASSERT_TRUE (reference->saveState (atSixteen));
    }

    ASSERT_NE (defaultLatency, sixteenLatency);
    const auto in = testSignal (blockSize, 5);
    Signal out (2, std::vector<float> (blockSize));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Host host;
        host.offerTimerSupport = c.timers;
        host.answerCallbacks = c.answersCallbacks;
        host.dropRestartsWhileProcessing = c.dropWhileProcessing;
        host.restartsToDrop = 1;
        auto instance = makeInstance (host);
        ASSERT_NE (nullptr, instance);
        ASSERT_TRUE (instance->activate (sampleRate, blockSize));
        EXPECT_EQ (defaultLatency, instance->latency());
        instance->process (in, {}, out, 0, blockSize);

        ASSERT_TRUE (instance->loadState (atSixteen));
        const int changesBefore = host.latencyChanges.load();
        ASSERT_TRUE (playUntilRestarted (*instance, in, out));
        EXPECT_GE (host.restartRequests.load(), 2);
        EXPECT_EQ (sixteenLatency, instance->latency());
        EXPECT_EQ (changesBefore + 1, host.latencyChanges.load());

        // Reactivated with the new latency, it asks for nothing more.
        const int requests = host.restartRequests.load();

        for (int round = 0; round < 100; ++round)
        {
            instance->process (in, {}, out, 0, blockSize);
            instance->runMainLoop (5);
        }

        EXPECT_EQ (requests, host.restartRequests.load());

        // Only the watch of an active instance stays registered, and it goes with deactivation.
        EXPECT_LE (host.timers.size(), 1u);
        instance->deactivate();
        EXPECT_TRUE (host.timers.empty());
    }
}

TEST (ClapProcess, OversamplingAutomatedWithNoEditorReachesAHostThatNeverCallsBack)
{
    // A host that offers timers but never answers request_callback and drops restart requests
    // that arrive mid-cycle (qtractor 0.9.31), playing with no editor open, automates the
    // oversampling factor: the audio thread cannot ask that host for anything, so the watch timer
    // of the active instance carries the change to the main thread, which asks for a restart
    // until the host has reactivated the instance with the new latency.
    Host host;
    host.offerTimerSupport = true;
    host.answerCallbacks = false;
    host.dropRestartsWhileProcessing = true;
    auto instance = makeInstance (host);
    ASSERT_NE (nullptr, instance);
    const auto oversampling = instance->parameterId ("Oversampling");
    ASSERT_TRUE (instance->activate (sampleRate, blockSize));
    const auto before = instance->latency();

    const auto in = testSignal (blockSize, 3);
    Signal out (2, std::vector<float> (blockSize));
    InputEvents toSixteenTimes;
    toSixteenTimes.addValue (0, oversampling, 4.0);
    instance->process (in, {}, out, 0, blockSize, &toSixteenTimes);
    ASSERT_TRUE (playUntilRestarted (*instance, in, out));
    EXPECT_NE (before, instance->latency());
    EXPECT_EQ (6u, instance->latency());
    instance->deactivate();
    EXPECT_TRUE (host.timers.empty());
}

TEST (ClapProcess, PortsAndTheLayoutsAHostMayAskFor)
{
    Host host;
    auto instance = makeInstance (host);
    ASSERT_NE (nullptr, instance);
    const auto* p = instance->plugin();
    const auto* ports = instance->extension<clap_plugin_audio_ports> (clapExtAudioPorts);
    const auto* configurable = instance->extension<clap_plugin_configurable_audio_ports> (clapExtConfigurableAudioPorts);
    ASSERT_TRUE (ports && configurable);

    ASSERT_EQ (2u, ports->count (p, true));
    ASSERT_EQ (1u, ports->count (p, false));

    clap_audio_port_info info {};
    ASSERT_TRUE (ports->get (p, 0, true, &info));
    EXPECT_STREQ ("Input", info.name);
    EXPECT_EQ (CLAP_AUDIO_PORT_IS_MAIN, info.flags);
    EXPECT_EQ (2u, info.channel_count);
    EXPECT_STREQ ("stereo", info.port_type);
    EXPECT_EQ (0u, info.in_place_pair);

    ASSERT_TRUE (ports->get (p, 1, true, &info));
    EXPECT_STREQ ("Sidechain", info.name);
    EXPECT_EQ (0u, info.flags & CLAP_AUDIO_PORT_IS_MAIN);
    EXPECT_EQ (clapInvalidId, info.in_place_pair);

    ASSERT_TRUE (ports->get (p, 0, false, &info));
    EXPECT_STREQ ("Output", info.name);
    EXPECT_FALSE (ports->get (p, 1, false, &info));
    EXPECT_FALSE (ports->get (p, 2, true, &info));
    EXPECT_FALSE (ports->get (p, 0, true, nullptr));

    // The processor's own layout rules decide: main in and out alike, mono or stereo.
    using Request = clap_audio_port_configuration_request;
    const Request monoIn { true, 0, 1, "mono", nullptr }, monoOut { false, 0, 1, "mono", nullptr };
    const Request monoKey { true, 1, 1, nullptr, nullptr }, threeKey { true, 1, 3, nullptr, nullptr };
    const Request wrongType { true, 0, 1, "stereo", nullptr }, noPort { true, 2, 1, nullptr, nullptr };

    const Request monoMain[] = { monoIn, monoOut };
    EXPECT_FALSE (configurable->can_apply_configuration (p, &monoIn, 1));
    EXPECT_FALSE (configurable->can_apply_configuration (p, &threeKey, 1));
    EXPECT_FALSE (configurable->can_apply_configuration (p, &wrongType, 1));
    EXPECT_FALSE (configurable->can_apply_configuration (p, &noPort, 1));
    EXPECT_FALSE (configurable->can_apply_configuration (p, nullptr, 1));
    EXPECT_TRUE (configurable->can_apply_configuration (p, monoMain, 2));
    EXPECT_TRUE (configurable->apply_configuration (p, monoMain, 2));
    EXPECT_TRUE (configurable->apply_configuration (p, &monoKey, 1));

    ASSERT_TRUE (ports->get (p, 0, false, &info));
    EXPECT_EQ (1u, info.channel_count);
    EXPECT_STREQ ("mono", info.port_type);

    // Mono processes row A's channel.
    ASSERT_TRUE (instance->activate (sampleRate, blockSize));
    EXPECT_FALSE (configurable->apply_configuration (p, monoMain, 2));   // not while active

    const auto stereo = testSignal (4 * blockSize, 2);
    const Signal mono { stereo[0] }, monoKeySignal { stereo[1] };
    Signal out { std::vector<float> (stereo[0].size()) };

    for (uint32_t done = 0; done < 4 * blockSize; done += blockSize)
        EXPECT_EQ (CLAP_PROCESS_CONTINUE, instance->process (mono, monoKeySignal, out, done, blockSize));

    EXPECT_GT (maxDifference (mono, out), 0.01f);
}

TEST (ClapProcess, BadProcessCallsAreRefusedOrIgnored)
{
    Host host;
    auto instance = makeInstance (host);
    ASSERT_NE (nullptr, instance);
    const auto* p = instance->plugin();

    const auto in = testSignal (2 * blockSize, 4);
    Signal out (2, std::vector<float> (in[0].size()));

    EXPECT_EQ (CLAP_PROCESS_ERROR, p->process (p, nullptr));
    EXPECT_EQ (CLAP_PROCESS_ERROR, instance->process (in, {}, out, 0, blockSize));   // not active

    for (double rate : { 0.0, -48000.0, std::nan (""), 1.0e12 })
        EXPECT_FALSE (p->activate (p, rate, 1, blockSize)) << rate;

    EXPECT_FALSE (p->activate (p, sampleRate, 1, 0));
    ASSERT_TRUE (instance->activate (sampleRate, blockSize));
    EXPECT_FALSE (p->activate (p, sampleRate, 1, blockSize));   // already active

    const auto ratio = instance->parameterId ("Ratio A");
    InputEvents events;
    events.addValue (0, ratio, 4.0);

    // No output, no buffers at all, null channel lists: refused, but the values still count.
    clap_process bare {};
    bare.frames_count = blockSize;
    bare.in_events = events.get();
    EXPECT_EQ (CLAP_PROCESS_ERROR, p->process (p, &bare));

    double v = 0.0;
    instance->extension<clap_plugin_params> (clapExtParams)->get_value (p, ratio, &v);
    EXPECT_EQ (4.0, v);

    clap_audio_buffer nullOutput {};
    nullOutput.channel_count = 2;
    bare.audio_outputs = &nullOutput;
    bare.audio_outputs_count = 1;
    EXPECT_EQ (CLAP_PROCESS_ERROR, p->process (p, &bare));

    // Zero frames, one channel where two are expected, a block longer than promised, no
    // sidechain port: processed safely.
    EXPECT_EQ (CLAP_PROCESS_CONTINUE, instance->process (in, {}, out, 0, 0));

    Signal oneOut { std::vector<float> (in[0].size()) };
    EXPECT_EQ (CLAP_PROCESS_CONTINUE, instance->process ({ in[0] }, {}, oneOut, 0, blockSize));
    EXPECT_EQ (CLAP_PROCESS_CONTINUE, instance->process (in, {}, out, 0, 2 * blockSize));
    EXPECT_EQ (CLAP_PROCESS_CONTINUE, instance->process (in, {}, out, 0, blockSize));

    for (const auto& channel : out)
        for (float sample : channel)
            ASSERT_TRUE (std::isfinite (sample));

    // Processing refused on a thread the host does not call its audio thread.
    std::thread other ([&] { EXPECT_EQ (CLAP_PROCESS_ERROR, instance->process (in, {}, out, 0, blockSize)); });
    other.join();
}

TEST (ClapProcess, InPlaceBuffersSharedAcrossChannelsAreReadBeforeWritten)
{
    // A host working in place, but with its output channels in the other order: output left is
    // the buffer of input right and the other way round. The result must be as with separate
    // buffers, where output left follows input left.
    const auto in = testSignal (2 * blockSize, 8);
    Host hostA, hostB;
    auto a = makeInstance (hostA), b = makeInstance (hostB);
    ASSERT_TRUE (a && b);
    ASSERT_TRUE (a->activate (sampleRate, blockSize));
    ASSERT_TRUE (b->activate (sampleRate, blockSize));

    const auto expected = processAll (*a, in, {});

    Signal shared = in;
    Signal got (2, std::vector<float> (in[0].size()));

    for (uint32_t done = 0; done < 2 * blockSize; done += blockSize)
    {
        float* inputs[2] = { shared[0].data() + done, shared[1].data() + done };
        float* outputs[2] = { shared[1].data() + done, shared[0].data() + done };
        clap_audio_buffer input {}, output {};
        input.data32 = inputs;
        input.channel_count = 2;
        output.data32 = outputs;
        output.channel_count = 2;

        InputEvents none;
        OutputEvents ignored;
        clap_process process {};
        process.frames_count = blockSize;
        process.audio_inputs = &input;
        process.audio_inputs_count = 1;
        process.audio_outputs = &output;
        process.audio_outputs_count = 1;
        process.in_events = none.get();
        process.out_events = ignored.get();
        ASSERT_EQ (CLAP_PROCESS_CONTINUE, b->plugin()->process (b->plugin(), &process));

        for (size_t c = 0; c < 2; ++c)
            std::copy_n (outputs[c], blockSize, got[c].begin() + done);
    }

    EXPECT_EQ (0.0f, maxDifference (expected, got));
}
