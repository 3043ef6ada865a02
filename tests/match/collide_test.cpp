#include "match/collide.h"

#include "assign/assign.h"
#include "bodies_fixture.h"
#include "match/clocks.h"
#include "match/hits.h"
#include "match/running.h"
#include "messages.h"

#include <cmath>
#include <cstdlib>
#include <random>

namespace {

class CollideTest : public BodiesTest {
protected:
    void SetUp() override {
        BodiesTest::SetUp();
        COLLIDE_init(41);
        carrierhits = 0;
        extradelay = 0;
    }
    void TearDown() override {
        COLLIDE_free();
        BodiesTest::TearDown();
    }

    // A standing player with his volume, last tick's position where he stands.
    PlayerRec* player(int side, int slot, int32_t x, int32_t y) {
        PlayerRec* record = addplayer(side, slot, x, y);
        COLLIDE_attach(record->body, VOLUME_PLAYER);
        COLLIDE_setvolumepos(record->body, &collideshapes[SHAPE_STANDING]);
        record->prevx = x;
        record->prevy = y;
        return record;
    }

    // A player who moved this tick along y at that speed, to where he stands.
    static void moving(PlayerRec* record, int32_t vy) {
        record->body->vel[1] = vy;
        record->prevy = record->body->pos[1] - vy * 2;
    }

    static bool restored(const PlayerRec* record) {
        return record->body->pos[0] == record->prevx && record->body->pos[1] == record->prevy;
    }
};

TEST_F(CollideTest, AttachAndShapes) {
    ObjRecord extra[COLLIDE_MAXVOLUMES + 1] = {};
    for (int i = 0; i < COLLIDE_MAXVOLUMES; ++i) {
        CollisionVolume* volume = COLLIDE_attach(&extra[i], VOLUME_OFFICIAL);
        ASSERT_NE(volume, nullptr);
        EXPECT_EQ(volume->body, &extra[i]);
        EXPECT_EQ(extra[i].volume, volume);
        EXPECT_EQ(volume->type, VOLUME_OFFICIAL);
        EXPECT_EQ(volume->radius, 0);
        EXPECT_TRUE(extra[i].flags & OBJF_HASVOLUME);
    }
    // The 43rd is refused: no volume, no flag, the count stays.
    TEST_collectmessages();
    TEST_clearmessages();
    ObjRecord& last = extra[COLLIDE_MAXVOLUMES];
    EXPECT_EQ(COLLIDE_attach(&last, VOLUME_BALL), nullptr);
    EXPECT_EQ(last.volume, nullptr);
    EXPECT_FALSE(last.flags & OBJF_HASVOLUME);
    EXPECT_EQ(COLLIDE_volumecount(), COLLIDE_MAXVOLUMES);
    EXPECT_EQ(TEST_countmessages("COLLIDE_attach - no volume left for a body of type 1\n"), 1u);
    DBG_setsink(nullptr);

    // Only an active body takes a shape.
    COLLIDE_setvolumepos(&extra[0], &collideshapes[SHAPE_TALL]);
    EXPECT_EQ(extra[0].volume->radius, 0);
    extra[0].flags |= OBJF_ACTIVE;
    COLLIDE_setvolumepos(&extra[0], &collideshapes[SHAPE_TALL]);
    const CollisionVolume& volume = *extra[0].volume;
    EXPECT_EQ(volume.zlow, -5);
    EXPECT_EQ(volume.zhigh, 40);
    EXPECT_EQ(volume.radius, 8);
    EXPECT_EQ(volume.body, &extra[0]);
    EXPECT_EQ(volume.type, VOLUME_OFFICIAL);
}

TEST_F(CollideTest, BoxOverlap) {
    struct Row {
        int16_t dx, dy, bzlow;
        bool expected;
    };
    // a: radius 8 at the origin, z -26..34; b: radius 8, 60 high.
    const Row rows[] = {
        {0, 0, -26, true}, {16, 0, -26, true}, {17, 0, -26, false}, {0, -16, -26, true},
        {11, 11, -26, true}, {12, 12, -26, false},   // inside the square, outside the circle
        {0, 0, 34, true}, {0, 0, 35, false}, {0, 0, -86, true}, {0, 0, -87, false},
    };
    for (const Row& row : rows) {
        const CollisionBox a = {0, 0, -26, 34, 8};
        const CollisionBox b = {row.dx, row.dy, row.bzlow, static_cast<int16_t>(row.bzlow + 60), 8};
        EXPECT_EQ(COLLIDE_overlap(&a, &b), row.expected) << row.dx << "," << row.dy << " z " << row.bzlow;
        EXPECT_EQ(COLLIDE_overlap(&b, &a), row.expected) << row.dx << "," << row.dy << " z " << row.bzlow;
    }
}

// The impulse keeps the momentum (masses from the friction words, shifted by m) and separates the
// bodies at e / 16 of their closing speed; nothing for a first body moving away.
TEST_F(CollideTest, ImpulseKeepsMomentum) {
    struct Row {
        uint16_t frictiona, frictionb;
        int32_t shift, bounce;
        int32_t va, vb;   // along +y; b stands 10 sixteenths ahead of a
    };
    const Row rows[] = {
        {150, 150, 0, 4, 0x10000, 0}, {300, 150, 0, 4, 0x10000, 0}, {150, 150, 50, 4, 0x10000, 0},
        {150, 150, 0, 18, 0x10000, 0}, {200, 120, 0, 4, 0x18000, -0x8000},
    };
    for (const Row& row : rows) {
        ObjRecord a{}, b{};
        a.friction = row.frictiona;
        b.friction = row.frictionb;
        a.vel[1] = row.va;
        a.vel[2] = 77;
        b.vel[1] = row.vb;
        b.pos[1] = 10 << 16;
        int32_t closing = 0;
        int32_t v[8];
        ASSERT_EQ(COLLIDE_impulse(&a, &b, &closing, v, row.shift, row.bounce), 1);
        EXPECT_NEAR(closing, row.va - row.vb, (row.va - row.vb) / 4096);
        double ma = row.frictiona - row.shift;
        double mb = row.frictionb + row.shift;
        double before = ma * row.va + mb * row.vb;
        double after = ma * v[1] + mb * v[5];
        // The quotient keeps 8 bits below its integer part: a few hundred units a velocity.
        EXPECT_NEAR(after, before, (ma + mb) * 300) << row.frictiona << "/" << row.frictionb;
        EXPECT_NEAR(v[5] - v[1], (row.va - row.vb) * row.bounce / 16.0, 600) << row.bounce;
        EXPECT_EQ(v[0], 0);
        EXPECT_EQ(v[4], 0);
        EXPECT_EQ(v[2], 77);   // z is left alone
        // The routine only computes.
        EXPECT_EQ(a.vel[1], row.va);
        EXPECT_EQ(b.vel[1], row.vb);
    }
    // Moving away: no reaction; on top of each other: no division by zero.
    ObjRecord a{}, b{};
    a.vel[1] = -0x10000;
    b.pos[1] = 10 << 16;
    int32_t closing = 0;
    int32_t v[8];
    EXPECT_EQ(COLLIDE_impulse(&a, &b, &closing, v, 0, 4), 0);
    b.pos[1] = 0;
    EXPECT_EQ(COLLIDE_impulse(&a, &b, &closing, v, 0, 4), 1);
}

// Keys hold the body's y in the top half and the volume index in the low bits, and the walk stops
// 0x280000 away: bodies 40 sixteenths apart are compared when the upper one has the lower index, 41
// apart never, whatever their volumes. A volume without the collides flag or of an inactive body takes
// no part.
TEST_F(CollideTest, SweepWindowAndEligibility) {
    struct Row {
        int32_t gap;          // sixteenths between the bodies
        bool upperfirst;      // the upper body has the lower volume index
        uint32_t clearflags;  // taken off the upper body
        bool contact;
    };
    const Row rows[] = {{40, true, 0, true},           {40, false, 0, false},       {41, true, 0, false},
                        {30, true, BODY_COLLIDES, false}, {30, true, OBJF_ACTIVE, false}, {30, true, 0, true},
                        {30, false, 0, true}};
    // The upper volume sits 10 sixteenths below its body, so every pair's boxes overlap.
    const VolumeShape upshape = {0, -10, -26, 34, 20};
    const VolumeShape lowshape = {0, 0, -26, 34, 20};
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        PlayerRec* upper = nullptr;
        PlayerRec* lower = nullptr;
        if (row.upperfirst) upper = player(1, 0, 0, (row.gap << 16) + YARDS(5));
        lower = player(0, 0, 0, YARDS(5));
        if (!row.upperfirst) upper = player(1, 0, 0, (row.gap << 16) + YARDS(5));
        COLLIDE_setvolumepos(upper->body, &upshape);
        COLLIDE_setvolumepos(lower->body, &lowshape);
        moving(lower, 0x10000);
        upper->body->flags &= ~row.clearflags;
        COLLIDE_run();
        EXPECT_EQ(lower->body->vel[1] != 0x10000, row.contact) << row.gap << " " << row.upperfirst;
        EXPECT_EQ(restored(lower), row.contact) << row.gap << " " << row.upperfirst;
        EXPECT_EQ(upper->body->vel[1] != 0, row.contact) << row.gap << " " << row.upperfirst;
    }
}

TEST_F(CollideTest, TeamMatesBeforeAndAfterTheSnap) {
    struct Row {
        int side;
        uint32_t playflags;
        bool bounce;
    };
    const Row rows[] = {{0, PLAYFLAG_PRESNAP, false}, {1, PLAYFLAG_PRESNAP, true}, {0, 0, true}};
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        PlayFlags = row.playflags;
        PlayerRec* a = player(row.side, 0, 0, 0);
        PlayerRec* b = player(row.side, 1, 0, 10 << 16);
        moving(a, 0x10000);
        COLLIDE_run();
        EXPECT_EQ(a->body->vel[1] != 0x10000, row.bounce) << row.side;
        EXPECT_EQ(b->body->vel[1] != 0, row.bounce) << row.side;
        EXPECT_EQ(restored(a), row.bounce) << row.side;
    }
}

TEST_F(CollideTest, BodiesMovingApartAreLeftAlone) {
    PlayerRec* a = player(0, 0, 0, 0);
    PlayerRec* b = player(1, 0, 0, 10 << 16);
    moving(a, -0x10000);
    moving(b, 0x10000);
    COLLIDE_run();
    EXPECT_EQ(a->body->vel[1], -0x10000);
    EXPECT_EQ(b->body->vel[1], 0x10000);
    EXPECT_FALSE(restored(a));
    EXPECT_FALSE(restored(b));
    EXPECT_EQ(a->hitmeter, 0);
}

// The carrier meets a defender whose recovery timer is 0: the tackle roll is RAND(150) < s + 40, or
// s - 10 when the defender shows animation flag 10, after the two draws that scale the velocity
// (s: the tackle strength of the pair). A hit without a tackle wears the carrier's break-tackle
// rating and counts.
TEST_F(CollideTest, TackleRoll) {
    const int32_t rolls[] = {0, 20, 39, 40, 60, 89, 90, 149};
    for (int wet = 0; wet < 2; ++wet) {
        for (int32_t roll : rolls) {
            TearDown();
            SetUp();
            PlayFlags = PLAYFLAG_BALLLIVE;
            PlayerRec* carrier = player(0, 0, 0, 0);
            PlayerRec* tackler = player(1, 0, 0, 10 << 16);
            gamestate.ballcarrier = carrier;
            carrier->ratings.breaktackle = 200;
            moving(carrier, 0x10000);
            if (wet) tackler->body->flags |= BODY_WET;
            int32_t chance = 0;
            int32_t s = PLAYER_contact(carrier, tackler, &chance);
            bool tackled = roll < (wet ? s - 10 : s + 40);
            // A stream-0 state whose third draw rolls that.
            uint32_t seed = 0;
            for (;; ++seed) {
                ASSERT_LT(seed, 1000000u);
                RandStreams[0] = seed;
                RAND_next(0, RAND_HERE);
                RAND_next(0, RAND_HERE);
                if (static_cast<int32_t>(RAND_range(0, 150, RAND_HERE)) == roll) break;
            }
            RandStreams[0] = seed;
            COLLIDE_playerplayer(carrier->body, tackler->body);
            EXPECT_EQ(tackler->recoverytimer, 3);
            EXPECT_EQ(carrier->ratings.breaktackle == 200, tackled) << roll << " s " << s << " wet " << wet;
            EXPECT_EQ(carrierhits == 0, tackled) << roll << " s " << s << " wet " << wet;
            EXPECT_EQ(carrier->hitmeter, tackler->hitmeter);
            EXPECT_EQ(carrier->attacker, tackler);
            EXPECT_EQ(tackler->attacker, carrier);
        }
    }
}

TEST_F(CollideTest, BreakTackleWearsDownToZero) {
    PlayFlags = PLAYFLAG_BALLLIVE;
    PlayerRec* carrier = player(0, 0, 0, 0);
    PlayerRec* tackler = player(1, 0, 0, 10 << 16);
    gamestate.ballcarrier = carrier;
    carrier->ratings.breaktackle = 40;
    int hits = 0;
    while (carrier->ratings.breaktackle > 0 && hits < 10) {
        tackler->recoverytimer = 2;   // no new tackle try yet
        carrier->body->vel[1] = 0x10000;
        tackler->body->vel[1] = 0;
        uint8_t before = carrier->ratings.breaktackle;
        EXPECT_EQ(COLLIDE_playerplayer(carrier->body, tackler->body), 1);
        ++hits;
        int32_t impact = carrier->hitscratch;
        EXPECT_EQ(carrier->ratings.breaktackle, std::max(before - impact * 2 / 3, 0));
        EXPECT_EQ(carrierhits, hits);
    }
    EXPECT_EQ(carrier->ratings.breaktackle, 0);
    EXPECT_GE(hits, 2);
    COLLIDE_playerplayer(carrier->body, tackler->body);
    EXPECT_EQ(carrier->ratings.breaktackle, 0);
}

TEST_F(CollideTest, WrapUpContacts) {
    struct Row {
        uint8_t stepa, stepb;
        bool current;     // the wrapped player is the current player
        bool pushed;      // the other one is thrown off
    };
    const Row rows[] = {
        {STEP_WRAPTACKLER, 0, false, true},  {0, STEP_WRAPCARRIER, false, true},
        {STEP_WRAPTACKLER, STEP_WRAPCARRIER, false, false}, {STEP_WRAPJOIN, 0, false, false},
        {0, STEP_WRAPJOIN, false, false},   {STEP_WRAPTACKLER, 0, true, false},
    };
    for (const Row& row : rows) {
        TearDown();
        SetUp();
        PlayerRec* a = player(1, 0, 0, 0);
        PlayerRec* b = player(0, 0, 0, 10 << 16);
        a->queue[0].code = row.stepa;
        b->queue[0].code = row.stepb;
        moving(a, 0x10000);
        PlayerRec* wrapped = (row.stepa == STEP_WRAPTACKLER || row.stepa == STEP_WRAPCARRIER) ? a : b;
        PlayerRec* other = wrapped == a ? b : a;
        if (row.current) gamestate.currentplayer = wrapped;
        other->body->vel[0] = 123;
        uint16_t result = COLLIDE_playerplayer(a->body, b->body);
        EXPECT_EQ(result, row.pushed ? 1 : 0) << int(row.stepa) << "/" << int(row.stepb);
        if (!row.pushed) {
            EXPECT_EQ(other->body->vel[0], 123);
            continue;
        }
        // Away from the wrapped player, at the ground speed or the knock-down speed.
        int32_t speed = PHYS_veclen(other->body->vel);
        EXPECT_TRUE(std::abs(speed - 74001) < 64 || std::abs(speed - 49334) < 64) << speed;
        int32_t away[2] = {other->body->pos[0] - wrapped->body->pos[0], other->body->pos[1] - wrapped->body->pos[1]};
        EXPECT_LE(PHYS_anglediff(PHYS_vectoangle(other->body->vel), PHYS_vectoangle(away)), 2);
    }
}

TEST_F(CollideTest, TackleConditions) {
    struct Row {
        bool wet;
        uint8_t step, param;
        bool expected;
    };
    const Row rows[] = {{false, 9, 0, true}, {true, 9, 0, false}, {false, STEP_TACKLED, 0, false},
                        {false, STEP_LIE, 0, false}, {false, 40, 0, false}, {false, 40, 1, true}};
    for (const Row& row : rows) {
        PlayerRec* carrier = player(0, used, 0, 0);
        carrier->body->flags |= row.wet ? BODY_WET : 0;
        carrier->queue[0] = AssignmentCommand{row.step, {row.param, 0, 0}};
        EXPECT_EQ(COLLIDE_cantackle(carrier), row.expected) << int(row.step) << " wet " << row.wet;
    }
    PlayerRec* a = player(0, 20, 0, 0);
    PlayerRec* b = player(1, 20, 0, 0);
    a->hitmeter = 5;
    COLLIDE_hitmeters(a, b, 12);
    EXPECT_EQ(a->hitmeter, 17);
    EXPECT_EQ(b->hitmeter, 12);
    EXPECT_EQ(a->hitscratch, 12);
    EXPECT_EQ(b->hitscratch, 12);
    EXPECT_EQ(a->attacker, b);
    EXPECT_EQ(b->attacker, a);
}

TEST_F(CollideTest, RumbleMarksUsersOnly) {
    struct Row {
        uint32_t playflags;
        int16_t delay;
        int32_t impact;
        uint16_t downflag;
        bool marked;
    };
    const Row rows[] = {{PLAYFLAG_BALLLIVE, 0, 17, 0, true},   {PLAYFLAG_BALLLIVE, 0, 16, 0, false},
                        {PLAYFLAG_BALLLIVE, 0, 16, PLAYERFLAG_CARRIERDOWN, true},
                        {0, 0, 40, 0, false},                  {PLAYFLAG_BALLLIVE, 5, 40, 0, false}};
    for (const Row& row : rows) {
        PlayerRec* user = player(0, used, 0, 0);
        PlayerRec* cpu = player(1, used, 0, 10 << 16);
        user->controller = PLAYERCTRL_USER | 1;
        cpu->flags |= row.downflag;
        PlayFlags = row.playflags;
        extradelay = row.delay;
        COLLIDE_rumble(user, cpu, row.impact);
        EXPECT_EQ((user->flags & PLAYERFLAG_RECENTLYHIT) != 0, row.marked) << row.impact;
        EXPECT_FALSE(cpu->flags & PLAYERFLAG_RECENTLYHIT);
    }
    extradelay = 0;
}

TEST_F(CollideTest, OfficialsAndGoalposts) {
    PlayerRec* runner = player(0, 0, 0, 0);
    PlayerRec* official = addofficial(0, 0, 10 << 16);
    COLLIDE_attach(official->body, VOLUME_OFFICIAL);
    COLLIDE_setvolumepos(official->body, &collideshapes[SHAPE_STANDING]);
    runner->body->vel[1] = 0x20000;
    runner->body->vel[2] = 0x1000;
    EXPECT_EQ(COLLIDE_playerofficial(official->body, runner->body), 1);
    EXPECT_GE(official->hitmeter, 10);
    EXPECT_EQ(official->hitscratch, official->hitmeter);
    EXPECT_EQ(official->attacker, runner);
    EXPECT_GT(official->body->vel[1], 0);
    EXPECT_LT(runner->body->vel[1], 0x20000);
    EXPECT_EQ(runner->body->vel[2], 0x1000);   // vertical speed kept
    EXPECT_TRUE(runner->flags & PLAYERFLAG_RECENTLYHIT);

    // A post that does not move: a player running into it bounces back, one leaving it is let go.
    ObjRecord post{};
    post.flags = OBJF_ACTIVE | BODY_COLLIDES;
    post.friction = 0xFFFF;
    post.pos[1] = 10 << 16;
    COLLIDE_attach(&post, VOLUME_GOALPOST);
    struct Row {
        bool postfirst;
        int32_t vy;
        uint16_t result;
        bool bounced;
    };
    const Row rows[] = {{false, 0x20000, 1, true}, {true, 0x20000, 1, true}, {false, -0x20000, 0, false},
                        {true, -0x20000, 0, false}};
    for (const Row& row : rows) {
        PlayerRec* p = player(1, used, 0, 0);
        p->body->vel[1] = row.vy;
        uint16_t result = row.postfirst ? COLLIDE_playergoalpost(&post, p->body) : COLLIDE_playergoalpost(p->body, &post);
        EXPECT_EQ(result, row.result) << row.vy;
        EXPECT_EQ(p->body->vel[1] < 0 && row.vy > 0, row.bounced) << row.vy;
        if (!row.bounced) {
            EXPECT_EQ(p->body->vel[1], row.vy);
        }
        EXPECT_EQ(post.vel[1], 0);
    }
}

// Thirty bodies crowding the middle for a long run: running, physics and the pass together.
TEST_F(CollideTest, LongCrowdedRun) {
    std::mt19937 pick(7);
    std::uniform_int_distribution<int32_t> spot(-YARDS(3), YARDS(3));
    std::uniform_int_distribution<int32_t> heading(0, 4095);
    for (int side = 0; side < 2; ++side)
        for (int slot = 0; slot < 11; ++slot) player(side, slot, spot(pick), spot(pick))->ratings.speed = 200;
    for (int slot = 0; slot < 8; ++slot) {
        PlayerRec* official = addofficial(slot, spot(pick), spot(pick));
        COLLIDE_attach(official->body, VOLUME_OFFICIAL);
        COLLIDE_setvolumepos(official->body, &collideshapes[SHAPE_STANDING]);
    }
    ASSERT_EQ(COLLIDE_volumecount(), 30);
    PlayFlags = PLAYFLAG_BALLLIVE;
    gamestate.ballcarrier = gamestate.players[0][0];
    int contacts = 0;
    for (int step = 0; step < 1500; ++step) {
        for (PlayerRec* record = gamestate.playerlist; record; record = record->next) {
            // Everybody heads for the middle, with some wandering.
            const int32_t toward[2] = {-record->body->pos[0], -record->body->pos[1]};
            record->runrequest = static_cast<uint8_t>(1 + pick() % 6);
            record->runheading = static_cast<uint16_t>((PHYS_vectoangle(toward) + heading(pick) / 8) & 0xFFF);
            record->runfacing = static_cast<uint16_t>(heading(pick));
            record->runfactor = 0x8000 + static_cast<int32_t>(pick() % 0x8000);
            record->recoverytimer = 0;
        }
        for (PlayerRec& official : gamestate.officials) {
            official.runrequest = RUN_STEER;
            official.runheading = static_cast<uint16_t>(heading(pick));
        }
        PLRUN_runall();
        PLRUN_runofficials();
        PHYS_moveall(frameticks);
        COLLIDE_run();
        bool hit = false;
        for (PlayerRec* record = gamestate.playerlist; record; record = record->next) {
            hit = hit || record->hitscratch != 0;
            record->hitmeter = static_cast<int16_t>(std::clamp<int32_t>(record->hitmeter - 4, 0, 80));
            record->hitscratch = 0;
        }
        contacts += hit;
    }
    EXPECT_GT(contacts, 100);
    const FieldBox* box = PHYS_bounds();
    for (int i = 0; i < used; ++i) {
        EXPECT_LE(bodies[i].pos[0] >> 16, box->xmax);
        EXPECT_GE(bodies[i].pos[0] >> 16, box->xmin);
        EXPECT_LE(bodies[i].pos[1] >> 16, box->ymax);
        EXPECT_GE(bodies[i].pos[1] >> 16, box->ymin);
    }
}

}  // namespace
