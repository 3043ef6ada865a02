// Tracked random numbers: numbered linear congruential streams. Stream 0 carries every decision that
// must come out the same on two machines in lockstep, and logs each of its draws with the caller's
// source location in a ring; the other streams serve choices that may differ (presentation, menus).
#pragma once
#include <cstdint>

#define RAND_STR2(x) #x
#define RAND_STR(x) RAND_STR2(x)
// The caller's source location text: "file (line)".
#define RAND_HERE (__FILE__ " (" RAND_STR(__LINE__) ")")

struct SyncLogEntry {
    uint32_t counter;   // stream-0 draw number, all ones when unused
    uint32_t state;     // the new state of stream 0
    const char* where;  // the caller's source location
};

static constexpr uint32_t RAND_LOGSIZE = 8192;

// Streams: their states, one allocation of the arena; stream 0 starts from the tick count (or the
// seed fixed with RAND_fixseed), the others from the arena's fill until somebody seeds them.
extern uint32_t* RandStreams;

void RAND_init(uint32_t count);
void RAND_shutdown();
uint32_t RAND_next(uint32_t stream, const char* where);
uint32_t RAND_range(uint32_t stream, uint32_t n, const char* where);

// A fixed seed for stream 0 (--seed N), used by every later RAND_init.
void RAND_fixseed(bool fixed, uint32_t seed);
uint32_t RAND_streamcount();
uint32_t RAND_drawcount();
const SyncLogEntry& RAND_logentry(uint32_t index);

// A stream's whole state: its word and, for stream 0, its draw count. Restoring undoes the draws
// made since the save: stream 0's log entries past the saved count are marked unused.
struct RandStreamState {
    uint32_t state;
    uint32_t draws;
};
RandStreamState RAND_savestream(uint32_t stream);
void RAND_restorestream(uint32_t stream, const RandStreamState& saved);
