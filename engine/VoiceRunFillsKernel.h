// The run fills of VoiceRunFills.h written once over a vector type V, included inside an
// anonymous namespace of each vector translation unit after V is defined, so that every copy is
// compiled for that unit's instruction set alone. V gives `width` doubles per vector D and as
// many floats in a vector F, with the loads, stores and IEEE operations used below; every
// function that V or this file defines is marked VELUN_RUN_FILL_TARGET.

// the scalar forms, for the samples after the last whole vector
VELUN_RUN_FILL_TARGET inline double cutoffCandidate (float value, float range, double cutoffStart, double filterEnvelope,
                                                     double velocityFactor) noexcept
{
    const auto v = range == 0.0f ? 0.0f : value;
    auto m = v * range + cutoffStart;
    m = m + velocityFactor * m;

    if (filterEnvelope >= 1.0)
        m = 1.0;

    return std::abs (m + 0.01);
}

VELUN_RUN_FILL_TARGET inline double limitCutoff (double cutoff) noexcept
{
    const auto upper = 0.99 < cutoff ? 0.99 : cutoff;
    return upper < 0.01 ? 0.01 : upper;
}

// a sample's limited cutoff and the feedback the voice's filter works out from it
VELUN_RUN_FILL_TARGET inline void storeLimitedAndFeedback (double candidate, double resonance, double& cutoff,
                                                           double& feedback) noexcept
{
    const auto limited = limitCutoff (candidate);
    cutoff = limited;
    feedback = resonance / (1.0 - limited) + resonance;
}

// the same for a vector: min and max give their second operand where a NaN is involved, as
// the scalar comparisons do with the cutoff in that place
template <typename V>
VELUN_RUN_FILL_TARGET inline void storeLimitedAndFeedbackLanes (typename V::D candidate, typename V::D resonance,
                                                                double* cutoffs, double* feedback) noexcept
{
    const auto limited = V::max (V::set1 (0.01), V::min (V::set1 (0.99), candidate));
    V::store (cutoffs, limited);
    V::store (feedback, V::add (V::div (resonance, V::sub (V::set1 (1.0), limited)), resonance));
}

// one vector of candidates, |m + 0.01| as cutoffCandidate() works it out per sample
template <typename V>
VELUN_RUN_FILL_TARGET inline typename V::D candidateLanes (const float* value, const float* range, const double* cutoffStart,
                                                           const double* filterEnvelope, typename V::D factor) noexcept
{
    const auto one = V::set1 (1.0);
    const auto r = V::loadFloats (range);
    const auto v = V::zeroWhereZero (r, V::loadFloats (value));
    auto m = V::add (V::toDouble (V::mulFloats (v, r)), V::load (cutoffStart));
    m = V::add (m, V::mul (factor, m));
    m = V::select (V::greaterOrEqual (V::load (filterEnvelope), one), one, m);
    return V::abs (V::add (m, V::set1 (0.01)));
}

// the same with the range and cutoff start held and the envelope below 1
template <typename V>
VELUN_RUN_FILL_TARGET inline typename V::D heldCandidateLanes (const float* value, typename V::F range,
                                                               typename V::D cutoffStart, typename V::D factor) noexcept
{
    auto m = V::add (V::toDouble (V::mulFloats (V::loadFloats (value), range)), cutoffStart);
    m = V::add (m, V::mul (factor, m));
    return V::abs (V::add (m, V::set1 (0.01)));
}

template <typename V>
VELUN_RUN_FILL_TARGET inline bool fillCutoffCandidates (const float* value, const float* range, const double* cutoffStart,
                                                        const double* filterEnvelope, double velocityFactor,
                                                        double* candidates, int numSamples) noexcept
{
    const auto smallest = V::set1 (0.001);
    auto small = V::zero();
    const auto factor = V::set1 (velocityFactor);
    int i = 0;

    for (; i + V::width <= numSamples; i += V::width)
    {
        const auto candidate = candidateLanes<V> (value + i, range + i, cutoffStart + i, filterEnvelope + i, factor);
        V::store (candidates + i, candidate);

        // not above 0.001, NaN too; gathered in the vector, read once after the loop
        small = V::orMask (small, V::notGreater (candidate, smallest));
    }

    auto anySmall = V::anySet (small);

    for (; i < numSamples; ++i)
    {
        candidates[i] = cutoffCandidate (value[i], range[i], cutoffStart[i], filterEnvelope[i], velocityFactor);
        anySmall = anySmall || ! (candidates[i] > 0.001);
    }

    return anySmall;
}

template <typename V>
VELUN_RUN_FILL_TARGET inline bool fillHeldCutoffCandidates (const float* value, float range, double cutoffStart,
                                                            double velocityFactor, double* candidates,
                                                            int numSamples) noexcept
{
    const auto smallest = V::set1 (0.001);
    auto small = V::zero();
    const auto factor = V::set1 (velocityFactor);
    const auto r = V::set1Floats (range);
    const auto start = V::set1 (cutoffStart);
    int i = 0;

    for (; i + V::width <= numSamples; i += V::width)
    {
        const auto candidate = heldCandidateLanes<V> (value + i, r, start, factor);
        V::store (candidates + i, candidate);
        small = V::orMask (small, V::notGreater (candidate, smallest));
    }

    auto anySmall = V::anySet (small);

    for (; i < numSamples; ++i)
    {
        candidates[i] = cutoffCandidate (value[i], range, cutoffStart, 0.0, velocityFactor);
        anySmall = anySmall || ! (candidates[i] > 0.001);
    }

    return anySmall;
}

template <typename V>
VELUN_RUN_FILL_TARGET inline void fillLimitedCutoffsAndFeedback (double* cutoffs, double* feedback, double resonance,
                                                                 int numSamples) noexcept
{
    const auto r = V::set1 (resonance);
    int i = 0;

    for (; i + V::width <= numSamples; i += V::width)
    {
        storeLimitedAndFeedbackLanes<V> (V::load (cutoffs + i), r, cutoffs + i, feedback + i);
    }

    for (; i < numSamples; ++i)
    {
        storeLimitedAndFeedback (cutoffs[i], resonance, cutoffs[i], feedback[i]);
    }
}

template <typename V>
VELUN_RUN_FILL_TARGET inline bool fillHeldCutoffsAndFeedback (const float* value, float range, double cutoffStart,
                                                              double velocityFactor, double resonance, double* cutoffs,
                                                              double* feedback, double& lastCandidate,
                                                              int numSamples) noexcept
{
    // fillHeldCutoffCandidates() and fillLimitedCutoffsAndFeedback() in one pass: the candidate
    // steps then wait on the division beside them rather than in a loop of their own
    const auto smallest = V::set1 (0.001);
    auto small = V::zero();
    const auto factor = V::set1 (velocityFactor);
    const auto r = V::set1Floats (range);
    const auto start = V::set1 (cutoffStart);
    const auto res = V::set1 (resonance);
    int i = 0;

    for (; i + V::width <= numSamples; i += V::width)
    {
        const auto candidate = heldCandidateLanes<V> (value + i, r, start, factor);
        small = V::orMask (small, V::notGreater (candidate, smallest));

        storeLimitedAndFeedbackLanes<V> (candidate, res, cutoffs + i, feedback + i);
    }

    auto anySmall = V::anySet (small);

    for (; i < numSamples; ++i)
    {
        const auto candidate = cutoffCandidate (value[i], range, cutoffStart, 0.0, velocityFactor);
        anySmall = anySmall || ! (candidate > 0.001);
        storeLimitedAndFeedback (candidate, resonance, cutoffs[i], feedback[i]);
    }

    if (numSamples > 0)
        lastCandidate = cutoffCandidate (value[numSamples - 1], range, cutoffStart, 0.0, velocityFactor);

    return anySmall;
}

template <typename V>
VELUN_RUN_FILL_TARGET inline bool fillCutoffsAndFeedback (const float* value, const float* range, const double* cutoffStart,
                                                          const double* filterEnvelope, double velocityFactor,
                                                          double resonance, double* cutoffs, double* feedback,
                                                          double& lastCandidate, int numSamples) noexcept
{
    // fillCutoffCandidates() and fillLimitedCutoffsAndFeedback() in one pass
    const auto smallest = V::set1 (0.001);
    auto small = V::zero();
    const auto factor = V::set1 (velocityFactor);
    const auto res = V::set1 (resonance);
    int i = 0;

    for (; i + V::width <= numSamples; i += V::width)
    {
        const auto candidate = candidateLanes<V> (value + i, range + i, cutoffStart + i, filterEnvelope + i, factor);
        small = V::orMask (small, V::notGreater (candidate, smallest));

        storeLimitedAndFeedbackLanes<V> (candidate, res, cutoffs + i, feedback + i);
    }

    auto anySmall = V::anySet (small);

    for (; i < numSamples; ++i)
    {
        const auto candidate = cutoffCandidate (value[i], range[i], cutoffStart[i], filterEnvelope[i], velocityFactor);
        anySmall = anySmall || ! (candidate > 0.001);
        storeLimitedAndFeedback (candidate, resonance, cutoffs[i], feedback[i]);
    }

    if (numSamples > 0)
    {
        const auto k = numSamples - 1;
        lastCandidate = cutoffCandidate (value[k], range[k], cutoffStart[k], filterEnvelope[k], velocityFactor);
    }

    return anySmall;
}
