#include "match/events.h"

#include <cstring>

#include "engine/debug.h"
#include "match/state.h"

static PlayEvent eventlog[EVENTLOG_SIZE];
static uint16_t eventcount;

void GAME_initevents()
{
    std::memset(eventlog, 0, sizeof(eventlog));
    GAME_clearevents();
}

void GAME_clearevents() { eventcount = 0; }

void GAME_logevent()
{
    gamestate.event.clock = gamestate.secondsleft;
    if (eventcount >= EVENTLOG_SIZE) {
        format_message("GAME_logevent - LOG FULL, op %u dropped\n", gamestate.event.op);
        return;
    }
    eventlog[eventcount++] = gamestate.event;
}

uint16_t GAME_eventcount() { return eventcount; }

PlayEvent* GAME_getevent(uint16_t n) { return n < EVENTLOG_SIZE ? &eventlog[n] : nullptr; }
