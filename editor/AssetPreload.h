#pragma once

#include <functional>
#include <memory>

namespace tembra::ui
{
    class SharedAssets;

    /** The short-lived background threads that decode an editor's pictures before its first paint.
        They are counted process-wide, so that the last processor's shutdown can stop them before the
        host unloads the library: a thread still decoding in an unloaded library crashes the host. */
    namespace AssetPreload
    {
        /** A preload task; it should return soon after shouldStop() answers true. */
        using Task = std::function<void (const std::function<bool()>& shouldStop)>;

        /** Starts assets->preload (character) on a thread of its own, which holds the cache while it
            runs. False when no thread could be started (the pictures are then decoded when first
            painted). */
        bool launch (std::shared_ptr<SharedAssets> assets, int character);

        /** Starts any preload task on a counted thread (launch uses it). */
        bool launchTask (Task task);

        /** Number of preload threads that have not finished. */
        int running();

        /** Asks every preload thread running now to stop at its next picture; returns at once. */
        void requestStop();

        /** Waits up to timeoutMs for every preload thread to finish; true when none is left. */
        bool waitForAll (int timeoutMs);

        /** requestStop, then waitForAll. */
        bool stopAll (int timeoutMs);
    }
}
