#include "presentation/reportevents.h"

#include "engine/debug.h"
#include "match/clocks.h"
#include "match/state.h"
#include "presentation/display.h"

// PLACEHOLDER: no report boxes or texts, no wait counter and no challenge box: events are queued and
// run in order with their effects on the match (the next period, the game over); the others show
// nothing.

constexpr int DISP_QUEUESIZE = 32;
static DispEvent queue[DISP_QUEUESIZE];
static int16_t queuelength;

void DISP_queueevent(const DispEvent& event)
{
    if (queuelength >= DISP_QUEUESIZE) {
        format_message("DISP_queueevent - QUEUE FULL\n");
        return;
    }
    queue[queuelength++] = event;
}

void DISP_takeevent(DispEvent* out)
{
    if (queuelength == 0) {
        *out = DispEvent{nullptr, {0, 0, 0}, 0};
        return;
    }
    *out = queue[0];
    for (int i = 1; i < queuelength; i++)
        queue[i - 1] = queue[i];
    queuelength--;
}

void DISP_runevent()
{
    if (DISP_getmsgactive())
        return;
    DispEvent event;
    DISP_takeevent(&event);
    if (event.routine)
        event.routine(&event);
}

bool DISP_haseventqueued() { return queuelength > 0; }
void DISP_resetqueue() { queuelength = 0; }
void DISP_waitqueue(int16_t) {}
bool DISP_haschallengebox() { return false; }

void DISP_evtimeout(DispEvent*) {}
void DISP_evtwominute(DispEvent*) {}
void DISP_evendperiod(DispEvent*) { REF_newquarter(); }
void DISP_evtrivia(DispEvent*) {}
void DISP_evscorechecks(DispEvent*) { DISP_queueevent(DispEvent{DISP_evgameover, {0, 0, 0}, 0}); }
void DISP_evgameover(DispEvent*) { gamestate.gamephase = PHASE_ENDSEQUENCE; }
void DISP_evplayercard(DispEvent*) {}
void DISP_evclosebox(DispEvent*) {}
