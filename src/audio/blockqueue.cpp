/*
 * Passes sample blocks from a producer to up to four channel readers through one ring, each
 * channel keeping its own read position. AUD_queuecreate claims a slot and AUD_queuereset readies
 * it for a voice; AUD_queuepush then adds entries, which sources fetch with take and account for
 * with report. The master channel alone drives release and progress, so it has to read after the
 * others. For each channel, write equals (read + 1 + available) modulo capacity.
 */
#include "audio/blockqueue.h"

#include "audio/audioengine.h"

#include <algorithm>

namespace {

AudBlockQueue queues[AUD_QUEUES];

bool take(void* q, int32_t channel, const uint8_t** data, int32_t* bytes, int32_t* count) {
    auto* bq = static_cast<AudBlockQueue*>(q);
    if (channel < 0 || channel >= 4 || bq->available[channel] <= 0) return false;
    // read names the entry taken last, so it advances before the fetch; a reset leaves it at
    // capacity - 1 and the first take wraps to entry 0.
    bq->read[channel] = (bq->read[channel] + 1) % bq->capacity;
    --bq->available[channel];
    const AudBlockEntry& e = bq->entries[bq->read[channel]];
    if (channel == bq->master) {
        // The previous block goes back when the master asks for the next one, because its samples
        // are still being read after take returns.
        if (bq->lastblock >= 0 && bq->release) bq->release(bq->owner, bq->entries[bq->lastblock]);
        bq->lastblock = bq->read[channel];
        bq->queued -= e.count;
        bq->taken += e.count;
    }
    *data = e.data[channel];
    *bytes = e.bytes[channel];
    *count = e.count;
    return true;
}

void report(void* q, int32_t channel, int32_t consumed) {
    auto* bq = static_cast<AudBlockQueue*>(q);
    if (channel != bq->master || consumed <= 0) return;
    // Two pushed blocks of 100 give queued 200; the master taking one makes queued 100 and taken
    // 100, and a report of 60 leaves 140 unplayed.
    bq->taken = std::max<int64_t>(0, bq->taken - consumed);
    if (bq->progress) bq->progress(bq->owner, consumed);
}

const AudQueueOps ops = {take, report};

}  // namespace

int32_t AUD_queuecreate(AudBlockEntry* entries, int32_t capacity, void* owner, AudBlockRelease release, AudBlockProgress progress) {
    for (int32_t i = 0; i < AUD_QUEUES; ++i) {
        if (queues[i].used) continue;
        queues[i] = AudBlockQueue{};
        queues[i].used = true;
        queues[i].entries = entries;
        queues[i].capacity = std::max(capacity, 2);
        queues[i].owner = owner;
        queues[i].release = release;
        queues[i].progress = progress;
        // used must be set by now: the reset looks the queue up through AUD_queue, which returns
        // null for an unused slot.
        AUD_queuereset(i, -1, 1, 0);
        return i;
    }
    return AUD_ERR_NOSLOT;
}

// Calls no release routine, so blocks still held go back only if AUD_queuestop ran first.
void AUD_queuedelete(int32_t q) {
    if (q >= 0 && q < AUD_QUEUES) queues[q] = AudBlockQueue{};
}

AudBlockQueue* AUD_queue(int32_t q) { return q >= 0 && q < AUD_QUEUES && queues[q].used ? &queues[q] : nullptr; }

void AUD_queuereset(int32_t q, int32_t handle, int32_t channels, int32_t master) {
    AudBlockQueue* bq = AUD_queue(q);
    if (!bq) return;
    bq->handle = handle;
    bq->channels = std::clamp(channels, 1, 4);
    bq->master = std::clamp(master, 0, bq->channels - 1);
    std::fill_n(bq->read, 4, bq->capacity - 1);
    std::fill_n(bq->available, 4, 0);
    bq->write = 0;
    bq->lastblock = -1;
    bq->queued = bq->taken = 0;
}

int32_t AUD_queuepush(int32_t q, const AudBlockEntry& entry) {
    AudBlockQueue* bq = AUD_queue(q);
    if (!bq) return AUD_ERR_BADHANDLE;
    // With capacity 4, a fourth waiting entry would overwrite the one channel 0 took last.
    if (bq->available[0] >= bq->capacity - 1) return AUD_ERR_FULL;
    AudBlockEntry& e = bq->entries[bq->write];
    e = entry;
    e.id = ++bq->nextid;
    for (int32_t c = 0; c < 4; ++c) ++bq->available[c];
    bq->queued += e.count;
    bq->write = (bq->write + 1) % bq->capacity;
    return e.id;
}

void AUD_queuestop(int32_t q) {
    AudBlockQueue* bq = AUD_queue(q);
    if (!bq) return;
    if (bq->release) {
        if (bq->lastblock >= 0) bq->release(bq->owner, bq->entries[bq->lastblock]);
        // Blocks the master never took go back too.
        int32_t at = bq->read[bq->master];
        for (int32_t i = 0; i < bq->available[bq->master]; ++i) {
            at = (at + 1) % bq->capacity;
            bq->release(bq->owner, bq->entries[at]);
        }
    }
    AUD_queuereset(q, -1, bq->channels, bq->master);
}

int64_t AUD_queueunplayed(int32_t q) {
    const AudBlockQueue* bq = AUD_queue(q);
    return bq ? bq->queued + bq->taken : 0;
}

int32_t AUD_queuefree(int32_t q) {
    const AudBlockQueue* bq = AUD_queue(q);
    return bq ? bq->capacity - 1 - bq->available[0] : 0;
}

AudQueueRef AUD_queueref(int32_t q, int32_t channel) { return AudQueueRef{&ops, AUD_queue(q), channel}; }
