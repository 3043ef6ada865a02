/*
 * Keeps doubly linked lists whose header doubles as the node before the first and the node after
 * the last, and builds an allocator of number ranges on them. A list takes its lock only if
 * initlist allocated the header; the bare link functions take none. The range allocator keeps its
 * nodes in offset order without gaps: allocating splits a free node, freeing joins it with free
 * neighbours, and page boundaries limit the joining. Its lists have no lock, so callers sharing an
 * allocator between threads must serialise their calls.
 */
#include "engine/lockedlist.h"

#include "engine/memory.h"
#include "platform/thread.h"

#include <cstddef>
#include <cstring>
#include <new>

// The three header words must lie side by side: the begin node reads head and none as its next and
// previous, the end node reads none and tail. Reordering the fields would break every link
// operation.
static_assert(offsetof(LockedList, none) == offsetof(LockedList, head) + sizeof(LockedNode*));
static_assert(offsetof(LockedList, tail) == offsetof(LockedList, none) + sizeof(LockedNode*));
static_assert(offsetof(LockedNode, prev) == sizeof(LockedNode*));

// Links are read and written as the pointer words they are, never through a LockedNode of the
// header (which is no LockedNode): a node's next is its first word, its previous the second.
static LockedNode*& linknext(LockedNode* node) { return *reinterpret_cast<LockedNode**>(node); }
static LockedNode*& linkprev(LockedNode* node) {
    return *reinterpret_cast<LockedNode**>(reinterpret_cast<char*>(node) + sizeof(LockedNode*));
}

// The header seen as the node before the first and as the node after the last.
static LockedNode* beginnode(LockedList* list) { return reinterpret_cast<LockedNode*>(&list->head); }
// Both header nodes share the word none, which stays null, so a null next marks the end and a null
// previous the beginning.
static LockedNode* endnode(LockedList* list) { return reinterpret_cast<LockedNode*>(&list->none); }

// In an empty list the two header nodes point at each other, so inserting and unlinking need no
// special case for the first or last node.
static void setupempty(LockedList* list) {
    list->head = endnode(list);
    list->none = nullptr;
    list->tail = beginnode(list);
}

static void enter(LockedList* list) {
    if (list->lock) PLAT_enterlock(*list->lock);
}

static void leave(LockedList* list) {
    if (list->lock) PLAT_leavelock(*list->lock);
}

// Where the lock sits in a header allocated with room for it.
static PlatLock* lockplace(LockedList* list) {
    uintptr_t at = reinterpret_cast<uintptr_t>(list + 1);
    // Rounds up to the lock's alignment: with an alignment of 8, 0x1004 becomes 0x1008.
    at = (at + alignof(PlatLock) - 1) & ~static_cast<uintptr_t>(alignof(PlatLock) - 1);
    return reinterpret_cast<PlatLock*>(at);
}

// A header passed in is set up in place without a lock. Passing null allocates a header with a
// lock behind it, or returns null if memory runs out.
LockedList* initlist(LockedList* list) {
    if (list) {
        setupempty(list);
        list->lock = nullptr;
        return list;
    }
    // The extra alignment minus one byte covers the worst padding lockplace can add.
    uint32_t size = static_cast<uint32_t>(sizeof(LockedList) + alignof(PlatLock) - 1 + sizeof(PlatLock));
    list = static_cast<LockedList*>(MEM_alloc(0, size));
    if (!list) return nullptr;
    setupempty(list);
    list->lock = new (lockplace(list)) PlatLock;
    return list;
}

// Nodes still in the list are not freed, so call emptylist first if the list owns them. The header
// goes to MEM_free and must have come from MEM_alloc; one embedded in another object must not be
// passed.
void killlist(LockedList* list) {
    if (!list) return;
    if (list->lock) list->lock->~PlatLock();
    list->lock = nullptr;
    MEM_free(0, list);
}

// The node must be linked already, or be the begin node, since its next is written through
// unchecked. Takes no lock; addnodehead and addnodetail hold it around the call.
void insertnodeafter(LockedNode* node, LockedNode* newnode) {
    if (!node || !newnode) return;
    LockedNode* next = linknext(node);
    linknext(newnode) = next;
    linkprev(newnode) = node;
    linkprev(next) = newnode;
    linknext(node) = newnode;
}

void insertnodebefore(LockedNode* node, LockedNode* newnode) {
    if (!node || !newnode) return;
    insertnodeafter(linkprev(node), newnode);
}

void unlinknode(LockedNode* node) {
    // A null link means the node is in no list, so unlinking twice does nothing. It also protects
    // the header nodes, each of which has a null link.
    if (!node || !linknext(node) || !linkprev(node)) return;
    LockedNode* next = linknext(node);
    LockedNode* prev = linkprev(node);
    linknext(prev) = next;
    linkprev(next) = prev;
    linknext(node) = nullptr;
    linkprev(node) = nullptr;
}

// The node must not be in a list already, as its old links are overwritten and its former
// neighbours would still point to it.
void addnodehead(LockedList* list, LockedNode* node) {
    if (!list || !node) return;
    enter(list);
    insertnodeafter(beginnode(list), node);
    leave(list);
}

void addnodetail(LockedList* list, LockedNode* node) {
    if (!list || !node) return;
    enter(list);
    insertnodebefore(endnode(list), node);
    leave(list);
}

// Nodes are released with MEM_free, so each must be a MEM_alloc block that begins with its links.
void emptylist(LockedList* list) {
    if (!list) return;
    enter(list);
    LockedNode* end = endnode(list);
    while (list->head != end) {
        LockedNode* node = list->head;
        unlinknode(node);
        MEM_free(0, node);
    }
    leave(list);
}

// Compares length bytes found offset bytes into each node and returns the first match from the
// head. The lock covers only the search, so it does not keep the returned node from being unlinked
// or freed afterwards.
LockedNode* findnode(LockedList* list, const void* key, uint32_t offset, uint32_t length) {
    if (!list || (!key && length)) return nullptr;
    enter(list);
    LockedNode* found = nullptr;
    // Stops at the end node, the one with a null next, before its bytes are compared.
    for (LockedNode* node = list->head; linknext(node); node = linknext(node)) {
        if (std::memcmp(reinterpret_cast<const char*>(node) + offset, key, length) == 0) {
            found = node;
            break;
        }
    }
    leave(list);
    return found;
}

// ---- range allocator ----

static RangeNode* range(LockedNode* node) { return reinterpret_cast<RangeNode*>(node); }

// The range after or before a node; null at either end of the list.
static RangeNode* rangeafter(RangeAllocator* allocator, RangeNode* node) {
    LockedNode* next = linknext(&node->link);
    return next == endnode(&allocator->ranges) ? nullptr : range(next);
}

static RangeNode* rangebefore(RangeAllocator* allocator, RangeNode* node) {
    LockedNode* prev = linkprev(&node->link);
    return prev == beginnode(&allocator->ranges) ? nullptr : range(prev);
}

static RangeNode* firstrange(RangeAllocator* allocator) {
    LockedNode* head = allocator->ranges.head;
    return head == endnode(&allocator->ranges) ? nullptr : range(head);
}

static RangeNode* makerange(uint32_t flags, uint32_t start, uint32_t size) {
    RangeNode* node = static_cast<RangeNode*>(MEM_alloc(0, sizeof(RangeNode)));
    if (!node) return nullptr;
    node->link.next = nullptr;
    node->link.prev = nullptr;
    node->flags = flags;
    node->start = start;
    node->size = size;
    return node;
}

// Starts with one free range over the whole size and a page just as large, so page limits have no
// effect until RANGE_setpage. A granularity of 0 counts as 1.
bool RANGE_create(RangeAllocator* allocator, uint32_t size, uint32_t granularity) {
    if (!allocator) return false;
    allocator->total = size;
    allocator->granularity = granularity ? granularity : 1;
    allocator->pagesize = size;
    initlist(&allocator->ranges);
    RangeNode* all = makerange(RANGE_FREE, 0, size);
    if (!all) return false;
    addnodetail(&allocator->ranges, &all->link);
    return true;
}

void RANGE_destroy(RangeAllocator* allocator) {
    if (allocator) emptylist(&allocator->ranges);
}

// The page a start offset lies in.
static uint32_t pageof(const RangeAllocator* allocator, uint32_t start) {
    // The page size is 0 after creation with size 0, and the test avoids dividing by it.
    return allocator->pagesize ? start / allocator->pagesize : 0;
}

bool RANGE_setpage(RangeAllocator* allocator, uint32_t pagesize) {
    if (!allocator || pagesize == 0) return false;
    allocator->pagesize = pagesize;
    for (RangeNode* node = firstrange(allocator); node; node = rangeafter(allocator, node)) {
        if (!(node->flags & RANGE_FREE)) continue;
        // With pages of 64, a free range from 100 to 200 is cut at 128 and then at 192, giving
        // sizes 28, 64 and 8. The sums use 64 bits because the boundary can pass the 32-bit limit.
        uint64_t boundary = (static_cast<uint64_t>(node->start) / pagesize + 1) * pagesize;
        uint64_t end = static_cast<uint64_t>(node->start) + node->size;
        if (end <= boundary) continue;
        // Split at the boundary; the loop goes on with the rest, which may cross the next one.
        RangeNode* rest = makerange(RANGE_FREE, static_cast<uint32_t>(boundary), static_cast<uint32_t>(end - boundary));
        if (!rest) return false;
        node->size = static_cast<uint32_t>(boundary - node->start);
        insertnodeafter(&node->link, &rest->link);
    }
    return true;
}

// Takes the first free range that is large enough. Sizes round up to the granularity: with 16, a
// request for 20 takes 32 and a request for 0 takes 16. The 64-bit result leaves -1 distinct from
// any offset.
int64_t RANGE_alloc(RangeAllocator* allocator, uint32_t size) {
    if (!allocator) return -1;
    uint64_t granularity = allocator->granularity ? allocator->granularity : 1;
    uint64_t want = (static_cast<uint64_t>(size ? size : 1) + granularity - 1) / granularity * granularity;
    if (want > UINT32_MAX) return -1;
    for (RangeNode* node = firstrange(allocator); node; node = rangeafter(allocator, node)) {
        if (!(node->flags & RANGE_FREE) || node->size < want) continue;
        if (node->size > want) {
            RangeNode* rest = makerange(RANGE_FREE, node->start + static_cast<uint32_t>(want),
                                        node->size - static_cast<uint32_t>(want));
            // The node is still unchanged here, so failing to get memory for the remainder leaves
            // the range free and whole.
            if (!rest) return -1;
            insertnodeafter(&node->link, &rest->link);
            node->size = static_cast<uint32_t>(want);
        }
        node->flags &= ~RANGE_FREE;
        return node->start;
    }
    return -1;
}

// Needs the exact offset RANGE_alloc returned. An offset inside a range, an unknown one or one
// already free gives 0.
int RANGE_free(RangeAllocator* allocator, uint32_t start) {
    if (!allocator) return 0;
    RangeNode* node = firstrange(allocator);
    while (node && node->start != start) node = rangeafter(allocator, node);
    if (!node || (node->flags & RANGE_FREE)) return 0;
    node->flags |= RANGE_FREE;

    RangeNode* prev = rangebefore(allocator, node);
    // Joining only within a page keeps the cuts made by RANGE_setpage.
    if (prev && (prev->flags & RANGE_FREE) && pageof(allocator, prev->start) == pageof(allocator, node->start)) {
        prev->size += node->size;
        unlinknode(&node->link);
        MEM_free(0, node);
        // The joined node becomes the current one, so the step below can add the following range
        // too: free 0-31, freed 32-63 and free 64-99 end up as one range of 100.
        node = prev;
    }
    RangeNode* next = rangeafter(allocator, node);
    if (next && (next->flags & RANGE_FREE) && pageof(allocator, next->start) == pageof(allocator, node->start)) {
        node->size += next->size;
        unlinknode(&next->link);
        MEM_free(0, next);
    }
    return 1;
}

uint32_t RANGE_largest(const RangeAllocator* allocator) {
    if (!allocator) return 0;
    // The walking helpers take a non-const allocator, but nothing is written through it here.
    RangeAllocator* walk = const_cast<RangeAllocator*>(allocator);
    uint32_t largest = 0;
    for (RangeNode* node = firstrange(walk); node; node = rangeafter(walk, node))
        if ((node->flags & RANGE_FREE) && node->size > largest) largest = node->size;
    return largest;
}
