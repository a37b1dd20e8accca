#include "EffectReverbAvx2.h"

#if defined (__x86_64__) || defined (_M_X64)

#include <juce_core/juce_core.h>

#include <immintrin.h>

#include <cstring>

bool reverbCanUseAvx2() noexcept
{
    return juce::SystemStats::hasAVX2();
}

#if defined (_MSC_VER) && ! defined (__clang__)
 #define VELUN_REVERB_TARGET
 #define VELUN_REVERB_INLINE __forceinline
#else
 #define VELUN_REVERB_TARGET __attribute__ ((target ("avx2")))
 #define VELUN_REVERB_INLINE __attribute__ ((always_inline)) inline
#endif

namespace
{
    // what the framework's reverb does to the states it feeds back
    VELUN_REVERB_TARGET VELUN_REVERB_INLINE __m256 undenormalise (__m256 x, __m256 offset) noexcept
    {
        return _mm256_sub_ps (_mm256_add_ps (x, offset), offset);
    }

    /** Rows become columns: eight samples of eight lines turn into eight lines at each sample. */
    VELUN_REVERB_TARGET VELUN_REVERB_INLINE void transpose (__m256* r) noexcept
    {
        const auto t0 = _mm256_unpacklo_ps (r[0], r[1]), t1 = _mm256_unpackhi_ps (r[0], r[1]);
        const auto t2 = _mm256_unpacklo_ps (r[2], r[3]), t3 = _mm256_unpackhi_ps (r[2], r[3]);
        const auto t4 = _mm256_unpacklo_ps (r[4], r[5]), t5 = _mm256_unpackhi_ps (r[4], r[5]);
        const auto t6 = _mm256_unpacklo_ps (r[6], r[7]), t7 = _mm256_unpackhi_ps (r[6], r[7]);

        const auto u0 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (1, 0, 1, 0));
        const auto u1 = _mm256_shuffle_ps (t0, t2, _MM_SHUFFLE (3, 2, 3, 2));
        const auto u2 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (1, 0, 1, 0));
        const auto u3 = _mm256_shuffle_ps (t1, t3, _MM_SHUFFLE (3, 2, 3, 2));
        const auto u4 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (1, 0, 1, 0));
        const auto u5 = _mm256_shuffle_ps (t4, t6, _MM_SHUFFLE (3, 2, 3, 2));
        const auto u6 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (1, 0, 1, 0));
        const auto u7 = _mm256_shuffle_ps (t5, t7, _MM_SHUFFLE (3, 2, 3, 2));

        r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
        r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
        r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
        r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
        r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
        r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
        r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
        r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
    }

    /** One group of eight samples on its way through: the combs' outputs turned into eight
        combs at each sample, then their new inputs, and the reverb's input at each sample.
    */
    struct Group
    {
        __m256 at[2][8];
        alignas (32) float inputs[8];
    };

    struct Gains
    {
        __m256 offset, half, gain, damp, undamped, feedback, dry, wet1, wet2;
    };

    /** A group's work that needs the combs' outputs only: their sums, the all-passes and the
        mix, written out at once; what the combs' states then need is left in the group.
    */
    struct GroupStart
    {
        VELUN_REVERB_TARGET VELUN_REVERB_INLINE void inputs (int i) noexcept
        {
            l = _mm256_loadu_ps (stretch.left + i);
            r = _mm256_loadu_ps (stretch.right + i);
            _mm256_store_ps (group.inputs, _mm256_mul_ps (_mm256_add_ps (l, r), gains.gain));
        }

        VELUN_REVERB_TARGET VELUN_REVERB_INLINE void combs (int channel, int i) noexcept
        {
            float* const* lines = stretch.combs + 8 * channel;
            auto* at = group.at[channel];

            for (int m = 0; m < 8; ++m)
                at[m] = _mm256_loadu_ps (lines[m] + i);

            // the combs are summed in the framework's order
            auto sum = _mm256_setzero_ps();

            for (int m = 0; m < 8; ++m)
                sum = _mm256_add_ps (sum, at[m]);

            out[channel] = sum;
        }

        VELUN_REVERB_TARGET VELUN_REVERB_INLINE void allPasses (int first, int last, int i) noexcept
        {
            for (int j = first; j < last; ++j)
            {
                for (int channel = 0; channel < 2; ++channel)
                {
                    float* slot = stretch.allPasses[4 * channel + j] + i;
                    const auto value = _mm256_loadu_ps (slot);
                    _mm256_storeu_ps (slot, undenormalise (_mm256_add_ps (out[channel], _mm256_mul_ps (value, gains.half)), gains.offset));
                    out[channel] = _mm256_sub_ps (value, out[channel]);
                }
            }
        }

        VELUN_REVERB_TARGET VELUN_REVERB_INLINE void mix (int i) noexcept
        {
            const auto mixedL = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (out[0], gains.wet1), _mm256_mul_ps (out[1], gains.wet2)), _mm256_mul_ps (l, gains.dry));
            const auto mixedR = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (out[1], gains.wet1), _mm256_mul_ps (out[0], gains.wet2)), _mm256_mul_ps (r, gains.dry));
            _mm256_storeu_ps (stretch.left + i, mixedL);
            _mm256_storeu_ps (stretch.right + i, mixedR);
        }

        const ReverbSteadyStretch& stretch;
        const Gains& gains;
        Group& group;
        __m256 l {}, r {}, out[2] {};
    };

    /** Sample k of a group through both channels' combs: their damping states step on and
        the group then holds the combs' new inputs at k.
    */
    VELUN_REVERB_TARGET VELUN_REVERB_INLINE void stepCombs (Group& group, int k, __m256 (&last)[2], const Gains& gains) noexcept
    {
        const auto input = _mm256_broadcast_ss (group.inputs + k);

        for (int channel = 0; channel < 2; ++channel)
        {
            auto& state = last[channel];
            state = undenormalise (_mm256_add_ps (_mm256_mul_ps (group.at[channel][k], gains.undamped), _mm256_mul_ps (state, gains.damp)), gains.offset);
            group.at[channel][k] = undenormalise (_mm256_add_ps (input, _mm256_mul_ps (state, gains.feedback)), gains.offset);
        }
    }

    /** A group's combs' new inputs, turned back into eight samples of each comb and written. */
    VELUN_REVERB_TARGET VELUN_REVERB_INLINE void writeCombs (const ReverbSteadyStretch& stretch, Group& group, int channel, int i) noexcept
    {
        float* const* lines = stretch.combs + 8 * channel;
        transpose (group.at[channel]);

        for (int m = 0; m < 8; ++m)
            _mm256_storeu_ps (lines[m] + i, group.at[channel][m]);
    }

    VELUN_REVERB_TARGET VELUN_REVERB_INLINE int runEights (const ReverbSteadyStretch& stretch, int length) noexcept
    {
        constexpr int numCombs = 8;
        const Gains gains { _mm256_set1_ps (0.1f), _mm256_set1_ps (0.5f), _mm256_set1_ps (stretch.gain),
                            _mm256_set1_ps (stretch.damp), _mm256_set1_ps (stretch.undamped), _mm256_set1_ps (stretch.feedback),
                            _mm256_set1_ps (stretch.dry), _mm256_set1_ps (stretch.wet1), _mm256_set1_ps (stretch.wet2) };

        if (length < 8)
            return 0;

        // the left channel's eight combs in one register, the right's in the other
        __m256 last[2] = { _mm256_loadu_ps (stretch.combLast), _mm256_loadu_ps (stretch.combLast + numCombs) };

        // The combs' states step sample by sample, a chain of dependent operations that
        // bounds the speed. Everything else in a group needs the combs' outputs only, so it is
        // done a group ahead and the writing of the new inputs a group behind, spread between
        // the steps of the chain: each group reads slots that no group near it writes.
        Group groups[3];
        auto* previous = groups;
        auto* current = groups + 1;
        auto* next = groups + 2;

        {
            GroupStart first { stretch, gains, *current };
            first.inputs (0);
            first.combs (0, 0);
            first.combs (1, 0);
            transpose (current->at[0]);
            transpose (current->at[1]);
            first.allPasses (0, 4, 0);
            first.mix (0);
        }

        int i = 0;

        for (; i + 16 <= length; i += 8)
        {
            const auto ahead = i + 8;
            GroupStart start { stretch, gains, *next };

            stepCombs (*current, 0, last, gains);
            start.inputs (ahead);
            start.combs (0, ahead);
            stepCombs (*current, 1, last, gains);

            if (i > 0)
                writeCombs (stretch, *previous, 0, i - 8);

            stepCombs (*current, 2, last, gains);
            start.combs (1, ahead);
            stepCombs (*current, 3, last, gains);
            transpose (next->at[0]);
            stepCombs (*current, 4, last, gains);

            if (i > 0)
                writeCombs (stretch, *previous, 1, i - 8);

            stepCombs (*current, 5, last, gains);
            transpose (next->at[1]);
            start.allPasses (0, 2, ahead);
            stepCombs (*current, 6, last, gains);
            start.allPasses (2, 4, ahead);
            stepCombs (*current, 7, last, gains);
            start.mix (ahead);

            auto* done = previous;
            previous = current;
            current = next;
            next = done;
        }

        if (i > 0)
        {
            writeCombs (stretch, *previous, 0, i - 8);
            writeCombs (stretch, *previous, 1, i - 8);
        }

        for (int k = 0; k < 8; ++k)
            stepCombs (*current, k, last, gains);

        writeCombs (stretch, *current, 0, i);
        writeCombs (stretch, *current, 1, i);

        _mm256_storeu_ps (stretch.combLast, last[0]);
        _mm256_storeu_ps (stretch.combLast + numCombs, last[1]);
        return i + 8;
    }
}

VELUN_REVERB_TARGET int reverbSteadyEightsAvx2 (const ReverbSteadyStretch& stretch, int length) noexcept
{
    return runEights (stretch, length);
}

VELUN_REVERB_TARGET int reverbSteadyGroupsAvx2 (const ReverbSteadyStretch& stretch, ReverbLineSet& lines, int numSamples) noexcept
{
    constexpr int numLines = ReverbLineSet::numLines, groupLength = ReverbLineSet::groupLength;
    constexpr int numCombLines = 16;
    const auto numEights = numSamples / groupLength * groupLength;

    float* at[numLines];
    int room[numLines];   // slots left before each line's end

    for (int j = 0; j < numLines; ++j)
    {
        at[j] = lines.start[j] + lines.index[j];
        room[j] = lines.size[j] - lines.index[j];
    }

    auto part = stretch;
    part.combs = at;
    part.allPasses = at + numCombLines;

    for (int done = 0; done < numEights;)
    {
        // as far as the first line's spare slots reach, and no further than the shortest line
        auto length = numEights - done;

        for (int j = 0; j < numLines; ++j)
        {
            const auto reach = room[j] + ReverbLineSet::spareLength;
            length = reach < length ? reach : length;
            length = lines.size[j] < length ? lines.size[j] : length;
        }

        length = length / groupLength * groupLength;

        for (int j = 0; j < numLines; ++j)
            if (room[j] < length)
                std::memcpy (lines.start[j] + lines.size[j], lines.start[j], sizeof (float) * (size_t) (length - room[j]));

        part.left = stretch.left + done;
        part.right = stretch.right + done;
        runEights (part, length);

        for (int j = 0; j < numLines; ++j)
        {
            at[j] += length;
            room[j] -= length;

            // past its end or just at it: back to the start, with what went past it
            if (room[j] <= 0)
            {
                if (room[j] < 0)
                    std::memcpy (lines.start[j], lines.start[j] + lines.size[j], sizeof (float) * (size_t) -room[j]);

                at[j] -= lines.size[j];
                room[j] += lines.size[j];
            }
        }

        done += length;
    }

    for (int j = 0; j < numLines; ++j)
        lines.index[j] = lines.size[j] - room[j];

    return numEights;
}

#else

bool reverbCanUseAvx2() noexcept                                    { return false; }
int reverbSteadyEightsAvx2 (const ReverbSteadyStretch&, int) noexcept  { return 0; }
int reverbSteadyGroupsAvx2 (const ReverbSteadyStretch&, ReverbLineSet&, int) noexcept  { return 0; }

#endif
