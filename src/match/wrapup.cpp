#include "match/wrapup.h"

#include "engine/objects.h"

// PLACEHOLDER: no tackle moves, scratch model, pairing, joining or break-free rolls; the wrap-up
// steps end at once, so both players simply go on with their queues.

void WRAP_init() {}
void WRAP_free() {}
void WRAP_loadtable() {}
void WRAP_clearcounts() {}
int32_t WRAP_findmove(PlayerRec*, PlayerRec*) { return -1; }
int32_t WRAP_pairplayers(PlayerRec*, PlayerRec*, int32_t) { return 0; }
int32_t WRAP_trymove(PlayerRec*, PlayerRec*) { return 0; }
void WRAP_countpresses(PlayerRec*, uint32_t) {}
int32_t WRAP_breakfree(PlayerRec*, PlayerRec*) { return 0; }
bool WRAP_isactive(const PlayerRec*) { return false; }
int32_t WRAP_getflag() { return 0; }

int16_t WRAP_tacklerstart(PlayerRec*) { return 1; }
int16_t WRAP_tacklertick(PlayerRec*) { return 1; }
int16_t WRAP_carrierstart(PlayerRec*) { return 1; }
int16_t WRAP_carriertick(PlayerRec*) { return 1; }
int16_t WRAP_joinstart(PlayerRec*) { return 1; }
int16_t WRAP_jointick(PlayerRec*) { return 1; }

int16_t WRAP_release(PlayerRec* player)
{
    if (player->body)
        player->body->flags &= ~OBJF_ACTIONLOCK;
    player->flags &= ~PLAYERFLAG_OUTOFPLAY;
    return 1;
}
