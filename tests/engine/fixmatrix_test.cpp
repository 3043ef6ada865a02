/*
 * Checks the fixed-point matrix code against hand-worked values and against the float routines. A
 * matrix is twelve numbers: three rotation rows, then the translation in elements 9 to 11. A point
 * is a row vector, mapped to x row0 + y row1 + z row2 plus the translation. Operations change the
 * top of one of two separate stacks, which are global state, so the fixture resets both before
 * each test and a test that runs a second sequence resets again itself. The float routines work on
 * a float copy, which matrixtofloat or pushidentityfloat has to set up first.
 */
#include "engine/fixmatrix.h"

#include "engine/debug.h"
#include "engine/fixmath.h"
#include "messages.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

const std::vector<std::string>& messages = testmessages::texts;

class FixMatrixTest : public ::testing::Test {
protected:
    void SetUp() override {
        EXPECT_EQ(initmathdll(), 0);
        resetmatrix2();
        TEST_clearmessages();
    }
    // Returns a copy of the current matrix, so a result can be kept across later pushes and
    // rotations and compared as a whole.
    static std::vector<int32_t> top() {
        std::vector<int32_t> m(12);
        getmatrix(m.data());
        return m;
    }
};

// A turn has 4096 angle units, so 1024 is a quarter turn. The sine and cosine peak at 65535, while
// the row of the rotation axis is left at exactly 65536.
TEST_F(FixMatrixTest, RotationsOfTheIdentity) {
    struct Case {
        void (*rotate)(int32_t);
        int32_t angle;
        std::vector<int32_t> rows;
    } cases[] = {
        {rotatematrixz, 1024, {0, 65535, 0, -65535, 0, 0, 0, 0, 65536, 0, 0, 0}},
        {rotatematrixx, 1024, {65536, 0, 0, 0, 0, 65535, 0, -65535, 0, 0, 0, 0}},
        {rotatematrixy, 1024, {0, 0, -65535, 0, 65536, 0, 65535, 0, 0, 0, 0, 0}},
        {rotatematrixz, 2048, {-65535, 0, 0, 0, -65535, 0, 0, 0, 65536, 0, 0, 0}},
        {rotatematrixz, 0, {65535, 0, 0, 0, 65535, 0, 0, 0, 65536, 0, 0, 0}},   // cos 0 is 65535 too
    };
    for (const Case& c : cases) {
        // Rotations accumulate on the top matrix, so each case has to start from the identity
        // again.
        initmathdll();
        c.rotate(c.angle);
        EXPECT_EQ(top(), c.rows) << c.angle;
    }
}

TEST_F(FixMatrixTest, RotationIsAppliedInTheMatrixFrame) {
    // A rotation pushed after a translation turns about the translated origin.
    const int32_t move[3] = {10 * FIX_ONE, 0, 0};
    translatematrix(move);
    rotatematrixz(1024);
    const int32_t p[3] = {FIX_ONE, 0, 0};
    int32_t out[3];
    // The point (1, 0, 0) turns to (0, 65535, 0) first and then gets the translation of 10 units
    // in x. The other order would swing the translation round to the y axis.
    transformpoint(p, out);
    EXPECT_EQ(out[0], 10 * FIX_ONE);
    EXPECT_EQ(out[1], 65535);
    EXPECT_EQ(out[2], 0);
}

TEST_F(FixMatrixTest, ScaleThenTranslateMovesByTwiceTheVector) {
    scalematrix(2 * FIX_ONE, 2 * FIX_ONE, 2 * FIX_ONE);
    const int32_t v[3] = {3 * FIX_ONE, -5 * FIX_ONE, 0x18000};
    // The vector goes through the matrix already on the stack: 3, -5 and 1.5 units double to 6,
    // -10 and 3.
    translatematrix(v);
    int32_t t[3];
    gettranslation(t);
    EXPECT_EQ(t[0], 6 * FIX_ONE);
    EXPECT_EQ(t[1], -10 * FIX_ONE);
    EXPECT_EQ(t[2], 0x30000);
}

TEST_F(FixMatrixTest, PointMappingAndTranspose) {
    const int32_t m[12] = {1 * FIX_ONE, 2 * FIX_ONE, 3 * FIX_ONE, 4 * FIX_ONE, 5 * FIX_ONE, 6 * FIX_ONE,
                           7 * FIX_ONE, 8 * FIX_ONE, 9 * FIX_ONE, 100 * FIX_ONE, 200 * FIX_ONE, 300 * FIX_ONE};
    loadmatrix(m);
    // The point is (1, 2, -0.5) in whole units; all products are exact in 16.16, so the results
    // can be compared without a tolerance.
    const int32_t p[3] = {FIX_ONE, 2 * FIX_ONE, -FIX_ONE / 2};
    int32_t full[3], rotated[3];
    transformpoint(p, full);
    // rotatepoint uses the three rotation rows only; the difference from transformpoint is exactly
    // the translation row.
    rotatepoint(p, rotated);
    // x row0 + y row1 + z row2 = (1 + 8 - 3.5, 2 + 10 - 4, 3 + 12 - 4.5)
    EXPECT_EQ(rotated[0], 0x58000);
    EXPECT_EQ(rotated[1], 8 * FIX_ONE);
    EXPECT_EQ(rotated[2], 0xA8000);
    EXPECT_EQ(full[0], rotated[0] + 100 * FIX_ONE);
    EXPECT_EQ(full[2], rotated[2] + 300 * FIX_ONE);
    // Only the 3x3 part is transposed. The translation stays as it was, so this alone does not
    // invert a rotation that has a translation.
    transposematrix();
    const std::vector<int32_t> transposed = {1 * FIX_ONE, 4 * FIX_ONE, 7 * FIX_ONE, 2 * FIX_ONE, 5 * FIX_ONE,
                                             8 * FIX_ONE, 3 * FIX_ONE, 6 * FIX_ONE, 9 * FIX_ONE, 100 * FIX_ONE,
                                             200 * FIX_ONE, 300 * FIX_ONE};
    EXPECT_EQ(top(), transposed);
}

TEST_F(FixMatrixTest, PushAndPopKeepTheBottom) {
    rotatematrixz(300);
    std::vector<int32_t> bottom = top();
    pushmatrix();
    // The depth counts the matrices above the bottom one, so it is 0 with a single matrix on the
    // stack.
    EXPECT_EQ(matrixdepth(), 1);
    EXPECT_EQ(top(), bottom);
    // This changes the pushed copy only; the bottom must come back unchanged after the two pops.
    rotatematrixx(700);
    pushidentity();
    EXPECT_EQ(top(), (std::vector<int32_t>{FIX_ONE, 0, 0, 0, FIX_ONE, 0, 0, 0, FIX_ONE, 0, 0, 0}));
    popmatrix();
    popmatrix();
    EXPECT_EQ(top(), bottom);
    // A restart empties the stack again.
    pushmatrix();
    EXPECT_EQ(initmathdll(), 0);
    EXPECT_EQ(matrixdepth(), 0);
}

TEST_F(FixMatrixTest, StackLimitsAreRefused) {
    TEST_collectmessages();
    // The bottom matrix takes one of the FIXMAT_DEPTH slots, so FIXMAT_DEPTH - 1 pushes succeed
    // and the other 4 are refused with a message each.
    for (int i = 0; i < FIXMAT_DEPTH + 3; ++i) pushidentity();
    EXPECT_EQ(matrixdepth(), FIXMAT_DEPTH - 1);
    for (int i = 0; i < FIXMAT_DEPTH + 3; ++i) popmatrix();
    EXPECT_EQ(matrixdepth(), 0);
    for (int i = 0; i < FIXMAT_DEPTH + 1; ++i) pushmatrix2();
    // The sink is removed before the first ASSERT, which could otherwise leave the test with the
    // collector still installed.
    DBG_setsink(nullptr);
    // 4 refused pushes, 4 refused pops and 2 refused pushes on stack 2 make 10. The ASSERT also
    // guards the indexing below.
    ASSERT_EQ(messages.size(), 10u);
    EXPECT_EQ(messages.front(), "pushidentity - STACK FULL\n");
    EXPECT_EQ(messages[3], "pushidentity - STACK FULL\n");
    EXPECT_EQ(messages[4], "popmatrix - STACK EMPTY\n");
    EXPECT_EQ(messages.back(), "pushmatrix2 - STACK FULL\n");
}

TEST_F(FixMatrixTest, PushMatrix2CopiesOnlyTheRotation) {
    // Leave a translation in the second slot, then push over it from a rotated bottom.
    pushmatrix2();
    topmatrix2()->m[9] = 777;
    topmatrix2()->m[11] = -5;
    popmatrix2();
    rotatematrix2y(512);
    // A different value from the 777 in the slot above, so a push that copied the translation as
    // well would show 111 there.
    topmatrix2()->m[9] = 111;
    // Copied by value, because topmatrix2 refers to another slot after the push.
    FixMatrix bottom = *topmatrix2();
    pushmatrix2();
    int32_t m[12];
    getmatrix2(m);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], bottom.m[i]) << i;
    EXPECT_EQ(m[9], 777);
    EXPECT_EQ(m[10], 0);
    EXPECT_EQ(m[11], -5);
}

TEST_F(FixMatrixTest, BackEndHasTheBuiltInRoutines) {
    EXPECT_STREQ(mathbackendlibrary(), "QLNMATH.dll");
    EXPECT_EQ(mathbackend().AMDCPUID(), 0);
    // With these rows (x, y, z) becomes (5 - y, x, 2z), so (1, 2, 3) gives (3, 1, 6) and (-1, 0,
    // 0.5) gives (5, -1, 1).
    const int32_t m[12] = {0, FIX_ONE, 0, -FIX_ONE, 0, 0, 0, 0, 2 * FIX_ONE, 5 * FIX_ONE, 0, 0};
    loadmatrix(m);
    matrixtofloat();
    const float in[6] = {1, 2, 3, -1, 0, 0.5f};
    float out[6], rotated[6];
    // The last argument counts points, not floats. FVecMulTrans adds the translation and FVecMul
    // leaves it out, hence 3 against -2 in the first x.
    mathbackend().FVecMulTrans(in, out, 2);
    mathbackend().FVecMul(in, rotated, 2);
    const float expected[6] = {5 - 2, 1, 6, 5, -1, 1};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
    EXPECT_FLOAT_EQ(rotated[0], -2.0f);
    EXPECT_FLOAT_EQ(rotated[3], 0.0f);
}

// The same sequence of operations in fixed point and through the float routines.
TEST_F(FixMatrixTest, FloatRoutinesMatchTheFixedOnes) {
    // Radians in one angle unit: 1024 * turn is a quarter turn.
    const float turn = 2.0f * std::numbers::pi_v<float> / 4096.0f;
    const int32_t v[3] = {3 * FIX_ONE, -FIX_ONE / 4, 7 * FIX_ONE};
    const float vf[3] = {3.0f, -0.25f, 7.0f};

    rotatematrixx(300);
    rotatematrixy(-900);
    scalematrix(2 * FIX_ONE, FIX_ONE / 2, 3 * FIX_ONE);
    translatematrix(v);
    rotatematrixz(1500);
    matrixtofloat();
    float fixedresult[12];
    getmatrix(fixedresult);

    // The fixed result has been copied out, so the stack can be reset for the float run, which
    // must not start from the matrix just built.
    initmathdll();
    pushidentityfloat();
    mathbackend().FMatRotX(300 * turn);
    mathbackend().FMatRotY(-900 * turn);
    mathbackend().FMatScale(2.0f, 0.5f, 3.0f);
    mathbackend().FVecTrans(vf);
    mathbackend().FMatRotZ(1500 * turn);
    float floatresult[12];
    getmatrix(floatresult);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(fixedresult[i], floatresult[i], 1e-3) << i;

    // Stack 2's float rotations follow the same formulas.
    resetmatrix2();
    rotatematrix2x(300);
    rotatematrix2z(1500);
    matrix2tofloat();
    float fixed2[12];
    getmatrix2(fixed2);
    resetmatrix2();
    // The float rotations need a float identity to start from, which is made by converting the
    // freshly reset fixed matrix.
    matrix2tofloat();
    rotatematrix2xf(300 * turn);
    rotatematrix2zf(1500 * turn);
    float float2[12];
    getmatrix2(float2);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(fixed2[i], float2[i], 1e-4) << i;
}

TEST_F(FixMatrixTest, FixedAndFloatTransformsOfRandomPointsAgree) {
    // A fixed seed gives the same angles and points in each run with the same library, so a
    // failure can be repeated.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int32_t> angle(0, 4095);
    std::uniform_int_distribution<int32_t> coord(-1000 * FIX_ONE, 1000 * FIX_ONE);
    const int32_t move[3] = {coord(rng), coord(rng), coord(rng)};
    rotatematrixx(angle(rng));
    rotatematrixy(angle(rng));
    rotatematrixz(angle(rng));
    translatematrix(move);

    constexpr int COUNT = 10000;
    std::vector<int32_t> fixedout(3 * COUNT);
    std::vector<float> in(3 * COUNT), batch(3 * COUNT);
    for (int i = 0; i < COUNT; ++i) {
        int32_t p[3] = {coord(rng), coord(rng), coord(rng)};
        transformpoint(p, &fixedout[3 * i]);
        // Coordinates reach 65536000, beyond the 24 bits a float holds exactly, so this conversion
        // may already round by up to 2/65536 of a unit.
        for (int k = 0; k < 3; ++k) in[3 * i + k] = p[k] / 65536.0f;
    }
    matrixtofloat();
    mathbackend().FVecMulTrans(in.data(), batch.data(), COUNT);
    double worst = 0;
    for (int i = 0; i < COUNT; ++i) {
        float single[3];
        transformpointf(&in[3 * i], single);
        for (int k = 0; k < 3; ++k) {
            // The single and the batch routine must agree exactly; only the comparison with fixed
            // point has a tolerance.
            EXPECT_EQ(single[k], batch[3 * i + k]);
            worst = std::max(worst, std::fabs(fixedout[3 * i + k] / 65536.0 - single[k]));
        }
    }
    // Within one whole unit as promised; in practice far closer.
    EXPECT_LT(worst, 1.0);
    EXPECT_LT(worst, 1.0 / 64);
}

TEST_F(FixMatrixTest, MatrixAngles) {
    struct Case {
        void (*rotate)(int32_t);
        int32_t angle;
        int16_t pitch, yaw;
    } cases[] = {
        {rotatematrixx, 0, 0, 0},
        {rotatematrixx, 300, 300, 0},
        {rotatematrixz, 300, 0, 4096 - 300},
        {rotatematrixz, 1800, 0, 4096 - 1800},
    };
    for (const Case& c : cases) {
        initmathdll();
        c.rotate(c.angle);
        int16_t out[3];
        matrixangles(out);
        EXPECT_EQ(out[0], 0);
        EXPECT_NEAR(out[1], c.pitch, 1) << c.angle;
        EXPECT_NEAR(out[2], c.yaw, 1) << c.angle;
    }
}

}  // namespace
