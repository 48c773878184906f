#pragma once

#include <juce_core/juce_core.h>

namespace olvar::platform
{
    /** An exclusive lock held on a lock file, shared by every process of the user (and every
        object of this process) that locks the same file: for the read, merge and replace of a
        file that several plug-in instances write, so that no instance writes over what another
        has just written.

        The lock is the operating system's (a lock on the open file itself: fcntl's lock of an
        open file on Linux, LockFileEx on Windows), so the holder's end, crashed or not, releases
        it. The lock file is created when missing, with its folder, and never removed: removing
        it would let two lockers hold two different files.

        Where no lock can be had at all (the lock file cannot be made, or its file system has no
        locks), there is nothing to wait for: see timedOut().

        Waiting is bounded: a locker polls until it holds the lock or the time is up. A locker
        that finds others already waiting lets them go first (it waits a little before its first
        try), so that an instance that writes one change after another cannot keep another out
        for long.

        Not reentrant: a thread that locks the same file twice waits for itself until the time is
        up. Any thread; the object is used by the thread that made it. */
    class FileLock
    {
    public:
        /** How long the writers of the product's shared files wait for the lock: a write takes a
            few milliseconds, one on slow storage may take a second. */
        static constexpr int writersWaitMs = 2000;

        /** Waits up to timeoutMs for the lock on lockFile. */
        FileLock (const juce::File& lockFile, int timeoutMs);

        /** Releases the lock when it is held. */
        ~FileLock();

        /** True when this object holds the lock. */
        bool isHeld() const noexcept { return held; }

        /** True when another locker kept the lock for the whole wait: the caller must not write.
            False when this object holds the lock, and also when no lock can be had on the file at
            all (it cannot be made, or its file system has no locks): then no one holds one, and
            the caller writes as it would without. */
        bool timedOut() const noexcept { return busy; }

        /** The lock file of a file that several instances write: beside it, its name plus ".lock". */
        static juce::File beside (const juce::File& file);

    private:
        bool held = false, busy = false;

       #if JUCE_WINDOWS
        void* handle = nullptr;
       #else
        int fd = -1;
       #endif

        JUCE_DECLARE_NON_COPYABLE (FileLock)
    };
}
