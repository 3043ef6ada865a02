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

// The between-play preloads (ANIM_startoverlay's flags): 1 the huddle sets, 2 the kick and wrap-up
// sets of the next play, 4 none (the machine only runs its wait).
constexpr uint32_t ANIM_PRELOADHUDDLE = 1, ANIM_PRELOADKICK = 2, ANIM_PRELOADNONE = 4;
enum : uint8_t { ANIM_OVERLAYIDLE = 0, ANIM_OVERLAYREQUESTED = 1, ANIM_OVERLAYRUNNING = 2 };
// The machine's frame-timer step: 1 to be called again next tick, 0 when done.
int32_t ANIM_overlaystep(int32_t count);
// Ends a running machine (clearing the celebration bit it holds); returns value.
int32_t ANIM_stopoverlay(int32_t value);
uint8_t ANIM_overlaystate();
uint8_t ANIM_overlayflags();
void ANIM_preloadhuddle();
void ANIM_preloadkick();

// The routine that answers an event of the player table (tests call it through the table).
AnimHandler ANIM_playerchoice(uint16_t event);
