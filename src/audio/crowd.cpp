#include "audio/crowd.h"

// PLACEHOLDER: no crowd ambience: reaction events are dropped.

void SND_crowdevent(int32_t) {}
