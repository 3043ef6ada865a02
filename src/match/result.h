// Applying the ruled result of a play: the ball spot, the score and the end of the game, kick-offs
// after scores, changes of possession, the line to gain, the big messages and the next series.
#pragma once
#include <cstdint>

#include "league/drives.h"

// Game time (seconds from the kick-off) of the last change of possession.
extern int32_t possessionchangetime;

void REF_applyresult();
void REF_applyresultwrap();
void REF_changepossession();
// The drive-log entry of a safety.
DriveSummary REF_safetyentry();
