/*
 * Tests httpFetch and httpFetchWithLimits against one loopback server shared by the whole suite.
 * The server is created in SetUpTestSuite, destroyed in TearDownTestSuite, and checked to be
 * running before each test. Tests write files into the server's root, then request paths whose
 * replies the server decides: status codes, redirect chains, an echo, large bodies, silence. An
 * empty returned string is the failure result throughout. Some tests compare the server's request
 * count before and after a fetch, to prove that a refused redirect or an exiting thread made no
 * further connection.
 */
#include "services/online/HttpFetch.h"
#include "support/LoopbackServer.h"
#include "support/PlatformFacts.h"

#include <gtest/gtest.h>

using namespace olvar::online;

namespace
{
    class HttpFetch : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { server = std::make_unique<tembra::test::LoopbackServer>(); }
        static void TearDownTestSuite() { server.reset(); }

        void SetUp() override { ASSERT_TRUE (server->isRunning()); }

        // Passes an empty body, which makes the request a GET (the echo test at the end shows
        // this). The limits default to {} and the time-out to 5 s.
        static juce::String get (const juce::String& path, FetchLimits limits = {}, int timeoutMs = 5000)
        {
            return httpFetchWithLimits (juce::URL (server->url (path)), {}, timeoutMs, limits);
        }

        // Static so that every test talks to the single server started once for the suite.
        static std::unique_ptr<tembra::test::LoopbackServer> server;
    };

    std::unique_ptr<tembra::test::LoopbackServer> HttpFetch::server;

    // 1 << 20 = 1,048,576 bytes, used both as a reply size and as a limit.
    constexpr juce::int64 mebibyte = 1 << 20;
}

TEST_F (HttpFetch, ReturnsTheBodyOfA200AndNothingForOtherStatuses)
{
    server->root().getChildFile ("feed.json").replaceWithText ("{\"product\": \"Tembra\"}");

    EXPECT_EQ (httpFetch (juce::URL (server->url ("/files/feed.json")), {}, 5000), "{\"product\": \"Tembra\"}");
    // A non-200 status and a missing file give the same empty result as any other failure.
    EXPECT_EQ (get ("/status/404"), "");
    EXPECT_EQ (get ("/status/500"), "");
    EXPECT_EQ (get ("/files/missing.json"), "");
}

TEST_F (HttpFetch, FollowsFiveRedirectsButNotSix)
{
    server->root().getChildFile ("r.json").replaceWithText ("redirected");

    EXPECT_EQ (get ("/redirect/5/files/r.json"), "redirected");
    // One hop more than allowed ends the fetch with nothing, even though the chain would reach the
    // file.
    EXPECT_EQ (get ("/redirect/6/files/r.json"), "");
}

TEST_F (HttpFetch, EveryHopMustBeAWebAddress)
{
    server->root().getChildFile ("feed.json").replaceWithText ("{\"product\": \"Tembra\"}");
    server->root().getChildFile ("r.json").replaceWithText ("beside");

    for (const auto* scheme : { "ftp", "file", "gopher", "dict" })
    {
        // Counting before the fetch isolates the requests that this one fetch caused.
        const auto before = server->requests().size();
        EXPECT_EQ (get (juce::String ("/redirect-to/") + scheme), "") << scheme;

        // The redirect was answered, and nothing connected to where it pointed.
        const auto requests = server->requests();
        // Exactly one new request means only the redirect itself reached the server.
        EXPECT_EQ (requests.size() - before, 1) << scheme;
        EXPECT_FALSE (requests.contains ("FTP CONNECT")) << scheme;
    }

    EXPECT_EQ (get ("/redirect-to/http"), "{\"product\": \"Tembra\"}");
    // A relative Location is resolved against the redirecting address, which lands on r.json.
    EXPECT_EQ (get ("/redirect-relative"), "beside");
}

TEST_F (HttpFetch, AnOverLongRedirectAddressIsNotFollowed)
{
    // The framework takes seconds to parse an address with a long query, time in which the fetch
    // can be neither cancelled nor held to its deadline, and a server may name one in each of five
    // Location headers: such an address is refused before it is parsed, like an over-long feed
    // address. One of a few KiB is followed.
    server->root().getChildFile ("r.json").replaceWithText ("redirected");

    const auto before = server->requests().size();
    EXPECT_EQ (get ("/redirect-long/15000"), "");
    // Only the redirecting request arrived, so the long address was never fetched.
    EXPECT_EQ (server->requests().size() - before, 1);

    EXPECT_EQ (get ("/redirect-long/900"), "redirected");
}

TEST_F (HttpFetch, PostCarriesTheBodyAndAJsonContentTypeGetOnlyTheUserAgent)
{
    const auto agent = userAgent();
    EXPECT_TRUE (agent.startsWith ("Tembra/1.1.1 (") && agent.endsWith (")")) << agent;
    EXPECT_TRUE (tembra::test::platformFacts::isThisSystemsName (agent.fromFirstOccurrenceOf ("(", false, false).dropLastCharacters (1))) << agent;

    // The body holds a two-byte UTF-8 character, to show that it arrives unchanged.
    const auto body = juce::String::fromUTF8 ("{\"name\": \"Gl\xc2\xb7ue\"}");
    // A non-empty body turns the request into a POST.
    const auto posted = juce::JSON::parse (httpFetch (juce::URL (server->url ("/echo")), body, 5000));
    EXPECT_EQ (posted["method"].toString(), "POST");
    EXPECT_EQ (posted["userAgent"].toString(), agent);
    EXPECT_EQ (posted["contentType"].toString(), "application/json");
    EXPECT_EQ (posted["body"].toString(), body);

    const auto got = juce::JSON::parse (get ("/echo"));
    EXPECT_EQ (got["method"].toString(), "GET");
    EXPECT_EQ (got["userAgent"].toString(), agent);
    // A GET sends no content type at all.
    EXPECT_EQ (got["contentType"].toString(), "");
}

TEST_F (HttpFetch, RepliesLargerThanOneMebibyteFail)
{
    struct Case { juce::String path; juce::int64 expectedLength; };

    // Exactly one mebibyte is accepted with or without "?nolength"; one byte more gives an empty
    // reply (length 0) either way.
    const Case cases[] = {
        { "/big/" + juce::String (mebibyte), mebibyte },
        { "/big/" + juce::String (mebibyte) + "?nolength", mebibyte },
        { "/big/" + juce::String (mebibyte + 1), 0 },
        { "/big/" + juce::String (mebibyte + 1) + "?nolength", 0 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (get (c.path).length(), c.expectedLength) << c.path;
}

TEST_F (HttpFetch, SilenceAndTrickleEndAsFailures)
{
    if (tembra::test::platformFacts::underWine())
        GTEST_SKIP() << "Wine's WinINet ends a request that waits for a silent server neither when its handle is closed nor at its time-out (Windows does both)";

    // Silence: the connection time-out also bounds a server that never answers.
    EXPECT_EQ (get ("/silence", {}, 1000), "");

    // A trickle fast enough for the time-out's speed floor ends at the overall deadline.
    EXPECT_EQ (get ("/trickle", { mebibyte, 1500 }, 1000), "");
    EXPECT_EQ (get ("/silence", { mebibyte, 1500 }, 60000), "");
}

TEST_F (HttpFetch, OnlyWebAddressesAreFetched)
{
    const juce::TemporaryFile local (".json");
    local.getFile().replaceWithText ("local");

    // A file URL is refused, even though the file exists and is readable.
    EXPECT_EQ (httpFetch (juce::URL (local.getFile()), {}, 5000), "");
}

TEST_F (HttpFetch, AThreadAskedToExitMakesNoRequest)
{
    struct Fetcher : juce::Thread
    {
        Fetcher() : juce::Thread ("fetcher") {}

        void run() override
        {
            // The thread marks itself to exit before fetching, so httpFetch sees the request to
            // exit from its first step.
            signalThreadShouldExit();
            reply = httpFetch (juce::URL (server->url ("/files/never.json")), {}, 5000);
        }

        // Starts as "unset" so that a fetch that never assigned it cannot pass as the empty reply.
        juce::String reply = "unset";
    };

    const auto before = server->requests().size();
    Fetcher fetcher;
    fetcher.startThread();
    // The 20 s bound turns a hung fetch into a test failure instead of a hang.
    ASSERT_TRUE (fetcher.waitForThreadToExit (20000));
    EXPECT_EQ (fetcher.reply, "");
    // On failure, prints the server's recorded requests.
    EXPECT_EQ (server->requests().size(), before) << server->requests().joinIntoString (", ");
}
