/*
 * Presents the processor to a CLAP host as a plug-in object: the C function tables forward host
 * calls, through the plug-in's plugin_data, to one ClapWrapper, which checks the lifecycle (init,
 * then activate, then start processing) and the calling thread. process splits each host block at
 * event times and at the prepared block size, applies parameter events without locking and hands
 * queued editor events to the host. Work that needs the main thread (listener notification,
 * latency changes, restart requests, rescans) is flagged and done later in serviceMainThread.
 * State is the processor's own chunk followed by a bypass trailer. A thread-local guard keeps
 * changes the wrapper makes itself from being echoed back to the host.
 */
#include "plugin/clap/ClapWrapper.h"
#include "plugin/clap/ClapDescriptor.h"
#include "plugin/clap/ClapText.h"
#include "engine/TembraProcessor.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace tembra::clap
{
    namespace
    {
        // activate refuses a sample rate outside this range, as well as a non-finite one.
        constexpr double lowestSampleRate = 1000.0;
        constexpr double highestSampleRate = 1.0e6;
        constexpr uint32_t largestBlock = 8192;            // larger host blocks are split
        constexpr size_t largestState = 64u * 1024 * 1024; // a longer stream is refused

        // The instance whose own calls are under way on this thread: changes it makes to its
        // parameters (host values reaching the listeners, a state load) are not sent back.
        thread_local const ClapWrapper* echoSuppressed = nullptr;

        // Restores the previous instance on exit, so nested guards on one thread, including guards
        // of two instances, unwind in order.
        struct EchoGuard
        {
            explicit EchoGuard (const ClapWrapper* w) : previous (echoSuppressed) { echoSuppressed = w; }
            ~EchoGuard() { echoSuppressed = previous; }
            const ClapWrapper* previous;
        };

        // A host without get_extension offers no extensions, so every host extension pointer can
        // be null and each use checks it.
        template <typename Extension>
        const Extension* hostExtension (const clap_host* host, const char* id)
        {
            return host->get_extension != nullptr ? static_cast<const Extension*> (host->get_extension (host, id)) : nullptr;
        }

        // Any count other than 1 maps to stereo; layoutFor admits only 1 or 2 channels.
        juce::AudioChannelSet channelSet (int channels)
        {
            return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        }

        //==========================================================================================
        // The host's bypass travels behind the processor's chunk in the trailer the framework's
        // VST3 glue writes for its own "Bypass": eight zero bytes, a value tree of that one
        // property, its size as a little-endian 64-bit number and the marker text. The
        // processor reads its chunk by its own length field and ignores what follows.

        constexpr const char* privateDataMarker = "JUCEPrivateData";

        // Serialises the one-property tree; loading compares a trailer's bytes with this output
        // for both values, so writing and reading must build it the same way.
        juce::MemoryBlock privateDataFor (bool bypassed)
        {
            juce::MemoryOutputStream out;
            juce::ValueTree privateData (privateDataMarker);
            privateData.setProperty ("Bypass", juce::var (bypassed), nullptr);
            privateData.writeToStream (out);
            return out.getMemoryBlock();
        }

        // Appends after the processor's chunk, in order: 8 zero bytes, the tree, the tree's size
        // as a 64-bit number and the marker text.
        void appendBypassTrailer (juce::MemoryBlock& chunk, bool bypassed)
        {
            const auto privateData = privateDataFor (bypassed);
            juce::MemoryOutputStream out (chunk, true);
            out.writeInt64 (0);
            out.write (privateData.getData(), privateData.getSize());
            out.writeInt64 ((juce::int64) privateData.getSize());
            out << privateDataMarker;
        }

        /** Splits the trailer off a loaded chunk: the size of the processor's part, and the
            bypass when the trailer holds exactly one of the two trees written above (anything
            else in it is not read). */
        size_t splitBypassTrailer (const juce::MemoryBlock& chunk, std::optional<bool>& bypassed)
        {
            // Worked: a 100-byte processor chunk with a 40-byte tree ends in 8 + 40 + 8 bytes and
            // the 15-character marker, so size is 171; the size field sits at 148, privateStart is
            // 171 - 15 - 8 - 40 = 108, and the processor part returned is 100.
            const size_t markerSize = std::strlen (privateDataMarker);
            const size_t size = chunk.getSize();
            const auto* bytes = static_cast<const char*> (chunk.getData());

            // Without the marker at the very end, or when the chunk is too short for the marker
            // and two 8-byte fields, the whole chunk belongs to the processor.
            if (size < markerSize + 16 || std::memcmp (bytes + size - markerSize, privateDataMarker, markerSize) != 0)
                return size;

            const auto privateSize = (uint64_t) juce::ByteOrder::littleEndianInt64 (bytes + size - markerSize - 8);

            // A size field larger than the bytes before it would start the tree outside the chunk;
            // such a chunk also goes whole to the processor.
            if (privateSize > size - markerSize - 16)
                return size;

            const size_t privateStart = size - markerSize - 8 - (size_t) privateSize;
            const juce::MemoryBlock privateData (bytes + privateStart, (size_t) privateSize);

            // bypassed stays empty when the tree matches neither value, and loadState then keeps
            // the current bypass.
            for (bool state : { false, true })
                if (privateData == privateDataFor (state))
                    bypassed = state;

            // Steps back over the 8 bytes before the tree, whose content is not read.
            return privateStart - 8;
        }

        //==========================================================================================
        // The C tables: each entry finds its wrapper and forwards.

        bool pluginInit (const clap_plugin* p)
        {
            // from gives null for a null plugin, and each entry then fails or does nothing instead
            // of calling through it.
            auto* w = ClapWrapper::from (p);
            return w != nullptr && w->init();
        }

        void pluginDestroy (const clap_plugin* p)
        {
            // Deletes the wrapper that create made; its destructor releases the processor and
            // stops the host loops.
            delete ClapWrapper::from (p);
        }

        bool pluginActivate (const clap_plugin* p, double rate, uint32_t minFrames, uint32_t maxFrames)
        {
            auto* w = ClapWrapper::from (p);
            return w != nullptr && w->activate (rate, minFrames, maxFrames);
        }

        void pluginDeactivate (const clap_plugin* p)
        {
            if (auto* w = ClapWrapper::from (p))
                w->deactivate();
        }

        bool pluginStartProcessing (const clap_plugin* p)
        {
            auto* w = ClapWrapper::from (p);
            return w != nullptr && w->startProcessing();
        }

        void pluginStopProcessing (const clap_plugin* p)
        {
            if (auto* w = ClapWrapper::from (p))
                w->stopProcessing();
        }

        void pluginReset (const clap_plugin* p)
        {
            if (auto* w = ClapWrapper::from (p))
                w->reset();
        }

        clap_process_status pluginProcess (const clap_plugin* p, const clap_process* process)
        {
            auto* w = ClapWrapper::from (p);
            // A call with no wrapper reports an error to the host.
            return w != nullptr ? w->process (process) : CLAP_PROCESS_ERROR;
        }

        const void* pluginGetExtension (const clap_plugin* p, const char* id)
        {
            auto* w = ClapWrapper::from (p);
            return w != nullptr ? w->getExtension (id) : nullptr;
        }

        void pluginOnMainThread (const clap_plugin* p)
        {
            if (auto* w = ClapWrapper::from (p))
                w->onMainThread();
        }

        //==========================================================================================
        uint32_t portsCount (const clap_plugin* p, bool isInput)
        {
            auto* w = ClapWrapper::from (p);
            return w != nullptr ? w->portCount (isInput) : 0;
        }

        bool portsGet (const clap_plugin* p, uint32_t index, bool isInput, clap_audio_port_info* info)
        {
            auto* w = ClapWrapper::from (p);
            return w != nullptr && info != nullptr && w->portInfo (index, isInput, *info);
        }

        // One table serves every instance: each function finds its own wrapper from the plugin
        // argument.
        const clap_plugin_audio_ports audioPortsExtension { portsCount, portsGet };

        bool portsCanApply (const clap_plugin* p, const clap_audio_port_configuration_request* requests, uint32_t count)
        {
            auto* w = ClapWrapper::from (p);
            return w != nullptr && w->canApplyPortConfiguration (requests, count);
        }

        bool portsApply (const clap_plugin* p, const clap_audio_port_configuration_request* requests, uint32_t count)
        {
            auto* w = ClapWrapper::from (p);
            return w != nullptr && w->applyPortConfiguration (requests, count);
        }

        // getExtension returns this table for both the current and the compatibility extension
        // ids.
        const clap_plugin_configurable_audio_ports configurablePortsExtension { portsCanApply, portsApply };

        //==========================================================================================
        uint32_t paramsCount (const clap_plugin* p)
        {
            auto* w = ClapWrapper::from (p);
            return w != nullptr ? (uint32_t) w->parameters().size() : 0;
        }

        bool paramsGetInfo (const clap_plugin* p, uint32_t index, clap_param_info* info)
        {
            auto* w = ClapWrapper::from (p);
            return w != nullptr && info != nullptr && w->parameters().getInfo (index, *info);
        }

        bool paramsGetValue (const clap_plugin* p, clap_id id, double* value)
        {
            auto* w = ClapWrapper::from (p);
            return w != nullptr && w->getValue (id, value);
        }

        bool paramsValueToText (const clap_plugin* p, clap_id id, double value, char* buffer, uint32_t capacity)
        {
            auto* w = ClapWrapper::from (p);
            auto* slot = w != nullptr ? w->parameters().find (id) : nullptr;
            // An id with no slot fails the conversion.
            return slot != nullptr && w->parameters().valueToText (*slot, value, buffer, capacity);
        }

        bool paramsTextToValue (const clap_plugin* p, clap_id id, const char* text, double* value)
        {
            auto* w = ClapWrapper::from (p);
            auto* slot = w != nullptr ? w->parameters().find (id) : nullptr;
            return slot != nullptr && value != nullptr && w->parameters().textToValue (*slot, text, *value);
        }

        void paramsFlush (const clap_plugin* p, const clap_input_events* in, const clap_output_events* out)
        {
            if (auto* w = ClapWrapper::from (p))
                w->flush (in, out);
        }

        // The functions fill the struct's fields in declaration order, so this list follows the
        // struct's own order.
        const clap_plugin_params paramsExtension { paramsCount, paramsGetInfo, paramsGetValue,
                                                   paramsValueToText, paramsTextToValue, paramsFlush };

        //==========================================================================================
        bool stateSave (const clap_plugin* p, const clap_ostream* stream)
        {
            auto* w = ClapWrapper::from (p);
            return w != nullptr && w->saveState (stream);
        }

        bool stateLoad (const clap_plugin* p, const clap_istream* stream)
        {
            auto* w = ClapWrapper::from (p);
            return w != nullptr && w->loadState (stream);
        }

        const clap_plugin_state stateExtension { stateSave, stateLoad };

        uint32_t latencyGet (const clap_plugin* p)
        {
            auto* w = ClapWrapper::from (p);
            return w != nullptr ? w->latency() : 0;
        }

        const clap_plugin_latency latencyExtension { latencyGet };

        //==========================================================================================
        ClapEditorHost* editorOf (const clap_plugin* p)
        {
            auto* w = ClapWrapper::from (p);
            // Every gui call except the two API queries goes through this, so none reaches the
            // editor before init or off the main thread.
            return w != nullptr ? w->editorOnMainThread() : nullptr;
        }

        bool guiIsApiSupported (const clap_plugin*, const char* api, bool isFloating)
        {
            // Needs no instance, so a host may ask before any editor is created.
            return ClapEditorHost::isApiSupported (api, isFloating);
        }

        bool guiGetPreferredApi (const clap_plugin*, const char** api, bool* isFloating)
        {
            // Reports the platform window API, embedded rather than floating.
            if (api == nullptr || isFloating == nullptr)
                return false;

            *api = ClapEditorHost::windowApi();
            *isFloating = false;
            return true;
        }

        bool guiCreate (const clap_plugin* p, const char* api, bool isFloating)
        {
            auto* w = ClapWrapper::from (p);
            return w != nullptr && w->createEditor (api, isFloating);
        }

        void guiDestroy (const clap_plugin* p)
        {
            if (auto* w = ClapWrapper::from (p))
                w->destroyEditor();
        }

        bool guiSetScale (const clap_plugin* p, double scale)
        {
            auto* e = editorOf (p);
            return e != nullptr && e->setScale (scale);
        }

        bool guiGetSize (const clap_plugin* p, uint32_t* width, uint32_t* height)
        {
            auto* e = editorOf (p);
            return e != nullptr && width != nullptr && height != nullptr && e->getSize (*width, *height);
        }

        bool guiCanResize (const clap_plugin* p)
        {
            auto* e = editorOf (p);
            return e != nullptr && e->canResize();
        }

        bool guiGetResizeHints (const clap_plugin* p, clap_gui_resize_hints* hints)
        {
            auto* e = editorOf (p);

            // Hints are given only for an editor that exists.
            if (e == nullptr || hints == nullptr || ! e->exists())
                return false;

            // A fixed-size editor says so (a host reports a refusal here as a failure to open).
            const bool resizable = e->canResize();
            *hints = { resizable, resizable, false, 0, 0 };
            // Both axes share one answer, and no aspect ratio is kept.
            return true;
        }

        bool guiAdjustSize (const clap_plugin* p, uint32_t* width, uint32_t* height)
        {
            auto* e = editorOf (p);
            return e != nullptr && width != nullptr && height != nullptr && e->adjustSize (*width, *height);
        }

        bool guiSetSize (const clap_plugin* p, uint32_t width, uint32_t height)
        {
            auto* e = editorOf (p);
            return e != nullptr && e->setSize (width, height);
        }

        bool guiSetParent (const clap_plugin* p, const clap_window* window)
        {
            auto* e = editorOf (p);

            // A parent window is accepted only for the API the editor uses; anything else is
            // refused before the window union is read.
            if (e == nullptr || window == nullptr || window->api == nullptr || std::strcmp (window->api, ClapEditorHost::windowApi()) != 0)
                return false;

           #if JUCE_WINDOWS
            // The Win32 handle is passed on as a pointer-sized integer; on other platforms the x11
            // member is passed.
            return e->setParent (reinterpret_cast<juce::pointer_sized_uint> (window->win32));
           #else
            return e->setParent (window->x11);
           #endif
        }

        // No transient window is accepted, and a suggested title is ignored.
        bool guiSetTransient (const clap_plugin*, const clap_window*) { return false; }
        void guiSuggestTitle (const clap_plugin*, const char*) {}

        bool guiShow (const clap_plugin* p)
        {
            auto* e = editorOf (p);
            return e != nullptr && e->show();
        }

        bool guiHide (const clap_plugin* p)
        {
            auto* e = editorOf (p);
            return e != nullptr && e->hide();
        }

        // As with the parameter table, this list follows the struct's field order.
        const clap_plugin_gui guiExtension { guiIsApiSupported, guiGetPreferredApi, guiCreate, guiDestroy, guiSetScale,
                                             guiGetSize, guiCanResize, guiGetResizeHints, guiAdjustSize, guiSetSize,
                                             guiSetParent, guiSetTransient, guiSuggestTitle, guiShow, guiHide };

        //==========================================================================================
        void timerFired (const clap_plugin* p, clap_id id)
        {
            if (auto* w = ClapWrapper::from (p))
                w->onTimer (id);
        }

        // The host calls this for each timer it runs for the instance; onTimer ignores timers the
        // main loop does not own.
        const clap_plugin_timer_support timerExtension { timerFired };

        void descriptorReady (const clap_plugin* p, int fd, clap_posix_fd_flags flags)
        {
            if (auto* w = ClapWrapper::from (p))
                w->onFd (fd, flags);
        }

        // The host calls this when a registered descriptor is ready; onFd decides whether it leads
        // to servicing.
        const clap_plugin_posix_fd_support descriptorExtension { descriptorReady };
    }

    //==============================================================================================
    const clap_plugin* ClapWrapper::create (const clap_host* host)
    {
        // A null host, or one whose CLAP version is incompatible, gets no instance.
        if (host == nullptr || ! clapVersionIsCompatible (host->clap_version))
            return nullptr;

        // The session is held through a shared pointer for the instance's whole life, and the main
        // loop is built on it.
        auto session = JuceSession::acquire();
        std::unique_ptr<juce::AudioProcessor> built (createPluginFilter());
        // Only the engine's own processor type is accepted; any other is deleted by built when
        // this returns.
        auto* tembraProcessor = dynamic_cast<TembraProcessor*> (built.get());

        if (tembraProcessor == nullptr)
            return nullptr;

        // Ownership moves from built to the wrapper's pointer, so the processor is deleted exactly
        // once.
        built.release();
        std::unique_ptr<ClapWrapper> wrapper (new ClapWrapper (host, std::move (session), std::unique_ptr<TembraProcessor> (tembraProcessor)));

        // A parameter id collision from build ends here: the unique_ptr deletes the wrapper and
        // the host gets null.
        if (! wrapper->parametersMapped)
            return nullptr;

        // The host holds only the embedded clap_plugin; its plugin_data leads back to this
        // wrapper, and pluginDestroy deletes it.
        return &wrapper.release()->clapPlugin;
    }

    ClapWrapper* ClapWrapper::from (const clap_plugin* p) noexcept
    {
        // plugin_data was set to the wrapper in the constructor; a null plugin gives null.
        return p != nullptr ? static_cast<ClapWrapper*> (p->plugin_data) : nullptr;
    }

    ClapWrapper::ClapWrapper (const clap_host* h, std::shared_ptr<JuceSession> s, std::unique_ptr<TembraProcessor> p)
        : host (h), session (std::move (s)), mainLoop (*h, *session), processor (std::move (p))
    {
        // plugin_data is this wrapper, which is how every table function finds it.
        clapPlugin = { &descriptor(), this, pluginInit, pluginDestroy, pluginActivate, pluginDeactivate,
                       pluginStartProcessing, pluginStopProcessing, pluginReset, pluginProcess,
                       pluginGetExtension, pluginOnMainThread };

        // The engine's value for each parameter ID is its raw value in the processor's parameter
        // tree; the result is kept for create to check.
        parametersMapped = params.build (*processor, [this] (const juce::String& id) { return processor->parameters.getRawParameterValue (id); });

        // The host runs JUCE's message loop only when asked to (or while an editor is open): an
        // idle instance asks for nothing, and a latency change is passed on through a main-thread
        // call asked for after processing.
        processor->stopIdleTimers();

        // Editor resize requests reach the host only once init has found its gui extension;
        // earlier ones are dropped.
        editorHost = std::make_unique<ClapEditorHost> (*processor, [this] (uint32_t width, uint32_t height)
        {
            if (hostGui != nullptr && hostGui->request_resize != nullptr)
                hostGui->request_resize (host, width, height);
        });
    }

    ClapWrapper::~ClapWrapper()
    {
        // Listener and session registration happen in init, so they are undone only after a
        // successful init.
        if (initialised)
        {
            session->removeClient (*this);
            processor->removeListener (this);
        }

        // The host loops stop before the editor goes, and the editor goes before the processor it
        // shows.
        mainLoop.stopWatch();
        mainLoop.stopEditorLoop();
        editorHost.reset();

        // A host that destroys the instance without deactivating it still gets the processor's
        // resources released.
        if (active)
            processor->releaseResources();

        processor.reset();
    }

    bool ClapWrapper::isMainThread() const
    {
        // JUCE's message thread must be the current one, and when the host offers a thread check
        // it must agree too.
        if (! juce::MessageManager::existsAndIsCurrentThread())
            return false;

        return hostThreadCheck == nullptr || hostThreadCheck->is_main_thread == nullptr || hostThreadCheck->is_main_thread (host);
    }

    //==============================================================================================
    bool ClapWrapper::init()
    {
        // A second init, or one off the main thread, fails.
        if (initialised || ! isMainThread())
            return false;

        // Each host extension may come back null; every later use checks its pointer first.
        hostThreadCheck = hostExtension<clap_host_thread_check> (host, clapExtThreadCheck);
        hostParams = hostExtension<clap_host_params> (host, clapExtParams);
        hostState = hostExtension<clap_host_state> (host, clapExtState);
        hostLatency = hostExtension<clap_host_latency> (host, clapExtLatency);
        hostGui = hostExtension<clap_host_gui> (host, clapExtGui);
        mainLoop.connect();

        // The sidechain port always exists for a CLAP host, so its bus is enabled from the start.
        processor->setBusesLayout (busesFor (ports));
        // From here on, parameter and processor changes reach this wrapper's listener methods,
        // which turn them into host events or main-thread work.
        processor->addListener (this);
        session->addClient (*this);
        initialised = true;
        return true;
    }

    // Fails when not initialised, already active or off the main thread.
    bool ClapWrapper::activate (double sampleRate, uint32_t, uint32_t maxFrames)
    {
        if (! initialised || active || ! isMainThread())
            return false;

        mainLoop.releaseIdle();

        // Zero frames or a rate outside the range fails before the processor is prepared.
        if (! std::isfinite (sampleRate) || sampleRate < lowestSampleRate || sampleRate > highestSampleRate || maxFrames == 0)
            return false;

        // Worked: a host maximum of 16384 frames prepares the processor for 8192, and process
        // splits larger blocks; a maximum of 512 stays 512.
        blockSize = (int) std::min (maxFrames, largestBlock);
        // The reminder period is restartReminderMs worth of frames at this rate, but never less
        // than one block.
        reminderFrames = std::max (blockSize, (int) (sampleRate * restartReminderMs / 1000.0));
        framesSinceReminder = 0;

        // Two channels each, enough for the largest layout: silence stands in for a missing input,
        // discard takes a missing output, inputCopy holds aliased inputs and keyCopy a substituted
        // key.
        for (auto* buffer : { &silence, &discard, &inputCopy, &keyCopy })
            buffer->setSize (2, blockSize);

        silence.clear();

        // The processor learns its rate and block size before prepareToPlay, which can change its
        // latency.
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        // The latency may change only now: tell the host while it activates us.
        const auto newLatency = (uint32_t) std::max (0, processor->getLatencySamples());

        // exchange records the latency reported for this activation and shows whether it differs
        // from the last one; only a change tells the host.
        if (reportedLatency.exchange (newLatency) != newLatency && hostLatency != nullptr && hostLatency->changed != nullptr)
            hostLatency->changed (host);

        // Activation is the restart a latency change waited for, so the restart request and the
        // load watch start over.
        restartWanted = false;
        restartAsked = false;
        watchingLoadedState = false;
        active = true;
        // The watch timer runs only between activation and deactivation.
        mainLoop.startWatch();
        return true;
    }

    void ClapWrapper::deactivate()
    {
        if (! active || ! isMainThread())
            return;

        // Processing ends with activation; the host must start it again after the next activate.
        active = false;
        processing = false;
        watchingLoadedState = false;
        mainLoop.releaseIdle();
        mainLoop.stopWatch();
        // Resources are released last, after the loop watch has stopped.
        processor->releaseResources();
    }

    bool ClapWrapper::startProcessing()
    {
        // Processing may start only while active.
        if (! active)
            return false;

        processing = true;
        return true;
    }

    void ClapWrapper::stopProcessing()
    {
        processing = false;
    }

    void ClapWrapper::reset()
    {
        // A reset before activation does nothing, as the processor is not yet prepared.
        if (active)
            processor->reset();
    }

    const void* ClapWrapper::getExtension (const char* id) const
    {
        if (id == nullptr)
            return nullptr;

        // Ids compare as exact C strings.
        const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

        if (is (clapExtAudioPorts)) return &audioPortsExtension;
        if (is (clapExtConfigurableAudioPorts) || is (clapExtConfigurableAudioPortsCompat)) return &configurablePortsExtension;
        if (is (clapExtParams)) return &paramsExtension;
        if (is (clapExtState)) return &stateExtension;
        if (is (clapExtLatency)) return &latencyExtension;
        if (is (clapExtGui)) return &guiExtension;
        if (is (clapExtTimerSupport)) return &timerExtension;
        if (is (clapExtPosixFdSupport)) return &descriptorExtension;

        // Extensions not listed here are not offered.
        return nullptr;
    }

    void ClapWrapper::onMainThread()
    {
        // Calls from any other thread are ignored.
        if (! isMainThread())
            return;

        mainLoop.releaseIdle();
        serviceMainThread();
    }

    void ClapWrapper::onTimer (clap_id id)
    {
        if (! isMainThread())
            return;

        // Until this returns, the host is inside its timer loop: no timer is taken from it.
        const auto call = ClapMainLoop::HostCallback::forTimer (mainLoop);
        mainLoop.releaseIdle();

        // Timers the main loop did not register are ignored; its other timers always lead to
        // servicing, while the watch does so only when a callback is outstanding or awaitingHost
        // is true.
        if (! mainLoop.isOwnTimer (id))
            return;

        // The watch stands in for a host that leaves request_callback unanswered, and follows up
        // what the glue waits for from the host: it acts only while either is outstanding.
        if (! mainLoop.isWatch (id) || callbackRequested.load() || awaitingHost())
            serviceMainThread();
    }

    void ClapWrapper::onFd (int fd, clap_posix_fd_flags)
    {
        if (! isMainThread())
            return;

        // Until this returns, the host is inside its call for this descriptor: it stays registered.
        const auto call = ClapMainLoop::HostCallback::forDescriptor (mainLoop, fd);
        // Only descriptors the main loop owns, or holds as idle, lead to servicing; others are
        // ignored.
        mainLoop.releaseIdle();

        // One left idle may still hold JUCE's data: reading it keeps the host from calling again.
        if (mainLoop.isOwnDescriptor (fd) || mainLoop.isIdleDescriptor (fd))
            serviceMainThread();
    }

    void ClapWrapper::serviceMainThread()
    {
        // A host may run its own loop inside a call made from here (while it restarts the
        // instance within request_restart): the calls that reach us meanwhile wait for the next.
        if (servicing)
            return;

        // servicing is reset on every return from here, so a later call is never locked out.
        const juce::ScopedValueSetter<bool> busy (servicing, true);
        // Cleared first, so an audio-thread request made during this service asks the host again
        // instead of being swallowed by the flag.
        callbackRequested = false;
        // Host values reach the listeners before the latency is applied, with echoes suppressed.
        notifyHostChanges();
        // Applying a pending latency can land in audioProcessorChanged and set restartWanted;
        // askForRestartIfDue below then acts on it in the same service.
        processor->applyPendingLatency();

        // Set when the processor loaded a state or preset of its own: the host rereads all values
        // and marks its project changed.
        if (hostDisplayChanged.exchange (false))
        {
            if (hostParams != nullptr && hostParams->rescan != nullptr)
                hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES);

            if (hostState != nullptr && hostState->mark_dirty != nullptr)
                hostState->mark_dirty (host);
        }

        askForRestartIfDue();
        session->dispatch();
        mainLoop.syncDescriptors();
    }

    void ClapWrapper::askForRestartIfDue()
    {
        // Nothing to ask without a wanted restart, while inactive, or when the host has no
        // request_restart.
        if (! restartWanted || ! active || host->request_restart == nullptr)
            return;

        const auto now = juce::Time::getMillisecondCounter();

        // Worked: the first request goes out at once; later calls within restartReminderMs of it
        // return, so the host is reminded at most once per period.
        if (restartAsked && now - restartAskedAtMs < restartReminderMs)
            return;

        restartAsked = true;
        restartAskedAtMs = now;
        host->request_restart (host);
    }

    bool ClapWrapper::awaitingHost()
    {
        // The load watch ends once two process calls have passed since the load.
        if (watchingLoadedState && processCalls.load() - processCallsAtLoad >= 2)
            watchingLoadedState = false;

        // Only an active instance waits: for a restart, for a recent state load, or for a latency
        // the processor has not yet applied.
        return active && (restartWanted || watchingLoadedState || processor->hasPendingLatency());
    }

    void ClapWrapper::askForMainThreadCall() noexcept
    {
        // Used from the audio thread: the flag lets only the first request through until
        // serviceMainThread clears it, so a stream of blocks makes one host call per service.
        if (! callbackRequested.exchange (true) && host->request_callback != nullptr)
            host->request_callback (host);
    }

    void ClapWrapper::requestMainThreadCall()
    {
        // Asks every time, without the flag that askForMainThreadCall uses.
        if (host->request_callback != nullptr)
            host->request_callback (host);
    }

    void ClapWrapper::notifyHostChanges()
    {
        // Listener calls made while this guard stands reach sendToHost, which drops them, so a
        // host value is not sent back to the host as an editor change.
        const EchoGuard guard (this);
        params.notifyHostChanges();
    }

    //==============================================================================================
    // Processing

    void ClapWrapper::applyEvent (const clap_event_header* header) noexcept
    {
        // Only core parameter-value events at least as large as that struct are used; gestures,
        // modulation, notes and other event spaces are ignored.
        if (header == nullptr || header->space_id != clapCoreEventSpaceId || header->type != CLAP_EVENT_PARAM_VALUE
            || header->size < sizeof (clap_event_param_value))
            return;

        const auto* event = reinterpret_cast<const clap_event_param_value*> (header);

        // An unknown id or a value that is not a number changes nothing.
        if (auto* slot = params.find (event->param_id))
            params.applyFromHost (*slot, event->value);
    }

    bool ClapWrapper::routeFor (const clap_process& p, Route& route) noexcept
    {
        // Main input channels follow the output count, so a mono output takes only the first input
        // channel.
        const int mainChannels = ports.mainOutput;

        // Without a first output buffer nothing is processed, and process reports an error.
        if (p.audio_outputs_count < 1 || p.audio_outputs == nullptr || p.audio_outputs[0].data32 == nullptr)
            return false;

        auto& out = p.audio_outputs[0];
        bool anyOutput = false;

        for (int c = 0; c < mainChannels; ++c)
        {
            // An output channel the host did not provide stays null, and processRange writes that
            // channel into discard.
            route.outputs[c] = (uint32_t) c < out.channel_count ? out.data32[c] : nullptr;
            anyOutput = anyOutput || route.outputs[c] != nullptr;
        }

        if (! anyOutput)
            return false;

        // Every output channel is written, so none is reported constant.
        out.constant_mask = 0;

        // A missing input channel repeats the one before it (a mono source on a stereo port);
        // a missing input port is silence.
        const clap_audio_buffer* in = p.audio_inputs_count >= 1 && p.audio_inputs != nullptr && p.audio_inputs[0].data32 != nullptr
                                        ? &p.audio_inputs[0] : nullptr;

        // Worked: a mono input on a stereo route gives inputs[1] = inputs[0]; with no input port
        // both stay null and read from silence.
        for (int c = 0; c < mainChannels; ++c)
        {
            route.inputs[c] = in != nullptr && (uint32_t) c < in->channel_count ? in->data32[c] : nullptr;

            if (route.inputs[c] == nullptr && c > 0)
                route.inputs[c] = route.inputs[c - 1];
        }

        // Worked: a host that passes output 0 as input 1 and output 1 as input 0 would lose input
        // 1 when input 0 is copied into output 0, so the flag makes processRange copy the inputs
        // aside first. An input equal to its own output is in place and needs no copy.
        route.inputsAliasOtherOutputs = false;

        for (int c = 0; c < mainChannels; ++c)
            for (int d = 0; d < mainChannels; ++d)
                if (c != d && route.inputs[d] != nullptr && route.inputs[d] == route.outputs[c])
                    route.inputsAliasOtherOutputs = true;

        // The sidechain port: a missing one keys from the main input, as a disabled bus does.
        const clap_audio_buffer* key = p.audio_inputs_count >= 2 && p.audio_inputs != nullptr && p.audio_inputs[1].data32 != nullptr
                                         && p.audio_inputs[1].channel_count > 0 ? &p.audio_inputs[1] : nullptr;

        // Worked: a mono key on the stereo sidechain reads key channel 0 twice, since the index is
        // clamped to the last channel; the channel_count check above keeps that clamp from
        // wrapping below zero.
        for (int c = 0; c < ports.sidechain; ++c)
        {
            route.sidechain[c] = key != nullptr ? key->data32[std::min ((uint32_t) c, key->channel_count - 1)] : nullptr;

            // A null key channel repeats the one before it; a null first channel, or no key port
            // at all, leaves the slot null and processRange substitutes the main signal.
            if (route.sidechain[c] == nullptr && c > 0)
                route.sidechain[c] = route.sidechain[c - 1];
        }

        return true;
    }

    void ClapWrapper::processRange (const Route& route, uint32_t offset, uint32_t numFrames) noexcept
    {
        // numFrames never exceeds blockSize, which is the size of every scratch buffer.
        const int n = (int) numFrames;
        const int mainChannels = ports.mainOutput;
        // At most two main and two sidechain channels.
        float* channels[4] {};

        const float* source[2] {};

        for (int c = 0; c < mainChannels; ++c)
        {
            // Host pointers are offset to the start of this range, while scratch buffers are used
            // from their start.
            source[c] = route.inputs[c] != nullptr ? route.inputs[c] + offset : silence.getReadPointer (c);

            if (route.inputsAliasOtherOutputs)
            {
                // Aliased inputs are read into inputCopy before any output is written.
                inputCopy.copyFrom (c, 0, source[c], n);
                source[c] = inputCopy.getReadPointer (c);
            }
        }

        for (int c = 0; c < mainChannels; ++c)
        {
            channels[c] = route.outputs[c] != nullptr ? route.outputs[c] + offset : discard.getWritePointer (c);

            // Each output first receives its input, because the processor works in place on one
            // buffer; an in-place host pair is already equal and is skipped, and memmove allows
            // any overlap.
            if (channels[c] != source[c])
                std::memmove (channels[c], source[c], (size_t) n * sizeof (float));
        }

        for (int c = 0; c < ports.sidechain; ++c)
        {
            if (route.sidechain[c] != nullptr)
            {
                // The host's key buffer is referred to directly, not copied.
                channels[mainChannels + c] = const_cast<float*> (route.sidechain[c] + offset);
            }
            else
            {
                // Without a key, each sidechain channel copies the main channel of that index, or
                // the last one, which by now holds the main input: the key follows the main input,
                // as with a disabled bus.
                keyCopy.copyFrom (c, 0, channels[std::min (c, mainChannels - 1)], n);
                channels[mainChannels + c] = keyCopy.getWritePointer (c);
            }
        }

        // hostBuffer refers to the pointers without allocating; main channels come first and
        // sidechain channels after, in the bus order busesFor sets.
        hostBuffer.setDataToReferTo (channels, mainChannels + ports.sidechain, n);

        // The host's bypass switch picks the processor's bypassed path for the whole range.
        if (params.isBypassed())
            processor->processBlockBypassed (hostBuffer, noMidi);
        else
            processor->processBlock (hostBuffer, noMidi);
    }

    clap_process_status ClapWrapper::process (const clap_process* p) noexcept
    {
        // Only activation is required; a call before it is an error.
        if (p == nullptr || ! active)
            return CLAP_PROCESS_ERROR;

        // When the host offers a thread check, a call off its audio thread is refused.
        if (hostThreadCheck != nullptr && hostThreadCheck->is_audio_thread != nullptr && ! hostThreadCheck->is_audio_thread (host))
            return CLAP_PROCESS_ERROR;

        // Editor events go to the host first, at the start of the block, whether or not the block
        // is processed.
        outgoing.deliver (p->out_events);

        const auto* in = p->in_events;
        // A missing or incomplete input list counts as no events.
        const uint32_t eventCount = in != nullptr && in->size != nullptr && in->get != nullptr ? in->size (in) : 0;
        uint32_t nextEvent = 0;

        Route route;
        const bool routed = routeFor (*p, route);
        // An unroutable block processes no frames, but its events are still applied below.
        const uint32_t frames = routed ? p->frames_count : 0;

        // Cut the block at every event time, so each value applies from its own sample on.
        for (uint32_t position = 0; position < frames;)
        {
            // Worked: 512 frames with blockSize 256 and events at 0, 100 and 300 run as 0-100,
            // 100-300 and 300-512, with each event applied just before the range that starts at
            // its time.
            uint32_t end = std::min (frames, position + (uint32_t) blockSize);

            while (nextEvent < eventCount)
            {
                const auto* header = in->get (in, nextEvent);

                // An event at or before the position applies now; a null header is passed on,
                // ignored by applyEvent and skipped.
                if (header != nullptr && header->time > position)
                {
                    end = std::min (end, header->time);
                    break;
                }

                applyEvent (header);
                ++nextEvent;
            }

            processRange (route, position, end - position);
            position = end;
        }

        // Events at or after the end of the block (or of a block not processed) still count.
        for (; nextEvent < eventCount; ++nextEvent)
            applyEvent (in->get (in, nextEvent));

        // After the block, new host values or a pending latency ask for a main-thread call;
        // askForMainThreadCall sends at most one request until that call is serviced.
        if (params.hostChangesPending() || processor->hasPendingLatency())
        {
            askForMainThreadCall();
        }
        else if (restartWanted.load())
        {
            // Still not restarted: remind the main thread now and then to ask the host again.
            framesSinceReminder += (int) frames;

            // Worked: with reminderFrames at 24000 and 512-frame blocks, the 47th block reaches
            // 24064 and asks once more, then counting starts again.
            if (framesSinceReminder >= reminderFrames)
            {
                framesSinceReminder = 0;
                askForMainThreadCall();
            }
        }

        // Counted on every call, routed or not, for the load watch in awaitingHost.
        processCalls.fetch_add (1);
        return routed ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_ERROR;
    }

    //==============================================================================================
    // Audio ports

    juce::AudioProcessor::BusesLayout ClapWrapper::busesFor (const PortLayout& layout)
    {
        // Input bus 0 is the main input, input bus 1 the sidechain and output bus 0 the main
        // output; portInfo and layoutFor use the same indexes.
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (channelSet (layout.mainInput));
        buses.inputBuses.add (channelSet (layout.sidechain));
        buses.outputBuses.add (channelSet (layout.mainOutput));
        return buses;
    }

    uint32_t ClapWrapper::portCount (bool isInput) const
    {
        // Two input ports (main and sidechain) and one output, whatever the layout.
        return isInput ? 2 : 1;
    }

    bool ClapWrapper::portInfo (uint32_t index, bool isInput, clap_audio_port_info& info) const
    {
        if (index >= portCount (isInput))
            return false;

        const int channels = ! isInput ? ports.mainOutput : (index == 0 ? ports.mainInput : ports.sidechain);
        // A bus the processor lacks gives an empty name.
        const auto* bus = processor->getBus (isInput, (int) index);

        info = {};
        info.id = index;
        copyUtf8 (bus != nullptr ? bus->getName() : juce::String(), info.name, clapNameSize);
        // Port 0 on each side is the main port.
        info.flags = index == 0 ? CLAP_AUDIO_PORT_IS_MAIN : 0u;
        info.channel_count = (uint32_t) channels;
        info.port_type = channels == 1 ? clapPortMono : clapPortStereo;
        // The main input and output pair for in-place processing; the sidechain pairs with
        // nothing.
        info.in_place_pair = index == 0 ? 0u : clapInvalidId;
        return true;
    }

    bool ClapWrapper::layoutFor (const clap_audio_port_configuration_request* requests, uint32_t count,
                                 PortLayout& layout, juce::AudioProcessor::BusesLayout& buses) const
    {
        // A nonzero count with no array fails.
        if (count > 0 && requests == nullptr)
            return false;

        // Requests start from the current layout, so a port that is not named keeps its channel
        // count.
        layout = ports;

        for (uint32_t i = 0; i < count; ++i)
        {
            const auto& r = requests[i];
            const int channels = (int) r.channel_count;

            // Only mono or stereo on an existing port is allowed; one bad request refuses the
            // whole set.
            if (channels < 1 || channels > 2 || r.port_index >= portCount (r.is_input))
                return false;

            // A port type may be left out, but a given one must match the channel count.
            if (r.port_type != nullptr && r.port_type[0] != 0
                && std::strcmp (r.port_type, channels == 1 ? clapPortMono : clapPortStereo) != 0)
                return false;

            (! r.is_input ? layout.mainOutput : (r.port_index == 0 ? layout.mainInput : layout.sidechain)) = channels;
        }

        buses = busesFor (layout);
        // The processor decides last whether the combined layout is supported.
        return processor->checkBusesLayoutSupported (buses);
    }

    bool ClapWrapper::canApplyPortConfiguration (const clap_audio_port_configuration_request* requests, uint32_t count) const
    {
        PortLayout layout;
        juce::AudioProcessor::BusesLayout buses;
        // Ports change only between init and activation, and only on the main thread.
        return initialised && ! active && isMainThread() && layoutFor (requests, count, layout, buses);
    }

    bool ClapWrapper::applyPortConfiguration (const clap_audio_port_configuration_request* requests, uint32_t count)
    {
        PortLayout layout;
        juce::AudioProcessor::BusesLayout buses;

        // The layout is worked out again to obtain it, and ports changes only after the processor
        // accepts the buses.
        if (! canApplyPortConfiguration (requests, count) || ! layoutFor (requests, count, layout, buses)
            || ! processor->setBusesLayout (buses))
            return false;

        ports = layout;
        return true;
    }

    //==============================================================================================
    // Parameters

    bool ClapWrapper::getValue (clap_id id, double* value) const
    {
        // find is not const, so this const method casts; find only reads.
        auto* slot = const_cast<ClapParameters&> (params).find (id);

        if (slot == nullptr || value == nullptr)
            return false;

        *value = params.plainValue (*slot);
        return true;
    }

    void ClapWrapper::flush (const clap_input_events* in, const clap_output_events* out) noexcept
    {
        // Flush applies all events at once, without sample times, then hands over the queued
        // editor events.
        if (in != nullptr && in->size != nullptr && in->get != nullptr)
            for (uint32_t i = 0, n = in->size (in); i < n; ++i)
                applyEvent (in->get (in, i));

        outgoing.deliver (out);

        // With nothing pending for the listeners, the flush ends here.
        if (! params.hostChangesPending())
            return;

        // While inactive the host flushes on the main thread: tell the listeners now.
        if (! active && isMainThread())
            notifyHostChanges();
        else
            askForMainThreadCall();
    }

    void ClapWrapper::sendToHost (uint16_t type, int index, double value)
    {
        // Changes made while this instance's own guard stands, and negative indexes, are not sent.
        if (echoSuppressed == this || index < 0)
            return;

        auto* slot = params.at ((uint32_t) index);

        // The slot must hold the processor's parameter of the same index; when a parameter without
        // a slot comes before it, the indexes drift and the event is dropped.
        if (slot == nullptr || slot->parameter != processor->getParameters()[index])
            return;

        // A full queue drops the event.
        outgoing.push (type, slot->id, value);

        // The host is asked to flush, so it collects the queue through flush or process.
        if (hostParams != nullptr && hostParams->request_flush != nullptr)
            hostParams->request_flush (host);
    }

    void ClapWrapper::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
    {
        // The normalised value is sent in plain units; a negative index finds slot 0, but
        // sendToHost drops it.
        if (auto* slot = params.at ((uint32_t) std::max (0, index)))
            sendToHost (CLAP_EVENT_PARAM_VALUE, index, slot->parameter->convertFrom0to1 (newValue));
    }

    void ClapWrapper::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
    {
        // Gesture events carry no value.
        sendToHost (CLAP_EVENT_PARAM_GESTURE_BEGIN, index, 0.0);
    }

    void ClapWrapper::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
    {
        sendToHost (CLAP_EVENT_PARAM_GESTURE_END, index, 0.0);
    }

    void ClapWrapper::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
    {
        // The latency changes when oversampling changes during playback: the audio thread leaves
        // it to the main thread, whose applyPendingLatency lands here (activate's prepareToPlay
        // too, while not yet active). The host restarts us and learns the new latency while
        // activating; until it has, the request is repeated.
        if (details.latencyChanged && active)
        {
            // The first latency change since the last activation clears restartAsked, so the host
            // is asked at once.
            if (! restartWanted.exchange (true))
                restartAsked = false;

            askForRestartIfDue();
        }

        // A state or preset loaded by the plug-in itself (not by the host through the state
        // extension): the host rereads the values and marks its project changed.
        if ((details.programChanged || details.nonParameterStateChanged) && echoSuppressed != this)
        {
            // Read by serviceMainThread, which then asks the host to rescan values and mark its
            // state dirty.
            hostDisplayChanged = true;
            askForMainThreadCall();
        }
    }

    //==============================================================================================
    // State

    bool ClapWrapper::saveState (const clap_ostream* stream)
    {
        // Saving needs a write function and the main thread.
        if (stream == nullptr || stream->write == nullptr || ! isMainThread())
            return false;

        juce::MemoryBlock chunk;
        processor->getStateInformation (chunk);
        // The bypass saved is the switch's current state.
        appendBypassTrailer (chunk, params.isBypassed());

        auto* data = static_cast<const char*> (chunk.getData());
        uint64_t left = chunk.getSize();
        int idleWrites = 0;

        // Partial writes continue from where the last one stopped.
        while (left > 0)
        {
            const int64_t written = stream->write (stream, data, left);

            // Worked: 65 zero-byte writes in a row fail the save, and any progress resets the
            // count; a negative result, or one larger than was asked, also fails.
            if (written < 0 || (uint64_t) written > left || (written == 0 && ++idleWrites > 64))
                return false;

            if (written > 0)
                idleWrites = 0;

            data += written;
            left -= (uint64_t) written;
        }

        return true;
    }

    bool ClapWrapper::loadState (const clap_istream* stream)
    {
        if (stream == nullptr || stream->read == nullptr || ! isMainThread())
            return false;

        juce::MemoryBlock chunk;
        char buffer[16384];

        for (;;)
        {
            // Reads up to 16384 bytes at a time until the stream reports zero.
            const int64_t got = stream->read (stream, buffer, sizeof (buffer));

            if (got == 0)
                break;

            // A read error, a report larger than the buffer or a total past largestState fails
            // before anything is loaded.
            if (got < 0 || (uint64_t) got > sizeof (buffer) || chunk.getSize() + (size_t) got > largestState)
                return false;

            chunk.append (buffer, (size_t) got);
        }

        std::optional<bool> bypassed;
        // Only the processor's part is handed to it; the trailer's bypass is applied afterwards.
        const auto processorPart = splitBypassTrailer (chunk, bypassed);

        // The processor ignores a chunk it cannot use; an accepted one raises its state version.
        const int versionBefore = processor->stateVersion.load();
        {
            // Parameter changes and a program change that the load causes are not sent back to the
            // host.
            const EchoGuard guard (this);
            // The cast to int holds because the chunk is capped at largestState.
            processor->setStateInformation (chunk.getData(), (int) processorPart);
        }

        // An unchanged version means the chunk was refused: the load fails and the bypass stays as
        // it was.
        if (processor->stateVersion.load() == versionBefore)
            return false;

        // A chunk without a matching trailer leaves the bypass as it was.
        if (bypassed.has_value())
            params.setBypassed (*bypassed);

        // The host that loads a state reads the values itself: a rescan request, or any value
        // event, would tell it the user changed them (and mark a reopened session modified).
        // While active, the state reaches the audio thread with the next blocks, and a new
        // oversampling factor changes the latency then: the watch follows it up, also in a host
        // that never answers request_callback.
        if (active)
        {
            // processCallsAtLoad is the point from which awaitingHost counts two process calls.
            watchingLoadedState = true;
            processCallsAtLoad = processCalls.load();
        }

        return true;
    }

    //==============================================================================================
    uint32_t ClapWrapper::latency() const
    {
        // While active, this is the latency the host was told at activation; while inactive, the
        // processor's current one.
        return active ? reportedLatency.load() : (uint32_t) std::max (0, processor->getLatencySamples());
    }

    ClapEditorHost* ClapWrapper::editorOnMainThread()
    {
        // Before init, or off the main thread, there is no editor, so every gui call that uses
        // this fails.
        return initialised && isMainThread() ? editorHost.get() : nullptr;
    }

    bool ClapWrapper::createEditor (const char* api, bool isFloating)
    {
        auto* e = editorOnMainThread();

        // Only one editor at a time, and only for a supported API.
        if (e == nullptr || e->exists() || ! ClapEditorHost::isApiSupported (api, isFloating))
            return false;

        mainLoop.releaseIdle();

        // The loop runs before the editor exists, so that nothing it posts while it is built
        // goes through request_callback instead.
        mainLoop.startEditorLoop();

        if (e->create())
        {
            mainLoop.syncDescriptors();   // JUCE's X11 connection may be new
            return true;
        }

        // A failed create stops the loop that was started for it.
        mainLoop.stopEditorLoop();
        return false;
    }

    void ClapWrapper::destroyEditor()
    {
        if (auto* e = editorOnMainThread())
        {
            mainLoop.releaseIdle();
            e->destroy();

            // What the editor's teardown posted runs now, while the loop is still the host's.
            if (mainLoop.editorLoopRuns())
                session->dispatch();

            // The loop stops last, once the editor is gone.
            mainLoop.stopEditorLoop();
        }
    }
}
