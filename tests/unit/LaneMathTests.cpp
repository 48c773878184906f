// The block form's exp and ln in vector lanes, in every build of the kernels this processor can run
// (SSE2 always, AVX2 with FMA where the processor has them), against the exact values: within about
// a unit in the last place over the whole range the engine meets, and exact where it matters (ln 1,
// e^0).
#include "engine/UnitKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined (__SSE2__) || defined (_M_X64)
namespace
{
    float fromBits (std::uint32_t u)
    {
        float f;
        std::memcpy (&f, &u, sizeof f);
        return f;
    }

    std::vector<const tembra::unitkernel::Kernels*> kernelSets()
    {
        std::vector<const tembra::unitkernel::Kernels*> sets { &tembra::unitkernel::sse2Kernels() };

        if (auto* avx2 = tembra::unitkernel::avx2Kernels())
            sets.push_back (avx2);

        return sets;
    }

    using InPlace = void (*) (float*, int) noexcept;

    /** The largest error of an in-place function over the values against the exact function, relative
        to the exact value or, with a floor of 1, to the larger of 1 and it. */
    double largestError (InPlace inPlace, std::vector<float> values, double (*exact) (double), double floor)
    {
        values.resize ((values.size() + 7) / 8 * 8, 1.0f);   // whole vectors of eight
        auto out = values;
        inPlace (out.data(), (int) out.size());
        double largest = 0.0;

        for (size_t i = 0; i < values.size(); ++i)
        {
            const double e = exact ((double) values[i]);
            largest = std::max (largest, std::abs (out[i] - e) / std::max (floor, std::abs (e)));
        }

        return largest;
    }
}

TEST (LaneMath, LogIsWithinAUnitInTheLastPlace)
{
    // Every 997th float from 1e-9 (the engine's floor) to 1e10, and the corners.
    std::vector<float> in;

    for (std::uint64_t u = 0x3089705fu; u <= 0x501502f9u; u += 997)
        in.push_back (fromBits ((std::uint32_t) u));

    for (float x : { 1.0e-9f, 1.0f, 0.70710677f, 1.4142135f, 0.5f, 2.0f, 1.0e5f, 1.0e10f })
        in.push_back (x);

    for (auto* set : kernelSets())
    {
        EXPECT_LT (largestError (set->logInPlace, in, [] (double x) { return std::log (x); }, 1.0), 2.0e-7) << set->name;

        std::vector<float> ones (8, 1.0f);
        set->logInPlace (ones.data(), 8);
        EXPECT_EQ (ones[0], 0.0f) << set->name;
    }
}

TEST (LaneMath, ExpIsWithinAUnitInTheLastPlace)
{
    // Every 997th float between -87 and 88 (both signs), and the corners; outside, the arguments
    // are clamped to that range.
    std::vector<float> in;

    for (std::uint64_t u = 0; u <= 0x42b00000u; u += 997)
    {
        in.push_back (fromBits ((std::uint32_t) u));

        if (fromBits ((std::uint32_t) u) <= 87.0f)
            in.push_back (-fromBits ((std::uint32_t) u));
    }

    for (auto* set : kernelSets())
    {
        EXPECT_LT (largestError (set->expInPlace, in, [] (double x) { return std::exp (x); }, 0.0), 1.5e-7) << set->name;

        std::vector<float> corners { 0.0f, -87.0f, 88.0f, -200.0f, 200.0f, 1.0f, -1.0f, 0.5f };
        set->expInPlace (corners.data(), 8);
        EXPECT_EQ (corners[0], 1.0f) << set->name;
        EXPECT_NEAR (corners[3] / std::exp (-87.0f), 1.0, 2.0e-7) << set->name;
        EXPECT_NEAR (corners[4] / std::exp (88.0f), 1.0, 2.0e-7) << set->name;
        EXPECT_TRUE (std::isfinite (corners[4])) << set->name;
    }

    std::printf ("The block form's kernels run with %s\n", tembra::unitkernel::kernels().name);
}
#endif
