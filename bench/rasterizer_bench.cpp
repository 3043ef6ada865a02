// The software rasterizer's speed: fill rates of 640x480 quads (flat, depth-tested, and bilinear P8
// with fog, depth and blend), and a match-like frame of about 3,000 triangles: sky, a perspective
// field with a mipmapped 565 texture and a detail texture, a stadium, 22 keyed figures and 300
// blended sprites, fogged, at an overdraw of about 2. Run on one core (taskset -c N).
#include "platform/rasterizer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

// The render queue's vertex, followed by the second unit's coordinates for detail texturing.
struct Vert {
    float x, y, q;
    uint32_t argb;
    float s, t, w;
    float s1, t1, w1;
};
static_assert(sizeof(Vert) == 40);

constexpr int WIDTH = 640, HEIGHT = 480;

Vert vert(float x, float y, float w, uint32_t argb, float s, float t) {
    float q = 1.0f / w;
    return {x, y, q, argb, s * q, t * q, q, 0, 0, 0};
}

void quad(std::vector<Vert>& out, const Vert& a, const Vert& b, const Vert& c, const Vert& d) {
    out.insert(out.end(), {a, b, c, a, c, d});
}

// ---- textures in memory ----

uint32_t nextaddress[2];

// Downloads every level (levels made by halving, box filtered) of a width x height texture of
// 8-bit or 16-bit texels on one unit; returns the info for RAST_texsource.
RastTexInfo download(uint32_t unit, uint32_t format, int wlog, int hlog, bool mipmaps,
                     const std::vector<uint16_t>& texels, uint32_t* start) {
    int large = std::max(wlog, hlog), aspect = wlog - hlog;
    RastTexInfo info = {mipmaps ? 0 : large, large, aspect, format, nullptr};
    *start = nextaddress[unit];
    nextaddress[unit] += RAST_texmemrequired(RAST_BOTH, &info);
    std::vector<uint16_t> level = texels;
    int w = 1 << wlog, h = 1 << hlog;
    for (int e = large; e >= info.smallexp; e--) {
        std::vector<uint8_t> bytes;
        for (uint16_t texel : level) {
            bytes.push_back(uint8_t(texel));
            if (format != RAST_FMT_P8) bytes.push_back(uint8_t(texel >> 8));
        }
        RAST_downloadlevelpartial(unit, *start, e, large, aspect, format, RAST_BOTH, bytes.data(), 0, h - 1);
        int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
        std::vector<uint16_t> next(size_t(nw) * nh);
        for (int y = 0; y < nh; y++)
            for (int x = 0; x < nw; x++) {
                uint16_t c = level[size_t(std::min(2 * y, h - 1)) * w + std::min(2 * x, w - 1)];
                if (format == RAST_FMT_RGB565) {  // average four 565 texels
                    uint32_t r = 0, g = 0, b = 0;
                    for (int dy = 0; dy < 2; dy++)
                        for (int dx = 0; dx < 2; dx++) {
                            uint16_t t = level[size_t(std::min(2 * y + dy, h - 1)) * w + std::min(2 * x + dx, w - 1)];
                            r += t >> 11;
                            g += (t >> 5) & 63;
                            b += t & 31;
                        }
                    c = uint16_t((r / 4) << 11 | (g / 4) << 5 | (b / 4));
                }
                next[size_t(y) * nw + x] = c;
            }
        level.swap(next);
        w = nw;
        h = nh;
    }
    return info;
}

struct Textures {
    RastTexInfo grass, detail, crowd, figure, smoke;
    uint32_t grassat, detailat, crowdat, figureat, smokeat;
};

Textures maketextures() {
    std::mt19937 rng(7);
    Textures t;
    nextaddress[0] = nextaddress[1] = 0;
    uint32_t palette[256];
    for (uint32_t i = 0; i < 256; i++)
        palette[i] = 0xFF000000u | (i * 0x010203u & 0xFFFFFF);
    palette[0] = 0x00FF00FF;  // the figures' key
    for (uint32_t i = 200; i < 256; i++) palette[i] = (i - 200) * 4u << 24 | 0xC0C0C0;  // smoke alphas
    RAST_downloadtable(RAST_TABLE_PALETTE, palette, 0, 255);

    std::vector<uint16_t> grass(256 * 256);
    for (size_t i = 0; i < grass.size(); i++) {
        uint32_t n = rng() & 15;
        grass[i] = uint16_t((4 + n / 4) << 11 | (30 + n) << 5 | (6 + n / 2));
        if ((i % 256) % 32 < 2) grass[i] = 0xFFFF;  // yard lines
    }
    t.grass = download(0, RAST_FMT_RGB565, 8, 8, true, grass, &t.grassat);
    std::vector<uint16_t> detail(64 * 64);
    for (uint16_t& d : detail) d = uint16_t((rng() & 7) << 11 | (rng() & 15) << 5 | (rng() & 7));
    t.detail = download(1, RAST_FMT_RGB565, 6, 6, true, detail, &t.detailat);
    std::vector<uint16_t> crowd(256 * 64);
    for (uint16_t& c : crowd) c = uint16_t(1 + rng() % 199);
    t.crowd = download(0, RAST_FMT_P8, 8, 6, false, crowd, &t.crowdat);
    std::vector<uint16_t> figure(32 * 64);
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 32; x++) figure[size_t(y) * 32 + x] = (std::abs(x - 16) < 4 + y / 8) ? uint16_t(1 + (x + y) % 150) : 0;
    t.figure = download(0, RAST_FMT_P8, 5, 6, false, figure, &t.figureat);
    std::vector<uint16_t> smoke(32 * 32);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) smoke[size_t(y) * 32 + x] = uint16_t(200 + std::max(0, 55 - (std::abs(x - 16) + std::abs(y - 16)) * 3));
    t.smoke = download(0, RAST_FMT_P8, 5, 5, false, smoke, &t.smokeat);
    return t;
}

// ---- states ----

// The drawing switch as an earlier benchmark left it (a headless display turns it off).
bool drawingbefore = true;

// The rasterizer shut down, the drawing switch as it was found and one thread, whatever runs next.
void closeoutput() {
    RAST_shutdown();
    RAST_setdrawing(drawingbefore);
    RAST_setthreads(1);
}

// A fresh rasterizer with drawing on, drawing on the given number of threads (the figures of one
// core with 1); false, the benchmark skipped, when the output cannot open.
bool open(benchmark::State& state, uint32_t threads = 1) {
    drawingbefore = RAST_drawing();
    RAST_setthreads(threads);
    RAST_resetfacts();
    RAST_init();
    RAST_setdrawing(true);
    if (RAST_open(RAST_RES_640x480, 0, 0, 0, 3, 1) == 0) {
        closeoutput();
        state.SkipWithError("the rasterizer's output did not open");
        return false;
    }
    RAST_vertexlayout(RAST_PARAM_XY, 0, 1);
    RAST_vertexlayout(RAST_PARAM_Q, 8, 1);
    RAST_vertexlayout(RAST_PARAM_ARGB, 12, 1);
    RAST_vertexlayout(RAST_PARAM_ST0, 16, 1);
    RAST_texcombine(0, RAST_FUNC_LOCAL, 0, RAST_FUNC_LOCAL, 0, 0, 0);
    RAST_texcombine(1, RAST_FUNC_LOCAL, 0, RAST_FUNC_LOCAL, 0, 0, 0);
    RAST_dithermode(RAST_DITHER_4X4);
    RAST_fogcolor(0xFF807070);
    uint8_t table[RAST_FOGENTRIES];
    RAST_foggenerateexp2(table, 0.02f);
    RAST_fogtable(table);
    return true;
}

void vertexcolour() {
    RAST_colorcombine(RAST_FUNC_LOCAL, 0, RAST_LOCAL_VERTEX, RAST_OTHER_CONSTANT, 0);
    RAST_alphacombine(RAST_FUNC_LOCAL, 0, RAST_LOCAL_VERTEX, RAST_OTHER_VERTEX, 0);
}

void texturetimesvertex() {
    RAST_colorcombine(RAST_FUNC_SCALE_OTHER, RAST_FACTOR_LOCAL, RAST_LOCAL_VERTEX, RAST_OTHER_TEXTURE, 0);
    RAST_alphacombine(RAST_FUNC_SCALE_OTHER, RAST_FACTOR_LOCAL, RAST_LOCAL_VERTEX, RAST_OTHER_TEXTURE, 0);
}

void blend(bool on) {
    if (on) RAST_blendfunction(RAST_BLEND_SRCALPHA, RAST_BLEND_ONEMINUSSRCALPHA, RAST_BLEND_ONE, RAST_BLEND_ZERO);
    else RAST_blendfunction(RAST_BLEND_ONE, RAST_BLEND_ZERO, RAST_BLEND_ONE, RAST_BLEND_ZERO);
}

void depth(bool on) {
    RAST_depthbuffermode(on ? RAST_DEPTH_W : RAST_DEPTH_OFF);
    RAST_depthfunction(RAST_CMP_LEQUAL);
    RAST_depthmask(on);
}

void source(uint32_t unit, const RastTexInfo& info, uint32_t start, bool bilinear, bool mipmap) {
    RAST_texsource(unit, start, RAST_BOTH, &info);
    RAST_texfiltermode(unit, bilinear, bilinear);
    RAST_texmipmapmode(unit, mipmap ? RAST_MIPMAP_NEAREST : RAST_MIPMAP_OFF, 0);
    RAST_texclampmode(unit, RAST_WRAP, RAST_WRAP);
}

void draw(const std::vector<Vert>& v) {
    RAST_drawarraycontiguous(RAST_TRIANGLES, uint32_t(v.size()), v.data(), sizeof(Vert));
}

// ---- fill rates ----

std::vector<Vert> screenquad(float wnear, float wfar, float repeat) {
    std::vector<Vert> v;
    quad(v, vert(0, 0, wfar, 0xFF4080C0, 0, 0), vert(WIDTH, 0, wfar, 0xFFC08040, 256 * repeat, 0),
         vert(WIDTH, HEIGHT, wnear, 0xFF80C040, 256 * repeat, 256 * repeat),
         vert(0, HEIGHT, wnear, 0xFF40C080, 0, 256 * repeat));
    return v;
}

void fill(benchmark::State& state, bool depthon, bool textured, uint32_t threads = 1) {
    if (!open(state, threads)) return;
    Textures t = maketextures();
    std::vector<Vert> v = screenquad(2.0f, textured ? 30.0f : 3.0f, 4.0f);
    RAST_clear(0, 0, 0xFFFF);
    if (textured) {
        texturetimesvertex();
        source(0, t.crowd, t.crowdat, true, false);
        RAST_fogmode(RAST_FOG_TABLE);
        blend(true);
        for (Vert& x : v) x.argb = 0xC0FFFFFF;
    } else {
        vertexcolour();
        blend(false);
    }
    depth(depthon);
    for (auto _ : state) {
        draw(v);
        benchmark::ClobberMemory();
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(double(state.iterations()) * WIDTH * HEIGHT / 1e6, benchmark::Counter::kIsRate);
    closeoutput();
}

void BM_FillFlat(benchmark::State& state) { fill(state, false, false); }
void BM_FillDepth(benchmark::State& state) { fill(state, true, false); }
void BM_FillBilinearP8FogDepthBlend(benchmark::State& state) { fill(state, true, true); }
// The same on band threads (the argument): wall time.
void BM_FillBilinearP8FogDepthBlendThreads(benchmark::State& state) {
    fill(state, true, true, uint32_t(state.range(0)));
}

// ---- the match-like frame ----

struct Frame {
    std::vector<Vert> sky, field, stadium, figures, sprites;
    double area;  // the triangles' screen area
};

// The triangles' area inside the screen (each clipped to it), in pixels.
double trianglearea(const std::vector<Vert>& v) {
    double sum = 0;
    for (size_t i = 0; i + 2 < v.size(); i += 3) {
        std::vector<std::pair<double, double>> poly = {{v[i].x, v[i].y}, {v[i + 1].x, v[i + 1].y}, {v[i + 2].x, v[i + 2].y}};
        // Cut by x >= 0, x <= WIDTH, y >= 0, y <= HEIGHT in turn.
        for (int edge = 0; edge < 4; edge++) {
            auto inside = [edge](const std::pair<double, double>& p) {
                return edge == 0 ? p.first >= 0 : edge == 1 ? p.first <= WIDTH : edge == 2 ? p.second >= 0 : p.second <= HEIGHT;
            };
            auto cross = [edge](const std::pair<double, double>& a, const std::pair<double, double>& b) {
                double bound = edge == 0 || edge == 2 ? 0.0 : (edge == 1 ? WIDTH : HEIGHT);
                double t = edge < 2 ? (bound - a.first) / (b.first - a.first) : (bound - a.second) / (b.second - a.second);
                return std::pair<double, double>{a.first + t * (b.first - a.first), a.second + t * (b.second - a.second)};
            };
            std::vector<std::pair<double, double>> out;
            for (size_t k = 0; k < poly.size(); k++) {
                const auto& a = poly[k];
                const auto& b = poly[(k + 1) % poly.size()];
                if (inside(a)) out.push_back(a);
                if (inside(a) != inside(b)) out.push_back(cross(a, b));
            }
            poly.swap(out);
        }
        double twice = 0;
        for (size_t k = 0; k < poly.size(); k++) {
            const auto& a = poly[k];
            const auto& b = poly[(k + 1) % poly.size()];
            twice += a.first * b.second - b.first * a.second;
        }
        sum += std::fabs(twice) / 2;
    }
    return sum;
}

Frame makeframe() {
    Frame f;
    // Sky: the whole screen behind everything, a gradient.
    quad(f.sky, vert(0, 0, 1000, 0xFF3050A0, 0, 0), vert(WIDTH, 0, 1000, 0xFF3050A0, 0, 0),
         vert(WIDTH, HEIGHT, 1000, 0xFFA0B0D0, 0, 0), vert(0, HEIGHT, 1000, 0xFFA0B0D0, 0, 0));
    // Field: a ground plane seen from a camera 12 units up, 8x8 cells (128 triangles) from w = 4
    // at the bottom of the screen to w = 120 at the horizon (y = 200).
    auto ground = [](float gx, float gz, Vert* out) {
        float w = gz, sx = 320.0f + 300.0f * gx / w, sy = 200.0f + 1900.0f / w;
        *out = vert(sx, sy, w, 0xFFFFFFFF, gx * 8.0f, gz * 8.0f);
        out->s1 = out->s * 7.0f;
        out->t1 = out->t * 7.0f;
        out->w1 = out->q;
    };
    for (int i = 0; i < 8; i++)
        for (int j = 0; j < 8; j++) {
            float z0 = 4.0f * std::pow(30.0f, j / 8.0f), z1 = 4.0f * std::pow(30.0f, (j + 1) / 8.0f);
            float x0 = -40.0f + 10.0f * i, x1 = x0 + 10.0f;
            Vert a, b, c, d;
            ground(x0, z0, &a);
            ground(x1, z0, &b);
            ground(x1, z1, &c);
            ground(x0, z1, &d);
            quad(f.field, a, b, c, d);
        }
    // Stadium: 300 quads (600 triangles) of stands in a band around the horizon, two rows.
    for (int row = 0; row < 2; row++)
        for (int i = 0; i < 150; i++) {
            float x0 = -40.0f + i * (WIDTH + 80.0f) / 150.0f, x1 = x0 + (WIDTH + 80.0f) / 150.0f;
            float y0 = 120.0f + row * 45.0f, y1 = y0 + 48.0f, w = 130.0f - row * 5.0f;
            quad(f.stadium, vert(x0, y0, w, 0xFFFFFFFF, x0 * 2, row * 128.0f), vert(x1, y0, w, 0xFFFFFFFF, x1 * 2, row * 128.0f),
                 vert(x1, y1, w, 0xFFFFFFFF, x1 * 2, row * 128.0f + 128), vert(x0, y1, w, 0xFFFFFFFF, x0 * 2, row * 128.0f + 128));
        }
    // 22 figures of 80 triangles: a 4x10 grid of quads over a 34x80 pixel box.
    std::mt19937 rng(3);
    for (int p = 0; p < 22; p++) {
        float bx = 40.0f + float(rng() % 540), by = 230.0f + float(rng() % 160), w = 10.0f + float(rng() % 30);
        for (int gy = 0; gy < 10; gy++)
            for (int gx = 0; gx < 4; gx++) {
                float x0 = bx + gx * 8.5f, y0 = by + gy * 8.0f, s0 = gx * 64.0f, t0 = gy * 51.2f;
                quad(f.figures, vert(x0, y0, w, 0xFFFFFFFF, s0, t0), vert(x0 + 8.5f, y0, w, 0xFFFFFFFF, s0 + 64, t0),
                     vert(x0 + 8.5f, y0 + 8, w, 0xFFFFFFFF, s0 + 64, t0 + 51.2f),
                     vert(x0, y0 + 8, w, 0xFFFFFFFF, s0, t0 + 51.2f));
            }
    }
    // 300 blended sprites of 14x14 pixels (two triangles each).
    for (int s = 0; s < 300; s++) {
        float x = float(rng() % 620), y = float(rng() % 460), w = 5.0f + float(rng() % 50);
        quad(f.sprites, vert(x, y, w, 0xC0FFFFFF, 0, 0), vert(x + 14, y, w, 0xC0FFFFFF, 256, 0),
             vert(x + 14, y + 14, w, 0xC0FFFFFF, 256, 256), vert(x, y + 14, w, 0xC0FFFFFF, 0, 256));
    }
    f.area = trianglearea(f.sky) + trianglearea(f.field) + trianglearea(f.stadium) + trianglearea(f.figures) +
             trianglearea(f.sprites);
    return f;
}

// parts: a mask of the five groups (1 sky, 2 field, 4 stadium, 8 figures, 16 sprites) drawn.
void drawframe(const Frame& f, const Textures& t, uint32_t parts = 31) {
    RAST_clear(0xFF000000, 0, 0xFFFF);
    RAST_chromakeymode(0);
    RAST_fogmode(RAST_FOG_OFF);
    depth(false);
    blend(false);
    vertexcolour();
    if (parts & 1) draw(f.sky);

    // The field: unit 0 the mipmapped grass, unit 1 the detail texture on its own coordinates.
    RAST_fogmode(RAST_FOG_TABLE);
    depth(true);
    texturetimesvertex();
    source(0, t.grass, t.grassat, true, true);
    source(1, t.detail, t.detailat, true, true);
    RAST_texdetailcontrol(0, 4, 5, 1.0f);
    RAST_texcombine(0, RAST_FUNC_SCALE_OTHER_ADD_LOCAL, RAST_FACTOR_DETAIL, RAST_FUNC_LOCAL, 0, 0, 0);
    RAST_vertexlayout(RAST_PARAM_ST1, 28, 1);
    if (parts & 2) draw(f.field);
    RAST_vertexlayout(RAST_PARAM_ST1, 28, 0);
    RAST_texcombine(0, RAST_FUNC_LOCAL, 0, RAST_FUNC_LOCAL, 0, 0, 0);

    source(0, t.crowd, t.crowdat, true, false);
    if (parts & 4) draw(f.stadium);

    RAST_chromakeymode(1);
    RAST_chromakeyvalue(0xFFFF00FF);
    source(0, t.figure, t.figureat, true, false);
    if (parts & 8) draw(f.figures);
    RAST_chromakeymode(0);

    blend(true);
    RAST_depthmask(0);
    source(0, t.smoke, t.smokeat, true, false);
    if (parts & 16) draw(f.sprites);
}

void BM_MatchFrame(benchmark::State& state) {
    if (!open(state)) return;
    Textures t = maketextures();
    Frame f = makeframe();
    for (auto _ : state) {
        drawframe(f, t);
        RAST_swap(1);
        benchmark::ClobberMemory();
    }
    size_t triangles = (f.sky.size() + f.field.size() + f.stadium.size() + f.figures.size() + f.sprites.size()) / 3;
    state.counters["triangles"] = double(triangles);
    state.counters["overdraw"] = f.area / (WIDTH * HEIGHT);
    closeoutput();
}

// The frame on band threads (the argument): wall time.
void BM_MatchFrameThreads(benchmark::State& state) {
    if (!open(state, uint32_t(state.range(0)))) return;
    Textures t = maketextures();
    Frame f = makeframe();
    for (auto _ : state) {
        drawframe(f, t);
        RAST_swap(1);
        benchmark::ClobberMemory();
    }
    closeoutput();
}

// One group of the frame alone (the argument as drawframe's parts), with the clear and the swap.
void BM_MatchFramePart(benchmark::State& state) {
    if (!open(state)) return;
    Textures t = maketextures();
    Frame f = makeframe();
    for (auto _ : state) {
        drawframe(f, t, uint32_t(state.range(0)));
        RAST_swap(1);
        benchmark::ClobberMemory();
    }
    closeoutput();
}

}  // namespace

BENCHMARK(BM_FillFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillDepth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillBilinearP8FogDepthBlend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillBilinearP8FogDepthBlendThreads)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchFrameThreads)->Arg(1)->Arg(2)->Arg(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MatchFramePart)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);
