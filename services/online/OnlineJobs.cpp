#include "services/online/OnlineJobs.h"
#include "editor/AssetPreload.h"
#include "platform/LibraryPin.h"
#include "plugin/ProductInfo.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <mutex>
#include <vector>

namespace olvar::online
{
    std::atomic<int> liveProcessorCount { 0 };
    std::unique_ptr<Job> updateJob;

    namespace
    {
        constexpr int finishedJobStopMs = 100;
        constexpr int shutdownStopMs = 6000;

        std::mutex& jobLock()
        {
            static std::mutex lock;
            return lock;
        }

        // Held while a job runs a step that touches shared objects, and while a shutdown asks the
        // jobs to exit: the two never overlap. Taken after the job lock, never before it.
        std::mutex& exitGate()
        {
            static std::mutex gate;
            return gate;
        }

        // A job's thread is the framework's, which lets go of its thread object and then still
        // returns through this library: no thread of it can be joined, so nothing tells when it
        // has left the library's code. The library is pinned before the first one starts.
        void pinBeforeTheFirstJob()
        {
            static std::once_flag pinned;
            std::call_once (pinned, [] { platform::keepLibraryLoaded(); });
        }

        // Every job slot of the program.
        std::unique_ptr<Job>* const allSlots[] = { &updateJob };

        /*  Jobs that a shutdown left running, guarded by the job lock. A running one is never
            deleted (its thread object must outlive the thread); one that has ended is deleted by
            the next runJob or shutdown. Whatever is left when the process ends stays allocated:
            deleting a thread object waits for its thread. */
        struct AbandonedJobs
        {
            std::vector<Job*> jobs;

            void add (std::unique_ptr<Job> job)
            {
                jobs.push_back (job.release());
            }

            void deleteFinished()
            {
                for (auto it = jobs.begin(); it != jobs.end();)
                {
                    if ((*it)->isThreadRunning())
                    {
                        ++it;
                        continue;
                    }

                    delete *it;
                    it = jobs.erase (it);
                }
            }

            int running() const
            {
                int count = 0;

                for (auto* job : jobs)
                    count += job->isThreadRunning() ? 1 : 0;

                return count;
            }
        };

        /** Made on first use; freed when the library is unloaded (or the process ends) with no job
            in it. A job still listed then (one may still be running) keeps it for good. */
        struct AbandonedJobsOwner
        {
            AbandonedJobs* const jobs = new AbandonedJobs();

            ~AbandonedJobsOwner()
            {
                {
                    const std::lock_guard<std::mutex> guard (jobLock());

                    if (! jobs->jobs.empty())
                        return;
                }

                delete jobs;
            }
        };

        AbandonedJobs& abandoned()
        {
            static AbandonedJobsOwner owner;
            return *owner.jobs;
        }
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
        pinBeforeTheFirstJob();

        const std::lock_guard<std::mutex> guard (jobLock());
        abandoned().deleteFinished();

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

    bool unlessAskedToExit (const std::function<void()>& step)
    {
        const std::lock_guard<std::mutex> guard (exitGate());

        if (juce::Thread::currentThreadShouldExit())
            return false;

        step();
        return true;
    }

    int millisecondsUntil (std::chrono::steady_clock::time_point deadline)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (deadline - std::chrono::steady_clock::now()).count();
        return (int) std::clamp (left, (decltype (left)) 0, (decltype (left)) std::numeric_limits<int>::max());
    }

    void shutdownAllJobs()
    {
        shutdownAllJobs (std::chrono::steady_clock::now() + std::chrono::milliseconds (shutdownWaitMs));
    }

    void shutdownAllJobs (std::chrono::steady_clock::time_point deadline)
    {
        const std::lock_guard<std::mutex> guard (jobLock());
        abandoned().deleteFinished();

        // Signal every job before waiting for any, so their fetches all cancel at once. The signal
        // only wakes each fetch's watch, which cancels on its own thread: it returns at once. A job
        // in the middle of a step that touches shared objects finishes the step first.
        {
            const std::lock_guard<std::mutex> gate (exitGate());

            for (auto* slot : allSlots)
            {
                if (*slot != nullptr)
                {
                    (*slot)->signalThreadShouldExit();
                    (*slot)->notify();   // a task waiting on its thread's event wakes to see it
                }
            }
        }

        for (auto* slot : allSlots)
        {
            if (*slot == nullptr)
                continue;

            if ((*slot)->waitForThreadToExit (millisecondsUntil (deadline)))
                slot->reset();
            else
                abandoned().add (std::move (*slot));
        }
    }

    int abandonedJobsRunning()
    {
        const std::lock_guard<std::mutex> guard (jobLock());
        return abandoned().running();
    }
}

void shutdownOnlineThreads()
{
    if (olvar::online::liveProcessorCount.fetch_sub (1) != 1)
        return;

    // The last processor is gone: stop the background threads it may have left running, the online
    // jobs and the editors' picture preloads, before the host may unload the library. One deadline
    // holds for all of them, so the host's thread waits shutdownWaitMs at most. The preloads are
    // asked first, so they wind down while the jobs are stopped. A preload that is still decoding
    // at the deadline runs on in the library, which therefore stays loaded; the job threads have
    // pinned it when the first of them started.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (olvar::online::shutdownWaitMs);

    tembra::ui::AssetPreload::requestStop();
    olvar::online::shutdownAllJobs (deadline);

    if (! tembra::ui::AssetPreload::waitForAll (olvar::online::millisecondsUntil (deadline)))
        olvar::platform::keepLibraryLoaded();
}
