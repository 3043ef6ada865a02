// A match saved and resumed in the process: a computer-versus-computer exhibition set up to its
// kickoff, saved with a score, a clock and statistics, its bytes read back into the loaded record,
// then resumed over another set-up through the saved game's mode function.
#include "league/savedgame.h"

#include "engine/devices.h"
#include "engine/savestore.h"
#include "league/depthchart.h"
#include "league/profiles.h"
#include "league/seasonstats.h"
#include "match/leaguelink.h"
#include "match/match_fixture.h"

namespace {

class Resume : public MatchWorld {
protected:
    void SetUp() override
    {
        MatchWorld::SetUp();
        kept = savedgameservices;
        keptdepth = depthservices;
        keptstats = StatisticsHooks;
        MATCH_fillsavedgame();
        depthservices.resuming = SVGM_isresuming;
        StatisticsHooks.resuming = SVGM_isresuming;
    }
    void TearDown() override
    {
        MatchWorld::TearDown();
        SVGM_clear();
        savedgameservices = kept;
        depthservices = keptdepth;
        StatisticsHooks = keptstats;
    }
    SavedGameServices kept;
    DepthServices keptdepth;
    StatisticsServices keptstats;
};

TEST_F(Resume, ASavedMatchResumesWithItsScoreClockDownPossessionAndWeather)
{
    ENV_weather = WEATHER_RAINY;
    STAD_id = 12;
    currentmode = GAME_start;
    ASSERT_TRUE(rununtil(kickoffsetup, 4000));
    // as if the match had gone on to the second period
    TEAM_data(0)->score = 10;
    TEAM_data(1)->score = 7;
    TEAM_data(1)->timeouts = 1;
    TEAM_data(0)->stats[4][2] = 55;
    TEAM_data(1)->playerstate[6][2] = 42;   // a player's game state (byte 0, fatigue, goes with the fatigue setting off)
    gamestate.gamephase = PHASE_PERIOD1 + 1;
    gamestate.secondsleft = 137;
    gamestate.clockticks = 20;
    const uint16_t possession = offenceside;
    const uint8_t ids[2] = {TEAM_data(0)->header.teamid, TEAM_data(1)->header.teamid};
    const EnvConditions weather = envconditions;

    SavedGame built;
    SVGM_build(built);
    ASSERT_EQ(built.valid, 1);
    std::array<uint8_t, SAVEDGAME_SIZE> bytes;
    SVGM_tobytes(built, bytes);
    endmatch();

    // another set-up in the meantime: other teams, fair weather, another stadium
    resetworld(SEED + 9);
    hometeam = 5;
    awayteam = 6;
    GAME_setupteams(5, 6, 1);
    ENV_weather = WEATHER_FAIR;
    STAD_id = 0;
    offenceside = uint16_t(1 - possession);
    defenceside = possession;
    SVGM_frombytes(bytes, SVGM_record());
    ASSERT_TRUE(SVGM_acceptable(SVGM_record()));

    currentmode = SVGM_resume;
    currentmode();
    ASSERT_EQ(currentmode, GAME_framecallback);
    EXPECT_FALSE(SVGM_isresuming());
    EXPECT_TRUE(PlayFlags & PLAYFLAG_NOTBEGUN) << "a resumed match waits for its first play";
    auto same = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(TEAM_data(0)->header.teamid, ids[0]);
        EXPECT_EQ(TEAM_data(1)->header.teamid, ids[1]);
        EXPECT_EQ(TEAM_data(0)->score, 10);
        EXPECT_EQ(TEAM_data(1)->score, 7);
        EXPECT_EQ(TEAM_data(1)->timeouts, 1);
        EXPECT_EQ(TEAM_data(0)->stats[4][2], 55) << "statistics survive the resume";
        EXPECT_EQ(TEAM_data(1)->playerstate[6][2], 42) << "the players' state survives the resume";
        EXPECT_EQ(gamestate.gamephase, PHASE_PERIOD1 + 1);
        EXPECT_EQ(gamestate.secondsleft, 137);
        EXPECT_EQ(gamestate.down, built.down);
        EXPECT_EQ(offenceside, possession);
        EXPECT_EQ(defenceside, 1 - possession);
        EXPECT_EQ(ENV_weather, WEATHER_RAINY);
        EXPECT_EQ(STAD_id, 12);
        EXPECT_EQ(envconditions.precipkind, weather.precipkind);
    };
    same("at the start");
    // the first main-loop passes set the resumed play up without an intro or a coin toss
    ASSERT_TRUE(rununtil(kickoffsetup, 40));
    same("set up");

    // saved again right away: the match's own part is what was saved
    SavedGame again;
    SVGM_build(again);
    EXPECT_EQ(again.period, built.period);
    EXPECT_EQ(again.secondsleft, built.secondsleft);
    EXPECT_EQ(again.linetogain, built.linetogain);
    EXPECT_EQ(again.possession, built.possession);
    EXPECT_EQ(again.weather, built.weather);
    EXPECT_EQ(std::memcmp(again.ballspot, built.ballspot, sizeof built.ballspot), 0);
}

// A team with a user profile has the profile's custom plays compiled when the match starts.
TEST_F(Resume, ProfileCustomPlaysAreCompiledAtTheStart)
{
    const uint8_t startup[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
    SAVE_init(startup);
    std::filesystem::create_directories(root / "save");
    SAVEDIR_setpath((root / "save").string().append("/").c_str());
    const ProfileServices keptprofiles = profileservices;
    MATCH_fillprofiles();
    PROF_init();
    ASSERT_EQ(PROF_create(), 0);
    PROF_setname("PLAYER ONE");
    uint8_t play[PROF_CUSTOMPLAYSIZE] = {};
    play[3] = 0xFF;   // no carrier
    std::memcpy(play + 4, "MY SLANT", 8);
    PROF_setcustomplay(0, 2, play);
    std::memcpy(play + 4, "MY BLITZ", 8);
    PROF_setcustomplay(1, 0, play);
    TEAM_data(0)->flags = 1;
    TEAM_data(0)->profile = 0;

    currentmode = GAME_start;
    currentmode();
    auto compiled = [](int team, int slot) {
        const uint8_t* p = gamestate.customplays[team][slot];
        return (p[3] & 0x80) != 0;   // the packed-form bit of the play word
    };
    EXPECT_TRUE(compiled(0, 2)) << "offence slot 2";
    EXPECT_TRUE(compiled(0, PROF_CUSTOMPLAYS)) << "defence slot 0";
    EXPECT_FALSE(compiled(0, 3)) << "an EMPTY slot";
    EXPECT_FALSE(compiled(1, 2)) << "the team without a profile";
    EXPECT_EQ(gamestate.customsummaries[0][2][11], 0) << "no carrier: no carrier byte in the summary";

    endmatch();
    TEAM_data(0)->flags = 0;
    PROF_shutdown();
    profileservices = keptprofiles;
    SAVE_shutdown();
    SAVEDIR_setpath(nullptr);
}

}  // namespace
