/*
 * Copies a descriptor's list of memory regions into the slots of a set and back again. The regions
 * must all be added before the first set is created, because the set fixes its image size then,
 * and the descriptor's count of sets closes the list. A new set starts disabled, so it must be
 * enabled before it saves or restores. Saving gathers the regions into a free slot, and restoring
 * scatters them back and frees that slot.
 */
#include "match/snapshot.h"

#include <cstring>

#include "engine/debug.h"
#include "engine/memory.h"

// Slot ids start at 0 and become SNAP_FREEID after a restore, so neither value can name a saved
// image.
static bool isfree(uint32_t id) { return id == 0 || id == SNAP_FREEID; }

SnapDesc* SNAP_createdesc(uint16_t capacity)
{
    // Header and entries share one block, so a single free releases both.
    auto* desc = static_cast<SnapDesc*>(MEM_alloc(0, uint32_t(sizeof(SnapDesc) + capacity * sizeof(SnapRegion))));
    if (!desc) return nullptr;
    desc->capacity = capacity;
    desc->count = 0;
    desc->sets = 0;
    desc->regions = reinterpret_cast<SnapRegion*>(desc + 1);
    return desc;
}

void SNAP_addregion(SnapDesc* desc, void* address, uint32_t size, SnapCompareFn compare)
{
    if (!desc) return;
    if (desc->count >= desc->capacity) {
        format_message("SNAP_addregion - DESCRIPTOR FULL (%u regions)\n", desc->capacity);
        return;
    }
    if (desc->sets) {
        format_message("SNAP_addregion - DESCRIPTOR IN USE BY %u SETS\n", desc->sets);
        return;
    }
    desc->regions[desc->count++] = {address, size, compare};
}

uint32_t SNAP_totalsize(const SnapDesc* desc)
{
    uint32_t total = 0;
    if (desc)
        for (uint16_t i = 0; i < desc->count; ++i) total += desc->regions[i].size;
    return total;
}

SnapSet* SNAP_create(SnapDesc* desc, uint32_t slots)
{
    if (!desc) return nullptr;
    const uint8_t capacity = uint8_t(slots);
    const uint32_t recordsize = SNAP_totalsize(desc);
    // The product is taken in 64 bits so that it cannot wrap before the limit check.
    const uint64_t bytes = sizeof(SnapSet) + uint64_t(capacity) * recordsize;
    if (bytes > UINT32_MAX / 2) {
        format_message("SNAP_create - %u SLOTS OF %u BYTES TOO LARGE\n", capacity, recordsize);
        return nullptr;
    }
    auto* set = static_cast<SnapSet*>(MEM_alloc(0, uint32_t(bytes)));
    if (!set) return nullptr;
    auto* ids = static_cast<uint32_t*>(MEM_alloc(0, capacity ? capacity * uint32_t(sizeof(uint32_t)) : 4u));
    if (!ids) {
        MEM_free(0, set);
        return nullptr;
    }
    std::memset(ids, 0, capacity * sizeof(uint32_t));
    *set = {desc, 0, capacity, 0, recordsize, ids, reinterpret_cast<uint8_t*>(set + 1)};
    desc->sets++;
    return set;
}

void SNAP_destroy(SnapSet* set, bool freedesc)
{
    if (!set) return;
    // Read before the set is freed, as the descriptor is still needed below.
    SnapDesc* desc = set->desc;
    MEM_free(0, set->ids);
    MEM_free(0, set);
    if (!desc) return;
    if (desc->sets) desc->sets--;
    if (freedesc) MEM_free(0, desc);
}

uint8_t SNAP_enable(SnapSet* set, int32_t value)
{
    if (!set) return 0;
    // The low byte decides: 1 enables, 0 disables, and 255 reads as -1 and changes nothing.
    if (int8_t(value) >= 0) set->enabled = uint8_t(value);
    return set->enabled;
}

// True when the set's images still match its descriptor's regions.
static bool sizeagrees(const SnapSet* set, const char* caller)
{
    // Copying walks the current region sizes, so a larger total would run past the slot's image.
    const uint32_t total = SNAP_totalsize(set->desc);
    if (total == set->recordsize) return true;
    format_message("%s - REGIONS HOLD %u BYTES, IMAGES %u\n", caller, total, set->recordsize);
    return false;
}

uint32_t SNAP_save(SnapSet* set, uint32_t id)
{
    if (!set) return 0;
    const uint32_t freeslots = uint32_t(set->capacity - set->used);
    if (!set->enabled || freeslots == 0) return freeslots;
    if (isfree(id)) {
        format_message("SNAP_save - BAD ID %08X\n", id);
        return freeslots;
    }
    if (!sizeagrees(set, "SNAP_save")) return freeslots;
    // Takes the lowest free slot without looking for the same id in other slots.
    for (uint32_t slot = 0; slot < set->capacity; ++slot) {
        if (!isfree(set->ids[slot])) continue;
        set->ids[slot] = id;
        SNAP_gather(set->desc, set->records + size_t(slot) * set->recordsize);
        set->used++;
        break;
    }
    return uint32_t(set->capacity - set->used);
}

uint32_t SNAP_restore(SnapSet* set, uint32_t id)
{
    if (!set || !set->enabled || isfree(id)) return 0;
    if (!sizeagrees(set, "SNAP_restore")) return 0;
    // Searches from the top: if an id was saved into slots 0 and 1, slot 1 is restored first and
    // slot 0 by the next call.
    for (uint32_t slot = set->capacity; slot-- > 0;) {
        if (set->ids[slot] != id) continue;
        SNAP_scatter(set->desc, set->records + size_t(slot) * set->recordsize);
        set->ids[slot] = SNAP_FREEID;
        set->used--;
        break;
    }
    return 0;
}

void SNAP_gather(const SnapDesc* desc, uint8_t* record)
{
    if (!desc || !record) return;
    for (uint16_t i = 0; i < desc->count; ++i) {
        const SnapRegion& region = desc->regions[i];
        if (region.size) std::memcpy(record, region.address, region.size);
        // Images are packed without padding: regions of 8 and 4 bytes lie at offsets 0 and 8, and
        // slot 2 of such a set starts at byte 24.
        record += region.size;
    }
}

void SNAP_scatter(const SnapDesc* desc, const uint8_t* record)
{
    if (!desc || !record) return;
    for (uint16_t i = 0; i < desc->count; ++i) {
        const SnapRegion& region = desc->regions[i];
        // The same walk as in the gather, so each region gets its own bytes back.
        if (region.size) std::memcpy(region.address, record, region.size);
        record += region.size;
    }
}
