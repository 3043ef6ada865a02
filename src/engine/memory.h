// The memory manager: one arena taken from the system at start-up, served under one lock. Free
// blocks sit in a splay tree keyed by size (blocks of one size chained on one node) and in address
// order, so a freed block merges with free neighbours at once. Fresh memory reads 0xAA, freed 0xBB,
// untouched arena 0xCC; every block ends with the guard word 0x12345678.
#pragma once
#include <cstdint>

struct MemStartup {
    uint32_t base;          // 0: take the arena from the system
    uint32_t size;          // arena size in bytes
    uint16_t desccount;     // number of block descriptors
    uint16_t granularity;   // allocation granularity in bytes (4, or 8 where native pointers need it)
};

struct FixedPool;

void MEM_init(const MemStartup* startup);
void MEM_shutdown();
bool MEM_active();

// Never returns the failure value: when nothing fits, "RAN OUT OF MEMORY!!" goes to the debug print
// and the program stops through fatalerror. Returns null only for a pool other than 0, or when
// fatalerror returns (off the game thread).
void* MEM_alloc(int pool, uint32_t size);
void MEM_free(int pool, void* block);
void MEM_resize(int pool, void* block, uint32_t size);
uint32_t MEM_blocksize(int pool, const void* block);
int32_t MEM_largestfree(int pool);
void MEM_fill(int pool, void* address, uint32_t count, uint8_t value);

FixedPool* MEM_poolcreate(int pool, uint16_t count, uint16_t recordsize);
void MEM_pooldestroy(FixedPool* pool);
void* MEM_poolget(FixedPool* pool);   // null when the pool is empty
void MEM_poolput(FixedPool* pool, void* record);

void MEM_flushdeferred();
void MEM_swapdeferred();
