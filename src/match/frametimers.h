// Frame timers: three slots of delayed match callbacks that the per-tick step advances. A callback
// takes its call count (0 on the first call) and returns the ticks until its next call; 0 frees
// its slot. The intro, the coin toss and the play's presentation chain their steps through them.
#pragma once
#include <cstdint>

using FrameTimerFn = int32_t (*)(int32_t count);

struct FrameTimer {
    int32_t ticks;          // ticks left; 0 = free
    int32_t count;          // calls made since the slot was armed
    FrameTimerFn callback;
};

constexpr int FRAMETIMER_SLOTS = 3;

// Re-arms the slot that holds the callback, else takes the lowest free slot; with none free
// nothing happens. The call count starts at 0.
void GAME_settimer(int32_t delay, FrameTimerFn callback);
// Null frees every slot; otherwise frees the first slot holding the callback.
void GAME_killtimer(FrameTimerFn callback);
// Runs that many rounds: every armed slot counts down by 1 and a slot reaching 0 calls its
// callback; the result becomes its new ticks left only when the slot still holds that callback.
// A round that finds no armed slot ends the run.
void GAME_runtimers(int32_t ticks);
// The slot's state, for the presentation and tests.
const FrameTimer& GAME_timerslot(int slot);
