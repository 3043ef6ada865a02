// The pre-game sequence: the teams walk to their places while the camera flies over the stadium, a
// title card and a weather card are shown, then the coin toss follows (or, in arcade mode, demo
// games and practice, the kickoff set-up at once). Frame-timer callbacks drive it; any pause button
// cuts it short. Also the per-frame attract blink and light drift, the demo caption and the message
// backdrop.
#pragma once
#include <cstdint>

struct ObjRecord;

// The intro's steps (frame-timer callbacks: they take their call count and return the ticks until
// their next call, 0 when done).
int32_t GAME_pregameintro(int32_t count);
int32_t GAME_quickstart(int32_t count);
void GAME_introdone();
int32_t GAME_introwait(int32_t count);
int32_t GAME_introtitle(int32_t count);
int32_t GAME_introhold(int32_t count);
int32_t GAME_introweather(int32_t count);
int32_t GAME_introend(int32_t count);
int32_t GAME_waitcointoss(int32_t count);
void GAME_introcommentary();
// Releases the fly-over shot entries still held.
void GAME_releaseshots();

void GAME_attractblink();
void GAME_attractcaption();
// Restores the period length and camera option the demo caption saved (demo games).
void GAME_restoredemosettings();
void GAME_createbackdrop();
ObjRecord* GAME_msgbackdrop();
// Colours a card with both teams' colours.
void GAME_colourbanner(ObjRecord* card);
// Frees the cards, the caption and the backdrop (match end).
void GAME_freeintroobjects();

// The draws of the quick start or the coin toss: 0 = side 1 receives (the sides swap at the
// kickoff set-up); 1 = the field is mirrored.
extern int16_t possessiondraw;
extern int16_t directiondraw;
// -1, or the end-of-game sequence's state 0..2.
extern int32_t presentationstate;
// Light drift of evening games: the frame count of the last rise and the light stage counter.
extern uint32_t lightdriftmark;
extern int32_t lightstage;
// The scene light level word the drift raises.
extern uint16_t scenelightlevel;

constexpr int32_t INTRO_WAITCALLS = 300;
constexpr int32_t INTRO_HOLDCALLS = 121;
constexpr int32_t COINTOSS_DELAY = 90;
constexpr uint32_t LIGHTDRIFT_TICKS = 5062;
constexpr int32_t LIGHTSTAGE_START = 3;
