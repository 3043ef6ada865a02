// The renderer's services to the display start-up and the frame clock, and the texture manager's
// services the render queue and its back ends call.
#pragma once
#include <cstdint>

#include "render/renderqueue.h"
#include "render/vram.h"

void* createmetertexture(const uint8_t* bitmap, int width, int height);
void freemetertexture(void* texture);
struct DrawCmd;
// Makes command (with room for its 68 payload bytes) a textured quad, type 17, of the texture at depth z.
void filltexturedquad(DrawCmd* command, const TexRect* texture, int x0, int y0, int x1, int y1, int u0, int v0, int u1,
                      int v1, float z);
void drawmeterquad(void* context, void* texture, int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1,
                   float z);
