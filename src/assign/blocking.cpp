// Blocking: run blocking (17), pass protection (27) and downfield or lead blocking (47); the engagement
// tests, the bouts of a block contest between a blocker and his partner, the double team, the headings
// toward a partner or alongside the carrier, and the shed move of a blocker beaten at the line.
//
// A bout's pushes, holds and knock-downs come from ratings, draws of stream 0, the game-play sliders and
// the teams' control kinds. Lengths moved are 16.16 products taken directly in field units.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "assign/assign.h"
#include "assign/fieldgeometry.h"
#include "assign/offence.h"
#include "assign/steproutines.h"
#include "engine/fixmath.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/usersettings.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/collide.h"
#include "match/hits.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/playscripts.h"
#include "match/state.h"

namespace {

// Work words of the blocking steps.
enum : int { W_TIMER = 0, W_HEADING = 1, W_SPEED = 2, W_DEPTH = 3, W_POCKET = 4, W_STARTX = 5, W_SHUFFLE = 6 };
// Held in W_DEPTH once a pass blocker has no drop left to make. ASSIGNO_passblock skips the
// backpedal while it finds this value, so it must lie outside the range of real field positions.
constexpr int32_t DEPTHSET = INT_MAX;

// Game-play sliders of the settings record.
enum : int { SLIDER_PASSBLOCK = 22, SLIDER_RUNBLOCK = 25, SLIDER_DEFENCEPUSH = 29 };

constexpr int32_t ONE = 0x10000;   // 1.0 in 16.16

using fieldgeo::folded;

// -2048..2047
int32_t signedangle(int32_t a)
{
    // The mask wraps negative input as well, so a plain difference of two headings can be passed
    // in. 3000 gives -1096, and an exact half turn gives -2048, not 2048.
    a &= 4095;
    return a >= 2048 ? a - 4096 : a;
}

int32_t posx(const PlayerRec* p) { return p->body->pos[0]; }
int32_t posy(const PlayerRec* p) { return p->body->pos[1]; }
// Headings run 4096 to the circle, so 1024 is a quarter turn; the angle limits below are in these
// units.
int32_t angleto(const PlayerRec* from, const PlayerRec* to) { return fieldgeo::heading(posx(to) - posx(from), posy(to) - posy(from)); }
int32_t octdist(const PlayerRec* a, const PlayerRec* b) { return PLAYER_approxdist(posx(a) - posx(b), posy(a) - posy(b)); }
// The straight-line distance: the engagement tests measure reach with it (the octagonal measure runs up to
// an eighth long off the axes, more than the gap two blocking volumes leave between the bodies).
int32_t reach(const PlayerRec* a, const PlayerRec* b)
{
    int32_t v[2] = {posx(a) - posx(b), posy(a) - posy(b)};
    return PHYS_veclen(v);
}

bool passplay() { return (PlayFlags & PLAYFLAG_NAMEDRECEIVERS) != 0; }
bool kickplay() { return (PlayFlags & PLAYFLAG_KICKPLAY) != 0; }
bool kickoff() { return gamestate.down == DOWN_KICKOFF; }
bool pastline() { return (PlayFlags & PLAYFLAG_CROSSEDLINE) != 0; }
bool sidebit() { return (PlayFlags & PLAYFLAG_POSSCHANGED) != 0; }
bool useroffence() { return (PlayFlags & PLAYFLAG_USEROFFENCE) != 0; }
bool userdefence() { return (PlayFlags & PLAYFLAG_USERDEFENCE) != 0; }
bool arcade() { return arcademode != 0; }
bool user(const PlayerRec* p) { return (p->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER; }
using fieldgeo::lying;
bool hascontact(const PlayerRec* p) { return p->catchlow != 0; }
bool busy(const PlayerRec* p) { return (p->body->flags & BODY_SPECIALMOVE) != 0; }
bool lineman(const PlayerRec* p) { return p->formationpos >= 5 && p->formationpos <= 9; }
int poscode(const PlayerRec* p) { return p->ratings.position & 0x3F; }

// A slider's contribution, signed: (s - 5) x 8.
int32_t slider(int byte) { return (int32_t(USET_byte(byte)) - 5) * 8; }
int32_t draw(uint32_t n) { return int32_t(RAND_range(0, n, RAND_HERE)); }
// A draw in 0..n-1 for a count that may come out negative or zero: the draw is made all the same.
int32_t drawcount(int32_t n) { return int32_t(RAND_range(0, uint32_t(std::max(n, 0)), RAND_HERE)); }
// The knock-down roll of a count n: n of 4 or less always goes down, a negative one never.
bool knockroll(int32_t n, int32_t below)
{
    // The draw comes before the sign test, so stream 0 advances by one draw whatever n is. Above
    // the limit the chance is below / n: 4 in a count of 200 is 2 percent.
    int32_t r = drawcount(n);
    return n >= 0 && r < below;
}

bool ballpastline(int32_t yards)
{
    // The argument is in field units, so callers multiply by YARD. With no ball body the gained
    // distance is taken as 0, which fails for a positive argument.
    ObjRecord* b = BALL_body();
    return (b ? b->pos[1] : ball.spoty) - ball.spoty >= yards;
}

// The double-team link on a defender: the offence slot + 1 of the second blocker, 0 none.
PlayerRec* dteamlink(const PlayerRec* d) { return d->blockdata[0] ? PLAYER_get(offenceside, d->blockdata[0] - 1) : nullptr; }
void setdteamlink(PlayerRec* d, const PlayerRec* helper) { d->blockdata[0] = helper ? uint8_t(helper->slot + 1) : 0; }

// The bout's push heading when the blocker wins: |angle D->K - D's facing| taken modulo 4096.
int32_t winheading(const PlayerRec* k, const PlayerRec* d) { return std::abs(angleto(d, k) - int32_t(d->facing & 4095)) & 4095; }
// 0xFFFF marks that no block heading is set, a value no masked heading can take; the defender's
// own facing then stands in for it.
uint16_t blockheading(const PlayerRec* d) { return d->engageheading == 0xFFFF ? uint16_t(d->facing & 4095) : d->engageheading; }

// Moves the position directly and leaves the velocity alone, so a push adds to whatever movement
// the body already has.
void shift(PlayerRec* p, int32_t heading, int32_t length)
{
    int32_t v[2];
    PHYS_polartovec(heading & 4095, v, length);
    p->body->pos[0] += v[0];
    p->body->pos[1] += v[1];
}

void scalevelocity(PlayerRec* p, int32_t f)
{
    p->body->vel[0] = FIX_mul(p->body->vel[0], f);
    p->body->vel[1] = FIX_mul(p->body->vel[1], f);
}

// K slides by the fraction toward the point at his distance from D in direction a.
void slidetoward(PlayerRec* k, const PlayerRec* d, int32_t a, int32_t fraction)
{
    int32_t v[2];
    PHYS_polartovec(a, v, octdist(k, d));
    int32_t tx = posx(d) + v[0], ty = posy(d) + v[1];
    // The cap keeps a long frame from carrying the blocker beyond the target point.
    fraction = std::min(fraction, ONE);
    // The product needs 64 bits: one yard is 1 << 20, and times a 16.16 fraction of 1.0 that is
    // already 2^36.
    k->body->pos[0] += int32_t(int64_t(tx - posx(k)) * fraction >> 16);
    k->body->pos[1] += int32_t(int64_t(ty - posy(k)) * fraction >> 16);
}

// The pair K-D turns about its midpoint by up to `by`, the line from K to D toward D's block heading (the
// way he wants to go), each keeping half the separation: a defender who wins works round his blocker.
void turnpair(PlayerRec* k, PlayerRec* d, int32_t by)
{
    int32_t a = angleto(k, d);
    // With the line at 1000, the block heading at 1200 and a limit of 17, the line turns to 1017.
    // A limit of 0 leaves the pair where it is.
    int32_t turn = std::clamp(signedangle(blockheading(d) - a), -by, by);
    if (turn == 0)
        return;
    // The midpoint is taken before either body is written. Both new positions are built from it,
    // so it must not be recomputed between the writes.
    int64_t mx = (int64_t(posx(k)) + posx(d)) / 2, my = (int64_t(posy(k)) + posy(d)) / 2;
    int32_t v[2];
    PHYS_polartovec((a + turn) & 4095, v, octdist(k, d) / 2);
    d->body->pos[0] = int32_t(mx + v[0]);
    d->body->pos[1] = int32_t(my + v[1]);
    k->body->pos[0] = int32_t(mx - v[0]);
    k->body->pos[1] = int32_t(my - v[1]);
}

// Run after the bodies have been moved, so that the heading matches the new positions. The next
// ASSIGNO_blockcontest compares the defender's facing with this one to see whether he has turned
// his back.
void facepartner(PlayerRec* k, const PlayerRec* d)
{
    uint16_t a = uint16_t(angleto(k, d));
    k->engageheading = a;
    k->facing = a;
}

// Only the fallen player gets the knockback mark; the blocking steps drop his bout when
// PLAYER_knockback reports it. The attacker links point both ways, so when both men of a double
// team fall, the defender ends up linked to the second.
void godown(PlayerRec* fallen, PlayerRec* other)
{
    fallen->hitmeter = fallen->hitscratch = 40;
    fallen->knockback = 1;
    fallen->attacker = other;
    other->hitmeter = other->hitscratch = 10;
    other->attacker = fallen;
}

// The block rating the blocker uses: pass block on pass and kick plays, else run block.
uint8_t& blockrating(PlayerRec* k) { return (passplay() || kickplay()) ? k->ratings.passblock : k->ratings.runblock; }

// Integer five percent: 80 becomes 84, and anything below 20 gains nothing.
int32_t percent5(int32_t v) { return v + v / 20; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Engagement

bool ASSIGNO_linemanangle(PlayerRec* blocker, PlayerRec* defender)
{
    // This is the exception to the facing test for linemen close to the ball's spot: within 3
    // yards of the line and 4 yards to either side. It does not apply on kick plays.
    if (kickplay() || !lineman(blocker) || !blocker->body || !defender || !defender->body)
        return false;
    if (std::abs(posy(blocker) - ball.spoty) > 3 * YARD || std::abs(posx(blocker) - ball.spotx) > 4 * YARD)
        return false;
    // Looks at where the defender wants to go, not where he faces. More than about 33 degrees off
    // the lineman's facing counts as trying to get round him, and he may then be blocked even
    // side-on.
    return folded(blocker->facing - defender->wantedheading) > 375;
}

// A test without draws, so it can be asked without disturbing stream 0. The defender must be
// upright, within 2 yards and facing within about 78 degrees of the blocker, unless the lineman
// exception lets him through.
bool ASSIGNO_canengage(PlayerRec* blocker)
{
    PlayerRec* d = blocker->engagedwith;
    if (!d || !d->body || !blocker->body || lying(d) || reach(blocker, d) >= 2 * YARD)
        return false;
    if (ASSIGNO_linemanangle(blocker, d))
        return true;
    return folded(d->facing - angleto(d, blocker)) <= 886;
}

// Weighs defender E against blocker G and returns the length of the bout for ASSIGNO_engage: 0 for
// no engagement, otherwise 2 to 6. The ratings are not changed here, but the draws advance stream
// 0.
int32_t ASSIGNO_engagestrength(PlayerRec* blocker)
{
    PlayerRec* d = blocker->engagedwith;
    // Contact needs a yard and three eighths, closer than the 2 yards ASSIGNO_canengage accepts.
    // The early returns come before the first draw.
    if (!d || !d->body || !blocker->body || reach(blocker, d) > YARD * 11 / 8)
        return 0;
    int32_t m = folded(d->facing - angleto(d, blocker));
    if (m > 886 && !ASSIGNO_linemanangle(blocker, d))
        return 0;
    bool userd = user(d), userk = user(blocker);
    int32_t tackle = d->ratings.tackle, aware = d->ratings.awareness;
    if (arcade() && userd) {
        tackle = percent5(tackle);
        aware = percent5(aware);
    }
    int32_t E = tackle + aware + d->ratings.weight / 2 + draw(200);
    // A defender turned more than about 50 degrees from the blocker slips the block half the time.
    // If he is caught anyway he is an eighth weaker: 240 drops to 210.
    if (m > 568) {
        if (draw(100) < 50)
            return 0;
        E -= E / 8;
    }
    if (userd)
        E += 50;
    // ASSIGNO_engage sets idlecounter back to 0, so this bonus returns only after the defender has
    // gone more than 30 without a new bout. With awareness 80 it is worth 90.
    if (ASSIGN_current(d) == 48 && d->idlecounter > 30)
        E += d->ratings.awareness / 8 + 80;
    if (!userdefence())
        E += slider(SLIDER_DEFENCEPUSH);
    int32_t block = passplay() ? blocker->ratings.passblock : blocker->ratings.runblock;
    int32_t kaware = blocker->ratings.awareness;
    if (arcade() && userk) {
        block = percent5(block);
        kaware = percent5(kaware);
    }
    int32_t s = kickplay() ? 0 : USET_byte(passplay() ? SLIDER_PASSBLOCK : SLIDER_RUNBLOCK);
    // 8 * s with the closing 40 taken off equals the (s - 5) x 8 of slider(). On kick plays s is
    // 0, so the whole 40 comes off and the 30 added below leaves a net loss of 10.
    int32_t G = block + blocker->ratings.weight / 2 + kaware + draw(200) + 8 * s - E - 40;
    if (passplay() || kickplay())
        G += 30;
    // Even a badly outmatched blocker gets a bout of 2; zero comes only from the distance and
    // facing tests above.
    if (G < 1)
        return 2;
    // G of 1 to 69 gives 3, 70 to 139 gives 4, 140 to 200 gives 5, and anything higher gives 6.
    return G <= 200 ? G / 70 + 3 : 6;
}

// The caller must have set engagedwith, and bout must not be 0, since a zero engagetimer means no
// bout everywhere else. Each call adds one to the defender's count, to be matched by one
// ASSIGNO_disengage.
void ASSIGNO_engage(PlayerRec* blocker, int32_t bout)
{
    PlayerRec* d = blocker->engagedwith;
    if (!d || !d->body)
        return;
    blocker->engagetimer = int16_t(bout);
    // Counts the blockers holding this defender; engagedwith below names just the latest.
    // ASSIGNO_findhelpblock looks for a count of exactly 1.
    d->engaged = int16_t(d->engaged + 1);
    blocker->idlecounter = d->idlecounter = 0;
    d->engagedwith = blocker;
    // The defender keeps the lineman's volume for as long as he is held; ASSIGNO_disengage puts
    // the standing one back when the count reaches 0.
    COLLIDE_setvolumepos(d->body, &collideshapes[SHAPE_LINEMAN]);
    facepartner(blocker, d);
}

void ASSIGNO_disengage(PlayerRec* blocker)
{
    // Without a running bout nothing was counted on the defender, so leaving here keeps his count
    // balanced and makes repeated calls harmless. The blocker's own engagedwith survives, so his
    // step can try the same man again.
    if (blocker->engagetimer == 0)
        return;
    blocker->engagetimer = 0;
    PlayerRec* d = blocker->engagedwith;
    if (!d)
        return;
    d->engaged = int16_t(std::max(d->engaged - 1, 0));
    if (d->engaged == 0 && d->body)
        COLLIDE_setvolumepos(d->body, &collideshapes[SHAPE_STANDING]);
    d->engagedwith = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The contest

void ASSIGNO_doubleteam(PlayerRec* k)
{
    PlayerRec* d = k->engagedwith;
    PlayerRec* h = dteamlink(d);
    if (!d || !h || !h->body)
        return;
    int32_t t = frameticks;
    int32_t wear = draw(100);
    // Nine times in ten the first blocker loses a point of pass block per tick, on runs as well.
    // The helper's rating is not worn. The sums below are taken after the loss.
    if (wear < 90 && k->ratings.passblock + h->ratings.passblock > 10)
        k->ratings.passblock = uint8_t(std::max(k->ratings.passblock - t, 0));
    int32_t sumE = k->ratings.passblock + h->ratings.passblock, sumF = k->ratings.weight + h->ratings.weight;
    int32_t sumG = k->ratings.awareness + h->ratings.awareness, sumA = k->ratings.agility + h->ratings.agility;
    // Two men count for three quarters of their sum: 80 and 80 make 120, stronger than one man but
    // short of two.
    int32_t E = sumE * 3 / 4, F = sumF * 3 / 4, G = sumG * 3 / 4, A = sumA * 3 / 4;
    if (arcade() && user(k)) {
        // 3/80 of the sum is five percent of the three quarters taken above, the same arcade bonus
        // that percent5 gives a user's defender.
        E += sumE * 3 / 80;
        F += sumF * 3 / 80;
        G += sumG * 3 / 80;
        A += sumA * 3 / 80;
    }
    bool userd = user(d);
    int32_t l = d->ratings.weight, n = d->ratings.tackle, c = d->ratings.awareness, hg = d->ratings.agility;
    if (arcade() && userd) {
        l = percent5(l);
        n = percent5(n);
        c = percent5(c);
        hg = percent5(hg);
    }
    // The order of these draws fixes which number lands in which total, so keep it: the first pair
    // goes into the push, the last pair into the knock-down comparison.
    int32_t r1 = draw(200);
    int32_t r2 = draw(200);
    draw(200);   // two draws the contest does not use; they keep stream 0 in step
    draw(200);
    int32_t r3 = draw(200);
    int32_t r4 = draw(200);
    // V and U are the blockers' and the defender's totals for the knock-down; PB and PD are the
    // matching pair for the push.
    int32_t U = l / 2 + r4 + hg + n + c;
    int32_t V = F / 2 + r3 + E + A + G;
    int32_t PB = F / 2 + r1 + E;
    int32_t PD = l / 2 + r2 + n;
    uint8_t dstep = ASSIGN_current(d);
    if (passplay()) {
        U += 30;
        PD += (dstep == 22 || dstep == 18) ? 40 : 20;
    } else {
        if (lineman(k)) {
            V += 10;
            PB += 20;
        }
        // On a run the 20 lost here cancels the 20 a lineman has just gained, so only other
        // blockers end up behind.
        PB += kickplay() ? 40 : -20;
    }
    switch (TEAM_skilllevel(offenceside)) {
    case 0: U -= 40; PD -= 40; break;
    case 1: U -= 20; PD -= 20; break;
    case 3: U += 50; PD += 80; break;
    default: break;
    }
    // The push margin over the frame, positive when the blockers win. PB 300 against PD 240 over 2
    // ticks gives (150 - 120) * 2 = 60, which selects a push of 2/3 and a damping of 1/2 below.
    int32_t X = ((PB - (kickoff() ? 40 : 0)) / 2 - (PD + (userd ? 50 : 0)) / 2) * t;
    int32_t ax = std::abs(X);
    int32_t push = ax <= 39 ? ONE / 2 : ax <= 79 ? ONE * 2 / 3 : ax <= 149 ? ONE : 2 * ONE;
    int32_t damp = ax <= 39 ? ONE * 2 / 3 : ax <= 79 ? ONE / 2 : ax <= 149 ? ONE / 4 : ONE / 6;
    // A defender who is winning by 50 or more keeps his full velocity; otherwise he is slowed more
    // the larger the margin, in either direction.
    if (PlayFlags & PLAYFLAG_DEFENCESTEP)
        scalevelocity(d, 0);
    else if (X > -50)
        scalevelocity(d, damp);
    int32_t h8 = winheading(k, d);
    if (hascontact(k) && hascontact(d)) {
        // With a yard at 1 << 20, 52428 is a twentieth of a yard, so the strongest push of 2.0
        // moves the pair a tenth.
        int32_t len = int32_t(int64_t(52428) * push / ONE);
        int32_t heading = X < 0 ? blockheading(d) : h8;
        shift(k, heading, len);
        shift(d, heading, len);
        int32_t Vk = V - (kickoff() ? 40 : 0), Ud = U + (userd ? 50 : 0);
        if (Vk < Ud) {
            // The count shrinks as the defender's lead grows, so a fall gets likelier until the
            // count turns negative, when knockroll refuses it. Both blockers share the count but
            // roll separately, so either, both or neither may go down.
            int32_t cnt = draw(100) + A + V + F + G - U - l;
            if (knockroll(cnt, 4))
                godown(k, d);
            if (knockroll(cnt, 4))
                godown(h, d);
        } else if (Ud < Vk) {
            int32_t cnt = draw(100) + hg + U + l + c - V - F;
            if (knockroll(cnt, 5))
                godown(d, k);
        }
    }
    // Other than on kickoffs, kick plays get a large allowance here, which keeps a narrowly losing
    // double team from being turned. X of -50 gives Y of 80.
    int32_t Y = X + 15 + (kickplay() && !kickoff() ? 115 : 0);
    ObjRecord* b = BALL_body();
    int32_t bx = b ? b->pos[0] : ball.spotx, by = b ? b->pos[1] : ball.spoty;
    int32_t aball = fieldgeo::heading(bx - posx(d), by - posy(d));
    // The blockers slide only if they are not losing and the ball lies within a quarter turn of
    // the direction opposite to the push. The turn is 0 unless Y is negative, so a pair that fails
    // just on X or on the angle holds its ground.
    if (Y < 1 || X < -24 || folded(aball - h8 - 2047) > 1023) {
        turnpair(k, d, Y < -100 ? 17 : Y < -70 ? 14 : Y < -40 ? 11 : Y < 0 ? 8 : 0);
    } else if (t > 0) {
        // Fractions of the way per tick, from 2 percent up to a sixteenth. Both men aim at the
        // line from the defender to the ball, each at his own distance from him.
        int32_t step = Y < 40 ? 1310 : Y < 70 ? 1820 : Y < 100 ? 2730 : 4096;
        slidetoward(k, d, aball, t * step);
        slidetoward(h, d, aball, t * step);
    }
    facepartner(k, d);
    facepartner(h, d);
}

void ASSIGNO_blockcontest(PlayerRec* k)
{
    PlayerRec* d = k->engagedwith;
    if (!d || !d->body || !k->body)
        return;
    int32_t t = frameticks;
    // The link is used up here whatever happens, so a helper has to offer himself again for the
    // next contest. It is put back just for the call because ASSIGNO_doubleteam finds the helper
    // through it. This path returns before the timer is reduced, so the bout does not run down
    // while two men block.
    if (PlayerRec* h = dteamlink(d)) {
        setdteamlink(d, nullptr);
        if (!h->engagedwith && h != k && h->body) {
            setdteamlink(d, h);
            ASSIGNO_doubleteam(k);
            setdteamlink(d, nullptr);
            h->idlecounter = 0;
            return;
        }
    }
    uint8_t dstep = ASSIGN_current(d);
    // The blocker faces his partner, so a defender whose facing is within about 33 degrees of the
    // blocker's has his back to him and is past the block. The timer is tested before it is
    // reduced: a bout of 6 at one tick a call gives five contests and ends on the sixth call.
    if (folded(d->facing - k->facing) <= 375 || lying(k) || k->engagetimer - t <= 0 || dstep == STEP_WRAPTACKLER ||
        dstep == STEP_TACKLED) {
        // ASSIGNO_disengage does nothing when the timer is 0, so a nonzero value makes sure the
        // defender's count is taken down.
        k->engagetimer = 1;
        ASSIGNO_disengage(k);
        return;
    }
    k->engagetimer = int16_t(k->engagetimer - t);
    if (t <= 0)
        return;

    bool pass = passplay(), kick = kickplay();
    uint8_t& rating = blockrating(k);
    int32_t wear = draw(100);
    // Wear hits one tick in ten on pass plays and one in five otherwise. The floor of 10 is tested
    // before the loss, so 11 can still fall to 9 in a frame of 2 ticks.
    if (wear < (pass ? 10 : 20) && rating > 10)
        rating = uint8_t(std::max(rating - t, 0));

    bool userk = user(k), userd = user(d);
    int32_t a = rating, g = k->ratings.agility, w = k->ratings.awareness, v = k->ratings.weight;
    int32_t n = d->ratings.tackle, h = d->ratings.agility, c = d->ratings.awareness, bw = d->ratings.weight;
    int32_t g2 = g / 2, h2 = h / 2;
    if (arcade() && userk) {
        a = a * 21 / 20;
        w = w * 21 / 20;
        g2 = g / 2 + g / 40;
    }
    if (arcade() && userd) {
        n = percent5(n);
        c = percent5(c);
        h2 = h / 2 + h / 40;
    }
    // Three matched pairs, K for the blocker and D for the defender: P decides the push, H who
    // keeps position, S who may go down. Weight 90 and block 60 give PK 50 plus a draw of up to
    // 199, so luck outweighs ratings in a single bout.
    int32_t PK = draw(200) + (v + a) / 3;
    int32_t PD = draw(200) + (bw + n) / 3;
    int32_t HK = draw(300) + (a + g2 + w) / 4;
    int32_t HD = draw(300) + (n + h2 + c) / 4;
    int32_t SK = draw(200) + (a + g2 + v + w) / 3;
    int32_t SD = draw(200) + (n + h2 + bw + c) / 3;

    bool useroff = useroffence();
    if (pass) {
        SD += 30;
        HK += 20;
        if (dstep == 22 || dstep == 18)
            PD += 40;
    } else {
        // A lineman's help on non-pass plays lasts until possession changes, and the larger part
        // of it stops once the line has been crossed.
        if (!sidebit() && poscode(k) >= 5 && poscode(k) <= 9) {
            PK += 45;
            SK += 10;
            if (!pastline()) {
                SK += 50;
                HK += 30;
                if (offencedata.hole > 6 || offencedata.hole == 0)
                    HK += 45;
            }
        }
        // An offence without a user gets a large lift on non-pass plays; after a change of
        // possession just the hold remains.
        if (!useroff) {
            if (sidebit()) {
                HK += 30;
            } else {
                PK += 90;
                SK += 50;
                HK += 90;
            }
        }
    }
    // The surge counts only while sincesnap is below 15. For surge 2 without a user on offence the
    // net effect is push -40, hold -30 and knock-down -20.
    if (offencestate.sincesnap < 15) {
        switch (offencestate.surge) {
        case 1:
            PK += 20;
            HK += 40;
            if (!useroff) {
                PK += 30;
                HK += 40;
            }
            break;
        case 2:
            PK -= 70;
            HK -= 70;
            if (!useroff) {
                SK -= 20;
                PK += 30;
                HK += 40;
            } else {
                SK -= 30;
            }
            break;
        case 0: HK += 20; break;
        default: break;
        }
    }
    // The offence's skill level acts on the defender's totals: 0 and 1 weaken him, 3 strengthens
    // him, and 2 changes nothing.
    switch (TEAM_skilllevel(offenceside)) {
    case 0: SD -= 40; HD -= 55; PD -= 40; break;
    case 1: SD -= 25; HD -= 35; PD -= 25; break;
    case 3: SD += 80; HD += 80; PD += 80; break;
    default: break;
    }
    if (userd) {
        SD += 55;
        HD += 75;
        PD += 50;
    }
    int32_t ks = kick ? 0 : slider(pass ? SLIDER_PASSBLOCK : SLIDER_RUNBLOCK);
    PK += ks;
    SK += ks;
    HK += ks;
    int32_t ds = slider(SLIDER_DEFENCEPUSH);
    SD += ds;
    HD += ds;
    PD += ds;

    uint16_t dheading = blockheading(d);
    if (userd) {
        int32_t N = folded(dheading - k->facing);
        // Turns of more than about 80 degrees from the blocker's facing. Straight into him, N
        // 2048, earns 32 push and costs 32 hold; sideways, N 1024, costs 32 push and earns 32
        // hold. So driving ahead gains ground and working to the side gets round.
        if (N > 910) {
            SD += 32 - (2048 - N) / 16;
            PD += 32 - (2048 - N) / 16;
            HD += 96 - N / 16;
        }
    }
    if (kickoff()) {
        SD += offencestate.sincesnap / 2;
        PD += offencestate.sincesnap / 2;
    } else if (pass && !pastline()) {
        int32_t cap = arcade() ? 250 : 150;
        // Protection weakens with time: outside arcade, a sincesnap of 300 allows up to 99 extra
        // points, and the growth stops at 450. The two additions are drawn separately, and
        // drawcount accepts the count of 0 at the snap.
        int32_t cnt = std::min(offencestate.sincesnap / (arcade() ? 2 : 3), cap);
        SD += drawcount(cnt);
        PD += drawcount(cnt);
    }

    int32_t O = PK / 2 - PD / 2;
    int32_t push = t * O;
    int32_t hold = t * (HK / 2 - HD / 2);
    int32_t u = std::abs(O);
    // The closer the contest, the more speed the defender keeps: a margin of 0 leaves all of it,
    // 50 leaves half, and 300 or more a flat sixth.
    int32_t f = u >= 300 ? ONE / 6 : ONE * 50 / (u + 50);
    for (int i = 1; i < t; i++)
        f = FIX_mul(f, f);
    // Replaces the factor above when the defender is clearly winning; otherwise his own large
    // margin would slow him down.
    if (push <= -50)
        f = ONE * 3 / 4;
    scalevelocity(d, f);
    // The share of a full margin of 300, times the ticks: a margin of 150 in one tick gives one
    // half.
    int32_t q = (u >= 300 ? ONE : ONE * u / 300) * t;

    int32_t h8 = winheading(k, d);
    if (hascontact(k) && hascontact(d)) {
        bool winneruser = push < 0 ? userdefence() : useroff;
        // 52429 serves twice: as a length it is a twentieth of a yard, as a 16.16 factor it is
        // 0.8. For one tick without a user on the winning side, a defender with q at one half
        // moves 0.05 * 0.8 * 0.5 = 0.02 yard.
        int32_t W = FIX_mul(52429 * t, winneruser ? ONE * 3 / 4 : 52429);
        if (push < 0) {
            int32_t len = FIX_mul(W, q);
            // The defender carries the blocker along only if the blocker stands within about 50
            // degrees of his path. Otherwise he moves alone and starts to come free.
            bool with = folded(angleto(d, k) - dheading) <= 568;
            shift(d, dheading, len);
            if (with)
                shift(k, dheading, len);
        } else if (!pass) {
            // On a pass play a winning blocker does not drive his man back; elsewhere the pair
            // moves half as far again as a winning defender would.
            int32_t len = FIX_mul(W, q * 3 / 2);
            shift(k, h8, len);
            shift(d, h8, len);
        }
        if (SK < SD) {
            // As in the double team, the count falls as the loser's deficit grows, so heavier
            // losses bring likelier falls until it goes negative.
            int32_t cnt = v + w + g / 2 + SK + draw(125) - SD - bw;
            if (knockroll(cnt, 4))
                godown(k, d);
        } else if (SD < SK) {
            int32_t cnt = bw + h / 2 + c + SD + draw(125) - SK - v;
            if (knockroll(cnt, 4))
                godown(d, k);
        }
    }

    if (!pass) {
        hold += 30;
        if (kick && !kickoff())
            hold += 30;
    }
    ObjRecord* b = BALL_body();
    int32_t tx = b ? b->pos[0] : ball.spotx, ty = b ? b->pos[1] : ball.spoty;
    // The hole point serves a designed run while the ball is still near the line.
    if ((PlayFlags & PLAYFLAG_READORDER) && !pastline() && !ballpastline(3 * YARD) && offencedata.hole < 10) {
        tx = offencedata.holex;
        // The point lies six yards behind the blocker himself, so the target moves with him
        // instead of staying at a fixed depth.
        ty = posy(k) - 6 * YARD;
    }
    int32_t A = fieldgeo::heading(tx - posx(d), ty - posy(d));
    // The blocker may slide between his man and the target if he wins the hold, is not being
    // pushed back much, and the target lies roughly opposite the push heading. If he wins the hold
    // but fails another test, he stays put.
    if (hold > 0 && push >= -24 && folded(A - h8 - 2047) < 1137) {
        // The fraction rises with the hold: 200 gives 8/200, or 1/25 per tick, and the formula
        // nears 1/12 at 299, where the flat value takes over. The cap also keeps the divisor from
        // reaching 0.
        int32_t frac = hold > 299 ? ONE / 12 : ONE * 8 / (400 - hold);
        frac *= t;
        if (!pass)
            frac += frac / 4;
        slidetoward(k, d, A, frac);
    } else if (hold < 0) {
        turnpair(k, d, 2 * t);
    }
    facepartner(k, d);
}

// ---------------------------------------------------------------------------------------------
// Headings

void ASSIGNO_interceptheading(PlayerRec* k)
{
    PlayerRec* d = k->engagedwith;
    if (!d || !d->body)
        return;
    // Yards per tick with 16 fraction bits: speed 80 gives 7562, about 0.115 yard. Kickoffs raise
    // it by a sixteenth and pass plays by a quarter.
    int64_t s = 8 * int64_t(k->ratings.speed) + 6922;
    if (kickoff())
        s = s * 17 / 16;
    else if (passplay())
        s = s * 5 / 4;
    int32_t pv[2] = {d->body->vel[0], d->body->vel[1]};
    // Both speeds in yards with 16 fraction bits per tick: the blocker's comes from his rating, the
    // partner's velocity is in field units (a yard is 1 << 20) and is shifted down to match.
    int64_t p = PHYS_veclen(pv) >> 4;
    int32_t toblocker = angleto(d, k);
    int32_t lead = 0;
    if (s > 0 && p > 0) {
        // The course that meets him on a constant bearing: the sine of the lead is his speed across the
        // line between them over the blocker's speed, on the side he runs toward, whether he comes at
        // the blocker or runs away from him. (A lead whose tangent is the speed ratio times the tangent of
        // his crossing angle, as the split of the distance gives, turns the blocker parallel to a
        // defender who crosses square and never closes on him.)
        int32_t theta = signedangle(fieldgeo::heading(pv[0], pv[1]) - toblocker);
        // A partner crossing square at half the blocker's speed gives a sine of 0.5 and a lead of
        // 341, or 30 degrees. One crossing faster than the blocker can run would exceed 1.0; the
        // clamp then sends the blocker parallel to him and keeps the square root below from going
        // negative.
        int64_t sine = std::clamp<int64_t>(p * FIX_sin(theta & 4095) / s, -ONE, ONE);
        int64_t cosine = int64_t(fieldgeo::isqrt(uint64_t(int64_t(ONE) * ONE - sine * sine)));
        lead = signedangle(FIX_atan2(int32_t(cosine), int32_t(sine)));
    }
    // toblocker points from the defender to the blocker, so half a turn reverses it. The lead is
    // subtracted because it was measured from the defender's end of the line.
    k->work[W_HEADING] = (toblocker - lead - 2047) & 4095;
    k->work[W_SPEED] = -1;
}

void ASSIGNO_escortheading(PlayerRec* k)
{
    PlayerRec* c = gamestate.ballcarrier;
    // A negative heading makes runheading leave the player alone, which is the outcome when there
    // is neither a carrier nor a punt with a target.
    k->work[W_HEADING] = -1;
    k->work[W_SPEED] = -1;
    if (c && c->body) {
        int32_t cx = posx(c), cy = posy(c);
        // Aims 3 yards to whichever side of the carrier the blocker is already on, so he does not
        // cross the carrier's path, and no more than 23 yards from the middle of the field.
        int32_t tx = std::clamp(cx + (posx(k) < cx ? -3 : 3) * YARD, -23 * YARD, 23 * YARD);
        // The remainder keeps the stored number within the side's slots. If that defender is
        // behind the carrier, the blocker drops to 2 yards behind the carrier instead of leading
        // him.
        PlayerRec* key = PLAYER_get(defenceside, offencedata.second[4] % MATCH_SIDEPLAYERS);
        int32_t ty;
        if (key && key->body && posy(key) < cy) {
            ty = cy - 2 * YARD;
        } else {
            bool straight = PLAYER_moving(c) && folded(fieldgeo::heading(c->body->vel[0], c->body->vel[1])) <= 512;
            ty = cy + (straight ? 8 : 5) * YARD;
        }
        int32_t heading = fieldgeo::heading(tx - posx(k), ty - posy(k));
        if (posy(k) >= cy && std::abs(posx(k) - cx) <= 8 * YARD) {
            k->work[W_HEADING] = heading;
        } else {
            // A blocker behind the carrier, or more than 8 yards to his side, jogs on a heading
            // bent halfway toward 0. The signed form is needed for the halving: 3000 is -1096,
            // which halves to -548 and becomes 3548.
            k->work[W_HEADING] = (signedangle(heading) / 2) & 4095;
            k->work[W_SPEED] = SPEED_JOG;
        }
        return;
    }
    if (ball.state == BALL_PUNT && ball.targetx != BALL_NOTARGET) {
        int32_t ty = ball.targety + (sidebit() ? 4 * YARD : 0);
        k->work[W_HEADING] = fieldgeo::heading(ball.targetx - posx(k), ty - posy(k));
    }
}

PlayerRec* ASSIGNO_findhelpblock(PlayerRec* k)
{
    if (k->formationpos < 6 || k->formationpos > 8 || kickplay() || !k->body)
        return nullptr;
    PlayerRec* best = nullptr;
    int32_t bestscore = 170;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* d = PLAYER_get(defenceside, slot);
        // The defender must be in contact and held by exactly one man with no helper yet, so a
        // third blocker cannot join.
        if (!d || !d->body || !hascontact(d) || d->engaged != 1 || dteamlink(d))
            continue;
        PlayerRec* holder = d->engagedwith;
        if (!holder || holder == k || !holder->body || holder->side != offenceside)
            continue;
        int32_t dx = posx(d) - posx(k), dy = posy(d) - posy(k);
        if (std::abs(dx) > 2 * YARD || dy < -YARD / 2 || dy > 2 * YARD)
            continue;
        // Favours a wide angle between the two blockers as the defender sees them, and a strong
        // tackler against a weak holder. Angle 150, tackle 80 and pass block 90 give 140, short of
        // the 170 needed; a user's defender would reach 276. Ties keep the lower slot.
        int32_t score = folded(angleto(d, k) - angleto(d, holder)) + d->ratings.tackle - holder->ratings.passblock +
                        (user(d) ? 136 : 0);
        if (score > bestscore) {
            bestscore = score;
            best = d;
        }
    }
    return best;
}

// Tried from the steps while no bout is running. The geometry tests come first and use no draws;
// on success both players get a new step, so the caller must return at once.
bool ASSIGNO_shedblock(PlayerRec* k)
{
    if (!PLAYER_balllive() || kickplay() || sidebit() || !k->body)
        return false;
    PlayerRec* d = k->engagedwith;
    if (folded(k->facing) > 455 || !d || !d->body || lying(d) || busy(d) || d->engaged > 1 || dteamlink(d))
        return false;
    if (folded(d->facing - angleto(d, k)) > 136)
        return false;
    int32_t v[2] = {posx(k) - posx(d), posy(k) - posy(d)};
    int32_t dist = PHYS_veclen(v);
    // The move starts only in a narrow band of 2 1/4 to 2 1/2 yards, before the defender is near
    // enough for ASSIGNO_engagestrength.
    if (dist < YARD * 9 / 4 || dist > YARD * 5 / 2)
        return false;
    int32_t l = (d->ratings.strength + d->ratings.tackle + d->ratings.weight) / 3;
    // Two opposed draws spread the margin by up to 44 either way, with small changes the most
    // common.
    l += draw(45);
    l -= draw(45);
    l -= (k->ratings.strength + k->ratings.weight + blockrating(k)) / 3;
    if (passplay() && k->formationpos >= 6 && k->formationpos <= 8)
        l -= 25;
    // The margin doubles as a percentage: 30 succeeds in 30 tries of 100. The second draw is
    // skipped when the margin is not positive.
    if (l <= 0 || draw(100) >= l)
        return false;
    int32_t toward = angleto(k, d);
    int32_t off = signedangle(k->facing - toward);
    int side = off >= 0 ? 1 : 0;
    // A blocker looking almost straight at his man is turned to 113 units off, about 10 degrees,
    // on the side already chosen. The side passed to step 60 therefore agrees with his facing.
    if (std::abs(off) <= 112)
        k->facing = uint16_t((toward + (side ? 113 : -113)) & 4095);
    bool flag = draw(150) < l + k->ratings.agility - d->ratings.agility;
    ASSIGNO_disengage(k);
    k->engagedwith = nullptr;
    ASSIGN_push(k, ASSIGN_cmd(60, uint8_t(side)));
    ASSIGN_push(d, ASSIGN_cmd(61, 0, uint8_t(flag)));
    return true;
}

// ---------------------------------------------------------------------------------------------
// The steps

namespace {

// Runs the step's chosen heading: none stands, speed -1 plain steering.
void runheading(PlayerRec* p)
{
    int32_t heading = p->work[W_HEADING];
    if (heading < 0)
        return;
    if (p->work[W_SPEED] < 0)
        ASSIGN_move(p, MOVE_RUN, uint16_t(heading), uint16_t(heading), SPEED_FULL);
    else
        ASSIGN_move(p, MOVE_RUNAT, uint16_t(heading), uint16_t(heading), p->work[W_SPEED]);
}

// The decision timer: true when it ran out (it then restarts at the interval).
bool decide(PlayerRec* p, int32_t interval)
{
    // The start methods set the timer to 0, so the first frame that has ticks decides at once.
    // After that, an interval of 2 at one tick a call fires on every third call, because the timer
    // must go below 0.
    p->work[W_TIMER] -= frameticks;
    if (p->work[W_TIMER] >= 0)
        return false;
    p->work[W_TIMER] = interval;
    return true;
}

void carrierruns(PlayerRec* p)
{
    ASSIGNO_disengage(p);
    // The heading is cut to 128 steps of 32 units so that it fits the byte parameter.
    ASSIGN_give(p, ASSIGN_cmd(9, 0, uint8_t((p->facing & 0xFFF) >> 5)));   // he runs on along his facing
}

// A strength of 0 leaves the timer at 0, so callers look at engagetimer afterwards to learn
// whether a bout began.
void engagetest(PlayerRec* p)
{
    int32_t bout = ASSIGNO_engagestrength(p);
    if (bout > 0)
        ASSIGNO_engage(p, bout);
}

bool onoffence(const PlayerRec* p) { return p->side == offenceside; }

}  // namespace

// The zero timer makes the first tick choose a heading, and -1 keeps the player from running on a
// stale one before that.
int16_t ASSIGNO_runblockstart(PlayerRec* player)
{
    player->work[W_TIMER] = 0;
    player->work[W_HEADING] = -1;
    player->work[W_SPEED] = -1;
    return 0;
}

// The checks every blocking tick starts with: a celebrating blocker ends the step (1), one without a
// body waits (0), one who has got the ball runs with it (1); -1 when the tick goes on.
static int16_t blockerchecks(PlayerRec* p)
{
    if (PLAYER_maybecelebrate(p, 1))
        return 1;
    if (!p->body)
        return 0;
    if (p == gamestate.ballcarrier) {
        // The bout has to end before the step changes, or the defender would stay counted as held.
        carrierruns(p);
        return 1;
    }
    return -1;
}

int16_t ASSIGNO_runblock(PlayerRec* p)
{
    if (int16_t result = blockerchecks(p); result >= 0)
        return result;
    if (!onoffence(p)) {
        if (user(p))
            return 0;
        // While a punt is in the air and the line is not yet crossed, a blocker whose side is not
        // the offence stands facing heading 0; in other cases he pursues.
        if (ball.state != BALL_PUNT || pastline()) {
            ASSIGN_give(p, ASSIGN_cmd(STEP_PURSUE));
            return 1;
        }
        ASSIGN_move(p, MOVE_RUNAT, 0, 0, 0);
        p->facing = 0;
        return 0;
    }
    // ASSIGNO_passblock hands back to run blocking once the line is crossed. The two tests exclude
    // each other, so the steps cannot bounce a player back and forth.
    if (passplay() && !pastline()) {
        ASSIGN_give(p, ASSIGN_cmd(27));
        return 1;
    }
    if (PLAYER_knockback(p)) {
        ASSIGNO_disengage(p);
        return 0;
    }
    if (ball.state == BALL_FORWARDPASS || p->engagetimer != 0)
        return 0;
    if (p->engagedwith) {
        // The shed is tried before engagement because it works at a longer distance and ends the
        // step; the engagement draws are then not made.
        if (ASSIGNO_shedblock(p))
            return 1;
        engagetest(p);
        if (p->engagetimer != 0 || user(p))
            return 0;
    } else if (user(p)) {
        return 0;
    }
    // Better blockers rethink sooner: a rating sum below 128 gives 5, 128 to 255 gives 4, and 256
    // to 383 gives 3.
    int32_t interval = (((p->ratings.runblock + p->ratings.awareness) >> 7 & 3) ^ 3) + 2;
    if (decide(p, interval)) {
        if (p->engagedwith)
            ASSIGNO_interceptheading(p);
        else
            ASSIGNO_escortheading(p);
    }
    runheading(p);
    return 0;
}

int16_t ASSIGNO_passblockstart(PlayerRec* p)
{
    p->work[W_HEADING] = -1;
    p->work[W_TIMER] = 0;
    p->work[W_POCKET] = 1;
    p->work[W_DEPTH] = DEPTHSET;
    p->queue[0].param[0] = 0;
    if (!p->body)
        return 0;
    int32_t x = posx(p);
    p->work[W_STARTX] = x;
    // The man at position 7 picks his first shuffle side by a draw; the others start toward their
    // own side of the field's middle.
    int sign = p->formationpos == 7 ? (draw(2) ? 1 : -1) : (x < 0 ? -1 : 1);
    p->work[W_SHUFFLE] = 15 * sign;
    p->work[W_SPEED] = (p->formationpos >= 6 && p->formationpos <= 8) ? SPEED_WALK : SPEED_JOG;
    if (std::abs(posy(p) - ball.spoty) <= 3 * YARD) {
        int32_t divisor = !kickplay() ? 8 : PLAY_anyassign(offenceside, 33) ? 16 : 10;
        // Men farther from the ball drop deeper, which curves the pocket. At 4 yards out with
        // divisor 8 the drop is half a yard plus half a yard; the larger divisors on kick plays
        // flatten the curve.
        p->work[W_DEPTH] = posy(p) - std::abs(ball.spotx - x) / divisor - YARD / 2;
    } else if (p->queue[0].param[1]) {
        p->work[W_DEPTH] = ball.spoty - YARD * 9 / 2;
    }
    PLAYER_requestaction(p, ACT_STAND);
    return 0;
}

int16_t ASSIGNO_passblock(PlayerRec* p)
{
    if (int16_t result = blockerchecks(p); result >= 0)
        return result;
    if (!onoffence(p)) {
        ASSIGN_give(p, ASSIGN_cmd(STEP_PURSUE));
        return 1;
    }
    if (pastline()) {
        ASSIGN_give(p, ASSIGN_cmd(STEP_RUNBLOCK));
        return 1;
    }
    if (PLAYER_knockback(p)) {
        ASSIGNO_disengage(p);
        return 0;
    }
    if (p->engagetimer != 0)
        return 0;
    if (p->engagedwith) {
        engagetest(p);
        if (p->engagetimer != 0)
            return 0;
    } else if (p->queue[0].param[1] == 0) {
        if (PlayerRec* d = ASSIGNO_findhelpblock(p)) {
            // ASSIGNO_canengage tests the blocker's current partner, so the candidate is put in
            // just for the call. It must be cleared again: a helper with engagedwith set is
            // refused by ASSIGNO_blockcontest.
            p->engagedwith = d;
            bool now = ASSIGNO_canengage(p);
            p->engagedwith = nullptr;
            if (now)
                setdteamlink(d, p);
        }
    }
    if (user(p))
        return 0;
    int32_t interval = (((p->ratings.passblock + p->ratings.awareness) >> 6 & 7) ^ 7) + 2;
    int32_t line = ball.spoty;
    ObjRecord* b = BALL_body();
    int32_t bx = b ? b->pos[0] : ball.spotx;
    // Once the ball is more than 4 yards sideways of its spot the pocket is given up, and it stays
    // so until the step is started again.
    if (p->work[W_POCKET] && std::abs(bx - ball.spotx) > 4 * YARD)
        p->work[W_POCKET] = 0;
    if (!p->work[W_POCKET]) {
        if (decide(p, interval)) {
            if (p->engagedwith) {
                ASSIGNO_interceptheading(p);
            } else {
                int32_t tx = std::clamp(bx, -19 * YARD, 19 * YARD), ty = line;
                if (lineman(p)) {
                    // Spreads the line so that they do not all run to one point: position 5 goes 6
                    // yards to the +x side of the ball, 7 goes 3 yards, and 9 runs to the ball's
                    // own x.
                    tx += YARD * 27 / 2 - YARD * 3 / 2 * p->formationpos;
                    ty -= 3 * YARD;
                }
                p->work[W_HEADING] = fieldgeo::heading(tx - posx(p), ty - posy(p));
                p->work[W_SPEED] = -1;
            }
        }
        runheading(p);
        return 0;
    }
    if (p->work[W_DEPTH] != DEPTHSET) {
        // The backpedal aims 9 yards behind the line, but the depth set at the start ends it. The
        // sentinel stored afterwards makes the drop happen once per start of the step.
        if (posy(p) > p->work[W_DEPTH]) {
            int32_t tx = ball.spotx;
            if (p->queue[0].param[1] == 1)
                tx += posx(p) < ball.spotx ? -3 * YARD : 3 * YARD;
            uint16_t heading = uint16_t(fieldgeo::heading(tx - posx(p), line - 9 * YARD - posy(p)));
            ASSIGN_move(p, MOVE_BACKPEDAL, heading, 0, p->work[W_SPEED] < 0 ? SPEED_JOG : p->work[W_SPEED]);
            return 0;
        }
        p->work[W_DEPTH] = DEPTHSET;
    }
    PlayerRec* d = p->engagedwith;
    if (d && d->body) {
        // With param[0] at 1, the partner is kept only if he is close enough to engage, or is
        // moving toward -y near the line while the blocker is still within a yard and a half of
        // his starting x. Otherwise he is let go and the parameter is cleared.
        bool keep = p->queue[0].param[0] != 1 ||
                    (d->body->vel[1] < 0 && std::abs(posy(d) - line) <= 2 * YARD &&
                     std::abs(posx(p) - p->work[W_STARTX]) <= YARD * 3 / 2) ||
                    ASSIGNO_canengage(p);
        if (keep) {
            if (ASSIGNO_shedblock(p))
                return 1;
            int32_t previous = p->work[W_HEADING];
            if (decide(p, interval)) {
                ASSIGNO_interceptheading(p);
                previous = p->work[W_HEADING];
            }
            // While the defender is still in front and the blocker no deeper than 8 yards, he
            // sidesteps a quarter turn to the side his heading calls for. He faces outward from a
            // point 8 yards behind the ball's spot, keeping his back to it.
            if (posy(p) >= line - 8 * YARD && posy(p) < posy(d)) {
                int32_t side = signedangle(previous - p->facing) >= 0 ? 1024 : -1024;
                uint16_t away = uint16_t(fieldgeo::heading(posx(p) - ball.spotx, posy(p) - (line - 8 * YARD)));
                ASSIGN_move(p, MOVE_BACKPEDAL, uint16_t((p->facing + side) & 4095), away, SPEED_JOG);
                return 0;
            }
            runheading(p);
            return 0;
        }
        p->engagedwith = nullptr;
        p->queue[0].param[0] = 0;
        return 0;
    }
    if (PLAY_anyassign(offenceside, 32) && !sidebit()) {
        ASSIGN_give(p, ASSIGN_cmd(STEP_PURSUE));
        return 1;
    }
    // Shuffle: 15 ticks one way, 15 the other.
    int32_t& sh = p->work[W_SHUFFLE];
    // The sign holds the direction and the size the ticks left; reaching 0 flips it to a full 15
    // the other way.
    if (sh > 0) {
        sh -= frameticks;
        if (sh <= 0)
            sh = -15;
    } else {
        sh += frameticks;
        if (sh >= 0)
            sh = 15;
    }
    // 1080 is slightly more than a quarter turn, so the sidestep also drifts a little backward.
    uint16_t heading = uint16_t((p->facing + (sh > 0 ? 1080 : -1080)) & 4095);
    ASSIGN_move(p, MOVE_BACKPEDAL, heading, p->facing, SPEED_WALK);
    return 0;
}

int16_t ASSIGNO_leadblockstart(PlayerRec* p)
{
    p->work[W_TIMER] = 0;
    p->work[W_HEADING] = -1;
    p->work[W_SPEED] = -1;
    PLAYER_requestaction(p, ACT_STAND);
    return 0;
}

int16_t ASSIGNO_leadblock(PlayerRec* p)
{
    if (int16_t result = blockerchecks(p); result >= 0)
        return result;
    if (!onoffence(p)) {
        ASSIGN_give(p, ASSIGN_cmd(STEP_PURSUE));
        return 1;
    }
    if (PLAYER_knockback(p)) {
        ASSIGNO_disengage(p);
        return 0;
    }
    if (p->engagetimer != 0)
        return 0;
    if (p->engagedwith) {
        engagetest(p);
        if (p->engagetimer != 0)
            return 0;
    }
    if (user(p))
        return 0;
    int32_t interval = (((p->ratings.runblock + p->ratings.awareness) >> 6 & 7) ^ 7) + 2;
    if (decide(p, interval)) {
        PlayerRec* d = p->engagedwith;
        if (d && d->body) {
            ASSIGNO_interceptheading(p);
            int hole = offencedata.hole;
            // Applied after ASSIGNO_interceptheading, since it overrides the heading and speed
            // just stored there.
            if ((PlayFlags & PLAYFLAG_READORDER) && !pastline() && (hole > 4 || hole == 0) && hole < 10 &&
                offencestate.pressure > 72) {
                bool odd = hole % 2 == 1;
                // Measures the gap toward the side the hole's parity selects. Hole 0 counts as
                // even, so it goes with position 9.
                int32_t out = odd ? posx(p) - posx(d) : posx(d) - posx(p);
                if (p->formationpos == (odd ? 5 : 9) && out > YARD * 85 / 100) {
                    p->work[W_SPEED] = SPEED_JOG;
                    // 3299 is -797 in signed form, so the two headings are mirror images, about 70
                    // degrees to either side of 0.
                    p->work[W_HEADING] = odd ? 3299 : 796;
                }
            }
        } else {
            ASSIGNO_escortheading(p);
        }
    }
    runheading(p);
    return 0;
}
