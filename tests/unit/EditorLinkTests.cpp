/*
 * Tests how an editor's link to a shared update checker turns check results into callbacks. Every
 * announcement gives a state callback; manual checks add either an update-available callback or a
 * status message; a critical notice comes once per version. The fixture's checker fetches one of
 * four feeds signed in advance, found by their text, or an empty string for a failure, and a
 * manual-reset event lets a test hold that fetch while a check runs. RecordingLink turns each
 * callback into a line of text, so tests compare joined event lists. Teardown releases any held
 * fetch and waits for the update job before shutting jobs down, so no check outlives its test.
 */
#include "services/online/EditorLink.h"
#include "services/online/OnlineJobs.h"
#include "services/SettingsStore.h"
#include "support/LoopbackServer.h"
#include "support/ServiceFixtures.h"

#include <gtest/gtest.h>

using namespace olvar::online;

namespace
{
    const juce::String upToDateMessage = "You're up to date: Tembra 1.1.1 is the latest version.";
    const juce::String failureMessage = "Could not check for updates. Check the connection and try again later.";

    // Builds the feed text that doubles as the lookup key into feeds, so serve() must pass the
    // same arguments used when the feeds were signed.
    juce::String feedJson (const char* latest, bool critical)
    {
        return juce::String (R"({"product": "Tembra", "latest": ")") + latest + R"(", "critical": )"
             + (critical ? "true" : "false") + "}";
    }

    // An editor's link that records its callbacks as text.
    struct RecordingLink
    {
        explicit RecordingLink (UpdateChecker& checker) : link (checker)
        {
            link.onUpdateState = [this] { events.add ("state"); };
            link.onUpdateAvailable = [this] (const UpdateInfo& info) { events.add ("available " + info.latest); };
            link.onUpdateMessage = [this] (const juce::String& text) { events.add ("message " + text); };
        }

        EditorLink link;
        juce::StringArray events;
    };

    /*  A checker whose fetch serves one prepared feed (signed with the test key); the fetch can be
        held until released, to show a request arriving while a check runs. */
    class EditorLinkTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite()
        {
            // Built once per suite and before any fixture, because each fixture's checker takes
            // *testKey when it is constructed.
            testKey = std::make_unique<juce::RSAKey> (tembra::test::testPublicKey());
            feeds = std::make_unique<juce::StringPairArray>();

            // Two versions times two critical flags gives the four feeds serve() can pick from.
            for (auto* latest : { "1.1.1", "1.2.0" })
                for (bool critical : { false, true })
                    feeds->set (feedJson (latest, critical), tembra::test::signFeed (feedJson (latest, critical)));
        }

        static void TearDownTestSuite()
        {
            testKey.reset();
            feeds.reset();
        }

        void SetUp() override
        {
            tembra::test::resetProductFolder();
            // Leaves the event signalled so fetches return at once unless a test calls hold().
            release.signal();
        }

        void TearDown() override
        {
            // A held fetch would otherwise sit in its wait until the timeout, keeping the update
            // job running.
            release.signal();
            ASSERT_TRUE (tembra::test::pumpUntil ([] { return ! isJobRunning (updateJob); }));
            // What the last processor's end does (no test here makes one): the job that ran the
            // check goes with its thread, not with the program's statics.
            olvar::online::shutdownAllJobs();
            tembra::test::resetProductFolder();
        }

        // StringPairArray's operator[] yields an empty string for a missing key, so an unprepared
        // combination is served like a failure.
        void serve (const char* latest, bool critical) { served = (*feeds)[feedJson (latest, critical)]; }
        void serveFailure() { served = {}; }

        void hold() { release.reset(); }

        static bool waitForEvents (const RecordingLink& recorder, int count)
        {
            return tembra::test::pumpUntil ([&] { return recorder.events.size() >= count; });
        }

        static std::unique_ptr<juce::RSAKey> testKey;
        static std::unique_ptr<juce::StringPairArray> feeds;

        // Manual reset: once signalled, every later wait returns immediately until hold() resets
        // it.
        juce::WaitableEvent release { true };
        juce::String served;

        UpdateChecker checker { *testKey, [this] (const juce::URL&, const juce::String&, int)
        {
            // The timeout keeps a forgotten hold from hanging the suite; its result is ignored, so
            // served is returned either way.
            release.wait (20000);
            return served;
        } };
    };

    std::unique_ptr<juce::RSAKey> EditorLinkTest::testKey;
    std::unique_ptr<juce::StringPairArray> EditorLinkTest::feeds;
}

TEST_F (EditorLinkTest, DailyChecksShowOnlyTheStateUnlessACriticalNoticeIsDue)
{
    RecordingLink editor (checker);

    serve ("1.2.0", false);
    editor.link.opened();
    ASSERT_TRUE (waitForEvents (editor, 1));
    EXPECT_EQ (editor.events.joinIntoString ("|"), "state");
    // A non-critical result still sets the badge even though no notice callback came.
    EXPECT_EQ (currentBadgeText (checker), "UPDATE 1.2.0");

    // The critical notice comes once for its version, also when the result is announced again.
    serve ("1.2.0", true);
    ASSERT_TRUE (checker.check (true));
    checker.notifyListeners();
    // Three events are the earlier state plus this announcement's state and notice; the second
    // announcement adds only a state, making four.
    ASSERT_TRUE (waitForEvents (editor, 3));
    checker.notifyListeners();
    ASSERT_TRUE (waitForEvents (editor, 4));
    EXPECT_EQ (editor.events.joinIntoString ("|"), "state|state|available 1.2.0|state");
}

TEST_F (EditorLinkTest, ManualChecksAlwaysAnswer)
{
    struct Case { const char* latest; bool critical; bool fails; juce::String expected; };

    const Case cases[] = {
        { "1.2.0", false, false, "state|available 1.2.0" },
        { "1.2.0", true, false, "state|available 1.2.0" },
        { "1.1.1", false, false, "state|message " + upToDateMessage },
        { "", false, true, "state|message " + failureMessage },
    };

    for (const auto& c : cases)
    {
        // A fresh link per case starts with no events, while the checker and its stored results
        // carry over between cases.
        RecordingLink editor (checker);

        if (c.fails)
            serveFailure();
        else
            serve (c.latest, c.critical);

        ASSERT_TRUE (editor.link.checkNow());
        ASSERT_TRUE (waitForEvents (editor, 2));
        EXPECT_EQ (editor.events.joinIntoString ("|"), c.expected) << c.latest;
        // An answered manual check leaves nothing pending.
        EXPECT_FALSE (editor.link.manualCheckPending);
    }
}

TEST_F (EditorLinkTest, AManualRequestDuringTheDailyCheckIsAnsweredByIt)
{
    RecordingLink editor (checker);
    serve ("1.1.1", false);
    // Holding the fetch keeps the daily check from opened() running, so checkNow() finds a check
    // already under way.
    hold();

    editor.link.opened();
    // The request is refused but remembered, and the running daily check answers it with the
    // up-to-date message instead of a state alone.
    EXPECT_FALSE (editor.link.checkNow());
    EXPECT_TRUE (editor.link.manualCheckPending);

    release.signal();
    ASSERT_TRUE (waitForEvents (editor, 2));
    EXPECT_EQ (editor.events.joinIntoString ("|"), "state|message " + upToDateMessage);
}

TEST_F (EditorLinkTest, TwoEditorsBothHearEveryResultButOnlyOneShowsTheCriticalNotice)
{
    RecordingLink first (checker);
    RecordingLink second (checker);

    serve ("1.2.0", true);
    first.link.opened();
    ASSERT_TRUE (tembra::test::pumpUntil ([&] { return first.events.size() + second.events.size() >= 3; }));

    EXPECT_EQ (first.events.size() + second.events.size(), 3);
    EXPECT_EQ (first.events[0], "state");
    EXPECT_EQ (second.events[0], "state");
    // Each link hears the state, but the notice goes to exactly one of them, giving three events
    // in all.
    EXPECT_EQ (first.events.contains ("available 1.2.0") + second.events.contains ("available 1.2.0"), 1);
}

TEST_F (EditorLinkTest, ACriticalNoticeIsRecordedOnlyWhenALinkCouldShowIt)
{
    // An editor whose notice callback is not set yet cannot show the notice: it stays due.
    EditorLink blind (checker);
    int states = 0;
    blind.onUpdateState = [&] { ++states; };

    serve ("1.2.0", true);
    ASSERT_TRUE (checker.check (true));
    checker.notifyListeners();
    ASSERT_TRUE (tembra::test::pumpUntil ([&] { return states >= 1; }));
    // No link could show the notice, so its shown-flag in the settings stays unset and it remains
    // due.
    EXPECT_FALSE (olvar::settings::getSettings().getBoolValue ("criticalShown_1.2.0"));

    RecordingLink editor (checker);
    checker.notifyListeners();
    // A link able to show the notice receives it on the next announcement, and only then is the
    // flag stored.
    ASSERT_TRUE (waitForEvents (editor, 2));
    EXPECT_EQ (editor.events.joinIntoString ("|"), "state|available 1.2.0");
    EXPECT_TRUE (olvar::settings::getSettings().getBoolValue ("criticalShown_1.2.0"));
}

TEST_F (EditorLinkTest, ALinkMadeAfterAnAnnouncementDoesNotReceiveIt)
{
    RecordingLink earlier (checker);
    checker.sendChangeMessage();

    RecordingLink later (checker);
    EXPECT_EQ (earlier.events.joinIntoString ("|"), "state");

    checker.sendChangeMessage();
    ASSERT_TRUE (waitForEvents (later, 1));
    // The first announcement reached only the earlier link; the second reaches both, giving it two
    // events and the later link one.
    EXPECT_EQ (earlier.events.size(), 2);
    EXPECT_EQ (later.events.joinIntoString ("|"), "state");
}

TEST (EditorLinkTexts, NoticeBadgeAndStatusTexts)
{
    UpdateInfo info;
    info.latest = "1.2.0";
    info.released = "2026-01-10";
    info.notes = { "a", "b" };

    EXPECT_EQ (updateNoticeTitle(), "Update available");
    // Each note goes on its own line after a bullet mark, and the date goes in brackets after the
    // version.
    EXPECT_EQ (updateNoticeText (info), juce::String::fromUTF8 ("Tembra 1.2.0 (2026-01-10) is available.\n\xc2\xb7 a\n\xc2\xb7 b"));

    info.released = {};
    info.notes = {};
    // With no date and no notes, only the availability sentence remains.
    EXPECT_EQ (updateNoticeText (info), "Tembra 1.2.0 is available.");

    EXPECT_EQ (badgeText (true, "1.2.0"), "UPDATE 1.2.0");
    EXPECT_EQ (badgeStyle (badgeText (true, "1.2.0")), 3);
    // An empty version gives no badge even when an update is flagged.
    EXPECT_EQ (badgeText (true, ""), "");
    EXPECT_EQ (badgeStyle (badgeText (true, "")), 0);
    EXPECT_EQ (badgeText (false, "1.2.0"), "");

    // Not having checked and a failed check show the same failure text, and an available update
    // shows no status text.
    EXPECT_EQ (updateStatusText (updateState::notChecked), failureMessage);
    EXPECT_EQ (updateStatusText (updateState::upToDate), upToDateMessage);
    EXPECT_EQ (updateStatusText (updateState::available), "");
    EXPECT_EQ (updateStatusText (updateState::failed), failureMessage);
}
