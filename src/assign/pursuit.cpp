// The defensive steps that are not coverage: the pursuit of the ball carrier or of the ball (18), the
// sideways shadowing of the carrier (28), the pre-snap alignment (30) with the early jump, the lunge
// (31), shedding a block (48), the knock-down (61) and the jam of a receiver (64); and the routines
// they share: the common prologue, the bite on a carrier's juke or spin and the timed bite it starts.
//
// Positions are body positions (a yard is 1 << 20), the offence attacking towards +y; headings are
// 12-bit with 0 along +y and 1024 along +x.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "assign/assign.h"
#include "assign/defence.h"
#include "assign/fieldgeometry.h"
#include "assign/offence.h"
#include "assign/steproutines.h"
#include "engine/fixmath.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/penalties.h"
#include "league/playbook.h"
#include "league/players.h"
#include "league/seasonstats.h"
#include "league/statrecords.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/hits.h"
#include "match/physics.h"
#include "match/playcallservices.h"
#include "match/player.h"
#include "match/playscripts.h"
#include "match/running.h"
#include "match/state.h"
#include "presentation/lookat.h"

namespace {

// Work words of the pursuit (18): the carrier's heading at the last re-aim (-1 none), the target, the
// aim (-1 none), the time to the target in ticks, the re-aim countdown, the start delay and the start
// point (sixteenths of a yard, x in the low half). The hold-speed flag is step scratch byte 0.
enum : int { P_LAST = 0, P_TX = 1, P_TY = 2, P_AIM = 3, P_TIME = 4, P_COUNT = 5, P_DELAY = 6, P_START = 7 };
// Alignment (30): the alignment timer (also the timed drop's).
enum : int { A_TIMER = 0 };
// Jam (64): countdown, engaged flag, miss counter (the three words the start clears).
enum : int { J_COUNT = 0, J_ENGAGED = 1, J_MISSES = 2 };

// Work words of the carrier's steps this file reads: the phase of the juke (57, 0 on its first leg) and
// of the spin (20), and the release counter of the quarterback's throw (14).
constexpr int JUKEWORK_FLAG = 3;
constexpr int SPINWORK_PHASE = 3;
constexpr int THROWWORK_RELEASE = 1;

constexpr uint8_t STEP_SPIN = 20;
constexpr uint8_t STEP_THROW = 14;
constexpr uint8_t STEP_JUKE = 57;
constexpr uint8_t STEP_BURST = 58;

constexpr int32_t SPEED_JAM = 52428;   // 0.8
// P_AIM holds this until the first re-aim. Headings run from 0 to 4095, so test for it before
// P_AIM is used as a direction.
constexpr int32_t NOAIM = -1;


PlayerRec* attacker(int slot) { return PLAYER_get(offenceside, slot); }
PlayerRec* defender(int slot) { return PLAYER_get(defenceside, slot); }
bool hasbody(const PlayerRec* p) { return p && p->body; }
// No null test here or in py: the caller must already know that the player has a body.
int32_t px(const PlayerRec* p) { return p->body->pos[0]; }
int32_t py(const PlayerRec* p) { return p->body->pos[1]; }

void ballpos(int32_t& x, int32_t& y)
{
    int32_t at[3];
    BALL_position(at);
    x = at[0];
    y = at[1];
}

uint16_t heading(int64_t dx, int64_t dy)
{
    // The difference of two positions can exceed 32 bits. Saturating keeps its sign, where a plain
    // cast could wrap and turn the heading round.
    int32_t v[2] = {int32_t(std::clamp<int64_t>(dx, INT32_MIN, INT32_MAX)),
                    int32_t(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX))};
    return uint16_t(PHYS_vectoangle(v) & 0xFFF);
}

uint16_t headingto(const PlayerRec* p, int32_t x, int32_t y)
{
    return heading(int64_t(x) - px(p), int64_t(y) - py(p));
}

int32_t distanceto(const PlayerRec* p, int32_t x, int32_t y)
{
    // The lower bound is one above INT32_MIN so that the magnitude of the result still fits in 32
    // bits.
    int64_t dx = std::clamp<int64_t>(int64_t(x) - px(p), INT32_MIN + 1, INT32_MAX);
    int64_t dy = std::clamp<int64_t>(int64_t(y) - py(p), INT32_MIN + 1, INT32_MAX);
    return PLAYER_approxdist(int32_t(dx), int32_t(dy));
}

uint16_t velheading(const PlayerRec* p)
{
    int32_t v[2] = {p->body->vel[0], p->body->vel[1]};
    return uint16_t(PHYS_vectoangle(v) & 0xFFF);
}

void stop(PlayerRec* p) { p->body->vel[0] = p->body->vel[1] = p->body->vel[2] = 0; }

bool standing(const PlayerRec* p) { return p->body->vel[0] == 0 && p->body->vel[1] == 0; }

// ACT_STANCE3 does not count as being in stance here, although ASSIGND_rushreact accepts it for an
// attacker.
bool instance(const PlayerRec* p) { return p->action == ACT_STANCE2 || p->action == ACT_STANCE4; }

uint32_t draw(uint32_t n, const char* where) { return RAND_range(0, n, where); }

// The carrier, when he has a body to chase.
PlayerRec* carrier()
{
    // Null means either no carrier or one without a body; the pursuit then follows the ball
    // instead.
    PlayerRec* c = gamestate.ballcarrier;
    return hasbody(c) ? c : nullptr;
}

uint8_t role(const PlayerRec* d)
{
    // The role table has entries for the defence's eleven slots, so a player of the other side or
    // with a higher slot gets ROLE_NONE instead of someone else's role.
    return d->side == defenceside && d->slot < 11 ? defencestate.roles[d->slot] : uint8_t(ROLE_NONE);
}

// The leap to block a pass or a kick: fatigue for the jump, then the leap step.
void leap(PlayerRec* d)
{
    PLAYER_addfatigue(d, 2);
    ASSIGN_push(d, ASSIGN_cmd(STEP_LEAP));
}

// ---------------------------------------------------------------------------------------------
// Pursuit

int32_t packpoint(int32_t x, int32_t y)
{
    // Anything finer than a sixteenth of a yard is dropped: x at 10.5 yards is 11010048 and is
    // stored as 168. The 16-bit casts stop a negative x from spilling into the half that holds y.
    return int32_t(uint32_t(uint16_t(x >> 16)) | uint32_t(uint16_t(y >> 16)) << 16);
}

void unpackpoint(int32_t w, int32_t& x, int32_t& y)
{
    // The int16_t cast restores the sign: -3 sixteenths is stored as 0xFFFD and comes back as -3 *
    // 65536.
    x = int32_t(int16_t(uint16_t(uint32_t(w) & 0xFFFF))) * 65536;
    y = int32_t(int16_t(uint16_t(uint32_t(w) >> 16))) * 65536;
}

using fieldgeo::isqrt;

// The ticks (0..480) after which a pursuer of speed s meets a carrier q away moving at v: the positive
// root of |q + v t| = s t (the first one when the carrier is the faster). Lengths in 1/4096 yard, speeds in 1/4096 yard per tick; a carrier the
// pursuer cannot catch is aimed at where he will be after the time the pursuer needs for q.
int32_t intercepttime(int64_t qx, int64_t qy, int64_t vx, int64_t vy, int64_t s)
{
    // The limits are 128 yards and half a yard per tick. With them b * b stays within 2^62 and a *
    // c within 2^61 when a is positive, so their sum fits in 64 bits. Raising either limit means
    // redoing that sum. The lower bound of 1 on s also protects the division by s below.
    constexpr int64_t QMAX = 1 << 19, VMAX = 1 << 11;
    qx = std::clamp(qx, -QMAX, QMAX);
    qy = std::clamp(qy, -QMAX, QMAX);
    vx = std::clamp(vx, -VMAX, VMAX);
    vy = std::clamp(vy, -VMAX, VMAX);
    s = std::clamp<int64_t>(s, 1, VMAX);
    int64_t a = s * s - (vx * vx + vy * vy);
    int64_t b = qx * vx + qy * vy;
    int64_t c = qx * qx + qy * qy;
    int64_t t;
    if (a > 0) {
        // For a carrier 40960 units (10 yards) off, running straight away at 200 against a
        // pursuer's 400: a = 120000, b = 8192000, the root is 16384000, and t = 24576000 / 120000
        // = 204. That agrees with a gap of 40960 closing at 200 per tick.
        t = (b + int64_t(isqrt(uint64_t(b * b + a * c)))) / a;
    } else if (b < 0 && a == 0) {
        // At equal speeds the squared term vanishes and the equation is linear. Head on at 400
        // each from 40960 units, b = -16384000 and t = 51, the gap closing at 800 per tick.
        t = c / (-2 * b);
    } else if (b < 0 && b * b >= -a * c) {
        // A faster carrier coming towards him: the first meeting.
        t = (-b - int64_t(isqrt(uint64_t(b * b + a * c)))) / -a;
    } else {
        // No meeting exists here: the carrier is at least as fast and is not coming close enough.
        // At 40960 units and speed 400 this gives 102 ticks.
        t = int64_t(isqrt(uint64_t(c))) / s;
    }
    return int32_t(std::clamp<int64_t>(t, 0, 480));
}

// The re-aim with a carrier: the bite check, the speed, the intercept course and the target.
void aimatcarrier(PlayerRec* d, const PlayerRec* c)
{
    int32_t dx = px(c) - px(d), dy = py(c) - py(d);
    int32_t vec[2] = {dx, dy};
    int32_t distance = PHYS_veclen(vec);
    // A bite set here takes effect from the next update, because ASSIGND_pursue tests the flag
    // before it re-aims. The rest of this re-aim still runs.
    ASSIGND_bite(d, distance);
    int32_t v[2] = {c->body->vel[0], c->body->vel[1]};
    int32_t h = velheading(c);
    // This value feeds the intercept estimate and leaves the defender's real running speed alone.
    // The adjustments below exclude one another, so the 1500 for a carrier heading within 45
    // degrees of straight back does not reach a ROLE_PURSUE1 or ROLE_TRAIL defender.
    int32_t value = d->ratings.speed + 44;
    uint8_t r = role(d);
    if (r == ROLE_PURSUE1)
        value += 500;
    else if (r == ROLE_TRAIL)
        value -= 100;
    else if (h > 1536 && h < 2560)
        value += 1500;
    // A chase at close range: both men point within about 60 degrees of +y. This bonus comes on
    // top of whichever adjustment was made above.
    if (distance < 4 * YARD && PHYS_anglediff(h, 0) <= 682 && PHYS_anglediff(d->facing, 0) <= 682)
        value += 200;
    // A speed rating of 200 makes value 244 and s 8874, which is about 0.135 yards per tick.
    int32_t s = (value * 128 + 110752) >> 4;   // yards per tick, 16.16
    int32_t lead = h;
    // The lead carries the carrier's turn since the last re-aim four times further: from 100 to
    // 120 it gives 200. The mask makes this work across the wrap too: from 4090 to 10 it gives 74.
    // A stored heading of 0 or -1 leaves the present heading as it is.
    if (d->work[P_LAST] > 0)
        lead = (5 * h - 4 * d->work[P_LAST]) & 0xFFF;
    int32_t leadv[2];
    PHYS_polartovec(lead, leadv, PHYS_veclen(v));
    // The shifts bring everything to 1/4096 yard: positions and velocities have 20 fraction bits
    // to the yard, s has 16.
    int32_t t = intercepttime(dx >> 8, dy >> 8, leadv[0] >> 8, leadv[1] >> 8, s >> 4);
    // The aim follows the extrapolated turn, while the target below assumes that he runs on
    // straight. The two can therefore point different ways until fieldlimits replaces the aim.
    d->work[P_AIM] = headingto(d, int32_t(px(c) + int64_t(leadv[0]) * t), int32_t(py(c) + int64_t(leadv[1]) * t));
    d->work[P_TIME] = t;
    d->work[P_TX] = int32_t(std::clamp<int64_t>(px(c) + int64_t(v[0]) * t, INT32_MIN, INT32_MAX));
    d->work[P_TY] = int32_t(std::clamp<int64_t>(py(c) + int64_t(v[1]) * t, INT32_MIN, INT32_MAX));
    d->work[P_LAST] = h;
}

// The re-aim without a carrier: the ball, its landing point or the start point.
void aimatball(PlayerRec* d)
{
    int32_t bx, by, sx, sy;
    ballpos(bx, by);
    unpackpoint(d->work[P_START], sx, sy);
    bool kickoff = gamestate.down == DOWN_KICKOFF;
    int32_t tx, ty;
    // With no landing target set, the ball itself is chased wherever it is.
    if (ball.targetx == BALL_NOTARGET) {
        tx = bx;
        ty = by;
    } else if (ball.state == BALL_FORWARDPASS || ball.state == BALL_FIELDGOAL) {
        // While a pass or field goal is in the air he heads for a point just beyond where the ball
        // lay when this step began, not for the place where it will come down.
        tx = sx;
        ty = sy + YARD / 5;
    } else if ((ball.state == BALL_PUNT || kickoff) && py(d) < ball.spoty - 6 * YARD &&
               !(PlayFlags & PLAYFLAG_CROSSEDLINE)) {
        // The same holding point serves a kick while he is still more than 6 yards short of the
        // ball spot and the line has not been crossed.
        tx = sx;
        ty = sy + YARD / 5;
    } else {
        tx = ball.targetx;
        ty = ball.targety;
        // On a fair catch the target lies 5 yards past the landing point.
        if (PlayFlags & PLAYFLAG_FAIRCATCH)
            ty += 5 * YARD;
    }
    d->work[P_TX] = tx;
    d->work[P_TY] = ty;
    d->work[P_AIM] = headingto(d, tx, ty);
    // Speed and distance are both in 1/256 yard here. A rating of 200 gives 34 per tick, so 10
    // yards (2560) takes 75 ticks. The floor of 1 protects the division.
    int32_t speed = std::max(1, (d->ratings.speed * 8 + 7210) >> 8);
    d->work[P_TIME] = (distanceto(d, tx, ty) >> 12) / speed;
    // Forgetting the heading stops the next carrier's first re-aim from reading a turn out of an
    // old course.
    d->work[P_LAST] = -1;
}

// Keeps the target inside the sidelines and short of the goal line.
void fieldlimits(PlayerRec* d, const PlayerRec* c)
{
    constexpr int32_t SIDELINE = 25 * YARD, GOALLINE = 50 * YARD;
    int64_t tx = d->work[P_TX], ty = d->work[P_TY];
    int64_t cx = px(c), cy = py(c);
    // The depth becomes the mean of the projected depth and the depth at which his path crosses
    // the sideline. In yards, a carrier at (15, 10) moving 2 across for 1 up with a target of (35,
    // 20) crosses at depth 15, so the target becomes (25, 17.5).
    if (tx > SIDELINE || tx < -SIDELINE) {
        int64_t xs = tx > 0 ? SIDELINE : -SIDELINE;
        int64_t vx = c->body->vel[0], vy = c->body->vel[1];
        if (vx != 0)
            ty = (cy + vy * (xs - cx) / vx + ty) / 2;
        tx = xs;
    }
    // With both men short of the goal line the target slides back along the line from the carrier:
    // in yards, from (0, 40) towards (10, 60) it becomes (5, 50). The divisor cannot be zero,
    // since ty is beyond the line and cy short of it.
    if (ty > GOALLINE) {
        if (py(d) < GOALLINE && cy < GOALLINE)
            tx = cx + (tx - cx) * (GOALLINE - cy) / (ty - cy);
        ty = GOALLINE;
    }
    d->work[P_TX] = int32_t(tx);
    d->work[P_TY] = int32_t(ty);
    // The aim is rebuilt even if the target did not move, which discards the turn lead from
    // aimatcarrier. ASSIGND_pursue skips this routine within 4 yards of the carrier, so the lead
    // survives at close range.
    d->work[P_AIM] = headingto(d, d->work[P_TX], d->work[P_TY]);
}

// The aim of this update as the defender's role bends it.
int32_t roleaim(PlayerRec* d, const PlayerRec* c, int32_t aim)
{
    uint8_t r = role(d);
    // A ROLE_CHASE defender well past the line and far from the carrier is swung halfway towards
    // straight back, so he gives ground less sharply sideways: an aim of 1400 becomes 1723.
    if (r == ROLE_CHASE && c && !(PlayFlags & PLAYFLAG_CROSSEDLINE) && py(d) - py(c) > 3 * YARD &&
        distanceto(d, px(c), py(c)) > 8 * YARD && aim >= 1025 && aim <= 2046)
        return (aim + 2047) / 2;
    if (r == ROLE_LANE) {
        // Outside kickoffs the lanes are 3 yards apart, centred on the ball or its landing point.
        // Place 0 in xorder runs 15 yards to the +x side, place 5 in the middle, place 10 at 15
        // yards to the other side. A lane more than 24 yards from the middle of the field is
        // dropped and the ordinary aim kept.
        if (gamestate.down != DOWN_KICKOFF) {
            int k = 0;
            while (k < 11 && defenceorders.xorder[k] != d->slot)
                k++;
            int32_t basex, basey;
            ballpos(basex, basey);
            if (ball.targetx != BALL_NOTARGET)
                basex = ball.targetx;
            int64_t lanex = int64_t(basex) + int64_t(15 - 3 * k) * YARD;
            if (lanex >= -24 * YARD && lanex <= 24 * YARD) {
                bool up = (aim >= 3584 && aim <= 4095) || aim == 0;
                // Aiming 15 yards up or down the lane eases him into it while he runs; a shorter
                // reach would turn him more sharply sideways.
                return headingto(d, int32_t(lanex), py(d) + (up ? 15 : -15) * YARD);
            }
        } else if (d->work[P_TIME] > 180) {
            // On a kickoff he runs straight up or down the field while the target is more than 180
            // ticks away, and goes for the target itself after that.
            return PHYS_anglediff(aim, 0) <= 512 ? 0 : 2047;
        }
    }
    // Each re-aim clears this flag, so it is set again here on each update that has an aim. It
    // makes the final move a jog.
    if (r == ROLE_HOLDBACK)
        d->stepscratch[0] = 1;
    return aim;
}

// The tackle dive: 1 when the defender dives.
bool tackle(PlayerRec* d, PlayerRec* c)
{
    // No dive while the clock stop count runs, during the first 15 ticks of the pursuit, or on a
    // carrier who is already being wrapped up.
    if (clockstopcount != 0 || d->work[P_DELAY] != 0 || ASSIGN_current(c) == STEP_WRAPCARRIER)
        return false;
    int64_t ax = int64_t(px(c)) - px(d), ay = int64_t(py(c)) - py(d);
    // Unless the carrier runs almost straight away from him (within 30 degrees), the reach is
    // measured to where the carrier will be in 8 ticks.
    if (PHYS_anglediff(velheading(c), heading(ax, ay)) >= 342) {
        ax += int64_t(c->body->vel[0]) * 8;
        ay += int64_t(c->body->vel[1]) * 8;
    }
    int32_t l = PLAYER_approxdist(int32_t(std::clamp<int64_t>(ax, -INT32_MAX, INT32_MAX)),
                                  int32_t(std::clamp<int64_t>(ay, -INT32_MAX, INT32_MAX)));
    // These two describe a chase from behind: the defender is upfield of the carrier, and the
    // sideways gap is less than half the gap in depth.
    bool behind = py(d) < py(c);
    bool band = std::llabs(int64_t(px(d)) - px(c)) < std::llabs(int64_t(py(d)) - py(c)) / 2;
    bool qualified = false;
    if (gamestate.deadballdelay == 0) {
        // Inside 2 yards he qualifies outright. Between 2 and 3 yards he needs a lucky draw, with
        // a second chance for a chase from behind, better once he is past 42 yards.
        if (l < 2 * YARD) {
            qualified = true;
        } else if (l < 3 * YARD) {
            if (draw(100, "tackle try") < 30)
                qualified = true;
            else if (behind && band)
                qualified = draw(100, "tackle from behind") < (py(d) > 42 * YARD ? 60u : 35u);
        }
    }
    if (!qualified)
        return false;
    bool spinner = ASSIGN_current(c) == STEP_SPIN;
    // The chance falls by 10 for each skill level of the offence: 40 at level 0, 10 at level 3,
    // none from level 4. It affects a defender in front of the spinner who moves faster than 0.05
    // yards per tick; he loses a third of his speed and does not dive on this update.
    if (spinner) {
        int32_t chance = 40 - 10 * TEAM_skilllevel(offenceside);
        int32_t r = int32_t(draw(100, "spin slows tackler"));
        if (r < chance && py(d) > py(c) && PLAYER_approxdist(d->body->vel[0], d->body->vel[1]) > 52428) {
            d->body->vel[0] = d->body->vel[0] * 2 / 3;
            d->body->vel[1] = d->body->vel[1] * 2 / 3;
            return false;
        }
    }
    // A draw of 0 or 1 makes the dive, so the smallest range is the likeliest: from behind first,
    // then beside or wide on that side, and from in front last. The draw is repeated on each
    // update on which he qualifies.
    uint32_t w = behind && band ? 10 : behind ? 16 : 20;
    if (draw(w, "tackle dive") >= 2)
        return false;
    uint16_t h = headingto(d, px(c), py(c));
    if (spinner)
        d->facing = h;
    // The heading has to fit in a byte, so it goes in units of 16: 1030 is sent as 64, which
    // stands for 1024.
    ASSIGN_push(d, ASSIGN_cmd(STEP_DIVE, uint8_t(h / 16)));
    return true;
}

// The leap at a pass about to be thrown over him: 1 when he leaps.
bool passbreakup(PlayerRec* d, PlayerRec* c, int32_t distance)
{
    // The carrier's current step must be the throw, whose first parameter is the receiver's slot.
    // The slot is checked before it is used to look the receiver up.
    if (distance >= 8 * YARD || !(PlayFlags & PLAYFLAG_NAMEDRECEIVERS) || ASSIGN_current(c) != STEP_THROW ||
        c->queue[0].param[0] >= 11 || py(d) <= py(c))
        return false;
    const PlayerRec* r = PLAYER_get(c->side, c->queue[0].param[0]);
    if (!hasbody(r))
        return false;
    // The pass is taken to go 6 yards ahead of the receiver along his facing. The defender has to
    // stand within about 15 degrees of that line as seen from the passer, and the release counter
    // has to be past 11.
    int32_t ahead[2];
    PHYS_polartovec(r->facing & 0xFFF, ahead, 6 * YARD);
    uint16_t todefender = heading(int64_t(px(d)) - px(c), int64_t(py(d)) - py(c));
    uint16_t toreceiver = heading(int64_t(px(r)) + ahead[0] - px(c), int64_t(py(r)) + ahead[1] - py(c));
    if (PHYS_anglediff(todefender, toreceiver) > 170 || c->work[THROWWORK_RELEASE] <= 11)
        return false;
    // An awareness of 224 gives 7 against a draw of 80; below 32 the quotient is 0 and he does not
    // leap. The draw comes again on each update that meets the conditions.
    if (draw(80, "pass break-up") >= uint32_t(d->ratings.awareness / 32))
        return false;
    leap(d);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The shared routines

bool ASSIGND_prologue(PlayerRec* d, int16_t* result)
{
    // When this returns true the step must stop and hand back *result. A running bite gives 0,
    // which keeps the step in place while the bite does the moving.
    if (ASSIGN_prologue(d, result))
        return true;
    if (d->flags & PLAYERFLAG_BITE) {
        ASSIGND_timedbite(d);
        *result = 0;
        return true;
    }
    return false;
}

// The kind sits in bits 16 to 23 and the signed tick count in the low half: kind 11 for 8 ticks is
// 0x000B0008. Kinds 0 to 10 name an opponent's slot, 11 is the juke and 12 the spin. A new bite
// overwrites a running one.
void ASSIGND_setbite(PlayerRec* d, int kind, int32_t ticks)
{
    ticks = std::clamp<int32_t>(ticks, INT16_MIN, INT16_MAX);
    d->bite = int32_t(uint32_t(kind & 0xFF) << 16 | uint16_t(int16_t(ticks)));
    d->flags |= PLAYERFLAG_BITE;
}

// Fools a defender who is within 4 yards and downfield of the carrier; one chasing from behind is
// not affected. It just records the bite, and ASSIGND_timedbite carries it out on later updates.
void ASSIGND_bite(PlayerRec* d, int32_t distance)
{
    PlayerRec* c = carrier();
    if (!c || !d->body || distance >= 4 * YARD || py(d) <= py(c))
        return;
    int32_t awareness = d->ratings.awareness;
    int32_t agility = c->ratings.agility;
    uint8_t code = ASSIGN_current(c);
    if (code == STEP_JUKE && c->work[JUKEWORK_FLAG] == 0 && agility > 153) {
        // The chance halves with every juke after the first; no juke counted yet counts as one.
        int shift = std::clamp(int(offencedata.jukecounter) - 1, 0, 31);
        // Awareness 0 gives 70 in the first juke and 255 gives 5. The shift then cuts it: with a
        // counter of 3, 70 becomes 17.
        uint32_t chance = uint32_t(((16575 - 65 * awareness) / 255 + 5) >> shift);
        if (draw(100, "juke bite") < chance) {
            int32_t ticks = int32_t(draw(6, "juke bite length"));
            // The agility limit above is where this term starts: 154 comes to 60 percent and adds
            // nothing, 255 comes to 100 percent and adds 12 ticks.
            ticks += (agility * 100 / 255 - 60) * 12 / 40;
            ASSIGND_setbite(d, 11, ticks);
        }
    } else if (code == STEP_SPIN && c->work[SPINWORK_PHASE] == 0) {
        // With agility equal to awareness the limit is 12 against a draw of 22. Agility 255
        // against awareness 0 raises it to 19, the reverse lowers it to 4.
        if (int32_t(draw(22, "spin bite")) < ((agility - awareness + 256) >> 5) + 4)
            ASSIGND_setbite(d, 12, 8);
    }
}

// Runs the bite in place of the step's own movement and clears the flag once the time is up or the
// bite's reason has gone. On the update that ends it, it gives no move order.
void ASSIGND_timedbite(PlayerRec* d)
{
    int kind = (uint32_t(d->bite) >> 16) & 0xFF;
    int32_t ticks = int16_t(uint16_t(uint32_t(d->bite) & 0xFFFF)) - frameticks;
    // The count is held at -1 so that it cannot wrap round in its 16 bits and become a long bite.
    // The upper half, with the kind, is kept.
    d->bite = int32_t((uint32_t(d->bite) & 0xFFFF0000u) | uint16_t(int16_t(std::max<int32_t>(ticks, -1))));
    auto end = [d] { d->flags &= uint16_t(~PLAYERFLAG_BITE); };
    if (ticks < 0 || !d->body) {
        end();
        return;
    }
    uint16_t h;
    if (kind <= 10) {
        const PlayerRec* r = PLAYER_get(d->side ^ 1, kind);
        // Flipping the lowest bit of the side gives the opponent for sides 0 and 1 alone, so other
        // sides end the bite.
        if (d->side > 1 || !hasbody(r)) {
            end();
            return;
        }
        h = headingto(d, px(r), py(r));
    } else if (kind == 11) {
        const PlayerRec* c = carrier();
        // A juke bite lasts while the carrier is still in the juke step and the defender still
        // pursuing, even if ticks remain.
        if (!c || ASSIGN_current(c) != STEP_JUKE || ASSIGN_current(d) != STEP_PURSUE) {
            end();
            return;
        }
        int32_t ahead[2];
        // He runs at a point 2.5 yards ahead on the carrier's present heading, committing to the
        // direction of the juke.
        PHYS_polartovec(velheading(c), ahead, 5 * YARD / 2);
        h = headingto(d, px(c) + ahead[0], py(c) + ahead[1]);
    } else if (kind == 12) {
        // A spin leaves him running on the way he already faces.
        h = d->facing & 0xFFF;
    } else {
        end();
        return;
    }
    ASSIGN_move(d, MOVE_RUN, h, h, SPEED_FULL);
}

// ---------------------------------------------------------------------------------------------
// Pursuit (18)

int16_t ASSIGND_pursuestart(PlayerRec* d)
{
    int32_t bx, by;
    ballpos(bx, by);
    d->work[P_LAST] = -1;
    d->work[P_TX] = bx;
    d->work[P_TY] = by;
    d->work[P_AIM] = NOAIM;
    d->work[P_TIME] = 0;
    // A count of 0 goes negative as soon as a tick is taken off, so the first update that gets
    // that far re-aims at once.
    d->work[P_COUNT] = 0;
    // While this runs down the tackle test refuses a dive.
    d->work[P_DELAY] = 15;
    // aimatball falls back on this point while a kick or pass is in the air, so it must be the
    // ball's position at the start of the step.
    d->work[P_START] = packpoint(bx, by);
    d->stepscratch[0] = 0;
    return 0;
}

// Runs the pursuit for one update: it counts down, re-aims when due, bends the aim by role, then
// tries the special moves in order before giving a plain move. Returns 0 to go on; most special
// moves push their step and return 1, but the burst returns 0.
int16_t ASSIGND_pursue(PlayerRec* d)
{
    if (EntryModeWord == ENTRYMODE_PRACTICE && gamestate.editorskip)
        return 1;
    int16_t result;
    // This calls the plain prologue and handles the bite further down, so that the start delay
    // goes on counting and a knock-back takes precedence over a bite.
    if (ASSIGN_prologue(d, &result))
        return result;
    if (!d->body)
        return 0;
    int32_t t = frameticks;
    d->work[P_DELAY] = std::max(0, d->work[P_DELAY] - t);
    if (PLAYER_knockback(d))
        return 0;
    if (d->flags & PLAYERFLAG_BITE) {
        ASSIGND_timedbite(d);
        return 0;
    }
    PlayerRec* c = carrier();
    d->work[P_COUNT] -= t;
    if (d->work[P_COUNT] < 0) {
        d->stepscratch[0] = 0;
        // Awareness sets the pause between re-aims: 255 gives 0, 100 gives 2 and 0 gives 3 ticks.
        d->work[P_COUNT] = (255 - d->ratings.awareness) >> 6;
        if (d->flags & PLAYERFLAG_OFFENCE) {
            // A player flagged as offence turns to run blocking: on a punt once possession has
            // changed, otherwise while the ball is untouched.
            bool block = ball.state == BALL_PUNT ? (PlayFlags & PLAYFLAG_POSSCHANGED) != 0
                                                 : !(PlayFlags & PLAYFLAG_BALLTOUCHED);
            if (block) {
                ASSIGN_give(d, ASSIGN_cmd(STEP_RUNBLOCK));
                return 1;
            }
        }
        if (c) {
            aimatcarrier(d, c);
            if (distanceto(d, px(c), py(c)) > 4 * YARD)
                fieldlimits(d, c);
        } else {
            aimatball(d);
        }
    }
    int32_t aim = d->work[P_AIM];
    // The bent aim stays local. Written back to P_AIM, the chase rule's halfway swing would be
    // applied again on each update and add up.
    if (aim != NOAIM)
        aim = roleaim(d, c, aim);
    // This is the distance to the projected meeting point, not to the carrier; the burst and the
    // kick tests below use it.
    int32_t totarget = distanceto(d, d->work[P_TX], d->work[P_TY]);
    if (c) {
        if (tackle(d, c))
            return 1;
        // The burst is for a chase from behind, with the target 4 to 10 yards off and the aim
        // within about 50 degrees of +y.
        if (aim != NOAIM && totarget >= 4 * YARD && totarget <= 10 * YARD && PHYS_anglediff(aim, 0) <= 568 &&
            py(d) < py(c)) {
            ASSIGN_push(d, ASSIGN_cmd(STEP_BURST, uint8_t(aim / 16)));
            return 0;
        }
        if (passbreakup(d, c, distanceto(d, px(c), py(c))))
            return 1;
    }
    if (ball.state == BALL_FIELDGOAL) {
        int32_t bx, by;
        ballpos(bx, by);
        // On a field goal the step ends once he is short of the ball, more than 6 yards past it,
        // or more than 10 yards past the ball spot.
        if (py(d) < by || py(d) > by + 6 * YARD || py(d) > ball.spoty + 10 * YARD)
            return 1;
        if (totarget > 3 * YARD && std::llabs(int64_t(px(d)) - ball.spotx) <= 3 * YARD &&
            draw(10, "kick block leap") == 0) {
            leap(d);
            return 1;
        }
    }
    // He may dive at the ball while it is under 2 yards high and rising, or while the carrier is
    // the kicker.
    if ((PlayFlags & PLAYFLAG_KICKPLAY) && totarget <= 4 * YARD) {
        const ObjRecord* b = BALL_body();
        bool rising = b && b->pos[2] < 2 * YARD && b->vel[2] > 0;
        if ((rising || (c && c == ASSIGND_playkicker())) && draw(2, "kick block dive") == 0) {
            int32_t bx, by;
            ballpos(bx, by);
            if (bx > px(d))
                by += 2 * YARD;
            ASSIGN_push(d, ASSIGN_cmd(STEP_DIVE, uint8_t(headingto(d, bx, by) / 16)));
            return 1;
        }
    }
    bool fair = (PlayFlags & PLAYFLAG_FAIRCATCH) != 0;
    if ((ball.state == BALL_PUNT || gamestate.down == DOWN_KICKOFF) && ball.targetx != BALL_NOTARGET &&
        (defenceorders.returner >= 0 || fair)) {
        int32_t tolanding = distanceto(d, ball.targetx, ball.targety);
        if (tolanding <= 10 * YARD)
            d->stepscratch[0] = 1;
        // Within 10 yards of the landing point he slows to a jog. He stops at 5 yards on a fair
        // catch and at 2 yards on a punt, leaving room for the catch.
        if ((fair && tolanding <= 5 * YARD) || (ball.state == BALL_PUNT && tolanding <= 2 * YARD)) {
            stop(d);
            return 0;
        }
    }
    if (aim != NOAIM) {
        if (d->stepscratch[0])
            ASSIGN_move(d, MOVE_RUNFACING, uint16_t(aim), uint16_t(aim), SPEED_JOG);
        else
            ASSIGN_move(d, MOVE_RUN, uint16_t(aim), uint16_t(aim), SPEED_FULL);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Shadowing the carrier (28)

int16_t ASSIGND_shadowcarrier(PlayerRec* d)
{
    int16_t result;
    if (ASSIGND_prologue(d, &result))
        return result;
    const PlayerRec* c = carrier();
    if (!c || !d->body)
        return 0;
    // He follows when the carrier is on one side of him and moving further that way. A carrier
    // coming across towards him, or with no sideways speed, brings no new move order.
    if (c->body->vel[0] < 0 && px(c) < px(d))
        ASSIGN_move(d, MOVE_RUN, 3072, 3072, SPEED_FULL);
    else if (c->body->vel[0] > 0 && px(c) >= px(d))
        ASSIGN_move(d, MOVE_RUN, 1024, 1024, SPEED_FULL);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Alignment (30)

namespace {

// The mirror pairs of the defensive layout searched when the strong side flips (slot bytes, low nibble
// the slot, ended by 0xFF); one table serves every formation class.
constexpr uint8_t FLIPPAIRS[] = {1, 5, 3, 6, 7, 10, 8, 9, 0xFF};

// A spot word holds x in its low 12 bits and y in the next 12, both signed, in sixteenths of a
// yard. Shifting up and back extends the sign: 0x050FF0 gives x = -1 yard and y = 5 yards.
int32_t spotx(uint32_t spot) { return int32_t(spot << 20) >> 20 << 16; }
int32_t spoty(uint32_t spot) { return int32_t(spot << 8) >> 20 << 16; }

const uint8_t* defenceplayslot()
{
    const TeamRecord* team = TEAM_data(defenceside);
    return team ? PLAYBK_slotforteam(defenceside, uint32_t(team->playslot)) : nullptr;
}

// The spot of defender slot j in the defence's current play slot; false when there is none.
bool slotspot(int j, uint32_t& spot)
{
    const uint8_t* slot = defenceplayslot();
    if (!slot || j < 0 || j > 10)
        return false;
    spot = LE_get32(slot + SLOT_PLACEMENT + 4 * j);
    return true;
}

// The spot of defender slot j in the defence's current formation block.
bool formationspot(int j, uint32_t& spot)
{
    uint32_t spots[11];
    if (j < 0 || j > 10 || !PLAY_placement(defenceside, spots))
        return false;
    spot = spots[j];
    return true;
}

// The wide-receiver rule: a wide defender lines up on a receiver split out to his side.
bool widespot(int j, int32_t& x, int32_t& y)
{
    // Applies to slots 4 and 7 in play types 3 and 4 when the play slot's flag 0x20 is set. If a
    // receiver stands more than 7.25 yards out on the defender's side, the placed spot stays.
    // Otherwise x and y become 9.625 yards out and 4 yards deep, relative to the ball spot.
    int type = PCALL_playtype();
    const uint8_t* slot = defenceplayslot();
    if ((type != 3 && type != 4) || !slot || !(slot[SLOT_FLAGS] & 0x20) || (j != 4 && j != 7))
        return false;
    for (int s = 1; s <= 5; s++) {
        const PlayerRec* r = attacker(s);
        if (!hasbody(r))
            continue;
        if (j == 4 && px(r) < ball.spotx - 29 * YARD / 4)
            return false;
        if (j == 7 && px(r) > ball.spotx + 29 * YARD / 4)
            return false;
    }
    x = (j == 4 ? -77 : 77) * YARD / 8;
    y = 4 * YARD;
    return true;
}

int16_t walkto(PlayerRec* d, int64_t x, int64_t y, bool keep, bool aim)
{
    int32_t v[2] = {int32_t(std::clamp<int64_t>(x - px(d), -INT32_MAX, INT32_MAX)),
                    int32_t(std::clamp<int64_t>(y - py(d), -INT32_MAX, INT32_MAX))};
    return ASSIGND_walktospot(d, v, keep, aim);
}

// The placed defender who does not face the offence turns to it in his stance.
void turntooffence(PlayerRec* d)
{
    // Octants 3 to 5 cover headings 1280 to 2815, a band around 2048, which points at the offence.
    int octant = ((d->facing + 256) >> 9) & 7;
    if (octant >= 3 && octant <= 5)
        return;
    stop(d);
    ASSIGN_push(d, ASSIGN_cmd(STEP_STANCE, 0, ACT_READY, 64));
}

// The timed drop of a blitzer (first parameter 2).
int16_t timeddrop(PlayerRec* d)
{
    uint8_t* q = d->queue[0].param;
    // Until the offence's side state is 1 the timer is set afresh on each call, so the countdown
    // that matters starts from there. The second parameter marks that this setup has been done.
    if (q[1] != 1 || sidestate[offenceside] != 1) {
        q[1] = 1;
        int32_t banked = presnapticks[offenceside & 1];
        int32_t plays = STAT_teamget(offenceside, 27);
        int32_t timer;
        if (banked != 0 && plays != 0) {
            // With 3000 ticks banked over 20 plays the average is 150, less a random part. The
            // result may be negative, which lets the timer run out at once. The zero test above
            // protects the division.
            timer = banked / plays;
            timer -= int32_t(draw(120, "timed drop"));
        } else {
            timer = 120 + int32_t(draw(180, "timed drop"));
        }
        if (d->formationpos < 17)
            timer = std::min(timer, 120);
        d->work[A_TIMER] = timer;
        // The depth is kept in whole yards because the parameter is a byte; the clamp stops a
        // defender short of the spot from wrapping to a large depth.
        q[2] = uint8_t(std::clamp<int32_t>((py(d) - ball.spoty) / YARD, 0, 255));
        return 1;
    }
    if (d->formationpos < 17) {
        // A formation position below 17 keeps his own x and walks to the remembered depth,
        // provided no teammate stands in front of him.
        if (ASSIGND_clearlane(d))
            walkto(d, px(d), int64_t(ball.spoty) + int64_t(q[2]) * YARD, true, false);
        return 0;
    }
    if (defenceorders.strongflip) {
        for (int s = 4; s <= 7; s++)
            ASSIGND_setstep30(s, 1);
        return 0;
    }
    if (!ASSIGND_clearlane(d))
        return 0;
    // The others go 8 yards out on the side of the ball they are already on, one yard deep.
    int64_t x = px(d) < ball.spotx ? int64_t(ball.spotx) - 8 * YARD : int64_t(ball.spotx) + 8 * YARD;
    return walkto(d, x, int64_t(ball.spoty) + YARD, true, true);
}

}  // namespace

// 0xFF in the first parameter marks the alignment as placed, so ASSIGND_alignplace no longer walks
// him to his play or formation spot. The scan stops at the first empty queue entry.
void ASSIGND_resetstep30(PlayerRec* d)
{
    for (int i = 0; i < ASSIGN_QUEUESIZE && d->queue[i].code != 0; i++)
        if (d->queue[i].code == STEP_ALIGN)
            d->queue[i].param[0] = 0xFF;
}

// A teammate blocks the lane when he is nearer the offence and less than a yard away sideways. A
// defender without a body has no clear lane.
bool ASSIGND_clearlane(const PlayerRec* d)
{
    if (!d->body)
        return false;
    for (int s = 0; s < 11; s++) {
        const PlayerRec* o = defender(s);
        if (!hasbody(o) || o == d || py(o) >= py(d))
            continue;
        if (std::llabs(int64_t(px(o)) - px(d)) < YARD)
            return false;
    }
    return true;
}

// Takes an offset from where he stands, not a position. Returns 1 once he is on the spot and 0
// while he walks. With keep false, a defender beyond the ball spot stops colliding for the walk;
// ASSIGND_align turns collisions on again at its next update.
int16_t ASSIGND_walktospot(PlayerRec* d, const int32_t vin[2], bool keep, bool aim)
{
    ObjRecord* body = d->body;
    int32_t v[2] = {vin[0], vin[1]};
    if (int64_t(py(d)) + v[1] > 59 * YARD)
        v[1] = 59 * YARD - py(d);
    // Speed that points away from the spot is halved on each call, so he swings round without a
    // jolt.
    for (int i = 0; i < 2; i++)
        if ((body->vel[i] < 0 && v[i] > 0) || (body->vel[i] > 0 && v[i] < 0))
            body->vel[i] /= 2;
    // Within an eighth of a yard he is put exactly on the spot and a stance step is pushed. One
    // already in stance is left where he is, so small offsets do not make him twitch.
    if (PLAYER_approxdist(v[0], v[1]) < YARD / 8) {
        if (instance(d))
            return 1;
        body->pos[0] += v[0];
        body->pos[1] += v[1];
        stop(d);
        ASSIGN_push(d, ASSIGN_cmd(STEP_STANCE, 0, ACT_READY, 64));
        return 1;
    }
    uint16_t h = uint16_t(PHYS_vectoangle(v) & 0xFFF);
    const uint8_t* q = d->queue[0].param;
    // A defender following a receiver turns the way he walks and goes at full speed. Placement
    // relative to the ball and the timed drop keep him facing the offence at a jog.
    if (aim && !(q[1] == 0xFF || q[0] == 2))
        ASSIGN_move(d, MOVE_BACKPEDAL, h, h, SPEED_FULL);
    else
        ASSIGN_move(d, MOVE_BACKPEDAL, h, 2048, SPEED_JOG);
    if (v[1] == 0)
        body->vel[1] = 0;
    if (!keep && py(d) > ball.spoty)
        body->flags &= ~BODY_COLLIDES;
    return 0;
}

// The first parameter chooses the source: 0 the play slot, 1 the formation, 2 the timed drop,
// others a hold at formation depth. The second is 0xFF for placement relative to the ball, or 1 to
// 5 for an entry in the man-coverage list. Returns 1 when he is placed.
int16_t ASSIGND_alignplace(PlayerRec* d)
{
    if (!d->body)
        return 0;
    uint8_t* q = d->queue[0].param;
    // A user-controlled defender is not moved. His steps are marked as placed so that he is not
    // walked back later.
    if (d->flags & PLAYERFLAG_USERTAKEN) {
        if (q[0] <= 2) {
            ASSIGND_resetstep30(d);
            q[1] = 0xFF;
        }
        return 1;
    }
    // The offset to the receiver of his man-coverage entry once the offence has called its play.
    int64_t offset = 0;
    if (q[1] != 0xFF && sidestate[offenceside] == 1 && q[0] != 2 && q[1] >= 1 && q[1] <= 5) {
        const PlayerRec* r = attacker(defenceorders.man[q[1]]);
        if (hasbody(r))
            offset = int64_t(px(r)) - px(d);
    }
    int j = d->slot;
    bool mirror = false;
    // With the strong side flipped the partners trade spots and x changes sign: slot 1 takes the
    // spot of slot 5 and slot 5 that of slot 1. A slot outside the table keeps its own spot
    // unmirrored.
    if (defenceorders.strongflip) {
        for (int i = 0; FLIPPAIRS[i] != 0xFF; i += 2) {
            int first = FLIPPAIRS[i] & 0x0F, second = FLIPPAIRS[i + 1];
            if (j == first) {
                mirror = true;
                if (second != 0xFF)
                    j = second & 0x0F;
                break;
            }
            if (second != 0xFF && j == (second & 0x0F)) {
                mirror = true;
                j = first;
                break;
            }
        }
    }
    uint32_t spot = 0;
    int32_t sx, sy;
    switch (q[0]) {
    case 0:
    case 1: {
        if (!(q[0] == 0 ? slotspot(j, spot) : formationspot(j, spot)))
            return 0;
        sx = spotx(spot);
        sy = spoty(spot);
        if (q[0] == 0)
            widespot(j, sx, sy);
        // In man coverage x comes from the receiver and the stored spot supplies the depth alone.
        int64_t tx = q[1] == 0xFF ? int64_t(ball.spotx) + (mirror ? -sx : sx) : int64_t(px(d)) + offset;
        if (walkto(d, tx, int64_t(ball.spoty) + sy, false, true) != 1)
            return 0;
        ASSIGND_resetstep30(d);
        return 1;
    }
    case 2:
        return timeddrop(d);
    default:
        if (q[0] == 0xFF && q[1] == 0xFF) {
            turntooffence(d);
            return 1;
        }
        // A placed defender with a man-coverage entry comes here on later updates, so he goes on
        // sliding sideways with his receiver.
        if (!formationspot(j, spot))
            return 0;
        return walkto(d, int64_t(px(d)) + offset, int64_t(ball.spoty) + spoty(spot), false, true);
    }
}

// The odds of an early jump fall as awareness rises, because awareness widens the range in which
// he must draw 0. With awareness 100, a draw of 20, a factor of 21 and a jumpshift of 3 the range
// is 315. He must also be in stance with a set attacker in front of him.
void ASSIGND_rushreact(PlayerRec* d)
{
    if ((d->flags & PLAYERFLAG_USERTAKEN) || !d->body)
        return;
    int32_t early = int32_t(draw(64, "early jump"));
    if (PEN_level(7) == 0 || penaltyallowance <= 0)
        return;
    int32_t n = ((d->ratings.awareness + early) * (earlyjumpoption == 0 ? 21 : 19)) >> jumpshift;
    if (draw(uint32_t(n), "early jump") != 0)
        return;
    if (!instance(d))
        return;
    for (int s = 0; s < 11; s++) {
        const PlayerRec* o = attacker(s);
        if (!hasbody(o) || (o->action != ACT_STANCE3 && o->action != ACT_STANCE2))
            continue;
        int64_t ahead = int64_t(py(d)) - py(o);
        if (std::llabs(int64_t(px(o)) - px(d)) <= YARD / 3 && ahead >= 0 && ahead < 4 * YARD) {
            ASSIGND_reacttocarrier(d);
            return;
        }
    }
}

int16_t ASSIGND_alignstart(PlayerRec* d)
{
    const uint8_t* q = d->queue[0].param;
    d->work[A_TIMER] = q[0] == 11 ? int32_t(draw(30, "align timer")) : 4;
    if (q[0] == 2 && q[1] != 0)
        d->work[A_TIMER] = 45 + int32_t(draw(90, "align timer"));
    return 0;
}

// Keeps him aligned until the snap or another step takes over. In stance he rechecks his placement
// on each update; out of stance he waits for the timer, is placed, and may then shuffle or drop
// into stance. Apart from a celebration it returns 0.
int16_t ASSIGND_align(PlayerRec* d)
{
    if (PLAYER_maybecelebrate(d, 1))
        return 1;
    ObjRecord* body = d->body;
    if (!body)
        return 0;
    // The walk to the spot may have turned collisions off, so they are restored before anything
    // else is decided.
    body->flags |= BODY_COLLIDES;
    if ((body->flags & OBJF_ACTIONPENDING) && d->action != ACT_STANCE2 && d->action != ACT_STANCE4 &&
        d->action != ACT_STAND)
        return 0;
    uint8_t* q = d->queue[0].param;
    if (instance(d)) {
        if (ASSIGND_alignplace(d) == 1) {
            if (q[0] <= 1)
                q[0] = 0xFF;
            ASSIGND_rushreact(d);
            if (draw(90, "look at ball") == 0 && !d->lookattarget)
                ANIM_lookat(d, BALL_body(), 90 + int32_t(draw(120, "look at ball")));
        }
        return 0;
    }
    if (gamestate.down != DOWN_KICKOFF)
        d->work[A_TIMER] -= frameticks;
    // The timer holds back a man who is standing still; one who is moving is steered on each
    // update.
    if (d->work[A_TIMER] >= 0 && standing(d))
        return 0;
    d->work[A_TIMER] = 2;
    if (ASSIGND_alignplace(d) != 1 || !standing(d))
        return 0;
    // The stance the placement pushed comes first; this step runs again after it.
    if (ASSIGN_current(d) != STEP_ALIGN)
        return 0;
    if (!(PlayFlags & PLAYFLAG_KICKPLAY) && draw(90, "shuffle") == 0) {
        bool even = draw(2, "shuffle") == 0;
        ActionParams* params = PLAYER_requestaction(d, ACT_IDLE);
        // The idle variant depends on his side of the ball: 3 or 1 on the left, 4 or 2 on the
        // right.
        params->values[0] = int16_t(px(d) < ball.spotx ? (even ? 3 : 1) : (even ? 4 : 2));
        PLAYER_setaction(d, ACT_IDLE, params);
        d->facing = 2048;
    }
    int64_t beyond = int64_t(py(d)) - ball.spoty;
    // The front gets down into stance when it stands within 8 yards sideways of the ball and no
    // more than 1.875 yards beyond it. A defender with a timed drop stays up.
    if (standing(d) && q[0] != 2 && std::llabs(int64_t(px(d)) - ball.spotx) <= 8 * YARD && beyond >= 0 &&
        beyond <= 15 * YARD / 8) {
        d->facing = 2048;
        PLAYER_setaction(d, ACT_STANCE2, nullptr);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Lunge (31), shedding a block (48)

namespace {

// The special move's common end: the second friction value, out of play and the special move cleared.
void endmove(PlayerRec* d)
{
    d->body->physics2 = 0;
    d->flags &= uint16_t(~PLAYERFLAG_OUTOFPLAY);
    d->body->flags &= ~BODY_SPECIALMOVE;
}

// The special move's tick: 0 while its action plays, 1 when it has ended.
int16_t specialmove(PlayerRec* d)
{
    // The byte parameter is the heading in units of 16, so 64 means 1024.
    uint16_t h = uint16_t(d->queue[0].param[0] * 16);
    ASSIGN_move(d, MOVE_RUN, h, h, SPEED_FULL);
    d->body->physics2 = d->body->friction;
    if (d->body->flags & OBJF_ACTIONPENDING)
        return 0;
    endmove(d);
    return 1;
}

}  // namespace

int16_t ASSIGND_lungestart(PlayerRec* d)
{
    if (!d->body)
        return 1;
    PLAYER_setaction(d, ACT_LUNGE, nullptr);
    d->body->flags |= BODY_SPECIALMOVE;
    d->flags |= PLAYERFLAG_OUTOFPLAY;
    // The rating itself is raised for the length of the lunge and ASSIGND_lunge takes the same 80
    // off at its end. The two amounts must stay equal.
    d->ratings.speed = int16_t(d->ratings.speed + 80);
    return 0;
}

int16_t ASSIGND_lunge(PlayerRec* d)
{
    if (!d->body || specialmove(d) == 0)
        return 0;
    d->ratings.speed = int16_t(std::max(0, d->ratings.speed - 80));
    // Half the velocity goes when the lunge ends, so he does not carry its pace into the next
    // step.
    d->body->vel[0] /= 2;
    d->body->vel[1] /= 2;
    d->body->vel[2] /= 2;
    return 1;
}

int16_t ASSIGND_shedstart(PlayerRec* d)
{
    if (!d->body)
        return 1;
    const PlayerRec* nearest = nullptr;
    int32_t best = INT32_MAX;
    for (int s = 0; s < 11; s++) {
        const PlayerRec* o = PLAYER_get(d->side ^ 1, s);
        if (d->side > 1 || !hasbody(o))
            continue;
        int32_t l = distanceto(d, px(o), py(o));
        if (l < best) {
            best = l;
            nearest = o;
        }
    }
    uint16_t h = nearest ? headingto(d, px(nearest), py(nearest)) : 2047;
    ActionParams* params = PLAYER_requestaction(d, ACT_SHED);
    // Headings grow clockwise, so a difference above 2046 means the opponent is on his left or
    // directly behind, and the value is 1. Facing 0 with the opponent at 3072 gives 1, at 1024
    // gives 0. The mask handles the wrap.
    params->values[0] = int16_t(((h - d->facing) & 0xFFF) > 2046 ? 1 : 0);
    PLAYER_setaction(d, ACT_SHED, params);
    d->body->flags |= BODY_SPECIALMOVE;
    d->flags |= PLAYERFLAG_OUTOFPLAY;
    return 0;
}

int16_t ASSIGND_shed(PlayerRec* d) { return d->body ? specialmove(d) : 0; }

// ---------------------------------------------------------------------------------------------
// Knock-down (61)

int16_t ASSIGND_knockdownstart(PlayerRec* d)
{
    if (!d->body)
        return 1;
    const uint8_t* q = d->queue[0].param;
    ActionParams* params = PLAYER_requestaction(d, ACT_KNOCKDOWN);
    // Both values are the reverse of the parameters: a zero parameter gives 1.
    params->values[0] = int16_t(q[0] == 0 ? 1 : 0);
    params->values[1] = int16_t(q[1] == 0 ? 1 : 0);
    PLAYER_setaction(d, ACT_KNOCKDOWN, params);
    for (int i = 0; i < 3; i++)
        d->body->vel[i] >>= 3;
    d->flags |= PLAYERFLAG_OUTOFPLAY;
    d->body->flags |= BODY_SPECIALMOVE;
    // A knock-back amount other than 1 asks for none while he goes down.
    d->knockback = 10;
    return 0;
}

int16_t ASSIGND_knockdown(PlayerRec* d)
{
    ObjRecord* body = d->body;
    // The step lasts until he is on the ground and the action has finished, whichever comes later.
    if (!body || body->pos[2] > 0 || (body->flags & OBJF_ACTIONPENDING))
        return 0;
    d->flags &= uint16_t(~PLAYERFLAG_OUTOFPLAY);
    // A nonzero second parameter leads on to the lie step, with the special move still set;
    // otherwise the special move ends here.
    if (d->queue[0].param[1]) {
        body->flags |= BODY_GETUP;
        ASSIGN_give(d, ASSIGN_cmd(STEP_LIE));
    } else {
        body->flags &= ~BODY_SPECIALMOVE;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Jam (64) and the start of the injured player's step (76)

int16_t ASSIGND_clearwork(PlayerRec* player)
{
    // ASSIGND_jam needs these at zero: a leftover engaged flag would skip the contest, and
    // leftover misses would end it early.
    player->work[0] = player->work[1] = player->work[2] = 0;
    return 0;
}

int16_t ASSIGND_jam(PlayerRec* d)
{
    if (PLAYER_maybecelebrate(d, 1))
        return 1;
    uint8_t slot = d->queue[0].param[0];
    uint8_t side = d->queue[0].param[1];
    PlayerRec* r = slot < 11 ? attacker(slot) : nullptr;
    if (!hasbody(r) || !d->body)
        return 1;
    ObjRecord* rb = r->body;
    bool engaged = d->work[J_ENGAGED] != 0;
    // The jam ends when the receiver is a quarter yard past him or 4.5 yards beyond the ball spot.
    // A receiver who was engaged is released at a sixteenth of his speed and has to build it up
    // again.
    if (py(r) > py(d) + YARD / 4 || py(r) > ball.spoty + 9 * YARD / 2) {
        if (engaged) {
            rb->vel[0] /= 16;
            rb->vel[1] /= 16;
        }
        return 1;
    }
    if (std::llabs(int64_t(px(r)) - px(d)) > 4 * YARD)
        return 1;
    uint16_t dh = headingto(d, px(r), py(r));
    int32_t vec[2] = {px(r) - px(d), py(r) - py(d)};
    int32_t dist = PHYS_veclen(vec);
    bool left = px(d) < ball.spotx;   // the defender stands left of the ball spot
    if (engaged) {
        d->work[J_COUNT] -= frameticks;
        if (d->work[J_COUNT] < 1) {
            rb->vel[0] /= 16;
            rb->vel[1] /= 16;
            return 1;
        }
        int32_t h;
        // The offset of 1366 is 120 degrees from the line to the receiver. With the receiver
        // straight ahead (dh 2048) and the defender left of the ball, side 0 gives 682, in towards
        // the ball, and side 1 gives 3414, out towards the sideline. Side 2 takes the choice with
        // less sideways movement, and other values turn the receiver back at the defender.
        if (side == 0)
            h = left ? dh - 1366 : dh + 1366;
        else if (side == 1)
            h = left ? dh + 1366 : dh - 1366;
        else if (side == 2)
            h = std::abs(FIX_sin(dh + 1366)) <= std::abs(FIX_sin(dh - 1366)) ? dh + 1366 : dh - 1366;
        else
            h = dh - 2048;
        int32_t v[2] = {rb->vel[0], rb->vel[1]};
        // The receiver keeps his speed and changes direction. The length is worked out before the
        // call overwrites v.
        PHYS_polartovec(h & 0xFFF, v, PHYS_veclen(v));
        rb->vel[0] = v[0];
        rb->vel[1] = v[1];
    } else if (dist > 5 * YARD / 4) {
        // The receiver's path is led by a time that grows with distance, in 16.16 ticks: 2 yards
        // gives about 14 ticks.
        int64_t k = int64_t(((dist >> 1) / 289) << 8);
        int64_t ax = px(r) + rb->vel[0] * k / 65536;
        int64_t ay = py(r) + rb->vel[1] * k / 65536;
        // He shades a quarter yard to the side opposite the intended push: outside for side 0,
        // inside for side 1.
        if (side == 0)
            ax += left ? -YARD / 4 : YARD / 4;
        else if (side == 1)
            ax += left ? YARD / 4 : -YARD / 4;
        ASSIGN_move(d, MOVE_BACKPEDAL, heading(ax - px(d), ay - py(d)), dh, SPEED_JAM);
        return 0;
    } else {
        auto power = [](const PlayerRec* p) {
            return int32_t(p->ratings.acceleration) + p->ratings.speed + p->ratings.strength;
        };
        int32_t f = std::clamp(power(r) - power(d), -255, 255);
        int32_t g = int32_t(draw(100, "jam"));
        // Equal ratings succeed on a draw below 51. A receiver stronger by 255 or more lowers that
        // to 25, and one weaker by as much raises it to 76.
        if (g < 76 - (f + 255) / 10) {
            d->work[J_ENGAGED] = 1;
            rb->vel[0] /= 8;
            rb->vel[1] /= 8;
            // The same draw sets the length of the hold: 0 gives 18 ticks, 50 gives 30.
            d->work[J_COUNT] = g / 4 + 18;
        } else {
            // Failed tries are counted in ticks, not attempts; after more than 10 the defender
            // gives up.
            d->work[J_MISSES] += frameticks;
            if (d->work[J_MISSES] > 10)
                return 1;
            PLAYER_setaction(d, ACT_JAM, nullptr);
            return 0;
        }
    }
    PLAYER_setaction(d, ACT_JAM, nullptr);
    d->facing = dh;
    return 0;
}
