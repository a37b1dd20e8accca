/*
 * Adds a stereo reverb to two channels in place. Both inputs are summed and scaled into parallel
 * damped feedback combs, a separate set for each channel; each set's sum then passes through a
 * chain of all-passes and is mixed with the dry signal. setSampleRate() gives the delay lines
 * their lengths and clears them, while setParameters() mostly moves the targets of ramps that
 * processStereo() then follows sample by sample. processStereo() covers a block by several routes,
 * from wide groups down to single samples. They share the lines' contents and indices, the combs'
 * damping states and the ramps, so each route must leave these exactly where the next one picks
 * up.
 */
#include "EffectReverb.h"
#include "EffectLanes.h"
#include "EffectReverbAvx2.h"

#include <type_traits>

namespace
{
    // what the framework's reverb does to the states it feeds back
    inline float undenormalise (float x) noexcept
    {
       #if JUCE_INTEL
        // A float near 0.1 has a spacing of about 7.5e-9, so a state far below that vanishes in
        // the sum: 1e-20 + 0.1 is 0.1, and taking 0.1 away leaves 0. A decaying tail thus ends in
        // true zeros instead of slow subnormals. Larger values are rounded by it too, so it is
        // part of the result, and float maths that may be reordered would cancel the pair.
        x += 0.1f;
        x -= 0.1f;
       #endif
        return x;
    }

    inline FloatLanes undenormalise (FloatLanes x) noexcept
    {
       #if JUCE_INTEL
        // The same two operations in the same order as the scalar overload, so the routes that use
        // one or the other round alike.
        const auto offset = FloatLanes::broadcast (0.1f);
        x = x + offset;
        x = x - offset;
       #endif
        return x;
    }
}

EffectReverb::EffectReverb()
    : wideLanes (reverbCanUseWideLanes())
{
    // The targets go in first: setSampleRate() resets the ramps, which makes them jump to their
    // targets, so a new reverb starts on its default gains without a fade.
    setParameters (Parameters());
    setSampleRate (44100.0);
}

bool EffectReverb::reverbCanUseWideLanes() noexcept
{
    return reverbCanUseAvx2();
}

// Allocates only when the length changes, and only then restarts the index. At an unchanged length
// the index is still in range and just the contents are zeroed.
void EffectReverb::Line::setSize (int newSize)
{
    if (newSize != size)
    {
        index = 0;
        // The buffer holds spareLength floats beyond the ring, and at least one for the ring
        // itself, so data() is usable even for length 0. size keeps the length asked for, which is
        // how processStereo() recognises a line that cannot run.
        buffer.assign ((size_t) (juce::jmax (1, newSize) + spareLength), 0.0f);
        size = newSize;
    }

    clear();
}

void EffectReverb::Line::clear() noexcept
{
    std::fill (buffer.begin(), buffer.end(), 0.0f);
}

void EffectReverb::setParameters (const Parameters& newParams) noexcept
{
    const float wetScaleFactor = 3.0f;
    const float dryScaleFactor = 2.0f;

    const float wet = newParams.wetLevel * wetScaleFactor;
    dryGain.setTargetValue (newParams.dryLevel * dryScaleFactor);
    // wetGain1 carries a channel's own reverb and wetGain2 the opposite one's. With wetLevel 0.5,
    // wet is 1.5: width 1 gives 1.5 and 0, fully separate, while width 0 gives 0.75 and 0.75, the
    // same reverb on both sides.
    wetGain1.setTargetValue (0.5f * wet * (1.0f + newParams.width));
    wetGain2.setTargetValue (0.5f * wet * (1.0f - newParams.width));

    // The combs' input gain has no ramp, so it changes at once. Freezing sets it to 0, which keeps
    // new sound out of the combs while their contents circulate.
    gain = newParams.freezeMode >= 0.5f ? 0.0f : 0.015f;
    // Must be stored before updateDamping(), which reads the member and not the argument.
    parameters = newParams;
    updateDamping();
}

void EffectReverb::updateDamping() noexcept
{
    if (parameters.freezeMode >= 0.5f)
    {
        // With no damping a comb's state equals its output, and with feedback 1 that goes back in
        // at full level, so the tail neither darkens nor decays.
        damping.setTargetValue (0.0f);
        feedback.setTargetValue (1.0f);
    }
    else
    {
        damping.setTargetValue (parameters.damping * 0.4f);
        // A roomSize of 0 .. 1 becomes a feedback of 0.7 .. 0.98, for example 0.84 at 0.5. Staying
        // below 1 is what lets the tail die away.
        feedback.setTargetValue (parameters.roomSize * 0.28f + 0.7f);
    }
}

// Resizes and silences the lines and ends any ramp under way. It may allocate, and it replaces the
// buffers that processStereo() works on, so the two must not overlap.
void EffectReverb::setSampleRate (double sampleRate)
{
    jassert (sampleRate > 0);

    static const short combTunings[] = { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };   // at 44100 Hz
    static const short allPassTunings[] = { 556, 441, 341, 225 };
    // The right channel's lines are this much longer at 44.1 kHz. Both channels are fed the same
    // mono sum, so with equal lengths their reverbs would be identical.
    const int stereoSpread = 23;
    const int intSampleRate = (int) sampleRate;

    for (int i = 0; i < numCombs; ++i)
    {
        // Multiplies before dividing to keep the precision, then rounds down: at 48000 Hz, 48000 *
        // 1116 / 44100 gives 1214. The largest product, with 1640, fits an int up to about 1.3
        // MHz.
        combs[i].setSize ((intSampleRate * combTunings[i]) / 44100);
        combs[numCombs + i].setSize ((intSampleRate * (combTunings[i] + stereoSpread)) / 44100);
    }

    for (auto& last : combLast)
        last = 0.0f;

    for (int i = 0; i < numAllPasses; ++i)
    {
        allPasses[0][i].setSize ((intSampleRate * allPassTunings[i]) / 44100);
        allPasses[1][i].setSize ((intSampleRate * (allPassTunings[i] + stereoSpread)) / 44100);
    }

    // The minimum over combs and all-passes decides in processStereo() whether the wide groups may
    // run. At 44.1 kHz it is 225, the left channel's last all-pass.
    shortestLine = combs[0].size;

    for (auto& comb : combs)
        shortestLine = juce::jmin (shortestLine, comb.size);

    for (auto& channel : allPasses)
        for (auto& allPass : channel)
            shortestLine = juce::jmin (shortestLine, allPass.size);

    // Ten milliseconds, 441 steps at 44.1 kHz. reset() also puts each ramp on its target.
    const double smoothTime = 0.01;
    damping .reset (sampleRate, smoothTime);
    feedback.reset (sampleRate, smoothTime);
    dryGain .reset (sampleRate, smoothTime);
    wetGain1.reset (sampleRate, smoothTime);
    wetGain2.reset (sampleRate, smoothTime);
}

// Silences the tail but leaves lengths, indices, parameters and ramps alone, so it needs no
// allocation. The damping states go with the lines, as they would otherwise feed old sound back
// in.
void EffectReverb::reset() noexcept
{
    for (int i = 0; i < numLines; ++i)
    {
        combs[i].clear();
        combLast[i] = 0.0f;
    }

    for (auto& channel : allPasses)
        for (auto& allPass : channel)
            allPass.clear();
}

// Hands whole rings, not one unwrapped stretch, to the AVX2 routine and returns how many samples
// it did; processStereo() carries on from there. Call it only with all five ramps settled, since
// it passes one constant value for each gain.
int EffectReverb::processSteadyEights (float* left, float* right, int numSamples) noexcept
{
    // The AVX2 side has its own constants for the same layout, and the arrays filled below are
    // only right while both agree.
    static_assert (ReverbLineSet::numLines == numLines + numChannels * numAllPasses
                    && ReverbLineSet::groupLength == groupLength && ReverbLineSet::spareLength == spareLength);

    ReverbLineSet lines;
    Line* order[ReverbLineSet::numLines];

    for (int j = 0; j < numLines; ++j)
        order[j] = combs + j;

    // The all-passes follow the combs, the left channel's chain before the right's, each in series
    // order. With four per channel, c = 1 and j = 2 land at numLines + 6.
    for (int c = 0; c < numChannels; ++c)
        for (int j = 0; j < numAllPasses; ++j)
            order[numLines + numAllPasses * c + j] = &allPasses[c][j];

    for (int j = 0; j < ReverbLineSet::numLines; ++j)
    {
        lines.start[j] = order[j]->buffer.data();
        lines.size[j] = order[j]->size;
        lines.index[j] = order[j]->index;
    }

    // A settled ramp stands on its target, so reading it without stepping the ramp loses nothing.
    const auto damp = damping.getTargetValue();
    const ReverbSteadyStretch stretch { nullptr, nullptr, left, right, combLast,
                                        gain, damp, 1.0f - damp, feedback.getTargetValue(),
                                        dryGain.getTargetValue(), wetGain1.getTargetValue(), wetGain2.getTargetValue() };
    const auto done = reverbSteadyGroupsAvx2 (stretch, lines, numSamples);

    // The routine moved its own copies of the indices. Without this the next stretch would read
    // the lines at the old positions.
    for (int j = 0; j < ReverbLineSet::numLines; ++j)
        order[j]->index = lines.index[j];

    return done;
}

void EffectReverb::processStereo (float* left, float* right, int numSamples) noexcept
{
    jassert (left != nullptr && right != nullptr);

    // a rate too low for any comb to have a length leaves the signal as it is
    for (auto& comb : combs)
        if (comb.size <= 0)
            return;

    for (auto& channel : allPasses)
        for (auto& allPass : channel)
            if (allPass.size <= 0)
                return;

    // Wide groups take constant gains, so a single moving ramp sends the whole block to the
    // stretches below, which can step ramps.
    const bool rampsSettled = ! (damping.isSmoothing() || feedback.isSmoothing() || dryGain.isSmoothing()
                            || wetGain1.isSmoothing() || wetGain2.isSmoothing());

    // lines shorter than two groups are left to the sample-by-sample stretches
    const auto done = (rampsSettled && wideLanes && shortestLine >= 2 * groupLength)
                          ? processSteadyEights (left, right, numSamples) : 0;

    constexpr int numGroups = numLines / 4;
    FloatLanes last[numGroups];

    // Loaded only after processSteadyEights(), which is given combLast itself; a copy taken
    // earlier would be out of date.
    for (int group = 0; group < numGroups; ++group)
        last[group] = FloatLanes::load (combLast + 4 * group);

    for (int start = done; start < numSamples;)
    {
        // a stretch in which no comb and no all-pass wraps round
        auto length = numSamples - start;

        // An index is always below its size, so the stretch is at least one sample long. A comb of
        // 1116 at index 1100 limits a block of 64 to 16 samples, and the next stretch starts with
        // that comb at 0.
        for (auto& comb : combs)
            length = juce::jmin (length, comb.size - comb.index);

        for (auto& channel : allPasses)
            for (auto& allPass : channel)
                length = juce::jmin (length, allPass.size - allPass.index);

        float* combData[numLines];

        for (int j = 0; j < numLines; ++j)
            combData[j] = combs[j].buffer.data() + combs[j].index;

        float* allPassData[numChannels][numAllPasses];

        for (int c = 0; c < numChannels; ++c)
            for (int j = 0; j < numAllPasses; ++j)
                allPassData[c][j] = allPasses[c][j].buffer.data() + allPasses[c][j].index;

        // Counts the samples done in this stretch. The eights, the fours and the single samples
        // advance it in turn, each starting where the last one stopped.
        int i = 0;

        // Four samples at a time: each line's four slots are read before any is written, as
        // the lines are longer than that. The combs' states step sample by sample, the rest
        // works on the four samples side by side. Once no ramp moves, the gains are the same
        // at every sample and are set up once for the stretch.
        auto runFours = [&] (auto steadyGains)
        {
            constexpr bool steady = decltype (steadyGains)::value;
            const auto half = FloatLanes::broadcast (0.5f);
            const auto gainLanes = FloatLanes::broadcast (gain);
            FloatLanes steadyDamp {}, steadyUndamped {}, steadyFeedback {}, steadyDry {}, steadyWet1 {}, steadyWet2 {};

            if constexpr (steady)
            {
                const auto damp = damping.getTargetValue();
                steadyDamp = FloatLanes::broadcast (damp);
                steadyUndamped = FloatLanes::broadcast (1.0f - damp);
                steadyFeedback = FloatLanes::broadcast (feedback.getTargetValue());
                steadyDry = FloatLanes::broadcast (dryGain.getTargetValue());
                steadyWet1 = FloatLanes::broadcast (wetGain1.getTargetValue());
                steadyWet2 = FloatLanes::broadcast (wetGain2.getTargetValue());

                if (wideLanes)
                {
                    // The routine takes the damping states as plain floats, so they go out of the
                    // lanes and come back. Skipping the reload would let the fours below continue
                    // from old states.
                    alignas (16) float states[numLines];

                    for (int group = 0; group < numGroups; ++group)
                        last[group].store (states + 4 * group);

                    const ReverbSteadyStretch stretch { combData, &allPassData[0][0], left + start, right + start, states,
                                                        gain, damp, 1.0f - damp, feedback.getTargetValue(),
                                                        dryGain.getTargetValue(), wetGain1.getTargetValue(), wetGain2.getTargetValue() };
                    i = reverbSteadyEightsAvx2 (stretch, length);

                    for (int group = 0; group < numGroups; ++group)
                        last[group] = FloatLanes::load (states + 4 * group);
                }
            }

            for (; i + 4 <= length; i += 4)
            {
                const auto s = start + i;
                float damps[4], undampeds[4], feedbacks[4], inputs[4];

                const auto l = FloatLanes::load (left + s), r = FloatLanes::load (right + s);
                ((l + r) * gainLanes).store (inputs);

                if constexpr (! steady)
                {
                    // Each ramp is stepped four times in sample order, so it yields the same
                    // values as the single-sample loop. The dry and wet ramps are stepped further
                    // down, which is fine because the ramps do not depend on each other.
                    for (int k = 0; k < 4; ++k)
                    {
                        damps[k] = damping.getNextValue();
                        undampeds[k] = 1.0f - damps[k];
                        feedbacks[k] = feedback.getNextValue();
                    }
                }

                FloatLanes combOutputs[numLines];

                // Kept apart from the values written back, because the sum further down needs the
                // old outputs after the lines have been overwritten.
                for (int j = 0; j < numLines; ++j)
                    combOutputs[j] = FloatLanes::load (combData[j] + i);

                for (int group = 0; group < numGroups; ++group)
                {
                    // four samples of four combs, turned into four combs at each sample
                    FloatLanes at[4] = { combOutputs[4 * group], combOutputs[4 * group + 1],
                                         combOutputs[4 * group + 2], combOutputs[4 * group + 3] };
                    // A comb's damping state depends on the sample before, so four samples of one
                    // comb cannot run side by side. Four different combs can: after the turn,
                    // at[k] holds sample k of all four.
                    FloatLanes::transpose (at[0], at[1], at[2], at[3]);

                    for (int k = 0; k < 4; ++k)
                    {
                        if constexpr (steady)
                        {
                            // at[k] is the combs' output here and becomes their new input on the
                            // next line, so the damping state has to be worked out first.
                            last[group] = undenormalise ((at[k] * steadyUndamped) + (last[group] * steadyDamp));
                            at[k] = undenormalise (FloatLanes::broadcast (inputs[k]) + (last[group] * steadyFeedback));
                        }
                        else
                        {
                            last[group] = undenormalise ((at[k] * FloatLanes::broadcast (undampeds[k]))
                                                           + (last[group] * FloatLanes::broadcast (damps[k])));
                            at[k] = undenormalise (FloatLanes::broadcast (inputs[k]) + (last[group] * FloatLanes::broadcast (feedbacks[k])));
                        }
                    }

                    // Turns the new inputs back into one register per comb, ready to be stored as
                    // four consecutive slots.
                    FloatLanes::transpose (at[0], at[1], at[2], at[3]);

                    for (int m = 0; m < 4; ++m)
                        at[m].store (combData[4 * group + m] + i);
                }

                // the combs are summed in the framework's order
                auto outL = FloatLanes::broadcast (0.0f), outR = FloatLanes::broadcast (0.0f);

                // Float addition depends on its order, so summing in another one would change the
                // last bits and make the routes differ.
                for (int j = 0; j < numCombs; ++j)
                {
                    outL = outL + combOutputs[j];
                    outR = outR + combOutputs[numCombs + j];
                }

                for (int j = 0; j < numAllPasses; ++j)
                {
                    const auto valueL = FloatLanes::load (allPassData[0][j] + i);
                    const auto valueR = FloatLanes::load (allPassData[1][j] + i);
                    // The slot takes the input plus half the old value, and the output is the old
                    // value minus the input: an input of 1 with 0.4 in the slot stores 1.2 and
                    // passes on -0.6. The store must come before outL is replaced.
                    undenormalise (outL + (valueL * half)).store (allPassData[0][j] + i);
                    undenormalise (outR + (valueR * half)).store (allPassData[1][j] + i);
                    outL = valueL - outL;
                    outR = valueR - outR;
                }

                FloatLanes dry, wet1, wet2;

                if constexpr (steady)
                {
                    dry = steadyDry;
                    wet1 = steadyWet1;
                    wet2 = steadyWet2;
                }
                else
                {
                    float dries[4], wets1[4], wets2[4];

                    for (int k = 0; k < 4; ++k)
                    {
                        dries[k] = dryGain.getNextValue();
                        wets1[k] = wetGain1.getNextValue();
                        wets2[k] = wetGain2.getNextValue();
                    }

                    dry = FloatLanes::load (dries);
                    wet1 = FloatLanes::load (wets1);
                    wet2 = FloatLanes::load (wets2);
                }

                (outL * wet1 + outR * wet2 + l * dry).store (left + s);
                (outR * wet1 + outL * wet2 + r * dry).store (right + s);
            }
        };

        // Asked again for every stretch, so once the ramps have ended the rest of the block takes
        // the steady route. A ramp that ends within a stretch simply keeps returning its target.
        if (damping.isSmoothing() || feedback.isSmoothing() || dryGain.isSmoothing()
             || wetGain1.isSmoothing() || wetGain2.isSmoothing())
            runFours (std::false_type {});
        else
            runFours (std::true_type {});

        // The last samples of the stretch, at most three, with the same arithmetic as the fours.
        // Stepping a settled ramp returns its target, so no steady variant is needed.
        for (; i < length; ++i)
        {
            const auto s = start + i;
            const float input = (left[s] + right[s]) * gain;
            const float damp = damping.getNextValue();
            const float feedbck = feedback.getNextValue();

            const auto dampLanes = FloatLanes::broadcast (damp);
            const auto undampedLanes = FloatLanes::broadcast (1.0f - damp);
            const auto feedbackLanes = FloatLanes::broadcast (feedbck);
            const auto inputLanes = FloatLanes::broadcast (input);

            alignas (16) float outputs[numLines];
            alignas (16) float written[numLines];

            // Each comb stands at its own place in memory, so the slots are gathered into one
            // array to be loaded as lanes, and scattered again afterwards.
            for (int j = 0; j < numLines; ++j)
                outputs[j] = combData[j][i];

            for (int group = 0; group < numGroups; ++group)
            {
                const auto output = FloatLanes::load (outputs + 4 * group);
                last[group] = undenormalise ((output * undampedLanes) + (last[group] * dampLanes));
                undenormalise (inputLanes + (last[group] * feedbackLanes)).store (written + 4 * group);
            }

            for (int j = 0; j < numLines; ++j)
                combData[j][i] = written[j];

            // the combs are summed in the framework's order
            float outL = 0, outR = 0;

            for (int j = 0; j < numCombs; ++j)
            {
                outL += outputs[j];
                outR += outputs[numCombs + j];
            }

            for (int j = 0; j < numAllPasses; ++j)
            {
                auto& bufferedL = allPassData[0][j][i];
                auto& bufferedR = allPassData[1][j][i];
                const auto valueL = bufferedL, valueR = bufferedR;
                bufferedL = undenormalise (outL + (valueL * 0.5f));
                bufferedR = undenormalise (outR + (valueR * 0.5f));
                outL = valueL - outL;
                outR = valueR - outR;
            }

            const float dry  = dryGain.getNextValue();
            const float wet1 = wetGain1.getNextValue();
            const float wet2 = wetGain2.getNextValue();
            left[s]  = outL * wet1 + outR * wet2 + left[s]  * dry;
            right[s] = outR * wet1 + outL * wet2 + right[s] * dry;
        }

        // No stretch runs past the end of a line, so an index that wraps has landed exactly on
        // size and 0 is the right place to go on.
        for (auto& comb : combs)
            if ((comb.index += length) >= comb.size)
                comb.index = 0;

        for (auto& channel : allPasses)
            for (auto& allPass : channel)
                if ((allPass.index += length) >= allPass.size)
                    allPass.index = 0;

        start += length;
    }

    // Keeps the damping states for the next block, which would otherwise start from old ones and
    // could click.
    for (int group = 0; group < numGroups; ++group)
        last[group].store (combLast + 4 * group);
}
