/*
 * Drives the play statistics from hand-built event logs through to the stored team record.
 * STAT_afterplay walks the events and fills a per-play log and team buffer, STAT_commitplay moves
 * these into the game totals, and STAT_clearplay empties them. Further tests cover milestones,
 * passer rating, records, the record's byte layout and the result messages sent on the way.
 * Events, down, flags and line of scrimmage come from linkfix variables and the rest from
 * MatchLink hooks, so both must be in place before the walk starts. Spots are in sixteenths of a
 * yard from midfield, with the goal lines at 800 and -800.
 */
#include "league/gamestats.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "league/drives.h"
#include "league/matchlink.h"
#include "league/players.h"
#include "matchlink_fixture.h"

using linkfix::ev;

namespace {

using Key = std::tuple<int, int, int>;  // side, slot, category

// Folds both teams' play logs into one total per side, slot and category, so a test can compare a
// whole play at once and need not know the order in which entries were filed.
std::map<Key, int32_t> logsums()
{
    std::map<Key, int32_t> sums;
    for (int side = 0; side < 2; side++) {
        const TeamRecord* t = TEAM_data(side);
        for (int i = 0; i < t->playlogcount; i++) {
            const uint8_t* e = t->playlog[i];
            // A voided entry keeps its place in the log and is still counted in playlogcount, so
            // it has to be stepped over here.
            if (e[1] == STATENTRY_VOID)
                continue;
            // The value is stored low byte first. The cast to int16_t restores the sign: bytes F9
            // FF read as -7, not 65529.
            int32_t value = int16_t(uint16_t(e[2] | e[3] << 8));
            int category = e[1];
            // The right side of the assignment below is evaluated before sums[key] on the left
            // creates the key. The first value of a longest category is therefore added to 0 and
            // not compared with it, which keeps a longest run of -7 at -7.
            Key key{side, e[0], category};
            // The longest categories hold the largest value; all others add.
            sums[key] = category >= SC_LONGFG && sums.count(key) ? std::max(sums[key], value) : sums[key] + value;
        }
    }
    return sums;
}

// Answers of the xoffset and blockerof hooks, at file scope because the hooks capture nothing. A
// blocker of -1 means nobody is assigned, which leaves the choice of the blamed lineman to xoff.
int32_t xoff = 0;
int blocker = -1;

}  // namespace

// Gives the walk a minimal match: one formation row, no touchback, no assigned blocker and five
// linemen. The tests change only the answers they are about.
class GameStatsTest : public MatchLinkTest {
protected:
    void SetUp() override
    {
        MatchLinkTest::SetUp();
        STAT_clearplay();
        STAT_clearnote();
        xoff = 0;
        blocker = -1;
        // With row 0 for every query, the offrows entries written below are the ones that decide
        // who counts as the quarterback.
        MatchLink.formationrow = [](int) { return 0; };
        MatchLink.touchback = [] { return int8_t(0); };
        MatchLink.xoffset = [](int, int) { return xoff; };
        MatchLink.blockerof = [](int, int) { return blocker; };
        // Linemen: centre on slot 0 of the line, guards 1 and 2, tackles 3 and 4 (left negative).
        MatchLink.linemanslot = [](int, int place) { return place == 0 ? 5 : place == 1 ? 6 : place == -1 ? 7 : place == 2 ? 8 : 9; };
        // Formation row 0: slot 0 lines up at quarterback, slot 4 at halfback.
        TEAM_game0()->offrows[0][0] = 0;
        TEAM_game0()->offrows[0][4] = 1;
    }
};

// Each row is one hand-built play log and the per-play entries it must leave (every other entry
// is a fault).
TEST_F(GameStatsTest, WalkCreditsEachPlayFromItsEventLog)
{
    // One play, its setting and its expected result. A down of -1 is a kickoff and 0 a try after a
    // touchdown. The 0x40 flag does not settle the kind of play by itself: a sack and a run by the
    // halfback both carry it below.
    struct Case {
        const char* name;
        int16_t down;
        uint32_t flags;
        std::vector<StatEvent> log;
        // Where the ball ends up, in the direction of the side that has it then. After event 32
        // the direction is turned, so a punt from 0 that ends at -600 went 600 units downfield, or
        // 37.5 yards, filed as 38.
        int32_t finalspot;
        int32_t xoffset;
        std::map<Key, int32_t> expected;
        std::map<int, int32_t> team0;   // per-play team buffer of side 0
    };
    // Returns are measured from the catch. An interception at 160 becomes -160 once the direction
    // turns, so ending at 80 gives 240 / 16 = 15 yards. For the lost lineman's battle, an offset
    // of 40 picks place 1, slot 6, and -100 picks place -2, slot 9.
    const std::vector<Case> cases = {
        {"punt downed between the 20 and the goal line", 4, 0,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 9), ev(9, -16, 0, 9), ev(32), ev(11, -600), ev(2)}, -600, 0,
         {{{0, 9, SC_PUNTS}, 1}, {{0, 9, SC_PUNTYARDS}, 38}, {{0, 9, SC_LONGPUNT}, 38}, {{0, 9, SC_INSIDE20}, 1}},
         {}},
        {"punt dead in the end zone is a touchback", 4, 0,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 9), ev(9, -16, 0, 9), ev(32), ev(11, -820), ev(2)}, -820, 0,
         {{{0, 9, SC_PUNTS}, 1}, {{0, 9, SC_PUNTYARDS}, 51}, {{0, 9, SC_LONGPUNT}, 51}, {{0, 9, SC_TOUCHBACKS}, 1}},
         {}},
        {"completion then fumble: yards to the fumble spot", 1, 0x40,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 0), ev(5, -80, 0, 0), ev(6, 160, 0, 3), ev(19, 320, 0, 3, 0),
          ev(20, 330, 1, 6, 1), ev(2)}, 330, 0,
         {{{0, 0, SC_ATTEMPTS}, 1}, {{0, 0, SC_COMPLETIONS}, 1}, {{0, 0, SC_PASSYARDS}, 20}, {{0, 0, SC_LONGPASS}, 20},
          {{0, 3, SC_RECEPTIONS}, 1}, {{0, 3, SC_RECYARDS}, 20}, {{0, 3, SC_LONGREC}, 20}, {{0, 3, SC_FUMBLES}, 1},
          {{1, 6, SC_FUMBLESRECOVERED}, 1}},
         {{TC_PASSYARDS, 20}, {TC_YARDS, 20}, {TC_ALLYARDS, 20}, {TC_TURNOVERS, 1}}},
        {"quarterback tackled behind the line: a sack charged to the right guard", 2, 0x40,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 0), ev(30, -112, 1, 7), ev(2)}, -112, 40,
         {{{1, 7, SC_TACKLES}, 1}, {{1, 7, SC_SACKS}, 1}, {{0, 0, SC_SACKED}, 1}, {{0, 6, SC_SACKSALLOWED}, 1}},
         {{TC_PASSYARDS, -7}, {TC_YARDS, -7}, {TC_ALLYARDS, -7}}},
        {"sack on the left beyond the guards goes to the left tackle", 2, 0x40,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 0), ev(30, -112, 1, 7), ev(2)}, -112, -100,
         {{{1, 7, SC_TACKLES}, 1}, {{1, 7, SC_SACKS}, 1}, {{0, 0, SC_SACKED}, 1}, {{0, 9, SC_SACKSALLOWED}, 1}},
         {{TC_PASSYARDS, -7}, {TC_YARDS, -7}, {TC_ALLYARDS, -7}}},
        {"snap receiver not at quarterback tackled behind the line: a run", 2, 0x40,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 4), ev(30, -112, 1, 7), ev(2)}, -112, 0,
         {{{1, 7, SC_TACKLES}, 1}, {{0, 4, SC_RUSHES}, 1}, {{0, 4, SC_RUSHYARDS}, -7}, {{0, 4, SC_LONGRUN}, -7}},
         {{TC_RUSHYARDS, -7}, {TC_YARDS, -7}, {TC_ALLYARDS, -7}}},
        {"two-point run leaves no player statistics", 0, 0,
         {ev(3, 48, 0, 5), ev(4, 48, 0, 4), ev(8, 40, 0, 4), ev(2)}, 800, 0, {}, {}},
        {"rushing touchdown after a pitch", 1, 0,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 0), ev(8, -32, 0, 4), ev(2)}, 800, 0,
         {{{0, 4, SC_RUSHES}, 1}, {{0, 4, SC_RUSHYARDS}, 50}, {{0, 4, SC_LONGRUN}, 50}, {{0, 4, SC_RUSHTD}, 1}},
         {{TC_RUSHYARDS, 50}, {TC_YARDS, 50}, {TC_ALLYARDS, 50}}},
        {"interception returned from where it was caught: passer charged, interceptor credited after the flip",
         1, 0x40,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 0), ev(5, -80, 0, 0), ev(21, 160, 1, 9), ev(32), ev(2)}, 80, 0,
         {{{0, 0, SC_ATTEMPTS}, 1}, {{0, 0, SC_INTTHROWN}, 1}, {{1, 9, SC_INTERCEPTIONS}, 1},
          {{1, 9, SC_INTYARDS}, 15}, {{1, 9, SC_INTYARDSALL}, 15}},
         {{TC_TURNOVERS, 1}}},
        {"interception at the goal line downed where it was caught: no return", 2, 0x40,
         {ev(3, 560, 0, 5), ev(4, 540, 0, 0), ev(5, 500, 0, 0), ev(21, 795, 1, 6), ev(32), ev(30, -798, 0, 3), ev(2)},
         -798, 0,
         {{{0, 0, SC_ATTEMPTS}, 1}, {{0, 0, SC_INTTHROWN}, 1}, {{0, 3, SC_TACKLES}, 1}, {{1, 6, SC_INTERCEPTIONS}, 1},
          {{1, 6, SC_INTYARDS}, 0}, {{1, 6, SC_INTYARDSALL}, 0}},
         {{TC_TURNOVERS, 1}}},
        {"punt caught inside the 20 and returned: the punt counts downfield", 4, 0,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 9), ev(9, -16, 0, 9), ev(32), ev(10, -600, 1, 2), ev(30, -400, 0, 4), ev(2)},
         -400, 0,
         {{{0, 9, SC_PUNTS}, 1}, {{0, 9, SC_PUNTYARDS}, 38}, {{0, 9, SC_LONGPUNT}, 38}, {{0, 9, SC_INSIDE20}, 1},
          {{0, 4, SC_TACKLES}, 1}, {{1, 2, SC_PUNTRETURNS}, 1}, {{1, 2, SC_PRYARDS}, 13}, {{1, 2, SC_LONGPR}, 13}},
         {}},
        {"kickoff returned from where it was caught", -1, 0,
         {ev(3, 320, 0, 0), ev(13, 320, 1, 0), ev(14, -746, 0, 0), ev(30, -484, 1, 5), ev(2)}, -484, 0,
         {{{0, 0, SC_KICKRETURNS}, 1}, {{0, 0, SC_KRYARDS}, 16}, {{0, 0, SC_LONGKR}, 16}, {{1, 5, SC_TACKLES}, 1}},
         {{TC_ALLYARDS, 16}}},
        {"yards round half a yard away from zero", 1, 0,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 4), ev(2)}, 56, 0,
         {{{0, 4, SC_RUSHES}, 1}, {{0, 4, SC_RUSHYARDS}, 4}, {{0, 4, SC_LONGRUN}, 4}},
         {{TC_RUSHYARDS, 4}, {TC_YARDS, 4}, {TC_ALLYARDS, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and team buffer grow until cleared, so without this a row would also see the
        // entries of the rows before it.
        STAT_clearplay();
        linkfix::events = c.log;
        linkfix::down = c.down;
        linkfix::playflags = c.flags;
        xoff = c.xoffset;
        // The first argument is the index of the last event, not the number of events.
        STAT_afterplay(int(c.log.size()) - 1, c.finalspot);
        // Comparing whole maps also catches entries of value 0. The interception without a return
        // must still file its yardage as 0, and a missing entry would not equal it.
        EXPECT_EQ(logsums(), c.expected);
        // Only side 0's team buffer is compared; what side 1 gains, such as a punt return, shows
        // in the player entries alone.
        for (int k = 0; k < TEAMSTAT_CATEGORIES; k++) {
            auto it = c.team0.find(k);
            EXPECT_EQ(TEAM_game0()->playbuffer[k], it == c.team0.end() ? 0 : it->second) << "team category " << k;
        }
    }
}

TEST_F(GameStatsTest, SackAllowedGoesToTheSackersAssignedBlockerFirst)
{
    // An offset of 0 would otherwise pick the centre, slot 5. Naming slot 2 as the blocker shows
    // that the assignment is asked for before the position.
    blocker = 2;
    xoff = 0;
    linkfix::events = {ev(3, 0, 0, 5), ev(4, 0, 0, 0), ev(30, -48, 1, 7), ev(2)};
    linkfix::playflags = 0x40;
    STAT_afterplay(3, -48);
    auto sums = logsums();
    EXPECT_EQ(sums[Key(0, 2, SC_SACKSALLOWED)], 1);
    // count is used because sums[key] would insert the missing key and return 0, which cannot tell
    // no entry from an entry of value 0.
    EXPECT_EQ(sums.count(Key(0, 5, SC_SACKSALLOWED)), 0u);
}

TEST_F(GameStatsTest, ReviewStopsTheWalkAtOutOfBounds)
{
    static uint8_t review = 1;
    MatchLink.reviewkind = [] { return review; };
    // The log goes on after the out-of-bounds event 24 with a tackle at 200. The index passed
    // below still covers it, so the walk itself has to stop. The run then ends at 80, which is 5
    // yards.
    linkfix::events = {ev(3, 0, 0, 5), ev(4, 0, 0, 4), ev(24, 80, 0, 4), ev(30, 200, 1, 3), ev(2)};
    STAT_afterplay(4, 80);
    auto sums = logsums();
    EXPECT_EQ(sums.count(Key(1, 3, SC_TACKLES)), 0u);   // the tackle after the stop is not read
    EXPECT_EQ(sums[Key(0, 4, SC_RUSHYARDS)], 5);
}

TEST_F(GameStatsTest, EntriesAreRefusedOutsideTheirRangesAndOnTries)
{
    // Category 54 and slot 11 lie outside what the log accepts. The calls must return without
    // filing anything, as must the team categories in the loop.
    STAT_add(0, 1, 54, 5);
    STAT_add(0, 11, SC_TACKLES, 1);
    for (int c : {23, 26, 27, 33, -1})
        STAT_addteamcat(0, c, 9);
    EXPECT_EQ(TEAM_game0()->playlogcount, 0);
    for (int k = 0; k < TEAMSTAT_CATEGORIES; k++)
        EXPECT_EQ(TEAM_game0()->playbuffer[k], 0);
    EXPECT_EQ(TEAM_game0()->counters[0], 0);   // nothing written past the buffer

    // On a try only the try's own categories count. The rushing yards are dropped and SC_TRYMADE
    // is kept, which leaves one log entry, and the team buffer follows the same rule.
    linkfix::down = 0;
    STAT_add(0, 1, SC_RUSHYARDS, 3);
    STAT_add(0, 1, SC_TRYMADE, 1);
    STAT_addteamcat(0, TC_YARDS, 3);
    STAT_addteamcat(0, TC_TWOATT, 1);
    EXPECT_EQ(TEAM_game0()->playlogcount, 1);
    EXPECT_EQ(TEAM_game0()->playbuffer[TC_YARDS], 0);
    EXPECT_EQ(TEAM_game0()->playbuffer[TC_TWOATT], 1);

    // With the entry left from the try this makes 41 requests. The log must stop at its capacity
    // and drop the rest without a wrap or an overrun.
    linkfix::down = 1;
    for (int i = 0; i < 40; i++)
        STAT_add(0, 1, SC_TACKLES, 1);
    EXPECT_EQ(TEAM_game0()->playlogcount, PLAYLOG_ENTRIES);
}

// Pass attempts by target zone: a byte per zone and team, zones 0..5 only, gone with the game's
// statistics.
TEST_F(GameStatsTest, PassZonesCountPerTeam)
{
    struct Case {
        int side, zone;
        // The counts build up from case to case, so the order of the table matters: side 0 reaches
        // 2 in zone 3 while side 1 starts its own count at 1.
        int counted;   // the zone's count afterwards, -1 when nothing may change
    };
    const Case cases[] = {{0, 3, 1}, {0, 3, 2}, {1, 3, 1}, {0, 5, 1}, {0, 0, 1}, {0, 6, -1}, {0, -1, -1}, {2, 1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side << " zone " << c.zone);
        // A copy of all twelve counters taken before the call shows whether it touched any but the
        // one named.
        uint8_t before[2][6];
        for (int side = 0; side < 2; side++)
            std::memcpy(before[side], TEAM_data(side)->counters, 6);
        STAT_incteam(c.side, c.zone);
        for (int side = 0; side < 2; side++)
            for (int zone = 0; zone < 6; zone++) {
                // For a zone or side out of range this is false everywhere, so each counter must
                // equal its old value and the -1 is never compared.
                bool named = side == c.side && zone == c.zone;
                EXPECT_EQ(STAT_teamcounter(side, zone), named ? c.counted : before[side][zone]);
            }
    }
    // Reading out of range gives 0, just as counting out of range does nothing.
    EXPECT_EQ(STAT_teamcounter(0, 6), 0);
    TEAM_game0()->counters[4] = 255;
    STAT_incteam(0, 4);
    EXPECT_EQ(STAT_teamcounter(0, 4), 0) << "a byte wraps";
    STAT_clearplayers();
    for (int zone = 0; zone < 6; zone++)
        EXPECT_EQ(STAT_teamcounter(0, zone), 0);
}

TEST_F(GameStatsTest, CommitAddsSumsKeepsLongestAndDropsUnfilledPlaces)
{
    TeamRecord& t = *TEAM_game0();
    t.onfield[3] = -1;   // nobody fills this place after an injury
    // The first play's 12 must not lower this 30, while the second play's 40 must replace it.
    // Plain yards add instead, 12 + 40 = 52.
    t.stats[2][SC_LONGRUN] = 30;
    STAT_add(0, 2, SC_RUSHYARDS, 12);
    STAT_add(0, 2, SC_LONGRUN, 12);
    STAT_add(0, 2, SC_INTYARDSALL, 7);
    STAT_add(0, 3, SC_TACKLES, 1);
    // Written into the log by hand, because STAT_add refuses a slot this large. The commit has to
    // check the slot itself before using it as an index.
    t.playlog[t.playlogcount][0] = 200;   // a slot no place has
    t.playlog[t.playlogcount++][1] = SC_TACKLES;
    STAT_addteamcat(0, TC_RUSHYARDS, 12);
    STAT_commitplay();
    STAT_add(0, 2, SC_RUSHYARDS, 40);
    STAT_add(0, 2, SC_LONGRUN, 40);
    STAT_add(0, 2, SC_INTYARDSALL, 9);
    STAT_commitplay();
    EXPECT_EQ(t.stats[2][SC_RUSHYARDS], 52);
    EXPECT_EQ(t.stats[2][SC_LONGRUN], 40);
    EXPECT_EQ(t.stats[2][SC_INTYARDSALL], 16);   // category 26 adds within a game
    // Two commits in the same game still count as one game played, and the row of the unfilled
    // place gets none.
    EXPECT_EQ(t.stats[2][SC_GAMES], 1);
    EXPECT_EQ(t.stats[3][SC_GAMES], 0);
    EXPECT_EQ(t.teamtotals[TC_RUSHYARDS], 12);
    // The commit empties the log and the buffer. If it left them, the next commit would add the
    // same play a second time.
    EXPECT_EQ(t.playlogcount, 0);
    EXPECT_EQ(t.playbuffer[TC_RUSHYARDS], 0);
}

TEST_F(GameStatsTest, TeamRushingYardsEqualThePlayersAfterARunOfPlays)
{
    // Yards are rounded play by play: 4, -3, 50, 0, 11 and -1, together 61. Players and team must
    // round in the same way, or their totals drift apart over a game.
    const int32_t finals[] = {56, -40, 800, 0, 170, -8};
    const int runners[] = {4, 4, 1, 2, 4, 1};
    for (int i = 0; i < 6; i++) {
        STAT_clearplay();
        linkfix::events = {ev(3, 0, 0, 5), ev(4, 0, 0, 0), ev(8, -16, 0, runners[i]), ev(30, int16_t(finals[i]), 1, 3), ev(2)};
        STAT_afterplay(4, finals[i]);
        STAT_commitplay();
    }
    int32_t players = 0;
    for (int row = 0; row < ROSTER_SLOTS; row++)
        players += TEAM_game0()->stats[row][SC_RUSHYARDS];
    EXPECT_EQ(TEAM_game0()->teamtotals[TC_RUSHYARDS], players);
    // Keeps the test from passing because nothing was recorded on either side.
    EXPECT_NE(players, 0);
}

TEST_F(GameStatsTest, LowestMilestoneRuleOfThePlayWins)
{
    // Passer past 300 yards is rule 0, receiver past 30 is rule 10: either order notes rule 0.
    for (bool passerfirst : {true, false}) {
        // The note holds the best rule so far, so it must be emptied before each order is tried.
        STAT_clearnote();
        if (passerfirst)
            STAT_milestone(0, 0, SC_PASSYARDS, 290, 20);
        STAT_milestone(0, 3, SC_RECYARDS, 20, 20);
        if (!passerfirst)
            STAT_milestone(0, 0, SC_PASSYARDS, 290, 20);
        EXPECT_EQ(STAT_note().kind, 1);
        EXPECT_EQ(STAT_note().rule, 0);
        EXPECT_EQ(STAT_note().row, 0);
        EXPECT_EQ(STAT_note().code, 1);
    }
    // The arguments are the total before the play and the play's own value. A crossing rule needs
    // both: 290 and 20 pass 300, but 300 and 10 start beyond it.
    struct Case {
        int category;
        int32_t before, value;
        int rule;   // -1: none fires
    } cases[] = {
        {SC_PASSYARDS, 300, 10, -1},   // already past 300 and 50: kind 0 fires only on crossing
        {SC_TACKLES, 3, 1, 8},                 // 4 tackles (kind 0)
        {SC_INTERCEPTIONS, 0, 1, 18},          // kind 1: total reaches 1
        {SC_SACKS, 0, 2, -1},                  // kind 2 needs an earlier value; kind 0 at 3 not reached
        {SC_SACKS, 2, 2, 6},                   // 2 -> 4 crosses a multiple of 4
        {SC_KRYARDS, 0, 31, 36},               // kind 3: one return of 31
        {SC_KRYARDS, 40, 30, -1},
    };
    // In the last row the total reaches 70, yet nothing fires, because the rule looks at the
    // single return and 30 falls short of 31.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.category);
        STAT_clearnote();
        STAT_milestone(1, 5, c.category, c.before, c.value);
        if (c.rule < 0)
            EXPECT_EQ(STAT_note().kind, 0);
        else
            EXPECT_EQ(int(STAT_note().rule), c.rule);
    }
}

TEST_F(GameStatsTest, PasserRating)
{
    // The rating is packed with whole points in the upper sixteen bits and tenths in the lower.
    // The last row's terms are 1.5, 1.125, 0.667 and 1.542; their sum times 100 / 6 is 80.56, cut
    // to 80.5 and not rounded. No attempts must give 0 and not divide by zero.
    struct Case {
        int32_t a, c, y, t, i;
        uint32_t rating;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {20, 20, 500, 8, 0, 158u << 16 | 3},   // every term at its cap of 2.375
        {10, 0, 0, 0, 10, 0},                  // every term at 0
        {30, 18, 225, 1, 1, 80u << 16 | 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(STAT_rating(c.a, c.c, c.y, c.t, c.i), c.rating) << c.a << " " << c.c;
}

namespace {
uint8_t arec[476];
int newrecords;
int newrecordside = -1;
bool network;
int profiles = 1;
}  // namespace

TEST_F(GameStatsTest, RecordChecks)
{
    std::memset(arec, 0, sizeof arec);
    // The old mark to beat. The first call below offers the same 71, and a record has to be
    // strictly greater.
    arec[182] = 71;   // record 0: longest completion 71
    // Six bytes, so that the terminator is copied along with the name.
    std::memcpy(TEAM_game1()->players[4].name, "SMITH", 6);
    TEAM_game1()->players[4].jersey = 88;
    newrecords = 0;
    network = false;
    profiles = 1;
    MatchLink.recordsblock = [] { return static_cast<uint8_t*>(arec); };
    MatchLink.networksession = [] { return network; };
    MatchLink.activeprofiles = [] { return profiles; };
    MatchLink.newrecord = [](int, int side, int32_t, const char*) {
        newrecords++;
        newrecordside = side;
    };

    STAT_checkrecord(0, 71, 1, 4, 0);   // a tie is no record
    EXPECT_EQ(newrecords, 0);
    // From here the value would beat the record, so the refusal can only come from the network
    // session and, after it, from having no active profile.
    network = true;
    STAT_checkrecord(0, 80, 1, 4, 0);
    EXPECT_EQ(newrecords, 0);
    network = false;
    profiles = 0;
    STAT_checkrecord(0, 80, 1, 4, 0);
    EXPECT_EQ(newrecords, 0);
    profiles = 1;
    // This also proves that the refused calls stored nothing: had one of them written 80, this
    // call would only tie and the count would stay 0.
    STAT_checkrecord(0, 80, 1, 4, 0);
    EXPECT_EQ(newrecords, 1);
    EXPECT_EQ(newrecordside, 1) << "the record card's side is the holder's";
    EXPECT_EQ(arec[182], 80);
    EXPECT_STREQ(reinterpret_cast<const char*>(arec + 0), "CPU");
    EXPECT_STREQ(reinterpret_cast<const char*>(arec + 280), "SMITH");
    EXPECT_EQ(arec[462], 88);
    EXPECT_EQ(arec[266], 4);

    // Without a block there is nowhere to read the old mark from. 200 would beat 80, so an
    // unchanged count shows the check gave up early.
    MatchLink.recordsblock = [] { return static_cast<uint8_t*>(nullptr); };
    STAT_checkrecord(0, 200, 1, 4, 0);   // no block attached: nothing
    EXPECT_EQ(newrecords, 1);
}

TEST_F(GameStatsTest, GameLinesAndThePlayLogReachTheTeamRecordsBytes)
{
    STAT_add(1, 2, SC_RUSHYARDS, -3);
    // Only the rushing yards are committed. The tackle and the turnover added afterwards stay in
    // the per-play log and buffer, so one set of bytes shows both the game lines and a play in
    // progress.
    STAT_commitplay();
    STAT_add(1, 4, SC_TACKLES, 1);
    STAT_addteamcat(1, TC_TURNOVERS, 1);
    static uint8_t bytes[TEAM_RECORDSIZE];
    TEAM_recordtobytes(*TEAM_game1(), std::span<uint8_t, TEAM_RECORDSIZE>(bytes));
    auto le16 = [](uint32_t at) { return int16_t(uint16_t(bytes[at] | bytes[at + 1] << 8)); };
    // Game lines are 16-bit values, one row of STAT_CATEGORIES per player, so the index is row
    // times width plus category, doubled for bytes. The play log further on has a 16-bit count
    // followed by four-byte entries.
    EXPECT_EQ(le16(6076 + 2 * (2 * STAT_CATEGORIES + SC_RUSHYARDS)), -3);
    EXPECT_EQ(le16(6076 + 2 * (2 * STAT_CATEGORIES + SC_GAMES)), 1);
    EXPECT_EQ(le16(12016), 1);                       // one entry in the log
    EXPECT_EQ(bytes[12018], 4);                      // its slot
    EXPECT_EQ(bytes[12019], SC_TACKLES);             // its category
    EXPECT_EQ(le16(12020), 1);
    EXPECT_EQ(le16(12184 + 2 * TC_TURNOVERS), 1);    // per-play team buffer
}

// A run in practice with the practice flag reports where the carrier really is (capped at the goal
// line) against the ball spot, with no players named; anywhere else the run's gain (in sixteenths,
// as the result box reads it) with the carrier and the tackler.
TEST_F(GameStatsTest, APracticeRunReportsTheCarriersOwnSpot)
{
    // What the resultmessage hook received. Players are a roster row with 0x80 added for side 1,
    // and 255 stands for nobody.
    struct Message {
        int kind;
        int32_t value;
        int first, second;
    };
    static std::vector<Message> sent;
    static uint16_t mode;
    static bool flag;
    static int32_t carriery;
    MatchLink.resultmessage = [](int kind, int32_t value, int first, int second) {
        sent.push_back({kind, value, first, second});
    };
    MatchLink.gamemode = [] { return mode; };
    MatchLink.practiceflag = [] { return flag; };
    MatchLink.carriery = [] { return carriery; };
    struct Case {
        const char* what;
        uint16_t mode;
        bool flag;
        int32_t carriery;
        Message expected;
    };
    // The ball spot is 16. The carrier at 70 reports 54, and at 830 he is held to 800 and reports
    // 784. The ordinary gain comes from the event log, 64 - 16 = 48, or three yards. The last row
    // shows that the flag has no effect outside practice.
    const Case cases[] = {
        {"practice with the flag", 13, true, 70, {1, 70 - 16, 255, 255}},
        {"practice, carried past the goal line", 13, true, 830, {1, 800 - 16, 255, 255}},
        {"practice without the flag", 13, false, 70, {1, 48, 4, 0x80 + 7}},
        {"a match", 0, true, 70, {1, 48, 4, 0x80 + 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mode = c.mode;
        flag = c.flag;
        carriery = c.carriery;
        sent.clear();
        STAT_clearplay();
        // Sixteen units above sixteen fraction bits. It has to agree with the spot of 16 in the
        // snap events below.
        linkfix::los16 = 16 << 16;   // the ball spot a yard up the field
        linkfix::events = {ev(3, 16, 0, 5), ev(4, 16, 0, 4), ev(30, 64, 1, 7), ev(2)};
        linkfix::down = 1;
        linkfix::playflags = 0x40;
        STAT_afterplay(3, 64);
        // Looks for the run message by kind, since the walk may send others. The check that
        // follows must stop the test before a missing one is dereferenced.
        auto run = std::find_if(sent.begin(), sent.end(), [](const Message& m) { return m.kind == 1; });
        ASSERT_NE(run, sent.end());
        EXPECT_EQ(run->value, c.expected.value);
        EXPECT_EQ(run->first, c.expected.first);
        EXPECT_EQ(run->second, c.expected.second);
    }
    // This variable is not part of the fixture object, so the moved ball spot is taken back here.
    linkfix::los16 = 0;
}

// Every result the walk offers names the players its sentence needs (runner and tackler, passer
// and receiver, sacker and quarterback, kicker and returner ...) as player bytes (roster row, 0x80
// for side 1), and gives gains and returns in sixteenths, kick lengths in yards.
TEST_F(GameStatsTest, ResultOffersNameTheirPlayers)
{
    struct Offer {
        int kind;
        int32_t value;
        int first, second;
        bool operator==(const Offer&) const = default;
    };
    static std::vector<Offer> sent;
    MatchLink.resultmessage = [](int kind, int32_t value, int first, int second) {
        sent.push_back({kind, value, first, second});
    };
    // NONE marks a role nobody filled, and V is the side bit, written as V + 0 where the player is
    // row 0 of side 1.
    constexpr int NONE = 255, V = 0x80;
    struct Case {
        const char* name;
        int16_t down;
        uint32_t flags;
        std::vector<StatEvent> log;
        int32_t finalspot;
        std::vector<Offer> offers;
    };
    // Kicks offer two messages, first the length in yards and then the return in sixteenths. From
    // 320 to -746 is 1066 units, or 67 yards, and the run back to -484 is 262. A fair catch or a
    // downed punt sends 0x7fff in place of a return.
    const std::vector<Case> cases = {
        {"kickoff returned: the kicker, then the return and the returner", -1, 0,
         {ev(3, 320, 0, 0), ev(13, 320, 1, 0), ev(14, -746, 0, 2), ev(30, -484, 1, 5), ev(2)}, -484,
         {{14, 67, V + 0, 2}, {14, 262, V + 0, 2}}},
        {"kickoff fair catch", -1, 0,
         {ev(3, 320, 0, 0), ev(13, 320, 1, 0), ev(14, -746, 0, 2), ev(22, -746, 0, 2), ev(2)}, -746,
         {{14, 67, V + 0, 2}, {14, 0x7fff, V + 0, 2}}},
        {"punt caught and returned", 4, 0,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 9), ev(9, -16, 0, 9), ev(32), ev(10, -600, 1, 2), ev(30, -400, 0, 4), ev(2)},
         -400, {{13, 38, 9, V + 2}, {13, 200, 9, V + 2}}},
        {"punt downed without a player", 4, 0,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 9), ev(9, -16, 0, 9), ev(32), ev(11, -600), ev(2)}, -600,
         {{13, 38, 9, NONE}, {13, 0x7fff, 9, NONE}}},
        {"run stopped by a tackler", 1, 0, {ev(3, 0, 0, 5), ev(4, 0, 0, 4), ev(30, 72, 1, 7), ev(2)}, 72,
         {{1, 72, 4, V + 7}}},
        {"completion: the passer, then the receiver", 1, 0x40,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 0), ev(5, -80, 0, 0), ev(6, 160, 0, 3), ev(2)}, 200, {{2, 200, 0, 3}}},
        {"incomplete pass", 2, 0x40, {ev(3, 0, 0, 5), ev(4, 0, 0, 0), ev(5, -80, 0, 0), ev(23, 0), ev(2)}, 0,
         {{9, 0, 0, NONE}}},
        {"sack: the sacker, then the quarterback, and the loss", 2, 0x40,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 0), ev(30, -112, 1, 7), ev(2)}, -112, {{3, 0, V + 7, 0}, {1, -112, NONE, NONE}}},
        {"interception returned", 1, 0x40,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 0), ev(5, -80, 0, 0), ev(21, 160, 1, 9), ev(32), ev(2)}, 80,
         {{4, 0, V + 9, 0}, {1, 240, V + 9, NONE}}},
        {"fumble: the fumbler, then the recoverer", 1, 0x40,
         {ev(3, 0, 0, 5), ev(4, 0, 0, 0), ev(5, -80, 0, 0), ev(6, 160, 0, 3), ev(19, 320, 0, 3, 0),
          ev(20, 330, 1, 6, 1), ev(2)}, 330, {{18, 0, 3, V + 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sent.clear();
        STAT_clearplay();
        linkfix::events = c.log;
        linkfix::down = c.down;
        linkfix::playflags = c.flags;
        STAT_afterplay(int(c.log.size()) - 1, c.finalspot);
        // The sizes must match before the loop indexes both lists. The comparison is by position,
        // so the order of the messages is checked as well.
        ASSERT_EQ(sent.size(), c.offers.size());
        for (size_t i = 0; i < sent.size(); i++) {
            EXPECT_EQ(sent[i].kind, c.offers[i].kind) << i;
            EXPECT_EQ(sent[i].value, c.offers[i].value) << i;
            EXPECT_EQ(sent[i].first, c.offers[i].first) << i;
            EXPECT_EQ(sent[i].second, c.offers[i].second) << i;
        }
    }
}
