// The winner presentation's state: none after a match's display set-up, and the statistics'
// milestone report on each side of 1457.
#include "presentation/winner.h"

#include "frontend/frontend.h"
#include "match/state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Winner, TheMilestoneValueSetsTheStateOnEachSideOf1457)
{
    struct Row {
        int32_t value, state;
        const char* text;
    };
    const Row rows[] = {{1457, WINNERSTATE_LOST, "1457"}, {1458, WINNERSTATE_MILESTONE, "1458"},
                        {-3, WINNERSTATE_LOST, "-3"},     {32767, WINNERSTATE_MILESTONE, "32767"}};
    for (const Row& r : rows) {
        WINNER_setstate();
        EXPECT_EQ(WINNER_getstate(), WINNERSTATE_NONE);
        WINNER_setresult(1, r.value);
        EXPECT_EQ(WINNER_getstate(), r.state) << r.value;
        EXPECT_EQ(WINNER_team(), 1);
        EXPECT_EQ(std::string(WINNER_valuetext()), r.text);
    }
    WINNER_setstate();
}

TEST(Winner, OnlyAUsersDecidedSeasonFinalShowsTheChampions)
{
    struct Row {
        bool user;
        int32_t score0, score1, mode, week;
        bool shown;
    } rows[] = {
        {true, 24, 17, ENTRYMODE_SEASON, 20, true},    {true, 10, 13, ENTRYMODE_SEASON, 20, true},
        {false, 24, 17, ENTRYMODE_SEASON, 20, false},  // computer against computer
        {true, 17, 17, ENTRYMODE_SEASON, 20, false},   {true, 24, 17, ENTRYMODE_EXHIBITION, 20, false},
        {true, 24, 17, ENTRYMODE_SEASON, 19, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(WINNER_champions(r.user, r.score0, r.score1, r.mode, r.week), r.shown)
            << r.user << " " << r.score0 << "-" << r.score1 << " mode " << r.mode << " week " << r.week;
}

TEST(Winner, TheMilestoneSceneFollowsOnlyAnEndedGame)
{
    const GameState saved = gamestate;
    WINNER_setresult(0, 1500);
    gamestate.gamephase = PHASE_PERIOD4;
    EXPECT_EQ(WINNER_scene(), 0);
    gamestate.gamephase = PHASE_ENDSEQUENCE;
    EXPECT_EQ(WINNER_scene(), WINNERSTATE_MILESTONE);
    WINNER_run();
    EXPECT_EQ(WINNER_getstate(), WINNERSTATE_MILESTONE);
    WINNER_setresult(0, 1400);
    EXPECT_NE(WINNER_scene(), WINNERSTATE_MILESTONE);
    gamestate = saved;
    WINNER_setstate();
}

}  // namespace
