// The officials and the field markers: creation and placing, the per-tick run and animation, sending
// an official for the dead ball, and the officials' steps: standing in their role's box around the
// ball, fetching the ball (with the measurement walk), spotting it, and the pause after a hit.
#include "match/officials.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "assign/assign.h"
#include "engine/animstate.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/penalties.h"
#include "league/putplayer.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/collide.h"
#include "match/matchsnap.h"
#include "match/matchtypes.h"
#include "match/physics.h"
#include "match/playcallservices.h"
#include "match/player.h"
#include "match/playscripts.h"
#include "match/presnap.h"
#include "match/running.h"
#include "match/signals.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/fielddressing.h"
#include "presentation/reports.h"
#include "render/matchdisplay.h"
#include "render/sprite.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "scene/commentary.h"
#include "scene/playermodels.h"

// State shared by the officials' steps: the signal being shown, the measurement spot and object,
// the cart, the flag object and each official's steering counter and octant. REF_createofficials
// zeroes it as one block and registers it whole with the snapshots, so a field added to it is
// covered by both.
OfficialsBlock refblock;

// Set by REF_createofficials and nulled by REF_freeofficials. startmeasurewalk tests it for null
// and then makes no chain object.
static ObjList* officiallist;     // the list the officials' objects live in

constexpr int32_t HALFYARD = YARD / 2;
constexpr int32_t OBJTYPE_MEASURE = 10;
constexpr int32_t OFFICIAL_MODELSIZE = 443;
constexpr int16_t OFFICIAL_SOLIDSPEED = -32;
constexpr int16_t OFFICIAL_FREESPEED = 128;
// Used twice: REF_stand starts a pause only above this value, and REF_hitpause caps the meter at
// it.
constexpr int16_t HITPAUSE_METER = 40;
constexpr uint8_t STEP_CELEBRATECHOICE = 37;   // the scorer's touchdown celebration

// Work words of the officials' steps.
enum : int { W_STATE = 0, W_TICKS = 1, W_FIRST = 2 };

// In these modes the officials are created inactive, and REF_fetch and REF_spot put them straight
// at the ball instead of running them there.
static bool shortpath() { return EntryModeWord == ENTRYMODE_PRACTICE || arcademode; }
static bool kickoff() { return gamestate.down == DOWN_KICKOFF; }
static PlayerRec* official(int n) { return &gamestate.officials[n]; }
// The field markers share the array behind the officials, so the result can be REF_OFFICIALS or
// more. REF_standstart and REF_stand check it before they index refblock.
static int officialnumber(const PlayerRec* p) { return int(p - gamestate.officials); }

static void stop(ObjRecord* body)
{
    body->vel[0] = body->vel[1] = body->vel[2] = 0;
}


// Turns the figure toward a point.
static void faceto(PlayerRec* p, int32_t x, int32_t y)
{
    // The mask keeps the angle within 4096 units to the turn. The heading is copied to the
    // animation state only for player-type bodies with data, because markers are sprites and have
    // no such state.
    int32_t v[2] = {x - p->body->pos[0], y - p->body->pos[1]};
    p->facing = uint16_t(PHYS_vectoangle(v) & 0xFFF);
    if (p->body->type == OBJTYPE_PLAYER && p->body->data)
        ANIMST_of(p->body)->heading = p->facing;
}

static void faceheading(PlayerRec* p, uint16_t heading)
{
    p->facing = uint16_t(heading & 0xFFF);
    if (p->body->type == OBJTYPE_PLAYER && p->body->data)
        ANIMST_of(p->body)->heading = p->facing;
}

static void runto(PlayerRec* p, int32_t x, int32_t y)
{
    // Sets a straight course from where he is now. Callers repeat it each tick until near() holds,
    // so the course follows a ball that moves.
    int32_t v[2] = {x - p->body->pos[0], y - p->body->pos[1]};
    PLAYER_requestaction(p, REFACT_RUN);
    ASSIGN_move(p, MOVE_RUN, uint16_t(PHYS_vectoangle(v)), 0, 0);
}

// Within `d` of a point in x and in y.
static bool near(const PlayerRec* p, int32_t x, int32_t y, int32_t d)
{
    // The test is strict and made for each axis, so it describes a square, not a circle. A point
    // exactly `d` away fails, which is why REF_spot passes YARD + 1 to accept a full yard.
    return std::abs(x - p->body->pos[0]) < d && std::abs(y - p->body->pos[1]) < d;
}

void REF_ballpos(int32_t out[2])
{
    int32_t at[3];
    BALL_position(at);
    out[0] = at[0];
    out[1] = at[1];
}

int32_t REF_bally()
{
    int32_t b[3];
    BALL_position(b);
    return b[1];
}

int32_t REF_carrierprogress(const PlayerRec* carrier) { return carrier->body ? carrier->body->pos[1] : 0; }

int16_t REF_false(PlayerRec*) { return 0; }

// ---------------------------------------------------------------------------------------------
// Creation and placing

static void setupbody(ObjRecord* body, PlayerRec* record)
{
    body->friction = 150;
    body->gravity = 0x2000;
    body->stopspeed = 0x1800;
    body->update = nullptr;
    body->owner = record;
}

void REF_createofficials(ObjList* list, bool resuming)
{
    // The clear stops at the spare byte: the down and the period beyond it always stay.
    int16_t clockticks = gamestate.clockticks;
    int16_t secondsleft = gamestate.secondsleft;
    int32_t linetogain = gamestate.linetogain;
    std::memset(static_cast<void*>(&gamestate), 0, offsetof(GameState, spare) + 1);
    std::memset(static_cast<void*>(&refblock), 0, sizeof refblock);
    // The three values were saved ahead of the clear and go back only when a match is resumed. A
    // new match starts from what the clear leaves.
    if (resuming) {
        gamestate.clockticks = clockticks;
        gamestate.secondsleft = secondsleft;
        gamestate.linetogain = linetogain;
    }
    gamestate.pendingplayclock = PLAYCLOCK_NONE;
    officiallist = list;
    // Each further official adds at least 1 to this start value, so the numbers climb from one to
    // the next: a start of 12 and a roll of 7 give 12, then 20. The rolls are made even when no
    // body could be created, so the count of random draws does not depend on that.
    int32_t appearance = int32_t(RAND_range(0, 30, RAND_HERE));
    for (int i = 0; i < MATCH_OFFICIALRECORDS; i++) {
        PlayerRec& record = gamestate.officials[i];
        record.side = PLAYERSIDE_OFFICIAL;
        record.slot = uint8_t(i);
        record.crossingx = PLAYER_NOCROSSING;
        // Records from REF_OFFICIALS on are field markers: sprites without a uniform or collision
        // volume.
        bool isofficial = i < REF_OFFICIALS;
        ObjRecord* body = OBJ_create(list, isofficial ? OBJTYPE_PLAYER : OBJTYPE_SPRITE, nullptr);
        record.body = body;
        if (isofficial) {
            if (i > 0)
                appearance += 1 + int32_t(RAND_range(0, 20, RAND_HERE));
            if (body) {
                ModelDescription dress{};
                dress.side = uint8_t(i == 0 ? 2 : 3);
                dress.appearance = uint8_t(appearance);
                dress.height = 72;
                dress.weight = 55;
                setmodeluniform(body, dress);
                body->flags = OFFICIALBODY_FLAGS;
                COLLIDE_attach(body, VOLUME_OFFICIAL);
                COLLIDE_setvolumepos(body, &collideshapes[SHAPE_STANDING]);
            }
        } else if (body) {
            body->flags = (body->flags & ~BODY_COLLIDES) | 0x4;
            setspritescaleh(body, -0x8A3D);
            setspritescalev(body, -0x8CCC);
        }
        // A record without a body stays in the array. The per-tick functions test for the null
        // body and pass over it.
        if (!body)
            continue;
        setupbody(body, &record);
        // Inactive bodies still have their steps run by REF_updateofficials, so fetching and
        // spotting go on unseen.
        if (shortpath())
            body->flags &= ~OBJF_ACTIVE;
    }
    REF_createflag(list);
    // Needs the bodies and the flag object made above, since it resets their motion, flags and
    // steps.
    REF_placeofficials();
    for (int i = 0; i < REF_OFFICIALS; i++)
        if (ObjRecord* body = official(i)->body)
            SNAP_addregion(matchsnapdesc[0], body->data, OFFICIAL_MODELSIZE, modelnetcompare);
    for (PlayerRec& record : gamestate.officials)
        if (record.body)
            SNAP_addregion(matchsnapdesc[0], reinterpret_cast<uint8_t*>(record.body) + OBJ_STATEOFFSET,
                           OBJ_STATESIZE, OBJ_comparestate);
    SNAP_addregion(matchsnapdesc[0], &refblock, sizeof refblock, nullptr);
    SNAP_addregion(matchsnapdesc[0], &extradelay, sizeof extradelay, nullptr);
    SNAP_addregion(matchsnapdesc[0], &periodended, sizeof periodended, nullptr);
    SNAP_addregion(matchsnapdesc[0], &playercardshown, sizeof playercardshown, nullptr);
    // gamestate is split between two descriptors: its head goes to the first, the part from
    // GAMESTATE_DOWNFIRST to the second. Where a new field is put in the structure decides which
    // of them carries it, if either does.
    SNAP_addregion(matchsnapdesc[0], &gamestate, uint32_t(GAMESTATE_HEADSIZE), nullptr);
    SNAP_addregion(matchsnapdesc[1], reinterpret_cast<uint8_t*>(&gamestate) + GAMESTATE_DOWNFIRST,
                   uint32_t(GAMESTATE_DOWNSIZE), nullptr);
}

// Drops the pointers without destroying the objects here. The null bodies turn the later update
// and animation passes into no-ops, and the null list stops new chain objects.
void REF_freeofficials()
{
    for (PlayerRec& record : gamestate.officials)
        record.body = nullptr;
    refblock.measureobject = nullptr;
    refblock.flagobject = nullptr;
    officiallist = nullptr;
}

// Brings officials and markers back to a neutral start: signal, measurement and cart state are
// dropped, each record's queued steps are replaced by its base step, and bodies are stilled at the
// origin. From there REF_stand steers the officials into their boxes.
void REF_placeofficials()
{
    REF_showsignal(0, 0);
    gamestate.measurementpending = 0;
    gamestate.measurementshown = 0;
    refblock.cartstate = CART_NONE;
    gamestate.fastrunoff = 0;
    for (int i = 0; i < REF_OFFICIALS; i++) {
        // Different start values spread the steering decisions, so the officials do not all choose
        // a direction on the same tick. See REF_stand for the count.
        refblock.direction[i] = int8_t(i);
        refblock.octant[i] = 0;
    }
    for (int i = 0; i < MATCH_OFFICIALRECORDS; i++) {
        PlayerRec& record = gamestate.officials[i];
        record.controller = 0;
        record.work[W_STATE] = 0;
        ASSIGN_clear(&record);
        if (!record.body)
            continue;
        std::memset(record.body->pos, 0, sizeof record.body->pos);
        stop(record.body);
        if (i < REF_OFFICIALS) {
            ASSIGN_give(&record, ASSIGN_cmd(STEP_OFFICIALSTAND));
            // Requested and set at once, so the stand is not left to the next animation pass.
            PLAYER_requestaction(&record, REFACT_STAND);
            PLAYER_setaction(&record, REFACT_STAND, nullptr);
        } else {
            ASSIGN_give(&record, ASSIGN_cmd(STEP_MARKER));
            PLAYER_setanimdirect(&record, MARKERANIM_STAND);
        }
    }
    if (ObjRecord* flag = refblock.flagobject) {
        stop(flag);
        flag->flags = 0x30;
        flag->update = nullptr;
        flag->owner = nullptr;
    }
    // Has to follow the loop, which has just moved the markers' bodies to the origin too.
    REF_placemarkers();
    REF_putmarkers();
}

// ---------------------------------------------------------------------------------------------
// Per tick

void REF_updateofficials()
{
    for (PlayerRec& record : gamestate.officials) {
        if (!record.body)
            continue;
        record.prevx = record.body->pos[0];
        record.prevy = record.body->pos[1];
        // Starting from the current action makes any difference after the step a request of this
        // very tick. A step that still waits for its action therefore has to ask again on the next
        // tick.
        record.requestedaction = record.action;
        gamestate.currentplayer = &record;
        ASSIGN_update(&record);
        record.hitscratch = 0;
    }
    gamestate.currentplayer = nullptr;
}

// Brings action and movement into line: a standing figure that moves is made to run, and a running
// one that is still on the ground is made to stand. After that the pending request, from here or
// from the step, is carried out.
static void animateofficial(PlayerRec* p)
{
    ObjRecord* body = p->body;
    bool still = body->vel[0] == 0 && body->vel[1] == 0;
    if (still) {
        if (p->action == REFACT_STAND && ASSIGN_current(p) != STEP_ANNOUNCE) {
            // One counter serves all officials. Each who stands still adds 1 and one who moves
            // sets it back to 0, so the value depends on the group and on loop order, not on this
            // official alone.
            refblock.stillness++;
            if ((refblock.stillness > 3 && ball.state == BALL_ATSPOT) || !(body->flags & BODY_COLLIDES)) {
                int32_t b[3];
                BALL_position(b);
                if (b[0] - body->pos[0] > HALFYARD || b[1] - body->pos[1] > HALFYARD)
                    faceto(p, b[0], b[1]);
            }
        }
        // The rule reads his current action; an action his step asked for this tick (the request
        // differs from the current action) stands, or a step waiting for it would wait for ever.
        if (body->pos[2] == 0 && p->action == REFACT_RUN && p->requestedaction == p->action)
            PLAYER_requestaction(p, REFACT_STAND);
    } else {
        refblock.stillness = 0;
        if (p->action == REFACT_STAND && p->requestedaction == p->action)
            PLAYER_requestaction(p, REFACT_RUN);
    }
    if (p->requestedaction != p->action) {
        if (p->requestedaction == REFACT_RUN || p->requestedaction == REFACT_STAND)
            PLAYER_setactionclear(p, p->requestedaction, &p->params);
        else
            PLAYER_setaction(p, p->requestedaction, &p->params);
    }
}

// The first pass settles the actions of the officials alone; the second covers the markers as
// well, for friction, the pending flag and the hit meter.
void REF_animateofficials()
{
    for (int i = 0; i < REF_OFFICIALS; i++)
        if (official(i)->body)
            animateofficial(official(i));
    for (PlayerRec& record : gamestate.officials) {
        if (!record.body)
            continue;
        record.body->flags |= OBJF_FRICTION;
        // Hidden officials (arcade style, practice) are never animated, so no animation takes their
        // requested action: it counts as taken at once, or their steps would wait for it forever.
        if (!(record.body->flags & OBJF_ACTIVE))
            record.body->flags &= ~OBJF_ACTIONPENDING;
        // Falls by 2 a call and stops at 0, for example 5, 3, 1, 0. REF_hitpause takes its own
        // share from the same meter.
        record.hitmeter = int16_t(record.hitmeter > 2 ? record.hitmeter - 2 : 0);
    }
}

// Switches the whole crew, not one official. The speed rating goes with it: OFFICIAL_FREESPEED
// while bodies pass through each other, OFFICIAL_SOLIDSPEED while they collide.
void REF_officialsolid(bool on)
{
    for (int i = 0; i < REF_OFFICIALS; i++) {
        PlayerRec* p = official(i);
        if (p->body) {
            if (on)
                p->body->flags |= BODY_COLLIDES;
            else
                p->body->flags &= ~BODY_COLLIDES;
        }
        p->ratings.speed = on ? OFFICIAL_SOLIDSPEED : OFFICIAL_FREESPEED;
    }
}

// Returns 1 while the ball is still being dealt with: an official holds it, the touchdown
// animation runs, or a fetch or an unfinished walk to the spot is queued. REF_officialtoball
// relies on this to keep a second official from being sent.
int16_t REF_officialsbusy()
{
    if (gamestate.ballofficial || TDANIM_getstate() != 0)
        return 1;
    for (int i = 0; i < REF_OFFICIALS; i++) {
        const PlayerRec* p = official(i);
        for (const AssignmentCommand& step : p->queue) {
            // The base step ends the useful part of the queue; what lies behind it is not pending
            // work.
            if (step.code == STEP_IDLE || step.code == STEP_OFFICIALSTAND)
                break;
            if (step.code == STEP_FETCH || step.code == STEP_USEROFFICIAL)
                return 1;
            // REF_spot uses states 0, 3 and 4, so below 2 means he is still on his way. Once he
            // has arrived and is setting the ball down, he no longer counts as busy.
            if ((step.code == STEP_SPOT || step.code == STEP_RESPOT) && p->work[W_STATE] < 2)
                return 1;
        }
    }
    return 0;
}

static bool queued(const PlayerRec* p, uint8_t code)
{
    for (const AssignmentCommand& step : p->queue) {
        // The wanted code is compared before the end mark, so a search for STEP_IDLE itself would
        // succeed.
        if (step.code == code)
            return true;
        if (step.code == STEP_IDLE)
            break;
    }
    return false;
}

// Sends one official after the dead ball. It first takes the ball from a player who still holds
// it, then picks the nearest official who is only standing, and falls back on the nearest of the
// others when none is.
void REF_officialtoball()
{
    if (REF_officialsbusy())
        return;
    PlayerRec* holder = gamestate.ballcarrier;
    // The ball stays with a scorer who still has his celebration step queued, except in practice.
    // A live ball is not taken away either.
    if (holder && !(PlayFlags & PLAYFLAG_BALLLIVE) &&
        (!queued(holder, STEP_CELEBRATECHOICE) || EntryModeWord == ENTRYMODE_PRACTICE)) {
        BALL_release(BALL_DEAD);
        if (ObjRecord* body = BALL_body()) {
            // The ball starts to drop from half the holder's catch height, shifted into 16.16
            // fixed point: a catchlow of 24 gives 12 << 16.
            body->pos[2] = (holder->catchlow / 2) << 16;
            stop(body);
        }
        if (refblock.cartrequest && refblock.cartplayer && refblock.cartplayer->body)
            CAM_setview(15, refblock.cartplayer->body, 1);
        ball.spin[0] = ball.spin[1] = ball.spin[2] = 0;
        ball.spinflags = 0;
    }
    int32_t b[3];
    BALL_position(b);
    PlayerRec* idle = nullptr;
    PlayerRec* nearest = nullptr;
    int32_t idledist = INT32_MAX, nearestdist = INT32_MAX;
    for (int i = 0; i < REF_OFFICIALS; i++) {
        // Official 1 is not sent for the ball, and official 0 is kept out while a flag is pending.
        if (i == 1 || (i == 0 && PEN_flagpending()))
            continue;
        PlayerRec* p = official(i);
        if (!p->body)
            continue;
        int32_t d = PLAYER_approxdist(std::abs(b[0] - p->body->pos[0]), std::abs(b[1] - p->body->pos[1]));
        // Idle officials are ranked apart from the rest: one standing 20 yards away is chosen over
        // a busy one 5 yards away.
        if (ASSIGN_current(p) == STEP_OFFICIALSTAND && d < idledist) {
            idle = p;
            idledist = d;
        }
        if (d < nearestdist) {
            nearest = p;
            nearestdist = d;
        }
    }
    uint8_t code = EntryModeWord == ENTRYMODE_PRACTICE && refblock.userofficial == 1 ? STEP_USEROFFICIAL : STEP_FETCH;
    // An idle official gets the fetch on top of his standing step, while a busy one gets it behind
    // his current step, which he finishes first.
    if (idle)
        ASSIGN_push(idle, ASSIGN_cmd(code));
    else if (nearest)
        ASSIGN_insertnext(nearest, ASSIGN_cmd(code));
}

// Moves players near a point away from it. `r` is in yards, `ax` and `ay` in quarter yards, and
// each axis goes away from the point on its own. With 2, 2, 2 a player one yard right of and one
// yard below the point is sent half a yard further right and half a yard further down. A zero
// offset counts as positive.
void REF_pushplayers(const int32_t point[2], int32_t ax, int32_t ay, int32_t r, const PlayerRec* leave)
{
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        // Someone already on a target step is left alone, so repeated calls do not pile up moves.
        if (p == leave || !p->body || ASSIGN_current(p) == STEP_TARGET)
            continue;
        int32_t dx = p->body->pos[0] - point[0];
        int32_t dy = p->body->pos[1] - point[1];
        if (PLAYER_approxdist(std::abs(dx), std::abs(dy)) > r * YARD)
            continue;
        int32_t x = p->body->pos[0] + (dx >= 0 ? 1 : -1) * ax * (YARD / 4);
        int32_t y = p->body->pos[1] + (dy >= 0 ? 1 : -1) * ay * (YARD / 4);
        AssignmentCommand move;
        if (!ASSIGN_settarget(p, &move, x, y))
            continue;
        if (p->flags & PLAYERFLAG_OUTOFPLAY)
            ASSIGN_insertnext(p, move);
        else
            ASSIGN_push(p, move);
    }
}

// ---------------------------------------------------------------------------------------------
// Standing in the role's box (step 66)

int REF_role(int n)
{
    // After a change of possession the first two officials trade roles: 0 ^ 1 is 1 and 1 ^ 1 is 0.
    // The others keep their own.
    if (n < 2 && (PlayFlags & PLAYFLAG_POSSCHANGED))
        return n ^ 1;
    return n;
}

// Fills the box as lowest x, highest x, lowest y, highest y. Roles 0 and 1 follow the ball on both
// axes; the others keep a fixed strip in x and follow the ball in y only.
void REF_rolebox(int role, const int32_t b[2], int32_t box[4])
{
    auto y = [](double yards) { return int32_t(yards * YARD); };
    bool mirrored = viewmirrored(mainview());
    switch (role) {
    case 0:
        if (kickoff()) {
            box[0] = b[0] + y(20), box[1] = b[0] + y(25);
            box[2] = std::max(b[1] - y(30), y(-64)), box[3] = std::max(b[1] - y(25), y(-62));
        } else {
            box[0] = b[0] + y(12), box[1] = b[0] + y(18);
            // Both edges have their own limit, so the box keeps some depth near the end of the
            // field. With the ball at -50 yards the plain values would be -70 and -65; the limits
            // make them -64 and -62.
            box[2] = std::max(b[1] - y(20), y(-64)), box[3] = std::max(b[1] - y(15), y(-62));
        }
        break;
    case 1:
        if (kickoff()) {
            box[0] = b[0] - y(8), box[1] = b[0] + y(8);
            box[2] = b[1] + y(20), box[3] = b[1] + y(28);
        } else {
            box[0] = std::max(b[0] - y(8), y(-25)), box[1] = std::max(b[0] - y(4), y(-23));
            box[2] = std::min(b[1] + y(12), y(62)), box[3] = std::min(b[1] + y(18), y(64));
        }
        break;
    default: {
        int32_t lo = mirrored ? y(-29) : y(22);
        int32_t hi = mirrored ? y(-24) : y(26);
        if (role == 3) {
            // Role 3 takes the strip on the opposite side. Negating swaps the order of the edges,
            // so they are exchanged as well: 22 to 26 becomes -26 to -22.
            int32_t t = lo;
            lo = -hi;
            hi = -t;
        }
        box[0] = lo, box[1] = hi;
        box[2] = b[1] - (mirrored ? y(4) : y(3)), box[3] = b[1] + y(10);
        break;
    }
    }
}

// Scores the eight octants by how well they lead to the middle of the box. Octant 0 is +y, 2 is
// +x, 4 is -y and 6 is -x, with the diagonals between. For dx 4 and dy 2 after the shift the
// scores are 2, 3, 4, 1, -2, -3, -4, -1, so octant 2 wins.
void REF_attraction(const int32_t self[2], const int32_t box[4], int32_t attract[8])
{
    int32_t dx = ((box[0] + box[1]) / 2 - self[0]) >> 21;
    int32_t dy = ((box[2] + box[3]) / 2 - self[1]) >> 21;
    attract[0] = dy;
    attract[1] = dx / 2 + dy / 2;
    attract[2] = dx;
    attract[3] = dx / 2 - dy / 2;
    attract[4] = -dy;
    attract[5] = -dx / 2 - dy / 2;
    attract[6] = -dx;
    attract[7] = -dx / 2 + dy / 2;
}

static void lower(int32_t avoid[8], int octant, int32_t score)
{
    // The mask wraps neighbours around the circle: -1 becomes 7 and 8 becomes 0.
    octant &= 7;
    if (score < avoid[octant])
        avoid[octant] = score;
}

// Rates how crowded each octant is: 0 is free and lower is worse. Each active player within 160
// units marks the octant he is expected in and, when close, the ones beside it. The lowest mark
// stands; marks do not add up.
void REF_avoidance(const PlayerRec* self, int32_t avoid[8])
{
    for (int k = 0; k < 8; k++)
        avoid[k] = 0;
    const ObjRecord* me = self->body;
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next) {
        if (!p->body || !(p->body->flags & OBJF_ACTIVE))
            continue;
        int32_t ox = (p->body->pos[0] - me->pos[0]) >> 16;
        int32_t oy = (p->body->pos[1] - me->pos[1]) >> 16;
        int32_t d = PLAYER_approxdist(std::abs(ox), std::abs(oy));
        if (d > 160)
            continue;
        // Where he will be: moved on by his speed relative to the official's.
        ox += int32_t((int64_t(2) * ((p->body->vel[0] - me->vel[0]) >> 16) * d) >> 16);
        oy += int32_t((int64_t(2) * ((p->body->vel[1] - me->vel[1]) >> 16) * d) >> 16);
        // The distance is taken again from the predicted place, so a player running at the
        // official weighs more than one moving off.
        d = PLAYER_approxdist(std::abs(ox), std::abs(oy));
        int32_t v[2] = {ox * 0x10000, oy * 0x10000};
        int toward = PHYS_octant(v);
        int32_t yards = d / 16;
        // At 48 units, 3 yards, the octant toward him gets -7, its neighbours -5 and the next pair
        // -3. Beyond 10 yards the score is positive and changes nothing, since the entries start
        // at 0.
        lower(avoid, toward, yards - 10);
        if (d < 8 * 16) {
            lower(avoid, toward + 1, yards - 8);
            lower(avoid, toward - 1, yards - 8);
        }
        if (d < 6 * 16) {
            lower(avoid, toward + 2, yards - 6);
            lower(avoid, toward - 2, yards - 6);
        }
    }
}

// Octants leading further out of the box lose by the distance to its edge.
static void boxedges(const int32_t self[2], const int32_t box[4], int32_t avoid[8])
{
    auto edge = [&](int octant, int32_t distance) {
        int32_t units = distance >> 21;
        // The octant pointing straight away from the box loses the full distance and its two
        // neighbours half: 8 units cost 8, 4 and 4. Outside a corner two edges apply and their
        // losses add up.
        avoid[octant & 7] -= units;
        avoid[(octant + 1) & 7] -= units / 2;
        avoid[(octant + 7) & 7] -= units / 2;
    };
    if (self[0] < box[0])
        edge(6, box[0] - self[0]);
    if (self[0] > box[1])
        edge(2, self[0] - box[1]);
    if (self[1] < box[2])
        edge(4, box[2] - self[1]);
    if (self[1] > box[3])
        edge(0, self[1] - box[3]);
}

// The octant of best attraction among those whose avoidance is above the threshold, the threshold
// lowered by 5 until one qualifies.
static int bestfree(const int32_t attract[8], const int32_t avoid[8], int32_t threshold)
{
    // Guarantees an end to the loop: once the threshold is below the lowest score, all octants
    // qualify. With every score at -7 and a threshold of -5, the first round finds none and the
    // second, at -10, takes the best attraction. Ties go to the lower octant.
    int32_t lowest = avoid[0];
    for (int k = 1; k < 8; k++)
        lowest = std::min(lowest, avoid[k]);
    for (;; threshold -= 5) {
        int best = -1;
        for (int k = 0; k < 8; k++)
            if (avoid[k] > threshold && (best < 0 || attract[k] > attract[best]))
                best = k;
        if (best >= 0 || threshold < lowest)
            return best < 0 ? 0 : best;
    }
}

// Picks the octant to run in, or OCTANT_NONE to stand. Inside the box he moves only when crowded.
// Outside it, with a dead ball, he weighs attraction against crowding and box edges; with a live
// ball, getting away from the nearest threat comes first.
static int8_t choosedirection(PlayerRec* p)
{
    int n = officialnumber(p);
    int32_t b[3], box[4], attract[8], avoid[8];
    BALL_position(b);
    REF_rolebox(REF_role(n), b, box);
    const int32_t self[2] = {p->body->pos[0], p->body->pos[1]};
    REF_attraction(self, box, attract);
    REF_avoidance(p, avoid);
    bool live = (PlayFlags & PLAYFLAG_BALLLIVE) != 0;
    // A lower threshold tolerates more crowding, so officials give way sooner while the ball is
    // live.
    int32_t threshold = live ? -5 : -20;
    bool inside = self[0] >= box[0] && self[0] <= box[1] && self[1] >= box[2] && self[1] <= box[3];
    if (inside) {
        p->work[W_STATE] = 1;
        bool crowded = false;
        for (int k = 0; k < 8; k++)
            crowded |= avoid[k] < threshold;
        if (!crowded)
            return OCTANT_NONE;
        return int8_t(bestfree(attract, avoid, threshold));
    }
    if (!live) {
        boxedges(self, box, avoid);
        return int8_t(bestfree(attract, avoid, threshold));
    }
    int crowdest = 0;
    int best = 0;
    for (int k = 1; k < 8; k++) {
        if (avoid[k] < avoid[crowdest])
            crowdest = k;
        if (attract[k] > attract[best])
            best = k;
    }
    // He runs directly away from the worst octant, even if that leads away from his box: 6 + 4 is
    // 10, which the mask turns into 2.
    if (avoid[crowdest] <= threshold)
        return int8_t((crowdest + 4) & 7);
    return int8_t(best);
}

static void runoctant(PlayerRec* p, int8_t octant)
{
    // 512 angle units make one octant, eight of them a full turn of 4096; octant 3 is heading
    // 1536.
    ASSIGN_move(p, MOVE_RUN, uint16_t((octant & 7) * 512), 0, 0);
}

int16_t REF_standstart(PlayerRec* p)
{
    p->work[W_STATE] = 0;
    int n = officialnumber(p);
    // Lifts the counter above 99, which makes REF_stand choose a direction at once. The offset is
    // a multiple of 4, so the official's place in the four-tick rhythm is kept.
    if (n >= 0 && n < REF_OFFICIALS)
        refblock.direction[n] = int8_t(refblock.direction[n] + 100);
    return 0;
}

// The base step, which goes on until another step is put on top of it. A hard enough hit pushes
// the hit pause; otherwise he is steered toward his role's box.
int16_t REF_stand(PlayerRec* p)
{
    int n = officialnumber(p);
    if (n < 0 || n >= REF_OFFICIALS || !p->body)
        return 0;
    int32_t b[3];
    BALL_position(b);
    bool userhit = p->attacker && (p->attacker->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER;
    // The hit counts only near the ball, within 10 yards, unless a user's player caused it; then
    // distance does not matter.
    if (p->hitmeter > HITPAUSE_METER &&
        (PLAYER_approxdist(std::abs(b[0] - p->body->pos[0]), std::abs(b[1] - p->body->pos[1])) <= 10 * YARD ||
         userhit)) {
        ASSIGN_push(p, ASSIGN_cmd(STEP_HITPAUSE));
        return 0;
    }
    int8_t& counter = refblock.direction[n];
    int8_t& octant = refblock.octant[n];
    // A new choice is made on every fourth call, and the ones between repeat the last octant.
    // Official 2 starts at 102: he chooses, goes to 3, then to 0, and chooses again. The high bit
    // of the octant marks standing.
    if (counter == 0 || counter > 99) {
        octant = choosedirection(p);
        if (octant & 0x80)
            PLAYER_requestaction(p, REFACT_STAND);
        else
            runoctant(p, octant);
    } else if (!(octant & 0x80)) {
        runoctant(p, octant);
    }
    counter = int8_t((counter + 1) & 3);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Fetching the ball (step 67)

int16_t REF_fetchstart(PlayerRec* p)
{
    // Collisions are off for the whole crew, so nobody blocks the way to the ball.
    REF_officialsolid(false);
    PLAYER_requestaction(p, REFACT_RUN);
    p->work[W_STATE] = 0;
    p->work[W_TICKS] = 0;
    p->work[W_FIRST] = 0;
    return 0;
}

// Progress is measured toward +y. A ball exactly on the line is not short.
static bool shortofline() { return gamestate.resultspot[1] < gamestate.linetogain; }

static void pickup(PlayerRec* p, const int32_t b[2])
{
    faceto(p, b[0], b[1]);
    PLAYER_requestaction(p, REFACT_PICKUP);
    // State 3 calls this again until the pick-up has become his current action.
    p->work[W_STATE] = 3;
}

// Officials who threw the flag go and pick it up.
static void collectflags()
{
    for (int i = 0; i < REF_OFFICIALS; i++) {
        PlayerRec* o = official(i);
        if (!(o->flags & PLAYERFLAG_FLAGTHROWN))
            continue;
        // Cleared before the step is given, so each throw leads to one pick-up only.
        o->flags &= ~PLAYERFLAG_FLAGTHROWN;
        PLAYER_requestaction(o, REFACT_RUN);
        if (ASSIGN_current(o) == STEP_OFFICIALSTAND)
            ASSIGN_push(o, ASSIGN_cmd(STEP_FLAGPICKUP));
        else
            ASSIGN_insertnext(o, ASSIGN_cmd(STEP_FLAGPICKUP));
    }
}

static void startmeasurewalk(PlayerRec* p)
{
    gamestate.officialspots[MARKER_POLE1][0] = refblock.measurespot[0];
    gamestate.officialspots[MARKER_CHAINEND][0] = refblock.measurespot[0];
    ISOCAM_stop();
    CAM_setview(13, p->body, 2);
    // Moving from 1 to 2 keeps REF_fetch from starting the walk again on later ticks.
    gamestate.measurementpending = 2;
    // A chain object left from an earlier measurement goes first, so there is one at most.
    if (refblock.measureobject && officiallist)
        OBJ_destroy(officiallist, refblock.measureobject);
    // The chain runs between the two poles.
    ObjRecord* const poles[2] = {gamestate.officials[REF_OFFICIALS + MARKER_POLE1].body,
                                 gamestate.officials[REF_OFFICIALS + MARKER_POLE2].body};
    refblock.measureobject = officiallist ? OBJ_create(officiallist, OBJTYPE_MEASURE, poles) : nullptr;
}

// The fetching official has the ball at his feet: signal, measure or pick it up.
static void atball(PlayerRec* p, const int32_t b[2])
{
    bool measuring = gamestate.measurementpending != 0;
    bool first = p->work[W_FIRST] == 0;
    // Marks the first tick at the ball, so players are pushed aside and the camera is moved once.
    // REF_userofficial later writes 2 into the same word.
    p->work[W_FIRST] = 1;
    if (first && refblock.signal) {
        REF_pushplayers(b, 2, 2, 2, nullptr);
        if (!measuring)
            CAM_setview(12, p->body, 0);
    }
    if (!gamestate.ballcarrier && !gamestate.ballofficial && BALL_body() && BALL_body()->pos[2] == 0)
        collectflags();
    if (!refblock.signal) {
        // Without a signal up, a measurement shows its result signal and waits; the following
        // ticks with a signal set continue below. Without a measurement he simply picks the ball
        // up.
        if (measuring) {
            if (shortofline())
                REF_showsignal(39, 5);
            else
                REF_showsignal(38, 2);
        } else {
            pickup(p, b);
        }
        return;
    }
    // The verdict waits until the first pole has finished its walk.
    if (measuring && gamestate.officials[REF_OFFICIALS + MARKER_POLE1].action == MARKERANIM_WALK)
        return;
    // Zero ticks means the wait has not begun, so the view and the commentary come once, before
    // the count starts.
    if (measuring && p->work[W_TICKS] == 0) {
        CAM_setview(14, p->body, 0);
        if (shortofline())
            commentplayerevent(2, 26, gamestate.outcome.flags & OUTCOME_TURNOVER);
        else
            commentplayerevent(1, 23, 0);
    }
    p->work[W_TICKS] += frameticks;
    if (p->work[W_TICKS] < 30)
        return;
    faceheading(p, 3072);
    // A nonzero result skips the wait and goes straight to the pick-up. Otherwise state 2 waits
    // for the gesture to end and then does the same, closing the measurement there.
    if (PLAYER_setaction(p, shortofline() ? REFACT_SHORT : REFACT_FIRSTDOWN, nullptr) != 0) {
        REF_endmeasure();
        REF_showsignal(0, 0);
        pickup(p, b);
    } else {
        p->work[W_STATE] = 2;
        REF_showsignal(0, 0);
    }
}

// States: 0 runs to the ball and handles signals, 2 waits for the gesture, 3 picks the ball up, 4
// hands over to the spotting step. It returns 1 when the step is over and 0 while it goes on.
int16_t REF_fetch(PlayerRec* p)
{
    if (gamestate.ballcarrier || !p->body)
        return 0;
    // A running touchdown animation ends the fetch without spotting.
    if (TDANIM_getstate() != 0)
        return 1;
    int32_t b[3];
    BALL_position(b);
    ObjRecord* ballbody = BALL_body();
    switch (p->work[W_STATE]) {
    case 0:
        if (shortpath()) {
            if (ballbody && ballbody->pos[2] == 0 && !gamestate.ballofficial) {
                p->body->pos[0] = b[0];
                p->body->pos[1] = b[1];
                stop(p->body);
                ball.state = BALL_DEAD;
                ballbody->pos[2] = 0;
                p->work[W_STATE] = 4;
            }
            return 0;
        }
        if (gamestate.measurementpending == 1 && b[0] == refblock.measurespot[0] && b[1] == refblock.measurespot[1])
            startmeasurewalk(p);
        if (!near(p, b[0], b[1], YARD)) {
            runto(p, b[0], b[1]);
            return 0;
        }
        // He waits beside a ball still half a yard or more in the air, and while a cart is in use.
        if ((ballbody && ballbody->pos[2] >= HALFYARD) || refblock.cartstate != CART_NONE)
            return 0;
        stop(p->body);
        // Still 1 means the ball is not yet at the measurement spot. He carries it there through
        // REF_spot, which queues another fetch; that one finds the ball in place and starts the
        // walk.
        if (gamestate.measurementpending == 1) {
            pickup(p, b);
            return 0;
        }
        atball(p, b);
        return 0;
    case 2:
        if (!(p->body->flags & OBJF_ACTIONPENDING)) {
            pickup(p, b);
            if (gamestate.measurementpending)
                REF_endmeasure();
        }
        return 0;
    case 3:
        if (p->action == REFACT_PICKUP) {
            // The animation marks the moment the hand reaches the ball. Only then does the ball
            // become his, so it does not jump to him early.
            if (p->body->flags & BODY_PUTDOWN) {
                ball.state = BALL_DEAD;
                BALL_settee(p);
                if (ballbody)
                    ballbody->pos[2] = 0;
                p->work[W_STATE] = 4;
            }
        } else {
            pickup(p, b);
        }
        return 0;
    case 4:
        if (p->body->flags & OBJF_ACTIONPENDING)
            return 0;
        // Queued before returning 1, so the spotting step follows directly on this one.
        ASSIGN_insertnext(p, ASSIGN_cmd(STEP_SPOT));
        PLAYER_requestaction(p, REFACT_RUN);
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// Spotting the ball (step 68)

int16_t REF_spotstart(PlayerRec* p)
{
    p->work[W_STATE] = 0;
    return 0;
}

// Gives two places: where the ball goes and where the official stands. They differ only during a
// measurement, when he stops a yard and a quarter to one side, the side depending on the mirrored
// view.
static void spotpoint(int32_t point[2], int32_t walk[2])
{
    bool measuring = gamestate.measurementpending != 0;
    point[0] = measuring ? refblock.measurespot[0] : ball.spotx;
    point[1] = measuring ? refblock.measurespot[1] : ball.spoty;
    walk[0] = point[0];
    walk[1] = point[1];
    if (measuring)
        walk[0] += viewmirrored(mainview()) ? -(YARD + YARD / 4) : YARD + YARD / 4;
}

// The view kind the cameras take once the ball is ready for a kick or an aimed pass.
static void kickcameras()
{
    if (kickoff()) {
        CAM_setalltype(4);
        return;
    }
    if (PlayFlags & PLAYFLAG_USEROFFENCE)
        JOY_startpassaim();
    CAM_setalltype(PLAY_anyassign(offenceside, 33) ? 8 : 9);
}

// The ball goes down at the point: state 1, still, in its rest position.
static void putdown(const int32_t point[2])
{
    BALL_release(BALL_ATSPOT);
    if (ObjRecord* body = BALL_body()) {
        body->pos[0] = point[0];
        body->pos[1] = point[1];
        body->pos[2] = 0;
        stop(body);
    }
    ball.rotation[0] = kickoff() ? 255 : 1023;
    ball.rotation[1] = ball.rotation[2] = 0;
    ball.spin[0] = ball.spin[1] = ball.spin[2] = 0;
    ball.spinflags = 0;
}

// The ball is ready for play.
static void ballready()
{
    // A queued display event holds the play clock back.
    if (!DISP_haseventqueued())
        REF_startplayclock();
    if (gamestate.whistlelevel == WHISTLE_READY)
        REF_logevent28();
    // Read after the clock may have been started above: a play clock of 25 gives 22.
    if (sidestate[offenceside] == SIDESTATE_SET)
        setat = int16_t(gamestate.playclock - 3);
    if (PlayFlags & PLAYFLAG_KICKPLAY)
        kickcameras();
    REF_placemarkers();
}

// States: 0 walks to the spot, 3 waits for the put-down, 4 lets the action finish. The ball goes
// down only after the flag, the dead-ball presentation and any kickoff delay are out of the way.
int16_t REF_spot(PlayerRec* p)
{
    if (!p->body)
        return 0;
    bool measuring = gamestate.measurementpending != 0;
    bool kickwait = kickoff() && extradelay != 0;
    bool safety = (PlayFlags & PLAYFLAG_FREEKICK) != 0;
    int32_t point[2], walk[2];
    spotpoint(point, walk);
    switch (p->work[W_STATE]) {
    case 0:
        if (PEN_flagpending())
            return 0;
        if (shortpath()) {
            if ((PlayFlags & PLAYFLAG_NOTBEGUN) || kickwait)
                return 0;
            p->body->pos[0] = ball.spotx;
            p->body->pos[1] = ball.spoty;
            stop(p->body);
            p->work[W_STATE] = 3;
            return 0;
        }
        runto(p, walk[0], walk[1]);
        // On arrival he still holds the ball while the play has not begun or a kickoff delay runs;
        // the course is renewed each tick until then.
        if (!near(p, walk[0], walk[1], HALFYARD) || (PlayFlags & PLAYFLAG_NOTBEGUN) || kickwait)
            return 0;
        stop(p->body);
        p->runrequest = 0;
        p->work[W_STATE] = 3;
        if (safety) {
            // He stands at once: the key frame he marks must outlive the change of action.
            PLAYER_requestaction(p, REFACT_STAND);
            PLAYER_setactionclear(p, REFACT_STAND, &p->params);
            p->body->flags |= BODY_PUTDOWN;
        } else {
            faceto(p, point[0], point[1]);
            PLAYER_requestaction(p, REFACT_SETBALL);
        }
        return 0;
    case 3:
        if (kickwait || (safety && !(PlayFlags & PLAYFLAG_PRESNAP)))
            return 0;
        // If he has been moved more than a yard from his place, he walks back before the ball goes
        // down.
        if (!near(p, walk[0], walk[1], YARD + 1)) {
            p->work[W_STATE] = 0;
            runto(p, walk[0], walk[1]);
            return 0;
        }
        if ((p->body->flags & BODY_PUTDOWN) || shortpath()) {
            putdown(point);
            p->work[W_STATE] = 4;
            // A ball put down for measuring is not ready for play, so neither the play clock nor
            // the kick cameras start.
            if (!measuring)
                ballready();
        }
        // On a free kick the ball does not stay on the ground but goes to the first player of the
        // defence side, if there is one.
        if (safety && ball.state == BALL_ATSPOT)
            if (PlayerRec* kicker = gamestate.players[defenceside][0])
                BALL_givecarrier(kicker);
        return 0;
    case 4:
        if (p->body->flags & OBJF_ACTIONPENDING)
            return 0;
        // Back to the fetch: the ball now lies exactly on the measurement spot, which is the
        // condition for the chain walk.
        if (measuring) {
            gamestate.officialspots[MARKER_POLE1][0] = refblock.measurespot[0];
            gamestate.officialspots[MARKER_CHAINEND][0] = refblock.measurespot[0];
            ASSIGN_insertnext(p, ASSIGN_cmd(STEP_FETCH));
            PLAYER_requestaction(p, REFACT_STAND);
        } else {
            PLAYER_requestaction(p, REFACT_RUN);
        }
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------
// The pause of an official who has been hit (step 70)

int16_t REF_hitpausestart(PlayerRec* p)
{
    PLAYER_requestaction(p, REFACT_HIT);
    if (p->body)
        p->body->flags &= ~BODY_COLLIDES;
    p->work[W_STATE] = 0;
    return 0;
}

int16_t REF_hitpause(PlayerRec* p)
{
    switch (p->work[W_STATE]) {
    case 0:
        // The pause is counted only once the hit action is really running. Until then it is
        // requested anew, because REF_updateofficials resets the request each tick.
        if (p->action == REFACT_HIT) {
            // Bounds the pause whatever the force: 90 becomes 40 and 5 becomes 20.
            p->hitmeter = std::clamp<int16_t>(p->hitmeter, 20, HITPAUSE_METER);
            p->work[W_STATE] = 1;
        } else {
            PLAYER_requestaction(p, REFACT_HIT);
        }
        return 0;
    case 1:
        // REF_animateofficials takes another 2 a tick, so with frameticks at 1 a meter of 40 runs
        // out after about 14 ticks.
        p->hitmeter = int16_t(p->hitmeter - frameticks);
        if (p->hitmeter <= 0) {
            p->hitmeter = 0;
            PLAYER_requestaction(p, REFACT_RECOVER);
            p->work[W_STATE] = 2;
        }
        return 0;
    default:
        if (p->action != REFACT_RECOVER) {
            PLAYER_requestaction(p, REFACT_RECOVER);
            return 0;
        }
        PLAYER_requestaction(p, REFACT_RUN);
        return 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Practice: the user marks the ball (steps 74 and 75)

int16_t REF_userofficialstart(PlayerRec* p)
{
    // The low bits carry the number of the practising user, so the official answers to that user's
    // controller.
    p->controller = uint8_t(PLAYERCTRL_USER + (practiceuser & PLAYERCTRL_NUMBERMASK));
    return REF_fetchstart(p);
}

// Fetches the ball like step 67 and holds it; once the boxes are gone the cursor and the ball wait at
// the practice spot for the user.
int16_t REF_userofficial(PlayerRec* p)
{
    if (!p->body)
        return 0;
    // State 4 is not passed on to REF_fetch, so its spotting step is not queued and the official
    // keeps the ball. Its return value is ignored for the same reason: this step does not end by
    // itself.
    if (p->work[W_STATE] != 4) {
        REF_fetch(p);
        return 0;
    }
    // The value 2 marks the set-up as done; atball writes only 1 here, so the two uses do not
    // clash.
    if (p->work[W_FIRST] == 2 || DISP_getmsgactive() || DISP_hasmsgbox())
        return 0;
    p->work[W_FIRST] = 2;
    if (ObjRecord* cursor = gamestate.ballspotmarker) {
        cursor->pos[0] = ball.spotx;
        cursor->pos[1] = ball.spoty;
        cursor->flags |= OBJF_ACTIVE;
    }
    if (ObjRecord* body = BALL_body()) {
        body->pos[0] = ball.spotx;
        body->pos[1] = ball.spoty;
    }
    return 0;
}

int16_t REF_respotstart(PlayerRec* p)
{
    if (ObjRecord* cursor = gamestate.ballspotmarker) {
        // The cursor's place becomes both the spot and the result of the play. This comes before
        // the markers and the ball are placed, which read those values. Without a cursor the old
        // spot stays.
        ball.spotx = gamestate.resultspot[0] = cursor->pos[0];
        ball.spoty = gamestate.resultspot[1] = cursor->pos[1];
        cursor->flags &= ~OBJF_ACTIVE;
    }
    REF_placemarkers();
    PLAYER_requestaction(p, REFACT_SETBALL);
    const int32_t spot[2] = {ball.spotx, ball.spoty};
    putdown(spot);
    if (PlayFlags & PLAYFLAG_KICKPLAY)
        kickcameras();
    else
        CAM_setalltype(0);
    DISP_clearmsg2();
    return 0;
}

int16_t REF_respot(PlayerRec* p)
{
    // Control goes back from the user before the standing step replaces his queue and the play is
    // ended.
    p->controller = 0;
    ASSIGN_give(p, ASSIGN_cmd(STEP_OFFICIALSTAND));
    REF_endplay(40, 210);
    return 1;
}
