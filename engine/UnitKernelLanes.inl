// The vector operations of the block form, for one instruction set. UnitKernel.cpp includes this
// file (and UnitKernelPasses.inl after it) twice, each time inside a namespace of its own: once for
// SSE2, and once with TEMBRA_KERNEL_AVX2 set and the compiler generating AVX2 and FMA code. In both
// V holds eight floats, four frames of strips 0 and 1: one AVX2 vector or two SSE2 ones. Frame
// operations work on the two low lanes of a __m128 (floats) or on a __m128d (doubles, one frame).
//
// madd (a, b, c) is a b + c and nmadd (a, b, c) is c - a b: fused in the AVX2 build, a product and
// a sum in the SSE2 one.

using F = __m128;    // a frame in the two low lanes, or two frames
using D = __m128d;   // a frame in double

#if TEMBRA_KERNEL_AVX2
using V = __m256;
using VI = __m256i;
constexpr int framesPerVector = 4;

inline V splat (float v) noexcept { return _mm256_set1_ps (v); }
inline V lanes (float strip0, float strip1) noexcept { return _mm256_setr_ps (strip0, strip1, strip0, strip1, strip0, strip1, strip0, strip1); }
inline V load (const float* p) noexcept { return _mm256_load_ps (p); }
inline void store (float* p, V v) noexcept { _mm256_store_ps (p, v); }
inline V loadUnaligned (const float* p) noexcept { return _mm256_loadu_ps (p); }
inline void storeUnaligned (float* p, V v) noexcept { _mm256_storeu_ps (p, v); }
inline V add (V a, V b) noexcept { return _mm256_add_ps (a, b); }
inline V sub (V a, V b) noexcept { return _mm256_sub_ps (a, b); }
inline V mul (V a, V b) noexcept { return _mm256_mul_ps (a, b); }
inline V divide (V a, V b) noexcept { return _mm256_div_ps (a, b); }
inline V madd (V a, V b, V c) noexcept { return _mm256_fmadd_ps (a, b, c); }
inline V nmadd (V a, V b, V c) noexcept { return _mm256_fnmadd_ps (a, b, c); }
inline V minimum (V a, V b) noexcept { return _mm256_min_ps (a, b); }   // a < b ? a : b
inline V maximum (V a, V b) noexcept { return _mm256_max_ps (a, b); }   // a > b ? a : b
inline V bitAnd (V a, V b) noexcept { return _mm256_and_ps (a, b); }
inline V bitAndNot (V a, V b) noexcept { return _mm256_andnot_ps (a, b); }   // b without the bits of a
inline V bitOr (V a, V b) noexcept { return _mm256_or_ps (a, b); }
inline V bitXor (V a, V b) noexcept { return _mm256_xor_ps (a, b); }
inline V greater (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GT_OQ); }
inline V greaterEqual (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_GE_OQ); }
inline V lessEqual (V a, V b) noexcept { return _mm256_cmp_ps (a, b, _CMP_LE_OQ); }
inline V select (V mask, V a, V b) noexcept { return _mm256_blendv_ps (b, a, mask); }
inline V swapStrips (V v) noexcept { return _mm256_permute_ps (v, _MM_SHUFFLE (2, 3, 0, 1)); }

inline VI asInts (V v) noexcept { return _mm256_castps_si256 (v); }
inline V asFloats (VI v) noexcept { return _mm256_castsi256_ps (v); }
inline VI splatInt (int v) noexcept { return _mm256_set1_epi32 (v); }
inline VI addInts (VI a, VI b) noexcept { return _mm256_add_epi32 (a, b); }
inline VI subInts (VI a, VI b) noexcept { return _mm256_sub_epi32 (a, b); }
inline VI andInts (VI a, VI b) noexcept { return _mm256_and_si256 (a, b); }
inline VI shiftRight (VI v, int bits) noexcept { return _mm256_srai_epi32 (v, bits); }
inline VI shiftLeft (VI v, int bits) noexcept { return _mm256_slli_epi32 (v, bits); }
inline V toFloats (VI v) noexcept { return _mm256_cvtepi32_ps (v); }
inline VI roundToInts (V v) noexcept { return _mm256_cvtps_epi32 (v); }

/** Frame f (0..3) of a vector, in the low lanes. */
inline F frameOf (V v, int f) noexcept
{
    const F half = f < 2 ? _mm256_castps256_ps128 (v) : _mm256_extractf128_ps (v, 1);
    return (f & 1) == 0 ? half : _mm_movehl_ps (half, half);
}

/** A vector from the low lanes of its frames. */
inline V fromFrames (const F (&frames)[framesPerVector]) noexcept
{
    return _mm256_set_m128 (_mm_movelh_ps (frames[2], frames[3]), _mm_movelh_ps (frames[0], frames[1]));
}

inline D madd (D a, D b, D c) noexcept { return _mm_fmadd_pd (a, b, c); }
inline D nmadd (D a, D b, D c) noexcept { return _mm_fnmadd_pd (a, b, c); }
#else
// Eight floats as two SSE2 vectors, four frames as in the AVX2 build: two independent halves for
// every operation, which gives the processor more to do while a long chain of ln or exp waits.
struct V { __m128 lo, hi; };
struct VI { __m128i lo, hi; };
constexpr int framesPerVector = 4;

// Each operation calls its intrinsic by name: an intrinsic has no body of its own to point to
// (an unoptimised build cannot pass one as a function).
inline V splat (float v) noexcept { return { _mm_set1_ps (v), _mm_set1_ps (v) }; }
inline V lanes (float strip0, float strip1) noexcept { const __m128 x = _mm_setr_ps (strip0, strip1, strip0, strip1); return { x, x }; }
inline V load (const float* p) noexcept { return { _mm_load_ps (p), _mm_load_ps (p + 4) }; }
inline void store (float* p, V v) noexcept { _mm_store_ps (p, v.lo); _mm_store_ps (p + 4, v.hi); }
inline V loadUnaligned (const float* p) noexcept { return { _mm_loadu_ps (p), _mm_loadu_ps (p + 4) }; }
inline void storeUnaligned (float* p, V v) noexcept { _mm_storeu_ps (p, v.lo); _mm_storeu_ps (p + 4, v.hi); }
inline V add (V a, V b) noexcept { return { _mm_add_ps (a.lo, b.lo), _mm_add_ps (a.hi, b.hi) }; }
inline V sub (V a, V b) noexcept { return { _mm_sub_ps (a.lo, b.lo), _mm_sub_ps (a.hi, b.hi) }; }
inline V mul (V a, V b) noexcept { return { _mm_mul_ps (a.lo, b.lo), _mm_mul_ps (a.hi, b.hi) }; }
inline V divide (V a, V b) noexcept { return { _mm_div_ps (a.lo, b.lo), _mm_div_ps (a.hi, b.hi) }; }
inline V madd (V a, V b, V c) noexcept { return add (mul (a, b), c); }
inline V nmadd (V a, V b, V c) noexcept { return sub (c, mul (a, b)); }
inline V minimum (V a, V b) noexcept { return { _mm_min_ps (a.lo, b.lo), _mm_min_ps (a.hi, b.hi) }; }
inline V maximum (V a, V b) noexcept { return { _mm_max_ps (a.lo, b.lo), _mm_max_ps (a.hi, b.hi) }; }
inline V bitAnd (V a, V b) noexcept { return { _mm_and_ps (a.lo, b.lo), _mm_and_ps (a.hi, b.hi) }; }
inline V bitAndNot (V a, V b) noexcept { return { _mm_andnot_ps (a.lo, b.lo), _mm_andnot_ps (a.hi, b.hi) }; }
inline V bitOr (V a, V b) noexcept { return { _mm_or_ps (a.lo, b.lo), _mm_or_ps (a.hi, b.hi) }; }
inline V bitXor (V a, V b) noexcept { return { _mm_xor_ps (a.lo, b.lo), _mm_xor_ps (a.hi, b.hi) }; }
inline V greater (V a, V b) noexcept { return { _mm_cmpgt_ps (a.lo, b.lo), _mm_cmpgt_ps (a.hi, b.hi) }; }
inline V greaterEqual (V a, V b) noexcept { return { _mm_cmpge_ps (a.lo, b.lo), _mm_cmpge_ps (a.hi, b.hi) }; }
inline V lessEqual (V a, V b) noexcept { return { _mm_cmple_ps (a.lo, b.lo), _mm_cmple_ps (a.hi, b.hi) }; }
inline V select (V mask, V a, V b) noexcept { return bitOr (bitAnd (mask, a), bitAndNot (mask, b)); }
inline V swapStrips (V v) noexcept { return { _mm_shuffle_ps (v.lo, v.lo, _MM_SHUFFLE (2, 3, 0, 1)), _mm_shuffle_ps (v.hi, v.hi, _MM_SHUFFLE (2, 3, 0, 1)) }; }

inline VI asInts (V v) noexcept { return { _mm_castps_si128 (v.lo), _mm_castps_si128 (v.hi) }; }
inline V asFloats (VI v) noexcept { return { _mm_castsi128_ps (v.lo), _mm_castsi128_ps (v.hi) }; }
inline VI splatInt (int v) noexcept { return { _mm_set1_epi32 (v), _mm_set1_epi32 (v) }; }
inline VI addInts (VI a, VI b) noexcept { return { _mm_add_epi32 (a.lo, b.lo), _mm_add_epi32 (a.hi, b.hi) }; }
inline VI subInts (VI a, VI b) noexcept { return { _mm_sub_epi32 (a.lo, b.lo), _mm_sub_epi32 (a.hi, b.hi) }; }
inline VI andInts (VI a, VI b) noexcept { return { _mm_and_si128 (a.lo, b.lo), _mm_and_si128 (a.hi, b.hi) }; }
inline VI shiftRight (VI v, int bits) noexcept { return { _mm_srai_epi32 (v.lo, bits), _mm_srai_epi32 (v.hi, bits) }; }
inline VI shiftLeft (VI v, int bits) noexcept { return { _mm_slli_epi32 (v.lo, bits), _mm_slli_epi32 (v.hi, bits) }; }
inline V toFloats (VI v) noexcept { return { _mm_cvtepi32_ps (v.lo), _mm_cvtepi32_ps (v.hi) }; }
inline VI roundToInts (V v) noexcept { return { _mm_cvtps_epi32 (v.lo), _mm_cvtps_epi32 (v.hi) }; }

inline F frameOf (V v, int f) noexcept
{
    const F half = f < 2 ? v.lo : v.hi;
    return (f & 1) == 0 ? half : _mm_movehl_ps (half, half);
}

inline V fromFrames (const F (&frames)[framesPerVector]) noexcept
{
    return { _mm_movelh_ps (frames[0], frames[1]), _mm_movelh_ps (frames[2], frames[3]) };
}

inline D madd (D a, D b, D c) noexcept { return _mm_add_pd (_mm_mul_pd (a, b), c); }
inline D nmadd (D a, D b, D c) noexcept { return _mm_sub_pd (c, _mm_mul_pd (a, b)); }
#endif

// Frame operations.
inline F add (F a, F b) noexcept { return _mm_add_ps (a, b); }
inline F sub (F a, F b) noexcept { return _mm_sub_ps (a, b); }
inline F mul (F a, F b) noexcept { return _mm_mul_ps (a, b); }
inline F maximum (F a, F b) noexcept { return _mm_max_ps (a, b); }
inline F greater (F a, F b) noexcept { return _mm_cmpgt_ps (a, b); }
inline F select (F mask, F a, F b) noexcept { return _mm_or_ps (_mm_and_ps (mask, a), _mm_andnot_ps (mask, b)); }

inline D add (D a, D b) noexcept { return _mm_add_pd (a, b); }
inline D sub (D a, D b) noexcept { return _mm_sub_pd (a, b); }
inline D mul (D a, D b) noexcept { return _mm_mul_pd (a, b); }

inline V absolute (V v) noexcept { return bitAndNot (splat (-0.0f), v); }
inline V laneMask (bool strip0, bool strip1) noexcept   // all bits set in the lanes of a strip whose flag is set
{
    const int m0 = strip0 ? -1 : 0, m1 = strip1 ? -1 : 0;
   #if TEMBRA_KERNEL_AVX2
    return _mm256_castsi256_ps (_mm256_setr_epi32 (m0, m1, m0, m1, m0, m1, m0, m1));
   #else
    const __m128 half = _mm_castsi128_ps (_mm_setr_epi32 (m0, m1, m0, m1));
    return { half, half };
   #endif
}

inline D select (D mask, D a, D b) noexcept { return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b)); }
inline D pairOf (double strip0, double strip1) noexcept { return _mm_setr_pd (strip0, strip1); }
inline D laneMaskD (bool strip0, bool strip1) noexcept { return _mm_castsi128_pd (_mm_set_epi64x (strip1 ? -1 : 0, strip0 ? -1 : 0)); }

inline F loadFrame (const float* p) noexcept { return _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (p))); }
inline void storeFrame (float* p, F v) noexcept { _mm_store_sd (reinterpret_cast<double*> (p), _mm_castps_pd (v)); }
inline F frameOf (float strip0, float strip1) noexcept { return _mm_setr_ps (strip0, strip1, 0.0f, 0.0f); }
inline float lane0 (F v) noexcept { return _mm_cvtss_f32 (v); }
inline float lane1 (F v) noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, _MM_SHUFFLE (1, 1, 1, 1))); }

/** e^x for finite x, within 1.5e-7 of it relative to it; x is clamped to -87..88, where e^x is a
    normal float. x = n ln 2 + r with |r| <= ln 2 / 2 (ln 2 in two parts, so that n ln 2 is exact),
    then e^x = 2^n (1 + r + r^2 p (r)) with p of degree 5, evaluated in pairs of terms so that few
    steps wait for each other. */
inline V exp (V x) noexcept
{
    x = minimum (maximum (x, splat (-87.0f)), splat (88.0f));
    const VI n = roundToInts (mul (x, splat (1.44269504f)));
    const V nf = toFloats (n);
    const V r = madd (nf, splat (2.12194440e-4f), nmadd (nf, splat (0.693359375f), x));
    const V r2 = mul (r, r);

    const V p01 = madd (splat (1.6666665459e-1f), r, splat (5.0000001201e-1f));
    const V p23 = madd (splat (8.3334519073e-3f), r, splat (4.1665795894e-2f));
    const V p45 = madd (splat (1.9875691500e-4f), r, splat (1.3981999507e-3f));
    const V p = madd (madd (p45, r2, p23), r2, p01);
    const V er = add (madd (p, r2, r), splat (1.0f));
    return mul (er, asFloats (shiftLeft (addInts (n, splatInt (127)), 23)));
}

/** ln x for positive normal x, within 2e-7 of it relative to the larger of 1 and |ln x|; ln 1 is 0.
    x = 2^k m with m in sqrt(1/2)..sqrt(2), then ln m = 2 atanh s with s = (m - 1) / (m + 1),
    |s| <= 0.172: 2s (1 + s^2/3 + s^4/5 + s^6/7 + s^8/9), and k ln 2 in two parts. */
inline V log (V x) noexcept
{
    const VI offset = subInts (asInts (x), splatInt (0x3f3504f3));   // sqrt(1/2)
    const V k = toFloats (shiftRight (offset, 23));
    const V m = asFloats (subInts (asInts (x), andInts (offset, splatInt ((int) 0xff800000u))));

    const V one = splat (1.0f);
    const V s = divide (sub (m, one), add (m, one));
    const V z = mul (s, s);
    const V p = madd (madd (splat (2.0f / 9.0f), z, splat (2.0f / 7.0f)), mul (z, z), madd (splat (2.0f / 5.0f), z, splat (2.0f / 3.0f)));
    const V lnm = madd (mul (s, z), p, add (s, s));
    return madd (k, splat (0.693359375f), madd (k, splat (-2.12194440e-4f), lnm));
}
