#include "HostedPlugin.h"

#include <cmath>

namespace tembra::hosting
{
   #if JUCE_LOG_ASSERTIONS
    namespace
    {
        /** The framework's assertions in this host print as they would (a Debug build logs them),
            but for one. Its VST3 host asserts that a plug-in asks for a restart (after a latency or
            program change) on the host's message thread; a JUCE plug-in on Linux whose host has lent
            it no run loop (none does without an open editor) runs a message thread of its own and
            asks from there. That is the framework's plug-in side, not ours, and harmless: the
            framework's host hands the request to its message thread. Matched by the line of JUCE
            7.0.5; another JUCE shows the assertion again, to be looked at anew. */
        struct HostAssertions : juce::Logger
        {
            HostAssertions()           { juce::Logger::setCurrentLogger (this); }
            ~HostAssertions() override { juce::Logger::setCurrentLogger (nullptr); }

            void logMessage (const juce::String& message) override
            {
                if (! message.endsWith ("juce_VST3PluginFormat.cpp:3635"))
                    juce::Logger::outputDebugString (message);
            }
        };
    }
   #endif

    std::unique_ptr<juce::AudioPluginInstance> loadVst3 (const juce::File& bundle, double sampleRate, int blockSize,
                                                         juce::String& error)
    {
       #if JUCE_LOG_ASSERTIONS
        static HostAssertions assertions;
       #endif

        juce::VST3PluginFormat format;
        juce::OwnedArray<juce::PluginDescription> types;

       #if JUCE_WINDOWS
        // JUCE's Windows hosting loads the module inside the bundle, not the bundle folder.
        const auto module = bundle.isDirectory() ? bundle.getChildFile ("Contents/x86_64-win").getChildFile (bundle.getFileName())
                                                 : bundle;
        format.findAllTypesForFile (types, module.getFullPathName());
       #else
        format.findAllTypesForFile (types, bundle.getFullPathName());
       #endif

        if (types.isEmpty())
        {
            error = "no plug-in found in " + bundle.getFullPathName();
            return {};
        }

        return format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    }

    juce::AudioProcessorParameter* findParameter (juce::AudioProcessor& processor, const juce::String& name)
    {
        for (auto* p : processor.getParameters())
            if (p->getName (1024) == name)
                return p;

        return nullptr;
    }

    bool setParameter (juce::AudioProcessor& processor, const juce::String& name, float normalised)
    {
        if (auto* p = findParameter (processor, name))
        {
            p->setValueNotifyingHost (normalised);
            return true;
        }

        return false;
    }

    bool setChoice (juce::AudioProcessor& processor, const juce::String& name, int index, int numChoices)
    {
        return setParameter (processor, name, numChoices > 1 ? (float) index / (float) (numChoices - 1) : 0.0f);
    }

    juce::Array<juce::AudioProcessorParameter*> productParameters (juce::AudioProcessor& processor)
    {
        juce::Array<juce::AudioProcessorParameter*> result;

        for (auto* p : processor.getParameters())
            if (p->getName (1024) != "Bypass")
                result.add (p);

        return result;
    }

    double rmsDb (const juce::AudioBuffer<float>& buffer, int start, int numSamples)
    {
        double sum = 0.0;
        const int channels = buffer.getNumChannels();

        for (int c = 0; c < channels; ++c)
            for (int i = start; i < start + numSamples; ++i)
                sum += (double) buffer.getSample (c, i) * buffer.getSample (c, i);

        const double mean = sum / std::max (1, channels * numSamples);
        return mean > 1.0e-20 ? 10.0 * std::log10 (mean) : -200.0;
    }

    void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float peak, juce::int64 offset)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            const auto value = peak * (float) std::sin (2.0 * juce::MathConstants<double>::pi * frequency * (double) (offset + i) / sampleRate);

            for (int c = 0; c < buffer.getNumChannels(); ++c)
                buffer.setSample (c, i, value);
        }
    }
}
