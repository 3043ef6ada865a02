// The eight-pixel bilinear blend of ARGB words shared by the rasterizer's general path and its blit:
// compiled for AVX2 by function attribute, called only where the processor has it (each path checks
// at run time).
#pragma once

#include <immintrin.h>

namespace rastwide {

// (a × (256 − f) + b × f) >> 8 per 16-bit lane, as (a × 256 + (b − a) × f) >> 8: the sum lies in
// 0..65280, so the 16-bit wrap of the products cancels.
__attribute__((target("avx2"))) inline __m256i lerp16x16(__m256i a, __m256i b, __m256i f) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_slli_epi16(a, 8), _mm256_mullo_epi16(_mm256_sub_epi16(b, a), f)), 8);
}

// Bilinear blends of eight pixels' four ARGB texels (top left, top right, bottom left, bottom right)
// by their fractions fu, fv (0..255): across, then down, blue and red and green and alpha as pairs of
// 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i bilinearwords8(__m256i tl, __m256i tr, __m256i bl, __m256i br,
                                                              __m256i fu, __m256i fv) {
    const __m256i low = _mm256_set1_epi32(0x00FF00FF);
    const __m256i wu = _mm256_or_si256(fu, _mm256_slli_epi32(fu, 16)), wv = _mm256_or_si256(fv, _mm256_slli_epi32(fv, 16));
    const __m256i rb = lerp16x16(lerp16x16(_mm256_and_si256(tl, low), _mm256_and_si256(tr, low), wu),
                                 lerp16x16(_mm256_and_si256(bl, low), _mm256_and_si256(br, low), wu), wv);
    const __m256i ag = lerp16x16(lerp16x16(_mm256_and_si256(_mm256_srli_epi32(tl, 8), low),
                                           _mm256_and_si256(_mm256_srli_epi32(tr, 8), low), wu),
                                 lerp16x16(_mm256_and_si256(_mm256_srli_epi32(bl, 8), low),
                                           _mm256_and_si256(_mm256_srli_epi32(br, 8), low), wu), wv);
    return _mm256_or_si256(rb, _mm256_slli_epi32(ag, 8));
}

}  // namespace rastwide
