// Situation games in the match: a situation set up in the process starts the computer's match from
// its clock, score, down, time-outs and possession, and plays headless to its end.
#include "modes/situation.h"

#include "match/match_fixture.h"
#include "match/nextseries.h"
#include "match/player.h"

namespace {

class SituationMatch : public MatchWorld {
protected:
    // Stores the situation and sets the match up from it as the situation screens do.
    void setup(const SituationRec& r)
    {
        ASSERT_TRUE(SITU_set(r));
        SITU_setupgame();
        GAME_setupteams(uint16_t(hometeam), uint16_t(awayteam), 1);
        currentmode = GAME_start;
        currentmode();
        ASSERT_EQ(currentmode, GAME_framecallback);
    }
    static SituationRec late()
    {
        SituationRec r{};
        r.first = 3;
        r.second = 13;
        r.possession = 1;
        r.timeouts[0] = 1;
        r.timeouts[1] = 2;
        r.scores[0] = 10;
        r.scores[1] = 14;
        r.phase = 4;
        r.secondsleft = 12;
        r.periodlength = 300;
        r.down = 2;
        r.spot = 20 * YARD;     // side 1's own 30, from side 0's view
        r.distance = 7 * YARD;
        r.preset = -1;
        return r;
    }
};

TEST_F(SituationMatch, StartsFromItsClockScoreAndPossessionAndPlaysToTheEnd)
{
    linkanimations();
    const SituationRec r = late();
    ASSERT_NO_FATAL_FAILURE(setup(r));
    EXPECT_EQ(TEAM_data(0)->header.teamid, 13);
    EXPECT_EQ(TEAM_data(1)->header.teamid, 3);
    EXPECT_EQ(gamestate.gamephase, 4);
    EXPECT_EQ(gamestate.secondsleft, 12);
    EXPECT_EQ(gamestate.periodlength, 300);
    EXPECT_EQ(gamestate.down, 2);
    EXPECT_EQ(TEAM_data(0)->score, 10);
    EXPECT_EQ(TEAM_data(1)->score, 14);
    EXPECT_EQ(TEAM_data(0)->timeouts, 1);
    EXPECT_EQ(TEAM_data(1)->timeouts, 2);
    EXPECT_EQ(offenceside, 1);
    EXPECT_EQ(ball.spoty, -20 * YARD) << "the spot from the offence's view";
    EXPECT_EQ(gamestate.linetogain, -13 * YARD);
    int directiondraws = 0;
    for (const std::string& line : drawlog())
        directiondraws += line.find("situation.cpp") != std::string::npos;
    EXPECT_EQ(directiondraws, 1);

    // The computer plays on from there: the clock runs out in the fourth period.
    ASSERT_TRUE(rununtil([] { return gamestate.gamephase >= PHASE_GAMEOVER; }, 60000))
        << "phase " << gamestate.gamephase << " with " << gamestate.secondsleft << " s";
    EXPECT_EQ(gamestate.secondsleft, 0);
    EXPECT_GE(TEAM_data(0)->score, 10);
    EXPECT_GE(TEAM_data(1)->score, 14);
}

// A try starts at the two-yard line whatever its spot, and a first-down line past the goal line is
// goal to go.
TEST_F(SituationMatch, TriesAndGoalToGo)
{
    struct Case {
        const char* name;
        int16_t down;
        int32_t spot, distance;
        int32_t ball, line;
    } const cases[] = {
        {"try from midfield", 0, 0, 10 * YARD, 48 * YARD, 50 * YARD},
        {"try from the own goal line", 0, -50 * YARD, 3 * YARD, 48 * YARD, 50 * YARD},
        {"ten to go at the five", 1, 45 * YARD, 10 * YARD, 45 * YARD, 50 * YARD},
        {"three to go at the ten", 3, 40 * YARD, 3 * YARD, 40 * YARD, 43 * YARD},
    };
    uint32_t seed = SEED;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        endmatch();
        resetworld(++seed);
        SituationRec r = late();
        r.possession = 0;
        r.down = c.down;
        r.spot = c.spot;
        r.distance = c.distance;
        ASSERT_NO_FATAL_FAILURE(setup(r));
        EXPECT_EQ(offenceside, 0);
        EXPECT_EQ(gamestate.down, c.down);
        EXPECT_EQ(ball.spoty, c.ball);
        EXPECT_EQ(gamestate.linetogain, c.line);
    }
}

}  // namespace
