#include "presentation/matchsounds.h"

// PLACEHOLDER: no sound cues are played.

void MSND_hit(ObjRecord*, int32_t, int32_t, int32_t) {}
