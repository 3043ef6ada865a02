/*
 * Bodies advance here by changing their speeds first and then moving with the new speeds, inside a
 * field box. PHYS_stepobject does this for a lone body through the gravity, friction and move
 * steps, while PHYS_moveall runs PHYS_moveobject, a single-pass variant with its own clamp, over
 * the player and official records. Both paths share one static box, which PHYS_setbounds replaces.
 * Wind, landing prediction and the heading and length helpers work on the same fixed-point units,
 * with sums that wrap and quotients that saturate.
 */
#include "match/physics.h"

#include <cstdlib>

#include "engine/divide.h"
#include "engine/environment.h"
#include "engine/fixmath.h"
#include "engine/fixmatrix.h"
#include "engine/objects.h"
#include "match/ball.h"
#include "match/matchtypes.h"
#include "match/player.h"
#include "match/state.h"
#include "render/viewmirror.h"
#include "render/views.h"

static FieldBox fieldbox = PHYS_MATCHBOX;

// Sums and products of positions and velocities wrap at 32 bits, as the integrator always did;
// computed wide so that the wrap is defined.
static int32_t wrap32(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

static int32_t saturate32(int64_t value) {
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// The weakening of ground friction on a wet field for bodies showing animation flag 10: k - k x s / 512.
static int64_t wetfriction(int64_t k) {
    uint8_t wetness = 0;
    ENV_getbyte(&wetness);
    // Wetness 128 takes a quarter off: k = -200 becomes -200 + 50 = -150.
    return k - k * wetness / 512;
}

// friction / 2 - 250, at most -1: the body's friction word works as its mass.
static int32_t frictionbase(const ObjRecord* body) {
    int32_t k = static_cast<int32_t>(body->friction) / 2 - 250;
    // The result must stay negative, since slowdown adds v x k / 1024 and a positive k would speed
    // the body up. Friction 300 gives -100; 500 or more gives -1.
    return k > -1 ? -1 : k;
}

// With k = -100, a speed of 65536 loses 16384 x 100 / 256 = 6400 and becomes 59136.
static int32_t slowdown(int32_t v, int64_t k) { return wrap32(v + ((static_cast<int64_t>(v >> 2) * k) >> 8)); }

void PHYS_gravity(ObjRecord* body, int32_t ticks) {
    // Height 0 counts as resting, so a grounded body builds up no downward speed; one launched
    // from the ground feels gravity from the step after it has left.
    if ((body->flags & OBJF_GRAVITY) && body->pos[2] != 0)
        body->vel[2] = wrap32(body->vel[2] - static_cast<int64_t>(ticks) * body->gravity);
}

void PHYS_friction(ObjRecord* body, int32_t ticks) {
    if (!(body->flags & OBJF_FRICTION) || body->pos[2] != 0) return;
    int64_t k = (static_cast<int64_t>(frictionbase(body) * 5 / 4) * ticks * gamestate.groundfriction) >> 17;
    if ((body->flags & BODY_WET) && body->type == OBJTYPE_PLAYER) k = wetfriction(k);
    int64_t stop = static_cast<int32_t>(body->stopspeed);
    for (int axis = 0; axis < 2; ++axis) {
        int32_t& v = body->vel[axis];
        if (v == 0) continue;
        v = slowdown(v, k);
        // Positive speeds of 1 to 3 have v >> 2 = 0 and would never decay, so the stop speed ends
        // the creep.
        if (std::llabs(v) < stop) v = 0;
    }
}

void PHYS_grounded(ObjRecord* body) {
    body->pos[2] = 0;
    body->vel[2] = 0;
}

// Clamped on the whole-sixteenths part: a position a fraction past the maximum stays where it is.
static int32_t clampsixteenths(int32_t v, int32_t minimum, int32_t maximum) {
    // The shift rounds down, so the two edges differ: any fraction below the minimum snaps back,
    // while up to 65535/65536 past the maximum is kept. The cast avoids shifting a negative signed
    // value.
    if ((v >> 16) < minimum) return static_cast<int32_t>(static_cast<uint32_t>(minimum) << 16);
    if ((v >> 16) > maximum) return static_cast<int32_t>(static_cast<uint32_t>(maximum) << 16);
    return v;
}

int32_t PHYS_move(ObjRecord* body, int32_t ticks) {
    body->pos[0] = clampsixteenths(wrap32(body->pos[0] + static_cast<int64_t>(ticks) * body->vel[0]),
                                   fieldbox.xmin, fieldbox.xmax);
    body->pos[1] = clampsixteenths(wrap32(body->pos[1] + static_cast<int64_t>(ticks) * body->vel[1]),
                                   fieldbox.ymin, fieldbox.ymax);
    body->pos[2] = wrap32(body->pos[2] + static_cast<int64_t>(ticks) * body->vel[2]);
    if (body->pos[2] < 0 && !(body->flags & OBJF_BELOWGROUND)) PHYS_grounded(body);
    // Clamping leaves the velocity alone, so a body pressed against the edge of the box still
    // reports 1.
    return (body->vel[0] != 0 || body->vel[1] != 0) ? 1 : 0;
}

int32_t PHYS_stepobject(ObjRecord* body, int32_t ticks) {
    // Gravity and friction both test the height from before the move, so a body landing in this
    // step gets its first friction in the next one.
    PHYS_gravity(body, ticks);
    PHYS_friction(body, ticks);
    return PHYS_move(body, ticks);
}

// Clamped on the full 16.16 value.
static int32_t clampfull(int32_t v, int32_t minimum, int32_t maximum) {
    int32_t low = static_cast<int32_t>(static_cast<uint32_t>(minimum) << 16);
    int32_t high = static_cast<int32_t>(static_cast<uint32_t>(maximum) << 16);
    if (v < low) return low;
    if (v > high) return high;
    return v;
}

void PHYS_moveobject(PlayerRec* record, const FieldBox* box, int32_t ticks, int32_t k0) {
    ObjRecord* body = record->body;
    if (!body) return;
    record->prevx = body->pos[0];
    record->prevy = body->pos[1];
    if (body->pos[2] <= 0) {
        if ((body->flags & OBJF_FRICTION) && (body->vel[0] != 0 || body->vel[1] != 0)) {
            // k0 already holds ground friction x ticks x 5, so >> 19 here matches the 5/4 and >>
            // 17 of PHYS_friction, apart from rounding.
            int64_t k = (static_cast<int64_t>(frictionbase(body)) * k0) >> 19;
            if (body->flags & BODY_WET) k = wetfriction(k);
            int32_t stop = static_cast<int32_t>(body->stopspeed);
            for (int axis = 0; axis < 2; ++axis) {
                int32_t& v = body->vel[axis];
                v = slowdown(v, k);
                if (v > -stop && v < stop) v = 0;
            }
        }
    } else if (body->flags & OBJF_GRAVITY) {
        body->vel[2] = wrap32(body->vel[2] - static_cast<int64_t>(body->gravity) * ticks);
    }
    body->pos[0] = clampfull(wrap32(body->pos[0] + static_cast<int64_t>(body->vel[0]) * ticks), box->xmin, box->xmax);
    body->pos[1] = clampfull(wrap32(body->pos[1] + static_cast<int64_t>(body->vel[1]) * ticks), box->ymin, box->ymax);
    body->pos[2] = wrap32(body->pos[2] + static_cast<int64_t>(body->vel[2]) * ticks);
    if (body->pos[2] < 0) {
        body->pos[2] = 0;
        // Only a downward speed is cancelled; a body still under the ground but rising keeps its
        // upward speed.
        if (body->vel[2] < 0) body->vel[2] = 0;
    }
    // Clearing the friction flag therefore spares a record's body friction for one step at most.
    body->flags |= OBJF_FRICTION;
}

void PHYS_moveall(int32_t ticks) {
    int32_t k0 = wrap32(static_cast<int64_t>(gamestate.groundfriction) * ticks * 5);
    for (PlayerRec* record = gamestate.playerlist; record; record = record->next)
        PHYS_moveobject(record, &fieldbox, ticks, k0);
    for (PlayerRec& official : gamestate.officials) PHYS_moveobject(&official, &fieldbox, ticks, k0);
}

// The wind's heading as the field is seen: turned half round in a mirrored view.
static int32_t windheading() {
    return envconditions.winddirection + (viewmirrored(mainview()) ? 2047 : 0);
}

void PHYS_wind(ObjRecord* body, int32_t ticks) {
    if (body->pos[2] <= 0) return;
    // The extra factor 256 keeps eight more fraction bits through the sine and cosine products;
    // the >> 8 below removes it.
    int32_t magnitude = static_cast<int32_t>(envconditions.windspeed) * ticks * 100 / 100 * 256;
    int32_t v[2];
    PHYS_polartovec(windheading(), v, magnitude);
    body->vel[0] = wrap32(static_cast<int64_t>(body->vel[0]) + (v[0] >> 8));
    body->vel[1] = wrap32(static_cast<int64_t>(body->vel[1]) + (v[1] >> 8));
}

void PHYS_winddrift(int32_t ticks) {
    // Without a launch target there is nothing to drift (and the marker must stay as it is).
    if (ball.targetx == BALL_NOTARGET) return;
    // Distance under constant acceleration, t x t / 2 x wind, matching the speed PHYS_wind adds
    // per tick. 60 ticks at wind speed 10 give 1800 x 10 = 18000; a single tick gives 0, as 1 / 2
    // truncates.
    int32_t magnitude = ticks * ticks / 2 * static_cast<int32_t>(envconditions.windspeed) * 100 / 100;
    int32_t v[2];
    PHYS_polartovec(windheading(), v, magnitude);
    ball.targetx = wrap32(static_cast<int64_t>(ball.targetx) + v[0]);
    ball.targety = wrap32(static_cast<int64_t>(ball.targety) + v[1]);
}

void PHYS_predictlanding(const ObjRecord* body, int32_t out[3]) {
    out[0] = body->pos[0];
    out[1] = body->pos[1];
    out[2] = 0;
    if (body->pos[2] == 0) return;
    int32_t g = body->gravity;
    // Solves height + vz x t - g x t x t / 2 = 0 for the later root, t = (vz + sqrt(vz x vz + 2 x
    // g x height)) / g. With vz = 1, g = 1 and height 1.5, the root is 2 and t = 3. Numerator and
    // divisor are both negated below, which leaves the quotient unchanged.
    int64_t square = static_cast<int64_t>(FIX_mul(body->vel[2], body->vel[2])) + 2LL * FIX_mul(g, body->pos[2]);
    int32_t d = FIX_sqrt(saturate32(square));
    int32_t span = saturate32(-static_cast<int64_t>(d) - body->vel[2]);
    int32_t negg = wrap32(-static_cast<int64_t>(g));
    int32_t ticks = span;
    // Zero gravity skips the division, and the span is used as it stands.
    if (negg & ~0xFF) ticks = saturate32(static_cast<int64_t>(DIV_sat(span, negg >> 8)) * 256);
    out[0] = wrap32(static_cast<int64_t>(body->pos[0]) + FIX_mul(body->vel[0], ticks));
    out[1] = wrap32(static_cast<int64_t>(body->pos[1]) + FIX_mul(body->vel[1], ticks));
    out[2] = ticks;
}

// The arguments run xmin, xmax, ymin, ymax, unlike the field order of FieldBox, so a box can't be
// passed on in declaration order.
void PHYS_setbounds(int32_t xmin, int32_t xmax, int32_t ymin, int32_t ymax) {
    fieldbox.xmin = static_cast<int16_t>(xmin);
    fieldbox.xmax = static_cast<int16_t>(xmax);
    fieldbox.ymin = static_cast<int16_t>(ymin);
    fieldbox.ymax = static_cast<int16_t>(ymax);
}

// Points at the live box, so a later PHYS_setbounds shows through a pointer already held.
const FieldBox* PHYS_bounds() { return &fieldbox; }

void PHYS_polartovec(int32_t angle, int32_t out[2], int32_t magnitude) {
    // Sine goes to x because heading 0 lies along +y; heading 1024 points along +x.
    out[0] = FIX_mul(magnitude, FIX_sin(angle));
    out[1] = FIX_mul(magnitude, FIX_cos(angle));
}

void PHYS_polartovecb(int32_t angle, int32_t out[2], int32_t magnitude) { PHYS_polartovec(angle, out, magnitude); }

int32_t PHYS_vectoangle(const int32_t v[2]) {
    if (std::llabs(v[0]) <= 254) return v[1] < 0 ? 2048 : 0;
    // Turns an angle measured from +x into a heading from +y; the mask wraps negatives, so 1024 -
    // 2048 = -1024 becomes 3072.
    return (1024 - FIX_atan2(v[0], v[1])) & 0xFFF;
}

// Adding half an octant centres each sector on its direction: headings 3840 to 4095 and 0 to 255
// all give 0.
int32_t PHYS_octant(const int32_t v[2]) { return ((PHYS_vectoangle(v) + 256) >> 9) & 7; }

int32_t PHYS_veclen(const int32_t v[2]) {
    // Dropping four bits before squaring lets longer vectors fit, and the final << 4 restores the
    // scale, so results are multiples of 16.
    int32_t x = v[0] >> 4;
    int32_t y = v[1] >> 4;
    int64_t sum = ((static_cast<int64_t>(x) * x) >> 16) + ((static_cast<int64_t>(y) * y) >> 16);
    if (sum > INT32_MAX) return 0x7FFFFFFF;
    return FIX_sqrt(static_cast<int32_t>(sum)) << 4;
}

// Sixteenths to whole yards, a remainder of 8 or more rounding away from zero.
static int32_t roundyards(int32_t sixteenths) {
    int32_t yards = sixteenths / 16;
    // The remainder takes the sign of the dividend, hence two tests: 24 gives 2 and -24 gives -2.
    int32_t rest = sixteenths % 16;
    if (rest >= 8) ++yards;
    if (rest <= -8) --yards;
    return yards;
}

int32_t PHYS_diff16(int32_t a, int32_t b) {
    return roundyards(static_cast<int16_t>(b) - static_cast<int16_t>(a));
}

int32_t PHYS_steps800(int32_t v) {
    int32_t yards = roundyards(800 - std::abs(static_cast<int32_t>(static_cast<int16_t>(v))));
    // At or beyond 800 the distance is zero or negative, and 1 is returned.
    return yards < 1 ? 1 : yards;
}

int32_t PHYS_divfix(int32_t a, int32_t b) {
    // 3.0 / 2.0 is 196608 / 512 = 384, times 256 = 98304, or 1.5. Divisors of 0 to 255 would shift
    // to zero, so they take the wide division below.
    if (b & ~0xFF) return saturate32(static_cast<int64_t>(DIV_sat(a, b >> 8)) * 256);
    return DIV_sat64(static_cast<int64_t>(a) * 65536, b);
}

int32_t PHYS_anglediff(int32_t a, int32_t b) {
    // The mask makes the order irrelevant after folding: 10 and 4090 give 16, and 4090 and 10 give
    // 4080, folded to 16.
    int32_t d = (a - b) & 0xFFF;
    return d > 2048 ? 4096 - d : d;
}
