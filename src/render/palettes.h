// The registry of reference-counted palettes that formats and textures name by id, and the
// operations on their entries. Every registered palette holds 32-bit entries, stored as the bytes
// blue, green, red, alpha (the value 0xAARRGGBB).
#pragma once
#include <cstdint>

// A caller's description of a palette.
struct PaletteDesc {
    uint32_t redmask, greenmask, bluemask, alphamask;  // of the caller's entries
    uint32_t count;                                    // entries
    uint32_t bits;                                     // bits per entry, 1..32
    void* entries;                                     // little-endian, (bits + 7) / 8 bytes each
};

// A growable table of pointers; a free slot is null.
struct PtrTable {
    void** slots;
    uint32_t count;
    uint32_t step;
};
// The first free slot, growing by the step when there is none; -1 when memory runs out.
int32_t PTR_add(PtrTable* table, void* pointer);
void* PTR_get(const PtrTable* table, int32_t index);
void PTR_clear(PtrTable* table, int32_t index);
void PTR_free(PtrTable* table);

void PIX_initpalettes();
void PIX_killpalettes();
// Registers a copy of the description's entries as 32-bit entries (count zeroed entries when it has
// none), with one reference; the id, or -1 (bits per entry 0 or above 32, no memory).
int32_t PIX_registerpalette(const PaletteDesc* desc);
// A palette of n zeroed entries; the id or -1.
int32_t PIX_createpalette(uint32_t n);
// One more reference; the id, -1 when not registered.
int32_t PIX_addpaletteref(int32_t id);
// One reference less; the last frees the palette and its id.
void PIX_releasepalette(int32_t id);
// The palette's own description (32-bit entries), null when not registered.
const PaletteDesc* PIX_getpalette(int32_t id);
// Registered palettes (tests).
uint32_t PIX_palettecount();
// A new array of the description's entries as 32-bit entries (from the memory manager), or null.
uint32_t* PIX_makepalette(const PaletteDesc* desc);
// Entry ranges are cut to the palette(s); each call that changes entries marks the pages using the
// palette for a rebuild.
void PIX_setpaletteentries(int32_t id, uint32_t first, uint32_t n, const PaletteDesc* desc);
// Every byte of the entries becomes byte x factor, at most 255, rounded; a negative factor gives 0.
void PIX_scalepalette(int32_t id, uint32_t first, uint32_t n, float factor);
// 1, or 0 when either palette is missing.
int PIX_copypalette(int32_t sourceid, int32_t destinationid, uint32_t sourcefirst, uint32_t destinationfirst,
                    uint32_t n);
// Every other entry with the key entry's red, green and blue gets its blue byte raised by 1 (wrapping).
void PIX_uniquekeycolour(int32_t id, uint32_t keyindex);
// The first entry nearest the colour (0xAARRGGBB) by db^2 + 4 dg^2 + 2 dr^2 + da^2; 0 when count is 0.
uint32_t PIX_nearestcolour(uint32_t colour, const uint32_t* entries, uint32_t count);
