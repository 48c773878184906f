/*
 * Checks update checking end to end: version comparison, canonical JSON text, signature checks on
 * replies, and UpdateChecker against a loopback HTTP server. The fixture starts the server and
 * loads the test public key once per suite. Before each test it resets the product folder, points
 * the update URL setting at the server's feed file and records how many requests the server has
 * logged so far. Tests sign a feed with the test key, write it with serve, and build checkers with
 * that key and httpFetch or a counting fetch lambda. TearDown shuts down the online jobs and
 * resets the folder again.
 */
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "services/online/CanonicalJson.h"
#include "services/online/OnlineJobs.h"
#include "services/online/ProductKey.h"
#include "services/online/SignedReply.h"
#include "services/online/UpdateChecker.h"
#include "support/HostileInput.h"
#include "support/LoopbackServer.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

using namespace olvar::online;

namespace
{
    // Variants are made by plain string replacement. "false" occurs once, so replacing it flips
    // only critical. "1.2.0" occurs in both latest and the download address, so a version
    // replacement changes both.
    const juce::String updateFeed = R"({"product": "Tembra", "latest": "1.2.0", "released": "2026-01-10", "critical": false,
                                        "download": {"win": "https://www.olvar.example/get/tembra-1.2.0.exe"},
                                        "notes": ["Faster meters", "Fixed the A/B copy"]})";

    // Parses the feed, sets "sig" to the given value (replacing an existing one or adding it last)
    // and writes canonical text. This pairs content with a signature that was not made for it.
    juce::String withSig (const juce::String& feed, const juce::String& sig)
    {
        auto reply = juce::JSON::parse (feed);
        reply.getDynamicObject()->setProperty ("sig", sig);
        return canonicalJson (reply);
    }

    // Writes the same top-level keys and values in reverse order. Only the order differs, so
    // rejecting the result shows the signed text depends on key order.
    juce::String reordered (const juce::String& feed)
    {
        const auto reply = juce::JSON::parse (feed);
        juce::DynamicObject::Ptr reversed (new juce::DynamicObject());
        const auto& properties = reply.getDynamicObject()->getProperties();

        for (int i = properties.size(); --i >= 0;)
            reversed->setProperty (properties.getName (i), properties.getValueAt (i));

        return canonicalJson (juce::var (reversed.get()));
    }

    // Counts the checker's announcements, checking they arrive on the message thread.
    struct Announcements : juce::ChangeListener
    {
        // Registration lasts exactly as long as this object, so it must be declared after, and die
        // before, the checker it listens to.
        explicit Announcements (UpdateChecker& c) : checker (c) { checker.addChangeListener (this); }
        ~Announcements() override { checker.removeChangeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            // Announcements must be delivered on the message thread, even when the check ran on a
            // job thread.
            EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
            ++count;
        }

        // Pumps the message loop until enough announcements have arrived. Tests assert on the
        // result.
        bool waitFor (int expected) { return tembra::test::pumpUntil ([&] { return count >= expected; }); }

        UpdateChecker& checker;
        int count = 0;
    };

    class UpdateCheck : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // One server and one key are shared by every test in the suite.
            server = std::make_unique<tembra::test::LoopbackServer>();
            testKey = std::make_unique<juce::RSAKey> (tembra::test::testPublicKey());
        }

        static void TearDownTestSuite()
        {
            server.reset();
            testKey.reset();
        }

        void SetUp() override
        {
            // Stops the test early if the shared server failed to start.
            ASSERT_TRUE (server->isRunning());
            tembra::test::resetProductFolder();
            olvar::settings::getSettings().setValue (olvar::settings::keys::updateUrl, server->url ("/files/feed.json"));
            // The server's request log spans the whole suite. feedRequests counts only entries
            // after this index.
            requestsBefore = server->requests().size();
        }

        void TearDown() override
        {
            // What the last processor's end does (no test here makes one): the job that ran the
            // check goes with its thread, not with the program's statics.
            olvar::online::shutdownAllJobs();
            tembra::test::resetProductFolder();
        }

        static void serve (const juce::String& feedText)
        {
            // Overwrites feed.json in the server's root; the next request gets the new text.
            server->root().getChildFile ("feed.json").replaceWithText (feedText);
        }

        // Requests for the feed since this test started.
        int feedRequests() const
        {
            const auto all = server->requests();
            int count = 0;

            // Only GETs of the feed path count; other requests are ignored.
            for (int i = requestsBefore; i < all.size(); ++i)
                count += all[i] == "GET /files/feed.json" ? 1 : 0;

            return count;
        }

        int requestsBefore = 0;

        static std::unique_ptr<tembra::test::LoopbackServer> server;
        static std::unique_ptr<juce::RSAKey> testKey;
    };

    std::unique_ptr<tembra::test::LoopbackServer> UpdateCheck::server;
    std::unique_ptr<juce::RSAKey> UpdateCheck::testKey;
}

TEST (UpdateVersions, CompareAsDotSeparatedIntegers)
{
    struct Case { const char* a; const char* b; int expected; };

    // The table shows the comparison rules. It compares numerically (1.10 > 1.9), treats missing
    // or empty parts as zero (1.1.0 = 1.1, 1..2 = 1.0.2, "" = 0), trims spaces, ignores a
    // non-numeric tail (1.2-beta = 1.2) and reads "v2" as below 1.
    const Case cases[] = {
        { "1.1.1", "1.1.1", 0 },  { "1.1.1.1", "1.1.1", 1 }, { "1.10", "1.9", 1 },
        { "1.2-beta", "1.2", 0 }, { "v2.0", "1.1.1", -1 },   { " 1.2 ", "1.2", 0 },
        { "1.1.0", "1.1", 0 },    { "", "0", 0 },            { "1..2", "1.0.2", 0 },
        { "1.2.0", "1.1.1", 1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

TEST (UpdateSignature, CanonicalTextIsExact)
{
    const auto obj = juce::JSON::parse (R"({"product": "Tembra", "critical": false})");
    // Keys keep their reply order, with ", " and ": " as separators.
    EXPECT_EQ (canonicalJson (obj), R"({"product": "Tembra", "critical": false})");

    juce::DynamicObject::Ptr escapes (new juce::DynamicObject());
    escapes->setProperty ("s", juce::String::fromUTF8 ("q\"b\\s/\b\f\t\r\n\x01\x1f \x7f \xc2\xb7 \xe2\x86\x92"));
    EXPECT_EQ (canonicalJson (juce::var (escapes.get())),
               juce::String::fromUTF8 (R"({"s": "q\"b\\s/\b\f\t\r\n\u0001\u001f )" "\x7f \xc2\xb7 \xe2\x86\x92\"}"));

    const auto nested = juce::JSON::parse (R"({"a":[1,true,null,{"b":[]},"x"],"c":{},"d":-12345678901234})");
    // Whitespace is normalised, empty containers stay empty and a 14-digit integer is kept exact.
    EXPECT_EQ (canonicalJson (nested), R"({"a": [1, true, null, {"b": []}, "x"], "c": {}, "d": -12345678901234})");

    // Numbers: 15 decimal places less trailing zeros; exponent form from 1e6 up and 1e-5 down.
    EXPECT_EQ (canonicalJson (juce::JSON::parse ("[0.1, 2.5, 3.0, 364, 123.456, 1234.5678, 0.30000000000000004, 1e-7, 1.5e21, 1e7]")),
               "[0.1, 2.5, 3.0, 364, 123.456000000000003, 1234.567800000000034, 0.3, 1.0e-7, 1.5e21, 1.0e7]");

    // Numbers read back to the same text, so a signed feed that carries them stays valid.
    const auto numbers = juce::JSON::parse ("[0.1, 1e-7, 1.5e21, 3.0, -2.5, 0.30000000000000004, 123456.789]");
    // Canonical text parsed and written again gives the same text.
    EXPECT_EQ (canonicalJson (juce::JSON::parse (canonicalJson (numbers))), canonicalJson (numbers));

    // Without "sig", in reply order; a repeated key keeps its first place and its last value.
    EXPECT_EQ (canonicalJsonWithoutSig (juce::JSON::parse (R"({"sig": "ab", "a": 1, "b": 2, "a": 3})")), R"({"a": 3, "b": 2})");
    // A reply that is not an object has no canonical text without sig and yields an empty string.
    EXPECT_EQ (canonicalJsonWithoutSig (juce::JSON::parse ("[1]")), "");
}

TEST (UpdateSignature, DigestIsReadLittleEndian)
{
    // SHA-256 of "abc" is ba7816bf ... f20015ad.
    const auto h = sha256AsBigInteger ("abc");
    // The digest's first byte lands in bits 0 to 7 and its last byte in bits 248 to 255, and the
    // value never exceeds 256 bits.
    EXPECT_EQ (h.getBitRangeAsInt (0, 8), 0xba);
    EXPECT_EQ (h.getBitRangeAsInt (8, 8), 0x78);
    EXPECT_EQ (h.getBitRangeAsInt (248, 8), 0xad);
    EXPECT_LE (h.getHighestBit(), 255);
}

TEST (UpdateSignature, OnlyTheSignedContentInItsOrderIsAccepted)
{
    const auto key = tembra::test::testPublicKey();
    const auto signedFeed = tembra::test::signFeed (updateFeed);
    const auto sig = juce::JSON::parse (signedFeed)["sig"].toString();
    ASSERT_TRUE (sig.isNotEmpty());

    // Picks a last digit different from the real one, so the altered signature surely differs.
    const auto lastDigit = sig.getLastCharacter() == '0' ? "1" : "0";

    struct Case { const char* name; juce::String text; bool accepted; };

    // Extra keys are accepted only when they were signed. A signature is rejected whenever it is
    // empty, zero, negative, tampered, or belongs to other content.
    const Case cases[] = {
        { "valid", signedFeed, true },
        { "reordered keys", reordered (signedFeed), false },
        { "changed digit in the content", signedFeed.replace ("1.2.0", "1.3.0"), false },
        { "changed digit in the signature", withSig (updateFeed, sig.dropLastCharacters (1) + lastDigit), false },
        { "extra key signed with the rest", tembra::test::signFeed (updateFeed.replace ("{", "{\"channel\": \"stable\", ")), true },
        { "extra key added after signing", withSig (updateFeed.replace ("{", "{\"channel\": \"stable\", "), sig), false },
        { "missing signature", updateFeed, false },
        { "empty signature", withSig (updateFeed, ""), false },
        { "zero signature", withSig (updateFeed, "0000"), false },
        { "negative signature", withSig (updateFeed, "-" + sig), false },
        { "signature of another feed", withSig (R"({"product": "Tembra", "latest": "9.9.9"})", sig), false },
        { "not an object", "[\"" + sig + "\"]", false },
    };

    for (const auto& c : cases)
    {
        // Both entry points must agree on every case. parseSignedReply returns an object only for
        // an accepted reply.
        const auto parsed = parseSignedReply (c.text, key);
        EXPECT_EQ (parsed.isObject(), c.accepted) << c.name;
        EXPECT_EQ (verifySignedJson (juce::JSON::parse (c.text), key), c.accepted) << c.name;
    }

    // The plug-in's own key, and a key with no numbers, accept nothing signed with the test key.
    EXPECT_FALSE (verifySignedJson (juce::JSON::parse (signedFeed), productPublicKey()));
    EXPECT_FALSE (verifySignedJson (juce::JSON::parse (signedFeed), juce::RSAKey()));
    // The product key's exponent is 65537 and its modulus is at least 2048 bits long, since the
    // highest bit index plus one is the bit length.
    const auto [exponent, modulus] = keyParts (productPublicKey());
    EXPECT_EQ (exponent, juce::BigInteger (65537));
    EXPECT_GE (modulus.getHighestBit() + 1, 2048);
}

TEST_F (UpdateCheck, AnAcceptedReplyAvailableUpToDateOrFailedSetsTheState)
{
    // A checker built with the test key and the real HTTP fetch, so it reads what serve wrote.
    UpdateChecker checker (*testKey, httpFetch);
    const auto now = juce::Time::currentTimeMillis();
    EXPECT_EQ (checker.getState(), updateState::notChecked);

    serve (tembra::test::signFeed (updateFeed));
    // check returns true here, with an update on record.
    EXPECT_TRUE (checker.check (true));
    EXPECT_EQ (checker.getState(), updateState::available);

    const auto info = checker.getInfo();
    EXPECT_EQ (info.latest, "1.2.0");
    EXPECT_EQ (info.released, "2026-01-10");
    EXPECT_EQ (info.download, "https://www.olvar.example/get/tembra-1.2.0.exe");
    EXPECT_EQ (info.notes, juce::StringArray ({ "Faster meters", "Fixed the A/B copy" }));
    EXPECT_FALSE (info.critical);
    // A request that was made records its time.
    EXPECT_GE (olvar::settings::lastUpdateCheck(), now);

    // A failure keeps the update found before.
    serve (tembra::test::signFeed (updateFeed).replace ("1.2.0", "1.2.1"));
    EXPECT_TRUE (checker.check (true));
    EXPECT_EQ (checker.getState(), updateState::failed);
    EXPECT_EQ (checker.getInfo().latest, "1.2.0");

    // Signed correctly, but the product name differs only in case, and that is still a failure.
    serve (tembra::test::signFeed (updateFeed.replace ("\"Tembra\"", "\"tembra\"")));
    checker.check (true);
    EXPECT_EQ (checker.getState(), updateState::failed);

    // An HTTP 404 fails too. The feed URL is restored afterwards for the rest of the test.
    olvar::settings::getSettings().setValue (olvar::settings::keys::updateUrl, server->url ("/status/404"));
    checker.check (true);
    EXPECT_EQ (checker.getState(), updateState::failed);
    olvar::settings::getSettings().setValue (olvar::settings::keys::updateUrl, server->url ("/files/feed.json"));

    // Not newer than this version: up to date, and the record is cleared.
    serve (tembra::test::signFeed (updateFeed.replace ("1.2.0", "1.1.1")));
    // An up-to-date reply returns false and clears the stored info.
    EXPECT_FALSE (checker.check (true));
    EXPECT_EQ (checker.getState(), updateState::upToDate);
    EXPECT_EQ (checker.getInfo().latest, "");
    EXPECT_FALSE (checker.isUpdateAvailable());
}

TEST_F (UpdateCheck, TheProductsOwnCheckerRejectsAFeedSignedWithTheTestKey)
{
    serve (tembra::test::signFeed (updateFeed));

    // The default checker uses the product key. Exactly one request shows the feed was fetched and
    // then rejected on its signature.
    UpdateChecker product;
    EXPECT_FALSE (product.check (true));
    EXPECT_EQ (product.getState(), updateState::failed);
    EXPECT_EQ (feedRequests(), 1);
}

TEST_F (UpdateCheck, TheDailyCheckWaitsTwentyFourHoursFromTheLastRequest)
{
    serve (tembra::test::signFeed (updateFeed));
    UpdateChecker checker (*testKey, httpFetch);
    const juce::int64 now = 1800000000000;
    // A fixed clock makes the interval cases exact.
    checker.clock = [now] { return now; };
    auto& store = olvar::settings::getSettings();

    struct Case { const char* name; juce::int64 last; bool force; bool requested; };

    // Worked case: last = now − interval + 1 gives an elapsed time of interval − 1, which is not
    // due. Exactly one interval is due, and a last time in the future is due only when forced.
    const Case cases[] = {
        { "one millisecond short of a day", now - UpdateChecker::checkIntervalMs + 1, false, false },
        { "last request in the future", now + 60000, false, false },
        { "forced, last request in the future", now + 60000, true, true },
        { "exactly a day", now - UpdateChecker::checkIntervalMs, false, true },
    };

    for (const auto& c : cases)
    {
        store.setValue (olvar::settings::keys::lastUpdateCheck, juce::String (c.last));
        const auto before = server->requests().size();
        const auto stateBefore = checker.getState();

        checker.check (c.force);

        EXPECT_EQ (server->requests().size() - before, c.requested ? 1 : 0) << c.name;
        // A request stores the clock's now. A skipped check leaves the stored time as the case set
        // it.
        EXPECT_EQ (olvar::settings::lastUpdateCheck(), c.requested ? now : c.last) << c.name;

        if (! c.requested)
        {
            // A skipped check also leaves the state untouched.
            EXPECT_EQ (checker.getState(), stateBefore) << c.name;
        }
    }
}

TEST_F (UpdateCheck, TheDailyCheckRunsOncePerProcessAndOnlyWhenEnabled)
{
    serve (tembra::test::signFeed (updateFeed));
    UpdateChecker checker (*testKey, httpFetch);
    Announcements announcements (checker);
    auto& store = olvar::settings::getSettings();

    // With checking disabled, no job starts and nothing is fetched.
    store.setValue (olvar::settings::keys::checkForUpdates, false);
    checker.checkIfDue();
    EXPECT_FALSE (isJobRunning (updateJob));
    EXPECT_EQ (feedRequests(), 0);

    store.setValue (olvar::settings::keys::checkForUpdates, true);
    checker.checkIfDue();
    // checkIfDue runs on a job, so the test waits for the announcement before reading the result.
    ASSERT_TRUE (announcements.waitFor (1));
    EXPECT_EQ (feedRequests(), 1);
    EXPECT_EQ (checker.getState(), updateState::available);

    // A second call in the same process starts no job.
    checker.checkIfDue();
    EXPECT_FALSE (isJobRunning (updateJob));

    // A forced check ignores both the flag and the day.
    store.setValue (olvar::settings::keys::checkForUpdates, false);
    // checkNow reports whether it started, then announces like the daily check.
    ASSERT_TRUE (checker.checkNow());
    ASSERT_TRUE (announcements.waitFor (2));
    EXPECT_EQ (feedRequests(), 2);
}

TEST_F (UpdateCheck, ACriticalNoticeIsDueOncePerVersion)
{
    UpdateChecker checker (*testKey, httpFetch);

    serve (tembra::test::signFeed (updateFeed));
    checker.check (true);
    // A notice is due only for a critical version.
    EXPECT_FALSE (checker.criticalNoticeDue());

    serve (tembra::test::signFeed (updateFeed.replace ("false", "true")));
    checker.check (true);
    // The first query returns true and records criticalShown_ plus the version in settings, so the
    // next query for that version is false.
    EXPECT_TRUE (checker.criticalNoticeDue());
    EXPECT_TRUE (olvar::settings::getSettings().getBoolValue ("criticalShown_1.2.0"));
    EXPECT_FALSE (checker.criticalNoticeDue());

    serve (tembra::test::signFeed (updateFeed.replace ("false", "true").replace ("1.2.0", "1.3.0")));
    checker.check (true);
    // A new critical version is due once more.
    EXPECT_TRUE (checker.criticalNoticeDue());
    EXPECT_FALSE (checker.criticalNoticeDue());
}

TEST_F (UpdateCheck, HostileRepliesAndAddressesFailInTimeOnASmallStack)
{
    const auto signedFeed = tembra::test::signFeed (updateFeed);
    // 100,000 hex digits of "f" is far larger than any modulus.
    const auto giantSig = withSig (updateFeed, juce::String::repeatedString ("f", 100000));
    // The real signature with 600 leading zeros has the same value but is longer than the modulus
    // allows, and it must still be rejected.
    const auto paddedSig = withSig (updateFeed, juce::String::repeatedString ("0", 600) + juce::JSON::parse (signedFeed)["sig"].toString());

    struct Case { const char* name; juce::String reply; };

    const Case cases[] = {
        { "300,000 opening brackets, read before the signature is looked at", tembra::test::openBrackets (300000) },
        { "deep objects", juce::String::repeatedString ("{\"a\": ", 100000) },
        { "a signature of 100,000 hex digits", giantSig },
        { "a signature longer than the modulus, leading zeros", paddedSig },
    };

    for (const auto& c : cases)
    {
        int fetches = 0;
        // Each case feeds its reply straight from a counting lambda, so exactly one fetch must
        // happen and the failure must come from reading the reply.
        UpdateChecker checker (*testKey, [&] (const juce::URL&, const juce::String&, int) { ++fetches; return c.reply; });
        // The check must finish on a reduced stack, so deep nesting cannot be read by unbounded
        // recursion.
        ASSERT_TRUE (tembra::test::finishesOnSmallStack ([&] { checker.check (true); })) << c.name;
        EXPECT_EQ (checker.getState(), updateState::failed) << c.name;
        EXPECT_EQ (fetches, 1) << c.name;
    }

    // An address of 256 KiB is not even parsed: the check fails without a request.
    int fetches = 0;
    UpdateChecker checker (*testKey, [&] (const juce::URL&, const juce::String&, int) { ++fetches; return signedFeed; });
    auto& store = olvar::settings::getSettings();
    // An address of 256 KiB is refused before any fetch, so the counter stays at zero.
    store.setValue (olvar::settings::keys::updateUrl, "https://www.olvar.example/" + juce::String::repeatedString ("a", 256 * 1024));
    ASSERT_TRUE (tembra::test::finishesOnSmallStack ([&] { checker.check (true); }));
    EXPECT_EQ (checker.getState(), updateState::failed);
    EXPECT_EQ (fetches, 0);

    // An address with a 3000-character query is accepted and fetched, so the size limit lies
    // between these two lengths.
    store.setValue (olvar::settings::keys::updateUrl, server->url ("/files/feed.json") + "?" + juce::String::repeatedString ("a", 3000));
    EXPECT_TRUE (checker.check (true));
    EXPECT_EQ (checker.getState(), updateState::available);
    EXPECT_EQ (fetches, 1);
}
