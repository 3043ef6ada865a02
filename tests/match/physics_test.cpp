/*
 * Pins the exact integer results of the PHYS_ functions, so a change in rounding or in the order
 * of steps shows up as a failed row. Most tests walk a table: each row fills a body and the
 * globals it depends on, makes the call and compares speeds and positions in 16.16 fixed point.
 * Bodies are stepped along two paths that round differently, directly through PHYS_friction and
 * PHYS_move, and through the player and official records with PHYS_moveall. The globals gamestate,
 * envconditions and ball are inputs as well as outputs, so they must be set before the call. The
 * last tests cover plain arithmetic helpers that need no body.
 */
#include "match/physics.h"

#include "bodies_fixture.h"

#include <cstdlib>

namespace {

using PhysicsTest = BodiesTest;

constexpr uint32_t WET = BODY_WET;

TEST_F(PhysicsTest, FrictionOnTheGround) {
    struct Row {
        const char* what;
        uint16_t friction;
        uint32_t flags;       // besides gravity and friction
        uint16_t type;
        int32_t z;
        int32_t scale;
        int32_t ticks;
        uint8_t wetness;
        int32_t v;
        int32_t expected;
    };
    // The loss is a share of the speed: at friction 150 one tick takes 0x100000 x 218 / 2048 =
    // 111616, leaving 936960. Two ticks take exactly twice that, 223232, so the loss is not
    // compounded. A larger friction value brakes less, but the loss does not reach zero: 500 and
    // 65535 both still take 1024.
    const Row rows[] = {
        {"friction 500 still decelerates", 500, 0, OBJTYPE_PLAYER, 0, 0x10000, 1, 0, 0x100000, 0x100000 - 1024},
        {"friction 65535 the same", 65535, 0, OBJTYPE_PLAYER, 0, 0x10000, 1, 0, 0x100000, 0x100000 - 1024},
        {"player friction", 150, 0, OBJTYPE_PLAYER, 0, 0x10000, 1, 0, 0x100000, 936960},
        {"two ticks at once", 150, 0, OBJTYPE_PLAYER, 0, 0x10000, 2, 0, 0x100000, 825344},
        {"moving the other way", 150, 0, OBJTYPE_PLAYER, 0, 0x10000, 1, 0, -0x100000, -936960},
        {"under the stop speed after friction", 150, 0, OBJTYPE_PLAYER, 0, 0x10000, 1, 0, 6200, 0},
        {"snow scales it down", 150, 0, OBJTYPE_PLAYER, 0, 0xA000, 1, 0, 0x100000, 977920},
        {"wet player slides further", 150, WET, OBJTYPE_PLAYER, 0, 0x10000, 1, 128, 0x100000, 964608},
        {"wet ball is not weakened", 150, WET, OBJTYPE_MODEL, 0, 0x10000, 1, 128, 0x100000, 936960},
        {"in the air keeps its speed", 150, 0, OBJTYPE_PLAYER, 0x10000, 0x10000, 1, 0, 0x100000, 0x100000},
    };
    for (const Row& row : rows) {
        ObjRecord body{};
        body.flags = OBJF_GRAVITY | OBJF_FRICTION | row.flags;
        body.type = row.type;
        body.friction = row.friction;
        // The stop speed is compared after the loss: 6200 drops to about 5540, which is under
        // 6144, so that row ends at 0.
        body.stopspeed = 6144;
        body.pos[2] = row.z;
        body.vel[0] = row.v;
        // The second axis gets the mirrored speed, so every row also checks that both signs round
        // alike.
        body.vel[1] = -row.v;
        gamestate.groundfriction = row.scale;
        envconditions.wetness = row.wetness;
        PHYS_friction(&body, row.ticks);
        EXPECT_EQ(body.vel[0], row.expected) << row.what;
        EXPECT_EQ(body.vel[1], -row.expected) << row.what;
    }
    // This body lies on the ground too, so the missing flag alone must keep its speed.
    ObjRecord loose{};
    loose.flags = OBJF_GRAVITY;   // no friction flag
    loose.friction = 150;
    loose.vel[0] = 0x100000;
    PHYS_friction(&loose, 1);
    EXPECT_EQ(loose.vel[0], 0x100000);
}

TEST_F(PhysicsTest, MoveClampsOnWholeSixteenths) {
    struct Row {
        int32_t x;
        int32_t expected;
    };
    // Bounds are whole units while positions carry 16 fraction bits, and the limit is tested on
    // the whole part. xmax + 0xFFFF still has the whole part xmax, but xmin - 1 already has the
    // next lower one, hence the uneven rows below.
    const int32_t xmax = PHYS_MATCHBOX.xmax << 16;
    const int32_t xmin = PHYS_MATCHBOX.xmin << 16;
    const Row rows[] = {
        {xmax + 0xFFFF, xmax + 0xFFFF},   // less than a sixteenth past the maximum stays
        {xmax + 0x10000, xmax},
        {xmin, xmin},
        {xmin - 1, xmin},                 // a fraction below the minimum is set onto it
        {0x12345, 0x12345},
    };
    for (const Row& row : rows) {
        ObjRecord body{};
        body.pos[0] = row.x;
        body.pos[1] = row.x / 2;   // inside the box for every row
        // The speed is zero, so only the clamp can change the position, and being clamped does not
        // count as moving in the return value.
        EXPECT_EQ(PHYS_move(&body, 2), 0);
        EXPECT_EQ(body.pos[0], row.expected) << std::hex << row.x;
        EXPECT_EQ(body.pos[1], row.x / 2);
    }
    // Moving, grounded below the ground unless it may stay there.
    ObjRecord body{};
    // Two ticks at -0x10 would reach -0x20; without the flag the height is set to 0 and the
    // falling speed is cleared with it.
    body.vel[0] = 0x100;
    body.vel[2] = -0x10;
    EXPECT_EQ(PHYS_move(&body, 2), 1);
    EXPECT_EQ(body.pos[0], 0x200);
    EXPECT_EQ(body.pos[2], 0);
    EXPECT_EQ(body.vel[2], 0);
    body.flags = OBJF_BELOWGROUND;
    // The grounding above cleared this speed, so it has to be set again.
    body.vel[2] = -0x10;
    PHYS_move(&body, 2);
    EXPECT_EQ(body.pos[2], -0x20);
    EXPECT_EQ(body.vel[2], -0x10);

    // The bounds are taken as signed 16-bit values.
    PHYS_setbounds(-100, 100 + 0x10000, -200, 200);
    // 100 + 0x10000 is 0x10064, whose low 16 bits are 100.
    EXPECT_EQ(PHYS_bounds()->xmax, 100);
    EXPECT_EQ(PHYS_bounds()->ymin, -200);
}

TEST_F(PhysicsTest, MoveObjectIsThePlayersOwnPath) {
    struct Row {
        const char* what;
        uint32_t flags;     // besides the player flags
        int32_t scale;
        int32_t x, z, vx, vz;
        int32_t expectvx, expectvz, expectx, expectz;
    };
    // Half a unit past this edge is pulled back here, whereas PHYS_move would let it stand.
    constexpr int32_t right = PHYS_MATCHBOX.xmax << 16;
    // Speed changes before position. On the ground 0x20000 loses 28032 in two ticks and the body
    // then moves 2 x 103040. In the air two ticks of gravity make the vertical speed -0x4000, and
    // the height falls by twice that, from 0x10000 to 0x8000.
    const Row rows[] = {
        // k = -175 x k0 >> 19 rounds to -219 where PHYS_friction's path gives -218.
        {"ground friction", 0, 0x10000, 0, 0, 0x20000, 0, 103040, 0, 2 * 103040, 0},
        {"snow", 0, 0xA000, 0, 0, 0x20000, 0, 113536, 0, 2 * 113536, 0},
        {"wet, any body type", WET, 0x10000, 0, 0, 0x20000, 0, 109952, 0, 2 * 109952, 0},
        {"stops under the stop speed", 0, 0x10000, 0, 0, 6000, 0, 0, 0, 0, 0},
        {"in the air: gravity, no friction", 0, 0x10000, 0, 0x10000, 0x20000, 0, 0x20000, -0x4000, 0x40000, 0x8000},
        {"lands: height and falling speed 0", 0, 0x10000, 0, 0x4000, 0, -0x4000, 0, 0, 0, 0},
        {"clamped on the full value", 0, 0x10000, right + 0x8000, 0, 0, 0, 0, 0, right, 0},
    };
    for (const Row& row : rows) {
        // Empties the list and the first slots, so each row steps one fresh player and nothing
        // left from the row before.
        bodies[0] = ObjRecord{};
        records[0] = PlayerRec{};
        used = 0;
        tail = nullptr;
        gamestate.playerlist = nullptr;
        PlayerRec* player = addplayer(0, 0, row.x, YARDS(3));
        ObjRecord* body = player->body;
        // An airborne row starts without the friction flag, yet the last check of the loop wants
        // it set for every row: the step itself must turn it on, without braking the body in that
        // same step.
        body->flags = (BODY_PLAYERFLAGS | row.flags) & ~OBJF_FRICTION;
        body->flags |= row.z == 0 ? OBJF_FRICTION : 0;
        body->pos[2] = row.z;
        body->vel[0] = row.vx;
        body->vel[2] = row.vz;
        // With this type PHYS_friction ignores wetness; here the wet row must still slide further.
        body->type = OBJTYPE_MODEL;
        // Every row is played in the wet, but only the one whose body carries the WET flag may
        // lose less speed.
        envconditions.wetness = 128;
        gamestate.groundfriction = row.scale;
        PHYS_moveall(2);
        // The record keeps the position from before the step, even where that lay outside the
        // bounds.
        EXPECT_EQ(player->prevx, row.x) << row.what;
        EXPECT_EQ(player->prevy, YARDS(3)) << row.what;
        EXPECT_EQ(body->vel[0], row.expectvx) << row.what;
        EXPECT_EQ(body->vel[2], row.expectvz) << row.what;
        EXPECT_EQ(body->pos[0], row.expectx) << row.what;
        EXPECT_EQ(body->pos[2], row.expectz) << row.what;
        EXPECT_TRUE(body->flags & OBJF_FRICTION) << row.what;
    }
}

TEST_F(PhysicsTest, MoveAllTakesPlayersThenOfficialsWithBodies) {
    PlayerRec* a = addplayer(0, 0, 0, 0);
    PlayerRec* b = addplayer(1, 0, YARDS(1), 0);
    PlayerRec* official = addofficial(0, YARDS(-2), 0);
    // Same start speed as the plain ground friction row above, so all three records must end at
    // its 103040, here along y.
    a->body->vel[1] = 0x20000;
    b->body->vel[1] = 0x20000;
    official->body->vel[1] = 0x20000;
    gamestate.officials[1].prevx = 77;   // an official record without a body is left alone
    PHYS_moveall(2);
    for (PlayerRec* record : {a, b, official}) {
        EXPECT_EQ(record->body->vel[1], 103040);
        EXPECT_EQ(record->body->pos[1], 2 * 103040);
    }
    EXPECT_EQ(gamestate.officials[1].prevx, 77);
}

// Where repeated steps ground a thrown body, and how long it takes, agree with the prediction within
// a tick.
TEST_F(PhysicsTest, PredictedLandingMatchesTheSteps) {
    struct Row {
        int32_t z, vx, vy, vz, gravity;
    };
    const Row rows[] = {
        {YARDS(2), 0x20000, 0x30000, 0x40000, 0xD00},    // a pass
        {YARDS(1), -0x10000, 0x60000, 0x80000, 0xD00},   // a punt
        {YARDS(3), 0x8000, 0, 0, 0x2000},                // dropped
        {YARDS(2), 0, -0x20000, -0x10000, 0x2000},       // thrown down
    };
    // The widest 16-bit bounds keep the clamp from cutting a flight short.
    PHYS_setbounds(-32768, 32767, -32768, 32767);
    for (const Row& row : rows) {
        ObjRecord body{};
        body.flags = OBJF_GRAVITY;
        body.gravity = row.gravity;
        body.pos[2] = row.z;
        body.vel[0] = row.vx;
        body.vel[1] = row.vy;
        body.vel[2] = row.vz;
        // Holds x, y and the flight time, the time in ticks as 16.16.
        int32_t landing[3];
        PHYS_predictlanding(&body, landing);
        int32_t ticks = 0;
        // Landing sets the height to exactly 0, which ends the loop; the tick limit stops a body
        // that would never come down.
        while (body.pos[2] != 0 && ticks < 10000) {
            PHYS_stepobject(&body, 1);
            ++ticks;
        }
        EXPECT_LE(std::abs(landing[2] - ticks * 0x10000), 0x10000) << row.z;
        // One tick of error in time is worth one tick of travel, plus 1 for rounding.
        EXPECT_LE(std::abs(landing[0] - body.pos[0]), std::abs(row.vx) + 1) << row.z;
        EXPECT_LE(std::abs(landing[1] - body.pos[1]), std::abs(row.vy) + 1) << row.z;
    }
    // At height 0 the prediction is the body's own place and time 0, even with an upward speed.
    // The output starts at 1s so that the 0 must have been written.
    ObjRecord grounded{};
    grounded.pos[0] = 5;
    grounded.pos[1] = 6;
    grounded.vel[2] = 0x40000;
    int32_t out[3] = {1, 1, 1};
    PHYS_predictlanding(&grounded, out);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);
    EXPECT_EQ(out[2], 0);
}

TEST_F(PhysicsTest, WindOnlyInTheAirAndOnTheLaunchTarget) {
    envconditions.winddirection = 1024;   // along +x
    envconditions.windspeed = 100;
    ObjRecord body{};
    body.pos[2] = 0x10000;
    PHYS_wind(&body, 2);
    EXPECT_EQ(body.vel[0], 199);   // wind speed x ticks, less the table's rounding
    EXPECT_EQ(body.vel[1], 0);
    body.pos[2] = 0;
    PHYS_wind(&body, 2);
    EXPECT_EQ(body.vel[0], 199);

    // Heading 0 points along +y, so the drift lands in targety alone, again one short through the
    // table.
    envconditions.winddirection = 0;
    ball.targetx = 0;
    ball.targety = 0;
    PHYS_winddrift(10);
    EXPECT_EQ(ball.targetx, 0);
    EXPECT_EQ(ball.targety, 4999);   // (10 x 10 / 2) x 100
    // The marker in targetx alone switches the drift off, so targety must stay as well.
    ball.targetx = BALL_NOTARGET;
    PHYS_winddrift(10);
    EXPECT_EQ(ball.targetx, BALL_NOTARGET);
    EXPECT_EQ(ball.targety, 4999);
}

TEST_F(PhysicsTest, VectorsAndHeadings) {
    struct Row {
        int32_t x, y;
        int32_t angle, octant;
    };
    // The first rows sit on the cut-off: x = 254 counts as no sideways part, so the sign of y
    // picks 0 or 2048, while 255 already gives 1024. In each row the octant is the angle divided
    // by 512.
    const Row rows[] = {
        {254, -5, 2048, 4},   {0, 0, 0, 0},          {254, 5, 0, 0},         {255, 0, 1024, 2},
        {0x10000, 0, 1024, 2}, {-0x10000, 0, 3072, 6}, {0, -0x10000, 2048, 4}, {0x10000, 0x10000, 512, 1},
        {-0x10000, -0x10000, 2560, 5},
    };
    for (const Row& row : rows) {
        const int32_t v[2] = {row.x, row.y};
        EXPECT_EQ(PHYS_vectoangle(v), row.angle) << row.x << "," << row.y;
        EXPECT_EQ(PHYS_octant(v), row.octant) << row.x << "," << row.y;
    }
    int32_t out[2];
    // A quarter turn is 1024. The result is two short of 0x20000, as if the table's one were
    // 0xFFFF.
    PHYS_polartovec(1024, out, 0x20000);
    EXPECT_EQ(out[0], 0x1FFFE);
    EXPECT_EQ(out[1], 0);
    PHYS_polartovecb(2048, out, 0x20000);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], -0x1FFFE);

    struct Length {
        int32_t x, y, expected;
    };
    // Lengths that do not fit saturate, including INT32_MIN, whose magnitude is one more than an
    // int32_t can hold.
    const Length lengths[] = {
        {3 << 16, 4 << 16, 5 << 16}, {0, 0, 0}, {-(3 << 16), 4 << 16, 5 << 16},
        {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, {INT32_MIN, 0, 0x7FFFFFFF},
    };
    for (const Length& row : lengths) {
        const int32_t v[2] = {row.x, row.y};
        EXPECT_EQ(PHYS_veclen(v), row.expected) << row.x << "," << row.y;
    }
}

TEST_F(PhysicsTest, WholeYards) {
    struct Row {
        int32_t a, b, diff;
    };
    // Sixteen units make a yard and halves round away from zero: 24 / 16 = 1.5 gives 2, 23 gives
    // 1, -8 gives -1.
    const Row diffs[] = {{0, 24, 2}, {0, 23, 1}, {0, -24, -2}, {0, -8, -1}, {0, 7, 0}, {-800, 800, 100},
                         {0x10000, 16, 1}};   // arguments are 16-bit
    for (const Row& row : diffs) EXPECT_EQ(PHYS_diff16(row.a, row.b), row.diff) << row.a << "->" << row.b;
    struct Steps {
        int32_t v, yards;
    };
    // The result is (800 - |v|) / 16 rounded, but at least 1: 8 leaves 792, or 49.5, giving 50; 9
    // leaves 791, giving 49; 1000 is past the end and still gives 1.
    const Steps steps[] = {{800, 1}, {799, 1}, {-800, 1}, {0, 50}, {8, 50}, {9, 49}, {-792, 1}, {1000, 1},
                           {-32768, 1}};
    for (const Steps& row : steps) EXPECT_EQ(PHYS_steps800(row.v), row.yards) << row.v;
}

TEST_F(PhysicsTest, FixedPointQuotientsAndAngleDifferences) {
    struct Row {
        int32_t a, b, expected;
    };
    // For 0x80 the shifted divisor would be 0, so that case needs the full division. INT32_MAX /
    // 0x100 exceeds 32 bits and saturates.
    const Row rows[] = {
        {0x10000, 0x20000, 0x8000},   // divided by (b >> 8), then shifted back
        {0x100, 0x80, 0x20000},       // a divisor within the low byte: a full 16.16 quotient
        {5, 0, INT32_MAX},            // a zero divisor saturates instead of faulting
        {-5, 0, INT32_MIN},
        {INT32_MAX, 0x100, INT32_MAX},
    };
    for (const Row& row : rows) EXPECT_EQ(PHYS_divfix(row.a, row.b), row.expected) << row.a << "/" << row.b;
    // Angles wrap at 4096 and the shorter way round counts: 100 to 4000 is 3900 one way and 196
    // the other. 5000 wraps to 904, so that difference is 0.
    const Row angles[] = {{0, 4095, 1}, {0, 2048, 2048}, {100, 4000, 196}, {4000, 100, 196}, {5000, 904, 0}};
    for (const Row& row : angles) EXPECT_EQ(PHYS_anglediff(row.a, row.b), row.expected) << row.a << "," << row.b;
}

}  // namespace
