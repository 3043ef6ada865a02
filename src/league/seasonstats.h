// Season, career and all-time statistics: the season block "STAT", the career block "CSTT" and the
// all-time records block "AREC", kept in place in their save slots' images; the statistics mode
// word; the season update after each game; and the readers every statistics screen uses.
#pragma once
#include <cstdint>

#include "league/players.h"

static constexpr uint32_t STATBLOCK_SIZE = 53996;
static constexpr uint32_t CSTTBLOCK_SIZE = 51328;
static constexpr uint32_t ARECBLOCK_SIZE = 476;
static constexpr uint32_t STAT_BUILTMARKER = 0xCAACCAAC;
static constexpr int STAT_RECORDCOUNT = 1833;
static constexpr int STAT_FREEAGENTBASE = 1705;           // records of free-agent entries
static constexpr uint32_t STATOFF_TEAMTOTALS = 51324;     // 31 teams x 31 values
static constexpr uint32_t STATOFF_KICKRETURNS = 53248;    // 31 teams x 2 records of 8 bytes
static constexpr uint32_t STATOFF_PUNTRETURNS = 53744;    // 31 teams x 1 record
static constexpr uint32_t STATOFF_MARKER = 53992;
static constexpr uint32_t CSTTOFF_MARKER = 51324;
static constexpr int STAT_TEAMVALUES = 31;
static constexpr int16_t RETURN_FREESLOT = 127;
static constexpr uint16_t STAT_NORECORD = 0xFFFF;
static constexpr uint16_t STAT_EMPTYROW = 0x8000;         // readers' answer for an empty roster row
static constexpr int ARECORDS = 14;
static constexpr int ARECORD_TEXT = 13;
static constexpr int STAT_AWARDROW = 13;                  // player id, team id, 5 values

// Services of the game modes and of the game statistics that the season statistics use, set by
// the program at start-up. A null routine answers as stated.
struct StatisticsServices {
    // The save slot of the running mode ("STAT", "CSTT", "GSTT"); null: the season slot.
    int (*modeslot)();
    // A saved game is being resumed (its game lines are kept); null: no.
    bool (*resuming)();
    // Clears both game teams' lines (STAT_clearplayers); null: nothing.
    void (*clearplayers)();
    // The season state's week byte; null: 0.
    int (*seasonweek)();
    // The fantasy league's play-off threshold (FAN_playoffteams); null: 0.
    int (*fantasyplayoffs)();
    // A league slot's wins plus losses from the season record; null: 0.
    int (*teamgames)(int slot);
    // The game index of a league slot's team in a week's schedule (SEAS_gameofteam); null: -1.
    int (*gameofteam)(int week, int slot);
    // The season record's players-of-the-week rows (table 0 offence, 1 defence): read into row
    // (false when there is no season record) and write.
    bool (*getawardrow)(int table, int week, uint8_t* row);
    void (*setawardrow)(int table, int week, const uint8_t* row);
    // A game row's player score (STAT_teamplayerscore); null: 0.
    int32_t (*playerscore)(const TeamRecord& team, int row);
    // A game row's five-value stat line (STAT_statline); null: zeros.
    void (*statline)(const TeamRecord& team, int row, int16_t* values);
    // The passer rating of attempts, completions, yards, touchdowns, interceptions (STAT_rating),
    // whole << 16 | tenths; null: 0.
    uint32_t (*rating)(int32_t attempts, int32_t completions, int32_t yards, int32_t touchdowns,
                       int32_t interceptions);
    // Whether a franchise with draft prospects is loaded (ids 1961..7761 are listed); null: no.
    bool (*prospects)();
};
extern StatisticsServices StatisticsHooks;

// ---------------------------------------------------------------------------------------------
// Mode and blocks

uint16_t STAT_mode();
uint16_t STAT_prevmode();
bool STAT_istournament();
// Season statistics are kept: modes season, tournament and fantasy league.
bool STAT_seasonkept();
void STAT_attachseason(uint16_t mode);
void STAT_detachseason();
void STAT_releaseseason();
void STAT_seasonbuild();
void STAT_seasonreset();
void STAT_seasonfill(int count, const uint16_t* teams);
void STAT_seasonupdate();
// The attached "STAT" block and its size; null (size 0) when none is attached.
const uint8_t* STAT_seasonblock(uint32_t* size);

// The record index of a player (STAT_NORECORD when he has no place).
uint16_t STAT_recordindex(uint16_t id);
// The league-list position of a team (the tournament's list in tournament mode), 0xFFFF when none.
uint16_t TEAM_index(uint16_t teamid);
// The season record of a player, null when none is attached or he has no place.
uint8_t* STAT_seasonrecord(uint16_t id);

// Records follow players (league slot and roster row; slot 255 = free-agent entry `row`).
void STAT_swapplayers(int slota, int rowa, int slotb, int rowb);
void STAT_moveplayer(uint16_t id, uint16_t team, uint16_t row);
void STAT_clearplayer(int slot, int row);

uint8_t* CSTT_block();
void CSTT_build();
void CSTT_invalidate();
void CSTT_store();

// All-time records: attach (from the settings slot), and overwrite with the defaults.
uint8_t* STAT_records();
void STAT_storerecords();
int16_t ARECORD_value(int record);
// The holder text and player name of a record, always terminated (at most 12 characters).
void ARECORD_holder(int record, char* text);
void ARECORD_name(int record, char* text);

// ---------------------------------------------------------------------------------------------
// Readers

int32_t STAT_percent(int32_t a, int32_t b);
// a / b as whole << 16 | tenth digit; 0 when b is 0.
int32_t STAT_ratiotenths(int32_t a, int32_t b);

int32_t STAT_get(uint16_t id, int category);
// Statistics that judge a season's play, by position class (0 QB, 1 HB, 2 FB, 3 WR, 4 TE, 5
// offensive line, 6 defensive line, 7 linebacker, 8 defensive back, 9 K, 10 P): up to five
// (statistic, per-statistic) pairs; per-statistic 0 (games) means per game.
static constexpr int STAT_CLASSCATEGORIES = 5;
struct StatMeasure {
    uint8_t stat, per;
};
// The class's measures (count in *count; null for a class outside 0..10).
const StatMeasure* STAT_classmeasures(int cls, int* count);
// A measure where less is better (interceptions and fumbles per try, sacks allowed and category 17
// per game).
bool STAT_lessisbetter(StatMeasure m);
// The player's season value of a measure, 16.16: stat / per (0 when per is 0).
int64_t STAT_normalised(uint16_t id, StatMeasure m);
int32_t STAT_pct(uint16_t id, int a, int b);
int32_t STAT_tenths(uint16_t id, int a, int b);
int32_t CSTT_value(uint16_t id, int category);
int32_t CSTT_pct(uint16_t id, int a, int b);
int32_t CSTT_tenths(uint16_t id, int a, int b);
uint32_t CSTT_passerrating(uint16_t id);
uint32_t STAT_playerpasserrating(uint16_t id);

int32_t STAT_teamcat(const TeamRecord& team, int row, int category);
int32_t STAT_teamplayer(int side, int row, int category);
int32_t STAT_slotpct(const TeamRecord& team, int row, int a, int b);
int32_t STAT_slottenths(const TeamRecord& team, int row, int a, int b);
uint32_t STAT_seasonrating(const TeamRecord& team, int row);
int32_t CSTT_slotvalue(const TeamRecord& team, int row, int category);
int32_t CSTT_slotpct(const TeamRecord& team, int row, int a, int b);
int32_t CSTT_slottenths(const TeamRecord& team, int row, int a, int b);
// A league slot's season totals (category 0: wins plus losses; 40-45: 0).
int32_t STAT_seasonslot(int slot, int category);
int32_t STAT_seasonslotpct(int slot, int a, int b);
int32_t STAT_seasonslottenths(int slot, int a, int b);

int32_t STAT_teamget(int side, int category);
int32_t STAT_teamratio(int side, int a, int b);
int32_t STAT_teamratiotenths(int side, int a, int b);

// The next id of the statistics lists (-1 starts); 0xFFFF at the end.
uint16_t STAT_nextid(int32_t id);
// The next listed id (0xFFFF starts), 0xFFFF after the last.
uint16_t STAT_nextlisted(uint16_t id);
// A category value for the list filters: career totals with `career`, else the season's.
int32_t STAT_categoryvalue(uint16_t id, int category, bool career);
