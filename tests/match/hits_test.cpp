// Hits on players: tackle strength, fumbles and knocked-away catches, knock-backs, going down and
// the toughness loss.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "league/stadiums.h"
#include "match/ball_fixture.h"
#include "match/hits.h"

// Puts an offensive carrier and a defending tackler one yard apart with the same ratings, hit
// meter and formation position, so a changed result can be traced to the few fields a test sets
// itself. Both records and the globals around them are live state: a hit changes them, and a loop
// of several hits has to put them back by hand before the next one.
class HitTest : public BallTest {
protected:
    void SetUp() override
    {
        BallTest::SetUp();
        // The hit count is a global that the range table below varies, so it is zeroed before and
        // after a test; a count left behind would carry over into the next test.
        carrierhits = 0;
        ENV_weather = WEATHER_FAIR;
        carrier = player(0, 2);
        tackler = player(1, 5);
        for (PlayerRec* p : {carrier, tackler}) {
            p->ratings = FieldRatings{};
            p->ratings.weight = 60;
            p->ratings.strength = 120;
            p->ratings.tackle = 100;
            p->ratings.breaktackle = 100;
            p->ratings.carrying = 100;
            p->ratings.catching = 100;
            p->ratings.position = 1;
            p->facing = 0;
            p->hitmeter = 40;
            p->catchlow = CATCH_LOW;
            p->flags = p == carrier ? PLAYERFLAG_OFFENCE : 0;
            p->formationpos = 3;
            // With code 0 in the whole queue, ASSIGN_current gives 0 until a call under test
            // pushes a step, which is how the tests tell a hit that acted from one that did not.
            for (AssignmentCommand& step : p->queue)
                step = ASSIGN_cmd(0);
        }
        place(carrier, 0, 5);
        place(tackler, 0, 4);
        // Facing 0 points along +y, so the carrier runs away from the tackler, who stands a yard
        // behind him.
        carrier->body->vel[1] = 0x10000;
    }
    void TearDown() override
    {
        carrierhits = 0;
        BallTest::TearDown();
    }
    // The tackler at one yard from the carrier, in the direction (12-bit) from the carrier.
    void tacklerat(int32_t direction)
    {
        int32_t v[2];
        // The mask folds negative directions into 0 to 4095: octant 1 asks for -512 + 20 = -492,
        // which becomes 3604.
        PHYS_polartovec(direction & 0xFFF, v, YARD);
        tackler->body->pos[0] = carrier->body->pos[0] + v[0];
        tackler->body->pos[1] = carrier->body->pos[1] + v[1];
    }
    // Gives the tackle strength alone and drops the wrap-up value. The contact can also throw the
    // tackler back, so a caller that needs his position or speed afterwards must set them again.
    int16_t strength()
    {
        int32_t wrap = -1;
        return PLAYER_contact(carrier, tackler, &wrap);
    }
    PlayerRec* carrier = nullptr;
    PlayerRec* tackler = nullptr;
};

TEST_F(HitTest, NoTackleForPairsInWrapUpsOrOnTheGround)
{
    struct Case {
        uint8_t carrierstep, tacklerstep;
    } cases[] = {{STEP_TACKLED, 0}, {STEP_WRAPTACKLER, 0}, {STEP_WRAPCARRIER, 0},
                 {0, STEP_WRAPTACKLER}, {0, STEP_WRAPCARRIER}, {0, STEP_WRAPJOIN}};
    // A result of -9999 means that there is no tackle at all. The output then keeps what the
    // caller put in, here 55, so it must not be read as a wrap-up value after that result.
    for (const Case& c : cases) {
        carrier->queue[0] = ASSIGN_cmd(c.carrierstep);
        tackler->queue[0] = ASSIGN_cmd(c.tacklerstep);
        int32_t wrap = 55;
        EXPECT_EQ(PLAYER_contact(carrier, tackler, &wrap), -9999);
        EXPECT_EQ(wrap, 55) << "left alone";
    }
}

TEST_F(HitTest, TheHitMeterCountsBetween20And100)
{
    // Meters outside 20 to 100 count as the nearer end. 0 and 20 both count as 20, as do 10 and
    // 19, while 120 and 150 count as 100.
    struct Case {
        int16_t meter;
        int16_t same;   // a meter that gives the same strength
    } cases[] = {{0, 20}, {10, 19}, {100, 120}, {150, 100}};
    for (const Case& c : cases) {
        carrier->hitmeter = c.meter;
        int16_t a = strength();
        carrier->hitmeter = c.same;
        EXPECT_EQ(strength(), a) << c.meter;
    }
    // The equal pairs above would also pass if the meter had no effect, so the two ends must give
    // different strengths.
    carrier->hitmeter = 20;
    int16_t low = strength();
    carrier->hitmeter = 100;
    EXPECT_GT(strength(), low);
    int32_t wrap = -1;
    PLAYER_contact(carrier, tackler, &wrap);
    EXPECT_EQ(wrap, 100);
}

// Compares the same hit with and without the straight arm from eight directions. Kind 1 covers the
// carrier's left and kind 2 his right; elsewhere the arm must leave both the strength and the
// wrap-up value as in a plain hit.
TEST_F(HitTest, StraightArmWorksOnlyInItsOctants)
{
    for (uint8_t kind : {1, 2}) {
        for (int octant = 0; octant < 8; octant++) {
            SCOPED_TRACE(testing::Message() << "kind " << int(kind) << " octant " << octant);
            // The direction from the carrier (facing 0) to the tackler is -octant x 512.
            tacklerat(-octant * 512 + 20);
            tackler->facing = uint16_t((-octant * 512 + 2048) & 0xFFF);   // toward the carrier
            carrier->queue[0] = ASSIGN_cmd(0);
            int16_t plain = strength();
            carrier->queue[0] = ASSIGN_cmd(50, kind);
            // The plain contact came first and may have moved the tackler, so he is put back and
            // stopped. A speed read after the second contact then comes from the arm.
            tacklerat(-octant * 512 + 20);
            tackler->body->vel[0] = tackler->body->vel[1] = 0;
            int32_t wrap = -1;
            int16_t arm = PLAYER_contact(carrier, tackler, &wrap);
            int centre = kind == 1 ? 2 : 6;
            // Kind 1 works in octants 1 to 3 and kind 2 in 5 to 7. Neither range crosses from 7 to
            // 0, so a plain difference is enough.
            bool works = std::abs(octant - centre) <= 1;
            if (works)
                EXPECT_LT(arm, plain);
            else
                EXPECT_EQ(arm, plain);
            // Where the arm works, both outcomes are allowed: 0 when the tackler is thrown off and
            // 100 when he still holds on. The throw is therefore checked only after a 0.
            EXPECT_TRUE(wrap == 0 || wrap == 100);
            if (!works) {
                EXPECT_EQ(wrap, 100);
            } else if (wrap == 0) {
                // The tackler was thrown back along his own facing - 2048.
                int32_t v[2] = {tackler->body->vel[0], tackler->body->vel[1]};
                EXPECT_NEAR(PHYS_veclen(v), 0x24223, 64);
                EXPECT_EQ(ASSIGN_current(tackler), STEP_TACKLED);
            }
            // A thrown tackler still has STEP_TACKLED in his queue, and the next octant has to
            // start from step 0.
            tackler->queue[0] = ASSIGN_cmd(0);
        }
    }
}

TEST_F(HitTest, ToughnessFallsBySixteenthsAndNeverAt255)
{
    // The loss is n / 16 rounded toward zero: 40 takes 2, 15 takes nothing and -40 gives 2 back,
    // so 50 becomes 52. Rounding down would give 53. The result stops at 0, and 255 is exempt.
    struct Case {
        uint8_t toughness;
        int32_t n;
        uint8_t after;
    } cases[] = {{255, 40, 255}, {100, 40, 98}, {1, 40, 0}, {50, 15, 50}, {50, -40, 52}, {0, 400, 0}};
    for (const Case& c : cases) {
        carrier->ratings.toughness = c.toughness;
        PLAYER_reducerating(carrier, c.n);
        EXPECT_EQ(carrier->ratings.toughness, c.after) << int(c.toughness) << " " << c.n;
    }
    // Tackled on offence: 40 / 16 lost; on defence nothing.
    carrier->ratings.toughness = 90;
    tackler->ratings.toughness = 90;
    PLAYER_bothtackled(carrier, tackler);
    EXPECT_EQ(carrier->ratings.toughness, 88);
    EXPECT_EQ(tackler->ratings.toughness, 90);
    EXPECT_EQ(ASSIGN_current(carrier), STEP_TACKLED);
}

TEST_F(HitTest, FumbleAndDropRanges)
{
    // A smaller range makes losing the ball more likely. The plain row gives 25 - 40 + 135 = 120
    // for a fumble and 10 - 40 - 20 + 55 = 5 for a drop. Bad weather lowers the fumble range and
    // leaves the drop range as it was. In the air the drop range halves, from 10 - 1 + 55 = 64 to
    // 32, and the hammered row ends at 35 for a fumble where the ground row ends at 10.
    struct Case {
        const char* name;
        uint8_t carrying, catching;
        int16_t meter, securing;
        uint16_t weather;
        uint8_t weatherbyte, arcade;
        uint16_t hits;
        double z;
        int32_t fumble, drop;
    } cases[] = {
        {"plain", 100, 160, 40, 20, WEATHER_FAIR, 0, 0, 0, 0, 25 - 40 + 135, 10 - 40 - 20 + 55},
        {"hammered", 0, 0, 200, 20, WEATHER_FAIR, 0, 0, 0, 0, 10, 2},
        {"soaked", 100, 160, 40, 20, WEATHER_RAINY, 255, 0, 0, 0, 10, 5},
        {"snow", 100, 160, 0, 1, WEATHER_SNOWY, 2, 0, 0, 0, 25 + 135 - 18, 10 - 1 + 55},
        {"arcade, hit often", 0, 0, 200, 20, WEATHER_FAIR, 0, 1, 4, 0, 8, 2},
        {"in the air", 100, 160, 0, 1, WEATHER_FAIR, 0, 0, 0, 1, 160, 32},
        {"in the air and hammered", 0, 0, 100, 20, WEATHER_FAIR, 0, 0, 0, 1, 35, 2},
        {"the quarterback", 0, 0, 120, 20, WEATHER_FAIR, 0, 0, 0, 0, 10, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        carrier->ratings.carrying = c.carrying;
        carrier->ratings.catching = c.catching;
        carrier->hitmeter = c.meter;
        ball.securing = c.securing;
        ENV_weather = c.weather;
        usersettings[16] = c.weatherbyte;
        // The fixture's own set-up and tear-down reset the weather and the hit count but not the
        // weather byte or the arcade switch, so the last row has to keep both at 0.
        arcademode = c.arcade;
        carrierhits = c.hits;
        carrier->body->pos[2] = int32_t(c.z * YARD);
        // Meter 120 occurs only in the quarterback's row and serves as its mark: that row gets
        // formation position 0, the others 3.
        carrier->formationpos = c.meter == 120 ? 0 : 3;
        EXPECT_EQ(PLAYER_fumblerange(carrier, tackler), c.fumble);
        EXPECT_EQ(PLAYER_droprange(carrier, tackler), c.drop);
    }
}

TEST_F(HitTest, NoFumbleRollOnATryInALeapOrUnderReview)
{
    BALL_givecarrier(carrier);
    ball.securing = 0;
    // Where the fumble roll draws: the first draw of a plain hit.
    uint32_t mark = RAND_drawcount();
    PLAYER_hitfumble(carrier, tackler, 0);
    ASSERT_GT(RAND_drawcount(), mark);
    // The log keeps the place of each draw, so the fumble roll can be recognised later whatever
    // number it gave. The loop below compares these as pointers, which works because the same call
    // passes the same string.
    const char* fumbleroll = RAND_logentry(mark).where;
    struct Case {
        const char* name;
        int16_t down;
        uint8_t step;
        uint8_t review;
        bool rolls;
    } cases[] = {
        {"a try", DOWN_TRY, 0, 0, false},
        {"a leap", 2, STEP_LEAP, 0, false},
        {"review pending", 2, 0, 2, false},
        {"review shown", 2, 0, 4, true},
        {"plain", 3, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayFlags = PLAYFLAG_BALLLIVE;
        gamestate.deadballdelay = 0;
        gamestate.down = c.down;
        gamestate.reviewkind = c.review;
        carrier->queue[0] = ASSIGN_cmd(c.step);
        carrier->hitmeter = 0;
        ball.state = BALL_DEAD;
        gamestate.ballcarrier = carrier;
        ball.securing = 0;
        mark = RAND_drawcount();
        // The hit counts and returns 1 in all five rows; what differs is whether the fumble roll
        // is drawn.
        EXPECT_EQ(PLAYER_hitfumble(carrier, tackler, 0), 1);
        bool rolled = false;
        // Other parts of the hit may draw too, so the search covers the draws made since the mark
        // and not just the first.
        for (uint32_t n = mark; n < RAND_drawcount(); n++)
            rolled |= RAND_logentry(n).where == fumbleroll;
        EXPECT_EQ(rolled, c.rolls);
    }
    gamestate.reviewkind = 0;
}

TEST_F(HitTest, AHitOnADeadBallChangesNothing)
{
    BALL_givecarrier(carrier);
    // A hit is refused in two ways: the ball is not live, or it is live but a dead-ball delay is
    // still running. Both leave the carrier, his flags and his queue alone.
    struct Case {
        uint32_t flags;
        int16_t delay;
    } cases[] = {{0, 0}, {PLAYFLAG_BALLLIVE, 30}};
    for (const Case& c : cases) {
        PlayFlags = c.flags;
        gamestate.deadballdelay = c.delay;
        carrier->flags = PLAYERFLAG_OFFENCE;
        EXPECT_EQ(PLAYER_hitfumble(carrier, tackler, 100), 0);
        EXPECT_EQ(gamestate.ballcarrier, carrier);
        EXPECT_EQ(carrier->flags, PLAYERFLAG_OFFENCE);
        EXPECT_EQ(ASSIGN_current(carrier), 0);
    }
}

TEST_F(HitTest, AFumbleLoosensTheBallAndAHeldBallGoesDown)
{
    carrier->hitmeter = 200;   // fumble range 10
    carrier->ratings.carrying = 0;
    int fumbles = 0, held = 0;
    // One hit can go either way, so the loop repeats it until both outcomes have been seen and
    // checks what each leaves behind.
    for (int i = 0; i < 60; i++) {
        PlayFlags = PLAYFLAG_BALLLIVE;
        gamestate.deadballdelay = 0;
        gamestate.down = 1;
        // The previous hit left both players on the tackled step with collisions off, and the
        // carrier marked as down. Keeping just the offence flag clears that mark without changing
        // his side.
        for (PlayerRec* p : {carrier, tackler}) {
            p->queue[0] = ASSIGN_cmd(0);
            p->flags &= PLAYERFLAG_OFFENCE;
            p->body->flags |= BODY_COLLIDES;
        }
        place(carrier, 0, 5);
        ball.state = BALL_DEAD;
        BALL_givecarrier(carrier);
        // With no securing time left the hit goes to the fumble roll. A positive value would lead
        // to the knock-away that the next test covers.
        ball.securing = 0;
        GAME_clearevents();
        EXPECT_EQ(PLAYER_hitfumble(carrier, tackler, 0), 1);
        EXPECT_TRUE(carrier->flags & PLAYERFLAG_CARRIERDOWN);
        EXPECT_EQ(ASSIGN_current(carrier), STEP_TACKLED);
        EXPECT_FALSE(tackler->body->flags & BODY_COLLIDES) << "no wrap-up: both down";
        if (ball.state == BALL_LOOSE) {
            fumbles++;
            EXPECT_EQ(gamestate.ballcarrier, nullptr);
            EXPECT_EQ(ops(), std::vector<int>{EVENT_FUMBLE});
            EXPECT_GT(body->pos[2], YARD / 2);
            EXPECT_TRUE(carrier->body->flags & BODY_COLLIDES) << "a fumbler keeps colliding";
        } else {
            held++;
            EXPECT_EQ(gamestate.ballcarrier, carrier);
            EXPECT_FALSE(carrier->body->flags & BODY_COLLIDES);
        }
    }
    EXPECT_GT(fumbles, 0);
    EXPECT_GT(held, fumbles);
}

TEST_F(HitTest, AFreshCatchCanBeKnockedAway)
{
    carrier->ratings.catching = 0;
    carrier->hitmeter = 100;   // drop range 2: every hit knocks it away
    // How the ball was caught decides what a knock-away leaves. A ball taken out of the air goes
    // back to being a forward pass with no fumble event, while one already taken becomes loose and
    // counts as a fumble.
    for (int16_t catchword : {BALLCATCH_AIR, BALLCATCH_TAKEN}) {
        PlayFlags = PLAYFLAG_BALLLIVE;
        gamestate.deadballdelay = 0;
        carrier->queue[0] = ASSIGN_cmd(0);
        BALL_givecarrier(carrier);
        ball.securing = 20;
        ball.catchword = catchword;
        GAME_clearevents();
        PLAYER_hitfumble(carrier, tackler, 0);
        EXPECT_EQ(gamestate.ballcarrier, nullptr);
        EXPECT_EQ(ball.securing, 0);
        EXPECT_EQ(ball.state, catchword == BALLCATCH_AIR ? BALL_FORWARDPASS : BALL_LOOSE);
        EXPECT_TRUE(PlayFlags & PLAYFLAG_BALLTOUCHED);
        EXPECT_EQ(ops(), catchword == BALLCATCH_AIR ? std::vector<int>{} : std::vector<int>{EVENT_FUMBLE});
    }
}

TEST_F(HitTest, KnockBacks)
{
    // The throw's speed is the get-up step's to change once it starts; its direction stays.
    struct Case {
        // Without an attacker the player is thrown against his own facing: facing 0 gives a
        // negative y speed. With one he goes along the attacker's facing, and 1024 is +x. The
        // request is used up by the call, and the meter rises from 0 to 8 or 15.
        bool attacker;
        int side;
        int16_t meter;
    } cases[] = {{false, 0, 8}, {true, 1, 15}};
    for (const Case& c : cases) {
        PlayerRec* p = player(c.side, 4);
        p->hitmeter = 0;
        p->knockback = 0;
        EXPECT_EQ(PLAYER_knockback(p), 0);
        p->knockback = 1;
        p->attacker = c.attacker ? player(1 - c.side, 4) : nullptr;
        p->facing = 0;
        if (p->attacker)
            p->attacker->facing = 1024;
        EXPECT_EQ(PLAYER_knockback(p), 1);
        EXPECT_EQ(p->knockback, 0);
        if (c.attacker)
            EXPECT_GT(p->body->vel[0], 0) << "along the attacker's facing";
        else
            EXPECT_LT(p->body->vel[1], 0) << "thrown backwards";
        EXPECT_EQ(p->hitmeter, c.meter);
        EXPECT_EQ(ASSIGN_current(p), STEP_TACKLED);
    }
}

TEST_F(HitTest, PushApart)
{
    place(carrier, 0, 0);
    place(tackler, 0, -1);
    // The hop depends on the ball being dead, so the flags are cleared first. The other player
    // stands at -y, so the push has no x part.
    PlayFlags = 0;
    EXPECT_EQ(PLAYER_pushapart(carrier, tackler), 1);
    EXPECT_GT(carrier->body->vel[1], 0x20000) << "away from the other";
    EXPECT_EQ(carrier->body->vel[0], 0);
    EXPECT_GT(carrier->body->vel[2], 0) << "a hop while the ball is dead";
    EXPECT_EQ(ASSIGN_current(carrier), STEP_TACKLED);
}

TEST_F(HitTest, UniformDirt)
{
    int turf = -1, grass = -1;
    for (int id = 0; id < STADIUM_BASECOUNT; id++) {
        // Keeps the last stadium of each kind. The test cannot do without a grass one; the turf
        // check is skipped if there is none.
        bool isturf = STAD_record(id).flags & STADFLAG_TURF;
        (isturf ? turf : grass) = id;
    }
    ASSERT_GE(grass, 0);
    TeamRecord* team = TEAM_data(0);
    // Dirt is kept by squad entry and not by field slot, so the carrier's slot is pointed at entry
    // 4 and that entry's byte is watched.
    team->onfield[carrier->slot] = 4;
    uint8_t& dirt = team->playerstate[4][1];
    gamestate.periodlength = 900;   // (900 - 900) / 15 + 64: 65 chances in n
    // The amounts are random, so the rows give bounds for 40 hits. In fair weather, steps of 10
    // from 100 may reach 200 at most, which takes ten of them.
    struct Case {
        const char* name;
        int stadium;
        uint16_t weather;
        uint8_t start;
        int32_t low, high;   // the dirt after 40 hits
    } cases[] = {
        {"rain: at least 65 at once", grass, WEATHER_RAINY, 0, 65 + 15, 255},
        {"fair weather: a step of 10 now and then", grass, WEATHER_FAIR, 100, 100, 200},
        {"snow: more often than in fair weather", grass, WEATHER_SNOWY, 0, 30, 250},
        {"255 stays", grass, WEATHER_RAINY, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        STAD_id = uint16_t(c.stadium);
        ENV_weather = c.weather;
        dirt = c.start;
        for (int i = 0; i < 40; i++)
            PLAYER_adddirt(carrier);
        EXPECT_GE(dirt, c.low);
        EXPECT_LE(dirt, c.high);
    }
    if (turf >= 0) {
        STAD_id = uint16_t(turf);
        ENV_weather = WEATHER_RAINY;
        dirt = 0;
        uint32_t mark = RAND_drawcount();
        PLAYER_adddirt(carrier);
        EXPECT_EQ(dirt, 0);
        // On turf the call leaves before it draws, so the order of later random numbers does not
        // shift.
        EXPECT_EQ(RAND_drawcount(), mark);
    }
    STAD_id = 0;
    team->playerstate[4][1] = 0;
}
