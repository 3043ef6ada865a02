// How the audio source fuzz target reads its input, shared with the seed-corpus tool.
//
// audiosource_fuzz: an 18-byte header, then the stretch data (its length from the header, cut to what
// is there), then the sample data.
//   byte 0       kind: 8, 9, 10, 7, then unknown kinds (byte % 6)
//   byte 1       bit 0 looped, 1 time stretch, 2 low-pass, 3 resampler, 4 from a block queue,
//                5 reverb, 6 vector kernels allowed
//   bytes 2-3    sample count; 4-5 loop start; 6-7 loop end (little-endian)
//   bytes 8-11   resampling step, 16.16 (little-endian, signed)
//   byte 12      low-pass coefficient × 256
//   byte 13      pull size - 1, × 4 (1..1024); queue blocks hold pull size × 3 bytes
//   bytes 14-15  stretch data length; 16-17 time scale (4096 = 1.0)
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline constexpr size_t FUZZAUDIO_HEADER = 18;
inline constexpr int32_t FUZZAUDIO_KINDS[6] = {8, 9, 10, 7, 3, 200};

enum : uint8_t {
    FUZZAUDIO_LOOPED = 1,
    FUZZAUDIO_STRETCH = 2,
    FUZZAUDIO_LOWPASS = 4,
    FUZZAUDIO_RESAMPLE = 8,
    FUZZAUDIO_QUEUE = 16,
    FUZZAUDIO_REVERB = 32,
    FUZZAUDIO_VECTOR = 64,
};

struct FuzzAudioInput {
    int32_t kind;
    uint8_t flags;
    int32_t count, loopstart, loopend;
    int32_t step;
    float lowpass;
    int32_t pullsize;
    int32_t timescale;
    const uint8_t* stretch;
    int32_t stretchbytes;
    const uint8_t* data;
    int32_t bytes;
};

inline uint16_t fuzzaudio_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// False when the input is shorter than the header.
inline bool FUZZAUDIO_read(const uint8_t* in, size_t size, FuzzAudioInput* out) {
    if (size < FUZZAUDIO_HEADER) return false;
    out->kind = FUZZAUDIO_KINDS[in[0] % 6];
    out->flags = in[1];
    out->count = fuzzaudio_u16(in + 2);
    out->loopstart = fuzzaudio_u16(in + 4);
    out->loopend = fuzzaudio_u16(in + 6);
    std::memcpy(&out->step, in + 8, 4);
    out->lowpass = static_cast<float>(in[12]) / 256.0f;
    out->pullsize = 1 + in[13] * 4;
    const size_t rest = size - FUZZAUDIO_HEADER;
    const size_t stretch = fuzzaudio_u16(in + 14) < rest ? fuzzaudio_u16(in + 14) : rest;
    out->timescale = fuzzaudio_u16(in + 16);
    out->stretch = in + FUZZAUDIO_HEADER;
    out->stretchbytes = static_cast<int32_t>(stretch);
    out->data = in + FUZZAUDIO_HEADER + stretch;
    out->bytes = static_cast<int32_t>(rest - stretch);
    return true;
}

// Frames one input: kindindex into FUZZAUDIO_KINDS.
inline std::vector<uint8_t> FUZZAUDIO_frame(uint8_t kindindex, uint8_t flags, uint16_t count, uint16_t loopstart,
                                            uint16_t loopend, int32_t step, uint8_t lowpass, uint8_t pull,
                                            uint16_t timescale, const std::vector<uint8_t>& stretch,
                                            const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out(FUZZAUDIO_HEADER, 0);
    out[0] = kindindex;
    out[1] = flags;
    auto put16 = [&](size_t at, uint16_t v) {
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(2, count);
    put16(4, loopstart);
    put16(6, loopend);
    std::memcpy(out.data() + 8, &step, 4);
    out[12] = lowpass;
    out[13] = pull;
    put16(14, static_cast<uint16_t>(stretch.size()));
    put16(16, timescale);
    out.insert(out.end(), stretch.begin(), stretch.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}
