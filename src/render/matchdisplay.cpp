#include "render/matchdisplay.h"

// The frame count restart and the per-frame disposal list are the frame step's (views.cpp).

static int32_t option;

// Kept for whoever reads it; nothing in the renderer does.
void setdisplayoption(int32_t value) { option = static_cast<int16_t>(value); }
int32_t displayoption() { return option; }
// The scene light level that the match's light drift raises: no drawing reads it, so it is not kept.
void setscenelight(uint16_t) {}
