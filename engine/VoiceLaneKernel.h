// The voices' sample loop over vector lanes, written once for every instruction set.
//
// Included only inside an anonymous namespace of a vector translation unit, after that unit has
// defined VELUN_LANE_TARGET (its function attribute) and a vector type V with:
//   V::width; V::D (doubles) and V::F (as many floats) with the operations used below, all
//   (V::lanes builds a vector from values just written one by one, in registers: a vector load
//   of them would wait for the separate stores to land)
//   force-inlined and marked with VELUN_LANE_TARGET.
// Everything here is a template or local to that unit, so no copy compiled for one instruction
// set can be linked in place of another.

#if defined (__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wsign-conversion"   // lane indices into the small lane arrays
#endif

/** Two vectors stepped side by side as one of twice the width: the voices' sample chains wait
    on their own previous samples, so two independent sets of lanes fill each other's waits.
*/
template <typename V>
struct Twice
{
    static constexpr int width = 2 * V::width;
    struct D { typename V::D lo, hi; };
    struct F { typename V::F lo, hi; };

    VELUN_LANE_TARGET static VELUN_LANE_INLINE D set1 (double x)        { return { V::set1 (x), V::set1 (x) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D zero()                 { return { V::zero(), V::zero() }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D add (D a, D b)         { return { V::add (a.lo, b.lo), V::add (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D sub (D a, D b)         { return { V::sub (a.lo, b.lo), V::sub (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D mul (D a, D b)         { return { V::mul (a.lo, b.lo), V::mul (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D div (D a, D b)         { return { V::div (a.lo, b.lo), V::div (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D lt (D a, D b)          { return { V::lt (a.lo, b.lo), V::lt (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D gt (D a, D b)          { return { V::gt (a.lo, b.lo), V::gt (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D ge (D a, D b)          { return { V::ge (a.lo, b.lo), V::ge (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D andMask (D a, D b)     { return { V::andMask (a.lo, b.lo), V::andMask (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D andNot (D a, D b)      { return { V::andNot (a.lo, b.lo), V::andNot (a.hi, b.hi) }; }

    VELUN_LANE_TARGET static VELUN_LANE_INLINE D select (D mask, D a, D b)
    {
        return { V::select (mask.lo, a.lo, b.lo), V::select (mask.hi, a.hi, b.hi) };
    }

    VELUN_LANE_TARGET static VELUN_LANE_INLINE bool any (D mask)        { return V::any (mask.lo) || V::any (mask.hi); }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE bool all (D mask)        { return V::all (mask.lo) && V::all (mask.hi); }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D load (const double* x) { return { V::load (x), V::load (x + V::width) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D lanes (const double* x) { return { V::lanes (x), V::lanes (x + V::width) }; }

    VELUN_LANE_TARGET static VELUN_LANE_INLINE void store (double* x, D a)
    {
        V::store (x, a.lo);
        V::store (x + V::width, a.hi);
    }

    static bool laneIsSet (const double* storedMask, int lane)          { return V::laneIsSet (storedMask, lane); }

    VELUN_LANE_TARGET static VELUN_LANE_INLINE void truncate (int* out, D a)
    {
        V::truncate (out, a.lo);
        V::truncate (out + V::width, a.hi);
    }

    VELUN_LANE_TARGET static VELUN_LANE_INLINE D fromInts (const int* x) { return { V::fromInts (x), V::fromInts (x + V::width) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE F toFloat (D a)          { return { V::toFloat (a.lo), V::toFloat (a.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D toDouble (F a)         { return { V::toDouble (a.lo), V::toDouble (a.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE F set1F (float x)        { return { V::set1F (x), V::set1F (x) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE F addF (F a, F b)        { return { V::addF (a.lo, b.lo), V::addF (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE F subF (F a, F b)        { return { V::subF (a.lo, b.lo), V::subF (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE F mulF (F a, F b)        { return { V::mulF (a.lo, b.lo), V::mulF (a.hi, b.hi) }; }

    VELUN_LANE_TARGET static VELUN_LANE_INLINE void storeFloat (float* x, F a)
    {
        V::storeFloat (x, a.lo);
        V::storeFloat (x + V::width, a.hi);
    }
};

template <typename V>
VELUN_LANE_TARGET inline typename V::D polyBlepLanes (typename V::D t, typename V::D dt)
{
    using D = typename V::D;
    const auto one = V::set1 (1.0);
    const auto two = V::set1 (2.0);

    // t < dt: x = t / dt, x + x - x * x - 1; else t > 1 - dt: x = (t - 1) / dt, x * x + 2x + 1; else 0
    const auto early = V::lt (t, dt);
    const auto late = V::andNot (early, V::gt (t, V::sub (one, dt)));

    const auto x1 = V::div (t, dt);
    const D v1 = V::sub (V::sub (V::add (x1, x1), V::mul (x1, x1)), one);
    const auto x2 = V::div (V::sub (t, one), dt);
    const D v2 = V::add (V::add (V::mul (x2, x2), V::mul (two, x2)), one);

    return V::select (early, v1, V::select (late, v2, V::zero()));
}

template <typename V>
VELUN_LANE_TARGET inline double readLaneTable (const double* table, int length, int index)
{
    return table != nullptr && index >= 0 && index < length ? table[index] : 0.0;
}

/** One layer's oscillator sample for every lane, as WaveTableOscillator::nextSample gives it. */
template <typename V>
VELUN_LANE_TARGET inline typename V::D oscillatorLanes (VoiceLaneLayer* const* layers, int wave, int k,
                                                       typename V::D frequencyHz, typename V::D syncRatio,
                                                       typename V::D& phase, typename V::D& masterPhase,
                                                       typename V::D& increment, typename V::D& syncLength,
                                                       typename V::D tableSize, typename V::D sampleRate)
{
    using D = typename V::D;
    constexpr int W = V::width;

    syncLength = V::mul (syncRatio, tableSize);
    increment = V::div (V::mul (frequencyHz, tableSize), sampleRate);

    masterPhase = V::add (masterPhase, increment);
    phase = V::add (phase, increment);

    // hard sync is rare: the lanes that need it take the scalar fmod
    const auto wraps = V::ge (masterPhase, syncLength);

    if (V::any (wraps))
    {
        double mp[W], ph[W], sl[W], ts[W], wr[W];
        V::store (mp, masterPhase);
        V::store (ph, phase);
        V::store (sl, syncLength);
        V::store (ts, tableSize);
        V::store (wr, wraps);

        for (int lane = 0; lane < W; ++lane)
        {
            if (V::laneIsSet (wr, lane))
            {
                mp[lane] = std::fmod (mp[lane], sl[lane]);
                ph[lane] = std::fmod (mp[lane], ts[lane]);
            }
        }

        masterPhase = V::load (mp);
        phase = V::load (ph);
    }

    masterPhase = V::select (V::lt (masterPhase, V::zero()), V::add (masterPhase, syncLength), masterPhase);

    const auto above = V::ge (phase, tableSize);
    const auto below = V::andNot (above, V::lt (phase, V::zero()));
    phase = V::select (above, V::sub (phase, tableSize), V::select (below, V::add (phase, tableSize), phase));

    if (wave == 4)
    {
        double n[W];

        for (int lane = 0; lane < W; ++lane)
            n[lane] = layers[lane]->noise[k];

        return V::lanes (n);
    }

    if (wave < 0 || wave > 3)
        return V::zero();

    // NaN, or a phase too far out to be truncated to an int, reads as silence
    const auto inRange = V::andMask (V::gt (phase, V::set1 (-2147483648.0)), V::lt (phase, V::set1 (2147483647.0)));
    const auto safePhase = V::select (inRange, phase, V::zero());
    int index[W];
    V::truncate (index, safePhase);
    const auto t = V::mul (safePhase, V::set1 (1.0 / 1024.0));

    double value[W];
    D result;

    switch (wave)
    {
        case 1:
        {
            for (int lane = 0; lane < W; ++lane)
                value[lane] = readLaneTable<V> (layers[lane]->saw, layers[lane]->tableLength, index[lane]);

            const auto dt = V::mul (increment, V::set1 (1.0 / 1024.0));
            result = V::sub (V::lanes (value), polyBlepLanes<V> (t, dt));
            break;
        }

        case 3:
        {
            for (int lane = 0; lane < W; ++lane)
                value[lane] = readLaneTable<V> (layers[lane]->square, layers[lane]->tableLength, index[lane]);

            const auto dt = V::mul (increment, V::set1 (1.0 / 1024.0));
            const auto halfCycleLater = V::add (t, V::set1 (0.5));
            const auto usual = V::andMask (V::ge (halfCycleLater, V::zero()), V::lt (halfCycleLater, V::set1 (2.0)));
            auto shifted = V::select (V::ge (halfCycleLater, V::set1 (1.0)), V::sub (halfCycleLater, V::set1 (1.0)),
                                      halfCycleLater);

            // a phase outside the table: fmod, lane by lane
            if (! V::all (usual))
            {
                double h[W], s[W], u[W];
                V::store (h, halfCycleLater);
                V::store (s, shifted);
                V::store (u, usual);

                for (int lane = 0; lane < W; ++lane)
                    if (! V::laneIsSet (u, lane))
                        s[lane] = std::fmod (h[lane], 1.0);

                shifted = V::load (s);
            }

            result = V::sub (V::add (V::lanes (value), polyBlepLanes<V> (t, dt)), polyBlepLanes<V> (shifted, dt));
            break;
        }

        default:
        {
            // sine and triangle: single-precision interpolation between neighbours
            double a[W], b[W];

            for (int lane = 0; lane < W; ++lane)
            {
                const auto* table = wave == 0 ? layers[lane]->sine : layers[lane]->triangle;
                const auto length = layers[lane]->tableLength;
                a[lane] = readLaneTable<V> (table, length, index[lane]);
                b[lane] = readLaneTable<V> (table, length, (index[lane] + 1) & 1023);
            }

            const auto frac = V::toFloat (V::sub (safePhase, V::fromInts (index)));
            const auto fa = V::toFloat (V::lanes (a));
            const auto fb = V::toFloat (V::lanes (b));
            const auto mixed = V::addF (V::mulF (V::subF (V::set1F (1.0f), frac), fa), V::mulF (frac, fb));
            result = V::toDouble (mixed);
            break;
        }
    }

    return V::select (inRange, result, V::zero());
}

/** Renders numSamples samples of V::width lanes into each lane's output, and writes the
    oscillator and filter state back.
*/
template <typename V>
VELUN_LANE_TARGET inline void renderLanes (VoiceLane* const* lanes, const VoiceLaneSettings& settings, int numSamples)
{
    using D = typename V::D;
    constexpr int W = V::width;

    VoiceLaneLayer* layers0[W];
    VoiceLaneLayer* layers1[W];
    double fmValues[W], ringValues[W], ringComplementValues[W], upperValues[W], lowerValues[W];

    for (int lane = 0; lane < W; ++lane)
    {
        layers0[lane] = &lanes[lane]->layers[0];
        layers1[lane] = &lanes[lane]->layers[1];
        fmValues[lane] = lanes[lane]->fm;
        ringValues[lane] = lanes[lane]->ring;
        ringComplementValues[lane] = lanes[lane]->ringComplement;
        upperValues[lane] = lanes[lane]->upperBound;
        lowerValues[lane] = lanes[lane]->lowerBound;
    }

    VoiceLaneLayer* const* layerLanes[2] = { layers0, layers1 };

    const auto fm = V::load (fmValues);
    const auto ring = V::load (ringValues);
    const auto ringComplement = V::load (ringComplementValues);
    const auto upperBound = V::load (upperValues);
    const auto lowerBound = V::load (lowerValues);
    const auto tableSize = V::set1 (1024.0);

    D pitch[2], velocityFactor[2], levelFactor[2], sampleRate[2];
    D phase[2], masterPhase[2], increment[2], syncLength[2], s1[2], s2[2], s3[2], s4[2];

    for (int layer = 0; layer < 2; ++layer)
    {
        double x[12][W];

        for (int lane = 0; lane < W; ++lane)
        {
            const auto& l = lanes[lane]->layers[layer];
            x[0][lane] = l.pitch;
            x[1][lane] = l.velocityFactor;
            x[2][lane] = l.levelFactor;
            x[3][lane] = l.sampleRate;
            x[4][lane] = l.phase;
            x[5][lane] = l.masterPhase;
            x[6][lane] = l.increment;
            x[7][lane] = l.syncLength;
            x[8][lane] = l.stage1;
            x[9][lane] = l.stage2;
            x[10][lane] = l.stage3;
            x[11][lane] = l.stage4;
        }

        pitch[layer] = V::load (x[0]);
        velocityFactor[layer] = V::load (x[1]);
        levelFactor[layer] = V::load (x[2]);
        sampleRate[layer] = V::load (x[3]);
        phase[layer] = V::load (x[4]);
        masterPhase[layer] = V::load (x[5]);
        increment[layer] = V::load (x[6]);
        syncLength[layer] = V::load (x[7]);
        s1[layer] = V::load (x[8]);
        s2[layer] = V::load (x[9]);
        s3[layer] = V::load (x[10]);
        s4[layer] = V::load (x[11]);
    }

    for (int k = 0; k < numSamples; ++k)
    {
        D sum = V::zero();
        D previous = V::zero();

       #if defined (__GNUC__)
        #pragma GCC unroll 2   // the two layers' steps as straight code, their arrays in registers
       #endif
        for (int layer = 0; layer < 2; ++layer)
        {
            auto* const* ls = layerLanes[layer];
            double pf[W], ra[W], am[W], cu[W], fe[W];

            for (int lane = 0; lane < W; ++lane)
            {
                pf[lane] = (double) ls[lane]->pitchFrequency[k];
                ra[lane] = (double) ls[lane]->ratio[k];
                am[lane] = (double) ls[lane]->amplitude[k];
                cu[lane] = ls[lane]->cutoff[k];
                fe[lane] = ls[lane]->feedback[k];
            }

            const auto ratio = V::lanes (ra);
            const auto frequency = V::add (V::mul (V::mul (fm, previous), pitch[layer]), V::lanes (pf));
            const auto oscillatorFrequency = V::toDouble (V::toFloat (V::mul (ratio, frequency)));
            const auto o = oscillatorLanes<V> (ls, settings.waves[layer], k, oscillatorFrequency, ratio,
                                               phase[layer], masterPhase[layer], increment[layer], syncLength[layer],
                                               tableSize, sampleRate[layer]);

            auto b = V::mul (V::lanes (am), o);
            b = V::add (b, V::mul (velocityFactor[layer], b));

            auto y = V::mul (b, levelFactor[layer]);

            // the ring product ignores the layer levels
            if (layer == 1)
                y = V::add (V::mul (V::mul (V::mul (previous, b), ring), V::set1 (0.25)), V::mul (ringComplement, y));

            previous = b;

            const auto f = V::lanes (cu);
            const auto feedback = V::lanes (fe);
            s1[layer] = V::add (s1[layer], V::mul (f, V::add (V::sub (y, s1[layer]), V::mul (feedback, V::sub (s1[layer], s2[layer])))));
            s2[layer] = V::add (s2[layer], V::mul (f, V::sub (s1[layer], s2[layer])));
            s3[layer] = V::add (s3[layer], V::mul (f, V::sub (s2[layer], s3[layer])));
            s4[layer] = V::add (s4[layer], V::mul (f, V::sub (s3[layer], s4[layer])));

            D filtered;

            switch (settings.modes[layer])
            {
                case 0:  filtered = s4[layer]; break;
                case 1:  filtered = V::sub (y, s4[layer]); break;
                case 2:  filtered = V::sub (s1[layer], s4[layer]); break;
                default: filtered = V::zero(); break;
            }

            sum = V::add (sum, filtered);
        }

        // fold back once at the bounds
        const auto over = V::gt (sum, upperBound);
        const auto under = V::andNot (over, V::lt (sum, lowerBound));
        sum = V::select (over, V::sub (upperBound, V::sub (sum, upperBound)),
                         V::select (under, V::add (V::sub (lowerBound, sum), lowerBound), sum));

        float out[W];
        V::storeFloat (out, V::toFloat (sum));

        for (int lane = 0; lane < W; ++lane)
            lanes[lane]->output[k] = out[lane];
    }

    for (int layer = 0; layer < 2; ++layer)
    {
        double ph[W], mp[W], in[W], sl[W], a[W], b[W], c[W], d[W];
        V::store (ph, phase[layer]);
        V::store (mp, masterPhase[layer]);
        V::store (in, increment[layer]);
        V::store (sl, syncLength[layer]);
        V::store (a, s1[layer]);
        V::store (b, s2[layer]);
        V::store (c, s3[layer]);
        V::store (d, s4[layer]);

        for (int lane = 0; lane < W; ++lane)
        {
            auto& l = lanes[lane]->layers[layer];
            l.phase = ph[lane];
            l.masterPhase = mp[lane];
            l.increment = in[lane];
            l.syncLength = sl[lane];
            l.stage1 = a[lane];
            l.stage2 = b[lane];
            l.stage3 = c[lane];
            l.stage4 = d[lane];
        }
    }
}

#if defined (__GNUC__)
 #pragma GCC diagnostic pop
#endif
