/*
 * Decodes FLIC animations into an 8-bit picture with a 768-byte palette, and plays them on image
 * objects. flicopen makes the buffers and decodes the first frame; flicadvance picks the next
 * frame, moves the reader and decodes it over the picture that is there. Frames may hold only
 * differences, so going backwards means replaying from the first. flicplaystep adds play from two
 * buffers, one decoded while the other loads. The index doubles as the state: a frame that fails
 * to decode sets it to FLIC_STOPPED, which callers test after each decode. The object functions
 * tie this to textures and to a countdown in the object.
 */
#include "render/flic.h"

#include "engine/archive.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "render/imageobjects.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/timedobjects.h"
#include "render/vram.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// Put together byte by byte, low byte first, so the data needs no alignment: bytes 12 AF give
// 0xAF12.
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// A bounded reader over one chunk's data: a read past the end marks it bad and gives 0.
struct Cursor {
    const uint8_t* at;
    uint32_t left;
    bool bad;

    // Only checks; the caller moves the cursor. Once bad is set every later read fails as well, so
    // a decoder can make several reads and test once. Comparing n with what is left avoids a sum
    // that could wrap.
    bool take(uint32_t n) {
        if (bad || n > left) {
            bad = true;
            return false;
        }
        return true;
    }
    uint8_t u8() {
        if (!take(1)) return 0;
        left--;
        return *at++;
    }
    uint16_t u16() {
        if (!take(2)) return 0;
        uint16_t v = get16(at);
        at += 2;
        left -= 2;
        return v;
    }
    // The result points into the chunk itself, not to a copy, and is null when fewer than n bytes
    // are left.
    const uint8_t* bytes(uint32_t n) {
        if (!take(n)) return nullptr;
        const uint8_t* p = at;
        at += n;
        left -= n;
        return p;
    }
};

// The picture a chunk writes into; every write is checked against its line.
struct Picture {
    uint8_t* pixels;
    uint32_t width;
    uint32_t height;
    // Rows are packed with no padding. The row number isn't checked here, so callers compare it
    // with the height first.
    uint8_t* line(uint32_t y) { return pixels + size_t(y) * width; }
};

// Palette packets: skip entries, then count entries of red, green, blue (count 0 = whole).
bool colourchunk(Cursor& c, uint8_t* palette, uint32_t whole) {
    uint32_t packets = c.u16();
    uint32_t index = 0;
    for (uint32_t p = 0; p < packets && !c.bad; p++) {
        // The index runs on from packet to packet. A packet with skip 10 and count 5 writes
        // entries 10 to 14; a following one with skip 2 and count 3 writes 17 to 19.
        index += c.u8();
        uint32_t count = c.u8();
        if (count == 0) count = whole;
        const uint8_t* rgb = c.bytes(3 * count);
        // Tested before the copy, because the palette has room for just 256 entries of three
        // bytes.
        if (!rgb || index + count > 256) return false;
        std::memcpy(palette + 3 * index, rgb, 3 * count);
        index += count;
    }
    return !c.bad;
}

// Word-oriented delta: per line, option words (skip lines, last pixel) and then a packet count.
bool worddelta(Cursor& c, Picture& pic) {
    // Counts only the lines that carry packets; lines passed over by a skip word are not included.
    uint32_t lines = c.u16();
    uint32_t y = 0;
    for (uint32_t l = 0; l < lines; l++) {
        uint16_t word;
        int32_t lastpixel = -1;
        for (;;) {
            word = c.u16();
            if (c.bad) return false;
            if ((word & 0xC000) == 0xC000) {
                // The skip is stored negated: 0xFFFE is -2 as a signed word and moves down two
                // lines.
                y += uint32_t(-int32_t(int16_t(word)));
            } else if ((word & 0xC000) == 0x8000) {
                // Packets write pixels in pairs and can't reach the last pixel of an odd width
                // alone. The value is kept until the line's packets are done.
                lastpixel = word & 0xFF;
            } else if ((word & 0xC000) == 0) {
                // With both top bits clear the word is the packet count and ends the options. A
                // word with only bit 14 set matches no branch and is passed over.
                break;
            }
        }
        // Tested after the option words, since a skip among them may have moved the line.
        if (y >= pic.height) return false;
        uint8_t* row = pic.line(y);
        uint32_t x = 0;
        for (uint32_t p = 0; p < word; p++) {
            x += c.u8();
            // The sign picks the packet kind and the size counts pairs: 3 copies six pixels, while
            // 0xFE is -2 and repeats one pair twice over four pixels. Zero only applies the skip.
            int32_t count = int8_t(c.u8());
            if (c.bad) return false;
            if (count > 0) {
                const uint8_t* src = c.bytes(2 * uint32_t(count));
                if (!src || x + 2 * uint32_t(count) > pic.width) return false;
                std::memcpy(row + x, src, 2 * size_t(count));
                x += 2 * uint32_t(count);
            } else if (count < 0) {
                const uint8_t* pair = c.bytes(2);
                uint32_t n = uint32_t(-count);
                if (!pair || x + 2 * n > pic.width) return false;
                for (uint32_t i = 0; i < n; i++, x += 2) {
                    row[x] = pair[0];
                    row[x + 1] = pair[1];
                }
            }
        }
        if (lastpixel >= 0) row[pic.width - 1] = uint8_t(lastpixel);
        y++;
    }
    return true;
}

// Byte-oriented delta: first line, line count; per line packets of skip and signed count.
bool bytedelta(Cursor& c, Picture& pic) {
    // The first line is absolute and the others follow one by one, so lines between two changed
    // ones need a packet count of 0.
    uint32_t y = c.u16();
    uint32_t lines = c.u16();
    for (uint32_t l = 0; l < lines; l++, y++) {
        uint32_t packets = c.u8();
        if (c.bad || y >= pic.height) return false;
        uint8_t* row = pic.line(y);
        uint32_t x = 0;
        for (uint32_t p = 0; p < packets; p++) {
            x += c.u8();
            // Positive counts copy that many pixels and negative ones repeat one value, the
            // reverse of byterun. Here the count is in pixels, not pairs as in worddelta.
            int32_t count = int8_t(c.u8());
            if (c.bad) return false;
            if (count > 0) {
                const uint8_t* src = c.bytes(uint32_t(count));
                if (!src || x + uint32_t(count) > pic.width) return false;
                std::memcpy(row + x, src, size_t(count));
                x += uint32_t(count);
            } else if (count < 0) {
                uint8_t value = c.u8();
                uint32_t n = uint32_t(-count);
                if (c.bad || x + n > pic.width) return false;
                std::memset(row + x, value, n);
                x += n;
            }
        }
    }
    return true;
}

// Byte run: per line an ignored byte, then signed counts until the line is full. A zero count is not
// valid data: it ends the line.
bool byterun(Cursor& c, Picture& pic) {
    for (uint32_t y = 0; y < pic.height; y++) {
        // The byte is still consumed, though the width decides where the line ends.
        c.u8();
        uint8_t* row = pic.line(y);
        uint32_t x = 0;
        while (x < pic.width) {
            // A positive count repeats and a negative one copies: bytes 05 07 give five pixels of
            // 7, and FD is -3 and takes the next three bytes as they are.
            int32_t count = int8_t(c.u8());
            if (c.bad) return false;
            if (count == 0) break;
            if (count > 0) {
                uint8_t value = c.u8();
                if (c.bad || x + uint32_t(count) > pic.width) return false;
                std::memset(row + x, value, size_t(count));
                x += uint32_t(count);
            } else {
                uint32_t n = uint32_t(-count);
                const uint8_t* src = c.bytes(n);
                if (!src || x + n > pic.width) return false;
                std::memcpy(row + x, src, n);
                x += n;
            }
        }
    }
    return true;
}

// One chunk into the picture or the palette; false when it would step outside either.
bool decodechunk(FlicAnim* anim, uint16_t type, Cursor c) {
    // The flags below are set before the chunk is decoded, so a chunk that fails part of the way
    // still reports the picture or palette as touched. Whatever it wrote by then stays.
    Picture pic{anim->pixels, anim->reader->width, anim->reader->height};
    const size_t area = size_t(pic.width) * pic.height;
    switch (type) {
    case FLIC_COLOUR256:
    case FLIC_COLOUR64:
        anim->flags |= FLIC_PALETTE;
        return colourchunk(c, anim->palette, type == FLIC_COLOUR256 ? 256 : 64);
    case FLIC_WORDDELTA: anim->flags |= FLIC_PICTURE; return worddelta(c, pic);
    case FLIC_BYTEDELTA: anim->flags |= FLIC_PICTURE; return bytedelta(c, pic);
    case FLIC_BLACK:
        anim->flags |= FLIC_PICTURE;
        std::memset(pic.pixels, 0, area);
        return true;
    case FLIC_BYTERUN: anim->flags |= FLIC_PICTURE; return byterun(c, pic);
    case FLIC_COPY: {
        anim->flags |= FLIC_PICTURE;
        // Width and height come from 16-bit header fields, so even 65535 by 65535 fits in 32 bits.
        // A longer chunk is accepted and its surplus ignored.
        const uint8_t* src = c.bytes(uint32_t(area));
        if (!src) return false;
        std::memcpy(pic.pixels, src, area);
        return true;
    }
    // An unknown chunk type counts as success; decodeframe steps over it by its size.
    default: return true;
    }
}

bool decodeframe(FlicAnim* anim) {
    FlicReader* r = anim->reader;
    const ByteStream& s = r->stream;
    const uint32_t at = r->frameposition;
    // The position is compared first so that the subtraction can't wrap below zero.
    if (at > s.length || s.length - at < FLIC_FRAMEHEADER) return false;
    const uint8_t* frame = s.data + at;
    // Kept in the reader because tonextframe needs the size of the frame decoded last.
    r->framesize = get32(frame);
    if (r->framesize < FLIC_FRAMEHEADER || r->framesize > s.length - at) return false;
    if (std::memcmp(frame + 8, "LOADNEXT", 8) == 0) anim->flags |= FLIC_LOADNEXT;
    if (std::memcmp(frame + 8, "LOADLAST", 8) == 0) anim->flags |= FLIC_LOADLAST;
    const uint32_t chunks = get16(frame + 6);
    uint32_t position = FLIC_FRAMEHEADER;
    for (uint32_t i = 0; i < chunks; i++) {
        // The position never passes the frame size, because each chunk is checked against the rest
        // before it is added; the subtraction therefore can't wrap.
        if (r->framesize - position < FLIC_CHUNKHEADER) return false;
        const uint8_t* chunk = frame + position;
        const uint32_t size = get32(chunk);
        // A chunk must cover at least its header (a size of 0 would repeat it forever) and end inside
        // its frame.
        if (size < FLIC_CHUNKHEADER || size > r->framesize - position) return false;
        if (!decodechunk(anim, get16(chunk + 4), Cursor{chunk + FLIC_CHUNKHEADER, size - FLIC_CHUNKHEADER, false}))
            return false;
        position += size;
    }
    return true;
}

// Only the index changes: the buffers and the last picture remain until flicclose, and flicrewind
// can start the animation again.
void stop(FlicAnim* anim) { anim->index = FLIC_STOPPED; }

// The reader on frame 1 of the file at the stream's start.
void tofirstframe(FlicAnim* anim) { anim->reader->frameposition = anim->reader->frame1; }

// The position moved on by the current frame's size.
void tonextframe(FlicAnim* anim) {
    FlicReader* r = anim->reader;
    // A sum that wraps becomes the largest position, which decodeframe then turns down instead of
    // reading from some earlier place.
    r->frameposition = r->frameposition + r->framesize < r->frameposition ? UINT32_MAX : r->frameposition + r->framesize;
}

struct Header {
    uint16_t frames, width, height;
    uint32_t frame1, frame2;
};

bool readheader(const uint8_t* data, uint32_t size, Header* h) {
    // The size is tested before any field is read. A zero width or height is refused, so an open
    // animation has at least one pixel.
    if (!data || size < FLIC_HEADERSIZE) return false;
    *h = Header{get16(data + 6), get16(data + 8), get16(data + 10), get32(data + 80), get32(data + 84)};
    return h->width && h->height;
}

}  // namespace

// Fills the destination in full: with 4 bytes left and 10 asked for, it copies 4, clears 6 and
// returns 4. A position at or past the end counts as nothing left.
uint32_t readstream(ByteStream* stream, void* destination, uint32_t n) {
    uint32_t left = stream->position < stream->length ? stream->length - stream->position : 0;
    uint32_t copied = std::min(n, left);
    if (copied) std::memcpy(destination, stream->data + stream->position, copied);
    if (copied < n) std::memset(static_cast<uint8_t*>(destination) + copied, 0, n - copied);
    stream->position += copied;
    return copied;
}

// Mode 0 sets the position and mode 1 moves it; other modes do nothing. A negative move works
// through unsigned wrapping: 100 and -20 give 80. The result isn't limited to the length, which
// readstream allows for.
void seekstream(ByteStream* stream, int32_t offset, int mode) {
    if (mode == 0) stream->position = uint32_t(offset);
    else if (mode == 1) stream->position += uint32_t(offset);
}

bool isflicfile(const uint8_t* data, uint32_t size) {
    // The last field tested occupies bytes 20 and 21, hence the 22 bytes.
    if (!data || size < 22) return false;
    uint16_t type = get16(data + 4);
    return (type == 0xAF11 || type == 0xAF12) && get16(data + 12) == 8 && get16(data + 20) == 0;
}

// Gives 0 with nothing allocated when the header is refused or memory runs out. It gives 1 even if
// the first frame fails to decode; the index is then FLIC_STOPPED. The file data is not copied, so
// it must stay in place while the animation reads from it.
int flicopen(const uint8_t* data, uint32_t size, FlicAnim* anim) {
    *anim = FlicAnim{};
    Header h;
    if (!readheader(data, size, &h)) return 0;
    const uint64_t area = uint64_t(h.width) * h.height;
    auto* reader = static_cast<FlicReader*>(PIX_tryalloc(sizeof(FlicReader)));
    auto* pixels = static_cast<uint8_t*>(PIX_tryalloc(area));
    auto* palette = static_cast<uint8_t*>(PIX_tryalloc(768));
    if (!reader || !pixels || !palette) {
        // Any of the three may have failed, so only the blocks that were obtained are freed.
        for (void* block : {static_cast<void*>(reader), static_cast<void*>(pixels), static_cast<void*>(palette)})
            if (block) MEM_free(0, block);
        return 0;
    }
    // A frame may leave pixels unwritten, and these must start from a known value.
    std::memset(pixels, 0, size_t(area));
    std::memset(palette, 0, 768);
    *reader = FlicReader{ByteStream{data, size, 0}, 0, 0, h.width, h.height, h.frame1, h.frame2, 0, 0};
    anim->pixels = pixels;
    anim->palette = palette;
    anim->reader = reader;
    anim->framecount = h.frames;
    anim->index = 0;
    anim->direction = 1;
    // Index and position must both be set before the decode, which reads at the position and
    // refuses a stopped animation.
    tofirstframe(anim);
    flicdecodeframe(anim);
    return 1;
}

// Frees what flicopen allocated, but neither the file data nor the FlicAnim itself; those stay
// with the caller. The cleared pointers leave a second call nothing to free.
void flicclose(FlicAnim* anim) {
    if (!anim) return;
    for (void* block : {static_cast<void*>(anim->palette), static_cast<void*>(anim->pixels),
                        static_cast<void*>(anim->reader)})
        if (block) MEM_free(0, block);
    anim->palette = nullptr;
    anim->pixels = nullptr;
    anim->reader = nullptr;
    anim->index = FLIC_STOPPED;
}

// Returns the load marks of the frame just decoded. 0 means no mark but also failure, so callers
// tell the two apart by the index.
uint8_t flicdecodeframe(FlicAnim* anim) {
    anim->flags &= uint8_t(~(FLIC_LOADNEXT | FLIC_LOADLAST));
    if (!anim->reader || anim->index == FLIC_STOPPED) return 0;
    if (!decodeframe(anim)) {
        // The marks are set before the chunks are decoded, so a frame that fails later may have
        // left them behind.
        anim->flags &= uint8_t(~(FLIC_LOADNEXT | FLIC_LOADLAST));
        stop(anim);
        return 0;
    }
    return anim->flags & (FLIC_LOADNEXT | FLIC_LOADLAST);
}

// Decodes the first count frames and leaves the position on the one after them: a count of 3
// decodes frames 0, 1 and 2 and stops at frame 3, for the caller to decode. The index isn't moved,
// except to FLIC_STOPPED on failure.
void flicreplay(FlicAnim* anim, uint32_t count) {
    tofirstframe(anim);
    for (uint32_t i = 0; i < count && anim->index != FLIC_STOPPED; i++) {
        flicdecodeframe(anim);
        tonextframe(anim);
    }
}

uint8_t flicadvance(FlicAnim* anim) {
    // Cleared once for the whole step, so the flags afterwards also cover chunks decoded in a
    // replay.
    anim->flags &= uint8_t(~(FLIC_PICTURE | FLIC_PALETTE));
    if (!anim->reader || anim->index == FLIC_STOPPED) return FLIC_ENDED;
    // Signed, because stepping back from index 0 gives -1.
    const int32_t count = anim->framecount;
    if (anim->flags & FLIC_PINGPONG) {
        const int32_t next = anim->direction == 1 ? anim->index + 1 : anim->index - 1;
        // Turning at either end shows the end frame once: four frames play as 0, 1, 2, 3, 2, 1, 0,
        // 1. The direction is 1 forwards and 255 backwards.
        if (next >= count - 1) {
            anim->direction = 255;
            anim->index = uint16_t(count > 0 ? count - 1 : 0);
            flicreplay(anim, anim->index);
        } else if (next <= 0) {
            anim->direction = 1;
            anim->index = 0;
            tofirstframe(anim);
        } else if (anim->direction != 1) {
            anim->index = uint16_t(next);
            // The position can't move back by a frame size, and the picture holds a later frame,
            // so everything before the wanted frame is decoded again. Each backward step costs
            // more the further in it is.
            flicreplay(anim, anim->index);
        } else {
            anim->index = uint16_t(next);
            tonextframe(anim);
        }
    } else {
        const int32_t next = anim->index + 1;
        if (next < count) {
            anim->index = uint16_t(next);
            tonextframe(anim);
        } else if (anim->flags & FLIC_LOOP) {
            anim->index = 0;
            tofirstframe(anim);
        } else {
            // Nothing is decoded here, so the last picture stays. The index goes to 0 and not to
            // FLIC_STOPPED; flicplaystep does the stopping.
            anim->index = 0;
            return FLIC_ENDED;
        }
    }
    // A replay above may have failed and stopped the animation.
    if (anim->index == FLIC_STOPPED) return FLIC_ENDED;
    flicdecodeframe(anim);
    return anim->index == FLIC_STOPPED ? FLIC_ENDED : 0;
}

// Goes on with the next part of an animation. Its data starts directly with a frame, hence
// position 0 and no header. The index is raised after the decode, and only if that succeeded. Null
// data gets length 0, so the decode fails and stops the animation.
void flicsetbuffer(FlicAnim* anim, const uint8_t* data, uint32_t length) {
    FlicReader* r = anim->reader;
    if (!r) return;
    r->stream = ByteStream{data, data ? length : 0, 0};
    r->frameposition = 0;
    flicdecodeframe(anim);
    if (anim->index != FLIC_STOPPED) anim->index++;
}

void flicrewind(FlicAnim* anim) {
    FlicReader* r = anim->reader;
    if (!r) return;
    // Only the play mode survives a rewind; the picture, palette and load marks of the old
    // position are dropped.
    anim->flags &= FLIC_LOOP | FLIC_PINGPONG;
    anim->index = 0;
    anim->direction = 1;
    Header h;
    // The header is read again because flicsetbuffer may have put other data in the stream. The
    // size must match, since the pixel buffer was allocated for the first one.
    if (!readheader(r->stream.data, r->stream.length, &h) || h.width != r->width || h.height != r->height) {
        stop(anim);
        return;
    }
    anim->framecount = h.frames;
    r->frame1 = h.frame1;
    r->frame2 = h.frame2;
    tofirstframe(anim);
    flicdecodeframe(anim);
}

namespace {

// The bytes a buffer can hold; 0 for none.
uint32_t capacity(const uint8_t* buffer) {
    // Four bytes of the block size are not counted: 1000 gives 996, and a block of 4 or fewer
    // gives 0.
    uint32_t size = buffer ? MEM_blocksize(0, buffer) : 0;
    return size > 4 ? size - 4 : 0;
}

// The entry's size when it exists and fits the buffer, else 0.
uint32_t fitting(uint16_t archive, uint32_t entry, const uint8_t* buffer) {
    if (entry >= ARC_entrycount(archive)) return 0;
    uint32_t size = ARC_entrysize(archive, entry);
    return size <= capacity(buffer) ? size : 0;
}

}  // namespace

// Plays one frame. If the last frame decoded carried a load mark, the step moves to the other
// buffer and decodes its first frame; otherwise it advances within the current one. Apart from the
// index, the caller learns of the end through FLIC_ENDED.
uint8_t flicplaystep(FlicAnim* anim, FlicBuffers* buffers) {
    FlicReader* r = anim->reader;
    if (!r || anim->index == FLIC_STOPPED) return FLIC_ENDED;
    if (anim->flags & (FLIC_LOADNEXT | FLIC_LOADLAST)) {
        anim->flags &= uint8_t(~(FLIC_PICTURE | FLIC_PALETTE));
        const bool last = anim->flags & FLIC_LOADLAST;
        // left is the buffer being finished and other the one to go on with; the mask keeps both
        // at 0 or 1.
        const uint8_t left = r->buffer & 1, other = left ^ 1;
        uint8_t* leftbuffer = buffers->slot[left] ? *buffers->slot[left] : nullptr;
        uint8_t* otherbuffer = buffers->slot[other] ? *buffers->slot[other] : nullptr;
        if (!otherbuffer) {
            stop(anim);
            return FLIC_ENDED;
        }
        // The other buffer may still be loading, and it must be complete before it is decoded.
        ARC_waitidle(0);
        // The other buffer holds the entry before the next one to load.
        const uint32_t held = fitting(buffers->archive, r->nextentry - 1, otherbuffer);
        // An animation opened at entry 5 holds 5 in buffer 0 and 6 in buffer 1, with 7 next. The
        // first switch checks entry 6, starts loading 7 into buffer 0 and makes 8 the next.
        if (!held) {
            stop(anim);
            return FLIC_ENDED;
        }
        if (!last) {
            if (!leftbuffer || !fitting(buffers->archive, r->nextentry, leftbuffer)) {
                stop(anim);
                return FLIC_ENDED;
            }
            // The buffer being left can be overwritten now, because its frames are already decoded
            // into separate pixels and the stream is moved on before the next decode.
            ARC_loadasync(buffers->archive, r->nextentry, leftbuffer);
            r->nextentry++;
        }
        r->buffer = other;
        flicsetbuffer(anim, otherbuffer, held);
        // After the last part nothing more is loaded, so the finished buffer goes. This must
        // follow flicsetbuffer, as the stream pointed into it until then; clearing the slot keeps
        // the owner from freeing it again.
        if (last && leftbuffer) {
            MEM_free(0, leftbuffer);
            *buffers->slot[left] = nullptr;
        }
        return anim->index == FLIC_STOPPED ? FLIC_ENDED : 0;
    }
    if (flicadvance(anim) != FLIC_ENDED) return 0;
    // flicadvance leaves the index at 0 at the end, which would let the next step start playing
    // again.
    stop(anim);
    return FLIC_ENDED;
}

// ---- Animated image objects ----

namespace {

// The buffers of an image that reads its own copies (not a data pointer).
bool ownsbuffers(const ImageObj* image) { return !(image->flags & IMAGEF_POINTER); }

}  // namespace

// Attaches an animation to an image and shows its first frame. With pointer set the data is used
// in place and must outlast the animation; otherwise it is copied. On failure before the animation
// is attached, everything allocated here is freed and the image is left without one.
void openimageanim(ObjRecord* object, uint16_t archive, uint32_t entry, const uint8_t* data, uint32_t size,
                   bool pointer) {
    ImageObj* image = imagedata(object);
    if (!image || !data || image->anim) return;
    const bool pair = !pointer && (image->flags & IMAGEF_FLICPAIR);
    // A pair's buffers each hold the larger of its two entries.
    const uint32_t second = pair ? ARC_entrysize(archive, entry + 1) : 0;
    // Both buffers get the same size because they swap roles during play. Later entries are
    // checked against it before they are loaded.
    const uint32_t capacity = std::max(size, second);
    uint8_t* first = pointer ? const_cast<uint8_t*>(data) : static_cast<uint8_t*>(PIX_tryalloc(capacity ? capacity : 1));
    if (!first) return;
    if (!pointer) std::memcpy(first, data, size);
    auto* anim = static_cast<FlicAnim*>(PIX_tryalloc(sizeof(FlicAnim)));
    if (!anim || !flicopen(first, size, anim)) {
        if (anim) MEM_free(0, anim);
        if (!pointer) MEM_free(0, first);
        return;
    }
    // Left null for data used in place, so that nobody frees the caller's memory through the
    // image.
    image->picture = pointer ? nullptr : first;
    image->anim = anim;
    if (pair && second) {
        image->buffer2 = static_cast<uint8_t*>(PIX_tryalloc(capacity));
        // The load runs on after this returns, so the buffer may not be read or freed before
        // ARC_waitidle. Without a second buffer the first part still plays, and play stops at the
        // switch.
        if (image->buffer2) ARC_loadasync(archive, entry + 1, image->buffer2);
    }
    // The first two entries are taken by the two buffers, so the next switch loads the third.
    anim->reader->nextentry = entry + 2;
    anim->reader->buffer = 0;
    image->flags |= IMAGEF_FLIC | IMAGEF_MADE;
    image->bits = 8;
    image->width = image->layoutwidth = anim->reader->width;
    image->height = image->layoutheight = anim->reader->height;
    image->stride = image->width;
    if (!(image->flags & IMAGEF_COLOURS) || !image->colours) {
        // 512 bytes are 256 colours of 16 bits. They are made only if the image has no colour
        // table of its own.
        image->colours = static_cast<uint16_t*>(PIX_tryalloc(512));
        if (image->colours) std::memset(image->colours, 0, 512);
    }
    uploadanimframe(anim, object);
    addtimedobject(object);
}

void closeimageanim(ObjRecord* object) {
    ImageObj* image = imagedata(object);
    if (!image || !image->anim) return;
    // Taken off the timed list first, so that it isn't listed for stepping once its animation is
    // gone. The buffers go last, after the wait below.
    removetimedobject(object);
    flicclose(image->anim);
    MEM_free(0, image->anim);
    image->anim = nullptr;
    ARC_waitidle(0);  // a load may still be filling the second buffer
    if (ownsbuffers(image)) {
        for (uint8_t** buffer : {&image->picture, &image->buffer2}) {
            if (*buffer) MEM_free(0, *buffer);
            *buffer = nullptr;
        }
    }
}

void uploadanimframe(FlicAnim* anim, ObjRecord* object) {
    ImageObj* image = imagedata(object);
    if (!image || !anim || !anim->pixels) return;
    // The first upload creates the texture pieces; later ones refill them.
    if (!image->pieces) {
        makeimagetextures(image, anim->pixels, image->colours);
        return;
    }
    PixFormat format = pixformat8;
    format.flags = PIXF_INDEXED | PIXF_KEYED;
    format.colourkey = 0;
    format.paletteid = image->palette;
    for (const TexPiece* piece = image->pieces; piece; piece = piece->next) {
        // A piece that starts outside the picture has no source pixels.
        if (piece->x >= image->width || piece->y >= image->height) continue;
        // Each piece reads from the middle of the whole picture, so the pitch is the image width:
        // in a picture 320 wide, the piece at 64, 10 starts at byte 3264.
        uploadtexture(piece->texture, anim->pixels + size_t(piece->y) * image->width + piece->x, image->width, &format);
    }
}

void imageanimstep(ObjRecord* object) {
    ImageObj* image = imagedata(object);
    if (!image || !image->anim) return;
    // The slots point at the image's own pointers, so when flicplaystep frees a finished buffer
    // the image's pointer is cleared with it.
    FlicBuffers buffers{{&image->picture, &image->buffer2}, getpicturearchive()};
    flicplaystep(image->anim, &buffers);
    // A step that changed only the palette uploads nothing.
    if (image->anim->flags & FLIC_PICTURE) uploadanimframe(image->anim, object);
}

void advanceimageanim(ObjRecord* object) {
    ImageObj* image = imagedata(object);
    if (!image || !image->anim || image->copymarker == -1 || image->anim->index == FLIC_STOPPED) return;
    // vel[0] is the wait that remains and vel[1] the period it is reset to. The wait is only
    // tested here, not counted down.
    if (object->vel[0] > 0) return;
    object->vel[0] = object->vel[1];
    imageanimstep(object);
}

void rewindanim(ObjRecord* object) {
    ImageObj* image = imagedata(object);
    if (!image || !image->anim) return;
    flicrewind(image->anim);
    // A rewind that failed leaves the textures showing the old frame.
    if (image->anim->index != FLIC_STOPPED) uploadanimframe(image->anim, object);
    object->vel[0] = object->vel[1];
}

// Uploads frame n of a strip of equal frames into the image's first piece. Gives 0 for a missing
// strip, a depth other than 4 or 8 bits, or a frame that reaches past the strip; otherwise the
// result of the upload.
int uploadframe(const uint8_t* strip, uint32_t size, ObjRecord* object, uint32_t n) {
    ImageObj* image = imagedata(object);
    if (!image || !strip || !image->pieces || (image->bits != 4 && image->bits != 8)) return 0;
    const TexPiece* piece = image->pieces;
    const uint64_t area = uint64_t(piece->width) * piece->height;
    // Four-bit pixels are two to a byte: a piece of 64 by 32 takes 1024 bytes, against 2048 at 8
    // bits.
    const uint64_t framebytes = image->bits == 4 ? area / 2 : area;
    const uint32_t pitch = image->bits == 4 ? image->stride / 2u : image->stride;
    const uint64_t start = framebytes * n;
    // The last row is read for the piece's width only.
    const uint64_t reach = piece->height ? uint64_t(piece->height - 1) * pitch + (image->bits == 4 ? piece->width / 2u : piece->width) : 0;
    // With a pitch wider than the piece, the rows reach further than the frame's own size. A piece
    // of 32 by 32 with a stride of 40 at 8 bits has 1024 frame bytes but reads up to byte 1272, so
    // the larger one counts.
    if (start + std::max(framebytes, reach) > size) return 0;
    PixFormat format = pixformat8;
    format.bits = image->bits;
    format.flags = PIXF_INDEXED | PIXF_KEYED;
    format.colourkey = 0;
    format.paletteid = image->palette;
    return uploadtexture(piece->texture, strip + start, pitch, &format);
}

// Sets the remaining wait along with the period, so a wait under the old period is dropped. With 0
// or less, each call of advanceimageanim makes a step.
void setanimperiod(ObjRecord* object, int32_t period) {
    if (!object) return;
    object->vel[0] = period;
    object->vel[1] = period;
    setobjectdirty(object);
}
