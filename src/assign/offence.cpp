/*
 * Chooses who blocks whom on the offence and prepares the run hole, pass protection and route cuts
 * from the loaded play. ASSIGNO_update is called over and over but re-plans only when its
 * countdown runs out: it sets a focus point, rates the defenders by threat around it and gives
 * each in turn the free blocker with the best ASSIGNO_blockscore. The result is the blocker's
 * engagedwith pointer, which the next re-plan reads back, so a good pairing tends to last.
 * ASSIGNO_updateblocks runs the bouts that have begun, and blockers in a bout are left out of the
 * planning.
 */
#include "assign/offence.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "assign/assign.h"
#include "assign/defence.h"
#include "assign/fieldgeometry.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "match/playscripts.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/matchsnap.h"
#include "match/physics.h"
#include "match/playcallservices.h"
#include "match/player.h"
#include "match/snapshot.h"
#include "match/state.h"

OffencePlayState offencestate;
OffencePlayData offencedata;
int32_t offencefocus[2];

namespace {

// Holes 0 to 9 are real, so "no hole" needs a value of its own; a comparison below it means a hole
// is already chosen.
constexpr int32_t HOLENONE = 10;

using fieldgeo::folded;

// A player without a body reads as standing at 0, so callers leave out bodiless players before
// they trust the position.
int32_t posx(const PlayerRec* p) { return p->body ? p->body->pos[0] : 0; }
int32_t posy(const PlayerRec* p) { return p->body ? p->body->pos[1] : 0; }

bool pastline() { return (PlayFlags & PLAYFLAG_CROSSEDLINE) != 0; }
bool passplay() { return (PlayFlags & PLAYFLAG_NAMEDRECEIVERS) != 0; }
bool kickplay() { return (PlayFlags & PLAYFLAG_KICKPLAY) != 0; }
bool kickoff() { return gamestate.down == DOWN_KICKOFF; }

using fieldgeo::lying;

int formationpos(const PlayerRec* p) { return p->formationpos; }
int poscode(const PlayerRec* p) { return p->ratings.position & 0x3F; }

// Marks a pass blocker whom ASSIGNO_setpassprotection tied to one rusher. Until the line is
// crossed the re-plan leaves that pairing in place even when it finds him no block.
bool fixedprotection(const PlayerRec* p) { return ASSIGN_current(p) == 27 && p->queue[0].param[0] == 1; }

// Rates how urgently a defender needs blocking; -1 takes him out of the plan. It reads the
// distance and angle already stored in the entry and sets movingaway there, which
// ASSIGNO_blockscore uses later.
int32_t threatof(PlayerRec* d, DefenderEntry& e)
{
    if (d->engaged != 0)
        return -1;
    int32_t x = posx(d), y = posy(d);
    if (passplay() && !pastline() && (y > ball.spoty + YARD || std::abs(x - ball.spotx) > 12 * YARD))
        return -1;
    if (kickplay() && !kickoff() && y > ball.spoty + 2 * YARD)
        return -1;
    // A defender more than 15 yards behind the ball, on the offence's own side, or one on the
    // ground is not worth a blocker.
    int32_t bally = BALL_body() ? BALL_body()->pos[1] : ball.spoty;
    if (y - bally < -15 * YARD || lying(d))
        return -1;
    // Nearness counts in half-yard bands, or two-yard bands while the defence-step flag is set. At
    // 5 yards the half-yard band is 10 and the threat 70; from band 50 on it is a flat 5.
    int32_t b = e.distance / ((PlayFlags & PLAYFLAG_DEFENCESTEP) ? 2 * YARD : YARD / 2);
    int32_t threat = b >= 50 ? 5 : 80 - b;
    if (passplay()) {
        // On a pass, width adds threat: a defender 8 yards to the side of the spot gains 2.
        threat += std::abs(x - ball.spotx) / (4 * YARD);
    } else if (e.angle >= 1139 && e.angle <= 2958) {
        // The angle runs from the focus to the defender, so this range is everything more than
        // about 100 degrees off downfield. A threat of 70 falls to 5 here, which ASSIGNO_update
        // passes over.
        threat /= 12;
    } else if (e.angle >= 797 && e.angle <= 3299) {
        // Between about 70 and 100 degrees off downfield he is level with the focus and keeps a
        // sixth: 70 becomes 11.
        threat /= 6;
    }
    if (PLAYER_moving(d)) {
        int32_t heading = fieldgeo::heading(d->body->vel[0], d->body->vel[1]);
        // His velocity points within about 70 degrees of the line from the focus to him, so he is
        // leaving the play.
        if (folded(heading - e.angle) <= 796) {
            e.movingaway = 1;
            threat = threat * 5 / 6;
        }
    }
    uint8_t step = ASSIGN_current(d);
    if (step == 6 || step == 26)
        threat /= 3;
    return threat;
}

// A stable exchange sort by key, smallest first (or largest first).
template <typename T, typename Key>
void exchangesort(T* list, int n, Key key, bool largestfirst)
{
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 0; i + 1 < n; i++) {
            // The comparisons are strict: swapping equal keys would lose the slot order between
            // ties and keep the loop running forever.
            bool out = largestfirst ? key(list[i]) < key(list[i + 1]) : key(list[i]) > key(list[i + 1]);
            if (out) {
                std::swap(list[i], list[i + 1]);
                swapped = true;
            }
        }
    }
}

}  // namespace

void ASSIGNO_registerstate()
{
    std::memset(&offencedata, 0, sizeof(offencedata));
    // Zero would mean the hole far outside right, so the cleared block needs "none" written in by
    // hand.
    offencedata.hole = HOLENONE;
    std::memset(&offencestate, 0, sizeof(offencestate));
    SNAP_addregion(matchsnapdesc[0], &offencedata, sizeof(offencedata), nullptr);
    SNAP_addregion(matchsnapdesc[0], &offencestate, sizeof(offencestate), nullptr);
}

void ASSIGNO_resetall()
{
    for (int side = 0; side < MATCH_SIDES; side++)
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
            PlayerRec* p = PLAYER_get(side, slot);
            if (!p)
                continue;
            p->engagedwith = nullptr;
            p->engagetimer = 0;
            p->engaged = 0;
            p->knockback = 0;
            p->idlecounter = 0x7000;
        }
    // With the countdown at 0, the first update that has ticks to count takes it below zero and
    // plans at once.
    offencestate.replan = 0;
    offencestate.sincesnap = 0;
    offencestate.pressure = 145;
    offencestate.throwvalues[0] = offencestate.throwvalues[1] = offencestate.throwvalues[2] = -1;
}

void ASSIGNO_updateblocks()
{
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* p = PLAYER_get(offenceside, slot);
        if (p && p->engagedwith && p->engagetimer != 0)
            ASSIGNO_blockcontest(p);
    }
}

// Scores one pairing from 0 (impossible) to 100 (already partners). Hard exclusions come first,
// then a base score from distance and position, then cuts for poor angles. The blocker's
// engagedwith is borrowed during the call and put back before it returns.
int32_t ASSIGNO_blockscore(const BlockerEntry& blocker, const DefenderEntry& defender)
{
    PlayerRec* b = blocker.player;
    PlayerRec* d = defender.player;
    int32_t dx = posx(b) - posx(d), dy = posy(b) - posy(d);
    int32_t adx = std::abs(dx);
    int32_t e = fieldgeo::heading(dx, dy);
    // The defender's angle is measured from the focus, so half a turn more gives the heading from
    // him back to the focus.
    int32_t toP = (defender.angle + 2048) & 4095;
    int32_t v[2] = {dx, dy};
    int32_t dist = PHYS_veclen(v);
    if (lying(d))
        return 0;
    if ((!pastline() || kickoff()) && !blocker.mayreachback && defender.movingaway && posy(d) + YARD < posy(b))
        return 0;
    // A blocker who already has a partner scores only against that man. At 100 he beats the 95 of
    // a blocker who can merely engage, which keeps pairs from flickering between re-plans.
    if (fixedprotection(b) || b->engagedwith)
        return b->engagedwith == d ? 100 : 0;
    // ASSIGNO_canengage takes only the blocker, so the defender is set as his partner for the
    // question. Null is the right value to restore, since blockers with a partner have returned
    // above.
    b->engagedwith = d;
    bool engage = ASSIGNO_canengage(b);
    b->engagedwith = nullptr;
    if (engage)
        return 95;
    if ((passplay() || kickplay()) && !pastline()) {
        int fp = formationpos(d);
        if (fp >= 10 && fp <= 12) {
            if (adx > 6 * YARD)
                return 0;
        } else if (posy(d) > ball.spoty ? adx > 3 * YARD : adx > 5 * YARD) {
            return 0;
        }
        if (kickplay() && !kickoff() && adx > 2 * YARD)
            return 0;
    }
    // Distance in eighths of a yard, capped at 88, which is 11 yards. At 2 yards A is 16 and the
    // base score 72.
    int32_t A = dist / (YARD / 8);
    if (kickoff() && adx > YARD / 4)
        A /= 2;
    A = std::min(A, 88);
    int32_t score = 88 - A;
    int fb = formationpos(b);
    bool lineman = fb >= 5 && fb <= 9;
    if (!passplay() && !pastline()) {
        // On a run at 2 yards (A = 16) a lineman scores 80 against a man nearly straight ahead and
        // 64 against one further aside; anyone else scores 56.
        score = !lineman ? 72 - A : adx < YARD * 85 / 100 ? 96 - A : 80 - A;
    } else if (passplay()) {
        // On a pass a base of 72 stays whole for the other linemen, drops to 36 for position 7 and
        // to 24 for players outside the line.
        if (fb == 7)
            score /= 2;
        else if (!lineman)
            score /= 3;
    }
    bool receiver = poscode(b) == POS_WR;
    if (receiver) {
        if (adx > 4 * YARD)
            return 0;
        // The score is already fixed; this only opens the angle limit below to its full 910 for a
        // receiver at any distance.
        A = 88;
    }
    bool L = ASSIGNO_linemanangle(b, d);
    // 0 when the blocker stands exactly between the defender and the focus, 2048 when he is
    // directly behind the defender.
    int32_t F = folded(e - toP);
    if (!passplay()) {
        if (dist <= YARD * 7 / 2) {
            // Past 3.5 yards the allowed angle grows with distance: A = 28 gives 424, about 37
            // degrees, and from A = 60 (7.5 yards) it stays at 910, about 80 degrees.
            if (F > 910 && !L)
                return 0;
        } else if (F > std::min(910, A * 16384 / 1080)) {
            return 0;
        }
    } else if (defender.distance > 3 * YARD && F > 682) {
        if (F > 1023)
            return 0;
        score /= 2;
    }
    // The defender is nearer to the focus than the blocker is to him, so the blocker would come
    // too late; only a receiver may still try, at half score.
    if (dist > defender.distance + YARD / 8) {
        if (!receiver)
            return 0;
        score /= 2;
    }
    if (!L) {
        // 0 when the blocker is straight on the offence's side of the defender. Beyond about 125
        // degrees he would be blocking from behind and the pairing is refused.
        int32_t G = folded(2047 - e);
        if (G > 1422)
            return 0;
        if (G > 910)
            score /= 4;
    }
    // The blocker is on the far side of the focus from the defender, so he would have to come
    // across the play.
    if (folded(blocker.angle - toP) < 910)
        score /= 2;
    return std::clamp(score, 0, 100);
}

void ASSIGNO_update()
{
    int32_t t = frameticks;
    offencestate.sincesnap = int16_t(offencestate.sincesnap + t);
    offencestate.pressure = uint8_t(std::max(10, offencestate.pressure - t));
    offencestate.replan = int16_t(offencestate.replan - t);
    if (offencestate.replan >= 0)
        return;
    // With one tick per call the countdown runs 4, 3, 2, 1, 0, -1, so a plan is made every sixth
    // tick.
    offencestate.replan = 5;

    PlayerRec* carrier = gamestate.ballcarrier;
    bool designed = (PlayFlags & PLAYFLAG_READORDER) && !pastline();
    int32_t ballx = BALL_body() ? BALL_body()->pos[0] : ball.spotx;
    int32_t P[2];
    if (designed) {
        P[0] = offencedata.holex;
        P[1] = ball.spoty - 5 * YARD;
    } else if (carrier && carrier->body) {
        P[0] = carrier->body->pos[0];
        P[1] = carrier->body->pos[1];
        // The focus leads a carrier by 30 times his velocity so blocks form where he is going. A
        // passer still behind the line is protected where he stands.
        if (!(passplay() && !pastline())) {
            P[0] += 30 * carrier->body->vel[0];
            P[1] += 30 * carrier->body->vel[1];
        }
    } else if (ball.targetx != BALL_NOTARGET) {
        P[0] = ball.targetx;
        P[1] = ball.targety;
    } else {
        P[0] = ballx;
        P[1] = BALL_body() ? BALL_body()->pos[1] : ball.spoty;
    }
    offencefocus[0] = P[0];
    offencefocus[1] = P[1];
    int32_t refx = designed ? offencedata.holex : ballx;

    BlockerEntry blockers[MATCH_SIDEPLAYERS];
    int nb = 0;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* p = PLAYER_get(offenceside, slot);
        uint8_t step = p ? ASSIGN_current(p) : 0;
        if (!p || !p->body || (step != 17 && step != 27 && step != 47) || p->engagetimer != 0)
            continue;
        BlockerEntry& b = blockers[nb++];
        b.player = p;
        b.lateral = std::abs(posx(p) - refx);
        b.distance = PLAYER_approxdist(posx(p) - P[0], posy(p) - P[1]);
        b.angle = uint16_t(fieldgeo::heading(posx(p) - P[0], posy(p) - P[1]));
        b.mayreachback = !(step == 27 && !pastline());
    }
    // Blockers nearest the reference x come first, and as a later one must score strictly higher,
    // they win ties.
    exchangesort(blockers, nb, [](const BlockerEntry& b) { return b.lateral; }, false);

    DefenderEntry defenders[MATCH_SIDEPLAYERS];
    int nd = 0;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* p = PLAYER_get(defenceside, slot);
        if (!p || !p->body)
            continue;
        DefenderEntry& d = defenders[nd++];
        d = DefenderEntry{p, -1, PLAYER_approxdist(posx(p) - P[0], posy(p) - P[1]),
                          uint16_t(fieldgeo::heading(posx(p) - P[0], posy(p) - P[1])), 0};
        // Distance and angle have to be in the entry before this call, because the threat is
        // worked out from them.
        d.threat = threatof(p, d);
    }
    exchangesort(defenders, nd, [](const DefenderEntry& d) { return d.threat; }, true);

    for (int i = 0; i < nd && nb > 0; i++) {
        DefenderEntry& d = defenders[i];
        if (d.threat <= 5)
            continue;
        int best = -1;
        // Starting at 1 with a strict comparison means a pairing needs at least 2 points.
        int32_t bestscore = 1;
        for (int k = 0; k < nb; k++) {
            int32_t score = ASSIGNO_blockscore(blockers[k], d);
            if (score > bestscore) {
                best = k;
                bestscore = score;
            }
        }
        if (best < 0)
            continue;
        blockers[best].player->engagedwith = d.player;
        // Marks the defender as taken, so the search for leftover blockers below does not give him
        // out twice.
        d.threat = -1;
        std::copy(blockers + best + 1, blockers + nb, blockers + best);
        nb--;
    }
    // Blockers without a pairing lose their old partner. Once the line is crossed, one less than 3
    // yards ahead of the carrier may take an untaken defender within 6 yards who is farther from
    // the focus than he is, however low the threat.
    for (int k = 0; k < nb; k++) {
        PlayerRec* b = blockers[k].player;
        if (!pastline()) {
            if (!fixedprotection(b))
                b->engagedwith = nullptr;
            continue;
        }
        b->engagedwith = nullptr;
        if (!carrier || !carrier->body || posy(b) >= posy(carrier) + 3 * YARD)
            continue;
        for (int i = 0; i < nd; i++) {
            DefenderEntry& d = defenders[i];
            if (d.threat >= 0 && d.distance > blockers[k].distance &&
                PLAYER_approxdist(posx(d.player) - posx(b), posy(d.player) - posy(b)) <= 6 * YARD) {
                b->engagedwith = d.player;
                d.threat = -1;
                break;
            }
        }
    }
}

void ASSIGNO_preparereads()
{
    ASSIGND_rankbydistance();
    uint8_t c = 0;
    // Picks the first defender in this ordering who is neither the first nor the last slot; he
    // moves from the middle of the key list to near its end.
    for (uint8_t s : offencedata.second)
        if (s != offencedata.firstslot && s != offencedata.lastslot) {
            c = s;
            break;
        }
    int n = 0;
    for (int i = 8; i >= 0; i--)
        if (offencedata.middle[i] != c)
            offencedata.keylist[n++] = offencedata.middle[i];
    offencedata.keylist[n++] = offencedata.firstslot;
    offencedata.keylist[n++] = c;
    // If c was among the middle nine, 8 + 2 entries leave room for the last slot. If not, 9 + 2
    // already fill the 11 places and it must be left out.
    if (n < 11)
        offencedata.keylist[n++] = offencedata.lastslot;

    offencestate.surge = 0;
    if (PLAY_anyassign(offenceside, 11)) {
        int type = PCALL_playtype();
        if (type != 1 && type != 2) {
            bool user = PlayFlags & PLAYFLAG_USEROFFENCE;
            bool late = ball.spoty > 40 * YARD || gamestate.down == 4;
            // A computer offence fires out more often than a user's, and both less often beyond
            // the 40-yard mark or on fourth down.
            int chance = late ? (user ? 25 : 45) : (user ? 40 : 65);
            uint32_t r = RAND_range(0, 100, "snap surge");
            offencestate.surge = int16_t(r < uint32_t(chance) ? 1 : 0);
        }
    } else if (!passplay() && !kickplay()) {
        offencestate.surge = 2;
    }
}

// Derives the hole from where the runner's queued legs take him sideways. A hole already chosen is
// kept, so the value must be back at none before another play can get its own.
void ASSIGNO_setrunhole()
{
    uint32_t size;
    const uint8_t* play = PLAY_current(offenceside, &size);
    if (!play || size < 4 || ((play[2] | play[3] << 8) & 0x6000) != 0x4000 || offencedata.hole < HOLENONE)
        return;
    PlayerRec* qb = PLAYER_get(offenceside, 0);
    int back = -1;
    for (int i = 0; qb && i < ASSIGN_QUEUESIZE && qb->queue[i].code != 0; i++)
        if (qb->queue[i].code == 11) {
            back = qb->queue[i].param[0] & 0x7F;
            break;
        }
    PlayerRec* runner = back >= 0 ? PLAYER_get(offenceside, back) : nullptr;
    if (!runner || !runner->body) {
        offencedata.hole = 0;
    } else {
        int32_t x = runner->body->pos[0];
        for (int i = 0; i < ASSIGN_QUEUESIZE && runner->queue[i].code != 0; i++) {
            const AssignmentCommand& leg = runner->queue[i];
            if (leg.code != 10 && leg.code != 16)
                continue;
            int32_t v[2];
            PHYS_polartovec(leg.param[1] * 32, v, leg.param[0] * (YARD / 4));
            // Only the sideways part of each leg counts; its length is in quarter yards and its
            // heading in 128ths of a turn.
            x += v[0];
        }
        int32_t n = (std::abs(x - ball.spotx) + YARD / 2) / YARD;
        int hole;
        if (x <= ball.spotx) {
            // Left holes are odd and right ones even: 4 yards left gives hole 5, 4 yards right
            // gives hole 4. Too far left stops at 9, too far right becomes 0.
            hole = std::min(n % 2 ? n : n + 1, 9);
        } else {
            hole = n == 0 ? 2 : n % 2 ? n + 1 : n;
            if (hole >= 9)
                hole = 0;
        }
        offencedata.hole = uint8_t(hole);
    }
    ASSIGNO_setholex();
}

void ASSIGNO_setholex()
{
    // A stored hole past the table counts as none.
    if (offencedata.hole > HOLENONE)
        offencedata.hole = HOLENONE;
    int h = offencedata.hole;
    if (h == HOLENONE)
        return;
    // Holes lie 1.5 yards apart: hole 3 is two steps, 3 yards, left of the spot and hole 4 is 3
    // yards right.
    int32_t step = YARD * 3 / 2;
    if (h == 0)
        offencedata.holex = ball.spotx + 15 * YARD;
    else if (h % 2)
        offencedata.holex = ball.spotx - (h + 1) / 2 * step;
    else
        offencedata.holex = ball.spotx + h / 2 * step;
}

void ASSIGNO_mirrorhole()
{
    // Odd holes lie left of the spot and the next even one is their mirror on the right; hole 0 (far
    // outside right) and none have no mirror in the table.
    int h = offencedata.hole;
    // Hole 9 stays as well, since the number after it is the value for none.
    if (h < 1 || h > 8)
        return;
    offencedata.hole = uint8_t(h % 2 ? h + 1 : h - 1);
    ASSIGNO_setholex();
}

// Ties linemen to the rushers in front of them before the re-plan takes over. Up to five front
// defenders are collected in slot order, and a fifth place not needed by them may go to a close
// backer.
void ASSIGNO_setpassprotection()
{
    if (!passplay())
        return;
    PlayerRec* rushers[5] = {};
    int linemen = 0;
    bool backerinfifth = false;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS && linemen < 5; slot++) {
        PlayerRec* d = PLAYER_get(defenceside, slot);
        if (!d || !d->body)
            continue;
        int fp = formationpos(d);
        int32_t lateral = std::abs(posx(d) - ball.spotx);
        int32_t depth = std::abs(posy(d) - ball.spoty);
        if (fp >= 10 && fp <= 12 && lateral <= 7 * YARD && depth <= 2 * YARD) {
            rushers[linemen++] = d;
            if (linemen == 5)
                backerinfifth = false;
        } else if (fp >= 13 && fp <= 16 && lateral <= 5 * YARD && depth <= 7 * YARD) {
            PlayerRec* there = rushers[4];
            if (!there) {
                rushers[4] = d;
                // A later backer replaces the one held only if he is nearer both sideways and in
                // depth.
                backerinfifth = true;
            } else if (backerinfifth && lateral < std::abs(posx(there) - ball.spotx) &&
                       depth < std::abs(posy(there) - ball.spoty)) {
                rushers[4] = d;
            }
        }
    }
    // The line chooses from the middle outwards, so position 7 gets first call on a rusher two men
    // could reach.
    static constexpr int ORDER[5] = {7, 6, 8, 5, 9};
    PlayerRec* line[5] = {};
    for (int j = 0; j < 5; j++)
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
            PlayerRec* p = PLAYER_get(offenceside, slot);
            if (p && p->body && formationpos(p) == ORDER[j] && ASSIGN_current(p) == 27) {
                line[j] = p;
                p->queue[0].param[1] = 0;
                break;
            }
        }
    bool taken[5] = {};
    for (int j = 0; j < 5; j++) {
        if (!line[j])
            continue;
        int32_t reach = j >= 3 ? YARD * 255 / 100 : YARD * 85 / 100;
        for (int r = 0; r < 5; r++) {
            if (!rushers[r] || taken[r])
                continue;
            // The fifth rusher may be a backer, so the inner three may reach 1.5 yards for him
            // instead of 0.85; the outer two already reach 2.55.
            int32_t limit = r == 4 ? std::max(reach, YARD * 3 / 2) : reach;
            if (std::abs(posx(rushers[r]) - posx(line[j])) <= limit) {
                line[j]->engagedwith = rushers[r];
                line[j]->queue[0].param[0] = 1;
                taken[r] = true;
                break;
            }
        }
    }
    // A back's run block on a pass play is pass protection.
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* p = PLAYER_get(offenceside, slot);
        if (!p || (poscode(p) != POS_HB && poscode(p) != POS_FB))
            continue;
        // The first parameter is 0, so the back is not tied to one man and the re-plan may pair
        // him freely.
        for (int i = 0; i < ASSIGN_QUEUESIZE && p->queue[i].code != 0; i++)
            if (p->queue[i].code == 17)
                p->queue[i] = ASSIGN_cmd(27, 0, 1);
    }
}

// Puts a cut step (59) before the last leg of a read receiver's route when that leg turns by about
// a right angle. Hot routes are applied first so that the changed queue is the one examined.
void ASSIGNO_addroutecuts()
{
    if (!passplay())
        return;
    HOTRTE_applyall();
    for (int r = 0; r < 5; r++) {
        PlayerRec* p = PLAYER_get(offenceside, offencedata.readslots[r]);
        if (!p || ASSIGN_current(p) == 27)
            continue;
        // The route: its first leg of code 29, then at least one code-10 leg.
        int first = -1;
        for (int i = 0; i < ASSIGN_QUEUESIZE && p->queue[i].code != 0 && first < 0; i++) {
            uint8_t code = p->queue[i].code;
            if (code == 10 || code == 16 || code == 29)
                first = i;
        }
        if (first < 0 || p->queue[first].code != 29 || first + 1 >= ASSIGN_QUEUESIZE || p->queue[first + 1].code != 10)
            continue;
        int last = first + 1;
        while (last + 1 < ASSIGN_QUEUESIZE && p->queue[last + 1].code == 10)
            last++;
        int32_t points[ASSIGN_QUEUESIZE + 1][2];
        int n = ASSIGNO_routepoints(p, points, ASSIGN_QUEUESIZE + 1);
        if (n < 3)
            continue;
        int32_t a[2] = {points[n - 2][0] - points[n - 3][0], points[n - 2][1] - points[n - 3][1]};
        int32_t b[2] = {points[n - 1][0] - points[n - 2][0], points[n - 1][1] - points[n - 2][1]};
        int32_t heading = PHYS_vectoangle(b) & 4095;
        int32_t turn = folded(heading - (PHYS_vectoangle(a) & 4095));
        // 1024 is a right angle; the accepted band runs from about 85 to 95 degrees.
        if (turn < 968 || turn > 1079)
            continue;
        // Works from the back so no step is overwritten before it is copied; in a full queue the
        // last step drops out.
        for (int j = ASSIGN_QUEUESIZE - 1; j > last; j--)
            p->queue[j] = p->queue[j - 1];
        // The 12-bit heading is cut to fit a byte: 1024 is stored as 64.
        p->queue[last] = ASSIGN_cmd(59, uint8_t(heading >> 4), 255, 0);
    }
}
