/*
 * Keeps the state of one 3D device and replays it into the rasterizer core at each draw. The
 * setters only record values; D3_drawprimitive binds the texture, sends the states, converts the
 * vertices and draws, in that order, because the states depend on what the binding found. Textures
 * live in equal slots of the core's memory, reused by least recent use and refreshed when the
 * surface's version moves. The device must be created on an open core before the state, scene and
 * draw calls succeed.
 */
#include "platform/d3device.h"

#include "platform/rasterizer.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace {

// The vertex as the core reads it. The members lie at byte offsets 0, 4, 8, 12, 16, 20 and 24, and
// applystates passes these offsets as plain numbers, so a change here needs the same change there.
struct CoreVertex {
    float x, y, q;
    uint32_t argb;
    float s, t, z;
};
static_assert(sizeof(CoreVertex) == 28);

// One 256 x 256 16-bit texture's room in the core's texture memory, with all its mip levels.
uint32_t slotbytes() {
    // A square chain from side 256 (2 to the 8th) down to 1, in a 16-bit format. bindtexture
    // accepts no longer side and coreformat yields no wider format, so one slot size serves every
    // texture.
    const RastTexInfo chain{0, 8, 0, RAST_FMT_RGB565, nullptr};
    return RAST_texmemrequired(RAST_BOTH, &chain);
}

// One cached texture. The owner is only compared with other pointers, and a null owner marks a
// free slot. A slot not yet used has a use time of 0 and so is taken before any filled one.
struct Slot {
    DDSurface* owner;
    uint32_t version;
    uint64_t used;
    RastTexInfo info;
    uint32_t width, height;
    bool palettised;
};

// Everything that ends with the device; assigning a fresh value clears the states, the slots and
// the counters together.
struct Device {
    DDSurface* target;
    uint32_t states[D3RS_COUNT];
    uint32_t stage[D3TS_COUNT];
    DDSurface* texture;
    bool inscene;
    uint32_t changes;
    uint32_t increments, decrements;
    std::vector<Slot> slots;
    uint64_t clock;
    DDSurface* paletteowner;
    uint32_t paletteversion;
    std::vector<CoreVertex> vertices;
    std::vector<uint8_t> staging;
    uint32_t slotbytes;  // each slot's room in the core's texture memory
    bool mipmapped;      // the bound texture has mip levels in the core
};

const D3Driver standarddrivers[2] = {
    {"Primary Display", {}, true, true, true},
    {"Tolvar 3D", {0x54, 0x4F, 0x4C, 0x56, 0x41, 0x52, 0x33, 0x44, 1}, false, true, true},
};
// Working copies that the test hooks alter; defaults puts the standard ones back.
D3Driver drivers[2] = {standarddrivers[0], standarddrivers[1]};
bool nopalettised;
uint32_t texturecaps;
// One bit per device type: a mask of 5 refuses types 0 and 2.
uint32_t failtypes;
Device device;
bool created;

// The palettised format must stay first, since D3_textureformat hides it by moving every index up
// by one.
const DDPixelFormat formats[] = {
    {8, 0, 0, 0, 0, true, false},
    {16, 0xF800, 0x7E0, 0x1F, 0, false, false},
    {16, 0x7C00, 0x3E0, 0x1F, 0x8000, false, false},
    {16, 0xF00, 0xF0, 0xF, 0xF000, false, false},
    {32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, false, false},
};

void defaults() {
    drivers[0] = standarddrivers[0];
    drivers[1] = standarddrivers[1];
    nopalettised = false;
    texturecaps = 0;
    failtypes = 0;
}

uint32_t compare(uint32_t d3) {
    // Indexed by the D3CMP_ numbers, which start at 1; the unused 0 and anything above 8 let every
    // pixel pass.
    static const uint32_t map[9] = {RAST_CMP_ALWAYS, RAST_CMP_NEVER, RAST_CMP_LESS, RAST_CMP_EQUAL, RAST_CMP_LEQUAL,
                                    RAST_CMP_GREATER, RAST_CMP_NOTEQUAL, RAST_CMP_GEQUAL, RAST_CMP_ALWAYS};
    return d3 < 9 ? map[d3] : RAST_CMP_ALWAYS;
}

uint32_t blend(uint32_t d3) {
    switch (d3) {
    case D3BLEND_ZERO: return RAST_BLEND_ZERO;
    case D3BLEND_SRCALPHA: return RAST_BLEND_SRCALPHA;
    case D3BLEND_INVSRCALPHA: return RAST_BLEND_ONEMINUSSRCALPHA;
    // Factors without a case of their own count as one.
    default: return RAST_BLEND_ONE;
    }
}

// Rounds down: 256 has 23 leading zero bits, so the result is 8. Zero gives 0 instead of wrapping.
uint32_t log2of(uint32_t n) { return n ? 31u - uint32_t(std::countl_zero(n)) : 0; }

// The core's format of a surface format; 8-8-8-8 goes up as 4-4-4-4.
uint32_t coreformat(const DDPixelFormat& f) {
    if (f.palettised) return RAST_FMT_P8;
    if (f.bits == 32) return RAST_FMT_ARGB4444;
    // The 16-bit formats are told apart by their alpha mask alone.
    if (f.alpha == 0x8000) return RAST_FMT_ARGB1555;
    if (f.alpha == 0xF000) return RAST_FMT_ARGB4444;
    return RAST_FMT_RGB565;
}

// The palette into the core's table; the colour-keyed index clear.
void sendpalette(DDSurface* surface) {
    const DDPalette* palette = DD_palette(surface);
    const DDPaletteEntry* entries = DD_paletteentries(palette);
    uint32_t table[256] = {};
    uint32_t low = 1, high = 0;
    // The key applies only while the colour key state is on and the surface has one; its range
    // includes both ends.
    const bool keyed = device.states[D3RS_COLORKEY] && DD_colourkey(surface, &low, &high);
    for (uint32_t i = 0; i < 256; i++) {
        const DDPaletteEntry e = entries ? entries[i] : DDPaletteEntry{};
        const uint32_t alpha = keyed && i >= low && i <= high ? 0 : 0xFF;
        // An opaque entry with red 0x10, green 0x20 and blue 0x30 becomes 0xFF102030. Without a
        // palette the entries are black.
        table[i] = alpha << 24 | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
    }
    RAST_downloadtable(RAST_TABLE_PALETTE, table, 0, 255);
}

// One level's pixels in the core's layout (16-bit formats as they are, 8-8-8-8 down to 4-4-4-4).
const uint8_t* corelevel(const uint8_t* pixels, const DDSurfaceDesc& desc, uint32_t outbytes) {
    // The buffer is shared by all levels and textures, so the returned pointer holds only until
    // the next call.
    device.staging.resize(size_t(desc.width) * desc.height * outbytes);
    for (uint32_t y = 0; y < desc.height; y++) {
        const uint8_t* row = pixels + size_t(y) * desc.pitch;
        uint8_t* out = device.staging.data() + size_t(y) * desc.width * outbytes;
        if (desc.format.bits == 32) {
            for (uint32_t x = 0; x < desc.width; x++) {
                uint32_t p;
                std::memcpy(&p, row + 4 * x, 4);
                // Keeps the top four bits of each channel: 0x80FF4020 becomes 0x8F42.
                const uint16_t q = uint16_t((p >> 16 & 0xF000) | (p >> 12 & 0xF00) | (p >> 8 & 0xF0) | (p >> 4 & 0xF));
                std::memcpy(out + 2 * x, &q, 2);
            }
        } else {
            // Copies the pixels without the padding that the pitch may add, so the rows lie close
            // together in the result.
            std::memcpy(out, row, size_t(desc.width) * outbytes);
        }
    }
    return device.staging.data();
}

// Places the texture in a slot of the core's memory (uploading it, with every mip level it has, when
// it changed) and sources unit 0 from it.
bool bindtexture(DDSurface* surface) {
    DDSurfaceDesc desc;
    const uint8_t* pixels = DD_pixels(surface, &desc);
    // Both sides must be powers of two up to 256, the longer at most 8 times the shorter: 256 x 32
    // passes, 256 x 16 does not. A released surface has no pixels here. On refusal the caller
    // draws with the vertex colours alone.
    if (!pixels || desc.width > 256 || desc.height > 256 || !std::has_single_bit(desc.width) ||
        !std::has_single_bit(desc.height) || std::max(desc.width, desc.height) > 8 * std::min(desc.width, desc.height))
        return false;
    // Covers the pixels, the smaller levels and the palette's entries, so one comparison notices a
    // change of any of them.
    const uint32_t version = DD_version(surface);
    Slot* slot = nullptr;
    for (Slot& s : device.slots)
        if (s.owner == surface) slot = &s;
    if (!slot) {
        // Takes the slot with the oldest use. Clearing its owner makes the test below upload the
        // new texture, whatever version the slot held.
        slot = &device.slots[0];
        for (Slot& s : device.slots)
            if (s.used < slot->used) slot = &s;
        slot->owner = nullptr;
    }
    // The slot's index fixes its address, so the slots must not be reordered or resized while the
    // device lives.
    const uint32_t start = uint32_t(slot - device.slots.data()) * device.slotbytes;
    if (slot->owner != surface || slot->version != version) {
        const uint32_t format = coreformat(desc.format);
        const int32_t largeexp = int32_t(log2of(std::max(desc.width, desc.height)));
        // Positive for wide textures and negative for tall ones: 256 x 64 gives 2, 64 x 256 gives
        // -2.
        const int32_t aspect = int32_t(log2of(desc.width)) - int32_t(log2of(desc.height));
        const uint32_t outbytes = format == RAST_FMT_P8 ? 1 : 2;
        // The chain's levels halve (the display makes them so); the core keeps them while the
        // shorter side lasts.
        int32_t smallexp = largeexp;
        DDSurfaceDesc leveldesc = desc;
        const uint8_t* levelpixels = pixels;
        for (DDSurface* level = surface;;) {
            RAST_downloadlevelpartial(0, start, smallexp, largeexp, aspect, format, RAST_BOTH,
                                      corelevel(levelpixels, leveldesc, outbytes), 0, int32_t(leveldesc.height) - 1);
            level = DD_nextlevel(level);
            // For 256 x 64 the aspect is 2, so the last level kept has exponent 2, which is 4 x 1.
            // The final test also fetches the next level's pixels and description, which the next
            // pass uploads.
            if (!level || smallexp - 1 < std::abs(aspect) || !(levelpixels = DD_pixels(level, &leveldesc))) break;
            smallexp--;
        }
        slot->info = RastTexInfo{smallexp, largeexp, aspect, format, nullptr};
        slot->owner = surface;
        slot->version = version;
        slot->width = desc.width;
        slot->height = desc.height;
        slot->palettised = format == RAST_FMT_P8;
        // Makes the palette go up again along with the new pixels.
        if (device.paletteowner == surface) device.paletteowner = nullptr;
    }
    slot->used = ++device.clock;
    // One palette table serves all slots, so drawing with two palettised textures in turn sends a
    // palette at each switch.
    if (slot->palettised && (device.paletteowner != surface || device.paletteversion != version)) {
        sendpalette(surface);
        device.paletteowner = surface;
        device.paletteversion = version;
    }
    RAST_texsource(0, start, RAST_BOTH, &slot->info);
    // applystates reads this, so it must run after the binding.
    device.mipmapped = slot->info.smallexp < slot->info.largeexp;
    return true;
}

// Every state of the device into the core before a draw.
void applystates(bool textured) {
    const uint32_t* s = device.states;
    RAST_coordinatespace(0);
    // The offsets are those of CoreVertex.
    RAST_vertexlayout(RAST_PARAM_XY, 0, 1);
    RAST_vertexlayout(RAST_PARAM_Q, 8, 1);
    RAST_vertexlayout(RAST_PARAM_ARGB, 12, 1);
    RAST_vertexlayout(RAST_PARAM_ST0, 16, 1);
    RAST_vertexlayout(RAST_PARAM_ST1, 0, 0);
    RAST_vertexlayout(RAST_PARAM_Z, 24, 1);
    // The device's depth surface compares the vertices' z, as a 16-bit z buffer does.
    RAST_depthbuffermode(RAST_DEPTH_Z);
    RAST_texcombine(0, RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, 0, 0);
    if (textured) {
        // The texture is scaled by the vertex colour, and likewise for alpha; the texture blend
        // state has no part in the choice.
        RAST_colorcombine(RAST_FUNC_SCALE_OTHER, RAST_FACTOR_LOCAL, RAST_LOCAL_VERTEX, RAST_OTHER_TEXTURE, 0);
        RAST_alphacombine(RAST_FUNC_SCALE_OTHER, RAST_FACTOR_LOCAL, RAST_LOCAL_VERTEX, RAST_OTHER_TEXTURE, 0);
    } else {
        RAST_colorcombine(RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, RAST_LOCAL_VERTEX, RAST_OTHER_CONSTANT, 0);
        RAST_alphacombine(RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, RAST_LOCAL_VERTEX, RAST_OTHER_TEXTURE, 0);
    }
    if (s[D3RS_ALPHABLEND])
        RAST_blendfunction(blend(s[D3RS_SRCBLEND]), blend(s[D3RS_DESTBLEND]), RAST_BLEND_ONE, RAST_BLEND_ZERO);
    else
        RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
    // A disabled test is sent as one that always passes.
    RAST_alphatestfunction(s[D3RS_ALPHATEST] ? compare(s[D3RS_ALPHAFUNC]) : RAST_CMP_ALWAYS);
    // The reference is 16.16 fixed point: 0x00800000 gives 128, and larger values stop at 255.
    RAST_alphatestreference(std::min<uint32_t>(s[D3RS_ALPHAREF] >> 16, 255));
    RAST_depthfunction(compare(s[D3RS_ZFUNC]));
    RAST_depthmask(s[D3RS_ZWRITE] ? 1 : 0);
    RAST_depthbias(int32_t(s[D3RS_ZBIAS]));
    RAST_colormask(1, 0);
    RAST_chromakeymode(0);
    RAST_fogmode(RAST_FOG_OFF);
    RAST_dithermode(s[D3RS_DITHER] ? RAST_DITHER_4X4 : RAST_DITHER_OFF);
    const uint32_t* t = device.stage;
    RAST_texfiltermode(0, t[D3TS_MINFILTER] == D3FILTER_LINEAR ? RAST_BILINEAR : RAST_POINT,
                       t[D3TS_MAGFILTER] == D3FILTER_LINEAR ? RAST_BILINEAR : RAST_POINT);
    RAST_texclampmode(0, t[D3TS_ADDRESSU] == D3ADDRESS_CLAMP ? RAST_CLAMP : RAST_WRAP,
                      t[D3TS_ADDRESSV] == D3ADDRESS_CLAMP ? RAST_CLAMP : RAST_WRAP);
    float bias;
    // The stage value carries the bits of a float, so they are copied rather than converted:
    // 0xBF000000 is -0.5.
    std::memcpy(&bias, &t[D3TS_MIPBIAS], 4);
    RAST_texlodbias(0, bias);
    // Point and linear mip filters both become nearest-level sampling; a texture with a single
    // level turns mip mapping off.
    RAST_texmipmapmode(0, textured && device.mipmapped && t[D3TS_MIPFILTER] != D3MIP_NONE ? RAST_MIPMAP_NEAREST : RAST_MIPMAP_OFF, 0);
}

}  // namespace

uint32_t D3_drivercount() { return 2; }
const D3Driver* D3_driver(uint32_t index) { return index < 2 ? &drivers[index] : nullptr; }
uint32_t D3_modecount(uint32_t driver) { return driver < 2 ? DD_modecount() : 0; }
DDMode D3_mode(uint32_t driver, uint32_t index) { return driver < 2 ? DD_mode(index) : DDMode{}; }

uint32_t D3_textureformatcount() { return nopalettised ? 4 : 5; }
DDPixelFormat D3_textureformat(uint32_t index) {
    // With the palettised format hidden, index 0 is 5-6-5 and index 4 falls past the table, which
    // gives an empty format.
    if (nopalettised) index++;
    return index < std::size(formats) ? formats[index] : DDPixelFormat{};
}
uint32_t D3_texturecaps() { return texturecaps; }

uint32_t D3_availablevidmem() {
    uint32_t bytes = 0;
    RAST_get(RAST_FACT_TEXMEMORY, 4, &bytes);
    return bytes;
}

int D3_createdevice(DDSurface* target, int type) {
    DDSurfaceDesc desc;
    // The range of the type is tested before the shift that uses it. The checks all come before
    // the old device is replaced, so a refused call leaves it as it was.
    if (type < 0 || type > 2 || (failtypes & (1u << type)) || DD_describe(target, &desc) != DD_OK ||
        !(desc.caps & DDS_3DDEVICE) || !RAST_isopen())
        return DD_FAILED;
    // Also sets the state change and stencil counts back to zero.
    device = Device{};
    device.target = target;
    device.states[D3RS_CULL] = D3CULL_CCW;
    device.states[D3RS_ZFUNC] = D3CMP_LESSEQUAL;
    device.states[D3RS_ZWRITE] = 1;
    device.states[D3RS_SRCBLEND] = D3BLEND_ONE;
    device.states[D3RS_DESTBLEND] = D3BLEND_ZERO;
    device.states[D3RS_ALPHAFUNC] = D3CMP_ALWAYS;
    device.states[D3RS_TEXMAG] = device.states[D3RS_TEXMIN] = D3FILTER_NEAREST;
    device.states[D3RS_TEXADDRESS] = D3ADDRESS_WRAP;
    device.states[D3RS_SHADE] = D3SHADE_GOURAUD;
    device.states[D3RS_STENCILPASS] = D3STENCIL_KEEP;
    device.states[D3RS_TEXBLEND] = D3TBLEND_MODULATE;
    device.stage[D3TS_ADDRESSU] = device.stage[D3TS_ADDRESSV] = D3ADDRESS_WRAP;
    device.stage[D3TS_MAGFILTER] = device.stage[D3TS_MINFILTER] = D3FILTER_NEAREST;
    device.stage[D3TS_MIPFILTER] = D3MIP_NONE;
    device.slotbytes = slotbytes();
    // At least one slot, because bindtexture takes the first without asking whether there is one.
    device.slots.assign(std::max<uint32_t>(1, D3_availablevidmem() / device.slotbytes), Slot{});
    created = true;
    return DD_OK;
}

void D3_releasedevice() {
    device = Device{};
    created = false;
}

bool D3_hasdevice() { return created; }
int D3_setviewport(uint32_t, uint32_t, uint32_t width, uint32_t height) {
    // The rectangle is checked for being empty but not kept.
    return created && width && height ? DD_OK : DD_FAILED;
}

int D3_getrenderstate(D3State state, uint32_t* value) {
    if (!created || state >= D3RS_COUNT) return DD_FAILED;
    *value = device.states[state];
    return DD_OK;
}

int D3_setrenderstate(D3State state, uint32_t value) {
    if (!created || state >= D3RS_COUNT) return DD_FAILED;
    device.states[state] = value;
    // Every accepted call counts, even one that sets the value already there; texture stage
    // changes do not.
    device.changes++;
    return DD_OK;
}

int D3_settexturestage(uint32_t stage, D3Stage state, uint32_t value) {
    if (!created || stage != 0 || state >= D3TS_COUNT) return DD_FAILED;
    device.stage[state] = value;
    return DD_OK;
}

int D3_settexture(DDSurface* texture) {
    if (!created) return DD_FAILED;
    // Only the pointer is kept. The surface is looked up again at each draw, so one released in
    // the meantime draws untextured.
    device.texture = texture;
    return DD_OK;
}

int D3_beginscene() {
    // Scenes do not nest: a second begin without an end fails.
    if (!created || device.inscene) return DD_FAILED;
    device.inscene = true;
    return DD_OK;
}

int D3_endscene() {
    if (!created || !device.inscene) return DD_FAILED;
    device.inscene = false;
    return DD_OK;
}

int D3_drawprimitive(uint32_t fvf, const D3Vertex* vertices, uint32_t count, uint32_t) {
    // Whole triangles only; a count of 0 passes this test.
    if (!created || fvf != D3FVF_TLVERTEX || !vertices || count % 3 != 0) return DD_FAILED;
    const uint32_t pass = device.states[D3RS_STENCILPASS];
    // These passes draw nothing: 12 vertices add 4 to the matching count.
    if (pass == D3STENCIL_INCR || pass == D3STENCIL_DECR) {
        (pass == D3STENCIL_INCR ? device.increments : device.decrements) += count / 3;
        return DD_OK;
    }
    bool textured = device.texture && bindtexture(device.texture);
    float su = 0, sv = 0;
    if (textured) {
        DDSurfaceDesc desc;
        DD_describe(device.texture, &desc);
        // Coordinates are scaled so that the longer side spans 256 units: 128 x 64 gives 256
        // across and 128 down.
        const float scale = 256.0f / float(std::max(desc.width, desc.height));
        su = float(desc.width) * scale;
        sv = float(desc.height) * scale;
    } else {
        RAST_texsource(0, 0, RAST_BOTH, nullptr);
    }
    applystates(textured);
    device.vertices.resize(count);
    for (uint32_t i = 0; i < count; i++) {
        const D3Vertex& v = vertices[i];
        // The coordinates go up already multiplied by rhw, which is also sent as q. With u 0.5, a
        // width of 256 units and rhw 0.25, s is 32, and dividing by q gives back 128.
        device.vertices[i] = CoreVertex{v.x, v.y, v.rhw, v.diffuse, v.u * su * v.rhw, v.v * sv * v.rhw, v.z};
    }
    RAST_drawarraycontiguous(RAST_TRIANGLES, count, device.vertices.data(), sizeof(CoreVertex));
    return DD_OK;
}

// ---- test hooks ----

void D3_reset() {
    D3_releasedevice();
    defaults();
}

void D3_setdriver(uint32_t index, bool has3d, bool depth16) {
    if (index >= 2) return;
    drivers[index].has3d = has3d;
    drivers[index].depth16 = depth16;
}

void D3_setnopalettised(bool none) { nopalettised = none; }
void D3_setcaps(uint32_t caps) { texturecaps = caps; }

uint32_t D3_takestatechanges() {
    // Reading the count also clears it, so each call covers the time since the one before.
    const uint32_t n = device.changes;
    device.changes = 0;
    return n;
}

void D3_stencilcounts(uint32_t* increments, uint32_t* decrements) {
    *increments = device.increments;
    *decrements = device.decrements;
}

void D3_failcreate(uint32_t typemask) { failtypes = typemask; }
