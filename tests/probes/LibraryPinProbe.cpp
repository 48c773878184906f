// A stand-in for the plug-in's shared library in the library pin test: the pin and the online jobs
// linked into a module that, like Tembra.clap, binds everything inside itself and exports only
// what the test calls.
#include "platform/LibraryPin.h"
#include "services/online/OnlineJobs.h"

#include <chrono>
#include <thread>

extern "C" __attribute__ ((visibility ("default"))) int tembraPinLibrary()
{
    return olvar::platform::keepLibraryLoaded() ? 1 : 0;
}

// Runs a job that ends at once, waits until its slot says it has ended and deletes it: 1 when it
// ran, 0 otherwise.
extern "C" __attribute__ ((visibility ("default"))) int tembraRunJobToItsEnd()
{
    std::unique_ptr<olvar::online::Job> slot;
    std::atomic<bool> ran { false };

    if (! olvar::online::runJob (slot, [&ran] { ran = true; }))
        return 0;

    while (olvar::online::isJobRunning (slot))
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    slot.reset();
    return ran ? 1 : 0;
}
