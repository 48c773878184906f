#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tembra::clap
{
    /** JUCE's message manager and its message loop inside a CLAP host.

        The first plug-in instance in the process acquires the session, which creates JUCE's
        message manager on the calling thread (the host's main thread, which so becomes JUCE's
        message thread); the last instance to release it shuts JUCE down again.

        A CLAP host runs its own main loop and knows nothing of JUCE's. On Linux, JUCE keeps its
        posted messages, timer callbacks and X11 window events behind file descriptors. The
        session watches those descriptors on a small thread of its own; when one becomes readable
        it asks a live instance's host for a main-thread callback (clap_host::request_callback),
        and the instance's on_main_thread calls dispatch(), which runs the ready JUCE callbacks on
        the main thread. The watcher never runs JUCE code itself. */
    class JuceSession
    {
    public:
        /** One plug-in instance through which the session reaches a host. */
        struct Client
        {
            virtual ~Client() = default;

            /** Asks the host for an on_main_thread call. Called on the watcher thread. */
            virtual void requestMainThreadCall() = 0;
        };

        /** The process-wide session, created when no instance holds it. Main thread only. */
        static std::shared_ptr<JuceSession> acquire();

        ~JuceSession();

        void addClient (Client&);
        void removeClient (Client&);

        /** Runs JUCE's ready callbacks (messages, timers, window events). Main thread only. */
        void dispatch();

        JuceSession (const JuceSession&) = delete;
        JuceSession& operator= (const JuceSession&) = delete;

    private:
        JuceSession();

        juce::ScopedJuceInitialiser_GUI juceInitialiser;

        struct Watcher;
        std::unique_ptr<Watcher> watcher;
    };
}
