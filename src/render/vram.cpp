/*
 * Manages texture pages: each page is a block of system memory holding the pixels, with an
 * optional copy on the display device, and textures are rectangles inside pages. createtexture
 * picks a device format and makes or shares a page, uploadtexture converts pixels into the memory
 * copy and marks it dirty, and usetexturepage brings the device copy up to date just before
 * drawing. The page table finds a page by handle, while the page list orders pages for eviction,
 * which takes from its head. Indexed pages own one palette that is divided among the palettes of
 * their textures. inittextures has to run before pages can be made, and killtextures undoes it.
 */
#include "render/vram.h"

#include "engine/frameclock.h"
#include "engine/memory.h"
#include "platform/pages.h"
#include "render/d3dtextures.h"
#include "render/acceltextures.h"
#include "render/palettes.h"
#include "render/renderqueue.h"

#include <algorithm>
#include <bit>
#include <cstring>

// Slot counts, then palette entries per page, then bytes: textures get mipmaps only when the
// device reports at least MIPMEMORY, 4 MB.
enum : uint32_t { FIRSTPAGESLOTS = 64, PAGESLOTSTEP = 16, PAGEPALETTE = 256, MIPMEMORY = 0x400000 };

// Indexed by page handle, with null in free slots. A null table means the manager is not running,
// which createtexture, markpalettekey and flushtextures test first.
static TexPage** pagetable;
static uint32_t pageslots;
// New pages enter at the head and usetexturepage moves a page to the tail, so the pages nearest
// the head are those not yet used or used longest ago.
static LockedList pagelist;
// Both are in bytes. resident sums memorysize, not the rounded mappedsize, over the pages that
// carry PAGE_RESIDENT, so the flag and the sum must change together.
static uint32_t budget, resident;
static bool squarepages, poweroftwopages;

// ---- device sides ----

static const VramDevice glidedevice = {GLIDE_startvram,       GLIDE_stopvram,
                                       GLIDE_texturememory,   GLIDE_loadtexturepage,
                                       GLIDE_releasetexturepage, GLIDE_downloadtexturepage,
                                       nullptr,               nullptr};
// Unlike the Glide table, this one fills the last two slots: a palette download separate from the
// pixels, and the format list that choosebycost searches.
static const VramDevice d3ddevice = {D3D_startvram,          D3D_stopvram,           D3D_texturememory,
                                     D3D_loadtexturepage,    D3D_releasetexturepage, D3D_downloadtexturepage,
                                     D3D_downloadpagepalette, D3D_textureformats};
// Every slot is null, so callers must test a slot before calling it. Pages still go through the
// loaded and dirty states, but nothing is sent.
static const VramDevice softwaredevice = {};  // the software display needs no device copies
static const VramDevice* testdevices[4];

// Looked up afresh on each call because it follows renderkind. A table set through setvramdevice
// takes precedence over the built-in one, and an unknown kind gives null.
static const VramDevice* device() {
    if (renderkind < 4 && testdevices[renderkind]) return testdevices[renderkind];
    switch (renderkind) {
    case RENDERKIND_SOFTWARE: return &softwaredevice;
    case RENDERKIND_GLIDE: return &glidedevice;
    case RENDERKIND_DIRECT3D: return &d3ddevice;
    default: return nullptr;
    }
}

// Passing null for ops brings back the built-in table of that kind. The table is kept by pointer,
// so it must outlive its use.
void setvramdevice(uint8_t kind, const VramDevice* ops) {
    if (kind < 4) testdevices[kind] = ops;
}

// Affects only pages created afterwards; existing pages keep their size.
void setpageshape(bool square, bool poweroftwo) {
    squarepages = square;
    poweroftwopages = poweroftwo;
}

uint32_t texturememory() {
    const VramDevice* d = device();
    return d && d->memory ? d->memory() : 0;
}

// ---- pages ----

static bool indexed(const PixFormat* format) { return format->flags & PIXF_INDEXED; }
static bool keyed(const PixFormat* format) { return format->flags & PIXF_KEYED; }
// The cast requires link to be the first member of TexPage. Moving it would make every list walk
// read the wrong memory.
static TexPage* pageof(LockedNode* node) { return reinterpret_cast<TexPage*>(node); }
// Rounds a partial byte up: 5 pixels of 4 bits are 20 bits and take 3 bytes.
static uint32_t rowbytes(uint32_t width, const PixFormat* format) { return (width * format->bits + 7) / 8; }

// Gives null for a handle whose page is gone, so callers can test a stale handle. A freed slot is
// reused, however, and an old handle then names the new page.
TexPage* texturepage(uint16_t handle) { return pagetable && handle < pageslots ? pagetable[handle] : nullptr; }
LockedList* texturepages() { return &pagelist; }
uint32_t residentbytes() { return resident; }

// The Glide rule: below 16 bits the indexed preset (or 4444 with TEX_ON16BIT), else by alpha width.
static PixFormat glideformat(const PixFormat* request) {
    if (request->bits < 16) {
        if (request->flags & PIXF_KEEPALPHA) return pixformat4444;
        return pixformat8;
    }
    const uint32_t alpha = PIX_maskwidth(request->alphamask);
    return alpha == 0 ? pixformat565 : alpha == 1 ? pixformat1555 : pixformat4444;
}

// The device's format that equals the request, else the usable one of lowest cost (the first on a tie).
static bool choosebycost(const PixFormat* request, const VramDevice* d, PixFormat* out) {
    uint32_t count = 0;
    // Without a format list there is nothing to choose from, and the texture cannot be created. A
    // Direct3D device table therefore needs this slot filled.
    const PixFormat* formats = d->formats ? d->formats(&count) : nullptr;
    if (!formats || count == 0) return false;
    for (uint32_t i = 0; i < count; i++)
        if (PIX_sameformat(&formats[i], request)) {
            *out = formats[i];
            return true;
        }
    uint32_t best = 0;
    // -1 means nothing chosen yet, and a negative cost marks a format that is passed over. The
    // search stops early at cost 0. If every cost is negative, best stays 0 and the first format
    // listed is returned.
    int32_t bestcost = -1;
    for (uint32_t i = 0; i < count && bestcost != 0; i++) {
        const int32_t cost = PIX_formatcost(request, &formats[i]);
        if (cost >= 0 && (bestcost < 0 || cost < bestcost)) {
            best = i;
            bestcost = cost;
        }
    }
    *out = formats[best];
    return true;
}

// Software pages take the screen's format unchanged, so the palette and colour key steps below
// apply to the two hardware kinds only. The palette id set here is the request's;
// createtexturepage replaces it with the page's own palette.
static bool devicepixformat(const PixFormat* request, PixFormat* out) {
    switch (renderkind) {
    case RENDERKIND_SOFTWARE: *out = screenpixformat; return true;
    case RENDERKIND_GLIDE: *out = glideformat(request); break;
    case RENDERKIND_DIRECT3D:
        if (!device() || !choosebycost(request, device(), out)) return false;
        break;
    default: return false;
    }
    if (indexed(out)) out->paletteid = indexed(request) ? request->paletteid : -1;
    if (keyed(request)) {
        out->flags |= PIXF_KEYED;
        out->colourkey = request->colourkey;
    }
    return true;
}

// Doubles the shorter side until the longer is at most 8 times as long: 256 x 4 becomes 256 x 32.
// Neither side may be 0, because doubling 0 would never end; createtexture rejects such sizes
// first.
static void limitaspect(uint32_t* width, uint32_t* height) {
    uint32_t& shorter = *width < *height ? *width : *height;
    const uint32_t longer = *width < *height ? *height : *width;
    while (longer > 8 * shorter) shorter *= 2;
}

// The lowest free slot below MAXPAGES, growing the table by 16; NOPAGE when there is none.
static uint16_t newpageslot() {
    for (uint32_t i = 0; i < pageslots; i++)
        if (!pagetable[i]) return uint16_t(i);
    if (pageslots >= MAXPAGES) return NOPAGE;
    // Pages keep their index in the larger table, so existing handles stay valid. Growing from 64
    // slots gives 80, and the new page gets slot 64.
    const uint32_t count = pageslots + PAGESLOTSTEP;
    TexPage** table = static_cast<TexPage**>(MEM_alloc(0, count * uint32_t(sizeof(TexPage*))));
    if (!table) return NOPAGE;
    std::memset(table, 0, count * sizeof(TexPage*));
    std::memcpy(table, pagetable, pageslots * sizeof(TexPage*));
    MEM_free(0, pagetable);
    pagetable = table;
    const uint16_t slot = uint16_t(pageslots);
    pageslots = count;
    return slot;
}

// Each mipmap level halves both sides and so takes a quarter of the bytes. An 8 x 8 page at 8 bits
// with 4 levels needs 64 + 16 + 4 + 1 = 85 bytes. buildmipmaps lays the levels out one after
// another in this space.
static uint32_t pagememorysize(const TexPage* page) {
    uint32_t level = rowbytes(page->width, &page->format) * page->height, size = level;
    for (uint32_t i = 1; i < page->levels; i++) {
        level /= 4;
        size += level;
    }
    return size;
}

// Mappings of freed pages kept for the next page of the same mapped size: texts and small pictures
// come and go every frame, and a fresh mapping per page (its zero-fill faults, its unmapping's TLB
// flush) costs far more than clearing a kept one. Emptied when the texture manager starts or stops.
enum : uint32_t { KEPTMAPPINGS = 128, KEPTBYTES = 0x400000 };
struct KeptMapping {
    uint8_t* memory;
    uint32_t size;
};
static KeptMapping kept[KEPTMAPPINGS];
static uint32_t keptcount, keptbytes;

// Only an exact size matches, which works because sizes are rounded to whole system pages first.
// The search runs from the newest entry, and the last entry fills the gap, so the array stays
// dense.
static uint8_t* takemapping(uint32_t size) {
    for (uint32_t i = keptcount; i-- > 0;) {
        if (kept[i].size != size) continue;
        uint8_t* memory = kept[i].memory;
        kept[i] = kept[--keptcount];
        keptbytes -= size;
        std::memset(memory, 0, size);  // as a fresh mapping
        return memory;
    }
    return static_cast<uint8_t*>(PLAT_allocpages(size));
}

// The size must be the mapped size, since it is both the key for reuse and the length given to
// PLAT_freepages. A mapping that would exceed either limit, 128 entries or 4 MB in total, goes
// straight back to the system.
static void givemapping(uint8_t* memory, uint32_t size) {
    if (!memory) return;
    if (keptcount < KEPTMAPPINGS && keptbytes + size <= KEPTBYTES) {
        kept[keptcount++] = KeptMapping{memory, size};
        keptbytes += size;
        return;
    }
    PLAT_freepages(memory, size);
}

static void freekeptmappings() {
    while (keptcount) {
        --keptcount;
        PLAT_freepages(kept[keptcount].memory, kept[keptcount].size);
    }
    keptbytes = 0;
}

static bool mappagememory(TexPage* page) {
    page->memorysize = pagememorysize(page);
    const uint32_t system = PLAT_pagesize();
    // Rounds up to whole system pages: with 4096-byte pages, 5000 bytes are mapped as 8192.
    page->mappedsize = (page->memorysize + system - 1) / system * system;
    page->memory = takemapping(page->mappedsize);
    if (!page->memory) return false;
    // A new page counts against the budget at once. Nothing is evicted here; that happens in
    // commitpagememory, when an uncounted page is counted again.
    page->flags |= PAGE_RESIDENT;
    resident += page->memorysize;
    return true;
}

// A page that flushpagememory has already taken out of the sum must not be subtracted a second
// time, hence the flag test. The memory is given up in either case.
static void unmappagememory(TexPage* page) {
    if (page->flags & PAGE_RESIDENT) {
        resident -= page->memorysize;
        page->flags &= ~PAGE_RESIDENT;
    }
    givemapping(page->memory, page->mappedsize);
    page->memory = nullptr;
}

static void releasepagevram(TexPage* page) {
    if (!(page->flags & PAGE_LOADED)) return;
    const VramDevice* d = device();
    if (d && d->release) d->release(page);
    page->flags &= ~PAGE_LOADED;
}

// Textures with the same palette share one key, so the palette reference and the range of entries
// are given back only when the last of them goes. With 2 references, the first call just lowers
// the count to 1.
static void releasepalettekey(TexPage* page, int32_t paletteid) {
    for (PaletteKey& key : page->keys) {
        if (!(key.flags & KEY_USED) || key.paletteid != paletteid) continue;
        if (--key.references) continue;
        PIX_releasepalette(key.paletteid);
        RANGE_free(&page->paletterange, key.base);
        key = PaletteKey{0, -1, 0, 0, 0};
    }
}

// Expects the page to be in the table and on the list. Each rectangle with a key slot gives back
// one key reference, matching the one taken in createtexture, before the page's own palette and
// the entry ranges go. The TexRect records that callers hold are not freed here.
static void destroytexturepage(TexPage* page) {
    releasepagevram(page);
    walktexrects(
        page->root,
        [](TexRectNode* node, void* context) {
            TexPage* owner = static_cast<TexPage*>(context);
            if (node->keyslot >= 0 && node->keyslot < int32_t(PAGEKEYS))
                releasepalettekey(owner, owner->keys[node->keyslot].paletteid);
            MEM_free(0, node);
        },
        page);
    unmappagememory(page);
    if (indexed(&page->format)) PIX_releasepalette(page->format.paletteid);
    RANGE_destroy(&page->paletterange);
    unlinknode(&page->link);
    pagetable[page->handle] = nullptr;
    MEM_free(0, page);
}

static uint16_t createtexturepage(const PixFormat* format, uint32_t width, uint32_t height, uint32_t flags) {
    // The shape rules run before the size check, so a side that is enlarged past MAXPAGESIDE is
    // refused. With both rules on, 100 x 30 becomes 100 x 100 and then 128 x 128.
    if (squarepages) width = height = std::max(width, height);
    if (poweroftwopages) {
        width = std::bit_ceil(width);
        height = std::bit_ceil(height);
    }
    if (!width || !height || width > MAXPAGESIDE || height > MAXPAGESIDE) return NOPAGE;
    if (renderkind != RENDERKIND_SOFTWARE && renderkind != RENDERKIND_GLIDE && renderkind != RENDERKIND_DIRECT3D)
        return NOPAGE;
    // This only finds a slot; it stays null until the page is complete. A failure further down
    // therefore leaves no half-built page behind in the table.
    const uint16_t handle = newpageslot();
    if (handle == NOPAGE) return NOPAGE;
    TexPage* page = static_cast<TexPage*>(MEM_alloc(0, sizeof(TexPage)));
    if (!page) return NOPAGE;
    std::memset(page, 0, sizeof *page);
    page->handle = handle;
    page->format = *format;
    page->width = width;
    page->height = height;
    page->levels = 1;
    if (flags & TEX_MIPMAPS) {
        page->levels = PIX_topbit(std::min(width, height)) + 1;
        page->flags |= PAGE_MIPMAPS;
    }
    // The bits in PAGE_UNITS have the same positions in the texture flags and the page flags, so
    // they are copied straight across.
    page->flags |= flags & PAGE_UNITS;
    for (PaletteKey& key : page->keys) key.paletteid = -1;
    if (!mappagememory(page)) {
        MEM_free(0, page);
        return NOPAGE;
    }
    page->root = newtexrect(0, 0, uint16_t(width), uint16_t(height));
    // The page gets a palette of 256 entries of its own, in which several textures' palettes can
    // lie side by side. paletterange tracks which entries are taken.
    if (indexed(format)) page->format.paletteid = PIX_createpalette(PAGEPALETTE);
    const bool made = page->root && (!indexed(format) || page->format.paletteid >= 0);
    if (!made || !RANGE_create(&page->paletterange, PAGEPALETTE, 1)) {
        if (made) RANGE_destroy(&page->paletterange);
        if (page->root) MEM_free(0, page->root);
        if (indexed(format) && page->format.paletteid >= 0) PIX_releasepalette(page->format.paletteid);
        unmappagememory(page);
        MEM_free(0, page);
        return NOPAGE;
    }
    pagetable[handle] = page;
    addnodehead(&pagelist, &page->link);
    return handle;
}

// ---- palette keys ----

static int32_t findkey(const TexPage* page, int32_t paletteid) {
    for (uint32_t i = 0; i < PAGEKEYS; i++)
        if ((page->keys[i].flags & KEY_USED) && page->keys[i].paletteid == paletteid) return int32_t(i);
    return -1;
}

static int32_t freekey(const TexPage* page) {
    for (uint32_t i = 0; i < PAGEKEYS; i++)
        if (!(page->keys[i].flags & KEY_USED)) return int32_t(i);
    return -1;
}

// Returns the key slot, or -1 when the palette is missing or larger than 256 entries, or when no
// entries or key slots are left. A palette already on the page only gains a reference; its entries
// are in place, so nothing is marked for rebuilding.
static int32_t acquirepalettekey(int32_t paletteid, TexPage* page) {
    const int32_t existing = findkey(page, paletteid);
    if (existing >= 0) {
        page->keys[existing].references++;
        return existing;
    }
    const PaletteDesc* palette = PIX_getpalette(paletteid);
    if (!palette || palette->count > PAGEPALETTE) return -1;
    const int64_t base = RANGE_alloc(&page->paletterange, palette->count);
    if (base < 0) return -1;
    const int32_t slot = freekey(page);
    if (slot < 0) {
        // The entries were reserved before the slot search, so they have to be given back here.
        RANGE_free(&page->paletterange, uint32_t(base));
        return -1;
    }
    // KEY_CHANGED makes the next buildpagepalette copy the entries in. Clearing PAGE_PALETTEBUILT
    // below is needed too, or that build would be skipped.
    page->keys[slot] = PaletteKey{KEY_USED | KEY_CHANGED, PIX_addpaletteref(paletteid), uint32_t(base),
                                  palette->count, 1};
    page->flags |= PAGE_PALETTE;
    page->flags &= ~PAGE_PALETTEBUILT;
    return slot;
}

// Tests the same resources that acquirepalettekey takes, without taking them. The free entries
// must be contiguous, so the largest gap counts rather than the total.
static bool pagecanholdpalette(TexPage* page, int32_t paletteid) {
    if (findkey(page, paletteid) >= 0) return true;
    const PaletteDesc* palette = PIX_getpalette(paletteid);
    return palette && RANGE_largest(&page->paletterange) >= std::max<uint32_t>(palette->count, 1) &&
           freekey(page) >= 0;
}

// Every entry of the page palette other than the key with the key's colour gets its blue byte
// raised by 1 (wrapping), as PIX_uniquekeycolour does. A page palette belongs to its page alone, so
// no other page is marked for it (a scan of every page at each build).
static void uniquepagekey(TexPage* page) {
    const PaletteDesc* palette = PIX_getpalette(page->format.paletteid);
    const uint32_t keyindex = page->format.colourkey;
    if (!palette || !palette->entries || keyindex >= palette->count) return;
    uint32_t* entries = static_cast<uint32_t*>(palette->entries);
    const uint32_t key = entries[keyindex] & 0xFFFFFF;
    // Without this, another entry with the key's RGB would match the key colour as well. The top
    // byte is kept and blue wraps without a carry: 0x1020FF becomes 0x102000.
    for (uint32_t i = 0; i < palette->count; i++)
        if (i != keyindex && (entries[i] & 0xFFFFFF) == key)
            entries[i] = (entries[i] & 0xFFFFFF00u) | ((entries[i] + 1) & 0xFF);
}

// Brings the page palette up to date with its keys; a palette already built since its last change
// (at an upload, before the draw that sends it) is not built again.
static void buildpagepalette(TexPage* page) {
    if (!(page->flags & PAGE_PALETTE) || (page->flags & PAGE_PALETTEBUILT)) return;
    // Only used keys that changed are copied, each to its own range of entries. The key colour is
    // made unique after the copies, because they can bring the same colour back in.
    for (PaletteKey& key : page->keys)
        if ((key.flags & (KEY_USED | KEY_CHANGED)) == (KEY_USED | KEY_CHANGED)) {
            PIX_copypalette(key.paletteid, page->format.paletteid, 0, key.base, key.count);
            key.flags &= ~KEY_CHANGED;
        }
    if (keyed(&page->format)) uniquepagekey(page);
    page->flags |= PAGE_PALETTEBUILT;
}

// Call this after changing a palette's entries. It marks pages whose own palette it is and pages
// that hold a copy of it under a key; the rebuild and download wait until the page is next
// uploaded to or used.
void markpalettekey(int32_t paletteid) {
    if (paletteid < 0 || !pagetable) return;
    for (uint32_t i = 0; i < pageslots; i++) {
        TexPage* page = pagetable[i];
        if (!page) continue;
        if (indexed(&page->format) && page->format.paletteid == paletteid) {
            page->flags |= PAGE_PALETTE;
            page->flags &= ~PAGE_PALETTEBUILT;
        }
        for (PaletteKey& key : page->keys)
            if ((key.flags & KEY_USED) && key.paletteid == paletteid) {
                key.flags |= KEY_CHANGED;
                page->flags |= PAGE_PALETTE;
                page->flags &= ~PAGE_PALETTEBUILT;
            }
    }
}

// ---- textures ----

// The RGB of entry index of a palette, or -1 when it has no such entry.
static int64_t entrycolour(int32_t paletteid, uint32_t index) {
    const PaletteDesc* palette = PIX_getpalette(paletteid);
    if (!palette || index >= palette->count) return -1;
    return static_cast<const uint32_t*>(palette->entries)[index] & 0xFFFFFF;
}

// A shared page of the device format that takes the texture: the first in list order.
static TexRectNode* sharepage(const PixFormat* request, const PixFormat* format, uint16_t width, uint16_t height,
                              uint32_t flags, TexPage** found) {
    // The loop ends at the node whose next is null, which is the list's end marker and not a page.
    for (LockedNode* node = pagelist.head; node->next; node = node->next) {
        TexPage* page = pageof(node);
        if (!PIX_sameformat(&page->format, format)) continue;
        if (indexed(format) && !pagecanholdpalette(page, request->paletteid)) continue;
        // A page has a single key entry, so a keyed texture may join only if its key colour has
        // the same RGB as the page's.
        if (keyed(request) && keyed(&page->format) && indexed(request)) {
            const int64_t wanted = entrycolour(request->paletteid, request->colourkey);
            if (wanted < 0 || wanted != entrycolour(page->format.paletteid, page->format.colourkey)) continue;
        }
        if (TexRectNode* rect = alloctexrect(page->root, width, height)) {
            *found = page;
            return rect;
        }
    }
    // The second pass lets an indexed texture go onto a 16-bit page with alpha. No palette check
    // is needed, as such a page has no palette entries to share out.
    if (indexed(request) && (flags & TEX_ON16BIT))
        for (LockedNode* node = pagelist.head; node->next; node = node->next) {
            TexPage* page = pageof(node);
            if (indexed(&page->format) || page->format.bits != 16 || !page->format.alphamask) continue;
            if (TexRectNode* rect = alloctexrect(page->root, width, height)) {
                *found = page;
                return rect;
            }
        }
    return nullptr;
}

TexRect* createtexture(uint32_t width, uint32_t height, uint32_t flags, const PixFormat* format) {
    const RenderLockHold hold;
    if (!pagetable || !format || width == 0 || height == 0 || width > MAXPAGESIDE || height > MAXPAGESIDE)
        return nullptr;
    flags |= TEX_OWNPAGE;
    // A device without a memory routine reports 0 bytes, so its textures lose their mipmaps here.
    if ((flags & TEX_MIPMAPS) && texturememory() < MIPMEMORY) flags &= ~TEX_MIPMAPS;
    PixFormat devformat;
    if (!devicepixformat(format, &devformat)) return nullptr;

    TexPage* page = nullptr;
    TexRectNode* node = nullptr;
    if (flags & TEX_EXACT) {
        // Changes the texture's own size, not just the page's: an exact 256 x 4 request returns a
        // texture of 256 x 32. Callers must read the size back before uploading, because
        // uploadtexture takes that many rows.
        limitaspect(&width, &height);
        const uint16_t handle = createtexturepage(&devformat, width, height, flags);
        if (handle == NOPAGE) return nullptr;
        page = pagetable[handle];
    } else {
        // The page is rounded up while the texture keeps its size: 100 x 5 gives 128 x 8, which
        // the aspect limit raises to 128 x 16.
        uint32_t pagewidth = std::bit_ceil(width), pageheight = std::bit_ceil(height);
        limitaspect(&pagewidth, &pageheight);
        uint16_t handle = createtexturepage(&devformat, pagewidth, pageheight, flags);
        if (handle == NOPAGE) {
            // Sharing is tried only after a page of its own could not be made. The last resort is
            // a new page of the full width and the texture's height.
            node = sharepage(format, &devformat, uint16_t(width), uint16_t(height), flags, &page);
            if (!node) handle = createtexturepage(&devformat, MAXPAGESIDE, height, flags);
        }
        if (handle != NOPAGE) page = pagetable[handle];
    }
    if (!page) return nullptr;
    if (!node) node = alloctexrect(page->root, uint16_t(width), uint16_t(height));
    if (!node) return nullptr;
    TexRect* texture = static_cast<TexRect*>(MEM_alloc(0, sizeof(TexRect)));
    *texture = TexRect{node->x, node->y, uint16_t(width), uint16_t(height), format->paletteid, page->handle};
    // The slot is kept in the rectangle's node so that freeing can find the key. Both release
    // paths skip a slot of -1.
    if (indexed(&page->format)) node->keyslot = acquirepalettekey(format->paletteid, page);
    return texture;
}

static void downloadtexturepage(TexPage* page, uint32_t first, uint32_t count) {
    const VramDevice* d = device();
    if (d && d->download) d->download(page, first, count);
}

// Must be called only for a page that carries PAGE_RESIDENT, or the sum would be lowered twice.
static void flushpagememory(TexPage* page) {
    // The pixels stay in the memory copy; the page only stops counting against the budget.
    page->flags &= ~PAGE_RESIDENT;
    resident -= page->memorysize;
}

static bool commitpagememory(TexPage* page) {
    if (page->flags & PAGE_RESIDENT) return true;
    // Uncounts pages from the head of the list until this one fits. With a budget of 100, 80
    // counted and 30 wanted, dropping a page of 25 leaves 55, and 85 fits. The sum is taken in 64
    // bits so that it cannot wrap.
    while (uint64_t(resident) + page->memorysize > budget) {
        TexPage* counted = nullptr;
        for (LockedNode* node = pagelist.head; node->next && !counted; node = node->next)
            if (pageof(node)->flags & PAGE_RESIDENT) counted = pageof(node);
        // With nothing else counted the page goes over budget, so that it can always be drawn.
        if (!counted) break;
        flushpagememory(counted);
    }
    page->flags |= PAGE_RESIDENT;
    resident += page->memorysize;
    return true;
}

static bool loadpagevram(TexPage* page) {
    if (page->flags & PAGE_LOADED) return true;
    const VramDevice* d = device();
    // Each refusal by the device frees one loaded page from the head of the list and tries again.
    // The page being loaded is not marked yet, so it cannot be chosen itself. Once nothing is left
    // to release, the load fails.
    while (d && d->load && !d->load(page)) {
        TexPage* loaded = nullptr;
        for (LockedNode* node = pagelist.head; node->next && !loaded; node = node->next)
            if (pageof(node)->flags & PAGE_LOADED) loaded = pageof(node);
        if (!loaded) return false;
        releasepagevram(loaded);
    }
    // A new device copy has no contents yet, so pixels and palette are both marked for sending by
    // usetexturepage.
    page->flags |= PAGE_DIRTY | PAGE_LOADED;
    if (indexed(&page->format)) page->flags |= PAGE_PALETTE;
    return true;
}

// Makes each level from the one before it, so the order matters. For a 16 x 4 page at 8 bits,
// level 1 (8 x 2) starts at byte 64 and level 2 (4 x 1) at byte 80.
static void buildmipmaps(TexPage* page) {
    uint32_t width = page->width, height = page->height, offset = 0;
    for (uint32_t level = 1; level < page->levels; level++) {
        PixImage larger{width, height, rowbytes(width, &page->format), &page->format, page->memory + offset};
        offset += larger.pitch * height;
        width /= 2;
        height /= 2;
        PixImage smaller{width, height, rowbytes(width, &page->format), &page->format, page->memory + offset};
        PIX_downsample(&larger, &smaller);
    }
}

// Changes only the memory copy; the device gets the pixels at the next usetexturepage. pitch is in
// bytes and must cover at least one row of the texture. Returns 1 on success and 0 when an
// argument or the conversion is refused.
int uploadtexture(const TexRect* texture, const void* pixels, uint32_t pitch, const PixFormat* format) {
    const RenderLockHold hold;
    if (!texture || !pixels || !format) return 0;
    TexPage* page = texturepage(texture->page);
    if (!page || uint64_t(pitch) < (uint64_t(texture->width) * format->bits + 7) / 8) return 0;
    if (texture->x + texture->width > page->width || texture->y + texture->height > page->height) return 0;
    if (!commitpagememory(page)) return 0;
    // The page palette must hold this texture's colours before the pixels are converted to it. The
    // page stays marked, so the palette is still sent at the next use.
    if (indexed(&page->format)) buildpagepalette(page);
    // A local copy, so that the range set below applies to this conversion and not to the page.
    PixFormat pageformat = page->format;
    const uint32_t pagepitch = rowbytes(page->width, &pageformat);
    PixImage source{texture->width, texture->height, pitch, format, const_cast<void*>(pixels)};
    // On a 16-bit page 64 wide the pitch is 128 bytes, so a texture at x 3, y 2 starts at byte 2 x
    // 128 + 6 = 262.
    PixImage destination{texture->width, texture->height, pagepitch, &pageformat,
                         page->memory + size_t(texture->y) * pagepitch + rowbytes(texture->x, &pageformat)};
    if (indexed(&pageformat) && indexed(format)) {
        const int32_t slot = findkey(page, format->paletteid);
        if (slot >= 0) {
            // Limits the conversion to the entries this texture's palette holds on the page: base
            // 16 with count 16 means entries 16 to 31. Other entries belong to other textures and
            // may change or go away with them.
            pageformat.flags |= PIXF_RANGE;
            pageformat.rangefirst = page->keys[slot].base;
            pageformat.rangecount = page->keys[slot].count;
        }
    }
    if (!PIX_convert(&source, &destination)) return 0;
    page->flags |= PAGE_DIRTY;
    if (page->flags & PAGE_MIPMAPS) buildmipmaps(page);
    return 1;
}

// On success the record itself is freed, so the pointer must not be used again. On a return of 0
// nothing has been released.
int freetexture(TexRect* texture) {
    const RenderLockHold hold;
    if (!texture) return 0;
    TexPage* page = texturepage(texture->page);
    if (!page) return 0;
    TexRectNode* node = findtexrect(page->root, texture->x, texture->y, texture->width, texture->height);
    if (!node || (node->flags & TEXRECT_FREE)) return 0;
    if (node->keyslot >= 0 && node->keyslot < int32_t(PAGEKEYS))
        releasepalettekey(page, page->keys[node->keyslot].paletteid);
    freetexrect(node);
    const TexRectNode* root = page->root;
    // A free root that spans the whole page means that no texture is left on it, so the page goes
    // too. A shared page stays while another texture still uses it.
    if ((root->flags & TEXRECT_FREE) && root->x == 0 && root->y == 0 && root->width == page->width &&
        root->height == page->height)
        destroytexturepage(page);
    MEM_free(0, texture);
    return 1;
}

int texturepagesize(uint16_t handle, uint32_t* width, uint32_t* height) {
    const TexPage* page = texturepage(handle);
    if (!page) return 0;
    if (width) *width = page->width;
    if (height) *height = page->height;
    return 1;
}

// Call this before drawing from the page. The order matters: memory is counted first, then the
// device copy is made, which marks palette and pixels for sending. Returns 0 if the handle has no
// page or the device has no room.
int usetexturepage(uint16_t handle) {
    TexPage* page = texturepage(handle);
    if (!page) return 0;
    if (!(page->flags & PAGE_RESIDENT) && !commitpagememory(page)) return 0;
    if (!(page->flags & PAGE_LOADED) && !loadpagevram(page)) return 0;
    if (page->flags & PAGE_PALETTE) {
        buildpagepalette(page);
        const VramDevice* d = device();
        if (d && d->downloadpalette) d->downloadpalette(page);
        // Both flags are cleared together so that the next palette change starts a new build.
        page->flags &= ~(PAGE_PALETTE | PAGE_PALETTEBUILT);
        // For such a page a new palette means sending the pixels again, so this has to come before
        // the dirty test.
        if (page->flags & PAGE_INDEXED16) page->flags |= PAGE_DIRTY;
    }
    if (page->flags & PAGE_DIRTY) {
        downloadtexturepage(page, 0, page->height);
        page->flags &= ~PAGE_DIRTY;
    }
    // Moving the page to the tail makes it the last candidate for eviction.
    unlinknode(&page->link);
    addnodetail(&pagelist, &page->link);
    return 1;
}

// Drops the device copies but keeps the pixels in memory, so the next usetexturepage can restore a
// page without a new upload. The result is the number of table slots, not of pages: 64 right after
// inittextures.
int flushtextures() {
    if (!pagetable) return 0;
    for (uint32_t i = 0; i < pageslots; i++)
        if (TexPage* page = pagetable[i]) {
            releasepagevram(page);
            if (page->flags & PAGE_RESIDENT) flushpagememory(page);
        }
    return int(pageslots);
}

// ---- life cycle ----

static void destroyallpages() {
    for (uint32_t i = 0; i < pageslots; i++)
        if (pagetable[i]) destroytexturepage(pagetable[i]);
    // Has to come after the loop, since destroying a page can add its mapping to the kept ones.
    freekeptmappings();
}

// bytes is the budget for counted page memory. Calling it again destroys the existing pages, which
// makes earlier handles invalid. Returns 0 when the table cannot be allocated, and the manager
// then stays off.
int inittextures(uint32_t bytes) {
    if (pagetable) {
        destroyallpages();
        MEM_free(0, pagetable);
    }
    initlist(&pagelist);
    budget = bytes;
    resident = 0;
    pageslots = 0;
    pagetable = static_cast<TexPage**>(MEM_alloc(0, FIRSTPAGESLOTS * sizeof(TexPage*)));
    if (!pagetable) return 0;
    std::memset(pagetable, 0, FIRSTPAGESLOTS * sizeof(TexPage*));
    pageslots = FIRSTPAGESLOTS;
    // Page shape goes back to unrestricted, so a device's limits must be set after this call.
    setpageshape(false, false);
    initpixformats(renderkind);
    return 1;
}

int killtextures() {
    if (!pagetable) return 1;
    // Releases the device copies and stops the device while the pages still exist; destroyallpages
    // then finds nothing loaded on it.
    stopvram();
    destroyallpages();
    MEM_free(0, pagetable);
    pagetable = nullptr;
    pageslots = 0;
    return 1;
}

// A device without a start routine counts as started, so the result is 1 for the software display.
int startvram() {
    const VramDevice* d = device();
    return d && d->start ? d->start() : 1;
}

int stopvram() {
    // The device copies must be released before the device is stopped. The pages themselves
    // survive and are loaded again when next used.
    flushtextures();
    const VramDevice* d = device();
    if (d && d->stop) d->stop();
    return 1;
}
