/*
 * Checks how a row is picked from a list of animation candidates, from the plain best match to the
 * choice rules bound to event numbers. The tests pack attribute bytes into a list, fill in a
 * request for the fixture's player and check the index that comes back, with -1 for no row.
 * ANIM_bestrow is called directly, the event rules through the function that ANIM_playerchoice
 * returns. Random state counts as much as the index: two tests compare the streams before and
 * after a choice to pin down which one it draws from. Some rules read the match situation instead
 * of the request, so their tests write it before each call.
 */
#include "presentation/gameanim.h"

#include "../match/bodies_fixture.h"
#include "engine/random.h"
#include "league/players.h"
#include "match/running.h"

#include <initializer_list>
#include <array>

namespace {

class AnimChoice : public BodiesTest {
protected:
    PlayerRec* player = nullptr;
    void SetUp() override {
        BodiesTest::SetUp();
        // The fixed seed starts each test from the same random state, so a failure repeats.
        RAND_init(10);
        ANIM_initchoice();
        // The x of 2 yards matters: the situation test puts the ball spot at 0 and at 5 yards, one
        // on each side of him.
        player = addplayer(0, 1, YARDS(2), 0);
    }
    // Rows by attribute bytes {a0, a1, a2, a3}.
    static AnimCandidates rows(std::initializer_list<std::array<uint8_t, 4>> attributes) {
        // The list starts zeroed, so rows get indexes from 0 in the order written, and the
        // expected values are those indexes. a0 goes in the lowest byte: {1, 2, 3, 0} becomes
        // 0x00030201.
        AnimCandidates list{};
        for (const auto& a : attributes)
            list.items[list.count++].value = uint32_t(a[0]) | uint32_t(a[1]) << 8 | uint32_t(a[2]) << 16 |
                                             uint32_t(a[3]) << 24;
        return list;
    }
    // Attributes left out are -1, which leaves them open, whereas 0 is a value to be matched.
    ActionParams params(int16_t r0, int16_t r1 = -1, int16_t r2 = -1, int16_t r3 = -1) {
        return ActionParams{player, 0, {r0, r1, r2, r3}};
    }
};

TEST_F(AnimChoice, BestRowMatchesAttributes) {
    struct Case {
        const char* what;
        std::array<int16_t, 4> r;
        int32_t expected;
    };
    // Rows 1 and 2 share their first two bytes, so {1, 2, 3, -1} is decided by the third: row 1
    // agrees on two attributes, row 2 on three.
    AnimCandidates list = rows({{0, 0, 0, 0}, {1, 2, 0, 0}, {1, 2, 3, 0}, {5, 2, 3, 4}});
    const Case cases[] = {
        {"one attribute", {5, -1, -1, -1}, 3},
        {"three of four beat two", {1, 2, 3, -1}, 2},
        {"all four", {5, 2, 3, 4}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ANIM_bestrow(&list, AnimRequest{player, {c.r[0], c.r[1], c.r[2], c.r[3]}}), c.expected);
    }
    AnimCandidates empty{};
    EXPECT_EQ(ANIM_bestrow(&empty, AnimRequest{player, {-1, -1, -1, -1}}), -1);
}

TEST_F(AnimChoice, AnyRequestTakesTheRowAfterTheFirstWonTie) {
    AnimCandidates list = rows({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}, {3, 0, 0, 0}, {4, 0, 0, 0}});
    for (uint32_t seed : {1u, 77u, 4096u, 123456u}) {
        SCOPED_TRACE(seed);
        RandStreams[ANIM_TIESTREAM] = seed;
        // The same draws made by hand: the first row whose tie draw is below 50 wins; none after it.
        int32_t expected = 0;
        uint32_t tiedraws = 0;
        // Row 0 leads without a draw, so the draws begin at row 1. The loop must stop at the first
        // win, since one draw more would leave the stream at a different value from the one the
        // choice is compared with.
        for (uint32_t i = 1; i < list.count; i++) {
            tiedraws++;
            if (RAND_range(ANIM_TIESTREAM, 100, RAND_HERE) < 50) {
                expected = int32_t(i);
                break;
            }
        }
        uint32_t after = RandStreams[ANIM_TIESTREAM];
        // Rewound so that ANIM_bestrow meets the same draws as the loop above. The stream 0
        // readings are taken only now, so that they measure the call alone.
        RandStreams[ANIM_TIESTREAM] = seed;
        uint32_t stream0 = RAND_drawcount();
        uint32_t word = RandStreams[0];
        EXPECT_EQ(ANIM_bestrow(&list, AnimRequest{player, {-1, -1, -1, -1}}), expected);
        EXPECT_EQ(RandStreams[ANIM_TIESTREAM], after) << tiedraws;
        // Besides its tie draws, a choice makes exactly one draw on stream 0, however many rows
        // tied, and leaves the resulting word in ANIM_randomcheck.
        EXPECT_EQ(RAND_drawcount(), stream0 + 1);
        EXPECT_NE(RandStreams[0], word);
        EXPECT_EQ(ANIM_randomcheck, RandStreams[0]);
    }
}

TEST_F(AnimChoice, EventRulesTieOnStreamZeroOnly) {
    // Rows that tie under each event's rule.
    struct Case {
        uint16_t event;
        AnimCandidates list;
        ActionParams request;
    };
    // For event 5 the request asks for direction 3, and the rows hold 2 and 4, each one step away.
    // The rows of events 7 and 22 are identical, and those of event 54 differ only in the last
    // byte.
    const Case cases[] = {
        {5, rows({{0, 0, 2, 0}, {0, 0, 4, 0}}), params(0, 0, 3)},
        {7, rows({{1, 0, 5, 0}, {1, 0, 5, 0}}), params(1, -1, 5)},
        {22, rows({{1, 1, 0, 0}, {1, 1, 0, 0}}), params(1, 1)},
        {54, rows({{1, 2, 0, 1}, {1, 2, 0, 3}}), params(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        uint32_t ties = RandStreams[ANIM_TIESTREAM];
        uint32_t draws = RAND_drawcount();
        // The case is const and the rule takes a pointer to a modifiable request, so it gets a
        // copy.
        ActionParams request = c.request;
        int32_t chosen = ANIM_playerchoice(c.event)(&c.list, &request);
        // Either row is a correct answer to a tie; what is pinned down is that the tie stream
        // stays put while the draw count rises.
        EXPECT_TRUE(chosen == 0 || chosen == 1) << chosen;
        EXPECT_EQ(RandStreams[ANIM_TIESTREAM], ties);
        EXPECT_GE(RAND_drawcount(), draws + 1);
    }
}

TEST_F(AnimChoice, DirectionTakesTheNearestClassOfItsType) {
    struct Case {
        const char* what;
        int16_t r0, type, direction;
        int32_t expected;
    };
    // Rows: {variant, type, direction}.
    AnimCandidates list = rows({{0, 0, 0, 0}, {0, 0, 4, 0}, {3, 1, 6, 0}, {1, 2, 2, 0}, {0, 3, 7, 0}});
    // Distance is counted round the circle: direction 7 is nearer to 0 than to 4, so row 0 wins.
    // For type 2 with variant 0 the only type 2 row has variant 1, so the choice moves on to type
    // 1 and accepts row 2 although its variant is 3. Asking for type 1 directly with variant 1
    // gets no such retry and finds nothing.
    const Case cases[] = {
        {"type 0 nearest of two", 0, 0, 5, 1},
        {"type 0 across the wrap", 0, 0, 7, 0},
        {"type 3 only its own rows", 0, 3, 2, 4},
        {"type 2 with its variant", 1, 2, 0, 3},
        {"type 2 falls back to type 1 and retries the variants", 0, 2, 6, 2},
        {"type 1 variant 1 does not retry", 1, 1, 6, -1},
        {"an unknown type", 0, 9, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ActionParams request = params(c.r0, c.type, c.direction);
        EXPECT_EQ(ANIM_playerchoice(5)(&list, &request), c.expected);
    }
}

TEST_F(AnimChoice, SituationRulesSetTheFirstAttribute) {
    // The rows differ only in the first attribute, which equals the row's index, so the index
    // returned shows the value the rule filled in for the open request.
    AnimCandidates list = rows({{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 0, 0, 0}});
    struct Case {
        const char* what;
        uint16_t event;
        int32_t spotx;
        bool carrier;
        int32_t expected;
    };
    const Case cases[] = {
        {"ball spot left of the player", 0, 0, false, 1},
        {"ball spot right of the player", 0, YARDS(5), false, 0},
        {"the offence player with the spot beyond him", 1, YARDS(5), false, 1},
        {"the focus player", 49, 0, true, 0},
        {"another player than the focus", 49, 0, false, 1},
        {"position: spot left", 47, 0, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ball.spotx = c.spotx;
        gamestate.ballcarrier = c.carrier ? player : nullptr;
        player->flags |= PLAYERFLAG_OFFENCE;
        ActionParams request = params(-1);
        EXPECT_EQ(ANIM_playerchoice(c.event)(&list, &request), c.expected);
    }
    // Keeps the pointer to this test's player from staying in the game state after the test.
    gamestate.ballcarrier = nullptr;
}

TEST_F(AnimChoice, WeightedStandsShowFatigueOnlyOnTheThirdPlayInARow) {
    // Rows {a0 anybody else, a1 either ball, a2 the tiredness class, a3 weight 0: no tie is won}.
    AnimCandidates list = rows({{1, 2, 3, 5}, {1, 2, 0, 5}, {1, 2, 2, 5}, {1, 2, 1, 5}});
    TeamRecord& team = *TEAM_data(0);
    // The cases write through a reference into the team's own record, so a full copy is kept and
    // put back at the end.
    const TeamRecord kept = team;
    struct Case {
        const char* what;
        int16_t rosterslot;
        uint8_t plays, fatigue;
        int16_t down;
        int32_t expected;
    };
    // The third byte of the expected row gives the class: above 33 is class 0 (row 1), 20 to 33
    // class 2 (row 2), 2 to 19 class 1 (row 3), and 1 counts as fresh, class 3 (row 0). The pairs
    // 34/33, 20/19 and 2/1 sit on either side of each limit.
    const Case cases[] = {
        {"second play in a row: stands fresh", 7, 2, 50, 1, 0},
        {"third play, fatigue above 33", 7, 3, 50, 1, 1},
        {"third play, fatigue 34", 7, 3, 34, 2, 1},
        {"third play, fatigue 33", 7, 3, 33, 2, 2},
        {"third play, fatigue 20", 7, 3, 20, 3, 2},
        {"third play, fatigue 19", 7, 3, 19, 3, 3},
        {"third play, fatigue 2", 7, 3, 2, 4, 3},
        {"third play, fatigue 1", 7, 3, 1, 4, 0},
        {"a try counts no fatigue", 7, 3, 90, DOWN_TRY, 0},
        {"no roster slot on the field", -1, 3, 90, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The player's state is reached through this entry. With -1 the fatigue of 90 is still
        // written to roster slot 7, but he no longer points there and stands fresh.
        team.onfield[player->slot] = c.rosterslot;
        team.playerstate[7][PLAYERSTATE_PLAYS] = c.plays;
        team.playerstate[7][PLAYERSTATE_FATIGUE] = c.fatigue;
        gamestate.down = c.down;
        ActionParams request = params(-1);
        EXPECT_EQ(ANIM_playerchoice(54)(&list, &request), c.expected);
    }
    team = kept;
}

}  // namespace
