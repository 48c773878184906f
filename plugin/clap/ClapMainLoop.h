#pragma once

#include "plugin/clap/ClapAbi.h"
#include "plugin/clap/JuceSession.h"

#include <vector>

namespace tembra::clap
{
    /** The host's main loop, used the CLAP way: periodic timers (timer-support) and file
        descriptors watched by the host (posix-fd-support), which call the plug-in back on the
        main thread. A host may offer these and never answer request_callback (qtractor 0.9.31
        does so), so whatever must happen on the main thread while the host is left to itself
        runs on them where they are offered:

        - the editor's loop, from gui.create to gui.destroy: on Linux JUCE's descriptors (its
          messages, timers and X11 events) and a timer of editorPeriodMs, or of editorBackupPeriodMs
          where the host watches the descriptors, which then bring everything JUCE waits for; while
          it runs, the JuceSession asks no host for callbacks;
        - the watch, a slow timer from activate to deactivate, on which the glue answers its own
          unanswered requests for a main-thread call and follows up what it waits for from the
          host (a restart after a latency change): the audio thread cannot register timers, so
          without it a latency change from automation, with no editor open, would wait for a
          callback such a host never makes.

        A host's loop may still use a timer's or a descriptor's entry after the plug-in's call
        for it returns (qtractor 0.9.31 writes to the timer's entry, and walks its table of
        timers while it calls them), and a host may call gui.destroy or deactivate from inside
        a call the plug-in makes while the host is in such a callback (a restart done within
        request_restart). So nothing registered is taken away while the host is inside its
        call: while any of our timers is being called, no timer is unregistered, and a
        descriptor is not unregistered from inside its own call. What would go then stays
        registered and idle (its calls do nothing), is taken up again when the same is started
        once more, and goes at the next call that is not inside such a callback
        (releaseIdle), at the latest on destruction.

        The owner passes on_timer and on_fd here and services the main thread when they are its
        own, each inside a HostCallback. Main thread only. */
    class ClapMainLoop
    {
    public:
        static constexpr uint32_t editorPeriodMs = 16;
        static constexpr uint32_t editorBackupPeriodMs = 100;
        static constexpr uint32_t watchPeriodMs = 100;

        ClapMainLoop (const clap_host&, JuceSession&);
        ~ClapMainLoop();

        /** Reads the host's timer-support and posix-fd-support; called once from plug-in init. */
        void connect();

        /** Starts the editor's loop; false when the host offers neither extension or refuses
            both (JUCE then runs on request_callback through the session's watcher). */
        bool startEditorLoop();
        void stopEditorLoop();
        bool editorLoopRuns() const noexcept { return editorTimer != clapInvalidId || ! registeredFds.empty(); }

        /** Starts the watch timer (while the plug-in is active); false when the host offers no timers. */
        bool startWatch();
        void stopWatch();
        bool isWatch (clap_id id) const noexcept { return id != clapInvalidId && id == watchTimer; }

        /** A timer or descriptor of ours in use (not one left idle). */
        bool isOwnTimer (clap_id) const noexcept;
        bool isOwnDescriptor (int fd) const noexcept;

        /** A descriptor left registered and idle; its data is still JUCE's to read. */
        bool isIdleDescriptor (int fd) const noexcept;

        /** Brings the descriptors registered with the host up to JUCE's current set. */
        void syncDescriptors();

        /** Unregisters what was left idle, as far as the host is not inside its call now. */
        void releaseIdle();

        /** Marks the host's call of one of our timers or descriptors for its lifetime. */
        class HostCallback
        {
        public:
            static HostCallback forTimer (ClapMainLoop& loop) { return { loop, -1 }; }
            static HostCallback forDescriptor (ClapMainLoop& loop, int fd) { return { loop, fd }; }
            ~HostCallback();

            HostCallback (const HostCallback&) = delete;
            HostCallback& operator= (const HostCallback&) = delete;

        private:
            HostCallback (ClapMainLoop&, int fd);   // a timer's for a negative fd

            ClapMainLoop& loop;
            const int fd;
        };

    private:
        struct IdleTimer
        {
            clap_id id;
            uint32_t periodMs;
        };

        bool registerTimer (uint32_t periodMs, clap_id&);
        void unregisterTimer (uint32_t periodMs, clap_id&);
        bool registerDescriptor (int fd);
        void unregisterDescriptor (int fd);
        bool insideCallbackOf (int fd) const noexcept;

        const clap_host& host;
        JuceSession& session;
        const clap_host_timer_support* hostTimers = nullptr;
        const clap_host_posix_fd_support* hostDescriptors = nullptr;

        clap_id editorTimer = clapInvalidId;
        uint32_t editorTimerPeriodMs = editorPeriodMs;   ///< the period editorTimer was registered with
        clap_id watchTimer = clapInvalidId;
        std::vector<int> registeredFds;
        int syncedGeneration = -1;
        bool editorLoopWanted = false;
        bool loopAnnounced = false;

        // The host's calls under way (they may nest: a host may run its loop while it waits
        // inside a call of ours), and what was left registered meanwhile.
        int timerCallbacks = 0;
        std::vector<int> descriptorCallbacks;
        std::vector<IdleTimer> idleTimers;
        std::vector<int> idleFds;

        ClapMainLoop (const ClapMainLoop&) = delete;
        ClapMainLoop& operator= (const ClapMainLoop&) = delete;
    };
}
