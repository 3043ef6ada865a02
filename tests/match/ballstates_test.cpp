// The ball's states and contact routines: the catch contest, interceptions, recoveries, punts, kicks
// at goal, pitches and the deterministic story of a play.
#include <gtest/gtest.h>

#include "league/players.h"
#include "league/stadiums.h"
#include "match/ball_fixture.h"
#include "match/collide.h"

// Puts both sides into one known state before a test runs: fair weather, the line of scrimmage at
// 0, side 0 on offence, and the same catch heights and position code for all 22 players. A test
// then changes just what its case is about, and the helpers below place the ball or set up a
// receiver who often fails.
class BallStateTest : public BallTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, so the values below replace whatever it leaves in the players
        // and the ball.
        BallTest::SetUp();
        ENV_weather = WEATHER_FAIR;
        ball.spoty = 0;
        for (int side = 0; side < 2; side++)
            for (int slot = 0; slot < 11; slot++) {
                PlayerRec* p = player(side, slot);
                p->flags = side == 0 ? PLAYERFLAG_OFFENCE : 0;
                p->catchhigh = CATCH_HIGH;
                p->catchlow = CATCH_LOW;
                p->ratings.position = 3;   // receivers and backs unless a case says otherwise
            }
    }
    void TearDown() override
    {
        // The weather is a global that hardcatcher and the difficulty table change, so it goes
        // back to fair here and a rainy case cannot affect the next test.
        ENV_weather = WEATHER_FAIR;
        BallTest::TearDown();
    }
    // A forward pass in flight at the player's hands.
    void passat(PlayerRec* p, int16_t flightticks, int32_t vz = -0x1000)
    {
        ball.state = BALL_FORWARDPASS;
        // The tests choose flightticks around the contest's threshold: a pass 15 ticks old cannot
        // be caught yet, one 16 ticks old can.
        ball.flightticks = flightticks;
        ball.flighttime = 10;
        body->pos[0] = p->body->pos[0];
        body->pos[1] = p->body->pos[1];
        // One yard up is 16 sixteenths, which lies between the lower catch height of 8 and the
        // reach of 37, so height does not rule out a catch unless a test moves the ball.
        body->pos[2] = p->body->pos[2] + YARD;
        body->vel[0] = 0;
        body->vel[1] = 0x20000;
        // The sign of vz matters: the default is a falling ball, which a receiver may catch, while
        // a positive value is a ball still rising, which he leaves alone.
        body->vel[2] = vz;
    }
    // A receiver with no hands in the rain with the weather byte at its largest: a hard catch, at a
    // two-tick step.
    PlayerRec* hardcatcher()
    {
        // These are globals and stay set after the helper returns, so a test that calls it plays
        // all its rounds in this rain.
        ENV_weather = WEATHER_RAINY;
        usersettings[16] = 255;
        PlayerRec* wr = player(0, 5);
        place(wr, 0, 10);
        wr->ratings.catching = 0;
        // A tipped ball gets one try per tick, so a two-tick step lets a test see two draws from a
        // single touch.
        frameticks = 2;
        return wr;
    }
    static int count(const std::vector<int>& v, int op)
    {
        // Each comparison adds 0 or 1, so an op that does not occur gives 0.
        int n = 0;
        for (int x : v)
            n += x == op;
        return n;
    }
};

// ---------------------------------------------------------------------------------------------
// The catch difficulty

TEST_F(BallStateTest, CatchDifficultyTable)
{
    // Each row's n is written as a sum or product so that its terms can be read off. The open
    // receiver is 20 - 7 + 5 = 18; a defender 2 yards away turns the -7 into +4 and gives 29. For
    // defenders a base is multiplied by 6, or by 3 when the interception slider is 3. The last row
    // gives 20640 * 6 = 123840, which would not fit in 16 bits.
    struct Case {
        const char* name;
        int side;                // of the catcher
        double defenderx;        // a defender's distance across from the receiver; 99 = none near
        uint8_t position;
        double catchery;         // yards past the line of scrimmage
        int16_t throwquality;
        uint8_t wrslider, intslider, weatherbyte;
        uint16_t weather;
        bool tipped;
        int32_t n;
    } cases[] = {
        {"open receiver", 0, 99, 3, 10, 0, 0, 0, 0, WEATHER_FAIR, false, 20 - 7 + 5},
        {"covered at 2 yards", 0, 2, 3, 10, 0, 0, 0, 0, WEATHER_FAIR, false, 20 + 4 + 5},
        {"covered within half a yard", 0, 0.25, 3, 10, 0, 0, 0, 0, WEATHER_FAIR, false, 20 + 5 + 5},
        {"a lineman open", 0, 99, 6, 10, 0, 0, 0, 0, WEATHER_FAIR, false, 20 + 12 + 5},
        {"tipped", 0, 99, 3, 10, 0, 0, 0, 0, WEATHER_FAIR, true, 700 - 7 + 5},
        {"rain", 0, 99, 3, 10, 0, 0, 0, 3, WEATHER_RAINY, false, 20 - 7 + 10 + 5},
        {"snow", 0, 99, 3, 10, 0, 0, 0, 3, WEATHER_SNOWY, false, 20 - 7 + 9 + 5},
        {"below 6 is 6", 0, 99, 3, 10, 0, 20, 0, 0, WEATHER_FAIR, false, 6},
        {"deep defender", 1, 99, 3, 10, 200, 0, 0, 0, WEATHER_FAIR, false, (100 + 140) * 6},
        {"defender near the line", 1, 99, 3, 1.5, 200, 0, 0, 0, WEATHER_FAIR, false, 5000 * 6},
        {"defender after a tip", 1, 99, 3, 10, 200, 0, 3, 0, WEATHER_FAIR, true, 1200 * 3},
        {"n is 32 bits wide", 1, 99, 3, 10, -10000, 0, 0, 0, WEATHER_FAIR, false, (20500 + 140) * 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Done again for each row, because an earlier row may have left player(1, 8) standing
        // beside the catcher, and the next row would then count him as covered.
        spread();
        PlayerRec* catcher = player(c.side, 5);
        catcher->ratings.position = c.position;
        place(catcher, 0, c.catchery);
        catcher->facing = 2048;   // facing the ball, which comes from his own side below
        if (c.defenderx < 99)
            place(player(1, 8), c.defenderx, c.catchery);
        passat(catcher, 20);
        // Has to come after passat, which puts the ball at the catcher's own y; the shift sets it
        // on the side he is facing.
        body->pos[1] -= YARD;   // the ball a yard in front of him
        ball.throwquality = c.throwquality;
        usersettings[23] = c.wrslider;
        usersettings[28] = c.intslider;
        usersettings[16] = c.weatherbyte;
        ENV_weather = c.weather;
        EXPECT_EQ(BALL_catchdifficulty(catcher, c.tipped), c.n);
        if (c.side == 0) {
            // Open means no defender within 3 yards: the rows at 2 and 0.25 yards expect false,
            // and those with 99 expect true. The flag is checked for receivers only.
            EXPECT_EQ(ballreceiveropen, c.defenderx >= 3);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The catch contest

TEST_F(BallStateTest, NoCatchBeforeSixteenTicks)
{
    PlayerRec* wr = player(0, 5);
    place(wr, 0, 10);
    wr->ratings.catching = 255;
    passat(wr, 15);
    // The draw count shows whether a contest was held at all. An early touch must return before
    // drawing, or it would shift the random sequence for everything after it.
    uint32_t mark = RAND_drawcount();
    EXPECT_EQ(BALL_touchplayer(body, wr->body), 0);
    EXPECT_EQ(RAND_drawcount(), mark);
    EXPECT_EQ(gamestate.ballcarrier, nullptr);
    // Same player, place and ratings, one tick later: the age of the pass is the only thing that
    // has changed.
    passat(wr, 16);
    BALL_touchplayer(body, wr->body);
    EXPECT_EQ(gamestate.ballcarrier, wr) << "n 18 against 24: a sure catch";
    EXPECT_EQ(ball.catchword, BALLCATCH_AIR);
    // A ball caught in the air starts with a securing count of 20; the recovery and kickoff tests
    // expect 0 there.
    EXPECT_EQ(ball.securing, 20);
    EXPECT_EQ(ball.targetx, BALL_NOTARGET);
}

// Each round holds two contests that differ only in PLAYFLAG_BALLTOUCHED. An untipped ball gets
// one draw, and a failure deflects it and returns 1. A tipped ball gets one draw per tick, and a
// failure draws nothing more and returns 0.
TEST_F(BallStateTest, AnUntippedBallGetsOneTryATippedOneATryPerTick)
{
    PlayerRec* wr = hardcatcher();
    int untippedfails = 0, tippedfails = 0;
    // Where the draws came from: the first of an untipped contest, the deflection's after it, and
    // the tries of a tipped ball.
    std::vector<const char*> untippedfirst, deflection, tippedtries;
    // The outcome is random, so the contest is repeated and the checks on failures run just in the
    // rounds that fail. The two counts after the loop make sure that some did.
    for (int round = 0; round < 12; round++) {
        gamestate.ballcarrier = nullptr;
        // Clearing the touched flag is what makes this contest untipped; a failed try sets it, and
        // it would otherwise carry over into the next round.
        PlayFlags = PLAYFLAG_BALLLIVE;
        passat(wr, 20);
        uint32_t mark = RAND_drawcount();
        uint16_t result = BALL_touchplayer(body, wr->body);
        if (!gamestate.ballcarrier) {
            untippedfails++;
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(PlayFlags & PLAYFLAG_BALLTOUCHED);
            EXPECT_EQ(BALL_player(ball.lasttoucher), wr);
            // One catch draw, then the deflection's: spins, course and speed.
            std::vector<const char*> draws = drawssince(mark);
            EXPECT_GT(draws.size(), 1u);
            // EXPECT_GT reports but does not stop the test, so this guard keeps draws[0] and
            // begin() + 1 valid when the vector is short.
            if (draws.size() > 1) {
                untippedfirst.push_back(draws[0]);
                deflection.insert(deflection.end(), draws.begin() + 1, draws.end());
            }
        }
        gamestate.ballcarrier = nullptr;
        PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_BALLTOUCHED;
        passat(wr, 20);
        mark = RAND_drawcount();
        result = BALL_touchplayer(body, wr->body);
        // A tipped ball returns 0 whether or not it is caught, so the carrier has to be checked to
        // tell the two apart.
        EXPECT_EQ(result, 0);
        if (!gamestate.ballcarrier) {
            tippedfails++;
            // Checked on a failure only, since a catch on the first try may end the contest after
            // one draw.
            EXPECT_EQ(RAND_drawcount() - mark, 2u) << "two ticks in the step: two tries, no deflection";
            std::vector<const char*> draws = drawssince(mark);
            tippedtries.insert(tippedtries.end(), draws.begin(), draws.end());
        }
    }
    EXPECT_GT(untippedfails, 0);
    EXPECT_GT(tippedfails, 0);
    // Every try is the same catch draw, and the untipped contest's first draw is that one; none of
    // the deflection's draws is.
    ASSERT_FALSE(tippedtries.empty());
    // Needs the ASSERT above, which stops the test if no tipped try was recorded. The comparisons
    // below are between pointers, not text, so they ask whether two draws came from the same place
    // in the code.
    const char* catchdraw = tippedtries[0];
    for (const char* where : tippedtries)
        EXPECT_EQ(where, catchdraw);
    for (const char* where : untippedfirst)
        EXPECT_EQ(where, catchdraw);
    for (const char* where : deflection)
        EXPECT_NE(where, catchdraw);
}

// The collision pass offers every overlapping pair in both orders: still only one catch contest a
// touch, whichever volume comes first.
TEST_F(BallStateTest, TheCollisionPassHoldsOneCatchContestATouch)
{
    PlayerRec* wr = hardcatcher();
    // The catch draw's source: the first draw of a contest with a falling ball.
    PlayFlags = PLAYFLAG_BALLLIVE;
    passat(wr, 20);
    uint32_t mark = RAND_drawcount();
    // This direct touch only serves to learn where the catch draw comes from, so that it can be
    // told apart from the deflection's draws in the collision runs below.
    BALL_touchplayer(body, wr->body);
    ASSERT_FALSE(drawssince(mark).empty());
    const char* catchdraw = drawssince(mark)[0];
    for (bool ballfirst : {true, false}) {
        // The collision system is set up afresh for each order, because the order in which the two
        // bodies are attached is what this loop varies.
        COLLIDE_init(41);
        const VolumeShape ballshape = {0, 0, -3, 3, 4};
        ObjRecord* first = ballfirst ? body : wr->body;
        ObjRecord* second = ballfirst ? wr->body : body;
        for (ObjRecord* b : {first, second}) {
            COLLIDE_attach(b, b == body ? VOLUME_BALL : VOLUME_PLAYER);
            COLLIDE_setvolumepos(b, b == body ? &ballshape : &collideshapes[SHAPE_STANDING]);
            b->flags |= OBJF_ACTIVE | BODY_COLLIDES;
        }
        int contests = 0, fails = 0;
        for (int round = 0; round < 12; round++) {
            gamestate.ballcarrier = nullptr;
            PlayFlags = PLAYFLAG_BALLLIVE;
            passat(wr, 20);
            // The previous position is made equal to the present one, so the receiver shows no
            // movement over the step.
            wr->prevx = wr->body->pos[0];
            wr->prevy = wr->body->pos[1];
            mark = RAND_drawcount();
            COLLIDE_run();
            int draws = 0;
            // A failed contest also draws for the deflection, so the total count says nothing;
            // only draws from the catch draw's own source are counted.
            for (const char* where : drawssince(mark))
                draws += where == catchdraw;
            // A second contest would show up here. After a failed try the ball counts as tipped
            // and would get up to two more tries in a two-tick step, making 2 or 3 draws instead
            // of 1.
            EXPECT_EQ(draws, 1) << "ball first " << ballfirst << " round " << round;
            contests++;
            fails += gamestate.ballcarrier == nullptr;
        }
        // Without a failed round the test would prove little, since a ball already caught gives no
        // cause for a second contest.
        EXPECT_GT(fails, 0) << "a failed try tips the ball and takes no second try in the tick";
        EXPECT_EQ(contests, 12);
        COLLIDE_free();
        // The volumes belonged to the collision system just freed, so both pointers are cleared
        // before the next order attaches new ones.
        body->volume = nullptr;
        wr->body->volume = nullptr;
    }
}

// While the ball rises, the two sides behave differently at the same spot: the receiver's touch
// returns 0, whereas the defender's knocks the ball away, marks it touched and logs the event.
TEST_F(BallStateTest, ADefenderKnocksARisingBallDown)
{
    PlayerRec* cb = player(1, 7);
    place(cb, 0, 8);
    PlayerRec* wr = player(0, 5);
    place(wr, 0.5, 8);
    passat(cb, 20, 0x3000);   // still rising
    EXPECT_EQ(BALL_touchplayer(wr->body, body), 0) << "a receiver under a rising ball does nothing";
    usersettings[27] = 10;     // PASS KNOCKDWN: chance 100 in 100
    GAME_clearevents();
    EXPECT_EQ(BALL_touchplayer(body, cb->body), 1);
    EXPECT_TRUE(PlayFlags & PLAYFLAG_BALLTOUCHED);
    EXPECT_EQ(ops(), std::vector<int>{EVENT_TOUCHED});
    EXPECT_EQ(GAME_getevent(0)->player, cb);
    // Event positions are in sixteenths of a yard, so his 8 yards are logged as 128.
    EXPECT_EQ(GAME_getevent(0)->y, 8 * 16);
}

// Three reasons for no contest are tried in turn: the position code, a ball too high and a ball
// too low. One mark covers all three, so the draw count at the end shows that none of them drew.
TEST_F(BallStateTest, LinemenAndOutOfReachBallsAreNotTouched)
{
    PlayerRec* guard = player(0, 3);
    guard->ratings.position = 6;
    place(guard, 0, 5);
    passat(guard, 30);
    uint32_t mark = RAND_drawcount();
    EXPECT_EQ(BALL_touchplayer(body, guard->body), 0);
    PlayerRec* wr = player(0, 5);
    place(wr, 0, 10);
    // At 30 ticks the pass is well past the 16 a catch needs, so height alone decides the next two
    // touches.
    passat(wr, 30);
    body->pos[2] = 3 * YARD;   // 48 sixteenths: above his reach of 37
    EXPECT_EQ(BALL_touchplayer(body, wr->body), 0);
    body->pos[2] = YARD / 4;   // 4 sixteenths: below his lower catch height of 8
    EXPECT_EQ(BALL_touchplayer(body, wr->body), 0);
    EXPECT_EQ(RAND_drawcount(), mark);
    EXPECT_EQ(gamestate.ballcarrier, nullptr);
}

TEST_F(BallStateTest, InterceptionsNeedTheBodyInsideTheField)
{
    struct Case {
        const char* name;
        double x, y, z;
        int32_t vx;
        int op;
    } cases[] = {
        {"in the field", 20, 30, 0, 0, EVENT_INTERCEPTION},
        {"edge over the sideline", 24.9, 30, 0, 0, EVENT_INCOMPLETE},
        {"edge over the end line", 0, 59.8, 0, 0, EVENT_INCOMPLETE},
        {"landing over the sideline", 23, 30, 1, 0x20000, EVENT_INCOMPLETE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restored in each row because a successful interception swaps the two sides.
        offenceside = 0;
        defenceside = 1;
        PlayFlags = PLAYFLAG_BALLLIVE;
        gamestate.ballcarrier = nullptr;
        GAME_clearevents();
        PlayerRec* safety = player(1, 9);
        place(safety, c.x, c.y, c.z);
        safety->body->vel[0] = c.vx;
        safety->body->vel[2] = 0;
        passat(safety, 30);
        // Called directly, without the catch contest, so no random draw decides whether the case
        // is reached.
        BALL_gainpossession(safety);
        std::vector<int> log = ops();
        ASSERT_FALSE(log.empty());
        // Only the first event is compared, since more may follow it, such as the mirroring of the
        // field after a change of possession or the whistle after an incompletion.
        EXPECT_EQ(log.front(), c.op);
        if (c.op == EVENT_INTERCEPTION) {
            EXPECT_EQ(gamestate.ballcarrier, safety);
            EXPECT_EQ(offenceside, 1) << "possession changed";
            EXPECT_EQ(ball.touchback, BALLTB_FIELDED);
        } else {
            EXPECT_EQ(gamestate.ballcarrier, nullptr);
            EXPECT_EQ(offenceside, 0);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Loose balls, punts and kickoffs

TEST_F(BallStateTest, LooseBallRecoveries)
{
    PlayerRec* rb = player(0, 2);
    place(rb, 3, 4);
    ball.state = BALL_LOOSE;
    body->pos[0] = rb->body->pos[0];
    body->pos[1] = rb->body->pos[1];
    body->pos[2] = YARD;   // above 0.625 yards: batted
    body->vel[0] = body->vel[1] = body->vel[2] = 0;
    EXPECT_EQ(BALL_touchplayer(body, rb->body), 1);
    EXPECT_EQ(gamestate.ballcarrier, nullptr);
    // The OR is nonzero if either component is, so a bat in any horizontal direction passes.
    EXPECT_NE(body->vel[0] | body->vel[1], 0);

    GAME_clearevents();
    body->pos[2] = 0;
    BALL_touchplayer(body, rb->body);
    EXPECT_EQ(gamestate.ballcarrier, rb);
    EXPECT_EQ(ops(), std::vector<int>{EVENT_RECOVERED});
    // A recovered ball needs no securing time, unlike a ball caught in the air, and his own side
    // keeps possession.
    EXPECT_EQ(ball.securing, 0);
    EXPECT_EQ(offenceside, 0);

    // A defender recovers: op 20 with his side, possession changes.
    BALL_release(BALL_LOOSE);
    GAME_clearevents();
    // Slot 5 of the defending side.
    PlayerRec* lb = player(1, 13 - 8);
    place(lb, 3, 4);
    body->pos[2] = 0;
    // The player is passed first here and the ball first above; the touch must work in either
    // order.
    BALL_touchplayer(lb->body, body);
    EXPECT_EQ(gamestate.ballcarrier, lb);
    // The recovery is logged, then the change of possession mirrors the field (op 32).
    ASSERT_EQ(ops(), (std::vector<int>{EVENT_RECOVERED, EVENT_MIRRORED}));
    // The aux value holds the recovering side.
    EXPECT_EQ(GAME_getevent(0)->aux, 1);
    EXPECT_EQ(offenceside, 1);
}

// The gunner and the ball are at -45 yards in both cases; the flag, not the position, decides what
// is logged. Without it y is -45 * 16 = -720. With it y is the fixed -801, one sixteenth beyond 50
// yards (50 * 16 = 800).
TEST_F(BallStateTest, APuntDownedInTheReceivingEndZoneIsLoggedAtMinus801)
{
    struct Case {
        uint32_t endzone;
        int16_t y;
    } cases[] = {{PLAYFLAG_OWNENDZONE, -801}, {0, -45 * 16}};
    for (const Case& c : cases) {
        // Possession has changed: the receiving side is on offence now, the kicking side (0) not.
        offenceside = 1;
        defenceside = 0;
        PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_POSSCHANGED | c.endzone;
        gamestate.ballcarrier = nullptr;
        GAME_clearevents();
        PlayerRec* gunner = player(0, 9);
        place(gunner, 2, -45);
        ball.state = BALL_PUNT;
        body->pos[0] = gunner->body->pos[0];
        body->pos[1] = gunner->body->pos[1];
        body->pos[2] = 0;
        // The ball is given some speed so that the checks below can show that downing it stops it.
        body->vel[0] = body->vel[1] = 0x8000;
        BALL_touchplayer(body, gunner->body);
        ASSERT_EQ(GAME_eventcount(), 1);
        const PlayEvent* e = GAME_getevent(0);
        EXPECT_EQ(e->op, EVENT_KICKDOWNED);
        EXPECT_EQ(e->y, c.y);
        EXPECT_EQ(e->x, 2 * 16);
        // A downed kick names no player in its event, and nobody becomes the carrier.
        EXPECT_EQ(e->player, nullptr);
        EXPECT_EQ(body->vel[0], 0);
        EXPECT_EQ(body->vel[1], 0);
        EXPECT_EQ(ball.touchback, BALLTB_FIELDED);
        EXPECT_EQ(gamestate.ballcarrier, nullptr);
    }
}

// A block turns the punt into a loose ball: the kick flag is cleared, the target is dropped and
// the touch is logged.
TEST_F(BallStateTest, APuntIsBlockedByAnAwareDefender)
{
    PlayerRec* rusher = player(1, 4);
    place(rusher, 0, -8);
    rusher->ratings.awareness = 255;   // 355 against a draw of 255: always
    ball.state = BALL_PUNT;
    body->pos[0] = 0;
    body->pos[1] = -8 * YARD;
    body->pos[2] = YARD;
    PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_KICKPLAY;
    GAME_clearevents();
    EXPECT_EQ(BALL_touchplayer(body, rusher->body), 1);
    EXPECT_EQ(ball.state, BALL_LOOSE);
    EXPECT_FALSE(PlayFlags & PLAYFLAG_KICKPLAY);
    EXPECT_EQ(ops(), std::vector<int>{EVENT_TOUCHED});
    EXPECT_EQ(ball.targetx, BALL_NOTARGET);
    // The punter's own side does nothing to it.
    PlayerRec* upback = player(0, 2);
    place(upback, 0, -8);
    // The block left the ball loose, so it is made a punt again before the kicking side's own man
    // touches it.
    ball.state = BALL_PUNT;
    EXPECT_EQ(BALL_touchplayer(body, upback->body), 0);
}

TEST_F(BallStateTest, KickoffTouches)
{
    // At a kickoff the receiving side is on offence.
    offenceside = 1;
    defenceside = 0;
    PlayerRec* kicker = player(0, 10);
    ballkicker = kicker;
    place(kicker, 0, 30);
    ball.state = BALL_KICKOFF;
    ball.targetx = 0;
    ball.targety = -30 * YARD;
    body->pos[0] = 0;
    body->pos[1] = 30 * YARD;
    body->pos[2] = 0;
    EXPECT_EQ(BALL_touchplayer(body, kicker->body), 0);
    EXPECT_EQ(gamestate.ballcarrier, nullptr) << "the kicker cannot touch his own kick in flight";

    PlayerRec* returner = player(1, 6);
    place(returner, 24.6, -30);   // 24.6 yards + a radius of 8 sixteenths: over the sideline
    body->pos[0] = returner->body->pos[0];
    body->pos[1] = returner->body->pos[1];
    EXPECT_EQ(BALL_touchplayer(body, returner->body), 0);
    EXPECT_EQ(gamestate.ballcarrier, nullptr);

    GAME_clearevents();
    place(returner, 10, -30);
    // Only x has to follow the returner, as he stands at -30 yards in both placings.
    body->pos[0] = returner->body->pos[0];
    BALL_touchplayer(body, returner->body);
    EXPECT_EQ(gamestate.ballcarrier, returner);
    // The order is part of the check: the touch starts the clock before the catch is logged.
    EXPECT_EQ(ops(), (std::vector<int>{EVENT_CLOCKSTARTED, EVENT_KICKOFFCAUGHT}));
    EXPECT_EQ(ball.touchback, BALLTB_FIELDED);
    EXPECT_EQ(ball.securing, 0);
}

// ---------------------------------------------------------------------------------------------
// Kicks at goal

TEST_F(BallStateTest, KicksAtGoal)
{
    // The ball is judged where it crosses the goal plane at 60 yards. At x 3.2 a ball 5 yards high
    // hits the upright and stays undecided, while one 14 yards high passes over the post and is
    // good. A ball on the ground is a miss even at 40 yards, well short of the plane.
    struct Case {
        const char* name;
        double x, y, h;
        int op;   // 0: undecided
    } cases[] = {
        {"through the middle", 0, 60.5, 5, EVENT_GOALGOOD},
        {"wide", 4, 60.5, 5, EVENT_GOALMISSED},
        {"short under the bar", 0, 60.5, 2.5, EVENT_GOALMISSED},
        {"above the posts", 3.2, 60.5, 14, EVENT_GOALGOOD},
        {"on the ground anywhere", 0, 40, 0, EVENT_GOALMISSED},
        {"short of the plane", 0, 59, 5, 0},
        {"off an upright", 3.2, 60.5, 5, 0},
        {"off the crossbar", 0, 60.5, 3.2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        extradelay = 0;
        ball.goalplaney = 60 * YARD;
        ball.state = BALL_FIELDGOAL;
        // The previous x equals the present one, so the path runs straight down the field and
        // crosses the plane at the row's own x.
        ball.prevpos[0] = int32_t(c.x * YARD);
        ball.prevpos[1] = 59 * YARD;
        putball(c.x, c.y, c.h, 0, 0x20000, 0);
        GAME_clearevents();
        BALL_goalflight();
        if (c.op) {
            EXPECT_EQ(ops(), std::vector<int>{c.op});
            EXPECT_EQ(ball.state, BALL_DEAD) << "the play is over";
        } else {
            EXPECT_EQ(GAME_eventcount(), 0);
            // A short ball, or one that bounces off the posts, logs nothing and stays a live kick,
            // so a later tick can still decide it.
            EXPECT_EQ(ball.state, BALL_FIELDGOAL);
        }
    }
}

// A bounce sends the ball back to the near side of the plane without logging a result, so the
// crossing is still open for a later tick.
TEST_F(BallStateTest, AKickOffTheUprightCanStillGoThrough)
{
    ball.goalplaney = 60 * YARD;
    ball.state = BALL_FIELDGOAL;
    ball.prevpos[0] = int32_t(3.1 * YARD);
    ball.prevpos[1] = int32_t(59.8 * YARD);
    putball(3.2, 60.1, 5, 0, 0x20000, 0);
    GAME_clearevents();
    BALL_goalflight();
    EXPECT_EQ(body->pos[0], ball.prevpos[0]) << "back to the previous position";
    EXPECT_EQ(body->pos[1], ball.prevpos[1]);
    EXPECT_EQ(GAME_eventcount(), 0);
    // Deflected inward, a later tick carries it over the bar between the posts.
    putball(2, 60.2, 5, 0, 0x20000, 0);
    BALL_goalflight();
    EXPECT_EQ(ops(), std::vector<int>{EVENT_GOALGOOD});
}

// The down decides what a blocked kick becomes. On third down it is a loose ball that can be
// recovered, but on a try it keeps the field goal state. The event and the cleared target are the
// same in both.
TEST_F(BallStateTest, ABlockedKickAtGoal)
{
    struct Case {
        int16_t down;
        int16_t state;
    } cases[] = {{3, BALL_LOOSE}, {DOWN_TRY, BALL_FIELDGOAL}};
    for (const Case& c : cases) {
        gamestate.down = c.down;
        PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_KICKPLAY;
        ball.state = BALL_FIELDGOAL;
        ball.targetx = 0;
        PlayerRec* rusher = player(1, 3);
        place(rusher, 0, -6);
        putball(0, -6, 1.5, 0, 0x30000, 0x8000);
        GAME_clearevents();
        EXPECT_EQ(BALL_touchplayer(body, rusher->body), 1);
        EXPECT_EQ(ball.state, c.state);
        EXPECT_EQ(ops(), std::vector<int>{EVENT_KICKBLOCKED});
        EXPECT_EQ(GAME_getevent(0)->player, rusher);
        EXPECT_EQ(ball.targetx, BALL_NOTARGET);
        // Once over the line, nobody blocks it.
        PlayFlags |= PLAYFLAG_CROSSEDLINE;
        // The block on third down left the ball loose, so the state and the target are restored;
        // otherwise the touch below would be that of a loose ball.
        ball.state = BALL_FIELDGOAL;
        ball.targetx = 0;
        EXPECT_EQ(BALL_touchplayer(body, rusher->body), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Pitches and snaps

TEST_F(BallStateTest, OnlyTheTargetTakesAPitch)
{
    PlayerRec* rb = player(0, 2);
    PlayerRec* fb = player(0, 3);
    place(rb, 2, -4);
    // Both backs stand on the same spot, so only who the intended receiver is can decide who takes
    // the ball.
    place(fb, 2, -4);
    struct Case {
        int16_t state;
        int32_t vz;
        PlayerRec* toucher;
        bool taken;
        int op;
    } cases[] = {
        {BALL_PITCH, -0x100, fb, false, 0},
        {BALL_PITCH, 0x100, rb, false, 0},             // still rising
        {BALL_SNAP, 0x100, rb, true, EVENT_SNAPRECEIVED},
        {BALL_PITCH, -0x100, rb, true, EVENT_PITCHCAUGHT},
    };
    for (const Case& c : cases) {
        gamestate.ballcarrier = nullptr;
        // Set again in each row, because taking the ball clears it. A pitch must be falling before
        // he can take it, whereas a snap is taken even while rising.
        gamestate.snapreceiver = rb;
        GAME_clearevents();
        ball.state = c.state;
        ball.targetx = 0;
        putball(2, -4, 1, 0, 0, c.vz);
        BALL_touchplayer(c.toucher->body, body);
        EXPECT_EQ(gamestate.ballcarrier, c.taken ? c.toucher : nullptr);
        // Once he has it he steers himself again.
        EXPECT_EQ(gamestate.snapreceiver, c.taken ? nullptr : rb);
        if (c.taken) {
            EXPECT_EQ(ops(), std::vector<int>{c.op});
            EXPECT_EQ(ball.targetx, BALL_NOTARGET);
            EXPECT_EQ(ball.catchword, BALLCATCH_TAKEN);
        }
    }
}

// At height 0 the flight routine itself ends the pitch: the ball turns loose and a fumble is
// logged without any player touching it.
TEST_F(BallStateTest, APitchOnTheGroundIsAFumble)
{
    ball.state = BALL_PITCH;
    putball(1, -3, 0);
    GAME_clearevents();
    BALL_pitchflight();
    EXPECT_EQ(ball.state, BALL_LOOSE);
    EXPECT_EQ(ops(), std::vector<int>{EVENT_FUMBLE});
}

// Both cases are in the forward pass state, and PLAYFLAG_BACKWARDPASS alone tells them apart.
// Without it the ball is dead and the whistle follows; with it the ball is loose and play goes on.
TEST_F(BallStateTest, APassOnTheGround)
{
    struct Case {
        uint32_t flags;
        int16_t state;
        std::vector<int> ops;
    } cases[] = {{0, BALL_DEAD, {EVENT_INCOMPLETE, EVENT_WHISTLE}}, {PLAYFLAG_BACKWARDPASS, BALL_LOOSE, {EVENT_FUMBLE}}};
    for (const Case& c : cases) {
        PlayFlags = PLAYFLAG_BALLLIVE | c.flags;
        ball.state = BALL_FORWARDPASS;
        ball.targetx = 0;
        putball(0, 12, 0);
        GAME_clearevents();
        BALL_passflight();
        EXPECT_EQ(ball.state, c.state);
        EXPECT_EQ(ball.targetx, BALL_NOTARGET);
        EXPECT_EQ(ops(), c.ops);
    }
}

// ---------------------------------------------------------------------------------------------
// The story of a play is a function of the seed

class BallStoryTest : public BallStateTest {
protected:
    // Holds one generator state for each random draw and the events in the order logged, so two
    // plays that part ways at any draw compare as different.
    struct Story {
        std::vector<uint32_t> states;
        std::vector<int> ops;
    };
    // A pass to a covered receiver, a punt fielded and muffed or run back, a fumble chased down.
    Story play(uint32_t seed)
    {
        // The generator is restarted with the fixed seed before anything is played, so each story
        // draws from the start of its own sequence.
        RAND_shutdown();
        RAND_fixseed(true, seed);
        RAND_init(8);
        GAME_clearevents();
        // Resetting the ball record also wipes its link to the body, so the handle is saved and
        // put back.
        int32_t handle = ball.body;
        ball = BallRec{};
        ball.body = handle;
        PlayFlags = PLAYFLAG_BALLLIVE;
        offenceside = 0;
        defenceside = 1;
        gamestate.ballcarrier = nullptr;
        extradelay = 0;
        // Two plays in one test share these globals, so whatever the first one left, such as a
        // swapped side, hits taken or queued assignments, has to be cleared or the second could
        // not match it.
        for (int side = 0; side < 2; side++)
            for (int slot = 0; slot < 11; slot++) {
                PlayerRec* p = player(side, slot);
                p->flags = side == 0 ? PLAYERFLAG_OFFENCE : 0;
                p->hitmeter = 0;
                for (AssignmentCommand& step : p->queue)
                    step = ASSIGN_cmd(0);
            }
        // Taken after the reset, so the story holds only the draws made from here on.
        uint32_t first = RAND_drawcount();
        PlayerRec* qb = player(0, 0);
        PlayerRec* wr = player(0, 5);
        PlayerRec* cb = player(1, 7);
        spread();
        place(qb, 0, -5);
        place(wr, 0, 15);
        place(cb, 0.3, 15);
        BALL_givecarrier(qb);
        BALL_release(BALL_FORWARDPASS);
        body->pos[2] = 2 * YARD;
        int32_t aim[2] = {0, 20 * YARD};
        BALL_launchflat(aim, 6);
        BALL_orientflight(60, 200);
        // The step limits keep a ball that never comes down from hanging the test.
        for (int step = 0; step < 200 && ball.state == BALL_FORWARDPASS; step++) {
            BALL_update(body);
            // The defender is offered the ball before the receiver. This order is part of the
            // story, since swapping them would change which draws are made.
            for (PlayerRec* p : {cb, wr})
                if (std::abs(int64_t(body->pos[1]) - p->body->pos[1]) < YARD / 2 && !gamestate.ballcarrier)
                    BALL_touchplayer(body, p->body);
        }
        // The punt.
        gamestate.ballcarrier = nullptr;
        // The pass may have been intercepted, which swaps the sides, so they are set again before
        // the punt.
        offenceside = 0;
        defenceside = 1;
        PlayFlags = PLAYFLAG_BALLLIVE | PLAYFLAG_KICKPLAY;
        PlayerRec* returner = player(1, 6);
        place(returner, 0, 35);
        putball(0, -10, 1);
        ball.state = BALL_PUNT;
        int32_t kick[2] = {0, 45 * YARD};
        BALL_launch(kick, 9, 3);
        BALL_setspin();
        for (int step = 0; step < 300 && ball.state == BALL_PUNT && !gamestate.ballcarrier; step++) {
            BALL_update(body);
            if (std::abs(int64_t(body->pos[1]) - returner->body->pos[1]) < YARD && body->pos[2] < 2 * YARD)
                BALL_touchplayer(body, returner->body);
        }
        // The fumble, bouncing about.
        gamestate.ballcarrier = nullptr;
        putball(5, 5, 1);
        BALL_pop(nullptr);
        // Forces a fumble whatever happened before, which is why the test below can count on at
        // least one fumble event.
        BALL_fumble();
        for (int step = 0; step < 60; step++)
            BALL_update(body);
        Story story;
        for (uint32_t n = first; n < RAND_drawcount(); n++)
            story.states.push_back(RAND_logentry(n).state);
        story.ops = ops();
        return story;
    }
};

TEST_F(BallStoryTest, SameSeedSameStory)
{
    Story a = play(777);
    Story b = play(777);
    Story c = play(778);
    // Guards against two empty stories comparing as equal.
    EXPECT_GT(a.states.size(), 10u);
    EXPECT_EQ(a.states, b.states);
    EXPECT_EQ(a.ops, b.ops);
    // Only the states are compared for the other seed, because different draws can still lead to
    // the same events.
    EXPECT_NE(a.states, c.states);
    EXPECT_GE(count(a.ops, EVENT_FUMBLE), 1);
}

// An official deflects a ball from 9 up to 36 sixteenths high, both ends included, and leaves one
// at 8 or 37 alone. A post turns back the pitch and the field goal, but not the dead, spotted or
// never set ball.
TEST_F(BallStateTest, OfficialsAndGoalposts)
{
    PlayerRec* referee = PLAYER_get(2, 0);
    struct Case {
        double h;   // yards
        bool deflected;
    } cases[] = {{8.0 / 16, false}, {9.0 / 16, true}, {36.0 / 16, true}, {37.0 / 16, false}};
    for (const Case& c : cases) {
        ball.state = BALL_FORWARDPASS;
        // Starting without the tumble flag means that finding it afterwards shows a deflection.
        // The return value cannot show it, as it is 0 either way.
        ball.spinflags = BALLSPIN_FOLLOW;
        putball(0, 5, c.h, 0, 0x20000, 0);
        uint32_t mark = RAND_drawcount();
        EXPECT_EQ(BALL_touchofficial(referee ? referee->body : nullptr, body), 0);
        EXPECT_EQ(RAND_drawcount() != mark, c.deflected) << c.h;
        EXPECT_EQ((ball.spinflags & BALLSPIN_TUMBLE) != 0, c.deflected) << c.h;
    }
    struct Post {
        int16_t state;
        bool bounces;
    } posts[] = {{BALL_DEAD, false}, {BALL_ATSPOT, false}, {BALL_PITCH, true}, {BALL_FIELDGOAL, true}, {BALL_NEVERSET, false}};
    for (const Post& p : posts) {
        ball.state = p.state;
        ball.prevpos[0] = 3 * YARD;
        ball.prevpos[1] = 59 * YARD;
        putball(3.3, 60.1, 5, 0, 0x20000, 0);
        EXPECT_EQ(BALL_touchpost(nullptr, body), p.bounces ? 1 : 0);
        // A bounce returns the ball to its previous y of 59 yards; otherwise it stays where it was
        // put, at 60.1.
        EXPECT_EQ(body->pos[1] == 59 * YARD, p.bounces);
        if (p.bounces) {
            EXPECT_EQ(ball.spin[0], 163) << "end over end";
            EXPECT_EQ(ball.spinflags & 0x7, BALLSPIN_TUMBLE);
        }
    }
}
