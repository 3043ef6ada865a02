// Team needs: for every franchise team, its rank in four areas of play (passing, rushing, passing
// defence, rushing defence) and, per area, the best ten players of each of the area's position
// classes with their values and which of them are starters. Built for the off-season and read by
// the draft, free agency, re-signing and trades.
#pragma once
#include <cstdint>

#include "league/players.h"

static constexpr int NEEDS_CRITERIA = 4;
static constexpr int NEEDS_SLOTS = 3;          // position classes of a criterion
static constexpr int NEEDS_LISTSIZE = 10;
static constexpr int NEEDS_TEAMS = 31;
static constexpr int NEEDS_LISTS = NEEDS_TEAMS * NEEDS_CRITERIA * NEEDS_SLOTS;   // 372
static constexpr int NEEDS_NOGROUP = 18;       // no position group found
static constexpr int NEEDS_WALKEND = 156;      // the cursor of an ended walk

// List (t, c, k) is number 12 t + 3 c + k.
struct NeedsTables {
    uint8_t count[NEEDS_LISTS];
    uint16_t ids[NEEDS_LISTS][NEEDS_LISTSIZE];        // best first, 0xFFFF empty
    uint16_t values[NEEDS_LISTS][NEEDS_LISTSIZE];
    uint16_t startermask[NEEDS_LISTS];                 // bit k: entry k is a starter
    uint16_t startersum[NEEDS_LISTS];
    uint16_t criterionvalue[NEEDS_CRITERIA][NEEDS_TEAMS];   // in ranking order
    uint8_t ranking[NEEDS_CRITERIA][NEEDS_TEAMS];           // team at each rank, 255 empty
};

inline int NEEDS_list(int t, int c, int k) { return 12 * t + 3 * c + k; }

// The tables as the franchise file keeps them (block "NEED"): a word, 1 when the tables exist, then
// the tables. The lists and criterion values are the off-season's history (players joined and left
// since the build), which a build from the rosters cannot give back.
static constexpr uint32_t NEEDS_STOREDSIZE = 4 + sizeof(NeedsTables);
static_assert(sizeof(NeedsTables) == 17112 && NEEDS_STOREDSIZE == 17116);

// A player's value in a list: overall x his class's value weight / 100, rounded.
int NEEDS_value(const PlayerEntry& player);

void NEEDS_build();
NeedsTables* FRAN_getneeds();
void NEEDS_free();
// Writes the tables, or a block of zeros when there are none.
void NEEDS_store(uint8_t* block);
// Takes stored tables as the current ones; false, taking nothing, when the block holds none or holds
// a count, starter bit or ranking byte out of range.
bool NEEDS_restore(const uint8_t* block);
// Ranks the teams of each criterion: passing and rushing descending, the defences ascending.
void NEEDS_sortteams();
void NEEDS_addplayer(int t, const PlayerEntry& player, uint16_t id, int slot);
void NEEDS_removeplayer(int t, const PlayerEntry& player, uint16_t id);

int NEEDS_classslot(const PlayerEntry& player, int c);
int NEEDS_slotclass(int c, int k);
int NEEDS_findslot(int c, int cls);
int NEEDS_rank(int t, int c);
int NEEDS_averagerank(int t);
bool NEEDS_rankbelow(int t, int c, int n);
bool NEEDS_rankatleast(int t, int c, int n);
int NEEDS_classrank(int t, int cls);
int NEEDS_weakestslot(int t, int c);
int NEEDS_findplayer(int t, uint16_t id, int c, int k);
int NEEDS_laststarter(int t, int c, int k);
// One step of the walk over the criteria in which t ranks n-th or worse, from rushing defence back
// to passing; -1 (cursor 156) at the end.
int NEEDS_walkbad(int t, int* cursor, int n);
// The counterpart over the criteria in which t ranks better than n.
int NEEDS_walkgood(int t, int* cursor, int n);

// Position groups (0..16) a team needs. `counts` holds the roster's count of each group, `done`
// one bit per group already dealt with; 18 when none.
int NEEDS_shortgroup(const int* counts, int minweight, uint32_t done);
int NEEDS_criteriongroup(int t, const int* counts, int minweight);
int NEEDS_weakestgroup(int t, int minweight, int n, int* cursor, uint32_t done);
