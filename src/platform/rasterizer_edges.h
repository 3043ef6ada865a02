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
    int64_t e[3], stepy[3], bias[3];
    // Each edge's limit on the row's pixels k (e + stepx × k >= bias):
    //   stepx > 0: k >= ceil((bias − e) / stepx) = lo; stepx < 0: k <= floor((e − bias) / −stepx) = hi.
    // Both are floor(n / d) with d = |stepx| > 0 and n = bias − e + d − 1 or e − bias, which moves by
    // ∓stepy each row.
    struct Walk {
        int kind;  // 1 lower bound, −1 upper bound, 0 none (a horizontal edge: tested per row)
        int64_t quotient, remainder, d, stepquotient, stepremainder;
    } walk[3];
    int64_t e0[3], ystart;  // the edges at the first row set up, for seeking
};

// Bounds and edges of a triangle of vertices snapped to 1/16 pixel (sx, sy) whose doubled signed area
// is positive, in a buffer of width x height pixels, at its first row. False when no pixel centre
// lies within the bounds (nothing is set up past the bounds then).
inline bool rast_edgesetup(const int64_t sx[3], const int64_t sy[3], int32_t width, int32_t height, RastEdges* edges) {
    using namespace rastedges;
    RastEdges& r = *edges;
    const int64_t minx = std::min({sx[0], sx[1], sx[2]}), maxx = std::max({sx[0], sx[1], sx[2]});
    const int64_t miny = std::min({sy[0], sy[1], sy[2]}), maxy = std::max({sy[0], sy[1], sy[2]});
    r.x0 = std::max<int64_t>(ceildiv(minx - SUB / 2, SUB), 0);
    r.x1 = std::min<int64_t>(floordiv(maxx - SUB / 2, SUB), width - 1);
    r.y0 = std::max<int64_t>(ceildiv(miny - SUB / 2, SUB), 0);
    r.y1 = std::min<int64_t>(floordiv(maxy - SUB / 2, SUB), height - 1);
    if (r.x0 > r.x1 || r.y0 > r.y1) return false;
    for (int i = 0; i < 3; i++) {
        const int j = (i + 1) % 3;
        const int64_t dx = sx[j] - sx[i], dy = sy[j] - sy[i];
        const bool topleft = (dy == 0 && dx > 0) || dy < 0;
        r.bias[i] = topleft ? 0 : 1;
        r.e[i] = dx * (r.y0 * SUB + SUB / 2 - sy[i]) - dy * (r.x0 * SUB + SUB / 2 - sx[i]);
        r.e0[i] = r.e[i];
        r.stepy[i] = dx * SUB;
        const int64_t stepx = -dy * SUB;
        RastEdges::Walk& w = r.walk[i];
        if (stepx == 0) {
            w = {0, 0, 0, 0, 0, 0};
            continue;
        }
        w.kind = stepx > 0 ? 1 : -1;
        w.d = stepx > 0 ? stepx : -stepx;
        const int64_t step = stepx > 0 ? -r.stepy[i] : r.stepy[i];
        w.stepquotient = floordiv(step, w.d);
        w.stepremainder = step - w.stepquotient * w.d;
        const int64_t n = stepx > 0 ? r.bias[i] - r.e[i] + w.d - 1 : r.e[i] - r.bias[i];
        w.quotient = floordiv(n, w.d);
        w.remainder = n - w.quotient * w.d;
    }
    r.ystart = r.y0;
    return true;
}

// The edges and their limits at a row: the same integers that stepping row by row reaches.
inline void rast_edgeseek(RastEdges* edges, int64_t row) {
    using namespace rastedges;
    RastEdges& r = *edges;
    for (int i = 0; i < 3; i++) {
        r.e[i] = r.e0[i] + r.stepy[i] * (row - r.ystart);
        RastEdges::Walk& w = r.walk[i];
        if (w.kind == 0) continue;
        const int64_t n = w.kind > 0 ? r.bias[i] - r.e[i] + w.d - 1 : r.e[i] - r.bias[i];
        w.quotient = floordiv(n, w.d);
        w.remainder = n - w.quotient * w.d;
    }
}

// The current row's covered pixels lo..hi, counted from x0 (none when lo > hi), then a step to the
// next row.
inline void rast_edgerow(RastEdges* edges, int64_t* lo, int64_t* hi) {
    RastEdges& r = *edges;
    int64_t low = 0, high = r.x1 - r.x0;
    for (int i = 0; i < 3; i++) {
        RastEdges::Walk& w = r.walk[i];
        if (w.kind > 0) low = std::max(low, w.quotient);
        else if (w.kind < 0) high = std::min(high, w.quotient);
        else if (r.bias[i] - r.e[i] > 0) high = -1;
        if (w.kind != 0) {
            w.quotient += w.stepquotient;
            w.remainder += w.stepremainder;
            if (w.remainder >= w.d) {
                w.remainder -= w.d;
                w.quotient++;
            }
        }
        r.e[i] += r.stepy[i];
    }
    *lo = low;
    *hi = high;
}
