// What the match gives the league's accounting through its link.
#include <gtest/gtest.h>

#include "league/matchlink.h"
#include "match/ball.h"
#include "match/leaguelink.h"
#include "match/player_fixture.h"

namespace {

class LeagueLink : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        MATCH_fillleaguelink();
    }
    void TearDown() override
    {
        MatchLink = {};
        PlayerTest::TearDown();
    }
};

// A field goal is measured from where it was kicked to the goal posts (the field is turned so the
// offence always attacks +y): a kick from 27 yards out, ten of end zone behind the goal line, is a
// 37-yard attempt. The league read no kick spot and called every field goal 0 yards.
TEST_F(LeagueLink, AFieldGoalIsMeasuredToTheGoalPosts)
{
    ball.goalplaney = 60 * YARD;
    ASSERT_NE(MatchLink.kickspot, nullptr);
    ASSERT_NE(MatchLink.yards, nullptr);
    const struct {
        int32_t kickline;  // yards, the offence's frame (0 = midfield)
        int32_t distance;
    } rows[] = {{23, 37}, {43, 17}, {-10, 70}};
    for (const auto& row : rows)
        EXPECT_EQ(MatchLink.yards(row.kickline * 16, MatchLink.kickspot()), row.distance) << row.kickline;
}

}  // namespace
