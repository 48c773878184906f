// Loads the installed Tembra.vst3 the way a host does and shows that it works: its name, its
// parameters, the latency it reports at each oversampling factor, what it does to a test signal and
// that its state comes back; with --editor it also opens and closes its editor in a window.
// Usage: tembra-host [--editor] [bundle]
#include "HostedPlugin.h"

#include <iostream>

using namespace tembra::hosting;

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    /** Processes seconds of a 1 kHz sine in blocks; returns the input and the output. */
    std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> processSeconds (juce::AudioPluginInstance& plugin, double seconds, float peak)
    {
        juce::AudioBuffer<float> input (2, (int) (seconds * sampleRate));
        fillSine (input, 1000.0, sampleRate, peak, 0);
        auto output = input;
        juce::MidiBuffer midi;

        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, std::min (blockSize, output.getNumSamples() - start));
            plugin.processBlock (block, midi);
        }

        return { std::move (input), std::move (output) };
    }

    /** The latency once the plug-in has told it: the plug-in passes a change on from a timer on the
        message thread, which a loaded machine can hold back past any fixed pause, so the figure is
        read once it has held for three of the timer's periods (after two seconds at the most). */
    int settledLatency (juce::AudioPluginInstance& plugin)
    {
        const auto start = juce::Time::getMillisecondCounter();
        auto heldSince = start;
        int latency = plugin.getLatencySamples();

        while (juce::Time::getMillisecondCounter() - heldSince < 300 && juce::Time::getMillisecondCounter() - start < 2000)
        {
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

            if (const int now = plugin.getLatencySamples(); now != latency)
            {
                latency = now;
                heldSince = juce::Time::getMillisecondCounter();
            }
        }

        return latency;
    }

    /** Saves the state, moves a parameter away, restores the state; the parameter's text after it. */
    juce::String stateRoundTrip (juce::AudioPluginInstance& plugin, const juce::String& name)
    {
        juce::MemoryBlock state;
        plugin.getStateInformation (state);

        setParameter (plugin, name, 0.0f);
        plugin.setStateInformation (state.getData(), (int) state.getSize());
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        auto* parameter = findParameter (plugin, name);
        return parameter != nullptr ? parameter->getCurrentValueAsText() : juce::String();
    }

    /** Opens the plug-in's editor in a window of its own, lets it paint, and closes it again. */
    juce::String openAndCloseEditor (juce::AudioPluginInstance& plugin, bool& shown)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin.createEditorIfNeeded());
        shown = false;

        if (editor == nullptr)
            return "none";

        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (500);
        const auto size = juce::String (editor->getWidth()) + " x " + juce::String (editor->getHeight());
        shown = editor->isOnDesktop() && editor->isShowing();

        editor->removeFromDesktop();
        editor.reset();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        return size + (shown ? ", opened and closed" : ", not shown");
    }

    juce::File defaultBundle()
    {
       #if JUCE_WINDOWS
        const auto commonFiles = juce::SystemStats::getEnvironmentVariable ("CommonProgramFiles", "C:\\Program Files\\Common Files");
        return juce::File (commonFiles).getChildFile ("VST3").getChildFile ("Tembra.vst3");
       #else
        return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Tembra.vst3");
       #endif
    }
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::StringArray arguments (argv + 1, argc - 1);
    const bool withEditor = arguments.contains ("--editor");
    arguments.removeString ("--editor");
    const auto bundle = arguments.isEmpty() ? defaultBundle() : juce::File::getCurrentWorkingDirectory().getChildFile (arguments[0]);

    juce::String error;
    auto plugin = loadVst3 (bundle, sampleRate, blockSize, error);

    if (plugin == nullptr)
    {
        std::cerr << "Could not load " << bundle.getFullPathName() << ": " << error << "\n";
        return 1;
    }

    const auto description = plugin->getPluginDescription();
    std::cout << "Loaded " << bundle.getFullPathName() << "\n"
              << "  name:       " << plugin->getName() << " " << description.version << " by " << description.manufacturerName << "\n"
              << "  category:   " << description.category << "\n"
              << "  parameters: " << productParameters (*plugin).size() << " (plus the host's own Bypass)\n";

    juce::StringArray names;

    for (auto* parameter : productParameters (*plugin))
        names.add (parameter->getName (100));

    std::cout << "              " << names.joinIntoString (", ") << "\n";

    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    const char* factors[] = { "1x", "2x", "4x", "8x", "16x" };
    std::cout << "  latency:   ";

    for (int i = 0; i < 5; ++i)
    {
        setChoice (*plugin, "Oversampling", i, 5);
        processSeconds (*plugin, 0.05, 0.1f);
        std::cout << " " << factors[i] << " = " << settledLatency (*plugin) << " samples" << (i < 4 ? "," : "\n");
    }

    // Default settings at 2x with the make-up at 0 dB, so the level drop is the gain reduction.
    setChoice (*plugin, "Oversampling", 1, 5);
    setParameter (*plugin, "Make-Up A", 0.0f);
    setParameter (*plugin, "Make-Up B", 0.0f);

    const auto [input, output] = processSeconds (*plugin, 2.0, 0.5f);
    const auto inputDb = rmsDb (input, (int) sampleRate, (int) sampleRate);   // the last second
    const auto outputDb = rmsDb (output, (int) sampleRate, (int) sampleRate);

    std::cout << juce::String::formatted ("  test signal: 1 kHz sine at %.1f dBFS RMS, threshold -10 dB, ratio 2:1, make-up 0 dB\n", inputDb)
              << juce::String::formatted ("  output level: %.2f dBFS RMS, gain reduction %.2f dB\n", outputDb, inputDb - outputDb);

    setParameter (*plugin, "Threshold A", 0.3f);
    const auto threshold = findParameter (*plugin, "Threshold A")->getCurrentValueAsText();
    const auto restored = stateRoundTrip (*plugin, "Threshold A");
    bool ok = restored == threshold;
    std::cout << "  state:      Threshold A at " << threshold << " dB saved, moved and "
              << (ok ? juce::String ("restored") : "not restored (" + restored + ")") << "\n";

    if (withEditor)
    {
        bool shown = false;
        std::cout << "  editor:     " << openAndCloseEditor (*plugin, shown) << "\n";
        ok = ok && shown;
    }

    plugin->releaseResources();
    plugin.reset();
    return ok ? 0 : 1;
}
