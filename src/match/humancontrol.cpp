/*
 * Turns each controller's button word and stick for the current step into what its player does:
 * moving, ball-carrier moves, throws, switching to another player, aiming kicks and placing the
 * ball. Most control routines first give way when user control is suspended, then move the player
 * by the stick, then take the new presses once and hand them to a simple-mode or a full-button
 * branch. Taking presses marks them as seen in gamestate.prevbuttons, so order matters wherever
 * two readers share a step. Many button moves share the player's reactiontimer as a cooldown. The
 * kick meter has its own small state machine, armed, running, stopped, fed from the input records.
 */
#include "match/humancontrol.h"

#include <cstring>
#include <algorithm>
#include <cstdlib>

#include "assign/assign.h"
#include "assign/compiler.h"
#include "assign/fieldgeometry.h"
#include "assign/offence.h"
#include "assign/defence.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/players.h"
#include "league/playbook.h"
#include "match/arcade.h"
#include "match/ball.h"
#include "match/buttonroles.h"
#include "match/clocks.h"
#include "match/collide.h"
#include "match/coachmode.h"
#include "match/fieldmarks.h"
#include "match/lockstep.h"
#include "match/matchinput.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/playcalls.h"
#include "match/playscripts.h"
#include "match/running.h"
#include "match/state.h"
#include "match/wrapup.h"
#include "presentation/cameras.h"
#include "presentation/lookat.h"
#include "presentation/matchsounds.h"

using fieldgeo::folded;

KickMeter kickmeter = {KICKMETER_STOPPED, false, 0, 0, {0, 0}, 255, 0};
// Non-zero makes JOY_assignatsnap start each controller on the slot JOY_rememberslots kept for it;
// kickoffs ignore the lock.
uint8_t playerlock;
// Simple-mode bytes by position in the active list.
static uint8_t simplestate[CTRLLIST_MAX][2];   // the simple-mode byte, then a second control byte
// JOY_ctrlstate clears both bytes at every call, so whatever a caller writes through the pointer
// is gone by the next lookup.
static uint8_t notinlist[2];   // the byte of a controller that is not in play: never simple

// The kick steps keep the kick flags (high bits) and the aim offset (low 12 bits, signed) in this
// work word.
constexpr int KICK_AIMWORD = 3;
// The aim moves 8 units a tick, so centre to limit takes 26 ticks. The limit must fit the signed
// 12-bit field, which holds -2048 to 2047.
constexpr int32_t KICK_AIMLIMIT = 208;
// The marking official's work word whose value 4 lets the user move the spot.
constexpr int SPOT_STATEWORD = 0;
constexpr uint8_t STEP_RESPOT = 75;
constexpr uint8_t STEP_THROW = 14;
constexpr uint8_t STEP_HANDOFF = 11;
constexpr uint8_t STEP_SHED = 48;
constexpr uint32_t PLAYERFLAG_NOPITCH = 0x400;   // the quarterback has pump-faked this play

// The 16 combinations of the direction bits (up 1, right 2, down 4, left 8) as headings.
static constexpr int16_t STICKHEADINGS[16] = {-1,   0,    1024, 512,  2048, 0,    1536, 512,
                                              3072, 3584, 1024, 512,  2560, 3584, 1536, 512};

// ---------------------------------------------------------------------------------------------
// Small helpers

static int ctrlof(const PlayerRec* p) { return p->controller & PLAYERCTRL_NUMBERMASK; }
// Controller numbers come from masked player bytes, from lists with an end mark and from 255 as
// nobody, so they are tested here before they index the per-controller arrays.
static bool validctrl(int c) { return c >= 0 && c < MATCH_CONTROLLERS; }
static uint32_t current(int c) { return validctrl(c) ? gamestate.stepbuttons[c] : 0; }
static uint32_t button(int c, int role) { return JOY_rolebutton(c, role); }
static bool live() { return (PlayFlags & PLAYFLAG_BALLLIVE) != 0; }
static bool outofplay(const PlayerRec* p) { return (p->flags & PLAYERFLAG_OUTOFPLAY) != 0; }
// A zero catchlow takes the player out of the nearest-player searches, the pitch and the simple
// pass.
static bool upright(const PlayerRec* p) { return p->catchlow != 0; }
// Accepts null, so the result of PLAYER_get can be passed straight in; a true result also promises
// that the body exists.
static bool activeplayer(const PlayerRec* p) { return p && p->body && (p->body->flags & OBJF_ACTIVE); }
static bool userheld(const PlayerRec* p) { return fieldgeo::usercontrolled(p); }
static bool kickoff() { return gamestate.down == DOWN_KICKOFF; }
static bool actionlocked(const PlayerRec* p) { return p->body && (p->body->flags & OBJF_ACTIONLOCK); }
// +1 for a player of the side that had the ball at the snap (it attacks +y), else -1.
static int32_t forward(const PlayerRec* p) { return (p->flags & PLAYERFLAG_OFFENCE) ? 1 : -1; }

// Every user-control routine gives the player back to the computer while user control is suspended.
static bool suspended(PlayerRec* p)
{
    // Callers ask this before reading any button, so presses are not marked as seen by a routine
    // that gives way.
    if (!(PlayFlags & PLAYFLAG_NOUSERCONTROL))
        return false;
    p->flags &= ~PLAYERFLAG_USERTAKEN;
    return true;
}

template <typename Fn> static void forsideplayers(int side, Fn fn)
{
    // Empty slots are skipped, but a player handed to fn may still lack a body, so users of the
    // body test activeplayer first. Slots run upwards, which settles ties in the nearest searches.
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        if (PlayerRec* p = PLAYER_get(side, slot))
            fn(p);
    }
}

template <typename Fn> static void foractivectrl(Fn fn)
{
    // The list stops at its end mark or when it is full, whichever comes first.
    for (int i = 0; i < CTRLLIST_MAX && ctrlactive[i] != CTRLLIST_END; i++) {
        if (validctrl(ctrlactive[i]))
            fn(int(ctrlactive[i]));
    }
}

static void ballpos(int32_t out[2])
{
    int32_t b[3];
    BALL_position(b);
    out[0] = b[0];
    out[1] = b[1];
}

// How far the player stands past the ball in his side's attacking direction.
static int32_t pastball(const PlayerRec* p)
{
    // The sign depends on the side: with the ball at y 20 and a player at y 30 the result is 10
    // for the offence and -10 for the defence. A defender's value therefore grows as he goes
    // behind the offence's line.
    int32_t b[2];
    ballpos(b);
    return forward(p) * (p->body->pos[1] - b[1]);
}

// The nearest active, upright player of the side to the point (by the octagonal distance).
static PlayerRec* nearestto(int side, int32_t x, int32_t y)
{
    PlayerRec* best = nullptr;
    int32_t bestd = 0;
    forsideplayers(side, [&](PlayerRec* p) {
        if (!activeplayer(p) || !upright(p))
            return;
        // The comparison is strict, so of two equally near players the lower slot wins. The result
        // is null when nobody qualifies.
        int32_t d = fieldgeo::distto(p, x, y);
        if (!best || d < bestd) {
            best = p;
            bestd = d;
        }
    });
    return best;
}

// The head turns to the carrier, or to the ball, for 60 ticks.
static void lookatplay(PlayerRec* p)
{
    ObjRecord* target = gamestate.ballcarrier ? gamestate.ballcarrier->body : BALL_body();
    if (target && target != p->body)
        ANIM_lookat(p, target, 60);
}

// ---------------------------------------------------------------------------------------------
// Button edges and the stick

uint32_t JOY_newpresses(int controller)
{
    if (!validctrl(controller))
        return 0;
    uint32_t cur = gamestate.stepbuttons[controller];
    // A bit survives only if it changed and is now down: with 0011 before and 0110 now, the change
    // is 0101 and the new press 0100. Storing the word then makes a second call in the same step
    // return 0, which is why the control routines call this once and pass the result on.
    uint32_t fresh = (gamestate.prevbuttons[controller] ^ cur) & cur;
    gamestate.prevbuttons[controller] = cur;
    return fresh;
}

uint32_t JOY_changes(int controller)
{
    // Holds releases as well as presses and leaves prevbuttons alone, so it must be read before
    // JOY_newpresses, after which it would be 0.
    return validctrl(controller) ? gamestate.prevbuttons[controller] ^ gamestate.stepbuttons[controller] : 0;
}

// Headings count 4096 to the full turn: right alone (2) gives 1024 and up with right (3) gives
// 512. Opposed directions still give a heading: up beats down and right beats left. No direction
// gives -1.
int32_t JOY_stickoctant(uint32_t word) { return STICKHEADINGS[(word >> 20) & 15]; }

uint16_t JOY_stickheading(PlayerRec* player)
{
    int c = ctrlof(player);
    int32_t h = JOY_stickoctant(current(c));
    // The test has to come before the mask below, since -1 masked to 12 bits would pass as the
    // valid heading 4095.
    if (h < 0)
        return 0xFFFF;
    return uint16_t((h + CAM_teamfacing(0, c)) & 0xFFF);
}

// An off-centre analog stick: its heading through the controller's camera and its strength 0..15.
static bool analogstick(int c, uint16_t* heading, int32_t* strength)
{
    const CtrlInput& input = gamestate.inputs[c];
    if (!input.analog)
        return false;
    uint32_t word = current(c);
    // An axis counts only when one of its direction bits is set; otherwise it is held at the
    // centre value 16. This keeps small drift out, and keeps out a y value that has no up or down
    // bit with it.
    int32_t x = (word & (BTN_LEFT | BTN_RIGHT)) ? input.x : 16;
    int32_t y = (word & (BTN_UP | BTN_DOWN)) ? input.y : 16;
    if (x == 16 && y == 16)
        return false;
    // The y axis is turned over, as input values below 16 mean up. With x at 24 and y centred the
    // vector is 8 units to the right and the strength 8; a full push of 16 units is capped at 15.
    int32_t v[2] = {(x - 16) * 0x10000, (16 - y) * 0x10000};
    *heading = uint16_t((PHYS_vectoangle(v) + CAM_teamfacing(0, c)) & 0xFFF);
    *strength = std::min(PHYS_veclen(v) >> 16, 15);
    return true;
}

int32_t JOY_analogmove(PlayerRec* player)
{
    int c = ctrlof(player);
    if (!validctrl(c))
        return -1;
    // While this holds, a light push does not slow him to a walk and no run action is asked for.
    bool quarterback = player->formationpos == 0 && (PlayFlags & PLAYFLAG_NAMEDRECEIVERS);
    uint16_t h;
    int32_t r;
    if (analogstick(c, &h, &r)) {
        // Strength 0 to 15 becomes a speed of 0x1000 to 0x10000. Up to strength 11 (0xC000) a
        // player without the ball sidesteps and keeps his facing, unless he already faces that
        // way. Otherwise up to strength 8 (0x9000) he moves slowly and turns to the heading, and
        // anything stronger steers at full speed.
        int32_t k = (r + 1) * 0x1000;
        if (k < 0xCCCD && gamestate.ballcarrier != player && h != player->facing)
            ASSIGN_move(player, RUN_STRAFE, h, player->facing, k);
        else if (k < 0x999A && !quarterback)
            ASSIGN_move(player, RUN_STRAFE, h, h, k);
        else {
            ASSIGN_move(player, RUN_STEER, h, h, SPEED_FULL);
            if (!quarterback)
                PLAYER_requestaction(player, ACT_RUN);
        }
        return h;
    }
    h = JOY_stickheading(player);
    if (h == 0xFFFF)
        return -1;
    // Direction bits without an analog deflection carry no strength, so the player goes at full
    // speed.
    ASSIGN_move(player, RUN_STEER, h, h, SPEED_FULL);
    return h;
}

void JOY_aimpassanalog(PlayerRec* passer, int32_t target[2])
{
    if (!passer || !target || USET_byte(USET_PASSINGMODE) != 1)
        return;
    int c = ctrlof(passer);
    if ((passer->controller & PLAYERCTRL_KINDMASK) != PLAYERCTRL_USER || !validctrl(c))
        return;
    int32_t d, strength;
    uint16_t h;
    if (analogstick(c, &h, &strength)) {
        // Strength 0 gives 0xA800 and strength 15 gives 0x8000 + 16 * 0x2800 = 0x30000, exactly
        // the upper bound of the clamp below.
        d = 0x8000 + (strength + 1) * 0x2800;
    } else {
        h = JOY_stickheading(passer);
        if (h == 0xFFFF)
            return;
        // Without a strength the shift grows with the length of the target vector, about one part
        // in 25.6 of it before the factor 16 below. The product is formed in 64 bits because a
        // long vector times 2560 would overflow 32.
        d = int32_t(int64_t(PHYS_veclen(target)) * 2560 >> 16);
    }
    d = std::clamp(d, 0x8000, 0x30000);
    int32_t move[2];
    PHYS_polartovec(h, move, 16 * d);
    target[0] += move[0];
    target[1] += move[1];
}

// ---------------------------------------------------------------------------------------------
// Take-over

// The buttons whose new press takes over: every button but the directions, pause/menu and 0x10000
// and the menu page bits.
static constexpr uint32_t TAKEOVERBUTTONS = 0xFFF6C003u & ~(BTN_UP | BTN_RIGHT | BTN_DOWN | BTN_LEFT);

void JOY_checktakeover(PlayerRec* player)
{
    int c = ctrlof(player);
    if (!validctrl(c))
        return;
    uint32_t cur = gamestate.stepbuttons[c];
    if (!CTRL_issaved() && !(PlayFlags & PLAYFLAG_NOUSERCONTROL)) {
        // On a take-over press prevbuttons is left as it was, so the control routine that runs
        // next still finds the same press new and acts on it. In the other case the word is
        // stored, so a button held since earlier does not count later.
        if (~gamestate.prevbuttons[c] & cur & TAKEOVERBUTTONS)
            player->flags |= PLAYERFLAG_USERTAKEN;
        else
            gamestate.prevbuttons[c] = cur;
        return;
    }
    // Without user control the take-over is withdrawn. The buttons count as seen only while the
    // controllers are saved; under the suspension flag alone prevbuttons stays unchanged.
    player->flags &= ~PLAYERFLAG_USERTAKEN;
    if (CTRL_issaved())
        gamestate.prevbuttons[c] = cur;
}

// ---------------------------------------------------------------------------------------------
// Simple mode

void JOY_initsimple()
{
    // The bytes go by position in the active list, not by controller number, so this has to run
    // again whenever that list changes, as JOY_restorectrls does. Match style 2 makes every listed
    // controller simple; otherwise layout slot 4 decides for each one.
    std::memset(simplestate, 0, sizeof simplestate);
    for (int i = 0; i < CTRLLIST_MAX && ctrlactive[i] != CTRLLIST_END; i++) {
        uint8_t c = ctrlactive[i];
        bool simple = matchstyle == 2 || (c < BUTTON_CONTROLLERS && buttonlayoutslot[c] == 4);
        simplestate[i][0] = simple ? 1 : 0;
    }
}

uint8_t* JOY_ctrlstate(int controller)
{
    // The pointer leads into the live table for a listed controller, so a caller can change its
    // mode bytes in place; it goes stale in meaning once the list is reordered.
    int index = JOY_listposition(controller);
    notinlist[0] = notinlist[1] = 0;
    return index >= 0 ? simplestate[index] : notinlist;
}

bool JOY_ctrlready(uint8_t controllerbyte)
{
    if ((controllerbyte & PLAYERCTRL_KINDMASK) != PLAYERCTRL_USER)
        return false;
    // Only the exact value 1 means simple mode. Any other value in the byte, zero or not, leaves
    // the player on the full buttons.
    return *JOY_ctrlstate(controllerbyte & PLAYERCTRL_NUMBERMASK) == 1;
}

bool JOY_issimple(const PlayerRec* player) { return JOY_ctrlready(player->controller); }

// ---------------------------------------------------------------------------------------------
// Receivers

// The offence player of read i (a receiver 0..4) when he can be thrown to, else null.
static PlayerRec* eligible(int i)
{
    // Both the read count and the slot are checked against their ranges before use, so a read that
    // names no proper player simply yields null.
    if (i < 0 || i >= std::clamp<int>(offencedata.readcount, 0, 5))
        return nullptr;
    uint8_t slot = offencedata.readslots[i];
    if (slot >= MATCH_SIDEPLAYERS)
        return nullptr;
    PlayerRec* r = PLAYER_get(offenceside, slot);
    return activeplayer(r) ? r : nullptr;
}

static bool eligibleslot(int slot)
{
    for (int i = 0; i < 5; i++) {
        if (PlayerRec* r = eligible(i); r && r->slot == slot)
            return true;
    }
    return false;
}

// The receiver is a slot number on the passer's side, with -1 for throwing the ball away and -2
// for a throw at no one. The target is settled before the step is given, so a refused throw leaves
// the passer's current assignment running.
void JOY_throwto(PlayerRec* player, int32_t receiver, bool lob)
{
    uint8_t target;
    if (receiver == -1)
        target = THROW_AWAY;
    else if (receiver == -2)
        target = THROW_NONE;
    else if (receiver >= 0 && receiver < MATCH_SIDEPLAYERS && activeplayer(PLAYER_get(player->side, receiver)))
        target = uint8_t(receiver);
    else
        return;   // nobody there to throw to: no throw
    ASSIGN_give(player, ASSIGN_cmd(STEP_THROW, target, lob ? 252 : 0, 0));
}

// A throw to read i's receiver, or the quarterback's pitch to him with button 6 held.
static void throwtoread(PlayerRec* qb, int c, int i, uint32_t held)
{
    PlayerRec* r = eligible(i);
    if (!r)
        return;
    // This mark has two readers: while it is non-zero JOY_passcontrol accepts no further receiver
    // button, and JOY_dropcontrol watches for the release of these same buttons.
    gamestate.receiverbuttons |= RECEIVERBUTTONS[i];
    // If the cooldown is running or a pump fake has ruled the pitch out, holding button 6 does not
    // block the press; it falls through to an ordinary throw.
    if ((held & button(c, 6)) && qb->reactiontimer == 0 && !(qb->flags & PLAYERFLAG_NOPITCH)) {
        ASSIGNO_pitch(qb, 1, r->slot);
        qb->reactiontimer = USERTIMER;
        return;
    }
    JOY_throwto(qb, r->slot, (held & button(c, 7)) != 0);
}

int JOY_pitchnearest(PlayerRec* carrier, int kind)
{
    if (!live() || gamestate.ballcarrier != carrier || !carrier->body)
        return 0;
    const int32_t* at = carrier->body->pos;
    PlayerRec* best = nullptr;
    int32_t bestd = 0;
    forsideplayers(carrier->side, [&](PlayerRec* m) {
        if (m == carrier || !activeplayer(m) || !upright(m))
            return;
        const int32_t* pos = m->body->pos;
        if (std::abs(pos[0]) > 24 * YARD || std::abs(pos[1]) > 59 * YARD)
            return;
        // Only team-mates level with the carrier or behind him remain. Multiplying by his
        // attacking direction makes the one test serve both sides.
        if (forward(carrier) * (pos[1] - at[1]) > 0)
            return;   // ahead of him
        // The mate is judged where his velocity will take him, 16 ticks ahead across the field and
        // 20 along it, while the carrier's present position is used. The distance is the longer
        // part plus half the shorter: 2 yards by 1 yard gives 2.5.
        int32_t dx = std::abs(pos[0] + 16 * m->body->vel[0] - at[0]);
        int32_t dy = std::abs(pos[1] + 20 * m->body->vel[1] - at[1]);
        int32_t d = std::max(dx, dy) + std::min(dx, dy) / 2;
        if (!best || d < bestd) {
            best = m;
            bestd = d;
        }
    });
    // Kind 1 is the pitch and reaches up to 3 yards; any other kind is a hand-off and reaches up
    // to 4. Returning 0 means nothing was started and the carrier's assignment is untouched.
    if (!best || bestd >= (kind == 1 ? 3 : 4) * YARD)
        return 0;
    if (kind == 1) {
        ASSIGNO_pitch(carrier, 1, best->slot);
    } else {
        // The queue is emptied first so that the hand-off is followed directly by the run-block
        // step and not by what is left of the old run.
        ASSIGN_clear(carrier);
        ASSIGN_give(carrier, ASSIGN_cmd(STEP_HANDOFF, uint8_t(best->slot + 128)));
        ASSIGN_append(carrier, ASSIGN_cmd(STEP_RUNBLOCK));
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The ball carrier

struct Nearby {
    // Null marks an empty entry, in which case the other two fields mean nothing.
    PlayerRec* player;
    int32_t distance;
    int32_t direction;   // from the carrier, relative to his facing
};

static int16_t carriersimple(PlayerRec* p)
{
    // The opponents close to him, by direction relative to his facing.
    Nearby leftahead{nullptr, 0, 0}, rightahead{nullptr, 0, 0}, side{nullptr, 0, 0};
    forsideplayers(p->side ^ 1, [&](PlayerRec* d) {
        if (!activeplayer(d))
            return;
        // Opponents beyond 4.5 yards are ignored. Those within 512 units (45 degrees) of his
        // facing go left or right by direction, above 2047 being left; those further round, up to
        // 1536 units (135 degrees), count as beside him only within 2.5 yards. Each entry keeps
        // the nearest man.
        int32_t dist = fieldgeo::between(p, d);
        if (dist > 9 * YARD / 2)
            return;
        int32_t dir = (fieldgeo::headingto(p, d->body->pos[0], d->body->pos[1]) - p->facing) & 4095;
        int32_t off = folded(dir);
        Nearby entry{d, dist, dir};
        if (off <= 512) {
            Nearby& slot = dir > 2047 ? leftahead : rightahead;
            if (!slot.player || dist < slot.distance)
                slot = entry;
        } else if (dist <= 5 * YARD / 2 && off < 1536) {
            if (!side.player || dist < side.distance)
                side = entry;
        }
    });
    // With nobody ahead, a man beside him draws the straight arm on that side, 1 for left and 2
    // for right. With no one near at all he bursts.
    if (!leftahead.player && !rightahead.player) {
        if (side.player)
            ASSIGNO_straightarm(p, side.direction > 2047 ? 1 : 2);
        else
            ASSIGNO_speedburst(p);
    } else if ((!leftahead.player || leftahead.distance > 11 * YARD / 4) &&
               (!rightahead.player || rightahead.distance > 11 * YARD / 4)) {
        // Whoever is ahead is still more than 2.75 yards off, so there is room for a juke. The
        // cases below have at least one man closer than that.
        ASSIGNO_juke(p, 0);
    } else if (!leftahead.player || !rightahead.player) {
        // Exactly one side is blocked here. A low opponent within 1.5 yards is hurdled; a missing
        // collision volume counts as not low. Otherwise he spins about one time in four and bursts
        // the rest.
        const Nearby& one = leftahead.player ? leftahead : rightahead;
        const CollisionVolume* volume = one.player->body->volume;
        bool low = volume && volume->zhigh < 9;
        if (one.distance <= 3 * YARD / 2 && low)
            ASSIGNO_hurdle(p);
        else if (int32_t(RAND_range(0, 100, RAND_HERE)) > 75)
            ASSIGNO_spin(p);
        else
            ASSIGNO_speedburst(p);
    } else if (int32_t(RAND_range(0, 100, RAND_HERE)) > 25) {
        // With men on both sides the odds turn round: about three spins to one burst.
        ASSIGNO_spin(p);
    } else {
        ASSIGNO_speedburst(p);
    }
    p->reactiontimer = USERTIMER;
    return 0;
}

// The carrier's button moves, first match wins; the burst, straight arm and pitch only for the one
// who holds the ball.
static void carrierbuttons(PlayerRec* p, int c, uint32_t n)
{
    uint32_t held = current(c);
    bool carrier = gamestate.ballcarrier == p;
    if (n & button(c, 0)) {
        ASSIGNO_dive(p);
        if (EntryModeWord == ENTRYMODE_PRACTICE && playerhidden[defenceside])
            REF_endplayspot(40, 210);
    } else if ((n & button(c, 5)) && p->reactiontimer == 0) {
        // A running cooldown does not end the chain; it only makes this test fail. If buttons 5
        // and 3 go down together while the timer runs, the spin below is still done.
        ASSIGNO_juke(p, 2);
        p->reactiontimer = USERTIMER;
    } else if ((n & button(c, 4)) && p->reactiontimer == 0) {
        ASSIGNO_juke(p, 1);
        p->reactiontimer = USERTIMER;
    } else if (n & button(c, 3)) {
        ASSIGNO_spin(p);
    } else if (n & button(c, 2)) {
        // The goal-line dive reports whether it took place, and the hurdle is the fallback only
        // when it did not.
        if (!ASSIGNO_goallinedive(p))
            ASSIGNO_hurdle(p);
    } else if (!carrier) {
        return;
    } else if ((n & button(c, 1)) && p->reactiontimer == 0) {
        ASSIGNO_speedburst(p);
        p->reactiontimer = USERTIMER;
    } else if (n & button(c, 6)) {
        ASSIGNO_straightarm(p, 0);
    } else if (n & button(c, 7)) {
        // Button 6 must have gone down in an earlier step to turn this into a pitch. If 6 and 7
        // are both new in the same step, the straight arm above takes the press first.
        JOY_pitchnearest(p, (held & button(c, 6)) ? 1 : 11);
    }
}

static bool haspassstep(const PlayerRec* p)
{
    // The whole queue is searched, not just the current step, so the quarterback keeps his pass
    // controls while such a step is still waiting.
    for (const AssignmentCommand& step : p->queue) {
        if (step.code == 19)
            return true;
    }
    return false;
}

int16_t JOY_carriercontrol(PlayerRec* player)
{
    if (suspended(player))
        return 0;
    // This goes before the out-of-play test and before any button is read, so JOY_passcontrol gets
    // the presses unread.
    if (player->formationpos == 0 && (PlayFlags & PLAYFLAG_NAMEDRECEIVERS) && haspassstep(player))
        return JOY_passcontrol(player);
    if (outofplay(player))
        return 0;
    if ((PlayFlags & PLAYFLAG_READORDERKIND) && !(PlayFlags & PLAYFLAG_CROSSEDLINE) && playcallwords.readtarget != -1) {
        player->flags &= ~PLAYERFLAG_USERTAKEN;   // a hand-off is on its way: the computer gives it
        return 0;
    }
    int c = ctrlof(player);
    bool moved = JOY_analogmove(player) != -1;
    uint32_t n = JOY_newpresses(c);
    // The stick and the presses have been used by now. A button pressed during an action lock is
    // therefore spent and does not fire when the lock ends.
    if (!(n || moved) || actionlocked(player))
        return 0;
    if (JOY_issimple(player)) {
        if ((n & SIMPLEBUTTON) && player->reactiontimer == 0)
            return carriersimple(player);
        return 0;
    }
    carrierbuttons(player, c, n);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// The quarterback

static int16_t passsimple(PlayerRec* p, uint32_t n)
{
    if (!(n & SIMPLEBUTTON) || p->reactiontimer != 0)
        return 0;
    // The cooldown starts on the press itself, even if no receiver is found below.
    p->reactiontimer = USERTIMER;
    if ((PlayFlags & PLAYFLAG_RECEIVERICONS) && gamestate.simplepass == 1) {
        // Under the stick; no receiver chosen there, no throw.
        if (gamestate.stickreceiver < MATCH_SIDEPLAYERS && eligibleslot(gamestate.stickreceiver))
            JOY_throwto(p, gamestate.stickreceiver, false);
        return 0;
    }
    int32_t b[2];
    ballpos(b);
    // A passer more than 5 yards behind the spot may also throw to receivers who are not ahead of
    // him. With the spot at 20 yards and the passer at 14 the gap is 6, so everyone qualifies on
    // this point.
    bool deepbehind = forward(p) * (ball.spoty - p->body->pos[1]) > 5 * YARD;
    uint8_t slots[5], weights[5];
    int count = 0;
    for (int i = 0; i < 5; i++) {
        PlayerRec* r = eligible(i);
        if (!r || r == p || !upright(r) || fieldgeo::between(p, r) <= 8 * YARD)
            continue;
        if (!(forward(p) * (r->body->pos[1] - p->body->pos[1]) > 0 || deepbehind))
            continue;
        // The scores around the receiver are added up, and a sum below -8 drops him as a target;
        // -8 itself still passes.
        OpenSpaceMap map{};
        ASSIGNO_openspace(r, &map);
        int32_t crowding = 0;
        for (int16_t score : map.score)
            crowding += score;
        if (crowding < -8)
            continue;
        slots[count] = r->slot;
        weights[count] = offencedata.readweights[i];
        count++;
    }
    if (count == 0)
        return 0;
    int pick = 0;
    // The weights stay in step with the slots because both are filled at the same index. They must
    // be set before the draw, and the clamp keeps the drawn index inside the candidates whatever
    // comes back.
    if (count > 1) {
        ASSIGN_setweights(count, weights);
        pick = std::clamp<int>(ASSIGN_pickweighted(), 0, count - 1);
    }
    JOY_throwto(p, slots[pick], false);
    return 0;
}

// Runs in two stages. Until the receiver icons are up, button 1 brings them up and the other
// buttons are ordinary carrier moves; once they are up, the buttons choose receivers. A press that
// shows the icons cannot also throw, since the routine returns at once.
int16_t JOY_passcontrol(PlayerRec* player)
{
    if (suspended(player))
        return 0;
    int c = ctrlof(player);
    JOY_analogmove(player);
    uint32_t n = JOY_newpresses(c);
    uint32_t held = current(c);
    if (JOY_issimple(player))
        return passsimple(player, n);
    if (PlayFlags & PLAYFLAG_RECEIVERICONS) {
        if (gamestate.receiverbuttons)
            return 0;
        if (n & THROWAWAYBUTTON) {
            JOY_throwto(player, -1, false);
            return 0;
        }
        for (int i = 0; i < 5; i++) {
            // The lowest read wins when two receiver buttons go down together. A button whose
            // receiver is not eligible is passed over, so a second one pressed with it can still
            // throw.
            if ((n & RECEIVERBUTTONS[i]) && eligible(i)) {
                throwtoread(player, c, i, held);
                break;
            }
        }
        return 0;
    }
    if (n & button(c, 1)) {
        JOY_showreceivericons();
        CAM_setalltype(3);
        return 0;
    }
    if (!actionlocked(player))
        carrierbuttons(player, c, n);
    return 0;
}

int16_t JOY_dropcontrol(PlayerRec* player)
{
    if (suspended(player))
        return 0;
    int c = ctrlof(player);
    if (gamestate.ballcarrier == player) {
        // JOY_changes has to be read before JOY_newpresses, which would wipe the difference. A bit
        // remains if it changed, is now up and belongs to the chosen receiver: before 100, now
        // 000, gives 100. That release flips the sign of work word 0.
        uint32_t released = JOY_changes(c) & ~current(c) & gamestate.receiverbuttons;
        JOY_newpresses(c);
        if (released)
            player->work[0] = -player->work[0];
        return 0;
    }
    if (JOY_newpresses(c) & button(c, 1))
        JOY_switchoffence(c);
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Offence, defence and the other step routines

// The any-player option lets a team-mate ask the carrier for the ball ("throw to me").
static bool throwtome(PlayerRec* p)
{
    // Button 1 reaches the carrier only while receivers are named and the ball has not crossed the
    // line, and only from slots 0 to 5. The carrier must also be free to act.
    PlayerRec* carrier = gamestate.ballcarrier;
    return gamestate.anyplayer && (PlayFlags & PLAYFLAG_NAMEDRECEIVERS) && !(PlayFlags & PLAYFLAG_CROSSEDLINE) &&
           carrier && carrier != p && !outofplay(carrier) && !actionlocked(carrier) && p->slot < 6;
}

static int16_t offencesimple(PlayerRec* p, uint32_t n)
{
    if (!(n & SIMPLEBUTTON) || p->reactiontimer != 0)
        return 0;
    p->reactiontimer = USERTIMER;
    PlayerRec* carrier = gamestate.ballcarrier;
    // When the ball cannot be asked for, the same press switches to another player instead.
    if (carrier && carrier->side == p->side && throwtome(p))
        ASSIGN_give(carrier, ASSIGN_cmd(STEP_THROW, p->slot));
    else
        JOY_switchoffence(ctrlof(p));
    return 0;
}

// A blocker hit by an opponent turns on him: the attacker leaves a partner who is not busy.
static void blockattacker(PlayerRec* p)
{
    // Works only in one of these four steps and after a hit has registered on the hit meter; in
    // any other case the press does nothing.
    uint8_t code = ASSIGN_current(p);
    if (!(code == 16 || code == 17 || code == 27 || code == 47) || p->hitmeter == 0)
        return;
    PlayerRec* attacker = p->attacker;
    if (!attacker || attacker->side == p->side || attacker->side >= MATCH_SIDES)
        return;
    if (PlayerRec* partner = attacker->engagedwith; partner && partner != p) {
        if (partner->engagetimer != 0)
            return;
        // The old partner's link is cut before the attacker gets his new one. Otherwise he would
        // go on pointing at an attacker who no longer points back at him.
        partner->engagedwith = nullptr;
    }
    attacker->engagedwith = p;
    p->engagedwith = attacker;
    ASSIGN_give(p, ASSIGN_cmd(STEP_RUNBLOCK));
}

int16_t JOY_offencecontrol(PlayerRec* player)
{
    if (suspended(player))
        return 0;
    // The carrier is passed on before any press is read here, so his own routine still sees it as
    // new.
    if (gamestate.ballcarrier == player)
        return JOY_carriercontrol(player);
    if (!live() || outofplay(player))
        return 0;
    int c = ctrlof(player);
    JOY_analogmove(player);
    uint32_t n = JOY_newpresses(c);
    if (JOY_issimple(player))
        return offencesimple(player, n);
    if (current(c) & button(c, 6))
        lookatplay(player);
    if (n & button(c, 1)) {
        // Button 1 has three uses. Without the any-player option it switches; with it, it asks the
        // carrier for the ball when that is possible, and otherwise switches only on a kickoff or
        // during a forward pass. In that last case the camera moves to the player the first listed
        // controller now holds.
        if (!gamestate.anyplayer) {
            JOY_switchoffence(c);
        } else if (throwtome(player)) {
            ASSIGN_give(gamestate.ballcarrier, ASSIGN_cmd(STEP_THROW, player->slot));
        } else if (kickoff() || ball.state == BALL_FORWARDPASS) {
            JOY_switchoffence(c);
            uint8_t first = ctrlactive[0];
            if (validctrl(first) && gamestate.controlled[first])
                CAM_settarget(0, gamestate.controlled[first]->body);
        }
    }
    // An engaged player can still move, look and switch, but starts none of the moves below.
    if (player->engagetimer != 0 || !n)
        return 0;
    if (n & button(c, 2)) {
        ObjRecord* body = BALL_body();
        bool kick = ball.state == BALL_PUNT || ball.state == BALL_KICKOFF;
        // The fair catch needs the returner's step and a punt or kickoff more than 4 yards up.
        // Once the ball is lower, the same button sends him after it.
        if (ASSIGN_current(player) == STEP_RETURNER && kick && body && body->pos[2] > 4 * YARD)
            ASSIGNO_faircatch(player);
        else
            ASSIGNO_goforball(player, true);
    } else if (n & button(c, 3)) {
        ASSIGNO_spin(player);
    } else if ((n & button(c, 0)) && pastball(player) < 12 * YARD) {
        ASSIGNO_dive(player);
    } else {
        // Any other new press ends here, including the dive button from 12 or more yards past the
        // ball.
        blockattacker(player);
    }
    return 0;
}

// The defender's call before the snap: a gesture, and on side 0 the crowd's cue.
static void defcall(PlayerRec* p)
{
    // The request may be turned down and give null; the value is then skipped but the cue and the
    // highlight still follow.
    if (ActionParams* params = PLAYER_requestaction(p, ACT_QUIETCROWD))
        params->value = 1;
    if (p->side == 0)
        MSND_queue12();
    if (arcademode)
        ARCADE_sethighlight(p);
}

static int16_t defencesimple(PlayerRec* p, uint32_t n)
{
    if (!(n & SIMPLEBUTTON) || p->reactiontimer != 0)
        return 0;
    p->reactiontimer = USERTIMER;
    int c = ctrlof(p);
    PlayerRec* carrier = gamestate.ballcarrier;
    if (carrier && carrier->side != p->side) {
        // The nearest defender is measured from a point one yard ahead of the carrier in his
        // attacking direction, which favours men in his path over men chasing him.
        int32_t ahead[2] = {carrier->body->pos[0], carrier->body->pos[1] + forward(carrier) * YARD};
        int32_t d = fieldgeo::between(p, carrier);
        if (nearestto(p->side, ahead[0], ahead[1]) == p) {
            // Head-on means the two facings are opposite to within 341 units, about 30 degrees.
            // With the carrier at 0 and the defender at 2048 the difference is -4096, a full turn,
            // which counts as 0.
            bool headon = folded(carrier->facing - p->facing - 2048) <= 341;
            bool beyond = forward(carrier) * (p->body->pos[1] - carrier->body->pos[1]) > 0;
            if (d < 3 * YARD && headon)
                ASSIGNO_dive(p);
            else if (d < 4 * YARD && beyond)
                ASSIGND_reacttocarrier(p);
            else if (p->engaged && p->engagedwith)
                ASSIGN_push(p, ASSIGN_cmd(STEP_SHED, uint8_t(p->facing / 16)));
        } else {
            bool infront = forward(carrier) * (p->body->pos[1] - carrier->body->pos[1]) > 0;
            // A defender who is not the nearest keeps control while he is close: up to 7 yards if
            // he stands between the carrier and the goal, but only 3.5 if he has been passed.
            if (d > (infront ? 7 * YARD : 7 * YARD / 2))
                JOY_switchdefence(c);
        }
        return 0;
    }
    if (!carrier && ball.state == BALL_FORWARDPASS && ball.targetx != BALL_NOTARGET) {
        int32_t landing[2] = {ball.targetx, ball.targety};
        int32_t b[2];
        ballpos(b);
        int32_t toward = fieldgeo::heading(landing[0] - b[0], landing[1] - b[1]);
        int32_t back[2];
        // The reference point lies one yard short of the landing point, on the ball's side of it,
        // so a defender in front of the catch is preferred to one behind. Acting also needs the
        // flight time below 25; until then the press looks for a better placed player.
        PHYS_polartovec(toward, back, YARD);
        if (nearestto(p->side, landing[0] - back[0], landing[1] - back[1]) == p && ball.flighttime < 25) {
            bool inline_ = folded(fieldgeo::headingto(p, landing[0], landing[1]) - p->facing) <= 341;
            int32_t mine = fieldgeo::distto(p, landing[0], landing[1]);
            int32_t balls = PLAYER_approxdist(landing[0] - b[0], landing[1] - b[1]);
            // He goes for the ball only if he faces the landing point to within about 30 degrees
            // and is nearer to it than the ball is. Failing that he dives, from under 5 yards when
            // facing it and under 4 when not.
            if (inline_ && mine < balls)
                ASSIGNO_goforball(p, true);
            else if (mine < (inline_ ? 5 : 4) * YARD)
                ASSIGNO_dive(p);
        } else {
            JOY_switchdefence(c);
        }
        return 0;
    }
    if (ball.state == BALL_LOOSE) {
        int32_t b[2];
        ballpos(b);
        // Within 3.5 yards he dives even if a team-mate is nearer. Further out, control moves on
        // unless he is already the nearest himself.
        if (fieldgeo::distto(p, b[0], b[1]) < 7 * YARD / 2)
            ASSIGNO_dive(p);
        else if (nearestto(p->side, b[0], b[1]) != p)
            JOY_switchdefence(c);
    }
    return 0;
}

int16_t JOY_defencecontrol(PlayerRec* player)
{
    if (suspended(player))
        return 0;
    // On a kickoff the defence may be moved before the ball is live; on other downs everything
    // waits for the snap.
    if (!live() && !kickoff())
        return 0;
    int c = ctrlof(player);
    bool moved = JOY_analogmove(player) != -1;
    uint32_t n = JOY_newpresses(c);
    bool practice = EntryModeWord == ENTRYMODE_PRACTICE;
    if (!practice && (n & button(c, 6)) && !live() && (player->action == ACT_READY || player->action == ACT_QUIETCROWD) &&
        !PLAYER_moving(player) && (PlayFlags & PLAYFLAG_USERDEFENCE))
        defcall(player);
    if (JOY_issimple(player))
        return defencesimple(player, n);
    if (current(c) & button(c, 6))
        lookatplay(player);
    if (n & button(c, 1))
        JOY_switchdefence(c);
    // Switching is handled above this line on purpose of order: a player who is out of play or 12
    // yards past the ball can still be left for another, though he can no longer make a move.
    if (outofplay(player) || !(n || moved) || pastball(player) >= 12 * YARD)
        return 0;
    if (n & button(c, 0)) {
        ASSIGNO_dive(player);
    } else if (n & button(c, 2)) {
        ASSIGNO_goforball(player, true);
    } else if ((n & button(c, 3)) && live() && player->reactiontimer == 0) {
        ASSIGND_reacttocarrier(player);
        player->reactiontimer = USERTIMER;
    } else if (n & button(c, 5)) {
        // A heading of 0 to 4095 is divided by 16 to fit the step's byte: 1024 is sent as 64.
        ASSIGN_push(player, ASSIGN_cmd(STEP_SHED, uint8_t(player->facing / 16)));
    }
    return 0;
}

int16_t JOY_anycontrol(PlayerRec* player)
{
    if (suspended(player))
        return 0;
    return player->side == offenceside ? JOY_offencecontrol(player) : JOY_defencecontrol(player);
}

int16_t JOY_waitcontrol(PlayerRec* player)
{
    if (suspended(player))
        return 0;
    // Only the defence is controlled here; an offence player's presses stay unread.
    return player->side == defenceside ? JOY_defencecontrol(player) : 0;
}

int16_t JOY_stancecontrol(PlayerRec* player)
{
    if (suspended(player))
        return 0;
    return live() ? JOY_anycontrol(player) : 0;
}

// The reverse of JOY_stancecontrol: the user has the player until the ball is live, and then the
// computer takes him back.
int16_t JOY_presnapcontrol(PlayerRec* player)
{
    if (suspended(player))
        return 0;
    if (!live())
        return JOY_anycontrol(player);
    player->flags &= ~PLAYERFLAG_USERTAKEN;
    return 0;
}

int16_t JOY_moveonly(PlayerRec* player)
{
    if (suspended(player))
        return 0;
    if (!outofplay(player))
        JOY_analogmove(player);
    return 0;
}

int16_t JOY_switchonly(PlayerRec* player)
{
    if (suspended(player))
        return 0;
    int c = ctrlof(player);
    uint32_t n = JOY_newpresses(c);
    // Simple mode accepts its single button as well as button 1. There is no stick movement here,
    // and a ball carrier keeps his user even when the press comes.
    bool press = (n & button(c, 1)) || (JOY_issimple(player) && (n & SIMPLEBUTTON));
    if (!press)
        return 0;
    if (player->side == defenceside)
        JOY_switchdefence(c);
    else if (gamestate.ballcarrier != player)
        JOY_switchoffence(c);
    return 0;
}

int16_t JOY_wrapcontrol(PlayerRec* player)
{
    if (suspended(player))
        return 0;
    // The whole button word is passed, not the new presses, and prevbuttons is not updated, so a
    // press counted there can still be new to the next routine.
    WRAP_countpresses(player, current(ctrlof(player)));
    return 0;
}

int16_t JOY_kickcontrol(PlayerRec* player)
{
    if (suspended(player))
        return 0;
    int32_t& word = player->work[KICK_AIMWORD];
    // The top bit marks a kick already taken, so the sign test is enough to freeze both aim and
    // flags.
    if (word < 0)
        return 0;   // the kick is taken
    int c = ctrlof(player);
    int32_t heading = JOY_stickoctant(current(c));
    if (heading >= 0) {
        int32_t octant = heading / 512;
        // Shifting up and back by 20 spreads bit 11 over the high bits: a field of 0xFFF reads as
        // -1 and 0x0D0 as 208. Octants 1 to 3 point right and add to it, 5 to 7 point left and
        // subtract, and straight up or down leaves it alone.
        int32_t offset = int32_t(uint32_t(word) << 20) >> 20;
        if (octant >= 1 && octant <= 3)
            offset += 8 * frameticks;
        else if (octant >= 5)
            offset -= 8 * frameticks;
        offset = std::clamp(offset, -KICK_AIMLIMIT, KICK_AIMLIMIT);
        // Only the low 12 bits are replaced, so kick flags in the high bits survive an aim change.
        word = int32_t((uint32_t(word) & ~0xFFFu) | (uint32_t(offset) & 0xFFFu));
    }
    uint32_t n = JOY_newpresses(c);
    if (n & button(c, 1)) {
        JOY_kickmeterstop();
        // Each kick button sets the top bit, which ends aiming. On a kickoff, button 3 adds bit 28
        // and button 2 adds bit 29 to tell the kicks apart; button 1 wins if several go down
        // together.
        word = int32_t(uint32_t(word) | 0x80000000u);
    } else if (kickoff() && (n & button(c, 3))) {
        word = int32_t(uint32_t(word) | 0x90000000u);
    } else if (kickoff() && (n & button(c, 2))) {
        word = int32_t(uint32_t(word) | 0xA0000000u);
    }
    return 0;
}

int16_t JOY_spotcontrol(PlayerRec* player)
{
    if (suspended(player))
        return 0;
    ObjRecord* marker = gamestate.ballspotmarker;
    // The marker is switched on even before the user may move it, so this must stay ahead of the
    // state test.
    if (marker)
        marker->flags |= OBJF_ACTIVE;
    if (player->work[SPOT_STATEWORD] < 4 || !marker)
        return 0;
    int c = ctrlof(player);
    if (!validctrl(c))
        return 0;
    const CtrlInput& input = gamestate.inputs[c];
    int32_t step[2] = {0, 0};
    if (input.analog && (input.x != 16 || input.y != 16)) {
        int32_t v[2] = {(input.x - 16) * 0x10000, (16 - input.y) * 0x10000};
        // A full push of 16 units has length 0x100000, which gives 0x20000 * 3 = 0x60000 a tick.
        // The plain direction buttons below move the marker 0x40000 a tick.
        int32_t amount = (PHYS_veclen(v) >> 3) * frameticks * 3;
        PHYS_polartovec((PHYS_vectoangle(v) + CAM_teamfacing(0, c)) & 0xFFF, step, amount);
    } else if (uint16_t h = JOY_stickheading(player); h != 0xFFFF) {
        PHYS_polartovec(h, step, frameticks * 0x40000);
    }
    marker->pos[0] = std::clamp(marker->pos[0] + step[0], -0x25FFFF, 0x25FFFF);
    marker->pos[1] = std::clamp(marker->pos[1] + step[1], -0x31FFFFE, 0x31FFFFE);
    // The ball is set on the marker after the clamp, so the two share the same bounded spot; its
    // height is not touched.
    if (ObjRecord* body = BALL_body()) {
        body->pos[0] = marker->pos[0];
        body->pos[1] = marker->pos[1];
    }
    // Movement comes first, so the confirming press takes the spot reached in this same step. The
    // player's velocity across the field and his speed and acceleration ratings are zeroed before
    // the respot step begins.
    if (JOY_newpresses(c) & SIMPLEBUTTON) {
        if (player->body)
            player->body->vel[0] = player->body->vel[1] = 0;
        player->ratings.speed = 0;
        player->ratings.acceleration = 0;
        ASSIGN_give(player, ASSIGN_cmd(STEP_RESPOT));
    }
    return 0;
}

int16_t JOY_true(PlayerRec*) { return 1; }

// ---------------------------------------------------------------------------------------------
// Switching

void JOY_switchnearest(int controller, int side, int32_t dy)
{
    if (!validctrl(controller) || side < 0 || side >= MATCH_SIDES)
        return;
    int32_t point[2];
    PlayerRec* target = gamestate.passtarget;
    bool pass = ball.state == BALL_FORWARDPASS && !(PlayFlags & PLAYFLAG_BALLTOUCHED);
    // The point to search around is chosen in a fixed order: the carrier, the pass target, the
    // landing point, then the ball itself led by its velocity. A held carrier therefore overrides
    // any pass data left in the ball record.
    if (PlayerRec* carrier = gamestate.ballcarrier) {
        point[0] = carrier->body->pos[0];
        point[1] = carrier->body->pos[1];
    } else if (pass && side != offenceside && gamestate.switchtotarget && activeplayer(target)) {
        // The flag is good for one switch. The first press of the defending side goes to the man
        // covering the target; later presses use the landing point until the flag is set again.
        gamestate.switchtotarget = 0;
        point[0] = target->body->pos[0];
        point[1] = target->body->pos[1];
    } else if (pass && side == offenceside && activeplayer(target) && !userheld(target) && target->side == side) {
        // The offence skips the distance search and takes the intended receiver himself, unless a
        // user already has him.
        PLAYER_assigncontrol(target, controller);
        return;
    } else if (ball.targetx != BALL_NOTARGET && ball.state != BALL_LOOSE) {
        point[0] = ball.targetx;
        point[1] = ball.targety;
    } else {
        ballpos(point);
        if (ObjRecord* body = BALL_body()) {
            point[0] += body->vel[0];
            point[1] += body->vel[1];
        }
    }
    point[1] += dy;
    PlayerRec* best = nullptr;
    int32_t bestd = 0;
    forsideplayers(side, [&](PlayerRec* p) {
        // Players held by a user are left out, and that includes the one this controller has now,
        // so a switch moves to somebody else. With no candidate left, control stays where it is.
        if (!activeplayer(p) || !upright(p) || userheld(p) || (p->body->flags & BODY_WET))
            return;
        int32_t d = fieldgeo::distto(p, point[0], point[1]);
        if (!best || d < bestd) {
            best = p;
            bestd = d;
        }
    });
    if (best)
        PLAYER_assigncontrol(best, controller);
}

// The side of the controller's player, or of the controller.
static int sideof(int controller)
{
    PlayerRec* p = validctrl(controller) ? gamestate.controlled[controller] : nullptr;
    // With no player held, the side comes from the controller's own entry, masked so that an odd
    // number stays within the first 16 entries.
    return p ? p->side : ctrlside[controller & 15] & 1;
}

static bool runplay()
{
    uint32_t size;
    const uint8_t* play = PLAY_current(offenceside, &size);
    // The size is tested before the header bytes are read. Bytes 2 and 3 form a word, low byte
    // first, with the play kind from bit 13 upwards.
    return play && size >= PLAY_HEADERSIZE && ((play[2] | play[3] << 8) & PLAYWORD_KIND) >> 13 == PLAYKIND_RUN;
}

void JOY_switchoffence(int controller)
{
    if (!(PlayFlags & PLAYFLAG_USEROFFENCE) || (gamestate.anyplayer && runplay()))
        return;
    JOY_switchnearest(controller, sideof(controller), 0);
}

void JOY_switchdefence(int controller)
{
    if (!(PlayFlags & PLAYFLAG_USERDEFENCE))
        return;
    // The search point is moved one yard towards +y, the way the offence attacks, so defenders
    // ahead of the ball are favoured.
    JOY_switchnearest(controller, sideof(controller), YARD);
}

void JOY_switchplayer(int side, bool forward)
{
    foractivectrl([&](int c) {
        if (ctrlside[c] != side)
            return;
        PlayerRec* now = gamestate.controlled[c];
        int slot = now ? now->slot : 0;
        for (int k = 1; k <= MATCH_SIDEPLAYERS; k++) {
            // Going backwards adds the side's size less one instead of subtracting, which keeps
            // the remainder from going negative. From slot 0 a backward step gives the last slot.
            // A controller with no player starts from slot 0 and so tries that slot last.
            slot = (slot + (forward ? 1 : MATCH_SIDEPLAYERS - 1)) % MATCH_SIDEPLAYERS;
            PlayerRec* p = PLAYER_get(side, slot);
            if (activeplayer(p) && !userheld(p)) {
                PLAYER_assigncontrol(p, c);
                break;
            }
        }
    });
}

// Walks the side's order from the player (himself first) and gives control to the first active
// player no user holds.
static void handcontrol(PlayerRec* player, int controller, int direction)
{
    if (!player || !validctrl(controller) || player->side >= MATCH_SIDES)
        return;
    // The walk covers half the match's player count, and at least one slot, so a short side is not
    // searched beyond its number. If all of them are taken, the controller gets nobody.
    int steps = std::max<int>(gamestate.playercount / 2, 1);
    int slot = player->slot;
    for (int k = 0; k < steps; k++) {
        PlayerRec* p = PLAYER_get(player->side, slot);
        if (activeplayer(p) && !userheld(p)) {
            PLAYER_assigncontrol(p, controller);
            return;
        }
        slot = (slot + direction + MATCH_SIDEPLAYERS) % MATCH_SIDEPLAYERS;
    }
}

void JOY_handcontrolnext(PlayerRec* player, int controller) { handcontrol(player, controller, 1); }
void JOY_handcontrolprev(PlayerRec* player, int controller) { handcontrol(player, controller, -1); }

// The slot the side's current formation names first.
static int formationfirst(int side)
{
    const uint8_t* slot = PLAYBK_slot(side == offenceside ? 0 : 1, uint32_t(TEAM_data(side)->playslot));
    int first = slot ? slot[SLOT_KEY1] : 0;
    // A missing formation or a slot outside the side falls back to slot 0.
    return first < MATCH_SIDEPLAYERS ? first : 0;
}

void JOY_assignatsnap(int side)
{
    if (side < 0 || side >= MATCH_SIDES)
        return;
    // Old control is cleared in both places, the controllers' table and the players, before
    // anything is handed out. A player still marked as held would be passed over by the walk in
    // handcontrol.
    for (int c = 0; c < MATCH_CONTROLLERS; c++) {
        if (gamestate.controlled[c] && gamestate.controlled[c]->side == side)
            gamestate.controlled[c] = nullptr;
    }
    forsideplayers(side, [](PlayerRec* p) {
        if (userheld(p))
            PLAYER_releasecontrol(p);
    });
    bool offence = side == offenceside;
    if (offence)
        CAM_settarget(0, BALL_body());
    if (PlayFlags & PLAYFLAG_KICKPLAY)
        gamestate.anyreceiver = nullptr;
    foractivectrl([&](int c) {
        if (ctrlside[c] != side)
            return;
        int slot = formationfirst(side);
        uint8_t locked = gamestate.lockslots[c][offence ? 0 : 1];
        // A forgotten slot holds 255, which fails the range test and leaves the formation's first
        // player as the start.
        if (playerlock && !kickoff() && locked < MATCH_SIDEPLAYERS)
            slot = locked;
        PlayerRec* start = PLAYER_get(side, slot);
        if (gamestate.anyplayer && offence && !kickoff() && gamestate.anyreceiver &&
            gamestate.anyreceiver->side == side) {
            start = gamestate.anyreceiver;
            if (start->body)
                CAM_settarget(0, start->body);
        }
        // Walking on from the start lets several controllers share it: if two begin at slot 3, the
        // first gets 3 and the second the next active player after him.
        JOY_handcontrolnext(start, c);
    });
    JOY_setreceiverbuttons();
}

void JOY_rememberslots()
{
    if (!playerlock || kickoff())
        return;
    foractivectrl([](int c) {
        // Slots are kept by role, 0 for offence and 1 for defence, so a controller returns to its
        // own man in each role when possession changes.
        if (PlayerRec* p = gamestate.controlled[c])
            gamestate.lockslots[c][p->side == offenceside ? 0 : 1] = p->slot;
    });
}

void JOY_setplayerlock(bool on) { playerlock = on ? 1 : 0; }

void JOY_forgetslots()
{
    for (auto& slots : gamestate.lockslots)
        slots[0] = slots[1] = 255;
}

void JOY_setplayflags()
{
    // Both flags are rebuilt from the controllers' sides, so this must run again after either
    // those sides or the offence side changes. JOY_switchoffence and JOY_switchdefence refuse to
    // switch without them.
    PlayFlags &= ~(PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE);
    foractivectrl([](int c) {
        PlayFlags |= ctrlside[c] == offenceside ? PLAYFLAG_USEROFFENCE : PLAYFLAG_USERDEFENCE;
    });
}

void JOY_restorectrls()
{
    int count = 0;
    for (int i = 0; i < CTRLLIST_MAX && ctrlsetaside[i] != CTRLLIST_END; i++)
        count++;
    // The list goes in first because the loop below, the play flags and the simple-mode table all
    // read the active list. The sides must in turn be set before JOY_setplayflags.
    JOY_setctrllist(ctrlsetaside, nullptr, count);
    for (int i = 0; i < CTRLLIST_MAX && ctrlactive[i] != CTRLLIST_END; i++)
        ctrlside[ctrlactive[i]] = ctrlsetasideside[ctrlactive[i]] & 1;
    // The any-player option lasts only with a single controller; with more, the camera goes back
    // to the ball.
    if (count > 1) {
        gamestate.anyplayer = 0;
        gamestate.anyreceiver = nullptr;
        CAM_settarget(0, BALL_body());
    }
    JOY_setplayflags();
    JOY_forgetslots();
    JOY_initsimple();
    CTRL_saveall();
}

// ---------------------------------------------------------------------------------------------
// Aiming and the kick meter

void JOY_startpassaim()
{
    kickmeter.state = KICKMETER_ARMED;
    // With nobody as its controller, the armed meter treats the next valid JOY_setkickctrl as a
    // change and starts clean.
    kickmeter.controller = 255;
    kickmeter.shown = false;
    if (CTRL_issaved() || (PlayFlags & PLAYFLAG_AIMING))
        return;
    PlayFlags |= PLAYFLAG_AIMING;
}

void JOY_endpassaim()
{
    if (!(PlayFlags & PLAYFLAG_AIMING))
        return;
    PlayFlags &= ~(PLAYFLAG_AIMING | PLAYFLAG_NOTBEGUN);
    kickmeter.shown = false;
    kickmeter.lastvalue = 0;
}

// The meter's value back at the bottom, on its way up.
static void meterbottom()
{
    kickmeter.value = kickmeter.lastvalue = 0;
    kickmeter.position = 0;
    kickmeter.falling = false;
}

void JOY_kickmeterstart()
{
    // A stopped meter cannot be restarted directly; JOY_startpassaim has to arm it again first.
    if (kickmeter.state != KICKMETER_ARMED)
        return;
    kickmeter.state = KICKMETER_RUNNING;
    kickmeter.speed[0] = kickmeter.speed[1] = 220;
    // Each kick's meter runs up from the bottom.
    meterbottom();
}

void JOY_kickmeterstop()
{
    if (kickmeter.state != KICKMETER_RUNNING)
        return;
    // Only the state and speeds change. The value stays as it was, since JOY_kickmetervalue still
    // reads it for the kick.
    kickmeter.state = KICKMETER_STOPPED;
    kickmeter.speed[0] = 0;
    kickmeter.speed[1] = 1;
}

int32_t JOY_kickmetervalue()
{
    // In network play the kick takes the meter value its controller's input frame carried, on the
    // kicker's machine too: the live meter moves with this machine's display frames.
    if (kickmeter.shown && !(lockstep.session && lockstep.session()))
        return kickmeter.value;
    // This is the y value JOY_kickmeterinput wrote into the controller's input record.
    if (validctrl(kickmeter.controller))
        return gamestate.inputs[kickmeter.controller].y;
    return 0;
}

// Called every step while a user may snap an aimed play: only a change of controller makes the meter
// anew.
void JOY_setkickctrl(int controller)
{
    uint8_t c = validctrl(controller) ? uint8_t(controller) : 255;
    if (c == kickmeter.controller)
        return;
    kickmeter.controller = c;
    // The meter's object is made without a picture: its value steers the kick.
    kickmeter.shown = validctrl(c) && !controllerisremote(c);
    meterbottom();
    // Buttons already down are taken as seen, so one held while the controller changes does not
    // start the meter.
    kickmeter.lastword = validctrl(c) ? gamestate.stepbuttons[c] : 0;
}

int16_t JOY_kickidle()
{
    PlayerRec* kicker = validctrl(kickmeter.controller) ? gamestate.controlled[kickmeter.controller] : nullptr;
    // Gives 0 only while the kicker's current step is 35, and 1 in every other case, having no
    // kicker included.
    return kicker && ASSIGN_current(kicker) == 35 ? 0 : 1;
}

void JOY_kickmeterstep(int32_t ticks)
{
    if (kickmeter.state != KICKMETER_RUNNING || !kickmeter.shown || ticks <= 0)
        return;
    // The position counts in 1/256 of a meter unit. At speed 100, two ticks add 200, less than one
    // unit, and the fraction is kept for the next call. Reaching the top is cut off there and
    // turns the meter round; the fall ends at 0 through the clamp.
    int32_t step = kickmeter.speed[0] * ticks;
    if (!kickmeter.falling) {
        kickmeter.position += step;
        if (kickmeter.position >= KICKMETER_TOP * 256) {
            kickmeter.position = KICKMETER_TOP * 256;
            kickmeter.falling = true;
        }
    } else {
        kickmeter.position -= step;
    }
    kickmeter.position = std::clamp(kickmeter.position, 0, KICKMETER_TOP * 256);
    kickmeter.value = uint8_t(kickmeter.position >> 8);
}

void JOY_kickmeterpace()
{
    if (kickmeter.state != KICKMETER_RUNNING)
        return;
    // A value not below the last one seen means the meter is rising or level.
    if (kickmeter.value >= kickmeter.lastvalue) {
        kickmeter.speed[0] = kickmeter.speed[1] = 100;
    } else {
        // The fall gathers speed as it nears the bottom: 30 at value 40, 130 at 20. At 2 or less
        // the meter stops by itself, and as this is tested only on the way down, a meter just
        // starting from 0 is not caught.
        kickmeter.speed[0] = kickmeter.speed[1] = 230 - 5 * kickmeter.value;
        if (kickmeter.value <= 2)
            JOY_kickmeterstop();
    }
    kickmeter.lastvalue = kickmeter.value;
}

void JOY_kickmeterinput(int controller, CtrlInput* record)
{
    if (controller != kickmeter.controller || !kickmeter.shown || !record)
        return;
    // Presses are found against the meter's own last word, not prevbuttons, so the meter neither
    // uses up a press the step routines need nor misses one they have read.
    uint32_t fresh = record->buttons & ~kickmeter.lastword;
    kickmeter.lastword = record->buttons;
    uint32_t kick = button(controller, 1);
    if (kickmeter.state == KICKMETER_ARMED && (fresh & kick))
        JOY_kickmeterstart();
    else if (kickmeter.state == KICKMETER_RUNNING && (fresh & (kick | button(controller, 2) | button(controller, 3))))
        JOY_kickmeterstop();
    // The value travels in the record's y, and the up bit goes with it because a y without up or
    // down is read as centred. Up alone is octant 0 and leaves the kick's aim alone, while left or
    // right held with it still aims. The bit is added after lastword is stored.
    record->buttons |= BTN_UP;
    record->y = kickmeter.value;
}
