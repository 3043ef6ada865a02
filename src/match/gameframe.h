// One fixed step of the whole on-field game: every per-step routine of the match in its fixed order
// (later routines see what earlier ones did in the same step), and the computer coach's per-game
// reset.
#pragma once
#include <cstdint>

void AI_gameframe();
void AI_gameinit();
// The crowd cheers each time the carrier's gain from the line of scrimmage reaches the mark, which
// then grows by 11 yards; back to 11 yards with no carrier, a dead ball or the carrier at +50.
void AI_crowdprogress();
// The skip button ends a kind-7 isolated camera outside network play and before no kickoff.
void AI_endisocamview();

// The crowd-progress mark in whole yards (0 after the state reset).
extern int32_t crowdmark;
constexpr int32_t CROWDMARK_STEP = 11;
