// The schedule generator: a season's 17 regular-season weeks made from a year index (1..29) and
// the league's alignment and last season's division places.
#pragma once
#include <cstdint>

struct SeasonRec;
struct ScheduleEntry;

static constexpr int SCHD_TEAMS = 31;
static constexpr int SCHD_WEEKS = 17;
static constexpr int SCHD_GAMES = 248;
static constexpr int SCHD_MAXYEAR = 29;
// Restarts of the week search from week 0 before the generator gives up.
static constexpr int SCHD_MAXRESTARTS = 200;

// What the generator reads of the league: each slot's conference (0, 1) and division (0..2) and
// its place in its division last season (1 = best).
struct SchdLeague {
    uint8_t conference[SCHD_TEAMS];
    uint8_t division[SCHD_TEAMS];
    uint8_t place[SCHD_TEAMS];
};

// Holiday week of a year index 0..29 (-1 outside).
int SCHD_holidayweek(int year);
// The league as the season record's slots stand: alignment from the team headers, places by the
// standings present (the tie-breaks order a level division).
void SCHD_readleague(SchdLeague& league);
// Builds weeks 0-16 into `weeks` (entries {home, away, 0, 0, slot << 4, 0}, unused 255/255),
// drawing on stream 1 and calling `step` (when set) twice per week attempt. False, with `weeks`
// untouched and the reason in `why`, when the alignment cannot give 248 games of 16 a team, the
// year index is outside 1..29 or the search gives up.
bool SCHD_build(const SchdLeague& league, int year, ScheduleEntry (*weeks)[16], const char** why, void (*step)());
// Fills the record's weeks 0-16 for year index `year`; on failure the schedule is left as it was
// and a debug message says why. True on success.
bool SCHD_generate(SeasonRec& record, int year);
void SEAS_copyfixedschedule(SeasonRec& record);
