/*
 * Checks what a ball carrier does while his run command is active: the heading he picks from the
 * open-space map, and the special moves that interrupt the run. Most tests place players, queue a
 * command with give(), advance it with update() and read back the queue, heading and ratings. A
 * special move goes in at queue[0] and pushes the run to queue[1], so the run resumes when the
 * move ends. Players, PlayFlags, gamestate and offencedata are shared by the rows of a table, so
 * each loop must set or undo what its rows change.
 */
#include "assign/offence.h"

#include <vector>

#include "assign/defence.h"
#include "match/player_fixture.h"

namespace {

// Command codes as they appear in the queue; ASSIGN_current() and queue[].code are compared with
// them, so they must equal the codes the moves really queue.
enum : uint8_t { RUN = 9, HURDLE = 21, POWER = 24, JUKE = 57, BURST = 58 };

// A carrier of side 0 at the middle of the field, everybody else far off.
class CarrierMoves : public PlayStateTest {
protected:
    CarrierMoves() : PlayStateTest(0) {}
    void SetUp() override
    {
        PlayStateTest::SetUp();
        ASSIGNO_resetall();
        ball.spoty = 0;
        c = player(0, 1);
        c->flags |= PLAYERFLAG_OFFENCE;
        // Facings and headings share one scale: 0 points up the field along +y, values grow toward
        // +x, an octant is 512 and a full turn 4096. So 1024 is straight toward +x and 3584 is
        // octant 7, ahead on the -x side.
        c->facing = 0;
        place(c, 0, 0);
        gamestate.ballcarrier = c;
    }
    void give(PlayerRec* q, AssignmentCommand command)
    {
        // Clearing first makes the given command queue[0], so a move left over from an earlier
        // loop pass cannot stay in front of it.
        ASSIGN_clear(q);
        gamestate.currentplayer = q;
        ASSIGN_give(q, command);
        // currentplayer is set only around the queue calls. Moves that a test calls directly, such
        // as ASSIGNO_sprint, therefore run with it null.
        gamestate.currentplayer = nullptr;
    }
    void update(PlayerRec* q)
    {
        gamestate.currentplayer = q;
        ASSIGN_update(q);
        gamestate.currentplayer = nullptr;
    }
    // Starts the run and lets one update re-plan; with `check` the move check comes in the same update.
    void run(bool check)
    {
        give(c, ASSIGN_cmd(RUN));
        // Written after give(), once the run has started, and before the single update that has to
        // see it.
        if (check)
            c->work[2] = 1;
        update(c);
    }
    PlayerRec* c = nullptr;
};

TEST_F(CarrierMoves, TheOpenSpaceMapCountsWhoIsNearAndWhatHeIsDoing)
{
    struct Case {
        const char* what;
        int side, slot;
        double x, y;
        bool lying, engaged;
        // Indexed by octant, lower meaning more crowded. The carrier's own -1 is added on top: a
        // defender 3 yd ahead gives -7 to octants 0, 1 and 7, and octant 7 ends at -8.
        int16_t scores[8];
        // One bit per octant: 0x83 is bits 0, 1 and 7, the three octants facing up the field.
        uint16_t blocked;
    };
    // The carrier stands at x = 0, so octant 7 always carries -1.
    const Case cases[] = {
        {"nobody near", 1, 3, 0, 15, false, false, {0, 0, 0, 0, 0, 0, 0, -1}, 0},
        {"defender level at 2 yd counts 4 times", 1, 3, 2, 0, false, false, {0, 0, -2, 0, 0, 0, 0, -1}, 0},
        {"defender ahead at 3 yd spreads", 1, 3, 0, 3, false, false, {-7, -7, 0, 0, 0, 0, 0, -8}, 0},
        {"blocked defender ahead counts closer", 1, 3, 0, 3, false, true, {-8, -8, 0, 0, 0, 0, 0, -9}, 0},
        {"defender beyond the reach", 1, 3, 0, 11, false, false, {0, 0, 0, 0, 0, 0, 0, -1}, 0},
        {"team-mate in a block at 1 yd", 0, 7, 0, 1, false, true, {-2, 0, 0, 0, 0, 0, 0, -1}, 0},
        {"team-mate not blocking", 0, 7, 0, 1, false, false, {0, 0, 0, 0, 0, 0, 0, -1}, 0},
        {"fallen defender ahead blocks", 1, 3, 0, 1.5, true, false, {0, 0, 0, 0, 0, 0, 0, -1}, 0x83},
        {"fallen defender 3 yd off does not", 1, 3, 0, 3, true, false, {0, 0, 0, 0, 0, 0, 0, -1}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        PlayerRec* o = player(k.side, k.slot);
        place(o, k.x, k.y);
        if (k.lying)
            o->body->flags |= BODY_WET;
        if (k.engaged) {
            o->engaged = 1;
            o->engagetimer = 5;
        }
        OpenSpaceMap map;
        // The result is 11 in every row, whoever is near; only the map tells the rows apart.
        EXPECT_EQ(ASSIGNO_openspace(c, &map), 11);
        EXPECT_EQ(map.blocked, k.blocked);
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(map.score[i], k.scores[i]) << "octant " << i;
        spread();
        // The carrier goes back to the origin after spread(), because his own x decides which
        // octant gets the -1.
        place(c, 0, 0);
        // Rows reuse the same player. If the block were not undone, the row with the team-mate not
        // blocking would still find him engaged and score -2.
        o->body->flags &= ~BODY_WET;
        o->engaged = 0;
        o->engagetimer = 0;
    }
    // On the -x half the -1 sits in octant 1.
    place(c, -3, 0);
    OpenSpaceMap map;
    ASSIGNO_openspace(c, &map);
    EXPECT_EQ(map.score[1], -1);
    EXPECT_EQ(map.score[7], 0);
}

TEST_F(CarrierMoves, TheRunHeadsForOpenSpaceAndAlongTheSidelines)
{
    struct Near {
        int side, slot;
        double dx, dy;   // from the carrier
        bool blocking;
    };
    struct Case {
        const char* what;
        double x;
        std::vector<Near> near;
        uint16_t heading;
    };
    // An octant choice is a multiple of 512 and a lean shifts it by 25: 4071 is 4096 - 25, toward
    // -x. At the sidelines the turn infield is 250 on the -x side and 251 (4096 - 3845) on the +x
    // side, so the two values are not exact mirrors.
    const Case cases[] = {
        {"open field, middle: straight downfield", 0, {}, 0},
        {"a defender ahead to the left: octant 1", 0, {{1, 3, -3, 4, false}}, 512},
        {"a tie goes to octant 0, leaning toward the freer -x side", 0,
         {{0, 7, 0, 1, true}, {0, 8, 1, 1, true}}, 4071},
        {"a tie goes to octant 0, leaning toward the freer +x side", 0,
         {{0, 7, 0, 1, true}, {0, 8, 1, 2, true}, {0, 9, -1, 2, true}}, 25},
        {"near the -x sideline", -23.5, {}, 0},
        {"at the -x sideline", -24.5, {}, 250},
        {"near the +x sideline", 23.5, {}, 0},
        {"at the +x sideline", 24.5, {}, 3845},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        spread();
        place(c, k.x, 0);
        for (const Near& n : k.near) {
            PlayerRec* o = player(n.side, n.slot);
            place(o, k.x + n.dx, n.dy);
            o->engagetimer = n.blocking ? 5 : 0;
        }
        run(false);
        EXPECT_EQ(ASSIGN_current(c), RUN);
        EXPECT_EQ(c->runrequest, MOVE_RUN);
        EXPECT_EQ(c->runheading, k.heading);
        // spread() is not relied on to end a block, so the timers are cleared here and a later row
        // starts with nobody blocking.
        for (const Near& n : k.near)
            player(n.side, n.slot)->engagetimer = 0;
    }
}

TEST_F(CarrierMoves, ADesignedRunPullsTowardItsHoleUntilTheLine)
{
    // A defender 7 yd straight ahead crowds octant 0 alone; left to itself the run takes octant 1.
    struct Case {
        const char* what;
        uint32_t flags;
        uint8_t hole;
        double holex;
        uint16_t heading;
    } cases[] = {
        {"no designed run", 0, 10, 0, 512},
        {"hole 9, carrier past its x", PLAYFLAG_READORDER, 9, -7.5, 3559},
        {"hole 9, carrier short of its x", PLAYFLAG_READORDER, 9, 1, 512},
        {"hole 3 on the -x side", PLAYFLAG_READORDER, 3, -3, 3559},
        {"hole 3 within 1.5 yd", PLAYFLAG_READORDER, 3, -1, 512},
        {"hole 9 once the line is crossed", PLAYFLAG_READORDER | PLAYFLAG_CROSSEDLINE, 9, -7.5, 512},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        spread();
        place(c, 0, 0);
        place(player(1, 3), 0, 7);
        // Assigned whole, so no flag carries over from the row before. With the pull active the
        // run takes octant 7 less the lean, 7 * 512 - 25 = 3559; without it the freer octant 1
        // gives 512.
        PlayFlags = PLAYFLAG_BALLLIVE | k.flags;
        offencedata.hole = k.hole;
        // holex is in the fixed-point units of body positions, not in yards.
        offencedata.holex = int32_t(k.holex * YARD);
        run(false);
        EXPECT_EQ(c->runheading, k.heading);
    }
}

TEST_F(CarrierMoves, OffTheMiddleTheRunTurnsInFromTheSideline)
{
    struct Case {
        const char* what;
        int16_t down;
        double x;
        double keyy;   // the kicking team's key player
        uint16_t heading;
    } cases[] = {
        {"scrimmage play 5 yd out", 1, 5, 20, 3584},
        {"scrimmage play 3.5 yd out", 1, 3.5, 20, 3584},
        {"scrimmage play in the middle", 1, 2.5, 20, 0},
        {"kickoff return 5 yd out", DOWN_KICKOFF, 5, 20, 3584},
        {"kickoff return 3.5 yd out", DOWN_KICKOFF, 3.5, 20, 0},
        {"kickoff return close to the key player", DOWN_KICKOFF, 5, 10, 0},
    };
    // Makes slot 6 of side 1 the key player whose distance the kickoff rows vary. With him at y =
    // 20 the return turns in from 5 yd out, with him at y = 10 it goes straight on.
    offencedata.second[4] = 6;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        spread();
        gamestate.down = k.down;
        place(c, k.x, 0);
        place(player(1, 6), -15, k.keyy);
        run(false);
        EXPECT_EQ(c->runheading, k.heading);
    }
}

TEST_F(CarrierMoves, ACarrierWhoLostTheBallBlocksAndOneInTheEndZoneStops)
{
    // The run is started for c while another player holds the ball, so the one update has to
    // replace it. The test asks only that the run is gone, not which block takes its place.
    gamestate.ballcarrier = player(0, 2);
    run(false);
    EXPECT_NE(ASSIGN_current(c), RUN);

    // Deep in his own end zone with the touchback count running: the run ends, marked by whether a
    // defender is near enough to matter.
    gamestate.ballcarrier = c;
    struct Case {
        double defendery;
        // The defender's y decides the marker: at -25 he is 27 yd upfield of the carrier and the
        // count becomes 50, at 20 he is 72 yd away and it becomes 60.
        int16_t marker;
    } cases[] = {{-25, 50}, {20, 60}};
    for (const Case& k : cases) {
        spread();
        place(c, 0, -52);
        c->body->vel[1] = -30000;
        place(player(1, 4), 10, k.defendery);
        // Reset for each row, or the marker of the row before could pass for a new one.
        ball.touchback = 0;
        give(c, ASSIGN_cmd(RUN));
        // A command behind the run makes its end visible: the hold can be current only once the
        // run has left the queue.
        ASSIGN_append(c, ASSIGN_cmd(STEP_HOLD));
        update(c);
        EXPECT_EQ(ball.touchback, k.marker);
        EXPECT_EQ(c->body->vel[1], 0);
        EXPECT_EQ(ASSIGN_current(c), STEP_HOLD);
    }
}

TEST_F(CarrierMoves, AFallenPlayerAheadMakesHimHurdleAndTheHurdleCostsSpeed)
{
    PlayerRec* fallen = player(1, 3);
    // At 1.5 yd a fallen player marks the octants ahead as blocked, while at 3 yd he does not, as
    // the map test shows. The hurdle needs this distance.
    place(fallen, 0, 1.5);
    fallen->body->flags |= BODY_WET;
    c->ratings.speed = 100;
    run(true);
    EXPECT_EQ(ASSIGN_current(c), HURDLE);
    EXPECT_EQ(c->queue[1].code, RUN);
    // A hurdle costs 16 points of speed, 100 - 16 = 84.
    EXPECT_EQ(c->ratings.speed, 84);
    EXPECT_GT(c->body->pos[2], 0);

    // Down again: the run resumes; the lost speed stays for the play, never below -140.
    for (int i = 0; i < 200 && ASSIGN_current(c) == HURDLE; i++) {
        // The test puts him on the ground by hand before each update, so that the hurdle can find
        // him landed. The limit of 200 keeps a hurdle that never ends from hanging the test.
        c->body->pos[2] = 0;
        update(c);
    }
    EXPECT_EQ(ASSIGN_current(c), RUN);
    EXPECT_EQ(c->ratings.speed, 84);
    EXPECT_FALSE(c->flags & PLAYERFLAG_OUTOFPLAY);
    c->ratings.speed = -130;
    ASSIGNO_hurdle(c);
    // -130 - 16 would be -146; the floor holds it at -140.
    EXPECT_EQ(c->ratings.speed, -140);
}

TEST_F(CarrierMoves, InTheOpenFieldHeSprintsAtAboutOneCheckInTen)
{
    int sprints = 0;
    const int trials = 400;
    for (int i = 0; i < trials; i++) {
        // A sprint adds 80 and is abandoned here before it gives them back, so speed must be set
        // again for the next trial to end at 180.
        c->ratings.speed = 100;
        c->body->flags &= ~BODY_SPECIALMOVE;   // the last burst was cut short, not finished
        run(true);
        if (ASSIGN_current(c) == BURST) {
            sprints++;
            EXPECT_EQ(c->queue[1].code, RUN);
            EXPECT_EQ(c->ratings.speed, 180);
        } else {
            EXPECT_EQ(ASSIGN_current(c), RUN);
        }
    }
    // The bounds are 20 and 60 sprints out of 400, wide around the expected 40 because the choice
    // is random.
    EXPECT_GT(sprints, trials * 5 / 100);
    EXPECT_LT(sprints, trials * 15 / 100);
}

TEST_F(CarrierMoves, EveryBurstGivesItsSpeedBack)
{
    c->ratings.speed = 100;
    c->ratings.acceleration = 60;   // (100 + 60) / 16 = 10 ticks
    for (int burst = 0; burst < 3; burst++) {
        give(c, ASSIGN_cmd(RUN));
        ASSIGNO_sprint(c);
        ASSERT_EQ(ASSIGN_current(c), BURST);
        EXPECT_EQ(c->ratings.speed, 180);
        int updates = 0;
        while (ASSIGN_current(c) == BURST && updates < 100) {
            update(c);
            updates++;
        }
        // 10 ticks take 6 updates here and the 30 ticks of the power move take 16, which fits two
        // ticks an update and one more that ends the move.
        EXPECT_EQ(updates, 6);
        EXPECT_EQ(c->ratings.speed, 100);
        EXPECT_EQ(ASSIGN_current(c), RUN);
        EXPECT_FALSE(c->body->flags & BODY_SPECIALMOVE);
    }
    // The field mirrored mid-burst: the burst runs the other way and still gives back 80 once.
    give(c, ASSIGN_cmd(RUN));
    ASSIGNO_sprint(c);
    update(c);
    EXPECT_EQ(c->runheading, 0);
    // restart() stands for the mirroring: the heading turns by half a circle, from 0 to 2048. If
    // it also added the 80 again, the burst would end at 180; if the 80 were taken back twice, at
    // 20.
    c->routines.restart(c);
    update(c);
    EXPECT_EQ(c->runheading, 2048);
    for (int i = 0; i < 100 && ASSIGN_current(c) == BURST; i++)
        update(c);
    EXPECT_EQ(c->ratings.speed, 100);
}

TEST_F(CarrierMoves, ABurstNearAnOpponentIsAPowerMoveThatGivesBackItsBreakTackle)
{
    place(player(1, 3), 0, 2);
    c->ratings.breaktackle = 250;
    c->ratings.strength = 70;   // (250 + 70) / 32 + 20 = 30 ticks
    give(c, ASSIGN_cmd(RUN));
    ASSIGNO_speedburst(c);
    ASSERT_EQ(ASSIGN_current(c), POWER);
    // The ceiling of 255 cuts the boost to 5 points. Only those 5 may be taken back at the end, or
    // the rating would finish below the 250 it started from.
    EXPECT_EQ(c->ratings.breaktackle, 255);
    int updates = 0;
    while (ASSIGN_current(c) == POWER && updates < 100) {
        update(c);
        updates++;
    }
    EXPECT_EQ(updates, 16);
    EXPECT_EQ(c->ratings.breaktackle, 250);
}

TEST_F(CarrierMoves, JukesAreCountedAndOnlyTheCarrierJukes)
{
    offencedata.jukecounter = 0;
    c->body->vel[1] = 60000;
    give(c, ASSIGN_cmd(RUN));
    ASSIGNO_juke(c, 1);
    EXPECT_EQ(ASSIGN_current(c), JUKE);
    // A heading is divided by 16 to fit a parameter byte, so 64 is a quarter turn (1024 / 16).
    EXPECT_EQ(c->queue[0].param[0], 64);   // heading 0 / 16 + 64
    for (int i = 0; i < 100 && ASSIGN_current(c) == JUKE; i++)
        update(c);
    EXPECT_EQ(ASSIGN_current(c), RUN);
    EXPECT_FALSE(c->flags & PLAYERFLAG_OUTOFPLAY);

    PlayerRec* other = player(0, 2);
    give(other, ASSIGN_cmd(STEP_HOLD));
    ASSIGNO_juke(other, 2);
    EXPECT_EQ(ASSIGN_current(other), STEP_HOLD);
    // The refused juke of the other player must leave the count at 1 as well as his queue
    // unchanged.
    EXPECT_EQ(offencedata.jukecounter, 1);
}

TEST_F(CarrierMoves, AHardHitFromAStandingTacklerMakesTheCarrierStumble)
{
    PlayerRec* hitter = player(1, 3);
    place(hitter, 0, 4);
    c->attacker = hitter;
    c->hitmeter = 40;
    give(c, ASSIGN_cmd(RUN));
    // -1 means that no action is requested, so any other value afterwards comes from the call
    // under test.
    c->requestedaction = -1;
    update(c);
    // The update may already have started the stumble or may only have requested it; either one
    // passes.
    bool now = c->action == ACT_STUMBLE && c->params.values[0] == 1;
    bool next = c->requestedaction == ACT_STUMBLE && c->params.values[0] == 1;
    EXPECT_TRUE(now || next);

    // A light hit: never at once; already stumbling: nothing new.
    c->hitmeter = 25;
    c->requestedaction = -1;
    // Back to running first, because a carrier already in this stumble gets no new request, as the
    // last check shows.
    c->action = ACT_RUN;
    ASSIGNO_stumble(c);
    EXPECT_EQ(c->requestedaction, ACT_STUMBLE);
    c->action = ACT_STUMBLE;
    c->params.values[0] = 1;
    c->requestedaction = -1;
    ASSIGNO_stumble(c);
    EXPECT_EQ(c->requestedaction, -1);
}

TEST_F(CarrierMoves, TheGoalLineDiveNeedsRoomTheLineBehindHimAndTheGoalClose)
{
    struct Case {
        const char* what;
        double y;
        bool pastline;
        uint16_t facing;
        double defenderx, defendery;
        int dives;
    };
    // The first row meets every condition and each later row breaks one. The dive is open from
    // somewhere above 41.5 yd up to, but not including, 50.
    const Case cases[] = {
        {"room at 45 yd", 45, true, 0, 0, 30, 1},
        {"short of 42 yd", 41.5, true, 0, 0, 20, 0},
        {"at 50 yd", 50, true, 0, 0, 40, 0},
        {"ball not past the line", 45, false, 0, 0, 30, 0},
        {"facing across", 45, true, 800, 0, 30, 0},
        {"a defender within 7 yd", 45, true, 0, 6, 45, 0},
        {"a defender ahead", 45, true, 0, 20, 49, 0},
    };
    c->controller = PLAYERCTRL_USER;   // a user's carrier dives at once
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        spread();
        // All eleven defenders go to y = 30, behind the carrier, so that only slot 0, moved next
        // to the row's spot, can stand in his way.
        for (int s = 0; s < 11; s++)
            place(player(1, s), -20 + s * 2, 30);
        place(player(1, 0), k.defenderx, k.defendery);
        place(c, 0, k.y);
        c->facing = k.facing;
        PlayFlags = PLAYFLAG_BALLLIVE | (k.pastline ? PLAYFLAG_CROSSEDLINE : 0);
        give(c, ASSIGN_cmd(STEP_HOLD));
        EXPECT_EQ(ASSIGNO_goallinedive(c), k.dives);
        // 41 is the code of the dive command; a refused dive must leave the hold current.
        EXPECT_EQ(ASSIGN_current(c), k.dives ? 41 : STEP_HOLD);
    }
    // The computer's carrier also needs the importance rating.
    c->controller = 0;
    // This repeats the first row's position, which a user's carrier dives from, so only the
    // controller and the rating differ. PlayFlags and the other defenders are still those of the
    // last row, which must therefore keep the ball past the line.
    c->ratings.importance = 180;
    place(c, 0, 45);
    c->facing = 0;
    place(player(1, 0), 0, 30);
    // Twenty calls must all refuse, so one refusal by chance is not enough to pass.
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(ASSIGNO_goallinedive(c), 0);
}

}  // namespace
