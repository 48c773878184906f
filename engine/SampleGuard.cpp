/*
 * Checks, cleans and measures blocks of samples against largestSignalSample. With SSE2, isSignal
 * and largestMagnitude each take eight samples per pass into two four-lane accumulators, then
 * finish the last n mod 8 samples one by one; silenceNonSignal is scalar throughout.
 */
#include "engine/SampleGuard.h"

#include <algorithm>
#include <cmath>

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>
 #define TEMBRA_GUARD_SSE2 1
#else
 #define TEMBRA_GUARD_SSE2 0
#endif

namespace tembra
{
    namespace
    {
        // False for NaN, whose every comparison is false.
        inline bool isSignalSample (float x) noexcept { return std::abs (x) <= largestSignalSample; }
    }

    bool isSignal (const float* samples, int n) noexcept
    {
        int i = 0;
        bool signal = true;

       #if TEMBRA_GUARD_SSE2
        // Clearing the sign bit gives |x| without a branch.
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        const __m128 limit = _mm_set1_ps (largestSignalSample);
        // Masks of all ones, one for each half of the eight samples, ANDed with every comparison.
        __m128 all = _mm_castsi128_ps (_mm_set1_epi32 (-1)), allToo = all;

        for (; i + 8 <= n; i += 8)
        {
            // A lane whose comparison fails (larger than the limit, infinite or NaN) has its mask
            // bits turned to zero for good.
            all = _mm_and_ps (all, _mm_cmple_ps (_mm_and_ps (_mm_loadu_ps (samples + i), magnitude), limit));
            allToo = _mm_and_ps (allToo, _mm_cmple_ps (_mm_and_ps (_mm_loadu_ps (samples + i + 4), magnitude), limit));
        }

        // 0xf only if every lane of both masks stayed all ones; with n below 8 the masks are
        // untouched, and the tail loop alone decides.
        signal = _mm_movemask_ps (_mm_and_ps (all, allToo)) == 0xf;
       #endif

        // Handles the remaining samples, or all of them without SSE2; after the vector pass, this
        // loop can only turn signal false.
        for (; i < n; ++i)
            if (! isSignalSample (samples[i]))
                signal = false;

        return signal;
    }

    void silenceNonSignal (float* samples, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
            if (! isSignalSample (samples[i]))
                samples[i] = 0.0f;
    }

    float largestMagnitude (const float* samples, int n) noexcept
    {
        int i = 0;
        float largest = 0.0f;

       #if TEMBRA_GUARD_SSE2
        // max (|x|, largest) keeps largest where |x| is NaN.
        const __m128 magnitude = _mm_castsi128_ps (_mm_set1_epi32 (0x7fffffff));
        // Both maxima start at 0, so an empty or all-NaN block gives 0.
        __m128 most = _mm_setzero_ps(), mostToo = most;

        for (; i + 8 <= n; i += 8)
        {
            most = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (samples + i), magnitude), most);
            mostToo = _mm_max_ps (_mm_and_ps (_mm_loadu_ps (samples + i + 4), magnitude), mostToo);
        }

        alignas (16) float lanes[4];
        _mm_store_ps (lanes, _mm_max_ps (most, mostToo));
        // Reduces the eight running maxima to one.
        largest = std::max (std::max (lanes[0], lanes[1]), std::max (lanes[2], lanes[3]));
       #endif

        // The comparison is false for NaN, so here too a NaN is passed over.
        for (; i < n; ++i)
            if (std::abs (samples[i]) > largest)
                largest = std::abs (samples[i]);

        return largest;
    }
}
