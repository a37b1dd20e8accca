// The two-lane SSE2 vector type of the voice lanes (see VoiceLaneKernel.h).
//
// Included only inside an anonymous namespace of a vector translation unit, after <emmintrin.h>,
// <cstdint>, <cstring> and a definition of VELUN_LANE_INLINE. Its functions carry no target
// attribute: SSE2 is every x86-64 processor's, and the AVX2 unit inlines them into its own code.

/** Two doubles, and two floats in the low half of a float vector. */
struct Sse2
{
    static constexpr int width = 2;
    using D = __m128d;
    using F = __m128;

    static VELUN_LANE_INLINE D set1 (double x)        { return _mm_set1_pd (x); }
    static VELUN_LANE_INLINE D zero()                 { return _mm_setzero_pd(); }
    static VELUN_LANE_INLINE D add (D a, D b)         { return _mm_add_pd (a, b); }
    static VELUN_LANE_INLINE D sub (D a, D b)         { return _mm_sub_pd (a, b); }
    static VELUN_LANE_INLINE D mul (D a, D b)         { return _mm_mul_pd (a, b); }
    static VELUN_LANE_INLINE D div (D a, D b)         { return _mm_div_pd (a, b); }

    // ordered comparisons: false wherever a NaN is involved, as in C++
    static VELUN_LANE_INLINE D lt (D a, D b)          { return _mm_cmplt_pd (a, b); }
    static VELUN_LANE_INLINE D gt (D a, D b)          { return _mm_cmpgt_pd (a, b); }
    static VELUN_LANE_INLINE D ge (D a, D b)          { return _mm_cmpge_pd (a, b); }
    static VELUN_LANE_INLINE D andMask (D a, D b)     { return _mm_and_pd (a, b); }
    static VELUN_LANE_INLINE D andNot (D a, D b)      { return _mm_andnot_pd (a, b); }
    static VELUN_LANE_INLINE D orMask (D a, D b)      { return _mm_or_pd (a, b); }
    static VELUN_LANE_INLINE D select (D mask, D a, D b)  { return _mm_or_pd (_mm_and_pd (mask, a), _mm_andnot_pd (mask, b)); }
    static VELUN_LANE_INLINE bool any (D mask)        { return _mm_movemask_pd (mask) != 0; }
    static VELUN_LANE_INLINE bool all (D mask)        { return _mm_movemask_pd (mask) == 0x3; }

    /** Whether every lane of a holds the very bits of b's. */
    static VELUN_LANE_INLINE bool sameBits (D a, D b)
    {
        return _mm_movemask_epi8 (_mm_cmpeq_epi32 (_mm_castpd_si128 (a), _mm_castpd_si128 (b))) == 0xffff;
    }

    static VELUN_LANE_INLINE D load (const double* x) { return _mm_loadu_pd (x); }
    static VELUN_LANE_INLINE D lanes (const double* x) { return _mm_set_pd (x[1], x[0]); }
    static VELUN_LANE_INLINE void store (double* x, D a)  { _mm_storeu_pd (x, a); }

    static bool laneIsSet (const double* storedMask, int lane)
    {
        std::uint64_t bits;
        std::memcpy (&bits, storedMask + lane, sizeof (bits));
        return bits != 0;
    }

    static VELUN_LANE_INLINE void truncate (int* out, D a)
    {
        int four[4];
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (four), _mm_cvttpd_epi32 (a));
        out[0] = four[0];
        out[1] = four[1];
    }

    static VELUN_LANE_INLINE D fromInts (const int* x)
    {
        return _mm_cvtepi32_pd (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (x)));
    }

    /** a, as a value the compiler cannot see into: it has to compute anything from it anew. */
    static VELUN_LANE_INLINE D opaque (D a)
    {
       #if defined (__GNUC__)
        __asm__ ("" : "+x" (a));
       #endif
        return a;
    }

    /** Each lane truncated to an int and back, as truncate() and fromInts() give it. */
    static VELUN_LANE_INLINE D truncated (D a)        { return _mm_cvtepi32_pd (_mm_cvttpd_epi32 (a)); }

    static VELUN_LANE_INLINE F toFloat (D a)          { return _mm_cvtpd_ps (a); }
    static VELUN_LANE_INLINE D toDouble (F a)         { return _mm_cvtps_pd (a); }
    static VELUN_LANE_INLINE F set1F (float x)        { return _mm_set1_ps (x); }
    static VELUN_LANE_INLINE F addF (F a, F b)        { return _mm_add_ps (a, b); }
    static VELUN_LANE_INLINE F subF (F a, F b)        { return _mm_sub_ps (a, b); }
    static VELUN_LANE_INLINE F mulF (F a, F b)        { return _mm_mul_ps (a, b); }

    /** a = each lane's *at[lane], b = the value after it. */
    static VELUN_LANE_INLINE void neighbours (const double* const* at, D& a, D& b)
    {
        const auto p0 = _mm_loadu_pd (at[0]);
        const auto p1 = _mm_loadu_pd (at[1]);
        a = _mm_unpacklo_pd (p0, p1);
        b = _mm_unpackhi_pd (p0, p1);
    }

    static VELUN_LANE_INLINE F loadFloat (const float* x)
    {
        return _mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (x)));
    }

    static VELUN_LANE_INLINE void storeFloat (float* x, F a)
    {
        float four[4];
        _mm_storeu_ps (four, a);
        x[0] = four[0];
        x[1] = four[1];
    }
};
