/*
 * Runs the stereo compressor on the audio thread. Each process call silences non-signal input,
 * reads every parameter into one EngineSettings snapshot, upsamples the main and key signals by
 * the chosen factor, runs one or two CompressorUnits per sample or per run of frames, and sends
 * each frame through OutputStage for mix, auto gain, output gain, level-matched bypass and power.
 * Smoothed values and level averages stay in the engine between calls; OutputStage copies them in
 * and storeInto writes them back. Unit 2's own rows come from other threads through a one-flag
 * mailbox that the audio thread only tries. prepare must run before process.
 */
#include "engine/CompressorEngine.h"
#include "engine/ParameterLayout.h"
#include "engine/SampleGuard.h"

#include <algorithm>
#include <cmath>
#include <thread>
#include <utility>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 // When set, finishFrames has a four-frame fast path; without it every frame takes the scalar
 // loop.
 #define TEMBRA_ENGINE_SSE2 1
#else
 #define TEMBRA_ENGINE_SSE2 0
#endif

namespace tembra
{
    namespace
    {
        // ln(10) / 20, so exp (dB * nepersPerDb) equals 10^(dB / 20): 6 dB gives about 1.995 as a
        // gain.
        constexpr float nepersPerDb = 0.11512925f;

        // For example 2.5 becomes 3 and -0.5 becomes -1.
        inline int roundedIndex (float value) noexcept
        {
            return (int) std::round (value);   // halves away from zero
        }

        /** Listen mode 1 hears the key, 2 the delta signal, 0 the frame (samples or channels). */
        template <typename T>
        inline void chooseHeard (int listen, T* frame, const T* listenKey, const T* delta) noexcept
        {
            // Any other listen value leaves the frame as the units gave it.
            if (listen == 1)
            {
                frame[0] = listenKey[0];
                frame[1] = listenKey[1];
            }
            else if (listen == 2)
            {
                frame[0] = delta[0];
                frame[1] = delta[1];
            }
        }
    }

    CompressorEngine::CompressorEngine (juce::AudioProcessorValueTreeState& params)
        : parameters (params)
    {
        const auto& ids = parameterIds();

        for (int i = 0; i < numParameters; ++i)
        {
            // The raw atomics are kept so the audio thread reads parameters without going through
            // the tree.
            values[(size_t) i] = parameters.getRawParameterValue (ids[i]);
            jassert (values[(size_t) i] != nullptr);

            auto* parameter = parameters.getParameter (ids[i]);
            // Seeded with each default in real units, so a value that is not finite at the first
            // read yields the default.
            lastFiniteValues[(size_t) i] = parameter->convertFrom0to1 (parameter->getDefaultValue());
        }
    }

    float CompressorEngine::rawValue (int index) noexcept
    {
        // A NaN or infinite value returns the last finite one instead, and that stays until a
        // finite value arrives.
        const float v = values[(size_t) index]->load (std::memory_order_relaxed);
        auto& last = lastFiniteValues[(size_t) index];

        if (std::isfinite (v))
            last = v;

        return last;
    }

    void CompressorEngine::prepare (double newSampleRate, int maximumBlockSize)
    {
        sampleRate = newSampleRate;
        // Zero or negative block sizes are raised to 1 so the buffers below still get a size.
        maximumBlockSize = std::max (1, maximumBlockSize);

        for (int i = 0; i < numOversamplingFactors; ++i)
        {
            // Every factor is prepared here, so a later switch only has to reset the one it moves
            // to.
            mainOversamplers[(size_t) i].prepare (i, maximumBlockSize);
            sidechainOversamplers[(size_t) i].prepare (i, maximumBlockSize);
        }

        // guardInputs later resizes this buffer within this capacity instead of growing it.
        safeSidechain.setSize (2, maximumBlockSize);
        safeSidechainCapacity = maximumBlockSize;
        prepared = true;

        // -1 matches no index, so setOversampling below runs in full even when the factor has not
        // changed.
        activeOversampling = -1;
        setOversampling (std::clamp (roundedIndex (rawValue (oversamplingParam)), 0, 4));
    }

    void CompressorEngine::setOversampling (int index) noexcept
    {
        // The same index returns at once, which is why process can call this every block.
        if (index == activeOversampling)
            return;

        activeOversampling = index;
        mainOversamplers[(size_t) index].reset();
        sidechainOversamplers[(size_t) index].reset();

        // The rate is multiplied by 2^index: index 2 at 48 kHz gives 192 kHz.
        oversampledRate = (float) ((double) (1 << index) * sampleRate);

        for (auto& unit : units)
            unit.setSampleRate (oversampledRate);

        const double rate = (double) (1 << index) * sampleRate;
        // A one-pole step with a 10 ms time constant at the oversampled rate: at 96 kHz, 1 - exp
        // (-1/960) is about 0.00104 per sample.
        smoothingCoefficient = 1.0 - std::exp (-1.0 / (0.01 * rate));
        // These two are the share kept per sample, used as x = (x - target) * c + target: 300 ms
        // for auto gain, one second for the level averages.
        autoGainCoefficient = std::exp (-1.0 / (0.3 * rate));
        levelMatchCoefficient = std::exp (-1.0 / rate);

        for (auto& unit : units)
            unit.reset();

        // The snap here may use settings from an earlier block; reinitPending makes the next
        // process snap again after it has read the current ones.
        snapSmoothedValues();
        autoGainDb = 0.0;
        // Equal starting powers make the loudness ratio 1.
        inputPower = outputPower = 1.0e-6;
        reinitPending = true;
    }

    void CompressorEngine::reset() noexcept
    {
        // The meters are cleared even before prepare has run.
        for (auto& meter : meterGainReduction)
            meter.store (0.0f, std::memory_order_relaxed);

        // Before prepare there is no factor to switch to and no rate to set.
        if (activeOversampling < 0)
            return;

        // Units as a new engine has them (a new prepare would keep their ramps), then the factor
        // in use switched to afresh, as prepare does.
        for (auto& unit : units)
            unit = CompressorUnit();

        const int index = activeOversampling;
        activeOversampling = -1;
        setOversampling (index);
    }

    void CompressorEngine::snapSmoothedValues() noexcept
    {
        // The output gain as the output stage computes its target, so that it snaps onto it.
        mixSmoothed = settings.mix;
        // The same float expression as OutputStage's outputTarget, so the smoother lands exactly
        // on its target and settled holds at once.
        outputGainSmoothed = std::exp (settings.output * nepersPerDb);
        bypassSmoothed = settings.bypassLm ? 1.0 : 0.0;
        powerSmoothed = settings.power ? 1.0 : 0.0;
    }

    void CompressorEngine::readSettings (EngineSettings& s) noexcept
    {
        // Starting from defaults, no field carries over from the previous block.
        s = EngineSettings();

        const auto raw = [this] (int index) { return rawValue (index); };
        const auto on = [&raw] (int index) { return raw (index) > 0.5f; };

        for (int row = 0; row < 2; ++row)
        {
            // Each row's eight parameters follow its first index in this order: thr, ratio,
            // attack, release, mkp, hpf, freq, sys.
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

        // With the link on, row B takes row A's values except hpf and sys, which each row keeps.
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

        // The mailbox is only tried: when a writer holds it, the last latched rows stay. An
        // unfilled second unit takes the first unit's rows of this very chunk.
        int expected = 0;

        // Succeeds only when no writer holds the flag; the audio thread never waits for it.
        if (unit2MailboxFlag.compare_exchange_strong (expected, 1, std::memory_order_acquire))
        {
            latchedUnit2Rows[0] = pendingUnit2Rows[0];
            latchedUnit2Rows[1] = pendingUnit2Rows[1];
            latchedUnit2Filled = pendingUnit2Filled;
            // The release pairs with the writer's acquire, so its next rows are written after this
            // copy is done.
            unit2MailboxFlag.exchange (0, std::memory_order_release);
        }

        s.rows[2] = latchedUnit2Filled ? latchedUnit2Rows[0] : s.rows[0];
        s.rows[3] = latchedUnit2Filled ? latchedUnit2Rows[1] : s.rows[1];

        s.linkUi = on (stereoLinkUi);
        // Percent parameters become fractions here: a mix of 50 gives 0.5.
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
        // The two rows go into one array so the mailbox writer takes a single pointer.
        const RowSettings rows[2] { rowA, rowB };
        postToUnit2Mailbox (rows);
    }

    void CompressorEngine::postUnfilledUnit2() noexcept
    {
        postToUnit2Mailbox (nullptr);
    }

    void CompressorEngine::postToUnit2Mailbox (const RowSettings* rows) noexcept
    {
        // The first 21 attempts spin; after that each retry yields. There is no limit, but the
        // audio thread holds the flag only while it copies the rows.
        for (int attempt = 0;; ++attempt)
        {
            int expected = 0;

            if (unit2MailboxFlag.compare_exchange_strong (expected, 1, std::memory_order_acquire))
                break;

            if (attempt >= 20)
                std::this_thread::yield();
        }

        // An unfilled post leaves the old pending rows in place; the flag alone tells readSettings
        // not to use them.
        pendingUnit2Filled = rows != nullptr;

        if (rows != nullptr)
        {
            pendingUnit2Rows[0] = rows[0];
            pendingUnit2Rows[1] = rows[1];
        }

        // The release makes the rows and the flag visible to the audio thread's acquire.
        unit2MailboxFlag.exchange (0, std::memory_order_release);
    }

    float CompressorEngine::getOversamplerLatency() const noexcept
    {
        // No latency is reported before prepare has run.
        if (activeOversampling < 0 || ! prepared)
            return 0.0f;

        return mainOversamplers[(size_t) activeOversampling].getLatencyInSamples();
    }

    void CompressorEngine::process (juce::AudioBuffer<float>& main, const juce::AudioBuffer<float>* sidechain) noexcept
    {
        const int numSamples = main.getNumSamples();

        // Fewer than two channels or an empty block leaves the buffer untouched.
        if (main.getNumChannels() < 2 || numSamples <= 0)
            return;

        // The sidechain may come back as the engine's cleaned copy or as nullptr.
        sidechain = guardInputs (main, sidechain);

        // The factor is read again every block; a change resets the units and the smoothers inside
        // setOversampling.
        setOversampling (std::clamp (roundedIndex (rawValue (oversamplingParam)), 0, 4));

        EngineSettings next;
        readSettings (next);
        settings = next;

        const auto& model = unitModel (settings.unit);
        // The link amount applies only with the stereo link on, and is clamped to 0 to 1.
        const float linkAmount = settings.linkUi ? std::clamp (settings.link, 0.0f, 1.0f) : 0.0f;

        units[0].prepareBlock (settings.rows[0], settings.rows[1], model, settings.character, linkAmount, settings.breathe);

        // Linked units both take unit 1's rows; otherwise unit 2 takes rows 2 and 3, which equal
        // rows 0 and 1 while no unit 2 rows are filled.
        if (settings.unitLink)
            units[1].prepareBlock (settings.rows[0], settings.rows[1], model, settings.character, linkAmount, settings.breathe);
        else
            units[1].prepareBlock (settings.rows[2], settings.rows[3], model, settings.character, linkAmount, settings.breathe);

        // Done after readSettings, so the snap uses this block's settings.
        if (reinitPending)
        {
            snapSmoothedValues();
            reinitPending = false;
        }

        // At 1x the chunk itself is the block; otherwise the oversamplers hold it.
        auto& mainOversampler = mainOversamplers[(size_t) activeOversampling];
        auto& sidechainOversampler = sidechainOversamplers[(size_t) activeOversampling];
        const bool oversampled = mainOversampler.getFactor() > 1;
        float* block[2] { main.getWritePointer (0), main.getWritePointer (1) };

        if (oversampled)
        {
            mainOversampler.processSamplesUp (block[0], block[1], numSamples);
            block[0] = mainOversampler.getOversampledChannel (0);
            block[1] = mainOversampler.getOversampledChannel (1);
        }

        // The key: a mono sidechain feeds both detector channels.
        const float* key0 = nullptr;
        const float* key1 = nullptr;

        if (sidechain != nullptr && sidechain->getNumChannels() > 0)
        {
            key0 = sidechain->getReadPointer (0);
            // A mono sidechain feeds channel 0 to both keys.
            key1 = sidechain->getReadPointer (sidechain->getNumChannels() > 1 ? 1 : 0);

            if (oversampled)
            {
                sidechainOversampler.processSamplesUp (key0, key1, numSamples);
                key0 = sidechainOversampler.getOversampledChannel (0);
                key1 = sidechainOversampler.getOversampledChannel (1);
            }
        }

        // 512 samples at a factor of 4 gives a block of 2048.
        const int blockLength = numSamples * mainOversampler.getFactor();
        // Once per chunk, before either loop, so both loops start from the same smoothed values.
        arriveSmoothedValues();

        // Both paths finish frames with OutputStage's arithmetic; referenceProcessing selects the
        // per-sample one.
        if (referenceProcessing)
            runSampleLoop (units[0], units[1], block[0], block[1], key0, key1, blockLength);
        else
            runBlockLoop (units[0], units[1], block[0], block[1], key0, key1, blockLength);

        if (oversampled)
            mainOversampler.processSamplesDown (main.getWritePointer (0), main.getWritePointer (1), numSamples);

        // In series the two units' reductions add on the meter; in parallel or with dual unit off,
        // only unit 1 is metered.
        const bool series = settings.dualUnit == 1;

        for (int c = 0; c < 2; ++c)
        {
            float gr = units[0].getGainReduction (c);

            if (series)
                gr += units[1].getGainReduction (c);

            meterGainReduction[(size_t) c].store (gr, std::memory_order_relaxed);
        }
    }

    const juce::AudioBuffer<float>* CompressorEngine::guardInputs (juce::AudioBuffer<float>& main,
                                                                   const juce::AudioBuffer<float>* sidechain) noexcept
    {
        const int numSamples = main.getNumSamples();

        // Each main channel is checked and silenced on its own.
        for (int c = 0; c < 2; ++c)
            if (! isSignal (main.getReadPointer (c), numSamples))
                silenceNonSignal (main.getWritePointer (c), numSamples);

        if (sidechain == nullptr)
            return nullptr;

        const int channels = std::min (2, sidechain->getNumChannels());
        bool signal = true;

        // One failing sidechain channel sends all channels through the cleaned copy.
        for (int c = 0; c < channels; ++c)
            signal = signal && isSignal (sidechain->getReadPointer (c), numSamples);

        if (signal)
            return sidechain;

        if (numSamples > safeSidechainCapacity)   // longer than prepared for: key from the main input
            return nullptr;

        safeSidechain.setSize (channels, numSamples, false, false, true);   // within its storage: no allocation

        for (int c = 0; c < channels; ++c)
        {
            safeSidechain.copyFrom (c, 0, *sidechain, c, 0, numSamples);
            silenceNonSignal (safeSidechain.getWritePointer (c), numSamples);
        }

        return &safeSidechain;
    }

    // Copies the engine's smoothed state and this block's targets at construction, works on the
    // copies and writes them back in storeInto. Each caller builds its own, so the targets always
    // come from the current settings.
    struct CompressorEngine::OutputStage
    {
        explicit OutputStage (const CompressorEngine& e) noexcept
            : mixTarget (std::clamp (e.settings.mix, 0.0f, 1.0f)),
              outputTarget (std::exp (e.settings.output * nepersPerDb)),
              bypassTarget (e.settings.bypassLm ? 1.0 : 0.0),
              powerTarget (e.settings.power ? 1.0 : 0.0),
              c (e.smoothingCoefficient), autoGainCoefficient (e.autoGainCoefficient), levelMatchCoefficient (e.levelMatchCoefficient),
              listen (e.settings.listen), midSide (e.settings.stereoMode == 1), autoGain (e.settings.autoGain && e.settings.listen == 0),
              mix (e.mixSmoothed), outputGain (e.outputGainSmoothed), bypass (e.bypassSmoothed), power (e.powerSmoothed),
              autoGainDb (e.autoGainDb), inputPower (e.inputPower), outputPower (e.outputPower)
        {
        }

        /** A smoothed value within 1e-12 of its target is put on it: in double a one-pole would
            creep on for seconds (towards 0 until it underflows) before it counts as settled. Once
            per chunk, so that the per-sample loop and the block form do it alike. */
        void arrive() noexcept
        {
            for (auto [value, target] : { std::pair { &mix, mixTarget }, std::pair { &outputGain, outputTarget },
                                          std::pair { &bypass, bypassTarget }, std::pair { &power, powerTarget } })
                if (std::abs (target - *value) < 1.0e-12)
                    *value = target;
        }

        void storeInto (CompressorEngine& e) const noexcept
        {
            e.mixSmoothed = mix;
            e.outputGainSmoothed = outputGain;
            e.bypassSmoothed = bypass;
            e.powerSmoothed = power;
            e.autoGainDb = autoGainDb;
            e.inputPower = inputPower;
            e.outputPower = outputPower;
        }

        /** One frame: (a, b) is what the units (or the listen mode) give, L and R the input
            samples, which receive the output. The auto gain target is read only with auto gain. */
        inline void finish (float a, float b, float autoGainTarget, float& left, float& right) noexcept
        {
            const float L = left, R = right;

            // Mid/side decode: with mid (L + R) / 2 and side (L - R) / 2, a = L and b = R again. L
            // 1 and R 0 give mid 0.5, side 0.5, then a 1 and b 0.
            if (midSide)
            {
                const float sum = a + b;
                b = a - b;
                a = sum;
            }

            // Decaying, the auto gain ends at 0 where its gain has long been 1 in single precision.
            if (autoGain)
                autoGainDb = (autoGainDb - autoGainTarget) * autoGainCoefficient + autoGainTarget;
            else
                autoGainDb = std::abs (autoGainDb) < 1.0e-7 ? 0.0 : autoGainDb * autoGainCoefficient;

            // An auto gain of exactly 0 dB skips exp and uses a gain of 1.
            const float g = autoGainDb == 0.0 ? 1.0f : std::exp ((float) autoGainDb * nepersPerDb);

            // Smoothed in double, applied in single precision.
            bypass += (bypassTarget - bypass) * c;
            mix += (mixTarget - mix) * c;
            power += (powerTarget - power) * c;
            outputGain += (outputTarget - outputGain) * c;
            const float bypassNow = (float) bypass, powerNow = (float) power, gainNow = (float) outputGain;

            // While the key or the delta is heard, the output is fully wet, so no dry input is
            // mixed in.
            const float wet = listen == 0 ? (float) mix : 1.0f;
            const float dry = listen == 0 ? 1.0f - (float) mix : 0.0f;

            const float oL = (wet * a * g + dry * L) * gainNow;
            const float oR = (wet * b * g + dry * R) * gainNow;

            // The powers follow only while the bypass target is off, so during bypass they hold
            // the last match.
            if (bypassTarget < 0.5)
            {
                const float pi = (L * L + R * R) * 0.5f;
                const float po = (oL * oL + oR * oR) * 0.5f;
                inputPower = (inputPower - pi) * levelMatchCoefficient + pi;
                outputPower = (outputPower - po) * levelMatchCoefficient + po;
            }

            // The loudness ratio only matters while the bypass is (fading) in.
            const float r = bypassNow == 0.0f ? 1.0f : (float) std::clamp (std::sqrt ((outputPower + 1.0e-9) / (inputPower + 1.0e-9)), 0.0631, 15.85);

            // power blends the processed result with the untouched input: at 0 the input passes
            // unchanged.
            left = powerNow * (bypassNow * L * r + (1.0f - bypassNow) * oL) + (1.0f - powerNow) * L;
            right = powerNow * (bypassNow * R * r + (1.0f - bypassNow) * oR) + (1.0f - powerNow) * R;
        }

        /** True when smoothing leaves a value where it is. */
        bool settled (double value, double target) const noexcept { return value + (target - value) * c == value; }

        // The targets as the settings give them (single precision), smoothed towards in double.
        const double mixTarget, outputTarget, bypassTarget, powerTarget;
        const double c;
        const double autoGainCoefficient, levelMatchCoefficient;
        const int listen;
        const bool midSide, autoGain;
        double mix, outputGain, bypass, power;
        double autoGainDb, inputPower, outputPower;
    };

    void CompressorEngine::runSampleLoop (CompressorUnit& unit1, CompressorUnit& unit2, float* main0, float* main1,
                                          const float* key0, const float* key1, int numSamples) noexcept
    {
        // The external key is used only when the switch is on and both key pointers exist.
        const bool externalKey = settings.extSc && key0 != nullptr && key1 != nullptr;
        const bool midSide = settings.stereoMode == 1;
        const int dualUnit = settings.dualUnit;
        const int listen = settings.listen;
        const bool autoGain = settings.autoGain && listen == 0;
        OutputStage stage (*this);

        // The units compute their delta signal only while it is listened to.
        float deltaA[2] {}, deltaB[2] {};
        // The units get delta buffers only in listen mode 2.
        float* const unit1Delta = listen == 2 ? deltaA : nullptr;
        float* const unit2Delta = listen == 2 ? deltaB : nullptr;

        for (int n = 0; n < numSamples; ++n)
        {
            const float L = main0[n];
            const float R = main1[n];

            float input[2] = { L, R };

            if (midSide)
            {
                // Mid is (L + R) / 2 and side (L - R) / 2; finish adds and subtracts them to undo
                // this.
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

            // Parallel: both units take the same input and key, and their outputs and deltas are
            // averaged.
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
                // Series: unit 2 takes unit 1's output, keyed by that output unless an external
                // key is in use.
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

            // Both units count down their crossfades every frame, including unit 2 while it does
            // not process.
            unit1.countDownCrossfade();
            unit2.countDownCrossfade();

            chooseHeard (listen, frame, listenKey, deltaOut);

            float target = 0.0f;

            if (autoGain)
            {
                // The auto gain target is the mean of the two channels' reduction, with unit 2's
                // added in series.
                target = (unit1.getGainReduction (0) + unit1.getGainReduction (1)) * 0.5f;

                if (dualUnit == 1)
                    target += (unit2.getGainReduction (0) + unit2.getGainReduction (1)) * 0.5f;
            }

            stage.finish (frame[0], frame[1], target, main0[n], main1[n]);
        }

        // The smoothed state and averages go back to the engine for the next chunk.
        stage.storeInto (*this);
    }

    // The block form of runSampleLoop: the units process runs of frames (CompressorUnit::processBlock)
    // and the frames are then finished one by one with the same arithmetic.
    void CompressorEngine::runBlockLoop (CompressorUnit& unit1, CompressorUnit& unit2, float* main0, float* main1,
                                         const float* key0, const float* key1, int numSamples) noexcept
    {
        const bool externalKey = settings.extSc && key0 != nullptr && key1 != nullptr;
        const bool midSide = settings.stereoMode == 1;
        const int dualUnit = settings.dualUnit;
        const int listen = settings.listen;
        const bool autoGain = settings.autoGain && listen == 0;
        auto& w = work;

        // Runs of at most runFrames frames; the last one may be shorter.
        for (int start = 0; start < numSamples; start += runFrames)
        {
            const int n = std::min (runFrames, numSamples - start);
            float* const L = main0 + start;
            float* const R = main1 + start;

            const float* input[2] { L, R };

            if (midSide)
            {
                for (int j = 0; j < n; ++j)
                {
                    w.input[0][j] = (L[j] + R[j]) * 0.5f;
                    w.input[1][j] = (L[j] - R[j]) * 0.5f;
                }

                input[0] = w.input[0];
                input[1] = w.input[1];
            }

            const float* key[2] { input[0], input[1] };

            if (externalKey)
            {
                key[0] = key0 + start;
                key[1] = key1 + start;

                if (midSide)
                {
                    for (int j = 0; j < n; ++j)
                    {
                        const float s0 = key[0][j], s1 = key[1][j];
                        w.key[0][j] = (s0 + s1) * 0.5f;
                        w.key[1][j] = (s0 - s1) * 0.5f;
                    }

                    key[0] = w.key[0];
                    key[1] = w.key[1];
                }
            }

            float* frame[2] { w.frame[0], w.frame[1] };
            float* listenKey[2] { w.listenKey[0], w.listenKey[1] };
            float* delta[2] { w.delta[0], w.delta[1] };

            // Unit 1 writes the listen key only in listen mode 1, the delta only in mode 2 and its
            // reduction only with auto gain.
            unit1.processBlock (input, key, frame, listen == 1 ? listenKey : nullptr, listen == 2 ? delta : nullptr,
                                autoGain ? w.reduction1 : nullptr, n);

            if (dualUnit == 2)
            {
                float* parallel[2] { w.parallel[0], w.parallel[1] };
                float* parallelDelta[2] { w.parallelDelta[0], w.parallelDelta[1] };
                // In parallel unit 2 gives no listen key and no reduction, so auto gain and the
                // listen key come from unit 1 alone, as in the sample loop.
                unit2.processBlock (input, key, parallel, nullptr, listen == 2 ? parallelDelta : nullptr, nullptr, n);

                for (int ch = 0; ch < 2; ++ch)
                {
                    for (int j = 0; j < n; ++j)
                        frame[ch][j] = (frame[ch][j] + parallel[ch][j]) * 0.5f;

                    if (listen == 2)
                        for (int j = 0; j < n; ++j)
                            delta[ch][j] = (delta[ch][j] + parallelDelta[ch][j]) * 0.5f;
                }
            }
            else if (dualUnit == 1)
            {
                const float* seriesIn[2] { frame[0], frame[1] };
                // Series runs in place: unit 2 reads and writes the frame buffers.
                unit2.processBlock (seriesIn, externalKey ? key : seriesIn, frame, nullptr, nullptr, autoGain ? w.reduction2 : nullptr, n);
            }
            else
            {
                // With dual unit off, unit 2 processes nothing but is told that n frames have gone
                // by.
                unit2.skipFrames (n);
            }

            float* heard[2] { frame[0], frame[1] };
            chooseHeard (listen, heard, listenKey, delta);
            // The second reduction counts only in series, as in the sample loop.
            finishFrames (heard, w.reduction1, dualUnit == 1 ? w.reduction2 : nullptr, L, R, n);
        }
    }

    void CompressorEngine::arriveSmoothedValues() noexcept
    {
        OutputStage stage (*this);
        stage.arrive();
        stage.storeInto (*this);
    }

    // The output stage of the sample loop for a run of frames.
    void CompressorEngine::finishFrames (const float* const* frame, const float* reduction1, const float* reduction2,
                                         float* main0, float* main1, int n) noexcept
    {
        OutputStage stage (*this);
        int j = 0;

        // Settled smoothers stay where they are, auto gain at 0 dB stays there and the bypass is
        // out: then everything but the power averages is the same for every frame, and the frames
        // go four at a time.
        if (stage.settled (stage.bypass, stage.bypassTarget) && stage.settled (stage.mix, stage.mixTarget)
            && stage.settled (stage.power, stage.powerTarget) && stage.settled (stage.outputGain, stage.outputTarget)
            && ! stage.autoGain && stage.autoGainDb == 0.0 && stage.bypassTarget < 0.5 && stage.bypass == 0.0)
        {
           #if TEMBRA_ENGINE_SSE2
            const float mixNow = (float) stage.mix, powerNow = (float) stage.power;
            const __m128 wet = _mm_set1_ps (stage.listen == 0 ? mixNow : 1.0f);
            const __m128 dry = _mm_set1_ps (stage.listen == 0 ? 1.0f - mixNow : 0.0f);
            const __m128 gain = _mm_set1_ps ((float) stage.outputGain);
            const __m128 power = _mm_set1_ps (powerNow), unpowered = _mm_set1_ps (1.0f - powerNow);

            // The power averages four frames at a time: with c the coefficient, p' = c p + (1 - c) x
            // four times over is c^4 p + (1 - c)(c^3 x0 + c^2 x1 + c x2 + x3). Over a second, the
            // weights of four frames are equal within a millionth of one another, and their mean
            // takes the place of each: c^4 p + (1 - c^4) (x0 + x1 + x2 + x3) / 4, where only c^4 p
            // waits for the last four frames. Both averages in the two lanes of a double vector; a
            // frame's power (L^2 + R^2) / 2 takes its half from the weight.
            const double c = stage.levelMatchCoefficient, decay4 = c * c * c * c;
            // The weight holds 1/4 for the mean of four frames and 1/2 for each frame's power: (1
            // - c^4) / 8.
            const __m128d decay = _mm_set1_pd (decay4), weight = _mm_set1_pd ((1.0 - decay4) * 0.125);
            __m128d averages = _mm_setr_pd (stage.inputPower, stage.outputPower);

            for (; j + 4 <= n; j += 4)
            {
                __m128 a = _mm_loadu_ps (frame[0] + j), b = _mm_loadu_ps (frame[1] + j);

                if (stage.midSide)
                {
                    const __m128 sum = _mm_add_ps (a, b);
                    b = _mm_sub_ps (a, b);
                    a = sum;
                }

                // g and r are 1 and the bypass 0 here: they change nothing.
                const __m128 L = _mm_loadu_ps (main0 + j), R = _mm_loadu_ps (main1 + j);
                const __m128 oL = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (wet, a), _mm_mul_ps (dry, L)), gain);
                const __m128 oR = _mm_mul_ps (_mm_add_ps (_mm_mul_ps (wet, b), _mm_mul_ps (dry, R)), gain);
                const __m128 pi = _mm_add_ps (_mm_mul_ps (L, L), _mm_mul_ps (R, R));
                const __m128 po = _mm_add_ps (_mm_mul_ps (oL, oL), _mm_mul_ps (oR, oR));
                const __m128 halves = _mm_add_ps (_mm_movelh_ps (pi, po), _mm_movehl_ps (po, pi));   // pi0 + pi2, pi1 + pi3, po0 + po2, po1 + po3
                const __m128 sums = _mm_add_ps (halves, _mm_shuffle_ps (halves, halves, _MM_SHUFFLE (3, 3, 1, 1)));   // in lanes 0 and 2
                // Lanes 0 and 2 hold the four-frame input and output power sums; they become the
                // two doubles that update both averages.
                averages = _mm_add_pd (_mm_mul_pd (averages, decay), _mm_mul_pd (weight, _mm_cvtps_pd (_mm_shuffle_ps (sums, sums, _MM_SHUFFLE (2, 2, 2, 0)))));

                // With the bypass at 0 and the ratio unused, the output is only the power blend of
                // processed and input.
                _mm_storeu_ps (main0 + j, _mm_add_ps (_mm_mul_ps (power, oL), _mm_mul_ps (unpowered, L)));
                _mm_storeu_ps (main1 + j, _mm_add_ps (_mm_mul_ps (power, oR), _mm_mul_ps (unpowered, R)));
            }

            _mm_storel_pd (&stage.inputPower, averages);
            _mm_storeh_pd (&stage.outputPower, averages);
           #endif
        }

        // Any frames left over: all of them off the fast path, or the last n modulo 4 after it.
        for (; j < n; ++j)
        {
            float target = 0.0f;

            // Per frame, the auto gain target is unit 1's reduction, plus unit 2's in series.
            if (stage.autoGain)
                target = reduction2 != nullptr ? reduction1[j] + reduction2[j] : reduction1[j];

            stage.finish (frame[0][j], frame[1][j], target, main0[j], main1[j]);
        }

        stage.storeInto (*this);
    }
}
