/*
 * Runs visible substitutions as a small state machine for each side. VISSUB_start marks a side as
 * planned when its formation changes; the next VISSUB_update compares the players on the field
 * with the depth chart, and later updates move the slots until none is moving and the side is
 * done. A slot waits out its delay, runs off if its player is being replaced, then goes to its new
 * spot. The state is held in the static sides array, and updates do nothing until VISSUB_init has
 * been called.
 */
#include "presentation/substitutions.h"

#include <algorithm>
#include <cstdlib>

#include "assign/assign.h"
#include "engine/random.h"
#include "engine/trace.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "league/depthchart.h"
#include "league/playbook.h"
#include "league/players.h"
#include "league/putplayer.h"
#include "match/ball.h"
#include "match/fieldmarks.h"
#include "match/player.h"
#include "match/playscripts.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/presentation.h"
#include "presentation/reports.h"

// Assignment targets are kept in sixteenths of a yard; multiplying by this gives body positions.
constexpr int32_t YARD16 = YARD / 16;
// Leaving players run two yards further out than ENTRY_X, where bodies that were not active are
// set down.
constexpr int32_t RUNOFF_X = 27 * YARD;
constexpr int32_t ENTRY_X = 25 * YARD;
constexpr int32_t FIELD_Y = 30 * YARD;
constexpr int32_t FAR = 15 * YARD;
constexpr int32_t EARLY = 10 * YARD;
constexpr uint32_t BODY_HOLD = 0x10000;
constexpr uint32_t BODY_RUNNING = 0x101;    // active and solid
constexpr int16_t PLAYCLOCK_LEAST = 14;
constexpr int32_t QB_OVERLAY = 4;

static VisSubSide sides[MATCH_SIDES];
// Scratch for plan(): 1 marks a formation place nobody has claimed yet. It is refilled for each
// side.
static uint8_t freeslots[MATCH_SIDEPLAYERS];
// Read from the settings only in VISSUB_reset, so a changed setting takes effect at the next
// reset.
static uint8_t option;
static bool live;
// -1 matches neither side, so the first first down after VISSUB_init always starts both sides.
static int16_t lastoffence = -1;
static uint16_t lastaudible[MATCH_SIDES];

static bool validside(int side) { return side == 0 || side == 1; }
static bool practice() { return EntryModeWord == ENTRYMODE_PRACTICE; }
static bool validroster(int slot) { return slot >= 0 && slot < ROSTER_SLOTS; }

// Stops the slots where they are and records the present lineup. The side's formation is kept, so
// a later VISSUB_start with the same formation does not plan again.
void VISSUB_reset()
{
    option = USET_byte(USET_VISIBLESUBS) == 1;
    for (int side = 0; side < MATCH_SIDES; side++) {
        VisSubSide& s = sides[side];
        s.state = VISSUB_IDLE;
        const TeamRecord* team = TEAM_data(side);
        for (int j = 0; j < MATCH_SIDEPLAYERS; j++) {
            VisSubSlot& slot = s.slots[j];
            slot.moving = 0;
            slot.timer = 0;
            slot.before = slot.after = team ? team->onfield[j] : -1;
            slot.step = VISSTEP_WAIT;
            slot.newslot = uint8_t(j);
        }
    }
}

void VISSUB_pickrunner() { VISSUB_reset(); }

void VISSUB_init()
{
    for (VisSubSide& s : sides)
        s = VisSubSide{};
    lastoffence = -1;
    live = true;
    VISSUB_reset();
}

void VISSUB_free() { live = false; }

static uint8_t formationof(int side)
{
    const TeamRecord* team = TEAM_data(side);
    return team ? uint8_t(team->playslot & PLAYW_SLOT) : 0;
}

// Requests a substitution; nothing moves until VISSUB_update. With the option off or in practice
// the side is done at once, so VISSUB_busy does not hold anything up.
void VISSUB_start(int side, int flag)
{
    if (!validside(side))
        return;
    VisSubSide& s = sides[side];
    if (!option || practice()) {
        s.state = VISSUB_DONE;
        return;
    }
    // With less than 14 on the play clock no new substitution begins, but one already planned or
    // running is left to finish.
    if (gamestate.playclock < PLAYCLOCK_LEAST) {
        if (s.state == VISSUB_IDLE)
            s.state = VISSUB_DONE;
        return;
    }
    uint8_t formation = formationof(side);
    // Only a different formation leads to a new plan. This may also happen while the side is
    // running, in which case it goes back to planned and the slots are worked out afresh.
    if (formation != s.formation) {
        s.formation = formation;
        s.state = VISSUB_PLANNED;
        s.flag = uint8_t(flag);
    }
}

void VISSUB_applyplay(int side)
{
    if (!validside(side))
        return;
    SUB_placeplayers(side);
    JOY_clearnamelabels();
    // Being done keeps VISSUB_update from running slots that were still moving before the players
    // were placed.
    sides[side].state = VISSUB_DONE;
}

void VISSUB_forplay()
{
    if (gamestate.down != 1)
        return;
    uint16_t audible[MATCH_SIDES] = {PLAYBK_audible(0, 2), PLAYBK_audible(1, 2)};
    // Nothing is started while the offence and both sides' audibles are the same as at the last
    // start.
    if (lastoffence == int16_t(offenceside) && audible[0] == lastaudible[0] && audible[1] == lastaudible[1])
        return;
    lastaudible[0] = audible[0];
    lastaudible[1] = audible[1];
    VISSUB_start(offenceside, 1);
    VISSUB_start(defenceside, 1);
    lastoffence = int16_t(offenceside);
}

bool VISSUB_busy(int side)
{
    return validside(side) && (sides[side].state == VISSUB_PLANNED || sides[side].state == VISSUB_RUNNING);
}

const VisSubSide* VISSUB_side(int side) { return validside(side) ? &sides[side] : nullptr; }

// ---------------------------------------------------------------------------------------------
// Planning

static void plan(int side)
{
    // Works in two passes. The first lets players already on the field claim their places in the
    // new formation; only then is it known which places are free, and the second hands those to
    // the substitutes.
    VisSubSide& s = sides[side];
    const TeamRecord* team = TEAM_data(side);
    if (!team)
        return;
    int defence = side == int(offenceside) ? 0 : 1;
    int f = s.formation;
    std::fill(freeslots, freeslots + MATCH_SIDEPLAYERS, uint8_t(1));
    int leaving = 0;
    for (int j = 0; j < MATCH_SIDEPLAYERS; j++) {
        VisSubSlot& slot = s.slots[j];
        slot.moving = 0;
        slot.timer = 0;
        slot.before = slot.after = team->onfield[j];
        slot.newslot = 255;
        // Looks for the place that the depth chart gives to this player. If slot 3 holds roster
        // player 20 and place 5 lists him, newslot becomes 5. Clearing the free mark keeps two
        // slots from claiming the same place.
        for (int l = 0; l < MATCH_SIDEPLAYERS; l++)
            if (freeslots[l] && DEPTH_get(side, defence, f, l) == slot.before) {
                slot.newslot = uint8_t(l);
                freeslots[l] = 0;
                break;
            }
        if (slot.newslot == 255) {
            slot.moving = 1;
            leaving++;
        }
    }
    for (int j = 0; j < MATCH_SIDEPLAYERS; j++) {
        VisSubSlot& slot = s.slots[j];
        if (slot.moving && slot.newslot == 255) {
            int k = 0;
            while (k < MATCH_SIDEPLAYERS && !freeslots[k])
                k++;
            int incoming = k < MATCH_SIDEPLAYERS ? DEPTH_get(side, defence, f, k) : -1;
            // No place left, or nobody in the depth chart for it: he stays where he is.
            if (!validroster(incoming)) {
                slot.moving = 0;
                slot.newslot = uint8_t(j);
                continue;
            }
            slot.after = int16_t(incoming);
            slot.newslot = uint8_t(k);
            freeslots[k] = 0;
            // The more players leave, the wider their starts are spread: one gives a range of 0,
            // two 45, three or more 90 ticks.
            int32_t spread = std::min(leaving, 3) * 45 - 45;
            slot.timer = int32_t(RAND_range(0, uint32_t(std::max(spread, 0)), RAND_HERE));
        } else if (slot.newslot != j) {
            // The player stays on but changes place. before and after are equal, which makes
            // runslot send him straight to his spot without a run to the sideline.
            slot.moving = 1;
            slot.step = VISSTEP_WAIT;
            slot.timer = int32_t(RAND_range(0, defence ? 11 : 45, RAND_HERE));
        } else if (slot.step != VISSTEP_WAIT) {
            // He already has the right place but was still under way from an earlier plan. The
            // negative timer makes runslot skip the wait and send him there.
            slot.timer = -1;
            slot.moving = 1;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Orders

static int32_t sideline(int side, int32_t distance)
{
    // Each side has its own sideline, side 1 at positive x, and a mirrored main camera swaps them.
    int32_t x = side == 1 ? distance : -distance;
    return CAM_mainmirrored() ? -x : x;
}

static void order(PlayerRec* player, int32_t x, int32_t y, const AssignmentCommand* then)
{
    // The old queue goes first, so that the run to the target is not held behind earlier steps.
    ASSIGN_clear(player);
    AssignmentCommand target;
    ASSIGN_settarget(player, &target, x, y);
    ASSIGN_append(player, target);
    if (then)
        ASSIGN_append(player, *then);
    // The body must be active, solid and no longer held, or the order could not be carried out.
    player->body->flags |= BODY_RUNNING;
    player->body->flags &= ~BODY_HOLD;
}

static void runoff(int side, PlayerRec* player)
{
    // Picks a point up to 4 yards either way from where he stands: 0 to 128 sixteenths is 0 to 8
    // yards, less 4. The clamp keeps it within 30 yards of the middle.
    int32_t y = player->body->pos[1] + int32_t(RAND_range(0, 128, RAND_HERE)) * YARD16 - 4 * YARD;
    order(player, sideline(side, RUNOFF_X), std::clamp(y, -FIELD_Y, FIELD_Y), nullptr);
}

static void tospot(int side, PlayerRec* player, int newslot, bool incoming)
{
    uint32_t words[MATCH_SIDEPLAYERS];
    // This also catches newslot 255, which means no place. The player then keeps the orders he
    // has.
    if (newslot >= MATCH_SIDEPLAYERS || !PLAY_placement(side, words))
        return;
    int32_t spot[2];
    PLAY_placementspot(words[newslot], spot);
    ObjRecord* body = player->body;
    // A body that is not active has no useful position, so it is set at the sideline level with
    // the ball or beyond.
    if (!(body->flags & OBJF_ACTIVE)) {
        body->pos[0] = sideline(side, ENTRY_X);
        body->pos[1] = ball.spoty + int32_t(RAND_range(0, 0x300000, RAND_HERE));
    } else if (incoming && std::abs(int64_t(body->pos[1]) - ball.spoty) > FAR) {
        body->pos[0] = sideline(side, RUNOFF_X);
        body->pos[1] = ball.spoty + int32_t(RAND_range(0, 160, RAND_HERE)) * YARD16 - 5 * YARD;
    }
    AssignmentCommand stance = PLAY_stancecommand(words[newslot]);
    order(player, spot[0], spot[1], &stance);
}

// No go-to-target step left; a leaving player of a side started with its flag also counts once his
// current step is the go-to-target step and he is within 10 yards of its target.
static bool arrived(const PlayerRec* player, bool early)
{
    bool queued = false;
    for (const AssignmentCommand& c : player->queue) {
        if (c.code == 0)
            break;
        queued = queued || c.code == STEP_TARGET;
    }
    if (!queued)
        return true;
    if (!early || ASSIGN_current(player) != STEP_TARGET)
        return false;
    // Targets of both sides share one array, with side 1 following the players of side 0.
    const AssignTarget& t = assignshared.targets[player->side * MATCH_SIDEPLAYERS + player->slot];
    int64_t dx = std::llabs(int64_t(t.x) * YARD16 - player->body->pos[0]);
    int64_t dy = std::llabs(int64_t(t.y) * YARD16 - player->body->pos[1]);
    // Estimates the distance without a square root, as the longer leg plus half the shorter. For 6
    // and 8 yards it gives 11, which is not yet within 10.
    return std::max(dx, dy) + std::min(dx, dy) / 2 <= EARLY;
}

// ---------------------------------------------------------------------------------------------
// Running

static void runslot(int side, int j)
{
    VisSubSide& s = sides[side];
    VisSubSlot& slot = s.slots[j];
    PlayerRec* player = PLAYER_get(side, j);
    // Without a body there is nothing to move; clearing the flag keeps the side from waiting for
    // this slot forever.
    if (!player || !player->body) {
        slot.moving = 0;
        return;
    }
    bool atonce = slot.timer < 0;
    if (atonce) {
        slot.step = VISSTEP_RUNOFF;
        slot.timer = 0;
    } else {
        slot.timer -= frameticks;
        // A held body keeps the timer at 1 or more, so the slot does not act until the hold is
        // released.
        if (player->body->flags & BODY_HOLD)
            slot.timer = std::max(slot.timer, int32_t(1));
        if (slot.timer < 0)
            slot.timer = 0;
    }
    if (slot.timer != 0)
        return;
    switch (slot.step) {
    case VISSTEP_WAIT:
        if (slot.before != slot.after) {
            runoff(side, player);
            slot.step = VISSTEP_RUNOFF;
        } else {
            tospot(side, player, slot.newslot, false);
            slot.step = VISSTEP_TOSPOT;
        }
        break;
    case VISSTEP_RUNOFF:
        if (!arrived(player, s.flag != 0) || DISP_eventnames(player))
            break;
        // The swap happens at the sideline: the same match player takes over the new roster entry
        // and then runs back on as the substitute. A slot started at once keeps its player and
        // skips this.
        if (!atonce && validroster(slot.after)) {
            SUB_putplayer(side, j, slot.after);
            JOY_clearnamelabels();
            TRACE_add("substitute", "side=%d slot=%d roster=%d x=%d y=%d", side, j, int(slot.after),
                      player->body->pos[0] >> 16, player->body->pos[1] >> 16);
            if (j == 0 && side == int(offenceside) && (PlayFlags & PLAYFLAG_USEROFFENCE))
                ANIM_startoverlay(QB_OVERLAY);
        }
        tospot(side, player, slot.newslot, !atonce);
        slot.step = VISSTEP_TOSPOT;
        break;
    default:
        // The early rule is not used here; the player must have finished his run to the spot
        // before the slot is released.
        if (arrived(player, false)) {
            slot.step = VISSTEP_WAIT;
            slot.moving = 0;
        }
        break;
    }
}

void VISSUB_update()
{
    if (!live)
        return;
    for (int side = 0; side < MATCH_SIDES; side++) {
        VisSubSide& s = sides[side];
        // Planning and the first movement fall in separate updates. A plan that moves nobody is
        // therefore marked done one update later.
        if (s.state == VISSUB_PLANNED) {
            plan(side);
            s.state = VISSUB_RUNNING;
        } else if (s.state == VISSUB_RUNNING) {
            bool moving = false;
            for (int j = 0; j < MATCH_SIDEPLAYERS; j++)
                if (s.slots[j].moving) {
                    runslot(side, j);
                    // Read again after runslot, which may just have finished the slot.
                    moving = moving || s.slots[j].moving;
                }
            if (!moving)
                s.state = VISSUB_DONE;
        }
    }
}
