#include "engine/projection.h"

#include "engine/fixmath.h"
#include "engine/fixmatrix.h"
#include "engine/mathops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int32_t U = FIX_ONE;   // one whole unit in 16.16

// A 640x480 view with projection scale 256, the near plane at 1 unit and an identity camera.
class ProjectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        MATH_setview(256, 640, 480);
        PROJ_setnear(1, 1.0f);
        initmathdll();
    }
    static ProjPoint at(int32_t x, int32_t y, int32_t z, int16_t u = 0) {
        const int32_t p[3] = {x, y, z};
        ProjPoint out{};
        out.u = u;
        PROJ_points32(p, &out, 1);
        return out;
    }
};

TEST_F(ProjectionTest, ProjectsAndCodesSinglePoints) {
    struct Case {
        int32_t x, y, z;
        uint8_t code;
        int32_t sx, sy;   // checked for code 1
    } cases[] = {
        {0, 0, 10 * U, PROJ_VISIBLE, 320 * U, 240 * U},
        {U, 2 * U, 4 * U, PROJ_VISIBLE, 384 * U, 368 * U},        // 1 * 256 / 4 right, 2 * 256 / 4 down
        {-U, 0, 2 * U, PROJ_VISIBLE, 192 * U, 240 * U},
        {0, 0, U, PROJ_VISIBLE, 320 * U, 240 * U},                 // exactly on the near plane
        {0, 0, U - 1, PROJ_BEHIND, 0, 0},                          // just in front of it
        {0, 0, -5 * U, PROJ_BEHIND, 0, 0},
        {0x10000001, 0, 2 * U, PROJ_UNUSABLE, 0, 0},               // too far aside for its depth
        {0x10000001, 0, 256 * U, PROJ_VISIBLE, 320 * U + 0x10000001, 240 * U},   // deep enough
        {0x10000000, 0, U, PROJ_UNUSABLE, 0, 0},                   // screen position overflows
    };
    for (const Case& c : cases) {
        ProjPoint p = at(c.x, c.y, c.z);
        EXPECT_EQ(p.code, c.code) << c.x << "," << c.y << "," << c.z;
        EXPECT_EQ(p.z, c.z);
        if (c.code != PROJ_VISIBLE) continue;
        EXPECT_EQ(p.sx, c.sx) << c.x << "," << c.z;
        EXPECT_EQ(p.sy, c.sy) << c.y << "," << c.z;
        EXPECT_EQ(p.depth, c.z);
    }
}

TEST_F(ProjectionTest, NearPlaneValues) {
    struct Case {
        int32_t n;
        float nearf;
        int32_t fixed, reciprocal;
        float reciprocalf;
    } cases[] = {
        {1, 1.0f, 65536, 65536, 1.0f},
        {4, 4.0f, 4 * 65536, 16384, 0.25f},
        {0, 0.0f, 0, 65536, 0.0f},
        {300, 2.0f, 300 * 65536, 0, 0.5f},
    };
    for (const Case& c : cases) {
        PROJ_setnear(c.n, c.nearf);
        const ProjNear& n = PROJ_getnear();
        EXPECT_EQ(n.units, c.n);
        EXPECT_EQ(n.fixed, c.fixed);
        EXPECT_EQ(n.reciprocal, c.reciprocal) << c.n;
        EXPECT_EQ(n.nearf, c.nearf);
        EXPECT_EQ(n.reciprocalf, c.reciprocalf);
    }
}

TEST_F(ProjectionTest, ZeroNearPlaneNeverDividesByZero) {
    PROJ_setnear(0, 0.0f);
    EXPECT_EQ(at(0, 0, 0).code, PROJ_BEHIND);
    EXPECT_EQ(at(U, U, -1).code, PROJ_BEHIND);
    EXPECT_EQ(at(0, 0, 1).code, PROJ_VISIBLE);
    // Clipping at a zero near plane projects its crossings at the smallest depth in front of the eye.
    ProjPoint tri[3] = {at(0, 0, 5 * U), at(U, 0, 5 * U), at(0, U, -5 * U)};
    ScreenVertex out[4];
    int32_t n = PROJ_clippoly(tri, 3, out);
    ASSERT_EQ(n, 4);
    for (int i = 0; i < n; ++i) EXPECT_GT(out[i].depth, 0);
    ProjPoint edge[2] = {tri[0], tri[2]};
    ScreenPoint ends[2];
    EXPECT_EQ(PROJ_clipedge(edge, ends), 2);
    // The float path alike.
    matrixtofloat();
    const float behind[3] = {1, 1, 0};
    ProjPointF pf{};
    PROJ_pointf(behind, &pf);
    EXPECT_EQ(pf.code, PROJ_BEHIND);
    ProjPointF trif[3];
    const float pts[9] = {0, 0, 5, 1, 0, 5, 0, 1, -5};
    for (int i = 0; i < 3; ++i) PROJ_pointf(&pts[3 * i], &trif[i]);
    ScreenVertexF outf[4];
    ASSERT_EQ(PROJ_clippolyf(trif, 3, outf), 4);
    for (const ScreenVertexF& v : outf) EXPECT_TRUE(std::isfinite(v.sx) && std::isfinite(v.sy));
}

// Batches of three points take the fixed route, of four the float route; codes must agree.
TEST_F(ProjectionTest, FixedAndFloatRoutesGiveTheSameCodes) {
    std::mt19937 rng(31);
    std::uniform_int_distribution<int32_t> angle(0, 4095);
    std::uniform_int_distribution<int32_t> coord(-300 * U, 300 * U);
    const int32_t eye[3] = {coord(rng) / 4, coord(rng) / 4, coord(rng) / 4};
    rotatematrixx(angle(rng));
    rotatematrixz(angle(rng));
    translatematrix(eye);
    int32_t before[12];
    getmatrix(before);
    int counts[9] = {};
    double worst = 0;
    for (int batch = 0; batch < 2000; ++batch) {
        int32_t points[12];
        for (int32_t& c : points) c = coord(rng);
        ProjPoint fixed[3], floated[4];
        PROJ_points32(points, fixed, 3);
        PROJ_points32(points, floated, 4);
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(fixed[i].code, floated[i].code) << batch << "/" << i;
            ++counts[fixed[i].code];
            EXPECT_NEAR(fixed[i].z, floated[i].z, 64);
            // Close to the eye a few units of rounding in z move a point far aside by whole pixels.
            if (fixed[i].code != PROJ_VISIBLE || fixed[i].z < 16 * U) continue;
            worst = std::max({worst, std::fabs(fixed[i].sx - floated[i].sx) / 65536.0,
                              std::fabs(fixed[i].sy - floated[i].sy) / 65536.0});
        }
    }
    EXPECT_LT(worst, 0.25);   // pixels
    EXPECT_GT(counts[PROJ_VISIBLE], 100);
    EXPECT_GT(counts[PROJ_BEHIND], 100);
    int32_t after[12];
    getmatrix(after);
    EXPECT_TRUE(std::equal(before, before + 12, after));   // the top is put back in fixed form
}

TEST_F(ProjectionTest, ScreenVertexProjection) {
    const int32_t points[6] = {U, 0, 4 * U, 3 * U, -U, U};   // in front; at z = 1.0 (not projected)
    ScreenVertex single[2], batch[2];
    PROJ_points(points, &single[0], 1);
    PROJ_points(points + 3, &single[1], 1);
    PROJ_points(points, batch, 2);
    for (const ScreenVertex* v : {single, batch}) {
        EXPECT_EQ(v[0].sx, 384 * U);
        EXPECT_EQ(v[0].sy, 240 * U);
        EXPECT_EQ(v[0].depth, 4 * U);
        EXPECT_EQ(v[1].sx, -U);
        EXPECT_EQ(v[1].sy, -U);
        EXPECT_EQ(v[1].depth, U);
    }
    const int16_t whole[6] = {1, 2, 4, 0, 0, -3};
    ProjPoint p[2];
    PROJ_points16(whole, p, 2);
    EXPECT_EQ(p[0].code, PROJ_VISIBLE);
    EXPECT_EQ(p[0].sx, 384 * U);
    EXPECT_EQ(p[0].sy, 368 * U);
    EXPECT_EQ(p[1].code, PROJ_BEHIND);
}

TEST_F(ProjectionTest, FloatPoints) {
    matrixtofloat();
    const float points[9] = {1, 2, 4, 0, 0, 1, 0, 0, 0.5f};
    ProjPointF out[3];
    PROJ_pointsf(points, out, 3);
    EXPECT_FLOAT_EQ(out[0].sx, 384);
    EXPECT_FLOAT_EQ(out[0].sy, 368);
    EXPECT_FLOAT_EQ(out[0].depth, 4);
    EXPECT_FLOAT_EQ(out[1].sx, -1);   // z = 1 is not beyond 1
    EXPECT_FLOAT_EQ(out[1].z, 1);
    ProjPointF single;
    PROJ_pointf(points, &single);
    EXPECT_EQ(single.code, PROJ_VISIBLE);
    EXPECT_FLOAT_EQ(single.sx, 384);
    PROJ_pointf(points + 6, &single);   // z = 0.5 is behind the near plane at 1
    EXPECT_EQ(single.code, PROJ_BEHIND);
}

TEST_F(ProjectionTest, ClipPolygons) {
    const ProjPoint a = at(0, 0, 5 * U, 0), b = at(2 * U, 0, 5 * U, 10), c = at(0, 0, -3 * U, 100),
                    d = at(2 * U, 0, -3 * U), e = at(0, U, 5 * U), far = at(0x10000001, 0, 2 * U),
                    left1 = at(-10 * U, 0, 4 * U), left2 = at(-12 * U, U, 4 * U), left3 = at(-11 * U, -U, 5 * U);
    struct Case {
        std::vector<ProjPoint> points;
        int32_t result;
    } cases[] = {
        {{a, b, e}, 3},               // all in front: copied
        {{a, b, c}, 4},               // one behind
        {{a, c, d}, 3},               // two behind
        {{a, b, d, c}, 4},            // a quad with two behind
        {{a, b, e, c}, 5},            // a quad with one behind
        {{c, d, at(0, U, -U)}, 1},    // all behind
        {{a, b, far}, 1},             // an unusable point
        {{left1, left2, left3}, 1},   // wholly more than 40 pixels left of the screen
        {{left1, left2, a}, 3},       // partly on screen
        {{a}, 1},                     // a single point draws nothing
        {{a, b, e, a, b}, 1},         // more than four points
    };
    for (const Case& k : cases) {
        ScreenVertex out[6];
        EXPECT_EQ(PROJ_clippoly(k.points.data(), static_cast<int32_t>(k.points.size()), out), k.result)
            << (&k - cases);
    }
    // The crossings of triangle a, b, c: c -> a enters half-way, b -> c leaves half-way.
    const ProjPoint tri[3] = {a, b, c};
    ScreenVertex out[4];
    ASSERT_EQ(PROJ_clippoly(tri, 3, out), 4);
    EXPECT_EQ(out[0].sx, 320 * U);
    EXPECT_EQ(out[0].depth, U);
    EXPECT_EQ(out[0].u, 50);
    EXPECT_EQ(out[1].sx, a.sx);
    EXPECT_EQ(out[2].sx, b.sx);
    EXPECT_EQ(out[3].sx, (320 + 256) * U);   // x = 1 unit at the near plane
    EXPECT_EQ(out[3].u, 55);
}

TEST_F(ProjectionTest, ClipLimits) {
    // A crossing where the depths differ by less than 2.0 is taken with the denominator held at 2.0,
    // so t stays near 0 instead of reaching the far end.
    ProjPoint steep[3] = {at(0, 0, U - 1), at(10 * U, 0, U + 1), at(0, 10 * U, 10 * U)};
    ScreenVertex out[4];
    ASSERT_EQ(PROJ_clippoly(steep, 3, out), 4);
    EXPECT_EQ(out[0].sx, 320 * U);
    // A crossing further aside than 0x8000000 rejects the polygon; edges allow up to 0x10000000.
    ProjPoint wide[3] = {at(0x9000000, 0, -U), at(0x9000000, 0, 3 * U), at(0, 0, 3 * U)};
    EXPECT_EQ(PROJ_clippoly(wide, 3, out), 1);
    ProjPoint edge[2] = {wide[0], wide[2]};
    ScreenPoint ends[2];
    EXPECT_EQ(PROJ_clipedge(edge, ends), 2);
}

TEST_F(ProjectionTest, ClipEdges) {
    struct Case {
        ProjPoint a, b;
        int32_t result;
        ScreenPoint first, second;
    } cases[] = {
        {at(0, 0, 4 * U), at(U, 2 * U, 4 * U), 2, {320, 240}, {384, 368}},     // inside: whole pixels
        {at(0, 0, 4 * U), at(-20 * U, 0, 4 * U), 2, {320, 240}, {0, 240}},     // cut at the left border
        {at(-20 * U, 0, 4 * U), at(20 * U, 0, 4 * U), 2, {0, 240}, {639, 240}},
        {at(0, -20 * U, 4 * U), at(0, 20 * U, 4 * U), 2, {320, 0}, {320, 479}},
        {at(-20 * U, 0, 4 * U), at(-30 * U, U, 4 * U), 1, {}, {}},           // wholly left
        {at(0, 0, -U), at(U, 0, -2 * U), 1, {}, {}},                         // both behind
        {at(0x10000001, 0, 2 * U), at(0, 0, 4 * U), 1, {}, {}},              // unusable end
        {at(0, 0, 4 * U), at(4 * U, 0, -4 * U), 2, {320, 240}, {639, 240}},  // behind end replaced
    };
    for (const Case& c : cases) {
        const ProjPoint points[2] = {c.a, c.b};
        ScreenPoint out[2] = {};
        ASSERT_EQ(PROJ_clipedge(points, out), c.result) << (&c - cases);
        if (c.result != 2) continue;
        EXPECT_EQ(out[0].x, c.first.x) << (&c - cases);
        EXPECT_EQ(out[0].y, c.first.y) << (&c - cases);
        EXPECT_EQ(out[1].x, c.second.x) << (&c - cases);
        EXPECT_EQ(out[1].y, c.second.y) << (&c - cases);
    }
}

}  // namespace
