#include "match/nextseries.h"

#include "assign/assign.h"
#include "engine/objects.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "match/intro.h"
#include "match/player.h"
#include "match/state.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/reports.h"

// PLACEHOLDER: no dead-ball flow, time-outs, kickoff team set-up, cameras, play clock or officials'
// spots: the first play and the kickoff set-up only swap possession by the draw, load the books and
// let the match begin; skipping the presentation does nothing.

uint8_t presentationskippable;
int8_t minutewarning = -1;

static constexpr int16_t PLAYCLOCK_START = 40;

void AI_deadballflow() {}
void AI_setupteams() {}
void AI_cputimeouts() {}
void AI_timeoutbutton(int) {}
void GAME_skippresentation() {}

static void beginmatch()
{
    TEAM_loadbook0(offenceside);
    TEAM_loadbook1(defenceside);
    gamestate.playclock = PLAYCLOCK_START;
    DISP_setmsgactive(0);
    sidestate[0] = sidestate[1] = SIDESTATE_MUSTCALL;
    restarting = 0;
    PlayFlags &= ~PLAYFLAG_NOTBEGUN;
}

int32_t GAME_beginplay(int32_t)
{
    beginmatch();
    return 0;
}

int32_t GAME_resetfield(int32_t)
{
    if (possessiondraw == 0)
        TEAM_swappossession();
    if (directiondraw == 1)
        GAME_flipfield();
    beginmatch();
    return 0;
}

// The spot of a walk step (2): y in sixteenths in its first two bytes, x in quarter yards in the third.
static void warp(PlayerRec* p)
{
    if (!p || !p->body || ASSIGN_current(p) != STEP_WALK)
        return;
    const uint8_t* q = p->queue[0].param;
    p->body->pos[0] = int32_t(int8_t(q[2])) * (YARD / 4);
    p->body->pos[1] = int32_t(int16_t(uint16_t(q[0] << 8 | q[1]))) << 16;
}

void GAME_warptospots()
{
    for (PlayerRec* p = gamestate.playerlist; p; p = p->next)
        warp(p);
    for (PlayerRec& official : gamestate.officials)
        warp(&official);
}
