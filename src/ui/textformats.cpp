#include "ui/textformats.h"

#include "engine/tasks.h"
#include "league/players.h"
#include "render/views.h"

// PLACEHOLDER: no statistics to read: every player and team statistic is 0.
int32_t TEXT_careerstatvalue(const void*, uint16_t, const PlayerEntry&, uint32_t) { return 0; }
int32_t STAT_teamstatvalue(const void*, int, uint32_t) { return 0; }

bool POS_ingroup(int group, int position) { return position == group || POS_ingroupcode(group, position); }

void UI_frame()
{
    updateframe();
    TASK_tick();
    TASK_run();
}
