#include "presentation/celebration.h"

#include "../match/ruling_fixture.h"
#include "assign/assign.h"
#include "engine/random.h"
#include "league/injuries.h"
#include "league/matchlink.h"
#include "match/leaguelink.h"
#include "presentation/tdanim.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

class Celebrations : public RulingTest {
protected:
    void SetUp() override {
        RulingTest::SetUp();
        CELEB_endall();
        carrier->flags |= PLAYERFLAG_OFFENCE;
        defender->flags &= ~PLAYERFLAG_OFFENCE;
    }
    void TearDown() override {
        CELEB_endall();
        MatchNoCelebration = 0;
        RulingTest::TearDown();
    }
    // The carrier's and the defender's celebration codes (0 = none given).
    static uint8_t codeof(const PlayerRec* p) {
        for (const AssignmentCommand& c : p->queue)
            if (c.code == STEP_CELEBRATE) return c.param[0];
        return 0;
    }
    void name(PlayerRec* p, const char* text) {
        TeamRecord* team = TEAM_data(p->side);
        team->onfield[p->slot] = 3;
        std::memset(team->players[3].name, 0, sizeof team->players[3].name);
        std::memcpy(team->players[3].name, text, std::min(std::strlen(text), sizeof team->players[3].name - 1));
    }
};

bool inside(const char* table, uint8_t code) { return code && std::strchr(table, code) != nullptr; }

TEST_F(Celebrations, TheResultDecidesWhoCelebrates) {
    // The result's first player is the carrier (side 0, on offence) or the defender; "ball side" is
    // the celebration of the side with the ball at the end, "other side" the defence table's.
    struct Case {
        const char* what;
        int16_t down;
        int32_t kind, value;
        int16_t outcomeflags;
        bool changed;           // possession changed in the play
        uint16_t entrymode;
        bool ballside, otherside;
    };
    const Case cases[] = {
        {"a 15-yard run", 1, 1, 240, 0, false, 0, true, false},
        {"a run one sixteenth short of 15 yards", 1, 1, 239, 0, false, 0, false, false},
        {"a sack", 2, 3, -100, 0, false, 0, false, true},
        {"a fourth-down stop without a qualifying result", 4, 2, 16, 0, false, 0, false, true},
        {"a fourth-down conversion", 4, 2, 16, OUTCOME_NEWSERIES, false, 0, true, false},
        {"a 15-yard run in practice", 1, 1, 400, 0, false, ENTRYMODE_PRACTICE, false, false},
        {"an interception", 2, 4, 0, OUTCOME_TURNOVER, true, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CELEB_endall();
        for (PlayerRec* p : {carrier, defender}) ASSIGN_clear(p);
        gamestate.down = c.down;
        gamestate.outcome.flags = c.outcomeflags;
        gamestate.outcome.nextdown = c.outcomeflags ? 1 : int16_t(c.down + 1);
        PlayFlags = c.changed ? PLAYFLAG_POSSCHANGED : 0;
        EntryModeWord = c.entrymode;
        PlayerRec* withball = c.changed ? defender : carrier;
        PlayerRec* without = c.changed ? carrier : defender;
        DISP_setresultmsg(0, 0, nullptr, nullptr);
        DISP_setresultmsg(c.kind, c.value, c.kind == 3 ? defender : withball, c.kind == 3 ? carrier : without);
        // Whether the team celebrates (15%) and the other player reacts (25%) follows the draws; who
        // celebrates does not.
        CELEB_start();
        uint8_t a = codeof(withball), b = codeof(without);
        if (c.ballside) {
            EXPECT_TRUE(inside(CELEB_SCORERCODES, a) || inside(CELEB_SPECIALCODES, a) || a == CELEB_TEAM) << int(a);
        } else if (!c.otherside) {
            EXPECT_EQ(a, 0);
        }
        if (c.otherside) {
            EXPECT_TRUE(inside(CELEB_DEFENCECODES, b) || b == CELEB_TEAM) << int(b);
        } else if (!c.ballside) {
            EXPECT_EQ(b, 0);
        }
        EntryModeWord = 0;
        PlayFlags = 0;
    }
}

TEST_F(Celebrations, APendingInjuryNeverCelebrates) {
    // A 25-yard run that celebrates the carrier, with a player of either side in his team's injury
    // slots: the decision answers 1 and nobody celebrates, and a direct give to the injured player
    // is refused. A healed slot or a slot of a player off the field blocks nothing.
    const MatchLinkServices savedlink = MatchLink;
    MATCH_fillleaguelink();
    PlayerRec* mate = addplayer(0, 5, 0, 0);
    for (int side = 0; side < 2; side++) {
        TeamRecord* team = TEAM_data(side);
        for (int slot = 0; slot < 11; slot++) team->onfield[slot] = int16_t(slot);
        for (int row = 0; row < ROSTER_SLOTS; row++) team->ids[row] = uint16_t(100 * (side + 1) + row);
    }
    struct Case {
        const char* what;
        PlayerRec* injured;   // null: every slot free
        int row;              // the injured player's roster row (his on-field slot, or one off the field)
        uint8_t state;
        bool celebrates;
    };
    const Case cases[] = {
        {"nobody injured", nullptr, 0, 0, true},
        {"the carrier pending", carrier, 1, INJSTATE_PENDING, false},
        {"a team mate pending", mate, 5, INJSTATE_PENDING, false},
        {"the defender on the season list", defender, 1, INJSTATE_SEASON, false},
        {"the carrier healed", carrier, 1, INJSTATE_HEALED, true},
        {"a player off the field", carrier, 20, INJSTATE_PENDING, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CELEB_endall();
        for (PlayerRec* p : {carrier, defender, mate}) ASSIGN_clear(p);
        for (int side = 0; side < 2; side++)
            for (auto& slot : TEAM_data(side)->injuries) slot[0] = slot[1] = 0xFF, slot[2] = slot[3] = 0;
        if (c.injured) {
            uint8_t* slot = TEAM_data(c.injured->side)->injuries[2];
            const uint16_t id = TEAM_data(c.injured->side)->ids[c.row];
            slot[0] = uint8_t(id), slot[1] = uint8_t(id >> 8), slot[2] = 20, slot[3] = c.state;
        }
        gamestate.down = 1;
        gamestate.outcome = PlayOutcome{};
        gamestate.outcome.nextdown = 1;
        PlayFlags = 0;
        DISP_setresultmsg(0, 0, nullptr, nullptr);
        DISP_setresultmsg(1, 400, carrier, defender);
        const int16_t answer = CELEB_start();
        const uint8_t code = codeof(carrier);
        if (c.celebrates) {
            EXPECT_NE(code, 0);
        } else {
            EXPECT_EQ(answer, 1);
            EXPECT_EQ(code, 0);
            EXPECT_EQ(codeof(defender), 0);
            EXPECT_EQ(codeof(mate), 0);
            EXPECT_EQ(CELEB_count(), 0);
            EXPECT_EQ(CELEB_give(c.injured, 'C'), 0) << "a give to the injured player";
        }
    }
    MatchLink = savedlink;
}

TEST_F(Celebrations, TheNoCelebrationFlagRefusesEveryGive) {
    gamestate.down = 1;
    DISP_setresultmsg(1, 400, carrier, defender);
    MatchNoCelebration = 1;
    EXPECT_EQ(CELEB_give(carrier, 'C'), 0);
    EXPECT_EQ(CELEB_giveteam(carrier), 0);
    EXPECT_EQ(CELEB_react(defender), 0);
    for (int n = 0; n < 20; n++) CELEB_start();
    EXPECT_EQ(codeof(carrier), 0);
    EXPECT_EQ(codeof(defender), 0);
    MatchNoCelebration = 0;
    EXPECT_EQ(CELEB_give(carrier, 'C'), 1);
    EXPECT_EQ(codeof(carrier), 'C');
}

TEST_F(Celebrations, NamedPlayersHaveTheirOwnCodes) {
    struct Case {
        const char* name;
        uint8_t code;
    };
    for (Case c : {Case{CELEB_NAMEDFIRST, 'G'}, Case{CELEB_NAMEDSECOND, 'D'}}) {
        SCOPED_TRACE(c.name);
        CELEB_endall();
        ASSIGN_clear(carrier);
        name(carrier, c.name);
        gamestate.down = 1;
        DISP_setresultmsg(0, 0, nullptr, nullptr);
        DISP_setresultmsg(1, 400, carrier, defender);
        // Draw until the 15% team celebration is not taken: the code is then the player's own.
        for (int seed = 0; seed < 20 && CELEB_teamside() == 0 && codeof(carrier) == 0; seed++) CELEB_start();
        uint8_t code = codeof(carrier);
        EXPECT_TRUE(code == c.code || code == CELEB_TEAM) << int(code);
    }
}

// The decision draws stream 0; of the others only the commentary's (3) may move, when it speaks of it.
TEST_F(Celebrations, TheDecisionDrawsOnlyStreamZero) {
    gamestate.down = 1;
    DISP_setresultmsg(1, 400, carrier, defender);
    uint32_t others[10];
    for (uint32_t s = 1; s < RAND_streamcount() && s < 10; s++) others[s] = RandStreams[s];
    uint32_t before = RAND_drawcount();
    CELEB_start();
    EXPECT_GT(RAND_drawcount(), before);
    for (uint32_t s = 1; s < RAND_streamcount() && s < 10; s++) {
        if (s == 3) continue;
        EXPECT_EQ(RandStreams[s], others[s]) << s;
    }
}

TEST_F(Celebrations, ACelebrationWaitingForItsAnimationEndsAfter241Ticks) {
    ASSIGN_give(carrier, ASSIGN_cmd(STEP_CELEBRATE, 'C', 0, 64));
    ASSERT_EQ(ASSIGN_current(carrier), STEP_CELEBRATE);
    CELEB_setstate(carrier, 1);
    frameticks = 2;
    int calls = 0;
    while (ASSIGN_current(carrier) == STEP_CELEBRATE && calls < 1000) {
        gamestate.currentplayer = carrier;
        ASSIGN_update(carrier);
        calls++;
    }
    gamestate.currentplayer = nullptr;
    EXPECT_EQ(calls * 2, 242);   // the tick that reaches 241 ends it
    EXPECT_FALSE(carrier->flags & PLAYERFLAG_OUTOFPLAY);
    EXPECT_TRUE(carrier->body->flags & BODY_COLLIDES);
}

TEST_F(Celebrations, CountAndBitReturnToZeroAfterAnyMixOfEnds) {
    ASSIGN_give(carrier, ASSIGN_cmd(STEP_CELEBRATE, 'C', 0, 64));
    ASSIGN_give(defender, ASSIGN_cmd(STEP_CELEBRATE, 'A', 0, 64));
    // Ended by the display moving him on, then by the step's end, then by the end of all.
    CELEB_setstate(carrier, 2);
    CELEB_end(carrier);
    CELEB_end(carrier);
    CELEB_end(defender);
    EXPECT_EQ(CELEB_count(), 0);
    EXPECT_EQ(celebrationbit, 0);
    CELEB_endall();
    EXPECT_EQ(CELEB_count(), 0);
    EXPECT_EQ(celebrationbit, 0);
    EXPECT_NE(ASSIGN_current(carrier), STEP_CELEBRATE);
    EXPECT_NE(ASSIGN_current(defender), STEP_CELEBRATE);
}

TEST_F(Celebrations, GroundReactionsCannotBeInterrupted) {
    for (uint8_t code : {uint8_t('P'), uint8_t('Q'), uint8_t('R'), uint8_t('S'), uint8_t('C')}) {
        carrier->queue[1] = ASSIGN_cmd(STEP_CELEBRATE, code);
        EXPECT_EQ(CELEB_caninterrupt(carrier), code == 'S' || code == 'C') << code;
    }
}

// ---------------------------------------------------------------------------------------------
// Touchdown dances (no dance animation can load here, so each start ends at once and moves on)

class Dances : public RulingTest {};

TEST_F(Dances, SuccessiveTouchdownsTakeSuccessiveDancesAndWrap) {
    TDANIM_nextindex = 18;
    uint32_t draws = RAND_drawcount();
    TDANIM_start(carrier);
    EXPECT_EQ(TDANIM_shownindex(), 18);
    EXPECT_EQ(TDANIM_nextindex, 19);
    TDANIM_start(carrier);
    EXPECT_EQ(TDANIM_shownindex(), 19);
    EXPECT_EQ(TDANIM_nextindex, 0);
    EXPECT_EQ(RAND_drawcount(), draws);
    EXPECT_EQ(TDANIM_getstate(), 0);
}

TEST_F(Dances, TheStepsOwnDancesAndBadIndicesRedraw) {
    struct Case {
        uint8_t index;
        bool shownsame;     // shown as given (20..22), else redrawn at the start
    };
    // Either way one stream-0 draw: after the dance for 20..22, before it for an index past the table.
    for (Case c : {Case{20, true}, Case{21, true}, Case{22, true}, Case{23, false}, Case{200, false}}) {
        SCOPED_TRACE(int(c.index));
        TDANIM_nextindex = c.index;
        uint32_t draws = RAND_drawcount();
        TDANIM_start(carrier);
        EXPECT_EQ(TDANIM_shownindex() == c.index, c.shownsame);
        EXPECT_LT(TDANIM_shownindex(), TDANIM_DANCES);
        EXPECT_LT(TDANIM_nextindex, TDANIM_ROTATION);
        EXPECT_EQ(RAND_drawcount() - draws, 1u);
    }
}

TEST_F(Dances, AnEndFromTheMenuStillAdvances) {
    TDANIM_nextindex = 4;
    TDANIM_end();
    EXPECT_EQ(TDANIM_nextindex, 5);
    TDANIM_stop();
    EXPECT_EQ(TDANIM_nextindex, 5);   // nothing runs: the stop does not end again
}

TEST_F(Dances, TheFirstDanceIsDrawnOnStreamZero) {
    RandStreams[0] = 12345;
    TDANIM_init();
    uint8_t first = TDANIM_nextindex;
    RandStreams[0] = 12345;
    TDANIM_init();
    EXPECT_EQ(TDANIM_nextindex, first);
    EXPECT_LT(first, TDANIM_ROTATION);
    EXPECT_EQ(TDANIM_getplayer(), nullptr);
}

}  // namespace
