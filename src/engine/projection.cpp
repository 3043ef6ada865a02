/*
 * Maps scene points to camera space, projects them onto the viewport, and cuts polygons and
 * segments at the near plane. Fixed-point input ends in project or screenpoint, while float input
 * goes straight through the back end. Projection leaves a clip code on each point, and the
 * clippers decide by it: an unusable point rejects the whole shape, and a point behind is replaced
 * by edge crossings. The near plane is shared state, read when points are coded and again when
 * edges are cut, so it must not change between those two steps.
 */
#include "engine/projection.h"

#include "engine/divide.h"
#include "engine/fixmath.h"
#include "engine/fixmatrix.h"
#include "engine/mathops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// These start values are what PROJ_setnear(0, 0.0f) would store. This copy is only handed back by
// PROJ_getnear; the calculations below use nearfixed and nearfloat instead.
ProjNear nearplane = {0, 0, 65536, 0.0f, 0.0f};
// The planes the tests and divisions use: never at or behind the eye, so a point at z <= 0 always
// counts as behind and nothing divides by a zero depth.
int32_t nearfixed = 1;
float nearfloat = 1.0f / 65536.0f;

constexpr int32_t SIDELIMIT = 0x10000000;       // 4096 units: beyond this a point is too far aside
constexpr int32_t CLIPLIMIT = 0x8000000;        // polygon intersections beyond this are rejected
constexpr int64_t MINDENOMINATOR = 0x20000;     // 2.0: the least depth step an intersection divides by
constexpr int32_t MARGIN = 40;                  // pixels beyond the screen before a polygon is rejected
constexpr int BATCH = 64;                       // points mapped per back-end call

int32_t saturate(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

int64_t magnitude(int32_t value) { return std::llabs(static_cast<int64_t>(value)); }

// k = s * 2^32 / z (16.16) for z >= 1.
int64_t projfactor(int32_t z) { return (static_cast<int64_t>(MATH_view().scale) << 32) / z; }

// centre + (k * c) >> 16; false when it does not fit in 32 bits.
bool screencoord(int64_t k, int32_t c, int32_t extent, int32_t& out) {
    int64_t product;
    // Near the eye the product can exceed 64 bits: scale 256 at z = 1 gives k = 2^40, and a c of
    // 2^28 would need 2^68. The checked multiply turns that into a failure instead of a wrapped
    // position.
    if (__builtin_mul_overflow(k, static_cast<int64_t>(c), &product)) return false;
    // Multiplying by 32768 gives half the extent in 16.16, so a width of 640 puts the centre at
    // 320.0.
    int64_t value = static_cast<int64_t>(extent) * 32768 + (product >> 16);
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// The same, saturating instead of failing.
int32_t screencoordsat(int64_t k, int32_t c, int32_t extent) {
    int32_t out;
    if (screencoord(k, c, extent, out)) return out;
    // A failure means the offset was huge, so its sign alone decides which end of the range the
    // point is pinned to.
    bool negative = (k < 0) != (c < 0);
    return negative ? INT32_MIN : INT32_MAX;
}

// Fills in everything but u and v. Camera values are stored for every code because intersect needs
// them for points behind, but sx and sy are only meaningful with PROJ_VISIBLE; on the other paths
// one or both keep their old contents.
void project(const int32_t cam[3], ProjPoint* out) {
    const ViewValues& view = MATH_view();
    out->x = cam[0];
    out->y = cam[1];
    out->z = cam[2];
    out->depth = cam[2];
    if (cam[2] < nearfixed) {
        out->code = PROJ_BEHIND;
        return;
    }
    // From a depth of scale units on, k is at most 1.0, so a screen offset is no larger than the
    // camera offset and the side limit is not needed. With scale 256 that starts at z = 256.0.
    bool deep = cam[2] >= static_cast<int64_t>(view.scale) * 65536;
    bool central = magnitude(cam[0]) <= SIDELIMIT && magnitude(cam[1]) <= SIDELIMIT;
    if (!deep && !central) {
        out->code = PROJ_UNUSABLE;
        return;
    }
    int64_t k = projfactor(cam[2]);
    bool fits = screencoord(k, cam[0], view.width, out->sx) && screencoord(k, cam[1], view.height, out->sy);
    out->code = fits ? PROJ_VISIBLE : PROJ_UNUSABLE;
}

// Rounds to the nearest 16.16 step instead of truncating, and pins values outside the 32-bit range
// to its ends.
int32_t tofixed(float value) { return saturate(std::llrint(static_cast<double>(value) * 65536.0)); }

// Maps points of 16.16 values to camera space in float through the back end: a copy of stack 1's
// top is turned into floats and put back afterwards.
template <typename Sink>
void mapfloat(const int32_t* points, int32_t count, Sink sink) {
    // The fixed matrix is saved before matrixtofloat changes the stack top and is loaded again
    // after the last batch. Leaving early without the reload would hand later fixed-point calls a
    // float matrix.
    int32_t saved[12];
    getmatrix(saved);
    matrixtofloat();
    float in[3 * BATCH], out[3 * BATCH];
    for (int32_t first = 0; first < count; first += BATCH) {
        int32_t n = std::min(BATCH, count - first);
        // The offset 3 * first picks up where the previous batch ended; 150 points run as 64, 64
        // and 22.
        for (int32_t i = 0; i < 3 * n; ++i) in[i] = static_cast<float>(points[3 * first + i]) / 65536.0f;
        mathbackend().FVecMulTrans(in, out, n);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t cam[3] = {tofixed(out[3 * i]), tofixed(out[3 * i + 1]), tofixed(out[3 * i + 2])};
            sink(first + i, cam);
        }
    }
    loadmatrix(saved);
}

// Maps points of 16.16 values to camera space: batches of at least floatfrom points in float, smaller
// ones one by one in fixed point.
template <typename Sink>
void mappoints(const int32_t* points, int32_t count, int32_t floatfrom, Sink sink) {
    // The threshold lets callers choose from which count the matrix conversion is used. Both paths
    // call sink once per point, in input order, with 16.16 camera values.
    if (count >= floatfrom) {
        mapfloat(points, count, sink);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        int32_t cam[3];
        transformpoint(&points[3 * i], cam);
        sink(i, cam);
    }
}

void screenpoint(const int32_t cam[3], ScreenVertex* out) {
    const ViewValues& view = MATH_view();
    out->depth = cam[2];
    // At z <= 1.0 a fixed marker position is stored instead of a code, since ScreenVertex has no
    // code field. It also keeps k at or below the scale in 16.16.
    if (cam[2] <= FIX_ONE) {
        out->sx = out->sy = -FIX_ONE;
        return;
    }
    int64_t k = projfactor(cam[2]);
    out->sx = screencoordsat(k, cam[0], view.width);
    out->sy = screencoordsat(k, cam[1], view.height);
}

}  // namespace

void PROJ_setnear(int32_t n, float nearf) {
    // A negative distance is treated as 0, and from 32768 units on the 16.16 form is pinned to the
    // largest 32-bit value.
    if (n < 0) n = 0;
    nearplane.units = n;
    nearplane.fixed = saturate(static_cast<int64_t>(n) * 65536);
    // Zero gets 65536 directly because there is nothing to divide by. For n = 4 the divisor is
    // 1024, the quotient 64 and the result 16384, which is 0.25.
    nearplane.reciprocal = n == 0 ? 65536 : DIV_sat64(65536, saturate(static_cast<int64_t>(n) * 256)) * 256;
    nearplane.nearf = nearf;
    nearplane.reciprocalf = nearf != 0.0f ? 1.0f / nearf : 0.0f;
    nearfixed = std::max(nearplane.fixed, 1);
    nearfloat = nearf > 1.0f / 65536.0f ? nearf : 1.0f / 65536.0f;
}

const ProjNear& PROJ_getnear() { return nearplane; }

void PROJ_points32(const int32_t* points, ProjPoint* out, int32_t count) {
    mappoints(points, count, 4, [out](int32_t i, const int32_t cam[3]) { project(cam, &out[i]); });
}

void PROJ_points16(const int16_t* points, ProjPoint* out, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        // Even the extremes fit: -32768 times 65536 is exactly the lowest 32-bit value, so
        // widening whole units to 16.16 cannot overflow.
        const int32_t p[3] = {points[3 * i] * FIX_ONE, points[3 * i + 1] * FIX_ONE, points[3 * i + 2] * FIX_ONE};
        int32_t cam[3];
        transformpoint(p, cam);
        project(cam, &out[i]);
    }
}

void PROJ_points(const int32_t* points, ScreenVertex* out, int32_t count) {
    mappoints(points, count, 2, [out](int32_t i, const int32_t cam[3]) { screenpoint(cam, &out[i]); });
}

void PROJ_pointsf(const float* points, ProjPointF* out, int32_t count) {
    const ViewValues& view = MATH_view();
    float cam[3 * BATCH];
    for (int32_t first = 0; first < count; first += BATCH) {
        int32_t n = std::min(BATCH, count - first);
        mathbackend().FVecMulTrans(points + 3 * first, cam, n);
        for (int32_t i = 0; i < n; ++i) {
            ProjPointF& p = out[first + i];
            p.x = cam[3 * i];
            p.y = cam[3 * i + 1];
            p.z = cam[3 * i + 2];
            p.depth = p.z;
            // This test uses a fixed depth of 1.0, not the near plane, which is where it differs
            // from PROJ_pointf.
            if (p.z > 1.0f) {
                p.sx = p.x * view.scale / p.z + view.width * 0.5f;
                p.sy = p.y * view.scale / p.z + view.height * 0.5f;
                p.code = PROJ_VISIBLE;
            } else {
                p.sx = p.sy = -1.0f;
                p.code = PROJ_BEHIND;
            }
        }
    }
}

// Tests against nearfloat, which is never zero, so the divisions below are defined. A point behind
// keeps whatever sx and sy held before.
void PROJ_pointf(const float point[3], ProjPointF* out) {
    const ViewValues& view = MATH_view();
    float cam[3];
    mathbackend().FVecMulTrans(point, cam, 1);
    out->x = cam[0];
    out->y = cam[1];
    out->z = cam[2];
    out->depth = cam[2];
    if (cam[2] < nearfloat) {
        out->code = PROJ_BEHIND;
        return;
    }
    out->sx = view.width * 0.5f + cam[0] * view.scale / cam[2];
    out->sy = view.height * 0.5f + cam[1] * view.scale / cam[2];
    out->code = PROJ_VISIBLE;
}

namespace {

// The near-plane crossing of the edge p0 -> p1 (one end behind), projected at the near plane.
// False when it lies further aside than the limit.
bool intersect(const ProjPoint& p0, const ProjPoint& p1, int32_t limit, ScreenVertex* out) {
    const ViewValues& view = MATH_view();
    // Exactly one end must be behind. If it is p0, the depth step is positive, otherwise negative,
    // and the clamp below keeps that sign while holding the step at 2.0 or more in size.
    bool entering = p0.z < nearfixed;
    int64_t denominator = static_cast<int64_t>(p1.z) - p0.z;
    denominator = entering ? std::max(denominator, MINDENOMINATOR) : std::min(denominator, -MINDENOMINATOR);
    // t is the 16.16 share of the way from p0. From z = 0 to 3.0 with the near plane at 1.0 it is
    // 21845, about a third.
    int64_t t = ((static_cast<int64_t>(nearfixed) - p0.z) << 16) / denominator;
    auto lerp = [t](int64_t a, int64_t b) { return a + (((b - a) * t) >> 16); };
    int64_t x = lerp(p0.x, p1.x), y = lerp(p0.y, p1.y);
    // The check comes before the narrowing casts below, so both values are known to fit in 32
    // bits.
    if (std::llabs(x) > limit || std::llabs(y) > limit) return false;
    int64_t k = projfactor(nearfixed);
    out->sx = screencoordsat(k, static_cast<int32_t>(x), view.width);
    out->sy = screencoordsat(k, static_cast<int32_t>(y), view.height);
    out->depth = nearfixed;
    // Texture coordinates use the same t as the position, before projection, so they stay tied to
    // the camera-space crossing.
    out->u = static_cast<int16_t>(lerp(p0.u, p1.u));
    out->v = static_cast<int16_t>(lerp(p0.v, p1.v));
    return true;
}

ScreenVertex asvertex(const ProjPoint& p) { return {p.sx, p.sy, p.depth, p.u, p.v}; }

// Bits for a vertex beyond each side of the screen by more than the margin.
template <typename T>
unsigned outcode(T x, T y, T unit) {
    const ViewValues& view = MATH_view();
    unsigned bits = 0;
    if (x > static_cast<T>(view.width + MARGIN) * unit) bits |= 1;
    if (x < static_cast<T>(-MARGIN) * unit) bits |= 2;
    if (y > static_cast<T>(view.height + MARGIN) * unit) bits |= 4;
    if (y < static_cast<T>(-MARGIN) * unit) bits |= 8;
    return bits;
}

// Codes of a polygon: 0 to draw as it is, 1 to reject, 2 to clip.
template <typename P>
int classify(const P* points, int32_t count) {
    // Tested first because PROJ_clippoly and PROJ_clippolyf index points[count - 1] afterwards.
    if (count < 1 || count > 4) return 1;
    int behind = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (points[i].code == PROJ_UNUSABLE) return 1;
        if (points[i].code == PROJ_BEHIND) ++behind;
    }
    if (behind == count) return 1;
    return behind ? 2 : 0;
}

}  // namespace

// Walks the edges in order and writes a crossing wherever one end is behind, then the current
// vertex if it is in front. A triangle with one vertex behind becomes four vertices. On a result
// of 1, out may already hold some vertices, which must be ignored.
int32_t PROJ_clippoly(const ProjPoint* points, int32_t count, ScreenVertex* out) {
    int kind = classify(points, count);
    if (kind == 1) return 1;
    int32_t written = 0;
    if (kind == 0) {
        for (int32_t i = 0; i < count; ++i) out[written++] = asvertex(points[i]);
    } else {
        // Starting from the last vertex makes the closing edge the first one tested, so the
        // outline needs no special case at its end.
        const ProjPoint* previous = &points[count - 1];
        for (int32_t i = 0; i < count; ++i) {
            const ProjPoint* current = &points[i];
            bool pb = previous->code == PROJ_BEHIND, cb = current->code == PROJ_BEHIND;
            if (pb != cb && !intersect(*previous, *current, CLIPLIMIT, &out[written++])) return 1;
            if (!cb) out[written++] = asvertex(*current);
            previous = current;
        }
    }
    // The result 1 stands for nothing to draw, so a single visible point also ends here.
    if (written < 2) return 1;
    // A bit survives the AND only if every vertex lies beyond that same side. One vertex far left
    // and another far right leave nothing in common, so a polygon spanning the screen is kept.
    unsigned common = ~0u;
    for (int32_t i = 0; i < written; ++i) common &= outcode<int64_t>(out[i].sx, out[i].sy, FIX_ONE);
    return common ? 1 : written;
}

int32_t PROJ_clippolyf(const ProjPointF* points, int32_t count, ScreenVertexF* out) {
    int kind = classify(points, count);
    if (kind == 1) return 1;
    const ViewValues& view = MATH_view();
    int32_t written = 0;
    if (kind == 0) {
        for (int32_t i = 0; i < count; ++i) out[written++] = {points[i].sx, points[i].sy, points[i].depth};
    } else {
        // The fixed-point limit in float units, 2048.0.
        const float limit = CLIPLIMIT / 65536.0f;
        const ProjPointF* previous = &points[count - 1];
        for (int32_t i = 0; i < count; ++i) {
            const ProjPointF* current = &points[i];
            bool pb = previous->code == PROJ_BEHIND, cb = current->code == PROJ_BEHIND;
            if (pb != cb) {
                float denominator = current->z - previous->z;
                // The sign follows the direction of the edge, as in intersect, so the clamp cannot
                // flip t.
                denominator = pb ? std::max(denominator, 2.0f) : std::min(denominator, -2.0f);
                float t = (nearfloat - previous->z) / denominator;
                float x = previous->x + (current->x - previous->x) * t;
                float y = previous->y + (current->y - previous->y) * t;
                if (std::fabs(x) > limit || std::fabs(y) > limit) return 1;
                out[written++] = {view.width * 0.5f + x * view.scale / nearfloat,
                                  view.height * 0.5f + y * view.scale / nearfloat, nearfloat};
            }
            if (!cb) out[written++] = {current->sx, current->sy, current->depth};
            previous = current;
        }
    }
    if (written < 2) return 1;
    unsigned common = ~0u;
    for (int32_t i = 0; i < written; ++i) common &= outcode<float>(out[i].sx, out[i].sy, 1.0f);
    return common ? 1 : written;
}

namespace {

struct Ends {
    int64_t c[2][2];   // [end][axis]
};

// Clips both ends to lo..hi on one axis, moving an outside end along the segment to the border.
// False when the segment lies wholly outside or shrinks to a point.
bool clipaxis(Ends& e, int axis, int64_t lo, int64_t hi) {
    int other = 1 - axis;
    for (int side = 0; side < 2; ++side) {
        auto outside = [&](int end) { return side == 0 ? e.c[end][axis] < lo : e.c[end][axis] > hi; };
        int64_t border = side == 0 ? lo : hi;
        // Once this passes, at most one end is outside. The ends then differ on this axis, so the
        // division below cannot be by zero.
        if (outside(0) && outside(1)) return false;
        for (int end = 0; end < 2; ++end) {
            if (!outside(end)) continue;
            int64_t* a = e.c[end];
            const int64_t* b = e.c[1 - end];
            // The other axis is worked out first because it needs the end's old position. From
            // (-10, 0) to (30, 40) with lo = 0, the first end gets 0 + 40 * 10 / 40 = 10 and
            // becomes (0, 10).
            a[other] = a[other] + (b[other] - a[other]) * (border - a[axis]) / (b[axis] - a[axis]);
            a[axis] = border;
            // Only a moved end is tested, so a segment that was a single pixel inside the borders
            // from the start still passes.
            if (a[0] == b[0] && a[1] == b[1]) return false;
        }
    }
    return true;
}

}  // namespace

int32_t PROJ_clipedge(const ProjPoint points[2], ScreenPoint out[2]) {
    const ProjPoint& a = points[0];
    const ProjPoint& b = points[1];
    if (a.code == PROJ_UNUSABLE || b.code == PROJ_UNUSABLE) return 1;
    bool ab = a.code == PROJ_BEHIND, bb = b.code == PROJ_BEHIND;
    if (ab && bb) return 1;
    ScreenVertex ends[2] = {asvertex(a), asvertex(b)};
    // The end behind is passed first both times, and its crossing replaces the unprojected vertex
    // in ends. The side limit here is twice the one polygons use.
    if (ab && !intersect(a, b, SIDELIMIT, &ends[0])) return 1;
    if (bb && !intersect(b, a, SIDELIMIT, &ends[1])) return 1;
    const ViewValues& view = MATH_view();
    if (view.width <= 0 || view.height <= 0) return 1;
    // The shift rounds down, so -0.5 becomes pixel -1 and counts as off screen. Whole pixels are
    // clipped to the exact screen, without the polygon margin.
    Ends e = {{{ends[0].sx >> 16, ends[0].sy >> 16}, {ends[1].sx >> 16, ends[1].sy >> 16}}};
    if (!clipaxis(e, 0, 0, view.width - 1) || !clipaxis(e, 1, 0, view.height - 1)) return 1;
    for (int i = 0; i < 2; ++i) out[i] = {static_cast<int32_t>(e.c[i][0]), static_cast<int32_t>(e.c[i][1])};
    return 2;
}
