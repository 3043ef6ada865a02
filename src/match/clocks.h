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
