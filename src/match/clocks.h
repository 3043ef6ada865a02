// The game clock, the play clock, the whistle and the end of a play, time-outs and periods. The clock
// words live in the game state (so the saved game and the snapshots copy them), the time-outs in the
// team records. Runs once per fixed step from the per-tick game step.
#pragma once
#include <cstdint>

// Ticks of the extra between-plays delay that an end of play sets beside the dead-ball delay.
extern int16_t extradelay;
// Non-zero while the game clock is held stopped.
extern int16_t clockstopcount;
// The frame count remembered at the end of the last play.
extern uint32_t lastplayframe;
// 1 once the period has ended, until the next one starts.
extern uint8_t periodended;
// 1 once the late player card of period 4 has been shown.
extern uint8_t playercardshown;

// Whistle levels: 2 the clock starts again when the ball is ready, 3 it waits for the snap.
constexpr uint8_t WHISTLE_READY = 2;
constexpr uint8_t WHISTLE_SNAP = 3;
constexpr int16_t TICKS_PER_CLOCKSECOND = 50;
constexpr int16_t TWOMINUTES = 120;
constexpr int16_t PLAYCLOCK_SHORT = 25;
constexpr int16_t PLAYCLOCK_LONG = 40;

// Per fixed step: the clocks, then with a live ball the live-ball rules.
void REF_update();
// The clocks' part of one step of t ticks.
void REF_clocktick(int32_t ticks);
// The clock of a new period: 50 ticks a second, the period's seconds (kept when a saved game is
// resumed), no dead-ball delay or whistle, both clocks stopped, play clock 25.
void REF_resetclock(bool resuming);
void REF_setplayclock(int16_t seconds, uint8_t mode);
void REF_startplayclock();
void REF_stopplayclock();
// 1 when the ball is set down at the spot and ready for play.
int16_t REF_ballatspot();
// Blows the whistle: the level only rises; logs the whistle and stops the game clock.
void REF_whistle(uint8_t level);
// Off a try: logs the clock start and starts the game clock. Always clears the whistle level.
void REF_logevent28();

// End the live play: the dead-ball delay until the play is over and the extra between-plays delay.
void REF_endplay(int16_t delay, int16_t extra);
void REF_endplayspot(int16_t delay, int16_t extra);
void REF_endplaylong(int16_t delay, int16_t extra);

// The clock has reached 0 with the ball dead.
void REF_endperiod();
// Starts the next period (from the display event that ends a period).
void REF_newquarter();

bool REF_cantimeout(int side);
// 1 when the time-out was taken.
int16_t REF_timeout(int side);
// Finishes a pending measurement.
void REF_endmeasure();
