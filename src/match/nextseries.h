// End of play and the next series: the dead-ball flow, time-outs, the first play after the pre-game
// sequence and the kickoff field set-up, skipping the presentation and putting walkers on their
// spots.
#pragma once
#include <cstdint>

void AI_deadballflow();
// The kickoff set-up of a new series (after a score or at a period start).
void AI_setupteams();
void AI_cputimeouts();
void AI_timeoutbutton(int side);
// Frame-timer callbacks: the first play after the pre-game sequence (also after a resume or a
// situation start) and the kickoff set-up at the end of the intro; both run once.
int32_t GAME_beginplay(int32_t count);
int32_t GAME_resetfield(int32_t count);
void GAME_skippresentation();
// Puts every player and official still walking on his spot.
void GAME_warptospots();

// The presentation may be skipped (set at the match start).
extern uint8_t presentationskippable;
// The minute-warning state (-1 after the state reset).
extern int8_t minutewarning;
