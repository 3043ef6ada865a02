// The rasterizer's board, output, state setters, clears, frame-buffer access and swap.
#include "platform/rasterizer.h"
#include "platform/rasterizer_state.h"
#include "platform/rastblit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <emmintrin.h>

// Keeps the rasterizer's whole state in one global, written by the setters here and read when a
// draw call runs. RAST_init must come first, then RAST_open, which sizes the colour and depth
// buffers; draws, clears and swaps return at once while no output is open. A contiguous draw is
// checked, offered to the reuse code, then to the blit, and only then goes to the general triangle
// path. The order array says which colour buffer is front, back or waiting, so a swap moves
// indices and no pixels.
RastState rast;
RastRows rast_rows = {0, INT32_MAX};

namespace {

// The values are positional and must follow the field order of RastFacts.
constexpr RastFacts STANDARD = {1, 4u << 20, 1, 2, 4u << 20, 8, RAST_FOGENTRIES, 0, 0xFFFF};
constexpr uint32_t MAXTEXMEMORY = 16u << 20;  // a test hook's unit memory is capped here

// The board for the next start: RAST_setfact edits this copy, and RAST_init copies it to
// rast.facts, so a running board doesn't change under its user.
RastFacts facts = STANDARD;

struct Resolution {
    uint32_t code;
    int32_t width, height;
};
constexpr Resolution RESOLUTIONS[] = {
    {RAST_RES_640x480, 640, 480}, {RAST_RES_800x600, 800, 600},
    {RAST_RES_1024x768, 1024, 768}, {RAST_RES_1600x1200, 1600, 1200}};

// The vertex parameters in the layout table's order, with their sizes.
struct Param {
    uint32_t code, size;
};
// Entry i describes rast.layout[i], so the order matters: the draw calls test layout[0] for the
// position. The sizes serve the stride check.
constexpr Param PARAMS[6] = {{RAST_PARAM_XY, 8},  {RAST_PARAM_Q, 4},   {RAST_PARAM_ARGB, 4},
                             {RAST_PARAM_ST0, 8}, {RAST_PARAM_ST1, 8}, {RAST_PARAM_Z, 4}};

void defaultstates() {
    for (RastLayoutEntry& entry : rast.layout) entry = {false, 0};
    rast.colourcombine = {RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, RAST_LOCAL_VERTEX, RAST_OTHER_VERTEX, 0};
    rast.alphacombine = rast.colourcombine;
    rast.constant = 0xFFFFFFFF;
    rast.chromaon = 0;
    rast.chromakey = 0;
    rast.alphafunction = RAST_CMP_ALWAYS;
    rast.alpharef = 0;
    rast.depthmode = RAST_DEPTH_OFF;
    rast.depthfunction = RAST_CMP_LESS;
    // Depth writes start on although the depth mode starts off, so a clear fills the depth buffer
    // from the first frame.
    rast.depthmask = 1;
    rast.depthbias = 0;
    rast.fogmode = RAST_FOG_OFF;
    rast.fogcolour = 0;
    std::memset(rast.fogtable, 0, sizeof rast.fogtable);
    rast.blendsource = RAST_BLEND_ONE;
    rast.blenddest = RAST_BLEND_ZERO;
    rast.dither = RAST_DITHER_4X4;
    rast.colourmask = 1;
    rast.gamma[0] = rast.gamma[1] = rast.gamma[2] = 1.0f;
    rast.coordinatespace = 0;
    std::memset(rast.palette, 0, sizeof rast.palette);
    rast.paletteopaque = false;
    // Advanced, not reset, so that the zeroed palette gets a version different from the one before
    // it.
    rast.paletteversion++;
    for (RastUnit& unit : rast.units) {
        unit.hassource = false;
        unit.start = 0;
        unit.evenodd = RAST_BOTH;
        unit.info = {0, 0, 0, RAST_FMT_RGB565, nullptr};
        unit.sclamp = unit.tclamp = RAST_WRAP;
        unit.minfilter = unit.magfilter = RAST_POINT;
        unit.mipmode = RAST_MIPMAP_OFF;
        unit.mipblend = 0;
        unit.lodbias = 0.0f;
        unit.detailbias = 0;
        unit.detailscale = 0;
        unit.detailmax = 0.0f;
        unit.rgbfunction = unit.alphafunction = RAST_FUNC_LOCAL;
        unit.rgbfactor = unit.alphafactor = RAST_FACTOR_ZERO;
        unit.rgbinvert = unit.alphainvert = 0;
    }
}

// order[1] is the back buffer. The pointer is only good until the next swap or close, so fetch it
// anew for each use.
uint16_t* drawnbuffer() { return rast.colour[rast.order[1]].data(); }

// The buffer a region call names, or null.
uint16_t* regionbuffer(uint32_t buffer) {
    // The number is unsigned, so one comparison leaves just 0 and 1; the third buffer of a triple
    // set can't be reached from here.
    if (!rast.open || buffer > RAST_BUFFER_BACK) return nullptr;
    return rast.colour[rast.order[buffer == RAST_BUFFER_FRONT ? 0 : 1]].data();
}

// The part of a region inside the buffer: first column and row of the source, and the cut sizes.
struct Cut {
    // x and y are the position in the colour buffer; sx and sy are the columns and rows to skip in
    // the caller's memory, above zero only when the region starts left of or above the buffer.
    int32_t x, y, sx, sy, w, h;
};
// Intersects the region with the buffer. With x = -10 and width 100 on a 640-pixel row, columns 0
// to 89 remain: x = 0, sx = 10, w = 90. On false the cut is left unwritten, and the callers treat
// that as a success with nothing to copy.
bool cutregion(int32_t x, int32_t y, int32_t width, int32_t height, Cut* cut) {
    if (width <= 0 || height <= 0) return false;
    int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    // Added in 64 bits, since x + width can pass the 32-bit range for a region far to the right.
    int64_t x1 = std::min<int64_t>(int64_t(x) + width, rast.width);
    int64_t y1 = std::min<int64_t>(int64_t(y) + height, rast.height);
    if (x0 >= x1 || y0 >= y1) return false;
    *cut = {int32_t(x0), int32_t(y0), int32_t(x0 - x), int32_t(y0 - y), int32_t(x1 - x0), int32_t(y1 - y0)};
    return true;
}

}  // namespace

// ---- start and board ----

void RAST_setfact(uint32_t code, uint32_t value) {
    switch (code) {
    case RAST_FACT_BOARDS: facts.boards = value; break;
    case RAST_FACT_FBMEMORY: facts.fbmemory = value; break;
    case RAST_FACT_FRAMEBUFFERS: facts.framebuffers = value; break;
    case RAST_FACT_TEXUNITS: facts.texunits = value; break;
    case RAST_FACT_TEXMEMORY: facts.texmemory = value; break;
    case RAST_FACT_ALIGNMENT: facts.alignment = value; break;
    case RAST_FACT_FOGENTRIES: facts.fogentries = value; break;
    // Sets only the upper end of the W range; the lower end keeps its standard value.
    case RAST_FACT_WRANGE: facts.wmax = value; break;
    default: break;
    }
}

void RAST_resetfacts() { facts = STANDARD; }

// Starts from a full shutdown, so a second call closes an open output and clears the texture
// memories as well as the states.
void RAST_init() {
    RAST_shutdown();
    rast.facts = facts;
    // An alignment that is not a power of two between 1 and 4096 would misplace levels: use 8.
    uint32_t align = rast.facts.alignment;
    // A power of two shares no bit with the number below it: 16 & 15 is 0 and stays, 12 & 11 is 8
    // and is replaced. Only the running copy is corrected.
    if (align == 0 || align > 4096 || (align & (align - 1)) != 0) rast.facts.alignment = 8;
    uint32_t units = std::min<uint32_t>(rast.facts.texunits, 2);
    // The caps limit the memory allocated; rast.facts, and so RAST_get, keeps the numbers that
    // were set.
    uint32_t bytes = std::min(rast.facts.texmemory, MAXTEXMEMORY);
    for (uint32_t i = 0; i < 2; i++) rast.units[i].memory.assign(i < units ? bytes : 0, 0);
    rast_forgetdecoded();
    defaultstates();
    rast.initialised = true;
}

void RAST_shutdown() {
    // Passing the current context always matches, so this closes whatever is open and does nothing
    // otherwise.
    RAST_close(rast.context);
    rast_reuseforget();
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    for (RastUnit& unit : rast.units) std::vector<uint8_t>().swap(unit.memory);
    rast_forgetdecoded();
    rast.initialised = false;
}

uint32_t RAST_get(uint32_t code, uint32_t size, void* out) {
    // Before RAST_init and after RAST_shutdown the answers come from the facts for the next start,
    // so the board can be queried without starting it.
    const RastFacts& f = rast.initialised ? rast.facts : facts;
    uint32_t value;
    switch (code) {
    case RAST_FACT_BOARDS: value = f.boards; break;
    case RAST_FACT_FBMEMORY: value = f.fbmemory; break;
    case RAST_FACT_FRAMEBUFFERS: value = f.framebuffers; break;
    case RAST_FACT_TEXUNITS: value = f.texunits; break;
    case RAST_FACT_TEXMEMORY: value = f.texmemory; break;
    case RAST_FACT_ALIGNMENT: value = f.alignment; break;
    case RAST_FACT_FOGENTRIES: value = f.fogentries; break;
    case RAST_FACT_WRANGE: {
        if (size < 8 || !out) return 0;
        uint32_t range[2] = {f.wmin, f.wmax};
        std::memcpy(out, range, 8);
        return 8;
    }
    default: return 0;
    }
    if (size < 4 || !out) return 0;
    std::memcpy(out, &value, 4);
    return 4;
}

void RAST_select(uint32_t) {}

// ---- output ----

uint32_t RAST_open(uint32_t resolution, uint32_t, uint32_t, uint32_t origin, uint32_t colourbuffers,
                   uint32_t auxbuffers) {
    if (!rast.initialised || rast.open) return 0;
    const Resolution* found = nullptr;
    for (const Resolution& r : RESOLUTIONS)
        if (r.code == resolution) found = &r;
    if (!found || origin != 0 || colourbuffers < 2 || colourbuffers > 3 || auxbuffers != 1) return 0;
    // Two bytes for each 565 pixel.
    uint64_t screen = uint64_t(found->width) * uint64_t(found->height) * 2;
    // The extra one is the depth buffer, also 16 bits a pixel. With 4 MiB in one frame buffer,
    // 800x600 with three colour buffers needs 3,840,000 bytes and fits; 1024x768 with two needs
    // 4,718,592 and is refused.
    if (screen * (colourbuffers + 1) > uint64_t(rast.facts.fbmemory) * rast.facts.framebuffers) return 0;
    rast.width = found->width;
    rast.height = found->height;
    rast.buffercount = colourbuffers;
    size_t pixels = size_t(found->width) * size_t(found->height);
    for (uint32_t i = 0; i < 3; i++) rast.colour[i].assign(i < colourbuffers ? pixels : 0, 0);
    rast.depth.assign(pixels, 0);
    rast_reuseforget();
    // Slot 0 is the front, slot 1 the back, slot 2 the one waiting. With two buffers slot 2 is not
    // used by the swap.
    rast.order[0] = 0;
    rast.order[1] = 1;
    rast.order[2] = colourbuffers == 3 ? 2 : 0;
    rast.open = true;
    static uint32_t contexts = 0;
    // Skips 0 when the counter wraps, because 0 means failure to the caller. The counter outlives
    // a close, so an old context doesn't match a newly opened output.
    rast.context = ++contexts ? contexts : ++contexts;
    return rast.context;
}

void RAST_close(uint32_t context) {
    if (!rast.open || context != rast.context) return;
    // These two calls run while the buffers still exist; keep them ahead of the lines that free
    // the memory.
    rast_reuseforget();
    rast_stopbands();
    for (std::vector<uint16_t>& buffer : rast.colour) std::vector<uint16_t>().swap(buffer);
    std::vector<uint16_t>().swap(rast.depth);
    rast.open = false;
    rast.context = 0;
    rast.width = rast.height = 0;
}

bool RAST_isopen() { return rast.open; }
uint32_t RAST_width() { return uint32_t(rast.width); }
uint32_t RAST_height() { return uint32_t(rast.height); }
void RAST_coordinatespace(uint32_t space) { rast.coordinatespace = space; }

// Only stored: RAST_swap hands the sink the buffer's pixels without applying it.
void RAST_gamma(float red, float green, float blue) {
    rast.gamma[0] = red;
    rast.gamma[1] = green;
    rast.gamma[2] = blue;
}

void RAST_getgamma(float rgb[3]) {
    for (int i = 0; i < 3; i++) rgb[i] = rast.gamma[i];
}

// ---- vertices and drawing ----

void RAST_vertexlayout(uint32_t param, uint32_t offset, uint32_t on) {
    // An unknown parameter changes nothing. The offset is not checked here, because the stride is
    // only known at the draw.
    for (int i = 0; i < 6; i++)
        if (PARAMS[i].code == param) rast.layout[i] = {on != 0, offset};
}

static bool drawing = true;
void RAST_setdrawing(bool on) {
    // The barrier comes first in each function here that flips this switch or touches pixels
    // outside a draw; keep it before the change or access.
    rast_reusebarrier();
    drawing = on;
}
bool RAST_drawing() { return drawing; }

void RAST_drawarray(uint32_t mode, uint32_t count, const void* const* pointers) {
    if (!rast.open || mode != RAST_TRIANGLES || !pointers || !rast.layout[0].on || !drawing) return;
    // Draws through pointers skip both rast_reusedraw and the blit, so the reuse code is told of
    // them separately.
    rast_reusepointers();
    rast_preparedraw();
    rast_drawtriangles(pointers, nullptr, 0, count);
}

void RAST_drawarraycontiguous(uint32_t mode, uint32_t count, const void* vertices, uint32_t stride) {
    if (!rast.open || mode != RAST_TRIANGLES || !vertices || !rast.layout[0].on) return;
    // Each enabled parameter must end within the record: 8 bytes at offset 20 need a stride of at
    // least 28. The sum is 64-bit, as an offset near 2^32 would otherwise wrap and pass.
    for (int i = 0; i < 6; i++)
        if (rast.layout[i].on && uint64_t(rast.layout[i].offset) + PARAMS[i].size > stride) return;
    if (!drawing) return;
    const uint8_t* base = static_cast<const uint8_t*>(vertices);
    // True means the reuse code has dealt with the call, so drawing it here too would draw it
    // twice.
    if (rast_reusedraw(base, count, stride)) return;
    rast_drawcontiguous(base, count, stride);
}

// Checks nothing and doesn't ask the reuse code; the caller must have done the tests of
// RAST_drawarraycontiguous.
void rast_drawcontiguous(const uint8_t* vertices, uint32_t count, uint32_t stride) {
    // The blit takes the whole call or draws nothing, so after false the general path can start at
    // the first triangle.
    if (rast_blit(vertices, count, stride)) return;  // screen-aligned triangles, to the same bytes
    rast_preparedraw();
    rast_drawtriangles(nullptr, vertices, stride, count);
}

// ---- combine ----

void RAST_colorcombine(uint32_t function, uint32_t factor, uint32_t local, uint32_t other, uint32_t invert) {
    rast.colourcombine = {function, factor, local, other, invert};
}

void RAST_alphacombine(uint32_t function, uint32_t factor, uint32_t local, uint32_t other, uint32_t invert) {
    rast.alphacombine = {function, factor, local, other, invert};
}

void RAST_texcombine(uint32_t unit, uint32_t rgbfunction, uint32_t rgbfactor, uint32_t alphafunction,
                     uint32_t alphafactor, uint32_t rgbinvert, uint32_t alphainvert) {
    if (unit > 1) return;
    RastUnit& u = rast.units[unit];
    u.rgbfunction = rgbfunction;
    u.rgbfactor = rgbfactor;
    u.alphafunction = alphafunction;
    u.alphafactor = alphafactor;
    u.rgbinvert = rgbinvert;
    u.alphainvert = alphainvert;
}

void RAST_constantcolor(uint32_t argb) { rast.constant = argb; }

// ---- pixel pipeline ----

void RAST_chromakeymode(uint32_t on) { rast.chromaon = on; }
void RAST_chromakeyvalue(uint32_t argb) { rast.chromakey = argb; }
void RAST_alphatestfunction(uint32_t compare) { rast.alphafunction = compare; }
// Keeps the low eight bits: 0x180 becomes 0x80.
void RAST_alphatestreference(uint32_t value) { rast.alpharef = value & 0xFF; }
void RAST_depthbuffermode(uint32_t mode) { rast.depthmode = mode; }
void RAST_depthfunction(uint32_t compare) { rast.depthfunction = compare; }
void RAST_depthmask(uint32_t on) { rast.depthmask = on != 0; }
void RAST_depthbias(int32_t level) { rast.depthbias = level; }
void RAST_fogmode(uint32_t mode) { rast.fogmode = mode; }
void RAST_fogcolor(uint32_t argb) { rast.fogcolour = argb; }

void RAST_fogtable(const uint8_t* table) {
    // Copies 64 bytes whatever the fog entry fact says; a null table keeps the old one.
    if (table) std::memcpy(rast.fogtable, table, RAST_FOGENTRIES);
}

// The alpha factors are ignored, since a 565 buffer has no alpha to blend.
void RAST_blendfunction(uint32_t rgbsource, uint32_t rgbdest, uint32_t, uint32_t) {
    rast.blendsource = rgbsource;
    rast.blenddest = rgbdest;
}

void RAST_dithermode(uint32_t mode) { rast.dither = mode; }
void RAST_colormask(uint32_t rgb, uint32_t) { rast.colourmask = rgb != 0; }

float RAST_fogindextow(uint32_t i) {
    // Four entries to each doubling of W: entry 7 is 1.75 × 2 = 3.5, and the last, 63, is 1.75 ×
    // 2^15 = 57344.
    return std::ldexp(1.0f + float(i & 3) / 4.0f, int(i >> 2));
}

void RAST_foggenerateexp2(uint8_t* table, float density) {
    if (!table) return;
    for (uint32_t i = 0; i < RAST_FOGENTRIES; i++) {
        // With density 0.001, entry 40 has W = 1024, so d = 1.024, f is about 165.6 and the entry
        // is 166.
        double d = double(density) * double(RAST_fogindextow(i));
        double f = 255.0 * (1.0 - std::exp(-(d * d)));
        // Negated because every ordered comparison with NaN is false. Without this line std::min
        // would return 255, full fog, where the table now gets 0.
        if (!(f >= 0.0)) f = 0.0;  // NaN density
        table[i] = uint8_t(std::min(255.0, std::floor(f + 0.5)));
    }
}

// ---- frame buffer ----

// count 16-bit words of one value, eight at a time.
static void fill16(uint16_t* at, size_t count, uint16_t value) {
    const __m128i eight = _mm_set1_epi16(int16_t(value));
    size_t i = 0;
    // Unaligned stores, so any start address will do; the loop below writes the up to seven words
    // left over.
    for (; i + 8 <= count; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(at + i), eight);
    for (; i < count; i++) at[i] = value;
}

void RAST_clear(uint32_t argb, uint32_t, uint32_t depth) {
    if (!rast.open || !drawing) return;
    rast_reusebarrier();
    size_t pixels = size_t(rast.width) * size_t(rast.height);
    if (rast.colourmask) {
        // Keeps the top 5, 6 and 5 bits of each channel, without dithering: 0xFFFF8040 becomes
        // 0xFC08.
        uint16_t c = uint16_t(((argb >> 8) & 0xF800) | ((argb >> 5) & 0x07E0) | ((argb >> 3) & 0x001F));
        fill16(drawnbuffer(), pixels, c);
    }
    // Clamped, because cutting to 16 bits would turn 0x10000 into 0, the other end of the range.
    if (rast.depthmask) fill16(rast.depth.data(), pixels, uint16_t(std::min<uint32_t>(depth, 0xFFFF)));
    // Called even when the depth mask is off, with a flag saying whether the depth was really
    // written.
    rast_reusecleared(rast.depthmask != 0, uint16_t(std::min<uint32_t>(depth, 0xFFFF)));
}

static RastSink sink;
void RAST_setsink(RastSink to) { sink = to; }

// Three buffers rotate, {0, 1, 2} to {1, 2, 0}; two change places. The new back buffer still holds
// an older frame until it is cleared or drawn over.
void RAST_swap(uint32_t) {
    if (!rast.open) return;
    rast_reusebarrier();
    uint32_t front = rast.order[0];
    rast.order[0] = rast.order[1];
    if (rast.buffercount == 3) {
        rast.order[1] = rast.order[2];
        rast.order[2] = front;
    } else {
        rast.order[1] = front;
    }
    // Runs after the rotation, so slot 0 is the finished frame. The sink gets the live buffer, not
    // a copy, and must copy what it wants to keep.
    if (sink) sink(rast.colour[rast.order[0]].data(), uint32_t(rast.width), uint32_t(rast.height));
}

bool RAST_readregion(uint32_t buffer, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t stride,
                     void* dst) {
    rast_reusebarrier();
    const uint16_t* source = regionbuffer(buffer);
    if (!source || !dst) return false;
    Cut cut;
    if (!cutregion(x, y, width, height, &cut)) return true;
    uint8_t* out = static_cast<uint8_t*>(dst);
    // The caller's offsets are in bytes and the buffer's in pixels, hence the doubled sx and w.
    // The stride is taken as given, so dst must have room for the whole uncut region.
    for (int32_t row = 0; row < cut.h; row++)
        std::memcpy(out + size_t(cut.sy + row) * stride + size_t(cut.sx) * 2,
                    source + size_t(cut.y + row) * size_t(rast.width) + size_t(cut.x), size_t(cut.w) * 2);
    return true;
}

// The mirror of RAST_readregion. It ignores the colour mask and the drawing switch, so it writes
// pixels even while triangles and clears don't.
bool RAST_writeregion(uint32_t buffer, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t stride,
                      const void* src) {
    rast_reusebarrier();
    uint16_t* target = regionbuffer(buffer);
    if (!target || !src) return false;
    Cut cut;
    if (!cutregion(x, y, width, height, &cut)) return true;
    const uint8_t* in = static_cast<const uint8_t*>(src);
    for (int32_t row = 0; row < cut.h; row++)
        std::memcpy(target + size_t(cut.y + row) * size_t(rast.width) + size_t(cut.x),
                    in + size_t(cut.sy + row) * stride + size_t(cut.sx) * 2, size_t(cut.w) * 2);
    return true;
}

uint16_t RAST_depthat(int32_t x, int32_t y) {
    // The bounds come first, so a point outside returns 0 without a barrier.
    if (!rast.open || x < 0 || y < 0 || x >= rast.width || y >= rast.height) return 0;
    rast_reusebarrier();
    return rast.depth[size_t(y) * size_t(rast.width) + size_t(x)];
}
