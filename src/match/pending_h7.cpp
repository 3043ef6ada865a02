// PLACEHOLDER: running, motion physics and collisions are not built here: a run request becomes a
// velocity at a fixed top speed and a player on the ground without one stops; bodies move by their
// velocity under gravity (no friction, drag or field box); volumes take their shape and no pair of
// bodies reacts; fatigue only marks the player as exerted. The vector helpers follow their formulas.
#include <cmath>

#include "engine/fixmath.h"
#include "engine/objects.h"
#include "match/collide.h"
#include "match/physics.h"
#include "match/running.h"
#include "frontend/usersettings.h"
#include "match/state.h"

// Turns run requests into motion in two stages: the PLRUN calls consume each record's request and
// set its body's velocity, and PHYS_moveall then turns velocity into position. A run made before
// the move therefore takes effect in that same move. Collision volumes come from one shared pool,
// and the field box is stored here and handed out, but the movement doesn't consult it.
const VolumeShape collideshapes[SHAPE_COUNT] = {
    {0, 0, 0, 37, 6}, {0, 0, 0, 30, 8}, {0, 0, 0, 8, 10}, {0, 0, 0, 8, 10}, {0, 0, 0, 8, 10}, {0, 0, 0, 48, 6},
};
static CollisionVolume volumes[COLLIDE_MAXVOLUMES];
static int32_t volumecount;

CollisionVolume* COLLIDE_attach(ObjRecord* body, uint16_t type)
{
    // Slots are handed out in order and not returned singly; only COLLIDE_init or COLLIDE_free
    // empties the pool, so callers must expect null once it is full.
    if (volumecount >= COLLIDE_MAXVOLUMES)
        return nullptr;
    CollisionVolume* volume = &volumes[volumecount++];
    *volume = CollisionVolume{0, 0, 0, 0, 0, body, type};
    body->volume = volume;
    body->flags |= OBJF_HASVOLUME;
    return volume;
}

void COLLIDE_setvolumepos(ObjRecord* body, const VolumeShape* shape)
{
    CollisionVolume* volume = body->volume;
    if (!volume || !(body->flags & OBJF_ACTIVE))
        return;
    volume->dx = shape->dx;
    volume->dy = shape->dy;
    volume->zlow = shape->zlow;
    volume->zhigh = shape->zhigh;
    volume->radius = shape->radius;
}

void COLLIDE_init(int32_t) { volumecount = 0; }
void COLLIDE_free() { volumecount = 0; }
void COLLIDE_run() {}

// Angle 0 points along +y and 1024 along +x, 4096 to the turn. An x within 254 of zero counts as
// straight up or down the field, and a zero vector gives 0.
int32_t PHYS_vectoangle(const int32_t v[2])
{
    if (std::abs(v[0]) <= 254)
        return v[1] < 0 ? 2048 : 0;
    return (1024 - FIX_atan2(v[0], v[1])) & 0xFFF;
}

void PHYS_polartovec(int32_t angle, int32_t out[2], int32_t magnitude)
{
    out[0] = int32_t((int64_t(magnitude) * FIX_sin(angle)) >> 16);
    out[1] = int32_t((int64_t(magnitude) * FIX_cos(angle)) >> 16);
}

// Dropping 4 bits and restoring them after the root keeps the scale: (3 << 20, 4 << 20) sums to 25
// << 16, whose root 5 << 16 returns as 5 << 20.
int32_t PHYS_veclen(const int32_t v[2])
{
    int64_t x = v[0] >> 4, y = v[1] >> 4;
    int64_t sum = ((x * x) >> 16) + ((y * y) >> 16);
    if (sum > 0x7FFFFFFF)
        return 0x7FFFFFFF;
    return FIX_sqrt(int32_t(sum)) << 4;
}

static void moverecord(PlayerRec* record, int32_t ticks)
{
    ObjRecord* body = record->body;
    if (!body)
        return;
    record->prevx = body->pos[0];
    record->prevy = body->pos[1];
    // Gravity goes in before the position step, so this move already uses the reduced vertical
    // speed.
    if (body->pos[2] > 0 || body->vel[2] > 0)
        body->vel[2] -= body->gravity * ticks;
    for (int i = 0; i < 3; i++)
        body->pos[i] += body->vel[i] * ticks;
    if (body->pos[2] < 0) {
        body->pos[2] = 0;
        body->vel[2] = 0;
    }
}

void PHYS_moveall(int32_t ticks)
{
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next)
        moverecord(p, ticks);
    for (PlayerRec& official : gamestate.officials)
        moverecord(&official, ticks);
}

// A tenth of a yard per tick at full speed.
constexpr int32_t RUN_TOPSPEED = 0x1B0A3;

void PLRUN_run(PlayerRec* record)
{
    ObjRecord* body = record->body;
    uint8_t kind = record->runrequest;
    // A request lasts for one call, even without a body; a runner must ask again each time or
    // stop.
    record->runrequest = RUN_NONE;
    if (!body)
        return;
    // Airborne bodies keep their horizontal velocity.
    if (kind == RUN_NONE && body->pos[2] == 0)
        body->vel[0] = body->vel[1] = 0;
    if (kind == RUN_NONE || kind > RUN_STEERFACING)
        return;
    int32_t v[2];
    int32_t factor = kind == RUN_STEER ? 0x10000 : record->runfactor;
    PHYS_polartovec(record->runheading, v, int32_t((int64_t(RUN_TOPSPEED) * factor) >> 16));
    // An impulse adds to the current velocity and leaves the facing alone.
    if (kind == RUN_IMPULSE) {
        body->vel[0] += v[0];
        body->vel[1] += v[1];
        return;
    }
    body->vel[0] = v[0];
    body->vel[1] = v[1];
    record->facing = kind == RUN_STRAFE ? record->runfacing : record->runheading;
}

void PLRUN_runall()
{
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next)
        PLRUN_run(p);
}

void PLRUN_runofficials()
{
    for (PlayerRec& official : gamestate.officials)
        PLRUN_run(&official);
}

void PLAYER_addfatigue(PlayerRec* record, int32_t) { record->flags |= PLAYERFLAG_EXERTED; }

int32_t PLRUN_topspeed(int32_t s)
{
    int32_t g = USET_byte(USET_GAMESPEED);
    return ((g * s) / 512 + s) * 128 + 0x1B0A3;
}

static FieldBox fieldbox = PHYS_MATCHBOX;

void PHYS_setbounds(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax)
{
    // FieldBox takes both minimums first, unlike the parameter order.
    fieldbox = FieldBox{int16_t(xmin), int16_t(ymin), int16_t(xmax), int16_t(ymax)};
}

const FieldBox* PHYS_bounds() { return &fieldbox; }
