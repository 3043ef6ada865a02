// Slide transitions: straight slides on both axes, the bouncing kinds frame by frame, arrival on
// reaching or passing, zero-tick frames, repeated requests, the running byte and a full pool.
#include "ui/transitions.h"

#include "engine/arena_fixture.h"
#include "engine/frameclock.h"
#include "engine/objects.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Transitions : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        savedticks = frameticks;
        TRANS_init();
        ASSERT_NE(TRANS_list(), nullptr);
    }
    void TearDown() override {
        TRANS_shutdown();
        frameticks = savedticks;
        ArenaTest::TearDown();
    }
    TransNode* add(ObjRecord* object, int16_t target, uint8_t kind, uint8_t speed) {
        TransDesc desc{object, target, kind, speed};
        return TRANS_node(&desc);
    }
    int32_t savedticks = 0;
};

TEST_F(Transitions, StraightSlidesStopOnTheTargetInTheExpectedFrame) {
    struct Case {
        uint8_t kind;
        int32_t start;
        int16_t target;
        uint8_t speed;
        int32_t ticks;
        int frames;      // the frame in which the object arrives
        int axis;        // 0 x, 1 y
    };
    const Case cases[] = {
        {TRANSKIND_XDOWN, 0, -640, 7, 4, 23, 0},  // 28 a frame: 22 x 28 = 616 short, the 23rd passes
        {TRANSKIND_XUP, -640, 0, 7, 4, 23, 0},
        {TRANSKIND_YUP, 100, 130, 5, 2, 3, 1},
        {TRANSKIND_YDOWN, 480, 0, 16, 2, 15, 1},   // 32 a frame: exactly 480 in 15
        {TRANSKIND_XUP, 10, 10, 3, 1, 1, 0},      // already there: arrives at once
        {TRANSKIND_XDOWN, -5, 0, 3, 1, 1, 0},     // beyond the target: set onto it
    };
    for (const Case& c : cases) {
        ObjRecord object{};
        object.pos[c.axis] = c.start;
        object.pos[1 - c.axis] = 77;
        ASSERT_NE(add(&object, c.target, c.kind, c.speed), nullptr);
        TRANS_start(0);
        frameticks = c.ticks;
        int frame = 0;
        while (TRANS_list()->first && frame < 1000) {
            TRANS_stepall();
            frame++;
            if (TRANS_list()->first) {
                const int64_t travelled = int64_t(c.speed) * c.ticks * frame;
                EXPECT_EQ(object.pos[c.axis], c.start + (c.target > c.start ? travelled : -travelled)) << int(c.kind);
            }
        }
        EXPECT_EQ(frame, c.frames) << "kind " << int(c.kind) << " from " << c.start;
        EXPECT_EQ(object.pos[c.axis], c.target);
        EXPECT_EQ(object.pos[1 - c.axis], 77) << "the other axis stays";
        EXPECT_EQ(TRANS_running(), 0) << "the first step that finds no node clears running";
    }
}

TEST_F(Transitions, BouncingKindsReachComeBackAndReturn) {
    struct Case {
        uint8_t kind;
        int32_t start;
        int16_t target;
        uint8_t speed;
        std::vector<int32_t> path;  // the coordinate after each frame, one tick a frame
    };
    const Case cases[] = {
        // Kind 5 at speed 8: out by 2 x 8 = 16, the speed halving (never below 1) on the way out and
        // growing by 1 a frame on the way back.
        {TRANSKIND_XDOWNBOUNCE, 20, 0, 8, {12, 4, 0, 8, 12, 14, 15, 16, 15, 13, 10, 6, 1, 0}},
        // Kind 4 at speed 10: back by 3 x 10 = 30.
        {TRANSKIND_XUPBOUNCE, -30, 0, 10, {-20, -10, 0, -10, -15, -17, -18, -19, -20, -21, -22, -23, -24, -25, -26,
                                           -27, -28, -29, -30, -29, -27, -24, -20, -15, -9, -2, 0}},
        // Kind 6 bounces the same way on y.
        {TRANSKIND_YUPBOUNCE, -12, 0, 4, {-8, -4, 0, -4, -6, -7, -8, -9, -10, -11, -12, -11, -9, -6, -2, 0}},
    };
    frameticks = 1;
    for (const Case& c : cases) {
        ObjRecord object{};
        const int axis = c.kind == TRANSKIND_YUPBOUNCE ? 1 : 0;
        object.pos[axis] = c.start;
        TransNode* node = add(&object, c.target, c.kind, c.speed);
        ASSERT_NE(node, nullptr);
        std::vector<int32_t> path;
        while (TRANS_list()->first && path.size() < 100) {
            TRANS_stepall();
            path.push_back(object.pos[axis]);
        }
        EXPECT_EQ(path, c.path) << "kind " << int(c.kind);
    }
}

TEST_F(Transitions, ZeroTicksMoveNothingAndRequestsForAMovingObjectReturnItsNode) {
    ObjRecord object{};
    object.pos[0] = 300;
    TransNode* node = add(&object, 0, TRANSKIND_XDOWN, 12);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->phase, TRANS_PHASESTART);
    EXPECT_EQ(add(&object, 500, TRANSKIND_YUP, 3), node) << "the same node comes back";
    EXPECT_EQ(node->target, 0);
    EXPECT_EQ(node->kind, TRANSKIND_XDOWN);
    EXPECT_EQ(node->speed, 12);
    frameticks = 0;
    TRANS_start(1);
    for (int i = 0; i < 5; i++) EXPECT_EQ(TRANS_running(), 1);
    EXPECT_EQ(object.pos[0], 300);
    frameticks = 25;
    EXPECT_EQ(TRANS_running(), 1) << "arrives: removed, but still running this frame";
    EXPECT_EQ(object.pos[0], 0);
    EXPECT_EQ(TRANS_list()->first, nullptr);
    EXPECT_EQ(TRANS_running(), 0);
}

TEST_F(Transitions, StartNeedsANodeAndNodesLeaveInListOrder) {
    TRANS_start(0);
    EXPECT_EQ(TRANS_list()->running, 0) << "an empty list does not run";
    EXPECT_EQ(TRANS_running(), 0);
    ObjRecord a{}, b{}, c{};
    a.pos[0] = b.pos[0] = c.pos[0] = 0;
    TransNode* na = add(&a, 10, TRANSKIND_XUP, 10);
    TransNode* nb = add(&b, 100, TRANSKIND_XUP, 10);
    TransNode* nc = add(&c, 20, TRANSKIND_XUP, 10);
    ASSERT_TRUE(na && nb && nc);
    EXPECT_EQ(TRANS_list()->first, na);
    EXPECT_EQ(na->next, nb);
    EXPECT_EQ(nb->next, nc);
    EXPECT_EQ(nc->prev, nb);
    TRANS_start(0);
    frameticks = 1;
    TRANS_stepall();  // a arrives
    EXPECT_EQ(TRANS_list()->first, nb);
    EXPECT_EQ(nb->prev, nullptr);
    TRANS_stepall();  // c arrives
    EXPECT_EQ(nb->next, nullptr);
    TRANS_remove(nb);
    EXPECT_EQ(TRANS_list()->first, nullptr);
    TRANS_remove(nb);  // not in the list: nothing happens
    EXPECT_EQ(TRANS_list()->first, nullptr);
}

TEST_F(Transitions, A37thTransitionPutsTheObjectOnItsTargetAtOnce) {
    std::vector<ObjRecord> objects(TRANS_POOLSIZE + 2);
    for (int i = 0; i < TRANS_POOLSIZE; i++) ASSERT_NE(add(&objects[size_t(i)], 640, TRANSKIND_XUP, 1), nullptr);
    ObjRecord& extra = objects[TRANS_POOLSIZE];
    EXPECT_EQ(add(&extra, -300, TRANSKIND_YDOWN, 1), nullptr);
    EXPECT_EQ(extra.pos[1], -300);
    EXPECT_EQ(extra.pos[0], 0);
    // A finished node frees its place for the next request.
    objects[0].pos[0] = 640;
    frameticks = 0;
    TRANS_stepall();
    EXPECT_NE(add(&objects[TRANS_POOLSIZE + 1], 5, TRANSKIND_XUP, 1), nullptr);
}

TEST_F(Transitions, NoListMeansNoNodesAndNoRunning) {
    TRANS_shutdown();
    ObjRecord object{};
    EXPECT_EQ(add(&object, 5, TRANSKIND_XUP, 1), nullptr);
    TRANS_start(0);
    EXPECT_EQ(TRANS_running(), 0);
}

}  // namespace
