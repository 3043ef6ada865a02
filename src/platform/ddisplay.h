// The display stand-in: the calls the software display and the second 3D back end make of a
// full-screen display library (display modes, surfaces with flip chains, palettes, colour fills,
// locks, lost surfaces), over the software rasterizer core and its frame. Surfaces live in memory;
// a flip chain made for 3D drawing uses the core's colour buffers instead, so its back buffer is the
// one the core draws into and its flip is the core's buffer swap. Tests inject failures and lost
// surfaces, and read the CRT registers the display programs.
#pragma once
#include <cstdint>

enum DDResult : int {
    DD_OK = 0,
    DD_FAILED = -1,
    DD_SURFACELOST = -2,
    DD_SURFACEBUSY = -3,
    DD_WASSTILLDRAWING = -4,
    DD_NOEXCLUSIVE = -5,
};

struct DDPixelFormat {
    uint32_t bits;
    uint32_t red, green, blue, alpha;  // masks; alpha 0 when the format has none
    bool palettised;                   // 8-bit indices into the surface's palette
    bool depth;                        // a depth-buffer format (bits of depth, stencil in alpha)
};

enum : uint32_t {
    DDS_PRIMARY = 0x1,
    DDS_BACKBUFFER = 0x2,
    DDS_VIDEOMEMORY = 0x4,
    DDS_SYSTEMMEMORY = 0x8,
    DDS_3DDEVICE = 0x10,   // a flip chain or render target on the core's colour buffers
    DDS_TEXTURE = 0x20,
    DDS_DEPTH = 0x40,
    DDS_CLIENTMEMORY = 0x80,  // the pixels belong to the caller
};

struct DDSurface;
struct DDPalette;

struct DDSurfaceDesc {
    uint32_t width, height, pitch;
    DDPixelFormat format;
    uint32_t caps;
    void* pixels;  // while locked
};

struct DDMode {
    uint32_t width, height, bits;
    bool vga;  // a standard VGA mode
};

// ---- the display ----
uint32_t DD_modecount();
DDMode DD_mode(uint32_t index);
// The format of a display depth: 8 palettised, 15 "x1 r5 g5 b5", 16 "r5 g6 b5".
DDPixelFormat DD_displayformat(uint32_t bits);
int DD_setdisplaymode(uint32_t width, uint32_t height, uint32_t bits, bool vga);
int DD_restoredisplaymode();
// The current mode (width 0 when none was set).
DDMode DD_currentmode();
// The cooperative-level test: DD_OK while exclusive mode is held, else DD_NOEXCLUSIVE.
int DD_testexclusive();

// ---- surfaces ----
// A front surface with backbuffers back buffers as a flip chain (1 here) in the display format.
DDSurface* DD_createprimary(uint32_t caps, int* result);
DDSurface* DD_attached(DDSurface* surface);  // the next surface of a flip chain, or an attached depth surface
DDSurface* DD_createsurface(uint32_t width, uint32_t height, const DDPixelFormat& format, uint32_t caps, int* result);
// A surface with levels - 1 smaller levels attached as a mip-map chain, each half the size of the
// one before (at least 1 pixel a side); the top level is returned. 0 levels, or more than the
// longer side has halvings, fail.
DDSurface* DD_createmipchain(uint32_t width, uint32_t height, const DDPixelFormat& format, uint32_t caps,
                             uint32_t levels, int* result);
// The next smaller level of a mip-map chain, or null after the last.
DDSurface* DD_nextlevel(DDSurface* surface);
// A flip chain's front releases the chain, a mip-map chain's top its levels; null is ignored.
void DD_release(DDSurface* surface);
int DD_describe(DDSurface* surface, DDSurfaceDesc* desc);
// Waits for the surface; pixels and pitch in desc until the unlock.
int DD_lock(DDSurface* surface, DDSurfaceDesc* desc);
int DD_unlock(DDSurface* surface);
// Fills the rectangle with a pixel value (of a depth surface: its depth bits).
int DD_colorfill(DDSurface* surface, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t value);
// Shows the back buffer of the chain: memory chains are shown in the core's frame, 3D chains swap.
int DD_flip(DDSurface* front);
int DD_islost(DDSurface* surface);  // DD_SURFACELOST or DD_OK
int DD_restore(DDSurface* surface);
int DD_pagelock(DDSurface* surface);
int DD_attach(DDSurface* surface, DDSurface* depth);
// Points a client-memory surface at the caller's pixels.
int DD_setclientmemory(DDSurface* surface, uint32_t width, uint32_t height, uint32_t pitch, const DDPixelFormat& format,
                       void* pixels);
// Source colour key, both ends of the range.
int DD_setcolourkey(DDSurface* surface, uint32_t low, uint32_t high);
bool DD_colourkey(DDSurface* surface, uint32_t* low, uint32_t* high);
// Copies a surface into another of the same size and format (the texture Load).
int DD_copy(DDSurface* destination, DDSurface* source);

// The 3D stand-in's own view of a surface: its description and pixels without a lock, and a
// counter that moves whenever the pixels or the attached palette's entries may have changed.
const uint8_t* DD_pixels(DDSurface* surface, DDSurfaceDesc* desc);
uint32_t DD_version(DDSurface* surface);

// ---- palettes ----
// 256 entries of red, green, blue and flags.
struct DDPaletteEntry {
    uint8_t red, green, blue, flags;
};
DDPalette* DD_createpalette(const DDPaletteEntry* entries);
void DD_releasepalette(DDPalette* palette);
int DD_setentries(DDPalette* palette, uint32_t first, uint32_t count, const DDPaletteEntry* entries);
const DDPaletteEntry* DD_paletteentries(const DDPalette* palette);
int DD_setpalette(DDSurface* surface, DDPalette* palette);
DDPalette* DD_palette(DDSurface* surface);

// ---- the video card's CRT controller (index port 0x3D4, data port 0x3D5) ----
void DD_outport(uint16_t port, uint8_t value);
uint8_t DD_inport(uint16_t port);
uint8_t DD_crtregister(uint8_t index);

// ---- test hooks ----
enum DDCall : uint32_t {
    DDCALL_SETMODE,
    DDCALL_CREATEPRIMARY,
    DDCALL_DESCRIBE,
    DDCALL_ATTACHED,
    DDCALL_CREATESURFACE,
    DDCALL_PAGELOCK,
    DDCALL_CREATEPALETTE,
    DDCALL_SETPALETTE,
    DDCALL_LOCK,
    DDCALL_COPY,
    DDCALL_COUNT,
};
// The call fails from its next use after skip successful ones, count times (count 0 clears).
void DD_failcall(DDCall call, uint32_t skip, uint32_t count);
// Every live surface reports itself lost until restored; restores fail the next failures times.
void DD_losesurfaces(uint32_t restorefailures);
void DD_setexclusive(bool held);
// The back buffer of the next primary is in system memory instead of video memory.
void DD_setbackbuffersystem(bool system);
// Back to a fresh display: no mode, no failures, every surface and palette freed.
void DD_reset();
uint32_t DD_livesurfaces();
// Presents the front surface of a memory chain into the core's frame (done by DD_flip).
void DD_present(DDSurface* front);
