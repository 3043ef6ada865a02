// Arbitrary bytes as sample data of kinds 8, 9 and 10 (and unknown kinds), from memory, looped or
// through a block queue, with arbitrary counts, loop points, steps, low-pass, time-stretch data and
// pull sizes: the voice's chain is pulled directly, then mixed a few blocks with the reverb.
#include "audiofuzz.h"
#include "audiosource_input.h"

#include "audio/audioengine.h"
#include "audio/audioheap.h"
#include "audio/mixer.h"
#include "audio/reverb.h"
#include "audio/voicenodes.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace {


alignas(16) uint8_t heap[4 << 20];
std::vector<float> scratch(AUD_SCRATCHFLOATS), pulled(1024);
int16_t output[2 * 300];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzAudioInput in;
    if (!FUZZAUDIO_read(bytes, size, &in)) return 0;
    // Copies, so that every read past the given data is seen.
    const std::vector<uint8_t> data(in.data, in.data + in.bytes), stretch(in.stretch, in.stretch + in.stretchbytes);
    AUD_heapinit(heap, sizeof heap);
    AUD_engine().config.allowvector = (in.flags & FUZZAUDIO_VECTOR) ? 1 : 0;
    if (AUD_mixsetup(22050, 2, 2, 1, nullptr) < 0) __builtin_trap();
    if ((in.flags & FUZZAUDIO_REVERB) && AUD_reverbsetup(22050, nullptr) < 0) __builtin_trap();

    FuzzQueue queue{data.data(), static_cast<int32_t>(data.size()), std::max(3 * in.pullsize, 1), in.count, 0};
    AudMixStart start{};
    start.source = {in.kind, 0, data.data(), static_cast<int32_t>(data.size()), in.count, in.loopstart,
                    (in.flags & FUZZAUDIO_LOOPED) ? in.loopend : 0, {&FUZZAUDIO_queueops, &queue, 0}};
    start.origin = (in.flags & FUZZAUDIO_QUEUE) ? 0 : 1;
    start.volume = 1.0f;
    start.gains[0] = start.gains[1] = 0.75f;
    if (in.flags & FUZZAUDIO_STRETCH) {
        start.stretch = stretch.data();
        start.stretchbytes = static_cast<int32_t>(stretch.size());
        start.timescale = in.timescale;
    }
    for (int32_t voice = 0; voice < 2; ++voice) {
        if (AUD_mixvoicestart(voice, start) < 0) continue;
        AudMixVoice* mv = AUD_mixvoice(voice);
        if (in.flags & FUZZAUDIO_RESAMPLE) AUD_setstep(mv, in.step);
        if (in.flags & FUZZAUDIO_LOWPASS) AUD_setlowpass(mv, in.lowpass);
        AUD_mixsetsend(voice, 100);
        if (voice == 0) {
            for (int32_t i = 0; i < 6; ++i)
                if (AUD_nodepull(mv, in.pullsize, scratch.data(), pulled.data()) < 0) break;
        }
        queue.at = 0;
    }
    int16_t* outputs[1] = {output};
    for (int32_t block = 0; block < 4; ++block) AUD_mix(300, outputs);
    AUD_reverbfree();
    AUD_mixfree();
    if (AUD_heap()->blockcount != 0) __builtin_trap();  // everything given back
    return 0;
}
