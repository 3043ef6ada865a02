/*
 * Exercises an intrusive doubly linked list and a range allocator that keeps its ranges in such a
 * list. The list header serves as the end marker on both sides, so walks cast between header and
 * node and never meet a null head or tail. The arena's block count, read before and after, shows
 * which calls give memory back. The range tests turn the allocator's list into plain tuples after
 * each step and compare the complete picture, which reveals wrong splits and merges as well as
 * wrong return values.
 */
#include "engine/lockedlist.h"

#include "arena_fixture.h"

#include <cstddef>
#include <cstdio>
#include <thread>
#include <tuple>
#include <vector>

namespace {

struct Item {
    // Has to stay the first member: ids() casts a node pointer straight to Item, and emptylist is
    // given nothing but the node's address to free.
    LockedNode link;
    uint32_t id;
    char name[8];
};

Item* makeitem(uint32_t id, const char* name) {
    // Items come from the arena because emptylist gives them back to it.
    Item* item = static_cast<Item*>(MEM_alloc(0, sizeof(Item)));
    item->link = {};
    item->id = id;
    std::snprintf(item->name, sizeof item->name, "%s", name);
    return item;
}

// Ids walking forwards from the head, checked against the walk backwards from the tail.
std::vector<uint32_t> ids(LockedList* list) {
    std::vector<uint32_t> forward, backward;
    // The end marker is the header seen from its none field; as a node its next is that field,
    // which is null, so the test on n->next stops the walk before the marker is read as an Item.
    for (LockedNode* n = list->head; n->next; n = n->next) forward.push_back(reinterpret_cast<Item*>(n)->id);
    LockedNode* header = reinterpret_cast<LockedNode*>(list);
    // Backwards the walk ends at the header's own address. Inserting at the front restores forward
    // order, so a broken prev link shows up as a difference.
    for (LockedNode* n = list->tail; n != header; n = n->prev) backward.insert(backward.begin(), reinterpret_cast<Item*>(n)->id);
    EXPECT_EQ(forward, backward);
    return forward;
}

using LockedListTest = ArenaTest;

TEST_F(LockedListTest, EmptyHeaderActsAsBothEnds) {
    LockedList list;
    ASSERT_EQ(initlist(&list), &list);
    // In an empty list the head points at the header's none field and the tail at the header
    // itself, so adding the first node needs no special case.
    EXPECT_EQ(list.head, reinterpret_cast<LockedNode*>(&list.none));
    EXPECT_EQ(list.none, nullptr);
    EXPECT_EQ(list.tail, reinterpret_cast<LockedNode*>(&list));
    // A header supplied by the caller gets no lock; one allocated by initlist(nullptr) does.
    EXPECT_EQ(list.lock, nullptr);
    EXPECT_TRUE(ids(&list).empty());
    EXPECT_EQ(findnode(&list, "a", 0, 1), nullptr);
    uint32_t used = MEM_stats().usedblocks;
    emptylist(&list);  // nothing to do
    EXPECT_EQ(MEM_stats().usedblocks, used);
    EXPECT_EQ(list.head, reinterpret_cast<LockedNode*>(&list.none));
}

TEST_F(LockedListTest, LinkingAndUnlinkingAtEveryPosition) {
    LockedList list;
    initlist(&list);
    Item* a = makeitem(1, "a");
    Item* b = makeitem(2, "b");
    Item* c = makeitem(3, "c");
    Item* d = makeitem(4, "d");
    Item* e = makeitem(5, "e");
    // The list grows as b, then a b, then a b d; c goes in before d and e after it. This covers
    // both ends and both relative inserts.
    addnodetail(&list, &b->link);
    addnodehead(&list, &a->link);
    addnodetail(&list, &d->link);
    insertnodebefore(&d->link, &c->link);
    insertnodeafter(&d->link, &e->link);
    EXPECT_EQ(ids(&list), (std::vector<uint32_t>{1, 2, 3, 4, 5}));

    struct Row {
        Item* gone;
        std::vector<uint32_t> left;
    };
    const Row rows[] = {{c, {1, 2, 4, 5}}, {a, {2, 4, 5}}, {e, {2, 4}}, {e, {2, 4}}, {b, {4}}, {d, {}}};
    for (const Row& row : rows) {
        unlinknode(&row.gone->link);  // unlinking twice (e) leaves the list alone
        EXPECT_EQ(ids(&list), row.left) << row.gone->id;
    }
    // Removing the last item must restore the empty state exactly, or later adds would follow
    // stale pointers.
    EXPECT_EQ(list.head, reinterpret_cast<LockedNode*>(&list.none));
    EXPECT_EQ(list.tail, reinterpret_cast<LockedNode*>(&list));
    // Unlinking does not free, so the items go back to the arena by hand.
    for (Item* item : {a, b, c, d, e}) MEM_free(0, item);
}

TEST_F(LockedListTest, FindAndEmptyFreeToTheArena) {
    uint32_t used = MEM_stats().usedblocks;
    LockedList* list = initlist(nullptr);
    ASSERT_NE(list, nullptr);
    // The count of used + 1 checked below also shows that the lock takes no arena block of its
    // own.
    EXPECT_NE(list->lock, nullptr);
    Item* x = makeitem(7, "seven");
    Item* y = makeitem(8, "eight");
    Item* z = makeitem(9, "eight");
    addnodetail(list, &x->link);
    addnodetail(list, &y->link);
    addnodetail(list, &z->link);

    uint32_t nine = 9;
    // The search compares raw bytes at an offset within the item, here the four bytes of id.
    EXPECT_EQ(findnode(list, &nine, offsetof(Item, id), sizeof nine), &z->link);
    // Six bytes take in the terminator, so a longer name that merely begins with "eight" would not
    // match.
    EXPECT_EQ(findnode(list, "eight", offsetof(Item, name), 6), &y->link);  // the first match
    EXPECT_EQ(findnode(list, "nine", offsetof(Item, name), 5), nullptr);

    emptylist(list);
    EXPECT_TRUE(ids(list).empty());
    EXPECT_EQ(MEM_stats().usedblocks, used + 1);  // only the header is left
    killlist(list);
    EXPECT_EQ(MEM_stats().usedblocks, used);
    EXPECT_TRUE(MEM_stats().consistent);
}

TEST_F(LockedListTest, ListWithLockTakesConcurrentAdds) {
    LockedList* list = initlist(nullptr);
    ASSERT_NE(list, nullptr);
    constexpr uint32_t PER = 500;
    auto work = [&](uint32_t from, bool head) {
        for (uint32_t i = from; i < from + PER; ++i) {
            // Allocation happens on both threads as well, so the test relies on the arena
            // accepting concurrent calls, not just on the list's lock.
            Item* item = makeitem(i, "");
            head ? addnodehead(list, &item->link) : addnodetail(list, &item->link);
        }
    };
    std::thread a(work, 0, true), b(work, PER, false);
    a.join();
    b.join();
    // The final order depends on how the threads interleave, so only the number is compared; ids()
    // still checks that both directions agree.
    EXPECT_EQ(ids(list).size(), 2 * PER);
    emptylist(list);
    killlist(list);
}

// ---- range allocator ----

using Layout = std::vector<std::tuple<uint32_t, uint32_t, bool>>;  // start, size, free

// Lists the ranges in list order, used ones included, so that a comparison also catches a range
// that was split or joined by mistake.
Layout layout(RangeAllocator* allocator) {
    Layout out;
    for (LockedNode* n = allocator->ranges.head; n->next; n = n->next) {
        RangeNode* r = reinterpret_cast<RangeNode*>(n);
        out.emplace_back(r->start, r->size, (r->flags & RANGE_FREE) != 0);
    }
    return out;
}

class RangeTest : public ArenaTest {
protected:
    void TearDown() override {
        // Destroyed first, so that the count of 0 proves that the allocator gave back each of its
        // range nodes.
        RANGE_destroy(&ranges);
        EXPECT_EQ(MEM_stats().usedblocks, 0u);
        ArenaTest::TearDown();
    }
    RangeAllocator ranges{};
};

TEST_F(RangeTest, RequestsRoundUpToTheGranularity) {
    struct Row {
        uint32_t size;
        // Signed and 64 bits wide, to hold both the offsets and the -1 for no room.
        int64_t start;  // of the range given
    };
    ASSERT_TRUE(RANGE_create(&ranges, 4096, 256));
    // In steps of 256, 257 takes 512 bytes and even 0 takes 256. The request for 2816 is 11 steps
    // and fills 1280 to 4096 exactly, so the last request finds nothing.
    const Row rows[] = {{1, 0}, {257, 256}, {256, 768}, {0, 1024}, {2816, 1280}, {1, -1}};
    for (const Row& row : rows) EXPECT_EQ(RANGE_alloc(&ranges, row.size), row.start) << row.size;
    EXPECT_EQ(layout(&ranges), (Layout{{0, 256, false}, {256, 512, false}, {768, 256, false}, {1024, 256, false},
                                       {1280, 2816, false}}));
    EXPECT_EQ(RANGE_largest(&ranges), 0u);
    // Rounding this size up would pass the 32-bit limit; it must give -1 and not turn into a small
    // request.
    EXPECT_EQ(RANGE_alloc(&ranges, 0xFFFFFFFFu), -1);
}

TEST_F(RangeTest, SetPageSplitsFreeRangesAtEveryBoundary) {
    ASSERT_TRUE(RANGE_create(&ranges, 0x38000, 0x100));
    EXPECT_EQ(RANGE_alloc(&ranges, 0x18000), 0);  // used, crosses a boundary: left alone
    ASSERT_TRUE(RANGE_setpage(&ranges, 0x10000));
    // The free rest from 0x18000 to 0x38000 is cut at 0x20000 and 0x30000, giving pieces of
    // 0x8000, 0x10000 and 0x8000.
    EXPECT_EQ(layout(&ranges), (Layout{{0, 0x18000, false}, {0x18000, 0x8000, true}, {0x20000, 0x10000, true},
                                       {0x30000, 0x8000, true}}));
    EXPECT_EQ(RANGE_largest(&ranges), 0x10000u);
    // In total 0x20000 bytes are free, but no single piece exceeds one page.
    EXPECT_EQ(RANGE_alloc(&ranges, 0x10001), -1);  // free space is never joined across a page
}

TEST_F(RangeTest, FreeMergesOnlyWithinOnePage) {
    ASSERT_TRUE(RANGE_create(&ranges, 0x20000, 0x100));
    ASSERT_TRUE(RANGE_setpage(&ranges, 0x10000));
    EXPECT_EQ(RANGE_alloc(&ranges, 0x8000), 0);
    EXPECT_EQ(RANGE_alloc(&ranges, 0x8000), 0x8000);
    EXPECT_EQ(RANGE_alloc(&ranges, 0x8000), 0x10000);
    EXPECT_EQ(RANGE_alloc(&ranges, 0x4000), 0x18000);

    EXPECT_EQ(RANGE_free(&ranges, 0x8000), 1);
    EXPECT_EQ(RANGE_free(&ranges, 0x10000), 1);  // adjacent, but starts in the next page
    // The two free ranges touch at 0x10000 and stay separate because a page begins there.
    EXPECT_EQ(layout(&ranges), (Layout{{0, 0x8000, false}, {0x8000, 0x8000, true}, {0x10000, 0x8000, true},
                                       {0x18000, 0x4000, false}, {0x1C000, 0x4000, true}}));

    EXPECT_EQ(RANGE_free(&ranges, 0x18000), 1);  // merges into the free range before and the one after
    EXPECT_EQ(RANGE_free(&ranges, 0), 1);        // merges with the free range after it
    // Both pages are now wholly free, and still they are not joined.
    EXPECT_EQ(layout(&ranges), (Layout{{0, 0x10000, true}, {0x10000, 0x10000, true}}));
}

TEST_F(RangeTest, FreeOfAnythingButAUsedRangesStartChangesNothing) {
    ASSERT_TRUE(RANGE_create(&ranges, 0x1000, 0x100));
    EXPECT_EQ(RANGE_alloc(&ranges, 0x200), 0);
    EXPECT_EQ(RANGE_alloc(&ranges, 0x200), 0x200);
    Layout before = layout(&ranges);
    struct Row {
        uint32_t start;
    };
    const Row rows[] = {{0x100}, {0x201}, {0x400}, {0x2000}};  // inside, inside, a free range, beyond
    for (const Row& row : rows) {
        EXPECT_EQ(RANGE_free(&ranges, row.start), 0) << row.start;
        EXPECT_EQ(layout(&ranges), before) << row.start;
    }
    EXPECT_EQ(RANGE_free(&ranges, 0x200), 1);
    EXPECT_EQ(RANGE_free(&ranges, 0x200), 0);  // freed already
    // The freed 0x200 bytes have merged with the free rest behind them: 0x1000 - 0x200 = 0xE00.
    EXPECT_EQ(RANGE_largest(&ranges), 0xE00u);
}

}  // namespace
