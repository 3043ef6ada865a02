/*
 * Serves variable-size blocks and fixed-size records from one arena, whose front holds a table of
 * block descriptors and whose rest is the pool. The blocks tile the pool without gaps in an
 * address-ordered list, and the free ones also sit in a splay tree keyed by size. An allocation
 * takes a free block out of the tree, cuts off the surplus and writes the descriptor's index into
 * its header, by which a later free or resize finds the descriptor again. Freeing joins the block
 * with free neighbours. MEM_init must run first, and one mutex guards the shared state.
 */
#include "engine/memory.h"

#include "engine/app.h"
#include "engine/debug.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

enum : uint32_t { MEMF_FREE = 1 };

constexpr uint32_t GUARDWORD = 0x12345678;

// One per block of the arena, free or allocated. Blocks in the size tree have non-null tree links
// (the sentinel stands for an empty one); blocks chained behind a tree node have null tree links.
struct MemBlockDesc {
    // Address of the header; the user's bytes begin one granularity later. Null while the
    // descriptor is spare, so MEM_findblock cannot match a stale index to it.
    uint8_t* start;
    uint32_t size;
    uint32_t flags;
    MemBlockDesc* next;      // address order; also links descriptors not in use
    MemBlockDesc* previous;
    MemBlockDesc* smaller;
    MemBlockDesc* larger;
    MemBlockDesc* samesize;
};

struct MemPool {
    uint32_t granularity;    // also the size of a block's header
    uint32_t desccount;
    MemBlockDesc* table;
    MemBlockDesc* spare;     // descriptors not in use
    MemBlockDesc* first;     // first block in address order
    MemBlockDesc* root;      // root of the size tree
    uint8_t* poolstart;
    uint32_t poolsize;
    void* arena;
    // Kept because the aligned operator delete must be given the same alignment as the operator
    // new that made the arena.
    std::size_t arenaalign;
};

}  // namespace

static MemPool mem;
// Stands for every empty tree link, so the descent can read a child's size without a null test.
// MEM_splay overwrites its size on each descent, so even a lookup by splay changes shared state
// and needs the lock.
static MemBlockDesc sentinel;
// Not recursive: a function that holds it may call the static helpers, but not another function
// that locks it.
static std::mutex memlock;

// Works in 64 bits so that a request near the 32-bit limit does not wrap to a small one. With
// granularity 16, 120 becomes 128 and 128 stays 128.
static uint64_t MEM_roundup(uint64_t value) {
    return (value + mem.granularity - 1) / mem.granularity * mem.granularity;
}

// Bytes a block carries besides the user's: header and guard word.
static uint32_t MEM_overhead() { return mem.granularity + 4; }

static void MEM_fillbytes(void* address, uint32_t count, uint8_t value) {
    auto* p = static_cast<uint8_t*>(address);
    const uint32_t word = value * 0x01010101u;
    for (uint32_t n = count / 4; n; --n, p += 4) std::memcpy(p, &word, 4);
    for (uint32_t n = count % 4; n; --n) *p++ = value;
}

static void MEM_putword(uint8_t* at, uint32_t word) { std::memcpy(at, &word, 4); }

static uint32_t MEM_getword(const uint8_t* at) {
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

static MemBlockDesc* MEM_getdesc() {
    MemBlockDesc* desc = mem.spare;
    if (desc) mem.spare = desc->next;
    return desc;
}

// Clearing the whole descriptor also nulls its start, which is what invalidates old header indices
// pointing at it.
static void MEM_putdesc(MemBlockDesc* desc) {
    *desc = MemBlockDesc{};
    desc->next = mem.spare;
    mem.spare = desc;
}

// Top-down splay around a size: the node with that size, or the last node on the search path,
// becomes the root. The sentinel takes the key so the descent stops at an empty link.
static MemBlockDesc* MEM_splay(uint32_t key, MemBlockDesc* t) {
    if (t == &sentinel) return t;
    MemBlockDesc header{};
    header.smaller = header.larger = &sentinel;
    MemBlockDesc* leftmax = &header;   // largest node of the tree of smaller sizes
    MemBlockDesc* rightmin = &header;  // smallest node of the tree of larger sizes
    sentinel.size = key;
    for (;;) {
        if (key < t->size) {
            // The key lies two steps down the same side, so the child is rotated above t first,
            // which shortens the path for later searches. At an empty link the sentinel's size
            // equals the key, the test fails, and the sentinel is never rotated into the tree.
            if (key < t->smaller->size) {
                MemBlockDesc* y = t->smaller;
                t->smaller = y->larger;
                y->larger = t;
                t = y;
            }
            if (t->smaller == &sentinel) break;
            // Node t and its larger subtree all exceed the key, so they hang below the smallest
            // node collected so far; its smaller link is filled by the next such node or after the
            // loop.
            rightmin->smaller = t;
            rightmin = t;
            t = t->smaller;
        } else if (key > t->size) {
            if (key > t->larger->size) {
                MemBlockDesc* y = t->larger;
                t->larger = y->smaller;
                y->smaller = t;
                t = y;
            }
            if (t->larger == &sentinel) break;
            leftmax->larger = t;
            leftmax = t;
            t = t->larger;
        } else {
            break;
        }
    }
    // The header's links end up crossed: its larger link holds the tree of smaller sizes, its
    // smaller link the tree of larger ones. Splaying 256 in a chain 64, 128, 256 of larger links
    // rotates 128 above 64, collects 128 on the left and ends with 256 on top, 128 as its smaller
    // child and 64 below that.
    leftmax->larger = t->smaller;
    rightmin->smaller = t->larger;
    t->smaller = header.larger;
    t->larger = header.smaller;
    return t;
}

// Needs a block that is in neither the tree nor a chain and whose size is final, since the size is
// the key. Equal sizes share one tree node, so sizes in the tree are distinct.
static void MEM_treeinsert(MemBlockDesc* desc) {
    desc->samesize = nullptr;
    if (mem.root == &sentinel) {
        desc->smaller = desc->larger = &sentinel;
        mem.root = desc;
        return;
    }
    MemBlockDesc* node = mem.root;
    for (;;) {
        if (desc->size < node->size) {
            if (node->smaller == &sentinel) {
                node->smaller = desc;
                desc->smaller = desc->larger = &sentinel;
                break;
            }
            node = node->smaller;
        } else if (desc->size > node->size) {
            if (node->larger == &sentinel) {
                node->larger = desc;
                desc->smaller = desc->larger = &sentinel;
                break;
            }
            node = node->larger;
        } else {
            // Chained directly behind the node, ahead of the blocks already chained.
            desc->samesize = node->samesize;
            node->samesize = desc;
            desc->smaller = desc->larger = nullptr;
            break;
        }
    }
    mem.root = MEM_splay(desc->size, mem.root);
}

static void MEM_treeremove(MemBlockDesc* desc) {
    // The block must still have the size it was inserted with; the splay then brings the node of
    // that size to the root, which is either the block itself or the head of the chain that holds
    // it.
    MemBlockDesc* root = MEM_splay(desc->size, mem.root);
    if (!root->samesize) {
        if (root->smaller == &sentinel) {
            mem.root = root->larger;
        } else if (root->larger == &sentinel) {
            mem.root = root->smaller;
        } else {
            // Every size on the left is below the key, so this brings the left's largest up; it
            // has no larger subtree to lose.
            MemBlockDesc* left = MEM_splay(desc->size, root->smaller);
            left->larger = root->larger;
            mem.root = left;
        }
    } else if (root == desc) {
        // The first chained block takes over the tree position. Its null tree links are replaced
        // by the old root's, and its own samesize link already leads to the rest of the chain.
        MemBlockDesc* heir = root->samesize;
        heir->smaller = root->smaller;
        heir->larger = root->larger;
        mem.root = heir;
    } else {
        mem.root = root;
        MemBlockDesc* link = root;
        while (link->samesize != desc) link = link->samesize;
        link->samesize = desc->samesize;
    }
    desc->smaller = desc->larger = desc->samesize = nullptr;
}

// First fitting block on the root's path of larger sizes, taken out of the tree.
static MemBlockDesc* MEM_bestfit(uint32_t need) {
    // Only larger links are followed, so the result fits but need not be the tightest: with 64 at
    // the root, 256 as its larger child and 128 below that, a need of 100 takes the 256.
    MemBlockDesc* node = mem.root;
    while (node != &sentinel && node->size < need) node = node->larger;
    if (node == &sentinel) return nullptr;
    mem.root = MEM_splay(node->size, mem.root);
    // Taking a chained block leaves the shape of the tree alone; only when the node has no chain
    // must the node itself be removed.
    MemBlockDesc* chained = mem.root->samesize;
    if (chained) {
        mem.root->samesize = chained->samesize;
        chained->samesize = nullptr;
        return chained;
    }
    MEM_treeremove(node);
    return node;
}

// Cuts the block after its first `size` bytes; the tail gets a new descriptor with the same flags.
// Without a spare descriptor the block stays whole and the result is null.
static MemBlockDesc* MEM_split(MemBlockDesc* desc, uint32_t size) {
    if (desc->size <= size) return nullptr;
    MemBlockDesc* tail = MEM_getdesc();
    if (!tail) return nullptr;
    tail->start = desc->start + size;
    tail->size = desc->size - size;
    // MEM_alloc splits before it clears the free flag, so its tail is free and can go straight
    // into the tree; MEM_resize splits a live block, so its tail still has to be released.
    tail->flags = desc->flags;
    tail->next = desc->next;
    tail->previous = desc;
    tail->smaller = tail->larger = tail->samesize = nullptr;
    if (desc->next) desc->next->previous = tail;
    desc->next = tail;
    desc->size = size;
    return tail;
}

// Folds `absorbed`, the block right after `keeper`, into it; its descriptor goes back to the spares.
static void MEM_merge(MemBlockDesc* keeper, MemBlockDesc* absorbed) {
    // The size is the tree key, so a free keeper must be out of the tree before this changes it.
    keeper->size += absorbed->size;
    keeper->next = absorbed->next;
    if (absorbed->next) absorbed->next->previous = keeper;
    MEM_putdesc(absorbed);
}

// Expects a block outside the tree and keeps the rule that no two free blocks are adjacent.
// Releasing 32 bytes between free blocks of 64 and 128 leaves one free block of 224 and returns
// two descriptors to the spares.
static void MEM_release(MemBlockDesc* desc) {
    desc->flags |= MEMF_FREE;
    MEM_fillbytes(desc->start, desc->size, 0xBB);
    MemBlockDesc* previous = desc->previous;
    if (previous && (previous->flags & MEMF_FREE)) {
        MEM_treeremove(previous);
        MEM_merge(previous, desc);
        desc = previous;
    }
    MemBlockDesc* next = desc->next;
    if (next && (next->flags & MEMF_FREE)) {
        MEM_treeremove(next);
        MEM_merge(desc, next);
    }
    MEM_treeinsert(desc);
}

// Writes the descriptor index into the header and the guard word into the last whole word.
static void MEM_markblock(MemBlockDesc* desc) {
    // The index lets MEM_findblock go from a user pointer to its descriptor without a search. It
    // is lost when MEM_release fills the block.
    MEM_putword(desc->start, static_cast<uint32_t>(desc - mem.table));
    MEM_putword(desc->start + (desc->size & ~3u) - 4, GUARDWORD);
}

// The descriptor of the live block whose user pointer this is, or null.
static MemBlockDesc* MEM_findblock(const void* block) {
    if (!mem.arena) return nullptr;
    auto address = reinterpret_cast<uintptr_t>(block);
    auto poolstart = reinterpret_cast<uintptr_t>(mem.poolstart);
    // The first user address is one header past the pool's start; anything lower would make the
    // header address fall before the pool.
    if (address < poolstart + mem.granularity || address >= poolstart + mem.poolsize) return nullptr;
    if ((address - poolstart) % mem.granularity) return nullptr;
    uint8_t* start = mem.poolstart + (address - poolstart - mem.granularity);
    uint32_t index = MEM_getword(start);
    // The word read may be arbitrary user data, so the index is bounded first and then the
    // descriptor must point back at this very address.
    if (index >= mem.desccount || mem.table[index].start != start) return nullptr;
    return &mem.table[index];
}

static void MEM_teardown() {
    if (mem.arena) ::operator delete(mem.arena, std::align_val_t(mem.arenaalign));
    mem = MemPool{};
    // An empty tree is the sentinel, not null; the tree walks compare against it.
    mem.root = &sentinel;
}

void MEM_init(const MemStartup* startup) {
    std::unique_lock<std::mutex> hold(memlock);
    MEM_teardown();
    sentinel = MemBlockDesc{};
    sentinel.smaller = sentinel.larger = &sentinel;

    // Forced to a power of two of at least 4, so it can serve as an alignment and the header can
    // hold the index: 0 gives 4, 24 gives 32.
    mem.granularity = std::max<uint32_t>(4, std::bit_ceil<uint32_t>(startup->granularity));
    mem.desccount = startup->desccount;
    mem.arenaalign = std::max<std::size_t>({mem.granularity, alignof(MemBlockDesc), 16});
    const uint64_t arenasize = startup->size / mem.granularity * mem.granularity;
    const uint64_t tablesize = uint64_t{mem.desccount} * sizeof(MemBlockDesc);
    const uint64_t poolbegin = MEM_roundup(tablesize);
    // At least one descriptor is needed for the initial free block, and the pool must hold at
    // least the overhead of one block.
    if (mem.desccount > 0 && poolbegin + MEM_overhead() <= arenasize)
        mem.arena = ::operator new(arenasize, std::align_val_t(mem.arenaalign), std::nothrow);
    if (!mem.arena) {
        // Released first, so that code reached from fatalerror can take the mutex again without
        // blocking.
        hold.unlock();
        fatalerror("Couldn't allocate game memory!\n");
        return;
    }

    mem.table = static_cast<MemBlockDesc*>(mem.arena);
    for (uint32_t i = 0; i < mem.desccount; ++i) std::construct_at(&mem.table[i]);
    // Pushed from the last down to 1, so spares are handed out in ascending order; entry 0
    // describes the whole pool.
    for (uint32_t i = mem.desccount; i-- > 1;) MEM_putdesc(&mem.table[i]);

    mem.poolstart = static_cast<uint8_t*>(mem.arena) + poolbegin;
    mem.poolsize = static_cast<uint32_t>(arenasize - poolbegin);
    MemBlockDesc* whole = &mem.table[0];
    whole->start = mem.poolstart;
    whole->size = mem.poolsize;
    whole->flags = MEMF_FREE;
    mem.first = whole;
    MEM_fillbytes(mem.poolstart, mem.poolsize, 0xCC);
    MEM_treeinsert(whole);
}

void MEM_shutdown() {
    std::lock_guard<std::mutex> hold(memlock);
    MEM_teardown();
}

bool MEM_active() {
    std::lock_guard<std::mutex> hold(memlock);
    return mem.arena != nullptr;
}

void* MEM_alloc(int pool, uint32_t size) {
    if (pool != 0) return nullptr;
    memlock.lock();
    if (!mem.arena) {
        memlock.unlock();
        format_message("MEM_alloc - no arena\n");
        return nullptr;
    }
    // With granularity 16, a request for 100 needs 100 + 20, rounded to 128: header at 0, user
    // bytes from 16, guard word at 124.
    const uint64_t need = MEM_roundup(uint64_t{size} + MEM_overhead());
    // The comparison in 64 bits comes first, so the narrowing cast cannot lose bits.
    MemBlockDesc* desc = need <= mem.poolsize ? MEM_bestfit(static_cast<uint32_t>(need)) : nullptr;
    if (!desc) {
        dprint("RAN OUT OF MEMORY!!");
        memlock.unlock();
        fatalerror("RAN OUT OF MEMORY!!\n");
        return nullptr;
    }
    // The tail needs no merging, because the block after a free block is never free. Without a
    // tail the user simply gets the whole block.
    if (MemBlockDesc* tail = MEM_split(desc, static_cast<uint32_t>(need))) MEM_treeinsert(tail);
    desc->flags &= ~MEMF_FREE;
    MEM_fillbytes(desc->start, desc->size, 0xAA);
    MEM_markblock(desc);
    void* user = desc->start + mem.granularity;
    memlock.unlock();
    return user;
}

void MEM_free(int pool, void* block) {
    if (pool != 0 || !block) return;
    std::lock_guard<std::mutex> hold(memlock);
    MemBlockDesc* desc = MEM_findblock(block);
    if (!desc) {
        format_message("MEM_free - %p is no block of the arena\n", block);
        return;
    }
    if (desc->flags & MEMF_FREE) {
        format_message("MEM_free - %p is already free\n", block);
        return;
    }
    MEM_release(desc);
}

// Only shrinks, in place, so the user pointer stays valid; a request that needs as much or more
// changes nothing. With granularity 16, cutting a 128-byte block to 40 keeps 64 bytes and releases
// 64.
void MEM_resize(int pool, void* block, uint32_t size) {
    if (pool != 0 || !block) return;
    std::lock_guard<std::mutex> hold(memlock);
    MemBlockDesc* desc = MEM_findblock(block);
    if (!desc || (desc->flags & MEMF_FREE)) {
        format_message("MEM_resize - %p is no live block of the arena\n", block);
        return;
    }
    const uint64_t need = MEM_roundup(uint64_t{size} + MEM_overhead());
    if (need >= desc->size) return;
    MemBlockDesc* tail = MEM_split(desc, static_cast<uint32_t>(need));
    if (!tail) return;
    MEM_markblock(desc);
    MEM_markblock(tail);
    MEM_release(tail);
}

uint32_t MEM_blocksize(int pool, const void* block) {
    if (pool != 0) return 0;
    std::lock_guard<std::mutex> hold(memlock);
    MemBlockDesc* desc = MEM_findblock(block);
    if (!desc || (desc->flags & MEMF_FREE)) return 0;
    // Everything behind the header, the guard word's four bytes included: a 128-byte block at
    // granularity 16 gives 112.
    return desc->size - mem.granularity;
}

int32_t MEM_largestfree(int pool) {
    if (pool != 0) return 0;
    std::lock_guard<std::mutex> hold(memlock);
    // Subtracted from the largest free block to give the largest request that would fit, so the
    // result is negative when nothing is free.
    const int64_t overhead = mem.arena ? MEM_overhead() : 8;
    int64_t largest = 0;
    if (mem.arena) {
        MemBlockDesc* node = mem.root;
        if (node != &sentinel) {
            while (node->larger != &sentinel) node = node->larger;
            largest = node->size;
        }
    }
    return static_cast<int32_t>(std::min<int64_t>(largest - overhead, std::numeric_limits<int32_t>::max()));
}

// Looks at the block with the highest address, whether free or in use, and walks the whole list to
// reach it.
int32_t MEM_lastblock(int pool) {
    if (pool != 0) return 0;
    std::lock_guard<std::mutex> hold(memlock);
    if (!mem.arena || !mem.first) return 0;
    MemBlockDesc* last = mem.first;
    while (last->next) last = last->next;
    return static_cast<int32_t>(std::max<int64_t>(int64_t(last->size) - 8, 0));
}

void MEM_fill(int pool, void* address, uint32_t count, uint8_t value) {
    if (pool != 0 || !address) return;
    std::lock_guard<std::mutex> hold(memlock);
    MEM_fillbytes(address, count, value);
}

FixedPool* MEM_poolcreate(int pool, uint16_t count, uint16_t recordsize) {
    const uint32_t size = static_cast<uint32_t>(MEM_roundup(std::max<uint16_t>(recordsize, 1)));
    // The index stack lies directly behind the FixedPool, with count + 1 entries of two bytes
    // because entry 0 is a filler that is never popped.
    auto* fixed = static_cast<FixedPool*>(MEM_alloc(pool, sizeof(FixedPool) + 2u * (count + 1u)));
    if (!fixed) return nullptr;
    auto* records = static_cast<uint8_t*>(MEM_alloc(pool, uint32_t{count} * size));
    if (!records) {
        MEM_free(pool, fixed);
        return nullptr;
    }
    // Taken only now because MEM_alloc and MEM_free lock the mutex themselves.
    std::lock_guard<std::mutex> hold(memlock);
    fixed = std::construct_at(fixed);
    fixed->freecount = count;
    fixed->mempool = static_cast<uint16_t>(pool);
    fixed->count = count;
    fixed->recordsize = size;
    fixed->records = records;
    fixed->stack = reinterpret_cast<uint16_t*>(fixed + 1);
    fixed->stack[0] = 0xFFFF;
    // For three records the stack is filler, 0, 1, 2, and since MEM_poolget pops from the top,
    // they go out as 2, 1, 0.
    for (uint32_t i = 1; i <= count; ++i) fixed->stack[i] = static_cast<uint16_t>(i - 1);
    return fixed;
}

void MEM_pooldestroy(FixedPool* pool) {
    if (!pool) return;
    // The records go first, since their address is stored in the pool structure freed next.
    MEM_free(pool->mempool, pool->records);
    MEM_free(pool->mempool, pool);
}

void* MEM_poolget(FixedPool* pool) {
    if (!pool) return nullptr;
    std::lock_guard<std::mutex> hold(memlock);
    if (pool->freecount == 0) return nullptr;
    uint16_t index = pool->stack[pool->freecount--];
    return pool->records + std::size_t{index} * pool->recordsize;
}

void MEM_poolput(FixedPool* pool, void* record) {
    if (!pool || !record) return;
    std::lock_guard<std::mutex> hold(memlock);
    auto address = reinterpret_cast<uintptr_t>(record);
    auto records = reinterpret_cast<uintptr_t>(pool->records);
    const uint64_t offset = address - records;
    // Rejects addresses outside the records, addresses inside a record, and any return when the
    // stack is already full. With records of 32 bytes, offset 96 pushes index 3, which the next
    // MEM_poolget hands out.
    if (address < records || offset >= uint64_t{pool->count} * pool->recordsize ||
        offset % pool->recordsize || pool->freecount >= pool->count) {
        format_message("MEM_poolput - %p is no record of the pool to return\n", record);
        return;
    }
    pool->stack[++pool->freecount] = static_cast<uint16_t>(offset / pool->recordsize);
}

// Nothing is ever queued for deferred release; these only pass through the lock.
void MEM_flushdeferred() { std::lock_guard<std::mutex> hold(memlock); }

void MEM_swapdeferred() { std::lock_guard<std::mutex> hold(memlock); }

MemStats MEM_stats() {
    std::lock_guard<std::mutex> hold(memlock);
    MemStats stats{};
    if (!mem.arena) return stats;
    stats.poolsize = mem.poolsize;
    bool ok = mem.first && mem.first->start == mem.poolstart && !mem.first->previous;

    uint64_t covered = 0;
    uint32_t blocks = 0;
    // Checks that each block starts where the one before ended. The count against desccount also
    // ends the walk if the links form a loop.
    for (MemBlockDesc* d = mem.first; d && ok; d = d->next) {
        ok = d->start == mem.poolstart + covered && d->size > 0 && d->size % mem.granularity == 0 &&
             ++blocks <= mem.desccount && (!d->next || d->next->previous == d);
        bool isfree = d->flags & MEMF_FREE;
        if (isfree && d->next && (d->next->flags & MEMF_FREE)) ok = false;
        (isfree ? stats.freebytes : stats.usedbytes) += d->size;
        ++(isfree ? stats.freeblocks : stats.usedblocks);
        covered += d->size;
    }
    ok = ok && covered == mem.poolsize;

    for (MemBlockDesc* d = mem.spare; d && ok; d = d->next) ok = ++stats.sparedescs <= mem.desccount;
    // Every descriptor must be either in the address list or among the spares, so the two counts
    // add up to the table.
    ok = ok && stats.sparedescs + blocks == mem.desccount;

    // Every tree node within the bounds its ancestors set; chains hold free blocks of the node's size.
    struct Visit { MemBlockDesc* node; uint64_t low, high; uint32_t depth; };
    std::vector<Visit> todo;
    // The bounds are exclusive; 0 and 2 to the 32nd admit every nonzero 32-bit size at the root.
    // An explicit stack replaces recursion because a splay tree can be as deep as it has nodes.
    if (mem.root != &sentinel) todo.push_back({mem.root, 0, uint64_t{1} << 32, 1});
    uint32_t intree = 0;
    while (!todo.empty() && ok) {
        Visit v = todo.back();
        todo.pop_back();
        MemBlockDesc* n = v.node;
        ok = (n->flags & MEMF_FREE) && n->size > v.low && n->size < v.high && n->smaller && n->larger &&
             ++stats.treenodes <= mem.desccount;
        ++intree;
        stats.treedepth = std::max(stats.treedepth, v.depth);
        for (MemBlockDesc* c = n->samesize; c && ok; c = c->samesize)
            ok = (c->flags & MEMF_FREE) && c->size == n->size && !c->smaller && !c->larger &&
                 ++intree <= mem.desccount;
        // After a failed check a null link may be pushed here, but the loop ends on ok before
        // visiting it.
        if (n->smaller != &sentinel) todo.push_back({n->smaller, v.low, n->size, v.depth + 1});
        if (n->larger != &sentinel) todo.push_back({n->larger, n->size, v.high, v.depth + 1});
    }
    // Tree nodes and chained blocks together must equal the free blocks counted in the address
    // list, so a free block absent from the tree shows up here.
    stats.consistent = ok && intree == stats.freeblocks && sentinel.smaller == &sentinel &&
                       sentinel.larger == &sentinel;
    return stats;
}
