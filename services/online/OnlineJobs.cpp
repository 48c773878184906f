#include "services/online/OnlineJobs.h"
#include "plugin/ProductInfo.h"

namespace olvar::online
{
    std::atomic<int> liveProcessorCount { 0 };
    std::unique_ptr<Job> updateJob;

    namespace
    {
        std::mutex& jobLock()
        {
            static std::mutex lock;
            return lock;
        }
    }

    Job::Job (std::function<void()> taskToRun)
        : juce::Thread (juce::String (tembra::product::name) + " online"),
          task (std::move (taskToRun))
    {
    }

    Job::~Job()
    {
        stopThread (6000);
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
            slot->stopThread (100);

        auto job = std::make_unique<Job> (std::move (task));
        std::swap (slot, job);
        job.reset();
        slot->startThread();
        return true;
    }

    void shutdownAllJobs()
    {
        const std::lock_guard<std::mutex> guard (jobLock());

        for (auto* slot : { &updateJob })
        {
            if (*slot != nullptr)
            {
                (*slot)->stopThread (6000);
                slot->reset();
            }
        }
    }
}

void shutdownOnlineThreads()
{
    if (olvar::online::liveProcessorCount.fetch_sub (1) != 1)
        return;

    olvar::online::shutdownAllJobs();
}
