/*
 * Checks the steps of a kicking play: kickoff, punt, free kick, field goal, holder and return
 * blocking, and the choice of the return scheme. Ball, down and play flags come first; then one
 * step goes into a player's queue, is started and is ticked by hand, and the results are read from
 * the shared ball, PlayFlags and defenceorders. A tick answers 0 while its step goes on and 1 when
 * it is done. Headings count 4096 to the circle, with 0 for +y, 1024 for +x and 2048 for -y.
 */
#include "assign/defence.h"
#include "assign/offence.h"

#include "assign/playbook_fixture.h"
#include "match/ball_fixture.h"
#include "match/playscripts.h"

namespace {

using namespace playfixture;

class Kicking : public BallTest {
protected:
    void TearDown() override
    {
        // The null buffers for sides 0 and 1 go in while book0 and book1 still exist, since the
        // fixture's members are destroyed only after TearDown has run.
        PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
        PLAYBK_setbuffer(nullptr, 0, 1, false, 0);
        BallTest::TearDown();
    }

    // The step given and started, as the queue would run it.
    static void givestep(PlayerRec* p, AssignmentCommand step)
    {
        // Clearing first leaves no entries of an earlier step behind the new one, so a test can
        // give the same player step after step.
        ASSIGN_clear(p);
        p->queue[0] = step;
        ASSIGN_start(p);
        // Steps run with their figure as the current one, as the player update runs them.
        gamestate.currentplayer = p;
    }

    // Runs the kicker's step: past the run-up end, through the kick action to its key frame. The
    // tick's answer at the key frame.
    static int16_t kick(PlayerRec* kicker)
    {
        // work[0] is the y where the run-up ends and the sign of work[1] tells which way he runs,
        // so he is put one yard beyond the end: with an end at -18 yards and work[1] positive he
        // stands at -17. The first tick starts the kick action and must answer 0; only the second,
        // with the key frame flag set, releases the ball.
        kicker->body->pos[1] = kicker->work[0] + (kicker->work[1] > 0 ? YARD : -YARD);
        EXPECT_EQ(kicker->routines.tick(kicker), 0);
        kicker->body->flags |= BODY_KEYFRAME;
        return kicker->routines.tick(kicker);
    }

    // A test stores its built book here before passing it to hand(), so the bytes last as long as
    // the test.
    Bytes book0, book1;
};

TEST_F(Kicking, AComputerKickoffLaunchesByItsKind)
{
    gamestate.down = DOWN_KICKOFF;
    PlayerRec* kicker = player(1, 0);
    kicker->ratings.kickpower = 160;
    struct Case {
        // Goes to step 35 as its first parameter. High values act as negative ones: 255 is -1 and
        // mirrors kind 1 in x, and 254 is -2 and mirrors kind 2.
        uint8_t kind;
        bool nodistance;
        double dxlow, dxhigh, dylow, dyhigh;   // yards from the tee
    };
    // The bounds are sixteenths of a yard turned into yards. Kind 0 flies 929 to 1088 sixteenths,
    // about 58 to 68 yards, and kind 2 half of that, about 29 to 34. Kind 1 goes only 8 to 12
    // yards downfield but 7.5 to 13.75 to the side. Kinds 4, 100 and 252 have no distance, so the
    // tee itself is their target.
    const Case cases[] = {
        {4, true, 0, 0, 0, 0},
        {100, true, 0, 0, 0, 0},
        {252, true, 0, 0, 0, 0},
        {0, false, -66 / 16.0, 67 / 16.0, -(928 + 160) / 16.0, -(928 + 1) / 16.0},
        {1, false, 120 / 16.0, 220 / 16.0, -192 / 16.0, -128 / 16.0},
        {255, false, -220 / 16.0, -120 / 16.0, -192 / 16.0, -128 / 16.0},
        {2, false, 40 / 16.0, 140 / 16.0, -(928 + 160) / 32.0, -(928 + 1) / 32.0},
        {254, false, -140 / 16.0, -40 / 16.0, -(928 + 160) / 32.0, -(928 + 1) / 32.0},
        {253, false, -140 / 16.0, -40 / 16.0, -(928 + 80) / 16.0, -(928 + 80 - 160) / 16.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        // The kick of the round before has changed the ball and the flags, so all are set anew.
        // This kick goes towards -y, which is why a kicker at y = -25 is five yards behind a ball
        // at -30.
        putball(3, -30, 0);
        place(kicker, 3, -25);
        PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_KICKPLAY;
        givestep(kicker, ASSIGN_cmd(35, c.kind));
        EXPECT_EQ(kicker->ratings.speed, 255);
        EXPECT_EQ(kicker->ratings.agility, 180);
        EXPECT_EQ(kicker->routines.tick(kicker), 0);
        // 2304 is 2048, straight towards -y, plus 256, which turns him 22.5 degrees towards -x.
        EXPECT_EQ(kicker->runheading, 2304) << "the run-up runs down the field";
        ASSERT_EQ(kick(kicker), 1);
        EXPECT_EQ(ball.state, BALL_KICKOFF);
        // Comparing the masked value with all three flags fails if even one is missing; testing it
        // for non-zero would pass with just one.
        EXPECT_EQ(PlayFlags & (PLAYFLAG_POSSCHANGED | PLAYFLAG_CROSSEDLINE | PLAYFLAG_DEFENCESTEP),
                  PLAYFLAG_POSSCHANGED | PLAYFLAG_CROSSEDLINE | PLAYFLAG_DEFENCESTEP);
        EXPECT_EQ(ballkicker, kicker);
        double dx = double(ball.targetx - body->pos[0]) / YARD, dy = double(ball.targety - body->pos[1]) / YARD;
        if (c.nodistance) {
            EXPECT_EQ(dx, 0);
            EXPECT_EQ(dy, 0);
            EXPECT_EQ(body->vel[0], 0);
            EXPECT_EQ(body->vel[1], 0);
        } else {
            EXPECT_GE(dx, c.dxlow);
            EXPECT_LE(dx, c.dxhigh);
            EXPECT_GE(dy, c.dylow);
            EXPECT_LE(dy, c.dyhigh);
        }
    }
}

TEST_F(Kicking, AFreeKickAfterASafetyRunsTowardsMinusYAndReleasesAKickoffBall)
{
    PlayerRec* punter = player(1, 0);
    place(punter, 0, -20);
    putball(0, -20, 1);
    BALL_givecarrier(punter);
    // The same step 32 serves both kicks in this test. The free kick flag turns the run-up round,
    // so its end lies at -20 - 2 = -22 yards here and at -20 + 2 = -18 for the punt below.
    PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_KICKPLAY | PLAYFLAG_FREEKICK;
    givestep(punter, ASSIGN_cmd(32));
    EXPECT_EQ(punter->work[0], -22 * YARD) << "the run-up ends two yards back";
    EXPECT_TRUE(PlayFlags & PLAYFLAG_NOUSERCONTROL);
    EXPECT_EQ(punter->ratings.speed, -40);
    EXPECT_EQ(punter->routines.tick(punter), 0);
    EXPECT_EQ(punter->runheading, 2048);
    ASSERT_EQ(kick(punter), 1);
    EXPECT_EQ(ball.state, BALL_KICKOFF);
    // The step takes control from the user when it starts and must give it back on the tick that
    // releases the ball.
    EXPECT_FALSE(PlayFlags & PLAYFLAG_NOUSERCONTROL);
    EXPECT_LT(ball.targety, body->pos[1] - 30 * YARD) << "kicked down the field";
    EXPECT_NE(ASSIGN_current(punter), STEP_AFTERWHISTLE) << "no late-hit watch after a free kick";

    // A punt from scrimmage runs up the field, releases a punt and watches the punter.
    place(punter, 0, -20);
    // The first kick took the ball from him, so he gets it again. Assigning PlayFlags as a whole
    // then drops the free kick flag and whatever the first kick set.
    putball(0, -20, 1);
    BALL_givecarrier(punter);
    PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_KICKPLAY;
    givestep(punter, ASSIGN_cmd(32));
    EXPECT_EQ(punter->work[0], -18 * YARD);
    EXPECT_EQ(punter->routines.tick(punter), 0);
    EXPECT_EQ(punter->runheading, 0);
    kick(punter);
    EXPECT_EQ(ball.state, BALL_PUNT);
    EXPECT_GT(ball.targety, body->pos[1] + 20 * YARD);
    EXPECT_EQ(ASSIGN_current(punter), STEP_AFTERWHISTLE);
    // The watch sits in entry 0, where step 32 was: the kick puts the next step in its own place.
    EXPECT_EQ(punter->queue[0].param[0], 1);
    EXPECT_EQ(punter->queue[0].param[1], 20);
}

TEST_F(Kicking, APuntWaitsForTheBallInTheKickersHands)
{
    PlayerRec* punter = player(0, 0);
    place(punter, 0, -20);
    PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_KICKPLAY;
    givestep(punter, ASSIGN_cmd(32));
    // From a start at -20 this is well past the end of the run-up, and the key frame flag is set
    // too. Only the ball is missing, as he is not the carrier, so the step must go on waiting.
    punter->body->pos[1] = -10 * YARD;
    punter->body->flags |= BODY_KEYFRAME;
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(punter->routines.tick(punter), 0);
    EXPECT_EQ(ball.state, 0);
    EXPECT_EQ(punter->work[2], 0) << "no kick action without the ball";
}

TEST_F(Kicking, AComputerFieldGoalAimsThroughTheMiddleOfThePosts)
{
    PlayerRec* holder = player(0, 1);
    PlayerRec* kicker = player(0, 2);
    kicker->ratings.kickpower = 200;
    kicker->ratings.kickaccuracy = 255;
    place(holder, -10, 20);
    place(kicker, -11, 16);
    putball(-10, 20, 0);
    BALL_givecarrier(holder);
    PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_KICKPLAY;
    givestep(kicker, ASSIGN_cmd(33));
    // The run-up ends one yard short of the ball at y = 20, and the heading of 512 below is 45
    // degrees, halfway between +y and +x.
    EXPECT_EQ(kicker->work[0], 19 * YARD);
    EXPECT_EQ(kicker->routines.tick(kicker), 0);
    EXPECT_EQ(kicker->runheading, 512);
    // With the count taken before the kick, this number is also the index of the first event the
    // kick adds.
    uint16_t events = GAME_eventcount();
    ASSERT_EQ(kick(kicker), 1);
    EXPECT_EQ(ball.state, BALL_FIELDGOAL);
    ASSERT_EQ(GAME_eventcount(), events + 1);
    EXPECT_EQ(GAME_getevent(events)->op, EVENT_GOALKICK);
    EXPECT_EQ(GAME_getevent(events)->player, kicker);
    // 45 to 56 yards along the line through x = 0 at y = 65, at most 7 yards off it.
    double x = double(ball.targetx) / YARD, y = double(ball.targety) / YARD;
    // The line from (-10, 20) to (0, 65) reaches x of about -0.2 after 45 yards and 2.1 after 56.
    // Seven yards off it to either side gives about -7.1 to 9.0, so the bounds -8 and 10 leave
    // about a yard to spare.
    EXPECT_GT(y, 20 + 40);
    EXPECT_GE(x, -8);
    EXPECT_LE(x, 10);
    EXPECT_EQ(ASSIGN_current(kicker), STEP_AFTERWHISTLE);

    // A kicker whose holder moves, or who is knocked back, kicks nothing.
    for (bool knocked : {false, true}) {
        SCOPED_TRACE(knocked);
        putball(-10, 20, 0);
        BALL_givecarrier(holder);
        givestep(kicker, ASSIGN_cmd(33));
        // Each round has one cause only: first the holder moves, then the kicker has a hit meter
        // of 10. Either one must end the step on its first tick, before a run-up.
        holder->body->vel[1] = knocked ? 0 : 0x8000;
        kicker->hitmeter = knocked ? 10 : 0;
        EXPECT_EQ(kicker->routines.tick(kicker), 1);
        EXPECT_EQ(ball.state, BALL_DEAD);
        holder->body->vel[1] = 0;
        kicker->hitmeter = 0;
    }
}

TEST_F(Kicking, TheHolderKneelsUntilTheKickIsAwayOrSomebodyIsHit)
{
    PlayerRec* holder = player(0, 1);
    PlayerRec* kicker = player(0, 2);
    // Figures are numbered through both sides, 11 to a side, so 2 is slot 2 of side 0, the kicker
    // above.
    defenceorders.kicker = 2;
    struct Case {
        const char* what;
        bool carries;
        int16_t state;
        int16_t holderhit, kickerhit;
        int16_t answer;
    };
    const Case cases[] = {
        {"holding the ball", true, BALL_DEAD, 0, 0, 0},
        {"the kick is in the air", false, BALL_FIELDGOAL, 0, 0, 0},
        {"hit while holding the ball", true, BALL_DEAD, 8, 0, 1},
        {"the kicker is hit", false, BALL_FIELDGOAL, 0, 8, 1},
        {"a free kick is away", false, BALL_KICKOFF, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        putball(0, 0, 0);
        if (c.carries)
            BALL_givecarrier(holder);
        else
            gamestate.ballcarrier = nullptr;
        givestep(holder, ASSIGN_cmd(34));
        ASSERT_EQ(ASSIGN_current(holder), 34);
        EXPECT_EQ(holder->body->vel[0] | holder->body->vel[1], 0);
        // State and hits are set after the step has started, so the answer comes from the tick
        // noticing them and not from the start.
        ball.state = c.state;
        holder->hitmeter = c.holderhit;
        kicker->hitmeter = c.kickerhit;
        EXPECT_EQ(holder->routines.tick(holder), c.answer);
    }
    holder->hitmeter = kicker->hitmeter = 0;
}

TEST_F(Kicking, TheReturnSchemeFollowsTheLandingSideOnAReturnPlay)
{
    std::array<MkScript, 11> scripts{};
    // The two plays differ only in their second number: 3 makes a return play and 2 does not. The
    // play field of a case picks one by its index.
    book1 = MKPB_buildbook(book({slot(0)}, {play(0, 3, scripts), play(0, 2, scripts)}));
    hand(1, book1);
    struct Case {
        const char* what;
        uint32_t play;
        int16_t state;
        double landingx;
        uint8_t scheme;
    };
    // Right of the middle a punt gives scheme 1 and a kickoff scheme 2, and x = 0 counts with the
    // left. The last case would give 1 by its landing side, but without a return play the answer
    // is 2.
    const Case cases[] = {
        {"punt landing left", 0, BALL_PUNT, -1, 2},
        {"punt landing on the middle", 0, BALL_PUNT, 0, 2},
        {"punt landing right", 0, BALL_PUNT, 1, 1},
        {"kickoff landing right", 0, BALL_KICKOFF, 1, 2},
        {"kickoff landing on the middle", 0, BALL_KICKOFF, 0, 1},
        {"no return play", 1, BALL_PUNT, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        call(1, c.play, 0);
        ball.state = c.state;
        ball.targetx = int32_t(c.landingx * YARD);
        // 0 is neither scheme, so a call that sets nothing fails instead of passing on the value
        // of the round before.
        defenceorders.returnscheme = 0;
        ASSIGND_setreturnscheme(1);
        EXPECT_EQ(defenceorders.returnscheme, c.scheme);
    }
}

TEST_F(Kicking, SchemeOneExchangesPairsAndMirrorsEveryReturnStep)
{
    std::array<MkScript, 11> scripts{};
    book1 = MKPB_buildbook(book({slot(0)}, {play(0, 3, scripts)}));
    hand(1, book1);
    call(1, 0, 0);
    ball.state = BALL_PUNT;
    ball.targetx = 5 * YARD;
    // Slot 0 has his return step behind a hold while slot 1 has his in front, so the exchange must
    // find step 36 by its code and not by its place in the queue.
    player(1, 0)->queue[0] = ASSIGN_cmd(STEP_HOLD);
    player(1, 0)->queue[1] = ASSIGN_cmd(36, 8, 10, 3);
    player(1, 1)->queue[0] = ASSIGN_cmd(36, 12, 20, 0xFF);
    player(1, 2)->queue[0] = ASSIGN_cmd(36, 4, 5, 10);   // slot 3 has no return step
    player(1, 4)->queue[0] = ASSIGN_cmd(36, 4, 0, 9);
    ASSIGND_setreturnscheme(1);
    ASSERT_EQ(defenceorders.returnscheme, 1);
    struct Row {
        int slot, entry;
        uint8_t p1, p2, p3;
    };
    // Directions count 128 to the circle, so the mirror of d is 128 - d: 20 becomes 108 and 5
    // becomes 123. The targets 3 and 9 become 6 and 0, which is 9 - t, while 10 and 0xFF are kept.
    const Row rows[] = {
        {0, 1, 12, 108, 0xFF},   // took slot 1's step, mirrored
        {1, 0, 8, 118, 6},       // took slot 0's step, mirrored
        {2, 0, 4, 123, 10},      // kept his own, mirrored; 10 (hold) stays
        {4, 0, 4, 0, 0},         // direction 0 stays 0, target 9 becomes 0
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.slot);
        const AssignmentCommand& step = player(1, r.slot)->queue[r.entry];
        EXPECT_EQ(step.code, 36);
        EXPECT_EQ(step.param[0], r.p1);
        EXPECT_EQ(step.param[1], r.p2);
        EXPECT_EQ(step.param[2], r.p3);
    }
}

TEST_F(Kicking, AReturnBlockerWaitsForTheSchemeThenRunsToHisSpotWithinTheSidelines)
{
    gamestate.down = DOWN_KICKOFF;
    PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_KICKPLAY;
    defenceorders.kicker = 11;   // side 1 kicks
    defenceorders.returnscheme = 0;
    ball.targetx = BALL_NOTARGET;
    PlayerRec* blocker = player(0, 3);
    place(blocker, 23, -30);
    // 16 quarter yards from x = 23 would end at 27, so the spot is cut back to 25.
    givestep(blocker, ASSIGN_cmd(36, 16, 32, 0xFF));   // 4 yards towards +x, then block
    blocker->runrequest = 0;
    EXPECT_EQ(blocker->routines.tick(blocker), 0);
    EXPECT_EQ(blocker->runrequest, 0) << "no scheme yet";
    // The first tick with a scheme works out the spot in work[2] and work[3]; the run towards it
    // is checked one tick later.
    defenceorders.returnscheme = 2;
    EXPECT_EQ(blocker->routines.tick(blocker), 0);
    EXPECT_EQ(blocker->work[2], 25 * YARD) << "kept within the sideline";
    EXPECT_EQ(blocker->work[3], -30 * YARD);
    EXPECT_EQ(blocker->routines.tick(blocker), 0);
    EXPECT_EQ(blocker->runheading, 1024);
    // Half a yard short of the spot is near enough to arrive.
    place(blocker, 24.5, -30);
    EXPECT_EQ(blocker->routines.tick(blocker), 0);   // arrives
    EXPECT_EQ(blocker->work[0], 2);
    EXPECT_EQ(blocker->routines.tick(blocker), 1);   // blocks
    EXPECT_NE(ASSIGN_current(blocker), 36);

    // On a kickoff whose ball comes down within 30 yards of the tee he waits where he is.
    givestep(blocker, ASSIGN_cmd(36, 16, 32, 0xFF));
    // From -30 to -50 is 20 yards, inside the limit. The scheme is still 2 from above, so it is
    // the short kick that holds him, and work[0] stays in its first phase.
    ball.spoty = -30 * YARD;
    ball.targetx = 0;
    ball.targety = -50 * YARD;
    blocker->runrequest = 0;
    blocker->routines.tick(blocker);
    blocker->routines.tick(blocker);
    EXPECT_EQ(blocker->runrequest, 0);
    EXPECT_EQ(blocker->work[0], 0);
}

}  // namespace
