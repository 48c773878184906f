#pragma once

#include "support/WaitLimit.h"

#include <juce_core/juce_core.h>
#include <functional>

namespace tembra::test
{
    /** Runs the message loop until done() holds or the time runs out; false on time-out. */
    bool pumpUntil (const std::function<bool()>& done, int timeoutMs = waitLimitMs);

    /** Releases the process-wide settings file and deletes the product folder, so the next
        getSettings() starts from nothing. Only while no online job runs. */
    void resetProductFolder();
}
