// What the match gives the league's accounting through its link.
#include <gtest/gtest.h>

#include "league/matchlink.h"
#include "league/penalties.h"
#include "match/ball.h"
#include "match/leaguelink.h"
#include "match/officials_fixture.h"
#include "match/player_fixture.h"
#include "match/signals.h"
#include "presentation/reports.h"
#include "scene/commentary_fixture.h"

namespace {

bool has(const std::vector<std::string>& lines, const std::string& text)
{
    for (const std::string& line : lines)
        if (line.find(text) != std::string::npos)
            return true;
    return false;
}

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

// The league names the clock's restart by the whistle it needs: 2 the clock starts again once the
// ball is ready, 3 it waits for the snap. The link left the clock running after an injury or a review.
TEST_F(LeagueLink, TheClocksRestartModeIsTheWhistle)
{
    ASSERT_NE(MatchLink.restartclock, nullptr);
    for (uint8_t mode : {uint8_t(2), uint8_t(3)}) {
        gamestate.whistlelevel = 0;
        PlayFlags = PLAYFLAG_GAMECLOCK;
        MatchLink.restartclock(mode);
        EXPECT_EQ(gamestate.whistlelevel, mode);
        EXPECT_FALSE(PlayFlags & PLAYFLAG_GAMECLOCK) << int(mode);
    }
    PlayFlags = 0;
}

// The flag of a foul is thrown by the official the penalty table names for it, even when another
// stands nearer the ball; before, no official threw any flag.
class LinkOfficials : public OfficialsTest {
protected:
    void SetUp() override
    {
        OfficialsTest::SetUp();
        MATCH_fillleaguelink();
        PEN_defaultlevels();
    }
    void TearDown() override
    {
        MatchLink = {};
        PEN_reset();
        OfficialsTest::TearDown();
    }
};

TEST_F(LinkOfficials, AFlagIsThrownByTheOfficialTheTableNames)
{
    const struct {
        int id;
        int official;
    } rows[] = {{PEN_ROUGHPASSER, 0}, {6 /* holding */, 1}, {PEN_FALSESTART, 2}, {PEN_OFFSIDES, 3}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        PEN_reset();
        placeball(0, 0);
        for (int i = 0; i < 4; i++) {
            PlayerRec* o = referee(i);
            ASSIGN_clear(o);
            ASSIGN_give(o, ASSIGN_cmd(STEP_OFFICIALSTAND));
            // The named official stands farthest from the ball.
            place(o, i == row.official ? 20 : 2 + i, 0);
        }
        refblock.announcesignal = 0;
        int level = PEN_level(row.id);
        PEN_setlevel(row.id, 7);
        for (int i = 0; i < 500 && PEN_flagcount() == 0; i++)
            PEN_roll(row.id, player(1, 4), 0, 0);
        PEN_setlevel(row.id, level);
        ASSERT_EQ(PEN_flagcount(), 1);
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(referee(i)->queue[0].code == STEP_GIVESIGNAL, i == row.official) << "official " << i;
        EXPECT_EQ(refblock.announcesignal, PEN_info(row.id).signal);
    }
}

// The league's result messages and commentary calls name players by statistics byte (roster row,
// 0x80 for side 1); through the link they reach the display and the commentary with the players on
// the field. Before, the commentary calls went nowhere.
class LinkCommentary : public CommentaryTest {
protected:
    void SetUp() override
    {
        CommentaryTest::SetUp();
        MATCH_fillleaguelink();
        DISP_setresultmsg(0, 0, nullptr, nullptr);
    }
    void TearDown() override
    {
        DISP_setresultmsg(0, 0, nullptr, nullptr);
        MatchLink = {};
        CommentaryTest::TearDown();
    }
};

TEST_F(LinkCommentary, ASacksResultReachesTheDisplayAndTheCommentary)
{
    // Side 1's slot 3 (roster row 3) sacks side 0's quarterback, as the statistics walk reports it.
    const int sacker = 0x80 | 3, quarterback = 0;
    MatchLink.resultmessage(3, 0, sacker, quarterback);
    const ResultMsg* shown = DISP_resultmsg();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->kind, 3);
    EXPECT_EQ(shown->player, &recs[1][3]);
    EXPECT_EQ(shown->player2, &recs[0][0]);

    ASSERT_NE(MatchLink.commentgame, nullptr);
    const auto said = traced([&] { MatchLink.commentgame(15, sacker, quarterback); });
    EXPECT_TRUE(has(said, "event=100.15"));

    // An injury names its body part, the player and his side.
    ASSERT_NE(MatchLink.commentplayer, nullptr);
    const auto injury = traced([&] { MatchLink.commentplayer(2, 22, 1, player(1, 3), 1); });
    EXPECT_TRUE(has(injury, "event=2.22"));
}

}  // namespace
