// What a stream voice's sources need of a block queue: the channel's next block, and the report of
// the samples consumed. The queue itself belongs to the streams; sources reach it through this table.
#pragma once
#include <cstdint>

struct AudQueueOps {
    // Takes the channel's next block: its data, its size in bytes and its sample count. False when
    // no block is available.
    bool (*take)(void* queue, int32_t channel, const uint8_t** data, int32_t* bytes, int32_t* count);
    // Samples the channel consumed since its previous report (the master channel's reports move the
    // stream's progress).
    void (*report)(void* queue, int32_t channel, int32_t consumed);
};

// One channel of one queue, as a source reads it.
struct AudQueueRef {
    const AudQueueOps* ops;
    void* queue;
    int32_t channel;
};
