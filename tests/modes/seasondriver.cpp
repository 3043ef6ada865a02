/*
 * Runs seasons and franchises without screens by calling the season, draft and free-agency
 * services in the order they need. SEASDRV_start connects and creates a season, and SEASDRV_week
 * then moves SeasonRecord on. The franchise half installs callbacks in the shared hook tables,
 * which FRANDRV_stop clears again after closing the franchise.
 */
#include "seasondriver.h"

#include <algorithm>

#include "frontend/usersettings.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/rosterdb.h"
#include "modes/contracts.h"
#include "modes/draft.h"
#include "modes/franchise.h"
#include "modes/franchisephases.h"
#include "modes/freeagency.h"
#include "modes/modes.h"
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
        // SEAS_endweek may leave the week unchanged, which would loop forever. The week that did
        // not advance is still counted: stuck at 20 with target 25, the result is 1.
        if (SeasonRecord.week == before)
            break;
    }
    return weeks;
}

static bool franchiseactive() { return FRAN_getactive() != nullptr; }

void FRANDRV_connect()
{
    SEAS_connect();
    LeagueHooks.franchiseactive = franchiseactive;
    LeagueHooks.makeprospect = DRAFT_makeprospect;
    LeagueHooks.getteamfields = FRAN_getteamfields;
    GameTeamHooks.setcontractinfo = FRAN_setcontractinfo;
    RosterHooks.franchiserecord = FRAN_completerecord;
}

void FRANDRV_start(const uint8_t* teams, int count)
{
    static const char* const NAMES[] = {"T. BRANDVOLD", "K. MARSDEN"};
    FRANDRV_connect();
    FRAN_loadslot(0, 0, 7);
    for (int i = 0; i < count && i < 2; i++) {
        int c = FRAN_addcoach(NAMES[i]);
        FRAN_setcoachteam(c, teams[i]);
        // Entry ratings below 2 are raised to 2: 0 becomes 2, 5 stays 5.
        FRAN_setcoachentryrating(c, std::max<int>(2, FRAN_get()->rating[teams[i]]));
    }
    if (count > 0)
        FRAN_setcurcoach(0);
}

void FRANDRV_beginseason() { FRAN_beginseason(); }

void FRANDRV_stop()
{
    FRAN_close();
    LeagueHooks.franchiseactive = nullptr;
    LeagueHooks.makeprospect = nullptr;
    LeagueHooks.getteamfields = nullptr;
    GameTeamHooks.setcontractinfo = nullptr;
    RosterHooks.franchiserecord = nullptr;
}

void FRANDRV_phasework()
{
    FranchiseRec* r = FRAN_get();
    if (!r)
        return;
    if (FRAN_phase() == FRANPHASE_FREEAGENCY) {
        // The window is at most 45 days; a state that never closes ends the loop all the same.
        for (int day = 0; !FRAN_phasedone() && day < 1000; day++)
            FA_daytick();
    } else if (FRAN_phase() == FRANPHASE_DRAFT) {
        const DraftState* s = DRAFT_getstate();
        // Resumes at the current pick; without a draft state the loop starts at its end and does
        // nothing.
        for (int p = s ? s->current : DRAFT_PICKS; p < DRAFT_PICKS; p++) {
            DRAFT_setcurrentpick(p);
            // The low five bits hold the owner, 0 to 31, hence the range check below.
            int owner = r->picks[p][1] & 0x1F;
            if (owner >= FRAN_TEAMS || (FRAN_coachofteam(owner) != FRAN_NOCOACH && !FRAN_cpudelegated(owner)))
                continue;
            // The quotient is the zero-based round: the first FRAN_TEAMS picks give 0.
            DRAFT_cpupick(p / FRAN_TEAMS, owner);
        }
        DRAFT_setcurrentpick(DRAFT_PICKS);
    }
}
