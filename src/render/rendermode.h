// The render back end's start, mode and frame services the display start-up calls.
#pragma once
#include <cstdint>

int startrender(int backend);
int setrendermode(int width, int height, int depth);
int checkrendermode(int width, int height, int depth);
int stoprender();
int fliprender();
int settextscale(int width);
void* createmetertexture(const uint8_t* bitmap, int width, int height);
void freemetertexture(void* texture);
void drawmeterquad(void* context, void* texture, int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1,
                   float z);
