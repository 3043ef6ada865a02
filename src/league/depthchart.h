// Depth charts: for each of the 25 depth positions a ranked list of roster slots. The chart is a
// stored record (team records, the league roster block, custom teams, user profiles, roster files)
// and is kept in memory in exactly its stored form.
//
// From the chart and the play slots of the books each game team gets formation rows: per play slot
// of a side, which roster player stands in each of the 11 on-field places. Before each play the
// current row puts the 11 players on the field; tired starters are rested and come back; an injured
// player is replaced in every row.
#pragma once
#include <cstdint>

struct TeamRecord;
struct PlayerEntry;

static constexpr int DEPTH_POSITIONS = 25;   // 0..22 the position codes, 23 "KR", 24 "PR"
static constexpr int DEPTH_ENTRIES = 75;     // sum of the positions' entry counts
static constexpr int DEPTH_KR = 23;
static constexpr int DEPTH_PR = 24;
static constexpr uint8_t DEPTH_EMPTY = 255;  // an empty entry (never a roster slot)

// 100 bytes: for each depth position the index of its first entry within `entries`, then the 75
// entries, each a roster slot 0..54 or 255; a position's entries are its depth order, best first.
struct DepthChart {
    uint8_t first[DEPTH_POSITIONS];
    uint8_t entries[DEPTH_ENTRIES];
};
static_assert(sizeof(DepthChart) == 100);

// Entries per depth position, in position order (QB 3, HB 3, FB 3, WR 6, TE 3, line 3 each, ...).
extern const uint8_t DepthEntryCounts[DEPTH_POSITIONS];

// The entry count of a depth position (the position taken modulo 64; 0 above 24).
int DEPTH_poscount(int position);

// The first filled entry at index n or later in the position's list, 255 when none. Entries that
// are not a roster slot (255, or anything above 54 from a damaged file) count as empty; a position
// above 24 or a first-entry index that points outside the chart gives 255.
uint8_t DEPTH_player(const DepthChart& chart, int position, int n);
uint8_t DEPTH_player(const TeamRecord& team, int position, int n);

// ---------------------------------------------------------------------------------------------
// Depth positions

// The rating index that ranks players for a position when its lists run out; 0 above 24.
int DEPTH_bestrating(int position);
// True when the player counts for the depth position (KR: position bit 7, PR: bit 6, else the
// position code).
bool DEPTH_countsfor(const PlayerEntry& player, int position);

// ---------------------------------------------------------------------------------------------
// Charts

// The first n for which DEPTH_player gives `player`, 0xFFFF when none.
uint16_t DEPTH_rankof(const TeamRecord& team, int position, int player);
// The player's depth rank at `position` (255: his own position code) as a list sort key: the
// first n below the entry count where DEPTH_player gives him, else the entry count.
int DEPTH_firstrank(const TeamRecord& team, int player, int position);
// Puts `player` at entry n of the position; when he already stood at another entry of it, the
// player who stood at n takes that entry.
void DEPTH_setplayer(DepthChart& chart, int position, int n, uint8_t player);
// The roster slot of the (n+1)-th player who counts for the position in roster order, going on
// through the position's alternatives; 255 when they run out. `ids` and `records` are 55 long.
uint8_t DEPTH_nthplayer(int position, int n, const uint16_t* ids, const PlayerEntry* records);
// A chart built from the roster: every position's players in roster order, then its alternatives.
void DEPTH_build(DepthChart& chart, const uint16_t* ids, const PlayerEntry* records);
// Takes a removed roster slot out of a stored chart: the later entries of every list move up one
// and the last becomes empty; with `renumber` every entry above the slot is lowered by one.
void DEPTH_posbits(DepthChart& chart, int slot, bool renumber);
// 1 when the first entry of every position holds a roster slot, else 0.
int DEPTH_validate(const DepthChart& chart);

// ---------------------------------------------------------------------------------------------
// Formation rows of the game teams (team 0 or 1; side 0 offence rows, 1 defence rows; row = play
// slot; place 0..10). A row holds per place its code (depth position bits 0-4, rank bits 5-7),
// the current player and the starter (255 = none).

static constexpr int ROW_CURRENT = 11;
static constexpr int ROW_STARTER = 22;
static constexpr uint16_t DEPTH_NONE = 0xFFFF;
// Fatigue above this keeps a player out of the strict pick.
static constexpr int FATIGUE_STRICT = 24;

// The row, null when team, side or row is out of range.
uint8_t* DEPTH_row(int team, int side, int row);
// Rows of a side: 53 offence, 25 defence.
int DEPTH_rowcount(int side);
void DEPTH_clearrows(int team);
int DEPTH_get(int team, int side, int row, int place);
int DEPTH_get2(int team, int side, int row, int place);
int DEPTH_get2nd(int team, int side, int row, int place);
int DEPTH_slotteam(int team, int side, int row, int place);
int DEPTH_findslot(int team, int player, int side, int row);
// Sets both the current player and the starter of the place (0xFFFF or 255 empties it).
void DEPTH_assign(int team, int player, int side, int row, int place);
void DEPTH_setslot2(int team, int player, int side, int row, int place);
uint16_t DEPTH_find(int team, int side, int row, int position, int rank);
bool DEPTH_eligible(int team, int player, int side, int row, bool strict);
uint16_t DEPTH_pick(int team, int side, int row, int place);

// Injury replacement: `next` takes `old`'s places in the side's rows.
void DEPTH_replace(int team, int side, int next, int old);
// The replacement found for the roster slot (0xFFFF none), after putting him in every row.
uint16_t DEPTH_replaceplayer(int team, int slot);
uint16_t DEPTH_replacefromtop(int team, int slot);
uint16_t DEPTH_nextfor(int team, int position, uint16_t id, bool fromtop);
uint16_t DEPTH_nextplayer(int team, int slot);
// The backup of a game team's player: the next filled entry after him in the chart list of his own
// position; the player himself when he has none (or is not on that list), 0xFFFF for no player.
uint16_t DEPTH_swap(int team, int slot);

// ---------------------------------------------------------------------------------------------
// Substitution

// Services of the match the substitutions call; an empty slot answers: fatigue off, no saved
// game being resumed, 22 players on the field, nothing to do.
struct DepthServices {
    // The match's fatigue setting (0 off); its value is the number of strict pick passes.
    uint8_t (*fatiguesetting)();
    // True while a saved game is being resumed.
    bool (*resuming)();
    // The match's on-field player count, both teams.
    int (*onfieldcount)();
    // Stores the place's depth position in the on-field player record of the team's place.
    void (*setfieldposition)(int team, int place, int position);
    // Requests the overlay animations of the flags (4: the quarterback overlay).
    void (*startoverlay)(uint32_t flags);
};
extern DepthServices depthservices;

void SUB_initteam(int team);
void SUB_placeplayers(int team);
void SUB_autosub(int team);
void SUB_setflag(int value, int team);
void SUB_setmode(int value, int team);
int SUB_flag(int team);
void SUB_setopt(int team, int value);
void TEAM_resetplayers(int team);
void TEAM_clearplayerstate();

// ---------------------------------------------------------------------------------------------
// Play slot diagrams

struct SlotSpot {
    int x;
    int row;
};
struct SlotBounds {
    int left;
    int top;
    int width;
    int height;
};
// The place's diagram spot in book n's slot; false when the slot has no spots.
bool PLAYBK_slotpair(int n, int slot, int place, SlotSpot* out);
// The box around the slot's 11 spots, centred on player 0 for a lopsided offence.
bool PLAYBK_slotbounds(int n, int slot, SlotBounds* out);

// ---------------------------------------------------------------------------------------------
// Player records of a game team (team 0 or 1) or of a team record

const PlayerEntry* PLAYER_record(int team, int slot);
int PLAYER_jersey(int team, int slot);
int PLAYER_position(int team, int slot);
// Rating r (r of 23 or more reads r - 23); rating 0 is given as the weight (plus 145).
int PLAYER_gamerating(int team, int slot, int r);
const PlayerEntry* PLAYER_entry(const TeamRecord& team, int slot);
int PLAYER_entrybyte(const TeamRecord& team, int slot);
int PLAYER_entrypos(const TeamRecord& team, int slot);
int PLAYER_attr(const TeamRecord& team, int slot, int r);
