#include "ui/mouse.h"

// PLACEHOLDER: no pointer manager (cursor modes, hot areas, pointer images): the mouse presses no
// buttons and reads as a centred stick.

void MOUSE_update() {}

uint32_t MOUSE_buttons() { return 0; }

void MOUSE_analog(int32_t* x, int32_t* y)
{
    if (x)
        *x = 0;
    if (y)
        *y = 0;
}
