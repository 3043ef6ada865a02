/*
 * Drives a 3D device and its display surfaces for the renderer, which reaches them through the
 * d3dops table. D3D_init lists the modes, D3D_setmode builds the surfaces and the device, and from
 * then on a scene is kept open between flips, with render states sent through a cache. For the
 * texture manager, D3D_startvram reads the device's formats, D3D_loadtexturepage gives a page its
 * device surface and D3D_downloadtexturepage its pixels; D3D_drawtriangles then looks the surface
 * up by page handle. D3D_startvram has to follow D3D_setmode, which overwrites the capability
 * word.
 */
#include "render/d3dbackend.h"

#include "engine/app.h"
#include "engine/debug.h"
#include "engine/memory.h"
#include "platform/clock.h"
#include "platform/d3device.h"
#include "platform/ddisplay.h"
#include "render/d3dtextures.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/swdisplay.h"
#include "render/vram.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t MAXMODES = 64;
constexpr uint32_t TEXTUREBUDGET = 0x600000;
// Brings the depth 1 / q into the device's 0..1 range: a q of 0.0001 is depth 10000 and becomes
// 0.333.
constexpr float DEPTHSCALE = 1.0f / 30000.0f;
// How long the flip keeps trying while the surfaces stay lost.
constexpr uint32_t FLIPPATIENCE = 5000;

// The device side of one page, owned by pagerecords and freed by forgetpage.
struct PageDevice {
    DDSurface* surface;
    DDPalette* palette;
    DDSurfaceDesc desc;
    DDPixelFormat ddformat;
    PixFormat format;
};

struct DeviceFormat {
    DDPixelFormat dd;
    PixFormat format;
};

D3DModeNode modes[MAXMODES];
uint32_t modecount;
bool initialised, modeset, displaychanged, depthattached, inscene;
DDSurface *front, *target, *depth;
uint32_t width, height;
PixFormat screenformat;
// Bit 0 says the device has a palettised texture format and is set by D3D_startvram; the shape
// limits come from D3D_setmode.
uint32_t capword;
float pixelcentre;
float ufactor = 1.0f, vfactor = 1.0f, rwidth = 1.0f, rheight = 1.0f;
int32_t currentpage = -1;
const RenderStateBlock* states;
// The last value of each device state, read from the device in D3D_setmode; it stays true only
// while every change goes through setcached.
uint32_t cache[D3RS_COUNT];
int lasterror;

PageDevice* pagerecords[MAXPAGES];
DDSurface* pagetextures[MAXPAGES];
// Parallel to pixformats; the last slot is kept for the 8-bit format D3D_startvram may add.
DeviceFormat devformats[8];
uint32_t devformatcount;
PixFormat pixformats[8];
DDSurface* staging;
bool clientfailed;

D3Vertex converted[BUFFERVERTICES + 3];

float asfloat(uint32_t bits) { return std::bit_cast<float>(bits); }

// Sends a device state unless the device has it already.
void setcached(D3State state, uint32_t value) {
    if (cache[state] == value) return;
    cache[state] = value;
    D3_setrenderstate(state, value);
}

// Comparison codes of the program states: 0 never .. 7 greater or equal.
uint32_t d3compare(uint32_t value) {
    static const uint32_t map[8] = {D3CMP_NEVER, D3CMP_ALWAYS, D3CMP_EQUAL, D3CMP_NOTEQUAL,
                                    D3CMP_LESS,  D3CMP_LESSEQUAL, D3CMP_GREATER, D3CMP_GREATEREQUAL};
    return map[value & 7];
}

// Compares without regard to case; the last test fails when one name is only the start of the
// other. The casts matter because tolower must not get a negative char.
bool samename(const char* a, const char* b) {
    for (; *a && *b; a++, b++)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    return *a == *b;
}

bool validpage(TexPage* page) { return page && page->handle < MAXPAGES; }

}  // namespace

// Clearing the holder lets a second call pass without releasing twice, which D3D_closemode needs
// after a setup that stopped halfway. Only a null holder gives 0.
int releaseinterface(DDSurface** holder) {
    if (!holder) return 0;
    if (*holder) {
        DD_release(*holder);
        *holder = nullptr;
    }
    return 1;
}

const D3DModeNode* D3D_modes(uint32_t* count) {
    *count = modecount;
    return modes;
}

uint32_t D3D_capabilities() { return capword; }
float D3D_pixelcentre() { return pixelcentre; }
int D3D_lasterror() { return lasterror; }

// ---- init and modes ----

int D3D_init() {
    if (initialised && !D3D_shutdown()) return 0;
    const char* wanted = std::getenv(D3D_DEVICEVARIABLE);
    modecount = 0;
    for (uint32_t d = 0; d < D3_drivercount(); d++) {
        const D3Driver* driver = D3_driver(d);
        if (wanted && *wanted && !samename(wanted, driver->name)) continue;
        for (uint32_t i = 0; i < D3_modecount(d); i++) {
            const DDMode m = D3_mode(d, i);
            D3DModeNode* node = nullptr;
            // One node per size and depth. If driver 0 without 3D stored 640 x 480 x 16 and driver
            // 1 with 3D offers it too, driver 1 takes the node over; a later 3D driver would take
            // it again.
            for (uint32_t n = 0; n < modecount; n++)
                if (modes[n].width == m.width && modes[n].height == m.height && modes[n].bits == m.bits)
                    node = &modes[n];
            if (!node) {
                if (modecount == MAXMODES) continue;
                node = &modes[modecount++];
            } else if (!driver->has3d) {
                continue;  // only a 3D-capable driver replaces the stored one
            }
            *node = D3DModeNode{m.width, m.height, m.bits, driver->has3d, driver->depth16, d};
        }
    }
    states = devicestateblock();
    initialised = true;
    return 1;
}

int D3D_shutdown() {
    if (modeset) D3D_closemode();
    modecount = 0;
    initialised = false;
    return 1;
}

static const D3DModeNode* findmode(uint32_t w, uint32_t h, uint32_t bits) {
    for (uint32_t n = 0; n < modecount; n++)
        if (modes[n].width == w && modes[n].height == h && modes[n].bits == bits) return &modes[n];
    return nullptr;
}

int D3D_checkmode(int w, int h, int bits) {
    const D3DModeNode* node = findmode(uint32_t(w), uint32_t(h), uint32_t(bits));
    return node && node->depth16 ? 1 : 0;
}

// Also the way out of a D3D_setmode that failed partway, so parts may be absent here. The scene
// ends before its device goes, the device goes before the surfaces it draws to, and the display
// mode returns last.
int D3D_closemode() {
    if (inscene) D3_endscene();
    inscene = false;
    D3_releasedevice();
    releaseinterface(&depth);
    target = nullptr;  // released with its chain
    releaseinterface(&front);
    if (displaychanged) DD_restoredisplaymode();
    displaychanged = depthattached = modeset = false;
    return 1;
}

static D3Vertex calibrationvertex(float x, float y) { return D3Vertex{x, y, 0.5f, 2.0f, 0xFFFFFFFFu, 0, 0, 0}; }

// Three right triangles with legs of 1.5 pixels: which of pixels 0, 2 and 4 of row 0 they cover
// tells where the device puts the pixel centre.
static void calibrate() {
    DD_colorfill(target, 0, 0, width, height, 0);
    DD_colorfill(depth, 0, 0, width, height, 0xFFFF);
    setcached(D3RS_ALPHATEST, 0);
    setcached(D3RS_ANTIALIAS, 0);
    setcached(D3RS_TEXHANDLE, 0);
    setcached(D3RS_SHADE, D3SHADE_GOURAUD);
    setcached(D3RS_ZFUNC, D3CMP_ALWAYS);
    D3_settexture(nullptr);
    D3Vertex v[9];
    // The long edges are x + y = 0.5, 3.5 and 6.5. A device sampling pixel 0 at (0, 0) hits the
    // first triangle; one sampling at (0.5, 0.5) misses it, as 1 is above 0.5, but hits the second
    // at pixel 2, where 2.5 + 0.5 is below 3.5.
    const float corners[3][2] = {{-0.5f, -0.5f}, {2.0f, 0.0f}, {4.5f, 0.5f}};
    for (int i = 0; i < 3; i++) {
        const float x = corners[i][0], y = corners[i][1];
        v[3 * i] = calibrationvertex(x, y);
        v[3 * i + 1] = calibrationvertex(x + 1.5f, y);
        v[3 * i + 2] = calibrationvertex(x, y + 1.5f);
    }
    D3_drawprimitive(D3FVF_TLVERTEX, v, 9, D3DRAW_NOCLIP);
    // The scene is closed so that the drawing is complete before the lock; a new one is opened at
    // the end for the caller.
    D3_endscene();
    pixelcentre = 0.0f;
    DDSurfaceDesc desc;
    if (DD_lock(target, &desc) == DD_OK) {
        uint16_t row[6];
        const PixFormat f{desc.format.bits, PIXF_DIRECT, 0, 0, 0, desc.format.red, desc.format.green, desc.format.blue,
                          desc.format.alpha, -1};
        if (desc.width >= 6 && PIX_convertrow(desc.pixels, &f, row, &pixformat565, 6)) {
            // Pixel 0 is asked first because a device sampling at whole coordinates may also light
            // pixel 2, as the second triangle's corner lies exactly on (2, 0). The result is later
            // subtracted from x and y of each drawn vertex.
            if (row[0]) pixelcentre = 0.5f;
            else if (row[2]) pixelcentre = 0.0f;
            else if (row[4]) pixelcentre = -0.5f;
        }
        DD_unlock(target);
    }
    D3_beginscene();
}

int D3D_setmode(const RenderMode* mode) {
    if (!mode) return 0;
    if (!initialised && !D3D_init()) return 0;
    if (modeset) D3D_closemode();
    const D3DModeNode* node = findmode(mode->width, mode->height, mode->depth);
    if (!node) return 0;
    // From here on each failure goes through D3D_closemode, which releases what was made and
    // restores the display.
    if (DD_setdisplaymode(node->width, node->height, node->bits, false) != DD_OK) return D3D_closemode(), 0;
    displaychanged = true;
    int result = DD_FAILED;
    front = DD_createprimary(DDS_3DDEVICE | DDS_VIDEOMEMORY, &result);
    if (!front) front = DD_createprimary(DDS_3DDEVICE, &result);
    if (!front) return D3D_closemode(), 0;
    target = DD_attached(front);
    DDSurfaceDesc desc;
    if (!target || DD_describe(target, &desc) != DD_OK) return D3D_closemode(), 0;
    width = desc.width;
    height = desc.height;
    screenformat = PixFormat{desc.format.bits, PIXF_DIRECT, 0, 0, 0, desc.format.red, desc.format.green,
                             desc.format.blue, desc.format.alpha, -1};
    if (!node->depth16) return D3D_closemode(), 0;
    const DDPixelFormat depthformat{16, 0, 0, 0, 0, false, true};
    // The depth surface lies where the driver works: in video memory for 3D hardware, in system
    // memory for a driver without it.
    depth = DD_createsurface(width, height, depthformat,
                             DDS_DEPTH | (node->has3d ? DDS_VIDEOMEMORY : DDS_SYSTEMMEMORY), &result);
    if (!depth || DD_attach(target, depth) != DD_OK) return D3D_closemode(), 0;
    depthattached = true;
    if (D3_createdevice(target, D3DEVICE_HARDWARE) != DD_OK && D3_createdevice(target, D3DEVICE_RGB) != DD_OK &&
        D3_createdevice(target, D3DEVICE_RAMP) != DD_OK)
        return D3D_closemode(), 0;
    capword = D3_texturecaps() & (D3CAPS_POW2 | D3CAPS_SQUARE);
    if (D3_setviewport(0, 0, width, height) != DD_OK) return D3D_closemode(), 0;
    // A new device starts with states of its own. Without reading them first, setcached could hold
    // back a value that only the former device had.
    for (uint32_t s = 0; s < D3RS_COUNT; s++) D3_getrenderstate(D3State(s), &cache[s]);
    setcached(D3RS_CULL, D3CULL_NONE);
    setcached(D3RS_ALPHABLEND, 1);
    setcached(D3RS_ALPHAFUNC, D3CMP_GREATER);
    setcached(D3RS_ALPHAREF, 60);
    setcached(D3RS_TEXMAG, D3FILTER_LINEAR);
    setcached(D3RS_TEXMIN, D3FILTER_LINEAR);
    setcached(D3RS_SUBPIXEL, 1);
    setcached(D3RS_WRAPU, 0);
    setcached(D3RS_WRAPV, 0);
    setcached(D3RS_COLORKEY, 1);
    setcached(D3RS_SRCBLEND, D3BLEND_SRCALPHA);
    setcached(D3RS_DESTBLEND, D3BLEND_INVSRCALPHA);
    setcached(D3RS_TEXBLEND, D3TBLEND_MODULATE);
    setcached(D3RS_ALPHATEST, 1);
    setcached(D3RS_ANTIALIAS, 0);
    setcached(D3RS_TEXADDRESS, D3ADDRESS_WRAP);
    setcached(D3RS_TEXHANDLE, 0);
    setcached(D3RS_SHADE, D3SHADE_GOURAUD);
    D3_beginscene();
    inscene = true;
    calibrate();
    // Set last, so clearing, flipping and drawing do nothing while the mode is incomplete.
    modeset = true;
    return 1;
}

// ---- states ----

void D3D_setstate(uint32_t state, uint32_t value) {
    switch (state) {
    case RS_ANTIALIAS: setcached(D3RS_ANTIALIAS, 0); break;
    case RS_ALPHATEST:
        // Code 1 means always pass, which is the same as no test; the comparison function is then
        // left as it was.
        setcached(D3RS_ALPHATEST, value != 1);
        if (value != 1) setcached(D3RS_ALPHAFUNC, d3compare(value));
        break;
    case RS_ALPHAREF: setcached(D3RS_ALPHAREF, value * 65536u); break;
    case RS_PERSPECTIVE: setcached(D3RS_PERSPECTIVE, value != 0); break;
    case RS_TEXTURE:
        currentpage = int32_t(value);
        if (currentpage != -1) {
            uint32_t w = 0, h = 0;
            if (value < MAXPAGES && texturepagesize(uint16_t(value), &w, &h) && w && h) {
                rwidth = 1.0f / float(w);
                rheight = 1.0f / float(h);
                usetexturepage(uint16_t(value));
            }
        }
        break;
    case RS_USCALE: ufactor = asfloat(value); break;
    case RS_VSCALE: vfactor = asfloat(value); break;
    case RS_DITHER: setcached(D3RS_DITHER, value != 0); break;
    case RS_CULL: setcached(D3RS_CULL, value == 1 ? D3CULL_CW : value == 2 ? D3CULL_CCW : D3CULL_NONE); break;
    case RS_DEPTHBIAS: setcached(D3RS_ZBIAS, value); break;
    case RS_DEPTHWRITE: setcached(D3RS_ZWRITE, value != 0); break;
    case RS_DEPTHCOMPARE: setcached(D3RS_ZFUNC, d3compare(value)); break;
    // Colour operation, stages, addressing, filter and mip bias are read from the state block at
    // each draw instead.
    default: break;
    }
}

// ---- frames ----

int D3D_colorfill(uint32_t colour) {
    lasterror = DD_colorfill(target, 0, 0, width, height, colour);
    return lasterror == DD_OK ? 1 : 0;
}

void D3D_clear(uint32_t colour, uint32_t flags) {
    if (!modeset) return;
    if (flags & CLEAR_DEPTH) DD_colorfill(depth, 0, 0, width, height, 0xFFFF);
    if (flags & CLEAR_COLOUR) {
        uint32_t pixel = 0;
        PIX_convertrow(&colour, &pixformat32, &pixel, &screenformat, 1);
        D3D_colorfill(pixel);
    }
}

// The scene is closed for the flip and reopened after it, also when the flip was given up. Lost
// surfaces are retried every 100 ms, so about 50 times before FLIPPATIENCE runs out; a busy
// surface only yields the time slice, and any other error ends the loop.
void D3D_flip() {
    if (!modeset) return;
    if (inscene) D3_endscene();
    const uint32_t start = PLAT_millis();
    for (;;) {
        const int result = DD_flip(front);
        if (result == DD_OK) break;
        if (result == DD_SURFACELOST) PLAT_sleep(100);
        else if (result == DD_SURFACEBUSY || result == DD_WASSTILLDRAWING) PLAT_sleep(0);
        else break;
        if (AppState.load() == APPSTATE_INACTIVE) break;
        if (PLAT_elapsed(PLAT_millis(), start) >= FLIPPATIENCE) {
            format_message("D3D_flip - SURFACES STILL LOST\n");
            break;
        }
        // Restoring gives back the memory but not its contents, so the texture pages are flushed
        // as well.
        if (result == DD_SURFACELOST) {
            DD_restore(front);
            DD_restore(depth);
            flushtextures();
        }
    }
    // Stays false when the scene cannot open, so no later call ends a scene that never began.
    inscene = D3_beginscene() == DD_OK;
}

void D3D_drawtriangles(RenderVertex* vertices, uint32_t triangles) {
    if (!modeset || !vertices || triangles == 0 || !states) return;
    const float uscale = ufactor * rwidth, vscale = vfactor * rheight;
    // Cut to whole triangles that fit the buffer; those beyond are not drawn.
    const uint32_t count = std::min<uint32_t>(3 * triangles, uint32_t(std::size(converted)) / 3 * 3);
    for (uint32_t i = 0; i < count; i++) {
        const RenderVertex& r = vertices[i];
        const float z = r.q != 0.0f ? 1.0f / r.q : 0.0f;
        // With factor 1 on a page 256 wide, u = 64 becomes 0.25. q is passed on as the reciprocal
        // depth the device needs for perspective.
        converted[i] = D3Vertex{r.x - pixelcentre, r.y - pixelcentre, z * DEPTHSCALE, r.q, r.colour, 0xFF000000u,
                                r.u * uscale, r.v * vscale};
    }
    DDSurface* texture = nullptr;
    // The table is read only after the page manager has accepted the page; otherwise the triangles
    // are drawn without a texture.
    if (currentpage >= 0 && currentpage < int32_t(MAXPAGES) && usetexturepage(uint16_t(currentpage)))
        texture = pagetextures[currentpage];
    // Counts faces in the stencil buffer: one pass adds for faces of one winding, the other
    // subtracts for the opposite one, so a pixel covered equally by both ends where it began.
    if (states->values[RS_COLOUROP] == 7) {
        D3_settexture(nullptr);
        setcached(D3RS_STENCILPASS, D3STENCIL_INCR);
        setcached(D3RS_CULL, D3CULL_CCW);
        D3_drawprimitive(D3FVF_TLVERTEX, converted, count, D3DRAW_NOCLIP);
        setcached(D3RS_STENCILPASS, D3STENCIL_DECR);
        setcached(D3RS_CULL, D3CULL_CW);
        D3_drawprimitive(D3FVF_TLVERTEX, converted, count, D3DRAW_NOCLIP);
        setcached(D3RS_STENCILPASS, D3STENCIL_KEEP);
        return;
    }
    if (states->values[RS_STAGES] >= 2) return;
    static const uint32_t address[3] = {D3ADDRESS_CLAMP, D3ADDRESS_WRAP, D3ADDRESS_MIRROR};
    D3_settexturestage(0, D3TS_ADDRESSU, address[std::min<uint32_t>(states->values[RS_ADDRESSU], 2)]);
    D3_settexturestage(0, D3TS_ADDRESSV, address[std::min<uint32_t>(states->values[RS_ADDRESSV], 2)]);
    const uint32_t filter = states->values[RS_FILTER] == 0 ? D3FILTER_NEAREST : D3FILTER_LINEAR;
    D3_settexturestage(0, D3TS_MAGFILTER, filter);
    D3_settexturestage(0, D3TS_MINFILTER, filter);
    D3_settexturestage(0, D3TS_MIPBIAS, states->values[RS_LODBIAS]);
    D3_settexturestage(0, D3TS_TEXCOORD, 0);
    D3_settexture(texture);
    D3_drawprimitive(D3FVF_TLVERTEX, converted, count, D3DRAW_NOCLIP);
}

// ---- the screen ----

bool D3D_lockfront(PixImage* image, PixFormat* format) {
    DDSurfaceDesc desc;
    if (!modeset || DD_lock(front, &desc) != DD_OK) return false;
    const uint32_t bytes = desc.format.bits / 8;
    // The locked memory is trusted only when its format and pitch fit the surface.
    if ((bytes != 2 && bytes != 4) || desc.format.palettised || !desc.pixels || desc.width != width ||
        desc.height != height || desc.pitch < desc.width * bytes) {
        DD_unlock(front);
        return false;
    }
    *format = PixFormat{desc.format.bits, PIXF_DIRECT, 0, 0, 0, desc.format.red, desc.format.green, desc.format.blue,
                        desc.format.alpha, -1};
    *image = PixImage{desc.width, desc.height, desc.pitch, format, desc.pixels};
    return true;
}

void D3D_unlockfront() { DD_unlock(front); }

int D3D_screenshot(const char* filename) {
    PixImage image;
    PixFormat format;
    if (!D3D_lockfront(&image, &format)) return 0;
    const bool written = writescreenshot(&image, filename);
    D3D_unlockfront();
    return written ? 1 : 0;
}

// ---- the texture manager's side ----

int D3D_startvram() {
    devformatcount = 0;
    capword &= ~1u;
    // Stops one short of the table's end to leave room for the format added below.
    for (uint32_t i = 0; i < D3_textureformatcount() && devformatcount < std::size(devformats) - 1; i++) {
        const DDPixelFormat f = D3_textureformat(i);
        PixFormat p;
        if (f.palettised) {
            p = pixformat8;
            capword |= 1;
        } else {
            p = PixFormat{f.bits, PIXF_DIRECT, 0, 0, 0, f.red, f.green, f.blue, f.alpha, -1};
        }
        devformats[devformatcount++] = DeviceFormat{f, p};
    }
    // Without palettised textures the 8-bit format is still offered; D3D_loadtexturepage then
    // gives such pages a 1555 surface.
    if (!(capword & 1)) devformats[devformatcount++] = DeviceFormat{DDPixelFormat{8, 0, 0, 0, 0, true, false}, pixformat8};
    for (uint32_t i = 0; i < devformatcount; i++) pixformats[i] = devformats[i].format;
    int result = DD_FAILED;
    // Serves as a window only: D3D_downloadtexturepage points it at each page's memory and size.
    // If it cannot be made, pages go through a temporary surface.
    staging = DD_createsurface(256, 256, devformats[0].dd, DDS_SYSTEMMEMORY | DDS_TEXTURE | DDS_CLIENTMEMORY, &result);
    clientfailed = false;
    setpageshape(capword & D3CAPS_SQUARE, capword & D3CAPS_POW2);
    return 1;
}

void D3D_stopvram() {
    releaseinterface(&staging);
    devformatcount = 0;
}

const PixFormat* D3D_textureformats(uint32_t* count) {
    *count = devformatcount;
    return pixformats;
}

uint32_t D3D_texturememory() { return D3_availablevidmem(); }

static const DeviceFormat* formatnode(const PixFormat* format) {
    for (uint32_t i = 0; i < devformatcount; i++)
        if (PIX_sameformat(&devformats[i].format, format)) return &devformats[i];
    return nullptr;
}

// Expects a handle below MAXPAGES. Clearing both tables keeps later draws and downloads from using
// the released surface.
static void forgetpage(uint16_t handle) {
    PageDevice* record = pagerecords[handle];
    if (record) {
        DD_release(record->surface);
        DD_releasepalette(record->palette);
        MEM_free(0, record);
    }
    pagerecords[handle] = nullptr;
    pagetextures[handle] = nullptr;
}

// Unused entries are zero, so the output is a full table of 256 even for a missing or short
// palette. 0x00FF8000 becomes red 255, green 128, blue 0.
static void pagepaletteentries(const TexPage* page, DDPaletteEntry* out, uint32_t* count) {
    const PaletteDesc* palette = PIX_getpalette(page->format.paletteid);
    *count = palette ? std::min<uint32_t>(palette->count, 256) : 0;
    std::memset(out, 0, 256 * sizeof(DDPaletteEntry));
    const auto* entries = palette ? static_cast<const uint32_t*>(palette->entries) : nullptr;
    for (uint32_t i = 0; i < *count; i++)
        out[i] = DDPaletteEntry{uint8_t(entries[i] >> 16), uint8_t(entries[i] >> 8), uint8_t(entries[i]), 0x41};
}

// The levels of the page's device texture: its mip levels, or 1.
static uint32_t pagelevels(const TexPage* page) { return (page->flags & PAGE_MIPMAPS) && page->levels > 1 ? page->levels : 1; }

// Makes the device surface only; the pixels follow in D3D_downloadtexturepage. A surface the
// handle still had is released first, so a reload does not leak it.
int D3D_loadtexturepage(TexPage* page) {
    if (!validpage(page)) return 0;  // the tables hold MAXPAGES handles
    forgetpage(page->handle);
    auto* record = static_cast<PageDevice*>(MEM_alloc(0, sizeof(PageDevice)));
    if (!record) return 0;
    *record = PageDevice{};
    const bool palettised = capword & 1;
    const DeviceFormat* node = nullptr;
    if (!palettised && (page->format.flags & PIXF_INDEXED)) {
        node = formatnode(&pixformat1555);
        // From now on the pixels are converted on their way to the device, and palette updates are
        // ignored for this page.
        page->flags |= PAGE_INDEXED16;
    } else {
        node = formatnode(&page->format);
    }
    // Stored before the surface is made, so that forgetpage can free the record on every failure
    // below.
    pagerecords[page->handle] = record;
    int result = DD_FAILED;
    if (node)
        record->surface = DD_createmipchain(page->width, page->height, node->dd, DDS_TEXTURE | DDS_VIDEOMEMORY,
                                            pagelevels(page), &result);
    if (!record->surface) {
        forgetpage(page->handle);
        return 0;
    }
    record->ddformat = node->dd;
    record->format = node->format;
    if (palettised && page->format.bits < 16 && (page->format.flags & PIXF_KEYED))
        DD_setcolourkey(record->surface, page->format.colourkey, page->format.colourkey);
    if (palettised && (page->format.flags & PIXF_INDEXED)) {
        DDPaletteEntry entries[256];
        uint32_t count = 0;
        pagepaletteentries(page, entries, &count);
        record->palette = DD_createpalette(entries);
        if (!record->palette || DD_setpalette(record->surface, record->palette) != DD_OK) {
            forgetpage(page->handle);
            return 0;
        }
    }
    DD_describe(record->surface, &record->desc);
    pagetextures[page->handle] = record->surface;
    page->device = record;
    return 1;
}

void D3D_releasetexturepage(TexPage* page) {
    if (!validpage(page)) return;
    forgetpage(page->handle);
    page->device = nullptr;
}

// The page through a temporary system-memory surface, or a chain of the same shape for a page with
// mip levels (each level's rows from the memory copy, where the levels lie one after another, and
// the page palette set on both chains' levels); a fill with 0 when none can be had.
static void sendthroughcopy(TexPage* page, PageDevice* record) {
    const uint32_t levels = pagelevels(page);
    int result = DD_FAILED;
    DDSurface* temporary = DD_createmipchain(page->width, page->height, record->ddformat,
                                             DDS_SYSTEMMEMORY | DDS_TEXTURE, levels, &result);
    if (!temporary) {
        for (DDSurface* level = record->surface; level; level = DD_nextlevel(level)) {
            DDSurfaceDesc desc;
            if (DD_describe(level, &desc) == DD_OK) DD_colorfill(level, 0, 0, desc.width, desc.height, 0);
        }
        return;
    }
    const uint8_t* memory = page->memory;
    const uint8_t* end = page->memory + page->memorysize;
    DDSurface* device = record->surface;
    for (DDSurface* level = temporary; level && device; level = DD_nextlevel(level), device = DD_nextlevel(device)) {
        DDSurfaceDesc desc;
        if (DD_lock(level, &desc) != DD_OK) break;
        // Rows are rounded up to whole bytes: 5 pixels of 4 bits take 20 bits, so 3 bytes.
        const uint32_t pitch = (desc.width * page->format.bits + 7) / 8;
        if (memory + size_t(pitch) * desc.height > end) {  // the memory copy holds fewer levels than the chain
            DD_unlock(level);
            break;
        }
        // D3D_loadtexturepage set the palette on the top surface only.
        if (levels > 1 && record->palette) {
            DD_setpalette(level, record->palette);
            DD_setpalette(device, record->palette);
        }
        const PixImage source{desc.width, desc.height, pitch, &page->format, const_cast<uint8_t*>(memory)};
        if (page->flags & PAGE_INDEXED16) {
            const PixImage destination{desc.width, desc.height, desc.pitch, &pixformat1555, desc.pixels};
            PIX_convert(&source, &destination);
        } else {
            for (uint32_t y = 0; y < desc.height; y++)
                std::memcpy(static_cast<uint8_t*>(desc.pixels) + size_t(y) * desc.pitch, memory + size_t(y) * pitch, pitch);
        }
        DD_unlock(level);
        // A 64 x 64 level of 8 bits is 4096 bytes long, and the 32 x 32 level starts right after
        // it.
        memory += size_t(pitch) * desc.height;
    }
    if (DD_copy(record->surface, temporary) == DD_SURFACELOST) {
        DD_restore(record->surface);
        page->flags |= PAGE_DIRTY;
    }
    DD_release(temporary);
}

// Sends the whole page whatever the last two arguments hold: straight from its memory where that
// works, else through sendthroughcopy. Without an earlier D3D_loadtexturepage it does nothing.
void D3D_downloadtexturepage(TexPage* page, uint32_t, uint32_t) {
    if (!validpage(page) || !pagerecords[page->handle] || !page->memory) return;
    PageDevice* record = pagerecords[page->handle];
    // The client-memory path sends one level only.
    if (!clientfailed && !(page->flags & PAGE_INDEXED16) && pagelevels(page) == 1) {
        const uint32_t pitch = page->width * (page->format.bits / 8);
        // The surface is only pointed at the page's memory, so the one copy is the transfer to the
        // device. A refusal here falls through for this call alone, while a failed copy ends the
        // path for all pages until D3D_startvram runs again.
        if (staging && DD_setclientmemory(staging, page->width, page->height, pitch, record->ddformat, page->memory) ==
                           DD_OK) {
            const int result = DD_copy(record->surface, staging);
            if (result == DD_OK) return;
            clientfailed = true;  // the client-memory path is not tried again
            if (result == DD_SURFACELOST) {
                DD_restore(record->surface);
                page->flags |= PAGE_DIRTY;
                return;
            }
        }
    }
    sendthroughcopy(page, record);
}

// Changes the colours without sending pixels, as the surface holds indices into the record's
// palette. A page turned into 16 bits has its colours in the pixels and is left alone.
void D3D_downloadpagepalette(TexPage* page) {
    if (!validpage(page) || !pagerecords[page->handle] || (page->flags & PAGE_INDEXED16)) return;
    PageDevice* record = pagerecords[page->handle];
    if (!record->palette) return;
    DDPaletteEntry entries[256];
    uint32_t count = 0;
    pagepaletteentries(page, entries, &count);
    DD_setentries(record->palette, 0, count, entries);
}

// ---- the table ----

static int opentextures() { return inittextures(TEXTUREBUDGET); }
static void screenshot(const char* filename) { D3D_screenshot(filename); }

// The order has to match the members of RenderOps, because the initialiser is positional.
const RenderOps d3dops = {
    D3D_init,      D3D_shutdown,  opentextures, killtextures, D3D_checkmode,   D3D_setmode,
    D3D_closemode, D3D_setstate,  D3D_clear,    D3D_flip,     screenshot,      D3D_drawtriangles,
};
