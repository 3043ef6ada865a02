#include "scene/commentary.h"

// PLACEHOLDER: no commentary is queued.

void commentgameevent(int32_t, intptr_t, intptr_t) {}
void commentplayerevent(int32_t, int32_t, intptr_t) {}
int32_t pickcommentvariant(int32_t) { return 1; }
bool teamhasnameclip(int32_t) { return false; }

// PLACEHOLDER: the opening commentary is not built: initcommentary only arms it, the delay counts down
// 90 ticks after music ends and then plays nothing; there are no used-variant flags to free.
#include "engine/frameclock.h"

static bool openingarmed;
static int32_t openingcountdown;

void initcommentary() {
    openingarmed = true;
    openingcountdown = 0;
}
void freecommentary() {}
void startcommentdelay() {
    if (!openingarmed) return;
    openingarmed = false;
    openingcountdown = 90;
}
void commentdelaystep() {
    if (openingcountdown == 0) return;
    openingcountdown -= frameticks;
    if (openingcountdown <= 0) openingcountdown = 0;
}
