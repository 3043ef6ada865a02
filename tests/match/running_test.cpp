#include "match/running.h"

#include "bodies_fixture.h"
#include "engine/fixmatrix.h"
#include "league/players.h"

#include <cmath>
#include <cstdlib>

namespace {

class RunningTest : public BodiesTest {
protected:
    void SetUp() override {
        BodiesTest::SetUp();
        for (int side = 0; side < 2; ++side) {
            *TEAM_data(side) = TeamRecord{};
            for (int place = 0; place < MATCH_SIDEPLAYERS; ++place) TEAM_data(side)->onfield[place] = int16_t(place);
        }
        gamestate.fatigueoption = 1;
    }

    // A runner of side 0 (the offence) with plain ratings, standing at the middle of the field.
    PlayerRec* runner(int16_t speed = 100, int16_t acceleration = 100, uint8_t agility = 100) {
        PlayerRec* record = addplayer(0, used, 0, 0);
        record->ratings.speed = speed;
        record->ratings.acceleration = acceleration;
        record->ratings.agility = agility;
        record->requestedaction = -99;
        return record;
    }

    // Steps of the player update that move a runner: his request, then motion physics.
    void run(PlayerRec* record, uint8_t kind, uint16_t heading, int32_t factor, int steps, uint16_t facing = 0) {
        for (int step = 0; step < steps; ++step) {
            record->runrequest = kind;
            record->runheading = heading;
            record->runfacing = facing;
            record->runfactor = factor;
            PLRUN_runall();
            PHYS_moveall(frameticks);
        }
    }

    static int32_t speedof(const PlayerRec* record) { return PHYS_veclen(record->body->vel); }
};

TEST_F(RunningTest, SpeedsAndAccelerations) {
    struct Top {
        uint8_t gamespeed;
        int32_t s, expected;
    };
    const Top tops[] = {{0, 178, 133539}, {255, 178, 144803}, {0, -100, 97955}, {0, 0, 0x1B0A3}};
    for (const Top& row : tops) {
        usersettings[USET_GAMESPEED] = row.gamespeed;
        EXPECT_EQ(PLRUN_topspeed(row.s), row.expected) << row.s;
    }
    usersettings[USET_GAMESPEED] = 0;
    EXPECT_EQ(PLRUN_speed(100), 178);
    EXPECT_EQ(PLRUN_speed(-140), -249);   // toward zero

    struct Acc {
        uint8_t momentum;
        uint8_t arcade;
        int32_t scale;
        int32_t a, expected;
    };
    const Acc accs[] = {
        {85, 0, 0x10000, 100, 6882}, {85, 1, 0x10000, 100, 13113}, {0, 0, 0x10000, 100, 5909},
        {85, 0, 0xA000, 100, 4301},
    };
    for (const Acc& row : accs) {
        usersettings[USET_MOMENTUM] = row.momentum;
        arcademode = row.arcade;
        gamestate.groundfriction = row.scale;
        EXPECT_EQ(PLRUN_acceleration(row.a), row.expected) << int(row.momentum) << " " << int(row.arcade);
    }
}

// A steady push p settles at top x sqrt(p / acc): with no extra push at the top speed of the rating,
// with an extra push of -3/4 acc at half of it.
TEST_F(RunningTest, SteadyPushSettles) {
    struct Row {
        int16_t speed;
        int32_t extra4;   // extra push in quarters of acc
        double share;     // of the top speed
    };
    const Row rows[] = {{100, 0, 1.0}, {255, 0, 1.0}, {0, 0, 1.0}, {100, -3, 0.5}};
    for (const Row& row : rows) {
        PlayerRec* record = runner(row.speed);
        int32_t acc = PLRUN_acceleration(record->ratings.acceleration);
        int32_t top = PLRUN_topspeed(PLRUN_speed(row.speed));
        run(record, row.extra4 ? RUN_STEERPUSH : RUN_STEER, 0, row.extra4 * acc / 4, 150);
        double expected = top * row.share;
        EXPECT_NEAR(speedof(record), expected, expected * 0.02 + acc) << row.speed << " " << row.extra4;
        EXPECT_LE(speedof(record), top + 16);
        EXPECT_EQ(record->body->vel[0], 0);   // straight along +y
        EXPECT_EQ(record->facing, 0);
    }
}

TEST_F(RunningTest, TiredCarrierRunsSlowerDownToTheFloor) {
    // Settled speeds of ratings 0 and below (ball dead: no tiring).
    PlayerRec* fresh = runner(0);
    PlayerRec* tired = runner(-60);
    run(fresh, RUN_STEER, 0, 0, 150);
    int32_t freshspeed = speedof(fresh);
    run(tired, RUN_STEER, 0, 0, 150);
    EXPECT_LT(speedof(tired) + 10000, freshspeed);

    // A live carrier 23 yards past the line draws RAND(30) once per tick; each 0 costs a point.
    PlayFlags = PLAYFLAG_BALLLIVE;
    PlayerRec* carrier = runner(-120);
    gamestate.ballcarrier = carrier;
    ball.spoty = 0;
    carrier->body->pos[1] = YARDS(23);
    int32_t zeros = 0;
    int16_t before = carrier->ratings.speed;
    for (int step = 0; step < 600; ++step) {
        uint32_t first = RAND_drawcount();
        PLRUN_steer(carrier, 0, 0);
        ASSERT_EQ(RAND_drawcount(), first + 2);
        for (uint32_t draw = first; draw < first + 2; ++draw)
            if (((RAND_logentry(draw % RAND_LOGSIZE).state & 0xFFFF) * 30) >> 16 == 0) ++zeros;
        carrier->body->vel[0] = carrier->body->vel[1] = 0;
    }
    ASSERT_GT(zeros, 20);
    EXPECT_EQ(carrier->ratings.speed, std::max<int32_t>(before - zeros, -140));

    // Not tiring: a snap receiver named, or the ball dead.
    carrier->ratings.speed = 50;
    gamestate.snapreceiver = fresh;
    uint32_t draws = RAND_drawcount();
    PLRUN_steer(carrier, 0, 0);
    PlayFlags = 0;
    gamestate.snapreceiver = nullptr;
    PLRUN_steer(carrier, 0, 0);
    EXPECT_EQ(RAND_drawcount(), draws);
    EXPECT_EQ(carrier->ratings.speed, 50);
}

TEST_F(RunningTest, RequestKinds) {
    struct Row {
        uint8_t kind;
        bool moves;
    };
    const Row rows[] = {{RUN_NONE, false}, {7, false}, {200, false}, {RUN_STEER, true}, {RUN_STEERPUSH, true},
                        {RUN_STRAFE, true}, {RUN_STRAFEAHEAD, true}, {RUN_IMPULSE, true}, {RUN_STEERFACING, true}};
    for (const Row& row : rows) {
        PlayerRec* record = runner();
        record->facing = 100;
        record->runrequest = row.kind;
        record->runheading = 1024;
        record->runfacing = 3000;
        record->runfactor = 0x10000;
        PLRUN_run(record);
        EXPECT_EQ(record->runrequest, RUN_NONE) << int(row.kind);
        EXPECT_EQ(record->body->vel[0] != 0, row.moves) << int(row.kind);
        if (!row.moves) {
            EXPECT_EQ(record->facing, 100) << int(row.kind);
            EXPECT_EQ(record->requestedaction, -99) << int(row.kind);
        }
        // Kind 6 runs one way while facing the request's facing.
        if (row.kind == RUN_STEERFACING) {
            EXPECT_EQ(record->facing, 3000);
        }
    }
    // A record without a body only has its request cleared.
    PlayerRec bodiless{};
    bodiless.runrequest = RUN_STEER;
    PLRUN_run(&bodiless);
    EXPECT_EQ(bodiless.runrequest, RUN_NONE);
}

// The facing follows the motion: a facing within 511 of the target snaps to it, a wider one turns at
// min(ticks, 6) x (agility / 4 + 113) / 2 a step toward the heading, an engaged player at / 16 always.
TEST_F(RunningTest, SteeringTurnsTheFacing) {
    struct Row {
        uint16_t facing;
        int16_t engaged;
        int32_t action;        // the current action
        uint16_t expected;
        int32_t requested;     // -99: none
    };
    const Row rows[] = {
        {300, 0, 49, 0, -99},   {3796, 0, 49, 0, -99},   {1000, 0, 49, 862, -99}, {3000, 0, 49, 3138, -99},
        {300, 1, 49, 283, -99}, {10, 1, 49, 0, -99},
        {2048, 0, 49, 2186, 3},     // still facing backwards: the backpedal
        {2048, 0, 36, 2186, 36},    // already in the carrier's backpedal: kept
    };
    for (const Row& row : rows) {
        PlayerRec* record = runner();
        record->body->vel[1] = 0x10000;   // already running along +y
        record->facing = row.facing;
        record->engaged = row.engaged;
        record->action = row.action;
        PLRUN_steer(record, 0, 0);
        EXPECT_EQ(record->facing, row.expected) << row.facing << " engaged " << row.engaged;
        EXPECT_EQ(record->requestedaction, row.requested) << row.facing;
        EXPECT_EQ(record->wantedheading, 0);
    }
    // An official turns the same way and always asks for his running action.
    PlayerRec* official = addofficial(0, 0, 0);
    official->body->vel[1] = 0x10000;
    official->facing = 2048;
    official->runrequest = RUN_STEER;
    PLRUN_runofficials();
    EXPECT_EQ(official->requestedaction, REFACT_RUN);
    EXPECT_NE(official->body->vel[1], 0x10000);
}

TEST_F(RunningTest, BlockPartnerDropsAFarRequest) {
    PlayerRec* partner = addplayer(0, 5, 0, YARDS(1));
    partner->facing = 2048;
    PlayerRec* defender = addplayer(1, 0, 0, 0);
    defender->engaged = 1;
    defender->engagedwith = partner;
    defender->facing = 0;
    defender->engageheading = 0xFFFF;
    PLRUN_steer(defender, 0, 0);   // 2048 from the partner's facing: dropped
    EXPECT_EQ(defender->body->vel[1], 0);
    EXPECT_EQ(defender->engageheading, 0);
    EXPECT_EQ(defender->effort, 0);
    PLRUN_steer(defender, 1500, 0);   // within 910: he pushes
    EXPECT_EQ(defender->engageheading, 1500);
    EXPECT_NE(defender->body->vel[1], 0);
}

TEST_F(RunningTest, StrafeSnapsWithin68AndKeepsFullSpeed) {
    struct Row {
        uint16_t facing;
        bool faster;   // than the speed it starts with
        uint16_t expectfacing;
    };
    // Side-stepping along +x while facing +y, from 90 % of the top speed.
    const Row rows[] = {{60, true, 0}, {4036, true, 0}, {2048, false, 2048 - 148}, {200, true, 52}};
    int32_t top = PLRUN_topspeed(PLRUN_speed(100));
    for (const Row& row : rows) {
        PlayerRec* record = runner();
        record->facing = row.facing;
        int32_t start = top * 9 / 10;
        record->body->vel[0] = start;
        PLRUN_strafe(record, 1024, 0, 0x10000);
        EXPECT_EQ(record->facing, row.expectfacing) << row.facing;
        EXPECT_EQ(record->body->vel[0] > start, row.faster) << row.facing;
        EXPECT_EQ(record->effort, 32);
    }
}

TEST_F(RunningTest, StrafeWithFactorZeroOnlyBrakes) {
    // Top speed 0: the drag ratio saturates at 4.0 instead of dividing by zero.
    PlayerRec* record = runner();
    record->body->vel[0] = 100000;
    int32_t acc = PLRUN_acceleration(100);
    PLRUN_strafe(record, 1024, 1024, 0);
    int32_t drag = FIX_mul(FIX_mul(0x40000, acc), 65535);
    EXPECT_EQ(record->body->vel[0], 100000 - 2 * drag);
    EXPECT_EQ(record->body->vel[1], 0);
    EXPECT_EQ(record->effort, 0);
}

TEST_F(RunningTest, StrafeActions) {
    struct Row {
        int32_t vx, vy;       // the motion, along the heading
        uint16_t heading;
        int32_t factor;
        int32_t action;
        int16_t value;        // the first 16-bit value for action 51
        bool chosen;
    };
    const Row rows[] = {
        {0, 0x10000, 0, 0x10000, 49, -1, false},     // facing the motion: the locomotion action
        {0, 0x10000, 0, 0x5000, 60, -1, false},
        {0, 0x10000, 0, 0xA000, 24, -1, false},
        {0x10000, 0, 1024, 0x10000, 51, 0, true},    // side-step one way
        {-0x10000, 0, 3072, 0x10000, 51, 1, true},   // and the other
        {0, -0x10000, 2048, 0x10000, 3, -1, true},   // backpedal
    };
    for (const Row& row : rows) {
        PlayerRec* record = runner();
        record->body->vel[0] = row.vx;
        record->body->vel[1] = row.vy;
        PLRUN_strafe(record, row.heading, 0, row.factor);
        EXPECT_EQ(record->requestedaction, row.action) << row.heading << " " << row.factor;
        EXPECT_EQ(record->params.values[0], row.value) << row.heading;
        EXPECT_EQ((record->flags & PLAYERFLAG_ACTIONCHOSEN) != 0, row.chosen) << row.heading;
    }
    struct Loco {
        int32_t factor, action;
    };
    const Loco locos[] = {{0x6666, 60}, {0x6667, 24}, {0xCCCC, 24}, {0xCCCD, 49}, {-1, 60}};
    for (const Loco& row : locos) {
        PlayerRec* record = runner();
        PLRUN_locoaction(record, row.factor);
        EXPECT_EQ(record->requestedaction, row.action) << row.factor;
    }
}

TEST_F(RunningTest, ImpulseTestsTheSignedSum) {
    struct Row {
        int32_t vx, vy;
        int32_t gain;   // added along +y
    };
    const Row rows[] = {
        {0x10000, -0x10000, 16315},    // sum 0: the amount grows by 0x1800
        {0x4000, 0, 10171},            // sum 0x4000: it does not
        {-0x40000, -0x40000, 16315},   // fast, but the signed sum is below 0x3000
        {0x2FFF, 0, 16315},
        {0x3000, 0, 10171},
    };
    for (const Row& row : rows) {
        PlayerRec* record = runner();
        record->body->vel[0] = row.vx;
        record->body->vel[1] = row.vy;
        PLRUN_impulse(record, 0, 0x1000);
        EXPECT_EQ(record->body->vel[0], row.vx);
        EXPECT_EQ(record->body->vel[1], row.vy + row.gain) << row.vx << "," << row.vy;
        EXPECT_EQ(record->facing, PHYS_vectoangle(record->body->vel));
    }
}

TEST_F(RunningTest, EffortStopsAt0x4000) {
    PlayerRec* record = runner();
    record->effort = 0x3FF0;
    PLRUN_steer(record, 0, 0);
    EXPECT_EQ(record->effort, 0x4000);
    PLRUN_steer(record, 0, 0);
    EXPECT_EQ(record->effort, 0x4000);
    record->effort = 0;
    PLRUN_strafe(record, 0, 0, 0x8000);   // scaled by the factor
    EXPECT_EQ(record->effort, 16);
}

TEST_F(RunningTest, AddFatigue) {
    struct Row {
        int32_t kind;
        uint8_t position;
        uint8_t option;
        uint8_t start;
        uint8_t expected;
        uint16_t effort;
    };
    const Row rows[] = {
        {0, 0, 1, 10, 13, 0},    {0, 5, 1, 10, 10, 0},   {0, 17, 1, 10, 12, 0}, {0, 22, 1, 10, 10, 0},
        {0, 23, 1, 10, 10, 0},   // past the table: nothing
        {0, 0x3F, 1, 10, 10, 0},
        {0, 0xC0, 1, 10, 13, 0},  // returner bits: code 0
        {1, 9, 1, 10, 12, 0},    {2, 9, 1, 10, 12, 0},   {5, 9, 1, 10, 12, 0},  {4, 9, 1, 10, 11, 0},
        {3, 0, 1, 10, 10, 480},  {6, 0, 1, 10, 10, 0},   {0, 0, 0, 10, 10, 0},  {0, 0, 1, 98, 99, 0},
    };
    for (const Row& row : rows) {
        PlayerRec* record = runner();
        record->slot = 3;
        gamestate.fatigueoption = row.option;
        TEAM_data(0)->onfield[3] = 7;
        TEAM_data(0)->playerstate[7][0] = row.start;
        record->ratings.position = row.position;
        PLAYER_addfatigue(record, row.kind);
        EXPECT_EQ(TEAM_data(0)->playerstate[7][0], row.expected) << row.kind << " " << int(row.position);
        EXPECT_EQ(record->effort, row.effort);
        EXPECT_TRUE(record->flags & PLAYERFLAG_EXERTED);
    }
}

TEST_F(RunningTest, FatigueStaysWithin0And99) {
    TeamRecord* team = TEAM_data(1);
    team->playerstate[54][0] = 95;
    PLAYER_fatigueup(1, 54, 10);
    EXPECT_EQ(team->playerstate[54][0], 99);
    PLAYER_fatiguedown(1, 54, 200);
    EXPECT_EQ(team->playerstate[54][0], 0);
    team->playerstate[3][0] = 50;
    PLAYER_fatiguerecoverall(4);
    EXPECT_EQ(team->playerstate[3][0], 46);
    EXPECT_EQ(TEAM_data(0)->playerstate[3][0], 0);
    gamestate.fatigueoption = 0;
    PLAYER_fatigueup(1, 3, 10);
    PLAYER_fatiguedown(1, 3, 10);
    EXPECT_EQ(team->playerstate[3][0], 46);
    // Slots outside the roster change nothing.
    gamestate.fatigueoption = 1;
    PLAYER_fatigueup(1, 55, 10);
    PLAYER_fatigueup(2, 0, 10);
    PLAYER_fatigueup(1, -1, 10);
}

TEST_F(RunningTest, ResetPerPlayRecoversByThePlayClock) {
    struct Row {
        int16_t playclock;
        uint8_t expected;   // from 10
    };
    const Row rows[] = {{10, 8}, {25, 9}, {40, 10}};
    for (const Row& row : rows) {
        PlayerRec* record = runner();
        record->effort = 500;
        record->flags |= PLAYERFLAG_EXERTED;
        TEAM_data(1)->playerstate[40][0] = 10;
        gamestate.playclock = row.playclock;
        gamestate.fatiguepending = 0;
        PLAYER_resetperplay();
        EXPECT_EQ(record->effort, 0);
        EXPECT_FALSE(record->flags & PLAYERFLAG_EXERTED);
        EXPECT_EQ(TEAM_data(1)->playerstate[40][0], row.expected) << row.playclock;
        EXPECT_EQ(gamestate.fatiguepending, 1);
    }
}

TEST_F(RunningTest, FatigueAfterThePlay) {
    // Roster slot 20 plays in on-field slot 0 with a hard run, 21 in slot 1 for the fourth play in a
    // row, 22 sits out.
    struct Row {
        uint8_t option;
        uint8_t after20, plays20, after21, plays21, after22, plays22;
    };
    const Row rows[] = {{1, 12, 1, 10, 0, 15, 0}, {0, 10, 1, 10, 0, 20, 0}};
    for (const Row& row : rows) {
        TeamRecord* team = TEAM_data(0);
        PlayerRec* hard = addplayer(0, 0, 0, 0);
        PlayerRec* steady = addplayer(0, 1, 0, 0);
        team->onfield[0] = 20;
        team->onfield[1] = 21;
        hard->effort = 960 * 3 + 500;
        steady->effort = 900;
        team->playerstate[20][0] = 10;
        team->playerstate[20][2] = 0;
        team->playerstate[21][0] = 10;
        team->playerstate[21][2] = 3;
        team->playerstate[22][0] = 20;
        team->playerstate[22][2] = 2;
        gamestate.fatigueoption = row.option;
        gamestate.fatiguepending = 1;
        PLAYER_fatigueafterplay();
        EXPECT_EQ(team->playerstate[20][0], row.after20);
        EXPECT_EQ(team->playerstate[20][2], row.plays20);
        EXPECT_EQ(team->playerstate[21][0], row.after21);
        EXPECT_EQ(team->playerstate[21][2], row.plays21);
        EXPECT_EQ(team->playerstate[22][0], row.after22);
        EXPECT_EQ(team->playerstate[22][2], row.plays22);
        EXPECT_EQ(gamestate.fatiguepending, 0);
        // Not pending: nothing.
        PLAYER_fatigueafterplay();
        EXPECT_EQ(team->playerstate[20][2], row.plays20);
    }
}

}  // namespace
