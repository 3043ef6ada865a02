/*
 * Plays a display with modes, surfaces, palettes and CRT registers in ordinary memory, and ties a
 * 3D flip chain to the rasterizer core's buffers. A mode must be set before the primary is
 * created, since it fixes the size and format of the chain. The surface functions check a pointer
 * against the list of existing surfaces before they use it. Changes to pixels and palettes raise
 * version numbers, by which a texture cache can tell stale copies. Tests can make chosen calls
 * fail, lose all surfaces or withdraw exclusive mode.
 */
#include "platform/ddisplay.h"

#include "platform/present.h"
#include "platform/rasterizer.h"
#include "platform/window.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

// A palette is shared: surfaces point to it without owning it. Its version feeds DD_version of
// each surface that shows it.
struct DDPalette {
    DDPaletteEntry entries[256];
    uint32_t version;
};

// The memory belongs to the surface, while client pixels and the palette do not. Of the links,
// only a primary's attached surface and the smaller levels below a chain's top are released along
// with it.
struct DDSurface {
    uint32_t width, height, pitch;
    DDPixelFormat format;
    uint32_t caps;
    std::vector<uint8_t> memory;
    uint8_t* client;           // the caller's pixels (client-memory surfaces)
    bool lost;
    bool locked;
    bool pagelocked;
    bool keyed;
    uint32_t keylow, keyhigh;
    DDPalette* palette;
    DDSurface* attached;       // the chain's next surface or the depth surface
    DDSurface* chainfront;     // set on a back buffer: the front that owns it
    DDSurface* mip;            // the next smaller level of a mip-map chain
    DDSurface* miptop;         // set on the smaller levels: the chain's top level
    int32_t corebuffer;        // the core's colour buffer (front 0, back 1) of a 3D chain, else -1
    uint32_t version;
};

static std::vector<DDSurface*> surfaces;
static uint32_t serial;  // versions of each new surface start past every earlier surface's
static std::vector<DDPalette*> palettes;
static DDMode current;
static bool exclusive = true;
static bool backbuffersystem;
static uint32_t restorefailures;
// For each kind of call, how many may still pass and how many must fail after that.
static uint32_t failskip[DDCALL_COUNT], failcount[DDCALL_COUNT];
static uint8_t crtindex;
static uint8_t crt[32];

static bool fails(DDCall call) {
    // Skip 2 and count 1 let two calls pass and fail the third. Callers ask this after some of
    // their own checks, so a call turned down earlier does not use up the count.
    if (failcount[call] == 0) return false;
    if (failskip[call] > 0) {
        failskip[call]--;
        return false;
    }
    failcount[call]--;
    return true;
}

void DD_failcall(DDCall call, uint32_t skip, uint32_t count) {
    if (call >= DDCALL_COUNT) return;
    failskip[call] = skip;
    failcount[call] = count;
}

// ---- the display ----

static const uint32_t sizes[][3] = {{320, 240, 1}, {640, 480, 0}, {800, 600, 0}, {1024, 768, 0}, {1600, 1200, 0}};
static const uint32_t depths[] = {8, 15, 16};

uint32_t DD_modecount() { return uint32_t(std::size(sizes) * std::size(depths)); }

DDMode DD_mode(uint32_t index) {
    // The depth changes fastest: index 4 is size 1 and depth 1, which is 640 x 480 at 15 bits.
    if (index >= DD_modecount()) return DDMode{};
    const uint32_t* s = sizes[index / std::size(depths)];
    return DDMode{s[0], s[1], depths[index % std::size(depths)], s[2] != 0};
}

DDPixelFormat DD_displayformat(uint32_t bits) {
    if (bits == 8) return DDPixelFormat{8, 0, 0, 0, 0, true, false};
    // A 15-bit mode still stores 16 bits a pixel; only the masks differ. Values other than 8 and
    // 15 get 5-6-5.
    if (bits == 15) return DDPixelFormat{16, 0x7C00, 0x3E0, 0x1F, 0, false, false};
    return DDPixelFormat{16, 0xF800, 0x7E0, 0x1F, 0, false, false};
}

int DD_setdisplaymode(uint32_t width, uint32_t height, uint32_t bits, bool vga) {
    if (fails(DDCALL_SETMODE)) return DD_FAILED;
    for (uint32_t i = 0; i < DD_modecount(); i++) {
        const DDMode m = DD_mode(i);
        // The VGA flag must match too, so 320 x 240 is found only with it set. The current mode
        // changes only on a match.
        if (m.width == width && m.height == height && m.bits == bits && m.vga == vga) {
            current = m;
            return DD_OK;
        }
    }
    return DD_FAILED;
}

int DD_restoredisplaymode() {
    // The empty mode has width 0, which makes DD_createprimary fail until a mode is set again.
    current = DDMode{};
    return DD_OK;
}

DDMode DD_currentmode() { return current; }
int DD_testexclusive() { return exclusive ? DD_OK : DD_NOEXCLUSIVE; }

// ---- surfaces ----

static DDSurface* newsurface(uint32_t width, uint32_t height, const DDPixelFormat& format, uint32_t caps) {
    auto* s = new DDSurface{};
    s->width = width;
    s->height = height;
    s->format = format;
    s->caps = caps;
    // Rows are rounded up to a multiple of 4 bytes: 5 pixels of 16 bits take 10 bytes and get a
    // pitch of 12.
    s->pitch = (width * format.bits / 8 + 3) & ~3u;
    s->corebuffer = -1;
    // The third surface starts at 0x300000. A new surface may get the address of a deleted one,
    // and the different version keeps a cache that compares both from taking it for the old one.
    s->version = ++serial << 20;
    // A client-memory surface has no pixels until DD_setclientmemory names them.
    if (!(caps & DDS_CLIENTMEMORY)) s->memory.assign(size_t(s->pitch) * height, 0);
    surfaces.push_back(s);
    return s;
}

// Searches by address without following the pointer, so null and released surfaces can be turned
// away.
static bool live(const DDSurface* s) { return s && std::find(surfaces.begin(), surfaces.end(), s) != surfaces.end(); }

// A change of a level is a change of its mip-map chain.
static void touched(DDSurface* s) {
    s->version++;
    // Textures are uploaded by the top level's version, so a change of a smaller level has to show
    // there.
    if (s->miptop) s->miptop->version++;
}

// A 3D chain draws in the core: its output opened at the mode's size, shown in the window.
static bool opencore() {
    static const uint32_t resolutions[][3] = {{640, 480, RAST_RES_640x480},
                                              {800, 600, RAST_RES_800x600},
                                              {1024, 768, RAST_RES_1024x768},
                                              {1600, 1200, RAST_RES_1600x1200}};
    // Only 16-bit modes of the listed sizes can hold a 3D chain; 320 x 240 is not among them.
    if (current.bits != 16) return false;
    for (const auto& r : resolutions)
        if (r[0] == current.width && r[1] == current.height) {
            RAST_init();
            if (!RAST_open(r[2], 0, 0, 0, 2, 1)) return false;
            // Without a window the frames go nowhere, but the core still draws.
            RAST_setsink(PLAT_isheadless() ? nullptr : PLAT_presentframe);
            return true;
        }
    return false;
}

DDSurface* DD_createprimary(uint32_t caps, int* result) {
    *result = DD_FAILED;
    if (current.width == 0 || fails(DDCALL_CREATEPRIMARY)) return nullptr;
    const DDPixelFormat format = DD_displayformat(current.bits);
    const bool core = caps & DDS_3DDEVICE;
    // The core is opened before any surface is made, so a failure here leaves nothing to clean up.
    if (core && !opencore()) return nullptr;
    DDSurface* front = newsurface(current.width, current.height, format, DDS_PRIMARY | DDS_VIDEOMEMORY | (caps & DDS_3DDEVICE));
    // The request for a back buffer in system memory affects chains outside the core only.
    const uint32_t backmemory = !core && backbuffersystem ? DDS_SYSTEMMEMORY : DDS_VIDEOMEMORY;
    DDSurface* back = newsurface(current.width, current.height, format, DDS_BACKBUFFER | backmemory | (caps & DDS_3DDEVICE));
    front->attached = back;
    back->chainfront = front;
    if (core) {
        // From here on, locks, fills and flips of these two surfaces go through the core's
        // buffers.
        front->corebuffer = RAST_BUFFER_FRONT;
        back->corebuffer = RAST_BUFFER_BACK;
    }
    *result = DD_OK;
    return front;
}

DDSurface* DD_attached(DDSurface* surface) {
    if (!live(surface) || fails(DDCALL_ATTACHED)) return nullptr;
    // For a front surface this is the back buffer; for a back buffer it is whatever DD_attach put
    // there.
    return surface->attached;
}

DDSurface* DD_createsurface(uint32_t width, uint32_t height, const DDPixelFormat& format, uint32_t caps, int* result) {
    *result = DD_FAILED;
    if (width == 0 || height == 0 || width > 4096 || height > 4096 || format.bits == 0 || format.bits > 32 ||
        fails(DDCALL_CREATESURFACE))
        return nullptr;
    *result = DD_OK;
    return newsurface(width, height, format, caps);
}

DDSurface* DD_createmipchain(uint32_t width, uint32_t height, const DDPixelFormat& format, uint32_t caps,
                             uint32_t levels, int* result) {
    *result = DD_FAILED;
    // Each level halves both sides down to 1: no more levels than the longer side has halvings.
    if (levels == 0 || levels > uint32_t(std::bit_width(std::max(width, height)))) return nullptr;
    DDSurface* top = DD_createsurface(width, height, format, caps, result);
    if (!top) return nullptr;
    DDSurface* previous = top;
    for (uint32_t level = 1; level < levels; level++) {
        // The shorter side stops at 1 while the longer one goes on: 8 x 2 is followed by 4 x 1, 2
        // x 1 and 1 x 1.
        DDSurface* next = DD_createsurface(std::max(width >> level, 1u), std::max(height >> level, 1u), format, caps, result);
        if (!next) {
            // Every level made so far is already linked below the top, so this releases them all.
            DD_release(top);
            return nullptr;
        }
        next->miptop = top;
        previous->mip = next;
        previous = next;
    }
    return top;
}

DDSurface* DD_nextlevel(DDSurface* surface) { return live(surface) ? surface->mip : nullptr; }

void DD_release(DDSurface* surface) {
    if (!live(surface)) return;
    // The top of a mip-map chain takes its smaller levels with it.
    if (!surface->miptop)
        while (DDSurface* level = surface->mip) {
            // Each level is unlinked before its own release, so the chain stays whole during the
            // loop and the calls do not nest level within level.
            surface->mip = level->mip;
            level->mip = nullptr;
            DD_release(level);
        }
    // Read before the deletion. A depth surface attached to a back buffer is not released with it;
    // its creator has to do that.
    DDSurface* chained = surface->caps & DDS_PRIMARY ? surface->attached : nullptr;
    // The core closes with the front surface of its chain.
    if (surface->corebuffer == int32_t(RAST_BUFFER_FRONT)) RAST_shutdown();
    surfaces.erase(std::find(surfaces.begin(), surfaces.end(), surface));
    // The remaining surfaces must not keep a pointer to the one about to be deleted.
    for (DDSurface* s : surfaces) {
        if (s->attached == surface) s->attached = nullptr;
        if (s->mip == surface) s->mip = nullptr;
    }
    delete surface;
    // A null pointer is allowed here, as the check at the top turns it away.
    DD_release(chained);
}

int DD_describe(DDSurface* surface, DDSurfaceDesc* desc) {
    if (!live(surface) || fails(DDCALL_DESCRIBE)) return DD_FAILED;
    *desc = DDSurfaceDesc{surface->width, surface->height, surface->pitch, surface->format, surface->caps, nullptr};
    return DD_OK;
}

// Client pixels take precedence over the surface's own memory.
static uint8_t* pixelsof(DDSurface* s) { return s->client ? s->client : s->memory.data(); }

int DD_lock(DDSurface* surface, DDSurfaceDesc* desc) {
    if (!live(surface)) return DD_FAILED;
    if (surface->lost) return DD_SURFACELOST;
    if (surface->locked) return DD_SURFACEBUSY;
    if (fails(DDCALL_LOCK)) return DD_FAILED;
    // Drawing happens in the core, so the surface's memory is refreshed from there before the
    // caller sees it.
    if (surface->corebuffer >= 0)
        RAST_readregion(uint32_t(surface->corebuffer), 0, 0, int32_t(surface->width), int32_t(surface->height),
                        surface->pitch, surface->memory.data());
    surface->locked = true;
    *desc = DDSurfaceDesc{surface->width, surface->height, surface->pitch, surface->format, surface->caps,
                          pixelsof(surface)};
    return DD_OK;
}

int DD_unlock(DDSurface* surface) {
    if (!live(surface) || !surface->locked) return DD_FAILED;
    surface->locked = false;
    // Counts as a change even if the caller only read the pixels.
    touched(surface);
    // Puts the whole buffer back, including anything the caller wrote.
    if (surface->corebuffer >= 0)
        RAST_writeregion(uint32_t(surface->corebuffer), 0, 0, int32_t(surface->width), int32_t(surface->height),
                         surface->pitch, surface->memory.data());
    return DD_OK;
}

int DD_colorfill(DDSurface* surface, uint32_t x, uint32_t y, uint32_t width, uint32_t height, uint32_t value) {
    if (!live(surface)) return DD_FAILED;
    if (surface->lost) return DD_SURFACELOST;
    if (surface->locked) return DD_SURFACEBUSY;
    if (x >= surface->width || y >= surface->height) return DD_OK;
    // Cuts the rectangle at the edge: 100 pixels from x 600 on a width of 640 become 40. The test
    // above keeps the subtraction from wrapping.
    width = std::min(width, surface->width - x);
    height = std::min(height, surface->height - y);
    touched(surface);
    if (surface->caps & DDS_DEPTH) {
        // The depth surface of a 3D chain is the core's depth buffer.
        if (RAST_isopen()) {
            // Colour writes are switched off so that the clear reaches only the depth values, and
            // on again afterwards. The rectangle is not passed on. The depth mask stays on, and
            // applystates sets it anew for each draw.
            RAST_colormask(0, 0);
            RAST_depthmask(1);
            RAST_clear(0, 0, value & 0xFFFF);
            RAST_colormask(1, 0);
        }
        return DD_OK;
    }
    if (surface->corebuffer >= 0) {
        // One row of the colour is built once and written for each line.
        const std::vector<uint16_t> row(width, uint16_t(value));
        for (uint32_t r = 0; r < height; r++)
            RAST_writeregion(uint32_t(surface->corebuffer), int32_t(x), int32_t(y + r), int32_t(width), 1, width * 2,
                             row.data());
        return DD_OK;
    }
    const uint32_t bytes = surface->format.bits / 8;
    for (uint32_t r = 0; r < height; r++) {
        uint8_t* at = pixelsof(surface) + size_t(y + r) * surface->pitch + size_t(x) * bytes;
        // Copies as many bytes of the value as a pixel has, which on a little-endian machine are
        // the low ones.
        for (uint32_t c = 0; c < width; c++, at += bytes) std::memcpy(at, &value, bytes);
    }
    return DD_OK;
}

void DD_present(DDSurface* front) {
    // A chain with core buffers is shown by the core's own swap, so only chains in plain memory
    // are copied here.
    if (!live(front) || !RAST_isopen() || front->corebuffer >= 0) return;
    const uint32_t repeat = (crt[9] & 0x1F) + 1u;
    const uint32_t width = std::min(front->width, RAST_width()), height = std::min(front->height, RAST_height());
    std::vector<uint16_t> row(width);
    for (uint32_t y = 0; y < height; y++) {
        const uint8_t* source = front->memory.data() + size_t(y / repeat) * front->pitch;
        for (uint32_t x = 0; x < width; x++) {
            uint32_t pixel = 0;
            if (front->format.palettised) {
                const DDPaletteEntry e = front->palette ? front->palette->entries[source[x]] : DDPaletteEntry{};
                // Reduces 8-bit channels to 5-6-5: red 255, green 128 and blue 0 give 0xFC00.
                // Without a palette every index is black.
                pixel = uint32_t(e.red >> 3) << 11 | uint32_t(e.green >> 2) << 5 | uint32_t(e.blue >> 3);
            } else {
                uint16_t v;
                std::memcpy(&v, source + 2 * x, 2);
                // Moves red and green of a 5-5-5 pixel up one bit, leaving green's new low bit at
                // 0: 0x7FFF becomes 0xFFDF.
                pixel = front->format.green == 0x3E0 ? uint32_t((v & 0x7FE0) << 1 | (v & 0x1F)) : v;
            }
            row[x] = uint16_t(pixel);
        }
        RAST_writeregion(RAST_BUFFER_FRONT, 0, int32_t(y), int32_t(width), 1, width * 2, row.data());
    }
}

int DD_flip(DDSurface* front) {
    if (!live(front) || !front->attached) return DD_FAILED;
    if (front->lost || front->attached->lost) return DD_SURFACELOST;
    if (front->locked || front->attached->locked) return DD_SURFACEBUSY;
    if (front->corebuffer >= 0) {
        RAST_swap(0);
        return DD_OK;
    }
    // Exchanges the pixels and not the surfaces, so the caller's front and back pointers keep
    // their roles and nothing is copied.
    std::swap(front->memory, front->attached->memory);
    DD_present(front);
    return DD_OK;
}

// A surface that no longer exists is reported as not lost.
int DD_islost(DDSurface* surface) { return live(surface) && surface->lost ? DD_SURFACELOST : DD_OK; }

int DD_restore(DDSurface* surface) {
    if (!live(surface)) return DD_FAILED;
    if (!surface->lost) return DD_OK;
    if (!exclusive) return DD_NOEXCLUSIVE;
    if (restorefailures > 0) {
        restorefailures--;
        return DD_FAILED;
    }
    // Only the flag is cleared; the pixels are those from before the loss.
    surface->lost = false;
    // A flip chain and a mip-map chain are restored as a whole.
    if ((surface->caps & DDS_PRIMARY) && surface->attached) surface->attached->lost = false;
    // Works downwards only: restoring a smaller level does not restore the top.
    for (DDSurface* level = surface->mip; level; level = level->mip) level->lost = false;
    return DD_OK;
}

int DD_pagelock(DDSurface* surface) {
    if (!live(surface) || fails(DDCALL_PAGELOCK)) return DD_FAILED;
    surface->pagelocked = true;
    return DD_OK;
}

int DD_attach(DDSurface* surface, DDSurface* depth) {
    if (!live(surface) || !live(depth)) return DD_FAILED;
    // There is a single link per surface. On a front surface this would replace the back buffer
    // that DD_flip and DD_release reach through it, so depth belongs on the back buffer.
    surface->attached = depth;
    return DD_OK;
}

int DD_setclientmemory(DDSurface* surface, uint32_t width, uint32_t height, uint32_t pitch, const DDPixelFormat& format,
                       void* pixels) {
    // A row must hold all its pixels: a width of 100 at 16 bits needs a pitch of at least 200. The
    // pixels stay the caller's and must outlive their use here.
    if (!live(surface) || !(surface->caps & DDS_CLIENTMEMORY) || !pixels || pitch < width * format.bits / 8)
        return DD_FAILED;
    surface->width = width;
    surface->height = height;
    surface->pitch = pitch;
    surface->format = format;
    surface->client = static_cast<uint8_t*>(pixels);
    // The new pixels must look like a change to anything that compares versions.
    surface->version++;
    return DD_OK;
}

int DD_setcolourkey(DDSurface* surface, uint32_t low, uint32_t high) {
    if (!live(surface)) return DD_FAILED;
    surface->keyed = true;
    surface->keylow = low;
    surface->keyhigh = high;
    return DD_OK;
}

bool DD_colourkey(DDSurface* surface, uint32_t* low, uint32_t* high) {
    if (!live(surface) || !surface->keyed) return false;
    *low = surface->keylow;
    *high = surface->keyhigh;
    return true;
}

// Two surfaces, or mip-map chains, of the same shape: every level the same size and depth, as many levels.
static bool sameshape(const DDSurface* a, const DDSurface* b) {
    // Compares the bits per pixel but not the colour masks, so DD_copy can move pixels between two
    // 16-bit formats without converting them.
    for (; a && b; a = a->mip, b = b->mip)
        if (a->width != b->width || a->height != b->height || a->format.bits != b->format.bits) return false;
    // Both chains must end together; one with more levels is a different shape.
    return !a && !b;
}

int DD_copy(DDSurface* destination, DDSurface* source) {
    if (!live(destination) || !live(source) || fails(DDCALL_COPY)) return DD_FAILED;
    // A chain is loaded whole: the source's levels into the destination's, level by level.
    for (DDSurface *d = destination, *s = source; d && s; d = d->mip, s = s->mip)
        if (d->lost || s->lost) return DD_SURFACELOST;
    // Lost levels and differing shapes are found before the first byte moves, so a refused copy
    // leaves the destination unchanged.
    if (!sameshape(destination, source)) return DD_FAILED;
    for (DDSurface *d = destination, *s = source; d && s; d = d->mip, s = s->mip) {
        const size_t row = size_t(s->width) * s->format.bits / 8;
        touched(d);
        // Goes row by row because the two pitches may differ, and copies only the pixels' own
        // bytes.
        for (uint32_t y = 0; y < s->height; y++)
            std::memcpy(pixelsof(d) + size_t(y) * d->pitch, pixelsof(s) + size_t(y) * s->pitch, row);
    }
    return DD_OK;
}

const uint8_t* DD_pixels(DDSurface* surface, DDSurfaceDesc* desc) {
    if (!live(surface)) return nullptr;
    *desc = DDSurfaceDesc{surface->width, surface->height, surface->pitch, surface->format, surface->caps, nullptr};
    // Takes the memory as it stands, without a lock, a check for loss or a read from the core.
    return pixelsof(surface);
}

uint32_t DD_version(DDSurface* surface) {
    if (!live(surface)) return 0;
    // The palette's version is added above the low 16 bits: a third surface changed twice, with a
    // palette changed once, gives 0x310002.
    return surface->version + (surface->palette ? surface->palette->version << 16 : 0);
}

// ---- palettes ----

DDPalette* DD_createpalette(const DDPaletteEntry* entries) {
    if (fails(DDCALL_CREATEPALETTE)) return nullptr;
    auto* p = new DDPalette{};
    // Without entries the palette starts all zero.
    if (entries) std::memcpy(p->entries, entries, sizeof p->entries);
    palettes.push_back(p);
    return p;
}

void DD_releasepalette(DDPalette* palette) {
    auto at = std::find(palettes.begin(), palettes.end(), palette);
    // Null and palettes already gone from the list are ignored.
    if (at == palettes.end()) return;
    palettes.erase(at);
    // Surfaces that showed the palette fall back to having none rather than keeping a dangling
    // pointer.
    for (DDSurface* s : surfaces)
        if (s->palette == palette) s->palette = nullptr;
    delete palette;
}

int DD_setentries(DDPalette* palette, uint32_t first, uint32_t count, const DDPaletteEntry* entries) {
    // Written so that the sum cannot overflow: from entry 250, a count of 6 is accepted and 7 is
    // refused.
    if (!palette || first > 256 || count > 256 - first) return DD_FAILED;
    std::memcpy(palette->entries + first, entries, count * sizeof(DDPaletteEntry));
    // Shows up in DD_version of every surface with this palette, without visiting them.
    palette->version++;
    return DD_OK;
}

const DDPaletteEntry* DD_paletteentries(const DDPalette* palette) { return palette ? palette->entries : nullptr; }

int DD_setpalette(DDSurface* surface, DDPalette* palette) {
    if (!live(surface) || fails(DDCALL_SETPALETTE)) return DD_FAILED;
    surface->palette = palette;
    // Needed even when both palettes have the same version, as the sum in DD_version would not
    // move by itself.
    touched(surface);
    return DD_OK;
}

DDPalette* DD_palette(DDSurface* surface) { return live(surface) ? surface->palette : nullptr; }

// ---- CRT ----

void DD_outport(uint16_t port, uint8_t value) {
    // Port 0x3D4 selects a register and 0x3D5 reads or writes it. After DD_reset registers 0 to 7
    // are protected, so register 0x11 has to be written first. Indices of 32 and above are ignored
    // on writing and read as 0xFF.
    if (port == 0x3D4) crtindex = value;
    else if (port == 0x3D5 && crtindex < sizeof crt) {
        // Registers 0 to 7 are write-protected while bit 7 of register 0x11 is set.
        if (crtindex <= 7 && (crt[0x11] & 0x80)) return;
        crt[crtindex] = value;
    }
}

uint8_t DD_inport(uint16_t port) {
    if (port == 0x3D4) return crtindex;
    if (port == 0x3D5 && crtindex < sizeof crt) return crt[crtindex];
    return 0xFF;
}

uint8_t DD_crtregister(uint8_t index) { return index < sizeof crt ? crt[index] : 0xFF; }

// ---- test hooks ----

void DD_losesurfaces(uint32_t failures) {
    for (DDSurface* s : surfaces) s->lost = true;
    // That many DD_restore calls on lost surfaces fail before one succeeds.
    restorefailures = failures;
}

void DD_setexclusive(bool held) { exclusive = held; }
void DD_setbackbuffersystem(bool system) { backbuffersystem = system; }
uint32_t DD_livesurfaces() { return uint32_t(surfaces.size()); }

void DD_reset() {
    while (!surfaces.empty()) {
        // Deletes directly instead of through DD_release, since links need no mending when all
        // surfaces go; the core is not shut down on this path. The serial number keeps counting,
        // so later surfaces still get new versions.
        DDSurface* s = surfaces.back();
        surfaces.pop_back();
        delete s;
    }
    for (DDPalette* p : palettes) delete p;
    palettes.clear();
    current = DDMode{};
    exclusive = true;
    backbuffersystem = false;
    restorefailures = 0;
    for (uint32_t i = 0; i < DDCALL_COUNT; i++) failskip[i] = failcount[i] = 0;
    crtindex = 0;
    std::memset(crt, 0, sizeof crt);
    crt[9] = 0x40;  // line compare bit 9 set, one scan line per row
    crt[0x11] = 0x80;
}
