// A match with its 22 players made: the object system under the match's type table, the random
// streams, the first snapshot descriptor and a clean game state, the ball live at the centre spot.
#pragma once
#include <cstring>

#include "assign/assign.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/playbook.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/collide.h"
#include "match/events.h"
#include "match/matchtypes.h"
#include "match/player.h"
#include "match/matchsnap.h"
#include "match/state.h"

#include "engine/arena_fixture.h"

class PlayerTest : public ArenaTest {
protected:
    void SetUp() override
    {
        ArenaTest::SetUp();
        RAND_fixseed(true, 12345);
        RAND_init(8);
        std::memset(static_cast<void*>(&gamestate), 0, sizeof(gamestate));
        gamestate.groundfriction = 0x10000;
        ball = BallRec{};
        PlayFlags = PLAYFLAG_BALLLIVE;
        offenceside = 0;
        defenceside = 1;
        EntryModeWord = 0;
        extradelay = 0;
        deadballtimer = 0;
        framecounter = 1000;
        frameticks = 2;
        list = OBJ_init(matchobjtypes);
        ASSERT_NE(list, nullptr);
        COLLIDE_init(42);
        matchsnapdesc[0] = SNAP_createdesc(150);
        GAME_initevents();
        GAME_clearevents();
        PLAYER_createall(MATCH_PLAYERS, list);
        ASSERT_NE(gamestate.playerlist, nullptr);
        PLAYER_resetforplay();
        ball.touchback = -1;
        ball.targetx = BALL_NOTARGET;
    }
    void TearDown() override
    {
        PLAYER_freeall();
        COLLIDE_free();
        OBJ_shutdown();
        matchsnapdesc[0] = nullptr;
        RAND_shutdown();
        RAND_fixseed(false, 0);
        ArenaTest::TearDown();
    }
    static PlayerRec* player(int side, int slot) { return PLAYER_get(side, slot); }
    static void place(PlayerRec* p, double xyards, double yyards, double zyards = 0)
    {
        p->body->pos[0] = int32_t(xyards * YARD);
        p->body->pos[1] = int32_t(yyards * YARD);
        p->body->pos[2] = int32_t(zyards * YARD);
    }
    // Every player far apart on his own spot, standing still.
    static void spread()
    {
        for (int side = 0; side < 2; side++)
            for (int slot = 0; slot < 11; slot++) {
                PlayerRec* p = player(side, slot);
                place(p, -20 + slot * 4, side == 0 ? -20 : 20);
                p->body->vel[0] = p->body->vel[1] = p->body->vel[2] = 0;
            }
    }
    ObjList* list = nullptr;
};

// Players spread over the field at a live first down, empty game teams, no queued steps; the
// playbook buffer the test fills is released afterwards.
class PlayStateTest : public PlayerTest {
protected:
    explicit PlayStateTest(int buffer) : bookbuffer(buffer) {}
    void SetUp() override
    {
        PlayerTest::SetUp();
        *TEAM_game0() = {};
        *TEAM_game1() = {};
        gamestate.down = 1;
        PlayFlags = PLAYFLAG_BALLLIVE;
        spread();
        for (int side = 0; side < 2; side++)
            for (int s = 0; s < 11; s++)
                ASSIGN_clear(player(side, s));
    }
    void TearDown() override
    {
        PLAYBK_setbuffer(nullptr, 0, bookbuffer, false, 0);
        PlayerTest::TearDown();
    }
    int bookbuffer;
};
