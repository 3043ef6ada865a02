// The dressed field: the pylons a runner knocks over, the line markers, the flying helmet with its
// replay words, the sideline codes and the sideline camera's start and end.
#include "presentation/helmet.h"
#include "presentation/markers.h"
#include "presentation/pylons.h"
#include "presentation/sideline.h"

#include "../match/bodies_fixture.h"
#include "assign/assign.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "presentation/cameras.h"
#include "render/model.h"
#include "render/poly.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace {

// Drives the knocked pylons, line markers, flying helmet and sideline handling through direct
// calls, with no drawing and no match loop. Every test places bodies at chosen spots, triggers a
// hit, pop or update, then calls the tick functions itself and compares the resulting state. The
// modules keep their state between calls, so the order of calls inside a test matters, and the
// fixture must free them before it shuts down the object lists. Places are fixed point with 20
// fraction bits, one yard being 1048576, and this helper truncates: Y(0.16) gives 167772.
constexpr int32_t Y(double yards) { return int32_t(yards * (1 << 20)); }

// Shared world for the tests below: the base class supplies the players, and this one adds an
// object list whose only configured type is the model object. Set-up runs base first and tear-down
// runs base last, so the players outlive everything built on top of them.
class Dressing : public BodiesTest {
protected:
    ObjList* list = nullptr;

    void SetUp() override {
        BodiesTest::SetUp();
        // Static, so the table handed to OBJ_init by address is still there after SetUp returns.
        static ObjTypeTable types{};
        types.objectpoolsize = 16;
        types.listpoolsize = 4;
        // Model objects made without model data: their operations find no model and do nothing.
        types.rows[MODEL_OBJTYPE] = ObjTypeRow{12, sizeof(ModelInstance), createmodelobject, killmodelobject, nullptr, nullptr};
        list = OBJ_init(&types);
        COLLIDE_init(COLLIDE_MAXVOLUMES);
        EntryModeWord = ENTRYMODE_EXHIBITION;
        // Neither id is among those that HELMET_pop refuses, so the helmet tests can get a pop
        // without changing the teams first.
        TEAM_data(0)->header.teamid = 13;
        TEAM_data(1)->header.teamid = 3;
    }
    void TearDown() override {
        // The pylon, helmet and marker modules let go of their objects while the list still
        // exists; OBJ_shutdown comes after them. These calls also run after tests that never used
        // the module or have already freed it, so each must accept having nothing to release.
        PYLON_reset();
        HELMET_free();
        MARKER_free();
        COLLIDE_free();
        OBJ_shutdown();
        EntryModeWord = 0;
        BodiesTest::TearDown();
    }
    // The place is written before PYLON_setup, and it is the place PYLON_reset later has to return
    // the pylon to.
    ObjRecord* pylonat(int32_t x, int32_t y) {
        ObjRecord* pylon = OBJ_create(list, MODEL_OBJTYPE, nullptr);
        pylon->flags |= OBJF_ACTIVE;
        pylon->pos[0] = x;
        pylon->pos[1] = y;
        PYLON_setup(pylon);
        return pylon;
    }
    // Stops early once the pylon has no update function, which is how a standing or reset pylon
    // looks, so asking for more frames than it needs does no harm.
    static void runpylon(ObjRecord* pylon, int frames) {
        for (int i = 0; i < frames && pylon->update; i++)
            pylon->update(pylon);
    }
};

// ---------------------------------------------------------------------------------------------
// Pylons

TEST_F(Dressing, ARunnerKnocksOnePylonAndTheOthersStayWhileItMoves) {
    ObjRecord* first = pylonat(Y(25.11), Y(50));
    ObjRecord* second = pylonat(-Y(25.11), Y(50));
    PlayerRec* runner = addplayer(0, 3, Y(24), Y(49));
    runner->body->vel[0] = 0x30000;
    ASSERT_EQ(PYLON_hit(runner->body, first), 1);
    EXPECT_EQ(PYLON_motion().pylon, first);
    EXPECT_EQ(first->vel[2], 0x8000);
    // Squared in 64 bits because 0x40000 squared is already 2^36, too large for int32_t. The
    // tolerance of 0x400 leaves room for rounding in the angle-to-vector step.
    const int64_t speed2 = int64_t(first->vel[0]) * first->vel[0] + int64_t(first->vel[1]) * first->vel[1];
    EXPECT_NEAR(std::sqrt(double(speed2)), 0x40000, 0x400) << "0x40000 a tick";
    EXPECT_GT(first->vel[0], 0) << "along the runner's heading, give or take 127";
    // Either order of the pair: the pylon is found by its volume.
    EXPECT_EQ(PYLON_hit(second, runner->body), 0);
    // Only one pylon can be in motion at a time: while the first one moves, a hit on the second
    // returns 0 and gives it neither speed nor an update function.
    EXPECT_EQ(PYLON_hit(runner->body, second), 0);
    EXPECT_EQ(second->vel[0], 0);
    EXPECT_EQ(second->vel[2], 0);
    EXPECT_EQ(second->update, nullptr);
    // Lying angles follow the larger spin.
    const PylonMotion& m = PYLON_motion();
    // Angles count 4096 to a turn, so 1024 is a quarter turn, lying flat. The axis with the larger
    // spin takes the sign of that spin: spins of 30 and -50 give a lying roll of -1024. On a tie
    // the pitch axis is the one checked.
    if (std::abs(m.spin[0]) < std::abs(m.spin[1]))
        EXPECT_EQ(m.lying[1], m.spin[1] < 0 ? -1024 : 1024);
    else
        EXPECT_EQ(m.lying[0], m.spin[0] < 0 ? -1024 : 1024);
}

TEST_F(Dressing, AKnockedPylonFallsWobblesAndComesToRestThenResetStandsItUp) {
    ObjRecord* pylon = pylonat(Y(25.11), Y(60));
    PlayerRec* runner = addplayer(0, 3, Y(24), Y(59));
    runner->body->vel[1] = 0x30000;
    ASSERT_EQ(PYLON_hit(runner->body, pylon), 1);
    bool wobbled = false;
    // Runs on until the pylon has wobbled at least once and has since stopped both wobbling and
    // sliding. The cap of 2000 turns a pylon that never settles into a failed expectation below,
    // not an endless loop.
    for (int i = 0; i < 2000 && (PYLON_motion().wobbling || pylon->vel[0] || pylon->vel[1] || !wobbled); i++) {
        pylon->update(pylon);
        wobbled |= PYLON_motion().wobbling;
    }
    const PylonMotion& m = PYLON_motion();
    EXPECT_TRUE(wobbled);
    EXPECT_FALSE(m.wobbling);
    EXPECT_EQ(pylon->vel[0], 0);
    EXPECT_EQ(pylon->vel[1], 0);
    EXPECT_EQ(pylon->pos[2], 0);
    // It lies on the axis it fell over, the other axis flat.
    const int axis = m.lying[0] != 0 ? 0 : 1;
    for (int i : {0, 1}) {
        const int32_t* limit = i == 0 ? m.pitchlimit : m.rolllimit;
        EXPECT_GE(m.angle[i], limit[0]) << i;
        EXPECT_LE(m.angle[i], limit[1]) << i;
        // The lying angle is the midpoint of the two limits. For a lying angle of 1024, limits of
        // 1024 - k and 1024 + k add up to 2048; on the flat axis they are -k and k and add up to
        // 0.
        EXPECT_EQ(limit[0] + limit[1], 2 * m.lying[i]) << "it wobbles about its lying angles";
    }
    // The two tests differ exactly when the signs agree: lying 1024 with angle 1000 compares false
    // with true, and lying -1024 with angle -1000 compares true with false.
    EXPECT_NE(m.angle[axis] < 0, m.lying[axis] > 0) << "on the side it fell over";
    const int16_t resting = m.angle[axis];
    runpylon(pylon, 5);
    EXPECT_EQ(PYLON_motion().angle[axis], resting) << "at rest it does not turn";
    EXPECT_NE(pylon->pos[1], Y(60));

    // Reset has to undo everything the hit set: the moving pylon is forgotten, its update function
    // removed, and its place, height, upward speed and angle put back.
    PYLON_reset();
    EXPECT_EQ(PYLON_motion().pylon, nullptr);
    EXPECT_EQ(pylon->update, nullptr);
    EXPECT_EQ(pylon->pos[0], Y(25.11));
    EXPECT_EQ(pylon->pos[1], Y(60));
    EXPECT_EQ(pylon->pos[2], 0);
    EXPECT_EQ(pylon->vel[2], 0);
    EXPECT_EQ(PYLON_motion().angle[0], 0);
    PYLON_reset();   // none moves: nothing
}

// The other way to come to rest: a pylon that lands before turning a quarter has its spin cleared
// and keeps whatever angle it reached, with no wobble phase.
TEST_F(Dressing, APylonThatNeverTipsTumblesToRestWithoutWobbling) {
    ObjRecord* pylon = pylonat(-Y(25.11), -Y(50));
    PlayerRec* runner = addplayer(1, 2, -Y(24), -Y(49));
    runner->body->vel[0] = -0x30000;
    ASSERT_EQ(PYLON_hit(runner->body, pylon), 1);
    // A short flight: it lands and stops before it turns a quarter.
    pylon->vel[0] = pylon->vel[1] = pylon->vel[2] = 0;
    frameticks = 2;
    runpylon(pylon, 3);
    const PylonMotion& m = PYLON_motion();
    EXPECT_FALSE(m.wobbling);
    EXPECT_EQ(m.spin[0], 0);
    EXPECT_EQ(m.spin[1], 0);
    EXPECT_LE(std::abs(m.angle[0]), 1024);
    EXPECT_LE(std::abs(m.angle[1]), 1024);
    const int16_t pitch = m.angle[0];
    // Ten more frames must leave the angle alone, which shows the spin has really ended and not
    // just slowed.
    runpylon(pylon, 10);
    EXPECT_EQ(PYLON_motion().angle[0], pitch);
}

TEST_F(Dressing, TheWobbleOfAFastPylonTakesItsSpeedIn64Bits) {
    ObjRecord* pylon = pylonat(Y(25.11), Y(50));
    PlayerRec* runner = addplayer(0, 3, Y(24), Y(49));
    runner->body->vel[0] = 0x30000;
    ASSERT_EQ(PYLON_hit(runner->body, pylon), 1);
    // Near the largest speeds an int32_t holds. The squares add up to 2^63 - 12884901883, which
    // just fits a signed 64-bit sum, while a 32-bit sum would wrap and could give a wrong or
    // negative amplitude.
    pylon->vel[0] = INT32_MAX - 1;
    pylon->vel[1] = INT32_MIN + 1;
    PYLON_wobble(pylon);
    EXPECT_TRUE(PYLON_motion().wobbling);
    EXPECT_GT(PYLON_motion().amplitude, 0);
    // The speed here is about 1414, below the 2048 limit, so the same call that started the wobble
    // now ends it and clears the speed.
    pylon->vel[0] = 1000;
    pylon->vel[1] = -1000;
    PYLON_wobble(pylon);
    EXPECT_FALSE(PYLON_motion().wobbling) << "below 2048 a tick it stops";
    EXPECT_EQ(pylon->vel[0], 0);
}

// ---------------------------------------------------------------------------------------------
// Line markers

TEST_F(Dressing, LineMarkersFollowTheirLinesAndShowAsTheSettingAndTheDownAllow) {
    MARKER_update();   // before MARKER_create: nothing
    MARKER_free();
    // The setting works as two bits: 1 shows the ball spot, 2 the first down, and 3 both.
    usersettings[98] = 3;
    MARKER_create();
    ASSERT_NE(MARKER_get(MARKER_BALLSPOT), nullptr);
    MARKER_setvisible(true);
    struct Case {
        const char* what;
        int16_t down;
        int16_t nextdown;
        uint8_t setting;
        int frames;       // updates after the move
        bool spot, first;
    } cases[] = {
        {"a kickoff shows neither", DOWN_KICKOFF, 1, 3, 1, false, false},
        {"first frame after a move", 1, 1, 3, 1, true, true},
        {"64th frame after a move", 1, 1, 3, 64, true, true},
        {"65th frame after a move", 1, 1, 3, 65, false, true},
        {"a move to a try", DOWN_TRY, DOWN_TRY, 3, 1, false, true},
        {"a move to a try stays hidden", DOWN_TRY, DOWN_TRY, 3, 300, false, true},
        {"setting 1: the ball spot only", 1, 1, 1, 1, true, false},
        {"setting 2: the first down only", 1, 1, 2, 1, false, true},
        {"setting 0: none", 1, 1, 0, 1, false, false},
    };
    int32_t y = 0;
    // The rows run in order on the same markers. Moving the spot three yards per row makes each
    // row count as a fresh move, which restarts the 64 frames the ball spot stays visible; without
    // the move, later rows would inherit an expired count.
    for (const Case& c : cases) {
        gamestate.down = c.down;
        gamestate.outcome.nextdown = c.nextdown;
        usersettings[98] = c.setting;
        y += Y(3);
        ball.spoty = y;
        gamestate.linetogain = y + Y(10);
        for (int i = 0; i < c.frames; i++)
            MARKER_update();
        EXPECT_EQ(MARKER_get(MARKER_BALLSPOT)->visible, c.spot) << c.what;
        EXPECT_EQ(MARKER_get(MARKER_FIRSTDOWN)->visible, c.first) << c.what;
        // The lines follow the ball even while hidden, so a marker that becomes visible again is
        // already in the right place.
        EXPECT_EQ(MARKER_get(MARKER_BALLSPOT)->liney, y) << c.what;
        EXPECT_EQ(MARKER_get(MARKER_FIRSTDOWN)->liney, y + Y(10)) << c.what;
    }
    MARKER_setvisible(false);
    MARKER_update();
    EXPECT_FALSE(MARKER_get(MARKER_FIRSTDOWN)->visible) << "hidden until the sides are set";
    MARKER_free();
    MARKER_free();
    EXPECT_EQ(MARKER_get(MARKER_BALLSPOT), nullptr);
}

TEST_F(Dressing, AMarkerStripSpansTheFieldAnEighthOfAYardEachSideOfItsLine) {
    LineMarker m{};
    MARKER_place(&m, MARKER_HALFWIDTH, Y(20));
    // Corners go in strip order, far then near edge on one sideline, then the same on the other,
    // not around the outline. An eighth of a yard is exactly 131072 units, so the comparison can
    // be exact.
    const int32_t expect[4][2] = {{Y(25), Y(20.125)}, {Y(25), Y(19.875)}, {-Y(25), Y(20.125)}, {-Y(25), Y(19.875)}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(m.corners[i][0], expect[i][0]) << i;
        EXPECT_EQ(m.corners[i][1], expect[i][1]) << i;
    }
    EXPECT_EQ(m.liney, Y(20));
}

// ---------------------------------------------------------------------------------------------
// Flying helmets

class Helmets : public Dressing {
protected:
    PlayerRec* carrier = nullptr;
    PlayerRec* tackler = nullptr;
    // The helmet goes into the list the base set-up made, so that must run first. The tackler
    // stands two yards behind the carrier in y, which is why a popped helmet is expected to move
    // towards positive y.
    void SetUp() override {
        Dressing::SetUp();
        HELMET_create(list, nullptr);
        carrier = addplayer(0, 4, Y(2), Y(10));
        carrier->body->pos[2] = Y(1.9);   // without a skeleton the head joint is the body's place
        tackler = addplayer(1, 6, Y(2), Y(8));
    }
    // Hits until the one-in-sixty draw lets the helmet go (or pends it); false when it never does.
    bool hituntilpop() {
        // The impact is written again before every hit, so each try is judged at 70 whatever the
        // last one left there. At one in sixty, 2000 misses in a row have a chance of about 2 in
        // 10^15, so false means the pop was refused.
        for (int i = 0; i < 2000; i++) {
            carrier->hitscratch = 70;
            HELMET_pop(carrier, tackler);
            if (HELMET_state().flying || HELMET_state().pending)
                return true;
        }
        return false;
    }
};

TEST_F(Helmets, NoHelmetFliesForTheExcludedTeamsOrASoftHit) {
    for (uint8_t id : {uint8_t(179), uint8_t(184), uint8_t(189)}) {
        TEAM_data(0)->header.teamid = id;
        EXPECT_FALSE(hituntilpop()) << int(id);
    }
    // An id just below the first excluded one, so the same hits that failed above must now
    // succeed.
    TEAM_data(0)->header.teamid = 178;
    // Counting the draws shows that the impact is tested before the random draw: a soft hit leaves
    // the random sequence where it was.
    const uint32_t draws = RAND_drawcount();
    carrier->hitscratch = 55;
    HELMET_pop(carrier, tackler);
    EXPECT_EQ(RAND_drawcount(), draws) << "an impact of 55 draws nothing";
    EXPECT_TRUE(hituntilpop());
}

TEST_F(Helmets, APoppedHelmetFliesLiesOnTheTurfAndReturnsAtThePreSnap) {
    ASSERT_TRUE(hituntilpop());
    // A reference to the live state, so the later checks on it see what the ticks and updates in
    // between have changed.
    const HelmetState& h = HELMET_state();
    EXPECT_TRUE(h.flying);
    EXPECT_EQ(HELMET_owner(), carrier);
    EXPECT_TRUE(h.object->flags & OBJF_ACTIVE);
    EXPECT_GE(h.object->vel[2], 0x8800);
    EXPECT_GT(h.object->vel[1], 0) << "away from the tackler";
    for (int i : {0, 1})
        EXPECT_GE(std::abs(h.spin[i]), 26);
    for (int i = 0; i < 400; i++)
        HELMET_tick(h.object);
    EXPECT_EQ(h.object->vel[0], 0);
    EXPECT_EQ(h.object->vel[2], 0);
    EXPECT_EQ(h.object->pos[2], 167772) << "it lies at 0.16 yard";
    HELMET_update();
    EXPECT_TRUE(h.flying) << "still on the turf during the dead ball";
    // Coming to rest does not give the helmet back. HELMET_update does that only once the pre-snap
    // flag is set, and then hides the object and clears the owner.
    PlayFlags |= PLAYFLAG_PRESNAP;
    HELMET_update();
    EXPECT_FALSE(h.flying);
    EXPECT_FALSE(h.object->flags & OBJF_ACTIVE);
    EXPECT_EQ(HELMET_owner(), nullptr);
}

TEST_F(Helmets, DuringAWrapUpTheHelmetFliesAtTheRelease) {
    // With the carrier held in a wrap-up, a successful draw only marks the helmet as pending.
    // HELMET_tick launches it once the body carries flag 0x1000000, so the tick has to run for a
    // pending helmet too.
    carrier->queue[0].code = STEP_WRAPCARRIER;
    ASSERT_TRUE(hituntilpop());
    const HelmetState& h = HELMET_state();
    EXPECT_TRUE(h.pending);
    EXPECT_FALSE(h.flying);
    HELMET_tick(h.object);
    EXPECT_FALSE(h.flying);
    carrier->body->flags |= 0x1000000;
    HELMET_tick(h.object);
    EXPECT_TRUE(h.flying);
    EXPECT_FALSE(h.pending);
}

TEST_F(Helmets, ReplayWordsRoundTripEveryFieldMirroredToo) {
    ASSERT_TRUE(hituntilpop());
    ObjRecord* object = HELMET_state().object;
    struct Case {
        double x, y, z;
        int16_t pitch, roll, yaw;
        bool mirror;
    } cases[] = {
        {3.5, -20.25, 2.0, 800, 1600, 24, false},
        {-25.0, 63.5, 0.1875, 4088, 0, 4000, false},
        {10.0, -63.0, 12.5, 8, 2048, 16, true},
        {-0.0625, 0.0625, 0.0, 2048, 3000, 2040, true},
    };
    // Places are multiples of a sixteenth of a yard and angles multiples of 8, so packing loses
    // nothing and the results can be compared exactly.
    for (const Case& c : cases) {
        object->pos[0] = Y(c.x);
        object->pos[1] = Y(c.y);
        object->pos[2] = Y(c.z);
        const int16_t angles[3] = {c.pitch, c.roll, c.yaw};
        const int32_t pos[3] = {Y(c.x), Y(c.y), Y(c.z)};
        HELMET_unpackreplay(angles, pos, true, 0, 4);
        // Filled beforehand with bits the packing must not touch. Slot 4 goes into the low four
        // bits of the last word, so 0xABCDE0 becomes 0xABCDE4.
        uint32_t words[3] = {0x80000000u, 0, 0xABCDE0u};
        HELMET_packreplay(words, c.mirror);
        EXPECT_EQ(words[0] & 0x80000000u, 0x80000000u) << "bit 31 of word 4 kept";
        EXPECT_EQ(words[2] & ~0xFu, 0xABCDE0u) << "word 6 beyond the slot kept";
        const HelmetReplay r = HELMET_readreplay(words);
        const int32_t sign = c.mirror ? -1 : 1;
        EXPECT_EQ(r.pos[0], sign * Y(c.x)) << c.x;
        EXPECT_EQ(r.pos[1], sign * Y(c.y)) << c.y;
        EXPECT_EQ(r.pos[2], Y(c.z)) << c.z;
        EXPECT_EQ(r.angles[0], c.pitch & ~7);
        EXPECT_EQ(r.angles[1], c.roll & ~7);
        // Mirroring turns the field half round: x and y change sign, height stays, and yaw shifts
        // by 2048 and wraps. A yaw of 16 becomes -2032, which the mask turns into 2064.
        EXPECT_EQ(r.angles[2], ((c.mirror ? c.yaw - 2048 : c.yaw) & 0xFFF) & ~7);
        EXPECT_TRUE(r.shown);
        EXPECT_EQ(r.side, 0);
        EXPECT_EQ(r.slot, 4);
    }
}

// A replay moves and turns the helmet frame by frame: afterwards the live helmet lies where and as
// it lay, on the turf again with its owner bare-headed; while the replay runs he wears it.
TEST_F(Helmets, AfterAReplayTheLiveHelmetLiesAsItLay) {
    ASSERT_TRUE(hituntilpop());
    const HelmetState& h = HELMET_state();
    for (int i = 0; i < 400; i++)
        HELMET_tick(h.object);
    // Copied out, because the replay calls below overwrite the live object and angles.
    const int32_t pos[3] = {h.object->pos[0], h.object->pos[1], h.object->pos[2]};
    const int16_t angle[3] = {h.angle[0], h.angle[1], h.angle[2]};
    HELMET_hideforreplay();
    EXPECT_FALSE(h.object->flags & OBJF_ACTIVE);
    // Wrapped to one turn like stored angles: 3500 + 800 gives 204.
    const int16_t replayed[3] = {int16_t((angle[0] + 800) & 0xFFF), int16_t((angle[1] + 1200) & 0xFFF),
                                 int16_t((angle[2] + 300) & 0xFFF)};
    const int32_t replaypos[3] = {pos[0] + Y(3), pos[1] - Y(5), Y(1.5)};
    HELMET_unpackreplay(replayed, replaypos, true, carrier->side, carrier->slot);
    EXPECT_EQ(h.object->pos[1], replaypos[1]);
    // The replay's last frame has the helmet hidden, so the final check for an active object
    // proves that HELMET_showafterreplay turned it on again.
    HELMET_unpackreplay(replayed, replaypos, false, carrier->side, carrier->slot);
    HELMET_showafterreplay();
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(h.object->pos[i], pos[i]) << i;
        EXPECT_EQ(h.angle[i], angle[i]) << i;
    }
    EXPECT_TRUE(h.object->flags & OBJF_ACTIVE);
    EXPECT_EQ(HELMET_owner(), carrier);
}

TEST_F(Helmets, OwnersReadFromAFileAreCheckedAndFreeingTwiceDoesNothing) {
    ASSERT_TRUE(hituntilpop());
    const int16_t angles[3] = {};
    const int32_t pos[3] = {0, 0, 167772};
    // Valid sides are 0 and 1, valid slots 0 to 10. One bad half discards the pair: side 0 with
    // slot 11 leaves both fields at 255, so a lookup cannot combine a good side with a stale slot.
    for (auto [side, slot] : {std::pair{2, 3}, std::pair{3, 15}, std::pair{0, 11}, std::pair{-1, 0}}) {
        HELMET_unpackreplay(angles, pos, true, side, slot);
        EXPECT_EQ(HELMET_state().ownerside, 255) << side << "," << slot;
        EXPECT_EQ(HELMET_state().ownerslot, 255) << side << "," << slot;
    }
    HELMET_unpackreplay(angles, pos, true, 1, 6);
    EXPECT_EQ(HELMET_owner(), tackler);
    // Saving also clears the current owner; restoring brings the same player back.
    HELMET_saveowner();
    EXPECT_EQ(HELMET_owner(), nullptr);
    HELMET_restoreowner();
    EXPECT_EQ(HELMET_owner(), tackler);
    HELMET_free();
    HELMET_free();
    EXPECT_EQ(HELMET_state().object, nullptr);
}

// ---------------------------------------------------------------------------------------------
// The sideline codes

TEST_F(Dressing, TheSidelineCodesWrapOrBounceABodyPastTwentyFiveYards) {
    // With the last argument true, a body heading out past the line is moved to 24.5 yards on the
    // opposite side. That is inside the field, so the second call finds nothing to do and the body
    // does not jump back and forth.
    PlayerRec* runner = addplayer(0, 5, Y(25.1), Y(10));
    runner->body->vel[0] = 0x20000;
    SIDE_sidelinebody(runner->body, runner, true);
    EXPECT_EQ(runner->body->pos[0], -Y(24.5));
    SIDE_sidelinebody(runner->body, runner, true);
    EXPECT_EQ(runner->body->pos[0], -Y(24.5)) << "inside the lines: untouched";
    runner->body->pos[0] = -Y(26);
    // Being outside is not enough to bounce: the speed must also point outwards. Otherwise a body
    // on its way back would be turned out again on the next call.
    runner->body->vel[0] = 0x20000;
    SIDE_sidelinebody(runner->body, runner, false);
    EXPECT_EQ(runner->body->vel[0], 0x20000) << "already coming back: untouched";
    runner->body->vel[0] = -0x20000;
    runner->queue[0].code = 7;
    SIDE_sidelinebody(runner->body, runner, false);
    EXPECT_GT(runner->body->vel[0], 0) << "sent back towards the field";
    EXPECT_NE(ASSIGN_current(runner), 7) << "his assignments cleared";
    // The negative of INT32_MIN does not fit an int32_t, so this call checks that turning the
    // speed gets through the extreme value without trapping.
    runner->body->vel[0] = INT32_MIN;
    runner->body->pos[0] = -Y(26);
    SIDE_sidelinebody(runner->body, runner, false);   // no overflow trap
    // A body with no player has no assignments to clear, so the null player must be accepted; only
    // the sign of its x speed changes.
    ObjRecord ballbody{};
    ballbody.pos[0] = Y(27);
    ballbody.vel[0] = 0x30000;
    ballbody.vel[2] = 5;
    SIDE_sidelinebody(&ballbody, nullptr, false);
    EXPECT_EQ(ballbody.vel[0], -0x30000);
    EXPECT_EQ(ballbody.vel[2], 5) << "the ball's x speed is only turned";
}

}  // namespace
