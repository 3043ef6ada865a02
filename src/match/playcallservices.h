// Services of the match that the play calls and the offence use before their own modules exist.
#pragma once
#include <cstdint>

#include "match/coachmode.h"
#include "match/humancontrol.h"

// The type nibble of the offence's play slot chosen on the play-calling screen, 0 none (the
// computer play calling's).
int PCALL_playtype();
// The hot routes called before the snap are put into the receivers' queues.
void HOTRTE_applyall();
