// Match services the result code calls before their own modules exist: the control hand-back and
// the called-play word of the next play.
#pragma once
#include <cstdint>

#include "match/clocks.h"
#include "match/nextseries.h"
#include "match/officials.h"

// Every controller goes back to the player it held before the play.
void CTRL_restoreall();
// The called-play word of the next play; 0xFFFF = none.
extern uint32_t calledplay;
