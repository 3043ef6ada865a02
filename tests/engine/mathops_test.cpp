#include "engine/mathops.h"

#include "engine/debug.h"
#include "engine/fixmath.h"
#include "engine/fixmatrix.h"
#include "platform/cpu.h"
#include "engine/arena_fixture.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr float PI = std::numbers::pi_v<float>;

std::vector<float> randomfloats(std::mt19937& rng, size_t n, float range = 100.0f) {
    std::uniform_real_distribution<float> any(-range, range);
    std::vector<float> v(n);
    for (float& f : v) f = any(rng);
    return v;
}

bool sameBits(const float* a, const float* b, size_t n) { return n == 0 || std::memcmp(a, b, n * sizeof(float)) == 0; }

TEST(CpuDetect, ReportsTheProcessorAndHonoursTheOverride) {
    int32_t level = CPU_detect();
    EXPECT_EQ(level, CPU_info().level);
    // Every x86_64 processor is family 6 or later with MMX and SSE.
    EXPECT_EQ(level, 4);
    EXPECT_TRUE(CPU_info().mmx);
    EXPECT_TRUE(CPU_info().sse);
    CPU_forcenosse(true);
    CPU_detect();
    EXPECT_FALSE(CPU_info().sse);
    EXPECT_EQ(MATH_kernelops()->available(), 0);
    CPU_forcenosse(false);
    EXPECT_NE(MATH_kernelops()->available(), 0);
}

// Every test runs with each table: the SSE kernels, and the portable routines forced by a processor
// that reports no SSE.
class MathOpsTest : public ArenaTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        CPU_forcenosse(GetParam());
        initmathops();
    }
    void TearDown() override {
        killmathops();
        CPU_forcenosse(false);
        ArenaTest::TearDown();
    }
    static bool portable() { return GetParam(); }
    static std::vector<float> top(int stack) {
        std::vector<float> m(16);
        getmatrixf(stack, m.data());
        return m;
    }
};

INSTANTIATE_TEST_SUITE_P(Tables, MathOpsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Portable" : "Kernel"; });

TEST_P(MathOpsTest, SelectsTheTableAndSizesArraysByItsGroup) {
    EXPECT_EQ(MATH_ops(), portable() ? MATH_portableops() : MATH_kernelops());
    EXPECT_EQ(MATH_groupsize(), portable() ? 1u : 4u);
    struct Case {
        uint32_t type, count, portablebytes, kernelbytes;
    } cases[] = {
        {0, 5, 60, 96},    // plain: whole groups of the table
        {2, 5, 80, 128},
        {1, 5, 60, 96},    // kernel layout: whole blocks of four under the SSE table
        {3, 6, 96, 128},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        VertexArray a;
        initarray(&a, c.type, c.count);
        EXPECT_EQ(a.capacity, portable() ? c.portablebytes : c.kernelbytes) << c.type << "/" << c.count;
        EXPECT_EQ(a.flags, c.type);
        EXPECT_EQ(a.count, c.count);
        if (a.data) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(a.data) % MATH_ops()->arrayalign, 0u);
        }
        freearray(&a);
        EXPECT_EQ(a.block, nullptr);
        EXPECT_EQ(a.capacity, 0u);
    }
}

TEST_P(MathOpsTest, WideningKeepsTheCoordinates) {
    std::mt19937 rng(3);
    VertexArray a;
    initarray(&a, 0, 7);
    std::vector<float> points = randomfloats(rng, 21);
    std::memcpy(a.data, points.data(), 21 * sizeof(float));
    markarraydirty(&a);
    transformarray(&a, 2, 7);
    ASSERT_EQ(a.flags, VA_HASDATA | VA_WIDE);
    for (int i = 0; i < 7; ++i) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(a.data[4 * i + k], points[3 * i + k]);
        EXPECT_EQ(a.data[4 * i + 3], 1.0f);
    }
    // Into the kernel layout, out again, narrowed: the original points come back exactly.
    transformarray(&a, 3, 7);
    transformarray(&a, 1, 7);
    transformarray(&a, 0, 7);
    EXPECT_TRUE(sameBits(a.data, points.data(), 21));
    // Without data only the type changes.
    cleararrayflag(&a);
    transformarray(&a, 2, 7);
    EXPECT_TRUE(sameBits(a.data, points.data(), 21));
    EXPECT_EQ(a.flags, VA_WIDE);
    freearray(&a);
}

TEST_P(MathOpsTest, GrowingKeepsTheDataAndClearsTheRest) {
    VertexArray a;
    initarray(&a, 0, 3);
    for (int i = 0; i < 9; ++i) a.data[i] = static_cast<float>(i + 1);
    markarraydirty(&a);
    void* oldblock = a.block;
    transformarray(&a, 0, 40);
    EXPECT_NE(a.block, oldblock);
    EXPECT_EQ(a.count, 40u);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(a.data[i], static_cast<float>(i + 1));
    for (int i = 9; i < 120; ++i) EXPECT_EQ(a.data[i], 0.0f) << i;
    // A fixed array keeps its type and storage.
    a.flags |= VA_FIXED;
    transformarray(&a, 3, 500);
    EXPECT_EQ(a.count, 40u);
    EXPECT_EQ(a.flags & VA_TYPEMASK, 0u);
    freearray(&a);
    EXPECT_TRUE(MEM_stats().consistent);
}

TEST_P(MathOpsTest, TransformArrayToFromTheKernelLayout) {
    std::mt19937 rng(5);
    VertexArray source, destination, expected;
    initarray(&source, 0, 9);
    initarray(&destination, 2, 2);
    initarray(&expected, 0, 9);
    std::vector<float> points = randomfloats(rng, 27);
    std::memcpy(source.data, points.data(), 27 * sizeof(float));
    markarraydirty(&source);
    transformarray(&source, 1, 9);   // held in the kernel layout

    const float angles[3] = {0.3f, -1.1f, 2.0f};
    const float move[3] = {5, -6, 7};
    rotatematrixf(0, angles);
    translatematrixf(0, move);
    transformpointsf(0, points.data(), expected.data, 9);

    // The SSE table leaves the result in blocks and divides by w (a refined reciprocal of 1.0): back
    // to the plain layout it agrees within 2^-20; the portable table gives the same bits.
    auto agrees = [](const float* a, const float* b, size_t n) {
        if (portable()) return sameBits(a, b, n);
        for (size_t i = 0; i < n; ++i)
            if (std::fabs(a[i] - b[i]) > std::ldexp(std::fabs(b[i]), -20)) return false;
        return true;
    };
    transformarrayto(0, &source, &destination);
    EXPECT_EQ(destination.flags, VA_HASDATA | (portable() ? 0u : VA_KERNEL));
    EXPECT_EQ(destination.count, 9u);
    transformarray(&destination, 0, 9);
    EXPECT_EQ(destination.flags, VA_HASDATA);
    EXPECT_TRUE(agrees(destination.data, expected.data, 27));

    // In place, and a range (always the portable routines: a range may start inside a block).
    transformarrayto(0, &source, &source);
    transformarray(&source, 0, 9);
    EXPECT_TRUE(agrees(source.data, expected.data, 27));
    VertexArray range;
    initarray(&range, 0, 1);
    transformrange(0, &destination, &range, 0, 4, 9);   // grown to 13 elements
    EXPECT_EQ(range.count, 13u);
    std::vector<float> twice(27);
    transformpointsf(0, destination.data, twice.data(), 9);
    EXPECT_TRUE(sameBits(range.data + 12, twice.data(), 27));
    for (VertexArray* a : {&source, &destination, &expected, &range}) freearray(a);
}

TEST_P(MathOpsTest, PostAndPreOperationsComposeInOrder) {
    // R turns +x onto +y; T moves by 10 along x. A "post" call applies its matrix after the top,
    // a "pre" call before it.
    static const float quarter[3] = {0, 0, PI / 2};
    static const float move[3] = {10, 0, 0};
    using Op = void (*)(int, const float*);
    struct Case {
        Op first;
        const float* firstarg;
        Op second;
        const float* secondarg;
        float x, y;
    } cases[] = {
        {rotatematrixf, quarter, translatematrixf, move, 10, 1},      // rotated, then moved
        {rotatematrixf, quarter, pretranslatematrixf, move, 0, 11},   // moved, then rotated
        {translatematrixf, move, rotatematrixf, quarter, 0, 11},
        {translatematrixf, move, prerotatematrixf, quarter, 10, 1},
    };
    const float p[3] = {1, 0, 0};
    for (const Case& c : cases) {
        loadidentityf(0);
        c.first(0, c.firstarg);
        c.second(0, c.secondarg);
        EXPECT_EQ(matrixdepthf(0), 0);
        float out[3];
        transformpointsf(0, p, out, 1);
        EXPECT_NEAR(out[0], c.x, 1e-5) << (&c - cases);
        EXPECT_NEAR(out[1], c.y, 1e-5) << (&c - cases);
        EXPECT_NEAR(out[2], 0, 1e-5);
    }
}

TEST_P(MathOpsTest, PopMultiplyOrderAndUnalignedMatrices) {
    std::mt19937 rng(9);
    std::vector<float> a = randomfloats(rng, 16, 2), b = randomfloats(rng, 16, 2);
    float ab[16], ba[16];
    MATH_portableops()->multmatrix(a.data(), b.data(), ab);
    MATH_portableops()->multmatrix(b.data(), a.data(), ba);
    EXPECT_FLOAT_EQ(ab[0], a[0] * b[0] + a[1] * b[4] + a[2] * b[8] + a[3] * b[12]);

    loadmatrixf(1, b.data());
    pushloadmatrixf(1, a.data());
    popmultmatrixf(1);   // top = dropped * top
    EXPECT_TRUE(sameBits(top(1).data(), ab, 16));
    loadmatrixf(1, b.data());
    pushloadmatrixf(1, a.data());
    popmultmatrixrevf(1);   // top = top * dropped
    EXPECT_TRUE(sameBits(top(1).data(), ba, 16));

    // The same matrix from an aligned and from a misaligned address.
    alignas(32) float storage[16 + 1];
    std::memcpy(storage, a.data(), 64);
    loadmatrixf(1, b.data());
    multmatrixf(1, storage);
    std::vector<float> aligned = top(1);
    std::memcpy(storage + 1, a.data(), 64);
    loadmatrixf(1, b.data());
    multmatrixf(1, storage + 1);
    EXPECT_TRUE(sameBits(top(1).data(), aligned.data(), 16));
    EXPECT_TRUE(sameBits(aligned.data(), ab, 16));
    EXPECT_EQ(matrixdepthf(1), 0);
}

TEST_P(MathOpsTest, StackCopiesAndLimits) {
    std::mt19937 rng(13);
    std::vector<float> m = randomfloats(rng, 16);
    loadmatrixf(2, m.data());
    copymatrixf(0, 2);
    EXPECT_EQ(top(0), m);
    dupmatrixf(0);
    EXPECT_EQ(matrixdepthf(0), 1);
    EXPECT_EQ(top(0), m);
    pushidentityf(0);
    EXPECT_EQ(top(0), std::vector<float>(MATH_ops()->identity, MATH_ops()->identity + 16));
    popmatrixf(0);
    popmatrixf(0);
    EXPECT_EQ(top(0), m);

    const std::vector<std::string>& seen = testmessages::texts;
    TEST_clearmessages();
    TEST_collectmessages();
    for (int i = 0; i < MATF_DEPTH + 2; ++i) dupmatrixf(0);
    EXPECT_EQ(matrixdepthf(0), MATF_DEPTH - 1);
    for (int i = 0; i < MATF_DEPTH + 2; ++i) popmatrixf(0);
    EXPECT_EQ(matrixdepthf(0), 0);
    DBG_setsink(nullptr);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0], "dupmatrixf - STACK FULL\n");
    EXPECT_EQ(seen[5], "popmatrixf - STACK EMPTY\n");
    EXPECT_EQ(top(0), m);
}

TEST_P(MathOpsTest, FixedLayoutMatricesMapLikeTheFixedStack) {
    std::mt19937 rng(17);
    std::uniform_int_distribution<int32_t> angle(0, 4095);
    std::uniform_int_distribution<int32_t> coord(-1000 * FIX_ONE, 1000 * FIX_ONE);
    initmathdll();
    const int32_t move[3] = {coord(rng), coord(rng), coord(rng)};
    rotatematrixy(angle(rng));
    rotatematrixx(angle(rng));
    translatematrix(move);
    constexpr int COUNT = 10000;
    std::vector<int32_t> fixedout(3 * COUNT);
    std::vector<float> in(3 * COUNT), out(3 * COUNT);
    for (int i = 0; i < COUNT; ++i) {
        const int32_t p[3] = {coord(rng), coord(rng), coord(rng)};
        transformpoint(p, &fixedout[3 * i]);
        for (int k = 0; k < 3; ++k) in[3 * i + k] = p[k] / 65536.0f;
    }
    pushmatrix();
    matrixtofloat();
    float m12[12];
    getmatrix(m12);
    popmatrix();
    loadidentityf(0);
    pushmatrixf(0, m12);
    transformpointsf(0, in.data(), out.data(), COUNT);
    for (int i = 0; i < 3 * COUNT; ++i) ASSERT_NEAR(fixedout[i] / 65536.0, out[i], 1.0 / 64) << i;
}

TEST_P(MathOpsTest, ScreenMatrixProjects) {
    MATH_setview(256, 640, 480);
    loadidentityf(0);
    loadscreenmatrix(0);
    VertexArray a;
    initarray(&a, 2, 3);
    const float points[12] = {0, 0, 10, 1, 20, -10, 40, 1, -5, 5, 2, 1};
    std::memcpy(a.data, points, sizeof points);
    markarraydirty(&a);
    transformarrayto(0, &a, &a);
    for (int i = 0; i < 3; ++i) {
        const float* p = &points[4 * i];
        const float* q = &a.data[4 * i];
        EXPECT_FLOAT_EQ(q[3], p[2]);                         // w' = z
        EXPECT_NEAR(q[0] / q[3], p[0] * 256 / p[2] + 320, 1e-3);
        EXPECT_NEAR(q[1] / q[3], p[1] * 256 / p[2] + 240, 1e-3);
        EXPECT_NEAR(q[2] / q[3], 1 / p[2], 1e-6);
    }
    freearray(&a);
}

TEST_P(MathOpsTest, OrthonormalizeRebuildsTheRotation) {
    const float skewed[16] = {3, 1, 0, 9, 0.2f, 2, 0.1f, 8, 0, 0.3f, 4, 7, 1, 2, 3, 4};
    loadmatrixf(0, skewed);
    orthonormalizef(0);
    std::vector<float> m = top(0);
    auto dot = [&m](int r, int s) { return m[4 * r] * m[4 * s] + m[4 * r + 1] * m[4 * s + 1] + m[4 * r + 2] * m[4 * s + 2]; };
    for (int r = 0; r < 3; ++r) {
        EXPECT_NEAR(dot(r, r), 1.0f, 1e-5);
        for (int s = r + 1; s < 3; ++s) EXPECT_NEAR(dot(r, s), 0.0f, 1e-5);
    }
    EXPECT_NEAR(m[10], 4 / std::sqrt(16.09f), 1e-6);   // row 2 only normalised
    for (int i : {3, 7, 11, 12, 13, 14}) EXPECT_EQ(m[i], 0.0f) << i;
    EXPECT_EQ(m[15], 1.0f);
    // A degenerate matrix stays finite instead of dividing by a zero length.
    const float zero[16] = {};
    loadmatrixf(0, zero);
    orthonormalizef(0);
    for (float f : top(0)) EXPECT_TRUE(std::isfinite(f));
}

TEST_P(MathOpsTest, SineTable) {
    struct Case {
        float angle, sine, cosine;
    } cases[] = {
        {PI / 2, 1, 0}, {0, 0, 1}, {PI, 0, -1}, {-PI / 2, -1, 0}, {2 * PI + PI / 6, 0.5f, std::sqrt(3.0f) / 2},
        {1000 * PI + PI / 2, 1, 0},
    };
    for (const Case& c : cases) {
        float s = 9, co = 9;
        FIX_angle8192(c.angle, &s, &co);
        EXPECT_NEAR(s, c.sine, 1e-3) << c.angle;
        EXPECT_NEAR(co, c.cosine, 1e-3) << c.angle;
    }
    float s = 9;
    FIX_angle8192(PI / 2, &s, nullptr);
    EXPECT_EQ(s, 1.0f);
    FIX_angle8192(PI / 2, nullptr, nullptr);
    FIX_angle8192(std::nanf(""), &s, nullptr);
    EXPECT_EQ(s, 0.0f);
}

// Points in blocks of four for the SSE transform (count rounded up to whole blocks).
std::vector<float> toblocks(const std::vector<float>& plain, uint32_t count) {
    uint32_t blocks = (count + 3) / 4;
    std::vector<float> out(12 * blocks, 0.0f);
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t c = 0; c < 3; ++c) out[12 * (i / 4) + 4 * c + i % 4] = plain[3 * i + c];
    return out;
}
float fromblocks(const std::vector<float>& blocks, uint32_t i, uint32_t c) { return blocks[12 * (i / 4) + 4 * c + i % 4]; }

bool within(float a, float b, int bits) { return std::fabs(a - b) <= std::ldexp(std::fabs(b), -bits) + 1e-30f; }

// The two tables side by side on the same random data: identical bits for products, the 16-byte
// transform and affine 12-byte points without division; the SSE 12-byte transform divides by w and
// agrees within 2^-20 relative.
TEST(MathKernels, AgreeWithThePortableRoutines) {
    ASSERT_NE(MATH_kernelops()->available(), 0);
    const MathOps* p = MATH_portableops();
    const MathOps* k = MATH_kernelops();
    std::mt19937 rng(21);
    for (int round = 0; round < 50; ++round) {
        std::vector<float> m = randomfloats(rng, 16, 3), n = randomfloats(rng, 16, 3);
        if (round % 2) {
            // A projective matrix whose w stays well away from 0 over the points.
            m[12] = 0.001f * m[12];
            m[13] = 0.001f * m[13];
            m[14] = 0.001f * m[14];
            m[15] = 2.0f;
        }
        float mp[16], mk[16];
        p->multmatrix(m.data(), n.data(), mp);
        k->multmatrix(m.data(), n.data(), mk);
        ASSERT_TRUE(sameBits(mp, mk, 16));
        std::vector<float> b = n;
        k->multmatrix(m.data(), b.data(), b.data());   // out == b goes through a temporary
        ASSERT_TRUE(sameBits(b.data(), mp, 16));
        std::vector<float> a = m;
        p->multmatrix(a.data(), n.data(), a.data());   // out == a
        ASSERT_TRUE(sameBits(a.data(), mp, 16));

        p->loadmatrix(m.data());
        k->loadmatrix(m.data());
        uint32_t count = round < 14 ? round : 1000 + round;
        std::vector<float> in = randomfloats(rng, 3 * count), outp(3 * count);
        p->transform12(in.data(), outp.data(), count);
        std::vector<float> blocks = toblocks(in, count), outk(blocks.size() + 4, -7.0f);
        k->transform12(blocks.data(), outk.data(), count);
        EXPECT_EQ(outk[blocks.size()], -7.0f) << "nothing past the last block";
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t c = 0; c < 3; ++c)
                ASSERT_TRUE(within(fromblocks(outk, i, c), outp[3 * i + c], 20)) << count << " " << i << "/" << c;
        k->transform12(blocks.data(), blocks.data(), count);   // in place
        ASSERT_TRUE(sameBits(blocks.data(), outk.data(), blocks.size()));

        std::vector<float> in16 = randomfloats(rng, 4 * count + 4), out16p(4 * count + 4, -7), out16k(4 * count + 4, -7);
        p->transform16(in16.data(), out16p.data(), count);
        k->transform16(in16.data(), out16k.data(), count);
        ASSERT_TRUE(sameBits(out16p.data(), out16k.data(), 4 * count + 4)) << count;
    }
}

// The slot contracts on both tables, one small table of cases: the 12-byte transform and its depth
// slot divide by w only for a projective matrix (portable) or always (SSE); narrow divides by w;
// widen runs from the last element, so it works in place.
TEST(MathKernels, SlotContracts) {
    const float affine[16] = {2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1};
    const float projective[16] = {2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 1, 0};   // w = z
    const float point[3] = {1, 2, 4};
    struct Case {
        const float* matrix;
        float expected[3];
    } cases[] = {
        {affine, {3, 8, 19}},                      // no division
        {projective, {3 / 4.0f, 8 / 4.0f, 19 / 4.0f}},   // divided by w = 4
    };
    for (const MathOps* t : {MATH_portableops(), MATH_kernelops()}) {
        bool sse = t == MATH_kernelops();
        for (const Case& c : cases) {
            t->loadmatrix(c.matrix);
            std::vector<float> in(point, point + 3);
            std::vector<float> src = sse ? toblocks(in, 1) : in;
            std::vector<float> out(src.size(), 0.0f), depth(src.size(), -1.0f);
            t->transform12(src.data(), out.data(), 1);
            t->depth12(src.data(), depth.data(), 1);
            for (uint32_t i = 0; i < 3; ++i) {
                float got = sse ? fromblocks(out, 0, i) : out[i];
                if (sse) EXPECT_TRUE(within(got, c.expected[i], 20)) << got;
                else EXPECT_EQ(got, c.expected[i]) << i;
            }
            float z = sse ? fromblocks(depth, 0, 2) : depth[2];
            EXPECT_TRUE(within(z, c.expected[2], sse ? 20 : 30)) << z;
            EXPECT_EQ(sse ? fromblocks(depth, 0, 0) : depth[0], -1.0f) << "depth only";
            // 16-byte depth: m8 x + m9 y + m10 z + m11 (w taken as the element's, 1 here).
            float wide[4] = {1, 2, 4, 1}, wout[4] = {-1, -1, -1, -1};
            t->depth16(wide, wout, 1);
            EXPECT_EQ(wout[2], 19.0f);
            EXPECT_EQ(wout[0], -1.0f);
        }
        float q[8] = {2, 4, 6, 2, 9, 3, 27, 3};
        t->narrow(q, 2);
        const float narrowed[6] = {1, 2, 3, 3, 1, 9};
        for (int i = 0; i < 6; ++i) EXPECT_TRUE(within(q[i], narrowed[i], 20)) << i;
        float w[8] = {1, 2, 3, 4, 5, 6, -9, -9};
        t->widen(w, 2);
        const float widened[8] = {1, 2, 3, 1, 4, 5, 6, 1};
        EXPECT_TRUE(sameBits(w, widened, 8));
    }
}

TEST(MathKernels, KernelLayout) {
    const MathOps* k = MATH_kernelops();
    float data[24];
    for (int i = 0; i < 24; ++i) data[i] = static_cast<float>(i);
    // Five (x, y, z) elements: two whole blocks, the second padded by what lies in its storage.
    float narrow[24];
    std::memcpy(narrow, data, sizeof narrow);
    k->tokernel12(narrow, 5);
    const float expected12[24] = {0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, 12, 15, 18, 21, 13, 16, 19, 22, 14, 17, 20, 23};
    EXPECT_TRUE(sameBits(narrow, expected12, 24));
    k->fromkernel12(narrow, 5);
    EXPECT_TRUE(sameBits(narrow, data, 24)) << "round trip bit-exact";
    float wide[16];
    std::memcpy(wide, data, sizeof wide);
    k->tokernel16(wide, 4);
    const float expected16[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    EXPECT_TRUE(sameBits(wide, expected16, 16));
    k->fromkernel16(wide, 4);
    EXPECT_TRUE(sameBits(wide, data, 16));
}

// Five points through the SSE transform touch two blocks (24 floats) and nothing past them.
TEST(MathKernels, FivePointsTouchTwoBlocks) {
    const MathOps* k = MATH_kernelops();
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    k->loadmatrix(identity);
    std::vector<float> in(24, 1.0f), out(32, -7.0f);
    k->transform12(in.data(), out.data(), 5);
    for (int i = 0; i < 24; ++i) EXPECT_NE(out[i], -7.0f) << i;
    for (int i = 24; i < 32; ++i) EXPECT_EQ(out[i], -7.0f) << i;
}

}  // namespace
