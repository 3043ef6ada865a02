// Thread services under the file layer and the streams: threads with levels, events, locks from a
// pool, page allocation straight from the system, and keyed singly linked lists with locks.
#pragma once
#include <cstdint>

struct PlatThread;

// Thread levels: -3 idle .. 3 time critical; any other level counts as normal.
enum : int {
    THREADLEVEL_IDLE = -3,
    THREADLEVEL_LOWEST = -2,
    THREADLEVEL_BELOWNORMAL = -1,
    THREADLEVEL_NORMAL = 0,
    THREADLEVEL_ABOVENORMAL = 1,
    THREADLEVEL_HIGHEST = 2,
    THREADLEVEL_TIMECRITICAL = 3,
};

struct ThreadRecord {
    PlatThread* handle;
    uint32_t stacksize;
    int32_t level;
    uint32_t zero;
    uint64_t id;
};
// setthreadlevel and isthread take null for the main thread and THREAD_SELF for the calling thread.
#define THREAD_SELF (reinterpret_cast<ThreadRecord*>(static_cast<intptr_t>(-1)))

using ThreadRoutine = uint32_t (*)(void* argument);

// Records the main thread on first use (the first thread that uses these services: the game
// thread); starts the routine on a new thread at the level and fills the record; true when the
// thread exists.
bool startthread(ThreadRoutine routine, void* argument, uint32_t stacksize, int32_t level, ThreadRecord* record);
// Waits for a thread started by startthread to end and releases it; its result.
uint32_t endthread(ThreadRecord* record);
void setthreadlevel(ThreadRecord* record, int32_t level);
bool isthread(const ThreadRecord* record);
// Forgets the main thread, so that the next user of these services becomes it (tests, a new run).
void resetmainthread();
void alertsleep(uint32_t ms);

struct SysEvent;
SysEvent* makeautoevent();
SysEvent* makemanualevent();
void setevent(SysEvent* event);
void resetevent(SysEvent* event);
void pulseevent(SysEvent* event);
void waitevent(SysEvent* event);
// The signalled event, or null when the time limit passed first.
SysEvent* waitanyevent(SysEvent* const* events, uint32_t count, uint32_t timeoutms);
void closeevent(SysEvent* event);

struct SysLock;
SysLock* makelock();   // null when the pool can't grow
void freelock(SysLock* lock);
void lockenter(SysLock* lock);
void lockleave(SysLock* lock);

// Whole pages, read-write; the size is rounded up to the pages taken. Null when the system refuses.
void* allocpages(uint32_t* size);
void freepages(void* block, uint32_t size);

// A keyed singly linked list with a lock. Nodes begin with their next link.
struct ListNode {
    ListNode* next;
};
using KeyRoutine = uint32_t (*)(const ListNode* node, void* context);
using ListTest = bool (*)(const ListNode* node, uintptr_t value);

struct KeyedList {
    uint32_t count;
    uint32_t flags;  // bit 0 set by every change
    ListNode* head;
    ListNode* tail;
    KeyRoutine key;  // null: the node's own address
    void* keycontext;
    SysLock* lock;
    bool ownslock;
};

void initkeyedlist(KeyedList* list, KeyRoutine key, void* context);
void sharekeyedlist(KeyedList* list, KeyRoutine key, void* context, KeyedList* other);
void killkeyedlist(KeyedList* list);
void listpush(KeyedList* list, ListNode* node);
void listappend(KeyedList* list, ListNode* node);
ListNode* listpop(KeyedList* list);
// Before the first node whose key is not smaller (unsigned): a new node goes before equal keys.
void listinsertsorted(KeyedList* list, ListNode* node);
bool listremove(KeyedList* list, ListNode* node);
ListNode* listfind(KeyedList* list, ListTest test, uintptr_t value);
ListNode* listremovefind(KeyedList* list, ListTest test, uintptr_t value);
void listlock(KeyedList* list);
void listunlock(KeyedList* list);
