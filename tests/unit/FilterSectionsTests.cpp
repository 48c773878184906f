#include "engine/FilterSections.h"

#include <gtest/gtest.h>
#include <cmath>
#include <complex>
#include <functional>

using namespace tembra;

namespace
{
    template <typename Section>
    double magnitudeDb (const Section& s, double frequency, double fs)
    {
        const auto z = std::polar (1.0, -2.0 * M_PI * frequency / fs);   // z^-1
        const auto num = (double) s.b0 + (double) s.b1 * z + (double) s.b2 * z * z;
        const auto den = 1.0 + (double) s.a1 * z + (double) s.a2 * z * z;
        return 20.0 * std::log10 (std::abs (num / den));
    }

    bool sameCoefficients (const Biquad& a, const Biquad& b)
    {
        return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
    }
}

TEST (FilterSections, IdentitySectionsAndEmptyBankPassTheInput)
{
    Biquad identity;
    CharacterFilterBank clean;
    clean.design (0, 48000.0f);
    CharacterFilterBank unknown;
    unknown.design (7, 48000.0f);
    Biquad flatPeak;
    designPeaking (flatPeak, angularFrequency (1000.0f, 48000.0f), 0.0f, 0.7f);

    EXPECT_EQ (clean.count, 0);
    EXPECT_EQ (clean.trim, 1.0f);
    EXPECT_EQ (unknown.count, 0);

    for (float x : { 0.3f, -1.0f, 0.0f, 0.77f, 1e-3f })
    {
        EXPECT_EQ (identity.process (x), x);
        EXPECT_EQ (clean.process (x) * clean.trim, x);
        EXPECT_NEAR (flatPeak.process (x), x, 1e-6);
    }
}

TEST (FilterSections, CookbookDesignsHaveTheirResponses)
{
    const float fs = 48000.0f;
    Biquad hp, lp, peak, highShelf, lowShelf;
    designHighPass (hp, angularFrequency (100.0f, fs), 0.70710677f);
    designLowPass (lp, angularFrequency (1000.0f, fs), 0.70710677f);
    designPeaking (peak, angularFrequency (1000.0f, fs), 6.0f, 1.0f);
    designHighShelf (highShelf, angularFrequency (3000.0f, fs), 4.0f, 1.0f);
    designModelShelf (lowShelf, 0.8f, fs);

    EXPECT_NEAR (magnitudeDb (hp, 100.0, fs), -3.01, 0.02);
    EXPECT_NEAR (magnitudeDb (hp, 10000.0, fs), 0.0, 0.01);
    EXPECT_LT (magnitudeDb (hp, 10.0, fs), -39.0);
    EXPECT_NEAR (magnitudeDb (lp, 1000.0, fs), -3.01, 0.02);
    EXPECT_NEAR (magnitudeDb (peak, 1000.0, fs), 6.0, 0.01);
    EXPECT_NEAR (magnitudeDb (highShelf, 20000.0, fs), 4.0, 0.1);
    EXPECT_NEAR (magnitudeDb (highShelf, 100.0, fs), 0.0, 0.05);
    EXPECT_NEAR (magnitudeDb (lowShelf, 20.0, fs), 0.8, 0.02);
    EXPECT_NEAR (magnitudeDb (lowShelf, 220.0, fs), 0.4, 0.02);
    EXPECT_NEAR (magnitudeDb (lowShelf, 10000.0, fs), 0.0, 0.01);
}

TEST (FilterSections, CharacterBanksFollowTheSampleRate)
{
    struct Case { int character; float fs; int count; float trim; };
    const Case cases[] = {
        { 1, 48000.0f, 2, 0.986279f }, { 2, 44100.0f, 3, 0.997700f }, { 3, 48000.0f, 3, 0.986279f },
    };

    for (const auto& c : cases)
    {
        CharacterFilterBank bank;
        bank.design (c.character, c.fs);
        EXPECT_EQ (bank.count, c.count);
        EXPECT_NEAR (bank.trim, c.trim, 1e-6);
    }

    // Iron: a high shelf below 66 kHz, the 30 kHz low-pass from there on.
    struct IronCase { float fs; bool lowPass; float shelfHz; float shelfDb; };
    const IronCase iron[] = {
        { 44100.0f, false, 16617.0f, -1.239f }, { 48000.0f, false, 18288.0f, -1.615f },
        { 88200.0f, true, 0, 0 }, { 96000.0f, true, 0, 0 }, { 768000.0f, true, 0, 0 },
    };

    for (const auto& c : iron)
    {
        CharacterFilterBank bank;
        bank.design (2, c.fs);
        Biquad expected;

        if (c.lowPass)
            designLowPass (expected, angularFrequency (30000.0, c.fs), 0.6);
        else
            designHighShelf (expected, angularFrequency (c.shelfHz, c.fs), c.shelfDb, 0.4);

        EXPECT_TRUE (sameCoefficients (bank.stages[2], expected)) << c.fs;
    }

    // Heat's shelf sits at 0.4 fs, at most 11 kHz.
    for (auto [fs, hz] : { std::pair { 768000.0f, 11000.0f }, std::pair { 22050.0f, 8820.0f }, std::pair { 48000.0f, 11000.0f } })
    {
        CharacterFilterBank bank;
        bank.design (3, fs);
        Biquad expected;
        designHighShelf (expected, angularFrequency (hz, fs), -1.5, 0.6);
        EXPECT_TRUE (sameCoefficients (bank.stages[2], expected)) << fs;
    }
}

TEST (FilterSections, VeryLowHighPassesStayStableAtHighRates)
{
    // At 16x of 48 kHz the 6.51 Hz and 10 Hz poles sit within 1e-4 of the unit circle: their
    // sections must still settle after a step and pass a 1 kHz tone at unity.
    for (float fs : { 192000.0f, 705600.0f, 768000.0f })
    {
        Biquad dc;
        designDcBlocker (dc, fs);

        for (int character : { 1, 2 })
        {
            CharacterFilterBank bank;
            bank.design (character, fs);
            float last = 0.0f, dcLast = 0.0f;

            for (int i = 0; i < (int) fs * 3; ++i)
            {
                last = bank.stages[1].process (1.0f);
                dcLast = dc.process (1.0f);
            }

            EXPECT_LT (std::abs (last), 1e-3) << fs << " character " << character;
            EXPECT_LT (std::abs (dcLast), 1e-3) << fs;
            EXPECT_NEAR (magnitudeDb (bank.stages[1], 1000.0, fs), 0.0, 1e-3);
        }
    }
}

TEST (FilterSections, LowSectionsRunTheSameAtSixteenTimes192kHz)
{
    // Every section whose frequency is low against the rate, run sample by sample on sines at
    // 3.072 MHz: its gains must be those of the same section at 48 kHz.
    struct Case { const char* name; std::function<void (Biquad&, float)> design; };
    const auto bankStage = [] (int character, int stage)
    {
        return [=] (Biquad& s, float fs) { CharacterFilterBank b; b.design (character, fs); s = b.stages[(size_t) stage]; };
    };
    const Case cases[] = {
        { "key high-pass 30 Hz", [] (Biquad& s, float fs) { designKeyHighPass (s, 30.0f, fs); } },
        { "key high-pass 250 Hz", [] (Biquad& s, float fs) { designKeyHighPass (s, 250.0f, fs); } },
        { "DC blocker", [] (Biquad& s, float fs) { designDcBlocker (s, fs); } },
        { "model shelf", [] (Biquad& s, float fs) { designModelShelf (s, 0.8f, fs); } },
        { "Gloss shelf", bankStage (1, 0) }, { "Gloss low cut", bankStage (1, 1) },
        { "Iron peak", bankStage (2, 0) }, { "Iron low cut", bankStage (2, 1) },
        { "Heat 220 Hz peak", bankStage (3, 0) }, { "Heat 1800 Hz peak", bankStage (3, 1) },
    };

    const auto runGainDb = [] (Biquad s, double frequency, double fs)
    {
        const int settle = (int) (0.2 * fs), window = (int) (0.1 * fs);
        double re = 0.0, im = 0.0;

        for (int i = 0; i < settle + window; ++i)
        {
            const double phase = 2.0 * M_PI * frequency * i / fs;
            const float y = s.process ((float) std::sin (phase));

            if (i >= settle)
            {
                re += y * std::cos (phase);
                im += y * std::sin (phase);
            }
        }

        return 20.0 * std::log10 (2.0 * std::sqrt (re * re + im * im) / window);
    };

    for (const auto& c : cases)
    {
        Biquad at48k, fast;
        c.design (at48k, 48000.0f);
        c.design (fast, 3072000.0f);

        for (double f : { 20.0, 70.0, 220.0, 1000.0 })
            EXPECT_NEAR (runGainDb (fast, f, 3072000.0), magnitudeDb (at48k, f, 48000.0), 0.02) << c.name << " at " << f << " Hz";
    }
}
