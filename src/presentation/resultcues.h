// Presentation services that the play's ruling calls and that later work builds: the
// replay recorder, the touchdown animation, the centre message and the field mirror.
#pragma once
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/matchsounds.h"
#include <cstdint>

#include "match/playerrec.h"
#include "presentation/celebration.h"
#include "presentation/tdanim.h"

void REPLAY_stoprecord();
// Mirrors the field as GAME_flipfield, waiting for a kick in flight.
void CAM_flipandwait();
// Isolated camera on a figure with a shot kind.
// Ends the isolated and sideline cameras and starts a sideline cut-away from the stadium's camera
// point `kind` (4 or 5 at kickoffs and period ends; 0, 1 or 6 behind the play-calling screen).
void CAM_sidelinecut(int32_t kind);
// The play-calling screen shows the result of a practice play.
uint8_t PCALL_resultdisplay();
// The team card is due after this play; cleared once it is queued.
uint8_t DISP_teamcarddue();
void DISP_clearteamcard();
// The drive summary's side and its shown word.
#include "presentation/drivesummary.h"
// The cameras follow a body in a view kind.
// The main view is mirrored.
bool CAM_mainmirrored();
