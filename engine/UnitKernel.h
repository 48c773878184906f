#pragma once

#include "engine/FilterSections.h"

namespace tembra::unitkernel
{
    /** Frames per run of the block form, and the floats of a run's per-frame arrays: two per frame
        (strip 0, strip 1) and room for a whole vector of frames beyond the last. */
    constexpr int runFrames = 128;
    constexpr int arraySize = 2 * runFrames + 8;

    /** The gain pass of one run of a unit's block form: key levels, crest followers, the gain
        computer, the envelopes, the drive low-pass, VCA, colour and heat. The unit fills it before
        the run and takes the running state back after it. Arrays hold two floats per frame and are
        aligned to 32 bytes. */
    struct GainRun
    {
        int frames = 0;

        const float* key = nullptr;         // after the key high-pass
        const float* input = nullptr;
        const float* threshold = nullptr;   // dB, per frame
        const float* makeup = nullptr;      // dB, per frame
        const float* breathe = nullptr;     // read while breatheOn
        const float* heat = nullptr;        // read while heatOn
        float* target = nullptr;            // work: the static gain reduction
        float* lowpass = nullptr;           // work: the drive low-pass
        float* reduction = nullptr;         // out: the gain reduction, dB
        float* shaped = nullptr;            // out: after VCA, colour and heat
        float* delta = nullptr;             // out while wantDelta: the signal the gain reduction removed

        // The gain computer by strip: the knee curve (slope 1 - 1/ratio, knee width before breathe)
        // or the soft curve.
        float slope[2] {}, kneeBase[2] {}, thresholdOffset[2] {};
        bool softCurve[2] {};
        float link = 1.0f;
        float crestPeakRelease = 0.0f, crestMeanRelease = 0.0f;
        double attack[2] {}, release[2] {}, autoFast[2] {}, autoSlow[2] {};
        bool autoRelease[2] {};
        double lowpassCoefficient = 0.0;
        float driveTerm = 0.0f;             // drive 0.012 iron factor
        float second[2] {}, third[2] {};    // drive times the harmonic amounts
        bool breatheOn = false;             // breathe acts in some frame of the run
        bool breatheEverywhere = false;     // and in all of them
        bool heatOn = false;
        bool wantDelta = false;

        // The strips' running state, read and written.
        double envelope[2] {}, autoEnvelope[2] {}, driveLowpass[2] {};
        float gainReduction[2] {}, crestPeak[2] {}, crestMean[2] {};
    };

    /** The filter pass over frames first..frames-1 of a run: up to five sections in a chain (the
        DC blocker, the model shelf while it acts, the character bank's stages) for both strips,
        then the bank's trim, in place on two floats per frame. */
    struct FilterRun
    {
        static constexpr int maxSections = 5;

        int first = 0, frames = 0;
        float* shaped = nullptr;
        int sections = 0;
        Biquad* strip0[maxSections] {};
        Biquad* strip1[maxSections] {};
        float trim[2] { 1.0f, 1.0f };
    };

    /** One set of the passes, built for one instruction set. */
    struct Kernels
    {
        void (*gain) (GainRun&) noexcept;
        void (*filter) (FilterRun&) noexcept;
        void (*expInPlace) (float* values, int count) noexcept;   // count a multiple of 8
        void (*logInPlace) (float* values, int count) noexcept;
        const char* name;
    };

    /** The passes for this processor: with AVX2 and FMA eight floats at a time where it has them
        (checked once, when the library loads), else with SSE2. The audio thread only reads it. */
    const Kernels& kernels() noexcept;

    /** Both sets, for tests and benchmarks: the SSE2 one always, the AVX2 one or null. */
    const Kernels& sse2Kernels() noexcept;
    const Kernels* avx2Kernels() noexcept;

    /** Makes every engine of the process use the given set from its next run on; null restores the
        choice by processor. For tests and benchmarks, which compare the sets. */
    void useKernels (const Kernels* set) noexcept;
}
