/*
 * Loads a CLAP module through the platform's loader, gives a plug-in a host object whose extension
 * callbacks count each call, and drives one plug-in instance. Module::open resolves clap_entry,
 * inits it and fetches the plug-in factory. Instance::create uses that factory with a Host, which
 * then points back to the instance so request_restart can restart it in place. runMainLoop waits
 * on the Host's timer and descriptor tables, then calls on_fd, on_timer and on_main_thread.
 * Meanwhile the Host sets inTimerLoop, timerUnderWay and descriptorUnderWay so that its register
 * and unregister callbacks can record rule breaks. Parameter values, audio blocks and state pass
 * through the event lists and byte streams built here.
 */
#include "ClapHost.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
 #include <windows.h>
#else
 #include <dlfcn.h>
 #include <poll.h>
#endif

namespace tembra::clap_hosting
{
    namespace
    {
        // The platform's loader: dlopen, or LoadLibrary on Windows (the path is UTF-8 there too).
        void* loadModule (const std::string& path, std::string& error)
        {
           #ifdef _WIN32
            // One UTF-8 byte never yields more than one UTF-16 unit, so path.size() + 1 wide
            // characters hold the whole path and its terminator.
            std::wstring widePath (path.size() + 1, L'\0');
            // With a length of -1 the returned count includes the terminating null, so the string
            // keeps it. A failed conversion returns 0 and leaves an empty path, which LoadLibraryW
            // then rejects.
            widePath.resize ((size_t) MultiByteToWideChar (CP_UTF8, 0, path.c_str(), -1, widePath.data(), (int) widePath.size()));

            if (auto* module = LoadLibraryW (widePath.c_str()))
                return reinterpret_cast<void*> (module);

            error = "LoadLibrary failed with error " + std::to_string (GetLastError());
            return nullptr;
           #else
            // RTLD_NOW resolves every symbol at load, so a missing dependency fails here with a
            // message rather than at a later call. RTLD_LOCAL keeps the module's symbols out of
            // other libraries' lookups.
            if (auto* module = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL))
                return module;

            // dlerror can return null, hence the fallback text.
            const char* message = dlerror();
            error = message != nullptr ? message : "dlopen failed";
            return nullptr;
           #endif
        }

        const void* findSymbol (void* module, const char* name)
        {
           #ifdef _WIN32
            return reinterpret_cast<const void*> (GetProcAddress (reinterpret_cast<HMODULE> (module), name));
           #else
            return dlsym (module, name);
           #endif
        }

        void unloadModule (void* module)
        {
           #ifdef _WIN32
            FreeLibrary (reinterpret_cast<HMODULE> (module));
           #else
            dlclose (module);
           #endif
        }
    }

    //==============================================================================================
    std::unique_ptr<Module> Module::open (const std::string& path, std::string& error)
    {
        // Every early return destroys m, so the library is unloaded on each failure path.
        std::unique_ptr<Module> m (new Module());
        m->handle = loadModule (path, error);

        if (m->handle == nullptr)
            return {};

        // The version is checked before init is called, so an incompatible entry is never run.
        m->entryPoint = static_cast<const clap_plugin_entry*> (findSymbol (m->handle, "clap_entry"));

        if (m->entryPoint == nullptr || ! clapVersionIsCompatible (m->entryPoint->clap_version))
        {
            error = "no compatible clap_entry in " + path;
            return {};
        }

        if (! m->entryPoint->init (path.c_str()))
        {
            error = "clap_entry.init failed";
            return {};
        }

        // Set before get_factory, so the destructor still calls deinit when no factory is found.
        m->initialised = true;
        m->pluginFactory = static_cast<const clap_plugin_factory*> (m->entryPoint->get_factory (clapPluginFactoryId));

        if (m->pluginFactory == nullptr)
        {
            error = "no plug-in factory";
            return {};
        }

        return m;
    }

    Module::~Module()
    {
        if (initialised)
            entryPoint->deinit();

        if (handle != nullptr)
            unloadModule (handle);
    }

    //==============================================================================================
    namespace
    {
        // host_data holds the Host's own address, set in its constructor, and every callback below
        // reaches its Host through it.
        Host& hostOf (const clap_host* h) { return *static_cast<Host*> (h->host_data); }

        // Declared ahead because the threadCheck table needs them; they are defined after Host's
        // members are available.
        bool isMainThread (const clap_host* h);
        bool isAudioThread (const clap_host* h);

        const clap_host_thread_check threadCheck { isMainThread, isAudioThread };

        // rescan and request_flush are counted, and clear is ignored. flushPending is only set
        // here, never cleared, so whoever reads it must reset it.
        const clap_host_params hostParams {
            [] (const clap_host* h, uint32_t) { ++hostOf (h).rescans; },
            [] (const clap_host*, clap_id, uint32_t) {},
            [] (const clap_host* h) { ++hostOf (h).flushRequests; hostOf (h).flushPending = true; }
        };

        const clap_host_state hostState { [] (const clap_host* h) { ++hostOf (h).dirtyMarks; } };
        const clap_host_latency hostLatency { [] (const clap_host* h) { ++hostOf (h).latencyChanges; } };

        // resize_hints_changed and closed are ignored, request_resize is counted and always
        // granted, and request_show and request_hide are refused.
        const clap_host_gui hostGui {
            [] (const clap_host*) {},
            [] (const clap_host* h, uint32_t, uint32_t) { ++hostOf (h).resizeRequests; return true; },
            [] (const clap_host*) { return false; },
            [] (const clap_host*) { return false; },
            [] (const clap_host*, bool) {}
        };

        // Timers and descriptors are kept only when registered from the main thread, as a host's
        // main loop is not to be changed from elsewhere.
        const clap_host_timer_support hostTimers {
            [] (const clap_host* h, uint32_t periodMs, clap_id* id)
            {
                auto& host = hostOf (h);

                // Off the main thread the plug-in gets false and nothing is stored.
                if (id == nullptr || ! host.isMainThread())
                    return false;

                // The break is recorded, but the timer is still added.
                if (host.inTimerLoop)
                    host.breakRule ("a timer registered while the host calls the plug-in's timers");

                // Periods are floored at 10 ms: 0 becomes 10 and 16 stays 16.
                const auto period = std::max<uint32_t> (periodMs, 10);
                // The first firing is one period from now, not immediate.
                host.timers.push_back ({ host.nextTimerId, period, std::chrono::steady_clock::now() + std::chrono::milliseconds (period) });
                *id = host.nextTimerId++;
                ++host.timerRegistrations;
                return true;
            },
            [] (const clap_host* h, clap_id id)
            {
                auto& host = hostOf (h);
                const auto found = std::find_if (host.timers.begin(), host.timers.end(), [id] (const auto& t) { return t.id == id; });

                if (found == host.timers.end() || ! host.isMainThread())
                    return false;

                // A timer removing itself is reported with the more specific sentence, not also as
                // a loop break. The entry is erased in both cases; runMainLoop copies the due ids
                // first, so this cannot disturb its loop.
                if (id == host.timerUnderWay)
                    host.breakRule ("timer " + std::to_string (id) + " unregistered inside its own on_timer call");
                else if (host.inTimerLoop)
                    host.breakRule ("timer " + std::to_string (id) + " unregistered while the host calls the plug-in's timers");

                host.timers.erase (found);
                return true;
            }
        };

        const clap_host_posix_fd_support hostDescriptors {
            [] (const clap_host* h, int fd, clap_posix_fd_flags flags)
            {
                auto& host = hostOf (h);

                // Negative descriptors, calls off the main thread and an already registered
                // descriptor are all refused. A second register of the same fd returns false
                // instead of replacing its flags.
                if (fd < 0 || ! host.isMainThread() || host.descriptors.count (fd) != 0)
                    return false;

                host.descriptors[fd] = flags;
                ++host.fdRegistrations;
                return true;
            },
            [] (const clap_host* h, int fd, clap_posix_fd_flags flags)
            {
                auto& host = hostOf (h);

                // Only an existing registration can change its flags.
                if (! host.isMainThread() || host.descriptors.count (fd) == 0)
                    return false;

                host.descriptors[fd] = flags;
                return true;
            },
            [] (const clap_host* h, int fd)
            {
                auto& host = hostOf (h);

                // erase returns 1 only when the fd was registered, so an unknown fd gives false.
                if (! host.isMainThread() || host.descriptors.erase (fd) != 1)
                    return false;

                // The removal still stands after the break is recorded.
                if (fd == host.descriptorUnderWay)
                    host.breakRule ("descriptor " + std::to_string (fd) + " unregistered inside its own on_fd call");

                return true;
            }
        };
    }

    // Both ids start as the creating thread, so on that thread is_main_thread and is_audio_thread
    // both answer true until setAudioThread is called.
    Host::Host()
        : mainThread (std::this_thread::get_id()), audioThread (std::this_thread::get_id())
    {
        host.clap_version = clapVersion;
        host.host_data = this;
        host.name = "Tembra CLAP test host";
        host.vendor = "Olvar";
        host.url = "";
        host.version = "1.0";
        // The offer flags are read at each query, not at construction, so they count only for the
        // plug-in's queries made after they are set.
        host.get_extension = [] (const clap_host* h, const char* id) -> const void*
        {
            if (id == nullptr)
                return nullptr;

            if (std::strcmp (id, clapExtThreadCheck) == 0) return hostOf (h).offerThreadCheck ? &threadCheck : nullptr;
            if (std::strcmp (id, clapExtParams) == 0) return &hostParams;
            if (std::strcmp (id, clapExtState) == 0) return &hostState;
            if (std::strcmp (id, clapExtLatency) == 0) return &hostLatency;
            if (std::strcmp (id, clapExtGui) == 0) return &hostGui;
            if (std::strcmp (id, clapExtTimerSupport) == 0) return hostOf (h).offerTimerSupport ? &hostTimers : nullptr;
            if (std::strcmp (id, clapExtPosixFdSupport) == 0) return hostOf (h).offerFdSupport ? &hostDescriptors : nullptr;
            return nullptr;
        };
        // The request is counted before any drop decision. With restartsToDrop 2, requests 1 and 2
        // are ignored and request 3 is accepted.
        host.request_restart = [] (const clap_host* h)
        {
            auto& self = hostOf (h);
            const int count = ++self.restartRequests;

            if (count <= self.restartsToDrop || (self.dropRestartsWhileProcessing && self.processing))
                return;

            // An accepted request stays pending until restartIfRequested consumes it, whether that
            // happens just below or later from the caller's loop.
            self.restartPending = true;

            // An immediate restart needs a live instance and the main thread. A request from the
            // audio thread only stays pending.
            if (self.restartsWithinRequest && self.instance != nullptr && self.isMainThread())
            {
                // The editor is destroyed before deactivation, matching a host that closes it
                // before restarting.
                if (self.closesEditorOnRestart)
                    if (const auto* gui = self.instance->extension<clap_plugin_gui> (clapExtGui))
                        gui->destroy (self.instance->plugin());

                self.instance->restartIfRequested();
            }
        };
        host.request_process = [] (const clap_host* h) { ++hostOf (h).processRequests; };
        host.request_callback = [] (const clap_host* h)
        {
            ++hostOf (h).callbackRequests;

            // When callbacks are not answered, callbackPending is never set, so pumpMainThread
            // never calls on_main_thread.
            if (hostOf (h).answerCallbacks)
                hostOf (h).callbackPending = true;
        };
    }

    namespace
    {
        bool isMainThread (const clap_host* h) { return hostOf (h).onMainThread(); }
        bool isAudioThread (const clap_host* h) { return hostOf (h).onAudioThread(); }
    }

    void Host::breakRule (const std::string& what)
    {
        // The sentence is stored before onRuleBreak runs, so the callback already sees it in
        // ruleBreaks.
        ruleBreaks.push_back (what);

        if (onRuleBreak)
            onRuleBreak (what);
    }

    //==============================================================================================
    InputEvents::InputEvents()
    {
        // ctx holds this object's address, through which size and get reach storage and offsets.
        list.ctx = this;
        list.size = [] (const clap_input_events* l) { return (uint32_t) static_cast<const InputEvents*> (l->ctx)->offsets.size(); };
        list.get = [] (const clap_input_events* l, uint32_t i) -> const clap_event_header*
        {
            auto& self = *static_cast<const InputEvents*> (l->ctx);
            // An index past the end yields null instead of reading outside storage.
            return i < self.offsets.size() ? reinterpret_cast<const clap_event_header*> (self.storage.data() + self.offsets[i]) : nullptr;
        };
    }

    void InputEvents::addValue (uint32_t time, clap_id id, double value)
    {
        clap_event_param_value e {};
        // The header carries the event's size, its sample time, the core event space, the value
        // type and no flags.
        e.header = { (uint32_t) sizeof (e), time, clapCoreEventSpaceId, CLAP_EVENT_PARAM_VALUE, 0 };
        e.param_id = id;
        // -1 in note, port, channel and key is CLAP's wildcard, so the value applies to every
        // voice.
        e.note_id = -1;
        e.port_index = -1;
        e.channel = -1;
        e.key = -1;
        e.value = value;
        addRaw (&e, sizeof (e));
    }

    void InputEvents::addRaw (const void* event, uint32_t size)
    {
        // Keep every event 8-byte aligned, as a host's list would.
        const size_t offset = (storage.size() + 7) & ~size_t (7);
        // Offsets are rounded up to 8, so a storage size of 13 gives offset 16. At least a
        // header's size is reserved, and the new bytes are zeroed, so an event shorter than a
        // header still reads as a full header.
        storage.resize (offset + std::max<size_t> (size, sizeof (clap_event_header)));
        std::memcpy (storage.data() + offset, event, size);
        // Offsets are kept instead of pointers because later resizes may move storage.
        offsets.push_back (offset);
    }

    OutputEvents::OutputEvents()
    {
        list.ctx = this;
        list.try_push = [] (const clap_output_events* l, const clap_event_header* h)
        {
            auto& self = *static_cast<OutputEvents*> (l->ctx);

            // With refuseAfter 2, the first two pushes are stored and the third returns false. A
            // negative value accepts all pushes.
            if (self.refuseAfter >= 0 && (int) self.events.size() >= self.refuseAfter)
                return false;

            Event e;
            // Other event types are recorded with their type only, leaving clapInvalidId and 0.0.
            e.type = h->type;

            if (h->type == CLAP_EVENT_PARAM_VALUE)
            {
                const auto* v = reinterpret_cast<const clap_event_param_value*> (h);
                e.id = v->param_id;
                e.value = v->value;
            }
            else if (h->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || h->type == CLAP_EVENT_PARAM_GESTURE_END)
            {
                e.id = reinterpret_cast<const clap_event_param_gesture*> (h)->param_id;
            }

            self.events.push_back (e);
            return true;
        };
    }

    //==============================================================================================
    std::unique_ptr<Instance> Instance::create (const Module& module, Host& host, const char* pluginId, std::string& error)
    {
        std::unique_ptr<Instance> instance (new Instance());
        instance->host = &host;
        // host.instance is set before create_plugin, so restart requests made during creation can
        // already reach this object. On failure the destructor clears it again.
        host.instance = instance.get();
        instance->p = module.factory()->create_plugin (module.factory(), host.get(), pluginId);

        if (instance->p == nullptr)
        {
            error = "create_plugin refused";
            return {};
        }

        if (! instance->p->init (instance->p))
        {
            // p is nulled after destroy so the destructor neither deactivates nor destroys it a
            // second time.
            instance->p->destroy (instance->p);
            instance->p = nullptr;
            error = "plug-in init failed";
            return {};
        }

        return instance;
    }

    Instance::~Instance()
    {
        // It is cleared only while it still points here, so another instance made later on the
        // same host keeps its link.
        if (host->instance == this)
            host->instance = nullptr;

        if (p == nullptr)
            return;

        // Processing is stopped and the plug-in deactivated before destroy.
        deactivate();
        p->destroy (p);
    }

    void Instance::pumpMainThread()
    {
        // The flag is cleared before the call, so a request_callback made inside on_main_thread is
        // kept for the next pump, not lost.
        if (host->callbackPending.exchange (false))
            p->on_main_thread (p);
    }

    void Instance::runMainLoop (int maxWaitMs)
    {
        using Clock = std::chrono::steady_clock;
        auto now = Clock::now();
        // A negative maxWaitMs waits 0 ms.
        auto wait = std::chrono::milliseconds (std::max (0, maxWaitMs));

        // The wait shrinks to the soonest timer, rounded up so the loop does not wake early. A
        // timer due in 2.3 ms gives 3 ms, and an overdue one gives 0.
        for (const auto& t : host->timers)
            wait = std::min (wait, std::max (std::chrono::milliseconds (0), std::chrono::ceil<std::chrono::milliseconds> (t.due - now)));

       #ifdef _WIN32
        // Windows has no file descriptors to watch (posix-fd-support is a POSIX extension).
        std::this_thread::sleep_for (wait);
       #else
        // The table is copied into pollfds, so on_fd calls that change registrations do not
        // disturb the loop below.
        std::vector<pollfd> watched;

        for (const auto& [fd, flags] : host->descriptors)
            watched.push_back ({ fd, (short) (((flags & CLAP_POSIX_FD_READ) != 0 ? POLLIN : 0) | ((flags & CLAP_POSIX_FD_WRITE) != 0 ? POLLOUT : 0)), 0 });

        if (watched.empty())
            std::this_thread::sleep_for (wait);
        else if (::poll (watched.data(), (nfds_t) watched.size(), (int) wait.count()) < 0 && errno != EINTR)
            watched.clear();

        // The plug-in may change the registrations from its callbacks: each call looks again.
        const auto* descriptors = extension<clap_plugin_posix_fd_support> (clapExtPosixFdSupport);

        for (const auto& w : watched)
        {
            clap_posix_fd_flags flags = ((w.revents & POLLIN) != 0 ? CLAP_POSIX_FD_READ : 0u)
                                        | ((w.revents & POLLOUT) != 0 ? CLAP_POSIX_FD_WRITE : 0u)
                                        | ((w.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 ? CLAP_POSIX_FD_ERROR : 0u);

            // A descriptor unregistered by an earlier on_fd in this round is skipped. Entries with
            // no readiness bits get no call.
            if (flags != 0 && descriptors != nullptr && host->descriptors.count (w.fd) != 0)
            {
                host->descriptorUnderWay = w.fd;
                descriptors->on_fd (p, w.fd, flags);
                host->descriptorUnderWay = -1;
            }
        }
       #endif

        const auto* timerSupport = extension<clap_plugin_timer_support> (clapExtTimerSupport);
        now = Clock::now();
        std::vector<clap_id> due;

        // Due timers are rescheduled from now, not from their old due time, so a late round fires
        // each timer once. With period 10 ms, due at t and a round at t+25, there is one call and
        // the next falls due at t+35.
        for (auto& t : host->timers)
        {
            if (t.due <= now)
            {
                due.push_back (t.id);
                t.due = now + std::chrono::milliseconds (t.periodMs);
            }
        }

        // The flag covers every on_timer call, so the timer callbacks report registrations and
        // removals made from within them.
        host->inTimerLoop = true;

        for (auto id : due)
        {
            // A timer removed by an earlier on_timer in this round is not called.
            if (timerSupport != nullptr && std::any_of (host->timers.begin(), host->timers.end(), [id] (const auto& t) { return t.id == id; }))
            {
                host->timerUnderWay = id;
                timerSupport->on_timer (p, id);
                host->timerUnderWay = clapInvalidId;
            }
        }

        host->inTimerLoop = false;

        // on_main_thread comes last, after descriptor and timer callbacks.
        pumpMainThread();
    }

    bool Instance::restartIfRequested()
    {
        // exchange clears the request even when inactive, so a request made while inactive is
        // dropped, not kept for later.
        if (! host->restartPending.exchange (false) || ! active)
            return false;

        const double rate = activeSampleRate;
        const uint32_t frames = activeMaxFrames;
        deactivate();
        // The count grows before activate, so a failed reactivation still counts and leaves the
        // instance inactive.
        ++restartCount;
        return activate (rate, frames);
    }

    clap_id Instance::parameterId (const std::string& name) const
    {
        const auto* params = extension<clap_plugin_params> (clapExtParams);

        // Without the params extension the loop does not run, and clapInvalidId is returned.
        // Otherwise the first parameter whose name matches wins.
        for (uint32_t i = 0; params != nullptr && i < params->count (p); ++i)
        {
            clap_param_info info {};

            if (params->get_info (p, i, &info) && name == info.name)
                return info.id;
        }

        return clapInvalidId;
    }

    void Instance::flushValues (const std::vector<std::pair<clap_id, double>>& values, OutputEvents* out)
    {
        InputEvents in;

        // All values are sent at sample time 0, in the given order.
        for (const auto& [id, value] : values)
            in.addValue (0, id, value);

        OutputEvents ignored;
        // Without a caller's list, anything the plug-in pushes goes to a local list that is thrown
        // away.
        extension<clap_plugin_params> (clapExtParams)->flush (p, in.get(), (out != nullptr ? out : &ignored)->get());
    }

    bool Instance::activate (double sampleRate, uint32_t maxFrames)
    {
        // A second activate while active returns false without calling the plug-in. The minimum
        // frame count passed is 1.
        if (active || ! p->activate (p, sampleRate, 1, maxFrames))
            return false;

        active = true;
        activeSampleRate = sampleRate;
        activeMaxFrames = maxFrames;
        return true;
    }

    void Instance::deactivate()
    {
        // stop_processing must come before deactivate, so the order here matters.
        if (processing)
            p->stop_processing (p);

        if (active)
            p->deactivate (p);

        active = processing = false;
    }

    clap_process_status Instance::process (const std::vector<std::vector<float>>& in, const std::vector<std::vector<float>>& sidechain,
                                           std::vector<std::vector<float>>& out, uint32_t offset, uint32_t frames,
                                           const InputEvents* events, OutputEvents* outEvents)
    {
        // start_processing is called once per activation. If it fails, processing stays false and
        // the next block tries again, but process is still called.
        if (! processing && active)
            processing = p->start_processing (p);

        // Channels beyond those supplied stay null. At most two channels per bus are passed.
        float* inPointers[2] {}, *sidechainPointers[2] {}, *outPointers[2] {};

        for (size_t c = 0; c < 2; ++c)
        {
            // offset moves every channel's start, so a block can begin inside a longer buffer. The
            // const_cast is needed because CLAP's buffer type is non-const.
            inPointers[c] = c < in.size() ? const_cast<float*> (in[c].data()) + offset : nullptr;
            sidechainPointers[c] = c < sidechain.size() ? const_cast<float*> (sidechain[c].data()) + offset : nullptr;
            outPointers[c] = c < out.size() ? out[c].data() + offset : nullptr;
        }

        clap_audio_buffer inputs[2] {};
        inputs[0].data32 = inPointers;
        inputs[0].channel_count = (uint32_t) std::min<size_t> (2, in.size());
        inputs[1].data32 = sidechainPointers;
        inputs[1].channel_count = (uint32_t) std::min<size_t> (2, sidechain.size());

        clap_audio_buffer outputs[1] {};
        outputs[0].data32 = outPointers;
        outputs[0].channel_count = (uint32_t) std::min<size_t> (2, out.size());

        InputEvents noEvents;
        OutputEvents ignored;

        clap_process process {};
        process.steady_time = -1;
        process.frames_count = frames;
        process.audio_inputs = inputs;
        // inputs[1] is always filled, but with an empty sidechain only the main input bus is
        // reported.
        process.audio_inputs_count = sidechain.empty() ? 1 : 2;
        process.audio_outputs = outputs;
        process.audio_outputs_count = 1;
        process.in_events = (events != nullptr ? events : &noEvents)->get();
        process.out_events = (outEvents != nullptr ? outEvents : &ignored)->get();

        // The flag is what dropRestartsWhileProcessing checks in request_restart.
        host->processing = true;
        const auto status = p->process (p, &process);
        host->processing = false;
        return status;
    }

    namespace
    {
        struct StreamBytes
        {
            // position is only used when reading, and chunk caps each read or write.
            std::vector<unsigned char>* bytes;
            size_t position;
            uint64_t chunk;
        };
    }

    bool Instance::saveState (std::vector<unsigned char>& bytes, uint64_t chunk) const
    {
        // The vector is emptied first, so it holds only this save.
        bytes.clear();
        StreamBytes target { &bytes, 0, chunk };
        clap_ostream stream { &target, [] (const clap_ostream* s, const void* data, uint64_t size) -> int64_t
        {
            auto& t = *static_cast<StreamBytes*> (s->ctx);
            // Each write takes at most chunk bytes and reports that count. With chunk 4, a 10-byte
            // write stores 4 and the plug-in must write the rest.
            const auto n = std::min (size, t.chunk);
            t.bytes->insert (t.bytes->end(), static_cast<const unsigned char*> (data), static_cast<const unsigned char*> (data) + n);
            return (int64_t) n;
        } };

        return extension<clap_plugin_state> (clapExtState)->save (p, &stream);
    }

    bool Instance::loadState (const std::vector<unsigned char>& bytes, uint64_t chunk) const
    {
        auto copy = bytes;
        StreamBytes source { &copy, 0, chunk };
        clap_istream stream { &source, [] (const clap_istream* s, void* buffer, uint64_t size) -> int64_t
        {
            auto& src = *static_cast<StreamBytes*> (s->ctx);
            // A read gets the least of what was asked, chunk and what remains. At the end it
            // returns 0.
            const auto n = std::min<uint64_t> ({ size, src.chunk, src.bytes->size() - src.position });

            if (n > 0)   // an empty vector's data() may be null, which memcpy never takes
                std::memcpy (buffer, src.bytes->data() + src.position, n);

            src.position += n;
            return (int64_t) n;
        } };

        return extension<clap_plugin_state> (clapExtState)->load (p, &stream);
    }

    uint32_t Instance::latency() const
    {
        const auto* l = extension<clap_plugin_latency> (clapExtLatency);
        // A plug-in without the latency extension reports 0.
        return l != nullptr ? l->get (p) : 0;
    }
}
