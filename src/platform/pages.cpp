/*
 * Maps and unmaps private anonymous memory, with an atomic switch that makes allocations fail
 * while it is off, and keeps no record of block sizes, so freeing takes the byte count again.
 */
#include "platform/pages.h"

#include <atomic>
#include <sys/mman.h>
#include <unistd.h>

static std::atomic<bool> pagesavailable{true};

uint32_t PLAT_pagesize() {
    long size = sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<uint32_t>(size) : 4096u;
}

void* PLAT_allocpages(size_t bytes) {
    if (bytes == 0 || !pagesavailable.load(std::memory_order_acquire)) return nullptr;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null.
    return block == MAP_FAILED ? nullptr : block;
}

void PLAT_freepages(void* block, size_t bytes) {
    if (block && bytes) munmap(block, bytes);
}

void PLAT_setpagesavailable(bool available) { pagesavailable.store(available, std::memory_order_release); }
