#pragma once

#include "plugin/clap/ClapAbi.h"
#include "plugin/clap/ClapEditorHost.h"
#include "plugin/clap/ClapMainLoop.h"
#include "plugin/clap/ClapOutgoingEvents.h"
#include "plugin/clap/ClapParameters.h"
#include "plugin/clap/JuceSession.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace tembra
{
    class TembraProcessor;
}

namespace tembra::clap
{
    /** One Tembra.clap instance: owns a TembraProcessor and maps the CLAP plug-in calls and
        extensions onto it. Every entry point checks its arguments and its thread, and refuses
        (false, null, an error status) or ignores what it cannot use. */
    class ClapWrapper : private juce::AudioProcessorListener,
                        private JuceSession::Client
    {
    public:
        /** Builds the processor, then the wrapper around it; null when that fails. The first
            instance in the process starts JUCE's message manager on the calling thread. */
        static const clap_plugin* create (const clap_host* host);

        /** The wrapper behind a plug-in object, or null. */
        static ClapWrapper* from (const clap_plugin*) noexcept;

        ~ClapWrapper() override;

        //==============================================================================
        bool init();
        bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
        void deactivate();
        bool startProcessing();
        void stopProcessing();
        void reset();
        clap_process_status process (const clap_process*) noexcept;
        const void* getExtension (const char* id) const;
        void onMainThread();

        // audio-ports and configurable-audio-ports
        uint32_t portCount (bool isInput) const;
        bool portInfo (uint32_t index, bool isInput, clap_audio_port_info&) const;
        bool canApplyPortConfiguration (const clap_audio_port_configuration_request*, uint32_t count) const;
        bool applyPortConfiguration (const clap_audio_port_configuration_request*, uint32_t count);

        // params
        ClapParameters& parameters() noexcept { return params; }
        bool getValue (clap_id, double*) const;
        void flush (const clap_input_events*, const clap_output_events*) noexcept;

        // state
        bool saveState (const clap_ostream*);
        bool loadState (const clap_istream*);

        // latency
        uint32_t latency() const;

        // gui (null unless called on the main thread)
        ClapEditorHost* editorOnMainThread();
        bool createEditor (const char* api, bool isFloating);
        void destroyEditor();

        // timer-support and posix-fd-support
        void onTimer (clap_id);
        void onFd (int fd, clap_posix_fd_flags);

        bool isMainThread() const;

    private:
        ClapWrapper (const clap_host*, std::shared_ptr<JuceSession>, std::unique_ptr<TembraProcessor>);

        struct PortLayout
        {
            int mainInput = 2, mainOutput = 2, sidechain = 2;
        };

        bool layoutFor (const clap_audio_port_configuration_request*, uint32_t count, PortLayout&,
                        juce::AudioProcessor::BusesLayout&) const;
        static juce::AudioProcessor::BusesLayout busesFor (const PortLayout&);

        // Audio routing of one process call.
        struct Route
        {
            float* outputs[2] {};
            const float* inputs[2] {};
            const float* sidechain[2] {};
            bool inputsAliasOtherOutputs = false;
        };

        bool routeFor (const clap_process&, Route&) noexcept;
        void processRange (const Route&, uint32_t offset, uint32_t numFrames) noexcept;
        void applyEvent (const clap_event_header*) noexcept;
        void askForMainThreadCall() noexcept;
        void notifyHostChanges();

        /** What the main thread does whenever the host calls it back (on_main_thread, a timer,
            a descriptor): passes on host values and a latency change, tells the host of a state
            the plug-in loaded itself, asks again for a restart still owed and runs JUCE's ready
            callbacks. Not again while it runs. */
        void serviceMainThread();
        void askForRestartIfDue();

        /** True while the main thread waits for something of the host (a restart after a
            latency change) or for a loaded state to reach the audio thread. */
        bool awaitingHost();

        // juce::AudioProcessorListener
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;
        void sendToHost (uint16_t type, int index, double value);

        // JuceSession::Client
        void requestMainThreadCall() override;

        const clap_host* host;
        clap_plugin clapPlugin {};

        const clap_host_thread_check* hostThreadCheck = nullptr;
        const clap_host_params* hostParams = nullptr;
        const clap_host_state* hostState = nullptr;
        const clap_host_latency* hostLatency = nullptr;
        const clap_host_gui* hostGui = nullptr;

        // Destroyed in reverse order: the editor first, then the processor, JUCE last.
        std::shared_ptr<JuceSession> session;
        ClapMainLoop mainLoop;
        std::unique_ptr<TembraProcessor> processor;
        ClapParameters params;
        bool parametersMapped = false;
        ClapOutgoingEvents outgoing;
        std::unique_ptr<ClapEditorHost> editorHost;

        bool initialised = false;
        bool servicing = false;   // main thread
        std::atomic<bool> active { false };
        std::atomic<bool> processing { false };
        PortLayout ports;

        int blockSize = 0;
        juce::AudioBuffer<float> silence, discard, inputCopy, keyCopy;
        juce::AudioBuffer<float> hostBuffer;
        juce::MidiBuffer noMidi;

        std::atomic<uint32_t> reportedLatency { 0 };
        std::atomic<bool> callbackRequested { false };
        std::atomic<bool> hostDisplayChanged { false };

        // A restart owed to the host since the latency changed while active: asked for on the main
        // thread, again every restartReminderMs until the host reactivates us (a host may drop a
        // request). The audio thread reminds the main thread at the same pace.
        static constexpr uint32_t restartReminderMs = 250;
        std::atomic<bool> restartWanted { false };
        bool restartAsked = false;
        uint32_t restartAskedAtMs = 0;
        int reminderFrames = 0, framesSinceReminder = 0;   // audio thread

        // A state loaded while active takes effect with the next blocks: the watch timer follows
        // it until two blocks have been processed since (a latency change shows then).
        std::atomic<uint32_t> processCalls { 0 };
        bool watchingLoadedState = false;
        uint32_t processCallsAtLoad = 0;
    };
}
