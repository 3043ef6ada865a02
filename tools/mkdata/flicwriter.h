// A small FLIC (FLC, 8 bits per pixel) encoder, and the animations the builder writes with it. The
// first frame is a byte run; each later frame takes the smallest of byte delta, word delta, black
// and copy chunks, so every picture chunk the game decodes occurs in real data. The palette goes with
// the first frame as one packet of 256 colours.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct MkFlicFrame {
    std::vector<uint8_t> pixels;  // width x height palette indices
};

struct MkFlic {
    uint16_t width, height;
    uint16_t speed;                // milliseconds a frame
    std::vector<uint8_t> palette;  // 256 x red, green, blue
    std::vector<MkFlicFrame> frames;
};

// Chunk types the encoder writes.
enum : uint16_t { MKFLIC_COLOUR256 = 4, MKFLIC_WORDDELTA = 7, MKFLIC_BYTEDELTA = 12, MKFLIC_BLACK = 13,
                  MKFLIC_BYTERUN = 15, MKFLIC_COPY = 16 };

// One frame's 16-byte header and chunks. previous is null for the first frame.
std::vector<uint8_t> MKFLIC_frame(const MkFlic& flic, const std::vector<uint8_t>* previous,
                                  const std::vector<uint8_t>& pixels, bool palette, const char* marker);
// A whole file: the 128-byte header, then every frame.
std::vector<uint8_t> MKFLIC_file(const MkFlic& flic);
// An animation continued in a second archive entry: the file with frames [0, split) (the last of them
// marked "LOADLAST", the header counting every frame), and the entry with the rest, without header.
std::vector<std::vector<uint8_t>> MKFLIC_continued(const MkFlic& flic, uint32_t split);
// The chunk types of a file's or entry's frames, in order (frames from the given offset).
std::vector<uint16_t> MKFLIC_chunktypes(const std::vector<uint8_t>& data, uint32_t firstframe);

// The builder's animations: a spinning football (looping), and the loading screen's picture (a
// television static that clears to a filling progress bar), played across two entries.
MkFlic MKFLIC_spinningball();
MkFlic MKFLIC_loadinganim();
