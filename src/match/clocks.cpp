#include "match/clocks.h"

#include "match/ball.h"
#include "match/state.h"

// PLACEHOLDER: only the two delays and the ball state are set; no clocks, whistle, cameras, markers,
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
