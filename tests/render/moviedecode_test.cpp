// The video frame decoder: code tables, coefficient decoding, the transform, prediction, the colour
// conversion, and streams that break the rules.
#include "engine/memory.h"
#include "pixel_fixture.h"
#include "engine/pixwin.h"
#include "mkdata/videoencoder.h"
#include "render/videodecode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr int32_t W = 32, H = 32;  // four macroblocks

std::vector<uint32_t> grey(int32_t width = W, int32_t height = H, uint32_t word = 0x40404040) {
    return std::vector<uint32_t>(size_t(width / 2) * size_t(height), word);
}

uint8_t lumaof(const std::vector<uint32_t>& frame, int32_t width, int32_t x, int32_t y) {
    uint32_t word = frame[size_t(y * (width / 2) + x / 2)];
    return uint8_t(x & 1 ? word >> 16 : word >> 24);
}

// A frame whose macroblocks are all given by one writer routine.
int decodeframe(MkVideoBits& bits, bool predicted, const std::vector<uint32_t>& reference, std::vector<uint32_t>& out,
                uint8_t scale = 4) {
    std::vector<uint8_t> stream = MKVID_finish(bits);
    setquantiser(stream.data(), uint32_t(stream.size()), predicted, scale);
    return decodevideoframe(reference.data(), out.data(), W, H, nullptr, nullptr);
}

const int32_t nolevels[64] = {};

// Prefix '00' (no block predicted) and six DC-0 blocks: 62 bits, mid grey.
void goodmb(MkVideoBits& bits) {
    MKVID_put(bits, 0, 2);
    for (int b = 0; b < 6; b++) MKVID_putblock(bits, 0, nolevels);
}

TEST(VideoDecoder, PrescaleAndDequantTables) {
    buildvideotables();
    const int32_t* p = videoprescale();
    EXPECT_EQ(p[0], 8192);
    EXPECT_EQ(p[1], 5906);
    EXPECT_EQ(p[9], 4258);
    EXPECT_EQ(p[63], 107619);
    struct Case {
        uint8_t scale;
        int k;
        int32_t expected;
    };
    // D[k] = ((s M[k] << 12) P[k] >> 16) + bit 15 of the product.
    const Case cases[] = {{1, 0, 32768}, {31, 0, 32768}, {1, 1, 5906}, {2, 1, 11812}, {1, 9, 4258},
                          {3, 63, int32_t((int64_t(3 * 83) << 12) * 107619 >> 16) +
                                      int32_t(((int64_t(3 * 83) << 12) * 107619 >> 15) & 1)}};
    for (const Case& c : cases) {
        setquantiser(nullptr, 0, false, c.scale);
        EXPECT_EQ(videodequant()[c.k], c.expected) << "scale " << int(c.scale) << " k " << c.k;
    }
}

TEST(VideoDecoder, CodeTableIsPrefixFreeAndEveryPairDecodes) {
    const VideoCode* codes = videocodes();
    std::set<std::pair<int, int>> pairs;
    std::vector<std::pair<uint32_t, int>> all = {{VIDEO_EOB, int(VIDEO_EOBLENGTH)}, {VIDEO_ESCAPE, int(VIDEO_ESCAPELENGTH)}};
    for (int i = 0; i < VIDEO_CODES; i++) {
        pairs.insert({codes[i].run, codes[i].level});
        all.push_back({codes[i].bits, codes[i].length});
    }
    EXPECT_EQ(pairs.size(), size_t(VIDEO_CODES));
    for (size_t a = 0; a < all.size(); a++)
        for (size_t b = 0; b < all.size(); b++) {
            if (a == b || all[a].second > all[b].second) continue;
            EXPECT_NE(all[b].first >> (all[b].second - all[a].second), all[a].first) << a << " prefixes " << b;
        }
    // Each pair, both signs, at a position its run reaches, through a whole key frame.
    for (int i = 0; i < VIDEO_CODES; i++)
        for (int sign : {1, -1}) {
            int32_t levels[64] = {};
            int run = codes[i].run;
            levels[videoscan[1 + run]] = sign * codes[i].level;
            MkVideoBits bits;
            MKVID_putblock(bits, 0, levels);  // the pair, through the writer's own lookup
            std::vector<uint8_t> stream = MKVID_finish(bits);
            stream.resize(std::max<size_t>(stream.size(), 4));  // the check reads two words
            // The first code after the DC byte must be the table's code, not an escape.
            uint32_t word = uint32_t(stream[0] | stream[1] << 8) << 16 | uint32_t(stream[2] | stream[3] << 8);
            uint32_t code = (word << 8) >> (32 - codes[i].length);
            EXPECT_EQ(code, codes[i].bits) << "pair " << i;
            setquantiser(stream.data(), uint32_t(stream.size()), false, 1);
            // Decoding a block needs a whole macroblock: pad with five empty blocks.
            MkVideoBits mb;
            MKVID_putblock(mb, 0, levels);
            for (int b = 0; b < 5; b++) MKVID_putblock(mb, 0, nolevels);
            std::vector<uint8_t> s2 = MKVID_finish(mb);
            setquantiser(s2.data(), uint32_t(s2.size()), false, 1);
            std::vector<uint32_t> out = grey(16, 16);
            ASSERT_EQ(decodemacroblock(nullptr, out.data(), 0, 0, 16, 16), 0) << "pair " << i;
            int32_t entries[64] = {};
            entries[videoscan[1 + run]] = sign * codes[i].level * videodequant()[videoscan[1 + run]];
            uint8_t expected[64];
            videoblocksamples(entries, false, expected);
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++) ASSERT_EQ(lumaof(out, 16, x, y), expected[y * 8 + x]) << "pair " << i;
        }
}

TEST(VideoDecoder, DcOnlyKeyFrames) {
    struct Case {
        int32_t dc;
        uint8_t sample;
    };
    const Case cases[] = {{0, 64}, {-128, 0}, {127, 127}, {10, 69}, {-1, 63}};
    for (const Case& c : cases) {
        MkVideoBits bits;
        for (int mb = 0; mb < 4; mb++)
            for (int b = 0; b < 6; b++) MKVID_putblock(bits, c.dc, nolevels);
        std::vector<uint32_t> out = grey(W, H, 0);
        ASSERT_EQ(decodeframe(bits, false, out, out), 0);
        uint32_t word = uint32_t(c.sample) * 0x01010101u;
        for (uint32_t w : out) ASSERT_EQ(w, word) << "dc " << c.dc;
    }
}

TEST(VideoDecoder, ZeroShortcutEqualsFullPath) {
    // The full path with x1..x7 zero gives x0 everywhere, as the shortcut does; a row with only x4
    // set must take the full path and give A = x0 + x4, S = x0 - x4.
    const int32_t values[] = {0, 1, -1, 32768, -32768 * 128, 12345678};
    for (int32_t v : values) {
        int32_t in[8] = {v}, out[8];
        videotransform8(in, out, 1, 1);
        for (int32_t o : out) EXPECT_EQ(o, v);
    }
    int32_t in[8] = {1000, 0, 0, 0, 300}, out[8];
    videotransform8(in, out, 1, 1);
    const int32_t expected[8] = {1300, 700, 700, 1300, 1300, 700, 700, 1300};
    for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], expected[i]) << i;
}

TEST(VideoDecoder, TransformMatchesTheAanFormulas) {
    // One odd and one even input checked against the formulas computed by hand in double.
    int32_t in[8] = {65536, 30000, -20000, 10000, 5000, -7000, 3000, 1000}, out[8];
    videotransform8(in, out, 1, 1);
    double x[8];
    for (int i = 0; i < 8; i++) x[i] = in[i];
    auto hi = [](double n) { return std::floor(n * double(0x5A82799A) / 4294967296.0); };
    double z13 = x[5] + x[3], z10 = x[5] - x[3], z11 = x[1] + x[7], z12 = x[1] - x[7];
    double r = (z10 + z12) * double(0.38268343f);
    double T = std::rint(z10 * double(0.54119611f) + r), U = std::rint(z12 * double(1.30656302f) - r);
    double V = 2 * hi(z11 - z13), Hh = 2 * hi(x[2] - x[6]);
    double Wv = T + V, P = U + V, Q = U + z11 + z13, M = x[2] + x[6] + Hh, A = x[0] + x[4], S = x[0] - x[4];
    const double y[8] = {A + M + Q, S + Hh + P, S - Hh + Wv, A - M + T, A - M - T, S - Hh - Wv, S + Hh - P, A + M - Q};
    for (int i = 0; i < 8; i++) EXPECT_EQ(out[i], int32_t(y[i])) << i;
}

TEST(VideoDecoder, EscapeCarriesLevelThenRun) {
    // DC 0, escape, level 1111111111 (-1), run 000010 (2), end of block: entry scan[3] = -D.
    MkVideoBits bits;
    MKVID_put(bits, 0, 8);
    MKVID_put(bits, VIDEO_ESCAPE, 6);
    MKVID_put(bits, 0x3FF, 10);
    MKVID_put(bits, 0x02, 6);
    MKVID_put(bits, VIDEO_EOB, 2);
    for (int b = 0; b < 5; b++) MKVID_putblock(bits, 0, nolevels);
    std::vector<uint8_t> stream = MKVID_finish(bits);
    const uint8_t scale = 20;
    setquantiser(stream.data(), uint32_t(stream.size()), false, scale);
    std::vector<uint32_t> out = grey(16, 16);
    ASSERT_EQ(decodemacroblock(nullptr, out.data(), 0, 0, 16, 16), 0);
    int32_t entries[64] = {};
    entries[videoscan[3]] = -videodequant()[videoscan[3]];
    uint8_t expected[64];
    videoblocksamples(entries, false, expected);
    bool varies = false;
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            EXPECT_EQ(lumaof(out, 16, x, y), expected[y * 8 + x]);
            varies |= expected[y * 8 + x] != expected[0];
        }
    EXPECT_TRUE(varies);
}

// A reference with a distinct luma on every pixel and chroma on every pair.
std::vector<uint32_t> patterned() {
    std::vector<uint32_t> ref(size_t(W / 2) * H);
    for (int y = 0; y < H; y++)
        for (int j = 0; j < W / 2; j++)
            ref[size_t(y * (W / 2) + j)] = uint32_t((2 * j + 3 * y) & 127) << 24 | uint32_t((2 * j + 1 + 3 * y) & 127) << 16 |
                                           uint32_t((j * 5 + y) & 127) << 8 | uint32_t((j * 7 + 2 * y) & 127);
    return ref;
}

TEST(VideoDecoder, PredictionPrefixesAndVectors) {
    const std::vector<uint32_t> ref = patterned();
    // One macroblock of the bottom row fully predicted; the others have prefix '00' (no block
    // predicted, no vector) and DC 0, and decode like key-frame macroblocks.
    struct Case {
        const char* name;
        int32_t mbx, mx, my, d;
    };
    const Case cases[] = {{"x -3", 16, -3, 0, 0}, {"x +5 y -2", 0, 5, -2, 0}, {"y -16 offset 7", 16, 0, -16, 7},
                          {"x -16 offset -5", 16, -16, 0, -5}, {"x +1 offset 16", 0, 1, -1, 16}};
    for (const Case& c : cases) {
        MkVideoBits all;
        for (int mb = 0; mb < 4; mb++) {
            if (mb != 2 + c.mbx / 16) {
                goodmb(all);
                continue;
            }
            MKVID_put(all, 1, 1);
            MKVID_putoffset(all, c.mx);
            MKVID_putoffset(all, c.my);
            for (int b = 0; b < 6; b++) MKVID_putoffset(all, c.d);
        }
        std::vector<uint32_t> out = grey(W, H, 0);
        ASSERT_EQ(decodeframe(all, true, ref, out), 0) << c.name;
        for (int y = 0; y < 16; y++)
            for (int x = 0; x < 16; x++) {
                int32_t want = std::clamp(lumaof(ref, W, c.mbx + x + c.mx, 16 + y + c.my) + c.d, 0, 127);
                ASSERT_EQ(lumaof(out, W, c.mbx + x, 16 + y), want) << c.name << " at " << x << "," << y;
            }
        // Chroma: whole pairs (x >> 1, arithmetic: -3 moves two pairs left), rows 0, 2 ... 14 of
        // the displaced block.
        for (int row = 0; row < 16; row++)
            for (int j = 0; j < 8; j++) {
                uint32_t src = ref[size_t((16 + c.my + (row & ~1)) * (W / 2) + c.mbx / 2 + (c.mx >> 1) + j)];
                uint32_t got = out[size_t((16 + row) * (W / 2) + c.mbx / 2 + j)];
                ASSERT_EQ(int((got >> 8) & 0xFF), std::clamp(int((src >> 8) & 0xFF) + c.d, 0, 127)) << c.name;
                ASSERT_EQ(int(got & 0xFF), std::clamp(int(src & 0xFF) + c.d, 0, 127)) << c.name;
            }
        EXPECT_EQ(out[0], 0x40404040u) << c.name;
    }
}

TEST(VideoDecoder, PartialMaskPredictsOnlyItsBlocks) {
    const std::vector<uint32_t> ref = patterned();
    MkVideoBits all;
    // '01' with bits b5..b0 = 100010: Y1 and Cr predicted at vector (0, 0), offset 0.
    MKVID_put(all, 1, 2);
    MKVID_put(all, 0x22, 6);
    MKVID_putoffset(all, 0);
    MKVID_putoffset(all, 0);
    MKVID_putblock(all, 0, nolevels);  // Y0
    MKVID_putoffset(all, 0);           // Y1
    for (int b = 0; b < 3; b++) MKVID_putblock(all, 0, nolevels);  // Y2, Y3, Cb
    MKVID_putoffset(all, 0);  // Cr
    for (int mb = 0; mb < 3; mb++) goodmb(all);
    std::vector<uint32_t> out = grey(W, H, 0);
    ASSERT_EQ(decodeframe(all, true, ref, out), 0);
    EXPECT_EQ(lumaof(out, W, 0, 0), 64);                  // Y0 coded
    EXPECT_EQ(lumaof(out, W, 9, 3), lumaof(ref, W, 9, 3));  // Y1 copied
    EXPECT_EQ(lumaof(out, W, 9, 12), 64);                 // Y3 coded
    EXPECT_EQ((out[0] >> 8) & 0xFF, 64u);                 // Cb coded
    EXPECT_EQ(out[5] & 0xFF, ref[5] & 0xFF);              // Cr copied
}

TEST(VideoDecoder, BadMacroblocksStopTheFrameInsideItsBuffers) {
    const std::vector<uint32_t> ref = patterned();
    struct Case {
        const char* name;
        void (*write)(MkVideoBits& bits);
    };
    // Each writes one good macroblock, then a bad one.
    const Case cases[] = {
        {"position past 63", [](MkVideoBits& bits) {
             goodmb(bits);
             MKVID_put(bits, 0, 2);
             MKVID_put(bits, 0, 8);
             for (int i = 0; i < 3; i++) {  // runs of 31 three times
                 MKVID_put(bits, VIDEO_ESCAPE, 6);
                 MKVID_put(bits, 1, 10);
                 MKVID_put(bits, 31, 6);
             }
         }},
        {"vector left of the frame", [](MkVideoBits& bits) {
             goodmb(bits);
             MKVID_put(bits, 1, 1);
             MKVID_putoffset(bits, -1);  // macroblock (16, 0) moves fine, so go up instead
             MKVID_putoffset(bits, -1);
         }},
        {"bits past the chunk", [](MkVideoBits& bits) {
             goodmb(bits);               // 62 bits
             MKVID_put(bits, 1, 1);      // all blocks predicted
             MKVID_putoffset(bits, 0);   // x; the stream ends on this word, y and the offsets lie past it
         }},
        {"no such code", [](MkVideoBits& bits) {
             goodmb(bits);
             MKVID_put(bits, 0, 2);
             MKVID_put(bits, 0, 8);
             MKVID_put(bits, 0, 16);  // twelve zero bits start no code
         }},
    };
    for (const Case& c : cases) {
        MkVideoBits bits;
        c.write(bits);
        std::vector<uint32_t> out = grey(W, H, 0x01010101);
        std::vector<uint8_t> stream = MKVID_finish(bits);
        setquantiser(stream.data(), uint32_t(stream.size()), true, 4);
        EXPECT_EQ(decodevideoframe(ref.data(), out.data(), W, H, nullptr, nullptr), -1) << c.name;
        // The first macroblock was decoded; from the bad one on the reference's samples stay.
        EXPECT_EQ(out[0], 0x40404040u) << c.name;
        for (int y = 0; y < H; y++)
            for (int j = (y < 16 ? 8 : 0); j < W / 2; j++)
                ASSERT_EQ(out[size_t(y * (W / 2) + j)], ref[size_t(y * (W / 2) + j)]) << c.name << " row " << y;
    }
}

TEST(VideoDecoder, ColourConversionDithersThePair) {
    // Luma v, chroma cb, cr: R = 2v + 1 + 2 rint(1.402 (cr + 0.5)) ..., left pixel rounded, right truncated.
    struct Case {
        uint32_t word;
        int depth;
    };
    const Case cases[] = {{0x40404040, 16}, {0x7F7F4040, 15}, {0x00000000, 16}, {0x30507010, 16}, {0x30507010, 15},
                          {0x7F001F70, 16}};
    for (const Case& c : cases) {
        int v[2] = {int(c.word >> 24) & 0x7F, int(c.word >> 16) & 0x7F};
        int cb = int((c.word >> 8) & 0x7F) - 64, cr = int(c.word & 0x7F) - 64;
        uint32_t expected = 0;
        for (int i = 0; i < 2; i++) {
            auto clamp = [](double x) { return std::clamp(int(x), 0, 255); };
            int r = clamp(2 * v[i] + 1 + 2 * std::rint(1.402 * (cr + 0.5)));
            int g = clamp(2 * v[i] + 1 + 2 * (std::rint(-0.3441 * (cb + 0.5)) + std::rint(-0.7141 * (cr + 0.5))));
            int b = clamp(2 * v[i] + 1 + 2 * std::rint(1.772 * (cb + 0.5)));
            auto five = [&](int x) { return i == 0 ? std::min((x + 4) >> 3, 31) : x >> 3; };
            auto six = [&](int x) { return i == 0 ? std::min((x + 2) >> 2, 63) : x >> 2; };
            uint32_t pixel = c.depth == 16 ? uint32_t(five(r) << 11 | six(g) << 5 | five(b))
                                           : uint32_t(five(r) << 10 | five(g) << 5 | five(b));
            expected |= pixel << (16 * i);
        }
        EXPECT_EQ(videopixelpair(c.word, c.depth), expected) << std::hex << c.word << " depth " << std::dec << c.depth;
    }
}

class VideoBlit : public PixelTest {};

TEST_F(VideoBlit, CropsAndRefusesOtherDepths) {
    initrow();
    std::vector<uint32_t> frame = patterned();  // 32 x 32
    WindowHeader* small = createwindow(16, 8, 16, 0, false);
    ASSERT_NE(small, nullptr);
    uint8_t* pixels = reinterpret_cast<uint8_t*>(&small->record) + sizeof(WindowFormat);
    std::memset(pixels, 0xAB, size_t(small->rowlength) * small->height);
    EXPECT_EQ(blitvideoframe(small, frame.data(), W, H, 0), 0);
    for (uint32_t y = 0; y < 8; y++)
        for (int j = 0; j < 8; j++) {
            uint32_t pair;
            std::memcpy(&pair, pixels + y * small->rowlength + 4 * size_t(j), 4);
            ASSERT_EQ(pair, videopixelpair(frame[y * (W / 2) + size_t(j)], 16));
        }
    EXPECT_EQ(blitvideoframe(small, frame.data(), W, H, 1), -1);
    WindowHeader* eight = createwindow(16, 8, 8, 0, false);
    ASSERT_NE(eight, nullptr);
    EXPECT_EQ(blitvideoframe(eight, frame.data(), W, H, 0), -2);
    for (WindowHeader* w : {small, eight}) {
        removewindow(w->rows);
        removewindow(w->columns);
        MEM_free(0, w);
    }
    freerowtable();
}

TEST(VideoDecoder, BigEndianValues) {
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    EXPECT_EQ(getbigendian(bytes, 1), 0x12u);
    EXPECT_EQ(getbigendian(bytes, 2), 0x1234u);
    EXPECT_EQ(getbigendian(bytes, 3), 0x123456u);
    EXPECT_EQ(getbigendian(bytes, 4), 0x12345678u);
}

}  // namespace
