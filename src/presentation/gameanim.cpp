#include "presentation/gameanim.h"

#include "engine/animids.h"
#include "engine/animstate.h"

// PLACEHOLDER: no event choice tables (an event takes its first candidate), no preloads and no fixed
// slots for the wrap-up sets and signals: the match loads the six always-needed sets at once.
void ANIM_loadsprites() {
    if (!ANIMST_open(ANIM_POOLSLOTS, 0, nullptr, ANIM_ARCHIVE, ANIM_DIRECTORYSIZE, nullptr)) return;
    const uint16_t lengths[2] = {ANIM_PLAYEREVENTS, ANIM_OFFICIALEVENTS};
    ANIMST_settables(2, lengths);
    for (uint16_t id = ANIMFILE_PLAYERMOVES; id <= ANIMFILE_OFFICIALS; id++) ANIMST_loadfixed(id);
}

void ANIM_freesprites() { ANIMST_freeslots(); }
