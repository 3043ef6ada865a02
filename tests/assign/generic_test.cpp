#include "assign/assign.h"

#include "match/physics.h"

#include "match/player_fixture.h"

namespace {

class GenericSteps : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        spread();
        p = player(0, 5);
    }
    // Gives the figure a step as his own routines would, then runs his updates.
    void give(PlayerRec* q, AssignmentCommand command)
    {
        ASSIGN_clear(q);
        gamestate.currentplayer = q;
        ASSIGN_give(q, command);
        gamestate.currentplayer = nullptr;
    }
    void update(PlayerRec* q)
    {
        gamestate.currentplayer = q;
        ASSIGN_update(q);
        gamestate.currentplayer = nullptr;
    }
    PlayerRec* p = nullptr;
};

TEST_F(GenericSteps, WaitingLastsFourTicksPerParameterUnit)
{
    struct Case {
        uint8_t units;
        int updates;   // updates of 2 ticks until the step is over
    } cases[] = {{0, 1}, {1, 3}, {3, 7}};
    for (const Case& c : cases) {
        give(p, ASSIGN_cmd(STEP_WAIT, c.units));
        ASSIGN_append(p, ASSIGN_cmd(STEP_HOLD));
        int n = 0;
        while (ASSIGN_current(p) == STEP_WAIT && n < 100) {
            update(p);
            n++;
        }
        EXPECT_EQ(n, c.updates) << int(c.units);
        EXPECT_EQ(ASSIGN_current(p), STEP_HOLD);
    }
}

TEST_F(GenericSteps, AWalkGoesToItsParameterPoint)
{
    struct Case {
        uint8_t p1, p2, p3;
        int32_t x, y;
    } cases[] = {
        {0, 0, 0xFF, -YARD / 4, 0},                       // x as a signed byte of quarter yards
        {0x00, 0xA0, 8, 2 * YARD, 10 * YARD},             // y in sixteenths
        {0xFF, 0x60, 0x80, -32 * YARD, -10 * YARD},
        {0x7F, 0xFF, 0, 0, 59 * YARD},                    // held within 59 yards
    };
    for (const Case& c : cases) {
        place(p, 0, 3);
        give(p, ASSIGN_cmd(STEP_WALK, c.p1, c.p2, c.p3));
        EXPECT_EQ(p->work[0], c.x);
        EXPECT_EQ(p->work[1], c.y);
        EXPECT_FALSE(p->body->flags & BODY_COLLIDES);
    }
    place(p, 0, 3);
    give(p, ASSIGN_cmd(STEP_WALK, 0, 0, 0xFF));
    ASSIGN_append(p, ASSIGN_cmd(STEP_HOLD));
    for (int i = 0; i < 200 && ASSIGN_current(p) == STEP_WALK; i++)
        PLAYER_updateall();
    EXPECT_EQ(ASSIGN_current(p), STEP_HOLD);
    EXPECT_EQ(p->body->pos[0], -YARD / 4);
    EXPECT_EQ(p->body->pos[1], 0);
    EXPECT_TRUE(p->body->flags & BODY_COLLIDES);
}

TEST_F(GenericSteps, ACarryingQuarterbackSlidesOnlyShortOfFortyFiveYards)
{
    struct Case {
        double y;
        bool slide;
    } cases[] = {{44, true}, {46, false}, {-10, true}};
    for (const Case& c : cases) {
        p->formationpos = 0;
        p->flags |= PLAYERFLAG_OFFENCE;
        gamestate.ballcarrier = p;
        place(p, 0, c.y);
        p->body->vel[0] = 0;
        p->body->vel[1] = -20000;   // moving back: the slide follows the velocity
        give(p, ASSIGN_cmd(STEP_DIVE, 64));   // dive heading 1024
        EXPECT_EQ(p->runrequest, MOVE_IMPULSE);
        EXPECT_EQ(p->runfactor, c.slide ? 0xC000 : 0xE000) << c.y;
        EXPECT_EQ(p->runheading, c.slide ? 2048 : 1024) << c.y;
        EXPECT_TRUE(p->flags & PLAYERFLAG_OUTOFPLAY);
        EXPECT_EQ(p->catchlow, 0);
        EXPECT_EQ(p->work[0], 1);
    }
}

TEST_F(GenericSteps, ATackledFigureLiesGetsUpAndGoesOn)
{
    p->attacker = player(1, 2);
    give(p, ASSIGN_cmd(STEP_TACKLED));
    ASSIGN_append(p, ASSIGN_cmd(STEP_CHASE));
    ASSERT_EQ(ASSIGN_current(p), STEP_TACKLED);
    std::vector<uint8_t> seen{STEP_TACKLED};
    for (int i = 0; i < 400 && ASSIGN_current(p) != STEP_CHASE; i++) {
        PLAYER_updateall();
        if (ASSIGN_current(p) != seen.back())
            seen.push_back(ASSIGN_current(p));
    }
    EXPECT_EQ(seen, (std::vector<uint8_t>{STEP_TACKLED, STEP_LIE, STEP_GETUP, STEP_CHASE}));
    EXPECT_FALSE(p->flags & PLAYERFLAG_OUTOFPLAY);
    EXPECT_EQ(p->catchhigh, CATCH_HIGH);
    EXPECT_EQ(p->catchlow, CATCH_LOW);
}

// A figure set standing while he gets up (the stand's idle loop never ends) is up and goes on. A
// touchdown ruling frees the scorer's action lock, so his get-up can be replaced by the stand.
TEST_F(GenericSteps, AFigureSetStandingDuringHisGetUpGoesOn)
{
    p->attacker = player(1, 2);
    give(p, ASSIGN_cmd(STEP_TACKLED));
    ASSIGN_append(p, ASSIGN_cmd(STEP_CHASE));
    for (int i = 0; i < 400 && ASSIGN_current(p) != STEP_GETUP; i++)
        PLAYER_updateall();
    ASSERT_EQ(ASSIGN_current(p), STEP_GETUP);
    // The state a hung demo match showed: standing, the action pending, no lock.
    p->body->flags &= ~OBJF_ACTIONLOCK;
    p->action = ACT_STAND;
    p->body->flags |= OBJF_ACTIONPENDING;
    for (int i = 0; i < 400 && ASSIGN_current(p) == STEP_GETUP; i++)
        PLAYER_updateall();
    EXPECT_EQ(ASSIGN_current(p), STEP_CHASE);
    EXPECT_FALSE(p->flags & PLAYERFLAG_OUTOFPLAY);
}

TEST_F(GenericSteps, TheDeadBallWalkSteersAroundCrowdedSectors)
{
    // Target straight up the field; team-mates stand close in every direction.
    place(p, 0, 0);
    p->work[0] = 0;
    p->work[1] = 20 * YARD;
    p->work[5] = SPEED_WALK;
    p->work[6] = ACT_WALK;
    p->body->flags |= BODY_COLLIDES;
    p->hitmeter = 0;

    // Free: the straight heading.
    EXPECT_EQ(ASSIGN_steertotarget(p), 0);
    EXPECT_EQ(p->runrequest, MOVE_RUNFACING);

    // One player right ahead: the first free neighbouring sector (+1 is blocked by his reach).
    place(player(1, 0), 0, 2);
    uint16_t heading = ASSIGN_steertotarget(p);
    EXPECT_EQ(heading, 512);

    // Everywhere: a colliding walker halves his velocity and gets no heading; one that does not
    // collide keeps the straight heading.
    for (int k = 0; k < 8; k++) {
        int32_t v[2];
        PHYS_polartovec(k * 512, v, YARD);
        player(1, k)->body->pos[0] = v[0];
        player(1, k)->body->pos[1] = v[1];
    }
    p->body->vel[0] = 4000;
    p->body->vel[1] = -3000;
    p->runrequest = 0;
    EXPECT_EQ(ASSIGN_steertotarget(p), 0xFFFF);
    EXPECT_EQ(p->body->vel[0], 2000);
    EXPECT_EQ(p->body->vel[1], -1500);
    EXPECT_EQ(p->runrequest, 0);
    p->body->flags &= ~BODY_COLLIDES;
    EXPECT_EQ(ASSIGN_steertotarget(p), 0);

    // A colliding figure with a knock-back gets no heading, crowded or not.
    spread();
    place(p, 0, 0);
    p->body->flags |= BODY_COLLIDES;
    p->hitmeter = 12;
    EXPECT_EQ(ASSIGN_avoid(p, 0), 0xFFFF);
    // Within a yard of the target there is nothing to steer.
    p->hitmeter = 0;
    p->work[1] = YARD / 2;
    EXPECT_EQ(ASSIGN_steertotarget(p), 0xFFFF);
}

TEST_F(GenericSteps, TheDeadBallReactionDrawsItsKindOnlyWhenNotCrowded)
{
    gamestate.resultspot[0] = 10 * YARD;   // held within 2.375 yards
    gamestate.resultspot[1] = 5 * YARD;
    place(p, 0, 0);
    p->slot = 5;
    // Crowded within 0.75 yard: kind 1, no draw at all (no walk delay with parameter 0).
    place(player(1, 1), 0.5, 0);
    uint32_t draws = RAND_drawcount();
    give(p, ASSIGN_cmd(STEP_REACT, 0));
    EXPECT_EQ(RAND_drawcount(), draws);
    EXPECT_EQ(p->work[3], 1);
    EXPECT_EQ(p->work[2], 0);
    // The huddle spot of slot 5 of the offence: (2.5, -11.5) yards from the clamped spot.
    EXPECT_EQ(p->work[0], 19 * YARD / 8 + 5 * YARD / 2);
    EXPECT_EQ(p->work[1], 5 * YARD - 23 * YARD / 2);

    // Alone: the walk delay draw, then the kind from a draw of 5.
    place(player(1, 1), 20, 20);
    for (int round = 0; round < 6; round++) {
        uint32_t saved = RandStreams[0];
        int32_t delay = 15 + int32_t(RAND_range(0, 40, RAND_HERE));
        int32_t kind = RAND_range(0, 5, RAND_HERE) > 2 ? 2 : 1;
        RandStreams[0] = saved;
        give(p, ASSIGN_cmd(STEP_REACT, 1));
        EXPECT_EQ(p->work[2], delay);
        EXPECT_EQ(p->work[3], kind);
    }
}

TEST_F(GenericSteps, TheHuddleBlocksHoldElevenSpotsBySide)
{
    const int32_t* offence = ASSIGN_huddleblock(PLAYBLOCK_HUDDLEOFFENCE);
    const int32_t* defence = ASSIGN_huddleblock(PLAYBLOCK_HUDDLEDEFENCE);
    ASSERT_NE(offence, nullptr);
    ASSERT_NE(defence, nullptr);
    EXPECT_EQ(ASSIGN_huddleblock(1), nullptr);
    gamestate.resultspot[0] = 0;
    gamestate.resultspot[1] = 0;
    struct Case {
        int side, slot;
        int32_t x, y;   // sixteenths
    } cases[] = {{0, 0, 0, -144}, {0, 3, -10, -200}, {0, 10, 30, -168}, {1, 0, 0, 36}, {1, 6, -40, 84}};
    for (const Case& c : cases) {
        PlayerRec* q = player(c.side, c.slot);
        ASSIGN_huddlespot(q);
        EXPECT_EQ(q->work[0], c.x << 16);
        EXPECT_EQ(q->work[1], c.y << 16);
    }
}

TEST_F(GenericSteps, TheIdleStepEndsInTheDeadBallReaction)
{
    give(p, ASSIGN_cmd(STEP_IDLE));
    update(p);
    EXPECT_EQ(ASSIGN_current(p), STEP_IDLE);   // no play ending
    extradelay = 100;
    gamestate.deadballdelay = 10;
    framecounter = 5000;
    update(p);
    EXPECT_EQ(ASSIGN_current(p), STEP_REACT);
}

}  // namespace
