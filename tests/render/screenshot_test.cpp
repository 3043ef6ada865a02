// The software display on the display stand-in, and the TGA screenshot writer.
#include "platform/clock.h"
#include "platform/ddisplay.h"
#include "render/pixformat.h"
#include "render/swdisplay.h"

#include "pixel_fixture.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

std::vector<std::string> fatals;
void recordfatal(const char* message) { fatals.push_back(message); }

class SoftwareDisplay : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        DD_reset();
        fatals.clear();
        DISP_setfatalroutine(recordfatal);
        PLAT_usevirtualclock(1000, 1);
    }
    void TearDown() override {
        DISP_shutdown();
        DISP_setfatalroutine(nullptr);
        DD_reset();
        PLAT_userealclock();
        PixelTest::TearDown();
    }
};

TEST_F(SoftwareDisplay, ModeSetScansAndFormats) {
    struct Case {
        int width, height, bits;
        uint32_t factor, modeheight;
        bool vga;
        uint8_t register9low;
    } cases[] = {
        {320, 120, 8, 2, 240, true, 1},
        {640, 480, 16, 1, 480, false, 0},
        {640, 240, 15, 2, 480, false, 1},
        {800, 600, 16, 1, 600, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width * 1000 + c.height);
        ASSERT_EQ(DISP_setmode(c.width, c.height, c.bits, 0), 1);
        EXPECT_TRUE(fatals.empty());
        EXPECT_EQ(DISP_softwarestate()->scanfactor, c.factor);
        const DDMode mode = DD_currentmode();
        EXPECT_EQ(mode.width, uint32_t(c.width));
        EXPECT_EQ(mode.height, c.modeheight);
        EXPECT_EQ(mode.vga, c.vga);
        EXPECT_EQ(DD_crtregister(9) & 0x1F, c.register9low);
        EXPECT_EQ(DD_crtregister(0x11) & 0x80, 0);  // registers 0 to 7 unprotected
        // The back buffer sits in video memory, so drawing goes into a system-memory frame buffer.
        EXPECT_FALSE(DISP_softwarestate()->intoback);
        EXPECT_NE(DISP_softwarestate()->framebuffer, nullptr);
        // At 8 bits the palette is attached to the front surface.
        EXPECT_EQ(DD_palette(DISP_softwarestate()->front) != nullptr, c.bits == 8);
    }
    // Asked to draw into the back buffer, or with the back buffer in system memory: no frame buffer.
    ASSERT_EQ(DISP_setmode(640, 480, 16, 1), 1);
    EXPECT_TRUE(DISP_softwarestate()->intoback);
    EXPECT_EQ(DISP_softwarestate()->framebuffer, nullptr);
    DD_setbackbuffersystem(true);
    ASSERT_EQ(DISP_setmode(640, 480, 16, 0), 1);
    EXPECT_TRUE(DISP_softwarestate()->intoback);
    EXPECT_EQ(DD_livesurfaces(), 2u);  // the earlier modes' surfaces are all released
}

TEST_F(SoftwareDisplay, ColourKeyAndShiftsOnEachDisplayFormat) {
    struct Case {
        int bits;
        uint32_t key;            // 0xD417: red 21, green 0, blue 23
        int32_t shifts[3];       // red, green, blue
        uint32_t scaled[3];
        uint32_t white;          // 0xFFFF: every field 31 at its channel's top bits
    } cases[] = {
        {16, 21u << 11 | 23u, {8, 3, 3}, {0xF8, 0xFC, 0xF8}, 0xF800u | 0x7C0u | 0x1Fu},
        {15, 21u << 10 | 23u, {7, 2, 3}, {0xF8, 0xF8, 0xF8}, 0x7FFFu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        ASSERT_EQ(DISP_setmode(640, 480, c.bits, 0), 1);
        EXPECT_EQ(DISP_colourkey(), c.key);
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(DISP_softwarestate()->shifts[i], c.shifts[i]) << i;
            EXPECT_EQ(DISP_softwarestate()->scaledmasks[i], c.scaled[i]) << i;
        }
        // A colour without bit 15 is the key; with it, the fields at the channels' top bits.
        EXPECT_EQ(DISP_colourfrom555(0x1234), c.key);
        EXPECT_EQ(DISP_colourfrom555(0xFFFF), c.white);
    }
}

TEST_F(SoftwareDisplay, EachFailureStopsWithItsMessage) {
    struct Case {
        DDCall call;
        uint32_t skip;
        const char* message;
    } cases[] = {
        {DDCALL_SETMODE, 0, "Unable to change display.\n\nIDirectDraw2_SetDisplayMode:  Failed\n"},
        {DDCALL_CREATEPRIMARY, 0, "Unable to Create Primary Display Surface.\n\nIDirectDraw2_CreateSurface:  Failed\n"},
        {DDCALL_DESCRIBE, 0, "Unable to open DirectDraw2 Interface with Primary Surface.\n"},
        {DDCALL_DESCRIBE, 1, "Unable to check the pixel format\n"},
        {DDCALL_DESCRIBE, 2, "Unable to get capabilities of primary surface.\n"},
        {DDCALL_ATTACHED, 0, "Unable to get Backbuffer.\n\nIDirectDrawSurface_GetAttachedSurface:  Failed\n"},
        {DDCALL_DESCRIBE, 3, "Unable to get capabilities of backbuffer.\n"},
        {DDCALL_CREATESURFACE, 0, "Unable to Create Frame Buffer.\n\nIDirectDraw2_CreateSurface:  Failed\n"},
        {DDCALL_DESCRIBE, 4, "Unable to open DirectDraw2 Interface with Render Surface.\n"},
        {DDCALL_PAGELOCK, 0,
         "Unable to keep Virtual Memory from paging Frame Buffer.\n\nIDirectDrawSurface2_PageLock:  Failed\n"},
        {DDCALL_CREATEPALETTE, 0, "Unable to Create Display Palette.\n\nIDirectDraw2_CreatePalette:  Failed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        fatals.clear();
        DD_failcall(c.call, c.skip, 1);
        EXPECT_EQ(DISP_setmode(640, 480, 16, 0), 0);
        ASSERT_EQ(fatals.size(), 1u);
        EXPECT_EQ(fatals[0], c.message);
        DD_failcall(c.call, 0, 0);
    }
    fatals.clear();
    DD_failcall(DDCALL_SETPALETTE, 0, 1);
    EXPECT_EQ(DISP_setmode(320, 240, 8, 0), 0);
    ASSERT_EQ(fatals.size(), 1u);
    EXPECT_EQ(fatals[0], "Unable to Attach Palette to Display.\n\nIDirectDrawSurface2_SetPalette:  Failed\n");
}

TEST_F(SoftwareDisplay, ClearRestoresLostSurfaces) {
    ASSERT_EQ(DISP_setmode(640, 480, 16, 0), 1);
    EXPECT_EQ(DISP_clear(0x1234), 1);
    DDSurfaceDesc desc;
    ASSERT_EQ(DD_lock(DISP_softwarestate()->framebuffer, &desc), DD_OK);
    EXPECT_EQ(static_cast<uint16_t*>(desc.pixels)[640 * 479 + 639], 0x1234);
    DD_unlock(DISP_softwarestate()->framebuffer);

    // Lost: the clear fails and restores; the restore sleeps 250 ms a try on the platform clock.
    DD_losesurfaces(0);
    const uint32_t before = PLAT_millis();
    EXPECT_EQ(DISP_clear(0x5678), 0);
    EXPECT_EQ(PLAT_millis() - before, 250u);
    EXPECT_EQ(DD_islost(DISP_softwarestate()->front), DD_OK);
    EXPECT_EQ(DD_islost(DISP_softwarestate()->framebuffer), DD_OK);
    EXPECT_EQ(DISP_clear(0x5678), 1);

    // Without exclusive mode every try gives up early: ten tries, nothing restored, no new mode.
    DD_losesurfaces(0);
    DD_setexclusive(false);
    const uint32_t start = PLAT_millis();
    DDSurface* front = DISP_softwarestate()->front;
    EXPECT_EQ(DISP_clear(0), 0);
    EXPECT_EQ(PLAT_millis() - start, 2500u);
    EXPECT_EQ(DD_islost(front), DD_SURFACELOST);
    EXPECT_EQ(DISP_softwarestate()->front, front);

    // Restores failing ten times: the tenth try makes the whole mode anew.
    DD_setexclusive(true);
    DD_losesurfaces(100);
    EXPECT_EQ(DISP_clear(0), 0);
    EXPECT_NE(DISP_softwarestate()->front, nullptr);
    EXPECT_EQ(DD_islost(DISP_softwarestate()->front), DD_OK);
    EXPECT_TRUE(fatals.empty());
}

class Screenshot : public PixelTest {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        PixelTest::SetUp();
        dir = std::filesystem::temp_directory_path() / ("tolvar-shot-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        PixelTest::TearDown();
    }
    static std::vector<uint8_t> read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(Screenshot, HeaderTextAndPixels) {
    std::vector<uint16_t> pixels(640 * 480);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint16_t(i * 7);
    pixels[0] = 0xF800;          // red in 5-6-5
    pixels[639] = 0x07E0;        // green
    pixels[640 * 479] = 0x001F;  // blue, first pixel of the last row
    const PixImage image{640, 480, 1280, &pixformat565, pixels.data()};
    const auto path = dir / "shot.tga";
    ASSERT_TRUE(writescreenshot(&image, path.c_str()));
    const std::vector<uint8_t> file = read(path);
    const size_t text = std::string(SCREENSHOTTEXT).size();
    ASSERT_EQ(file.size(), 18 + text + 614400);
    EXPECT_EQ(file[0], text);
    EXPECT_EQ(file[1], 0);
    EXPECT_EQ(file[2], 2);
    EXPECT_EQ(file[12] | file[13] << 8, 0x280);
    EXPECT_EQ(file[14] | file[15] << 8, 0x1E0);
    EXPECT_EQ(file[16], 16);
    EXPECT_EQ(file[17], 0x20);
    EXPECT_EQ(std::string(file.begin() + 18, file.begin() + 18 + long(text)), "TOLVAR SCREENSHOT");
    auto pixel = [&](size_t i) { return uint16_t(file[18 + text + 2 * i] | file[18 + text + 2 * i + 1] << 8); };
    EXPECT_EQ(pixel(0), 0xFC00);            // "a1 r5 g5 b5", opaque, rows from the top
    EXPECT_EQ(pixel(639), 0x83E0);
    EXPECT_EQ(pixel(640 * 479), 0x801F);
    EXPECT_FALSE(std::filesystem::exists(dir / "shot.tga.part"));
}

TEST_F(Screenshot, FailedWriteLeavesNoFile) {
    std::vector<uint16_t> pixels(640 * 480, 0x1234);
    const PixImage image{640, 480, 1280, &pixformat565, pixels.data()};
    // The writes run into a file-size limit part way through the pixels.
    const auto path = dir / "cut.tga";
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = writescreenshot(&image, path.c_str());
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_TRUE(std::filesystem::is_empty(dir));

    // A malformed image or a folder that is not there: false, and nothing written.
    const PixImage bad{640, 480, 100, &pixformat565, pixels.data()};
    EXPECT_FALSE(writescreenshot(&bad, (dir / "bad.tga").c_str()));
    EXPECT_FALSE(writescreenshot(&image, (dir / "none" / "x.tga").c_str()));
    EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace
