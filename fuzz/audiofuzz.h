// What the audio fuzz targets share: an engine started once on a driven clock with a heap of its own,
// and a queue that hands out a buffer cut into blocks.
#pragma once
#include "audio/audioengine.h"
#include "audio/blockqueue.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstdint>

// The engine, started on the first call; false when it does not start.
template <int32_t HEAPBYTES>
bool FUZZAUDIO_startengine() {
    alignas(16) static uint64_t heap[HEAPBYTES / 8];
    static bool started = false, tried = false;
    if (!tried) {
        tried = true;
        PLAT_usedrivenclock(1000);
        PLAT_driveclock();
        started = AUD_start(heap, sizeof heap) == 0;
    }
    return started;
}

// The data cut into blocks of a queue, each reporting count samples.
struct FuzzQueue {
    const uint8_t* data;
    int32_t bytes;
    int32_t blockbytes;
    int32_t count;
    int32_t at;

    static bool take(void* q, int32_t, const uint8_t** data, int32_t* bytes, int32_t* count) {
        auto* self = static_cast<FuzzQueue*>(q);
        if (self->at >= self->bytes) return false;
        *data = self->data + self->at;
        *bytes = std::min(self->blockbytes, self->bytes - self->at);
        *count = self->count;
        self->at += *bytes;
        return true;
    }
    static void report(void*, int32_t, int32_t) {}
};
inline const AudQueueOps FUZZAUDIO_queueops = {FuzzQueue::take, FuzzQueue::report};
