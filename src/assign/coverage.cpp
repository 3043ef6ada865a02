// The pass defence: the zone drop to a point (code 22), man coverage of one receiver with its
// techniques (code 25) and the four zone coverages that guard one zone box each: deep (43), hook (44),
// flat (45) and curl (46). They leave their coverage for the pursuit (code 18) or a play on the ball
// (code 12) when the threat read says so.
#include "assign/coverage.h"

#include <algorithm>
#include <cstdlib>

#include "assign/assign.h"
#include "assign/compiler.h"
#include "assign/defence.h"
#include "assign/fieldgeometry.h"
#include "assign/offence.h"
#include "assign/steproutines.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/hits.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/playscripts.h"
#include "match/state.h"

namespace {

enum : uint8_t { CODE_GOFORBALL = 12, CODE_PASSBLOCK = 27, CODE_SHED = 48, CODE_DEEP = 43, CODE_HOOK = 44 };
// Work words of the zone drop (code 22).
enum : int { DROP_TX = 0, DROP_TY = 1, DROP_SX = 2, DROP_SY = 3, DROP_READ = 4 };

constexpr int32_t SPEED_CURLFAST = 65535;   // full speed with the second heading left at 2047
constexpr int32_t QUARTERYARD = YARD / 4;
constexpr int TECHNIQUE_NONE = 5;

using fieldgeo::folded;

int position(const PlayerRec* p) { return p->ratings.position & 0x3F; }
int32_t px(const PlayerRec* p) { return p->body->pos[0]; }
int32_t py(const PlayerRec* p) { return p->body->pos[1]; }
bool hasbody(const PlayerRec* p) { return p && p->body; }

PlayerRec* attacker(int slot) { return slot >= 0 && slot < 11 ? PLAYER_get(offenceside, slot) : nullptr; }

int32_t ballx() { return BALL_body() ? BALL_body()->pos[0] : ball.spotx; }
int32_t bally() { return BALL_body() ? BALL_body()->pos[1] : ball.spoty; }
bool ballfalling() { return BALL_body() && BALL_body()->vel[2] < 0; }
bool passinflight() { return ball.state == BALL_FORWARDPASS; }

// The landing point of the ball in flight; the ball itself when it has none.
void landing(int32_t out[2])
{
    if (ball.targetx != BALL_NOTARGET) {
        out[0] = ball.targetx;
        out[1] = ball.targety;
    } else {
        out[0] = ballx();
        out[1] = bally();
    }
}

uint16_t headingto(const PlayerRec* p, int32_t x, int32_t y)
{
    int32_t v[2] = {x - px(p), y - py(p)};
    return uint16_t(PHYS_vectoangle(v) & 0xFFF);
}

uint16_t velheading(const PlayerRec* p)
{
    int32_t v[2] = {p->body->vel[0], p->body->vel[1]};
    return uint16_t(PHYS_vectoangle(v) & 0xFFF);
}

// The x part of a step of the length along the player's heading.
int32_t stepx(const PlayerRec* p, int32_t length)
{
    int32_t v[2];
    PHYS_polartovec(p->facing, v, length);
    return v[0];
}

// Running fast up the field: y velocity above the size of the x velocity and above 33423.
bool runsfast(const PlayerRec* p)
{
    int32_t vx = p->body->vel[0], vy = p->body->vel[1];
    return vy > std::abs(vx) && vy > 33423;
}

// x moved 1 yard towards ref.
int32_t towards(int32_t x, int32_t ref) { return x + (ref > x ? YARD : ref < x ? -YARD : 0); }

int ticks() { return frameticks; }

int16_t give(PlayerRec* p, uint8_t code, uint8_t p1 = 0)
{
    ASSIGN_give(p, ASSIGN_cmd(code, p1));
    return 1;
}

// Mode 3 towards the aim: facing the aim at full speed, 2047 at any other.
void runaim(PlayerRec* p, int32_t aim, int32_t speed)
{
    ASSIGN_move(p, MOVE_BACKPEDAL, uint16_t(aim), speed == SPEED_FULL ? uint16_t(aim) : 2047, speed);
}

// The offence's receiver list: the read slots.
int receivercount() { return std::clamp<int>(offencedata.readcount, 0, 5); }
PlayerRec* receiver(int i) { return attacker(offencedata.readslots[i]); }

// The offence's player the man-coverage copy holds at a step's entry (1..5), or null.
PlayerRec* copyentry(int entry)
{
    return entry >= 1 && entry <= 5 ? attacker(defencestate.mancopy[entry - 1]) : nullptr;
}

// The flagged receivers in receiver-list order.
int flagged(PlayerRec* out[5])
{
    int n = 0;
    for (int i = 0; i < receivercount(); i++) {
        PlayerRec* r = receiver(i);
        if (defencestate.inzone[i] && hasbody(r))
            out[n++] = r;
    }
    return n;
}

// One pass of neighbour exchanges from the front.
template <typename Key>
void onepass(PlayerRec** list, int n, Key later)
{
    for (int i = 0; i + 1 < n; i++)
        if (later(list[i], list[i + 1]))
            std::swap(list[i], list[i + 1]);
}

bool validbox(int box) { return box >= 0 && box < ZONE_BOXES; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared routines

void ASSIGND_zonecentre(const PlayerRec* defender, int box, int32_t out[2])
{
    if (box == ZONE_HOOKBOX) {
        out[0] = defender->work[ZONE_TARGETX];
        out[1] = ball.spoty + YARD * 15 / 2;
        return;
    }
    if (!validbox(box)) {
        out[0] = px(defender);
        out[1] = py(defender);
        return;
    }
    const ZoneBox& b = zoneboxes[box];
    out[0] = int32_t((int64_t(b.xlow) + b.xhigh) / 2);
    out[1] = int32_t((int64_t(b.ylow) + b.yhigh) / 2);
}

int ASSIGND_zoneside(int box)
{
    if (!validbox(box))
        return 0;
    if (zoneboxes[box].xlow == -25 * YARD)
        return -1;
    return zoneboxes[box].xhigh == 25 * YARD ? 1 : 0;
}

int ASSIGND_receiversinzone(const PlayerRec* defender, int box)
{
    int32_t ylow, yhigh, xlow, xhigh;
    if (box == ZONE_HOOKBOX) {
        ylow = ball.spoty - 3 * YARD;
        yhigh = ball.spoty + 18 * YARD;
        ASSIGND_hookbox(defender, &xlow, &xhigh);
    } else if (validbox(box)) {
        const ZoneBox& b = zoneboxes[box];
        ylow = b.ylow;
        yhigh = b.yhigh;
        xlow = b.xlow;
        xhigh = b.xhigh;
        if (box <= 8) {
            ylow = std::min(ylow, py(defender) - 3 * YARD);
            if (ball.spoty + 4 * YARD >= ylow)
                ylow = ball.spoty + 4 * YARD;
        }
    } else {
        ylow = yhigh = xlow = xhigh = 0;   // an empty box
    }
    int n = 0;
    for (int i = 0; i < 5; i++) {
        PlayerRec* r = i < receivercount() ? receiver(i) : nullptr;
        bool in = hasbody(r) && px(r) > xlow && px(r) < xhigh && py(r) > ylow && py(r) < yhigh;
        defencestate.inzone[i] = in ? 1 : 0;
        n += in;
    }
    return n;
}

void ASSIGND_hookbox(const PlayerRec* defender, int32_t* xlow, int32_t* xhigh)
{
    PlayerRec* hooks[11];
    int n = 0;
    for (int s = 0; s < 11; s++) {
        PlayerRec* d = PLAYER_get(defender->side, s);
        if (hasbody(d) && ASSIGN_current(d) == CODE_HOOK)
            hooks[n++] = d;
    }
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < n; i++)
            if (px(hooks[i]) > px(hooks[i + 1])) {
                std::swap(hooks[i], hooks[i + 1]);
                swapped = true;
            }
    }
    int32_t tx = defender->work[ZONE_TARGETX];
    *xlow = tx - 7 * YARD;
    *xhigh = tx + 7 * YARD;
    for (int i = 0; i < n; i++) {
        if (hooks[i] != defender)
            continue;
        if (i > 0) {
            int32_t left = hooks[i - 1]->work[ZONE_TARGETX];
            if (left + 7 * YARD > *xlow)
                *xlow = int32_t((int64_t(left) + tx) / 2) - YARD;
        }
        if (i + 1 < n) {
            int32_t right = hooks[i + 1]->work[ZONE_TARGETX];
            if (right - 7 * YARD < *xhigh)
                *xhigh = int32_t((int64_t(right) + tx) / 2) + YARD;
        }
    }
}

PlayerRec* ASSIGND_zonereceiver(int n)
{
    PlayerRec* list[5];
    int count = flagged(list);
    onepass(list, count, [](const PlayerRec* a, const PlayerRec* b) { return py(a) < py(b); });
    return n >= 0 && n < count ? list[n] : nullptr;
}

PlayerRec* ASSIGND_zonereceiverbyside(int box, int n)
{
    PlayerRec* list[5];
    int count = flagged(list);
    onepass(list, count, [](const PlayerRec* a, const PlayerRec* b) { return px(a) > px(b); });
    if (n < 0 || n >= count)
        return nullptr;
    return ASSIGND_zoneside(box) == -1 ? list[n] : list[count - 1 - n];
}

bool ASSIGND_isinzone(const PlayerRec* player)
{
    for (int i = 0; i < receivercount(); i++)
        if (player && receiver(i) == player)
            return defencestate.inzone[i] != 0;
    return false;
}

bool ASSIGND_facingball(const PlayerRec* defender, int32_t tolerance)
{
    return folded(defender->facing - headingto(defender, ballx(), bally())) < tolerance;
}

int32_t ASSIGND_pickreceiver(int slot, const PlayerRec* defender)
{
    PlayerRec* r = attacker(slot);
    if (!hasbody(r))
        return -1;
    int coverers = 0;
    for (int s = 0; s < 11; s++) {
        PlayerRec* d = PLAYER_get(defender->side, s);
        if (d == defender || !hasbody(d) || ASSIGN_current(d) != 25 || d->work[MANWORK_COVERED] != slot)
            continue;
        coverers++;
        if (PLAYER_approxdist(px(d) - px(r), py(d) - py(r)) <= 2 * YARD)
            return -1;
    }
    if (coverers >= 2 || folded(r->facing) > 512)
        return -1;
    return 200 - PLAYER_approxdist(px(r) - px(defender), py(r) - py(defender)) / YARD;
}

void ASSIGND_mirrorpath(PlayerRec* defender)
{
    PlayerRec* r = attacker(defender->work[MANWORK_COVERED]);
    if (!hasbody(r))
        return;
    const uint8_t bits = defender->queue[0].param[1];
    int32_t v[2] = {px(r) - px(defender), py(r) - py(defender)};
    // At most 128 seconds, so that the lead stays well inside the field.
    int64_t T = std::min<int64_t>(int64_t(ASSIGND_timetoreach(defender, v)) + 0x4000, 0x800000);
    bool deep = folded(velheading(defender) - r->facing) >= 342;
    int32_t d = deep ? folded(defender->facing - r->facing) : 0;
    int64_t lead = (d >> 6) + (T >> 13) + 12;
    for (int i = 0; i < 2; i++)
        v[i] += int32_t(std::clamp<int64_t>(int64_t(r->body->vel[i]) * lead * T >> 16, -(1 << 28), 1 << 28));
    bool rup = folded(r->facing) <= 682;
    if (deep) {
        v[1] += YARD * 3 / 2;
    } else if (bits & 0x2) {
        if (!rup)
            v[1] = py(r) <= py(defender) - 2 * YARD ? (v[1] + YARD * 3 / 4) / 2 : v[1] + YARD * 3 / 4;
        else if (py(r) > py(defender) || folded(defender->facing) <= 682)
            v[1] -= YARD / 4;
    } else if (py(r) < py(defender) - YARD) {
        v[1] = rup ? v[1] / 2 : v[1] + YARD;
    } else {
        v[1] += YARD / 2;
    }
    bool s = (bits & 0x1) != 0;
    if (px(r) < ballx())
        s = !s;
    int32_t side = deep ? YARD / 4 : YARD;
    v[0] += s ? side : -side;
    if (py(defender) <= ball.spoty - 2 * YARD && v[1] < 0)
        v[1] = 0;
    defender->work[MAN_AIM] = PHYS_vectoangle(v) & 0xFFF;
}

int ASSIGND_countdeepzones()
{
    int n = 0;
    for (int s = 0; s < 11; s++)
        n += ASSIGN_findscriptcmd(defenceside, s, CODE_DEEP, 0, nullptr) != 0xFFFF;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Zone drop (code 22): first parameter the distance in quarter yards, second the direction / 32.

static void droptarget(PlayerRec* p)
{
    int32_t v[2];
    PHYS_polartovec(p->queue[0].param[1] * 32, v, p->queue[0].param[0] * QUARTERYARD);
    p->work[DROP_TX] = px(p) + v[0];
    p->work[DROP_TY] = py(p) + v[1];
    p->work[DROP_SX] = px(p);
    p->work[DROP_SY] = py(p);
}

int16_t ASSIGND_dropstart(PlayerRec* p)
{
    if ((p->flags & PLAYERFLAG_USERTAKEN) || !p->body)
        return 0;
    droptarget(p);
    bool read = !(PlayFlags & PLAYFLAG_USERDEFENCE) && TEAM_skilllevel(offenceside) == 3;
    if (!read)
        read = int(RAND_range(0, uint32_t(250 - 5 * gamestate.qbrunvalue), RAND_HERE)) < p->ratings.awareness;
    p->work[DROP_READ] = read ? 1 : 0;
    return 0;
}

// A lineman facing the pitch re-targets his drop once.
static void dropreadpitch(PlayerRec* p)
{
    int hole = offencedata.hole;
    if (ball.state != BALL_PITCH || !(hole == 0 || hole > 6))
        return;
    AssignmentCommand& step = p->queue[0];
    int p1 = step.param[0], dir = step.param[1];
    int newdir = -1;
    if (position(p) == 10 && (hole == 8 || hole == 0) && ((p1 < 4 && dir > 64) || dir > 40))
        newdir = 40;
    else if (position(p) == 11 && (hole == 7 || hole == 9) && ((p1 < 4 && dir < 64) || dir < 88))
        newdir = 87;
    if (newdir < 0)
        return;
    step.param[0] = 4;
    step.param[1] = uint8_t(newdir);
    droptarget(p);
}

// A defender facing back at a blocker who stands short of him sheds the block; true when he did.
static bool dropshed(PlayerRec* p)
{
    if (p->facing < 1280 || p->facing > 2815 || p->actionticks <= 25)
        return false;
    if (!(int(RAND_range(0, 180, RAND_HERE)) < p->ratings.awareness))
        return false;
    int hole = offencedata.hole;
    if (!(hole == 0 || hole > 4 || (PlayFlags & PLAYFLAG_NAMEDRECEIVERS)) || std::abs(px(p) - ball.spotx) <= 2 * YARD)
        return false;
    for (int s = 0; s < 11; s++) {
        PlayerRec* o = attacker(s);
        if (!hasbody(o) || o->engagedwith != p || py(o) >= py(p) ||
            PLAYER_approxdist(px(o) - px(p), py(o) - py(p)) > 2 * YARD ||
            folded(headingto(p, px(o), py(o)) - p->facing) <= 56)
            continue;
        int32_t left = PLAYER_approxdist(p->work[DROP_TX] - px(p), p->work[DROP_TY] - py(p)) / QUARTERYARD;
        p->queue[0].param[0] = uint8_t(std::min<int32_t>(left, 255));
        ASSIGN_push(p, ASSIGN_cmd(CODE_SHED, uint8_t(p->facing / 16)));
        return true;
    }
    return false;
}

int16_t ASSIGND_drop(PlayerRec* p)
{
    if (p->flags & PLAYERFLAG_USERTAKEN)
        return 0;
    if (PLAYER_maybecelebrate(p, 1))
        return 1;
    if (!p->body)
        return 1;
    if (PLAYER_knockback(p)) {
        ASSIGN_insertnext(p, ASSIGN_cmd(STEP_PURSUE));
        return 0;
    }
    if (p->flags & PLAYERFLAG_BITE) {
        ASSIGND_timedbite(p);
        return 0;
    }
    PlayerRec* carrier = gamestate.ballcarrier;
    if (carrier && carrier == attacker(0)) {
        if (std::abs(ballx() - ball.spotx) > 5 * YARD)
            return give(p, STEP_PURSUE);
    } else if (carrier || !passinflight()) {
        bool react = int(RAND_range(0, 200, RAND_HERE)) < p->ratings.awareness / 16;
        bool sameside = (px(p) < ball.spotx) == (ballx() < ball.spotx);
        if (react && sameside)
            return give(p, STEP_PURSUE);
    }
    if (py(p) < ball.spoty - 2 * YARD)
        return give(p, STEP_PURSUE);
    if (p->work[DROP_READ] && (PlayFlags & PLAYFLAG_READORDER)) {
        p->work[DROP_READ] = 0;
        dropreadpitch(p);
    }
    if (dropshed(p))
        return 0;
    if (PLAYER_approxdist(px(p) - p->work[DROP_SX], py(p) - p->work[DROP_SY]) > p->queue[0].param[0] * QUARTERYARD)
        return 1;
    uint16_t h = headingto(p, p->work[DROP_TX], p->work[DROP_TY]);
    ASSIGN_move(p, MOVE_RUN, h, h, SPEED_FULL);
    return 0;
}

// After the mirror the target and the start point are mirrored with the field.
int16_t ASSIGND_droprestart(PlayerRec* p)
{
    for (int w : {DROP_TX, DROP_TY, DROP_SX, DROP_SY})
        p->work[w] = -p->work[w];
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Man coverage (code 25): first parameter the table entry 1..5 (0 none), second side bits, third
// the technique.

static PlayerRec* covered(const PlayerRec* p) { return attacker(p->work[MANWORK_COVERED]); }

// Turn-and-run (techniques 0, 1, 2).
static int turnandrun(PlayerRec* p, PlayerRec* r)
{
    if (py(r) > py(p) - YARD * 5 / 2)
        return 0;
    int32_t dx = px(r) - px(p);
    int side;   // -1 left, 0 level, 1 right
    int32_t aim;
    if (dx < -2 * YARD) {
        side = -1;
        aim = 3328;
    } else if (dx > 2 * YARD) {
        side = 1;
        aim = 767;
    } else {
        side = 0;
        aim = r->facing < 2048 ? 767 : 3328;
        // Level with a receiver going straight up the field: run with him when he is close, else stand.
        if (folded(r->facing) <= 170)
            aim = PLAYER_approxdist(dx, py(r) - py(p)) <= 6 * YARD ? 0 : AIM_NONE;
    }
    int32_t t = p->work[MAN_TIME];
    bool hold;
    if (py(p) < ball.spoty + 8 * YARD) {
        if (side == 0) {
            hold = t <= 60;
        } else if ((side == 1 && r->facing < 2048) || (side == -1 && r->facing > 2048)) {
            hold = t <= 30;
        } else {
            aim = AIM_NONE;
            hold = t <= 60;
        }
    } else if (folded(r->facing) <= 512) {
        hold = side == 0 || t <= 30;
    } else {
        hold = t <= 30;
    }
    if (!hold)
        return 0;
    p->work[MAN_AIM] = aim;
    p->work[MAN_SPEED] = SPEED_WALK;
    return 1;
}

static int deeptrail(PlayerRec* p, PlayerRec* r)
{
    int32_t behind = py(p) - py(r);
    bool upfield = r->facing >= 3585 || r->facing <= 512;
    if (!upfield || std::abs(px(r) - px(p)) > 3 * YARD || behind < 2 * YARD || behind > 7 * YARD)
        return 0;
    p->work[MAN_AIM] = 0;
    p->work[MAN_SPEED] = SPEED_JOG;
    return 1;
}

static int shorttrail(PlayerRec* p, PlayerRec* r)
{
    if (std::abs(px(r) - px(p)) > 4 * YARD || py(p) - py(r) < 3 * YARD || p->work[MAN_TIME] > 60)
        return 0;
    p->work[MAN_AIM] = px(r) < px(p) ? 3840 : 255;
    p->work[MAN_SPEED] = SPEED_WALK;
    return 1;
}

static int notechnique(PlayerRec*, PlayerRec*) { return 0; }

using Technique = int (*)(PlayerRec* defender, PlayerRec* receiver);
static constexpr Technique TECHNIQUES[6] = {turnandrun, turnandrun, turnandrun, deeptrail, shorttrail, notechnique};

static int manentry(const PlayerRec* p)
{
    int e = p->queue[0].param[0];
    return e > 5 ? 0 : e;
}

int16_t ASSIGND_manstart(PlayerRec* p)
{
    if (PLAYER_maybecelebrate(p, 1))
        return 1;
    if ((p->flags & PLAYERFLAG_USERTAKEN) || !p->body)
        return 0;
    int entry = manentry(p);
    p->work[MANWORK_COVERED] = entry ? defenceorders.man[entry] : -1;
    PlayerRec* r = covered(p);
    if (hasbody(r)) {
        int copyslot = defencestate.mancopy[entry - 1];
        int pos = position(p);
        if ((pos == POS_LCB || pos == POS_RCB) && position(r) == POS_WR) {
            if (ASSIGND_jamdecision(p, copyslot, ASSIGND_countdeepzones() == 2 ? 80 : 60, 1))
                return 0;
        } else if (pos >= POS_LOLB && pos <= POS_ROLB && position(r) == POS_TE) {
            bool left = px(r) < ballx();
            int side = ((p->queue[0].param[1] & 1) != 0) == left ? 1 : 0;
            if (ASSIGND_jamdecision(p, copyslot, 100, side))
                return 0;
        }
    }
    p->work[MAN_INTECHNIQUE] = 1;
    p->work[MAN_TECHNIQUE] = std::min<int>(p->queue[0].param[2], TECHNIQUE_NONE);
    p->work[MAN_AIM] = AIM_NONE;
    p->work[MAN_SPEED] = 0;
    p->work[MAN_REACT] = 0;
    p->work[MAN_TIME] = 0;
    return 0;
}

// With no man: the deep spot beside the ball, and the pick-up of a free receiver.
static void nomanaim(PlayerRec* p)
{
    int32_t tx = ball.spotx + (px(p) <= 0 ? -4 * YARD : 4 * YARD);
    int32_t ty = ball.spoty + 20 * YARD;
    if (py(p) > 58 * YARD)
        ty = py(p);
    else if (py(p) > ty)
        ty = py(p) + 2 * YARD;
    p->work[MAN_AIM] = headingto(p, tx, ty);
    PlayerRec* first = attacker(defencestate.marks[0]);
    p->work[MAN_SPEED] = hasbody(first) && py(p) < py(first) + 5 * YARD ? SPEED_FULL : SPEED_JOG;
    p->work[MAN_INTECHNIQUE] = 1;
    if (!hasbody(first) || py(first) <= ball.spoty + 7 * YARD)
        return;
    int32_t best = -1;
    for (int entry : {1, 2, 5}) {
        int slot = defenceorders.man[entry];
        int32_t score = ASSIGND_pickreceiver(slot, p);
        if (score > best) {
            best = score;
            p->work[MANWORK_COVERED] = slot;
        }
    }
}

// The decisions of the man defender; 1 when the step was left.
static int16_t mandecide(PlayerRec* p)
{
    int32_t aw = p->ratings.awareness;
    if (ball.state == BALL_PUNT && (p->flags & PLAYERFLAG_OFFENCE) && gamestate.ballcarrier != p)
        return give(p, STEP_RUNBLOCK);
    int e = ASSIGND_readthreat(p);
    PlayerRec* r = covered(p);
    if ((passinflight() && (!r || position(p) == POS_FS)) || e == 5) {
        bool target = r && r == gamestate.passtarget;
        if (ASSIGND_facingball(p, 1024) || ball.flightticks > 60 || target || TEAM_skilllevel(offenceside) == 3) {
            if (target || int(RAND_range(0, 140, RAND_HERE)) <= aw / 32 + 4) {
                uint8_t p1;
                if (defenceorders.yorder[0] == p->slot)
                    p1 = RAND_range(0, 100, RAND_HERE) < 30 ? 2 : 0;
                else
                    p1 = RAND_range(0, 100, RAND_HERE) < 30 ? 1 : 4;
                return give(p, CODE_GOFORBALL, p1);
            }
        }
    }
    if (e == 4 || e == 6 || e == 7)
        return give(p, STEP_PURSUE);
    if (!hasbody(r)) {
        nomanaim(p);
        return 0;
    }
    int entry = manentry(p);
    if (p->work[MAN_TIME] < 45 && (PlayFlags & PLAYFLAG_NAMEDRECEIVERS) && (entry == 3 || entry == 4)) {
        PlayerRec* o = attacker(defenceorders.man[entry]);
        uint8_t code = o ? ASSIGN_current(o) : 0;
        if (code == 16 || code == STEP_RUNBLOCK || code == CODE_PASSBLOCK) {
            int pos = position(p);
            if (pos == POS_LOLB || pos == POS_ROLB)
                return give(p, STEP_PURSUE);
            if (pos == POS_FS || pos == POS_SS) {
                p->work[MANWORK_COVERED] = -1;
                p->work[MAN_INTECHNIQUE] = 1;
                p->work[MAN_TECHNIQUE] = TECHNIQUE_NONE;
                return 0;
            }
        }
    }
    if (p->work[MAN_INTECHNIQUE]) {
        int technique = std::clamp<int>(p->work[MAN_TECHNIQUE], 0, TECHNIQUE_NONE);
        if (!TECHNIQUES[technique](p, r)) {
            p->work[MAN_INTECHNIQUE] = 0;
            p->work[MAN_REACT] = 0;
        }
    }
    if (!p->work[MAN_INTECHNIQUE]) {
        ASSIGND_mirrorpath(p);
        p->work[MAN_SPEED] = SPEED_FULL;
    }
    return 0;
}

int16_t ASSIGND_man(PlayerRec* p)
{
    int16_t result;
    if (ASSIGND_prologue(p, &result))
        return result;
    if (!p->body)
        return 1;
    p->work[MAN_TIME] += ticks();
    p->work[MAN_REACT] -= ticks();
    if (p->work[MAN_REACT] < 0) {
        int32_t slack = 255 - p->ratings.awareness;
        p->work[MAN_REACT] = (slack >> 5) + int32_t(RAND_range(0, uint32_t(slack >> 4), RAND_HERE));
        if (mandecide(p))
            return 1;
    }
    int32_t aim = p->work[MAN_AIM];
    if (aim == AIM_NONE)
        return 0;
    if (p->work[MAN_SPEED] == SPEED_FULL) {
        if (folded(aim - p->facing) > 455) {
            int32_t keep = (p->ratings.agility + 256) * 8;
            for (int i = 0; i < 2; i++)
                p->body->vel[i] -= int32_t(int64_t(p->body->vel[i]) * keep / 65536);
        }
        ASSIGN_move(p, MOVE_RUN, uint16_t(aim), uint16_t(aim), SPEED_FULL);
    } else {
        ASSIGN_move(p, MOVE_BACKPEDAL, uint16_t(aim), 2047, p->work[MAN_SPEED]);
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Zone coverage (codes 43 to 46): second parameter the box; the first parameter of codes 44 to 46
// the man-coverage entry of the receiver the zone keys on.

int16_t ASSIGND_zonestart(PlayerRec* p)
{
    p->work[ZONE_AIM] = AIM_NONE;
    p->work[ZONE_SPEED] = 0;
    p->work[ZONE_COUNTDOWN] = 0;
    p->work[ZONE_TIME] = 0;
    return 0;
}

int16_t ASSIGND_hookstart(PlayerRec* p)
{
    ASSIGND_zonestart(p);
    if (!p->body)
        return 0;
    int32_t v[2];
    PHYS_polartovec(p->queue[0].param[1] * 32, v, 5 * YARD);
    p->work[ZONE_TARGETX] = px(p) + v[0];
    p->work[ZONE_REFY] = py(p);
    p->work[ZONE_FOLLOWED] = 0;
    return 0;
}

int16_t ASSIGND_flatstart(PlayerRec* p)
{
    int entry = p->queue[0].param[0];
    int pos = p->body ? position(p) : 0;
    if ((pos == POS_LCB || pos == POS_RCB) && copyentry(entry) &&
        ASSIGND_jamdecision(p, defencestate.mancopy[entry - 1], 80, 0))
        return 0;
    ASSIGND_zonestart(p);
    p->work[ZONE_FLATFLAG] = 1;
    return 0;
}

static void settarget(PlayerRec* p, int32_t tx, int32_t ty, int32_t speed)
{
    p->work[ZONE_AIM] = headingto(p, tx, ty);
    p->work[ZONE_SPEED] = speed;
}

static void deepzonemove(PlayerRec* p, int box)
{
    int n = ASSIGND_receiversinzone(p, box);
    int32_t m[2];
    ASSIGND_zonecentre(p, box, m);
    int k = ASSIGND_zoneside(box);
    int32_t tx, ty, speed;
    if (n == 0) {
        tx = m[0];
        bool early = defencestate.timer150 < 150;
        ty = ball.spoty + (early ? 20 : 15) * YARD;
        speed = early ? SPEED_JOG : SPEED_WALK;
    } else {
        PlayerRec* r = ASSIGND_zonereceiver(0);
        if (!r)
            return;
        if (n == 1) {
            if (std::abs(ballx() - px(p)) < 25 * YARD) {
                int j;
                if (k == 0) {
                    j = px(r) >= px(p) ? -1 : 1;
                } else {
                    bool sidelineside = k < 0 ? px(r) < px(p) : px(r) > px(p);
                    j = sidelineside && py(p) < py(r) + 5 * YARD ? -k : k;
                }
                tx = px(r) + stepx(r, 4 * YARD) + (j == -1 ? -2 * YARD : 2 * YARD);
            } else {
                tx = m[0];
            }
        } else {
            PlayerRec* list[5];
            int count = flagged(list);
            int64_t sum = 0;
            for (int i = 0; i < count; i++)
                sum += px(list[i]);
            tx = int32_t(sum / std::max(count, 1));
        }
        ty = py(r) + std::abs(px(r) - px(p)) / 2 + 4 * YARD;
        if (n == 1) {
            int32_t g = py(r) - py(p);
            if (g > -3 * YARD)
                speed = SPEED_FULL;
            else if (g > -7 * YARD)
                speed = SPEED_JOG;
            else
                speed = defencestate.timer150 >= 150 && !runsfast(r) ? SPEED_JOG : SPEED_WALK;
        } else if (ty > py(p) + YARD) {
            speed = SPEED_FULL;
        } else {
            speed = py(p) - ty < 2 * YARD && runsfast(r) ? SPEED_JOG : SPEED_WALK;
        }
    }
    if (py(p) > 50 * YARD && ball.spoty > 35 * YARD) {
        ty = 58 * YARD;
        speed = SPEED_JOG;
    }
    settarget(p, tx, ty, speed);
}

// The hook's target x moved 1 yard: towards the ball when it lies more than 5 yards short of him.
static int32_t hookx(const PlayerRec* p, int32_t x, int32_t y)
{
    return towards(x, py(p) - y > 5 * YARD ? ballx() : px(p));
}

static void hookzonemove(PlayerRec* p)
{
    int n = ASSIGND_receiversinzone(p, ZONE_HOOKBOX);
    PlayerRec* R = copyentry(p->queue[0].param[0]);
    if (!hasbody(R))
        R = nullptr;
    bool deepside = py(p) > 45 * YARD && ball.spoty > 40 * YARD;
    PlayerRec* F = p->work[ZONE_FOLLOWED] ? attacker(p->work[ZONE_FOLLOWED] - 1) : nullptr;
    if (!hasbody(F) && R && !deepside && ASSIGND_countdeepzones() == 2 && ASSIGND_isinzone(R) && runsfast(R)) {
        F = R;
        p->work[ZONE_FOLLOWED] = R->slot + 1;
    }
    if (hasbody(F)) {
        if (!runsfast(F) || deepside) {
            p->work[ZONE_FOLLOWED] = 0;
            settarget(p, px(p), py(p) + YARD, SPEED_WALK);
            return;
        }
        int32_t g = py(F) - py(p);
        int32_t ty = py(p) + YARD, speed;
        if (g < -6 * YARD)
            speed = SPEED_WALK;
        else if (g < -4 * YARD)
            speed = SPEED_JOG;
        else if (g < -YARD / 4)
            speed = SPEED_COVER;
        else {
            speed = SPEED_FULL;
            ty = g < YARD / 2 ? py(p) + 4 * YARD : py(F) - YARD;
        }
        settarget(p, hookx(p, px(F), py(F)), ty, speed);
        return;
    }
    p->work[ZONE_FOLLOWED] = 0;
    int32_t stepx0 = p->work[ZONE_TARGETX];
    if (!R || !ASSIGND_isinzone(R)) {
        int32_t tx = stepx0, ty = ball.spoty + 10 * YARD, speed = SPEED_WALK;
        PlayerRec* r = n ? ASSIGND_zonereceiver(0) : nullptr;
        if (r && py(r) >= py(p)) {
            int32_t w = stepx(r, 5 * YARD);
            tx = stepx0 + int32_t((int64_t(px(r)) + w - stepx0) * 2 / 3);
            ty = py(r) - 2 * YARD;
            speed = SPEED_JOG;
        }
        settarget(p, tx, std::min(ty, 54 * YARD), speed);
        return;
    }
    int32_t fx, fy;
    if ((py(R) > ball.spoty || folded(R->facing) <= 568) && ASSIGN_current(R) != CODE_PASSBLOCK) {
        fx = px(R);
        fy = p->work[ZONE_REFY];
        if (py(R) - 2 * YARD >= fy)
            fy = std::min(py(R) - 2 * YARD, deepside ? 54 * YARD : ball.spoty + 15 * YARD);
    } else {
        fx = px(p);
        fy = ball.spoty + 10 * YARD;
    }
    int32_t short_ = py(p) - fy;
    int32_t speed = short_ > 3 * YARD ? SPEED_WALK : -short_ < YARD ? SPEED_JOG : SPEED_COVER;
    settarget(p, hookx(p, fx, fy), std::min(fy, 54 * YARD), speed);
}

// The flat's crossing rule: cut in front of a receiver running across, else give ground outside.
static void flatcross(const PlayerRec* a, int k, int32_t* tx, int32_t* speed)
{
    int32_t h = velheading(a);
    if ((h >= 682 && h <= 1365) || (h >= 2730 && h <= 3413)) {
        *tx += a->body->vel[0] * 16;
        *speed = SPEED_FULL;
    } else {
        *tx -= k * YARD;
        *speed = SPEED_COVER;
    }
}

// The x a zone defender with nobody in his box holds: inside the wide short box of his side.
static int32_t holdx(int box)
{
    return ASSIGND_zoneside(box) == -1 ? zoneboxes[11].xhigh - 4 * YARD : zoneboxes[12].xlow + 4 * YARD;
}

static void flatzonemove(PlayerRec* p, int box)
{
    ASSIGND_receiversinzone(p, box);
    int k = ASSIGND_zoneside(box);
    PlayerRec* R = copyentry(p->queue[0].param[0]);
    if (!hasbody(R))
        R = nullptr;
    int32_t tx, ty, speed;
    if (R && py(R) < ball.spoty + YARD && std::abs(px(R) - px(p)) <= 5 * YARD &&
        ASSIGN_current(R) != CODE_PASSBLOCK) {
        tx = px(R) + stepx(R, 4 * YARD) + k * (YARD / 2);
        ty = py(p);
        speed = SPEED_JOG;
    } else {
        PlayerRec* A = ASSIGND_zonereceiverbyside(box, 0);
        PlayerRec* B = ASSIGND_zonereceiverbyside(box, 1);
        if (B) {
            int bpos = B->ratings.position & 0x3F;
            if ((bpos == POS_HB || bpos == POS_FB) && ASSIGN_current(B) != CODE_PASSBLOCK && py(B) < py(p))
                A = B;
        }
        if (A && A == R) {
            tx = px(R) + k * YARD;
            ty = std::max(std::min(py(R), ball.spoty + 8 * YARD), py(p));
            speed = SPEED_COVER;
        } else if (!A) {
            tx = ASSIGND_zoneside(box) == -1 ? zoneboxes[9].xhigh - 4 * YARD : zoneboxes[10].xlow + 4 * YARD;
            ty = ball.spoty + 6 * YARD;
            speed = SPEED_WALK;
        } else {
            tx = px(A);
            ty = py(A);
            if (p->work[ZONE_FLATFLAG] && py(A) < py(p)) {
                ty += YARD / 4;
                speed = SPEED_JOG;
                int32_t dx = std::abs(tx - px(p)), g = ty - py(p);
                int64_t q = 0;
                if (std::abs(g + dx) > YARD / 8)
                    q = int64_t((g - dx) / ((g + dx) >> 8)) << 8;
                if (q - 128 * ((A->ratings.speed - p->ratings.speed + 318) / 2) < 0)
                    p->work[ZONE_FLATFLAG] = 0;
            } else if (p->work[ZONE_FLATFLAG]) {
                flatcross(A, k, &tx, &speed);
                ty += YARD;
                p->work[ZONE_FLATFLAG] = 0;
            } else {
                flatcross(A, k, &tx, &speed);
            }
        }
    }
    ty = std::min(ty, 50 * YARD);
    if (std::abs(tx - px(p)) > 6 * YARD || std::abs(ty - py(p)) > 6 * YARD)
        speed = SPEED_FULL;
    settarget(p, tx, ty, speed);
}

static void curlzonemove(PlayerRec* p, int box)
{
    int n = ASSIGND_receiversinzone(p, box);
    int k = ASSIGND_zoneside(box);
    bool left = k == -1;
    PlayerRec* R = copyentry(p->queue[0].param[0]);
    int32_t tx, ty, speed = SPEED_WALK;
    if (p->work[ZONE_TIME] < 60) {
        if (!hasbody(R) || (left ? R->body->vel[0] >= 0 : R->body->vel[0] < 0)) {
            tx = px(p);
            ty = py(p) + 5 * YARD;
        } else if (R->body->vel[1] > 0) {
            // Sink with the receiver: two thirds of his heading away from straight up the field.
            int32_t h = velheading(R);
            p->work[ZONE_AIM] = left ? (4096 - 2 * (4096 - h) / 3) & 0xFFF : 2 * h / 3;
            p->work[ZONE_SPEED] = SPEED_WALK;
            return;
        } else {
            tx = px(p) + 4 * YARD;
            ty = py(p) + 5 * YARD;
        }
    } else if (n > 0) {
        PlayerRec* A = ASSIGND_zonereceiverbyside(box, 0);
        PlayerRec* B = ASSIGND_zonereceiver(0);
        if (!A || !B)
            return;
        if (n == 1) {
            tx = px(A) + stepx(A, YARD * 3 / 2) - k * (YARD * 5 / 2);
            ty = py(A) < ball.spoty + 5 * YARD ? ball.spoty + 5 * YARD
                                                : std::min(py(A) - YARD, ball.spoty + 10 * YARD);
        } else {
            tx = px(A) - k * 2 * YARD;
            ty = std::clamp(int32_t((int64_t(py(A)) + py(B)) / 2), ball.spoty + 4 * YARD, ball.spoty + 7 * YARD);
        }
        int32_t v[2] = {tx - px(p), std::min(ty, 54 * YARD) - py(p)};
        speed = PHYS_veclen(v) <= 3 * YARD ? SPEED_COVER : SPEED_CURLFAST;
    } else {
        tx = holdx(box);
        ty = ball.spoty + 5 * YARD;
    }
    settarget(p, tx, std::min(ty, 54 * YARD), speed);
}

// The decisions of the zones: keep the zone, play the ball (its first parameter), or pursue.
enum ZoneCall { ZONE_KEEP, ZONE_PLAYBALL, ZONE_PURSUE };

static bool ballread(const PlayerRec* p)
{
    return ASSIGND_facingball(p, 1024) || ball.flightticks > 60 || TEAM_skilllevel(offenceside) == 3;
}

static ZoneCall deepdecide(PlayerRec* p, uint8_t* p1)
{
    int32_t land[2];
    landing(land);
    bool balltest = passinflight() && py(p) < land[1];
    if (!balltest) {
        int e = ASSIGND_readthreat(p);
        if (e == 4 || e == 6 || e == 7) {
            bool stay = RAND_range(0, 64, RAND_HERE) > 15;
            return stay && !(PlayFlags & PLAYFLAG_CROSSEDLINE) ? ZONE_KEEP : ZONE_PURSUE;
        }
        if (e != 5)
            return ZONE_KEEP;
    }
    bool stay = int(RAND_range(0, 32, RAND_HERE)) > (p->ratings.awareness >> 5 | 8);
    if (stay && py(p) >= land[1])
        return ZONE_KEEP;
    int32_t lo = std::min(px(p), ballx()), hi = std::max(px(p), ballx());
    if (land[0] > lo && land[0] < hi)
        *p1 = RAND_range(0, 100, RAND_HERE) < 50 ? 4 : 2;
    else
        *p1 = 4;
    return ZONE_PLAYBALL;
}

static ZoneCall hookdecide(PlayerRec* p, uint8_t* p1)
{
    int e = ASSIGND_readthreat(p);
    if (e == 4 || e == 6 || e == 7)
        return ZONE_PURSUE;
    if (e != 5 || !ballread(p))
        return ZONE_KEEP;
    PlayerRec* target = gamestate.passtarget;
    bool play;
    if (!hasbody(target))
        play = true;
    else if (std::abs(px(target) - px(p)) <= 7 * YARD && std::abs(py(target) - py(p)) <= 5 * YARD)
        play = int(RAND_range(0, 32, RAND_HERE)) <= p->ratings.awareness / 32 + 8;
    else
        play = ballfalling();
    if (!play)
        return ZONE_KEEP;
    *p1 = RAND_range(0, 100, RAND_HERE) < 50 ? 1 : 0;
    return ZONE_PLAYBALL;
}

static ZoneCall flatcurldecide(PlayerRec* p, uint8_t* p1, uint32_t fardraw)
{
    if (!passinflight()) {
        int e = ASSIGND_readthreat(p);
        if (e == 4 || e == 6 || e == 7)
            return ZONE_PURSUE;
        if (e != 5)
            return ZONE_KEEP;
    }
    if (!ballread(p))
        return ZONE_KEEP;
    PlayerRec* target = gamestate.passtarget;
    int x = p->ratings.awareness >> 5 | 8;
    bool play = !hasbody(target);
    if (!play && std::abs(px(target) - px(p)) <= 12 * YARD) {
        int32_t land[2];
        landing(land);
        if (std::abs(land[0] - ball.spotx) <= 8 * YARD)
            play = int(RAND_range(0, 100, RAND_HERE)) <= x || ballfalling();
        else
            play = int(RAND_range(0, fardraw, RAND_HERE)) <= x;
    }
    if (!play)
        return ZONE_KEEP;
    *p1 = RAND_range(0, 100, RAND_HERE) < 70 ? 1 : 0;
    return ZONE_PLAYBALL;
}

static void zonemovement(PlayerRec* p)
{
    if (p->work[ZONE_AIM] != AIM_NONE)
        runaim(p, p->work[ZONE_AIM], p->work[ZONE_SPEED]);
}

// The zone steps' tick: the box check, the clocks, the decision at each countdown and the movement.
static int16_t zonetick(PlayerRec* p)
{
    int16_t result;
    if (ASSIGND_prologue(p, &result))
        return result;
    const uint8_t code = p->queue[0].code;
    const int box = p->queue[0].param[1];
    if (!p->body || (code != CODE_HOOK && !validbox(box)))
        return give(p, STEP_PURSUE);
    p->work[ZONE_TIME] += ticks();
    p->work[ZONE_COUNTDOWN] -= ticks();
    if (code == CODE_DEEP)
        zonemovement(p);
    if (p->work[ZONE_COUNTDOWN] < 0) {
        int32_t aw = p->ratings.awareness;
        p->work[ZONE_COUNTDOWN] = code == CODE_DEEP ? (255 - aw) >> 4 : (aw >> 5) ^ 7;
        uint8_t p1 = 0;
        ZoneCall call = code == CODE_DEEP ? deepdecide(p, &p1)
                      : code == CODE_HOOK ? hookdecide(p, &p1)
                                          : flatcurldecide(p, &p1, code == 45 ? 16 : 32);
        if (call == ZONE_PURSUE)
            return give(p, STEP_PURSUE);
        if (call == ZONE_PLAYBALL)
            return give(p, CODE_GOFORBALL, p1);
        switch (code) {
        case CODE_DEEP: deepzonemove(p, box); break;
        case CODE_HOOK: hookzonemove(p); break;
        case 45: flatzonemove(p, box); break;
        default: curlzonemove(p, box); break;
        }
    }
    if (code != CODE_DEEP)
        zonemovement(p);
    return 0;
}

int16_t ASSIGND_deepzone(PlayerRec* p) { return zonetick(p); }
int16_t ASSIGND_hookzone(PlayerRec* p) { return zonetick(p); }
int16_t ASSIGND_flatzone(PlayerRec* p) { return zonetick(p); }
int16_t ASSIGND_curlzone(PlayerRec* p) { return zonetick(p); }
