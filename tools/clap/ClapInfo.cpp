// Loads Tembra.clap the way a CLAP host does and shows that it works: its descriptor, its audio
// ports, its parameters, the latency it reports at each oversampling factor, what it does to a test
// signal and that its state comes back; on Windows, with --editor, it also opens, scales and closes
// the editor in a window of its own. Usage: tembra-clap-info [--editor] [path]
#include "ClapHost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#ifdef _WIN32
 #include <windows.h>
#endif

using namespace tembra::clap_hosting;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr uint32_t blockSize = 512;

    double rmsDb (const std::vector<std::vector<float>>& channels, size_t start, size_t count)
    {
        double sum = 0.0;

        for (const auto& c : channels)
            for (size_t i = start; i < start + count; ++i)
                sum += (double) c[i] * c[i];

        const double mean = sum / (double) (channels.size() * count);
        return mean > 1.0e-20 ? 10.0 * std::log10 (mean) : -200.0;
    }

    std::string portsText (const clap_plugin* p, const clap_plugin_audio_ports& ports, bool isInput)
    {
        std::string text;

        for (uint32_t i = 0; i < ports.count (p, isInput); ++i)
        {
            clap_audio_port_info info {};

            if (! ports.get (p, i, isInput, &info))
                continue;

            text += (text.empty() ? "" : ", ") + std::string ("\"") + info.name + "\" (" + std::to_string (info.channel_count)
                    + (info.channel_count == 1 ? " channel" : " channels") + ((info.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0 ? ", main)" : ")");
        }

        return text;
    }

    std::string valueText (const Instance& instance, clap_id id)
    {
        const auto* params = instance.extension<clap_plugin_params> (clapExtParams);
        double value = 0.0;
        char text[64] {};

        if (params == nullptr || ! params->get_value (instance.plugin(), id, &value)
             || ! params->value_to_text (instance.plugin(), id, value, text, sizeof (text)))
            return "?";

        return text;
    }

   #ifdef _WIN32
    /** Embeds the editor in a window of ours through the "win32" window API as a Windows host does,
        runs the host's message loop for a while, scales it to 2 and back to 1 as a host on a
        high-resolution display does, and closes it again. */
    std::string openAndCloseEditor (Instance& instance, bool& shown)
    {
        const auto* gui = instance.extension<clap_plugin_gui> (clapExtGui);
        const auto* p = instance.plugin();
        shown = false;

        if (gui == nullptr || ! gui->is_api_supported (p, clapWindowApiWin32, false) || ! gui->create (p, clapWindowApiWin32, false))
            return "the win32 window API is not offered";

        uint32_t width = 0, height = 0;
        gui->get_size (p, &width, &height);

        // A plain window that leaves its children's area to them, as a host's plug-in window does.
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW (nullptr);
        windowClass.lpszClassName = L"TembraClapHostWindow";
        RegisterClassW (&windowClass);

        const auto parent = CreateWindowExW (0, windowClass.lpszClassName, L"Tembra", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_VISIBLE,
                                             CW_USEDEFAULT, CW_USEDEFAULT, (int) width + 16, (int) height + 40,
                                             nullptr, nullptr, windowClass.hInstance, nullptr);
        clap_window window {};
        window.api = clapWindowApiWin32;
        window.win32 = parent;
        const bool embedded = parent != nullptr && gui->set_parent (p, &window) && gui->show (p);

        const auto runMessages = [&instance] (DWORD ms)
        {
            for (const auto end = GetTickCount64() + ms; GetTickCount64() < end;)
            {
                MSG message;

                while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
                {
                    TranslateMessage (&message);
                    DispatchMessageW (&message);
                }

                instance.runMainLoop (10);
            }
        };

        runMessages (1000);
        const auto child = parent != nullptr ? GetWindow (parent, GW_CHILD) : nullptr;
        shown = embedded && child != nullptr && IsWindowVisible (child);

        // The host's scale: the editor's window takes the scaled size in physical pixels, and
        // get_size says so; back at the first scale, the first size.
        const auto childSize = [child]
        {
            RECT r {};
            GetClientRect (child, &r);
            return std::to_string (r.right - r.left) + " x " + std::to_string (r.bottom - r.top);
        };
        std::string scaled = "not scaled";

        for (const double scale : { 2.0, 1.0 })
        {
            uint32_t w = 0, h = 0;
            const bool applied = shown && gui->set_scale (p, scale) && gui->get_size (p, &w, &h);
            runMessages (300);
            const auto size = std::to_string (w) + " x " + std::to_string (h);
            const auto expected = std::to_string (std::lround (width * scale)) + " x " + std::to_string (std::lround (height * scale));
            shown = applied && size == expected && childSize() == size;

            if (scale != 1.0)
                scaled = childSize() + " at scale " + std::to_string ((int) scale);
        }

        gui->hide (p);
        gui->destroy (p);
        runMessages (50);
        shown = shown && GetWindow (parent, GW_CHILD) == nullptr;   // closing took the editor's window away
        DestroyWindow (parent);

        return std::to_string (width) + " x " + std::to_string (height) + ", " + scaled + (shown ? ", opened and closed" : ", not shown");
    }
   #endif

    std::string defaultPath()
    {
       #ifdef _WIN32
        const char* commonFiles = std::getenv ("COMMONPROGRAMFILES");
        return std::string (commonFiles != nullptr ? commonFiles : "C:\\Program Files\\Common Files") + "\\CLAP\\Tembra.clap";
       #else
        const char* home = std::getenv ("HOME");
        return std::string (home != nullptr ? home : ".") + "/.clap/Tembra.clap";
       #endif
    }
}

int main (int argc, char** argv)
{
    std::vector<std::string> arguments (argv + 1, argv + argc);
    const auto editorOption = std::find (arguments.begin(), arguments.end(), "--editor");
    const bool withEditor = editorOption != arguments.end();

    if (withEditor)
        arguments.erase (editorOption);

    const std::string path = arguments.empty() ? defaultPath() : arguments[0];

    std::string error;
    auto module = Module::open (path, error);

    if (module == nullptr)
    {
        std::cerr << "Could not load " << path << ": " << error << "\n";
        return 1;
    }

    const auto* factory = module->factory();
    const auto* d = factory->get_plugin_count (factory) > 0 ? factory->get_plugin_descriptor (factory, 0) : nullptr;

    if (d == nullptr)
    {
        std::cerr << "No plug-in in " << path << "\n";
        return 1;
    }

    std::string features;

    for (auto* f = d->features; f != nullptr && *f != nullptr; ++f)
        features += (features.empty() ? "" : ", ") + std::string (*f);

    std::cout << "Loaded " << path << "\n"
              << "  id:          " << d->id << "\n"
              << "  name:        " << d->name << " " << d->version << " by " << d->vendor << "\n"
              << "  features:    " << features << "\n";

    Host host;
    auto instance = Instance::create (*module, host, d->id, error);

    if (instance == nullptr)
    {
        std::cerr << "Could not create the plug-in: " << error << "\n";
        return 1;
    }

    const auto* p = instance->plugin();

    if (const auto* ports = instance->extension<clap_plugin_audio_ports> (clapExtAudioPorts))
        std::cout << "  audio in:    " << portsText (p, *ports, true) << "\n"
                  << "  audio out:   " << portsText (p, *ports, false) << "\n";

    const auto* params = instance->extension<clap_plugin_params> (clapExtParams);
    std::cout << "  parameters:  " << (params != nullptr ? params->count (p) : 0) << "\n";
    std::string names;

    for (uint32_t i = 0; params != nullptr && i < params->count (p); ++i)
    {
        clap_param_info info {};

        if (params->get_info (p, i, &info))
            names += (names.empty() ? "" : ", ") + std::string (info.name);
    }

    std::cout << "               " << names << "\n";

    const auto oversampling = instance->parameterId ("Oversampling");
    const char* factors[] = { "1x", "2x", "4x", "8x", "16x" };
    std::cout << "  latency:    ";

    for (int i = 0; i < 5; ++i)
    {
        instance->flushValues ({ { oversampling, (double) i } });
        instance->activate (sampleRate, blockSize);
        std::cout << " " << factors[i] << " = " << instance->latency() << " samples" << (i < 4 ? "," : "\n");
        instance->deactivate();
    }

    // Default settings at 2x with the make-up at 0 dB, so the level drop is the gain reduction.
    instance->flushValues ({ { oversampling, 1.0 }, { instance->parameterId ("Make-Up A"), 0.0 }, { instance->parameterId ("Make-Up B"), 0.0 } });
    instance->activate (sampleRate, blockSize);

    const size_t total = 2 * (size_t) sampleRate;
    std::vector<std::vector<float>> in (2, std::vector<float> (total)), out (2, std::vector<float> (total));

    for (size_t i = 0; i < total; ++i)
        in[0][i] = in[1][i] = 0.5f * (float) std::sin (2.0 * M_PI * 1000.0 * (double) i / sampleRate);

    for (uint32_t done = 0; done < total; done += blockSize)
        instance->process (in, {}, out, done, std::min (blockSize, (uint32_t) total - done));

    instance->pumpMainThread();

    const size_t second = (size_t) sampleRate;
    const double inputDb = rmsDb (in, second, second), outputDb = rmsDb (out, second, second);
    char line[200];
    std::snprintf (line, sizeof (line), "  test signal: 1 kHz sine at %.1f dBFS RMS, threshold -10 dB, ratio 2:1, make-up 0 dB\n"
                                        "  output:      %.2f dBFS RMS, gain reduction %.2f dB\n", inputDb, outputDb, inputDb - outputDb);
    std::cout << line;

    // The state: saved, a parameter moved, restored.
    instance->deactivate();
    const auto threshold = instance->parameterId ("Threshold A");
    instance->flushValues ({ { threshold, -24.0 } });
    const auto saved = valueText (*instance, threshold);
    std::vector<unsigned char> state;
    bool restored = instance->saveState (state);
    instance->flushValues ({ { threshold, -40.0 } });
    restored = restored && instance->loadState (state) && valueText (*instance, threshold) == saved;
    std::cout << "  state:       Threshold A at " << saved << " saved, moved and " << (restored ? "restored" : "not restored") << "\n";
    bool ok = restored;

    if (withEditor)
    {
       #ifdef _WIN32
        bool shown = false;
        std::cout << "  editor:      " << openAndCloseEditor (*instance, shown) << "\n";
        ok = ok && shown;
       #else
        std::cout << "  editor:      not here: the X11 embedding is what the CLAP tests check\n";
       #endif
    }

    return ok ? 0 : 1;
}
