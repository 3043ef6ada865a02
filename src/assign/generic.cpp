// The generic steps any figure may run: idling, waiting, walking to a point or to the stored target,
// taking a stance, diving and sliding, lying and getting up, going down in a tackle, chasing the
// ball, leaping, standing off the field, holding, the empty step and the dead-ball reaction, with
// the huddle spots and the steering around crowded sectors that the reaction's walk uses.
#include <algorithm>
#include <cstdlib>

#include "assign/assign.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/injuries.h"
#include "league/penalties.h"
#include "match/ball.h"
#include "match/clocks.h"
#include "match/collide.h"
#include "match/hits.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/running.h"
#include "match/state.h"
#include "modes/codes.h"
#include "presentation/lookat.h"

// Runs the basic steps of a figure as pairs of routines: a start routine turns the queued
// command's parameter bytes into work words, and the step routine is then called repeatedly,
// returning 0 to go on and 1 when it has finished. The work words are reused with other meanings
// from step to step, so they hold only from a start routine to its own step. A dive or a tackle
// passes on to lying, and lying to getting up, with the body flags carrying state between them.
// The dead-ball reaction picks a huddle spot once, then steers to it around crowded sectors.
constexpr uint16_t NOHEADING = 0xFFFF;

// Work words of the walks (codes 2, 3 and 63): the target, the start point and heading, the speed
// and action of the dead-ball walk.
enum : int { W_TX = 0, W_TY = 1, W_SX = 2, W_SY = 3, W_HEADING = 4, W_SPEED = 5, W_ACTION = 6 };
// Code 63: walk delay, kind and collide timer.
enum : int { W_DELAY = 2, W_KIND = 3, W_COLLIDE = 4 };
// Work flag of the stance, dive and leap.
enum : int { W_FLAG = 0, W_MOVING = 1 };

static int32_t stepticks() { return frameticks; }

// Folds an angle difference into 0..2047, so that a turn to either side compares against one
// limit; a full circle is 4096 and 1024 a quarter turn. A difference of 100 gives 100, while -100
// becomes 3996 and folds to 99, so the two sides differ by one unit.
static int32_t foldangle(int32_t a)
{
    a &= 0xFFF;
    return a > 2047 ? 4095 - a : a;
}

static uint16_t headingto(const PlayerRec* p, int32_t x, int32_t y)
{
    int32_t v[2] = {x - p->body->pos[0], y - p->body->pos[1]};
    return uint16_t(PHYS_vectoangle(v) & 0xFFF);
}

static int32_t distanceto(const PlayerRec* p, int32_t x, int32_t y)
{
    return PLAYER_approxdist(x - p->body->pos[0], y - p->body->pos[1]);
}

static void stop(PlayerRec* p)
{
    p->body->vel[0] = p->body->vel[1] = p->body->vel[2] = 0;
}

static void setshape(PlayerRec* p, int32_t shape) { COLLIDE_setvolumepos(p->body, &collideshapes[shape]); }

// The lying shape of an octant's class: along (0, 4), across (2, 6), diagonal (odd).
static int32_t lyingshape(int32_t octant)
{
    octant &= 7;
    if (octant & 1)
        return SHAPE_LOW3;
    // The low shapes repeat every half turn, because a body lying along an axis covers the same
    // ground whichever way the head points.
    return (octant == 0 || octant == 4) ? SHAPE_LOW : SHAPE_LOW2;
}

// Adding 256, half an eighth, rounds to the nearest eighth of the circle instead of down: a facing
// of 200 gives 0 and 300 gives 1. The mask wraps the top, so 3900 gives 0 again.
static int32_t facingoctant(const PlayerRec* p) { return ((p->facing + 256) >> 9) & 7; }

// Recovery values: the upper and lower catch heights.
static void recovery(PlayerRec* p, int16_t high, int16_t low)
{
    p->catchhigh = high;
    p->catchlow = low;
}

static bool usercontrolled(const PlayerRec* p)
{
    return (p->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER;
}

// Leaves a request in the run fields and moves nothing itself. The four values belong together, so
// a later call in the same frame replaces the whole request.
void ASSIGN_move(PlayerRec* player, uint8_t mode, uint16_t heading, uint16_t facing, int32_t factor)
{
    player->runrequest = mode;
    player->runheading = heading;
    player->runfacing = facing;
    player->runfactor = factor;
}

// A true return tells the caller to leave at once with the stored result: 0 keeps the step waiting
// while the user has the figure, 1 ends it for a celebration. On false the result is not written,
// so the caller must not read it.
bool ASSIGN_prologue(PlayerRec* player, int16_t* result)
{
    if (player->flags & PLAYERFLAG_USERTAKEN) {
        *result = 0;
        return true;
    }
    if (PLAYER_maybecelebrate(player, 1)) {
        *result = 1;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Idle (0), wait (1), hold (49)

int16_t ASSIGN_idle(PlayerRec* player) { return PLAYER_maybecelebrate(player, 1) ? 1 : 0; }

int16_t ASSIGN_waitstart(PlayerRec* player)
{
    // The parameter counts in units of four ticks, so 15 waits about 60 ticks. A kicker who is
    // still being aimed is also out of play for the wait, and ASSIGN_wait lifts that flag at the
    // end.
    player->work[0] = player->queue[0].param[0] * 4;
    if (player == ASSIGND_playkicker() && (PlayFlags & PLAYFLAG_AIMING))
        player->flags |= PLAYERFLAG_OUTOFPLAY;
    return 0;
}

int16_t ASSIGN_wait(PlayerRec* player)
{
    player->work[0] -= stepticks();
    // The step goes on at exactly zero and ends below it, so a parameter of 0 is over as soon as
    // one tick has been taken off.
    if (player->work[0] >= 0)
        return 0;
    player->flags &= ~PLAYERFLAG_OUTOFPLAY;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Walks (2, 3)

static void walkfrom(PlayerRec* player, int32_t x, int32_t y)
{
    // Collision is switched off for the walk, so whatever ends it has to switch it on again, as
    // arrive and ASSIGN_walkinterrupt do. Only y is limited, to 59 yards either way. The heading
    // is taken to the limited target and kept, because the walks later compare against it to
    // notice that he has gone past.
    player->work[W_TX] = x;
    player->work[W_TY] = std::clamp(y, -59 * YARD, 59 * YARD);
    player->body->flags &= ~BODY_COLLIDES;
    player->work[W_SX] = player->body->pos[0];
    player->work[W_SY] = player->body->pos[1];
    player->work[W_HEADING] = headingto(player, player->work[W_TX], player->work[W_TY]);
}

// Puts him on the target, stopped and colliding again.
static int16_t arrive(PlayerRec* player)
{
    // Snapping to the exact target takes up the distance the arrival radius left over, and also
    // brings him back when he overshot.
    player->body->pos[0] = player->work[W_TX];
    player->body->pos[1] = player->work[W_TY];
    stop(player);
    player->body->flags |= BODY_COLLIDES;
    return 1;
}

int16_t ASSIGN_walkstart(PlayerRec* player)
{
    const uint8_t* q = player->queue[0].param;
    // The third byte is a signed count of quarter yards, so 0xF8 is -8, or two yards to the
    // negative side. The first two bytes are a signed big-endian number that becomes the upper 16
    // bits of y: 0xFF, 0xF0 is -16, shifted up by 16.
    int32_t x = int32_t(int8_t(q[2])) * (YARD / 4);
    int32_t y = int32_t(int16_t(uint16_t(q[0] << 8 | q[1]))) << 16;
    walkfrom(player, x, y);
    return 0;
}

int16_t ASSIGN_walk(PlayerRec* player)
{
    // The walk ends within three quarters of a yard, or once the target lies more than a quarter
    // turn off the starting heading. The second test catches a fast figure that steps over the
    // radius: starting at heading 0 and passing the point turns the heading to about 2048, which
    // folds to 2047.
    uint16_t h = headingto(player, player->work[W_TX], player->work[W_TY]);
    if (distanceto(player, player->work[W_TX], player->work[W_TY]) > 3 * YARD / 4 &&
        foldangle(h - player->work[W_HEADING]) <= 1024) {
        ASSIGN_move(player, MOVE_RUN, h, h, SPEED_FULL);
        return 0;
    }
    return arrive(player);
}

int16_t ASSIGN_walkinterrupt(PlayerRec* player)
{
    // A walk cut short must get its collision back here, since arrive will not run. He stays where
    // he is and is not moved to the target.
    player->body->flags |= BODY_COLLIDES;
    return 1;
}

int16_t ASSIGN_targetstart(PlayerRec* player)
{
    // Targets are stored per side and slot as whole units and shifted into the upper 16 bits. A
    // side or slot out of range reads nothing from the table and walks to the origin.
    int32_t x = 0, y = 0;
    if (player->side < MATCH_SIDES && player->slot < MATCH_SIDEPLAYERS) {
        const AssignTarget& target = assignshared.targets[player->side * MATCH_SIDEPLAYERS + player->slot];
        x = int32_t(target.x) << 16;
        y = int32_t(target.y) << 16;
    }
    walkfrom(player, x, y);
    return 0;
}

// Urgency of the walk to the stored target: 0 walk, 1 jog, 2 run.
static int32_t urgency(const PlayerRec* player, int32_t distance)
{
    // Distance raises the play flag's value by one beyond four yards and by one more beyond eight,
    // so a flag of 0 gives jog at five yards and run at nine. The later conditions can only raise
    // the result. The answer indexes both the arrival radius and the speed table in
    // ASSIGN_walktotarget, hence the upper limit of 2.
    int32_t u = ASSIGN_getplayflag();
    if (distance > 4 * YARD)
        u++;
    if (distance > 8 * YARD)
        u++;
    if ((PlayFlags & PLAYFLAG_PRESNAP) && player->side == defenceside)
        u = std::max(u, 1);
    if (hurryup) {
        u = 2;
    } else {
        // With the man in the offence's slot 0 already idling at formation position 0, the others
        // no longer stroll to their places but at least jog.
        const PlayerRec* qb = PLAYER_get(offenceside, 0);
        if (qb && qb->formationpos == 0 && ASSIGN_current(qb) == STEP_IDLE)
            u = std::max(u, 1);
    }
    if (std::abs(player->work[W_TX]) > 25 * YARD)
        u = 2;
    return std::min(u, 2);
}

int16_t ASSIGN_walktotarget(PlayerRec* player)
{
    bool defender = player->side == defenceside;
    // Once the dead-ball timer runs the walk is dropped and the queue cleared, unless the side's
    // state is still SIDESTATE_MUSTCALL. A defender is dropped only when flagged as past the line;
    // otherwise he keeps walking to his place.
    if (deadballtimer != 0 && player->side < MATCH_SIDES && sidestate[player->side] != SIDESTATE_MUSTCALL &&
        !(defender && !(player->flags & PLAYERFLAG_PASTLINE))) {
        ASSIGN_clear(player);
        return 1;
    }
    int32_t tx = player->work[W_TX], ty = player->work[W_TY];
    int32_t d = distanceto(player, tx, ty);
    int32_t u = urgency(player, d);
    static const int32_t radius[3] = {YARD / 4, YARD / 2, 3 * YARD / 4};
    uint16_t h = headingto(player, tx, ty);
    // A faster walk gets a wider radius, from a quarter yard at a walk to three quarters at a run,
    // because a longer stride could otherwise step over the target. The heading test ends the walk
    // if that happens anyway.
    if (d <= radius[u] || foldangle(h - player->work[W_HEADING]) > 1024)
        return arrive(player);
    // A target less than two yards away, almost exactly opposite heading 0, is reached by backing
    // up if he already faces about 0. This keeps him from turning round for a short step and then
    // turning back.
    if (d < 2 * YARD && foldangle(h - 2048) <= 127 && foldangle(player->facing) <= 127) {
        ASSIGN_move(player, MOVE_BACKPEDAL, h, 0, SPEED_FULL);
        return 0;
    }
    static const int32_t speed[3] = {SPEED_WALK, SPEED_JOG, SPEED_FULL};
    ASSIGN_move(player, MOVE_RUNFACING, h, h, speed[u]);
    if (u == 0)
        PLAYER_requestaction(player, ACT_WALK);
    else if (u == 1)
        PLAYER_requestaction(player, ACT_JOG);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Stance (4)

// Asks for the stance; an accepted one sets the work flag (and the special move while live).
static void takestance(PlayerRec* player)
{
    // A non-zero answer means the action was refused. The work flag then stays 0, and
    // ASSIGN_stance asks again on its next call with the action kept in the second work word.
    if (PLAYER_setaction(player, player->work[1], nullptr) != 0)
        return;
    player->work[W_FLAG] = 1;
    if (PLAYER_balllive())
        player->body->flags |= BODY_SPECIALMOVE;
}

// Whether the tackle's side lines up without a tight end and with fewer than two backs.
static bool lightside(int side)
{
    int tightends = 0, backs = 0;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        const PlayerRec* p = PLAYER_get(side, slot);
        if (!p)
            continue;
        tightends += p->formationpos == 4;
        backs += p->formationpos == 1 || p->formationpos == 2;
    }
    return tightends == 0 && backs < 2;
}

int16_t ASSIGN_stancestart(PlayerRec* player)
{
    const uint8_t* q = player->queue[0].param;
    // 0xFF leaves the facing alone. Otherwise the low seven bits cover the circle in steps of 32,
    // so 64 gives 2048, half a turn.
    if (q[2] != 0xFF)
        player->facing = uint16_t((q[2] & 0x7F) * 32);
    int32_t wanted = q[1];
    player->work[W_FLAG] = 0;
    // Before the ball is live, a figure already in the wanted stance finishes at once, so his
    // action is not started over. The facing has been set by then, so a repeated order can still
    // turn him.
    if (!PLAYER_balllive() && player->action == wanted && wanted <= ACT_STANCE4)
        return 1;
    // Positions 5 and 9 within three yards of the ball's spot change to ACT_STANCE3 when their
    // side is light. The subtraction is done in 64 bits so that it cannot overflow.
    if ((player->formationpos == 5 || player->formationpos == 9) &&
        std::abs(int64_t(player->body->pos[1]) - ball.spoty) <= 3 * YARD && lightside(player->side))
        wanted = ACT_STANCE3;
    player->work[1] = wanted;
    takestance(player);
    return 0;
}

int16_t ASSIGN_stance(PlayerRec* player)
{
    ObjRecord* body = player->body;
    if (player->flags & PLAYERFLAG_USERTAKEN) {
        body->flags &= ~BODY_SPECIALMOVE;
        return 1;
    }
    // While the ball is dead the step ends on the call after the stance was accepted. While it is
    // live he is held in the special move until the action has played out, and the flag must come
    // off again before the step returns 1.
    if (!player->work[W_FLAG]) {
        takestance(player);
        return 0;
    }
    if (!PLAYER_balllive())
        return 1;
    if (body->flags & OBJF_ACTIONPENDING)
        return 0;
    body->flags &= ~BODY_SPECIALMOVE;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Dive (5)

int16_t ASSIGN_divestart(PlayerRec* player) { return ASSIGN_divekind(player); }

int16_t ASSIGN_divekind(PlayerRec* player)
{
    // The parameter is a direction in 256ths of a circle: 40 gives heading 640 and, rounded,
    // octant 1, while 250 rounds round to octant 0. Kind 1 goes for a pass in flight, 3 is any
    // other dive by the offence and 0 any other by the defence. A work flag of 0 tells ASSIGN_dive
    // to set the lying shape on landing.
    ObjRecord* body = player->body;
    uint8_t p1 = player->queue[0].param[0];
    recovery(player, 16, 0);
    player->work[W_FLAG] = 1;
    int32_t octant = ((p1 + 16) >> 5) & 7;
    bool carrier = gamestate.ballcarrier == player;
    // The slide follows his present velocity and not the parameter. It leaves the work flag at 1,
    // so ASSIGN_dive does not give him a lying shape when he is down.
    if (player->formationpos == 0 && carrier && body->pos[1] < 45 * YARD) {
        // The quarterback's slide.
        int32_t v[2] = {body->vel[0], body->vel[1]};
        ASSIGN_move(player, MOVE_IMPULSE, uint16_t(PHYS_vectoangle(v) & 0xFFF), 0, 0xC000);
        PLAYER_lift(player, -116508);
        PLAYER_setaction(player, ACT_SLIDE, nullptr);
        player->flags |= PLAYERFLAG_OUTOFPLAY;
    } else {
        bool passflight = ball.state == BALL_FORWARDPASS;
        int kind;
        if (player->flags & PLAYERFLAG_OFFENCE)
            kind = (!carrier && passflight) ? 1 : 3;
        else
            kind = passflight ? 1 : 0;
        bool caught = false;
        if (kind == 1) {
            // The catch is tried only with a flight time of 30 or less; with more, the dive falls
            // back to the plain kind 0.
            if (ball.flighttime <= 30) {
                int32_t b[3];
                BALL_position(b);
                ActionParams* params = PLAYER_requestaction(player, ACT_CATCH);
                // A diving catch (kind 1) towards the ball's direction class; no stance asked.
                params->values[1] = 1;
                // The ball's direction is taken relative to his facing and rounded to an eighth:
                // heading 1000 against facing 500 gives (500 + 256) >> 9, which is 1.
                params->values[2] = int16_t(((headingto(player, b[0], b[1]) - player->facing + 256) >> 9) & 7);
                caught = PLAYER_setaction(player, ACT_CATCH, params) == 0;
            } else {
                kind = 0;
            }
        }
        player->flags |= PLAYERFLAG_OUTOFPLAY;
        int32_t speed;
        if (kind == 1) {
            // A refused catch still has to get him off the ground, so he takes the ordinary dive
            // action with a smaller lift than the other kinds use.
            if (!caught) {
                PLAYER_lift(player, -0x8000);
                PLAYER_setaction(player, ACT_DIVE, nullptr);
            }
            setshape(player, lyingshape(octant));
            speed = 0xC000;
        } else {
            PLAYER_lift(player, -43690);
            if (!caught)
                PLAYER_setaction(player, ACT_DIVE, nullptr);
            speed = arcademode ? 0xF800 : 0xE000;
        }
        ASSIGN_move(player, MOVE_IMPULSE, uint16_t(p1 * 16), 0, speed);
        if (kind == 3)
            setshape(player, lyingshape(octant));
        else
            player->work[W_FLAG] = 0;
    }
    body->flags |= BODY_SPECIALMOVE;
    // Friction stays off for the flight; from the next call on ASSIGN_dive sets it from the wet
    // flag.
    body->flags &= ~OBJF_FRICTION;
    return 0;
}

// The ground friction follows the wet flag.
static void frictionfromwet(ObjRecord* body)
{
    if (body->flags & BODY_WET)
        body->flags |= OBJF_FRICTION;
    else
        body->flags &= ~OBJF_FRICTION;
}

int16_t ASSIGN_dive(PlayerRec* player)
{
    ObjRecord* body = player->body;
    frictionfromwet(body);
    if (body->pos[2] == 0 && !player->work[W_FLAG]) {
        setshape(player, lyingshape(player->queue[0].param[0] >> 5));
        player->work[W_FLAG] = 1;
    }
    // Both conditions must be over, the flight and the action, since either may outlast the other.
    if (body->pos[2] > 0 || (body->flags & OBJF_ACTIONPENDING))
        return 0;
    // When somebody else has the ball, roughly seven dives in ten leave a body that others can
    // pass through. ASSIGN_lie restores the collision when he gets up.
    if (RAND_range(0, 100, RAND_HERE) < 70 && gamestate.ballcarrier && gamestate.ballcarrier != player)
        body->flags &= ~BODY_COLLIDES;
    ASSIGN_give(player, ASSIGN_cmd(STEP_LIE));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Lie (6), get up (7)

int16_t ASSIGN_liestart(PlayerRec* player)
{
    // Harder hits, more weight and less agility keep him down longer. A hit meter of 40 gives 45,
    // and with weight 200 and agility 175 that grows by 25, 10 and 5 to 85 ticks, plus the roll.
    // After a sidestep or hand-off a third of it remains, here 28 before the roll. A time of 0
    // lets ASSIGN_lie raise him on its first call.
    int32_t t = std::clamp(player->hitmeter + 5, 20, 50);
    t += player->ratings.weight / 8 + (255 - player->ratings.agility) / 8 + t / 8 +
         int32_t(RAND_range(0, 20, RAND_HERE));
    if (player->action == ACT_SIDESTEP || player->action == ACT_HANDOFF)
        t /= 3;
    else if (player->action == ACT_BURST || player->action == 65)
        t = 0;
    player->work[0] = t;
    player->flags |= PLAYERFLAG_OUTOFPLAY;
    return 0;
}

// Back on his feet: the normal shape and catch heights, no get-up parameter, dry.
static void upright(PlayerRec* player)
{
    setshape(player, SHAPE_STANDING);
    recovery(player, CATCH_HIGH, CATCH_LOW);
    player->queue[0].param[2] = 0xFF;
    player->body->flags &= ~BODY_WET;
    player->flags &= ~PLAYERFLAG_CARRIERDOWN;
}

int16_t ASSIGN_lie(PlayerRec* player)
{
    ObjRecord* body = player->body;
    // The order decides the outcome. An injury comes before everything else and passes the third
    // parameter on, which is why upright, which overwrites that byte, is not called on that path.
    // A queued celebration skips both the countdown and the get-up action.
    bool injured = INJ_onfield(player) != 0;
    if (player->queue[1].code == STEP_CELEBRATE && !injured) {
        upright(player);
        return 1;
    }
    if (injured) {
        ASSIGN_give(player, ASSIGN_cmd(STEP_INJURED, 0, 0, player->queue[0].param[2]));
        return 1;
    }
    player->work[0] -= stepticks();
    if (player->work[0] > 0)
        return 0;
    body->flags &= ~BODY_SPECIALMOVE;
    PLAYER_setaction(player, (body->flags & BODY_GETUP) ? ACT_GETUPFRONT : ACT_GETUPBACK, nullptr);
    upright(player);
    // A dive or tackle may have switched collision off, so it comes back here. The special move
    // stays set until ASSIGN_getup clears it.
    body->flags |= BODY_SPECIALMOVE | BODY_COLLIDES;
    ASSIGN_give(player, ASSIGN_cmd(STEP_GETUP));
    return 1;
}

int16_t ASSIGN_getup(PlayerRec* player)
{
    ObjRecord* body = player->body;
    if (body->flags & BODY_KEYFRAME) {
        recovery(player, CATCH_HIGH, CATCH_LOW);
        body->flags &= ~BODY_KEYFRAME;
    }
    // He waits for the get-up to play out. A figure already set standing is up: the stand's idle
    // loop never ends, and waiting on it held a scorer, and with him the whole dead-ball flow, forever.
    bool standing = player->action == ACT_STAND || player->action == ACT_CARRYSTAND;
    if ((body->flags & OBJF_ACTIONPENDING) && !standing)
        return 0;
    // The out-of-play flag set when he lay down is lifted only here, so he takes no part in the
    // play during the get-up action either.
    recovery(player, CATCH_HIGH, CATCH_LOW);
    body->flags &= ~BODY_SPECIALMOVE;
    player->flags &= ~PLAYERFLAG_OUTOFPLAY;
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Chase the ball (13)

int16_t ASSIGN_chasestart(PlayerRec* player)
{
    // A zero countdown falls below zero as soon as ticks are taken off, which makes
    // ASSIGN_chaseball aim at the ball straight away.
    player->work[0] = 0;
    player->work[1] = SPEED_FULL;
    return 0;
}

int16_t ASSIGN_chaseball(PlayerRec* player)
{
    int16_t result;
    if (ASSIGN_prologue(player, &result))
        return result;
    int32_t b[3];
    BALL_position(b);
    player->work[0] -= stepticks();
    // He aims at the ball only when the countdown runs out and holds that heading in between, so a
    // less aware figure reacts later to a bounce. Awareness 55 gives 200 >> 3, or 25 ticks between
    // looks; 255 gives 0.
    if (player->work[0] < 0) {
        player->work[0] = (255 - player->ratings.awareness) >> 3;
        player->work[2] = headingto(player, b[0], b[1]);
        player->work[1] = SPEED_FULL;
    }
    int32_t d = distanceto(player, b[0], b[1]);
    if (ball.state != BALL_KICKOFF && ball.state != BALL_PUNT) {
        // Between two and three yards each call has about a three in ten chance of a dive. The
        // heading loses its low four bits to fit the parameter byte, and ASSIGN_divekind
        // multiplies it by 16 again: 2048 travels as 128. Kick-offs and punts are left out of this
        // and of the slowing down.
        if (d >= 2 * YARD && d <= 3 * YARD && RAND_range(0, 100, RAND_HERE) <= 29) {
            ASSIGN_push(player, ASSIGN_cmd(STEP_DIVE, uint8_t(headingto(player, b[0], b[1]) >> 4)));
            return 1;
        }
        if (d < 3 * YARD)
            player->work[1] = SPEED_JOG;
    }
    ASSIGN_move(player, MOVE_RUNFACING, uint16_t(player->work[2]), uint16_t(player->work[2]), player->work[1]);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Leap (23)

int16_t ASSIGN_leapstart(PlayerRec* player)
{
    PLAYER_setaction(player, ACT_LEAP, nullptr);
    player->body->flags |= BODY_SPECIALMOVE;
    player->flags |= PLAYERFLAG_OUTOFPLAY;
    setshape(player, SHAPE_TALL);
    player->work[W_FLAG] = 0;
    // Whether he was moving is recorded at the start, as the lift comes only later at the action's
    // keyframe.
    player->work[W_MOVING] = PLAYER_moving(player);
    return 0;
}

int16_t ASSIGN_leap(PlayerRec* player)
{
    ObjRecord* body = player->body;
    // The leap has two phases. Until the keyframe he is still on the ground, so the landing test
    // must wait for the work flag; testing the height earlier would end the leap before it began.
    if (player->work[W_FLAG]) {
        if (body->pos[2] > 0)
            return 0;
        player->flags &= ~PLAYERFLAG_OUTOFPLAY;
        body->flags &= ~BODY_SPECIALMOVE;
        setshape(player, SHAPE_STANDING);
        return 1;
    }
    if (body->flags & BODY_KEYFRAME) {
        if (player->work[W_MOVING])
            ASSIGN_move(player, MOVE_IMPULSE, player->facing, 0, 0);
        if (CODE_isactive(67))
            PLAYER_lift(player, 0x20000);
        else
            PLAYER_lift(player, -(player->ratings.weight * 256) - 0x4000);
        player->work[W_FLAG] = 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Tackled (26)

// The fall's direction class against his facing: (classes 4..7, classes 0..3) by quarter.
static const int16_t fallclass[4][2] = {{5, 1}, {7, 2}, {4, 3}, {6, 0}};

int16_t ASSIGN_tackledstart(PlayerRec* player)
{
    ObjRecord* body = player->body;
    bool carrier = gamestate.ballcarrier == player;
    // With code 56 active, the man at position 0 does not go down at all while he is behind the
    // ball's spot.
    if (CODE_isactive(56) && player->formationpos == 0 && body->pos[1] < ball.spoty)
        return 1;
    recovery(player, 8, 8);
    body->flags &= ~BODY_SPECIALMOVE;
    player->flags |= PLAYERFLAG_OUTOFPLAY;
    PlayerRec* tackler = player->attacker;
    if (tackler && tackler->body) {
        // He keeps a random share of his own speed, up to 0.45 or in arcade mode 0.35, and takes
        // on all of the tackler's. With 40000 of his own, a share of 16384 and 20000 from the
        // tackler, he moves at 30000, within the limit of 39321 per axis.
        int32_t share = int32_t(RAND_range(0, arcademode ? 22937 : 29491, RAND_HERE));
        for (int axis = 0; axis < 2; axis++) {
            int64_t v = int64_t(body->vel[axis]) * share / 65536 + tackler->body->vel[axis];
            body->vel[axis] = int32_t(std::clamp<int64_t>(v, -39321, 39321));
        }
    }
    int32_t v[2] = {body->vel[0], body->vel[1]};
    uint16_t heading = uint16_t(PHYS_vectoangle(v) & 0xFFF);
    int32_t length = PLAYER_approxdist(v[0], v[1]);
    // Up to a quarter is added to the speed along the same heading. The test avoids asking for a
    // random number from an empty range when he is almost still.
    if (length / 4 > 0)
        length += int32_t(RAND_range(0, uint32_t(length / 4), RAND_HERE));
    if (arcademode)
        length += length / 2;
    PHYS_polartovec(heading, v, length);
    if (!arcademode) {
        v[0] = std::clamp(v[0], -148003, 148003);
        v[1] = std::clamp(v[1], -148003, 148003);
    }
    body->vel[0] = v[0];
    body->vel[1] = v[1];
    // Adding 512 centres the quarters on his facing: falling straight ahead gives 0, and a heading
    // of 3000 against a facing of 1000 gives 2512 >> 10, which is 2.
    int quarter = ((heading - player->facing + 512) & 0xFFF) >> 10;
    bool low = arcademode && carrier && tackler && ASSIGN_current(tackler) == STEP_DIVE;
    ActionParams* params = PLAYER_requestaction(player, ACT_FALL);
    params->values[0] = fallclass[quarter][low ? 1 : 0];
    params->values[1] = carrier ? 2 : 0;
    // If the first form of the fall is refused, it is asked for once more with the second value
    // set to 1.
    if (PLAYER_setaction(player, ACT_FALL, params) != 0) {
        params->values[1] = 1;
        PLAYER_setaction(player, ACT_FALL, params);
    }
    body->vel[2] += 0x6000;
    body->flags |= BODY_SPECIALMOVE;
    body->flags &= ~OBJF_FRICTION;
    PLAYER_adddirt(player);
    PLAYER_addfatigue(player, 0);
    if (player->hitmeter > 32)
        PLAYER_randomsound(player, player->hitmeter / 4);
    return 0;
}

int16_t ASSIGN_tackled(PlayerRec* player)
{
    ObjRecord* body = player->body;
    frictionfromwet(body);
    if (body->flags & OBJF_ACTIONPENDING)
        return 0;
    PLAYER_turfmark(player);
    // Only a user's ball carrier keeps colliding, and only while the ball is not yet dead. Other
    // fallen bodies can be passed through until they get up.
    if (!(player == gamestate.ballcarrier && usercontrolled(player) && deadballtimer == 0))
        body->flags &= ~BODY_COLLIDES;
    setshape(player, lyingshape(facingoctant(player)));
    ASSIGN_give(player, ASSIGN_cmd(STEP_LIE));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Park (62)

int16_t ASSIGN_parkstart(PlayerRec* player)
{
    ObjRecord* body = player->body;
    // He is made inactive and loses his volume, then goes to a place beyond the 59 yards that the
    // walks allow, so he cannot get in the way of the play.
    body->flags &= ~(OBJF_ACTIVE | OBJF_HASVOLUME);
    stop(player);
    body->pos[0] = -33 * YARD;
    body->pos[1] = -64 * YARD;
    return 0;
}

// Stands on his side's sideline level with the ball spot.
static void sideline(PlayerRec* player)
{
    ObjRecord* body = player->body;
    body->pos[0] = player->side == 0 ? -25 * YARD : 25 * YARD;
    // The spot is limited to 20 yards from midfield, so with the ball at 35 he stands at 20.
    body->pos[1] = std::clamp(ball.spoty, -20 * YARD, 20 * YARD);
    body->flags |= BODY_COLLIDES;
    setshape(player, SHAPE_STANDING);
}

int16_t ASSIGN_park(PlayerRec* player)
{
    // He stays parked until the dead-ball timer runs. From then on each call puts him back on the
    // sideline until a celebration ends the step.
    if (deadballtimer == 0)
        return 0;
    sideline(player);
    return PLAYER_maybecelebrate(player, 1) ? 1 : 0;
}

int16_t ASSIGN_parkinterrupt(PlayerRec* player)
{
    sideline(player);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The huddle and the steering of the dead-ball walk

constexpr int32_t huddlespot(int32_t x, int32_t y) { return (x & 0xFFF) | (y & 0xFFF) << 12; }

// Sixteenths of a yard from the result spot, by slot.
static const int32_t huddleoffence[MATCH_SIDEPLAYERS] = {
    huddlespot(0, -144), huddlespot(-30, -192), huddlespot(30, -192), huddlespot(-10, -200),
    huddlespot(10, -200), huddlespot(40, -184), huddlespot(-40, -184), huddlespot(-30, -168),
    huddlespot(-20, -152), huddlespot(20, -152), huddlespot(30, -168),
};
// The y values are positive here and negative for the offence, which puts the two huddles on
// opposite sides of the result spot.
static const int32_t huddledefence[MATCH_SIDEPLAYERS] = {
    huddlespot(0, 36), huddlespot(-40, 64), huddlespot(-20, 64), huddlespot(0, 64),
    huddlespot(-20, 84), huddlespot(40, 64), huddlespot(-40, 84), huddlespot(20, 64),
    huddlespot(0, 84), huddlespot(20, 84), huddlespot(40, 84),
};

const int32_t* ASSIGN_huddleblock(uint32_t handle)
{
    if (handle == PLAYBLOCK_HUDDLEOFFENCE)
        return huddleoffence;
    if (handle == PLAYBLOCK_HUDDLEDEFENCE)
        return huddledefence;
    return nullptr;
}

// A signed 12-bit field.
static int32_t field12(int32_t packed, int shift) { return int32_t(uint32_t(packed) << (20 - shift)) >> 20; }

void ASSIGN_huddlespot(PlayerRec* player)
{
    // Each table entry packs x in the low 12 bits and y in the next 12; -40 is stored as 4056 and
    // field12 extends the sign to get -40 back. The base x is limited to 19/8 yards from the
    // middle, so a play that ended near a sideline still has its huddle near the centre, while y
    // follows the result spot unchanged.
    const int32_t* block =
        ASSIGN_huddleblock(player->side == offenceside ? PLAYBLOCK_HUDDLEOFFENCE : PLAYBLOCK_HUDDLEDEFENCE);
    int32_t spot = block[player->slot % MATCH_SIDEPLAYERS];
    int32_t x = std::clamp(gamestate.resultspot[0], -19 * YARD / 8, 19 * YARD / 8);
    player->work[W_TX] = x + (field12(spot, 0) << 16);
    player->work[W_TY] = gamestate.resultspot[1] + (field12(spot, 12) << 16);
}

void ASSIGN_crowding(const PlayerRec* player, uint8_t out[17], int32_t radius)
{
    // Entries 0 to 15 count neighbours by heading in sectors 256 wide, measured on the field and
    // not from his facing; entry 16 only says that somebody is within the radius. A man closer
    // than 5/4 yards blocks three sectors to each side, others one. At angle 1024 and one yard the
    // middle sector is 4, so 1 to 7 are counted.
    std::fill(out, out + 17, 0);
    const ObjRecord* body = player->body;
    for (const PlayerRec* other = gamestate.playerlist; other; other = other->next) {
        if (other == player || !other->body)
            continue;
        int32_t v[2] = {other->body->pos[0] - body->pos[0], other->body->pos[1] - body->pos[1]};
        int32_t length = PHYS_veclen(v);
        if (length >= radius)
            continue;
        int32_t sector = ((PHYS_vectoangle(v) + 127) >> 8) & 15;
        int32_t reach = length < 5 * YARD / 4 ? 3 : 1;
        for (int32_t k = -reach; k <= reach; k++) {
            uint8_t& count = out[(sector + k) & 15];
            count = uint8_t(std::min(count + 1, 255));
        }
        out[16] = 1;
    }
}

uint16_t ASSIGN_avoid(PlayerRec* player, uint16_t heading)
{
    ObjRecord* body = player->body;
    // A free sector returns the exact heading. Otherwise the nearest free one is tried on
    // alternate sides: heading 1000 is sector 4, and if 5 is free he gets 1280. With nothing free,
    // a figure that does not collide goes straight on, while a colliding one is slowed and gets
    // NOHEADING, which no 12-bit heading can equal.
    bool colliding = (body->flags & BODY_COLLIDES) != 0;
    if (colliding && player->hitmeter != 0)
        return NOHEADING;
    uint8_t sectors[17];
    ASSIGN_crowding(player, sectors, 5 * YARD / 2);
    int32_t sector = ((heading + 127) >> 8) & 15;
    if (sectors[sector] == 0)
        return heading;
    static const int32_t tries[6] = {1, -1, 2, -2, 3, -3};
    for (int32_t k : tries) {
        int32_t s = (sector + k) & 15;
        if (sectors[s] == 0)
            return uint16_t((s * 256) & 0xFFF);
    }
    if (!colliding)
        return heading;
    body->vel[0] /= 2;
    body->vel[1] /= 2;
    return NOHEADING;
}

uint16_t ASSIGN_steertotarget(PlayerRec* player)
{
    int32_t tx = player->work[W_TX], ty = player->work[W_TY];
    // Within a yard he is given no new request and simply stops being steered, so he does not
    // stand exactly on the spot. When the way is blocked but he is still moving, his present
    // action is asked for again.
    if (distanceto(player, tx, ty) <= YARD)
        return NOHEADING;
    uint16_t heading = ASSIGN_avoid(player, headingto(player, tx, ty));
    if (heading != NOHEADING) {
        ASSIGN_move(player, MOVE_RUNFACING, heading, heading, player->work[W_SPEED]);
        PLAYER_requestaction(player, player->work[W_ACTION]);
    } else if (PLAYER_moving(player)) {
        PLAYER_requestaction(player, player->action);
    }
    return heading;
}

// ---------------------------------------------------------------------------------------------
// Dead-ball reaction (63)

int16_t ASSIGN_reactstart(PlayerRec* player)
{
    uint8_t p1 = player->queue[0].param[0];
    // The delay, kind and collision timer lie over the start point and heading of the ordinary
    // walks, so the routines that read W_HEADING cannot be used in this step. A non-zero parameter
    // spreads the figures' departures by a random delay.
    player->work[W_DELAY] = p1 == 0 ? 0 : 15 + int32_t(RAND_range(0, 40, RAND_HERE));
    player->work[W_COLLIDE] = 120;
    uint8_t sectors[17];
    ASSIGN_crowding(player, sectors, 3 * YARD / 4);
    if (sectors[16])
        player->work[W_KIND] = 1;
    else
        player->work[W_KIND] = RAND_range(0, 5, RAND_HERE) > 2 ? 2 : 1;
    ASSIGN_huddlespot(player);
    ANIM_lookatstop(player);
    player->flags &= ~PLAYERFLAG_USERTAKEN;
    // Clearing the hit meter makes latehit look only at hits taken after the reaction began.
    player->hitmeter = 0;
    return 0;
}

// A late hit on him by a user's figure in a move may draw a roughness penalty.
static bool latehit(PlayerRec* player)
{
    if (player->hitmeter == 0 || PEN_flagpending() || gamestate.down == DOWN_KICKOFF || clockstopcount != 0)
        return false;
    int32_t b[3];
    BALL_position(b);
    if (b[1] <= -50 * YARD)
        return false;
    if (gamestate.gamephase >= PHASE_PERIOD4 && gamestate.secondsleft <= 0)
        return false;
    PlayerRec* partner = player->attacker;
    if (!partner || !usercontrolled(partner))
        return false;
    switch (ASSIGN_current(partner)) {
    case 5: case 21: case 24: case 31: case 50: case 58: break;
    default: return false;
    }
    // The level lowers the force needed: at level 3 a hit meter of 20 is enough, since 32 - 12 is
    // 20, and at level 0 nothing is called. If the roll succeeds he goes down before the next
    // step; otherwise he goes to that step directly.
    int32_t penalty = offenceside == (player->side ^ (PlayFlags & PLAYFLAG_POSSCHANGED)) ? 14 : 2;
    int32_t level = PEN_level(penalty);
    if (level == 0 || player->hitmeter < 32 - 4 * level)
        return false;
    if (PEN_roll(penalty, partner, partner->body->pos[1], ball.spoty)) {
        REF_endplaylong(40, 210);
        ASSIGN_give(player, ASSIGN_cmd(STEP_TACKLED));
        ASSIGN_insertnext(player, ASSIGN_cmd(STEP_RUNBLOCK));
    } else {
        ASSIGN_give(player, ASSIGN_cmd(STEP_RUNBLOCK));
    }
    return true;
}

int16_t ASSIGN_react(PlayerRec* player)
{
    if (PlayFlags & PLAYFLAG_PRESNAP) {
        ASSIGN_give(player, ASSIGN_cmd(STEP_IDLE));
        return 1;
    }
    // After 120 ticks he stops colliding. From then on ASSIGN_avoid lets him walk through a crowd
    // that blocks all the sectors it tries, so he cannot be stuck on his way to the huddle.
    if (player->work[W_COLLIDE] > 0) {
        player->work[W_COLLIDE] -= stepticks();
        if (player->work[W_COLLIDE] <= 0)
            player->body->flags &= ~BODY_COLLIDES;
    }
    if (!(player->flags & PLAYERFLAG_USERTAKEN)) {
        player->work[W_DELAY] -= stepticks();
        if (player->work[W_DELAY] <= 0) {
            bool jog = player->work[W_KIND] == 2;
            player->work[W_SPEED] = jog ? SPEED_JOG : SPEED_WALK;
            player->work[W_ACTION] = jog ? ACT_JOG : ACT_WALK;
            ASSIGN_steertotarget(player);
        }
    }
    return latehit(player) ? 1 : 0;
}
