// A match-like frame drawn through the render queue, the accelerator back end and its texture
// storage onto the software rasterizer, with real textures: sky, a detail-textured field, stands,
// 22 keyed figures and 300 blended sprites. Variants: 0 the whole path; 1 the rasterizer draws no
// pixels (queue and back end only); 2 a back end that does nothing (the queue alone).
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "platform/rasterizer.h"
#include "render/accelbackend.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/renderqueue.h"
#include "render/vram.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// The first w belongs to the edge at y0 and the second to the edge at y1. Their reciprocals go
// into both the third and the last field of each vertex, so neither may be zero. The four corners
// are written in order round the outline, between begindraw and commitdraw.
void quad(float x0, float y0, float x1, float y1, float w0, float w1, uint32_t colour, float u0, float v0, float u1,
          float v1) {
    begindraw(PRIM_QUAD);
    float q0 = 1.0f / w0, q1 = 1.0f / w1;
    vertexptr[0] = {x0, y0, q0, colour, u0, v0, q0};
    vertexptr[1] = {x1, y0, q0, colour, u1, v0, q0};
    vertexptr[2] = {x1, y1, q1, colour, u1, v1, q1};
    vertexptr[3] = {x0, y1, q1, colour, u0, v1, q1};
    commitdraw();
}

struct Textures {
    TexRect *grass, *detail, *crowd, *figure, *smoke;
};

// The seed fixes the random bytes, so a texture has the same pixels on each run. Sizes follow the
// format's bits: 256 x 256 at 16 bits takes 131072 bytes with rows of 512.
TexRect* filled(uint32_t w, uint32_t h, uint32_t flags, const PixFormat* format, uint32_t seed) {
    TexRect* t = createtexture(w, h, flags, format);
    std::vector<uint8_t> pixels(size_t(w) * h * format->bits / 8);
    std::mt19937 rng(seed);
    for (uint8_t& b : pixels) b = uint8_t(rng());
    uploadtexture(t, pixels.data(), w * format->bits / 8, format);
    return t;
}

Textures maketextures() {
    std::vector<uint32_t> colours(256);
    // Only entry 255 passes 24 bits: 255 * 0x010203 is 0x10100FD, but the carry falls on a bit
    // that 0xFF000000 already sets, so the entry becomes 0xFF0100FD and its top byte stays 0xFF.
    for (uint32_t i = 0; i < 256; i++) colours[i] = 0xFF000000u | i * 0x010203u;
    colours[0] = 0xFFFF00FF;
    PaletteDesc desc{0xFF0000, 0xFF00, 0xFF, 0xFF000000, 256, 32, colours.data()};
    // A copy takes the palette and the key, so the shared pixformat8 is unchanged for its other
    // users. The palette must be registered first, as its id goes into the format.
    PixFormat p8 = pixformat8;
    p8.paletteid = PIX_registerpalette(&desc);
    p8.flags |= PIXF_KEYED;
    p8.colourkey = 0;
    return {filled(256, 256, TEX_MIPMAPS, &pixformat565, 1), filled(64, 64, 0, &pixformat565, 2),
            filled(256, 128, 0, &pixformat1555, 3), filled(256, 256, 0, &p8, 4), filled(64, 64, 0, &pixformat4444, 5)};
}

// Render states hold for the quads that follow until they are set again, so the order of the calls
// decides how each layer is drawn. The sky comes first at w 1000, the stands lie at 130 and the
// field ends at 120.
void drawframe(const Textures& t) {
    clearbuffers(CLEAR_COLOUR | CLEAR_DEPTH, 0);
    setrenderstate(RS_COLOUROP, 0);
    setrenderstate(RS_TEXTURE, 0xFFFFFFFFu);
    quad(0, 0, 640, 250, 1000, 1000, 0xFF3050A0, 0, 0, 0, 0);
    // The field with its detail texture as a second stage.
    setrenderstate(RS_FOGMODE, 2);
    setrenderstatef(RS_FOGEND, 0.8f);
    setrenderstate(RS_DEPTHCOMPARE, 5);
    setrenderstate(RS_COLOUROP, 1);
    setrenderstate(RS_TEXTURE, t.detail->page);
    // The push stands between the two texture selections, so that the detail and the grass go to
    // different stages. The pop after the 64 quads must balance it before the crowd is drawn.
    pushtexturestage();
    setrenderstate(RS_TEXTURE, t.grass->page);
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++) {
            // Each row reaches about 1.53 times as deep as the one before, from 4 to 120 in eight
            // steps. Row 0 spans z 4 to 6.12, which gives y 675 up to about 510, below the 480
            // lines of the mode; row 7 ends at y 215.8.
            float z0 = 4.0f * std::pow(30.0f, j / 8.0f), z1 = 4.0f * std::pow(30.0f, (j + 1) / 8.0f);
            float y0 = 200.0f + 1900.0f / z1, y1 = 200.0f + 1900.0f / z0;
            // The depths are passed as z1, z0 because the upper edge y0 is the far one.
            quad(float(i) * 80, y0, float(i + 1) * 80, y1, z1, z0, 0xFFFFFFFF, i * 32.0f, j * 32.0f, i * 32.0f + 32,
                 j * 32.0f + 32);
        }
    poptexturestage();
    setrenderstate(RS_FOGMODE, 0);
    setrenderstate(RS_TEXTURE, t.crowd->page);
    for (int row = 0; row < 2; row++)
        for (int i = 0; i < 150; i++) {
            // The 150 strips of 4.8 pixels abut and run from -40 to 680, so they overhang both
            // sides of the screen. The two rows overlap by three lines.
            float x0 = -40.0f + i * 720.0f / 150.0f, y0 = 120.0f + row * 45.0f;
            quad(x0, y0, x0 + 4.8f, y0 + 48, 130, 130, 0xFFFFFFFF, x0 * 2, row * 64.0f, x0 * 2 + 10, row * 64.0f + 64);
        }
    // Seeding anew in each frame gives every iteration the same figures and sprites.
    std::mt19937 rng(3);
    setrenderstate(RS_TEXTURE, t.figure->page);
    for (int p = 0; p < 22; p++) {
        float bx = 40.0f + float(rng() % 540), by = 230.0f + float(rng() % 160), w = 10.0f + float(rng() % 30);
        for (int gy = 0; gy < 10; gy++)
            for (int gx = 0; gx < 4; gx++) {
                // The 4 x 10 patches make a figure of 34 x 80 pixels that shows 256 x 256 texels
                // once.
                float x0 = bx + gx * 8.5f, y0 = by + gy * 8.0f;
                quad(x0, y0, x0 + 8.5f, y0 + 8, w, w, 0xFFFFFFFF, gx * 64.0f, gy * 25.6f, gx * 64.0f + 64,
                     gy * 25.6f + 25.6f);
            }
    }
    // Blended sprites leave the depth buffer alone, so one drawn early cannot hide a later one
    // that lies behind it.
    setrenderstate(RS_DEPTHWRITE, 0);
    setrenderstate(RS_TEXTURE, t.smoke->page);
    for (int s = 0; s < 300; s++) {
        float x = float(rng() % 620), y = float(rng() % 460), w = 5.0f + float(rng() % 50);
        quad(x, y, x + 14, y + 14, w, w, 0xC0FFFFFF, 0, 0, 64, 64);
    }
    // The state would otherwise carry over into the next frame, which does not set it before its
    // field.
    setrenderstate(RS_DEPTHWRITE, 1);
    fliprender();
}

int nothing() { return 1; }
int opentextures() { return inittextures(0x400000); }
int checkmode(int, int, int) { return 1; }
int setmode(const RenderMode*) { return 1; }
void setstate(uint32_t, uint32_t) {}
void clear(uint32_t, uint32_t) {}
void flip() {}
void draw(RenderVertex*, uint32_t) {}
// The texture entries reach the real manager, because maketextures still creates and uploads its
// textures when nothing is drawn.
const RenderOps nullops = {nothing, nothing, opentextures, killtextures, checkmode, setmode,
                           nothing, setstate, clear,        flip,         nullptr,   draw};

void BM_AccelMatchFrame(benchmark::State& state) {
    static const MemStartup startup = {0, 32u << 20, 8192, 8};
    MEM_init(&startup);
    PIX_initpalettes();
    renderkind = RENDERKIND_GLIDE;
    initpixformats(renderkind);
    GLIDE_load();
    const RenderOps* saved = renderbackends[3];
    // Drawing on whatever an earlier benchmark left (a headless display turns it off), as found after.
    const bool drawing = RAST_drawing();
    RAST_setdrawing(true);
    if (state.range(0) == 1) {
        GLIDE_entries()->drawarray = [](uint32_t, uint32_t, const void* const*) {};
        GLIDE_entries()->drawarraycontiguous = [](uint32_t, uint32_t, const void*, uint32_t) {};
    }
    if (state.range(0) == 2) renderbackends[3] = &nullops;
    // Both the failed start and the normal end come through here. The renderer stops while the
    // table still holds the back end that started it; only then is the saved entry put back.
    auto finish = [&] {
        stoprender();
        renderbackends[3] = saved;
        GLIDE_load();
        RAST_setdrawing(drawing);
        PIX_killpalettes();
        MEM_shutdown();
    };
    if (!startrender(3) || !setrendermode(640, 480, 16)) {
        state.SkipWithError("no display");
        finish();
        return;
    }
    Textures t = maketextures();
    for (auto _ : state) {
        drawframe(t);
        benchmark::ClobberMemory();
    }
    finish();
}

}  // namespace

BENCHMARK(BM_AccelMatchFrame)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
