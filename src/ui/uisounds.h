// Interface click sounds, with a stack of mute bits (bit 0 on top) that the framework pushes while
// it replays its own messages.
#pragma once
#include <cstdint>

// Pushes muted; returns the word before.
uint32_t UI_soundmute();
// Pushes not muted.
void UI_soundunmute();
// Pops the top bit.
void UI_soundrestore();
bool UI_soundmuted();
// The click of a move back (left) and of a move on or a screen being left (right).
void UI_soundprev();
void UI_soundnext();
