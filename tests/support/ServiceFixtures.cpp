/*
 * Helpers for tests of services that need the message loop or a fresh product folder.
 */
#include "support/ServiceFixtures.h"
#include "platform/ProductFolder.h"
#include "services/SettingsStore.h"

#include <juce_events/juce_events.h>

namespace tembra::test
{
    bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
    {
        auto* messageManager = juce::MessageManager::getInstance();
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

        // done is tested before any pumping, so a condition that already holds returns at once.
        // Otherwise the loop runs in 5 ms slices until done holds or the deadline passes.
        while (! done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;

            messageManager->runDispatchLoopUntil (5);
        }

        return true;
    }

    void resetProductFolder()
    {
        // What the framework's shutdown does to the settings file object.
        delete new olvar::settings::Releaser();
        olvar::platform::productFolder().deleteRecursively();
    }
}
