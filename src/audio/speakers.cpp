#include "audio/speakers.h"

// PLACEHOLDER: no sound output yet: the four angles are only kept and sound is never present.
static uint16_t angles[4];

void SND_setspeaker(int32_t speaker, uint16_t angle) {
    if (speaker >= 0 && speaker < 4) angles[speaker] = angle;
}

uint16_t SND_getspeaker(int32_t speaker) { return speaker >= 0 && speaker < 4 ? angles[speaker] : 0; }

bool SND_present() { return false; }
