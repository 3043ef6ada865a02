/*
 * Keeps the defence's shared picture of a play and updates it as the ticks pass. The man table is
 * rebuilt before the play, roles and orders are cleared at the snap, and the per-tick update then
 * runs two one-shot re-sorts, the zone-box rebuild and the role assignment, each on its own
 * countdown. Role assignment first ranks the defenders by x, y and distance to the ball; the
 * threat reading later uses those roles and orders. A second group of routines rewrites the
 * parameters of queued alignment steps to hold, release or change the called play. The three
 * globals are registered as snapshot regions, so play state belongs in them.
 */
#include "assign/defence.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "assign/assign.h"
#include "assign/offence.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/playbook.h"
#include "match/playscripts.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/matchsnap.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/snapshot.h"
#include "match/state.h"

DefenceOrders defenceorders;
// ballside holds 10 for the side of negative x and 0 for the other; containroles() and the role
// assignment depend on these two values.
DefenceState defencestate;
ZoneBox zoneboxes[ZONE_BOXES];

namespace {

// Indexed by defender slot. Class 2 (slots 4 to 7) supplies the contain pair, classes 1 and 2
// supply the pursuers, and class 0 (slots 1, 8, 9 and 10) is never picked as one of the three
// pursuers by class.
constexpr uint8_t CLASS[11] = {1, 0, 1, 1, 2, 2, 2, 2, 0, 0, 0};

PlayerRec* defender(int slot) { return PLAYER_get(defenceside, slot); }
PlayerRec* attacker(int slot) { return PLAYER_get(offenceside, slot); }
// A missing record or body reads as 0, so the sorts treat such a figure as standing on the field's
// centre line instead of failing.
int32_t bodyx(const PlayerRec* p) { return p && p->body ? p->body->pos[0] : 0; }
int32_t bodyy(const PlayerRec* p) { return p && p->body ? p->body->pos[1] : 0; }
// Without a ball body the spot stands in for its position, so distances and zone boxes can still
// be computed.
int32_t ballx() { return BALL_body() ? BALL_body()->pos[0] : ball.spotx; }
int32_t bally() { return BALL_body() ? BALL_body()->pos[1] : ball.spoty; }

// Repeated passes of neighbour exchanges, largest key first, until a pass exchanges nothing.
template <typename Key>
void sortlargestfirst(uint8_t* list, int n, Key key)
{
    for (bool swapped = true; swapped;) {
        swapped = false;
        // The strict comparison leaves equal keys in their existing order; exchanging equals would
        // keep swapped true and the loop would not end.
        for (int i = 0; i + 1 < n; i++)
            if (key(list[i]) < key(list[i + 1])) {
                std::swap(list[i], list[i + 1]);
                swapped = true;
            }
    }
}

// Offence slots by body x, largest first.
void sortbyx(uint8_t* slots, int n)
{
    sortlargestfirst(slots, n, [](uint8_t s) { return bodyx(attacker(s)); });
}

// The contain roles of the first and last class-2 defenders of the x order.
void containroles()
{
    // The x order runs from the largest x down, so first is the class-2 defender furthest to the
    // positive side and last the one furthest to the negative side. ROLE_CONTAIN4 goes to the one
    // on the ball's side and ROLE_CONTAIN5 to the other: with ballside 10, last gets
    // ROLE_CONTAIN4.
    int first = -1, last = -1;
    for (uint8_t s : defenceorders.xorder)
        if (s < 11 && CLASS[s] == 2) {
            if (first < 0)
                first = s;
            last = s;
        }
    if (first < 0)
        return;
    bool left = defencestate.ballside == 10;
    defencestate.roles[first] = left ? ROLE_CONTAIN5 : ROLE_CONTAIN4;
    defencestate.roles[last] = left ? ROLE_CONTAIN4 : ROLE_CONTAIN5;
}

// Hands out the roles for the current situation: a kick play, a carrier with defenders still
// beyond him, a carrier past nearly all of them, or no carrier. The countdown must fall below zero
// first, so after a reset to 10 with one tick per call the work is done on the 11th call.
void reevaluate(int32_t t)
{
    for (int i = 0; i < 5; i++)
        defencestate.marks[i] = uint8_t(i + 1);
    defencestate.reevaluate = int16_t(defencestate.reevaluate - t);
    if (defencestate.reevaluate >= 0)
        return;
    defencestate.reevaluate = 10;
    uint8_t* roles = defencestate.roles;
    PlayerRec* carrier = gamestate.ballcarrier;
    // Must come before the branches, since containroles() and the code below read all three
    // orders.
    ASSIGND_rankbydistance();
    if (defencestate.kickflag) {
        std::memset(roles, 0, 11);
        defencestate.ballside = ballx() < 0 ? 10 : 0;
        bool kickoff = gamestate.down == DOWN_KICKOFF;
        for (int s = 0; s < 11; s++) {
            PlayerRec* d = defender(s);
            if (!d)
                continue;
            // With a carrier, a defender keeps his lane while he is more than 20 yards beyond him
            // in y. Without one, a kickoff gives everybody a lane, and other kicks need a known
            // ball target to measure from.
            if (carrier ? bodyy(d) > bodyy(carrier) + 20 * YARD
                        : kickoff || (ball.targetx != BALL_NOTARGET && bodyy(d) > ball.targety + 20 * YARD))
                roles[s] = ROLE_LANE;
        }
        // The kicker is stored as side x 11 + slot, so 14 means side 1, slot 3. The test for a
        // negative value has to precede the division and remainder.
        int kicker = defenceorders.kicker;
        if (kickoff && kicker >= 0 && kicker / 11 == defenceside && roles[kicker % 11] == ROLE_LANE)
            roles[kicker % 11] = ROLE_HOLDBACK;
        return;
    }
    if (carrier && carrier->body) {
        // True while the third deepest defender is still beyond the ball, that is, while at least
        // three defenders are.
        if (bally() < bodyy(defender(defenceorders.yorder[2]))) {
            int32_t cx = bodyx(carrier);
            // Within 3 yards of the spot on either side the previous ballside stands, so small
            // sideways moves do not swap the contain roles.
            if (cx > ball.spotx + 3 * YARD)
                defencestate.ballside = 0;
            else if (cx < ball.spotx - 3 * YARD)
                defencestate.ballside = 10;
            std::memset(roles, 0, 11);
            containroles();
            // Nearest first, skipping the contain pair, class 0 and a second class-1 defender. Two
            // class-2 slots remain after the contain roles, so the three pursuers are those two
            // and the nearest of class 1. With 4 and 7 containing and the order 2, 5, 0, 6, slot 2
            // gets ROLE_PURSUE1, 5 ROLE_PURSUE2, 0 is passed over and 6 gets ROLE_PURSUE3.
            int chosen = 0;
            bool classone = false;
            for (uint8_t s : defenceorders.distorder) {
                if (chosen == 3)
                    break;
                if (s >= 11 || roles[s] || CLASS[s] == 0 || (CLASS[s] == 1 && classone))
                    continue;
                classone |= CLASS[s] == 1;
                roles[s] = uint8_t(ROLE_PURSUE1 + chosen++);
            }
            for (int s = 0; s < 11; s++)
                if (CLASS[s] != 0 && !roles[s])
                    roles[s] = ROLE_CHASE;
            for (int i = 10; i >= 0; i--) {
                uint8_t s = defenceorders.distorder[i];
                if (s < 11 && CLASS[s] == 0)
                    roles[s] = ROLE_CONTAIN4;
            }
        } else {
            // The later writes win here: the y order fills the roles, the three nearest to the
            // ball override that, and the two deepest end with ROLE_NONE even when they are also
            // among the nearest. No clearing is needed because the y order covers all eleven
            // slots.
            defencestate.reevaluate = 30;
            // Positions 3 to 11 of the y order, counting from 1.
            for (int i = 2; i < 11; i++)
                roles[defenceorders.yorder[i] % 11] = ROLE_HOLDBACK;
            roles[defenceorders.distorder[0] % 11] = ROLE_PURSUE1;
            roles[defenceorders.distorder[1] % 11] = ROLE_PURSUE1;
            roles[defenceorders.distorder[2] % 11] = ROLE_TRAIL;
            roles[defenceorders.yorder[0] % 11] = ROLE_NONE;
            roles[defenceorders.yorder[1] % 11] = ROLE_NONE;
        }
        return;
    }
    // With nobody carrying the ball, its sideways velocity decides the side.
    defencestate.ballside = BALL_body() && BALL_body()->vel[0] < 0 ? 10 : 0;
    std::memset(roles, 0, 11);
    containroles();
    for (int s = 0; s < 11; s++)
        if (CLASS[s] == 1 && !roles[s])
            roles[s] = ROLE_CHASE;
}

// The man-coverage table re-sorted 40 ticks into the play.
void resortman()
{
    // Entries 2 to 4 are sorted by default. A code 25 step with bit 0x08 on entry 2 or 4 keeps
    // that entry out of the sort, so it retains its receiver; with both kept out, only entry 3 is
    // left and nothing moves.
    int start = 2, end = 4;
    for (int s = 0; s < 11; s++) {
        PlayerRec* d = defender(s);
        for (int i = 0; d && i < ASSIGN_QUEUESIZE && d->queue[i].code != 0; i++)
            if (d->queue[i].code == 25 && (d->queue[i].param[1] & 0x08)) {
                if (d->queue[i].param[0] == 2)
                    start = 3;
                else if (d->queue[i].param[0] == 4)
                    end = 3;
                break;
            }
    }
    // The old table shows which entries changed receiver, so steps on unchanged entries are left
    // alone.
    uint8_t before[6];
    std::memcpy(before, defenceorders.man, sizeof(before));
    if (end >= start)
        sortbyx(defenceorders.man + start, end - start + 1);
    for (int entry = 2; entry <= 4; entry++) {
        if (defenceorders.man[entry] == before[entry])
            continue;
        // Only a current step is re-pointed: a queued one reads the table when it starts.
        for (int s = 0; s < 11; s++) {
            PlayerRec* d = defender(s);
            if (d && d->queue[0].code == 25 && d->queue[0].param[0] == entry)
                d->work[MANWORK_COVERED] = defenceorders.man[entry];
        }
    }
}

}  // namespace

void ASSIGND_registerstate()
{
    std::memset(&defenceorders, 0, sizeof(defenceorders));
    // Zero would name side 0, slot 0, so "none" has to be set after the clearing.
    defenceorders.kicker = -1;
    defenceorders.returner = -1;
    // The orders are re-sorted from their contents: they start as the slots in order.
    for (uint8_t i = 0; i < 11; i++)
        defenceorders.xorder[i] = defenceorders.yorder[i] = defenceorders.distorder[i] = i;
    std::memset(&defencestate, 0, sizeof(defencestate));
    std::memset(zoneboxes, 0, sizeof(zoneboxes));
    SNAP_addregion(matchsnapdesc[0], &defenceorders, sizeof(defenceorders), nullptr);
    SNAP_addregion(matchsnapdesc[0], &defencestate, sizeof(defencestate), ASSIGND_difference);
    SNAP_addregion(matchsnapdesc[0], zoneboxes, sizeof(zoneboxes), nullptr);
}

// Restarts both timers and pairs the man table by receiver x. With fullsort at 1, entries 1 to 5
// are refilled and sorted; otherwise only entries 2 to 4 are, from offence slots 3 to 5, and
// entries 1 and 5 keep what they held.
void ASSIGND_resetplay()
{
    defencestate.timer40 = 0;
    defencestate.timer150 = 0;
    uint8_t* man = defenceorders.man;
    // A stored entry outside 1..5 is no man.
    if (defenceorders.fullsort == 1) {
        for (int e = 1; e <= 5; e++)
            man[e] = uint8_t(e);
        sortbyx(man + 1, 5);
    } else {
        man[2] = 3;
        man[3] = 4;
        man[4] = 5;
        sortbyx(man + 2, 3);
    }
    std::memcpy(defencestate.mancopy, man + 1, 5);
}

// The flags and ballside are set before the closing update, which may already assign roles from
// them. The distance order is not reset because each ranking rebuilds it from nothing, while the x
// and y orders are sorted in place.
void ASSIGND_snapreset()
{
    std::memset(defencestate.roles, 0, sizeof(defencestate.roles));
    for (uint8_t i = 0; i < 11; i++)
        defenceorders.xorder[i] = defenceorders.yorder[i] = i;
    defencestate.reevaluate = 0;
    defencestate.kickflag = (PlayFlags & PLAYFLAG_KICKPLAY) ? 1 : 0;
    defencestate.ballside = ball.spotx <= 0 ? 10 : 0;
    // The bias is added to the ticks a defender waits in ASSIGND_readthreat() before he recognises
    // a runner, so a larger value means a later reaction.
    defencestate.readbias = uint8_t((PlayFlags & PLAYFLAG_USEROFFENCE) ? RAND_range(0, 6, "read bias")
                                                                       : 4 + RAND_range(0, 10, "read bias"));
    ASSIGND_update();
}

void ASSIGND_buildzones()
{
    int32_t s = ball.spoty;
    // Inner borders shift by a third of the ball's sideways offset, while the outer borders stay
    // on the sidelines.
    int32_t c = ballx() / 3;
    defencestate.zonecountdown = 12;
    for (int b = 0; b <= 8; b++) {
        zoneboxes[b].yhigh = 60 * YARD;
        zoneboxes[b].ylow = s + 7 * YARD;
    }
    int box = 0;
    // Boxes 0 and 1 split the width in halves, 2 to 4 in thirds and 5 to 8 in quarters. Neighbours
    // overlap by 4 yards: with the ball at x 0, box 0 runs from -25 to 2 yards and box 1 from -2
    // to 25.
    for (int n = 2; n <= 4; n++) {
        int32_t w = 50 * YARD / n;
        for (int j = 0; j < n; j++, box++) {
            zoneboxes[box].xlow = j == 0 ? -25 * YARD : c + j * w - 27 * YARD;
            zoneboxes[box].xhigh = j == n - 1 ? 25 * YARD : c + (j + 1) * w - 23 * YARD;
        }
    }
    // With the spot at 20 yards these boxes reach from 14.5 to 28; from a spot of 45 yards on, the
    // far edge is fixed at 56.
    for (int b : {9, 10}) {
        zoneboxes[b].yhigh = s >= 45 * YARD ? 56 * YARD : s + 8 * YARD;
        zoneboxes[b].ylow = s - YARD * 11 / 2;
    }
    for (int b : {11, 12}) {
        zoneboxes[b].yhigh = s >= 42 * YARD ? 57 * YARD : s + 12 * YARD;
        zoneboxes[b].ylow = s - 7 * YARD;
    }
    // With the ball at x 0 the left boxes end at -8 yards and the right ones begin at 8, leaving
    // the middle 16 yards to neither.
    for (int b : {9, 11}) {
        zoneboxes[b].xlow = -25 * YARD;
        zoneboxes[b].xhigh = c - 8 * YARD;
        zoneboxes[b + 1].xlow = c + 8 * YARD;
        zoneboxes[b + 1].xhigh = 25 * YARD;
    }
}

// Advances the timers by the frame's ticks. Roles are not re-evaluated in a call that re-sorted a
// man list or rebuilt the zones, and the role countdown does not move in that call either.
void ASSIGND_update()
{
    int32_t t = frameticks;
    bool fired = false;
    if (defencestate.timer40 < 40) {
        // The clamp makes the equality test below reliable: 38 plus 4 ticks gives 40, not 42. Once
        // at 40 the outer test fails, so the re-sort happens once per reset.
        defencestate.timer40 = int16_t(std::min<int32_t>(40, defencestate.timer40 + t));
        if (defencestate.timer40 == 40) {
            resortman();
            fired = true;
        }
    }
    if (defencestate.timer150 < 150) {
        defencestate.timer150 = int16_t(std::min<int32_t>(150, defencestate.timer150 + t));
        if (defencestate.timer150 == 150) {
            // Four entries only: the fifth, copied from man[5], keeps its place.
            sortbyx(defencestate.mancopy, 4);
            fired = true;
        }
    }
    defencestate.zonecountdown = int16_t(defencestate.zonecountdown - t);
    if (defencestate.zonecountdown < 0) {
        ASSIGND_buildzones();
        return;
    }
    if (!fired)
        reevaluate(t);
}

void ASSIGND_rankbydistance()
{
    sortlargestfirst(defenceorders.xorder, 11, [](uint8_t s) { return bodyx(defender(s)); });
    sortlargestfirst(defenceorders.yorder, 11, [](uint8_t s) { return bodyy(defender(s)); });
    // Distance with its low 4 bits replaced by the slot: near-equal distances put the lower slot first.
    uint32_t keys[11];
    for (uint32_t s = 0; s < 11; s++) {
        PlayerRec* d = defender(int(s));
        // A missing defender gets a huge distance and so ranks last.
        uint32_t dist = d ? uint32_t(PLAYER_approxdist(bodyx(d) - ballx(), bodyy(d) - bally())) : 0x7FFFFFF0u;
        // Distances 1005 for slot 3 and 1000 for slot 7 both round down to 992, giving keys 995
        // and 999, so slot 3 comes first. The slot in the low bits also makes every key unique.
        keys[s] = (dist & ~15u) | s;
    }
    std::sort(keys, keys + 11);
    for (int i = 0; i < 11; i++)
        defenceorders.distorder[i] = uint8_t(keys[i] & 15);
    // offencedata receives copies of the fresh orders, the x order split into first, middle nine
    // and last, so this has to follow the sorts.
    offencedata.firstslot = defenceorders.xorder[0];
    std::memcpy(offencedata.middle, defenceorders.xorder + 1, 9);
    offencedata.lastslot = defenceorders.xorder[10];
    std::memcpy(offencedata.second, defenceorders.distorder, 11);
}

void ASSIGND_setstep30(int slot, int b)
{
    PlayerRec* d = defender(slot);
    for (int i = 0; d && i < ASSIGN_QUEUESIZE && d->queue[i].code != 0; i++) {
        AssignmentCommand& step = d->queue[i];
        if (step.code != STEP_ALIGN)
            continue;
        // A step whose first parameter is 2 is converted only when b is 1, and its second
        // parameter then becomes 0xFF. Other alignment steps just take the value that matches the
        // current hold.
        if (step.param[0] == 2) {
            if (b != 1)
                continue;
            step.param[1] = 0xFF;
        }
        step.param[0] = defenceorders.hold == 1 ? 0 : 1;
    }
}

static const uint8_t* defenceslot()
{
    const TeamRecord* team = TEAM_data(defenceside);
    return team ? PLAYBK_slotforteam(defenceside, uint32_t(team->playslot)) : nullptr;
}

// The low three bits of the play's flags choose which slots have their alignment steps rewritten.
// Kinds 1 and 2 share a list, and a missing play or other kind changes nothing.
void ASSIGND_setupcoverage()
{
    static constexpr uint8_t WIDE[] = {1, 9, 2, 3, 10, 8, 0, 5, 6};
    static constexpr uint8_t NICKEL[] = {1, 9, 6, 5, 10, 8, 0};
    static constexpr uint8_t DIME[] = {1, 9, 10, 8};
    const uint8_t* slot = defenceslot();
    int kind = slot ? slot[SLOT_FLAGS] & 7 : 0;
    const uint8_t* list = kind == 1 || kind == 2 ? WIDE : kind == 3 ? NICKEL : kind == 4 ? DIME : nullptr;
    int n = kind == 1 || kind == 2 ? 9 : kind == 3 ? 7 : kind == 4 ? 4 : 0;
    for (int i = 0; i < n; i++)
        ASSIGND_setstep30(list[i], 1);
}

// Steps with first parameter 2 are left out, as they are not part of the hold. With skipacting,
// defenders in either of the two stance actions keep their steps unchanged.
static void setheld(uint8_t value, bool skipacting)
{
    for (int s = 0; s < 11; s++) {
        PlayerRec* d = defender(s);
        if (!d || (skipacting && (d->action == ACT_STANCE2 || d->action == ACT_STANCE4)))
            continue;
        for (int i = 0; i < ASSIGN_QUEUESIZE && d->queue[i].code != 0; i++)
            if (d->queue[i].code == STEP_ALIGN && d->queue[i].param[0] != 2)
                d->queue[i].param[0] = value;
    }
}

void ASSIGND_holdstep30()
{
    const uint8_t* slot = defenceslot();
    if (!slot || !(slot[SLOT_FLAGS] & 0x10))
        return;
    // The flag outlasts this call: ASSIGND_setstep30() reads it, so steps rewritten later are held
    // too until the release.
    defenceorders.hold = 1;
    setheld(0, true);
}

void ASSIGND_releasestep30()
{
    defenceorders.hold = 0;
    setheld(1, false);
}

// Keys count from 1 and fall into three variants by (key - 1) % 3. A current key of 5 is variant
// 1, so 2, 0 and then 1 again are tried, taking the first slot in the book whose first byte
// matches the current play's. If none matches, the play stays as it was.
void ASSIGND_nextvariant()
{
    TeamRecord* team = TEAM_data(defenceside);
    const uint8_t* current = defenceslot();
    if (!team || !current || current[SLOT_KEY1] == 0)
        return;
    const int n = 1;   // the defence's book
    uint32_t count = PLAYBK_slotcount(n);
    int i = (current[SLOT_KEY1] - 1) % 3;
    for (int tries = 0; tries < 3; tries++) {
        i = (i + 1) % 3;
        for (uint32_t k = 0; k < count; k++) {
            const uint8_t* slot = PLAYBK_slot(n, k);
            int w = slot ? slot[SLOT_KEY1] : 0;
            if (!slot || slot[0] != current[0] || w == 0 || (w - 1) % 3 != i)
                continue;
            team->playslot = int16_t(k);
            TEAM_setplay(defenceside, int(k), false);
            if (sidestate[defenceside] == 1) {   // the defence has called its play
                // The steps already queued belong to the call, so they are rewritten, and
                // defenders still aligning lose their user-taken flag.
                for (int s = 0; s < 11; s++) {
                    ASSIGND_setstep30(s, 1);
                    PlayerRec* d = defender(s);
                    if (d && ASSIGN_current(d) == STEP_ALIGN)
                        d->flags &= uint16_t(~PLAYERFLAG_USERTAKEN);
                }
            }
            return;
        }
    }
}

bool ASSIGND_allready()
{
    bool practice = EntryModeWord == ENTRYMODE_PRACTICE;
    if (practice && gamestate.editorskip)
        return true;
    for (int s = 0; s < 11; s++) {
        PlayerRec* d = defender(s);
        if (!d)
            continue;
        // Outside practice an inactive or bodyless defender is passed over, so he cannot hold up
        // the rest.
        if (!practice && !(d->body && (d->body->flags & OBJF_ACTIVE)))
            continue;
        if (!(d->flags & PLAYERFLAG_PASTLINE))
            return false;
    }
    return true;
}

void ASSIGND_markpastline(PlayerRec* d)
{
    if (d->flags & PLAYERFLAG_PASTLINE)
        return;
    // A defender without an active body is marked at once; an active one must be more than 5/8
    // yard beyond the spot. The mark stays until ASSIGND_clearflag80() removes it.
    if (!d->body || !(d->body->flags & OBJF_ACTIVE) || d->body->pos[1] > ball.spoty + YARD * 5 / 8)
        d->flags |= PLAYERFLAG_PASTLINE;
}

void ASSIGND_clearflag80()
{
    for (int s = 0; s < 11; s++)
        if (PlayerRec* d = defender(s))
            d->flags &= uint16_t(~PLAYERFLAG_PASTLINE);
}

// Turns what the defender can see of the ball into a code from 0 to 7. The tests run in order of
// priority: ball state without a carrier, then a crossed line, then a carrier other than offence
// slot 0, and last that slot itself. Some results are random, so repeated calls may differ.
int ASSIGND_readthreat(PlayerRec* d)
{
    PlayerRec* carrier = gamestate.ballcarrier;
    int position = d->ratings.position & 0x3F;
    if (!carrier) {
        switch (ball.state) {
        case BALL_PITCH:
            if (PlayFlags & PLAYFLAG_CROSSEDLINE)
                return 7;
            if (PlayFlags & PLAYFLAG_NAMEDRECEIVERS)
                return 2;
            if (position >= POS_LOLB && position <= POS_ROLB) {
                // The wider range for a user's defence makes the same awareness pass less often.
                uint32_t n = (PlayFlags & PLAYFLAG_USERDEFENCE) ? 400 : 300;
                return RAND_range(0, n, "threat read") < d->ratings.awareness ? 4 : 0;
            }
            return 0;
        case BALL_PUNT:
        case BALL_SNAP: return 0;
        case BALL_FORWARDPASS: return 5;
        default: return 7;
        }
    }
    if (PlayFlags & PLAYFLAG_CROSSEDLINE)
        return 7;
    bool quarterback = carrier == attacker(0);
    if (!quarterback) {
        if (PlayFlags & PLAYFLAG_NAMEDRECEIVERS)
            return 2;
        int kind = TEAM_skilllevel(offenceside);
        // The sum is a delay in ticks. Skill level 1 with bias 4 gives 16; ROLE_CHASE makes it 21,
        // so code 6 starts at 22 carrier ticks, while ROLE_CONTAIN5 makes it 46.
        int sum = (kind == 0 ? 15 : kind == 1 ? 12 : kind == 3 ? 0 : 10) + defencestate.readbias;
        uint8_t role = defencestate.roles[d->slot % 11];
        if (role == ROLE_CHASE)
            sum += 5;
        else if (role == ROLE_CONTAIN4)
            sum += 6;
        else if (role == ROLE_CONTAIN5 || defenceorders.yorder[0] == d->slot || defenceorders.yorder[1] == d->slot)
            sum += 30;
        return sum < gamestate.carrierticks ? 6 : 0;
    }
    if (!(PlayFlags & PLAYFLAG_NAMEDRECEIVERS)) {
        int value = gamestate.qbrunvalue;
        // Greater awareness narrows the draw and so raises the chance: awareness 155 with value 5
        // needs a draw below 10 from a range of 0 to 100.
        if (position <= 20 &&
            (gamestate.down == DOWN_TRY || value > 5 ||
             int(RAND_range(0, uint32_t(255 - d->ratings.awareness), "threat read")) < 2 * value))
            return 6;
        if ((position == 14 || position == 15) && offencedata.hole >= 1 && offencedata.hole <= 4 &&
            (RAND_range(0, d->ratings.awareness, "threat read") >= 192 || TEAM_skilllevel(offenceside) == 3))
            return 6;
        if (gamestate.carrierticks > 30)
            return 7;
    }
    int32_t qy = bodyy(carrier);
    if (qy >= ball.spoty - 3 * YARD)
        return carrier->body && carrier->body->vel[1] > 0 ? 3 : 0;
    return std::abs(bodyx(carrier)) > 3 * YARD ? 1 : 0;
}

void ASSIGND_reacttocarrier(PlayerRec* d)
{
    PlayerRec* carrier = gamestate.ballcarrier;
    // Stays true when either body is missing, so the step for a distant carrier is the fallback.
    bool far = true;
    if (carrier && carrier->body && d->body) {
        int32_t v[2] = {carrier->body->pos[0] - d->body->pos[0], carrier->body->pos[1] - d->body->pos[1]};
        far = PHYS_veclen(v) >= YARD * 3 / 2;
    }
    // The 12-bit facing is divided by 16 to fit the byte parameter, so 2048 becomes 128.
    ASSIGN_push(d, ASSIGN_cmd(far ? 58 : 31, uint8_t(d->facing / 16)));
}

int ASSIGND_jamdecision(PlayerRec* d, int covered, int chance, int side)
{
    // A jam is possible only until the update has added its first ticks to the timer.
    if (defencestate.timer40 != 0)
        return 0;
    if (int(RAND_range(0, 100, "jam")) >= chance)
        return 0;
    PlayerRec* man = attacker(covered);
    if (!man)
        return 0;
    auto power = [](const PlayerRec* p) { return p->ratings.acceleration + p->ratings.speed + p->ratings.strength; };
    int diff = std::min(255, power(man) - power(d));
    // Only a stronger receiver can make the defender give up. Awareness 180 and a difference of 64
    // bound the draw at 10 + 4 = 14, which never exceeds 14; a difference of 160 raises the bound
    // to 20.
    if (diff > 0 && RAND_range(0, uint32_t(d->ratings.awareness / 18 + diff / 16), "jam") > 14)
        return 0;
    ASSIGN_push(d, ASSIGN_cmd(64, uint8_t(covered), uint8_t(side)));
    return 1;
}

int32_t ASSIGND_timetoreach(const PlayerRec* player, const int32_t vector[2])
{
    // (length / rate) << 8 is seconds in 16.16; a very low adjusted speed rating still moves a little.
    int32_t length = PLAYER_approxdist(vector[0], vector[1]);
    int32_t rate = std::max(player->ratings.speed * 25 + 22531, 1);
    // The division comes first and drops its remainder, so results move in steps of 256. The
    // 64-bit shift and the cap prevent overflow on long distances.
    return int32_t(std::min<int64_t>(int64_t(length / rate) << 8, INT32_MAX));
}

int32_t ASSIGND_balltimetotarget()
{
    if (ball.targetx == BALL_NOTARGET)
        return 4096;
    const ObjRecord* ballbody = BALL_body();
    int32_t s = ballbody ? PLAYER_approxdist(ballbody->vel[0], ballbody->vel[1]) : 0;
    // A ball slower than this counts as arrived, which also keeps the divisor below at 60 or more.
    if (s < 256)
        return 0;
    int32_t distance = PLAYER_approxdist(ball.targetx - ballx(), ball.targety - bally());
    return int32_t(std::min<int64_t>(int64_t(distance / (s * 60 >> 8)) << 8, INT32_MAX));
}

// Fields are compared one by one, so a field added to DefenceState counts only once it is added
// here. A two-byte field adds 1 however many of its bytes differ.
int32_t ASSIGND_difference(const void* a, const void* b)
{
    const auto* x = static_cast<const DefenceState*>(a);
    const auto* y = static_cast<const DefenceState*>(b);
    int32_t n = 0;
    auto bytes = [&n](const uint8_t* p, const uint8_t* q, int count) {
        for (int i = 0; i < count; i++)
            n += p[i] != q[i];
    };
    bytes(x->roles, y->roles, 11);
    bytes(x->mancopy, y->mancopy, 5);
    bytes(x->marks, y->marks, 5);
    bytes(x->inzone, y->inzone, 5);
    n += x->kickflag != y->kickflag;
    n += x->ballside != y->ballside;
    n += x->readbias != y->readbias;
    n += x->reevaluate != y->reevaluate;
    n += x->timer150 != y->timer150;
    n += x->timer40 != y->timer40;
    n += x->zonecountdown != y->zonecountdown;
    return n;
}

PlayerRec* ASSIGND_playkicker()
{
    int k = defenceorders.kicker;
    return k >= 0 ? PLAYER_get(k / 11, k % 11) : nullptr;
}
