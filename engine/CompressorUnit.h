#pragma once

#include "engine/EngineSettings.h"
#include "engine/FilterSections.h"
#include "engine/UnitKernel.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tembra
{
    namespace unitdetail
    {
        constexpr float dbPerNeper = 8.6858892f;     // 20 / ln 10
        constexpr float nepersPerDb = 0.11512925f;   // ln 10 / 20

        // Ratio value and table knee by ratio choice 0..5 (the soft curve has neither).
        constexpr float ratioValues[] { 0.0f, 2.0f, 4.0f, 8.0f, 10.0f, 40.0f };
        constexpr float ratioKnees[]  { 0.0f, 12.0f, 9.0f, 6.0f, 5.0f, 0.0f };

        inline float levelDb (float x) noexcept
        {
            return dbPerNeper * std::log (std::max (1.0e-9f, std::abs (x)));
        }

        /** The pair of values (strip 0, strip 1) that the first frames of a ramp's array hold
            while the ramp stands still, so that the block form writes them once, not every run. */
        struct HeldFrames
        {
            float strip0 = 0.0f, strip1 = 0.0f;
            int frames = 0;
        };
    }

    /** A linear smoother of one value, counted in samples. */
    struct LinearRamp
    {
        float current = 0.0f, target = 0.0f, increment = 0.0f;
        int stepsLeft = 0;
        int length = 1;

        inline void step() noexcept
        {
            if (stepsLeft > 0)
            {
                --stepsLeft;
                current += increment;

                if (stepsLeft == 0)
                    current = target;
            }
        }

        void setTarget (float v) noexcept
        {
            if (v != target)
            {
                target = v;
                stepsLeft = length;
                increment = (v - current) / (float) length;
            }
        }

        void snapTo (float v) noexcept
        {
            current = target = v;
            stepsLeft = 0;
        }
    };

    /** The character of one modelled unit. */
    struct UnitModel
    {
        float attackScale, releaseScale, secondHarmonic, thirdHarmonic, kneeOffset, shelfGain;
    };

    /** The four modelled units by the `unit` choice. */
    const UnitModel& unitModel (int index) noexcept;

    /** One channel of a unit, driven by one row of controls. */
    struct ChannelStrip
    {
        LinearRamp thresholdRamp, makeupRamp, systemRamp;
        Biquad sidechainFilter;
        Biquad dcBlock;
        Biquad modelShelf;
        std::array<CharacterFilterBank, 2> characterBanks;
        // The envelopes release over up to 1.5 s: at 16 x 192 kHz a step takes them less than a
        // millionth of the way to their target, which single precision rounds away (they stalled
        // up to 2 dB short). Their coefficients and states are double, as are the drive low-pass's:
        // at those rates a single-precision 120 Hz one-pole stops up to 1e-4 short of its input,
        // which the drive term's cube raised to 2e-4 at the output with Iron and make-up.
        double envelope = 0.0;
        double autoEnvelope = 0.0;
        float gainReduction = 0.0f;
        double driveLowpass = 0.0;
        float crestPeak = 0.0f;
        float crestMeanSquare = 0.0f;
        double attackCoefficient = 0.0, releaseCoefficient = 0.0;
        double autoFastCoefficient = 0.0, autoSlowCoefficient = 0.0;
        float modelKnee = 0.0f;
        float thresholdOffset = 0.0f;
        float secondHarmonic = 0.0f, thirdHarmonic = 0.0f;
        int ratioIndex = 1;
        bool autoRelease = true;
        bool sidechainFilterOn = false;

        // What the key high-pass, the threshold compensation, the envelope coefficients (attack,
        // release, the model's release scale, rate) and the model shelf were last computed for.
        float sidechainFilterFrequency = -1.0f;
        float sidechainFilterRate = -1.0f;
        int compensatedRatio = -1;
        float compensatedKnee = 0.0f;
        std::array<float, 4> envelopeTimes { -1.0f, -1.0f, -1.0f, -1.0f };
        float shelfGain = 0.0f, shelfRate = -1.0f;
    };

    /** One modelled two-channel VCA compressor. */
    class CompressorUnit
    {
    public:
        /** Static gain reduction in dB (0 or positive) for an overshoot a over the threshold. */
        static float computeGainReduction (float overshoot, int ratioIndex, float knee, float kneeShift) noexcept;

        /** The ratio compensation: the threshold offset that gives a ratio the gain reduction of
            2:1 at 10 dB over threshold. */
        static float thresholdCompensation (int ratioIndex, float modelKnee) noexcept;

        void setSampleRate (float rate) noexcept;
        void reset() noexcept;

        /** Sets the unit up for a chunk: strip 0 from rowA, strip 1 from rowB. */
        void prepareBlock (const RowSettings& rowA, const RowSettings& rowB, const UnitModel& model,
                           int character, float link, float breathe) noexcept;

        /** One sample frame of both strips. io is processed in place; key is the detector input,
            keyOut receives the filtered key and delta the signal removed by the gain reduction
            (delta may be null when nobody listens to it). */
        void processSample (float* io, const float* key, float* keyOut, float* delta) noexcept;

        /** Lowered by the engine once per sample frame while a character crossfade runs. */
        inline void countDownCrossfade() noexcept
        {
            if (crossfadeLeft > 0)
                --crossfadeLeft;
        }

        /** The fast form of a run of frames: the results and state of numFrames calls of
            processSample, each followed by countDownCrossfade, but for the last places of the
            kernels' arithmetic (UnitKernel.h): the output stays within 1e-5 of processSample's.
            Channels are separate arrays of numFrames samples; out may be in and key may be in or
            out. keyOut, delta and meanGainReduction (per frame, the mean of the two strips' gain
            reduction) may be null when nobody reads them. */
        void processBlock (const float* const* in, const float* const* key, float* const* out, float* const* keyOut,
                           float* const* delta, float* meanGainReduction, int numFrames) noexcept;

        /** What numFrames frames do to a unit that does not run: the crossfade counts down. */
        void skipFrames (int numFrames) noexcept { crossfadeLeft = std::max (0, crossfadeLeft - numFrames); }

        float getGainReduction (int strip) const noexcept { return strips[(std::size_t) strip].gainReduction; }

        const ChannelStrip& getStrip (int strip) const noexcept { return strips[(std::size_t) strip]; }
        int getCrossfadeLeft() const noexcept { return crossfadeLeft; }
        int getCrossfadeLength() const noexcept { return crossfadeLength; }
        float getDrive() const noexcept { return drive; }
        float getHeatAmount() const noexcept { return heatAmount; }
        int getActiveBank() const noexcept { return activeBank; }

        /** Frames per run of the block form; longer calls are cut into runs of this length. */
        static constexpr int blockFrames = unitkernel::runFrames;

    private:
        void prepareStrip (ChannelStrip&, const RowSettings&, const UnitModel&) noexcept;
        void prepareKernelRun() noexcept;

        // The block form, one run of at most blockFrames frames at a time.
        void processRun (const float* const* in, const float* const* key, float* const* out, float* const* keyOut,
                         float* const* delta, float* meanGainReduction, int numFrames) noexcept;
        void prepareRun (const float* const* in, const float* const* key, float* const* keyOut, int numFrames) noexcept;
        void gainRun (float* meanGainReduction, bool wantDelta, int numFrames) noexcept;
        void filterRun (float* const* out, float* const* delta, int numFrames) noexcept;

        /** The audio path of one strip for one sample after the gain reduction: drive, VCA, colour,
            heat clipper, filters and system in. Returns the output; writes the delta signal when
            delta is not null. */
        inline float shapeSample (ChannelStrip&, float x, float vcaGain, float deltaGain, float makeup, float gr,
                                  float heat, float system, float* delta) noexcept;

        /** DC blocker, model shelf and character bank (with its crossfade) of one strip. */
        inline float filterSample (ChannelStrip&, float f) noexcept;

        /** Per-frame values of a run, two floats per frame (strip 0, strip 1), with room for a
            whole vector of frames beyond the run. */
        struct alignas (32) RunScratch
        {
            static constexpr int size = unitkernel::arraySize;
            alignas (32) float input[size];
            alignas (32) float key[size];         // after the key high-pass
            alignas (32) float breathe[size];
            alignas (32) float threshold[size];
            alignas (32) float makeup[size];
            alignas (32) float system[size];
            alignas (32) float heat[size];
            alignas (32) float target[size];
            alignas (32) float lowpass[size];
            alignas (32) float reduction[size];
            alignas (32) float shaped[size];      // after colour and heat, then after the filters
            alignas (32) float delta[size];
            const float* keyFrames = nullptr;     // key, or input where the key is the unfiltered input
            unitdetail::HeldFrames heldThreshold, heldMakeup, heldSystem, heldBreathe;
            bool breatheOn = false;           // breathe acts somewhere in the run
            bool breatheEverywhere = false;   // and in every frame of it
            bool heatOn = false;              // the Heat clipper acts somewhere in the run
        };

        std::array<ChannelStrip, 2> strips;
        float sampleRate = 48000.0f;
        double envelopeLowpassCoefficient = 0.0;   // the drive low-pass's
        float linkAmount = 1.0f;
        float drive = 1.0f;
        float crestPeakRelease = 0.0f, crestMeanRelease = 0.0f;
        float ironFactor = 1.0f;
        int currentCharacter = -1;
        int activeBank = 0;
        int crossfadeLeft = 0;
        int crossfadeLength = 960;
        LinearRamp breatheRamp, heatRamp;
        float heatAmount = 0.0f;
        bool prepared = false;
        RunScratch scratch {};
        unitkernel::GainRun kernelRun;   // the chunk's coefficients, set up by prepareBlock
    };

    // The per-sample code is inline so the engine's sample loop can schedule both strips together.
    inline float CompressorUnit::computeGainReduction (float a, int index, float knee, float shift) noexcept
    {
        if (index <= 0)
        {
            if (a <= 0.0f)
                return 0.0f;

            const float d = std::max (shift + 12.0f, 4.0f);
            const float e = 7.0f / d;

            if (a <= d)
                return a - std::log (1.0f + e * a) / e;

            return a - (std::log (8.0f) / e + (a - d) * 0.125f);
        }

        index = std::min (index, 5);
        const float slope = 1.0f - 1.0f / unitdetail::ratioValues[index];
        const float w = std::max (0.0f, (index == 5 ? 0.0f : knee) + unitdetail::ratioKnees[index] + shift);

        if (w <= 0.0f)
            return a > 0.0f ? slope * a : 0.0f;

        if (2.0f * a <= -w)
            return 0.0f;

        if (2.0f * a >= w)
            return slope * a;

        const float t = a + w / 2.0f;
        return slope * t * t / (2.0f * w);
    }


    inline void CompressorUnit::processSample (float* io, const float* key, float* keyOut, float* delta) noexcept
    {
        float levels[2];

        for (int i = 0; i < 2; ++i)
        {
            auto& strip = strips[(size_t) i];
            const float k = strip.sidechainFilterOn ? strip.sidechainFilter.process (key[i]) : key[i];
            keyOut[i] = k;
            levels[i] = unitdetail::levelDb (k);
        }

        const float levelMax = levels[1] > levels[0] ? levels[1] : levels[0];

        for (int i = 0; i < 2; ++i)
        {
            auto& strip = strips[(size_t) i];

            const float linked = levels[i] + (levelMax - levels[i]) * linkAmount;

            breatheRamp.step();
            const float b = breatheRamp.current;

            float thresholdShift = 0.0f, kneeShift = 0.0f;

            if (b > 0.0f)
            {
                const float a = std::abs (keyOut[i]);
                strip.crestPeak = a > strip.crestPeak ? a : (strip.crestPeak - a) * crestPeakRelease + a;
                strip.crestMeanSquare = (strip.crestMeanSquare - a * a) * crestMeanRelease + a * a;
                const float peakDb = unitdetail::dbPerNeper * std::log (std::max (1.0e-9f, strip.crestPeak));
                const float rmsDb = 0.5f * unitdetail::dbPerNeper * std::log (std::max (1.0e-9f, strip.crestMeanSquare + 1.0e-18f));
                const float crest = std::clamp ((peakDb - rmsDb - 12.0f) / 6.0f, -1.0f, 1.0f);
                kneeShift = 12.0f * b * crest;
                thresholdShift = 3.0f * b * std::max (crest, 0.0f);
            }

            strip.thresholdRamp.step();
            const float overshoot = linked - strip.thresholdRamp.current - strip.thresholdOffset - thresholdShift;
            const float g = computeGainReduction (overshoot, strip.ratioIndex, strip.modelKnee, kneeShift);

            if (g > strip.envelope)
                strip.envelope = (strip.envelope - g) * strip.attackCoefficient + g;
            else
                strip.envelope = (strip.envelope - g) * strip.releaseCoefficient + g;

            double reduction = strip.envelope;

            if (strip.autoRelease)
            {
                if (strip.envelope > strip.autoEnvelope)
                    strip.autoEnvelope = (strip.autoEnvelope - strip.envelope) * strip.autoFastCoefficient + strip.envelope;
                else
                    strip.autoEnvelope = (strip.autoEnvelope - strip.envelope) * strip.autoSlowCoefficient + strip.envelope;

                reduction = strip.autoEnvelope > strip.envelope ? strip.autoEnvelope : strip.envelope;
            }

            const float gr = static_cast<float> (reduction);
            strip.gainReduction = gr;

            strip.makeupRamp.step();
            const float m = strip.makeupRamp.current;

            if (i == 0)
            {
                heatRamp.step();
                heatAmount = heatRamp.current;
            }

            strip.systemRamp.step();

            const float vcaGain = std::exp ((m - gr) * unitdetail::nepersPerDb);
            const float deltaGain = delta != nullptr ? 1.0f - std::exp (-gr * unitdetail::nepersPerDb) : 0.0f;
            io[i] = shapeSample (strip, io[i], vcaGain, deltaGain, m, gr, heatAmount, strip.systemRamp.current,
                                 delta != nullptr ? delta + i : nullptr);
        }
    }

    inline float CompressorUnit::shapeSample (ChannelStrip& strip, float x, float vcaGain, float deltaGain, float m, float gr,
                                              float heat, float s, float* delta) noexcept
    {
        strip.driveLowpass = (x - strip.driveLowpass) * envelopeLowpassCoefficient + strip.driveLowpass;

        const float lp = static_cast<float> (strip.driveLowpass);
        const float y = vcaGain * (x - drive * 0.012f * ironFactor * (lp * lp * lp));

        if (delta != nullptr)
            *delta = deltaGain * x;

        const float e = std::clamp (y, -4.0f, 4.0f);
        float f = y + drive * strip.secondHarmonic * (1.0f + 0.12f * gr) * (1.0f + 0.03f * m) * (e * e)
                    - drive * strip.thirdHarmonic * (1.0f + 0.06f * gr) * (e * e * e);

        if (heat > 0.0f && std::abs (f) > 0.5f)
        {
            const float h = std::min (5.0f, std::abs (f));
            const float c = h - 0.1f * (h - 0.5f) * (h - 0.5f);
            f = f + (std::copysign (c, f) - f) * heat;
        }

        f = filterSample (strip, f);

        if (delta != nullptr && s < 1.0f)
            *delta *= s;

        return (1.0f - s) * x + s * f;
    }

    inline float CompressorUnit::filterSample (ChannelStrip& strip, float input) noexcept
    {
        // The sections pass the signal on in double; the bank's output returns to float.
        double f = strip.dcBlock.process (static_cast<double> (input));
        f = strip.modelShelf.process (f);

        auto& active = strip.characterBanks[(size_t) activeBank];

        if (crossfadeLeft > 0)
        {
            auto& previous = strip.characterBanks[(size_t) (activeBank ^ 1)];
            const float w = (float) crossfadeLeft / (float) crossfadeLength;
            const float oldOut = static_cast<float> (previous.process (f)) * previous.trim;
            const float newOut = static_cast<float> (active.process (f)) * active.trim;
            return newOut * (1.0f - w) + oldOut * w;
        }

        return static_cast<float> (active.process (f)) * active.trim;
    }
}
