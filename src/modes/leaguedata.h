// "league.dat": the league's fixed data. Entry 0 is the fixed schedule of the regular season:
// 17 weeks x 16 entries of three little-endian 16-bit words {visitors, home, kick-off slot}; an
// unused entry holds 255 as both teams. Entry 1 is the last real season's record of each league
// team: 31 x {wins, losses}, a byte each, the rest of the 16 games ties. Entry 4 holds the
// historic-game situations (modes/situation.h).
#pragma once
#include <cstdint>

static constexpr int FIXED_WEEKS = 17;
static constexpr int FIXED_GAMES = 16;
static constexpr uint32_t FIXED_SCHEDULESIZE = FIXED_WEEKS * FIXED_GAMES * 6;
static constexpr uint32_t LEAGUEDAT_ENTRIES = 5;
static constexpr int LASTSEASON_TEAMS = 31;
static constexpr uint32_t LASTSEASON_SIZE = LASTSEASON_TEAMS * 2;

struct FixedGame {
    uint8_t visitors;
    uint8_t home;
    uint8_t slot;
};
struct FixedSchedule {
    FixedGame games[FIXED_WEEKS][FIXED_GAMES];
};
struct LastSeasonRecords {
    uint8_t wins[LASTSEASON_TEAMS];
    uint8_t losses[LASTSEASON_TEAMS];
};

// Reads a schedule entry: its size must be FIXED_SCHEDULESIZE, every used entry two different
// league slots 0..30 that play no other game of the week and a kick-off slot 0..15, every unused
// one 255/255. False (with the reason) for anything else.
bool LDAT_parseschedule(const uint8_t* data, uint32_t size, FixedSchedule& out, const char** why);
// The same over a whole "league.dat" image (archive table, entry 0 stored or packed).
bool LDAT_parsefile(const uint8_t* data, uint32_t size, FixedSchedule& out, const char** why);
// The league rules of a schedule: 16 games and one bye per team, division rivals met home and
// away, never four games in a row at home or away, one game of slot 4 and one of slot 3 a week and
// the rest slots 1 and 2, 15 games in weeks 0, 1 and 9-16 and 14 in weeks 2-8. Conference and
// division of each slot from the tables given.
bool LDAT_checkrules(const FixedSchedule& schedule, const uint8_t* conference, const uint8_t* division, const char** why);

// The fixed schedule, read once from "league.dat"; null when the file is missing or refused.
const FixedSchedule* LDAT_schedule();

// Reads a last-season entry: its size must be LASTSEASON_SIZE and every team's wins + losses at
// most 16. False (with the reason) for anything else.
bool LDAT_parselastseason(const uint8_t* data, uint32_t size, LastSeasonRecords& out, const char** why);
// The same over a whole "league.dat" image (entry 1, stored or packed).
bool LDAT_parselastseasonfile(const uint8_t* data, uint32_t size, LastSeasonRecords& out, const char** why);
// The last real season of league team t (0..30); false (0 and 0) when the file has none.
bool LDAT_lastseason(int t, int* wins, int* losses);
