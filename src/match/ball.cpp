/*
 * Moves the match ball between held and free, and runs its flight, bounces and model orientation.
 * The ball is free while gamestate.ballcarrier and gamestate.ballofficial are both null:
 * BALL_release brings that about, a launch sets the course, and BALL_update steps the body until
 * someone holds it again. Position and velocity live in the body object, while state, spin,
 * rotation and flight time live in the global ball record. The follow, tumble and roll bits in
 * ball.spinflags decide how the model turns and how BALL_bounce alters the course. A launch has to
 * come after BALL_release, which overwrites the velocity and sets the state that picks the pass
 * speed.
 */
#include "match/ball.h"

#include <algorithm>
#include <cstdlib>

#include "assign/assign.h"
#include "engine/fixmath.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "league/penalties.h"
#include "match/collide.h"
#include "match/events.h"
#include "match/fieldmarks.h"
#include "match/gamestart.h"
#include "match/coachmode.h"
#include "match/humancontrol.h"
#include "match/matchrand.h"
#include "match/matchsnap.h"
#include "assign/compiler.h"
#include "match/adjudicate.h"
#include "match/clocks.h"
#include "match/liverules.h"
#include "match/playscripts.h"
#include "match/signals.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/snapshot.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/lookat.h"
#include "presentation/matchsounds.h"
#include "render/model.h"
#include "scene/commentary.h"
#include "scene/modelentries.h"
#include "scene/playermodels.h"

BallRec ball;
PlayerRec* ballkicker;
int32_t ballcatchspot[2];
uint8_t ballreceiveropen;

static constexpr int OBJTYPE_BALL = 8;
static constexpr int OBJTYPE_SHADOW = 11;
static constexpr uint32_t BALLBODY_FLAGS = 0x71;
static constexpr int32_t BALL_GRAVITY = 0xD00;
static constexpr uint32_t BALL_STOPSPEED = 0x800;
static constexpr VolumeShape BALL_VOLUME = {0, 0, -3, 3, 4};
static constexpr int32_t HAND_JOINT = -2;

static bool arcade() { return arcademode != 0; }

// ---------------------------------------------------------------------------------------------
// Players by index, the body

int16_t BALL_playerindex(const PlayerRec* player)
{
    // Players are numbered side by side and the officials follow from MATCH_PLAYERS on, so slot 3
    // of side 1 gets MATCH_SIDEPLAYERS + 3. BALL_player turns the number back into a record.
    if (!player)
        return BALL_NOPLAYER;
    if (player->side == PLAYERSIDE_OFFICIAL)
        return int16_t(MATCH_PLAYERS + (player - gamestate.officials));
    return int16_t(player->side * MATCH_SIDEPLAYERS + player->slot);
}

// Undoes BALL_playerindex; a negative index, or one beyond the officials, gives null.
PlayerRec* BALL_player(int16_t index)
{
    if (index < 0)
        return nullptr;
    if (index < MATCH_PLAYERS)
        return PLAYER_get(index / MATCH_SIDEPLAYERS, index % MATCH_SIDEPLAYERS);
    if (index < MATCH_PLAYERS + MATCH_OFFICIALRECORDS)
        return &gamestate.officials[index - MATCH_PLAYERS];
    return nullptr;
}

// The record keeps handles and not pointers, so the body is looked up for each use and the result
// tested for null.
ObjRecord* BALL_body() { return OBJ_fromhandle(ball.body); }
ObjRecord* BALL_shadowobject() { return OBJ_fromhandle(ball.shadow); }

// Writes the lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02
// 01. getword reads the same order.
static void putword(uint8_t* out, int32_t v)
{
    uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; i++)
        out[i] = uint8_t(u >> (8 * i));
}

static int32_t getword(const uint8_t* in)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; i++)
        u |= uint32_t(in[i]) << (8 * i);
    return int32_t(u);
}

void BALL_position(int32_t out[3])
{
    if (const ObjRecord* body = BALL_body()) {
        out[0] = body->pos[0];
        out[1] = body->pos[1];
        out[2] = body->pos[2];
    } else {
        // Without a body the spot stands in for the position, at ground height.
        out[0] = ball.spotx;
        out[1] = ball.spoty;
        out[2] = 0;
    }
}

// The order of the four words is shared with BALL_readspot, so the two have to change together.
void BALL_writespot(uint8_t out[BALLSPOT_BYTES])
{
    putword(out, ball.spotx);
    putword(out + 4, ball.spoty);
    putword(out + 8, ball.spotextra[0]);
    putword(out + 12, ball.spotextra[1]);
}

void BALL_readspot(const uint8_t in[BALLSPOT_BYTES])
{
    ball.spotx = getword(in);
    ball.spoty = getword(in + 4);
    ball.spotextra[0] = getword(in + 8);
    ball.spotextra[1] = getword(in + 12);
}

// ---------------------------------------------------------------------------------------------
// Creation

void BALL_createbody(ObjList* list, const void* data)
{
    ObjRecord* body = OBJ_create(list, OBJTYPE_BALL, data);
    ball.body = OBJ_handle(body);
}

void BALL_create(ObjList* list, bool resuming)
{
    // The spot and goal plane are copied out before the record is wiped. The goal plane always
    // returns, the spot only when resuming.
    BallSpot spot = {ball.spotx, ball.spoty, {ball.spotextra[0], ball.spotextra[1]}};
    int32_t goalplane = ball.goalplaney;
    ball = BallRec{};
    ball.goalplaney = goalplane;
    if (resuming) {
        ball.spotx = spot.x;
        ball.spoty = spot.y;
        ball.spotextra[0] = spot.extra[0];
        ball.spotextra[1] = spot.extra[1];
    }
    ballkicker = nullptr;

    // The ball model of the match's model archive, placed from the body in field units and lit.
    const ModelCreateArgs model{MODEL_LIGHTALWAYS, nullptr, MODEL_BALL, GAME_modelarchive()};
    BALL_createbody(list, &model);
    ObjRecord* body = BALL_body();
    if (body) {
        setmodelflags(body);
        const int32_t scale[3] = {BALL_SCALE, BALL_SCALE, BALL_SCALE};
        setmodelscale(body, scale);
        body->flags = BALLBODY_FLAGS;
        body->gravity = BALL_GRAVITY;
        body->friction = 1;
        body->stopspeed = BALL_STOPSPEED;
        // From here on the object's update runs BALL_update, which carries the flight and the
        // live-ball rules.
        body->update = BALL_update;
        COLLIDE_attach(body, VOLUME_BALL);
        COLLIDE_setvolumepos(body, &BALL_VOLUME);
        body->flags |= BODY_COLLIDES;
        for (int i = 0; i < 3; i++)
            body->pos[i] = body->vel[i] = 0;
    }
    BALL_clearholder(nullptr);
    // Registered last, once the body and record hold their starting values. The global record is
    // registered by address, and BALL_compare judges its differences.
    if (body && matchsnapdesc[0]) {
        SNAP_addregion(matchsnapdesc[0], reinterpret_cast<uint8_t*>(body) + OBJ_STATEOFFSET, OBJ_STATESIZE,
                       OBJ_comparestate);
        SNAP_addregion(matchsnapdesc[0], &ball, sizeof ball, BALL_compare);
    }
}

// Has to follow BALL_create, which resets the whole record and would lose a shadow handle stored
// earlier.
void BALL_createshadow(ObjList* list, const void* data)
{
    ball.shadow = OBJ_handle(OBJ_create(list, OBJTYPE_SHADOW, data));
}

// Forgets the handles only; the objects themselves are not destroyed here.
void BALL_free()
{
    ball.body = -1;
    ball.shadow = -1;
    ballkicker = nullptr;
}

// Returns how many of the listed fields differ, 0 when they agree. Rotation, spin, limits and
// target are not among them, so records that differ only there count as equal.
int32_t BALL_compare(const void* a, const void* b)
{
    const auto* x = static_cast<const BallRec*>(a);
    const auto* y = static_cast<const BallRec*>(b);
    int32_t n = 0;
    n += x->passsound != y->passsound;
    n += x->state != y->state;
    n += x->body != y->body;
    n += x->shadow != y->shadow;
    n += x->spinflags != y->spinflags;
    n += x->wobble != y->wobble;
    n += x->flighttime != y->flighttime;
    n += x->flightticks != y->flightticks;
    n += x->releaseline != y->releaseline;
    n += x->lastholder != y->lastholder;
    n += x->lasttoucher != y->lasttoucher;
    n += x->throwquality != y->throwquality;
    n += x->throwcamera != y->throwcamera;
    n += x->possessionstate != y->possessionstate;
    n += x->securing != y->securing;
    n += x->catchword != y->catchword;
    n += x->releasestate != y->releasestate;
    n += x->touchback != y->touchback;
    n += x->goalplaney != y->goalplaney;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Holding and releasing

static void setrotation()
{
    if (ObjRecord* body = BALL_body())
        setmodelrotation(body, ball.rotation);
}

// Sets the holder, or none for null, without the camera, control and animation work that
// BALL_givecarrier does.
void BALL_clearholder(PlayerRec* player)
{
    gamestate.ballcarrier = player;
    ball.state = BALL_DEAD;
    ball.spin[0] = ball.spin[1] = ball.spin[2] = 0;
    setrotation();
}

void BALL_setactive(bool on)
{
    ObjRecord* body = BALL_body();
    if (!body)
        return;
    if (on)
        OBJ_activate(body);
    else
        OBJ_deactivate(body);
}

// A user is on offence and the pass camera keeps to his player.
static bool passcamera() { return (PlayFlags & PLAYFLAG_USEROFFENCE) && CAM_passcamera(); }

static void restartrun(PlayerRec* player)
{
    // Runs after the holder has changed, so the restarted stand or run begins with the new
    // situation. Other actions are left to play on.
    if (player && (player->action == ACT_STAND || player->action == ACT_RUN))
        PLAYER_setaction(player, player->action, nullptr);
}

// His play script holds a step of code 19.
static bool hasstep19(const PlayerRec* player)
{
    AssignmentCommand step;
    // The search reports 0xFFFF when no such step exists; the step it copies out is not used.
    return ASSIGN_findscriptcmd(player->side, player->slot, 19, 0, &step) != 0xFFFF;
}

void BALL_givecarrier(PlayerRec* player)
{
    // The state before the catch is saved twice before BALL_DEAD overwrites it.
    ball.releasestate = ball.state;
    ball.possessionstate = ball.state;
    ball.state = BALL_DEAD;
    ball.lasttoucher = BALL_NOPLAYER;
    gamestate.ballcarrier = player;
    gamestate.carrierticks = 0;
    // A null player leaves the ball without a carrier, and the rest, which needs his record, is
    // skipped.
    if (!player)
        return;
    if (player->catchlow != 0 && player->body)
        player->body->flags &= ~BODY_WET;
    ANIM_lookatclear(player);
    if (!(PlayFlags & PLAYFLAG_KICKPLAY) && gamestate.deadballdelay == 0)
        PLAYER_checkusercontrol(player);
    ObjRecord* body = BALL_body();
    // Only the ground position is moved to the carrier here; BALL_inhand sets the height as well.
    if (body && player->body) {
        body->pos[0] = player->body->pos[0];
        body->pos[1] = player->body->pos[1];
    }
    if (!passcamera())
        CAM_settarget(0, player->body);
    // The masked comparison is true only when the named-receivers bit is set and the icons bit is
    // clear, so icons already showing are not asked for again.
    if ((PlayFlags & PLAYFLAG_USEROFFENCE) && JOY_receivericonoption() &&
        (PlayFlags & (PLAYFLAG_NAMEDRECEIVERS | PLAYFLAG_RECEIVERICONS)) == PLAYFLAG_NAMEDRECEIVERS &&
        !CTRL_issaved() && hasstep19(player))
        JOY_showreceivericons();
    restartrun(player);
    PLAYER_getcontroller(player, 12, 70);
}

// With an official holding it the ball counts as held, so BALL_update leaves the flight alone
// until BALL_release.
void BALL_settee(PlayerRec* official)
{
    ball.releasestate = ball.state;
    ball.lasttoucher = BALL_NOPLAYER;
    ball.lastholder = BALL_NOPLAYER;
    ball.state = BALL_DEAD;
    gamestate.ballcarrier = nullptr;
    gamestate.ballofficial = official;
    if (official)
        CAM_settarget(0, official->body);
}

void BALL_release(int16_t state)
{
    ball.releasestate = ball.state;
    ball.lasttoucher = BALL_NOPLAYER;
    // The releaser is noted before both holder pointers are cleared, as his velocity and action
    // are needed further down.
    PlayerRec* carrier = gamestate.ballcarrier;
    PlayerRec* releaser = carrier ? carrier : gamestate.ballofficial;
    if (carrier) {
        // Done while the carrier is still set, because BALL_tohand finds the hand through him; the
        // flight then starts from that point.
        BALL_tohand();
        // Once a flag is pending the release line keeps its earlier value.
        if (!PEN_flagpending() && carrier->body)
            ball.releaseline = carrier->body->pos[1];
        ball.lastholder = BALL_playerindex(carrier);
    }
    // The ball leaves the hands moving as the releaser moves: while held its own velocity is
    // left over from its last flight, which a fumble would otherwise double and send on.
    if (ObjRecord* body = BALL_body()) {
        for (int i = 0; i < 3; i++)
            body->vel[i] = releaser && releaser->body ? releaser->body->vel[i] : 0;
    }
    // Clearing both pointers is what lets BALL_update move the ball.
    gamestate.ballcarrier = nullptr;
    gamestate.ballofficial = nullptr;
    restartrun(releaser);
    ball.state = state;
    BALL_setactive(true);
    if (!passcamera())
        CAM_settarget(0, BALL_body());
}

void BALL_inhand(ObjRecord* holder)
{
    ObjRecord* body = BALL_body();
    if (!body || !holder)
        return;
    int32_t position[3];
    int32_t orientation[3];
    // The joint's orientation is fetched but not used; a held ball has zero rotation.
    getjointpos(holder, HAND_JOINT, position, orientation);
    for (int i = 0; i < 3; i++) {
        body->pos[i] = position[i];
        ball.rotation[i] = 0;
    }
    setrotation();
    BALL_shadow();
}

void BALL_tohand()
{
    PlayerRec* holder = gamestate.ballcarrier ? gamestate.ballcarrier : gamestate.ballofficial;
    if (holder)
        BALL_inhand(holder->body);
}

// Follows the ball across the ground only, leaving the shadow's height as it is.
void BALL_shadow()
{
    ObjRecord* shadow = BALL_shadowobject();
    ObjRecord* body = BALL_body();
    if (!shadow || !body)
        return;
    shadow->flags |= OBJF_ACTIVE;
    shadow->pos[0] = body->pos[0];
    shadow->pos[1] = body->pos[1];
    int16_t angles[3] = {0, int16_t(ball.rotation[1] + 1024), 0};
    setmodelrotation(shadow, angles);
}

// ---------------------------------------------------------------------------------------------
// Flight

int32_t BALL_direction()
{
    ObjRecord* body = BALL_body();
    if (!body)
        return 0;
    int32_t v[2] = {body->vel[0], body->vel[1]};
    return PHYS_vectoangle(v);
}

int32_t BALL_hspeed()
{
    ObjRecord* body = BALL_body();
    return body ? PLAYER_approxdist(body->vel[0], body->vel[1]) : 0;
}

// Adds in unsigned arithmetic, so a sum past the 32-bit range wraps instead of being undefined.
static int32_t wrapadd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// The pitch the flight's climb gives: atan2 of the vertical speed against the horizontal one.
static int32_t climb()
{
    ObjRecord* body = BALL_body();
    return body ? FIX_atan2(body->vel[2], BALL_hspeed()) : 0;
}

void BALL_update(ObjRecord* body)
{
    // Only the flight is skipped while the ball is held; BALL_runstate below still runs for a live
    // ball.
    if (!gamestate.ballcarrier && !gamestate.ballofficial && body) {
        int32_t t = frameticks;
        // The landed bit lasts from the update in which the ball came down to the next free one,
        // which also ends the fair catch.
        if (ball.spinflags & BALLSPIN_LANDED) {
            ball.spinflags &= ~BALLSPIN_LANDED;
            PlayFlags &= ~PLAYFLAG_FAIRCATCH;
        }
        // The remaining time stops at 0 while the elapsed time goes on: 30 left and 12 flown
        // become 28 and 14 after 2 ticks.
        ball.flighttime = int16_t(std::max<int32_t>(0, ball.flighttime - t));
        ball.flightticks = int16_t(ball.flightticks + t);
        // The wind applies to a run of states, so the order of the enum between BALL_KICKOFF and
        // BALL_FIELDGOAL matters here.
        if (ball.state >= BALL_KICKOFF && ball.state <= BALL_FIELDGOAL)
            PHYS_wind(body, t);
        for (int i = 0; i < 3; i++)
            ball.prevpos[i] = body->pos[i];
        bool moved = false;
        // The holder is tested again before each piece of the step, so the ball stops moving if a
        // piece ends with someone holding it.
        for (int32_t left = t; left > 0 && !gamestate.ballcarrier && !gamestate.ballofficial;) {
            int32_t step = std::min<int32_t>(left, STEPTICKS_MAX);
            if (PHYS_stepobject(body, step))
                moved = true;
            left -= step;
        }
        if (body->vel[2] != 0)
            moved = true;
        // The height is put back to the ground and the landed bit set before BALL_bounce, which
        // turns the speed upward.
        if (moved && body->pos[2] < 0) {
            ball.spinflags |= BALLSPIN_LANDED;
            body->pos[2] = 0;
            BALL_bounce();
        }
        // Turning tick by tick keeps the spin and its reversals the same however many ticks an
        // update covers.
        for (int32_t tick = 0; tick < t; tick++) {
            for (int i = 0; i < 3; i++)
                ball.rotation[i] = int16_t(ball.rotation[i] + ball.spin[i]);
            // The limits are centred on the present course first, so the test below uses this
            // tick's limits.
            if (ball.spinflags & BALLSPIN_FOLLOW)
                BALL_followflight();
            if (ball.spinflags & (BALLSPIN_FOLLOW | BALLSPIN_ROLL)) {
                // Pitch and heading swing between their limits, while roll turns freely. With an
                // upper limit of 110, a pitch of 104 and a spin of 8, the pitch reaches 112, is
                // set to 110 and the spin becomes -8.
                for (int i = 0; i < 2; i++) {
                    if (ball.rotation[i] > ball.upper[i]) {
                        ball.rotation[i] = ball.upper[i];
                        ball.spin[i] = int16_t(-ball.spin[i]);
                    } else if (ball.rotation[i] < ball.lower[i]) {
                        ball.rotation[i] = ball.lower[i];
                        ball.spin[i] = int16_t(-ball.spin[i]);
                    }
                }
            }
        }
        setrotation();
        BALL_shadow();
    }
    // Runs after the flight, so the rules see the position this update ended on.
    if (PlayFlags & PLAYFLAG_BALLLIVE)
        BALL_runstate();
}

// A forward pass flies flat: the distance reduced by a sixteenth, this speed factor for its power.
static constexpr int32_t PASS_DIVISOR = 16;
// Works out as power * 448 + 336, so a power of 10 gives 4816 against 5888 from the power * 512 +
// 768 of the other launches.
static int32_t passspeed(int32_t power) { return (power * 3584 + 2688) >> 3; }

// The velocity toward an offset and the flight time (16.16 ticks) to it; divisor is the reduction of
// the distance (4 or 16), g the speed factor; false when the offset is too short.
static bool launchvelocity(const int32_t offset[2], int32_t divisor, int32_t g, int32_t vel[3], int32_t* time)
{
    // The shift by 4 keeps the squares small and leaves d >> 12 as the distance in whole units.
    // The cap at INT32_MAX stops very long offsets from overflowing the root's argument.
    int64_t ax = offset[0] >> 4;
    int64_t ay = offset[1] >> 4;
    int64_t sum = ((ax * ax) >> 16) + ((ay * ay) >> 16);
    int32_t d = FIX_sqrt(int32_t(std::min<int64_t>(sum, INT32_MAX)));
    if ((d >> 12) <= 16)
        return false;
    // A larger d gives a slower ball, so a divisor of 4 slows it more than one of 16. For an
    // offset of 300 by 400 units, 500 becomes 625 or 531.
    d = (d >> 12) + (d >> 12) / divisor;
    vel[0] = int32_t(uint32_t(int32_t(int64_t(offset[0] >> 16) * g / d)) << 5);
    vel[1] = int32_t(uint32_t(int32_t(int64_t(offset[1] >> 16) * g / d)) << 5);
    vel[2] = 0;
    // Time is length over speed, with 8 bits of shift on each side of the division to stay within
    // 32 bits. A speed below 256 would make the divisor 0, so the length is returned as it is.
    int32_t speed = PHYS_veclen(vel);
    int32_t length = PHYS_veclen(offset);
    *time = speed < 256 ? length : int32_t(uint32_t(length / (speed >> 8)) << 8);
    return true;
}

// The shared steps of every launch: the target, the velocity toward it, the flight time.
static bool launchtoward(const int32_t offset[2], int32_t divisor, int32_t g, int32_t* time)
{
    ObjRecord* body = BALL_body();
    if (!body)
        return false;
    // The target is stored even if the offset then proves too short. In that case the ball is
    // stopped and the caller must leave the flight time alone.
    ball.targetx = wrapadd(body->pos[0], offset[0]);
    ball.targety = wrapadd(body->pos[1], offset[1]);
    int32_t vel[3];
    if (!launchvelocity(offset, divisor, g, vel, time)) {
        body->vel[0] = body->vel[1] = body->vel[2] = 0;
        return false;
    }
    // The vertical speed is not set here; each launch adds its own after success.
    body->vel[0] = vel[0];
    body->vel[1] = vel[1];
    return true;
}

// The vertical speed that brings the ball down after T (16.16 ticks) under the body's gravity.
static int32_t fallspeed(int32_t time)
{
    // Comes to gravity times ticks over 2: with a gravity of 3328 and 60 ticks, 3328 * 30 = 99840.
    // It uses the body unchecked, so it is called only after launchtoward has succeeded.
    ObjRecord* body = BALL_body();
    return int32_t((int64_t(body->gravity) * 16 * time) >> 16) >> 5;
}

void BALL_launch(const int32_t offset[2], int32_t power, int32_t kind)
{
    if (kind == 1) {
        BALL_launchflat(offset, power);
        return;
    }
    int32_t time;
    if (!launchtoward(offset, 4, power * 512 + 768, &time))
        return;
    ObjRecord* body = BALL_body();
    // Kind 3 is the high ball: twice the time at half the ground speed covers the same distance.
    // Where 60 ticks would give a flat launch 99840 upward, this gives 199680 over 120 ticks and
    // the remaining kinds 49920 over 60.
    if (kind == 3) {
        time *= 2;
        body->vel[2] = fallspeed(time);
        body->vel[0] /= 2;
        body->vel[1] /= 2;
    } else {
        body->vel[2] = fallspeed(time) >> 1;
    }
    // The time is 16.16, so the shift keeps whole ticks.
    ball.flighttime = int16_t(time >> 16);
    ball.flightticks = 0;
}

void BALL_launchflat(const int32_t offset[2], int32_t power)
{
    int32_t time;
    // The state chooses the speed formula, so it must be BALL_FORWARDPASS before the launch for a
    // pass to get its own.
    bool pass = ball.state == BALL_FORWARDPASS;
    if (!launchtoward(offset, pass ? PASS_DIVISOR : 4, pass ? passspeed(power) : power * 512 + 768, &time))
        return;
    BALL_body()->vel[2] = fallspeed(time);
    ball.flighttime = int16_t(time >> 16);
    ball.flightticks = 0;
}

// ---------------------------------------------------------------------------------------------
// Orientation

static void setlimits(int16_t pitch, int16_t heading, int32_t amount)
{
    // Allows pitch and heading the same amount either side of a centre. Roll gets 0 because
    // BALL_update does not limit it.
    ball.upper[0] = int16_t(pitch + amount);
    ball.lower[0] = int16_t(pitch - amount);
    ball.upper[1] = int16_t(heading + amount);
    ball.lower[1] = int16_t(heading - amount);
    ball.upper[2] = ball.lower[2] = 0;
}

// Takes pitch and heading from the velocity, so it belongs after the launch. It sets follow and
// clears the other two modes, since BALL_update and BALL_bounce expect one at a time.
void BALL_orientflight(int16_t rollrate, int16_t wobble)
{
    ball.spinflags = uint16_t((ball.spinflags & ~(BALLSPIN_TUMBLE | BALLSPIN_ROLL)) | BALLSPIN_FOLLOW);
    ball.spin[2] = rollrate;
    ball.rotation[0] = ball.rest[0] = int16_t(2048 - climb());
    ball.rotation[1] = ball.rest[1] = int16_t(-2 * BALL_direction());
    // A quarter of the wobble per tick takes the ball from the centre to its limit in four ticks:
    // 10 a tick for a wobble of 40.
    ball.spin[0] = ball.spin[1] = int16_t(wobble / 4);
    setlimits(ball.rotation[0], ball.rotation[1], wobble);
    ball.wobble = wobble;
}

void BALL_setspin()
{
    ball.spinflags = uint16_t((ball.spinflags & ~(BALLSPIN_FOLLOW | BALLSPIN_ROLL)) | BALLSPIN_TUMBLE);
    ball.spin[2] = 81;
    ball.spin[0] = 163;
    ball.spin[1] = 0;
    ball.rotation[0] = ball.rest[0] = 0;
    ball.rotation[1] = ball.rest[1] = int16_t(-BALL_direction());
    // Zero limits do no harm in a tumble, as BALL_update applies limits only when following or
    // rolling.
    setlimits(0, 0, 0);
    ball.wobble = 0;
}

// The present pitch and heading follow a change of the rest values.
static void moverest(int16_t pitch, int16_t heading)
{
    // Shifts by the change in rest, which keeps the wobble reached so far: rest 100 and rotation
    // 110 with a new rest of 130 give 140. It needs the old rest values, so callers store the new
    // ones afterwards.
    ball.rotation[0] = int16_t(ball.rotation[0] + (pitch - ball.rest[0]));
    ball.rotation[1] = int16_t(ball.rotation[1] + (heading - ball.rest[1]));
}

void BALL_followflight()
{
    int16_t p = int16_t(1536 - climb() / 2);
    int16_t q = int16_t(-BALL_direction());
    moverest(p, q);
    ball.rest[0] = p;
    ball.rest[1] = q;
    setlimits(p, q, ball.wobble);
}

void BALL_rollorient()
{
    int32_t h = BALL_hspeed();
    ball.spinflags = uint16_t((ball.spinflags & ~(BALLSPIN_FOLLOW | BALLSPIN_TUMBLE)) | BALLSPIN_ROLL);
    int16_t q = int16_t(1024 - BALL_direction());
    int16_t p = int16_t(1536 - climb() / 2);
    moverest(p, q);
    ball.rest[0] = 1024;
    ball.rest[1] = q;
    // The sway and the spins shrink with the ground speed: at 0x20000 the limit is 1024, the sway
    // 128 a tick and the roll -128.
    int32_t a = h >> 7;
    setlimits(ball.rest[0], ball.rest[1], a);
    ball.spin[0] = ball.spin[1] = int16_t(a >> 3);
    ball.spin[2] = int16_t(-(h >> 10));
}

// ---------------------------------------------------------------------------------------------
// Bounce and the random changes of course

static void setcourse(int32_t direction, int32_t speed)
{
    ObjRecord* body = BALL_body();
    int32_t v[2];
    // The mask brings any sum of angles, negative ones too, into 0 to 4095. The vertical speed is
    // left alone, and the caller has checked that the body exists.
    PHYS_polartovec(direction & 0xFFF, v, speed);
    body->vel[0] = v[0];
    body->vel[1] = v[1];
}

void BALL_bounce()
{
    ObjRecord* body = BALL_body();
    if (!body)
        return;
    // The second argument is 1 when the ball lands 25 yards or more from the middle across the
    // field. Widening to 64 bits first lets the lowest 32-bit value be made positive.
    commentgameevent(22, std::abs(int64_t(body->pos[0])) >= 25 * YARD ? 1 : 0, 0);
    int64_t vx = body->vel[0];
    int64_t vy = body->vel[1];
    int32_t h = FIX_sqrt(int32_t(std::min<int64_t>(((vx * vx) >> 16) + ((vy * vy) >> 16), INT32_MAX)));
    // A quarter of the falling speed comes back upward: 0x10000 down gives 0x4000 up, or 0x5000
    // under arcade rules.
    int32_t vz = -(body->vel[2] / 4);
    int32_t z = std::abs(vz);
    if (arcade())
        vz += vz / 4;
    body->vel[2] = vz;
    // Below this speed the ball comes to rest. All mode bits are cleared, so the model keeps its
    // last orientation.
    if (h + z / 16 < 2048) {
        body->vel[0] = body->vel[1] = body->vel[2] = 0;
        for (int i = 0; i < 3; i++) {
            ball.spin[i] = 0;
            ball.rest[i] = ball.rotation[i];
        }
        ball.spinflags = 0;
        return;
    }
    // A slow ball changes to rolling before the branches below, which then take the roll case in
    // this same bounce.
    if (h + z / 2 < 0x30000 && !(ball.spinflags & BALLSPIN_ROLL))
        BALL_rollorient();
    int32_t a = BALL_direction();
    int32_t direction;
    int32_t speed;
    if (ball.spinflags & BALLSPIN_FOLLOW) {
        ball.spinflags = uint16_t((ball.spinflags & ~BALLSPIN_FOLLOW) | BALLSPIN_TUMBLE);
        // Outside kick plays the first bounce keeps its direction and three quarters of its ground
        // speed, and draws no random number.
        if (!(PlayFlags & PLAYFLAG_KICKPLAY)) {
            body->vel[0] -= body->vel[0] / 4;
            body->vel[1] -= body->vel[1] / 4;
            return;
        }
        // Seven kicks in ten stay within 341 of their course, about 30 degrees, at three quarters
        // speed. The others turn by up to a quarter circle at half speed.
        if (RAND(100) < 70) {
            direction = a - 341 + RAND(682);
            speed = 3 * h / 4;
        } else {
            direction = a - 1024 + RAND(2048);
            speed = h / 2;
        }
    } else if (ball.spinflags & BALLSPIN_TUMBLE) {
        // The pitch at impact decides the hop, less a share for speed: a pitch of 500 at a ground
        // speed of 0x20000 gives 372.
        int32_t b = std::max((ball.rotation[0] & 2047) - (h >> 10), 0);
        // The roll rate loses a quarter at each tumbling bounce, so the 81 set by BALL_setspin
        // becomes 61 and the heading spin -30.
        ball.spin[2] = int16_t(ball.spin[2] - (ball.spin[2] >> 2));
        ball.spin[1] = int16_t(-(ball.spin[2] / 2));
        direction = a - 113 + RAND(227);
        int32_t r = RAND(65535);
        ball.spin[0] = int16_t(((int64_t(r | 0x4000) * FIX_cos(b)) >> 16) >> 10);
        // Part of the ground speed turns into height through the sine of the pitch, on top of half
        // the vertical speed already reversed.
        body->vel[2] = body->vel[2] / 2 + int32_t((int64_t(h / 2) * (FIX_sin(b) / 2)) >> 16);
        speed = int32_t((int64_t(h) * FIX_cos(b)) >> 16);
        // Past a quarter turn the cosine is negative and would send the ball backward, so half the
        // speed is used instead.
        if (speed < 0)
            speed = h / 2;
    } else if (ball.spinflags & BALLSPIN_ROLL) {
        direction = a + RAND(512) - 256;
        ball.rotation[1] = int16_t(ball.rotation[1] + (direction - ball.rest[1]));
        ball.rest[1] = int16_t(1024 - direction);
        // Limits and spins are set again from the present speed, so the sway dies down as the roll
        // slows.
        int32_t w = h >> 7;
        ball.wobble = int16_t(w);
        setlimits(ball.rest[0], ball.rest[1], w);
        ball.spin[0] = ball.spin[1] = int16_t(w >> 3);
        ball.spin[2] = int16_t(-(h >> 10));
        speed = h;
    } else {
        // With no mode bit set the ball keeps its ground course and only the vertical speed has
        // changed.
        return;
    }
    setcourse(direction, speed);
}

// Three spin rates drawn in -136..136.
static void drawspins()
{
    for (int i = 0; i < 3; i++)
        ball.spin[i] = int16_t(RAND(273) - 136);
}

void BALL_deflect(PlayerRec* player)
{
    ObjRecord* body = BALL_body();
    if (!body)
        return;
    ball.lasttoucher = BALL_playerindex(player);
    ball.spinflags = uint16_t((ball.spinflags & 0xFFFA) | BALLSPIN_TUMBLE);
    drawspins();
    int32_t a = BALL_direction();
    int32_t s = BALL_hspeed();
    int32_t direction;
    // Half of the deflections go up to a quarter circle off course; the rest stay within about 11
    // degrees and keep 0.69 to 0.94 of the vertical speed.
    if (RAND(100) >= 50) {
        direction = (a - 1024 + RAND(2048)) & 0xFFF;
        if (arcade())
            body->vel[2] *= 2;
    } else {
        direction = (a - 127 + RAND(255)) & 0xFFF;
        int32_t scale = 61440 - RAND(65535) / 4;
        body->vel[2] = int32_t((int64_t(body->vel[2]) * scale) >> 16);
        // A falling ball is turned upward at a third of its speed.
        if (body->vel[2] < 0) {
            body->vel[2] = -body->vel[2] / 3;
        } else {
            if (RAND(100) < 30) {
                body->vel[2] *= 2;
                s /= 2;
            }
            if (arcade())
                body->vel[2] *= 2;
        }
    }
    // A ball less than a yard above the player's own position always comes back. Otherwise one in
    // five does, and only then is that number drawn.
    bool back = player && player->body && int64_t(body->pos[2]) - player->body->pos[2] < YARD;
    if (!back)
        back = RAND(100) < 20;
    if (back) {
        // Turns the ball almost half a circle, leaves a sixteenth of the speed and forces it
        // downward.
        direction = (direction - 2047) & 0xFFF;
        s /= 16;
        if (body->vel[2] > 0)
            body->vel[2] = -body->vel[2];
    }
    int32_t cut = RAND(0x4000);
    // The last factor lies between a quarter and a half, so every deflection loses at least half
    // of the speed chosen above.
    setcourse(direction, int32_t((int64_t(s) * (0x8000 - cut)) >> 16));
}

// The pop and the soft pop: vz, spins, direction, speed, no target.
static void popcourse(PlayerRec* player, int32_t vz, bool soft)
{
    ObjRecord* body = BALL_body();
    body->vel[2] = vz;
    ball.spinflags = uint16_t((ball.spinflags & 0xFFFA) | BALLSPIN_TUMBLE);
    drawspins();
    // The ball leaves within 284, about 25 degrees, of the player's facing, or in a random
    // direction when no player is given.
    int32_t direction = player ? player->facing + RAND(568) - 284 : RAND(4095);
    int32_t speed = soft ? (RAND(arcade() ? 12 : 5) + 16) * 4096 : (RAND(16) + 8) * 4096;
    setcourse(direction, speed);
    // The target of the last launch no longer fits this course, so it is withdrawn.
    ball.targetx = BALL_NOTARGET;
}

void BALL_pop(PlayerRec* player)
{
    if (!BALL_body())
        return;
    // Always upward, from 32 * 512 to 55 * 512.
    popcourse(player, (RAND(24) + 32) * 512, false);
}

void BALL_popsoft(PlayerRec* player)
{
    if (!BALL_body())
        return;
    // Runs from -48 to -1 times 512, always downward; under arcade rules from -32 to 15, so it can
    // also rise.
    popcourse(player, (RAND(48) - (arcade() ? 32 : 48)) * 512, true);
}

// The ball's position in sixteenths into the current event.
static void eventatball()
{
    ObjRecord* body = BALL_body();
    gamestate.event.x = int16_t(body ? GAME_sixteenths(body->pos[0]) : 0);
    gamestate.event.y = int16_t(body ? GAME_sixteenths(body->pos[1]) : 0);
}

// Marks the ball loose and tells the rest of the match, but does not clear the holder.
// BALL_release does that, and without it BALL_update would not move the ball.
void BALL_fumble()
{
    ball.state = BALL_LOOSE;
    gamestate.passtarget = nullptr;
    // Comes after the state and pass target have changed, so the new assignments are made with the
    // ball already loose.
    PLAYER_setallassign();
    gamestate.event.op = EVENT_FUMBLE;
    eventatball();
    gamestate.event.aux = offenceside;
    // The event is logged only once its operation, position and side are filled in.
    GAME_logevent();
    MSND_queue(20, offenceside == 0 ? 13 : 6);
    CAM_setalltype(2);
    DISP_showcentremsg(1, 240);
    JOY_hidereceivericons();
}

static void alert(PlayerRec* player)
{
    // A player out of play gets the pursuit queued as his next step; others are given it directly.
    if (player->flags & PLAYERFLAG_OUTOFPLAY)
        ASSIGN_insertnext(player, ASSIGN_cmd(STEP_PURSUE));
    else
        ASSIGN_give(player, ASSIGN_cmd(STEP_PURSUE));
}

void BALL_alertnearby()
{
    ObjRecord* body = BALL_body();
    if (!body)
        return;
    auto distance = [body](const PlayerRec* p) {
        return PLAYER_approxdist(body->pos[0] - p->body->pos[0], body->pos[1] - p->body->pos[1]);
    };
    // Slots 1 to 5 of the offence react whenever they are within 7 yards, with no draw.
    for (int slot = 1; slot <= 5; slot++) {
        PlayerRec* p = PLAYER_get(offenceside, slot);
        if (p && p->body && (p->body->flags & OBJF_ACTIVE) && distance(p) < 7 * YARD)
            alert(p);
    }
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* p = PLAYER_get(defenceside, slot);
        // The tests run in this order because the distance needs a body, and a number is drawn
        // only for defenders within 5 yards. With an awareness of 100 the draw must exceed 155,
        // about an even chance; with 0 it must exceed 255, about one in six.
        if (p && p->body && (p->body->flags & OBJF_ACTIVE) && distance(p) < 5 * YARD &&
            RAND(310) > 255 - p->ratings.awareness)
            alert(p);
    }
}
