/*
 * Checks the stadium data and weather rules, then the season state read from a save chunk. The
 * code under test asks for its surroundings through hook structures and global variables, which
 * the first fixture resets before each test, so a test sets the stadium, weather and entry mode
 * and calls the function. The second fixture adds a byte chunk served by a hook. Its tests edit
 * those bytes and must call SEAS_loadstate again before the week, last week or game list follows
 * the change.
 */
#include "league/stadiums.h"

#include "engine/arena_fixture.h"
#include "engine/random.h"
#include "league/players.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// The entry mode hook is a plain function without access to the fixture, so the mode lives at file
// level where tests can change it between calls.
uint16_t Mode;
uint16_t modehook() { return Mode; }

class StadiumsTest : public ArenaTest {
protected:
    void SetUp() override
    {
        ArenaTest::SetUp();
        // Hooks and weather variables are global and outlive a test, so they are reset here as
        // well as in TearDown. Only the entry mode hook is then filled in.
        LeagueHooks = {};
        SeasonHooks = {};
        StadiumHooks = {};
        LeagueHooks.entrymode = modehook;
        Mode = 0;
        STAD_id = 0;
        ENV_weather = WEATHER_FAIR;
        ENV_night = 0;
        ENV_winddirection = 0;
        ENV_windspeed = 0;
    }
    void TearDown() override
    {
        LeagueHooks = {};
        SeasonHooks = {};
        StadiumHooks = {};
        ArenaTest::TearDown();
    }
};

TEST_F(StadiumsTest, WindIsDrawnOnStreamZeroUnlessTheStadiumHasNone)
{
    // The seed is fixed before the generator is started, so all 200 rounds draw the same numbers
    // on every run.
    RAND_fixseed(true, 4242);
    RAND_init(4);
    int open = 1;
    ASSERT_EQ(STAD_record(open).flags & STADFLAG_NOWIND, 0);
    for (int round = 0; round < 200; round++) {
        STAD_id = uint16_t(open);
        ENV_weather = round % 2 ? WEATHER_WINDY : WEATHER_FAIR;
        uint32_t draws = RAND_drawcount();
        ENV_setupweather();
        EXPECT_EQ(RAND_drawcount(), draws + 2);   // direction, then speed, both on stream 0
        // Only the bits of 0xE00 may be set, which leaves eight directions in steps of 0x200.
        EXPECT_EQ(ENV_winddirection & ~0xE00, 0);
        if (ENV_weather == WEATHER_WINDY) {
            // Windy weather starts right above the range of other weather: 0 to 331 without it,
            // 332 to 663 with it.
            EXPECT_GE(ENV_windspeed, 332);
            EXPECT_LE(ENV_windspeed, 663);
        } else {
            EXPECT_LE(ENV_windspeed, 331);
        }
    }
    // The last entry of the draw log must name the stadium source. It is read here, before the
    // windless stadiums, which add no draws.
    EXPECT_NE(std::string(RAND_logentry(RAND_drawcount() - 1).where).find("stadiums.cpp"), std::string::npos);

    // A stadium without wind (a dome, or the sheltered ground 17): speed 0, direction kept, no draw.
    for (int id : {3, 17, 165}) {
        ASSERT_NE(STAD_record(id).flags & STADFLAG_NOWIND, 0) << id;
        STAD_id = uint16_t(id);
        ENV_weather = WEATHER_WINDY;
        // Direction and speed both start non-zero, so the checks can tell a speed that was cleared
        // from a direction that was left alone.
        ENV_winddirection = 0x600;
        ENV_windspeed = 500;
        uint32_t draws = RAND_drawcount();
        ENV_setupweather();
        EXPECT_EQ(ENV_windspeed, 0) << id;
        EXPECT_EQ(ENV_winddirection, 0x600) << id;
        EXPECT_EQ(RAND_drawcount(), draws) << id;
    }
    RAND_shutdown();
    // The generator is shared by the whole program, so the fixed seed is lifted for the tests that
    // follow.
    RAND_fixseed(false, 0);
}

TEST_F(StadiumsTest, CurrentVariant)
{
    struct Row {
        int id;
        uint16_t weather, night, mode;
        int expected;
    };
    // The table holds 55 grounds in three variants: the plain one, 55 higher for night or rain,
    // and 110 higher for snow. Ground 12 becomes 67 or 122. An id that is already a variant is
    // first reduced to its ground, so 60 in snow is 5 + 110 = 115.
    const Row rows[] = {
        {12, WEATHER_FAIR, 0, 0, 12},
        {12, WEATHER_FAIR, 1, 0, 67},      // night
        {12, WEATHER_RAINY, 0, 0, 67},
        {12, WEATHER_SNOWY, 0, 0, 122},
        {12, WEATHER_SNOWY, 1, 0, 67},     // night wins over snow
        {12, WEATHER_WINDY, 0, 0, 12},
        {12, WEATHER_SNOWY, 1, 13, 12},    // practice and the play editor keep the id
        {54, WEATHER_SNOWY, 0, 0, 164},
        {165, WEATHER_RAINY, 0, 0, 165},   // past the table: reduced into range
        {165, WEATHER_SNOWY, 0, 0, 165},
        {60, WEATHER_SNOWY, 0, 0, 115},
    };
    for (const Row& row : rows) {
        STAD_id = uint16_t(row.id);
        ENV_weather = row.weather;
        ENV_night = row.night;
        Mode = row.mode;
        EXPECT_EQ(STAD_current(), row.expected) << row.id << " " << row.weather << " " << row.night;
    }
    for (int id : {-5, 166, 220, 1000, 65535}) {
        int v = STAD_variant(id);
        // The result is used as a table index, so even a negative or far too large id must land
        // inside the table.
        EXPECT_TRUE(v >= 0 && v < STADIUM_COUNT) << id;
    }
    // Ids past the end come down by 55, so 166 becomes 111.
    EXPECT_EQ(STAD_variant(166), 111);
}

TEST_F(StadiumsTest, HomeTeamsAndSharedStadiums)
{
    struct Row {
        int stadium, team;
    };
    // Variants belong to the team of their ground: 12, 67 and 122 all answer 9, and 109 is ground
    // 54 by night. Ids 165 and 220 have no home team and give 0.
    const Row rows[] = {
        {0, 6}, {12, 9}, {67, 9}, {122, 9}, {30, 25}, {31, 151}, {40, 72}, {41, 188}, {51, 181},
        // Teams 13, 5, 26 and 7 have a second ground: both answer with the same team.
        {1, 13}, {38, 13}, {28, 5}, {52, 5}, {18, 26}, {53, 26}, {25, 7}, {54, 7}, {109, 7},
        {165, 0}, {220, 0}};
    for (const Row& row : rows)
        EXPECT_EQ(STAD_info(row.stadium), row.team) << row.stadium;
}

TEST_F(StadiumsTest, FantasySurfaceAndClimate)
{
    struct Row {
        int id;
        bool fantasy;
        const char* name;
        int surface;
    };
    // A variant keeps the fantasy name of its ground, as 96 = 41 + 55 shows. Stadiums that are not
    // fantasy ones share one fallback name, so a caller always has a text to show.
    const Row rows[] = {
        {41, true, "OLD WEST TOWN STADIUM", 0}, {96, true, "OLD WEST TOWN STADIUM", 0},
        {51, true, "CHRISTMAS STADIUM", 0},     {50, true, "COLISSEUM STADIUM", 0},
        {60, false, "KZ STADIUM", 1},           {52, false, "KZ STADIUM", 0},
        {31, false, "KZ STADIUM", 0},           {86, false, "KZ STADIUM", 0},
        {38, false, "KZ STADIUM", 0},           {30, false, "KZ STADIUM", 1},
        {165, false, "KZ STADIUM", 0},          {0, false, "KZ STADIUM", 1},
    };
    for (const Row& row : rows) {
        STAD_id = uint16_t(row.id);
        EXPECT_EQ(STAD_isfantasy(), row.fantasy) << row.id;
        EXPECT_STREQ(STAD_fantasyname(), row.name) << row.id;
        EXPECT_EQ(STAD_surface(), row.surface) << row.id;
    }
    // The climate values are signed and cover grounds 0 to 54. An index on either side of that
    // range gives 0.
    EXPECT_EQ(STAD_byte(0), 4);
    EXPECT_EQ(STAD_byte(9), -3);
    EXPECT_EQ(STAD_byte(54), 3);
    EXPECT_EQ(STAD_byte(55), 0);
    EXPECT_EQ(STAD_byte(-1), 0);
    // The match's own stadium id decides whether there is a climate at all.
    STAD_id = 165;
    // The same indices that gave 4 and -3 now give 0, because the current stadium is 165. Setting
    // it to 54 brings the values back.
    EXPECT_EQ(STAD_byte(0), 0);
    EXPECT_EQ(STAD_byte(9), 0);
    STAD_id = 54;
    EXPECT_EQ(STAD_byte(0), 4);
}

TEST_F(StadiumsTest, TableAndDisplayTexts)
{
    EXPECT_STREQ(STAD_record(0).capacity, "");
    for (int id = 0; id < STADIUM_COUNT; id++) {
        const StadiumRecord& r = STAD_record(id);
        // A terminator must lie inside the fixed array, or printing the capacity would run into
        // the next field.
        EXPECT_EQ(std::memchr(r.capacity, 0, sizeof(r.capacity)) != nullptr, true) << id;
        // This holds in one direction only: a roof rules out wind, but a ground can be windless
        // without being covered.
        if (r.flags & STADFLAG_COVERED) {
            EXPECT_NE(r.flags & STADFLAG_NOWIND, 0) << id;
        }
        // Open sky exactly where there is no roof.
        EXPECT_EQ((r.flags & STADFLAG_SCENE) != 0, (r.flags & STADFLAG_COVERED) == 0) << id;
        EXPECT_LE(r.roof, 2) << id;
        if (id < 165) {   // the variants of a ground keep its flags, roof and stadium model
            const StadiumRecord& base = STAD_record(id % 55);
            EXPECT_EQ(r.flags, base.flags) << id;
            EXPECT_EQ(r.roof, base.roof) << id;
            // Texture numbers go by ground in steps of 3 from 8, so 12, 67 and 122 all give 8 + 36
            // = 44.
            EXPECT_EQ(STAD_texture(id), 8 + 3 * (id % 55)) << id;
        }
    }
    EXPECT_EQ(STAD_texture(165), 8 + 3 * 55);   // the practice ground's own
    EXPECT_STREQ(STAD_roofname(3), "DOME");
    EXPECT_STREQ(STAD_roofname(1), "OPEN");
    EXPECT_STREQ(STAD_surfacename(3), "TURF");
    EXPECT_STREQ(STAD_surfacename(1), "GRASS");
    ENV_weather = WEATHER_SNOWY;
    EXPECT_STREQ(STAD_weathername(), "SNOWY");
    ENV_night = 1;
    // Night also takes precedence in the name: the weather is still snowy here.
    EXPECT_STREQ(STAD_weathername(), "NIGHT");

    // The hook lambda captures nothing, so the vector is static. It takes a copy of the seven
    // values, which can then be compared after the call has returned.
    static std::vector<int16_t> lights;
    StadiumHooks.setlights = [](const int16_t* values) { lights.assign(values, values + 7); };
    STAD_setweather(1);
    EXPECT_EQ(lights, (std::vector<int16_t>{3, 0x100, 0x655, 0xBAA, 0xC0, 0xA0, 0x100}));
    STAD_setweather(9);   // out of range: preset 0
    EXPECT_EQ(lights, (std::vector<int16_t>{1, 0x300, 0x300, 0x300, 0x100, 0x100, 0x100}));
}

// A season chunk large enough for the standings, the magic word in bytes 0-1.
class SeasonStateTest : public StadiumsTest {
protected:
    void SetUp() override
    {
        // The base SetUp clears the season hooks and sets Mode to 0, so it has to run before this
        // fixture sets its own.
        StadiumsTest::SetUp();
        // The standings start at byte 2182 and take 15 bytes for each of the 31 league slots, 2647
        // bytes in all.
        chunk.assign(2182 + 31 * 15, 0);
        Chunk = &chunk;
        SeasonHooks.seasonchunk = [](uint32_t* size) -> const uint8_t* {
            *size = uint32_t(Chunk->size());
            // Size and data are asked from the vector on every call, so a test may resize the
            // chunk between loads.
            return Chunk->data();
        };
        Mode = 1;
    }
    void TearDown() override
    {
        SEAS_freeweekgames();
        Chunk = nullptr;
        StadiumsTest::TearDown();
    }
    void setmagic(uint16_t magic)
    {
        // The magic word is stored low byte first.
        chunk[0] = uint8_t(magic);
        chunk[1] = uint8_t(magic >> 8);
    }
    // Weeks of 96 bytes start at byte 70, so week 3 is at 358, and week 21 ends at 2182, right
    // where the standings begin. The pointer leads into the chunk, so writing through it edits the
    // saved schedule.
    ScheduleEntry* week(int n) { return reinterpret_cast<ScheduleEntry*>(chunk.data() + 70 + n * 96); }

    std::vector<uint8_t> chunk;
    static inline std::vector<uint8_t>* Chunk;
};

TEST_F(SeasonStateTest, SeasonWeekCopyFollowsTheKickOffSlot)
{
    setmagic(SEASMAGIC_SEASON);
    // Byte 5 is the current week when the chunk has the season magic word.
    chunk[5] = 3;
    struct Row {
        uint8_t status, usersplayed, inprogress;
        uint8_t expected;
        bool scorescleared;
    };
    // The current kick-off slot is 0x20.
    const Row rows[] = {
        {0x32, 0, 0, 0x00, false},   // a later slot: not started
        {0x12, 0, 0, 0x12, false},   // an earlier slot: unchanged
        {0x00, 0, 0, 0x00, false},
        {0x22, 1, 0, 0x00, false},   // users played: not started again
        {0x27, 1, 0, 0x00, false},   // the whole byte (slot included) is not 7 or 8
        {0x28, 1, 1, 0x00, false},
        {0x21, 0, 1, 0x27, false},   // in progress
        {0x29, 0, 0, 0x22, true},    // not in progress: played, scores cleared
    };
    static uint8_t inprogress[16];
    for (int i = 0; i < int(std::size(rows)); i++) {
        ScheduleEntry& game = week(3)[i];
        game = {uint8_t(i), uint8_t(i + 10), 21, 14, rows[i].status, rows[i].usersplayed};
        inprogress[i] = rows[i].inprogress;
    }
    SeasonHooks.kickoffslot = [] { return uint8_t(0x20); };
    // Only the first row of side 0 ever reports a flag, which shows that a single pair is enough
    // to make a game count as in progress.
    SeasonHooks.pairflag = [](int game, int side, int row) -> uint8_t {
        return side == 0 && row == 0 ? inprogress[game] : 0;
    };
    SeasonHooks.famode = [] { return uint8_t(1); };
    SeasonHooks.franchisephase = [] { return 12; };
    SEAS_loadstate();
    EXPECT_EQ(SEAS_week(), 3);
    EXPECT_EQ(SEAS_lastweek(), 17);
    EXPECT_EQ(SEAS_franchphase(), 12);
    EXPECT_EQ(SEAS_pointmargin(), 0);
    const ScheduleEntry* games = SEAS_weekgames();
    ASSERT_NE(games, nullptr);
    for (int i = 0; i < int(std::size(rows)); i++) {
        EXPECT_EQ(games[i].team1, i);
        EXPECT_EQ(games[i].status, rows[i].expected) << i;
        // The score tells a game that was closed during loading from one that merely got a new
        // status.
        EXPECT_EQ(games[i].score1, rows[i].scorescleared ? 0 : 21) << i;
    }
    EXPECT_EQ(week(3)[7].score1, 21);   // the chunk itself is not changed

    // In kick-off slot 0 a closed game the users played keeps going to the pair-flag test.
    SeasonHooks.kickoffslot = [] { return uint8_t(0); };
    // With slot 0 the whole byte can equal 7, so game 0 passes the closed test and its pair flag
    // keeps it at 0x07. Status 0x02 is neither 7 nor 8, so game 1 goes back to 0.
    week(3)[0].status = 0x07;
    week(3)[0].usersplayed = 1;
    week(3)[1].status = 0x02;
    week(3)[1].usersplayed = 1;
    inprogress[0] = 1;
    SEAS_loadstate();
    EXPECT_EQ(SEAS_weekgames()[0].status, 0x07);
    EXPECT_EQ(SEAS_weekgames()[1].status, 0x00);
    SEAS_freeweekgames();
    EXPECT_EQ(SEAS_weekgames(), nullptr);
}

TEST_F(SeasonStateTest, ModesMagicWordsAndDamagedChunks)
{
    setmagic(SEASMAGIC_FANTASY);
    // A fantasy chunk keeps its week in byte 3 and its last week in byte 1092. It has no week
    // schedule to copy, so the game list stays null.
    chunk[3] = 6;
    chunk[1092] = 14;
    SEAS_loadstate();
    EXPECT_EQ(SEAS_week(), 6);
    EXPECT_EQ(SEAS_lastweek(), 14);
    EXPECT_EQ(SEAS_weekgames(), nullptr);
    EXPECT_EQ(SEAS_franchphase(), 255);

    for (uint16_t magic : {SEASMAGIC_TOURNAMENT1, SEASMAGIC_TOURNAMENT2, SEASMAGIC_TOURNAMENT3}) {
        setmagic(magic);
        // For the three tournament magic words, byte 1227 holds the point margin.
        chunk[1227] = 21;
        Mode = 5;
        SEAS_loadstate();
        EXPECT_EQ(SEAS_pointmargin(), 21) << magic;
        EXPECT_EQ(SEAS_week(), 0);
    }
    // Entry modes other than 1, 5, 6, 7 and 9 only reset the state.
    for (uint16_t mode : {0, 2, 3, 4, 8, 13}) {
        Mode = mode;
        SEAS_loadstate();
        // The chunk still has a tournament magic word and a margin of 21, so reading 0 proves that
        // these modes do not take it over.
        EXPECT_EQ(SEAS_pointmargin(), 0) << mode;
    }

    // A week byte past the schedule is clamped to its last week; the copy stays inside the chunk.
    Mode = 9;
    setmagic(SEASMAGIC_SEASON);
    chunk[5] = 200;
    // Week 21 is the last one before the standings. The 77 placed there shows that the copy came
    // from the clamped week and not from where week 200 would be.
    week(21)[0].team1 = 77;
    SEAS_loadstate();
    EXPECT_EQ(SEAS_week(), 21);
    ASSERT_NE(SEAS_weekgames(), nullptr);
    EXPECT_EQ(SEAS_weekgames()[0].team1, 77);

    // A chunk too short for what its magic word promises is not read.
    chunk.resize(1000);
    SEAS_loadstate();
    EXPECT_EQ(SEAS_week(), 0);
    EXPECT_EQ(SEAS_weekgames(), nullptr);
    setmagic(SEASMAGIC_FANTASY);
    SEAS_loadstate();
    // The last week of a fantasy chunk is at byte 1092, past the 1000 bytes left, so nothing is
    // taken from it.
    EXPECT_EQ(SEAS_lastweek(), 0);
    // One byte cannot even hold the magic word.
    chunk.resize(1);
    SEAS_loadstate();
    EXPECT_EQ(SEAS_week(), 0);
    // With no hook to supply a chunk, loading still resets the state, and the franchise phase
    // reads 255.
    SeasonHooks.seasonchunk = nullptr;
    SEAS_loadstate();
    EXPECT_EQ(SEAS_franchphase(), 255);
}

TEST_F(SeasonStateTest, SeasonIsOver)
{
    struct Row {
        uint16_t mode;
        uint8_t week;
        bool over;
    };
    setmagic(SEASMAGIC_SEASON);
    // The last week is 17, and the season is over from that week on, so week 16 is still open.
    const Row rows[] = {{1, 5, false}, {1, 17, true}, {1, 20, true}, {6, 16, false}};
    for (const Row& row : rows) {
        Mode = row.mode;
        chunk[5] = row.week;
        SEAS_loadstate();
        EXPECT_EQ(SEAS_isover(), row.over) << row.mode << " " << int(row.week);
    }
    // Exhibition and demo games are never over, even at week 20; with no last week it is over.
    Mode = 1;
    chunk[5] = 20;
    SEAS_loadstate();
    // The mode is changed without loading again: SEAS_isover asks for the mode when it is called,
    // while the week 20 comes from the earlier load.
    Mode = 2;
    EXPECT_FALSE(SEAS_isover());
    Mode = 4;
    EXPECT_FALSE(SEAS_isover());
    Mode = 0;
    SEAS_loadstate();
    EXPECT_TRUE(SEAS_isover());
}

TEST_F(SeasonStateTest, StandingsAndSeasonStatistics)
{
    setmagic(SEASMAGIC_SEASON);
    // The list runs backwards so that slot and team number differ: team 28 sits in slot 2. Code
    // that used the team number as a slot would read the wrong entry.
    const uint16_t teams[LEAGUE_SLOTS] = {30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                          14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    RosterState = {};
    RosterState.leagueteams = teams;
    TEAM_game1()->header.teamid = 28;   // league slot 2
    chunk[2182 + 2 * 15] = 9;
    chunk[2182 + 2 * 15 + 1] = 4;
    // The entry of slot 2 starts at 2182 + 30 = 2212, and its first two bytes add up to 9 + 4 = 13
    // decided games.
    EXPECT_EQ(SEAS_decidedgames(1), 13);
    TEAM_game1()->header.teamid = 200;  // in no league slot
    EXPECT_EQ(SEAS_decidedgames(1), 0);

    static std::vector<uint8_t> stat(53996);
    stat[(2 * 55 + 7) * 28] = 3;
    SeasonHooks.statchunk = [](uint32_t* size) -> const uint8_t* {
        *size = uint32_t(stat.size());
        return stat.data();
    };
    TEAM_game1()->header.teamid = 28;
    const uint8_t* record = STAT_seasonrec(1, 7);
    ASSERT_NE(record, nullptr);
    // Slot 2, row 7 is record 117, at byte 117 * 28 = 3276. The pointer leads into the chunk and
    // is not a copy.
    EXPECT_EQ(record, stat.data() + (2 * 55 + 7) * 28);
    EXPECT_EQ(STAT_seasonrec(1, 55), nullptr);
    EXPECT_EQ(STAT_seasonrec(2, 0), nullptr);
    stat.resize(100);
    // The record would start at byte 3276 of a chunk that now has 100, so the size has to be
    // checked before a pointer is handed out.
    EXPECT_EQ(STAT_seasonrec(1, 7), nullptr);
    // RosterState points at the local team list, so it is cleared before that array goes out of
    // scope.
    RosterState = {};
}

} // namespace
