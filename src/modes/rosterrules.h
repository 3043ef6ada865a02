// Franchise roster rules: moving a franchise team's players with everything that belongs to them
// (id, contract word, development byte, season statistics, player index), the group counts and
// minimums, the choice of players to cut, the computer's depth chart, the roster fill from the
// free-agent list and the franchise's weekly processing.
#pragma once
#include <cstdint>

#include "league/players.h"

struct DepthChart;

static constexpr int LINEUP_SLOTS = 24;
static constexpr int ROSTER_GROUPS = 17;
static constexpr int ROSTER_MAXPLAYERS = 55;

// ---- a franchise team's roster in the league block ----
// Team t's 55 ids (0xFFFF empty) and its stored chart; null without an attached league block.
uint16_t* FROST_ids(int t);
DepthChart* FROST_chart(int t);
int FROST_count(int t);
// Fills `team` with t's ids and records completed from the franchise data.
void FROST_loadteam(int t, TeamRecord& team);
// Exchanges two roster slots: ids, contract words, development bytes, statistics, the index.
void FROST_swapslots(int t, int a, int b);
// Takes slot s off the roster; the later slots move down one place with all their data and the
// last is cleared. The player's own entries are the caller's (he is put elsewhere or retired).
void FROST_removeslot(int t, int s);
// Puts a player into t's first free slot with his contract word and development byte; the slot,
// or -1 when the roster is full.
int FROST_addplayer(int t, uint16_t id, uint32_t contract, uint8_t devbyte);
// The development byte of roster slot s of team t, or of free agent n (t = 255).
uint8_t FROST_devbyte(int t, int s);
void FROST_setdevbyte(int t, int s, uint8_t v);

// Whether team t is run by the computer (no coach) or by a coach who handed this phase over.
bool FRAN_cpurun(int t);

// ---- rules ----
int ROSTER_lineupslots(int group);
// The position code of lineup slot i (QB, HB, FB, WR, WR, TE, LT, ... K, P).
int ROSTER_lineupcode(int i);
// Flags of ROSTER_countgroup.
enum : int { COUNT_NOHOLDOUTS = 1, COUNT_NOINJURED = 2, COUNT_ONLYHOLDOUTS = 4 };
bool ROSTER_isinjured(uint16_t id);
bool ROSTER_meetsminimum(int t, const TeamRecord& team, int flags);
// A set of n roster slots to cut (bit s: slot s); 0 when none can be chosen.
uint64_t ROSTER_choosecuts(int t, const TeamRecord& team, int n);

struct DepthOrder {
    uint8_t slots[ROSTER_SLOTS];      // roster slots in depth order: the 24 starters, then the bench
    uint16_t ids[ROSTER_SLOTS];
    int count;
    uint8_t lineupcode[LINEUP_SLOTS];
    uint16_t value[LINEUP_SLOTS];
    uint8_t lineup[LINEUP_SLOTS];     // the order index of each lineup slot's holder, 255 none
};
// The depth order of a loaded team; a lineup slot nobody fills holds 255 and is left out.
DepthOrder DEPTH_pickstarters(int t, const TeamRecord& team);
void ROSTER_autodepth(int t);

// Fills the rosters of the teams in the 31-bit set from the free agents.
void ROSTER_fillteams(uint32_t teams);
// Signs for t the best free agent of a group worth at least `minimum` who fits under the cap; his
// id or 0xFFFF.
uint16_t ROSTER_signfreeagent(int t, int group, int minimum);
void CONTRACT_capsalaries(uint32_t teams);

void FRAN_rosterreview();
void FRAN_injuryrefill();
// 0 (after the message) when a coach's team playing this week is short of active players.
int FRAN_checkrostersizes();
void FRAN_weeklyupdate(int week);
void FRAN_weekhook(int week);
// The message shown by the roster-size check (for the screens and tests); empty when none.
const char* FRAN_lastrostermessage();
