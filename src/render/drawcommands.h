// The draw-command executors: each typed command (a primitive in screen space, points in 16.16
// pixels with a 16.16 depth, colours as bytes, texels and a texture handle) becomes render states
// and primitives of the render queue.
#pragma once
#include <cstdint>

struct DrawCmd;

// Header flags the textured types read.
enum : uint32_t {
    DRAWCMD_MIRRORX = 0x100,     // types 23 and 24
    DRAWCMD_MIRRORY = 0x200,
    DRAWCMD_BILINEAR = 0x1000,
    DRAWCMD_SKIP = 0x4000,       // type 17 only
    DRAWCMD_CLAMP = 0x10000,     // addressing states 2 instead of 1
};

// Runs the executor of the command's type; types without one do nothing.
void dispatchcommand(const DrawCmd* command);
