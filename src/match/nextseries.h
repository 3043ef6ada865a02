// End of play and the next series: the dead-ball flow that plays the queued display events, the
// end-of-play reset that prepares both teams and lets the computer call, the kickoff set-up of a new
// series, the first play after the pre-game sequence and the kickoff field set-up, the time-outs of
// users and of the computer, the minute warnings, skipping the presentation and putting walkers on
// their spots.
#pragma once
#include <cstdint>

void AI_deadballflow();
void AI_endofplay();
// The kickoff set-up of a new series (after a score, at a period start, from a restart).
void AI_setupteams();
void AI_cpucallplays();
// The field set up for the next play while a banner covers the dead ball: per-play state cleared,
// both teams given the kickoff's places (or the built-in places of a try) and sent to them, pass
// aiming and indicators off, every player back with the computer, the cameras on the field view.
void AI_setupnextplay();
void AI_cputimeouts();
void AI_timeoutbutton(int side);
void AI_minutewarnings();
// Frame-timer callbacks: the first play after the pre-game sequence (also after a resume or a
// situation start) and the kickoff set-up at the end of the intro; both run once.
int32_t GAME_beginplay(int32_t count);
int32_t GAME_resetfield(int32_t count);
void GAME_skippresentation();
// Puts every player and official still walking on his spot.
void GAME_warptospots();

// The presentation may be skipped (set at the match start).
extern uint8_t presentationskippable;
// The minute-warning state: the next minute mark to announce (-1 before the first).
extern int8_t minutewarning;
// The side that kicked off the match: it receives the second-half kickoff.
extern int16_t cointosswinner;
