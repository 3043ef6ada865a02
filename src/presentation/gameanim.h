// The match's animation set: the player and official animations the figures' actions play, and the
// choice routines that answer the scripts' events by matching each candidate's attribute bytes (the
// bytes of its value, a0 the low one) against attributes of the game situation.
#pragma once
#include <cstdint>

#include "engine/animstate.h"
#include "match/playerrec.h"

// Opens the animation archive and loads the sets the match plays; frees them again.
void ANIM_loadsprites();
void ANIM_freesprites();
// Fills the two event tables with the choice routines.
void ANIM_initchoice();

// A choice request: the player and four attributes (-1 = any).
struct AnimRequest {
    PlayerRec* player;
    int16_t r[4];
};

// The best row's index, -1 for an empty list. Draws stream 0 once (into ANIM_randomcheck); ties
// draw stream 8.
int32_t ANIM_bestrow(const AnimCandidates* list, const AnimRequest& request);
int32_t ANIM_choosefromtable(const AnimCandidates* list, void* argument);
// The word the choice's stream-0 draw lands in, compared between networked machines.
extern uint32_t ANIM_randomcheck;
// The stream the ties of ANIM_bestrow draw.
constexpr uint32_t ANIM_TIESTREAM = 8;

// Attribute byte k (0..3) of a candidate.
inline uint8_t ANIM_attribute(const AnimCandidate& row, int k) { return uint8_t(row.value >> (8 * k)); }

// The routine that answers an event of the player table (tests call it through the table).
AnimHandler ANIM_playerchoice(uint16_t event);
