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
    // The values go straight into registers: stored as floats and read back as vectors they would
    // wait on the stores.
    auto word = [p](const RastLayoutEntry& entry, uint32_t absent) {
        uint32_t value = absent;
        if (entry.on) std::memcpy(&value, p + entry.offset, 4);
        return value;
    };
    auto pair = [p](const RastLayoutEntry& entry) {
        return entry.on ? _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + entry.offset)) : _mm_setzero_si128();
    };
    double xy;
    std::memcpy(&xy, p + layout[0].offset, 8);
    const uint32_t argb = word(layout[2], 0xFFFFFFFF);
    const __m128i qz = _mm_unpacklo_epi32(_mm_cvtsi32_si128(int32_t(word(layout[1], 0x3F800000))),  // q, 1 when absent
                                          _mm_cvtsi32_si128(int32_t(word(layout[5], 0))));
    const __m128i low = _mm_unpacklo_epi64(qz, pair(layout[3]));  // q, z, s0, t0
    const __m128i high = pair(layout[4]);                           // s1, t1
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
