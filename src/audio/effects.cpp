#include "audio/effects.h"

// PLACEHOLDER: no audio engine: the sound system never starts, the output is off and effects are
// not played.

int32_t SND_start(const char*, int32_t) { return 0; }
int32_t SND_outputmode() { return 0; }
void SND_loadbank(int32_t) {}
void SND_resetcrowdslots() {}
void SND_playeffect(int32_t, int32_t, int32_t) {}
void SND_playeffectat(int32_t, int32_t, int32_t, int32_t) {}
void SND_stopeffect(int32_t) {}
