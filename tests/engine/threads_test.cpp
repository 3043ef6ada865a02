/*
 * Tests threads, events, locks, page blocks and keyed lists, mostly with real threads and short
 * real waits. Part of the state belongs to the whole process and outlives a test: which thread
 * counts as the main one, the pool of lock records, and the switch that makes the platform refuse
 * pages. Tests that depend on the first begin with resetmainthread, and those that turn pages off
 * turn them on again. The list tests share a fixture that builds a list before each test and kills
 * it afterwards.
 */
#include "engine/threads.h"
#include "platform/pages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// ---- threads ----

struct Probe {
    // Set by the starter; the fields after it are the answers the new thread writes.
    ThreadRecord* record;
    bool sawownrecord;
    bool wasmain;
    bool self;
    int32_t level;
};

// Runs on the started thread. The return value travels back to the starter as the result of
// endthread.
uint32_t probe(void* argument) {
    Probe* p = static_cast<Probe*>(argument);
    p->sawownrecord = isthread(p->record);  // the record is filled before the routine runs
    p->wasmain = isthread(nullptr);
    p->self = isthread(THREAD_SELF);
    p->level = p->record->level;
    return 1234;
}

TEST(Threads, StartedThreadKnowsItselfAndEndsWithItsResult) {
    // The main thread is the first one to use the services after a reset, so this thread takes the
    // role before the worker asks.
    resetmainthread();
    ThreadRecord record;
    // Each answer starts at the opposite of what is expected, and 99 lies outside the levels -3 to
    // 3, so a routine that never ran can't pass.
    Probe p{&record, false, true, false, 99};
    ASSERT_TRUE(startthread(probe, &p, 65536, THREADLEVEL_ABOVENORMAL, &record));
    EXPECT_NE(record.handle, nullptr);
    EXPECT_NE(record.id, 0u);
    EXPECT_EQ(record.stacksize, 65536u);
    EXPECT_EQ(record.zero, 0u);
    // The result exists only once the routine has returned, so p, which lives on this stack, may
    // be read from here on without a lock.
    EXPECT_EQ(endthread(&record), 1234u);
    EXPECT_EQ(record.handle, nullptr);
    EXPECT_TRUE(p.sawownrecord);
    EXPECT_FALSE(p.wasmain);
    EXPECT_TRUE(p.self);
    EXPECT_EQ(p.level, THREADLEVEL_ABOVENORMAL);

    EXPECT_TRUE(isthread(nullptr));    // the test's thread used the services first
    EXPECT_FALSE(isthread(&record));   // and is not that thread
    EXPECT_FALSE(startthread(nullptr, nullptr, 0, 0, &record));
    EXPECT_FALSE(startthread(probe, &p, 0, 0, nullptr));
}

TEST(Threads, FirstUserBecomesTheMainThread) {
    resetmainthread();
    bool workerismain = false;
    // Asking is itself a use: the worker asks first after the reset and so becomes the main
    // thread.
    std::thread first([&] { workerismain = isthread(nullptr); });
    first.join();
    EXPECT_TRUE(workerismain);
    EXPECT_FALSE(isthread(nullptr));
    resetmainthread();
    EXPECT_TRUE(isthread(nullptr));
}

TEST(Threads, LevelsOutsideTheScaleAreNormal) {
    struct Row {
        int32_t asked;
        int32_t kept;
    };
    // Levels outside the scale are not clamped to its nearest end: 4 gives 0, not 3.
    const Row rows[] = {{-3, -3}, {-2, -2}, {-1, -1}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {-4, 0}, {1000, 0}};
    for (const Row& row : rows) {
        // No thread was started for this record; the level is stored all the same.
        ThreadRecord record{};
        setthreadlevel(&record, row.asked);
        EXPECT_EQ(record.level, row.kept) << row.asked;
    }
    setthreadlevel(nullptr, THREADLEVEL_NORMAL);
    setthreadlevel(THREAD_SELF, THREADLEVEL_NORMAL);
}

// ---- events ----

TEST(Events, AutoResetReleasesOnceManualStaysSet) {
    SysEvent* autoevent = makeautoevent();
    SysEvent* manual = makemanualevent();
    SysEvent* both[] = {autoevent, manual};
    // A time limit of 0 makes this a poll: with nothing set it gives null at once.
    EXPECT_EQ(waitanyevent(both, 2, 0), nullptr);

    setevent(autoevent);
    EXPECT_EQ(waitanyevent(both, 2, 0), autoevent);
    EXPECT_EQ(waitanyevent(both, 2, 0), nullptr);  // consumed

    setevent(manual);
    EXPECT_EQ(waitanyevent(both, 2, 0), manual);
    EXPECT_EQ(waitanyevent(both, 2, 0), manual);  // stays set
    // waitevent takes no time limit, so it is called only while the event is known to be set.
    waitevent(manual);
    resetevent(manual);
    EXPECT_EQ(waitanyevent(both, 2, 0), nullptr);

    // An empty slot is passed over, and the event behind it is still found.
    SysEvent* withnull[] = {nullptr, manual};
    setevent(manual);
    EXPECT_EQ(waitanyevent(withnull, 2, 0), manual);
    EXPECT_EQ(waitanyevent(withnull, 0, 0), nullptr);
    EXPECT_EQ(waitanyevent(nullptr, 2, 0), nullptr);
    closeevent(autoevent);
    closeevent(manual);
}

TEST(Events, WaitForAnyEndsAtTheTimeLimitOrWhenOneIsSet) {
    SysEvent* a = makeautoevent();
    SysEvent* b = makeautoevent();
    SysEvent* both[] = {a, b};
    auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(waitanyevent(both, 2, 30), nullptr);
    // Only the lower bound is checked, since a busy machine may wake the thread late.
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(30));

    std::thread setter([b] {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        setevent(b);
    });
    // If the setter ran before this wait began, the event would stay set until the wait consumed
    // it, so the result doesn't depend on timing.
    EXPECT_EQ(waitanyevent(both, 2, 5000), b);
    setter.join();
    closeevent(a);
    closeevent(b);
}

TEST(Events, PulseReleasesWaitersAndLeavesTheEventReset) {
    SysEvent* done = makemanualevent();
    pulseevent(done);  // nobody waits: nothing happens
    SysEvent* one[] = {done};
    EXPECT_EQ(waitanyevent(one, 1, 0), nullptr);

    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i) waiters.emplace_back([&] {
        // Counts only a wait that the event ended, not one that ran out of time.
        if (waitanyevent(one, 1, 5000) == done) released++;
    });
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A pulse reaches only threads already waiting, and a waiter may start late, so the pulse is
    // repeated until all three have been counted or five seconds are over.
    while (released.load() < 3 && std::chrono::steady_clock::now() < deadline) {
        pulseevent(done);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& t : waiters) t.join();
    EXPECT_EQ(released.load(), 3);
    EXPECT_EQ(waitanyevent(one, 1, 0), nullptr);
    closeevent(done);
}

// ---- locks ----

TEST(Locks, ReentrantAndExclusive) {
    SysLock* lock = makelock();
    ASSERT_NE(lock, nullptr);
    lockenter(lock);
    lockenter(lock);  // the owner may enter again
    // Each enter needs its own leave: with one missing, the threads started below would block for
    // good.
    lockleave(lock);
    lockleave(lock);

    // A plain long, so only the lock keeps increments from being lost: 2 threads * 20000 = 40000.
    long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            lockenter(lock);
            ++counter;
            lockleave(lock);
        }
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(counter, 40000);
    freelock(lock);
    freelock(lock);  // freed twice: ignored
    freelock(nullptr);
}

TEST(Locks, FreedRecordsAreReusedAndAnEmptyPoolThatCantGrowGivesNone) {
    SysLock* first = makelock();
    ASSERT_NE(first, nullptr);
    freelock(first);
    EXPECT_EQ(makelock(), first);  // back from the pool

    std::vector<SysLock*> taken{first};
    // With pages refused, makelock can only hand out records already in the pool, so the loop
    // drains it until null comes back.
    PLAT_setpagesavailable(false);
    SysLock* lock = nullptr;
    for (int i = 0; i < 100000; ++i) {
        lock = makelock();
        if (!lock) break;
        taken.push_back(lock);
    }
    EXPECT_EQ(lock, nullptr);
    freelock(taken.back());
    SysLock* again = makelock();  // a freed record serves without growing
    EXPECT_EQ(again, taken.back());
    PLAT_setpagesavailable(true);
    // again is the same record as taken.back(), so this loop frees it as well.
    for (SysLock* l : taken) freelock(l);
    EXPECT_NE(makelock(), nullptr);
}

// ---- pages ----

TEST(Pages, WholePagesRoundedUp) {
    uint32_t page = PLAT_pagesize();
    struct Row {
        uint32_t asked;
        uint32_t given;  // 0: refused
    };
    // With 4096-byte pages, 4097 gives 8192. Rounding 0xFFFFFFFF up would pass 32 bits, so it is
    // refused like 0.
    const Row rows[] = {{1, page}, {page, page}, {page + 1, 2 * page}, {0, 0}, {0xFFFFFFFFu, 0}};
    for (const Row& row : rows) {
        // Carries the request in and the rounded size out; a refusal leaves it as it was.
        uint32_t size = row.asked;
        void* block = allocpages(&size);
        if (row.given == 0) {
            EXPECT_EQ(block, nullptr) << row.asked;
            EXPECT_EQ(size, row.asked);
            continue;
        }
        ASSERT_NE(block, nullptr) << row.asked;
        EXPECT_EQ(size, row.given);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % page, 0u);
        std::memset(block, 0x5A, size);  // every byte writable
        freepages(block, size);
    }
    EXPECT_EQ(allocpages(nullptr), nullptr);
    PLAT_setpagesavailable(false);
    uint32_t size = 100;
    EXPECT_EQ(allocpages(&size), nullptr);
    PLAT_setpagesavailable(true);
}

// ---- keyed lists ----

struct Item {
    // Must stay the first member: the casts from ListNode* back to Item* rely on both sharing one
    // address.
    ListNode link;
    uint32_t key;
    int tag;
};

uint32_t itemkey(const ListNode* node, void*) { return reinterpret_cast<const Item*>(node)->key; }
bool hastag(const ListNode* node, uintptr_t tag) { return reinterpret_cast<const Item*>(node)->tag == static_cast<int>(tag); }

// Follows the links from the head, so the tests can compare the list's order with plain numbers.
std::vector<int> tags(const KeyedList& list) {
    std::vector<int> out;
    for (ListNode* n = list.head; n; n = n->next) out.push_back(reinterpret_cast<Item*>(n)->tag);
    return out;
}

class KeyedListTest : public ::testing::Test {
protected:
    void SetUp() override { initkeyedlist(&list, itemkey, nullptr); }
    void TearDown() override { killkeyedlist(&list); }
    // Checks the count and the tail against a walk.
    void consistent() {
        // On an empty list the walk gives 0 and null, so the tail must have been cleared along
        // with the last node.
        uint32_t walked = 0;
        ListNode* last = nullptr;
        for (ListNode* n = list.head; n; n = n->next) {
            ++walked;
            last = n;
        }
        EXPECT_EQ(list.count, walked);
        EXPECT_EQ(list.tail, last);
    }
    KeyedList list{};
};

TEST_F(KeyedListTest, SortedInsertGoesBeforeEqualKeys) {
    Item items[] = {{{}, 5, 1}, {{}, 3, 2}, {{}, 5, 3}};
    // Keys 5, 3, 5: the 3 goes ahead of the first 5, then the second 5 stops in front of its
    // equal, giving tags 2, 3, 1.
    for (Item& item : items) listinsertsorted(&list, &item.link);
    EXPECT_EQ(tags(list), (std::vector<int>{2, 3, 1}));  // 3, 5 (the second), 5 (the first)
    consistent();

    // Read as signed, 0xFFFFFFF0 would be -16 and sort to the front; here it has to become the new
    // tail, while 0 becomes the new head.
    Item big{{}, 0xFFFFFFF0u, 4}, small{{}, 0, 5};  // keys compare unsigned
    listinsertsorted(&list, &big.link);
    listinsertsorted(&list, &small.link);
    EXPECT_EQ(tags(list), (std::vector<int>{5, 2, 3, 1, 4}));
    consistent();
}

TEST_F(KeyedListTest, EveryChangeSetsTheFlagAndKeepsCountAndTail) {
    Item a{{}, 0, 1}, b{{}, 0, 2}, c{{}, 0, 3}, stranger{{}, 0, 9};
    EXPECT_EQ(list.flags & 1u, 0u);
    listappend(&list, &a.link);
    EXPECT_EQ(list.flags & 1u, 1u);
    listpush(&list, &b.link);
    listappend(&list, &c.link);
    EXPECT_EQ(tags(list), (std::vector<int>{2, 1, 3}));
    consistent();

    // Cleared by hand, so the checks below show which call sets bit 0 again.
    list.flags = 0;
    EXPECT_FALSE(listremove(&list, &stranger.link));
    EXPECT_EQ(list.flags, 0u);  // no change, no flag
    EXPECT_TRUE(listremove(&list, &c.link));  // the tail
    EXPECT_EQ(list.flags & 1u, 1u);
    consistent();
    listappend(&list, &c.link);  // appends after the new tail
    EXPECT_EQ(tags(list), (std::vector<int>{2, 1, 3}));

    // listfind leaves the match in the list, so the count is still 3; listremovefind below takes
    // it out.
    EXPECT_EQ(listfind(&list, hastag, 1), &a.link);
    EXPECT_EQ(listfind(&list, hastag, 7), nullptr);
    EXPECT_EQ(list.count, 3u);
    EXPECT_EQ(listremovefind(&list, hastag, 1), &a.link);
    EXPECT_EQ(tags(list), (std::vector<int>{2, 3}));
    consistent();

    EXPECT_EQ(listpop(&list), &b.link);
    EXPECT_EQ(listpop(&list), &c.link);
    EXPECT_EQ(listpop(&list), nullptr);
    consistent();
    EXPECT_EQ(list.head, nullptr);
}

TEST_F(KeyedListTest, DefaultKeyIsTheNodesAddress) {
    KeyedList byaddress{};
    initkeyedlist(&byaddress, nullptr, nullptr);
    // Array elements lie at rising addresses, so inserting 2, 0, 1 must give the order 0, 1, 2.
    Item items[3] = {};
    listinsertsorted(&byaddress, &items[2].link);
    listinsertsorted(&byaddress, &items[0].link);
    listinsertsorted(&byaddress, &items[1].link);
    EXPECT_EQ(byaddress.head, &items[0].link);
    EXPECT_EQ(byaddress.head->next, &items[1].link);
    EXPECT_EQ(byaddress.tail, &items[2].link);
    killkeyedlist(&byaddress);
}

TEST_F(KeyedListTest, SharedListUsesTheOthersLockAndLeavesItAlive) {
    KeyedList completed{};
    sharekeyedlist(&completed, nullptr, nullptr, &list);
    EXPECT_EQ(completed.lock, list.lock);
    EXPECT_FALSE(completed.ownslock);
    listlock(&list);
    listlock(&completed);  // the same lock, entered again by its owner
    listunlock(&completed);
    listunlock(&list);
    // Killed before TearDown kills the list whose lock it borrows.
    killkeyedlist(&completed);
    SysLock* other = makelock();
    EXPECT_NE(other, list.lock);  // the owner's lock was not given back to the pool
    freelock(other);
}

TEST_F(KeyedListTest, ConcurrentAppendsLoseNothing) {
    constexpr int PER = 2000;
    // Sized once and never grown, because the list holds pointers into it.
    std::vector<Item> items(2 * PER);
    auto work = [&](int from) {
        // The threads append separate halves, 0 to 1999 and 2000 to 3999, and take no lock here,
        // so listappend itself has to guard the list.
        for (int i = from; i < from + PER; ++i) listappend(&list, &items[static_cast<size_t>(i)].link);
    };
    std::thread a(work, 0), b(work, PER);
    a.join();
    b.join();
    EXPECT_EQ(list.count, 2u * PER);
    consistent();
}

}  // namespace
