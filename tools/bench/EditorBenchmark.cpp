// Prints what an open editor costs its process, as CPU time and thread wakeups (voluntary context
// switches) read from /proc per thread, never as wall-clock time: the machine is shared and busy.
//
// On the desktop (the editor as a real window on the X display, this program's main thread being
// the framework's message thread, as in a host that runs the framework's loop) for four cases, each
// with the editor closed and open at 100 and 200 %:
//  - idle: nothing plays, nothing moves;
//  - meters: audio plays (a level that swells and falls), so needles, LED and PEAK lamp move;
//  - automation: the host moves threshold A, make-up A, mix, output and breathe at 30 Hz from its
//    audio thread, which plays silence.
// It prints the message thread's CPU (percent of one core) and wakeups per second, what the open
// editor adds to the message thread over the closed one, the wakeups of all threads together, and
// how far the heap grew while the case ran (malloc's arena and mapped blocks).
//
// In a CLAP host (our own, tools/clap, as a GUI host runs it: the plug-in's timers through
// timer-support, among them the glue's 16 ms editor timer, and its descriptors through
// posix-fd-support; request_callback is never answered) with the editor embedded in a host window,
// closed and open at 100 and 200 %: idle (not processing), and with the host's audio thread moving
// the same five parameters at 30 Hz as value events. It prints the host's main thread's CPU and
// wakeups (the plug-in's message thread), what the open editor adds to it, and the CPU and wakeups
// of all the process's threads together, the host's own main loop included.
//
// Each case runs in a child process of its own (this program started again with --case), so that
// nothing of one case lingers into the next. The windows open at the top left of the screen and the
// X server's pointer is put in its bottom right corner (a pointer resting on a control would show its
// help), so the screen must be larger than the editor at 200 % (1920 x 1120), for instance:
//   xvfb-run -a -s "-screen 0 2560x1600x24" sh -c 'openbox & sleep 1; build/tests/bin/tembra-editor-bench'
// Arguments: [--seconds N] (per case, default 10) [--threads] (each thread's figures too)
// [--clap PATH] (default: the Tembra.clap of this build). It first prints what a bare wakeup costs
// here: on a busy virtual machine that alone can be most of the CPU figures.
#include "engine/TembraProcessor.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "tools/clap/ClapHost.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <malloc.h>
#include <sstream>
#include <string>
#include <thread>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace juce
{
    // The framework's own dispatch step on Linux: waits for its descriptors (messages, timers, window
    // events) when asked to, and runs what is ready.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    using Clock = std::chrono::steady_clock;

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;
    constexpr double warmUpSeconds = 3.0;

    int ignoreXErrors (Display*, XErrorEvent*) { return 0; }

    //==============================================================================
    /** One thread's counters from /proc. */
    struct ThreadFigures
    {
        std::string name;
        double cpuSeconds = 0.0;
        long long voluntary = 0, involuntary = 0;
    };

    std::string readFile (const std::string& path)
    {
        std::ifstream in (path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    long long statusField (const std::string& status, const char* field)
    {
        const auto at = status.find (field);
        return at == std::string::npos ? 0 : std::atoll (status.c_str() + at + std::strlen (field) + 1);
    }

    /** CPU time of a thread: the scheduler's nanosecond count where the kernel keeps it, else the
        clock ticks of utime and stime. */
    double cpuSecondsOf (const std::string& task)
    {
        const auto schedstat = readFile (task + "/schedstat");

        if (! schedstat.empty())
            return (double) std::atoll (schedstat.c_str()) / 1.0e9;

        const auto stat = readFile (task + "/stat");
        const auto afterName = stat.rfind (')');

        if (afterName == std::string::npos)
            return 0.0;

        std::istringstream fields (stat.substr (afterName + 2));
        std::string field;
        long long utime = 0, stime = 0;

        for (int i = 3; i <= 15 && fields >> field; ++i)
        {
            if (i == 14) utime = std::atoll (field.c_str());
            if (i == 15) stime = std::atoll (field.c_str());
        }

        return (double) (utime + stime) / (double) sysconf (_SC_CLK_TCK);
    }

    std::map<int, ThreadFigures> sampleThreads()
    {
        std::map<int, ThreadFigures> threads;
        const juce::File tasks ("/proc/self/task");

        for (const auto& entry : juce::RangedDirectoryIterator (tasks, false, "*", juce::File::findDirectories))
        {
            const auto tid = entry.getFile().getFileName().getIntValue();
            const auto task = entry.getFile().getFullPathName().toStdString();
            const auto status = readFile (task + "/status");
            ThreadFigures f;
            f.name = juce::String (readFile (task + "/comm")).trim().replaceCharacter (' ', '_').toStdString();
            f.cpuSeconds = cpuSecondsOf (task);
            f.voluntary = statusField (status, "voluntary_ctxt_switches:");
            f.involuntary = statusField (status, "nonvoluntary_ctxt_switches:");
            threads[tid] = f;
        }

        return threads;
    }

    /** Bytes malloc holds from the system: its arena and its separately mapped blocks. */
    double heapMegabytes()
    {
        const auto info = mallinfo2();
        return (double) (info.arena + info.hblkhd) / (1024.0 * 1024.0);
    }

    /** What a case measured, between two samples of the process's threads. */
    struct Measurement
    {
        std::map<int, ThreadFigures> before, after;
        double seconds = 0.0, heapBefore = 0.0, heapAfter = 0.0;
        Clock::time_point start;

        void begin()
        {
            heapBefore = heapMegabytes();
            before = sampleThreads();
            start = Clock::now();
        }

        void end()
        {
            after = sampleThreads();
            seconds = std::chrono::duration<double> (Clock::now() - start).count();
            heapAfter = heapMegabytes();
        }

        /** Prints the figures of the main thread, of all threads together and of each thread. */
        void print() const
        {
            const int mainThread = (int) getpid();
            double allCpu = 0.0, mainCpu = 0.0;
            long long allWakeups = 0, mainWakeups = 0;

            for (const auto& [tid, a] : after)
            {
                const auto found = before.find (tid);
                const auto b = found != before.end() ? found->second : ThreadFigures {};
                const auto cpu = a.cpuSeconds - b.cpuSeconds;
                const auto wakeups = a.voluntary - b.voluntary;
                allCpu += cpu;
                allWakeups += wakeups;

                if (tid == mainThread)
                {
                    mainCpu = cpu;
                    mainWakeups = wakeups;
                }

                std::printf ("THREAD %s %.2f %.1f %.1f\n", a.name.c_str(), 100.0 * cpu / seconds, (double) wakeups / seconds,
                             (double) (a.involuntary - b.involuntary) / seconds);
            }

            std::printf ("RESULT %.3f %.1f %.3f %.1f %.1f\n", 100.0 * mainCpu / seconds, (double) mainWakeups / seconds,
                         100.0 * allCpu / seconds, (double) allWakeups / seconds, heapAfter - heapBefore);
        }
    };

    //==============================================================================
    void writeSettings (int percent)
    {
        const auto folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config/Olvar/Tembra");
        folder.createDirectory();
        folder.getChildFile ("settings.xml")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n"
                              "  <VALUE name=\"checkForUpdates\" val=\"0\"/>\n"
                              "  <VALUE name=\"ui.scale\" val=\"" + juce::String (percent) + "\"/>\n</PROPERTIES>\n");
    }

    /** The host's automation: five parameters on slow sines of their own, normalised values. */
    struct Automation
    {
        static constexpr const char* ids[] = { "threshold_a", "makeup_a", "mix", "output", "breathe" };
        static constexpr double periods[] = { 5.0, 6.0, 7.0, 4.0, 8.0 };

        static float valueAt (size_t index, double seconds)
        {
            return (float) (0.5 + 0.4 * std::sin (2.0 * juce::MathConstants<double>::pi * (seconds / periods[index] + 0.13 * (double) index)));
        }
    };

    /** A level that swells and falls (about -30 to -2 dBFS, 1.3 times a second) on two tones. */
    float signalAt (int channel, double seconds)
    {
        const auto twoPi = 2.0 * juce::MathConstants<double>::pi;
        const auto level = std::pow (10.0, (-16.0 + 14.0 * std::sin (twoPi * 1.3 * seconds)) / 20.0);
        return (float) (level * std::sin (twoPi * (channel == 0 ? 110.0 : 165.0) * seconds));
    }

    /** A host's audio clock: blocks of 512 at the pace of 48 kHz, and the automation's 30 Hz steps. */
    struct BlockPace
    {
        Clock::time_point due = Clock::now();
        long long frame = 0;
        double nextAutomation = 0.0;

        /** Seconds played before the current block. */
        double seconds() const { return (double) frame / sampleRate; }

        /** True once per automation step, at the first block that reaches it. */
        bool automationDue()
        {
            if (seconds() < nextAutomation)
                return false;

            nextAutomation += 1.0 / 30.0;
            return true;
        }

        /** Waits until the next block is due. */
        void next()
        {
            frame += blockSize;
            due += std::chrono::microseconds ((long long) (1.0e6 * blockSize / sampleRate));
            std::this_thread::sleep_until (due);
        }
    };

    /** The host's audio thread: blocks of 512 at the pace of 48 kHz, playing the signal or silence,
        and with automation the five parameters moved 30 times a second. */
    class AudioThread
    {
    public:
        AudioThread (tembra::TembraProcessor& p, bool playSignal, bool automate)
            : processor (p), signal (playSignal), automation (automate)
        {
            worker = std::thread ([this] { run(); });
        }

        ~AudioThread()
        {
            stop = true;
            worker.join();
        }

    private:
        void run()
        {
            juce::AudioBuffer<float> buffer (4, blockSize);
            juce::MidiBuffer midi;
            std::vector<juce::RangedAudioParameter*> parameters;

            for (const auto* id : Automation::ids)
                parameters.push_back (processor.parameters.getParameter (id));

            BlockPace pace;

            while (! stop)
            {
                const auto seconds = pace.seconds();
                buffer.clear();

                for (int ch = 0; signal && ch < 2; ++ch)
                    for (int i = 0; i < blockSize; ++i)
                        buffer.setSample (ch, i, signalAt (ch, seconds + i / sampleRate));

                if (automation && pace.automationDue())
                {
                    for (size_t i = 0; i < parameters.size(); ++i)
                        parameters[i]->setValueNotifyingHost (Automation::valueAt (i, seconds));
                }

                processor.processBlock (buffer, midi);
                pace.next();
            }
        }

        tembra::TembraProcessor& processor;
        const bool signal, automation;
        std::atomic<bool> stop { false };
        std::thread worker;
    };

    /** Puts the X server's pointer in the bottom right corner of the screen, away from the windows
        (which sit at the top left): a pointer resting on a control would show its help. */
    void movePointerAway()
    {
        if (auto* display = XOpenDisplay (nullptr))
        {
            const auto screen = DefaultScreen (display);
            XWarpPointer (display, None, RootWindow (display, screen), 0, 0, 0, 0,
                          DisplayWidth (display, screen) - 1, DisplayHeight (display, screen) - 1);
            XCloseDisplay (display);
        }
    }

    /** Runs the framework's message loop for a while as an application's loop does: waiting for its
        descriptors, never polling. */
    void runMessagesFor (double seconds)
    {
        bool done = false;
        juce::Timer::callAfterDelay ((int) (seconds * 1000.0), [&done] { done = true; });

        while (! done)
            juce::dispatchNextMessageOnSystemQueue (false);
    }

    //==============================================================================
    /** One desktop case in this process: the processor, its editor as a window when open, the audio
        thread when the case plays, and the measurement. */
    int runDesktopCase (const juce::String& name, int percent, double seconds)
    {
        writeSettings (percent);
        XSetErrorHandler (ignoreXErrors);
        movePointerAway();
        juce::ScopedJuceInitialiser_GUI juceInit;

        const bool open = ! name.startsWith ("closed");
        const bool meters = name.endsWith ("meters"), automation = name.endsWith ("automation");

        auto processor = std::make_unique<tembra::TembraProcessor>();
        processor->setPlayConfigDetails (2, 2, sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);

        std::unique_ptr<juce::AudioProcessorEditor> editor;

        if (open)
        {
            editor.reset (processor->createEditorIfNeeded());
            editor->addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
            editor->setTopLeftPosition (0, 0);
            editor->setVisible (true);
        }

        std::unique_ptr<AudioThread> audio;

        if (meters || automation)
            audio = std::make_unique<AudioThread> (*processor, meters, automation);

        runMessagesFor (warmUpSeconds);

        Measurement window;
        window.begin();
        runMessagesFor (seconds);
        window.end();
        window.print();

        audio.reset();
        editor.reset();
        processor.reset();
        return 0;
    }

    //==============================================================================
    /** The CLAP host's audio thread: blocks of 512 of silence at the pace of 48 kHz, the five
        parameters of the desktop's automation moved 30 times a second as value events (plain values,
        the same normalised curves laid over each parameter's range). */
    class ClapAudioThread
    {
    public:
        ClapAudioThread (tembra::clap_hosting::Instance& plugin, tembra::clap_hosting::Host& h)
            : instance (plugin), host (h)
        {
            const auto* params = instance.extension<clap_plugin_params> (clapExtParams);
            const char* names[] = { "Threshold A", "Make-Up A", "Mix", "Output", "Breathe" };

            for (uint32_t i = 0; params != nullptr && i < params->count (instance.plugin()); ++i)
            {
                clap_param_info info {};

                if (params->get_info (instance.plugin(), i, &info))
                    for (size_t n = 0; n < std::size (names); ++n)
                        if (std::strcmp (names[n], info.name) == 0)
                            automated.push_back ({ n, info.id, info.min_value, info.max_value });
            }

            worker = std::thread ([this] { run(); });
        }

        ~ClapAudioThread()
        {
            stop = true;
            worker.join();
        }

        /** True when all five parameters were found. */
        bool complete() const { return automated.size() == std::size (Automation::ids); }

    private:
        struct Automated
        {
            size_t curve;
            clap_id id;
            double min, max;
        };

        void run()
        {
            host.setAudioThread (std::this_thread::get_id());
            std::vector<std::vector<float>> in (2, std::vector<float> (blockSize)), out = in;
            tembra::clap_hosting::InputEvents events;
            BlockPace pace;

            while (! stop)
            {
                events.clear();

                if (pace.automationDue())
                    for (const auto& a : automated)
                        events.addValue (0, a.id, a.min + (a.max - a.min) * (double) Automation::valueAt (a.curve, pace.seconds()));

                instance.process (in, {}, out, 0, (uint32_t) blockSize, &events);
                pace.next();
            }
        }

        tembra::clap_hosting::Instance& instance;
        tembra::clap_hosting::Host& host;
        std::vector<Automated> automated;
        std::atomic<bool> stop { false };
        std::thread worker;
    };

    /** In a CLAP host: the plug-in active, its editor closed or embedded in a host window, the
        host's main loop running the plug-in's timers and descriptors; idle (not processing) or with
        the host's audio thread playing automation. */
    int runClapCase (const std::string& path, bool open, bool automation, int percent, double seconds)
    {
        writeSettings (percent);
        XSetErrorHandler (ignoreXErrors);
        movePointerAway();
        auto* display = XOpenDisplay (nullptr);

        if (display == nullptr)
        {
            std::fprintf (stderr, "no X display\n");
            return 1;
        }

        std::string error;
        auto module = tembra::clap_hosting::Module::open (path, error);

        if (module == nullptr)
        {
            std::fprintf (stderr, "cannot load %s: %s\n", path.c_str(), error.c_str());
            return 1;
        }

        tembra::clap_hosting::Host host;
        host.offerTimerSupport = true;
        host.offerFdSupport = true;
        host.answerCallbacks = false;

        const auto* factory = module->factory();
        auto instance = tembra::clap_hosting::Instance::create (*module, host, factory->get_plugin_descriptor (factory, 0)->id, error);

        if (instance == nullptr || ! instance->activate (sampleRate, blockSize))
        {
            std::fprintf (stderr, "cannot start the plug-in: %s\n", error.c_str());
            return 1;
        }

        const auto parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 2000, 1200, 0, 0, 0);
        XMapWindow (display, parent);
        XSync (display, False);

        const auto* gui = instance->extension<clap_plugin_gui> (clapExtGui);
        const auto* p = instance->plugin();

        if (open)
        {
            clap_window window { "x11", {} };
            window.x11 = parent;

            if (gui == nullptr || ! gui->create (p, "x11", false) || ! gui->set_parent (p, &window) || ! gui->show (p))
            {
                std::fprintf (stderr, "cannot open the editor\n");
                return 1;
            }
        }

        std::unique_ptr<ClapAudioThread> audio;

        if (automation)
        {
            audio = std::make_unique<ClapAudioThread> (*instance, host);

            if (! audio->complete())
            {
                std::fprintf (stderr, "the automated parameters are missing\n");
                return 1;
            }
        }

        const auto runFor = [&] (double s)
        {
            const auto end = Clock::now() + std::chrono::microseconds ((long long) (s * 1.0e6));

            while (Clock::now() < end)
            {
                while (XPending (display) > 0)
                {
                    XEvent e;
                    XNextEvent (display, &e);
                }

                instance->runMainLoop (100);
            }
        };

        runFor (warmUpSeconds);
        Measurement measured;
        measured.begin();
        runFor (seconds);
        measured.end();
        measured.print();
        audio.reset();

        if (open)
            gui->destroy (p);

        instance.reset();
        XDestroyWindow (display, parent);
        XCloseDisplay (display);
        return 0;
    }

    //==============================================================================
    /** What a wakeup alone costs here: a thread that only sleeps 10 ms at a time, 100 times a second.
        Returns its CPU time per wakeup in microseconds. */
    double microsecondsPerWakeup()
    {
        const auto task = "/proc/self/task/" + std::to_string ((int) syscall (SYS_gettid));
        const auto before = cpuSecondsOf (task);
        constexpr int wakeups = 300;

        for (int i = 0; i < wakeups; ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));

        return (cpuSecondsOf (task) - before) * 1.0e6 / wakeups;
    }

    //==============================================================================
    struct Result
    {
        bool ok = false;
        double mainCpu = 0, mainWakeups = 0, allCpu = 0, allWakeups = 0, heapGrowth = 0;
        std::vector<std::string> threads;
    };

    /** Runs one case in a child process and reads its figures. */
    Result runChild (const std::string& self, const std::string& arguments)
    {
        Result r;
        const auto command = "'" + self + "' " + arguments;
        auto* pipe = popen (command.c_str(), "r");

        if (pipe == nullptr)
            return r;

        char line[512];

        while (std::fgets (line, sizeof (line), pipe) != nullptr)
        {
            if (std::strncmp (line, "RESULT ", 7) == 0)
                r.ok = std::sscanf (line + 7, "%lf %lf %lf %lf %lf", &r.mainCpu, &r.mainWakeups, &r.allCpu, &r.allWakeups, &r.heapGrowth) == 5;
            else if (std::strncmp (line, "THREAD ", 7) == 0)
                r.threads.push_back (std::string (line + 7, std::strlen (line + 7) - 1));
        }

        r.ok = pclose (pipe) == 0 && r.ok;
        return r;
    }

    void printThreads (const Result& r, bool show)
    {
        if (! show)
            return;

        for (const auto& t : r.threads)
        {
            std::istringstream fields (t);
            std::string name;
            double cpu = 0, wakeups = 0, preempted = 0;
            fields >> name >> cpu >> wakeups >> preempted;

            if (cpu >= 0.01 || wakeups >= 0.5)
                std::printf ("      thread %-16s CPU %6.2f %%  wakeups %7.1f/s  preempted %6.1f/s\n", name.c_str(), cpu, wakeups, preempted);
        }
    }

    int runAll (const std::string& self, double seconds, bool showThreads, const std::string& clapPath)
    {
        const auto secondsArgument = " --seconds " + std::to_string (seconds);

        std::printf ("Tembra editor on the desktop (message thread = the framework's, window on the X display), 48 kHz, blocks of %d;\n"
                     "%.0f s per case after %.0f s of warm-up; CPU in %% of one core, wakeups = voluntary context switches\n",
                     blockSize, seconds, warmUpSeconds);
        const auto wakeupCost = microsecondsPerWakeup();
        std::printf ("A thread that only sleeps 10 ms at a time costs %.0f us of CPU a wakeup here: %.2f %% of a core at 100 wakeups/s\n",
                     wakeupCost, wakeupCost * 100.0 / 1.0e4);
        std::printf ("%-11s %-6s %12s %12s %15s %15s %13s\n", "case", "scale", "msg CPU %", "editor adds", "msg wakeups/s",
                     "all wakeups/s", "heap MB grew");

        for (const char* play : { "idle", "meters", "automation" })
        {
            const auto closed = runChild (self, std::string ("--case closed-") + play + " --scale 100" + secondsArgument);

            if (! closed.ok)
            {
                std::printf ("%-11s failed\n", play);
                continue;
            }

            std::printf ("%-11s %-6s %12.2f %12s %15.1f %15.1f %13.1f\n", play, "closed", closed.mainCpu, "",
                         closed.mainWakeups, closed.allWakeups, closed.heapGrowth);
            printThreads (closed, showThreads);

            for (int percent : { 100, 200 })
            {
                const auto r = runChild (self, std::string ("--case open-") + play + " --scale " + std::to_string (percent) + secondsArgument);

                if (! r.ok)
                {
                    std::printf ("%-11s %-6d failed\n", play, percent);
                    continue;
                }

                std::printf ("%-11s %-6s %12.2f %12.2f %15.1f %15.1f %13.1f\n", play, (std::to_string (percent) + " %").c_str(),
                             r.mainCpu, r.mainCpu - closed.mainCpu, r.mainWakeups, r.allWakeups, r.heapGrowth);
                printThreads (r, showThreads);
                std::fflush (stdout);
            }
        }

        std::printf ("\nIn a CLAP host (tools/clap: timer-support, posix-fd-support, no request_callback answers), the plug-in\n"
                     "active; idle: not processing; automation: its audio thread plays silence and moves the same five\n"
                     "parameters at 30 Hz as value events. Main = the host's main thread (the plug-in's message thread);\n"
                     "all = all threads of the process together, the host's main loop included\n");
        std::printf ("%-11s %-6s %12s %12s %15s %12s %15s %13s\n", "case", "scale", "main CPU %", "editor adds", "main wakeups/s",
                     "all CPU %", "all wakeups/s", "heap MB grew");

        for (const char* play : { "idle", "automation" })
        {
            const bool automate = std::strcmp (play, "automation") == 0;
            Result closed;

            for (int percent : { 0, 100, 200 })
            {
                const auto r = runChild (self, "--clap '" + clapPath + "' --case " + (percent == 0 ? "closed" : "open")
                                                    + (automate ? "-automation" : "") + " --scale "
                                                    + std::to_string (std::max (percent, 100)) + secondsArgument);
                const auto scale = percent == 0 ? std::string ("closed") : std::to_string (percent) + " %";

                if (! r.ok)
                {
                    std::printf ("%-11s %-6s failed\n", play, scale.c_str());
                    continue;
                }

                if (percent == 0)
                    closed = r;

                const auto adds = percent != 0 && closed.ok ? juce::String (r.mainCpu - closed.mainCpu, 2).toStdString() : std::string();
                std::printf ("%-11s %-6s %12.2f %12s %15.1f %12.2f %15.1f %13.1f\n", play, scale.c_str(), r.mainCpu, adds.c_str(),
                             r.mainWakeups, r.allCpu, r.allWakeups, r.heapGrowth);
                printThreads (r, showThreads);
                std::fflush (stdout);
            }
        }

        return 0;
    }
}

int main (int argc, char** argv)
{
    juce::String caseName;
    std::string clapPath = TEMBRA_CLAP_PATH;
    bool clap = false, showThreads = false;
    int percent = 100;
    double seconds = 10.0;

    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;

        if (a == "--case" && hasValue)          caseName = argv[++i];
        else if (a == "--scale" && hasValue)    percent = std::atoi (argv[++i]);
        else if (a == "--seconds" && hasValue)  seconds = std::max (1.0, std::atof (argv[++i]));
        else if (a == "--clap" && hasValue)     { clapPath = argv[++i]; clap = true; }
        else if (a == "--threads")              showThreads = true;
    }

    // A home of its own: the product's settings (window scale, no update check) are the case's.
    char home[] = "/tmp/tembra-bench-home-XXXXXX";

    if (mkdtemp (home) == nullptr)
        return 1;

    setenv ("HOME", home, 1);
    unsetenv ("XDG_CONFIG_HOME");

    int result = 0;

    if (caseName.isEmpty())
        result = runAll (juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString(),
                         seconds, showThreads, clapPath);
    else if (clap)
        result = runClapCase (clapPath, caseName.startsWith ("open"), caseName.endsWith ("automation"), percent, seconds);
    else
        result = runDesktopCase (caseName, percent, seconds);

    juce::File (home).deleteRecursively();
    return result;
}
