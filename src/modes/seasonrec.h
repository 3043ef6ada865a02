// The season record: the block "SEAS" of the season slot while a season is in use (31 league slots,
// the 22-week schedule with every game's score and status, the standings, the play-off seeds and
// the match settings of its games), the game-mode data it shares with the tournament and fantasy
// records, its creation, loading and saving and the "PSEA" and "DATE" blocks of a new season.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>

#include "league/stadiums.h"   // ScheduleEntry: team1 (home; the higher seed in play-offs), team2, scores, status, users

static_assert(std::endian::native == std::endian::little, "the season record is stored little-endian");

static constexpr uint16_t SEASON_MAGIC = 0xA55A;
static constexpr uint16_t TOURNAMENT_MAGIC = 0x5AA5;
static constexpr uint16_t FANTASY_MAGIC = 0xA5A5;
static constexpr uint32_t SEASREC_SIZE = 3156;
static constexpr uint32_t TOURNREC_SIZE = 1348;
static constexpr uint32_t FANTASYREC_SIZE = 1094;
static constexpr uint32_t PSEA_SIZE = 97149;   // 1833 league players x 53
static constexpr uint32_t DATE_SIZE = 36;

static constexpr int SEASON_WEEKS = 22;
static constexpr int SEASON_REGULARWEEKS = 17;
static constexpr int WEEK_GAMESLOTS = 16;
static constexpr int SEASON_SLOTS = 31;
static constexpr int AWARD_ROWS = 18;
static constexpr int AWARD_ROWSIZE = 13;
static constexpr uint8_t SLOT_NONE = 255;
static constexpr uint8_t ALLSTAR_TEAM0 = 150;   // the conferences' all-star squads
static constexpr uint8_t ALLSTAR_TEAM1 = 151;

// Weeks: 0-16 regular season, 17 wild card, 18 divisional round, 19 conference finals, 20 final,
// 21 all-star game.
static constexpr int WEEK_WILDCARD = 17;
static constexpr int WEEK_DIVISIONAL = 18;
static constexpr int WEEK_CONFFINALS = 19;
static constexpr int WEEK_FINAL = 20;
static constexpr int WEEK_ALLSTARS = 21;

// Game status (low nibble of byte 4).
enum : uint8_t {
    GAME_UNPLAYED = 0, GAME_TOSIMULATE = 1, GAME_SIMULATED = 2, GAME_TIEDAFTER4 = 6, GAME_FINAL = 7,
    GAME_COUNTED = 8
};

#pragma pack(push, 1)
struct StandingRec {
    uint8_t wins, losses, ties;
    uint8_t confwins, conflosses, confties;
    uint8_t divwins, divlosses, divties;
    uint8_t streak;
    uint8_t created;    // 255 at creation
    uint16_t pointsfor;
    uint16_t pointsagainst;
};
struct SeedRec {
    uint8_t slot;
    uint8_t points;     // 2 x wins + ties
    uint8_t losses;
};
struct SeasonRec {
    uint16_t magic;
    uint8_t year;
    uint16_t quarterlength;
    uint8_t week;
    uint8_t byte6;
    uint8_t kind;
    uint8_t slots[SEASON_SLOTS];
    uint8_t userflags[SEASON_SLOTS];
    ScheduleEntry schedule[SEASON_WEEKS][WEEK_GAMESLOTS];
    StandingRec standings[SEASON_SLOTS];
    SeedRec seeds[12];          // conference 1 seeds 1-6, then conference 0 seeds 1-6
    uint8_t loadmarker;         // 'N' after a load
    uint8_t skill;
    uint8_t setting2685;
    uint8_t awards[2][AWARD_ROWS][AWARD_ROWSIZE];
    uint8_t screenflag;
    uint8_t frontbyte;
};
#pragma pack(pop)
static_assert(sizeof(StandingRec) == 15 && sizeof(SeedRec) == 3);
static_assert(sizeof(SeasonRec) == SEASREC_SIZE);
static_assert(offsetof(SeasonRec, year) == 2 && offsetof(SeasonRec, quarterlength) == 3);
static_assert(offsetof(SeasonRec, week) == 5 && offsetof(SeasonRec, kind) == 7);
static_assert(offsetof(SeasonRec, slots) == 8 && offsetof(SeasonRec, userflags) == 39);
static_assert(offsetof(SeasonRec, schedule) == 70 && offsetof(SeasonRec, standings) == 2182);
static_assert(offsetof(SeasonRec, seeds) == 2647 && offsetof(SeasonRec, loadmarker) == 2683);
static_assert(offsetof(SeasonRec, skill) == 2684 && offsetof(SeasonRec, setting2685) == 2685);
static_assert(offsetof(SeasonRec, awards) == 2686 && offsetof(SeasonRec, screenflag) == 3154);
static_assert(offsetof(StandingRec, pointsfor) == 11 && offsetof(StandingRec, pointsagainst) == 13);

inline int GAME_status(const ScheduleEntry& e) { return e.status & 0x0F; }
inline int GAME_kickoffslot(const ScheduleEntry& e) { return e.status >> 4; }
inline void GAME_setstatus(ScheduleEntry& e, int status) { e.status = uint8_t((e.status & 0xF0) | (status & 0x0F)); }

// The game-mode data: the season record, and the tournament and fantasy records, each in use while
// its magic is set (at most one).
extern SeasonRec SeasonRecord;
extern uint8_t TournamentRecord[TOURNREC_SIZE];
extern uint8_t FantasyRecord[FANTASYREC_SIZE];

bool SEAS_active();
bool TOURN_active();
bool FAN_active();
// The fantasy league's week byte (byte 3).
int FAN_week();
// The tournament's mercy margin (0: none).
int TOURN_mercymargin();

// ---- creation, loading, saving ----
// Builds a season in the record: kinds 0 and 2 a new season, 8 only a new schedule. Schedule
// parameter 0 copies the league's fixed schedule, any other value has the generator make one.
void SEAS_init(SeasonRec& record, int kind, int schedule);
void SEAS_new(int parameter);
// A kind-0 season and its blocks "PSEA" and "DATE" in the season slot.
void SEAS_savestate(int parameter);
void SEAS_generateschedule(int parameter, int schedule);
// Resumes a loaded season: league slots, "PSEA", divisions, statistics, injuries, rosters.
void SEAS_begin(bool skiprosterupdate);
void SEAS_flushplayers();
// The season slot's injury list ("SINJ"), shared by seasons and tournaments: made from the block
// (empty without one), and, with the season statistics detached, given back to it.
void SEAS_createinjuries();
void SEAS_releaseinjuries();
// Reads "SEAS" from the season slot; a damaged block leaves no mode in use. False when refused.
bool SEAS_load();
void SEAS_save();
void SEAS_clearresults();
// Checks a season record's slot, week, schedule and seed bytes; false (with the reason in `why`)
// for one that would index outside the standings.
bool SEAS_validate(const SeasonRec& record, const char** why);

// ---- accessors ----
ScheduleEntry* SEAS_game(int week, int game);
StandingRec* SEAS_standing(int slot);
int SEAS_teamofslot(int n);
// The slot of a team in the slot table; 31 when absent.
int SEAS_teamslot(int team);
// The index of the team's game (either side) in the week, 16 when none.
int SEAS_gameofteam(int team, int week);
ScheduleEntry* SEAS_gameentryofteam(int team, int week);
const char* TEAM_name(int team);
const char* TEAM_slotname(int slot);
