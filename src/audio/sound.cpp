#include "audio/sound.h"

// PLACEHOLDER: no audio engine yet; sound stays off.
void SND_init() {}
void SND_stop() {}
