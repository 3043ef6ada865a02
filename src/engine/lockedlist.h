// Doubly linked lists whose header doubles as the first and last node, optionally guarded by a lock,
// and an allocator of offset ranges over a fixed span (video memory).
//
// The header's first three words are head, a word that is always null and tail. Seen as a node at
// its own address (next = head) it is the node before the first; seen as a node at the null word
// (next = null, previous = tail) it is the node after the last. So insertion and removal never test
// for the ends, and a walk from the head stops at the node whose next is null: the header's null word:
//     for (LockedNode* n = list->head; n->next; n = n->next) ...
#pragma once
#include <cstdint>

struct PlatLock;

// Nodes start with these two links.
struct LockedNode {
    LockedNode* next;
    LockedNode* prev;
};

struct LockedList {
    LockedNode* head;  // the first node; the null word when empty
    LockedNode* none;  // always null
    LockedNode* tail;  // the last node; the header itself when empty
    PlatLock* lock;    // null for a list without lock; otherwise it follows the header
};

// With a header: sets it up empty, without lock. With null: a header with its own lock from the
// arena (null when memory runs out).
LockedList* initlist(LockedList* list);
// Deletes the lock (when there is one) and frees the header to the arena.
void killlist(LockedList* list);
// Link a node first or last (under the list's lock when it has one).
void addnodehead(LockedList* list, LockedNode* node);
void addnodetail(LockedList* list, LockedNode* node);
// Link newnode directly after or before node; no lock.
void insertnodeafter(LockedNode* node, LockedNode* newnode);
void insertnodebefore(LockedNode* node, LockedNode* newnode);
// Takes the node out of its list (no lock); a node that is not linked is left alone.
void unlinknode(LockedNode* node);
// Under the lock: unlinks every node and frees it to the arena.
void emptylist(LockedList* list);
// Under the lock: the first node whose length bytes from offset equal the key's bytes, or null.
LockedNode* findnode(LockedList* list, const void* key, uint32_t offset, uint32_t length);

// Offset ranges over a span of total bytes, handed out in multiples of the granularity; free ranges
// merge only within one page, so no range ever spans two pages.
struct RangeNode {
    LockedNode link;
    uint32_t flags;  // bit 0: free
    uint32_t start;
    uint32_t size;
};
constexpr uint32_t RANGE_FREE = 1;

struct RangeAllocator {
    uint32_t total;
    uint32_t granularity;
    uint32_t pagesize;
    LockedList ranges;  // RangeNodes in ascending order of start, without lock
};

// One free range of size bytes; the page size is the whole span. False when memory runs out.
bool RANGE_create(RangeAllocator* allocator, uint32_t size, uint32_t granularity);
void RANGE_destroy(RangeAllocator* allocator);
// Sets the page size and splits every free range that crosses a page boundary at the boundary.
// False when memory for a split runs out (the ranges stay valid).
bool RANGE_setpage(RangeAllocator* allocator, uint32_t pagesize);
// The start offset of a range of at least size bytes (rounded up to the granularity), or -1 when
// nothing fits.
int64_t RANGE_alloc(RangeAllocator* allocator, uint32_t size);
// 1 when a used range started at the offset and is free now; 0 when none does.
int RANGE_free(RangeAllocator* allocator, uint32_t start);
uint32_t RANGE_largest(const RangeAllocator* allocator);
