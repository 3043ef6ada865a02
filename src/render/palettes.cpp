/*
 * Keeps reference-counted palettes in a growing pointer table, their entries converted to 32 bits
 * by PIX_makepalette. registerentries takes over the converted array and uses the palette's slot
 * as its id, which the other calls look up through PTR_get. The last release frees the slot, and
 * PTR_add hands out the lowest free one, so an old id can come to mean another palette.
 * PIX_initpalettes forgets the table without freeing it, so PIX_killpalettes has to come first
 * when palettes exist.
 */
#include "render/palettes.h"

#include "engine/memory.h"
#include "render/pixformat.h"
#include "render/vram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

struct Palette {
    int32_t id;
    uint32_t references;
    PaletteDesc desc;  // 32-bit entries 0xAARRGGBB
};

enum : uint32_t { PALETTESTEP = 1024 };

static PtrTable registry = {nullptr, 0, PALETTESTEP};

// ---- pointer tables ----

int32_t PTR_add(PtrTable* table, void* pointer) {
    for (uint32_t i = 0; i < table->count; i++)
        if (!table->slots[i]) {
            table->slots[i] = pointer;
            return int32_t(i);
        }
    const uint32_t step = table->step ? table->step : 1;
    // Keeps the index within int32_t and the byte count within 32 bits: at most 268435455 slots
    // with 8-byte pointers.
    if (uint64_t(table->count) + step > uint64_t(INT32_MAX) / sizeof(void*)) return -1;
    const uint32_t count = table->count + step;
    // The table is not touched until the new array exists, so a failed allocation leaves it as it
    // was.
    void** slots = static_cast<void**>(MEM_alloc(0, count * uint32_t(sizeof(void*))));
    if (!slots) return -1;
    std::memset(slots, 0, count * sizeof(void*));
    if (table->count) std::memcpy(slots, table->slots, table->count * sizeof(void*));
    if (table->slots) MEM_free(0, table->slots);
    const int32_t index = int32_t(table->count);
    table->slots = slots;
    table->count = count;
    table->slots[index] = pointer;
    return index;
}

void* PTR_get(const PtrTable* table, int32_t index) {
    return index >= 0 && uint32_t(index) < table->count ? table->slots[index] : nullptr;
}

void PTR_clear(PtrTable* table, int32_t index) {
    if (index >= 0 && uint32_t(index) < table->count) table->slots[index] = nullptr;
}

// Frees the array alone; the objects in the slots must be freed before, as PIX_killpalettes does.
// step is kept, so the table can grow again.
void PTR_free(PtrTable* table) {
    if (table->slots) MEM_free(0, table->slots);
    table->slots = nullptr;
    table->count = 0;
}

// ---- registry ----

static Palette* palette(int32_t id) { return static_cast<Palette*>(PTR_get(&registry, id)); }

static uint32_t* entriesof(Palette* p) { return static_cast<uint32_t*>(p->desc.entries); }

void PIX_initpalettes() {
    registry = PtrTable{nullptr, 0, PALETTESTEP};
}

void PIX_killpalettes() {
    for (uint32_t i = 0; i < registry.count; i++)
        if (Palette* p = palette(int32_t(i))) {
            MEM_free(0, p->desc.entries);
            MEM_free(0, p);
        }
    PTR_free(&registry);
}

uint32_t PIX_palettecount() {
    uint32_t count = 0;
    for (uint32_t i = 0; i < registry.count; i++) count += registry.slots[i] != nullptr;
    return count;
}

// An empty palette still gets room for one entry, so null means only failure.
static uint32_t* allocentries(uint32_t count) {
    return static_cast<uint32_t*>(PIX_tryalloc(uint64_t(count ? count : 1) * 4));
}

uint32_t* PIX_makepalette(const PaletteDesc* desc) {
    if (!desc || desc->bits == 0 || desc->bits > 32) return nullptr;
    uint32_t* entries = allocentries(desc->count);
    if (!entries) return nullptr;
    // Entries take whole bytes, lowest byte first: 15 bits use 2 bytes, and the bytes 0x34, 0x12
    // read as 0x1234.
    const uint32_t size = (desc->bits + 7) / 8;
    const uint8_t* in = static_cast<const uint8_t*>(desc->entries);
    for (uint32_t i = 0; i < desc->count; i++) {
        // Without source entries the result is all zero, alpha included.
        if (!in) {
            entries[i] = 0;
            continue;
        }
        uint32_t value = 0;
        for (uint32_t b = 0; b < size; b++) value |= uint32_t(in[uint64_t(i) * size + b]) << (8 * b);
        const uint32_t alpha = desc->alphamask ? PIX_getchannel(value, desc->alphamask) : 255;
        entries[i] = alpha << 24 | PIX_getchannel(value, desc->redmask) << 16 | PIX_getchannel(value, desc->greenmask) << 8 |
                     PIX_getchannel(value, desc->bluemask);
    }
    return entries;
}

// Owns entries from the call on and frees them on failure, so callers must not.
static int32_t registerentries(uint32_t* entries, uint32_t count) {
    Palette* p = static_cast<Palette*>(PIX_tryalloc(sizeof(Palette)));
    if (!p) {
        MEM_free(0, entries);
        return -1;
    }
    p->references = 1;
    p->desc = PaletteDesc{0xFF0000, 0xFF00, 0xFF, 0xFF000000, count, 32, entries};
    p->id = PTR_add(&registry, p);
    if (p->id < 0) {
        MEM_free(0, entries);
        MEM_free(0, p);
        return -1;
    }
    return p->id;
}

int32_t PIX_registerpalette(const PaletteDesc* desc) {
    uint32_t* entries = PIX_makepalette(desc);
    return entries ? registerentries(entries, desc->count) : -1;
}

int32_t PIX_createpalette(uint32_t n) {
    uint32_t* entries = allocentries(n);
    if (!entries) return -1;
    std::memset(entries, 0, uint64_t(n) * 4);
    return registerentries(entries, n);
}

int32_t PIX_addpaletteref(int32_t id) {
    Palette* p = palette(id);
    if (!p) return -1;
    p->references++;
    return id;
}

void PIX_releasepalette(int32_t id) {
    Palette* p = palette(id);
    if (!p) return;
    if (p->references > 1) {
        p->references--;
        return;
    }
    MEM_free(0, p->desc.entries);
    MEM_free(0, p);
    PTR_clear(&registry, id);
}

// Points at the live descriptor: later edits show through it, and it dangles after the last
// release.
const PaletteDesc* PIX_getpalette(int32_t id) {
    Palette* p = palette(id);
    return p ? &p->desc : nullptr;
}

// first and n cut to count entries; false when nothing is left.
static bool cutrange(uint32_t count, uint32_t first, uint32_t* n) {
    // Tested before the subtraction, which would wrap otherwise. With count 256 and first 250, an
    // n of 20 becomes 6.
    if (first >= count) return false;
    if (*n > count - first) *n = count - first;
    return *n > 0;
}

// first applies to the destination only; the source is read from its entry 0. n is cut to fit both
// before anything is converted.
void PIX_setpaletteentries(int32_t id, uint32_t first, uint32_t n, const PaletteDesc* desc) {
    Palette* p = palette(id);
    if (!p || !desc) return;
    if (n > desc->count) n = desc->count;
    if (!cutrange(p->desc.count, first, &n)) return;
    PaletteDesc part = *desc;
    part.count = n;
    uint32_t* converted = PIX_makepalette(&part);
    if (!converted) return;
    std::memcpy(entriesof(p) + first, converted, uint64_t(n) * 4);
    MEM_free(0, converted);
    markpalettekey(id);
}

void PIX_scalepalette(int32_t id, uint32_t first, uint32_t n, float factor) {
    Palette* p = palette(id);
    if (!p || !cutrange(p->desc.count, first, &n)) return;
    // A negative or NaN factor counts as 0. Alpha is scaled like the colours and each byte stops
    // at 255: 0xFF804020 by 0.5 gives 0x80402010, as 127.5 rounds to 128.
    const double scale = factor > 0 ? double(factor) : 0.0;
    for (uint32_t i = first; i < first + n; i++) {
        uint32_t entry = entriesof(p)[i], result = 0;
        for (int b = 0; b < 32; b += 8) {
            const double value = std::min(255.0, double(entry >> b & 0xFF) * scale);
            result |= uint32_t(std::lround(value)) << b;
        }
        entriesof(p)[i] = result;
    }
    markpalettekey(id);
}

// Returns 1 whenever both palettes exist, even if nothing is left to copy. Both ids may be the
// same, so the ranges can overlap, which memmove allows.
int PIX_copypalette(int32_t sourceid, int32_t destinationid, uint32_t sourcefirst, uint32_t destinationfirst,
                    uint32_t n) {
    Palette* s = palette(sourceid);
    Palette* d = palette(destinationid);
    if (!s || !d) return 0;
    if (cutrange(s->desc.count, sourcefirst, &n) && cutrange(d->desc.count, destinationfirst, &n))
        std::memmove(entriesof(d) + destinationfirst, entriesof(s) + sourcefirst, uint64_t(n) * 4);
    return 1;
}

// Other entries equal to the key colour, alpha ignored, get 1 added to blue: 0xFF102030 becomes
// 0xFF102031. Blue 255 wraps to 0 without carrying into green.
void PIX_uniquekeycolour(int32_t id, uint32_t keyindex) {
    Palette* p = palette(id);
    if (!p || keyindex >= p->desc.count) return;
    uint32_t* entries = entriesof(p);
    const uint32_t key = entries[keyindex] & 0xFFFFFF;
    for (uint32_t i = 0; i < p->desc.count; i++)
        if (i != keyindex && (entries[i] & 0xFFFFFF) == key)
            entries[i] = (entries[i] & 0xFFFFFF00u) | ((entries[i] + 1) & 0xFF);
    markpalettekey(id);
}

// Squared distance weighted 4 for green, 2 for red and 1 for blue and alpha; its maximum, 520200,
// fits an int. A red error of 14 (392) beats a green error of 10 (400). Ties keep the lowest
// index, and a count of 0 gives 0.
uint32_t PIX_nearestcolour(uint32_t colour, const uint32_t* entries, uint32_t count) {
    uint32_t best = 0, bestdistance = UINT32_MAX;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t entry = entries[i];
        const int db = int(entry & 0xFF) - int(colour & 0xFF);
        const int dg = int(entry >> 8 & 0xFF) - int(colour >> 8 & 0xFF);
        const int dr = int(entry >> 16 & 0xFF) - int(colour >> 16 & 0xFF);
        const int da = int(entry >> 24) - int(colour >> 24);
        const uint32_t distance = uint32_t(db * db + 4 * dg * dg + 2 * dr * dr + da * da);
        if (distance == 0) return i;
        if (distance < bestdistance) {
            bestdistance = distance;
            best = i;
        }
    }
    return best;
}
