/*
 * Wraps the platform layer's threads, events, locks and pages, and builds linked lists with
 * optional locking on top. The parts stack up: whole-page allocation feeds a pool of lock records,
 * and a keyed list takes its lock from that pool or borrows another list's. List operations lock,
 * walk or relink the nodes, and unlock, while the nodes themselves stay the caller's. Thread calls
 * also share the recorded id of the main thread, which is set by whichever thread gets there
 * first.
 */
#include "engine/threads.h"

#include "platform/clock.h"
#include "platform/pages.h"
#include "platform/thread.h"

#include <atomic>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

// ---- threads ----

// The main thread: the first thread that uses these services (the game thread).
static std::mutex mainlock;
// 0 means that no thread has been recorded yet.
static std::atomic<uint64_t> mainthreadid{0};

// The first test spares later calls the mutex. The second, under the mutex, keeps a thread that
// lost the race from replacing the winner's id.
static void notemainthread() {
    if (mainthreadid.load(std::memory_order_acquire) != 0) return;
    std::lock_guard<std::mutex> hold(mainlock);
    if (mainthreadid.load(std::memory_order_relaxed) == 0)
        mainthreadid.store(PLAT_currentthreadid(), std::memory_order_release);
}

// After this, the next thread to call startthread, setthreadlevel or isthread becomes the main
// thread.
void resetmainthread() {
    std::lock_guard<std::mutex> hold(mainlock);
    mainthreadid.store(0, std::memory_order_release);
}

// A new thread waits on its start latch until startthread has filled its record and set its level,
// as a thread created suspended would.
namespace {
struct StartBlock {
    ThreadRoutine routine;
    void* argument;
    PlatEvent* latch;
};
}  // namespace

static uint32_t threadentry(void* arg) {
    StartBlock* block = static_cast<StartBlock*>(arg);
    PLAT_waitevent(block->latch, PLAT_INFINITE);
    // Both values are copied out because the block is deleted before the routine runs.
    ThreadRoutine routine = block->routine;
    void* argument = block->argument;
    PLAT_deleteevent(block->latch);
    delete block;
    return routine(argument);
}

// On success the block passes to the new thread, which deletes it; if the thread cannot be created
// it is deleted here. The stack size is noted in the record but not handed to PLAT_startthread.
bool startthread(ThreadRoutine routine, void* argument, uint32_t stacksize, int32_t level, ThreadRecord* record) {
    notemainthread();
    if (!routine || !record) return false;
    *record = ThreadRecord{};
    StartBlock* block = new (std::nothrow) StartBlock{routine, argument, nullptr};
    if (!block) return false;
    block->latch = PLAT_createevent(true, false);
    PlatThread* thread = PLAT_startthread(threadentry, block);
    if (!thread) {
        PLAT_deleteevent(block->latch);
        delete block;
        return false;
    }
    record->handle = thread;
    record->stacksize = stacksize;
    record->zero = 0;
    record->id = PLAT_threadid(thread);
    // The handle must already be in the record, or the level would be stored without being
    // applied.
    setthreadlevel(record, level);
    PLAT_setevent(block->latch);  // the block belongs to the thread from here on
    std::this_thread::yield();     // not PLAT_sleep: that would move a virtual clock
    return true;
}

// Waits for the thread to finish. Clearing the handle makes a second call return 0, and clearing
// the id stops isthread from matching this record afterwards.
uint32_t endthread(ThreadRecord* record) {
    if (!record || !record->handle) return 0;
    uint32_t result = PLAT_jointhread(record->handle);
    record->handle = nullptr;
    record->id = 0;
    return result;
}

// Levels below normal have no counterpart here and run at normal priority; the two highest levels
// share one.
static int platpriority(int32_t level) {
    if (level == THREADLEVEL_ABOVENORMAL) return PLAT_PRIORITY_ABOVENORMAL;
    if (level == THREADLEVEL_HIGHEST || level == THREADLEVEL_TIMECRITICAL) return PLAT_PRIORITY_HIGHEST;
    return PLAT_PRIORITY_NORMAL;
}

// THREAD_SELF is a marker and not a record, so it is tested before anything is read through the
// pointer. A level out of range becomes normal.
void setthreadlevel(ThreadRecord* record, int32_t level) {
    notemainthread();
    if (level < THREADLEVEL_IDLE || level > THREADLEVEL_TIMECRITICAL) level = THREADLEVEL_NORMAL;
    if (record == THREAD_SELF) {
        PLAT_setthreadpriority(nullptr, platpriority(level));
    } else if (!record) {
        // The main thread has no handle of ours: only the main thread itself can change its level.
        if (isthread(nullptr)) PLAT_setthreadpriority(nullptr, platpriority(level));
    } else {
        record->level = level;
        if (record->handle) PLAT_setthreadpriority(record->handle, platpriority(level));
    }
}

// If no main thread is recorded yet, the caller becomes it, so isthread(nullptr) is then true. An
// id of 0 marks a record without a running thread and matches nobody.
bool isthread(const ThreadRecord* record) {
    notemainthread();
    if (record == THREAD_SELF) return true;
    uint64_t self = PLAT_currentthreadid();
    if (!record) return self == mainthreadid.load(std::memory_order_acquire);
    return record->id != 0 && self == record->id;
}

// Waits on other threads' work take real time and never move a virtual clock: how long a load takes
// must not change what the game's clock shows.
void alertsleep(uint32_t ms) { PLAT_realsleep(ms); }

// ---- events ----

static PlatEvent* plat(SysEvent* event) { return reinterpret_cast<PlatEvent*>(event); }

// A SysEvent is a PlatEvent under another type, which plat casts back, so the calls below need
// pointers made by these two functions.
SysEvent* makeautoevent() { return reinterpret_cast<SysEvent*>(PLAT_createevent(false, false)); }
SysEvent* makemanualevent() { return reinterpret_cast<SysEvent*>(PLAT_createevent(true, false)); }

void setevent(SysEvent* event) {
    if (event) PLAT_setevent(plat(event));
}

void resetevent(SysEvent* event) {
    if (event) PLAT_resetevent(plat(event));
}

void pulseevent(SysEvent* event) {
    if (event) PLAT_pulseevent(plat(event));
}

void waitevent(SysEvent* event) {
    if (event) PLAT_waitevent(plat(event), PLAT_INFINITE);
}

// Null entries are skipped, and from keeps step with list so that the index leads back to the
// right event. For null, A, B the platform sees A, B, and index 1 means B. If all entries are null
// it returns at once, without waiting for the timeout.
SysEvent* waitanyevent(SysEvent* const* events, uint32_t count, uint32_t timeoutms) {
    if (!events || count == 0) return nullptr;
    std::vector<PlatEvent*> list;
    std::vector<SysEvent*> from;
    list.reserve(count);
    from.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!events[i]) continue;
        list.push_back(plat(events[i]));
        from.push_back(events[i]);
    }
    if (list.empty()) return nullptr;
    int index = PLAT_waitany(list.data(), static_cast<int>(list.size()), timeoutms);
    if (index < 0 || static_cast<size_t>(index) >= from.size()) return nullptr;
    return from[static_cast<size_t>(index)];
}

void closeevent(SysEvent* event) {
    if (event) PLAT_deleteevent(plat(event));
}

// ---- locks ----

// A pool record: the critical section, the free-list link and, while free, the tag 'FREE'.
struct SysLock {
    PlatLock section;
    SysLock* link;
    uint32_t tag;
};

static constexpr uint32_t FREETAG = 0x46524545u;  // 'FREE', first character in the top byte
static constexpr uint32_t LIVETAG = 0;
static constexpr uint32_t LOCKGROWTH = 32;

static std::mutex poollock;
static SysLock* freelocks;

// Adds a page's worth (at least LOCKGROWTH records' room, rounded up to whole pages) to the pool.
static bool growlocks() {
    // allocpages raises size to whole pages, and count uses the raised value. If a record took 64
    // bytes, 32 of them would need 2048 bytes, and a 4096-byte page would give 64 records. The
    // caller holds poollock.
    uint32_t size = static_cast<uint32_t>(LOCKGROWTH * sizeof(SysLock));
    void* block = allocpages(&size);
    if (!block) return false;
    SysLock* records = static_cast<SysLock*>(block);
    uint32_t count = size / static_cast<uint32_t>(sizeof(SysLock));
    for (uint32_t i = 0; i < count; ++i) {
        records[i].tag = FREETAG;
        records[i].link = freelocks;
        freelocks = &records[i];
    }
    return true;
}

SysLock* makelock() {
    std::lock_guard<std::mutex> hold(poollock);
    if (!freelocks && !growlocks()) return nullptr;
    SysLock* lock = freelocks;
    freelocks = lock->link;
    // Pool memory is raw until now: the section is constructed when a record is handed out and
    // destroyed in freelock.
    new (&lock->section) PlatLock;
    lock->link = nullptr;
    lock->tag = LIVETAG;
    return lock;
}

// No thread may still hold or wait for the lock, since its section is destroyed here. The record
// goes back to the pool, not to the system.
void freelock(SysLock* lock) {
    if (!lock) return;
    std::lock_guard<std::mutex> hold(poollock);
    if (lock->tag == FREETAG) return;  // freed already
    lock->section.~PlatLock();
    lock->tag = FREETAG;
    lock->link = freelocks;
    freelocks = lock;
}

// A null lock is passed over, so a list without a lock works with no exclusion between threads.
void lockenter(SysLock* lock) {
    if (lock) PLAT_enterlock(lock->section);
}

void lockleave(SysLock* lock) {
    if (lock) PLAT_leavelock(lock->section);
}

// ---- pages ----

static uint32_t pagesize() {
    static const uint32_t size = PLAT_pagesize();
    return size;
}

void* allocpages(uint32_t* size) {
    if (!size || *size == 0) return nullptr;
    uint64_t page = pagesize();
    // With 4096-byte pages, 5000 becomes 8192. The sum is 64-bit, so a size near the 32-bit limit
    // is refused below instead of wrapping to a small one.
    uint64_t rounded = (static_cast<uint64_t>(*size) + page - 1) / page * page;
    if (rounded > UINT32_MAX) return nullptr;
    void* block = PLAT_allocpages(static_cast<size_t>(rounded));
    if (!block) return nullptr;
    *size = static_cast<uint32_t>(rounded);
    return block;
}

// The size is rounded as in allocpages, so both the size first asked for and the one written back
// free the whole block.
void freepages(void* block, uint32_t size) {
    if (!block || size == 0) return;
    uint64_t page = pagesize();
    uint64_t rounded = (static_cast<uint64_t>(size) + page - 1) / page * page;
    PLAT_freepages(block, static_cast<size_t>(rounded));
}

// ---- keyed lists ----

static uint32_t keyof(const KeyedList* list, const ListNode* node) {
    if (list->key) return list->key(node, list->keycontext);
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(node));
}

// Leaves lock and ownslock alone; callers set them, and killkeyedlist still needs the old values
// until it has freed the lock.
static void setup(KeyedList* list, KeyRoutine key, void* context) {
    list->count = 0;
    list->flags = 0;
    list->head = nullptr;
    list->tail = nullptr;
    list->key = key;
    list->keycontext = context;
}

void initkeyedlist(KeyedList* list, KeyRoutine key, void* context) {
    if (!list) return;
    setup(list, key, context);
    list->lock = makelock();
    list->ownslock = list->lock != nullptr;
}

// The other list keeps ownership of the lock and must outlast the use of this one.
void sharekeyedlist(KeyedList* list, KeyRoutine key, void* context, KeyedList* other) {
    if (!list) return;
    setup(list, key, context);
    list->lock = other ? other->lock : nullptr;
    list->ownslock = false;
}

// Nodes still linked are forgotten, not freed. A borrowed lock is left to its owner.
void killkeyedlist(KeyedList* list) {
    if (!list) return;
    if (list->ownslock) freelock(list->lock);
    setup(list, nullptr, nullptr);
    list->lock = nullptr;
    list->ownslock = false;
}

void listlock(KeyedList* list) {
    if (list) lockenter(list->lock);
}

void listunlock(KeyedList* list) {
    if (list) lockleave(list->lock);
}

// Links node after prev (null: at the head). With the lock held.
static void linkafter(KeyedList* list, ListNode* prev, ListNode* node) {
    // The slot is the link that will point to node, so the head needs no separate case. A node has
    // one next link and can be in one list at a time.
    ListNode*& slot = prev ? prev->next : list->head;
    node->next = slot;
    slot = node;
    if (!node->next) list->tail = node;
    ++list->count;
    // Bit 0 records that the list has changed; here it is cleared by setup alone.
    list->flags |= 1u;
}

// Unlinks node, which follows prev (null: the head). With the lock held.
static void unlinkafter(KeyedList* list, ListNode* prev, ListNode* node) {
    (prev ? prev->next : list->head) = node->next;
    // When the last remaining node goes, prev is null and so is the tail.
    if (list->tail == node) list->tail = prev;
    node->next = nullptr;
    --list->count;
    list->flags |= 1u;
}

void listpush(KeyedList* list, ListNode* node) {
    if (!list || !node) return;
    listlock(list);
    linkafter(list, nullptr, node);
    listunlock(list);
}

void listappend(KeyedList* list, ListNode* node) {
    if (!list || !node) return;
    listlock(list);
    // In an empty list the tail is null, which makes linkafter insert at the head.
    linkafter(list, list->tail, node);
    listunlock(list);
}

ListNode* listpop(KeyedList* list) {
    if (!list) return nullptr;
    listlock(list);
    ListNode* node = list->head;
    if (node) unlinkafter(list, nullptr, node);
    listunlock(list);
    return node;
}

void listinsertsorted(KeyedList* list, ListNode* node) {
    if (!list || !node) return;
    listlock(list);
    uint32_t key = keyof(list, node);
    ListNode* prev = nullptr;
    // Stops at the first key that is not smaller, so the list must already be in ascending order.
    // With keys 10, 20, 20, a new 20 goes right after 10, ahead of its equals.
    for (ListNode* at = list->head; at && keyof(list, at) < key; at = at->next) prev = at;
    linkafter(list, prev, node);
    listunlock(list);
}

bool listremove(KeyedList* list, ListNode* node) {
    if (!list || !node) return false;
    listlock(list);
    ListNode* prev = nullptr;
    ListNode* at = list->head;
    // Links lead forward only, so the walk is needed to find the predecessor. A node that is not
    // in the list changes nothing and gives false.
    while (at && at != node) {
        prev = at;
        at = at->next;
    }
    if (at) unlinkafter(list, prev, at);
    listunlock(list);
    return at != nullptr;
}

ListNode* listfind(KeyedList* list, ListTest test, uintptr_t value) {
    if (!list || !test) return nullptr;
    listlock(list);
    ListNode* at = list->head;
    while (at && !test(at, value)) at = at->next;
    listunlock(list);
    return at;
}

// Search and removal happen under one hold of the lock, so two threads cannot both take the same
// node. The test routine runs with the lock held.
ListNode* listremovefind(KeyedList* list, ListTest test, uintptr_t value) {
    if (!list || !test) return nullptr;
    listlock(list);
    ListNode* prev = nullptr;
    ListNode* at = list->head;
    while (at && !test(at, value)) {
        prev = at;
        at = at->next;
    }
    if (at) unlinkafter(list, prev, at);
    listunlock(list);
    return at;
}
