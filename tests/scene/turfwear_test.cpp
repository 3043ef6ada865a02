// Turf wear: the area tables by surface, the kind draws on stream 0, the mark limit, kinds whose
// image is bad, the kind image checks, and marks that do not depend on drawing.
#include "scene/turfwear.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include <vector>

#include "scene/scene_fixture.h"

namespace {

// Positions come in two scales here: addfieldwear is given fixed-point units, while WEAR_findarea
// is given whole sixteenths of a yard. Five yards is thus 5 * YARD = 0x500000 for the first and 5
// * 16 = 80 for the second.
constexpr int32_t SIXTEENTH = 1 << 16;   // field units of a sixteenth of a yard
constexpr int32_t YARD = 16 * SIXTEENTH;

TEST(WearAreas, PointsFindTheirAreaAndTheDrawItsKind)
{
    int32_t count = 0;
    const WearArea* grass = weartable(WEARTABLE_GRASS, &count);
    ASSERT_EQ(count, 5);
    struct Case {
        WearTable table;
        int32_t x, y;   // yards
        int32_t area;
    };
    // An area of -1 means the point lies in no area of that table. The same point can differ by
    // table: 5,5 yards is area 3 on grass, while turf gives area 0 from the centre out to 24,59.
    const Case cases[] = {
        {WEARTABLE_GRASS, 0, 0, 0},     {WEARTABLE_GRASS, 5, 2, 0},    {WEARTABLE_GRASS, 4, 4, 0},
        {WEARTABLE_GRASS, 5, 5, 3},     {WEARTABLE_GRASS, 0, 30, 1},   {WEARTABLE_GRASS, 9, -44, 2},
        {WEARTABLE_GRASS, 15, 10, 3},   {WEARTABLE_GRASS, 22, 10, 4},  {WEARTABLE_GRASS, 0, 58, 4},
        {WEARTABLE_GRASS, 26, 0, -1},   {WEARTABLE_GRASS, 0, 61, -1},  {WEARTABLE_WET, 0, 52, 4},
        {WEARTABLE_TURF, 0, 0, 0},      {WEARTABLE_TURF, 24, 59, 0},   {WEARTABLE_TURF, 26, 0, -1},
    };
    for (const Case& c : cases) {
        int32_t n = 0;
        const WearArea* t = weartable(c.table, &n);
        EXPECT_EQ(WEAR_findarea(t, n, c.x * 16, c.y * 16), c.area) << c.table << " " << c.x << "," << c.y;
    }
    // The first pair whose threshold is above the draw gives the kind.
    struct Pick {
        int area;
        int32_t r;
        uint8_t kind;
    };
    // The pairs on each side of a threshold pin it down. In grass area 3 a draw of 101 gives kind
    // 0; 102 is no longer below the first threshold, so the next pair gives kind 1 up to 126; from
    // 127 no pair is left and the result is WEAR_NOKIND.
    const Pick picks[] = {{0, 0, WEAR_NOKIND}, {0, 254, WEAR_NOKIND}, {1, 126, 1},   {1, 127, WEAR_NOKIND},
                          {3, 101, 0},         {3, 102, 1},          {3, 126, 1},   {3, 127, WEAR_NOKIND},
                          {4, 101, 0},         {4, 102, WEAR_NOKIND}};
    for (const Pick& p : picks) EXPECT_EQ(WEAR_pickkind(grass[p.area], p.r), p.kind) << p.area << " " << p.r;
    const WearArea* wet = weartable(WEARTABLE_WET, &count);
    EXPECT_EQ(WEAR_pickkind(wet[3], 150), 3);
    const WearArea* turf = weartable(WEARTABLE_TURF, &count);
    // Turf has an area, so a point on it is found, but no draw from 0 to 254 may yield a kind.
    for (int32_t r = 0; r < 255; r++) EXPECT_EQ(WEAR_pickkind(turf[0], r), WEAR_NOKIND);
}

TEST(WearImages, HeaderPixelsAndPaletteMustFitTheEntry)
{
    // Builds an entry of exactly total bytes: width and height as little-endian words at 4 and 6,
    // the bit depth at 8, pixels from 10. The size is given apart from the header so that a case
    // can be one byte short.
    auto image = [](uint32_t w, uint32_t h, uint8_t bits, size_t total) {
        std::vector<uint8_t> out(total, 0);
        if (total >= 10) {
            out[4] = uint8_t(w);
            out[5] = uint8_t(w >> 8);
            out[6] = uint8_t(h);
            out[7] = uint8_t(h >> 8);
            out[8] = bits;
        }
        return out;
    };
    struct Case {
        std::vector<uint8_t> bytes;
        bool good;
        uint32_t palette;
    };
    // Each bad case isolates one reason. The 24-bit image needs only 10 + 48 of its 100 bytes, so
    // its depth alone rules it out; the zero-width one has room for a 512-byte palette. 0xFFFF x
    // 0xFFFF at 16 bits needs about 8.6 billion bytes, more than 32 bits can count.
    const Case cases[] = {
        // 3 x 2 at 4 bits: 2 bytes a row, 4 pixel bytes, the palette at 14 (even), 16 colours.
        {image(3, 2, 4, 14 + 32), true, 14},
        {image(3, 2, 4, 14 + 31), false, 0},
        // 3 x 3 at 8 bits: 9 pixel bytes end at 19, the palette at the next even offset 20.
        {image(3, 3, 8, 20 + 512), true, 20},
        {image(3, 3, 8, 20 + 511), false, 0},
        {image(4, 4, 16, 10 + 32), true, 42},
        {image(4, 4, 16, 10 + 31), false, 0},
        {image(4, 4, 24, 100), false, 0},
        {image(0, 4, 8, 600), false, 0},
        {image(4, 4, 8, 9), false, 0},
        {image(0xFFFF, 0xFFFF, 16, 64), false, 0},
    };
    for (const Case& c : cases) {
        uint32_t w = 0, h = 0, bits = 0, palette = 0;
        EXPECT_EQ(WEAR_checkimage(c.bytes.data(), uint32_t(c.bytes.size()), &w, &h, &bits, &palette), c.good) << c.bytes.size();
        if (c.good) {
            EXPECT_EQ(palette, c.palette);
        }
    }
}

// A test calls writekinds before start, because initfieldwear loads the kind images from the
// archive set there.
class TurfWear : public SceneTest {
protected:
    uint16_t archive = ARC_NONE;

    // Kinds 0-7 at entries 45-52: 16 x 8 images of the given bits (one bad when asked).
    void writekinds(int badkind = -1, uint8_t bits = 16) {
        // The entries before WEAR_FIRSTENTRY stay empty; they only push the kinds to their places
        // in the archive's table.
        std::vector<MkEntry> entries(WEAR_FIRSTENTRY + WEAR_KINDS);
        for (int k = 0; k < WEAR_KINDS; k++) {
            std::vector<uint8_t> image(10, 0);
            image[4] = 16;
            image[6] = 8;
            image[8] = bits;
            // Growing the vector keeps the ten header bytes and adds 64, 128 or 256 pixel bytes
            // for 4, 8 or 16 bits.
            image.resize(10 + 16 * 8 * bits / 8, uint8_t(k + 1));
            if (image.size() & 1) image.push_back(0);
            image.resize(image.size() + (bits == 4 ? 32 : bits == 8 ? 512 : 0), 0x80);
            // The header still promises 16 x 8 pixels but only two bytes of them remain, so the
            // image check refuses this kind.
            if (k == badkind) image.resize(12);
            entries[WEAR_FIRSTENTRY + k] = {image, false};
        }
        archive = writearchive("wear.dat", entries);
        ASSERT_NE(archive, ARC_NONE);
        WEAR_setarchive(archive);
    }
    void start(WearTable which) {
        int32_t count = 0;
        // This local is the area table and hides the fixture's order table of the same name. It
        // must be set before initfieldwear, which loads only the kinds the table uses.
        const WearArea* table = weartable(which, &count);
        setweartable(table, count);
        initfieldwear();
    }
    // The wear is freed before the base class shuts down the textures and archives. Tests that
    // have already called freefieldwear reach it a second time here.
    void TearDown() override {
        freefieldwear();
        WEAR_setarchive(ARC_NONE);
        SceneTest::TearDown();
    }
};

TEST_F(TurfWear, NoMarkNearTheCentreSpotOrOnTurfYetTheSameDraws)
{
    ASSERT_NO_FATAL_FAILURE(writekinds());
    for (WearTable which : {WEARTABLE_GRASS, WEARTABLE_TURF}) {
        start(which);
        for (int32_t i = 0; i < 20; i++) {
            const uint32_t before = RAND_drawcount();
            // The points run over x 0 to 4 and y -2 to 1 yards, all inside grass area 0, whose
            // draws give no kind.
            addfieldwear((i % 5) * YARD, (i / 5 - 2) * YARD, 8);
            EXPECT_EQ(RAND_drawcount() - before, 1u) << "the kind draw alone";
        }
        EXPECT_EQ(WEAR_markcount(), 0);
        freefieldwear();
    }
    // Outside every area nothing is drawn.
    start(WEARTABLE_GRASS);
    const uint32_t before = RAND_drawcount();
    addfieldwear(30 * YARD, 0, 8);
    EXPECT_EQ(RAND_drawcount(), before);
}

TEST_F(TurfWear, MarksStopAt127AndABadKindStillDrawsItsCellAndTurn)
{
    // -1 leaves all images good; 0 and 1 are the kinds this stretch of grass can pick, so each is
    // spoiled in turn.
    for (int bad : {-1, 0, 1}) {
        ASSERT_NO_FATAL_FAILURE(writekinds(bad));
        start(WEARTABLE_GRASS);
        uint32_t draws = 0;
        int32_t calls = 0;
        // The bound of 4000 calls ends the loop if marks stop being made; the assertion after it
        // then reports the shortfall.
        for (; calls < 4000 && WEAR_markcount() < WEAR_MAXMARKS; calls++) {
            const uint32_t before = RAND_drawcount(), made = uint32_t(WEAR_markcount());
            // y steps by a sixteenth of a yard from 20 to just under 45 yards, then starts over.
            addfieldwear(12 * YARD, 20 * YARD + (calls % 400) * SIXTEENTH, 20);
            const uint32_t n = RAND_drawcount() - before;
            // One draw means no kind was picked. Four means a kind was picked and three more draws
            // went to its cell and turn, even if its image is bad, so the stream advances alike
            // with or without the image.
            EXPECT_TRUE(n == 1 || n == 4) << n;
            if (n == 4 && uint32_t(WEAR_markcount()) == made) draws++;   // a kind chosen, no mark made
            if (WEAR_markcount() > int32_t(made)) {
                const WearMark& m = WEAR_marks()[made];
                EXPECT_EQ(m.size, 10) << "the size is capped";
                EXPECT_LT(m.turn, 4);
                EXPECT_TRUE(m.kind == 0 || m.kind == 1);
                EXPECT_NE(m.kind, bad);
            }
        }
        if (bad < 0) {
            EXPECT_EQ(draws, 0u);
        } else {
            EXPECT_GT(draws, 0u) << "kind " << bad << " was drawn but made no mark";
        }
        ASSERT_EQ(WEAR_markcount(), WEAR_MAXMARKS) << "bad kind " << bad;
        const uint32_t before = RAND_drawcount();
        // This spot lies in a wear area, so the absence of a kind draw can come only from the mark
        // limit.
        addfieldwear(12 * YARD, 20 * YARD, 8);
        EXPECT_EQ(WEAR_markcount(), WEAR_MAXMARKS);
        EXPECT_EQ(RAND_drawcount(), before) << "at 127 marks nothing happens";
        resetfieldwear();
        EXPECT_EQ(WEAR_markcount(), 0);
        // The wear is released before its archive is unset and closed, and the next pass writes
        // wear.dat anew.
        freefieldwear();
        WEAR_setarchive(ARC_NONE);
        ARC_close(archive);
    }
}

TEST_F(TurfWear, KindsOfFourEightAndSixteenBitsLoad)
{
    for (uint8_t bits : {4, 8, 16}) {
        ASSERT_NO_FATAL_FAILURE(writekinds(-1, bits));
        start(WEARTABLE_GRASS);
        EXPECT_NE(WEAR_kinds()[0].texture, nullptr) << int(bits);
        EXPECT_NE(WEAR_kinds()[1].texture, nullptr) << int(bits);
        // Grass names kinds 0 and 1 but not 2, whose image is present and good in the archive.
        EXPECT_EQ(WEAR_kinds()[2].texture, nullptr) << "kinds outside the table are not loaded";
        EXPECT_EQ(WEAR_kinds()[0].width, 16);
        freefieldwear();
        WEAR_setarchive(ARC_NONE);
        ARC_close(archive);
    }
}

TEST_F(TurfWear, TheSameSeedMakesTheSameMarksWhetherOrNotTheyAreDrawn)
{
    ASSERT_NO_FATAL_FAILURE(writekinds());
    std::vector<WearMark> runs[2];
    uint32_t states[2] = {};
    for (int run = 0; run < 2; run++) {
        // Both runs restart the streams from the fixed seed set in SetUp, so drawing is the only
        // difference between them.
        RAND_shutdown();
        RAND_init(10);
        start(WEARTABLE_GRASS);
        for (int32_t i = 0; i < 300; i++) {
            // The multipliers scatter the points over x -20 to 19 and y -50 to 49 yards: i = 1
            // gives -13, -37 and size 7. Sizes run from 6 to 15, past the cap of 10.
            addfieldwear((i * 7 % 40 - 20) * YARD, (i * 13 % 100 - 50) * YARD, 6 + i % 10);
            if (run == 1) {
                emptybuckets(table);
                drawfieldwear();
            }
        }
        // The marks are copied out because freefieldwear follows before the runs are compared.
        runs[run].assign(WEAR_marks(), WEAR_marks() + WEAR_markcount());
        states[run] = RandStreams[0];
        freefieldwear();
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    // Two empty runs would also match, so a fair number of marks is required.
    EXPECT_GT(runs[0].size(), 10u);
    for (size_t i = 0; i < runs[0].size(); i++) {
        EXPECT_EQ(runs[0][i].x, runs[1][i].x);
        EXPECT_EQ(runs[0][i].y, runs[1][i].y);
        EXPECT_EQ(runs[0][i].kind, runs[1][i].kind);
        EXPECT_EQ(runs[0][i].u, runs[1][i].u);
        EXPECT_EQ(runs[0][i].turn, runs[1][i].turn);
    }
    // Equal end states also catch an extra draw that left no trace in the marks.
    EXPECT_EQ(states[0], states[1]);
}

TEST_F(TurfWear, MarksAreQueuedAsTexturedQuadsAtTheirDepth)
{
    ASSERT_NO_FATAL_FAILURE(writekinds());
    start(WEARTABLE_GRASS);
    for (int32_t i = 0; WEAR_markcount() < 3 && i < 200; i++) addfieldwear(12 * YARD, (20 + i) * YARD, 8);
    ASSERT_EQ(WEAR_markcount(), 3);
    emptybuckets(table);
    drawfieldwear();
    // The ground lies at depth 1000 (inside 0xC7FFFF .. 0xF000000): three commands in bucket 3.
    int n = 0;
    // A bucket's chain ends at the shared marker, not at null, so the walk must compare against
    // emptybucketmarker().
    for (const DrawCmd* c = table->buckets[3]; c != emptybucketmarker(); c = nextcommand(c)) {
        EXPECT_EQ(c->type, 20);
        // Commands are packed on 2-byte steps: the flags are read by bytes, not through a reference.
        uint32_t flags;
        std::memcpy(&flags, reinterpret_cast<const uint8_t*>(c) + offsetof(DrawCmd, flags), sizeof flags);
        EXPECT_EQ(flags, WEAR_COMMANDFLAGS);
        n++;
    }
    EXPECT_EQ(n, 3);
}

}  // namespace
