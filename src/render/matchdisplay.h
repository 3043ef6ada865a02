// Display services the match uses beside its views: timed display objects, the per-frame disposal
// list, the frame count restart, the display option word, the scene light level, sprite textures,
// the look-at pool and the precipitation particles.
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
void initspritetextures(int32_t count);
void killspritetextures();
void initlookats(int32_t count, int32_t perinstance);
void killlookats();
// A sprite's horizontal and vertical scale: the 16.16 offset is added to 1.0.
void setspritescaleh(ObjRecord* sprite, int32_t value);
void setspritescalev(ObjRecord* sprite, int32_t value);
