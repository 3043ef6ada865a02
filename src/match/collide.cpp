/*
 * Once per tick the sweep turns each active body's volume into a box in whole sixteenths, sorts
 * the boxes by y and offers neighbouring pairs, in both orders, to the routine the contact table
 * holds for their two types. A routine usually starts from the shared impulse, which works out new
 * velocities without storing them, and then decides whether to write them back, set its own or
 * leave the bodies alone. Its return value concerns the first body only, and non-zero sends a
 * player or official back to his previous position. Volumes must be allocated first, then attached
 * to a body, then given a shape. The hit meters, recovery timer and hit flags in the player
 * records carry state from one contact to the next.
 */
#include "match/collide.h"

#include <algorithm>
#include <cstdlib>
#include <numbers>

#include "assign/assign.h"
#include "audio/sound.h"
#include "engine/controllers.h"
#include "engine/debug.h"
#include "engine/fixmath.h"
#include "engine/fixmatrix.h"
#include "engine/forcefeedback.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/hits.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/matchsnap.h"
#include "match/state.h"
#include "match/wrapup.h"
#include "modes/codes.h"
#include "presentation/cameras.h"
#include "presentation/matchsounds.h"
#include "presentation/pylons.h"
#include "render/viewmirror.h"
#include "render/views.h"

// Steps the contact routines look at (besides the ones the assignment header names).
constexpr uint8_t STEP_LUNGE = 31;
constexpr uint8_t STEP_CATCH = 40;

// Bodies further apart in y than this are not offered to each other. It must stay larger than the
// sum of two radii: two linemen need 11 + 11 = 22.
constexpr int32_t SORT_WINDOW = 0x280000;  // 40 sixteenths of y, the volume index in the low bits
constexpr int CODE_QBPROTECT = 56;
constexpr int32_t BOUNCE_PLAYERS = 4;     // restitution in sixteenths
// Above 16 the rebound is faster than the approach: against a far heavier post a player leaves at
// nearly 18/16 of his closing speed.
constexpr int32_t BOUNCE_POST = 18;
// While a tackler's recovery timer runs, touching the carrier again gives him no new tackle roll.
constexpr uint8_t RECOVERY_TICKS = 3;

// Actions whose airborne figures lose half their speed in a contact.

const VolumeShape collideshapes[SHAPE_COUNT] = {
    {0, 0, -26, 34, 8},   // standing player
    {0, 0, 0, 14, 11},    // lineman in his stance
    {0, 0, -26, 5, 10},   // low: wrapped up or on the ground
    {0, 0, -26, 5, 10},
    {0, 0, -26, 5, 10},
    {0, 0, -5, 40, 8},    // tall: jumping and reaching
};

// Null until COLLIDE_init succeeds. Entries are handed out in order and never given back singly,
// so the first volumecount entries are the ones in use.
static CollisionVolume* volumes;
static int32_t volumecount;
uint16_t carrierhits;

const ContactFn ContactTable[VOLUME_TYPES][VOLUME_TYPES] = {
    {COLLIDE_playerplayer, BALL_touchplayer, COLLIDE_playerofficial, COLLIDE_playergoalpost, PYLON_hit},
    // The pass offers every pair in both orders: the ball meets a body once a tick, in the order with the
    // lower volume type first (a player before the ball, so he keeps his put-back on a deflection), or
    // the catch contest (or an official's deflection) would be held twice in the same tick.
    {nullptr, nullptr, BALL_touchofficial, nullptr, nullptr},
    {COLLIDE_playerofficial, nullptr, nullptr, nullptr, nullptr},
    {COLLIDE_playergoalpost, BALL_touchpost, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// ---------------------------------------------------------------------------------------------
// The volume list

void COLLIDE_init(int32_t) {
    uint32_t size = COLLIDE_MAXVOLUMES * sizeof(CollisionVolume);
    volumes = static_cast<CollisionVolume*>(MEM_alloc(0, size));
    // If the allocation fails, nothing is cleared or registered, the pointer stays null and
    // COLLIDE_attach refuses every body.
    if (volumes) MEM_fill(0, volumes, size, 0);
    volumecount = 0;
    if (volumes) SNAP_addregion(matchsnapdesc[0], volumes, size, nullptr);
}

void COLLIDE_free() {
    MEM_free(0, volumes);
    volumes = nullptr;
    // The count must drop with the block, because the sweep trusts it and does not test the
    // pointer.
    volumecount = 0;
}

CollisionVolume* COLLIDE_attach(ObjRecord* body, uint16_t type) {
    if (!volumes || volumecount >= COLLIDE_MAXVOLUMES) {
        format_message("COLLIDE_attach - no volume left for a body of type %u\n", type);
        return nullptr;
    }
    CollisionVolume* volume = &volumes[volumecount++];
    volume->type = type;
    // Only the radius is reset here; the offsets and heights keep what the block held, zero after
    // COLLIDE_init. The volume has no real extent until COLLIDE_setvolumepos copies a template
    // into it.
    volume->radius = 0;
    volume->body = body;
    body->volume = volume;
    body->flags |= OBJF_HASVOLUME;
    return volume;
}

void COLLIDE_setvolumepos(ObjRecord* body, const VolumeShape* shape) {
    // An inactive body is skipped silently and keeps its old shape, so activate it before setting
    // one.
    if (!(body->flags & OBJF_ACTIVE) || !body->volume) return;
    CollisionVolume* volume = body->volume;
    volume->dx = shape->dx;
    volume->dy = shape->dy;
    volume->zlow = shape->zlow;
    volume->zhigh = shape->zhigh;
    volume->radius = shape->radius;
}

int32_t COLLIDE_volumecount() { return volumecount; }

// ---------------------------------------------------------------------------------------------
// The pass

static int16_t sixteenths(int32_t position) { return static_cast<int16_t>(position >> 16); }

// The high half of a position is whole sixteenths: y 0x00A08000 becomes 160, and the fraction is
// dropped downwards, so -0.5 becomes -1. The shape offsets are already in sixteenths.
static CollisionBox project(const CollisionVolume* volume) {
    const ObjRecord* body = volume->body;
    return CollisionBox{static_cast<int16_t>(volume->dx + sixteenths(body->pos[0])),
                        static_cast<int16_t>(volume->dy + sixteenths(body->pos[1])),
                        static_cast<int16_t>(volume->zlow + sixteenths(body->pos[2])),
                        static_cast<int16_t>(volume->zhigh + sixteenths(body->pos[2])), volume->radius};
}

bool COLLIDE_overlap(const CollisionBox* a, const CollisionBox* b) {
    int32_t r = a->radius + b->radius;
    int32_t dx = a->x - b->x;
    int32_t dy = a->y - b->y;
    // This quick rejection also keeps dx and dy small enough for the squares below to fit in 32
    // bits.
    if (std::abs(dx) > r || std::abs(dy) > r) return false;
    if (b->zlow > a->zhigh || a->zlow > b->zhigh) return false;
    // Touching counts as overlap. For two standing players r is 16: dx 16, dy 0 gives 256 <= 256
    // and meets, while dx 12, dy 12 gives 288 and misses although it passed the test above.
    return dx * dx + dy * dy <= r * r;
}

static bool sweepable(const CollisionVolume* volume) {
    const ObjRecord* body = volume->body;
    return body && (body->flags & BODY_COLLIDES) && (body->flags & OBJF_ACTIVE);
}

// Offers the pair (K, N) to its contact routine; the result for K.
static uint16_t offer(CollisionVolume* k, const CollisionBox& kbox, CollisionVolume* n, const CollisionBox& nbox) {
    // The type checks keep the table lookup in bounds, since COLLIDE_attach stores whatever type
    // it is given.
    if (!COLLIDE_overlap(&kbox, &nbox) || k->type >= VOLUME_TYPES || n->type >= VOLUME_TYPES) return 0;
    ContactFn contact = ContactTable[k->type][n->type];
    return contact ? contact(k->body, n->body) : 0;
}

void COLLIDE_run() {
    // Remembered so that a contact which flips the field during the pass can be noticed below.
    bool mirrored = viewmirrored(mainview());
    // Indexed by volume number, not by sorted place; entries of skipped volumes stay unset and are
    // never read, because no key refers to them.
    CollisionBox boxes[COLLIDE_MAXVOLUMES];
    int32_t keys[COLLIDE_MAXVOLUMES];
    int count = 0;
    for (int32_t i = 0; i < volumecount; ++i) {
        if (!sweepable(&volumes[i])) continue;
        boxes[i] = project(&volumes[i]);
        // The y goes in the high half and the volume index in the low half, so y 10 of volume 7 is
        // 0xA0007. Sorting as signed numbers orders by y, then by index, and negative y values
        // sort correctly. The shift is done unsigned to avoid shifting a negative number.
        keys[count++] = static_cast<int32_t>(static_cast<uint32_t>(sixteenths(volumes[i].body->pos[1])) << 16) | i;
    }
    std::sort(keys, keys + count);

    for (int at = 0; at < count; ++at) {
        int32_t key = keys[at];
        int k = key & 0xFFFF;
        uint16_t hit = 0;
        // The difference is taken in 64 bits because keys at opposite ends of the range would
        // overflow 32.
        for (int down = at - 1; down >= 0 && int64_t(key) - keys[down] <= SORT_WINDOW; --down) {
            int n = keys[down] & 0xFFFF;
            hit |= offer(&volumes[k], boxes[k], &volumes[n], boxes[n]);
        }
        // Looking both down and up means each pair comes round twice, once with either body first.
        // Routines that must act for one order only rely on a null table entry or on the impulse's
        // direction test.
        for (int up = at + 1; up < count && int64_t(keys[up]) - key <= SORT_WINDOW; ++up) {
            int n = keys[up] & 0xFFFF;
            hit |= offer(&volumes[k], boxes[k], &volumes[n], boxes[n]);
        }
        // Put a player or official back where he was before the tick's move; not when a contact
        // mirrored the field meanwhile (his previous position is in the old frame).
        if (!hit || viewmirrored(mainview()) != mirrored) continue;
        CollisionVolume* volume = &volumes[k];
        // The other volume types stay where their motion took them, whatever the routine returned.
        if (volume->type != VOLUME_PLAYER && volume->type != VOLUME_OFFICIAL) continue;
        const PlayerRec* owner = static_cast<const PlayerRec*>(volume->body->owner);
        if (!owner) continue;
        // Only x and y go back; the height keeps this tick's change.
        volume->body->pos[0] = owner->prevx;
        volume->body->pos[1] = owner->prevy;
        // Refresh the box so that bodies later in the sweep are tested against the restored
        // position. The sort key is not changed.
        boxes[k].x = static_cast<int16_t>(volume->dx + sixteenths(owner->prevx));
        boxes[k].y = static_cast<int16_t>(volume->dy + sixteenths(owner->prevy));
    }
}

// ---------------------------------------------------------------------------------------------
// The impulse

static int32_t saturate32(int64_t value) {
    // Clamps instead of wrapping, so an extreme speed cannot change sign.
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

static int64_t mul16(int64_t a, int64_t b) { return (a * b) >> 16; }

// Splits the relative velocity into a part along the line between the bodies and a part across it,
// and exchanges only the first. The friction fields serve as masses, and massshift moves weight
// from a to b. Only x and y change: v[2] and v[6] are copies of the old vertical speeds, and v[3]
// and v[7] are never set.
int32_t COLLIDE_impulse(ObjRecord* a, ObjRecord* b, int32_t* closing, int32_t v[8], int32_t massshift,
                        int32_t bounce) {
    for (int axis = 0; axis < 3; ++axis) {
        v[axis] = a->vel[axis];
        v[4 + axis] = b->vel[axis];
    }
    int64_t dx = int64_t(b->pos[0]) - a->pos[0];
    int64_t dy = int64_t(b->pos[1]) - a->pos[1];
    // Only a clear move of a away from b is rejected; a body standing still passes. On this return
    // closing is left unwritten, so callers set it beforehand.
    if (mul16(a->vel[0], dx) + mul16(a->vel[1], dy) < 0) return 0;

    // The floor of 0x800 keeps dist >> 8 at 8 or more, so bodies at the same spot do not divide by
    // zero.
    int32_t dist = std::max(FIX_sqrt(saturate32(mul16(dx, dx) + mul16(dy, dy))), 0x800);
    // The reciprocal in 16.16: a distance of 16.0 (0x100000) gives 0x1000, which is 1/16.
    int64_t inv = 0x1000000 / (dist >> 8);
    int64_t relx = int64_t(b->vel[0]) - a->vel[0];
    int64_t rely = int64_t(b->vel[1]) - a->vel[1];
    // The normal points from b to a, which makes the closing speed positive when the bodies
    // approach.
    int64_t nx = -dx;
    int64_t ny = -dy;
    int64_t close = mul16(mul16(relx, nx) + mul16(rely, ny), inv);
    int64_t tangent = mul16(mul16(relx, ny) - mul16(rely, nx), inv);
    *closing = saturate32(close);

    // Each mass is at least the smallest fixed-point step, so a large shift cannot make the total
    // zero or negative.
    int64_t mb = std::max<int64_t>((int64_t(b->friction) + massshift) * 65536, 1);
    int64_t ma = std::max<int64_t>((int64_t(a->friction) - massshift) * 65536, 1);
    int64_t numerator = mul16(close, mb - ((bounce * ma) >> 4));
    int64_t total = ma + mb;
    // Dividing by total >> 8 loses a little precision; totals too small for that take the direct
    // form. Example with masses 100 and 100, bounce 4, and a moving at 3 towards a still b:
    // numerator 3 * (100 - 25) = 225, j = 225 / 200 = 1.125 and k = 0.75 + 1.125 = 1.875. Then a
    // keeps 1.125 and b gets 1.875, so momentum is kept and they part at a quarter of the closing
    // speed.
    int64_t j = (total & ~int64_t(0xFF)) ? numerator / (total >> 8) * 256 : numerator * 65536 / total;
    int64_t k = ((close * bounce) >> 4) + j;

    int64_t ux = mul16(nx, inv);
    int64_t uy = mul16(ny, inv);
    // b's result is built from a's old velocity plus the exchange, so b's own sideways motion must
    // be added back through the tangent part.
    v[4] = saturate32(a->vel[0] + mul16(j, ux) + mul16(tangent, uy));
    v[5] = saturate32(a->vel[1] - mul16(tangent, ux) + mul16(j, uy));
    v[0] = saturate32(a->vel[0] + mul16(k, ux));
    v[1] = saturate32(a->vel[1] + mul16(k, uy));
    return 1;
}

static PlayerRec* ownerof(ObjRecord* body) { return static_cast<PlayerRec*>(body->owner); }
static uint8_t stepof(const PlayerRec* player) { return player->queue[0].code; }
static bool wet(const ObjRecord* body) { return (body->flags & BODY_WET) != 0; }

void COLLIDE_airfix(ObjRecord* body, int32_t v[3]) {
    const PlayerRec* player = ownerof(body);
    if (!player) return;
    if ((player->action == ACT_DIVEOVER || player->action == ACT_HURDLE) && body->pos[2] > 0) {
        v[0] /= 2;
        v[1] /= 2;
    }
    // The player contact calls this before COLLIDE_hitmeters, so the scratch value tested here was
    // left by an earlier contact, not set by the present one.
    if (v[2] > 0 && player->hitscratch != 0) v[2] = 0;
}

// ---------------------------------------------------------------------------------------------
// Contact helpers

bool COLLIDE_cantackle(const PlayerRec* carrier) {
    uint8_t step = stepof(carrier);
    if (wet(carrier->body) || step == STEP_TACKLED || step == STEP_LIE) return false;
    // A carrier in this step cannot be tackled while its first parameter is still 0.
    return !(step == STEP_CATCH && carrier->queue[0].param[0] == 0);
}

void COLLIDE_hitmeters(PlayerRec* a, PlayerRec* b, int32_t impact) {
    // The running meters stop at 32767, whereas the scratch values and the attacker links are
    // overwritten, so they describe the latest contact only.
    a->hitmeter = static_cast<int16_t>(std::min<int32_t>(a->hitmeter + impact, INT16_MAX));
    b->hitmeter = static_cast<int16_t>(std::min<int32_t>(b->hitmeter + impact, INT16_MAX));
    a->hitscratch = static_cast<int16_t>(impact);
    b->hitscratch = static_cast<int16_t>(impact);
    a->attacker = b;
    b->attacker = a;
}

static bool usercontrolled(const PlayerRec* player) {
    return (player->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER;
}

// A jolt on the user's controller from the direction of `from`, as the camera sees it.
static void jolt(const PlayerRec* player, const ObjRecord* from, float magnitude, bool smack) {
    int number = player->controller & PLAYERCTRL_NUMBERMASK;
    if (number >= MAXCONTROLLERS) return;
    // Subtracting as unsigned lets far-apart positions wrap instead of overflowing a signed value.
    int32_t dx = static_cast<int32_t>(static_cast<uint32_t>(from->pos[0]) - static_cast<uint32_t>(player->body->pos[0]));
    int32_t dy = static_cast<int32_t>(static_cast<uint32_t>(from->pos[1]) - static_cast<uint32_t>(player->body->pos[1]));
    // A full turn is 4096 units, so the mask wraps the sum and 1024 becomes a quarter turn in
    // radians.
    int32_t angle = (FIX_atan2(dx, dy) + CAM_viewheading()) & 0xFFF;
    float radians = static_cast<float>(angle) * (2.0f * std::numbers::pi_v<float> / 4096.0f);
    int32_t device = controllers[number].device;
    FF_playrandom4(device, radians, magnitude);
    if (smack) FF_playrandom3(device, radians, magnitude);
}

void COLLIDE_rumble(PlayerRec* a, PlayerRec* b, int32_t impact) {
    if (!PLAYER_balllive() || extradelay != 0) return;
    // A downed carrier on either side gives full strength whatever the impact. Otherwise impacts
    // below 17 are not felt, and 30 gives a magnitude of 0.5.
    int32_t strength = ((a->flags | b->flags) & PLAYERFLAG_CARRIERDOWN) ? 60 : impact;
    if (strength < 17) return;
    float magnitude = static_cast<float>(std::min(strength, 60)) / 60.0f;
    PlayerRec* pair[2][2] = {{a, b}, {b, a}};
    for (auto& [player, other] : pair) {
        // The flag is set only for a user's player who was jolted, so a contact lasting several
        // ticks does not repeat the effect while the flag stands.
        if (!usercontrolled(player) || (player->flags & PLAYERFLAG_RECENTLYHIT)) continue;
        jolt(player, other->body, magnitude, (player->flags & PLAYERFLAG_CARRIERDOWN) != 0);
        player->flags |= PLAYERFLAG_RECENTLYHIT;
    }
}

// A user's player bumping an official or a goalpost feels it once until the hit flag clears.
static void bumpjolt(PlayerRec* player, const ObjRecord* from, int32_t impact) {
    if (player->flags & PLAYERFLAG_RECENTLYHIT) return;
    if (usercontrolled(player))
        jolt(player, from, static_cast<float>(std::min(impact, 60)) / 60.0f, false);
    // Set for computer players too, unlike in COLLIDE_rumble.
    player->flags |= PLAYERFLAG_RECENTLYHIT;
}

static void writevelocity(ObjRecord* body, const int32_t v[3]) {
    for (int axis = 0; axis < 3; ++axis) body->vel[axis] = v[axis];
    if (wet(body))
        for (int axis = 0; axis < 3; ++axis) body->vel[axis] /= 2;
}

// ---------------------------------------------------------------------------------------------
// Player and player

static bool wrapstep(uint8_t step) { return step == STEP_WRAPTACKLER || step == STEP_WRAPCARRIER; }

// One of the pair is in a wrap-up: an outsider joins it or is pushed away.
static uint16_t wrapcontact(PlayerRec* pa, PlayerRec* pb) {
    uint8_t sa = stepof(pa);
    uint8_t sb = stepof(pb);
    // Past this test exactly one of the two is in a wrap-up step, which the choice below depends
    // on.
    if ((wrapstep(sa) && wrapstep(sb)) || sa == STEP_WRAPJOIN || sb == STEP_WRAPJOIN) return 0;
    PlayerRec* wrapped = wrapstep(sa) ? pa : pb;
    PlayerRec* outsider = wrapped == pa ? pb : pa;
    if (wrapped == gamestate.currentplayer) return 0;
    // Joining is tried only when the outsider is the second body. If he joins, 0 is returned so
    // that nobody is put back.
    if (outsider == pb && WRAP_trymove(pa, pb)) return 0;

    ObjRecord* body = outsider->body;
    bool knockdown = false;
    int32_t speed = 18500;
    if (body->pos[2] <= 0) {
        // On the ground about one outsider in ten is knocked down, and he leaves slower than one
        // who stays up. In the air he gets the lowest speed and is never knocked down here.
        knockdown = RAND_range(0, 100, RAND_HERE) < 10;
        speed = knockdown ? 49334 : 74001;
    }
    int32_t heading = outsider->facing;
    // Normally he is pushed straight away from the wrapped player; otherwise his own facing is
    // used. Either way the velocity worked out by the impulse is discarded.
    if (!wet(wrapped->body)) {
        int32_t away[2] = {static_cast<int32_t>(static_cast<uint32_t>(body->pos[0]) -
                                                static_cast<uint32_t>(wrapped->body->pos[0])),
                           static_cast<int32_t>(static_cast<uint32_t>(body->pos[1]) -
                                                static_cast<uint32_t>(wrapped->body->pos[1]))};
        heading = PHYS_vectoangle(away);
    }
    PHYS_polartovec(heading, body->vel, speed);
    if (knockdown) PLAYER_downandinjury(outsider);
    return 1;
}

// The offensive player carries the ball and meets a defender. 1: write the velocities (step 8).
// Returns 0 or 1 as the contact's result through `result` when it is decided here.
static bool carriercontact(ObjRecord* bodya, PlayerRec* carrier, PlayerRec* tackler, int32_t impact, int32_t v[8],
                           uint16_t* result) {
    PLAYER_updaterunmark();
    int32_t wrapchance = 100;
    // One tackle attempt per recovery period. Contacts while the timer runs, a diving carrier and
    // a failed roll all end in the wear below.
    if (tackler->recoverytimer == 0) {
        tackler->recoverytimer = RECOVERY_TICKS;
        if (stepof(carrier) != STEP_DIVE) {
            bool tackled = false;
            if (!COLLIDE_cantackle(carrier)) {
                MSND_hit(bodya, impact, 0, 1);
            } else if (!(CODE_isactive(CODE_QBPROTECT) && carrier->formationpos == 0 &&
                         carrier->body->pos[1] < ball.spoty)) {
                int32_t strength = PLAYER_contact(carrier, tackler, &wrapchance);
                // With strength 50 the roll out of 150 must come in under 90, or under 40 when the
                // tackler's body has the wet flag.
                int32_t needed = wet(tackler->body) ? strength - 10 : strength + 40;
                tackled = static_cast<int32_t>(RAND_range(0, 150, RAND_HERE)) < needed;
            }
            if (tackled) {
                if (arcademode && stepof(tackler) == STEP_DIVE) wrapchance = 0;
                // On 1 the contact ends with result 0: the impulse is not written and nobody is
                // put back.
                if (PLAYER_hitfumble(carrier, tackler, wrapchance) == 1) {
                    MSND_hit(bodya, impact, 0, 3);
                    *result = 0;
                    return false;
                }
                MSND_hit(bodya, impact, 0, 1);
                if (wet(tackler->body)) {
                    *result = 0;
                    return false;
                }
                return true;
            }
        }
    }
    // Not tackled: the carrier's break-tackle wears down.
    int32_t wear = impact * frameticks / 3;
    // The loss grows with the step length: impact 30 at frameticks 3 costs 30 points. The floor of
    // 0 stops the unsigned byte from wrapping.
    carrier->ratings.breaktackle = static_cast<uint8_t>(std::max(carrier->ratings.breaktackle - wear, 0));
    if (tackler->body->pos[1] < carrier->body->pos[1] && (PlayFlags & PLAYFLAG_CROSSEDLINE)) {
        // v[1] and v[5] are the y speeds of the first and second body. Halving both makes it
        // irrelevant which of them is the carrier.
        v[1] /= 2;
        v[5] /= 2;
    }
    SND_crowdevent(2);
    // A successful tackle has already returned above, so it is not counted here.
    ++carrierhits;
    if (PLAYER_balllive()) MSND_hit(bodya, 0, 3, 0);
    if (wet(tackler->body)) {
        *result = 0;
        return false;
    }
    // With no wrap chance the first body is put back but both velocities stay as they were.
    if (wrapchance == 0) {
        *result = 1;
        return false;
    }
    return true;
}

uint16_t COLLIDE_playerplayer(ObjRecord* a, ObjRecord* b) {
    PlayerRec* pa = ownerof(a);
    PlayerRec* pb = ownerof(b);
    if (!pa || !pb) return 0;
    int32_t closing = 0;
    int32_t v[8];
    if (!COLLIDE_impulse(a, b, &closing, v, int32_t(b->physics2) - a->physics2, BOUNCE_PLAYERS)) return 0;
    for (int axis = 0; axis < 2; ++axis) {
        uint32_t u = RAND_next(0, RAND_HERE) & 0x3FFF;
        // Each horizontal speed of the first body is scaled separately by 1.0 to just under 1.25,
        // which varies the direction slightly as well. The second body's result is left exact.
        v[axis] = FIX_mul(v[axis], 0x10000 + static_cast<int32_t>(u));
    }
    COLLIDE_airfix(a, v);
    COLLIDE_airfix(b, v + 4);
    // Closing 84000 gives 20, and frictions of 100 and 100 add 200 >> 5 = 6, so the impact is 26.
    // The speed part is never below 10.
    int32_t impact = std::max(closing / 4200, 10) + ((a->friction + b->friction) >> 5);
    COLLIDE_rumble(pa, pb, impact);

    if (wrapstep(stepof(pa)) || wrapstep(stepof(pb)) || stepof(pa) == STEP_WRAPJOIN || stepof(pb) == STEP_WRAPJOIN)
        return wrapcontact(pa, pb);

    if (pa->side == pb->side) {
        // Before the snap, offensive teammates may overlap without being moved.
        if ((PlayFlags & PLAYFLAG_PRESNAP) && pa->side == offenceside) return 0;
    } else {
        PlayerRec* offence = pa->side == offenceside ? pa : pb;
        PlayerRec* defence = offence == pa ? pb : pa;
        COLLIDE_hitmeters(offence, defence, impact);
        if (offence == gamestate.ballcarrier) {
            uint16_t result = 0;
            if (!carriercontact(a, offence, defence, impact, v, &result)) return result;
        } else {
            MSND_hit(a, impact, 0, 0);
            uint8_t so = stepof(offence);
            uint8_t sd = stepof(defence);
            if (arcademode && so != STEP_DIVE && so != STEP_LIE && so != STEP_TACKLED &&
                (sd == STEP_DIVE || sd == STEP_LUNGE)) {
                bool push = !PLAYER_balllive();
                // With a live ball only the pass target can be pushed. The random number is drawn
                // before that test, so it is used up even for other players.
                if (!push) push = RAND_range(0, 120, RAND_HERE) <= 100 && offence == gamestate.passtarget;
                if (push) {
                    PLAYER_pushapart(offence, defence);
                    // The push replaces the impulse, so the velocities in v must not be written
                    // over it.
                    return 0;
                }
            }
        }
    }
    writevelocity(a, v);
    writevelocity(b, v + 4);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Officials and goalposts

uint16_t COLLIDE_playerofficial(ObjRecord* a, ObjRecord* b) {
    int32_t closing = 0;
    int32_t v[8];
    if (!COLLIDE_impulse(a, b, &closing, v, 0, BOUNCE_PLAYERS)) return 0;
    int32_t impact = std::max(closing / 4800, 10);
    // The table sends both orders here, so the roles are read from the first body's volume type.
    bool officialfirst = a->volume && a->volume->type == VOLUME_OFFICIAL;
    ObjRecord* officialbody = officialfirst ? a : b;
    ObjRecord* playerbody = officialfirst ? b : a;
    PlayerRec* official = ownerof(officialbody);
    PlayerRec* player = ownerof(playerbody);
    if (official) {
        official->hitmeter = static_cast<int16_t>(std::min<int32_t>(official->hitmeter + impact, INT16_MAX));
        official->hitscratch = static_cast<int16_t>(impact);
        official->attacker = player;
    }
    if (player) bumpjolt(player, officialbody, impact);
    // Only the horizontal speeds are stored, without the airborne and wet adjustments made for two
    // players.
    a->vel[0] = v[0];
    a->vel[1] = v[1];
    b->vel[0] = v[4];
    b->vel[1] = v[5];
    return 1;
}

uint16_t COLLIDE_playergoalpost(ObjRecord* a, ObjRecord* b) {
    ObjRecord* post = a;
    ObjRecord* body = b;
    // The post must be the first body of the impulse, so that the player's new velocity is in v[4]
    // and v[5].
    if (a->volume && a->volume->type == VOLUME_PLAYER) std::swap(post, body);
    PlayerRec* player = ownerof(body);
    int32_t closing = 0;
    int32_t v[8];
    if (!COLLIDE_impulse(post, body, &closing, v, int32_t(body->physics2) - post->physics2, BOUNCE_POST)) return 0;
    // The post never moves, so the impulse's own test always passes: a player leaving the post
    // must not be pulled back into it.
    if (closing <= 0) return 0;
    // The fall below needs more than the minimum of 15, so closing must reach 60800 (16 * 3800).
    // The ball carrier never falls from this.
    int32_t impact = std::clamp(closing / 3800, 15, 80);
    if (player) {
        bumpjolt(player, post, impact);
        if (impact > 15 && player != gamestate.ballcarrier) PLAYER_falldown(player);
    }
    body->vel[0] = v[4];
    body->vel[1] = v[5];
    // This puts the player back only when he was the first body offered; goalposts are not moved
    // by the sweep.
    return 1;
}
