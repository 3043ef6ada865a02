// The snap: when the computer snaps (a play-clock second drawn once the offence is ready), the
// readiness counts of both teams and the officials, the snap itself that starts the play, and the
// quarterback's pre-snap gestures that open the false-start window.
#pragma once
#include <cstdint>

// The end of each between-plays step while the offence is set and the plays are called: the
// readiness checks against the play clock, the computer's snap and the quarterback's idle gestures.
void AI_snaptiming();
// 1 when the snap may happen now.
int16_t AI_readytosnap();
// The offence's busy count (0 = set) and the defence's.
int16_t AI_countready();
int16_t AI_countdefbusy();
// 1 while the second official is not standing idle (0 in arcade mode).
int16_t AI_officialbusy();
// Officials and markers not idle (0 in practice).
int16_t AI_countofficialsbusy();
// The snap: by the snap timing, a user's snap button or a user kicker's kick button.
void AI_snap();
// The quarterback's pre-snap gesture and his crowd-quieting gesture.
void AI_qbpresnap();
void AI_qbquietcrowd();

// The penalty-enforced word: set by the penalty enforcement, cleared at the snap.
extern int16_t penaltyenforced;
// The side that snapped last.
extern uint8_t snapside;
