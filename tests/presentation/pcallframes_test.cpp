// The play-calling screen in a seeded demo, drawn on the accelerator back end through the match's
// own frame: the first frame of a screen in its choosing state whose defence shows its play panel.
// Both sides' panels and the scoreboard strip are in, the defence's three play diagrams are drawn
// (dark fields with light symbols), and the picture record of a diagram has the layout the image
// objects read. Written beside the build (pcallframes/choosing.png); the same seed draws the same
// bytes.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framepixels.h"
#include "engine/archive.h"
#include "engine/inputdevices.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "game/programmain.h"
#include "match/match_fixture.h"
#include "presentation/pcalldraw.h"
#include "presentation/playcalling.h"
#include "render/accel_fixture.h"
#include "render/imageobjects.h"

namespace {

// The picture a panel shows of a diagram: the band of rows 20-83 and columns 8-87, pixel for pixel,
// with the sixteen colours it was given.
TEST(PcallDiagramRecord, TheBandOfTheDiagramWithItsColours) {
    std::vector<uint8_t> pixels(PCALL_DIAGPIXELS);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint8_t(i * 7 + i / 48);
    uint16_t colours[16];
    for (int i = 0; i < 16; i++) colours[i] = uint16_t(0x8000 | (i * 0x0421));
    std::vector<uint8_t> record(PCALLDRAW_RECORDBYTES, 0xEE);
    PCALLDRAW_record(pixels.data(), colours, record.data());
    auto word = [&](size_t at) { return record[at] | record[at + 1] << 8; };
    EXPECT_EQ(word(0), 1);  // not packed
    EXPECT_EQ(word(4), 80);
    EXPECT_EQ(word(6), 64);
    EXPECT_EQ(word(8), 4);
    // Pixel (x, y) of the band is pixel (x + 8, y + 20) of the diagram, two a byte.
    auto nibble = [](const uint8_t* bytes, int rowbytes, int x, int y) {
        uint8_t b = bytes[y * rowbytes + x / 2];
        return x & 1 ? b & 0x0F : b >> 4;
    };
    for (int y : {0, 1, 31, 63})
        for (int x : {0, 1, 40, 79})
            EXPECT_EQ(nibble(record.data() + 10, 40, x, y), nibble(pixels.data(), 48, x + 8, y + 20)) << x << "," << y;
    const size_t at = 10 + 40 * 64;
    ASSERT_EQ(at + 32, record.size());
    for (int i = 0; i < 16; i++) EXPECT_EQ(word(at + 2 * i), colours[i]) << "colour " << i;
}

// The screen's declaration and diagram colours as the data builder wrote them into "holding.dat":
// read and checked whole, a short or unmarked entry refused.
TEST(PcallDeclaration, BuiltEntriesReadAndBadOnesRefused) {
    std::ifstream in(std::string(TOLVAR_BUILD_DIR) + "/holding.dat", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_GE(file.size(), size_t(HOLDINGTABLESIZE));
    auto entry = [&](uint32_t n) {
        const ArchiveEntry e = ARC_tableentry(file.data(), n);
        EXPECT_TRUE(ARC_checkentry(e, file.size()) && !ARC_ispacked(e)) << "entry " << n << " stored as it is";
        return ARC_checkentry(e, file.size()) ? std::vector<uint8_t>(file.begin() + e.offset, file.begin() + e.offset + e.size)
                                              : std::vector<uint8_t>{};
    };
    const std::vector<uint8_t> declbytes = entry(PCALLDECL_ENTRY), colourbytes = entry(PCALLCOLOURS_ENTRY);
    const uint8_t* decl = declbytes.data();
    const uint8_t* colours = colourbytes.data();
    const uint32_t declsize = uint32_t(declbytes.size()), coloursize = uint32_t(colourbytes.size());
    EXPECT_EQ(declsize, uint32_t(PCALLDECL_BYTES));
    PcallDecl d{};
    ASSERT_TRUE(PCALLDRAW_readdecl(decl, declsize, colours, coloursize, &d));
    const uint16_t images[8] = {PCALLPIC_DEFFORM, PCALLPIC_DEFPLAY, PCALLPIC_DEFREADY, PCALLPIC_OFFFORM,
                                PCALLPIC_OFFPLAY, PCALLPIC_OFFREADY, PCALLPIC_FLIP,     PCALLPIC_SCORE};
    for (int i = 0; i < 8; i++) {
        EXPECT_EQ(d.image[i], images[i]) << i;
        EXPECT_EQ(d.restx[i], PCALL_RESTX[i]) << "panel " << i << " rests where its picture is drawn";
    }
    EXPECT_EQ(d.tag, PCALLPIC_TAG);
    EXPECT_EQ(d.highlight, PCALLPIC_HIGHLIGHT);
    // Opaque colours: a dark field (0), light symbols (1-4).
    for (int i = 0; i < 16; i++) EXPECT_TRUE(d.colours[i] & 0x8000) << i;
    const auto light = [](uint16_t c) { return ((c >> 10) & 31) + ((c >> 5) & 31) + (c & 31); };
    EXPECT_LT(light(d.colours[0]), 16);
    for (int i = 1; i <= 4; i++) EXPECT_GT(light(d.colours[i]), 50) << i;

    std::vector<uint8_t> bad(decl, decl + declsize);
    PcallDecl untouched{};
    EXPECT_FALSE(PCALLDRAW_readdecl(bad.data(), declsize - 1, colours, coloursize, &untouched)) << "short";
    EXPECT_FALSE(PCALLDRAW_readdecl(bad.data(), declsize, colours, 31, &untouched)) << "short colours";
    bad[0] = 162;
    EXPECT_FALSE(PCALLDRAW_readdecl(bad.data(), declsize, colours, coloursize, &untouched)) << "no mark";
    bad.assign(decl, decl + declsize);
    bad[2] = uint8_t(bad[2] + 1);
    EXPECT_FALSE(PCALLDRAW_readdecl(bad.data(), declsize, colours, coloursize, &untouched)) << "image id";
    bad.assign(decl, decl + declsize);
    bad[4] = 0x80, bad[5] = 0x02;
    EXPECT_FALSE(PCALLDRAW_readdecl(bad.data(), declsize, colours, coloursize, &untouched)) << "rest x off screen";
    EXPECT_EQ(untouched.image[0], 0);
    EXPECT_FALSE(PCALLDRAW_readdecl(nullptr, declsize, colours, coloursize, &untouched));
}

class PcallFrames : public MatchWorld {
protected:
    void SetUp() override {
        MatchWorld::SetUp();
        fillservices();
        LeagueHooks.entrymode = []() { return EntryModeWord; };
        initmathops();
        renderkind = RENDERKIND_GLIDE;
        GLIDE_failload(false);
        ASSERT_EQ(GLIDE_load(), 1);
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
        FRAMES_start(true, "", FrameSelect{});
        linkanimations();
    }
    void TearDown() override {
        endmatch();
        shutdownhardware();
        hardwareservices = HardwareServices{};
        stoprender();
        killmathops();
        MatchWorld::TearDown();
    }

    // The demo of the seed up to the first choosing step whose defence shows its three diagrams;
    // that step's frame drawn by the match. Empty when none came.
    Frame choosing(uint32_t seed) {
        endmatch();
        resetworld(seed);
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        FRAMES_start(false, "", FrameSelect{});
        if (!rununtil([]() { return currentmode != GAME_start; }, 5)) return {};
        FRAMES_start(true, "", FrameSelect{});
        auto ready = []() {
            if (currentmode != GAME_framecallback || pcallscreen != 3) return false;
            if (pcallsides[PCALL_DEFENCE].flags & PCF_FORMPHASE) return false;
            for (int i = 0; i < 3; i++)
                if (!PCALLDRAW_diagram(PCALL_DEFENCE, i)) return false;
            return pcallsides[PCALL_DEFENCE].status != PCSTATUS_CALLED;
        };
        if (!rununtil(ready, 60000)) return {};
        FRAMES_start(false, "", FrameSelect{});
        rununtil([]() { return true; }, 1);
        FRAMES_start(true, "", FrameSelect{});
        return FRAME_grab();
    }

    template <class Test>
    static int share(const Frame& f, int x0, int y0, int x1, int y1, Test test) {
        return FRAME_count(f, x0, y0, x1, y1, test) * 100 / ((x1 - x0) * (y1 - y0));
    }
};

TEST_F(PcallFrames, ChoosingScreenShowsBothSidesPanelsAndThreeDiagrams) {
    const Frame first = choosing(SEED);
    ASSERT_FALSE(first.empty()) << "no choosing step with the defence's diagrams";
    FRAME_save(first, "pcallframes", "choosing.png");
    ASSERT_NE(PCALLDRAW_decl(), nullptr) << "the match read the screen's declaration";
    EXPECT_TRUE(PCALLDRAW_panelshown(PCPANEL_DEFPLAY));
    EXPECT_FALSE(PCALLDRAW_panelshown(PCPANEL_DEFFORM));
    EXPECT_TRUE(PCALLDRAW_panelshown(PCPANEL_SCORE));
    for (int i = 1; i <= 3; i++) EXPECT_STRNE(PCALLDRAW_text(PCPANEL_DEFPLAY, i), "") << "play name " << i;
    auto glass = [](Rgb c) { return c.b > c.r && c.b >= c.g && c.r < 90 && c.b < 140; };
    auto dark = [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 60; };
    auto symbol = [](Rgb c) { return c.r > 120 || c.g > 120 || c.b > 120; };
    EXPECT_GT(share(first, 60, 68, 580, 84, glass), 60) << "the defence's panel header";
    EXPECT_GT(share(first, 20, 455, 620, 476, glass), 60) << "the scoreboard strip";
    // The offence (a computer) browses its formations: its formation panel is in.
    EXPECT_TRUE(PCALLDRAW_panelshown(PCPANEL_OFFFORM) || PCALLDRAW_panelshown(PCPANEL_OFFREADY));
    EXPECT_GT(share(first, 60, 252, 580, 268, glass), 60) << "the offence's panel";
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const int x0 = 54 + 186 * i, y0 = PCALLDRAW_TOP[PCALL_DEFENCE] + 40;
        EXPECT_GT(share(first, x0, y0, x0 + 160, y0 + 128, dark), 60) << "the diagram's field";
        EXPECT_GT(FRAME_count(first, x0, y0, x0 + 160, y0 + 128, symbol), 100) << "the diagram's symbols";
    }
    const Frame again = choosing(SEED);
    EXPECT_TRUE(again == first) << "the same seed drew another frame";
}

}  // namespace
