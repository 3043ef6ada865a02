/*
 * Checks a drive's ring of recent plays, the scores given to single plays, games and seasons, and
 * the text lines built from a player's numbers. Play results enter through STAT_add or
 * STAT_setsummary, game totals are written straight into the team record, and season values come
 * from a reader function. The surrounding match is replaced by MatchLink hooks and linkfix
 * variables, which have to be set before the call that reads them.
 */
#include "league/drives.h"

#include <cstring>
#include <string>

#include "league/gamestats.h"
#include "matchlink_fixture.h"

namespace {
int cards;
}

// Starts each test with a cleared play and a zero count, which the playercard hook raises by one
// per call. The hook captures nothing, so the counter has to live outside the class.
class DriveTest : public MatchLinkTest {
protected:
    void SetUp() override
    {
        MatchLinkTest::SetUp();
        STAT_clearplay();
        cards = 0;
        MatchLink.playercard = [](int, int, int32_t) { cards++; };
    }
};

TEST_F(DriveTest, ThirtyFirstPlayDropsTheFirstAndMovesTheStart)
{
    // A yard is sixteen units with sixteen fraction bits below them, so 1 << 20. Midfield is 0,
    // and 20 yards behind it is the 30.
    linkfix::los16 = -20 << 20;   // own 30
    STAT_drivebegin();
    EXPECT_EQ(STAT_drivestart(), 30);
    // Play 0 gains 7 and the others 3. Filing play 30 pushes play 0 out, and its 7 yards move the
    // start from 30 to 37, so the start still fits the oldest play kept.
    for (int play = 0; play < 31; play++) {
        STAT_setsummary(1, play == 0 ? 7 : 3, uint8_t(play), 255);
        STAT_drivelog();
    }
    EXPECT_EQ(STAT_driveplays(), DRIVE_RING);
    EXPECT_EQ(STAT_driveentry(0).first, 1);
    EXPECT_EQ(STAT_driveentry(29).first, 30);
    EXPECT_EQ(STAT_drivestart(), 37);
    EXPECT_EQ(STAT_driveentry(30).kind, 0);   // past the ring: empty
    STAT_setsummary(0, 0, 0, 0);
    STAT_drivelog();   // a play with no summary files nothing
    EXPECT_EQ(STAT_driveplays(), DRIVE_RING);
}

TEST_F(DriveTest, CardScores)
{
    struct Case {
        int category;
        int32_t value;
        bool ontry;
        int32_t score;
    } cases[] = {
        {SC_RUSHYARDS, 60, false, 700}, {SC_RUSHYARDS, 10, false, 34}, {SC_RUSHYARDS, 5, false, 0},
        {SC_INTERCEPTIONS, 1, false, 200}, {SC_SACKS, 1, false, 50}, {SC_FUMBLESFORCED, 1, false, 25},
        {SC_FUMBLESRECOVERED, 1, false, 99}, {SC_RECYARDS, 30, true, 150}, {SC_KRYARDS, 39, false, 0},
        {SC_KRYARDS, 45, false, 100}, {SC_PRYARDS, 40, false, 100}, {SC_TACKLES, 1, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(STAT_cardscore(c.category, c.value, c.ontry), c.score) << c.category << " " << c.value;
}

TEST_F(DriveTest, CardDrawIsMadeEvenWhenNoCardShows)
{
    struct Case {
        uint16_t entrymode;
        bool network;
        int cards;
    } cases[] = {{0, false, 1}, {4, false, 0}, {0, true, 0}};
    static bool network;
    MatchLink.networksession = [] { return network; };
    for (const Case& c : cases) {
        STAT_clearplay();
        cards = 0;
        linkfix::entrymode = c.entrymode;
        network = c.network;
        STAT_add(0, 4, SC_RUSHYARDS, 60);   // 700: always over the draw
        // The count before the call is also the index of the log entry the call writes. One draw
        // is expected in all three cases, so a hidden card leaves the random sequence where a
        // shown one would.
        uint32_t before = RAND_drawcount();
        STAT_playcard();
        EXPECT_EQ(RAND_drawcount() - before, 1u);
        EXPECT_STREQ(RAND_logentry(before).where, "statgame line 1203");
        EXPECT_EQ(cards, c.cards);
    }
}

TEST_F(DriveTest, PerformanceScoresTruncateEachDivisionAndStayPositive)
{
    TeamRecord& t = *TEAM_game0();
    t.stats[1][SC_TACKLES] = 3;        // 9 / 4 = 2
    t.stats[1][SC_PASSYARDS] = 99;     // 99/25 = 3, 99/100 = 0
    t.stats[2][SC_INTTHROWN] = 5;      // negative: 0
    EXPECT_EQ(STAT_teamplayerscore(t, 1), 5);
    EXPECT_EQ(STAT_teamplayerscore(t, 2), 0);
    TEAM_game0()->score = 7;
    EXPECT_EQ(STAT_teamplayerscore(t, 1), 10);   // his team leads
    EXPECT_EQ(STAT_bestplayer(t), 1);
}

TEST_F(DriveTest, PlayerLinesFollowThePositionAndPlural)
{
    struct Case {
        int position;
        int32_t values[5];
        const char* lines[3];
    } cases[] = {
        {0, {12, 20, 180, 1, 2}, {" 12 OF 20 FOR 180 YARDS", " 1 TOUCHDOWN", " 2 RUSHING TOUCHDOWNS"}},
        {3, {1, 4, 2, 30, 0}, {" 1 CARRY - 4 YARDS", " 2 CATCHES - 30 YARDS", " "}},
        {12, {5, 1, 2, 0, 1}, {" 1 SACK", " 2 INTERCEPTIONS", " "}},
        {12, {7, 0, 0, 0, 2}, {" 7 TACKLES", " ", " 2 FUMBLES RECOVERED"}},
    };
    for (const Case& c : cases) {
        char out[3][40];
        // The fill makes a row that STAT_playerline leaves untouched fail the comparison; a line
        // with nothing to say must still become a single space.
        std::memset(out, 'x', sizeof out);
        STAT_playerline(c.position, 3, &out[0][0], 40, c.values);
        for (int i = 0; i < 3; i++)
            EXPECT_STREQ(out[i], c.lines[i]) << c.position << " line " << i;
    }
    // Lines stay within the caller's width and count.
    char narrow[2][8];
    const int32_t qb[5] = {12, 20, 180, 1, 2};
    // Width 8 leaves seven characters and the terminator. The row count of 2 matters as much,
    // since a third line would land outside the array.
    STAT_playerline(0, 2, &narrow[0][0], 8, qb);
    EXPECT_EQ(std::string(narrow[0]), " 12 OF ");
    EXPECT_EQ(std::string(narrow[1]), " 1 TOUC");
}

TEST_F(DriveTest, SeasonScoresByPosition)
{
    static int32_t values[STAT_CATEGORIES];
    std::memset(values, 0, sizeof values);
    values[SC_PASSYARDS] = 399;     // /40 = 9
    values[SC_PASSTD] = 2;
    values[SC_INTTHROWN] = 1;
    values[SC_TACKLES] = 5;         // 15/4 = 3
    values[SC_FGMADE] = 2;
    StatReader read = [](uint16_t, int c) { return c >= 0 && c < STAT_CATEGORIES ? values[c] : 0; };
    // Touchdowns 4, interception -2, tackles 3, yards 9 and field goals 6 make 20. The position
    // scores below take only some of these terms: 11, 7 and 10.
    EXPECT_EQ(STAT_gamescore(1, read), 2 * 2 - 2 * 1 + 3 + 399 / 40 + 3 * 2);
    EXPECT_EQ(STAT_positionscore(1, 0, read), 2 * 2 + 9 - 2);
    EXPECT_EQ(STAT_positionscore(1, 12, read), 2 * 2 + 3);
    EXPECT_EQ(STAT_positionscore(1, 21, read), 2 * 2 + 6);
    MatchLink.seasonbyte0 = [](uint16_t) { return uint8_t(2); };
    MatchLink.teamwins = [](uint16_t, int week) { return week == 18 ? 1 : 0; };
    EXPECT_EQ(STAT_gamescoreteam(1, 7, read), STAT_gamescore(1, read) + 6 + 10);
    EXPECT_EQ(STAT_gamescoreteam(1, 255, read), STAT_gamescore(1, read));
    // The terms would now sum to 4 - 80 + 3 + 9 + 6 = -58, which must come out as 0.
    values[SC_INTTHROWN] = 40;
    EXPECT_EQ(STAT_gamescore(1, read), 0);   // never below 0
}
