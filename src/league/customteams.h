// Custom teams: the user's own teams, kept after the roster file's teams. The k-th loaded team
// (k = 0 for the newest) has the id ROST_teamcount + k; its art is built on a standard team's.
#pragma once
#include <cstdint>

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
