// The pacing of shown frames: the wait that keeps a window's frames on the frame clock's ticks, and
// the spread of the intervals between them.
#pragma once
#include <cstdint>

// Sleeps until the frame clock reaches tick `target` (its first millisecond); no wait when it
// already has, when the target lies more than `most` ticks ahead (the clock was restarted), or while
// the clock is held. Windowed frames wait here for their tick, so they keep to the clock.
void paceframe(uint32_t target, uint32_t most);

// Whether a frame waits for its tick: a window's frames do, and so do those of a program run that
// keeps real time without one (a network run on the monotonic clock; the program's entry says so
// with setrealtimeframes). Any other headless caller (a test, a benchmark, a tool) draws its frames
// as they come; a virtual clock never waits in real time.
void setrealtimeframes(bool on);
bool framespaced(bool windowed, bool virtualclock);

// The spread of the intervals between the frame-end stamps (noteframetime) since the last reset, in
// ms: count, mean, standard deviation, and the 50th, 95th and 99th percentile and largest
// (intervals of 250 ms or more count as 250 in the percentiles).
struct FrameIntervals {
    uint32_t count;
    double mean, deviation;
    uint32_t median, p95, p99, largest;
};
FrameIntervals frameintervals();
void resetframeintervals();
