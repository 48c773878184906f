#include "engine/CompressorEngine.h"
#include "engine/ParameterLayout.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace tembra
{
    namespace
    {
        constexpr float nepersPerDb = 0.11512925f;

        inline int roundedIndex (float value) noexcept
        {
            return (int) std::round (value);   // halves away from zero
        }
    }

    CompressorEngine::CompressorEngine (juce::AudioProcessorValueTreeState& params)
        : parameters (params)
    {
        const auto& ids = parameterIds();

        for (int i = 0; i < numParameters; ++i)
        {
            values[(size_t) i] = parameters.getRawParameterValue (ids[i]);
            jassert (values[(size_t) i] != nullptr);
        }
    }

    void CompressorEngine::prepare (double newSampleRate, int maximumBlockSize)
    {
        sampleRate = newSampleRate;
        maximumBlockSize = std::max (1, maximumBlockSize);

        for (size_t i = 0; i < (size_t) numOversamplingFactors; ++i)
        {
            for (auto* slot : { &mainOversamplers[i], &sidechainOversamplers[i] })
            {
                *slot = std::make_unique<juce::dsp::Oversampling<float>> (2, i, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR,
                                                                          true, true);
                (*slot)->initProcessing ((size_t) maximumBlockSize);
            }
        }

        if (sidechainScratch.getNumChannels() != 2 || sidechainScratch.getNumSamples() != maximumBlockSize)
            sidechainScratch.setSize (2, maximumBlockSize);

        activeOversampling = -1;
        setOversampling (std::clamp (roundedIndex (values[oversamplingParam]->load (std::memory_order_relaxed)), 0, 4));
    }

    void CompressorEngine::setOversampling (int index) noexcept
    {
        if (index == activeOversampling)
            return;

        activeOversampling = index;
        mainOversamplers[(size_t) index]->reset();
        sidechainOversamplers[(size_t) index]->reset();

        oversampledRate = (float) ((double) (1 << index) * sampleRate);

        for (auto& unit : units)
            unit.setSampleRate (oversampledRate);

        smoothingCoefficient = 1.0f - std::exp (-1.0f / (0.01f * oversampledRate));
        autoGainCoefficient = std::exp (-1.0f / (0.3f * oversampledRate));
        levelMatchCoefficient = std::exp (-1.0f / oversampledRate);

        for (auto& unit : units)
            unit.reset();

        snapSmoothedValues();
        autoGainDb = 0.0f;
        inputPower = outputPower = 1.0e-6f;
        reinitPending = true;
    }

    void CompressorEngine::snapSmoothedValues() noexcept
    {
        mixSmoothed = settings.mix;
        outputGainSmoothed = std::pow (10.0f, settings.output / 20.0f);
        bypassSmoothed = settings.bypassLm ? 1.0f : 0.0f;
        powerSmoothed = settings.power ? 1.0f : 0.0f;
    }

    void CompressorEngine::readSettings (EngineSettings& s) noexcept
    {
        s = EngineSettings();

        const auto raw = [this] (int index) { return values[(size_t) index]->load (std::memory_order_relaxed); };
        const auto on = [&raw] (int index) { return raw (index) > 0.5f; };

        for (int row = 0; row < 2; ++row)
        {
            const int base = row == 0 ? thresholdA : thresholdB;
            auto& r = s.rows[(size_t) row];
            r.thr = raw (base + 0);
            r.ratio = roundedIndex (raw (base + 1));
            r.attack = roundedIndex (raw (base + 2));
            r.release = roundedIndex (raw (base + 3));
            r.mkp = raw (base + 4);
            r.hpf = on (base + 5);
            r.freq = raw (base + 6);
            r.sys = on (base + 7);
        }

        if (on (stereoLinkUi))
        {
            auto& a = s.rows[0];
            auto& b = s.rows[1];
            b.thr = a.thr;
            b.mkp = a.mkp;
            b.ratio = a.ratio;
            b.attack = a.attack;
            b.release = a.release;
            b.freq = a.freq;
        }

        // The mailbox is only tried: when a writer holds it, the last latched rows stay.
        int expected = 0;

        if (unit2MailboxFlag.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        {
            latchedUnit2Rows[0] = pendingUnit2Rows[0];
            latchedUnit2Rows[1] = pendingUnit2Rows[1];
            unit2MailboxFlag.exchange (0, std::memory_order_release);
        }

        s.rows[2] = latchedUnit2Rows[0];
        s.rows[3] = latchedUnit2Rows[1];

        s.linkUi = on (stereoLinkUi);
        s.mix = raw (mixParam) * 0.01f;
        s.output = raw (outputParam);
        s.link = raw (linkParam) * 0.01f;
        s.character = roundedIndex (raw (characterParam));
        s.stereoMode = roundedIndex (raw (stereoModeParam));
        s.listen = roundedIndex (raw (listenParam));
        s.unit = roundedIndex (raw (unitParam));
        s.dualUnit = roundedIndex (raw (dualUnitParam));
        s.power = on (powerParam);
        s.bypassLm = on (bypassLmParam);
        s.extSc = on (extScParam);
        s.autoGain = on (autoGainParam);
        s.unitLink = on (unitLinkParam);
        s.breathe = raw (breatheParam) * 0.01f;
    }

    void CompressorEngine::postUnit2Rows (const RowSettings& rowA, const RowSettings& rowB) noexcept
    {
        for (int attempt = 0;; ++attempt)
        {
            int expected = 0;

            if (unit2MailboxFlag.compare_exchange_strong (expected, 1, std::memory_order_acquire))
                break;

            if (attempt >= 20)
                std::this_thread::yield();
        }

        pendingUnit2Rows[0] = rowA;
        pendingUnit2Rows[1] = rowB;
        unit2MailboxFlag.exchange (0, std::memory_order_release);
    }

    float CompressorEngine::getOversamplerLatency() const noexcept
    {
        if (activeOversampling < 0 || mainOversamplers[(size_t) activeOversampling] == nullptr)
            return 0.0f;

        return mainOversamplers[(size_t) activeOversampling]->getLatencyInSamples();
    }

    void CompressorEngine::process (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain) noexcept
    {
        const int numSamples = main.getNumSamples();

        if (main.getNumChannels() < 2 || numSamples <= 0)
            return;

        setOversampling (std::clamp (roundedIndex (values[oversamplingParam]->load (std::memory_order_relaxed)), 0, 4));

        EngineSettings next;
        readSettings (next);
        settings = next;

        const auto& model = unitModel (settings.unit);
        const float linkAmount = settings.linkUi ? std::clamp (settings.link, 0.0f, 1.0f) : 0.0f;

        units[0].prepareBlock (settings.rows[0], settings.rows[1], model, settings.character, linkAmount, settings.breathe);

        if (settings.unitLink)
            units[1].prepareBlock (settings.rows[0], settings.rows[1], model, settings.character, linkAmount, settings.breathe);
        else
            units[1].prepareBlock (settings.rows[2], settings.rows[3], model, settings.character, linkAmount, settings.breathe);

        if (reinitPending)
        {
            snapSmoothedValues();
            reinitPending = false;
        }

        auto& mainOversampler = *mainOversamplers[(size_t) activeOversampling];
        auto& sidechainOversampler = *sidechainOversamplers[(size_t) activeOversampling];

        juce::dsp::AudioBlock<float> mainBlock (main.getArrayOfWritePointers(), 2, (size_t) numSamples);
        auto upsampled = mainOversampler.processSamplesUp (mainBlock);

        const float* key0 = nullptr;
        const float* key1 = nullptr;

        if (sidechain != nullptr && sidechain->getNumChannels() > 0)
        {
            const float* const* keyChannels = sidechain->getArrayOfReadPointers();

            if (sidechain->getNumChannels() == 1)
            {
                const int n = std::min (numSamples, sidechainScratch.getNumSamples());
                sidechainScratch.copyFrom (0, 0, *sidechain, 0, 0, n);
                sidechainScratch.copyFrom (1, 0, *sidechain, 0, 0, n);
                keyChannels = sidechainScratch.getArrayOfReadPointers();
            }

            juce::dsp::AudioBlock<const float> keyBlock (keyChannels, 2, (size_t) numSamples);
            auto keyUp = sidechainOversampler.processSamplesUp (keyBlock);
            key0 = keyUp.getChannelPointer (0);
            key1 = keyUp.getChannelPointer (1);
        }

        runSampleLoop (units[0], units[1], upsampled.getChannelPointer (0), upsampled.getChannelPointer (1),
                       key0, key1, (int) upsampled.getNumSamples());

        mainOversampler.processSamplesDown (mainBlock);

        const bool series = settings.dualUnit == 1;

        for (int c = 0; c < 2; ++c)
        {
            float gr = units[0].getGainReduction (c);

            if (series)
                gr += units[1].getGainReduction (c);

            meterGainReduction[(size_t) c].store (gr, std::memory_order_relaxed);
        }
    }

    void CompressorEngine::runSampleLoop (CompressorUnit& unit1, CompressorUnit& unit2, float* main0, float* main1,
                                          const float* key0, const float* key1, int numSamples) noexcept
    {
        const float mixTarget = std::clamp (settings.mix, 0.0f, 1.0f);
        const float outputTarget = std::exp (settings.output * nepersPerDb);
        const float bypassTarget = settings.bypassLm ? 1.0f : 0.0f;
        const float powerTarget = settings.power ? 1.0f : 0.0f;
        const bool externalKey = settings.extSc && key0 != nullptr && key1 != nullptr;
        const bool midSide = settings.stereoMode == 1;
        const int dualUnit = settings.dualUnit;
        const int listen = settings.listen;
        const bool autoGain = settings.autoGain && listen == 0;
        const float c = smoothingCoefficient;

        // The units compute their delta signal only while it is listened to.
        float deltaA[2] {}, deltaB[2] {};
        float* const unit1Delta = listen == 2 ? deltaA : nullptr;
        float* const unit2Delta = listen == 2 ? deltaB : nullptr;

        for (int n = 0; n < numSamples; ++n)
        {
            const float L = main0[n];
            const float R = main1[n];

            float input[2] = { L, R };

            if (midSide)
            {
                input[0] = (L + R) * 0.5f;
                input[1] = (L - R) * 0.5f;
            }

            float key[2] = { input[0], input[1] };

            if (externalKey)
            {
                const float s0 = key0[n], s1 = key1[n];
                key[0] = s0;
                key[1] = s1;

                if (midSide)
                {
                    key[0] = (s0 + s1) * 0.5f;
                    key[1] = (s0 - s1) * 0.5f;
                }
            }

            float frame[2] = { input[0], input[1] };
            float listenKey[2], keyB[2], deltaOut[2];

            if (dualUnit == 2)
            {
                float b[2] = { input[0], input[1] };
                unit1.processSample (frame, key, listenKey, unit1Delta);
                unit2.processSample (b, key, keyB, unit2Delta);

                for (int ch = 0; ch < 2; ++ch)
                {
                    frame[ch] = (frame[ch] + b[ch]) * 0.5f;
                    deltaOut[ch] = (deltaA[ch] + deltaB[ch]) * 0.5f;
                }
            }
            else if (dualUnit == 1)
            {
                unit1.processSample (frame, key, listenKey, unit1Delta);
                deltaOut[0] = deltaA[0];
                deltaOut[1] = deltaA[1];

                const float keyIn[2] = { externalKey ? key[0] : frame[0], externalKey ? key[1] : frame[1] };
                unit2.processSample (frame, keyIn, keyB, unit2Delta);
            }
            else
            {
                unit1.processSample (frame, key, listenKey, unit1Delta);
                deltaOut[0] = deltaA[0];
                deltaOut[1] = deltaA[1];
            }

            unit1.countDownCrossfade();
            unit2.countDownCrossfade();

            if (listen == 1)
            {
                frame[0] = listenKey[0];
                frame[1] = listenKey[1];
            }
            else if (listen == 2)
            {
                frame[0] = deltaOut[0];
                frame[1] = deltaOut[1];
            }

            if (midSide)
            {
                const float a = frame[0], b = frame[1];
                frame[0] = a + b;
                frame[1] = a - b;
            }

            if (autoGain)
            {
                float target = (unit1.getGainReduction (0) + unit1.getGainReduction (1)) * 0.5f;

                if (dualUnit == 1)
                    target += (unit2.getGainReduction (0) + unit2.getGainReduction (1)) * 0.5f;

                autoGainDb = (autoGainDb - target) * autoGainCoefficient + target;
            }
            else
            {
                autoGainDb = autoGainDb * autoGainCoefficient;
            }

            const float g = autoGainDb == 0.0f ? 1.0f : std::exp (autoGainDb * nepersPerDb);

            bypassSmoothed += (bypassTarget - bypassSmoothed) * c;
            mixSmoothed += (mixTarget - mixSmoothed) * c;
            powerSmoothed += (powerTarget - powerSmoothed) * c;
            outputGainSmoothed += (outputTarget - outputGainSmoothed) * c;

            const float wet = listen == 0 ? mixSmoothed : 1.0f;
            const float dry = listen == 0 ? 1.0f - mixSmoothed : 0.0f;

            const float oL = (wet * frame[0] * g + dry * L) * outputGainSmoothed;
            const float oR = (wet * frame[1] * g + dry * R) * outputGainSmoothed;

            if (bypassTarget < 0.5f)
            {
                const float pi = (L * L + R * R) * 0.5f;
                const float po = (oL * oL + oR * oR) * 0.5f;
                inputPower = (inputPower - pi) * levelMatchCoefficient + pi;
                outputPower = (outputPower - po) * levelMatchCoefficient + po;
            }

            // The loudness ratio only matters while the bypass is (fading) in.
            const float r = bypassSmoothed == 0.0f ? 1.0f
                                                   : std::clamp (std::sqrt ((outputPower + 1.0e-9f) / (inputPower + 1.0e-9f)), 0.0631f, 15.85f);

            main0[n] = powerSmoothed * (bypassSmoothed * L * r + (1.0f - bypassSmoothed) * oL) + (1.0f - powerSmoothed) * L;
            main1[n] = powerSmoothed * (bypassSmoothed * R * r + (1.0f - bypassSmoothed) * oR) + (1.0f - powerSmoothed) * R;
        }
    }
}
