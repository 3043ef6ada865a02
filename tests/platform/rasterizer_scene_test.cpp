// The rasterizer's scene: a keyed P8 figure, a 565 ground in perspective, two triangles through
// each other, fog and a blended quad, run from the call list the fuzzer is seeded with. Chosen
// pixels show each feature; the frame's bytes are pinned by their 64-bit FNV-1a hash, the same in
// every build.
#include "../fuzz/rasterizer_input.h"
#include "platform/rasterizer.h"
#include "platform/rasterizer_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

std::vector<uint16_t> drawcalls(const std::vector<uint8_t>& calls) {
    RAST_resetfacts();
    RAST_init();
    RASTCALLS_run(calls.data(), calls.size());
    std::vector<uint16_t> frame(640 * 480, 0);
    EXPECT_TRUE(RAST_readregion(RAST_BUFFER_BACK, 0, 0, 640, 480, 640 * 2, frame.data()));
    RAST_shutdown();
    return frame;
}

std::vector<uint16_t> drawscene() { return drawcalls(RASTCALLS_scene()); }

uint64_t fnv1a(const std::vector<uint16_t>& frame) {
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint16_t p : frame)
        for (uint8_t byte : {uint8_t(p), uint8_t(p >> 8)}) {
            hash ^= byte;
            hash *= 0x100000001b3ull;
        }
    return hash;
}

int red(uint16_t p) { return p >> 11; }
int green(uint16_t p) { return (p >> 5) & 63; }
int blue(uint16_t p) { return p & 31; }

TEST(RastScene, ChosenPixelsAndFrameHash) {
    std::vector<uint16_t> frame = drawscene();
    auto at = [&](int x, int y) { return frame[size_t(y) * 640 + size_t(x)]; };

    // The sky is the clear colour, undithered.
    EXPECT_EQ(at(600, 10), 0x4398);
    // The ground near the bottom: a green checker, barely fogged.
    EXPECT_GT(green(at(320, 470)), 2 * red(at(320, 470)));
    // The overlap: red nearer on the left, blue nearer on the right.
    EXPECT_GT(red(at(130, 100)), 2 * blue(at(130, 100)));
    EXPECT_GT(blue(at(270, 100)), 2 * red(at(270, 100)));
    // The figure: keyed texels show the ground behind; the body shows its palette colours.
    uint16_t keyed = at(402, 152), body = at(432, 270);
    EXPECT_NE(keyed, body);
    EXPECT_FALSE(red(keyed) > 25 && blue(keyed) > 25 && green(keyed) < 10);  // not magenta: key discarded
    EXPECT_GT(green(keyed), 2 * red(keyed));                                // the ground

    // The blended quad: yellow over the sky gives a mix of both.
    uint16_t mixed = at(510, 125);
    EXPECT_GT(red(mixed), red(0x4398));
    EXPECT_LT(red(mixed), 31);
    EXPECT_GT(blue(mixed), 4);

    const uint64_t hash = fnv1a(frame);
    EXPECT_EQ(hash, 0x520486698a6297ddull) << std::hex << "frame hash 0x" << hash;
}

TEST(RastScene, TwoRunsGiveIdenticalBytes) {
    std::vector<uint16_t> first = drawscene();
    std::vector<uint16_t> second = drawscene();
    EXPECT_TRUE(first == second);
}

// The four-pixel path and its SIMD texel, fog and blend work give the one-pixel loop's bytes: the
// scene, and the scene followed by random calls (random states, textures and triangles).
TEST(RastScene, FourPixelPathGivesTheOnePixelBytes) {
    std::mt19937 rng(40);
    for (int run = 0; run < 40; run++) {
        std::vector<uint8_t> calls = RASTCALLS_scene();
        if (run > 0) {
            size_t extra = 200 + rng() % 3000;
            for (size_t i = 0; i < extra; i++) calls.push_back(uint8_t(rng()));
        }
        std::vector<uint16_t> four = drawcalls(calls);
        rast_onepixel(true);
        std::vector<uint16_t> one = drawcalls(calls);
        rast_onepixel(false);
        EXPECT_TRUE(four == one) << "run " << run;
    }
}

// Draw calls split over threads by rows give one thread's bytes, colour and depth, whatever the
// thread count: the scene, and the scene followed by random calls.
TEST(RastScene, BandThreadsGiveTheOneThreadBytes) {
    auto draw = [](const std::vector<uint8_t>& calls, uint32_t threads) {
        RAST_setthreads(threads);
        RAST_resetfacts();
        RAST_init();
        RASTCALLS_run(calls.data(), calls.size());
        std::vector<uint16_t> frame(640 * 480 * 2, 0);
        EXPECT_TRUE(RAST_readregion(RAST_BUFFER_BACK, 0, 0, 640, 480, 640 * 2, frame.data()));
        for (int y = 0; y < 480; y++)
            for (int x = 0; x < 640; x++) frame[640 * 480 + size_t(y) * 640 + size_t(x)] = RAST_depthat(x, y);
        RAST_shutdown();
        return frame;
    };
    std::mt19937 rng(44);
    const uint64_t before = rast_banddraws();
    for (int run = 0; run < 24; run++) {
        std::vector<uint8_t> calls = RASTCALLS_scene();
        if (run > 0) {
            size_t extra = 200 + rng() % 3000;
            for (size_t i = 0; i < extra; i++) calls.push_back(uint8_t(rng()));
        }
        const std::vector<uint16_t> one = draw(calls, 1);
        for (uint32_t threads : {2u, 3u, 4u, 8u}) EXPECT_TRUE(draw(calls, threads) == one) << "run " << run << ", threads " << threads;
    }
    RAST_setthreads(1);
    // The scene's large draws went to the threads (otherwise nothing above was compared).
    EXPECT_GE(rast_banddraws() - before, 24u * 4u);
}

}  // namespace
