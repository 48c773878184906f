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
        posted messages, timer callbacks and X11 window events behind file descriptors, and
        dispatch() runs the ready JUCE callbacks on the main thread. Two ways lead there:

        - A host that offers timer-support or posix-fd-support runs an open editor's loop itself
          (ClapMainLoop): its timer and JUCE's descriptors, which the session lists, call the
          instance back and the instance dispatches. While any such loop runs, that is enough.
        - Otherwise the session watches the descriptors on a small thread of its own; when one
          becomes readable it asks a live instance's host for a main-thread callback
          (clap_host::request_callback), and the instance's on_main_thread dispatches. The
          watcher never runs JUCE code itself. */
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

        /** JUCE's file descriptors, which a host's main loop may watch for dispatch(). Main thread. */
        std::vector<int> descriptors() const;

        /** Changes whenever JUCE's set of descriptors changes. Any thread. */
        int descriptorsGeneration() const noexcept { return generation.load(); }

        /** A host's main loop now dispatches for JUCE (while an editor is open), or stopped doing
            so: while any such loop runs, the watcher asks no host for callbacks. Main thread. */
        void hostLoopStarted();
        void hostLoopStopped();

        JuceSession (const JuceSession&) = delete;
        JuceSession& operator= (const JuceSession&) = delete;

    private:
        JuceSession();

        juce::ScopedJuceInitialiser_GUI juceInitialiser;
        std::atomic<int> generation { 0 };
        int hostLoops = 0;   // main thread

        struct Watcher;
        std::unique_ptr<Watcher> watcher;
    };
}
