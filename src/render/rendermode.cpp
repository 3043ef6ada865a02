#include "render/rendermode.h"

int settextscale(int width) { return width; }

// PLACEHOLDER: no meter texture yet; the frame-rate meter's quads go nowhere.
void* createmetertexture(const uint8_t*, int, int) { return nullptr; }
void freemetertexture(void*) {}
void drawmeterquad(void*, void*, int, int, int, int, int, int, int, int, float) {}

