/*
 * Answers which team and roster slot a player id holds by direct lookup in two parallel byte
 * tables instead of a roster search. Every id passes through one mapping to a table entry, for
 * filling, reading and changing alike. A fill reads the rosters into the tables; later changes
 * touch only the tables, so the next fill overwrites them.
 */
#include "league/playerindex.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/memory.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "league/rosterdb.h"

static PlayerIndex Index;

// The table entry of an id: created ids follow the league's extra players; -1 outside the tables.
static int entryof(uint16_t id)
{
    // With the created base at 1833, created id 0x8003 lands on entry 1836.
    if (id >= PLAYERID_CREATEDFIRST && id <= PLAYERID_CREATEDLAST)
        return PIDX_CREATEDBASE + (id - PLAYERID_CREATEDFIRST);
    return id < PIDX_ENTRIES ? id : -1;
}

// Records one team's roster: team byte `team`, slot byte = roster slot; `mask` strips id bits.
static void fillteam(uint16_t teamid, uint8_t team, uint16_t mask)
{
    uint16_t ids[ROSTER_SLOTS];
    TEAM_loadroster(teamid, ids);
    for (int s = 0; s < ROSTER_SLOTS; s++) {
        if (ids[s] == PLAYERID_NONE)
            continue;
        int e = entryof(uint16_t(ids[s] & mask));
        if (e < 0)
            continue;
        Index.team[e] = team;
        Index.slot[e] = uint8_t(s);
    }
}

void PIDX_fill()
{
    if (Index.uses <= 0 || !Index.team)
        return;
    // Both tables are reset first, so players no longer on a roster read 255; an id on two rosters
    // keeps the team filled last.
    std::memset(Index.team, PIDX_NONE, PIDX_ENTRIES);
    std::memset(Index.slot, PIDX_NONE, PIDX_ENTRIES);
    const uint16_t* league = ROST_leagueteams();
    int leaguecount = league ? std::min<int>(ROST_leaguecount(), LEAGUE_SLOTS) : 0;
    if (GAME_istournament()) {
        bool hooked = GameTeamHooks.tournamentcount && GameTeamHooks.tournamentteam;
        int count = hooked ? GameTeamHooks.tournamentcount() : 0;
        for (int i = 0; i < count && i < LEAGUE_SLOTS; i++) {
            // The roster comes from the tournament's team i, but the team byte is the league id at
            // the same position, or 255 past the league list.
            uint8_t team = league && i < leaguecount ? uint8_t(league[i]) : PIDX_NONE;
            fillteam(GameTeamHooks.tournamentteam(i), team, 0xFFFF);
        }
        return;
    }
    if (!league)
        return;
    if (GAME_statmode() == STATMODE_FANTASY) {
        for (int i = 0; i < leaguecount; i++)
            fillteam(league[i], uint8_t(league[i]), 0xFFFF);
        return;
    }
    // Mask 0xBFFF drops bit 0x4000, so 0x4005 is recorded as player 5.
    for (int i = 0; i < leaguecount; i++)
        fillteam(league[i], uint8_t(league[i]), 0xBFFF);
    // Created players report their created-player slot, whichever roster slot they fill.
    const PlayerEntry* created = RosterState.created;
    // Must follow the roster pass, whose slot bytes it overwrites. The team byte stays, so a
    // created player on no roster has team 255 but a valid slot. The scan ends at the first empty
    // record.
    for (int n = 0; created && n < CREATED_COUNT && !PLAYER_isempty(created[n]); n++)
        Index.slot[PIDX_CREATEDBASE + n] = uint8_t(n);
}

void PIDX_open()
{
    // Nested opens only count; they don't refill the tables.
    if (Index.uses++ > 0)
        return;
    Index.team = static_cast<uint8_t*>(MEM_alloc(0, PIDX_ENTRIES));
    Index.slot = static_cast<uint8_t*>(MEM_alloc(0, PIDX_ENTRIES));
    if (!Index.team || !Index.slot) {
        MEM_free(0, Index.team);
        MEM_free(0, Index.slot);
        // Zeroing the use count too lets the next open try the allocation again.
        Index = {};
        return;
    }
    PIDX_fill();
}

void PIDX_close()
{
    if (Index.uses <= 0)
        return;
    if (--Index.uses > 0)
        return;
    MEM_free(0, Index.team);
    MEM_free(0, Index.slot);
    Index.team = nullptr;
    Index.slot = nullptr;
}

void PIDX_forget() { Index = {}; }

int PIDX_isopen() { return Index.uses > 0 && Index.team ? 1 : 0; }

uint8_t PIDX_team(uint16_t id)
{
    int e = entryof(id);
    return PIDX_isopen() && e >= 0 ? Index.team[e] : PIDX_NONE;
}

uint8_t PIDX_slot(uint16_t id)
{
    int e = entryof(id);
    return PIDX_isopen() && e >= 0 ? Index.slot[e] : PIDX_NONE;
}

void PIDX_set(uint16_t id, uint8_t team, uint8_t slot)
{
    int e = entryof(id);
    if (!PIDX_isopen() || e < 0)
        return;
    Index.team[e] = team;
    Index.slot[e] = slot;
}

void PIDX_clear(uint16_t id) { PIDX_set(id, PIDX_NONE, PIDX_NONE); }

void PIDX_swap(uint16_t a, uint16_t b)
{
    int ea = entryof(a);
    int eb = entryof(b);
    if (!PIDX_isopen() || ea < 0 || eb < 0)
        return;
    std::swap(Index.team[ea], Index.team[eb]);
    std::swap(Index.slot[ea], Index.slot[eb]);
}
