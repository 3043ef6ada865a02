// A whole match saved and resumed in the process: a computer-versus-computer exhibition with its
// player animations plays several plays, is saved between two plays into a saved-game file through
// the save-file manager, loaded back and resumed, and plays on to its end.
#include "league/savedgame.h"

#include "engine/savestore.h"
#include "league/depthchart.h"
#include "league/savefiles.h"
#include "league/seasonstats.h"
#include "match/leaguelink.h"
#include "match/match_fixture.h"
#include "match/playcalls.h"

namespace {

class SavedMatch : public MatchWorld {
protected:
    void SetUp() override
    {
        MatchWorld::SetUp();
        linkanimations();
        const uint8_t startup[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(startup);
        SAVE_savedgameslot = SAVE_format(&savelayout_savedgame);
        std::filesystem::create_directories(root / "save");
        SAVEDIR_setpath((root / "save").string().append("/").c_str());
        keptsaved = savedgameservices;
        keptdepth = depthservices;
        keptstats = StatisticsHooks;
        keptfiles = SaveFileHooks;
        SaveFileHooks = SaveFileServices{};
        MATCH_fillsavedgame();
        depthservices.resuming = SVGM_isresuming;
        StatisticsHooks.resuming = SVGM_isresuming;
    }
    void TearDown() override
    {
        MatchWorld::TearDown();
        SVGM_clear();
        savedgameservices = keptsaved;
        depthservices = keptdepth;
        StatisticsHooks = keptstats;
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

    SavedGameServices keptsaved;
    DepthServices keptdepth;
    StatisticsServices keptstats;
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

void expectsame(const MatchPoint& a, const MatchPoint& b)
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
    EXPECT_EQ(a.env.windspeed, b.env.windspeed);
    EXPECT_EQ(a.env.temperature, b.env.temperature);
}

TEST_F(SavedMatch, SavedBetweenPlaysLoadedAndResumedItGoesOnFromThere)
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

    // Another match in the meantime, then the load.
    resetworld(SEED + 5);
    hometeam = 7;
    awayteam = 8;
    GAME_setupteams(7, 8, 1);
    ENV_weather = WEATHER_FAIR;
    STAD_id = 0;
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
        expectsame(pointnow(), saved);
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
