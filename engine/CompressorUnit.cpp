#include "engine/CompressorUnit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define TEMBRA_UNIT_SSE2 1
#else
 #define TEMBRA_UNIT_SSE2 0
#endif

namespace tembra
{
    namespace
    {
        constexpr std::array<UnitModel, 4> unitModels { {
            { 1.0f, 1.0f,  1.0f,  1.0f,  0.0f, 0.0f },   // #0412 Reference
            { 0.8f, 0.9f,  1.0f,  1.15f, -1.0f, 0.0f },  // #0731 Fast
            { 1.0f, 1.25f, 1.35f, 1.0f,  1.5f, 0.0f },   // #1187 Round
            { 1.0f, 1.05f, 1.6f,  1.3f,  0.5f, 0.8f },   // #2203 Warm
        } };

        // By choice index 0..5.
        constexpr float attackFactors[]  { 0.5f, 0.72f, 0.58f, 0.58f, 0.59f, 0.6f };
        constexpr float attackMs[]       { 0.1f, 0.3f, 1.0f, 3.0f, 10.0f, 30.0f };
        constexpr float releaseSeconds[] { 0.1f, 0.3f, 0.6f, 0.9f, 1.2f };
        constexpr float characterAmounts[] { 0.0f, 0.35f, 0.6f, 1.0f };

        inline double onePoleCoefficient (float seconds, float rate) noexcept
        {
            return seconds > 0.0f ? std::exp (-1.0 / ((double) seconds * (double) rate)) : 0.0;
        }

    }

    const UnitModel& unitModel (int index) noexcept
    {
        return unitModels[(size_t) std::clamp (index, 0, 3)];
    }

    float CompressorUnit::thresholdCompensation (int ratioIndex, float modelKnee) noexcept
    {
        const float reference = computeGainReduction (10.0f, 1, modelKnee, 0.0f);
        float lo = -20.0f, hi = 20.0f;

        for (int round = 0; round < 40; ++round)
        {
            const float mid = (lo + hi) / 2.0f;
            const float t = computeGainReduction (10.0f - mid, ratioIndex, modelKnee, 0.0f);

            if (reference < t)
                lo = mid;
            else
                hi = mid;
        }

        return (lo + hi) / 2.0f;
    }

    void CompressorUnit::setSampleRate (float fs) noexcept
    {
        sampleRate = fs;
        const int rampLength = std::max (1, (int) (0.02f * fs));

        for (auto& strip : strips)
        {
            strip.thresholdRamp.length = rampLength;
            strip.makeupRamp.length = rampLength;
            strip.systemRamp.length = rampLength;
            designDcBlocker (strip.dcBlock, fs);
        }

        envelopeLowpassCoefficient = 1.0 - std::exp (-1.0 / ((double) fs * 0.0013262912));
        crestPeakRelease = std::exp (-1.0f / (0.05f * fs));
        crestMeanRelease = std::exp (-1.0f / (0.3f * fs));
        breatheRamp.length = std::max (1, (int) (0.03f * fs));
        heatRamp.length = std::max (1, (int) (0.02f * fs));
        crossfadeLength = heatRamp.length;
        prepared = false;
    }

    void CompressorUnit::reset() noexcept
    {
        for (auto& strip : strips)
        {
            strip.sidechainFilter.clearState();
            strip.dcBlock.clearState();
            strip.modelShelf.clearState();

            for (auto& bank : strip.characterBanks)
                bank.clearState();

            strip.envelope = 0.0;
            strip.autoEnvelope = 0.0;
            strip.gainReduction = 0.0f;
            strip.driveLowpass = 0.0;
            strip.crestPeak = 0.0f;
            strip.crestMeanSquare = 0.0f;
        }

        crossfadeLeft = 0;
        prepared = false;
    }

    void CompressorUnit::prepareBlock (const RowSettings& rowA, const RowSettings& rowB, const UnitModel& model,
                                       int character, float link, float breathe) noexcept
    {
        linkAmount = link;
        breatheRamp.setTarget (std::clamp (breathe, 0.0f, 1.0f));

        const int c = std::clamp (character, 0, 3);
        const float heat = (c == 3) ? 1.0f : 0.0f;

        if (prepared)
            heatRamp.setTarget (heat);
        else
            heatRamp.snapTo (heat);

        if (! prepared || c != currentCharacter)
        {
            if (prepared)
                activeBank ^= 1;

            // The drive and the banks follow the character alone: they are set up only when it changes.
            currentCharacter = c;
            drive = (c == 0) ? 0.0256f : std::pow (characterAmounts[c], 1.3f) * 1.92f + 0.08f;
            ironFactor = (c == 2) ? 1.5f : 1.0f;

            for (auto& strip : strips)
            {
                auto& bank = strip.characterBanks[(size_t) activeBank];
                bank.design (c, sampleRate);
                bank.clearState();
            }

            crossfadeLeft = prepared ? crossfadeLength : 0;
        }

        prepareStrip (strips[0], rowA, model);
        prepareStrip (strips[1], rowB, model);
        prepareKernelRun();
        prepared = true;
    }

    void CompressorUnit::prepareKernelRun() noexcept
    {
        auto& run = kernelRun;

        for (int i = 0; i < 2; ++i)
        {
            const auto& s = strips[(size_t) i];
            const int index = std::min (s.ratioIndex, 5);

            // The knee curve of ratios 1..5, or the soft curve.
            run.softCurve[i] = index <= 0;
            run.slope[i] = index <= 0 ? 0.0f : 1.0f - 1.0f / unitdetail::ratioValues[index];
            run.kneeBase[i] = index <= 0 ? 0.0f : (index == 5 ? 0.0f : s.modelKnee) + unitdetail::ratioKnees[index];
            run.thresholdOffset[i] = s.thresholdOffset;
            run.attack[i] = s.attackCoefficient;
            run.release[i] = s.releaseCoefficient;
            run.autoFast[i] = s.autoFastCoefficient;
            run.autoSlow[i] = s.autoSlowCoefficient;
            run.autoRelease[i] = s.autoRelease;
            run.second[i] = drive * s.secondHarmonic;
            run.third[i] = drive * s.thirdHarmonic;
        }

        run.link = linkAmount;
        run.crestPeakRelease = crestPeakRelease;
        run.crestMeanRelease = crestMeanRelease;
        run.lowpassCoefficient = envelopeLowpassCoefficient;
        run.driveTerm = drive * 0.012f * ironFactor;
    }

    void CompressorUnit::prepareStrip (ChannelStrip& strip, const RowSettings& row, const UnitModel& model) noexcept
    {
        const float fs = sampleRate;

        strip.ratioIndex = std::clamp (row.ratio, 0, 5);
        strip.modelKnee = model.kneeOffset;

        // The compensation depends only on the ratio and the knee: redo the bisection when they change.
        if (strip.compensatedRatio != strip.ratioIndex || strip.compensatedKnee != strip.modelKnee)
        {
            strip.thresholdOffset = thresholdCompensation (strip.ratioIndex, strip.modelKnee);
            strip.compensatedRatio = strip.ratioIndex;
            strip.compensatedKnee = strip.modelKnee;
        }

        // The envelope coefficients, redone only when their times change. Every attack is at most
        // 18 ms and every release at least 90 ms: the block form relies on the attack coefficient
        // being at most the release one (and the fast at most the slow one).
        const int a = std::clamp (row.attack, 0, 5);
        const float attackSeconds = attackFactors[a] * attackMs[a] * 0.001f * model.attackScale;
        strip.autoRelease = row.release >= 5;
        const float releaseSeconds_ = (strip.autoRelease ? 0.1f : releaseSeconds[std::clamp (row.release, 0, 4)]) * model.releaseScale;
        const std::array<float, 4> times { attackSeconds, releaseSeconds_, model.releaseScale, fs };

        if (times != strip.envelopeTimes)
        {
            strip.attackCoefficient = onePoleCoefficient (attackSeconds, fs);
            strip.releaseCoefficient = onePoleCoefficient (releaseSeconds_, fs);
            strip.autoFastCoefficient = onePoleCoefficient (0.4f * model.releaseScale, fs);
            strip.autoSlowCoefficient = onePoleCoefficient (1.2f * model.releaseScale, fs);
            strip.envelopeTimes = times;
        }

        strip.sidechainFilterOn = row.hpf;

        if (row.hpf && (strip.sidechainFilterFrequency != row.freq || strip.sidechainFilterRate != fs))
        {
            designKeyHighPass (strip.sidechainFilter, row.freq, fs);   // keeps the section's state
            strip.sidechainFilterFrequency = row.freq;
            strip.sidechainFilterRate = fs;
        }

        if (strip.shelfGain != model.shelfGain || strip.shelfRate != fs)
        {
            designModelShelf (strip.modelShelf, model.shelfGain, fs);
            strip.shelfGain = model.shelfGain;
            strip.shelfRate = fs;
        }

        strip.secondHarmonic = model.secondHarmonic * 0.01f;
        strip.thirdHarmonic = model.thirdHarmonic * 0.004f;

        const float system = row.sys ? 1.0f : 0.0f;

        if (prepared)
        {
            strip.thresholdRamp.setTarget (row.thr);
            strip.makeupRamp.setTarget (row.mkp);
            strip.systemRamp.setTarget (system);
        }
        else
        {
            strip.thresholdRamp.snapTo (row.thr);
            strip.makeupRamp.snapTo (row.mkp);
            strip.systemRamp.snapTo (system);
        }
    }
}

// ------------------------------------------------------------------------------------------------
// The block form. A run of frames goes through three passes: its set-up here (input and key as
// frames of two floats, strip 0 and strip 1, the key high-pass, the ramps' values), then the gain
// pass (key levels, crest followers, the gain computer, the envelopes, the drive low-pass, VCA,
// colour and heat) and the filter pass (DC blocker, model shelf, character bank) of the kernels for
// this processor (UnitKernel.h), then system in. The kernels compute what processSample computes
// but for the last places of their exp and ln, a few quotients and fused multiply-adds: the output
// stays within 1e-5 of processSample's. A character crossfade runs here, sample by sample.
namespace tembra
{
#if TEMBRA_UNIT_SSE2
    namespace
    {
        using Vec = __m128;
        using VecD = __m128d;

        inline Vec lanes (float strip0, float strip1) noexcept { return _mm_setr_ps (strip0, strip1, strip0, strip1); }
        inline Vec splat (float v) noexcept { return _mm_set1_ps (v); }
        inline Vec load (const float* p) noexcept { return _mm_load_ps (p); }                  // two frames
        inline void store (float* p, Vec v) noexcept { _mm_store_ps (p, v); }
        inline Vec loadFrame (const float* p) noexcept { return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p)); }
        inline void storeFrame (float* p, Vec v) noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }
        inline Vec add (Vec a, Vec b) noexcept { return _mm_add_ps (a, b); }
        inline Vec sub (Vec a, Vec b) noexcept { return _mm_sub_ps (a, b); }
        inline Vec mul (Vec a, Vec b) noexcept { return _mm_mul_ps (a, b); }
        inline Vec select (Vec mask, Vec a, Vec b) noexcept { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }

        /** The sections of both strips, coefficients and state in the two lanes of a double vector. */
        struct SectionLanes
        {
            VecD b0, b1, b2, a1, a2, z1, z2;

            SectionLanes (const Biquad& s0, const Biquad& s1) noexcept
                : b0 (_mm_setr_pd (s0.b0, s1.b0)), b1 (_mm_setr_pd (s0.b1, s1.b1)), b2 (_mm_setr_pd (s0.b2, s1.b2)),
                  a1 (_mm_setr_pd (s0.a1, s1.a1)), a2 (_mm_setr_pd (s0.a2, s1.a2)), z1 (_mm_setr_pd (s0.z1, s1.z1)),
                  z2 (_mm_setr_pd (s0.z2, s1.z2))
            {
            }

            void storeState (Biquad& s0, Biquad& s1) const noexcept
            {
                _mm_storel_pd (&s0.z1, z1); _mm_storeh_pd (&s1.z1, z1);
                _mm_storel_pd (&s0.z2, z2); _mm_storeh_pd (&s1.z2, z2);
            }

            inline VecD process (VecD x) noexcept
            {
                const VecD y = _mm_add_pd (_mm_mul_pd (b0, x), z1);
                z1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), z2);
                z2 = _mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
                return y;
            }
        };

        bool sameBits (float a, float b) noexcept
        {
            std::uint32_t x, y;
            std::memcpy (&x, &a, sizeof x);
            std::memcpy (&y, &b, sizeof y);
            return x == y;
        }

        /** n frames of the pair (v0, v1), written only where the array does not hold them yet. */
        void holdFrames (float v0, float v1, float* frames, unitdetail::HeldFrames& held, int n) noexcept
        {
            if (held.frames >= n && sameBits (held.strip0, v0) && sameBits (held.strip1, v1))
                return;

            const Vec v = lanes (v0, v1);

            for (int j = 0; j < n; j += 2)
                store (frames + 2 * j, v);

            held = { v0, v1, n };
        }

        /** The values of two ramps after each of n steps, as frames. */
        void rampFrames (LinearRamp& r0, LinearRamp& r1, float* frames, unitdetail::HeldFrames& held, int n) noexcept
        {
            if (r0.stepsLeft == 0 && r1.stepsLeft == 0)
            {
                holdFrames (r0.current, r1.current, frames, held, n);
                return;
            }

            held.frames = 0;

            for (int j = 0; j < n; ++j)
            {
                r0.step();
                r1.step();
                frames[2 * j] = r0.current;
                frames[2 * j + 1] = r1.current;
            }
        }

        /** Two channels of n samples into frames (and back). */
        void interleave (const float* a, const float* b, float* frames, int n) noexcept
        {
            int j = 0;

            for (; j + 4 <= n; j += 4)
            {
                const Vec x = _mm_loadu_ps (a + j), y = _mm_loadu_ps (b + j);
                store (frames + 2 * j, _mm_unpacklo_ps (x, y));
                store (frames + 2 * j + 4, _mm_unpackhi_ps (x, y));
            }

            for (; j < n; ++j)
            {
                frames[2 * j] = a[j];
                frames[2 * j + 1] = b[j];
            }
        }

        void deinterleave (const float* frames, float* a, float* b, int n) noexcept
        {
            int j = 0;

            for (; j + 4 <= n; j += 4)
            {
                const Vec lo = load (frames + 2 * j), hi = load (frames + 2 * j + 4);
                _mm_storeu_ps (a + j, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)));
                _mm_storeu_ps (b + j, _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)));
            }

            for (; j < n; ++j)
            {
                a[j] = frames[2 * j];
                b[j] = frames[2 * j + 1];
            }
        }
    }
#endif

    void CompressorUnit::processBlock (const float* const* in, const float* const* key, float* const* out, float* const* keyOut,
                                       float* const* delta, float* meanGainReduction, int numFrames) noexcept
    {
        for (int start = 0; start < numFrames; start += blockFrames)
        {
            const int n = std::min (blockFrames, numFrames - start);
            const float* runIn[2] { in[0] + start, in[1] + start };
            const float* runKey[2] { key[0] + start, key[1] + start };
            float* runOut[2] { out[0] + start, out[1] + start };
            float* runKeyOut[2] {};
            float* runDelta[2] {};

            if (keyOut != nullptr)
            {
                runKeyOut[0] = keyOut[0] + start;
                runKeyOut[1] = keyOut[1] + start;
            }

            if (delta != nullptr)
            {
                runDelta[0] = delta[0] + start;
                runDelta[1] = delta[1] + start;
            }

            processRun (runIn, runKey, runOut, keyOut != nullptr ? runKeyOut : nullptr, delta != nullptr ? runDelta : nullptr,
                        meanGainReduction != nullptr ? meanGainReduction + start : nullptr, n);
        }
    }

#if ! TEMBRA_UNIT_SSE2
    void CompressorUnit::processRun (const float* const* in, const float* const* key, float* const* out, float* const* keyOut,
                                     float* const* delta, float* meanGainReduction, int numFrames) noexcept
    {
        for (int j = 0; j < numFrames; ++j)
        {
            float io[2] { in[0][j], in[1][j] }, k[2] { key[0][j], key[1][j] }, ko[2], d[2];
            processSample (io, k, ko, delta != nullptr ? d : nullptr);
            countDownCrossfade();

            for (int i = 0; i < 2; ++i)
            {
                out[i][j] = io[i];

                if (keyOut != nullptr) keyOut[i][j] = ko[i];
                if (delta != nullptr) delta[i][j] = d[i];
            }

            if (meanGainReduction != nullptr)
                meanGainReduction[j] = (strips[0].gainReduction + strips[1].gainReduction) * 0.5f;
        }
    }
#else
    void CompressorUnit::processRun (const float* const* in, const float* const* key, float* const* out, float* const* keyOut,
                                     float* const* delta, float* meanGainReduction, int numFrames) noexcept
    {
        prepareRun (in, key, keyOut, numFrames);
        gainRun (meanGainReduction, delta != nullptr, numFrames);
        filterRun (out, delta, numFrames);
    }

    // The input and the key as frames, the key high-pass, and the ramps' values of the run.
    void CompressorUnit::prepareRun (const float* const* in, const float* const* key, float* const* keyOut, int n) noexcept
    {
        auto& s0 = strips[0];
        auto& s1 = strips[1];
        auto& sc = scratch;

        interleave (in[0], in[1], sc.input, n);

        // A key that is the input needs no frames of its own, unless a high-pass filters it.
        const bool filtered = s0.sidechainFilterOn || s1.sidechainFilterOn;
        sc.keyFrames = key[0] == in[0] && key[1] == in[1] && ! filtered ? sc.input : sc.key;

        if (sc.keyFrames == sc.key)
            interleave (key[0], key[1], sc.key, n);

        // A strip whose high-pass is off passes its key through an identity section, unchanged.
        if (filtered)
        {
            const Biquad identity;
            SectionLanes highPass (s0.sidechainFilterOn ? s0.sidechainFilter : identity, s1.sidechainFilterOn ? s1.sidechainFilter : identity);

            for (int j = 0; j < n; ++j)
                storeFrame (sc.key + 2 * j, _mm_cvtpd_ps (highPass.process (_mm_cvtps_pd (loadFrame (sc.key + 2 * j)))));

            Biquad unused0, unused1;
            highPass.storeState (s0.sidechainFilterOn ? s0.sidechainFilter : unused0, s1.sidechainFilterOn ? s1.sidechainFilter : unused1);
        }

        if (keyOut != nullptr)
            deinterleave (sc.keyFrames, keyOut[0], keyOut[1], n);

        rampFrames (s0.thresholdRamp, s1.thresholdRamp, sc.threshold, sc.heldThreshold, n);
        rampFrames (s0.makeupRamp, s1.makeupRamp, sc.makeup, sc.heldMakeup, n);
        rampFrames (s0.systemRamp, s1.systemRamp, sc.system, sc.heldSystem, n);

        // Heat steps once per frame, on strip 0's pass; both strips use its value.
        sc.heatOn = heatRamp.stepsLeft > 0 || heatRamp.current > 0.0f;

        if (sc.heatOn)
        {
            for (int j = 0; j < n; ++j)
            {
                heatRamp.step();
                sc.heat[2 * j] = sc.heat[2 * j + 1] = heatRamp.current;
            }
        }

        heatAmount = heatRamp.current;

        // The breathe ramp steps once per strip, so strip 0 sees odd and strip 1 even steps. The
        // crest followers move only in the frames where it is above 0: in all of them when it
        // stands still above 0.
        sc.breatheOn = breatheRamp.stepsLeft > 0 || breatheRamp.current > 0.0f;
        sc.breatheEverywhere = breatheRamp.stepsLeft == 0 && breatheRamp.current > 0.0f;

        if (! sc.breatheOn)
            return;

        if (breatheRamp.stepsLeft == 0)
        {
            holdFrames (breatheRamp.current, breatheRamp.current, sc.breathe, sc.heldBreathe, n);
        }
        else
        {
            sc.heldBreathe.frames = 0;

            for (int t = 0; t < 2 * n; ++t)
            {
                breatheRamp.step();
                sc.breathe[t] = breatheRamp.current;
            }
        }
    }

    // Key levels, crest followers, the gain computer, the envelopes, the drive low-pass, VCA,
    // colour and heat: the gain pass of the kernels in use, with the strips' state handed over.
    void CompressorUnit::gainRun (float* meanGainReduction, bool wantDelta, int n) noexcept
    {
        auto& sc = scratch;
        auto& run = kernelRun;
        run.frames = n;
        run.key = sc.keyFrames;
        run.input = sc.input;
        run.threshold = sc.threshold;
        run.makeup = sc.makeup;
        run.breathe = sc.breathe;
        run.heat = sc.heat;
        run.target = sc.target;
        run.lowpass = sc.lowpass;
        run.reduction = sc.reduction;
        run.shaped = sc.shaped;
        run.delta = sc.delta;
        run.breatheOn = sc.breatheOn;
        run.breatheEverywhere = sc.breatheEverywhere;
        run.heatOn = sc.heatOn;
        run.wantDelta = wantDelta;

        for (int i = 0; i < 2; ++i)
        {
            const auto& s = strips[(size_t) i];
            run.envelope[i] = s.envelope;
            run.autoEnvelope[i] = s.autoEnvelope;
            run.gainReduction[i] = s.gainReduction;
            run.driveLowpass[i] = s.driveLowpass;
            run.crestPeak[i] = s.crestPeak;
            run.crestMean[i] = s.crestMeanSquare;
        }

        unitkernel::kernels().gain (run);

        for (int i = 0; i < 2; ++i)
        {
            auto& s = strips[(size_t) i];
            s.envelope = run.envelope[i];
            s.autoEnvelope = run.autoEnvelope[i];
            s.gainReduction = run.gainReduction[i];
            s.driveLowpass = run.driveLowpass[i];
            s.crestPeak = run.crestPeak[i];
            s.crestMeanSquare = run.crestMean[i];
        }

        if (meanGainReduction != nullptr)
            for (int j = 0; j < n; ++j)
                meanGainReduction[j] = (sc.reduction[2 * j] + sc.reduction[2 * j + 1]) * 0.5f;
    }

    // DC blocker, model shelf, character bank and system in.
    void CompressorUnit::filterRun (float* const* out, float* const* delta, int n) noexcept
    {
        auto& sc = scratch;
        auto& s0 = strips[0];
        auto& s1 = strips[1];
        const bool wantDelta = delta != nullptr;

        // A character crossfade runs both banks: those frames go sample by sample.
        int first = 0;

        if (crossfadeLeft > 0)
        {
            first = std::min (n, crossfadeLeft);

            for (int j = 0; j < first; ++j)
            {
                sc.shaped[2 * j] = filterSample (s0, sc.shaped[2 * j]);
                sc.shaped[2 * j + 1] = filterSample (s1, sc.shaped[2 * j + 1]);
                countDownCrossfade();
            }
        }

        if (first < n)
        {
            // The chain of both strips: the DC blocker, the shelf unless it is a 0 dB shelf at rest
            // (which passes its input and stays at rest), the active bank's stages.
            auto& bank0 = s0.characterBanks[(size_t) activeBank];
            auto& bank1 = s1.characterBanks[(size_t) activeBank];
            unitkernel::FilterRun run;
            run.first = first;
            run.frames = n;
            run.shaped = sc.shaped;
            run.trim[0] = bank0.trim;
            run.trim[1] = bank1.trim;

            const auto chain = [&run] (Biquad& a, Biquad& b)
            {
                run.strip0[run.sections] = &a;
                run.strip1[run.sections] = &b;
                ++run.sections;
            };

            chain (s0.dcBlock, s1.dcBlock);

            if (! (s0.modelShelf.isIdle() && s1.modelShelf.isIdle()))
                chain (s0.modelShelf, s1.modelShelf);

            // Both strips' banks hold the same character; an identity stage stands in for a
            // missing one, should the counts ever differ.
            Biquad identity0, identity1;

            for (int i = 0; i < std::max (bank0.count, bank1.count); ++i)
                chain (i < bank0.count ? bank0.stages[(size_t) i] : identity0, i < bank1.count ? bank1.stages[(size_t) i] : identity1);

            unitkernel::kernels().filter (run);
        }

        // System in: (1 - s) x + s F, and the delta signal times s where s is below 1. Where both
        // rows stand at 1 that leaves F and the delta signal as they are.
        const auto& held = sc.heldSystem;

        if (! (held.frames >= n && held.strip0 == 1.0f && held.strip1 == 1.0f))
        {
            const Vec one = splat (1.0f);

            for (int j = 0; j < n; j += 2)
            {
                const int t = 2 * j;
                const Vec s = load (sc.system + t);
                store (sc.shaped + t, add (mul (sub (one, s), load (sc.input + t)), mul (s, load (sc.shaped + t))));

                if (wantDelta)
                {
                    const Vec d = load (sc.delta + t);
                    store (sc.delta + t, select (_mm_cmplt_ps (s, one), mul (d, s), d));
                }
            }
        }

        deinterleave (sc.shaped, out[0], out[1], n);

        if (wantDelta)
            deinterleave (sc.delta, delta[0], delta[1], n);
    }
#endif
}
