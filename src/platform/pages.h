// Whole pages straight from the system, read-write, outside the memory arena.
#pragma once
#include <cstddef>
#include <cstdint>

// The system's page size in bytes.
uint32_t PLAT_pagesize();
// bytes must be a whole number of pages; null when the system refuses.
void* PLAT_allocpages(size_t bytes);
void PLAT_freepages(void* block, size_t bytes);

// Test hook: while false the system refuses every page allocation.
void PLAT_setpagesavailable(bool available);
