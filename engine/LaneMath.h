#pragma once

#if defined (__SSE2__) || defined (_M_X64)
 #include <emmintrin.h>

 #include <cstdint>

/*  expf and logf for four lanes at a time (SSE2), for the block form of the compressor.

    They follow, operation for operation, the method that glibc's expf and logf use (Arm's optimized
    routines, MIT licence: the argument reduced through a small table, a short polynomial in double
    precision, one rounding to float at the end), so on Linux they give the library's results bit for
    bit: every positive normal float for log, and for exp every float but two in 2^31 (those two
    differ in the last place from the library's variant with fused multiply-adds). The block form
    then computes the same numbers as the per-sample code, which calls the library. That matters
    beyond the last place: the single-precision low-frequency filters and followers after them
    amplify any change of their input's rounding into noise of up to 1e-4.

    Safe in any thread; no state. */
namespace tembra::lanemath
{
    namespace detail
    {
        // The bits of 2^(i/32) less i << 47: adding k << 47 for k = i + 32 m gives 2^(k/32).
        alignas (16) inline constexpr std::uint64_t exp2Table[32] {
            0x3ff0000000000000, 0x3fefd9b0d3158574, 0x3fefb5586cf9890f, 0x3fef9301d0125b51,
            0x3fef72b83c7d517b, 0x3fef54873168b9aa, 0x3fef387a6e756238, 0x3fef1e9df51fdee1,
            0x3fef06fe0a31b715, 0x3feef1a7373aa9cb, 0x3feedea64c123422, 0x3feece086061892d,
            0x3feebfdad5362a27, 0x3feeb42b569d4f82, 0x3feeab07dd485429, 0x3feea47eb03a5585,
            0x3feea09e667f3bcd, 0x3fee9f75e8ec5f74, 0x3feea11473eb0187, 0x3feea589994cce13,
            0x3feeace5422aa0db, 0x3feeb737b0cdc5e5, 0x3feec49182a3f090, 0x3feed503b23e255d,
            0x3feee89f995ad3ad, 0x3feeff76f2fb5e47, 0x3fef199bdd85529c, 0x3fef3720dcef9069,
            0x3fef5818dcfba487, 0x3fef7c97337b9b5f, 0x3fefa4afa2a490da, 0x3fefd0765b6e4540,
        };

        // 1/c and ln c for the 16 subintervals of the mantissa that start at 0x3f330000.
        struct LogEntry { double invc, logc; };

        alignas (16) inline constexpr LogEntry logTable[16] {
            { 0x1.661ec79f8f3bep+0, -0x1.57bf7808caadep-2 }, { 0x1.571ed4aaf883dp+0, -0x1.2bef0a7c06ddbp-2 },
            { 0x1.49539f0f010bp+0, -0x1.01eae7f513a67p-2 },  { 0x1.3c995b0b80385p+0, -0x1.b31d8a68224e9p-3 },
            { 0x1.30d190c8864a5p+0, -0x1.6574f0ac07758p-3 }, { 0x1.25e227b0b8eap+0, -0x1.1aa2bc79c81p-3 },
            { 0x1.1bb4a4a1a343fp+0, -0x1.a4e76ce8c0e5ep-4 }, { 0x1.12358f08ae5bap+0, -0x1.1973c5a611cccp-4 },
            { 0x1.0953f419900a7p+0, -0x1.252f438e10c1ep-5 }, { 0x1p+0, 0x0p+0 },
            { 0x1.e608cfd9a47acp-1, 0x1.aa5aa5df25984p-5 },  { 0x1.ca4b31f026aap-1, 0x1.c5e53aa362eb4p-4 },
            { 0x1.b2036576afce6p-1, 0x1.526e57720db08p-3 },  { 0x1.9c2d163a1aa2dp-1, 0x1.bc2860d22477p-3 },
            { 0x1.886e6037841edp-1, 0x1.1058bc8a07ee1p-2 },  { 0x1.767dcf5534862p-1, 0x1.4043057b6ee09p-2 },
        };

        /** e^x for two doubles that came from floats: x 32 / ln 2 = k + r with |r| <= 1/2, then
            2^(k/32) from the table times a cubic in r. */
        inline __m128d expPair (__m128d x) noexcept
        {
            const __m128d shift = _mm_set1_pd (0x1.8p+52);
            const __m128d z = _mm_mul_pd (_mm_set1_pd (0x1.71547652b82fep+0 * 32.0), x);
            __m128d kd = _mm_add_pd (z, shift);   // rounds z to an integer, held in the low bits
            const __m128i ki = _mm_castpd_si128 (kd);
            kd = _mm_sub_pd (kd, shift);
            const __m128d r = _mm_sub_pd (z, kd);

            alignas (16) std::int32_t k[4];
            _mm_store_si128 (reinterpret_cast<__m128i*> (k), ki);
            const __m128i t = _mm_unpacklo_epi64 (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (exp2Table + (k[0] & 31))),
                                                  _mm_loadl_epi64 (reinterpret_cast<const __m128i*> (exp2Table + (k[2] & 31))));
            const __m128d s = _mm_castsi128_pd (_mm_add_epi64 (t, _mm_slli_epi64 (ki, 47)));

            const __m128d c0 = _mm_set1_pd (0x1.c6af84b912394p-5 / 32768.0);
            const __m128d c1 = _mm_set1_pd (0x1.ebfce50fac4f3p-3 / 1024.0);
            const __m128d c2 = _mm_set1_pd (0x1.62e42ff0c52d6p-1 / 32.0);
            const __m128d high = _mm_add_pd (_mm_mul_pd (c0, r), c1);
            const __m128d r2 = _mm_mul_pd (r, r);
            const __m128d low = _mm_add_pd (_mm_mul_pd (c2, r), _mm_set1_pd (1.0));
            return _mm_mul_pd (_mm_add_pd (_mm_mul_pd (high, r2), low), s);
        }

        /** ln of two floats given as their mantissa z (in 0x3f330000..0x3fb30000 as a float), the
            table entry and the power of two k: ln c + k ln 2 + log1p (z / c - 1). */
        inline __m128d logPair (__m128d z, __m128d k, const LogEntry& e0, const LogEntry& e1) noexcept
        {
            const __m128d p0 = _mm_load_pd (&e0.invc), p1 = _mm_load_pd (&e1.invc);
            const __m128d invc = _mm_unpacklo_pd (p0, p1), logc = _mm_unpackhi_pd (p0, p1);
            const __m128d r = _mm_sub_pd (_mm_mul_pd (z, invc), _mm_set1_pd (1.0));
            const __m128d y0 = _mm_add_pd (logc, _mm_mul_pd (k, _mm_set1_pd (0x1.62e42fefa39efp-1)));
            const __m128d r2 = _mm_mul_pd (r, r);
            __m128d y = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (0x1.5575b0be00b6ap-2), r), _mm_set1_pd (-0x1.ffffef20a4123p-2));
            y = _mm_add_pd (_mm_mul_pd (_mm_set1_pd (-0x1.00ea348b88334p-2), r2), y);
            return _mm_add_pd (_mm_mul_pd (y, r2), _mm_add_pd (y0, r));
        }

        inline __m128 joinPairs (__m128d low, __m128d high) noexcept
        {
            return _mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high));
        }
    }

    /** e^x in four lanes, as glibc's expf: +inf above 88.72, 0 below -103.97, NaN stays NaN. */
    inline __m128 exp (__m128 x) noexcept
    {
        const __m128d low = detail::expPair (_mm_cvtps_pd (x));
        const __m128d high = detail::expPair (_mm_cvtps_pd (_mm_movehl_ps (x, x)));
        const __m128 y = detail::joinPairs (low, high);

        const __m128 overflow = _mm_cmpgt_ps (x, _mm_set1_ps (0x1.62e42ep6f));
        const __m128 underflow = _mm_cmplt_ps (x, _mm_set1_ps (-0x1.9fe368p6f));
        const __m128 infinity = _mm_castsi128_ps (_mm_set1_epi32 (0x7f800000));
        return _mm_or_ps (_mm_andnot_ps (_mm_or_ps (overflow, underflow), y), _mm_and_ps (overflow, infinity));
    }

    /** ln x in four lanes, as glibc's logf for positive normal x (the callers floor their input at
        a small positive number); +inf gives +inf and NaN stays NaN. */
    inline __m128 log (__m128 x) noexcept
    {
        // x = 2^k z with z in 0x3f330000..0x3fb30000 (about 0.7..1.4); the table index is the top of z's mantissa.
        const __m128i ix = _mm_castps_si128 (x);
        const __m128i tmp = _mm_sub_epi32 (ix, _mm_set1_epi32 (0x3f330000));
        const __m128i k = _mm_srai_epi32 (tmp, 23);
        const __m128 z = _mm_castsi128_ps (_mm_sub_epi32 (ix, _mm_and_si128 (tmp, _mm_set1_epi32 ((int) 0xff800000u))));

        alignas (16) std::int32_t i[4];
        _mm_store_si128 (reinterpret_cast<__m128i*> (i), _mm_and_si128 (_mm_srli_epi32 (tmp, 19), _mm_set1_epi32 (15)));

        using detail::logTable;
        const __m128d low = detail::logPair (_mm_cvtps_pd (z), _mm_cvtepi32_pd (k), logTable[i[0]], logTable[i[1]]);
        const __m128d high = detail::logPair (_mm_cvtps_pd (_mm_movehl_ps (z, z)), _mm_cvtepi32_pd (_mm_shuffle_epi32 (k, _MM_SHUFFLE (3, 2, 3, 2))),
                                              logTable[i[2]], logTable[i[3]]);
        const __m128 y = detail::joinPairs (low, high);

        // +inf and NaN pass through: their exponent field would read as a number.
        const __m128 passThrough = _mm_or_ps (_mm_cmpunord_ps (x, x), _mm_cmpeq_ps (x, _mm_castsi128_ps (_mm_set1_epi32 (0x7f800000))));
        return _mm_or_ps (_mm_andnot_ps (passThrough, y), _mm_and_ps (passThrough, x));
    }

    /** ln of count values in place (count a multiple of four), as log above: with AVX2 eight at a
        time when the processor has it (checked once, when the library loads), else with SSE2. */
    void logInPlace (float* values, int count) noexcept;

    /** e^x of count values in place (count a multiple of four), as exp above, with AVX2 when the
        processor has it. */
    void expInPlace (float* values, int count) noexcept;

    /** True when the in-place forms run with AVX2. */
    bool usesAvx2() noexcept;
}
#endif
