/*
 * Drives what the officials, the sideline markers and the injury cart do around a play. Requests
 * from the match code set a signal, action or target in refblock and gamestate, and per-tick step
 * functions carry it out on each official's record. A step's start function prepares the work
 * words and the step function returns 0 while it goes on and 1 when it is over. Markers walk to
 * spots computed beforehand, so REF_placemarkers has to run before REF_putmarkers or REF_marker
 * gives a useful result. The cart is an object whose update runs a state machine, with its state
 * shared through refblock and a few statics here.
 */
#include "match/signals.h"

#include "assign/assign.h"
#include "engine/animstate.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "league/rulingdata.h"
#include "league/penalties.h"
#include "match/adjudicate.h"
#include "match/ball.h"
#include "match/matchinput.h"
#include "match/matchtypes.h"
#include "match/resultservices.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "menus/practice.h"
#include "modes/codes.h"
#include "audio/music.h"
#include "presentation/cameras.h"
#include "presentation/resultcues.h"
#include "presentation/reports.h"
#include "scene/commentary.h"

constexpr int32_t GOALLINE = 50 * YARD;
constexpr int32_t SIDELINEX = 26 * YARD + 3 * YARD / 4;     // the poles and the chain's back end
constexpr int32_t DOWNMARKERX = int32_t(0xFE61999A);       // about -25.9 yards
constexpr int32_t FIELDSIDE = 25 * YARD;                   // markers beyond this x face +x
constexpr uint8_t STEP_STANDING = 66;
constexpr uint8_t STEP_FETCHING = 67;
constexpr uint8_t STEP_SPOTTING = 68;
constexpr int32_t ANNOUNCE_TICKS = 240;
constexpr int32_t MEASUREWAIT_FIRST = 301;
constexpr int32_t MEASUREWAIT_LAST = 1999;
// The mask covers bits 2 to 13, so a press counts only if it sets bit 0, bit 1 or a bit from 14
// up.
constexpr uint32_t MEASUREWAIT_IGNORED = 0x3FFC;    // buttons that never end a measurement
constexpr int32_t COMMENT_FLAG = 20;
constexpr int32_t COMMENT_CART = 23;

static bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
static PlayerRec* official(int i) { return &gamestate.officials[i]; }
// Markers share the officials array and sit directly behind the REF_OFFICIALS entries, which is
// what lets REF_marker find its index by pointer difference.
static PlayerRec* marker(int i) { return &gamestate.officials[REF_OFFICIALS + i]; }
// Headings run so that 1024 points toward +x and 3072 toward -x; the fixed facings below use the
// same scale.
static uint16_t headingto(int32_t dx, int32_t dy)
{
    const int32_t v[2] = {dx, dy};
    return uint16_t(PHYS_vectoangle(v));
}
static int32_t absval(int32_t v) { return v < 0 ? -v : v; }

// Asks for the signal's animation slot early, because REF_officialspot drops an announcement whose
// slot is not there at that moment. Zero and negative signals are ignored.
static void preload(int32_t signal)
{
    if (signal > 0)
        ANIMST_findslot(uint16_t(signal), 0);
}

static void stopbody(ObjRecord* body)
{
    if (!body)
        return;
    body->vel[0] = 0;
    body->vel[1] = 0;
}

// ---------------------------------------------------------------------------------------------
// Signals

// Rank of a signal key: lower ranks higher; keys not listed rank last.
static int keyrank(int32_t key)
{
    static const int32_t order[] = {11, 5, 2, 13};
    for (int i = 0; i < 4; i++)
        if (order[i] == key)
            return i;
    return 4;
}

// Signal 0 clears the standing signal and always succeeds. Otherwise a new signal replaces a
// standing one only with a strictly better rank, and 0 is returned when it is refused. With key 2
// standing (rank 2), key 5 (rank 1) takes over, while key 13 (rank 3) or a second key 2 is
// refused. Two unlisted keys both rank 4, so the first of them stays.
int32_t REF_showsignal(int32_t signal, int32_t key)
{
    if (signal == 0) {
        refblock.signal = 0;
        refblock.signalkey = 0;
        return 1;
    }
    if (refblock.signal != 0 && keyrank(key) >= keyrank(refblock.signalkey))
        return 0;
    refblock.signal = signal;
    refblock.signalkey = key;
    preload(signal);
    return 1;
}

// Drops any standing signal, then gives the action to officials in their standing step; busy ones
// are left alone. The signal step is pushed only where PLAYER_setaction returned 0, since that
// step waits for the action to finish and then puts the official back to standing.
void REF_allofficialsaction(int32_t action)
{
    REF_showsignal(0, 0);
    for (int i = 0; i < REF_OFFICIALS; i++) {
        PlayerRec* o = official(i);
        if (!o->body || ASSIGN_current(o) != STEP_STANDING)
            continue;
        if (PLAYER_setaction(o, action, nullptr) == 0)
            ASSIGN_push(o, ASSIGN_cmd(STEP_GIVESIGNAL));
    }
}

// The official nearest to the ball in his standing step, the one holding the ball excepted.
static PlayerRec* nearestfree()
{
    // Without a ball body the distances are taken from the ball's spot instead.
    ObjRecord* ballbody = BALL_body();
    int32_t bx = ballbody ? ballbody->pos[0] : ball.spotx;
    int32_t by = ballbody ? ballbody->pos[1] : ball.spoty;
    PlayerRec* best = nullptr;
    int32_t bestdist = 0;
    for (int i = 0; i < REF_OFFICIALS; i++) {
        PlayerRec* o = official(i);
        if (!o->body || o == gamestate.ballofficial || ASSIGN_current(o) != STEP_STANDING)
            continue;
        int32_t d = PLAYER_approxdist(o->body->pos[0] - bx, o->body->pos[1] - by);
        // The strict comparison keeps the lower index when two officials are equally near.
        if (!best || d < bestdist) {
            best = o;
            bestdist = d;
        }
    }
    return best;
}

// Records the signal for the later announcement and has one official throw the flag. The choice
// goes from the official named for the current penalty, if he is standing, to the nearest free
// one, and last to official 1.
void REF_officialsignal(int32_t kind)
{
    // The first penalty's signal is kept until REF_officialspot clears it; a second call before
    // that still throws a flag but does not change what is announced.
    if (refblock.announcesignal == 0) {
        refblock.announcesignal = PEN_signalof(kind);
        preload(refblock.announcesignal);
    }
    PlayerRec* chosen = nullptr;
    int named = PEN_officialof(PEN_current().id);
    if (named >= 0 && named < REF_OFFICIALS && official(named)->body &&
        ASSIGN_current(official(named)) == STEP_STANDING)
        chosen = official(named);
    if (!chosen)
        chosen = nearestfree();
    PlayerRec* fallback = nullptr;
    // Official 1 is not in his standing step when this is reached, or nearestfree would have
    // returned somebody. That is why his throw is only requested and the signal step inserted
    // after his current one, instead of being pushed on top of it.
    if (!chosen && official(1)->body && official(1) != gamestate.ballofficial)
        fallback = official(1);
    // Practice leaves here with the announcement signal already recorded, but with no flag message
    // and no throw.
    if (practice())
        return;
    DISP_showflag();
    if (chosen) {
        PLAYER_setaction(chosen, REFACT_THROWFLAG, nullptr);
        ASSIGN_push(chosen, ASSIGN_cmd(STEP_GIVESIGNAL));
    } else if (fallback) {
        PLAYER_requestaction(fallback, REFACT_THROWFLAG);
        ASSIGN_insertnext(fallback, ASSIGN_cmd(STEP_GIVESIGNAL));
    }
}

// The flag starts without OBJF_ACTIVE and gets it when an official releases it in REF_givesignal.
// A failed creation leaves flagobject null, and REF_givesignalstart then treats a throw as a plain
// signal.
void REF_createflag(ObjList* list)
{
    ObjRecord* flag = OBJ_create(list, OBJTYPE_SPRITE, nullptr);
    refblock.flagobject = flag;
    if (!flag)
        return;
    flag->friction = 50;
    flag->gravity = 0x1000;
    flag->stopspeed = 0;
    flag->flags = OBJF_GRAVITY | OBJF_FRICTION;
}

// Step 71: an official gives a signal, or throws the flag when his action is the throw. Work word 0:
// 0 a signal, 1 the throw is wound up, 2 the flag flies.
enum : int32_t { W_SIGNALSTATE = 0 };
enum : int32_t { SIGNAL_GIVING = 0, SIGNAL_WINDUP = 1, SIGNAL_FLYING = 2 };

// Decides between a plain signal and a flag throw. The wind-up state is entered only with a flag
// object, a body and an accepted throw action; in any other case the step stays in SIGNAL_GIVING
// and just waits for the action to end.
int16_t REF_givesignalstart(PlayerRec* p)
{
    p->work[W_SIGNALSTATE] = SIGNAL_GIVING;
    // Ends the step at once, so the camera that REF_officialspot may have started has to be
    // stopped here; REF_givesignal never gets to do it.
    if (arcademode || practice()) {
        ISOCAM_stop();
        return 1;
    }
    bool throwing = p->action == REFACT_THROWFLAG || p->requestedaction == REFACT_THROWFLAG;
    if (throwing && refblock.flagobject && p->body && PLAYER_setaction(p, REFACT_THROWFLAG, nullptr) == 0) {
        refblock.flagobject->pos[2] = YARD;
        // The lock is held through the wind-up and the flight, and signalends takes it off again.
        p->body->flags |= OBJF_ACTIONLOCK;
        PLAYER_requestaction(p, REFACT_THROWFLAG);
        p->work[W_SIGNALSTATE] = SIGNAL_WINDUP;
    }
    return 0;
}

// Common end of the step: the action lock has to come off before the official is set back to
// standing. The 1 is passed on as the step's result.
static int16_t signalends(PlayerRec* p)
{
    p->body->flags &= ~OBJF_ACTIONLOCK;
    PLAYER_setaction(p, REFACT_STAND, nullptr);
    return 1;
}

// A throw goes from wind-up to flight at the animation's key frame and ends when the flag reaches
// the ground. A plain signal ends once no action is pending. The two flag states use the flag
// unchecked and rely on the object found by REF_givesignalstart still existing.
int16_t REF_givesignal(PlayerRec* p)
{
    if (!p->body)
        return 1;
    ObjRecord* flag = refblock.flagobject;
    switch (p->work[W_SIGNALSTATE]) {
    case SIGNAL_WINDUP:
        if (!(p->body->flags & BODY_KEYFRAME))
            return 0;
        // The key frame bit is consumed here, so the same release is not seen again by a later
        // step that also waits for it, such as the pickup.
        p->body->flags &= ~BODY_KEYFRAME;
        p->flags |= PLAYERFLAG_FLAGTHROWN;
        flag->flags |= OBJF_ACTIVE | OBJF_GRAVITY | OBJF_FRICTION;
        flag->pos[0] = p->body->pos[0];
        flag->pos[1] = p->body->pos[1] - 1;
        flag->pos[2] = YARD;
        flag->vel[0] = 0x8000;
        flag->vel[1] = -0x8000;
        flag->vel[2] = 0x8000;
        if ((PlayFlags & PLAYFLAG_BALLLIVE) && gamestate.deadballdelay == 0)
            commentplayerevent(2, COMMENT_FLAG, 0);
        p->work[W_SIGNALSTATE] = SIGNAL_FLYING;
        return 0;
    case SIGNAL_FLYING:
        // The flag is moved by this step, so the official stays in it until the flag is down. The
        // flag remains active where it landed until REF_pickupflag hides it.
        PHYS_stepobject(flag, frameticks);
        if (flag->pos[2] > 0)
            return 0;
        return signalends(p);
    default:
        if (p->body->flags & OBJF_ACTIONPENDING)
            return 0;
        ISOCAM_stop();
        return signalends(p);
    }
}

// Step 69: the official fetches the flag. Work word 0: 0 running to it, 1 picking it up.
int16_t REF_pickupflagstart(PlayerRec* p)
{
    p->work[0] = 0;
    return refblock.flagobject && p->body ? 0 : 1;
}

// Runs to the flag, asks for the pickup action, hides the flag at the key frame and ends when the
// action is over. A missing flag or body ends the step at once.
int16_t REF_pickupflag(PlayerRec* p)
{
    ObjRecord* flag = refblock.flagobject;
    if (!flag || !p->body)
        return 1;
    int32_t dx = flag->pos[0] - p->body->pos[0];
    int32_t dy = flag->pos[1] - p->body->pos[1];
    if (p->work[0] == 0) {
        // Near enough means under a yard on both axes, a square and not a circle: 0.9 yards off in
        // x and in y counts as there, although the distance is about 1.27 yards.
        if (absval(dx) >= YARD || absval(dy) >= YARD) {
            ASSIGN_move(p, MOVE_RUN, headingto(dx, dy), 0, SPEED_FULL);
            return 0;
        }
        stopbody(p->body);
        p->facing = headingto(dx, dy);
        PLAYER_requestaction(p, REFACT_PICKUP);
        p->work[0] = 1;
        return 0;
    }
    if (p->body->flags & BODY_KEYFRAME) {
        p->body->flags &= ~BODY_KEYFRAME;
        flag->flags &= ~OBJF_ACTIVE;
        p->flags &= uint16_t(~PLAYERFLAG_FLAGTHROWN);
    }
    if (p->body->flags & OBJF_ACTIONPENDING)
        return 0;
    PLAYER_setaction(p, REFACT_STAND, nullptr);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The penalty announcement

static uint16_t facingfield(int32_t x) { return x >= 0 ? 3072 : 1024; }

// Gathers the officials around the referee for the announcement, by placing them directly instead
// of letting them walk. Nothing happens without a referee body. An official fetching the flag or
// under user control is left where he is.
void REF_officialrun()
{
    PlayerRec* referee = official(0);
    if (!referee->body)
        return;
    ASSIGN_give(referee, ASSIGN_cmd(STEP_ANNOUNCEMENT));
    ISOCAM_start(referee, 2);
    preload(refblock.announcesignal);
    stopbody(referee->body);
    int32_t rx = referee->body->pos[0];
    int32_t ry = referee->body->pos[1];
    referee->facing = rx < 0 ? 1024 : 3072;
    // The group stands one yard further toward the middle of the field. With the referee at x = -5
    // yards the first official goes to x = -4 and one yard up in y, the second to x = -4 and one
    // yard down.
    int32_t inward = rx < 0 ? YARD : -YARD;
    int n = 0;
    for (int i = 1; i < REF_OFFICIALS; i++) {
        PlayerRec* o = official(i);
        uint8_t step = ASSIGN_current(o);
        if (!o->body || step == STEP_FETCHING || step == STEP_USEROFFICIAL)
            continue;
        ASSIGN_give(o, ASSIGN_cmd(STEP_ANNOUNCEMENT));
        stopbody(o->body);
        o->body->pos[0] = rx + inward;
        o->body->pos[1] = ry + (n % 2 == 0 ? YARD : -YARD);
        o->facing = n % 2 == 0 ? 2048 : 0;
        // Counts only officials actually placed, so a skipped one does not disturb the alternation
        // of sides.
        n++;
    }
}

// Starts the referee's announcement of the recorded signal and returns 1 if it began. He must have
// a body, not hold the ball and not be spotting it, and the signal's animation slot must be found.
int32_t REF_officialspot()
{
    PlayerRec* referee = official(0);
    int32_t started = 0;
    bool ready = refblock.announcesignal > 0 && ANIMST_findslot(uint16_t(refblock.announcesignal), 0) != 0xFF;
    // PLAYER_setaction stands last in the condition because it changes the referee; it must not
    // run unless all the other tests have passed.
    if (referee->body && gamestate.ballofficial != referee && ASSIGN_current(referee) != STEP_SPOTTING && ready &&
        PLAYER_setaction(referee, REFACT_ANNOUNCE, nullptr) == 0) {
        stopbody(referee->body);
        referee->facing = facingfield(referee->body->pos[0]);
        ISOCAM_start(referee, 2);
        ASSIGN_push(referee, ASSIGN_cmd(STEP_GIVESIGNAL));
        started = 1;
    }
    // Cleared whether or not the announcement started, so a missed one is not tried again and the
    // next penalty can record its own signal.
    refblock.announcesignal = 0;
    return started;
}

// Step 73. Work word 0: 1 once begun; the referee's work word 1 counts the announcement's ticks.
int16_t REF_announcestart(PlayerRec* p)
{
    // An official may have been pulled out of a flag throw by REF_officialrun, before signalends
    // could remove the lock.
    if (p->body)
        p->body->flags &= ~OBJF_ACTIONLOCK;
    p->work[0] = 1;
    p->work[1] = 0;
    return 0;
}

// Officials in other steps are not waited for; only those given the announcement step must have
// passed through REF_announcestart.
static bool allbegun()
{
    for (int i = 0; i < REF_OFFICIALS; i++)
        if (ASSIGN_current(official(i)) == STEP_ANNOUNCEMENT && official(i)->work[0] != 1)
            return false;
    return true;
}

// The referee keeps the time for the whole group: his count starts when everyone has begun, and he
// ends at 240 ticks. The others end when he has left the step or his count is full, so it does not
// matter whether they are updated before or after him.
int16_t REF_announce(PlayerRec* p)
{
    PlayerRec* referee = official(0);
    if (p != referee)
        return ASSIGN_current(referee) != STEP_ANNOUNCEMENT || referee->work[1] >= ANNOUNCE_TICKS;
    if (!allbegun())
        return 0;
    p->work[1] += frameticks;
    return p->work[1] >= ANNOUNCE_TICKS;
}

// ---------------------------------------------------------------------------------------------
// The markers

// The chain's length: 10 yards, 20 or 5 under the chain codes.
int32_t REF_chainlength()
{
    if (CODE_isactive(CODE_LONGCHAIN))
        return 20 * YARD;
    if (CODE_isactive(CODE_SHORTCHAIN))
        return 5 * YARD;
    return 10 * YARD;
}

// Computes where the four markers belong, without moving them; row i is the target of marker i. In
// practice the line to gain is derived here as well: a start at 43 yards with a 10-yard chain
// gives 53, which is cut to the goal line at 50.
void REF_placemarkers()
{
    if (practice()) {
        int32_t start[2];
        PRACTICE_startspot(start);
        int32_t line = start[1] + REF_chainlength();
        gamestate.linetogain = line > GOALLINE ? GOALLINE : line;
    }
    int32_t line = gamestate.linetogain;
    const int32_t targets[4][2] = {
        {-SIDELINEX, line}, {SIDELINEX, line}, {DOWNMARKERX, ball.spoty}, {-SIDELINEX, line - REF_chainlength()}};
    // A mirrored main camera swaps the sidelines, so only x changes sign.
    int32_t mirror = CAM_mainmirrored() ? -1 : 1;
    for (int i = 0; i < 4; i++) {
        gamestate.officialspots[i][0] = targets[i][0] * mirror;
        gamestate.officialspots[i][1] = targets[i][1];
    }
}

// Moves the markers to their spots at once, where REF_marker would walk them there.
void REF_putmarkers()
{
    for (int i = 0; i < 4; i++) {
        ObjRecord* body = marker(i)->body;
        if (!body)
            continue;
        body->pos[0] = gamestate.officialspots[i][0];
        body->pos[1] = gamestate.officialspots[i][1];
        stopbody(body);
    }
}

// At x = -26.75 yards a marker faces +x; on the other sideline, and anywhere on the field between,
// it faces -x.
static uint16_t markerfacing(int32_t x) { return x < -FIELDSIDE ? 1024 : 3072; }

// Turns the four markers, not the officials. Walking markers are skipped, as REF_marker sets their
// facing on arrival.
void REF_turnofficials()
{
    for (int i = 0; i < 4; i++) {
        PlayerRec* m = marker(i);
        if (m->body && m->action == MARKERANIM_STAND)
            m->facing = markerfacing(m->body->pos[0]);
    }
}

// Returns 1 when a button should end the pending measurement. The counter counts calls, not ticks:
// REF_marker calls this once per marker, so with all four running the 300 ignored calls pass in 75
// rounds. Presses count from call 301 to call 1999.
int32_t REF_measurewait()
{
    if (!gamestate.measurementpending)
        return 0;
    int32_t calls = ++refblock.measurecount;
    if (calls < MEASUREWAIT_FIRST || calls > MEASUREWAIT_LAST)
        return 0;
    // Every user controller of the match is watched, so both machines of a network game end the
    // measurement in the same step.
    for (uint8_t c : ctrlactive) {
        // The list of active controllers may end before the array does.
        if (c == CTRLLIST_END)
            break;
        if (c < MATCH_CONTROLLERS && (gamestate.inputs[c].buttons & ~MEASUREWAIT_IGNORED))
            return 1;
    }
    return 0;
}

// Takes null, so callers need no check. An object in a list has to be destroyed through that list.
static void destroyobject(ObjRecord* object)
{
    if (!object)
        return;
    if (object->list)
        OBJ_destroy(object->list, object);
    else
        OBJ_destroyunlinked(object);
}

// The measure object is finished with once the chain is back on the sideline: destroyed, so that
// every measurement does not keep one more object of the pool.
static void releasemeasure()
{
    ObjRecord* measure = refblock.measureobject;
    refblock.measureobject = nullptr;
    destroyobject(measure);
}

int16_t REF_markerstart(PlayerRec*) { return 0; }

// Step of one marker, which never ends by itself. It polls for the end of a measurement, then
// either snaps to its spot when within half a yard on both axes or keeps running toward it.
int16_t REF_marker(PlayerRec* p)
{
    if (REF_measurewait())
        REF_endmeasure();
    ObjRecord* body = p->body;
    if (!body)
        return 0;
    // A record that is not one of the four markers gives an index outside 0 to 3 and is ignored.
    int m = int(p - marker(0));
    if (m < 0 || m >= 4)
        return 0;
    const int32_t* target = gamestate.officialspots[m];
    int32_t dx = target[0] - body->pos[0];
    int32_t dy = target[1] - body->pos[1];
    if (absval(dx) < YARD / 2 && absval(dy) < YARD / 2) {
        // True only in the tick of arrival; a marker already standing exactly on its spot gives
        // false, so the release below is not repeated every tick.
        bool arriving = p->action != MARKERANIM_STAND || dx != 0 || dy != 0;
        body->pos[0] = target[0];
        body->pos[1] = target[1];
        stopbody(body);
        p->facing = markerfacing(target[0]);
        if (p->action != MARKERANIM_STAND)
            PLAYER_setanimdirect(p, MARKERANIM_STAND);
        if (arriving) {
            int32_t pole1 = gamestate.officialspots[MARKER_POLE1][0];
            // Beyond 25 yards from the middle the pole is off the field again, which means the
            // measurement is over. Without a body its target spot is tested instead.
            if (absval(marker(MARKER_POLE1)->body ? marker(MARKER_POLE1)->body->pos[0] : pole1) > FIELDSIDE)
                releasemeasure();
        }
        return 0;
    }
    if (p->action != MARKERANIM_WALK)
        PLAYER_setanimdirect(p, MARKERANIM_WALK);
    ASSIGN_move(p, MOVE_RUN, headingto(dx, dy), 0, SPEED_FULL);
    // While the chain is carried for a measurement, players are pushed away from the middle
    // between the pole and the chain's back end.
    if (dx != 0 && gamestate.measurementpending) {
        const int32_t* pole = gamestate.officialspots[MARKER_POLE1];
        const int32_t* back = gamestate.officialspots[MARKER_CHAINEND];
        ObjRecord* polebody = marker(MARKER_POLE1)->body;
        ObjRecord* backbody = marker(MARKER_CHAINEND)->body;
        int32_t mid[2] = {
            ((polebody ? polebody->pos[0] : pole[0]) / 2) + ((backbody ? backbody->pos[0] : back[0]) / 2),
            ((polebody ? polebody->pos[1] : pole[1]) / 2) + ((backbody ? backbody->pos[1] : back[1]) / 2)};
        REF_pushplayers(mid, 8, 8, 8, nullptr);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The injury cart

constexpr int32_t CART_X = 32 * YARD;
constexpr int32_t CART_BEHIND = 3 * YARD;
constexpr int32_t CART_SCALE = 754974;
constexpr int32_t CART_SPEED = YARD / 8;        // field units per tick while it drives
constexpr int32_t CART_WAIT = 120;
constexpr int32_t CART_LEAVING = -25 * YARD;
constexpr int32_t CART_GONE = -32 * YARD;
constexpr uint32_t CART_FLAGS = OBJF_GRAVITY | OBJF_FRICTION;
constexpr uint32_t BODY_HELPED = 0x20000;       // the attended player rides the cart
constexpr uint32_t BODY_HELPCLEAR = 0x3F0000;
constexpr uint8_t STEP_GETUPCART = 7;
constexpr int32_t CART_PUSHRADIUS = 6;

// The states run in this order, and REF_helperrestore compares them by range, so a new state has
// to be put where those comparisons still hold.
enum : uint8_t {
    CART_SETUP = 0, CART_WAITING = 1, CART_DRIVEIN = 2, CART_LOADING = 3, CART_LOADED = 4, CART_LEAVE = 5,
    CART_DRIVEOFF = 6, CART_DONE = 7,
};

static int32_t carttimer;
static uint16_t cartheading;
static struct {
    int32_t pos[3];
    uint16_t heading;
} cartsaved;

// Changes state and restarts the timer, so each waiting state measures from its own beginning. The
// camera is also set on the player again at every change.
static void cartstate(uint8_t state)
{
    refblock.cartstate = state;
    carttimer = 0;
    if (refblock.cartplayer && refblock.cartplayer->body)
        CAM_setview(15, refblock.cartplayer->body, 1);
}

// Puts the cart 32 yards out, three yards lower in y than the player, or than the middle when he
// has no body.
static void placecart(ObjRecord* cart, const PlayerRec* player)
{
    cart->pos[0] = CAM_mainmirrored() ? -CART_X : CART_X;
    cart->pos[1] = (player && player->body ? player->body->pos[1] : 0) - CART_BEHIND;
}

// Drives along its heading; 1 once its x is below the limit.
static bool drive(ObjRecord* cart, int32_t limit)
{
    // The velocity is set anew on every call, so friction from earlier steps does not slow the
    // cart down.
    PHYS_polartovec(cartheading, cart->vel, CART_SPEED);
    PHYS_stepobject(cart, frameticks);
    const int32_t point[2] = {cart->pos[0], cart->pos[1]};
    REF_pushplayers(point, 0, 0, CART_PUSHRADIUS, refblock.cartplayer);
    return cart->pos[0] < limit;
}

static void sethidden(PlayerRec* player, bool hidden)
{
    if (!player || !player->body)
        return;
    if (hidden)
        player->body->flags &= ~(OBJF_ACTIVE | BODY_VISIBLE);
    else
        player->body->flags |= OBJF_ACTIVE | BODY_VISIBLE;
}

static void destroycart()
{
    ObjRecord* cart = refblock.cartobject;
    refblock.cartobject = nullptr;
    destroyobject(cart);
}

// The cart's update: it waits for the request and a dead ball, drives to the player, loads him,
// carries him off and removes itself.
static void cartupdate(ObjRecord* cart)
{
    PlayerRec* player = refblock.cartplayer;
    carttimer += frameticks;
    switch (refblock.cartstate) {
    case CART_SETUP:
        cartheading = 3072;
        cartstate(CART_WAITING);
        return;
    case CART_WAITING:
        if ((PlayFlags & PLAYFLAG_BALLLIVE) || !refblock.cartrequest)
            return;
        cart->flags |= OBJF_ACTIVE;
        // Placed again here because the player may have moved since REF_helperstart.
        placecart(cart, player);
        commentplayerevent(2, COMMENT_CART, 0);
        cartstate(CART_DRIVEIN);
        return;
    case CART_DRIVEIN:
        cartheading = 0xC00;
        // The cart stops one yard past the player: for a player at x = 10 yards it drives from 32
        // until it is below 9.
        if (drive(cart, (player && player->body ? player->body->pos[0] : 0) - YARD))
            cartstate(CART_LOADING);
        return;
    case CART_LOADING:
        if (carttimer < CART_WAIT)
            return;
        if (player && player->body) {
            // BODY_HELPCLEAR contains the BODY_HELPED bit, so the clearing has to come before that
            // bit is set below.
            player->body->flags &= ~BODY_HELPCLEAR;
            ASSIGN_give(player, ASSIGN_cmd(STEP_GETUPCART));
            player->body->flags |= BODY_HELPED;
            sethidden(player, true);
        }
        cartstate(CART_LOADED);
        return;
    case CART_LOADED:
        if (carttimer >= CART_WAIT)
            cartstate(CART_LEAVE);
        return;
    case CART_LEAVE:
        if (drive(cart, CART_LEAVING))
            cartstate(CART_DRIVEOFF);
        return;
    case CART_DRIVEOFF:
        if (!drive(cart, CART_GONE))
            return;
        if (player && player->body) {
            // The hidden player is not moved along during the drive; he is put at the cart's place
            // only now, beyond the sideline, and then shown again.
            player->body->pos[0] = cart->pos[0];
            player->body->pos[1] = cart->pos[1] - YARD / 4;
            sethidden(player, false);
            player->body->flags &= ~BODY_HELPED;
            PLAYER_setaction(player, ACT_STAND, nullptr);
        }
        CAM_setview(2, nullptr, 0);
        cartstate(CART_DONE);
        return;
    case CART_DONE:
        // The request that started the drive is not cleared on the way, so it normally still
        // stands and the clean-up follows on the next update.
        if (!refblock.cartrequest)
            return;
        if (!DISP_getmsgactive())
            DISP_waitqueue(15);
        // This destroys the object whose update is running, so cart must not be used after it.
        destroycart();
        refblock.cartstate = CART_NONE;
        refblock.cartrequest = 0;
        return;
    default:
        return;
    }
}

static ObjRecord* makecart(ObjList* list)
{
    ObjRecord* cart = OBJ_create(list, OBJTYPE_MODEL, nullptr);
    if (!cart)
        return nullptr;
    cart->flags = CART_FLAGS;
    cart->friction = 50;
    cart->gravity = 4096;
    cart->value = CART_SCALE;
    cart->update = cartupdate;
    return cart;
}

// Prepares the cart for an injured player; other kinds and a player without a body are ignored.
// Any earlier cart is removed first. The request is cleared here, so REF_helperflag has to be
// called afterwards for the cart to drive in.
void REF_helperstart(int32_t kind, PlayerRec* player)
{
    if (kind != 1 || !player || !player->body)
        return;
    destroycart();
    refblock.cartplayer = player;
    refblock.cartrequest = 0;
    if ((player->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER)
        PLAYER_releasecontrol(player);
    stopallmusic();
    ObjRecord* cart = makecart(player->body->list ? player->body->list : OBJ_defaultlist());
    refblock.cartobject = cart;
    if (!cart) {
        refblock.cartstate = CART_NONE;
        return;
    }
    cartheading = CAM_mainmirrored() ? 0 : 2047;
    placecart(cart, player);
    refblock.cartstate = CART_SETUP;
    carttimer = 0;
}

void REF_helperflag() { refblock.cartrequest = 1; }

// Saves only the position and heading. State, timer and player stay in refblock and the statics,
// so they must survive until REF_helperrestore.
void REF_helperstore()
{
    if (ObjRecord* cart = refblock.cartobject) {
        for (int i = 0; i < 3; i++)
            cartsaved.pos[i] = cart->pos[i];
        cartsaved.heading = cartheading;
    }
}

// Rebuilds the cart in the given list from the saved position; without an active cart state it
// does nothing. Flags that depend on the state are derived again: the cart is active from the
// drive-in on, and the player is hidden from CART_LOADED to CART_DRIVEOFF and shown otherwise.
void REF_helperrestore(ObjList* list)
{
    if (refblock.cartstate >= CART_NONE)
        return;
    destroycart();
    ObjRecord* cart = makecart(list);
    refblock.cartobject = cart;
    if (!cart) {
        refblock.cartstate = CART_NONE;
        return;
    }
    for (int i = 0; i < 3; i++)
        cart->pos[i] = cartsaved.pos[i];
    cartheading = cartsaved.heading;
    if (refblock.cartstate >= CART_DRIVEIN)
        cart->flags |= OBJF_ACTIVE;
    bool riding = refblock.cartstate >= CART_LOADED && refblock.cartstate <= CART_DRIVEOFF;
    sethidden(refblock.cartplayer, riding);
}

// Clears only the active bit and leaves BODY_VISIBLE alone, unlike sethidden, which changes both.
void REF_helperhideplayer()
{
    if (refblock.cartplayer && refblock.cartplayer->body)
        refblock.cartplayer->body->flags &= ~OBJF_ACTIVE;
}

void REF_helpershowplayer()
{
    if (refblock.cartplayer && refblock.cartplayer->body)
        refblock.cartplayer->body->flags |= OBJF_ACTIVE;
}

// Ends the cart for the given player, or for whoever has it when null is passed. A different
// player is ignored, so resetting him does not cancel another's cart.
void REF_helperreset(PlayerRec* player)
{
    if (player && player != refblock.cartplayer)
        return;
    destroycart();
    refblock.cartstate = CART_NONE;
    refblock.cartrequest = 0;
    refblock.cartplayer = nullptr;
}
