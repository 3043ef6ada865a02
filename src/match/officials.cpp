#include "match/officials.h"

#include "assign/assign.h"
#include "engine/objects.h"
#include "match/state.h"

// PLACEHOLDER: the officials' duties, positioning and animation are not built: their steps end at
// once and they stand idle; the carrier-down event is not logged; a carrier's forward progress is
// his y.

void REF_updateofficials()
{
    for (PlayerRec& official : gamestate.officials) {
        if (!official.body)
            continue;
        gamestate.currentplayer = &official;
        ASSIGN_update(&official);
        official.hitscratch = 0;
    }
    gamestate.currentplayer = nullptr;
}

void REF_animateofficials() {}
void REF_carrierdown(PlayerRec*) {}
int32_t REF_carrierprogress(const PlayerRec* carrier) { return carrier->body ? carrier->body->pos[1] : 0; }
int16_t REF_stepstart(PlayerRec*) { return 1; }

int16_t REF_false(PlayerRec*) { return 0; }
