// The sound system as the match starts and uses it: output, banks, crowd slots and effects.
#pragma once
#include <cstdint>

// Starts the sound system from the settings; 0 when sound is off or unavailable.
int32_t SND_start(const char* bank, int32_t value);
// 0 off, 1 11025 Hz, 2 22050 Hz, 3 44100 Hz.
int32_t SND_outputmode();
void SND_loadbank(int32_t list);
void SND_resetcrowdslots();
void SND_playeffect(int32_t slot, int32_t volume, int32_t pan);
// An effect at a volume, pan and pitch offset.
void SND_playeffectat(int32_t slot, int32_t volume, int32_t pan, int32_t pitch);
void SND_stopeffect(int32_t slot);
