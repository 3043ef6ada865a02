// Ending a live play: the dead-ball delay and the extra between-plays delay.
#pragma once
#include <cstdint>

// Ticks of the extra between-plays delay that an end of play sets beside the dead-ball delay.
extern int16_t extradelay;
// Non-zero while the game clock is held stopped.
extern int16_t clockstopcount;

void REF_endplay(int16_t delay, int16_t extra);
void REF_endplayspot(int16_t delay, int16_t extra);
void REF_endplaylong(int16_t delay, int16_t extra);

// The frame count remembered at the end of the last play.
extern uint32_t lastplayframe;
// Per fixed step: the clocks, then with a live ball the live-ball rules.
void REF_update();
// The clock of a new period: 50 ticks a second, the period's seconds (kept when a saved game is
// resumed), no dead-ball delay or whistle.
void REF_resetclock(bool resuming);
