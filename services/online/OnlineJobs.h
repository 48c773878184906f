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

    /** Stops and deletes the job in every slot. Every job is asked to exit first, which cancels
        its open HTTP stream, then each is given up to 6000 ms to end. */
    void shutdownAllJobs();
}

/** Called by every processor's destructor: lowers the live count and, with the last processor,
    stops the process-wide background work: the online job threads and the editors' picture
    preload threads, each asked to stop and waited for, bounded. */
void shutdownOnlineThreads();
