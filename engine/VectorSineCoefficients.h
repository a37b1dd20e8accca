#pragma once

#include <cstdint>

/*  The constants of the C library's single-precision sine (see VectorSine.h), shared by the
    plain and the vector translation units. Values only: this header must stay free of functions,
    since it is included where code is compiled for other instruction sets.
*/
namespace velun::sineCoefficients
{
    // 2^24 * 2/pi: the quadrant is taken from the top bits of x * this, truncated to an integer.
    constexpr double twoOverPiScaled = 0x1.45f306dc9c883p+23;
    constexpr double halfPi = 0x1.921fb54442d18p+0;
    constexpr std::int32_t roundingOffset = 0x800000;
    constexpr int quadrantShift = 24;

    // The vector code rounds x * twoOverPi to the nearest integer by adding quadrantShifter in one
    // fused step: the sum lies in [2^52, 2^53), where doubles are the integers, so it is
    // 1.5 * 2^52 + quadrant, the quadrant in two's complement in its low bits.
    constexpr double twoOverPi = twoOverPiScaled * 0x1p-24;   // exact: a power-of-two scaling
    constexpr double quadrantShifter = 0x1.8p52;

    // The sine polynomial: r + r^3 s1 + r^7 (s2 + r^2 s3) ... in the library's own grouping.
    constexpr double s1 = -0x1.555545995a603p-3;
    constexpr double s2 = 0x1.1107605230bc4p-7;
    constexpr double s3 = -0x1.994eb3774cf24p-13;

    // The cosine polynomial, negated as a whole in quadrants 2 and 3.
    constexpr double c0 = 1.0;
    constexpr double c1 = -0x1.ffffffd0c621cp-2;
    constexpr double c2 = 0x1.55553e1068f19p-5;
    constexpr double c3 = -0x1.6c087e89a359dp-10;
    constexpr double c4 = 0x1.99343027bf8c3p-16;

    // Classes of |x| by the top 12 bits of its float pattern without the sign ((bits >> 20) & 0x7ff):
    // below smallTop, sin x rounds to x itself and is returned as it is; from largeTop up
    // (|x| >= 120, infinities and NaN) the library reduces differently, so we call it.
    constexpr std::uint32_t smallTop = 0x398;   // 2^-12
    constexpr std::uint32_t largeTop = 0x42f;   // 120
}
