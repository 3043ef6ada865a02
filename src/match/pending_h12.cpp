#include "match/pending_h12.h"

#include "match/ball.h"
#include "match/state.h"

// PLACEHOLDER: the clocks, whistle, officials and next-series set-up of other branches: play clock
// values are only stored, the whistle only raises its level, a new period only advances the phase,
// a measurement ends at once, nobody is pushed aside, the set-up after a score only spots the ball,
// no time-outs are asked and no controllers restored.

OfficialsBlock refblock = {{0, 0}, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr, CART_NONE, 0};

void REF_setplayclock(int16_t seconds, uint8_t mode)
{
    gamestate.pendingplayclock = seconds;
    gamestate.playclockstart = mode;
}
void REF_startplayclock() { PlayFlags |= PLAYFLAG_PLAYCLOCK; }
void REF_stopplayclock() { PlayFlags &= ~PLAYFLAG_PLAYCLOCK; }
void REF_whistle(uint8_t level)
{
    if (level > gamestate.whistlelevel)
        gamestate.whistlelevel = level;
    PlayFlags &= ~PLAYFLAG_GAMECLOCK;
}
void REF_newquarter() { gamestate.gamephase = int16_t(gamestate.gamephase + 1); }
void REF_endmeasure() { gamestate.measurementpending = 0; }
void REF_pushplayers(const int32_t*, int32_t, int32_t, int32_t, const PlayerRec*) {}
void AI_setupteams()
{
    ball.spotx = 0;
    ball.spoty = 20 << 20;
}
uint32_t calledplay = 0xFFFF;
void CTRL_restoreall() {}
