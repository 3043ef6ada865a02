// The play event log: everything that happens to the ball in one play, in order. Writers fill the
// game state's current-event slot (op and the fields the op uses) and call GAME_logevent; fields a
// writer leaves alone keep the previous event's values. The adjudication and the statistics walk
// read the log back after the play.
#pragma once
#include <cstdint>

#include "match/playerrec.h"

constexpr int EVENTLOG_SIZE = 180;

// Empties the log (match start, resumption after an interlude, the state reset).
void GAME_initevents();
// Sets the count to 0 (the snap, after a result is applied).
void GAME_clearevents();
// Writes the seconds left into the current slot's clock, then appends a copy of the slot. An append
// to a full log is dropped, keeping the play's first events.
void GAME_logevent();
uint16_t GAME_eventcount();
// The n-th entry; null past the end of the log. Callers stay below the count.
PlayEvent* GAME_getevent(uint16_t n);

// A field position (a yard is 1 << 20) in sixteenths of a yard, rounded towards minus infinity:
// every event writer, collisions and physics truncate this one way.
constexpr int32_t GAME_sixteenths(int32_t v) { return v >> 16; }
