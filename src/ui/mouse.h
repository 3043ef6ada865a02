// The mouse pointer manager as the controller layer sees it: the per-frame update, and the mouse
// as a pad (button word) and as a stick (offsets -255..255).
#pragma once
#include <cstdint>

// Once per frame, after the input devices are polled.
void MOUSE_update();
// The mouse controller's button word.
uint32_t MOUSE_buttons();
// The pointer's offset from the centre of its mode as stick values, -255..255.
void MOUSE_analog(int32_t* x, int32_t* y);
