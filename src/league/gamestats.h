// Game statistics: each play's event log turned into per-play entries of both game teams, committed
// into the game stat lines and team totals when the play's result is applied, with milestone notes,
// commentary cues and the single-game record checks.
#pragma once
#include <cstddef>
#include <cstdint>

// Stat categories the accounting writes by name.
enum : int {
    SC_GAMES = 0, SC_ATTEMPTS = 3, SC_COMPLETIONS = 4, SC_PASSYARDS = 5, SC_PASSTD = 6, SC_INTTHROWN = 7,
    SC_SACKED = 8, SC_RUSHES = 9, SC_RUSHYARDS = 10, SC_RUSHTD = 11, SC_FUMBLES = 12, SC_RECEPTIONS = 13,
    SC_RECYARDS = 14, SC_RECTD = 15, SC_AFTERCATCH = 16, SC_SACKSALLOWED = 18, SC_TACKLES = 19, SC_SACKS = 20,
    SC_INTERCEPTIONS = 23, SC_INTYARDS = 24, SC_INTTD = 25, SC_INTYARDSALL = 26, SC_FUMBLESFORCED = 27,
    SC_FUMBLESRECOVERED = 28, SC_FGATTEMPTS = 29, SC_FGMADE = 30, SC_FGBLOCKED = 31, SC_TRYATTEMPTS = 32,
    SC_TRYMADE = 33, SC_TRYBLOCKED = 34, SC_PUNTS = 35, SC_PUNTYARDS = 36, SC_INSIDE20 = 37,
    SC_PUNTSBLOCKED = 38, SC_TOUCHBACKS = 39, SC_KICKRETURNS = 40, SC_KRYARDS = 41, SC_KRTD = 42,
    SC_PUNTRETURNS = 43, SC_PRYARDS = 44, SC_PRTD = 45, SC_DEFENDED = 46, SC_LONGFG = 47, SC_LONGPASS = 48,
    SC_LONGRUN = 49, SC_LONGREC = 50, SC_LONGPR = 51, SC_LONGKR = 52, SC_LONGPUNT = 53,
};
// Team categories.
enum : int {
    TC_YARDS = 0, TC_PASSYARDS = 1, TC_RUSHYARDS = 2, TC_TURNOVERS = 3, TC_THIRDATT = 4, TC_THIRDCONV = 5,
    TC_FOURTHATT = 6, TC_FOURTHCONV = 7, TC_PENALTIES = 8, TC_PENALTYYARDS = 9, TC_ALLYARDS = 10,
    TC_POSSESSION = 11, TC_FIRSTDOWNS = 12, TC_TWOATT = 13, TC_TWOCONV = 14, TC_REDZONE = 15,
    TC_REDZONETD = 16, TC_REDZONEFG = 17, TC_OPPREDZONE = 18, TC_OPPREDZONETD = 19, TC_OPPREDZONEFG = 20,
    TC_KIND2 = 21, TC_KIND1 = 22,
};
static constexpr uint8_t STATENTRY_VOID = 255;

// The pending statistics note of the play: kind 0 none, 1 milestone, 6 game topic.
struct StatNote {
    uint8_t kind;
    uint8_t rule;
    uint8_t row;
    uint8_t side;
    uint8_t category;        // or the topic
    uint8_t code;
};
const StatNote& STAT_note();
// The milestone rules for one entry: `before` the row's stored value, `value` the entry's.
void STAT_milestone(int side, int row, int category, int32_t before, int32_t value);
void STAT_clearnote();

// One per-play entry for the player in on-field slot `slot` of game team `side`. On a try only the
// try-kick categories are taken; a full log drops the entry.
void STAT_add(int side, int slot, int category, int32_t value);
// The side's per-play team buffer; on a try only penalties and two-point categories are taken.
void STAT_addteamcat(int side, int category, int32_t value);
// Straight into the team totals, or a game stat line (the row marked played).
void STAT_addteam(int side, int category, int32_t value);
void STAT_addplayerteam(int side, int row, int category, int32_t value);
// Counts a team's pass attempt with its target zone 0..5 (a byte each, wrapping); the count.
void STAT_incteam(int side, int zone);
int STAT_teamcounter(int side, int zone);

// The walk over events 0..`lastevent` of the play, the final ball spot in sixteenths.
void STAT_afterplay(int lastevent, int32_t finalspot);
void STAT_commitplay();
void STAT_downconv(int nextdown, int16_t resultflags);
void STAT_clearplay();
void STAT_clearplayers();
// Voids the side's per-play entries of categories first..last.
void STAT_voidentries(int side, int first, int last);

// Passer rating as whole << 16 | tenths; 0 without attempts.
uint32_t STAT_rating(int32_t attempts, int32_t completions, int32_t yards, int32_t touchdowns, int32_t interceptions);
// One single-game record check; `controller` 0 takes the side's user controller.
void STAT_checkrecord(int record, int32_t value, int side, int row, uint8_t controller);
// A record's holder (into out, cut to size) and value from the all-time records; "" and 0 without them.
void STAT_recordholder(int record, char* out, size_t size);
int32_t STAT_recordvalue(int record);
// The end-of-game record checks over both game teams.
void STAT_recordcheck();
