// A match saved and resumed in the process: a computer-versus-computer exhibition set up to its
// kickoff, saved with a score, a clock and statistics, its bytes read back into the loaded record,
// then resumed over another set-up through the saved game's mode function; and a match that has
// played several plays saved between two plays into a saved-game file, loaded, resumed and played on.
#include "league/savedgame.h"

#include "engine/devices.h"
#include "engine/savestore.h"
#include "league/depthchart.h"
#include "league/playbook.h"
#include "league/profiles.h"
#include "league/savefiles.h"
#include "league/seasonstats.h"
#include "match/cpuscripts.h"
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
        // The computer coaches read the scripts of the books each match opens, as in the game: a
        // resumed match plays on through tries and kicks.
        keptplaybook = playbookservices;
        playbookservices.setscripts = PCALL_setscripts;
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
        playbookservices = keptplaybook;
    }
    // Another set-up in the meantime: other teams, fair weather, another stadium.
    void othersetup()
    {
        resetworld(SEED + 9);
        hometeam = 5;
        awayteam = 6;
        GAME_setupteams(5, 6, 1);
        ENV_weather = WEATHER_FAIR;
        STAD_id = 0;
    }
    SavedGameServices kept;
    DepthServices keptdepth;
    StatisticsServices keptstats;
    PlaybookServices keptplaybook;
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

    othersetup();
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

// With the player animations (plays run to their end) and a save store whose saved-game files the
// save-file manager writes and reads.
class ResumeFromFile : public Resume {
protected:
    void SetUp() override
    {
        Resume::SetUp();
        linkanimations();
        const uint8_t startup[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(startup);
        SAVE_savedgameslot = SAVE_format(&savelayout_savedgame);
        std::filesystem::create_directories(root / "save");
        SAVEDIR_setpath((root / "save").string().append("/").c_str());
        keptfiles = SaveFileHooks;
        SaveFileHooks = SaveFileServices{};
    }
    void TearDown() override
    {
        Resume::TearDown();
        SaveFileHooks = keptfiles;
        SAVE_shutdown();
        SAVE_savedgameslot = -1;
        SAVEDIR_setpath(nullptr);
    }
    // The saved-game file's save and load through the save-file manager, as the menus do them.
    static int savefile(const char* name)
    {
        FileCursor cursor;
        SAVE_begin(&cursor, false);
        int result = SAVE_savekind(&cursor, 0, name, SAVEKIND_SAVEDGAME);
        SAVE_end(&cursor);
        return result;
    }
    static int loadfile(const char* fullname)
    {
        FileCursor cursor;
        SAVE_begin(&cursor, false);
        int index = SAVE_findname(&cursor, SAVEKIND_SAVEDGAME, fullname);
        int result = SAVE_load(&cursor, index < 0 ? SAVE_NOTFOUND : index, false);
        SAVE_end(&cursor);
        return result;
    }

    SaveFileServices keptfiles;
};

// What a resumed match must give back.
struct MatchPoint {
    int16_t score[2];
    int16_t phase, secondsleft, down;
    uint16_t possession;
    uint16_t weather, stadium;
    EnvConditions env;
};

MatchPoint pointnow()
{
    MatchPoint m{};
    m.score[0] = TEAM_data(0)->score;
    m.score[1] = TEAM_data(1)->score;
    m.phase = gamestate.gamephase;
    m.secondsleft = gamestate.secondsleft;
    m.down = gamestate.down;
    m.possession = offenceside;
    m.weather = ENV_weather;
    m.stadium = STAD_id;
    m.env = envconditions;
    return m;
}

// The wind shifts every 60 ticks as the match runs: it is compared only where no tick has run since.
void expectsame(const MatchPoint& a, const MatchPoint& b, bool windnow = true)
{
    EXPECT_EQ(a.score[0], b.score[0]);
    EXPECT_EQ(a.score[1], b.score[1]);
    EXPECT_EQ(a.phase, b.phase);
    EXPECT_EQ(a.secondsleft, b.secondsleft);
    EXPECT_EQ(a.down, b.down);
    EXPECT_EQ(a.possession, b.possession);
    EXPECT_EQ(a.weather, b.weather);
    EXPECT_EQ(a.stadium, b.stadium);
    EXPECT_EQ(a.env.precipkind, b.env.precipkind);
    if (windnow) {
        EXPECT_EQ(a.env.windspeed, b.env.windspeed);
    }
    EXPECT_EQ(a.env.temperature, b.env.temperature);
}

TEST_F(ResumeFromFile, SavedBetweenPlaysLoadedAndResumedItGoesOnFromThere)
{
    ENV_weather = WEATHER_WINDY;
    STAD_id = 12;
    currentmode = GAME_start;
    // Several plays, then the boundary after the next one: the ball dead, the result applied and
    // the play-calling screen about to open for the next down.
    int plays = 0;
    bool live = false;
    ASSERT_TRUE(rununtil(
        [&]() {
            bool now = (PlayFlags & PLAYFLAG_BALLLIVE) != 0;
            plays += live && !now;
            live = now;
            return plays >= 6 && !now && pcallscreen == 1 && gamestate.down >= 1;
        },
        60000))
        << plays << " plays";
    const MatchPoint saved = pointnow();
    const uint8_t ids[2] = {TEAM_data(0)->header.teamid, TEAM_data(1)->header.teamid};
    ASSERT_EQ(savefile("MIDGAME"), SAVERESULT_DONE);
    endmatch();

    othersetup();
    ASSERT_EQ(loadfile("MIDGAME.SAV0"), SAVERESULT_DONE);
    ASSERT_TRUE(SVGM_isloaded());

    currentmode = SVGM_resume;
    currentmode();
    ASSERT_EQ(currentmode, GAME_framecallback);
    {
        SCOPED_TRACE("resumed");
        EXPECT_EQ(TEAM_data(0)->header.teamid, ids[0]);
        EXPECT_EQ(TEAM_data(1)->header.teamid, ids[1]);
        expectsame(pointnow(), saved);
    }
    ASSERT_TRUE(rununtil(kickoffsetup, 40));
    {
        SCOPED_TRACE("its first play set up");
        expectsame(pointnow(), saved, false);
    }
    // The resumed match plays on: its clock runs and plays end, scores never go back.
    plays = 0;
    live = false;
    ASSERT_TRUE(rununtil(
        [&]() {
            bool now = (PlayFlags & PLAYFLAG_BALLLIVE) != 0;
            plays += live && !now;
            live = now;
            return plays >= 4;
        },
        40000))
        << plays << " plays after the resume";
    EXPECT_TRUE(gamestate.gamephase > saved.phase || gamestate.secondsleft < saved.secondsleft);
    EXPECT_GE(TEAM_data(0)->score, saved.score[0]);
    EXPECT_GE(TEAM_data(1)->score, saved.score[1]);
}

}  // namespace
