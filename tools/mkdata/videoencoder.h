// The movie encoder: RGB frames into the game's video chunks ("VKDk" key frames, "VKDm" predicted
// frames and "VKDe" predicted frames nothing predicts from). Each frame is reconstructed with the
// game's own decoder and the next one predicted from that reconstruction, so the player sees exactly
// what the encoder predicted from.
#pragma once
#include "chunkwriter.h"

#include <cstdint>
#include <vector>

// Bits for the decoder's reader: 16-bit little-endian words, each filled from its top bit.
struct MkVideoBits {
    std::vector<uint8_t> bytes;
    uint32_t pending = 0;  // bits not yet in a whole word, at the bottom
    int count = 0;
};
void MKVID_put(MkVideoBits& bits, uint32_t value, int length);
// The small offset code of a value in -16..16.
void MKVID_putoffset(MkVideoBits& bits, int32_t value);
// A transform block: the DC value (-128..127), then the levels (by stored index, entry 0 unused) in
// scan order as run/level codes, escapes where the code has no pair, and the end of block.
void MKVID_putblock(MkVideoBits& bits, int32_t dc, const int32_t levels[64]);
// The stream padded to a whole word.
std::vector<uint8_t> MKVID_finish(MkVideoBits& bits);

// A whole video chunk's data (after the 8-byte chunk header): duration (16.16 ms), size, scale, bits.
std::vector<uint8_t> MKVID_chunkdata(uint32_t duration, int32_t width, int32_t height, uint8_t scale,
                                     const std::vector<uint8_t>& stream);

// Conversion to and from the decoder's 7-bit samples.
struct MkYcc {
    uint8_t y, cb, cr;  // 0..127
};
// The 7-bit luma of an RGB colour, and the 7-bit chroma pair of an average colour.
uint8_t MKVID_luma(double r, double g, double b);
void MKVID_chroma(double r, double g, double b, uint8_t* cb, uint8_t* cr);
// A frame buffer (the decoder's layout) of an RGB image, 3 bytes a pixel.
std::vector<uint32_t> MKVID_framebuffer(const uint8_t* rgb, int32_t width, int32_t height);

// Quantised levels of 8x8 samples (7-bit, row by row) for the scale: dc, and levels by stored index.
void MKVID_quantise(const uint8_t samples[64], uint8_t scale, int32_t* dc, int32_t levels[64]);

struct MkVideoEncoder {
    int32_t width = 0, height = 0;
    uint32_t duration = 0;      // per frame, 16.16 ms
    int32_t keyinterval = 15;   // frames from one key frame to the next
    uint8_t keyscale = 2;       // quantiser scale of key and predicted frames
    uint8_t predictedscale = 2;
    int32_t frames = 0;         // frames encoded so far
    std::vector<uint32_t> reference;  // the decoded last key or "VKDm" frame
    std::vector<uint32_t> last;       // the decoded last frame
};
// Starts an encoder; false for a size the decoder refuses.
bool MKVID_start(MkVideoEncoder& encoder, int32_t width, int32_t height, uint32_t duration);
// The next frame's chunk; its decoded picture is then in encoder.last.
MkChunk MKVID_encode(MkVideoEncoder& encoder, const uint8_t* rgb);
