// Custom teams: the user's own teams, kept after the roster file's teams. The k-th loaded team
// (k = 0 for the newest) has the id ROST_teamcount + k; its art is built on a standard team's.
#pragma once
#include <cstdint>

struct ObjRecord;
struct PlayerEntry;
struct TeamEntry;
struct CustomTeamParts;

// What the league reads of a loaded custom team so far.
struct CustomTeam {
    CustomTeam* next;       // the loaded list, newest first
    uint16_t options;       // CUSTOMOPT_*
    uint16_t uniformteam;   // base uniform team: the standard team whose art the uniforms use
};

// Show the extra-player team's art instead of the base uniform team's.
static constexpr uint16_t CUSTOMOPT_EXTRAART = 0x10;
static constexpr int CUSTOM_MAXTEAMS = 31;

bool iscustomteam(uint16_t teamid);
// Empties the loaded list and makes every record free.
void clearcustomteams();
// Takes the next free record (zero-filled) and links it at the head of the list; null when none is
// free.
CustomTeam* newcustomteamslot();
// The loaded custom team with that id; null for a standard id or one beyond the list.
CustomTeam* getcustomteam(uint16_t teamid);
// The id itself for a standard team; a custom team's base uniform team, 153 when it is not loaded.
uint16_t getuniformteam(uint16_t teamid);
// The loaded custom team's team entry; null for a standard id or one beyond the list.
const TeamEntry* getcustomteamentry(uint16_t teamid);
// Copies a loaded custom team's players (order, records, depth chart); false when not loaded.
bool getcustomteamparts(uint16_t teamid, CustomTeamParts& out);
// Reads a custom team's player records into `records` (room for 55): the number read, or -1 when
// the id is not a custom team's.
int readcustomteamplayers(uint16_t teamid, PlayerEntry* records);
// The one picture object shown for every custom team, made at the first call; null when it can't be
// made.
ObjRecord* getcustomteamimage();
