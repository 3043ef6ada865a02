#include "match/clocks.h"

#include "match/ball.h"
#include "match/state.h"

// PLACEHOLDER: no game or play clock runs and no live-ball rule is applied; ending a play only sets the
// two delays and the ball state; no clocks, whistle, cameras, markers,
// banners or spot rules.

int16_t extradelay;
int16_t clockstopcount;

void REF_endplay(int16_t delay, int16_t extra)
{
    gamestate.deadballdelay = delay;
    extradelay = extra;
    if (ball.state != BALL_ATSPOT)
        ball.state = BALL_DEAD;
}

void REF_endplayspot(int16_t delay, int16_t extra) { REF_endplay(delay, extra); }
void REF_endplaylong(int16_t delay, int16_t extra) { REF_endplay(delay, extra); }

uint32_t lastplayframe;

void REF_update() {}

void REF_resetclock(bool resuming)
{
    gamestate.tickspersecond = 50;
    if (!resuming) {
        gamestate.clockticks = 50;
        gamestate.secondsleft = gamestate.periodlength;
    }
    gamestate.deadballdelay = 0;
    gamestate.whistlelevel = 0;
    gamestate.playclockstart = 0;
}
