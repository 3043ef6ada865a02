// The builder's title sequence: the encoder's pictures are what the decoder shows, the decoded movie
// is close to the painted frames, and the player shows it full screen with its frames written as PNG
// files whose title and sky match the painted frames.
#include "accel_fixture.h"

#include "engine/app.h"
#include "engine/files.h"
#include "engine/pixwin.h"
#include "mkdata/videoencoder.h"
#include "platform/pngwrite.h"
#include "render/movie.h"
#include "render/videodecode.h"
#include "render/views.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int W = 320, H = 240;
const std::string INTRO = std::string(TOLVAR_BUILD_DIR) + "/data/TOLVAR00/cinema/intro.wve";

std::vector<uint8_t> readall(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The builder's sample of painted frames: frame number, then its RGB.
std::map<int, std::vector<uint8_t>> sourceframes() {
    std::vector<uint8_t> bytes = readall(std::string(TOLVAR_BUILD_DIR) + "/testclips/introframes.rgb");
    std::map<int, std::vector<uint8_t>> frames;
    const size_t each = size_t(W) * H * 3;
    for (size_t at = 0; at + 1 + each <= bytes.size(); at += 1 + each)
        frames[bytes[at]] = std::vector<uint8_t>(bytes.begin() + long(at) + 1, bytes.begin() + long(at + 1 + each));
    return frames;
}

// A 16-bit pixel's channels brought back to 8 bits by repeating their top bits.
void expand565(uint32_t pixel, int out[3]) {
    int r = int(pixel >> 11) & 31, g = int(pixel >> 5) & 63, b = int(pixel) & 31;
    out[0] = r << 3 | r >> 2, out[1] = g << 2 | g >> 4, out[2] = b << 3 | b >> 2;
}

TEST(MovieEncoder, DecoderShowsExactlyTheEncodersPictures) {
    // A moving pattern: a gradient that slides and brightens, with a square that jumps.
    constexpr int w = 64, h = 48;
    MkVideoEncoder encoder;
    ASSERT_TRUE(MKVID_start(encoder, w, h, 4369067));
    EXPECT_FALSE(MKVID_start(encoder, 40, 48, 1));
    EXPECT_FALSE(MKVID_start(encoder, 1040, 48, 1));
    std::vector<uint32_t> reference(size_t(w / 2) * h, 0x40404040), out(reference.size());
    size_t keybytes = 0, predictedbytes = 0;
    for (int f = 0; f < 20; f++) {
        std::vector<uint8_t> rgb(size_t(w) * h * 3);
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                uint8_t* p = &rgb[(size_t(y) * w + size_t(x)) * 3];
                bool square = x >= 8 + 2 * f && x < 24 + 2 * f && y >= 10 && y < 26;
                p[0] = uint8_t(square ? 230 : (x * 3 + f * 2) & 255);
                p[1] = uint8_t(square ? 40 : (y * 4) & 255);
                p[2] = uint8_t(square ? 60 : 128 + f);
            }
        MkChunk chunk = MKVID_encode(encoder, rgb.data());
        ASSERT_FALSE(chunk.tag.empty()) << f;
        const bool key = chunk.tag == "VKDk";
        EXPECT_EQ(key, f % 15 == 0) << f;
        EXPECT_EQ(chunk.tag == "VKDe", f % 15 != 0 && (f % 15) % 3 == 0) << f;
        (key ? keybytes : predictedbytes) += chunk.data.size();
        // Width, height and scale where the player reads them (the header without its tag and size).
        EXPECT_EQ(chunk.data[8] | chunk.data[9] << 8, w);
        EXPECT_EQ(chunk.data[10] | chunk.data[11] << 8, h);
        setquantiser(chunk.data.data() + 16, uint32_t(chunk.data.size() - 16), !key, chunk.data[13]);
        ASSERT_EQ(decodevideoframe(reference.data(), out.data(), w, h, nullptr, nullptr), 0) << f;
        ASSERT_EQ(out, encoder.last) << "frame " << f;
        if (chunk.tag != "VKDe") reference = out;
    }
    // Prediction pays: predicted frames are smaller than key frames on average.
    EXPECT_LT(predictedbytes / 18, keybytes / 2);
}

TEST(MovieEncoder, TitleSequenceIsCloseToItsPaintedFrames) {
    const std::vector<uint8_t> file = readall(INTRO);
    ASSERT_GT(file.size(), 1000u);
    const auto sources = sourceframes();
    ASSERT_EQ(sources.size(), 4u);
    std::vector<uint32_t> reference(size_t(W / 2) * H, 0x40404040), out(reference.size());
    int frame = 0, checked = 0;
    uint32_t duration = 0;
    for (size_t at = 0; at + 8 <= file.size();) {
        uint32_t size;
        std::memcpy(&size, &file[at + 4], 4);
        ASSERT_GE(size, 8u);
        ASSERT_LE(at + size, file.size());
        const std::string tag(reinterpret_cast<const char*>(&file[at]), 4);
        if (tag[0] == 'V') {
            if (frame == 0) std::memcpy(&duration, &file[at + 12], 4);
            setquantiser(&file[at + 24], size - 24, tag != "VKDk", file[at + 21]);
            ASSERT_EQ(decodevideoframe(reference.data(), out.data(), W, H, nullptr, nullptr), 0) << frame;
            if (auto it = sources.find(frame); it != sources.end()) {
                const std::vector<uint8_t>& src = it->second;
                double squared = 0, absolute[3] = {};
                for (int y = 0; y < H; y++)
                    for (int j = 0; j < W / 2; j++) {
                        const uint32_t word = out[size_t(y) * (W / 2) + size_t(j)];
                        const uint32_t pair = videopixelpair(word, 16);
                        for (int i = 0; i < 2; i++) {
                            const uint8_t* s = &src[(size_t(y) * W + size_t(2 * j + i)) * 3];
                            int rgb[3];
                            expand565(pair >> (16 * i) & 0xFFFF, rgb);
                            for (int c = 0; c < 3; c++) absolute[c] += std::abs(rgb[c] - s[c]);
                            // 7-bit luma scaled to 8 bits against the painted frame's luma.
                            double luma = 0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2];
                            double decoded = 2.0 * ((word >> (24 - 8 * i)) & 0x7F) + 1;
                            squared += (decoded - luma) * (decoded - luma);
                        }
                    }
                const double pixels = double(W) * H;
                const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / pixels));
                EXPECT_GE(psnr, 30.0) << "frame " << frame;
                for (int c = 0; c < 3; c++) EXPECT_LE(absolute[c] / pixels, 8.0) << "frame " << frame << " channel " << c;
                checked++;
            }
            if (tag != "VKDe") reference = out;
            frame++;
        }
        at += size;
    }
    EXPECT_EQ(checked, 4);
    // About eight seconds at 15 frames a second.
    EXPECT_EQ(frame, 120);
    EXPECT_EQ(duration, (1000u * 65536u + 7) / 15);
}

// The player on the accelerator back end, headless with frames written as PNG files.
class MovieScreen : public AccelTest {
protected:
    fs::path folder;
    void SetUp() override {
        AccelTest::SetUp();
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
        folder = TEST_maketempdir("tolvar_movieframes_");
        FILE_shutdown();
        ASSERT_EQ(FILE_init(0, 0), 1);
        AppState.store(APPSTATE_ACTIVE);
        initrow();
    }
    void TearDown() override {
        freerowtable();
        FILE_shutdown();
        FRAMES_start(false, "", FrameSelect{});
        shutdownhardware();
        PLAT_userealclock();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        AccelTest::TearDown();
    }
};

TEST_F(MovieScreen, IntroPlaysFullScreenAndMatchesThePaintedFrames) {
    const auto sources = sourceframes();
    ASSERT_EQ(sources.size(), 4u);
    // Every frame is shown on the virtual clock: movie frame k is flip first + k.
    const uint32_t first = flipcount();
    std::string list;
    for (const auto& [number, rgb] : sources) list += (list.empty() ? "" : ",") + std::to_string(first + uint32_t(number));
    FrameSelect select;
    ASSERT_TRUE(FRAMES_parseselect(list.c_str(), &select));
    FRAMES_start(true, folder.string(), select);
    int32_t drop = 0;
    showvkd(INTRO.c_str(), &drop, 3, 0);
    const MovieView view = movieview();
    EXPECT_EQ(view.shown, 120);
    EXPECT_EQ(view.lastshown, 119);
    EXPECT_EQ(FRAMES_written(), 4u);

    float gamma[3];
    RAST_getgamma(gamma);
    int titleblocks = 0, skyblocks = 0;
    for (const auto& [number, src] : sources) {
        std::vector<uint8_t> screen(640 * 480 * 3);
        const std::string png = (folder / FRAMES_filename(first + uint32_t(number))).string();
        ASSERT_TRUE(PLAT_readpng(png.c_str(), screen.data(), 640, 480)) << png;
        // Flat 4x4 blocks of the painted frame: golden title letters, and the night sky above the
        // stands; each must come out on screen (twice the size) within 8 per channel on average.
        for (int by = 0; by + 4 <= H; by += 4)
            for (int bx = 0; bx + 4 <= W; bx += 4) {
                int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
                double mean[3] = {}, shown[3] = {};
                // Key blocks and the two pixels around them: all inside a letter's golden face, or all
                // flat night sky, away from edges where the transform rings.
                if (bx < 2 || by < 2 || bx + 6 > W || by + 6 > H) continue;
                bool allgold = true;
                for (int y = by - 2; y < by + 6; y++)
                    for (int x = bx - 2; x < bx + 6; x++) {
                        const uint8_t* p = &src[(size_t(y) * W + size_t(x)) * 3];
                        allgold &= p[0] > 200 && p[1] > 120 && p[2] < 140;
                        for (int c = 0; c < 3; c++) {
                            low[c] = std::min(low[c], int(p[c])), high[c] = std::max(high[c], int(p[c]));
                            if (y >= by && y < by + 4 && x >= bx && x < bx + 4) mean[c] += p[c] / 16.0;
                        }
                    }
                bool flat = high[0] - low[0] <= 10 && high[1] - low[1] <= 10 && high[2] - low[2] <= 10;
                bool gold = allgold;
                bool sky = flat && by < 40 && mean[2] > mean[0] + 10 && mean[0] < 90;
                if (!gold && !sky) continue;
                for (int y = 2 * by; y < 2 * by + 8; y++)
                    for (int x = 2 * bx; x < 2 * bx + 8; x++)
                        for (int c = 0; c < 3; c++) {
                            // The display shows every frame through its gamma: compare before it.
                            double v = screen[(size_t(y) * 640 + size_t(x)) * 3 + size_t(c)] / 255.0;
                            shown[c] += 255.0 * std::pow(v, double(gamma[c])) / 64.0;
                        }
                for (int c = 0; c < 3; c++)
                    EXPECT_NEAR(shown[c], mean[c], 8.0) << "frame " << number << " block " << bx << "," << by << " channel " << c;
                (gold ? titleblocks : skyblocks)++;
            }
    }
    EXPECT_GT(titleblocks, 10);
    EXPECT_GT(skyblocks, 20);
    std::printf("title sequence: %d title and %d sky blocks checked\n", titleblocks, skyblocks);
}

}  // namespace
