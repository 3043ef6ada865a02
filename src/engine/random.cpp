/*
 * Keeps an array of random streams that each advance on their own, and records the draws of stream
 * 0 in a ring. RAND_init must succeed before numbers are drawn; until then streamcount is 0 and
 * every stream number is refused. The draw counter numbers the log entries, so saving and
 * restoring stream 0 has to move it together with the state.
 */
#include "engine/random.h"

#include "engine/debug.h"
#include "engine/memory.h"
#include "platform/clock.h"

uint32_t* RandStreams;

static uint32_t streamcount;
static uint32_t drawcounter;
static SyncLogEntry synclog[RAND_LOGSIZE];
static bool seedfixed;
static uint32_t fixedseed;

void RAND_fixseed(bool fixed, uint32_t seed) {
    seedfixed = fixed;
    fixedseed = seed;
}

void RAND_init(uint32_t count) {
    if (RandStreams) RAND_shutdown();
    if (count == 0) count = 1;
    RandStreams = static_cast<uint32_t*>(MEM_alloc(0, count * sizeof(uint32_t)));
    if (!RandStreams) return;
    streamcount = count;
    RandStreams[0] = seedfixed ? fixedseed : PLAT_millis();
    for (SyncLogEntry& entry : synclog) entry = {0xFFFFFFFFu, 0, ""};
    drawcounter = 0;
}

void RAND_shutdown() {
    if (RandStreams) MEM_free(0, RandStreams);
    RandStreams = nullptr;
    streamcount = 0;
}

// The multiply and add wrap at 32 bits. The log keeps the where pointer itself, so the text must
// outlive the entry, as a RAND_HERE literal does.
uint32_t RAND_next(uint32_t stream, const char* where) {
    if (stream >= streamcount) {
        format_message("RAND_next - NO STREAM %u\n", stream);
        return 0;
    }
    uint32_t state = RandStreams[stream] * 1664525u + 1013904223u;
    RandStreams[stream] = state;
    if (stream == 0) {
        synclog[drawcounter % RAND_LOGSIZE] = {drawcounter, state, where ? where : ""};
        drawcounter++;
    }
    return state;
}

uint32_t RAND_range(uint32_t stream, uint32_t n, const char* where) {
    // Scales the low 16 bits to 0..n-1: low = 32768 with n = 6 gives 3, and n = 0 gives 0.
    uint32_t low = RAND_next(stream, where) & 0xFFFFu;
    return static_cast<uint32_t>((static_cast<uint64_t>(low) * n) >> 16);
}

uint32_t RAND_streamcount() { return streamcount; }
uint32_t RAND_drawcount() { return drawcounter; }
const SyncLogEntry& RAND_logentry(uint32_t index) { return synclog[index % RAND_LOGSIZE]; }

RandStreamState RAND_savestream(uint32_t stream) {
    if (stream >= streamcount) return {0, 0};
    return {RandStreams[stream], stream == 0 ? drawcounter : 0};
}

void RAND_restorestream(uint32_t stream, const RandStreamState& saved) {
    if (stream >= streamcount) return;
    RandStreams[stream] = saved.state;
    if (stream != 0) return;
    // The undone draws leave no entries behind; at most a ring's worth of them is still there.
    if (drawcounter > saved.draws)
        for (uint32_t n = saved.draws; n != drawcounter && n - saved.draws < RAND_LOGSIZE; n++)
            synclog[n % RAND_LOGSIZE] = {0xFFFFFFFFu, 0, ""};
    drawcounter = saved.draws;
}
