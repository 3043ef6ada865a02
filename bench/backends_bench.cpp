// One frame of a simple field scene (textured ground, keyed figures, blended sprites) through each
// render back end: argument 3 the accelerator's, 1 the second one over the 3D device stand-in.
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "platform/d3device.h"
#include "platform/ddisplay.h"
#include "render/accelbackend.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/renderqueue.h"
#include "render/vram.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// Every texture here is made without flags, and its seed gives it the same pixels on each run. A
// 64 x 64 texture at 16 bits takes 8192 bytes in rows of 128.
TexRect* noise(uint32_t w, uint32_t h, const PixFormat* format, uint32_t seed) {
    TexRect* t = createtexture(w, h, 0, format);
    std::vector<uint8_t> pixels(size_t(w) * h * format->bits / 8);
    std::mt19937 rng(seed);
    for (uint8_t& b : pixels) b = uint8_t(rng());
    uploadtexture(t, pixels.data(), w * format->bits / 8, format);
    return t;
}

// Texture coordinates start at the texture's own place in its page: one 64 wide at x 64 spans u 64
// to 128. The caller must already have selected that page. A single q serves all four corners, so
// the square faces the viewer.
void square(float x, float y, float size, float q, uint32_t colour, const TexRect* t) {
    begindraw(PRIM_QUAD);
    const float u0 = t->x, v0 = t->y, u1 = u0 + t->width, v1 = v0 + t->height;
    vertexptr[0] = {x, y, q, colour, u0, v0, q};
    vertexptr[1] = {x + size, y, q, colour, u1, v0, q};
    vertexptr[2] = {x + size, y + size, q, colour, u1, v1, q};
    vertexptr[3] = {x, y + size, q, colour, u0, v1, q};
    commitdraw();
}

void BM_BackEndFrame(benchmark::State& state) {
    static const MemStartup startup = {0, 32u << 20, 8192, 8};
    MEM_init(&startup);
    PIX_initpalettes();
    const int backend = int(state.range(0));
    // The kind has to be settled before initpixformats, which takes it as its argument.
    renderkind = backend == RENDERBACKEND_DIRECT3D ? RENDERKIND_DIRECT3D : RENDERKIND_GLIDE;
    initpixformats(renderkind);
    GLIDE_load();
    DD_reset();
    D3_reset();
    if (!startrender(backend) || !setrendermode(640, 480, 16)) {
        state.SkipWithError("no display");
        return;
    }
    TexRect* ground = noise(256, 256, &pixformat565, 1);
    TexRect* figure = noise(64, 64, &pixformat1555, 2);
    TexRect* smoke = noise(64, 64, &pixformat4444, 3);
    for (auto _ : state) {
        clearbuffers(CLEAR_COLOUR | CLEAR_DEPTH, 0);
        setrenderstate(RS_COLOUROP, 1);
        setrenderstate(RS_TEXTURE, ground->page);
        // Five by four tiles of 128 pixels cover 640 x 512, so the last row runs 32 lines past the
        // bottom of the screen.
        for (int y = 0; y < 4; y++)
            for (int x = 0; x < 5; x++) square(x * 128.0f, 0 + y * 128.0f, 128, 0.001f, 0xFFFFFFFF, ground);
        // A fresh generator in each iteration repeats the same sequence, so all frames carry the
        // same load.
        std::mt19937 rng(5);
        setrenderstate(RS_TEXTURE, figure->page);
        for (int i = 0; i < 200; i++) square(float(rng() % 600), float(rng() % 440), 24, 0.01f, 0xFFFFFFFF, figure);
        setrenderstate(RS_DEPTHWRITE, 0);
        setrenderstate(RS_TEXTURE, smoke->page);
        for (int i = 0; i < 300; i++) square(float(rng() % 620), float(rng() % 460), 14, 0.02f, 0xC0FFFFFF, smoke);
        // Depth writes go back on for the next frame, whose ground and figures are drawn without
        // setting this state.
        setrenderstate(RS_DEPTHWRITE, 1);
        fliprender();
        benchmark::ClobberMemory();
    }
    stoprender();
    DD_reset();
    D3_reset();
    PIX_killpalettes();
    MEM_shutdown();
    // This global outlives the benchmark, and BENCH_startcounting, for one, does not set it for
    // itself.
    renderkind = RENDERKIND_GLIDE;
}

}  // namespace

BENCHMARK(BM_BackEndFrame)->Arg(RENDERBACKEND_GLIDE)->Arg(RENDERBACKEND_DIRECT3D)->Unit(benchmark::kMillisecond);
