// The 3D device stand-in: the calls the second render back end makes of a 3D library (drivers and
// their capabilities, texture formats, a device on a render target with a depth surface, render
// states, texture stages, one triangle-list draw of transformed vertices), drawn by the software
// rasterizer core into its frame. Texture surfaces, with the levels of a mip-map chain, are uploaded
// into the core's texture memory when drawn. Depth is tested on the vertices' z in the core's z buffer. The core has no stencil
// buffer: the stencil pass operations are counted.
#pragma once
#include "platform/ddisplay.h"

#include <cstdint>

struct D3Driver {
    char name[40];
    uint8_t guid[16];
    bool primary;    // the primary display driver (null identifier)
    bool has3d;
    bool depth16;    // offers a 16-bit depth buffer
};

uint32_t D3_drivercount();
const D3Driver* D3_driver(uint32_t index);
// Display modes of a driver (every driver lists the display's modes).
uint32_t D3_modecount(uint32_t driver);
DDMode D3_mode(uint32_t driver, uint32_t index);

// Texture formats the device enumerates: 8-bit palettised, 5-6-5, 1-5-5-5, 4-4-4-4, 8-8-8-8.
uint32_t D3_textureformatcount();
DDPixelFormat D3_textureformat(uint32_t index);
enum : uint32_t { D3CAPS_POW2 = 0x2, D3CAPS_SQUARE = 0x4 };
uint32_t D3_texturecaps();
uint32_t D3_availablevidmem();

// Render states, by our numbers.
enum D3State : uint32_t {
    D3RS_CULL,           // D3CULL_
    D3RS_ALPHABLEND,
    D3RS_ALPHAFUNC,      // D3CMP_
    D3RS_ALPHAREF,       // 16.16
    D3RS_TEXMAG,         // D3FILTER_
    D3RS_TEXMIN,
    D3RS_SUBPIXEL,
    D3RS_WRAPU,
    D3RS_WRAPV,
    D3RS_COLORKEY,
    D3RS_SRCBLEND,       // D3BLEND_
    D3RS_DESTBLEND,
    D3RS_TEXBLEND,       // D3TBLEND_
    D3RS_ALPHATEST,
    D3RS_ANTIALIAS,
    D3RS_TEXADDRESS,     // D3ADDRESS_
    D3RS_TEXHANDLE,
    D3RS_SHADE,
    D3RS_ZFUNC,          // D3CMP_
    D3RS_ZWRITE,
    D3RS_ZBIAS,
    D3RS_DITHER,
    D3RS_PERSPECTIVE,
    D3RS_STENCILPASS,    // D3STENCIL_
    D3RS_COUNT,
};
enum : uint32_t { D3CMP_NEVER = 1, D3CMP_LESS, D3CMP_EQUAL, D3CMP_LESSEQUAL, D3CMP_GREATER, D3CMP_NOTEQUAL,
                  D3CMP_GREATEREQUAL, D3CMP_ALWAYS };
enum : uint32_t { D3CULL_NONE = 1, D3CULL_CW = 2, D3CULL_CCW = 3 };
enum : uint32_t { D3BLEND_ZERO = 1, D3BLEND_ONE = 2, D3BLEND_SRCALPHA = 5, D3BLEND_INVSRCALPHA = 6 };
enum : uint32_t { D3FILTER_NEAREST = 1, D3FILTER_LINEAR = 2 };
enum : uint32_t { D3ADDRESS_WRAP = 1, D3ADDRESS_MIRROR = 2, D3ADDRESS_CLAMP = 3 };
enum : uint32_t { D3TBLEND_MODULATE = 2 };
enum : uint32_t { D3SHADE_GOURAUD = 2 };
enum : uint32_t { D3STENCIL_KEEP = 1, D3STENCIL_INCR = 7, D3STENCIL_DECR = 8 };

// Texture stage 0 states.
enum D3Stage : uint32_t { D3TS_ADDRESSU, D3TS_ADDRESSV, D3TS_MAGFILTER, D3TS_MINFILTER, D3TS_MIPBIAS, D3TS_TEXCOORD,
                          D3TS_MIPFILTER, D3TS_COUNT };
// Sampling between mip levels (D3TS_MIPFILTER); none, the device's default, keeps to the top level.
enum : uint32_t { D3MIP_NONE = 1, D3MIP_POINT = 2, D3MIP_LINEAR = 3 };

// The vertex of flexible format 0x1C4: transformed position, diffuse, specular, one coordinate set.
struct D3Vertex {
    float x, y, z, rhw;
    uint32_t diffuse, specular;
    float u, v;
};
static_assert(sizeof(D3Vertex) == 32);
constexpr uint32_t D3FVF_TLVERTEX = 0x1C4;
constexpr uint32_t D3DRAW_NOCLIP = 0x4;

enum : int { D3DEVICE_HARDWARE = 0, D3DEVICE_RGB = 1, D3DEVICE_RAMP = 2 };

// A device on the render target of a 3D flip chain, with the attached depth surface.
int D3_createdevice(DDSurface* target, int type);
void D3_releasedevice();
bool D3_hasdevice();
int D3_setviewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height);
int D3_getrenderstate(D3State state, uint32_t* value);
int D3_setrenderstate(D3State state, uint32_t value);
int D3_settexturestage(uint32_t stage, D3Stage state, uint32_t value);
// The texture drawn from (null: none).
int D3_settexture(DDSurface* texture);
int D3_beginscene();
int D3_endscene();
int D3_drawprimitive(uint32_t fvf, const D3Vertex* vertices, uint32_t count, uint32_t flags);

// ---- test hooks ----
// The device and its drivers as after start-up: one primary driver "Primary Display" with 3D and a
// 16-bit depth buffer, and a second driver "Tolvar 3D" with 3D and depth.
void D3_reset();
void D3_setdriver(uint32_t index, bool has3d, bool depth16);
void D3_setnopalettised(bool none);
void D3_setcaps(uint32_t caps);
// The render-state changes that reached the device since the last call.
uint32_t D3_takestatechanges();
// Triangles drawn with each stencil pass operation (increment, decrement) since the reset.
void D3_stencilcounts(uint32_t* increments, uint32_t* decrements);
// The next device creations of these types fail.
void D3_failcreate(uint32_t typemask);
