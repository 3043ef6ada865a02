#include "audio/sound.h"

// PLACEHOLDER: no audio engine yet; sound stays off and no music plays.
void SND_init() {}
void SND_stop() {}
void loopmusicfile() {}
