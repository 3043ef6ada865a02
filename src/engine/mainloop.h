// The mode pointer the main loop calls, the clip request that modes hand to clipmode, and the game
// thread's suspend and resume around the render device losing the screen.
#pragma once
#include <cstdint>

// A mode function does one frame's work (or a whole nested loop) and returns; it switches mode by
// storing another routine in currentmode, and storing none ends the program.
using ModeFunction = void (*)();
extern ModeFunction currentmode;

// Clips to play before the next mode: modes fill it and store clipmode in currentmode.
struct ClipRequest {
    int32_t clips[8];
    int32_t count;
    ModeFunction next;
};
extern ClipRequest cliprequest;

// The services of higher subsystems that these routines call; the program's main function fills
// the table before the first mode runs.
struct MainServices {
    void (*playclip)(int clip1, int clip2, int clip3, int clip4);
    int (*suspendrender)();
    int (*resumerender)();
    int (*flushtextures)();
    int (*pauseloadingthread)(int resume);
};
extern MainServices mainservices;

void clipmode();
void suspendgame();
void resumegame();
// Asks the main window to close, as the window's own close box does.
void APP_requestquit();
