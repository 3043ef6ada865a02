// Services of the match that the play calls and the offence use before their own modules exist.
#pragma once
#include <cstdint>

// The type nibble of the offence's play slot chosen on the play-calling screen, 0 none (the
// computer play calling's).
int PCALL_playtype();
// The controllers' bindings are refreshed for a kick or an aimed pass.
void CTRL_unmarkbindings();
// A user on the offence starts aiming a pass or kick.
void JOY_startpassaim();
// The hot routes called before the snap are put into the receivers' queues.
void HOTRTE_applyall();
