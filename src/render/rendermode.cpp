#include "render/rendermode.h"

// PLACEHOLDER: no render back end yet; the display always starts, the modes are accepted and frames
// and quads go nowhere.
int startrender(int) { return 1; }
int setrendermode(int, int, int) { return 1; }
int checkrendermode(int, int, int) { return 1; }
int stoprender() { return 1; }
int fliprender() { return 1; }
int settextscale(int width) { return width; }
void* createmetertexture(const uint8_t*, int, int) { return nullptr; }
void freemetertexture(void*) {}
void drawmeterquad(void*, void*, int, int, int, int, int, int, int, int, float) {}
