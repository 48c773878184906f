#pragma once

#include <juce_core/juce_core.h>
#include <atomic>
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
        is then dropped without running). */
    bool runJob (std::unique_ptr<Job>& slot, std::function<void()> task);

    /** True while the slot holds a job whose thread runs. */
    bool isJobRunning (const std::unique_ptr<Job>& slot);

    /** How long shutdownAllJobs waits, in all, for the jobs to end. */
    inline constexpr int shutdownWaitMs = 1000;

    /** Empties every slot, waiting on the calling thread for shutdownWaitMs at most. Every job is
        asked to exit first, which makes an open HTTP fetch cancel itself on a thread of its own
        (the cancel may wait on the network, the caller never does). A job that has ended is
        deleted. A job still running at the end of the wait is left to finish on its own: its
        thread object is kept (never deleted while it runs; a later runJob or shutdown deletes it
        once it has ended) and the library is kept loaded until the process ends
        (platform/LibraryPin.h), so the thread never runs in unloaded code. Such a job touches
        nothing shared after its fetch returns: a task reads currentThreadShouldExit() and stops
        (the update check does). */
    void shutdownAllJobs();

    /** Jobs left running by a shutdown that have not ended yet. */
    int abandonedJobsRunning();
}

/** Called by every processor's destructor: lowers the live count and, with the last processor,
    stops the process-wide background work: the online job threads and the editors' picture
    preload threads, each asked to stop and waited for, bounded. A thread that outlives its wait
    keeps the library loaded (see shutdownAllJobs). */
void shutdownOnlineThreads();
