// Stadiums, weather and season state for a match: the stadium table and its variants, the wind
// draw, the stadium questions of the field, scene and sound code, and the season facts the match
// reads while it runs (week, last week, point margin, franchise phase, the week's other games).
#pragma once
#include <cstdint>

static constexpr int STADIUM_COUNT = 166;      // 0..54 stadiums, +55 night or rain, +110 snow, 165
static constexpr int STADIUM_BASECOUNT = 55;
static constexpr int STADIUM_RECORDSIZE = 11;

static constexpr uint8_t STADFLAG_SCENE = 0x1;
static constexpr uint8_t STADFLAG_TURF = 0x2;
static constexpr uint8_t STADFLAG_NOWIND = 0x4;
static constexpr uint8_t STADFLAG_COVERED = 0x8;

enum Weather : uint16_t { WEATHER_FAIR, WEATHER_RAINY, WEATHER_WINDY, WEATHER_SNOWY };

struct StadiumRecord {
    char capacity[7];        // capacity text, NUL-terminated ("" for stadium 0)
    uint8_t texture[2];      // field texture base, little-endian
    uint8_t flags;           // STADFLAG_*
    uint8_t roof;            // 1 shows "DOME"; also the scene light preset 0..2
};
static_assert(sizeof(StadiumRecord) == STADIUM_RECORDSIZE);

// Match words set by the front end: stadium id, weather word (Weather), night flag and the wind
// (direction as a 12-bit angle, speed).
extern uint16_t STAD_id;
extern uint16_t ENV_weather;
extern uint16_t ENV_night;
extern uint16_t ENV_winddirection;
extern uint16_t ENV_windspeed;

// A stadium variant reduced into the table (ids past it wrap to their base ranges).
int STAD_variant(int id);
const StadiumRecord& STAD_record(int id);
uint16_t STAD_texture(int id);

void ENV_setupweather();
int STAD_current();
int STAD_info(int stadium);
int STAD_surface();
bool STAD_isfantasy();
const char* STAD_fantasyname();
// The climate offset of stadium 0..54; 0 while the match's stadium id (STAD_id) is 55 or more.
int STAD_byte(int stadium);
const char* STAD_weathername();
const char* STAD_surfacename(int stadium);
const char* STAD_roofname(int stadium);

// Scene light presets: seven signed values, 0x100 = 1.0. `STAD_setweather` hands one to the
// renderer through `StadiumHooks.setlights`.
const int16_t* STAD_lightpreset(int preset);
void STAD_setweather(int preset);

// ---------------------------------------------------------------------------------------------
// Season state for the match

static constexpr int WEEK_GAMES = 16;
static constexpr int SCHEDULE_ENTRYSIZE = 6;

// One game of the schedule, 6 bytes.
struct ScheduleEntry {
    uint8_t team1;
    uint8_t team2;
    uint8_t score1;
    uint8_t score2;
    uint8_t status;          // low nibble 0 none, 1 to play, 2 played, 7/8 closed; high nibble slot
    uint8_t usersplayed;
};
static_assert(sizeof(ScheduleEntry) == SCHEDULE_ENTRYSIZE);

// Routines of the game modes that the season state reads; the modes fill them. A null routine
// answers "none" (no season chunk, no free agency, no franchise).
struct SeasonServices {
    // The running mode's "SEAS" and "STAT" chunks with their sizes, null when none.
    const uint8_t* (*seasonchunk)(uint32_t* size);
    const uint8_t* (*statchunk)(uint32_t* size);
    uint8_t (*kickoffslot)();                        // the season's current kick-off slot
    uint8_t (*pairflag)(int game, int side, int row); // SEAS_pairflag
    uint8_t (*famode)();                             // FA_getmode
    int (*franchisephase)();                         // byte 0 of "FRAN", -1 when none
};
extern SeasonServices SeasonHooks;

// Routines of the renderer that stadium code hands data to.
struct StadiumServices {
    void (*setlights)(const int16_t* values);   // seven light parameters
};
extern StadiumServices StadiumHooks;

static constexpr uint16_t SEASMAGIC_SEASON = 0xA55A;
static constexpr uint16_t SEASMAGIC_FANTASY = 0xA5A5;
static constexpr uint16_t SEASMAGIC_TOURNAMENT1 = 0x5AA5;
static constexpr uint16_t SEASMAGIC_TOURNAMENT2 = 0x55AA;
static constexpr uint16_t SEASMAGIC_TOURNAMENT3 = 0xAA55;

void SEAS_loadstate();
void SEAS_freeweekgames();
int SEAS_week();
int SEAS_lastweek();
bool SEAS_isover();
int SEAS_pointmargin();
int SEAS_franchphase();
const ScheduleEntry* SEAS_weekgames();
int SEAS_decidedgames(int side);
// The 28-byte season statistics record, null when there is none.
const uint8_t* STAT_seasonrec(int side, int rosterslot);
