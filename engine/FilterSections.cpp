#include "engine/FilterSections.h"

#include <algorithm>
#include <cmath>

namespace tembra
{
    namespace
    {
        // The cookbook high-pass in the precision of its section (T is float or double).
        template <typename Section, typename T>
        void highPass (Section& s, T omega, T q) noexcept
        {
            const T cs = std::cos (omega), sn = std::sin (omega);
            const T alpha = sn / (T (2) * q);
            const T a0 = T (1) + alpha;
            s.b0 = s.b2 = (T (1) + cs) / T (2) / a0;
            s.b1 = -(T (1) + cs) / a0;
            s.a1 = T (-2) * cs / a0;
            s.a2 = (T (1) - alpha) / a0;
        }
    }

    void designHighPass (Biquad& s, float omega, float q) noexcept { highPass (s, omega, q); }
    void designHighPass (PreciseBiquad& s, double omega, double q) noexcept { highPass (s, omega, q); }

    void designLowPass (Biquad& s, float omega, float q) noexcept
    {
        const float cs = std::cos (omega), sn = std::sin (omega);
        const float alpha = sn / (2.0f * q);
        const float a0 = 1.0f + alpha;
        s.b0 = s.b2 = (1.0f - cs) / 2.0f / a0;
        s.b1 = (1.0f - cs) / a0;
        s.a1 = -2.0f * cs / a0;
        s.a2 = (1.0f - alpha) / a0;
    }

    void designPeaking (Biquad& s, float omega, float gainDb, float q) noexcept
    {
        const float A = std::pow (10.0f, gainDb / 40.0f);
        const float cs = std::cos (omega), sn = std::sin (omega);
        const float alpha = sn / (2.0f * q);
        const float a0 = 1.0f + alpha / A;
        s.b0 = (1.0f + alpha * A) / a0;
        s.b1 = s.a1 = -2.0f * cs / a0;
        s.b2 = (1.0f - alpha * A) / a0;
        s.a2 = (1.0f - alpha / A) / a0;
    }

    void designHighShelf (Biquad& s, float omega, float gainDb, float shelfSlope) noexcept
    {
        const float A = std::pow (10.0f, gainDb / 40.0f);
        const float cs = std::cos (omega), sn = std::sin (omega);
        const float alpha = sn / 2.0f * std::sqrt ((A + 1.0f / A) * (1.0f / shelfSlope - 1.0f) + 2.0f);
        const float beta = 2.0f * std::sqrt (A) * alpha;
        const float a0 = (A + 1.0f) - (A - 1.0f) * cs + beta;
        s.b0 = A * ((A + 1.0f) + (A - 1.0f) * cs + beta) / a0;
        s.b1 = -2.0f * A * ((A - 1.0f) + (A + 1.0f) * cs) / a0;
        s.b2 = A * ((A + 1.0f) + (A - 1.0f) * cs - beta) / a0;
        s.a1 = 2.0f * ((A - 1.0f) - (A + 1.0f) * cs) / a0;
        s.a2 = ((A + 1.0f) - (A - 1.0f) * cs - beta) / a0;
    }

    void designLowShelf (Biquad& s, float omega, float gainDb) noexcept
    {
        const float A = std::pow (10.0f, gainDb / 40.0f);
        const float cs = std::cos (omega), sn = std::sin (omega);
        const float alpha = sn * 0.70710677f;
        const float beta = 2.0f * std::sqrt (A) * alpha;
        const float a0 = (A + 1.0f) + (A - 1.0f) * cs + beta;
        s.b0 = A * ((A + 1.0f) - (A - 1.0f) * cs + beta) / a0;
        s.b1 = 2.0f * A * ((A - 1.0f) - (A + 1.0f) * cs) / a0;
        s.b2 = A * ((A + 1.0f) - (A - 1.0f) * cs - beta) / a0;
        s.a1 = -2.0f * ((A - 1.0f) + (A + 1.0f) * cs) / a0;
        s.a2 = ((A + 1.0f) + (A - 1.0f) * cs - beta) / a0;
    }

    void designKeyHighPass (Biquad& s, float frequency, float sampleRate) noexcept
    {
        designHighPass (s, angularFrequency (frequency, sampleRate), 0.70710677f);
    }

    void designDcBlocker (PreciseBiquad& s, float sampleRate) noexcept
    {
        designHighPass (s, 2.0 * 3.14159265358979323846 * 10.0 / (double) sampleRate, 0.70710678118654752);
    }

    void designModelShelf (Biquad& s, float gainDb, float sampleRate) noexcept
    {
        designLowShelf (s, 1382.3008f / sampleRate, gainDb);
    }

    void CharacterFilterBank::design (int character, float fs) noexcept
    {
        for (auto& stage : stages)
            stage.setIdentity();

        lowCut.setIdentity();
        lowCutStage = -1;
        count = 0;
        trim = 1.0f;

        const auto preciseOmega = [fs] (double frequency) { return 2.0 * 3.14159265358979323846 * frequency / (double) fs; };

        switch (character)
        {
            case 1: // Gloss
                designHighShelf (stages[0], angularFrequency (2892.0f, fs), 1.0f, 0.5f);
                designHighPass (lowCut, preciseOmega (6.51), 0.5);
                lowCutStage = 1;
                count = 2;
                trim = std::exp (-0.013815509f);
                break;

            case 2: // Iron
            {
                designPeaking (stages[0], angularFrequency (70.0f, fs), 1.2f, 0.7f);
                designHighPass (lowCut, preciseOmega (11.0), 0.6);
                lowCutStage = 1;

                if (fs >= 66000.0f)
                {
                    designLowPass (stages[2], 188495.56f / fs, 0.6f);
                }
                else
                {
                    const float d = std::clamp ((fs - 44100.0f) / 3900.0f, 0.0f, 1.0f);
                    const float f = std::min (0.45f * fs, 16617.0f + 1671.0f * d);
                    designHighShelf (stages[2], angularFrequency (f, fs), -1.239f - 0.376f * d, 0.4f);
                }

                count = 3;
                trim = std::exp (-0.0023025849f);
                break;
            }

            case 3: // Heat
                designPeaking (stages[0], angularFrequency (220.0f, fs), 0.8f, 0.8f);
                designPeaking (stages[1], angularFrequency (1800.0f, fs), 0.45f, 0.9f);
                designHighShelf (stages[2], angularFrequency (std::min (0.4f * fs, 11000.0f), fs), -1.5f, 0.6f);
                count = 3;
                trim = std::exp (-0.013815509f);
                break;

            default: // Clean, or an unknown index: empty
                break;
        }
    }

    void CharacterFilterBank::clearState() noexcept
    {
        for (auto& stage : stages)
            stage.clearState();

        lowCut.clearState();
    }
}
