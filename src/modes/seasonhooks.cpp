/*
 * Fills the league's hook tables with small adapters over the season, tournament and fantasy
 * records, so that statistics, save files and roster updates reach the current mode through
 * function pointers. The adapters keep no state of their own: they read or change the global
 * records at the moment of the call. They also turn the season code's conventions, such as 16 for
 * no game, into the ones the hooks take.
 */
#include "modes/seasonhooks.h"

#include <cstring>

#include "engine/savestore.h"
#include "league/customteams.h"
#include "league/injuries.h"
#include "league/rosterupdate.h"
#include "league/savefiles.h"
#include "league/seasonstats.h"
#include "menus/fantasy.h"
#include "modes/franchise.h"
#include "modes/seasonrec.h"

static int seasonweek() { return SeasonRecord.week; }

static int teamgames(int slot)
{
    // A slot outside 0..30 has no standing and gives 0 games.
    const StandingRec* s = SEAS_standing(slot);
    return s ? s->wins + s->losses : 0;
}

// The statistics take "no game" as -1.
static int gameofteam(int week, int slot)
{
    int game = SEAS_gameofteam(slot, week);
    return game < WEEK_GAMESLOTS ? game : -1;
}

static bool getawardrow(int table, int week, uint8_t* row)
{
    // On false `row` is left as it was, so its 13 bytes hold an award row only after a true
    // result.
    if (!SEAS_active() || table < 0 || table > 1 || week < 0 || week >= AWARD_ROWS)
        return false;
    std::memcpy(row, SeasonRecord.awards[table][week], AWARD_ROWSIZE);
    return true;
}

static void setawardrow(int table, int week, const uint8_t* row)
{
    if (table < 0 || table > 1 || week < 0 || week >= AWARD_ROWS)
        return;
    std::memcpy(SeasonRecord.awards[table][week], row, AWARD_ROWSIZE);
}

static uint16_t marker(int which)
{
    switch (which) {
    case 0: return SeasonRecord.magic;
    case 1: return uint16_t(TournamentRecord[0] | TournamentRecord[1] << 8);
    case 2: return uint16_t(FantasyRecord[0] | FantasyRecord[1] << 8);
    default: return 0;
    }
}

// Only the two magic bytes of each record go. The rest stays in memory, but the mode no longer
// tests as active.
static void clearmarkers()
{
    SeasonRecord.magic = 0;
    TournamentRecord[0] = TournamentRecord[1] = 0;
    FantasyRecord[0] = FantasyRecord[1] = 0;
}

// A season played with custom teams: one of its league slots holds a custom team.
static bool customseason()
{
    if (!SEAS_active())
        return false;
    for (uint8_t team : SeasonRecord.slots)
        if (iscustomteam(team))
            return true;
    return false;
}

static void seasonload() { SEAS_load(); }
static int seasonkind() { return SeasonRecord.kind; }

void SEAS_connect()
{
    // The slot is read when the hook is called, not fixed when the table is filled.
    StatisticsHooks.modeslot = [] { return SAVE_seasonslot; };
    StatisticsHooks.seasonweek = seasonweek;
    StatisticsHooks.fantasyplayoffs = FAN_playoffteams;
    StatisticsHooks.teamgames = teamgames;
    StatisticsHooks.gameofteam = gameofteam;
    StatisticsHooks.getawardrow = getawardrow;
    StatisticsHooks.setawardrow = setawardrow;
    SaveFileHooks.marker = marker;
    SaveFileHooks.clearmarkers = clearmarkers;
    SaveFileHooks.seasonsave = SEAS_save;
    SaveFileHooks.seasonload = seasonload;
    SaveFileHooks.flushplayers = SEAS_flushplayers;
    SaveFileHooks.seasonweek = seasonweek;
    SaveFileHooks.fantasyweek = FAN_week;
    SaveFileHooks.customseason = customseason;
    RosterUpdateHooks.seasonkind = seasonkind;
    RosterUpdateHooks.seasonactive = SEAS_active;
    RosterUpdateHooks.clearinjuries = SINJ_clear;
    FRAN_connect();
}
