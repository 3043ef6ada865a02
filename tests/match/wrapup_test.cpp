// Wrap-up tackles: fitting a pair against the move table, pairing and joining, the hit that turns
// into a wrap-up or an ordinary tackle, the break-free roll and the button counts; and the move
// table the build's animation set gives.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/archive_fixture.h"
#include "engine/memory.h"
#include "mkdata/animwriter.h"
#include "match/ball_fixture.h"
#include "match/hits.h"
#include "match/wrapup.h"
#include "testfiles.h"

namespace {

// A move with the measured values of a test: distance in yards, the two angles.
WrapMove testmove(uint8_t kind, double yards, int16_t angle1, int16_t angle2, uint8_t variant = 3)
{
    // The tolerance is half the distance, so a move of 1.0 yards is meant for pairs between 0.5
    // and 1.5 yards apart, and one of 3.0 for pairs between 1.5 and 4.5. Tests that want a misfit
    // at one yard just pass a larger distance.
    WrapMove move{};
    move.kind = kind;
    move.variant = variant;
    move.distance = int32_t(yards * YARD);
    move.distancetolerance = move.distance / 2;
    move.angle1 = angle1;
    move.angle2 = angle2;
    move.angle1tolerance = WRAP_ANGLE1TOLERANCE;
    move.angle2tolerance = WRAP_ANGLE2TOLERANCE;
    move.frames = 6;
    return move;
}

// These stand in for LeagueHooks members, which are called without arguments. Together they make
// the defence user-controlled at skill 0, the setting in which the break-free roll is most tightly
// limited.
uint32_t userdefence() { return PLAYFLAG_USERDEFENCE; }
uint8_t skillzero() { return 0; }

}  // namespace

// Sets up one carrier from side 0 and one tackler from side 1 with middling, equal ratings, an
// empty move table and cleared step queues. The move table and the league hooks are globals, so
// they are reset or restored around each test; a test adds the moves it needs and changes only
// what it checks.
class WrapTest : public BallTest {
protected:
    void SetUp() override
    {
        BallTest::SetUp();
        // addmove appends at wrapstate.count, so the count must be 0 here for the first added move
        // to get index 0. The memset also drops taken marks, button counts and the number of
        // break-frees.
        std::memset(&wrapstate, 0, sizeof wrapstate);
        carrier = player(0, 2);
        tackler = player(1, 5);
        for (PlayerRec* p : {carrier, tackler}) {
            p->facing = 0;
            // Ratings are reset before three of them are set, so a tackle roll does not vary with
            // whatever ratings the player had before the test.
            p->ratings = FieldRatings{};
            p->ratings.weight = 64;
            p->ratings.tackle = 128;
            p->ratings.breaktackle = 128;
            for (AssignmentCommand& step : p->queue)
                step = ASSIGN_cmd(0);
        }
        // The tackler a yard behind the carrier, both running up the field.
        setpair(0, 5, 0, 4);
        // The copy is taken before the test body can replace a hook. TearDown puts it back, so a
        // skill level or user flag set by one test does not reach the next.
        savedhooks = LeagueHooks;
    }
    void TearDown() override
    {
        LeagueHooks = savedhooks;
        std::memset(&wrapstate, 0, sizeof wrapstate);
        BallTest::TearDown();
    }
    // Besides placing both players, this copies the new position into prevx and prevy. Without
    // that the jump from the old spot would look like movement made since the last frame.
    void setpair(double cx, double cy, double tx, double ty)
    {
        place(carrier, cx, cy);
        place(tackler, tx, ty);
        for (PlayerRec* p : {carrier, tackler}) {
            p->prevx = p->body->pos[0];
            p->prevy = p->body->pos[1];
        }
    }
    // A move's index is the order in which it was added, starting at 0. Tests rely on this when
    // they pass a move index or expect one back.
    void addmove(const WrapMove& move) { wrapstate.moves[wrapstate.count++] = move; }
    PlayerRec* carrier = nullptr;
    PlayerRec* tackler = nullptr;
    LeagueServices savedhooks{};
};

// Probes each limit from both sides. With a distance of 1.0 and a tolerance of 0.5, both 0.5 and
// 1.5 yards are already outside. Angles lie on a circle of 4096, so 4000 against 100 is a
// difference of 196 across zero, not 3900, and (4000 + 567) & 0xFFF is 471.
TEST_F(WrapTest, FitTable)
{
    WrapMove move = testmove(WRAPKIND_PAIR, 1.0, 100, 4000);
    struct Case {
        const char* name;
        int32_t a, b;
        double yards;
        bool fits;
    } cases[] = {
        {"made for it", 100, 4000, 1.0, true},
        {"just inside the distance", 100, 4000, 1.49, true},
        {"1.5 times as far", 100, 4000, 1.5, false},
        {"half as far", 100, 4000, 0.5, false},
        {"angle 1 off by 852", 952, 4000, 1.0, true},
        {"angle 1 off by 853", 953, 4000, 1.0, false},
        {"angle 1 across zero", 4000, 4000, 1.0, true},
        {"angle 2 off by 567", 100, (4000 + 567) & 0xFFF, 1.0, true},
        {"angle 2 off by 568", 100, (4000 + 568) & 0xFFF, 1.0, false},
    };
    // The yards are converted with the same cast as in testmove, so the cases at 0.5 and 1.5 land
    // on the limit itself rather than a rounding step beside it.
    for (const Case& c : cases)
        EXPECT_EQ(WRAP_fits(c.a, c.b, int32_t(c.yards * YARD), &move), c.fits) << c.name;
}

TEST_F(WrapTest, FindingAMove)
{
    // From the tackler a yard behind: a = 0, b = 0, d = 1 yard.
    addmove(testmove(WRAPKIND_PAIR, 3.0, 0, 0));   // too far
    // By distance and angles this move would fit exactly; its kind alone keeps it out of the
    // search for a pair.
    addmove(testmove(2, 1.0, 0, 0));               // a joining move
    // Made for 1.1 yards with a tolerance of 0.55, so a pair one yard apart is 0.1 off and the
    // angles are 50 and 30 off. It was added third, hence the expected index 2.
    addmove(testmove(WRAPKIND_PAIR, 1.1, 50, 30)); // fits
    uint32_t mark = RAND_drawcount();
    EXPECT_EQ(WRAP_findmove(carrier, tackler), 2);
    // One draw is made even though a single move fits. The count is checked because an extra or
    // missing draw would shift every later result of the same random sequence.
    EXPECT_EQ(RAND_drawcount(), mark + 1);
    // Head-on (b = 2048) nothing fits, and nothing is drawn.
    carrier->facing = 2048;
    mark = RAND_drawcount();
    EXPECT_EQ(WRAP_findmove(carrier, tackler), -1);
    EXPECT_EQ(RAND_drawcount(), mark);
}

// Pairing is refused when the carrier is diving, lying or tackled, or when the tackler is lying or
// tackled. A diving tackler is judged by his vertical speed: with 0 he is refused, with 0x1000 he
// still pairs.
TEST_F(WrapTest, PairingRefusals)
{
    struct Case {
        uint8_t carrierstep, tacklerstep;
        int32_t tacklervz;
        int32_t paired;
    } cases[] = {
        {STEP_DIVE, 0, 0, 0},    {STEP_LIE, 0, 0, 0},  {STEP_TACKLED, 0, 0, 0}, {0, STEP_LIE, 0, 0},
        {0, STEP_TACKLED, 0, 0}, {0, STEP_DIVE, 0, 0}, {0, STEP_DIVE, 0x1000, 1}, {0, 0, 0, 1},
    };
    addmove(testmove(WRAPKIND_PAIR, 1.0, 0, 0));
    for (const Case& c : cases) {
        setpair(0, 5, 0, 4);
        // A paired case replaces the players' steps, so the first two queue entries are written
        // again for both before each attempt.
        carrier->queue[0] = ASSIGN_cmd(c.carrierstep);
        carrier->queue[1] = ASSIGN_cmd(0);
        tackler->queue[0] = ASSIGN_cmd(c.tacklerstep);
        tackler->queue[1] = ASSIGN_cmd(0);
        tackler->body->vel[2] = c.tacklervz;
        EXPECT_EQ(WRAP_pairplayers(carrier, tackler, 0), c.paired) << int(c.carrierstep) << " " << int(c.tacklerstep);
        if (c.paired) {
            EXPECT_EQ(ASSIGN_current(tackler), STEP_WRAPTACKLER);
            EXPECT_EQ(ASSIGN_current(carrier), STEP_WRAPCARRIER);
            // The two steps point at each other: param[0] of each holds the partner's slot. Later
            // ticks find the partner through it, so both halves must be set together.
            EXPECT_EQ(tackler->queue[0].param[0], carrier->slot);
            EXPECT_EQ(carrier->queue[0].param[0], tackler->slot);
            EXPECT_TRUE(tackler->flags & PLAYERFLAG_OUTOFPLAY);
            EXPECT_TRUE(carrier->flags & PLAYERFLAG_OUTOFPLAY);
            // The bitwise or of the two speeds is 0 only when both are 0, so one check covers both
            // directions.
            EXPECT_EQ(carrier->body->vel[0] | carrier->body->vel[1], 0) << "the tackler's start stops both";
        } else {
            EXPECT_EQ(ASSIGN_current(carrier), c.carrierstep);
        }
        // Pairing sets the out-of-play flag on both players. It is cleared here because the last
        // two cases both pair, and the second would otherwise pass its flag checks on what the
        // first left behind.
        carrier->flags = tackler->flags = 0;
    }
}

// Runs the same hit twice, with a move for 1.0 yards and with one for 4.0, whose range of 2 to 6
// yards excludes a pair one yard apart. In both runs the hit is handled and returns 1; the steps
// the players end up in show which way it went.
TEST_F(WrapTest, AHitBecomesAWrapUpOnlyWhenAMoveFits)
{
    struct Case {
        const char* name;
        bool fitting;
        uint8_t tacklerstep, carrierstep;
    } cases[] = {
        {"a move fits", true, STEP_WRAPTACKLER, STEP_WRAPCARRIER},
        {"no move fits: both down", false, STEP_TACKLED, STEP_TACKLED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting the count makes addmove overwrite index 0, so the fitting move of the first
        // case cannot be found in the second.
        wrapstate.count = 0;
        addmove(testmove(WRAPKIND_PAIR, c.fitting ? 1.0 : 4.0, 0, 0));
        setpair(0, 5, 0, 4);
        for (PlayerRec* p : {carrier, tackler}) {
            for (AssignmentCommand& step : p->queue)
                step = ASSIGN_cmd(0);
            p->flags = 0;
            // The collision bit is raised before each hit, because the ordinary tackle clears it
            // and the wrap-up keeps it. The last check of the loop depends on this starting value.
            p->body->flags |= BODY_COLLIDES;
        }
        PlayFlags = PLAYFLAG_BALLLIVE;
        gamestate.deadballdelay = 0;
        gamestate.down = 1;
        // The ball is put in a known state before it is handed over, since the case before may
        // have left it held or loose.
        ball.state = BALL_DEAD;
        BALL_givecarrier(carrier);
        ball.securing = 0;
        // The highest carrying rating and an empty hit meter make a fumble rare but not
        // impossible, which is why the loop still has to skip a loose ball.
        carrier->ratings.carrying = 255;
        carrier->hitmeter = 0;
        EXPECT_EQ(PLAYER_hitfumble(carrier, tackler, 101), 1);   // a wrap-up is tried whatever the draw
        if (ball.state == BALL_LOOSE)
            continue;   // fumbled: 1 in 198
        EXPECT_EQ(ASSIGN_current(tackler), c.tacklerstep);
        EXPECT_EQ(ASSIGN_current(carrier), c.carrierstep);
        EXPECT_EQ(bool(tackler->body->flags & BODY_COLLIDES), c.fitting);
    }
}

// Walks one joining move through its life: refused while bit 26 of the carrier's body flags is
// clear, refused to a team-mate, given to the first defender, refused to the second while inuse is
// set, and given again once inuse is cleared.
TEST_F(WrapTest, JoiningNeedsFlagEightAndTakesAMoveOnce)
{
    addmove(testmove(WRAPKIND_PAIR, 1.0, 0, 0));
    addmove(testmove(1, 1.0, 0, 0));
    // The carrier is wrapped; two defenders come in from behind him, a yard away.
    carrier->queue[0] = ASSIGN_cmd(STEP_WRAPCARRIER, tackler->slot, 0);
    PlayerRec* first = player(1, 8);
    PlayerRec* second = player(1, 9);
    PlayerRec* mate = player(0, 7);
    for (PlayerRec* p : {first, second, mate}) {
        p->facing = 0;
        // All three stand on the same spot a yard behind the carrier, so distance and angle are
        // equal for them and cannot explain why one is refused and another accepted.
        place(p, 0, 4);
        p->prevx = p->body->pos[0];
        p->prevy = p->body->pos[1];
        for (AssignmentCommand& step : p->queue)
            step = ASSIGN_cmd(0);
    }
    carrier->body->flags &= ~(1u << 26);
    EXPECT_EQ(WRAP_trymove(carrier, first), 0) << "not joinable yet";
    carrier->body->flags |= 1u << 26;
    EXPECT_EQ(WRAP_trymove(carrier, mate), 0) << "a team-mate cannot join";
    EXPECT_EQ(WRAP_trymove(carrier, first), 1);
    EXPECT_EQ(ASSIGN_current(first), STEP_WRAPJOIN);
    // param[1] of the joining step is the index in the move table. The pair move at index 0 has
    // the same measurements, so a result of 1 shows that the kind was checked.
    EXPECT_EQ(first->queue[0].param[1], 1) << "the joining move, not the pair move";
    EXPECT_EQ(wrapstate.moves[1].inuse, 1);
    EXPECT_EQ(WRAP_trymove(carrier, second), 0) << "the only joining move is taken";
    EXPECT_EQ(ASSIGN_current(second), 0);
    // The next snap's table frees it again.
    wrapstate.moves[1].inuse = 0;
    EXPECT_EQ(WRAP_trymove(carrier, second), 1);
}

// The carrier has the best break-tackle rating and the tackler a tackle rating of 0, so the low
// skill level is what holds the result down. If 15 percent of rolls pass and about half of those
// win, some 150 of 2000 succeed, well between the limits of 60 and 300.
TEST_F(WrapTest, ACpuCarrierAgainstSkillZeroBreaksFreeAtMostFifteenPercent)
{
    LeagueHooks.playflags = userdefence;
    LeagueHooks.skilllevel = skillzero;
    // Confirms that the replaced hook really reaches the defence; otherwise the percentages below
    // would be measured at another skill level.
    ASSERT_EQ(TEAM_skilllevel(defenceside), 0);
    carrier->ratings.breaktackle = 255;
    carrier->ratings.weight = 255;
    tackler->ratings.weight = 255;
    tackler->ratings.tackle = 0;
    int freed = 0;
    const int rolls = 2000;
    for (int i = 0; i < rolls; i++) {
        // A success counts as a break-free and lowers the next chance, so the count goes back to 0
        // before each roll to keep all 2000 at the same odds.
        wrapstate.breakfrees = 0;
        freed += WRAP_breakfree(carrier, tackler);
    }
    EXPECT_LE(freed, rolls * 15 / 100);
    EXPECT_GT(freed, rolls * 3 / 100) << "strong enough to win about half the rolls that pass";
}

// Measures 3000 rolls each after 0, 1 and 2 earlier break-frees. Halving should give a ratio near
// 2, but the checks ask for more than 1.5 to leave room for chance: 400 successes in one group
// require over 600 in the group before it.
TEST_F(WrapTest, EachBreakFreeHalvesTheNextChance)
{
    LeagueHooks.playflags = userdefence;
    LeagueHooks.skilllevel = []() -> uint8_t { return 3; };   // 55 %, bonus 48
    carrier->ratings.breaktackle = 120;
    int freed[3] = {};
    for (int shift = 0; shift < 3; shift++)
        for (int i = 0; i < 3000; i++) {
            // Set again inside the loop, since a successful roll changes the count and would move
            // the remaining rolls into another group.
            wrapstate.breakfrees = uint8_t(shift);
            freed[shift] += WRAP_breakfree(carrier, tackler);
        }
    EXPECT_GT(freed[0], freed[1] * 3 / 2);
    EXPECT_GT(freed[1], freed[2] * 3 / 2);
    EXPECT_GT(freed[2], 0);
    wrapstate.breakfrees = 0;
    EXPECT_EQ(WRAP_getflag(), 0);
    // Rolls until one succeeds. The flag was 0 just after the count was cleared, despite many
    // earlier successes, and is 1 after this one, so it follows the count of break-frees.
    while (!WRAP_breakfree(carrier, tackler)) {
    }
    EXPECT_EQ(WRAP_getflag(), 1);
}

// For a user carrier, success depends on counted button presses, grouped by the direction the
// tackler is in. Without a press in any group nothing is drawn and the attempt fails.
TEST_F(WrapTest, AUserCarrierNeedsPressesOfTheRightGroup)
{
    carrier->controller = PLAYERCTRL_USER | 1;
    // The tackler straight ahead: octant 0 expects group 2 (layout button 2).
    setpair(0, 5, 0, 6);
    WRAP_clearcounts();
    uint32_t mark = RAND_drawcount();
    EXPECT_EQ(WRAP_breakfree(carrier, tackler), 0);
    EXPECT_EQ(RAND_drawcount(), mark) << "no presses: no roll";
    // Button n is the bit 0x80000000 >> n. Button 2 goes down, stays down, is released and goes
    // down again, so four calls count as two presses in group 2.
    WRAP_countpresses(carrier, 0x80000000u >> 2);
    WRAP_countpresses(carrier, 0x80000000u >> 2);   // held: not counted again
    WRAP_countpresses(carrier, 0);
    WRAP_countpresses(carrier, 0x80000000u >> 2);
    EXPECT_EQ(wrapstate.presses[2], 2);
    // Moving from button 2 straight to button 3 counts without a release between them. Button 3
    // belongs to group 1 and button 0 to group 0, so group numbers are not button numbers.
    WRAP_countpresses(carrier, 0x80000000u >> 3);
    WRAP_countpresses(carrier, 0x80000000u);
    EXPECT_EQ(wrapstate.presses[1], 1);
    EXPECT_EQ(wrapstate.presses[0], 1);
    mark = RAND_drawcount();
    WRAP_breakfree(carrier, tackler);
    EXPECT_GE(RAND_drawcount(), mark + 2) << "other groups pressed: the extra fail draw, then the roll";
    WRAP_clearcounts();
    EXPECT_EQ(wrapstate.presses[2], 0);
}

// A wrap-up is active only when the carrier is in the wrapped step and his variant and hold kind
// match a finishing move. The cases break one condition at a time: hold 0, the variant 8 that does
// not finish, and another step.
TEST_F(WrapTest, ActiveWrapUpsAndThePairTable)
{
    WrapMove finishing = testmove(WRAPKIND_PAIR, 1.0, 0, 0, 7);
    finishing.hold = 1;
    finishing.finishing = 1;
    addmove(finishing);
    addmove(testmove(WRAPKIND_PAIR, 1.0, 0, 0, 8));
    struct Case {
        uint8_t step, variant, hold;
        bool active;
    } cases[] = {{STEP_WRAPCARRIER, 7, 1, true}, {STEP_WRAPCARRIER, 7, 0, false},
                 {STEP_WRAPCARRIER, 8, 0, false}, {0, 7, 1, false}};
    for (const Case& c : cases) {
        carrier->queue[0] = ASSIGN_cmd(c.step);
        carrier->transition[0] = c.variant;
        carrier->transition[1] = c.hold;
        EXPECT_EQ(WRAP_isactive(carrier), c.active) << int(c.variant) << " " << int(c.hold);
    }
    std::set<uint8_t> images;
    for (uint8_t v = 0; v <= 32; v++) {
        EXPECT_EQ(WRAP_pairvariant(v), v);
        images.insert(WRAP_pairvariant(v));
    }
    EXPECT_EQ(images.size(), 33u);
    EXPECT_EQ(WRAP_pairvariant(40), 40) << "a variant missing from the table maps to itself";
}

// The move asks for 3.0 yards, but the start of the tackler's step limits the gap to 1.75. It also
// saves both players' speeds in wrapstate.push before stopping them, so the speeds must be read
// from there afterwards.
TEST_F(WrapTest, TheTacklerIsPlacedAgainstTheCarrier)
{
    addmove(testmove(WRAPKIND_PAIR, 3.0, 0, 1024));
    setpair(0, 5, 0, 4);
    tackler->body->vel[1] = 0x30000;   // 3.0 per tick: held to 1.0 in the push store
    carrier->body->vel[1] = -0x8000;
    tackler->queue[0] = ASSIGN_cmd(STEP_WRAPTACKLER, carrier->slot, 0);
    tackler->queue[1] = ASSIGN_cmd(0);
    gamestate.currentplayer = tackler;
    ASSIGN_start(tackler);
    gamestate.currentplayer = nullptr;
    // Speeds are 16.16 fixed point: 0x30000 is 3.0 and is cut to 0x10000, while -0x8000 is -0.5
    // and passes unchanged. Entry 1 comes from the tackler, entry 3 from the carrier.
    EXPECT_EQ(wrapstate.push[1], 0x10000);
    EXPECT_EQ(wrapstate.push[3], -0x8000);
    // At most 1.75 yards from the carrier, on the line to him; the carrier turned by angle 2.
    int32_t d[2] = {carrier->body->pos[0] - tackler->body->pos[0], carrier->body->pos[1] - tackler->body->pos[1]};
    EXPECT_NEAR(PHYS_veclen(d), 7 * YARD / 4, YARD / 64);
    EXPECT_EQ(tackler->facing, 0);
    // Angle 2 is the carrier's turn relative to the tackler: 0 plus 1024, a quarter of the 4096
    // circle.
    EXPECT_EQ(carrier->facing, 1024);
    EXPECT_EQ(tackler->body->vel[1], 0);
    EXPECT_TRUE(tackler->flags & PLAYERFLAG_OUTOFPLAY);
}

// ---------------------------------------------------------------------------------------------
// The steps' ticks

TEST_F(WrapTest, TheTacklersHoldEndsInTheLowPoseAndAGetUp)
{
    WrapMove move = testmove(WRAPKIND_PAIR, 1.0, 0, 0);
    move.hold = 1;
    addmove(move);
    tackler->queue[0] = ASSIGN_cmd(STEP_WRAPTACKLER, carrier->slot, 0);
    tackler->queue[1] = ASSIGN_cmd(0);
    carrier->queue[0] = ASSIGN_cmd(STEP_WRAPCARRIER, tackler->slot, 0);
    carrier->body->flags |= 1u << 28;   // the carrier is down: nobody pursues
    // The step is put into state 1 by hand and its pending action cleared, so the first tick goes
    // directly to the hold, state 2.
    tackler->work[WRAPWORK_STATE] = 1;
    tackler->body->flags &= ~OBJF_ACTIONPENDING;
    // Both animation flags are raised first, so that finding them clear after the tick proves the
    // tick cleared them.
    tackler->body->flags |= OBJF_ANIMFLAG(4) | OBJF_ANIMFLAG(5);
    gamestate.currentplayer = tackler;
    EXPECT_EQ(WRAP_tacklertick(tackler), 0);
    EXPECT_EQ(tackler->work[WRAPWORK_STATE], 2);
    EXPECT_EQ(tackler->work[WRAPWORK_COUNTDOWN], 60) << "hold kind 1";
    EXPECT_FALSE(tackler->body->flags & (OBJF_ANIMFLAG(4) | OBJF_ANIMFLAG(5)));
    frameticks = 2;
    int ticks = 0;
    // The countdown of 60 falls by 2 a tick. After 30 ticks it is 0, which does not yet end the
    // hold; the next makes it -2 and ends it without being counted, so ticks stays at 30. The
    // limit of 100 keeps a hold that never ends from hanging the test.
    while (WRAP_tacklertick(tackler) == 0 && ticks < 100)
        ticks++;
    EXPECT_EQ(ticks, 30) << "below 0 after 31 steps of 2 ticks";
    EXPECT_EQ(tackler->body->volume->zhigh, 5) << "a low shape";
    bool getup = false;
    for (const AssignmentCommand& step : tackler->queue)
        getup |= step.code == STEP_LIE && step.param[2] == carrier->slot;
    EXPECT_TRUE(getup);
    gamestate.currentplayer = nullptr;
}

// While the action is pending and bit 26 is set, the first tick stores the frame counter as the
// mark that joiners later catch up from. Bit 27 ends that window, and bit 28 with no pending
// action starts the hold.
TEST_F(WrapTest, TheCarrierMarksTheJoinWindowAndHoldsWhenDown)
{
    addmove(testmove(WRAPKIND_PAIR, 1.0, 0, 0));
    carrier->queue[0] = ASSIGN_cmd(STEP_WRAPCARRIER, tackler->slot, 0);
    tackler->queue[0] = ASSIGN_cmd(STEP_WRAPTACKLER, carrier->slot, 0);
    carrier->work[WRAPCWORK_STATE] = 1;
    carrier->body->flags |= OBJF_ACTIONPENDING | (1u << 26);
    framecounter = 4321;
    EXPECT_EQ(WRAP_carriertick(carrier), 0);
    EXPECT_EQ(carrier->work[WRAPCWORK_FRAMEMARK], 4321);
    framecounter = 5000;
    WRAP_carriertick(carrier);
    EXPECT_EQ(carrier->work[WRAPCWORK_FRAMEMARK], 4321) << "set once";
    carrier->body->flags |= 1u << 27;
    WRAP_carriertick(carrier);
    EXPECT_FALSE(carrier->body->flags & (3u << 26)) << "the join window closes";
    struct Case {
        uint8_t kind;
        int32_t countdown;
    } cases[] = {{0, 0}, {1, 60}, {7, 0}};
    for (const Case& c : cases) {
        carrier->work[WRAPCWORK_STATE] = 1;
        carrier->transition[1] = c.kind;
        // The collision bit is set again for each case, since the move into the hold clears it and
        // the check below needs to see that change.
        carrier->body->flags = (carrier->body->flags & ~OBJF_ACTIONPENDING) | (1u << 28) | BODY_COLLIDES;
        EXPECT_EQ(WRAP_carriertick(carrier), 0);
        EXPECT_EQ(carrier->work[WRAPCWORK_STATE], 2);
        EXPECT_EQ(carrier->work[WRAPCWORK_COUNTDOWN], c.countdown) << int(c.kind);
        EXPECT_FALSE(carrier->body->flags & BODY_COLLIDES);
    }
}

// A joiner comes in late and advances his animation to meet the carrier's. The three cases show
// that this needs both a nonzero mark and a partner in the wrapped carrier's step.
TEST_F(WrapTest, AJoinerCatchesUpOnlyFromACarriersMark)
{
    // A one-script animation file of 20 frames answering the tackle event.
    MkAnimFile file{};
    file.eventtable = ANIMTABLE_PLAYER;
    file.header = ANIMFILE_WRAPUP;
    file.posecount = 20;
    MkAnimScript script{16, 0, {}};
    for (uint16_t pose = 0; pose < 20; pose++)
        script.words.push_back(pose);
    script.words.push_back(ANIMST_command(ANIMOP_END));
    file.scripts.push_back(script);
    file.transitions.push_back(MkAnimTransition{ACT_WRAPTACKLER, {}, {{0, MKANIM_wrapvalue(3, 0, 0, 1)}}});
    std::vector<uint8_t> bytes = MKANIM_build(file);
    ASSERT_TRUE(ANIMST_initslots(2, 0, nullptr, nullptr));
    auto* buffer = static_cast<uint8_t*>(MEM_alloc(0, uint32_t(bytes.size())));
    std::memcpy(buffer, bytes.data(), bytes.size());
    uint32_t slot = ANIMST_adopt(ANIMFILE_WRAPUP, buffer, uint32_t(bytes.size()));
    ASSERT_LT(slot, 2u);

    addmove(testmove(1, 1.0, 0, 0));
    PlayerRec* joiner = player(1, 8);
    framecounter = 1000;
    struct Case {
        const char* name;
        uint8_t partnerstep;
        // The third case stores the same 990 in the same work word as the first, but the partner
        // is in the tackler's step, so the number must be ignored there.
        int32_t mark;
        bool advances;    // the joiner's animation moved on in the tick
    } cases[] = {
        {"a carrier's mark", STEP_WRAPCARRIER, 990, true},
        {"a carrier without a mark", STEP_WRAPCARRIER, 0, false},
        {"a tackler keeps no mark", STEP_WRAPTACKLER, 990, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ANIMST_apply(joiner->body, slot, ACT_WRAPTACKLER, 0);
        // The track is copied before the tick, because the tick changes it in place; the reference
        // taken afterwards reads the changed one.
        AnimTrack before = ANIMST_of(joiner->body)->primary;
        carrier->queue[0] = ASSIGN_cmd(c.partnerstep, joiner->slot, 0);
        carrier->work[WRAPCWORK_FRAMEMARK] = c.mark;
        joiner->queue[0] = ASSIGN_cmd(STEP_WRAPJOIN, carrier->slot, 0);
        joiner->work[WRAPWORK_STATE] = 0;
        joiner->body->flags &= ~OBJF_ACTIONLOCK;
        EXPECT_EQ(WRAP_jointick(joiner), 0);
        const AnimTrack& after = ANIMST_of(joiner->body)->primary;
        // Either value counts as progress, since a short advance may use up time without reaching
        // another position.
        bool advanced = after.timeleft != before.timeleft || after.position != before.position;
        EXPECT_EQ(advanced, c.advances);
    }
    ANIMST_freeslots();
}

// ---------------------------------------------------------------------------------------------
// The move table of the build's animation set

class WrapData : public ArchiveLayerTest {
protected:
    WrapData() : ArchiveLayerTest(16u << 20) {}
};

// Loads the table from the real animation archive. The start order matters: random numbers,
// objects, the archive, the event tables, the wrap-up file, then the table, which is read from
// that loaded slot. The end of the test takes them down in reverse.
TEST_F(WrapData, TheTackleSetGivesSixPairMovesAndFourJoins)
{
    RAND_fixseed(true, 5);
    RAND_init(4);
    ObjTypeTable types{};
    types.objectpoolsize = 4;
    types.listpoolsize = 2;
    types.rows[7] = {2, 443, nullptr, nullptr, nullptr, nullptr};
    ASSERT_NE(OBJ_init(&types), nullptr);
    // The archive is copied into the data folder under a unique name, so tests running at the same
    // time do not share a file, and the copy can be removed at the end.
    const std::string name = TEST_uniquename("wrapset") + ".dat";
    const std::filesystem::path copy = std::filesystem::path(getdatapath()) / name;
    std::filesystem::copy_file(std::filesystem::path(TOLVAR_BUILD_DIR) / ANIM_ARCHIVE, copy);
    ASSERT_EQ(ANIMST_open(ANIM_POOLSLOTS, 0, nullptr, name.c_str(), ANIM_DIRECTORYSIZE, nullptr), 1);
    const uint16_t lengths[2] = {ANIM_PLAYEREVENTS, ANIM_OFFICIALEVENTS};
    ANIMST_settables(2, lengths);
    const uint32_t slot = ANIMST_loadfixed(ANIMFILE_WRAPUP);
    ASSERT_EQ(ANIMST_slotstate(slot), ANIMSLOT_READY);

    WRAP_init();
    WRAP_loadtable();
    ASSERT_EQ(wrapstate.count, 10);
    std::set<uint8_t> joinkinds;
    std::set<uint16_t> scripts;
    for (int i = 0; i < wrapstate.count; i++) {
        const WrapMove& move = wrapstate.moves[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(move.slot, slot);
        scripts.insert(move.animation);
        EXPECT_EQ(move.frames, 6);
        EXPECT_GT(move.distance, YARD / 2);
        EXPECT_EQ(move.distancetolerance, move.distance / 2);
        EXPECT_EQ(move.inuse, 0);
        if (i < 6) {
            EXPECT_EQ(move.kind, WRAPKIND_PAIR);
            EXPECT_EQ(move.variant, i);
            // The six pair moves follow a pattern that makes each recognisable: 1, 3 and 5 have
            // hold kind 1, and 0 and 3 are finishing. A table loaded in another order would fail
            // here.
            EXPECT_EQ(move.hold, i % 2);
            EXPECT_EQ(move.finishing, i % 3 == 0);
        } else {
            EXPECT_LE(move.kind, 3);
            joinkinds.insert(move.kind);
        }
    }
    // Four different kinds, none above 3, from four joining moves means that kinds 0, 1, 2 and 3
    // occur exactly once.
    EXPECT_EQ(joinkinds.size(), 4u);
    EXPECT_EQ(scripts.size(), 10u) << "each move its own script";
    WRAP_free();
    ANIMST_freeslots();
    OBJ_shutdown();
    RAND_shutdown();
    RAND_fixseed(false, 0);
    std::error_code error;
    // The overload with an error code does not throw, so a copy that cannot be removed does not
    // fail the test.
    std::filesystem::remove(copy, error);
}
