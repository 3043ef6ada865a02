// Frame timers, the weather card and title texts, and the match weather drawn at the start.
#include "match/intro.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/arena_fixture.h"
#include "engine/environment.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "league/stadiums.h"
#include "match/frametimers.h"
#include "match/matchsnap.h"
#include "match/matchweather.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Frame timers

std::vector<std::string> calls;
// Logs its call number and asks for 3 more ticks on calls 0 and 1. On call 2 it returns 0 and is
// not called again, so a full life logs A0, A1, A2.
int32_t timerA(int32_t count)
{
    calls.push_back("A" + std::to_string(count));
    return count < 2 ? 3 : 0;
}
int32_t timerB(int32_t count)
{
    calls.push_back("B" + std::to_string(count));
    return 0;
}
int32_t timerC(int32_t count)
{
    calls.push_back("C" + std::to_string(count));
    return 0;
}
// Hands its slot on to B and asks for 5 more ticks itself: B must keep the slot.
int32_t handover(int32_t count)
{
    calls.push_back("H" + std::to_string(count));
    GAME_settimer(2, timerB);
    return 5;
}

// The timer slots and the call log are globals shared by all tests here. A null callback clears
// every slot, done before and after each test so that no armed timer leaks into the next one.
class FrameTimers : public ::testing::Test {
protected:
    void SetUp() override
    {
        GAME_killtimer(nullptr);
        calls.clear();
    }
    void TearDown() override { GAME_killtimer(nullptr); }
};

TEST_F(FrameTimers, SlotsAreReusedLowestFirstAndFullMeansNothing)
{
    GAME_settimer(5, timerA);
    GAME_settimer(5, timerB);
    GAME_settimer(5, timerC);
    EXPECT_EQ(GAME_timerslot(0).callback, timerA);
    EXPECT_EQ(GAME_timerslot(2).callback, timerC);
    GAME_settimer(9, handover);   // all three busy: nothing happens
    for (int i = 0; i < FRAMETIMER_SLOTS; i++)
        EXPECT_NE(GAME_timerslot(i).callback, handover);
    // Arming a callback that already holds a slot rewrites that slot, even while the table is
    // full, so B stays in slot 1 with its ticks going from 5 to 2.
    GAME_settimer(2, timerB);     // re-arms B's own slot
    EXPECT_EQ(GAME_timerslot(1).ticks, 2);
    GAME_killtimer(timerA);
    EXPECT_EQ(GAME_timerslot(0).ticks, 0);
    GAME_settimer(1, handover);   // takes the lowest free slot
    EXPECT_EQ(GAME_timerslot(0).callback, handover);
}

// The timer fires on the tick that brings its count to zero, and its result becomes the next wait.
// Armed with 2, it is silent after one tick, logs A0 on the second, then A1 and A2 after 3 ticks
// each.
TEST_F(FrameTimers, RunCountsDownCallsAndKeepsResults)
{
    GAME_settimer(2, timerA);
    GAME_runtimers(1);
    EXPECT_TRUE(calls.empty());
    GAME_runtimers(1);
    GAME_runtimers(3);
    GAME_runtimers(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"A0", "A1", "A2"}));
    EXPECT_EQ(GAME_timerslot(0).ticks, 0) << "a result of 0 frees the slot";
}

TEST_F(FrameTimers, CallbackArmingAnotherInItsOwnSlotKeepsIt)
{
    GAME_settimer(1, handover);
    GAME_runtimers(1);
    EXPECT_EQ(GAME_timerslot(0).callback, timerB) << "the handover's result 5 is dropped";
    EXPECT_EQ(GAME_timerslot(0).ticks, 2);
    EXPECT_EQ(GAME_timerslot(0).count, 0);
    // B was armed with 2 ticks and a fresh count, so two ticks log B0. Had the handover's 5 been
    // stored over it, B would still be waiting here.
    GAME_runtimers(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"H0", "B0"}));
}

int rounds;
int32_t countrounds(int32_t)
{
    rounds++;
    // Asking for one tick each time makes it fire on every tick, so the number of calls equals the
    // number of ticks run.
    return 1;
}

TEST_F(FrameTimers, RunEndsAtARoundWithNothingArmed)
{
    GAME_runtimers(1000000);   // returns at once
    GAME_settimer(1, countrounds);
    // The fixture does not clear this counter, so the test must do it before counting.
    rounds = 0;
    GAME_runtimers(7);
    EXPECT_EQ(rounds, 7);
    GAME_killtimer(nullptr);
    GAME_runtimers(5);
    EXPECT_EQ(rounds, 7);
}

// ---------------------------------------------------------------------------------------------
// Weather and titles

class MatchWeather : public ArenaTest {
protected:
    // The seed is fixed before RAND_init so that each test draws the same numbers. Both hook
    // tables are copied before anything is changed, and TearDown puts them back before the base
    // fixture closes.
    void SetUp() override
    {
        ArenaTest::SetUp();
        RAND_fixseed(true, 99);
        RAND_init(7);
        saved = SeasonHooks;
        savedleague = LeagueHooks;
        // Tests pick the entry mode by writing EntryModeWord, which this hook reads at each call.
        LeagueHooks.entrymode = []() { return EntryModeWord; };
        EntryModeWord = ENTRYMODE_EXHIBITION;
        STAD_id = 0;
        ENV_night = 0;
        ENV_weather = WEATHER_FAIR;
        ENV_winddirection = 0;
        ENV_windspeed = 0;
        // A test that replaces this descriptor must free the old one first; TearDown frees only
        // the one in place at the end.
        matchsnapdesc[0] = SNAP_createdesc(150);
    }
    void TearDown() override
    {
        MEM_free(0, matchsnapdesc[0]);
        matchsnapdesc[0] = nullptr;
        SeasonHooks = saved;
        LeagueHooks = savedleague;
        RAND_shutdown();
        RAND_fixseed(false, 0);
        ArenaTest::TearDown();
    }
    // The card's texts for a weather word and the given temperature, wind direction and speed.
    void texts(uint16_t weather, int8_t temperature, uint16_t direction, int32_t mph)
    {
        ENV_weather = weather;
        // The temperature step runs on a throwaway record after the weather word is set. The
        // global record is cleared and filled only afterwards, so the card shows the row's values
        // and not rolled ones.
        EnvConditions env{};
        GAME_settemperature(&env);
        envconditions = EnvConditions{};
        envconditions.temperature = temperature;
        envconditions.winddirection = direction;
        envconditions.windspeed = uint16_t(mph * WIND_UNITSPERMPH);
        GAME_weathertext();
    }
    SeasonServices saved;
    LeagueServices savedleague;
};

// The rows sit on the limits: HOT from 78, WARM from 68, COOL from 41, COLD below that. Wind of 20
// mph or more gives WINDY even over heat or snow, while 19 mph does not, nor does the weather word
// WEATHER_WINDY in calm air.
TEST_F(MatchWeather, CardTexts)
{
    // Directions run 0x1000 to a full turn, 0x200 for each of eight points, and go to the nearest:
    // 0x1FF is NE, not N. The halfway value 0x700, between SE (0x600) and S (0x800), gives SE.
    const struct {
        uint16_t weather;
        int8_t temperature;
        uint16_t direction;
        int32_t mph;
        const char* degrees;
        const char* wind;
        const char* conditions;
    } rows[] = {
        {WEATHER_FAIR, 78, 0, 0, "78 DEGREES", "CALM", "HOT"},
        {WEATHER_FAIR, 77, 0, 0, "77 DEGREES", "CALM", "WARM"},
        {WEATHER_FAIR, 68, 0, 0, "68 DEGREES", "CALM", "WARM"},
        {WEATHER_FAIR, 67, 0, 0, "67 DEGREES", "CALM", "COOL"},
        {WEATHER_FAIR, 41, 0, 0, "41 DEGREES", "CALM", "COOL"},
        {WEATHER_FAIR, 40, 0, 0, "40 DEGREES", "CALM", "COLD"},
        {WEATHER_WINDY, 1, 0, 0, "1 DEGREE", "CALM", "COLD"},
        {WEATHER_FAIR, -1, 0, 0, "-1 DEGREE", "CALM", "COLD"},
        {WEATHER_FAIR, 50, 0x200, 12, "50 DEGREES", "NE 12 MPH", "COOL"},
        {WEATHER_FAIR, 50, 0xE00, 19, "50 DEGREES", "NW 19 MPH", "COOL"},
        {WEATHER_FAIR, 90, 0x800, 20, "90 DEGREES", "S 20 MPH", "WINDY"},
        {WEATHER_FAIR, 90, 0x700, 2, "90 DEGREES", "SE 2 MPH", "HOT"},
        {WEATHER_RAINY, 45, 0x400, 3, "45 DEGREES", "E 3 MPH", "RAINY"},
        {WEATHER_SNOWY, 20, 0x1FF, 25, "20 DEGREES", "NE 25 MPH", "WINDY"},
    };
    for (const auto& row : rows) {
        texts(row.weather, row.temperature, row.direction, row.mph);
        EXPECT_STREQ(weathertexts.temperature, row.degrees) << int(row.temperature);
        EXPECT_STREQ(weathertexts.wind, row.wind) << row.direction << " " << row.mph;
        EXPECT_STREQ(weathertexts.conditions, row.conditions) << int(row.temperature) << " " << row.mph;
    }
}

std::vector<uint8_t> chunk;
const uint8_t* seasonchunk(uint32_t* size)
{
    *size = uint32_t(chunk.size());
    // Points into the vector's own storage, so the chunk must not be resized while a caller still
    // uses it.
    return chunk.data();
}

// The stored week counts from 0 and the title from 1: 5 reads "WEEK 6" and 16 is the last numbered
// week. Weeks 17 to 21 have names of their own.
TEST_F(MatchWeather, TitleLineByEntryModeAndWeek)
{
    const struct {
        uint16_t entrymode;
        uint16_t magic;
        uint8_t week;
        const char* title;
    } rows[] = {
        {ENTRYMODE_SEASON, SEASMAGIC_SEASON, 20, "CHAMPIONSHIP GAME"},
        {ENTRYMODE_SEASON, SEASMAGIC_SEASON, 5, "WEEK 6"},
        {ENTRYMODE_SEASON, SEASMAGIC_SEASON, 0, "WEEK 1"},
        {ENTRYMODE_SEASON, SEASMAGIC_SEASON, 16, "WEEK 17"},
        {ENTRYMODE_SEASON, SEASMAGIC_SEASON, 17, "WILDCARD PLAYOFFS"},
        {ENTRYMODE_SEASON, SEASMAGIC_SEASON, 18, "DIVISION PLAYOFFS"},
        {ENTRYMODE_SEASON, SEASMAGIC_SEASON, 19, "CONF. PLAYOFFS"},
        {ENTRYMODE_SEASON, SEASMAGIC_SEASON, 21, "ALL-STAR GAME"},
        {ENTRYMODE_FANTASY, SEASMAGIC_FANTASY, 3, "WEEK 4"},
        {ENTRYMODE_TOURNAMENT, SEASMAGIC_TOURNAMENT1, 0, "TOURNAMENT GAME"},
        {ENTRYMODE_EXHIBITION, 0, 0, "EXHIBITION GAME"},
        {ENTRYMODE_DEMO, 0, 0, "EXHIBITION GAME"},
    };
    SeasonHooks.seasonchunk = seasonchunk;
    for (const auto& row : rows) {
        chunk.assign(4096, 0);
        // The magic is stored low byte first.
        chunk[0] = uint8_t(row.magic);
        chunk[1] = uint8_t(row.magic >> 8);
        // The week byte sits at offset 3 in a fantasy chunk and at 5 in the other kinds.
        chunk[row.magic == SEASMAGIC_FANTASY ? 3 : 5] = row.week;
        chunk[1092] = 20;
        EntryModeWord = row.entrymode;
        // Must follow the writes above, since the state is loaded from the chunk through the hook.
        SEAS_loadstate();
        char title[WEATHERTEXT_SIZE];
        GAME_titletext(title, sizeof title);
        EXPECT_STREQ(title, row.title) << row.entrymode << " week " << int(row.week);
    }
}

TEST_F(MatchWeather, StartWeatherFollowsStadiumAndWeatherWord)
{
    // Conditions depend on random draws, so forty seeds are tried and the checks are limits or
    // relations that must hold for every draw.
    for (uint32_t seed = 1; seed <= 40; seed++) {
        RAND_shutdown();
        RAND_fixseed(true, seed * 7919);
        RAND_init(7);
        const struct {
            int stadium;
            uint16_t weather;
            uint16_t night;
        } rows[] = {{0, WEATHER_FAIR, 0}, {0, WEATHER_RAINY, 0}, {0, WEATHER_SNOWY, 0}, {3, WEATHER_SNOWY, 0},
                    {0, WEATHER_RAINY, 1}};
        for (const auto& row : rows) {
            STAD_id = uint16_t(row.stadium);
            ENV_weather = row.weather;
            ENV_night = row.night;
            MEM_free(0, matchsnapdesc[0]);
            matchsnapdesc[0] = SNAP_createdesc(150);
            EnvConditions env;
            GAME_setweather(&env);
            const EnvConditions& live = envconditions;
            // Stadium 3 overrides the weather word: the snowy row there must come out fair, dry
            // and at 68 degrees.
            bool covered = row.stadium == 3;
            bool wet = !covered && row.weather != WEATHER_FAIR;
            if (covered) {
                EXPECT_EQ(live.temperature, 68);
                EXPECT_EQ(GAME_matchweather(), WEATHER_FAIR);
                EXPECT_EQ(live.precipflag, 0);
            }
            if (row.weather == WEATHER_SNOWY && !covered) {
                EXPECT_LE(live.temperature, 32);
            }
            if (wet) {
                EXPECT_GE(live.precipitation, 128) << "the gust byte of rain or snow";
                // Wetness is the part above 128, so 200 gives 72. Exactly 128 would leave 0 and is
                // halved to 64 instead.
                uint8_t derived = live.precipitation > 128 ? uint8_t(live.precipitation - 128) : uint8_t(live.precipitation / 2);
                EXPECT_EQ(live.wetness, derived);
            } else {
                EXPECT_EQ(live.precipitation, 0);
                EXPECT_EQ(live.wetness, 0);
            }
            // The rainy evening row is still wet, so its precipitation and wetness are checked
            // above as by day; only the flag is off.
            if (row.night) {
                EXPECT_EQ(live.precipflag, 0) << "no precipitation in an evening game";
            }
            EXPECT_EQ(live.precipstep, 10);
            // EXPECT_EQ takes its arguments by reference, which a packed member may not be aligned
            // for, hence the copies.
            int32_t tilt[2] = {live.tilt[0], live.tilt[1]};   // the record is packed
            EXPECT_EQ(tilt[0], 0xF00);
            EXPECT_EQ(tilt[1], 0x200);
            int t = live.temperature;
            // Fog falls linearly from 255 at 0 degrees to none at 80, in whole numbers: 32 degrees
            // gives 48 * 255 / 80 = 153, and the covered stadium's 68 gives 38.
            EXPECT_EQ(live.foglevel, t <= 0 ? 255 : t < 80 ? (80 - t) * 255 / 80 : 0);
        }
    }
}

TEST_F(MatchWeather, PrecipitationReadsStreamZeroWithoutDrawing)
{
    ENV_weather = WEATHER_RAINY;
    EnvConditions env{};
    // Done once before the loop, so that any numbers it draws stay out of the counts compared
    // below.
    GAME_settemperature(&env);
    for (uint32_t state : {0u, 69u, 70u, 99u, 1234569u, 1234570u}) {
        RandStreams[0] = state;
        uint32_t draws = RAND_drawcount();
        GAME_setprecipitation(&env);
        EXPECT_EQ(RAND_drawcount(), draws);
        EXPECT_EQ(RandStreams[0], state);
        // The last two digits of the stream's state decide, with 70 chances in 100: 1234569 gives
        // 69 and sets the flag, 1234570 gives 70 and clears it.
        EXPECT_EQ(env.precipflag, state % 100 < 70 ? 1 : 0) << state;
    }
}

}  // namespace
