// A match with its players and the ball made: the ball body at the centre spot, the players spread
// out of its way, the field box of the match, no wind, the ball live.
#pragma once
#include <vector>

#include "engine/environment.h"
#include "engine/random.h"
#include "frontend/usersettings.h"
#include "match/ball.h"
#include "match/physics.h"

#include "match/player_fixture.h"

class BallTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        envconditions = EnvConditions{};
        std::memset(usersettings, 0, sizeof(usersettings));
        arcademode = 0;
        PHYS_setbounds(PHYS_MATCHBOX.xmin, PHYS_MATCHBOX.xmax, PHYS_MATCHBOX.ymin, PHYS_MATCHBOX.ymax);
        BALL_create(list, false);
        body = BALL_body();
        ASSERT_NE(body, nullptr);
        spread();
        gamestate.down = 1;
    }
    void TearDown() override
    {
        ball = BallRec{};
        PlayerTest::TearDown();
    }
    // The ball at a point with a velocity (yards, and field units per tick).
    void putball(double x, double y, double z, int32_t vx = 0, int32_t vy = 0, int32_t vz = 0)
    {
        body->pos[0] = int32_t(x * YARD);
        body->pos[1] = int32_t(y * YARD);
        body->pos[2] = int32_t(z * YARD);
        body->vel[0] = vx;
        body->vel[1] = vy;
        body->vel[2] = vz;
    }
    // Steps of the ball's update until it lands (or the step limit).
    int flyuntillanded(int limit = 400)
    {
        for (int step = 0; step < limit; step++) {
            BALL_update(body);
            if (ball.spinflags & BALLSPIN_LANDED)
                return step + 1;
        }
        return -1;
    }
    // The stream-0 draws made since the mark: the source location of each.
    static std::vector<const char*> drawssince(uint32_t mark)
    {
        std::vector<const char*> where;
        for (uint32_t n = mark; n < RAND_drawcount(); n++)
            where.push_back(RAND_logentry(n % RAND_LOGSIZE).where);
        return where;
    }
    // The ops of the event log.
    static std::vector<int> ops()
    {
        std::vector<int> out;
        for (uint16_t i = 0; i < GAME_eventcount(); i++)
            out.push_back(GAME_getevent(i)->op);
        return out;
    }
    ObjRecord* body = nullptr;
};
