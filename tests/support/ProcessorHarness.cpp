/*
 * Drives the processor through bus set-up, preparation and sliced processing of test buffers, with
 * free helpers that build and measure signals. The constructor fixes the bus layout before prepare
 * is called. process hands the processor views into the caller's buffer, so the processed audio
 * lands in that buffer.
 */
#include "support/ProcessorHarness.h"

#include <cmath>

ProcessorHarness::ProcessorHarness (double rate, int block, bool sidechain, bool mono)
    : processor (std::make_unique<tembra::TembraProcessor>()), sampleRate (rate), blockSize (block)
{
    auto layout = processor->getBusesLayout();
    const auto main = mono ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    // Main input and output get the same set. Input bus 1 must exist, and is either a stereo
    // sidechain or disabled.
    layout.inputBuses.getReference (0) = main;
    layout.outputBuses.getReference (0) = main;
    layout.inputBuses.getReference (1) = sidechain ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
    processor->setBusesLayout (layout);
}

void ProcessorHarness::set (const char* id, float realValue)
{
    auto* param = processor->parameters.getParameter (id);
    jassert (param != nullptr);
    param->setValueNotifyingHost (param->convertTo0to1 (realValue));
}

float ProcessorHarness::get (const char* id) const
{
    return processor->parameters.getRawParameterValue (id)->load();
}

void ProcessorHarness::prepare()
{
    // Setting rate and block size first makes the processor's own getters agree with what
    // prepareToPlay receives.
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
}

void ProcessorHarness::process (juce::AudioBuffer<float>& buffer, int block)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += block)
    {
        // The last slice takes whatever remains: 1000 samples in blocks of 512 go as 512, then
        // 488.
        const int n = std::min (block, buffer.getNumSamples() - start);
        // The view points into the buffer's channels without copying, so processing writes in
        // place.
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        processor->processBlock (view, midi);
    }
}

juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples, const std::function<float (int, int)>& fn)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            buffer.setSample (c, i, fn (c, i));

    return buffer;
}

std::function<float (int, int)> sine (float peak, double frequency, double sampleRate)
{
    return [=] (int, int i) { return peak * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate); };
}

double rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int count)
{
    double sum = 0.0;

    for (int i = start; i < start + count; ++i)
        sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);

    // Converts mean square to dB: a full-scale sine (mean square 0.5) gives about -3.01 dB.
    // Silence, or a count of 0, hits the floor of -300 dB.
    return 10.0 * std::log10 (std::max (1.0e-30, sum / std::max (1, count)));
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;

    return true;
}
