// Rasterizer calls as bytes: how rasterizer_fuzz reads its input, shared with the seed-corpus tool
// and the scene tests, whose call lists are the fuzzer's seeds. Each call is an opcode byte and its
// arguments, little-endian; data that a call reads (texels, palette entries, vertices, regions) is
// copied into a block of exactly the size the call may read, so a read past it is caught.
#pragma once
#include "platform/rasterizer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

// Turns rasterizer calls into a flat byte stream and plays such a stream back. RastCalls appends
// an opcode byte and its arguments for every call, and RASTCALLS_run takes them back through
// RastReader in the same order, so a writer and its case in the switch must change together. There
// is no length or separator between calls: one argument too many or too few shifts the meaning of
// all that follows. The scene functions at the end fill a RastCalls with a fixed picture, each
// part relying on the states that RASTCALLS_setup wrote. The enum's order is the byte format, so a
// new opcode goes just before RASTOP_COUNT to keep written streams readable.
enum RastOp : uint8_t {
    RASTOP_OPEN, RASTOP_LAYOUT, RASTOP_COLORCOMBINE, RASTOP_ALPHACOMBINE, RASTOP_TEXCOMBINE, RASTOP_CONSTANT,
    RASTOP_CHROMAMODE, RASTOP_CHROMAVALUE, RASTOP_ALPHAFUNCTION, RASTOP_ALPHAREF, RASTOP_DEPTHMODE,
    RASTOP_DEPTHFUNCTION, RASTOP_DEPTHMASK, RASTOP_DEPTHBIAS, RASTOP_FOGMODE, RASTOP_FOGCOLOR, RASTOP_FOGEXP2,
    RASTOP_FOGTABLE, RASTOP_BLEND, RASTOP_DITHER, RASTOP_COLORMASK, RASTOP_TEXSOURCE, RASTOP_CLAMP, RASTOP_FILTER,
    RASTOP_MIPMAP, RASTOP_LODBIAS, RASTOP_DETAIL, RASTOP_DOWNLOAD, RASTOP_DOWNLOADPATTERN, RASTOP_PALETTE,
    RASTOP_CLEAR, RASTOP_SWAP, RASTOP_READ, RASTOP_WRITE, RASTOP_DRAW, RASTOP_DRAWPOINTERS, RASTOP_COUNT
};

// Layout calls carry an index into this table; the reader passes an index of 5 or more through as
// the parameter itself, so invalid parameters are reached too.
constexpr uint32_t RASTCALLS_PARAMS[5] = {RAST_PARAM_XY, RAST_PARAM_Q, RAST_PARAM_ARGB, RAST_PARAM_ST0,
                                          RAST_PARAM_ST1};
// RASTOP_DRAW and RASTOP_DRAWPOINTERS share this count. The whole scene needs five draws, so it
// plays to its end.
constexpr uint32_t RASTCALLS_MAXDRAWS = 16;  // draws per input, to keep a run short

// ---- writing calls ----

struct RastCalls {
    // Holds calls only. rasterizer_fuzz takes the first byte of its input as board options and
    // runs the rest, so a seed for it needs one byte in front of these.
    std::vector<uint8_t> bytes;

    void u8(uint32_t v) { bytes.push_back(uint8_t(v)); }
    // Low byte first, and the comma fixes the order of the two pushes: 0x1234 becomes 34 12.
    // Higher bits are dropped.
    void u16(uint32_t v) { u8(v), u8(v >> 8); }
    void u32(uint32_t v) { u16(v), u16(v >> 16); }
    // Stores the float's bit pattern, so NaNs and infinities can be carried as well; memcpy gets
    // at the bits without breaking the aliasing rules.
    void f32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    // Copies memory as it lies, so the fields of a vertex keep the host's byte order, unlike
    // values written with u16 and u32.
    void raw(const void* data, size_t size) {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
    void op(RastOp o) { u8(o); }

    void open(uint32_t resolution, uint32_t buffers) { op(RASTOP_OPEN), u8(resolution), u8(buffers); }
    void layout(uint32_t index, uint32_t offset, uint32_t on) { op(RASTOP_LAYOUT), u8(index), u8(offset), u8(on); }
    void colorcombine(uint32_t f, uint32_t k, uint32_t l, uint32_t o, uint32_t i) {
        op(RASTOP_COLORCOMBINE), u8(f), u8(k), u8(l), u8(o), u8(i);
    }
    void alphacombine(uint32_t f, uint32_t k, uint32_t l, uint32_t o, uint32_t i) {
        op(RASTOP_ALPHACOMBINE), u8(f), u8(k), u8(l), u8(o), u8(i);
    }
    void texcombine(uint32_t unit, uint32_t rf, uint32_t rk, uint32_t af, uint32_t ak) {
        // The reader takes a unit and six more bytes; the two zeros fill the last two, which the
        // scene does not vary.
        op(RASTOP_TEXCOMBINE), u8(unit), u8(rf), u8(rk), u8(af), u8(ak), u8(0), u8(0);
    }
    void constant(uint32_t argb) { op(RASTOP_CONSTANT), u32(argb); }
    // Writes two calls, mode and then value. The key is written even when keying is turned off, as
    // in chroma(0, 0).
    void chroma(uint32_t on, uint32_t key) { op(RASTOP_CHROMAMODE), u8(on), op(RASTOP_CHROMAVALUE), u32(key); }
    void alphatest(uint32_t function, uint32_t reference) {
        op(RASTOP_ALPHAFUNCTION), u8(function), op(RASTOP_ALPHAREF), u8(reference);
    }
    void depth(uint32_t mode, uint32_t function, uint32_t mask) {
        op(RASTOP_DEPTHMODE), u8(mode), op(RASTOP_DEPTHFUNCTION), u8(function), op(RASTOP_DEPTHMASK), u8(mask);
    }
    // A negative bias survives as two's complement: -2 is written as 0xFFFE, and s16 in the reader
    // extends the sign again.
    void depthbias(int32_t bias) { op(RASTOP_DEPTHBIAS), u16(uint32_t(bias)); }
    void fog(uint32_t mode, uint32_t colour, float density) {
        op(RASTOP_FOGMODE), u8(mode), op(RASTOP_FOGCOLOR), u32(colour), op(RASTOP_FOGEXP2), f32(density);
    }
    void blend(uint32_t source, uint32_t dest) { op(RASTOP_BLEND), u8(source), u8(dest), u8(4), u8(0); }
    void dither(uint32_t mode) { op(RASTOP_DITHER), u8(mode); }
    void colormask(uint32_t on) { op(RASTOP_COLORMASK), u8(on); }
    void texsource(uint32_t unit, uint32_t start, uint32_t evenodd, int32_t small, int32_t large, int32_t aspect,
                   uint32_t format) {
        // The sizes and the aspect are signed but take one byte each: an aspect of -1 is written
        // as 0xFF and s8 makes it -1 again.
        op(RASTOP_TEXSOURCE), u8(unit), u32(start), u8(evenodd), u8(uint32_t(small)), u8(uint32_t(large)),
            u8(uint32_t(aspect)), u8(format);
    }
    void sampling(uint32_t unit, uint32_t clamp, uint32_t filter, uint32_t mipmode, uint32_t mipblend, float bias) {
        // One clamp value serves both s and t, and in the next call one filter value serves both
        // of its arguments. The four calls each repeat the unit, since each is read on its own.
        op(RASTOP_CLAMP), u8(unit), u8(clamp), u8(clamp);
        op(RASTOP_FILTER), u8(unit), u8(filter), u8(filter);
        op(RASTOP_MIPMAP), u8(unit), u8(mipmode), u8(mipblend);
        op(RASTOP_LODBIAS), u8(unit), f32(bias);
    }
    void detail(uint32_t unit, int32_t bias, int32_t scale, float max) {
        op(RASTOP_DETAIL), u8(unit), u8(uint32_t(bias)), u8(uint32_t(scale)), f32(max);
    }
    // Rows first..last of a level, texels from a pattern (see RASTCALLS_pattern).
    void downloadpattern(uint32_t unit, uint32_t start, int32_t thisexp, int32_t large, int32_t aspect,
                         uint32_t format, uint32_t evenodd, uint32_t first, uint32_t last, uint32_t kind,
                         uint32_t seed) {
        // The fields up to the last row must match RASTOP_DOWNLOAD, because the reader shares that
        // part; only then come kind and seed, which stand in for the texels and keep the stream
        // small.
        op(RASTOP_DOWNLOADPATTERN), u8(unit), u32(start), u8(uint32_t(thisexp)), u8(uint32_t(large)),
            u8(uint32_t(aspect)), u8(format), u8(evenodd), u16(first), u16(last), u8(kind), u32(seed);
    }
    void palette(uint32_t first, uint32_t last, const uint32_t* entries) {
        // The last index takes 16 bits so that a range running past entry 255 can be expressed.
        op(RASTOP_PALETTE), u8(RAST_TABLE_PALETTE), u8(first), u16(last);
        // Entries are indexed by their palette position, not from first, so the caller passes a
        // table that reaches up to last. Stopping at 256 matches the number of entries the reader
        // takes.
        for (uint32_t i = first; i <= last && i < 256; i++) u32(entries[i]);
    }
    void clear(uint32_t argb, uint32_t depth) { op(RASTOP_CLEAR), u32(argb), u16(depth); }
    void swap() { op(RASTOP_SWAP); }
    void read(uint32_t buffer, int32_t x, int32_t y, uint32_t w, uint32_t h) {
        op(RASTOP_READ), u8(buffer), u16(uint32_t(x)), u16(uint32_t(y)), u16(w), u16(h);
    }
    void write(uint32_t buffer, int32_t x, int32_t y, uint32_t w, uint32_t h, uint32_t seed) {
        // Carries a seed in place of pixels; the reader makes the w by h region from it.
        op(RASTOP_WRITE), u8(buffer), u16(uint32_t(x)), u16(uint32_t(y)), u16(w), u16(h), u32(seed);
    }
    // Vertices as one array with a stride (each vertex's first stride bytes of its record).
    void draw(const void* vertices, uint32_t count, uint32_t recordsize, uint32_t stride) {
        // The stride must fit a byte and the count must be below 1024, because the reader takes
        // the count modulo 1024. A count of 1024 would be read as 0 and the vertex bytes then
        // taken as calls.
        op(RASTOP_DRAW), u8(stride), u16(count);
        const uint8_t* p = static_cast<const uint8_t*>(vertices);
        for (uint32_t i = 0; i < count; i++) {
            std::vector<uint8_t> v(stride, 0);
            // A stride longer than the record leaves zeros at the end of each vertex, and a
            // shorter one cuts the record, so nothing is read past the caller's array. Six scene
            // vertices of 28 bytes give 168 bytes after the header.
            std::memcpy(v.data(), p + size_t(i) * recordsize, std::min(stride, recordsize));
            raw(v.data(), stride);
        }
    }
};

// ---- reading calls ----

// A pattern's texels: kind 0 a checkerboard of 8x8 cells of a and b, 1 noise around a, 2 a keyed
// figure (a key texel 0 outside a body of values 1..), 3 horizontal bands (a crowd).
inline uint32_t RASTCALLS_pattern(uint32_t kind, uint32_t seed, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    // Depends only on the seed and the texel's position, so the same call gives the same texels on
    // every run. The arithmetic is unsigned and wraps by definition.
    uint32_t hash = (x * 73856093u) ^ (y * 19349663u) ^ (seed * 83492791u);
    hash ^= hash >> 13;
    hash *= 0x5bd1e995u;
    hash ^= hash >> 15;
    switch (kind % 4) {
    // The seed holds both colours: the cell at the origin takes the upper half and its neighbours
    // the lower. With 0x05E00320 those are 0x05E0 and, once cut to 16 bits, 0x0320. A level of 8x8
    // or smaller lies in one cell and has a single colour.
    case 0: return ((x / 8 + y / 8) & 1) ? seed : seed >> 16;
    case 1: return seed + (hash & 0x0F0F);
    case 2: {
        int32_t dx = int32_t(x) - int32_t(w / 2);
        // The body widens downwards in three steps. For 32x64, row 0 compares with 32 * 1 / 4 = 8,
        // so dx runs from -1 to 1; row 63 compares with 32 * 3 / 4 = 24, so dx runs from -5 to 5.
        // The inner test on h avoids a division by zero.
        bool body = uint32_t(dx < 0 ? -dx : dx) * 4 < w * (1 + y * 3 / (h ? h : 1)) / 4;
        // Body values are 1 to 200 and never 0, so no texel inside the figure can take the key
        // entry.
        return body ? 1 + (hash % 200) : 0;
    }
    // Bands are four rows high: rows 0 to 3 are the plain seed, rows 4 to 7 noise, and so on.
    default: return (y / 4 % 2) ? (hash & 0xFF) : seed;
    }
}

// A cursor over borrowed bytes, which must outlive it. Reading a value past the end gives 0 and
// clears ok, so a call cut short still runs with zeros for its missing arguments, and the loop in
// RASTCALLS_run stops after it.
struct RastReader {
    const uint8_t* p;
    size_t left;
    bool ok = true;

    uint32_t u8() {
        if (!left) return ok = false, 0;
        left--;
        return *p++;
    }
    uint32_t u16() { return u8() | u8() << 8; }
    uint32_t u32() { return u16() | u16() << 16; }
    // The cast to int8_t extends the sign: a byte of 0xFF gives -1.
    int32_t s8() { return int8_t(u8()); }
    int32_t s16() { return int16_t(u16()); }
    float f32() {
        uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    // The next n bytes in a block of exactly n bytes (zeros past the input's end).
    std::vector<uint8_t> block(size_t n) {
        std::vector<uint8_t> out(n, 0);
        // Running short here does not clear ok; the caller's loop ends because left reaches 0.
        size_t take = std::min(n, left);
        if (take) std::memcpy(out.data(), p, take);
        p += take;
        left -= take;
        return out;
    }
};

// Runs the calls in bytes against the rasterizer (initialised by the caller). The standard layout
// and output are not assumed: the calls set everything.
inline void RASTCALLS_run(const uint8_t* bytes, size_t size) {
    RastReader in{bytes, size};
    uint32_t draws = 0;
    while (in.left && in.ok) {
        // The modulo makes every byte a valid opcode, so no input is wasted on unknown ones: with
        // 36 opcodes, byte 36 is RASTOP_OPEN again and 40 is RASTOP_TEXCOMBINE.
        const uint32_t op = in.u8() % RASTOP_COUNT;
        switch (op) {
        case RASTOP_OPEN: {
            // The arguments are taken before the test for an open output, so a second open is
            // skipped whole and the next call still starts at its own opcode.
            uint32_t resolution = in.u8(), buffers = in.u8();
            if (RAST_isopen()) break;
            RAST_open(resolution, 0, 0, 0, buffers, 1);
            break;
        }
        case RASTOP_LAYOUT: {
            uint32_t index = in.u8(), offset = in.u8(), on = in.u8();
            RAST_vertexlayout(index < 5 ? RASTCALLS_PARAMS[index] : index, offset, on);
            break;
        }
        case RASTOP_COLORCOMBINE:
        case RASTOP_ALPHACOMBINE: {
            // Separate declarators are evaluated from left to right, while the order of function
            // arguments is not fixed. That is why calls with several arguments read them into
            // variables first.
            uint32_t a = in.u8(), b = in.u8(), c = in.u8(), d = in.u8(), e = in.u8();
            (op == RASTOP_COLORCOMBINE ? RAST_colorcombine : RAST_alphacombine)(a, b, c, d, e);
            break;
        }
        case RASTOP_TEXCOMBINE: {
            uint32_t unit = in.u8(), a = in.u8(), b = in.u8(), c = in.u8(), d = in.u8(), e = in.u8(), f = in.u8();
            RAST_texcombine(unit, a, b, c, d, e, f);
            break;
        }
        case RASTOP_CONSTANT: RAST_constantcolor(in.u32()); break;
        case RASTOP_CHROMAMODE: RAST_chromakeymode(in.u8()); break;
        case RASTOP_CHROMAVALUE: RAST_chromakeyvalue(in.u32()); break;
        case RASTOP_ALPHAFUNCTION: RAST_alphatestfunction(in.u8()); break;
        case RASTOP_ALPHAREF: RAST_alphatestreference(in.u8()); break;
        case RASTOP_DEPTHMODE: RAST_depthbuffermode(in.u8()); break;
        case RASTOP_DEPTHFUNCTION: RAST_depthfunction(in.u8()); break;
        case RASTOP_DEPTHMASK: RAST_depthmask(in.u8()); break;
        case RASTOP_DEPTHBIAS: RAST_depthbias(in.s16()); break;
        case RASTOP_FOGMODE: RAST_fogmode(in.u8()); break;
        case RASTOP_FOGCOLOR: RAST_fogcolor(in.u32()); break;
        case RASTOP_FOGEXP2: {
            // Four bytes of density stand for a whole table, which is generated here and then
            // loaded; RASTOP_FOGTABLE takes the entries themselves.
            uint8_t table[RAST_FOGENTRIES];
            RAST_foggenerateexp2(table, in.f32());
            RAST_fogtable(table);
            break;
        }
        case RASTOP_FOGTABLE: {
            std::vector<uint8_t> table = in.block(RAST_FOGENTRIES);
            RAST_fogtable(table.data());
            break;
        }
        case RASTOP_BLEND: {
            uint32_t a = in.u8(), b = in.u8(), c = in.u8(), d = in.u8();
            RAST_blendfunction(a, b, c, d);
            break;
        }
        case RASTOP_DITHER: RAST_dithermode(in.u8()); break;
        case RASTOP_COLORMASK: RAST_colormask(in.u8(), 0); break;
        case RASTOP_TEXSOURCE: {
            uint32_t unit = in.u8(), start = in.u32(), evenodd = in.u8();
            RastTexInfo info;
            // One statement for each field keeps the reads in the order that texsource writes
            // them.
            info.smallexp = in.s8();
            info.largeexp = in.s8();
            info.aspect = in.s8();
            info.format = in.u8();
            info.data = nullptr;
            RAST_texsource(unit, start, evenodd, &info);
            break;
        }
        case RASTOP_CLAMP: {
            uint32_t unit = in.u8(), s = in.u8(), t = in.u8();
            RAST_texclampmode(unit, s, t);
            break;
        }
        case RASTOP_FILTER: {
            uint32_t unit = in.u8(), a = in.u8(), b = in.u8();
            RAST_texfiltermode(unit, a, b);
            break;
        }
        case RASTOP_MIPMAP: {
            uint32_t unit = in.u8(), mode = in.u8(), blend = in.u8();
            RAST_texmipmapmode(unit, mode, blend);
            break;
        }
        case RASTOP_LODBIAS: {
            uint32_t unit = in.u8();
            RAST_texlodbias(unit, in.f32());
            break;
        }
        case RASTOP_DETAIL: {
            uint32_t unit = in.u8();
            int32_t bias = in.s8(), scale = in.s8();
            RAST_texdetailcontrol(unit, bias, scale, in.f32());
            break;
        }
        case RASTOP_DOWNLOAD:
        case RASTOP_DOWNLOADPATTERN: {
            uint32_t unit = in.u8(), start = in.u32();
            int32_t thisexp = in.s8(), large = in.s8(), aspect = in.s8();
            uint32_t format = in.u8(), evenodd = in.u8();
            int32_t first = int32_t(in.u16()), last = int32_t(in.u16());
            // The bytes the call may read: rows first..last of the level, as the caller sizes them.
            int32_t e = std::clamp(thisexp, 0, 8), a = std::clamp(aspect, -3, 3);
            int32_t shorter = std::max(e - (a < 0 ? -a : a), 0);
            // An aspect of 0 or more makes the width the longer side, a negative one the height.
            // The figure has e = 6 and a = -1, so the shorter side is 5 and the level is 32 wide
            // and 64 high.
            uint32_t wlog = uint32_t(a >= 0 ? e : shorter), hlog = uint32_t(a >= 0 ? shorter : e);
            uint32_t texelbytes = format == RAST_FMT_P8 || format == RAST_FMT_RGB332 ? 1 : 2;
            // Counts just the rows that lie inside the level. For a height of 64, rows 60 to 100
            // give 4, and a first row after the last gives zero or less, which becomes 0 bytes.
            int32_t rows = std::min(last, int32_t(1u << hlog) - 1) - std::max(first, 0) + 1;
            size_t bytes = rows > 0 ? size_t(rows) << wlog : 0;
            bytes *= texelbytes;
            std::vector<uint8_t> data;
            if (op == RASTOP_DOWNLOAD) {
                data = in.block(bytes);
            } else {
                uint32_t kind = in.u8(), seed = in.u32();
                data.resize(bytes);
                for (size_t i = 0; i < bytes / texelbytes; i++) {
                    // The row offset is added so that a partial download gets the same texels as
                    // those rows have in a full one.
                    uint32_t x = uint32_t(i & ((1u << wlog) - 1)), y = uint32_t(i >> wlog) + uint32_t(std::max(first, 0));
                    uint32_t v = RASTCALLS_pattern(kind, seed, x, y, 1u << wlog, 1u << hlog);
                    // On a little-endian host this keeps the low 8 or 16 bits of the pattern
                    // value.
                    std::memcpy(data.data() + i * texelbytes, &v, texelbytes);
                }
            }
            if (data.empty()) data.resize(1);  // the call refuses a null pointer before reading
            // With size and aspect in range, a download that covers no row is left out. With
            // either out of range the call is always made, so that the rasterizer meets such
            // values: a size of 9 is sized here as 8 but passed on as 9.
            if (thisexp == e && aspect == a ? bytes != 0 : true)
                RAST_downloadlevelpartial(unit, start, thisexp, large, aspect, format, evenodd, data.data(), first,
                                          last);
            break;
        }
        case RASTOP_PALETTE: {
            uint32_t type = in.u8(), first = in.u8(), last = in.u16();
            // Since first comes from one byte, the subtraction cannot go below zero. Entries 10 to
            // 300 give 255 - 10 + 1 = 246, or 984 bytes, while the call below still gets 300.
            std::vector<uint8_t> entries = in.block(4 * (last >= first ? std::min(last, 255u) - first + 1 : 0));
            std::vector<uint32_t> table(256, 0);
            // Entries go to their own index in a full table of 256, because the call is given the
            // table's start and not the address of the first entry.
            if (!entries.empty()) std::memcpy(table.data() + first, entries.data(), entries.size());
            RAST_downloadtable(type, table.data(), first, last);
            break;
        }
        case RASTOP_CLEAR: {
            uint32_t colour = in.u32(), depth = in.u16();
            RAST_clear(colour, 0xFF, depth);
            break;
        }
        case RASTOP_SWAP: RAST_swap(1); break;
        case RASTOP_READ:
        case RASTOP_WRITE: {
            uint32_t buffer = in.u8();
            int32_t x = in.s16(), y = in.s16();
            // Keeps a region to at most 2047x2047 pixels of two bytes, about 8 MB, whatever the
            // input asks for.
            uint32_t w = in.u16() % 2048, h = in.u16() % 2048;
            std::vector<uint16_t> region(size_t(w) * h, 0);
            if (op == RASTOP_READ) {
                RAST_readregion(buffer, x, y, int32_t(w), int32_t(h), w * 2, region.data());
            } else {
                // Only a write has a seed in the stream, so it must not be read for RASTOP_READ.
                uint32_t seed = in.u32();
                // The product is formed before the shift and wraps as unsigned; i + 1 lets the
                // first pixel depend on the seed too.
                for (size_t i = 0; i < region.size(); i++) region[i] = uint16_t(seed * uint32_t(i + 1) >> 7);
                RAST_writeregion(buffer, x, y, int32_t(w), int32_t(h), w * 2, region.data());
            }
            break;
        }
        case RASTOP_DRAW: {
            uint32_t stride = in.u8(), count = in.u16() % 1024;
            std::vector<uint8_t> vertices = in.block(size_t(stride) * count);
            // Going over the limit ends the whole run, not just this draw, so later state changes
            // and downloads are not played either.
            if (++draws > RASTCALLS_MAXDRAWS) return;
            RAST_drawarraycontiguous(RAST_TRIANGLES, count, vertices.data(), stride);
            break;
        }
        case RASTOP_DRAWPOINTERS: {
            // Records of the largest size the layout can name (offset 255 plus 8 bytes).
            uint32_t count = in.u8();
            std::vector<std::vector<uint8_t>> records;
            std::vector<const void*> pointers;
            // Each vertex gets a block of its own, so a read past one record cannot pass unnoticed
            // into the next.
            for (uint32_t i = 0; i < count; i++) records.push_back(in.block(263));
            // These pointers borrow from records, which must stay unchanged until the draw
            // returns.
            for (const auto& r : records) pointers.push_back(r.data());
            if (++draws > RASTCALLS_MAXDRAWS) return;
            RAST_drawarray(RAST_TRIANGLES, count, pointers.data());
            break;
        }
        // The modulo leaves no value without a case. A new opcode without one would land here with
        // its arguments unread, and they would then be taken as calls.
        default: break;
        }
    }
}

// ---- the scene ----

// The render queue's vertex: x, y, q, colour, s·q, t·q, w.
struct RastSceneVertex {
    // The field order is tied to the layout offsets in RASTCALLS_setup: x and y at 0, q at 8, argb
    // at 12, s and t at 16. No layout call of the scene names w, at 24.
    float x, y, q;
    uint32_t argb;
    float s, t, w;
};

inline RastSceneVertex RASTCALLS_vertex(float x, float y, uint32_t argb, float s, float t, float w) {
    // The coordinates are stored already multiplied by 1/w, and the last field gets 1/w as well.
    // With w = 4, an s of 128 is stored as 32. A w of 0 must not be passed.
    float q = 1.0f / w;
    return {x, y, q, argb, s * q, t * q, q};
}

inline void RASTCALLS_quad(RastCalls& calls, const RastSceneVertex& a, const RastSceneVertex& b,
                           const RastSceneVertex& c, const RastSceneVertex& d) {
    // The corners go round the outline, and the quad is split along the diagonal from a to c.
    const RastSceneVertex v[6] = {a, b, c, a, c, d};
    calls.draw(v, 6, sizeof(RastSceneVertex), sizeof(RastSceneVertex));
}

// The scene's parts, each a call list of its own after the common set-up (and a seed on its own).
enum RastScenePart : uint32_t { RASTSCENE_GROUND, RASTSCENE_OVERLAP, RASTSCENE_FIGURE, RASTSCENE_BLEND, RASTSCENE_PARTS };

// Output, layout and states as the back end sets them; the sky clear.
inline void RASTCALLS_setup(RastCalls& calls) {
    calls.open(RAST_RES_640x480, 3);
    // Turns on the first four entries of RASTCALLS_PARAMS. The fifth, the second coordinate pair,
    // is left to the ground part.
    calls.layout(0, 0, 1);
    calls.layout(1, 8, 1);
    calls.layout(2, 12, 1);
    calls.layout(3, 16, 1);
    calls.texcombine(0, RAST_FUNC_LOCAL, 0, RAST_FUNC_LOCAL, 0);
    calls.texcombine(1, RAST_FUNC_LOCAL, 0, RAST_FUNC_LOCAL, 0);
    calls.dither(RAST_DITHER_4X4);
    calls.depth(RAST_DEPTH_W, RAST_CMP_LESS, 1);
    calls.fog(RAST_FOG_TABLE, 0xFF807070, 0.012f);
    calls.blend(RAST_BLEND_ONE, RAST_BLEND_ZERO);
    // 0xFFFF is the largest 16-bit depth, so under the LESS test the first surfaces drawn can
    // pass.
    calls.clear(0xFF4070C0, 0xFFFF);
}

inline void RASTCALLS_vertexcolour(RastCalls& calls) {
    // Uses no texture, so parts drawn this way need no download and are not affected by the
    // texture sources of earlier parts.
    calls.colorcombine(RAST_FUNC_LOCAL, 0, RAST_LOCAL_VERTEX, RAST_OTHER_CONSTANT, 0);
    calls.alphacombine(RAST_FUNC_LOCAL, 0, RAST_LOCAL_VERTEX, RAST_OTHER_VERTEX, 0);
}

inline void RASTCALLS_texturecolour(RastCalls& calls) {
    // The vertex colour scales the texel: white leaves it as it is, and the floor's 0xFFE0E0E0
    // darkens its near edge a little.
    calls.colorcombine(RAST_FUNC_SCALE_OTHER, RAST_FACTOR_LOCAL, RAST_LOCAL_VERTEX, RAST_OTHER_TEXTURE, 0);
    calls.alphacombine(RAST_FUNC_SCALE_OTHER, RAST_FACTOR_LOCAL, RAST_LOCAL_VERTEX, RAST_OTHER_TEXTURE, 0);
}

inline void RASTCALLS_part(RastCalls& calls, uint32_t part) {
    switch (part) {
    case RASTSCENE_GROUND: {
        // A 64x64 565 checkerboard of two greens with its mip levels (each level a checkerboard of its
        // own), bilinear, on a floor from w = 2 (bottom) to w = 60; unit 1 adds a 16x16 detail noise
        // near the eye on the same coordinates.
        for (int32_t e = 6; e >= 0; e--)
            calls.downloadpattern(0, 0x10000, e, 6, 0, RAST_FMT_RGB565, RAST_BOTH, 0, (1u << e) - 1, 0,
                                  0x05E00320u + uint32_t(6 - e) * 0x00400040u);
        calls.texsource(0, 0x10000, RAST_BOTH, 0, 6, 0, RAST_FMT_RGB565);
        calls.sampling(0, RAST_WRAP, RAST_BILINEAR, RAST_MIPMAP_NEAREST, 0, 0.0f);
        calls.downloadpattern(1, 0, 4, 4, 0, RAST_FMT_RGB565, RAST_BOTH, 0, 15, 1, 0x0841);
        calls.texsource(1, 0, RAST_BOTH, 4, 4, 0, RAST_FMT_RGB565);
        calls.sampling(1, RAST_WRAP, RAST_BILINEAR, RAST_MIPMAP_NEAREST, 0, 0.0f);
        // The second coordinate pair is given offset 16, the same as the first, so both units
        // sample with the same s and t.
        calls.layout(4, 16, 1);
        calls.detail(0, 4, 5, 1.0f);
        calls.texcombine(0, RAST_FUNC_SCALE_OTHER_ADD_LOCAL, RAST_FACTOR_DETAIL, RAST_FUNC_LOCAL, 0);
        RASTCALLS_texturecolour(calls);
        // A perspective projection by hand. At Z = 60 the edge X = 40 lands at x = 520, y = 209;
        // at Z = 2 it lands at x = 6320, y = 480, so the near corners lie far outside the 640x480
        // output and the rasterizer has to clip.
        auto ground = [](float X, float Z, uint32_t argb) {
            return RASTCALLS_vertex(320 + 300 * X / Z, 200 + 560 / Z, argb, (X + 40) * 32, Z * 32, Z);
        };
        RASTCALLS_quad(calls, ground(-40, 60, 0xFFFFFFFF), ground(40, 60, 0xFFFFFFFF), ground(40, 2, 0xFFE0E0E0),
                       ground(-40, 2, 0xFFE0E0E0));
        // Undoes the detail combine and the second coordinate pair, since the following parts
        // count on the states from RASTCALLS_setup.
        calls.texcombine(0, RAST_FUNC_LOCAL, 0, RAST_FUNC_LOCAL, 0);
        calls.layout(4, 16, 0);
        break;
    }
    case RASTSCENE_OVERLAP: {
        // Two vertex-coloured triangles through each other: red leans back to the right, blue to the left.
        RASTCALLS_vertexcolour(calls);
        // Along x the depths run opposite ways, red from w = 4 to 12 and blue from 12 to 4, so the
        // visible edge between them comes from the depth test at each pixel and not from the
        // drawing order.
        const RastSceneVertex red[3] = {RASTCALLS_vertex(100, 60, 0xFFFF2020, 0, 0, 4),
                                        RASTCALLS_vertex(300, 80, 0xFFFF2020, 0, 0, 12),
                                        RASTCALLS_vertex(120, 200, 0xFFFF2020, 0, 0, 4)};
        const RastSceneVertex blue[3] = {RASTCALLS_vertex(110, 90, 0xFF2020FF, 0, 0, 12),
                                         RASTCALLS_vertex(290, 70, 0xFF2020FF, 0, 0, 4),
                                         RASTCALLS_vertex(280, 210, 0xFF2020FF, 0, 0, 4)};
        calls.draw(red, 3, sizeof(RastSceneVertex), sizeof(RastSceneVertex));
        calls.draw(blue, 3, sizeof(RastSceneVertex), sizeof(RastSceneVertex));
        break;
    }
    case RASTSCENE_FIGURE: {
        // A keyed P8 figure, 32x64, its key entry 0 pure magenta; drawn at w = 6 over the ground.
        uint32_t palette[256];
        // A distinct opaque colour for each index: entry 2 becomes 0xFF02060A.
        for (uint32_t i = 0; i < 256; i++) palette[i] = 0xFF000000u | (i * 0x00010305u & 0xFFFFFF);
        // Matches the chroma key below in its colour bits and differs only in the top byte.
        palette[0] = 0x00FF00FF;
        calls.palette(0, 255, palette);
        calls.downloadpattern(0, 0, 6, 6, -1, RAST_FMT_P8, RAST_BOTH, 0, 63, 2, 7);
        calls.texsource(0, 0, RAST_BOTH, 6, 6, -1, RAST_FMT_P8);
        calls.sampling(0, RAST_CLAMP, RAST_POINT, RAST_MIPMAP_OFF, 0, 0.0f);
        calls.chroma(1, 0xFFFF00FF);
        RASTCALLS_texturecolour(calls);
        RASTCALLS_quad(calls, RASTCALLS_vertex(400, 150, 0xFFFFFFFF, 0, 0, 6),
                       RASTCALLS_vertex(464, 150, 0xFFFFFFFF, 128, 0, 6),
                       RASTCALLS_vertex(464, 278, 0xFFFFFFFF, 128, 256, 6),
                       RASTCALLS_vertex(400, 278, 0xFFFFFFFF, 0, 256, 6));
        // Keying would otherwise stay on for the parts drawn after this one.
        calls.chroma(0, 0);
        break;
    }
    default: {
        // A half-transparent quad over part of everything, not writing depth.
        RASTCALLS_vertexcolour(calls);
        calls.blend(RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA);
        // Depth is still tested, but the mask of 0 keeps the quad from hiding anything drawn later
        // behind it.
        calls.depth(RAST_DEPTH_W, RAST_CMP_LESS, 0);
        // At w = 3 the quad is in front of all it covers: the figure is at 6, the triangles at 4
        // or more, and the floor at y = 330 is still about 4.3 away.
        RASTCALLS_quad(calls, RASTCALLS_vertex(250, 120, 0x80FFFF00, 0, 0, 3),
                       RASTCALLS_vertex(520, 120, 0x80FFFF00, 0, 0, 3),
                       RASTCALLS_vertex(520, 330, 0x8000FFFF, 0, 0, 3),
                       RASTCALLS_vertex(250, 330, 0x8000FFFF, 0, 0, 3));
        // Puts blending and depth writing back as RASTCALLS_setup left them, so a part added after
        // this one starts from the same states.
        calls.blend(RAST_BLEND_ONE, RAST_BLEND_ZERO);
        calls.depth(RAST_DEPTH_W, RAST_CMP_LESS, 1);
        break;
    }
    }
}

// The whole scene: set-up and every part in order.
inline std::vector<uint8_t> RASTCALLS_scene() {
    RastCalls calls;
    RASTCALLS_setup(calls);
    // The order matters: the figure and the blended quad are meant to lie over what is already
    // drawn, and blending needs those colours in place.
    for (uint32_t part = 0; part < RASTSCENE_PARTS; part++) RASTCALLS_part(calls, part);
    return calls.bytes;
}
