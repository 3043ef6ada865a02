#include "league/penalties.h"

#include <cmath>
#include <cstring>

#include "league/drives.h"
#include "league/gamestats.h"
#include "match/playerrec.h"
#include "matchlink_fixture.h"

namespace {

PlayerRec players[2][11];
// What the checks see of each player besides his side and slot: his spot and his open-space sum.
int32_t spots[2][11][2];
int32_t openspaces[2][11];
constexpr int32_t YARD = 1 << 20;
int panels, applied, reports;
PenaltyOutcome applieduse;

bool viewof(const PlayerRec* p, PlayerView& out)
{
    for (int side = 0; side < 2; side++)
        for (int slot = 0; slot < 11; slot++)
            if (p == &players[side][slot]) {
                out.side = int8_t(side);
                out.slot = int8_t(slot);
                out.active = true;
                out.x = spots[side][slot][0];
                out.y = spots[side][slot][1];
                out.openspace = openspaces[side][slot];
                const TeamRecord* team = TEAM_data(side);
                out.id = team->ids[team->onfield[slot]];
                return true;
            }
    return false;
}

}  // namespace

class PenaltyTest : public MatchLinkTest {
protected:
    void SetUp() override
    {
        MatchLinkTest::SetUp();
        PEN_defaultlevels();
        PEN_reset();
        STAT_clearplay();
        panels = applied = reports = 0;
        std::memset(spots, 0, sizeof spots);
        std::memset(openspaces, 0, sizeof openspaces);
        MatchLink.view = viewof;
        MatchLink.sideplayer = [](int side, int slot) { return &players[side][slot]; };
        MatchLink.penaltypanel = [](int, int32_t, int, int32_t, int) { panels++; };
        MatchLink.applyresult = [] { applied++; };
        MatchLink.penaltyreport = [](int) { reports++; };
        MatchLink.setoutcome = [](const PenaltyOutcome& o) { applieduse = o; };
    }

    // Flags foul `id` on the player of `side`'s slot 3 at spot `first`.
    void flag(int id, int side, int32_t first)
    {
        int8_t level = int8_t(PEN_level(id));
        PEN_setlevel(id, 7);
        for (int i = 0; i < 200 && PEN_flagcount() == 0; i++)
            PEN_roll(id, &players[side][3], first, first);
        PEN_setlevel(id, level);
        ASSERT_EQ(PEN_flagcount(), 1);
    }
};

TEST_F(PenaltyTest, LevelsDefaultAndMirror)
{
    for (int id = 0; id < PENALTY_IDS; id++)
        EXPECT_EQ(PEN_level(id), id == 10 || id == 11 || id == 12 || id == 18 ? 7 : 3) << id;
    const int mirrors[][2] = {{1, 15}, {2, 14}, {3, 13}};
    for (auto m : mirrors) {
        PEN_setlevel(m[0], 6);
        EXPECT_EQ(PEN_level(m[1]), 6);
    }
    PEN_setlevel(13, 1);
    EXPECT_EQ(PEN_level(3), 6);   // the mirror goes one way only
}

TEST_F(PenaltyTest, ChanceFollowsTheLevel)
{
    // Weight 50 (id 3): level 1 calls r <= 350 of 0..678, level 7 r <= 50 of 0..78.
    struct Case {
        int level;
        double chance;
    } cases[] = {{0, 0.0}, {1, 351.0 / 679}, {7, 51.0 / 79}};
    for (const Case& c : cases) {
        PEN_setlevel(3, c.level);
        int called = 0, tries = 4000;
        uint32_t draws = RAND_drawcount();
        for (int i = 0; i < tries; i++) {
            called += PEN_roll(3, &players[1][2], 0, 0);
            PEN_reset();
        }
        EXPECT_NEAR(double(called) / tries, c.chance, 0.03) << "level " << c.level;
        if (c.level == 0) {
            EXPECT_EQ(RAND_drawcount(), draws);   // a level of 0 does not even draw
        }
    }
}

TEST_F(PenaltyTest, LevelsFromTheSettingsAreClampedAndOnlyOneFlagPerPlay)
{
    PEN_setlevel(6, 40);   // out of range: treated as 7, never a negative bound
    int called = 0;
    for (int i = 0; i < 200 && !called; i++)
        called = PEN_roll(6, &players[1][2], 5, 6);
    ASSERT_EQ(called, 1);
    EXPECT_EQ(PEN_current().id, 6);
    EXPECT_EQ(PEN_current().side, 1);
    EXPECT_EQ(PEN_current().slot, 2);
    PEN_setlevel(7, 7);
    for (int i = 0; i < 50; i++)
        EXPECT_EQ(PEN_roll(7, &players[0][1], 0, 0), 0);
    EXPECT_EQ(PEN_current().id, 6);
}

TEST_F(PenaltyTest, AcceptedOutcomes)
{
    struct Case {
        const char* name;
        int id, side;      // the foul and the side that committed it (side 0 has the ball)
        int16_t down;
        int32_t los, togain, playspot, foul;
        int32_t spot;      // expected accepted spot
        int16_t nextdown;
        bool firstdown;
        int16_t result;
    };
    const int32_t half15 = -40 * YARD - (49 * YARD + YARD * 15 / 16 - 40 * YARD) / 2;
    const Case cases[] = {
        {"defensive holding: previous spot + 10, same down", 6, 1, 2, -20 * YARD, -5 * YARD, -18 * YARD, -19 * YARD,
         -10 * YARD, 2, false, 0},
        {"defensive holding reaching the line to gain: first down", 6, 1, 2, -20 * YARD, -12 * YARD, -18 * YARD,
         -19 * YARD, -10 * YARD, 1, true, 0},
        {"15 yards against the offence at its own 10: half the distance", 2, 0, 1, -40 * YARD, -30 * YARD, -35 * YARD,
         -38 * YARD, half15, 1, false, 0},
        {"offside on a try: the down stays 0", 11, 1, 0, 48 * YARD, 50 * YARD, 48 * YARD, 48 * YARD, 48 * YARD + (49 * YARD + YARD * 15 / 16 - 48 * YARD) / 2,
         0, false, 0},
        {"intentional grounding: previous spot, loss of down", 9, 0, 2, 10 * YARD, 20 * YARD, 0, 5 * YARD, 0, 3, false, 0},
        {"offensive foul in its own end zone: a safety", 8, 0, 1, -45 * YARD, -35 * YARD, -48 * YARD, -52 * YARD,
         -45 * YARD, 1, false, -2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PEN_reset();
        linkfix::down = c.down;
        linkfix::los16 = c.los;
        linkfix::togain16 = c.togain;
        linkfix::outcome = {0, 0, c.playspot, 0, int16_t(c.down + 1)};
        flag(c.id, c.side, c.foul);
        bool forced = false;
        PenaltyOutcome out = PEN_outcome(&forced);
        EXPECT_EQ(out.result, c.result);
        if (c.result == 0) {
            EXPECT_EQ(out.spoty, c.spot);
            EXPECT_EQ(out.nextdown, c.nextdown);
            EXPECT_EQ((out.flags & 0x8) != 0, c.firstdown);
        }
    }
}

TEST_F(PenaltyTest, IllegalProcedureOnAKick)
{
    // Bit 8 of LOS / 20480: 10 yards gives 512 (clear: a new kickoff 5 yards on); just behind
    // -256 x 20480 the division truncates toward zero to -256 (set: a first down), where flooring
    // would give -257 (clear).
    struct Case {
        int32_t los;
        int16_t nextdown;
        int32_t spot;
    } cases[] = {{10 * YARD, -1, 15 * YARD}, {-256 * 20480 - 1, 1, 0}};
    for (const Case& c : cases) {
        PEN_reset();
        linkfix::down = -1;
        linkfix::los16 = c.los;
        linkfix::outcome = {0, 0, 0, 0, 1};
        flag(18, 0, c.los);
        bool forced = false;
        PenaltyOutcome out = PEN_outcome(&forced);
        EXPECT_TRUE(forced);
        EXPECT_EQ(out.nextdown, c.nextdown) << c.los;
        if (c.nextdown == -1) {
            EXPECT_EQ(out.spoty, c.spot);
        }
    }
}

TEST_F(PenaltyTest, ForcedFoulsNeverOpenThePanelAndChoicesDo)
{
    linkfix::down = 1;
    linkfix::los16 = 0;
    linkfix::togain16 = 10 * YARD;
    linkfix::outcome = {0, 0, 3 * YARD, 0, 2};
    PEN_falsestart(&players[0][4]);
    ASSERT_EQ(PEN_flagcount(), 1);
    EXPECT_EQ(PEN_current().id, PEN_FALSESTART);
    EXPECT_EQ(PEN_level(PEN_FALSESTART), 3);   // restored after the forced roll
    EXPECT_EQ(PEN_afterplay(), 1);
    EXPECT_EQ(panels, 0);
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(applieduse.spoty, -5 * YARD);
    EXPECT_EQ(TEAM_game0()->playbuffer[TC_PENALTIES], 1);
    EXPECT_EQ(TEAM_game0()->playbuffer[TC_PENALTYYARDS], 5);
    EXPECT_EQ(STAT_summary().kind, 9);

    PEN_reset();
    flag(6, 1, 2 * YARD);
    EXPECT_EQ(PEN_afterplay(), 1);
    EXPECT_EQ(panels, 1);
    EXPECT_EQ(applied, 1);
    PEN_finish();
    EXPECT_EQ(applied, 2);
    EXPECT_EQ(PEN_flagcount(), 0);
}

// A foul is charged to the player who committed it. When he has left the field before the penalty is
// enforced (hurt on the play, substituted), the player now in his slot is not named for it: the play
// summary names the fouler's own roster row and the display gets no player. Before, the slot's new
// occupant was charged.
TEST_F(PenaltyTest, AFoulerWhoLeftTheFieldIsNotReplacedByHisSubstitute)
{
    linkfix::outcome = {0, 0, 3 * YARD, 0, 2};
    linkfix::togain16 = 10 * YARD;
    struct Case {
        const char* name;
        bool substituted;
    } cases[] = {{"still on the field", false}, {"substituted", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PEN_reset();
        TEAM_game1()->onfield[3] = 3;
        flag(6, 1, 2 * YARD);   // holding by side 1's slot 3, roster row 3
        EXPECT_EQ(PEN_fouler(), &players[1][3]);
        if (c.substituted)
            TEAM_game1()->onfield[3] = 20;   // row 20 comes on for him
        PEN_afterplay();
        EXPECT_EQ(PEN_fouler(), c.substituted ? nullptr : &players[1][3]);
        PEN_enforce();
        EXPECT_EQ(STAT_summary().kind, 9);
        EXPECT_EQ(STAT_summary().first, 0x80 | 3);
        EXPECT_EQ(TEAM_game1()->playbuffer[TC_PENALTIES], 1);
        STAT_clearplay();
    }
    TEAM_game1()->onfield[3] = 3;
}

// An offensive player who flinches before the snap has his queued false start called; a defender, a
// player without a view and a play that already has a flag are left alone.
TEST_F(PenaltyTest, AFlinchingOffensivePlayerIsCalledForAFalseStart)
{
    struct Case {
        const char* name;
        PlayerRec* player;
        bool flagged;
    } cases[] = {{"offence", &players[0][5], true}, {"defence", &players[1][5], false}, {"no view", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PEN_reset();
        PEN_checklist(c.player);
        EXPECT_EQ(PEN_flagcount(), c.flagged ? 1 : 0);
        if (c.flagged) {
            EXPECT_EQ(PEN_current().id, PEN_FALSESTART);
            EXPECT_EQ(PEN_current().side, 0);
            EXPECT_EQ(PEN_current().slot, 5);
        }
    }
    PEN_reset();
    flag(6, 1, 0);
    PEN_checklist(&players[0][5]);
    EXPECT_EQ(PEN_current().id, 6);
}

TEST_F(PenaltyTest, NoPlayFoulDiscardsThePlaysStatistics)
{
    linkfix::outcome = {0, 0, 3 * YARD, 0, 2};
    STAT_add(0, 4, SC_RUSHYARDS, 3);
    flag(0, 1, 0);   // roughing the passer: the play does not count
    PEN_afterplay();
    PEN_enforce();
    for (int i = 0; i < TEAM_game0()->playlogcount; i++)
        EXPECT_NE(TEAM_game0()->playlog[i][1], SC_RUSHYARDS);
    EXPECT_EQ(TEAM_game1()->playbuffer[TC_PENALTYYARDS], 15);
}

TEST_F(PenaltyTest, RunoffRestartsTheClockForATrailingDefenceWithoutTimeouts)
{
    struct Case {
        int16_t period;
        int32_t left;
        int16_t timeouts;
        int16_t score0, score1;   // side 1 (the defence) fouls
        bool restarts;
    } cases[] = {
        {4, 30, 0, 10, 7, true}, {4, 31, 0, 10, 7, false}, {2, 12, 1, 10, 7, false},
        {4, 12, 0, 7, 10, false}, {3, 12, 0, 10, 7, false}, {5, 5, 0, 3, 0, true},
    };
    static int16_t period, timeouts;
    static int32_t left;
    static int restarts;
    MatchLink.period = [] { return period; };
    MatchLink.clockseconds = [] { return left; };
    MatchLink.timeouts = [](int) { return timeouts; };
    MatchLink.clockrunning = [] { return true; };
    MatchLink.clockstart = [] { restarts++; };
    for (const Case& c : cases) {
        period = c.period;
        left = c.left;
        timeouts = c.timeouts;
        restarts = 0;
        TEAM_game0()->score = c.score0;
        TEAM_game1()->score = c.score1;
        PEN_reset();
        linkfix::outcome = {0, 0, 3 * YARD, 0, 2};
        flag(11, 1, 0);
        PEN_outcome(nullptr);
        PEN_enforce();
        EXPECT_EQ(restarts, c.restarts ? 1 : 0) << c.period << " " << c.left;
    }
}

// A throw-away is checked for intentional grounding: called only for a passer under pressure (his
// open-space sum below -8) with none of his slots 1..5 within 6 yards of where the ball goes, never on
// a try, and never at level 0.
TEST_F(PenaltyTest, AThrowAwayUnderPressureWithNobodyNearIsGrounding)
{
    struct Case {
        const char* what;
        int level;
        int32_t openspace;
        int32_t nearx;   // slot 2's x; the ball goes to x 30 yards
        int16_t down;
        bool called;
    } const cases[] = {
        {"under pressure, nobody near", 7, -20, 0, 1, true},
        {"level 0", 0, -20, 0, 1, false},
        {"not under pressure", 7, -8, 0, 1, false},
        {"a receiver 5 yards from the spot", 7, -20, 25 * YARD, 1, false},
        {"a receiver 7 yards from the spot", 7, -20, 23 * YARD, 1, true},
        {"on a try", 7, -20, 0, 0, false},
    };
    static int16_t down;
    MatchLink.down = [] { return down; };
    MatchLink.targetx = [] { return 30 * YARD; };
    MatchLink.targety = [] { return 20 * YARD; };
    for (const Case& c : cases) {
        PEN_clearmatch();
        PEN_setlevel(PEN_GROUNDING, c.level);
        down = c.down;
        openspaces[0][0] = c.openspace;
        spots[0][2][0] = c.nearx;
        spots[0][2][1] = 20 * YARD;
        for (int i = 0; i < 50 && PEN_flagcount() == 0; i++)
            PEN_spot(&players[0][0]);
        EXPECT_EQ(PEN_flagcount() == 1, c.called) << c.what;
        if (PEN_flagcount()) {
            EXPECT_EQ(PEN_current().id, PEN_GROUNDING) << c.what;
        }
    }
    PEN_defaultlevels();
}

// A review request is shown once and then over, whether a flag of the same play or an earlier one
// went before it: a request left standing keeps the flag pending, so the officials never spot the
// ball and the match stands still.
TEST_F(PenaltyTest, AReviewIsShownOnceAndThenOverWhateverFlagWentBefore)
{
    static uint8_t kind;
    static int shown;
    MatchLink.reviewkind = [] { return kind; };
    MatchLink.setreviewkind = [](uint8_t k) { kind = k; };
    MatchLink.review = [](int32_t ticks, int32_t) {
        if (ticks > 0) shown++;
    };
    linkfix::outcome = {0, 0, 3 * YARD, 0, 2};

    // An earlier play's flag, decided and enforced: the processed word stays for the period.
    kind = 0;
    shown = 0;
    flag(6, 1, 2 * YARD);
    EXPECT_EQ(PEN_afterplay(), 1);
    PEN_finish();
    ASSERT_EQ(PEN_flagcount(), 0);
    EXPECT_FALSE(PEN_flagpending());
    // A later play's sideline review.
    kind = 1;
    EXPECT_TRUE(PEN_flagpending());
    EXPECT_EQ(PEN_afterplay(), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(kind, 4);
    EXPECT_FALSE(PEN_flagpending());
    EXPECT_EQ(PEN_afterplay(), 0);   // asked again: nothing more to show
    EXPECT_EQ(shown, 1);

    // A flag that comes with a review: shown with the flag, over once the flag is decided, upheld
    // or overturned (the draw decides; either way nothing is left pending).
    for (int play = 0; play < 12; play++) {
        PEN_reset();
        kind = 0;
        shown = 0;
        flag(6, 1, 2 * YARD);
        kind = 1;
        PEN_afterplay();
        EXPECT_EQ(shown, 1);
        EXPECT_EQ(kind, 4);
        if (PEN_flagcount() != 0) PEN_finish();
        EXPECT_FALSE(PEN_flagpending());
        EXPECT_EQ(PEN_afterplay(), 0);
        EXPECT_EQ(shown, 1);
    }
}
