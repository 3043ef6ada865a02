// Match services the result code calls before their own modules exist: the coach-mode bindings and
// the called-play word of the next play.
#pragma once
#include <cstdint>

#include "match/clocks.h"
#include "match/coachmode.h"
#include "match/nextseries.h"
#include "match/officials.h"

// The called-play word of the next play; 0xFFFF = none.
extern uint32_t calledplay;
