#include "engine/CompressorUnit.h"
#include "engine/LaneMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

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

        envelopeLowpassCoefficient = 1.0f - std::exp (-1.0f / (fs * 0.0013262912f));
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
            strip.driveLowpass = 0.0f;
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
        drive = (c == 0) ? 0.0256f : std::pow (characterAmounts[c], 1.3f) * 1.92f + 0.08f;
        ironFactor = (c == 2) ? 1.5f : 1.0f;

        const float heat = (c == 3) ? 1.0f : 0.0f;

        if (prepared)
            heatRamp.setTarget (heat);
        else
            heatRamp.snapTo (heat);

        if (! prepared || c != currentCharacter)
        {
            if (prepared)
                activeBank ^= 1;

            currentCharacter = c;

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
        prepared = true;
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

        const int a = std::clamp (row.attack, 0, 5);
        const float attackSeconds = attackFactors[a] * attackMs[a] * 0.001f * model.attackScale;
        strip.attackCoefficient = onePoleCoefficient (attackSeconds, fs);

        strip.autoRelease = row.release >= 5;
        const float releaseSeconds_ = (strip.autoRelease ? 0.1f : releaseSeconds[std::clamp (row.release, 0, 4)]) * model.releaseScale;
        strip.releaseCoefficient = onePoleCoefficient (releaseSeconds_, fs);
        strip.autoFastCoefficient = onePoleCoefficient (0.4f * model.releaseScale, fs);
        strip.autoSlowCoefficient = onePoleCoefficient (1.2f * model.releaseScale, fs);

        strip.sidechainFilterOn = row.hpf;

        if (row.hpf && (strip.sidechainFilterFrequency != row.freq || strip.sidechainFilterRate != fs))
        {
            designKeyHighPass (strip.sidechainFilter, row.freq, fs);   // keeps the section's state
            strip.sidechainFilterFrequency = row.freq;
            strip.sidechainFilterRate = fs;
        }

        designModelShelf (strip.modelShelf, model.shelfGain, fs);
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
// The block form. A run of frames goes through stages: key levels and crest followers, the gain
// computer, the envelopes with the drive low-pass, the VCA gains, colour and heat, the filters and
// system in. The stages that take ln or exp do so in loops of their own, four values at a time
// (lanemath, which gives the library's results), so the others keep their state in registers.
// Scratch arrays hold two floats per frame (strip 0, strip 1): the recursive stages run both strips
// in the low lanes of an SSE2 vector, the others two frames per vector. Every value comes from the
// same single (for the envelopes and the filter sections double) precision operations in the same
// order as in processSample, with no fused multiply-adds, so the results are the same numbers.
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
        inline float lane0 (Vec v) noexcept { return _mm_cvtss_f32 (v); }
        inline float lane1 (Vec v) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }
        inline Vec add (Vec a, Vec b) noexcept { return _mm_add_ps (a, b); }
        inline Vec sub (Vec a, Vec b) noexcept { return _mm_sub_ps (a, b); }
        inline Vec mul (Vec a, Vec b) noexcept { return _mm_mul_ps (a, b); }
        inline Vec select (Vec mask, Vec a, Vec b) noexcept { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }
        inline Vec absolute (Vec v) noexcept { return _mm_andnot_ps (_mm_set1_ps (-0.0f), v); }
        inline Vec lanesMask (bool strip0, bool strip1) noexcept
        {
            const int m0 = strip0 ? -1 : 0, m1 = strip1 ? -1 : 0;
            return _mm_castsi128_ps (_mm_setr_epi32 (m0, m1, m0, m1));
        }

        /** a where the mask is set, else b, with a ^ b given: two operations instead of three. */
        inline Vec choose (Vec mask, Vec aXorB, Vec b) noexcept { return _mm_xor_ps (b, _mm_and_ps (mask, aXorB)); }

        // std::max, std::min and std::clamp, picking the same operand as they do (also for NaN).
        inline Vec stdMax (Vec a, Vec b) noexcept { return _mm_max_ps (b, a); }
        inline Vec stdMin (Vec a, Vec b) noexcept { return _mm_min_ps (b, a); }
        inline Vec stdClamp (Vec v, Vec lo, Vec hi) noexcept { return _mm_min_ps (hi, _mm_max_ps (lo, v)); }

        // Double lanes, strip 0 in the low and strip 1 in the high one.
        inline VecD lanesD (double strip0, double strip1) noexcept { return _mm_setr_pd (strip0, strip1); }
        inline VecD chooseD (VecD mask, VecD aXorB, VecD b) noexcept { return _mm_xor_pd (b, _mm_and_pd (mask, aXorB)); }
        inline VecD selectD (VecD mask, VecD a, VecD b) noexcept { return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b)); }
        inline VecD lanesMaskD (bool strip0, bool strip1) noexcept { return _mm_castsi128_pd (_mm_set_epi64x (strip1 ? -1 : 0, strip0 ? -1 : 0)); }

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

        /** The values of a run of n frames (two per frame), rounded up to whole vectors. */
        inline int wholeVectors (int n) noexcept { return (2 * n + 3) & ~3; }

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

        // Bank layouts the block form runs with their state in registers.
        enum BankLayout { bankEmpty, bankTwoSections, bankThreeSections, bankOther };

        int bankLayout (const CharacterFilterBank& b0, const CharacterFilterBank& b1) noexcept
        {
            if (b0.count != b1.count)
                return bankOther;

            if (b0.count == 0) return bankEmpty;
            if (b0.count == 2) return bankTwoSections;
            if (b0.count == 3) return bankThreeSections;
            return bankOther;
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
        detectRun (key, keyOut, numFrames);
        gainRun (in, meanGainReduction, delta != nullptr, numFrames);
        audioRun (out, delta, numFrames);
    }

    // Key high-pass, key levels, the breathe ramp and the crest followers.
    void CompressorUnit::detectRun (const float* const* key, float* const* keyOut, int n) noexcept
    {
        auto& s0 = strips[0];
        auto& s1 = strips[1];
        auto& sc = scratch;

        if (s0.sidechainFilterOn || s1.sidechainFilterOn)
        {
            for (int j = 0; j < n; ++j)
            {
                const float k0 = key[0][j], k1 = key[1][j];
                sc.key[2 * j] = s0.sidechainFilterOn ? s0.sidechainFilter.process (k0) : k0;
                sc.key[2 * j + 1] = s1.sidechainFilterOn ? s1.sidechainFilter.process (k1) : k1;
            }
        }
        else
        {
            interleave (key[0], key[1], sc.key, n);
        }

        if (keyOut != nullptr)
            deinterleave (sc.key, keyOut[0], keyOut[1], n);

        // The natural logarithms of the key levels; the gain computer scales them to dB.
        const Vec floor = splat (1.0e-9f);
        const int values = wholeVectors (n);

        for (int t = 0; t < values; t += 4)
            store (sc.level + t, stdMax (floor, absolute (load (sc.key + t))));

        lanemath::logInPlace (sc.level, values);

        // The breathe ramp steps once per strip, so strip 0 sees odd and strip 1 even steps.
        sc.breatheOn = breatheRamp.stepsLeft > 0 || breatheRamp.current > 0.0f;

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

        Vec peak = _mm_setr_ps (s0.crestPeak, s1.crestPeak, 0.0f, 0.0f);
        Vec mean = _mm_setr_ps (s0.crestMeanSquare, s1.crestMeanSquare, 0.0f, 0.0f);
        const Vec peakRelease = splat (crestPeakRelease), meanRelease = splat (crestMeanRelease);

        // The followers move only where breathe acts; once its ramp has settled above 0 that is
        // every value. The peak takes a when a is above it: (peak - a) r + a is then below a and
        // at least a otherwise, so the larger of the two is the same choice (and keeps a NaN).
        const auto followers = [&] (auto everywhere)
        {
            const Vec zero = _mm_setzero_ps();

            for (int j = 0; j < n; ++j)
            {
                const Vec a = absolute (loadFrame (sc.key + 2 * j));
                const Vec nextPeak = _mm_max_ps (a, add (mul (sub (peak, a), peakRelease), a));
                const Vec nextMean = add (mul (sub (mean, mul (a, a)), meanRelease), mul (a, a));

                if constexpr (decltype (everywhere)::value)
                {
                    peak = nextPeak;
                    mean = nextMean;
                }
                else
                {
                    const Vec on = _mm_cmpgt_ps (loadFrame (sc.breathe + 2 * j), zero);
                    peak = select (on, nextPeak, peak);
                    mean = select (on, nextMean, mean);
                }

                storeFrame (sc.crestPeak + 2 * j, peak);
                storeFrame (sc.crestMean + 2 * j, mean);
            }
        };

        if (breatheRamp.stepsLeft == 0)
            followers (std::true_type());
        else
            followers (std::false_type());

        s0.crestPeak = lane0 (peak); s1.crestPeak = lane1 (peak);
        s0.crestMeanSquare = lane0 (mean); s1.crestMeanSquare = lane1 (mean);

        // The followers' logarithms, for every value; the gain computer uses them where breathe acts.
        const Vec meanOffset = splat (1.0e-18f);

        for (int t = 0; t < values; t += 4)
        {
            store (sc.crestPeak + t, stdMax (floor, load (sc.crestPeak + t)));
            store (sc.crestMean + t, stdMax (floor, add (load (sc.crestMean + t), meanOffset)));
        }

        lanemath::logInPlace (sc.crestPeak, values);
        lanemath::logInPlace (sc.crestMean, values);
    }

    // Linking, breathe shifts, the gain computer, the envelopes, the drive low-pass and the VCA gains.
    void CompressorUnit::gainRun (const float* const* in, float* meanGainReduction, bool wantDelta, int n) noexcept
    {
        auto& s0 = strips[0];
        auto& s1 = strips[1];
        auto& sc = scratch;

        interleave (in[0], in[1], sc.input, n);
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

        // Target gain reduction: the knee curve of ratios 1..5, or the soft curve, in lanes.
        const auto curve = [] (const ChannelStrip& s, float& slope, float& kneeBase)
        {
            const int index = std::min (s.ratioIndex, 5);

            if (index <= 0)
            {
                slope = kneeBase = 0.0f;
                return false;
            }

            slope = 1.0f - 1.0f / unitdetail::ratioValues[index];
            kneeBase = (index == 5 ? 0.0f : s.modelKnee) + unitdetail::ratioKnees[index];
            return true;
        };

        float slope0, slope1, kneeBase0, kneeBase1;
        const bool knee0 = curve (s0, slope0, kneeBase0);
        const bool knee1 = curve (s1, slope1, kneeBase1);

        // Without breathe the shifts are +0, which leaves the overshoot and the knee width as they
        // are, so the width is the same for every frame. A strip on the soft curve takes it in its
        // lanes instead of the knee curve.
        const auto targets = [&] (auto withBreathe, auto withSoftCurve)
        {
            const Vec link = splat (linkAmount);
            const Vec offset = lanes (s0.thresholdOffset, s1.thresholdOffset);
            const Vec slope = lanes (slope0, slope1), kneeBase = lanes (kneeBase0, kneeBase1);
            const Vec zero = _mm_setzero_ps(), two = splat (2.0f), half = splat (0.5f);
            const Vec twelve = splat (12.0f), three = splat (3.0f), six = splat (6.0f), minusOne = splat (-1.0f), one = splat (1.0f);
            const Vec fixedWidth = stdMax (zero, add (kneeBase, zero));
            const Vec soft = lanesMask (! knee0, ! knee1);
            const Vec dbPerNeper = splat (unitdetail::dbPerNeper), halfDbPerNeper = splat (0.5f * unitdetail::dbPerNeper);
            const Vec four = splat (4.0f), seven = splat (7.0f), eighth = splat (0.125f), ln8 = splat (std::log (8.0f));

            for (int j = 0; j < n; j += 2)
            {
                const int t = 2 * j;
                const Vec level = mul (dbPerNeper, load (sc.level + t));
                const Vec other = _mm_shuffle_ps (level, level, _MM_SHUFFLE (2, 3, 0, 1));
                const Vec levelMax = _mm_max_ps (other, level);   // strip 0: L1 > L0 ? L1 : L0
                const Vec linked = add (level, mul (sub (levelMax, level), link));

                Vec a = sub (sub (linked, load (sc.threshold + t)), offset);
                Vec w = fixedWidth;
                Vec kneeShift = zero;

                if constexpr (decltype (withBreathe)::value)
                {
                    const Vec b = load (sc.breathe + t);
                    const Vec on = _mm_cmpgt_ps (b, zero);
                    const Vec peakDb = mul (dbPerNeper, load (sc.crestPeak + t)), meanDb = mul (halfDbPerNeper, load (sc.crestMean + t));
                    const Vec crest = stdClamp (_mm_div_ps (sub (sub (peakDb, meanDb), twelve), six), minusOne, one);
                    kneeShift = _mm_and_ps (on, mul (mul (twelve, b), crest));
                    a = sub (a, _mm_and_ps (on, mul (mul (three, b), stdMax (crest, zero))));
                    w = stdMax (zero, add (kneeBase, kneeShift));
                }

                const Vec twoA = mul (two, a);
                const Vec linear = mul (slope, a);
                const Vec hard = _mm_and_ps (_mm_cmpgt_ps (a, zero), linear);
                const Vec mid = add (a, mul (w, half));
                const Vec inside = _mm_div_ps (mul (mul (slope, mid), mid), mul (two, w));
                const Vec knee = _mm_andnot_ps (_mm_cmple_ps (twoA, sub (zero, w)), select (_mm_cmpge_ps (twoA, w), linear, inside));
                Vec target = select (_mm_cmple_ps (w, zero), hard, knee);

                if constexpr (decltype (withSoftCurve)::value)
                {
                    // d = max (shift + 12, 4) and e = 7 / d: a - ln (1 + e a) / e up to d, 8:1 above.
                    const Vec d = stdMax (add (kneeShift, twelve), four);
                    const Vec e = _mm_div_ps (seven, d);
                    const Vec below = sub (a, _mm_div_ps (lanemath::log (add (one, mul (e, a))), e));
                    const Vec above = sub (a, add (_mm_div_ps (ln8, e), mul (sub (a, d), eighth)));
                    const Vec softValue = _mm_andnot_ps (_mm_cmple_ps (a, zero), select (_mm_cmple_ps (a, d), below, above));
                    target = select (soft, softValue, target);
                }

                store (sc.target + t, target);
            }
        };

        const bool softCurve = ! (knee0 && knee1);

        if (sc.breatheOn)
        {
            if (softCurve) targets (std::true_type(), std::true_type());
            else           targets (std::true_type(), std::false_type());
        }
        else
        {
            if (softCurve) targets (std::false_type(), std::true_type());
            else           targets (std::false_type(), std::false_type());
        }

        // The envelope, the automatic release's second stage and the drive low-pass.
        {
            VecD envelope = lanesD (s0.envelope, s1.envelope);
            VecD autoEnvelope = lanesD (s0.autoEnvelope, s1.autoEnvelope);
            Vec lowpass = _mm_setr_ps (s0.driveLowpass, s1.driveLowpass, 0.0f, 0.0f);
            Vec gr = _mm_setr_ps (s0.gainReduction, s1.gainReduction, 0.0f, 0.0f);
            const VecD release = lanesD (s0.releaseCoefficient, s1.releaseCoefficient);
            const VecD slow = lanesD (s0.autoSlowCoefficient, s1.autoSlowCoefficient);
            const VecD attackXorRelease = _mm_xor_pd (lanesD (s0.attackCoefficient, s1.attackCoefficient), release);
            const VecD fastXorSlow = _mm_xor_pd (lanesD (s0.autoFastCoefficient, s1.autoFastCoefficient), slow);
            const VecD autoRelease = lanesMaskD (s0.autoRelease, s1.autoRelease);
            const Vec lowpassCoefficient = splat (envelopeLowpassCoefficient);
            const bool allAuto = s0.autoRelease && s1.autoRelease;

            for (int j = 0; j < n; ++j)
            {
                const VecD g = _mm_cvtps_pd (loadFrame (sc.target + 2 * j));
                envelope = _mm_add_pd (_mm_mul_pd (_mm_sub_pd (envelope, g), chooseD (_mm_cmpgt_pd (g, envelope), attackXorRelease, release)), g);
                const VecD follower = _mm_add_pd (_mm_mul_pd (_mm_sub_pd (autoEnvelope, envelope),
                                                              chooseD (_mm_cmpgt_pd (envelope, autoEnvelope), fastXorSlow, slow)),
                                                  envelope);

                if (allAuto)
                {
                    autoEnvelope = follower;
                    gr = _mm_cvtpd_ps (_mm_max_pd (autoEnvelope, envelope));   // autoEnvelope > envelope ? autoEnvelope : envelope
                }
                else
                {
                    autoEnvelope = selectD (autoRelease, follower, autoEnvelope);
                    gr = _mm_cvtpd_ps (selectD (autoRelease, _mm_max_pd (autoEnvelope, envelope), envelope));
                }

                storeFrame (sc.reduction + 2 * j, gr);

                const Vec x = loadFrame (sc.input + 2 * j);
                lowpass = add (mul (sub (x, lowpass), lowpassCoefficient), lowpass);
                storeFrame (sc.lowpass + 2 * j, lowpass);
            }

            _mm_storel_pd (&s0.envelope, envelope); _mm_storeh_pd (&s1.envelope, envelope);
            _mm_storel_pd (&s0.autoEnvelope, autoEnvelope); _mm_storeh_pd (&s1.autoEnvelope, autoEnvelope);
            s0.gainReduction = lane0 (gr); s1.gainReduction = lane1 (gr);
            s0.driveLowpass = lane0 (lowpass); s1.driveLowpass = lane1 (lowpass);
        }

        if (meanGainReduction != nullptr)
            for (int j = 0; j < n; ++j)
                meanGainReduction[j] = (sc.reduction[2 * j] + sc.reduction[2 * j + 1]) * 0.5f;

        // The VCA gains, and the delta signal's e^(-gr) (audioRun takes 1 less it).
        const Vec nepersPerDb = splat (unitdetail::nepersPerDb);
        const int values = wholeVectors (n);

        for (int t = 0; t < values; t += 4)
            store (sc.vcaGain + t, mul (sub (load (sc.makeup + t), load (sc.reduction + t)), nepersPerDb));

        lanemath::expInPlace (sc.vcaGain, values);

        if (wantDelta)
        {
            const Vec sign = splat (-0.0f);

            for (int t = 0; t < values; t += 4)
                store (sc.deltaGain + t, mul (_mm_xor_ps (sign, load (sc.reduction + t)), nepersPerDb));

            lanemath::expInPlace (sc.deltaGain, values);
        }
    }

    // VCA, colour, heat clipper, DC blocker, model shelf, character bank and system in.
    void CompressorUnit::audioRun (float* const* out, float* const* delta, int n) noexcept
    {
        auto& sc = scratch;
        const bool wantDelta = delta != nullptr;

        {
            const Vec driveTerm = splat (drive * 0.012f * ironFactor);
            const Vec second = lanes (drive * strips[0].secondHarmonic, drive * strips[1].secondHarmonic);
            const Vec third = lanes (drive * strips[0].thirdHarmonic, drive * strips[1].thirdHarmonic);
            const Vec one = splat (1.0f), four = splat (4.0f), minusFour = splat (-4.0f), zero = _mm_setzero_ps();
            const Vec c012 = splat (0.12f), c003 = splat (0.03f), c006 = splat (0.06f);
            const Vec halfScale = splat (0.5f), five = splat (5.0f), tenth = splat (0.1f), sign = splat (-0.0f);
            const bool heatOn = sc.heatOn;

            for (int j = 0; j < n; j += 2)
            {
                const int t = 2 * j;
                const Vec x = load (sc.input + t);
                const Vec lp = load (sc.lowpass + t);
                const Vec gr = load (sc.reduction + t);
                const Vec m = load (sc.makeup + t);
                const Vec y = mul (load (sc.vcaGain + t), sub (x, mul (driveTerm, mul (mul (lp, lp), lp))));

                if (wantDelta)
                    store (sc.delta + t, mul (sub (one, load (sc.deltaGain + t)), x));

                const Vec e = stdClamp (y, minusFour, four);
                const Vec e2 = mul (e, e);
                Vec f = sub (add (y, mul (mul (mul (second, add (one, mul (c012, gr))), add (one, mul (c003, m))), e2)),
                             mul (mul (third, add (one, mul (c006, gr))), mul (e2, e)));

                if (heatOn)
                {
                    const Vec heat = load (sc.heat + t);
                    const Vec magnitude = absolute (f);
                    const Vec clip = _mm_and_ps (_mm_cmpgt_ps (heat, zero), _mm_cmpgt_ps (magnitude, halfScale));
                    const Vec h = stdMin (five, magnitude);
                    const Vec knee = sub (h, mul (mul (tenth, sub (h, halfScale)), sub (h, halfScale)));
                    const Vec signedKnee = _mm_or_ps (_mm_andnot_ps (sign, knee), _mm_and_ps (sign, f));
                    f = select (clip, add (f, mul (sub (signedKnee, f), heat)), f);
                }

                store (sc.shaped + t, f);
            }
        }

        // The filters. A character crossfade runs both banks: those frames go sample by sample.
        int first = 0;

        if (crossfadeLeft > 0)
        {
            first = std::min (n, crossfadeLeft);

            for (int j = 0; j < first; ++j)
            {
                sc.shaped[2 * j] = filterSample (strips[0], sc.shaped[2 * j]);
                sc.shaped[2 * j + 1] = filterSample (strips[1], sc.shaped[2 * j + 1]);
                countDownCrossfade();
            }
        }

        if (first < n)
        {
            const int layout = bankLayout (strips[0].characterBanks[(size_t) activeBank], strips[1].characterBanks[(size_t) activeBank]);

            // A 0 dB shelf with a zero state passes its input and stays at rest: it is left out.
            const bool shelf = ! (strips[0].modelShelf.isIdle() && strips[1].modelShelf.isIdle());

            switch (layout * 2 + (shelf ? 1 : 0))
            {
                case bankEmpty * 2:                 filterFrames<bankEmpty, false> (first, n); break;
                case bankEmpty * 2 + 1:             filterFrames<bankEmpty, true> (first, n); break;
                case bankTwoSections * 2:           filterFrames<bankTwoSections, false> (first, n); break;
                case bankTwoSections * 2 + 1:       filterFrames<bankTwoSections, true> (first, n); break;
                case bankThreeSections * 2:         filterFrames<bankThreeSections, false> (first, n); break;
                case bankThreeSections * 2 + 1:     filterFrames<bankThreeSections, true> (first, n); break;
                default:
                    for (int j = first; j < n; ++j)
                    {
                        sc.shaped[2 * j] = filterSample (strips[0], sc.shaped[2 * j]);
                        sc.shaped[2 * j + 1] = filterSample (strips[1], sc.shaped[2 * j + 1]);
                    }
                    break;
            }
        }

        // System in.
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

    template <int layout, bool withShelf>
    void CompressorUnit::filterFrames (int first, int end) noexcept
    {
        auto& s0 = strips[0];
        auto& s1 = strips[1];
        auto& bank0 = s0.characterBanks[(size_t) activeBank];
        auto& bank1 = s1.characterBanks[(size_t) activeBank];
        float* const frames = scratch.shaped;

        SectionLanes dcBlock (s0.dcBlock, s1.dcBlock);
        SectionLanes shelf (s0.modelShelf, s1.modelShelf);
        SectionLanes stageA (bank0.stages[0], bank1.stages[0]);
        SectionLanes stageB (bank0.stages[1], bank1.stages[1]);
        SectionLanes stageC (bank0.stages[2], bank1.stages[2]);
        const Vec trim = lanes (bank0.trim, bank1.trim);

        for (int j = first; j < end; ++j)
        {
            VecD f = dcBlock.process (_mm_cvtps_pd (loadFrame (frames + 2 * j)));

            if constexpr (withShelf)
                f = shelf.process (f);

            if constexpr (layout == bankTwoSections)
                f = stageB.process (stageA.process (f));
            else if constexpr (layout == bankThreeSections)
                f = stageC.process (stageB.process (stageA.process (f)));

            storeFrame (frames + 2 * j, mul (_mm_cvtpd_ps (f), trim));
        }

        dcBlock.storeState (s0.dcBlock, s1.dcBlock);

        if constexpr (withShelf)
            shelf.storeState (s0.modelShelf, s1.modelShelf);

        if constexpr (layout != bankEmpty)
        {
            stageA.storeState (bank0.stages[0], bank1.stages[0]);
            stageB.storeState (bank0.stages[1], bank1.stages[1]);
        }

        if constexpr (layout == bankThreeSections)
            stageC.storeState (bank0.stages[2], bank1.stages[2]);
    }
#endif
}
