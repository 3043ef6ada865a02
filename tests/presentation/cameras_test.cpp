// The match cameras: the integrators, the mode switches and slots, the agreement check, the modes'
// destinations worked out by hand, the swing and the change of field direction, the telecast styles
// and the isolated camera, and the faults the record must survive.
#include "presentation/cameras.h"

#include <cmath>

#include "assign/defence.h"
#include "assign/playpanel.h"

#include "../match/bodies_fixture.h"
#include "camerasight.h"
#include "engine/fixmath.h"
#include "frontend/frontend.h"
#include "match/gamestart.h"
#include "menus/ingamemenus.h"
#include "messages.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "engine/projection.h"

#include <array>
#include <climits>
#include <string>
#include <vector>

namespace {

// Converts yards to the world's fixed point, which has 20 fraction bits, so one yard is 1048576
// and Y(0.5) is 524288. The cast truncates towards zero, so an inexact product can be one unit
// short. That is why comparisons against computed yards below use a tolerance, while values such
// as 12.875, which are exact in binary, are compared for equality.
constexpr int32_t Y(double yards) { return int32_t(yards * (1 << 20)); }

// The shared stage for the camera tests. SetUp builds memory, random numbers, the object pool, one
// view and an unslotted camera aimed at a target standing at (2, 10) yards. A test then picks a
// mode, moves the target and calls frame() to let ticks pass. The cameras, the ball and the game
// state are globals, so each test starts from the resets made here.
class Cameras : public BodiesTest {
protected:
    // Both cam and the cameras from makecamera() point at this record, so moving it between frames
    // is how a test makes the play move.
    ObjRecord target{};
    CameraRec cam{};
    ViewRec* view = nullptr;

    void SetUp() override {
        BodiesTest::SetUp();
        // Views need a larger arena than the bodies' fixture takes.
        RAND_shutdown();
        // The random numbers are shut down before the memory and started again after it. The same
        // nesting is kept wherever this file rebuilds the arena.
        MEM_shutdown();
        static const MemStartup startup = {0, 8u << 20, 1024, 8};
        MEM_init(&startup);
        RAND_init(10);
        startdisplay();
        view = createview(4, 11);
        setviewport(view, 640, 480);
        // The camera slots and the telecast styles outlive a single test, so they are reset before
        // the first camera is made.
        CAM_gamereset();
        CAM_setoverrideview(255);
        framecounter = 0;
        EntryModeWord = 0;
        MenuOpenFlag = 0;
        target = ObjRecord{};
        target.pos[0] = Y(2);
        target.pos[1] = Y(10);
        cam = makecamera(view);
        // The global main camera is cleared because the isolated camera and the change of
        // direction work on it; tests that need it fill it in again.
        maincamera = CameraRec{};
    }
    // Takes things down from the outside in: the isolated camera goes while the main camera and
    // the views still exist, then the views, then the object pool, and last the base fixture with
    // the memory underneath.
    void TearDown() override {
        ISOCAM_stop();
        CAM_gamereset();
        EntryModeWord = 0;
        framecounter = 0;
        killallviews();
        OBJ_shutdown();
        BodiesTest::TearDown();
    }
    // Builds the object pool and the view system on the current arena. It is separate from SetUp
    // because the allocation test tears the arena down and must build the same display again
    // before TearDown runs.
    static void startdisplay() {
        static ObjTypeTable types{};
        types.objectpoolsize = 8;
        types.listpoolsize = 4;
        types.rows[1] = ObjTypeRow{2, 16, nullptr, nullptr, nullptr, nullptr};   // the ball's body
        OBJ_init(&types);
        initviews();
    }
    // Returns a camera bound to a view and to the fixture's target, but in no slot. Game-wide
    // calls such as CAM_setalltype do not reach it until CAM_alloc or CAM_register has put it in
    // one.
    CameraRec makecamera(ViewRec* v) {
        CameraRec c{};
        c.view = v;
        CAM_settarget(&c, &target);
        return c;
    }
    // One frame of the view callback over the given ticks.
    static void frame(CameraRec* camera, int ticks = 2) {
        // The callback reads its elapsed time from the global frameticks and not from an argument,
        // so it is set on every call. Two ticks is the default frame, which makes 100 calls 200
        // ticks.
        frameticks = ticks;
        CAM_viewcallback(camera->view, camera);
    }
};

// ---------------------------------------------------------------------------------------------
// Integrators

TEST_F(Cameras, ThePositionApproachChasesSnapsAndLimits) {
    // Each row is one call. With a difference of 1000 and shifts 2 and 3, the velocity gains 1000
    // >> 3 = 125 and is limited to (1000 >> 2) + 1 = 251, so a start velocity of 900 comes out as
    // 251. In "passing it snaps" the limit is 101 against a distance of 100, so the step would
    // overshoot; the value lands on the target and the velocity is zeroed.
    struct Row {
        const char* name;
        int32_t current, velocity, target, velshift, accshift;
        int32_t nowcurrent, nowvelocity, arrived;
    } rows[] = {
        {"accelerates up", 0, 0, 1000, 2, 3, 125, 125, 0},
        {"accelerates down", 0, 0, -1000, 2, 3, -125, -125, 0},
        {"limited to diff >> vel + 1", 0, 900, 1000, 2, 3, 251, 251, 0},
        {"limited on the negative side", 0, -900, -1000, 2, 3, -251, -251, 0},
        {"reaching it snaps", 0, 0, 10, 0, 0, 10, 0, 1},
        {"passing it snaps", 0, 500, 100, 0, 3, 100, 0, 1},
        {"passing it from above snaps", 100, -500, 0, 0, 3, 0, 0, 1},
        {"already there", 7, 33, 7, 2, 3, 7, 0, 1},
    };
    for (const Row& r : rows) {
        int32_t current = r.current, velocity = r.velocity;
        int32_t arrived = CAM_approach(&current, &velocity, r.target, r.velshift, r.accshift);
        EXPECT_EQ(current, r.nowcurrent) << r.name;
        EXPECT_EQ(velocity, r.nowvelocity) << r.name;
        EXPECT_EQ(arrived, r.arrived) << r.name;
    }
}

TEST_F(Cameras, AnglesGoTheShortWayRound) {
    // Angles have 4096 units to the turn. From 4095 to 1 the short way is +2, while the plain
    // difference is -4094. Since 2 >> 5 is 0, the move of one unit also shows that a small
    // difference still makes progress and does not stall.
    int16_t angle = 4095, velocity = 0;
    EXPECT_EQ(CAM_approachangle(&angle, &velocity, 1, 4, 5), 0);
    EXPECT_EQ(angle, 0) << "through 0, not back through 2048";
    EXPECT_EQ(CAM_approachangle(&angle, &velocity, 1, 4, 5), 1);
    EXPECT_EQ(angle, 1);
    EXPECT_EQ(velocity, 0);
    // The plain difference is +3990, but going down through 0 is 106 units, so the velocity must
    // come out negative.
    angle = 10, velocity = 0;
    CAM_approachangle(&angle, &velocity, 4000, 4, 5);
    EXPECT_LT(velocity, 0) << "10 to 4000 turns down through 0";
}

TEST_F(Cameras, TheIntegratorClampsLiftsAndKeepsTheMinimumSpeed) {
    CAM_alloc(&cam);
    // Shifts of 20 reduce a distance of 10 yards to about ten units a tick, so a step made without
    // the minimum speed is easy to tell from one made with it.
    for (int i = 0; i < 3; i++) {
        cam.cposvel[i] = cam.cposacc[i] = 20;
        cam.cangvel[i] = cam.cangacc[i] = 4;
    }
    // Each axis tests something different: x has a destination outside the bounds, y has a long
    // way to go, and z has a destination under the one-yard floor. The height is expected to reach
    // the floor within this same call, although the shifts alone would allow a few units.
    cam.viewpos[0] = Y(3), cam.viewpos[1] = 0, cam.viewpos[2] = Y(5);
    cam.destpos[0] = Y(50), cam.destpos[1] = Y(10), cam.destpos[2] = Y(0.5);
    cam.viewvel[0] = 77;
    CAM_integrate(&cam);
    EXPECT_EQ(cam.destpos[0], Y(33)) << "x clamped into the bounds";
    EXPECT_EQ(cam.destpos[2], Y(1)) << "z lifted to 1 yard";
    EXPECT_EQ(cam.viewpos[2], Y(1));
    int32_t slow = cam.viewpos[1];
    EXPECT_LT(slow, 0x4000) << "with large shifts the camera creeps";
    // With the flag set the y axis moves exactly 0x4000 units, a 64th of a yard, in place of the
    // handful the shifts give.
    cam.flags |= CAMF_MINSPEED;
    CAM_integrate(&cam);
    EXPECT_EQ(cam.viewpos[1] - slow, 0x4000) << "the minimum speed";
    // An axis already at its destination stays, whatever its velocity.
    cam.viewpos[0] = cam.destpos[0];
    // The destination was clamped to 33 yards by the first call, so x now stands on it. The
    // leftover velocity of 999 must not push it off.
    cam.viewvel[0] = 999;
    CAM_integrate(&cam);
    EXPECT_EQ(cam.viewpos[0], Y(33));
}

TEST_F(Cameras, ACutBeyondTheBoundsLeavesTheCameraOnTheBound) {
    // A shot cut to a point past an end line (the ball 15 yards beyond it, the camera 10 further):
    // the camera must stand on the bound, not where the cut put it, inside the end stand.
    CAM_alloc(&cam);
    for (int i = 0; i < 3; i++)
        cam.cposvel[i] = cam.cposacc[i] = 4;
    // The bounds are stored as minimum x, maximum x, minimum y, maximum y. Both signs are tried
    // because the two ends of the field are clamped by different entries.
    cam.bounds[2] = -Y(79), cam.bounds[3] = Y(79);
    for (const int sign : {1, -1}) {
        SCOPED_TRACE(sign);
        const int32_t point[3] = {Y(17), sign * Y(85), Y(4)};
        CAM_setdest(&cam, point);
        // The cut copies the unclamped destination, 85 yards out, into the view position. The
        // clamp happens in the integrate call that follows, which therefore has to bring the view
        // position back to 79 as well as the destination.
        CAM_snaptodest(&cam);
        CAM_integrate(&cam);
        EXPECT_EQ(cam.destpos[1], sign * Y(79));
        EXPECT_EQ(cam.viewpos[1], sign * Y(79)) << "the cut left the camera past the bound";
        EXPECT_EQ(cam.viewpos[0], Y(17)) << "an axis inside the bounds is left alone";
    }
    // Not a cut: a camera easing towards a clamped destination is not moved onto it.
    cam.viewpos[1] = Y(60);
    const int32_t far[3] = {Y(17), Y(90), Y(4)};
    CAM_setdest(&cam, far);
    CAM_integrate(&cam);
    EXPECT_EQ(cam.destpos[1], Y(79));
    EXPECT_GT(cam.viewpos[1], Y(60));
    EXPECT_LT(cam.viewpos[1], Y(70)) << "an easing camera was put onto the bound";
}

TEST_F(Cameras, FarApartPointsDoNotOverflow) {
    CAM_alloc(&cam);
    // The bounds are opened to the full integer range so that clamping does not shorten the
    // distances under test. The gap on x and y is then 4294967285 units, which does not fit in 32
    // bits, so the difference has to be taken in a wider type.
    cam.bounds[0] = cam.bounds[2] = INT32_MIN;
    cam.bounds[1] = cam.bounds[3] = INT32_MAX;
    cam.viewpos[0] = INT32_MIN + 5, cam.viewpos[1] = INT32_MAX - 5, cam.viewpos[2] = Y(2);
    cam.destpos[0] = INT32_MAX - 5, cam.destpos[1] = INT32_MIN + 5, cam.destpos[2] = Y(2);
    target.pos[0] = INT32_MAX, target.pos[1] = INT32_MIN;
    // With zero shifts the velocity limit is the whole difference plus one, so one tick must
    // arrive exactly. A wrapped difference would send the camera the wrong way.
    for (int i = 0; i < 3; i++) cam.cposvel[i] = cam.cposacc[i] = 0;
    CAM_integrate(&cam);
    EXPECT_EQ(cam.viewpos[0], INT32_MAX - 5) << "one tick with no shifts arrives";
    EXPECT_EQ(cam.viewpos[1], INT32_MIN + 5);
    // The aiming, turning and orbiting steps are run on the same extreme values. Their exact
    // results are not checked; they have to come through without overflow and leave the camera at
    // or above the one-yard floor.
    CAM_aimat(&cam, false);
    cam.distance = INT32_MAX;
    cam.flags = CAMF_TURNING;
    cam.anglevel[2] = 10;
    cam.destangle[2] = 100;
    CAM_turnintegrate(&cam);
    cam.flags = CAMF_ORBIT;
    cam.misc0 = INT32_MAX;
    CAM_orbitintegrate(&cam);
    EXPECT_GE(cam.viewpos[2], Y(1));
}

// ---------------------------------------------------------------------------------------------
// Switches, slots and the agreement check

TEST_F(Cameras, ASmoothSwitchShowsTheOldPlaceAndRunsNoStepUntilItArrives) {
    CAM_alloc(&cam);
    CAM_setmode(&cam, 0, 0, 0);
    // The picture must not jump on a smooth switch, so the view position is remembered and
    // compared whole after the mode has changed.
    const int32_t before[3] = {cam.viewpos[0], cam.viewpos[1], cam.viewpos[2]};
    CAM_setmodesmooth(&cam, 0, 9, 0);
    EXPECT_EQ(std::vector<int32_t>(cam.viewpos, cam.viewpos + 3), std::vector<int32_t>(before, before + 3));
    EXPECT_TRUE(cam.flags & CAMF_GLIDING);
    EXPECT_EQ(cam.cposvel[0], 4);
    EXPECT_EQ(cam.cposacc[0], 6);
    const int32_t destination = cam.destpos[1];
    // The target moves during the glide. The destination was fixed at the switch and must stay
    // there, because a mode step would otherwise keep moving the point the glide is trying to
    // reach.
    target.pos[1] = Y(30);
    frame(&cam);
    EXPECT_EQ(cam.destpos[1], destination) << "no step while gliding";
    // The limit of 400 frames keeps a glide that never arrives from hanging the test; the check
    // after the loop then reports it.
    for (int i = 0; i < 400 && (cam.flags & CAMF_GLIDING); i++) frame(&cam);
    EXPECT_FALSE(cam.flags & CAMF_GLIDING) << "the glide ends when all six have arrived";
    frame(&cam);
    EXPECT_EQ(cam.destpos[1], Y(30) - Y(10)) << "then the blimp's step follows the target again";
}

TEST_F(Cameras, AThirdCameraIsMissedByGameWideOperations) {
    ViewRec* views[3] = {view, createview(5, 11), createview(6, 11)};
    // There are two camera slots. The first two allocations fill them, so the third camera works
    // on its own but is not reached by calls that walk the slots. The changes of kind, view and
    // mirroring below each check that.
    CameraRec cams[3];
    for (int i = 0; i < 3; i++) {
        cams[i] = makecamera(views[i]);
        CAM_alloc(&cams[i]);
        CAM_setmode(&cams[i], 0, 0, 0);
        cams[i].basemode = 0;
        cams[i].basetarget = &target;
    }
    CAM_setalltype(5);
    EXPECT_EQ(cams[0].viewkind, 5);
    EXPECT_EQ(cams[1].viewkind, 5);
    EXPECT_EQ(cams[2].viewkind, 0);
    ObjRecord other{};
    // The slotted camera is moved to a new mode and heading, while the third keeps its old mode
    // and its old target.
    CAM_setview(12, &other, 2);
    EXPECT_EQ(cams[1].mode, 6);
    EXPECT_EQ(cams[1].param, 3322);
    EXPECT_EQ(cams[2].mode, 0);
    EXPECT_EQ(cams[2].target, &target);
    CAM_flipcameras();
    EXPECT_TRUE(viewmirrored(views[0]));
    EXPECT_TRUE(viewmirrored(views[1]));
    EXPECT_FALSE(viewmirrored(views[2]));
    // Freed, a slot takes the third camera.
    CAM_free(&cams[1]);
    CAM_register(&cams[2]);
    EXPECT_EQ(CAM_slot(1), &cams[2]);
}

TEST_F(Cameras, ChoiceCodesPickModesAndParameters) {
    struct Row {
        // The choice code is not the mode number: code 5 gives mode 6, code 7 gives mode 8 and
        // code 10 gives mode 1. Each of these codes also records its mode as the base mode, to
        // which a camera can return.
        int16_t code, mode, param, basemode;
    } rows[] = {{0, 0, 0, 0}, {1, 1, 0, 1}, {2, 2, 3072, 2}, {5, 6, 3584, 6}, {6, 7, 1536, 7}, {7, 8, 3072, 8},
                {9, 9, 0, 9}, {10, 1, 0, 1}, {11, 10, 0, 10}, {12, 11, 0, 11}};
    for (const Row& r : rows) {
        CameraRec c = makecamera(view);
        // An impossible base mode and a set flag are planted first, so that the checks see real
        // writes and not values that were already right.
        c.basemode = -5;
        c.flags = CAMF_SCRIPTENDED;
        CAM_setmodeforphase(&c, r.code);
        EXPECT_EQ(c.mode, r.mode) << r.code;
        EXPECT_EQ(c.param, r.param) << r.code;
        EXPECT_EQ(c.basemode, r.basemode) << r.code;
        EXPECT_EQ(c.choice, r.code);
        EXPECT_FALSE(c.flags & CAMF_SCRIPTENDED);
    }
    // Code 13 keeps the base; above 13 only the choice changes.
    CameraRec c = makecamera(view);
    CAM_setmodeforphase(&c, 1);
    // Code 13 shows mode 2 with kind 12 but leaves the base mode at 1, so it acts as a temporary
    // view laid over the chosen one.
    CAM_setmodeforphase(&c, 13);
    EXPECT_EQ(c.mode, 2);
    EXPECT_EQ(c.viewkind, 12);
    EXPECT_EQ(c.basemode, 1);
    CameraRec before = c;
    c.flags |= CAMF_SCRIPTENDED;
    CAM_setmodeforphase(&c, 14);
    EXPECT_EQ(c.choice, 14);
    // The choice is put back and the flag cleared by hand so that the whole record can be compared
    // byte by byte. The comparison therefore does not say what code 14 does with that flag.
    c.choice = before.choice;
    c.flags &= uint16_t(~CAMF_SCRIPTENDED);
    EXPECT_EQ(std::memcmp(&c, &before, sizeof c), 0) << "code 14 changed more than the choice";
}

TEST_F(Cameras, TheAgreementCheckCountsFieldsNotPointersOrTheChoice) {
    CAM_setmode(&cam, 0, 0, 0);
    CameraRec other = cam;
    EXPECT_EQ(CAM_netcompare(&cam, &other), 0);
    other.choice = 9;
    other.target = nullptr;
    other.view = nullptr;
    EXPECT_EQ(CAM_netcompare(&cam, &other), 0) << "choice and pointers are not compared";
    TEST_collectmessages();
    TEST_clearmessages();
    // The tolerance for positions is 28.8 yards, which truncates to 0x1CCCCCC units. A difference
    // of one unit less is still near, and the single unit added further down reaches the limit and
    // counts.
    other.viewpos[0] += 0x1CCCCCB;
    EXPECT_EQ(CAM_netcompare(&cam, &other), 0) << "just under 28.8 yards is near";
    EXPECT_EQ(CAM_netcompare(&other, &cam), 0) << "either way round";
    other.destpos[1] -= 1;
    EXPECT_EQ(CAM_netcompare(&cam, &other), 0) << "a small difference below is near too";
    other.viewpos[0] += 1;
    EXPECT_EQ(CAM_netcompare(&cam, &other), 1) << "28.8 yards apart counts";
    EXPECT_EQ(CAM_netcompare(&other, &cam), 1);
    // Two comparisons have each found one difference by now, yet the count is 1, so it is not a
    // running sum over calls.
    EXPECT_EQ(CAM_netcomparelines(), 1);
    // Four more fields are changed: an angle by one unit, a working value, a bound and the value
    // field. Unlike positions, an angle has no such wide tolerance. With the position that already
    // differs this makes five.
    other.viewangle[2] ^= 1;
    other.misc2 = 5;
    other.bounds[3] = 0;
    other.value = 3;
    EXPECT_EQ(CAM_netcompare(&cam, &other), 5);
    bool named = false;
    // The message must begin with the fixed prefix and name the field that differs. The text
    // between them depends on the record, so it is not compared.
    for (const std::string& text : testmessages::texts)
        named |= text.rfind("CAM- DIFF: 0x", 0) == 0 && text.find(" viewangle!\n") != std::string::npos;
    EXPECT_TRUE(named);
    DBG_setsink(nullptr);
}

TEST_F(Cameras, AResetCameraRunsNothing) {
    CAM_alloc(&cam);
    CAM_setmode(&cam, 0, 0, 0);
    CAM_reset(&cam);
    // frame() hands camera->view to the callback, so the reset camera is given its view again
    // before it is stepped.
    cam.view = view;
    CameraRec before = cam;
    CAM_step(&cam);
    frame(&cam);
    CAM_setalltype(3);
    before.viewkind = 3;
    before.mode = cam.basemode;
    // The mode is forced to -1 before the flip, so that mirroring is tried on a camera that holds
    // a slot but has no mode to place it.
    cam.mode = -1;
    before.mode = -1;
    CAM_flipcameras();
    cam.view = before.view;
    EXPECT_EQ(std::memcmp(cam.viewpos, before.viewpos, sizeof cam.viewpos), 0);
    EXPECT_EQ(std::memcmp(cam.destpos, before.destpos, sizeof cam.destpos), 0);
    CAM_free(&cam);
}

// ---------------------------------------------------------------------------------------------
// Modes

TEST_F(Cameras, ModesPlaceTheCameraForAFixedTarget) {
    // The target stands at (2, 10), and most rows place the camera straight behind it at 10 minus
    // the mode's distance. The kind selects the distance, height and pitch within a mode: mode 0
    // stands 12.875 yards back for kind 0 and 19 for kind 3. The angled row turns by an eighth, so
    // 27 yards split into about 19.09 on each axis, and an eighth of the distance is added to y.
    // The overhead row ignores the target's x.
    struct Row {
        const char* name;
        int16_t mode, param, kind;
        double x, y, z;       // yards
        int16_t pitch, yaw;
        double tolerance;
    } rows[] = {
        {"follow", 0, 0, 0, 2, 10 - 12.875, 5.25, 1260, 0, 0},
        {"follow at the snap", 0, 0, 2, 2, 10 - 12.875, 5.25, 1260, 0, 0},
        {"follow, pass play", 0, 0, 3, 2, 10 - 19, 8.25, 1160, 0, 0},
        {"classic", 1, 0, 0, 2, 10 - 18.5, 8.375, 1266, 0, 0},
        {"zoom", 3, 0, 0, 2, 10 - 7.75, 4, 1208, 0, 0},
        {"low", 4, 0, 0, 2, 10 - 11, 7, 1376, 0, 0},
        {"blimp", 9, 0, 0, 2, 10 - 10, 30.5, 1792, 0, 0},
        {"plain", 11, 0, 0, 2, 10 - 17, 6.875, 1266, 0, 0},
        {"angled", 6, 3584, 0, 2 + 27 * 0.70710678, 10 - 27 * 0.70710678 + 27.0 / 8, 10.875, 1248, 3584, 0.001},
        {"raised", 16, 0, 0, 2, 10 - 12 + 1.5, 8.9375, 1430, 0, 0},
        {"overhead", 15, 0, 0, 0, 10, 12.5, 1080, 0, 0},
    };
    for (const Row& r : rows) {
        CameraRec c = makecamera(view);
        c.viewkind = r.kind;
        CAM_setmode(&c, 0, r.mode, r.param);
        // 256 units, about a 4000th of a yard, covers the truncation in Y(); the angled row gets
        // more for its sine and cosine. Heights and angles come straight from the mode and must
        // match exactly.
        EXPECT_NEAR(c.destpos[0], Y(r.x), Y(r.tolerance) + 256) << r.name;
        EXPECT_NEAR(c.destpos[1], Y(r.y), Y(r.tolerance) + 256) << r.name;
        EXPECT_EQ(c.destpos[2], Y(r.z)) << r.name;
        EXPECT_EQ(c.destangle[0], r.pitch) << r.name;
        EXPECT_EQ(c.destangle[2], r.yaw) << r.name;
        EXPECT_EQ(c.viewpos[1], c.destpos[1]) << r.name << ": a hard switch cuts";
    }
    // The sideline camera stands off the +x touchline looking across, ahead by distance / 11.
    CameraRec c = makecamera(view);
    CAM_setmode(&c, 0, 2, 3072);
    // The distance here is 26 yards, so x is 2 + 26 = 28 and y is 10 + 26 / 11, about 12.36. The
    // pitch is checked only for being a multiple of 8.
    EXPECT_NEAR(c.destpos[0], Y(2 + 26), Y(0.001));
    EXPECT_NEAR(c.destpos[1], Y(10 + 26.0 / 11), Y(0.001));
    EXPECT_EQ(c.destangle[2], 3072);
    EXPECT_EQ(c.destangle[0] % 8, 0);
}

TEST_F(Cameras, TheRowTablesHoldTheirYardsExactly) {
    // 13500416 is 12.875 yards times 1048576. The exact number is written out so that a table
    // entry altered by rounding shows up here and not as a small drift in the picture.
    EXPECT_EQ(CAM_row(0, 0)->distance, 13500416);
    EXPECT_EQ(CAM_row(8, 3)->height, CAM_row(2, 3)->height) << "mode 8 reads mode 2's table";
    EXPECT_EQ(CAM_row(7, 5), CAM_row(6, 5));
    // Kind 7 has the same distance, height and pitch in each mode that owns a table. Modes without
    // one, and a kind of 17, give a null pointer, which a caller has to test before reading a row.
    for (int mode : {0, 1, 2, 3, 4, 6, 7, 8, 9, 11, 16}) {
        const CamRow* row = CAM_row(mode, 7);
        ASSERT_NE(row, nullptr) << mode;
        EXPECT_EQ(row->distance, Y(5.5)) << mode;
        EXPECT_EQ(row->height, Y(4.75)) << mode;
        EXPECT_EQ(row->pitch, 1360) << mode;
    }
    for (int mode : {5, 10, 12, 13, 14, 15, 17, 18, -1, 19}) EXPECT_EQ(CAM_row(mode, 0), nullptr) << mode;
    EXPECT_EQ(CAM_row(0, 17), nullptr);
}

TEST_F(Cameras, MirroringTurnsTheHeadingNotTheSideOfThePlay) {
    mirrorview(view);
    CameraRec c = makecamera(view);
    CAM_setmode(&c, 0, 0, 0);
    // Half a turn is 2048 units. Mirroring turns the heading round but leaves the position at 10 -
    // 12.875 = -2.875 yards, because positions stay in the match's own frame.
    EXPECT_EQ(c.destangle[2], 2048);
    EXPECT_EQ(c.destpos[1], Y(10) - Y(12.875)) << "behind the offence in the match's own frame";
    CameraRec plain = makecamera(view);
    CAM_setmode(&plain, 0, 11, 0);
    EXPECT_EQ(plain.destpos[1], Y(10) - Y(17));
}

TEST_F(Cameras, TheFollowCameraFacesBackForAKickoffAndTurnsRoundAfter) {
    CAM_alloc(&cam);
    CAM_setmode(&cam, 0, 0, 0);
    cam.basemode = 0;
    frame(&cam);
    // Changing the kind alone triggers the new placement: the next step sees the change, so a
    // frame has to run before anything moves.
    CAM_setalltype(4);
    frame(&cam);
    EXPECT_EQ(cam.viewangle[2], 2048) << "entering kind 4 faces back at once";
    EXPECT_EQ(cam.cposvel[1], 0) << "and cuts";
    EXPECT_EQ(cam.destpos[1], Y(10) + Y(20)) << "in front of the play";
    EXPECT_EQ(cam.destangle[0], 1024);
    CAM_setalltype(0);
    // A frame of zero ticks lets the step notice the change of kind and start the turn without
    // using any of it, so the frames counted below cover the whole turn.
    frame(&cam, 0);
    EXPECT_TRUE(cam.flags & CAMF_TURNING);
    // The turn is paced at -2048 >> 5 = -64 units a tick. It takes 32 ticks to cover 2048, which
    // is 16 frames of two ticks.
    EXPECT_EQ(cam.anglevel[2], (0 - 2048) >> 5);
    int frames = 0;
    for (; frames < 200 && (cam.flags & CAMF_TURNING); frames++) frame(&cam);
    EXPECT_EQ(frames, 16) << "32 ticks paced turn";
    EXPECT_EQ(cam.viewangle[2], 0);
}

TEST_F(Cameras, AReleasedSwingReturnsAndDropsToKindZero) {
    CAM_alloc(&cam);
    cam.basemode = 0;
    cam.basetarget = &target;
    CAM_setmode(&cam, 0, 0, 0);
    CAM_setalltype(10);
    cam.misc0 = 0;
    cam.misc1 = 0;
    // The swing is left with an offset of -100 and no push. It comes back by 17 units a tick, 34 a
    // frame, after a first frame that leaves it alone: -100, -66, -32. The next step would pass
    // zero, so it stops there, and that same frame drops the kind to 0 and ends the loop.
    cam.misc2 = -100;
    std::vector<int32_t> offsets;
    for (int i = 0; i < 6 && cam.viewkind == 10; i++) {
        frame(&cam);
        offsets.push_back(cam.misc2);
    }
    EXPECT_EQ(offsets, (std::vector<int32_t>{-100, -66, -32, 0}));
    EXPECT_EQ(cam.viewkind, 0);
}

TEST_F(Cameras, TheUserCameraWithoutARecordActsAsTheClassic) {
    // For these three kinds the user camera has no record of its own, so its destination and
    // angles must equal those of the classic camera byte for byte.
    for (int16_t kind : {4, 7, 12}) {
        CameraRec user = makecamera(view), classic = makecamera(view);
        user.viewkind = classic.viewkind = kind;
        CAM_setmode(&user, 0, 10, 0);
        CAM_setmode(&classic, 0, 1, 0);
        EXPECT_EQ(std::memcmp(user.destpos, classic.destpos, sizeof user.destpos), 0) << kind;
        EXPECT_EQ(std::memcmp(user.destangle, classic.destangle, sizeof user.destangle), 0) << kind;
    }
    // With a record (kind 0: record 0) the camera takes its distance, height and pitch.
    const uint8_t record[12] = {0, 0, 0x40, 0, 0, 0, 0x30, 0, 0x00, 0x05, 0, 0};   // 4 yd, 3 yd, 1280, 0
    std::memcpy(usersettings + USERCAM_OFFSET, record, sizeof record);
    CameraRec user = makecamera(view);
    CAM_setmode(&user, 0, 10, 0);
    EXPECT_NEAR(user.destpos[1], Y(10) - Y(4), 64);
    EXPECT_EQ(user.destpos[2], Y(3));
    EXPECT_EQ(user.destangle[0], 1280);
}

TEST_F(Cameras, AChangeOfDirectionSwingsTheCameraRoundToTheNewSide) {
    ball.spoty = Y(10);
    maincamera = makecamera(view);
    CAM_settarget(&maincamera, nullptr);   // the ball (its spot while it has no body)
    CAM_alloc(&maincamera);
    CAM_setmode(&maincamera, 0, 0, 0);
    maincamera.basemode = 0;
    // The flip mirrors the world around a camera that has not yet turned: the spot goes from 10 to
    // -10 and the camera from -2.875 to 2.875, so the two keep their relation and the picture does
    // not jump.
    CAM_flipandwait();
    EXPECT_TRUE(CAM_fieldflipped());
    EXPECT_TRUE(viewmirrored(view));
    EXPECT_EQ(ball.spoty, -Y(10));
    EXPECT_EQ(maincamera.viewpos[1], -(Y(10) - Y(12.875))) << "the camera mirrored with the field";
    // Ending the flip starts the turn. The camera is still on the old side at this point, and the
    // frames below carry it round to face 2048.
    EXPECT_EQ(CAM_unflip(0), 0);
    EXPECT_FALSE(CAM_fieldflipped());
    EXPECT_TRUE(maincamera.flags & CAMF_TURNING);
    EXPECT_NE(maincamera.anglevel[2], 0);
    for (int i = 0; i < 100 && (maincamera.flags & CAMF_TURNING); i++) frame(&maincamera);
    EXPECT_EQ(maincamera.viewangle[2], 2048);
    // The turn finishes before the position has settled, so more frames are run until the camera
    // stands at exactly -10 - 12.875 = -22.875 yards.
    for (int i = 0; i < 200; i++) frame(&maincamera);
    EXPECT_EQ(maincamera.viewpos[1], -Y(10) - Y(12.875)) << "behind the new direction of play";
    CAM_free(&maincamera);
}

TEST_F(Cameras, TheTrackCameraTakesZeroDivisorsAsOne) {
    CameraRec c = makecamera(view);
    c.MiscLVect1[0] = Y(20), c.MiscLVect1[1] = 0, c.MiscLVect1[2] = Y(3);
    c.misc0 = Y(1);
    // Both divisors are zero on purpose. Used as they are they would divide by zero; taken as one
    // they let the camera follow the target at the full difference.
    c.misc1 = 0;
    c.misc2 = 0;
    CAM_setmode(&c, 0, 14, 0);
    EXPECT_TRUE(c.flags & CAMF_TRACKING);
    EXPECT_EQ(c.viewpos[0], Y(20));
    target.pos[1] = Y(40);
    frame(&c);
    EXPECT_GT(c.viewpos[1], 0) << "beyond misc0 it follows by difference / 256 x 256";
    EXPECT_LE(c.viewpos[1], Y(40));
}

// ---------------------------------------------------------------------------------------------
// Shot scripts

std::vector<uint8_t> shot(std::initializer_list<std::array<int32_t, 3>> steps, int32_t x = 0) {
    std::vector<uint8_t> out(24, 0);
    std::memcpy(out.data(), &x, 4);
    out[16] = 0x00, out[17] = 0x04;   // pitch 1024
    for (const auto& s : steps) {
        out.push_back(uint8_t(s[0]));
        out.push_back(uint8_t(s[1]));
        out.push_back(uint8_t(s[2] & 0xFF));
        out.push_back(uint8_t((s[2] >> 8) & 0xFF));
    }
    return out;
}

TEST_F(Cameras, AShotScriptRunsItsStepsAndEnds) {
    std::vector<uint8_t> record = shot({{2, 0, 4096}, {2, 5, 300}, {1, 1, 8}, {5, 7, 0}}, Y(7));
    // The size is the only thing that tells how far the script may be read. With the last step cut
    // off no end step is found, and 20 bytes do not even hold the header, so both are refused
    // before the camera is used.
    EXPECT_FALSE(CAM_placeshot(&cam, record.data(), 24 + 3 * 4)) << "no end step inside the size";
    EXPECT_FALSE(CAM_placeshot(&cam, record.data(), 20));
    CAM_alloc(&cam);
    ASSERT_TRUE(CAM_placeshot(&cam, record.data(), uint32_t(record.size())));
    EXPECT_EQ(cam.viewpos[0], Y(7));
    EXPECT_TRUE(cam.flags & CAMF_FROZEN);
    // No ticks are pending when the mode starts, so the first frame is tick 0 and xs can be
    // indexed by tick.
    frameticks = 0;
    CAM_setmode(&cam, 0, CAMMODE_FLYOVER, 0);
    std::vector<int32_t> xs;
    for (int tick = 0; tick < 300 && !(cam.flags & CAMF_SCRIPTENDED); tick++) {
        frame(&cam, 1);
        xs.push_back(cam.viewpos[0]);
    }
    ASSERT_GE(xs.size(), 3u);
    EXPECT_EQ(xs[1], Y(7)) << "tick 1: nothing due";
    // Operation 0 adds to x. 4096 << 8 is 1048576, one yard, so x goes from 7 to 8 yards; the
    // heading step carries the same time and runs in the same tick.
    EXPECT_EQ(xs[2], Y(7) + 4096 * 256) << "tick 2 adds value << 8";
    EXPECT_EQ(cam.viewangle[2], 300);
    // Step times are one byte. The third step has time 1, earlier than the 2 before it, so it
    // waits for tick 257. The end step at time 5 then falls on tick 261, the 262nd frame counted
    // from 0.
    EXPECT_EQ(xs.size(), 256u + 5 + 1) << "an earlier time waits for the next block of 256 ticks";
    EXPECT_EQ(cam.viewpos[1], 8 * 256);
    EXPECT_FALSE(cam.flags & CAMF_FROZEN) << "an ended script lets the match go on";
}

// ---------------------------------------------------------------------------------------------
// Telecast styles

enum { SIDELINE = 0, BALLFLIGHT = 1, CIRCLING = 3, FIXED = 4 };

// Puts a slotted camera on choice 7, which gives mode 8, the mode that changes its style by
// itself. Second down and a line to gain at 10 yards are the game state the styles are scored and
// placed from.
class Styles : public Cameras {
protected:
    void SetUp() override {
        Cameras::SetUp();
        CAM_alloc(&cam);
        CAM_setmodeforphase(&cam, 7);
        gamestate.down = 2;
        gamestate.linetogain = Y(10);
    }
    // Puts a pass in the air towards (3, 30) yards. The ball-flight style then wins a check unless
    // something holds or forces another one.
    void passinflight() {
        ball.state = BALL_FORWARDPASS;
        ball.targetx = Y(3);
        ball.targety = Y(30);
    }
    // Sets the clock to the given tick and lets the style be decided once. Tests can leap over
    // hundreds of ticks this way, because the hold is measured from the clock and not from the
    // number of calls.
    int32_t styleafter(uint32_t tick) {
        framecounter = tick;
        CAM_autostyle(&cam);
        return CAM_currentstyle();
    }
};

TEST_F(Styles, AStyleHoldsFor241TicksAndAMirrorChangeAddsAnother241) {
    CAM_resetstyles();
    passinflight();   // the ball-flight style scores 0: it wins at the first check
    EXPECT_EQ(styleafter(0), SIDELINE) << "the first of the table to begin with";
    EXPECT_EQ(styleafter(240), SIDELINE);
    EXPECT_EQ(styleafter(241), BALLFLIGHT);
    EXPECT_EQ(CAM_stylestart(), 241u);
    ball.state = BALL_DEAD;
    ball.targetx = BALL_NOTARGET;
    // The mirror change arrives at tick 300, while the style that began at 241 is held. Its start
    // moves on by 241 to 482, and not to the current tick, so the next check comes at 482 + 241 =
    // 723.
    mirrorview(view);
    EXPECT_EQ(styleafter(300), BALLFLIGHT);
    EXPECT_EQ(CAM_stylestart(), 482u) << "a mirror change extends the style";
    EXPECT_EQ(styleafter(722), BALLFLIGHT);
    EXPECT_EQ(styleafter(723), SIDELINE);
    CAM_holdstyle();
    EXPECT_EQ(CAM_stylestart(), 723u + 241u);
}

TEST_F(Styles, TheCirclingCutComesOnAboutHalfTheChecksFromItsOwnStream) {
    struct Row {
        const char* name;
        // At an even chance 400 checks give about 200 circling cuts with a standard deviation of
        // 10. The band from 140 to 260 lies six deviations to each side, wide enough not to fail
        // by luck. First down and kickoff must give none.
        int16_t down;
        int lo, hi;   // circling cuts out of 400 checks
    } rows[] = {{"second down", 2, 140, 260}, {"first down", 1, 0, 0}, {"kickoff", DOWN_KICKOFF, 0, 0}};
    cam.viewkind = 1;
    for (const Row& r : rows) {
        gamestate.down = r.down;
        uint32_t stream0 = RAND_drawcount();
        int circling = 0;
        for (int i = 0; i < 400; i++) {
            CAM_resetstyles();
            styleafter(0);
            circling += styleafter(241) == CIRCLING;
        }
        EXPECT_GE(circling, r.lo) << r.name;
        EXPECT_LE(circling, r.hi) << r.name;
        // The match draws from stream 0, so a presentation draw taken from it would change the
        // play that follows. The draw count must be the same before and after.
        EXPECT_EQ(RAND_drawcount(), stream0) << r.name << ": stream 0 untouched";
    }
}

TEST_F(Styles, TheCirclingShotHoldsWhileTheOffenceStandsSetAndShowsTheLivePlay) {
    // A circling cut (drawn until one comes), then the offence stands set for 300 ticks and snaps.
    cam.viewkind = 1;
    uint32_t tick = 0;
    // The circling style comes by chance, so fresh checks are made until one picks it. At about
    // one in two, 64 tries are as good as certain, and the assertion below stops the test if they
    // all miss.
    for (int i = 0; i < 64 && CAM_currentstyle() != CIRCLING; i++) {
        CAM_resetstyles();
        styleafter(0);
        tick = 241;
        styleafter(tick);
    }
    ASSERT_EQ(CAM_currentstyle(), CIRCLING);
    cam.viewkind = 16;
    passinflight();   // the ball-flight style would win any check
    // While the offence is set, each call moves the start of the hold up to the current tick.
    // After 300 ticks the start is tick + 300, and the style can next change 241 ticks after that.
    sidestate[offenceside & 1] = SIDESTATE_SET;
    for (uint32_t t = tick + 2; t <= tick + 300; t += 2)
        EXPECT_EQ(styleafter(t), CIRCLING) << "held at " << t;
    const uint32_t snap = tick + 300;
    EXPECT_EQ(CAM_stylestart(), snap) << "one hold from the last tick set, not 241 more on every tick";
    PlayFlags = PLAYFLAG_BALLLIVE;   // the offence stays set through the live play
    cam.viewkind = 3;
    // The hold runs on, but the picture follows the pass in the air: the ball-flight shot, cut to.
    EXPECT_EQ(styleafter(snap + 2), CIRCLING);
    // The pass target is (3, 30), so the ball-flight shot stands at (10, 38) and 4 yards up,
    // although the current style still reads as circling.
    EXPECT_EQ(cam.destpos[0], ball.targetx + Y(7));
    EXPECT_EQ(cam.destpos[1], ball.targety + Y(8));
    EXPECT_EQ(cam.destpos[2], Y(4));
    EXPECT_EQ(cam.viewpos[1], cam.destpos[1]) << "a cut";
    // Without a pass in the air the sideline shot: 17 yards out from the target's x (2), at the
    // first-down line.
    ball.state = 0;
    EXPECT_EQ(styleafter(snap + 4), CIRCLING);
    // The mask clears the lowest 16 bits and bit 17 of the destination. Whole yards have their low
    // 20 bits clear, so 19 yards and the line at 10 come through unchanged.
    EXPECT_EQ(cam.destpos[0], Y(19) & ~0x2FFFF);
    EXPECT_EQ(cam.destpos[1], gamestate.linetogain & ~0x2FFFF);
    passinflight();
    EXPECT_EQ(styleafter(snap + 240), CIRCLING);
    EXPECT_EQ(styleafter(snap + 241), BALLFLIGHT);
    // The play flags and side states are globals, so they are put back for the tests that follow.
    PlayFlags = 0;
    sidestate[offenceside & 1] = SIDESTATE_CALLED;
}

TEST_F(Styles, KickKindsForceTheFixedStyleAndTheOfficialsKindsBypass) {
    for (int16_t kind : {4, 8, 9}) {
        CAM_resetstyles();
        passinflight();
        cam.viewkind = kind;
        styleafter(0);
        EXPECT_EQ(styleafter(241), FIXED) << kind << ": a ball-flight score of 0 cannot displace it";
    }
    // A high kickoff ball: the fixed shot rides with it.
    cam.viewkind = 4;
    target.pos[2] = Y(6);
    // With the ball 6 yards up, the fixed shot stands 2 yards above it, at 8, and 3 yards beyond
    // it in y.
    styleafter(600);
    EXPECT_EQ(cam.viewpos[2], Y(8));
    EXPECT_EQ(cam.viewpos[1], target.pos[1] + Y(3));
    for (int16_t kind : {13, 14, 15}) {
        CAM_resetstyles();
        cam.viewkind = kind;
        styleafter(1000);
        // For these three kinds no style is chosen at all: the current style reads -1 and the
        // follow camera places the shot.
        EXPECT_EQ(CAM_currentstyle(), -1) << kind;
        if (kind == 15)
            EXPECT_EQ(cam.destangle[2], 400) << "the follow camera's injury-cart heading";
        else
            EXPECT_EQ(cam.destpos[1], target.pos[1] - CAM_row(0, kind)->distance) << kind << ": the follow camera";
    }
}

// ---------------------------------------------------------------------------------------------
// Isolated camera

class IsoCam : public Cameras {
protected:
    PlayerRec* scorer = nullptr;
    void SetUp() override {
        Cameras::SetUp();
        scorer = addplayer(0, 3, Y(4), Y(20));
        maincamera = makecamera(view);
        CAM_alloc(&maincamera);
        CAM_setmodeforphase(&maincamera, 0);
        maincamera.flags = 0;
        CAM_step(&maincamera);
    }
};

TEST_F(IsoCam, TwoStartsKeepOneRecordAndAStopFreesIt) {
    // The largest free block is measured before the first start. It returns to the same size only
    // when every record has been freed and the gaps have joined up, so a record left behind by the
    // second start would show here.
    int32_t largest = MEM_largestfree(0);
    ISOCAM_start(scorer, 2);
    IsoCamRec* first = ISOCAM_record();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ISOCAM_getkind(), 2);
    EXPECT_EQ(ISOCAM_gettarget(), scorer->body);
    EXPECT_EQ(first->camera.mode, CAMMODE_ISOLATED);
    EXPECT_TRUE(first->camera.flags & CAMF_ORBIT);
    EXPECT_EQ(first->camera.destpos[2], Y(1.5));
    ISOCAM_start(scorer, 3);
    EXPECT_EQ(ISOCAM_getkind(), 3);
    ISOCAM_stop();
    EXPECT_EQ(ISOCAM_record(), nullptr);
    EXPECT_EQ(ISOCAM_getkind(), 0);
    EXPECT_EQ(MEM_largestfree(0), largest) << "both records went back";
    ISOCAM_stop();   // without one: only the scenery
    EXPECT_EQ(ISOCAM_record(), nullptr);
}

TEST_F(IsoCam, DemoGamesSkipKickShotsAndShotsRightAfterACut) {
    // The clock is set with the styles freshly reset, so the tick is also the time since the last
    // cut. In a demo a shot needs more than 120 ticks, and kind 6 is refused even at 500. The
    // other entry mode allows both.
    struct Row {
        const char* name;
        uint16_t entry;
        int32_t kind;
        uint32_t tick;   // with the style started at 0
        bool starts;
    } rows[] = {{"demo kick result", ENTRYMODE_DEMO, 6, 500, false},
                {"demo, 120 ticks after a cut", ENTRYMODE_DEMO, 2, 120, false},
                {"demo, 121 ticks after a cut", ENTRYMODE_DEMO, 2, 121, true},
                {"exhibition kick result", 2, 6, 500, true},
                {"exhibition right after a cut", 2, 2, 10, true}};
    for (const Row& r : rows) {
        EntryModeWord = r.entry;
        CAM_resetstyles();
        framecounter = r.tick;
        ISOCAM_start(scorer, r.kind);
        EXPECT_EQ(ISOCAM_record() != nullptr, r.starts) << r.name;
        ISOCAM_stop();
    }
}

TEST_F(IsoCam, AfterAStopTheMainCameraIsCutToWhereItsModePlacesIt) {
    ISOCAM_start(scorer, 5);
    ASSERT_NE(ISOCAM_record(), nullptr);
    CameraRec* iso = &ISOCAM_record()->camera;
    EXPECT_FALSE(iso->flags & CAMF_ORBIT) << "kind 5 is a still shot";
    EXPECT_EQ(iso->viewpos[2], Y(1.5));
    // The target moves while the isolated camera is showing. The main camera must return to the
    // new place, -30 - 12.875 = -42.875 yards, at once and without gliding or turning across the
    // gap.
    target.pos[1] = Y(-30);
    maincamera.flags |= CAMF_GLIDING | CAMF_TURNING;
    ISOCAM_stop();
    EXPECT_EQ(maincamera.viewpos[1], Y(-30) - Y(12.875));
    EXPECT_EQ(maincamera.viewpos[0], target.pos[0]);
    EXPECT_FALSE(maincamera.flags & (CAMF_GLIDING | CAMF_TURNING));
}

TEST_F(IsoCam, OrbitShotsCircleAndKeepTheirRadius) {
    framecounter = 1000;
    ISOCAM_start(scorer, 7);
    ASSERT_NE(ISOCAM_record(), nullptr);
    CameraRec* iso = &ISOCAM_record()->camera;
    // Runs 600 ticks so that slow drift in the radius would have time to build up.
    for (int i = 0; i < 300; i++) frame(iso);
    EXPECT_GE(iso->misc0, Y(4));
    EXPECT_LE(iso->misc0, Y(7));
    int32_t d[2] = {iso->viewpos[0] - scorer->body->pos[0], iso->viewpos[1] - scorer->body->pos[1]};
    // This measures the distance on the ground, which cannot exceed the radius of the sphere,
    // whatever the camera's height. The extra tenth of a yard allows for fixed-point rounding.
    EXPECT_LE(PHYS_veclen(d), Y(7.1)) << "the camera stays on its sphere round the player";
    EXPECT_GE(iso->viewpos[2], Y(1));
}

TEST_F(IsoCam, AStartThatCannotAllocateLeavesTheMainCameraAsItWas) {
    CameraRec before = maincamera;
    // The display, the random numbers and then the memory are taken down in the reverse of the
    // order they were started in, so that the start below finds no arena to allocate from.
    killallviews();
    OBJ_shutdown();
    RAND_shutdown();
    MEM_shutdown();
    ISOCAM_start(scorer, 2);
    EXPECT_EQ(ISOCAM_record(), nullptr);
    EXPECT_EQ(std::memcmp(&before, &maincamera, sizeof before), 0);
    // The arena and the display are built again because TearDown shuts them down once more.
    static const MemStartup startup = {0, 8u << 20, 1024, 8};
    MEM_init(&startup);
    RAND_init(10);
    startdisplay();
}

// ---------------------------------------------------------------------------------------------
// Following a long pass

// Each flight from a spot 20 yards short of midfield, as the ball's flight sets the view kind: with
// the standard camera kind 5 from a third of the flight on (half the ticks still left), with the
// others kind 6 for a target over 15 yards downfield, else 5, from the throw. The high lob rises
// well above the follow cameras; the pass out wide lands on the ground beside the sideline, where
// the press box camera stands against its bounds.
TEST_F(Cameras, TheBallStaysInFrameThroughALongPass) {
    setviewheightfrac(view, 600);
    struct Row {
        // Choices marked true are checked on every frame of the flight, the others at the throw
        // and the catch. The nine choices run through three flights, plain and mirrored, which
        // makes 54 runs.
        int16_t choice;
        bool everyframe;   // else at the throw and the catch
    } rows[] = {{0, true}, {1, true}, {3, true}, {9, true}, {2, false}, {5, false},
                {7, false}, {8, false}, {10, false}};
    struct Flight {
        const char* name;
        double across, deep, apex, landing;   // yards; the ball leaves the hand 2 yards up
        int ticks;
    } flights[] = {{"a long pass", 8, 40, 6, 2, 120},
                   {"a high lob", -2, 36, 9, 1.5, 140},
                   {"a pass out wide that lands", -20, 30, 5, 0, 110}};
    for (const Flight& f : flights)
    for (const Row& r : rows) {
        for (bool mirrored : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + ", choice " + std::to_string(r.choice) + (mirrored ? ", mirrored" : ""));
            if (mirrored)
                mirrorview(view);
            else
                unmirrorview(view);
            // The camera slots, the ball and the game state are started afresh for each run, since
            // 54 runs share one fixture.
            CAM_gamereset();
            ball = BallRec{};
            ball.targetx = BALL_NOTARGET;
            ball.spotx = Y(-5);
            ball.spoty = Y(-20);
            gamestate.down = 2;
            gamestate.linetogain = Y(-10);
            PlayFlags = 0;
            ObjRecord* body = OBJ_createunlinked(1, nullptr);
            ASSERT_NE(body, nullptr);
            ball.body = OBJ_handle(body);
            // This hides the fixture's target inside the loop: the camera follows a pooled body
            // here, since the ball refers to its body by handle. makecamera() still aims at the
            // fixture's record, so the target is set again below.
            ObjRecord& target = *body;
            target.pos[0] = ball.spotx;
            target.pos[1] = ball.spoty;
            target.pos[2] = 0;
            cam = makecamera(view);
            CAM_settarget(&cam, body);
            CAM_alloc(&cam);
            framecounter = 0;
            CAM_setmodeforphase(&cam, r.choice);
            CAM_setalltype(16);
            auto run = [&](int frames) {
                for (int i = 0; i < frames; i++) {
                    framecounter += 2;
                    frame(&cam);
                }
            };
            run(150);   // between plays: the camera settles behind the ball
            PlayFlags = PLAYFLAG_BALLLIVE;
            CAM_setalltype(2);
            // The quarterback's drop: 7 yards back in 40 ticks.
            for (int i = 0; i < 20; i++) {
                target.pos[1] -= Y(7) / 20;
                framecounter += 2;
                frame(&cam);
            }
            CAM_setalltype(3);
            run(10);
            // The throw, on the parabola of a thrown ball under gravity.
            ball.state = BALL_FORWARDPASS;
            ball.targetx = target.pos[0] + Y(f.across);
            ball.targety = target.pos[1] + Y(f.deep);
            const int32_t from[2] = {target.pos[0], target.pos[1]};
            int misses = 0, checked = 0;
            // Projects the ball into the view and demands that it be in front of the camera and
            // inside 640 by 480, the viewport from SetUp. A miss is added as a failure without
            // stopping, so one run reports every bad frame with its position.
            auto check = [&](const char* when) {
                int32_t sx = 0, sy = 0;
                bool front = CAMTEST_onscreen(view, target.pos, &sx, &sy);
                checked++;
                if (!front || sx < 0 || sx >= 640 || sy < 0 || sy >= 480) {
                    misses++;
                    ADD_FAILURE() << when << ": ball at " << target.pos[0] / double(1 << 20) << ", "
                                  << target.pos[1] / double(1 << 20) << ", " << target.pos[2] / double(1 << 20)
                                  << " seen at " << sx << ", " << sy << (front ? "" : " (behind)");
                }
            };
            check("throw");
            // Heights 2 at the throw, the landing height at the end, the apex between.
            const double rise = f.apex - 2, fall = f.apex - f.landing;
            // The time to climb or fall goes with the square root of the height, which fixes where
            // the apex lies. For the wide pass the rise is 3 and the fall 5, so the top comes at
            // 1.732 / (1.732 + 2.236), about 0.44 of the flight.
            const double top = std::sqrt(rise) / (std::sqrt(rise) + std::sqrt(fall));
            for (int tick = 2; tick <= f.ticks; tick += 2) {
                // u runs from 0 to 1 over the flight and w from -1 at the throw through 0 at the
                // apex to 1 at the landing. The height is the apex less the rise or fall times w
                // squared, which gives 2 yards at the throw and the landing height at the end.
                const double u = tick / double(f.ticks), w = (u - top) / (u < top ? top : 1 - top);
                target.pos[0] = from[0] + int32_t(Y(f.across) * u);
                target.pos[1] = from[1] + int32_t(Y(f.deep) * u);
                target.pos[2] = int32_t(Y(f.apex - (u < top ? rise : fall) * w * w));
                // The three flights are all deeper than 15 yards, so the other choices use kind 6
                // throughout. For choice 0 the switch to kind 5 comes when a third has passed:
                // with 120 ticks, at tick 40, where (120 - 40) / 2 is 40.
                if (r.choice != 0)
                    CAM_setalltype(f.deep > 15 ? 6 : 5);
                else if (tick >= (f.ticks - tick) / 2)
                    CAM_setalltype(5);
                framecounter += 2;
                frame(&cam);
                if (r.everyframe && tick < f.ticks)
                    check("flight");
            }
            // The ball goes dead before the last check, but no frame runs in between, so "catch"
            // judges the picture of the final frame of the flight.
            ball.state = BALL_DEAD;
            ball.targetx = BALL_NOTARGET;
            check("catch");
            EXPECT_LE(misses, 0);
            // Guards against a run that passes because nothing was checked: the throw and the
            // catch alone make two.
            EXPECT_GE(checked, 2);
            CAM_free(&cam);
            OBJ_destroyunlinked(body);
            // The handle is cleared once the body has gone back to the pool, so that the next run
            // does not start with a ball pointing at it.
            ball.body = -1;
        }
    }
}

}  // namespace

// The break-away test that moves the cameras between kinds 5 and 6: the ordinary rule (the carrier
// far from the spot), the kick rule (the carrier out wide once a kicker is named) and, with two or
// more players changed on the play adjustment panel, the rule of no defender close behind him.
TEST_F(Cameras, TheBreakAwayTestFollowsThePanelListAndTheKicker) {
    struct Case {
        const char* what;
        int changed;         // players noted on the panel
        int8_t kicker;
        uint32_t flags;
        int carrierside;
        double x, y;         // the carrier, yards
        double defendery;    // defender slot 0, yards
        bool expected;
    };
    // The pairs bracket each limit: 9 and 7 yards around the spot limit of 8, and 11 and 9 yards
    // out wide for the kick rule. With two changes, a defender 4 yards behind the carrier stops
    // the break-away, while one 2 yards ahead or 25 behind does not. The last row would pass the
    // kick rule at 20 yards wide, yet two changes make it false.
    const Case cases[] = {
        {"beyond 8 yards of the spot", 0, -1, PLAYFLAG_CROSSEDLINE, 0, 0, 9, 40, true},
        {"within 8 yards of the spot", 0, -1, PLAYFLAG_CROSSEDLINE, 0, 0, 7, 40, false},
        {"the ball not past the line", 0, -1, 0, 0, 0, 20, 40, false},
        {"a defender carries", 0, -1, PLAYFLAG_CROSSEDLINE, 1, 0, 20, 40, false},
        {"kicker named, carrier wide", 0, 3, 0, 0, 11, 0, 40, true},
        {"kicker named, carrier inside", 0, 3, PLAYFLAG_CROSSEDLINE, 0, 9, 30, 40, false},
        {"one panel change keeps the spot rule", 1, -1, PLAYFLAG_CROSSEDLINE, 0, 0, 9, 5, true},
        {"two changes: defender close behind", 2, -1, PLAYFLAG_CROSSEDLINE, 0, 0, 9, 5, false},
        {"two changes: defender ahead of him", 2, -1, PLAYFLAG_CROSSEDLINE, 0, 0, 3, 5, true},
        {"two changes: defender far behind", 2, -1, PLAYFLAG_CROSSEDLINE, 0, 0, 30, 5, true},
        {"two changes: a kicker named", 2, 3, PLAYFLAG_CROSSEDLINE, 0, 20, 30, 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's player storage is rewound for each row, so that the players are added from
        // the start and do not pile up.
        used = 0;
        tail = nullptr;
        gamestate = GameState{};
        PANEL_forgetchanges();
        for (int n = 0; n < c.changed; n++) PANEL_notechange(uint8_t(n + 4));
        // Slot 4 is already listed whenever a row asks for one or more changes, so this adds
        // nothing there: two changes stay two. In the rows with none it makes one entry, which
        // still leaves the ordinary rule in force.
        PANEL_notechange(4);   // a slot changed twice is listed once
        defenceorders.kicker = c.kicker;
        PlayFlags = c.flags;
        ball.spoty = 0;
        // Defender slot 0 stands where the row puts him and the other three wait at 50 yards, so
        // in the panel rows the nearest man behind the carrier can only be slot 0.
        for (int slot = 0; slot < 4; slot++) addplayer(1, slot, Y(-20 + slot), Y(slot == 0 ? c.defendery : 50));
        for (int slot = 0; slot < 4; slot++) addplayer(0, slot, Y(20), Y(-40));
        gamestate.playercount = 8;
        // When a defender carries, slot 1 is used, so that the carrier is not the same man as the
        // defender whose position the row sets.
        gamestate.ballcarrier = gamestate.players[c.carrierside][c.carrierside ? 1 : 2];
        gamestate.ballcarrier->body->pos[0] = Y(c.x);
        gamestate.ballcarrier->body->pos[1] = Y(c.y);
        CameraRec camera{};
        EXPECT_EQ(CAM_breakaway(&camera), c.expected);
    }
    // The panel list, the orders and the play flags are globals and would change the rule in force
    // for later tests.
    PANEL_forgetchanges();
    defenceorders = DefenceOrders{};
    PlayFlags = 0;
}
