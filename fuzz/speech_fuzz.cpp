// Arbitrary bytes decoded by both speech formats: the 432 format from memory (the bytes as a header and
// frames, with a sample count from the first two bytes) and from a queue (blocks of a size from the
// third byte, each with its header flag), the 160 format from a queue (13-byte frames, or shorter).
#include "audiofuzz.h"

#include "audio/audioheap.h"
#include "audio/speech.h"
#include "audio/voicenodes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {


alignas(16) uint8_t heap[1 << 20];

void drain(AudMixVoice& voice, int32_t pull) {
    std::vector<float> out(static_cast<size_t>(pull));
    for (int32_t i = 0; i < 400 && AUD_nodepull(&voice, pull, nullptr, out.data()) > 0; ++i) {
    }
    AUD_nodefreeall(&voice);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    AUD_heapinit(heap, sizeof heap);
    const std::vector<uint8_t> bytes(data + 3, data + size);  // exactly the data: reads past it are caught
    const int32_t n = static_cast<int32_t>(bytes.size());
    const int32_t count = (data[0] | data[1] << 8) * 8;
    const int32_t pull = 1 + data[2] % 200;
    AudMixVoice voice{};
    AudSourceArgs memory{AUD_KIND_SPEECH432, AUD_SOURCE_MEMORY, bytes.data(), n, count, 0, 0, {}};
    if (AUD_sourceadd(&voice, memory) == 0) drain(voice, pull);
    for (int32_t kind : {int32_t{AUD_KIND_SPEECH432}, int32_t{AUD_KIND_SPEECH160}}) {
        FuzzQueue q{bytes.data(), n, kind == AUD_KIND_SPEECH160 ? 13 - data[2] % 3 : 16 + data[2], count % 4000, 0};
        AudSourceArgs args{kind, AUD_SOURCE_QUEUE, nullptr, 0, 0, 0, 0, {&FUZZAUDIO_queueops, &q, 0}};
        if (AUD_sourceadd(&voice, args) == 0) drain(voice, pull);
    }
    return 0;
}
