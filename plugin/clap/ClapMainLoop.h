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
        - the follow-up, a slower timer, while the glue waits for the host to do something it
          was asked for (a restart after a latency change), asking again on each tick;
        - the watch, a slow timer from activate to deactivate, on which the glue answers its own
          unanswered requests for a main-thread call: the audio thread cannot register timers,
          so without it a latency change from automation, with no editor open, would wait for a
          callback such a host never makes.

        The owner passes on_timer and on_fd here and services the main thread when they are its
        own. Everything registered is unregistered by the stop calls, at the latest on
        destruction. Main thread only. */
    class ClapMainLoop
    {
    public:
        static constexpr uint32_t editorPeriodMs = 16;
        static constexpr uint32_t editorBackupPeriodMs = 100;
        static constexpr uint32_t followUpPeriodMs = 50;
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

        /** Starts the follow-up timer; false when the host offers no timers. */
        bool startFollowUp();
        void stopFollowUp();
        bool followUpRuns() const noexcept { return followUpTimer != clapInvalidId; }

        /** Starts the watch timer (while the plug-in is active); false when the host offers no timers. */
        bool startWatch();
        void stopWatch();
        bool isWatch (clap_id id) const noexcept { return id != clapInvalidId && id == watchTimer; }

        bool isOwnTimer (clap_id) const noexcept;
        bool isOwnDescriptor (int fd) const noexcept;

        /** Brings the descriptors registered with the host up to JUCE's current set. */
        void syncDescriptors();

    private:
        bool registerTimer (uint32_t periodMs, clap_id&);
        void unregisterTimer (clap_id&);

        const clap_host& host;
        JuceSession& session;
        const clap_host_timer_support* hostTimers = nullptr;
        const clap_host_posix_fd_support* hostDescriptors = nullptr;

        clap_id editorTimer = clapInvalidId;
        clap_id followUpTimer = clapInvalidId;
        clap_id watchTimer = clapInvalidId;
        std::vector<int> registeredFds;
        int syncedGeneration = -1;
        bool editorLoopWanted = false;
        bool loopAnnounced = false;

        ClapMainLoop (const ClapMainLoop&) = delete;
        ClapMainLoop& operator= (const ClapMainLoop&) = delete;
    };
}
