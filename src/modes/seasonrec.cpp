#include "modes/seasonrec.h"

#include <cstring>

#include "league/gameteams.h"
#include "league/players.h"
#include "league/seasonstats.h"
#include "modes/modes.h"

SeasonRec SeasonRecord;
uint8_t TournamentRecord[TOURNREC_SIZE];
uint8_t FantasyRecord[FANTASYREC_SIZE];

static uint16_t magicof(const uint8_t* record) { return uint16_t(record[0] | record[1] << 8); }

bool SEAS_active() { return SeasonRecord.magic == SEASON_MAGIC; }
bool TOURN_active() { return magicof(TournamentRecord) == TOURNAMENT_MAGIC; }
bool FAN_active() { return magicof(FantasyRecord) == FANTASY_MAGIC; }
int FAN_week() { return FantasyRecord[3]; }

// PLACEHOLDER: no fantasy league record: its play-off threshold is past every week.
int FAN_playoffteams() { return 255; }

// PLACEHOLDER: no tournament record: no mercy margin.
int TOURN_mercymargin() { return 0; }

// ---------------------------------------------------------------------------------------------
// Accessors

ScheduleEntry* SEAS_game(int week, int game)
{
    if (week < 0 || week >= SEASON_WEEKS || game < 0 || game >= WEEK_GAMESLOTS)
        return nullptr;
    return &SeasonRecord.schedule[week][game];
}

StandingRec* SEAS_standing(int slot)
{
    if (slot < 0 || slot >= SEASON_SLOTS)
        return nullptr;
    return &SeasonRecord.standings[slot];
}

int SEAS_teamofslot(int n)
{
    return n >= 0 && n < SEASON_SLOTS ? SeasonRecord.slots[n] : n;
}

int SEAS_teamslotof(int team)
{
    for (int n = 0; n < SEASON_SLOTS; n++)
        if (SeasonRecord.slots[n] == team)
            return n;
    return SEASON_SLOTS;
}

int SEAS_gameofteam(int team, int week)
{
    for (int g = 0; g < WEEK_GAMESLOTS; g++) {
        const ScheduleEntry* e = SEAS_game(week, g);
        if (e && e->first != SLOT_NONE && (e->first == team || e->second == team))
            return g;
    }
    return WEEK_GAMESLOTS;
}

ScheduleEntry* SEAS_gameentryofteam(int team, int week)
{
    int g = SEAS_gameofteam(team, week);
    return g < WEEK_GAMESLOTS ? SEAS_game(week, g) : nullptr;
}

const char* TEAM_name(int team)
{
    const TeamEntry* entry = team >= 0 ? TEAM_headerptr(uint16_t(team)) : nullptr;
    return entry ? entry->header.name : "";
}

const char* TEAM_slotname(int slot)
{
    uint16_t mode = STAT_mode();
    if (mode == STATMODE_TOURNAMENT)
        return TEAM_name(TOURN_team(slot));
    if (mode == STATMODE_SEASON && slot >= 0 && slot < SEASON_SLOTS)
        return TEAM_name(SeasonRecord.slots[slot]);
    // PLACEHOLDER: no fantasy league team table: its slots are taken as team indices.
    return TEAM_name(slot);
}
