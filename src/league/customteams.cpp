#include "league/customteams.h"

#include "league/gameteams.h"
#include "league/players.h"

// PLACEHOLDER: the records hold only the options word and the base uniform team, in a fixed array
// of 31; no "CTEM" files, uniforms, players, validity checks, network transfer or team picture.
static CustomTeam records[CUSTOM_MAXTEAMS];
static CustomTeam* loaded;  // head of the list
static int used;            // records taken

// Without an open roster file no id is a custom team's.
bool iscustomteam(uint16_t teamid) { return RosterState.teamcount != 0 && teamid >= ROST_teamcount(); }

void clearcustomteams()
{
    for (CustomTeam& record : records)
        record = {};
    loaded = nullptr;
    used = 0;
}

CustomTeam* newcustomteamslot()
{
    if (used >= CUSTOM_MAXTEAMS)
        return nullptr;
    CustomTeam* record = &records[used++];
    *record = {};
    record->next = loaded;
    loaded = record;
    return record;
}

CustomTeam* getcustomteam(uint16_t teamid)
{
    if (!iscustomteam(teamid))
        return nullptr;
    CustomTeam* record = loaded;
    for (int k = teamid - ROST_teamcount(); record && k > 0; --k)
        record = record->next;
    return record;
}

uint16_t getuniformteam(uint16_t teamid)
{
    if (!iscustomteam(teamid))
        return teamid;
    const CustomTeam* record = getcustomteam(teamid);
    return record ? record->uniformteam : TEAM_MISSINGUNIFORM;
}

// PLACEHOLDER: the records carry no team entry, players or depth chart, and there is no picture
// object for custom teams.
const TeamEntry* getcustomteamentry(uint16_t) { return nullptr; }

bool getcustomteamparts(uint16_t, CustomTeamParts&) { return false; }

int readcustomteamplayers(uint16_t teamid, PlayerEntry*) { return iscustomteam(teamid) ? 0 : -1; }

ObjRecord* getcustomteamimage() { return nullptr; }
