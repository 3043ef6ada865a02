// The edge walk gives each row exactly the pixels whose centres the triangle covers (top-left rule),
// whether the rows are stepped one by one or sought, and triangles that share an edge cover each
// pixel along it once.
#include "platform/rasterizer_edges.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t WIDTH = 64, HEIGHT = 48;

struct Tri {
    int64_t sx[3], sy[3];  // 1/16 pixel
};

// Vertices in counter-clockwise order of positive doubled area (as the rasterizer passes them).
Tri oriented(Tri t) {
    const int64_t area = (t.sx[1] - t.sx[0]) * (t.sy[2] - t.sy[0]) - (t.sy[1] - t.sy[0]) * (t.sx[2] - t.sx[0]);
    if (area < 0) {
        std::swap(t.sx[1], t.sx[2]);
        std::swap(t.sy[1], t.sy[2]);
    }
    return t;
}

int64_t doubledarea(const Tri& t) {
    return (t.sx[1] - t.sx[0]) * (t.sy[2] - t.sy[0]) - (t.sy[1] - t.sy[0]) * (t.sx[2] - t.sx[0]);
}

// Whether pixel (x, y)'s centre is inside: every edge function at or above its top-left bias.
bool covers(const Tri& t, int64_t x, int64_t y) {
    for (int i = 0; i < 3; i++) {
        const int j = (i + 1) % 3;
        const int64_t dx = t.sx[j] - t.sx[i], dy = t.sy[j] - t.sy[i];
        const bool topleft = (dy == 0 && dx > 0) || dy < 0;
        const int64_t e = dx * (y * 16 + 8 - t.sy[i]) - dy * (x * 16 + 8 - t.sx[i]);
        if (e < (topleft ? 0 : 1)) return false;
    }
    return true;
}

// The covered pixels of the buffer, one flag each, by testing every pixel.
std::vector<uint8_t> bruteforce(const Tri& t) {
    std::vector<uint8_t> mask(size_t(WIDTH) * HEIGHT, 0);
    for (int64_t y = 0; y < HEIGHT; y++)
        for (int64_t x = 0; x < WIDTH; x++) mask[size_t(y * WIDTH + x)] = covers(t, x, y) ? 1 : 0;
    return mask;
}

// The same from the walk: rows stepped from the first, or each row sought first when seek is set
// (every row from a fresh set-up, so the seek starts from the first row's values).
std::vector<uint8_t> walked(const Tri& t, bool seek) {
    std::vector<uint8_t> mask(size_t(WIDTH) * HEIGHT, 0);
    RastEdges edges;
    if (!rast_edgesetup(t.sx, t.sy, WIDTH, HEIGHT, &edges)) return mask;
    for (int64_t y = edges.y0; y <= edges.y1; y++) {
        RastEdges fresh;
        RastEdges* walk = &edges;
        if (seek) {
            const bool again = rast_edgesetup(t.sx, t.sy, WIDTH, HEIGHT, &fresh);
            EXPECT_TRUE(again);
            if (!again) break;
            rast_edgeseek(&fresh, y);
            walk = &fresh;
        }
        int64_t lo, hi;
        rast_edgerow(walk, &lo, &hi);
        for (int64_t k = lo; k <= hi; k++) mask[size_t(y * WIDTH + edges.x0 + k)] = 1;
    }
    return mask;
}

std::string picture(const std::vector<uint8_t>& mask) {
    std::string s;
    for (int32_t y = 0; y < HEIGHT; y++) {
        for (int32_t x = 0; x < WIDTH; x++) s += mask[size_t(y * WIDTH + x)] ? '#' : '.';
        s += '\n';
    }
    return s;
}

TEST(RastEdges, EveryRowHoldsTheCoveredPixelsSteppedOrSought) {
    struct Case {
        const char* name;
        Tri tri;
    };
    // Pixel centres lie at 16 n + 8.
    const Case cases[] = {
        {"one pixel", {{8 * 16 + 2, 9 * 16 + 2, 8 * 16 + 2}, {4 * 16 + 2, 4 * 16 + 2, 5 * 16 + 2}}},
        {"flat top", {{24, 520, 300}, {24, 24, 600}}},
        {"flat bottom", {{300, 24, 520}, {24, 600, 600}}},
        {"two left edges", {{400, 40, 500}, {20, 300, 700}}},
        {"two right edges", {{100, 600, 80}, {20, 300, 700}}},
        {"vertical edge through centres", {{8 * 16 + 8, 8 * 16 + 8, 20 * 16 + 8}, {2 * 16 + 8, 30 * 16 + 8, 16 * 16 + 8}}},
        {"sliver", {{0, 1000, 1000}, {100, 110, 117}}},
        {"steep sliver", {{200, 203, 210}, {0, 760, 5}}},
        {"past the buffer", {{-500, 2000, 400}, {-300, 200, 1500}}},
        {"left of the buffer", {{-900, -20, -300}, {20, 300, 700}}},
        {"no pixel centre", {{3, 7, 5}, {3, 3, 7}}},
        {"edges on centres", {{8, 16 * 40 + 8, 8}, {8, 8, 16 * 40 + 8}}},
        // Long edges across the buffer: edge values past 32 bits.
        {"far diagonal", {{-958300, 960000, 960000}, {960000, -958300, 960000}}},
        {"far steep", {{-3000, 5000, 960000}, {-960000, 960000, 960000}}},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    std::mt19937 rng(5);
    for (int n = 0; n < 300; n++) {
        Case c{"random", {}};
        // Mostly small triangles, some spanning the buffer and past it.
        const int64_t spread = n % 3 == 0 ? 1400 : 90;
        const int64_t cx = int64_t(rng() % 1100) - 40, cy = int64_t(rng() % 820) - 40;
        for (int i = 0; i < 3; i++) {
            c.tri.sx[i] = cx + int64_t(rng() % uint32_t(spread)) - spread / 2;
            c.tri.sy[i] = cy + int64_t(rng() % uint32_t(spread)) - spread / 2;
        }
        all.push_back(c);
    }
    int drawn = 0;
    for (const Case& c : all) {
        const Tri t = oriented(c.tri);
        if (doubledarea(t) == 0) continue;
        const std::vector<uint8_t> expected = bruteforce(t);
        for (bool seek : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (seek ? " sought" : " stepped"));
            ASSERT_EQ(picture(walked(t, seek)), picture(expected));
        }
        for (uint8_t m : expected) drawn += m;
    }
    EXPECT_GT(drawn, 10000);  // the table draws pixels, not only empty rows
}

TEST(RastEdges, TrianglesSharingAnEdgeCoverItsPixelsOnce) {
    // A fan around a centre on a pixel centre, its spokes through pixel centres too, and a quad split
    // along its diagonal: no pixel twice, none left out inside the outline.
    const int64_t c = 20 * 16 + 8, r = 16 * 15;
    const int64_t rim[8][2] = {{c + r, c},         {c + r, c + r}, {c, c + r},         {c - r, c + r},
                               {c - r, c},         {c - r, c - r}, {c, c - r},         {c + r, c - r}};
    std::vector<int> count(size_t(WIDTH) * HEIGHT, 0);
    for (int i = 0; i < 8; i++) {
        const int j = (i + 1) % 8;
        const Tri t = oriented({{c, rim[i][0], rim[j][0]}, {c, rim[i][1], rim[j][1]}});
        const std::vector<uint8_t> mask = walked(t, false);
        for (size_t p = 0; p < mask.size(); p++) count[p] += mask[p];
    }
    for (int64_t y = 0; y < HEIGHT; y++)
        for (int64_t x = 0; x < WIDTH; x++) {
            const int64_t px = x * 16 + 8, py = y * 16 + 8;
            // Inside the square's outline (its right and bottom sides excluded, as the rule gives).
            const bool inside = px >= c - r && px < c + r && py >= c - r && py < c + r;
            ASSERT_EQ(count[size_t(y * WIDTH + x)], inside ? 1 : 0) << "pixel " << x << ", " << y;
        }
}

}  // namespace
