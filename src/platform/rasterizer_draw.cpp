// The rasterizer's triangles: setup on a 1/16-pixel grid with 64-bit edge functions and the
// top-left rule, then span loops through texturing, the combine units and the pixel pipeline.
// Only exact operations are used (integers, IEEE float and double without contraction; the
// logarithm comes from a table), so every build draws the same bytes.
#include "platform/rasterizer.h"
#include "platform/rasterizer_edges.h"
#include "platform/rasterizer_state.h"
#include "platform/rasterizer_vertex.h"
#include "platform/rasterizer_wide.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include <emmintrin.h>
#include <immintrin.h>

namespace {

using rastwide::bilinearwords8;

using rastedges::SUB;  // subpixel steps per pixel

// ---- small integer helpers ----

// x / 255 for 0 <= x < 65535.
inline int32_t div255(int32_t x) { return (x + 1 + (x >> 8)) >> 8; }
inline int32_t clamp8(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }
// x × f / 255 for 8-bit x and f, exact at f = 0 and f = 255.
inline int32_t scale8(int32_t x, int32_t f) { return (x * (f + (f >> 7))) >> 8; }
// A float as an integer, NaN and values past ±limit held at the limit.
inline int64_t toint(double v, double limit) {
    if (!(v > -limit)) return int64_t(-limit);
    if (!(v < limit)) return int64_t(limit);
    return int64_t(v);
}
inline int64_t floorint(float v, float limit) {
    if (!(v > -limit)) return int64_t(-limit);
    if (!(v < limit)) return int64_t(limit);
    int64_t i = int64_t(v);
    return float(i) > v ? i - 1 : i;
}

[[gnu::always_inline]] inline bool compare(uint32_t function, uint32_t a, uint32_t b) {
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

// w as the W buffer stores it: 4-bit exponent and 12-bit mantissa of the float; w < 1 (and
// negative w) gives 0, w of 2^16 and more (and infinity, NaN) 0xFFFF.
inline int32_t wcode(float w) {
    int32_t bits = std::bit_cast<int32_t>(w);
    int32_t code = (bits >> 11) - (127 << 12);
    return code < 0 ? 0 : (code > 0xFFFF ? 0xFFFF : code);
}

// z as the z buffer stores it: 0 (near) to 1 (far) in 65535 steps, nearest, beyond them clamped.
inline int32_t zcode(float z) {
    const float scaled = std::clamp(z, 0.0f, 1.0f) * 65535.0f;
    return int32_t(std::nearbyint(scaled));
}

// log2 of 1 + (i + 0.5) / 256 in 1/256 units: the one place that takes a logarithm.
const std::array<int16_t, 256>& log2table() {
    static const std::array<int16_t, 256> table = [] {
        std::array<int16_t, 256> t{};
        for (int i = 0; i < 256; i++) t[i] = int16_t(std::floor(std::log2(1.0 + (i + 0.5) / 256.0) * 256.0 + 0.5));
        return t;
    }();
    return table;
}

// log2 of a non-negative float in 1/256 units.
inline int32_t log2fixed(float f, const int16_t* table) {
    uint32_t bits = std::bit_cast<uint32_t>(f) & 0x7FFFFFFF;
    return (int32_t(bits >> 23) - 127) * 256 + table[(bits >> 15) & 255];
}

// The lambda (clamped, offset) that a pixel's larger squared footprint gives, from the float's bits
// without the sign: lambda4's operations for one lane. It depends on bits >> 15 alone and never
// falls as they rise (the exponent, then the table's entries, which rise).
inline int32_t lambdaofbits(int32_t bits, int32_t offset) {
    const int32_t whole = ((bits >> 23) - 127) << 8;
    return std::clamp(((whole + log2table()[size_t((bits >> 15) & 255)]) >> 1) + offset, -16 * 256, 16 * 256);
}

// The largest bits (0..INT32_MAX) whose lambda is below limit; -1 where none is.
inline int32_t bitsbelow(int32_t offset, int32_t limit) {
    if (lambdaofbits(0, offset) >= limit) return -1;
    int32_t lo = 0, hi = 0x10000;  // bits >> 15: lo's lambda is below the limit, hi's (if any) is not
    while (hi - lo > 1) {
        const int32_t mid = (lo + hi) / 2;
        (lambdaofbits(mid << 15, offset) < limit ? lo : hi) = mid;
    }
    return lo == 0xFFFF ? INT32_MAX : (lo << 15) | 0x7FFF;
}

// ---- texels ----

// The format of a P8 chain read from its decoded copy (rast_decodedp8): one ARGB word per texel.
constexpr uint32_t FMT_WORDS = 0x100;

[[gnu::always_inline]] inline uint32_t widen565(uint32_t c) {
    uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}

[[gnu::always_inline]] inline uint32_t decode(uint32_t format, const uint8_t* memory, size_t index) {
    switch (format) {
    case FMT_WORDS: {
        uint32_t c;
        std::memcpy(&c, memory + index * 4, 4);
        return c;
    }
    case RAST_FMT_P8: return rast.palette[memory[index]];
    case RAST_FMT_RGB332: {
        uint32_t c = memory[index], r = c >> 5, g = (c >> 2) & 7, b = c & 3;
        return 0xFF000000u | ((r << 5 | r << 2 | r >> 1) << 16) | ((g << 5 | g << 2 | g >> 1) << 8) | (b * 0x55);
    }
    default: break;
    }
    uint32_t c;
    std::memcpy(&c, memory + index * 2, 2);
    c &= 0xFFFF;
    switch (format) {
    case RAST_FMT_RGB565: return widen565(c);
    case RAST_FMT_ARGB1555: {
        uint32_t r = (c >> 10) & 31, g = (c >> 5) & 31, b = c & 31;
        return (c & 0x8000 ? 0xFF000000u : 0) | ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
    }
    default: {  // ARGB 4444
        uint32_t a = c >> 12, r = (c >> 8) & 15, g = (c >> 4) & 15, b = c & 15;
        return (a * 17) << 24 | (r * 17) << 16 | (g * 17) << 8 | (b * 17);
    }
    }
}

// Linear blend of two ARGB words, f in 0..255 the weight of b.
[[gnu::always_inline]] inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t f) {
    uint32_t rb = (((a & 0x00FF00FF) * (256 - f) + (b & 0x00FF00FF) * f) >> 8) & 0x00FF00FF;
    uint32_t ag = (((a >> 8) & 0x00FF00FF) * (256 - f) + ((b >> 8) & 0x00FF00FF) * f) & 0xFF00FF00;
    return rb | ag;
}

struct Level {
    const uint8_t* base;
    int32_t wlog, hlog, wmask, hmask;
    float scale;  // 2^e: s × scale is the position in 1/256 texels
    bool present;
};

// One texture unit as a draw call samples it.
struct Sampler {
    bool white;  // no source, or a chain past the end of its memory: opaque white
    uint32_t format;
    bool p8;  // a P8 chain (format RAST_FMT_P8, or FMT_WORDS once decoded)
    const uint32_t* words;  // the decoded copy of a P8 chain, or null
    int32_t count;  // levels below the largest (largest − smallest exponent)
    uint32_t presentmask;  // bit d: level d is held
    int32_t first;  // the largest level the chain holds
    int32_t largeexp;
    Level levels[RAST_MAXEXP + 1];  // by distance d from the largest level
    bool sclamp, tclamp, minbilinear, magbilinear;
    bool mipnearest, mipblend;
    bool needlambda;
    int32_t lambdaoffset;  // (largest exponent − 8) + bias, in 1/256 levels
    int32_t detailbias256, detailscale, detailmax;
    // Lambda rises with the bits of the larger squared footprint (as lambdabits takes them), so where
    // only its level, its side of 0 or whether a detail factor is left matters, each is told by
    // thresholds of those bits: the largest bits below level k (k = 1..count, nearest), the largest
    // with lambda <= 0, the largest with a detail factor above 0. -1 where no bits are, INT32_MAX
    // where all are.
    int32_t belowlevel[RAST_MAXEXP];
    int32_t notpositive, withdetail;
};

// The level d that the unit samples for lambda (1/256 levels).
[[gnu::always_inline]] inline int32_t chooselevel(const Sampler& sampler, int32_t lambda) {
    if (sampler.count == 0 || !sampler.mipnearest) return sampler.first;
    const Level* levels = sampler.levels;
    if (sampler.mipblend) {
        // The two levels around lambda; the unit takes the one its mask holds (the nearer if both).
        int32_t lo = lambda >> 8, fraction = lambda & 255;
        if (lambda < 0) lo = 0, fraction = 0;
        if (lo >= sampler.count) lo = sampler.count, fraction = 0;
        int32_t hi = std::min(lo + 1, sampler.count);
        if (levels[lo].present && (!levels[hi].present || fraction < 128)) return lo;
        if (levels[hi].present) return hi;
    }
    int32_t d = std::clamp((lambda + 128) >> 8, 0, sampler.count);
    if (levels[d].present) return d;
    // The nearest level the chain holds: the parities alternate, so a neighbour.
    bool below = d > 0 && levels[d - 1].present, above = d < sampler.count && levels[d + 1].present;
    if (below && above) return lambda - (d << 8) < 0 ? d - 1 : d + 1;
    return below ? d - 1 : (above ? d + 1 : 0);
}

[[gnu::always_inline]] inline int32_t address(int32_t c, int32_t mask, bool clamp) {
    return clamp ? std::clamp(c, 0, mask) : (c & mask);
}

[[gnu::always_inline]] inline uint32_t texel(uint32_t format, const uint8_t* base, size_t index) {
    if (format == FMT_WORDS) {
        uint32_t c;
        std::memcpy(&c, base + index * 4, 4);
        return c;
    }
    if (format == RAST_FMT_P8) return rast.palette[base[index]];
    if (format == RAST_FMT_RGB565) {
        uint16_t c;
        std::memcpy(&c, base + index * 2, 2);
        return widen565(c);
    }
    return decode(format, base, index);
}

constexpr float POSITIONLIMIT = 1073741824.0f;  // 2^30: texel positions are held within ±2^22 texels

// floor(s × scale) for four pixels, as floorint does it for one.
inline void positionchunk(const float* s, float scale, int32_t n, int32_t* out) {
    const __m128 factor = _mm_set1_ps(scale), low = _mm_set1_ps(-POSITIONLIMIT), high = _mm_set1_ps(POSITIONLIMIT);
    for (int32_t i = 0; i < n; i += 4) {
        __m128 x = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_load_ps(s + i), factor), low), high);
        __m128i whole = _mm_cvttps_epi32(x);
        whole = _mm_add_epi32(whole, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(whole), x)));
        _mm_store_si128(reinterpret_cast<__m128i*>(out + i), whole);
    }
}

// The texel of level d at position (u, v) in 1/256 texels.
[[gnu::always_inline]] inline uint32_t sampleat(const Sampler& sampler, const Level& level, bool bilinear, int32_t u,
                                                int32_t v) {
    const uint32_t format = sampler.format;
    if (!bilinear) {
        size_t x = size_t(address(u >> 8, level.wmask, sampler.sclamp));
        size_t y = size_t(address(v >> 8, level.hmask, sampler.tclamp));
        return texel(format, level.base, (y << level.wlog) + x);
    }
    u -= 128;
    v -= 128;
    const uint32_t fu = uint32_t(u & 255), fv = uint32_t(v & 255);
    const size_t x0 = size_t(address(u >> 8, level.wmask, sampler.sclamp));
    const size_t x1 = size_t(address((u >> 8) + 1, level.wmask, sampler.sclamp));
    const size_t y0 = size_t(address(v >> 8, level.hmask, sampler.tclamp)) << level.wlog;
    const size_t y1 = size_t(address((v >> 8) + 1, level.hmask, sampler.tclamp)) << level.wlog;
    const uint8_t* base = level.base;
    uint32_t top = lerp(texel(format, base, y0 + x0), texel(format, base, y0 + x1), fu);
    uint32_t bottom = lerp(texel(format, base, y1 + x0), texel(format, base, y1 + x1), fu);
    return lerp(top, bottom, fv);
}

[[gnu::always_inline]] inline uint32_t sample(const Sampler& sampler, float s, float t, int32_t lambda) {
    if (sampler.white) return 0xFFFFFFFF;
    const Level& level = sampler.levels[chooselevel(sampler, lambda)];
    const bool bilinear = lambda > 0 ? sampler.minbilinear : sampler.magbilinear;
    int32_t u = int32_t(floorint(s * level.scale, POSITIONLIMIT)), v = int32_t(floorint(t * level.scale, POSITIONLIMIT));
    return sampleat(sampler, level, bilinear, u, v);
}

// The weight (0..255) of the odd-exponent level in the blend of the two levels around lambda.
inline int32_t lodfraction(const Sampler& sampler, int32_t lambda) {
    int32_t lo = lambda >> 8, fraction = lambda & 255;
    if (lambda < 0) lo = 0, fraction = 0;
    if (lo >= sampler.count) lo = sampler.count, fraction = 0;
    bool loodd = ((sampler.largeexp - lo) & 1) != 0;
    return loodd ? 255 - fraction : fraction;
}

inline int32_t detail(const Sampler& sampler, int32_t lambda) {
    int64_t d = (int64_t(sampler.detailbias256 - lambda) * (int64_t(1) << sampler.detailscale)) >> 8;
    return int32_t(std::clamp<int64_t>(d, 0, sampler.detailmax));
}

// ---- combine units ----

inline bool usesother(uint32_t function) {
    return function == RAST_FUNC_SCALE_OTHER || function == RAST_FUNC_SCALE_OTHER_ADD_LOCAL ||
           function == RAST_FUNC_BLEND_OTHER_LOCAL;
}
inline bool useslocal(uint32_t function, uint32_t factor) {
    return function == RAST_FUNC_LOCAL || function == RAST_FUNC_SCALE_OTHER_ADD_LOCAL ||
           function == RAST_FUNC_BLEND_OTHER_LOCAL || (factor & 7) == RAST_FACTOR_LOCAL;
}
inline bool usesfactor(uint32_t factor, uint32_t which) { return factor < 16 && (factor & 7) == which; }

// A factor (0..255): local is the channel's own local value; detail and LOD fraction as given.
inline int32_t factorvalue(uint32_t code, int32_t local, int32_t detailvalue, int32_t lodvalue) {
    if (code >= 16) return 0;
    int32_t base;
    switch (code & 7) {
    case RAST_FACTOR_LOCAL: base = local; break;
    case RAST_FACTOR_DETAIL: base = detailvalue; break;
    case RAST_FACTOR_LODFRACTION: base = lodvalue; break;
    default: base = 0; break;
    }
    return (code & 8) ? 255 - base : base;
}

inline int32_t combine(uint32_t function, int32_t local, int32_t other, int32_t factor) {
    switch (function) {
    case RAST_FUNC_LOCAL: return local;
    case RAST_FUNC_SCALE_OTHER: return scale8(other, factor);
    case RAST_FUNC_SCALE_OTHER_ADD_LOCAL: return std::min(255, scale8(other, factor) + local);
    case RAST_FUNC_BLEND_OTHER_LOCAL: return clamp8(local + (((other - local) * (factor + (factor >> 7))) >> 8));
    default: return 0;
    }
}

inline int32_t channel(uint32_t c, int shift) { return int32_t((c >> shift) & 255); }

// A whole ARGB word through one function/factor pair for the colour and one for the alpha.
inline uint32_t combineargb(uint32_t rgbfunction, uint32_t rgbfactor, uint32_t rgbinvert, uint32_t alphafunction,
                            uint32_t alphafactor, uint32_t alphainvert, uint32_t local, uint32_t other,
                            int32_t detailvalue, int32_t lodvalue) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int32_t l = channel(local, shift);
        int32_t v = combine(rgbfunction, l, channel(other, shift), factorvalue(rgbfactor, l, detailvalue, lodvalue));
        if (rgbinvert) v = 255 - v;
        out |= uint32_t(v) << shift;
    }
    int32_t la = channel(local, 24);
    int32_t a = combine(alphafunction, la, channel(other, 24), factorvalue(alphafactor, la, detailvalue, lodvalue));
    if (alphainvert) a = 255 - a;
    return out | uint32_t(a) << 24;
}

// ---- the draw call's pipeline ----

struct DitherTables;

enum ColourPath { PATH_GENERIC, PATH_VERTEX, PATH_TEXTURE_X_VERTEX };
enum Unit0Kind { UNIT0_GENERIC, UNIT0_DETAIL, UNIT0_LODBLEND };

struct Pipeline {
    Sampler units[2];
    bool texture;           // the colour or alpha combine reads the texture
    bool upper;             // unit 0's combine reads unit 1's output
    bool otherconstant, othertexture;  // the colour combine's other input (for the chroma key)
    bool sample0, sample1;  // which units are sampled
    bool unit0passes;       // unit 0's output is its own sample
    Unit0Kind unit0kind;    // the detail and split-level combines, unit 1 passing its sample
    bool unit0inverse;      // split levels with one minus the LOD fraction
    bool lambda0, lambda1;
    ColourPath path;
    bool depthbuffer;  // a depth test or write: from w, or from z when zlinear
    bool zlinear;      // the z buffer: z interpolated along the screen, not w
    bool depthtest, depthwrite, fog, blend, alphatest, chroma, colourwrite, dither;
    bool needw;
    bool fast;  // four pixels at a time (drawgroup) before the one-pixel loop
    // The source alpha is 255 wherever the vertices' alphas are (vertex colour, or a texture whose
    // texels are all opaque), and the blend then writes the source as it is.
    bool opaquesource, blendopaque;
    bool groupopaque;  // blendopaque for a group of four opaque pixels, with the shortcuts on
    bool fogcovers;  // a triangle that fog covers whole needs no texture (no key, alpha test or blend)
    bool pairs;  // texture times one vertex colour, no key or alpha test: drawpairs where there is no blend
    bool detailwide;  // the detail combine of two sampled units of words or 565 texels: detailchunk
    bool fogspan;  // the triangles that fog covers go through fogspan
    const int16_t* logtable;
    const DitherTables* dithertables;
    int32_t blendsource, blenddest;  // 0 zero, 1 source alpha, 2 one, 3 one minus source alpha
};

Pipeline pipe;

// The sampler's lambda thresholds (belowlevel, notpositive, withdetail), kept per unit while the
// offset, level count and detail control stay.
void lambdathresholds(uint32_t index, Sampler* sampler) {
    struct Kept {
        bool valid;
        int32_t offset, count, bias, scale, max;
        int32_t belowlevel[RAST_MAXEXP], notpositive, withdetail;
    };
    static Kept kept[2];
    Kept& k = kept[index];
    const Sampler& s = *sampler;
    if (!k.valid || k.offset != s.lambdaoffset || k.count != s.count || k.bias != s.detailbias256 ||
        k.scale != s.detailscale || k.max != s.detailmax) {
        k = {true, s.lambdaoffset, s.count, s.detailbias256, s.detailscale, s.detailmax, {}, 0, 0};
        // Level k is the nearest from lambda 256k − 128 on.
        for (int32_t level = 1; level <= s.count; level++) k.belowlevel[level - 1] = bitsbelow(s.lambdaoffset, 256 * level - 128);
        k.notpositive = bitsbelow(s.lambdaoffset, 1);
        // The detail factor never rises with lambda: the first lambda where it is 0 (or past 16 levels).
        int32_t some = -16 * 256 - 1, none = 16 * 256 + 1;  // some's factor is above 0 (or before), none's is 0 (or past)
        while (none - some > 1) {
            const int32_t mid = (some + none) / 2;
            (detail(s, mid) > 0 ? some : none) = mid;
        }
        k.withdetail = bitsbelow(s.lambdaoffset, none);
    }
    std::memcpy(sampler->belowlevel, k.belowlevel, sizeof k.belowlevel);
    sampler->notpositive = k.notpositive;
    sampler->withdetail = k.withdetail;
}

void prepareunit(uint32_t index, Sampler* sampler) {
    const RastUnit& unit = rast.units[index];
    *sampler = {};
    const RastTexInfo& info = unit.info;
    uint64_t size = RAST_texmemrequired(unit.evenodd, &info);
    sampler->white = !unit.hassource || !rast_validchain(&info) || size == 0 ||
                     uint64_t(unit.start) + size > unit.memory.size();
    if (sampler->white) return;
    sampler->format = info.format;
    sampler->p8 = info.format == RAST_FMT_P8;
    sampler->largeexp = info.largeexp;
    sampler->count = info.largeexp - info.smallexp;
    for (int32_t d = 0; d <= sampler->count; d++) {
        int32_t e = info.largeexp - d;
        Level& level = sampler->levels[d];
        level.present = (unit.evenodd & ((e & 1) ? RAST_ODD : RAST_EVEN)) != 0;
        rast_levelsize(e, info.aspect, &level.wlog, &level.hlog);
        level.wmask = (1 << level.wlog) - 1;
        level.hmask = (1 << level.hlog) - 1;
        level.scale = float(1 << e);
        level.base = unit.memory.data() + unit.start +
                     rast_leveloffset(info.largeexp, e, info.aspect, info.format, unit.evenodd);
    }
    for (int32_t d = 0; d <= sampler->count; d++) sampler->presentmask |= sampler->levels[d].present ? 1u << d : 0u;
    sampler->first = 0;
    while (sampler->first < sampler->count && !sampler->levels[sampler->first].present) sampler->first++;
    sampler->sclamp = unit.sclamp != RAST_WRAP;
    sampler->tclamp = unit.tclamp != RAST_WRAP;
    sampler->minbilinear = unit.minfilter == RAST_BILINEAR;
    sampler->magbilinear = unit.magfilter == RAST_BILINEAR;
    sampler->mipnearest = unit.mipmode == RAST_MIPMAP_NEAREST;
    sampler->mipblend = sampler->mipnearest && unit.mipblend != 0;
    double bias = std::clamp(double(unit.lodbias), -64.0, 64.0);
    if (!(bias == bias)) bias = 0.0;  // NaN
    sampler->lambdaoffset = (info.largeexp - 8) * 256 + int32_t(std::floor(bias * 256.0 + 0.5));
    sampler->detailbias256 = std::clamp(unit.detailbias, -64, 64) * 256;
    sampler->detailscale = std::clamp(unit.detailscale, 0, 8);
    double dmax = std::clamp(double(unit.detailmax), 0.0, 1.0);
    if (!(dmax == dmax)) dmax = 0.0;
    sampler->detailmax = int32_t(std::floor(dmax * 255.0 + 0.5));
    bool factorlambda = usesfactor(unit.rgbfactor, RAST_FACTOR_DETAIL) || usesfactor(unit.alphafactor, RAST_FACTOR_DETAIL) ||
                        usesfactor(unit.rgbfactor, RAST_FACTOR_LODFRACTION) ||
                        usesfactor(unit.alphafactor, RAST_FACTOR_LODFRACTION);
    sampler->needlambda = (sampler->mipnearest && sampler->count > 0) || factorlambda ||
                          sampler->minbilinear != sampler->magbilinear;
    if (sampler->needlambda) lambdathresholds(index, sampler);
}

// Points a P8 sampler's levels at the chain's decoded copy (the same offsets, in words).
void usewords(uint32_t index, Sampler* sampler, const uint32_t* keep) {
    if (sampler->white || sampler->format != RAST_FMT_P8) return;
    const RastUnit& unit = rast.units[index];
    const uint8_t* chain = unit.memory.data() + unit.start;
    const uint32_t* words = rast_decodedp8(index, unit.start, RAST_texmemrequired(unit.evenodd, &unit.info), keep);
    if (!words) return;
    sampler->words = words;
    sampler->format = FMT_WORDS;
    for (int32_t d = 0; d <= sampler->count; d++) {
        Level& level = sampler->levels[d];
        level.base = reinterpret_cast<const uint8_t*>(words + (level.base - chain));
    }
}

int32_t blendcode(uint32_t factor, bool source) {
    switch (factor) {
    case RAST_BLEND_ZERO: return 0;
    case RAST_BLEND_SRCALPHA: return 1;
    case RAST_BLEND_ONE: return 2;
    case RAST_BLEND_ONEMINUSSRCALPHA: return 3;
    default: return source ? 2 : 0;
    }
}

// ---- triangles ----

using Vertex = RastVertex;

struct LambdaSetup {
    float dsx[2], dtx[2], dsy[2], dty[2], dq, dqy;
};

// A triangle's planes side by side: lane k of base, dx and dy is one plane, and the spans evaluate
// them two at a time (pairs from an even lane).
enum PlaneLane { LANE_Q, LANE_Z, LANE_S0, LANE_T0, LANE_S1, LANE_T1, LANE_B, LANE_G, LANE_R, LANE_A, LANES };

struct Triangle {
    double x0, y0;
    alignas(16) double base[LANES], dx[LANES], dy[LANES];
    // What every span of the triangle shares: the colour steps along x (16.16), per channel 0 to 3
    // steps for groups of four, whether the colour is one over each row, and the float gradients.
    uint32_t colourstep[4];
    uint32_t steps4[16];
    bool flat;
    bool constant;  // the colour is the same at every pixel:
    uint32_t constantcolour[4];  // that colour, 16.16
    LambdaSetup gradients;
};

// Plane k at pixel (x, y): its value at vertex 0 plus its screen gradients times the offsets.
inline double at(const Triangle& tri, int k, double x, double y) {
    return tri.base[k] + tri.dx[k] * (x - tri.x0) + tri.dy[k] * (y - tri.y0);
}

// Planes k and k + 1 at the offsets ox and oy (both lanes) from vertex 0: the operations of at().
inline __m128d atpair(const Triangle& tri, int k, __m128d ox, __m128d oy) {
    return _mm_add_pd(_mm_add_pd(_mm_load_pd(tri.base + k), _mm_mul_pd(_mm_load_pd(tri.dx + k), ox)),
                      _mm_mul_pd(_mm_load_pd(tri.dy + k), oy));
}

struct Span {
    int32_t y, x0, x1;
};

// 565 values with a 4x4 ordered dither: [threshold][8-bit value], the threshold 0..15 in sixteenths
// of one 565 step.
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
// For four pixels at a time: (threshold × 255 + 127) >> 4 by row y & 3 and first pixel x & 3, over
// each pixel's four 16-bit lanes, pixels 0 and 1 then 2 and 3.
struct DitherLanes {
    alignas(16) int16_t lanes[4][4][2][8];
};
constexpr DitherLanes DITHERLANES = [] {
    DitherLanes d{};
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++)
            for (int i = 0; i < 4; i++)
                for (int lane = 0; lane < 4; lane++)
                    d.lanes[y][x][i >> 1][4 * (i & 1) + lane] = int16_t((BAYER[y][(x + i) & 3] * 255 + 127) >> 4);
    return d;
}();

constexpr int32_t CHUNK = 64;  // pixels whose w, s and t are computed together

// a + k × b for the four k of ks, then divided into 1 (or multiplied by w): the same IEEE
// operations, in the same order, as one pixel at a time.
inline void perspectivechunk(float q0, float dq, int32_t k0, int32_t n, float* w) {
    const __m128 base = _mm_set1_ps(q0), step = _mm_set1_ps(dq), one = _mm_set1_ps(1.0f);
    if (dq == 0.0f) {
        // The same sum at every pixel (k × ±0 is the same zero for every k): one division.
        const __m128 same = _mm_div_ps(one, _mm_add_ps(base, _mm_mul_ps(_mm_cvtepi32_ps(_mm_set1_epi32(k0)), step)));
        for (int32_t i = 0; i < n; i += 4) _mm_store_ps(w + i, same);
        return;
    }
    for (int32_t i = 0; i < n; i += 4) {
        __m128 k = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(k0 + i), _mm_setr_epi32(0, 1, 2, 3)));
        _mm_store_ps(w + i, _mm_div_ps(one, _mm_add_ps(base, _mm_mul_ps(k, step))));
    }
}
inline void coordinatechunk(float a0, float da, int32_t k0, int32_t n, const float* w, float* out) {
    const __m128 base = _mm_set1_ps(a0), step = _mm_set1_ps(da);
    for (int32_t i = 0; i < n; i += 4) {
        __m128 k = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(k0 + i), _mm_setr_epi32(0, 1, 2, 3)));
        _mm_store_ps(out + i, _mm_mul_ps(_mm_add_ps(base, _mm_mul_ps(k, step)), _mm_load_ps(w + i)));
    }
}

// ---- four pixels at once ----
// The same integer arithmetic as the one-pixel loop, on 16-bit lanes (b, g, r, a of two pixels per
// register) or 32-bit lanes (one pixel each), so both give the same bytes.

// Four per-pixel values (0..256), each over its pixel's four 16-bit lanes: pixels 0 and 1, or 2 and 3.
// The values come in 32-bit lanes.
[[gnu::always_inline]] inline __m128i spread16(__m128i v, bool high) {
    const __m128i pair = _mm_or_si128(v, _mm_slli_epi32(v, 16));
    return high ? _mm_unpackhi_epi32(pair, pair) : _mm_unpacklo_epi32(pair, pair);
}
[[gnu::always_inline]] inline __m128i splat16(const int32_t* v4, bool high) {
    return spread16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(v4)), high);
}

// ARGB words of two pixels to 16-bit lanes and back.
inline __m128i widen8(__m128i argb, bool high) {
    return high ? _mm_unpackhi_epi8(argb, _mm_setzero_si128()) : _mm_unpacklo_epi8(argb, _mm_setzero_si128());
}
// (a × (256 − f) + b × f) >> 8 per lane.
// Written as (a × 256 + (b − a) × f) >> 8: the sum lies in 0..65280, so the 16-bit wrap of the
// products cancels.
inline __m128i lerp16(__m128i a, __m128i b, __m128i f) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_slli_epi16(a, 8), _mm_mullo_epi16(_mm_sub_epi16(b, a), f)), 8);
}
// address() for four coordinates.
inline __m128i address4(__m128i c, int32_t mask, bool clamp) {
    const __m128i m = _mm_set1_epi32(mask);
    if (!clamp) return _mm_and_si128(c, m);
    c = _mm_and_si128(c, _mm_cmpgt_epi32(c, _mm_set1_epi32(-1)));
    __m128i over = _mm_cmpgt_epi32(c, m);
    return _mm_or_si128(_mm_andnot_si128(over, c), _mm_and_si128(over, m));
}
// div255 per 16-bit lane, for 0 <= x < 65535: (x + 1) × 257 >> 16 is (x + 1 + (x >> 8)) >> 8 there.
inline __m128i div255x16(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(1)), _mm_set1_epi16(257));
}
// 32-bit lanes clamped to 0..0xFFFF.
inline __m128i clamp16(__m128i v) {
    v = _mm_and_si128(v, _mm_cmpgt_epi32(v, _mm_set1_epi32(-1)));
    __m128i over = _mm_cmpgt_epi32(v, _mm_set1_epi32(0xFFFF));
    return _mm_or_si128(_mm_andnot_si128(over, v), _mm_and_si128(over, _mm_set1_epi32(0xFFFF)));
}
// Four 32-bit lanes of 0..0xFFFF as four 16-bit values in the low half.
inline __m128i narrow16(__m128i v) {
    return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(v, _mm_set1_epi32(0x8000)), _mm_setzero_si128()),
                         _mm_set1_epi16(int16_t(0x8000)));
}
// compare() for four values that lie within 0..0xFFFF (depths, or alphas against their reference).
inline __m128i depthpass(uint32_t function, __m128i z, __m128i stored) {
    const __m128i all = _mm_set1_epi32(-1);
    switch (function & 7) {
    case RAST_CMP_NEVER: return _mm_setzero_si128();
    case RAST_CMP_LESS: return _mm_cmplt_epi32(z, stored);
    case RAST_CMP_EQUAL: return _mm_cmpeq_epi32(z, stored);
    case RAST_CMP_LEQUAL: return _mm_xor_si128(_mm_cmpgt_epi32(z, stored), all);
    case RAST_CMP_GREATER: return _mm_cmpgt_epi32(z, stored);
    case RAST_CMP_NOTEQUAL: return _mm_xor_si128(_mm_cmpeq_epi32(z, stored), all);
    case RAST_CMP_GEQUAL: return _mm_xor_si128(_mm_cmplt_epi32(z, stored), all);
    default: return all;
    }
}

// The fog weight of every w, by the 18 bits of w's exponent and mantissa that choose it: entry
// 4e + floor(4m) for w = 2^e (1 + m), and the next 8 bits of m between entries. Index 0 holds w < 1
// (and negative w), the last index w past the last entry. Rebuilt when the table changes.
constexpr int32_t FOGSTEPS = (int32_t(RAST_FOGENTRIES) - 1) << 8;
struct FogWeights {
    uint8_t table[RAST_FOGENTRIES];
    bool valid;
    uint8_t weight[FOGSTEPS + 2 + 3];  // 3 more: a 32-bit read at the last index stays inside
    int32_t fullfrom;  // the first index from which every weight is 255 (FOGSTEPS + 2: none)
};
FogWeights fogweights;

void preparefog(const uint8_t* fogtable) {
    FogWeights& f = fogweights;
    if (f.valid && std::memcmp(f.table, fogtable, RAST_FOGENTRIES) == 0) return;
    std::memcpy(f.table, fogtable, RAST_FOGENTRIES);
    f.valid = true;
    f.weight[0] = fogtable[0];
    for (int32_t index = 0; index < FOGSTEPS; index++) {
        int32_t e0 = fogtable[index >> 8], e1 = fogtable[(index >> 8) + 1];
        f.weight[index + 1] = uint8_t(e0 + (((e1 - e0) * (index & 255)) >> 8));
    }
    f.weight[FOGSTEPS + 1] = fogtable[RAST_FOGENTRIES - 1];
    f.fullfrom = FOGSTEPS + 2;
    while (f.fullfrom > 0 && f.weight[f.fullfrom - 1] == 255) f.fullfrom--;
}

// The index into fogweights.weight for w.
[[gnu::always_inline]] inline int32_t fogindex(float w) {
    int32_t index = (std::bit_cast<int32_t>(w) >> 13) - (127 << 10);
    return std::clamp(index, -1, FOGSTEPS) + 1;
}
[[gnu::always_inline]] inline int32_t fogweight(float w) { return fogweights.weight[fogindex(w)]; }

// fogindex for four w.
[[gnu::always_inline]] inline __m128i fogindex4(const float* w) {
    __m128i index = _mm_sub_epi32(_mm_srai_epi32(_mm_castps_si128(_mm_loadu_ps(w)), 13), _mm_set1_epi32((127 << 10) - 1));
    index = _mm_and_si128(index, _mm_cmpgt_epi32(index, _mm_set1_epi32(-1)));
    const __m128i top = _mm_set1_epi32(FOGSTEPS + 1);
    const __m128i over = _mm_cmpgt_epi32(index, top);
    return _mm_or_si128(_mm_andnot_si128(over, index), _mm_and_si128(over, top));
}


struct Group {
    const float* w;           // the chunk's w from this group's first pixel
    const float* s[2];        // each unit's s and t
    const float* t[2];
    const int32_t* u[2];      // each unit's texel positions on its one level
    const int32_t* v[2];
    const LambdaSetup* lambda;
    bool flat;          // one colour over the triangle:
    uint32_t flatargb;  // that colour
    uint32_t colour[4];       // b, g, r, a in 16.16 at the first pixel
    const uint32_t* steps4;   // per channel: 0, 1, 2, 3 steps
    uint16_t* out;            // the group's first pixel
    uint16_t* zbuffer;
    float zstart, zstep;  // the z buffer's z at the span's first pixel and per pixel
    int32_t zindex;       // the group's first pixel from the span's first
    const int16_t (*dither)[2][8];  // the row's thresholds in lanes (DITHERLANES), by x & 3
    int32_t x, y;
    int32_t count;  // pixels of the group in the span (1..4); the others are read and written back
};

[[gnu::always_inline]] inline int32_t load565(const uint8_t* base, int32_t index) {
    uint16_t c;
    std::memcpy(&c, base + size_t(index) * 2, 2);
    return c;
}

// Four 565 texels per pixel of four pixels, blended as fetch4 blends their ARGB words, but with
// each channel in a register of its own: [top left of pixels 0..3, bottom left of 0..3] and the
// same on the right, so the weights need no spreading and alpha stays 255.
[[gnu::always_inline]] inline __m128i blend565(__m128i left, __m128i right, __m128i fu, __m128i fv);
[[gnu::always_inline]] inline __m128i bilinear565(const uint8_t* base, __m128i tl, __m128i tr, __m128i bl, __m128i br,
                                                  __m128i fu, __m128i fv) {
    __m128i left = _mm_setzero_si128(), right = _mm_setzero_si128();
    left = _mm_insert_epi16(left, load565(base, _mm_extract_epi16(tl, 0)), 0);
    left = _mm_insert_epi16(left, load565(base, _mm_extract_epi16(tl, 2)), 1);
    left = _mm_insert_epi16(left, load565(base, _mm_extract_epi16(tl, 4)), 2);
    left = _mm_insert_epi16(left, load565(base, _mm_extract_epi16(tl, 6)), 3);
    left = _mm_insert_epi16(left, load565(base, _mm_extract_epi16(bl, 0)), 4);
    left = _mm_insert_epi16(left, load565(base, _mm_extract_epi16(bl, 2)), 5);
    left = _mm_insert_epi16(left, load565(base, _mm_extract_epi16(bl, 4)), 6);
    left = _mm_insert_epi16(left, load565(base, _mm_extract_epi16(bl, 6)), 7);
    right = _mm_insert_epi16(right, load565(base, _mm_extract_epi16(tr, 0)), 0);
    right = _mm_insert_epi16(right, load565(base, _mm_extract_epi16(tr, 2)), 1);
    right = _mm_insert_epi16(right, load565(base, _mm_extract_epi16(tr, 4)), 2);
    right = _mm_insert_epi16(right, load565(base, _mm_extract_epi16(tr, 6)), 3);
    right = _mm_insert_epi16(right, load565(base, _mm_extract_epi16(br, 0)), 4);
    right = _mm_insert_epi16(right, load565(base, _mm_extract_epi16(br, 2)), 5);
    right = _mm_insert_epi16(right, load565(base, _mm_extract_epi16(br, 4)), 6);
    right = _mm_insert_epi16(right, load565(base, _mm_extract_epi16(br, 6)), 7);
    return blend565(left, right, fu, fv);
}

// Two neighbouring 16-bit texels (index and index + 1, in one row) of four pixels as one word per
// pixel, the left texel in the low half.
[[gnu::always_inline]] inline __m128i pairs16(const uint8_t* base, __m128i index) {
    auto load = [base](int32_t i) __attribute__((always_inline)) {
        uint32_t c;
        std::memcpy(&c, base + size_t(i) * 2, 4);
        return _mm_cvtsi32_si128(int32_t(c));
    };
    const __m128i a = load(_mm_extract_epi16(index, 0)), b = load(_mm_extract_epi16(index, 2));
    const __m128i c = load(_mm_extract_epi16(index, 4)), d = load(_mm_extract_epi16(index, 6));
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
}

// The blend of bilinear565 from the left texels [top of pixels 0..3, bottom of 0..3] and the right ones.
[[gnu::always_inline]] inline __m128i blend565(__m128i left, __m128i right, __m128i fu, __m128i fv) {
    const __m128i wu = _mm_packs_epi32(fu, fu), wv = _mm_packs_epi32(fv, fv);
    const __m128i five = _mm_set1_epi16(31), six = _mm_set1_epi16(63);
    // Each channel widened by bit replication, then across (top and bottom at once) and down.
    auto blend = [&](__m128i a, __m128i b) __attribute__((always_inline)) {
        const __m128i across = lerp16(a, b, wu);
        return lerp16(across, _mm_srli_si128(across, 8), wv);
    };
    auto red = [&](__m128i c) __attribute__((always_inline)) {
        const __m128i r = _mm_srli_epi16(c, 11);
        return _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
    };
    auto green = [&](__m128i c) __attribute__((always_inline)) {
        const __m128i g = _mm_and_si128(_mm_srli_epi16(c, 5), six);
        return _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4));
    };
    auto blue = [&](__m128i c) __attribute__((always_inline)) {
        const __m128i b = _mm_and_si128(c, five);
        return _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
    };
    const __m128i r = blend(red(left), red(right)), g = blend(green(left), green(right));
    const __m128i b = blend(blue(left), blue(right));
    const __m128i bg = _mm_unpacklo_epi16(b, g), ra = _mm_unpacklo_epi16(r, _mm_set1_epi16(255));
    return _mm_packus_epi16(_mm_unpacklo_epi32(bg, ra), _mm_unpackhi_epi32(bg, ra));
}

// widen565 for four texels.
[[gnu::always_inline]] inline __m128i widen565x4(__m128i c) {
    const __m128i r = _mm_srli_epi32(c, 11), g = _mm_and_si128(_mm_srli_epi32(c, 5), _mm_set1_epi32(63));
    const __m128i b = _mm_and_si128(c, _mm_set1_epi32(31));
    const __m128i r8 = _mm_or_si128(_mm_slli_epi32(r, 3), _mm_srli_epi32(r, 2));
    const __m128i g8 = _mm_or_si128(_mm_slli_epi32(g, 2), _mm_srli_epi32(g, 4));
    const __m128i b8 = _mm_or_si128(_mm_slli_epi32(b, 3), _mm_srli_epi32(b, 2));
    return _mm_or_si128(_mm_or_si128(_mm_set1_epi32(int32_t(0xFF000000u)), _mm_slli_epi32(r8, 16)),
                        _mm_or_si128(_mm_slli_epi32(g8, 8), b8));
}

// decode() of four ARGB 1555 texels (in the low halves of 32-bit lanes).
[[gnu::always_inline]] inline __m128i widen1555x4(__m128i c) {
    const __m128i five = _mm_set1_epi32(31);
    const __m128i r = _mm_and_si128(_mm_srli_epi32(c, 10), five), g = _mm_and_si128(_mm_srli_epi32(c, 5), five);
    const __m128i b = _mm_and_si128(c, five);
    const __m128i r8 = _mm_or_si128(_mm_slli_epi32(r, 3), _mm_srli_epi32(r, 2));
    const __m128i g8 = _mm_or_si128(_mm_slli_epi32(g, 3), _mm_srli_epi32(g, 2));
    const __m128i b8 = _mm_or_si128(_mm_slli_epi32(b, 3), _mm_srli_epi32(b, 2));
    const __m128i a = _mm_and_si128(_mm_srai_epi32(_mm_slli_epi32(c, 16), 31), _mm_set1_epi32(int32_t(0xFF000000u)));
    return _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(r8, 16)), _mm_or_si128(_mm_slli_epi32(g8, 8), b8));
}

// decode() of four ARGB 4444 texels: each nibble to its byte, then repeated in the byte's top half.
[[gnu::always_inline]] inline __m128i widen4444x4(__m128i c) {
    const __m128i nibble = _mm_set1_epi32(15);
    const __m128i b = _mm_and_si128(c, nibble), g = _mm_and_si128(_mm_srli_epi32(c, 4), nibble);
    const __m128i r = _mm_and_si128(_mm_srli_epi32(c, 8), nibble), a = _mm_srli_epi32(c, 12);
    const __m128i t = _mm_or_si128(_mm_or_si128(b, _mm_slli_epi32(g, 8)), _mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(a, 24)));
    return _mm_or_si128(t, _mm_slli_epi32(t, 4));
}

// The texels at four indices of one level, as ARGB words.
// Indices into a level stay below 2^16 (256 x 256 texels), so they are read as 16-bit lanes.
[[gnu::always_inline]] inline __m128i texels4(uint32_t format, const uint8_t* base, __m128i index) {
    if (format == RAST_FMT_RGB565 || format == RAST_FMT_ARGB1555 || format == RAST_FMT_ARGB4444) {
        __m128i c = _mm_setzero_si128();
        c = _mm_insert_epi16(c, load565(base, _mm_extract_epi16(index, 0)), 0);
        c = _mm_insert_epi16(c, load565(base, _mm_extract_epi16(index, 2)), 2);
        c = _mm_insert_epi16(c, load565(base, _mm_extract_epi16(index, 4)), 4);
        c = _mm_insert_epi16(c, load565(base, _mm_extract_epi16(index, 6)), 6);
        if (format == RAST_FMT_RGB565) return widen565x4(c);
        return format == RAST_FMT_ARGB1555 ? widen1555x4(c) : widen4444x4(c);
    }
    if (format == FMT_WORDS) {
        auto load = [base](int32_t i) __attribute__((always_inline)) {
            uint32_t c;
            std::memcpy(&c, base + size_t(i) * 4, 4);
            return _mm_cvtsi32_si128(int32_t(c));
        };
        const __m128i a = load(_mm_extract_epi16(index, 0)), b = load(_mm_extract_epi16(index, 2));
        const __m128i c = load(_mm_extract_epi16(index, 4)), d = load(_mm_extract_epi16(index, 6));
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
    }
    if (format == RAST_FMT_P8) {
        const uint32_t* palette = rast.palette;
        const __m128i a = _mm_cvtsi32_si128(int32_t(palette[base[_mm_extract_epi16(index, 0)]]));
        const __m128i b = _mm_cvtsi32_si128(int32_t(palette[base[_mm_extract_epi16(index, 2)]]));
        const __m128i c = _mm_cvtsi32_si128(int32_t(palette[base[_mm_extract_epi16(index, 4)]]));
        const __m128i d = _mm_cvtsi32_si128(int32_t(palette[base[_mm_extract_epi16(index, 6)]]));
        return _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, d));
    }
    alignas(16) uint32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), index);
    return _mm_setr_epi32(int32_t(texel(format, base, i[0])), int32_t(texel(format, base, i[1])),
                          int32_t(texel(format, base, i[2])), int32_t(texel(format, base, i[3])));
}

// Bilinear blends of four ARGB texels per pixel (top left, top right, bottom left, bottom right of
// four pixels) with weights fu, fv (0..255, 32-bit lanes): blue and red, and green and alpha, each
// pair in the 16-bit halves of a word, through the same 16-bit arithmetic as lerp16.
[[gnu::always_inline]] inline __m128i bilinearwords(__m128i tl, __m128i tr, __m128i bl, __m128i br, __m128i fu,
                                                    __m128i fv) {
    const __m128i low = _mm_set1_epi32(0x00FF00FF);
    const __m128i wu = _mm_or_si128(fu, _mm_slli_epi32(fu, 16)), wv = _mm_or_si128(fv, _mm_slli_epi32(fv, 16));
    auto blend = [&](__m128i a, __m128i b, __m128i c, __m128i d) __attribute__((always_inline)) {
        return lerp16(lerp16(a, b, wu), lerp16(c, d, wu), wv);
    };
    const __m128i rb = blend(_mm_and_si128(tl, low), _mm_and_si128(tr, low), _mm_and_si128(bl, low), _mm_and_si128(br, low));
    const __m128i ag = blend(_mm_and_si128(_mm_srli_epi32(tl, 8), low), _mm_and_si128(_mm_srli_epi32(tr, 8), low),
                             _mm_and_si128(_mm_srli_epi32(bl, 8), low), _mm_and_si128(_mm_srli_epi32(br, 8), low));
    return _mm_or_si128(rb, _mm_slli_epi32(ag, 8));
}

// Two neighbouring ARGB words (index and index + 1, in one row) of four pixels: the left ones and
// the right ones.
[[gnu::always_inline]] inline void pairs32(const uint8_t* base, __m128i index, __m128i* left, __m128i* right) {
    auto load = [base](int32_t i) __attribute__((always_inline)) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + size_t(i) * 4));
    };
    const __m128 ab = _mm_castsi128_ps(_mm_unpacklo_epi64(load(_mm_extract_epi16(index, 0)), load(_mm_extract_epi16(index, 2))));
    const __m128 cd = _mm_castsi128_ps(_mm_unpacklo_epi64(load(_mm_extract_epi16(index, 4)), load(_mm_extract_epi16(index, 6))));
    *left = _mm_castps_si128(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0)));
    *right = _mm_castps_si128(_mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Four pixels' samples of one level at texel positions u, v (1/256 texels): sampleat for four.
[[gnu::always_inline]] inline __m128i fetch4(const Sampler& s, const Level& level, bool bilinear, __m128i u, __m128i v) {
    const __m128i shift = _mm_cvtsi32_si128(level.wlog);
    if (!bilinear) {
        const __m128i x = address4(_mm_srai_epi32(u, 8), level.wmask, s.sclamp);
        const __m128i y = _mm_sll_epi32(address4(_mm_srai_epi32(v, 8), level.hmask, s.tclamp), shift);
        return texels4(s.format, level.base, _mm_add_epi32(y, x));
    }
    u = _mm_sub_epi32(u, _mm_set1_epi32(128));
    v = _mm_sub_epi32(v, _mm_set1_epi32(128));
    const __m128i xu = _mm_srai_epi32(u, 8), yv = _mm_srai_epi32(v, 8), one = _mm_set1_epi32(1);
    const __m128i x0 = address4(xu, level.wmask, s.sclamp);
    const __m128i x1 = address4(_mm_add_epi32(xu, one), level.wmask, s.sclamp);
    const __m128i y0 = _mm_sll_epi32(address4(yv, level.hmask, s.tclamp), shift);
    const __m128i y1 = _mm_sll_epi32(address4(_mm_add_epi32(yv, one), level.hmask, s.tclamp), shift);
    const __m128i fu = _mm_and_si128(u, _mm_set1_epi32(255)), fv = _mm_and_si128(v, _mm_set1_epi32(255));
    const bool sixteen = s.format == RAST_FMT_RGB565 || s.format == RAST_FMT_ARGB1555 || s.format == RAST_FMT_ARGB4444;
    if (sixteen && _mm_movemask_epi8(_mm_cmpeq_epi32(x1, _mm_add_epi32(x0, one))) == 0xFFFF) {
        // Each pixel's right texels follow its left ones: one read per row takes both.
        const __m128i top = pairs16(level.base, _mm_add_epi32(y0, x0));
        const __m128i bottom = pairs16(level.base, _mm_add_epi32(y1, x0));
        // The low and high halves, sign-extended so that the signed pack keeps their bits.
        const __m128i tl = _mm_srai_epi32(_mm_slli_epi32(top, 16), 16), bl = _mm_srai_epi32(_mm_slli_epi32(bottom, 16), 16);
        const __m128i tr = _mm_srai_epi32(top, 16), br = _mm_srai_epi32(bottom, 16);
        if (s.format == RAST_FMT_RGB565) return blend565(_mm_packs_epi32(tl, bl), _mm_packs_epi32(tr, br), fu, fv);
        const __m128i mask = _mm_set1_epi32(0xFFFF);
        auto widen = [&](__m128i c) __attribute__((always_inline)) {
            c = _mm_and_si128(c, mask);
            return s.format == RAST_FMT_ARGB1555 ? widen1555x4(c) : widen4444x4(c);
        };
        return bilinearwords(widen(tl), widen(tr), widen(bl), widen(br), fu, fv);
    }
    if (s.format == FMT_WORDS && _mm_movemask_epi8(_mm_cmpeq_epi32(x1, _mm_add_epi32(x0, one))) == 0xFFFF) {
        // Each pixel's right texel follows its left one: one 64-bit read per row takes both.
        __m128i tl, tr, bl, br;
        pairs32(level.base, _mm_add_epi32(y0, x0), &tl, &tr);
        pairs32(level.base, _mm_add_epi32(y1, x0), &bl, &br);
        return bilinearwords(tl, tr, bl, br, fu, fv);
    }
    if (s.format == RAST_FMT_RGB565)
        return bilinear565(level.base, _mm_add_epi32(y0, x0), _mm_add_epi32(y0, x1), _mm_add_epi32(y1, x0),
                           _mm_add_epi32(y1, x1), fu, fv);
    return bilinearwords(texels4(s.format, level.base, _mm_add_epi32(y0, x0)),
                         texels4(s.format, level.base, _mm_add_epi32(y0, x1)),
                         texels4(s.format, level.base, _mm_add_epi32(y1, x0)),
                         texels4(s.format, level.base, _mm_add_epi32(y1, x1)), fu, fv);
}

// Unit samples of four pixels from the unit's one level at texel positions u, v (1/256 texels).
[[gnu::always_inline]] inline __m128i sampleonelevel(const Sampler& s, const int32_t* pu, const int32_t* pv) {
    if (s.white) return _mm_set1_epi32(-1);
    return fetch4(s, s.levels[s.first], s.magbilinear, _mm_loadu_si128(reinterpret_cast<const __m128i*>(pu)),
                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(pv)));
}

// floor(s × scale) for four pixels, as floorint does it for one.
inline __m128i position4(const float* s, __m128 scale) {
    const __m128 low = _mm_set1_ps(-POSITIONLIMIT), high = _mm_set1_ps(POSITIONLIMIT);
    __m128 x = _mm_min_ps(_mm_max_ps(_mm_mul_ps(_mm_loadu_ps(s), scale), low), high);
    __m128i whole = _mm_cvttps_epi32(x);
    return _mm_add_epi32(whole, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(whole), x)));
}

// 32-bit lanes held within lo..hi.
inline __m128i clamp32(__m128i v, int32_t lo, int32_t hi) {
    const __m128i l = _mm_set1_epi32(lo), h = _mm_set1_epi32(hi);
    const __m128i under = _mm_cmplt_epi32(v, l), over = _mm_cmpgt_epi32(v, h);
    v = _mm_or_si128(_mm_andnot_si128(under, v), _mm_and_si128(under, l));
    return _mm_or_si128(_mm_andnot_si128(over, v), _mm_and_si128(over, h));
}

// Unit samples of four pixels, each at its own level for its lambda: as sample() does for one.
[[gnu::always_inline]] inline __m128i samplelevels(const Sampler& s, const float* ps, const float* pt,
                                                   const int32_t* lambda) {
    if (s.white) return _mm_set1_epi32(-1);
    // The common case first: the four choose one level (nearest, or the only one) on one side of
    // lambda 0 (one filter).
    const __m128i lam = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lambda));
    const int32_t positive = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(lam, _mm_setzero_si128())));
    // With one filter on both sides of lambda 0, the side does not matter.
    if (positive == 0 || positive == 15 || s.minbilinear == s.magbilinear) {
        int32_t d = -1;
        if (s.count == 0 || !s.mipnearest) {
            d = s.first;
        } else if (!s.mipblend) {
            const __m128i n = clamp32(_mm_srai_epi32(_mm_add_epi32(lam, _mm_set1_epi32(128)), 8), 0, s.count);
            const int32_t d0 = _mm_cvtsi128_si32(n);
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(n, _mm_set1_epi32(d0))) == 0xFFFF && s.levels[d0].present) d = d0;
        }
        if (d >= 0) {
            const Level& level = s.levels[d];
            const __m128 scale = _mm_set1_ps(level.scale);
            return fetch4(s, level, positive ? s.minbilinear : s.magbilinear, position4(ps, scale), position4(pt, scale));
        }
    }
    // Otherwise one fetch per distinct level and filter among the four (mostly two neighbouring
    // levels), each pixel taking the fetch of its own.
    int32_t level[4];
    bool bilinear[4];
    for (int i = 0; i < 4; i++) {
        level[i] = chooselevel(s, lambda[i]);
        bilinear[i] = lambda[i] > 0 ? s.minbilinear : s.magbilinear;
    }
    alignas(16) static constexpr int32_t LANES[16][4] = {
        {0, 0, 0, 0},   {-1, 0, 0, 0},   {0, -1, 0, 0},   {-1, -1, 0, 0},   {0, 0, -1, 0},   {-1, 0, -1, 0},
        {0, -1, -1, 0}, {-1, -1, -1, 0}, {0, 0, 0, -1},   {-1, 0, 0, -1},   {0, -1, 0, -1},  {-1, -1, 0, -1},
        {0, 0, -1, -1}, {-1, 0, -1, -1}, {0, -1, -1, -1}, {-1, -1, -1, -1}};
    __m128i result = _mm_setzero_si128();
    int32_t done = 0;
    for (int i = 0; i < 4; i++) {
        if (done & (1 << i)) continue;
        int32_t mask = 0;
        for (int j = i; j < 4; j++)
            if (level[j] == level[i] && bilinear[j] == bilinear[i]) mask |= 1 << j;
        done |= mask;
        const Level& chosen = s.levels[level[i]];
        const __m128 scale = _mm_set1_ps(chosen.scale);
        const __m128i got = fetch4(s, chosen, bilinear[i], position4(ps, scale), position4(pt, scale));
        const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(LANES[mask]));
        result = _mm_or_si128(_mm_and_si128(lanes, got), _mm_andnot_si128(lanes, result));
    }
    return result;
}

// Lambda of four pixels (the one-pixel loop's float operations, in its order).
inline void lambda4(const LambdaSetup& l, int u, const float* ps, const float* pt, const float* pw, int32_t offset,
                    int32_t* out) {
    const __m128 s = _mm_loadu_ps(ps), t = _mm_loadu_ps(pt), w = _mm_loadu_ps(pw);
    const __m128 dq = _mm_set1_ps(l.dq), dqy = _mm_set1_ps(l.dqy);
    __m128 ax = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(l.dsx[u]), _mm_mul_ps(s, dq)), w);
    __m128 bx = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(l.dtx[u]), _mm_mul_ps(t, dq)), w);
    __m128 ay = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(l.dsy[u]), _mm_mul_ps(s, dqy)), w);
    __m128 by = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(l.dty[u]), _mm_mul_ps(t, dqy)), w);
    __m128 fx = _mm_add_ps(_mm_mul_ps(ax, ax), _mm_mul_ps(bx, bx));
    __m128 fy = _mm_add_ps(_mm_mul_ps(ay, ay), _mm_mul_ps(by, by));
    // log2fixed of fx > fy ? fx : fy, halved, offset and clamped; only the table is read per lane.
    const __m128i bits = _mm_and_si128(_mm_castps_si128(_mm_max_ps(fx, fy)), _mm_set1_epi32(0x7FFFFFFF));
    const __m128i whole = _mm_slli_epi32(_mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127)), 8);
    alignas(16) int32_t index[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_and_si128(_mm_srli_epi32(bits, 15), _mm_set1_epi32(255)));
    const int16_t* table = log2table().data();
    const __m128i fraction = _mm_setr_epi32(table[index[0]], table[index[1]], table[index[2]], table[index[3]]);
    const __m128i half = _mm_add_epi32(_mm_srai_epi32(_mm_add_epi32(whole, fraction), 1), _mm_set1_epi32(offset));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), clamp32(half, -16 * 256, 16 * 256));
}

// The group's pixels of the span that pass the depth test (keep) and their depths (z); false when
// none is left.
template <bool DEPTH>
[[gnu::always_inline]] inline bool groupdepth(const Group& gr, __m128i* keepout, __m128i* zout) {
    const Pipeline& p = pipe;
    // Pixels still drawn: those of the span.
    alignas(16) static constexpr int32_t LIVE[5][4] = {{0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}, {-1, -1, -1, -1}};
    __m128i keep = _mm_load_si128(reinterpret_cast<const __m128i*>(LIVE[gr.count]));
    __m128i z = _mm_setzero_si128();
    if constexpr (DEPTH) {
        if (p.zlinear) {
            const __m128 k = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(gr.zindex), _mm_setr_epi32(0, 1, 2, 3)));
            const __m128 zf = _mm_add_ps(_mm_set1_ps(gr.zstart), _mm_mul_ps(_mm_set1_ps(gr.zstep), k));
            const __m128 inside = _mm_min_ps(_mm_max_ps(zf, _mm_setzero_ps()), _mm_set1_ps(1.0f));
            z = _mm_cvtps_epi32(_mm_mul_ps(inside, _mm_set1_ps(65535.0f)));
        } else {
            __m128i bits = _mm_castps_si128(_mm_loadu_ps(gr.w));
            z = clamp16(_mm_sub_epi32(_mm_srai_epi32(bits, 11), _mm_set1_epi32(127 << 12)));
        }
        // Both encodings give 0..0xFFFF already: only a bias can take z outside.
        if (rast.depthbias != 0) z = clamp16(_mm_add_epi32(z, _mm_set1_epi32(rast.depthbias)));
        if (p.depthtest) {
            __m128i stored = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(gr.zbuffer)),
                                                _mm_setzero_si128());
            keep = _mm_and_si128(keep, depthpass(rast.depthfunction, z, stored));
            if (_mm_movemask_epi8(keep) == 0) return false;
        }
    }
    *keepout = keep;
    *zout = z;
    return true;
}

// A chunk's per-pixel values that its texture stage reads, from the chunk's first pixel, for whole
// pairs of its groups (the pixels past the span, as the planes give them).
struct ChunkInputs {
    const float* w;
    const float* s[2];
    const float* t[2];
    const int32_t* u[2];  // texel positions on a unit's one level
    const int32_t* v[2];
    const LambdaSetup* lambda;
};

// ---- eight pixels at once, on processors with AVX2 ----
// The same integer and IEEE float operations as four at a time, on twice the lanes: the bytes do
// not depend on the processor. Used for the unit samples of words (decoded P8) and of 565 texels
// in the common cases; the others go four at a time.
#define RAST_AVX2 __attribute__((target("avx2")))
// Sixteen pixels at a time, on processors with AVX-512 (below).
#define RAST_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512dq,avx512vbmi")))

const bool hasavx2 = __builtin_cpu_supports("avx2");
bool wide = hasavx2;  // eight at a time where it applies (rast_wide)

// log2table as 32-bit entries, for reads of eight lanes.
const int32_t* log2table32() {
    static const std::array<int32_t, 256> table = [] {
        std::array<int32_t, 256> t{};
        for (int i = 0; i < 256; i++) t[i] = log2table()[size_t(i)];
        return t;
    }();
    return table.data();
}

// The 32-bit words at base + index × SCALE bytes of eight lanes (indices 0 or more), by one load
// each: on some processors (AMD's) a gather takes longer than the eight loads.
template <int SCALE>
RAST_AVX2 inline __m256i load8(const void* base, __m256i index) {
    alignas(32) int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    const uint8_t* bytes = static_cast<const uint8_t*>(base);
    auto word = [bytes, &at](int k) __attribute__((always_inline)) {
        int32_t c;
        std::memcpy(&c, bytes + size_t(at[k]) * SCALE, 4);
        return c;
    };
    __m128i low = _mm_cvtsi32_si128(word(0)), high = _mm_cvtsi32_si128(word(4));
    low = _mm_insert_epi32(low, word(1), 1);
    high = _mm_insert_epi32(high, word(5), 1);
    low = _mm_insert_epi32(low, word(2), 2);
    high = _mm_insert_epi32(high, word(6), 2);
    low = _mm_insert_epi32(low, word(3), 3);
    high = _mm_insert_epi32(high, word(7), 3);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// The 64-bit words at base + index × 4 bytes of four lanes (indices 0 or more), by one load each.
RAST_AVX2 inline __m256i load4x64(const void* base, __m128i index) {
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
    const uint8_t* bytes = static_cast<const uint8_t*>(base);
    auto pair = [bytes, &at](int k) __attribute__((always_inline)) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + size_t(at[k]) * 4));
    };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(pair(0), pair(1))),
                                   _mm_unpacklo_epi64(pair(2), pair(3)), 1);
}

RAST_AVX2 inline __m256i clamp8x32(__m256i v, int32_t lo, int32_t hi) {
    return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_set1_epi32(lo)), _mm256_set1_epi32(hi));
}

// The bits (sign cleared) of the larger squared footprint of eight pixels, as lambda4 takes them.
RAST_AVX2 inline __m256i footprint8(const LambdaSetup& l, int u, const float* ps, const float* pt, const float* pw) {
    const __m256 s = _mm256_loadu_ps(ps), t = _mm256_loadu_ps(pt), w = _mm256_loadu_ps(pw);
    const __m256 dq = _mm256_set1_ps(l.dq), dqy = _mm256_set1_ps(l.dqy);
    __m256 ax = _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(l.dsx[u]), _mm256_mul_ps(s, dq)), w);
    __m256 bx = _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(l.dtx[u]), _mm256_mul_ps(t, dq)), w);
    __m256 ay = _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(l.dsy[u]), _mm256_mul_ps(s, dqy)), w);
    __m256 by = _mm256_mul_ps(_mm256_sub_ps(_mm256_set1_ps(l.dty[u]), _mm256_mul_ps(t, dqy)), w);
    __m256 fx = _mm256_add_ps(_mm256_mul_ps(ax, ax), _mm256_mul_ps(bx, bx));
    __m256 fy = _mm256_add_ps(_mm256_mul_ps(ay, ay), _mm256_mul_ps(by, by));
    return _mm256_and_si256(_mm256_castps_si256(_mm256_max_ps(fx, fy)), _mm256_set1_epi32(0x7FFFFFFF));
}

// lambda4 of eight pixels from their footprint8.
RAST_AVX2 inline __m256i lambda8(__m256i bits, int32_t offset, const int32_t* table) {
    const __m256i whole = _mm256_slli_epi32(_mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127)), 8);
    const __m256i index = _mm256_and_si256(_mm256_srli_epi32(bits, 15), _mm256_set1_epi32(255));
    const __m256i fraction = load8<4>(table, index);
    const __m256i half = _mm256_add_epi32(_mm256_srai_epi32(_mm256_add_epi32(whole, fraction), 1), _mm256_set1_epi32(offset));
    return clamp8x32(half, -16 * 256, 16 * 256);
}

RAST_AVX2 inline __m256i position8(__m256 s, __m256 scale) {
    const __m256 low = _mm256_set1_ps(-POSITIONLIMIT), high = _mm256_set1_ps(POSITIONLIMIT);
    // Within ±2^30 the rounded-down float is a whole number that converts exactly: floorint's value.
    const __m256 x = _mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(s, scale), low), high);
    return _mm256_cvttps_epi32(_mm256_floor_ps(x));
}
RAST_AVX2 inline __m256i position8(const float* s, __m256 scale) { return position8(_mm256_loadu_ps(s), scale); }

// A unit's coordinates over a chunk for chunkinputs8: s and t (before the division by q) at the
// chunk's first pixel and per pixel, where they go, and where the draw samples one level of the
// unit, that level's scale for the texel positions (0: none).
struct UnitChunk {
    float s0, ds, t0, dt, scale;
    float *s, *t;
    int32_t *u, *v;
};

extern bool wide16;
// The units held in registers over the loop (the arrays written may alias a caller's).
template <int COUNT>
[[gnu::always_inline]] RAST_AVX2 inline void chunkinputs8of(float q0, float dq, int32_t k0, int32_t from, int32_t n, float* w, const UnitChunk* units) {
    const __m256 base = _mm256_set1_ps(q0), step = _mm256_set1_ps(dq), one = _mm256_set1_ps(1.0f);
    // The same sum at every pixel where dq is 0 (k × ±0 is the same zero for every k): one division.
    const bool flat = dq == 0.0f;
    const __m256 same = flat ? _mm256_div_ps(one, _mm256_add_ps(base, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_set1_epi32(k0)), step)))
                             : one;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    UnitChunk c[2];
    __m256 s0[2], ds[2], t0[2], dt[2], factor[2];
    for (int u = 0; u < COUNT; u++) {
        c[u] = units[u];
        s0[u] = _mm256_set1_ps(c[u].s0), ds[u] = _mm256_set1_ps(c[u].ds), t0[u] = _mm256_set1_ps(c[u].t0);
        dt[u] = _mm256_set1_ps(c[u].dt), factor[u] = _mm256_set1_ps(c[u].scale);
    }
    for (int32_t i = from; i < n; i += 8) {
        const __m256 k = _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_set1_epi32(k0 + i), lanes));
        const __m256 wi = flat ? same : _mm256_div_ps(one, _mm256_add_ps(base, _mm256_mul_ps(k, step)));
        _mm256_store_ps(w + i, wi);
        for (int u = 0; u < COUNT; u++) {
            const __m256 si = _mm256_mul_ps(_mm256_add_ps(s0[u], _mm256_mul_ps(k, ds[u])), wi);
            const __m256 ti = _mm256_mul_ps(_mm256_add_ps(t0[u], _mm256_mul_ps(k, dt[u])), wi);
            _mm256_store_ps(c[u].s + i, si);
            _mm256_store_ps(c[u].t + i, ti);
            if (c[u].scale != 0.0f) {
                _mm256_store_si256(reinterpret_cast<__m256i*>(c[u].u + i), position8(si, factor[u]));
                _mm256_store_si256(reinterpret_cast<__m256i*>(c[u].v + i), position8(ti, factor[u]));
            }
        }
    }
}

// perspectivechunk, and for each of count units (0 to 2) coordinatechunk of its s and t with their
// positionchunk where its scale is not 0, eight at a time (n rounded up to eight), whole sixteens
// at a time first where the processor has AVX-512: the same IEEE operations per pixel, each w
// used as it is computed. Kept out of the callers' analysis: they leave the units unset where
// count is 0.
RAST_AVX512 void chunkinputs16(float q0, float dq, int32_t k0, int32_t n, float* w, const UnitChunk* units, int count);
#if defined(__clang__)
#define RAST_NOIPA
#else
#define RAST_NOIPA [[gnu::noipa]]
#endif
RAST_NOIPA RAST_AVX2 void chunkinputs8(float q0, float dq, int32_t k0, int32_t n, float* w, const UnitChunk* units,
                                       int count) {
    if (wide16 && n >= 16) return chunkinputs16(q0, dq, k0, n, w, units, count);
    if (count == 0) chunkinputs8of<0>(q0, dq, k0, 0, n, w, nullptr);
    else if (count == 1) chunkinputs8of<1>(q0, dq, k0, 0, n, w, units);
    else chunkinputs8of<2>(q0, dq, k0, 0, n, w, units);
}

RAST_AVX2 inline __m256i address8(__m256i c, int32_t mask, bool clamp) {
    if (!clamp) return _mm256_and_si256(c, _mm256_set1_epi32(mask));
    return clamp8x32(c, 0, mask);
}

// widen565x4 for eight texels, each channel's bit replication by a high product as across565x8
// does it.
RAST_AVX2 inline __m256i widen565x8(__m256i c) {
    const __m256i r8 = _mm256_mulhi_epu16(_mm256_and_si256(c, _mm256_set1_epi32(0xF800)), _mm256_set1_epi32(264));
    const __m256i g8 = _mm256_mulhi_epu16(_mm256_and_si256(c, _mm256_set1_epi32(0x07E0)), _mm256_set1_epi32(8320));
    const __m256i b8 = _mm256_mulhi_epu16(_mm256_slli_epi32(c, 27), _mm256_set1_epi32(264 << 16));
    return _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(int32_t(0xFF000000u)), _mm256_slli_epi32(r8, 16)),
                           _mm256_or_si256(_mm256_slli_epi32(g8, 8), _mm256_srli_epi32(b8, 16)));
}

// The 16-bit texels at columns x (0..wmask, wmask > 0) of the rows starting at rows, by one 32-bit
// read each that stays inside the row: the texel and the next one, or at the row's last texel the
// one before and it.
RAST_AVX2 inline __m256i texels16x8(const int* base, __m256i rows, __m256i x, int32_t wmask) {
    const __m256i last = _mm256_cmpeq_epi32(x, _mm256_set1_epi32(wmask));
    const __m256i pair = load8<2>(base, _mm256_add_epi32(_mm256_add_epi32(rows, x), last));
    return _mm256_and_si256(_mm256_srlv_epi32(pair, _mm256_and_si256(last, _mm256_set1_epi32(16))),
                            _mm256_set1_epi32(0xFFFF));
}

// bilinearwords8 of eight pixels' 565 texels, each row's two texels of a pixel in one 32-bit lane
// (the left one in the low half): each channel widened in 16-bit lanes, then across and down by
// multiply-adds of the texel pairs with the weight pairs (256 − f, f). The sums are those of lerp16,
// a × (256 − f) + b × f within 0..65280, so the bytes are the same.
// One channel (0 blue, 1 green, 2 red) of a row's two texels per pixel, widened in 16-bit lanes and
// blended across by the weight pairs: a 32-bit lane per pixel.
RAST_AVX2 inline __m256i across565x8(__m256i row, int channel, __m256i weights) {
    // Bit replication as one high product of the channel at the top of the lane: a 5-bit c at bits
    // 11..15 times 264 gives c << 3 | c >> 2 (c × 33 / 4), a 6-bit one at bits 5..10 times 8320
    // gives c << 2 | c >> 4 (c × 65 / 16).
    __m256i c;
    if (channel == 0) {
        c = _mm256_mulhi_epu16(_mm256_slli_epi16(row, 11), _mm256_set1_epi16(264));
    } else if (channel == 1) {
        c = _mm256_mulhi_epu16(_mm256_and_si256(row, _mm256_set1_epi16(0x07E0)), _mm256_set1_epi16(8320));
    } else {
        c = _mm256_mulhi_epu16(_mm256_and_si256(row, _mm256_set1_epi16(int16_t(0xF800))), _mm256_set1_epi16(264));
    }
    return _mm256_srli_epi32(_mm256_madd_epi16(c, weights), 8);
}

// One channel of bilinear565x8, across then down.
RAST_AVX2 inline __m256i channel565x8(__m256i top, __m256i bottom, int channel, __m256i wu, __m256i wv) {
    const __m256i pair = _mm256_or_si256(across565x8(top, channel, wu), _mm256_slli_epi32(across565x8(bottom, channel, wu), 16));
    return _mm256_srli_epi32(_mm256_madd_epi16(pair, wv), 8);
}

RAST_AVX2 inline __m256i bilinear565x8(__m256i top, __m256i bottom, __m256i fu, __m256i fv) {
    const __m256i full = _mm256_set1_epi32(256);
    const __m256i wu = _mm256_or_si256(_mm256_sub_epi32(full, fu), _mm256_slli_epi32(fu, 16));
    const __m256i wv = _mm256_or_si256(_mm256_sub_epi32(full, fv), _mm256_slli_epi32(fv, 16));
    const __m256i b = channel565x8(top, bottom, 0, wu, wv), g = channel565x8(top, bottom, 1, wu, wv);
    const __m256i r = channel565x8(top, bottom, 2, wu, wv);
    return _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(int32_t(0xFF000000u)), _mm256_slli_epi32(r, 16)),
                           _mm256_or_si256(_mm256_slli_epi32(g, 8), b));
}

// The 16-bit texel pairs of eight pixels, as load8<2> reads them at rows + x (a pixel's texel and the
// next one, the left in the low half), where the eight share one row and their x lie within the 16
// texels from a start inside the row (the least x, or further back where the row would end sooner):
// from two 32-byte reads of the row, at the start and one texel on, each pixel taking the word of
// its pair from the read whose start has the parity of its x. False (nothing read) otherwise.
RAST_AVX2 inline bool rowpairs565(const uint8_t* base, __m256i rows, __m256i x, int32_t wmask, __m256i* pairs) {
    const int32_t row = _mm256_cvtsi256_si32(rows);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(rows, _mm256_set1_epi32(row))) != -1) return false;
    __m256i least = _mm256_min_epi32(x, _mm256_permute2x128_si256(x, x, 1));
    least = _mm256_min_epi32(least, _mm256_shuffle_epi32(least, 0x4E));
    least = _mm256_min_epi32(least, _mm256_shuffle_epi32(least, 0xB1));
    // The reads start at the least x, or as far back as keeps them inside the row.
    const int32_t first = std::min(_mm256_cvtsi256_si32(least), wmask - 16);
    const __m256i d = _mm256_sub_epi32(x, _mm256_set1_epi32(first));
    if (first < 0 || _mm256_movemask_epi8(_mm256_cmpgt_epi32(d, _mm256_set1_epi32(15))) != 0) return false;
    const __m256i word = _mm256_srli_epi32(d, 1);
    const __m256 odd = _mm256_castsi256_ps(_mm256_slli_epi32(d, 31));
    const uint8_t* at = base + (size_t(row) + size_t(first)) * 2;
    const __m256i even = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), word);
    const __m256i shifted = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 2)), word);
    *pairs = _mm256_castps_si256(_mm256_blendv_ps(_mm256_castsi256_ps(even), _mm256_castsi256_ps(shifted), odd));
    return true;
}

// The left (or right) words of the pairs of two 64-bit reads of four pairs each.
RAST_AVX2 inline __m256i pairside(__m256i low, __m256i high, bool right) {
    const __m256 l = _mm256_castsi256_ps(low), h = _mm256_castsi256_ps(high);
    return _mm256_castps_si256(right ? _mm256_shuffle_ps(l, h, _MM_SHUFFLE(3, 1, 3, 1))
                                     : _mm256_shuffle_ps(l, h, _MM_SHUFFLE(2, 0, 2, 0)));
}

// The texels of eight pixels' bilinear samples at texel positions u, v (1/256 texels) of a level: the
// left and right columns, the top and bottom rows' offsets, and the fractions across and down.
struct Corners8 {
    __m256i x0, x1, y0, y1, fu, fv;
};

[[gnu::always_inline]] RAST_AVX2 inline Corners8 corners8(const Sampler& s, const Level& level, __m256i u, __m256i v) {
    const __m128i shift = _mm_cvtsi32_si128(level.wlog);
    u = _mm256_sub_epi32(u, _mm256_set1_epi32(128));
    v = _mm256_sub_epi32(v, _mm256_set1_epi32(128));
    const __m256i xu = _mm256_srai_epi32(u, 8), yv = _mm256_srai_epi32(v, 8), one = _mm256_set1_epi32(1);
    return {address8(xu, level.wmask, s.sclamp), address8(_mm256_add_epi32(xu, one), level.wmask, s.sclamp),
            _mm256_sll_epi32(address8(yv, level.hmask, s.tclamp), shift),
            _mm256_sll_epi32(address8(_mm256_add_epi32(yv, one), level.hmask, s.tclamp), shift),
            _mm256_and_si256(u, _mm256_set1_epi32(255)), _mm256_and_si256(v, _mm256_set1_epi32(255))};
}

// fetch4 for eight pixels of words or 565 texels; false (nothing written) where this does not apply:
// 565 texels of a level one texel wide.
[[gnu::always_inline]] RAST_AVX2 inline bool fetch8(const Sampler& s, const Level& level, bool bilinear, __m256i u,
                                                    __m256i v, __m256i* out) {
    const bool words = s.format == FMT_WORDS;
    const __m128i shift = _mm_cvtsi32_si128(level.wlog);
    const int* base = reinterpret_cast<const int*>(level.base);
    if (!bilinear) {
        if (!words && level.wmask == 0) return false;
        const __m256i x = address8(_mm256_srai_epi32(u, 8), level.wmask, s.sclamp);
        const __m256i y = _mm256_sll_epi32(address8(_mm256_srai_epi32(v, 8), level.hmask, s.tclamp), shift);
        const __m256i texels = words ? load8<4>(base, _mm256_add_epi32(y, x))
                                     : widen565x8(texels16x8(base, y, x, level.wmask));
        *out = texels;
        return true;
    }
    const Corners8 c = corners8(s, level, u, v);
    const __m256i x0 = c.x0, x1 = c.x1, y0 = c.y0, y1 = c.y1, fu = c.fu, fv = c.fv, one = _mm256_set1_epi32(1);
    __m256i result;
    if (words && _mm256_movemask_epi8(_mm256_cmpeq_epi32(x1, _mm256_add_epi32(x0, one))) == -1) {
        // Each pixel's right texels follow its left ones: one 64-bit read per row takes both. The
        // reads of pixels 0..3 and 4..7 hold the pairs of pixels 0, 1 | 2, 3 and 4, 5 | 6, 7 in their
        // halves, so the words separate in the order 0, 1, 4, 5 | 2, 3, 6, 7: the weights are taken in
        // that order and the result put back.
        const __m256i top = _mm256_add_epi32(y0, x0), bottom = _mm256_add_epi32(y1, x0);
        const __m256i toplow = load4x64(base, _mm256_castsi256_si128(top));
        const __m256i tophigh = load4x64(base, _mm256_extracti128_si256(top, 1));
        const __m256i bottomlow = load4x64(base, _mm256_castsi256_si128(bottom));
        const __m256i bottomhigh = load4x64(base, _mm256_extracti128_si256(bottom, 1));
        const __m256i mixed = bilinearwords8(pairside(toplow, tophigh, false), pairside(toplow, tophigh, true),
                                             pairside(bottomlow, bottomhigh, false), pairside(bottomlow, bottomhigh, true),
                                             _mm256_permute4x64_epi64(fu, 0xD8), _mm256_permute4x64_epi64(fv, 0xD8));
        result = _mm256_permute4x64_epi64(mixed, 0xD8);
    } else if (words) {
        const __m256i tl = load8<4>(base, _mm256_add_epi32(y0, x0));
        const __m256i tr = load8<4>(base, _mm256_add_epi32(y0, x1));
        const __m256i bl = load8<4>(base, _mm256_add_epi32(y1, x0));
        const __m256i br = load8<4>(base, _mm256_add_epi32(y1, x1));
        result = bilinearwords8(tl, tr, bl, br, fu, fv);
    } else if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(x1, _mm256_add_epi32(x0, one))) == -1) {
        // Each pixel's right texels follow its left ones: one 32-bit read per row takes both,
        // inside the row.
        const uint8_t* bytes = level.base;
        __m256i top, bottom;
        if (!rowpairs565(bytes, y0, x0, level.wmask, &top) || !rowpairs565(bytes, y1, x0, level.wmask, &bottom)) {
            top = load8<2>(base, _mm256_add_epi32(y0, x0));
            bottom = load8<2>(base, _mm256_add_epi32(y1, x0));
        }
        result = bilinear565x8(top, bottom, fu, fv);
    } else {
        // Some pixels wrap past the row's end or are clamped at an edge: each texel on its own.
        if (level.wmask == 0) return false;
        const __m256i top = _mm256_or_si256(texels16x8(base, y0, x0, level.wmask),
                                            _mm256_slli_epi32(texels16x8(base, y0, x1, level.wmask), 16));
        const __m256i bottom = _mm256_or_si256(texels16x8(base, y1, x0, level.wmask),
                                               _mm256_slli_epi32(texels16x8(base, y1, x1, level.wmask), 16));
        result = bilinear565x8(top, bottom, fu, fv);
    }
    *out = result;
    return true;
}

// What reads a unit's lambdas after its samples: their values (LAMBDA_VALUES); nothing
// (LAMBDA_LEVELS); or the detail factor alone (LAMBDA_DETAIL), which takes NODETAIL for eight pixels
// that all lie past the detail range.
enum LambdaUse { LAMBDA_VALUES, LAMBDA_LEVELS, LAMBDA_DETAIL };
constexpr int32_t NODETAIL = 64 * 256;  // at or past every detail bias: a factor of 0

// The level of eight lanes' bits by the thresholds (largest bits below, never falling) that they
// pass, into *level; false where the lanes pass different numbers. The first lane's count, then every
// lane checked to lie between the thresholds about it.
RAST_AVX2 inline bool samelevel8(__m256i bits, const int32_t* thresholds, int32_t count, int32_t* level) {
    const int32_t first = _mm256_cvtsi256_si32(bits);
    int32_t n = 0;
    for (int32_t k = 0; k < count; k++) n += first > thresholds[k] ? 1 : 0;
    *level = n;
    const __m256i above = _mm256_set1_epi32(n > 0 ? thresholds[n - 1] : INT32_MIN);
    const __m256i upto = _mm256_set1_epi32(n < count ? thresholds[n] : INT32_MAX);
    // The bits are 0 or more: past INT32_MIN, never past INT32_MAX.
    const __m256i on = _mm256_andnot_si256(_mm256_cmpgt_epi32(bits, upto), _mm256_cmpgt_epi32(bits, above));
    return _mm256_movemask_epi8(on) == -1;
}

// Two groups (eight pixels) of one unit's samples (texels) and lambdas; false where the four-pixel
// path must take them (the pixels choose different levels or filters, or fetch8 does not apply).
// The lambdas are given (*haslambda) as use says: their values, or NODETAIL for eight pixels past
// the detail range.
[[gnu::always_inline]] RAST_AVX2 inline bool sample8regs(const Sampler& s, int u, bool needlambda, LambdaUse use,
                                                         const ChunkInputs& in, int32_t at, __m256i* lambda,
                                                         bool* haslambda, __m256i* texels) {
    *haslambda = false;
    int32_t d = s.first;
    bool bilinear = s.magbilinear;
    __m256i ps, pt;
    const bool full = s.count == 0 || !s.mipnearest || (!s.mipblend && s.presentmask == (2u << s.count) - 1);
    __m256i bits = _mm256_setzero_si256();
    if (needlambda) bits = footprint8(*in.lambda, u, in.s[u] + at, in.t[u] + at, in.w + at);
    bool thresholds = needlambda && full && use != LAMBDA_VALUES;
    if (thresholds && use == LAMBDA_DETAIL) {
        thresholds = _mm256_movemask_epi8(_mm256_cmpgt_epi32(bits, _mm256_set1_epi32(s.withdetail))) == -1;
        if (thresholds) {
            *lambda = _mm256_set1_epi32(NODETAIL);
            *haslambda = true;
        }
    }
    if (thresholds) {
        // The values are not read: the level and the filter from the thresholds, no table read.
        const int32_t positive = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(bits, _mm256_set1_epi32(s.notpositive))));
        if (positive != 0 && positive != 255 && s.minbilinear != s.magbilinear) return false;
        bilinear = positive ? s.minbilinear : s.magbilinear;
        if (s.count != 0 && s.mipnearest) {
            if (!samelevel8(bits, s.belowlevel, s.count, &d)) return false;
        }
        const __m256 scale = _mm256_set1_ps(s.levels[d].scale);
        ps = position8(in.s[u] + at, scale);
        pt = position8(in.t[u] + at, scale);
    } else if (needlambda) {
        const __m256i lam = lambda8(bits, s.lambdaoffset, log2table32());
        *lambda = lam;
        *haslambda = true;
        const int32_t positive = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(lam, _mm256_setzero_si256())));
        if (positive != 0 && positive != 255 && s.minbilinear != s.magbilinear) return false;
        bilinear = positive ? s.minbilinear : s.magbilinear;
        if (s.count != 0 && s.mipnearest) {
            __m256i n;
            if (s.mipblend) {
                // chooselevel's two levels around lambda, the one the unit holds (the nearer if both); a
                // pixel whose two the unit lacks goes to the four-pixel path.
                const __m256i one = _mm256_set1_epi32(1), count = _mm256_set1_epi32(s.count);
                const __m256i kept = _mm256_cmpgt_epi32(_mm256_setzero_si256(), lam);  // lambda < 0: level 0
                __m256i lo = _mm256_andnot_si256(kept, _mm256_srai_epi32(lam, 8));
                __m256i fraction = _mm256_andnot_si256(kept, _mm256_and_si256(lam, _mm256_set1_epi32(255)));
                const __m256i past = _mm256_cmpgt_epi32(lo, _mm256_sub_epi32(count, one));
                lo = _mm256_blendv_epi8(lo, count, past);
                fraction = _mm256_andnot_si256(past, fraction);
                const __m256i hi = _mm256_min_epi32(_mm256_add_epi32(lo, one), count);
                const __m256i held = _mm256_set1_epi32(int32_t(s.presentmask));
                const __m256i haslo = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_srlv_epi32(held, lo), one), one);
                const __m256i hashi = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_srlv_epi32(held, hi), one), one);
                if (_mm256_movemask_epi8(_mm256_or_si256(haslo, hashi)) != -1) return false;
                const __m256i nearlo = _mm256_cmpgt_epi32(_mm256_set1_epi32(128), fraction);
                const __m256i takelo = _mm256_and_si256(haslo, _mm256_or_si256(_mm256_xor_si256(hashi, _mm256_set1_epi32(-1)), nearlo));
                n = _mm256_blendv_epi8(hi, lo, takelo);
            } else {
                n = clamp8x32(_mm256_srai_epi32(_mm256_add_epi32(lam, _mm256_set1_epi32(128)), 8), 0, s.count);
                if (s.presentmask != (2u << s.count) - 1) {
                    // A level the chain lacks: chooselevel's neighbour, below or above by lambda's side of
                    // it where the chain holds both (bits past the mask, and at -1, read as not held).
                    const __m256i one = _mm256_set1_epi32(1), held = _mm256_set1_epi32(int32_t(s.presentmask));
                    const __m256i below = _mm256_sub_epi32(n, one), above = _mm256_add_epi32(n, one);
                    const __m256i hasn = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_srlv_epi32(held, n), one), one);
                    const __m256i hasbelow = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_srlv_epi32(held, below), one), one);
                    const __m256i hasabove = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_srlv_epi32(held, above), one), one);
                    const __m256i under = _mm256_cmpgt_epi32(_mm256_slli_epi32(n, 8), lam);  // lambda − (n << 8) < 0
                    const __m256i both = _mm256_and_si256(hasbelow, hasabove);
                    __m256i other = _mm256_and_si256(hasabove, above);  // above, else 0
                    other = _mm256_blendv_epi8(other, below, hasbelow);
                    other = _mm256_blendv_epi8(other, _mm256_blendv_epi8(above, below, under), both);
                    n = _mm256_blendv_epi8(other, n, hasn);
                }
            }
            d = _mm256_cvtsi256_si32(n);
            if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(n, _mm256_set1_epi32(d))) != -1 || !s.levels[d].present) return false;
        }
        const __m256 scale = _mm256_set1_ps(s.levels[d].scale);
        ps = position8(in.s[u] + at, scale);
        pt = position8(in.t[u] + at, scale);
    } else {
        ps = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.u[u] + at));
        pt = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.v[u] + at));
    }
    return fetch8(s, s.levels[d], bilinear, ps, pt, texels);
}

// sample8regs with the lambdas and samples stored at lambda + at and out + at.
RAST_AVX2 bool sample8(const Sampler& s, int u, bool needlambda, LambdaUse use, const ChunkInputs& in, int32_t at,
                       int32_t* lambda, uint32_t* out) {
    __m256i lam, texels;
    bool haslambda;
    const bool done = sample8regs(s, u, needlambda, use, in, at, &lam, &haslambda, &texels);
    if (haslambda) _mm256_storeu_si256(reinterpret_cast<__m256i*>(lambda + at), lam);
    if (done) _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), texels);
    return done;
}

// The detail combine (other × detail + local on the colour, local's alpha) of eight pixels: local
// and other the units' samples, f the detail factors.
[[gnu::always_inline]] RAST_AVX2 inline __m256i detailcombine8(__m256i l8, __m256i o8, __m256i f) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphalanes = _mm256_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1);
    __m256i wf = _mm256_add_epi32(f, _mm256_srli_epi32(f, 7));
    wf = _mm256_or_si256(wf, _mm256_slli_epi32(wf, 16));
    __m256i half[2];
    for (int h = 0; h < 2; h++) {
        // Pixels 0, 1 | 4, 5, then 2, 3 | 6, 7, in 16-bit lanes.
        const __m256i l = h ? _mm256_unpackhi_epi8(l8, zero) : _mm256_unpacklo_epi8(l8, zero);
        const __m256i o = h ? _mm256_unpackhi_epi8(o8, zero) : _mm256_unpacklo_epi8(o8, zero);
        const __m256i w = h ? _mm256_unpackhi_epi32(wf, wf) : _mm256_unpacklo_epi32(wf, wf);
        const __m256i v = _mm256_min_epi16(_mm256_add_epi16(_mm256_srli_epi16(_mm256_mullo_epi16(o, w), 8), l),
                                           _mm256_set1_epi16(255));
        half[h] = _mm256_blendv_epi8(v, l, alphalanes);
    }
    return _mm256_packus_epi16(half[0], half[1]);
}

// The detail combine of pairs of live groups (eight pixels): local and other the units' samples, f
// the detail factors. Returns the groups done, a bit each.
RAST_AVX2 uint32_t detailpairs(const uint32_t* local, const uint32_t* other, const int32_t* f, const bool* live,
                               int32_t groups, uint32_t* out) {
    uint32_t done = 0;
    for (int32_t g = 0; g + 1 < groups; g += 2) {
        if (!live[g] || !live[g + 1]) continue;
        done |= 3u << g;
        const int32_t at = 4 * g;
        const __m256i l8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(local + at));
        const __m256i o8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(other + at));
        const __m256i f8 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), detailcombine8(l8, o8, f8));
    }
    return done;
}

// detail() of eight lambdas: the product stays within 32 bits (|bias − lambda| < 2^15, scale <= 8).
[[gnu::always_inline]] RAST_AVX2 inline __m256i detail8(const Sampler& s, __m256i lambda) {
    const __m256i d = _mm256_sll_epi32(_mm256_sub_epi32(_mm256_set1_epi32(s.detailbias256), lambda),
                                       _mm_cvtsi32_si128(s.detailscale));
    return clamp8x32(_mm256_srai_epi32(d, 8), 0, s.detailmax);
}

// The detail combine's whole texture stage for pairs of groups (eight pixels) with either group
// live, from group `from` on: unit 0's sample and lambdas, the detail factors from them, unit 1's
// sample where a factor is above 0 (elsewhere it is scaled by 0 and adds nothing), and the combine,
// the two units' texels meeting in registers. Returns the groups done, a bit each; the others (a
// pixel on another level or filter) are left to the staged path.
[[gnu::always_inline]] RAST_AVX2 inline uint32_t detailfrom(const ChunkInputs& in, const bool* live, int32_t from,
                                                             int32_t groups, uint32_t* out) {
    const Pipeline& p = pipe;
    const Sampler& s0 = p.units[0];
    const Sampler& s1 = p.units[1];
    uint32_t done = 0;
    for (int32_t g = from; g < groups; g += 2) {
        if (!live[g] && !(g + 1 < groups && live[g + 1])) continue;
        const int32_t at = 4 * g;
        __m256i lambda = _mm256_setzero_si256(), local, other = _mm256_setzero_si256();
        bool haslambda;
        if (!sample8regs(s0, 0, p.lambda0, LAMBDA_DETAIL, in, at, &lambda, &haslambda, &local)) continue;
        const __m256i f = detail8(s0, lambda);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(f, _mm256_setzero_si256())) != -1) {
            __m256i unused;
            if (!sample8regs(s1, 1, p.lambda1, LAMBDA_LEVELS, in, at, &unused, &haslambda, &other)) continue;
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), detailcombine8(local, other, f));
        done |= 3u << g;
    }
    return done;
}

RAST_AVX2 uint32_t detailchunk(const ChunkInputs& in, const bool* live, int32_t groups, uint32_t* out) {
    return detailfrom(in, live, 0, groups, out);
}

// ---- sixteen pixels at once, on processors with AVX-512 ----
// The eight-pixel operations on twice the lanes again, for bilinear units of words or 565 texels
// sampled on one level: the texels read by gathers (on AMD's Zen 5 faster than the loads one at a
// time, or than the texel rows' windows where the pixels share rows), the logarithm's table held in
// registers. The bytes are those of eight at a time; sixteen pixels that take different filters go
// eight at a time. (Chains of levels stay eight at a time: there sixteen pixels often straddle a
// level, and the pairs left were slower than the gain.)
// GCC 12 takes the undefined registers of its own AVX-512 intrinsics for uninitialised values.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

const bool hasavx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                       __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq") &&
                       __builtin_cpu_supports("avx512vbmi");
bool wide16 = hasavx512;  // sixteen at a time where it applies (rast_wide16), with wide

// Whether sixteen at a time may take a unit's samples (sample16 tells for each sixteen pixels): one
// level, bilinear on some side of lambda 0.
bool sixteenwide(const Sampler& s) {
    if (s.white || (s.count != 0 && s.mipnearest) || !(s.minbilinear || s.magbilinear)) return false;
    return s.format == FMT_WORDS || s.format == RAST_FMT_RGB565;
}

// log2table's entries less their index (1..23 for every index): bytes, read by in-register lookups.
const uint8_t* log2excess() {
    alignas(64) static std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        for (int i = 0; i < 256; i++) t[size_t(i)] = uint8_t(log2table()[size_t(i)] - i);
        return t;
    }();
    return table.data();
}

RAST_AVX512 inline __m512i clamp16x32(__m512i v, int32_t lo, int32_t hi) {
    return _mm512_min_epi32(_mm512_max_epi32(v, _mm512_set1_epi32(lo)), _mm512_set1_epi32(hi));
}

RAST_AVX512 inline __m512i address16(__m512i c, int32_t mask, bool clamp) {
    if (!clamp) return _mm512_and_si512(c, _mm512_set1_epi32(mask));
    return clamp16x32(c, 0, mask);
}

// The texel positions (1/256 texels) of sixteen coordinates a at the level's scale: position8's on
// twice the lanes, one conversion rounding down (its floor, exact within ±2^30).
RAST_AVX512 inline __m512i positionof16(__m512 a, __m512 scale) {
    const __m512 x = _mm512_min_ps(_mm512_max_ps(_mm512_mul_ps(a, scale), _mm512_set1_ps(-POSITIONLIMIT)),
                                   _mm512_set1_ps(POSITIONLIMIT));
    return _mm512_cvt_roundps_epi32(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
}

RAST_AVX512 inline __m512i position16(const float* ps, __m512 scale) { return positionof16(_mm512_loadu_ps(ps), scale); }

// The lambdas of sixteen pixels (footprint8 and lambda8 on twice the lanes).
RAST_AVX512 inline __m512i lambda16(const LambdaSetup& l, int u, const float* ps, const float* pt, const float* pw,
                                    int32_t offset) {
    const __m512 s = _mm512_loadu_ps(ps), t = _mm512_loadu_ps(pt), w = _mm512_loadu_ps(pw);
    const __m512 dq = _mm512_set1_ps(l.dq), dqy = _mm512_set1_ps(l.dqy);
    const __m512 ax = _mm512_mul_ps(_mm512_sub_ps(_mm512_set1_ps(l.dsx[u]), _mm512_mul_ps(s, dq)), w);
    const __m512 bx = _mm512_mul_ps(_mm512_sub_ps(_mm512_set1_ps(l.dtx[u]), _mm512_mul_ps(t, dq)), w);
    const __m512 ay = _mm512_mul_ps(_mm512_sub_ps(_mm512_set1_ps(l.dsy[u]), _mm512_mul_ps(s, dqy)), w);
    const __m512 by = _mm512_mul_ps(_mm512_sub_ps(_mm512_set1_ps(l.dty[u]), _mm512_mul_ps(t, dqy)), w);
    const __m512 fx = _mm512_add_ps(_mm512_mul_ps(ax, ax), _mm512_mul_ps(bx, bx));
    const __m512 fy = _mm512_add_ps(_mm512_mul_ps(ay, ay), _mm512_mul_ps(by, by));
    const __m512i bits = _mm512_and_si512(_mm512_castps_si512(_mm512_max_ps(fx, fy)), _mm512_set1_epi32(0x7FFFFFFF));
    const __m512i whole = _mm512_slli_epi32(_mm512_sub_epi32(_mm512_srli_epi32(bits, 23), _mm512_set1_epi32(127)), 8);
    const __m512i index = _mm512_and_si512(_mm512_srli_epi32(bits, 15), _mm512_set1_epi32(255));
    // The table's entry: its excess over the index from the 128 bytes of the index's half.
    const __m512i* excess = reinterpret_cast<const __m512i*>(log2excess());
    const __m512i low = _mm512_permutex2var_epi8(_mm512_load_si512(excess), index, _mm512_load_si512(excess + 1));
    const __m512i high = _mm512_permutex2var_epi8(_mm512_load_si512(excess + 2), index, _mm512_load_si512(excess + 3));
    const __m512i bytes = _mm512_mask_blend_epi8(_mm512_test_epi8_mask(index, _mm512_set1_epi8(int8_t(0x80))), low, high);
    const __m512i fraction = _mm512_add_epi32(_mm512_and_si512(bytes, _mm512_set1_epi32(255)), index);
    const __m512i half = _mm512_add_epi32(_mm512_srai_epi32(_mm512_add_epi32(whole, fraction), 1), _mm512_set1_epi32(offset));
    return clamp16x32(half, -16 * 256, 16 * 256);
}

// (a × (256 − f) + b × f) >> 8 per 16-bit lane, as lerp16x16.
RAST_AVX512 inline __m512i lerp16x32(__m512i a, __m512i b, __m512i f) {
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_slli_epi16(a, 8), _mm512_mullo_epi16(_mm512_sub_epi16(b, a), f)), 8);
}

RAST_AVX512 inline __m512i bilinearwords16(__m512i tl, __m512i tr, __m512i bl, __m512i br, __m512i fu, __m512i fv) {
    const __m512i low = _mm512_set1_epi32(0x00FF00FF);
    const __m512i wu = _mm512_or_si512(fu, _mm512_slli_epi32(fu, 16)), wv = _mm512_or_si512(fv, _mm512_slli_epi32(fv, 16));
    const __m512i rb = lerp16x32(lerp16x32(_mm512_and_si512(tl, low), _mm512_and_si512(tr, low), wu),
                                 lerp16x32(_mm512_and_si512(bl, low), _mm512_and_si512(br, low), wu), wv);
    const __m512i ag = lerp16x32(lerp16x32(_mm512_and_si512(_mm512_srli_epi32(tl, 8), low),
                                           _mm512_and_si512(_mm512_srli_epi32(tr, 8), low), wu),
                                 lerp16x32(_mm512_and_si512(_mm512_srli_epi32(bl, 8), low),
                                           _mm512_and_si512(_mm512_srli_epi32(br, 8), low), wu), wv);
    return _mm512_or_si512(rb, _mm512_slli_epi32(ag, 8));
}

// across565x8 on sixteen pixels.
RAST_AVX512 inline __m512i across565x16(__m512i row, int channel, __m512i weights) {
    __m512i c;
    if (channel == 0) {
        c = _mm512_mulhi_epu16(_mm512_slli_epi16(row, 11), _mm512_set1_epi16(264));
    } else if (channel == 1) {
        c = _mm512_mulhi_epu16(_mm512_and_si512(row, _mm512_set1_epi16(0x07E0)), _mm512_set1_epi16(8320));
    } else {
        c = _mm512_mulhi_epu16(_mm512_and_si512(row, _mm512_set1_epi16(int16_t(0xF800))), _mm512_set1_epi16(264));
    }
    return _mm512_srli_epi32(_mm512_madd_epi16(c, weights), 8);
}

RAST_AVX512 inline __m512i channel565x16(__m512i top, __m512i bottom, int channel, __m512i wu, __m512i wv) {
    const __m512i pair = _mm512_or_si512(across565x16(top, channel, wu), _mm512_slli_epi32(across565x16(bottom, channel, wu), 16));
    return _mm512_srli_epi32(_mm512_madd_epi16(pair, wv), 8);
}

// bilinear565x8 on sixteen pixels.
[[gnu::always_inline]] RAST_AVX512 inline __m512i bilinear565x16(__m512i top, __m512i bottom, __m512i fu, __m512i fv) {
    const __m512i full = _mm512_set1_epi32(256);
    const __m512i wu = _mm512_or_si512(_mm512_sub_epi32(full, fu), _mm512_slli_epi32(fu, 16));
    const __m512i wv = _mm512_or_si512(_mm512_sub_epi32(full, fv), _mm512_slli_epi32(fv, 16));
    const __m512i b = channel565x16(top, bottom, 0, wu, wv), g = channel565x16(top, bottom, 1, wu, wv);
    const __m512i r = channel565x16(top, bottom, 2, wu, wv);
    return _mm512_or_si512(_mm512_or_si512(_mm512_set1_epi32(int32_t(0xFF000000u)), _mm512_slli_epi32(r, 16)),
                           _mm512_or_si512(_mm512_slli_epi32(g, 8), b));
}

// texels16x8 on sixteen pixels: the 16-bit texel at each x, from a 32-bit read inside its row.
RAST_AVX512 inline __m512i texels16x16(const void* base, __m512i rows, __m512i x, int32_t wmask) {
    const __mmask16 last = _mm512_cmpeq_epi32_mask(x, _mm512_set1_epi32(wmask));
    __m512i index = _mm512_add_epi32(rows, x);
    index = _mm512_mask_sub_epi32(index, last, index, _mm512_set1_epi32(1));
    const __m512i pair = _mm512_i32gather_epi32(index, base, 2);
    return _mm512_and_si512(_mm512_mask_srli_epi32(pair, last, pair, 16), _mm512_set1_epi32(0xFFFF));
}

// The words at index and index + 1 of sixteen pixels (the left and the right ones), by 64-bit reads
// of pixels 0..7 and 8..15 whose left words land in the even halves; only the lanes given are read.
RAST_AVX512 inline void wordpairs16(const void* base, __m512i index, __mmask16 lanes, __m512i* left, __m512i* right) {
    const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    const __m512i none = _mm512_setzero_si512();
    const __m512i a = _mm512_mask_i32gather_epi64(none, __mmask8(lanes), _mm512_castsi512_si256(index), base, 4);
    const __m512i b = _mm512_mask_i32gather_epi64(none, __mmask8(lanes >> 8), _mm512_extracti64x4_epi64(index, 1), base, 4);
    *left = _mm512_permutex2var_epi32(a, even, b);
    *right = _mm512_permutex2var_epi32(a, _mm512_add_epi32(even, _mm512_set1_epi32(1)), b);
}

// The word pairs (each pixel's left word and the next one in its row) of the lanes given, at columns
// x0 of the rows starting at top and bottom (the row after top's), read by rows where the lanes' top
// rows are one row or two neighbouring ones and their pairs lie within sixteen words of a row: the
// two or three rows loaded once from a column that holds every pair, each lane taking its words by a
// permute of its top row and the next. False (nothing read) otherwise.
RAST_AVX512 inline bool rowwords16(const uint8_t* bytes, int32_t wmask, __m512i x0, __m512i top, __m512i bottom,
                                   __mmask16 lanes, __m512i* tl, __m512i* tr, __m512i* bl, __m512i* br) {
    if (wmask < 15) return false;
    const int32_t first = std::min(_mm512_mask_reduce_min_epi32(lanes, x0), wmask - 15);
    const int32_t row = _mm512_mask_reduce_min_epi32(lanes, top);
    const __m512i width = _mm512_set1_epi32(wmask + 1), left = _mm512_sub_epi32(x0, _mm512_set1_epi32(first));
    const __m512i down = _mm512_sub_epi32(top, _mm512_set1_epi32(row));
    const __mmask16 second = _mm512_mask_cmpeq_epi32_mask(lanes, down, width);
    __mmask16 held = _mm512_mask_cmple_epu32_mask(lanes, left, _mm512_set1_epi32(14));
    held = _mm512_mask_cmpeq_epi32_mask(held, bottom, _mm512_add_epi32(top, width));
    held &= _mm512_cmpeq_epi32_mask(down, _mm512_setzero_si512()) | second;
    if (held != lanes) return false;
    const uint32_t* words = reinterpret_cast<const uint32_t*>(bytes) + row + first;
    const __m512i row0 = _mm512_loadu_si512(words), row1 = _mm512_loadu_si512(words + wmask + 1);
    const __m512i row2 = second ? _mm512_loadu_si512(words + 2 * (wmask + 1)) : row1;
    // Index 16 and on: the second of the two rows.
    const __m512i l = _mm512_mask_add_epi32(left, second, left, _mm512_set1_epi32(16)), r = _mm512_add_epi32(l, _mm512_set1_epi32(1));
    *tl = _mm512_permutex2var_epi32(row0, l, row1);
    *tr = _mm512_permutex2var_epi32(row0, r, row1);
    *bl = _mm512_permutex2var_epi32(row1, l, row2);
    *br = _mm512_permutex2var_epi32(row1, r, row2);
    return true;
}

// The bilinear samples of sixteen pixels at texel positions u, v (1/256 texels) of a level (565
// texels: wider than one) of a unit that sixteenwide takes: fetch8's on twice the lanes. Only the
// texels of the lanes given are read (the others' samples are of zero texels); with rows, words by
// rowwords16 where it applies.
[[gnu::always_inline]] RAST_AVX512 inline __m512i fetch16(const Sampler& s, const Level& level, __m512i u, __m512i v,
                                                          __mmask16 lanes = 0xFFFF, bool rows = false) {
    const __m128i shift = _mm_cvtsi32_si128(level.wlog);
    const __m512i one = _mm512_set1_epi32(1), none = _mm512_setzero_si512();
    u = _mm512_sub_epi32(u, _mm512_set1_epi32(128));
    v = _mm512_sub_epi32(v, _mm512_set1_epi32(128));
    const __m512i xu = _mm512_srai_epi32(u, 8), yv = _mm512_srai_epi32(v, 8);
    const __m512i x0 = address16(xu, level.wmask, s.sclamp);
    const __m512i x1 = address16(_mm512_add_epi32(xu, one), level.wmask, s.sclamp);
    const __m512i y0 = _mm512_sll_epi32(address16(yv, level.hmask, s.tclamp), shift);
    const __m512i y1 = _mm512_sll_epi32(address16(_mm512_add_epi32(yv, one), level.hmask, s.tclamp), shift);
    const __m512i fu = _mm512_and_si512(u, _mm512_set1_epi32(255)), fv = _mm512_and_si512(v, _mm512_set1_epi32(255));
    // Each pixel's right texels follow its left ones: one read per row takes both.
    const bool pairs = (_mm512_mask_cmpeq_epi32_mask(lanes, x1, _mm512_add_epi32(x0, one))) == lanes;
    const __m512i top = _mm512_add_epi32(y0, x0), bottom = _mm512_add_epi32(y1, x0);
    const void* base = level.base;
    if (s.format == FMT_WORDS) {
        __m512i tl, tr, bl, br;
        if (pairs) {
            if (!rows || !rowwords16(level.base, level.wmask, x0, y0, y1, lanes, &tl, &tr, &bl, &br)) {
                wordpairs16(base, top, lanes, &tl, &tr);
                wordpairs16(base, bottom, lanes, &bl, &br);
            }
        } else {
            tl = _mm512_mask_i32gather_epi32(none, lanes, top, base, 4);
            tr = _mm512_mask_i32gather_epi32(none, lanes, _mm512_add_epi32(y0, x1), base, 4);
            bl = _mm512_mask_i32gather_epi32(none, lanes, bottom, base, 4);
            br = _mm512_mask_i32gather_epi32(none, lanes, _mm512_add_epi32(y1, x1), base, 4);
        }
        return bilinearwords16(tl, tr, bl, br, fu, fv);
    }
    if (pairs)
        return bilinear565x16(_mm512_mask_i32gather_epi32(none, lanes, top, base, 2),
                              _mm512_mask_i32gather_epi32(none, lanes, bottom, base, 2), fu, fv);
    // Some pixels wrap past the row's end or are clamped at an edge: each texel on its own.
    const __m512i t = _mm512_or_si512(texels16x16(base, y0, x0, level.wmask),
                                      _mm512_slli_epi32(texels16x16(base, y0, x1, level.wmask), 16));
    const __m512i b = _mm512_or_si512(texels16x16(base, y1, x0, level.wmask),
                                      _mm512_slli_epi32(texels16x16(base, y1, x1, level.wmask), 16));
    return bilinear565x16(t, b, fu, fv);
}

// A unit's samples (texels) of sixteen pixels from the chunk's pixel at on, of a unit that
// sixteenwide takes: at the texel positions the inputs hold where the unit has no lambda, else with
// the filter its lambdas choose, at the positions of its s and t. False (nothing written) where they
// choose both filters, or point sampling.
[[gnu::always_inline]] RAST_AVX512 inline bool sample16(const Sampler& s, int u, bool needlambda, __m512i lambda,
                                                        const ChunkInputs& in, int32_t at, __m512i* texels) {
    if (needlambda) {
        const __mmask16 positive = _mm512_cmpgt_epi32_mask(lambda, _mm512_setzero_si512());
        if (!(positive ? s.minbilinear : s.magbilinear)) return false;
        if (positive != 0 && positive != 0xFFFF && s.minbilinear != s.magbilinear) return false;
    } else if (!s.magbilinear) {
        return false;
    }
    const Level& level = s.levels[s.first];
    if (s.format == RAST_FMT_RGB565 && level.wmask == 0) return false;
    if (!needlambda) {
        *texels = fetch16(s, level, _mm512_loadu_si512(in.u[u] + at), _mm512_loadu_si512(in.v[u] + at));
    } else {
        const __m512 scale = _mm512_set1_ps(level.scale);
        *texels = fetch16(s, level, position16(in.s[u] + at, scale), position16(in.t[u] + at, scale));
    }
    return true;
}

// detailcombine8 on sixteen pixels.
RAST_AVX512 inline __m512i detailcombine16(__m512i l16, __m512i o16, __m512i f) {
    const __m512i zero = _mm512_setzero_si512();
    __m512i wf = _mm512_add_epi32(f, _mm512_srli_epi32(f, 7));
    wf = _mm512_or_si512(wf, _mm512_slli_epi32(wf, 16));
    __m512i half[2];
    for (int h = 0; h < 2; h++) {
        const __m512i l = h ? _mm512_unpackhi_epi8(l16, zero) : _mm512_unpacklo_epi8(l16, zero);
        const __m512i o = h ? _mm512_unpackhi_epi8(o16, zero) : _mm512_unpacklo_epi8(o16, zero);
        const __m512i w = h ? _mm512_unpackhi_epi32(wf, wf) : _mm512_unpacklo_epi32(wf, wf);
        const __m512i v = _mm512_min_epi16(_mm512_add_epi16(_mm512_srli_epi16(_mm512_mullo_epi16(o, w), 8), l),
                                           _mm512_set1_epi16(255));
        half[h] = _mm512_mask_blend_epi16(0x88888888u, v, l);  // the alpha lanes keep unit 0's alpha
    }
    return _mm512_packus_epi16(half[0], half[1]);
}

// Whether any of the four groups from g is live. A four may reach one group past the chunk's (an
// odd last group's empty partner): that one is never live, and its flag is not set.
inline bool anylive4(const bool* live, int32_t g, int32_t groups) {
    bool any = false;
    for (int32_t k = g; k < g + 4 && k < groups; k++) any = any || live[k];
    return any;
}

// detailchunk sixteen pixels at a time (both units taken by sixteenwide): the groups in whole fours
// whose inputs the chunk holds, then the pairs after them eight at a time.
RAST_AVX512 uint32_t detailchunk16(const ChunkInputs& in, const bool* live, int32_t groups, uint32_t* out) {
    const Pipeline& p = pipe;
    const Sampler& s0 = p.units[0];
    const Sampler& s1 = p.units[1];
    const int32_t fours = ((groups + 1) & ~1) & ~3;
    uint32_t done = 0;
    for (int32_t g = 0; g < fours; g += 4) {
        if (!anylive4(live, g, groups)) continue;
        const int32_t at = 4 * g;
        __m512i lambda = _mm512_setzero_si512(), local, other = _mm512_setzero_si512();
        if (p.lambda0) lambda = lambda16(*in.lambda, 0, in.s[0] + at, in.t[0] + at, in.w + at, s0.lambdaoffset);
        bool sampled = sample16(s0, 0, p.lambda0, lambda, in, at, &local);
        // detail8's factors.
        const __m512i d = _mm512_sll_epi32(_mm512_sub_epi32(_mm512_set1_epi32(s0.detailbias256), lambda),
                                           _mm_cvtsi32_si128(s0.detailscale));
        const __m512i f = clamp16x32(_mm512_srai_epi32(d, 8), 0, s0.detailmax);
        if (sampled && _mm512_test_epi32_mask(f, f) != 0) {
            __m512i lambda1 = _mm512_setzero_si512();
            if (p.lambda1) lambda1 = lambda16(*in.lambda, 1, in.s[1] + at, in.t[1] + at, in.w + at, s1.lambdaoffset);
            sampled = sample16(s1, 1, p.lambda1, lambda1, in, at, &other);
        }
        if (!sampled) {
            done |= detailfrom(in, live, g, std::min(g + 4, groups), out);
            continue;
        }
        _mm512_storeu_si512(out + at, detailcombine16(local, other, f));
        done |= 15u << g;
    }
    return done | detailfrom(in, live, fours, groups, out);
}

// One unit's samples of the live groups of a chunk in whole fours (as detailchunk16 takes them), for
// a unit without lambdas that sixteenwide takes (the groups it leaves are not done); returns the
// groups that follow them.
RAST_AVX512 int32_t samplefours(const Sampler& s, int u, const ChunkInputs& in, const bool* live, int32_t groups,
                                uint32_t* out, bool* done) {
    const int32_t fours = ((groups + 1) & ~1) & ~3;
    for (int32_t g = 0; g < fours; g += 4) {
        if (!anylive4(live, g, groups)) continue;
        __m512i texels;
        if (!sample16(s, u, false, _mm512_setzero_si512(), in, 4 * g, &texels)) continue;
        _mm512_storeu_si512(out + 4 * g, texels);
        done[g] = done[g + 1] = done[g + 2] = done[g + 3] = true;
    }
    return fours;
}

// Two groups (eight pixels) of a unit without lambdas that sixteenwide takes, where each pixel's
// right texels follow its left ones: sample8's samples, each row's texel pairs read by one gather
// (the words' as 64-bit reads), not eight loads one at a time. Only the lanes given are read (a
// short span's empty group costs no reads; its samples are of zero texels). False (nothing written)
// otherwise.
RAST_AVX512 bool gatherpairs8(const Sampler& s, int u, const ChunkInputs& in, int32_t at, __mmask8 lanes, uint32_t* out) {
    if (!s.magbilinear) return false;
    const Level& level = s.levels[s.first];
    if (s.format == RAST_FMT_RGB565 && level.wmask == 0) return false;
    const Corners8 c = corners8(s, level, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.u[u] + at)),
                                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in.v[u] + at)));
    if ((_mm256_cmpeq_epi32_mask(c.x1, _mm256_add_epi32(c.x0, _mm256_set1_epi32(1))) & lanes) != lanes) return false;
    const __m256i top = _mm256_add_epi32(c.y0, c.x0), bottom = _mm256_add_epi32(c.y1, c.x0);
    __m256i texels;
    if (s.format == FMT_WORDS) {
        // A pixel's left word in the low half of its 64-bit read, the right one in the high half.
        const __m512i none = _mm512_setzero_si512();
        const __m512i t = _mm512_mask_i32gather_epi64(none, lanes, top, level.base, 4);
        const __m512i b = _mm512_mask_i32gather_epi64(none, lanes, bottom, level.base, 4);
        texels = bilinearwords8(_mm512_cvtepi64_epi32(t), _mm512_cvtepi64_epi32(_mm512_srli_epi64(t, 32)),
                                _mm512_cvtepi64_epi32(b), _mm512_cvtepi64_epi32(_mm512_srli_epi64(b, 32)), c.fu, c.fv);
    } else {
        const int* base = reinterpret_cast<const int*>(level.base);
        const __m256i none = _mm256_setzero_si256();
        texels = bilinear565x8(_mm256_mmask_i32gather_epi32(none, lanes, top, base, 2),
                               _mm256_mmask_i32gather_epi32(none, lanes, bottom, base, 2), c.fu, c.fv);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), texels);
    return true;
}
#pragma GCC diagnostic pop

// One unit's samples (and lambdas where it needs them) of the live groups of a chunk.
[[gnu::noinline]] void sampleunit(const Sampler& s, int u, bool needlambda, LambdaUse use, const ChunkInputs& in,
                                  const bool* live, int32_t groups, int32_t* lambda, uint32_t* out) {
    if (wide && !s.white && (s.format == FMT_WORDS || s.format == RAST_FMT_RGB565)) {
        // Two groups at a time, a last odd group with the four pixels after it (the inputs hold
        // their values, and the samples and lambdas of a pair's lanes do not depend on the other
        // lanes' unless they choose another level or filter, which sample8 leaves); a pair that
        // sample8 leaves goes four at a time below (the lambdas it stored are the same that lambda4
        // gives).
        bool done[CHUNK / 4] = {};
        const bool sixteen = wide16 && !needlambda && sixteenwide(s);
        // (Two groups, a short span's, hold no whole four: no call.)
        const int32_t from = sixteen && groups > 2 ? samplefours(s, u, in, live, groups, out, done) : 0;
        for (int32_t g = from; g < groups; g += 2) {
            const __mmask8 lanes = __mmask8((live[g] ? 0x0F : 0) | (g + 1 < groups && live[g + 1] ? 0xF0 : 0));
            if (lanes && ((sixteen && gatherpairs8(s, u, in, 4 * g, lanes, out)) ||
                          sample8(s, u, needlambda, use, in, 4 * g, lambda, out)))
                done[g] = done[g + 1] = true;
        }
        for (int32_t g = 0; g < groups; g++) {
            if (!live[g] || done[g]) continue;
            const int32_t at = 4 * g;
            if (needlambda) {
                lambda4(*in.lambda, u, in.s[u] + at, in.t[u] + at, in.w + at, s.lambdaoffset, lambda + at);
                _mm_store_si128(reinterpret_cast<__m128i*>(out + at), samplelevels(s, in.s[u] + at, in.t[u] + at, lambda + at));
            } else {
                _mm_store_si128(reinterpret_cast<__m128i*>(out + at), sampleonelevel(s, in.u[u] + at, in.v[u] + at));
            }
        }
        return;
    }
    if (needlambda) {
        for (int32_t g = 0; g < groups; g++) {
            if (!live[g]) continue;
            const int32_t at = 4 * g;
            lambda4(*in.lambda, u, in.s[u] + at, in.t[u] + at, in.w + at, s.lambdaoffset, lambda + at);
            _mm_store_si128(reinterpret_cast<__m128i*>(out + at), samplelevels(s, in.s[u] + at, in.t[u] + at, lambda + at));
        }
        return;
    }
    for (int32_t g = 0; g < groups; g++) {
        if (!live[g]) continue;
        const int32_t at = 4 * g;
        _mm_store_si128(reinterpret_cast<__m128i*>(out + at), sampleonelevel(s, in.u[u] + at, in.v[u] + at));
    }
}

// The texture of the live groups of a chunk: the units sampled and combined.
void chunktexture(const ChunkInputs& in, const bool* live, int32_t groups, uint32_t* sampled) {
    const Pipeline& p = pipe;
    if (p.unit0passes && !p.lambda0) {
        sampleunit(p.units[0], 0, false, LAMBDA_LEVELS, in, live, groups, nullptr, sampled);
        return;
    }
    bool rest[CHUNK / 4];  // the live groups that the eight-pixel detail stage leaves
    if (p.detailwide && groups >= 2) {
        const bool sixteen = wide16 && sixteenwide(p.units[0]) && sixteenwide(p.units[1]);
        const uint32_t done = sixteen ? detailchunk16(in, live, groups, sampled) : detailchunk(in, live, groups, sampled);
        bool any = false;
        for (int32_t g = 0; g < groups; g++) {
            rest[g] = live[g] && !(done >> g & 1);
            any = any || rest[g];
        }
        if (!any) return;
        live = rest;
    }
    alignas(16) int32_t lambda[2][CHUNK];
    alignas(16) uint32_t unit[2][CHUNK];
    alignas(16) int32_t detailf[CHUNK];
    const Sampler& s = p.units[0];
    auto sample = [&](int u, const bool* which) {
        const bool needlambda = u ? p.lambda1 : p.lambda0;
        if (!needlambda) std::memset(lambda[u], 0, size_t(groups) * 16);
        // Only unit 0's lambdas are read after this, by its detail or LOD fraction factor.
        const LambdaUse use = u == 1 || p.unit0passes ? LAMBDA_LEVELS : p.unit0kind == UNIT0_DETAIL ? LAMBDA_DETAIL : LAMBDA_VALUES;
        if (u ? p.sample1 : p.sample0) sampleunit(p.units[u], u, needlambda, use, in, which, groups, lambda[u], unit[u]);
        else std::memset(unit[u], 0, size_t(groups) * 16);
    };
    sample(0, live);
    if (p.unit0kind != UNIT0_DETAIL) {
        sample(1, live);
    } else {
        // The detail factors from unit 0's lambdas; unit 1 is sampled only for the groups where one
        // is above 0 (beyond the detail range its sample is scaled by 0 and adds nothing).
        bool live1[CHUNK / 4];
        for (int32_t g = 0; g < groups; g++) {
            const int32_t at = 4 * g;
            live1[g] = false;
            if (!live[g]) continue;
            // detail() for four: the product stays within 32 bits (|bias − lambda| < 2^15, scale <= 8).
            const __m128i lam = _mm_load_si128(reinterpret_cast<const __m128i*>(lambda[0] + at));
            const __m128i d = _mm_sll_epi32(_mm_sub_epi32(_mm_set1_epi32(s.detailbias256), lam),
                                            _mm_cvtsi32_si128(s.detailscale));
            const __m128i f = clamp32(_mm_srai_epi32(d, 8), 0, s.detailmax);
            _mm_store_si128(reinterpret_cast<__m128i*>(detailf + at), f);
            live1[g] = _mm_movemask_epi8(_mm_cmpeq_epi32(f, _mm_setzero_si128())) != 0xFFFF;
            if (!live1[g]) _mm_store_si128(reinterpret_cast<__m128i*>(unit[1] + at), _mm_setzero_si128());
        }
        sample(1, live1);
    }
    if (p.unit0passes) {
        std::memcpy(sampled, unit[0], size_t(groups) * 16);
        return;
    }
    // Detail or split levels on the colour, unit 0's alpha (unit0kind is not generic here).
    uint32_t done = 0;  // groups combined eight pixels at a time, a bit each
    if (wide && groups >= 2 && p.unit0kind == UNIT0_DETAIL)
        done = detailpairs(unit[0], unit[1], detailf, live, groups, sampled);
    for (int32_t g = 0; g < groups; g++) {
        if (!live[g] || (done >> g & 1)) continue;
        const int32_t at = 4 * g;
        alignas(16) int32_t f[4];
        if (p.unit0kind == UNIT0_DETAIL) {
            std::memcpy(f, detailf + at, sizeof f);
        } else {
            for (int i = 0; i < 4; i++) {
                f[i] = lodfraction(s, lambda[0][at + i]);
                if (p.unit0inverse) f[i] = 255 - f[i];
            }
        }
        const __m128i local = _mm_load_si128(reinterpret_cast<const __m128i*>(unit[0] + at));
        const __m128i upper = p.upper ? _mm_load_si128(reinterpret_cast<const __m128i*>(unit[1] + at)) : _mm_setzero_si128();
        __m128i half[2];
        for (int h = 0; h < 2; h++) {
            const __m128i l = widen8(local, h), o = widen8(upper, h);
            __m128i wf = splat16(f, h);
            wf = _mm_add_epi16(wf, _mm_srli_epi16(wf, 7));
            __m128i v;
            if (p.unit0kind == UNIT0_DETAIL) {
                v = _mm_min_epi16(_mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(o, wf), 8), l), _mm_set1_epi16(255));
            } else {
                // l + ((o − l) × f) >> 8, the product in 32 bits.
                const __m128i d = _mm_sub_epi16(o, l);
                const __m128i lo = _mm_mullo_epi16(d, wf), hi = _mm_mulhi_epi16(d, wf);
                const __m128i p0 = _mm_srai_epi32(_mm_unpacklo_epi16(lo, hi), 8);
                const __m128i p1 = _mm_srai_epi32(_mm_unpackhi_epi16(lo, hi), 8);
                v = _mm_add_epi16(l, _mm_packs_epi32(p0, p1));
                v = _mm_max_epi16(_mm_min_epi16(v, _mm_set1_epi16(255)), _mm_setzero_si128());
            }
            // The alpha lanes keep unit 0's alpha.
            const __m128i alphalanes = _mm_setr_epi16(0, 0, 0, -1, 0, 0, 0, -1);
            half[h] = _mm_or_si128(_mm_andnot_si128(alphalanes, v), _mm_and_si128(alphalanes, l));
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(sampled + at), _mm_packus_epi16(half[0], half[1]));
    }
}

// The scale8 weights (v + (v >> 7)) of eight ARGB words over each pixel's four 16-bit lanes: pixels
// 0, 1 | 4, 5 (h = 0) or 2, 3 | 6, 7 (h = 1), as unpacking eight words with zeros gives them.
RAST_AVX2 inline __m256i scaleweights8(__m256i argb, int h) {
    const __m256i v = h ? _mm256_unpackhi_epi8(argb, _mm256_setzero_si256()) : _mm256_unpacklo_epi8(argb, _mm256_setzero_si256());
    return _mm256_add_epi16(v, _mm256_srli_epi16(v, 7));
}

// A blend factor (blendcode) from the source alphas in 16-bit lanes.
RAST_AVX2 inline __m256i blendfactor8(int32_t code, __m256i alpha) {
    return code == 0 ? _mm256_setzero_si256()
           : code == 1 ? alpha
           : code == 2 ? _mm256_set1_epi16(255)
                       : _mm256_sub_epi16(_mm256_set1_epi16(255), alpha);
}

// depthpass for eight values.
RAST_AVX2 inline __m256i comparex8(uint32_t function, __m256i a, __m256i b) {
    const __m256i all = _mm256_set1_epi32(-1);
    switch (function & 7) {
    case RAST_CMP_NEVER: return _mm256_setzero_si256();
    case RAST_CMP_LESS: return _mm256_cmpgt_epi32(b, a);
    case RAST_CMP_EQUAL: return _mm256_cmpeq_epi32(a, b);
    case RAST_CMP_LEQUAL: return _mm256_xor_si256(_mm256_cmpgt_epi32(a, b), all);
    case RAST_CMP_GREATER: return _mm256_cmpgt_epi32(a, b);
    case RAST_CMP_NOTEQUAL: return _mm256_xor_si256(_mm256_cmpeq_epi32(a, b), all);
    case RAST_CMP_GEQUAL: return _mm256_xor_si256(_mm256_cmpgt_epi32(b, a), all);
    default: return all;
    }
}

// Eight pixels stored where keep16 is set: where all are, without reading the row first (a read
// of a line not yet in the cache waits for it, a store does not).
RAST_AVX2 inline void store8(uint16_t* at, __m128i pixels, __m128i keep16) {
    __m128i* p = reinterpret_cast<__m128i*>(at);
    if (_mm_movemask_epi8(keep16) == 0xFFFF) _mm_storeu_si128(p, pixels);
    else _mm_storeu_si128(p, _mm_blendv_epi8(_mm_loadu_si128(p), pixels, keep16));
}

// ---- the stages around the samples, sixteen pixels at a time (AVX-512) ----
// The eight-pixel stages' operations on twice the lanes, each pixel's b, g, r and a in 16-bit lanes
// in pixel order (pixels 0..7, then 8..15). Masked reads and writes leave the pixels outside the
// span (or a last pair of groups) untouched, so they stay inside the row and the chunk's arrays.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

RAST_AVX512 inline __m512i lanes16() { return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15); }

// Sixteen 32-bit values of a chunk's array (or the first eight, the others 0 where four is false),
// read as two halves: each half comes from one earlier write of eight or sixteen values, so the
// processor forwards it from that write rather than waiting for it to reach the cache.
RAST_AVX512 inline __m512i halves16(const void* at, bool four) {
    const __m256i* p = static_cast<const __m256i*>(at);
    const __m512i low = _mm512_zextsi256_si512(_mm256_loadu_si256(p));
    return four ? _mm512_inserti64x4(low, _mm256_loadu_si256(p + 1), 1) : low;
}

// chunkinputs8 sixteen pixels at a time, the last eight (if any) as chunkinputs8 has them.
template <int COUNT>
RAST_AVX512 inline void chunkinputs16of(float q0, float dq, int32_t k0, int32_t n, float* w, const UnitChunk* units) {
    const int32_t sixteens = n & ~15;
    const __m512 base = _mm512_set1_ps(q0), step = _mm512_set1_ps(dq), one = _mm512_set1_ps(1.0f);
    const bool flat = dq == 0.0f;
    const __m512 same = flat ? _mm512_div_ps(one, _mm512_add_ps(base, _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_set1_epi32(k0)), step)))
                             : one;
    UnitChunk c[2];
    __m512 s0[2], ds[2], t0[2], dt[2], factor[2];
    for (int u = 0; u < COUNT; u++) {
        c[u] = units[u];
        s0[u] = _mm512_set1_ps(c[u].s0), ds[u] = _mm512_set1_ps(c[u].ds), t0[u] = _mm512_set1_ps(c[u].t0);
        dt[u] = _mm512_set1_ps(c[u].dt), factor[u] = _mm512_set1_ps(c[u].scale);
    }
    for (int32_t i = 0; i < sixteens; i += 16) {
        const __m512 k = _mm512_cvtepi32_ps(_mm512_add_epi32(_mm512_set1_epi32(k0 + i), lanes16()));
        const __m512 wi = flat ? same : _mm512_div_ps(one, _mm512_add_ps(base, _mm512_mul_ps(k, step)));
        // In halves: the depth test reads eight at a time.
        _mm256_store_ps(w + i, _mm512_castps512_ps256(wi));
        _mm256_store_ps(w + i + 8, _mm256_castpd_ps(_mm512_extractf64x4_pd(_mm512_castps_pd(wi), 1)));
        for (int u = 0; u < COUNT; u++) {
            const __m512 si = _mm512_mul_ps(_mm512_add_ps(s0[u], _mm512_mul_ps(k, ds[u])), wi);
            const __m512 ti = _mm512_mul_ps(_mm512_add_ps(t0[u], _mm512_mul_ps(k, dt[u])), wi);
            _mm512_storeu_ps(c[u].s + i, si);
            _mm512_storeu_ps(c[u].t + i, ti);
            if (c[u].scale != 0.0f) {
                _mm512_storeu_si512(c[u].u + i, positionof16(si, factor[u]));
                _mm512_storeu_si512(c[u].v + i, positionof16(ti, factor[u]));
            }
        }
    }
    if (sixteens < n) chunkinputs8of<COUNT>(q0, dq, k0, sixteens, n, w, units);
}
RAST_AVX512 void chunkinputs16(float q0, float dq, int32_t k0, int32_t n, float* w, const UnitChunk* units, int count) {
    if (count == 0) chunkinputs16of<0>(q0, dq, k0, n, w, nullptr);
    else if (count == 1) chunkinputs16of<1>(q0, dq, k0, n, w, units);
    else chunkinputs16of<2>(q0, dq, k0, n, w, units);
}

// comparex8 for sixteen values, as a mask of those of keep that pass.
RAST_AVX512 inline __mmask16 compare16(uint32_t function, __mmask16 keep, __m512i a, __m512i b) {
    switch (function & 7) {
    case RAST_CMP_NEVER: return 0;
    case RAST_CMP_LESS: return _mm512_mask_cmp_epi32_mask(keep, a, b, _MM_CMPINT_LT);
    case RAST_CMP_EQUAL: return _mm512_mask_cmp_epi32_mask(keep, a, b, _MM_CMPINT_EQ);
    case RAST_CMP_LEQUAL: return _mm512_mask_cmp_epi32_mask(keep, a, b, _MM_CMPINT_LE);
    case RAST_CMP_GREATER: return _mm512_mask_cmp_epi32_mask(keep, a, b, _MM_CMPINT_NLE);
    case RAST_CMP_NOTEQUAL: return _mm512_mask_cmp_epi32_mask(keep, a, b, _MM_CMPINT_NE);
    case RAST_CMP_GEQUAL: return _mm512_mask_cmp_epi32_mask(keep, a, b, _MM_CMPINT_NLT);
    default: return keep;
    }
}



// Eight pixels' 565 colours widened by bit replication to b, g, r and 0 over each pixel's four
// 16-bit lanes (pixel order): each channel shifted to the top of its lane and taken by a high
// product, as widen565x8 does it.
RAST_AVX512 inline __m512i widen565quads(__m128i pixels) {
    const __m512i spread = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(_mm512_cvtepu16_epi64(pixels), 0), 0);
    const __m512i top = _mm512_and_si512(_mm512_sllv_epi16(spread, _mm512_set1_epi64(11)),
                                         _mm512_set1_epi64(int64_t(0x0000F80007E0F800ull)));
    return _mm512_mulhi_epu16(top, _mm512_set1_epi64(int64_t(0x0000010820800108ull)));
}

// A blend factor (blendcode) from the source alphas in 16-bit lanes.
RAST_AVX512 inline __m512i blendfactor16(int32_t code, __m512i alpha) {
    return code == 0 ? _mm512_setzero_si512()
           : code == 1 ? alpha
           : code == 2 ? _mm512_set1_epi16(255)
                       : _mm512_sub_epi16(_mm512_set1_epi16(255), alpha);
}

// Each pixel's first 16-bit lane over its four (pixel order).
RAST_AVX512 inline __m512i spreadquads(__m512i v) { return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(v, 0), 0); }

// drawpairs sixteen pixels (four groups) at a time, a last pair of groups on the low eight lanes:
// the same integer operations. Returns the groups drawn, a bit each.
template <bool DEPTH, bool FOG, bool BLEND>
RAST_AVX512 uint32_t drawfours(uint16_t* out, uint16_t* zbuffer, const float* w, int32_t x,
                               const int16_t (*dither)[2][8], bool flat, uint32_t flatargb, const uint32_t* colour,
                               const uint32_t* colourstep, const int32_t* keeps, const int32_t* depths,
                               const uint32_t* texels, const bool* live, int32_t groups) {
    const Pipeline& p = pipe;
    const bool white = flat && flatargb == 0xFFFFFFFFu;
    const __m512i flatchannels = _mm512_cvtepu8_epi16(_mm256_set1_epi32(int32_t(flatargb)));
    const __m512i flatweights = _mm512_add_epi16(flatchannels, _mm512_srli_epi16(flatchannels, 7));
    // The vertex colour's channels at the chunk's pixels 0..15 (the sums wrap as the one-pixel loop's).
    __m512i stepped[4];
    for (int ch = 0; ch < 4; ch++)
        stepped[ch] = flat ? _mm512_setzero_si512()
                           : _mm512_add_epi32(_mm512_set1_epi32(int32_t(colour[ch])),
                                              _mm512_mullo_epi32(lanes16(), _mm512_set1_epi32(int32_t(colourstep[ch]))));
    const __m512i key = _mm512_set1_epi32(int32_t(rast.chromakey & 0xFFFFFF));
    const __m512i reference = _mm512_set1_epi32(int32_t(rast.alpharef));
    const __m512i fog = _mm512_cvtepu8_epi16(_mm256_set1_epi32(int32_t(rast.fogcolour)));
    // The dither's thresholds of pixels 0..3, repeated (x & 3 repeats).
    const __m128i* d128 = reinterpret_cast<const __m128i*>(dither[x & 3]);
    const __m512i thresholds = _mm512_broadcast_i64x4(_mm256_set_m128i(_mm_load_si128(d128 + 1), _mm_load_si128(d128)));
    uint32_t done = 0;
    for (int32_t g = 0; g + 1 < groups; g += 4) {
        const bool four = g + 3 < groups;
        __mmask16 livelanes = 0;
        for (int j = 0; j < (four ? 4 : 2); j++) livelanes |= live[g + j] ? __mmask16(15u << (4 * j)) : __mmask16(0);
        if (livelanes == 0) continue;
        done |= (four ? 15u : 3u) << g;
        const int32_t at = 4 * g;
        // A group left out (none of its pixels drawn) may have no texels: its lanes are cleared.
        const __m512i result = _mm512_maskz_mov_epi32(livelanes, halves16(texels + at, four));
        __mmask16 keep = _mm512_movepi32_mask(halves16(keeps + at, four)) & livelanes;
        // The key against the texel (the colour combine's other input).
        if (p.chroma) keep = _mm512_mask_cmpneq_epi32_mask(keep, _mm512_and_si512(result, _mm512_set1_epi32(0xFFFFFF)), key);
        __m512i c[2] = {_mm512_cvtepu8_epi16(_mm512_castsi512_si256(result)), _mm512_cvtepu8_epi16(_mm512_extracti64x4_epi64(result, 1))};
        if (flat && !white) {
            for (int h = 0; h < 2; h++) c[h] = _mm512_srli_epi16(_mm512_mullo_epi16(c[h], flatweights), 8);
        } else if (!flat) {
            __m512i vertex = _mm512_setzero_si512();
            for (int ch = 0; ch < 4; ch++) {
                const __m512i v = _mm512_add_epi32(stepped[ch], _mm512_set1_epi32(int32_t(uint32_t(at) * colourstep[ch])));
                vertex = _mm512_or_si512(vertex, _mm512_slli_epi32(clamp16x32(_mm512_srai_epi32(v, 16), 0, 255), 8 * ch));
            }
            for (int h = 0; h < 2; h++) {
                const __m512i v = _mm512_cvtepu8_epi16(h ? _mm512_extracti64x4_epi64(vertex, 1) : _mm512_castsi512_si256(vertex));
                c[h] = _mm512_srli_epi16(_mm512_mullo_epi16(c[h], _mm512_add_epi16(v, _mm512_srli_epi16(v, 7))), 8);
            }
        }
        // The source alphas over each pixel's four lanes (blend factors), before fog, and in 32-bit lanes.
        __m512i alpha[2] = {_mm512_setzero_si512(), _mm512_setzero_si512()};
        if constexpr (BLEND)
            for (int h = 0; h < 2; h++) alpha[h] = _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(c[h], 0xFF), 0xFF);
        __m512i alphas = _mm512_setzero_si512();
        if (BLEND || p.alphatest)
            alphas = _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi64_epi32(_mm512_srli_epi64(c[0], 48))),
                                        _mm512_cvtepi64_epi32(_mm512_srli_epi64(c[1], 48)), 1);
        if (p.alphatest) keep = compare16(rast.alphafunction, keep, alphas, reference);
        if (keep == 0) continue;
        if constexpr (DEPTH) {
            if (p.depthwrite)
                _mm256_mask_storeu_epi16(zbuffer + at, keep, _mm512_cvtepi32_epi16(halves16(depths + at, four)));
        }
        if constexpr (FOG) {
            __m512i index = _mm512_sub_epi32(_mm512_srai_epi32(halves16(w + at, four), 13),
                                             _mm512_set1_epi32((127 << 10) - 1));
            index = clamp16x32(index, 0, FOGSTEPS + 1);
            const __m512i f = _mm512_and_si512(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), keep, index, fogweights.weight, 1),
                                               _mm512_set1_epi32(255));
            for (int h = 0; h < 2; h++) {
                const __m512i wf = spreadquads(_mm512_cvtepu32_epi64(h ? _mm512_extracti64x4_epi64(f, 1) : _mm512_castsi512_si256(f)));
                const __m512i v = _mm512_add_epi16(_mm512_mullo_epi16(c[h], _mm512_sub_epi16(_mm512_set1_epi16(255), wf)),
                                                   _mm512_mullo_epi16(fog, wf));
                c[h] = _mm512_mulhi_epu16(_mm512_add_epi16(v, _mm512_set1_epi16(128)), _mm512_set1_epi16(257));
            }
        }
        if constexpr (BLEND) {
            // Opaque pixels under a blend that then copies the source (blendopaque) skip it.
            const __mmask16 opaque = _mm512_cmpeq_epi32_mask(alphas, _mm512_set1_epi32(255));
            if (!p.groupopaque || __mmask16(keep & ~opaque) != 0) {
                const __m256i old = _mm256_maskz_loadu_epi16(keep, out + at);
                for (int h = 0; h < 2; h++) {
                    const __m512i d = widen565quads(h ? _mm256_extracti128_si256(old, 1) : _mm256_castsi256_si128(old));
                    const __m512i v = _mm512_add_epi16(_mm512_mullo_epi16(c[h], blendfactor16(p.blendsource, alpha[h])),
                                                       _mm512_mullo_epi16(d, blendfactor16(p.blenddest, alpha[h])));
                    c[h] = _mm512_mulhi_epu16(_mm512_add_epi16(v, _mm512_set1_epi16(128)), _mm512_set1_epi16(257));
                }
            }
        }
        __m128i pixels[2];
        for (int h = 0; h < 2; h++) {
            __m512i v;
            if (p.dither) {
                const __m512i scaled = _mm512_mullo_epi16(c[h], _mm512_set1_epi64(int64_t(0x0000001F003F001Full)));
                v = _mm512_mulhi_epu16(_mm512_add_epi16(_mm512_add_epi16(scaled, thresholds), _mm512_set1_epi16(1)),
                                       _mm512_set1_epi16(257));
            } else {
                v = _mm512_srlv_epi16(c[h], _mm512_set1_epi64(int64_t(0x0010000300020003ull)));
            }
            v = _mm512_madd_epi16(v, _mm512_set1_epi64(int64_t(0x0000080000200001ull)));
            pixels[h] = _mm512_cvtepi64_epi16(_mm512_add_epi32(v, _mm512_shuffle_epi32(v, _MM_PERM_CDAB)));
        }
        _mm256_mask_storeu_epi16(out + at, keep, _mm256_set_m128i(pixels[1], pixels[0]));
    }
    return done;
}

#pragma GCC diagnostic pop

// groupdepth of a chunk's pairs of groups on the W buffer, eight pixels at a time: keeps, depths and
// whether each group is live, from the chunk's first pixel at w and zbuffer; the span holds n pixels
// from there. An odd last group is left; *any tells whether one of the others is live.
RAST_AVX2 void depthpairs(const float* w, const uint16_t* zbuffer, int32_t groups, int32_t n, int32_t* keeps,
                          int32_t* depths, bool* live, bool* any) {
    const Pipeline& p = pipe;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const int32_t bias = rast.depthbias;
    const uint32_t function = rast.depthfunction;
    for (int32_t g = 0; g + 1 < groups; g += 2) {
        const int32_t at = 4 * g;
        __m256i keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - at), lanes);
        const __m256i bits = _mm256_castps_si256(_mm256_loadu_ps(w + at));
        __m256i z = clamp8x32(_mm256_sub_epi32(_mm256_srai_epi32(bits, 11), _mm256_set1_epi32(127 << 12)), 0, 0xFFFF);
        if (bias != 0) z = clamp8x32(_mm256_add_epi32(z, _mm256_set1_epi32(bias)), 0, 0xFFFF);
        if (p.depthtest) {
            const __m256i stored = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(zbuffer + at)));
            keep = _mm256_and_si256(keep, comparex8(function, z, stored));
        }
        const int32_t mask = _mm256_movemask_ps(_mm256_castsi256_ps(keep));
        const bool low = (mask & 15) != 0, high = (mask >> 4) != 0;
        live[g] = low;
        live[g + 1] = high;
        *any = *any || low || high;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(keeps + at), keep);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(depths + at), z);
    }
}

// The colour stage of a chunk's pairs of groups (eight pixels) with a live group, on AVX2, for a textured draw
// with the vertex colour times the texture: the same integer operations as drawgroup (key, alpha
// test, depth write, fog, blend, dither). The chunk's first pixel is at out, zbuffer and w; keeps,
// depths and texels hold the chunk's groups as drawgroup takes them. The vertex colour is flatargb
// where the triangle is flat, else stepped from colour (b, g, r, a in 16.16 at the chunk's first
// pixel) by colourstep per pixel. Returns the groups drawn, a bit each.
template <bool DEPTH, bool FOG, bool BLEND>
RAST_AVX2 uint32_t drawpairs(uint16_t* out, uint16_t* zbuffer, const float* w, int32_t x,
                             const int16_t (*dither)[2][8], bool flat, uint32_t flatargb, const uint32_t* colour,
                             const uint32_t* colourstep, const int32_t* keeps, const int32_t* depths,
                             const uint32_t* texels, const bool* live, int32_t groups) {
    if (wide16 && groups >= 4)
        return drawfours<DEPTH, FOG, BLEND>(out, zbuffer, w, x, dither, flat, flatargb, colour, colourstep, keeps, depths,
                                            texels, live, groups);
    const Pipeline& p = pipe;
    const bool white = flat && flatargb == 0xFFFFFFFFu;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i flatweights = scaleweights8(_mm256_set1_epi32(int32_t(flatargb)), 0);
    const __m256i eight = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i key = _mm256_set1_epi32(int32_t(rast.chromakey & 0xFFFFFF));
    const __m256i reference = _mm256_set1_epi32(int32_t(rast.alpharef));
    const __m256i fog = _mm256_unpacklo_epi8(_mm256_set1_epi32(int32_t(rast.fogcolour)), zero);
    // The dither's thresholds: pixels 4..7 have those of 0..3 (x & 3 repeats).
    const __m128i* d128 = reinterpret_cast<const __m128i*>(dither[x & 3]);
    const __m256i dlo = _mm256_broadcastsi128_si256(_mm_load_si128(d128)), dhi = _mm256_broadcastsi128_si256(_mm_load_si128(d128 + 1));
    uint32_t done = 0;
    for (int32_t g = 0; g + 1 < groups; g += 2) {
        if (!live[g] && !live[g + 1]) continue;
        done |= 3u << g;
        const int32_t at = 4 * g;
        __m256i result = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(texels + at));
        __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(keeps + at));
        // A group left out (none of its pixels drawn) may have no texels: its lanes are cleared.
        if (!live[g] || !live[g + 1]) result = _mm256_and_si256(result, keep);
        // The key against the texel (the colour combine's other input).
        if (p.chroma)
            keep = _mm256_andnot_si256(_mm256_cmpeq_epi32(_mm256_and_si256(result, _mm256_set1_epi32(0xFFFFFF)), key), keep);
        // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7 in 16-bit lanes.
        __m256i c[2] = {_mm256_unpacklo_epi8(result, zero), _mm256_unpackhi_epi8(result, zero)};
        if (flat && !white) {
            for (int h = 0; h < 2; h++) c[h] = _mm256_srli_epi16(_mm256_mullo_epi16(c[h], flatweights), 8);
        } else if (!flat) {
            // Each channel stepped to the eight pixels (wrapping as the one-pixel loop's sums do),
            // then held within 0..255.
            __m256i vertex = zero;
            for (int ch = 0; ch < 4; ch++) {
                const __m256i v = _mm256_add_epi32(_mm256_set1_epi32(int32_t(colour[ch] + uint32_t(at) * colourstep[ch])),
                                                   _mm256_mullo_epi32(eight, _mm256_set1_epi32(int32_t(colourstep[ch]))));
                vertex = _mm256_or_si256(vertex, _mm256_slli_epi32(clamp8x32(_mm256_srai_epi32(v, 16), 0, 255), 8 * ch));
            }
            for (int h = 0; h < 2; h++) c[h] = _mm256_srli_epi16(_mm256_mullo_epi16(c[h], scaleweights8(vertex, h)), 8);
        }
        // The source alphas (blend factors) over each pixel's four lanes, before fog.
        __m256i alpha[2] = {zero, zero};
        if constexpr (BLEND)
            for (int h = 0; h < 2; h++) alpha[h] = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(c[h], 0xFF), 0xFF);
        if (p.alphatest) {
            // The combined alphas of pixels 0..3 | 4..7 in 32-bit lanes against the reference.
            const __m256i a01 = _mm256_shuffle_epi32(_mm256_srli_epi64(c[0], 48), 0x08);
            const __m256i a23 = _mm256_shuffle_epi32(_mm256_srli_epi64(c[1], 48), 0x08);
            keep = _mm256_and_si256(keep, comparex8(rast.alphafunction, _mm256_unpacklo_epi64(a01, a23), reference));
        }
        const __m128i keep16 = _mm_packs_epi32(_mm256_castsi256_si128(keep), _mm256_extracti128_si256(keep, 1));
        if constexpr (DEPTH) {
            if (p.depthwrite) {
                const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(depths + at));
                const __m128i z16 = _mm_packus_epi32(_mm256_castsi256_si128(z), _mm256_extracti128_si256(z, 1));
                __m128i* zat = reinterpret_cast<__m128i*>(zbuffer + at);
                _mm_storeu_si128(zat, _mm_blendv_epi8(_mm_loadu_si128(zat), z16, keep16));
            }
        }
        if constexpr (FOG) {
            __m256i index = _mm256_sub_epi32(_mm256_srai_epi32(_mm256_castps_si256(_mm256_loadu_ps(w + at)), 13),
                                             _mm256_set1_epi32((127 << 10) - 1));
            index = _mm256_min_epi32(_mm256_max_epi32(index, zero), _mm256_set1_epi32(FOGSTEPS + 1));
            const __m256i f = _mm256_and_si256(load8<1>(fogweights.weight, index), _mm256_set1_epi32(255));
            const __m256i pair = _mm256_or_si256(f, _mm256_slli_epi32(f, 16));
            const __m256i wf[2] = {_mm256_unpacklo_epi32(pair, pair), _mm256_unpackhi_epi32(pair, pair)};
            for (int h = 0; h < 2; h++) {
                const __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(c[h], _mm256_sub_epi16(_mm256_set1_epi16(255), wf[h])),
                                                   _mm256_mullo_epi16(fog, wf[h]));
                c[h] = _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
            }
        }
        if constexpr (BLEND) {
            // Opaque pixels under a blend that then copies the source (blendopaque) skip it.
            const __m256i opaque = _mm256_and_si256(_mm256_cmpeq_epi16(alpha[0], _mm256_set1_epi16(255)),
                                                    _mm256_cmpeq_epi16(alpha[1], _mm256_set1_epi16(255)));
            if (!p.groupopaque || _mm256_movemask_epi8(opaque) != -1) {
                // The destination widened by bit replication, in the lanes of c.
                const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + at));
                const __m256i dst = widen565x8(_mm256_cvtepu16_epi32(old));
                for (int h = 0; h < 2; h++) {
                    const __m256i d = h ? _mm256_unpackhi_epi8(dst, zero) : _mm256_unpacklo_epi8(dst, zero);
                    const __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(c[h], blendfactor8(p.blendsource, alpha[h])),
                                                       _mm256_mullo_epi16(d, blendfactor8(p.blenddest, alpha[h])));
                    c[h] = _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
                }
            }
        }
        __m256i packed[2];
        for (int h = 0; h < 2; h++) {
            __m256i v;
            if (p.dither) {
                const __m256i scaled = _mm256_mullo_epi16(c[h], _mm256_setr_epi16(31, 63, 31, 0, 31, 63, 31, 0, 31, 63, 31, 0, 31, 63, 31, 0));
                v = _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_add_epi16(scaled, h ? dhi : dlo), _mm256_set1_epi16(1)),
                                       _mm256_set1_epi16(257));
            } else {
                const __m256i r5 = _mm256_srli_epi16(c[h], 3), g6 = _mm256_srli_epi16(c[h], 2);
                v = _mm256_or_si256(_mm256_and_si256(r5, _mm256_setr_epi16(-1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0, -1, 0)),
                                    _mm256_and_si256(g6, _mm256_setr_epi16(0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0)));
            }
            v = _mm256_madd_epi16(v, _mm256_setr_epi16(1, 32, 2048, 0, 1, 32, 2048, 0, 1, 32, 2048, 0, 1, 32, 2048, 0));
            packed[h] = _mm256_add_epi32(v, _mm256_shuffle_epi32(v, 0xB1));
        }
        // Pixels 0..3 | 4..7 in 32-bit lanes, then as 16 bits.
        const __m256i both = _mm256_unpacklo_epi64(_mm256_shuffle_epi32(packed[0], 0x08), _mm256_shuffle_epi32(packed[1], 0x08));
        const __m128i pixels = _mm_packus_epi32(_mm256_castsi256_si128(both), _mm256_extracti128_si256(both, 1));
        store8(out + at, pixels, keep16);
    }
    return done;
}

// The rest of a group's pipeline from its depth test on: vertex colours and the colour combine
// with the texture, key, alpha test, depth write, fog, blend and dither.
template <bool TEXTURE, bool DEPTH, bool FOG, bool BLEND>
[[gnu::always_inline]] inline void drawgroup(const Group& gr, __m128i keep, __m128i z, __m128i sampled) {
    const Pipeline& p = pipe;
    // Vertex colours, clamped to 0..255, as ARGB words.
    __m128i vertex;
    if (gr.flat) {
        vertex = _mm_set1_epi32(int32_t(gr.flatargb));
    } else {
        __m128i ch[4];
        const __m128i zero = _mm_setzero_si128();
        for (int c = 0; c < 4; c++) {
            __m128i v = _mm_add_epi32(_mm_set1_epi32(int32_t(gr.colour[c])),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(gr.steps4 + 4 * c)));
            v = _mm_packs_epi32(_mm_srai_epi32(v, 16), zero);  // saturated to 16 bits,
            v = _mm_packus_epi16(v, zero);                     // then to 0..255
            ch[c] = _mm_unpacklo_epi16(_mm_unpacklo_epi8(v, zero), zero);
        }
        vertex = _mm_or_si128(_mm_or_si128(ch[0], _mm_slli_epi32(ch[1], 8)),
                              _mm_or_si128(_mm_slli_epi32(ch[2], 16), _mm_slli_epi32(ch[3], 24)));
    }
    __m128i result = vertex, other = vertex;
    if constexpr (TEXTURE) {
        if (p.path == PATH_TEXTURE_X_VERTEX && gr.flat && gr.flatargb == 0xFFFFFFFFu) {
            other = result = sampled;  // white vertices: the texture itself
        } else if (p.path == PATH_TEXTURE_X_VERTEX) {
            other = sampled;
            // scale8(texel, vertex): texel × (v + (v >> 7)) >> 8.
            __m128i lo = widen8(vertex, false), hi = widen8(vertex, true);
            lo = _mm_add_epi16(lo, _mm_srli_epi16(lo, 7));
            hi = _mm_add_epi16(hi, _mm_srli_epi16(hi, 7));
            result = _mm_packus_epi16(_mm_srli_epi16(_mm_mullo_epi16(widen8(sampled, false), lo), 8),
                                      _mm_srli_epi16(_mm_mullo_epi16(widen8(sampled, true), hi), 8));
        } else {
            other = p.othertexture ? sampled : other;
        }
    }
    if (p.path == PATH_VERTEX && p.otherconstant) other = _mm_set1_epi32(int32_t(rast.constant));
    if (p.chroma) {
        __m128i key = _mm_set1_epi32(int32_t(rast.chromakey & 0xFFFFFF));
        __m128i same = _mm_cmpeq_epi32(_mm_and_si128(other, _mm_set1_epi32(0xFFFFFF)), key);
        keep = _mm_andnot_si128(same, keep);
    }
    if (p.alphatest) {
        // The combined alpha against the reference (both 0..255), after the key as one pixel has it.
        const __m128i alpha = _mm_srli_epi32(result, 24);
        keep = _mm_and_si128(keep, depthpass(rast.alphafunction, alpha, _mm_set1_epi32(int32_t(rast.alpharef))));
    }
    if (_mm_movemask_epi8(keep) == 0) return;
    const __m128i keep16 = _mm_packs_epi32(keep, keep);  // low 4 lanes: the four pixels
    if constexpr (DEPTH) {
        if (p.depthwrite) {
            __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(gr.zbuffer));
            __m128i merged = _mm_or_si128(_mm_and_si128(keep16, narrow16(z)), _mm_andnot_si128(keep16, old));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(gr.zbuffer), merged);
        }
    }

    // Alphas of the four pixels (blend factors), before fog.
    alignas(16) int32_t alpha[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(alpha), _mm_srli_epi32(result, 24));
    __m128i c[2] = {widen8(result, false), widen8(result, true)};
    if constexpr (FOG) {
        // The indices stay below 2^16: read from their 16-bit lanes.
        const __m128i index = fogindex4(gr.w);
        const uint8_t* weight = fogweights.weight;
        const __m128i f = _mm_setr_epi32(weight[_mm_extract_epi16(index, 0)], weight[_mm_extract_epi16(index, 2)],
                                         weight[_mm_extract_epi16(index, 4)], weight[_mm_extract_epi16(index, 6)]);
        const __m128i fog = widen8(_mm_set1_epi32(int32_t(rast.fogcolour)), false);
        for (int h = 0; h < 2; h++) {
            __m128i wf = spread16(f, h);
            __m128i x = _mm_add_epi16(_mm_mullo_epi16(c[h], _mm_sub_epi16(_mm_set1_epi16(255), wf)), _mm_mullo_epi16(fog, wf));
            c[h] = div255x16(_mm_add_epi16(x, _mm_set1_epi16(127)));
        }
    }
    const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(gr.out));
    // An opaque group under a blend that then copies the source (see blendopaque) skips it.
    bool blendgroup = BLEND;
    if constexpr (BLEND)
        if (p.groupopaque && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(result, 24), _mm_set1_epi32(255))) == 0xFFFF)
            blendgroup = false;
    if (blendgroup) {
        // The destination widened by bit replication, as ARGB words.
        __m128i d = _mm_unpacklo_epi16(old, _mm_setzero_si128());
        __m128i r = _mm_srli_epi32(d, 11), g = _mm_and_si128(_mm_srli_epi32(d, 5), _mm_set1_epi32(63));
        __m128i b = _mm_and_si128(d, _mm_set1_epi32(31));
        r = _mm_or_si128(_mm_slli_epi32(r, 3), _mm_srli_epi32(r, 2));
        g = _mm_or_si128(_mm_slli_epi32(g, 2), _mm_srli_epi32(g, 4));
        b = _mm_or_si128(_mm_slli_epi32(b, 3), _mm_srli_epi32(b, 2));
        __m128i dst = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(r, 16), _mm_slli_epi32(g, 8)), b);
        // The factors of the four pixels' alphas, in 32-bit lanes.
        const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(alpha));
        auto factor = [a](int32_t code) __attribute__((always_inline)) {
            return code == 0 ? _mm_setzero_si128()
                   : code == 1 ? a
                   : code == 2 ? _mm_set1_epi32(255)
                               : _mm_sub_epi32(_mm_set1_epi32(255), a);
        };
        const __m128i fs = factor(p.blendsource), fd = factor(p.blenddest);
        for (int h = 0; h < 2; h++) {
            __m128i ws = spread16(fs, h), wd = spread16(fd, h);
            __m128i x = _mm_add_epi16(_mm_mullo_epi16(c[h], ws), _mm_mullo_epi16(widen8(dst, h), wd));
            c[h] = div255x16(_mm_add_epi16(x, _mm_set1_epi16(127)));
        }
    }
    // To 565: dithered, (c × 31 + ((threshold × 255 + 127) >> 4)) / 255 per channel (63 for green),
    // or truncated.
    __m128i packed[2];
    for (int h = 0; h < 2; h++) {
        __m128i v;
        if (p.dither) {
            const __m128i d = _mm_load_si128(reinterpret_cast<const __m128i*>(gr.dither[gr.x & 3][h]));
            __m128i scaled = _mm_mullo_epi16(c[h], _mm_setr_epi16(31, 63, 31, 0, 31, 63, 31, 0));
            v = div255x16(_mm_add_epi16(scaled, d));
            v = _mm_madd_epi16(v, _mm_setr_epi16(1, 32, 2048, 0, 1, 32, 2048, 0));
        } else {
            __m128i r5 = _mm_srli_epi16(c[h], 3), g6 = _mm_srli_epi16(c[h], 2);
            v = _mm_or_si128(_mm_and_si128(r5, _mm_setr_epi16(-1, 0, -1, 0, -1, 0, -1, 0)),
                             _mm_and_si128(g6, _mm_setr_epi16(0, -1, 0, 0, 0, -1, 0, 0)));
            v = _mm_madd_epi16(v, _mm_setr_epi16(1, 32, 2048, 0, 1, 32, 2048, 0));
        }
        // Each pixel's two 32-bit halves (b + 32 g, 2048 r) added.
        packed[h] = _mm_add_epi32(v, _mm_shuffle_epi32(v, 0xB1));
    }
    // Pixels 0..3 in the low 16 bits of lanes 0 and 2 of each half.
    __m128i both = _mm_unpacklo_epi64(_mm_shuffle_epi32(packed[0], 0x08), _mm_shuffle_epi32(packed[1], 0x08));
    __m128i pixels = narrow16(both);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(gr.out),
                     _mm_or_si128(_mm_and_si128(keep16, pixels), _mm_andnot_si128(keep16, old)));
}

// Pixels xa..xa + 7 of a row in one colour as the pixel loops write it (dithered or truncated): the
// row repeats these eight.
void flatpattern(int32_t y, int32_t xa, int32_t r, int32_t g, int32_t b, uint16_t* pattern) {
    for (int32_t k = 0; k < 8; k++) {
        const int32_t x = xa + k;
        if (pipe.dither) {
            const DitherTables& dither = *pipe.dithertables;
            const int32_t d = BAYER[y & 3][x & 3];
            pattern[k] = uint16_t(dither.five[d][r] << 11 | dither.six[d][g] << 5 | dither.five[d][b]);
        } else {
            pattern[k] = uint16_t(uint32_t(r) >> 3 << 11 | uint32_t(g) >> 2 << 5 | uint32_t(b) >> 3);
        }
    }
}

// Pixels xa..xb of a row in one colour, as the pixel loops would write it.
void fillflat(uint16_t* row, int32_t y, int32_t xa, int32_t xb, int32_t r, int32_t g, int32_t b) {
    alignas(16) uint16_t pattern[8];
    flatpattern(y, xa, r, g, b, pattern);
    const __m128i eight = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
    int32_t x = xa;
    for (; x + 8 <= xb + 1; x += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), eight);
    for (; x <= xb; x++) row[x] = pattern[(x - xa) & 7];
}

// The dither's thresholds ((threshold × 255 + 127) >> 4, as DITHERLANES holds them) of a row y & 3
// for pixels with x & 3 = 0, 1, 2, ...: eight pixels from x are read at [x & 3].
struct DitherRows {
    int16_t row[4][16];
};
constexpr DitherRows DITHERROWS = [] {
    DitherRows d{};
    for (int y = 0; y < 4; y++)
        for (int i = 0; i < 16; i++) d.row[y][i] = int16_t((BAYER[y][i & 3] * 255 + 127) >> 4);
    return d;
}();

// One channel (8 bits in 16-bit lanes, eight pixels) blended over the destination's channel d (also
// 8 bits) with the destination factor fd, the source's share held in source (c × fs + 128): the
// group loop's (c × fs + d × fd + 127) / 255.
[[gnu::always_inline]] inline __m128i blendchannel8(__m128i d, __m128i fd, __m128i source) {
    return _mm_mulhi_epu16(_mm_add_epi16(_mm_mullo_epi16(d, fd), source), _mm_set1_epi16(257));
}
// One channel (8 bits in 16-bit lanes) to its 5 (scale 31, shift 3) or 6 bits (63, 2), dithered by
// the thresholds or truncated, as the group loop writes it.
[[gnu::always_inline]] inline __m128i quantise8(__m128i c, int16_t scale, int shift, __m128i thresholds, bool dither) {
    if (!dither) return _mm_srli_epi16(c, shift);
    const __m128i v = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(c, _mm_set1_epi16(scale)), thresholds), _mm_set1_epi16(1));
    return _mm_mulhi_epu16(v, _mm_set1_epi16(257));
}

// The W-buffer depths (with the bias) of pixels k0..k0 + 7 from the span's first, whose q is
// base + k × step: as the group loop has them.
RAST_AVX2 inline __m256i wdepth8(__m256 base, __m256 step, int32_t k0, int32_t bias) {
    const __m256i k = _mm256_add_epi32(_mm256_set1_epi32(k0), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256 w = _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_add_ps(base, _mm256_mul_ps(_mm256_cvtepi32_ps(k), step)));
    const __m256i z = clamp8x32(_mm256_sub_epi32(_mm256_srai_epi32(_mm256_castps_si256(w), 11), _mm256_set1_epi32(127 << 12)),
                                0, 0xFFFF);
    return bias != 0 ? clamp8x32(_mm256_add_epi32(z, _mm256_set1_epi32(bias)), 0, 0xFFFF) : z;
}

// ---- spans of one colour, sixteen pixels at a time (AVX-512) ----
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The W-buffer codes of sixteen w with the depth bias, as wcode and the bias's clamp give them.
RAST_AVX512 inline __m512i wcode16(__m512 w, int32_t bias) {
    const __m512i z = clamp16x32(_mm512_sub_epi32(_mm512_srai_epi32(_mm512_castps_si512(w), 11), _mm512_set1_epi32(127 << 12)),
                                 0, 0xFFFF);
    return bias != 0 ? clamp16x32(_mm512_add_epi32(z, _mm512_set1_epi32(bias)), 0, 0xFFFF) : z;
}

// wdepth8 of pixels k0..k0 + 15.
RAST_AVX512 inline __m512i wdepth16(__m512 base, __m512 step, int32_t k0, int32_t bias) {
    const __m512i k = _mm512_add_epi32(_mm512_set1_epi32(k0), lanes16());
    return wcode16(_mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_add_ps(base, _mm512_mul_ps(_mm512_cvtepi32_ps(k), step))), bias);
}

// blendchannel8 and quantise8 on sixteen pixels.
RAST_AVX512 inline __m256i blendchannel16(__m256i d, __m256i fd, __m256i source) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_mullo_epi16(d, fd), source), _mm256_set1_epi16(257));
}
RAST_AVX512 inline __m256i quantise16(__m256i c, int16_t scale, int shift, __m256i thresholds, bool dither) {
    if (!dither) return _mm256_srli_epi16(c, shift);
    const __m256i v = _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(c, _mm256_set1_epi16(scale)), thresholds), _mm256_set1_epi16(1));
    return _mm256_mulhi_epu16(v, _mm256_set1_epi16(257));
}

// flatspan sixteen pixels at a time, each channel of the sixteen in one register; the pixels past
// the span are masked out of every read and write.
template <bool BLEND>
RAST_AVX512 void flatspan16(const Triangle& tri, int32_t y, int32_t xa, int32_t xb, uint32_t argb) {
    const Pipeline& p = pipe;
    const int32_t r = channel(argb, 16), g = channel(argb, 8), b = channel(argb, 0), a = channel(argb, 24);
    alignas(16) uint16_t pattern[8];
    __m256i colours = _mm256_setzero_si256();
    if constexpr (!BLEND) {
        flatpattern(y, xa, r, g, b, pattern);
        colours = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(pattern)));
    }
    auto factor = [a](int32_t code) { return code == 0 ? 0 : code == 1 ? a : code == 2 ? 255 : 255 - a; };
    const int32_t fs = factor(p.blendsource), fd = factor(p.blenddest);
    const __m256i sr = _mm256_set1_epi16(int16_t(r * fs + 128)), sg = _mm256_set1_epi16(int16_t(g * fs + 128));
    const __m256i sb = _mm256_set1_epi16(int16_t(b * fs + 128)), wd = _mm256_set1_epi16(int16_t(fd));
    // The thresholds repeat every four pixels, and every sixteen pixels start at xa & 3.
    const __m256i thresholds =
        _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(DITHERROWS.row[y & 3] + (xa & 3))));
    const bool dither = p.dither;
    const size_t row = size_t(y) * size_t(rast.width);
    uint16_t* out = rast.colour[rast.order[1]].data() + row;
    uint16_t* zbuffer = rast.depth.data() + row;
    const float qs = float(at(tri, LANE_Q, double(xa) + 0.5, double(y) + 0.5)), dq = tri.gradients.dq;
    const int32_t depthbias = rast.depthbias;
    const uint32_t function = rast.depthfunction;
    const __m512 base = _mm512_set1_ps(qs), step = _mm512_set1_ps(dq);
    const bool onedepth = dq == 0.0f;
    const __m512i same = onedepth ? wdepth16(base, step, 0, depthbias) : _mm512_setzero_si512();
    for (int32_t x = xa; x <= xb; x += 16) {
        const __mmask16 lanes = xb - x >= 15 ? __mmask16(0xFFFF) : __mmask16((1u << (xb + 1 - x)) - 1);
        const __m512i z = onedepth ? same : wdepth16(base, step, x - xa, depthbias);
        __mmask16 keep = lanes;
        if (p.depthtest)
            keep = compare16(function, keep, z, _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(lanes, zbuffer + x)));
        if (keep == 0) continue;
        if (p.depthwrite) _mm256_mask_storeu_epi16(zbuffer + x, keep, _mm512_cvtepi32_epi16(z));
        if constexpr (BLEND) {
            const __m256i old = _mm256_maskz_loadu_epi16(keep, out + x);
            // The destination's channels widened by bit replication, one register each.
            const __m256i r5 = _mm256_srli_epi16(old, 11), g6 = _mm256_and_si256(_mm256_srli_epi16(old, 5), _mm256_set1_epi16(63));
            const __m256i b5 = _mm256_and_si256(old, _mm256_set1_epi16(31));
            const __m256i dr = _mm256_or_si256(_mm256_slli_epi16(r5, 3), _mm256_srli_epi16(r5, 2));
            const __m256i dg = _mm256_or_si256(_mm256_slli_epi16(g6, 2), _mm256_srli_epi16(g6, 4));
            const __m256i db = _mm256_or_si256(_mm256_slli_epi16(b5, 3), _mm256_srli_epi16(b5, 2));
            const __m256i qr = quantise16(blendchannel16(dr, wd, sr), 31, 3, thresholds, dither);
            const __m256i qg = quantise16(blendchannel16(dg, wd, sg), 63, 2, thresholds, dither);
            const __m256i qb = quantise16(blendchannel16(db, wd, sb), 31, 3, thresholds, dither);
            colours = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(qr, 11), _mm256_slli_epi16(qg, 5)), qb);
        }
        _mm256_mask_storeu_epi16(out + x, keep, colours);
    }
}
#pragma GCC diagnostic pop

// A span of one colour (argb: b, g, r, a) on the W buffer, eight pixels at a time: each pixel's w,
// its depth, the depth test and write as the group loop has them, then the colour dithered (or
// truncated) as the group loop writes it, over the destination by the draw's blend factors where
// BLEND is set. The last eight pixels of a span near the row's end are those that end the row
// (its pixels before the span kept), so every read and write stays in the row (640 pixels or more).
template <bool BLEND>
RAST_AVX2 void flatspan(const Triangle& tri, int32_t y, int32_t xa, int32_t xb, uint32_t argb) {
    if (wide16) return flatspan16<BLEND>(tri, y, xa, xb, argb);
    const Pipeline& p = pipe;
    const int32_t r = channel(argb, 16), g = channel(argb, 8), b = channel(argb, 0), a = channel(argb, 24);
    // Without the blend every pixel gets the colour of its dither threshold: sixteen from xa on.
    alignas(16) uint16_t pattern[16];
    if constexpr (!BLEND) {
        flatpattern(y, xa, r, g, b, pattern);
        std::memcpy(pattern + 8, pattern, 16);
    }
    // With it, the source's share of each channel and the destination's factor.
    auto factor = [a](int32_t code) { return code == 0 ? 0 : code == 1 ? a : code == 2 ? 255 : 255 - a; };
    const int32_t fs = factor(p.blendsource), fd = factor(p.blenddest);
    const __m128i sr = _mm_set1_epi16(int16_t(r * fs + 128)), sg = _mm_set1_epi16(int16_t(g * fs + 128));
    const __m128i sb = _mm_set1_epi16(int16_t(b * fs + 128)), wd = _mm_set1_epi16(int16_t(fd));
    const int16_t* thresholds = DITHERROWS.row[y & 3];
    const bool dither = p.dither;

    const size_t row = size_t(y) * size_t(rast.width);
    uint16_t* out = rast.colour[rast.order[1]].data() + row;
    uint16_t* zbuffer = rast.depth.data() + row;
    const float qs = float(at(tri, LANE_Q, double(xa) + 0.5, double(y) + 0.5)), dq = tri.gradients.dq;
    const int32_t depthbias = rast.depthbias;
    const uint32_t function = rast.depthfunction;
    const __m256 base = _mm256_set1_ps(qs), step = _mm256_set1_ps(dq);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // One depth over the span where dq is 0 (k × ±0 is the same zero for every k): the shadows.
    const bool onedepth = dq == 0.0f;
    const __m256i same = onedepth ? wdepth8(base, step, 0, depthbias) : _mm256_setzero_si256();
    for (int32_t x = xa; x <= xb; x += 8) {
        const int32_t from = std::min(x, rast.width - 8);
        const __m256i z = onedepth ? same : wdepth8(base, step, from - xa, depthbias);
        // The lanes from x to xb.
        __m256i keep = _mm256_andnot_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(x - from), lanes),
                                           _mm256_cmpgt_epi32(_mm256_set1_epi32(xb + 1 - from), lanes));
        __m128i* zat = reinterpret_cast<__m128i*>(zbuffer + from);
        const __m128i stored = _mm_loadu_si128(zat);
        if (p.depthtest) keep = _mm256_and_si256(keep, comparex8(function, z, _mm256_cvtepu16_epi32(stored)));
        const __m128i keep16 = _mm_packs_epi32(_mm256_castsi256_si128(keep), _mm256_extracti128_si256(keep, 1));
        if (_mm_movemask_epi8(keep16) == 0) continue;
        if (p.depthwrite) {
            const __m128i z16 = _mm_packus_epi32(_mm256_castsi256_si128(z), _mm256_extracti128_si256(z, 1));
            _mm_storeu_si128(zat, _mm_blendv_epi8(stored, z16, keep16));
        }
        __m128i colours;
        if constexpr (BLEND) {
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out + from));
            // The destination's channels widened by bit replication, one register each.
            const __m128i r5 = _mm_srli_epi16(old, 11), g6 = _mm_and_si128(_mm_srli_epi16(old, 5), _mm_set1_epi16(63));
            const __m128i b5 = _mm_and_si128(old, _mm_set1_epi16(31));
            const __m128i dr = _mm_or_si128(_mm_slli_epi16(r5, 3), _mm_srli_epi16(r5, 2));
            const __m128i dg = _mm_or_si128(_mm_slli_epi16(g6, 2), _mm_srli_epi16(g6, 4));
            const __m128i db = _mm_or_si128(_mm_slli_epi16(b5, 3), _mm_srli_epi16(b5, 2));
            const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(thresholds + (from & 3)));
            const __m128i qr = quantise8(blendchannel8(dr, wd, sr), 31, 3, d, dither);
            const __m128i qg = quantise8(blendchannel8(dg, wd, sg), 63, 2, d, dither);
            const __m128i qb = quantise8(blendchannel8(db, wd, sb), 31, 3, d, dither);
            colours = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(qr, 11), _mm_slli_epi16(qg, 5)), qb);
        } else {
            colours = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pattern + ((from - xa) & 7)));
        }
        store8(out + from, colours, keep16);
    }
}

// A span of a triangle that fog covers whole (every weight 255, so every pixel is the fog colour;
// no texture, key, alpha test or blend): flatspan in the fog colour, or without a depth buffer the
// row filled as fillflat fills it.
RAST_AVX2 void fogspan(const Triangle& tri, int32_t y, int32_t xa, int32_t xb) {
    if (!pipe.depthbuffer) {
        uint16_t* out = rast.colour[rast.order[1]].data() + size_t(y) * size_t(rast.width);
        fillflat(out, y, xa, xb, channel(rast.fogcolour, 16), channel(rast.fogcolour, 8), channel(rast.fogcolour, 0));
        return;
    }
    flatspan<false>(tri, y, xa, xb, rast.fogcolour);
}

// The 8-bit channels of a span's 16.16 colour (blue, green, red, alpha) as one ARGB word, clamped.
inline uint32_t argbof(const uint32_t colour[4]) {
    return uint32_t(clamp8(int32_t(colour[3]) >> 16)) << 24 | uint32_t(clamp8(int32_t(colour[2]) >> 16)) << 16 |
           uint32_t(clamp8(int32_t(colour[1]) >> 16)) << 8 | uint32_t(clamp8(int32_t(colour[0]) >> 16));
}

// The colour channels (b, g, r, a in 16.16) at a span's first pixel, whose centre is (cx, cy).
// Each is toint(value × 65536, 2^30): NaN and values at or below −2^30 give −2^30 (the maximum's
// second operand where one is NaN), those at or above 2^30 give 2^30, the others are truncated.
[[gnu::always_inline]] inline void spancolour(const Triangle& tri, double cx, double cy, uint32_t* colour) {
    if (tri.constant) {
        for (int c = 0; c < 4; c++) colour[c] = tri.constantcolour[c];
        return;
    }
    const __m128d ox = _mm_set1_pd(cx - tri.x0), oy = _mm_set1_pd(cy - tri.y0);
    const __m128d scale = _mm_set1_pd(65536.0), high = _mm_set1_pd(1073741824.0), low = _mm_set1_pd(-1073741824.0);
    for (int k = LANE_B; k < LANE_B + 4; k += 2) {
        const __m128d v = _mm_min_pd(_mm_max_pd(_mm_mul_pd(atpair(tri, k, ox, oy), scale), low), high);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(colour + (k - LANE_B)), _mm_cvttpd_epi32(v));
    }
}

// The sampled units' coordinates for chunkinputs8 (s and t at the chunk's first pixel from start, as
// spanstart gives them, and their steps), into the chunk's arrays of each unit; returns how many.
[[gnu::always_inline]] inline int unitchunks(const float* start, const float* dsx, const float* dtx,
                                             float (*sv)[CHUNK], float (*tv)[CHUNK], int32_t (*uv)[CHUNK],
                                             int32_t (*vv)[CHUNK], UnitChunk* units) {
    const Pipeline& p = pipe;
    int count = 0;
    for (int u = 0; u < 2; u++)
        if (u ? p.sample1 : p.sample0) {
            const Sampler& sampler = p.units[u];
            // The texel positions too where the draw has one level (a scale is never 0).
            const bool positions = !(u ? p.lambda1 : p.lambda0) && !sampler.white;
            units[count++] = {start[LANE_S0 + 2 * u], dsx[u], start[LANE_T0 + 2 * u], dtx[u],
                              positions ? sampler.levels[sampler.first].scale : 0.0f,
                              sv[u], tv[u], uv[u], vv[u]};
        }
    return count;
}

// q and z, and where texture is set the sampled units' s and t (before the division by q), at a
// span's first pixel whose centre is (cx, cy), as float(at()) gives each: into start by lane, from
// LANE_Q to LANE_T1 (the others left).
[[gnu::always_inline]] inline void spanstart(const Triangle& tri, double cx, double cy, bool texture, float* start) {
    const Pipeline& p = pipe;
    const __m128d ox = _mm_set1_pd(cx - tri.x0), oy = _mm_set1_pd(cy - tri.y0);
    auto pair = [&](int k) __attribute__((always_inline)) {
        _mm_storel_pi(reinterpret_cast<__m64*>(start + k), _mm_cvtpd_ps(atpair(tri, k, ox, oy)));
    };
    pair(LANE_Q);
    if (texture && p.sample0) pair(LANE_S0);
    if (texture && p.sample1) pair(LANE_S1);
}

template <bool TEXTURE, bool NEEDW, bool DEPTH, bool FOG, bool BLEND>
void drawspan(const Triangle& tri, int32_t y, int32_t xa, int32_t xb) {
    const Pipeline& p = pipe;
    const double cx = double(xa) + 0.5, cy = double(y) + 0.5;
    // Colours in 16.16 fixed point; at covered pixels they lie between the vertices' values.
    uint32_t colour[4], colourstep[4];
    std::memcpy(colourstep, tri.colourstep, sizeof colourstep);
    spancolour(tri, cx, cy, colour);
    // A triangle of one colour along its rows (the common white) skips the stepping and the texture product.
    const bool flat = tri.flat;
    const int32_t flatr = clamp8(int32_t(colour[2]) >> 16), flatg = clamp8(int32_t(colour[1]) >> 16);
    const int32_t flatb = clamp8(int32_t(colour[0]) >> 16), flata = clamp8(int32_t(colour[3]) >> 16);
    const bool white = flat && (flatr & flatg & flatb & flata) == 255;
    if constexpr (!TEXTURE && !DEPTH && !FOG && !BLEND) {
        // One colour, nothing read: the row repeats the dither's four values (or one).
        if (flat && p.fast && !p.chroma) {
            if (p.alphatest && !compare(rast.alphafunction, uint32_t(flata), rast.alpharef)) return;
            fillflat(rast.colour[rast.order[1]].data() + size_t(y) * size_t(rast.width), y, xa, xb, flatr, flatg, flatb);
            return;
        }
    }
    if constexpr (!TEXTURE && DEPTH && !FOG) {
        // One colour on the W buffer (the players' shadows): its key and alpha test hold for the
        // whole span, the rest eight pixels at a time.
        if (flat && p.fast && wide && !p.zlinear) {
            const uint32_t argb = uint32_t(flata) << 24 | uint32_t(flatr) << 16 | uint32_t(flatg) << 8 | uint32_t(flatb);
            const uint32_t other = p.otherconstant ? rast.constant : argb;
            if (p.chroma && ((other ^ rast.chromakey) & 0xFFFFFF) == 0) return;
            if (p.alphatest && !compare(rast.alphafunction, uint32_t(flata), rast.alpharef)) return;
            flatspan<BLEND>(tri, y, xa, xb, argb);
            return;
        }
    }
    const LambdaSetup& lambdasetup = tri.gradients;
    const float dq = lambdasetup.dq, dqy = lambdasetup.dqy;
    const float* dsx = lambdasetup.dsx;
    const float* dtx = lambdasetup.dtx;
    const float* dsy = lambdasetup.dsy;
    const float* dty = lambdasetup.dty;
    alignas(8) float start[LANE_T1 + 1] = {};
    if constexpr (NEEDW) spanstart(tri, cx, cy, TEXTURE, start);
    const float qs = start[LANE_Q];
    float zs = 0.0f, dz = 0.0f;
    if constexpr (DEPTH)
        if (p.zlinear) zs = start[LANE_Z], dz = float(tri.dx[LANE_Z]);
    const int16_t* logtable = p.logtable;
    const DitherTables& dither = *p.dithertables;
    const int32_t* bayer = BAYER[y & 3];
    const size_t row = size_t(y) * size_t(rast.width);
    uint16_t* out = rast.colour[rast.order[1]].data() + row;
    uint16_t* zbuffer = rast.depth.data() + row;
    const uint32_t depthfunction = rast.depthfunction;
    const int32_t depthbias = rast.depthbias;
    const int32_t fogr = channel(rast.fogcolour, 16), fogg = channel(rast.fogcolour, 8), fogb = channel(rast.fogcolour, 0);

    alignas(64) float wv[CHUNK], sv[2][CHUNK], tv[2][CHUNK];
    alignas(64) int32_t uv[2][CHUNK], vv[2][CHUNK];
    const int16_t (*ditherrow)[2][8] = DITHERLANES.lanes[y & 3];
    for (int32_t chunk = xa; chunk <= xb; chunk += CHUNK) {
        const int32_t n = std::min(CHUNK, xb - chunk + 1), k0 = chunk - xa;
        // The texture's inputs for whole pairs of groups (ChunkInputs).
        const int32_t inputs8 = TEXTURE ? (n + 7) & ~7 : n;
        if (NEEDW && wide) {
            // w and the units' coordinates together, eight at a time.
            UnitChunk units[2];
            int count = 0;
            if constexpr (TEXTURE) count = unitchunks(start, dsx, dtx, sv, tv, uv, vv, units);
            chunkinputs8(qs, dq, k0, inputs8, wv, units, count);
        } else if constexpr (NEEDW) {
            perspectivechunk(qs, dq, k0, inputs8, wv);
            if constexpr (TEXTURE) {
                for (int u = 0; u < 2; u++)
                    if (u ? p.sample1 : p.sample0) {
                        coordinatechunk(start[LANE_S0 + 2 * u], dsx[u], k0, inputs8, wv, sv[u]);
                        coordinatechunk(start[LANE_T0 + 2 * u], dtx[u], k0, inputs8, wv, tv[u]);
                        const Sampler& sampler = p.units[u];
                        if (!(u ? p.lambda1 : p.lambda0) && !sampler.white) {
                            // One level for the whole draw: the texel positions of the chunk at once.
                            const float scale = sampler.levels[sampler.first].scale;
                            positionchunk(sv[u], scale, inputs8, uv[u]);
                            positionchunk(tv[u], scale, inputs8, vv[u]);
                        }
                    }
            }
        }
        int32_t i = 0;
        if (p.fast) {
            Group group;
            group.steps4 = tri.steps4;
            group.y = y;
            group.dither = ditherrow;
            group.lambda = &lambdasetup;
            group.flat = flat;
            group.flatargb = uint32_t(flata) << 24 | uint32_t(flatr) << 16 | uint32_t(flatg) << 8 | uint32_t(flatb);
            auto setgroup = [&](int32_t at, int32_t count) __attribute__((always_inline)) {
                group.count = count;
                group.w = wv + at;
                for (int u = 0; u < 2; u++) {
                    group.s[u] = sv[u] + at;
                    group.t[u] = tv[u] + at;
                    group.u[u] = uv[u] + at;
                    group.v[u] = vv[u] + at;
                }
                group.out = out + chunk + at;
                group.zbuffer = zbuffer + chunk + at;
                group.zstart = zs;
                group.zstep = dz;
                group.zindex = k0 + at;
                group.x = chunk + at;
            };
            // The chunk in groups of four, the last one to three pixels as a group too where the row
            // has room for four: the chunk's arrays hold values for all four, and the pixels past the
            // span keep theirs. In stages: the depth test of every group, the texture of the groups
            // left, then the rest of their pipeline.
            int32_t groups = n / 4;
            if (n % 4 != 0 && chunk + 4 * groups + 4 <= rast.width) groups++;
            // Eight at a time, an odd last group with an empty one after it where the row has room:
            // the pairs then cover the span.
            if (TEXTURE && wide && (groups & 1) && chunk + 4 * groups + 4 <= rast.width) groups++;
            // The pixels of group g in the span (0 in the empty one).
            auto count = [n](int32_t g) { return std::clamp(n - 4 * g, 0, 4); };
            if constexpr (!TEXTURE) {
                // Nothing to sample: each group through its whole pipeline at once.
                for (int32_t g = 0; g < groups; g++) {
                    setgroup(4 * g, count(g));
                    for (int c = 0; c < 4; c++) group.colour[c] = colour[c];
                    __m128i keep = _mm_setzero_si128(), z = _mm_setzero_si128();
                    if (groupdepth<DEPTH>(group, &keep, &z))
                        drawgroup<TEXTURE, DEPTH, FOG, BLEND>(group, keep, z, _mm_setzero_si128());
                    if (!flat)
                        for (int c = 0; c < 4; c++) colour[c] += 4 * colourstep[c];
                }
                i = std::min(n, 4 * groups);
                groups = 0;
            }
            alignas(64) int32_t keeps[CHUNK], depths[CHUNK];
            alignas(64) uint32_t texels[CHUNK];
            bool live[CHUNK / 4];
            bool any = false;
            int32_t g0 = 0;
            if constexpr (DEPTH)
                if (wide && !p.zlinear) {
                    depthpairs(wv, zbuffer + chunk, groups, n, keeps, depths, live, &any);
                    g0 = groups & ~1;
                }
            for (int32_t g = g0; g < groups; g++) {
                setgroup(4 * g, count(g));
                __m128i keep = _mm_setzero_si128(), z = _mm_setzero_si128();
                live[g] = count(g) > 0 && groupdepth<DEPTH>(group, &keep, &z);
                any = any || live[g];
                _mm_store_si128(reinterpret_cast<__m128i*>(keeps + 4 * g), keep);
                _mm_store_si128(reinterpret_cast<__m128i*>(depths + 4 * g), z);
            }
            if (any) {
                if constexpr (TEXTURE) {
                    ChunkInputs inputs{wv, {sv[0], sv[1]}, {tv[0], tv[1]}, {uv[0], uv[1]}, {vv[0], vv[1]}, &lambdasetup};
                    chunktexture(inputs, live, groups, texels);
                }
                uint32_t done = 0;  // groups drawn eight pixels at a time, a bit each
                int32_t left = 0;   // the first group that may be left
                if constexpr (TEXTURE) {
                    if (groups >= 2 && p.pairs) {
                        done = drawpairs<DEPTH, FOG, BLEND>(out + chunk, zbuffer + chunk, wv, chunk, ditherrow, flat,
                                                            group.flatargb, colour, colourstep, keeps, depths, texels,
                                                            live, groups);
                        // It draws every pair with a live group: only an odd last group is left.
                        left = groups & ~1;
                    }
                }
                for (int32_t g = left; g < groups; g++) {
                    if (live[g] && !(done >> g & 1)) {
                        setgroup(4 * g, count(g));
                        // The colour stepped to the group (the sums wrap as the one-pixel loop's do).
                        for (int c = 0; c < 4; c++) group.colour[c] = colour[c] + uint32_t(4 * g) * colourstep[c];
                        __m128i sampled = _mm_setzero_si128();
                        if constexpr (TEXTURE) sampled = _mm_load_si128(reinterpret_cast<const __m128i*>(texels + 4 * g));
                        drawgroup<TEXTURE, DEPTH, FOG, BLEND>(group, _mm_load_si128(reinterpret_cast<const __m128i*>(keeps + 4 * g)),
                                                              _mm_load_si128(reinterpret_cast<const __m128i*>(depths + 4 * g)), sampled);
                    }
                }
            }
            if (!flat)
                for (int c = 0; c < 4; c++) colour[c] += uint32_t(4 * groups) * colourstep[c];
            if constexpr (TEXTURE) i = std::min(n, 4 * groups);
        }
        for (; i < n; i++) {
            const int32_t x = chunk + i;
            int32_t r = flatr, g = flatg, b = flatb, a = flata;
            if (!flat) {
                r = clamp8(int32_t(colour[2]) >> 16);
                g = clamp8(int32_t(colour[1]) >> 16);
                b = clamp8(int32_t(colour[0]) >> 16);
                a = clamp8(int32_t(colour[3]) >> 16);
                for (int c = 0; c < 4; c++) colour[c] += colourstep[c];
            }
            float w = 0.0f;
            if constexpr (NEEDW) w = wv[i];
            int32_t z = 0;
            if constexpr (DEPTH) {
                z = p.zlinear ? zcode(zs + dz * float(k0 + i)) : wcode(w);
                z = std::clamp(z + depthbias, 0, 0xFFFF);
                if (p.depthtest && !compare(depthfunction, uint32_t(z), zbuffer[x])) continue;
            }

            uint32_t texel = 0;
            if constexpr (TEXTURE) {
                uint32_t sampled[2] = {0, 0};
                int32_t lambda[2] = {0, 0};
                for (int u = 1; u >= 0; u--) {
                    if (!(u ? p.sample1 : p.sample0)) continue;
                    const Sampler& sampler = p.units[u];
                    const float s = sv[u][i], t = tv[u][i];
                    if (u ? p.lambda1 : p.lambda0) {
                        // The footprint of one pixel, in s and t units, along x and along y.
                        float ax = (dsx[u] - s * dq) * w, bx = (dtx[u] - t * dq) * w;
                        float ay = (dsy[u] - s * dqy) * w, by = (dty[u] - t * dqy) * w;
                        float fx = ax * ax + bx * bx, fy = ay * ay + by * by;
                        int32_t l = (log2fixed(fx > fy ? fx : fy, logtable) >> 1) + sampler.lambdaoffset;
                        lambda[u] = std::clamp(l, -16 * 256, 16 * 256);
                    }
                    if (u ? p.lambda1 : p.lambda0)
                        sampled[u] = sample(sampler, s, t, lambda[u]);
                    else if (sampler.white)
                        sampled[u] = 0xFFFFFFFF;
                    else
                        sampled[u] = sampleat(sampler, sampler.levels[sampler.first], sampler.magbilinear, uv[u][i], vv[u][i]);
                }
                if (p.unit0passes) {
                    texel = sampled[0];
                } else if (p.unit0kind != UNIT0_GENERIC) {
                    // Detail (other × detail + local) or split levels ((other − local) × LOD fraction + local)
                    // on the colour, unit 0's own alpha; unit 1 passes its sample.
                    const uint32_t local = sampled[0], upper = p.upper ? sampled[1] : 0;
                    int32_t f;
                    if (p.unit0kind == UNIT0_DETAIL) {
                        f = detail(p.units[0], lambda[0]);
                    } else {
                        f = lodfraction(p.units[0], lambda[0]);
                        if (p.unit0inverse) f = 255 - f;
                    }
                    texel = local & 0xFF000000u;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const int32_t l = channel(local, shift), o = channel(upper, shift);
                        const int32_t v = p.unit0kind == UNIT0_DETAIL ? std::min(255, scale8(o, f) + l)
                                                                      : clamp8(l + (((o - l) * (f + (f >> 7))) >> 8));
                        texel |= uint32_t(v) << shift;
                    }
                } else {
                    const RastUnit& u1 = rast.units[1];
                    const RastUnit& u0 = rast.units[0];
                    uint32_t upper = 0;
                    if (p.upper)
                        upper = combineargb(u1.rgbfunction, u1.rgbfactor, u1.rgbinvert, u1.alphafunction,
                                            u1.alphafactor, u1.alphainvert, sampled[1], 0,
                                            detail(p.units[1], lambda[1]), lodfraction(p.units[1], lambda[1]));
                    texel = combineargb(u0.rgbfunction, u0.rgbfactor, u0.rgbinvert, u0.alphafunction,
                                        u0.alphafactor, u0.alphainvert, sampled[0], upper,
                                        detail(p.units[0], lambda[0]), lodfraction(p.units[0], lambda[0]));
                }
            }

            uint32_t other;
            if (p.path == PATH_VERTEX) {
                other = p.otherconstant ? rast.constant : (p.othertexture ? texel : 0u);
                if (!p.otherconstant && !p.othertexture)
                    other = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
            } else if (p.path == PATH_TEXTURE_X_VERTEX) {
                other = texel;
                if (white) {
                    r = channel(texel, 16);
                    g = channel(texel, 8);
                    b = channel(texel, 0);
                    a = channel(texel, 24);
                } else {
                r = scale8(channel(texel, 16), r);
                g = scale8(channel(texel, 8), g);
                b = scale8(channel(texel, 0), b);
                a = scale8(channel(texel, 24), a);
                }
            } else {
                const uint32_t vertex = uint32_t(a) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
                const RastCombine& cc = rast.colourcombine;
                const RastCombine& ac = rast.alphacombine;
                auto pick = [&](uint32_t which, bool local) {
                    if (which == (local ? RAST_LOCAL_CONSTANT : RAST_OTHER_CONSTANT)) return rast.constant;
                    if (!local && which == RAST_OTHER_TEXTURE) return texel;
                    return vertex;
                };
                other = pick(cc.other, false);
                uint32_t rgb = combineargb(cc.function, cc.factor, cc.invert, 0, 0, 0, pick(cc.local, true), other, 0, 0);
                uint32_t alpha = combineargb(0, 0, 0, ac.function, ac.factor, ac.invert, pick(ac.local, true),
                                             pick(ac.other, false), 0, 0);
                r = channel(rgb, 16);
                g = channel(rgb, 8);
                b = channel(rgb, 0);
                a = channel(alpha, 24);
            }

            if (p.chroma && ((other ^ rast.chromakey) & 0xFFFFFF) == 0) continue;
            if (p.alphatest && !compare(rast.alphafunction, uint32_t(a), rast.alpharef)) continue;
            if constexpr (DEPTH) {
                if (p.depthwrite) zbuffer[x] = uint16_t(z);
            }
            if (!p.colourwrite) continue;

            if constexpr (FOG) {
                // Entry 4e + floor(4m) for w = 2^e (1 + m), and the next 8 bits of m between entries.
                const int32_t f = fogweight(w);
                r = div255(r * (255 - f) + fogr * f + 127);
                g = div255(g * (255 - f) + fogg * f + 127);
                b = div255(b * (255 - f) + fogb * f + 127);
            }
            if constexpr (BLEND) {
                uint32_t dst = widen565(out[x]);
                auto factor = [a](int32_t code) { return code == 0 ? 0 : code == 1 ? a : code == 2 ? 255 : 255 - a; };
                int32_t fs = factor(p.blendsource), fd = factor(p.blenddest);
                if (fs + fd <= 255) {  // a weighted mean: no overflow past 255
                    r = div255(r * fs + channel(dst, 16) * fd + 127);
                    g = div255(g * fs + channel(dst, 8) * fd + 127);
                    b = div255(b * fs + channel(dst, 0) * fd + 127);
                } else {
                    r = std::min(255, (r * fs + channel(dst, 16) * fd + 127) / 255);
                    g = std::min(255, (g * fs + channel(dst, 8) * fd + 127) / 255);
                    b = std::min(255, (b * fs + channel(dst, 0) * fd + 127) / 255);
                }
            }
            if (p.dither) {
                const int32_t d = bayer[x & 3];
                out[x] = uint16_t(dither.five[d][r] << 11 | dither.six[d][g] << 5 | dither.five[d][b]);
            } else {
                out[x] = uint16_t(uint32_t(r) >> 3 << 11 | uint32_t(g) >> 2 << 5 | uint32_t(b) >> 3);
            }
        }
    }
}

// A span of at most one chunk of a textured draw on the W buffer whose colour stage goes eight at a
// time (drawpairs), with room in the row for its pixels rounded up to eight: drawspan's stages on its
// pairs of groups (the same calls with the same inputs), without its chunk and group loops.
template <bool FOG, bool BLEND>
RAST_AVX2 void chunkspan(const Triangle& tri, int32_t y, int32_t xa, int32_t xb) {
    const double cx = double(xa) + 0.5, cy = double(y) + 0.5;
    uint32_t colour[4];
    spancolour(tri, cx, cy, colour);
    const LambdaSetup& lambdasetup = tri.gradients;
    alignas(8) float start[LANE_T1 + 1] = {};
    spanstart(tri, cx, cy, true, start);
    const int32_t n = xb - xa + 1, groups = ((n + 7) & ~7) / 4;
    // The arrays as drawspan's chunk has them: the sampling stages may read past the pairs.
    alignas(32) float wv[CHUNK], sv[2][CHUNK], tv[2][CHUNK];
    alignas(32) int32_t uv[2][CHUNK], vv[2][CHUNK];
    UnitChunk units[2];
    const int count = unitchunks(start, lambdasetup.dsx, lambdasetup.dtx, sv, tv, uv, vv, units);
    chunkinputs8(start[LANE_Q], lambdasetup.dq, 0, 4 * groups, wv, units, count);
    const size_t row = size_t(y) * size_t(rast.width) + size_t(xa);
    uint16_t* out = rast.colour[rast.order[1]].data() + row;
    uint16_t* zbuffer = rast.depth.data() + row;
    alignas(32) int32_t keeps[CHUNK], depths[CHUNK];
    alignas(32) uint32_t texels[CHUNK];
    bool live[CHUNK / 4];
    bool any = false;
    depthpairs(wv, zbuffer, groups, n, keeps, depths, live, &any);
    if (!any) return;
    const ChunkInputs inputs{wv, {sv[0], sv[1]}, {tv[0], tv[1]}, {uv[0], uv[1]}, {vv[0], vv[1]}, &lambdasetup};
    chunktexture(inputs, live, groups, texels);
    const uint32_t flatargb = argbof(colour);
    drawpairs<true, FOG, BLEND>(out, zbuffer, wv, xa, DITHERLANES.lanes[y & 3], tri.flat, flatargb, colour, tri.colourstep,
                                keeps, depths, texels, live, groups);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Whether shortspan takes a draw's spans of at most sixteen pixels: chunkspan's draws whose unit 0
// alone is sampled, bilinear from one level, as sample16 takes it.
bool shortspans() {
    const Pipeline& p = pipe;
    const Sampler& s = p.units[0];
    return wide16 && p.unit0passes && p.sample0 && !p.lambda0 && sixteenwide(s) && s.magbilinear &&
           (s.format == FMT_WORDS || s.levels[s.first].wmask != 0);
}

// The texel positions (1/256 texels) of a coordinate a0 + k × da before the division by q, at the
// pixels k of w: chunkinputs16's operations (a0 by lane).
RAST_AVX512 inline __m512i spanposition16(__m512 a0, float da, __m512 k, __m512 w, __m512 scale) {
    return positionof16(_mm512_mul_ps(_mm512_add_ps(a0, _mm512_mul_ps(k, _mm512_set1_ps(da))), w), scale);
}

// A start value of each row by lane: rows of sixteen lanes / ROWS, the first row's in the lowest.
template <int ROWS>
RAST_AVX512 inline __m512 bylanes(const float (*start)[LANE_T1 + 1], int k) {
    if constexpr (ROWS == 1) return _mm512_set1_ps(start[0][k]);
    if constexpr (ROWS == 2) return _mm512_mask_blend_ps(0xFF00, _mm512_set1_ps(start[0][k]), _mm512_set1_ps(start[1][k]));
    const __m128 four = _mm_setr_ps(start[0][k], start[1][k], start[2][k], start[3][k]);
    return _mm512_permutexvar_ps(_mm512_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3), _mm512_castps128_ps512(four));
}

// The stored depths of the lanes given of ROWS rows (each row's from its own place in the buffer),
// in sixteen 16-bit lanes as bylanes places the rows.
template <int ROWS>
RAST_AVX512 inline __m256i storedrows(__mmask16 lanes, uint16_t* const* zbuffer) {
    if constexpr (ROWS == 1) return _mm256_maskz_loadu_epi16(lanes, zbuffer[0]);
    __m128i half[2];
    for (int h = 0; h < 2; h++) {
        const __mmask8 m = __mmask8(lanes >> (8 * h));
        half[h] = ROWS == 2 ? _mm_maskz_loadu_epi16(m, zbuffer[h])
                            : _mm_unpacklo_epi64(_mm_maskz_loadu_epi16(m & 0x0F, zbuffer[2 * h]),
                                                 _mm_maskz_loadu_epi16(m >> 4, zbuffer[2 * h + 1]));
    }
    return _mm256_inserti128_si256(_mm256_castsi128_si256(half[0]), half[1], 1);
}

// Sixteen lanes of ROWS rows into a row's array of eight lanes from 8 × r: rows of four spread with
// four zeros after each, else as they are.
template <int ROWS>
RAST_AVX512 inline void putrows(void* to, __m512i v) {
    if constexpr (ROWS == 4) {
        const __m512i upper = _mm512_shuffle_i64x2(v, v, _MM_SHUFFLE(3, 2, 3, 2));
        _mm512_store_si512(to, _mm512_maskz_expand_epi32(0x0F0F, v));
        _mm512_store_si512(static_cast<int32_t*>(to) + 16, _mm512_maskz_expand_epi32(0x0F0F, upper));
    } else {
        _mm512_store_si512(to, v);
    }
}

// chunkspan for a span of at most sixteen pixels of a draw that shortspans takes (ROWS 1), or for
// the spans of ROWS neighbouring rows from y of at most 16 / ROWS pixels each (2 or 4 rows, row r's
// pixels in lanes 16 / ROWS × r on): w, s, t, the texel positions, the depths and the depth test of
// the sixteen lanes in registers (the same operations as chunkinputs16 and depthpairs, each lane's
// from its own row's start), the texels read for the pixels that pass alone, then drawpairs a row
// at a time on eight lanes (a row of four followed by four left out). The short rows of a small
// triangle thus share one pass of the sixteen lanes.
template <bool FOG, bool BLEND, int ROWS>
RAST_AVX512 void shortrows(const Triangle& tri, int32_t y, const int32_t* xa, const int32_t* xb) {
    constexpr int WIDTH = 16 / ROWS;
    const Pipeline& p = pipe;
    alignas(16) float start[ROWS][LANE_T1 + 1] = {};
    for (int r = 0; r < ROWS; r++) spanstart(tri, double(xa[r]) + 0.5, double(y + r) + 0.5, true, start[r]);
    const LambdaSetup& l = tri.gradients;
    __mmask16 lanes = 0;
    for (int r = 0; r < ROWS; r++) lanes |= __mmask16(((1u << (xb[r] - xa[r] + 1)) - 1) << (WIDTH * r));
    const __m512 k = _mm512_cvtepi32_ps(_mm512_and_si512(lanes16(), _mm512_set1_epi32(WIDTH - 1)));
    const __m512 w = _mm512_div_ps(_mm512_set1_ps(1.0f), _mm512_add_ps(bylanes<ROWS>(start, LANE_Q), _mm512_mul_ps(k, _mm512_set1_ps(l.dq))));
    uint16_t* out[ROWS];
    uint16_t* zbuffer[ROWS];
    for (int r = 0; r < ROWS; r++) {
        const size_t row = size_t(y + r) * size_t(rast.width) + size_t(xa[r]);
        out[r] = rast.colour[rast.order[1]].data() + row;
        zbuffer[r] = rast.depth.data() + row;
    }
    const __m512i z = wcode16(w, rast.depthbias);
    __mmask16 keep = lanes;
    if (p.depthtest) keep = compare16(rast.depthfunction, keep, z, _mm512_cvtepu16_epi32(storedrows<ROWS>(lanes, zbuffer)));
    if (keep == 0) return;
    const Sampler& s = p.units[0];
    const Level& level = s.levels[s.first];
    const __m512 scale = _mm512_set1_ps(level.scale);
    const __m512i texels = fetch16(s, level, spanposition16(bylanes<ROWS>(start, LANE_S0), l.dsx[0], k, w, scale),
                                   spanposition16(bylanes<ROWS>(start, LANE_T0), l.dtx[0], k, w, scale), keep, true);
    // The colour stage's inputs as a chunk's arrays hold them, a row's eight lanes from 8 × r (rows
    // of four spread to eight, the four after them left out).
    constexpr int LANES = ROWS == 4 ? 32 : 16;
    alignas(64) int32_t keeps[LANES], depths[LANES];
    alignas(64) uint32_t sampled[LANES];
    alignas(64) float wv[LANES];
    putrows<ROWS>(keeps, _mm512_movm_epi32(keep));
    putrows<ROWS>(depths, z);
    putrows<ROWS>(sampled, texels);
    if constexpr (FOG) putrows<ROWS>(wv, _mm512_castps_si512(w));
    for (int r = 0; r < ROWS; r++) {
        const int at = 8 * r;
        const uint32_t row = uint32_t(keep) >> (WIDTH * r);
        const bool live[4] = {(row & 0x000F) != 0, WIDTH > 4 && (row & 0x00F0) != 0, WIDTH > 8 && (row & 0x0F00) != 0,
                              WIDTH > 8 && (row & 0xF000) != 0};
        if (ROWS > 1 && !live[0] && !live[1]) continue;
        uint32_t colour[4];
        spancolour(tri, double(xa[r]) + 0.5, double(y + r) + 0.5, colour);
        const uint32_t flatargb = argbof(colour);
        drawpairs<true, FOG, BLEND>(out[r], zbuffer[r], wv + at, xa[r], DITHERLANES.lanes[(y + r) & 3], tri.flat, flatargb,
                                    colour, tri.colourstep, keeps + at, depths + at, sampled + at, live,
                                    ROWS == 1 && xb[0] - xa[0] >= 8 ? 4 : 2);
    }
}

template <bool FOG, bool BLEND>
RAST_AVX512 void shortspan(const Triangle& tri, int32_t y, int32_t xa, int32_t xb) {
    shortrows<FOG, BLEND, 1>(tri, y, &xa, &xb);
}
#pragma GCC diagnostic pop

using SpanFunction = void (*)(const Triangle&, int32_t, int32_t, int32_t);

template <bool TEXTURE, bool DEPTH, bool FOG, bool BLEND>
constexpr SpanFunction spanfor() {
    return &drawspan<TEXTURE, TEXTURE || DEPTH || FOG, DEPTH, FOG, BLEND>;
}

// Indexed by texture | w buffer << 1 | fog << 2 | blend << 3.
constexpr SpanFunction SPANS[16] = {
    spanfor<false, false, false, false>(), spanfor<true, false, false, false>(),
    spanfor<false, true, false, false>(),  spanfor<true, true, false, false>(),
    spanfor<false, false, true, false>(),  spanfor<true, false, true, false>(),
    spanfor<false, true, true, false>(),   spanfor<true, true, true, false>(),
    spanfor<false, false, false, true>(),  spanfor<true, false, false, true>(),
    spanfor<false, true, false, true>(),   spanfor<true, true, false, true>(),
    spanfor<false, false, true, true>(),   spanfor<true, false, true, true>(),
    spanfor<false, true, true, true>(),    spanfor<true, true, true, true>()};

// chunkspan for the draws of SPANS indexed as there with texture and w buffer set, else none.
constexpr SpanFunction CHUNKSPANS[16] = {nullptr, nullptr, nullptr, chunkspan<false, false>,
                                         nullptr, nullptr, nullptr, chunkspan<true, false>,
                                         nullptr, nullptr, nullptr, chunkspan<false, true>,
                                         nullptr, nullptr, nullptr, chunkspan<true, true>};

// shortspan for the draws of SPANS indexed as there with texture and w buffer set, else none.
constexpr SpanFunction SHORTSPANS[16] = {nullptr, nullptr, nullptr, shortspan<false, false>,
                                         nullptr, nullptr, nullptr, shortspan<true, false>,
                                         nullptr, nullptr, nullptr, shortspan<false, true>,
                                         nullptr, nullptr, nullptr, shortspan<true, true>};

// shortrows of ROWS rows for the draws that SHORTSPANS has.
using RowsFunction = void (*)(const Triangle&, int32_t, const int32_t*, const int32_t*);
template <int ROWS>
constexpr std::array<RowsFunction, 16> SHORTROWS = {nullptr, nullptr, nullptr, shortrows<false, false, ROWS>,
                                                    nullptr, nullptr, nullptr, shortrows<true, false, ROWS>,
                                                    nullptr, nullptr, nullptr, shortrows<false, true, ROWS>,
                                                    nullptr, nullptr, nullptr, shortrows<true, true, ROWS>};

SpanFunction spanfunction = SPANS[0];
SpanFunction spanopaque = SPANS[0];  // spanfunction without the blend
SpanFunction spanfogged = SPANS[0];  // spanfunction without the texture (and the blend)
SpanFunction chunkfunction = nullptr;  // spans of at most one chunk of spanfunction, if any
SpanFunction chunkopaque = nullptr;    // and of spanopaque
SpanFunction shortfunction = nullptr;  // spans of at most sixteen pixels of spanfunction, if any
SpanFunction shortopaque = nullptr;    // and of spanopaque
RowsFunction pairfunction = nullptr;   // two rows of at most eight pixels of shortfunction's draws
RowsFunction pairopaque = nullptr;     // and of shortopaque's
RowsFunction quadfunction = nullptr;   // four rows of at most four pixels of shortfunction's draws
RowsFunction quadopaque = nullptr;     // and of shortopaque's
bool onepixel = false;
bool shortcuts = true;

// What every attribute plane of a triangle shares: the vertices' offsets from vertex 0 and the
// area, each in both lanes.
struct PlaneGeometry {
    __m128d x1, x2, y1, y2, area;  // x1 − x0, x2 − x0, y1 − y0, y2 − y0
};

PlaneGeometry planegeometry(const Vertex* v, double area) {
    return {_mm_set1_pd(v[1].x - v[0].x), _mm_set1_pd(v[2].x - v[0].x), _mm_set1_pd(v[1].y - v[0].y),
            _mm_set1_pd(v[2].y - v[0].y), _mm_set1_pd(area)};
}

// Planes k and k + 1 of tri from their values at the vertices (a0, a1, a2: a lane each), the lanes
// where keep is clear zero: base a0, dx = ((a1 − a0)(y2 − y0) − (a2 − a0)(y1 − y0)) / area and
// dy = ((a2 − a0)(x1 − x0) − (a1 − a0)(x2 − x0)) / area (a zero over the positive area stays that zero).
void planepair(const PlaneGeometry& g, __m128d a0, __m128d a1, __m128d a2, __m128d keep, Triangle* tri, int k) {
    const __m128d d1 = _mm_sub_pd(a1, a0), d2 = _mm_sub_pd(a2, a0);
    const __m128d dx = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d1, g.y2), _mm_mul_pd(d2, g.y1)), g.area);
    const __m128d dy = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d2, g.x1), _mm_mul_pd(d1, g.x2)), g.area);
    _mm_store_pd(tri->base + k, _mm_and_pd(a0, keep));
    _mm_store_pd(tri->dx + k, _mm_and_pd(dx, keep));
    _mm_store_pd(tri->dy + k, _mm_and_pd(dy, keep));
}

void zeropair(Triangle* tri, int k) {
    _mm_store_pd(tri->base + k, _mm_setzero_pd());
    _mm_store_pd(tri->dx + k, _mm_setzero_pd());
    _mm_store_pd(tri->dy + k, _mm_setzero_pd());
}

// Two values of a vertex side by side, as doubles.
inline __m128d pairof(float low, float high) { return _mm_set_pd(double(high), double(low)); }
inline __m128d lanemask(bool low, bool high) { return _mm_castsi128_pd(_mm_set_epi64x(high ? -1 : 0, low ? -1 : 0)); }

// Whether every pixel of the triangle gets fog weight 255. A pixel's q is the plane's value at its
// centre (a mean of the vertices' q) with rounding errors far below 2^-8 of the largest q, so the
// pixels' w are at least 1 / (largest q × (1 + 2^-8)); the fog weights are 255 from that w on, and
// the smallest q stays well above zero.
bool fogcovers(const Vertex* v) {
    const double qmin = std::min({double(v[0].q), double(v[1].q), double(v[2].q)});
    const double qmax = std::max({double(v[0].q), double(v[1].q), double(v[2].q)});
    if (!(qmin > qmax * 0x1p-6)) return false;
    const double wlow = 1.0 / (qmax * (1.0 + 0x1p-8));
    float w = float(wlow);
    if (double(w) > wlow) w = std::nextafter(w, 0.0f);
    return fogindex(w) >= fogweights.fullfrom;
}

}  // namespace

int32_t rast_fogweight(float w) {
    preparefog(rast.fogtable);
    return fogweight(w);
}

void rast_onepixel(bool on) { onepixel = on; }
bool rast_wide(bool on) {
    wide = on && hasavx2;
    return wide;
}
bool rast_wide16(bool on) {
    wide16 = on && hasavx512;
    return wide16;
}
void rast_shortcuts(bool on) { shortcuts = on; }

void rast_preparedraw() {
    Pipeline& p = pipe;
    const RastCombine& cc = rast.colourcombine;
    const RastCombine& ac = rast.alphacombine;
    p.texture = (cc.other == RAST_OTHER_TEXTURE && usesother(cc.function)) ||
                (ac.other == RAST_OTHER_TEXTURE && usesother(ac.function)) ||
                (rast.chromaon && cc.other == RAST_OTHER_TEXTURE);
    const RastUnit& u0 = rast.units[0];
    const RastUnit& u1 = rast.units[1];
    bool upper = rast.facts.texunits >= 2 && (usesother(u0.rgbfunction) || usesother(u0.alphafunction));
    p.upper = upper;
    p.otherconstant = cc.other == RAST_OTHER_CONSTANT;
    p.othertexture = cc.other == RAST_OTHER_TEXTURE;
    p.sample0 = p.texture && (useslocal(u0.rgbfunction, u0.rgbfactor) || useslocal(u0.alphafunction, u0.alphafactor));
    p.sample1 = p.texture && upper &&
                (useslocal(u1.rgbfunction, u1.rgbfactor) || useslocal(u1.alphafunction, u1.alphafactor));
    p.unit0passes = u0.rgbfunction == RAST_FUNC_LOCAL && u0.alphafunction == RAST_FUNC_LOCAL && !u0.rgbinvert &&
                    !u0.alphainvert;
    const bool upperpasses = u1.rgbfunction == RAST_FUNC_LOCAL && u1.alphafunction == RAST_FUNC_LOCAL &&
                             !u1.rgbinvert && !u1.alphainvert;
    const bool alphalocal = u0.alphafunction == RAST_FUNC_LOCAL && !u0.alphainvert && !u0.rgbinvert;
    p.unit0kind = UNIT0_GENERIC;
    p.unit0inverse = u0.rgbfactor == RAST_FACTOR_ONE + RAST_FACTOR_LODFRACTION;
    if (upperpasses && alphalocal && u0.rgbfunction == RAST_FUNC_SCALE_OTHER_ADD_LOCAL &&
        u0.rgbfactor == RAST_FACTOR_DETAIL)
        p.unit0kind = UNIT0_DETAIL;
    if (upperpasses && alphalocal && u0.rgbfunction == RAST_FUNC_BLEND_OTHER_LOCAL &&
        (u0.rgbfactor == RAST_FACTOR_LODFRACTION || p.unit0inverse))
        p.unit0kind = UNIT0_LODBLEND;
    prepareunit(0, &p.units[0]);
    prepareunit(1, &p.units[1]);
    p.lambda0 = p.sample0 && p.units[0].needlambda;
    p.lambda1 = p.sample1 && p.units[1].needlambda;
    if (!p.unit0passes && p.texture) {
        // Detail and LOD fraction factors read both units' lambdas even where nothing is sampled.
        p.lambda0 = p.lambda0 || (!p.units[0].white && p.units[0].needlambda);
        p.lambda1 = p.lambda1 || (upper && !p.units[1].white && p.units[1].needlambda);
        p.sample0 = p.sample0 || p.lambda0;
        p.sample1 = p.sample1 || p.lambda1;
    }
    // The P8 chains that are sampled are read from their decoded copies.
    if (p.sample0) usewords(0, &p.units[0], nullptr);
    if (p.sample1) usewords(1, &p.units[1], p.units[0].words);

    bool vertexonly = cc.function == RAST_FUNC_LOCAL && cc.local == RAST_LOCAL_VERTEX && !cc.invert &&
                      ac.function == RAST_FUNC_LOCAL && ac.local == RAST_LOCAL_VERTEX && !ac.invert;
    bool modulate = cc.function == RAST_FUNC_SCALE_OTHER && cc.factor == RAST_FACTOR_LOCAL &&
                    cc.local == RAST_LOCAL_VERTEX && cc.other == RAST_OTHER_TEXTURE && !cc.invert &&
                    ac.function == RAST_FUNC_SCALE_OTHER && ac.factor == RAST_FACTOR_LOCAL &&
                    ac.local == RAST_LOCAL_VERTEX && ac.other == RAST_OTHER_TEXTURE && !ac.invert;
    p.path = vertexonly ? PATH_VERTEX : modulate ? PATH_TEXTURE_X_VERTEX : PATH_GENERIC;

    p.depthbuffer = rast.depthmode == RAST_DEPTH_W || rast.depthmode == RAST_DEPTH_Z;
    p.zlinear = rast.depthmode == RAST_DEPTH_Z;
    p.depthtest = p.depthbuffer && rast.depthfunction != RAST_CMP_ALWAYS;
    p.depthwrite = p.depthbuffer && rast.depthmask;
    p.fog = rast.fogmode == RAST_FOG_TABLE;
    if (p.fog) preparefog(rast.fogtable);
    p.blendsource = blendcode(rast.blendsource, true);
    p.blenddest = blendcode(rast.blenddest, false);
    p.blend = !(p.blendsource == 2 && p.blenddest == 0);
    p.alphatest = rast.alphafunction != RAST_CMP_ALWAYS;
    p.chroma = rast.chromaon != 0;
    p.colourwrite = rast.colourmask != 0;
    p.dither = rast.dither == RAST_DITHER_4X4;
    p.needw = p.texture || p.depthbuffer || p.fog;
    // Four at a time for the common draws: vertex colour or texture times vertex colour from one
    // level of unit 0, and a blend whose two factors never sum past one.
    auto factormax = [](int32_t code, int32_t a) { return code == 0 ? 0 : code == 1 ? a : code == 2 ? 255 : 255 - a; };
    bool meanblend = !p.blend || (factormax(p.blendsource, 0) + factormax(p.blenddest, 0) <= 255 &&
                                  factormax(p.blendsource, 255) + factormax(p.blenddest, 255) <= 255);
    bool onelevel = !p.texture || p.unit0passes || p.unit0kind != UNIT0_GENERIC;
    p.fast = (p.path == PATH_VERTEX || p.path == PATH_TEXTURE_X_VERTEX) && p.colourwrite &&
             meanblend && onelevel && !onepixel;
    p.logtable = log2table().data();
    p.dithertables = &dithertables();
    const int32_t span = (p.texture ? 1 : 0) | (p.depthbuffer ? 2 : 0) | (p.fog ? 4 : 0) | (p.blend ? 8 : 0);
    spanfunction = SPANS[span];
    spanopaque = SPANS[span & ~8];
    spanfogged = SPANS[span & ~9];
    // The sampled alpha is unit 0's in both fast texture paths (the split-level and detail combines
    // keep its alpha); it is 255 for white, colour-only formats and a palette of opaque entries.
    const Sampler& s0 = p.units[0];
    // A P8 chain under a palette with clear entries is opaque when none of its texels is one.
    const RastUnit& unit0 = rast.units[0];
    const bool unit0opaque = s0.white || s0.format == RAST_FMT_RGB565 || s0.format == RAST_FMT_RGB332 ||
                             (s0.p8 && (rast.paletteopaque || (p.blend && s0.words &&
                                                               rast_decodedopaque(s0.words, unit0.evenodd, &unit0.info))));
    p.opaquesource = shortcuts && (p.path == PATH_VERTEX ||
                                   (p.path == PATH_TEXTURE_X_VERTEX && p.texture &&
                                    (p.unit0passes || p.unit0kind != UNIT0_GENERIC) && unit0opaque));
    // Source factor 1 and destination factor 0 at alpha 255: (c × 255 + 127) / 255 is c.
    p.blendopaque = p.blend && (p.blendsource == 1 || p.blendsource == 2) && (p.blenddest == 0 || p.blenddest == 3);
    p.groupopaque = shortcuts && p.blendopaque;
    // Fog of weight 255 gives (c × 0 + fog × 255 + 127) / 255, the fog colour whatever c is.
    p.fogcovers = shortcuts && p.fog && p.texture && p.path == PATH_TEXTURE_X_VERTEX && !p.chroma && !p.alphatest;
    p.pairs = wide && p.path == PATH_TEXTURE_X_VERTEX;
    auto eightwide = [](const Sampler& sampler) {
        return !sampler.white && (sampler.format == FMT_WORDS || sampler.format == RAST_FMT_RGB565);
    };
    p.detailwide = wide && p.unit0kind == UNIT0_DETAIL && !p.unit0passes && p.upper && p.sample0 && p.sample1 &&
                   eightwide(p.units[0]) && eightwide(p.units[1]);
    p.fogspan = wide && p.fast && !p.zlinear;
    const bool chunks = p.fast && p.pairs && !p.zlinear;
    chunkfunction = chunks ? CHUNKSPANS[span] : nullptr;
    chunkopaque = chunks ? CHUNKSPANS[span & ~8] : nullptr;
    const bool shorts = chunks && shortspans();
    shortfunction = shorts ? SHORTSPANS[span] : nullptr;
    shortopaque = shorts ? SHORTSPANS[span & ~8] : nullptr;
    pairfunction = shorts ? SHORTROWS<2>[span] : nullptr;
    pairopaque = shorts ? SHORTROWS<2>[span & ~8] : nullptr;
    quadfunction = shorts ? SHORTROWS<4>[span] : nullptr;
    quadopaque = shorts ? SHORTROWS<4>[span & ~8] : nullptr;
}

void rast_triangle(const uint8_t* a, const uint8_t* b, const uint8_t* c, RastBand band) {
    Vertex v[3];
    const RastLayoutEntry* layout = rast.layout;
    if (!rast_readvertex(layout, a, &v[0]) || !rast_readvertex(layout, b, &v[1]) || !rast_readvertex(layout, c, &v[2])) return;
    int64_t area = (v[1].sx - v[0].sx) * (v[2].sy - v[0].sy) - (v[1].sy - v[0].sy) * (v[2].sx - v[0].sx);
    if (area == 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        area = -area;
    }
    // Pixels whose centres (16 px + 8) lie within the bounds, cut to the buffer, and the edges.
    const int64_t sx[3] = {v[0].sx, v[1].sx, v[2].sx}, sy[3] = {v[0].sy, v[1].sy, v[2].sy};
    RastEdges edges;
    if (!rast_edgesetup(sx, sy, rast.width, rast.height, &edges)) return;
    int64_t y0 = edges.y0, y1 = edges.y1;
    const int64_t x0 = edges.x0;
    if (y0 < rast_rows.first) {
        y0 = rast_rows.first;
        if (y0 > y1) return;
        rast_edgeseek(&edges, y0);
    }
    y1 = std::min<int64_t>(y1, rast_rows.last);
    if (y0 > y1) return;
    // Only the rows of this thread's blocks: the first of them at or below y0. The edges are sought
    // there exactly, so every row is drawn as one thread draws it.
    int64_t drawblock = 0;
    if (band.count > 1) {
        const int64_t block = y0 >> RAST_BANDSHIFT;
        const int64_t ahead = ((band.index - block) % band.count + band.count) % band.count;
        if (ahead > 0) y0 = (block + ahead) << RAST_BANDSHIFT;
        if (y0 > y1) return;
        drawblock = y0 >> RAST_BANDSHIFT;
        if (y0 != edges.y0) rast_edgeseek(&edges, y0);
    }

    Triangle tri;
    tri.x0 = v[0].x;
    tri.y0 = v[0].y;
    const PlaneGeometry geometry = planegeometry(v, double(area) / double(SUB * SUB));
    // One colour at every vertex (most draws): its planes have no gradient, and every pixel's value
    // is the base as with the gradients of zero that plane gives: no steps, one constant colour.
    const bool onecolour = v[0].argb == v[1].argb && v[0].argb == v[2].argb;
    if (onecolour) {
        for (int c = 0; c < 4; c++) {
            const uint32_t channel = (v[0].argb >> (8 * c)) & 255;
            tri.base[LANE_B + c] = double(channel);
            tri.dx[LANE_B + c] = tri.dy[LANE_B + c] = 0.0;
            tri.colourstep[c] = 0;
            tri.constantcolour[c] = channel << 16;
        }
        std::memset(tri.steps4, 0, sizeof tri.steps4);
        tri.flat = true;
        tri.constant = true;
    } else {
        auto channels = [](uint32_t argb, int shift) {
            return _mm_set_pd(double((argb >> (shift + 8)) & 255), double((argb >> shift) & 255));
        };
        const __m128d all = lanemask(true, true);
        for (int ch = 0; ch < 4; ch += 2)
            planepair(geometry, channels(v[0].argb, 8 * ch), channels(v[1].argb, 8 * ch), channels(v[2].argb, 8 * ch), all,
                      &tri, LANE_B + ch);
        for (int c = 0; c < 4; c++) {
            tri.colourstep[c] = uint32_t(int32_t(toint(tri.dx[LANE_B + c] * 65536.0, 1073741824.0)));
            for (int k = 0; k < 4; k++) tri.steps4[4 * c + k] = uint32_t(k) * tri.colourstep[c];
        }
        tri.flat = (tri.colourstep[0] | tri.colourstep[1] | tri.colourstep[2] | tri.colourstep[3]) == 0;
        // Planes with no gradient give their base value everywhere.
        tri.constant = true;
        for (int c = 0; c < 4; c++) {
            tri.constant = tri.constant && tri.dx[LANE_B + c] == 0.0 && tri.dy[LANE_B + c] == 0.0;
            tri.constantcolour[c] = uint32_t(int32_t(toint(tri.base[LANE_B + c] * 65536.0, 1073741824.0)));
        }
    }
    const Pipeline& p = pipe;
    // The planes a draw does not use are zero.
    planepair(geometry, pairof(v[0].q, v[0].z), pairof(v[1].q, v[1].z), pairof(v[2].q, v[2].z), lanemask(p.needw, p.zlinear),
              &tri, LANE_Q);
    const bool st0 = p.texture && p.sample0, st1 = p.texture && p.sample1;
    if (st0) planepair(geometry, pairof(v[0].s0, v[0].t0), pairof(v[1].s0, v[1].t0), pairof(v[2].s0, v[2].t0), lanemask(true, true),
                       &tri, LANE_S0);
    else zeropair(&tri, LANE_S0);
    if (st1) planepair(geometry, pairof(v[0].s1, v[0].t1), pairof(v[1].s1, v[1].t1), pairof(v[2].s1, v[2].t1), lanemask(true, true),
                       &tri, LANE_S1);
    else zeropair(&tri, LANE_S1);
    tri.gradients = {{float(tri.dx[LANE_S0]), float(tri.dx[LANE_S1])}, {float(tri.dx[LANE_T0]), float(tri.dx[LANE_T1])},
                     {float(tri.dy[LANE_S0]), float(tri.dy[LANE_S1])}, {float(tri.dy[LANE_T0]), float(tri.dy[LANE_T1])},
                     float(tri.dx[LANE_Q]), float(tri.dy[LANE_Q])};


    // Per triangle: leave out the blend where the source is opaque, and the texture where fog
    // covers every pixel.
    SpanFunction span = spanfunction, spanchunk = chunkfunction, spanshort = shortfunction;
    RowsFunction spanpair = pairfunction, spanquad = quadfunction;
    bool opaque = p.blend && p.blendopaque && p.opaquesource && (v[0].argb & v[1].argb & v[2].argb) >> 24 == 255;
    if (opaque) span = spanopaque, spanchunk = chunkopaque, spanshort = shortopaque, spanpair = pairopaque, spanquad = quadopaque;
    if (p.fogcovers && (!p.blend || opaque) && fogcovers(v))
        span = p.fogspan ? fogspan : spanfogged, spanchunk = nullptr, spanshort = nullptr, spanpair = nullptr, spanquad = nullptr;
    // Where one thread draws every row, neighbouring short rows go together: four of at most four
    // pixels, or two of at most eight.
    if (band.count > 1) spanpair = spanquad = nullptr;
    // Spans of at most one chunk with room in the row for their pixels rounded up to eight (fits)
    // take chunkspan where there is one.
    const int64_t room = spanchunk ? rast.width - x0 : 0;  // the row's pixels from x0 on

    // The rows a few ahead are fetched into the cache while this one is drawn: small triangles
    // touch each row's lines of the colour and depth buffers once, and would wait for every one.
    uint16_t* const colourbuffer = rast.colour[rast.order[1]].data();
    uint16_t* const depthbuffer = rast.depth.data();
    constexpr int64_t AHEAD = 2;
    auto prefetch = [&](int64_t y, int64_t lo, int64_t hi) __attribute__((always_inline)) {
        if (y + AHEAD > y1) return;
        const size_t first = size_t(y + AHEAD) * size_t(rast.width) + size_t(x0 + lo), last = first + size_t(hi - lo);
        __builtin_prefetch(colourbuffer + first, 1);
        __builtin_prefetch(colourbuffer + last, 1);
        if (p.depthbuffer) {
            __builtin_prefetch(depthbuffer + first, 1);
            __builtin_prefetch(depthbuffer + last, 1);
        }
    };
    auto fits = [&](int64_t lo, int64_t hi) { return hi - lo < CHUNK && lo + ((hi - lo + 8) & ~7) <= room; };
    // The spans of the rows after y already read (to see whether they go with row y), the next first.
    int64_t ahead[3][2];
    int aheadcount = 0;
    auto peek = [&](int i, int64_t most) {
        for (; aheadcount <= i; aheadcount++) rast_edgerow(&edges, &ahead[aheadcount][0], &ahead[aheadcount][1]);
        const int64_t lo = ahead[i][0], hi = ahead[i][1];
        return lo <= hi && hi - lo < most && fits(lo, hi);
    };
    auto drop = [&](int n) {
        for (int i = n; i < aheadcount; i++) ahead[i - n][0] = ahead[i][0], ahead[i - n][1] = ahead[i][1];
        aheadcount -= n;
    };
    for (int64_t y = y0; y <= y1; y++) {
        if (band.count > 1 && (y >> RAST_BANDSHIFT) != drawblock) {
            // Past this thread's block: on to its next one.
            drawblock += band.count;
            y = drawblock << RAST_BANDSHIFT;
            if (y > y1) break;
            rast_edgeseek(&edges, y);
        }
        int64_t lo, hi;
        if (aheadcount > 0) {
            lo = ahead[0][0], hi = ahead[0][1];
            drop(1);
        } else {
            rast_edgerow(&edges, &lo, &hi);
        }
        if (lo > hi) continue;
        if (spanpair && hi - lo < 8 && fits(lo, hi) && y < y1) {
            int rows = 1;
            if (spanquad && hi - lo < 4 && y + 3 <= y1 && peek(0, 4) && peek(1, 4) && peek(2, 4)) rows = 4;
            else if (peek(0, 8)) rows = 2;
            if (rows > 1) {
                int32_t xa[4] = {int32_t(x0 + lo)}, xb[4] = {int32_t(x0 + hi)};
                prefetch(y, lo, hi);
                for (int r = 1; r < rows; r++) {
                    xa[r] = int32_t(x0 + ahead[r - 1][0]), xb[r] = int32_t(x0 + ahead[r - 1][1]);
                    prefetch(y + r, ahead[r - 1][0], ahead[r - 1][1]);
                }
                (rows == 4 ? spanquad : spanpair)(tri, int32_t(y), xa, xb);
                drop(rows - 1);
                y += rows - 1;
                continue;
            }
        }
        prefetch(y, lo, hi);
        if (fits(lo, hi)) {
            (hi - lo < 16 && spanshort ? spanshort : spanchunk)(tri, int32_t(y), int32_t(x0 + lo), int32_t(x0 + hi));
            continue;
        }
        span(tri, int32_t(y), int32_t(x0 + lo), int32_t(x0 + hi));
    }
}
