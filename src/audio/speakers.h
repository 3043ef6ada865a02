// The game sound interface's speaker set-up and its sound-present flag.
#pragma once
#include <cstdint>

// Speaker 0..3 of the four-speaker set-up; others are ignored (read as 0).
void SND_setspeaker(int32_t speaker, uint16_t angle);
uint16_t SND_getspeaker(int32_t speaker);
// True while sound output is on.
bool SND_present();
