// Loads the installed Tembra.vst3 the way a host does and shows that it works: its name, its
// parameters, the latency it reports at each oversampling factor, and what it does to a test signal.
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
}

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    const auto bundle = argc > 1 ? juce::File::getCurrentWorkingDirectory().getChildFile (argv[1])
                                 : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".vst3/Tembra.vst3");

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

    plugin->setPlayConfigDetails (2, 2, sampleRate, blockSize);
    plugin->prepareToPlay (sampleRate, blockSize);

    const char* factors[] = { "1x", "2x", "4x", "8x", "16x" };
    std::cout << "  latency:   ";

    for (int i = 0; i < 5; ++i)
    {
        setChoice (*plugin, "Oversampling", i, 5);
        processSeconds (*plugin, 0.05, 0.1f);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);   // the latency change arrives as a message
        std::cout << " " << factors[i] << " = " << plugin->getLatencySamples() << " samples" << (i < 4 ? "," : "\n");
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

    plugin->releaseResources();
    plugin.reset();
    return 0;
}
