// The video frame decoder: block-transform coding on 16x16 macroblocks (four 8x8 luma blocks and
// two 8x8 chroma blocks, 4:2:0, 7-bit samples). Key frames code every block by transform; predicted
// frames may copy a block from the reference frame at the macroblock's motion vector plus an offset.
// Coefficients use the MPEG-1 run/level code with an 8-bit DC value; the inverse transform is an
// AAN-factorised 8x8 inverse DCT. A finished frame buffer converts into a 15- or 16-bit pixel window.
//
// Frame buffer: height rows of width / 2 words; the word of pixels 2j and 2j + 1 holds Y(2j) in bits
// 24-31, Y(2j + 1) in 16-23, Cb(j) in 8-15 and Cr(j) in 0-7. Chroma row i of a macroblock sits on
// luma rows 2i and 2i + 1.
//
// Streams come from files: every bit read stays inside the chunk, every coefficient position inside
// the block and every motion vector inside the reference; a macroblock that breaks one of them is bad.
#pragma once
#include <cstdint>

struct WindowHeader;

constexpr int VIDEO_CODES = 111;          // run/level pairs of the coefficient code
constexpr uint32_t VIDEO_HEADERBYTES = 24;  // the chunk bytes before the bit stream

// One run/level pair of the coefficient code: its bits without the sign, first bit the highest.
struct VideoCode {
    uint16_t bits;
    uint8_t length;  // without the sign bit
    uint8_t run;
    uint8_t level;
};
const VideoCode* videocodes();
// End of block '10' and escape '000001' (then 10 bits of level, 6 of run).
constexpr uint32_t VIDEO_EOB = 0x2, VIDEO_EOBLENGTH = 2;
constexpr uint32_t VIDEO_ESCAPE = 0x1, VIDEO_ESCAPELENGTH = 6;

extern const uint8_t videoscan[64];     // scan position -> stored index k = 8u + v
extern const uint8_t videomatrix[64];   // the quantiser matrix M
// The prescale table P (valid after buildvideotables).
const int32_t* videoprescale();
// The dequantisation table D of the last setquantiser.
const int32_t* videodequant();

// The code, offset and clamp tables (once; later calls do nothing).
void buildvideotables();
// Starts a frame: the bit stream of length bytes, predicted ("VKDm", "VKDe") or not ("VKDk"), and
// the chunk's quantiser scale for D.
void setquantiser(const uint8_t* stream, uint32_t length, bool predicted, uint8_t scale);
// Decodes the macroblock at pixel (x, y) of a width x height frame into output; predicted blocks
// read reference (which may be output itself). 0, or -1 for a bad macroblock (nothing written).
int decodemacroblock(const uint32_t* reference, uint32_t* output, int32_t x, int32_t y, int32_t width, int32_t height);
// Every macroblock of a frame, row by row; after each row the callback (when given) runs. A bad
// macroblock stops the frame: it and every later one keep the reference's samples (mid grey without
// a reference). 0, or -1 when a macroblock was bad.
int decodevideoframe(const uint32_t* reference, uint32_t* output, int32_t width, int32_t height,
                     void (*rowdone)(void* user), void* user);

// The 8-point transform of the inverse DCT, in place over x[0], x[step] ... x[7 step].
void videotransform8(const int32_t* in, int32_t* out, int instep, int outstep);
// The inverse transform of a coefficient block (stored index k = 8u + v) into 8x8 samples of 7 bits,
// row by row; dconly takes the DC shortcut.
void videoblocksamples(const int32_t coefficients[64], bool dconly, uint8_t samples[64]);
// The sample clamp on a 16.16 value: the low 8 bits of the integer part as a signed byte, held to
// -64..63, plus 64.
uint8_t videoclamp(int32_t value);

// The conversion tables for a 15- or 16-bit window (rebuilt when the depth changes).
void buildyuvtables(int depth);
// Converts a frame buffer into the window's top-left, cropped to the smaller of both sizes. Mode 0
// (1:1) only: -1 for another mode, -2 when the window is neither 15 nor 16 bits deep.
int blitvideoframe(WindowHeader* window, const uint32_t* frame, int32_t width, int32_t height, int mode);
// One pixel pair word as two 16-bit pixels (left in the low half) for the depth.
uint32_t videopixelpair(uint32_t word, int depth);

// An unsigned big-endian value of n = 1 to 4 bytes.
uint32_t getbigendian(const uint8_t* bytes, int n);
