#pragma once

// Hostile outside text and the ways to run a reader on it: on a thread with a small stack (a host
// may call the plug-in on one), with a time limit, or in a child process of its own (the fuzz
// tests), so that a crash or a hang shows as a failed check instead of taking the tests down.
// The time limit finds hangs, it does not measure speed: it is generous enough for a sanitizer
// build, which runs many times slower.
#include <juce_core/juce_core.h>

#include <chrono>
#include <functional>

namespace tembra::test
{
    /** The stack of the threads hostile input is read on: 256 KiB. */
    inline constexpr size_t smallStackBytes = 256 * 1024;

    /** The time a reader may take over one hostile input before it counts as hanging: 2 minutes. */
    inline constexpr int hangLimitMs = 120000;

    /** Runs work on a new thread with a small stack and waits for it; false when it did not end
        within the time limit. A thread past the limit is still waited for (it uses what the test
        and the process own), so a reader that never ends holds the test until ctest's time-out;
        the time-out is reported on stderr at once. A stack overflow crashes the test. */
    bool finishesOnSmallStack (std::function<void()> work, int timeLimitMs = hangLimitMs, size_t stackBytes = smallStackBytes);

    /** `levels` opening brackets "[" with nothing after them. */
    juce::String openBrackets (int levels);

    /** `levels` nested elements <a><a>...</a></a> (closed, so only the nesting is wrong). */
    juce::String nestedElements (int levels);

    /** The text in the framework's binary chunk layout (magic number, length, UTF-8, a zero
        byte), made without parsing it. */
    juce::MemoryBlock chunkOfText (const juce::String& xmlText);

    // Child processes are forked: Linux only (the fuzz tests that use them run in the Linux build).

    /** How a child process ended. */
    struct ChildEnd
    {
        bool finished = false;   ///< it exited by itself within the time limit
        int exitCode = -1;       ///< its exit code when it finished
        int signal = 0;          ///< the signal that ended it, when one did
        bool timedOut = false;   ///< it was killed at the time limit
    };

    /** A child process started by startChildProcess, with the time it must end by. */
    struct Child
    {
        int pid = -1;
        std::chrono::steady_clock::time_point deadline;
    };

    /** Forks and runs work in the child on a thread with a small stack; the child ends with
        work's result as exit code. The child has only the forking thread's copy of the process:
        work should touch files and the code under test, not timers or other threads of the
        parent. */
    Child startChildProcess (std::function<int()> work, int timeLimitMs = hangLimitMs);

    /** Waits for the child until its deadline, then kills it. */
    ChildEnd waitForChildProcess (const Child& child);

    /** startChildProcess, then waitForChildProcess. */
    ChildEnd runInChildProcess (std::function<int()> work, int timeLimitMs = hangLimitMs);
}
