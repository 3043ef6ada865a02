// Receivers' and backs' routes: the route legs (codes 10, 16 and 29), the hot-route slot with its
// open-space search (15), going for the thrown ball (12) and the catch attempt (40).
#include <algorithm>
#include <cstdlib>

#include "assign/assign.h"
#include "assign/defence.h"
#include "assign/fieldgeometry.h"
#include "assign/offence.h"
#include "assign/steproutines.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/collide.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "presentation/lookat.h"

using namespace fieldgeo;

namespace {

// Route legs (10, 16, 29): the target or start point, the mirrored state, the leg heading and the
// leg length.
enum : int { W_TX = 0, W_TY = 1, W_MIRROR = 2, W_HEADING = 3, W_LENGTH = 6 };
// Hot-route slot (15).
enum : int { W_TIMER = 0 };
// Going for the ball (12).
enum : int { W_DELAY = 0, W_REPLAN = 1, W_FACTOR = 2, W_FACE = 3, W_RUNHEADING = 4 };
// Catch attempt (40).
enum : int { W_FACING = 0 };

constexpr uint8_t STEP_ROUTE = 10, STEP_CUTLEG = 29, STEP_HOTROUTE = 15, STEP_BURST = 58, STEP_PLANTCUT = 59,
                  STEP_CATCH = 40;
constexpr int32_t ACTION_CATCH = ACT_CATCH;

// Step times in this file count down by this amount per call, not by one, so they can pass zero
// without equalling it.
int32_t ticks() { return frameticks; }
bool kickoff() { return gamestate.down == DOWN_KICKOFF; }
bool mirroredplay() { return (PlayFlags & PLAYFLAG_POSSCHANGED) != 0; }
bool passplay() { return (PlayFlags & PLAYFLAG_NAMEDRECEIVERS) != 0; }
bool pastline() { return (PlayFlags & PLAYFLAG_CROSSEDLINE) != 0; }
bool offence(const PlayerRec* p) { return p->side == offenceside; }
// The low six bits hold the position code; the upper two must be masked off before comparing with
// POS_ values.
int poscode(const PlayerRec* p) { return p->ratings.position & 0x3F; }

void scalevel(ObjRecord* body, int64_t num, int64_t den)
{
    body->vel[0] = int32_t(body->vel[0] * num / den);
    body->vel[1] = int32_t(body->vel[1] * num / den);
}

// A point `length` from (x, y) toward (tx, ty).
void toward(int32_t x, int32_t y, int32_t tx, int32_t ty, int32_t length, int32_t out[2])
{
    // The length is not limited to the distance between the points, so a short gap gives a point
    // beyond (tx, ty).
    int32_t v[2];
    PHYS_polartovec(heading(tx - x, ty - y), v, length);
    out[0] = x + v[0];
    out[1] = y + v[1];
}

// The route leg's target from the player's position: p1 quarter yards along p2 x 32, turned on a
// mirrored play; pulled back from the sidelines and kept short of the end lines.
void setleg(PlayerRec* player)
{
    const uint8_t* q = player->queue[0].param;
    // A kickoff is recorded as mirrored, but its heading gets no half turn below.
    player->work[W_MIRROR] = kickoff() ? 1 : mirroredplay() ? 1 : 0;
    int32_t h = q[1] * 32;
    if (mirroredplay() && !kickoff())
        h += 2048;
    h &= 4095;
    int32_t v[2];
    // Parameters 20 and 32 mean five yards on heading 1024, toward plus x; on a mirrored play the
    // heading becomes 3072. Heading 0 points toward plus y and 4096 is a full circle.
    PHYS_polartovec(h, v, q[0] * (YARD / 4));
    int32_t x = player->body->pos[0] + v[0];
    int32_t y = player->body->pos[1] + v[1];
    // Takes back a third of the sideways step and does not clamp, so the target may still lie
    // outside: from x = 20 yards a nine-yard step reaches 29 and is pulled back to 26.
    if (std::abs(x) > 25 * YARD)
        x -= v[0] / 3;
    player->work[W_TX] = x;
    player->work[W_TY] = std::clamp(y, -YARD * 117 / 2, 57 * YARD);
    // Keeps the leg's nominal heading, not the bearing to the adjusted target; legtick compares
    // the two to tell when the target is passed.
    player->work[W_HEADING] = h;
}

int16_t legstart(PlayerRec* player)
{
    // A hot-route slot further along the queue, before a wait or an empty entry, turns this leg
    // into a cut leg with the same length and heading parameters. The cut leg is measured from its
    // start point instead of running at a fixed target.
    for (int i = 1; i < ASSIGN_QUEUESIZE && player->queue[i].code != 0 && player->queue[i].code != STEP_WAIT; i++)
        if (player->queue[i].code == STEP_HOTROUTE)
            return ASSIGN_give(player, ASSIGN_cmd(STEP_CUTLEG, player->queue[0].param[0], player->queue[0].param[1]));
    setleg(player);
    if (player->flags & PLAYERFLAG_USERTAKEN)
        return 0;
    return PLAYER_maybecelebrate(player, 1) ? 1 : 0;
}

int16_t legtick(PlayerRec* player)
{
    // Comes before the prologue, which may end the tick, so a carrier knocked back still stumbles.
    if (gamestate.ballcarrier == player && player->knockback > 0)
        ASSIGNO_stumble(player);
    int16_t result;
    if (ASSIGN_prologue(player, &result))
        return result;
    if (gamestate.ballcarrier == player) {
        AssignmentCommand out{};
        if (ASSIGNO_carriercheck(player, &out)) {
            ASSIGN_give(player, out);
            return 1;
        }
    }
    int32_t h = headingto(player, player->work[W_TX], player->work[W_TY]);
    // The leg ends when the target has fallen more than a quarter turn away from the leg's
    // heading, that is, behind him. No distance is tested, so being pushed wide cannot leave him
    // circling a point he missed. On heading 0 a bearing of 1024 still runs on, and 1025 ends the
    // leg.
    if (folded(h - player->work[W_HEADING]) >= 1025)
        return 1;
    ASSIGN_move(player, MOVE_RUN, uint16_t(h), uint16_t(h), SPEED_FULL);
    return 0;
}

// Whether the defender stands within the half-angle of the player's facing.
bool infront(const PlayerRec* player, const PlayerRec* d, int32_t halfangle)
{
    return folded(heading(d->body->pos[0] - player->body->pos[0], d->body->pos[1] - player->body->pos[1]) -
                  player->facing) <= halfangle;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Route legs (10, 16, 29)

int16_t ASSIGNO_routestart(PlayerRec* player) { return legstart(player); }

int16_t ASSIGNO_route(PlayerRec* player) { return legtick(player); }

int16_t ASSIGNO_routerestart(PlayerRec* player)
{
    int32_t state = mirroredplay() ? 1 : 0;
    // Turns the stored target half a circle about the field's centre when the mirrored state has
    // changed: (5, 20) on heading 0 becomes (-5, -20) on heading 2048. Storing the new state keeps
    // a second call from turning it back.
    if (player->work[W_MIRROR] != state) {
        player->work[W_HEADING] = (player->work[W_HEADING] + 2048) & 4095;
        player->work[W_TX] = -player->work[W_TX];
        player->work[W_TY] = -player->work[W_TY];
        player->work[W_MIRROR] = state;
    }
    return 0;
}

int16_t ASSIGNO_routeblockstart(PlayerRec* player)
{
    PLAYER_requestaction(player, ACT_STAND);
    return legstart(player);
}

int16_t ASSIGNO_routeblock(PlayerRec* player)
{
    // On a pass play the route is simply run. Otherwise a hit, or for a back a free defender close
    // by, replaces the leg with a run block.
    if (passplay())
        return legtick(player);
    bool back = poscode(player) == POS_HB || poscode(player) == POS_FB;
    if (player->knockback > 0) {
        // Hit on the way: he blocks at once, the hitter if he is free.
        PlayerRec* hitter = player->attacker;
        if (hitter && hitter->body && hitter->side != player->side && hitter->side < MATCH_SIDES) {
            bool contest = false;
            for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
                PlayerRec* q = PLAYER_get(player->side, slot);
                // A teammate has a real claim on the hitter only while his engage timer runs. With
                // such a claim this player still goes over to blocking, but his own engagedwith is
                // left as it was.
                if (q && q != player && q->engagedwith == hitter && q->engagetimer != 0)
                    contest = true;
            }
            if (!contest) {
                for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
                    PlayerRec* q = PLAYER_get(player->side, slot);
                    // Teammates still pointing at the hitter with the timer run out are released
                    // first, so that one blocker holds him.
                    if (q && q != player && q->engagedwith == hitter)
                        q->engagedwith = nullptr;
                }
                player->engagedwith = hitter;
            }
        }
        ASSIGN_give(player, ASSIGN_cmd(STEP_RUNBLOCK));
        return 1;
    }
    if (back) {
        // Holes below 7 give a short reach of 1.65 yards, the others four yards.
        int32_t reach = offencedata.hole < 7 ? YARD * 165 / 100 : 4 * YARD;
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
            PlayerRec* d = PLAYER_get(player->side ^ 1, slot);
            // Takes the first match in slot order, not the nearest man. The half-angle of 1308 is
            // about 115 degrees to either side, so defenders slightly behind him count too.
            if (!d || !d->body || d->engaged != 0 || between(player, d) > reach || !infront(player, d, 1308))
                continue;
            player->engagedwith = d;
            ASSIGN_give(player, ASSIGN_cmd(STEP_RUNBLOCK));
            return 1;
        }
    }
    return legtick(player);
}

int16_t ASSIGNO_cutstart(PlayerRec* player)
{
    // Unlike setleg, this stores where the leg starts, in the same work words. ASSIGNO_cut
    // measures the distance run from here, and ASSIGNO_routepoints draws from here.
    player->work[W_TX] = player->body->pos[0];
    player->work[W_TY] = player->body->pos[1];
    // The leg runs one yard longer than its parameter says: 36 gives 40 quarter yards, or ten
    // yards.
    player->work[W_LENGTH] = (player->queue[0].param[0] + 4) * (YARD / 4);
    player->work[W_HEADING] = (player->queue[0].param[1] * 32) & 4095;
    return 0;
}

int16_t ASSIGNO_cut(PlayerRec* player)
{
    int16_t result;
    if (ASSIGN_prologue(player, &result))
        return result;
    // Once the ball has crossed the line there is no pass to run for, so the leg turns into a
    // block.
    if (pastline()) {
        ASSIGN_give(player, ASSIGN_cmd(STEP_RUNBLOCK));
        return 1;
    }
    ObjRecord* body = player->body;
    int32_t h = player->work[W_HEADING];
    int32_t x = body->pos[0];
    bool towardplus = h > 0 && h < 2048, towardminus = h > 2048;
    // Headings 1 to 2047 lead toward plus x and those above 2048 toward minus x. Running out
    // within reach of the sideline ends the leg early, with the sideways speed halved; running
    // inward from the same spot goes on.
    if ((x > 23 * YARD && towardplus) || (x < -23 * YARD && towardminus)) {
        body->vel[0] /= 2;
        return 1;
    }
    if (body->pos[1] > 58 * YARD && folded(h) < 1024) {
        body->vel[1] /= 2;
        return 1;
    }
    // While he faces more than about 15 degrees off the leg, part of the old velocity is shed per
    // call so that he does not slide wide. Agility 0 sheds about 3.1%, agility 255 about 6.2%, so
    // the more agile man comes round sooner.
    if (folded(player->facing - h) > 170) {
        int64_t cut = player->ratings.agility * 8 + 2048;
        body->vel[0] = int32_t(body->vel[0] - body->vel[0] * cut / 65536);
        body->vel[1] = int32_t(body->vel[1] - body->vel[1] * cut / 65536);
    }
    ASSIGN_move(player, MOVE_RUN, uint16_t(h), uint16_t(h), SPEED_FULL);
    int32_t d = distto(player, player->work[W_TX], player->work[W_TY]);
    const AssignmentCommand& next = player->queue[1];
    int32_t length = player->work[W_LENGTH];
    // Brakes over the last yard and a half before a corner of more than about 40 degrees. Agility
    // 0 keeps 90% of the speed per call, agility 255 about 96%.
    if (next.code == STEP_ROUTE && folded(next.param[1] * 32 - player->facing) > 454 && d >= length - YARD * 3 / 2)
        scalevel(body, player->ratings.agility * 16 + 58982, 65536);
    if (d <= length)
        return 0;
    // A nonzero third parameter on the next leg asks for a plant step in between. Its heading is
    // divided by 16 to fit a byte: parameter 200 gives 6400, masked to 2304, stored as 144.
    if (next.code == STEP_ROUTE && next.param[2] != 0)
        ASSIGN_insertnext(player, ASSIGN_cmd(STEP_PLANTCUT, uint8_t(((next.param[1] * 32) & 4095) >> 4), 0, 0));
    return 1;
}

int ASSIGNO_routepoints(PlayerRec* player, int32_t points[][2], int max)
{
    // Returns the number of points written, or 0 when he is not on a cut leg. The caller's array
    // must hold max entries, and at least two are needed for a line.
    if (!player || !player->body || max < 2 || ASSIGN_current(player) != STEP_CUTLEG)
        return 0;
    int32_t x = player->body->pos[0], y = player->body->pos[1];
    points[0][0] = x;
    points[0][1] = y;
    // The current leg from its start point once it runs, else from where he stands.
    int32_t sx = x, sy = y;
    int32_t length = (player->queue[0].param[0] + 4) * (YARD / 4);
    // The work words hold the leg's start only once the cut step's own tick routine is installed;
    // before that they may belong to another step.
    if (player->routines.tick == ASSIGNO_cut) {
        sx = player->work[W_TX];
        sy = player->work[W_TY];
        length = player->work[W_LENGTH];
    }
    int32_t v[2];
    PHYS_polartovec((player->queue[0].param[1] * 32) & 4095, v, length);
    x = sx + v[0];
    y = sy + v[1];
    points[1][0] = x;
    points[1][1] = y;
    int n = 2;
    for (int i = 1; i < ASSIGN_QUEUESIZE && n < max; i++) {
        const AssignmentCommand& leg = player->queue[i];
        // These codes end the drawn line, as what follows them is not a fixed leg. Other codes
        // that are not route legs are skipped and the line continues beyond them.
        if (leg.code == 0 || leg.code == STEP_HOTROUTE || leg.code == 16 || leg.code == 27 || leg.code == 47 ||
            leg.code == STEP_PLANTCUT)
            break;
        if (leg.code != STEP_ROUTE)
            continue;
        int32_t h = leg.param[1] * 32;
        // Later legs get the same half turn that setleg gives them, while the cut leg above is
        // drawn unturned, as cutstart runs it. The sideline pull-back of setleg is not applied
        // here.
        if (mirroredplay() && !kickoff())
            h += 2048;
        PHYS_polartovec(h & 4095, v, leg.param[0] * (YARD / 4));
        x += v[0];
        y += v[1];
        points[n][0] = x;
        points[n][1] = y;
        n++;
    }
    return n;
}

// ---------------------------------------------------------------------------------------------
// Hot-route slot and the open-space search (15)

void ASSIGNO_copypositions(int32_t positions[22][2])
{
    for (int side = 0; side < MATCH_SIDES; side++)
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
            PlayerRec* p = PLAYER_get(side, slot);
            int32_t* out = positions[side * MATCH_SIDEPLAYERS + slot];
            // A missing player is entered at (0, 0), so he still counts in ASSIGNO_spotscore for
            // points near the middle of the field.
            out[0] = p && p->body ? p->body->pos[0] : 0;
            out[1] = p && p->body ? p->body->pos[1] : 0;
        }
}

int16_t ASSIGNO_spotscore(const int32_t point[2], int ownslot, const int32_t positions[22][2])
{
    int32_t score = 0;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        const int32_t* q = positions[defenceside * MATCH_SIDEPLAYERS + slot];
        int32_t d = PLAYER_approxdist(q[0] - point[0], q[1] - point[1]);
        // The score is a penalty, and 0 is a fully open spot. A defender within ten yards costs up
        // to 10, falling by one per whole yard: at 4.9 yards it is 4 - 10 = -6.
        if (d <= 10 * YARD)
            score += d / YARD - 10;
    }
    // Teammates in slots 1 to 5 cost ten more than a defender at the same distance, so a man four
    // yards away takes off 16. That keeps two receivers from choosing the same space.
    for (int slot = 1; slot <= 5; slot++) {
        if (slot == ownslot)
            continue;
        const int32_t* q = positions[offenceside * MATCH_SIDEPLAYERS + slot];
        PlayerRec* p = PLAYER_get(offenceside, slot);
        int64_t x = q[0], y = q[1];
        if (p && p->body) {
            // Teammates are judged where they will be 32 ticks from now, defenders where they
            // stand. The 64-bit sum is clamped before the distance is taken.
            x += int64_t(32) * p->body->vel[0];
            y += int64_t(32) * p->body->vel[1];
        }
        int32_t d = PLAYER_approxdist(int32_t(std::clamp<int64_t>(x - point[0], INT32_MIN, INT32_MAX)),
                                      int32_t(std::clamp<int64_t>(y - point[1], INT32_MIN, INT32_MAX)));
        if (d <= 10 * YARD)
            score += d / YARD - 20;
    }
    return int16_t(std::clamp(score, -32768, 32767));
}

int16_t ASSIGNO_hotroutestart(PlayerRec* player)
{
    if (!(player->flags & PLAYERFLAG_USERTAKEN))
        player->work[W_TIMER] = 6 + int32_t(RAND_range(0, 6, RAND_HERE));
    return 0;
}

int16_t ASSIGNO_hotroute(PlayerRec* player)
{
    int16_t result;
    if (ASSIGN_prologue(player, &result))
        return result;
    if (pastline()) {
        ASSIGN_give(player, ASSIGN_cmd(STEP_RUNBLOCK));
        return 1;
    }
    player->work[W_TIMER] -= ticks();
    if (player->work[W_TIMER] >= 0)
        return 0;
    int32_t positions[22][2];
    // One snapshot serves all eight candidate spots, so they are scored against the same
    // positions.
    ASSIGNO_copypositions(positions);
    // One draw sets the distance for all eight directions: eight yards plus up to eight more in
    // sixteenths.
    int32_t r = 8 * YARD + int32_t(RAND_range(0, 128, RAND_HERE)) * (YARD / 16);
    int32_t b[3];
    BALL_position(b);
    int32_t ballo = octant(headingto(player, b[0], b[1]));
    bool late = gamestate.down >= 3;
    // The start value lies above the -1000 of a barred spot, so when all eight are barred dir
    // stays 4, half a turn from heading 0.
    int32_t best = -999, dir = 4;
    for (int k = 0; k < 8; k++) {
        int32_t v[2];
        PHYS_polartovec(k * 511, v, r);
        int32_t pt[2] = {player->body->pos[0] + v[0], player->body->pos[1] + v[1]};
        int32_t score;
        // Spots off the field or behind the line of scrimmage are barred outright.
        if (std::abs(pt[0]) > 25 * YARD || std::abs(pt[1]) > 60 * YARD || pt[1] < ball.spoty) {
            score = -1000;
        } else {
            score = ASSIGNO_spotscore(pt, player->slot, positions);
            // From third down on, a spot short of the line to gain loses 40, more than the 25 or
            // 15 earned by coming back toward the ball can make up.
            if (late && pt[1] < gamestate.linetogain)
                score -= 40;
            if (k == ballo)
                score += 25;
            else if (k == ((ballo + 1) & 7) || k == ((ballo + 7) & 7))
                score += 15;
        }
        // A strict comparison, so equal scores keep the lower direction number.
        if (score > best) {
            best = score;
            dir = k;
        }
    }
    // Converts to a route leg's units, quarter yards and 32nds of the heading: twelve yards gives
    // 48, and direction 2 gives 1023 / 32 = 31, a heading of 992. At most 16 yards gives 64, which
    // fits the byte.
    ASSIGN_give(player, ASSIGN_cmd(STEP_ROUTE, uint8_t(r / (YARD / 4)), uint8_t(dir * 4095 / 8 / 32), 0));
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Going for the ball (12)

int16_t ASSIGNO_goforballstart(PlayerRec* player)
{
    if (player->flags & PLAYERFLAG_USERTAKEN)
        return 0;
    // No catch attempt or burst starts until these 15 ticks have run out.
    player->work[W_DELAY] = 15;
    // Zero falls below zero at the first countdown, so the first tick already plans a run.
    player->work[W_REPLAN] = 0;
    player->work[W_FACTOR] = SPEED_FULL;
    player->work[W_FACE] = player->facing;
    player->work[W_RUNHEADING] = -1;
    return 0;
}

namespace {

// The ball's height after w ticks of its flight.
int64_t heightafter(const ObjRecord* b, int64_t w)
{
    return b->pos[2] + w * b->vel[2] - w * w * b->gravity / 2;
}

// The ticks a ball with ground speed hs takes to cover dist. A ball barely moving sideways would take
// billions of ticks: past a minute it has long come down, and what is worked out from the time (the
// ball's height, where the player will be) stays in range.
int64_t arrivalticks(int64_t dist, int32_t hs)
{
    return hs > 0 ? std::min<int64_t>(dist / hs, 3600) : 0;
}

int32_t timeto(const PlayerRec* p, int32_t x, int32_t y)
{
    int32_t v[2] = {x - p->body->pos[0], y - p->body->pos[1]};
    return ASSIGND_timetoreach(p, v);
}

// The defender's run point by his step parameter; sets *burst when he should speed up.
void defenderpoint(PlayerRec* p, const int32_t L[2], int32_t point[2], bool* burst)
{
    int32_t b[3];
    BALL_position(b);
    ObjRecord* body = BALL_body();
    // Times here are 16.16 fixed point, so 0x4000 is a quarter of a unit. The defender's own time
    // is cut to four fifths, which makes him judge himself quicker than the estimate.
    int64_t mine = int64_t(timeto(p, L[0], L[1])) * 4 / 5;
    int64_t balltime = ASSIGND_balltimetotarget();
    int32_t x = p->body->pos[0], y = p->body->pos[1];
    point[0] = L[0];
    point[1] = L[1];
    switch (p->queue[0].param[0]) {
    case 2:
        // Parameter 2 plays behind the ball: a yard to his own side of the landing point and two
        // yards deeper per unit of his running time, so 1.5 units gives three yards.
        // ASSIGNO_gotoball starts no catch attempt for it.
        point[0] += x >= L[0] ? YARD : -YARD;
        point[1] += int32_t(2 * YARD * mine >> 16);
        return;
    case 3:
        toward(L[0], L[1], b[0], b[1], 4 * YARD, point);
        return;
    case 4: {
        int32_t v[2];
        // The reversed flight direction puts the point one yard in front of the landing spot, on
        // the ball's path.
        PHYS_polartovec((BALL_direction() + 2048) & 4095, v, YARD);
        point[0] = L[0] + v[0];
        point[1] = L[1] + v[1];
        if (distto(p, point[0], point[1]) > 5 * YARD && RAND_range(0, 100, RAND_HERE) < 15)
            *burst = true;
        return;
    }
    default: break;
    }
    // A defender who would come late, or whose parameter is 1, tries to cut the ball off four
    // yards up its path.
    bool late = mine >= balltime + 0x4000;
    if ((late || p->queue[0].param[0] == 1) && L[1] > ball.spoty + 3 * YARD) {
        int32_t alt[2];
        toward(L[0], L[1], b[0], b[1], 4 * YARD, alt);
        int64_t altmine = int64_t(timeto(p, alt[0], alt[1])) * 4 / 5;
        int32_t hs = BALL_hspeed();
        int64_t w = ball.flighttime - (hs > 0 ? 4 * YARD / hs : 0);
        // The cut-off point is taken only if he gets there in time and the ball will be under
        // three yards high as it passes. The height is worked out for the flight time less the
        // ticks the ball needs for those four yards.
        if (body && altmine < balltime + 0x4000 && heightafter(body, std::max<int64_t>(w, 0)) < 3 * YARD) {
            point[0] = alt[0];
            point[1] = alt[1];
            // The tests below must judge the point now chosen, so its time replaces the old one.
            mine = altmine;
        }
    }
    bool behind = y < ball.spoty && L[1] < ball.spoty;
    if (mine < balltime + 0x4000) {
        int32_t d = distto(p, point[0], point[1]);
        if (balltime < mine && d >= YARD * 5 / 2 && d <= 10 * YARD && ball.flightticks <= 9)
            *burst = true;
    } else {
        // Too late for the spot, he aims deeper by a yard per unit of his running time, to meet
        // the receiver after the catch.
        point[1] += int32_t(YARD * mine >> 16);
        if (RAND_range(0, 100, RAND_HERE) < 5)
            *burst = true;
    }
    // With both him and the landing point behind the line of scrimmage, he is not sent further
    // back than he already stands.
    if (behind)
        point[1] = std::max(point[1], y);
}

// The catch window of the last 25 ticks of the flight.
void catchwindow(PlayerRec* p, const int32_t L[2])
{
    ObjRecord* body = BALL_body();
    if (!body || ball.flighttime > 25)
        return;
    int32_t b[3];
    BALL_position(b);
    int32_t C[2] = {L[0], L[1]};
    // A defender's window is centred a yard up the ball's path, so he plays the ball in front of
    // the receiver.
    if (!offence(p))
        toward(L[0], L[1], b[0], b[1], YARD, C);
    if (distto(p, C[0], C[1]) > 6 * YARD || p->work[W_DELAY] != 0)
        return;
    int32_t dball = distto(p, b[0], b[1]);
    // The angle between the ball's travel and the line from the ball to him: near 0 he stands in
    // its path, near 2048 it has gone by.
    int32_t offpath = folded(heading(p->body->pos[0] - b[0], p->body->pos[1] - b[1]) - BALL_direction());
    if (offence(p)) {
        if (dball > YARD * 212 / 100)
            return;
        // A ball under three and a half yards is taken without leaving the ground. A higher one is
        // tried with a leap only from within about 35 degrees of its path.
        if (b[2] < YARD * 7 / 2)
            ASSIGNO_goforball(p, false);
        else if (offpath <= 398)
            ASSIGNO_goforball(p, true);
        return;
    }
    int32_t balltoL = PLAYER_approxdist(L[0] - b[0], L[1] - b[1]);
    int32_t ptoL = distto(p, L[0], L[1]);
    // A defender must be nearer to both the ball and the landing point than they are to each
    // other, which places him roughly between them.
    if (dball >= balltoL || ptoL >= balltoL)
        return;
    // For a defender the leap is considered first, the reverse of the offence's order. The product
    // is 64-bit because a yard times 2236 can overflow 32 bits.
    if (offpath <= 397 && dball <= int32_t(int64_t(YARD) * 2236 / 1000))
        ASSIGNO_goforball(p, true);
    else if (b[2] < YARD * 5 / 2)
        ASSIGNO_goforball(p, false);
}

}  // namespace

int16_t ASSIGNO_gotoball(PlayerRec* player)
{
    int16_t result;
    if (ASSIGN_prologue(player, &result))
        return result;
    int32_t t = ticks();
    ObjRecord* body = player->body;
    bool off = offence(player);
    // Held at zero, because the burst and the catch window test for exactly zero.
    player->work[W_DELAY] = std::max(player->work[W_DELAY] - t, 0);
    player->work[W_REPLAN] -= t;
    int32_t L[2] = {ball.targetx, ball.targety};
    if (player->work[W_REPLAN] < 0) {
        // Better awareness re-plans sooner: 95 gives 10 ticks and 255 gives 0. The offence, and
        // the defence when no user plays it, halve that.
        int32_t timer = (255 - player->ratings.awareness) >> 4;
        if (off || !(PlayFlags & PLAYFLAG_USERDEFENCE))
            timer /= 2;
        player->work[W_REPLAN] = timer;
        // Used only when the ball has no landing point. The later test wins, so a dead ball
        // without a carrier leads to idling.
        uint8_t fallback = STEP_CHASE;
        if (off && ball.state == BALL_PUNT)
            fallback = STEP_RUNBLOCK;
        if (ball.state == BALL_DEAD && !gamestate.ballcarrier)
            fallback = STEP_IDLE;
        if (ball.targetx == BALL_NOTARGET) {
            if (player->action == ACTION_CATCH)
                PLAYER_setaction(player, ACT_STAND, nullptr);
            ASSIGN_give(player, ASSIGN_cmd(fallback));
            return 1;
        }
        int32_t point[2] = {L[0], L[1]};
        bool burst = false;
        if (!off)
            defenderpoint(player, L, point, &burst);
        if (burst && player->work[W_DELAY] == 0 && ball.flighttime >= 36) {
            int32_t h = headingto(player, point[0], point[1]);
            ASSIGN_move(player, MOVE_RUN, uint16_t(h), uint16_t(h), SPEED_FULL);
            // Pushed on top of this step instead of replacing it. The heading is divided by 16 to
            // fit the byte parameter.
            ASSIGN_push(player, ASSIGN_cmd(STEP_BURST, uint8_t(h >> 4)));
            return 0;
        }
        int32_t B = distto(player, point[0], point[1]);
        if (B > YARD / 2) {
            player->work[W_RUNHEADING] = headingto(player, point[0], point[1]);
            int32_t remaining = ball.flighttime;
            if (B > YARD * 5 / 2 || remaining < 16 || remaining - 12 <= 0) {
                player->work[W_FACTOR] = SPEED_FULL;
            } else {
                // Close by and with time in hand, he paces himself to arrive about 12 ticks before
                // the ball: with 28 ticks left the distance is spread over 16. The result is taken
                // as a 16.16 share of his own speed and capped at full.
                int64_t need = int64_t(B) / (remaining - 12) * 3 / 4 + 0x4000;
                int64_t own = int64_t(player->ratings.speed) * 128 + 110755;
                player->work[W_FACTOR] = own > 0 ? int32_t(std::min<int64_t>(need * 65536 / own, SPEED_FULL)) : SPEED_FULL;
            }
        } else {
            player->work[W_RUNHEADING] = -1;
        }
    }
    // The head follows a descending ball.
    if (ObjRecord* b = BALL_body(); b && b->vel[2] < 0 && b->pos[2] > YARD) {
        // The chance is out of 200 per tick: with awareness 200 a receiver has 35 and a defender
        // 16.
        int32_t chance = off ? player->ratings.awareness / 8 + 10 : player->ratings.awareness / 16 + 4;
        if (int32_t(RAND_range(0, 200, RAND_HERE)) < chance)
            ANIM_lookat(player, b, 0x7FFF);
    } else {
        ANIM_lookatstop(player);
    }
    int32_t run = player->work[W_RUNHEADING];
    // A player of the offence stands once he is within half a yard of the landing point, and standing
    // he stops. Left to the re-plan, he ran on along his heading for up to seven ticks, a yard past the
    // spot, and a standing body given no run coasts on: the ball then went by a yard behind him.
    if (off && (run < 0 || (L[0] != BALL_NOTARGET && distto(player, L[0], L[1]) <= YARD / 2))) {
        player->work[W_RUNHEADING] = run = -1;
        body->vel[0] = body->vel[1] = 0;
    }
    if (run >= 0) {
        bool target = gamestate.passtarget == player && ball.state == BALL_FORWARDPASS;
        int32_t x = body->pos[0];
        // The intended receiver of a forward pass may run on out to 24.5 yards, where the others
        // are already turned along the sideline at 24.
        bool exempt = target && std::abs(x) <= YARD * 49 / 2;
        bool outward = (x > 24 * YARD && run > 0 && run < 2048) || (x < -24 * YARD && run > 2048);
        if (outward && !exempt) {
            body->vel[0] /= 2;
            // Turned along the sideline, up or down the field, whichever his heading leaned
            // toward. The new heading is stored below and holds until the next re-plan.
            run = folded(run) < 1024 ? 0 : 2047;
        }
        if (body->pos[1] > 59 * YARD && folded(run) < 1024 && !exempt) {
            body->vel[1] /= 2;
            run = run < 2048 ? 1023 : 3071;
        }
        player->work[W_RUNHEADING] = run;
        int32_t b[3];
        BALL_position(b);
        int32_t face = off ? run : headingto(player, b[0], b[1]);
        // At full speed he faces where he runs. At a reduced pace a defender faces the ball while
        // moving to the spot.
        if (player->work[W_FACTOR] >= SPEED_FULL)
            ASSIGN_move(player, MOVE_RUN, uint16_t(run), uint16_t(run), SPEED_FULL);
        else
            ASSIGN_move(player, MOVE_BACKPEDAL, uint16_t(run), uint16_t(face), player->work[W_FACTOR]);
    }
    if (player->queue[0].param[0] != 2 && !(PlayFlags & PLAYFLAG_BALLTOUCHED) && ball.targetx != BALL_NOTARGET)
        catchwindow(player, L);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The catch attempt

void ASSIGNO_goforball(PlayerRec* player, bool mayleap)
{
    ObjRecord* b = BALL_body();
    if (!b || !player || !player->body)
        return;
    // Punts, kickoffs and loose balls get no catch action here; the leap step alone handles them.
    if (ball.state != BALL_FORWARDPASS) {
        ASSIGN_push(player, ASSIGN_cmd(STEP_LEAP));
        return;
    }
    ObjRecord* body = player->body;
    bool moving = speed(player) > 51800;
    int32_t hs = BALL_hspeed();
    int64_t px = body->pos[0], py = body->pos[1];
    if (moving && hs > 0) {
        // The first of two estimates: the ball's time to his present place tells how far he will
        // have run, and distance, angle and height are then worked out from that future place.
        int64_t w0 = arrivalticks(PLAYER_approxdist(body->pos[0] - b->pos[0], body->pos[1] - b->pos[1]), hs);
        px += w0 * body->vel[0];
        py += w0 * body->vel[1];
    }
    // The lower bound is -INT32_MAX, not INT32_MIN, because both values are negated further down
    // and the negative of INT32_MIN does not fit.
    int32_t dx = int32_t(std::clamp<int64_t>(px - b->pos[0], -INT32_MAX, INT32_MAX));
    int32_t dy = int32_t(std::clamp<int64_t>(py - b->pos[1], -INT32_MAX, INT32_MAX));
    int32_t a = folded(BALL_direction() - heading(dx, dy));
    int32_t dist = PLAYER_approxdist(dx, dy);
    // A ball with no ground speed arrives at once: its present height.
    int64_t w = arrivalticks(dist, hs);
    int64_t h = heightafter(b, w);
    // For a man the user has taken over, a low ball still more than 24 ticks away is treated as
    // three and a half yards high, so with mayleap set he goes up for it.
    if ((player->flags & PLAYERFLAG_USERTAKEN) && h < YARD * 5 / 2 && ball.flighttime > 24)
        h = YARD * 7 / 2;
    int32_t side = octant(heading(-dx, -dy) - player->facing);
    bool computer = !usercontrolled(player);
    bool off = offence(player);
    int kind, stance;
    bool leap = false;
    if (moving) {
        stance = 1;
        bool F = computer && a <= 1365 && dist <= 5 * YARD;
        if (h < YARD / 2) {
            kind = 2;
        } else if (h > YARD * 5 / 2 && mayleap) {
            // A defender without a good line on the ball leaps without the catching action.
            if (!off && !F) {
                ASSIGN_push(player, ASSIGN_cmd(STEP_LEAP));
                return;
            }
            kind = 1;
            leap = true;
        } else {
            // Running, the ball's height picks the kind: under half a yard 2, from two yards 0,
            // between them 3. A ball 1.2 yards high gives 3.
            kind = h >= 2 * YARD ? 0 : 3;
            if (F) {
                int32_t x = body->pos[0];
                bool outminus = x < -YARD * 47 / 2 && folded(player->facing - 3072) < 1024;
                bool outplus = x > YARD * 47 / 2 && folded(player->facing - 1024) < 1024;
                if (outminus || outplus) {
                    // Stances 3 and 0 end with him on the ground, in ASSIGNO_catching. Stance 3 is
                    // for a man facing out near the sideline, stance 0 for a ball well off his
                    // line, and either is taken on 45 rolls in 100.
                    if (RAND_range(0, 100, RAND_HERE) < 45)
                        stance = 3;
                } else if (a > 193 && dist > YARD * 3 / 2 && h < 3 * YARD) {
                    if (RAND_range(0, 100, RAND_HERE) < 45)
                        stance = 0;
                }
            }
        }
    } else {
        stance = 2;
        bool F = computer && a <= 682 && dist <= 4 * YARD;
        if (h < YARD) {
            kind = 2;
        } else if (h >= YARD * 9 / 4 && mayleap) {
            if (!off && !F) {
                ASSIGN_push(player, ASSIGN_cmd(STEP_LEAP));
                return;
            }
            kind = 1;
            // A standing man of the offence behind the line of scrimmage makes no attempt, and
            // nothing is changed or pushed.
            leap = true;
        } else if (off && body->pos[1] < ball.spoty) {
            return;
        } else {
            kind = 3;
        }
    }
    // The catch rows are chosen by stance, kind and the ball's direction class.
    ActionParams params{player, kind, {int16_t(stance), int16_t(kind), int16_t(side), -1}};
    int32_t accepted = PLAYER_setaction(player, ACTION_CATCH, &params);
    if (leap) {
        if (accepted == 0)
            body->flags |= BODY_SPECIALMOVE;
        ASSIGN_push(player, ASSIGN_cmd(STEP_LEAP));
        return;
    }
    // Kind and stance travel as the step's parameters; catchstart and catching read them back from
    // the queue.
    ASSIGN_push(player, ASSIGN_cmd(STEP_CATCH, uint8_t(kind), uint8_t(stance)));
}

int16_t ASSIGNO_catchstart(PlayerRec* player)
{
    ObjRecord* body = player->body;
    int kind = player->queue[0].param[0], stance = player->queue[0].param[1];
    if (kind == 0 || kind == 3) {
        player->catchhigh = 42;
        COLLIDE_setvolumepos(body, &collideshapes[SHAPE_TALL]);
    } else if (kind == 2) {
        player->catchhigh = 26;
    }
    // Set before the switch, because stance 3 takes the collision flag away again.
    body->flags |= BODY_COLLIDES | BODY_SPECIALMOVE;
    switch (stance) {
    case 0:
        player->flags |= PLAYERFLAG_OUTOFPLAY;
        body->flags |= OBJF_FRICTION;
        break;
    case 2: {
        player->flags |= PLAYERFLAG_OUTOFPLAY;
        // Standing, he stops dead and turns to the ball at once, before the facing is saved below.
        body->vel[0] = body->vel[1] = 0;
        int32_t b[3];
        BALL_position(b);
        player->facing = uint16_t(headingto(player, b[0], b[1]));
        break;
    }
    case 3:
        player->flags |= PLAYERFLAG_OUTOFPLAY;
        body->flags &= ~(BODY_COLLIDES | OBJF_FRICTION);
        break;
    default: break;
    }
    // Stance 1 runs on along this saved facing, so a later change of facing does not bend his
    // path.
    player->work[W_FACING] = player->facing;
    if (ObjRecord* b = BALL_body())
        ANIM_lookat(player, b, 0x7FFF);
    return 0;
}

int16_t ASSIGNO_catching(PlayerRec* player)
{
    ObjRecord* body = player->body;
    int stance = player->queue[0].param[1];
    bool ended = !(body->flags & OBJF_ACTIONPENDING);
    if (stance == 1) {
        ASSIGN_move(player, MOVE_RUNAT, uint16_t(player->work[W_FACING]), uint16_t(player->work[W_FACING]), SPEED_JOG);
        // The running catch ends at the key frame, without waiting for the action to finish.
        if (body->flags & BODY_KEYFRAME)
            ended = true;
    }
    if (stance == 0 || stance == 3) {
        // The friction flag doubles as a marker that he has landed, so this runs once. Stance 0
        // starts with friction on and passes it by; stance 3 flies without it until he touches the
        // ground.
        if (PLAYER_onground(player) && !(body->flags & OBJF_FRICTION)) {
            body->flags |= OBJF_FRICTION;
            COLLIDE_setvolumepos(body, &collideshapes[SHAPE_LOW]);
        }
        if (body->flags & BODY_KEYFRAME) {
            COLLIDE_setvolumepos(body, &collideshapes[SHAPE_LOW2]);
            player->catchhigh = 26;
        }
    }
    if (!ended)
        return 0;
    if (stance == 1 || stance == 2) {
        // Undoes what ASSIGNO_catchstart set up: catch height, collision shape, flags and the head
        // following the ball. He would otherwise keep the reach and flags of the catch in his next
        // step.
        player->catchhigh = CATCH_HIGH;
        COLLIDE_setvolumepos(body, &collideshapes[SHAPE_STANDING]);
        body->flags |= BODY_COLLIDES;
        body->flags &= ~BODY_SPECIALMOVE;
        player->flags &= ~PLAYERFLAG_OUTOFPLAY;
        ANIM_lookatstop(player);
        return 1;
    }
    // After stances 0 and 3 he lies on the ground, so collisions go off and the lying step takes
    // over. The out-of-play flag stays set here.
    body->flags &= ~BODY_COLLIDES;
    ASSIGN_give(player, ASSIGN_cmd(STEP_LIE));
    return 1;
}
