#include "services/online/OnlineJobs.h"
#include "editor/AssetPreload.h"
#include "plugin/ProductInfo.h"

#include <mutex>

namespace olvar::online
{
    std::atomic<int> liveProcessorCount { 0 };
    std::unique_ptr<Job> updateJob;

    namespace
    {
        constexpr int finishedJobStopMs = 100;
        constexpr int shutdownStopMs = 6000;
        constexpr int preloadStopMs = 3000;

        std::mutex& jobLock()
        {
            static std::mutex lock;
            return lock;
        }

        // Every job slot of the program.
        std::unique_ptr<Job>* const allSlots[] = { &updateJob };
    }

    Job::Job (std::function<void()> taskToRun)
        : juce::Thread (juce::String (tembra::product::name) + " online"),
          task (std::move (taskToRun))
    {
    }

    Job::~Job()
    {
        // Asking the thread to exit cancels a fetch it is waiting in before the wait starts.
        stopThread (shutdownStopMs);
    }

    void Job::run()
    {
        if (task)
            task();
    }

    bool runJob (std::unique_ptr<Job>& slot, std::function<void()> task)
    {
        const std::lock_guard<std::mutex> guard (jobLock());

        if (slot != nullptr && slot->isThreadRunning())
            return false;

        if (slot != nullptr)
            slot->stopThread (finishedJobStopMs);

        auto job = std::make_unique<Job> (std::move (task));
        std::swap (slot, job);
        job.reset();
        slot->startThread();
        return true;
    }

    bool isJobRunning (const std::unique_ptr<Job>& slot)
    {
        const std::lock_guard<std::mutex> guard (jobLock());
        return slot != nullptr && slot->isThreadRunning();
    }

    void shutdownAllJobs()
    {
        const std::lock_guard<std::mutex> guard (jobLock());

        // Signal every job before waiting for any, so their fetches are all cancelled at once.
        for (auto* slot : allSlots)
            if (*slot != nullptr)
                (*slot)->signalThreadShouldExit();

        for (auto* slot : allSlots)
        {
            if (*slot != nullptr)
            {
                (*slot)->stopThread (shutdownStopMs);
                slot->reset();
            }
        }
    }
}

void shutdownOnlineThreads()
{
    if (olvar::online::liveProcessorCount.fetch_sub (1) != 1)
        return;

    // The last processor is gone: stop the background threads it may have left running, the online
    // jobs and the editors' picture preloads, before the host may unload the library. The preloads
    // are asked first, so they wind down while the jobs are stopped.
    tembra::ui::AssetPreload::requestStop();
    olvar::online::shutdownAllJobs();
    tembra::ui::AssetPreload::waitForAll (olvar::online::preloadStopMs);
}
