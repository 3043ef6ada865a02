/*
 * Counts down a small static table of callbacks, one tick per round, so that match code can have a
 * routine run later and reschedule itself. GAME_settimer arms a slot, GAME_runtimers counts it
 * down and calls it, and GAME_killtimer or a result of 0 or less frees it.
 */
#include "match/frametimers.h"

static FrameTimer timers[FRAMETIMER_SLOTS];

void GAME_settimer(int32_t delay, FrameTimerFn callback)
{
    FrameTimer* slot = nullptr;
    for (FrameTimer& timer : timers) {
        // Free slots hold a null callback, so a null argument must not count as a match.
        if (timer.callback == callback && callback) {
            slot = &timer;
            break;
        }
    }
    for (int i = 0; !slot && i < FRAMETIMER_SLOTS; i++) {
        if (timers[i].ticks == 0)
            slot = &timers[i];
    }
    if (!slot)
        return;
    slot->ticks = delay;
    slot->count = 0;
    slot->callback = delay > 0 ? callback : nullptr;
}

void GAME_killtimer(FrameTimerFn callback)
{
    for (FrameTimer& timer : timers) {
        if (callback && timer.callback != callback)
            continue;
        timer = FrameTimer{};
        if (callback)
            return;
    }
}

void GAME_runtimers(int32_t ticks)
{
    for (int32_t round = 0; round < ticks; round++) {
        bool armed = false;
        for (FrameTimer& timer : timers) {
            if (timer.ticks <= 0)
                continue;
            armed = true;
            // A slot armed by a callback earlier in this round is already counted here if it lies
            // later in the table.
            if (--timer.ticks != 0)
                continue;
            FrameTimerFn callback = timer.callback;
            int32_t next = callback ? callback(timer.count) : 0;
            // The callback may have armed another routine in this very slot: keep that one.
            if (timer.callback != callback)
                continue;
            timer.ticks = next > 0 ? next : 0;
            timer.count++;
            if (timer.ticks == 0)
                timer.callback = nullptr;
        }
        if (!armed)
            return;
    }
}

const FrameTimer& GAME_timerslot(int slot) { return timers[slot < 0 || slot >= FRAMETIMER_SLOTS ? 0 : slot]; }
