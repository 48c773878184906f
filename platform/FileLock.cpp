#include "platform/FileLock.h"

#include <chrono>
#include <thread>

#if JUCE_WINDOWS
 #include <windows.h>
#else
 #include <cerrno>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace olvar::platform
{
    namespace
    {
        // The lock file's first byte is the lock itself; lockers that wait hold a shared lock on
        // its second byte, which tells a newcomer that it should let them go first.
        constexpr juce::uint32 lockByte = 0;
        constexpr juce::uint32 waitingByte = 1;

        constexpr auto pollInterval = std::chrono::milliseconds (1);

        // Long enough for a waiter's next poll to come while the newcomer stands back.
        constexpr auto courtesy = std::chrono::milliseconds (5);

        enum class Attempt
        {
            taken,      ///< the lock is had
            busy,       ///< another locker has it
            impossible  ///< no lock can be had on this file (a file system without locks)
        };

       #if JUCE_WINDOWS
        using Native = HANDLE;

        Native openLockFile (const juce::File& file)
        {
            const auto h = CreateFileW (file.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
            return h == INVALID_HANDLE_VALUE ? nullptr : h;
        }

        void closeLockFile (Native h)
        {
            CloseHandle (h);
        }

        Attempt lockRange (Native h, juce::uint32 byte, bool exclusive)
        {
            OVERLAPPED at {};
            at.Offset = byte;
            DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;

            if (exclusive)
                flags |= LOCKFILE_EXCLUSIVE_LOCK;

            if (LockFileEx (h, flags, 0, 1, 0, &at) != 0)
                return Attempt::taken;

            const auto error = GetLastError();
            return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Attempt::busy : Attempt::impossible;
        }

        void unlockRange (Native h, juce::uint32 byte)
        {
            OVERLAPPED at {};
            at.Offset = byte;
            UnlockFileEx (h, 0, 1, 0, &at);
        }
       #else
        using Native = int;

        Native openLockFile (const juce::File& file)
        {
            return ::open (file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        }

        void closeLockFile (Native fd)
        {
            ::close (fd);
        }

        // Locks of the open file (not of the process, as plain fcntl locks are): two objects of
        // one process that open the same lock file exclude each other as two processes do.
        Attempt setRange (Native fd, juce::uint32 byte, short type)
        {
            struct flock region {};
            region.l_type = type;
            region.l_whence = SEEK_SET;
            region.l_start = (off_t) byte;
            region.l_len = 1;

            if (::fcntl (fd, F_OFD_SETLK, &region) == 0)
                return Attempt::taken;

            return errno == EAGAIN || errno == EACCES || errno == EINTR ? Attempt::busy : Attempt::impossible;
        }

        Attempt lockRange (Native fd, juce::uint32 byte, bool exclusive)
        {
            return setRange (fd, byte, exclusive ? F_WRLCK : F_RDLCK);
        }

        void unlockRange (Native fd, juce::uint32 byte)
        {
            setRange (fd, byte, F_UNLCK);
        }
       #endif

        // The framework's createDirectory makes a path's folders one after another and stops at
        // the first one that fails, also when another process has just made that one: two
        // processes that make the same new folders at once can both stop short of the last. Each
        // try makes at least one more folder of the path unless something else is wrong.
        void makeFolder (const juce::File& folder)
        {
            for (int attempt = 0; attempt < 8 && ! folder.isDirectory(); ++attempt)
                folder.createDirectory();
        }

        // True when another locker holds the waiting byte (this one does not).
        bool othersWaiting (Native n)
        {
            const auto probe = lockRange (n, waitingByte, true);

            if (probe == Attempt::taken)
                unlockRange (n, waitingByte);

            return probe == Attempt::busy;
        }

        // Polls for the lock until the deadline: taken, busy (the time is up) or impossible.
        Attempt acquire (Native n, std::chrono::steady_clock::time_point deadline)
        {
            bool waiting = false;

            if (othersWaiting (n))
            {
                waiting = lockRange (n, waitingByte, false) == Attempt::taken;
                std::this_thread::sleep_for (courtesy);
            }

            auto attempt = lockRange (n, lockByte, true);

            while (attempt == Attempt::busy && std::chrono::steady_clock::now() < deadline)
            {
                // A newcomer's look at the waiting byte can refuse this for a moment: tried again.
                if (! waiting)
                    waiting = lockRange (n, waitingByte, false) == Attempt::taken;

                std::this_thread::sleep_for (pollInterval);
                attempt = lockRange (n, lockByte, true);
            }

            if (waiting)
                unlockRange (n, waitingByte);

            return attempt;
        }
    }

    FileLock::FileLock (const juce::File& lockFile, int timeoutMs)
    {
        // Without a lock file there is no lock, for anyone: nothing to wait for.
        if (lockFile == juce::File())
            return;

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (juce::jmax (0, timeoutMs));

        makeFolder (lockFile.getParentDirectory());
        const auto n = openLockFile (lockFile);

       #if JUCE_WINDOWS
        if (n == nullptr)
            return;

        handle = n;
       #else
        if (n < 0)
            return;

        fd = n;
       #endif

        const auto attempt = acquire (n, deadline);
        held = attempt == Attempt::taken;
        busy = attempt == Attempt::busy;
    }

    FileLock::~FileLock()
    {
       #if JUCE_WINDOWS
        if (handle == nullptr)
            return;

        if (held)
            unlockRange (handle, lockByte);

        closeLockFile (handle);
       #else
        if (fd < 0)
            return;

        if (held)
            unlockRange (fd, lockByte);

        closeLockFile (fd);
       #endif
    }

    juce::File FileLock::beside (const juce::File& file)
    {
        if (file == juce::File())
            return {};

        return file.getSiblingFile (file.getFileName() + ".lock");
    }
}
