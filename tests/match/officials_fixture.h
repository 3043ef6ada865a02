// A match with its players, officials and markers made and a ball body at the centre spot: the clocks
// reset for a 900-second period, an exhibition game, the display queue empty.
#pragma once
#include <cstring>
#include <vector>

#include "frontend/usersettings.h"
#include "league/penalties.h"
#include "league/players.h"
#include "match/clocks.h"
#include "match/liverules.h"
#include "match/officials.h"
#include "presentation/reports.h"
#include "scene/playermodels.h"

#include "match/player_fixture.h"

class OfficialsTest : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        matchsnapdesc[1] = SNAP_createdesc(50);
        BALL_create(list, false);
        ASSERT_NE(BALL_body(), nullptr);
        ball.touchback = -1;
        ball.targetx = BALL_NOTARGET;
        REF_createofficials(list, false);
        gamestate.periodlength = 900;
        gamestate.gamephase = PHASE_PERIOD1;
        gamestate.down = 1;
        gamestate.linetogain = 10 * YARD;
        REF_resetclock(false);
        extradelay = 0;
        periodended = 0;
        playercardshown = 0;
        pcallscreen = 0;
        arcademode = 0;
        DISP_resetqueue();
        PEN_reset();
        std::memset(usersettings, 0, sizeof usersettings);
        REF_jointpos = getjointpos;
        for (int side = 0; side < 2; side++) {
            TEAM_data(side)->timeouts = 3;
            TEAM_data(side)->score = 0;
        }
        spread();
    }
    void TearDown() override
    {
        DISP_resetqueue();
        REF_freeofficials();
        REF_jointpos = getjointpos;
        matchsnapdesc[1] = nullptr;
        PlayerTest::TearDown();
    }
    static PlayerRec* referee(int n) { return &gamestate.officials[n]; }
    static void placeball(double xyards, double yyards, double zyards = 0)
    {
        BALL_body()->pos[0] = int32_t(xyards * YARD);
        BALL_body()->pos[1] = int32_t(yyards * YARD);
        BALL_body()->pos[2] = int32_t(zyards * YARD);
    }
    // The routines of the events waiting in the display queue, in order; the queue is emptied.
    static std::vector<DispEventFn> drainqueue()
    {
        std::vector<DispEventFn> out;
        for (;;) {
            DispEvent event;
            DISP_takeevent(&event);
            if (!event.routine)
                return out;
            out.push_back(event.routine);
        }
    }
    static int countop(uint8_t op)
    {
        int n = 0;
        for (uint16_t i = 0; i < GAME_eventcount(); i++)
            n += GAME_getevent(i)->op == op;
        return n;
    }
    static const PlayEvent* findop(uint8_t op)
    {
        for (uint16_t i = 0; i < GAME_eventcount(); i++)
            if (GAME_getevent(i)->op == op)
                return GAME_getevent(i);
        return nullptr;
    }
    // Runs the clocks for whole steps of 2 ticks.
    static void runsteps(int steps)
    {
        for (int i = 0; i < steps; i++)
            REF_clocktick(2);
    }
};
