// The texture manager: textures are rectangles on texture pages of one pixel format each (at most
// 256x256). Every page keeps a memory copy of its pixels; pages are made resident against a working
// budget and loaded into video memory when drawn, the least recently drawn going first.
#pragma once
#include "engine/lockedlist.h"
#include "render/pixformat.h"
#include "render/texrects.h"

#include <cstdint>

enum : uint16_t { NOPAGE = 0xFFFE };
enum : uint32_t { MAXPAGES = 1024, PAGEKEYS = 16, MAXPAGESIDE = 256 };

// Page flags.
enum : uint32_t {
    PAGE_DIRTY = 0x1,       // pixels changed since the last send to the device
    PAGE_PALETTE = 0x2,     // the page palette must be rebuilt and sent
    PAGE_RESIDENT = 0x4,    // the memory copy counts against the working budget
    PAGE_LOADED = 0x8,      // the page has a device copy in video memory
    PAGE_MIPMAPS = 0x20,
    PAGE_UNITS = 0x3C0,     // texture-unit placement, from the creation flags of the same value
    PAGE_INDEXED16 = 0x400, // indexed page kept on the device in a 16-bit direct format
    PAGE_PALETTEBUILT = 0x800,  // the page palette is built from its keys; only sending it is owed
};

// Creation flags of createtexture.
enum : uint32_t {
    TEX_EXACT = 0x3,      // own page of exactly the texture's size (after the aspect rule)
    TEX_OWNPAGE = 0x4,    // own page of the size rounded up to powers of two (always in force)
    TEX_MIPMAPS = 0x8,    // dropped below 4 MB of texture memory
    TEX_ON16BIT = 0x10,   // an indexed texture may go on a 16-bit direct page with alpha
};

struct TexRect {
    uint16_t x, y;           // on the page
    uint16_t width, height;
    int32_t paletteid;       // of the format it was created with
    uint16_t page;           // page handle
};

struct PaletteKey {
    uint32_t flags;          // KEY_
    int32_t paletteid;
    uint32_t base;           // first page palette entry it takes
    uint32_t count;
    uint32_t references;     // textures of the page using it
};
enum : uint32_t { KEY_USED = 0x1, KEY_CHANGED = 0x2 };

struct TexPage {
    LockedNode link;         // in least-recently-drawn order
    uint32_t flags;          // PAGE_
    uint32_t height, width;
    uint32_t levels;         // 1 without mip levels
    uint32_t memorysize;     // bytes of all levels
    uint8_t* memory;         // the memory copy: level 0, each smaller level straight after
    uint32_t mappedsize;     // memorysize in whole system pages
    PixFormat format;        // an indexed page names its own 256-entry palette
    TexRectNode* root;
    void* device;            // the device side's record while in video memory
    RangeAllocator paletterange;
    PaletteKey keys[PAGEKEYS];
    uint16_t handle;
};

// The device side of one render kind; a null entry does nothing (a null load succeeds).
struct VramDevice {
    int (*start)();                                             // after a mode set
    void (*stop)();                                             // video memory given back
    uint32_t (*memory)();                                       // bytes of texture memory
    int (*load)(TexPage* page);                                 // make the device copy
    void (*release)(TexPage* page);                             // free it
    void (*download)(TexPage* page, uint32_t first, uint32_t count);  // send rows of every level
    void (*downloadpalette)(TexPage* page);
    const PixFormat* (*formats)(uint32_t* count);               // texture formats (chosen by cost), or null
};

// Back-end slot opentextures: empties everything, sets the budget and the preset formats; 0 when
// the page table cannot be had.
int inittextures(uint32_t budget);
// Back-end slot closetextures.
int killtextures();
int startvram();
int stopvram();
uint32_t texturememory();
TexRect* createtexture(uint32_t width, uint32_t height, uint32_t flags, const PixFormat* format);
int uploadtexture(const TexRect* texture, const void* pixels, uint32_t pitch, const PixFormat* format);
int freetexture(TexRect* texture);
int texturepagesize(uint16_t handle, uint32_t* width, uint32_t* height);
int usetexturepage(uint16_t handle);
// Releases every page's video memory and stops counting its memory copy; the page table's size.
int flushtextures();
// Marks every page using the palette (as its own or through a key) for a palette rebuild.
void markpalettekey(int32_t paletteid);

// The page of a handle, or null.
TexPage* texturepage(uint16_t handle);
// The pages, first the least recently drawn.
LockedList* texturepages();
// Bytes of memory copies counted against the budget.
uint32_t residentbytes();
// Set by the Direct3D side's startvram from the device's capabilities; cleared by inittextures.
void setpageshape(bool square, bool poweroftwo);
// Tests: a device side in place of a render kind's own (null: its own again).
void setvramdevice(uint8_t renderkind, const VramDevice* device);
