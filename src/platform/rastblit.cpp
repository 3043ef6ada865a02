// The blit for what text images, pictures and 2D boxes draw: pairs of triangles per rectangle (and
// their pieces where the queue clips them) with one depth and one vertex colour, point sampled or
// filtered from one level, through the key, the alpha test, a depth compare and the blend. Such triangles are set
// up and cut into spans exactly as the rasterizer does (the same integer edge walk and the same
// float operations for the texel positions), and their pixels then go through a short pipeline of
// integers, eight at a time: no per-pixel division, one texel row per span where the texture runs
// along the screen's rows, P8 texels read through the palette (no decoded copy of the page), and
// none of the general loop's combine, fog and level choice. Small triangles without texels to sample,
// most of the blit's triangles, skip the edge walk's set-up: each row's pixels are a mask of eight made from
// the edges' values. Everything else goes to the general path.
#include "platform/rastblit.h"

#include "platform/rasterizer.h"
#include "platform/rasterizer_edges.h"
#include "platform/rasterizer_state.h"
#include "platform/rasterizer_vertex.h"
#include "platform/rasterizer_wide.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include <immintrin.h>

namespace {

using rastwide::bilinearwords8;

bool enabled = true;
uint64_t blitted = 0;
uint64_t rectangles = 0;

#define RAST_AVX2 __attribute__((target("avx2")))
const bool hasavx2 = __builtin_cpu_supports("avx2");
bool wide = hasavx2;  // bilinear samples eight at a time (rast_blitwide)

using rastedges::SUB;  // subpixel steps per pixel
constexpr int32_t CHUNK = 64;
constexpr float POSITIONLIMIT = 1073741824.0f;

inline int32_t div255(int32_t x) { return (x + 1 + (x >> 8)) >> 8; }
inline int32_t scale8(int32_t x, int32_t f) { return (x * (f + (f >> 7))) >> 8; }
inline int32_t channel(uint32_t c, int shift) { return int32_t((c >> shift) & 255); }

inline bool compare(uint32_t function, uint32_t a, uint32_t b) {
    switch (function & 7) {
    case RAST_CMP_NEVER: return false;
    case RAST_CMP_LESS: return a < b;
    case RAST_CMP_EQUAL: return a == b;
    case RAST_CMP_LEQUAL: return a <= b;
    case RAST_CMP_GREATER: return a > b;
    case RAST_CMP_NOTEQUAL: return a != b;
    case RAST_CMP_GEQUAL: return a >= b;
    default: return true;
    }
}

// The depth buffer's codes of w and of z, as the span loops make them.
inline int32_t wcode(float w) {
    int32_t code = (std::bit_cast<int32_t>(w) >> 11) - (127 << 12);
    return code < 0 ? 0 : (code > 0xFFFF ? 0xFFFF : code);
}
inline int32_t zcode(float z) { return int32_t(std::nearbyint(std::clamp(z, 0.0f, 1.0f) * 65535.0f)); }

// w at a span's pixels: the reciprocal of its one q, as the span loops take it.
inline float wof(float q, float dq, int32_t k0) {
    const __m128 sum = _mm_add_ss(_mm_set_ss(q), _mm_mul_ss(_mm_cvtsi32_ss(_mm_setzero_ps(), k0), _mm_set_ss(dq)));
    return _mm_cvtss_f32(_mm_div_ss(_mm_set_ss(1.0f), sum));
}

// ---- texels ----

inline uint32_t widen565(uint32_t c) {
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}
inline uint32_t widen1555(uint32_t c) {
    uint32_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
    return (c & 0x8000 ? 0xFF000000u : 0) | ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
}
inline uint32_t widen4444(uint32_t c) {
    uint32_t a = c >> 12, r = (c >> 8) & 15, g = (c >> 4) & 15, b = c & 15;
    return (a * 17) << 24 | (r * 17) << 16 | (g * 17) << 8 | (b * 17);
}
inline uint32_t widen332(uint32_t c) {
    uint32_t r = c >> 5, g = (c >> 2) & 7, b = c & 3;
    return 0xFF000000u | ((r << 5 | r << 2 | r >> 1) << 16) | ((g << 5 | g << 2 | g >> 1) << 8) | (b * 0x55);
}


// widen565, widen1555 and widen4444 of four texels (in the low halves of 32-bit lanes).
inline __m128i widen565x4(__m128i c) {
    const __m128i r = _mm_srli_epi32(c, 11), g = _mm_and_si128(_mm_srli_epi32(c, 5), _mm_set1_epi32(63));
    const __m128i b = _mm_and_si128(c, _mm_set1_epi32(31));
    const __m128i r8 = _mm_or_si128(_mm_slli_epi32(r, 3), _mm_srli_epi32(r, 2));
    const __m128i g8 = _mm_or_si128(_mm_slli_epi32(g, 2), _mm_srli_epi32(g, 4));
    const __m128i b8 = _mm_or_si128(_mm_slli_epi32(b, 3), _mm_srli_epi32(b, 2));
    return _mm_or_si128(_mm_or_si128(_mm_set1_epi32(int32_t(0xFF000000u)), _mm_slli_epi32(r8, 16)),
                        _mm_or_si128(_mm_slli_epi32(g8, 8), b8));
}
inline __m128i widen1555x4(__m128i c) {
    const __m128i five = _mm_set1_epi32(31);
    const __m128i r = _mm_and_si128(_mm_srli_epi32(c, 10), five), g = _mm_and_si128(_mm_srli_epi32(c, 5), five);
    const __m128i b = _mm_and_si128(c, five);
    const __m128i r8 = _mm_or_si128(_mm_slli_epi32(r, 3), _mm_srli_epi32(r, 2));
    const __m128i g8 = _mm_or_si128(_mm_slli_epi32(g, 3), _mm_srli_epi32(g, 2));
    const __m128i b8 = _mm_or_si128(_mm_slli_epi32(b, 3), _mm_srli_epi32(b, 2));
    const __m128i a = _mm_and_si128(_mm_srai_epi32(_mm_slli_epi32(c, 16), 31), _mm_set1_epi32(int32_t(0xFF000000u)));
    return _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(r8, 16)), _mm_or_si128(_mm_slli_epi32(g8, 8), b8));
}
inline __m128i widen4444x4(__m128i c) {
    const __m128i nibble = _mm_set1_epi32(15);
    const __m128i b = _mm_and_si128(c, nibble), g = _mm_and_si128(_mm_srli_epi32(c, 4), nibble);
    const __m128i r = _mm_and_si128(_mm_srli_epi32(c, 8), nibble), a = _mm_srli_epi32(c, 12);
    const __m128i t = _mm_or_si128(_mm_or_si128(b, _mm_slli_epi32(g, 8)), _mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(a, 24)));
    return _mm_or_si128(t, _mm_slli_epi32(t, 4));
}

// The texels at n indices of a level (or columns of one of its rows); 16-bit texels widened four
// at a time.
template <uint32_t FORMAT>
void fetchrow(const uint8_t* row, const int32_t* column, int32_t n, uint32_t* out) {
    int32_t i = 0;
    if constexpr (FORMAT == RAST_FMT_RGB565 || FORMAT == RAST_FMT_ARGB1555 || FORMAT == RAST_FMT_ARGB4444) {
        auto texel = [row](int32_t x) __attribute__((always_inline)) {
            uint16_t c;
            std::memcpy(&c, row + 2 * size_t(x), 2);
            return int32_t(c);
        };
        for (; i + 4 <= n; i += 4) {
            const __m128i c = _mm_setr_epi32(texel(column[i]), texel(column[i + 1]), texel(column[i + 2]), texel(column[i + 3]));
            __m128i wide;
            if constexpr (FORMAT == RAST_FMT_RGB565) wide = widen565x4(c);
            else if constexpr (FORMAT == RAST_FMT_ARGB1555) wide = widen1555x4(c);
            else wide = widen4444x4(c);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), wide);
        }
    }
    for (; i < n; i++) {
        const size_t x = size_t(column[i]);
        if constexpr (FORMAT == RAST_FMT_P8) {
            out[i] = rast.palette[row[x]];
        } else if constexpr (FORMAT == RAST_FMT_RGB332) {
            out[i] = widen332(row[x]);
        } else {
            uint16_t c;
            std::memcpy(&c, row + 2 * x, 2);
            if constexpr (FORMAT == RAST_FMT_RGB565) out[i] = widen565(c);
            else if constexpr (FORMAT == RAST_FMT_ARGB1555) out[i] = widen1555(c);
            else out[i] = widen4444(c);
        }
    }
}
using FetchRow = void (*)(const uint8_t*, const int32_t*, int32_t, uint32_t*);

// ---- the draw call's states ----

// 565 values with the 4x4 ordered dither, [threshold][8-bit value], as the span loops make them.
struct DitherTables {
    uint8_t five[16][256], six[16][256];
};
const DitherTables& dithertables() {
    static const DitherTables tables = [] {
        DitherTables t{};
        for (int d = 0; d < 16; d++)
            for (int c = 0; c < 256; c++) {
                t.five[d][c] = uint8_t((c * 31 * 16 + d * 255 + 127) / 4080);
                t.six[d][c] = uint8_t((c * 63 * 16 + d * 255 + 127) / 4080);
            }
        return t;
    }();
    return tables;
}
constexpr int32_t BAYER[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

struct Blit;
struct Start;
// Bilinear samples of n pixels of a row eight at a time (n rounded up to eight): pixels
// 0..first − 1 from piece a's positions (pixel k0 of it on), the others from piece c's (its first
// pixel on).
using SpanSampler = void (*)(const Blit&, const Start& a, float wa, int32_t k0, int32_t first, const Start& c, float wc,
                             int32_t n, uint32_t* texels);

struct Blit {
    bool texture;      // texture times the vertex colour (else the vertex colour alone)
    uint32_t other;    // the key's input in the vertex-colour path
    bool chroma;
    uint32_t key;
    bool alphatest;
    uint32_t alphafunction, alpharef;
    bool depth, zlinear, depthtest, depthwrite;
    uint32_t depthfunction;
    int32_t depthbias;
    bool needw;
    bool blend;
    int32_t blendsource, blenddest;  // 0 zero, 1 source alpha, 2 one, 3 one minus source alpha
    bool mean;  // no blend, or one whose two factors never sum past one: eight pixels at a time
    bool dither;
    bool small;  // small triangles' rows drawn from their edges as masks of eight pixels
    bool fog;  // the fog table: one weight per triangle (its one w)
    int32_t fogr, fogg, fogb;
    // unit 0
    bool white;  // no texture to read: opaque white texels
    FetchRow fetch;
    void (*filter)(const Blit&, const int32_t*, const int32_t*, int32_t, uint32_t*);  // bilinear, by format
    SpanSampler filter8;  // bilinear eight at a time, by format
    const uint8_t* base;  // the sampled level
    int32_t wlog, wmask, hmask;
    uint32_t texelbytes;
    float scale;
    bool sclamp, tclamp;
    bool bilinear;
    uint32_t format;
};

template <uint32_t FORMAT>
void bilinearchunk(const Blit& b, const int32_t* u, const int32_t* v, int32_t n, uint32_t* texels);
template <uint32_t FORMAT>
RAST_AVX2 void bilinearspan8(const Blit& b, const Start& a, float wa, int32_t k0, int32_t first, const Start& c, float wc,
                             int32_t n, uint32_t* texels);

inline bool usesother(uint32_t function) {
    return function == RAST_FUNC_SCALE_OTHER || function == RAST_FUNC_SCALE_OTHER_ADD_LOCAL ||
           function == RAST_FUNC_BLEND_OTHER_LOCAL;
}
inline bool usesfactor(uint32_t factor, uint32_t which) { return factor < 16 && (factor & 7) == which; }

int32_t blendcode(uint32_t factor, bool source) {
    switch (factor) {
    case RAST_BLEND_ZERO: return 0;
    case RAST_BLEND_SRCALPHA: return 1;
    case RAST_BLEND_ONE: return 2;
    case RAST_BLEND_ONEMINUSSRCALPHA: return 3;
    default: return source ? 2 : 0;
    }
}

// The call's states when the blit draws them: the vertex colour, or the texture times it from one
// level of unit 0 passing its own texels with one filter; fog; the colour written.
bool prepare(Blit* b) {
    const RastCombine& cc = rast.colourcombine;
    const RastCombine& ac = rast.alphacombine;
    if (!rast.colourmask) return false;
    const bool texture = (cc.other == RAST_OTHER_TEXTURE && usesother(cc.function)) ||
                         (ac.other == RAST_OTHER_TEXTURE && usesother(ac.function)) ||
                         (rast.chromaon && cc.other == RAST_OTHER_TEXTURE);
    const bool vertexonly = cc.function == RAST_FUNC_LOCAL && cc.local == RAST_LOCAL_VERTEX && !cc.invert &&
                            ac.function == RAST_FUNC_LOCAL && ac.local == RAST_LOCAL_VERTEX && !ac.invert;
    const bool modulate = cc.function == RAST_FUNC_SCALE_OTHER && cc.factor == RAST_FACTOR_LOCAL &&
                          cc.local == RAST_LOCAL_VERTEX && cc.other == RAST_OTHER_TEXTURE && !cc.invert &&
                          ac.function == RAST_FUNC_SCALE_OTHER && ac.factor == RAST_FACTOR_LOCAL &&
                          ac.local == RAST_LOCAL_VERTEX && ac.other == RAST_OTHER_TEXTURE && !ac.invert;
    if (!(vertexonly && !texture) && !modulate) return false;
    *b = Blit{};
    b->texture = texture;
    b->chroma = rast.chromaon != 0;
    b->key = rast.chromakey & 0xFFFFFF;
    b->alphafunction = rast.alphafunction;
    b->alphatest = rast.alphafunction != RAST_CMP_ALWAYS;
    b->alpharef = rast.alpharef;
    b->depth = rast.depthmode == RAST_DEPTH_W || rast.depthmode == RAST_DEPTH_Z;
    b->zlinear = rast.depthmode == RAST_DEPTH_Z;
    b->depthfunction = rast.depthfunction;
    b->depthtest = b->depth && rast.depthfunction != RAST_CMP_ALWAYS;
    b->depthwrite = b->depth && rast.depthmask;
    b->depthbias = rast.depthbias;
    b->fog = rast.fogmode == RAST_FOG_TABLE;
    b->fogr = channel(rast.fogcolour, 16);
    b->fogg = channel(rast.fogcolour, 8);
    b->fogb = channel(rast.fogcolour, 0);
    b->needw = texture || b->depth || b->fog;
    b->blendsource = blendcode(rast.blendsource, true);
    b->blenddest = blendcode(rast.blenddest, false);
    b->blend = !(b->blendsource == 2 && b->blenddest == 0);
    auto factormax = [](int32_t code, int32_t a) { return code == 0 ? 0 : code == 1 ? a : code == 2 ? 255 : 255 - a; };
    b->mean = !b->blend || (factormax(b->blendsource, 0) + factormax(b->blenddest, 0) <= 255 &&
                            factormax(b->blendsource, 255) + factormax(b->blenddest, 255) <= 255);
    b->dither = rast.dither == RAST_DITHER_4X4;
    b->small = b->mean && rast.width >= 8;
    if (!texture) return true;

    const RastUnit& unit = rast.units[0];
    if (unit.rgbfunction != RAST_FUNC_LOCAL || unit.alphafunction != RAST_FUNC_LOCAL || unit.rgbinvert ||
        unit.alphainvert)
        return false;
    const RastTexInfo& info = unit.info;
    const uint64_t size = RAST_texmemrequired(unit.evenodd, &info);
    b->white = !unit.hassource || !rast_validchain(&info) || size == 0 || uint64_t(unit.start) + size > unit.memory.size();
    if (b->white) return true;
    b->small = false;  // texels vary along a row: the spans' path
    // One level for every pixel, one filter: no level choice and no filter between two.
    const int32_t count = info.largeexp - info.smallexp;
    const bool factorlambda = usesfactor(unit.rgbfactor, RAST_FACTOR_DETAIL) ||
                              usesfactor(unit.alphafactor, RAST_FACTOR_DETAIL) ||
                              usesfactor(unit.rgbfactor, RAST_FACTOR_LODFRACTION) ||
                              usesfactor(unit.alphafactor, RAST_FACTOR_LODFRACTION);
    if ((unit.mipmode == RAST_MIPMAP_NEAREST && count > 0) || factorlambda || unit.minfilter != unit.magfilter)
        return false;
    b->bilinear = unit.magfilter == RAST_BILINEAR;
    int32_t first = 0;
    auto present = [&](int32_t d) { return (unit.evenodd & (((info.largeexp - d) & 1) ? RAST_ODD : RAST_EVEN)) != 0; };
    while (first < count && !present(first)) first++;
    const int32_t e = info.largeexp - first;
    int32_t wlog, hlog;
    rast_levelsize(e, info.aspect, &wlog, &hlog);
    b->wlog = wlog;
    b->wmask = (1 << wlog) - 1;
    b->hmask = (1 << hlog) - 1;
    b->scale = float(1 << e);
    b->base = unit.memory.data() + unit.start + rast_leveloffset(info.largeexp, e, info.aspect, info.format, unit.evenodd);
    b->texelbytes = rast_texelbytes(info.format);
    b->format = info.format;
    b->sclamp = unit.sclamp != RAST_WRAP;
    b->tclamp = unit.tclamp != RAST_WRAP;
    auto use = [b]<uint32_t FORMAT>() {
        b->fetch = fetchrow<FORMAT>;
        b->filter = bilinearchunk<FORMAT>;
        b->filter8 = bilinearspan8<FORMAT>;
    };
    switch (info.format) {
    case RAST_FMT_P8: use.template operator()<RAST_FMT_P8>(); break;
    case RAST_FMT_RGB332: use.template operator()<RAST_FMT_RGB332>(); break;
    case RAST_FMT_RGB565: use.template operator()<RAST_FMT_RGB565>(); break;
    case RAST_FMT_ARGB1555: use.template operator()<RAST_FMT_ARGB1555>(); break;
    default: use.template operator()<RAST_FMT_ARGB4444>(); break;
    }
    return true;
}

// ---- triangles ----

using Vertex = RastVertex;

struct Plane {
    double base, dx, dy;
};

Plane plane(const Vertex* v, double a0, double a1, double a2, double area) {
    double dx = (a1 - a0) * (v[2].y - v[0].y) - (a2 - a0) * (v[1].y - v[0].y);
    double dy = (a2 - a0) * (v[1].x - v[0].x) - (a1 - a0) * (v[2].x - v[0].x);
    return {a0, dx == 0.0 ? dx : dx / area, dy == 0.0 ? dy : dy / area};
}

// A triangle as the rasterizer sets it up: its pixel bounds, edges and the planes the blit reads.
struct Triangle {
    bool empty;
    RastEdges edges;
    double vx0, vy0;
    Plane s, t;
    // Constant over the triangle: q is flat, so every pixel has the same w (q + k × 0 over one), the
    // same depth code and the same fog weight.
    float w;
    int32_t z;    // the depth code, biased
    int32_t fog;  // the fog weight at its one w (0 without fog)
    uint32_t q, zin;  // the bits of its vertices' q and z, which give w, the depth code and the fog weight
    int32_t r, g, b, a;
    uint32_t argb;
    int32_t sx[3], sy[3];  // the corners, 1/16 pixel, in the order of the edges
    // At most eight pixels wide and its corners within SMALLEXTENT of each other: only the bounds of
    // edges are set up, and its rows are drawn from its edges' values at the first pixel of the first
    // row (e), their steps a pixel right (ex) and a row down (ey) and their biases, all within 32 bits.
    bool small;
    int32_t e[3], ex[3], ey[3], bias[3];
};

// The corners' largest distance apart, 1/16 pixel, of a triangle drawn as small: its edges' values
// over the pixels and rows within its bounds (and the seven pixels either side) stay below 2^27.
constexpr int64_t SMALLEXTENT = 16 * 256;

// False when the triangle is not one the blit draws (or the general path would drop it).
bool setup(const Blit& blit, const uint8_t* pa, const uint8_t* pb, const uint8_t* pc, const Triangle* last, Triangle* tri) {
    Vertex v[3];
    const RastLayoutEntry* layout = rast.layout;
    if (!rast_readvertex(layout, pa, &v[0]) || !rast_readvertex(layout, pb, &v[1]) || !rast_readvertex(layout, pc, &v[2])) return false;
    tri->empty = true;
    int64_t area = (v[1].sx - v[0].sx) * (v[2].sy - v[0].sy) - (v[1].sy - v[0].sy) * (v[2].sx - v[0].sx);
    if (area == 0) return true;
    if (area < 0) {
        std::swap(v[1], v[2]);
        area = -area;
    }
    // One colour, one depth.
    if (v[0].argb != v[1].argb || v[0].argb != v[2].argb) return false;
    if (blit.needw && (v[0].q != v[1].q || v[0].q != v[2].q || !(v[0].q > 0.0f) || !std::isfinite(1.0f / v[0].q)))
        return false;
    if (blit.depth && blit.zlinear && (v[0].z != v[1].z || v[0].z != v[2].z)) return false;
    const int64_t sx[3] = {v[0].sx, v[1].sx, v[2].sx}, sy[3] = {v[0].sy, v[1].sy, v[2].sy};
    tri->small = false;
    if (blit.small && std::max({sx[0], sx[1], sx[2]}) - std::min({sx[0], sx[1], sx[2]}) <= SMALLEXTENT &&
        std::max({sy[0], sy[1], sy[2]}) - std::min({sy[0], sy[1], sy[2]}) <= SMALLEXTENT) {
        RastEdges& edges = tri->edges;
        rast_edgebounds(sx, sy, rast.width, rast.height, &edges);
        if (edges.x0 > edges.x1 || edges.y0 > edges.y1) return true;
        tri->small = edges.x1 - edges.x0 < 8;
        const int64_t centrex = edges.x0 * SUB + SUB / 2, centrey = edges.y0 * SUB + SUB / 2;
        for (int32_t i = 0; tri->small && i < 3; i++) {
            const rastedges::Edge edge = rastedges::edgeof(sx, sy, i, (i + 1) % 3, centrex, centrey);
            tri->e[i] = int32_t(edge.e);
            tri->ex[i] = int32_t(edge.stepx);
            tri->ey[i] = int32_t(edge.stepy);
            tri->bias[i] = int32_t(edge.bias);
        }
    }
    if (!tri->small && !rast_edgesetup(sx, sy, rast.width, rast.height, &tri->edges)) return true;
    for (int32_t k = 0; k < 3; k++) {
        tri->sx[k] = int32_t(sx[k]);
        tri->sy[k] = int32_t(sy[k]);
    }
    tri->vx0 = v[0].x;
    tri->vy0 = v[0].y;
    const double darea = double(area) / double(SUB * SUB);
    if (blit.texture && !blit.white) {
        tri->s = plane(v, v[0].s0, v[1].s0, v[2].s0, darea);
        tri->t = plane(v, v[0].t0, v[1].t0, v[2].t0, darea);
    }
    tri->q = std::bit_cast<uint32_t>(v[0].q);
    tri->zin = std::bit_cast<uint32_t>(v[0].z);
    if (last && last->q == tri->q && last->zin == tri->zin) {
        // The same q and z as the last one (its neighbour on a model or a rectangle): no division.
        tri->w = last->w;
        tri->z = last->z;
        tri->fog = last->fog;
    } else {
        tri->w = blit.needw ? wof(v[0].q, 0.0f, 0) : 0.0f;
        tri->z = 0;
        if (blit.depth) {
            tri->z = blit.zlinear ? zcode(v[0].z) : wcode(tri->w);
            if (blit.depthbias != 0) tri->z = std::clamp(tri->z + blit.depthbias, 0, 0xFFFF);
        }
        tri->fog = blit.fog ? rast_fogweight(tri->w) : 0;
    }
    tri->argb = v[0].argb;
    tri->r = channel(v[0].argb, 16);
    tri->g = channel(v[0].argb, 8);
    tri->b = channel(v[0].argb, 0);
    tri->a = channel(v[0].argb, 24);
    tri->empty = false;
    return true;
}

// ---- spans ----

inline double at(const Plane& p, const Triangle& tri, double x, double y) {
    return p.base + p.dx * (x - tri.vx0) + p.dy * (y - tri.vy0);
}

// The texel columns (or rows) of n pixels from pixel k0 of a span, n rounded up to four: the span
// loops' position (a0 + k × da) × w, times the level's scale, floored and held within ±2^30, in
// whole texels, wrapped or clamped to the level.
void texcoords(float a0, float da, float w, float scale, int32_t k0, int32_t n, int32_t mask, bool clamp, int32_t* out) {
    const __m128 base = _mm_set1_ps(a0), step = _mm_set1_ps(da), ww = _mm_set1_ps(w), factor = _mm_set1_ps(scale);
    const __m128 low = _mm_set1_ps(-POSITIONLIMIT), high = _mm_set1_ps(POSITIONLIMIT);
    const __m128i m = _mm_set1_epi32(mask);
    for (int32_t i = 0; i < n; i += 4) {
        const __m128 k = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(k0 + i), _mm_setr_epi32(0, 1, 2, 3)));
        const __m128 s = _mm_mul_ps(_mm_add_ps(base, _mm_mul_ps(k, step)), ww);
        const __m128 x = _mm_min_ps(_mm_max_ps(_mm_mul_ps(s, factor), low), high);
        __m128i whole = _mm_cvttps_epi32(x);
        whole = _mm_add_epi32(whole, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(whole), x)));
        __m128i c = _mm_srai_epi32(whole, 8);
        if (clamp) {
            c = _mm_and_si128(c, _mm_cmpgt_epi32(c, _mm_set1_epi32(-1)));
            const __m128i over = _mm_cmpgt_epi32(c, m);
            c = _mm_or_si128(_mm_andnot_si128(over, c), _mm_and_si128(over, m));
        } else {
            c = _mm_and_si128(c, m);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), c);
    }
}

// A piece's texture positions at its first pixel and their steps along the row, as the span loops
// take them: each piece from its own start, whatever piece it is drawn beside.
struct Start {
    float s, ds, t, dt;
};

// The positions themselves (1/256 texels) in s and in t of n pixels from pixel k0, n rounded up to
// four.
void rawcoords(const Start& start, float w, float scale, int32_t k0, int32_t n, int32_t* us, int32_t* vs) {
    const __m128 s0 = _mm_set1_ps(start.s), ds = _mm_set1_ps(start.ds), t0 = _mm_set1_ps(start.t), dt = _mm_set1_ps(start.dt);
    const __m128 ww = _mm_set1_ps(w), factor = _mm_set1_ps(scale);
    const __m128 low = _mm_set1_ps(-POSITIONLIMIT), high = _mm_set1_ps(POSITIONLIMIT);
    auto position = [&](__m128 base, __m128 step, __m128 k) __attribute__((always_inline)) {
        const __m128 x = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_mul_ps(_mm_add_ps(base, _mm_mul_ps(k, step)), ww), factor), low), high);
        const __m128i whole = _mm_cvttps_epi32(x);
        return _mm_add_epi32(whole, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(whole), x)));
    };
    for (int32_t i = 0; i < n; i += 4) {
        const __m128 k = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(k0 + i), _mm_setr_epi32(0, 1, 2, 3)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(us + i), position(s0, ds, k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(vs + i), position(t0, dt, k));
    }
}

inline __m128i address4(__m128i c, int32_t mask, bool clamp) {
    const __m128i m = _mm_set1_epi32(mask);
    if (!clamp) return _mm_and_si128(c, m);
    c = _mm_and_si128(c, _mm_cmpgt_epi32(c, _mm_set1_epi32(-1)));
    const __m128i over = _mm_cmpgt_epi32(c, m);
    return _mm_or_si128(_mm_andnot_si128(over, c), _mm_and_si128(over, m));
}

// (a × (256 − f) + b × f) >> 8 per 16-bit lane, as (a × 256 + (b − a) × f) >> 8: the sum lies in
// 0..65280, so the 16-bit wrap of the products cancels.
inline __m128i lerp16(__m128i a, __m128i b, __m128i f) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(a, 8), _mm_mullo_epi16(_mm_sub_epi16(b, a), f)), 8);
}

// widen332 of four texels.
inline __m128i widen332x4(__m128i c) {
    const __m128i seven = _mm_set1_epi32(7);
    const __m128i r = _mm_srli_epi32(c, 5), g = _mm_and_si128(_mm_srli_epi32(c, 2), seven);
    const __m128i b = _mm_and_si128(c, _mm_set1_epi32(3));
    auto three = [](__m128i v) __attribute__((always_inline)) {
        return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(v, 5), _mm_slli_epi32(v, 2)), _mm_srli_epi32(v, 1));
    };
    const __m128i b8 = _mm_or_si128(_mm_or_si128(b, _mm_slli_epi32(b, 2)), _mm_or_si128(_mm_slli_epi32(b, 4), _mm_slli_epi32(b, 6)));
    return _mm_or_si128(_mm_or_si128(_mm_set1_epi32(int32_t(0xFF000000u)), _mm_slli_epi32(three(r), 16)),
                        _mm_or_si128(_mm_slli_epi32(three(g), 8), b8));
}

// The colours of four texels of a direct format (in the low bits of 32-bit lanes).
template <uint32_t FORMAT>
inline __m128i widen4(__m128i c) {
    if constexpr (FORMAT == RAST_FMT_RGB565) return widen565x4(c);
    else if constexpr (FORMAT == RAST_FMT_ARGB1555) return widen1555x4(c);
    else if constexpr (FORMAT == RAST_FMT_ARGB4444) return widen4444x4(c);
    else return widen332x4(c);
}

constexpr bool sixteenbit(uint32_t format) { return format != RAST_FMT_P8 && format != RAST_FMT_RGB332; }

// The texel at index at of a level, as it is stored.
template <uint32_t FORMAT>
inline uint32_t stored(const uint8_t* base, int32_t at) {
    if constexpr (sixteenbit(FORMAT)) {
        uint16_t c;
        std::memcpy(&c, base + size_t(at) * 2, 2);
        return c;
    } else {
        return base[size_t(at)];
    }
}

// A texel and the next one of a level at index at, as stored: the left in the low byte (8-bit
// formats) or the low half.
template <uint32_t FORMAT>
inline uint32_t storedpair(const uint8_t* base, int32_t at) {
    if constexpr (sixteenbit(FORMAT)) {
        uint32_t c;
        std::memcpy(&c, base + size_t(at) * 2, 4);
        return c;
    } else {
        uint16_t c;
        std::memcpy(&c, base + size_t(at), 2);
        return c;
    }
}

// The bilinear blend of four pixels' texels (top left, top right, bottom left, bottom right) by
// their weights across (fu) and down (fv), 0..255: blue and red and green and alpha as pairs of
// 16-bit lanes, as the span loops blend them.
inline __m128i blend4(__m128i tl, __m128i tr, __m128i bl, __m128i br, __m128i fu, __m128i fv) {
    const __m128i low = _mm_set1_epi32(0x00FF00FF);
    const __m128i wu = _mm_or_si128(fu, _mm_slli_epi32(fu, 16)), wv = _mm_or_si128(fv, _mm_slli_epi32(fv, 16));
    auto blend = [&](__m128i p, __m128i q, __m128i r, __m128i s) __attribute__((always_inline)) {
        return lerp16(lerp16(p, q, wu), lerp16(r, s, wu), wv);
    };
    const __m128i rb = blend(_mm_and_si128(tl, low), _mm_and_si128(tr, low), _mm_and_si128(bl, low), _mm_and_si128(br, low));
    const __m128i ag = blend(_mm_and_si128(_mm_srli_epi32(tl, 8), low), _mm_and_si128(_mm_srli_epi32(tr, 8), low),
                             _mm_and_si128(_mm_srli_epi32(bl, 8), low), _mm_and_si128(_mm_srli_epi32(br, 8), low));
    return _mm_or_si128(rb, _mm_slli_epi32(ag, 8));
}

// The colours of the texels at four indices of a level.
template <uint32_t FORMAT>
inline __m128i texels4(const uint8_t* base, const int32_t* at) {
    if constexpr (FORMAT == RAST_FMT_P8) {
        const uint32_t* palette = rast.palette;
        return _mm_setr_epi32(int32_t(palette[base[at[0]]]), int32_t(palette[base[at[1]]]), int32_t(palette[base[at[2]]]),
                              int32_t(palette[base[at[3]]]));
    } else {
        return widen4<FORMAT>(_mm_setr_epi32(int32_t(stored<FORMAT>(base, at[0])), int32_t(stored<FORMAT>(base, at[1])),
                                             int32_t(stored<FORMAT>(base, at[2])), int32_t(stored<FORMAT>(base, at[3]))));
    }
}

// The colours of the texels at four indices of a level (left) and of the texels after them (right),
// one read per pair.
template <uint32_t FORMAT>
inline void texelpairs4(const uint8_t* base, const int32_t* at, __m128i* left, __m128i* right) {
    const uint32_t p0 = storedpair<FORMAT>(base, at[0]), p1 = storedpair<FORMAT>(base, at[1]);
    const uint32_t p2 = storedpair<FORMAT>(base, at[2]), p3 = storedpair<FORMAT>(base, at[3]);
    if constexpr (FORMAT == RAST_FMT_P8) {
        const uint32_t* palette = rast.palette;
        *left = _mm_setr_epi32(int32_t(palette[p0 & 255]), int32_t(palette[p1 & 255]), int32_t(palette[p2 & 255]),
                               int32_t(palette[p3 & 255]));
        *right = _mm_setr_epi32(int32_t(palette[p0 >> 8]), int32_t(palette[p1 >> 8]), int32_t(palette[p2 >> 8]),
                                int32_t(palette[p3 >> 8]));
    } else {
        const __m128i pairs = _mm_setr_epi32(int32_t(p0), int32_t(p1), int32_t(p2), int32_t(p3));
        constexpr int bits = sixteenbit(FORMAT) ? 16 : 8;
        *left = widen4<FORMAT>(_mm_and_si128(pairs, _mm_set1_epi32((1 << bits) - 1)));
        *right = widen4<FORMAT>(_mm_srli_epi32(pairs, bits));
    }
}

// Bilinear samples of four pixels at positions u, v (1/256 texels): the four texels about each
// position, blended across by its fraction of u and down by its fraction of v.
template <uint32_t FORMAT>
inline __m128i bilinear4(const Blit& b, __m128i u, __m128i v) {
    const __m128i half = _mm_set1_epi32(128), one = _mm_set1_epi32(1), byte = _mm_set1_epi32(255);
    const __m128i shift = _mm_cvtsi32_si128(b.wlog);
    const __m128i uu = _mm_sub_epi32(u, half), vv = _mm_sub_epi32(v, half);
    const __m128i xu = _mm_srai_epi32(uu, 8), yv = _mm_srai_epi32(vv, 8);
    const __m128i x0 = address4(xu, b.wmask, b.sclamp), x1 = address4(_mm_add_epi32(xu, one), b.wmask, b.sclamp);
    const __m128i y0 = _mm_sll_epi32(address4(yv, b.hmask, b.tclamp), shift);
    const __m128i y1 = _mm_sll_epi32(address4(_mm_add_epi32(yv, one), b.hmask, b.tclamp), shift);
    alignas(16) int32_t at[4][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at[0]), _mm_add_epi32(y0, x0));
    _mm_store_si128(reinterpret_cast<__m128i*>(at[2]), _mm_add_epi32(y1, x0));
    __m128i tl, tr, bl, br;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(x1, _mm_add_epi32(x0, one))) == 0xFFFF) {
        // Each pixel's right texels follow its left ones: one read per row takes both.
        texelpairs4<FORMAT>(b.base, at[0], &tl, &tr);
        texelpairs4<FORMAT>(b.base, at[2], &bl, &br);
    } else {
        // Some pixels wrap past the row's end or are clamped at an edge: each texel on its own.
        _mm_store_si128(reinterpret_cast<__m128i*>(at[1]), _mm_add_epi32(y0, x1));
        _mm_store_si128(reinterpret_cast<__m128i*>(at[3]), _mm_add_epi32(y1, x1));
        tl = texels4<FORMAT>(b.base, at[0]);
        tr = texels4<FORMAT>(b.base, at[1]);
        bl = texels4<FORMAT>(b.base, at[2]);
        br = texels4<FORMAT>(b.base, at[3]);
    }
    return blend4(tl, tr, bl, br, _mm_and_si128(uu, byte), _mm_and_si128(vv, byte));
}

// Bilinear samples of n pixels at positions u, v (1/256 texels; n rounded up to four), four at a time.
template <uint32_t FORMAT>
void bilinearchunk(const Blit& b, const int32_t* u, const int32_t* v, int32_t n, uint32_t* texels) {
    for (int32_t i = 0; i < n; i += 4) {
        const __m128i uu = _mm_loadu_si128(reinterpret_cast<const __m128i*>(u + i));
        const __m128i vv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + i), bilinear4<FORMAT>(b, uu, vv));
    }
}

// ---- bilinear samples eight at a time, on processors with AVX2 ----
// The same integer operations as four at a time, on twice the lanes: the bytes do not depend on the
// processor.

// Eight lanes of 32 bits: value(0..7).
template <class Value>
RAST_AVX2 inline __m256i lanes8(Value value) {
    __m128i low = _mm_cvtsi32_si128(int32_t(value(0))), high = _mm_cvtsi32_si128(int32_t(value(4)));
    low = _mm_insert_epi32(low, int32_t(value(1)), 1);
    high = _mm_insert_epi32(high, int32_t(value(5)), 1);
    low = _mm_insert_epi32(low, int32_t(value(2)), 2);
    high = _mm_insert_epi32(high, int32_t(value(6)), 2);
    low = _mm_insert_epi32(low, int32_t(value(3)), 3);
    high = _mm_insert_epi32(high, int32_t(value(7)), 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

RAST_AVX2 inline __m256i address8(__m256i c, int32_t mask, bool clamp) {
    if (!clamp) return _mm256_and_si256(c, _mm256_set1_epi32(mask));
    return _mm256_min_epi32(_mm256_max_epi32(c, _mm256_setzero_si256()), _mm256_set1_epi32(mask));
}

// widen332 of eight texels.
RAST_AVX2 inline __m256i widen332x8(__m256i c) {
    const __m256i r = _mm256_srli_epi32(c, 5), g = _mm256_and_si256(_mm256_srli_epi32(c, 2), _mm256_set1_epi32(7));
    const __m256i b = _mm256_and_si256(c, _mm256_set1_epi32(3));
    const __m256i r8 = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 5), _mm256_slli_epi32(r, 2)), _mm256_srli_epi32(r, 1));
    const __m256i g8 = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(g, 5), _mm256_slli_epi32(g, 2)), _mm256_srli_epi32(g, 1));
    return _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(int32_t(0xFF000000u)), _mm256_slli_epi32(r8, 16)),
                           _mm256_or_si256(_mm256_slli_epi32(g8, 8), _mm256_mullo_epi32(b, _mm256_set1_epi32(0x55))));
}

// One channel (0 blue, 1 green, 2 red, 3 alpha) of 16-bit texels, widened to 8 bits in their 16-bit
// lanes: bit replication as one high product of the channel's bits (c × 33 / 4 for five bits,
// c × 65 / 16 for six), or c × 17 for four.
template <uint32_t FORMAT>
RAST_AVX2 inline __m256i channel16(__m256i c, int channel) {
    if constexpr (FORMAT == RAST_FMT_RGB565) {
        if (channel == 0) return _mm256_mulhi_epu16(_mm256_slli_epi16(c, 11), _mm256_set1_epi16(264));
        if (channel == 1) return _mm256_mulhi_epu16(_mm256_and_si256(c, _mm256_set1_epi16(0x07E0)), _mm256_set1_epi16(8320));
        return _mm256_mulhi_epu16(_mm256_and_si256(c, _mm256_set1_epi16(int16_t(0xF800))), _mm256_set1_epi16(264));
    } else if constexpr (FORMAT == RAST_FMT_ARGB1555) {
        if (channel == 0) return _mm256_mulhi_epu16(_mm256_slli_epi16(c, 11), _mm256_set1_epi16(264));
        if (channel == 1) return _mm256_mulhi_epu16(_mm256_and_si256(c, _mm256_set1_epi16(0x03E0)), _mm256_set1_epi16(16896));
        if (channel == 2) return _mm256_mulhi_epu16(_mm256_and_si256(c, _mm256_set1_epi16(0x7C00)), _mm256_set1_epi16(528));
        return _mm256_srli_epi16(_mm256_srai_epi16(c, 15), 8);
    } else {
        const __m256i nibble = _mm256_and_si256(_mm256_srli_epi16(c, 4 * channel), _mm256_set1_epi16(15));
        return _mm256_mullo_epi16(nibble, _mm256_set1_epi16(17));
    }
}

// One channel of the bilinear blend of eight pixels' 16-bit texels, each row's two texels of a pixel
// in one 32-bit lane (the left in the low half): across and then down by multiply-adds with the
// weight pairs (256 − f, f). The sums are lerp16's, a × (256 − f) + b × f within 0..65280, so the
// bytes are blend4's.
template <uint32_t FORMAT>
RAST_AVX2 inline __m256i channelblend8(__m256i top, __m256i bottom, int channel, __m256i wu, __m256i wv) {
    const __m256i across = _mm256_or_si256(_mm256_srli_epi32(_mm256_madd_epi16(channel16<FORMAT>(top, channel), wu), 8),
                                           _mm256_slli_epi32(_mm256_srli_epi32(_mm256_madd_epi16(channel16<FORMAT>(bottom, channel), wu), 8), 16));
    return _mm256_srli_epi32(_mm256_madd_epi16(across, wv), 8);
}

template <uint32_t FORMAT>
RAST_AVX2 inline __m256i pairblend8(__m256i top, __m256i bottom, __m256i fu, __m256i fv) {
    const __m256i full = _mm256_set1_epi32(256);
    const __m256i wu = _mm256_or_si256(_mm256_sub_epi32(full, fu), _mm256_slli_epi32(fu, 16));
    const __m256i wv = _mm256_or_si256(_mm256_sub_epi32(full, fv), _mm256_slli_epi32(fv, 16));
    const __m256i b = channelblend8<FORMAT>(top, bottom, 0, wu, wv), g = channelblend8<FORMAT>(top, bottom, 1, wu, wv);
    const __m256i r = channelblend8<FORMAT>(top, bottom, 2, wu, wv);
    const __m256i a = FORMAT == RAST_FMT_RGB565 ? _mm256_set1_epi32(255) : channelblend8<FORMAT>(top, bottom, 3, wu, wv);
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(a, 24), _mm256_slli_epi32(r, 16)),
                           _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
}

// The colours of the texels of an 8-bit format at eight indices of a level.
template <uint32_t FORMAT>
RAST_AVX2 inline __m256i texels8(const uint8_t* base, const int32_t* at) {
    if constexpr (FORMAT == RAST_FMT_P8) {
        const uint32_t* palette = rast.palette;
        return lanes8([=](int k) __attribute__((always_inline)) { return palette[base[at[k]]]; });
    } else {
        return widen332x8(lanes8([=](int k) __attribute__((always_inline)) { return base[at[k]]; }));
    }
}

// texelpairs4 of eight indices, 8-bit formats.
template <uint32_t FORMAT>
RAST_AVX2 inline void texelpairs8(const uint8_t* base, const int32_t* at, __m256i* left, __m256i* right) {
    if constexpr (FORMAT == RAST_FMT_P8) {
        uint32_t pair[8];
        for (int k = 0; k < 8; k++) pair[k] = storedpair<FORMAT>(base, at[k]);
        const uint32_t* palette = rast.palette;
        *left = lanes8([&](int k) __attribute__((always_inline)) { return palette[pair[k] & 255]; });
        *right = lanes8([&](int k) __attribute__((always_inline)) { return palette[pair[k] >> 8]; });
    } else {
        const __m256i pairs = lanes8([=](int k) __attribute__((always_inline)) { return storedpair<FORMAT>(base, at[k]); });
        *left = widen332x8(_mm256_and_si256(pairs, _mm256_set1_epi32(255)));
        *right = widen332x8(_mm256_srli_epi32(pairs, 8));
    }
}

// bilinear4 of eight pixels.
template <uint32_t FORMAT>
[[gnu::always_inline]] RAST_AVX2 inline __m256i bilinear8(const Blit& b, __m256i u, __m256i v) {
    const __m256i half = _mm256_set1_epi32(128), one = _mm256_set1_epi32(1), byte = _mm256_set1_epi32(255);
    const __m128i shift = _mm_cvtsi32_si128(b.wlog);
    const __m256i uu = _mm256_sub_epi32(u, half), vv = _mm256_sub_epi32(v, half);
    const __m256i xu = _mm256_srai_epi32(uu, 8), yv = _mm256_srai_epi32(vv, 8);
    const __m256i x0 = address8(xu, b.wmask, b.sclamp), x1 = address8(_mm256_add_epi32(xu, one), b.wmask, b.sclamp);
    const __m256i y0 = _mm256_sll_epi32(address8(yv, b.hmask, b.tclamp), shift);
    const __m256i y1 = _mm256_sll_epi32(address8(_mm256_add_epi32(yv, one), b.hmask, b.tclamp), shift);
    const __m256i fu = _mm256_and_si256(uu, byte), fv = _mm256_and_si256(vv, byte);
    alignas(32) int32_t at[4][8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at[0]), _mm256_add_epi32(y0, x0));
    _mm256_store_si256(reinterpret_cast<__m256i*>(at[2]), _mm256_add_epi32(y1, x0));
    const bool pairs = _mm256_movemask_epi8(_mm256_cmpeq_epi32(x1, _mm256_add_epi32(x0, one))) == -1;
    if (!pairs) {
        // Some pixels wrap past the row's end or are clamped at an edge: each texel on its own.
        _mm256_store_si256(reinterpret_cast<__m256i*>(at[1]), _mm256_add_epi32(y0, x1));
        _mm256_store_si256(reinterpret_cast<__m256i*>(at[3]), _mm256_add_epi32(y1, x1));
    }
    const uint8_t* base = b.base;
    if constexpr (sixteenbit(FORMAT)) {
        __m256i top, bottom;
        if (pairs) {
            // Each pixel's right texels follow its left ones: one read per row takes both.
            top = lanes8([&](int k) __attribute__((always_inline)) { return storedpair<FORMAT>(base, at[0][k]); });
            bottom = lanes8([&](int k) __attribute__((always_inline)) { return storedpair<FORMAT>(base, at[2][k]); });
        } else {
            top = lanes8([&](int k) __attribute__((always_inline)) {
                return stored<FORMAT>(base, at[0][k]) | stored<FORMAT>(base, at[1][k]) << 16;
            });
            bottom = lanes8([&](int k) __attribute__((always_inline)) {
                return stored<FORMAT>(base, at[2][k]) | stored<FORMAT>(base, at[3][k]) << 16;
            });
        }
        return pairblend8<FORMAT>(top, bottom, fu, fv);
    } else {
        __m256i tl, tr, bl, br;
        if (pairs) {
            texelpairs8<FORMAT>(base, at[0], &tl, &tr);
            texelpairs8<FORMAT>(base, at[2], &bl, &br);
        } else {
            tl = texels8<FORMAT>(base, at[0]);
            tr = texels8<FORMAT>(base, at[1]);
            bl = texels8<FORMAT>(base, at[2]);
            br = texels8<FORMAT>(base, at[3]);
        }
        return bilinearwords8(tl, tr, bl, br, fu, fv);
    }
}

// rawcoords of eight pixels, k from a piece's first pixel: the same float operations on each lane.
RAST_AVX2 inline __m256i position8(float base, float step, __m256 k, float w, float scale) {
    const __m256 low = _mm256_set1_ps(-POSITIONLIMIT), high = _mm256_set1_ps(POSITIONLIMIT);
    const __m256 sum = _mm256_add_ps(_mm256_set1_ps(base), _mm256_mul_ps(k, _mm256_set1_ps(step)));
    const __m256 x = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(_mm256_mul_ps(sum, _mm256_set1_ps(w)), _mm256_set1_ps(scale)), low), high);
    return _mm256_cvttps_epi32(_mm256_floor_ps(x));  // exact within ±2^30
}

// The SpanSampler of a format: each group of eight pixels' positions made and sampled in registers
// (a group across the two pieces takes each lane's from its own). Texels read through the palette
// cost a read each, so P8's last four or fewer go four at a time.
template <uint32_t FORMAT>
RAST_AVX2 void bilinearspan8(const Blit& b, const Start& a, float wa, int32_t k0, int32_t first, const Start& c, float wc,
                             int32_t n, uint32_t* texels) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int32_t i = 0; i < n; i += 8) {
        __m256i u = _mm256_setzero_si256(), v = _mm256_setzero_si256();
        if (i < first) {
            const __m256 k = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(k0 + i), lanes));
            u = position8(a.s, a.ds, k, wa, b.scale);
            v = position8(a.t, a.dt, k, wa, b.scale);
        }
        if (i + 8 > first && first < n) {
            const __m256 k = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(i - first), lanes));
            const __m256i mine = _mm256_cmpgt_epi32(_mm256_set1_epi32(first - i), lanes);  // piece a's lanes
            u = _mm256_blendv_epi8(position8(c.s, c.ds, k, wc, b.scale), u, mine);
            v = _mm256_blendv_epi8(position8(c.t, c.dt, k, wc, b.scale), v, mine);
        }
        if (!sixteenbit(FORMAT) && n - i <= 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(texels + i),
                             bilinear4<FORMAT>(b, _mm256_castsi256_si128(u), _mm256_castsi256_si128(v)));
            return;
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(texels + i), bilinear8<FORMAT>(b, u, v));
    }
}

// ---- eight pixels at a time ----
// The one-pixel loop's integer arithmetic on 16-bit lanes, one channel of eight pixels per register.

// x / 255 for 0 <= x < 65535: (x + 1) × 257 >> 16.
inline __m128i div255x16(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_set1_epi16(257));
}

// compare() for eight unsigned 16-bit values.
inline __m128i pass16(uint32_t function, __m128i a, __m128i b) {
    const __m128i bias = _mm_set1_epi16(int16_t(0x8000)), all = _mm_set1_epi16(-1);
    a = _mm_xor_si128(a, bias);
    b = _mm_xor_si128(b, bias);
    switch (function & 7) {
    case RAST_CMP_NEVER: return _mm_setzero_si128();
    case RAST_CMP_LESS: return _mm_cmplt_epi16(a, b);
    case RAST_CMP_EQUAL: return _mm_cmpeq_epi16(a, b);
    case RAST_CMP_LEQUAL: return _mm_xor_si128(_mm_cmpgt_epi16(a, b), all);
    case RAST_CMP_GREATER: return _mm_cmpgt_epi16(a, b);
    case RAST_CMP_NOTEQUAL: return _mm_xor_si128(_mm_cmpeq_epi16(a, b), all);
    case RAST_CMP_GEQUAL: return _mm_xor_si128(_mm_cmplt_epi16(a, b), all);
    default: return all;
    }
}

// The dither's (threshold × 255 + 127) >> 4 of eight pixels, by row y & 3 and first pixel x & 3.
struct DitherLanes {
    alignas(16) int16_t lanes[4][4][8];
};
constexpr DitherLanes DITHERLANES = [] {
    DitherLanes d{};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            for (int i = 0; i < 8; i++) d.lanes[y][x][i] = int16_t((BAYER[y][(x + i) & 3] * 255 + 127) >> 4);
    return d;
}();

// The first n of eight 16-bit lanes.
alignas(16) constexpr int16_t LIVE[9][8] = {
    {0, 0, 0, 0, 0, 0, 0, 0},         {-1, 0, 0, 0, 0, 0, 0, 0},        {-1, -1, 0, 0, 0, 0, 0, 0},
    {-1, -1, -1, 0, 0, 0, 0, 0},      {-1, -1, -1, -1, 0, 0, 0, 0},     {-1, -1, -1, -1, -1, 0, 0, 0},
    {-1, -1, -1, -1, -1, -1, 0, 0},   {-1, -1, -1, -1, -1, -1, -1, 0},  {-1, -1, -1, -1, -1, -1, -1, -1}};

template <bool TEXTURE, bool DEPTH, bool BLEND, bool DITHER>
[[gnu::always_inline]] inline void group8(const Blit& b, const Triangle& tri, bool white, const uint32_t* texels,
                                          uint16_t* out, uint16_t* zbuffer, int32_t x, int32_t y, int32_t z,
                                          __m128i live) {
    // The pixels drawn, live (the others are read and written back as they were).
    __m128i keep = live, stored = _mm_setzero_si128();
    const __m128i zv = _mm_set1_epi16(int16_t(uint16_t(z)));
    if constexpr (DEPTH) {
        stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zbuffer + x));
        if (b.depthtest) {
            keep = _mm_and_si128(keep, pass16(b.depthfunction, zv, stored));
            if (_mm_movemask_epi8(keep) == 0) return;
        }
    }
    __m128i r, g, bl, a;
    if constexpr (TEXTURE) {
        const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels));
        const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + 4));
        // The bytes sorted by channel in three rounds of interleaving: blue and green of pixels 0..7,
        // then red and alpha; each widened to 16-bit lanes.
        const __m128i zero = _mm_setzero_si128();
        const __m128i t0 = _mm_unpacklo_epi8(lo, hi), t1 = _mm_unpackhi_epi8(lo, hi);
        const __m128i t2 = _mm_unpacklo_epi8(t0, t1), t3 = _mm_unpackhi_epi8(t0, t1);
        const __m128i bg = _mm_unpacklo_epi8(t2, t3), ra = _mm_unpackhi_epi8(t2, t3);
        bl = _mm_unpacklo_epi8(bg, zero);
        g = _mm_unpackhi_epi8(bg, zero);
        r = _mm_unpacklo_epi8(ra, zero);
        a = _mm_unpackhi_epi8(ra, zero);
        if (b.chroma) {
            const __m128i key = _mm_set1_epi32(int32_t(b.key)), rgb = _mm_set1_epi32(0xFFFFFF);
            const __m128i same = _mm_packs_epi32(_mm_cmpeq_epi32(_mm_and_si128(lo, rgb), key),
                                                 _mm_cmpeq_epi32(_mm_and_si128(hi, rgb), key));
            keep = _mm_andnot_si128(same, keep);
        }
        if (!white) {
            // scale8(texel, vertex): texel × (v + (v >> 7)) >> 8.
            auto scale = [](__m128i c, int32_t v) __attribute__((always_inline)) {
                return _mm_srli_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(int16_t(v + (v >> 7)))), 8);
            };
            r = scale(r, tri.r);
            g = scale(g, tri.g);
            bl = scale(bl, tri.b);
            a = scale(a, tri.a);
        }
    } else {
        r = _mm_set1_epi16(int16_t(tri.r));
        g = _mm_set1_epi16(int16_t(tri.g));
        bl = _mm_set1_epi16(int16_t(tri.b));
        a = _mm_set1_epi16(int16_t(tri.a));
        if (b.chroma && (b.other & 0xFFFFFF) == b.key) return;
    }
    if (b.alphatest) keep = _mm_and_si128(keep, pass16(b.alphafunction, a, _mm_set1_epi16(int16_t(b.alpharef))));
    if (_mm_movemask_epi8(keep) == 0) return;
    if constexpr (DEPTH)
        if (b.depthwrite)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(zbuffer + x),
                             _mm_or_si128(_mm_and_si128(keep, zv), _mm_andnot_si128(keep, stored)));
    if (tri.fog != 0) {
        // c × (255 − f) + fog × f over 255 (weight 0 leaves c as it is); the sums stay below 65535.
        const __m128i inverse = _mm_set1_epi16(int16_t(255 - tri.fog)), round = _mm_set1_epi16(127);
        auto fogged = [&](__m128i c, int32_t fog) __attribute__((always_inline)) {
            const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(c, inverse), _mm_set1_epi16(int16_t(fog * tri.fog)));
            return div255x16(_mm_add_epi16(sum, round));
        };
        r = fogged(r, b.fogr);
        g = fogged(g, b.fogg);
        bl = fogged(bl, b.fogb);
    }
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + x));
    if constexpr (BLEND) {
        auto factor = [&a](int32_t code) __attribute__((always_inline)) {
            return code == 0 ? _mm_setzero_si128()
                   : code == 1 ? a
                   : code == 2 ? _mm_set1_epi16(255)
                               : _mm_sub_epi16(_mm_set1_epi16(255), a);
        };
        // Source alpha over one minus it, at alphas of 255 or 0 only (text, keyed pictures): the
        // source or the destination as they are.
        // Pixels not written (past the span, hidden, keyed or failing the alpha test; their texels
        // may never have been read) count as either.
        const bool standard = b.blendsource == 1 && b.blenddest == 3;
        const __m128i unwritten = _mm_xor_si128(keep, _mm_set1_epi16(-1));
        const int32_t opaque = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(a, _mm_set1_epi16(255)), unwritten));
        const int32_t clear = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(a, _mm_setzero_si128()), unwritten));
        const __m128i fs = factor(b.blendsource), fd = factor(b.blenddest);
        __m128i dr = _mm_srli_epi16(old, 11), dg = _mm_and_si128(_mm_srli_epi16(old, 5), _mm_set1_epi16(63));
        __m128i db = _mm_and_si128(old, _mm_set1_epi16(31));
        dr = _mm_or_si128(_mm_slli_epi16(dr, 3), _mm_srli_epi16(dr, 2));
        dg = _mm_or_si128(_mm_slli_epi16(dg, 2), _mm_srli_epi16(dg, 4));
        db = _mm_or_si128(_mm_slli_epi16(db, 3), _mm_srli_epi16(db, 2));
        // The factors sum to 255 at most: the sum stays below 65535.
        auto mix = [&](__m128i c, __m128i d) __attribute__((always_inline)) {
            return div255x16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c, fs), _mm_mullo_epi16(d, fd)), _mm_set1_epi16(127)));
        };
        if (standard && clear == 0xFFFF) {
            r = dr;
            g = dg;
            bl = db;
        } else if (!standard || opaque != 0xFFFF) {
            r = mix(r, dr);
            g = mix(g, dg);
            bl = mix(bl, db);
        }
    }
    __m128i r5, g6, b5;
    if constexpr (DITHER) {
        const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(DITHERLANES.lanes[y & 3][x & 3]));
        r5 = div255x16(_mm_add_epi16(_mm_mullo_epi16(r, _mm_set1_epi16(31)), d));
        g6 = div255x16(_mm_add_epi16(_mm_mullo_epi16(g, _mm_set1_epi16(63)), d));
        b5 = div255x16(_mm_add_epi16(_mm_mullo_epi16(bl, _mm_set1_epi16(31)), d));
    } else {
        r5 = _mm_srli_epi16(r, 3);
        g6 = _mm_srli_epi16(g, 2);
        b5 = _mm_srli_epi16(bl, 3);
    }
    const __m128i pixel = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r5, 11), _mm_slli_epi16(g6, 5)), b5);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_or_si128(_mm_and_si128(keep, pixel), _mm_andnot_si128(keep, old)));
}

struct White {
    alignas(16) uint32_t texels[CHUNK];
};
constexpr White WHITE = [] {
    White w{};
    for (uint32_t& t : w.texels) t = 0xFFFFFFFFu;
    return w;
}();

template <bool TEXTURE, bool DEPTH, bool BLEND, bool DITHER>
void pixels(const Blit& b, const Triangle& tri, const uint32_t* texels, uint16_t* out, uint16_t* zbuffer, int32_t x,
            int32_t n, int32_t y, int32_t z) {
    const bool white = tri.argb == 0xFFFFFFFFu;
    int32_t i = 0;
    if (b.mean) {
        for (; i + 8 <= n; i += 8, x += 8)
            group8<TEXTURE, DEPTH, BLEND, DITHER>(b, tri, white, texels + i, out, zbuffer, x, y, z, _mm_set1_epi16(-1));
        // The last pixels as a group too where the row has room for eight.
        if (i < n && x + 8 <= rast.width) {
            group8<TEXTURE, DEPTH, BLEND, DITHER>(b, tri, white, texels + i, out, zbuffer, x, y, z,
                                                  _mm_load_si128(reinterpret_cast<const __m128i*>(LIVE[n - i])));
            return;
        }
    }
    for (; i < n; i++, x++) {
        if constexpr (DEPTH)
            if (b.depthtest && !compare(b.depthfunction, uint32_t(z), zbuffer[x])) continue;
        int32_t r = tri.r, g = tri.g, bl = tri.b, a = tri.a;
        uint32_t other = b.other;
        if constexpr (TEXTURE) {
            const uint32_t texel = texels[i];
            other = texel;
            if (white) {
                r = channel(texel, 16);
                g = channel(texel, 8);
                bl = channel(texel, 0);
                a = channel(texel, 24);
            } else {
                r = scale8(channel(texel, 16), r);
                g = scale8(channel(texel, 8), g);
                bl = scale8(channel(texel, 0), bl);
                a = scale8(channel(texel, 24), a);
            }
        }
        if (b.chroma && ((other & 0xFFFFFF) == b.key)) continue;
        if (b.alphatest && !compare(b.alphafunction, uint32_t(a), b.alpharef)) continue;
        if constexpr (DEPTH)
            if (b.depthwrite) zbuffer[x] = uint16_t(z);
        if (tri.fog != 0) {
            r = div255(r * (255 - tri.fog) + b.fogr * tri.fog + 127);
            g = div255(g * (255 - tri.fog) + b.fogg * tri.fog + 127);
            bl = div255(bl * (255 - tri.fog) + b.fogb * tri.fog + 127);
        }
        if constexpr (BLEND) {
            const int32_t fs = b.blendsource == 0 ? 0 : b.blendsource == 1 ? a : b.blendsource == 2 ? 255 : 255 - a;
            const int32_t fd = b.blenddest == 0 ? 0 : b.blenddest == 1 ? a : b.blenddest == 2 ? 255 : 255 - a;
            if (fs == 255 && fd == 0) {
                // (c × 255 + 127) / 255 is c.
            } else {
                const uint32_t dst = widen565(out[x]);
                if (fs == 0 && fd == 255) {
                    r = channel(dst, 16);
                    g = channel(dst, 8);
                    bl = channel(dst, 0);
                } else if (fs + fd <= 255) {
                    r = div255(r * fs + channel(dst, 16) * fd + 127);
                    g = div255(g * fs + channel(dst, 8) * fd + 127);
                    bl = div255(bl * fs + channel(dst, 0) * fd + 127);
                } else {
                    r = std::min(255, (r * fs + channel(dst, 16) * fd + 127) / 255);
                    g = std::min(255, (g * fs + channel(dst, 8) * fd + 127) / 255);
                    bl = std::min(255, (bl * fs + channel(dst, 0) * fd + 127) / 255);
                }
            }
        }
        if constexpr (DITHER) {
            const DitherTables& dither = dithertables();
            const int32_t d = BAYER[y & 3][x & 3];
            out[x] = uint16_t(dither.five[d][r] << 11 | dither.six[d][g] << 5 | dither.five[d][bl]);
        } else {
            out[x] = uint16_t(uint32_t(r) >> 3 << 11 | uint32_t(g) >> 2 << 5 | uint32_t(bl) >> 3);
        }
    }
}

// The lanes of pixels x..x + 7 of row y that a small triangle covers: those where each edge's value
// reaches its bias, the pixels and rows the edge walk gives it (the pixels of the eight outside its
// bounds lie outside it).
inline __m128i rowmask(const Triangle& tri, int32_t x, int32_t y) {
    if (y < tri.edges.y0 || y > tri.edges.y1) return _mm_setzero_si128();
    const int32_t k = x - int32_t(tri.edges.x0), r = y - int32_t(tri.edges.y0);
    const __m128i none = _mm_set1_epi32(-1);
    __m128i low = none, high = none;
    for (int32_t i = 0; i < 3; i++) {
        const int32_t ex = tri.ex[i];
        // E − bias at pixel x of row y, then at the seven after it: inside where it is not negative.
        const __m128i first = _mm_add_epi32(_mm_set1_epi32(tri.e[i] + tri.ey[i] * r + ex * k - tri.bias[i]),
                                            _mm_setr_epi32(0, ex, 2 * ex, 3 * ex));
        const __m128i second = _mm_add_epi32(first, _mm_set1_epi32(4 * ex));
        low = _mm_and_si128(low, _mm_cmpgt_epi32(first, none));
        high = _mm_and_si128(high, _mm_cmpgt_epi32(second, none));
    }
    return _mm_packs_epi32(low, high);
}

// A small triangle, or two alike ones whose rows meet within one group of eight pixels (drawn
// together where no pixel is both's), a group of eight pixels a row: no spans.
template <bool TEXTURE, bool DEPTH, bool BLEND, bool DITHER>
void smalls(const Blit& b, const Triangle& a, const Triangle* c) {
    int64_t left = a.edges.x0, right = a.edges.x1, top = a.edges.y0, bottom = a.edges.y1;
    if (c) {
        left = std::min(left, c->edges.x0);
        right = std::max(right, c->edges.x1);
        top = std::min(top, c->edges.y0);
        bottom = std::max(bottom, c->edges.y1);
    }
    // The group's first pixel: the eight lie within the row.
    const int32_t x = int32_t(std::min<int64_t>(left, rast.width - 8));
    if (c && (right - x >= 8 || c->edges.y0 > a.edges.y1 || a.edges.y0 > c->edges.y1)) {
        smalls<TEXTURE, DEPTH, BLEND, DITHER>(b, a, nullptr);
        smalls<TEXTURE, DEPTH, BLEND, DITHER>(b, *c, nullptr);
        return;
    }
    const bool white = a.argb == 0xFFFFFFFFu;
    for (int32_t y = int32_t(top); y <= int32_t(bottom); y++) {
        const size_t row = size_t(y) * size_t(rast.width);
        uint16_t* out = rast.colour[rast.order[1]].data() + row;
        uint16_t* zbuffer = rast.depth.data() + row;
        __m128i live = rowmask(a, x, y);
        if (c) {
            const __m128i other = rowmask(*c, x, y);
            if (_mm_movemask_epi8(_mm_and_si128(live, other)) != 0) {
                // A pixel both cover: the first drawn, then the second over it.
                group8<TEXTURE, DEPTH, BLEND, DITHER>(b, a, white, WHITE.texels, out, zbuffer, x, y, a.z, live);
                group8<TEXTURE, DEPTH, BLEND, DITHER>(b, *c, white, WHITE.texels, out, zbuffer, x, y, c->z, other);
                continue;
            }
            live = _mm_or_si128(live, other);
        }
        if (_mm_movemask_epi8(live) != 0) group8<TEXTURE, DEPTH, BLEND, DITHER>(b, a, white, WHITE.texels, out, zbuffer, x, y, a.z, live);
    }
}

using Pixels = void (*)(const Blit&, const Triangle&, const uint32_t*, uint16_t*, uint16_t*, int32_t, int32_t, int32_t,
                        int32_t);
using Smalls = void (*)(const Blit&, const Triangle&, const Triangle*);

// The pixel pipeline of a call's states: for spans, and for small triangles (b.small).
struct Drawers {
    Pixels pixels;
    Smalls smalls;
};

template <bool TEXTURE, bool DEPTH, bool BLEND>
constexpr Drawers pixelsfor(bool dither) {
    if (dither) return {&pixels<TEXTURE, DEPTH, BLEND, true>, &smalls<TEXTURE, DEPTH, BLEND, true>};
    return {&pixels<TEXTURE, DEPTH, BLEND, false>, &smalls<TEXTURE, DEPTH, BLEND, false>};
}

Drawers choosepixels(const Blit& b) {
    const int which = (b.texture ? 1 : 0) | (b.depthtest || b.depthwrite ? 2 : 0) | (b.blend ? 4 : 0);
    switch (which) {
    case 0: return pixelsfor<false, false, false>(b.dither);
    case 1: return pixelsfor<true, false, false>(b.dither);
    case 2: return pixelsfor<false, true, false>(b.dither);
    case 3: return pixelsfor<true, true, false>(b.dither);
    case 4: return pixelsfor<false, false, true>(b.dither);
    case 5: return pixelsfor<true, false, true>(b.dither);
    case 6: return pixelsfor<false, true, true>(b.dither);
    default: return pixelsfor<true, true, true>(b.dither);
    }
}

// Whether any pixel xa..xb of a row passes the depth test at z: a span of which none does draws
// nothing, and its texels need not be read.
bool anypasses(uint32_t function, int32_t z, const uint16_t* zbuffer, int32_t xa, int32_t xb) {
    const __m128i zv = _mm_set1_epi16(int16_t(uint16_t(z)));
    int32_t x = xa;
    for (; x + 8 <= xb + 1; x += 8)
        if (_mm_movemask_epi8(pass16(function, zv, _mm_loadu_si128(reinterpret_cast<const __m128i*>(zbuffer + x)))) != 0)
            return true;
    if (x <= xb && x + 8 <= rast.width) {
        // The last pixels as a group too where the row has room for eight.
        const __m128i live = _mm_load_si128(reinterpret_cast<const __m128i*>(LIVE[xb - x + 1]));
        const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(zbuffer + x));
        return _mm_movemask_epi8(_mm_and_si128(live, pass16(function, zv, stored))) != 0;
    }
    for (; x <= xb; x++)
        if (compare(function, uint32_t(z), zbuffer[x])) return true;
    return false;
}

inline Start startof(const Triangle& tri, int32_t x, int32_t y) {
    const double cx = double(x) + 0.5, cy = double(y) + 0.5;
    return {float(at(tri.s, tri, cx, cy)), float(tri.s.dx), float(at(tri.t, tri, cx, cy)), float(tri.t.dx)};
}

// The level positions of n pixels (rounded up to four) from pixel k0 of a piece: bilinear, u and v in
// 1/256 texels; point sampled, the texels' indices in the level (in column).
void coords(const Blit& b, const Triangle& tri, const Start& start, int32_t k0, int32_t n, int32_t* column, int32_t* rows) {
    if (b.bilinear) {
        rawcoords(start, tri.w, b.scale, k0, n, column, rows);
        return;
    }
    texcoords(start.s, start.ds, tri.w, b.scale, k0, n, b.wmask, b.sclamp, column);
    if (tri.t.dx == 0.0) {
        // t the same along the row (a texture along the screen's rows): one texel row.
        int32_t v[4];
        texcoords(start.t, start.dt, tri.w, b.scale, 0, 4, b.hmask, b.tclamp, v);
        const int32_t row = v[0] << b.wlog;
        for (int32_t i = 0; i < n; i++) column[i] += row;
        return;
    }
    texcoords(start.t, start.dt, tri.w, b.scale, k0, n, b.hmask, b.tclamp, rows);
    for (int32_t i = 0; i < n; i++) column[i] += rows[i] << b.wlog;
}

// The texels at the positions coords made.
inline void texelsat(const Blit& b, const int32_t* column, const int32_t* rows, int32_t n, uint32_t* texels) {
    if (b.bilinear) b.filter(b, column, rows, n, texels);
    else b.fetch(b.base, column, n, texels);
}

// One row's pixels of one or two pieces that lie side by side, left to right, and go through tri's
// pipeline (one colour, depth code and fog weight, alike for both): pixels xa..xa + na − 1 of
// triangle a, then nc pixels of triangle c (none, or two triangles whose shared edge gives each pixel
// to one of them, at most CHUNK pixels in all). Each piece's texels from its own triangle's planes.
void span(const Blit& b, Pixels draw, const Triangle& tri, int32_t y, const Triangle& a, int32_t xa, int32_t na,
          const Triangle& c, int32_t nc) {
    const int32_t xb = xa + na + nc - 1;
    const size_t row = size_t(y) * size_t(rast.width);
    uint16_t* out = rast.colour[rast.order[1]].data() + row;
    uint16_t* zbuffer = rast.depth.data() + row;
    const bool sampled = b.texture && !b.white;
    if (!sampled) {
        for (int32_t chunk = xa; chunk <= xb; chunk += CHUNK)
            draw(b, tri, WHITE.texels, out, zbuffer, chunk, std::min(CHUNK, xb - chunk + 1), y, tri.z);
        return;
    }
    if (b.depthtest && !anypasses(b.depthfunction, tri.z, zbuffer, xa, xb)) return;
    // Room for a piece's positions rounded up to four past the last.
    alignas(16) uint32_t texels[CHUNK + 4];
    alignas(16) int32_t column[CHUNK + 4], rows[CHUNK + 4];
    if (wide && b.bilinear) {
        if (nc > 0) {
            const Start sa = startof(a, xa, y), sc = startof(c, xa + na, y);
            const int32_t n = na + nc;
            b.filter8(b, sa, a.w, 0, na, sc, c.w, n, texels);
            draw(b, tri, texels, out, zbuffer, xa, n, y, tri.z);
            return;
        }
        const Start start = startof(a, xa, y);
        for (int32_t chunk = xa; chunk <= xb; chunk += CHUNK) {
            const int32_t n = std::min(CHUNK, xb - chunk + 1);
            b.filter8(b, start, a.w, chunk - xa, n, start, a.w, n, texels);
            draw(b, tri, texels, out, zbuffer, chunk, n, y, tri.z);
        }
        return;
    }
    if (nc > 0) {
        const int32_t n = na + nc;
        coords(b, a, startof(a, xa, y), 0, na, column, rows);
        // The second piece's positions fill the group of four the pixels end in.
        coords(b, c, startof(c, xa + na, y), 0, ((n + 3) & ~3) - na, column + na, rows + na);
        texelsat(b, column, rows, n, texels);
        draw(b, tri, texels, out, zbuffer, xa, n, y, tri.z);
        return;
    }
    const Start start = startof(a, xa, y);
    for (int32_t chunk = xa; chunk <= xb; chunk += CHUNK) {
        const int32_t n = std::min(CHUNK, xb - chunk + 1);
        coords(b, a, start, chunk - xa, n, column, rows);
        texelsat(b, column, rows, n, texels);
        draw(b, tri, texels, out, zbuffer, chunk, n, y, tri.z);
    }
}

// Whether two triangles' pixels go through the same pipeline.
inline bool alike(const Triangle& a, const Triangle& b) { return a.argb == b.argb && a.z == b.z && a.fog == b.fog; }

// One triangle, or two alike ones drawn row by row together (a rectangle's two halves): on a row
// where their pixels meet, one span for both. Each pixel is still drawn after the first triangle's
// and before the second's where both cover it.
void drawtriangles(const Blit& b, Pixels draw, Triangle* first, Triangle* second) {
    int64_t top = first->edges.y0, bottom = first->edges.y1;
    if (second) {
        top = std::min(top, second->edges.y0);
        bottom = std::max(bottom, second->edges.y1);
    }
    // Each triangle's piece of the row, x and length (0: none).
    auto piece = [](Triangle* tri, int64_t y, int32_t* x, int32_t* n) __attribute__((always_inline)) {
        RastEdges& edges = tri->edges;
        *n = 0;
        if (y < edges.y0 || y > edges.y1) return;
        int64_t lo, hi;
        rast_edgerow(&edges, &lo, &hi);
        *x = int32_t(edges.x0 + lo);
        *n = lo <= hi ? int32_t(hi - lo + 1) : 0;
    };
    for (int64_t y = top; y <= bottom; y++) {
        int32_t fx = 0, fn, sx = 0, sn = 0;
        piece(first, y, &fx, &fn);
        if (second) piece(second, y, &sx, &sn);
        if (fn > 0 && sn > 0) {
            // Left to right: which comes first changes from row to row.
            const bool swap = sx < fx;
            const int32_t lx = swap ? sx : fx, ln = swap ? sn : fn, rx = swap ? fx : sx, rn = swap ? fn : sn;
            if (lx + ln == rx && ln + rn <= CHUNK) {
                span(b, draw, *first, int32_t(y), swap ? *second : *first, lx, ln, swap ? *first : *second, rn);
                continue;
            }
        }
        if (fn > 0) span(b, draw, *first, int32_t(y), *first, fx, fn, *first, 0);
        if (sn > 0) span(b, draw, *second, int32_t(y), *second, sx, sn, *second, 0);
    }
}

// Two triangles that are the halves of a rectangle with sides along the rows and columns, split
// along a diagonal: together they cover the pixels whose centres lie within it, top and left sides
// in, bottom and right out, each pixel once. The half left of the diagonal has it as the upper bound
// on a row's pixels; the other half the pixels after.
struct Halves {
    int64_t xa, xb, ya, yb;  // the rectangle's pixels, cut to the buffer
    Triangle* left;          // the half left of the diagonal
    Triangle* right;
    RastEdges::Bound* diagonal;  // the left half's bound along the diagonal, stepped from its first row
};

// Whether two triangles are the halves of a rectangle with sides along the rows and columns, split
// along a diagonal: its corners' bounds (1/16 pixel) and the half left of the diagonal.
bool rectangle(Triangle* a, Triangle* c, int32_t bounds[4], Triangle** left) {
    int32_t xl = a->sx[0], xr = xl, yt = a->sy[0], yb = yt;
    for (const Triangle* t : {a, c})
        for (int32_t k = 0; k < 3; k++) {
            xl = std::min(xl, t->sx[k]);
            xr = std::max(xr, t->sx[k]);
            yt = std::min(yt, t->sy[k]);
            yb = std::max(yb, t->sy[k]);
        }
    // Each triangle's corners of the rectangle (bit 1 right, bit 2 bottom): three each, as its area is
    // not zero, and the corner each lacks opposite the other's.
    uint32_t corners[2] = {0, 0};
    for (int32_t i = 0; i < 2; i++) {
        const Triangle* t = i ? c : a;
        for (int32_t k = 0; k < 3; k++) {
            const bool right = t->sx[k] == xr, bottom = t->sy[k] == yb;
            if ((!right && t->sx[k] != xl) || (!bottom && t->sy[k] != yt)) return false;
            corners[i] |= 1u << ((right ? 1 : 0) | (bottom ? 2 : 0));
        }
    }
    const uint32_t lacka = ~corners[0] & 15, lackc = ~corners[1] & 15;
    if (std::popcount(lacka) != 1 || std::popcount(lackc) != 1) return false;
    const int32_t ia = std::countr_zero(lacka), ic = std::countr_zero(lackc);
    if ((ia ^ ic) != 3) return false;
    // The half holding a left corner off the diagonal (the one the other lacks) is the left one.
    *left = (ic & 1) == 0 ? a : c;
    bounds[0] = xl;
    bounds[1] = xr;
    bounds[2] = yt;
    bounds[3] = yb;
    return true;
}

bool halves(Triangle* a, Triangle* c, Halves* h) {
    using namespace rastedges;
    int32_t bounds[4];
    if (!rectangle(a, c, bounds, &h->left)) return false;
    const int32_t xl = bounds[0], xr = bounds[1], yt = bounds[2], yb = bounds[3];
    h->right = h->left == a ? c : a;
    RastEdges& edges = h->left->edges;
    h->diagonal = nullptr;
    for (RastEdges::Bound& bound : edges.upper)
        if (bound.edge >= 0 && edges.stepy[bound.edge] != 0) h->diagonal = &bound;
    if (!h->diagonal) return false;
    h->xa = std::max<int64_t>(ceildiv(xl - SUB / 2, SUB), 0);
    h->xb = std::min<int64_t>(ceildiv(xr - SUB / 2, SUB) - 1, rast.width - 1);
    h->ya = std::max<int64_t>(ceildiv(yt - SUB / 2, SUB), 0);
    h->yb = std::min<int64_t>(ceildiv(yb - SUB / 2, SUB) - 1, rast.height - 1);
    // The diagonal's bound steps from the left half's first row, which is the rectangle's.
    return edges.ystart == h->ya && edges.x0 == h->xa;
}

// A rectangle's two halves row by row: the rows and columns are the rectangle's, and only the
// diagonal is stepped, to split each row between the halves where their texture positions differ.
void drawhalves(const Blit& b, Pixels draw, Triangle* first, const Halves& h) {
    const bool sampled = b.texture && !b.white;
    const int32_t xa = int32_t(h.xa), xb = int32_t(h.xb), n = xb - xa + 1;
    if (n <= 0) return;
    RastEdges::Bound& diagonal = *h.diagonal;
    for (int64_t y = h.ya; y <= h.yb; y++) {
        if (!sampled) {
            // The same pixels for both halves: the row whole.
            span(b, draw, *first, int32_t(y), *first, xa, n, *first, 0);
            continue;
        }
        // The left half's pixels xa..split, the right half's the rest.
        const int32_t split = int32_t(std::clamp<int64_t>(h.xa + rastedges::boundstep(diagonal), h.xa - 1, h.xb));
        const int32_t ln = split - xa + 1, rn = n - ln;
        if (ln > 0 && rn > 0 && n <= CHUNK) span(b, draw, *first, int32_t(y), *h.left, xa, ln, *h.right, rn);
        else if (ln > 0 && rn > 0) {
            span(b, draw, *first, int32_t(y), *h.left, xa, ln, *h.left, 0);
            span(b, draw, *first, int32_t(y), *h.right, split + 1, rn, *h.right, 0);
        } else {
            const Triangle& whole = ln > 0 ? *h.left : *h.right;
            span(b, draw, *first, int32_t(y), whole, xa, n, whole, 0);
        }
    }
}

std::vector<Triangle> triangles;

}  // namespace

void rast_blits(bool on) { enabled = on; }
bool rast_blitwide(bool on) {
    wide = on && hasavx2;
    return wide;
}
uint64_t rast_blitted() { return blitted; }
uint64_t rast_blitrectangles() { return rectangles; }

bool rast_blit(const uint8_t* vertices, uint64_t count, uint32_t stride) {
    if (!enabled || count < 3) return false;
    Blit b;
    if (!prepare(&b)) return false;
    // Every triangle set up first: a call with one the blit cannot draw goes whole to the general path.
    const uint64_t n = count / 3;
    // Grown only: a resize down and up again would clear every triangle it adds back.
    if (triangles.size() < n) triangles.resize(n);
    const Triangle* last = nullptr;  // the last one set up with pixels
    for (uint64_t i = 0; i < n; i++) {
        const uint8_t* first = vertices + 3 * i * stride;
        if (!setup(b, first, first + stride, first + 2 * stride, last, &triangles[i])) return false;
        if (!triangles[i].empty) last = &triangles[i];
    }
    const Drawers drawers = choosepixels(b);
    const Pixels draw = drawers.pixels;
    for (uint64_t i = 0; i < n; i++) {
        Triangle& tri = triangles[i];
        if (tri.empty) continue;
        if (!b.texture) b.other = rast.colourcombine.other == RAST_OTHER_CONSTANT ? rast.constant : tri.argb;
        // The next one with it where their rows meet.
        Triangle* next = i + 1 < n ? &triangles[i + 1] : nullptr;
        const bool together = next && !next->empty && alike(tri, *next) && next->edges.y0 <= tri.edges.y1 &&
                              tri.edges.y0 <= next->edges.y1 && next->small == tri.small;
        if (tri.small) {
            if (together) {
                int32_t bounds[4];
                Triangle* left;
                if (rectangle(&tri, next, bounds, &left)) rectangles++;
                drawers.smalls(b, tri, next);
                i++;
            } else {
                drawers.smalls(b, tri, nullptr);
            }
            continue;
        }
        if (together) {
            Halves h;
            if (halves(&tri, next, &h)) {
                drawhalves(b, draw, &tri, h);
                rectangles++;
            } else {
                drawtriangles(b, draw, &tri, next);
            }
            i++;
        } else {
            drawtriangles(b, draw, &tri, nullptr);
        }
    }
    blitted += n;
    return true;
}
