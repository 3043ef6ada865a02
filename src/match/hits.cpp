#include "match/hits.h"

#include <cstdlib>

#include "assign/assign.h"
#include "engine/objects.h"
#include "match/physics.h"
#include "match/player.h"
#include "match/state.h"
#include "scene/commentary.h"

// PLACEHOLDER: no tackle strength, fumbles, knocked-away catches, knock-backs, dirt, turf marks, hit
// sounds or injury rolls; putting players down and the toughness loss are here.

int16_t PLAYER_contact(PlayerRec*, PlayerRec*, int32_t* wrapchance)
{
    if (wrapchance)
        *wrapchance = 0;
    return -9999;
}

int32_t PLAYER_hitfumble(PlayerRec*, PlayerRec*, int32_t) { return 0; }

int32_t PLAYER_knockback(PlayerRec* record)
{
    record->knockback = 0;
    return 0;
}

static bool grounded(uint8_t code) { return code == STEP_DIVE || code == STEP_LIE || code == STEP_TACKLED; }

int32_t PLAYER_pushapart(PlayerRec* a, PlayerRec* b)
{
    ObjRecord* body = a->body;
    int32_t d[2] = {body->pos[0] - b->body->pos[0], body->pos[1] - b->body->pos[1]};
    int32_t v[2];
    PHYS_polartovec(PHYS_vectoangle(d), v, 0x48446);
    body->vel[0] = v[0];
    body->vel[1] = v[1];
    if (!PLAYER_balllive())
        body->vel[2] = int32_t(std::llabs(int64_t(v[0]) + v[1]) / 4);
    PLAYER_tackled(a);
    return 1;
}

void PLAYER_tackled(PlayerRec* record)
{
    if (record->flags & PLAYERFLAG_OFFENCE)
        PLAYER_reducerating(record, 40);
    if (!grounded(ASSIGN_current(record))) {
        ASSIGN_clear(record);
        ASSIGN_give(record, ASSIGN_cmd(STEP_TACKLED));
    }
    if (record == gamestate.ballcarrier)
        commentgameevent(14, intptr_t(record), intptr_t(record->attacker));
}

void PLAYER_falldown(PlayerRec* record)
{
    if (record->flags & PLAYERFLAG_OFFENCE)
        PLAYER_reducerating(record, 40);
    if (!grounded(ASSIGN_current(record)))
        ASSIGN_push(record, ASSIGN_cmd(STEP_TACKLED));
}

void PLAYER_downandinjury(PlayerRec* record)
{
    if (!grounded(ASSIGN_current(record)))
        ASSIGN_push(record, ASSIGN_cmd(STEP_TACKLED));
}

void PLAYER_bothtackled(PlayerRec* a, PlayerRec* b)
{
    PLAYER_tackled(a);
    PLAYER_tackled(b);
}

void PLAYER_reducerating(PlayerRec* record, int32_t amount)
{
    if (record->ratings.toughness == 255)
        return;
    int32_t t = record->ratings.toughness - amount / 16;
    record->ratings.toughness = uint8_t(t < 0 ? 0 : t);
}

void PLAYER_adddirt(PlayerRec*) {}
void PLAYER_turfmark(PlayerRec*) {}
void PLAYER_randomsound(PlayerRec*, int32_t) {}
