/*
 * Converts images between indexed and direct pixel formats, shrinks them, and rates how well one
 * format can stand in for another. PIX_convert is the centre: it tries a straight copy, then a
 * 5-5-5 to 5-6-5 loop, then a table of converted values, and last a conversion pixel by pixel. The
 * row, name and downsampling entry points build image records and pass them to it. Colours travel
 * between formats as 0xAARRGGBB, where alpha 0 means transparent and can become the destination's
 * colour key. initpixformats must run before PIX_downsample, whose working images use pixformat32.
 */
#include "render/pixformat.h"

#include "engine/frameclock.h"
#include "engine/memory.h"
#include "render/kernels.h"
#include "render/palettes.h"
#include "render/swdisplay.h"

#include <bit>
#include <algorithm>
#include <cmath>
#include <cstring>

PixFormat pixformat8, pixformat32, pixformat1555, pixformat565, pixformat4444, screenpixformat;

// The software display's colour key, 0xD417 in 5-5-5 form, on its 5-6-5 screen.
constexpr uint32_t SOFTWAREDISPLAYKEY = 0xA817;

void initpixformats(uint8_t kind) {
    pixformat8 = PixFormat{8, PIXF_INDEXED, 0, 0, 0, 0, 0, 0, 0, -1};
    pixformat32 = PixFormat{32, PIXF_DIRECT, 0, 0, 0, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, -1};
    // PIX_parseformat writes only the bits, flags, masks and palette id, so the remaining fields
    // are cleared here first.
    pixformat1555 = pixformat565 = pixformat4444 = PixFormat{0, 0, 0, 0, 0, 0, 0, 0, 0, -1};
    PIX_parseformat(&pixformat1555, "a1 r5 g5 b5");
    PIX_parseformat(&pixformat565, "r5 g6 b5");
    PIX_parseformat(&pixformat4444, "a4 r4 g4 b4");
    screenpixformat = pixformat1555;
    if (kind == RENDERKIND_SOFTWARE) {
        // The software display's masks and key from its mode set; before one, its 5-6-5 mode.
        screenpixformat = pixformat565;
        screenpixformat.flags = PIXF_DIRECT | PIXF_KEYED;
        screenpixformat.colourkey = SOFTWAREDISPLAYKEY;
        const DisplayState* display = DISP_softwarestate();
        // A mode of 8 bits or less, or one without a red mask, keeps the 5-6-5 defaults set above.
        if (display->bits > 8 && display->masks[0]) {
            screenpixformat.redmask = display->masks[0];
            screenpixformat.greenmask = display->masks[1];
            screenpixformat.bluemask = display->masks[2];
            screenpixformat.colourkey = display->colourkey;
        }
    }
}

// ---- bits and channels ----

uint32_t PIX_topbit(uint32_t value) { return value > 1 ? 31u - uint32_t(std::countl_zero(value)) : 0u; }

// Counts from the lowest to the highest set bit, so the mask must be one unbroken run: 0x7E0 has
// top bit 10 and lowest bit 5, giving 6. Zero is tested first because PIX_topbit gives 0 for both
// 0 and 1.
uint32_t PIX_maskwidth(uint32_t mask) {
    return mask ? PIX_topbit(mask) - uint32_t(std::countr_zero(mask)) + 1 : 0;
}

// Builds a run of ones ending at the top bit. For top bit 10 and width 6, 0x3F moves up by 11 to
// 0x1F800, then down by 6 to 0x7E0. The 64-bit value leaves room for the shift by 32 that top bit
// 31 needs.
uint32_t PIX_mask(uint32_t topbit, uint32_t width) {
    if (width == 0) return 0;
    if (topbit > 31) topbit = 31;
    uint64_t ones = width >= 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
    return uint32_t((ones << (topbit + 1)) >> width);
}

// Moves the channel's top bit to bit 7, whichever way that is. The low bits are left zero, so a
// full 5-bit channel reads as 0xF8, not 0xFF: with mask 0x7C00 the shift is 7, with mask 0x1F it
// is -3.
uint32_t PIX_getchannel(uint32_t value, uint32_t mask) {
    if (!mask) return 0;
    int shift = int(PIX_topbit(mask)) - 7;
    uint32_t bits = value & mask;
    return (shift >= 0 ? bits >> shift : bits << -shift) & 0xFF;
}

// The reverse of PIX_getchannel: an 8-bit value loses the low bits the channel has no room for,
// without rounding. 0xFF under mask 0x7E0 shifts up by 3 to 0x7F8 and is cut to 0x7E0.
uint32_t PIX_putchannel(uint32_t value, uint32_t mask) {
    if (!mask) return 0;
    int shift = int(PIX_topbit(mask)) - 7;
    return (shift >= 0 ? value << shift : value >> -shift) & mask;
}

// ---- names ----

int PIX_parseformat(PixFormat* format, const char* name) {
    if (!format || !name) return 0;
    struct Channel {
        int which;  // 0 red, 1 green, 2 blue, 3 alpha
        uint32_t width;
    } channels[4];
    int count = 0;
    uint32_t total = 0;
    const char* p = name;
    for (;;) {
        while (*p == ' ' || *p == '\t') p++;
        if (!*p) break;
        int which;
        // Setting bit 0x20 folds capitals to small letters, so "R5" reads like "r5".
        switch (*p | 0x20) {
        case 'r': which = 0; break;
        case 'g': which = 1; break;
        case 'b': which = 2; break;
        case 'a': which = 3; break;
        default: return 0;
        }
        p++;
        while (*p == ' ' || *p == '\t') p++;
        if (*p < '0' || *p > '9') return 0;
        uint32_t width = 0;
        while (*p >= '0' && *p <= '9') {
            width = width * 10 + uint32_t(*p++ - '0');
            // Tested at each digit, so a long run of digits is refused before the number can
            // overflow.
            if (width > 32) return 0;
        }
        // Refusing a repeated letter also keeps the count at four or less, the size of the channel
        // array.
        for (int i = 0; i < count; i++)
            if (channels[i].which == which) return 0;
        total += width;
        if (total > 32) return 0;
        channels[count++] = {which, width};
    }
    if (count == 0) return 0;
    uint32_t masks[4] = {0, 0, 0, 0};
    // The first channel named takes the highest bits. For "r5 g6 b5" this starts at 16 and drops
    // to 11, 5 and 0, which gives the masks 0xF800, 0x7E0 and 0x1F.
    uint32_t below = total;
    for (int i = 0; i < count; i++) {
        below -= channels[i].width;
        masks[channels[i].which] = PIX_mask(below + channels[i].width - 1, channels[i].width);
    }
    // Reached only once the whole name has been read, so a refused name leaves the caller's format
    // as it was.
    format->bits = total;
    format->flags = PIXF_DIRECT;
    format->redmask = masks[0];
    format->greenmask = masks[1];
    format->bluemask = masks[2];
    format->alphamask = masks[3];
    format->paletteid = -1;
    return 1;
}

// Compares the pixel layout only. Palette ids, colour keys and ranges are ignored, so PIX_convert
// and PIX_formatcost check those they depend on themselves.
int PIX_sameformat(const PixFormat* a, const PixFormat* b) {
    if (a == b) return 1;
    if (!a || !b) return 0;
    if (a->bits != b->bits || (a->flags & 3) != (b->flags & 3)) return 0;
    if (a->flags & PIXF_DIRECT)
        return a->redmask == b->redmask && a->greenmask == b->greenmask && a->bluemask == b->bluemask &&
               a->alphamask == b->alphamask;
    return 1;
}

// ---- images ----

static bool indexed(const PixFormat* format) { return format->flags & PIXF_INDEXED; }
static bool keyed(const PixFormat* format) { return format->flags & PIXF_KEYED; }

static bool validformat(const PixFormat* format) {
    if (!format) return false;
    switch (format->bits) {
    case 4: case 8: case 16: case 24: case 32: break;
    default: return false;
    }
    // Masks mean nothing for an indexed format, and a 32-bit one must leave here because shifting
    // a 32-bit value by 32 is undefined.
    if (indexed(format) || format->bits == 32) return true;
    uint32_t all = format->redmask | format->greenmask | format->bluemask | format->alphamask;
    return (all >> format->bits) == 0;
}

// A part-filled last byte counts whole: 5 pixels of 4 bits take 3 bytes.
static uint64_t rowbytes(uint32_t width, uint32_t bits) { return (uint64_t(width) * bits + 7) / 8; }

// An image of zero width or height is refused, so converting nothing reports 0 rather than
// success. The pitch may exceed the row but not fall short of it.
static bool validimage(const PixImage* image) {
    return image && image->pixels && validformat(image->format) && image->width && image->height &&
           image->pitch >= rowbytes(image->width, image->format->bits);
}

// The 32-bit case is separate because a shift by the full width is undefined.
static uint32_t pixelmask(uint32_t bits) { return bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1; }

// Values are put together from bytes in little-endian order, so rows need no alignment. At 4 bits
// the even pixel is the high nibble.
static uint32_t readpixel(const uint8_t* row, uint32_t x, uint32_t bits) {
    switch (bits) {
    case 4: return (x & 1) ? row[x >> 1] & 0xF : row[x >> 1] >> 4;
    case 8: return row[x];
    case 16: return uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
    case 24: return uint32_t(row[3 * x]) | uint32_t(row[3 * x + 1]) << 8 | uint32_t(row[3 * x + 2]) << 16;
    default:
        return uint32_t(row[4 * x]) | uint32_t(row[4 * x + 1]) << 8 | uint32_t(row[4 * x + 2]) << 16 |
               uint32_t(row[4 * x + 3]) << 24;
    }
}

static void writepixel(uint8_t* row, uint32_t x, uint32_t bits, uint32_t value) {
    switch (bits) {
    case 4:
        // The other nibble is kept, since it belongs to the neighbouring pixel.
        if (x & 1) row[x >> 1] = uint8_t((row[x >> 1] & 0xF0) | (value & 0xF));
        else row[x >> 1] = uint8_t((row[x >> 1] & 0x0F) | (value & 0xF) << 4);
        break;
    case 8: row[x] = uint8_t(value); break;
    case 16:
        row[2 * x] = uint8_t(value);
        row[2 * x + 1] = uint8_t(value >> 8);
        break;
    case 24:
        for (int i = 0; i < 3; i++) row[3 * x + i] = uint8_t(value >> (8 * i));
        break;
    default:
        for (int i = 0; i < 4; i++) row[4 * x + i] = uint8_t(value >> (8 * i));
        break;
    }
}

static uint32_t argb(uint32_t red, uint32_t green, uint32_t blue, uint32_t alpha) {
    return alpha << 24 | red << 16 | green << 8 | blue;
}

// Sizes are checked against the largest free block first, so a request that is too big comes back
// as null before MEM_alloc is called. Zero bytes also gives null; callers with nothing to store
// must ask for at least one. Release the memory with MEM_free on heap 0.
void* PIX_tryalloc(uint64_t bytes) {
    if (bytes == 0 || bytes > uint64_t(INT32_MAX) || int64_t(bytes) > int64_t(MEM_largestfree(0))) return nullptr;
    return MEM_alloc(0, uint32_t(bytes));
}

// Everything the per-pixel path needs.
struct Conversion {
    const PixFormat* s;
    const PixFormat* d;
    const uint32_t* spalette;
    uint32_t scount;
    const uint32_t* dpalette;
    uint32_t dcount;
    // Set only between indexed formats when the source lacks PIXF_PASSINDEX; null otherwise.
    const uint32_t* remap;
    uint32_t remapcount;
};

// Turns one raw pixel into a colour, then that colour into a raw destination pixel. The caller
// cuts the result to the destination's pixel size.
static uint32_t convertpixel(const Conversion& c, uint32_t value) {
    const PixFormat* s = c.s;
    const PixFormat* d = c.d;
    uint32_t colour;
    if (indexed(s)) {
        colour = value < c.scount ? c.spalette[value] : 0xFF000000u;  // past the palette: opaque black
        if (keyed(s) && value == s->colourkey) colour &= 0x00FFFFFFu;
    } else {
        // The colour key wins over the alpha channel, and a format without alpha bits counts as
        // opaque.
        uint32_t alpha = keyed(s) && value == s->colourkey ? 0 : s->alphamask ? PIX_getchannel(value, s->alphamask) : 255;
        colour = argb(PIX_getchannel(value, s->redmask), PIX_getchannel(value, s->greenmask), PIX_getchannel(value, s->bluemask), alpha);
    }
    // Comes before the palette and channel steps, so a transparent pixel becomes the key whatever
    // its colour.
    if (keyed(d) && (colour >> 24) == 0) return d->colourkey;
    if (indexed(d)) {
        if (c.remap) return value < c.remapcount ? c.remap[value] : 0;
        if (indexed(s) && (s->flags & PIXF_PASSINDEX)) return value;
        return PIX_nearestcolour(colour, c.dpalette, c.dcount);
    }
    // Opaque red, 0xFFFF0000, becomes 0xF800 in 5-6-5; a channel without a mask adds nothing.
    return PIX_putchannel(colour >> 16 & 0xFF, d->redmask) | PIX_putchannel(colour >> 8 & 0xFF, d->greenmask) |
           PIX_putchannel(colour & 0xFF, d->bluemask) | PIX_putchannel(colour >> 24, d->alphamask);
}

static void rgb555to565(const PixImage* source, const PixImage* destination, uint32_t width, uint32_t height) {
    const PixFormat* s = source->format;
    const PixFormat* d = destination->format;
    const uint8_t* in = static_cast<const uint8_t*>(source->pixels);
    uint8_t* out = static_cast<uint8_t*>(destination->pixels);
    // The pitch is rounded down to whole 16-bit pixels. validimage has already asked for at least
    // 2 x width bytes, so a row still fits.
    const size_t inpitch = source->pitch & ~1u, outpitch = destination->pitch & ~1u;
    for (uint32_t y = 0; y < height; y++, in += inpitch, out += outpitch)
        for (uint32_t x = 0; x < width; x++) {
            uint32_t p = readpixel(in, x, 16);
            // Red and green move up one bit and green's new low bit stays 0. The old top bit lands
            // on bit 16 and is cut by the mask below: 0xD417 becomes 0x1A817, then 0xA817.
            uint32_t result = ((p >> 5) << 6) | (p & 0x1F);
            if (keyed(d)) {
                // A keyed source is transparent at its key, or where its alpha bit is clear if it
                // has one. Without a key, bit 15 alone decides.
                bool transparent = keyed(s) ? (p == s->colourkey || (s->alphamask && !(p & 0x8000))) : !(p & 0x8000);
                if (transparent) result = d->colourkey;
            }
            writepixel(out, x, 16, result & 0xFFFF);
        }
}

// The palette's entries and count (count 0 when it has none).
static const uint32_t* paletteentries(int32_t id, uint32_t* count) {
    // The result points into the registered palette, not at a copy, so a write through it changes
    // the palette for its other users.
    const PaletteDesc* palette = PIX_getpalette(id);
    *count = palette ? palette->count : 0;
    return palette ? static_cast<const uint32_t*>(palette->entries) : nullptr;
}

// Converts the top left part the two images share, so differing sizes are cut, not scaled. The
// returns of 0 come before the first pixel is written, so a failed call leaves the destination
// untouched.
int PIX_convert(const PixImage* source, const PixImage* destination) {
    if (!validimage(source) || !validimage(destination)) return 0;
    const PixFormat* s = source->format;
    const PixFormat* d = destination->format;
    if ((indexed(s) && s->paletteid < 0) || (indexed(d) && d->paletteid < 0)) return 0;
    const uint32_t width = source->width < destination->width ? source->width : destination->width;
    const uint32_t height = source->height < destination->height ? source->height : destination->height;
    const uint8_t* in = static_cast<const uint8_t*>(source->pixels);
    uint8_t* out = static_cast<uint8_t*>(destination->pixels);

    // Straight copy.
    bool passthrough = indexed(s) && indexed(d) && s->bits == 8 && d->bits == 8 && (s->flags & PIXF_PASSINDEX);
    if (PIX_sameformat(s, d) || passthrough) {
        // Indices may be copied only when both sides name the same palette or the source asks for
        // its indices to pass. Direct pixels need the same key, or none on both sides; otherwise
        // the slower paths translate the key.
        bool allowed = indexed(s) ? ((s->flags & PIXF_PASSINDEX) || s->paletteid == d->paletteid)
                                  : keyed(s) == keyed(d) && (!keyed(s) || s->colourkey == d->colourkey);
        if (allowed) {
            const size_t bytes = rowbytes(width, s->bits);
            for (uint32_t y = 0; y < height; y++, in += source->pitch, out += destination->pitch)
                std::memmove(out, in, bytes);
            return 1;
        }
    }

    Conversion c{s, d, nullptr, 0, nullptr, 0, nullptr, 0};
    if (indexed(s)) {
        c.spalette = paletteentries(s->paletteid, &c.scount);
        if (!c.spalette) return 0;
    } else if (s->bits == 16 && d->bits == 16 && !indexed(d) && s->greenmask == 0x3E0 && d->greenmask == 0x7E0) {
        // The green masks alone, 0x3E0 against 0x7E0, select this loop, which moves the bits
        // without going through 8-bit channels.
        rgb555to565(source, destination, width, height);
        return 1;
    }

    // Serves source palettes of up to 256 entries without an allocation; only a larger palette
    // takes heap memory, released at the end.
    uint32_t fixedremap[256];
    uint32_t* remap = nullptr;
    if (indexed(d)) {
        c.dpalette = paletteentries(d->paletteid, &c.dcount);
        if (!c.dpalette) return 0;
        uint32_t first = 0, count = c.dcount;
        if (d->flags & PIXF_RANGE) {
            // The range, cut to the palette; an empty cut matches over the whole palette.
            uint32_t cutfirst = d->rangefirst < c.dcount ? d->rangefirst : c.dcount;
            // The first entry was cut to the count above, so the subtraction cannot wrap. In a
            // 256-entry palette, a range of 32 from entry 240 is cut to the 16 entries 240 to 255.
            uint32_t cutcount = d->rangecount < c.dcount - cutfirst ? d->rangecount : c.dcount - cutfirst;
            if (cutcount) first = cutfirst, count = cutcount;
        }
        if (indexed(s) && !(s->flags & PIXF_PASSINDEX)) {
            if (c.scount <= 256) {
                std::memset(fixedremap, 0, sizeof fixedremap);
                remap = fixedremap;
            } else {
                remap = static_cast<uint32_t*>(PIX_tryalloc(uint64_t(c.scount) * 4));
                if (!remap) return 0;
            }
            // The key entry matches no opaque colour while the table is built.
            uint32_t* dentries = const_cast<uint32_t*>(c.dpalette);
            const bool hidekey = keyed(d) && d->colourkey < c.dcount;
            const uint32_t savedkey = hidekey ? dentries[d->colourkey] : 0;
            // This edits the registered palette itself. Losing its alpha puts an opaque key entry
            // 255 squared, 65025, further from an opaque colour.
            if (hidekey) dentries[d->colourkey] &= 0x00FFFFFFu;
            for (uint32_t i = 0; i < c.scount; i++) {
                uint32_t colour = c.spalette[i];
                if (keyed(s) && i == s->colourkey) colour &= 0x00FFFFFFu;
                // The search sees only the range and counts from its start, so `first` is added
                // back to give an index into the whole palette.
                remap[i] = keyed(d) && (colour >> 24) == 0
                               ? d->colourkey
                               : PIX_nearestcolour(colour, c.dpalette + first, count) + first;
            }
            // No return lies between the hiding and this line, so the shared palette gets its
            // entry back whenever it was changed.
            if (hidekey) dentries[d->colourkey] = savedkey;
            if (keyed(s) && keyed(d) && s->colourkey < c.scount) remap[s->colourkey] = d->colourkey;
            c.remap = remap;
            // The fixed table was zeroed, so an 8-bit value past a short source palette finds
            // entry 0 instead of stray stack data.
            c.remapcount = c.scount <= 256 ? 256 : c.scount;
        }
    }

    const uint32_t outmask = pixelmask(d->bits);
    // The table pays only when there are more pixels than possible values: a 16 x 16 image of 8
    // bits has exactly 256 and goes pixel by pixel.
    if (indexed(s) && (s->bits == 4 || s->bits == 8) && uint64_t(width) * height > (1u << s->bits)) {
        // An indexed pixel's result depends on its value alone: convert each value once.
        uint32_t table[256];
        const uint32_t values = 1u << s->bits;
        for (uint32_t v = 0; v < values; v++) table[v] = convertpixel(c, v) & outmask;
        const bool nibbles = s->bits == 4;
        // 4 to 8 bits over a larger image: both output bytes of every source byte (left pixel in
        // the high nibble) from one table of 256 pairs, a copy of two bytes per source byte.
        uint8_t pairs[256][2];
        // The 256 pairs cost extra to build, so they are made only from 1024 pixels up, such as a
        // 32 x 32 image.
        const bool pairwise = d->bits == 8 && nibbles && uint64_t(width) * height >= 1024;
        if (pairwise)
            for (uint32_t b = 0; b < 256; b++) {
                pairs[b][0] = uint8_t(table[b >> 4]);
                pairs[b][1] = uint8_t(table[b & 0xF]);
            }
        for (uint32_t y = 0; y < height; y++, in += source->pitch, out += destination->pitch) {
            // The common cases (to 8 or 16 bits) kept inline.
            if (pairwise) {
                const uint32_t whole = width / 2;
                for (uint32_t i = 0; i < whole; i++) std::memcpy(out + 2 * i, pairs[in[i]], 2);
                // An odd last pixel has only the high nibble of its byte. At width 5, two whole
                // bytes give four pixels and the fifth comes from in[2].
                if (width & 1) out[width - 1] = pairs[in[whole]][0];
            } else if (d->bits == 8 && nibbles) {
                // A byte of two pixels at a time, the left one in the high nibble.
                for (uint32_t x = 0; x + 1 < width; x += 2) {
                    const uint8_t pair = in[x >> 1];
                    out[x] = uint8_t(table[pair >> 4]);
                    out[x + 1] = uint8_t(table[pair & 0xF]);
                }
                if (width & 1) out[width - 1] = uint8_t(table[in[width >> 1] >> 4]);
            } else if (d->bits == 8) {
                for (uint32_t x = 0; x < width; x++) out[x] = uint8_t(table[in[x]]);
            } else if (d->bits == 16) {
                for (uint32_t x = 0; x < width; x++) {
                    const uint32_t value = table[nibbles ? ((x & 1) ? in[x >> 1] & 0xF : in[x >> 1] >> 4) : in[x]];
                    out[2 * x] = uint8_t(value);
                    out[2 * x + 1] = uint8_t(value >> 8);
                }
            } else {
                // Left for 4-, 24- and 32-bit destinations.
                for (uint32_t x = 0; x < width; x++) writepixel(out, x, d->bits, table[readpixel(in, x, s->bits)]);
            }
        }
    } else {
        // Direct sources end up here, as do indexed images too small to repay a table.
        for (uint32_t y = 0; y < height; y++, in += source->pitch, out += destination->pitch)
            for (uint32_t x = 0; x < width; x++)
                writepixel(out, x, d->bits, convertpixel(c, readpixel(in, x, s->bits)) & outmask);
    }
    if (remap && remap != fixedremap) MEM_free(0, remap);
    return 1;
}

int PIX_convertrow(const void* source, const PixFormat* sourceformat, void* destination,
                   const PixFormat* destinationformat, uint32_t n) {
    // Tested here because the row sizes below read the formats before PIX_convert can check them.
    if (!sourceformat || !destinationformat) return 0;
    PixImage in{n, 1, uint32_t(rowbytes(n, sourceformat->bits)), sourceformat, const_cast<void*>(source)};
    PixImage out{n, 1, uint32_t(rowbytes(n, destinationformat->bits)), destinationformat, destination};
    return PIX_convert(&in, &out);
}

int PIX_convertpixels(const void* source, const char* sourcename, void* destination, const char* destinationname,
                      uint32_t n) {
    // A name carries no palette or key, so this converts plain direct formats only. A name can
    // also parse and still fail: "r4 g4 b4" adds up to 12 bits, a size PIX_convert refuses.
    PixFormat in{}, out{};
    if (!PIX_parseformat(&in, sourcename) || !PIX_parseformat(&out, destinationname)) return 0;
    return PIX_convertrow(source, &in, destination, &out, n);
}

// ---- downsampling ----

static void areaaverage(const uint8_t* in, uint32_t sw, uint32_t sh, uint8_t* out, uint32_t dw, uint32_t dh) {
    // On a common grid source pixel i spans [i dw, (i + 1) dw) and destination pixel x [x sw, (x + 1) sw).
    for (uint32_t y = 0; y < dh; y++)
        for (uint32_t x = 0; x < dw; x++) {
            uint64_t sums[4] = {0, 0, 0, 0}, area = 0;
            const uint64_t x0 = uint64_t(x) * sw, x1 = x0 + sw, y0 = uint64_t(y) * sh, y1 = y0 + sh;
            // Visits just the source rows that overlap this destination row. From 3 pixels to 2,
            // the first destination pixel spans 0 to 3 on the grid: source pixel 0 covers 2 units
            // of it and pixel 1 covers 1, so they weigh 2/3 and 1/3.
            for (uint64_t j = y0 / dh; j * dh < y1; j++) {
                const uint64_t oy = std::min(y1, (j + 1) * dh) - std::max(y0, j * dh);
                for (uint64_t i = x0 / dw; i * dw < x1; i++) {
                    const uint64_t ox = std::min(x1, (i + 1) * dw) - std::max(x0, i * dw);
                    const uint8_t* pixel = in + 4 * (j * sw + i);
                    for (int k = 0; k < 4; k++) sums[k] += pixel[k] * ox * oy;
                    area += ox * oy;
                }
            }
            uint8_t* result = out + 4 * (uint64_t(y) * dw + x);
            // Adding half the area before dividing rounds to nearest: a sum of 5 over area 2 gives
            // (10 + 2) / 4 = 3.
            for (int k = 0; k < 4; k++) result[k] = uint8_t((2 * sums[k] + area) / (2 * area));
        }
}

int PIX_downsample(const PixImage* source, const PixImage* destination) {
    if (!validimage(source) || !validimage(destination)) return 0;
    const uint32_t sw = source->width, sh = source->height, dw = destination->width, dh = destination->height;
    // Enlarging is refused; an equal size is accepted and amounts to a conversion through 32 bits.
    if (dw > sw || dh > sh) return 0;
    // Both buffers are requested before either is tested, and the shared exit frees whichever was
    // obtained.
    uint8_t* big = static_cast<uint8_t*>(PIX_tryalloc(uint64_t(sw) * sh * 4));
    uint8_t* small = static_cast<uint8_t*>(PIX_tryalloc(uint64_t(dw) * dh * 4));
    int result = 0;
    PixImage wide{sw, sh, sw * 4, &pixformat32, big};
    PixImage narrow{dw, dh, dw * 4, &pixformat32, small};
    if (big && small && PIX_convert(source, &wide)) {
        // The halving kernel is used only for power-of-two sizes halved both ways, such as 128 x
        // 64 to 64 x 32. A side of 1 cannot be halved to a valid image, so it goes to the area
        // average.
        if (std::has_single_bit(sw) && std::has_single_bit(sh) && dw == sw / 2 && dh == sh / 2)
            halveimage32(big, small, sw, sh, sw * 4, dw * 4);
        else
            areaaverage(big, sw, sh, small, dw, dh);
        result = PIX_convert(&narrow, destination);
    }
    if (small) MEM_free(0, small);
    if (big) MEM_free(0, big);
    return result;
}

// ---- cost ----

static double colourdistance(int db, int dg, int dr, int da) {
    // The colour weights add up to 1, so a grey that is off by 10 in each channel gives a distance
    // of 10. Alpha counts in full on top.
    return std::sqrt(0.11 * db * db + 0.59 * dg * dg + 0.30 * dr * dr + double(da) * da);
}

// An 8-bit value cut to a channel of the given width (top bits kept).
static uint32_t cut(uint32_t value, uint32_t width) { return width >= 8 ? value : value & (0xFF00u >> width) & 0xFF; }

// Rates keeping pixels of format `w` in format `k`: 0 for an exact match, -1 when it will not do,
// otherwise a cost that grows with colour error and size.
int32_t PIX_formatcost(const PixFormat* w, const PixFormat* k) {
    if (!validformat(w) || !validformat(k)) return -1;
    if (PIX_sameformat(w, k) && (!indexed(w) || w->paletteid == k->paletteid)) return 0;
    // `k` may not be smaller than `w` nor exceed 16 bits, so 24- and 32-bit formats can only match
    // exactly.
    if (k->bits < w->bits || k->bits > 16) return -1;
    if (indexed(k) && indexed(w) && (w->flags & PIXF_KEEPALPHA)) return -1;
    // Turns down formats that spend their bits on alpha, such as a8 r3 g3 b2, unless the alpha is
    // to be kept.
    if (PIX_maskwidth(k->redmask) < 4 && PIX_maskwidth(k->greenmask) < 4 && PIX_maskwidth(k->bluemask) < 4 &&
        PIX_maskwidth(k->alphamask) > 4 && !(w->flags & PIXF_KEEPALPHA))
        return -1;
    uint32_t count = 0;
    const uint32_t* entries = nullptr;
    if (indexed(w)) {
        entries = paletteentries(w->paletteid, &count);
        if (!entries) return -1;
    }
    double e = 0;
    if (indexed(w) && !indexed(k)) {
        // The key can survive only as alpha, so a target without alpha bits will not do.
        if (keyed(w) && !k->alphamask) return -1;
        const uint32_t rw = PIX_maskwidth(k->redmask), gw = PIX_maskwidth(k->greenmask);
        const uint32_t bw = PIX_maskwidth(k->bluemask), aw = PIX_maskwidth(k->alphamask);
        const bool alpha = w->flags & PIXF_KEEPALPHA;
        double sum = 0;
        for (uint32_t i = 0; i < count; i++) {
            const uint32_t entry = entries[i];
            const int b = int(entry & 0xFF), g = int(entry >> 8 & 0xFF), r = int(entry >> 16 & 0xFF);
            const int a = int(entry >> 24);
            // Averages what cutting each palette entry to the target's channels loses: a blue of
            // 0xFF in 5 bits becomes 0xF8, a difference of 7. Alpha counts only when it is to be
            // kept.
            sum += colourdistance(b - int(cut(uint32_t(b), bw)), g - int(cut(uint32_t(g), gw)),
                                  r - int(cut(uint32_t(r), rw)), alpha ? a - int(cut(uint32_t(a), aw)) : 0);
        }
        e = count ? sum / count : 0;
    } else if (!indexed(w) && indexed(k)) {
        // A flat error, since the target palette's colours are not looked at.
        e = 1.0;
    } else if (!indexed(w)) {
        const uint32_t wmasks[4] = {w->bluemask, w->greenmask, w->redmask, w->alphamask};
        const uint32_t kmasks[4] = {k->bluemask, k->greenmask, k->redmask, k->alphamask};
        int test[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4; i++) {
            const uint32_t ww = PIX_maskwidth(wmasks[i]), kw = PIX_maskwidth(kmasks[i]);
            if (i == 3 && !w->alphamask) continue;
            // A channel at least as wide as the wanted one loses nothing.
            if (kw >= ww) continue;
            const uint32_t component = kw ? ((1u << (kw - 1)) - 1) & 0xFF : 255;
            test[i] = int(cut(component, ww));
        }
        e = 0.5 * colourdistance(test[0], test[1], test[2], test[3]);
    }
    // The added 256 keeps a lossless but different format above 0, the mark of an exact match. An
    // 8-bit palette that fits a 16-bit format without loss costs 2 x 256 = 512.
    return int32_t(std::lround(double(k->bits) / w->bits * (e * 65536 + 256)));
}
