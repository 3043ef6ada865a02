// The mouse pointer manager as the controller layer sees it: the per-frame update with the cursor
// modes' frame routines, the mouse as a pad (button word, with a scripted press sequence merged in)
// and as a stick (offsets -255..255), and the mouse's own controller.
#pragma once
#include <cstdint>

struct CursorMode;

// Once per frame, after the input devices are polled.
void MOUSE_update();
// The mouse controller's button word.
uint32_t MOUSE_buttons();
// The pointer's offset from the centre of its mode as stick values, -255..255.
void MOUSE_analog(int32_t* x, int32_t* y);
// A script of n (at most 4) button words, each merged in for frames + 1 frames with a gap of frames
// frames before the next; a zero word ends it.
void MOUSE_setbuttonmap(const uint32_t* words, int32_t n, int32_t frames);
// The mouse's own controller: the first mouse controller the network peer does not feed, or -1.
int32_t INPUT_firstplayer();

// The pointer manager's side of the modes (ui/pointer.cpp calls these).
// Runs a mode's enter routine on a fresh record.
void MOUSE_entermode(CursorMode* record);
// Forgets the pad word and the script.
void MOUSE_clearpad();
// The input device the mouse is read from (-1 none).
void MOUSE_setdevice(int32_t device);
