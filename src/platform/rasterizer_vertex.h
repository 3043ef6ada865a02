// A vertex as the rasterizer and its blit read it through the draw's layout: every value checked,
// the position snapped to 1/16 pixel. Both read the same values from the same bytes.
#pragma once
#include "platform/rasterizer_edges.h"
#include "platform/rasterizer_state.h"

#include <cstdint>
#include <cstring>

#include <emmintrin.h>

struct RastVertex {
    double x, y;      // snapped, in pixels
    int64_t sx, sy;   // in 1/16 pixels
    float q;
    float z;          // 0 near to 1 far, for the z buffer
    uint32_t argb;
    float s0, t0, s1, t1;
};

// False when q, z or a texture coordinate is not finite, or x or y lies past ±65536 (or is NaN).
// Values the layout leaves out read as q 1, colour white and the others 0. The position snaps to
// floor(x × 16 + 0.5) in doubles, x and y side by side.
[[gnu::always_inline]] inline bool rast_readvertex(const RastLayoutEntry* layout, const uint8_t* p, RastVertex* v) {
    // q, z, s0, t0 and s1, t1 in two registers, put together from the loads (a vector read of
    // smaller stores would wait for them to reach the cache).
    auto load4 = [p](const RastLayoutEntry& entry, int32_t otherwise) {
        int32_t bits = otherwise;
        if (entry.on) std::memcpy(&bits, p + entry.offset, 4);
        return _mm_cvtsi32_si128(bits);
    };
    auto load8 = [p](const RastLayoutEntry& entry) {
        int64_t bits = 0;
        if (entry.on) std::memcpy(&bits, p + entry.offset, 8);
        return _mm_cvtsi64_si128(bits);
    };
    constexpr int32_t ONE = 0x3F800000;  // 1.0f
    const __m128i low = _mm_unpacklo_epi64(_mm_unpacklo_epi32(load4(layout[1], ONE), load4(layout[5], 0)), load8(layout[3]));
    const __m128i high = load8(layout[4]);
    uint32_t argb = 0xFFFFFFFF;
    double xy;
    std::memcpy(&xy, p + layout[0].offset, 8);
    if (layout[2].on) std::memcpy(&argb, p + layout[2].offset, 4);
    // Infinity and NaN have every exponent bit set.
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    const __m128i notfinite = _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(low, exponent), exponent),
                                           _mm_cmpeq_epi32(_mm_and_si128(high, exponent), exponent));
    constexpr float MAXCOORD = 65536.0f;
    const __m128 position = _mm_castpd_ps(_mm_set_sd(xy));
    const __m128 within = _mm_and_ps(_mm_cmpge_ps(position, _mm_set1_ps(-MAXCOORD)), _mm_cmple_ps(position, _mm_set1_ps(MAXCOORD)));
    if (_mm_movemask_epi8(notfinite) != 0 || (_mm_movemask_ps(within) & 3) != 3) return false;
    // Within ±2^20 + 1/2: truncated in 32 bits, then one down where that rose.
    const __m128d scaled = _mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(position), _mm_set1_pd(double(rastedges::SUB))), _mm_set1_pd(0.5));
    const __m128i truncated = _mm_cvttpd_epi32(scaled);
    const __m128i rose = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmplt_pd(scaled, _mm_cvtepi32_pd(truncated))), _MM_SHUFFLE(3, 3, 2, 0));
    const __m128i snapped = _mm_add_epi32(truncated, rose);
    v->sx = _mm_cvtsi128_si32(snapped);
    v->sy = _mm_cvtsi128_si32(_mm_srli_si128(snapped, 4));
    v->x = double(v->sx) / rastedges::SUB;
    v->y = double(v->sy) / rastedges::SUB;
    alignas(16) float values[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(values), low);
    _mm_store_si128(reinterpret_cast<__m128i*>(values + 4), high);
    v->q = values[0];
    v->z = values[1];
    v->argb = argb;
    v->s0 = values[2];
    v->t0 = values[3];
    v->s1 = values[4];
    v->t1 = values[5];
    return true;
}
