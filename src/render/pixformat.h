// Pixel formats: what a pixel is, conversion of images between any two formats (indexed or direct
// colour, 4 to 32 bits, with colour keys), downsampling for mip levels and the cost of storing one
// format in another.
#pragma once
#include <cstdint>

struct PixFormat {
    uint32_t bits;        // bits per pixel: 4, 8, 16, 24 or 32
    uint32_t flags;       // PIXF_
    uint32_t colourkey;   // the pixel value (an index when indexed) that is transparent
    uint32_t rangefirst;  // with PIXF_RANGE, colour matching into the palette uses entries
    uint32_t rangecount;  //   first .. first + count - 1 only
    uint32_t redmask, greenmask, bluemask, alphamask;
    int32_t paletteid;    // the registered palette of an indexed format, -1 for none
};

enum : uint32_t {
    PIXF_DIRECT = 0x1,     // the masks are valid
    PIXF_INDEXED = 0x2,    // pixels are palette indices
    PIXF_KEYED = 0x4,      // the colour key is valid
    PIXF_RANGE = 0x8,      // the palette range restricts colour matching
    PIXF_KEEPALPHA = 0x10, // the alpha matters when a device format is chosen
    PIXF_PASSINDEX = 0x20, // indices are copied unchanged, never remapped
};

// An image as the conversions take it; the pitch is in bytes, every row starts on a byte.
struct PixImage {
    uint32_t width;
    uint32_t height;
    uint32_t pitch;
    const PixFormat* format;
    void* pixels;
};

// The preset formats, set by initpixformats: 8-bit indexed (key 0, no palette), 32-bit (the layout of
// every palette entry), "a1 r5 g5 b5", "r5 g6 b5", "a4 r4 g4 b4" and the screen's format.
extern PixFormat pixformat8, pixformat32, pixformat1555, pixformat565, pixformat4444, screenpixformat;
void initpixformats(uint8_t renderkind);

// Channels from the most significant bits down, each a letter R, G, B or A (either case) and its
// width, blanks allowed: "a1 r5 g5 b5". Sets bits, flags (direct), masks and palette id -1 and keeps
// the key and range; 0 for a bad name (other letters, a missing width, a channel named twice, more
// than 32 bits) or a null argument.
int PIX_parseformat(PixFormat* format, const char* name);
// Same bits, same direct/indexed flags, and for a direct format the same masks.
int PIX_sameformat(const PixFormat* a, const PixFormat* b);
// Converts the common area of two images; 0 (and nothing written) when an image, its pixels or a
// needed palette is missing or an image is malformed (bits per pixel, masks past the pixel, a pitch
// shorter than a row, an empty size).
int PIX_convert(const PixImage* source, const PixImage* destination);
// One row of n pixels.
int PIX_convertrow(const void* source, const PixFormat* sourceformat, void* destination,
                   const PixFormat* destinationformat, uint32_t n);
// Parses both names and converts n pixels; nothing happens when a name does not parse.
int PIX_convertpixels(const void* source, const char* sourcename, void* destination, const char* destinationname,
                      uint32_t n);
// Scales an image into a smaller one (no side larger than the source's) of the same format: a 2x2
// box filter for an exact power-of-two half, else the area-weighted average. 0 when refused.
int PIX_downsample(const PixImage* source, const PixImage* destination);
// The cost of storing pixels of the wanted format in the candidate format, 0 for the same format,
// -1 when the candidate cannot be used.
int32_t PIX_formatcost(const PixFormat* wanted, const PixFormat* candidate);

// A channel brought to 8 bits (its top bit on bit 7, low bits not replicated: 5 bits give 0..248),
// and an 8-bit value put into a channel (its top bits kept).
uint32_t PIX_getchannel(uint32_t value, uint32_t mask);
uint32_t PIX_putchannel(uint32_t value, uint32_t mask);
// A block of the memory manager, or null when it has no room for it (never its fatal path).
void* PIX_tryalloc(uint64_t bytes);

// Index of the highest set bit (0 for 0 and 1).
uint32_t PIX_topbit(uint32_t value);
// Bits from the lowest to the highest set bit (0 for 0).
uint32_t PIX_maskwidth(uint32_t mask);
// width ones ending at the top bit (0 for width 0).
uint32_t PIX_mask(uint32_t topbit, uint32_t width);
