#include "presentation/penaltypanel.h"

#include "league/penalties.h"
#include "presentation/reports.h"

// PLACEHOLDER: no panel on screen and no play-calling scripts to ask: every side (user sides too)
// decides after 150 ticks as a call-type-4 script answering 255 would (accept), and the panel
// closes 20 ticks later.

static bool open;
static bool decided;
static int32_t ticksopen;

static constexpr int32_t DECIDEAT = 150, CLOSEAFTER = 20;

void DISP_clearpenaltypanel()
{
    open = false;
    decided = false;
    ticksopen = 0;
}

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
    if (decided && ticksopen >= DECIDEAT + CLOSEAFTER) {
        open = false;
    }
    return open;
}

bool DISP_penaltyopen() { return open; }

// The id and both next downs share the first word (downs are -1..4); the spots take the others.
void DISP_evpenaltypanel(DispEvent* event)
{
    int32_t packed = event->args[0];
    DISP_penaltypanel(packed & 0xFF, event->args[1], ((packed >> 8) & 0xFF) - 8, event->args[2],
                      ((packed >> 16) & 0xFF) - 8);
    // The dead-ball flow waits while the panel is up: busy, for as long as the panel stays.
    DISP_setmsgactive(1);
    event->count = DECIDEAT + CLOSEAFTER;
}

void DISP_queuepenaltypanel(int id, int32_t acceptedspot, int acceptednextdown, int32_t declinedspot,
                            int declinednextdown)
{
    int32_t packed = (id & 0xFF) | ((acceptednextdown + 8) & 0xFF) << 8 | ((declinednextdown + 8) & 0xFF) << 16;
    DISP_queueevent(DispEvent{DISP_evpenaltypanel, {packed, acceptedspot, declinedspot}, 0});
}
