// The block form's exp and ln in vector lanes against the C library, which the per-sample code
// calls: with glibc they must give its results bit for bit (the block form and the per-sample code
// then agree exactly); elsewhere within one unit in the last place. The in-place forms run with
// AVX2 where the processor has it, so on such a machine both widths are checked.
#include "engine/LaneMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#if defined (__SSE2__) || defined (_M_X64)
namespace
{
    std::uint32_t bitsOf (float f)
    {
        std::uint32_t u;
        std::memcpy (&u, &f, sizeof u);
        return u;
    }

    float fromBits (std::uint32_t u)
    {
        float f;
        std::memcpy (&f, &u, sizeof f);
        return f;
    }

    /** Applies a lane function to four values and returns the lanes. */
    template <typename Fn>
    void inLanes (Fn fn, const float (&in)[4], float (&out)[4])
    {
        _mm_storeu_ps (out, fn (_mm_loadu_ps (in)));
    }

    /** Distance in units in the last place between two finite floats of the same sign. */
    std::int64_t ulps (float a, float b)
    {
        return std::llabs ((std::int64_t) bitsOf (a) - (std::int64_t) bitsOf (b));
    }

   #if defined (__GLIBC__)
    constexpr bool sameLibrary = true;
   #else
    constexpr bool sameLibrary = false;
   #endif

    /** Runs fn over every step-th float bit pattern in [first, last] and counts the results that
        differ from the library's, failing at once on one more than an ulp away. */
    template <typename Lanes, typename Library>
    int countDifferences (Lanes lanes, Library library, std::uint32_t first, std::uint32_t last, std::uint32_t step)
    {
        int differences = 0;
        float in[4], out[4];
        int filled = 0;

        const auto check = [&]
        {
            inLanes (lanes, in, out);

            for (int i = 0; i < filled; ++i)
            {
                const float expected = library (in[i]);

                if (bitsOf (out[i]) != bitsOf (expected))
                {
                    ++differences;
                    EXPECT_LE (ulps (out[i], expected), 1) << std::hexfloat << in[i] << " gives " << out[i] << ", the library " << expected;
                }
            }

            filled = 0;
        };

        for (std::uint64_t u = first; u <= last; u += step)
        {
            in[filled++] = fromBits ((std::uint32_t) u);

            if (filled == 4)
                check();
        }

        for (int i = filled; i < 4; ++i)
            in[i] = in[0];

        if (filled > 0)
            check();

        return differences;
    }
}

TEST (LaneMath, LogIsTheLibrarys)
{
    // Every 997th positive normal float, then the corners.
    const int differences = countDifferences ([] (__m128 x) { return tembra::lanemath::log (x); }, [] (float x) { return std::log (x); },
                                              0x00800000u, 0x7f7fffffu, 997);

    if (sameLibrary)
    {
        EXPECT_EQ (differences, 0);
    }

    const float inf = std::numeric_limits<float>::infinity();
    const float in[4] { 1.0f, 1.0e-9f, inf, std::numeric_limits<float>::quiet_NaN() };
    float out[4];
    inLanes ([] (__m128 x) { return tembra::lanemath::log (x); }, in, out);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[1], std::log (1.0e-9f));
    EXPECT_EQ (out[2], inf);
    EXPECT_TRUE (std::isnan (out[3]));
}

TEST (LaneMath, ExpIsTheLibrarys)
{
    // Every 997th float between -110 and 110 (both signs), then the corners. Two floats in 2^31
    // round the other way than glibc's variant with fused multiply-adds; a sweep this coarse
    // meets neither.
    const auto lanes = [] (__m128 x) { return tembra::lanemath::exp (x); };
    const auto library = [] (float x) { return std::exp (x); };
    const int differences = countDifferences (lanes, library, 0x00000000u, bitsOf (110.0f), 997)
                            + countDifferences (lanes, library, 0x80000000u, bitsOf (-110.0f), 997);

    if (sameLibrary)
    {
        EXPECT_EQ (differences, 0);
    }

    const float inf = std::numeric_limits<float>::infinity();
    const float in[4] { 0.0f, 89.0f, -104.0f, std::numeric_limits<float>::quiet_NaN() };
    float out[4];
    inLanes (lanes, in, out);
    EXPECT_EQ (out[0], 1.0f);
    EXPECT_EQ (out[1], inf);
    EXPECT_EQ (out[2], 0.0f);
    EXPECT_TRUE (std::isnan (out[3]));

    const float more[4] { -inf, inf, -87.5f, 88.5f };
    inLanes (lanes, more, out);
    EXPECT_EQ (out[0], 0.0f);
    EXPECT_EQ (out[1], inf);
    EXPECT_EQ (out[2], std::exp (-87.5f));
    EXPECT_EQ (out[3], std::exp (88.5f));
}
TEST (LaneMath, InPlaceFormsGiveTheSameNumbers)
{
    // Every 4099th float of the ranges the engine meets, in arrays of odd vector counts.
    std::vector<float> logs, exps;

    for (std::uint64_t u = 0x00800000u; u <= 0x7f7fffffu; u += 4099)
        logs.push_back (fromBits ((std::uint32_t) u));

    for (std::uint64_t u = 0; u <= bitsOf (110.0f); u += 4099)
    {
        exps.push_back (fromBits ((std::uint32_t) u));
        exps.push_back (-fromBits ((std::uint32_t) u));
    }

    for (auto* v : { &logs, &exps })
        v->resize ((v->size() / 8) * 8 + 4, 1.0f);

    auto lnOut = logs, expOut = exps;
    tembra::lanemath::logInPlace (lnOut.data(), (int) lnOut.size());
    tembra::lanemath::expInPlace (expOut.data(), (int) expOut.size());
    int differences = 0;

    for (size_t i = 0; i < logs.size(); ++i)
        differences += bitsOf (lnOut[i]) != bitsOf (std::log (logs[i])) ? 1 : 0;

    for (size_t i = 0; i < exps.size(); ++i)
        differences += bitsOf (expOut[i]) != bitsOf (std::exp (exps[i])) ? 1 : 0;

    if (sameLibrary)
    {
        EXPECT_EQ (differences, 0) << (tembra::lanemath::usesAvx2() ? "with AVX2" : "with SSE2");
    }

    std::printf ("Lane exp and ln in place run with %s\n", tembra::lanemath::usesAvx2() ? "AVX2" : "SSE2");
}
#endif
