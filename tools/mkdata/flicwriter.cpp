/*
 * Encodes 8-bit pictures as FLC data and paints the two animations that are encoded with it. A
 * loop over the pictures hands each one, together with its predecessor, to the frame encoder,
 * which tries several kinds of picture chunk and keeps the smallest. The frames are built before
 * the 128-byte header, because the header needs the size of the first one. An animation can be cut
 * into two parts, and the second part still encodes its first picture against the last one of the
 * first part.
 */
#include "flicwriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first and drops bits above the low 16, so worddelta can pass 0x10000 minus a
// count to get a negative word.
void put16(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(Bytes& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
void set32(Bytes& out, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++) out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// The length of the run of equal values from i, at most limit.
uint32_t runlength(const uint8_t* row, uint32_t i, uint32_t end, uint32_t limit) {
    // The pixel at i counts itself, so the result is at least 1 and i must lie before end.
    uint32_t n = 1;
    while (i + n < end && n < limit && row[i + n] == row[i]) n++;
    return n;
}

// Byte run: per line a zero byte, then repeat packets (count, value) and literal packets (-count,
// bytes).
Bytes byterun(const MkFlic& flic, const Bytes& pixels) {
    Bytes out;
    const uint32_t w = flic.width;
    for (uint32_t y = 0; y < flic.height; y++) {
        const uint8_t* row = pixels.data() + size_t(y) * w;
        out.push_back(0);
        uint32_t x = 0;
        while (x < w) {
            uint32_t run = runlength(row, x, w, 127);
            // A repeat packet costs two bytes and interrupts the literal around it, so runs
            // shorter than three pixels stay literal. The limit of 127 keeps the count positive as
            // a signed byte.
            if (run >= 3) {
                out.push_back(uint8_t(run));
                out.push_back(row[x]);
                x += run;
                continue;
            }
            // Collects literals until a run of three begins, the line ends or 128 are held. In 5 6
            // 7 7 7 the literal takes 5 and 6, and the next packet repeats 7 three times. At least
            // one pixel is taken, so x advances.
            uint32_t n = 0;
            while (x + n < w && n < 128 && (n == 0 || runlength(row, x + n, w, 3) < 3)) n++;
            out.push_back(uint8_t(-int32_t(n)));
            out.insert(out.end(), row + x, row + x + n);
            x += n;
        }
    }
    return out;
}

// Packets of one changed line against the previous picture, in units of `unit` bytes (1 for the byte
// delta, 2 for the word delta); each packet: skip byte, signed count, data. Empty with ok false when
// the packets do not fit the format.
struct Packets {
    Bytes data;
    uint32_t count;
};

// Gathers unchanged units into skip and turns changed ones into packets. The signs are opposite to
// those of byterun: a negative count repeats one unit, a positive one precedes that many units.
// Unchanged units at the end of the line produce no packet, so an unchanged line has a count of 0.
Packets linepackets(const uint8_t* row, const uint8_t* old, uint32_t length, uint32_t unit) {
    Packets p{{}, 0};
    auto same = [&](uint32_t i) { return std::memcmp(row + i * unit, old + i * unit, unit) == 0; };
    auto equalunits = [&](uint32_t a, uint32_t b) { return std::memcmp(row + a * unit, row + b * unit, unit) == 0; };
    const uint32_t units = length / unit;
    uint32_t i = 0, skip = 0;
    // The skip byte counts pixels even when packets hold pairs, so pairs can skip at most 127
    // units, which is 254 pixels.
    const uint32_t maxskip = 255 / unit;  // whole units
    while (i < units) {
        if (same(i)) {
            i++;
            skip++;
            continue;
        }
        // A gap too wide for one skip byte is bridged by packets that draw nothing. With single
        // bytes, a gap of 600 becomes two empty packets of 255 and leaves 90 for the real one.
        while (skip > maxskip) {
            p.data.push_back(uint8_t(maxskip * unit));
            p.data.push_back(0);
            p.count++;
            skip -= maxskip;
        }
        p.data.push_back(uint8_t(skip * unit));
        skip = 0;
        uint32_t run = 1;
        while (i + run < units && run < 128 && equalunits(i, i + run)) run++;
        if (run >= 2) {
            p.data.push_back(uint8_t(-int32_t(run)));
            p.data.insert(p.data.end(), row + i * unit, row + (i + 1) * unit);
            i += run;
        } else {
            // The unit at i is known to have changed, so n reaches at least 1. The literal ends
            // before an unchanged unit, which joins the next skip, and before two equal units,
            // which start a repeat packet.
            uint32_t n = 0;
            while (i + n < units && n < 127 && !same(i + n) &&
                   !(n > 0 && i + n + 1 < units && equalunits(i + n, i + n + 1)))
                n++;
            p.data.push_back(uint8_t(n));
            p.data.insert(p.data.end(), row + i * unit, row + (i + n) * unit);
            i += n;
        }
        p.count++;
    }
    return p;
}

bool linechanged(const Bytes& a, const Bytes& b, uint32_t y, uint32_t w) {
    return std::memcmp(a.data() + size_t(y) * w, b.data() + size_t(y) * w, w) != 0;
}

// Byte delta: first changed line, line count, per line a packet count byte and packets.
bool bytedelta(const MkFlic& flic, const Bytes& old, const Bytes& pixels, Bytes* out) {
    const uint32_t w = flic.width;
    int32_t first = -1, last = -1;
    for (uint32_t y = 0; y < flic.height; y++)
        if (linechanged(old, pixels, y, w)) {
            if (first < 0) first = int32_t(y);
            last = int32_t(y);
        }
    out->clear();
    if (first < 0) {
        put16(*out, 0);
        put16(*out, 0);
        return true;
    }
    put16(*out, uint32_t(first));
    put16(*out, uint32_t(last - first + 1));
    // Unchanged lines between first and last are written too, each as a single zero count, because
    // this chunk cannot skip lines once it has started.
    for (int32_t y = first; y <= last; y++) {
        Packets p = linepackets(pixels.data() + size_t(y) * w, old.data() + size_t(y) * w, w, 1);
        // The count has one byte here. On failure out is left partly filled, and MKFLIC_frame does
        // not look at it.
        if (p.count > 255) return false;
        out->push_back(uint8_t(p.count));
        out->insert(out->end(), p.data.begin(), p.data.end());
    }
    return true;
}

// Word delta: line count, per changed line a skip word for the unchanged lines before it, the last
// pixel of an odd-width line, the packet count and packets of pixel pairs.
bool worddelta(const MkFlic& flic, const Bytes& old, const Bytes& pixels, Bytes* out) {
    const uint32_t w = flic.width;
    Bytes body;
    uint32_t lines = 0, y = 0;
    for (uint32_t line = 0; line < flic.height; line++) {
        if (!linechanged(old, pixels, line, w)) continue;
        const uint8_t* row = pixels.data() + size_t(line) * w;
        const uint8_t* previous = old.data() + size_t(line) * w;
        // y is the line after the last one written. Five unchanged lines become 0xFFFB. A gap of
        // at most 0x4000 keeps the top two bits set, which is how a reader tells a skip from a
        // pixel word or a packet count.
        if (line > y) {
            if (line - y > 0x4000) return false;
            put16(body, 0x10000 - (line - y));
        }
        // Pairs cannot reach the last pixel of an odd line, so it gets a word of its own, marked
        // by the top bit. If only that pixel changed, the packet count below is 0.
        if ((w & 1) && row[w - 1] != previous[w - 1]) put16(body, 0x8000u | row[w - 1]);
        Packets p = linepackets(row, previous, w & ~1u, 2);
        if (p.count >= 0x4000) return false;
        put16(body, p.count);
        body.insert(body.end(), p.data.begin(), p.data.end());
        lines++;
        y = line + 1;
    }
    out->clear();
    put16(*out, lines);
    out->insert(out->end(), body.begin(), body.end());
    return true;
}

// The size field includes the chunk's own six header bytes, so an empty chunk has size 6.
void chunk(Bytes& frame, uint16_t type, const Bytes& data) {
    put32(frame, uint32_t(data.size() + 6));
    put16(frame, type);
    frame.insert(frame.end(), data.begin(), data.end());
}

}  // namespace

Bytes MKFLIC_frame(const MkFlic& flic, const Bytes* previous, const Bytes& pixels, bool palette, const char* marker) {
    Bytes frame(16, 0);
    uint32_t chunks = 0;
    if (palette) {
        Bytes colours;
        put16(colours, 1);
        colours.push_back(0);
        colours.push_back(0);  // 0: all 256
        colours.insert(colours.end(), flic.palette.begin(), flic.palette.end());
        chunk(frame, MKFLIC_COLOUR256, colours);
        chunks++;
    }
    if (!previous) {
        chunk(frame, MKFLIC_BYTERUN, byterun(flic, pixels));
        chunks++;
    } else {
        // The smallest of the picture chunks.
        uint16_t type = MKFLIC_COPY;
        // Only a strictly smaller candidate replaces the current best. An unchanged picture takes
        // four bytes as a byte delta and two as a word delta, so the word delta wins there.
        Bytes best = pixels, candidate;
        if (bytedelta(flic, *previous, pixels, &candidate) && candidate.size() < best.size()) {
            type = MKFLIC_BYTEDELTA;
            best = candidate;
        }
        if (worddelta(flic, *previous, pixels, &candidate) && candidate.size() < best.size()) {
            type = MKFLIC_WORDDELTA;
            best = candidate;
        }
        // An all-zero picture needs no data at all, so this test comes last and overrides the
        // choice above.
        if (std::all_of(pixels.begin(), pixels.end(), [](uint8_t p) { return p == 0; })) {
            type = MKFLIC_BLACK;
            best.clear();
        }
        chunk(frame, type, best);
        chunks++;
    }
    set32(frame, 0, uint32_t(frame.size()));
    frame[4] = 0xFA;
    frame[5] = 0xF1;
    frame[6] = uint8_t(chunks);
    frame[7] = uint8_t(chunks >> 8);
    // The marker has no terminator: "LOADLAST" fills bytes 8 to 15 exactly, and a shorter text
    // leaves zeros behind it.
    if (marker) std::memcpy(frame.data() + 8, marker, std::min<size_t>(8, std::strlen(marker)));
    return frame;
}

static Bytes frames(const MkFlic& flic, uint32_t first, uint32_t end, const char* lastmarker, uint32_t* firstsize) {
    Bytes out;
    // A range that starts later still needs the picture before it, since its first frame is a
    // delta.
    Bytes previous = first ? flic.frames[first - 1].pixels : Bytes();
    for (uint32_t i = first; i < end; i++) {
        const Bytes& pixels = flic.frames[i].pixels;
        Bytes frame = MKFLIC_frame(flic, i ? &previous : nullptr, pixels, i == 0,
                                   i + 1 == end ? lastmarker : nullptr);
        if (i == first && firstsize) *firstsize = uint32_t(frame.size());
        out.insert(out.end(), frame.begin(), frame.end());
        previous = pixels;
    }
    return out;
}

// Offset 0, the file size, stays zero for the caller to fill in. Offsets 80 and 84 locate the
// first and second frames, so firstframe is the encoded size of frame 0.
static Bytes header(const MkFlic& flic, uint32_t firstframe) {
    Bytes h(128, 0);
    auto set16 = [&](size_t at, uint32_t v) {
        h[at] = uint8_t(v);
        h[at + 1] = uint8_t(v >> 8);
    };
    set16(4, 0xAF12);
    set16(6, uint32_t(flic.frames.size()));
    set16(8, flic.width);
    set16(10, flic.height);
    set16(12, 8);
    set16(14, 3);
    set32(h, 16, flic.speed);
    set32(h, 80, 128);
    set32(h, 84, 128 + firstframe);
    return h;
}

Bytes MKFLIC_file(const MkFlic& flic) {
    uint32_t firstsize = 0;
    Bytes body = frames(flic, 0, uint32_t(flic.frames.size()), nullptr, &firstsize);
    Bytes file = header(flic, firstsize);
    file.insert(file.end(), body.begin(), body.end());
    set32(file, 0, uint32_t(file.size()));
    return file;
}

// The size at offset 0 covers the first part alone, while the frame count covers both. split must
// be at least 1, so that the first part holds the frame with the palette, and at most the number
// of frames.
std::vector<Bytes> MKFLIC_continued(const MkFlic& flic, uint32_t split) {
    uint32_t firstsize = 0;
    Bytes body = frames(flic, 0, split, "LOADLAST", &firstsize);
    Bytes file = header(flic, firstsize);
    file.insert(file.end(), body.begin(), body.end());
    set32(file, 0, uint32_t(file.size()));
    return {file, frames(flic, split, uint32_t(flic.frames.size()), nullptr, nullptr)};
}

std::vector<uint16_t> MKFLIC_chunktypes(const Bytes& data, uint32_t firstframe) {
    std::vector<uint16_t> types;
    auto get32 = [&](size_t at) {
        return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 3]) << 24;
    };
    size_t at = firstframe;
    while (at + 16 <= data.size()) {
        uint32_t size = get32(at);
        uint32_t chunks = uint32_t(data[at + 6] | data[at + 7] << 8);
        size_t c = at + 16;
        for (uint32_t i = 0; i < chunks && c + 6 <= data.size(); i++) {
            types.push_back(uint16_t(data[c + 4] | data[c + 5] << 8));
            c += get32(c);
        }
        // A size below the 16 bytes of a frame header cannot lead to a next frame, and zero would
        // loop forever.
        if (size < 16) break;
        at += size;
    }
    return types;
}

// ---- The builder's animations ----

namespace {

void setcolour(std::vector<uint8_t>& palette, uint32_t index, uint32_t red, uint32_t green, uint32_t blue) {
    palette[3 * index] = uint8_t(red);
    palette[3 * index + 1] = uint8_t(green);
    palette[3 * index + 2] = uint8_t(blue);
}

// A small deterministic generator for the static.
uint32_t nextrandom(uint32_t& state) {
    // Unsigned arithmetic wraps, so a seed gives the same sequence everywhere. The upper half is
    // returned because the low bits of such a generator repeat quickly.
    state = state * 1103515245u + 12345u;
    return state >> 16;
}

}  // namespace

MkFlic MKFLIC_spinningball() {
    constexpr uint16_t W = 96, H = 64;
    constexpr int FRAMES = 16;
    MkFlic flic{W, H, 66, std::vector<uint8_t>(768, 0), {}};
    // 1..15 the night-sky background rows, 16..47 leather from dark to light, 48 white laces.
    for (uint32_t i = 1; i < 16; i++) setcolour(flic.palette, i, 8 + i, 12 + 2 * i, 40 + 4 * i);
    for (uint32_t i = 0; i < 32; i++) setcolour(flic.palette, 16 + i, 70 + 4 * i, 36 + 2 * i, 16 + i);
    setcolour(flic.palette, 48, 245, 245, 240);
    const double pi = 3.14159265358979323846;
    for (int f = 0; f < FRAMES; f++) {
        MkFlicFrame frame{std::vector<uint8_t>(size_t(W) * H)};
        const double angle = 2 * pi * f / FRAMES;
        const double ca = std::cos(angle), sa = std::sin(angle);
        for (int y = 0; y < H; y++) {
            for (int x = 0; x < W; x++) {
                const double dx = x - W / 2 + 0.5, dy = y - H / 2 + 0.5;
                const double u = dx * ca + dy * sa, v = -dx * sa + dy * ca;  // along and across the ball
                const double e = (u / 30.0) * (u / 30.0) + (v / 17.0) * (v / 17.0);
                // Row 0 gives 1 and row 63 gives 1 + 945 / 64 = 15. The background is the same in
                // each frame, so the deltas hold only pixels around the ball.
                uint8_t index = uint8_t(1 + y * 15 / H);
                if (e <= 1.0) {
                    // Lit from the upper left.
                    const double light = 0.55 - 0.45 * (dx * 0.6 + dy * 0.8) / 30.0 - 0.35 * e;
                    index = uint8_t(16 + std::clamp(int(light * 32), 0, 31));
                    const bool seam = std::fabs(v) < 1.0 && std::fabs(u) < 12.0;
                    // Stitches cross the seam every 4 units, centred on u = -10, -6 and so on up
                    // to 10.
                    const bool stitch = std::fabs(v) < 3.5 && std::fabs(u) < 12.0 && std::fabs(std::fmod(u + 12.0, 4.0) - 2.0) < 0.7;
                    if (seam || stitch) index = 48;
                }
                frame.pixels[size_t(y) * W + size_t(x)] = index;
            }
        }
        flic.frames.push_back(std::move(frame));
    }
    return flic;
}

MkFlic MKFLIC_loadinganim() {
    constexpr uint16_t W = 160, H = 48;
    MkFlic flic{W, H, 100, std::vector<uint8_t>(768, 0), {}};
    // 0 black, 1 backdrop, 2 frame of the bar, 3 and 4 the bar's stripes, 5 the lamp, 200..215 static.
    setcolour(flic.palette, 1, 12, 20, 64);
    setcolour(flic.palette, 2, 220, 220, 230);
    setcolour(flic.palette, 3, 250, 150, 20);
    setcolour(flic.palette, 4, 250, 200, 60);
    setcolour(flic.palette, 5, 230, 30, 30);
    for (uint32_t i = 0; i < 16; i++) setcolour(flic.palette, 200 + i, 40 + 13 * i, 40 + 13 * i, 40 + 13 * i);
    const size_t area = size_t(W) * H;
    auto backdrop = [&]() {
        std::vector<uint8_t> p(area, 1);
        for (int x = 8; x < W - 8; x++) p[size_t(18) * W + size_t(x)] = p[size_t(30) * W + size_t(x)] = 2;
        for (int y = 18; y <= 30; y++) p[size_t(y) * W + 8] = p[size_t(y) * W + W - 9] = 2;
        return p;
    };
    std::vector<uint8_t> first = backdrop();
    flic.frames.push_back({first});
    flic.frames.push_back({std::vector<uint8_t>(area, 0)});  // the set switches off
    uint32_t seed = 0x5EED;
    for (int f = 0; f < 2; f++) {  // static
        std::vector<uint8_t> noise(area);
        for (uint8_t& p : noise) p = uint8_t(200 + nextrandom(seed) % 16);
        flic.frames.push_back({noise});
    }
    std::vector<uint8_t> picture = backdrop();
    flic.frames.push_back({picture});
    // The bar fills 8 columns a frame with upright stripes; every other frame only the lamp blinks.
    for (int step = 0; step < 17; step++) {
        const int filled = 10 + 8 * (step + 1);
        // Stripes of 3 and 4 make equal pixel pairs, which suits the word delta. Eight new columns
        // on nine lines take 2 + 2 + 9 * 6 = 58 bytes, against 4 + 9 * 11 = 103 as a byte delta.
        for (int y = 20; y <= 28; y++)
            for (int x = 10; x < std::min(filled, W - 10); x++) picture[size_t(y) * W + size_t(x)] = uint8_t(3 + (x & 1));
        flic.frames.push_back({picture});
        // One changed pixel suits the byte delta, which takes 8 bytes against 10 for the word
        // delta. The lamp keeps its new state through the next bar frame.
        picture[size_t(6) * W + 151] = picture[size_t(6) * W + 151] == 5 ? 1 : 5;
        flic.frames.push_back({picture});
    }
    return flic;
}
