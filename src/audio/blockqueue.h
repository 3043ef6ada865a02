// Block queues: the blocks of sample data a stream hands to its voice's sources, one entry per data
// chunk with a pointer per channel. Sources reach a queue through AudQueueOps; the streams own the
// 16 queues, each in its stream's control block.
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

inline constexpr int32_t AUD_QUEUES = 16;

struct AudBlockEntry {
    int32_t id;
    int32_t count;          // samples per channel
    const uint8_t* data[4];
    int32_t bytes[4];
    void* chunk;            // what the release routine gives back
    int32_t request;        // the part's request handle
};

// Gives a used-up block back (the stream releases its chunk).
using AudBlockRelease = void (*)(void* owner, const AudBlockEntry& entry);
// The master channel consumed samples.
using AudBlockProgress = void (*)(void* owner, int32_t samples);

struct AudBlockQueue {
    bool used;
    int32_t handle;          // the voice's sound handle, -1 none
    int32_t nextid;
    int32_t read[4];         // index of the entry each channel took last (-1 none)
    int32_t available[4];    // entries each channel has not taken
    int32_t capacity;
    int32_t master;          // the channel mixed last
    int32_t lastblock;       // the entry the master took last (-1 none)
    int32_t write;
    int64_t queued;          // samples pushed and not taken by the master
    int64_t taken;           // samples the master took and has not reported
    void* owner;
    AudBlockRelease release;
    AudBlockProgress progress;
    int32_t channels;
    AudBlockEntry* entries;
};

// A free queue over capacity entries: its number, or -9 when all 16 are taken.
int32_t AUD_queuecreate(AudBlockEntry* entries, int32_t capacity, void* owner, AudBlockRelease release, AudBlockProgress progress);
void AUD_queuedelete(int32_t queue);
AudBlockQueue* AUD_queue(int32_t queue);
// Empties the queue for a new voice of the channels, with master the channel mixed last.
void AUD_queuereset(int32_t queue, int32_t handle, int32_t channels, int32_t master);
// Adds a block on every channel: its id, or -13 when channel 0 already has capacity - 1 available.
int32_t AUD_queuepush(int32_t queue, const AudBlockEntry& entry);
// The master's last block is released, the handle forgotten; entries not taken are released too.
void AUD_queuestop(int32_t queue);
// Samples pushed that the master has not reported as played.
int64_t AUD_queueunplayed(int32_t queue);
// Free entries for pushing.
int32_t AUD_queuefree(int32_t queue);
// The reference a channel's source reads.
AudQueueRef AUD_queueref(int32_t queue, int32_t channel);
