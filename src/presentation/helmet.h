// The flying helmet.
#pragma once

void HELMET_update();
void HELMET_free();
struct PlayerRec;
// The carrier's helmet may fly off in a hit.
void HELMET_pop(PlayerRec* carrier, PlayerRec* tackler);
