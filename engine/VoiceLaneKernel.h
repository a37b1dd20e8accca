// The voices' sample loop over vector lanes, written once for every instruction set.
//
// Included only inside an anonymous namespace of a vector translation unit, after that unit has
// defined VELUN_LANE_TARGET (its function attribute), VELUN_LANE_WIDE_LOADS (1 where 256-bit
// loads may be used) and a vector type V with:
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

/** Two vectors stepped side by side as one of their widths together: the voices' sample chains
    wait on their own previous samples, so two independent sets of lanes fill each other's waits.
*/
template <typename V, typename U>
struct Pair
{
    using Lo = V;
    using Hi = U;
    static constexpr int width = V::width + U::width;
    struct D { typename V::D lo; typename U::D hi; };
    struct F { typename V::F lo; typename U::F hi; };

    VELUN_LANE_TARGET static VELUN_LANE_INLINE D set1 (double x)        { return { V::set1 (x), U::set1 (x) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D zero()                 { return { V::zero(), U::zero() }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D add (D a, D b)         { return { V::add (a.lo, b.lo), U::add (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D sub (D a, D b)         { return { V::sub (a.lo, b.lo), U::sub (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D mul (D a, D b)         { return { V::mul (a.lo, b.lo), U::mul (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D div (D a, D b)         { return { V::div (a.lo, b.lo), U::div (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D lt (D a, D b)          { return { V::lt (a.lo, b.lo), U::lt (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D gt (D a, D b)          { return { V::gt (a.lo, b.lo), U::gt (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D ge (D a, D b)          { return { V::ge (a.lo, b.lo), U::ge (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D andMask (D a, D b)     { return { V::andMask (a.lo, b.lo), U::andMask (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D andNot (D a, D b)      { return { V::andNot (a.lo, b.lo), U::andNot (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D orMask (D a, D b)      { return { V::orMask (a.lo, b.lo), U::orMask (a.hi, b.hi) }; }

    VELUN_LANE_TARGET static VELUN_LANE_INLINE D select (D mask, D a, D b)
    {
        return { V::select (mask.lo, a.lo, b.lo), U::select (mask.hi, a.hi, b.hi) };
    }

    // both halves tested before one branch: the tests are cheaper than a second branch
    VELUN_LANE_TARGET static VELUN_LANE_INLINE bool any (D mask)        { return V::any (mask.lo) | U::any (mask.hi); }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE bool all (D mask)        { return V::all (mask.lo) & U::all (mask.hi); }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE bool sameBits (D a, D b) { return V::sameBits (a.lo, b.lo) & U::sameBits (a.hi, b.hi); }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D load (const double* x) { return { V::load (x), U::load (x + V::width) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D lanes (const double* x) { return { V::lanes (x), U::lanes (x + V::width) }; }

    VELUN_LANE_TARGET static VELUN_LANE_INLINE void store (double* x, D a)
    {
        V::store (x, a.lo);
        U::store (x + V::width, a.hi);
    }

    static bool laneIsSet (const double* storedMask, int lane)
    {
        return lane < V::width ? V::laneIsSet (storedMask, lane) : U::laneIsSet (storedMask + V::width, lane - V::width);
    }

    VELUN_LANE_TARGET static VELUN_LANE_INLINE void truncate (int* out, D a)
    {
        V::truncate (out, a.lo);
        U::truncate (out + V::width, a.hi);
    }

    VELUN_LANE_TARGET static VELUN_LANE_INLINE D fromInts (const int* x) { return { V::fromInts (x), U::fromInts (x + V::width) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D truncated (D a)        { return { V::truncated (a.lo), U::truncated (a.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D opaque (D a)           { return { V::opaque (a.lo), U::opaque (a.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE F toFloat (D a)          { return { V::toFloat (a.lo), U::toFloat (a.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE D toDouble (F a)         { return { V::toDouble (a.lo), U::toDouble (a.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE F set1F (float x)        { return { V::set1F (x), U::set1F (x) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE F addF (F a, F b)        { return { V::addF (a.lo, b.lo), U::addF (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE F subF (F a, F b)        { return { V::subF (a.lo, b.lo), U::subF (a.hi, b.hi) }; }
    VELUN_LANE_TARGET static VELUN_LANE_INLINE F mulF (F a, F b)        { return { V::mulF (a.lo, b.lo), U::mulF (a.hi, b.hi) }; }

    VELUN_LANE_TARGET static VELUN_LANE_INLINE void storeFloat (float* x, F a)
    {
        V::storeFloat (x, a.lo);
        U::storeFloat (x + V::width, a.hi);
    }

    VELUN_LANE_TARGET static VELUN_LANE_INLINE F loadFloat (const float* x)
    {
        return { V::loadFloat (x), U::loadFloat (x + V::width) };
    }

    VELUN_LANE_TARGET static VELUN_LANE_INLINE void neighbours (const double* const* at, D& a, D& b)
    {
        V::neighbours (at, a.lo, b.lo);
        U::neighbours (at + V::width, a.hi, b.hi);
    }
};

template <typename V>
using Twice = Pair<V, V>;

/** Where a lane's t is near an edge, given oneLess = 1 - dt: where the blep may not be 0. */
template <typename V>
VELUN_LANE_TARGET VELUN_LANE_INLINE typename V::D nearAnEdge (typename V::D t, typename V::D dt, typename V::D oneLess)
{
    return V::orMask (V::lt (t, dt), V::gt (t, oneLess));
}

/** The polyBLEP in every lane, worked out in full. Called on opaque() values where the edge
    test was just made, so that the compiler works the comparisons out again in this rare path
    instead of keeping the test's masks (on the stack) for it through every sample.
*/
template <typename V>
VELUN_LANE_TARGET inline typename V::D polyBlepValues (typename V::D t, typename V::D dt)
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
VELUN_LANE_TARGET inline typename V::D polyBlepLanes (typename V::D t, typename V::D dt)
{
    // most samples are far from both edges: then the blep is 0 in every lane
    if (! V::any (nearAnEdge<V> (t, dt, V::sub (V::set1 (1.0), dt))))
        return V::zero();

    return polyBlepValues<V> (t, dt);
}

template <typename V>
VELUN_LANE_TARGET inline double readLaneTable (const double* table, int length, int index)
{
    return table != nullptr && index >= 0 && index < length ? table[index] : 0.0;
}

/** One layer's oscillator sample for every lane, as WaveTableOscillator::nextSample gives it. */
/** One layer's table for the call: the wave's table in each lane (and for sine and triangle
    its copy with the first value repeated at the end), and whether every lane has a whole
    1024-entry one, so that an index in [0, 1024) needs no check of its own.
*/
template <int W>
struct LaneTables
{
    const double* table[W];
    const double* wrapped[W];
    int length[W];
    bool whole;
};

/** Each lane's table value at its index, each read checked: for a call where some lane is
    outside its table.
*/
template <typename V>
VELUN_LANE_TARGET inline typename V::D tableLanes (const LaneTables<V::width>& tables, const int* index)
{
    double value[V::width];

    for (int lane = 0; lane < V::width; ++lane)
        value[lane] = readLaneTable<V> (tables.table[lane], tables.length[lane], index[lane]);

    return V::lanes (value);
}

/** One layer's oscillator sample for every lane from its wrapped phase, whatever the phase and
    the tables: a NaN or far-out phase, a lane outside its table, a missing table.
*/
template <typename V, int wave>
VELUN_LANE_TARGET typename V::D anyPhaseLanes (const LaneTables<V::width>& tables, typename V::D phase,
                                                typename V::D increment, typename V::D tableSize)
{
    using D = typename V::D;
    constexpr int W = V::width;

    // NaN, or a phase too far out to be truncated to an int, reads as silence
    const auto inRange = V::andMask (V::gt (phase, V::set1 (-2147483648.0)), V::lt (phase, V::set1 (2147483647.0)));
    const auto safePhase = V::select (inRange, phase, V::zero());
    int index[W];
    V::truncate (index, safePhase);
    const auto t = V::mul (safePhase, V::set1 (1.0 / 1024.0));

    // a phase in [0, 1024) truncates to an index inside a whole table
    const auto checked = ! tables.whole
                      || ! V::all (V::andMask (V::ge (safePhase, V::zero()), V::lt (safePhase, tableSize)));

    D result;

    switch (wave)
    {
        case 1:
        {
            // inside the table the saw is the formula it was written with, i * 2 / 1024 - 1
            // (the division by a power of two is the multiplication), so no lane reads it
            const auto inside = V::sub (V::mul (V::mul (V::fromInts (index), V::set1 (2.0)), V::set1 (1.0 / 1024.0)),
                                        V::set1 (1.0));
            const auto saw = checked ? tableLanes<V> (tables, index) : inside;

            const auto dt = V::mul (increment, V::set1 (1.0 / 1024.0));
            result = V::sub (saw, polyBlepLanes<V> (t, dt));
            break;
        }

        case 3:
        {
            // inside the table the square is 1 up to index 511 and -1 after, as it was written
            const auto inside = V::select (V::lt (safePhase, V::set1 (512.0)), V::set1 (1.0), V::set1 (-1.0));
            const auto square = checked ? tableLanes<V> (tables, index) : inside;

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

            result = V::sub (V::add (square, polyBlepLanes<V> (t, dt)), polyBlepLanes<V> (shifted, dt));
            break;
        }

        default:
        {
            // sine and triangle: single-precision interpolation between neighbours
            D a, b;

            if (checked)
            {
                int next[W];

                for (int lane = 0; lane < W; ++lane)
                    next[lane] = (index[lane] + 1) & 1023;

                a = tableLanes<V> (tables, index);
                b = tableLanes<V> (tables, next);
            }
            else
            {
                const double* at[W];

                for (int lane = 0; lane < W; ++lane)
                    at[lane] = tables.wrapped[lane] + index[lane];

                V::neighbours (at, a, b);
            }

            const auto frac = V::toFloat (V::sub (safePhase, V::fromInts (index)));
            const auto fa = V::toFloat (a);
            const auto fb = V::toFloat (b);
            const auto mixed = V::addF (V::mulF (V::subF (V::set1F (1.0f), frac), fa), V::mulF (frac, fb));
            result = V::toDouble (mixed);
            break;
        }
    }

    return V::select (inRange, result, V::zero());
}

/** The same sample where every lane's phase is in [0, 1024) and every table whole: no lane is
    out of range or outside its table, so none of the general read's checks can differ from
    lane to lane, and the polyBLEPs are zero unless some lane is near an edge.
*/
template <typename V, int wave>
VELUN_LANE_TARGET VELUN_LANE_INLINE typename V::D insideLanes (const LaneTables<V::width>& tables, typename V::D phase,
                                                              typename V::D increment)
{
    using D = typename V::D;
    constexpr int W = V::width;
    const auto t = V::mul (phase, V::set1 (1.0 / 1024.0));

    if constexpr (wave == 1)
    {
        const auto saw = V::sub (V::mul (V::mul (V::truncated (phase), V::set1 (2.0)), V::set1 (1.0 / 1024.0)),
                                 V::set1 (1.0));
        const auto dt = V::mul (increment, V::set1 (1.0 / 1024.0));

        // far from the edges the blep is 0 in every lane, and saw - 0 is saw
        if (! V::any (nearAnEdge<V> (t, dt, V::sub (V::set1 (1.0), dt))))
            return saw;

        return V::sub (saw, polyBlepValues<V> (V::opaque (t), V::opaque (dt)));
    }
    else if constexpr (wave == 3)
    {
        const auto square = V::select (V::lt (phase, V::set1 (512.0)), V::set1 (1.0), V::set1 (-1.0));
        const auto dt = V::mul (increment, V::set1 (1.0 / 1024.0));
        const auto halfCycleLater = V::add (t, V::set1 (0.5));
        const auto shifted = V::select (V::ge (halfCycleLater, V::set1 (1.0)), V::sub (halfCycleLater, V::set1 (1.0)),
                                        halfCycleLater);

        // both edge tests in one branch; far from them (square + 0) - 0 is square
        const auto oneLess = V::sub (V::set1 (1.0), dt);

        if (! V::any (V::orMask (nearAnEdge<V> (t, dt, oneLess), nearAnEdge<V> (shifted, dt, oneLess))))
            return square;

        const auto d = V::opaque (dt);
        return V::sub (V::add (square, polyBlepValues<V> (V::opaque (t), d)), polyBlepValues<V> (V::opaque (shifted), d));
    }
    else
    {
        int index[W];
        V::truncate (index, phase);
        const double* at[W];

        for (int lane = 0; lane < W; ++lane)
            at[lane] = tables.wrapped[lane] + index[lane];

        D a, b;
        V::neighbours (at, a, b);

        const auto frac = V::toFloat (V::sub (phase, V::fromInts (index)));
        const auto fa = V::toFloat (a);
        const auto fb = V::toFloat (b);
        const auto mixed = V::addF (V::mulF (V::subF (V::set1F (1.0f), frac), fa), V::mulF (frac, fb));
        return V::toDouble (mixed);
    }
}

template <typename V, int wave, bool pitchMoves>
VELUN_LANE_TARGET VELUN_LANE_INLINE typename V::D oscillatorLanes (const LaneTables<V::width>& tables, const double* noise,
                                                                  typename V::D frequencyHz, typename V::D syncRatio,
                                                                  typename V::D& phase, typename V::D& masterPhase,
                                                                  typename V::D& increment,
                                                                  typename V::D tableSize, typename V::D sampleRate,
                                                                  typename V::D& lastScaled, bool isFirst)
{
    constexpr int W = V::width;

    const auto syncLength = V::mul (syncRatio, tableSize);
    // a steady pitch divides once: the same bits in give the same increment (so that where the
    // pitch moves, dividing every sample gives the same increments without the test)
    const auto scaled = V::mul (frequencyHz, tableSize);

    if (pitchMoves || isFirst || ! V::sameBits (scaled, lastScaled))
    {
        increment = V::div (scaled, sampleRate);
        lastScaled = scaled;
    }

    masterPhase = V::add (masterPhase, increment);
    phase = V::add (phase, increment);

    if constexpr (wave >= 0 && wave <= 3)
    {
        // Most samples: no lane's master reaches its sync length or falls below 0, and no phase
        // leaves [0, 1024) over a whole table. Then none of the corrections below changes a lane,
        // and one test stands for all of them.
        const auto steady = V::andMask (V::andMask (V::ge (masterPhase, V::zero()), V::lt (masterPhase, syncLength)),
                                        V::andMask (V::ge (phase, V::zero()), V::lt (phase, tableSize)));

        if (tables.whole && V::all (steady))
            return insideLanes<V, wave> (tables, phase, increment);
    }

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

    if constexpr (wave == 4)
        return V::load (noise);

    if constexpr (wave < 0 || wave > 3)
        return V::zero();

    // a phase in [0, 1024) truncates to an index inside a whole table
    if (tables.whole && V::all (V::andMask (V::ge (phase, V::zero()), V::lt (phase, tableSize))))
        return insideLanes<V, wave> (tables, phase, increment);

    return anyPhaseLanes<V, wave> (tables, phase, increment, tableSize);
}

/** One layer's oscillator values, in vectors between stretches. */
template <typename V>
struct LayerLanes
{
    typename V::D pitch, velocityFactor, levelFactor, sampleRate;
    typename V::D phase, masterPhase, increment, syncLength;
};

/** Both layers' filter stages side by side, in the vector type B of twice the lanes, as
    lanePosition lays them out.
*/
template <typename B>
struct FilterLanes
{
    typename B::D s1, s2, s3, s4;
};

/** What every layer of a call shares. */
template <typename V>
struct MixLanes
{
    typename V::D fm, ring, ringComplement, upperBound, lowerBound;
};

/** One layer's runs over a stretch, sample by sample with the lanes side by side. */
struct StretchRuns
{
    const float* pitchFrequency;
    const float* ratio;
    const float* amplitude;
    const double* noise;
};

template <typename T>
struct IsPair
{
    static constexpr bool value = false;
};

template <typename V, typename U>
struct IsPair<Pair<V, U>>
{
    static constexpr bool value = true;
};

/** Where a layer's lanes lie among both layers' (as the filter stages take them): for a pair,
    both layers' lower parts side by side, then both upper parts, so that each part stays one
    aligned vector; otherwise the first layer's lanes, then the second's.
*/
template <typename V>
constexpr int lanePosition (int layer, int lane)
{
    if constexpr (IsPair<V>::value)
    {
        constexpr int lo = V::Lo::width, hi = V::Hi::width;
        return lane < lo ? layer * lo + lane : 2 * lo + layer * hi + lane - lo;
    }
    else
    {
        return layer * V::width + lane;
    }
}

/** The lanes of one layer among both layers' at x. */
template <typename V>
VELUN_LANE_TARGET VELUN_LANE_INLINE void storeLayer (double* x, int layer, typename V::D a)
{
    if constexpr (IsPair<V>::value)
    {
        V::Lo::store (x + lanePosition<V> (layer, 0), a.lo);
        V::Hi::store (x + lanePosition<V> (layer, V::Lo::width), a.hi);
    }
    else
    {
        V::store (x + lanePosition<V> (layer, 0), a);
    }
}

template <typename V>
VELUN_LANE_TARGET VELUN_LANE_INLINE typename V::D loadLayer (const double* x, int layer)
{
    if constexpr (IsPair<V>::value)
        return { V::Lo::load (x + lanePosition<V> (layer, 0)), V::Hi::load (x + lanePosition<V> (layer, V::Lo::width)) };
    else
        return V::load (x + lanePosition<V> (layer, 0));
}

/** One layer's oscillators over a stretch, up to the filter's input, which goes into inputs
    (both layers' lanes a sample, as lanePosition lays them out). The first layer leaves its
    oscillator samples in previous for the second layer's FM and ring. Each lane's operations
    are the voice's, in its order; the filter stages follow in a pass of their own, so that the
    oscillators' values keep to registers without the stages beside them.
*/
template <typename V, int wave, bool second, bool pitchMoves>
VELUN_LANE_TARGET void oscillatorStretch (LayerLanes<V>& layer, const LaneTables<V::width>& tablesOfLayer,
                                          const StretchRuns& runs, const MixLanes<V>& mix,
                                          double* previous, double* inputs, int length)
{
    constexpr int W = V::width;

    const auto tables = tablesOfLayer;   // a local copy: the stores cannot move its pointers
    const auto pitch = layer.pitch;
    const auto velocityFactor = layer.velocityFactor;
    const auto levelFactor = layer.levelFactor;
    const auto sampleRate = layer.sampleRate;
    const auto tableSize = V::set1 (1024.0);
    auto phase = layer.phase;
    auto masterPhase = layer.masterPhase;
    auto increment = layer.increment;
    auto lastScaled = V::zero();

    for (int k = 0; k < length; ++k)
    {
        const auto before = second ? V::load (previous + k * W) : V::zero();
        const auto ratio = V::toDouble (V::loadFloat (runs.ratio + k * W));
        const auto frequency = V::add (V::mul (V::mul (mix.fm, before), pitch),
                                       V::toDouble (V::loadFloat (runs.pitchFrequency + k * W)));
        const auto oscillatorFrequency = V::toDouble (V::toFloat (V::mul (ratio, frequency)));
        const auto o = oscillatorLanes<V, wave, pitchMoves> (tables, runs.noise + k * W, oscillatorFrequency, ratio,
                                                             phase, masterPhase, increment, tableSize, sampleRate,
                                                             lastScaled, k == 0);

        auto b = V::mul (V::toDouble (V::loadFloat (runs.amplitude + k * W)), o);
        b = V::add (b, V::mul (velocityFactor, b));

        auto y = V::mul (b, levelFactor);

        // the ring product ignores the layer levels
        if constexpr (second)
            y = V::add (V::mul (V::mul (V::mul (before, b), mix.ring), V::set1 (0.25)), V::mul (mix.ringComplement, y));
        else
            V::store (previous + k * W, b);

        storeLayer<V> (inputs + k * 2 * W, second ? 1 : 0, y);
    }

    layer.phase = phase;
    layer.masterPhase = masterPhase;
    layer.increment = increment;

    // the last sample's sync length, worked out again rather than carried through every sample
    if (length > 0)
        layer.syncLength = V::mul (V::toDouble (V::loadFloat (runs.ratio + (length - 1) * W)), tableSize);
}

/** Each lane's run value at index k, and the one after it, straight from the lanes' own runs
    (one run a lane): a transpose in registers, where the filter's waits leave room for it.
*/
template <typename L>
VELUN_LANE_TARGET VELUN_LANE_INLINE void runNeighbourLanes (const double* const* runs, int k, typename L::D& now,
                                                            typename L::D& next)
{
    const double* at[L::width];

    for (int lane = 0; lane < L::width; ++lane)
        at[lane] = runs[lane] + k;

    L::neighbours (at, now, next);
}

template <typename L>
VELUN_LANE_TARGET VELUN_LANE_INLINE typename L::D runLanes (const double* const* runs, int k)
{
    double x[L::width];

    for (int lane = 0; lane < L::width; ++lane)
        x[lane] = runs[lane][k];

    return L::lanes (x);
}

/** One sample of the filter stages in one plain vector's lanes. */
template <typename L, bool keepStage1>
VELUN_LANE_TARGET VELUN_LANE_INLINE void filterStepLanes (typename L::D& s1, typename L::D& s2, typename L::D& s3,
                                                          typename L::D& s4, typename L::D y, typename L::D f,
                                                          typename L::D feedback, double* stage4, double* stage1)
{
    s1 = L::add (s1, L::mul (f, L::add (L::sub (y, s1), L::mul (feedback, L::sub (s1, s2)))));
    s2 = L::add (s2, L::mul (f, L::sub (s1, s2)));
    s3 = L::add (s3, L::mul (f, L::sub (s2, s3)));
    s4 = L::add (s4, L::mul (f, L::sub (s3, s4)));
    L::store (stage4, s4);

    if constexpr (keepStage1)
        L::store (stage1, s1);
}

/** Sample k of the filter stages in B's lanes, one plain vector after the other: each vector's
    stages wait only on their own, so few temporaries are live beside the stages, while the
    processor overlaps the vectors' waits. The cutoffs and feedbacks are read from the lanes'
    runs (a pointer a lane, in B's lane order); where next is set, the runs' values for sample
    k + 1 come out of the same loads, into fNext and feedbackNext.
*/
template <typename B, bool keepStage1, bool next>
VELUN_LANE_TARGET VELUN_LANE_INLINE void filterRunSampleLanes (typename B::D& s1, typename B::D& s2, typename B::D& s3,
                                                               typename B::D& s4, const double* input,
                                                               const double* const* cutoffRuns,
                                                               const double* const* feedbackRuns, int k,
                                                               double* stage4, double* stage1,
                                                               typename B::D& fNext, typename B::D& feedbackNext)
{
    if constexpr (IsPair<B>::value)
    {
        using Lo = typename B::Lo;
        using Hi = typename B::Hi;
        constexpr int lo = Lo::width;
        filterRunSampleLanes<Lo, keepStage1, next> (s1.lo, s2.lo, s3.lo, s4.lo, input, cutoffRuns, feedbackRuns, k,
                                                    stage4, stage1, fNext.lo, feedbackNext.lo);
        filterRunSampleLanes<Hi, keepStage1, next> (s1.hi, s2.hi, s3.hi, s4.hi, input + lo, cutoffRuns + lo,
                                                    feedbackRuns + lo, k, stage4 + lo, stage1 + lo, fNext.hi,
                                                    feedbackNext.hi);
    }
    else if constexpr (next)
    {
        typename B::D f, feedback;
        runNeighbourLanes<B> (cutoffRuns, k, f, fNext);
        runNeighbourLanes<B> (feedbackRuns, k, feedback, feedbackNext);
        filterStepLanes<B, keepStage1> (s1, s2, s3, s4, B::load (input), f, feedback, stage4, stage1);
    }
    else
    {
        filterStepLanes<B, keepStage1> (s1, s2, s3, s4, B::load (input), runLanes<B> (cutoffRuns, k),
                                        runLanes<B> (feedbackRuns, k), stage4, stage1);
    }
}

/** One sample of the filter stages in B's lanes from cutoffs and feedbacks already loaded. */
template <typename B, bool keepStage1>
VELUN_LANE_TARGET VELUN_LANE_INLINE void filterHeldSampleLanes (typename B::D& s1, typename B::D& s2, typename B::D& s3,
                                                                typename B::D& s4, const double* input,
                                                                typename B::D f, typename B::D feedback,
                                                                double* stage4, double* stage1)
{
    if constexpr (IsPair<B>::value)
    {
        using Lo = typename B::Lo;
        using Hi = typename B::Hi;
        constexpr int lo = Lo::width;
        filterHeldSampleLanes<Lo, keepStage1> (s1.lo, s2.lo, s3.lo, s4.lo, input, f.lo, feedback.lo, stage4, stage1);
        filterHeldSampleLanes<Hi, keepStage1> (s1.hi, s2.hi, s3.hi, s4.hi, input + lo, f.hi, feedback.hi, stage4 + lo,
                                               stage1 + lo);
    }
    else
    {
        filterStepLanes<B, keepStage1> (s1, s2, s3, s4, B::load (input), f, feedback, stage4, stage1);
    }
}

/** Both layers' filter stages over a stretch, their lanes side by side in B: the two layers'
    stages do not wait on each other. The cutoffs and feedbacks come from each lane's runs from
    offset on (a pointer a lane, in B's lane order); leaves each sample's last stage, and where a
    layer's mode needs it its first.
*/
template <typename B, bool keepStage1>
VELUN_LANE_TARGET void filterStretch (FilterLanes<B>& filter, const double* inputs, const double* const* cutoffRuns,
                                      const double* const* feedbackRuns, int offset, double* stage4, double* stage1,
                                      int length)
{
    constexpr int N = B::width;
    auto s1 = filter.s1, s2 = filter.s2, s3 = filter.s3, s4 = filter.s4;
    int k = 0;

    typename B::D f, feedback;

    // two samples a loop, every vector's first before any vector's second, so that the
    // vectors' waits overlap as in a loop of one sample
    for (; k + 2 <= length; k += 2)
    {
        filterRunSampleLanes<B, keepStage1, true> (s1, s2, s3, s4, inputs + k * N, cutoffRuns, feedbackRuns, offset + k,
                                                   stage4 + k * N, stage1 + k * N, f, feedback);
        filterHeldSampleLanes<B, keepStage1> (s1, s2, s3, s4, inputs + (k + 1) * N, f, feedback, stage4 + (k + 1) * N,
                                              stage1 + (k + 1) * N);
    }

    if (k < length)
        filterRunSampleLanes<B, keepStage1, false> (s1, s2, s3, s4, inputs + k * N, cutoffRuns, feedbackRuns, offset + k,
                                                    stage4 + k * N, stage1 + k * N, f, feedback);

    filter.s1 = s1;
    filter.s2 = s2;
    filter.s3 = s3;
    filter.s4 = s4;
}

/** A layer's filtered sample in each lane, as its mode takes it from the stages. */
template <typename V, int mode>
VELUN_LANE_TARGET VELUN_LANE_INLINE typename V::D filteredLanes (const double* input, const double* stage4,
                                                                const double* stage1, int layer)
{
    if constexpr (mode == 0)       return loadLayer<V> (stage4, layer);
    else if constexpr (mode == 1)  return V::sub (loadLayer<V> (input, layer), loadLayer<V> (stage4, layer));
    else if constexpr (mode == 2)  return V::sub (loadLayer<V> (stage1, layer), loadLayer<V> (stage4, layer));
    else                           return V::zero();
}

/** Both layers' filtered samples summed from 0 in their order (so that a -0 comes out +0),
    folded back once at the bounds and written as floats.
*/
template <typename V, int firstMode, int secondMode>
VELUN_LANE_TARGET void mixStretch (const double* inputs, const double* stage4, const double* stage1,
                                   const MixLanes<V>& mix, float* out, int length)
{
    constexpr int W = V::width;

    for (int k = 0; k < length; ++k)
    {
        const int at = k * 2 * W;
        auto sum = V::add (V::add (V::zero(), filteredLanes<V, firstMode> (inputs + at, stage4 + at, stage1 + at, 0)),
                           filteredLanes<V, secondMode> (inputs + at, stage4 + at, stage1 + at, 1));

        // fold back once at the bounds, where some lane is beyond one
        const auto over = V::gt (sum, mix.upperBound);
        const auto belowLower = V::lt (sum, mix.lowerBound);

        if (V::any (V::orMask (over, belowLower)))
        {
            const auto under = V::andNot (over, belowLower);
            sum = V::select (over, V::sub (mix.upperBound, V::sub (sum, mix.upperBound)),
                             V::select (under, V::add (V::sub (mix.lowerBound, sum), mix.lowerBound), sum));
        }

        V::storeFloat (out + k * W, V::toFloat (sum));
    }
}

template <typename V>
using OscillatorStretchFunction = void (*) (LayerLanes<V>&, const LaneTables<V::width>&, const StretchRuns&,
                                            const MixLanes<V>&, double*, double*, int);

template <typename V, bool second, bool pitchMoves>
OscillatorStretchFunction<V> oscillatorStretchFor (int wave)
{
    switch (wave)
    {
        case 0:  return oscillatorStretch<V, 0, second, pitchMoves>;
        case 1:  return oscillatorStretch<V, 1, second, pitchMoves>;
        case 2:  return oscillatorStretch<V, 2, second, pitchMoves>;
        case 3:  return oscillatorStretch<V, 3, second, pitchMoves>;
        case 4:  return oscillatorStretch<V, 4, second, pitchMoves>;
        default: return oscillatorStretch<V, -1, second, pitchMoves>;
    }
}

/** Whether some lane's pitch or sync ratio run ends a stretch elsewhere than it began (the runs
    laid out sample by sample, W values a sample): then the pass that divides every sample is
    likely the faster. Only a guess: either pass gives the same bits.
*/
template <int W>
inline bool pitchRunsMove (const float* pitchFrequencies, const float* ratios, int length)
{
    const auto last = W * (length - 1);
    return std::memcmp (pitchFrequencies, pitchFrequencies + last, sizeof (float) * W) != 0
        || std::memcmp (ratios, ratios + last, sizeof (float) * W) != 0;
}

template <typename V>
using MixStretchFunction = void (*) (const double*, const double*, const double*, const MixLanes<V>&, float*, int);

template <typename V, int firstMode>
MixStretchFunction<V> mixStretchForSecond (int secondMode)
{
    switch (secondMode)
    {
        case 0:  return mixStretch<V, firstMode, 0>;
        case 1:  return mixStretch<V, firstMode, 1>;
        case 2:  return mixStretch<V, firstMode, 2>;
        default: return mixStretch<V, firstMode, 3>;
    }
}

template <typename V>
MixStretchFunction<V> mixStretchFor (int firstMode, int secondMode)
{
    switch (firstMode)
    {
        case 0:  return mixStretchForSecond<V, 0> (secondMode);
        case 1:  return mixStretchForSecond<V, 1> (secondMode);
        case 2:  return mixStretchForSecond<V, 2> (secondMode);
        default: return mixStretchForSecond<V, 3> (secondMode);
    }
}

/** The vector type that holds both layers' lanes of V as lanePosition lays them out, for the
    filter stages: by default two of V (or of each part of a pair); a unit may give a packing
    in fewer registers.
*/
template <typename V>
struct BothLayers
{
    using type = Twice<V>;
};

template <typename V, typename U>
struct BothLayers<Pair<V, U>>
{
    using type = Pair<Twice<V>, Twice<U>>;
};

/** Interleaves W runs (W even), a pair of lanes at a time: out[i * W + lane] = runs[lane][offset + i]. */
template <int W>
VELUN_LANE_TARGET inline void interleaveRuns (const double* const* runs, int offset, double* out, int length)
{
    static_assert (W % 2 == 0);
    int firstPair = 0;

   #if VELUN_LANE_WIDE_LOADS
    // four lanes at a time where there are four: a 4 x 4 transpose, one store a sample
    for (; firstPair + 4 <= W; firstPair += 4)
    {
        const double* r[4];

        for (int k = 0; k < 4; ++k)
            r[k] = runs[firstPair + k] + offset;

        int i = 0;

        for (; i + 4 <= length; i += 4)
        {
            const auto r0 = _mm256_loadu_pd (r[0] + i);
            const auto r1 = _mm256_loadu_pd (r[1] + i);
            const auto r2 = _mm256_loadu_pd (r[2] + i);
            const auto r3 = _mm256_loadu_pd (r[3] + i);
            const auto evens01 = _mm256_unpacklo_pd (r0, r1);   // r0[i], r1[i], r0[i + 2], r1[i + 2]
            const auto odds01 = _mm256_unpackhi_pd (r0, r1);
            const auto evens23 = _mm256_unpacklo_pd (r2, r3);
            const auto odds23 = _mm256_unpackhi_pd (r2, r3);
            auto* at = out + i * W + firstPair;
            _mm256_storeu_pd (at, _mm256_permute2f128_pd (evens01, evens23, 0x20));
            _mm256_storeu_pd (at + W, _mm256_permute2f128_pd (odds01, odds23, 0x20));
            _mm256_storeu_pd (at + 2 * W, _mm256_permute2f128_pd (evens01, evens23, 0x31));
            _mm256_storeu_pd (at + 3 * W, _mm256_permute2f128_pd (odds01, odds23, 0x31));
        }

        for (; i < length; ++i)
            for (int k = 0; k < 4; ++k)
                out[i * W + firstPair + k] = r[k][i];
    }
   #endif

    for (int lane = firstPair; lane < W; lane += 2)
    {
        const auto* a = runs[lane] + offset;
        const auto* b = runs[lane + 1] + offset;
        auto* const to = out + lane;
        int i = 0;

       #if VELUN_LANE_WIDE_LOADS
        // four samples of the pair at once: two loads, two shuffles, four stores
        for (; i + 4 <= length; i += 4)
        {
            const auto x = _mm256_loadu_pd (a + i);
            const auto y = _mm256_loadu_pd (b + i);
            const auto evens = _mm256_unpacklo_pd (x, y);   // a[i], b[i], a[i + 2], b[i + 2]
            const auto odds = _mm256_unpackhi_pd (x, y);    // a[i + 1], b[i + 1], a[i + 3], b[i + 3]
            _mm_storeu_pd (to + i * W, _mm256_castpd256_pd128 (evens));
            _mm_storeu_pd (to + (i + 1) * W, _mm256_castpd256_pd128 (odds));
            _mm_storeu_pd (to + (i + 2) * W, _mm256_extractf128_pd (evens, 1));
            _mm_storeu_pd (to + (i + 3) * W, _mm256_extractf128_pd (odds, 1));
        }
       #endif

        for (; i + 2 <= length; i += 2)
        {
            const auto x = _mm_loadu_pd (a + i);
            const auto y = _mm_loadu_pd (b + i);
            _mm_storeu_pd (to + i * W, _mm_unpacklo_pd (x, y));
            _mm_storeu_pd (to + (i + 1) * W, _mm_unpackhi_pd (x, y));
        }

        for (; i < length; ++i)
        {
            to[i * W] = a[i];
            to[i * W + 1] = b[i];
        }
    }
}

template <int W>
VELUN_LANE_TARGET inline void interleaveRuns (const float* const* runs, int offset, float* out, int length)
{
    static_assert (W % 2 == 0);
    int firstPair = 0;

    // four lanes at a time where there are four: a 4 x 4 transpose, one store a sample
    for (; firstPair + 4 <= W; firstPair += 4)
    {
        const float* r[4];

        for (int k = 0; k < 4; ++k)
            r[k] = runs[firstPair + k] + offset;

        int i = 0;

        for (; i + 4 <= length; i += 4)
        {
            auto r0 = _mm_loadu_ps (r[0] + i);
            auto r1 = _mm_loadu_ps (r[1] + i);
            auto r2 = _mm_loadu_ps (r[2] + i);
            auto r3 = _mm_loadu_ps (r[3] + i);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            auto* at = out + i * W + firstPair;
            _mm_storeu_ps (at, r0);
            _mm_storeu_ps (at + W, r1);
            _mm_storeu_ps (at + 2 * W, r2);
            _mm_storeu_ps (at + 3 * W, r3);
        }

        for (; i < length; ++i)
            for (int k = 0; k < 4; ++k)
                out[i * W + firstPair + k] = r[k][i];
    }

    for (int lane = firstPair; lane < W; lane += 2)
    {
        const auto* a = runs[lane] + offset;
        const auto* b = runs[lane + 1] + offset;
        int i = 0;

        for (; i + 4 <= length; i += 4)
        {
            const auto x = _mm_loadu_ps (a + i);
            const auto y = _mm_loadu_ps (b + i);
            const auto first = _mm_unpacklo_ps (x, y);    // a[i], b[i], a[i + 1], b[i + 1]
            const auto second = _mm_unpackhi_ps (x, y);   // a[i + 2], b[i + 2], a[i + 3], b[i + 3]
            _mm_storel_pi (reinterpret_cast<__m64*> (out + i * W + lane), first);
            _mm_storeh_pi (reinterpret_cast<__m64*> (out + (i + 1) * W + lane), first);
            _mm_storel_pi (reinterpret_cast<__m64*> (out + (i + 2) * W + lane), second);
            _mm_storeh_pi (reinterpret_cast<__m64*> (out + (i + 3) * W + lane), second);
        }

        for (; i + 2 <= length; i += 2)
        {
            const auto x = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (a + i)));
            const auto y = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (b + i)));
            const auto xy = _mm_castps_si128 (_mm_unpacklo_ps (x, y));   // a[i], b[i], a[i + 1], b[i + 1]
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + i * W + lane), xy);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (out + (i + 1) * W + lane), _mm_unpackhi_epi64 (xy, xy));
        }

        for (; i < length; ++i)
        {
            out[i * W + lane] = a[i];
            out[i * W + lane + 1] = b[i];
        }
    }
}

/** The reverse of interleaveRuns: outputs[lane][offset + i] = in[i * W + lane]. */
template <int W>
VELUN_LANE_TARGET inline void deinterleaveRuns (const float* in, float* const* outputs, int offset, int length)
{
    static_assert (W % 2 == 0);
    int firstPair = 0;

    for (; firstPair + 4 <= W; firstPair += 4)
    {
        float* r[4];

        for (int k = 0; k < 4; ++k)
            r[k] = outputs[firstPair + k] + offset;

        int i = 0;

        for (; i + 4 <= length; i += 4)
        {
            const auto* at = in + i * W + firstPair;
            auto r0 = _mm_loadu_ps (at);
            auto r1 = _mm_loadu_ps (at + W);
            auto r2 = _mm_loadu_ps (at + 2 * W);
            auto r3 = _mm_loadu_ps (at + 3 * W);
            _MM_TRANSPOSE4_PS (r0, r1, r2, r3);
            _mm_storeu_ps (r[0] + i, r0);
            _mm_storeu_ps (r[1] + i, r1);
            _mm_storeu_ps (r[2] + i, r2);
            _mm_storeu_ps (r[3] + i, r3);
        }

        for (; i < length; ++i)
            for (int k = 0; k < 4; ++k)
                r[k][i] = in[i * W + firstPair + k];
    }

    for (int lane = firstPair; lane < W; lane += 2)
    {
        auto* a = outputs[lane] + offset;
        auto* b = outputs[lane + 1] + offset;
        int i = 0;

        for (; i + 4 <= length; i += 4)
        {
            auto first = _mm_setzero_ps(), second = _mm_setzero_ps();
            first = _mm_loadl_pi (first, reinterpret_cast<const __m64*> (in + i * W + lane));
            first = _mm_loadh_pi (first, reinterpret_cast<const __m64*> (in + (i + 1) * W + lane));
            second = _mm_loadl_pi (second, reinterpret_cast<const __m64*> (in + (i + 2) * W + lane));
            second = _mm_loadh_pi (second, reinterpret_cast<const __m64*> (in + (i + 3) * W + lane));

            // first: a[i], b[i], a[i + 1], b[i + 1]; second the same for i + 2 and i + 3
            _mm_storeu_ps (a + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (2, 0, 2, 0)));
            _mm_storeu_ps (b + i, _mm_shuffle_ps (first, second, _MM_SHUFFLE (3, 1, 3, 1)));
        }

        for (; i + 2 <= length; i += 2)
        {
            const auto x = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (in + i * W + lane)));
            const auto y = _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (in + (i + 1) * W + lane)));
            const auto xy = _mm_castps_si128 (_mm_unpacklo_ps (x, y));   // a[i], a[i + 1], b[i], b[i + 1]
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (a + i), xy);
            _mm_storel_epi64 (reinterpret_cast<__m128i*> (b + i), _mm_unpackhi_epi64 (xy, xy));
        }

        for (; i < length; ++i)
        {
            a[i] = in[i * W + lane];
            b[i] = in[i * W + lane + 1];
        }
    }
}

/** Renders numSamples samples of V::width lanes into each lane's output, and writes the
    oscillator and filter state back.
*/
template <typename V>
VELUN_LANE_TARGET inline void renderLanes (VoiceLane* const* lanes, const VoiceLaneSettings& settings, int numSamples)
{
    constexpr int W = V::width;
    using B = typename BothLayers<V>::type;
    static_assert (B::width == 2 * W);

    double fmValues[W], ringValues[W], ringComplementValues[W], upperValues[W], lowerValues[W];
    LaneTables<W> tables[2];

    for (int lane = 0; lane < W; ++lane)
    {
        fmValues[lane] = lanes[lane]->fm;
        ringValues[lane] = lanes[lane]->ring;
        ringComplementValues[lane] = lanes[lane]->ringComplement;
        upperValues[lane] = lanes[lane]->upperBound;
        lowerValues[lane] = lanes[lane]->lowerBound;
    }

    const MixLanes<V> mix { V::load (fmValues), V::load (ringValues), V::load (ringComplementValues),
                            V::load (upperValues), V::load (lowerValues) };

    LayerLanes<V> layers[2];
    // per layer, the pass for a held pitch and the one for a moving pitch (as FM from the first
    // layer moves the second's)
    const OscillatorStretchFunction<V> oscillators[2][2]
    {
        { oscillatorStretchFor<V, false, false> (settings.waves[0]), oscillatorStretchFor<V, false, true> (settings.waves[0]) },
        { oscillatorStretchFor<V, true, false> (settings.waves[1]), oscillatorStretchFor<V, true, true> (settings.waves[1]) }
    };
    bool frequencyModulated = false;

    for (int lane = 0; lane < W; ++lane)
        frequencyModulated = frequencyModulated || fmValues[lane] != 0.0;

    const auto mixLayers = mixStretchFor<V> (settings.modes[0], settings.modes[1]);
    const auto filterLayers = settings.modes[0] == 2 || settings.modes[1] == 2 ? filterStretch<B, true>
                                                                               : filterStretch<B, false>;

    // the stages laid out as lanePosition says
    double stages[4][2 * W];

    for (int layer = 0; layer < 2; ++layer)
    {
        tables[layer].whole = true;
        double x[8][W];

        for (int lane = 0; lane < W; ++lane)
        {
            const auto& l = lanes[lane]->layers[layer];
            const auto wave = settings.waves[layer];
            auto& t = tables[layer];
            t.table[lane] = wave == 0 ? l.sine : wave == 1 ? l.saw : wave == 2 ? l.triangle : l.square;
            t.wrapped[lane] = wave == 0 ? l.sineWrapped : wave == 2 ? l.triangleWrapped : nullptr;
            t.length[lane] = l.tableLength;
            t.whole = t.whole && t.table[lane] != nullptr && l.tableLength == 1024
                   && ((wave != 0 && wave != 2) || t.wrapped[lane] != nullptr);

            x[0][lane] = l.pitch;
            x[1][lane] = l.velocityFactor;
            x[2][lane] = l.levelFactor;
            x[3][lane] = l.sampleRate;
            x[4][lane] = l.phase;
            x[5][lane] = l.masterPhase;
            x[6][lane] = l.increment;
            x[7][lane] = l.syncLength;
            const auto at = lanePosition<V> (layer, lane);
            stages[0][at] = l.stage1;
            stages[1][at] = l.stage2;
            stages[2][at] = l.stage3;
            stages[3][at] = l.stage4;
        }

        auto& v = layers[layer];
        v.pitch = V::load (x[0]);
        v.velocityFactor = V::load (x[1]);
        v.levelFactor = V::load (x[2]);
        v.sampleRate = V::load (x[3]);
        v.phase = V::load (x[4]);
        v.masterPhase = V::load (x[5]);
        v.increment = V::load (x[6]);
        v.syncLength = V::load (x[7]);
    }

    FilterLanes<B> filter { B::load (stages[0]), B::load (stages[1]), B::load (stages[2]), B::load (stages[3]) };

    // The oscillators' runs are laid out sample by sample, a lane's value beside the next lane's,
    // one stretch at a time, so that the sample loops load each with one vector read; the
    // filter's inputs and the stages it leaves with both layers' lanes side by side. The filter
    // transposes its cutoff and feedback runs itself, in the time its stages wait on each other.
    constexpr int stretch = 64;
    alignas (32) float pitchFrequencies[stretch * W], ratios[stretch * W], amplitudes[stretch * W];
    alignas (32) double noises[stretch * W], previous[stretch * W];
    alignas (32) double inputs[stretch * 2 * W], lastStages[stretch * 2 * W], firstStages[stretch * 2 * W];
    alignas (32) float out[stretch * W];
    const StretchRuns runs { pitchFrequencies, ratios, amplitudes, noises };

    struct
    {
        const float* pitchFrequency[W];
        const float* ratio[W];
        const float* amplitude[W];
        const double* noise[W];
    } layerRuns[2];

    // the filter pass reads these runs itself, both layers' lanes as lanePosition lays them out
    const double* cutoffRuns[2 * W];
    const double* feedbackRuns[2 * W];
    float* outputs[W];

    for (int lane = 0; lane < W; ++lane)
    {
        outputs[lane] = lanes[lane]->output;

        for (int layer = 0; layer < 2; ++layer)
        {
            cutoffRuns[lanePosition<V> (layer, lane)] = lanes[lane]->layers[layer].cutoff;
            feedbackRuns[lanePosition<V> (layer, lane)] = lanes[lane]->layers[layer].feedback;
        }

        for (int layer = 0; layer < 2; ++layer)
        {
            const auto& l = lanes[lane]->layers[layer];
            auto& r = layerRuns[layer];
            r.pitchFrequency[lane] = l.pitchFrequency;
            r.ratio[lane] = l.ratio;
            r.amplitude[lane] = l.amplitude;
            r.noise[lane] = l.noise;
        }
    }

    for (int start = 0; start < numSamples; start += stretch)
    {
        const int length = numSamples - start < stretch ? numSamples - start : stretch;

        for (int layer = 0; layer < 2; ++layer)
        {
            const auto& r = layerRuns[layer];
            interleaveRuns<W> (r.pitchFrequency, start, pitchFrequencies, length);
            interleaveRuns<W> (r.ratio, start, ratios, length);
            interleaveRuns<W> (r.amplitude, start, amplitudes, length);

            if (settings.waves[layer] == 4)
                interleaveRuns<W> (r.noise, start, noises, length);

            const auto pitchMoves = (layer == 1 && frequencyModulated)
                                 || pitchRunsMove<W> (pitchFrequencies, ratios, length);
            oscillators[layer][pitchMoves ? 1 : 0] (layers[layer], tables[layer], runs, mix, previous, inputs, length);
        }

        filterLayers (filter, inputs, cutoffRuns, feedbackRuns, start, lastStages, firstStages, length);
        mixLayers (inputs, lastStages, firstStages, mix, out, length);
        deinterleaveRuns<W> (out, outputs, start, length);
    }

    B::store (stages[0], filter.s1);
    B::store (stages[1], filter.s2);
    B::store (stages[2], filter.s3);
    B::store (stages[3], filter.s4);

    for (int layer = 0; layer < 2; ++layer)
    {
        const auto& v = layers[layer];
        double ph[W], mp[W], in[W], sl[W];
        V::store (ph, v.phase);
        V::store (mp, v.masterPhase);
        V::store (in, v.increment);
        V::store (sl, v.syncLength);

        for (int lane = 0; lane < W; ++lane)
        {
            auto& l = lanes[lane]->layers[layer];
            l.phase = ph[lane];
            l.masterPhase = mp[lane];
            l.increment = in[lane];
            l.syncLength = sl[lane];
            const auto at = lanePosition<V> (layer, lane);
            l.stage1 = stages[0][at];
            l.stage2 = stages[1][at];
            l.stage3 = stages[2][at];
            l.stage4 = stages[3][at];
        }
    }
}

#if defined (__GNUC__)
 #pragma GCC diagnostic pop
#endif
