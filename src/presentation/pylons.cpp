/*
 * Knocks over a pylon, tumbles it, lays it down and stands it up again, with one shared motion
 * record for all pylons. A contact fills the record and installs the tick routine as the object's
 * update; each tick then steps the physics, picks tumbling, wobbling or rest, and turns the model.
 * The record stays taken after the pylon has stopped, so no other can be knocked until a reset or
 * a setup clears it.
 */
#include "presentation/pylons.h"

#include <algorithm>
#include <cstdlib>

#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/trace.h"
#include "match/collide.h"
#include "match/physics.h"
#include "match/player.h"
#include "render/model.h"

static PylonMotion moving;

// A pylon volume: 1/4 yard across, 1 1/8 yards high.
static constexpr VolumeShape PYLONSHAPE = {0, 0, 0, 18, 2};
static constexpr int32_t KNOCKSPEED = 0x40000;
static constexpr int32_t KNOCKLIFT = 0x8000;
static constexpr int32_t WOBBLESTOP = 2048;

const PylonMotion& PYLON_motion() { return moving; }

static int32_t draw(uint32_t n) { return int32_t(RAND_range(0, n, RAND_HERE)); }

// The record keeps signed angles so they can be compared with plus or minus 1024, a quarter turn;
// only the model gets them wrapped to 12 bits, -100 becoming 3996.
static void showangles(ObjRecord* pylon)
{
    const int16_t angles[3] = {int16_t(moving.angle[0] & 0xFFF), int16_t(moving.angle[1] & 0xFFF),
                               int16_t(moving.angle[2] & 0xFFF)};
    setmodelrotation(pylon, angles);
}

void PYLON_setup(ObjRecord* pylon)
{
    if (!pylon)
        return;
    pylon->flags |= OBJF_GRAVITY | OBJF_FRICTION | OBJF_BELOWGROUND;
    if (COLLIDE_attach(pylon, VOLUME_PYLON))
        COLLIDE_setvolumepos(pylon, &PYLONSHAPE);
    pylon->stopspeed = 2048;
    pylon->flags |= BODY_COLLIDES;
    pylon->update = nullptr;
    pylon->vel[0] = pylon->vel[1] = pylon->vel[2] = 0;
    pylon->gravity = 3328;
    pylon->friction = 1;
    const int16_t upright[3] = {0, 0, 0};
    setmodelrotation(pylon, upright);
    // This drops whichever pylon was moving without putting it back; its tick routine then returns
    // at once, as it no longer matches the record.
    moving = PylonMotion{};
}

uint16_t PYLON_hit(ObjRecord* body, ObjRecord* pylon)
{
    if (!body || !pylon)
        return 0;
    // The two bodies may come in either order; after this the pylon is in the second.
    if (body->volume && body->volume->type == VOLUME_PYLON)
        std::swap(body, pylon);
    if (!pylon->volume || pylon->volume->type != VOLUME_PYLON || moving.pylon)
        return 0;
    // Scatters the body's direction by roughly 11 degrees either way; the sum can leave 0..4095,
    // hence the mask below.
    const int32_t heading = PHYS_vectoangle(body->vel) + draw(255) - 127;
    int32_t v[2];
    PHYS_polartovec(heading & 0xFFF, v, KNOCKSPEED);
    pylon->vel[0] = v[0];
    pylon->vel[1] = v[1];
    pylon->vel[2] = KNOCKLIFT;
    // Pitch and roll each turn at least 20 units a tick, so the slowest takes 52 ticks to pass
    // 1024.
    int16_t pitchspin = int16_t(20 + draw(25));
    if (draw(100) < 50)
        pitchspin = int16_t(-pitchspin);
    int16_t rollspin = int16_t(20 + draw(25));
    if (draw(100) < 50)
        rollspin = int16_t(-rollspin);
    moving = PylonMotion{};
    moving.spin[0] = pitchspin;
    moving.spin[1] = rollspin;
    moving.spin[2] = int16_t(draw(60) - 30);
    // The faster spin names the axis it falls over, pitch on a tie: pitch 22 with roll -40 gives
    // lying values 0 and -1024. Exactly one is nonzero, which the tick relies on.
    if (std::abs(pitchspin) < std::abs(rollspin)) {
        moving.lying[0] = 0;
        moving.lying[1] = int16_t(rollspin < 0 ? -1024 : 1024);
    } else {
        moving.lying[0] = int16_t(pitchspin < 0 ? -1024 : 1024);
        moving.lying[1] = 0;
    }
    // Must be noted before the pylon flies off, since the reset puts it back here.
    for (int i = 0; i < 3; i++)
        moving.rest[i] = pylon->pos[i];
    moving.pylon = pylon;
    pylon->update = PYLON_tick;
    TRACE_add("pylon", "knocked x=%d y=%d", pylon->pos[0], pylon->pos[1]);
    return 1;
}

void PYLON_wobble(ObjRecord* pylon)
{
    const int64_t vx = std::llabs(int64_t(pylon->vel[0])), vy = std::llabs(int64_t(pylon->vel[1]));
    // The speed against the stop threshold, squared in 64 bits.
    if (vx * vx + vy * vy < int64_t(WOBBLESTOP) * WOBBLESTOP) {
        pylon->vel[0] = pylon->vel[1] = pylon->vel[2] = 0;
        moving.spin[0] = moving.spin[1] = moving.spin[2] = 0;
        moving.wobbling = false;
        return;
    }
    // Estimates the speed as the larger part plus half the smaller: 40000 and 20000 give 50000, an
    // amplitude of 195. Around a lying value of 1024 the limits are 829 and 1219, with a spin of
    // 12.
    const int64_t a = (std::max(vx, vy) + std::min(vx, vy) / 2) >> 8;
    moving.amplitude = int32_t(std::min<int64_t>(a, 0x7FFF));
    const int32_t amp = moving.amplitude;
    moving.wobbling = true;
    moving.pitchlimit[0] = moving.lying[0] - amp;
    moving.pitchlimit[1] = moving.lying[0] + amp;
    moving.rolllimit[0] = moving.lying[1] - amp;
    moving.rolllimit[1] = moving.lying[1] + amp;
    moving.spin[0] = moving.spin[1] = int16_t(amp >> 4);
    // Any speed that passed the stop test gives an amplitude of at least 8, so the draw's range is
    // never zero.
    moving.spin[2] = int16_t(draw(uint32_t(amp >> 3)) - (amp >> 4));
}

// Keeps an angle between its limits, turning its spin back at a limit.
static void bounce(int16_t& angle, int16_t& spin, const int32_t limit[2])
{
    if (angle < limit[0]) {
        angle = int16_t(limit[0]);
        spin = int16_t(-spin);
    } else if (angle > limit[1]) {
        angle = int16_t(limit[1]);
        spin = int16_t(-spin);
    }
}

void PYLON_tick(ObjRecord* pylon)
{
    if (!pylon || pylon != moving.pylon)
        return;
    const int32_t ticks = std::max<int32_t>(frameticks, 0);
    // The step comes first in the test so that it runs every time; vertical speed alone also
    // counts as moving.
    const bool moved = PHYS_stepobject(pylon, ticks) != 0 || pylon->vel[2] != 0;
    if (moved) {
        if (pylon->pos[2] < 0) {
            pylon->pos[2] = 0;
            // Rebounds with an eighth of the falling speed: -800 becomes 100.
            pylon->vel[2] = -(pylon->vel[2] / 8);
        }
        if (moving.wobbling) {
            // Worked out anew from the current speed, so the limits close in as friction slows the
            // pylon.
            PYLON_wobble(pylon);
        } else if (moving.angle[0] < -1024 || moving.angle[0] > 1024 || moving.angle[1] < -1024 ||
                   moving.angle[1] > 1024) {
            // It falls: on the ground, the angle it does not fall over put at its lying value.
            pylon->vel[2] = 0;
            pylon->pos[2] = 0;
            if (moving.lying[0] == 0)
                moving.angle[0] = 0;
            else
                moving.angle[1] = 0;
            PYLON_wobble(pylon);
        }
    } else if (moving.wobbling) {
        // Friction has brought it to rest: the wobble ends too.
        PYLON_wobble(pylon);
    } else {
        // At rest without having tipped: it stops tumbling.
        moving.spin[0] = moving.spin[1] = moving.spin[2] = 0;
    }
    // Spins are per tick, so a step of several ticks adds them that many times and one of zero
    // leaves the angles alone.
    for (int t = 0; t < ticks; t++)
        for (int i = 0; i < 3; i++)
            moving.angle[i] = int16_t(moving.angle[i] + moving.spin[i]);
    // Follows the turning, so the angles shown never lie outside the limits.
    if (moving.wobbling) {
        bounce(moving.angle[0], moving.spin[0], moving.pitchlimit);
        bounce(moving.angle[1], moving.spin[1], moving.rolllimit);
    }
    showangles(pylon);
}

void PYLON_reset()
{
    ObjRecord* pylon = moving.pylon;
    if (!pylon)
        return;
    pylon->update = nullptr;
    for (int i = 0; i < 3; i++) {
        pylon->pos[i] = moving.rest[i];
        pylon->vel[i] = 0;
    }
    // Cleared only after the resting place is read, and before the angles are shown, so that the
    // model is drawn upright.
    moving = PylonMotion{};
    showangles(pylon);
}
