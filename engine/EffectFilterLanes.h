#pragma once

#include "EffectLanes.h"
#include "VoiceFilter.h"

#include <algorithm>

//==============================================================================
/**
    Runs the two channels' tone filters of an effect node side by side: left through
    `leftFilter`, right through `rightFilter`, each sample exactly what that filter's own
    processSample() would give, as long as neither filter's cutoff, resonance or mode changes
    during the call. The filters must share a mode; their states are carried in and out.
    Real-time safe.
*/
inline void processFilterPair (VoiceFilter& leftFilter, VoiceFilter& rightFilter,
                               float* left, float* right, int numSamples) noexcept
{
    jassert (leftFilter.mode == rightFilter.mode);   // only the shared mode is run

    auto limited = [] (const VoiceFilter& filter) { return std::max (std::min (filter.cutoff, 0.99), 0.01); };

   #if VELUN_EFFECT_LANES_SSE2
    const auto f = _mm_setr_pd (limited (leftFilter), limited (rightFilter));
    const auto feedback = _mm_setr_pd (leftFilter.feedback, rightFilter.feedback);
    auto s1 = _mm_setr_pd (leftFilter.stage1, rightFilter.stage1);
    auto s2 = _mm_setr_pd (leftFilter.stage2, rightFilter.stage2);
    auto s3 = _mm_setr_pd (leftFilter.stage3, rightFilter.stage3);
    auto s4 = _mm_setr_pd (leftFilter.stage4, rightFilter.stage4);
    const auto mode = leftFilter.mode;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto input = _mm_cvtps_pd (_mm_setr_ps (left[i], right[i], 0.0f, 0.0f));

        // the feedback term uses the previous second stage, before it is advanced
        s1 = _mm_add_pd (s1, _mm_mul_pd (f, _mm_add_pd (_mm_sub_pd (input, s1), _mm_mul_pd (feedback, _mm_sub_pd (s1, s2)))));
        s2 = _mm_add_pd (s2, _mm_mul_pd (f, _mm_sub_pd (s1, s2)));
        s3 = _mm_add_pd (s3, _mm_mul_pd (f, _mm_sub_pd (s2, s3)));
        s4 = _mm_add_pd (s4, _mm_mul_pd (f, _mm_sub_pd (s3, s4)));

        const auto output = mode == 0 ? s4
                          : mode == 1 ? _mm_sub_pd (input, s4)
                          : mode == 2 ? _mm_sub_pd (s1, s4)
                                      : _mm_setzero_pd();

        const auto narrowed = _mm_cvtpd_ps (output);
        left[i] = _mm_cvtss_f32 (narrowed);
        right[i] = _mm_cvtss_f32 (_mm_shuffle_ps (narrowed, narrowed, _MM_SHUFFLE (1, 1, 1, 1)));
    }

    double stored[2];
    _mm_storeu_pd (stored, s1);   leftFilter.stage1 = stored[0];   rightFilter.stage1 = stored[1];
    _mm_storeu_pd (stored, s2);   leftFilter.stage2 = stored[0];   rightFilter.stage2 = stored[1];
    _mm_storeu_pd (stored, s3);   leftFilter.stage3 = stored[0];   rightFilter.stage3 = stored[1];
    _mm_storeu_pd (stored, s4);   leftFilter.stage4 = stored[0];   rightFilter.stage4 = stored[1];
   #else
    juce::ignoreUnused (limited);

    for (int i = 0; i < numSamples; ++i)
    {
        left[i] = (float) leftFilter.processSample (left[i]);
        right[i] = (float) rightFilter.processSample (right[i]);
    }
   #endif
}
