// Particle sets: the closed-form step, when a set steps and draws, and the triangles it draws
// through the camera and the screen matrix.
#include "recordingbackend.h"

#include "engine/mathops.h"
#include "render/particles.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

namespace {

int presteps;
int draws;
void countstep(ParticleSet*, float) { presteps++; }
void countdraw(ParticleSet* set) {
    draws++;
    drawparticletriangles(set);
}

class Particles : public RecordingTest {
protected:
    void SetUp() override {
        RecordingTest::SetUp();
        initmathops();
        MATH_setview(256, 640, 480);
        loadidentityf(PARTICLE_STACK);  // the camera: world space is camera space
        presteps = draws = 0;
    }
    void TearDown() override {
        freeparticles(set);
        killmathops();
        RecordingTest::TearDown();
    }
    // One particle per start point, zero velocity unless given.
    void make(std::initializer_list<float> points, float divisor = 1.0f, uint32_t start = 100) {
        set = createparticles(uint32_t(points.size() / 3), std::bit_cast<uint32_t>(divisor), start);
        ASSERT_NE(set, nullptr);
        std::memcpy(set->start.data, std::data(points), points.size() * sizeof(float));
        set->prestep = countstep;
        set->draw = countdraw;
    }
    float currentz(uint32_t i) {
        transformarray(&set->current, 0, set->count);
        return set->current.data[3 * i + 2];
    }
    ParticleSet* set = nullptr;
};

TEST_F(Particles, FallsInClosedFormUnderGravityOverTheDivisor) {
    struct Case {
        float divisor, elapsed, expectedz;
    } cases[] = {
        {1.0f, 2.0f, 5000.0f - 9.81f * 20 * 20 / 2},  // tau = 10 x elapsed
        {2.0f, 2.0f, 5000.0f - 9.81f * 20 * 20 / 4},
        {1.0f, 0.0f, 5000.0f},
    };
    for (const Case& c : cases) {
        make({0, 0, 5000}, c.divisor);
        updateparticles(set, 100 + c.elapsed);
        EXPECT_NEAR(currentz(0), c.expectedz, 0.01f) << c.divisor << " " << c.elapsed;
        freeparticles(set);
        set = nullptr;
    }
    // With a velocity: P = P0 + tau V0 + tau^2 / 2 A.
    make({1, 2, 3});
    std::memcpy(set->velocity.data, std::data({4.0f, -5.0f, 6.0f}), 12);
    updateparticles(set, 100.5f);
    transformarray(&set->current, 0, 1);
    EXPECT_NEAR(set->current.data[0], 1 + 5 * 4.0f, 1e-4);
    EXPECT_NEAR(set->current.data[1], 2 - 5 * 5.0f, 1e-4);
    EXPECT_NEAR(set->current.data[2], 3 + 5 * 6.0f - 9.81f * 25 / 2, 1e-3);
}

TEST_F(Particles, StepsOnlyWhenTheTimeMovesOnAndNothingBeforeTheStart) {
    make({0, 0, 1000});
    updateparticles(set, 99.0f);  // before the start
    EXPECT_EQ(presteps, 0);
    EXPECT_EQ(draws, 0);
    EXPECT_EQ(set->laststep, -1.0f);
    updateparticles(set, 101.0f);
    updateparticles(set, 101.0f);  // the same time: transformed and drawn, not stepped
    EXPECT_EQ(presteps, 1);
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(set->laststep, 1.0f);
    updateparticles(set, 101.5f);
    EXPECT_EQ(presteps, 2);
}

TEST_F(Particles, ASetBelowTheGroundDrawsNothing) {
    make({0, 0, 10, 5, 5, 20});
    updateparticles(set, 110.0f);  // fallen far below z = 0
    EXPECT_EQ(set->visiblecount, 0u);
    EXPECT_EQ(draws, 0);
    flushbuffers();
    EXPECT_TRUE(recording::log.batches.empty());
}

TEST_F(Particles, VisibleParticlesDrawBlueTrianglesThroughTheCameraAndTheSetsPlace) {
    make({0, 0, 1000, 0, 0, -1});  // the second below ground: not drawn
    set->position[0] = 10.0f;       // 10 units right of the camera's axis ...
    const int depth = matrixdepthf(PARTICLE_STACK);
    // ... seen from 100 units away: the camera maps world z to depth, less 900.
    const float camera[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -900, 0, 0, 0, 1};
    loadmatrixf(PARTICLE_STACK, camera);
    updateparticles(set, 100.0f);
    EXPECT_EQ(matrixdepthf(PARTICLE_STACK), depth);  // the stack as it was
    flushbuffers();
    const std::vector<RenderVertex> v = recording::vertices();
    ASSERT_EQ(v.size(), 3u);
    const float x = 320 + 10 * 256 / 100.0f, y = 240;
    const float xs[3] = {x - 1, x + 1, x}, ys[3] = {y - 1, y - 1, y + 1};
    const uint32_t alphas[3] = {32, 48, 64};
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(v[size_t(i)].x, xs[i], 1e-3);
        EXPECT_NEAR(v[size_t(i)].y, ys[i], 1e-3);
        EXPECT_NEAR(v[size_t(i)].q, 1.0f / (1000.0f / 100.0f + 3000.0f), 1e-9);
        EXPECT_EQ(v[size_t(i)].colour, alphas[i] << 24 | 0x4040C0u);
    }
    EXPECT_EQ(recording::log.batches[0].states[RS_TEXTURE], 0xFFFFFFFFu);
    EXPECT_EQ(recording::log.batches[0].states[RS_COLOUROP], 0u);
}

TEST(ParticleSetTest, FreeingNullDoesNothing) { freeparticles(nullptr); }

}  // namespace
