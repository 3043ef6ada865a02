// The flying helmet.
#pragma once

void HELMET_update();
void HELMET_free();
struct PlayerRec;
// The carrier's helmet may fly off in a hit.
void HELMET_pop(PlayerRec* carrier, PlayerRec* tackler);
#include <cstdint>
// The replay frame's helmet words (frame words 4..6), and the helmet posed from them in playback.
void HELMET_packreplay(uint32_t words[3], bool mirrored);
void HELMET_unpackreplay(const uint32_t words[3]);
