// The snap, the computer quarterback's pass play (reads, pressure, hold, escape, throw-away, pump
// fake) and the throw itself: target, lead, arc, range and accuracy.
#include <algorithm>
#include <cstdlib>

#include "assign/assign.h"
#include "assign/fieldgeometry.h"
#include "assign/offence.h"
#include "assign/steproutines.h"
#include "audio/sound.h"
#include "engine/fixmath.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/gamestats.h"
#include "league/injuries.h"
#include "league/penalties.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/events.h"
#include "match/fieldmarks.h"
#include "match/hits.h"
#include "match/humancontrol.h"
#include "match/lockstep.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "modes/codes.h"
#include "presentation/cameras.h"
#include "presentation/matchsounds.h"
#include "scene/commentary.h"

using namespace fieldgeo;

// ASSIGNO_throw fills in the passer, the receiver and the long-pass mark, while the arc comes from
// ASSIGNO_flighttime. A throw-away or a spike has no receiver and skips ASSIGNO_flighttime, so the
// arc keeps its earlier value then.
PassRecord passrecord;

namespace {

// Step 19's work words.
enum : int { W_DECIDE = 0, W_READCD = 1, W_BLITZ = 2, W_THREAT = 3 };
// Step 14's work words; the arc of the last pass stays in W_ARC of the passer.
enum : int { W_TARGETHEADING = 0, W_RELEASE = 1, W_THROWCOUNT = 2, W_THROWN = 3, W_ARC = 5 };

constexpr uint16_t PLAYERFLAG_PUMPFAKED = 0x400;
constexpr int USET_PASSACCURACY = 21;   // the pass-accuracy slider 0..10
constexpr uint16_t PLAYERFLAG_SCRAMBLE = PLAYERFLAG_BEYONDLINE;
constexpr uint8_t STEP_CARRIERRUN = 9, STEP_THROW = 14, STEP_GOFORBALL = 12, STEP_FAKE = 54;
constexpr uint32_t BODY_RELEASE = BODY_KEYFRAME;   // the throwing action's release event

// Pressure biases per octant.
constexpr int8_t BIAS_READING[8] = {2, 2, 3, -1, -3, -1, 3, 2};
// A bias is added to the open-space score of its octant and the lowest sum becomes the threat. A
// negative entry therefore makes a direction look more dangerous and sends the quarterback the
// opposite way.
constexpr int8_t BIAS_DROPPING[8] = {0, 0, 3, -2, -1, -2, 3, 0};
// The large negative values outweigh ordinary scores: the octants behind him win the comparison,
// so he is driven forward out of danger.
constexpr int8_t BIAS_OWNENDZONE[8] = {4, 2, 3, -55, -60, -55, 3, 2};
constexpr int8_t BIAS_ATLINE[8] = {4, 3, 2, 1, 0, 1, 2, 3};
constexpr int8_t BIAS_RIGHTSIDE[8] = {5, -3, -7, -10, -12, -3, 2, 6};
constexpr int8_t BIAS_LEFTSIDE[8] = {5, 6, 2, -3, -12, -10, -7, -3};

// The coverage-read zones in yards from the spot: x from, x to, y from, y to beyond the line.
struct ReadZone {
    int8_t x0, x1, y0, y1;
    // Added once for each zone the route may touch, so a route across two zones gains 4.
    int8_t weight;
};
// Used once three defenders in step 43 have a zone parameter of 2 to 4.
constexpr ReadZone TEMPLATE_A[4] = {{16, 46, 12, 24, 2}, {-46, -16, 12, 24, 2}, {7, 9, 12, 24, 2}, {-9, -7, 12, 24, 2}};
// Used once two defenders in step 43 have a zone parameter of 0 or 1.
constexpr ReadZone TEMPLATE_B[4] = {{16, 46, 12, 24, 2}, {-46, -16, 12, 24, 2}, {-7, 7, 15, 21, 2}, {-10, 10, 4, 9, 2}};

int32_t ticks() { return frameticks; }
bool passplay() { return (PlayFlags & PLAYFLAG_NAMEDRECEIVERS) != 0; }
bool pastline() { return (PlayFlags & PLAYFLAG_CROSSEDLINE) != 0; }
bool leftHanded(const PlayerRec* p) { return p->ratings.handedness == 0; }

// The offence's player of a read-slot byte; null for a slot past the table or an absent body.
PlayerRec* readplayer(uint8_t slot)
{
    if (slot >= MATCH_SIDEPLAYERS)
        return nullptr;
    PlayerRec* p = PLAYER_get(offenceside, slot);
    return p && p->body ? p : nullptr;
}

// Gives the step in place of the current one. From a start routine the result is what the start
// returns: 0 when the new step runs, 1 when it waits behind the current one.
int16_t become(PlayerRec* p, AssignmentCommand cmd) { return ASSIGN_give(p, cmd); }

// Inputs within 32 bits are safe from overflow: each square is at most 2^62, so the sum fits the
// unsigned 64-bit word. The root is rounded down.
int64_t length64(int64_t x, int64_t y)
{
    // Integer square root of a 64-bit sum of squares.
    uint64_t s = uint64_t(x * x) + uint64_t(y * y);
    uint64_t r = 0;
    // Each pass settles one bit of the root, from the top down, 32 passes in all. For 3 and 4 the
    // sum is 25: the step at 16 leaves s 9 and r 16, the step at 4 only halves r to 8, and the
    // step at 1 gives r 5.
    for (uint64_t bit = uint64_t(1) << 62; bit; bit >>= 2) {
        if (s >= r + bit) {
            s -= r + bit;
            r = (r >> 1) + bit;
        } else {
            r >>= 1;
        }
    }
    return int64_t(r);
}

// GAME_logevent takes no arguments and works from the shared event record, so the record must be
// filled before the call.
void logballevent(uint8_t op, PlayerRec* player)
{
    int32_t b[3];
    BALL_position(b);
    PlayEvent& event = gamestate.event;
    event.op = op;
    event.player = player;
    event.x = int16_t(GAME_sixteenths(b[0]));
    event.y = int16_t(GAME_sixteenths(b[1]));
    GAME_logevent();
}

// The read weights as the quarterback picks from them: the stored weight plus the adjustment,
// clamped to 0..15; a read slot past the table or an inactive receiver reads 0.
void pickweights(uint8_t out[5])
{
    for (int j = 0; j < 5; j++) {
        PlayerRec* r = readplayer(offencedata.readslots[j]);
        // The adjustment from ASSIGNO_readcoverage can keep a worn-down read in play: a stored 0
        // with an adjustment of 2 still gives 2.
        int32_t w = offencedata.readweights[j] + offencestate.readadjust[j];
        out[j] = (r && (r->body->flags & OBJF_ACTIVE)) ? uint8_t(std::clamp(w, 0, 15)) : 0;
    }
}

// The clamp keeps loops over the reads inside the five-entry tables even if the play data holds a
// larger count.
int readcount() { return std::clamp<int>(offencedata.readcount, 0, 5); }

// The working values of one decision. readpressure fills them and hold may redirect the threat;
// only the threat outlives the decision, in W_THREAT.
struct Decision {
    OpenSpaceMap map;
    int8_t bias[8];
    // Starts at 96 near the line and at 0, -20 or -100 behind it, then loses 20 for each octant
    // scoring below -4. The lower it is, the sooner decide throws regardless of the coverage.
    int32_t B;          // lane bias
    // The lowest sum of score and bias over the octants, so more negative means more pressure; 0
    // when nothing threatens.
    int32_t P;          // pressure
    int32_t threat;     // -1 none
};

// Steps 1 to 3 of a decision: the open-space map, the pressure table and the threatened octant.
void readpressure(PlayerRec* qb, Decision& d)
{
    ASSIGNO_openspace(qb, &d.map);
    d.threat = -1;
    d.P = 0;
    d.B = 0;
    std::fill(d.bias, d.bias + 8, 0);
    int32_t x = qb->body->pos[0], y = qb->body->pos[1];
    const int8_t* table = nullptr;
    // Within a yard of the line of scrimmage the pressure is worked out even with nobody near, and
    // the corrections for depth and sideline are skipped.
    if (std::abs(y - ball.spoty) <= YARD) {
        d.B = 96;
        table = BIAS_ATLINE;
    } else {
        int32_t sum = 0;
        for (int16_t s : d.map.score)
            sum += s;
        // Too little crowding to react to: the threat stays -1, the pressure and lane bias stay 0,
        // and he holds his ground.
        if (sum > -8)
            return;
        // The count is still 0 or more while he drops back, and goes below 0 once he may read his
        // receivers.
        table = qb->work[W_READCD] < 0 ? BIAS_READING : BIAS_DROPPING;
        if (y < -52 * YARD) {
            d.B = -20;
            table = BIAS_OWNENDZONE;
        }
        if (y < -58 * YARD)
            d.B = -100;
        // This test comes last, so near a sideline and still moving towards it the sideline table
        // replaces even the own-end-zone one, while the lane bias set above stays.
        if (x > 20 * YARD && qb->body->vel[0] > 0)
            table = BIAS_RIGHTSIDE;
        else if (x < -20 * YARD && qb->body->vel[0] < 0)
            table = BIAS_LEFTSIDE;
    }
    std::copy(table, table + 8, d.bias);
    if (table != BIAS_ATLINE) {
        // More than 13 yards behind the spot the three rear octants count as more threatening,
        // which pushes him back up towards the line.
        if (ball.spoty - y > 13 * YARD) {
            d.bias[4] = int8_t(d.bias[4] - 7);
            d.bias[3] = int8_t(d.bias[3] - 5);
            d.bias[5] = int8_t(d.bias[5] - 5);
        }
        // Far to one side of the spot the forward octants count as less threatening, so he is less
        // readily turned back.
        if (std::abs(x - ball.spotx) > 8 * YARD) {
            d.bias[0] = int8_t(d.bias[0] + 3);
            d.bias[1] = int8_t(d.bias[1] + 5);
            d.bias[7] = int8_t(d.bias[7] + 5);
        }
    }
    d.P = 255;
    // Scores are 0 or below, so some octant beats the starting 255 and a threat is set. The
    // comparison is strict and runs downwards, so equal sums go to the higher octant.
    for (int o = 7; o >= 0; o--) {
        // This looks at the raw score without the bias. Three octants at -5 take 60 off, so 96 at
        // the line becomes 36.
        if (d.map.score[o] < -4)
            d.B -= 20;
        int32_t s = d.map.score[o] + d.bias[o];
        if (s < d.P) {
            d.P = s;
            d.threat = o;
        }
    }
}

struct Coverage {
    // i counts defenders within 3 yards of the read. j counts those near him or near where he will
    // be, and k the tight ones, where one defender may count twice.
    int32_t i, j, k;
};

// The defenders in coverage around the read R.
Coverage countcoverage(PlayerRec* R)
{
    Coverage c{0, 0, 0};
    int32_t b[3];
    BALL_position(b);
    ObjRecord* rb = R->body;
    // The look-ahead in ticks grows with the distance from the ball to the read, as a rough flight
    // time.
    int32_t w = GAME_sixteenths(PLAYER_approxdist(b[0] - rb->pos[0], b[1] - rb->pos[1])) / 8;
    // Where the read will be if he keeps his velocity for w ticks; the angles and distances below
    // are taken from here as well as from where he stands.
    int32_t Q[2] = {int32_t(rb->pos[0] + int64_t(w) * rb->vel[0]), int32_t(rb->pos[1] + int64_t(w) * rb->vel[1])};
    int32_t A = heading(b[0] - Q[0], b[1] - Q[1]);
    int32_t qball = PLAYER_approxdist(b[0] - Q[0], b[1] - Q[1]);
    int32_t cc = 0;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* d = PLAYER_get(defenceside, slot);
        if (!d || !d->body)
            continue;
        // Man coverage and the zone steps 43 to 45: a defender in any of them covers.
        uint8_t step = ASSIGN_current(d);
        if (step != 25 && step != 43 && step != 44 && step != 45)
            continue;
        int32_t dx = d->body->pos[0], dy = d->body->pos[1];
        int32_t N = between(R, d);
        if (N < 3 * YARD)
            c.i++;
        // A defender nearer the line than a short read, and within about 25 degrees of the path
        // from the read back to the ball, stands in the throwing lane and counts as three times
        // closer.
        if (rb->pos[1] - ball.spoty < 12 * YARD && dy < rb->pos[1] &&
            folded(headingto(d, b[0], b[1]) - A) < 284)
            N /= 3;
        // A defender more than 60 degrees off the way the read faces counts as twice as far; the
        // next test doubles again if he is not on the ball's side. One 4 yards away who meets both
        // but not the lane test counts as 16 yards, outside both limits below, though he is
        // already in i.
        if (folded(heading(dx - rb->pos[0], dy - rb->pos[1]) - R->facing) > 682)
            N = int32_t(std::min<int64_t>(int64_t(N) * 2, INT32_MAX));
        if (folded(heading(dx - Q[0], dy - Q[1]) - A) > 568)
            N = int32_t(std::min<int64_t>(int64_t(N) * 2, INT32_MAX));
        if (N < 5 * YARD)
            c.k++;
        if (N < YARD * 17 / 2)
            c.j++;
        int32_t U = PLAYER_approxdist(dx - Q[0], dy - Q[1]);
        // The allowance grows with the length of the throw: at 32 yards it adds 2, so 8 yards
        // counts as near the spot and 4 yards as tight.
        if (U < qball / 16 + 6 * YARD)
            cc++;
        if (U < qball / 16 + 2 * YARD)
            c.k++;
    }
    // A read heading past these limits lengthwise or across has little room, so each limit counts
    // like one more defender.
    if (std::abs(Q[1]) > 50 * YARD)
        cc++;
    if (std::abs(Q[0]) > 25 * YARD)
        cc++;
    // Both counts look at the same defenders, so the larger is taken rather than the sum.
    c.j = std::max(c.j, cc);
    return c;
}

void throwto(PlayerRec* qb, PlayerRec* R, int32_t P)
{
    PLAYER_reducerating(qb, 20);
    // The last parameter lets ASSIGNO_throwstart pick a throw on the move for a computer passer;
    // below that pressure he stops and sets his feet.
    become(qb, ASSIGN_cmd(STEP_THROW, R->slot, 0, P < -13 ? 1 : 0));
}

// Hold the ball: the escape, the throw-away, the read weights and the pump fake.
void hold(PlayerRec* qb, Decision& d, int pick, const Coverage& c, int32_t S)
{
    // The more defenders cover the read, the longer he waits for the next decision.
    qb->work[W_DECIDE] += c.i + c.j + c.k;
    if (d.P < -10 && int32_t(RAND_range(0, 255, RAND_HERE)) < qb->ratings.awareness && S < -39 &&
        (d.threat < 3 || d.threat > 5) && (qb->flags & PLAYERFLAG_SCRAMBLE)) {
        // The throw-away replaces the read; the weights and the pump-fake draw below still follow.
        become(qb, ASSIGN_cmd(STEP_THROW, THROW_AWAY, 0, 0));
    }
    // runfromthreat runs directly opposite the threat. This block looks for a better way out and,
    // if it finds one, stores the octant opposite to it as the threat.
    if (d.threat >= 0 && d.P < -3) {
        int t = d.threat;
        int esc;
        // This deep in his own end he gets no sideways choice, only the octant straight away from
        // the threat.
        if (qb->body->pos[1] < -50 * YARD) {
            esc = t + 4;
        } else if (t >= 1 && t <= 3) {
            // Prefers the octant two round from the threat unless it is over 6 worse than the next
            // one. With the threat at 2, octant 0 scoring -9 against octant 7 scoring -2 loses,
            // since -9 is below -8, and he goes to 7.
            esc = d.map.score[(t + 6) & 7] >= d.map.score[(t + 5) & 7] - 6 ? t + 6 : t + 5;
        } else if (t >= 4) {
            esc = d.map.score[(t + 2) & 7] >= d.map.score[(t + 3) & 7] - 6 ? t + 2 : t + 3;
        } else {
            esc = ball.spotx < qb->body->pos[0] ? 3 : 5;
        }
        esc &= 7;
        // The way out is taken only if it is nearly empty. For octant 0 the stored threat becomes
        // 4, which runfromthreat turns back into heading 0.
        if (d.bias[esc] + d.map.score[esc] >= -1)
            d.threat = (esc + 4) & 7;
    }
    qb->work[W_THREAT] = d.threat;
    if (pick >= 0) {
        // The refused read loses ground by how well he is covered: counts of 1, 2 and 1 take 7
        // off, so 10 becomes 3. The stored weights change, so later decisions see it.
        int32_t lower = c.i + c.j + c.k + 3;
        for (int j = 0; j < 5; j++) {
            uint8_t& w = offencedata.readweights[j];
            if (j == pick)
                w = uint8_t(std::max<int32_t>(w - lower, 0));
            else if (w >= 1 && w <= 125)
                w++;
        }
    }
    int best = 0;
    for (int j = 1; j < 5; j++)
        if (offencedata.readweights[j] > offencedata.readweights[best])
            best = j;
    int n = readcount();
    // The flag limits him to one pump fake for as long as it stays set.
    if (!(qb->flags & PLAYERFLAG_PUMPFAKED) && n > 0) {
        uint32_t r = RAND_range(0, 70, RAND_HERE);
        if (r == 0 && d.P >= -7) {
            // The search above covers all five entries, so the best may lie past the reads this
            // play uses; one is then drawn instead.
            if (best >= n)
                best = int(RAND_range(0, uint32_t(n), RAND_HERE));
            qb->flags |= PLAYERFLAG_PUMPFAKED;
            ASSIGN_push(qb, ASSIGN_cmd(STEP_FAKE, 0, offencedata.readslots[best]));
        }
    }
}

void runfromthreat(PlayerRec* qb)
{
    int32_t t = qb->work[W_THREAT];
    if (t < 0)
        return;
    // An octant is 512 of the 4096 heading units. Threat 1 gives octant 5 and heading 2560.
    uint16_t h = uint16_t(((t + 4) & 7) * 512);
    ASSIGN_move(qb, MOVE_RUN, h, h, SPEED_FULL);
}

// One decision of the computer quarterback (the decision timer ran out).
void decide(PlayerRec* qb)
{
    // Higher awareness means quicker decisions: 200 gives 3, flipped to 0, while 40 gives 0,
    // flipped to 3. The draw keeps the rhythm irregular.
    qb->work[W_DECIDE] = ((qb->ratings.awareness >> 6) ^ 3) + int32_t(RAND_range(0, 3, RAND_HERE));
    Decision d;
    readpressure(qb, d);
    qb->work[W_THREAT] = d.threat;
    // While he drops back a decision only refreshes the threat; it ends here before any receiver
    // is looked at.
    if (qb->work[W_READCD] >= 0) {
        qb->work[W_READCD]--;
        return;
    }
    uint8_t weights[5];
    pickweights(weights);
    int n = readcount();
    // With every weight worn down to 0 the pick comes back to the first read: the quarterback keeps
    // looking at his primary instead of holding the ball until he is sacked. An inactive first read
    // or a play without reads leaves nobody to read: hold, escape, perhaps throw it away.
    PlayerRec* first = n > 0 ? readplayer(offencedata.readslots[0]) : nullptr;
    bool firstactive = first && (first->body->flags & OBJF_ACTIVE);
    // With no reads in the play n is 0 and the test over no weights is true, so that case also
    // ends in hold. The pick of -1 leaves the stored weights alone.
    if (!firstactive && std::all_of(weights, weights + n, [](uint8_t w) { return w == 0; })) {
        hold(qb, d, -1, Coverage{0, 0, 0}, d.B);
        return;
    }
    // The weights must be set before the pick, which takes no arguments and draws from them.
    ASSIGN_setweights(n, weights);
    int pick = ASSIGN_pickweighted();
    PlayerRec* R = readplayer(offencedata.readslots[pick]);
    // Leaving here only gives up this decision: the timer is already reset and the threat stored,
    // so he keeps moving and looks again later. The same goes for the next test, which also passes
    // over a read closer than 8 yards.
    if (!R || !(R->body->flags & OBJF_ACTIVE))
        return;
    // A read who is down (on the ground, his lower catch height 0) is not thrown to.
    if (between(qb, R) < 8 * YARD || (R->body->pos[2] == 0 && R->catchlow == 0))
        return;
    // In serious trouble he throws without looking at the coverage. With a blitz seen this needs a
    // lane bias of -75 or less, without one -95 or less.
    if (qb->work[W_BLITZ] + d.B + 96 <= 1) {
        throwto(qb, R, d.P);
        return;
    }
    Coverage c = countcoverage(R);
    int32_t n50 = int32_t(RAND_range(0, 50, RAND_HERE));
    // Pressure can spoil the read: at -10 a draw below 10 makes him hold. The 0 passed as lane
    // bias rules out a throw-away, which needs less than -39.
    if (n50 < -d.P) {
        c.k = 1;
        hold(qb, d, pick, c, 0);
        return;
    }
    int32_t S = d.B;
    // An open read: nobody tight, at most one defender around and fewer than three within 3 yards.
    if (c.k == 0 && c.j <= 1 && c.i < 3) {
        throwto(qb, R, d.P);
        return;
    }
    if (c.k > 1) {
        hold(qb, d, pick, c, S);
        return;
    }
    int32_t m = int32_t(RAND_range(0, 100, RAND_HERE));
    // What remains is moderate coverage. He forces the ball in only when the lane bias is bad, the
    // coverage not too close and the draw low.
    if (m <= 4 && S < -40 && c.j <= 2 && c.i <= 1)
        throwto(qb, R, d.P);
    else
        hold(qb, d, pick, c, S);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The snap

void ASSIGNO_snap(PlayerRec* receiver)
{
    ObjRecord* b = BALL_body();
    if (!b || !receiver || !receiver->body)
        return;
    // The centre lets go of the ball.
    if (gamestate.ballcarrier)
        BALL_release(BALL_SNAP);
    // The ball moves back first, so that the distance and the flight below start from the new
    // place.
    b->pos[1] -= YARD;
    int32_t v[2] = {receiver->body->pos[0] - b->pos[0], receiver->body->pos[1] - b->pos[1]};
    if (receiver->action == ACT_HOLDKICK)
        v[0] -= YARD * 6 / 10;
    int32_t len = PHYS_veclen(v);
    // From under 2 yards the ball is handed straight over with no flight. The carrier is set
    // first, since the logged event names gamestate.ballcarrier.
    if (len < 2 * YARD) {
        BALL_givecarrier(receiver);
        PLAYER_checkusercontrol(receiver);
        logballevent(EVENT_SNAPRECEIVED, gamestate.ballcarrier);
        return;
    }
    // Flight time in ticks, five sixths of the distance in quarter yards: 5 yards is 20 quarters
    // and gives 16 ticks. The velocities divide by it, so it must not reach 0.
    int32_t f = std::max((len / (YARD / 4)) * 5 / 6, 1);
    // Aims where the receiver will be after f ticks at his present velocity.
    int32_t target[2] = {int32_t(receiver->body->pos[0] + int64_t(f) * receiver->body->vel[0]),
                         int32_t(receiver->body->pos[1] + int64_t(f) * receiver->body->vel[1])};
    ball.state = BALL_SNAP;
    BALL_setactive(true);
    ball.targetx = target[0];
    ball.targety = target[1];
    gamestate.passtarget = nullptr;
    b->pos[2] = YARD * 5 / 16;
    b->vel[0] = int32_t((int64_t(target[0]) - b->pos[0]) / f);
    b->vel[1] = int32_t((int64_t(target[1]) - b->pos[1]) / f);
    // Half of gravity times the flight time brings the ball back to about its starting height on
    // arrival. Snaps of 8 yards or more use two fifths instead and fly flatter.
    int64_t vz = std::abs(v[1]) < 8 * YARD ? int64_t(f) * b->gravity / 2 : int64_t(f) * (b->gravity * 2 / 5);
    b->vel[2] = int32_t(vz + 0x8888);
    ball.flighttime = int16_t(f);
    ball.flightticks = 0;
    BALL_orientflight(204, 0);
    gamestate.snapreceiver = receiver;
    // The receiver's speed is kept as a byte, so it is clamped first rather than wrapping round.
    gamestate.receiverspeed = uint8_t(std::clamp<int32_t>(receiver->ratings.speed, 0, 255));
}

// ---------------------------------------------------------------------------------------------
// The computer quarterback's pass play (19)

int16_t ASSIGNO_passplaystart(PlayerRec* player)
{
    // A computer passer already past the line with the ball has no pass to make and goes straight
    // to the running step.
    if (!usercontrolled(player) && gamestate.ballcarrier == player && player->body->pos[1] > ball.spoty)
        return become(player, ASSIGN_cmd(STEP_CARRIERRUN));
    player->work[W_DECIDE] = 0;
    // Lets three decisions, at 2, 1 and 0, go by as the drop-back before he may read a receiver.
    player->work[W_READCD] = 2;
    player->work[W_BLITZ] = 0;
    player->work[W_THREAT] = -1;
    uint32_t r = RAND_range(0, 100, RAND_HERE);
    if (!usercontrolled(player)) {
        // The remainder keeps a slot byte from the play data inside the side's table.
        PlayerRec* key = PLAYER_get(defenceside, offencedata.second[r < 30 ? 6 : 5] % MATCH_SIDEPLAYERS);
        // A key defender already across the line means a blitz: the drop-back wait is skipped, and
        // the -20 makes decide throw at once sooner.
        if (key && key->body && key->body->pos[1] < ball.spoty) {
            player->work[W_READCD] = -1;
            player->work[W_BLITZ] = -20;
        }
    }
    if (gamestate.ballcarrier == player)
        CAM_setalltype(3);
    ASSIGNO_readcoverage(player);
    return 0;
}

int16_t ASSIGNO_passplay(PlayerRec* player)
{
    // A user throws for himself, so for him this step only waits for the line to be crossed and
    // then changes to the running step.
    if (usercontrolled(player)) {
        if (!pastline() || gamestate.ballcarrier != player)
            return 0;
        ASSIGN_give(player, ASSIGN_cmd(STEP_CARRIERRUN));
        return 1;
    }
    int16_t result;
    if (ASSIGN_prologue(player, &result))
        return result;
    if (gamestate.ballcarrier != player)
        return 0;
    if (ASSIGNO_shouldscramble(player)) {
        ASSIGN_give(player, ASSIGN_cmd(STEP_CARRIERRUN));
        return 1;
    }
    player->work[W_DECIDE] -= ticks();
    // The timer has to fall below 0, so a timer of 0 lasts until the next elapsed tick.
    if (player->work[W_DECIDE] < 0) {
        decide(player);
        // The decision may have put a throw or a fake in place of this step; moving him now would
        // work against it.
        if (ASSIGN_current(player) != 19)
            return 0;
    }
    // Runs between decisions too, from the threat last stored, so he keeps escaping while the
    // timer counts.
    runfromthreat(player);
    return 0;
}

bool ASSIGNO_shouldscramble(PlayerRec* quarterback)
{
    if (pastline())
        return true;
    // Before the line is crossed only a player at formation position 0 who carries the scramble
    // flag may take off.
    if (quarterback->formationpos != 0 || !(quarterback->flags & PLAYERFLAG_SCRAMBLE))
        return false;
    int32_t qx = quarterback->body->pos[0];
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* d = PLAYER_get(defenceside, slot);
        if (!d || !d->body)
            continue;
        int32_t dx = d->body->pos[0];
        // A defender behind the line, on the same half of the field and farther out than the
        // quarterback, closes the outside, so he stays put.
        if (d->body->pos[1] < ball.spoty && (dx > 0) == (qx > 0) && std::abs(dx) > std::abs(qx))
            return false;
    }
    // The draw reaches beyond the top of the awareness scale, so even the best may stay. It is
    // repeated each time the pass step asks.
    return int32_t(RAND_range(0, 350, RAND_HERE)) < quarterback->ratings.awareness;
}

void ASSIGNO_readcoverage(PlayerRec* quarterback)
{
    // Cleared before the tests, so a play that fails them does not keep the adjustments of an
    // earlier one.
    std::fill(offencestate.readadjust, offencestate.readadjust + 5, 0);
    if (!passplay())
        return;
    if (!(int32_t(RAND_range(0, 255, RAND_HERE)) < quarterback->ratings.awareness))
        return;
    if (RAND_range(0, 100, RAND_HERE) > 84)
        return;
    const ReadZone* zones = nullptr;
    int deep = 0, under = 0;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* d = PLAYER_get(defenceside, slot);
        if (!d || ASSIGN_current(d) != 43)
            continue;
        uint8_t v = d->queue[0].param[1];
        // The increment runs only for a matching defender and the template is set when the count
        // hits its mark. If both marks are reached, the later one in slot order decides.
        if (v >= 2 && v <= 4 && ++deep == 3)
            zones = TEMPLATE_A;
        if (v <= 1 && ++under == 2)
            zones = TEMPLATE_B;
    }
    if (!zones)
        return;
    for (int r = 0; r < 5; r++) {
        PlayerRec* p = readplayer(offencedata.readslots[r]);
        if (!p || ASSIGN_current(p) == 27)
            continue;
        int32_t pts[ASSIGN_QUEUESIZE + 1][2];
        int n = ASSIGNO_routepoints(p, pts, ASSIGN_QUEUESIZE + 1);
        if (n == 0)
            continue;
        for (int z = 0; z < 4; z++) {
            const ReadZone& zone = zones[z];
            int32_t x0 = ball.spotx + zone.x0 * YARD, x1 = ball.spotx + zone.x1 * YARD;
            int32_t y0 = ball.spoty + zone.y0 * YARD, y1 = ball.spoty + zone.y1 * YARD;
            // Each flag stays true only if every point of the route lies beyond that edge of the
            // zone.
            bool left = true, right = true, below = true, above = true;
            for (int i = 0; i < n; i++) {
                left &= pts[i][0] < x0;
                right &= pts[i][0] > x1;
                below &= pts[i][1] < y0;
                above &= pts[i][1] > y1;
            }
            // The zone is ruled out only when the whole route lies to one side of it. A route that
            // bends round a corner without entering still counts.
            if (!(left || right || below || above))
                offencestate.readadjust[r] = int16_t(offencestate.readadjust[r] + zone.weight);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The throw

int32_t ASSIGNO_flighttime(PlayerRec* passer, PlayerRec* receiver, const int32_t target[2])
{
    int32_t b[3];
    BALL_position(b);
    // The target is an offset from the ball; P is the same spot on the field.
    int32_t P[2] = {int32_t(int64_t(b[0]) + target[0]), int32_t(int64_t(b[1]) + target[1])};
    int32_t e = headingto(passer, P[0], P[1]);
    int32_t back = heading(passer->body->pos[0] - P[0], passer->body->pos[1] - P[1]);
    // Counts free defenders in the way: within 4 yards of the target and about 20 degrees of the
    // line back to the passer, or within 3 yards of the passer and 15 degrees of the throw.
    int32_t n = 0;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* d = PLAYER_get(defenceside, slot);
        if (!d || !d->body || d->engaged != 0)
            continue;
        int32_t dx = d->body->pos[0], dy = d->body->pos[1];
        int32_t fromqb = between(passer, d);
        if (fromqb > 3 * YARD && PLAYER_approxdist(dx - P[0], dy - P[1]) <= 4 * YARD &&
            folded(heading(dx - P[0], dy - P[1]) - back) <= 227)
            n++;
        else if (fromqb <= 3 * YARD && folded(heading(dx - passer->body->pos[0], dy - passer->body->pos[1]) - e) <= 170)
            n++;
    }
    int32_t l;
    // A target on the receiver's present spot gives no direction to run in, so his facing is used.
    if (target[0] == receiver->body->pos[0] - b[0] && target[1] == receiver->body->pos[1] - b[1])
        l = receiver->facing & 4095;
    else
        l = headingto(receiver, P[0], P[1]);
    int32_t m, o;
    // m is the spread and o the base of the arc. Coming back towards the passer's side gets the
    // widest spread; cutting 45 degrees or more across gets a base of 8 beyond the line and 6
    // before it.
    if (folded(l - 2048) < 1024) {
        m = 3;
        o = 8;
    } else {
        int32_t t = 1024 - folded(l);
        m = 2;
        o = 7;
        if (t < 854 && t <= 512) {
            if (P[1] > ball.spoty) {
                m = 1;
                o = 8;
            } else {
                o = 6;
            }
        }
    }
    // Each defender in the way flattens the pass by one. Base 7, a draw of 1 and two defenders
    // give 6, which is 14 + 10 = 24 ticks of flight, and 2 more at 25 yards.
    int32_t arc = std::clamp(std::max(int32_t(RAND_range(0, uint32_t(m), RAND_HERE)) + o - n, 5), 5, 9);
    passer->work[W_ARC] = arc;
    passrecord.arc = uint8_t(arc);
    int64_t len = length64(target[0], target[1]);
    int32_t flight = arc * 32 / 13 + 10;
    if (len > 15 * YARD)
        flight += int32_t((len - 15 * YARD) / (4 * YARD));
    return flight;
}

// Turns the receiver's present spot into the spot to throw at, as an offset from the ball. The
// returned flight time is worked out for the spot before the lead is added.
int32_t ASSIGNO_leadtarget(PlayerRec* passer, PlayerRec* receiver, int32_t leadheading, int32_t target[2])
{
    int32_t b[3];
    BALL_position(b);
    ObjRecord* rb = receiver->body;
    target[0] = rb->pos[0] - b[0];
    target[1] = rb->pos[1] - b[1];
    OpenSpaceMap map{};
    ASSIGNO_openspace(receiver, &map);
    int32_t flight = ASSIGNO_flighttime(passer, receiver, target);
    int64_t g = length64(rb->vel[0], rb->vel[1]);
    int32_t l, h;
    bool crowd = true;
    if (ASSIGN_current(receiver) == 59) {
        l = (receiver->queue[0].param[0] << 4) & 4095;
        h = 3328;
        // Until the key frame of his action the lead uses two fifths of his speed and ignores the
        // crowd.
        if (!(rb->flags & BODY_KEYFRAME)) {
            g = g * 2 / 5;
            crowd = false;
        }
        int32_t toqb = heading(passer->body->pos[0] - rb->pos[0], passer->body->pos[1] - rb->pos[1]);
        if (folded(l - toqb) > 1024)
            g = g * 2 / 5;
    } else if (leadheading >= 0) {
        l = leadheading & 4095;
        h = 4096;
    } else {
        l = heading(rb->vel[0], rb->vel[1]);
        h = 7424;
    }
    if (crowd) {
        int m = octant(l);
        int32_t lower = 0, upper = 0;
        int lowi = 0, upi = 0;
        // Sums the run's own octant and two more on each side, and notes how far off the most
        // crowded one is. Scores are 0 or below, so a lower sum means more players.
        for (int i = 0; i < 3; i++) {
            int32_t sl = map.score[(m - i) & 7], su = map.score[(m + i) & 7];
            lower += sl;
            upper += su;
            if (sl < map.score[(m - lowi) & 7])
                lowi = i;
            if (su < map.score[(m + upi) & 7])
                upi = i;
        }
        if (lower < -2 || upper < -2) {
            // Away from the more crowded side: the lower headings push the lead up, and back.
            if (lower <= upper)
                l = (l + (lowi == 0 ? 56 : 136 / lowi)) & 4095;
            else
                l = (l - (upi == 0 ? 56 : 136 / upi)) & 4095;
        }
        // Coming back towards his own end, the receiver is led by half the speed, and the
        // deduction beyond the line shrinks to a third.
        if (m >= 3 && m <= 5) {
            g /= 2;
            h /= 3;
        }
    }
    int64_t u = ASSIGNO_leadfactor(flight, g, h, folded(heading(target[0], target[1]) - l), rb->pos[1] > ball.spoty);
    int64_t lead = std::min<int64_t>(length64(target[0], target[1]) * u >> 16, 60 * YARD);
    int32_t v[2];
    PHYS_polartovec(l, v, int32_t(lead));
    target[0] += v[0];
    target[1] += v[1];
    return flight;
}

// The lead as a 16.16 share of the pass's length: it grows with the receiver's speed g (field units
// a tick) and shrinks with the flight; beyond the line the heading weight h and the angle between
// the pass and his run (a receiver running away from the passer keeps the most) take off from it.
int64_t ASSIGNO_leadfactor(int32_t flight, int64_t g, int32_t h, int32_t angle, bool beyondline)
{
    // The speed counts for less as the flight grows: 24 ticks gives 29 times half the speed over
    // 41, 32 ticks gives 21 times over 48.
    int64_t u = (53 - flight) * (g / 2) / ((flight * 55 + 1320) / 64);
    if (beyondline) {
        int32_t turned = folded(folded(angle) + 2048);
        // The half turn above flips the cosine. With h 7424, a run along the pass gives 7424 -
        // 7808 and so adds 384, while a run straight back costs 15232.
        u -= h + (int64_t(7808) * FIX_cos(turned) >> 16);
        // The floor keeps the lead from turning into one behind the receiver.
        u = std::max<int64_t>(u, 16);
    }
    return u;
}

// Gives the heading of the next leg when the receiver is about to turn into it, so that the ball
// is led round the corner; -1 tells ASSIGNO_leadtarget to use his present run.
int32_t ASSIGNO_routelead(PlayerRec* receiver)
{
    if (!receiver || !receiver->body || ASSIGN_current(receiver) != 29 || receiver->queue[1].code != 10 ||
        receiver->queue[2].code == 0)
        return -1;
    // What is left of the current leg and of the step-10 legs that follow it.
    int64_t remaining = int64_t(receiver->work[6]) - distto(receiver, receiver->work[0], receiver->work[1]);
    for (int q = 1; q < ASSIGN_QUEUESIZE && receiver->queue[q].code == 10; q++)
        remaining += int64_t(receiver->queue[q].param[0]) << 18;
    // With 2.5 yards or more still to go the turn is too far off to throw for.
    if (remaining >= YARD * 5 / 2)
        return -1;
    int32_t h = receiver->queue[1].param[1] * 32;
    // After a change of possession, except on a kickoff, the route heading is turned half round.
    if ((PlayFlags & PLAYFLAG_POSSCHANGED) && gamestate.down != DOWN_KICKOFF)
        h += 2048;
    return h & 4095;
}

// Counts a forward pass in one of six zones: 0 to 2 for 10 yards or more past the spot, 3 to 5 for
// shorter ones, each from left to right. Six yards past the spot and 10 yards to the right is 3 +
// 2 = 5.
void ASSIGNO_passstat(int side)
{
    if ((PlayFlags & PLAYFLAG_BACKWARDPASS) || ball.targetx == BALL_NOTARGET)
        return;
    int zone = ball.targety - ball.spoty < 10 * YARD ? 3 : 0;
    int32_t x = ball.targetx, edge = YARD * 35 / 8;
    zone += x > edge ? 2 : x >= -edge ? 1 : 0;
    STAT_incteam(side, zone);
}

// The farthest across a pass is aimed: a yard inside the sideline.
static constexpr int32_t PASS_KEEPIN = 24 * YARD;

// Throws to a slot of the passer's side, away or into the ground. A given lead point is an offset
// from the ball, like T below; without one ASSIGNO_leadtarget works it out.
void ASSIGNO_throw(PlayerRec* passer, int32_t target, const int32_t* leadpoint, int32_t leadheading)
{
    ObjRecord* b = BALL_body();
    if (!b || !passer || !passer->body)
        return;
    PlayerRec* R = nullptr;
    if (target != THROW_SPIKE && target != THROW_AWAY) {
        // A target that names nobody is refused before the ball is released. The passer stays the
        // carrier, which is how release can tell.
        R = target >= 0 && target < MATCH_SIDEPLAYERS ? PLAYER_get(passer->side, target) : nullptr;
        if (!R || !R->body || R == passer)
            return;
    }
    uint8_t controller = passer->controller;
    bool user = (controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER;
    BALL_release(BALL_FORWARDPASS);
    b->pos[2] = std::max(b->pos[2], YARD * 17 / 10);
    int32_t p = passer->ratings.throwpower, a = passer->ratings.throwaccuracy;
    if (arcademode && user) {
        p = std::min(p + p / 20, 255);
        a = std::min(a + a / 20, 255);
    }
    // The inaccuracy handed to BALL_orientflight; it does not move the target. A poor rating
    // widens the draw, and being knocked back adds to it directly.
    int32_t I = int32_t(RAND_range(0, uint32_t(255 - a), RAND_HERE)) + 3 * std::max<int32_t>(passer->knockback, 0);
    passrecord.passer = passer;
    passrecord.longpass = 0;
    int32_t px = passer->body->pos[0], py = passer->body->pos[1];
    // Goes towards the nearer sideline at a fixed speed, with a target 30 yards out, beyond the
    // sideline at 25.
    if (target == THROW_AWAY) {
        int32_t s = px < 0 ? -1 : 1;
        gamestate.passtarget = nullptr;
        passrecord.receiver = nullptr;
        b->vel[0] = s * (YARD / 4);
        b->vel[1] = YARD / 6;
        b->vel[2] = YARD * 3 / 16;
        ball.targetx = s * 30 * YARD;
        ball.targety = py + 20 * YARD;
        BALL_orientflight(204, int16_t(I));
        PEN_spot(passer);
        return;
    }
    if (target == THROW_SPIKE) {
        gamestate.passtarget = nullptr;
        passrecord.receiver = nullptr;
        b->vel[0] = 0;
        b->vel[1] = YARD / 16;
        b->vel[2] = -YARD / 10;
        ball.targetx = px;
        ball.targety = py + 2 * YARD;
        BALL_orientflight(204, int16_t(I));
        return;
    }
    ASSIGN_give(R, ASSIGN_cmd(STEP_GOFORBALL));
    R->knockback = 0;
    passrecord.receiver = R;
    int32_t T[2];
    int32_t flight;
    if (leadpoint) {
        T[0] = leadpoint[0];
        T[1] = leadpoint[1];
        flight = ASSIGNO_flighttime(passer, R, T);
    } else {
        flight = ASSIGNO_leadtarget(passer, R, leadheading, T);
    }
    gamestate.passtarget = R;
    int64_t len = length64(T[0], T[1]);
    if (len > 15 * YARD) {
        if (offenceside == 0 && EntryModeWord != ENTRYMODE_PRACTICE) {
            SND_playeffect(12, MSND_effectvolume(60), 16);
            passrecord.longpass = 1;
        } else {
            SND_crowdevent(2);
        }
    }
    // The passer's range in yards: a throw power of 160 gives 10 + 45 = 55. A longer throw is cut
    // back along the same line and made less accurate.
    int32_t L = p / 16 + 45;
    if (len / YARD > L && !CODE_isactive(65)) {
        T[0] = int32_t(int64_t(T[0]) * L * YARD / len);
        T[1] = int32_t(int64_t(T[1]) * L * YARD / len);
        I += 68;
        len = length64(T[0], T[1]);
    }
    // Yards beyond what the arm throws without scatter. At 30 yards with power 160 this is 30 - 5
    // = 25.
    int32_t e = int32_t(len / YARD) - p / 32;
    if (e >= 1) {
        ball.throwquality = int16_t(ball.throwquality + e / 2);
        // With 25 yards over and an accuracy of 200 this is 25 * 26 / 8 + 50 = 131. A passer at
        // formation position 0 keeps 94, which scatters the target by up to about 3 yards each
        // way.
        int32_t s = e * ((255 - 3 * a / 4) / 4) / 8 + 2 * e;
        if (passer->formationpos == 0) {
            s = s * 72 / 100;
        } else {
            s = s * 92 / 100;
            ball.throwquality = int16_t(ball.throwquality + 40);
        }
        if (!(PlayFlags & PLAYFLAG_USEROFFENCE)) {
            switch (USET_byte(USET_SKILL)) {
            case 1: s = s * 6 / 7; break;
            case 2: s = s * 4 / 5; break;
            case 3: s = s / 2; break;
            default: break;
            }
        }
        int32_t v = USET_byte(USET_PASSACCURACY);
        bool netplay = lockstep.session && lockstep.session();
        // A slider at 5 changes nothing. At 8 the 94 drops to 19, and at 10 it drops to 0 and the
        // scatter is skipped.
        if (v > 5)
            s -= s * v / 10;
        else if (v < 5 && !netplay)
            s += s * (10 - v) / 10;
        if (s > 0) {
            int32_t dx = s / 2 - int32_t(RAND_range(0, uint32_t(s), RAND_HERE));
            T[0] += dx * (YARD / 16);
            int32_t dy = s / 2 - int32_t(RAND_range(0, uint32_t(s), RAND_HERE));
            T[1] += dy * (YARD / 16);
        }
    }
    // Keep the target in bounds, a yard or more inside the sideline (|x| = 25 yards for rulings): a
    // target pulled back to 25 or 26 yards, on the grass but out of bounds, had the receiver follow
    // the ball out and catch it there, an incomplete pass.
    int32_t tx = int32_t(std::clamp<int64_t>(int64_t(b->pos[0]) + T[0], INT32_MIN, INT32_MAX));
    int32_t ty = int32_t(std::clamp<int64_t>(int64_t(b->pos[1]) + T[1], INT32_MIN, INT32_MAX));
    if (std::abs(int64_t(tx)) > PASS_KEEPIN - YARD / 2) {
        int32_t in = PASS_KEEPIN - int32_t(RAND_range(0, 17, RAND_HERE)) * (YARD / 16);
        tx = tx < 0 ? -in : in;
    }
    if (ty > 60 * YARD)
        ty = 60 * YARD - int32_t(RAND_range(0, 16, RAND_HERE)) * (YARD / 16);
    // A target behind the ball makes this a backward pass. The flag also keeps ASSIGNO_passstat
    // and the pass event in release from counting it.
    if (ty < b->pos[1]) {
        PlayFlags |= PLAYFLAG_BACKWARDPASS;
        gamestate.snapreceiver = R;
    }
    int32_t k = passer->knockback;
    if (k > 0) {
        // Scatter in sixteenths of a yard, leaning to the positive side: a knockback of 10 gives
        // -10 to about 20.
        tx += (int32_t(RAND_range(0, uint32_t(3 * k), RAND_HERE)) - k) * (YARD / 16);
        ty += (int32_t(RAND_range(0, uint32_t(3 * k), RAND_HERE)) - k) * (YARD / 16);
        // The knock-back's scatter never puts the target off the field.
        tx = std::clamp(tx, -PASS_KEEPIN, PASS_KEEPIN);
        ty = std::min(ty, 60 * YARD);
    }
    // Back to an offset from the ball, which the aim adjustment and the launch work with.
    T[0] = int32_t(int64_t(tx) - b->pos[0]);
    T[1] = int32_t(int64_t(ty) - b->pos[1]);
    if (!leadpoint && user)
        JOY_aimpassanalog(passer, T);
    BALL_launchflat(T, flight);
    commentgameevent(7, intptr_t(passer), intptr_t(R));
    int32_t roll = p + 102;
    BALL_orientflight(int16_t(leftHanded(passer) ? -roll : roll), int16_t(I));
}

// ---------------------------------------------------------------------------------------------
// The throw step (14)

int16_t ASSIGNO_throwstart(PlayerRec* player)
{
    offencestate.passkind = 0;
    offencestate.throwvalues[0] = offencestate.throwvalues[1] = offencestate.throwvalues[2] = -1;
    int32_t t = player->queue[0].param[0];
    // A step that names nobody keeps the present facing as its target, so the turn in
    // ASSIGNO_throwing has nothing to do.
    int32_t target = player->facing & 4095;
    if (t == THROW_AWAY) {
        // Half way between straight ahead and sideways, towards the nearer sideline.
        target = player->body->pos[0] < 0 ? 3583 : 511;
    } else if (t == THROW_SPIKE) {
        target = 0;
    } else if (PlayerRec* R = t < MATCH_SIDEPLAYERS ? PLAYER_get(player->side, t) : nullptr; R && R->body) {
        commentgameevent(6, intptr_t(player), intptr_t(R));
        target = headingto(player, R->body->pos[0], R->body->pos[1]);
    }
    player->work[W_TARGETHEADING] = target;
    player->work[W_RELEASE] = 0;
    player->work[W_THROWCOUNT] = -1;
    player->work[W_THROWN] = 0;
    int kind = -1;
    ObjRecord* body = player->body;
    // Only a passer moving fast enough can throw on the run. m is the angle between his movement
    // and the throw, n between his facing and the throw.
    if (PHYS_veclen(body->vel) > 74001) {
        int32_t vh = heading(body->vel[0], body->vel[1]);
        int32_t m = folded(vh - target), n = folded(player->facing - target);
        // Up to about 50 degrees apart he runs with the throw, kind 1; from 130 degrees he backs
        // away from it, kind 0; in between he runs across it, kind 2, which also depends on his
        // throwing hand.
        if (m <= 567 && n < 568)
            kind = 1;
        else if (m >= 568 && m < 1480 && n < 1024 && (leftHanded(player) ? vh <= 1136 : vh > 2958))
            kind = 2;
        else if (m >= 1480 && n < 796)
            kind = 0;
    }
    // The second value picks the delivery (the first is the thrower's hand, which the choice fills in).
    ActionParams params{player, 0, {-1, 0, -1, -1}};
    // A computer passer throws on the move only if throwto set the third parameter under heavy
    // pressure. Otherwise he stops dead and faces the target at once.
    if (kind < 0 || (!usercontrolled(player) && player->queue[0].param[2] == 0)) {
        body->vel[0] = body->vel[1] = 0;
        player->facing = uint16_t(target);
        offencestate.passkind = 0;
        PLAYER_setaction(player, ACT_THROW, &params);
    } else {
        offencestate.passkind = uint8_t(kind);
        params.value = kind;
        params.values[1] = int16_t(kind);
        PLAYER_setaction(player, ACT_THROWMOVING, &params);
    }
    return 0;
}

namespace {

// The release: the throw the step's parameters name; false when they name nobody.
bool release(PlayerRec* player)
{
    int32_t t = player->queue[0].param[0];
    if (t == THROW_SPIKE || t == THROW_AWAY) {
        ASSIGNO_throw(player, t, nullptr, -1);
    } else {
        PlayerRec* R = t < MATCH_SIDEPLAYERS ? PLAYER_get(player->side, t) : nullptr;
        if (!R || !R->body || R == player)
            return false;
        // The route must be read before ASSIGNO_throw, which gives the receiver a new step in its
        // place.
        int32_t lead = player->queue[0].param[1] == 252 ? ASSIGNO_routelead(R) : -1;
        ASSIGNO_throw(player, t, nullptr, lead);
    }
    // Still being the carrier means the throw was refused, so nothing is counted or logged.
    if (gamestate.ballcarrier == player)
        return false;
    ASSIGNO_passstat(offenceside);
    SND_crowdevent(12);
    JOY_hidereceivericons();
    if (!(PlayFlags & PLAYFLAG_BACKWARDPASS))
        logballevent(EVENT_PASSTHROWN, player);
    return true;
}

}  // namespace

// Has two halves. While he holds the ball he turns to the target and waits for the release; once
// it is gone he may be knocked down, and otherwise finishes the action and gives up control.
int16_t ASSIGNO_throwing(PlayerRec* player)
{
    ObjRecord* body = player->body;
    int32_t t = ticks();
    if (gamestate.ballcarrier == player) {
        player->work[W_THROWCOUNT] -= t;
        player->work[W_RELEASE] += t;
        int32_t diff = (player->work[W_TARGETHEADING] - player->facing) & 4095;
        // Turns by up to 79 units a tick, about 7 degrees, the shorter way round. From 4000 to a
        // target of 100 the difference is 196, and three ticks cover it, wrapping past 4096.
        // Within 80 units he is left as he is.
        if (folded(diff) > 80) {
            int32_t turn = std::min(79 * t, folded(diff));
            player->facing = uint16_t((player->facing + (diff < 2048 ? turn : -turn)) & 4095);
        }
        bool ended = !(body->flags & OBJF_ACTIONPENDING);
        // The end of the action also releases the ball, in case its release event was not seen.
        if ((body->flags & BODY_RELEASE) || ended) {
            player->work[W_THROWN] = 1;
            // A step that names no receiver keeps the ball: the step ends with the action.
            if (!release(player) && ended)
                return 1;
        }
        return 0;
    }
    // A passer hit hard just after the throw may go down. Being down takes the place of the
    // throwing step, and the hitter's side is credited with the hit.
    if (player->knockback > 24 && RAND_range(0, 100, RAND_HERE) < 30) {
        PlayerRec* hitter = player->attacker;
        ASSIGN_clear(player);
        ASSIGN_give(player, ASSIGN_cmd(STEP_TACKLED));
        ASSIGN_append(player, ASSIGN_cmd(STEP_RUNBLOCK));
        player->knockback = int16_t(player->knockback + 30);
        INJ_rolltackle(player);
        if (hitter && hitter->side < MATCH_SIDES)
            STAT_add(hitter->side, hitter->slot, 22, 1);
        PLAYER_reducerating(player, 30);
        return 0;
    }
    // The follow-through has to finish before he stands up and control passes on.
    if (body->flags & OBJF_ACTIONPENDING)
        return 0;
    PLAYER_setaction(player, ACT_STAND, nullptr);
    if (!(PlayFlags & PLAYFLAG_POSSCHANGED)) {
        PlayerRec* nearest = nullptr;
        // The nearest opponent within 3 yards at the end of the throw is credited with pressing
        // the passer; on equal distances the later slot wins.
        int32_t best = 3 * YARD;
        for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
            PlayerRec* d = PLAYER_get(player->side ^ 1, slot);
            if (d && d->body && between(player, d) <= best) {
                best = between(player, d);
                nearest = d;
            }
        }
        if (nearest)
            STAT_add(nearest->side, nearest->slot, 21, 1);
    }
    PLAYER_releasecontrol(player);
    ASSIGN_clear(player);
    ASSIGN_give(player, ASSIGN_cmd(STEP_AFTERWHISTLE, 0, 20));
    return 0;
}
