// Play calls, audibles, lining up and the snap timing: the between-plays routines the match step
// runs, the computer coach's work block and the play-calling scripts.
#pragma once
#include <cstdint>

// Once per step: sets up the called play when betweenplaysdelay runs out.
void AI_betweenplaystimer();
// Once per step while the ball is dead: each side's pre-snap step, then the snap timing.
void AI_betweenplays();
// Clears the coach's work block (audible-called byte, pre-snap and gesture counts, the frame the
// offence was set, the default defensive play, the sides-set bits).
void AI_resetcoach();
// The practice's remembered calls, ball spot and fatigue option.
void AI_resetpracticecalls();
void AI_clearpracticememory();

// The penalty-enforced word: set by the penalty enforcement, cleared at the snap.
extern int16_t penaltyenforced;
// The side that snapped last.
extern uint8_t snapside;
