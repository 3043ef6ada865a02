#include "render/rendermode.h"

int settextscale(int width) { return width; }

// PLACEHOLDER: no meter texture yet; the frame-rate meter's quads go nowhere.
void* createmetertexture(const uint8_t*, int, int) { return nullptr; }
void freemetertexture(void*) {}
void drawmeterquad(void*, void*, int, int, int, int, int, int, int, int, float) {}

// PLACEHOLDER: no texture manager yet; it starts, stops and flushes with nothing to do.
int inittextures(uint32_t) { return 1; }
int killtextures() { return 1; }
int startvram() { return 1; }
int stopvram() { return 1; }
int flushtextures() { return 0; }
