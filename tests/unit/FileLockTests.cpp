// The lock on a shared file: two lockers in one process exclude each other as two processes do (a
// VST3 and a CLAP instance in one host), a locker waits for the holder within its time and gives
// up after it, and where no lock file can be made there is nothing to wait for. Between processes:
// the two-process tests of the preset library and the settings store.
#include "platform/FileLock.h"
#include "support/WaitLimit.h"

#include <gtest/gtest.h>

#include <thread>

using olvar::platform::FileLock;

TEST (FileLock, LockersInOneProcessWaitForEachOtherWithinTheirTime)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tembra-file-lock", {});
    ASSERT_TRUE (folder.createDirectory());
    const auto lockFile = FileLock::beside (folder.getChildFile ("shared.json"));
    EXPECT_EQ (lockFile, folder.getChildFile ("shared.json.lock"));

    {
        auto first = std::make_unique<FileLock> (lockFile, 0);
        ASSERT_TRUE (first->isHeld());
        EXPECT_FALSE (first->timedOut());

        // Held by another object: a short wait ends without it.
        const FileLock impatient (lockFile, 20);
        EXPECT_FALSE (impatient.isHeld());
        EXPECT_TRUE (impatient.timedOut());

        // Let go while another waits: the waiter has it.
        std::thread release ([&first]
        {
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
            first.reset();
        });

        const FileLock patient (lockFile, tembra::test::waitLimitMs);
        release.join();
        EXPECT_TRUE (patient.isHeld());
    }

    EXPECT_TRUE (FileLock (lockFile, 0).isHeld());

    // No lock file can be made inside a plain file: no one can hold a lock there.
    ASSERT_TRUE (folder.getChildFile ("plain").replaceWithText ("a file"));
    const FileLock nowhere (folder.getChildFile ("plain").getChildFile ("shared.json.lock"), tembra::test::waitLimitMs);
    EXPECT_FALSE (nowhere.isHeld());
    EXPECT_FALSE (nowhere.timedOut());

    folder.deleteRecursively();
}
