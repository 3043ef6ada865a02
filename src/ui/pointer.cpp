#include "ui/pointer.h"

// PLACEHOLDER: no pointer manager: no cursor images or hot areas; only the cursor mode is kept, and
// none drags.

static int32_t currentmode = -1;

void MOUSE_init() { currentmode = 0; }
void MOUSE_shutdown() { currentmode = -1; }
void MOUSE_setmode(int32_t mode) { currentmode = mode; }

void MOUSE_leavemode(int32_t mode)
{
    if (mode == 16 || mode == currentmode)
        currentmode = -1;
}

int32_t MOUSE_currentmode() { return currentmode; }

bool MOUSE_isdragmode() { return false; }

// PLACEHOLDER: no hot areas are registered yet, so a graphic object has none to remove or forget.
void MOUSE_removehotarea(void*) {}
void MOUSE_removeobject(void*) {}
void MOUSE_forgetobject(void*) {}

// PLACEHOLDER: no pointer images or hovered items: hiding and refreshing change nothing, and the
// pointer's buttons read as released.
void MOUSE_hideall() {}
void MOUSE_refresh() {}
uint32_t MOUSE_pointerbuttons() { return 0; }
