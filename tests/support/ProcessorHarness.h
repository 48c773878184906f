#pragma once

#include "engine/TembraProcessor.h"

#include <functional>
#include <memory>

// Drives a TembraProcessor in-process as a host would: bus layout, preparation, parameters by their
// real values, and blocks of signal.
struct ProcessorHarness
{
    explicit ProcessorHarness (double sampleRate = 48000.0, int blockSize = 512, bool sidechain = false, bool mono = false);

    void set (const char* id, float realValue);
    float get (const char* id) const;
    void prepare();

    /** Processes a buffer (main channels first, then sidechain channels) in blocks of blockSize. */
    void process (juce::AudioBuffer<float>& buffer, int blockSize);
    void process (juce::AudioBuffer<float>& buffer) { process (buffer, blockSize); }

    std::unique_ptr<tembra::TembraProcessor> processor;
    double sampleRate;
    int blockSize;
};

/** A buffer of numChannels channels filled by fn (channel, sample index). */
juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples, const std::function<float (int, int)>& fn);

/** A sine of the given peak (linear) and frequency at the sample rate. */
std::function<float (int, int)> sine (float peak, double frequency, double sampleRate);

/** RMS level in dB of one channel over [start, start + count). */
double rmsDb (const juce::AudioBuffer<float>& buffer, int channel, int start, int count);

/** True when every sample of the buffer is a finite number. */
bool allFinite (const juce::AudioBuffer<float>& buffer);
