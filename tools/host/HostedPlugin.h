#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tembra::hosting
{
    /** Loads a VST3 bundle as a host does: scans it, then creates an instance of its first class. */
    std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate, int blockSize,
                                                         juce::String& error);

    /** A hosted parameter by its exact name, or null. */
    juce::AudioProcessorParameter* findParameter (juce::AudioProcessor&, const juce::String& name);

    /** Sets a hosted parameter by name to a normalised value; false when there is no such parameter. */
    bool setParameter (juce::AudioProcessor&, const juce::String& name, float normalised);

    /** Sets a choice parameter by name to the index of its choice list of n entries. */
    bool setChoice (juce::AudioProcessor&, const juce::String& name, int index, int numChoices);

    /** Parameters as the host lists them, without the "Bypass" parameter the VST3 wrapper adds. */
    juce::Array<juce::AudioProcessorParameter*> productParameters (juce::AudioProcessor&);

    /** RMS level in dBFS over all channels of a buffer range (floor -200). */
    double rmsDb (const juce::AudioBuffer<float>&, int start, int numSamples);

    /** Fills a stereo buffer with a sine of the given peak level, continuing at sample index offset. */
    void fillSine (juce::AudioBuffer<float>&, double frequency, double sampleRate, float peak, juce::int64 offset);
}
