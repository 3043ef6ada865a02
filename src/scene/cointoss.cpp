#include "scene/cointoss.h"

#include "engine/frameclock.h"
#include "engine/mainloop.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "match/gameloop.h"
#include "match/intro.h"
#include "match/nextseries.h"
#include "render/views.h"

// PLACEHOLDER: no coin-toss scene: it takes its skip path at once: the sides are drawn, and after 120
// ticks the kickoff set-up runs and the match's frame callback comes back.

static constexpr int32_t COINTOSS_TICKS = 120;
static int32_t elapsed = -1;

void cointossframe()
{
    if (elapsed < 0) {
        possessiondraw = int16_t(RAND_range(0, 2, RAND_HERE));
        directiondraw = int16_t(RAND_range(0, 2, RAND_HERE));
        elapsed = 0;
    }
    updateframe();
    TASK_tick();
    elapsed += frameticks;
    if (elapsed < COINTOSS_TICKS)
        return;
    elapsed = -1;
    currentmode = GAME_framecallback;
    GAME_resetfield(0);
}
