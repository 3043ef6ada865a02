// The snapshot registry: modules register the memory regions that make up their part of the match
// state in a descriptor; a snapshot set over a descriptor copies all of them, in registration order,
// into one of its slots under a four-character id and back. The network in-game menus save the match
// as 'sav1' and 'sav2' when they open and restore it when they close.
//
// An object record is registered over its state range only (OBJ_STATEOFFSET, OBJ_STATESIZE in
// engine/objects.h), so a restore leaves its list links live.
#pragma once
#include <cstdint>

// Compares two copies of a region; stored with the region, never called by the registry.
using SnapCompareFn = int32_t (*)(const void* a, const void* b);

struct SnapRegion {
    void* address;
    uint32_t size;
    SnapCompareFn compare;   // null when none
};

// A region descriptor: the region entries follow the header in the same arena block.
struct SnapDesc {
    uint16_t capacity;
    uint16_t count;
    uint16_t sets;           // live sets made over it: no region may be added while any exists
    SnapRegion* regions;
};

struct SnapSet {
    SnapDesc* desc;
    uint8_t enabled;         // saves and restores do nothing while 0
    uint8_t capacity;        // slots
    uint8_t used;            // slots holding an image
    uint32_t recordsize;     // bytes of one image: the descriptor's total size at creation
    uint32_t* ids;           // per slot: the id of its image, SNAP_FREEID or 0 when free
    uint8_t* records;        // capacity x recordsize bytes, slot after slot
};

// The id a restored slot is left with.
constexpr uint32_t SNAP_FREEID = 0xFFFF;

// A snapshot id: four characters, the first in the most significant byte.
constexpr uint32_t SNAP_id(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 | uint32_t(uint8_t(text[2])) << 8 |
           uint32_t(uint8_t(text[3]));
}

// A descriptor for up to `capacity` regions, from the arena.
SnapDesc* SNAP_createdesc(uint16_t capacity);
// Appends a region. Refused with a message, the count unchanged, when the descriptor is full or a
// set has been made over it (the set's images would not hold the region).
void SNAP_addregion(SnapDesc* desc, void* address, uint32_t size, SnapCompareFn compare);
uint32_t SNAP_totalsize(const SnapDesc* desc);
// A disabled, empty set of `slots` slots (taken as a byte) over the descriptor.
SnapSet* SNAP_create(SnapDesc* desc, uint32_t slots);
// Frees the ids and the set and, when asked, the descriptor.
void SNAP_destroy(SnapSet* set, bool freedesc);
// A value that is not negative as a signed byte becomes the enabled byte; returns the enabled byte
// (so -1 only reads it).
uint8_t SNAP_enable(SnapSet* set, int32_t value);
// Gathers every region into a free slot under the id; returns the free slots left. A disabled or
// full set changes nothing and returns the free count.
uint32_t SNAP_save(SnapSet* set, uint32_t id);
// Scatters the slot saved under the id back into the regions and frees the slot; an id that is not
// saved changes nothing. Returns 0.
uint32_t SNAP_restore(SnapSet* set, uint32_t id);
// Copy every region, in registration order, into / out of one contiguous record.
void SNAP_gather(const SnapDesc* desc, uint8_t* record);
void SNAP_scatter(const SnapDesc* desc, const uint8_t* record);
