// The pixels a triangle covers, row by row, for the rasterizer's span loops and its blit: pixel
// bounds cut to the buffer, 64-bit edge functions at pixel centres with the top-left rule, and each
// edge's limit on a row's pixels kept as a quotient and a remainder that step exactly from row to
// row, so no row divides. Both callers get the same spans from the same vertices.
#pragma once
#include <algorithm>
#include <cstdint>

namespace rastedges {

constexpr int64_t SUB = 16;  // subpixel steps per pixel

inline int64_t floordiv(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
inline int64_t ceildiv(int64_t a, int64_t b) { return -floordiv(-a, b); }

}  // namespace rastedges

struct RastEdges {
    int64_t x0, x1, y0, y1;  // the pixels whose centres lie within the triangle's bounds, cut to the buffer
    // Edge i runs from vertex i to vertex i + 1; inside is E >= 0, or E > 0 off the top and left edges.
    // Each edge that is not horizontal limits a row's pixels k (e + stepx × k >= bias):
    //   stepx > 0: k >= ceil((bias − e) / stepx), a lower bound; stepx < 0: k <= floor((e − bias) / −stepx),
    //   an upper bound. Both are floor(n / d) with d = |stepx| > 0 and n = bias − e + d − 1 or e − bias,
    //   which moves by ∓stepy each row: a quotient and a remainder that step exactly.
    // A triangle has one or two edges of each kind: the slots of a kind it lacks hold a bound that
    // never limits (quotient far outside the row, steps 0).
    struct Bound {
        int64_t quotient, remainder, d, stepquotient, stepremainder;
        int32_t edge;  // the edge it comes from, −1 for a bound that never limits
    } lower[2], upper[2];
    // At most one edge is horizontal: its E is stepped per row and the row is empty while E < bias
    // (an edge that never limits when there is none: e 0, step 0, bias 0).
    int64_t flate, flatstepy, flatbias;
    int32_t flatedge;
    // lower[0] and upper[0] always hold an edge (a positive area has edges of both kinds); the
    // third one, if any, lies in lower[1] (thirdlower) or else in upper[1]. Only those three slots
    // are stepped: the fourth never limits and its steps are zero.
    bool thirdlower;
    int64_t e0[3], stepy[3], bias[3], ystart;  // the edges at the first row set up, for seeking
};

namespace rastedges {

constexpr int64_t FAR = int64_t(1) << 40;  // past any row: a bound that never limits

// floor(n / d) and its remainder 0..d − 1 for d > 0; by a 32-bit division where both fit, as for
// any triangle on the screen (it takes a fraction of the 64-bit one's time on some processors).
inline void quotientof(int64_t n, int64_t d, int64_t* quotient, int64_t* remainder) {
    int64_t q, r;
    if (n == int32_t(n) && d == int32_t(d)) {
        q = int32_t(n) / int32_t(d);
        r = int32_t(n) % int32_t(d);
    } else {
        q = n / d;
        r = n % d;
    }
    if (r < 0) {  // truncated towards zero: one down
        q--;
        r += d;
    }
    *quotient = q;
    *remainder = r;
}

// An edge's numerator n at E = e (see RastEdges).
inline int64_t numerator(int32_t sign, int64_t e, int64_t bias, int64_t d) {
    return sign > 0 ? bias - e + d - 1 : e - bias;
}

// Edge i (vertex i to vertex j) at the pixel centre (centrex, centrey), 1/16 pixel: E there, its
// steps a pixel right and a row down, and its bias (a pixel is inside where E >= bias for all three),
// as rast_edgesetup takes them.
struct Edge {
    int64_t e, stepx, stepy, bias;
};
inline Edge edgeof(const int64_t sx[3], const int64_t sy[3], int32_t i, int32_t j, int64_t centrex, int64_t centrey) {
    const int64_t dx = sx[j] - sx[i], dy = sy[j] - sy[i];
    const bool topleft = (dy < 0) | ((dy == 0) & (dx > 0));
    return {dx * (centrey - sy[i]) - dy * (centrex - sx[i]), -dy * SUB, dx * SUB, topleft ? 0 : 1};
}

}  // namespace rastedges

// The pixels whose centres lie within the bounds of a triangle of vertices snapped to 1/16 pixel,
// cut to a buffer of width x height: x0..x1 and y0..y1, none where x0 > x1 or y0 > y1.
[[gnu::always_inline]] inline void rast_edgebounds(const int64_t sx[3], const int64_t sy[3], int32_t width, int32_t height, RastEdges* edges) {
    using namespace rastedges;
    RastEdges& r = *edges;
    const int64_t minx = std::min(std::min(sx[0], sx[1]), sx[2]), maxx = std::max(std::max(sx[0], sx[1]), sx[2]);
    const int64_t miny = std::min(std::min(sy[0], sy[1]), sy[2]), maxy = std::max(std::max(sy[0], sy[1]), sy[2]);
    // floor and ceil of a sixteenth by an arithmetic shift (SUB is 16).
    static_assert(SUB == 16);
    r.x0 = std::max<int64_t>(-((SUB / 2 - minx) >> 4), 0);
    r.x1 = std::min<int64_t>((maxx - SUB / 2) >> 4, width - 1);
    r.y0 = std::max<int64_t>(-((SUB / 2 - miny) >> 4), 0);
    r.y1 = std::min<int64_t>((maxy - SUB / 2) >> 4, height - 1);
}

// Bounds and edges of a triangle of vertices snapped to 1/16 pixel (sx, sy) whose doubled signed area
// is positive, in a buffer of width x height pixels, at its first row. False when no pixel centre
// lies within the bounds (nothing is set up past the bounds then).
[[gnu::always_inline]] inline bool rast_edgesetup(const int64_t sx[3], const int64_t sy[3], int32_t width, int32_t height, RastEdges* edges) {
    using namespace rastedges;
    RastEdges& r = *edges;
    rast_edgebounds(sx, sy, width, height, &r);
    if (r.x0 > r.x1 || r.y0 > r.y1) return false;
    r.flate = r.flatstepy = r.flatbias = 0;
    r.flatedge = -1;
    int32_t lowers = 0, uppers = 0;
    // The first pixel's centre, held apart from the stores below (they might alias the bounds).
    const int64_t centrex = r.x0 * SUB + SUB / 2, centrey = r.y0 * SUB + SUB / 2;
    for (int32_t i = 0; i < 3; i++) {
        const Edge edge = edgeof(sx, sy, i, (i + 1) % 3, centrex, centrey);
        r.bias[i] = edge.bias;
        const int64_t e = edge.e, stepx = edge.stepx;
        r.e0[i] = e;
        r.stepy[i] = edge.stepy;
        if (stepx == 0) {
            r.flate = e;
            r.flatstepy = r.stepy[i];
            r.flatbias = r.bias[i];
            r.flatedge = i;
            continue;
        }
        // A positive area has edges of both kinds: at most two of each.
        RastEdges::Bound& b = stepx > 0 ? r.lower[lowers++] : r.upper[uppers++];
        b.edge = i;
        b.d = stepx > 0 ? stepx : -stepx;
        const int64_t step = stepx > 0 ? -r.stepy[i] : r.stepy[i];
        quotientof(step, b.d, &b.stepquotient, &b.stepremainder);
        quotientof(numerator(stepx > 0 ? 1 : -1, e, r.bias[i], b.d), b.d, &b.quotient, &b.remainder);
    }
    // The slots no edge took, field by field: a copied struct reads back stores it cannot take
    // whole, a stall a triangle.
    auto never = [](RastEdges::Bound& b, int64_t quotient) {
        b.quotient = quotient;
        b.remainder = 0;
        b.d = 1;
        b.stepquotient = 0;
        b.stepremainder = 0;
        b.edge = -1;
    };
    for (int32_t k = lowers; k < 2; k++) never(r.lower[k], -FAR);
    for (int32_t k = uppers; k < 2; k++) never(r.upper[k], FAR);
    r.thirdlower = lowers == 2;
    r.ystart = r.y0;
    return true;
}

// The edges and their limits at a row: the same integers that stepping row by row reaches.
inline void rast_edgeseek(RastEdges* edges, int64_t row) {
    using namespace rastedges;
    RastEdges& r = *edges;
    const int64_t rows = row - r.ystart;
    for (int32_t k = 0; k < 4; k++) {
        RastEdges::Bound& b = k < 2 ? r.lower[k] : r.upper[k - 2];
        if (b.edge < 0) continue;
        const int64_t e = r.e0[b.edge] + r.stepy[b.edge] * rows;
        quotientof(numerator(k < 2 ? 1 : -1, e, r.bias[b.edge], b.d), b.d, &b.quotient, &b.remainder);
    }
    if (r.flatedge >= 0) r.flate = r.e0[r.flatedge] + r.flatstepy * rows;
}

namespace rastedges {

// A bound's quotient now, then stepped to the next row.
inline int64_t boundstep(RastEdges::Bound& b) {
    const int64_t now = b.quotient;
    const int64_t remainder = b.remainder + b.stepremainder;
    const int64_t carry = remainder >= b.d ? 1 : 0;
    b.quotient = now + b.stepquotient + carry;
    b.remainder = remainder - (b.d & -carry);
    return now;
}

}  // namespace rastedges

// The current row's covered pixels lo..hi, counted from x0 (none when lo > hi), then a step to the
// next row.
inline void rast_edgerow(RastEdges* edges, int64_t* lo, int64_t* hi) {
    using namespace rastedges;
    RastEdges& r = *edges;
    int64_t low = std::max(int64_t(0), boundstep(r.lower[0]));
    int64_t high = std::min(r.x1 - r.x0, boundstep(r.upper[0]));
    const bool thirdlower = r.thirdlower;
    const int64_t third = boundstep(thirdlower ? r.lower[1] : r.upper[1]);
    low = thirdlower ? std::max(low, third) : low;
    high = thirdlower ? high : std::min(high, third);
    if (r.flatbias - r.flate > 0) high = -1;
    r.flate += r.flatstepy;
    *lo = low;
    *hi = high;
}
