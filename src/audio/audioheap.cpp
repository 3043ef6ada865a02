#include "audio/audioheap.h"

#include <cstring>

static AudHeap* heap;

struct HeapEntry {
    uint32_t offset;  // from the data base
    uint32_t size;
};

static uint8_t* base() { return reinterpret_cast<uint8_t*>(heap); }
static uint8_t* database() { return base() + heap->database; }
// Entry i (0, -1, -2, ...) lies 8 × |i| bytes below the table top.
static uint8_t* entryat(int32_t i) { return base() + heap->tabletop + 8 * static_cast<int64_t>(i); }
static HeapEntry readentry(int32_t i) {
    HeapEntry entry;
    std::memcpy(&entry, entryat(i), sizeof entry);
    return entry;
}
static void writeentry(int32_t i, HeapEntry entry) { std::memcpy(entryat(i), &entry, sizeof entry); }

void AUD_heapinit(void* block, int32_t size) {
    heap = static_cast<AudHeap*>(block);
    heap->database = sizeof(AudHeap);
    heap->tabletop = static_cast<uint32_t>(size - 8);
    heap->size = size;
    heap->datalimit = size - 32;
    heap->lowwater = size;
    heap->blockcount = 0;
}

AudHeap* AUD_heap() { return heap; }

void* AUD_alloc(int32_t n) {
    if (!heap || n <= 0 || n > heap->size) return nullptr;
    const int64_t c = (static_cast<int64_t>(n) + 7) & ~int64_t{7};
    const int32_t last = heap->blockcount;  // one below the lowest entry
    const int64_t limit = heap->datalimit;
    // The new table entry takes the 8 bytes at the data limit: a block reaching past it (the single
    // block that filled an empty heap) leaves no room for one.
    if (last < 0) {
        const HeapEntry top = readentry(last + 1);
        if (static_cast<int64_t>(top.offset) + top.size > limit) return nullptr;
    }
    int32_t slot = last;  // where the new entry goes: before entry slot's block, or after the last
    int64_t start = 0;
    bool found = false;
    for (int32_t i = 0; i > last; --i) {
        const HeapEntry entry = readentry(i);
        const int64_t end = entry.offset < limit ? entry.offset : limit;
        if (end - start >= c) {
            slot = i;
            found = true;
            break;
        }
        start = static_cast<int64_t>(entry.offset) + entry.size;
    }
    if (!found && limit - start < c) return nullptr;
    for (int32_t i = last; i < slot; ++i) writeentry(i, readentry(i + 1));
    writeentry(slot, HeapEntry{static_cast<uint32_t>(start), static_cast<uint32_t>(c)});
    heap->blockcount -= 1;
    heap->datalimit -= 8;
    int64_t free = heap->datalimit - (start + c);
    if (free < 0) free = 0;
    if (free < heap->lowwater) heap->lowwater = static_cast<int32_t>(free);
    return database() + start;
}

int32_t AUD_free(void* block) {
    if (!heap || !block) return -8;
    const int64_t offset = static_cast<uint8_t*>(block) - database();
    if (offset < 0 || offset >= heap->size) return -8;
    for (int32_t i = 0; i > heap->blockcount; --i) {
        if (readentry(i).offset != offset) continue;
        for (int32_t j = i; j > heap->blockcount + 1; --j) writeentry(j, readentry(j - 1));
        heap->blockcount += 1;
        heap->datalimit += 8;
        return 0;
    }
    return -8;
}

int32_t AUD_heapuse() {
    if (!heap || heap->size <= 0) return 0;
    return static_cast<int32_t>((static_cast<int64_t>(heap->size) - heap->lowwater) * 100 / heap->size);
}
