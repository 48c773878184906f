// The passes of the block form, written once against the operations of UnitKernelLanes.inl and
// compiled for each width (see there). They compute what CompressorUnit::processSample computes,
// rounded otherwise here and there (exp and ln within about a unit in the last place of the
// library's, quotients taken as products, sums regrouped so that fewer steps wait for each other,
// and in the AVX2 build fused multiply-adds, madd and nmadd): the output stays within 1e-5 of
// processSample's. The float one-poles (the crest followers) keep processSample's operations
// exactly: at 16 times a high rate each step rounds by more than it moves them, so any other
// rounding would lead them elsewhere. The envelopes, the drive low-pass and the filter sections
// run in double, one frame after the other, both strips in the two lanes of a vector; everything
// else takes framesPerVector frames at a time.

/** The static gain reduction of every frame of the run: key levels in dB, linked, the crest
    followers and the shifts of breathe, the knee curve or the soft curve. */
template <bool withBreathe, bool withSoftCurve>
void computeTargets (GainRun& r) noexcept
{
    const int n = r.frames;
    const V zero = splat (0.0f), one = splat (1.0f), half = splat (0.5f), twelve = splat (12.0f);
    const V floor = splat (1.0e-9f);

    const V dbPerNeper = splat (unitdetail::dbPerNeper);
    const V link = splat (r.link);
    const V minusOffset = lanes (-r.thresholdOffset[0], -r.thresholdOffset[1]);
    const V slope = lanes (r.slope[0], r.slope[1]), kneeBase = lanes (r.kneeBase[0], r.kneeBase[1]);
    const V softLanes = laneMask (r.softCurve[0], r.softCurve[1]);

    // Without breathe the knee and the soft curve keep their shape for every frame.
    const V fixedWidth = maximum (kneeBase, zero);
    const V fixedHalfOverWidth = divide (half, fixedWidth);
    const V four = splat (4.0f), seven = splat (7.0f), seventh = splat (1.0f / 7.0f), eighth = splat (0.125f);
    const V ln8 = splat (2.07944155f);

    const V halfDbPerNeper = splat (0.5f * unitdetail::dbPerNeper), meanOffset = splat (1.0e-18f);
    const V three = splat (3.0f), sixth = splat (1.0f / 6.0f), minusOne = splat (-1.0f);
    const F peakRelease = _mm_set1_ps (r.crestPeakRelease), meanRelease = _mm_set1_ps (r.crestMeanRelease);
    const F frameZero = _mm_setzero_ps();
    const bool followEverywhere = r.breatheEverywhere;
    F peak = frameOf (r.crestPeak[0], r.crestPeak[1]);
    F mean = frameOf (r.crestMean[0], r.crestMean[1]);

    // The crest followers of the frames from j, frame by frame where breathe is above 0. The peak
    // takes a when a is above it: (peak - a) r + a is then below a, and at least a otherwise. They
    // run a vector of frames ahead of the rest, which then starts on followers long computed.
    const auto follow = [&] (int j, V& peaks, V& means)
    {
        const V magnitude = absolute (load (r.key + 2 * j)), b = load (r.breathe + 2 * j);
        F peakFrames[framesPerVector], meanFrames[framesPerVector];

        for (int f = 0; f < framesPerVector; ++f)
        {
            if (j + f < n)
            {
                const F m = frameOf (magnitude, f);
                const F nextPeak = maximum (m, add (mul (sub (peak, m), peakRelease), m));
                const F square = mul (m, m);
                const F nextMean = add (mul (sub (mean, square), meanRelease), square);

                if (followEverywhere)
                {
                    peak = nextPeak;
                    mean = nextMean;
                }
                else
                {
                    const F on = greater (frameOf (b, f), frameZero);
                    peak = select (on, nextPeak, peak);
                    mean = select (on, nextMean, mean);
                }
            }

            peakFrames[f] = peak;
            meanFrames[f] = mean;
        }

        peaks = fromFrames (peakFrames);
        means = fromFrames (meanFrames);
    };

    V nextPeaks = zero, nextMeans = zero;

    if (withBreathe)
        follow (0, nextPeaks, nextMeans);

    for (int j = 0; j < n; j += framesPerVector)
    {
        const int t = 2 * j;

        // The key level, linked: both strips take L1 > L0 ? L1 : L0 as the louder. Linked in
        // nepers and scaled to dB with the threshold's subtraction.
        const V magnitude = absolute (load (r.key + t));
        const V level = log (maximum (magnitude, floor));
        const V levelMax = maximum (swapStrips (level), level);
        V a = madd (dbPerNeper, madd (sub (levelMax, level), link, level), sub (minusOffset, load (r.threshold + t)));
        V w = fixedWidth, halfOverWidth = fixedHalfOverWidth, kneeShift = zero;

        if constexpr (withBreathe)
        {
            const V b = load (r.breathe + t);
            const V peaks = nextPeaks, means = nextMeans;

            if (j + framesPerVector < n)
                follow (j + framesPerVector, nextPeaks, nextMeans);

            // The crest P - R in dB as one logarithm: 8.69 ln p - 0.5 8.69 ln m = 0.5 8.69 ln (p^2 / m).
            // Where breathe is 0 the shifts it scales are 0.
            const V p = maximum (peaks, floor);
            const V m = maximum (add (means, meanOffset), floor);
            const V crestDb = mul (halfDbPerNeper, log (divide (mul (p, p), m)));
            const V crest = minimum (maximum (mul (sub (crestDb, twelve), sixth), minusOne), one);
            kneeShift = mul (mul (twelve, b), crest);
            a = nmadd (mul (three, b), maximum (crest, zero), a);
            w = maximum (add (kneeBase, kneeShift), zero);
            halfOverWidth = divide (half, w);
        }

        // The knee: 0 below it, slope (a + w/2)^2 / 2w inside, slope a above; without width, hard.
        const V twoA = add (a, a);
        const V linear = mul (slope, a);
        const V hard = bitAnd (greater (a, zero), linear);
        const V mid = madd (w, half, a);
        const V inside = mul (mul (mid, mid), mul (slope, halfOverWidth));
        const V knee = bitAndNot (lessEqual (twoA, sub (zero, w)), select (greaterEqual (twoA, w), linear, inside));
        V target = select (lessEqual (w, zero), hard, knee);

        if constexpr (withSoftCurve)
        {
            // d = max (shift + 12, 4) and e = 7 / d: a - ln (1 + e a) / e up to d, 8:1 above.
            const V d = maximum (add (kneeShift, twelve), four);
            const V e = divide (seven, d), inverseE = mul (d, seventh);
            const V below = nmadd (log (madd (e, a, one)), inverseE, a);
            const V above = sub (a, madd (ln8, inverseE, mul (sub (a, d), eighth)));
            const V softValue = bitAndNot (lessEqual (a, zero), select (lessEqual (a, d), below, above));
            target = select (softLanes, softValue, target);
        }

        store (r.target + t, target);
    }

    _mm_store_ss (&r.crestPeak[0], peak); r.crestPeak[1] = lane1 (peak);
    _mm_store_ss (&r.crestMean[0], mean); r.crestMean[1] = lane1 (mean);
}

/** The envelope, the automatic release's second stage and the drive low-pass, frame by frame. */
void followEnvelopes (GainRun& r) noexcept
{
    D envelope = pairOf (r.envelope[0], r.envelope[1]);
    D autoEnvelope = pairOf (r.autoEnvelope[0], r.autoEnvelope[1]);
    const D attack = pairOf (r.attack[0], r.attack[1]), release = pairOf (r.release[0], r.release[1]);
    const D fast = pairOf (r.autoFast[0], r.autoFast[1]), slow = pairOf (r.autoSlow[0], r.autoSlow[1]);
    const D one = _mm_set1_pd (1.0);
    const D attackRest = sub (one, attack), releaseRest = sub (one, release);
    const D fastRest = sub (one, fast), slowRest = sub (one, slow);
    const D autoRelease = laneMaskD (r.autoRelease[0], r.autoRelease[1]);
    const bool allAuto = r.autoRelease[0] && r.autoRelease[1];
    F reduction = frameOf (r.gainReduction[0], r.gainReduction[1]);
    D lowpass = pairOf (r.driveLowpass[0], r.driveLowpass[1]);
    const D lowpassCoefficient = _mm_set1_pd (r.lowpassCoefficient), lowpassRest = sub (one, lowpassCoefficient);

    for (int j = 0; j < r.frames; ++j)
    {
        // A step (e - g) k + g is e k + g (1 - k): only the product and sum with e waits for the
        // last step. The attack is faster than the release and the second stage's fast coefficient
        // smaller than its slow one (CompressorUnit makes sure): of the two steps, the one with the
        // coefficient that processSample picks (the attack while g is above e) is then the larger.
        const D g = _mm_cvtps_pd (loadFrame (r.target + 2 * j));
        envelope = _mm_max_pd (madd (envelope, attack, mul (g, attackRest)), madd (envelope, release, mul (g, releaseRest)));
        const D follower = _mm_max_pd (madd (autoEnvelope, fast, mul (envelope, fastRest)), madd (autoEnvelope, slow, mul (envelope, slowRest)));

        if (allAuto)
        {
            autoEnvelope = follower;
            reduction = _mm_cvtpd_ps (_mm_max_pd (autoEnvelope, envelope));   // autoEnvelope > envelope ? autoEnvelope : envelope
        }
        else
        {
            autoEnvelope = select (autoRelease, follower, autoEnvelope);
            reduction = _mm_cvtpd_ps (select (autoRelease, _mm_max_pd (autoEnvelope, envelope), envelope));
        }

        storeFrame (r.reduction + 2 * j, reduction);

        // (x - lp) k + lp as lp (1 - k) + x k: in double the regrouping changes nothing audible,
        // and the step waits for one product and sum instead of three operations.
        lowpass = madd (lowpass, lowpassRest, mul (_mm_cvtps_pd (loadFrame (r.input + 2 * j)), lowpassCoefficient));
        storeFrame (r.lowpass + 2 * j, _mm_cvtpd_ps (lowpass));
    }

    _mm_storel_pd (&r.envelope[0], envelope); _mm_storeh_pd (&r.envelope[1], envelope);
    _mm_storel_pd (&r.autoEnvelope[0], autoEnvelope); _mm_storeh_pd (&r.autoEnvelope[1], autoEnvelope);
    r.gainReduction[0] = lane0 (reduction); r.gainReduction[1] = lane1 (reduction);
    _mm_storel_pd (&r.driveLowpass[0], lowpass); _mm_storeh_pd (&r.driveLowpass[1], lowpass);
}

/** VCA, colour and heat: y = 10^((m - gr)/20) (x - drive lp^3), then
    y + second (1 + 0.12 gr)(1 + 0.03 m) e^2 - third (1 + 0.06 gr) e^3 with e = y clamped to 4, then the
    Heat clipper where it acts. */
void shape (GainRun& r) noexcept
{
    const V zero = splat (0.0f), one = splat (1.0f), half = splat (0.5f);
    const V nepersPerDb = splat (unitdetail::nepersPerDb), sign = splat (-0.0f);
    const V driveTerm = splat (r.driveTerm);
    const V second = lanes (r.second[0], r.second[1]), third = lanes (r.third[0], r.third[1]);
    const V four = splat (4.0f), minusFour = splat (-4.0f);
    const V c012 = splat (0.12f), c003 = splat (0.03f), c006 = splat (0.06f);
    const V five = splat (5.0f), tenth = splat (0.1f);

    for (int j = 0; j < r.frames; j += framesPerVector)
    {
        const int t = 2 * j;
        const V gr = load (r.reduction + t);
        const V x = load (r.input + t);
        const V lp = load (r.lowpass + t);
        const V m = load (r.makeup + t);
        const V y = mul (exp (mul (sub (m, gr), nepersPerDb)), nmadd (driveTerm, mul (mul (lp, lp), lp), x));

        if (r.wantDelta)
            store (r.delta + t, mul (sub (one, exp (mul (bitXor (sign, gr), nepersPerDb))), x));

        const V e = minimum (maximum (y, minusFour), four);
        const V e2 = mul (e, e);
        V f = nmadd (mul (third, madd (c006, gr, one)), mul (e2, e),
                     madd (mul (mul (second, madd (c012, gr, one)), madd (c003, m, one)), e2, y));

        if (r.heatOn)
        {
            const V heat = load (r.heat + t);
            const V magnitude = absolute (f);
            const V clip = bitAnd (greater (heat, zero), greater (magnitude, half));
            const V h = minimum (magnitude, five);
            const V soft = nmadd (mul (tenth, sub (h, half)), sub (h, half), h);
            const V signedSoft = bitOr (bitAndNot (sign, soft), bitAnd (sign, f));
            f = select (clip, madd (sub (signedSoft, f), heat, f), f);
        }

        store (r.shaped + t, f);
    }
}

void gainPass (GainRun& r) noexcept
{
    const bool softCurve = r.softCurve[0] || r.softCurve[1];

    if (r.breatheOn)
    {
        if (softCurve) computeTargets<true, true> (r);
        else           computeTargets<true, false> (r);
    }
    else
    {
        if (softCurve) computeTargets<false, true> (r);
        else           computeTargets<false, false> (r);
    }

    followEnvelopes (r);
    shape (r);
}

/** The sections of both strips, coefficients and state in the two lanes of a double vector. */
struct SectionLanes
{
    D b0, c1, c2, a1, a2, z1, z2;

    void loadFrom (const Biquad& s0, const Biquad& s1) noexcept
    {
        b0 = pairOf (s0.b0, s1.b0);
        a1 = pairOf (s0.a1, s1.a1); a2 = pairOf (s0.a2, s1.a2);
        c1 = pairOf (s0.b1 - s0.a1 * s0.b0, s1.b1 - s1.a1 * s1.b0);
        c2 = pairOf (s0.b2 - s0.a2 * s0.b0, s1.b2 - s1.a2 * s1.b0);
        z1 = pairOf (s0.z1, s1.z1); z2 = pairOf (s0.z2, s1.z2);
    }

    void storeState (Biquad& s0, Biquad& s1) const noexcept
    {
        _mm_storel_pd (&s0.z1, z1); _mm_storeh_pd (&s1.z1, z1);
        _mm_storel_pd (&s0.z2, z2); _mm_storeh_pd (&s1.z2, z2);
    }

    // Transposed direct form II, y = b0 x + z1; z1 = b1 x - a1 y + z2; z2 = b2 x - a2 y, with y put
    // into the updates: z1 = (b1 - a1 b0) x + z2 - a1 z1 and z2 = (b2 - a2 b0) x - a2 z1. The same
    // states, but a state now waits for one product and sum of the other instead of three.
    D process (D x) noexcept
    {
        const D y = madd (b0, x, z1);
        const D next1 = nmadd (a1, z1, madd (c1, x, z2));
        z2 = nmadd (a2, z1, mul (c2, x));
        z1 = next1;
        return y;
    }
};

template <int count>
void filterFrames (FilterRun& r) noexcept
{
    SectionLanes sections[std::size_t (count)];

    for (int i = 0; i < count; ++i)
        sections[i].loadFrom (*r.strip0[i], *r.strip1[i]);

    const F trim = frameOf (r.trim[0], r.trim[1]);

    for (int j = r.first; j < r.frames; ++j)
    {
        D f = _mm_cvtps_pd (loadFrame (r.shaped + 2 * j));

        for (int i = 0; i < count; ++i)
            f = sections[i].process (f);

        storeFrame (r.shaped + 2 * j, mul (_mm_cvtpd_ps (f), trim));
    }

    for (int i = 0; i < count; ++i)
        sections[i].storeState (*r.strip0[i], *r.strip1[i]);
}

void filterPass (FilterRun& r) noexcept
{
    switch (r.sections)
    {
        case 1: filterFrames<1> (r); break;
        case 2: filterFrames<2> (r); break;
        case 3: filterFrames<3> (r); break;
        case 4: filterFrames<4> (r); break;
        case 5: filterFrames<5> (r); break;
        default: break;
    }
}

void expInPlace (float* values, int count) noexcept
{
    for (int i = 0; i < count; i += 2 * framesPerVector)
        storeUnaligned (values + i, exp (loadUnaligned (values + i)));
}

void logInPlace (float* values, int count) noexcept
{
    for (int i = 0; i < count; i += 2 * framesPerVector)
        storeUnaligned (values + i, log (loadUnaligned (values + i)));
}
