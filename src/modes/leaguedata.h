// "league.dat": the league's fixed data. Entry 0 is the fixed schedule of the regular season:
// 17 weeks x 16 entries of three little-endian 16-bit words {visitors, home, kick-off slot}; an
// unused entry holds 255 as both teams. Entry 1 is the last real season's record of each league
// team: 31 x {wins, losses}, a byte each, the rest of the 16 games ties. Entry 4 holds the
// historic-game situations (modes/situation.h). Entry 2 is the draft prospects' name pool and
// entry 3 their templates (below).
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

// Entry 2: 512 prospect names of PROSPECT_NAMEBYTES: an upper-case surname of at most 14 letters,
// zero-filled, and two name-sound bytes (low, high) of the surname's speech id (above 900: none).
// Entry 3: 512 prospect templates of 22 bytes: jersey, position code, development scale, weight
// byte, height byte, then the 17 ratings from strength to injury.
static constexpr int PROSPECT_NAMES = 512;
static constexpr int PROSPECT_SURNAMELENGTH = 14;
static constexpr int PROSPECT_NAMEBYTES = 17;
static constexpr int PROSPECT_TEMPLATES = 512;
static constexpr int PROSPECT_TEMPLATEBYTES = 22;
static constexpr uint32_t PROSPECT_NAMESSIZE = PROSPECT_NAMES * PROSPECT_NAMEBYTES;
static constexpr uint32_t PROSPECT_TEMPLATESSIZE = PROSPECT_TEMPLATES * PROSPECT_TEMPLATEBYTES;
// Templates per position code (QB .. P).
extern const uint8_t PROSPECT_POSITIONCOUNT[23];

struct ProspectName {
    char surname[PROSPECT_SURNAMELENGTH + 1];
    uint8_t sound[2];   // first, second
};
struct ProspectTemplate {
    uint8_t bytes[PROSPECT_TEMPLATEBYTES];
};
struct ProspectData {
    ProspectName names[PROSPECT_NAMES];
    ProspectTemplate templates[PROSPECT_TEMPLATES];
};

// Reads entries 2 and 3 (raw bytes): sizes exact, every surname 1..14 letters A-Z (apostrophe and
// hyphen allowed inside) and zero-filled, no surname twice, every template's position code below
// 23, jersey 1..99, development scale 60..140, and the per-position counts as listed. False (with
// the reason) for anything else.
bool LDAT_parseprospects(const uint8_t* names, uint32_t namessize, const uint8_t* templates, uint32_t templatessize,
                         ProspectData& out, const char** why);
// The same over a whole "league.dat" image (entries 2 and 3, stored or packed).
bool LDAT_parseprospectsfile(const uint8_t* data, uint32_t size, ProspectData& out, const char** why);
// The prospect data, read once from "league.dat"; null when the file is missing or refused.
const ProspectData* LDAT_prospects();
// Prospect data read elsewhere (a league image checked with LDAT_parseprospectsfile) used instead of
// the file's while set; null goes back to the file's.
void LDAT_setprospects(const ProspectData* data);
