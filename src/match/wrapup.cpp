/*
 * Runs wrap tackles, in which two or more players are locked into matching animations. Moves are
 * loaded from the animation transitions into wrapstate.moves and measured on a scratch model, then
 * chosen by comparing two players' distance and angles with those measurements. The chosen index
 * and the partner's slot travel in the players' step parameters, where the start and tick
 * functions read them back. The tackler's step places both bodies and normally starts both
 * animations, while the carrier and a joiner follow their own states. Push speeds, button presses
 * and the break-free count are shared through wrapstate. WRAP_init clears that state, so it has to
 * come before WRAP_loadtable.
 */
#include "match/wrapup.h"

#include <algorithm>
#include <cstring>

#include "assign/assign.h"
#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "league/players.h"
#include "match/collide.h"
#include "match/fieldmarks.h"
#include "match/hits.h"
#include "match/humancontrol.h"
#include "match/matchrand.h"
#include "match/matchsnap.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/running.h"
#include "match/snapshot.h"
#include "match/state.h"
#include "modes/codes.h"
#include "presentation/cameras.h"
#include "presentation/lookat.h"
#include "scene/playermodels.h"

// Registered whole as one snapshot region, so the move table, the push speeds and the press counts
// are kept together.
WrapState wrapstate;

// Used for measuring poses, outside the object list. It may be null when creation failed;
// WRAP_measure then leaves moves that fit nobody.
static ObjRecord* scratchmodel;

// The tackler's and joiner's end countdowns by hold kind, and the carrier's by his transition data.
static uint8_t endcount[2];
// Indexed by the carrier's second transition value; values of 2 and up get no wait at all.
static uint8_t carrierendcount[2];

// The carrier's variant for each tackler variant, searched in this order.
static const uint8_t pairtable[33][2] = {
    {0, 0},   {11, 11}, {18, 18}, {19, 19}, {20, 20}, {21, 21}, {22, 22}, {23, 23}, {24, 24}, {1, 1},   {2, 2},
    {3, 3},   {4, 4},   {5, 5},   {6, 6},   {7, 7},   {8, 8},   {9, 9},   {10, 10}, {12, 12}, {13, 13}, {14, 14},
    {15, 15}, {16, 16}, {17, 17}, {31, 31}, {32, 32}, {30, 30}, {29, 29}, {28, 28}, {27, 27}, {26, 26}, {25, 25},
};

// Animation flags of the moves.
static constexpr uint32_t FLAG_STANDS = OBJF_ANIMFLAG(0);      // the pair part ends standing
// On the carrier, ends the wrap in the second stumble variant, with the action lock kept on.
static constexpr uint32_t FLAG_FALLS = OBJF_ANIMFLAG(1);
static constexpr uint32_t FLAG_2 = OBJF_ANIMFLAG(2);
// While set, push() keeps the partner moving at the mover's velocity.
static constexpr uint32_t FLAG_PUSH = OBJF_ANIMFLAG(4);
// One-shot: push() adds the partner's share once and clears it.
static constexpr uint32_t FLAG_PUSHCARRY = OBJF_ANIMFLAG(5);
// Asks for one break-free attempt; the tackler's tick clears it on both bodies before trying.
static constexpr uint32_t FLAG_BREAKFREE = OBJF_ANIMFLAG(7);
static constexpr uint32_t FLAG_JOINABLE = 1u << 26;            // flag 8: a third player may join
static constexpr uint32_t FLAG_JOINCLOSES = 1u << 27;          // flag 9
static constexpr uint32_t FLAG_DOWN = 1u << 28;                // flag 10: reached the ground

// Bounds each velocity component separately, not the length of the vector.
static constexpr int32_t PUSHLIMIT = 0x10000;
static constexpr int32_t TACKLERREACH = 7 * YARD / 4;          // a tackler is put at most this far
static constexpr int32_t HAND_JOINT = -2;

// Steps named here.
enum : uint8_t { STEP_CARRIER = 9, STEP_PASSER = 19, STEP_RECOVER = 57 };
enum : int { CODE_BREAKFREE = 74 };

static bool arcade() { return arcademode != 0; }

// ---------------------------------------------------------------------------------------------
// The table

void WRAP_init()
{
    endcount[0] = carrierendcount[0] = 0;
    // A countdown ends on the tick that takes it below zero, so 60 lasts until more than 60 ticks
    // have been counted, and 0 ends on the first tick that subtracts anything.
    endcount[1] = carrierendcount[1] = 60;
    std::memset(&wrapstate, 0, sizeof wrapstate);
    scratchmodel = OBJ_createunlinked(7, nullptr);
    if (scratchmodel) {
        scratchmodel->flags = 0;
        for (int i = 0; i < 3; i++)
            scratchmodel->pos[i] = scratchmodel->vel[i] = 0;
        if (scratchmodel->data) {
            const uint32_t one = ANIMST_SCALEONE;
            // Copied as bytes because the model data is addressed by a byte offset, with no typed
            // field to assign to.
            std::memcpy(static_cast<uint8_t*>(scratchmodel->data) + PLAYERMODEL_SCALEOFFSET, &one, sizeof one);
        }
    }
    if (matchsnapdesc[0])
        SNAP_addregion(matchsnapdesc[0], &wrapstate, sizeof wrapstate, nullptr);
}

void WRAP_free()
{
    if (scratchmodel)
        OBJ_destroyunlinked(scratchmodel);
    scratchmodel = nullptr;
    // With an empty table moveof() returns null, so steps still holding a move index finish
    // instead of reading old entries.
    wrapstate.count = 0;
}

// Poses the scratch model at the origin with heading 0, so the hand joint's world position is
// itself the vector to measure. Distance and first angle come from the opening pose, the second
// angle from the pose after advancing by the primary frame length.
void WRAP_measure(WrapMove* move)
{
    // These defaults stand if there is no model to measure. A distance tolerance of 0 makes the
    // move unusable, since WRAP_fits wants a difference strictly below it.
    move->frames = 6;
    move->angle1tolerance = WRAP_ANGLE1TOLERANCE;
    move->angle2tolerance = WRAP_ANGLE2TOLERANCE;
    move->inuse = 0;
    move->distance = 0;
    move->angle1 = move->angle2 = 0;
    move->distancetolerance = 0;
    if (!scratchmodel || !scratchmodel->data)
        return;
    ANIMST_reset(scratchmodel);
    for (int i = 0; i < 3; i++)
        scratchmodel->pos[i] = 0;
    ANIMST_of(scratchmodel)->heading = 0;
    ANIMST_apply(scratchmodel, move->slot, ACT_WRAPTACKLER, move->animation);
    int32_t joint[3];
    getjointworldpos(scratchmodel, HAND_JOINT, joint);
    move->distance = PHYS_veclen(joint);
    move->angle1 = int16_t(PHYS_vectoangle(joint));
    // At least 1, so that a frame length of zero still asks for an advance.
    ANIMST_advance(scratchmodel, std::max<uint32_t>(ANIMST_of(scratchmodel)->primary.framelength, 1));
    getjointworldpos(scratchmodel, HAND_JOINT, joint);
    move->angle2 = int16_t(PHYS_vectoangle(joint));
    // Half the distance either way: a distance of 40 gives a tolerance of 20 and accepts 21 to 59.
    move->distancetolerance = move->distance / 2;
}

// Rebuilds the table from the start. Running steps hold a plain index into it, so a reload in the
// middle of a wrap can change which move they mean.
void WRAP_loadtable()
{
    wrapstate.count = 0;
    AnimCandidates candidates{};
    uint32_t found = ANIMST_transitions(ANIMTABLE_PLAYER, ACT_WRAPTACKLER, &candidates, WRAP_MAXMOVES);
    for (uint32_t i = 0; i < found && wrapstate.count < WRAP_MAXMOVES; i++) {
        const AnimCandidate& candidate = candidates.items[i];
        // A transition of a slot that holds no file is skipped.
        if (ANIMST_slotstate(candidate.slot) != ANIMSLOT_READY)
            continue;
        WrapMove& move = wrapstate.moves[wrapstate.count++];
        move = WrapMove{};
        move.animation = candidate.script;
        move.slot = candidate.slot;
        move.extra = candidate.unused;
        // The four properties are packed a byte each, lowest first: 0x01020304 gives variant 4,
        // hold 3, finishing 2 and kind 1.
        move.variant = uint8_t(candidate.value);
        move.hold = uint8_t(candidate.value >> 8);
        move.finishing = uint8_t(candidate.value >> 16);
        move.kind = uint8_t(candidate.value >> 24);
        WRAP_measure(&move);
    }
}

// The previous button word is kept, so a button held across the reset does not count as a new
// press.
void WRAP_clearcounts()
{
    std::memset(wrapstate.presses, 0, sizeof wrapstate.presses);
    wrapstate.breakfrees = 0;
}

// Each row currently pairs a number with itself, and a variant without a row is returned
// unchanged, so the result equals the argument until a row is given a different second value.
uint8_t WRAP_pairvariant(uint8_t variant)
{
    for (const auto& pair : pairtable)
        if (pair[0] == variant)
            return pair[1];
    return variant;
}

bool WRAP_fits(int32_t a, int32_t b, int32_t distance, const WrapMove* move)
{
    // Widened to 64 bits so that the difference of two extreme distances cannot overflow.
    int64_t off = int64_t(move->distance) - distance;
    // All three limits are exclusive. Angles are 12-bit, 4096 to a full turn, and the masks bring
    // negative or larger values into that range.
    return (off < 0 ? -off : off) < move->distancetolerance &&
           PHYS_anglediff(move->angle1 & 0xFFF, a & 0xFFF) < move->angle1tolerance &&
           PHYS_anglediff(move->angle2 & 0xFFF, b & 0xFFF) < move->angle2tolerance;
}

// a, b and d of a mover against a partner, from their previous positions.
static void relation(const PlayerRec* partner, const PlayerRec* mover, int32_t* a, int32_t* b, int32_t* d)
{
    // Points from the mover to the partner. Subtracting as unsigned wraps on overflow, where
    // signed subtraction would be undefined.
    int32_t r[2] = {int32_t(uint32_t(partner->prevx) - uint32_t(mover->prevx)),
                    int32_t(uint32_t(partner->prevy) - uint32_t(mover->prevy))};
    *a = (PHYS_vectoangle(r) - mover->facing) & 0xFFF;
    *b = (partner->facing - mover->facing) & 0xFFF;
    *d = PHYS_veclen(r);
}

// Collects the pair moves that fit the tackler's position and lets a weighted pick choose among
// them. Returns an index into the table, or -1 if none fits, which callers must filter out before
// passing it on.
int32_t WRAP_findmove(PlayerRec* carrier, PlayerRec* tackler)
{
    int32_t a, b, d;
    relation(carrier, tackler, &a, &b, &d);
    uint8_t weights[WRAP_MAXMOVES];
    int32_t index[WRAP_MAXMOVES];
    int32_t count = 0;
    for (int i = 0; i < wrapstate.count; i++) {
        const WrapMove& move = wrapstate.moves[i];
        if (move.kind != WRAPKIND_PAIR || !WRAP_fits(a, b, d, &move))
            continue;
        // Moves in the fixed animation slots weigh more, 20 against 15.
        weights[count] = move.slot < ANIMST_fixedslots() ? 20 : 15;
        index[count++] = i;
    }
    if (count == 0)
        return -1;
    ASSIGN_setweights(count, weights);
    // The pick is a position among the fitting moves, so index[] turns it back into a table
    // position.
    return index[ASSIGN_pickweighted()];
}

static bool downstep(uint8_t code) { return code == STEP_DIVE || code == STEP_LIE || code == STEP_TACKLED; }
static bool rising(const PlayerRec* player) { return player->body->vel[2] > 0; }

// Replaces both players' steps, each holding the other's slot and the same move index. A refusal
// returns 0 before either queue is touched. A diving tackler is accepted while still moving
// upward, but a carrier already diving or down is not.
int32_t WRAP_pairplayers(PlayerRec* carrier, PlayerRec* tackler, int32_t move)
{
    uint8_t cstep = ASSIGN_current(carrier);
    uint8_t tstep = ASSIGN_current(tackler);
    if (downstep(cstep) || tstep == STEP_LIE || tstep == STEP_TACKLED || (tstep == STEP_DIVE && !rising(tackler)))
        return 0;
    ASSIGN_clear(tackler);
    ASSIGN_give(tackler, ASSIGN_cmd(STEP_WRAPTACKLER, carrier->slot, uint8_t(move)));
    ASSIGN_clear(carrier);
    ASSIGN_give(carrier, ASSIGN_cmd(STEP_WRAPCARRIER, tackler->slot, uint8_t(move)));
    return 1;
}

// Unlike WRAP_pairplayers, this leaves the wrapped player's steps alone; he carries on with his
// own animation. The move must be a valid table index, as it is used directly below.
int32_t WRAP_join(PlayerRec* wrapped, PlayerRec* newcomer, int32_t move)
{
    uint8_t wstep = ASSIGN_current(wrapped);
    uint8_t xstep = ASSIGN_current(newcomer);
    if (downstep(wstep) || xstep == STEP_LIE || xstep == STEP_TACKLED || (xstep == STEP_DIVE && !rising(newcomer)))
        return 0;
    // The joiner's step finds his partner on the other side by slot: a team-mate cannot join.
    if (wrapped->side == newcomer->side)
        return 0;
    ASSIGN_clear(newcomer);
    ASSIGN_give(newcomer, ASSIGN_cmd(STEP_WRAPJOIN, wrapped->slot, uint8_t(move)));
    // Keeps WRAP_trymove from giving the same move to another joiner; WRAP_measure clears the mark
    // when the table is loaded.
    wrapstate.moves[move].inuse = 1;
    return 1;
}

// Works while the wrapped player's animation has its joinable flag up. The first fitting free move
// in table order is taken, with no weighted pick as in WRAP_findmove.
int32_t WRAP_trymove(PlayerRec* wrapped, PlayerRec* newcomer)
{
    if (!(wrapped->body->flags & FLAG_JOINABLE))
        return 0;
    int32_t a, b, d;
    relation(wrapped, newcomer, &a, &b, &d);
    for (int i = 0; i < wrapstate.count; i++) {
        const WrapMove& move = wrapstate.moves[i];
        if (move.kind > 3 || move.inuse || !WRAP_fits(a, b, d, &move))
            continue;
        if (WRAP_join(wrapped, newcomer, i))
            return 1;
    }
    return 0;
}

// Tells whether the carrier is in a move marked as finishing. His variant is compared directly
// with the tackler variants, which agrees as long as the pair table maps numbers to themselves.
bool WRAP_isactive(const PlayerRec* carrier)
{
    if (ASSIGN_current(carrier) != STEP_WRAPCARRIER)
        return false;
    for (int i = 0; i < wrapstate.count; i++) {
        const WrapMove& move = wrapstate.moves[i];
        if (move.variant == carrier->transition[0] && move.hold == carrier->transition[1] && move.finishing == 1)
            return true;
    }
    return false;
}

int32_t WRAP_getflag() { return wrapstate.breakfrees; }

// ---------------------------------------------------------------------------------------------
// Break-free

// Layout button n of the controller word: the action bits from 0x80000000 down.
static uint32_t layoutbutton(int n) { return 0x80000000u >> n; }

// Counts newly pressed buttons, not held ones, and adds at most one per call. If the previous word
// was 0x80000000 and this one is 0xA0000000, the new bit is 0x20000000, button 2, and counter 2
// goes up.
void WRAP_countpresses(PlayerRec* carrier, uint32_t presses)
{
    uint32_t fresh = presses & ~wrapstate.prevbuttons;
    // Stored even when nothing is new, so that a release is noticed and the next press of that
    // button counts again.
    wrapstate.prevbuttons = presses;
    if (!fresh)
        return;
    if (JOY_issimple(carrier)) {
        // With simple controls any button counts, always in group 0, the group WRAP_breakfree
        // reads for such players.
        wrapstate.presses[0]++;
        return;
    }
    // Button number, then counter. When several are new at once the first row that matches wins.
    static const int groups[4][2] = {{0, 0}, {3, 1}, {2, 2}, {1, 3}};
    for (const auto& group : groups) {
        if (fresh & layoutbutton(group[0])) {
            wrapstate.presses[group[1]]++;
            return;
        }
    }
}

// Decides one attempt by the carrier. First comes a gate, by chance for the computer and by the
// buttons pressed for a user, which also yields a bonus b; then ratings, weights, bonus and a draw
// form a strength that a second draw must stay under.
int32_t WRAP_breakfree(PlayerRec* carrier, PlayerRec* tackler)
{
    static const int32_t cpuchance[4] = {15, 20, 35, 55};
    static const int32_t cpubonus[4] = {0, 16, 24, 48};
    static const int32_t userfail[4] = {45, 32, 25, 15};
    static const int32_t userbonus[4] = {52, 38, 32, 8};
    bool code = CODE_isactive(CODE_BREAKFREE);
    // The defence's skill level indexes the four-entry tables, so it is held to 0 to 3.
    int skill = std::clamp(TEAM_skilllevel(defenceside), 0, 3);
    int32_t b = 0;
    bool fail = false;
    if (carrier->controller < PLAYERCTRL_USER) {
        if (RAND(100) >= cpuchance[skill])
            fail = true;
        else
            b = cpubonus[skill];
    } else {
        int group = 0;
        if (!JOY_issimple(carrier)) {
            int32_t toward[2] = {tackler->body->pos[0] - carrier->body->pos[0],
                                 tackler->body->pos[1] - carrier->body->pos[1]};
            // Adding 256 rounds to the nearest of eight sectors of 512 units. A tackler at 1024
            // from the carrier's facing gives 1280 >> 9 = 2, so group 1; one at -1024 gives octant
            // 6, so group 0.
            int32_t octant = ((PHYS_vectoangle(toward) - carrier->facing + 256) >> 9) & 7;
            // Ahead and its two neighbours use group 2, behind and its two neighbours group 3.
            group = octant == 2 ? 1 : (octant >= 3 && octant <= 5) ? 3 : octant == 6 ? 0 : 2;
        }
        b = wrapstate.presses[group];
        // No press in the group for the tackler's direction means certain failure, however often
        // the others were pressed.
        if (b == 0) {
            fail = true;
        } else {
            bool others = false;
            for (int i = 0; i < 4; i++)
                if (i != group && wrapstate.presses[i])
                    others = true;
            // Pressing other groups as well risks losing the attempt. The draw is made just in
            // that case, so the number of random draws depends on the counters.
            if (others && RAND(100) >= userfail[skill])
                fail = true;
            else
                b += userbonus[skill];
        }
    }
    bool success = false;
    if (!fail) {
        const FieldRatings& c = carrier->ratings;
        const FieldRatings& t = tackler->ratings;
        // Each earlier break-free halves the strength. With breaktackle 80, weights 208 and 240, b
        // 16, a draw of 40 and tackle 96 it is 10 + 13 + 15 + 16 + 40 - 6 = 88, or 44 after one
        // break. The mask keeps the shift count valid.
        int32_t h = (c.breaktackle / 8 + c.weight / 16 + t.weight / 16 + b + RAND(96) - t.tackle / 16) >>
                    (wrapstate.breakfrees & 31);
        success = h != 0 && RAND(255) < h;
    }
    // Applied after the draws, so the code does not change how many random numbers this attempt
    // uses.
    if (code)
        success = true;
    if (success)
        wrapstate.breakfrees++;
    return success ? 1 : 0;
}

// ---------------------------------------------------------------------------------------------
// The steps

static const WrapMove* moveof(const PlayerRec* player)
{
    // An index outside the current table gives null, on which the start and tick functions return
    // 1 without doing anything.
    uint8_t index = player->queue[0].param[1];
    return index < wrapstate.count ? &wrapstate.moves[index] : nullptr;
}

static PlayerRec* partnerof(const PlayerRec* player)
{
    // The parameter holds just a slot; the partner is looked up on the opposite side, which is why
    // pairs and joins must cross sides.
    return player->side < MATCH_SIDES ? PLAYER_get(1 - player->side, player->queue[0].param[0]) : nullptr;
}

static int32_t clampspeed(int32_t v)
{
    if (arcade())
        v = int32_t(int64_t(v) * 13 / 10);
    return std::clamp(v, -PUSHLIMIT, PUSHLIMIT);
}

// The vertical speed is left as it is.
static void stop(PlayerRec* player) { player->body->vel[0] = player->body->vel[1] = 0; }

static void lock(PlayerRec* player) { player->body->flags |= OBJF_ACTIONLOCK; }
static void unlock(PlayerRec* player) { player->body->flags &= ~OBJF_ACTIONLOCK; }

// The start's shared part: force feedback, dirt, fatigue, unlocked, look-at released.
static void startcommon(PlayerRec* player)
{
    int32_t hit = std::min<int32_t>(player->hitmeter, 100);
    // The hit meter counts up to 100, so a value of 40 gives 80 and 10, and the highest are 110
    // and 16.
    PLAYER_getcontroller(player, hit / 2 + 60, hit / 10 + 6);
    PLAYER_adddirt(player);
    PLAYER_addfatigue(player, 0);
    unlock(player);
    ANIM_lookatclear(player);
}

// Places the mover against the partner at the move's distance (at most limit), blending the heading
// to the partner half-way toward the move's; returns the blended heading.
static int32_t place(PlayerRec* mover, const PlayerRec* partner, const WrapMove* move, int32_t limit)
{
    int32_t h = (mover->facing + move->angle1) & 0xFFF;
    int32_t toward[2] = {partner->body->pos[0] - mover->body->pos[0], partner->body->pos[1] - mover->body->pos[1]};
    int32_t hc = PHYS_vectoangle(toward);
    // The signed shortest turn, from -2048 to 2047. For h = 100 and hc = 4000 it is 196, so the
    // blend is 4098 & 0xFFF = 2, crossing zero instead of going the long way round.
    int32_t diff = ((h - hc + 2048) & 0xFFF) - 2048;
    int32_t blended = (hc + diff / 2) & 0xFFF;
    int32_t offset[2];
    PHYS_polartovec(blended, offset, std::min(move->distance, limit));
    // The mover is shifted; the partner keeps his position.
    mover->body->pos[0] = int32_t(uint32_t(partner->body->pos[0]) - uint32_t(offset[0]));
    mover->body->pos[1] = int32_t(uint32_t(partner->body->pos[1]) - uint32_t(offset[1]));
    // Taking angle1 off again makes the partner lie at exactly angle1 from the mover's new facing.
    mover->facing = uint16_t((blended - move->angle1) & 0xFFF);
    return blended;
}

// Sets up both bodies, while WRAP_carrierstart prepares just the carrier's own step data.
int16_t WRAP_tacklerstart(PlayerRec* player)
{
    PlayerRec* carrier = partnerof(player);
    const WrapMove* move = moveof(player);
    if (!carrier || !carrier->body || !move)
        return 1;
    player->flags |= PLAYERFLAG_OUTOFPLAY;
    std::memset(player->work, 0, sizeof player->work);
    // Both speeds must be saved before the stops below zero them; push() hands them back when the
    // animation asks. Entries 0 and 1 are the tackler's, 2 and 3 the carrier's.
    wrapstate.push[0] = clampspeed(player->body->vel[0]);
    wrapstate.push[1] = clampspeed(player->body->vel[1]);
    wrapstate.push[2] = clampspeed(carrier->body->vel[0]);
    wrapstate.push[3] = clampspeed(carrier->body->vel[1]);
    stop(player);
    stop(carrier);
    int32_t blended = place(player, carrier, move, TACKLERREACH);
    // Equals the tackler's new facing plus angle2, the relative heading the move was measured
    // with.
    carrier->facing = uint16_t((blended + move->angle2 - move->angle1) & 0xFFF);
    player->work[WRAPWORK_PARTNER] = carrier->slot;
    startcommon(player);
    return 0;
}

int16_t WRAP_carrierstart(PlayerRec* player)
{
    PlayerRec* tackler = partnerof(player);
    if (!tackler || !moveof(player))
        return 1;
    player->flags |= PLAYERFLAG_OUTOFPLAY;
    std::memset(player->work, 0, sizeof player->work);
    player->work[WRAPCWORK_PARTNER] = tackler->slot;
    startcommon(player);
    return 0;
}

// The wrapped player is neither stopped nor turned, the push speeds stay as they are, and the
// distance has no upper limit beyond the move's own.
int16_t WRAP_joinstart(PlayerRec* player)
{
    PlayerRec* wrapped = partnerof(player);
    const WrapMove* move = moveof(player);
    if (!wrapped || !wrapped->body || !move)
        return 1;
    player->flags |= PLAYERFLAG_OUTOFPLAY;
    std::memset(player->work, 0, sizeof player->work);
    stop(player);
    place(player, wrapped, move, INT32_MAX);
    player->work[WRAPWORK_PARTNER] = wrapped->slot;
    startcommon(player);
    return 0;
}

static ActionParams params(PlayerRec* player, int16_t a, int16_t b, int16_t c, int16_t d)
{
    return ActionParams{player, 0, {a, b, c, d}};
}

// Takes the action; locked when accepted.
static bool takeaction(PlayerRec* player, int32_t action, const ActionParams& p)
{
    // Zero means accepted. On a refusal the lock is left alone, and the ticks stay in state 0 to
    // ask again.
    if (PLAYER_setaction(player, action, &p) != 0)
        return false;
    lock(player);
    return true;
}

// The push of animation flags 4 and 5: the mover's stored speed gains a draw's share of the
// partner's, the mover's velocity gains it and the partner takes the mover's velocity.
static void push(PlayerRec* mover, PlayerRec* partner, int moverindex)
{
    ObjRecord* body = mover->body;
    if (!(body->flags & FLAG_PUSH))
        return;
    int32_t* own = &wrapstate.push[moverindex];
    // The mover's index is 0 or 2, so 2 minus it selects the partner's pair.
    int32_t* other = &wrapstate.push[2 - moverindex];
    if (body->flags & FLAG_PUSHCARRY) {
        int32_t r = RAND(3276);
        // The share is below 5 percent: with 32768 and a draw of 1638 the gain is 819.
        for (int i = 0; i < 2; i++)
            own[i] = std::clamp<int32_t>(own[i] + int32_t(int64_t(other[i]) * r / 65536), -PUSHLIMIT, PUSHLIMIT);
        body->flags &= ~FLAG_PUSHCARRY;
    }
    body->vel[0] += own[0];
    body->vel[1] += own[1];
    partner->body->vel[0] = body->vel[0];
    partner->body->vel[1] = body->vel[1];
    // Both pairs are cleared, so whichever player pushes first uses them up. Later ticks add zero
    // but still copy the mover's velocity to the partner.
    std::memset(wrapstate.push, 0, sizeof wrapstate.push);
}

// The end of a tackler's or joiner's animation: back in play, or the hold countdown.
static int16_t moveended(PlayerRec* player, const PlayerRec* partner, const WrapMove* move)
{
    ObjRecord* body = player->body;
    if (body->flags & FLAG_STANDS) {
        player->flags &= ~PLAYERFLAG_OUTOFPLAY;
        unlock(player);
        body->flags &= ~(FLAG_PUSH | FLAG_PUSHCARRY);
        // There is nothing left to pursue once the partner has reached the ground.
        if (!(partner->body->flags & FLAG_DOWN))
            ASSIGN_give(player, ASSIGN_cmd(STEP_PURSUE));
        return 1;
    }
    player->work[WRAPWORK_STATE] = 2;
    // The hold's lowest bit selects the wait, 0 or 60 ticks.
    player->work[WRAPWORK_COUNTDOWN] = endcount[move->hold & 1];
    body->flags &= ~(FLAG_PUSH | FLAG_PUSHCARRY);
    return 0;
}

// The hold countdown of a tackler or joiner, then the end pose and the get-up.
static int16_t holdcountdown(PlayerRec* player, const PlayerRec* partner)
{
    player->work[WRAPWORK_COUNTDOWN] -= frameticks;
    if (player->work[WRAPWORK_COUNTDOWN] >= 0)
        return 0;
    // The end pose must come first: it queues the lying step in which WRAP_setgetupslot then
    // stores the partner's slot.
    WRAP_endpose(player);
    WRAP_setgetupslot(player, partner->slot);
    if (!(partner->body->flags & FLAG_DOWN))
        ASSIGN_insertnext(player, ASSIGN_cmd(STEP_PURSUE));
    return 1;
}

// State 0 waits for the carrier's step and starts both animations, state 1 plays them with pushes
// and the break-free, and state 2 holds before lying down.
int16_t WRAP_tacklertick(PlayerRec* player)
{
    PlayerRec* carrier = partnerof(player);
    const WrapMove* move = moveof(player);
    if (!carrier || !carrier->body || !move)
        return 1;
    ObjRecord* body = player->body;
    switch (player->work[WRAPWORK_STATE]) {
    case 0:
        // Waiting until the carrier is in his own step lets both animations begin in the same
        // tick. If his action is refused here, WRAP_carriertick starts it by itself.
        if (ASSIGN_current(carrier) == STEP_WRAPCARRIER &&
            takeaction(player, ACT_WRAPTACKLER, params(player, move->variant, -1, -1, WRAPKIND_PAIR))) {
            player->work[WRAPWORK_STATE] = 1;
            if (takeaction(carrier, ACT_WRAPCARRIER, params(carrier, WRAP_pairvariant(move->variant), -1, 0, -1)))
                carrier->work[WRAPCWORK_STATE] = 1;
        }
        return 0;
    case 1:
        if (!(body->flags & OBJF_ACTIONPENDING))
            return moveended(player, carrier, move);
        push(player, carrier, 0);
        if (body->flags & FLAG_BREAKFREE) {
            // Cleared on both bodies before the attempt, so one animation flag gives one try. The
            // push ends here too, whether or not the carrier breaks free.
            body->flags &= ~(FLAG_BREAKFREE | FLAG_PUSH);
            carrier->body->flags &= ~(FLAG_BREAKFREE | FLAG_PUSH);
            if (WRAP_breakfree(carrier, player)) {
                // On success both actions are taken again with their current transition data,
                // changed in the last value for the tackler and the third for the carrier. The
                // states stay at 1, so the usual endings apply.
                unlock(player);
                takeaction(player, ACT_WRAPTACKLER,
                           params(player, player->transition[0], player->transition[1], player->transition[2], 4));
                unlock(carrier);
                takeaction(carrier, ACT_WRAPCARRIER,
                           params(carrier, carrier->transition[0], carrier->transition[1], 1, -1));
            }
        }
        return 0;
    default:
        return holdcountdown(player, carrier);
    }
}

// When the animation ends the carrier either stays down for a hold or returns to play through a
// stumble or a run.
int16_t WRAP_carriertick(PlayerRec* player)
{
    PlayerRec* tackler = partnerof(player);
    const WrapMove* move = moveof(player);
    if (!tackler || !tackler->body || !move)
        return 1;
    ObjRecord* body = player->body;
    switch (player->work[WRAPCWORK_STATE]) {
    case 0:
        if (ASSIGN_current(tackler) == STEP_WRAPTACKLER && tackler->work[WRAPWORK_STATE] == 1 &&
            takeaction(player, ACT_WRAPCARRIER, params(player, WRAP_pairvariant(move->variant), -1, -1, -1)))
            player->work[WRAPCWORK_STATE] = 1;
        return 0;
    case 1:
        if (body->flags & OBJF_ACTIONPENDING) {
            push(player, tackler, 2);
            // Records the first joinable frame, from which a joiner works out how far to advance
            // his animation; zero stands for not set.
            if ((body->flags & FLAG_JOINABLE) && player->work[WRAPCWORK_FRAMEMARK] == 0)
                player->work[WRAPCWORK_FRAMEMARK] = int32_t(framecounter);
            // The closing flag takes effect after the mark is set and removes itself along with
            // the joinable flag.
            if (body->flags & FLAG_JOINCLOSES)
                body->flags &= ~(FLAG_JOINABLE | FLAG_JOINCLOSES);
            return 0;
        }
        if (body->flags & FLAG_DOWN) {
            uint8_t kind = player->transition[1];
            player->work[WRAPCWORK_STATE] = 2;
            player->work[WRAPCWORK_COUNTDOWN] = kind < 2 ? carrierendcount[kind] : 0;
            // The body stops colliding for the hold; WRAP_endpose gives it a low volume
            // afterwards.
            body->flags &= ~(FLAG_PUSH | FLAG_PUSHCARRY | BODY_COLLIDES);
            return 0;
        }
        player->flags &= ~(PLAYERFLAG_OUTOFPLAY | PLAYERFLAG_CARRIERDOWN);
        body->flags &= ~(OBJF_ACTIONLOCK | FLAG_BREAKFREE);
        if (body->flags & FLAG_STANDS) {
            body->flags &= ~FLAG_STANDS;
            // One more point, capped at 25, so a meter already at 30 drops to 25.
            player->hitmeter = int16_t(std::min(player->hitmeter + 1, 25));
            ActionParams p = params(player, 0, -1, -1, -1);
            PLAYER_setaction(player, ACT_STUMBLE, &p);
        } else if (body->flags & FLAG_FALLS) {
            body->flags &= ~FLAG_FALLS;
            // Raised to at least 35; a higher value is kept.
            player->hitmeter = std::max<int16_t>(player->hitmeter, 35);
            ActionParams p = params(player, 1, -1, -1, -1);
            PLAYER_setaction(player, ACT_STUMBLE, &p);
            lock(player);
        } else {
            body->flags &= ~FLAG_2;
            PLAYER_setaction(player, ACT_RUN, nullptr);
        }
        // The carrier's earlier steps were cleared when the wrap began, so a live ball needs a new
        // one: the passer's for formation position 0 in a play with named receivers, otherwise the
        // ordinary carrier's.
        if (PLAYER_balllive()) {
            ASSIGN_clear(player);
            bool passer = (PlayFlags & PLAYFLAG_NAMEDRECEIVERS) && player->formationpos == 0;
            ASSIGN_give(player, ASSIGN_cmd(passer ? STEP_PASSER : STEP_CARRIER));
            ISOCAM_stop();
            JOY_hidereceivericons();
        }
        return 1;
    default:
        player->work[WRAPCWORK_COUNTDOWN] -= frameticks;
        if (player->work[WRAPCWORK_COUNTDOWN] >= 0)
            return 0;
        WRAP_endpose(player);
        return 1;
    }
}

// A joiner uses the move's own hold, finishing and kind values, and takes no part in pushes or the
// break-free.
int16_t WRAP_jointick(PlayerRec* player)
{
    PlayerRec* wrapped = partnerof(player);
    const WrapMove* move = moveof(player);
    if (!wrapped || !wrapped->body || !move)
        return 1;
    switch (player->work[WRAPWORK_STATE]) {
    case 0: {
        if (takeaction(player, ACT_WRAPTACKLER, params(player, move->variant, move->hold, move->finishing, move->kind)))
            player->work[WRAPWORK_STATE] = 1;
        // The joiner catches up with the wrap-up from the moment it became joinable; a partner with
        // no mark (none set yet, or a tackler, who keeps none) gives nothing to catch up.
        uint32_t mark = ASSIGN_current(wrapped) == STEP_WRAPCARRIER ? uint32_t(wrapped->work[WRAPCWORK_FRAMEMARK]) : 0;
        // With a mark of 500 at frame 512 the animation is advanced by 12; the unsigned difference
        // stays right if the counter wraps.
        if (player->body->data)
            ANIMST_advance(player->body, mark ? framecounter - mark : 0);
        return 0;
    }
    case 1:
        if (player->body->flags & OBJF_ACTIONPENDING)
            return 0;
        return moveended(player, wrapped, move);
    default:
        return holdcountdown(player, wrapped);
    }
}

// Undoes the lock and the out-of-play mark that a wrap step sets, and copes with a player who has
// no body.
int16_t WRAP_release(PlayerRec* player)
{
    if (player->body)
        player->body->flags &= ~OBJF_ACTIONLOCK;
    player->flags &= ~PLAYERFLAG_OUTOFPLAY;
    return 1;
}

void WRAP_endpose(PlayerRec* player)
{
    // Opposite headings share a volume: octants 0 and 4, octants 2 and 6, and all the diagonals. A
    // facing of 1100 gives 1356 >> 9 = 2 and so SHAPE_LOW2.
    int32_t octant = ((player->facing + 256) >> 9) & 7;
    int shape = (octant & 1) ? SHAPE_LOW3 : (octant == 0 || octant == 4) ? SHAPE_LOW : SHAPE_LOW2;
    COLLIDE_setvolumepos(player->body, &collideshapes[shape]);
    ASSIGN_give(player, ASSIGN_cmd(STEP_LIE));
}

// Fills in the first lying step in the queue and does nothing if there is none.
void WRAP_setgetupslot(PlayerRec* player, uint8_t slot)
{
    for (AssignmentCommand& step : player->queue) {
        if (step.code == STEP_LIE) {
            step.param[2] = slot;
            return;
        }
    }
}
