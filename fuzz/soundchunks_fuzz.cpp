// Arbitrary bytes as a sound chunk file played by an audio stream: the file goes through a chunk
// stream in memory (twice, as two parts), the stream service takes its chunks between mixed blocks,
// the status of both parts is read, then the stream is stopped and closed.
#include "audiofuzz.h"

#include "audio/audioengine.h"
#include "audio/audiostreams.h"
#include "audio/mixer.h"
#include "audio/voices.h"
#include "engine/streams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

alignas(16) uint64_t control[8192];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!FUZZAUDIO_startengine<524288>() || size == 0) return 0;
    const std::vector<uint8_t> file(data, data + size);
    std::vector<uint8_t> ring(STREAM_controlsize(4, 1, 1) + 0x10000);
    StreamTap* tap = STREAM_create(ring.data(), static_cast<uint32_t>(ring.size()), 4, 1, 1);
    if (!tap) return 0;
    const int32_t slot = AUD_streamopenon(tap, nullptr, 3, 8, control, sizeof control);
    int32_t handles[2] = {-1, -1};
    if (slot >= 0) {
        for (int32_t& h : handles) {
            const uint32_t id = STREAM_queuemem(tap, file.data(), static_cast<uint32_t>(file.size()), CHUNK_TAG("SCEl"));
            if (id) h = AUD_streamqueuerequest(slot, 0, id);
        }
        int16_t out[2 * 220];
        int16_t* outputs[1] = {out};
        int32_t words[4];
        for (int32_t pass = 0; pass < 40; ++pass) {
            AUD_streamservice();
            AUD_lock();
            AUD_voicetick();
            AUD_mix(220, outputs);
            AUD_unlock();
            for (int32_t h : handles) AUD_streamstatus(h, words);
        }
        AUD_streamstop(slot);
        AUD_streamclose(slot);
    }
    STREAM_destroy(tap);
    AUD_stopall();
    return 0;
}
