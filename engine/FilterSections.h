#pragma once

#include <array>
#include <cstddef>

namespace tembra
{
    /** A second-order section in transposed direct form II, single precision. The coefficients
        are already divided by a0. The default section is the identity. */
    struct Biquad
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float z1 = 0.0f, z2 = 0.0f;

        inline float process (float x) noexcept
        {
            const float y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }

        void clearState() noexcept { z1 = z2 = 0.0f; }
        void setIdentity() noexcept { *this = Biquad(); }
    };

    /** The same section with double-precision coefficients and state. Used for the very low
        high-passes (DC blocker, the character banks' low cuts): at high oversampled rates their
        poles sit so close to the unit circle that single precision rounds them onto or past it. */
    struct PreciseBiquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        inline float process (float input) noexcept
        {
            const double x = input;
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return static_cast<float> (y);
        }

        void clearState() noexcept { z1 = z2 = 0.0; }
        void setIdentity() noexcept { *this = PreciseBiquad(); }
    };

    // Audio EQ Cookbook designs. omega is the normalised angular frequency 2 pi f / fs; the
    // callers compute it with the constants of their section.
    void designHighPass (Biquad&, float omega, float q) noexcept;
    void designLowPass (Biquad&, float omega, float q) noexcept;
    void designPeaking (Biquad&, float omega, float gainDb, float q) noexcept;
    void designHighShelf (Biquad&, float omega, float gainDb, float shelfSlope) noexcept;
    void designLowShelf (Biquad&, float omega, float gainDb) noexcept;   // shelf slope 1
    void designHighPass (PreciseBiquad&, double omega, double q) noexcept;

    inline float angularFrequency (float frequency, float sampleRate) noexcept { return frequency * 6.2831855f / sampleRate; }

    /** Key high-pass at a row's frequency, Q 1/sqrt 2. */
    void designKeyHighPass (Biquad&, float frequency, float sampleRate) noexcept;
    /** The 10 Hz DC blocker after the VCA, Q 1/sqrt 2. */
    void designDcBlocker (PreciseBiquad&, float sampleRate) noexcept;
    /** The model's 220 Hz low shelf, slope 1. */
    void designModelShelf (Biquad&, float gainDb, float sampleRate) noexcept;

    /** The character stage: up to three sections and an output trim. Stage 2 of Gloss and Iron is a
        very low high-pass and runs in double precision. */
    struct CharacterFilterBank
    {
        std::array<Biquad, 3> stages;
        PreciseBiquad lowCut;
        int lowCutStage = -1;
        int count = 0;
        float trim = 1.0f;

        /** Empties the bank and designs the stages of a character (0 Clean, 1 Gloss, 2 Iron,
            3 Heat) at the sample rate fs; any other index leaves it empty. */
        void design (int character, float fs) noexcept;

        void clearState() noexcept;

        /** The stages in use, in order; the trim is applied by the caller. */
        inline float process (float x) noexcept
        {
            for (int i = 0; i < count; ++i)
                x = (i == lowCutStage) ? lowCut.process (x) : stages[(std::size_t) i].process (x);

            return x;
        }
    };
}
