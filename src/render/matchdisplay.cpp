#include "render/matchdisplay.h"

#include "engine/frameclock.h"
#include "engine/memory.h"
#include "platform/clock.h"

// PLACEHOLDER: no timed objects, sprite textures, look-at pool, scene light, sprite scales or particles: only the
// frame count restart, the deferred-free swap and the display option word are real.

static int32_t option;

void ticktimers(int32_t) {}

void resetframecount()
{
    framelasttick = PLAT_millis() * 3u / 50u;
    frameticks = 0;
}

void resetanimlist() { MEM_swapdeferred(); }
void setdisplayoption(int32_t value) { option = value; }
int32_t displayoption() { return option; }
void setscenelight(uint16_t) {}
void initspritetextures(int32_t) {}
void killspritetextures() {}
void initlookats(int32_t, int32_t) {}
void killlookats() {}
void seedprecipitation() {}
void setspritescaleh(ObjRecord*, int32_t) {}
void setspritescalev(ObjRecord*, int32_t) {}
