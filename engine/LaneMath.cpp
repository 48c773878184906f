/*
 * Runs the four-lane exp and log of LaneMath.h over float arrays in place, choosing between the
 * SSE2 form and an AVX2 form. The SSE2 forms step four floats at a time. The AVX2 forms take eight
 * per step, widen each half to four doubles, repeat the header's pair routines operation for
 * operation, and hand any last four values to the SSE2 form. The choice is made once, during
 * static initialisation, into two function pointers, and the public functions only call through
 * them. Everything here compiles only with SSE2 or x64, and the AVX2 forms only under a GCC-style
 * compiler on x86.
 */
#include "engine/LaneMath.h"

#include <cstdint>

#if defined (__SSE2__) || defined (_M_X64)

#if defined (__GNUC__) && (defined (__x86_64__) || defined (__i386__))
 #include <immintrin.h>
 // The AVX2 forms rely on the target attribute and __builtin_cpu_supports; other compilers, such
 // as MSVC on x64, keep only the SSE2 forms.
 #define TEMBRA_LANEMATH_AVX2 1
#else
 #define TEMBRA_LANEMATH_AVX2 0
#endif

namespace tembra::lanemath
{
    namespace
    {
        void logSse2 (float* v, int count) noexcept
        {
            // count must be a multiple of four, since each step loads and stores four floats.
            for (int i = 0; i < count; i += 4)
                _mm_storeu_ps (v + i, log (_mm_loadu_ps (v + i)));
        }

        void expSse2 (float* v, int count) noexcept
        {
            for (int i = 0; i < count; i += 4)
                _mm_storeu_ps (v + i, exp (_mm_loadu_ps (v + i)));
        }

       #if TEMBRA_LANEMATH_AVX2
        // The same operations as the SSE2 forms in LaneMath.h, on four doubles at a time. No fused
        // multiply-adds: the roundings stay the SSE2 forms'.
        using namespace detail;

        // Four lanes of the header's expPair: z = x 32 / ln 2, and adding the shift rounds z to an
        // integer k held in the low bits of each double, so r = z - k.
        __attribute__ ((target ("avx2"))) inline __m128 expQuad (__m128 x) noexcept
        {
            const __m256d shift = _mm256_set1_pd (0x1.8p+52);
            const __m256d z = _mm256_mul_pd (_mm256_set1_pd (0x1.71547652b82fep+0 * 32.0), _mm256_cvtps_pd (x));
            __m256d kd = _mm256_add_pd (z, shift);
            const __m256i ki = _mm256_castpd_si256 (kd);
            kd = _mm256_sub_pd (kd, shift);
            const __m256d r = _mm256_sub_pd (z, kd);

            // Table reads by index (gathers are slow on many processors).
            const __m128i k01 = _mm256_castsi256_si128 (ki), k23 = _mm256_extracti128_si256 (ki, 1);
            // The index is k mod 32; the rest of k reaches the exponent through the shift by 47
            // below.
            const auto entry = [] (long long n) { return (long long) exp2Table[n & 31]; };
            // _mm256_set_epi64x takes its highest lane first, so the arguments run from lane 3
            // down to lane 0.
            const __m256i t = _mm256_set_epi64x (entry (_mm_extract_epi64 (k23, 1)), entry (_mm_cvtsi128_si64 (k23)),
                                                 entry (_mm_extract_epi64 (k01, 1)), entry (_mm_cvtsi128_si64 (k01)));
            const __m256d s = _mm256_castsi256_pd (_mm256_add_epi64 (t, _mm256_slli_epi64 (ki, 47)));

            const __m256d high = _mm256_add_pd (_mm256_mul_pd (_mm256_set1_pd (0x1.c6af84b912394p-5 / 32768.0), r),
                                                _mm256_set1_pd (0x1.ebfce50fac4f3p-3 / 1024.0));
            const __m256d r2 = _mm256_mul_pd (r, r);
            const __m256d low = _mm256_add_pd (_mm256_mul_pd (_mm256_set1_pd (0x1.62e42ff0c52d6p-1 / 32.0), r), _mm256_set1_pd (1.0));
            // The polynomial is evaluated as (high r^2 + low) s in the same order as expPair, then
            // rounded to float once.
            return _mm256_cvtpd_ps (_mm256_mul_pd (_mm256_add_pd (_mm256_mul_pd (high, r2), low), s));
        }

        __attribute__ ((target ("avx2"))) void expAvx2 (float* v, int count) noexcept
        {
            int i = 0;

            for (; i + 8 <= count; i += 8)
            {
                const __m256 x = _mm256_loadu_ps (v + i);
                // _mm256_set_m128 takes the upper half first, so the upper four inputs land in the
                // upper four outputs.
                const __m256 y = _mm256_set_m128 (expQuad (_mm256_extractf128_ps (x, 1)), expQuad (_mm256_castps256_ps128 (x)));
                const __m256 overflow = _mm256_cmp_ps (x, _mm256_set1_ps (0x1.62e42ep6f), _CMP_GT_OQ);
                const __m256 underflow = _mm256_cmp_ps (x, _mm256_set1_ps (-0x1.9fe368p6f), _CMP_LT_OQ);
                const __m256 infinity = _mm256_castsi256_ps (_mm256_set1_epi32 (0x7f800000));
                // Overflowing lanes become +inf and underflowing lanes 0; NaN fails both ordered
                // compares, so it keeps the polynomial's NaN.
                _mm256_storeu_ps (v + i, _mm256_or_ps (_mm256_andnot_ps (_mm256_or_ps (overflow, underflow), y), _mm256_and_ps (overflow, infinity)));
            }

            // With count a multiple of four, this remainder is 0 or 4 values.
            expSse2 (v + i, count - i);
        }

        __attribute__ ((target ("avx2"))) inline __m128 logQuad (__m128 z, __m128i k, __m128i index) noexcept
        {
            // Each 64-bit half of index holds two 32-bit table indices: low carries lanes 0 and 1,
            // high carries lanes 2 and 3.
            const auto low = (std::uint64_t) _mm_cvtsi128_si64 (index), high = (std::uint64_t) _mm_extract_epi64 (index, 1);
            const auto entry = [] (std::uint64_t n) { return _mm_load_pd (&logTable[n & 15].invc); };
            // even holds the entries of lanes 0 and 2 and odd those of lanes 1 and 3; unpacking
            // per 128-bit half interleaves them into invc and logc in lane order 0, 1, 2, 3.
            const __m256d even = _mm256_set_m128d (entry (high), entry (low)), odd = _mm256_set_m128d (entry (high >> 32), entry (low >> 32));
            const __m256d invc = _mm256_unpacklo_pd (even, odd), logc = _mm256_unpackhi_pd (even, odd);
            const __m256d r = _mm256_sub_pd (_mm256_mul_pd (_mm256_cvtps_pd (z), invc), _mm256_set1_pd (1.0));
            // k converts to four doubles for the k ln 2 term, as _mm_cvtepi32_pd does for two in
            // logPair.
            const __m256d y0 = _mm256_add_pd (logc, _mm256_mul_pd (_mm256_cvtepi32_pd (k), _mm256_set1_pd (0x1.62e42fefa39efp-1)));
            const __m256d r2 = _mm256_mul_pd (r, r);
            __m256d y = _mm256_add_pd (_mm256_mul_pd (_mm256_set1_pd (0x1.5575b0be00b6ap-2), r), _mm256_set1_pd (-0x1.ffffef20a4123p-2));
            y = _mm256_add_pd (_mm256_mul_pd (_mm256_set1_pd (-0x1.00ea348b88334p-2), r2), y);
            return _mm256_cvtpd_ps (_mm256_add_pd (_mm256_mul_pd (y, r2), _mm256_add_pd (y0, r)));
        }

        __attribute__ ((target ("avx2"))) void logAvx2 (float* v, int count) noexcept
        {
            int i = 0;

            for (; i + 8 <= count; i += 8)
            {
                const __m256 x = _mm256_loadu_ps (v + i);
                const __m256i ix = _mm256_castps_si256 (x);
                // The same split as the header's log: x = 2^k z, with the table index taken from
                // the top of z's mantissa.
                const __m256i tmp = _mm256_sub_epi32 (ix, _mm256_set1_epi32 (0x3f330000));
                const __m256i k = _mm256_srai_epi32 (tmp, 23);
                const __m256i index = _mm256_and_si256 (_mm256_srli_epi32 (tmp, 19), _mm256_set1_epi32 (15));
                const __m256 z = _mm256_castsi256_ps (_mm256_sub_epi32 (ix, _mm256_and_si256 (tmp, _mm256_set1_epi32 ((int) 0xff800000u))));

                const __m256 y = _mm256_set_m128 (logQuad (_mm256_extractf128_ps (z, 1), _mm256_extracti128_si256 (k, 1), _mm256_extracti128_si256 (index, 1)),
                                                  logQuad (_mm256_castps256_ps128 (z), _mm256_castsi256_si128 (k), _mm256_castsi256_si128 (index)));

                const __m256 passThrough = _mm256_or_ps (_mm256_cmp_ps (x, x, _CMP_UNORD_Q),
                                                         _mm256_cmp_ps (x, _mm256_castsi256_ps (_mm256_set1_epi32 (0x7f800000)), _CMP_EQ_OQ));
                // Lanes that hold NaN or +inf take x back instead of the polynomial.
                _mm256_storeu_ps (v + i, _mm256_blendv_ps (y, x, passThrough));
            }

            // Handles the last four values when count is not a multiple of eight.
            logSse2 (v + i, count - i);
        }

        bool processorHasAvx2() noexcept
        {
            // The processor data is initialised explicitly because this runs during static
            // initialisation.
            __builtin_cpu_init();
            return __builtin_cpu_supports ("avx2");
        }

        // Chosen while the library loads, so the audio thread only reads them.
        const bool avx2 = processorHasAvx2();
        // avx2 is defined above these pointers in the same file, so it is initialised before they
        // read it.
        void (*const logImplementation) (float*, int) noexcept = avx2 ? logAvx2 : logSse2;
        void (*const expImplementation) (float*, int) noexcept = avx2 ? expAvx2 : expSse2;
       #else
        constexpr bool avx2 = false;
        void (*const logImplementation) (float*, int) noexcept = logSse2;
        void (*const expImplementation) (float*, int) noexcept = expSse2;
       #endif
    }

    // These forward to the chosen form; count must be a multiple of four for either form.
    void logInPlace (float* values, int count) noexcept { logImplementation (values, count); }
    void expInPlace (float* values, int count) noexcept { expImplementation (values, count); }
    bool usesAvx2() noexcept { return avx2; }
}
#endif
