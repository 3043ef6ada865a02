// PLACEHOLDER: temporary definitions of the player-record and hit routines the running and collision
// code call, until the player update and the hits on players land; each does the least its caller
// needs.
#include "match/hits.h"
#include "match/player.h"
#include "match/snapshot.h"
#include "match/state.h"

// PLACEHOLDER: the ball is live while the play flag says so.
bool PLAYER_balllive() { return (PlayFlags & PLAYFLAG_BALLLIVE) != 0; }

// PLACEHOLDER: the request and a fresh parameter block, without the action machinery.
ActionParams* PLAYER_requestaction(PlayerRec* record, int32_t action) {
    record->requestedaction = action;
    record->params = ActionParams{record, 0, {-1, -1, -1, -1}};
    return &record->params;
}

// PLACEHOLDER: no forward-progress mark yet.
void PLAYER_runmarkturn(uint16_t) {}
void PLAYER_updaterunmark() {}

// PLACEHOLDER: a plain tackle strength of 0 and the full wrap-up chance.
int16_t PLAYER_contact(PlayerRec*, PlayerRec*, int32_t* wrapchance) {
    *wrapchance = 100;
    return 0;
}

// PLACEHOLDER: the hit is not processed.
int32_t PLAYER_hitfumble(PlayerRec*, PlayerRec*, int32_t) { return 0; }
int32_t PLAYER_pushapart(PlayerRec*, PlayerRec*) { return 1; }
void PLAYER_downandinjury(PlayerRec*) {}
void PLAYER_falldown(PlayerRec*) {}

// PLACEHOLDER: the match's two snapshot descriptors, null until the match start makes them.
SnapDesc* matchsnapdesc[2];
