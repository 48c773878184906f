#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace olvar::online
{
    /** One online task on its own thread, named after the product plus " online". */
    class Job : public juce::Thread
    {
    public:
        explicit Job (std::function<void()> taskToRun);
        ~Job() override;

        void run() override;

    private:
        std::function<void()> task;
    };

    /** Process-wide count of live plug-in processors. */
    extern std::atomic<int> liveProcessorCount;

    /** The job slot of the update check. */
    extern std::unique_ptr<Job> updateJob;

    /** Starts the task on a new thread in the slot; false when a job still runs there (the task
        is then dropped without running). Before the first job of the process starts, the
        library is kept loaded for good (platform/LibraryPin.h): a job's thread is the
        framework's, which cannot be joined, so nothing tells when it has left the library's code
        even after its job has ended. */
    bool runJob (std::unique_ptr<Job>& slot, std::function<void()> task);

    /** True while the slot holds a job whose thread runs. */
    bool isJobRunning (const std::unique_ptr<Job>& slot);

    /** How long the last processor's shutdown waits, in all, for the background threads to end
        (the online jobs and the editors' picture preloads together); also shutdownAllJobs's
        wait when it is given no deadline. */
    inline constexpr int shutdownWaitMs = 1000;

    /** Runs step on the calling job's thread unless its job was asked to exit; false when it
        was (step did not run). A shutdown asks the jobs to exit only between such steps: once
        it has asked, no job runs one, so a step may touch what the shutdown frees afterwards
        (the message thread's objects, the settings). Keep steps short: the shutdown waits for
        one that runs. On a thread that is no job, step just runs. */
    bool unlessAskedToExit (const std::function<void()>& step);

    /** Empties every slot, waiting on the calling thread until the deadline at most. Every job is
        asked to exit first, which makes an open HTTP fetch cancel itself on a thread of its own
        (the cancel may wait on the network, the caller never does). A job that has ended is
        deleted. A job still running at the deadline is left to finish on its own: its thread
        object is kept (never deleted while it runs; a later runJob or shutdown deletes it once
        it has ended); the library stays loaded for it (runJob pinned it), so it never runs in
        unloaded code. A job left running touches nothing shared: after its fetch it stops, and
        what it records and announces goes through unlessAskedToExit (the update check does
        both). */
    void shutdownAllJobs (std::chrono::steady_clock::time_point deadline);

    /** The milliseconds left until deadline; 0 once it has passed. */
    int millisecondsUntil (std::chrono::steady_clock::time_point deadline);

    /** shutdownAllJobs with a deadline shutdownWaitMs from now. */
    void shutdownAllJobs();

    /** Jobs left running by a shutdown that have not ended yet. */
    int abandonedJobsRunning();
}

/** Called by every processor's destructor: lowers the live count and, with the last processor,
    stops the process-wide background work: the online job threads and the editors' picture
    preload threads, all asked to stop and waited for until one deadline, shutdownWaitMs from
    the call. A thread that outlives the deadline keeps the library loaded (see shutdownAllJobs). */
void shutdownOnlineThreads();
