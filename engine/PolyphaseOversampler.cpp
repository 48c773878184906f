/*
 * Implements twofold half-band up- and downsampling stages, chained up to four deep, each running
 * a cascade of first-order allpass sections on one four-lane vector that holds both channels and
 * both polyphase paths. prepare designs each stage's filters with JUCE's polyphase allpass method,
 * packs their coefficients into Cascade lanes, sums the stages' group delays into the latency and
 * sizes one buffer per stage. processSamplesUp walks the stages from first to last, each reading
 * the previous stage's interleaved buffer and writing its own, with the last one writing the block
 * as two channel arrays. processSamplesDown walks them back, and the first stage writes to the
 * caller's arrays, through the Thiran delay when it is on. Filter state stays in the Cascades,
 * delayedOut and the delay fields between calls.
 */
#include "engine/PolyphaseOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define TEMBRA_OVERSAMPLER_SSE2 1
#else
 #define TEMBRA_OVERSAMPLER_SSE2 0
#endif

namespace tembra
{
    namespace
    {
        // Four lanes: channel 0 and 1 of one frame, then of the next (or of the other polyphase path).
       #if TEMBRA_OVERSAMPLER_SSE2
        using Quad = __m128;

        inline Quad add (Quad a, Quad b) noexcept { return _mm_add_ps (a, b); }
        inline Quad sub (Quad a, Quad b) noexcept { return _mm_sub_ps (a, b); }
        inline Quad mul (Quad a, Quad b) noexcept { return _mm_mul_ps (a, b); }
        inline Quad splat (float v) noexcept { return _mm_set1_ps (v); }
        inline Quad loadQuad (const float* p) noexcept { return _mm_loadu_ps (p); }
        inline void storeQuad (float* p, Quad v) noexcept { _mm_storeu_ps (p, v); }
        // The two floats at p go to lanes 0 and 1 and lanes 2 and 3 are zero; only 8 bytes are
        // read, so p needs room for just one stereo frame.
        inline Quad loadPair (const float* p) noexcept { return _mm_loadl_pi (_mm_setzero_ps(), reinterpret_cast<const __m64*> (p)); }
        inline void storePair (float* p, Quad v) noexcept { _mm_storel_pi (reinterpret_cast<__m64*> (p), v); }
        // Lanes (p[0], p[1], p[0], p[1]): one stereo frame fed to both polyphase paths.
        inline Quad pairTwice (const float* p) noexcept { const Quad v = loadPair (p); return _mm_movelh_ps (v, v); }
        inline Quad pairTwice (float a, float b) noexcept { return _mm_setr_ps (a, b, a, b); }
        // Lanes (v2, v3, v2, v3): brings the delayed path's pair down to lanes 0 and 1, where
        // storePair and the sinks read.
        inline Quad upperPair (Quad v) noexcept { return _mm_movehl_ps (v, v); }
        inline float lane0 (Quad v) noexcept { return _mm_cvtss_f32 (v); }
        inline float lane1 (Quad v) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

        /** Lanes (a0, b0, a1, b1) from two pairs of two channels. */
        inline Quad zipPairs (const float* a, const float* b) noexcept { return _mm_unpacklo_ps (loadPair (a), loadPair (b)); }

        /** Lanes 0 and 2 to a, 1 and 3 to b. */
        inline void unzipPairs (Quad v, float* a, float* b) noexcept
        {
            // Reorders to (v0, v2, v1, v3), so the low half holds channel 0 of both frames and the
            // high half channel 1, each stored with one 8-byte write.
            const Quad byChannel = _mm_shuffle_ps (v, v, _MM_SHUFFLE (3, 1, 2, 0));
            _mm_storel_pi (reinterpret_cast<__m64*> (a), byChannel);
            _mm_storeh_pi (reinterpret_cast<__m64*> (b), byChannel);
        }
       #else
        // Without SSE2 the same lane operations run on a plain array of four floats.
        struct Quad { float v[4]; };

        template <typename Op>
        inline Quad lanewise (Quad a, Quad b, Op op) noexcept { return { { op (a.v[0], b.v[0]), op (a.v[1], b.v[1]), op (a.v[2], b.v[2]), op (a.v[3], b.v[3]) } }; }
        inline Quad add (Quad a, Quad b) noexcept { return lanewise (a, b, [] (float x, float y) { return x + y; }); }
        inline Quad sub (Quad a, Quad b) noexcept { return lanewise (a, b, [] (float x, float y) { return x - y; }); }
        inline Quad mul (Quad a, Quad b) noexcept { return lanewise (a, b, [] (float x, float y) { return x * y; }); }
        inline Quad splat (float v) noexcept { return { { v, v, v, v } }; }
        inline Quad loadQuad (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
        inline void storeQuad (float* p, Quad v) noexcept { std::memcpy (p, v.v, sizeof (v.v)); }
        inline Quad loadPair (const float* p) noexcept { return { { p[0], p[1], 0.0f, 0.0f } }; }
        inline void storePair (float* p, Quad v) noexcept { p[0] = v.v[0]; p[1] = v.v[1]; }
        inline Quad pairTwice (float a, float b) noexcept { return { { a, b, a, b } }; }
        inline Quad pairTwice (const float* p) noexcept { return pairTwice (p[0], p[1]); }
        inline Quad upperPair (Quad v) noexcept { return { { v.v[2], v.v[3], v.v[2], v.v[3] } }; }
        inline float lane0 (Quad v) noexcept { return v.v[0]; }
        inline float lane1 (Quad v) noexcept { return v.v[1]; }
        inline Quad zipPairs (const float* a, const float* b) noexcept { return { { a[0], b[0], a[1], b[1] } }; }
        inline void unzipPairs (Quad v, float* a, float* b) noexcept { a[0] = v.v[0]; a[1] = v.v[2]; b[0] = v.v[1]; b[1] = v.v[3]; }
       #endif

        /** The sections of a cascade with coefficients and state in registers. Each section is the
            first-order allpass of the polyphase half-band filter, computed as JUCE computes it. */
        template <int count>
        struct Sections
        {
            // One four-lane coefficient and one four-lane state per section, copied out of the
            // Cascade so that the loop can keep them in registers for the whole call.
            Quad alpha[(std::size_t) count], state[(std::size_t) count];

            explicit Sections (const PolyphaseOversampler::Cascade& c) noexcept
            {
                for (int k = 0; k < count; ++k)
                {
                    alpha[k] = loadQuad (c.alpha[k]);
                    state[k] = loadQuad (c.state[k]);
                }
            }

            /** Stores the state back, flushing values too small to matter to zero as JUCE does after
                each call (it keeps denormals out, and it also clears a NaN). */
            void storeInto (PolyphaseOversampler::Cascade& c) const noexcept
            {
                for (int k = 0; k < count; ++k)
                {
                    storeQuad (c.state[k], state[k]);

                    // Each lane is tested on its own: a lane at 2e-8 survives, while its neighbour
                    // at -5e-9 becomes 0.
                    for (auto& s : c.state[k])
                        if (! (s < -1.0e-8f || s > 1.0e-8f))
                            s = 0.0f;
                }
            }

            inline Quad process (Quad x) noexcept
            {
                for (int k = 0; k < count; ++k)
                {
                    // y = alpha x + s and s' = x - alpha y give the allpass (alpha + z^-1) / (1 +
                    // alpha z^-1) in each lane; each section's output is the next one's input, so
                    // the sections run strictly in order.
                    const Quad y = add (mul (alpha[k], x), state[k]);
                    state[k] = sub (x, mul (alpha[k], y));
                    x = y;
                }

                return x;
            }
        };

        /** Calls body with std::integral_constant<int, count>, so that the sections are a constant. */
        template <typename Body>
        void withSections (int count, Body&& body)
        {
            // Maps the Cascade's run-time section count onto a compile-time one, so that the loops
            // over sections can be unrolled and the Sections arrays held in registers.
            switch (count)
            {
                case 1: body (std::integral_constant<int, 1>()); break;
                case 2: body (std::integral_constant<int, 2>()); break;
                case 3: body (std::integral_constant<int, 3>()); break;
                case 4: body (std::integral_constant<int, 4>()); break;
                default: jassertfalse; break;
            }
        }

        // Where the stages read and write. Inside the cascade the frames are interleaved (channel 0,
        // channel 1); the outer ends are two channel arrays.

        /** Upsampler input: frame i twice, once for each polyphase path. */
        struct ChannelFrames
        {
            const float* a;
            const float* b;
            // (a[i], b[i], a[i], b[i]): upsampling feeds each input frame to both paths.
            Quad frame (int i) const noexcept { return pairTwice (a[i], b[i]); }
            // (a[2i], b[2i], a[2i+1], b[2i+1]): downsampling feeds the even frame to the direct
            // path and the odd one to the delayed path; for i = 3 these are frames 6 and 7.
            Quad twoFrames (int i) const noexcept { return zipPairs (a + 2 * i, b + 2 * i); }
        };

        struct InterleavedFrames
        {
            const float* p;
            Quad frame (int i) const noexcept { return pairTwice (p + 2 * i); }
            // Interleaved storage already holds frames 2i and 2i+1 as four consecutive floats, in
            // the lane order the cascade wants.
            Quad twoFrames (int i) const noexcept { return loadQuad (p + 4 * i); }
        };

        /** Upsampler output: two frames, the direct path's first. */
        struct ToInterleaved
        {
            float* p;
            // The direct path's output becomes frame 2i and the delayed path's becomes frame 2i+1,
            // so each input frame yields two consecutive output frames.
            void twoFrames (int i, Quad v) noexcept { storeQuad (p + 4 * i, v); }
            // Writes lanes 0 and 1 only; in the downsampler, lanes 2 and 3 carry no output.
            void frame (int i, Quad v) noexcept { storePair (p + 2 * i, v); }
        };

        struct ToChannels
        {
            float* a;
            float* b;
            // Frame 2i gets lanes 0 and 1 and frame 2i+1 gets lanes 2 and 3, split into the two
            // channel arrays.
            void twoFrames (int i, Quad v) noexcept { unzipPairs (v, a + 2 * i, b + 2 * i); }
            void frame (int i, Quad v) noexcept { a[i] = lane0 (v); b[i] = lane1 (v); }
        };

        /** The last output, through the first-order Thiran allpass that delays it by a fraction of a
            sample: y = x[n-1] + alpha (x[n] - y[n-1]), as JUCE's DelayLine computes it. */
        struct ToChannelsDelayed
        {
            ToChannels out;
            // The filter's previous input and output in each lane; they start from delayInput and
            // delayOutput and are written back after the call, which is why the downsampler takes
            // its sink by reference.
            Quad alpha, input, output;

            void frame (int i, Quad x) noexcept
            {
                // The new output uses the previous output and the previous input, so input may be
                // overwritten only after this line.
                output = add (input, mul (alpha, sub (x, output)));
                input = x;
                out.frame (i, output);
            }
        };

        template <int count, typename Source, typename Sink>
        void upsampleStage (PolyphaseOversampler::Cascade& cascade, Source source, Sink sink, int numFrames) noexcept
        {
            // State is copied in here and written back only at the end, so the Cascade's own
            // memory is stale while the loop runs.
            Sections<count> sections (cascade);

            // Frame i of the input becomes frames 2i and 2i+1 of the output.
            for (int i = 0; i < numFrames; ++i)
                sink.twoFrames (i, sections.process (source.frame (i)));

            sections.storeInto (cascade);
        }

        template <int count, typename Source, typename Sink>
        void downsampleStage (PolyphaseOversampler::Cascade& cascade, float* delayedOut, Source source, Sink& sink, int numFrames) noexcept
        {
            Sections<count> sections (cascade);
            // Lanes 0 and 1 hold the delayed path's output for the previous odd frame, carried
            // across calls in delayedOut, so the first frame of a block pairs with the last frame
            // of the block before.
            Quad delayed = loadPair (delayedOut);
            const Quad half = splat (0.5f);

            for (int i = 0; i < numFrames; ++i)
            {
                const Quad paths = sections.process (source.twoFrames (i));
                // Output frame i is half the sum of the direct path at input frame 2i and the
                // delayed path at frame 2i-1; for i = 0 the latter comes from the previous call.
                sink.frame (i, mul (add (delayed, paths), half));
                // The delayed path's output for frame 2i+1, held for the next iteration.
                delayed = upperPair (paths);
            }

            storePair (delayedOut, delayed);
            sections.storeInto (cascade);
        }

        using Structure = juce::dsp::FilterDesign<float>::IIRPolyphaseAllpassStructure;

        /** The single filter equivalent to a polyphase structure, as JUCE's oversampling stage works
            it out to measure its latency. */
        juce::dsp::IIR::Coefficients<float> equivalentFilter (const Structure& structure)
        {
            using Polynomial = juce::dsp::Polynomial<float>;
            constexpr auto one = 1.0f;

            // Each path starts from 1 / 1 and multiplies in the numerator and the denominator of
            // each of its sections.
            Polynomial numerator1 ({ one }), denominator1 ({ one }), numerator2 ({ one }), denominator2 ({ one });

            const auto multiply = [] (const juce::ReferenceCountedArray<juce::dsp::IIR::Coefficients<float>>& path,
                                      Polynomial& numerator, Polynomial& denominator)
            {
                for (auto* section : path)
                {
                    const auto* c = section->getRawCoefficients();

                    // A first-order section's raw coefficients are b0, b1, a1, and a second-order
                    // one's are b0, b1, b2, a1, a2, with a0 taken as 1.
                    if (section->getFilterOrder() == 1)
                    {
                        numerator = numerator.getProductWith (Polynomial ({ c[0], c[1] }));
                        denominator = denominator.getProductWith (Polynomial ({ one, c[2] }));
                    }
                    else
                    {
                        numerator = numerator.getProductWith (Polynomial ({ c[0], c[1], c[2] }));
                        denominator = denominator.getProductWith (Polynomial ({ one, c[3], c[4] }));
                    }
                }
            };

            multiply (structure.directPath, numerator1, denominator1);
            multiply (structure.delayedPath, numerator2, denominator2);

            // N1/D1 + N2/D2 over a common denominator: (N1 D2 + N2 D1) / (D1 D2).
            auto numerator = numerator1.getProductWith (denominator2).getSumWith (numerator2.getProductWith (denominator1));
            auto denominator = denominator1.getProductWith (denominator2);

            juce::dsp::IIR::Coefficients<float> result;
            result.coefficients.clear();
            // Scaling by 1 / denominator[0] makes the leading denominator coefficient 1, which the
            // coefficient list leaves out: it holds b0..bN, then a1..aM.
            const auto inversion = one / denominator[0];

            for (int i = 0; i <= numerator.getOrder(); ++i)
                result.coefficients.add (numerator[i] * inversion);

            for (int i = 1; i <= denominator.getOrder(); ++i)
                result.coefficients.add (denominator[i] * inversion);

            return result;
        }

        float groupDelay (const Structure& structure)
        {
            // Group delay taken as minus the phase over the angular frequency at 0.0001 of a
            // sample rate of 1; the result is in samples at the higher rate of the filter's stage.
            return static_cast<float> (-(equivalentFilter (structure).getPhaseForFrequency (0.0001, 1.0))
                                       / (0.0001 * juce::MathConstants<double>::twoPi));
        }

        /** Spreads a structure's sections over the lanes: the direct path's in lanes 0 and 1, the
            delayed path's (without its leading unit delay, which the interleaving stands for) in lanes
            2 and 3. */
        void fillCascade (PolyphaseOversampler::Cascade& cascade, const Structure& structure)
        {
            const int direct = structure.directPath.size();
            // The delayed path's first section is the unit delay, so its allpass sections start at
            // index 1, and there is one fewer of them.
            const int delayed = structure.delayedPath.size() - 1;
            // Clears all coefficients and state before the new design is written in.
            cascade = {};
            cascade.sections = std::max (direct, delayed);
            jassert (cascade.sections <= PolyphaseOversampler::maxSections);

            for (int k = 0; k < PolyphaseOversampler::maxSections; ++k)
            {
                // The shorter path gets coefficient 1 in its unused sections; with state 0, such a
                // section passes x through and keeps its state at 0.
                const float a = k < direct ? structure.directPath[k]->coefficients[0] : 1.0f;
                const float b = k < delayed ? structure.delayedPath[k + 1]->coefficients[0] : 1.0f;
                cascade.alpha[k][0] = cascade.alpha[k][1] = a;
                cascade.alpha[k][2] = cascade.alpha[k][3] = b;
            }
        }
    }

    void PolyphaseOversampler::prepare (int newNumStages, int maximumBlockSize)
    {
        // Out-of-range counts are clamped, so 7 gives factor 16 and -1 gives factor 1.
        numStages = std::clamp (newNumStages, 0, maxStages);
        maximumFrames = std::max (1, maximumBlockSize);

        // The designs of JUCE's oversampler at maximum quality: stage n (0 first) has a transition
        // band of 0.1 (0.12 down), halved for the first stage, and -90 dB (-75 dB down) plus 10 dB
        // per stage in the stop band. The latency at the input rate sums the stages' group delays.
        float stagesLatency = 0.0f;
        int order = 1;

        for (int s = 0; s < numStages; ++s)
        {
            auto& stage = stages[(size_t) s];
            const float twUp = 0.10f * (s == 0 ? 0.5f : 1.0f);
            const float twDown = 0.12f * (s == 0 ? 0.5f : 1.0f);
            const auto up = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (twUp, -90.0f + 10.0f * (float) s);
            const auto down = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (twDown, -75.0f + 10.0f * (float) s);
            fillCascade (stage.up, up);
            fillCascade (stage.down, down);

            float latencyOfStage = groupDelay (up);
            latencyOfStage += groupDelay (down);
            // order is 2 to the power s + 1, the rate of this stage's filters relative to the
            // input: stage 0's group delays are halved, stage 1's quartered.
            order *= 2;
            stagesLatency += latencyOfStage / static_cast<float> (order);

            // Two channels of maximumFrames << (s + 1) frames each: for a block of 512, stage 0
            // holds 2048 floats and stage 1 holds 4096.
            stage.buffer.assign ((size_t) (2 * maximumFrames) << (s + 1), 0.0f);
        }

        for (int s = numStages; s < maxStages; ++s)
        {
            // Stages beyond the factor drop their buffers and coefficients.
            stages[(size_t) s] = Stage();
        }

        // The fractional part of the latency is made up to whole samples by a first-order Thiran
        // delay of between 0.618 and 1.618 samples (JUCE's choice: shorter ones ring).
        float fractionalDelay = 1.0f - (stagesLatency - std::floor (stagesLatency));

        // A whole-number latency gives 1 here and needs no delay. Otherwise, for stages summing to
        // 3.7 samples: 1 - 0.7 = 0.3, which is below 0.618, so it becomes 1.3, and the total
        // becomes 5.0.
        if (fractionalDelay == 1.0f)
            fractionalDelay = 0.0f;
        else if (fractionalDelay < 0.618f)
            fractionalDelay += 1.0f;

        delayOn = fractionalDelay > 0.0f;
        // The first-order Thiran coefficient for delay d: d = 1.3 gives -0.3 / 2.3, about -0.13.
        delayAlpha = (1.0f - fractionalDelay) / (1.0f + fractionalDelay);
        latency = stagesLatency + (delayOn ? fractionalDelay : 0.0f);

        // At factor 1 the block is its own buffer of two channel halves, which both calls fill by
        // copying.
        if (numStages == 0)
        {
            plainBlock.assign ((size_t) (2 * maximumFrames), 0.0f);
            top[0] = plainBlock.data();
            top[1] = plainBlock.data() + maximumFrames;
        }
        else
        {
            plainBlock = {};
            auto& last = stages[(size_t) numStages - 1].buffer;
            top[0] = last.data();
            // The last stage's buffer is used only as two channel halves, never interleaved; each
            // half is maximumFrames << numStages frames long.
            top[1] = last.data() + last.size() / 2;
        }

        // prepare ends with the state cleared, whatever ran before.
        reset();
    }

    void PolyphaseOversampler::reset() noexcept
    {
        // Clears every stage, including those beyond the factor, as well as the Thiran delay;
        // coefficients and buffers stay.
        for (auto& stage : stages)
        {
            for (auto* cascade : { &stage.up, &stage.down })
                for (auto& section : cascade->state)
                    std::fill (std::begin (section), std::end (section), 0.0f);

            stage.delayedOut[0] = stage.delayedOut[1] = 0.0f;
        }

        delayInput[0] = delayInput[1] = delayOutput[0] = delayOutput[1] = 0.0f;
    }

    void PolyphaseOversampler::processSamplesUp (const float* in0, const float* in1, int numFrames) noexcept
    {
        jassert (numFrames <= maximumFrames);
        // With assertions off, a longer block is cut to the prepared size, so only its first
        // maximumFrames frames are processed.
        numFrames = std::min (numFrames, maximumFrames);

        // top is null until prepare has run.
        if (numFrames <= 0 || top[0] == nullptr)
            return;

        if (numStages == 0)
        {
            // memmove is used because the caller may pass the block's own channels back in, and
            // memmove allows the source and destination to overlap.
            std::memmove (top[0], in0, sizeof (float) * (size_t) numFrames);
            std::memmove (top[1], in1, sizeof (float) * (size_t) numFrames);
            return;
        }

        for (int s = 0; s < numStages; ++s)
        {
            auto& stage = stages[(size_t) s];
            // Stage s reads numFrames << s frames at its input rate and writes twice as many.
            const int frames = numFrames << s;

            const auto run = [&] (auto source, auto sink)
            {
                // Each combination of source and sink instantiates its own loop, so the lane
                // layout is fixed at compile time.
                withSections (stage.up.sections, [&] (auto count) { upsampleStage<decltype (count)::value> (stage.up, source, sink, frames); });
            };

            // Every stage after the first reads the interleaved frames that the stage before it
            // wrote.
            const float* previous = s > 0 ? stages[(size_t) s - 1].buffer.data() : nullptr;
            const bool last = s == numStages - 1;

            // The first stage reads the caller's two channel arrays, and the last one writes the
            // block's two channel halves; with a single stage, it does both.
            if (s == 0 && last)  run (ChannelFrames { in0, in1 }, ToChannels { top[0], top[1] });
            else if (s == 0)     run (ChannelFrames { in0, in1 }, ToInterleaved { stage.buffer.data() });
            else if (last)       run (InterleavedFrames { previous }, ToChannels { top[0], top[1] });
            else                 run (InterleavedFrames { previous }, ToInterleaved { stage.buffer.data() });
        }
    }

    void PolyphaseOversampler::processSamplesDown (float* out0, float* out1, int numFrames) noexcept
    {
        jassert (numFrames <= maximumFrames);
        numFrames = std::min (numFrames, maximumFrames);

        if (numFrames <= 0 || top[0] == nullptr)
            return;

        if (numStages == 0)
        {
            std::memmove (out0, top[0], sizeof (float) * (size_t) numFrames);
            std::memmove (out1, top[1], sizeof (float) * (size_t) numFrames);
            return;
        }

        // Runs from the last stage down to the first, the reverse of the upsampler.
        for (int s = numStages; --s >= 0;)
        {
            auto& stage = stages[(size_t) s];
            // The number of frames this stage writes; it reads twice as many from the rate above.
            const int frames = numFrames << s;

            // The sink is taken by reference so that the Thiran delay's state survives the run and
            // can be stored back.
            const auto run = [&] (auto source, auto& sink)
            {
                withSections (stage.down.sections, [&] (auto count)
                              { downsampleStage<decltype (count)::value> (stage.down, stage.delayedOut, source, sink, frames); });
            };

            const bool last = s == numStages - 1;
            const ChannelFrames block { top[0], top[1] };
            // This stage's own buffer, which stage s + 1 has just filled with frames at this
            // stage's higher rate.
            const InterleavedFrames above { stage.buffer.data() };

            if (s > 0)
            {
                // The downsampled frames go into the buffer below, replacing the upsampled frames
                // it held, which the upsampling pass has already consumed.
                ToInterleaved below { stages[(size_t) s - 1].buffer.data() };

                if (last) run (block, below);
                else      run (above, below);
            }
            else if (delayOn)
            {
                // The Thiran lanes 0 and 1 start from the input and output stored by the last
                // call; lanes 2 and 3 start at zero.
                ToChannelsDelayed output { { out0, out1 }, splat (delayAlpha), loadPair (delayInput), loadPair (delayOutput) };

                if (last) run (block, output);
                else      run (above, output);

                // Saves the delay's state for the next block; lanes 2 and 3 are dropped.
                storePair (delayInput, output.input);
                storePair (delayOutput, output.output);
            }
            else
            {
                ToChannels output { out0, out1 };

                if (last) run (block, output);
                else      run (above, output);
            }
        }
    }
}
