/*
 * Fills Biquad coefficients from closed-form high-pass, low-pass, peaking and shelf designs, then
 * builds the fixed filters on top of them: the key high-pass, the 10 Hz DC blocker, the 220 Hz
 * model shelf and the character banks. Each design writes b0, b1, b2, a1 and a2 already divided by
 * a0, and touches no filter state. CharacterFilterBank::design sets every stage to identity before
 * filling up to three of them, so a new design never inherits an old stage.
 */
#include "engine/FilterSections.h"

#include <algorithm>
#include <cmath>

namespace tembra
{
    void designHighPass (Biquad& s, double omega, double q) noexcept
    {
        const double cs = std::cos (omega), sn = std::sin (omega);
        const double alpha = sn / (2.0 * q);
        const double a0 = 1.0 + alpha;
        // Every coefficient is divided by a0, so the section runs as if a0 were 1; a design that
        // skipped this would change the gain and the pole positions.
        s.b0 = s.b2 = (1.0 + cs) / 2.0 / a0;
        s.b1 = -(1.0 + cs) / a0;
        s.a1 = -2.0 * cs / a0;
        s.a2 = (1.0 - alpha) / a0;
    }

    void designLowPass (Biquad& s, double omega, double q) noexcept
    {
        const double cs = std::cos (omega), sn = std::sin (omega);
        const double alpha = sn / (2.0 * q);
        const double a0 = 1.0 + alpha;
        s.b0 = s.b2 = (1.0 - cs) / 2.0 / a0;
        s.b1 = (1.0 - cs) / a0;
        s.a1 = -2.0 * cs / a0;
        s.a2 = (1.0 - alpha) / a0;
    }

    void designPeaking (Biquad& s, double omega, double gainDb, double q) noexcept
    {
        // A is the square root of the linear gain: 1.2 dB gives A = 10^0.03 ≈ 1.0715, and the peak
        // at omega reaches A² ≈ 1.148.
        const double A = std::pow (10.0, gainDb / 40.0);
        const double cs = std::cos (omega), sn = std::sin (omega);
        const double alpha = sn / (2.0 * q);
        const double a0 = 1.0 + alpha / A;
        s.b0 = (1.0 + alpha * A) / a0;
        // For a peaking section the b1 and a1 terms are equal, so one value serves both.
        s.b1 = s.a1 = -2.0 * cs / a0;
        s.b2 = (1.0 - alpha * A) / a0;
        s.a2 = (1.0 - alpha / A) / a0;
    }

    void designHighShelf (Biquad& s, double omega, double gainDb, double shelfSlope) noexcept
    {
        const double A = std::pow (10.0, gainDb / 40.0);
        const double cs = std::cos (omega), sn = std::sin (omega);
        // With shelfSlope 1 the root is √2 and alpha equals sin·0.7071; slopes below 1 raise alpha
        // and widen the transition, e.g. 0.5 makes the root at least 2.
        const double alpha = sn / 2.0 * std::sqrt ((A + 1.0 / A) * (1.0 / shelfSlope - 1.0) + 2.0);
        const double beta = 2.0 * std::sqrt (A) * alpha;
        const double a0 = (A + 1.0) - (A - 1.0) * cs + beta;
        s.b0 = A * ((A + 1.0) + (A - 1.0) * cs + beta) / a0;
        s.b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs) / a0;
        s.b2 = A * ((A + 1.0) + (A - 1.0) * cs - beta) / a0;
        s.a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs) / a0;
        s.a2 = ((A + 1.0) - (A - 1.0) * cs - beta) / a0;
    }

    void designLowShelf (Biquad& s, double omega, double gainDb) noexcept
    {
        const double A = std::pow (10.0, gainDb / 40.0);
        const double cs = std::cos (omega), sn = std::sin (omega);
        // The low shelf is the high-shelf form with its slope fixed at 1.
        const double alpha = sn * 0.7071067811865476;
        const double beta = 2.0 * std::sqrt (A) * alpha;
        const double a0 = (A + 1.0) + (A - 1.0) * cs + beta;
        s.b0 = A * ((A + 1.0) - (A - 1.0) * cs + beta) / a0;
        s.b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs) / a0;
        s.b2 = A * ((A + 1.0) - (A - 1.0) * cs - beta) / a0;
        s.a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs) / a0;
        s.a2 = ((A + 1.0) + (A - 1.0) * cs - beta) / a0;
    }

    void designKeyHighPass (Biquad& s, float frequency, float sampleRate) noexcept
    {
        designHighPass (s, angularFrequency (frequency, sampleRate), 0.7071067811865476);
    }

    void designDcBlocker (Biquad& s, float sampleRate) noexcept
    {
        designHighPass (s, angularFrequency (10.0, sampleRate), 0.7071067811865476);
    }

    void designModelShelf (Biquad& s, float gainDb, float sampleRate) noexcept
    {
        designLowShelf (s, angularFrequency (220.0, sampleRate), gainDb);
    }

    void CharacterFilterBank::design (int character, float fs) noexcept
    {
        for (auto& stage : stages)
            stage.setIdentity();

        // With count 0 and trim 1, the default case leaves a bank that passes its input unchanged.
        count = 0;
        trim = 1.0f;

        switch (character)
        {
            case 1: // Gloss
                designHighShelf (stages[0], angularFrequency (2892.0, fs), 1.0, 0.5);
                designHighPass (stages[1], angularFrequency (6.51, fs), 0.5);
                count = 2;
                // The trim is 10^(-0.12/20), about -0.12 dB, because 0.013815509 is 0.12 times ln
                // 10 / 20.
                trim = std::exp (-0.013815509f);
                break;

            case 2: // Iron
            {
                designPeaking (stages[0], angularFrequency (70.0, fs), 1.2, 0.7);
                designHighPass (stages[1], angularFrequency (11.0, fs), 0.6);

                // At 66 kHz and above, stage 2 is a 30 kHz low-pass; below that, a high shelf
                // takes its place.
                if (fs >= 66000.0f)
                {
                    designLowPass (stages[2], angularFrequency (30000.0, fs), 0.6);
                }
                else
                {
                    // d runs from 0 at 44.1 kHz to 1 at 48 kHz and is clamped outside that range.
                    // At 48 kHz, f = min(21600, 18288) = 18288 Hz and the gain is -1.615 dB; at
                    // 44.1 kHz, the shelf sits at 16617 Hz with -1.239 dB.
                    const float d = std::clamp ((fs - 44100.0f) / 3900.0f, 0.0f, 1.0f);
                    const float f = std::min (0.45f * fs, 16617.0f + 1671.0f * d);
                    designHighShelf (stages[2], angularFrequency (f, fs), -1.239f - 0.376f * d, 0.4);
                }

                count = 3;
                trim = std::exp (-0.0023025849f);
                break;
            }

            case 3: // Heat
                designPeaking (stages[0], angularFrequency (220.0, fs), 0.8, 0.8);
                designPeaking (stages[1], angularFrequency (1800.0, fs), 0.45, 0.9);
                // The 0.4·fs cap only lowers the frequency below 27.5 kHz sample rates; at 44.1
                // kHz the cap is 17640 Hz, so the shelf stays at 11 kHz.
                designHighShelf (stages[2], angularFrequency (std::min (0.4f * fs, 11000.0f), fs), -1.5, 0.6);
                count = 3;
                trim = std::exp (-0.013815509f);
                break;

            default: // Clean, or an unknown index: empty
                break;
        }
    }

    void CharacterFilterBank::clearState() noexcept
    {
        // Every stage is cleared, including those at or past count, while the coefficients stay as
        // designed.
        for (auto& stage : stages)
            stage.clearState();
    }
}
