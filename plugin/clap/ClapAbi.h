/*
 * Declares, with C linkage, the structs, function-pointer tables, identifier strings and constants
 * through which a CLAP host and plug-in call each other. Control starts at the entry's
 * get_factory, goes to the factory, which creates clap_plugin objects, and from there each side
 * asks the other for extensions by the identifier strings here. An extension arrives as a const
 * void* that the caller casts to the matching table. Each object carries an opaque ctx, host_data
 * or plugin_data pointer that its own functions get back through their first argument. Events
 * reach a plug-in as a list read by index, each beginning with a clap_event_header whose type
 * tells which struct follows.
 */
#pragma once

// The part of the CLAP 1.2 C interface that Tembra.clap and our CLAP hosting tools use: the entry
// point, the plug-in factory and descriptor, the plug-in and host objects, processing with audio
// buffers and events, byte streams, and the extensions audio-ports, configurable-audio-ports,
// params, state, latency, gui (X11 embedding), timer-support, posix-fd-support and thread-check.
// Struct layouts, identifiers and constants follow the published ABI (plain C structs, natural
// alignment, UTF-8 strings); anything the glue does not use is left out.

#include <cstdint>

// The structs inside are plain aggregates with no constructors or virtual members, so their layout
// is the one a C compiler gives them.
extern "C"
{
    //==============================================================================================
    // Versions and identifiers

    struct clap_version
    {
        uint32_t major;
        uint32_t minor;
        uint32_t revision;
    };

    // Sent in descriptors and entries; the check below looks at the major number alone, so {0, 9,
    // 0} is refused and {2, 0, 0} accepted.
    inline constexpr clap_version clapVersion { 1, 2, 2 };

    /** Plug-ins and hosts of the same major version understand each other (1.x and later). */
    inline constexpr bool clapVersionIsCompatible (const clap_version& v) { return v.major >= 1; }

    using clap_id = uint32_t;
    // All bits set marks the absence of an id, so it cannot serve as a real parameter, port or
    // timer id.
    inline constexpr clap_id clapInvalidId = 0xffffffffu;

    // Sizes of the fixed char arrays below, terminator included, so a name holds at most 255 bytes
    // of UTF-8.
    inline constexpr uint32_t clapNameSize = 256;
    inline constexpr uint32_t clapPathSize = 1024;

    //==============================================================================================
    // Byte streams (state)

    struct clap_istream
    {
        // Belongs to the stream's owner, which reads it back inside read through the stream
        // argument.
        void* ctx;
        // Bytes read (at most size), 0 at the end of the stream, -1 on error.
        int64_t (*read) (const clap_istream* stream, void* buffer, uint64_t size);
    };

    // Because write may take fewer bytes than asked, a writer repeats until all are out or -1
    // comes back; 100 bytes may go as 60 and then 40.
    struct clap_ostream
    {
        void* ctx;
        // Bytes written (may be fewer than size), -1 on error.
        int64_t (*write) (const clap_ostream* stream, const void* buffer, uint64_t size);
    };

    //==============================================================================================
    // Events

    struct clap_event_header
    {
        uint32_t size;      // size of the whole event in bytes, header included
        uint32_t time;      // sample offset in the current block
        // The event types below apply only to events whose space_id is clapCoreEventSpaceId.
        uint16_t space_id;
        uint16_t type;
        // A bit set of the CLAP_EVENT_IS_LIVE and CLAP_EVENT_DONT_RECORD values.
        uint32_t flags;
    };

    inline constexpr uint16_t clapCoreEventSpaceId = 0;

    enum : uint32_t
    {
        CLAP_EVENT_IS_LIVE = 1u << 0,
        CLAP_EVENT_DONT_RECORD = 1u << 1
    };

    // A reader switches on header.type and casts the header pointer to the matching struct, for
    // example clap_event_param_value for type 5.
    enum : uint16_t
    {
        CLAP_EVENT_NOTE_ON = 0,
        CLAP_EVENT_NOTE_OFF = 1,
        CLAP_EVENT_NOTE_CHOKE = 2,
        CLAP_EVENT_NOTE_END = 3,
        CLAP_EVENT_NOTE_EXPRESSION = 4,
        CLAP_EVENT_PARAM_VALUE = 5,
        CLAP_EVENT_PARAM_MOD = 6,
        CLAP_EVENT_PARAM_GESTURE_BEGIN = 7,
        CLAP_EVENT_PARAM_GESTURE_END = 8,
        CLAP_EVENT_TRANSPORT = 9,
        CLAP_EVENT_MIDI = 10,
        CLAP_EVENT_MIDI_SYSEX = 11,
        CLAP_EVENT_MIDI2 = 12
    };

    // The header is the first member, so a pointer to the header is also a pointer to the whole
    // event.
    struct clap_event_param_value
    {
        clap_event_header header;
        clap_id param_id;
        // Carries back the cookie that the plug-in put in this parameter's clap_param_info, so the
        // plug-in can reach the parameter without looking up param_id.
        void* cookie;
        int32_t note_id;     // -1: any
        int16_t port_index;  // -1: any
        int16_t channel;     // -1: any
        int16_t key;         // -1: any
        // A plain value between min_value and max_value of the parameter's info.
        double value;
    };

    // Sent with type GESTURE_BEGIN or GESTURE_END around a user's edit, so the values in between
    // can be grouped as one change.
    struct clap_event_param_gesture
    {
        clap_event_header header;
        clap_id param_id;
    };

    // Events are fetched by index, from 0 to size() - 1.
    struct clap_input_events
    {
        void* ctx;
        uint32_t (*size) (const clap_input_events* list);
        const clap_event_header* (*get) (const clap_input_events* list, uint32_t index);
    };

    struct clap_output_events
    {
        void* ctx;
        // Returns false when the list did not accept the event.
        bool (*try_push) (const clap_output_events* list, const clap_event_header* event);
    };

    // An incomplete type is enough because only pointers to it are formed.
    struct clap_event_transport;   // only passed through

    //==============================================================================================
    // Processing

    struct clap_audio_buffer
    {
        // data32 holds channel_count pointers to arrays of frames_count 32-bit samples, and data64
        // the same for 64-bit samples.
        float** data32;
        double** data64;
        uint32_t channel_count;
        uint32_t latency;
        // Bit i set says that channel i holds one value across the whole block, so bits cover
        // channels 0 to 63.
        uint64_t constant_mask;
    };

    enum : int32_t
    {
        // What process returns: ERROR on failure, CONTINUE to keep being called,
        // CONTINUE_IF_NOT_QUIET and TAIL to let the host stop once the output falls silent or the
        // tail ends, and SLEEP until new events arrive.
        CLAP_PROCESS_ERROR = 0,
        CLAP_PROCESS_CONTINUE = 1,
        CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
        CLAP_PROCESS_TAIL = 3,
        CLAP_PROCESS_SLEEP = 4
    };

    using clap_process_status = int32_t;

    struct clap_process
    {
        int64_t steady_time;
        uint32_t frames_count;
        // May be null when the host has no transport for this block.
        const clap_event_transport* transport;
        const clap_audio_buffer* audio_inputs;
        clap_audio_buffer* audio_outputs;
        // Number of clap_audio_buffer entries behind audio_inputs and audio_outputs, one per port.
        uint32_t audio_inputs_count;
        uint32_t audio_outputs_count;
        const clap_input_events* in_events;
        const clap_output_events* out_events;
    };

    //==============================================================================================
    // Host, plug-in, descriptor, factory, entry

    struct clap_host
    {
        ::clap_version clap_version;
        // Belongs to the host; the plug-in passes the host pointer back without touching it.
        void* host_data;
        const char* name;
        const char* vendor;
        const char* url;
        const char* version;
        // Returns the host's table for an extension id, or null where the host has none; the
        // plug-in casts it, for instance to clap_host_params for clapExtParams.
        const void* (*get_extension) (const clap_host* host, const char* extension_id);
        void (*request_restart) (const clap_host* host);
        void (*request_process) (const clap_host* host);
        // Asks the host to call the plug-in's on_main_thread later, on the main thread.
        void (*request_callback) (const clap_host* host);
    };

    struct clap_plugin_descriptor
    {
        ::clap_version clap_version;
        const char* id;
        const char* name;
        const char* vendor;
        const char* url;
        const char* manual_url;
        const char* support_url;
        const char* version;
        const char* description;
        const char* const* features;   // null-terminated list
    };

    // The host calls init once after creation, then activate with the sample rate and block
    // bounds, then start_processing before process, and destroy last.
    struct clap_plugin
    {
        const clap_plugin_descriptor* desc;
        // The plug-in's own object, which each function reaches through its plugin argument.
        void* plugin_data;
        bool (*init) (const clap_plugin* plugin);
        void (*destroy) (const clap_plugin* plugin);
        bool (*activate) (const clap_plugin* plugin, double sample_rate, uint32_t min_frames_count, uint32_t max_frames_count);
        void (*deactivate) (const clap_plugin* plugin);
        bool (*start_processing) (const clap_plugin* plugin);
        void (*stop_processing) (const clap_plugin* plugin);
        void (*reset) (const clap_plugin* plugin);
        clap_process_status (*process) (const clap_plugin* plugin, const clap_process* process);
        const void* (*get_extension) (const clap_plugin* plugin, const char* id);
        void (*on_main_thread) (const clap_plugin* plugin);
    };

    // Passed to the entry's get_factory to obtain a clap_plugin_factory.
    inline constexpr const char* clapPluginFactoryId = "clap.plugin-factory";

    struct clap_plugin_factory
    {
        uint32_t (*get_plugin_count) (const clap_plugin_factory* factory);
        const clap_plugin_descriptor* (*get_plugin_descriptor) (const clap_plugin_factory* factory, uint32_t index);
        // Returns null for a plugin_id the factory does not know.
        const clap_plugin* (*create_plugin) (const clap_plugin_factory* factory, const clap_host* host, const char* plugin_id);
    };

    // The exported entry: init is given the plug-in file's path, get_factory is used in between,
    // and deinit comes last.
    struct clap_plugin_entry
    {
        ::clap_version clap_version;
        bool (*init) (const char* plugin_path);
        void (*deinit)();
        const void* (*get_factory) (const char* factory_id);
    };

    //==============================================================================================
    // audio-ports

    inline constexpr const char* clapExtAudioPorts = "clap.audio-ports";
    // The values of port_type for one-channel and two-channel ports.
    inline constexpr const char* clapPortMono = "mono";
    inline constexpr const char* clapPortStereo = "stereo";

    enum : uint32_t
    {
        // IS_MAIN marks the port of its direction that carries the track's main audio.
        CLAP_AUDIO_PORT_IS_MAIN = 1u << 0,
        CLAP_AUDIO_PORT_SUPPORTS_64BITS = 1u << 1,
        CLAP_AUDIO_PORT_PREFERS_64BITS = 1u << 2,
        CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE = 1u << 3
    };

    struct clap_audio_port_info
    {
        clap_id id;
        char name[clapNameSize];
        uint32_t flags;
        uint32_t channel_count;
        const char* port_type;
        // Id of the port in the other direction that may share its buffers, or clapInvalidId when
        // there is none.
        clap_id in_place_pair;
    };

    struct clap_plugin_audio_ports
    {
        uint32_t (*count) (const clap_plugin* plugin, bool is_input);
        bool (*get) (const clap_plugin* plugin, uint32_t index, bool is_input, clap_audio_port_info* info);
    };

    //==============================================================================================
    // configurable-audio-ports (the stable interface kept its draft identifier as a second name)

    inline constexpr const char* clapExtConfigurableAudioPorts = "clap.configurable-audio-ports/1";
    inline constexpr const char* clapExtConfigurableAudioPortsCompat = "clap.configurable-audio-ports.draft1";

    struct clap_audio_port_configuration_request
    {
        bool is_input;
        uint32_t port_index;
        uint32_t channel_count;
        const char* port_type;
        const void* port_details;
    };

    struct clap_plugin_configurable_audio_ports
    {
        // can_apply_configuration only tests a set of requests, while apply_configuration carries
        // them out, all of them or none, while the plug-in is deactivated.
        bool (*can_apply_configuration) (const clap_plugin* plugin, const clap_audio_port_configuration_request* requests,
                                         uint32_t request_count);
        bool (*apply_configuration) (const clap_plugin* plugin, const clap_audio_port_configuration_request* requests,
                                     uint32_t request_count);
    };

    //==============================================================================================
    // params

    inline constexpr const char* clapExtParams = "clap.params";

    enum : uint32_t
    {
        // STEPPED values are whole numbers between min and max; ENUM stepped values also have a
        // name per step; REQUIRES_PROCESS asks the host to call process or flush for a change to
        // take effect.
        CLAP_PARAM_IS_STEPPED = 1u << 0,
        CLAP_PARAM_IS_PERIODIC = 1u << 1,
        CLAP_PARAM_IS_HIDDEN = 1u << 2,
        CLAP_PARAM_IS_READONLY = 1u << 3,
        CLAP_PARAM_IS_BYPASS = 1u << 4,
        CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
        CLAP_PARAM_IS_MODULATABLE = 1u << 10,
        CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
        CLAP_PARAM_IS_ENUM = 1u << 16
    };

    struct clap_param_info
    {
        clap_id id;
        uint32_t flags;
        void* cookie;
        char name[clapNameSize];
        // A slash-separated group path used for the host's parameter browser, such as
        // "filter/envelope", and empty at the top level.
        char module[clapPathSize];
        double min_value;
        double max_value;
        double default_value;
    };

    struct clap_plugin_params
    {
        uint32_t (*count) (const clap_plugin* plugin);
        // param_index runs from 0 to count() - 1 and lists the parameters; the other functions
        // take the id found in the info instead.
        bool (*get_info) (const clap_plugin* plugin, uint32_t param_index, clap_param_info* param_info);
        bool (*get_value) (const clap_plugin* plugin, clap_id param_id, double* out_value);
        // Writes a NUL-terminated string into at most out_buffer_capacity bytes, terminator
        // included, and returns false when it cannot.
        bool (*value_to_text) (const clap_plugin* plugin, clap_id param_id, double value, char* out_buffer, uint32_t out_buffer_capacity);
        bool (*text_to_value) (const clap_plugin* plugin, clap_id param_id, const char* param_value_text, double* out_value);
        // Takes parameter events outside process, reading in and pushing its own changes to out
        // just as process would.
        void (*flush) (const clap_plugin* plugin, const clap_input_events* in, const clap_output_events* out);
    };

    enum : uint32_t
    {
        // VALUES means values changed, TEXT means their text changed, INFO means names or flags
        // changed, and ALL means everything changed, which is allowed only while deactivated.
        CLAP_PARAM_RESCAN_VALUES = 1u << 0,
        CLAP_PARAM_RESCAN_TEXT = 1u << 1,
        CLAP_PARAM_RESCAN_INFO = 1u << 2,
        CLAP_PARAM_RESCAN_ALL = 1u << 3
    };

    struct clap_host_params
    {
        void (*rescan) (const clap_host* host, uint32_t flags);
        void (*clear) (const clap_host* host, clap_id param_id, uint32_t flags);
        // Asks the host to call the plug-in's flush or process soon, so that queued parameter
        // changes go out.
        void (*request_flush) (const clap_host* host);
    };

    //==============================================================================================
    // state

    inline constexpr const char* clapExtState = "clap.state";

    struct clap_plugin_state
    {
        // Each returns false when the stream fails or the data cannot be used.
        bool (*save) (const clap_plugin* plugin, const clap_ostream* stream);
        bool (*load) (const clap_plugin* plugin, const clap_istream* stream);
    };

    struct clap_host_state
    {
        // Tells the host that the plug-in's state changed, so the project has unsaved changes.
        void (*mark_dirty) (const clap_host* host);
    };

    //==============================================================================================
    // latency

    inline constexpr const char* clapExtLatency = "clap.latency";

    struct clap_plugin_latency
    {
        // Latency in samples.
        uint32_t (*get) (const clap_plugin* plugin);
    };

    struct clap_host_latency
    {
        void (*changed) (const clap_host* host);   // only while the plug-in is being activated
    };

    //==============================================================================================
    // gui

    inline constexpr const char* clapExtGui = "clap.gui";
    // The values of clap_window.api, which select the union member that holds the window.
    inline constexpr const char* clapWindowApiX11 = "x11";
    inline constexpr const char* clapWindowApiWin32 = "win32";

    struct clap_window
    {
        const char* api;

        // Only the member that matches api is set; for x11 it is the X window id, an integer
        // rather than a pointer.
        union
        {
            void* cocoa;
            unsigned long x11;
            void* win32;
            void* ptr;
        };
    };

    struct clap_gui_resize_hints
    {
        bool can_resize_horizontally;
        bool can_resize_vertically;
        bool preserve_aspect_ratio;
        // Read only together with preserve_aspect_ratio; 16 and 9 keep a 1600 by 900 window in the
        // same shape.
        uint32_t aspect_ratio_width;
        uint32_t aspect_ratio_height;
    };

    struct clap_plugin_gui
    {
        bool (*is_api_supported) (const clap_plugin* plugin, const char* api, bool is_floating);
        bool (*get_preferred_api) (const clap_plugin* plugin, const char** api, bool* is_floating);
        // When is_floating is false, the editor is embedded through set_parent; a floating window
        // is tied to the host through set_transient.
        bool (*create) (const clap_plugin* plugin, const char* api, bool is_floating);
        void (*destroy) (const clap_plugin* plugin);
        bool (*set_scale) (const clap_plugin* plugin, double scale);
        bool (*get_size) (const clap_plugin* plugin, uint32_t* width, uint32_t* height);
        bool (*can_resize) (const clap_plugin* plugin);
        bool (*get_resize_hints) (const clap_plugin* plugin, clap_gui_resize_hints* hints);
        // Rounds the proposed size in place to the nearest size the editor accepts.
        bool (*adjust_size) (const clap_plugin* plugin, uint32_t* width, uint32_t* height);
        bool (*set_size) (const clap_plugin* plugin, uint32_t width, uint32_t height);
        bool (*set_parent) (const clap_plugin* plugin, const clap_window* window);
        bool (*set_transient) (const clap_plugin* plugin, const clap_window* window);
        void (*suggest_title) (const clap_plugin* plugin, const char* title);
        bool (*show) (const clap_plugin* plugin);
        bool (*hide) (const clap_plugin* plugin);
    };

    struct clap_host_gui
    {
        void (*resize_hints_changed) (const clap_host* host);
        bool (*request_resize) (const clap_host* host, uint32_t width, uint32_t height);
        bool (*request_show) (const clap_host* host);
        bool (*request_hide) (const clap_host* host);
        // A floating window was closed; with was_destroyed true the host has to call destroy next.
        void (*closed) (const clap_host* host, bool was_destroyed);
    };

    //==============================================================================================
    // timer-support: periodic calls from the host's main loop

    inline constexpr const char* clapExtTimerSupport = "clap.timer-support";

    struct clap_plugin_timer_support
    {
        // Receives the id that register_timer returned, so a plug-in can tell several timers
        // apart.
        void (*on_timer) (const clap_plugin* plugin, clap_id timer_id);
    };

    struct clap_host_timer_support
    {
        // The host may lengthen a short period (30 Hz should be allowed).
        bool (*register_timer) (const clap_host* host, uint32_t period_ms, clap_id* timer_id);
        bool (*unregister_timer) (const clap_host* host, clap_id timer_id);
    };

    //==============================================================================================
    // posix-fd-support: file descriptors watched by the host's main loop

    inline constexpr const char* clapExtPosixFdSupport = "clap.posix-fd-support";

    enum : uint32_t
    {
        // The flags combine as bits, so READ | ERROR is 5.
        CLAP_POSIX_FD_READ = 1u << 0,
        CLAP_POSIX_FD_WRITE = 1u << 1,
        CLAP_POSIX_FD_ERROR = 1u << 2
    };

    using clap_posix_fd_flags = uint32_t;

    struct clap_plugin_posix_fd_support
    {
        // Level-triggered: called for as long as a watched condition holds.
        void (*on_fd) (const clap_plugin* plugin, int fd, clap_posix_fd_flags flags);
    };

    struct clap_host_posix_fd_support
    {
        // register_fd starts watching a descriptor, modify_fd changes its flags and unregister_fd
        // stops watching it; each returns false when the host refuses.
        bool (*register_fd) (const clap_host* host, int fd, clap_posix_fd_flags flags);
        bool (*modify_fd) (const clap_host* host, int fd, clap_posix_fd_flags flags);
        bool (*unregister_fd) (const clap_host* host, int fd);
    };

    //==============================================================================================
    // thread-check (host side only)

    inline constexpr const char* clapExtThreadCheck = "clap.thread-check";

    struct clap_host_thread_check
    {
        // Let the plug-in check which thread it is called on.
        bool (*is_main_thread) (const clap_host* host);
        bool (*is_audio_thread) (const clap_host* host);
    };
}
