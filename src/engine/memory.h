// The memory manager: one arena taken from the system at start-up, served under one lock. Free
// blocks sit in a splay tree keyed by size (blocks of one size chained on one node) and in address
// order, so a freed block merges with free neighbours at once. Fresh memory reads 0xAA, freed 0xBB,
// untouched arena 0xCC; every block ends with the guard word 0x12345678.
//
// Block layout: a header of one granule (at least 4 bytes) whose first 32-bit word holds the index
// of the block's descriptor, then the user's bytes, then the guard word in the last whole word. A
// block for a request of n bytes is n + granularity + 4 rounded up to the granularity (with
// granularity 4: n + 8). User pointers are aligned to the granularity.
#pragma once
#include <cstdint>

struct MemStartup {
    uint32_t base;          // 0: take the arena from the system (the only supported value)
    uint32_t size;          // arena size in bytes
    uint16_t desccount;     // number of block descriptors
    uint16_t granularity;   // allocation granularity in bytes (4, or 8 where native pointers need it)
};

// A pool of fixed-size records carved from the arena. The index stack holds the indices of the free
// records in entries 1..freecount; entry 0 is 0xFFFF. Packed to 4-byte alignment: with granularity 4
// the arena's blocks are only 4-byte aligned.
#pragma pack(push, 4)
struct FixedPool {
    uint16_t freecount;     // number of free records (the top of the index stack)
    uint16_t mempool;       // memory pool the records come from (0)
    uint16_t count;         // records in the pool
    uint32_t recordsize;    // record size, rounded up to the granularity
    uint8_t* records;       // the block that holds all records
    uint16_t* stack;        // count + 1 entries, in the same allocation as this record
};
#pragma pack(pop)

void MEM_init(const MemStartup* startup);
void MEM_shutdown();
bool MEM_active();

// Never returns the failure value: when nothing fits, "RAN OUT OF MEMORY!!" goes to the debug print
// and the program stops through fatalerror. Returns null only for a pool other than 0, or when
// fatalerror returns (off the game thread).
void* MEM_alloc(int pool, uint32_t size);
// Refuses (with a debug message) pointers that are not live blocks of the arena; null does nothing.
void MEM_free(int pool, void* block);
// Shrinks in place and releases the tail; a larger size leaves the block as it is.
void MEM_resize(int pool, void* block, uint32_t size);
// The user's bytes plus the guard word; 0 for a pool other than 0 or a pointer that is no block.
uint32_t MEM_blocksize(int pool, const void* block);
// The largest request that can still succeed; -(granularity + 4) when no block is free; 0 for a
// pool other than 0.
int32_t MEM_largestfree(int pool);
// The usable size of the arena's last block in address order, free or in use: its recorded size
// less 8; 0 for a pool other than 0 or without an arena.
int32_t MEM_lastblock(int pool);
void MEM_fill(int pool, void* address, uint32_t count, uint8_t value);

FixedPool* MEM_poolcreate(int pool, uint16_t count, uint16_t recordsize);
void MEM_pooldestroy(FixedPool* pool);
void* MEM_poolget(FixedPool* pool);   // null when the pool is empty
void MEM_poolput(FixedPool* pool, void* record);

void MEM_flushdeferred();
void MEM_swapdeferred();

// Diagnostics for tests and benchmarks: walks the block list, the size tree and the descriptor free
// list under the lock and checks that they agree (blocks contiguous and covering the pool, no two
// free blocks adjacent, every free block in the tree exactly once, tree ordered by size).
struct MemStats {
    uint32_t poolsize;      // bytes from the first block's start to the arena's end
    uint32_t freebytes;
    uint32_t usedbytes;
    uint32_t freeblocks;
    uint32_t usedblocks;
    uint32_t treenodes;     // distinct sizes in the tree (chained blocks not counted)
    uint32_t treedepth;     // nodes on the longest path from the root
    uint32_t sparedescs;    // descriptors on the free list
    bool consistent;
};
MemStats MEM_stats();
