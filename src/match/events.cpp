#include "match/events.h"

#include <cstring>

#include "engine/debug.h"
#include "engine/trace.h"
#include "match/ball.h"
#include "match/player.h"
#include "match/state.h"

static PlayEvent eventlog[EVENTLOG_SIZE];
static uint16_t eventcount;

void GAME_initevents()
{
    std::memset(eventlog, 0, sizeof(eventlog));
    GAME_clearevents();
}

void GAME_clearevents() { eventcount = 0; }

// The trace's lines for the events a viewer sees: the snap (with the down, the distance to gain and
// the ball's spot), a forward pass thrown and how it ended, a tackle. Positions are the event's, in
// sixteenths of a yard.
static void traceevent(const PlayEvent& e)
{
    const PlayerRec* p = e.player;
    const int side = p ? p->side : -1;
    const int slot = p ? p->slot : -1;
    switch (e.op) {
    case EVENT_SNAP: {
        // -1: no distance (a kickoff, a try, goal to go).
        const bool scrimmage = gamestate.down >= 1 && gamestate.down <= 4 && gamestate.linetogain != 50 * YARD;
        const int32_t togo = scrimmage ? GAME_sixteenths(gamestate.linetogain - ball.spoty) : -1;
        TRACE_add("snap", "down=%d togo=%d side=%d x=%d y=%d", gamestate.down, togo, int(offenceside),
                  GAME_sixteenths(ball.spotx), GAME_sixteenths(ball.spoty));
        break;
    }
    case EVENT_PASSTHROWN: TRACE_add("pass", "thrown side=%d slot=%d x=%d y=%d", side, slot, e.x, e.y); break;
    case EVENT_PASSCAUGHT: TRACE_add("pass", "caught side=%d slot=%d x=%d y=%d", side, slot, e.x, e.y); break;
    case EVENT_INCOMPLETE: TRACE_add("pass", "incomplete x=%d y=%d", e.x, e.y); break;
    case EVENT_INTERCEPTION: TRACE_add("pass", "intercepted side=%d slot=%d x=%d y=%d", side, slot, e.x, e.y); break;
    case EVENT_CARRIERDOWN:
        if (p && e.aux != EVENTAUX_NOPLAYER) TRACE_add("tackle", "side=%d slot=%d x=%d y=%d", side, slot, e.x, e.y);
        break;
    default: break;
    }
}

void GAME_logevent()
{
    gamestate.event.clock = gamestate.secondsleft;
    if (eventcount >= EVENTLOG_SIZE) {
        format_message("GAME_logevent - LOG FULL, op %u dropped\n", gamestate.event.op);
        return;
    }
    eventlog[eventcount++] = gamestate.event;
    if (TRACE_active())
        traceevent(gamestate.event);
}

uint16_t GAME_eventcount() { return eventcount; }

PlayEvent* GAME_getevent(uint16_t n) { return n < EVENTLOG_SIZE ? &eventlog[n] : nullptr; }
