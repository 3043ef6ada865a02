// The audio engine's sub-allocator: every engine allocation comes from one caller-owned heap block.
// No header sits inside the blocks: a table of (offset, size) entries grows down from the heap's end
// while blocks are placed upward from its start, first fit by address.
#pragma once
#include <cstdint>

// Heap header, the first 24 bytes of the heap. Data base and table top are offsets from the heap
// start, so the header keeps its size on a 64-bit build.
struct AudHeap {
    uint32_t database;  // start of the data area (24)
    uint32_t tabletop;  // entry 0 of the block table: the heap's last 8 bytes
    int32_t size;       // the whole heap in bytes
    int32_t datalimit;  // end of the usable data area from the data base; size - 32 when empty
    int32_t lowwater;   // smallest free distance ever seen
    int32_t blockcount; // minus the number of blocks
};
static_assert(sizeof(AudHeap) == 24);

// Writes the header into heap (size bytes, 8-byte aligned, already zeroed) and makes it the engine's
// allocator.
void AUD_heapinit(void* heap, int32_t size);
// A block of n bytes rounded up to a multiple of 8, or null.
void* AUD_alloc(int32_t n);
// 0, or -8 when block is not the start of a block.
int32_t AUD_free(void* block);
// The high-water use in percent of the heap.
int32_t AUD_heapuse();
// The engine's allocator (null before the first AUD_heapinit).
AudHeap* AUD_heap();
