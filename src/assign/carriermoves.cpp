// The ball carrier: the computer carrier's run to open space (step 9) with its move checks, the
// move entry points a user's buttons share with it, the moves' own steps (spin, hurdle, power move,
// goal-line dive, straight arm, juke, speed burst, plant-and-cut, fall) and the stumble of a hit
// carrier.
//
// Rating changes of the moves touch only the on-field copy of the ratings; putting the player on the
// field for the next play refreshes it from the roster.
#include <algorithm>
#include <cstdlib>

#include "assign/assign.h"
#include "assign/defence.h"
#include "assign/fieldgeometry.h"
#include "assign/offence.h"
#include "assign/steproutines.h"
#include "audio/sound.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "league/playbook.h"
#include "match/ball.h"
#include "match/collide.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/playscripts.h"
#include "match/running.h"
#include "match/state.h"
#include "modes/codes.h"
#include "scene/commentary.h"

namespace {

// Step codes of the moves.
enum : uint8_t {
    STEP_CARRIERRUN = 9, STEP_SPIN = 20, STEP_HURDLE = 21, STEP_POWER = 24, STEP_GOALLINE = 41,
    STEP_STRAIGHTARM = 50, STEP_JUKE = 57, STEP_BURST = 58, STEP_PLANTCUT = 59, STEP_FALL = 60,
};


// Fatigue kinds.
enum : int32_t { TIRE_JUKE = 1, TIRE_DIVE = 2, TIRE_BURST = 3, TIRE_POWER = 4, TIRE_SPIN = 5 };

// Step 9's work words; the map of the last re-plan is kept beside them (mask in the high half of the
// heading word, the eight scores two to a word).
enum : int { W_HEADING = 0, W_REPLAN = 1, W_MOVETIMER = 2, W_FURTHEST = 3, W_SCORES = 4 };
// The moves' work words.
enum : int { M_TIMER = 0, M_HEADING = 1, M_SAVED = 2, M_PHASE = 3, M_SIDE = 4, M_SPEED = 5, M_AMOUNT = 6 };

// Crowd sound event for a stumble, passed to SND_crowdevent only while side 1 has the ball.
constexpr int32_t CROWD_STUMBLE = 9;
constexpr int32_t COMMENT_MOVE = 12;
// Lowest value a move may push the speed rating down to. That rating is a signed word, so repeated
// hurdles can take it below zero, unlike the byte ratings.
constexpr int32_t RATING_FLOOR = -140;

// Every timer here is reduced by this amount at each update, so durations are counted in ticks and
// not in calls.
int32_t ticks() { return frameticks; }
int32_t posx(const PlayerRec* p) { return p->body->pos[0]; }
int32_t posy(const PlayerRec* p) { return p->body->pos[1]; }

using fieldgeo::folded;

// Angles run 4096 to a turn, with 0 along growing y (downfield) and 1024 along growing x. The
// differences come in as 64-bit values so that subtracting two far-apart positions cannot
// overflow; they are clamped to 32 bits before the vector call.
uint16_t angleof(int64_t dx, int64_t dy)
{
    int32_t v[2] = {int32_t(std::clamp<int64_t>(dx, INT32_MIN, INT32_MAX)),
                    int32_t(std::clamp<int64_t>(dy, INT32_MIN, INT32_MAX))};
    return uint16_t(PHYS_vectoangle(v) & 0xFFF);
}

// Approximates the length without a square root as the longer leg plus half the shorter. Legs of 4
// and 4 give 6 where the true length is about 5.66; the estimate is at most about 12 percent too
// long.
int32_t octagonal(int64_t dx, int64_t dy)
{
    int64_t ax = std::llabs(dx), ay = std::llabs(dy);
    return int32_t(std::min<int64_t>(std::max(ax, ay) + std::min(ax, ay) / 2, INT32_MAX));
}

int32_t distance(const PlayerRec* a, const PlayerRec* b)
{
    return octagonal(int64_t(posx(b)) - posx(a), int64_t(posy(b)) - posy(a));
}

// An octant is 512 units wide and centred on its heading, hence the added 256: headings 3840 to
// 4095 and 0 to 255 are octant 0, and 256 to 767 are octant 1.
int32_t octantof(int32_t heading) { return ((heading + 256) >> 9) & 7; }

using fieldgeo::usercontrolled;
bool iscarrier(const PlayerRec* p) { return gamestate.ballcarrier == p; }
int opponents(const PlayerRec* p) { return p->side == 0 ? 1 : 0; }
int32_t draw100() { return int32_t(RAND_range(0, 100, RAND_HERE)); }

// The heading of his motion; his facing while he stands.
uint16_t runningheading(const PlayerRec* p)
{
    if (!PLAYER_moving(p))
        return uint16_t(p->facing & 0xFFF);
    return angleof(p->body->vel[0], p->body->vel[1]);
}

int32_t speedof(const PlayerRec* p)
{
    int32_t v[2] = {p->body->vel[0], p->body->vel[1]};
    return PHYS_veclen(v);
}

void setvelocity(PlayerRec* p, int32_t heading, int32_t speed)
{
    int32_t v[2];
    PHYS_polartovec(heading & 0xFFF, v, speed);
    p->body->vel[0] = v[0];
    p->body->vel[1] = v[1];
}

// Turns the facing toward the heading by at most `rate`.
void turntoward(PlayerRec* p, int32_t heading, int32_t rate)
{
    // The shorter way round as a signed turn from -2048 to 2047. Facing 4000 and heading 100 give
    // 196, a small clockwise turn across zero, and not -3900.
    int32_t d = ((heading - p->facing + 2048) & 0xFFF) - 2048;
    d = std::clamp(d, -rate, rate);
    p->facing = uint16_t((p->facing + d) & 0xFFF);
}

// The nearest opponent inside the cone around the heading.
PlayerRec* opponentincone(const PlayerRec* p, uint16_t heading, uint16_t halfwidth)
{
    int32_t at[2] = {posx(p), posy(p)};
    return PLAYER_findincone(at, opponents(p), 0, MATCH_SIDEPLAYERS - 1, heading, halfwidth);
}

// The point half of min(distance, 5 yd) along the opponent's facing from him: where he will be.
uint16_t headingtowardsopponent(const PlayerRec* p, const PlayerRec* o)
{
    int32_t lead[2];
    PHYS_polartovec(o->facing & 0xFFF, lead, std::min(distance(p, o), 5 * YARD) / 2);
    return angleof(int64_t(posx(o)) + lead[0] - posx(p), int64_t(posy(o)) + lead[1] - posy(p));
}

// The step goes in front of the current one, so whatever he was doing waits until the pushed step
// returns 1.
void push(PlayerRec* p, uint8_t code, uint8_t p1 = 0, uint8_t p2 = 0)
{
    ASSIGN_push(p, ASSIGN_cmd(code, p1, p2));
}

// A move takes the body and keeps other steps behind it while it runs.
void busy(PlayerRec* p)
{
    // movecheck refuses to start anything while BODY_SPECIALMOVE is set. A move that calls this
    // therefore has to call release on each way out, or the carrier would make no further moves.
    p->body->flags |= BODY_SPECIALMOVE;
    p->flags |= PLAYERFLAG_OUTOFPLAY;
}

void release(PlayerRec* p)
{
    p->body->flags &= ~BODY_SPECIALMOVE;
    p->flags &= ~PLAYERFLAG_OUTOFPLAY;
}

int32_t setaction(PlayerRec* p, int32_t action, int16_t value = -1, int32_t rate = 0)
{
    // A value of -1 means the action takes no parameter. The result is 0 when the action was
    // accepted, which ASSIGNO_stumble relies on.
    ActionParams params{p, rate, {value, -1, -1, -1}};
    return PLAYER_setaction(p, action, &params);
}

bool actionplaying(const PlayerRec* p) { return (p->body->flags & OBJF_ACTIONPENDING) != 0; }

// Returns the old rating so that the caller can put it back exactly. Because of the cap at 255,
// subtracting the raise again would not do: 250 raised by 12 becomes 255, and taking 12 off would
// leave 243.
int16_t raiserating(uint8_t& rating, int32_t by)
{
    int16_t saved = rating;
    rating = uint8_t(std::min<int32_t>(rating + by, 255));
    return saved;
}

// ---------------------------------------------------------------------------------------------
// Step 9's map in its work words.

void savemap(PlayerRec* p, const OpenSpaceMap& map)
{
    // The run heading shares this word, so its low half must be carried over.
    p->work[W_HEADING] = int32_t((uint32_t(map.blocked) << 16) | (uint32_t(p->work[W_HEADING]) & 0xFFFF));
    // Even octants go in the low half and odd ones in the high half. The cast through uint16_t
    // keeps the sign bits of a negative low score from overwriting its neighbour.
    for (int i = 0; i < 4; i++)
        p->work[W_SCORES + i] = int32_t(uint32_t(uint16_t(map.score[2 * i])) | uint32_t(uint16_t(map.score[2 * i + 1])) << 16);
}

OpenSpaceMap loadmap(const PlayerRec* p)
{
    // Undoes savemap; the int16_t casts bring back the sign of each score.
    OpenSpaceMap map{};
    map.blocked = uint16_t(uint32_t(p->work[W_HEADING]) >> 16);
    for (int i = 0; i < 4; i++) {
        map.score[2 * i] = int16_t(uint32_t(p->work[W_SCORES + i]) & 0xFFFF);
        map.score[2 * i + 1] = int16_t(uint32_t(p->work[W_SCORES + i]) >> 16);
    }
    return map;
}

uint16_t runheading(const PlayerRec* p) { return uint16_t(p->work[W_HEADING] & 0xFFF); }
void setrunheading(PlayerRec* p, int32_t heading)
{
    // Only the low half changes, since the blocked mask of the last re-plan lives in the high
    // half.
    p->work[W_HEADING] = int32_t((uint32_t(p->work[W_HEADING]) & 0xFFFF0000u) | uint32_t(heading & 0xFFF));
}

// ---------------------------------------------------------------------------------------------
// The run's direction biases: by table (fast, slow, directive) and zone, one per octant.

const int8_t biastable[3][5][8] = {
    {{3, 2, -18, -30, -40, -30, -18, 2},
     {4, -15, -20, -25, -30, -25, 4, 8},
     {4, 8, 4, -25, -30, -25, -20, -15},
     {5, 4, -12, -55, -70, -55, -12, 4},
     {5, 4, -10, -30, -40, -30, -10, 4}},
    {{3, 2, -18, -30, -40, -30, -18, 2},
     {4, -15, -20, -25, -30, -25, 4, 8},
     {4, 8, 4, -25, -30, -25, -20, -15},
     {5, 4, -44, -55, -70, -55, -44, 4},
     {5, 4, -10, -30, -40, -30, -10, 4}},
    {{3, 2, -18, -30, -40, -30, -18, 2},
     {4, -25, -30, -35, -40, -35, 4, 8},
     {4, 8, 4, -35, -40, -35, -30, -25},
     {5, 4, -44, -55, -70, -55, -44, 4},
     {8, 4, -8, -20, -30, -20, -8, 4}},
};
// Row numbers of biastable. The right-hand row favours octants 6 and 7, which lead toward smaller
// x and so back to the middle, and the left-hand row is its mirror image. Straight back, octant 4,
// is the worst entry in each row.
enum : int { ZONE_MIDDLE = 0, ZONE_RIGHT = 1, ZONE_LEFT = 2, ZONE_PAST = 3, ZONE_DRIVENBACK = 4 };

// The computer coach's directive 254 shares the play-flag bit of the quick snap.
bool directive() { return (PlayFlags & PLAYFLAG_QUICKSNAP) != 0; }

int playkind(int side)
{
    // The kind is bits 13 and 14 of the little-endian word at bytes 2 and 3 of the play. A play
    // that is absent or too short counts as kind 0.
    uint32_t size = 0;
    const uint8_t* play = PLAY_current(side, &size);
    if (!play || size < 4)
        return 0;
    return ((play[2] | play[3] << 8) & 0x6000) >> 13;
}

// The designed run's pull toward its hole while he is short of the line.
void holebias(const PlayerRec* p, int32_t bias[8])
{
    if (!(PlayFlags & PLAYFLAG_READORDER) || (PlayFlags & PLAYFLAG_CROSSEDLINE))
        return;
    int hole = offencedata.hole;
    int32_t x = posx(p), hx = offencedata.holex;
    // Holes 0 and 8 only pull toward larger x and holes 7 and 9 only toward smaller x, so a
    // carrier already beyond such a hole is not drawn back to it.
    if (hole == 0 || hole == 8) {
        if (x < hx) {
            bias[0] += 2;
            bias[1] += 3;
        }
    } else if (hole == 7 || hole == 9) {
        if (x > hx) {
            bias[0] += 2;
            bias[7] += 3;
        }
    } else if (hole < 10 && std::abs(int64_t(x) - hx) > 3 * YARD / 2) {
        // The other holes below 10 pull from either side, but only from more than a yard and a
        // half away, which keeps him from weaving once he is lined up. Higher numbers pull
        // nowhere.
        bias[0] += 1;
        bias[hx > x ? 1 : 7] += 2;
    }
}

// Away from the sidelines: on a kickoff return by the return side or where the blockers set up,
// on other plays by the side of the field he is on.
void returnbias(const PlayerRec* p, int32_t bias[8])
{
    int32_t x = posx(p);
    // Beyond the margin, straight ahead and the outward diagonal both lose points, which leaves
    // the inward diagonal as the better forward choice. At x above the margin that is octant 7.
    auto bysign = [&](int32_t margin) {
        if (x > margin) {
            bias[0] -= 3;
            bias[1] -= 2;
        } else if (x < -margin) {
            bias[0] -= 3;
            bias[7] -= 2;
        }
    };
    if (gamestate.down != DOWN_KICKOFF) {
        bysign(3 * YARD);
        return;
    }
    // On a kickoff the bias applies only while this opponent is still more than 15 yards further
    // downfield than the carrier.
    const PlayerRec* key = PLAYER_get(opponents(p), offencedata.second[4]);
    if (!key || !key->body || int64_t(posy(key)) - posy(p) <= 15 * YARD)
        return;
    // Counts the teammates more than 6 yards from the middle of the field; seven or more mean the
    // blockers have spread out to the sides.
    int wide = 0;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        const PlayerRec* mate = PLAYER_get(p->side, slot);
        if (mate && mate != p && mate->body && std::abs(posx(mate)) > 6 * YARD)
            wide++;
    }
    if (playkind(p->side) == PLAYKIND_KICK && wide >= 7) {
        bool right = defenceorders.returnscheme == 1;
        // Scheme 1 penalises octant 1 and so steers him toward smaller x until he reaches -13
        // yards; otherwise he is steered toward larger x until 13 yards. After that no return bias
        // applies, because the general rule below is skipped.
        if (right ? x > -13 * YARD : x < 13 * YARD) {
            bias[0] -= 3;
            bias[right ? 1 : 7] -= 2;
        }
        return;
    }
    bysign(4 * YARD);
}

// The re-plan: his map, the biases of his place on the field, and the run heading.
// False when he is past the end of the field and the run is over.
bool replan(PlayerRec* p)
{
    int32_t x = posx(p), y = posy(p);
    if (y > 51 * YARD + YARD / 2)
        return false;
    OpenSpaceMap map;
    ASSIGNO_openspace(p, &map);
    savemap(p, map);
    // The strips near the sidelines come first, so the row for a crossed line is used only within
    // 21 yards of the middle.
    int zone = x < -21 * YARD ? ZONE_LEFT : x > 21 * YARD ? ZONE_RIGHT
             : (PlayFlags & PLAYFLAG_CROSSEDLINE) ? ZONE_PAST : ZONE_MIDDLE;
    p->work[W_FURTHEST] = std::max(p->work[W_FURTHEST], y);
    // Losing more than a yard from his furthest point overrides every other zone. The furthest
    // point starts at the spot of the ball, so a carrier more than a yard behind it is already in
    // this zone.
    if (int64_t(y) < int64_t(p->work[W_FURTHEST]) - YARD)
        zone = ZONE_DRIVENBACK;
    // The directive outranks speed: with it set, a fast and a slow carrier use the same table.
    int table = directive() ? 2 : p->ratings.speed > 128 ? 0 : 1;
    int32_t bias[8];
    for (int k = 0; k < 8; k++)
        bias[k] = biastable[table][zone][k];
    holebias(p, bias);
    returnbias(p, bias);

    // An octant has to total at least -60 to be considered.
    int32_t best = -60;
    int t = -1;
    for (int k = 7; k >= 0; k--) {
        // Scanning down from 7 with >= gives ties to the lower octant, so straight ahead wins a
        // tie with any other direction.
        if (bias[k] + map.score[k] >= best) {
            best = bias[k] + map.score[k];
            t = k;
        }
    }
    if (t < 0)
        return true;   // everything is crowded: keep the heading he has
    // The heading is shaded toward the more open neighbour, judged on the map alone without the
    // biases. With t = 0, scores of -8 ahead, -3 on the lower side and -6 on the upper give 0 - 25
    // * 5 = -125, stored as 3971. The cap of 10 limits the shift to 250 units, just under half an
    // octant.
    int32_t w = map.score[t], l = map.score[(t - 1) & 7], r = map.score[(t + 1) & 7];
    int32_t heading = 512 * t;
    if (l > w && l > r)
        heading -= 25 * std::min(l - w, 10);
    else if (r > w && r > l)
        heading += 25 * std::min(r - w, 10);
    // The sideline overrides whatever was chosen: past 23 yards he runs straight downfield, and
    // past 24 he angles back inside by about 22 degrees.
    if (x < -23 * YARD)
        heading = x < -24 * YARD ? 250 : 0;
    else if (x > 23 * YARD)
        heading = x > 24 * YARD ? 3845 : 0;
    setrunheading(p, heading);
    return true;
}

// The move checks: 1 when a move was started.
int movecheck(PlayerRec* p)
{
    ObjRecord* body = p->body;
    if (body->flags & BODY_SPECIALMOVE)
        return 0;
    // This is the map of the last re-plan, not a fresh one. ASSIGNO_carrierrun re-plans before it
    // checks for moves, so the map is as recent as his awareness allows.
    OpenSpaceMap map = loadmap(p);
    int32_t f = octantof(p->facing);
    // The mask has one bit per octant. A blocked octant in the direction he faces is tested before
    // everything else and leads straight to a hurdle, with no chance draw.
    if (map.blocked & (1u << f)) {
        ASSIGNO_hurdle(p);
        return 1;
    }
    int32_t agility = p->ratings.agility;
    // A spin needs a recent hit. Agility above 178 always passes; below that the chance grows with
    // agility, so at 160 the draw has to be under 160 / 8 + 15 = 35.
    if (p->hitmeter > 15 && map.score[f] != 0 && (agility > 178 || draw100() < agility / 8 + 15)) {
        // Sideways speed counts in either direction but forward speed only downfield, so a carrier
        // retreating straight back does not spin.
        bool fast = std::abs(body->vel[0]) > 100269 || body->vel[1] > 100269;
        if (fast && (map.score[(f + 2) & 7] < -5 || map.score[(f - 2) & 7] < -5)) {
            ASSIGNO_spin(p);
            return 1;
        }
    }
    int32_t sum = 0;
    for (int16_t s : map.score)
        sum += s;
    int32_t facing = folded(p->facing);
    int32_t x = posx(p);
    // The -1 the map always carries on one side is a nudge, not a crowd: only that is open field.
    if (sum < -1) {
        // Short of the goal and heavily crowded, he dives rather than trying to get around anyone.
        // The directive turns this off.
        if (facing <= 768 && body->vel[1] > 0x10000 && !directive() && posy(p) > 48 * YARD && sum < -16) {
            ASSIGNO_dive(p);
            return 1;
        }
        // Facings above 2048 lead toward smaller x. Within the sideline strips the moves below are
        // allowed only when he faces back toward the middle.
        bool towardmiddle = (x > 0 && (p->facing & 0xFFF) > 2048) || (x < 0 && (p->facing & 0xFFF) < 2048);
        if (facing <= 796 && draw100() < 25 && (std::abs(x) < 21 * YARD || towardmiddle)) {
            // Covers the forward half of the field from one side to the other. The first octant
            // below -3 is taken, which need not be the most crowded one.
            static const int scan[5] = {6, 7, 0, 1, 2};
            int found = -1;
            for (int o : scan) {
                if (map.score[o] < -3) {
                    found = o;
                    break;
                }
            }
            if (found >= 0) {
                int P = (f - found) & 7;
                if ((P == 2 || P == 6) && map.score[P] < -5)
                    ASSIGNO_straightarm(p, 0);
                else
                    ASSIGNO_speedburst(p);
                return 1;
            }
            // Reached when none of the scanned octants is crowded; he sprints only if straight
            // ahead is completely clear.
            if (map.score[0] == 0) {
                ASSIGNO_sprint(p);
                return 1;
            }
        }
        if (facing <= 768) {
            // The cone lies around the planned run heading, not his facing, and the opponent must
            // be within two and three quarter yards. Both the agility draw and a further draw
            // under 60 have to succeed.
            PlayerRec* o = opponentincone(p, runheading(p), 585);
            if (o && (agility > 178 || draw100() < agility / 8 + 15) && distance(p, o) <= 11 * YARD / 4 &&
                draw100() < 60) {
                // ASSIGNO_juke takes its heading from his motion, or from his facing when he
                // stands, so both are squared downfield before the call.
                p->facing = 0;
                body->vel[0] = 0;
                ASSIGNO_juke(p, 0);
                return 1;
            }
        }
    } else if (facing <= 682 && std::abs(x) < 21 * YARD && draw100() < 10) {
        // In open field he still sprints only now and then, on a draw under 10 at each check.
        ASSIGNO_sprint(p);
        return 1;
    }
    // Any test above that fails ends up here, so the goal-line dive is the last choice and its own
    // conditions decide.
    return ASSIGNO_goallinedive(p);
}

bool anyopponentdeeper(const PlayerRec* p, int32_t y)
{
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        const PlayerRec* o = PLAYER_get(opponents(p), slot);
        if (o && o->body && posy(o) < y)
            return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Step 9: the computer carrier's run

int16_t ASSIGNO_carrierrunstart(PlayerRec* player)
{
    // The heading comes from the command in steps of 32 units. The assignment also clears the high
    // half, so no octant counts as blocked before the first re-plan.
    player->work[W_HEADING] = player->queue[0].param[1] * 32;
    // With zero here, the first update that has a tick to subtract makes the timer negative and
    // plans at once, before the empty map can be used by a move check.
    player->work[W_REPLAN] = 0;
    // A better tackle breaker checks for moves more often: a rating of 128 waits 12 ticks and 255
    // waits 5.
    player->work[W_MOVETIMER] = 20 - player->ratings.breaktackle / 16;
    player->work[W_FURTHEST] = ball.spoty;
    for (int i = 0; i < 4; i++)
        player->work[W_SCORES + i] = 0;
    return 0;
}

int16_t ASSIGNO_carrierrun(PlayerRec* player)
{
    ObjRecord* body = player->body;
    const PlayerRec* hitter = player->attacker;
    // A strong enough hit by such a tackler makes him stumble, but the update goes on: the run is
    // not ended by it.
    if (player->hitmeter > 19 && hitter && hitter->body && hitter->catchlow != 0) {
        ASSIGNO_stumble(player);
        if (offenceside == 1)
            SND_crowdevent(CROWD_STUMBLE);
    }
    if (PLAYER_maybecelebrate(player, 1))
        return 1;
    // Once the ball belongs to someone else he is given a run-block step and this one ends.
    if (!iscarrier(player)) {
        ASSIGN_give(player, ASSIGN_cmd(STEP_RUNBLOCK));
        return 1;
    }
    // The step stays in place while a user steers him and its timers stand still, so the
    // computer's run carries on from the same work words if control comes back.
    if (usercontrolled(player))
        return 0;

    // While a touchback is still possible, a carrier this deep in his own end stops and ends the
    // run instead of bringing the ball out.
    if (ball.touchback >= 0 && posy(player) <= -51 * YARD) {
        body->vel[1] = 0;
        ball.touchback = anyopponentdeeper(player, -20 * YARD) ? 50 : 60;
        return 1;
    }

    player->work[W_REPLAN] -= ticks();
    if (player->work[W_REPLAN] < 0) {
        // Awareness sets how often he looks again. A rating of 0 gives 3, while from 96 upward the
        // result is 0 or less, so he re-plans at every update that has a tick to subtract.
        player->work[W_REPLAN] = (255 - player->ratings.awareness) / 32 - 4;
        if (!replan(player))
            return 1;
    }

    player->work[W_MOVETIMER] -= ticks();
    if (player->work[W_MOVETIMER] < 0) {
        player->work[W_MOVETIMER] = 20 - player->ratings.breaktackle / 16;
        if (movecheck(player))
            return 0;   // the move runs in front of the run, which resumes afresh after it
    }
    uint16_t h = runheading(player);
    ASSIGN_move(player, MOVE_RUN, h, h, SPEED_FULL);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Move entry points

void ASSIGNO_spin(PlayerRec* carrier)
{
    if (!iscarrier(carrier))
        return;
    PLAYER_addfatigue(carrier, TIRE_SPIN);
    PlayerRec* o = opponentincone(carrier, uint16_t(carrier->facing & 0xFFF), 796);
    int side;
    if (o) {
        commentgameevent(COMMENT_MOVE, 0, reinterpret_cast<intptr_t>(carrier));
        // Side 1 spins toward larger x. An opponent whose heading is 2048 or more lies toward
        // smaller x, so the spin goes away from him.
        side = headingtowardsopponent(carrier, o) >= 2048 ? 1 : 0;
    } else {
        side = (carrier->facing & 0xFFF) > 2047 ? 1 : 0;
    }
    push(carrier, STEP_SPIN, uint8_t(side));
}

void ASSIGNO_dive(PlayerRec* player)
{
    PLAYER_addfatigue(player, TIRE_DIVE);
    PlayerRec* target = nullptr;
    // With a live ball the target is whoever carries it, which may be the diver himself. Only
    // arcade mode looks for a target after the ball is dead, taking the nearest opponent and
    // launching the player at him.
    if (PLAYER_balllive()) {
        target = gamestate.ballcarrier;
    } else if (arcademode) {
        int32_t best = INT32_MAX;
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
            PlayerRec* o = PLAYER_get(opponents(player), slot);
            if (o && o->body && distance(player, o) < best) {
                best = distance(player, o);
                target = o;
            }
        }
        if (target) {
            uint16_t h = angleof(int64_t(posx(target)) - posx(player), int64_t(posy(target)) - posy(player));
            player->facing = h;
            setvelocity(player, h, YARD / 8);
        }
    }
    if (target && target->body) {
        // Aims at where the target will be after 11 steps of his present velocity. For a carrier
        // who is his own target the positions cancel, and the aim is simply his direction of
        // motion.
        int64_t tx = int64_t(posx(target)) + 11 * int64_t(target->body->vel[0]);
        int64_t ty = int64_t(posy(target)) + 11 * int64_t(target->body->vel[1]);
        uint16_t d = angleof(tx - posx(player), ty - posy(player));
        if (((d - player->facing) & 0xFFF) < (arcademode ? 2275 : 1024)) {
            player->facing = d;
            setvelocity(player, d, speedof(player));
        }
    }
    // A heading has to fit in a parameter byte, so it is stored in units of 16 and loses up to 15
    // units; the steps that read such a heading multiply by 16 again.
    push(player, STEP_DIVE, uint8_t((player->facing & 0xFFF) / 16));
}

void ASSIGNO_hurdle(PlayerRec* player)
{
    PLAYER_addfatigue(player, TIRE_DIVE);
    commentgameevent(COMMENT_MOVE, 2, reinterpret_cast<intptr_t>(player));
    push(player, STEP_HURDLE);
}

void ASSIGNO_speedburst(PlayerRec* player)
{
    if (!PLAYER_balllive())
        return;
    PlayerRec* o = opponentincone(player, uint16_t(player->facing & 0xFFF), 910);
    uint8_t heading = uint8_t((player->facing & 0xFFF) / 16);
    // With three clear yards ahead he bursts; with an opponent closer than that the same request
    // becomes a power move. The fatigue charged follows the move really made.
    if (!o || distance(player, o) > 3 * YARD) {
        PLAYER_addfatigue(player, TIRE_BURST);
        push(player, STEP_BURST, heading);
    } else {
        PLAYER_addfatigue(player, TIRE_POWER);
        push(player, STEP_POWER, heading);
    }
}

void ASSIGNO_sprint(PlayerRec* player)
{
    if (!PLAYER_balllive())
        return;
    // Uses the same step as the speed burst but looks for no opponent and charges no fatigue here.
    push(player, STEP_BURST, uint8_t((player->facing & 0xFFF) / 16));
}

int ASSIGNO_goallinedive(PlayerRec* carrier)
{
    int32_t y = posy(carrier);
    // Only between 42 and 50 yards, past the line and facing within 67.5 degrees of straight
    // downfield.
    if (y <= 42 * YARD || y >= 50 * YARD || !(PlayFlags & PLAYFLAG_CROSSEDLINE) || folded(carrier->facing) > 768)
        return 0;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        const PlayerRec* o = PLAYER_get(opponents(carrier), slot);
        // One opponent within 7 yards, or anywhere further downfield, rules the dive out, so it
        // happens only with a clear path.
        if (o && o->body && (distance(carrier, o) < 7 * YARD || posy(o) > y))
            return 0;
    }
    // A user's press skips these tests; the computer needs an important player facing within 22.5
    // degrees of straight, and a draw under 50.
    if (!usercontrolled(carrier)) {
        if (carrier->ratings.importance < 181 || folded(carrier->facing) > 256 || draw100() >= 50)
            return 0;
        ObjRecord* body = carrier->body;
        // Trades sideways speed for forward speed. The forward part is computed first because it
        // needs the sideways speed before halving: 400 across and 1000 forward become 200 and
        // 1100.
        body->vel[1] += std::abs(body->vel[0]) / 4;
        body->vel[0] /= 2;
        carrier->facing = runningheading(carrier);
    }
    push(carrier, STEP_GOALLINE);
    return 1;
}

void ASSIGNO_straightarm(PlayerRec* player, int side)
{
    commentgameevent(COMMENT_MOVE, 3, reinterpret_cast<intptr_t>(player));
    // Side 0 leaves the choice to ASSIGNO_straightarmstart, which makes it from the map at the
    // moment the step begins.
    push(player, STEP_STRAIGHTARM, uint8_t(std::clamp(side, 0, 2)));
}

void ASSIGNO_leap(PlayerRec* player)
{
    PLAYER_addfatigue(player, TIRE_DIVE);
    push(player, STEP_LEAP);
}

void ASSIGNO_juke(PlayerRec* player, int side)
{
    PLAYER_addfatigue(player, TIRE_JUKE);
    // Headings are in units of 16 here, so 64 is a quarter turn. The result tells the juke step
    // where the threat is; ASSIGNO_jukestart feints to that side and then cuts away from it.
    int32_t h = runningheading(player) / 16;
    int32_t heading;
    if (side == 1) {
        heading = h + 64;
    } else if (side == 2) {
        heading = h - 64;
    } else if (PlayerRec* o = opponentincone(player, runningheading(player), 585)) {
        heading = headingtowardsopponent(player, o) / 16;
    } else {
        heading = h < 129 ? h - 64 : h + 64;
    }
    if (iscarrier(player) && offencedata.jukecounter < 255)
        offencedata.jukecounter++;
    // The mask wraps values that went below zero: 10 - 64 = -54 becomes 202, which the step reads
    // as heading 3232.
    push(player, STEP_JUKE, uint8_t(heading & 0xFF));
}

void ASSIGNO_stumble(PlayerRec* carrier)
{
    // A stumble already playing with this value is left alone, so repeated hits do not restart it.
    if (carrier->action == ACT_STUMBLE && carrier->params.values[0] == 1)
        return;
    const PlayerRec* tackler = carrier->attacker;
    // The action is tried last, so it is played only when all the other conditions hold. A tackler
    // still within 3 yards always leads to the delayed request below.
    if (carrier->hitmeter > 30 && tackler && tackler->body && distance(carrier, tackler) > 3 * YARD &&
        draw100() < 50 && setaction(carrier, ACT_STUMBLE, 1) == 0) {
        carrier->body->flags |= BODY_SPECIALMOVE;
        return;
    }
    // Refused now (or not hit hard enough to stumble at once): at the next update.
    PLAYER_requestaction(carrier, ACT_STUMBLE)->values[0] = 1;
}

// ---------------------------------------------------------------------------------------------
// Spin (20)

int16_t ASSIGNO_spinstart(PlayerRec* player)
{
    int side = player->queue[0].param[0] ? 1 : 0;
    // Agility speeds up the animation, 128 giving a rate of 49152; arcade mode uses one fixed rate
    // for everyone.
    int32_t rate = arcademode ? 45875 : player->ratings.agility * 128 + 32768;
    setaction(player, ACT_SPIN, int16_t(side), rate);
    busy(player);
    player->work[M_SIDE] = side;
    // The entry speed is kept because both pushes of the spin are fractions of it. The minimum
    // lets a slow or standing carrier still come out of the spin moving.
    player->work[M_SPEED] = std::max(speedof(player), 74001);
    player->work[M_PHASE] = 0;
    player->work[M_HEADING] = player->facing;
    return 0;
}

int16_t ASSIGNO_spintick(PlayerRec* player)
{
    ObjRecord* body = player->body;
    int32_t sign = player->work[M_SIDE] ? 1 : -1;
    int32_t s = player->work[M_SPEED];
    int32_t agility = player->ratings.agility;
    // The animation's own flags time the two pushes, and the phase word makes each happen once
    // even if its flag stays set over several updates.
    if (player->work[M_PHASE] == 0 && (body->flags & OBJF_ANIMFLAG(0))) {
        int32_t heading = (player->facing + sign * 1024) & 0xFFF;
        // The 64-bit product is needed: at agility 128 the factor is 34405, and even the minimum
        // speed of 74001 times that exceeds 32 bits. The first push then keeps about 52 percent of
        // his speed.
        setvelocity(player, heading, int32_t(int64_t(s) * (((agility * 29491) >> 8) + 19660) / 65536));
        player->work[M_HEADING] = heading;
        player->work[M_PHASE] = 1;
    } else if (player->work[M_PHASE] == 1 && (body->flags & OBJF_ANIMFLAG(1))) {
        int32_t heading = (player->facing + sign * 341) & 0xFFF;
        // The second push is about 30 degrees off his present facing and keeps more speed, about
        // 85 percent at agility 128.
        setvelocity(player, heading, int32_t(int64_t(s) * (((agility * 19660) >> 8) + 45875) / 65536));
        player->work[M_HEADING] = heading;
        player->work[M_PHASE] = 2;
    }
    if (!actionplaying(player)) {
        release(player);
        return 1;
    }
    // Facing starts to follow only after the first push; until then there is no new heading to
    // turn to.
    if (player->work[M_PHASE] > 0)
        turntoward(player, player->work[M_HEADING], 34 * ticks());
    return 0;
}

int16_t ASSIGNO_spininterrupt(PlayerRec* player)
{
    release(player);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Hurdle (21)

int16_t ASSIGNO_hurdlestart(PlayerRec* player)
{
    setaction(player, ACT_HURDLE);
    busy(player);
    ASSIGN_move(player, MOVE_RUNAT, uint16_t(player->facing & 0xFFF), uint16_t(player->facing & 0xFFF), 12153);
    PLAYER_lift(player, CODE_isactive(67) ? 0x20000 : arcademode ? -14979 : -26214);
    // The tall collision shape lasts while he is in the air; the landing in ASSIGNO_hurdletick
    // puts the standing one back.
    COLLIDE_setvolumepos(player->body, &collideshapes[SHAPE_TALL]);
    // Each hurdle costs 16 points of speed, and the landing does not give them back.
    player->ratings.speed = int16_t(std::max(player->ratings.speed - 16, RATING_FLOOR));
    return 0;
}

int16_t ASSIGNO_hurdletick(PlayerRec* player)
{
    // The effect of a hit wears off during the flight, down to zero at the lowest.
    player->hitmeter = int16_t(std::max(player->hitmeter - ticks(), 0));
    // Height alone ends the hurdle; there is no timer.
    if (player->body->pos[2] > 0)
        return 0;
    setaction(player, ACT_RUN);
    COLLIDE_setvolumepos(player->body, &collideshapes[SHAPE_STANDING]);
    release(player);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Power move (24) and straight arm (50): a harder runner for a while, running along a heading.

namespace {

void beginpower(PlayerRec* player, int32_t action, int16_t value, int32_t duration, int32_t heading)
{
    setaction(player, action, value);
    busy(player);
    player->work[M_TIMER] = duration;
    player->work[M_HEADING] = heading & 0xFFF;
    // The old rating goes into the work words, so the words must survive until runpower or the
    // interrupt restores it.
    player->work[M_SAVED] = raiserating(player->ratings.breaktackle, 12);
}

int16_t runpower(PlayerRec* player)
{
    player->work[M_TIMER] -= ticks();
    if (player->work[M_TIMER] < 0) {
        // Restores the saved value outright, so the capped raise leaves no trace.
        player->ratings.breaktackle = uint8_t(player->work[M_SAVED]);
        setaction(player, ACT_RUN);
        release(player);
        return 1;
    }
    uint16_t h = uint16_t(player->work[M_HEADING]);
    ASSIGN_move(player, MOVE_RUN, h, h, SPEED_FULL);
    return 0;
}

// After the field is mirrored: the same move, turned half a turn (its rating change stays applied once).
int16_t turnaround(PlayerRec* player)
{
    player->work[M_HEADING] = (player->work[M_HEADING] + 2048) & 0xFFF;
    return 0;
}

}  // namespace

int16_t ASSIGNO_powerstart(PlayerRec* player)
{
    // Ratings of 128 and 128 give 256 / 32 + 20 = 28 ticks.
    int32_t duration = (player->ratings.breaktackle + player->ratings.strength) / 32 + 20;
    beginpower(player, ACT_POWER, -1, duration, player->queue[0].param[0] * 16);
    return 0;
}

int16_t ASSIGNO_powertick(PlayerRec* player) { return runpower(player); }

int16_t ASSIGNO_straightarmstart(PlayerRec* player)
{
    int side = player->queue[0].param[0];
    // Lower scores mean more crowding. The three octants on each side of his facing are added up;
    // side 2 is chosen when the clockwise sum is lower, and a tie gives side 1.
    if (side == 0) {
        OpenSpaceMap map;
        ASSIGNO_openspace(player, &map);
        int32_t f = octantof(player->facing);
        int32_t clockwise = 0, counter = 0;
        for (int i = 1; i <= 3; i++) {
            clockwise += map.score[(f + i) & 7];
            counter += map.score[(f - i) & 7];
        }
        side = clockwise < counter ? 2 : 1;
    }
    // The duration is worked out from the break-tackle rating before beginpower raises it.
    beginpower(player, ACT_STIFFARM, int16_t(side != 1), player->ratings.breaktackle / 16 + 20,
               player->facing);
    return 0;
}

int16_t ASSIGNO_straightarmtick(PlayerRec* player) { return runpower(player); }

// Another step may take over at once; the break-tackle rating goes back first.
int16_t ASSIGNO_straightarminterrupt(PlayerRec* player)
{
    player->ratings.breaktackle = uint8_t(player->work[M_SAVED]);
    release(player);
    return 1;
}
int16_t ASSIGNO_moverestart(PlayerRec* player) { return turnaround(player); }

// ---------------------------------------------------------------------------------------------
// Goal-line dive (41)

int16_t ASSIGNO_goallinestart(PlayerRec* player)
{
    setaction(player, ACT_GOALLINEDIVE);
    busy(player);
    // An upper limit in ticks, in case he never gets far enough for the position test to end the
    // dive.
    player->work[M_TIMER] = 60;
    return 0;
}

int16_t ASSIGNO_goallinetick(PlayerRec* player)
{
    ObjRecord* body = player->body;
    // Without friction in the air he keeps his speed through the leap; it applies again as soon as
    // he is down.
    if (body->pos[2] > 0)
        body->flags &= ~OBJF_FRICTION;
    else
        body->flags |= OBJF_FRICTION;
    player->work[M_TIMER] -= ticks();
    if (player->work[M_TIMER] > 0 && body->pos[1] <= 55 * YARD)
        return 0;
    // The step can end while he is still in the air, so friction has to be switched back on here.
    body->flags |= OBJF_FRICTION;
    release(player);
    if (!PLAYER_moving(player))
        setaction(player, ACT_STAND);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Juke (57)

int16_t ASSIGNO_jukestart(PlayerRec* player)
{
    if (!iscarrier(player))
        return 1;
    int32_t b = runningheading(player);
    if (!usercontrolled(player) && b >= 1024 && b <= 3072) {
        // Running backward: jink from where he faces, or from straight across when he faces back too.
        b = player->facing & 0xFFF;
        if (b > 1024 && b < 3072)
            b = 3072;
    }
    int32_t a = player->queue[0].param[0] * 16;
    int32_t x = posx(player);
    // A threat within half a turn clockwise of his heading sends the first step that way. Past
    // 22.5 yards the sideline decides instead: the first step goes toward it, so that the cut
    // leads back infield.
    bool right = (((a - b) & 0xFFF) <= 2048 && x >= -(22 * YARD + YARD / 2)) || x > 22 * YARD + YARD / 2;
    // For b = 0 and a = 300 the first step is at 273, about 24 degrees, and the cut at 273 - 682 =
    // -409, stored as 3687, about 36 degrees to the other side.
    int32_t first = right ? b + 273 : b - 273;
    int32_t cut = right ? first - 682 : first + 682;
    setaction(player, ACT_JUKE, int16_t(right ? 1 : 0));
    busy(player);
    player->work[M_HEADING] = first & 0xFFF;
    // In this step M_SAVED holds the heading to face and M_SIDE the heading of the cut, not a
    // rating and a side as in other moves.
    player->work[M_SAVED] = b & 0xFFF;
    player->work[M_SIDE] = cut & 0xFFF;
    player->work[M_TIMER] = 7;
    player->work[M_PHASE] = 0;
    return 0;
}

int16_t ASSIGNO_juketick(PlayerRec* player)
{
    // He may lose the ball in the middle of the move, so the flags have to be given back on this
    // way out too.
    if (!iscarrier(player)) {
        release(player);
        return 1;
    }
    uint16_t b = uint16_t(player->work[M_SAVED]);
    uint16_t cut = uint16_t(player->work[M_SIDE]);
    player->work[M_TIMER] -= ticks();
    if (player->work[M_PHASE] == 0) {
        if (player->work[M_TIMER] > 0) {
            ASSIGN_move(player, MOVE_TURNRUN, uint16_t(player->work[M_HEADING]), b, SPEED_FULL);
            return 0;
        }
        int32_t s = speedof(player);
        // The cut redirects his speed at once. Agility above 152 keeps all of it, while others
        // lose a third.
        setvelocity(player, cut, player->ratings.agility > 152 ? s : s * 2 / 3);
        player->work[M_PHASE] = 1;
        player->work[M_TIMER] = 30;
    }
    // Reached in the same update as the cut above, so no update passes without a movement order.
    if (player->work[M_TIMER] > 0) {
        ASSIGN_move(player, MOVE_TURNRUN, cut, b, SPEED_FULL);
        return 0;
    }
    // He faced his old heading throughout the juke, so his facing is brought round to the cut
    // before the run takes over.
    player->facing = cut;
    release(player);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Speed burst (58)

int16_t ASSIGNO_burststart(PlayerRec* player)
{
    FieldRatings& r = player->ratings;
    int32_t amount = CODE_isactive(68) ? 512 : arcademode ? 144 : 80;
    setaction(player, ACT_BURST);
    busy(player);
    // Has to come before the raise below, or the burst would lengthen itself. Speed and
    // acceleration of 128 each give 16 ticks.
    player->work[M_TIMER] = (r.speed + r.acceleration) / 16;
    player->work[M_HEADING] = player->queue[0].param[0] * 16;
    player->work[M_AMOUNT] = amount;
    r.speed = int16_t(std::clamp<int32_t>(r.speed + amount, INT16_MIN, INT16_MAX));
    return 0;
}

int16_t ASSIGNO_bursttick(PlayerRec* player)
{
    player->work[M_TIMER] -= ticks();
    if (player->work[M_TIMER] < 0) {
        FieldRatings& r = player->ratings;
        // Takes off the amount added rather than restoring a saved rating, so any other change to
        // his speed during the burst remains.
        r.speed = int16_t(std::max(r.speed - player->work[M_AMOUNT], RATING_FLOOR));
        player->work[M_AMOUNT] = 0;
        setaction(player, ACT_RUN);
        release(player);
        return 1;
    }
    uint16_t h = uint16_t(player->work[M_HEADING]);
    ASSIGN_move(player, MOVE_RUN, h, h, SPEED_FULL);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Plant and cut (59)

int16_t ASSIGNO_plantcutstart(PlayerRec* player)
{
    int32_t heading = player->queue[0].param[0] * 16;
    int side = player->queue[0].param[1];
    // A second parameter of 255 asks for the side to be worked out: 1 when the heading lies
    // clockwise of his facing.
    if (side == 255)
        side = ((heading - player->facing) & 0xFFF) < 2048 ? 1 : 0;
    setaction(player, ACT_PLANT, int16_t(side ? 1 : 0));
    busy(player);
    player->work[M_HEADING] = heading & 0xFFF;
    player->work[M_TIMER] = 12;
    player->work[M_PHASE] = 0;
    return 0;
}

int16_t ASSIGNO_plantcuttick(PlayerRec* player)
{
    ObjRecord* body = player->body;
    // Brakes once per elapsed tick, so the result does not depend on the frame rate, and stops
    // when the 12 ticks are used up even in a long frame. After all 12 about 7 percent of his
    // speed is left. The loop reads the timer before it is reduced below.
    for (int32_t t = 0; t < ticks() && player->work[M_TIMER] - t > 0; t++) {
        body->vel[0] = int32_t(int64_t(body->vel[0]) * 4 / 5);
        body->vel[1] = int32_t(int64_t(body->vel[1]) * 4 / 5);
    }
    player->work[M_TIMER] -= ticks();
    // The phase stays set once the animation has raised its flag, so he goes on turning after the
    // flag is gone.
    if (body->flags & OBJF_ANIMFLAG(0))
        player->work[M_PHASE] = 1;
    // The animation ends the step, not the timer, which only limits the braking.
    if (!actionplaying(player)) {
        release(player);
        return 1;
    }
    if (player->work[M_PHASE])
        turntoward(player, player->work[M_HEADING], 55 * ticks());
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Fall (60)

int16_t ASSIGNO_fallstart(PlayerRec* player)
{
    setaction(player, ACT_STUMBLEDOWN, 0);
    busy(player);
    player->body->vel[0] /= 8;
    player->body->vel[1] /= 8;
    // Low enough that this hit meter would set off neither a spin, which needs more than 15, nor
    // another stumble, which needs more than 19.
    player->hitmeter = 10;
    return 0;
}

int16_t ASSIGNO_falltick(PlayerRec* player)
{
    // He has to be on the ground and the animation over before he is given the lying step.
    if (player->body->pos[2] > 0 || actionplaying(player))
        return 0;
    player->body->flags |= BODY_GETUP;
    ASSIGN_give(player, ASSIGN_cmd(STEP_LIE));
    return 1;
}
