/*
 * Answers a match's questions about its ground, its wind and its season. A table built at compile
 * time holds the 55 base grounds three times over plus the practice ground; STAD_id with the
 * weather and night words picks a variant in STAD_current, and STAD_variant brings an id into
 * range before a record is read. Those words must be set before ENV_setupweather draws the wind.
 * SEAS_loadstate copies week, last week, margin and phase out of the mode's season chunk, and the
 * small getters answer from these copies. SEAS_decidedgames and STAT_seasonrec read the chunks
 * afresh on each call.
 */
#include "league/stadiums.h"

#include <array>
#include <cstring>

#include "engine/random.h"
#include "league/players.h"

uint16_t STAD_id;
uint16_t ENV_weather;
uint16_t ENV_night;
uint16_t ENV_winddirection;
uint16_t ENV_windspeed;
SeasonServices SeasonHooks;
StadiumServices StadiumHooks;

static constexpr uint16_t ENTRYMODE_EXHIBITION = 2;
static constexpr uint16_t ENTRYMODE_PRACTICE = 13;
static constexpr int SEASON_WEEKS = 22;
static constexpr uint32_t SEAS_WEEKOFFSET = 5;
static constexpr uint32_t SEAS_FANTASYWEEK = 3;
static constexpr uint32_t SEAS_SCHEDULE = 70;
static constexpr uint32_t SEAS_FANTASYLASTWEEK = 1092;
static constexpr uint32_t SEAS_POINTMARGIN = 1227;
static constexpr uint32_t SEAS_STANDINGS = 2182;
static constexpr uint32_t STANDING_SIZE = 15;
static constexpr uint32_t SEASONSTAT_SIZE = 28;

// ---------------------------------------------------------------------------------------------
// The stadium table. Our league's 55 grounds by day; 55..109 are the same grounds at night or in
// rain and 110..164 in snow (their own field textures), 165 the practice ground.

namespace {

// Source row of one base ground, packed by makestadium. The capacity text may have at most six
// characters, because the record's seven bytes must keep a terminating zero.
struct StadiumBase {
    const char* capacity;
    uint8_t flags;
    uint8_t roof;
};

constexpr uint8_t DOME = STADFLAG_COVERED | STADFLAG_NOWIND | STADFLAG_TURF;

constexpr StadiumBase BaseStadiums[STADIUM_BASECOUNT] = {
    {"", 0, 0},                     // 0
    {"64,120", 0, 0},               // 1
    {"71,300", STADFLAG_TURF, 0},   // 2
    {"66,900", DOME, 1},            // 3
    {"58,450", 0, 0},               // 4
    {"69,800", 0, 0},               // 5
    {"62,015", STADFLAG_TURF, 0},   // 6
    {"75,440", 0, 0},               // 7
    {"60,200", 0, 0},               // 8
    {"67,080", DOME, 1},            // 9
    {"56,700", 0, 0},               // 10
    {"73,250", 0, 0},               // 11
    {"65,500", STADFLAG_TURF, 0},   // 12
    {"61,880", 0, 0},               // 13
    {"70,010", DOME, 1},            // 14
    {"59,330", 0, 0},               // 15
    {"68,640", 0, 0},               // 16
    {"63,400", STADFLAG_NOWIND, 0}, // 17: a sunken bowl, sheltered from the wind
    {"72,900", 0, 0},               // 18
    {"57,950", STADFLAG_TURF, 0},   // 19
    {"66,300", 0, 0},               // 20
    {"64,780", DOME, 1},            // 21
    {"69,060", 0, 0},               // 22
    {"60,950", 0, 0},               // 23
    {"74,120", STADFLAG_TURF, 0},   // 24
    {"58,800", 0, 0},               // 25
    {"62,670", 0, 0},               // 26
    {"71,850", DOME, 1},            // 27
    {"65,020", 0, 0},               // 28
    {"67,730", 0, 0},               // 29
    {"61,240", STADFLAG_TURF, 0},   // 30
    {"48,500", STADFLAG_TURF, 0},   // 31
    {"52,100", 0, 0},               // 32
    {"45,800", 0, 0},               // 33
    {"50,250", STADFLAG_TURF, 0},   // 34
    {"47,300", 0, 0},               // 35
    {"53,900", 0, 0},               // 36
    {"44,600", DOME, 1},            // 37
    {"49,750", STADFLAG_TURF, 0},   // 38
    {"51,400", 0, 0},               // 39
    {"46,150", 0, 0},               // 40
    {"30,000", STADFLAG_NOWIND, 2}, // 41..51: fantasy grounds
    {"35,500", 0, 2},
    {"40,000", 0, 2},
    {"25,000", DOME, 2},
    {"38,200", 0, 2},
    {"42,800", 0, 2},
    {"33,300", DOME, 2},
    {"29,900", 0, 2},
    {"36,600", 0, 2},
    {"60,000", 0, 2},
    {"31,225", 0, 2},
    {"80,000", STADFLAG_TURF, 0},   // 52
    {"82,500", DOME, 1},            // 53
    {"78,900", 0, 0},               // 54
};

// The field texture base is the stadium's model entry in "model01.dat" (8 + 3 x base stadium; the
// day, night and snow variants share it); every uncovered ground has open sky.
constexpr uint16_t stadiummodel(int base) { return uint16_t(8 + 3 * base); }

constexpr StadiumRecord makestadium(const StadiumBase& base, uint16_t texture)
{
    // Starts all zero, so a six-character text such as "64,120" finds its terminator already in
    // byte 6.
    StadiumRecord record{};
    for (int i = 0; i < 7 && base.capacity[i]; i++)
        record.capacity[i] = base.capacity[i];
    // Low byte first, the order in which STAD_texture joins them again: stadium 54 has base 8 + 3
    // x 54 = 170, stored as 170 and 0.
    record.texture[0] = uint8_t(texture);
    record.texture[1] = uint8_t(texture >> 8);
    // The scene flag is derived here and not listed in the rows: a ground has it exactly when it
    // is not covered.
    record.flags = uint8_t(base.flags | ((base.flags & STADFLAG_COVERED) ? 0 : STADFLAG_SCENE));
    record.roof = base.roof;
    return record;
}

constexpr std::array<StadiumRecord, STADIUM_COUNT> makestadiums()
{
    std::array<StadiumRecord, STADIUM_COUNT> table{};
    for (int id = 0; id < STADIUM_BASECOUNT; id++) {
        const StadiumBase& base = BaseStadiums[id];
        // The three variants of a ground get equal records, so ids 10, 65 and 120 differ only in
        // the id itself.
        table[id] = makestadium(base, stadiummodel(id));
        table[id + STADIUM_BASECOUNT] = makestadium(base, stadiummodel(id));
        table[id + 2 * STADIUM_BASECOUNT] = makestadium(base, stadiummodel(id));
    }
    // Index 165 lies just past the last snow variant (54 + 110 = 164), so the loop does not fill
    // it. Its texture base is 8 + 3 x 55 = 173.
    table[165] = makestadium({"", STADFLAG_NOWIND, 0}, stadiummodel(STADIUM_BASECOUNT));
    return table;
}

constexpr std::array<StadiumRecord, STADIUM_COUNT> Stadiums = makestadiums();

// Home team of stadiums 0..54.
constexpr uint8_t HomeTeams[STADIUM_BASECOUNT] = {
    6, 13, 24, 2, 20, 0, 1, 4, 10, 3, 18, 19, 9, 16, 8, 11, 30, 21, 26, 15, 17, 22, 12, 28, 23, 7,
    14, 27, 5, 29, 25,
    151, 64, 47, 153, 32, 78, 154, 13, 124, 72,
    188, 180, 184, 189, 179, 185, 182, 187, 186, 183, 181,
    5, 26, 7};

// Signed values by base stadium, without the variants; STAD_byte checks the index before reading.
constexpr int8_t ClimateOffsets[STADIUM_BASECOUNT] = {
    4, 0, -1, -2, 0, -2, -1, -1, 2, -3, 0, -3, 0, 2, 0, 3, 0, -2, 0, -1, -1, 1, -1, -1, 0, 3, 1, 0,
    2, 0, -1, 4, 1, 0, 2, -1, 0, 2, 2, -1, 2, 4, -1, 4, 0, 0, 3, 0, 2, 3, 3, -3, 2, 0, 3};

// Indexed by base stadium minus 41, so the order must follow grounds 41..51.
constexpr const char* FantasyNames[11] = {
    "OLD WEST TOWN STADIUM", "CEREAL BOWL STADIUM", "OLD EGYPT STADIUM", "SPACE STATION STADIUM",
    "CASTLE STADIUM", "INDUSTRIAL STADIUM", "CIRCUS STADIUM", "JUNK YARD STADIUM", "JUNGLE STADIUM",
    "COLISSEUM STADIUM", "CHRISTMAS STADIUM"};

constexpr int16_t LightPresets[3][7] = {
    {1, 0x300, 0x300, 0x300, 0x100, 0x100, 0x100},
    {3, 0x100, 0x655, 0xBAA, 0xC0, 0xA0, 0x100},
    {1, 0x100, 0x100, 0x100, 0x170, 0x100, 0x100}};

uint16_t entrymode() { return LeagueHooks.entrymode ? LeagueHooks.entrymode() : 0; }

// The base stadium 0..54 of a stadium id (165 stays 165).
int basestadium(int id)
{
    int v = STAD_variant(id);
    // 165 is tested before the modulo because 165 % 55 is 0, which would turn the practice ground
    // into stadium 0.
    return v == 165 ? 165 : v % STADIUM_BASECOUNT;
}

} // namespace

int STAD_variant(int id)
{
    if (id < 0)
        return 0;
    // Steps of 55 keep the base ground: 166 becomes 111, and both are variants of ground 1. 220
    // ends at 165, so the practice ground with a night offset still finds its own record.
    while (id >= STADIUM_COUNT)
        id -= STADIUM_BASECOUNT;
    return id;
}

const StadiumRecord& STAD_record(int id) { return Stadiums[STAD_variant(id)]; }

uint16_t STAD_texture(int id)
{
    const StadiumRecord& record = STAD_record(id);
    return uint16_t(record.texture[0] | (record.texture[1] << 8));
}

int STAD_current()
{
    int id = STAD_id;
    if (entrymode() != ENTRYMODE_PRACTICE) {
        // Night is tested before snow, so a snowy night takes the +55 variant. Ground 10 becomes
        // 65 at night or in rain and 120 in daytime snow.
        if (ENV_night || ENV_weather == WEATHER_RAINY)
            id += STADIUM_BASECOUNT;
        else if (ENV_weather == WEATHER_SNOWY)
            id += 2 * STADIUM_BASECOUNT;
    }
    return STAD_variant(id);
}

void ENV_setupweather()
{
    // A windless ground gets speed 0 and leaves before the draws; the direction word keeps its
    // former value.
    if (STAD_record(STAD_current()).flags & STADFLAG_NOWIND) {
        ENV_windspeed = 0;
        return;
    }
    // The mask keeps the top three of twelve bits, which leaves eight directions 512 apart: a draw
    // of 1300 becomes 1024.
    ENV_winddirection = uint16_t(RAND_range(0, 4095, RAND_HERE) & 0xE00);
    uint32_t speed = RAND_range(0, 332, RAND_HERE);
    // Windy weather lifts the whole range instead of widening it: a draw of 100 becomes 432.
    if (ENV_weather == WEATHER_WINDY)
        speed += 332;
    ENV_windspeed = uint16_t(speed);
}

// Variants answer with their base ground's team. The practice ground gives 0, which is also the
// home team of stadium 5, so 0 alone does not mean "no home team".
int STAD_info(int stadium)
{
    int base = basestadium(stadium);
    return base == 165 ? 0 : HomeTeams[base];
}

// Decides by a list of base ids and not by STADFLAG_TURF, so editing the table's flags does not
// change this answer.
int STAD_surface()
{
    int base = basestadium(STAD_id);
    if (base == 165 || base == 31 || base == 34 || base == 37 || base == 38 || base >= 41)
        return 0;
    return 1;
}

bool STAD_isfantasy()
{
    // The modulo lets night, rain and snow ids of a fantasy ground count as well: 41, 96 and 151
    // all match. The practice ground reduces to 0 and does not.
    int id = STAD_id % STADIUM_BASECOUNT;
    return id >= 41 && id <= 51;
}

const char* STAD_fantasyname()
{
    return STAD_isfantasy() ? FantasyNames[STAD_id % STADIUM_BASECOUNT - 41] : "KZ STADIUM";
}

int STAD_byte(int stadium)
{
    // No climate while the match's stadium id is past the day grounds (the practice ground); an
    // argument outside the table gives none either.
    if (STAD_id >= STADIUM_BASECOUNT || stadium < 0 || stadium >= STADIUM_BASECOUNT)
        return 0;
    return ClimateOffsets[stadium];
}

const char* STAD_weathername()
{
    static const char* const names[4] = {"FAIR", "RAINY", "WINDY", "SNOWY"};
    // Night hides the weather, so a rainy night reads "NIGHT". Weather words past the four names
    // read "FAIR".
    if (ENV_night)
        return "NIGHT";
    return ENV_weather < 4 ? names[ENV_weather] : names[0];
}

const char* STAD_surfacename(int stadium)
{
    return (STAD_record(stadium).flags & STADFLAG_TURF) ? "TURF" : "GRASS";
}

const char* STAD_roofname(int stadium) { return STAD_record(stadium).roof == 1 ? "DOME" : "OPEN"; }

const int16_t* STAD_lightpreset(int preset)
{
    // A preset outside 0..2 falls back to row 0, so the result is never null.
    return LightPresets[preset >= 0 && preset < 3 ? preset : 0];
}

// Takes a light preset number, not a Weather value, and leaves the ENV words alone. Without a
// setlights routine it does nothing.
void STAD_setweather(int preset)
{
    if (StadiumHooks.setlights)
        StadiumHooks.setlights(STAD_lightpreset(preset));
}

// ---------------------------------------------------------------------------------------------
// Season state

static uint8_t SeasonWeek;
// 0 means that no last week is known, as after a reset or in a tournament; SEAS_isover then
// answers true.
static uint8_t SeasonLastWeek;
static uint8_t SeasonPointMargin;
// 255 stands for "no franchise phase".
static uint8_t SeasonPhase = 255;
// Tells whether WeekGames holds a loaded week; the array itself is never cleared.
static bool HaveWeekGames;
static ScheduleEntry WeekGames[WEEK_GAMES];

static const uint8_t* seasonchunk(uint32_t* size)
{
    *size = 0;
    // The size is forced to 0 whenever there is no chunk, so callers may test either one.
    const uint8_t* chunk = SeasonHooks.seasonchunk ? SeasonHooks.seasonchunk(size) : nullptr;
    if (!chunk)
        *size = 0;
    return chunk;
}

// Brings one copied game up to the season's current kick-off slot.
static void settlegame(ScheduleEntry& game, int index, uint8_t slot)
{
    // The slot nibble is compared without shifting, so `slot` must be in steps of 16 as well.
    // Games of earlier slots pass through unchanged.
    int t = game.status & 0xF0;
    if (t > slot || (t == slot && game.status != 0 && game.usersplayed && game.status != 7 &&
                     game.status != 8)) {
        game.status = 0;
    } else if (t == slot && game.status != 0) {
        uint8_t inprogress = SeasonHooks.pairflag ? SeasonHooks.pairflag(index, 0, 0) : 0;
        if (inprogress == 1) {
            // Sets the low nibble to 7 and keeps the slot: 0x12 and 0x18 both become 0x17.
            game.status = uint8_t((game.status & 0xF7) | 7);
        } else {
            // No game in progress for this pairing: the scores are wiped and the low nibble
            // becomes 2, so 0x17 turns into 0x12.
            game.score1 = game.score2 = 0;
            game.status = uint8_t((game.status & 0xF2) | 2);
        }
    }
}

// Everything is reset first, so a mode without a season, a missing chunk or one that is too short
// leaves the defaults and no week games. Call it again after the chunk changes, since the getters
// do not follow it.
void SEAS_loadstate()
{
    SeasonWeek = 0;
    SeasonLastWeek = 0;
    SeasonPointMargin = 0;
    SeasonPhase = 255;
    SEAS_freeweekgames();
    uint16_t mode = entrymode();
    if (mode != 1 && mode != 5 && mode != 6 && mode != 7 && mode != 9)
        return;
    uint32_t size;
    const uint8_t* chunk = seasonchunk(&size);
    if (!chunk || size < 2)
        return;
    uint16_t magic = uint16_t(chunk[0] | (chunk[1] << 8));
    if (magic == SEASMAGIC_SEASON) {
        // Needs the whole schedule, 70 + 22 x 16 x 6 = 2182 bytes, so that any week can be copied
        // below.
        if (size < SEAS_SCHEDULE + SEASON_WEEKS * WEEK_GAMES * SCHEDULE_ENTRYSIZE)
            return;
        uint8_t week = chunk[SEAS_WEEKOFFSET];
        // A week past the schedule is held at 21, the last row, to keep the copy inside the table.
        SeasonWeek = week < SEASON_WEEKS ? week : SEASON_WEEKS - 1;
        SeasonLastWeek = 17;
        // Each week takes 16 x 6 = 96 bytes, so week 3 starts at 70 + 288 = 358. Working on a copy
        // lets settlegame change statuses without touching the season chunk.
        std::memcpy(WeekGames, chunk + SEAS_SCHEDULE + SeasonWeek * sizeof(WeekGames), sizeof(WeekGames));
        HaveWeekGames = true;
        uint8_t slot = SeasonHooks.kickoffslot ? SeasonHooks.kickoffslot() : 0;
        for (int i = 0; i < WEEK_GAMES; i++)
            settlegame(WeekGames[i], i, slot);
        if (SeasonHooks.famode && SeasonHooks.famode() == 1 && SeasonHooks.franchisephase) {
            int phase = SeasonHooks.franchisephase();
            // A negative answer means no franchise and leaves the phase at 255.
            if (phase >= 0)
                SeasonPhase = uint8_t(phase);
        }
    } else if (magic == SEASMAGIC_FANTASY) {
        // The last-week byte is the furthest one read, so this one test also covers the week byte.
        // Fantasy seasons provide no week games.
        if (size <= SEAS_FANTASYLASTWEEK)
            return;
        SeasonWeek = chunk[SEAS_FANTASYWEEK];
        SeasonLastWeek = chunk[SEAS_FANTASYLASTWEEK];
    } else if (magic == SEASMAGIC_TOURNAMENT1 || magic == SEASMAGIC_TOURNAMENT2 ||
               magic == SEASMAGIC_TOURNAMENT3) {
        if (size > SEAS_POINTMARGIN)
            SeasonPointMargin = chunk[SEAS_POINTMARGIN];
    }
}

// Only drops the flag. The games live in a static array, so a pointer from SEAS_weekgames stays
// valid, but the next load overwrites what it shows.
void SEAS_freeweekgames() { HaveWeekGames = false; }
int SEAS_week() { return SeasonWeek; }
int SEAS_lastweek() { return SeasonLastWeek; }

bool SEAS_isover()
{
    uint16_t mode = entrymode();
    if (mode == ENTRYMODE_EXHIBITION || mode == ENTRYMODE_DEMO)
        return false;
    if (SeasonLastWeek == 0)
        return true;
    // Weeks count from 0: with last week 17, week 16 is still running and week 17 is over.
    return SeasonWeek >= SeasonLastWeek;
}

int SEAS_pointmargin() { return SeasonPointMargin; }
int SEAS_franchphase() { return SeasonPhase; }
const ScheduleEntry* SEAS_weekgames() { return HaveWeekGames ? WeekGames : nullptr; }

// The league slot of a game team's team, -1 when it plays in no league slot.
static int leagueslot(int side)
{
    const TeamRecord* team = TEAM_data(side);
    if (!team)
        return -1;
    int id = team->header.teamid;
    for (int slot = 0; slot < LEAGUE_SLOTS; slot++) {
        // Without a league list the slot number itself is taken as the team id.
        int listed = RosterState.leagueteams ? RosterState.leagueteams[slot] : slot;
        if (listed == id)
            return slot;
    }
    return -1;
}

int SEAS_decidedgames(int side)
{
    int slot = leagueslot(side);
    uint32_t size;
    const uint8_t* chunk = seasonchunk(&size);
    if (slot < 0 || !chunk || size < SEAS_STANDINGS + LEAGUE_SLOTS * STANDING_SIZE)
        return 0;
    const uint8_t* standing = chunk + SEAS_STANDINGS + slot * STANDING_SIZE;
    // The first two bytes of the standing are signed counts and are added as such. No slot, no
    // chunk or a short chunk gives 0.
    return int8_t(standing[0]) + int8_t(standing[1]);
}

const uint8_t* STAT_seasonrec(int side, int rosterslot)
{
    int slot = leagueslot(side);
    if (slot < 0 || rosterslot < 0 || rosterslot >= ROSTER_SLOTS || !SeasonHooks.statchunk)
        return nullptr;
    uint32_t size = 0;
    const uint8_t* chunk = SeasonHooks.statchunk(&size);
    // Records lie team after team, ROSTER_SLOTS to a team: slot 0, row 5 starts at 5 x 28 = 140.
    // The whole record must fit in the chunk, else the answer is null.
    uint32_t offset = uint32_t(slot * ROSTER_SLOTS + rosterslot) * SEASONSTAT_SIZE;
    if (!chunk || offset + SEASONSTAT_SIZE > size)
        return nullptr;
    return chunk + offset;
}
