// The deferred report events: reports the match queues between plays (results, time-outs, the end of
// a period, the two-minute warning ...), run one at a time, each holding the display for its count.
#pragma once
#include <cstdint>

struct DispEvent;
using DispEventFn = void (*)(DispEvent* event);

struct DispEvent {
    DispEventFn routine;
    int32_t args[3];
    uint16_t count;      // ticks the event holds the display after its routine ran
};

void DISP_queueevent(const DispEvent& event);
// Takes the first queued event into out; out's routine is none when the queue is empty.
void DISP_takeevent(DispEvent* out);
// Runs the next queued event (nothing while the display is busy).
void DISP_runevent();
bool DISP_haseventqueued();
// Empties the queue.
void DISP_resetqueue();
// The queue waits the ticks before its next event.
void DISP_waitqueue(int16_t ticks);
// Whether the challenge box is shown.
bool DISP_haschallengebox();

// Event routines the match queues.
void DISP_evtimeout(DispEvent* event);       // (side, time-outs left)
void DISP_evtwominute(DispEvent* event);
void DISP_evendperiod(DispEvent* event);     // (period): starts the next period
void DISP_evtrivia(DispEvent* event);        // (period)
void DISP_evscorechecks(DispEvent* event);
void DISP_evgameover(DispEvent* event);
void DISP_evplayercard(DispEvent* event);    // (side, player)
void DISP_evclosebox(DispEvent* event);
