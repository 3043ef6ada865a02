#include "presentation/penaltypanel.h"

#include "league/penalties.h"

// PLACEHOLDER: no panel on screen and no play-calling scripts to ask: every side (user sides too)
// decides after 150 ticks as a call-type-4 script answering 255 would (accept), and the panel
// closes 20 ticks later.

static bool open;
static bool decided;
static int32_t ticksopen;

static constexpr int32_t DECIDEAT = 150, CLOSEAFTER = 20;

void DISP_penaltypanel(int, int32_t, int, int32_t, int)
{
    open = true;
    decided = false;
    ticksopen = 0;
}

bool DISP_penaltystep(int ticks)
{
    if (!open)
        return false;
    ticksopen += ticks;
    if (!decided && ticksopen >= DECIDEAT) {
        decided = true;
        PEN_enforce();   // only a script answer of 254 declines
    }
    if (decided && ticksopen >= DECIDEAT + CLOSEAFTER)
        open = false;
    return open;
}

bool DISP_penaltyopen() { return open; }
