#include "presentation/gameanim.h"

#include "engine/animids.h"
#include "engine/animstate.h"

// PLACEHOLDER: no event choice rules (an event takes its first candidate), no preloads and no fixed
// slots for the wrap-up sets and signals: the match loads the six always-needed sets at once.

static int32_t firstcandidate(const AnimCandidates* candidates, void*) { return candidates->count ? 0 : -1; }

static AnimHandler playerchoice[ANIM_PLAYEREVENTS];
static AnimHandler officialchoice[ANIM_OFFICIALEVENTS];
static const AnimHandlerTable choicetables[2] = {{ANIM_PLAYEREVENTS, playerchoice},
                                                 {ANIM_OFFICIALEVENTS, officialchoice}};

void ANIM_loadsprites() {
    for (AnimHandler& routine : playerchoice) routine = firstcandidate;
    for (AnimHandler& routine : officialchoice) routine = firstcandidate;
    if (!ANIMST_open(ANIM_POOLSLOTS, 0, nullptr, ANIM_ARCHIVE, ANIM_DIRECTORYSIZE, choicetables)) return;
    const uint16_t lengths[2] = {ANIM_PLAYEREVENTS, ANIM_OFFICIALEVENTS};
    ANIMST_settables(2, lengths);
    for (uint16_t id = ANIMFILE_PLAYERMOVES; id <= ANIMFILE_OFFICIALS; id++) ANIMST_loadfixed(id);
}

void ANIM_freesprites() { ANIMST_freeslots(); }
