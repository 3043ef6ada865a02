// The game modes' services to the rest of the game: the season record and its blocks, the
// franchise and its draft and free agency, and tournaments.
#pragma once
#include <cstdint>

struct PlayerEntry;
struct TeamRecord;
struct FranchiseRec;

// ---- season ----
// The running mode's "SEAS" block and its size; null (size 0) when none is attached.
const uint8_t* SEAS_record(uint32_t* size);
// The season's current kick-off slot, compared with a schedule entry's high status nibble.
uint8_t SEAS_kickoffslot();
// One byte of the season's pair-flag table: 1 while that game is in progress.
uint8_t SEAS_pairflag(int game, int side, int row);
// The season's league slot of a team (its "ROST" entry); 255 when the season has none.
uint8_t SEAS_rostslot(uint16_t teamid);

// The season's other games of the week advance while the match is played.
void SEAS_simweek();

// ---- franchise ----
// The franchise record while a franchise is loaded and its phase is not 0, 1 or 5; else null.
const FranchiseRec* FRAN_getactive();
// The franchise phase byte (byte 0 of "FRAN"), -1 when no franchise is loaded.
int FRAN_phase();
// Puts the team's coach values into header bytes 94 and 95.
void FRAN_getteamfields(uint16_t teamid, TeamRecord& record);
// Completes a roster player's record from his contract word.
void FRAN_setcontractinfo(uint8_t team, uint8_t slot, uint16_t id, PlayerEntry& record);
// Completes a player's record from the franchise data: his contract, or the free-agent record.
void FRAN_completerecord(uint16_t id, PlayerEntry& record);
// The free-agency mode byte (1 while free agency runs).
uint8_t FA_getmode();
// Fills the record of draft prospect `id` (1961..7761).
void DRAFT_makeprospect(PlayerEntry& out, uint16_t id);

// ---- tournaments ----
// The tournament's team count (0 when none runs) and the league team id of its n-th team.
int TOURN_teamcount();
uint16_t TOURN_team(int n);
// The tournament's team list by league slot while tournament statistics are kept; else null.
const uint16_t* TOURN_teamlist();

// ---- roster rules ----
// The position group (0..16) of a position code 0..22, -1 for any other code.
int POS_rostergroup(int position);
// A group's roster minimum and short name.
int ROSTER_mincount(int group);
const char* POS_groupname(int group);
// The value weight of a position class (QB 100 ... P 40) and of a roster group (its class's).
int POS_classweight(int cls);
int POS_valueweight(int group);
// The team's players of a group in id-list order up to the first empty entry; flags bit 1 skips
// injured players, bit 2 counts only hold-outs, bit 0 skips hold-outs.
int ROSTER_countgroup(int t, const TeamRecord& team, int group, int flags);
