/*
 * Runs the reverb's settled stretches eight samples at a time with AVX2, keeping each sum and
 * product in a fixed order so that the bits match the scalar arithmetic. One kernel does the
 * signal work: it reads eight delayed samples from every comb, sums them through the all-passes
 * into the mix, then computes what the combs store. One entry point hands it a stretch in which no
 * line wraps; the other cuts a longer run into such stretches using the lines' spare slots and
 * moves their indices on. On other processors the same functions report that nothing was
 * processed.
 */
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
 // The attribute turns AVX2 on for single functions, so the file needs no special build flags. A
 // helper can only be inlined into a caller with the same target, so each function that uses these
 // vectors carries it.
 #define VELUN_REVERB_TARGET __attribute__ ((target ("avx2")))
 #define VELUN_REVERB_INLINE __attribute__ ((always_inline)) inline
#endif

namespace
{
    // what the framework's reverb does to the states it feeds back
    VELUN_REVERB_TARGET VELUN_REVERB_INLINE __m256 undenormalise (__m256 x, __m256 offset) noexcept
    {
        // Adding 0.1 swallows a tiny value: 1e-20 + 0.1 rounds to 0.1, and subtracting gives
        // exactly 0. Larger values lose low bits too, so the pair must not be simplified away, or
        // the output bits change.
        return _mm256_sub_ps (_mm256_add_ps (x, offset), offset);
    }

    /** Rows become columns: eight samples of eight lines turn into eight lines at each sample. */
    VELUN_REVERB_TARGET VELUN_REVERB_INLINE void transpose (__m256* r) noexcept
    {
        // With rows a to h, t0 holds a0 b0 a1 b1 in its low half and a4 b4 a5 b5 in its high half,
        // as unpacking works within each 128-bit half.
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

        // u0 holds a0 b0 c0 d0 and u4 holds e0 f0 g0 h0 in their low halves; 0x20 joins those into
        // sample 0, while 0x31 joins the high halves into sample 4.
        r[0] = _mm256_permute2f128_ps (u0, u4, 0x20);
        r[1] = _mm256_permute2f128_ps (u1, u5, 0x20);
        r[2] = _mm256_permute2f128_ps (u2, u6, 0x20);
        r[3] = _mm256_permute2f128_ps (u3, u7, 0x20);
        r[4] = _mm256_permute2f128_ps (u0, u4, 0x31);
        r[5] = _mm256_permute2f128_ps (u1, u5, 0x31);
        r[6] = _mm256_permute2f128_ps (u2, u6, 0x31);
        r[7] = _mm256_permute2f128_ps (u3, u7, 0x31);
    }

    VELUN_REVERB_TARGET VELUN_REVERB_INLINE int runEights (const ReverbSteadyStretch& stretch, int length) noexcept
    {
        constexpr int numCombs = 8, numAllPasses = 4;
        const auto offset = _mm256_set1_ps (0.1f);
        const auto half = _mm256_set1_ps (0.5f);
        const auto gain = _mm256_set1_ps (stretch.gain);
        const auto damp = _mm256_set1_ps (stretch.damp);
        const auto undamped = _mm256_set1_ps (stretch.undamped);
        const auto feedback = _mm256_set1_ps (stretch.feedback);
        const auto dry = _mm256_set1_ps (stretch.dry);
        const auto wet1 = _mm256_set1_ps (stretch.wet1);
        const auto wet2 = _mm256_set1_ps (stretch.wet2);

        // the left channel's eight combs in one register, the right's in the other
        __m256 last[2] = { _mm256_loadu_ps (stretch.combLast), _mm256_loadu_ps (stretch.combLast + numCombs) };

        int i = 0;

        // All eight old slots of a line are read before any is overwritten, which is right only
        // while a line is at least eight slots long.
        for (; i + 8 <= length; i += 8)
        {
            const auto l = _mm256_loadu_ps (stretch.left + i), r = _mm256_loadu_ps (stretch.right + i);
            float inputs[8];
            _mm256_storeu_ps (inputs, _mm256_mul_ps (_mm256_add_ps (l, r), gain));

            // both channels' combs step together, so that their two chains of states overlap
            __m256 out[2];
            // Indexed by comb when loaded, by sample after the first transpose, and by comb again
            // after the second, ready to be stored.
            __m256 at[2][8];

            for (int channel = 0; channel < 2; ++channel)
            {
                float* const* lines = stretch.combs + numCombs * channel;

                for (int m = 0; m < numCombs; ++m)
                    at[channel][m] = _mm256_loadu_ps (lines[m] + i);

                // the combs are summed in the framework's order
                auto sum = _mm256_setzero_ps();

                for (int m = 0; m < numCombs; ++m)
                    sum = _mm256_add_ps (sum, at[channel][m]);

                out[channel] = sum;
                transpose (at[channel]);
            }

            // The all-passes and the mix need the combs' outputs only, not their new states, so
            // they go first: the chain of states then ends the group, and the next group's
            // loads and all-passes can run alongside it.
            for (int j = 0; j < numAllPasses; ++j)
            {
                for (int channel = 0; channel < 2; ++channel)
                {
                    float* slot = stretch.allPasses[numAllPasses * channel + j] + i;
                    const auto value = _mm256_loadu_ps (slot);
                    // The slot's new value needs the all-pass input, so it is stored before the
                    // next line replaces that input with the output.
                    _mm256_storeu_ps (slot, undenormalise (_mm256_add_ps (out[channel], _mm256_mul_ps (value, half)), offset));
                    out[channel] = _mm256_sub_ps (value, out[channel]);
                }
            }

            // Products and sums stay separate: a fused multiply-add would round once instead of
            // twice and change the bits. The dry part uses l and r as loaded, so writing in place
            // is fine.
            const auto mixedL = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (out[0], wet1), _mm256_mul_ps (out[1], wet2)), _mm256_mul_ps (l, dry));
            const auto mixedR = _mm256_add_ps (_mm256_add_ps (_mm256_mul_ps (out[1], wet1), _mm256_mul_ps (out[0], wet2)), _mm256_mul_ps (r, dry));
            _mm256_storeu_ps (stretch.left + i, mixedL);
            _mm256_storeu_ps (stretch.right + i, mixedR);

            // Each damping state depends on the one a sample earlier, so the samples go one by one
            // and the lanes are the eight combs of a channel.
            for (int k = 0; k < 8; ++k)
            {
                const auto input = _mm256_broadcast_ss (inputs + k);

                for (int channel = 0; channel < 2; ++channel)
                {
                    auto& state = last[channel];
                    state = undenormalise (_mm256_add_ps (_mm256_mul_ps (at[channel][k], undamped), _mm256_mul_ps (state, damp)), offset);
                    // The delayed value has served both the output sum and the damping by now, so
                    // its place can take the value the comb stores.
                    at[channel][k] = undenormalise (_mm256_add_ps (input, _mm256_mul_ps (state, feedback)), offset);
                }
            }

            for (int channel = 0; channel < 2; ++channel)
            {
                float* const* lines = stretch.combs + numCombs * channel;
                transpose (at[channel]);

                for (int m = 0; m < numCombs; ++m)
                    _mm256_storeu_ps (lines[m] + i, at[channel][m]);
            }
        }

        _mm256_storeu_ps (stretch.combLast, last[0]);
        _mm256_storeu_ps (stretch.combLast + numCombs, last[1]);
        return i;
    }
}

// The caller keeps the lines' positions: nothing here advances them, so it must move them on by
// the returned count.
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
        // Throughout the loop at[j] equals start[j] + size[j] - room[j]; both are updated
        // together.
        room[j] = lines.size[j] - lines.index[j];
    }

    // The copy's line pointers refer to the table at, so advancing its entries moves the next
    // stretch on without further setup. combLast still points to the caller's states, which carry
    // over from stretch to stretch.
    auto part = stretch;
    part.combs = at;
    part.allPasses = at + numCombLines;

    for (int done = 0; done < numEights;)
    {
        // as far as the first line's spare slots reach, and no further than the shortest line
        auto length = numEights - done;

        for (int j = 0; j < numLines; ++j)
        {
            // For a line of 225 slots standing at 200, room is 25 and reach 89, so 96 remaining
            // samples are cut to 89, then rounded down to 88.
            const auto reach = room[j] + ReverbLineSet::spareLength;
            length = reach < length ? reach : length;
            length = lines.size[j] < length ? lines.size[j] : length;
        }

        // What remains is a multiple of eight and no line is shorter than eight, so length stays
        // at least 8 and the loop moves on.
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
                // In the example room is now -63, so the 63 slots written past the end return to
                // the start. A stretch ending exactly at the end has nothing to copy but still
                // wraps.
                if (room[j] < 0)
                    std::memcpy (lines.start[j], lines.start[j] + lines.size[j], sizeof (float) * (size_t) -room[j]);

                // One subtraction is enough, as no stretch exceeds the line's size; the example
                // line ends with room 162, at slot 63.
                at[j] -= lines.size[j];
                room[j] += lines.size[j];
            }
        }

        done += length;
    }

    // Room lies between 1 and size here, so the index lands in 0 to size - 1.
    for (int j = 0; j < numLines; ++j)
        lines.index[j] = lines.size[j] - room[j];

    return numEights;
}

#else

bool reverbCanUseAvx2() noexcept                                    { return false; }
// Zero tells the caller that the audio, the lines and the states are untouched.
int reverbSteadyEightsAvx2 (const ReverbSteadyStretch&, int) noexcept  { return 0; }
int reverbSteadyGroupsAvx2 (const ReverbSteadyStretch&, ReverbLineSet&, int) noexcept  { return 0; }

#endif
