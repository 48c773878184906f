#include "editor/AssetPreload.h"

#include "editor/SharedAssets.h"

#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

namespace tembra::ui::AssetPreload
{
    namespace
    {
        struct Worker
        {
            std::thread thread;
            bool finished = false;
        };

        /** Every preload thread of the process. A stop request raises the generation: a thread stops
            when the generation it started in is over, so later threads are not affected. */
        struct Registry
        {
            std::mutex lock;
            std::condition_variable changed;
            std::list<Worker> workers;
            int active = 0;
            unsigned generation = 0;

            // Joins the threads that have finished (only the end of their thread function remains).
            void reapFinished()
            {
                for (auto it = workers.begin(); it != workers.end();)
                {
                    if (it->finished)
                    {
                        if (it->thread.joinable())
                            it->thread.join();
                        it = workers.erase (it);
                    }
                    else
                    {
                        ++it;
                    }
                }
            }
        };

        /** Made on first use; freed when the library is unloaded (or the process ends) while no
            preload thread runs. A thread that still runs then (a host that unloads without
            releasing its processors) keeps the registry for good: it still finds it, and no
            joinable std::thread is ever destroyed, which would end the process. */
        struct RegistryOwner
        {
            Registry* const registry = new Registry();

            ~RegistryOwner()
            {
                {
                    const std::lock_guard<std::mutex> guard (registry->lock);

                    if (registry->active > 0)
                        return;

                    registry->reapFinished();
                }

                delete registry;
            }
        };

        Registry& registry()
        {
            static RegistryOwner owner;
            return *owner.registry;
        }
    }

    bool launchTask (Task task)
    {
        auto& r = registry();
        std::unique_lock<std::mutex> guard (r.lock);
        r.reapFinished();

        const auto startedIn = r.generation;
        auto& worker = r.workers.emplace_back();

        try
        {
            worker.thread = std::thread ([&r, &worker, startedIn, task = std::move (task)]
            {
                const std::function<bool()> shouldStop = [&r, startedIn]
                {
                    const std::lock_guard<std::mutex> g (r.lock);
                    return r.generation != startedIn;
                };

                task (shouldStop);

                const std::lock_guard<std::mutex> g (r.lock);
                worker.finished = true;
                --r.active;
                r.changed.notify_all();
            });
        }
        catch (const std::system_error&)
        {
            r.workers.pop_back();
            return false;
        }

        ++r.active;
        return true;
    }

    bool launch (std::shared_ptr<SharedAssets> assets, int character)
    {
        if (assets == nullptr)
            return false;

        return launchTask ([assets = std::move (assets), character] (const std::function<bool()>& shouldStop) mutable
        {
            assets->preload (character, shouldStop);
            // Let go of the cache here, while the thread is still counted.
            assets.reset();
        });
    }

    int running()
    {
        auto& r = registry();
        const std::lock_guard<std::mutex> guard (r.lock);
        return r.active;
    }

    void requestStop()
    {
        auto& r = registry();
        const std::lock_guard<std::mutex> guard (r.lock);
        ++r.generation;
    }

    bool waitForAll (int timeoutMs)
    {
        auto& r = registry();
        std::unique_lock<std::mutex> guard (r.lock);
        const bool done = r.changed.wait_for (guard, std::chrono::milliseconds (std::max (timeoutMs, 0)),
                                              [&r] { return r.active == 0; });
        r.reapFinished();
        return done;
    }

    bool stopAll (int timeoutMs)
    {
        requestStop();
        return waitForAll (timeoutMs);
    }
}
