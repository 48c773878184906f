// The state extension: the processor's chunk through host streams, in small pieces and broken.
#include "ClapTestSupport.h"

#include <cstring>

using namespace tembra::clap_tests;
using tembra::clap_hosting::Host;

namespace
{
    const auto allValues = parameterValues;

    struct FailingStreams
    {
        static int64_t failRead (const clap_istream*, void*, uint64_t) { return -1; }
        static int64_t overRead (const clap_istream*, void*, uint64_t size) { return (int64_t) size + 1; }
        static int64_t failWrite (const clap_ostream*, const void*, uint64_t) { return -1; }
        static int64_t stuckWrite (const clap_ostream*, const void*, uint64_t) { return 0; }
    };
}

TEST (ClapState, RoundTripIntoAFreshInstanceAFewBytesAtATime)
{
    Host hostA, hostB;
    auto a = makeInstance (hostA);
    auto b = makeInstance (hostB);
    ASSERT_TRUE (a && b);

    a->flushValues ({ { a->parameterId ("Threshold A"), -23.4 }, { a->parameterId ("Character"), 3.0 },
                      { a->parameterId ("Oversampling"), 4.0 }, { a->parameterId ("Mix"), 63.0 },
                      { a->parameterId ("Power"), 0.0 } });
    ASSERT_TRUE (a->activate (sampleRate, blockSize));
    processAll (*a, testSignal (blockSize, 1), {});

    std::vector<unsigned char> saved;
    ASSERT_TRUE (a->saveState (saved, 7));   // the host's stream takes at most 7 bytes a call
    ASSERT_GT (saved.size(), 100u);
    EXPECT_EQ (0, std::memcmp (saved.data(), "\x56\x43\x32\x21", 4));   // the framework's XML chunk

    ASSERT_NE (allValues (*a), allValues (*b));
    ASSERT_TRUE (b->loadState (saved, 5));   // and gives at most 5 bytes a call
    EXPECT_EQ (allValues (*a), allValues (*b));

    // The loaded state saves back to the very same bytes.
    std::vector<unsigned char> again;
    ASSERT_TRUE (b->saveState (again, 3));
    EXPECT_EQ (saved, again);
}

TEST (ClapState, ASessionReopensCleanLoadedBeforeOrWhilePlaying)
{
    // A host restoring its session reads the values after the load and compares them with what
    // it saved: nothing of the load may look like a change of the user's. No rescan request, no
    // dirty mark, no flush asked for, no value or gesture events to record; only what the
    // contract needs (here a restart for the latency of another oversampling factor).
    Host hostA;
    auto a = makeInstance (hostA);
    ASSERT_NE (nullptr, a);
    a->flushValues ({ { a->parameterId ("Threshold A"), -27.5 }, { a->parameterId ("Ratio A"), 3.0 },
                      { a->parameterId ("Character"), 2.0 }, { a->parameterId ("Oversampling"), 3.0 },
                      { a->parameterId ("Mix"), 80.0 }, { a->parameterId ("Bypass"), 1.0 } });
    std::vector<unsigned char> saved;
    ASSERT_TRUE (a->saveState (saved));
    const auto savedValues = allValues (*a);
    const auto in = testSignal (blockSize, 9);

    for (const bool whilePlaying : { false, true })
    {
        SCOPED_TRACE (whilePlaying ? "loaded while playing" : "loaded, then activated");
        Host host;
        auto b = makeInstance (host);
        ASSERT_NE (nullptr, b);
        tembra::clap_hosting::OutputEvents recorded;
        Signal out (2, std::vector<float> (blockSize));

        if (whilePlaying)
        {
            ASSERT_TRUE (b->activate (sampleRate, blockSize));
            b->process (in, {}, out, 0, blockSize, nullptr, &recorded);
        }

        ASSERT_TRUE (b->loadState (saved));
        EXPECT_EQ (savedValues, allValues (*b));

        if (! whilePlaying)
            ASSERT_TRUE (b->activate (sampleRate, blockSize));

        for (int i = 0; i < 40; ++i)
        {
            b->process (in, {}, out, 0, blockSize, nullptr, &recorded);
            b->runMainLoop (2);
            b->restartIfRequested();
        }

        b->extension<clap_plugin_params> (clapExtParams)->flush (b->plugin(), nullptr, recorded.get());
        EXPECT_TRUE (recorded.events.empty()) << recorded.events.size() << " events, the first of type " << recorded.events.front().type;
        EXPECT_EQ (0, host.rescans.load());
        EXPECT_EQ (0, host.dirtyMarks.load());
        EXPECT_EQ (0, host.flushRequests.load());
        EXPECT_EQ (savedValues, allValues (*b));
    }
}

TEST (ClapState, AStateLoadedWhilePlayingLeavesTheHostsTimerLoopIntact)
{
    // A host that runs the plug-in's timers reopens a session while the instance plays. The state
    // takes effect with the next blocks, which the plug-in follows on a timer (the host may never
    // answer request_callback), and a new oversampling factor asks for a restart, which qtractor
    // 0.9.31 does within the request, from the host's call of that timer. qtractor goes on with
    // a timer's entry after on_timer returns and walks its table of timers while it calls them:
    // no timer may go or come meanwhile (makeInstance fails the test on that).
    struct Host
    {
        const char* name;
        bool answersCallbacks, restartsWithinRequest;
    };

    const Host hosts[] { { "no callbacks, restarts within the request", false, true },
                         { "no callbacks, restarts between cycles", false, false },
                         { "callbacks answered", true, false } };

    struct Saved
    {
        const char* name;
        double oversampling;
        std::vector<unsigned char> state;
        uint32_t latency = 0;
    };

    Saved saved[] { { "the same factor", 1.0, {} }, { "16x", 4.0, {} } };

    for (auto& s : saved)
    {
        tembra::clap_hosting::Host host;
        auto a = makeInstance (host);
        ASSERT_NE (nullptr, a);
        a->flushValues ({ { a->parameterId ("Oversampling"), s.oversampling }, { a->parameterId ("Threshold A"), -24.0 } });
        ASSERT_TRUE (a->saveState (s.state));
        ASSERT_TRUE (a->activate (sampleRate, blockSize));
        s.latency = a->latency();
    }

    const auto in = testSignal (blockSize, 3);
    Signal out (2, std::vector<float> (blockSize));

    for (const auto& h : hosts)
    {
        for (const auto& s : saved)
        {
            SCOPED_TRACE (std::string (h.name) + ", saved at " + s.name);
            tembra::clap_hosting::Host host;
            host.offerTimerSupport = true;
            host.answerCallbacks = h.answersCallbacks;
            host.restartsWithinRequest = h.restartsWithinRequest;
            host.dropRestartsWhileProcessing = true;
            auto b = makeInstance (host);
            ASSERT_NE (nullptr, b);
            ASSERT_TRUE (b->activate (sampleRate, blockSize));
            b->process (in, {}, out, 0, blockSize);
            ASSERT_TRUE (b->loadState (s.state));

            // A few ticks of the watch at least, and on until the latency has reached the host.
            for (int round = 0; round < 4000 && (round < 60 || b->latency() != s.latency); ++round)
            {
                b->process (in, {}, out, 0, blockSize);
                b->runMainLoop (5);
                b->restartIfRequested();
            }

            EXPECT_EQ (s.latency, b->latency());
            EXPECT_LE (host.timers.size(), 1u);
            b->deactivate();
            EXPECT_TRUE (host.timers.empty());
            EXPECT_TRUE (host.ruleBreaks.empty());
        }
    }
}

TEST (ClapState, BrokenStreamsAndChunksChangeNothing)
{
    Host host;
    auto instance = makeInstance (host);
    ASSERT_NE (nullptr, instance);
    instance->flushValues ({ { instance->parameterId ("Threshold A"), -30.0 } });

    const auto* state = instance->extension<clap_plugin_state> (clapExtState);
    const auto* p = instance->plugin();
    std::vector<unsigned char> before;
    ASSERT_TRUE (instance->saveState (before));
    const auto valuesBefore = allValues (*instance);

    auto truncated = before;
    truncated.resize (before.size() / 2);
    auto wrongMagic = before;
    wrongMagic[0] ^= 0xff;
    auto zeroLength = before;
    std::memset (zeroLength.data() + 4, 0, 4);
    auto otherRoot = before;
    const std::string text (before.begin(), before.end());
    const auto root = text.find ("<TEMBRA");
    ASSERT_NE (std::string::npos, root);
    otherRoot[root + 1] = 'X';

    const std::vector<std::vector<unsigned char>> chunks { {}, { 1, 2, 3 }, truncated, wrongMagic, zeroLength, otherRoot,
                                                           std::vector<unsigned char> (5000, 0xab) };

    for (size_t i = 0; i < chunks.size(); ++i)
        EXPECT_FALSE (instance->loadState (chunks[i], 11)) << "chunk " << i;

    clap_istream failing { nullptr, FailingStreams::failRead };
    clap_istream overReading { nullptr, FailingStreams::overRead };
    EXPECT_FALSE (state->load (p, &failing));
    EXPECT_FALSE (state->load (p, &overReading));
    EXPECT_FALSE (state->load (p, nullptr));

    clap_ostream failingOut { nullptr, FailingStreams::failWrite };
    clap_ostream stuckOut { nullptr, FailingStreams::stuckWrite };
    EXPECT_FALSE (state->save (p, &failingOut));
    EXPECT_FALSE (state->save (p, &stuckOut));
    EXPECT_FALSE (state->save (p, nullptr));

    std::vector<unsigned char> after;
    ASSERT_TRUE (instance->saveState (after));
    EXPECT_EQ (before, after);
    EXPECT_EQ (valuesBefore, allValues (*instance));
    EXPECT_EQ (0, host.rescans.load());
}

TEST (ClapState, TheHostsBypassTravelsBehindTheChunk)
{
    Host hostA, hostB;
    auto a = makeInstance (hostA);
    auto b = makeInstance (hostB);
    ASSERT_TRUE (a && b);
    const auto bypass = a->parameterId ("Bypass");
    const auto mix = a->parameterId ("Mix");
    const auto valueOf = [] (const tembra::clap_hosting::Instance& instance, clap_id id)
    {
        double v = -1.0;
        instance.extension<clap_plugin_params> (clapExtParams)->get_value (instance.plugin(), id, &v);
        return v;
    };

    a->flushValues ({ { bypass, 1.0 }, { mix, 70.0 } });
    std::vector<unsigned char> bypassed;
    ASSERT_TRUE (a->saveState (bypassed));

    // The processor's chunk comes first, unchanged: its own length field ends it.
    const uint32_t xmlLength = (uint32_t) bypassed[4] | (uint32_t) bypassed[5] << 8 | (uint32_t) bypassed[6] << 16 | (uint32_t) bypassed[7] << 24;
    ASSERT_LT (xmlLength + 9u, bypassed.size());
    const std::vector<unsigned char> chunkOnly (bypassed.begin(), bypassed.begin() + xmlLength + 9);
    const std::string marker = "JUCEPrivateData";
    EXPECT_TRUE (std::equal (marker.rbegin(), marker.rend(), bypassed.rbegin()));

    ASSERT_TRUE (b->loadState (bypassed));
    EXPECT_EQ (1.0, valueOf (*b, bypass));
    EXPECT_EQ (70.0, valueOf (*b, mix));

    a->flushValues ({ { bypass, 0.0 } });
    std::vector<unsigned char> playing;
    ASSERT_TRUE (a->saveState (playing));
    ASSERT_TRUE (b->loadState (playing));
    EXPECT_EQ (0.0, valueOf (*b, bypass));

    // A chunk without the trailer, or with one that holds anything else, leaves the switch as it is.
    a->flushValues ({ { mix, 30.0 } });
    b->flushValues ({ { bypass, 1.0 } });
    const auto otherTrailer = [&]
    {
        auto changed = bypassed;
        changed[xmlLength + 9 + 8 + 2] ^= 0x20;
        return changed;
    }();

    for (const auto* chunk : { &chunkOnly, &otherTrailer })
    {
        ASSERT_TRUE (b->loadState (*chunk));
        EXPECT_EQ (1.0, valueOf (*b, bypass));
    }

    // A trailer whose size field points outside the data is not read either.
    auto badSize = bypassed;
    badSize[badSize.size() - marker.size() - 1] = 0x7f;
    b->flushValues ({ { bypass, 0.0 } });
    ASSERT_TRUE (b->loadState (badSize));
    EXPECT_EQ (0.0, valueOf (*b, bypass));
    EXPECT_EQ (70.0, valueOf (*b, mix));
}
