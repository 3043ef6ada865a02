// Display services the match uses beside its views: timed display objects, the per-frame disposal
// list, the frame count restart, the display option word, the scene light level
// and the precipitation particles.
#pragma once
#include <cstdint>

struct ObjRecord;

// Counts every active timed display object down by ticks x 60.
void ticktimers(int32_t ticks);
// Reads the frame clock and restarts the elapsed-tick count (frameticks = 0).
void resetframecount();
// Destroys the per-frame disposal list and swaps the deferred-free lists.
void resetanimlist();
void setdisplayoption(int32_t value);
int32_t displayoption();
void setscenelight(uint16_t level);
void seedprecipitation();
