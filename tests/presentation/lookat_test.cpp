// Head look-at of the players: the controllers come from the models' shared pool, the time runs down
// by the ticks of each frame, the last 30 ticks ease the head back, a new request keeps the controller,
// and an empty pool turns no head.
#include "presentation/lookat.h"

#include "engine/arena_fixture.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "render/lookat.h"
#include "scene/playermodels.h"

#include <vector>

namespace {

class LookAtPlayers : public ArenaTest {
protected:
    static constexpr int N = 3;
    ObjRecord bodies[N]{};
    PlayerRec players[N]{};
    std::vector<std::vector<uint8_t>> models;

    void SetUp() override {
        ArenaTest::SetUp();
        initlookats(2);
        models.assign(N, std::vector<uint8_t>(playermodeldatasize(), 0));
        for (int i = 0; i < N; i++) {
            bodies[i].type = 7;
            bodies[i].data = models[i].data();
            bodies[i].pos[0] = (i + 1) << 20;
            bodies[i].pos[1] = (10 * i) << 20;
            bodies[i].pos[2] = 1 << 19;
            players[i].body = &bodies[i];
        }
        frameticks = 2;
    }
    void TearDown() override {
        killlookats();
        frameticks = 0;
        ArenaTest::TearDown();
    }
    LookAt* controller(int i) { return static_cast<LookAt*>(players[i].lookatcontroller); }
};

TEST_F(LookAtPlayers, TheTimeRunsDownAndTheLast30TicksEaseBack) {
    struct Case {
        int32_t ticks;
        int updates;
        bool held;          // a controller is still held afterwards
        uint8_t mode;       // its mode after the updates
        int16_t left;
    };
    const Case cases[] = {
        {30, 1, true, LOOKAT_HOLD, 28},        // 30 ticks or fewer ease back at once
        {100, 1, true, LOOKAT_POINT, 98},
        {100, 35, true, LOOKAT_HOLD, 30},
        {100, 50, false, 0, 0},                // ran out: the controller went back to the pool
        {LOOKAT_FOREVER, 200, true, LOOKAT_POINT, LOOKAT_FOREVER},
    };
    for (const Case& c : cases) {
        ANIM_lookat(&players[0], &bodies[1], c.ticks);
        ASSERT_NE(controller(0), nullptr);
        for (int u = 0; u < c.updates; u++) ANIM_lookatupdate(&players[0]);
        EXPECT_EQ(controller(0) != nullptr, c.held) << c.ticks << " x " << c.updates;
        if (c.held) {
            EXPECT_EQ(controller(0)->target.mode, c.mode) << c.ticks << " x " << c.updates;
            EXPECT_EQ(players[0].lookattimer, c.left) << c.ticks << " x " << c.updates;
            if (c.mode == LOOKAT_POINT) {
                EXPECT_EQ(controller(0)->target.x, bodies[1].pos[0]);
                EXPECT_EQ(controller(0)->target.y, bodies[1].pos[1]);
                EXPECT_EQ(controller(0)->target.z, bodies[1].pos[2]);
            }
            EXPECT_EQ(ANIM_lookattarget(&players[0]), &bodies[1]);
        } else {
            EXPECT_EQ(ANIM_lookattarget(&players[0]), nullptr);
        }
        ANIM_lookatend(&players[0]);
        EXPECT_EQ(freelookats(), 2) << "every controller is back in the pool";
    }
}

TEST_F(LookAtPlayers, ASecondRequestKeepsTheControllerAndRestartsTheTime) {
    ANIM_lookat(&players[0], &bodies[2], 40);
    LookAt* first = controller(0);
    for (int u = 0; u < 10; u++) ANIM_lookatupdate(&players[0]);
    ANIM_lookatplayer(&players[0], &players[1], 90);
    EXPECT_EQ(controller(0), first);
    EXPECT_EQ(freelookats(), 1);
    EXPECT_EQ(players[0].lookattimer, 90);
    EXPECT_EQ(players[0].lookatkind, LOOKATKIND_PLAYER);
    EXPECT_EQ(ANIM_lookattarget(&players[0]), &bodies[1]);
    ANIM_lookat(&players[0], &bodies[2], 50);
    EXPECT_EQ(players[0].lookatkind, LOOKATKIND_OBJECT);
}

TEST_F(LookAtPlayers, AnEmptyPoolStoresTheTargetButTurnsNoHead) {
    ANIM_lookat(&players[0], &bodies[1], 100);
    ANIM_lookat(&players[1], &bodies[0], 100);
    ASSERT_EQ(freelookats(), 0);
    ANIM_lookat(&players[2], &bodies[0], 100);
    EXPECT_EQ(controller(2), nullptr);
    EXPECT_EQ(players[2].lookattarget, &bodies[0]);
    EXPECT_EQ(ANIM_lookattarget(&players[2]), nullptr);
    ANIM_lookatupdate(&players[2]);
    EXPECT_EQ(players[2].lookattimer, 100) << "without a controller nothing runs";
    EXPECT_EQ(*modellookats(&bodies[2]), nullptr) << "no record in his model's chain";
    // Clearing drops the controller without giving it back; ending gives it back.
    ANIM_lookatclear(&players[0]);
    EXPECT_EQ(freelookats(), 0);
    ANIM_lookatstop(&players[1]);
    EXPECT_EQ(freelookats(), 1);
}

}  // namespace
