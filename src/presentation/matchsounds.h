// The match's sound cues.
#pragma once
#include <cstdint>

struct ObjRecord;

// Collision sound cue: hit sounds by strength, placed at the body.
void MSND_hit(ObjRecord* body, int32_t strength, int32_t a, int32_t b);
