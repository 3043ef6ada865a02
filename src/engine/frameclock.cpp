#include "engine/frameclock.h"

#include "platform/clock.h"

// PLACEHOLDER: no render back end, display mode, frame-time ring or frame-rate meter yet; the clock
// counts 60 Hz frames from its first read.
int32_t frameticks;
uint32_t framelasttick;
int32_t framecounter;
static uint32_t clockbase;
static bool clockstarted;

void inithardware() {
    framecounter = 0;
    clockstarted = false;
}

void shutdownhardware() {}

uint32_t readframeclock() {
    uint32_t now = PLAT_millis();
    if (!clockstarted) {
        clockbase = now;
        clockstarted = true;
    }
    framecounter = static_cast<int32_t>((now * 3u - clockbase * 3u) / 50u);
    return static_cast<uint32_t>(framecounter);
}
