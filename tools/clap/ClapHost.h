#pragma once

// A small CLAP host of ours for the tools and tests: loads a .clap file with dlopen exactly as a
// host does, offers the host extensions Tembra.clap asks for (with counters of every call), and
// drives one plug-in instance: main-thread callbacks, parameters, processing with events and
// state through byte streams. For the editor it can also run a main loop as a GUI host does: the
// plug-in's timers (timer-support) and file descriptors (posix-fd-support), and it can behave as
// some real hosts do: never answer request_callback, drop restart requests, restart the plug-in
// (and close its editor) within the restart request. It watches the rules a host's loop relies
// on: no timer of the plug-in's is registered or unregistered while the host calls its timers,
// no descriptor is unregistered inside its own call.

#include "plugin/clap/ClapAbi.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tembra::clap_hosting
{
    class Instance;

    /** A .clap module: dlopen, clap_entry, init; deinit and dlclose on destruction. */
    class Module
    {
    public:
        static std::unique_ptr<Module> open (const std::string& path, std::string& error);
        ~Module();

        const clap_plugin_entry& entry() const { return *entryPoint; }
        const clap_plugin_factory* factory() const { return pluginFactory; }

    private:
        Module() = default;

        void* handle = nullptr;
        const clap_plugin_entry* entryPoint = nullptr;
        const clap_plugin_factory* pluginFactory = nullptr;
        bool initialised = false;
    };

    /** The host object handed to the plug-in, with a count of each call it receives. */
    class Host
    {
    public:
        Host();

        const clap_host* get() const { return &host; }

        /** Which thread counts as the audio thread for thread-check (the creating thread until set). */
        void setAudioThread (std::thread::id id) { audioThread = id; }

        bool onMainThread() const { return std::this_thread::get_id() == mainThread; }
        bool onAudioThread() const { return std::this_thread::get_id() == audioThread.load(); }

        // What the host offers and how it answers; set before the instance is created.
        bool offerThreadCheck = true;
        bool offerTimerSupport = false;         // clap.timer-support
        bool offerFdSupport = false;            // clap.posix-fd-support
        bool answerCallbacks = true;            // false: request_callback is counted, never answered
        int restartsToDrop = 0;                 // the first restart requests are counted and ignored
        bool dropRestartsWhileProcessing = false;   // as a host that ignores a request mid-cycle
        bool restartsWithinRequest = false;     // a restart request it accepts on the main thread
                                                // is done before request_restart returns
        bool closesEditorOnRestart = false;     // and gui.destroy comes first there

        std::atomic<int> restartRequests { 0 }, processRequests { 0 }, callbackRequests { 0 };
        std::atomic<int> flushRequests { 0 }, rescans { 0 }, latencyChanges { 0 }, dirtyMarks { 0 };
        std::atomic<int> resizeRequests { 0 };
        std::atomic<int> timerRegistrations { 0 }, fdRegistrations { 0 };
        std::atomic<bool> callbackPending { false };
        std::atomic<bool> flushPending { false };
        std::atomic<bool> restartPending { false };     // a restart request the host accepted
        std::atomic<bool> processing { false };         // inside the plug-in's process call

        /** A periodic timer the plug-in registered. Main thread. */
        struct Timer
        {
            clap_id id = clapInvalidId;
            uint32_t periodMs = 0;
            std::chrono::steady_clock::time_point due;
        };

        std::vector<Timer> timers;
        std::map<int, clap_posix_fd_flags> descriptors;   // the plug-in's, with what it watches
        clap_id nextTimerId = 1;

        /** What the plug-in did against the rules of the host's loop, each as a sentence. A real
            host's loop may go on with a timer's entry after on_timer returns and walk its table
            of timers while it calls them (qtractor 0.9.31 does both), or delete a descriptor's
            watcher under its own call. onRuleBreak, when set, hears of each as it happens. */
        std::vector<std::string> ruleBreaks;
        std::function<void (const std::string&)> onRuleBreak;

        bool inTimerLoop = false;                 // calling the plug-in's timers
        clap_id timerUnderWay = clapInvalidId;    // the one whose on_timer runs
        int descriptorUnderWay = -1;              // the one whose on_fd runs
        Instance* instance = nullptr;             // the instance made on this host, while it lives

        void breakRule (const std::string& what);

        /** True when the calling thread is the host's main thread (the creating thread). */
        bool isMainThread() const { return onMainThread(); }

    private:
        clap_host host {};
        std::thread::id mainThread;
        std::atomic<std::thread::id> audioThread {};
    };

    /** Input events in time order, owned by the list. */
    class InputEvents
    {
    public:
        InputEvents();

        void addValue (uint32_t time, clap_id id, double value);
        void addRaw (const void* event, uint32_t size);   // any bytes starting with a header
        void clear() { storage.clear(); offsets.clear(); }

        const clap_input_events* get() const { return &list; }

    private:
        clap_input_events list {};
        std::vector<unsigned char> storage;
        std::vector<size_t> offsets;
    };

    /** Output events as the plug-in pushes them. */
    class OutputEvents
    {
    public:
        struct Event
        {
            uint16_t type = 0;
            clap_id id = clapInvalidId;
            double value = 0.0;
        };

        OutputEvents();

        const clap_output_events* get() const { return &list; }

        std::vector<Event> events;
        int refuseAfter = -1;   // >= 0: accept only this many, then refuse

    private:
        clap_output_events list {};
    };

    /** One plug-in instance of a module, created and initialised; destroyed with this object. */
    class Instance
    {
    public:
        static std::unique_ptr<Instance> create (const Module&, Host&, const char* pluginId, std::string& error);
        ~Instance();

        const clap_plugin* plugin() const { return p; }

        template <typename Extension>
        const Extension* extension (const char* id) const
        {
            return static_cast<const Extension*> (p->get_extension (p, id));
        }

        /** Calls on_main_thread while the host has been asked for a callback (and answers). */
        void pumpMainThread();

        /** One round of a GUI host's main loop: waits up to maxWaitMs (less when a timer is due
            sooner) for one of the plug-in's descriptors, then calls on_fd for each ready one,
            on_timer for each due timer and on_main_thread when asked for (and answering). */
        void runMainLoop (int maxWaitMs = 0);

        /** When the host accepted a restart request: deactivates and activates again with the
            same figures, as a host does between its processing cycles. True when it restarted. */
        bool restartIfRequested();

        /** How often it restarted so (here or within a restart request). */
        int restarts() const { return restartCount; }

        /** A parameter's CLAP id by its name; clapInvalidId when there is none. */
        clap_id parameterId (const std::string& name) const;

        /** Sets parameter values through params.flush (inactive: on this, the main thread). */
        void flushValues (const std::vector<std::pair<clap_id, double>>& values, OutputEvents* out = nullptr);

        bool activate (double sampleRate, uint32_t maxFrames);
        void deactivate();

        /** Processes one block: stereo main in/out, optional stereo sidechain (may be empty). */
        clap_process_status process (const std::vector<std::vector<float>>& in, const std::vector<std::vector<float>>& sidechain,
                                     std::vector<std::vector<float>>& out, uint32_t offset, uint32_t frames,
                                     const InputEvents* events = nullptr, OutputEvents* outEvents = nullptr);

        /** The state through a stream moving at most chunk bytes per call. */
        bool saveState (std::vector<unsigned char>& bytes, uint64_t chunk = 1u << 20) const;
        bool loadState (const std::vector<unsigned char>& bytes, uint64_t chunk = 1u << 20) const;

        uint32_t latency() const;

    private:
        Instance() = default;

        Host* host = nullptr;
        const clap_plugin* p = nullptr;
        bool active = false;
        bool processing = false;
        double activeSampleRate = 0.0;
        uint32_t activeMaxFrames = 0;
        int restartCount = 0;
    };
}
