// The pre-game data exchange: named items, each a list of (memory area, byte count) slots, sent in
// strict turns (host first) as whole network messages; each receiver copies the bytes into its own
// items' slots. The 'sync' exchange before a network match gives both machines the host's settings
// and random state and lets them compare their rosters.
#pragma once
#include <cstdint>

struct TaskRecord;

struct ExchangeSlot {
    void* data;
    uint32_t bytes;
};

struct ExchangeItem {
    uint32_t tag;
    int16_t slotcount;
    int16_t send;           // set: goes out with the next message
    ExchangeSlot* slots;
};

struct ExchangeObj;
using ExchangeHook = void (*)(ExchangeObj* exchange);
// Received bytes for a slot: false keeps the local value.
using ExchangeCheck = bool (*)(const ExchangeItem* item, int32_t slot, const uint8_t* bytes);

struct ExchangeObj {
    uint32_t tag;
    uint32_t sequence;      // the turn bit, starts at 1
    int32_t capacity;
    int32_t count;
    int32_t slotsper;
    bool host;              // this machine hosts (taken from the network game when created)
    TaskRecord* task;
    ExchangeHook receivehook;
    ExchangeHook endhook;
    ExchangeCheck check;
    ExchangeItem* items;
    ExchangeSlot* slotstore;
};

constexpr uint32_t EXCHANGE_HEADER = 8;
constexpr uint32_t EXCHANGE_TASKPERIOD = 5;

// From the engine arena; null when it has no room.
ExchangeObj* createexchange(uint32_t tag, int32_t capacity, int32_t slotsper);
// Null when the exchange is full or the count is out of range.
ExchangeItem* addexchangeitem(ExchangeObj* exchange, uint32_t tag, int32_t slotcount);
void setexchangeslot(ExchangeItem* item, int32_t n, void* data, uint32_t bytes);
void fillexchangeslot(ExchangeItem* item, int32_t n, const void* source);
ExchangeItem* findexchangeitem(ExchangeObj* exchange, uint32_t tag);
void setexchangeitem(ExchangeObj* exchange, uint32_t tag, int16_t flag);
// 0 when it is not this machine's turn; else sends the flagged items and answers 1.
int32_t sendexchange(ExchangeObj* exchange);
// 0 unless a complete message waits; -1 for one out of turn; else its length after adopting it.
int32_t recvexchange(ExchangeObj* exchange);
// Outside 'play' answers the state tag and starts nothing; else schedules the exchange task (the
// host sends at once) and answers 0.
uint32_t startexchange(ExchangeObj* exchange, ExchangeHook receivehook, ExchangeHook endhook);
// Runs the end hook, removes the task and frees the exchange.
void endexchange(ExchangeObj* exchange);
// The exchange task's one run.
void exchangestep(ExchangeObj* exchange);
bool isnetsynctaskdone();

// The roster sync before a network match: checksums of both teams, the 'sync' exchange.
void startrostersync(void (*continuation)(ExchangeObj*) = nullptr);
// 1 outside 'play' or when both machines' checksums of every standard team of the match agree.
int32_t rostersyncdone();
// The 'sync' exchange of this machine over the current match set-up (tests and fuzzing build it too).
ExchangeObj* buildsyncexchange();
void syncexchangedone(ExchangeObj* exchange);
// The roster checksums: [machine: 0 host, 1 joining side][team: 0 awayteam, 1 hometeam].
extern uint32_t rosterchecksums[2][2];
// One byte per controller record, exchanged with the peer's ('xchg').
extern uint8_t netcontrollerbytes[16];
