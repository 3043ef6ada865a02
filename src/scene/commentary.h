// Speech commentary: game-situation and player events queued by the match.
#pragma once
#include <cstdint>

// A game-situation event of a kind (1..37) with its two arguments (a player record or a number).
void commentgameevent(int32_t kind, intptr_t first, intptr_t second);
// A player event of a type and kind with up to three values (a player record or a number); callers
// pass 0 for values their event lacks.
void commentplayerevent(int32_t type, int32_t kind, intptr_t a, intptr_t b = 0, intptr_t c = 0);
// A random variant 1..n of a commentary line group.
int32_t pickcommentvariant(int32_t group);
// Whether the team has its own spoken-name clips.
bool teamhasnameclip(int32_t teamid);

// The sequencer's calls: the match-start reset (arms the opening commentary), freeing the used-variant
// flags, arming the opening's delay when music ends or stops, and the delay's per-frame step.
void initcommentary();
void freecommentary();
void startcommentdelay();
void commentdelaystep();
// The stadium music after a result: a pass by the side in possession, a blocked field goal.
void playresultcue16();
void playresultcue();
// A stadium number folded into 0..54 (its night and snow variants onto the base stadium).
int32_t stadiumindex(int32_t n);
// Remembers a celebration commentary kind (7 and 8 only over one already remembered); the
// celebration speaks it once as game event 21.
void setcelebcomment(int32_t kind);
void commentcelebration();
// A fact about a player's record (side, roster slot, fact kind): true when one was spoken.
bool commentplayerfact(int32_t side, int32_t rosterslot, int32_t kind);
