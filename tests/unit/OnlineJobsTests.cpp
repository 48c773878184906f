#include "engine/TembraProcessor.h"
#include "platform/FileLock.h"
#include "platform/ProductFolder.h"
#include "services/online/HttpFetch.h"
#include "services/online/OnlineJobs.h"
#include "services/online/UpdateChecker.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "support/LoopbackServer.h"
#include "support/ServiceFixtures.h"
#include "support/PlatformFacts.h"

#include <gtest/gtest.h>

#include <thread>

using namespace olvar::online;

namespace
{
    // A task that holds its thread until it is asked to exit.
    std::function<void()> waitForExit (std::atomic<bool>& sawExit)
    {
        return [&sawExit]
        {
            while (! juce::Thread::currentThreadShouldExit())
                juce::Thread::getCurrentThread()->wait (-1);

            sawExit = true;
        };
    }
}

TEST (OnlineJobs, ARequestWhileAJobRunsIsDroppedAndALaterOneReplacesTheFinishedJob)
{
    std::unique_ptr<Job> slot;
    juce::WaitableEvent release;
    std::atomic<bool> secondRan { false };
    juce::String threadName;

    ASSERT_TRUE (runJob (slot, [&]
    {
        threadName = juce::Thread::getCurrentThread()->getThreadName();
        release.wait (20000);
    }));

    EXPECT_FALSE (runJob (slot, [&] { secondRan = true; }));
    EXPECT_TRUE (isJobRunning (slot));

    release.signal();
    ASSERT_TRUE (slot->waitForThreadToExit (20000));
    EXPECT_FALSE (secondRan);
    EXPECT_EQ (threadName, "Tembra online");

    std::atomic<bool> thirdRan { false };
    ASSERT_TRUE (runJob (slot, [&] { thirdRan = true; }));
    ASSERT_TRUE (slot->waitForThreadToExit (20000));
    EXPECT_TRUE (thirdRan);
    EXPECT_EQ (slot->getThreadName(), "Tembra online");
}

TEST (OnlineJobs, TheLastOfThreeProcessorsStopsTheJobThread)
{
    ASSERT_EQ (liveProcessorCount.load(), 0);

    std::vector<std::unique_ptr<tembra::TembraProcessor>> processors;

    for (int i = 0; i < 3; ++i)
        processors.push_back (std::make_unique<tembra::TembraProcessor>());

    EXPECT_EQ (liveProcessorCount.load(), 3);

    std::atomic<bool> sawExit { false };
    ASSERT_TRUE (runJob (updateJob, waitForExit (sawExit)));

    processors.pop_back();
    processors.pop_back();
    EXPECT_TRUE (isJobRunning (updateJob));

    processors.pop_back();
    EXPECT_EQ (updateJob, nullptr);
    EXPECT_TRUE (sawExit);
    EXPECT_EQ (liveProcessorCount.load(), 0);

    // A later processor may start jobs again.
    tembra::TembraProcessor later;
    std::atomic<bool> ran { false };
    ASSERT_TRUE (runJob (updateJob, [&] { ran = true; }));
    ASSERT_TRUE (tembra::test::pumpUntil ([] { return ! isJobRunning (updateJob); }));
    EXPECT_TRUE (ran);
}

TEST (OnlineJobs, ShutdownCancelsAFetchThatWaitsForASilentServer)
{
    if (tembra::test::platformFacts::underWine())
        GTEST_SKIP() << "Wine's WinINet ends a request that waits for a silent server neither when its handle is closed nor at its time-out (Windows does both)";

    const tembra::test::LoopbackServer server;
    ASSERT_TRUE (server.isRunning());

    auto processor = std::make_unique<tembra::TembraProcessor>();
    std::atomic<bool> fetchReturned { false };
    juce::String reply = "unset";

    // Connection time-out and deadline far beyond the shutdown's 6 s: only the cancel ends it.
    ASSERT_TRUE (runJob (updateJob, [&]
    {
        reply = httpFetchWithLimits (juce::URL (server.url ("/silence")), {}, 60000, { 1 << 20, 60000 });
        fetchReturned = true;
    }));

    ASSERT_TRUE (tembra::test::pumpUntil ([&] { return server.requests().contains ("GET /silence"); }));

    processor.reset();

    EXPECT_TRUE (fetchReturned); // ended by the cancel, not killed inside libcurl
    EXPECT_EQ (reply, "");
    EXPECT_EQ (updateJob, nullptr);
}

TEST (OnlineJobs, AJobThatCannotStopInTimeIsLeftToEndOnItsOwnAndChangesNothingThen)
{
    tembra::test::resetProductFolder();
    const auto feed = tembra::test::signFeed (R"({"product": "Tembra", "latest": "9.0.0"})");
    juce::WaitableEvent entered, release;
    std::atomic<bool> fetchReturned { false };

    // A fetch that does not heed the request to exit, as libcurl waiting for a name lookup that
    // never answers; it returns a valid update once the test lets it.
    UpdateChecker checker (tembra::test::testPublicKey(), [&] (const juce::URL&, const juce::String&, int)
    {
        entered.signal();
        release.wait (60000);
        fetchReturned = true;
        return feed;
    });

    struct Count : juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++announcements; }
        int announcements = 0;
    } listener;

    checker.addChangeListener (&listener);

    auto processor = std::make_unique<tembra::TembraProcessor>();
    ASSERT_TRUE (checker.checkNow());
    ASSERT_TRUE (entered.wait (20000));

    // The last processor goes: the shutdown returns while the job still waits in its fetch.
    processor.reset();
    EXPECT_EQ (updateJob, nullptr);
    EXPECT_EQ (abandonedJobsRunning(), 1);
    EXPECT_FALSE (fetchReturned);

    // Let go, the job ends on its own, and its late reply changes nothing.
    release.signal();
    ASSERT_TRUE (tembra::test::pumpUntil ([] { return abandonedJobsRunning() == 0; }));
    EXPECT_TRUE (fetchReturned);
    EXPECT_EQ (checker.getState(), updateState::notChecked);
    EXPECT_FALSE (checker.isUpdateAvailable());

    // Anything the job had posted would arrive before this message.
    bool delivered = false;
    juce::MessageManager::callAsync ([&delivered] { delivered = true; });
    ASSERT_TRUE (tembra::test::pumpUntil ([&delivered] { return delivered; }));
    checker.dispatchPendingMessages();
    EXPECT_EQ (listener.announcements, 0);
    checker.removeChangeListener (&listener);

    // The ended job goes now (the next job or shutdown deletes it), not with the program's statics.
    shutdownAllJobs();
    tembra::test::resetProductFolder();
}

TEST (OnlineJobs, AJobLeftRunningTouchesNoSettingsOnceTheFrameworkHasShutDown)
{
    // Run under the address sanitizer, this shows any use of the settings object after the
    // framework's shutdown has freed it.
    tembra::test::resetProductFolder();
    const auto folder = olvar::platform::productFolder();
    ASSERT_TRUE (folder.createDirectory());
    olvar::settings::getSettings().setValue (olvar::settings::keys::author, "Me");

    // Another instance is writing the settings file, slowly: every settings write waits for it.
    auto slowWriter = std::make_unique<olvar::platform::FileLock> (olvar::platform::FileLock::beside (folder.getChildFile ("settings.xml")), 0);
    ASSERT_TRUE (slowWriter->isHeld());

    // A fetch that does not heed the request to exit; it returns a valid update once let go.
    juce::WaitableEvent release;
    const auto feed = tembra::test::signFeed (R"({"product": "Tembra", "latest": "9.0.0"})");
    UpdateChecker checker (tembra::test::testPublicKey(), [&] (const juce::URL&, const juce::String&, int)
    {
        release.wait (60000);
        return feed;
    });

    auto processor = std::make_unique<tembra::TembraProcessor>();
    ASSERT_TRUE (checker.checkNow());

    // The last processor goes while the job is still busy: the shutdown leaves it running.
    processor.reset();
    EXPECT_EQ (updateJob, nullptr);
    EXPECT_EQ (abandonedJobsRunning(), 1);

    // The framework shuts down, which frees the settings object; the other instance finishes its
    // write while that is under way, so a settings write the job were still in would go on
    // into the object being freed. (The moment only shapes that overlap: nothing is timed.)
    std::thread otherInstance ([&slowWriter]
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
        slowWriter.reset();
    });

    delete new olvar::settings::Releaser();
    otherInstance.join();

    // The job is let go: it ends on its own and changes nothing.
    release.signal();
    ASSERT_TRUE (tembra::test::pumpUntil ([] { return abandonedJobsRunning() == 0; }));
    EXPECT_EQ (checker.getState(), updateState::notChecked);
    EXPECT_FALSE (checker.isUpdateAvailable());

    shutdownAllJobs();
    tembra::test::resetProductFolder();
}
