/*
 * Keeps a small pool of effect figures that shadow players on the field, and picks the defender
 * who glows. ARCADE_init builds the pool, ARCADE_attach claims two figures for a player,
 * ARCADE_frame steps them until their end passes or ARCADE_release gives them back, and
 * ARCADE_free destroys the objects. Between uses a figure is only hidden, so its object serves one
 * player after another. The rating boosts and the script-step test stand apart from the pool.
 */
#include "match/arcade.h"

#include <cstring>

#include "audio/sound.h"
#include "engine/animstate.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "league/injuries.h"
#include "league/penalties.h"
#include "league/players.h"
#include "match/gamestart.h"
#include "match/matchtypes.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "scene/playermodels.h"

// ARCADE_attach takes slots two at a time, so with four slots two players at once can carry
// figures.
ArcadeSlot arcadeslots[ARCADE_SLOTS];
static PlayerRec* highlighted;

// Penalties that stay under arcade rules: delay of game, offsides, encroachment, illegal procedure.
static constexpr int32_t KEPTPENALTIES[] = {10, 11, 12};
static constexpr int32_t PENALTYIDS = 18;
static constexpr int32_t FADETICKS = 16;
static constexpr uint32_t HIGHLIGHTDRAW = 9000;
// With frameticks at 2 the draw has to fall below 100 out of 9000, about one chance in ninety.
static constexpr uint32_t HIGHLIGHTCHANCE = 50;    // per tick of the step, out of HIGHLIGHTDRAW
static constexpr int32_t HIGHLIGHTREACH = 2 * YARD;
static constexpr int32_t HIGHLIGHTVOLUME = 127;
static constexpr int32_t HIGHLIGHTPAN = 16;
static constexpr uint8_t CODE_PARKED = 62;

static bool keptpenalty(int32_t id)
{
    for (int32_t kept : KEPTPENALTIES)
        if (kept == id)
            return true;
    return false;
}

// Each slot is wiped without destroying a figure it held, so ARCADE_free has to run between two
// calls. Without a figure list the slots still work, with null effects that the other functions
// skip.
void ARCADE_init()
{
    ObjList* list = GAME_figurelist();
    for (ArcadeSlot& slot : arcadeslots) {
        slot = ArcadeSlot{};
        slot.effect = list ? OBJ_create(list, OBJTYPE_PLAYER, nullptr) : nullptr;
        // Cleared flags keep the new figure undrawn until ARCADE_attach sets OBJF_DRAWN.
        if (slot.effect)
            slot.effect->flags = 0;
    }
    // Of the ids 0 to 17, all but 10, 11 and 12 go to level 0.
    for (int32_t id = 0; id < PENALTYIDS; id++)
        if (!keptpenalty(id))
            PEN_setlevel(id, 0);
    highlighted = nullptr;
    INJ_disable();
}

// Hides the figure but keeps slot.effect for the next user. The times, period and colours stay as
// they were, because ARCADE_attach writes them afresh.
static void freeslot(ArcadeSlot& slot)
{
    slot.inuse = 0;
    slot.player = nullptr;
    slot.follows = nullptr;
    slot.flags = 0;
    if (slot.effect)
        slot.effect->flags = 0;
}

// Both figures of a pair hold the same player pointer, so one call frees the two together.
void ARCADE_release(PlayerRec* player)
{
    for (ArcadeSlot& slot : arcadeslots)
        if (slot.inuse && slot.player == player)
            freeslot(slot);
}

void ARCADE_update()
{
    highlighted = nullptr;
    for (ArcadeSlot& slot : arcadeslots)
        if (slot.inuse)
            freeslot(slot);
}

void ARCADE_free()
{
    // The slots are released first, while their effect pointers are still valid; clearing each
    // pointer afterwards makes a second call harmless.
    ARCADE_update();
    for (ArcadeSlot& slot : arcadeslots) {
        if (slot.effect && slot.effect->list)
            OBJ_destroy(slot.effect->list, slot.effect);
        slot.effect = nullptr;
    }
}

// The figure takes the followed body's position and pose.
static void copypose(ArcadeSlot& slot)
{
    ObjRecord* from = slot.follows;
    ObjRecord* to = slot.effect;
    if (!from || !to)
        return;
    std::memcpy(to->pos, from->pos, sizeof to->pos);
    // The data block is read as an AnimState, which holds only when both objects are player
    // models; otherwise the position alone is copied.
    if (from->data && to->data && from->type == OBJTYPE_PLAYER && to->type == OBJTYPE_PLAYER)
        std::memcpy(to->data, from->data, sizeof(AnimState));
}

// Expects alpha in 0 to 255, as a larger value would lose its upper bits in the shift.
static uint32_t withalpha(uint32_t colour, uint32_t alpha) { return (colour & 0xFFFFFF) | alpha << 24; }

static void stepslot(ArcadeSlot& slot, uint32_t now)
{
    // The signed difference keeps the test right when the 32-bit clock wraps: an end of 0xFFFFFFFB
    // and a now of 5 differ by 10, so the figure has expired. An end of 0 skips the test.
    if (slot.end && int32_t(now - slot.end) >= 0) {
        ARCADE_release(slot.player);
        return;
    }
    if (slot.flags & ARCADEFIG_STEADY) {
        copypose(slot);
        uint32_t alpha = slot.colour >> 24;
        int32_t since = int32_t(now - slot.start);
        // A figure without an end gets FADETICKS here, which is just outside the fade-out range,
        // so it never fades out.
        int32_t left = slot.end ? int32_t(slot.end - now) : FADETICKS;
        // With an alpha of 160 and 8 units since the start, the result is 160 * 4 / 16 = 40. The
        // fade-in is tested first and wins when a short duration makes both ranges overlap.
        if (since >= 0 && since < FADETICKS)
            alpha = alpha * uint32_t(since / 2) / FADETICKS;
        else if (left >= 0 && left < FADETICKS)
            alpha = alpha * uint32_t(left / 2) / FADETICKS;
        // The fade is worked out from slot.colour each time, so it does not build up from step to
        // step.
        slot.shown = withalpha(slot.colour, alpha);
        return;
    }
    // A pulsing figure holds its last pose until its start time comes round, which leaves it
    // behind a moving player as an echo.
    if (int32_t(now - slot.start) < 0)
        return;
    copypose(slot);
    // A period of 0 would keep the loop below from ever ending.
    if (slot.period == 0)
        return;
    // Whole periods are added until start lies ahead of now, so a late step refreshes once and
    // keeps its rhythm. With period 20, start 100 and now 145, start becomes 160.
    while (int32_t(now - slot.start) >= 0)
        slot.start += slot.period;
}

void ARCADE_attach(PlayerRec* player, uint32_t duration, uint32_t period, uint32_t colour)
{
    if (!player)
        return;
    // Releasing first limits a player to one pair and returns his old slots before the search for
    // free ones.
    ARCADE_release(player);
    ArcadeSlot* pair[2] = {};
    int taken = 0;
    for (ArcadeSlot& slot : arcadeslots) {
        if (taken < 2 && !slot.inuse) {
            pair[taken++] = &slot;
            slot.inuse = 1;
        }
    }
    // A pair is all or nothing: a single claimed slot is handed back and the player gets no
    // figures.
    if (taken < 2) {
        for (int i = 0; i < taken; i++)
            freeslot(*pair[i]);
        return;
    }
    uint32_t now = readframeclock();
    for (int i = 0; i < 2; i++) {
        ArcadeSlot& slot = *pair[i];
        slot.player = player;
        slot.follows = player->body;
        if (slot.effect && player->body)
            copymodellook(slot.effect, player->body);
        slot.lookvalue = 0;
        slot.colour = slot.shown = colour;
        if (slot.effect)
            slot.effect->flags |= OBJF_DRAWN;
        copypose(slot);
        if (period) {
            slot.flags = 0;
            // The two echoes take turns. With a period of 10 each refreshes every 20 units, and
            // the second starts 10 earlier, so after the first step their next refreshes are at
            // now + 20 and now + 10.
            slot.period = 2 * period;
            slot.start = i == 0 ? now : now - period;
        } else {
            slot.flags = ARCADEFIG_STEADY;
            slot.period = 0;
            slot.start = now;
        }
        slot.end = duration ? now + duration : 0;
    }
    if (!period)
        pair[0]->lookvalue += 32;
    // Stepping at once gives a steady figure its first faded colour, alpha 0, and moves a pulsing
    // one on to its next refresh.
    stepslot(*pair[0], now);
    stepslot(*pair[1], now);
}

PlayerRec* ARCADE_nearestopponent(PlayerRec* player)
{
    // The side must be 0 or 1, because side ^ 1 below picks the other team's row.
    if (!player || !player->body || player->side > 1)
        return nullptr;
    PlayerRec* nearest = nullptr;
    int32_t best = 0;
    for (int slot = 0; slot < MATCH_SIDEPLAYERS; slot++) {
        PlayerRec* other = gamestate.players[player->side ^ 1][slot];
        if (!other || !other->body)
            continue;
        // The subtraction is done unsigned so that an overflow wraps instead of being undefined.
        int32_t d[2] = {int32_t(uint32_t(other->body->pos[0]) - uint32_t(player->body->pos[0])),
                        int32_t(uint32_t(other->body->pos[1]) - uint32_t(player->body->pos[1]))};
        int32_t length = PHYS_veclen(d);
        // The strict comparison leaves a tie with the lower slot.
        if (!nearest || length < best) {
            nearest = other;
            best = length;
        }
    }
    return nearest;
}

// Naming the player who is already highlighted does nothing, so the sound is not repeated and the
// glow does not fade in again.
void ARCADE_sethighlight(PlayerRec* player)
{
    if (!arcademode || !player || player == highlighted)
        return;
    // The old pair is freed before the new one is attached, so moving the highlight needs no extra
    // slots.
    if (highlighted)
        ARCADE_release(highlighted);
    SND_playeffect(ARCADE_HIGHLIGHTSOUND, HIGHLIGHTVOLUME, HIGHLIGHTPAN);
    highlighted = player;
    ARCADE_attach(player, 0, 0, ARCADE_HIGHLIGHTCOLOUR);
}

PlayerRec* ARCADE_gethighlight() { return highlighted; }

static void highlighttrigger()
{
    PlayerRec* carrier = gamestate.ballcarrier;
    // arcademode is not tested here but later, in ARCADE_sethighlight. A test ahead of the draw
    // would change how many random numbers a match uses.
    if (!(PlayFlags & PLAYFLAG_BALLLIVE) || (PlayFlags & PLAYFLAG_USERDEFENCE) || gamestate.down == DOWN_KICKOFF ||
        EntryModeWord == ENTRYMODE_PRACTICE || !carrier)
        return;
    uint32_t r = RAND_range(0, HIGHLIGHTDRAW, RAND_HERE);
    if (r >= HIGHLIGHTCHANCE * uint32_t(frameticks > 0 ? frameticks : 0))
        return;
    PlayerRec* opponent = ARCADE_nearestopponent(carrier);
    if (!opponent || !carrier->body)
        return;
    int32_t d[2] = {int32_t(uint32_t(opponent->body->pos[0]) - uint32_t(carrier->body->pos[0])),
                    int32_t(uint32_t(opponent->body->pos[1]) - uint32_t(carrier->body->pos[1]))};
    if (PHYS_veclen(d) <= HIGHLIGHTREACH)
        ARCADE_sethighlight(opponent);
}

void ARCADE_frame()
{
    if (arcademode) {
        uint32_t now = readframeclock();
        for (ArcadeSlot& slot : arcadeslots)
            if (slot.inuse)
                stepslot(slot, now);
    }
    highlighttrigger();
}

// Maps 0 to 128, 100 to 178 and 255 to 255, so a rating never falls and still fits the byte. A
// second pass would raise it again, 178 to 217, so it belongs once on fresh ratings.
static uint8_t boosted(uint8_t r) { return uint8_t(128 + r / 2); }

void ARCADE_boostratings(int side, int slot)
{
    if (side < 0 || side >= MATCH_SIDES || slot < 0 || slot >= MATCH_SIDEPLAYERS)
        return;
    PlayerRec* p = gamestate.players[side][slot];
    if (!p)
        return;
    FieldRatings& r = p->ratings;
    // Only the low six bits are compared as the position.
    int position = r.position & 0x3F;
    bool skill = side == offenceside ? position <= POS_TE : position >= POS_LOLB && position <= POS_SS;
    if (skill) {
        r.strength = boosted(r.strength);
        r.agility = boosted(r.agility);
        r.acceleration = int16_t(128 + r.acceleration / 2);
        r.catching = boosted(r.catching);
        if (side == offenceside) {
            r.throwaccuracy = boosted(r.throwaccuracy);
            r.breaktackle = boosted(r.breaktackle);
        } else {
            r.tackle = boosted(r.tackle);
        }
    }
    // Run blocking is raised for the whole offence, outside the skill test, so linemen gain it
    // too.
    if (side == offenceside)
        r.runblock = boosted(r.runblock);
}

// The top bit of the code is masked off, so a step counts as parked whether or not that bit is
// set.
int ARCADE_stepallowed(const AssignmentCommand& step) { return (step.code & 0x7F) == CODE_PARKED ? 0 : 1; }
