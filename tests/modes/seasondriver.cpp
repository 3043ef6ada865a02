#include "seasondriver.h"

#include "frontend/usersettings.h"
#include "modes/seasonhooks.h"
#include "modes/seasonrec.h"
#include "modes/seasonweek.h"

void SEASDRV_start(int kind)
{
    SEAS_connect();
    // The settings' default, as the game starts: injuries on.
    usersettings[USET_INJURIES] = 1;
    if (kind == 0)
        SEAS_savestate(0);
    else
        SEAS_new(0);
}

void SEASDRV_week()
{
    int week = SeasonRecord.week;
    for (ScheduleEntry& e : SeasonRecord.schedule[week])
        e.usersplayed = 0;
    SEAS_simunplayed(nullptr, -1);
    SEAS_endweek();
}

int SEASDRV_runto(int week)
{
    int weeks = 0;
    while (SeasonRecord.week < week) {
        int before = SeasonRecord.week;
        SEASDRV_week();
        weeks++;
        if (SeasonRecord.week == before)
            break;
    }
    return weeks;
}
