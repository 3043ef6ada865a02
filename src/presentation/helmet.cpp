#include "presentation/helmet.h"

// PLACEHOLDER: no flying helmet.

void HELMET_update() {}
void HELMET_free() {}
void HELMET_pop(PlayerRec*, PlayerRec*) {}
// PLACEHOLDER: no flying helmet to record: the frame says "not shown", owner side 3, slot 0; playback
// poses no helmet.
void HELMET_packreplay(uint32_t words[3], bool)
{
    words[0] = 0;
    words[1] = 3u << 30;
    words[2] = 0;
}
void HELMET_unpackreplay(const uint32_t*) {}
