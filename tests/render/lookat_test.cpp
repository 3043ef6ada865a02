// The look-at controller: the shared pool, the chain of a figure, the goal limits, the turning rate,
// snap and hold; and the palette-entry object's block cut at the palette's end.
#include "render/lookat.h"

#include "engine/fixmath.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/mathops.h"
#include "pixel_fixture.h"
#include "render/sceneservices.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr int32_t U = 1 << 16;

// The head joint stands at the origin, unturned.
void headatorigin(ObjRecord*, int32_t, int32_t position[3], int32_t orientation[3]) {
    // The object argument is ignored, which lets the tests pass a null one to updatelookats.
    for (int i = 0; i < 3; i++) position[i] = orientation[i] = 0;
}

class LookAtTest : public PixelTest {
protected:
    LookAt* chain = nullptr;
    void SetUp() override {
        PixelTest::SetUp();
        initmathops();
        initmathdll();
        // Three records are what the pool test uses up. One tick a frame makes each update a
        // single step of the turning rate.
        initlookats(3);
        sceneservices.getjointpos = headatorigin;
        frameticks = 1;
        setlookatsnap(false);
    }
    void TearDown() override {
        killlookats();
        sceneservices = SceneServices{};
        PixelTest::TearDown();
    }
    LookAt* aimat(uint8_t mode, int32_t x, int32_t y, int32_t z) {
        LookAt* record = newlookat(&chain);
        LookAtTarget target{mode, x, y, z, {}};
        setlookattarget(record, &target);
        return record;
    }
};

TEST_F(LookAtTest, ThePoolRunsOutAndRecordsComeBackOnlyFromTheirChain) {
    LookAt* a = newlookat(&chain);
    LookAt* b = newlookat(&chain);
    LookAt* c = newlookat(&chain);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(chain, a);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(newlookat(&chain), nullptr) << "empty pool";
    EXPECT_EQ(c->next, nullptr) << "the chain is unchanged";
    LookAt* other = nullptr;
    freelookat(&other, b);   // not in that chain: nothing happens
    EXPECT_EQ(freelookats(), 0);
    EXPECT_EQ(a->next, b);
    freelookat(&chain, b);
    EXPECT_EQ(freelookats(), 1);
    EXPECT_EQ(a->next, c);
    clearlookats(&chain);
    EXPECT_EQ(chain, nullptr);
    // Clearing forgets a and c without freeing them, so one record of three stays free until the
    // pool is set up again.
    EXPECT_EQ(freelookats(), 1) << "clearing returns nothing to the pool";
}

TEST_F(LookAtTest, GoalsStayWithinTheLimits) {
    // With snap on, a single update shows the goal itself rather than a first step toward it.
    setlookatsnap(true);
    const struct {
        int32_t x, y, z;
        int16_t expected[3];
        const char* what;
    } cases[] = {
        {0, 0, 100 * U, {0, 0, 0}, "straight ahead"},
        {100 * U, 0, 1 * U, {0, 739, 0}, "far to one side"},
        {-100 * U, 0, 1 * U, {0, 3356, 0}, "far to the other"},
    };
    for (const auto& c : cases) {
        chain = nullptr;
        killlookats();
        initlookats(1);
        aimat(LOOKAT_POINT, c.x, c.y, c.z);
        int16_t head[3] = {0, 0, 0};
        updatelookats(nullptr, chain, head);
        EXPECT_EQ(head[1], c.expected[1]) << c.what;
        EXPECT_EQ(head[2], 0) << c.what;
        // Negative angles wrap, so 3584 to 4095 means -512 to -1, at most 45 degrees.
        EXPECT_TRUE(head[0] == 0 || head[0] >= 3584) << c.what << ": nods one way only, " << head[0];
    }
}

TEST_F(LookAtTest, TheTurnProfileFromZeroToAThousand) {
    int32_t angle = 0, frames = 0;
    while (angle != 1000 && frames < 100) {
        int32_t next = turntoward(1000, angle, 1);
        int32_t remaining = 1000 - angle;
        int32_t step = next - angle;
        // The step is a sixteenth of the rest plus 2, held at 56; both rules meet at 864, where 54
        // + 2 = 56. With 1 left the step is 1, not 2, so the angle cannot overshoot.
        if (remaining >= 864)
            EXPECT_EQ(step, 56) << "at " << angle;
        else
            EXPECT_EQ(step, std::min((remaining >> 4) + 2, remaining)) << "at " << angle;
        angle = next;
        frames++;
    }
    EXPECT_EQ(angle, 1000) << "lands exactly";
    // The other way round, and ticks multiply the step.
    EXPECT_EQ(turntoward(4000, 0, 1), 4096 - ((96 >> 4) + 2));
    EXPECT_EQ(turntoward(2000, 0, 3), 168);
}

TEST_F(LookAtTest, SnapReachesTheGoalAtOnceAndHoldKeepsTheHead) {
    aimat(LOOKAT_POINT, 100 * U, 0, 1 * U);
    int16_t head[3] = {0, 0, 0};
    updatelookats(nullptr, chain, head);
    // 739 >> 4 is 46, so the first update turns the head by 48.
    EXPECT_EQ(head[1], (739 >> 4) + 2) << "rate limited";
    setlookatsnap(true);
    updatelookats(nullptr, chain, head);
    EXPECT_EQ(head[1], 739);
    setlookatsnap(false);
    // A new record on a head turned elsewhere: hold keeps it, any other mode straightens it.
    killlookats();
    // Two records, one for the held chain and one for the separate chain below.
    initlookats(2);
    chain = nullptr;
    aimat(LOOKAT_HOLD, 0, 0, 0);
    int16_t held[3] = {100, 200, 300};
    updatelookats(nullptr, chain, held);
    EXPECT_EQ(held[0], 100);
    EXPECT_EQ(held[1], 200);
    EXPECT_EQ(held[2], 300);
    LookAt* other = nullptr;
    LookAt* record = newlookat(&other);
    LookAtTarget straighten{7, 0, 0, 0, {}};
    setlookattarget(record, &straighten);
    int16_t turned[3] = {0, 30, 0};
    updatelookats(nullptr, other, turned);
    // The goal is 0, and 30 >> 4 is 1, so the head moves by 3 to 27.
    EXPECT_EQ(turned[1], 30 - ((30 >> 4) + 2));
}

TEST_F(LookAtTest, APaletteBlockPastTheEndIsCut) {
    int32_t id = registerentries(std::vector<uint32_t>(8, 0xFF000000));
    const uint16_t colours[6] = {0x001F, 0x03E0, 0x7C00, 0x001F, 0x03E0, 0x7C00};
    // The block asks for entries 5 to 10 of a palette that ends at 7, so three colours are written
    // and three dropped.
    PaletteEntryObj block{nullptr, 5, 6, colours};
    writepaletteentries(id, &block);
    const uint32_t* e = entriesof(id);
    EXPECT_EQ(e[4] & 0xFFFFFF, 0u);
    // Five bits widen by a shift of 3, so 31 becomes 0xF8; the mask leaves the top byte out of the
    // comparison.
    EXPECT_EQ(e[5] & 0xFFFFFF, 0xF80000u) << "red in the low bits";
    EXPECT_EQ(e[6] & 0xFFFFFF, 0x00F800u);
    EXPECT_EQ(e[7] & 0xFFFFFF, 0x0000F8u);
    // The last index is 7, so 8 is the lowest start that lies wholly outside.
    block.first = 8;
    writepaletteentries(id, &block);   // wholly past the end: nothing
}

}  // namespace
