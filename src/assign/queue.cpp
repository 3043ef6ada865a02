// The assignment queue of every figure and its dispatch: starting, running, giving, appending,
// inserting, pushing and popping steps, the restart after the field is mirrored, the weighted pick,
// and the small shared state with its snapshot region.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <utility>

#include "assign/assign.h"
#include "engine/controllers.h"
#include "engine/debug.h"
#include "engine/forcefeedback.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "match/humancontrol.h"
#include "match/player.h"
#include "match/matchsnap.h"
#include "match/state.h"

AssignShared assignshared;

static uint8_t weights[ASSIGN_MAXWEIGHTS];
static int32_t weightcount;


// Index of the first empty entry at or after `from`; ASSIGN_QUEUESIZE when the queue is full.
static int firstempty(const PlayerRec* player, int from)
{
    for (int i = from; i < ASSIGN_QUEUESIZE; i++)
        if (player->queue[i].code == 0)
            return i;
    return ASSIGN_QUEUESIZE;
}

// Moves the entries from `first` up to the first empty entry (included) one place back; a tenth step
// falls off the end of a full queue.
static void shiftback(PlayerRec* player, int first)
{
    int last = std::min(firstempty(player, first) + 1, ASSIGN_QUEUESIZE - 1);
    for (int i = last; i > first; i--)
        player->queue[i] = player->queue[i - 1];
}

const AssignRow* ASSIGN_row(uint8_t code)
{
    if (code >= ASSIGN_CODES) {
        format_message("ASSIGN_start - BAD CODE %u\n", unsigned(code));
        return &AssignTable[STEP_IDLE];
    }
    return &AssignTable[code];
}

int16_t ASSIGN_true(PlayerRec*) { return 1; }

static void applyforce(PlayerRec* player)
{
    if (!(player->controller & PLAYERCTRL_USER))
        return;
    int number = player->controller & PLAYERCTRL_NUMBERMASK;
    if (number >= MAXCONTROLLERS)
        return;
    uint8_t code = player->queue[0].code;
    const AssignForce& force = AssignForceTable[code < ASSIGN_CODES ? code : uint8_t(STEP_IDLE)];
    int32_t device = controllers[number].device;
    if (force.profile != ASSIGNFORCE_KEEP)
        FF_setprofile(device, force.profile);
    if (force.effect != 0)
        FF_play(device, PLAYER_cameraangle(player), 1.0f, force.effect);
}

void ASSIGN_start(PlayerRec* player)
{
    // A run of steps that finish at once falls through to the first one that does not; each start
    // of the run applies the force-feedback pair of the step that ends up current.
    int starts = 0;
    for (;;) {
        starts++;
        player->flags |= PLAYERFLAG_JUSTSTARTED;
        player->routines = *ASSIGN_row(player->queue[0].code);
        if (player->queue[0].code >= ASSIGN_CODES)
            player->queue[0].code = STEP_IDLE;
        if (!player->routines.start || player->routines.start(player) != 1)
            break;
        ASSIGN_pop(player);
    }
    while (starts-- > 0)
        applyforce(player);
}

static void popandstart(PlayerRec* player)
{
    ASSIGN_pop(player);
    ASSIGN_start(player);
}

// The step finished (1) and no new step was started meanwhile.
static bool finished(PlayerRec* player, int16_t result)
{
    return result == 1 && !(player->flags & PLAYERFLAG_JUSTSTARTED);
}

void ASSIGN_update(PlayerRec* player)
{
    player->flags &= ~PLAYERFLAG_JUSTSTARTED;
    player->engageheading = 0xFFFF;
    if ((player->controller & PLAYERCTRL_KINDMASK) == PLAYERCTRL_USER) {
        if (!(player->flags & PLAYERFLAG_USERTAKEN))
            JOY_checktakeover(player);
        if (player->flags & PLAYERFLAG_USERTAKEN) {
            // A mouse lets go of the figure when its drive button is up.
            int number = player->controller & PLAYERCTRL_NUMBERMASK;
            if (iscontrollertype5(number) && number < MATCH_CONTROLLERS && !(gamestate.inputs[number].buttons & 0x2))
                player->flags &= ~PLAYERFLAG_USERTAKEN;
            if (player->routines.usercontrol && finished(player, player->routines.usercontrol(player)))
                popandstart(player);
        }
    }
    if (player->routines.tick && finished(player, player->routines.tick(player)))
        popandstart(player);
}

int16_t ASSIGN_give(PlayerRec* player, AssignmentCommand command)
{
    if (gamestate.currentplayer == player ||
        (player->routines.caninterrupt && player->routines.caninterrupt(player) == 1)) {
        player->queue[0] = command;
        ASSIGN_start(player);
        return 0;
    }
    ASSIGN_insertnext(player, command);
    return 1;
}

int16_t ASSIGN_append(PlayerRec* player, AssignmentCommand command)
{
    if (player->queue[0].code == 0) {
        player->queue[1].code = 0;
        return ASSIGN_give(player, command);
    }
    // A full queue takes the step in its last entry.
    int n = std::min(firstempty(player, 1), ASSIGN_QUEUESIZE - 1);
    player->queue[n] = command;
    if (n < ASSIGN_QUEUESIZE - 1)
        player->queue[n + 1].code = 0;
    return int16_t(n);
}

void ASSIGN_insertnext(PlayerRec* player, AssignmentCommand command)
{
    if (player->queue[0].code == 0) {
        player->queue[0] = command;
        player->queue[1].code = 0;
        ASSIGN_start(player);
        return;
    }
    shiftback(player, 1);
    player->queue[1] = command;
}

void ASSIGN_push(PlayerRec* player, AssignmentCommand command)
{
    if (player->queue[0].code == 0) {
        ASSIGN_insertnext(player, command);
        return;
    }
    shiftback(player, 0);
    player->queue[0] = command;
    ASSIGN_start(player);
}

void ASSIGN_pop(PlayerRec* player)
{
    for (int n = 1; n < ASSIGN_QUEUESIZE; n++) {
        if (player->queue[n - 1].code == 0)
            break;
        player->queue[n - 1] = player->queue[n];
    }
    player->queue[ASSIGN_QUEUESIZE - 1].code = 0;
}

void ASSIGN_clear(PlayerRec* player)
{
    for (int i = 0; i < ASSIGN_QUEUESIZE; i++) {
        player->queue[i].code = 0;
        ASSIGN_start(player);
    }
}

void ASSIGN_restartall(PlayerRec* first)
{
    for (PlayerRec* player = first; player; player = player->next) {
        if (player->flags & PLAYERFLAG_OUTOFPLAY)
            continue;
        if (player->routines.restart && finished(player, player->routines.restart(player)))
            popandstart(player);
    }
}

void ASSIGN_swapbuffers(AssignmentCommand* a, AssignmentCommand* b)
{
    for (int i = 0; i < ASSIGN_QUEUESIZE; i++)
        std::swap(a[i], b[i]);
}

void ASSIGN_swapqueues(PlayerRec* a, PlayerRec* b)
{
    // An out-of-play player keeps his current step: his run begins at entry 1 and holds nine
    // entries; the tenth of the other's run has no place and is cleared.
    int fa = (a->flags & PLAYERFLAG_OUTOFPLAY) ? 1 : 0;
    int fb = (b->flags & PLAYERFLAG_OUTOFPLAY) ? 1 : 0;
    if (fa == 0 && fb == 0) {
        ASSIGN_swapbuffers(a->queue, b->queue);
        return;
    }
    for (int i = 0; i < ASSIGN_QUEUESIZE - 1; i++)
        std::swap(a->queue[fa + i], b->queue[fb + i]);
    if (fa != fb)
        (fa ? b : a)->queue[ASSIGN_QUEUESIZE - 1].code = 0;
}

int32_t ASSIGN_findqueued(int side, int slot, uint8_t code, int32_t n, AssignmentCommand* out)
{
    if (side < 0 || side >= MATCH_SIDES || slot < 0 || slot >= MATCH_TABLESLOTS)
        return -1;
    const PlayerRec* player = gamestate.players[side][slot];
    if (!player)
        return -1;
    int32_t count = -1;
    for (int i = 0; i < ASSIGN_QUEUESIZE; i++) {
        if (player->queue[i].code == code) {
            count++;
            if (count == n && out)
                *out = player->queue[i];
        }
        if (player->queue[i].code == 0)
            break;
    }
    return count >= n ? count : -1;
}

int16_t ASSIGN_settarget(PlayerRec* player, AssignmentCommand* out, int32_t x, int32_t y)
{
    if (player->side < MATCH_SIDES && player->slot < MATCH_SIDEPLAYERS) {
        AssignTarget& target = assignshared.targets[player->side * MATCH_SIDEPLAYERS + player->slot];
        target.x = int16_t(x >> 16);
        target.y = int16_t(y >> 16);
    }
    *out = ASSIGN_cmd(STEP_TARGET);
    for (int i = 0; i < ASSIGN_QUEUESIZE; i++) {
        if (player->queue[i].code == STEP_TARGET)
            return 0;
        if (player->queue[i].code == 0)
            return 1;
    }
    return 1;
}

void ASSIGN_setweights(int32_t count, const uint8_t* bytes)
{
    weightcount = std::clamp(count, 0, ASSIGN_MAXWEIGHTS);
    if (weightcount)
        std::memcpy(weights, bytes, size_t(weightcount));
}

int32_t ASSIGN_pickweighted()
{
    // Summed and drawn in 32 bits: a 16-bit sum would wrap at 32768.
    int32_t sum = 0;
    for (int32_t i = 0; i < weightcount; i++)
        sum += weights[i];
    if (weightcount == 0 || sum == 0)
        return 0;
    int32_t r = int32_t(RAND_range(0, uint32_t(sum), RAND_HERE));
    int32_t i = weightcount;
    do {
        i--;
        r -= weights[i];
    } while (r >= 0);
    return i;
}

void ASSIGN_clearshared()
{
    assignshared = AssignShared{};
    std::fill(weights, weights + ASSIGN_MAXWEIGHTS, uint8_t(0));
    weightcount = 0;
}

void ASSIGN_setplayflag(uint8_t value) { assignshared.playflag = EntryModeWord == ENTRYMODE_PRACTICE ? 2 : value; }

uint8_t ASSIGN_getplayflag() { return assignshared.playflag; }

void ASSIGN_registerstate(PlayerRec* first)
{
    weightcount = 0;
    std::memset(&assignshared, 0, sizeof(assignshared));
    for (PlayerRec* player = first; player; player = player->next) {
        ASSIGN_clear(player);
        ASSIGN_start(player);
    }
    SNAP_addregion(matchsnapdesc[0], &assignshared, offsetof(AssignShared, playflag) + sizeof(uint8_t), nullptr);
}
