// The presentation trace (--trace FILE): one line per presentation event, each stamped with the match
// tick, the display frame and, while a WAV file is written, the WAV sample frame it falls on:
//     tick=1234 frame=567 wav=89012 effect slot=18 volume=63 pan=16
// Any subsystem adds its events with TRACE_add; with no trace open the call costs one test. The trace
// only reads the clocks: it never draws a random number or changes the match.
#pragma once
#include <cstdint>

// Where the stamps come from: the layers above fill these (match tick, display frame); null reads 0.
struct TraceClock {
    uint32_t (*tick)();
    uint32_t (*frame)();
};
extern TraceClock traceclock;

// Opens (truncates) the trace file; false when it cannot be written (the run goes on without it).
bool TRACE_open(const char* path);
void TRACE_close();
bool TRACE_active();
// Adds one line: the stamps, the event's kind (one word), then the formatted details.
void TRACE_add(const char* kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
