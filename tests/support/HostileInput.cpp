/*
 * Runs readers where a crash, a deep recursion or a hang is told apart from a plain failed check:
 * on a thread with a chosen stack and a time limit, or, off Windows, in a forked child whose
 * small-stack thread gives the exit code. It also builds the deep-nesting texts and chunks fed to
 * them. A child has its deadline fixed when started and is then polled until it exits, is killed
 * by a signal or passes the deadline.
 */
#include "support/HostileInput.h"

#include <chrono>
#include <iostream>
#include <thread>

#if ! JUCE_WINDOWS
 #include <pthread.h>
 #include <signal.h>
 #include <sys/wait.h>
 #include <unistd.h>
#endif

namespace tembra::test
{
    namespace
    {
        struct SmallStackThread : juce::Thread
        {
            SmallStackThread (std::function<void()> w, size_t stackBytes)
                : juce::Thread ("hostile input", stackBytes), work (std::move (w))
            {
            }

            void run() override
            {
                work();
                // Signalled after work returns, so the caller can time the work apart from the
                // thread's exit.
                done.signal();
            }

            std::function<void()> work;
            juce::WaitableEvent done;
        };

       #if ! JUCE_WINDOWS
        struct ChildWork
        {
            std::function<int()> work;
            int result = 1;
        };

        void* runChildWork (void* argument)
        {
            auto* child = static_cast<ChildWork*> (argument);
            child->result = child->work();
            return nullptr;
        }
       #endif
    }

    bool finishesOnSmallStack (std::function<void()> work, int timeLimitMs, size_t stackBytes)
    {
        SmallStackThread thread (std::move (work), stackBytes);

        if (! thread.startThread())
            return false;

        const bool inTime = thread.done.wait (timeLimitMs);

        if (! inTime)
            std::cerr << "Hostile input still being read after " << timeLimitMs << " ms: waiting for the reader to end" << std::endl;

        // Joined even past the time limit, since the thread object and its work live in this
        // frame.
        thread.waitForThreadToExit (-1);
        return inTime;
    }

    juce::String openBrackets (int levels)
    {
        return juce::String::repeatedString ("[", levels);
    }

    juce::String nestedElements (int levels)
    {
        return juce::String::repeatedString ("<a>", levels) + juce::String::repeatedString ("</a>", levels);
    }

    juce::MemoryBlock chunkOfText (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        // The byte count of the UTF-8 text, not its length in characters: "é" counts 2.
        out.writeInt ((int) xmlText.getNumBytesAsUTF8());
        out << xmlText;
        // The text goes out without a terminator, so the zero byte is added here.
        out.writeByte (0);
        out.flush();
        return block;
    }

   #if ! JUCE_WINDOWS
    Child startChildProcess (std::function<int()> work, int timeLimitMs)
    {
        Child child;
        // Set before forking, so the limit also covers the fork itself.
        child.deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeLimitMs);
        child.pid = fork();

        if (child.pid == 0)
        {
            ChildWork inChild { std::move (work) };
            pthread_attr_t attributes;
            pthread_attr_init (&attributes);
            pthread_attr_setstacksize (&attributes, smallStackBytes);
            pthread_t thread;

            // 98 marks a child whose thread could not be made; _exit ends the child without
            // running the destructors or exit handlers it copied from the parent.
            if (pthread_create (&thread, &attributes, runChildWork, &inChild) != 0)
                _exit (98);

            pthread_join (thread, nullptr);
            _exit (inChild.result);
        }

        return child;
    }

    ChildEnd waitForChildProcess (const Child& child)
    {
        ChildEnd end;

        // A failed fork leaves pid at -1, and the result then reports neither finished nor
        // timedOut.
        if (child.pid < 0)
            return end;

        int status = 0;

        for (;;)
        {
            if (waitpid (child.pid, &status, WNOHANG) == child.pid)
                break;

            if (std::chrono::steady_clock::now() > child.deadline)
            {
                // Killed at the deadline, then waited for without WNOHANG so the child is reaped.
                kill (child.pid, SIGKILL);
                waitpid (child.pid, &status, 0);
                end.timedOut = true;
                return end;
            }

            // Polls rather than blocking, so the deadline is checked every 200 µs.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        if (WIFEXITED (status))
        {
            end.finished = true;
            end.exitCode = WEXITSTATUS (status);
        }
        else if (WIFSIGNALED (status))
        {
            end.signal = WTERMSIG (status);
        }

        return end;
    }

    ChildEnd runInChildProcess (std::function<int()> work, int timeLimitMs)
    {
        return waitForChildProcess (startChildProcess (std::move (work), timeLimitMs));
    }
   #endif
}
