// Display services the match uses beside its views: the per-frame disposal list, the frame count
// restart, the display option word and the scene light level; the timed display objects and the
// precipitation come with the headers below.
#pragma once
#include "render/background.h"
#include "render/timedobjects.h"

#include <cstdint>

struct ObjRecord;

// Reads the frame clock and restarts the elapsed-tick count (frameticks = 0).
void resetframecount();
// Destroys the per-frame disposal list and swaps the deferred-free lists.
void resetanimlist();
void setdisplayoption(int32_t value);
int32_t displayoption();
void setscenelight(uint16_t level);
