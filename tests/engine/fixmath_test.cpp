/*
 * Pins the fixed-point trigonometry, square root and distance routines to exact integers, and
 * checks the trigonometry against the standard library as well. Angles count 4096 steps to a turn,
 * while sines and roots carry 16 fractional bits. The tests share no state, so they can run in any
 * order. Several expected values record wraparound or masking that a mathematically exact routine
 * would not give.
 */
#include "engine/fixmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <random>

namespace {

TEST(FixMathTables, EndpointsAndShape) {
    const uint16_t* sine = FIX_sintable();
    const int16_t* atan = FIX_atantable();
    EXPECT_EQ(sine[0], 0);
    EXPECT_EQ(sine[512], 46340);     // floor(sin(pi / 4) * 65536)
    EXPECT_EQ(sine[1024], 65535);    // a quarter turn is clamped below 1.0
    EXPECT_EQ(atan[0], 0);
    EXPECT_EQ(atan[4096], 8192);     // an eighth of a turn in 1/65536 turns
    // Equal neighbours must pass: sin at index 1023 scales to about 65535.92, which floors to the
    // same 65535 as the clamped last entry.
    for (int i = 1; i < FIX_SINTABLE_SIZE; ++i) EXPECT_LE(sine[i - 1], sine[i]) << i;
    for (int k = 1; k < FIX_ATANTABLE_SIZE; ++k) EXPECT_LE(atan[k - 1], atan[k]) << k;
}

TEST(FixMathTrig, Cases) {
    struct Case {
        int32_t angle;
        int32_t sine;
        int32_t cosine;
    } cases[] = {
        {0, 0, 65535},       {1024, 65535, 0},    {2048, 0, -65535},   {3072, -65535, 0},
        {4096, 0, 65535},    {-1024, -65535, 0},  {0x7FFFF000, 0, 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FIX_sin(c.angle), c.sine) << c.angle;
        EXPECT_EQ(FIX_cos(c.angle), c.cosine) << c.angle;
    }
    EXPECT_EQ(FIX_sin(4096 + 5), FIX_sin(5));
}

TEST(FixMathTrig, WholeTurnAgreesWithTheQuadrantsAndTheLibrary) {
    // The offsets push arguments up to 6143, so wrapping past a full turn is exercised too.
    for (int32_t a = 0; a < 4096; ++a) {
        EXPECT_EQ(FIX_cos(a), FIX_sin(a + 1024)) << a;
        EXPECT_EQ(FIX_sin(a + 2048), -FIX_sin(a)) << a;
        double exact = std::sin(a * std::numbers::pi / 2048.0) * 65536.0;
        // The bound is inclusive because the clamped peak at a = 1024 is off by exactly 1.0, 65535
        // against 65536.
        EXPECT_LE(std::fabs(FIX_sin(a) - exact), 1.0) << a;
    }
}

TEST(FixMathAtan2, Cases) {
    struct Case {
        int32_t u, v, angle;
    } cases[] = {
        {1, 1, 512},     {0, 0, 1024},     {-5, 0, 2048},  {0, -5, 3072},   {5, 0, 0},
        {0, 5, 1024},    {-1, 1, 1536},    {-1, -1, 2560}, {1, -1, 3584},   {-7, 3, 1784},
        {1000000, -1, 4096},   // octant 2 close to the +u axis lands on a full turn
    };
    for (const Case& c : cases) EXPECT_EQ(FIX_atan2(c.u, c.v), c.angle) << c.u << "," << c.v;
}

TEST(FixMathAtan2, RandomVectorsAgreeWithTheLibrary) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> any(-1000000, 1000000);
    for (int i = 0; i < 20000; ++i) {
        int32_t u = any(rng), v = any(rng);
        // Axis vectors have their exact results pinned in the table of cases above.
        if (u == 0 || v == 0) continue;
        double exact = std::atan2(static_cast<double>(v), static_cast<double>(u)) * 2048.0 / std::numbers::pi;
        // The final shift truncates (up to one step) on top of the table's rounding.
        double diff = std::remainder((FIX_atan2(u, v) & 0xFFF) - exact, 4096.0);
        EXPECT_LE(std::fabs(diff), 1.25) << u << "," << v;
    }
}

// A raw root is sqrt(x * 65536): x = 2 gives 362.04, truncated to 362. Negative input yields 0.
TEST(FixMathSqrt, Cases) {
    struct Case {
        int32_t x, root;
    } cases[] = {
        {0x40000, 0x20000}, {0x10000, 0x10000}, {0, 0},   {-1, 0},         {INT32_MIN, 0},
        {1, 256},           {2, 362},           {0x90000, 0x30000},    {INT32_MAX, 11863283},
    };
    for (const Case& c : cases) EXPECT_EQ(FIX_sqrt(c.x), c.root) << c.x;
}

// Negative differences lose their sign bit instead of being negated, so swapping a and b can
// change the answer.
TEST(FixMathDistance, IsFarCases) {
    struct Case {
        int32_t a[3];
        int32_t b[3];
        int32_t result;
    } cases[] = {
        {{5, 6, 7}, {5, 6, 7}, 0},
        {{0, 0, 0}, {1, 0, 0}, 0xFF},                    // -1 becomes 0x7FFFFFFF, not 1
        {{0x1CCCCCB, 0, 0}, {0, 0, 0}, 0},               // just under 1.8 yards
        {{0x1000000, 0xCCCCCC, 0}, {0, 0, 0}, 0xFF},     // exactly 1.8 yards summed
        {{0x40000000, 0x40000000, 0}, {0, 0, 0}, 0},     // the 32-bit sum wraps negative
        {{INT32_MIN, 0, 0}, {INT32_MAX, 0, 0}, 0},       // the difference wraps to 1
    };
    for (const Case& c : cases) EXPECT_EQ(FIX_isfar(c.a, c.b, 0), c.result) << c.a[0] << "," << c.a[1];
}

// In the third case -1, -2 and -3 mask to 0x7FFFFFFF, 0x7FFFFFFE and 0x7FFFFFFD, whose sum
// 0x17FFFFFFA keeps its low 32 bits.
TEST(FixMathDistance, Distance16Cases) {
    struct Case {
        int16_t a[3];
        int16_t b[3];
        int32_t result;
    } cases[] = {
        {{3, 2, 1}, {0, 0, 0}, 6},
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{0, 0, 0}, {1, 2, 3}, 0x7FFFFFFA},              // three masked negatives, summed with wrap
        {{32767, 0, 0}, {-32768, 0, 0}, 65535},          // widened before subtracting
    };
    for (const Case& c : cases) EXPECT_EQ(FIX_distance16(c.a, c.b, 0), c.result);
}

}  // namespace
