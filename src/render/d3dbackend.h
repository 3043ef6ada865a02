// The second render back end: the twelve back-end slots over the 3D device stand-in (render kind 3,
// back-end list entry 1), its side of the texture manager (d3dtextures.h) and its screen access.
#pragma once
#include <cstdint>

#include "render/renderqueue.h"

struct PixImage;
struct PixFormat;
struct DDSurface;

extern const RenderOps d3dops;

// One node per distinct display mode over the drivers taken.
struct D3DModeNode {
    uint32_t width, height, bits;
    bool has3d;
    bool depth16;
    uint32_t driver;
};
const D3DModeNode* D3D_modes(uint32_t* count);

int D3D_init();
int D3D_shutdown();
int D3D_checkmode(int width, int height, int bits);
int D3D_setmode(const RenderMode* mode);
int D3D_closemode();
void D3D_setstate(uint32_t state, uint32_t value);
void D3D_clear(uint32_t colour, uint32_t flags);
void D3D_flip();
void D3D_drawtriangles(RenderVertex* vertices, uint32_t triangles);

// Fills the render surface with a 5-6-5 colour; 1 when filled (the result is kept as the last error).
int D3D_colorfill(uint32_t colour);
int D3D_lasterror();
// The front surface as a TGA file; 1 when written.
int D3D_screenshot(const char* filename);
// The front surface locked for reading: its pixels and format, checked against its size. False when
// it cannot be had; otherwise D3D_unlockfront must follow.
bool D3D_lockfront(PixImage* image, PixFormat* format);
void D3D_unlockfront();

// The device's capability word: 0x1 palettised textures, 0x2 powers of two, 0x4 square.
uint32_t D3D_capabilities();
// The pixel-centre offset the calibration found (0.5, 0 or -0.5).
float D3D_pixelcentre();
// Releases an interface held in a holder: 0 for no holder, else 1 (the holder cleared).
int releaseinterface(DDSurface** holder);
// The environment variable naming the one driver to take (empty or unset: all).
constexpr const char* D3D_DEVICEVARIABLE = "TOLVAR_3D_DEVICE";
