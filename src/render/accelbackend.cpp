/*
 * Drives a rasterizer through a table of entry points and offers the result to the renderer as the
 * slots of glideops. GLIDE_load must fill the table before GLIDE_init, which reads the board's
 * facts and allocates the fog table; GLIDE_openwindow then opens an output and sends the base
 * state. Render states go out as they arrive, some of them remembered in file-level variables, and
 * the texture states only select a page, which GLIDE_drawtriangles makes resident again just
 * before it draws. How a page lies in the two texture units decides the unit mode, and that mode
 * decides whether vertices are drawn as they are or copied with a second set of coordinates.
 */
#include "render/accelbackend.h"

#include "engine/memory.h"
#include "platform/present.h"
#include "platform/rasterizer.h"
#include "platform/window.h"
#include "render/acceltextures.h"
#include "render/kernels.h"
#include "render/rendermode.h"
#include "render/vram.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

// Whole triangles: the queue's largest batch fits in one piece.
enum : uint32_t { EXPANDVERTICES = 294, EXPANDEDBYTES = 40 };
static_assert(EXPANDVERTICES % 3 == 0 && EXPANDVERTICES >= BUFFERVERTICES);

// NOPRESET equals none of the presets, so a cache holding it lets the next preset through
// whichever one it is.
enum : uint32_t { NOPRESET = 0xFFFFFFFFu, PRESET_VERTEX = 0, PRESET_TEXTURE = 1, PRESET_ALPHABLEND = 2 };

struct Resolution {
    uint32_t code;
    uint16_t width, height;
};
// The only sizes GLIDE_openwindow accepts; any other width and height pair makes it fail before
// the current output is touched.
static const Resolution resolutions[] = {
    {RAST_RES_640x480, 640, 480},
    {RAST_RES_800x600, 800, 600},
    {RAST_RES_1024x768, 1024, 768},
    {RAST_RES_1600x1200, 1600, 1200},
};

// Detail texturing.
constexpr int32_t DETAILBIAS = 4, DETAILSCALE = 5;
constexpr float DETAILMAX = 1.0f, DETAILCOORDSCALE = 7.0f;

// A cached setting: known after it was sent once.
struct Cached {
    // While false, value means nothing and the next changed() reports a difference, even for 0.
    bool known;
    uint32_t value;
};

static GlideEntries entries;
// failnextload stays in force for each GLIDE_load until GLIDE_failload(false) clears it.
static bool loaded, failnextload;
static bool initialised;
// The open output, or 0 when there is none.
static uint32_t context;
static GlideBoard board;
static uint64_t fbbytes;  // frame-buffer memory of one buffer in bytes
static const RenderStateBlock* states;
static uint8_t* fogbytes;
static uint32_t fogbytessize;
static uint32_t fogmode, fogcolour;
static float fogstart, fogend, fogdensity;
// The scales come from the size of the selected page, the multipliers from RS_USCALE and
// RS_VSCALE; they are multiplied together only at draw time, so either may change first.
static float uscale = 1.0f, vscale = 1.0f, umultiplier = 1.0f, vmultiplier = 1.0f;
// How the units share the page: 1 is unit 0 alone, 2 is unit 1 passed through unit 0, 4 and 5 are
// mip levels split between both. Detail drawing asks for mode 3 directly and never stores it here.
static uint32_t unitmode = 1;
static int32_t selected = -1;
static uint32_t selectedstage;
// Mirrors the depth mask last sent, so that GLIDE_clear can switch it off for a moment and restore
// it.
static bool depthwrites;
static Cached colourcombine, alphacombine, blend, alphafunction, alphareference, constantcolour, chromamode;
static bool filterunit0;
static uint32_t palette[256];
// Counts the palette downloads and the resets that lose the rasterizer's table.
static uint32_t paletteserial = 1;
static uint8_t expanded[EXPANDVERTICES * EXPANDEDBYTES];
static const void* pointers[EXPANDVERTICES];
static FieldObjects fieldset;

// ---- the entry table ----

int GLIDE_load() {
    if (failnextload) {
        entries = GlideEntries{};
        loaded = false;
        return 0;
    }
    // The entries are filled by position, so this list must keep the order of the members of
    // GlideEntries.
    entries = GlideEntries{
        RAST_init,           RAST_shutdown,        RAST_get,
        RAST_select,         RAST_open,            RAST_close,
        RAST_coordinatespace, RAST_vertexlayout,   RAST_depthbuffermode,
        RAST_gamma,          RAST_texcombine,      RAST_colorcombine,
        RAST_alphacombine,   RAST_blendfunction,   RAST_constantcolor,
        RAST_alphatestfunction, RAST_alphatestreference, RAST_chromakeymode,
        RAST_chromakeyvalue, RAST_texfiltermode,   RAST_texclampmode,
        RAST_texlodbias,     RAST_texmipmapmode,   RAST_texdetailcontrol,
        RAST_texsource,      RAST_texmemrequired,  RAST_downloadlevelpartial,
        RAST_downloadtable,  RAST_dithermode,      RAST_depthbias,
        RAST_depthmask,      RAST_depthfunction,   RAST_colormask,
        RAST_fogmode,        RAST_fogcolor,        RAST_fogtable,
        RAST_fogindextow,    RAST_foggenerateexp2, RAST_clear,
        RAST_swap,           RAST_drawarray,       RAST_drawarraycontiguous,
        RAST_setsink,
    };
    loaded = true;
    return 1;
}

// Hands out the live table, so an entry changed through this pointer is used by later calls until
// GLIDE_load fills the table again.
GlideEntries* GLIDE_entries() { return &entries; }
void GLIDE_failload(bool fail) { failnextload = fail; }
const GlideBoard* GLIDE_board() { return &board; }

void GLIDE_texturestate(int32_t* handle, float* u, float* v, uint32_t* mode) {
    if (handle) *handle = selected;
    if (u) *u = uscale;
    if (v) *v = vscale;
    if (mode) *mode = unitmode;
}

// The struct is copied but what its pointers name is not: the extra object is read at later
// texture selections and draws and must stay alive until then. Null empties the set.
void setfieldobjects(const FieldObjects* objects) { fieldset = objects ? *objects : FieldObjects{}; }
const FieldObjects* fieldobjects() { return &fieldset; }

// ---- start and stop ----

// Sends a setting only when it differs from what was sent last.
static bool changed(Cached& cache, uint32_t value) {
    if (cache.known && cache.value == value) return false;
    // The value is recorded here, before anything is sent, so a caller that gets true must send it
    // or the cache no longer matches the rasterizer.
    cache = {true, value};
    return true;
}


// Only the mode goes through the cache; the key value is sent on each call that turns keying on,
// and left alone when it is turned off.
void GLIDE_chromakey(bool on, uint32_t value) {
    if (changed(chromamode, on ? 1 : 0)) entries.chromakeymode(on ? 1 : 0);
    if (on) entries.chromakeyvalue(value);
}

static uint32_t getword(uint32_t code) {
    uint32_t value = 0;
    // A fact that does not come back as exactly four bytes reads as 0, which GLIDE_init takes as
    // no board when it asks for the board count.
    if (entries.get(code, 4, &value) != 4) return 0;
    return value;
}

// Values under 1 MiB are returned unchanged: 4194304 gives 4, and 4 gives 4.
static uint32_t tomegabytes(uint32_t bytes) { return bytes >= (1u << 20) ? bytes >> 20 : bytes; }

int GLIDE_init() {
    // A second call succeeds without resetting anything; GLIDE_shutdown must run first to get a
    // fresh start.
    if (initialised) return 1;
    if (!loaded) return 0;
    states = devicestateblock();
    entries.init();
    uint32_t boards = getword(RAST_FACT_BOARDS);
    if (boards == 0) {
        entries.shutdown();
        return 0;
    }
    entries.select(0);
    board = GlideBoard{};
    uint32_t fb = getword(RAST_FACT_FBMEMORY);
    board.framebuffers = getword(RAST_FACT_FRAMEBUFFERS);
    board.texunits = getword(RAST_FACT_TEXUNITS);
    board.alignment = getword(RAST_FACT_ALIGNMENT);
    board.fogentries = getword(RAST_FACT_FOGENTRIES);
    uint32_t wrange[2] = {0, 0};
    entries.get(RAST_FACT_WRANGE, 8, wrange);
    // The second word of the W range is kept as the depth that GLIDE_clear writes.
    board.depthclear = wrange[1];
    board.fbmemory = tomegabytes(fb);
    fbbytes = fb;
    // The unit modes and the texture set-up drive units 0 and 1 only, so further units are not
    // counted. Two is also the limit for the per-unit loop below.
    board.texunits = std::min<uint32_t>(board.texunits, 2);
    for (uint32_t unit = 0; unit < board.texunits; unit++) {
        board.texbytes[unit] = getword(RAST_FACT_TEXMEMORY);
        board.texmemory[unit] = tomegabytes(board.texbytes[unit]);
    }
    context = 0;
    // The accelerator's own generators write a full table whatever size the board reports.
    fogbytessize = std::max<uint32_t>(board.fogentries, RAST_FOGENTRIES);
    fogbytes = static_cast<uint8_t*>(MEM_alloc(0, fogbytessize));
    if (!fogbytes) {
        // The rasterizer was already started, so it is stopped again; initialised is still false
        // and a later call can try from the beginning.
        entries.shutdown();
        return 0;
    }
    std::memset(fogbytes, 0, fogbytessize);
    // Nothing is known of a newly started rasterizer's settings, so each cache is emptied and the
    // first value of each setting is sent.
    colourcombine = alphacombine = blend = alphafunction = alphareference = constantcolour = chromamode = Cached{};
    paletteserial++;
    filterunit0 = false;
    depthwrites = false;
    selected = -1;
    unitmode = 1;
    uscale = vscale = umultiplier = vmultiplier = 1.0f;
    initialised = true;
    return 1;
}

int GLIDE_shutdown() {
    if (initialised) {
        // The output is closed while initialised is still true, because GLIDE_closemode does
        // nothing to the context otherwise.
        GLIDE_closemode();
        MEM_free(0, fogbytes);
        fogbytes = nullptr;
        entries.shutdown();
        initialised = false;
        board = GlideBoard{};
        fbbytes = 0;
    }
    return 1;
}

int GLIDE_checkmode(int width, int height, int depth) {
    if (depth != 16 || width <= 0 || height <= 0) return 0;
    // Needs room for three surfaces of two bytes a pixel. 1024 x 768 takes 4718592 bytes, so a
    // total of 4194304 refuses it, while 800 x 600 with 2880000 passes. Before GLIDE_init the
    // memory counts as 0 and each mode is refused.
    return fbbytes * board.framebuffers >= uint64_t(width) * uint64_t(height) * 2 * 3 ? 1 : 0;
}

static void setfilter0(bool on) {
    filterunit0 = on;
    uint32_t m = on ? RAST_BILINEAR : RAST_POINT;
    entries.texfiltermode(0, m, m);
}

int GLIDE_openwindow(int width, int height) {
    if (!initialised) return 0;
    const Resolution* found = nullptr;
    for (const Resolution& r : resolutions)
        if (int(r.width) == width && int(r.height) == height) found = &r;
    if (!found) return 0;
    // The earlier output goes first, so if the open below fails no output is left and context
    // stays 0.
    if (context) {
        entries.close(context);
        context = 0;
    }
    uint64_t screen = uint64_t(width) * uint64_t(height) * 2;
    // The division drops the remainder, so three buffers need at least four screens of memory.
    // With 4194304 bytes, 640 x 480 (614400 a screen) gives 6 and gets three buffers; 1024 x 768
    // (1572864) gives 2 and gets two.
    uint32_t buffers = fbbytes * board.framebuffers / screen > 3 ? 3 : 2;
    context = entries.open(found->code, 0, 0, 0, buffers, 1);
    if (!context) return 0;
    // Shown in the platform window; headless the output stays off-screen.
    entries.setsink(PLAT_isheadless() ? nullptr : PLAT_presentframe);
    entries.coordinatespace(0);
    // These byte offsets describe RenderVertex: position at 0, Q at 8, colour at 12, texture
    // coordinates at 16. A change to that struct must be matched here and in GLIDE_setunits.
    entries.vertexlayout(RAST_PARAM_XY, 0, 1);
    entries.vertexlayout(RAST_PARAM_Q, 8, 1);
    entries.vertexlayout(RAST_PARAM_ARGB, 12, 1);
    entries.vertexlayout(RAST_PARAM_ST0, 16, 1);
    entries.depthbuffermode(RAST_DEPTH_W);
    entries.gamma(1.2f, 1.2f, 1.2f);
    entries.texcombine(0, RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, 0, 0);
    entries.texcombine(1, RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, 0, 0);
    // Marks the presets as unsent, so the next RS_COLOUROP sends its combine and blend settings to
    // the new output in full.
    colourcombine = alphacombine = blend = Cached{true, NOPRESET};
    paletteserial++;
    if (changed(constantcolour, 0xFFFFFFFFu)) entries.constantcolor(0xFFFFFFFFu);
    if (changed(alphafunction, RAST_CMP_ALWAYS)) entries.alphatestfunction(RAST_CMP_ALWAYS);
    if (changed(alphareference, 0)) entries.alphatestreference(0);
    if (changed(chromamode, 0)) entries.chromakeymode(0);
    bool filter = filterunit0;
    // Switching to the opposite and back sends the filter to the new output twice and ends on the
    // remembered choice, so filterunit0 is unchanged.
    setfilter0(!filter);
    setfilter0(filter);
    // GLIDE_setstate ignores a fog mode equal to the remembered one, so this must return to 0
    // together with the output's mode; otherwise a repeated request after reopening would be
    // dropped.
    fogmode = 0;
    fogdensity = 0.0f;
    fogcolour = 0xFF807070u;
    fogstart = 0.5f;
    fogend = 0.8f;
    entries.fogcolor(fogcolour);
    // The opened output keeps no fog mode of an earlier one: match the remembered mode.
    entries.fogmode(RAST_FOG_OFF);
    return 1;
}

int GLIDE_closemode() {
    // The serial moves even when no output is open, which costs a holder of the old number no more
    // than another palette download.
    paletteserial++;
    if (initialised && context) {
        entries.close(context);
        context = 0;
    }
    return 1;
}

// ---- states ----

static uint32_t translatecompare(uint32_t value) {
    static const uint32_t codes[8] = {RAST_CMP_NEVER,  RAST_CMP_ALWAYS,   RAST_CMP_EQUAL,  RAST_CMP_NOTEQUAL,
                                      RAST_CMP_LESS,   RAST_CMP_LEQUAL,   RAST_CMP_GREATER, RAST_CMP_GEQUAL};
    // Maps a compare state to the rasterizer's code by index, so 4 becomes LESS and 5 becomes
    // LEQUAL; values from 8 up pass through unchanged.
    return value < 8 ? codes[value] : value;
}

static void colourpreset(uint32_t preset) {
    // The vertex preset shows the interpolated colour alone; the other one multiplies the texture
    // by it, in colour and alpha alike. Each part is compared separately, so switching sends only
    // what differs.
    if (preset == PRESET_VERTEX) {
        if (changed(colourcombine, PRESET_VERTEX))
            entries.colorcombine(RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, RAST_LOCAL_VERTEX, RAST_OTHER_CONSTANT, 0);
        if (changed(alphacombine, PRESET_VERTEX))
            entries.alphacombine(RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, RAST_LOCAL_VERTEX, RAST_OTHER_TEXTURE, 0);
    } else {
        if (changed(alphacombine, PRESET_TEXTURE))
            entries.alphacombine(RAST_FUNC_SCALE_OTHER, RAST_FACTOR_LOCAL, RAST_LOCAL_VERTEX, RAST_OTHER_TEXTURE, 0);
        if (changed(colourcombine, PRESET_TEXTURE))
            entries.colorcombine(RAST_FUNC_SCALE_OTHER, RAST_FACTOR_LOCAL, RAST_LOCAL_VERTEX, RAST_OTHER_TEXTURE, 0);
    }
    // Both presets use the same blend, so it goes out once and then not again until the cache is
    // reset.
    if (changed(blend, PRESET_ALPHABLEND))
        entries.blendfunction(RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_BLEND_ONE, RAST_BLEND_ZERO);
}

// The page handle a texture state names: -1 the default texture; a handle of no page counts as -1.
static int32_t texturehandle(int32_t handle) {
    // The upper bound is tested before the cast to 16 bits: 65541 would otherwise be taken for
    // page 5.
    if (handle >= 0 && (handle > 0xFFFF || !texturepage(uint16_t(handle)))) handle = -1;
    // Runs after the check above, so a handle that named no page also falls back to the extra
    // object's page when that exists.
    if (handle < 0 && fieldset.extra && texturepage(fieldset.extra->page)) handle = fieldset.extra->page;
    return handle;
}

// Makes the page resident and points the units at it. A page that cannot be had leaves unit 0
// without a source rather than on memory another page now holds.
static void sourcetexture(int32_t handle, uint32_t stage) {
    const GlidePageInfo* info = nullptr;
    if (usetexturepage(uint16_t(handle))) info = GLIDE_pageinfo(uint16_t(handle));
    if (!info) {
        entries.texsource(0, 0, RAST_BOTH, nullptr);
        unitmode = 1;
        return;
    }
    // A page split over both units keeps its even mip levels in one and its odd levels in the
    // other, so each unit gets its own source. Mode 4 means the even levels are in the lower unit,
    // mode 5 the reverse.
    if (info->evenunit != info->oddunit) {
        entries.texsource(info->evenunit, info->start[info->evenunit], RAST_EVEN, &info->tex[info->evenunit]);
        entries.texsource(info->oddunit, info->start[info->oddunit], RAST_ODD, &info->tex[info->oddunit]);
        unitmode = info->evenunit < info->oddunit ? 4 : 5;
    } else {
        uint32_t unit = info->evenunit;
        entries.texsource(unit, info->start[unit], RAST_BOTH, &info->tex[unit]);
        // A page in unit 1 selected for stage 0 must be passed through unit 0, which is mode 2; a
        // page in the stage's own unit gives 1.
        unitmode = unit > stage ? 2 : 1;
    }
}

static void selecttexture(int32_t value, uint32_t stage) {
    int32_t handle = texturehandle(value);
    // The selection is remembered even if the page cannot be made resident now, because
    // GLIDE_drawtriangles tries again with it.
    selected = handle;
    selectedstage = stage;
    if (handle < 0) return;
    uint32_t width = 0, height = 0;
    texturepagesize(uint16_t(handle), &width, &height);
    // The longer side of a page spans 256 coordinate units and both axes share the factor: a 128 x
    // 64 page gives 2.0, a 256 x 256 page 1.0.
    uscale = vscale = 256.0f / float(std::max(width, height));
    sourcetexture(handle, stage);
}

// Float states arrive as raw bits in the integer value: 0x3F800000 is 1.0.
static float asfloat(uint32_t value) { return std::bit_cast<float>(value); }

void GLIDE_setstate(uint32_t state, uint32_t value) {
    if (state >= RENDERSTATES) return;
    switch (state) {
    case RS_ADDRESSU:
    case RS_ADDRESSV:
        if (value == 0 || value == 1) {
            uint32_t mode = value == 0 ? RAST_CLAMP : RAST_WRAP;
            entries.texclampmode(0, mode, mode);
            entries.texclampmode(1, mode, mode);
        }
        break;
    case RS_ALPHATEST:
        // Sent without comparing, but the cache is still updated, so that the comparison in
        // GLIDE_openwindow is made against what was really sent.
        alphafunction = {true, translatecompare(value)};
        entries.alphatestfunction(alphafunction.value);
        break;
    case RS_ALPHAREF:
        alphareference = {true, value};
        entries.alphatestreference(value);
        break;
    case RS_COLOUROP:
        if (value == 0 || value == 1) colourpreset(value);
        break;
    case RS_LODBIAS:
        entries.texlodbias(0, asfloat(value));
        entries.texlodbias(1, asfloat(value));
        break;
    case RS_FILTER:
    case RS_FILTER + 1: {
        uint32_t unit = state - RS_FILTER;
        if (value > 2) break;
        bool on = value != 0;
        // Only unit 0's choice is remembered, since it is the one GLIDE_openwindow sends again.
        if (unit == 0) filterunit0 = on;
        entries.texfiltermode(unit, on ? RAST_BILINEAR : RAST_POINT, on ? RAST_BILINEAR : RAST_POINT);
        break;
    }
    case RS_TEXTURE:
    case RS_TEXTURE + 1: selecttexture(int32_t(value), state - RS_TEXTURE); break;
    case RS_USCALE: umultiplier = asfloat(value); break;
    case RS_VSCALE: vmultiplier = asfloat(value); break;
    case RS_DITHER: entries.dithermode(value ? RAST_DITHER_4X4 : RAST_DITHER_OFF); break;
    case RS_DEPTHBIAS: entries.depthbias(int32_t(value)); break;
    case RS_DEPTHWRITE:
        depthwrites = value != 0;
        entries.depthmask(depthwrites ? 1 : 0);
        break;
    case RS_DEPTHCOMPARE: entries.depthfunction(translatecompare(value)); break;
    case RS_FOGMODE:
        if (value == fogmode) break;
        // Must be stored before GLIDE_fogtable, which picks its formula by it; the table is then
        // in place before the mode that reads it is switched on.
        fogmode = value;
        GLIDE_fogtable();
        entries.fogmode(value == 0 ? RAST_FOG_OFF : RAST_FOG_TABLE);
        break;
    case RS_FOGCOLOUR:
        fogcolour = value;
        entries.fogcolor(value);
        break;
    case RS_FOGSTART:
    case RS_FOGEND:
    case RS_FOGDENSITY: {
        float& kept = state == RS_FOGSTART ? fogstart : state == RS_FOGEND ? fogend : fogdensity;
        // Comparing bits rather than floats lets a repeated NaN count as unchanged; a plain
        // comparison would rebuild the table for it each time.
        if (std::bit_cast<uint32_t>(kept) == value) break;
        kept = asfloat(value);
        GLIDE_fogtable();
        break;
    }
    default: break;
    }
}

// ---- fog ----

static uint8_t fogbyte(double f) {
    if (!(f > 0.0)) return 0;  // NaN too
    // Rounds to the nearest whole number and caps at 255. A fog density of 1 gives (1 - 1/e) * 255
    // = 161.19 at the end distance, stored as 161.
    return uint8_t(std::min(255.0, std::floor(f + 0.5)));
}

void GLIDE_fogtable() {
    if (!initialised) return;
    entries.fogcolor(fogcolour);
    fogstart = 0.0f;
    uint32_t count = std::min(board.fogentries, fogbytessize);
    if (count == 0) return;
    double wmin = entries.fogindextow(0), wmax = entries.fogindextow(count - 1);
    // Mode 3 leaves the table to the rasterizer's own generator, mode 2 computes it here; in other
    // modes only the colour is sent and the table stays as it was.
    if (fogmode == 3) {
        entries.foggenerateexp2(fogbytes, fogdensity);
        entries.fogtable(fogbytes);
    } else if (fogmode == 2) {
        double start = fogstart, end = fogend, density = fogdensity;
        // Every entry at or past the end takes the end's value, also when the end is not past the start.
        uint8_t atend = fogbyte((1.0 - std::exp(-density)) * 255.0);
        for (uint32_t i = 0; i < count; i++) {
            // The entry's place in the W range from 0 to 1. A range without width puts each entry
            // at 1.0 instead of dividing by zero.
            double f = wmax > wmin ? (entries.fogindextow(i) - wmin) / (wmax - wmin) : 1.0;
            if (f < start)
                fogbytes[i] = 0;
            else if (f < end)
                fogbytes[i] = fogbyte((1.0 - std::exp(-(f - start) / (end - start) * density)) * 255.0);
            else
                fogbytes[i] = atend;
        }
        entries.fogtable(fogbytes);
    }
}

// ---- clears and flip ----

void GLIDE_clear(uint32_t colour, uint32_t flags) {
    if (!(flags & (CLEAR_COLOUR | CLEAR_DEPTH))) return;
    bool colouroff = !(flags & CLEAR_COLOUR);
    // Clear writes colour and depth together, so the part not asked for is masked off around it.
    // The depth mask is touched only if writes are on, so restoring it cannot enable writes the
    // render state has turned off.
    bool depthoff = !(flags & CLEAR_DEPTH) && depthwrites;
    if (colouroff) entries.colormask(0, 0);
    if (depthoff) entries.depthmask(0);
    entries.clear(0xFF000000u | (colour & 0xFFFFFF), 0xFF, board.depthclear);
    if (colouroff) entries.colormask(1, 1);
    if (depthoff) entries.depthmask(1);
}

void GLIDE_flip() {
    entries.swap(1);
    // The fog colour, and in modes 2 and 3 the table, are sent again after each swap.
    GLIDE_fogtable();
}

void GLIDE_setpalette(uint32_t first, uint32_t count, const uint8_t* triples) {
    // first is tested before the subtraction so that 256 - first cannot wrap, and first + count is
    // never formed where it could overflow. From entry 250 a count of 6 is accepted and 7 refused;
    // a refused call changes nothing.
    if (count == 0 || first >= 256 || count > 256 - first || !triples) return;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t* rgb = triples + 3 * i;
        // Entry 0 alone gets alpha 0, so its texels vanish under the source-alpha blend; the
        // others are opaque. The triple 255, 128, 0 at entry 5 becomes 0xFFFF8000.
        uint32_t alpha = first + i == 0 ? 0 : 0xFF000000u;
        palette[first + i] = alpha | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    // The last argument is the last entry's index, not a count, and the table is passed from its
    // start whatever first is.
    entries.downloadtable(RAST_TABLE_PALETTE, palette, first, first + count - 1);
    paletteserial++;
}

uint32_t GLIDE_paletteserial() { return paletteserial; }

// ---- drawing ----

void GLIDE_expandvertices(const RenderVertex* vertices, uint32_t count, float su, float sv, float ou, float ov,
                          void* out) {
    // Each output record is the whole vertex followed by the second coordinates and w, so out
    // needs EXPANDEDBYTES for each vertex. The offset is multiplied by w: u = 10, w = 0.5, su = 7
    // and ou = 2 give 71.
    uint8_t* to = static_cast<uint8_t*>(out);
    for (uint32_t i = 0; i < count; i++, to += EXPANDEDBYTES) {
        const RenderVertex& v = vertices[i];
        float extra[3] = {su * v.u + ou * v.w, sv * v.v + ov * v.w, v.w};
        std::memcpy(to, &v, sizeof v);
        std::memcpy(to + sizeof v, extra, sizeof extra);
    }
}

void GLIDE_setunits(uint32_t mode) {
    switch (mode) {
    case 1:
        entries.texcombine(0, RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, 0, 0);
        entries.texcombine(1, RAST_FUNC_ZERO, RAST_FACTOR_ZERO, RAST_FUNC_ZERO, RAST_FACTOR_ZERO, 0, 0);
        entries.texmipmapmode(0, RAST_MIPMAP_NEAREST, 0);
        entries.texmipmapmode(1, RAST_MIPMAP_NEAREST, 0);
        // The second coordinates are switched off because plain vertices have none; the two-unit
        // modes may have left them on.
        entries.vertexlayout(RAST_PARAM_ST1, 16, 0);
        entries.vertexlayout(RAST_PARAM_ST0, 16, 1);
        break;
    case 2:
        entries.texcombine(0, RAST_FUNC_SCALE_OTHER, RAST_FACTOR_ONE, RAST_FUNC_SCALE_OTHER, RAST_FACTOR_ONE, 0, 0);
        // Mode 1 zeroes unit 1: it must pass its own texture again, or the page draws black.
        entries.texcombine(1, RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, 0, 0);
        entries.texmipmapmode(0, RAST_MIPMAP_NEAREST, 0);
        entries.texmipmapmode(1, RAST_MIPMAP_NEAREST, 0);
        // Only unit 1 samples here, so it reads the vertex's single pair at offset 16 and no
        // expanded copy is needed.
        entries.vertexlayout(RAST_PARAM_ST0, 16, 0);
        entries.vertexlayout(RAST_PARAM_ST1, 16, 1);
        break;
    case 3:
        entries.texdetailcontrol(0, DETAILBIAS, DETAILSCALE, DETAILMAX);
        // Unit 0 adds the detail texture from unit 1, weighted by the detail factor, to the
        // surface's own colour; alpha comes from the surface alone.
        entries.texcombine(0, RAST_FUNC_SCALE_OTHER_ADD_LOCAL, RAST_FACTOR_DETAIL, RAST_FUNC_LOCAL,
                           RAST_FACTOR_ZERO, 0, 0);
        entries.texcombine(1, RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, 0, 0);
        entries.texmipmapmode(0, RAST_MIPMAP_NEAREST, 0);
        entries.texmipmapmode(1, RAST_MIPMAP_NEAREST, 0);
        entries.vertexlayout(RAST_PARAM_ST0, 16, 1);
        // Offset 28 is where GLIDE_expandvertices puts the second coordinates, so it must equal
        // sizeof(RenderVertex); modes 3, 4 and 5 must be drawn from expanded vertices.
        entries.vertexlayout(RAST_PARAM_ST1, 28, 1);
        break;
    case 4:
    case 5:
        // Blends the two units by the level-of-detail fraction, which gives a smooth change
        // between an even and an odd mip level. Mode 5 takes a different factor because the levels
        // have changed places between the units.
        entries.texcombine(0, RAST_FUNC_BLEND_OTHER_LOCAL,
                           mode == 4 ? RAST_FACTOR_LODFRACTION : RAST_FACTOR_ONE + RAST_FACTOR_LODFRACTION,
                           RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, 0, 0);
        entries.texcombine(1, RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, RAST_FUNC_LOCAL, RAST_FACTOR_ZERO, 0, 0);
        entries.texmipmapmode(0, RAST_MIPMAP_NEAREST, 1);
        entries.texmipmapmode(1, RAST_MIPMAP_NEAREST, 1);
        entries.vertexlayout(RAST_PARAM_ST0, 16, 1);
        entries.vertexlayout(RAST_PARAM_ST1, 28, 1);
        break;
    default: break;
    }
}

static void drawexpanded(const RenderVertex* vertices, uint32_t count, float multiplier) {
    // The expanded buffer is reused for each piece of at most 98 triangles, so a piece must be
    // drawn before the next is built. 600 vertices go out as 294, 294 and 12.
    for (uint32_t done = 0; done < count; done += EXPANDVERTICES) {
        uint32_t piece = std::min<uint32_t>(EXPANDVERTICES, count - done);
        GLIDE_expandvertices(vertices + done, piece, multiplier, multiplier, 0.0f, 0.0f, expanded);
        entries.drawarraycontiguous(RAST_TRIANGLES, piece, expanded, EXPANDEDBYTES);
    }
}

void GLIDE_drawtriangles(RenderVertex* vertices, uint32_t triangles) {
    if (!vertices || triangles == 0) return;
    uint32_t count = 3 * triangles;
    // states is null until GLIDE_init has run; more than one active stage means a detail texture
    // is drawn over the surface.
    const bool detail = states && states->values[RS_STAGES] > 1;
    if (detail) {
        // Whichever stage was sent last, the detail texture feeds unit 1 and the surface's own texture
        // gives unit 0, the coordinates' scale and the palette.
        selecttexture(int32_t(states->values[RS_TEXTURE + 1]), 1);
        selecttexture(int32_t(states->values[RS_TEXTURE]), 0);
    }
    // Must follow the selections above, which set uscale and vscale from the surface's page.
    setscaletexcoords(uscale * umultiplier, vscale * vmultiplier);
    scaletexcoords(vertices, count);
    // Resolved again because the page chosen earlier may be gone by now, or the extra object may
    // have been replaced.
    int32_t handle = texturehandle(selected);
    if (handle >= 0) {
        // The page may have been evicted and placed elsewhere since it was selected.
        sourcetexture(handle, selectedstage);
        // The palette is chosen after the page is sourced and follows the surface's page, not the
        // detail texture's.
        GLIDE_selectpagepalette(uint16_t(handle));
    }
    if (detail) {
        GLIDE_setunits(3);
        // The detail coordinates are the surface's times 7, so the detail texture repeats seven
        // times as often across it.
        drawexpanded(vertices, count, DETAILCOORDSCALE);
        return;
    }
    // unitmode is read only now because sourcetexture may have changed it when the page was placed
    // in another unit.
    GLIDE_setunits(unitmode);
    // Both units sample the same split page, so the second coordinates are a copy of the first,
    // with a multiplier of 1.
    if (unitmode == 4 || unitmode == 5) {
        drawexpanded(vertices, count, 1.0f);
    } else if (board.texunits <= 1) {
        for (uint32_t done = 0; done < count; done += EXPANDVERTICES) {
            uint32_t piece = std::min<uint32_t>(EXPANDVERTICES, count - done);
            // The pointers refer straight into the caller's vertices, and the array holds one
            // piece, so longer batches are cut as in drawexpanded.
            for (uint32_t i = 0; i < piece; i++) pointers[i] = &vertices[done + i];
            entries.drawarray(RAST_TRIANGLES, piece, pointers);
        }
    } else {
        // Modes 1 and 2 read nothing past the vertex's own coordinates, so the caller's array is
        // drawn without a copy, in one call of any length.
        entries.drawarraycontiguous(RAST_TRIANGLES, count, vertices, sizeof(RenderVertex));
    }
}

// ---- the back-end slots ----

static int opentextures() { return inittextures(0x400000); }
// A null mode returns 0, the same failure as a size that is not in the table.
static int setmode(const RenderMode* mode) { return mode ? GLIDE_openwindow(int(mode->width), int(mode->height)) : 0; }

static void reusable(bool begin) {
    // These two calls go straight to the rasterizer and not through entries, so replacing the
    // table does not redirect them.
    if (begin)
        RAST_reusebegin();
    else
        RAST_reuseend();
}

// Filled by position in the order of RenderOps' members; the null holds its slot's place so that
// the ones after it do not shift.
const RenderOps glideops = {
    GLIDE_init,      GLIDE_shutdown, opentextures, killtextures, GLIDE_checkmode, setmode,
    GLIDE_closemode, GLIDE_setstate, GLIDE_clear,  GLIDE_flip,   nullptr,         GLIDE_drawtriangles,
    reusable,
};
