/*
 * Instantiates the shared voice lane kernel for plain SSE2: the vector type and the kernel are
 * included into this unit's anonymous namespace, so they cannot collide with the AVX2 unit's own
 * instantiations, and each of the two entry points hands renderLanes a different lane type.
 */
#include "VoiceLanes.h"

#if VELUN_VOICE_LANES

#include <emmintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// every x86-64 processor has SSE2: no attribute needed
#define VELUN_LANE_TARGET

#if defined (_MSC_VER) && ! defined (__clang__)
 #define VELUN_LANE_INLINE __forceinline
#else
 #define VELUN_LANE_INLINE __attribute__ ((always_inline)) inline
#endif

namespace
{
    #include "VoiceLanesSse2Type.h"

    #define VELUN_LANE_WIDE_LOADS 0   // the runs interleaved with 128-bit loads only
    #include "VoiceLaneKernel.h"
}

void renderVoiceLanesSse2 (VoiceLane* const* lanes, const VoiceLaneSettings& settings, int numSamples) noexcept
{
    renderLanes<Sse2> (lanes, settings, numSamples);
}

void renderVoiceLanesSse2Twice (VoiceLane* const* lanes, const VoiceLaneSettings& settings, int numSamples) noexcept
{
    renderLanes<Twice<Sse2>> (lanes, settings, numSamples);
}

#endif
