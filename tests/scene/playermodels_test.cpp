// The player figures: level choice, builds and scales, jersey painting, part masks, angle and root
// blending, the mesh loader's checks, compaction and re-layout, and the joint query on the builder's
// skeleton and poses; which screen triangles colour no pixel, against the rasterizer.
#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/skeleton.h"
#include "net/net.h"
#include "net/sessionlayer.h"
#include "scene/animsets.h"
#include "scene/playermodels.h"
#include "scene/teamtextures.h"

#include "../fuzz/netfeed.h"

#include "mkdata/animwriter.h"
#include "mkdata/playerartwriter.h"
#include "mkdata/posewriter.h"
#include "platform/rasterizer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

constexpr uint32_t YARD2 = 5898;   // 76.8 squared: one yard, squared, in view units
// The level choice compares squared distances, so rows can be written in yards: 30 yards become
// 900 x 5898 = 5308200.
uint32_t yards2(double yards) { return uint32_t(yards * yards * YARD2); }

class ModelSettings : public ::testing::Test {
protected:
    // The detail setting is global; putting back 3 keeps one test's choice from changing the
    // levels seen by later ones.
    void TearDown() override { setmodeldetaillevel(3); }
};

TEST_F(ModelSettings, LevelChoicePerDetailSetting) {
    // Level 5 is the finest and -1 means not drawn. Sides 0 and 1 are the teams, 2 and 3 the
    // officials. At detail 3 a figure that comes too near vanishes; details 0, 1 and 2 cap the
    // teams at levels 2, 3 and 4 instead and keep them in view. Officials get finer levels than
    // players at the same distance: at 15 yards 4 instead of 3.
    struct Row {
        int32_t detail, side;
        double yards;
        int32_t level;
    } rows[] = {
        {3, 0, 70, 0},  {3, 0, 50, 1},  {3, 0, 30, 2},  {3, 0, 15, 3},  {3, 0, 8, 4},   {3, 0, 4, 5},  {3, 0, 1, -1},
        {0, 0, 70, 0},  {0, 0, 30, 2},  {0, 0, 15, 2},  {0, 0, 1, 2},   {0, 1, 0.1, 2},  // never culled when near
        {1, 0, 5, 3},   {1, 0, 0.5, 3}, {2, 0, 4, 4},   {2, 0, 0.5, 4},
        {3, 2, 70, 2},  {3, 2, 25, 3},  {3, 2, 15, 4},  {3, 2, 5, 5},   {3, 2, 2, -1},  {2, 3, 2.9, -1},  // officials
        {0, 2, 2, 4},   {1, 3, 1, 4},   {0, 2, 40, 2},
    };
    for (const Row& row : rows) {
        setmodeldetaillevel(row.detail);
        EXPECT_EQ(choosemodellevel(row.side, yards2(row.yards)), row.level)
            << "detail " << row.detail << " side " << row.side << " at " << row.yards << " yards";
    }
    // The default table survives every setting.
    setmodeldetaillevel(0);
    // Going down to 0 and back shows that a lower setting does not spoil the limits which setting
    // 3 needs.
    setmodeldetaillevel(3);
    // The limits are squares of view units at 76.8 a yard: 0x240000 is 1536 squared, or 20 yards,
    // and 0x90000 below is 768 squared, or 10 yards.
    EXPECT_EQ(modelleveltable(0)[2], 0x240000u);
    EXPECT_EQ(modelleveltable(2)[4], 0x90000u);
}

TEST(ModelLook, BuildAndScaleByPositionHeightAndWeight) {
    // The position picks build 0, 1 or 2 for the teams, and a flag of 0x40 on it makes no
    // difference. Team ids 179 and 189 override the position with builds 3 and 4. Officials get
    // build 0 whatever their team id and position say.
    struct Row {
        int32_t side;
        uint16_t teamid;
        uint8_t position;
        int32_t build;
    } builds[] = {
        {0, 4, 3, 0},   {0, 4, 17, 0},  {1, 4, 22, 0},  {0, 4, 0x40 | 3, 0}, {0, 4, 5, 2}, {1, 4, 12, 2},
        {0, 4, 13, 1},  {0, 4, 0, 1},   {1, 4, 23, 1},  {0, 179, 5, 3},  {1, 189, 3, 4},  {2, 4, 5, 0}, {3, 181, 12, 0},
    };
    for (const Row& row : builds)
        EXPECT_EQ(modelbuildfor(row.side, row.teamid, row.position), row.build) << row.side << " " << row.teamid << " " << int(row.position);
    // Scales are whole numbers that grow evenly with height: each step of six, from 66 to 72 to
    // 78, adds 43.
    struct Size {
        int32_t height, scale;
    } sizes[] = {{74, 535}, {72, 520}, {78, 563}, {66, 477}};
    for (const Size& s : sizes) EXPECT_EQ(modelscalefor(s.height), s.scale) << s.height;
    // The weight scale is 16.16 fixed point with 55 as the neutral value and 128 for each unit
    // away from it. It is not held at 1.0 for light players: 40 gives 65536 - 1920 = 63616.
    EXPECT_EQ(modelaxisscalefor(55), 0x10000);
    EXPECT_EQ(modelaxisscalefor(75), 0x10000 + 20 * 128);
    EXPECT_EQ(modelaxisscalefor(40), 0x10000 - 15 * 128);
}

TEST(ModelLook, PartMaskFollowsTheHighlightAndTheHidingCode) {
    // A set bit draws its part. Highlight 0 chooses set a and highlight 1 set b. Normally
    // everything is drawn except the set not chosen; with the hiding code only the chosen set is
    // left. Without a variant record there is no set to choose, so the mask is all ones, or 0 when
    // hidden.
    struct Row {
        uint64_t a, b;
        bool variant;
        int32_t highlight;
        bool hidden;
        uint64_t mask;
    } rows[] = {
        {0x6, 0x8, true, 0, false, ~uint64_t{0x8}},      // helmet on: the bare head hidden
        {0x6, 0x8, true, 1, false, ~uint64_t{0x6}},      // helmet off
        {0x6, 0x8, false, 1, false, ~uint64_t{0}},       // no variant record
        {0x6, 0x8, true, 0, true, 0x6},                  // the hiding code: only what the variant adds
        {0x6, 0x8, true, 1, true, 0x8},
        {0x6, 0x8, false, 0, true, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(modelpartmask(row.a, row.b, row.variant, row.highlight, row.hidden), row.mask)
            << row.highlight << " " << row.hidden << " " << row.variant;
}

TEST(ModelPose, AnglesBlendTheShorterWayAndRootsInteger) {
    // A turn is 4096 and so is full weight. From 4000 to 100 the shorter way is +196, across zero;
    // half of it gives 4098, which wraps to 2. From 3000 to 1000 the way is -2000, and a quarter
    // of that gives 2500.
    struct Row {
        int32_t a, b, w, angle;
    } rows[] = {
        {4000, 100, 2048, 2}, {100, 4000, 2048, 2}, {0, 1024, 2048, 512}, {0, 2048, 4096, 2048},
        {3000, 1000, 1024, 2500}, {10, 20, 0, 10}, {10, 20, 4096, 20}, {4095, 1, 2048, 0},
    };
    for (const Row& row : rows) EXPECT_EQ(blendangle(row.a, row.b, row.w), row.angle) << row.a << " " << row.b << " " << row.w;
    EXPECT_EQ(blendroot(100, 300, 2048), 200);
    // Roots are plain distances and do not wrap: a quarter of the way from -100 to 100 is -50.
    EXPECT_EQ(blendroot(-100, 100, 1024), -50);
    EXPECT_EQ(blendroot(7, 7, 3000), 7);
    EXPECT_EQ(blendroot(0, 3, 2048), 1);   // ((3 x 2048) >> 12)
}

// ---- painting ----

// Glyph d of a synthetic set: all fill, with one edge pixel in the first row at column d, so that a
// pixel check tells which digit was painted where.
std::vector<uint8_t> digitglyphs(uint32_t w, uint32_t h, uint32_t count) {
    // In a glyph 1 stands for fill and 2 for edge.
    std::vector<uint8_t> out(size_t(w) * h * count, 1);
    // The remainder keeps the mark inside the first row when there are more digits than columns.
    // Digits that lie w apart get the same mark, so the pixel check cannot tell those two from
    // each other.
    for (uint32_t d = 0; d < count; ++d) out[size_t(d) * w * h + (d % w)] = 2;
    return out;
}

// The cloth has two palette entries for each shading level, hence the doubling. The number colours
// below have one entry per level, so there the level is added as it is.
constexpr uint8_t BODY = PAL_JERSEY + 2 * 3;   // shading level 3
constexpr uint8_t FILL = 3 + PAL_NUMBERFILL, EDGE = 3 + PAL_NUMBEREDGE;

struct Painted {
    std::vector<uint8_t> image;   // 8192 bytes and a guard after them
    // The paint buffer starts as plain cloth, and the 256 bytes after it hold 0xEE, which shows
    // any write past its end.
    Painted() : image(PAINTBUFFER + 256, 0xEE) { std::memset(image.data(), BODY, PAINTBUFFER); }
    uint8_t at(int x, int y) const { return image[size_t(y) * OWNTEX_W + size_t(x)]; }
    // Whether digit d of a set of w-wide glyphs sits with its top left at (x, y).
    bool digit(uint32_t d, int x, int y, uint32_t w) const { return at(x + int(d % w), y) == EDGE && at(x + int((d + 1) % w), y) == FILL; }
};

TEST(JerseyPaint, NumbersAsPlacedForOneAndTwoDigits) {
    const std::vector<uint8_t> large = digitglyphs(GLYPH_LARGEW, GLYPH_LARGEH, 10), small = digitglyphs(GLYPH_SMALLW, GLYPH_SMALLH, 10);
    // No letter sheet is supplied, since this test passes no name.
    const GlyphSets glyphs{large.data(), small.data(), nullptr};
    // The number is cut to its last two digits before they are counted, so 105 becomes a single 5,
    // not 05. A single digit goes between the two places, at 54 instead of 39 and 68. Zero is the
    // exception to the single digit and is painted as 00.
    struct Row {
        uint32_t number;
        int large[2][2];   // digit, x (-1 none) at row 27
        int small[2][2];   // digit, x at row 52
    } rows[] = {
        {0, {{0, 39}, {0, 68}}, {{0, 5}, {0, 13}}},
        {7, {{7, 54}, {-1, 0}}, {{7, 9}, {-1, 0}}},
        {23, {{2, 39}, {3, 68}}, {{2, 5}, {3, 13}}},
        {88, {{8, 39}, {8, 68}}, {{8, 5}, {8, 13}}},
        {123, {{2, 39}, {3, 68}}, {{2, 5}, {3, 13}}},   // past 99: the last two digits
        {105, {{5, 54}, {-1, 0}}, {{5, 9}, {-1, 0}}},
    };
    for (const Row& row : rows) {
        Painted p;
        paintjersey(p.image.data(), glyphs, row.number, nullptr);
        for (int k = 0; k < 2; ++k) {
            if (row.large[k][0] >= 0) {
                EXPECT_TRUE(p.digit(uint32_t(row.large[k][0]), row.large[k][1], 27, GLYPH_LARGEW)) << row.number << " large " << k;
            }
            if (row.small[k][0] >= 0) {
                EXPECT_TRUE(p.digit(uint32_t(row.small[k][0]), row.small[k][1], 52, GLYPH_SMALLW)) << row.number << " small " << k;
            }
        }
        // One digit leaves the two-digit places untouched.
        if (row.large[1][0] < 0) {
            // Column 39 in row 27 and column 5 in row 52 are where a tens digit would begin, so
            // cloth there shows that no leading zero was painted.
            EXPECT_EQ(p.at(39, 27), BODY) << row.number;
            EXPECT_EQ(p.at(5, 52), BODY) << row.number;
        }
        EXPECT_EQ(p.image[PAINTBUFFER], 0xEE);
    }
}

TEST(JerseyPaint, GlyphShadingFollowsTheClothUnderIt) {
    const uint8_t glyph[4] = {1, 2, 1, 2};
    // Cloth from 64 to 79 has two entries a level, so the level is (old - 64) / 2, the fill 1 +
    // level and the edge 9 + level: 70 is level 3 and gives 4 and 12. A pixel outside that range,
    // on either side, is painted as level 7, with 8 and 16.
    struct Row {
        uint8_t old, fill, edge;
    } rows[] = {
        {64, 1, 9}, {65, 1, 9}, {70, 4, 12}, {79, 8, 16}, {63, 8, 16}, {80, 8, 16}, {0, 8, 16}, {200, 8, 16},
    };
    for (const Row& row : rows) {
        uint8_t image[4] = {row.old, row.old, 0, 0};
        // The image is 2 by 2 but the glyph only one row high, so the second row must keep its
        // zeros.
        paintglyph(image, 2, 2, 0, 0, glyph, 2, 1);
        EXPECT_EQ(image[0], row.fill) << int(row.old);
        EXPECT_EQ(image[1], row.edge) << int(row.old);
        EXPECT_EQ(image[2], 0);
    }
    // Clipping: a glyph hanging off any edge writes only inside.
    uint8_t small[9] = {};
    const uint8_t block[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // At (2, 2) only the glyph's first pixel falls inside the image, and at (-2, -2) below only
    // its last. The cloth value 0 lies outside the jersey range, which makes both of them 8.
    paintglyph(small, 3, 3, 2, 2, block, 3, 3);
    paintglyph(small, 3, 3, -2, -2, block, 3, 3);
    const uint8_t want[9] = {8, 0, 0, 0, 0, 0, 0, 0, 8};
    EXPECT_EQ(0, std::memcmp(small, want, 9));
}

TEST(JerseyPaint, NameCentredClippedAndUnknownCharactersSkipped) {
    std::vector<uint8_t> letters(size_t(GLYPH_LETTERS) * GLYPH_LETTERW * GLYPH_LETTERH, 1);
    // With no digit sheets the number 7 leaves no mark, and what is painted comes from the name
    // alone.
    const GlyphSets glyphs{nullptr, nullptr, letters.data()};
    {
        Painted p;
        paintjersey(p.image.data(), glyphs, 7, "ab");
        // Each character takes 8 columns, and the name is centred in a field 96 wide that begins
        // at column 18. The lower case letters find their glyphs as well.
        const int start = (96 - 16) / 2 + 18;   // 58
        EXPECT_EQ(p.at(start, 9), FILL);
        EXPECT_EQ(p.at(start - 1, 9), BODY);
        EXPECT_EQ(p.at(start + 8 + 5, 18), FILL);
        EXPECT_EQ(p.at(start + 16, 9), BODY);
    }
    {
        Painted p;
        paintjersey(p.image.data(), glyphs, 7, "A#B");   // '#' lies outside the sheet: a gap of 8
        // The unknown character still counts towards the width: three characters take 24 columns
        // and start at 54, the gap is at 62 and the B at 70.
        const int start = (96 - 24) / 2 + 18;
        EXPECT_EQ(p.at(start + 8, 9), BODY);
        EXPECT_EQ(p.at(start + 16, 9), FILL);
    }
    {
        Painted p;   // a very long name runs off the right edge and writes nothing past the image
        // 26 letters need 208 columns, so the name starts at (96 - 208) / 2 + 18 = -38. The sixth
        // letter then begins at column 2, and the twenty-first, at 122, is the last to begin
        // inside the image.
        paintjersey(p.image.data(), glyphs, 7, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
        for (size_t i = PAINTBUFFER; i < p.image.size(); ++i) ASSERT_EQ(p.image[i], 0xEE) << i;
        EXPECT_EQ(p.at(127, 9), FILL);
        EXPECT_EQ(p.at(2, 10), FILL);   // the start lies left of the image: clipped there
        EXPECT_EQ(p.at(0, 10), BODY);
    }
}

TEST(JerseyPaint, OfficialsCarryASmallNumberOnTheBack) {
    const std::vector<uint8_t> small = digitglyphs(GLYPH_SMALLW, GLYPH_SMALLH, 10);
    const GlyphSets glyphs{nullptr, small.data(), nullptr};
    // A single digit goes to column 29, midway between the two-digit places 25 and 33, and 0 is
    // again painted as 00.
    struct Row {
        uint32_t number;
        int digits[2][2];
    } rows[] = {{0, {{0, 25}, {0, 33}}}, {7, {{7, 29}, {-1, 0}}}, {42, {{4, 25}, {2, 33}}}};
    for (const Row& row : rows) {
        std::vector<uint8_t> image(PAINTBUFFER, BODY);
        paintofficial(image.data(), glyphs, row.number);
        for (const auto& d : row.digits) {
            if (d[0] < 0) continue;
            // Row 89 is the first row of the digits, where digit d has its edge pixel at column d
            // % GLYPH_SMALLW.
            EXPECT_EQ(image[89 * OFFICIALTEX_W + size_t(d[1] + d[0] % int(GLYPH_SMALLW))], EDGE) << row.number;
        }
    }
}

// ---- the mesh loader ----

class MeshEntries : public ::testing::Test {
protected:
    void SetUp() override {
        // Memory is started anew for each test, so blocks that one test leaves behind cannot reach
        // the next.
        static const MemStartup startup = {0, 64u << 20, 2048, 8};
        MEM_init(&startup);
    }
    void TearDown() override { MEM_shutdown(); }
};
using MeshLoader = MeshEntries;

TEST_F(MeshLoader, CompactionMergesRunsDropsRepeatsAndFixesGroupSpans) {
    // Both 8000 and 8192 come out as bend 8192, so the second is a repeat; once it is gone, runs
    // 0-9 and 10-14 touch and become one of 15. The run from 15 touches that one too but stays
    // separate, because a group command lies between them. The disabled command disappears.
    const SkinCommand in[] = {
        {SKIN_SELECT, 0, 0},   {SKIN_BEND, 0, 8000},       {SKIN_TRANSFORM, 10, 0}, {SKIN_TRANSFORM, 5, 10},
        {SKIN_BEND, 0, 8192},  {SKIN_DISABLED, 3, 99},     {SKIN_GROUP, 0, 3},      {SKIN_TRANSFORM, 3, 15},
        {SKIN_BEND, 0, 16000}, {SKIN_TRANSFORM, 4, 18},    {SKIN_SELECT, 1, 0},     {SKIN_BEND, 0, 16384},
        {SKIN_TRANSFORM, 2, 22}, {SKIN_BEND, 0, 30000},    {SKIN_END, 0, 0},
    };
    // The second 16384 is no repeat, because it follows a new SKIN_SELECT and each joint needs its
    // own bend. The last bend, 30000, goes because no run follows it.
    const SkinCommand want[] = {
        {SKIN_SELECT, 0, 0},   {SKIN_BEND, 0, 8192},  {SKIN_TRANSFORM, 15, 0}, {SKIN_GROUP, 0, 3}, {SKIN_TRANSFORM, 3, 15},
        {SKIN_BEND, 0, 16384}, {SKIN_TRANSFORM, 4, 18}, {SKIN_SELECT, 1, 0},   {SKIN_BEND, 0, 16384}, {SKIN_TRANSFORM, 2, 22},
        {SKIN_END, 0, 0},
    };
    SkinCommand out[std::size(in)];
    // The result is the number of commands written, here 11 of 15, so a buffer of the input's size
    // is enough.
    const uint32_t n = compactskincommands(in, uint32_t(std::size(in)), out);
    ASSERT_EQ(n, std::size(want));
    for (uint32_t i = 0; i < n; ++i) {
        EXPECT_EQ(out[i].code, want[i].code) << i;
        EXPECT_EQ(out[i].count, want[i].count) << i;
        EXPECT_EQ(out[i].value, want[i].value) << i;
    }
}

TEST_F(MeshLoader, RelayoutStartsEveryRunOnTheGranularity) {
    // The last two runs share vertex 9. A vertex can have only one new place, so runs that overlap
    // have to be moved together as one.
    SkinCommand commands[] = {{SKIN_SELECT, 0, 0}, {SKIN_TRANSFORM, 3, 0}, {SKIN_TRANSFORM, 5, 3}, {SKIN_SELECT, 1, 0},
                              {SKIN_TRANSFORM, 2, 8}, {SKIN_TRANSFORM, 2, 9}, {SKIN_END, 0, 0}};
    uint32_t map[11];
    // With a granularity of 4, run 0-2 stays at 0, run 3-7 goes to 4-8, and the union 8-10 starts
    // at the next multiple, 12.
    const uint32_t count = relayoutskin(commands, uint32_t(std::size(commands)), 11, 4, map);
    // Runs 0-2, 3-7 and the union 8-10 of the last two (the earlier of them disabled).
    EXPECT_EQ(commands[1].value, 0);
    EXPECT_EQ(commands[2].value, 4);
    EXPECT_EQ(commands[4].code, SKIN_DISABLED);
    EXPECT_EQ(commands[5].code, SKIN_TRANSFORM);
    EXPECT_EQ(commands[5].value, 12);
    EXPECT_EQ(commands[5].count, 3);
    const uint32_t wantmap[11] = {0, 1, 2, 4, 5, 6, 7, 8, 12, 13, 14};
    for (int v = 0; v < 11; ++v) EXPECT_EQ(map[v], wantmap[v]) << v;
    // The new count is one past the last place used, 14 + 1, gaps included; it is not rounded up
    // to 16.
    EXPECT_EQ(count, 15u);
}


TEST_F(MeshEntries, TheBuildersMeshesLoadAndRelayTheSameTriangles) {
    for (int build = 0; build <= 3; ++build)
        for (int level = 0; level <= 5; ++level) {
            // The same entry is loaded twice, with granularity 1, which leaves no gaps, and with
            // 4. Vertex numbers may differ between the two, so positions are compared through the
            // triangles' corners, which must agree one by one.
            const std::vector<uint8_t> entry = MKART_mesh(build, level);
            ModelMesh plain{}, laid{};
            ASSERT_TRUE(loadmeshentry(&plain, entry.data(), uint32_t(entry.size()), 1)) << build << " " << level;
            ASSERT_TRUE(loadmeshentry(&laid, entry.data(), uint32_t(entry.size()), 4));
            EXPECT_GE(laid.vertices, plain.vertices);
            ASSERT_EQ(laid.trianglecount, plain.trianglecount);
            for (uint32_t t = 0; t < plain.trianglecount; ++t)
                for (int k = 0; k < 3; ++k)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(plain.positions.data[3 * plain.triangles[t].v[k] + c], laid.positions.data[3 * laid.triangles[t].v[k] + c]);
            for (uint32_t c = 0; c < laid.commandcount; ++c)
                if ((laid.commands[c].code & 0xF0) == SKIN_TRANSFORM) {
                    // The low four bits of the code are masked off above, so every kind of
                    // transform command is held to the granularity.
                    EXPECT_EQ(laid.commands[c].value % 4, 0);
                }
            EXPECT_GT(plain.shadowcount, 0u);
            // Build 3 is the one without a variant record.
            EXPECT_EQ(plain.variantcount, build == 3 ? 0u : 1u);
            freemeshrecord(&plain);
            freemeshrecord(&laid);
        }
    // Level 5 is the finest, level 0 the coarsest.
    ModelMesh fine{}, coarse{};
    const std::vector<uint8_t> a = MKART_mesh(1, 5), b = MKART_mesh(1, 0);
    ASSERT_TRUE(loadmeshentry(&fine, a.data(), uint32_t(a.size()), 1));
    ASSERT_TRUE(loadmeshentry(&coarse, b.data(), uint32_t(b.size()), 1));
    EXPECT_GT(fine.trianglecount, 900u);
    EXPECT_LT(coarse.trianglecount, 200u);
    freemeshrecord(&fine);
    freemeshrecord(&coarse);
}

// The game draws only the shadow faces turned to the light, which cover a closed body's whole shadow:
// every shadow edge must be met once the other way round (by position: a tube's seam repeats its
// first corner under another texture coordinate).
TEST_F(MeshEntries, EveryShadowIsAClosedSurface) {
    for (int build = 0; build <= 3; ++build)
        for (int level = 0; level <= 5; ++level) {
            const std::vector<uint8_t> entry = MKART_mesh(build, level);
            ModelMesh mesh{};
            ASSERT_TRUE(loadmeshentry(&mesh, entry.data(), uint32_t(entry.size()), 1)) << build << " " << level;
            // A shadow corner leads through shadowmap to a vertex, and its position is rounded to
            // 1/64 unit. Seam corners with different numbers but the same position thus share a
            // key, and whole numbers give the map a dependable order.
            auto key = [&](uint16_t corner) {
                const float* p = mesh.positions.data + 3 * mesh.shadowmap[corner];
                return std::array<long, 3>{std::lround(p[0] * 64), std::lround(p[1] * 64), std::lround(p[2] * 64)};
            };
            std::map<std::pair<std::array<long, 3>, std::array<long, 3>>, int> edges;
            for (uint32_t t = 0; t < mesh.shadowcount; ++t) {
                const uint16_t* tri = mesh.shadowtriangles + 3 * t;
                for (int k = 0; k < 3; ++k) {
                    const auto a = key(tri[k]), b = key(tri[(k + 1) % 3]);
                    // Corners at one position form no edge.
                    if (a == b) continue;
                    // An edge counts +1 in its own direction and -1 in the other, so two
                    // neighbouring faces that run along it in opposite directions cancel to 0. Two
                    // faces running the same way leave 2 and -2, which shows a flipped face as
                    // well as a hole.
                    ++edges[{a, b}];
                    --edges[{b, a}];
                }
            }
            int open = 0;
            // An unmatched edge is counted twice here, once for each direction, so only zero is a
            // meaningful result.
            for (const auto& [edge, count] : edges) open += count != 0;
            EXPECT_EQ(open, 0) << "build " << build << " level " << level;
            freemeshrecord(&mesh);
        }
}

// Reads the low byte first. The top byte is made unsigned before the shift, as a value of 0x80 or
// more would otherwise run into the sign bit of int.
uint32_t rd32(const std::vector<uint8_t>& d, uint32_t at) { return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | uint32_t(d[at + 3]) << 24; }
void wr32(std::vector<uint8_t>& d, uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[at + i] = uint8_t(v >> (8 * i));
}

TEST_F(MeshEntries, BadEntriesAreRefusedWhole) {
    const std::vector<uint8_t> good = MKART_mesh(1, 2);
    const uint32_t vertices = rd32(good, MESH_VERTEXCOUNT), commands = rd32(good, MESH_COMMANDS);
    // Each row breaks one rule of an otherwise good entry. Valid indices end at v - 1, so v is the
    // smallest bad one. A command is four bytes: the code, the count or joint, and a 16-bit value
    // with its low byte first; joints run from 0 to 26.
    struct Row {
        const char* what;
        // A plain function pointer takes only lambdas without captures, so the vertex count and
        // the offset of the commands are passed in.
        void (*spoil)(std::vector<uint8_t>& d, uint32_t vertices, uint32_t commands);
    } rows[] = {
        {"triangle index", [](std::vector<uint8_t>& d, uint32_t v, uint32_t) { wr32(d, rd32(d, MESH_TRIS) + 4, v); }},
        {"shadow index", [](std::vector<uint8_t>& d, uint32_t v, uint32_t) { wr32(d, rd32(d, MESH_SHADOWS) + 8, v + 7); }},
        {"run past the vertices", [](std::vector<uint8_t>& d, uint32_t v, uint32_t c) {
             // Finds the first run and moves its start to the last vertex, so that a run of two or
             // more passes the end. The loop has no end of its own and relies on the good entry
             // holding a run.
             for (uint32_t at = c;; at += 4)
                 if ((d[at] & 0xF0) == SKIN_TRANSFORM) { d[at + 2] = uint8_t(v - 1); d[at + 3] = uint8_t((v - 1) >> 8); break; }
         }},
        {"joint 27", [](std::vector<uint8_t>& d, uint32_t, uint32_t c) { d[c + 1] = 27; }},
        {"joint past the joint count", [](std::vector<uint8_t>& d, uint32_t, uint32_t c) { wr32(d, MESH_JOINTCOUNT, 1); (void)c; }},
        {"group past the triangles", [](std::vector<uint8_t>& d, uint32_t, uint32_t) { wr32(d, rd32(d, MESH_GROUPS) + 12, rd32(d, MESH_TRICOUNT) + 1); }},
        {"negative group start", [](std::vector<uint8_t>& d, uint32_t, uint32_t) { wr32(d, rd32(d, MESH_GROUPS) + 8, 0xFFFFFFFF); }},
        {"no end command", [](std::vector<uint8_t>& d, uint32_t, uint32_t c) {
             // Fills everything from the commands to the end of the entry with harmless selects,
             // so no byte further on can be taken for the end command.
             for (uint32_t at = c; at + 4 <= d.size(); at += 4) { d[at] = SKIN_SELECT; d[at + 1] = 0; d[at + 2] = d[at + 3] = 0; }
         }},
        {"variants past the entry", [](std::vector<uint8_t>& d, uint32_t, uint32_t) { wr32(d, MESH_VARIANTS, uint32_t(d.size()) - 4); }},
        {"positions past the entry", [](std::vector<uint8_t>& d, uint32_t, uint32_t) { wr32(d, MESH_POSITIONS, uint32_t(d.size())); }},
        {"huge triangle count", [](std::vector<uint8_t>& d, uint32_t, uint32_t) { wr32(d, MESH_TRICOUNT, 0x10000000); }},
        {"offset inside the header", [](std::vector<uint8_t>& d, uint32_t, uint32_t) { wr32(d, MESH_NORMALS, 8); }},
    };
    for (const Row& row : rows) {
        std::vector<uint8_t> bad = good;
        row.spoil(bad, vertices, commands);
        ModelMesh mesh{};
        // The check and the loader are both asked, so the loader cannot accept what the check
        // refuses.
        EXPECT_FALSE(checkmodelmesh(bad.data(), uint32_t(bad.size()))) << row.what;
        EXPECT_FALSE(loadmeshentry(&mesh, bad.data(), uint32_t(bad.size()), 1)) << row.what;
        // A refused load must leave the record empty, since nobody frees it afterwards.
        EXPECT_EQ(mesh.data, nullptr) << row.what;
    }
    // Sizes shorter than the header, 0 among them, have to be refused before any header field is
    // read.
    for (uint32_t size = 0; size < MESH_HEADER; size += 7) EXPECT_FALSE(checkmodelmesh(good.data(), size));
}

// ---- the joint query on the builder's skeleton ----

const ObjTypeTable& modeltypes() {
    // OBJ_init is given the table's address, so the table is static and outlives every test; only
    // row 7, the player model, is filled in.
    static ObjTypeTable table = [] {
        ObjTypeTable t{};
        t.objectpoolsize = 8;
        t.listpoolsize = 2;
        t.rows[7] = {4, PLAYERMODEL_DATASIZE, createmodel, freemodel, nullptr, nullptr};
        return t;
    }();
    return table;
}

class JointQuery : public ::testing::Test {
protected:
    // The order matters: the object systems need memory, and the object needs both its list and
    // the animation slots before it can be created.
    void SetUp() override {
        static const MemStartup startup = {0, 64u << 20, 2048, 8};
        MEM_init(&startup);
        OBJ_init(&modeltypes());
        list = OBJ_newlist(0, 0, nullptr);
        ASSERT_TRUE(ANIMST_initslots(4, 0, nullptr, nullptr));
        const uint16_t lengths[2] = {63, 14};
        ANIMST_settables(2, lengths);
        object = OBJ_create(list, 7, nullptr);
        ASSERT_NE(object, nullptr);
    }
    void TearDown() override {
        // Taken down in the reverse order of SetUp, with the memory last, because the other
        // systems still hold blocks from it.
        ANIMST_freeslots();
        OBJ_shutdown();
        MEM_shutdown();
    }
    // A file of one script over the given frames (the builder's tree unless told otherwise).
    uint32_t install(const std::vector<std::vector<uint8_t>>& frames, std::vector<uint8_t> tree = MKPOSE_tree()) {
        MkAnimFile file{};
        file.eventtable = 0;
        file.posecount = uint16_t(frames.size());
        std::vector<uint16_t> words;
        // The script shows every frame once, in order, and then ends.
        for (uint16_t i = 0; i < frames.size(); ++i) words.push_back(i);
        words.push_back(ANIMST_command(ANIMOP_END));
        file.scripts = {{32, 0, words}};
        file.transitions = {{0, {}, {{0, 0}}}};
        file.frames = frames;
        file.tree = std::move(tree);
        std::vector<uint8_t> bytes = MKANIM_build(file);
        // The bytes are copied into engine memory because the animation system keeps using the
        // buffer after this function returns; it is not freed here.
        auto* buffer = static_cast<uint8_t*>(MEM_alloc(0, uint32_t(bytes.size())));
        std::memcpy(buffer, bytes.data(), bytes.size());
        const uint32_t slot = ANIMST_adopt(1, buffer, uint32_t(bytes.size()));
        // Comes after the adoption, so that the object starts on the new file.
        ANIMST_reset(object);
        return slot;
    }
    ObjList* list = nullptr;
    ObjRecord* object = nullptr;
};

TEST_F(JointQuery, CarryPointOnlyWithACarryRecord) {
    std::vector<uint8_t> bare = MKPOSE_frame(POSE_STAND, 0, 1, false, -1);
    // The same pose without its carry record.
    std::vector<uint8_t> nocarry(bare.begin() + 8, bare.end());
    // The frame begins with two bytes and then the eight-byte carry record. Cutting eight bytes
    // above leaves the record's last two in front; two zeros go in before them and the next line
    // removes them. In effect the first ten bytes become two zeros.
    nocarry.insert(nocarry.begin(), {0, 0});
    nocarry.erase(nocarry.begin() + 2, nocarry.begin() + 4);
    ASSERT_EQ(nocarry.size(), SKEL_FRAMEFIXED);
    install({nocarry});
    object->pos[0] = 0x123456;
    int32_t position[3], orientation[3];
    // A frame without the record gives 0 and the model's own position, which was set to a
    // recognisable value above.
    EXPECT_EQ(findjoint(object, JOINT_CARRY, position, orientation, true), 0);
    EXPECT_EQ(position[0], 0x123456);
    // Another joint of the same frame is still found, so the 0 above is due to the missing record
    // and not to a bad frame.
    EXPECT_EQ(findjoint(object, JOINT_RHAND, position, orientation, true), 1);
    // Ids outside the skeleton give the model's position.
    for (int32_t joint : {-3, -1, 27, 1000}) {
        // Position already holds the expected value from an earlier call; 7 makes sure that this
        // call really writes it.
        position[0] = 7;
        EXPECT_EQ(findjoint(object, joint, position, orientation, true), 0) << joint;
        EXPECT_EQ(position[0], 0x123456) << joint;
    }
}

TEST_F(JointQuery, FeetHeadAndHandWhereAStandingPlayerHasThem) {
    install({MKPOSE_frame(POSE_STAND, 0, 1, false, -1)});
    // 55 is the neutral weight, so the figure is not widened and the ranges below depend on the
    // height of 74 alone.
    setmodelbuild(object, 74, 55);
    int32_t at[3];
    // Positions have 0x100000 units to the yard.
    const double yard = 0x100000;
    struct Row {
        int32_t joint;
        double low, high;   // height in yards
    } rows[] = {{JOINT_FOOTA, 0.0, 0.15}, {JOINT_FOOTB, 0.0, 0.15}, {JOINT_HEAD, 1.6, 1.95}, {JOINT_CROWN, 1.75, 2.1},
                {JOINT_CARRY, 1.05, 1.6}, {JOINT_PELVIS, 0.95, 1.15}};
    for (const Row& row : rows) {
        ASSERT_EQ(findjoint(object, row.joint, at, nullptr, true), 1) << row.joint;
        EXPECT_GE(at[2] / yard, row.low) << row.joint;
        EXPECT_LE(at[2] / yard, row.high) << row.joint;
    }
    // Facing +y (heading 0) the ball is ahead of the body; turned to +x it is ahead there.
    findjoint(object, JOINT_CARRY, at, nullptr, true);
    // 0x20000 is an eighth of a yard, enough to tell ahead from merely centred.
    EXPECT_GT(at[1], 0x20000);
    // 1024 is a quarter of the 4096 turn and takes the facing from +y to +x.
    ANIMST_of(object)->heading = 1024;
    findjoint(object, JOINT_CARRY, at, nullptr, true);
    EXPECT_GT(at[0], 0x20000);
    // The feet stand either side of the body.
    int32_t a[3], b[3];
    // Back to heading 0 first: only then do the feet stand apart along x, the axis compared below.
    ANIMST_of(object)->heading = 0;
    findjoint(object, JOINT_FOOTA, a, nullptr, true);
    findjoint(object, JOINT_FOOTB, b, nullptr, true);
    EXPECT_GT(std::abs(a[0] - b[0]), 0x30000);
}

TEST_F(JointQuery, TheReleaseFrameHoldsTheBallHighAndAhead) {
    std::vector<std::vector<uint8_t>> frames;
    for (uint32_t i = 0; i < 7; ++i) frames.push_back(MKPOSE_frame(POSE_THROW, 4, 7, false, 4));
    install({MKPOSE_frame(POSE_THROW, 4, 7, false, 4)});
    setmodelbuild(object, 74, 55);
    int32_t at[3];
    ASSERT_EQ(findjoint(object, JOINT_CARRY, at, nullptr, true), 1);
    // 0x10000 is a sixteenth of a yard, so 37 means a little over 2.3 yards up.
    EXPECT_NEAR(at[2] / double(0x10000), 37.0, 1.5);     // sixteenths of a yard up
    EXPECT_NEAR(at[1] / double(0x100000), 1.0, 0.15);    // about a yard ahead
}

TEST_F(JointQuery, LockstepRootsComeInStepsOf64) {
    std::vector<uint8_t> a = MKPOSE_frame(POSE_RUN, 1, 8, true, -1);
    install({a, MKPOSE_frame(POSE_RUN, 2, 8, true, -1)});
    int32_t plain[3], net[3];
    // The same pose is read twice and only the flag differs.
    getposeroot(object, false, plain);
    getposeroot(object, true, net);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(net[i] % 64, 0) << i;
    // The plain root must not be a multiple of 64 already, or the check above would pass without
    // any rounding.
    EXPECT_NE(plain[1] % 64, 0);
}

TEST_F(JointQuery, ABadTreeGivesNoFigureAndABadFrameTheRestPose) {
    std::vector<uint8_t> tree = MKPOSE_tree();
    // The tree has two bytes in front and sixteen per joint, so this is the first byte of joint 3,
    // its level.
    tree[2 + 16 * 3] = 9;   // joint 3 jumps several levels down
    install({MKPOSE_frame(POSE_STAND, 0, 1, false, -1)}, tree);
    int32_t at[3];
    object->pos[2] = 0x777;
    // With no usable skeleton the query answers as for an unknown joint: 0, and the model's own
    // position.
    EXPECT_EQ(findjoint(object, JOINT_HEAD, at, nullptr, true), 0);
    EXPECT_EQ(at[2], 0x777);
}

// ---- root motion through the figure's transform ----

// The scene's services install the figure's transform: a script's point is in the figure's model
// space (x to its left, y up, z ahead, x 4096 units) and lands along its facing; in a lockstep game
// of differing builds the figure is not moved.
class RootMotion : public JointQuery {
protected:
    void SetUp() override {
        JointQuery::SetUp();
        // Runs after the base set-up, so that the object and the animation slots are in place when
        // the transform is installed.
        initsceneservices();
    }
    void TearDown() override {
        // The transform is taken out before the slots go, and so that the plain joint tests do not
        // inherit it.
        ANIMST_setattach(nullptr);
        JointQuery::TearDown();
    }
    // Plays a script that starts with a root motion by the model-space point (x, y, z), facing heading.
    const AnimState* move(uint16_t heading, uint32_t scale, int8_t x, int8_t y, int8_t z) {
        MkAnimFile file{};
        file.posecount = 1;
        // Script 0 only stands. Script 1 packs the point into two words, x in the command and y
        // and z in the high and low byte of the next, then shows frame 0. The casts to uint8_t
        // keep a negative value in its own byte: -8 becomes 0xF8 without its sign bits spilling
        // into the neighbour.
        file.scripts = {{32, 0, {0, ANIMST_command(ANIMOP_END)}},
                        {32, 0, {ANIMST_command(ANIMOP_ROOTMOTION, uint8_t(x)), uint16_t(uint8_t(y) << 8 | uint8_t(z)), 0,
                                 ANIMST_command(ANIMOP_END)}}};
        file.transitions = {{0, {}, {{0, 0}}}};
        file.frames = {MKPOSE_frame(POSE_STAND, 0, 1, false, -1)};
        file.tree = MKPOSE_tree();
        std::vector<uint8_t> bytes = MKANIM_build(file);
        auto* buffer = static_cast<uint8_t*>(MEM_alloc(0, uint32_t(bytes.size())));
        std::memcpy(buffer, bytes.data(), bytes.size());
        // Rows call this repeatedly with the same file number, so the file of the row before has
        // to go first.
        ANIMST_unload(1);
        const uint32_t slot = ANIMST_adopt(1, buffer, uint32_t(bytes.size()));
        ANIMST_reset(object);
        // Heading and scale are set after the reset, which could otherwise undo them, and before
        // the script starts, because the target is worked out from them.
        ANIMST_of(object)->heading = heading;
        std::memcpy(static_cast<uint8_t*>(object->data) + PLAYERMODEL_SCALEOFFSET, &scale, 4);
        EXPECT_EQ(ANIMST_apply(object, slot, 1, 1), 1);
        return ANIMST_of(object);
    }
};

TEST_F(RootMotion, AModelSpacePointLandsAlongTheFacing) {
    // Scale 256 is normal size. In the last row the figure faces -x at half size: 16 ahead becomes
    // -8 in x, 8 to its right becomes +4 in y, and 4 up becomes 2.
    struct Row {
        uint16_t heading;
        uint32_t scale;
        int8_t x, y, z;
        int16_t target[3];
    } rows[] = {
        {0, 256, 0, 0, 16, {0, 16, 0}},       // ahead, facing +y
        {0, 256, 8, 0, 0, {-8, 0, 0}},        // to the figure's left
        {0, 256, 0, 12, 0, {0, 0, 12}},       // up
        {1024, 256, 0, 0, 16, {16, 0, 0}},    // ahead, facing +x
        {1024, 256, 8, 0, 0, {0, 8, 0}},
        {2048, 512, 0, 0, 16, {0, -32, 0}},   // facing -y, twice the size
        {3072, 128, -8, 4, 16, {-8, 4, 2}},   // facing -x, half the size
    };
    // The targets below do not contain this position, which shows that they are relative to the
    // figure.
    object->pos[0] = 0x123000;
    object->pos[1] = -0x45000;
    for (const Row& row : rows) {
        const AnimState* state = move(row.heading, row.scale, row.x, row.y, row.z);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(state->target[i], row.target[i]) << "heading " << row.heading << " axis " << i << " point "
                                                        << int(row.x) << "," << int(row.y) << "," << int(row.z);
        EXPECT_TRUE(state->flags & ANIMSTF_ROOTMOTION);
    }
}

TEST_F(RootMotion, AcrossDifferingBuildsTheFigureStaysWhereItIs) {
    NET_init();
    NET_testsession(SESS_create(netfeed::create(), true), 4, true);
    // Makes sure that the session really is in the state under test; without it a target of 0
    // would prove nothing.
    ASSERT_EQ(NET_isstate(6), 1);
    object->pos[1] = 0x70000;
    const AnimState* state = move(0, 256, 8, 4, 16);
    // The point (8, 4, 16) would move the figure in a local game, so zeros on all three axes come
    // from the session.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(state->target[i], 0) << i;
    // The target alone is not enough: the position must also hold when the script runs on.
    ANIMST_advance(object, 64);
    EXPECT_EQ(object->pos[1], 0x70000);
    NET_shutdown();
}

// ---- triangles that colour no pixel (not sent) ----

bool misses(float ax, float ay, float bx, float by, float cx, float cy) {
    const float a[3] = {ax, ay, 1}, b[3] = {bx, by, 1}, c[3] = {cx, cy, 1};
    return trianglemissespixels(a, b, c);
}

TEST(MissedPixels, BoxesBetweenPixelCentresAndThoseReachingOne) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    // Pixel centres lie at n + 0.5. A corner 0.04 from a centre still counts as reaching it
    // because of the rasterizer's snap, while 0.07 is far enough away. True means the triangle is
    // not sent, so false is the answer wherever there is doubt, as for NaN and huge coordinates.
    struct Row {
        float v[6];
        bool misses;
    } rows[] = {
        {{10.6f, 3.0f, 11.4f, 9.0f, 11.0f, 20.0f}, true},      // a tall sliver between the centres 10.5 and 11.5
        {{3.0f, 20.58f, 60.0f, 20.9f, 30.0f, 21.42f}, true},   // a wide one between the rows 20.5 and 21.5
        {{10.6f, 3.0f, 11.6f, 9.0f, 11.0f, 20.0f}, false},     // reaches the centre 11.5
        {{10.0f, 10.0f, 12.0f, 10.0f, 10.0f, 12.0f}, false},   // holds (10.5, 10.5)
        {{10.45f, 3.0f, 10.46f, 9.0f, 10.455f, 20.0f}, false}, // within the snap of the centre 10.5
        {{10.54f, 3.0f, 10.55f, 9.0f, 10.545f, 20.0f}, false},
        {{10.57f, 3.0f, 10.58f, 9.0f, 11.42f, 20.0f}, true},   // a snap past both centres
        {{-0.4f, 5.0f, 0.4f, 5.0f, 0.0f, 30.0f}, true},        // about x = 0, negative corners
        {{-0.6f, 5.0f, -0.4f, 5.0f, -0.5f, 30.0f}, false},     // about the centre -0.5
        {{NaN, 5.0f, 0.2f, 5.0f, 0.3f, 30.0f}, false},         // left to the rasterizer
        {{0.1f, 5.0f, 0.2f, NaN, 0.3f, 30.0f}, false},
        {{2e9f, 5.0f, 2e9f, 6.0f, 2e9f, 30.0f}, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(misses(r.v[0], r.v[1], r.v[2], r.v[3], r.v[4], r.v[5]), r.misses)
            << r.v[0] << "," << r.v[1] << " " << r.v[2] << "," << r.v[3] << " " << r.v[4] << "," << r.v[5];
        // The corners' order and the winding do not matter.
        EXPECT_EQ(misses(r.v[4], r.v[5], r.v[2], r.v[3], r.v[0], r.v[1]), r.misses) << r.v[0] << "," << r.v[1] << " reversed";
        EXPECT_EQ(misses(r.v[2], r.v[3], r.v[4], r.v[5], r.v[0], r.v[1]), r.misses) << r.v[0] << "," << r.v[1] << " turned";
    }
}

// Runs the same test against real drawing, with the rasterizer set up by RastTest.
class MissedPixelsDrawn : public RastTest {};

TEST_F(MissedPixelsDrawn, ATriangleSaidToMissDrawsNothingAndEveryDrawnOneIsKept) {
    // Small triangles of any float corners (slivers among them), both windings: the rasterizer
    // draws no pixel of one the test calls empty; and the test is not blind (both kinds occur).
    vertexcolour();
    std::mt19937 rng(23);
    // Corners stay roughly between 18 and 42, so every triangle lies inside the region read back
    // below, which spans 8 to 55 on both axes.
    std::uniform_real_distribution<float> at(20.0f, 40.0f), step(-1.2f, 1.2f), thin(-0.15f, 0.15f);
    int missed = 0, drawn = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const float x = at(rng), y = at(rng);
        float v[3][2] = {{x, y}, {x + step(rng), y + step(rng)}, {x + step(rng), y + step(rng)}};
        if (trial % 3 == 0) v[2][0] = v[1][0] + thin(rng);   // nearly vertical slivers
        if (trial % 3 == 1) v[2][1] = v[0][1] + thin(rng);   // nearly horizontal ones
        // An offset of 0.03 is less than the snap. Trials divisible by 8 put the corner just below
        // the centre, the other multiples of 4 just above it.
        if (trial % 4 == 0) v[1][0] = std::floor(v[1][0]) + 0.5f + (trial % 8 ? 0.03f : -0.03f);   // corners within a snap of a centre
        // Cleared for every trial, or white pixels of an earlier triangle would count for this
        // one.
        RAST_clear(0, 0, 0xFFFF);
        draw({rastvert(v[0][0], v[0][1], 0xFFFFFFFF), rastvert(v[1][0], v[1][1], 0xFFFFFFFF), rastvert(v[2][0], v[2][1], 0xFFFFFFFF)});
        std::vector<uint16_t> region(48 * 48);
        RAST_readregion(RAST_BUFFER_BACK, 8, 8, 48, 48, 48 * 2, region.data());
        const bool any = std::count(region.begin(), region.end(), uint16_t(0xFFFF)) > 0;
        const bool miss = misses(v[0][0], v[0][1], v[1][0], v[1][1], v[2][0], v[2][1]);
        // The check goes one way only. A triangle that is neither missed nor drawn is allowed: its
        // box can reach a pixel centre that the triangle itself does not cover, and sending it
        // costs time but changes no picture.
        if (miss) {
            ++missed;
            EXPECT_FALSE(any) << "trial " << trial << ": (" << v[0][0] << "," << v[0][1] << ") (" << v[1][0] << "," << v[1][1]
                              << ") (" << v[2][0] << "," << v[2][1] << ")";
        }
        drawn += any;
    }
    // Both kinds must be common among the 600 trials; a test that always said false would
    // otherwise pass.
    EXPECT_GT(missed, 100);
    EXPECT_GT(drawn, 100);
}

}  // namespace
