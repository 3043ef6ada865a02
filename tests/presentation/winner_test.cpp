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
    // 1457 itself still counts as lost and 1458 is the first milestone. A negative value is lost
    // too, and its text keeps the sign.
    const Row rows[] = {{1457, WINNERSTATE_LOST, "1457"}, {1458, WINNERSTATE_MILESTONE, "1458"},
                        {-3, WINNERSTATE_LOST, "-3"},     {32767, WINNERSTATE_MILESTONE, "32767"}};
    for (const Row& r : rows) {
        // Cleared before each row, so a state left by the row before can't pass for this row's
        // result.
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
    // The game state is global and is kept whole here, so that the phases set below don't reach
    // later tests.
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

// ---------------------------------------------------------------------------------------------
// The scene's motion

namespace {

TEST(WinnerMotion, ObjectsSlideAnEighthOfTheWayAndAtLeastOneUnit)
{
    struct Row {
        int32_t x, target, next;
    } rows[] = {{-400, 120, -335}, {0, 7, 1}, {0, -7, -1}, {610, 330, 575}, {119, 120, 120}, {120, 120, 120}, {0, 16, 2}};
    for (const Row& r : rows) EXPECT_EQ(WINNER_slide(r.x, r.target), r.next) << r.x << " to " << r.target;
}

TEST(WinnerMotion, TilesFitTheScreenUpToEightByEight)
{
    struct Row {
        int32_t width, height, columns, rows;
    } rows[] = {{640, 480, 4, 2}, {800, 600, 5, 2}, {1600, 1200, 8, 5}, {4000, 3000, 8, 8}, {100, 100, 0, 0}};
    for (const Row& r : rows) {
        // Neither start value is a possible count, so the zeros of the last row must have been
        // written by the call.
        int32_t c = -1, n = -1;
        WINNER_tilegrid(r.width, r.height, &c, &n);
        EXPECT_EQ(c, r.columns) << r.width;
        EXPECT_EQ(n, r.rows) << r.height;
    }
}

TEST(WinnerMotion, CaptionsBreakAtBarsWrapLongLinesAndKeepEightAtMost)
{
    char lines[WINNER_MAXLINES][64];
    EXPECT_EQ(WINNER_captionlines(nullptr, lines), 0) << "a missing caption shows none";
    EXPECT_EQ(WINNER_captionlines("", lines), 0);
    ASSERT_EQ(WINNER_captionlines("ONE MORE MARK|HISTORY IS MADE", lines), 2);
    EXPECT_STREQ(lines[0], "ONE MORE MARK");
    EXPECT_STREQ(lines[1], "HISTORY IS MADE");
    // The first line has 33 letters and spaces; BRIGHTER would bring it to 42. The unbroken word
    // below shows the limit of 40, being cut into 40, 40 and 20.
    ASSERT_EQ(WINNER_captionlines("THE STADIUM LIGHTS SHINE A LITTLE BRIGHTER TONIGHT", lines), 2);
    EXPECT_STREQ(lines[0], "THE STADIUM LIGHTS SHINE A LITTLE");
    EXPECT_STREQ(lines[1], "BRIGHTER TONIGHT");
    const std::string many = "A|B|C|D|E|F|G|H|I|J";
    EXPECT_EQ(WINNER_captionlines(many.c_str(), lines), WINNER_MAXLINES);
    EXPECT_STREQ(lines[7], "H");
    const std::string unbroken(100, 'X');
    ASSERT_EQ(WINNER_captionlines(unbroken.c_str(), lines), 3) << "a word longer than a line is cut";
    EXPECT_EQ(std::string(lines[2]), std::string(20, 'X'));
}

TEST(WinnerMotion, SlideInWaitWithGrowingCaptionsAndSlideOutOnTheButton)
{
    WinnerScene scene{};
    // Set by hand so that the clearing of the captions on the way out can be seen.
    scene.lines = 2;
    const int32_t home[3] = {120, 30, 330}, distance[3] = {400, 280, 280};
    // The first and third objects start at minus their distance, the second at home plus distance:
    // 30 + 280 = 310.
    WINNER_startslide(scene, home, distance);
    EXPECT_EQ(scene.x[0], -400);
    EXPECT_EQ(scene.x[1], 310) << "the second starts its width right of home";
    EXPECT_EQ(scene.x[2], -280);
    int32_t ticks = 0;
    while (!scene.waiting && ticks < 1000) {
        EXPECT_FALSE(scene.textsshown);
        EXPECT_FALSE(WINNER_step(scene, 1, WINNER_OUTBUTTON)) << "the button waits for the objects to arrive";
        ticks++;
    }
    ASSERT_TRUE(scene.waiting);
    // The third object has the farthest to go, 610 units from -280 to 330, and slows down as it
    // nears home.
    EXPECT_GT(ticks, 30);
    EXPECT_LT(ticks, 80);
    EXPECT_TRUE(scene.textsshown);
    for (int i = 0; i < 3; i++) EXPECT_EQ(scene.x[i], home[i]);
    EXPECT_EQ(scene.alpha, 0);
    // 10 an elapsed tick, up to 255.
    WINNER_step(scene, 2, 0);
    EXPECT_EQ(scene.alpha, 20);
    // 30 ticks add 300 to the 20 already there; the sum of 320 is held at 255.
    WINNER_step(scene, 30, 0);
    EXPECT_EQ(scene.alpha, 255);
    WINNER_step(scene, 5, 0x80000);
    EXPECT_TRUE(scene.waiting) << "another button does nothing";
    // The press only starts the way out; the step returns true once the objects have arrived at
    // their away positions.
    EXPECT_FALSE(WINNER_step(scene, 1, WINNER_OUTBUTTON));
    EXPECT_TRUE(scene.slideout);
    EXPECT_EQ(scene.lines, 0) << "the captions are cleared";
    bool ended = false;
    for (int i = 0; i < 1000 && !ended; i++) ended = WINNER_step(scene, 2, 0);
    EXPECT_TRUE(ended);
    for (int i = 0; i < 3; i++) EXPECT_EQ(scene.x[i], scene.away[i]);
    EXPECT_TRUE(WINNER_step(scene, 1, 0)) << "stays ended";
}

}  // namespace
