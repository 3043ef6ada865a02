/*
 * Places texture pages in the memory of up to two texture units and sends their texels, palettes
 * and key colours to the accelerator. GLIDE_startvram makes one allocator per unit from the board
 * facts and has to run before a page can be loaded. Loading reserves memory and hangs a record on
 * the page; downloading reads that record to find units and addresses, and releasing gives the
 * memory back. A table by page handle leads to the same records. Palette selection remembers the
 * colours it last sent, to skip repeated downloads.
 */
#include "render/acceltextures.h"

#include "engine/lockedlist.h"
#include "engine/memory.h"
#include "render/accelbackend.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/vram.h"

#include <algorithm>
#include <cstring>

static RangeAllocator units[2];
static uint32_t unitcount;  // allocators made
static uint32_t unitbytes[2];
static GlidePageInfo* pages[GLIDEPAGES];

// Returns 1, or 0 with nothing left allocated. A board without texture units also gives 1; page
// loads then fail on the zero unit count.
int GLIDE_startvram() {
    GLIDE_stopvram();
    const GlideBoard* board = GLIDE_board();
    uint32_t alignment = std::max<uint32_t>(board->alignment, 1);
    uint32_t count = std::min<uint32_t>(board->texunits, 2);
    for (uint32_t u = 0; u < count; u++) {
        // Memory below 1 MB is kept in bytes, not shifted as if it were megabytes.
        unitbytes[u] = board->texbytes[u] >= (1u << 20) ? board->texmemory[u] << 20 : board->texbytes[u];
        if (!RANGE_create(&units[u], unitbytes[u], alignment)) {
            GLIDE_stopvram();
            return 0;
        }
        // Counted before the page size is set, so that GLIDE_stopvram also destroys this allocator
        // if that call fails.
        unitcount = u + 1;
        if (!RANGE_setpage(&units[u], GLIDEUNITPAGE)) {
            GLIDE_stopvram();
            return 0;
        }
    }
    return 1;
}

void GLIDE_stopvram() {
    for (uint32_t u = 0; u < unitcount; u++) RANGE_destroy(&units[u]);
    unitbytes[0] = unitbytes[1] = 0;
    unitcount = 0;
    for (GlidePageInfo*& info : pages) {
        if (info) MEM_free(0, info);
        info = nullptr;
    }
}

uint32_t GLIDE_texturememory() {
    uint32_t total = 0;
    for (uint32_t u = 0; u < unitcount; u++) total += unitbytes[u];
    return total;
}

const RangeAllocator* GLIDE_unitmemory(uint32_t unit) { return unit < unitcount ? &units[unit] : nullptr; }

const GlidePageInfo* GLIDE_pageinfo(uint16_t handle) { return handle < GLIDEPAGES ? pages[handle] : nullptr; }

static int32_t log2of(uint32_t value) { return value ? int32_t(PIX_topbit(value)) : 0; }

// 1555 and 565 are matched on the full set of masks, while 4444 is recognised by its alpha mask
// alone.
uint32_t GLIDE_textureformat(const PixFormat* format) {
    if (format->flags & PIXF_INDEXED) return format->bits == 8 ? RAST_FMT_P8 : 0;
    if (format->bits != 16) return 0;
    if (format->redmask == 0x7C00 && format->greenmask == 0x3E0 && format->bluemask == 0x1F &&
        format->alphamask == 0x8000)
        return RAST_FMT_ARGB1555;
    if (format->redmask == 0xF800 && format->greenmask == 0x7E0 && format->bluemask == 0x1F && format->alphamask == 0)
        return RAST_FMT_RGB565;
    if (format->alphamask == 0xF000) return RAST_FMT_ARGB4444;
    return 0;
}

// The slot is cleared only if it holds this very record, because a failed load gets here before
// its record was entered. The caller has already given back the texture memory.
static void forgetpage(TexPage* page, GlidePageInfo* info) {
    if (page->handle < GLIDEPAGES && pages[page->handle] == info) pages[page->handle] = nullptr;
    MEM_free(0, info);
    page->device = nullptr;
}

int GLIDE_loadtexturepage(TexPage* page) {
    if (!page || page->handle >= GLIDEPAGES || unitcount == 0) return 0;
    GlidePageInfo* info = static_cast<GlidePageInfo*>(MEM_alloc(0, sizeof(GlidePageInfo)));
    if (!info) return 0;
    std::memset(info, 0, sizeof *info);
    page->device = info;
    bool mips = (page->flags & PAGE_MIPMAPS) && page->levels > 1;
    int32_t largeexp = log2of(std::max(page->width, page->height));
    // A page that is not square has fewer levels than its longer side's exponent + 1.
    int32_t smallexp = mips ? largeexp - int32_t(page->levels - 1) : largeexp;
    // A 256x32 page with 6 levels gives largeexp 8, smallexp 8 - 5 = 3 and aspect 8 - 5 = 3; a
    // 32x256 page gives aspect -3.
    RastTexInfo tex = {std::max(smallexp, 0), largeexp, log2of(page->width) - log2of(page->height),
                       GLIDE_textureformat(&page->format), nullptr};
    if (unitcount == 1) {
        info->evenunit = info->oddunit = 0;
    } else if (page->flags & 0x380) {
        info->evenunit = info->oddunit = 1;
    } else if (!mips || (page->flags & 0x40)) {
        info->evenunit = info->oddunit = 0;
    } else if (largeexp & 1) {
        // This branch and the next both put the largest level on unit 1 and alternate from there:
        // with largeexp 7, sizes 7, 5 and 3 go to unit 1, and 6 and 4 to unit 0.
        info->evenunit = 0;
        info->oddunit = 1;
    } else {
        info->evenunit = 1;
        info->oddunit = 0;
    }
    const GlideEntries* e = GLIDE_entries();
    uint32_t evenbytes = e->texmemrequired(RAST_EVEN, &tex);
    uint32_t oddbytes = e->texmemrequired(RAST_ODD, &tex);
    int64_t evenstart = -1, oddstart = -1;
    if (info->evenunit == info->oddunit) {
        uint32_t u = info->evenunit;
        info->tex[u] = tex;
        // One block holds both parities, so both starts are equal and the release must free it
        // once.
        evenstart = oddstart = RANGE_alloc(&units[u], evenbytes + oddbytes);
    } else {
        info->tex[0] = info->tex[1] = tex;
        evenstart = RANGE_alloc(&units[info->evenunit], evenbytes);
        if (evenstart >= 0) oddstart = RANGE_alloc(&units[info->oddunit], oddbytes);
    }
    // With two units, a first block whose partner could not be had is given back. On one unit both
    // starts fail together and nothing is held.
    if (evenstart < 0 || oddstart < 0) {
        if (evenstart >= 0 && info->evenunit != info->oddunit) RANGE_free(&units[info->evenunit], uint32_t(evenstart));
        forgetpage(page, info);
        return 0;
    }
    info->start[info->evenunit] = uint32_t(evenstart);
    info->start[info->oddunit] = uint32_t(oddstart);
    pages[page->handle] = info;
    return 1;
}

void GLIDE_releasetexturepage(TexPage* page) {
    if (!page || !page->device) return;
    GlidePageInfo* info = static_cast<GlidePageInfo*>(page->device);
    if (info->evenunit < unitcount) RANGE_free(&units[info->evenunit], info->start[info->evenunit]);
    if (info->oddunit != info->evenunit && info->oddunit < unitcount)
        RANGE_free(&units[info->oddunit], info->start[info->oddunit]);
    forgetpage(page, info);
}

// first and count are rows of the largest level and are halved with the level size: rows 64 to 95
// of a 256x256 page become 32 to 47, then 16 to 23. The levels lie one after another in
// page->memory without padding, so data advances by the size of the level just sent.
void GLIDE_downloadtexturepage(TexPage* page, uint32_t first, uint32_t count) {
    if (!page || !page->device || !page->memory || count == 0) return;
    const GlidePageInfo* info = static_cast<const GlidePageInfo*>(page->device);
    const RastTexInfo& tex = info->tex[info->evenunit];
    const GlideEntries* e = GLIDE_entries();
    uint32_t bytes = (page->format.bits + 7) / 8;
    if (!(page->flags & PAGE_MIPMAPS) || page->levels <= 1) {
        e->downloadlevelpartial(info->evenunit, info->start[info->evenunit], tex.smallexp, tex.largeexp, tex.aspect,
                                tex.format, RAST_BOTH, page->memory + size_t(first) * page->width * bytes,
                                int32_t(first), int32_t(first + count - 1));
        return;
    }
    // Levels of both parities on one unit are addressed as one chain of every level.
    bool oneunit = info->evenunit == info->oddunit;
    const uint8_t* data = page->memory;
    uint32_t width = page->width, height = page->height;
    for (uint32_t level = 0; level < page->levels; level++) {
        int32_t exp = tex.largeexp - int32_t(level);
        bool even = (exp & 1) == 0;
        uint32_t unit = even ? info->evenunit : info->oddunit;
        uint32_t mask = oneunit ? RAST_BOTH : even ? RAST_EVEN : RAST_ODD;
        // Once count has been halved to 0 one row is still sent: row 5 alone becomes row 2 at the
        // next level, with count 0 and last 2.
        int32_t last = std::max<int32_t>(int32_t(first), int32_t(first + count) - 1);
        e->downloadlevelpartial(unit, info->start[unit], exp, tex.largeexp, tex.aspect, tex.format, mask,
                                data + size_t(first) * width * bytes, int32_t(first), last);
        data += size_t(width) * height * bytes;
        width = std::max<uint32_t>(width / 2, 1);
        height = std::max<uint32_t>(height / 2, 1);
        first /= 2;
        count /= 2;
    }
}

// A channel widened to 8 bits by repeating its bits, as the texture units widen texels.
static uint32_t widen(uint32_t value, uint32_t mask) {
    // A 5-bit channel arriving as 0xB0 becomes 0xB0 | 0xB0 >> 5 = 0xB5. A 1-bit channel needs
    // shifts by 1, 2 and 4, and a width of 0 skips the loop.
    uint32_t r = PIX_getchannel(value, mask);
    uint32_t width = PIX_maskwidth(mask);
    for (uint32_t s = width; s && s < 8; s *= 2) r |= r >> s;
    return r & 0xFF;
}

// The key of a direct-colour page as 0xFFRRGGBB.
static uint32_t keycolour(const PixFormat* format, uint32_t key) {
    return 0xFF000000u | widen(key, format->redmask) << 16 | widen(key, format->greenmask) << 8 |
           widen(key, format->bluemask);
}

// The colours of the palette the last page selection sent, and the download it was.
static struct {
    uint32_t colours[256];
    uint32_t count;
    uint32_t serial;
} sent;

// Leaves palette and chroma key as they were if the page is unknown or its palette is missing or
// not 32-bit. Colours are compared by content, so a palette edited in place is sent again.
void GLIDE_selectpagepalette(uint16_t handle) {
    const TexPage* page = texturepage(handle);
    if (!page) return;
    const PixFormat& format = page->format;
    bool keyed = (format.flags & PIXF_KEYED) != 0;
    if (format.flags & PIXF_INDEXED) {
        const PaletteDesc* palette = PIX_getpalette(format.paletteid);
        if (!palette || palette->bits != 32 || !palette->entries) return;
        uint32_t count = std::min<uint32_t>(palette->count, 256);
        const uint32_t* colours = static_cast<const uint32_t*>(palette->entries);
        // Pages drawn one after another mostly share a palette: one the rasterizer already holds
        // from this routine's last download is not converted and sent again.
        if (GLIDE_paletteserial() != sent.serial || count != sent.count ||
            std::memcmp(colours, sent.colours, count * sizeof(uint32_t)) != 0) {
            uint8_t triples[256 * 3];
            for (uint32_t i = 0; i < count; i++) {
                triples[3 * i] = uint8_t(colours[i] >> 16);
                triples[3 * i + 1] = uint8_t(colours[i] >> 8);
                triples[3 * i + 2] = uint8_t(colours[i]);
            }
            GLIDE_setpalette(0, count, triples);
            std::memcpy(sent.colours, colours, count * sizeof(uint32_t));
            sent.count = count;
            // Read after GLIDE_setpalette, because sending changes the serial; the value from
            // before would force another download at the next selection.
            sent.serial = GLIDE_paletteserial();
        }
        // The key is an index here, so its colour comes from the palette. An index past the
        // palette's end turns keying off.
        if (keyed && format.colourkey < count)
            GLIDE_chromakey(true, 0xFF000000u | (colours[format.colourkey] & 0xFFFFFF));
        else
            GLIDE_chromakey(false, 0);
    } else if (keyed) {
        GLIDE_chromakey(true, keycolour(&format, format.colourkey));
    } else {
        GLIDE_chromakey(false, 0);
    }
}
