/*
 * Builds draw commands byte by byte, hands them to the dispatcher and compares the vertices and
 * render states that reach a recording back end with tables of expected corners. Each case goes
 * through run(), which clears the log, dispatches one command and flushes the queue, because the
 * log receives nothing before the flush. Render states belong to the queue and outlast a run,
 * while the log does not; the test of ignored commands relies on this. The expected values are
 * written with small helpers that apply the half-pixel shift and the colour conversion, so the
 * tables can stay in command coordinates.
 */
#include "render/drawcommands.h"

#include "recordingbackend.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <vector>

namespace {

using recording::log;

// One expected vertex. It has no w of its own, because expectcorners() wants w to be equal to q.
struct Corner {
    float x, y, q;
    uint32_t colour;
    float u, v;
};

std::vector<Corner> triangle(Corner a, Corner b, Corner c) { return {a, b, c}; }
// The queue draws a quad as (0, 1, 2) and (3, 0, 2).
std::vector<Corner> quad(Corner a, Corner b, Corner c, Corner d) { return {a, b, c, d, a, c}; }

constexpr int32_t Z2 = 0x20000;  // depth 2.0: q = 0.5
constexpr uint32_t WHITE = 0xFFFFFFFF;

// The states a command has to leave behind. Filter and address are compared only for textured
// commands.
struct State {
    uint32_t texture, colourop, filter, address;
};
constexpr State UNTEXTURED = {0xFFFFFFFF, 0, 0, 1};
// Page 7 is the number the textured rows write right after the command's head.
constexpr State TEXTURED7 = {7, 1, 0, 1};

// make builds the command when its row is run. The number at the start of what is the command
// type.
struct Row {
    const char* what;
    std::function<CommandBytes()> make;
    std::vector<Corner> expect;
    State state;
};

// Four points at the corners of the rectangle (10, 20)-(50, 60) at depth 2.
CommandBytes& fourpoints(CommandBytes& c) { return c.point(10, 20, Z2).point(50, 20, Z2).point(50, 60, Z2).point(10, 60, Z2); }
// The texture covers 40 texels over 40 pixels, one to one, so a wrong corner shows as a whole step
// of 40. Unlike the plain points, each corner carries its texel position before the depth.
CommandBytes& fourtex(CommandBytes& c) {
    return c.texpoint(10, 20, 0, 0, Z2).texpoint(50, 20, 40, 0, Z2).texpoint(50, 60, 40, 40, Z2).texpoint(10, 60, 0, 40, Z2);
}
// Command coordinates (pixel centres at whole numbers) become window coordinates half a pixel on.
Corner at(float x, float y, uint32_t colour, float u = 0, float v = 0, float q = 0.5f) {
    // at(1, 2) stands for the window position (1.5, 2.5). Only x and y are moved; u and v are
    // compared as given, because not every type shifts them. The default q of 0.5 goes with depth
    // Z2.
    return {x + 0.5f, y + 0.5f, q, colour, u, v};
}

// All bytes differ, so a swapped channel or corner can't go unnoticed. C0, 0x11223344, becomes
// 0x44112233 through argb().
const uint32_t C0 = 0x11223344, C1 = 0x55667788, C2 = 0x99AABBCC, C3 = 0xDDEEFF01;
// 0xRRGGBBAA as written becomes 0xAARRGGBB; an RGB colour takes alpha 0xFF.
constexpr uint32_t argb(uint32_t rgba) { return rgba << 24 | rgba >> 8; }
// The written alpha byte is dropped: C0 gives 0xFF112233.
constexpr uint32_t rgb(uint32_t rgba) { return 0xFF000000 | rgba >> 8; }

// Commands 4, 6, 7, 17 and 19 move their texels by half a texel, while 20 and 23 take them as
// written. Types 10 and 14 hold the same bytes but give the last two colours to opposite corners.
// For a mirrored type 23 the far edge goes to the other side of the anchor, and its texel with it:
// 100 - 16 = 84 and 32 - 16 = 16.
const std::vector<Row> rows = {
    {"2 flat triangle", [] { return CommandBytes(2).point(1, 2, Z2).point(3, 4, Z2).point(5, 6, Z2).colour(C0); },
     triangle(at(1, 2, argb(C0)), at(3, 4, argb(C0)), at(5, 6, argb(C0))), UNTEXTURED},
    {"3 shaded triangle",
     [] { return CommandBytes(3).point(1, 2, Z2).point(3, 4, Z2).point(5, 6, Z2).colour(C0).colour(C1).colour(C2); },
     triangle(at(1, 2, argb(C0)), at(3, 4, argb(C1)), at(5, 6, argb(C2))), UNTEXTURED},
    {"4 textured triangle, centred",
     [] { return CommandBytes(4).put16(7).put16(0xBEEF).texpoint(1, 2, 3, 4, Z2).texpoint(5, 6, 7, 8, Z2).texpoint(9, 10, 11, 12, Z2); },
     triangle(at(1, 2, WHITE, 3.5f, 4.5f), at(5, 6, WHITE, 7.5f, 8.5f), at(9, 10, WHITE, 11.5f, 12.5f)), TEXTURED7},
    {"4 bilinear and clamped",
     [] { return CommandBytes(4, 0x11000).put16(7).put16(0).texpoint(1, 2, 3, 4, Z2).texpoint(5, 6, 7, 8, Z2).texpoint(9, 10, 11, 12, Z2); },
     triangle(at(1, 2, WHITE, 3.5f, 4.5f), at(5, 6, WHITE, 7.5f, 8.5f), at(9, 10, WHITE, 11.5f, 12.5f)), {7, 1, 1, 2}},
    {"6 dark textured triangle",
     [] { return CommandBytes(6).put16(7).put16(0).texpoint(1, 2, 3, 4, Z2).texpoint(5, 6, 7, 8, Z2).texpoint(9, 10, 11, 12, Z2); },
     triangle(at(1, 2, 0, 3.5f, 4.5f), at(5, 6, 0, 7.5f, 8.5f), at(9, 10, 0, 11.5f, 12.5f)), TEXTURED7},
    {"7 shaded textured triangle",
     [] {
         // Types 7 and 20 have a single halfword, the page, before their points, where types 4, 6,
         // 17 and 19 have two. A second one here would shift every field after it.
         return CommandBytes(7).put16(7).texpoint(1, 2, 3, 4, Z2).texpoint(5, 6, 7, 8, Z2).texpoint(9, 10, 11, 12, Z2)
             .colour(C0).colour(C1).colour(C2);
     },
     triangle(at(1, 2, argb(C0), 3.5f, 4.5f), at(5, 6, argb(C1), 7.5f, 8.5f), at(9, 10, argb(C2), 11.5f, 12.5f)), TEXTURED7},
    {"9 flat quad", [] { CommandBytes c(9); return fourpoints(c).colour(C0); },
     quad(at(10, 20, argb(C0)), at(50, 20, argb(C0)), at(50, 60, argb(C0)), at(10, 60, argb(C0))), UNTEXTURED},
    {"13 as 9", [] { CommandBytes c(13); return fourpoints(c).colour(C1); },
     quad(at(10, 20, argb(C1)), at(50, 20, argb(C1)), at(50, 60, argb(C1)), at(10, 60, argb(C1))), UNTEXTURED},
    {"10 third colour to the fourth point", [] { CommandBytes c(10); return fourpoints(c).colour(C0).colour(C1).colour(C2).colour(C3); },
     quad(at(10, 20, argb(C0)), at(50, 20, argb(C1)), at(50, 60, argb(C3)), at(10, 60, argb(C2))), UNTEXTURED},
    {"11 rows, RGB", [] { CommandBytes c(11); return fourpoints(c).colour(C0).colour(C1); },
     quad(at(10, 20, rgb(C0)), at(50, 20, rgb(C0)), at(50, 60, rgb(C1)), at(10, 60, rgb(C1))), UNTEXTURED},
    {"12 columns, RGB", [] { CommandBytes c(12); return fourpoints(c).colour(C0).colour(C1); },
     quad(at(10, 20, rgb(C0)), at(50, 20, rgb(C1)), at(50, 60, rgb(C1)), at(10, 60, rgb(C0))), UNTEXTURED},
    {"15 rows with alpha", [] { CommandBytes c(15); return fourpoints(c).colour(C0).colour(C1); },
     quad(at(10, 20, argb(C0)), at(50, 20, argb(C0)), at(50, 60, argb(C1)), at(10, 60, argb(C1))), UNTEXTURED},
    {"16 columns with alpha", [] { CommandBytes c(16); return fourpoints(c).colour(C0).colour(C1); },
     quad(at(10, 20, argb(C0)), at(50, 20, argb(C1)), at(50, 60, argb(C1)), at(10, 60, argb(C0))), UNTEXTURED},
    {"14 colours in point order", [] { CommandBytes c(14); return fourpoints(c).colour(C0).colour(C1).colour(C2).colour(C3); },
     quad(at(10, 20, argb(C0)), at(50, 20, argb(C1)), at(50, 60, argb(C2)), at(10, 60, argb(C3))), UNTEXTURED},
    {"17 textured quad, centred", [] { CommandBytes c(17); c.put16(7).put16(0); return fourtex(c); },
     quad(at(10, 20, WHITE, 0.5f, 0.5f), at(50, 20, WHITE, 40.5f, 0.5f), at(50, 60, WHITE, 40.5f, 40.5f),
          at(10, 60, WHITE, 0.5f, 40.5f)),
     TEXTURED7},
    {"19 dark quad, no skip", [] { CommandBytes c(19, 0x4000); c.put16(7).put16(0); return fourtex(c); },
     quad(at(10, 20, 0, 0.5f, 0.5f), at(50, 20, 0, 40.5f, 0.5f), at(50, 60, 0, 40.5f, 40.5f), at(10, 60, 0, 0.5f, 40.5f)),
     TEXTURED7},
    {"20 shaded textured quad, not centred",
     [] { CommandBytes c(20); c.put16(7); return fourtex(c).colour(C0).colour(C1).colour(C2).colour(C3); },
     quad(at(10, 20, argb(C0), 0, 0), at(50, 20, argb(C1), 40, 0), at(50, 60, argb(C2), 40, 40), at(10, 60, argb(C3), 0, 40)),
     TEXTURED7},
    {"23 sprite",
     [] { return CommandBytes(23).put16(7).put16(0).put32(100 << 16).put32(50 << 16).put16(32).put16(8).put32(Z2).put32(16).put32(8); },
     quad(at(100, 50, WHITE, 32, 8), at(116, 50, WHITE, 48, 8), at(116, 58, WHITE, 48, 16), at(100, 58, WHITE, 32, 16)), TEXTURED7},
    {"23 sprite mirrored across",
     [] { return CommandBytes(23, 0x100).put16(7).put16(0).put32(100 << 16).put32(50 << 16).put16(32).put16(8).put32(Z2).put32(16).put32(8); },
     quad(at(100, 50, WHITE, 32, 8), at(84, 50, WHITE, 16, 8), at(84, 58, WHITE, 16, 16), at(100, 58, WHITE, 32, 16)), TEXTURED7},
    {"23 sprite mirrored down",
     [] { return CommandBytes(23, 0x200).put16(7).put16(0).put32(100 << 16).put32(50 << 16).put16(32).put16(8).put32(Z2).put32(16).put32(8); },
     quad(at(100, 50, WHITE, 32, 8), at(116, 50, WHITE, 48, 8), at(116, 42, WHITE, 48, 0), at(100, 42, WHITE, 32, 0)), TEXTURED7},
};

// The scaled sprite: offset (2, 1) at scale 2.0 (512) moves the corner by (4, 2); width 8 covers 16.
CommandBytes scaledsprite(uint32_t flags, int32_t offx, int32_t scale) {
    // Position is 16.16 fixed point, but width, height and the offsets are whole pixels. The
    // scales count 256 as 1.0, so 512 doubles. The offset down is always 1 and both scales are the
    // same.
    return CommandBytes(24, flags).put16(7).put16(0).put32(100 << 16).put32(50 << 16).put16(32).put16(8).put32(Z2).put32(8).put32(4)
        .put32(0).put32(uint32_t(offx)).put32(1).put32(0).put32(uint32_t(scale)).put32(uint32_t(scale)).put32(0);
}

// Adds to the recording fixture the one way in which every test here sends a command.
class DrawCommands : public RecordingTest {
protected:
    // Holds the bytes of the command being run. It is a member so that they stay in place after
    // place() returns, through dispatch and flush. Each run uses it again.
    std::vector<uint8_t> store;
    std::vector<RenderVertex> run(const CommandBytes& bytes) {
        // Without this the vertices of earlier runs would be returned along with the new ones.
        log = {};
        dispatchcommand(bytes.place(store));
        flushbuffers();
        return recording::vertices();
    }
};

// Takes the corners in drawing order. The size is asserted first, so that the loop never reads
// past the vertices received. Floats are compared with the small tolerance of EXPECT_FLOAT_EQ.
void expectcorners(const std::vector<RenderVertex>& got, const std::vector<Corner>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << what << " vertex " << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << what << " vertex " << i;
        EXPECT_FLOAT_EQ(got[i].q, want[i].q) << what << " vertex " << i;
        EXPECT_FLOAT_EQ(got[i].w, want[i].q) << what << " vertex " << i;
        EXPECT_EQ(got[i].colour, want[i].colour) << what << " vertex " << i;
        EXPECT_FLOAT_EQ(got[i].u, want[i].u) << what << " vertex " << i;
        EXPECT_FLOAT_EQ(got[i].v, want[i].v) << what << " vertex " << i;
    }
}

// Runs the whole table on one queue, so a row starts with the states the row before it left
// behind. A command that forgets to set its own texture or colour operation shows up when textured
// and untextured rows meet.
TEST_F(DrawCommands, EveryTypeMakesItsCornersAndStates) {
    for (const Row& row : rows) {
        std::vector<RenderVertex> got = run(row.make());
        expectcorners(got, row.expect, row.what);
        // back() on an empty list is undefined, so a command that drew nothing has to stop the
        // test here.
        ASSERT_FALSE(log.batches.empty()) << row.what;
        const uint32_t* states = log.batches.back().states;
        EXPECT_EQ(states[RS_TEXTURE], row.state.texture) << row.what;
        EXPECT_EQ(states[RS_COLOUROP], row.state.colourop) << row.what;
        // An untextured command need not touch filter and address, which may still be those of an
        // earlier row.
        if (row.state.texture != 0xFFFFFFFF) {
            EXPECT_EQ(states[RS_FILTER], row.state.filter) << row.what;
            EXPECT_EQ(states[RS_ADDRESSU], row.state.address) << row.what;
            EXPECT_EQ(states[RS_ADDRESSV], row.state.address) << row.what;
        }
    }
}

// The corner (100, 50) moves by the doubled offset to (104, 52), and 8 x 4 doubled reaches on to
// (120, 60). Mirroring swaps the texture's ends inside this same rectangle, unlike type 23, which
// moves to the other side of its anchor.
TEST_F(DrawCommands, ScaledSpriteScalesInsetsAndMirrors) {
    constexpr float IN = 0.0019140625f;
    // The texture runs from the centre of the first texel to that of the last, widened by IN at
    // each end. For 8 texels from 32 that is 32.5 to 39.5, and for 4 from 8 it is 8.5 to 11.5.
    const float l = 32.5f - IN, r = 39.5f + IN, t = 8.5f - IN, b = 11.5f + IN;
    struct {
        const char* what;
        uint32_t flags;
        std::vector<Corner> expect;
    } cases[] = {
        {"plain", 0, quad(at(104, 52, WHITE, l, t), at(120, 52, WHITE, r, t), at(120, 60, WHITE, r, b), at(104, 60, WHITE, l, b))},
        {"across", 0x100, quad(at(120, 52, WHITE, l, t), at(104, 52, WHITE, r, t), at(104, 60, WHITE, r, b), at(120, 60, WHITE, l, b))},
        {"down", 0x200, quad(at(104, 60, WHITE, l, t), at(120, 60, WHITE, r, t), at(120, 52, WHITE, r, b), at(104, 52, WHITE, l, b))},
    };
    for (const auto& c : cases) expectcorners(run(scaledsprite(c.flags, 2, 512)), c.expect, c.what);
    // An offset whose 16.16 sum passes 32 bits still lands where it should.
    std::vector<RenderVertex> far = run(scaledsprite(0, 100000, 256));
    ASSERT_EQ(far.size(), 6u);
    // 100 + 100000 is 100100, which in 16.16 is about 6.5 thousand million and so needs more than
    // 32 bits. At scale 256 the width stays 8, which puts the next corner at 100108.5.
    EXPECT_FLOAT_EQ(far[0].x, 100100.5f);
    EXPECT_FLOAT_EQ(far[1].x, 100108.5f);
    // Scales and sizes at their limits stay defined (the fuzzer's case: width x scale x 256 passes 64 bits).
    CommandBytes huge = CommandBytes(24).put16(7).put16(0).put32(0).put32(0).put16(0).put16(0).put32(Z2).put32(0x80000000u)
                            .put32(0x7FFFFFFF).put32(0).put32(0x80000000u).put32(0x7FFFFFFF).put32(0).put32(0x7FFFFFFF)
                            .put32(0x80000000u).put32(0);
    // Only the number of vertices is checked, because no particular position is promised for such
    // values.
    EXPECT_EQ(run(huge).size(), 6u);
}

// Type 0 keeps the alpha of its two colours, while the outlines of types 1 and 8 are forced to
// full alpha. The triangle's last line closes the shape from the third colour back to the first.
TEST_F(DrawCommands, LinesAreOnePrimitiveEachWithTheirEndColours) {
    struct {
        const char* what;
        CommandBytes bytes;
        // The two end colours of each line, in drawing order.
        std::vector<std::pair<uint32_t, uint32_t>> lines;
    } cases[] = {
        {"0 line", CommandBytes(0).point(1, 1, Z2).point(100, 1, Z2).colour(C0).colour(C1), {{argb(C0), argb(C1)}}},
        {"1 triangle outline", CommandBytes(1).point(1, 1, Z2).point(100, 1, Z2).point(50, 80, Z2).colour(C0).colour(C1).colour(C2),
         {{rgb(C0), rgb(C1)}, {rgb(C1), rgb(C2)}, {rgb(C2), rgb(C0)}}},
        {"8 quad outline", [] { CommandBytes c(8); return fourpoints(c).colour(C3); }(),
         {{rgb(C3), rgb(C3)}, {rgb(C3), rgb(C3)}, {rgb(C3), rgb(C3)}, {rgb(C3), rgb(C3)}}},
    };
    for (const auto& c : cases) {
        std::vector<RenderVertex> got = run(c.bytes);
        // Each line is widened by the queue into a quad: two triangles of its two end colours.
        ASSERT_EQ(got.size(), 6 * c.lines.size()) << c.what;
        for (size_t line = 0; line < c.lines.size(); line++) {
            // Sets are compared because the order of the widened quad's corners doesn't matter
            // here, only that both end colours occur and no third one does. When both ends share a
            // colour, each set has one element.
            std::set<uint32_t> colours, want = {c.lines[line].first, c.lines[line].second};
            for (size_t i = 0; i < 6; i++) colours.insert(got[6 * line + i].colour);
            EXPECT_EQ(colours, want) << c.what << " line " << line;
        }
        EXPECT_EQ(log.batches.back().states[RS_TEXTURE], 0xFFFFFFFFu) << c.what;
    }
}

TEST_F(DrawCommands, IgnoredTypesSkipsAndShortListsDrawNothingMore) {
    // Neither value is one that the commands below would set, so any change to the states is seen.
    setrenderstate(RS_TEXTURE, 1234);
    setrenderstate(RS_COLOUROP, 5);
    // Flag 0x4000 makes type 17 skip itself before it touches a state. Type 19 draws in spite of
    // the same flag, as the table above shows.
    CommandBytes skipped(17, 0x4000);
    skipped.put16(7).put16(0);
    fourtex(skipped);
    EXPECT_TRUE(run(skipped).empty());
    EXPECT_EQ(getrenderstate(RS_TEXTURE), 1234u) << "a skipped type 17 sets no state";
    EXPECT_EQ(getrenderstate(RS_COLOUROP), 5u);
    // The four points are valid data, so it is the type alone that keeps these from drawing. The
    // texture state must still be the one set at the start.
    for (uint8_t type : {5, 18, 21, 22, 25, 26, 27, 28, 31, 200, 255}) {
        CommandBytes none(type);
        fourpoints(none);
        EXPECT_TRUE(run(none).empty()) << int(type);
        EXPECT_EQ(getrenderstate(RS_TEXTURE), 1234u) << int(type);
    }
    // Lists: one element fits in the command, so a larger count still draws only that one.
    for (int16_t count : {int16_t(-3), int16_t(0), int16_t(1), int16_t(5), int16_t(32767)}) {
        // The count comes first in type 29, but in type 30 it follows the page. A count of 0 or
        // below draws nothing, and 32767 stops at the end of the command's own bytes, after one
        // triangle.
        CommandBytes list(29);
        list.put16(uint16_t(count)).point(1, 2, Z2).point(3, 4, Z2).point(5, 6, Z2).colour(C0).colour(C1).colour(C2);
        EXPECT_EQ(run(list).size(), count > 0 ? 3u : 0u) << count;
        CommandBytes texlist(30);
        texlist.put16(7).put16(uint16_t(count)).texpoint(1, 2, 3, 4, Z2).texpoint(5, 6, 7, 8, Z2).texpoint(9, 10, 11, 12, Z2)
            .colour(C0).colour(C1).colour(C2);
        std::vector<RenderVertex> got = run(texlist);
        ASSERT_EQ(got.size(), count > 0 ? 3u : 0u) << count;
        // Each list element carries its points first and then its colours, and its texels are
        // centred as in type 7.
        if (count > 0) expectcorners(got, triangle(at(1, 2, argb(C0), 3.5f, 4.5f), at(5, 6, argb(C1), 7.5f, 8.5f),
                                                   at(9, 10, argb(C2), 11.5f, 12.5f)), "30");
    }
}

// A depth of 0 or below is taken as the smallest positive depth instead of dividing by zero.
TEST_F(DrawCommands, DepthZeroOrBelowIsTheNearestDepth) {
    // The smallest positive depth is 1, which is 1/65536 in 16.16, and its reciprocal is the 65536
    // expected for all four values.
    for (int32_t z : {0, -1, -0x10000, 1}) {
        std::vector<RenderVertex> got = run(CommandBytes(2).point(1, 2, z).point(3, 4, z).point(5, 6, z).colour(C0));
        ASSERT_EQ(got.size(), 3u);
        EXPECT_FLOAT_EQ(got[0].q, 65536.0f) << z;
    }
    // Ordinary depths for comparison, with a different one at each corner: 0x10000 is 1.0 and
    // gives q = 1, 0x40000 is 4.0 and gives 0.25. So q is worked out for each vertex and not once
    // for the command.
    std::vector<RenderVertex> far = run(CommandBytes(2).point(1, 2, 0x10000).point(3, 4, 0x40000).point(5, 6, Z2).colour(C0));
    EXPECT_FLOAT_EQ(far[0].q, 1.0f);
    EXPECT_FLOAT_EQ(far[1].q, 0.25f);
}

}  // namespace
