#pragma once

#include <array>
#include <cstddef>

namespace tembra
{
    /** A second-order section in transposed direct form II with double-precision coefficients and
        state; the coefficients are already divided by a0. The default section is the identity.
        The units run their sections at up to 16 times the host rate, where a 10 Hz high-pass or a
        70 Hz peak has its poles within 1e-5 of the unit circle: single precision rounds them
        there into other filters or past the circle. The signal between sections may stay in
        double (the chain of a unit) or come and go in float (the key high-pass). */
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double z1 = 0.0, z2 = 0.0;

        inline double process (double x) noexcept
        {
            const double y = b0 * x + z1;
            z1 = b1 * x - a1 * y + z2;
            z2 = b2 * x - a2 * y;
            return y;
        }

        inline float process (float x) noexcept { return static_cast<float> (process (static_cast<double> (x))); }

        void clearState() noexcept { z1 = z2 = 0.0; }
        void setIdentity() noexcept { *this = Biquad(); }

        /** True when the section passes its input unchanged and keeps a zero state while it does
            (a 0 dB shelf or peak at rest). */
        bool isIdle() const noexcept { return b0 == 1.0 && b1 == a1 && b2 == a2 && z1 == 0.0 && z2 == 0.0; }
    };

    // Audio EQ Cookbook designs. omega is the normalised angular frequency 2 pi f / fs.
    void designHighPass (Biquad&, double omega, double q) noexcept;
    void designLowPass (Biquad&, double omega, double q) noexcept;
    void designPeaking (Biquad&, double omega, double gainDb, double q) noexcept;
    void designHighShelf (Biquad&, double omega, double gainDb, double shelfSlope) noexcept;
    void designLowShelf (Biquad&, double omega, double gainDb) noexcept;   // shelf slope 1

    inline double angularFrequency (double frequency, double sampleRate) noexcept
    {
        return frequency * 6.283185307179586 / sampleRate;
    }

    /** Key high-pass at a row's frequency, Q 1/sqrt 2. */
    void designKeyHighPass (Biquad&, float frequency, float sampleRate) noexcept;
    /** The 10 Hz DC blocker after the VCA, Q 1/sqrt 2. */
    void designDcBlocker (Biquad&, float sampleRate) noexcept;
    /** The model's 220 Hz low shelf, slope 1. */
    void designModelShelf (Biquad&, float gainDb, float sampleRate) noexcept;

    /** The character stage: up to three sections and an output trim. */
    struct CharacterFilterBank
    {
        std::array<Biquad, 3> stages;
        int count = 0;
        float trim = 1.0f;

        /** Empties the bank and designs the stages of a character (0 Clean, 1 Gloss, 2 Iron,
            3 Heat) at the sample rate fs; any other index leaves it empty. */
        void design (int character, float fs) noexcept;

        void clearState() noexcept;

        /** The stages in use, in order; the trim is applied by the caller. */
        inline double process (double x) noexcept
        {
            for (int i = 0; i < count; ++i)
                x = stages[(std::size_t) i].process (x);

            return x;
        }
    };
}
