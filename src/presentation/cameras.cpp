/*
 * Moves camera records through the game and writes the result to their views. A mode number picks
 * init, step and flip functions from CamModeOps; init and step work out a destination, and an
 * integrator carries the view position and angles towards it. CAM_viewcallback ties this together
 * once per call: step, one integration per frame tick, then angles, position and lens go to the
 * view. Mode switches either cut straight to the destination or glide there, and up to two slotted
 * cameras are changed together when the view kind or the field direction changes. The rest turns
 * camera choices into control facings, for this machine and for a network peer, and compares two
 * camera records field by field.
 */
#include "presentation/cameras.h"

#include <cstdlib>
#include <cstring>

#include "engine/debug.h"
#include "engine/fixmath.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/trace.h"
#include "frontend/usersettings.h"
#include "engine/controllers.h"
#include "match/ball.h"
#include "match/frametimers.h"
#include "match/gamestart.h"
#include "match/state.h"
#include "menus/ingamemenus.h"
#include "modes/codes.h"
#include "render/viewmirror.h"
#include "render/views.h"

// ---------------------------------------------------------------------------------------------
// Module state

static CameraRec* slots[2];
// Nonzero from CAM_flipandwait until CAM_unflip succeeds or the game resets. Meanwhile it inverts
// CAM_ismirrored and turns the facings from facingfrom by half a turn.
static uint8_t fieldflipped;
static int16_t overrideview = 255;
static uint8_t peerchoice[2];
// Laid out like the user camera settings: 12 bytes a record with the facing in bytes 10 and 11, so
// the last byte facingfrom reads is 2 * 12 + 11 = 35.
static uint8_t peerusercams[38];

constexpr int32_t YARD = CAM_YARD;
constexpr int32_t MINSPEED = 0x4000;
constexpr int32_t BALLCAMCODE = 80;

// Keeps the low 32 bits, so a position that leaves the 32-bit range wraps round instead of
// overflowing signed arithmetic.
static int32_t wrap32(int64_t v) { return int32_t(uint32_t(uint64_t(v))); }
static int32_t clamp32(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : int32_t(v); }
static bool validmode(int32_t mode) { return mode >= 0 && mode < CAMMODE_COUNT; }

// Empties both slots without touching the camera records, so a camera must be allocated or
// registered again before the slot loops reach it.
void CAM_gamereset()
{
    slots[0] = slots[1] = nullptr;
    fieldflipped = 0;
    CAM_resetmodes();
    CAM_resetstyles();
}

CameraRec* CAM_slot(int32_t n) { return n >= 0 && n < 2 ? slots[n] : nullptr; }
bool CAM_fieldflipped() { return fieldflipped != 0; }

static void takeslot(CameraRec* camera)
{
    // Both slots are searched before one is filled. Otherwise a camera sitting in the second slot
    // would also be put into an empty first one, and each change over the slots would hit it
    // twice.
    for (CameraRec*& slot : slots) {
        if (slot == camera)
            return;
    }
    // With both slots held by other cameras nothing is stored, and the camera stays outside
    // CAM_setalltype, CAM_setview and the flips.
    for (CameraRec*& slot : slots) {
        if (!slot) {
            slot = camera;
            return;
        }
    }
}

// Prepares a record for use but leaves its mode, view, target, position and angles as they were,
// so those must be set separately.
CameraRec* CAM_alloc(CameraRec* camera)
{
    takeslot(camera);
    camera->flags = 0;
    camera->viewkind = 0;
    std::memset(camera->viewvel, 0, sizeof camera->viewvel);
    // Stored as low and high pairs, x first and then y, which is how CAM_clampdest indexes them: 2
    // * axis and 2 * axis + 1.
    camera->bounds[0] = -33 * YARD;
    camera->bounds[1] = 33 * YARD;
    camera->bounds[2] = -64 * YARD;
    camera->bounds[3] = 64 * YARD;
    return camera;
}

static void applylens(CameraRec* camera)
{
    if (camera->view && validmode(camera->mode))
        setviewheightfrac(camera->view, CAM_modelens(camera->mode));
}

// Unlike CAM_alloc this keeps the flags, view kind, velocities and bounds the record already has.
void CAM_register(CameraRec* camera)
{
    takeslot(camera);
    applylens(camera);
}

// Only gives up the slot; the record itself is neither cleared nor released. The gap is filled by
// the next takeslot.
void CAM_free(CameraRec* camera)
{
    for (CameraRec*& slot : slots) {
        if (slot == camera)
            slot = nullptr;
    }
}

void CAM_reset(CameraRec* camera)
{
    camera->view = nullptr;
    camera->flags = 0;
    // A mode of -1 fails validmode, so the step, the callback and the mode functions pass over
    // this camera until a mode is set. Its slot is kept.
    camera->mode = -1;
}

int32_t CAM_modelens(int32_t mode)
{
    switch (mode) {
    case 3:
        return 570;
    case 4:
        return 568;
    case 5:
        return 360;
    default:
        return 600;
    }
}

// Writing the destination along with the view position leaves nothing to travel, so the camera
// jumps instead of moving there.
void CAM_setpos(CameraRec* camera, const int32_t point[3])
{
    for (int i = 0; i < 3; i++)
        camera->viewpos[i] = camera->destpos[i] = point[i];
}

// Angles run 4096 to a turn and are stored as 0 to 4095: -1024 becomes 3072.
void CAM_setangles(CameraRec* camera, const int16_t angles[3])
{
    for (int i = 0; i < 3; i++)
        camera->viewangle[i] = camera->destangle[i] = int16_t(angles[i] & 0xFFF);
}

void CAM_settarget(CameraRec* camera, ObjRecord* object) { camera->target = camera->basetarget = object; }

void CAM_settarget(int32_t slot, ObjRecord* object)
{
    if (CameraRec* camera = CAM_slot(slot))
        CAM_settarget(camera, object);
}

// Repeating the current destination leaves the flags alone, so a caller may pass the same point
// again and again without marking the camera as changed.
void CAM_setdest(CameraRec* camera, const int32_t point[3])
{
    if (std::memcmp(camera->destpos, point, sizeof camera->destpos) == 0)
        return;
    std::memcpy(camera->destpos, point, sizeof camera->destpos);
    camera->flags |= CAMF_CHANGED | CAMF_MOVING;
}

// The comparison is on the raw values, so 4096 counts as a change from 0 although both are the
// same direction. CAM_integrate masks the angles when it uses them.
void CAM_setdestangles(CameraRec* camera, const int16_t angles[3])
{
    if (std::memcmp(camera->destangle, angles, sizeof camera->destangle) == 0)
        return;
    std::memcpy(camera->destangle, angles, sizeof camera->destangle);
    camera->flags |= CAMF_CHANGED | CAMF_MOVING;
}

// While a flip is pending the answer is the opposite of the view's own mirror bit. Once
// CAM_flipcameras has toggled that bit the two changes cancel, and callers keep seeing the old
// side until CAM_unflip.
bool CAM_ismirrored(const ViewRec* view) { return viewmirrored(view) != (fieldflipped != 0); }
bool CAM_mainmirrored() { return CAM_ismirrored(GAME_mainview()); }

// ---------------------------------------------------------------------------------------------
// Mode switches

static void runinit(CameraRec* camera)
{
    // A mode may have no function of its own, so a null table entry is skipped just like a mode
    // out of range.
    if (validmode(camera->mode) && CamModeOps.init[camera->mode])
        CamModeOps.init[camera->mode](camera);
}

static void runstep(CameraRec* camera)
{
    if (validmode(camera->mode) && CamModeOps.step[camera->mode])
        CamModeOps.step[camera->mode](camera);
}

// A trace line for the main camera's mode, kind or choice when one of them (or the way it is
// reached: a cut, a glide, a new kind) changed since the last line.
static void tracemode(const CameraRec* camera, char how)
{
    // Starts as zero, which matches none of the letters passed in, so the first call with tracing
    // on writes a line.
    static char lasthow;
    static int32_t last[4] = {-1, -1, -1, -1};
    if (camera != &maincamera || !TRACE_active())
        return;
    const int32_t now[4] = {camera->mode, camera->param, camera->viewkind, camera->choice};
    if (how == lasthow && std::memcmp(now, last, sizeof now) == 0)
        return;
    lasthow = how;
    std::memcpy(last, now, sizeof now);
    const char* word = how == 'c' ? "cut" : how == 'g' ? "glide" : "kind";
    TRACE_add("camera", "%s mode=%d param=%d kind=%d choice=%d", word, now[0], now[1], now[2], now[3]);
}

static void storemode(CameraRec* camera, int32_t value, int16_t mode, int16_t param)
{
    camera->value = int16_t(value);
    camera->mode = mode;
    camera->param = param;
}

// Cuts to a mode: init and one step work out the destination, and the view is then copied onto it.
void CAM_setmode(CameraRec* camera, int32_t value, int16_t mode, int16_t param)
{
    // These bits are dropped before init and step run, so either may raise them again for the new
    // mode. The ones cleared further down go afterwards, because the view is already in place.
    camera->flags &= uint16_t(~0x0810u);
    storemode(camera, value, mode, param);
    applylens(camera);
    runinit(camera);
    runstep(camera);
    camera->flags &= uint16_t(~0x0029u);
    std::memcpy(camera->viewpos, camera->destpos, sizeof camera->viewpos);
    std::memcpy(camera->viewangle, camera->destangle, sizeof camera->viewangle);
    tracemode(camera, 'c');
}

// Switches mode but starts from the present view: the destination comes from the new mode, and the
// integrators bridge the gap over the following ticks.
void CAM_setmodesmooth(CameraRec* camera, int32_t value, int16_t mode, int16_t param)
{
    // Init and step may overwrite the view fields, so the starting point is saved here and put
    // back after they have run.
    int32_t pos[3];
    int16_t angles[3];
    std::memcpy(pos, camera->viewpos, sizeof pos);
    std::memcpy(angles, camera->viewangle, sizeof angles);
    camera->flags &= uint16_t(~0x0031u);
    std::memset(camera->viewvel, 0, sizeof camera->viewvel);
    std::memset(camera->anglevel, 0, sizeof camera->anglevel);
    storemode(camera, value, mode, param);
    applylens(camera);
    runinit(camera);
    runstep(camera);
    camera->flags |= 0x0029;
    std::memcpy(camera->viewpos, pos, sizeof pos);
    std::memcpy(camera->viewangle, angles, sizeof angles);
    // These shifts are set after init, replacing any it chose. Each tick may add 1/64 of the
    // remaining distance to the speed, which is capped at about 1/16 of it.
    for (int i = 0; i < 3; i++) {
        camera->cposvel[i] = 4;
        camera->cposacc[i] = 6;
        camera->cangvel[i] = 4;
        camera->cangacc[i] = 6;
    }
    tracemode(camera, 'g');
}

// Brings the camera to its destination at once, without integrating. A frozen camera still gets
// its mode step, but its view stays where it is.
void CAM_step(CameraRec* camera)
{
    if (!validmode(camera->mode))
        return;
    if (!(camera->flags & CAMF_GLIDING))
        runstep(camera);
    if (camera->flags & CAMF_FROZEN)
        return;
    std::memcpy(camera->viewpos, camera->destpos, sizeof camera->viewpos);
    std::memcpy(camera->viewangle, camera->destangle, sizeof camera->viewangle);
    // In orbit the distance is a quantity of its own that creeps towards misc0, so it has to jump
    // along with the position and angles.
    if (camera->flags & CAMF_ORBIT)
        camera->distance = camera->misc0;
    // This step sees the view already at its destination. For a camera that was gliding it is the
    // only step run here.
    runstep(camera);
    camera->flags &= uint16_t(~0x0028u);
}

// What a camera choice stands for: the mode and parameter to switch to, and the direction controls
// are turned by, 4096 to a turn. Parameter and facing are separate because they can differ: choice
// 10 has parameter 0 and facing 2048, choice 13 has 3072 and 0.
struct ChoiceRow {
    int16_t mode;
    int16_t param;
    int16_t facing;
};
static constexpr ChoiceRow CHOICES[14] = {
    {0, 0, 0},       {1, 0, 0},       {2, 3072, 3072}, {3, 0, 0}, {4, 0, 0},   {6, 3584, 3584}, {7, 1536, 1536},
    {8, 3072, 3072}, {8, 3072, 3072}, {9, 0, 0},       {1, 0, 2048}, {10, 0, 0}, {11, 0, 0},     {2, 3072, 0},
};
constexpr int16_t CHOICE_PLAINSIDELINE = 13;

void CAM_setmodeforphase(CameraRec* camera, int16_t code)
{
    camera->flags &= uint16_t(~CAMF_SCRIPTENDED);
    camera->choice = code;
    // A code outside the table is still recorded as the choice, but the running mode is kept.
    if (code < 0 || code > CHOICE_PLAINSIDELINE)
        return;
    const ChoiceRow& row = CHOICES[code];
    // Kind and target must be in place before the switch, since init and step run inside
    // CAM_setmodesmooth.
    if (code == CHOICE_PLAINSIDELINE) {
        camera->viewkind = 12;
        camera->target = BALL_body();
    }
    CAM_setmodesmooth(camera, code, row.mode, row.param);
    // The plain sideline choice does not become the base mode, so CAM_setalltype later goes back
    // to the choice made before it.
    if (code != CHOICE_PLAINSIDELINE) {
        camera->basemode = row.mode;
        camera->baseparam = row.param;
    }
}

// Returns each slotted camera to its base target, mode and parameter under a new view kind. Only
// init runs here; the step and the lens follow with the next view callback.
void CAM_setalltype(int32_t kind)
{
    for (CameraRec* camera : slots) {
        if (!camera)
            continue;
        camera->viewkind = int16_t(kind);
        camera->target = camera->basetarget;
        camera->mode = camera->basemode;
        camera->param = camera->baseparam;
        camera->misc3 = 0;
        runinit(camera);
        tracemode(camera, 'k');
    }
}

// Points the slotted cameras at an object for the time being. The base target, mode and parameter
// are left alone, so CAM_setalltype undoes it. A type other than 1 or 2 keeps the current mode.
void CAM_setview(int32_t kind, ObjRecord* object, int32_t type)
{
    if (ObjRecord* hidden = CAM_helmetbody())
        hidden->flags |= OBJF_ACTIVE;
    for (CameraRec* camera : slots) {
        if (!camera)
            continue;
        camera->flags &= uint16_t(~CAMF_ORBIT);
        camera->viewkind = int16_t(kind);
        camera->target = object;
        if (type == 1) {
            camera->mode = 0;
            camera->param = 0;
        } else if (type == 2) {
            camera->mode = 6;
            camera->param = 3322;
        }
        runinit(camera);
        tracemode(camera, 'k');
    }
}

void CAM_setoverrideview(int16_t level) { overrideview = level; }
int16_t CAM_overrideview() { return overrideview; }

void CAM_setoffset(int32_t offset)
{
    maincamera.misc2 = offset;
    maincamera.misc3 = 0;
}

// The any-player option with a receiver it remembers: the user plays that receiver from the snap, and
// the camera stays on him while the quarterback takes the snap and throws.
bool CAM_passcamera() { return gamestate.anyplayer && gamestate.anyreceiver; }

// ---------------------------------------------------------------------------------------------
// Scripted still shots

constexpr uint32_t SHOT_HEADER = 24;
constexpr uint32_t SHOT_STEP = 4;
constexpr uint8_t SHOT_END = 7;

// Built byte by byte, lowest first, so the script data needs no alignment and reads the same on a
// machine of either byte order.
static int32_t shotword(const uint8_t* at)
{
    return int32_t(uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24);
}

static int16_t shothalf(const uint8_t* at) { return int16_t(uint16_t(at[0] | at[1] << 8)); }

// Places the camera from a script whose header holds three 32-bit coordinates at byte 0 and three
// 16-bit angles at byte 16, with four-byte steps from byte 24. Everything is checked before
// anything is written, so a false return leaves the camera unchanged.
bool CAM_placeshot(CameraRec* camera, const uint8_t* shot, uint32_t size)
{
    if (!shot || size < SHOT_HEADER + SHOT_STEP)
        return false;
    bool ended = false;
    // The second byte of a step is its kind, and one step must be the end marker. At 28 bytes
    // there is just one step, so byte 25 has to be 7; spare bytes too few for a whole step are not
    // looked at.
    for (uint32_t at = SHOT_HEADER; at + SHOT_STEP <= size && !ended; at += SHOT_STEP)
        ended = shot[at + 1] == SHOT_END;
    if (!ended)
        return false;
    int32_t pos[3];
    int16_t angles[3];
    for (int axis = 0; axis < 3; axis++) {
        pos[axis] = shotword(shot + 4 * axis);
        angles[axis] = shothalf(shot + 16 + 2 * axis);
    }
    CAM_setpos(camera, pos);
    CAM_setangles(camera, angles);
    camera->distance = 0;
    if (camera->view) {
        setviewangles(camera->view, camera->viewangle);
        setviewposition(camera->view, camera->viewpos);
    }
    // The record keeps the pointer and not a copy, so the script's bytes must outlive their use by
    // the camera.
    camera->script = shot;
    camera->scriptsize = size;
    camera->viewvel[0] = 0;
    camera->viewvel[1] = 0;
    // The velocity field is borrowed for the script and starts at the offset of the first step.
    // The integrators, which use it as a speed, do not run on a frozen camera.
    camera->viewvel[2] = int32_t(SHOT_HEADER);
    camera->flags &= uint16_t(~0x1100u);
    camera->flags |= CAMF_FROZEN;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Integrators

// One axis towards its target; min > 0 keeps the speed at least that towards the target.
static int32_t approachaxis(int32_t* current, int32_t* velocity, int32_t target, int32_t velshift,
                            int32_t accshift, int64_t min)
{
    // Taken in 64 bits because two 32-bit positions can lie further apart than 32 bits can hold.
    int64_t diff = int64_t(target) - *current;
    if (diff == 0) {
        *velocity = 0;
        return 1;
    }
    velshift = velshift < 0 ? 0 : velshift > 62 ? 62 : velshift;
    accshift = accshift < 0 ? 0 : accshift > 62 ? 62 : accshift;
    // Speed builds up by a share of the distance left and is capped by another share, which eases
    // the motion in and out. From 0 to 6400 with shifts 4 and 6, the first tick gains 100 under a
    // cap of 401 and moves to 100; the next gains 98 and moves by 198 to 298.
    int64_t vel = int64_t(*velocity) + (diff >> accshift);
    int64_t limit = diff > 0 ? (diff >> velshift) + 1 : -((-diff >> velshift) + 1);
    if (diff > 0) {
        if (vel > limit)
            vel = limit;
        // The floor comes after the cap and so wins over it. With 0x1000 left and a min of 0x4000
        // the step overshoots, and the arrival test below lands it on the target. Even a min of 0
        // has an effect: it cancels speed pointing away from the target.
        if (vel < min)
            vel = min;
    } else {
        if (vel < limit)
            vel = limit;
        if (vel > -min)
            vel = -min;
    }
    int64_t next = int64_t(*current) + vel;
    int64_t rest = int64_t(target) - next;
    // A remainder that is zero or has changed sign means the target was reached or passed, so the
    // value is set exactly on it and cannot swing back and forth. The 1 returned is what
    // CAM_integrate counts.
    if (rest == 0 || (rest < 0) != (diff < 0)) {
        *current = target;
        *velocity = 0;
        return 1;
    }
    *current = int32_t(next);
    *velocity = clamp32(vel);
    return 0;
}

int32_t CAM_approach(int32_t* current, int32_t* velocity, int32_t target, int32_t velshift, int32_t accshift)
{
    return approachaxis(current, velocity, target, velshift, accshift, 0);
}

// Gives the shorter way round, from -2048 to 2047. Going from 4000 to 100 is -3900, which becomes
// +196 across zero; an exact half turn comes out negative.
static int32_t wrapangle(int32_t diff)
{
    diff &= 0xFFF;
    return diff >= 2048 ? diff - 4096 : diff;
}

int32_t CAM_approachangle(int16_t* current, int16_t* velocity, int32_t target, int32_t velshift,
                          int32_t accshift)
{
    int32_t diff = wrapangle(target - *current);
    if (diff == 0) {
        *current = int16_t(target & 0xFFF);
        *velocity = 0;
        return 1;
    }
    velshift = velshift < 0 ? 0 : velshift > 30 ? 30 : velshift;
    accshift = accshift < 0 ? 0 : accshift > 30 ? 30 : accshift;
    int32_t mag = std::abs(diff);
    // The added 1 keeps small differences moving, where the shift alone would give zero. With 196
    // to go and shifts 4 and 6, the speed grows by 4 and is capped at 13. Speed in the wrong
    // direction is not cancelled but worn down tick by tick.
    int32_t vel = *velocity + (diff > 0 ? (mag >> accshift) + 1 : -((mag >> accshift) + 1));
    int32_t limit = (mag >> velshift) + 1;
    if (diff > 0 && vel > limit)
        vel = limit;
    if (diff < 0 && vel < -limit)
        vel = -limit;
    int32_t rest = diff - vel;
    if (rest == 0 || (rest < 0) != (diff < 0)) {
        *current = int16_t(target & 0xFFF);
        *velocity = 0;
        return 1;
    }
    *current = int16_t((*current + vel) & 0xFFF);
    *velocity = int16_t(vel);
    return 0;
}

void CAM_clampdest(CameraRec* camera)
{
    for (int axis = 0; axis < 2; axis++) {
        int32_t lo = camera->bounds[2 * axis], hi = camera->bounds[2 * axis + 1];
        if (camera->destpos[axis] < lo || camera->destpos[axis] > hi) {
            camera->destpos[axis] = camera->destpos[axis] < lo ? lo : hi;
            // Without this the speed built up towards a point outside the bounds would carry over
            // to the clamped one.
            camera->viewvel[axis] = 0;
        }
    }
    if (camera->destpos[2] < YARD) {
        // Unlike x and y, the height is forced on the view as well, so the camera comes to one
        // yard up at once instead of travelling there.
        camera->destpos[2] = camera->viewpos[2] = YARD;
        camera->viewvel[2] = 0;
    }
}

// Advances position and angles by one tick, so the caller repeats it for each tick of a frame. The
// minimum speed applies to the position only.
void CAM_integrate(CameraRec* camera)
{
    CAM_clampdest(camera);
    int arrived = 0;
    int64_t min = (camera->flags & (CAMF_MINSPEED | CAMF_GLIDING)) ? MINSPEED : 0;
    for (int axis = 2; axis >= 0; axis--) {
        if (camera->viewpos[axis] == camera->destpos[axis])
            arrived++;
        else
            arrived += approachaxis(&camera->viewpos[axis], &camera->viewvel[axis], camera->destpos[axis],
                                   camera->cposvel[axis], camera->cposacc[axis], min);
    }
    for (int a = 2; a >= 0; a--) {
        int32_t dest = camera->destangle[a] & 0xFFF;
        if ((camera->viewangle[a] & 0xFFF) == dest)
            arrived++;
        else
            arrived += CAM_approachangle(&camera->viewangle[a], &camera->anglevel[a], dest, camera->cangvel[a],
                                         camera->cangacc[a]);
    }
    // Three coordinates and three angles make six; the motion flags stay up until all of them have
    // arrived in the same tick.
    if (arrived == 6)
        camera->flags &= uint16_t(~0x0028u);
}

static void targetpoint(const CameraRec* camera, int32_t out[3])
{
    if (camera->target) {
        std::memcpy(out, camera->target->pos, 3 * sizeof(int32_t));
        return;
    }
    BALL_position(out);
}

// The factor has 16 fraction bits, so 0x10000 keeps the distance and 0x8000 halves it.
static int32_t scaled(int32_t distance, int32_t trig) { return wrap32((int64_t(distance) * trig) >> 16); }

// Swings the camera round its target at a constant rate and fixed distance, without changing its
// height. Without a target it circles the ball.
void CAM_turnintegrate(CameraRec* camera)
{
    int32_t yaw = camera->viewangle[2] + camera->anglevel[2];
    int32_t dest = camera->destangle[2];
    int32_t vel = camera->anglevel[2];
    // Yaw and destination are compared without wrapping, so the destination has to lie on the side
    // the speed points to. At speed 100 from 3950 towards 4000, the new yaw of 4050 is past it and
    // settles on 4000. No speed, or a destination already behind, ends the turn at once.
    if (vel == 0 || (vel > 0 && yaw >= dest) || (vel < 0 && yaw <= dest)) {
        yaw = dest;
        camera->anglevel[2] = 0;
        camera->flags &= uint16_t(~CAMF_TURNING);
    }
    camera->viewangle[2] = int16_t(yaw);
    int32_t t[3];
    targetpoint(camera, t);
    int32_t dx = scaled(camera->distance, FIX_sin(yaw));
    int32_t dy = scaled(camera->distance, FIX_cos(yaw));
    bool mirrored = CAM_ismirrored(camera->view);
    camera->viewpos[0] = wrap32(int64_t(t[0]) + (mirrored ? dx : -int64_t(dx)));
    int64_t y = int64_t(t[1]) + (mirrored ? dy : -int64_t(dy));
    if (y < camera->bounds[2])
        y = camera->bounds[2];
    if (y > camera->bounds[3])
        y = camera->bounds[3];
    camera->viewpos[1] = int32_t(y);
}

// Eases distance and angles towards their goals and then works out the position afresh from them,
// so the camera moves on a sphere round the centre. The third velocity entry serves as the speed
// of the distance here.
void CAM_orbitintegrate(CameraRec* camera)
{
    CAM_approach(&camera->distance, &camera->viewvel[2], camera->misc0, camera->cposvel[2], camera->cposacc[2]);
    for (int a = 2; a >= 0; a--)
        CAM_approachangle(&camera->viewangle[a], &camera->anglevel[a], camera->destangle[a] & 0xFFF,
                          camera->cangvel[a], camera->cangacc[a]);
    int64_t centre[3] = {camera->destpos[0], camera->destpos[1], camera->destpos[2]};
    // With misc1 set the destination is an offset from the target and the centre moves with it;
    // otherwise it is a fixed point.
    if (camera->misc1 && camera->target) {
        for (int i = 0; i < 3; i++)
            centre[i] += camera->target->pos[i];
    }
    int32_t pitch = camera->viewangle[0], yaw = camera->viewangle[2];
    int64_t horizontal = (int64_t(camera->distance) * FIX_sin(pitch)) >> 16;
    int64_t hx = (horizontal * FIX_sin(yaw)) >> 16;
    int64_t hy = (horizontal * FIX_cos(yaw)) >> 16;
    // Pitch splits the distance into a horizontal and a vertical part: 1024 puts the camera level
    // with the centre, 2048 straight above it.
    int64_t hz = -((int64_t(camera->distance) * FIX_cos(pitch)) >> 16);
    // Uses the view's mirror bit alone, so a pending flip does not change the side here, whereas
    // CAM_turnintegrate takes it into account.
    if (!viewmirrored(camera->view)) {
        hx = -hx;
        hy = -hy;
    }
    camera->viewpos[0] = wrap32(centre[0] + hx);
    camera->viewpos[1] = wrap32(centre[1] + hy);
    int64_t z = centre[2] + hz;
    camera->viewpos[2] = z < YARD ? YARD : wrap32(z);
    camera->flags &= uint16_t(~0x0028u);
}

// ---------------------------------------------------------------------------------------------
// The view callback

static bool ballcamera(const CameraRec* camera)
{
    if (!CODE_isactive(BALLCAMCODE) || !(PlayFlags & PLAYFLAG_BALLLIVE) || MenuOpenFlag ||
        (camera->flags & CAMF_TURNING))
        return false;
    const ObjRecord* body = BALL_body();
    return body && body->pos[2] > YARD * 5 / 2 && std::llabs(body->pos[0]) < 25LL * YARD &&
           std::llabs(body->pos[1]) < 50LL * YARD;
}

// Runs one frame for the camera passed as data. A missing view skips only the final writes; the
// camera's own state still advances.
void CAM_viewcallback(ViewRec* view, void* data)
{
    CameraRec* camera = static_cast<CameraRec*>(data);
    if (!camera || !validmode(camera->mode))
        return;
    // Lowered before the step, so the minimum speed lasts for one call unless the mode's step asks
    // for it again.
    camera->flags &= uint16_t(~CAMF_MINSPEED);
    // During a glide the step is held back, so the destination stays the one worked out at the
    // mode switch.
    if (!(camera->flags & CAMF_GLIDING))
        runstep(camera);
    if (!(camera->flags & CAMF_FROZEN)) {
        // Integrating once per elapsed tick ties the speed of motion to game time and not to the
        // frame rate. With zero ticks the camera stays put.
        int32_t ticks = frameticks < 0 ? 0 : frameticks;
        for (int32_t tick = 0; tick < ticks; tick++) {
            if (camera->flags & CAMF_TURNING)
                CAM_turnintegrate(camera);
            else if (camera->flags & CAMF_ORBIT)
                CAM_orbitintegrate(camera);
            else
                CAM_integrate(camera);
        }
        camera->flags &= uint16_t(~CAMF_CHANGED);
        if (ballcamera(camera)) {
            const ObjRecord* body = BALL_body();
            // Replaces the integrated position with a point three yards back along y and one yard
            // above the ball. The destination gets it too, so no distance is left between them,
            // and the aim is taken after the move.
            int32_t at[3] = {body->pos[0], wrap32(int64_t(body->pos[1]) - 3 * YARD),
                             wrap32(int64_t(body->pos[2]) + YARD)};
            std::memcpy(camera->viewpos, at, sizeof at);
            std::memcpy(camera->destpos, at, sizeof at);
            CAM_aimat(camera, false);
        }
    }
    if (!view)
        return;
    setviewangles(view, camera->viewangle);
    setviewposition(view, camera->viewpos);
    setviewheightfrac(view, CAM_modelens(camera->mode));
}

// ---------------------------------------------------------------------------------------------
// Change of field direction

static void runflip(CameraRec* camera)
{
    if (validmode(camera->mode) && CamModeOps.flip[camera->mode])
        CamModeOps.flip[camera->mode](camera);
}

// The cameras' part of the field's mirroring: the views' mirror bits, the slotted cameras' flip ops and
// the isolated camera.
void CAM_flipcameras()
{
    for (CameraRec* camera : slots) {
        if (!camera)
            continue;
        // The mirror bit changes before the flip function runs, so that function finds the view in
        // its new state.
        if (viewmirrored(camera->view))
            unmirrorview(camera->view);
        else
            mirrorview(camera->view);
        runflip(camera);
    }
    ISOCAM_flip();
}

void CAM_flipandwait()
{
    // Has to be set before the field is flipped, so that code asking CAM_ismirrored during the
    // flip already has the pending state counted in.
    fieldflipped = 1;
    GAME_flipfield();
    GAME_settimer(1, CAM_unflip);
}

// Ends the pending flip. Returns 1 while it must wait, which is as long as possession has changed
// and nobody carries the ball, and 0 once done.
int32_t CAM_unflip(int32_t)
{
    if (!gamestate.ballcarrier && (PlayFlags & PLAYFLAG_POSSCHANGED))
        return 1;
    // Cleared before the flip functions run, so one that asks CAM_ismirrored gets the final side.
    // The views' mirror bits are not touched again.
    fieldflipped = 0;
    for (CameraRec* camera : slots) {
        if (camera)
            runflip(camera);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Control facing and the peer's settings

uint16_t CAM_viewheading() { return uint16_t(maincamera.viewangle[2] & 0xFFF); }
int32_t CAM_mainheading() { return maincamera.viewangle[2] & 0xFFF; }

// Both functions hand out the live arrays that the facing code reads, so bytes written through the
// pointers count from the next lookup.
uint8_t* CAM_getsettings1() { return peerchoice; }
uint8_t* CAM_getsettings2() { return peerusercams; }

static int32_t facingrecord(int32_t kind)
{
    switch (kind) {
    case 0:
    case 1:
    case 10:
    case 16:
        return 0;
    case 2:
    case 3:
        return 2;
    case 5:
    case 6:
        return 1;
    default:
        return -1;
    }
}

// What of the view kind the facing needs: the user camera's record (0-2), none (3), or kind 4, which
// turns the follow camera about.
static int32_t kindclass(int32_t kind)
{
    if (kind == 4)
        return 4;
    int32_t record = facingrecord(kind);
    return record < 0 ? 3 : record;
}

// The facing of a camera choice and kind class, the user camera's records taken from this machine's
// settings (local) or from the peer's block.
static int32_t facingfrom(int32_t code, int32_t cls, bool local)
{
    int32_t facing = 0;
    // Choice 11 takes its facing from the user camera's record and not from the table; a kind
    // class without a record gives 0.
    if (code == 11) {
        if (cls <= 2) {
            const uint8_t* at = local ? usersettings + USERCAM_OFFSET : peerusercams;
            at += 12 * cls + 10;
            facing = int16_t(uint16_t(at[0] | at[1] << 8));
        }
    } else if (code >= 0 && code <= CHOICE_PLAINSIDELINE) {
        facing = CHOICES[code].facing;
        if (code == 0 && cls == 4)
            facing -= 2048;
    }
    if (fieldflipped)
        facing -= 2048;
    // The mask brings the half turns back into 0 to 4095: choice 2 in a pending flip gives 3072 -
    // 2048 = 1024, and choice 0 with class 4 gives -2048, which becomes 2048.
    return facing & 0xFFF;
}

int32_t CAM_facing(const ViewRec*, bool local)
{
    return facingfrom(local ? maincamera.choice : peerchoice[0], kindclass(maincamera.viewkind), local);
}

// Packs what facingfrom needs into one byte: kind class in the low three bits, choice in the next
// four. Choice 5 with class 4 gives 44 plus the flag, which must stay clear of those seven bits.
// 15 stands for no valid choice and yields a facing of 0 before any flip.
uint8_t CAM_facingcode()
{
    int32_t choice = maincamera.choice;
    if (choice < 0 || choice > CHOICE_PLAINSIDELINE)
        choice = 15;
    return uint8_t(FACINGCODE_GIVEN | choice << 3 | kindclass(maincamera.viewkind));
}

int32_t CAM_teamfacing(int32_t view, int32_t controller)
{
    (void)view;
    const bool local = !controllerisremote(controller);
    // In network play each record carries the facing code of the machine whose controller made it:
    // the view kind of this machine's camera may differ from the peer's.
    if (controller >= 0 && controller < MATCH_CONTROLLERS) {
        const uint8_t code = gamestate.inputs[controller].spare;
        if (code & FACINGCODE_GIVEN)
            return facingfrom(code >> 3 & 15, code & 7, local);
    }
    // Reached for a controller out of range or a record without a facing code; the kind class then
    // comes from this machine's camera.
    return CAM_facing(GAME_mainview(), local);
}

// ---------------------------------------------------------------------------------------------
// Agreement check

static int32_t netlines;

// Far apart when the absolute differences of x, y and z sum to 28.8 yards or more. (FIX_isfar clears
// the differences' sign bits instead, which makes any small step below count as far.)
static bool farapart(const int32_t a[3], const int32_t b[3])
{
    int64_t sum = 0;
    for (int i = 0; i < 3; i++)
        sum += std::llabs(int64_t(a[i]) - b[i]);
    return sum >= FIX_FAR_LIMIT;
}

// Returns how many compared fields differ. Plain values must match exactly, while the 32-bit
// vectors may drift up to the limit in farapart. Only vectors print a line, so one plain value and
// two vectors give a result of 3 and a line count of 2.
int32_t CAM_netcompare(const void* first, const void* second)
{
    // Copied into local records, so the two inputs may be raw bytes of any alignment.
    CameraRec a, b;
    std::memcpy(&a, first, sizeof a);
    std::memcpy(&b, second, sizeof b);
    int32_t count = 0;
    netlines = 0;
    auto note = [&](const char* name) {
        count++;
        netlines++;
        format_message("CAM- DIFF: 0x%x %s!\n", unsigned(uintptr_t(first)), name);
    };
    count += a.value != b.value;
    count += a.mode != b.mode;
    count += a.basemode != b.basemode;
    count += a.param != b.param;
    count += a.baseparam != b.baseparam;
    count += a.viewkind != b.viewkind;
    count += a.distance != b.distance;
    struct LongVec {
        const int32_t* a;
        const int32_t* b;
        const char* name;
    };
    const LongVec longs[] = {{a.viewpos, b.viewpos, "viewpos"},
                             {a.destpos, b.destpos, "destpos"},
                             {a.viewvel, b.viewvel, "viewvel"},
                             {a.MiscLVect1, b.MiscLVect1, "MiscLVect1"}};
    for (const LongVec& v : longs) {
        if (farapart(v.a, v.b))
            note(v.name);
    }
    struct ShortVec {
        const int16_t* a;
        const int16_t* b;
        const char* name;
    };
    const ShortVec shorts[] = {{a.cposvel, b.cposvel, "cposvel"},       {a.cposacc, b.cposacc, "cposacc"},
                               {a.viewangle, b.viewangle, "viewangle"}, {a.destangle, b.destangle, "destangle"},
                               {a.anglevel, b.anglevel, "anglevel"},    {a.cangvel, b.cangvel, "cangvel"},
                               {a.cangacc, b.cangacc, "cangacc"},       {a.MiscSVect1, b.MiscSVect1, "MiscSVect1"}};
    for (const ShortVec& v : shorts) {
        if (FIX_distance16(v.a, v.b, 0) != 0)
            note(v.name);
    }
    count += a.flags != b.flags;
    count += a.misc0 != b.misc0;
    count += a.misc1 != b.misc1;
    count += a.misc2 != b.misc2;
    count += a.misc3 != b.misc3;
    for (int i = 0; i < 4; i++)
        count += a.bounds[i] != b.bounds[i];
    return count;
}

// Counts the lines printed by the latest CAM_netcompare alone, since each comparison starts again
// from zero.
int32_t CAM_netcomparelines() { return netlines; }
