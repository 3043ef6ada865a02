#include "render/frametransitions.h"

// PLACEHOLDER: no frame transitions: none is ever started, so every switch cuts straight to the new
// picture.

int starttransition(int, int, uint16_t, uint16_t, uint16_t, uint8_t, uint8_t, uint8_t, ObjList*) { return 0; }
void endtransition() {}
bool transitiondone() { return true; }
bool transitionrunning() { return false; }
