// The music and speech streams as the match drives them: the per-frame stream service, composed
// commentary clip lists and the state of the cue queue.
#pragma once
#include <cstdint>

void initmusic(const char* archive, uint32_t directorysize, int32_t value);
void killmusic();
void stopallmusic();
// Per frame: services the music and commentary streams.
void streamframe();
// True when no commentary sequence is pending or sound is off.
bool musiccuesidle();
// True while the speech stream plays.
bool SND_speechplaying();
void clearmusicqueue();
int32_t pushmusictrack(int32_t entry);
void endmusicqueue(int32_t number);
