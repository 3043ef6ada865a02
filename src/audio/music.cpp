#include "audio/music.h"

// PLACEHOLDER: no music or commentary streams: clip lists are composed and dropped, nothing plays
// and the cue queue is always idle.

static int32_t queued;

void initmusic(const char*, uint32_t, int32_t) {}
void killmusic() { queued = 0; }
void stopallmusic() { queued = 0; }
void streamframe() {}
bool musiccuesidle() { return true; }
bool SND_speechplaying() { return false; }
void clearmusicqueue() { queued = 0; }
int32_t pushmusictrack(int32_t) { return ++queued; }
void endmusicqueue(int32_t) { queued = 0; }
