// A match ready to rule a play: both game teams, an offence carrier and a defender with bodies, an
// empty event log and report queue, the ball spotted, first and ten, period 1.
#pragma once
#include "bodies_fixture.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "match/adjudicate.h"
#include "match/clocks.h"
#include "match/events.h"
#include "match/resultservices.h"
#include "match/result.h"
#include "match/signals.h"
#include "presentation/resultcues.h"
#include "presentation/reports.h"

class RulingTest : public BodiesTest {
protected:
    PlayerRec* carrier = nullptr;
    PlayerRec* defender = nullptr;

    void SetUp() override {
        BodiesTest::SetUp();
        for (int side = 0; side < 2; ++side) *TEAM_data(side) = TeamRecord{};
        EntryModeWord = 0;
        GAME_initevents();
        DISP_resetqueue();
        DISP_setresultmsg(0, 0, nullptr, nullptr);
        TDANIM_setplayer(nullptr);
        refblock = OfficialsBlock{};
        refblock.cartstate = CART_NONE;
        extradelay = 0;
        applynow = 0;
        gamestate.gamephase = PHASE_PERIOD1;
        gamestate.periodlength = 900;
        gamestate.secondsleft = 600;
        gamestate.playercount = 22;
        gamestate.pendingplayclock = PLAYCLOCK_NONE;
        ball.touchback = -1;
        carrier = addplayer(0, 1, 0, 0);
        defender = addplayer(1, 1, 0, 0);
        series(1, 0, YARDS(10));
    }

    void TearDown() override {
        EntryModeWord = 0;
        DISP_resetqueue();
        DISP_setresultmsg(0, 0, nullptr, nullptr);
        TDANIM_setplayer(nullptr);
        gamestate.ballcarrier = nullptr;
        BodiesTest::TearDown();
    }

    static void series(int16_t down, int32_t spoty, int32_t line) {
        gamestate.down = down;
        ball.spotx = 0;
        ball.spoty = spoty;
        gamestate.linetogain = line;
    }

    // Logs an event; positions in sixteenths of a yard.
    static void logop(uint8_t op, int16_t y = 0, PlayerRec* player = nullptr, uint8_t aux = 0, int32_t value = 0,
                      int16_t x = 0) {
        gamestate.event.op = op;
        gamestate.event.aux = aux;
        gamestate.event.x = x;
        gamestate.event.y = y;
        gamestate.event.value = value;
        gamestate.event.player = player;
        GAME_logevent();
    }

    // A run from the snap, ended at y16 sixteenths and moved on by extra field units along +y.
    void run(int16_t y16, int32_t extra = 0) {
        logop(EVENT_SNAP);
        logop(EVENT_SNAPRECEIVED, 0, carrier);
        logop(EVENT_CARRIERDOWN, y16, defender, 0, extra);
    }

    static int16_t sixteenths(int32_t yards) { return int16_t(yards * 16); }
};
