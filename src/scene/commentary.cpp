#include "scene/commentary.h"

#include "engine/frameclock.h"

// PLACEHOLDER: no commentary is queued and no stadium music follows a result.

void commentgameevent(int32_t, intptr_t, intptr_t) {}
void commentplayerevent(int32_t, int32_t, intptr_t, intptr_t, intptr_t) {}
int32_t pickcommentvariant(int32_t) { return 1; }
bool teamhasnameclip(int32_t) { return false; }

// PLACEHOLDER: the opening commentary is not built: initcommentary only arms it, the delay counts down
// 90 ticks after music ends and then plays nothing; there are no used-variant flags to free.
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
void playresultcue16() {}
void playresultcue() {}
