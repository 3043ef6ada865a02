// A pass play in progress: the ball held by the quarterback behind the line, the receivers as
// read slots, the defence far off; helpers to run a player's steps.
#pragma once
#include <array>
#include <cstring>

#include "assign/assign.h"
#include "assign/offence.h"
#include "frontend/usersettings.h"
#include "league/playbook.h"

#include "match/ball_fixture.h"

// The ball held by the quarterback (offence slot 0) behind the line at the centre, the defence far
// off, the receivers in offence slots 1..5 as read slots with the given weights.
class PassPlayTest : public BallTest {
protected:
    void SetUp() override
    {
        BallTest::SetUp();
        *TEAM_game0() = {};
        *TEAM_game1() = {};
        PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_NAMEDRECEIVERS;
        ball.spotx = 0;
        ball.spoty = 0;
        gamestate.linetogain = 10 * YARD;
        for (int side = 0; side < 2; side++)
            for (int s = 0; s < 11; s++) {
                ASSIGN_clear(player(side, s));
                player(side, s)->facing = 0;
            }
        std::memset(&offencedata, 0, sizeof(offencedata));
        std::memset(&offencestate, 0, sizeof(offencestate));
        offencedata.hole = 10;
        ASSIGNO_resetall();
        for (int s = 0; s < 11; s++)
            place(player(1, s), -20 + s * 4, 40);
        qb = player(0, 0);
        qb->formationpos = 0;
        place(qb, 0, -7);
        BALL_givecarrier(qb);
        for (int r = 0; r < 5; r++) {
            offencedata.readslots[r] = uint8_t(r + 1);
            place(player(0, r + 1), -16 + r * 8, 15);
        }
        offencedata.readcount = 5;
        usersettings[21] = 5;   // the pass-accuracy slider in the middle
    }
    // Runs the player's steps for n updates.
    static void run(PlayerRec* p, int n)
    {
        for (int i = 0; i < n; i++) {
            gamestate.currentplayer = p;
            ASSIGN_update(p);
        }
        gamestate.currentplayer = nullptr;
    }
    static void give(PlayerRec* p, AssignmentCommand cmd)
    {
        gamestate.currentplayer = p;
        ASSIGN_clear(p);
        ASSIGN_give(p, cmd);
        gamestate.currentplayer = nullptr;
    }
    void weights(std::array<uint8_t, 5> w) { std::memcpy(offencedata.readweights, w.data(), 5); }
    // The quarterback holds the ball on a fixed seed; R runs at (vx, vy) from (x, y).
    void running(PlayerRec* R, uint32_t seed, double x, double y, int32_t vx, int32_t vy)
    {
        RAND_fixseed(true, seed);
        RAND_init(8);
        BALL_givecarrier(qb);
        place(R, x, y);
        R->body->vel[0] = vx;
        R->body->vel[1] = vy;
    }
    PlayerRec* qb = nullptr;
};

