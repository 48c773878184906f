#include "engine/TembraProcessor.h"
#include "editor/Editor.h"
#include "engine/ParameterLayout.h"
#include "engine/SampleGuard.h"
#include "engine/Unit2Rows.h"
#include "platform/WindowErrors.h"
#include "plugin/ProductInfo.h"
#include "services/OutsideXml.h"
#include "services/online/OnlineJobs.h"

#include <cmath>

namespace tembra
{
    namespace
    {
        const juce::Identifier nonParamTag { "NONPARAM" };
        const juce::Identifier parameterTag { "PARAM" };
        const juce::Identifier unit2Attribute { "unit2" };
        const juce::Identifier uiAttribute { "ui" };
        const juce::Identifier idAttribute { "id" };
        const juce::Identifier valueAttribute { "value" };
        constexpr const char* stateType = "TEMBRA";

        /** True when the chunk of a state tree reads back. Escaping makes text longer (">" is
            written "&gt;", a control character "&#1;"), so a tree read within the reader's limit
            may be written past it; room is left for an element per parameter that a loaded chunk
            leaves out. */
        bool savesWithinReadLimits (const juce::ValueTree& tree, int parameterCount)
        {
            constexpr int elementRoom = 64;
            const auto xml = tree.createXml();
            const olvar::outside::Limits room { olvar::outside::xmlLimits.maxBytes - elementRoom * parameterCount,
                                                olvar::outside::xmlLimits.maxDepth };

            return xml != nullptr && ! olvar::outside::isTooLarge (xml->toString (juce::XmlElement::TextFormat().singleLine()), room);
        }

        /** Removes the text of an element and its descendants (as deep as the reader of outside
            XML allows). A value tree holds no text: the framework's conversion drops it, but
            asserts on it. */
        void dropText (juce::XmlElement& element)
        {
            element.deleteAllTextElements();

            for (auto* child : element.getChildIterator())
                dropText (*child);
        }
    }

    TembraProcessor::LiveInstanceGuard::LiveInstanceGuard()
    {
        ++olvar::online::liveProcessorCount;
    }

    TembraProcessor::LiveInstanceGuard::~LiveInstanceGuard()
    {
        shutdownOnlineThreads();
    }

    TembraProcessor::TembraProcessor()
        : AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)
                              .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)),
          parameters (*this, nullptr, stateType, createParameterLayout()),
          engine (parameters)
    {
        latencyReporter.startTimer (latencyReportMs);
    }

    TembraProcessor::~TembraProcessor()
    {
        latencyReporter.stopTimer();
    }

    const juce::String TembraProcessor::getName() const { return product::name; }

    void TembraProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
    {
        chunkSize = std::max (1, maximumBlockSize);
        engine.prepare (sampleRate, chunkSize);
        mainWork.setSize (2, chunkSize);
        inputWork.setSize (2, chunkSize);
        hostBypass.prepare (sampleRate);
        applyUnit2State();

        audioThreadLatency = latencyInUse();
        pendingLatency.store (-1);

        if (audioThreadLatency != getLatencySamples())
            setLatencySamples (audioThreadLatency);
    }

    void TembraProcessor::releaseResources() {}

    void TembraProcessor::reset()
    {
        engine.reset();
        hostBypass.reset();
        outputPeak.store (0.0f);
    }

    void TembraProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        processChunks (buffer, false);
    }

    void TembraProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
    {
        processChunks (buffer, true);
    }

    void TembraProcessor::processChunks (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
    {
        juce::ScopedNoDenormals noDenormals;

        auto mainBus = getBusBuffer (buffer, true, 0);
        const int numSamples = buffer.getNumSamples();
        const int mainChannels = mainBus.getNumChannels();

        const bool sidechainUsed = getBusCount (true) >= 2 && getBus (true, 1) != nullptr
                                   && getBus (true, 1)->isEnabled() && getBus (true, 1)->getNumberOfChannels() > 0;

        if (mainChannels > 0)
        {
            auto sidechainBus = sidechainUsed ? getBusBuffer (buffer, true, 1) : juce::AudioBuffer<float>();
            const int sidechainChannels = sidechainUsed ? std::min (sidechainBus.getNumChannels(), 2) : 0;

            // A stereo main bus is processed where it lies and the key is read where it lies: the
            // engine reads each stretch of the key before it writes that stretch of the output, so a
            // host that hands the same buffer to both is still served. A mono main bus goes through
            // two work channels.
            for (int start = 0; start < numSamples; start += chunkSize)
            {
                const int n = std::min (numSamples - start, chunkSize);
                const bool stereo = mainChannels >= 2;
                float* mainChannelsOfChunk[2] { mainBus.getWritePointer (0, start), stereo ? mainBus.getWritePointer (1, start) : nullptr };

                if (! stereo)
                {
                    mainWork.setSize (2, n, false, false, true);
                    mainWork.copyFrom (0, 0, mainBus, 0, start, n);
                    mainWork.copyFrom (1, 0, mainBus, 0, start, n);
                    mainChannelsOfChunk[0] = mainWork.getWritePointer (0);
                    mainChannelsOfChunk[1] = mainWork.getWritePointer (1);
                }

                // The chunk's input as it came, for the host's bypass.
                inputWork.setSize (2, n, false, false, true);
                inputWork.copyFrom (0, 0, mainChannelsOfChunk[0], n);
                inputWork.copyFrom (1, 0, mainChannelsOfChunk[1], n);

                juce::AudioBuffer<float> chunk (mainChannelsOfChunk, 2, n);

                if (sidechainChannels > 0)
                {
                    const juce::AudioBuffer<float> key (sidechainBus.getArrayOfWritePointers(), sidechainChannels, start, n);
                    engine.process (chunk, &key);
                }
                else
                {
                    engine.process (chunk, nullptr);
                }

                hostBypass.process (mainChannelsOfChunk, inputWork.getArrayOfReadPointers(), n, bypassed, latencyInUse());

                if (! stereo)
                    mainBus.copyFrom (0, start, mainWork, 0, 0, n);
            }
        }

        float peak = 0.0f;

        for (int c = 0; c < mainChannels; ++c)
            peak = std::max (peak, largestMagnitude (mainBus.getReadPointer (c), numSamples));

        if (peak > outputPeak.load())
            outputPeak.store (peak);

        const int latency = latencyInUse();

        if (latency != audioThreadLatency)
        {
            audioThreadLatency = latency;
            pendingLatency.store (latency);
        }
    }

    int TembraProcessor::latencyInUse() const noexcept
    {
        return engine.getActiveOversampling() >= 0 ? (int) std::lround (engine.getOversamplerLatency()) : 0;
    }

    void TembraProcessor::stopIdleTimers()
    {
        latencyReporter.stopTimer();

        // The parameter tree's flush timer is a private base of it; a C-style cast reaches it.
        ((juce::Timer*) &parameters)->stopTimer();
    }

    void TembraProcessor::applyPendingLatency()
    {
        const int latency = pendingLatency.exchange (-1);

        if (latency >= 0 && latency != getLatencySamples())
            setLatencySamples (latency);
    }

    double TembraProcessor::getTailLengthSeconds() const { return 0.0; }
    bool TembraProcessor::acceptsMidi() const { return false; }
    bool TembraProcessor::producesMidi() const { return false; }

    juce::AudioProcessorEditor* TembraProcessor::createEditor()
    {
        // The editor's window lives inside the host's, which the host may destroy at any moment,
        // on a server that may have no window manager.
        olvar::platform::dropOwnWindowErrors();
        return new ui::Editor (*this);
    }

    bool TembraProcessor::hasEditor() const { return true; }

    int TembraProcessor::getNumPrograms() { return 1; }
    int TembraProcessor::getCurrentProgram() { return 0; }
    void TembraProcessor::setCurrentProgram (int) {}
    const juce::String TembraProcessor::getProgramName (int) { return "Default"; }
    void TembraProcessor::changeProgramName (int, const juce::String&) {}

    bool TembraProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
    {
        const auto mainOut = layout.getMainOutputChannelSet();

        if (mainOut != layout.getMainInputChannelSet())
            return false;

        if (mainOut != juce::AudioChannelSet::mono() && mainOut != juce::AudioChannelSet::stereo())
            return false;

        if (layout.inputBuses.size() < 2)
            return true;

        const auto sidechain = layout.getChannelSet (true, 1);
        return sidechain.isDisabled() || sidechain == juce::AudioChannelSet::mono() || sidechain == juce::AudioChannelSet::stereo();
    }

    //==============================================================================
    void TembraProcessor::getStateInformation (juce::MemoryBlock& destData)
    {
        auto copy = parameters.copyState();

        juce::ValueTree stored;
        {
            const juce::ScopedLock lock (stateLock);
            stored = lastLoadedState;
        }

        // The parameters' elements in host order, then anything else the tree holds.
        juce::ValueTree ordered (copy.getType());
        ordered.copyPropertiesFrom (copy, nullptr);

        for (auto* p : getParameters())
        {
            auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);

            if (param == nullptr)
                continue;

            auto child = copy.getChildWithProperty (idAttribute, param->paramID);

            if (! child.isValid())
                continue;

            copy.removeChild (child, nullptr);
            ordered.appendChild (child, nullptr);

            const float current = param->getValue();
            const auto storedChild = stored.isValid() ? stored.getChildWithProperty (idAttribute, param->paramID) : juce::ValueTree();
            const auto& range = param->getNormalisableRange();

            if (storedChild.isValid() && storedChild.hasProperty (valueAttribute))
            {
                const auto storedValue = storedChild.getProperty (valueAttribute);
                const float storedNormalised = range.convertTo0to1 (range.snapToLegalValue ((float) storedValue));

                if (std::abs (storedNormalised - current) <= 1.0e-6f)
                {
                    child.setProperty (valueAttribute, storedValue, nullptr);
                    continue;
                }
            }

            child.setProperty (valueAttribute, range.convertFrom0to1 (current), nullptr);
        }

        while (copy.getNumChildren() > 0)
        {
            auto child = copy.getChild (0);
            copy.removeChild (0, nullptr);

            if (! child.hasType (nonParamTag))
                ordered.appendChild (child, nullptr);
        }

        juce::ValueTree nonParam (nonParamTag);
        {
            const juce::ScopedLock lock (stateLock);
            nonParam.setProperty (unit2Attribute, unit2State, nullptr);
            nonParam.setProperty (uiAttribute, uiState, nullptr);
        }

        ordered.appendChild (nonParam, nullptr);

        if (auto xml = ordered.createXml())
            copyXmlToBinary (*xml, destData);
    }

    void TembraProcessor::setStateInformation (const void* data, int sizeInBytes)
    {
        if (data == nullptr || sizeInBytes <= 8)
            return;

        // The framework's getXmlFromBinary, read within the bounds of outside text.
        const auto xml = olvar::outside::readXmlChunk (data, (size_t) sizeInBytes).root;

        if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
            return;

        dropText (*xml);
        auto loaded = juce::ValueTree::fromXml (*xml);

        if (! loaded.isValid())
            return;

        // Keep the tree's own type whatever the case of the stored root tag.
        juce::ValueTree tree (stateType);
        tree.copyPropertiesAndChildrenFrom (loaded, nullptr);

        // Values from outside are clamped to their parameter's range; an element without a value
        // that is a finite number is dropped, so that parameter keeps its current value.
        for (auto* p : getParameters())
        {
            auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);

            if (param == nullptr)
                continue;

            for (int i = tree.getNumChildren(); --i >= 0;)
            {
                auto child = tree.getChild (i);

                if (child.getProperty (idAttribute).toString() != param->paramID)
                    continue;

                double value = 0.0;

                if (! parseValueText (child.getProperty (valueAttribute).toString(), value))
                {
                    tree.removeChild (i, nullptr);
                    continue;
                }

                const auto& range = param->getNormalisableRange();

                if (value < range.start || value > range.end)
                    child.setProperty (valueAttribute, (double) range.snapToLegalValue ((float) value), nullptr);
            }
        }

        // The state keeps only what its own chunk can give back: a project saved with it must load.
        if (! savesWithinReadLimits (tree, getParameters().size()))
            return;

        const auto nonParam = tree.getChildWithName (nonParamTag);

        {
            const juce::ScopedLock lock (stateLock);
            unit2State = nonParam.isValid() ? nonParam.getProperty (unit2Attribute).toString() : juce::String();
            uiState = nonParam.isValid() ? nonParam.getProperty (uiAttribute).toString() : juce::String();
        }

        for (int i = tree.getNumChildren(); --i >= 0;)
            if (tree.getChild (i).hasType (nonParamTag))
                tree.removeChild (i, nullptr);

        {
            const juce::ScopedLock lock (stateLock);
            lastLoadedState = tree.createCopy();
        }

        keepValuesOfParametersMissingFrom (tree);
        parameters.replaceState (tree);
        applyUnit2State();
        stateVersion.store (stateVersion.load() + 1);
        updateHostDisplay (ChangeDetails().withProgramChanged (true));
    }

    void TembraProcessor::keepValuesOfParametersMissingFrom (juce::ValueTree& tree)
    {
        // The parameter tree gives a parameter without an element its default: each one the chunk
        // leaves out gets an element with the very value the tree holds now, which changes nothing.
        for (auto* p : getParameters())
        {
            auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);

            if (param == nullptr || tree.getChildWithProperty (idAttribute, param->paramID).isValid())
                continue;

            if (auto* current = parameters.getRawParameterValue (param->paramID))
            {
                juce::ValueTree child (parameterTag);
                child.setProperty (idAttribute, param->paramID, nullptr);
                child.setProperty (valueAttribute, (double) current->load(), nullptr);
                tree.appendChild (child, nullptr);
            }
        }
    }

    void TembraProcessor::applyUnit2State()
    {
        const auto text = getUnit2State();

        // An empty text is a second unit that was never given settings of its own: the engine runs
        // it on the first unit's rows. Any other text is its rows (unreadable parts: the defaults).
        if (text.isEmpty())
        {
            engine.postUnfilledUnit2();
            return;
        }

        const auto rows = parseUnit2Rows (text);
        engine.postUnit2Rows (rows[0], rows[1]);
    }

    juce::String TembraProcessor::getUiState() const
    {
        const juce::ScopedLock lock (stateLock);
        return uiState;
    }

    juce::String TembraProcessor::getUnit2State() const
    {
        const juce::ScopedLock lock (stateLock);
        return unit2State;
    }

    void TembraProcessor::setUiState (const juce::String& text)
    {
        const juce::ScopedLock lock (stateLock);
        uiState = text;
    }

    void TembraProcessor::setUnit2State (const juce::String& text)
    {
        {
            const juce::ScopedLock lock (stateLock);
            unit2State = text;
        }

        applyUnit2State();
    }
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new tembra::TembraProcessor();
}
