// The movies of the data disc ("cinema/"): the title sequence that opens the game, painted here
// frame by frame with a small scanline painter and lettered with DejaVu Sans Bold through FreeType,
// encoded with the builder's video encoder, with its music (note data rendered by FluidSynth) in
// sound chunks interleaved by time; the other clips of the clip table (the studio sting, the
// presenter's welcome, the tournament and championship clips and two presenters' fifteen milestone
// clips) as short animated title cards with a spoken line (eSpeak NG); and a one-frame movie for tests.
#include "mkdata.h"

#include "chunkwriter.h"
#include "contentcache.h"
#include "espeakvoice.h"
#include "lettering.h"
#include "soundchunkwriter.h"
#include "tunerender.h"
#include "videoencoder.h"


#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int W = 320, H = 240;
constexpr int FPS = 15;
constexpr int FRAMES = 8 * FPS;
// 1000 / 15 ms in 16.16, rounded.
constexpr uint32_t FRAMEDURATION = (1000u * 65536u + FPS / 2) / FPS;
constexpr uint32_t ENCODERVERSION = 1;
constexpr int TESTFRAMES[] = {15, 60, 105, FRAMES - 1};
const char* const FONTFILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

struct Rgb {
    double r, g, b;
};

struct Canvas {
    std::vector<Rgb> pixels = std::vector<Rgb>(size_t(W) * H);
    Rgb& at(int x, int y) { return pixels[size_t(y) * W + size_t(x)]; }
};

double smooth(double edge0, double edge1, double x) {
    double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double hashnoise(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}

void blend(Rgb& p, const Rgb& c, double alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    p.r += (c.r - p.r) * alpha;
    p.g += (c.g - p.g) * alpha;
    p.b += (c.b - p.b) * alpha;
}

void add(Rgb& p, const Rgb& c, double amount) {
    p.r += c.r * amount;
    p.g += c.g * amount;
    p.b += c.b * amount;
}

// A filled convex polygon, scanline by scanline, with its edge pixels covered by halves.
void fillpolygon(Canvas& canvas, const std::vector<std::pair<double, double>>& points, const Rgb& colour,
                 double alpha) {
    double top = H, bottom = 0;
    for (auto& p : points) top = std::min(top, p.second), bottom = std::max(bottom, p.second);
    for (int y = std::max(0, int(std::floor(top))); y < std::min(H, int(std::ceil(bottom)) + 1); y++) {
        double sy = y + 0.5, left = 1e9, right = -1e9;
        for (size_t i = 0; i < points.size(); i++) {
            auto a = points[i], b = points[(i + 1) % points.size()];
            if ((a.second <= sy && b.second > sy) || (b.second <= sy && a.second > sy)) {
                double x = a.first + (sy - a.second) / (b.second - a.second) * (b.first - a.first);
                left = std::min(left, x), right = std::max(right, x);
            }
        }
        if (left > right) continue;
        for (int x = std::max(0, int(std::floor(left))); x < std::min(W, int(std::ceil(right))); x++) {
            double cover = std::clamp(std::min(x + 1 - left, right - x), 0.0, 1.0);
            blend(canvas.at(x, y), colour, alpha * cover);
        }
    }
}

// A soft round glow added around a point.
void glow(Canvas& canvas, double cx, double cy, double radius, const Rgb& colour, double strength) {
    int r = int(radius * 3);
    for (int y = std::max(0, int(cy) - r); y < std::min(H, int(cy) + r + 1); y++)
        for (int x = std::max(0, int(cx) - r); x < std::min(W, int(cx) + r + 1); x++) {
            double d2 = ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy)) / (radius * radius);
            add(canvas.at(x, y), colour, strength * std::exp(-d2));
        }
}


// The mask grown by radius pixels (the outline under the letters).
std::vector<uint8_t> grow(const std::vector<uint8_t>& mask, int radius) {
    std::vector<uint8_t> out(mask.size(), 0);
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            uint8_t best = 0;
            for (int dy = -radius; dy <= radius; dy++)
                for (int dx = -radius; dx <= radius; dx++) {
                    int sx = x + dx, sy = y + dy;
                    if (sx < 0 || sx >= W || sy < 0 || sy >= H || dx * dx + dy * dy > radius * radius + 1) continue;
                    best = std::max(best, mask[size_t(sy) * W + size_t(sx)]);
                }
            out[size_t(y) * W + size_t(x)] = best;
        }
    return out;
}

struct Titles {
    std::vector<uint8_t> title, titleoutline, sub, suboutline, tag;
};

Titles letter() {
    const MkLettering l(FONTFILE);
    Titles t;
    t.title = l.cover("TOLVAR", 58, W / 2.0, 92, 2, W, H);
    t.titleoutline = grow(t.title, 3);
    t.sub = l.cover("PGX 2000", 30, W / 2.0, 128, 3, W, H);
    t.suboutline = grow(t.sub, 2);
    t.tag = l.cover("PRO FOOTBALL", 14, W / 2.0, 206, 4, W, H);
    return t;
}

// The camera: how far the horizon sits from the top (it sweeps up as the camera tilts down to the
// field) and the sideways pan in yards.
struct Camera {
    double horizon;
    double pan;
};

Camera cameraat(double t) {
    double s = smooth(0.4, 4.2, t);
    return Camera{330.0 - 250.0 * s, -24.0 * (1 - s)};
}

// Screen x of a far-side point at world x yards.
double farx(const Camera& cam, double wx) { return W / 2.0 + (wx - cam.pan) * 2.4; }

void paintsky(Canvas& c, const Camera& cam, double lights) {
    for (int y = 0; y < H; y++) {
        double up = std::clamp((cam.horizon - y) / 330.0, 0.0, 1.0);
        Rgb sky{8 + 26 * (1 - up), 12 + 30 * (1 - up), 30 + 50 * (1 - up)};
        // The floodlights wash the air above the stadium.
        sky.r += 30 * lights * (1 - up), sky.g += 32 * lights * (1 - up), sky.b += 26 * lights * (1 - up);
        for (int x = 0; x < W; x++) {
            Rgb& p = c.at(x, y);
            p = sky;
            uint32_t sx = uint32_t(x + int(cam.pan * 2.4) + 4000), sy = uint32_t(y - int(cam.horizon) + 4000);
            double star = hashnoise(sx, sy, 7);
            if (star > 0.9975 && up > 0.25) add(p, {200, 200, 220}, (star - 0.9975) * 400 * (1 - 0.6 * lights));
        }
    }
}

// The far stands: a dark bowl rising from the field with a crowd of faint dots and a lit rim.
void paintstands(Canvas& c, const Camera& cam, double lights) {
    for (int x = 0; x < W; x++) {
        double wx = (x - W / 2.0) / 2.4 + cam.pan;
        double rim = cam.horizon - 58 - 10 * std::cos(wx / 40.0);
        for (int y = std::max(0, int(rim)); y < std::min(H, int(cam.horizon)); y++) {
            Rgb& p = c.at(x, y);
            double rows = (cam.horizon - y) / (cam.horizon - rim);
            p = {18 + 10 * rows, 18 + 10 * rows, 28 + 12 * rows};
            double fan = hashnoise(uint32_t(wx * 3 + 1000), uint32_t(y - int(cam.horizon) + 500), 3);
            if (fan > 0.55) {
                static const Rgb shirts[] = {{170, 40, 40}, {220, 220, 220}, {40, 60, 160}, {200, 160, 40}, {90, 90, 90}};
                blend(p, shirts[int(fan * 97) % 5], 0.35 * (0.3 + 0.7 * lights));
            }
            if (y < rim + 3) blend(p, {230, 230, 210}, 0.5 * lights);
        }
    }
}

// The light towers behind the stands: poles and banks of lamps that switch on one after the other.
void painttowers(Canvas& c, const Camera& cam, double t) {
    const double towers[4] = {-70, -24, 24, 70};
    for (int i = 0; i < 4; i++) {
        double on = smooth(0.3 + 0.4 * i, 0.45 + 0.4 * i, t);
        double x = farx(cam, towers[i]);
        double base = cam.horizon - 50, top = cam.horizon - 150;
        fillpolygon(c, {{x - 2.5, base}, {x + 2.5, base}, {x + 1.5, top}, {x - 1.5, top}}, {40, 42, 48}, 1);
        fillpolygon(c, {{x - 18, top - 22}, {x + 18, top - 22}, {x + 18, top + 2}, {x - 18, top + 2}}, {34, 36, 40}, 1);
        for (int row = 0; row < 3; row++)
            for (int col = 0; col < 5; col++) {
                double lx = x - 14 + col * 7, ly = top - 18 + row * 7;
                Rgb lamp = {60 + 195 * on, 60 + 195 * on, 60 + 180 * on};
                fillpolygon(c, {{lx - 2.5, ly - 2.5}, {lx + 2.5, ly - 2.5}, {lx + 2.5, ly + 2.5}, {lx - 2.5, ly + 2.5}}, lamp, 1);
            }
        if (on > 0) {
            glow(c, x, top - 11, 16, {255, 250, 225}, 0.55 * on);
            glow(c, x, top - 11, 44, {120, 130, 150}, 0.22 * on);
        }
    }
}

// The turf in perspective: mown stripes five yards wide between the yard lines, which run away from
// the camera and meet at the horizon; a lit centre. Lines and stripe edges are covered by the share of
// the pixel they take, so the far field does not shimmer.
void paintfield(Canvas& c, const Camera& cam, double lights) {
    for (int y = std::max(0, int(cam.horizon)); y < H; y++) {
        double below = y + 0.5 - cam.horizon;
        double step = 25.0 / below;  // yards across per pixel at this row
        double light = (0.35 + 0.65 * lights) * (0.75 + 0.25 * std::min(1.0, below / 120.0));
        for (int x = 0; x < W; x++) {
            double u = (x + 0.5 - W / 2.0) * step + cam.pan;
            // The stripe's share: how much of the pixel lies on the lighter stripe.
            double phase = u / 5.0 - std::floor(u / 5.0);  // 0..1 within a 5-yard band pair
            double edge = std::min(phase, 1 - phase) * 5.0 / step;  // pixels to the nearest stripe edge
            bool light1 = int(std::floor(u / 5.0 + 1000)) % 2 == 0;
            double share = light1 ? 0.5 + std::min(0.5, edge) : 0.5 - std::min(0.5, edge);
            if (step > 2.5) share = 0.5;  // stripes thinner than half a pixel blend to their mean
            Rgb p{34 + 6 * share, 112 + 16 * share, 42 + 6 * share};
            double spot = std::exp(-((x - W / 2.0) * (x - W / 2.0)) / (2 * 140.0 * 140.0));
            double k = light * (0.85 + 0.15 * spot);
            p = {p.r * k, p.g * k, p.b * k};
            // Yard lines every five yards, 0.3 yd wide as seen from up here.
            double distance = std::fabs(std::remainder(u, 5.0)) / step;  // pixels
            double half = 0.15 / step;
            double cover = half >= 0.5 ? std::clamp(half + 0.5 - distance, 0.0, 1.0)
                                       : std::clamp(1 - distance, 0.0, 1.0) * 2 * half;
            blend(p, {235 * k + 20, 238 * k + 20, 232 * k + 20}, cover);
            c.at(x, y) = p;
        }
    }
}

// The ball, spinning about its long axis: a brown oval with shading and white laces that travel
// across it as it turns.
void paintball(Canvas& c, double cx, double cy, double size, double spin, double alpha) {
    const double a = size, b = size * 0.62;  // half axes
    for (int y = std::max(0, int(cy - b - 2)); y < std::min(H, int(cy + b + 3)); y++)
        for (int x = std::max(0, int(cx - a - 2)); x < std::min(W, int(cx + a + 3)); x++) {
            double nx = (x + 0.5 - cx) / a, ny = (y + 0.5 - cy) / b;
            double r2 = nx * nx + ny * ny;
            if (r2 > 1.04) continue;
            double edge = std::clamp((1.04 - r2) * 12, 0.0, 1.0);
            double nz = std::sqrt(std::max(0.0, 1 - r2));
            double shade = 0.35 + 0.65 * std::clamp(0.3 * -nx + 0.5 * -ny + 0.8 * nz, 0.0, 1.0);
            Rgb leather = {140 * shade + 10, 70 * shade + 6, 30 * shade + 4};
            // The laces sit on the meridian at angle spin about the long axis; they show while it faces us.
            double rho = std::sqrt(std::max(0.0, 1 - nx * nx));
            double face = std::cos(spin);
            double distance = std::fabs(ny - rho * std::sin(spin)) * b;  // pixels from the seam
            if (face > 0.15 && std::fabs(nx) < 0.4) {
                bool seam = distance < 0.9;
                bool stitch = distance < 0.22 * size && std::fabs(std::remainder(nx * a / (0.16 * size), 1.0)) < 0.22;
                if (seam || stitch) blend(leather, {245, 245, 240}, std::min(1.0, face * 1.5));
            }
            // White stripes near both ends.
            if (std::fabs(std::fabs(nx) - 0.72) < 0.05 && nz > 0.1) blend(leather, {235, 235, 230}, 0.85);
            blend(c.at(x, y), leather, alpha * edge);
        }
}

void painttext(Canvas& c, const std::vector<uint8_t>& outline, const std::vector<uint8_t>& fill, const Rgb& top,
               const Rgb& bottom, int y0, int y1, double alpha) {
    if (alpha <= 0) return;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            size_t i = size_t(y) * W + size_t(x);
            if (outline[i]) blend(c.at(x, y), {10, 14, 30}, alpha * outline[i] / 255.0);
            if (fill[i]) {
                double g = std::clamp(double(y - y0) / std::max(1, y1 - y0), 0.0, 1.0);
                Rgb colour{top.r + (bottom.r - top.r) * g, top.g + (bottom.g - top.g) * g, top.b + (bottom.b - top.b) * g};
                blend(c.at(x, y), colour, alpha * fill[i] / 255.0);
            }
        }
}

// The canvas as 8-bit RGB.
std::vector<uint8_t> torgb(const Canvas& c) {
    std::vector<uint8_t> rgb(size_t(W) * H * 3);
    for (size_t i = 0; i < c.pixels.size(); i++) {
        rgb[3 * i] = uint8_t(std::clamp(std::lround(c.pixels[i].r), 0L, 255L));
        rgb[3 * i + 1] = uint8_t(std::clamp(std::lround(c.pixels[i].g), 0L, 255L));
        rgb[3 * i + 2] = uint8_t(std::clamp(std::lround(c.pixels[i].b), 0L, 255L));
    }
    return rgb;
}

std::vector<uint8_t> paintframe(int frame, const Titles& titles) {
    const double t = double(frame) / FPS;
    const Camera cam = cameraat(t);
    const double lights = smooth(0.3, 1.9, t);
    Canvas c;
    paintsky(c, cam, lights);
    painttowers(c, cam, t);
    paintstands(c, cam, lights);
    paintfield(c, cam, lights);
    // The ball spins in from the middle of the field, then hangs under the title.
    double ballin = smooth(3.2, 4.6, t);
    if (ballin > 0) {
        double size = 10 + 34 * ballin;
        paintball(c, W / 2.0, 168 - 6 * std::sin(t * 2.2), size, t * 5.5, ballin);
    }
    double titlein = smooth(4.4, 5.8, t);
    painttext(c, titles.titleoutline, titles.title, {255, 236, 150}, {224, 150, 30}, 44, 92, titlein);
    painttext(c, titles.suboutline, titles.sub, {250, 250, 255}, {190, 200, 220}, 104, 128, titlein);
    double tagin = smooth(5.8, 6.6, t);
    std::vector<uint8_t> none(titles.tag.size(), 0);
    painttext(c, none, titles.tag, {255, 255, 255}, {255, 255, 255}, 192, 206, tagin);
    return torgb(c);
}

struct Source {
    std::vector<std::vector<uint8_t>> frames;
    int32_t keyinterval = 15;   // frames from one key frame to the next
};

std::vector<uint8_t> encodevideo(void* context) {
    const Source& source = *static_cast<const Source*>(context);
    MkVideoEncoder encoder;
    if (!MKVID_start(encoder, W, H, FRAMEDURATION)) MK_fail("a movie's size is refused");
    encoder.keyinterval = source.keyinterval;
    std::vector<uint8_t> out;
    for (const std::vector<uint8_t>& frame : source.frames) {
        MkChunk chunk = MKVID_encode(encoder, frame.data());
        if (chunk.tag.empty()) MK_fail("the decoder does not read back a frame of a movie");
        if (!MKCHUNK_append(out, chunk.tag, chunk.data)) MK_fail("a frame of a movie is too large");
    }
    return out;
}

// The chunks of a chunk file, in order.
std::vector<MkChunk> splitchunks(const std::vector<uint8_t>& file) {
    std::vector<MkChunk> chunks;
    size_t at = 0;
    while (at + 8 <= file.size()) {
        uint32_t size = uint32_t(file[at + 4]) | uint32_t(file[at + 5]) << 8 | uint32_t(file[at + 6]) << 16 |
                        uint32_t(file[at + 7]) << 24;
        if (size < 8 || at + size > file.size()) MK_fail("a chunk file of the builder is damaged");
        chunks.push_back(MkChunk{std::string(reinterpret_cast<const char*>(&file[at]), 4),
                                 std::vector<uint8_t>(file.begin() + long(at) + 8, file.begin() + long(at + size))});
        at += size;
    }
    return chunks;
}

// The title's music, 120 beats a minute in sixteenths (64 steps, eight seconds): a timpani roll and
// low strings while the towers light up, a horn stab for each tower, a snare roll as the camera
// comes down, then the trumpets' fanfare over brass and a crash as the title appears.
MkTune titletune() {
    MkTune t;
    t.name = "title";
    t.bpm = 120;
    t.steps = 64;
    enum : uint8_t { TRUMPET = 0, TROMBONE = 1, HORN = 2, STRINGS = 3, TIMPANI = 4, DRUMS = 9 };
    t.programs[TRUMPET] = 56, t.programs[TROMBONE] = 57, t.programs[HORN] = 60, t.programs[STRINGS] = 48;
    t.programs[TIMPANI] = 47;
    auto note = [&](int32_t step, int32_t length, uint8_t channel, uint8_t key, int velocity) {
        t.notes.push_back(MkNote{step, length, channel, key, uint8_t(std::clamp(velocity, 1, 127))});
    };
    for (uint8_t key : {48, 55}) note(0, 32, STRINGS, key, 62);
    for (uint8_t key : {48, 52, 55, 60}) note(32, 30, STRINGS, key, 84);
    for (int i = 0; i < 16; i++) note(i, 1, TIMPANI, 36, 30 + 5 * i);
    const uint8_t stabs[4] = {55, 60, 64, 67};
    for (int i = 0; i < 4; i++) note(2 + 3 * i + (i > 1), 3, HORN, stabs[i], 92);
    for (int i = 0; i < 16; i++) note(16 + i, 1, DRUMS, 38, 40 + 4 * i);
    for (int step : {16, 24, 28, 30, 40, 48}) note(step, 2, DRUMS, 36, 110);
    for (int step : {40, 48}) note(step, 8, DRUMS, 49, 115);
    const struct {
        int32_t step, length;
        uint8_t key;
    } fanfare[] = {{34, 1, 67}, {35, 1, 67}, {36, 2, 72}, {38, 2, 76}, {40, 6, 79}, {46, 1, 76}, {47, 1, 79}, {48, 14, 84}};
    for (const auto& f : fanfare) note(f.step, f.length, TRUMPET, f.key, 112);
    for (uint8_t key : {48, 52, 55}) note(40, 8, TROMBONE, key, 100);
    for (uint8_t key : {48, 55, 60}) note(48, 14, TROMBONE, key, 104);
    for (uint8_t key : {60, 64, 67}) note(48, 14, HORN, key, 96);
    for (int step : {48, 56}) note(step, 4, TIMPANI, 36, 115);
    return t;
}

// The music cut to the movie's length with a short fade, as sound chunks: a 16-bit stereo part.
std::vector<MkChunk> titlemusic() {
    MkStereo music = MKMUS_render(titletune());
    MKMUS_stopsynth();
    const size_t count = size_t(FRAMES) * MKSYN_RATE / FPS;
    music.left.resize(count), music.right.resize(count);
    double peak = 1e-6;
    for (size_t i = 0; i < count; i++) peak = std::max({peak, double(std::fabs(music.left[i])), double(std::fabs(music.right[i]))});
    const size_t fade = MKSYN_RATE * 2 / 5;
    for (size_t i = 0; i < count; i++) {
        const double gain = 0.8 / peak * std::min(1.0, double(count - i) / double(fade));
        music.left[i] = float(music.left[i] * gain), music.right[i] = float(music.right[i] * gain);
    }
    MkStreamHeader header;
    header.format = MKSCH_PCM16;
    header.channels = 2;
    header.rate = MKSYN_RATE;
    header.revision = 0;
    std::vector<uint8_t> part = MKSCH_part(header, {MKSYN_pcm16(music.left), MKSYN_pcm16(music.right)}, int32_t(count),
                                           MKSYN_RATE / FPS);
    if (part.empty()) MK_fail("the title music does not fit a sound chunk file");
    return splitchunks(part);
}

// A movie file: the frames encoded (through the content cache, under the generator's name) and the
// sound chunks put in by time, each frame's share of the sound just before the frame.
std::vector<uint8_t> moviefile(const char* generator, const Source& source, const std::vector<MkChunk>& sound) {
    MkHash key;
    MKCACHE_begin(key, generator, ENCODERVERSION);
    for (const auto& frame : source.frames) MKCACHE_add(key, frame.data(), frame.size());
    if (source.keyinterval != Source{}.keyinterval) MKCACHE_addnumber(key, source.keyinterval);
    std::vector<uint8_t> video = MKCACHE_make(MKCACHE_key(key), encodevideo, const_cast<Source*>(&source));
    std::vector<MkChunk> frames = splitchunks(video), chunks;
    size_t next = 0;
    while (next < sound.size() && sound[next].tag != "SCDl") chunks.push_back(sound[next++]);
    for (const MkChunk& frame : frames) {
        if (next < sound.size() && sound[next].tag == "SCDl") chunks.push_back(sound[next++]);
        chunks.push_back(frame);
    }
    while (next < sound.size()) chunks.push_back(sound[next++]);
    std::vector<uint8_t> movie = MKCHUNK_build(chunks);
    if (movie.empty()) MK_fail(std::string(generator) + ": the movie's chunks cannot be written");
    return movie;
}

// ---- the clip table's title cards ----

constexpr int CLIPFPS = FPS;

// The spoken line of a clip, 16-bit samples at the synthesis rate, through the content cache.
struct Spoken {
    const char* text;
    const char* voice;
    int32_t pitch, speed;
};
MkSignal spoken(const Spoken& s) {
    return MKSPEAK_signal(MKSPEAK_cached("espeak-ng clip line", 2, s.text, {s.voice, s.pitch, s.speed}, "a clip's line"));
}

struct ClipCard {
    const char* file;
    const char* title;
    const char* subtitle;
    const char* line;       // spoken; null for a chime
    Rgb deep, light;        // the background's colours
    int presenter;          // 0 or 1: the voice
};

// The card: a deep gradient with light rays from the centre, a band opening behind the title, the title
// sliding in from the left and the subtitle fading in. After the first second and a half the picture
// holds, so the predicted frames cost little.
std::vector<uint8_t> paintcard(const ClipCard& card, const Titles& text, int frame) {
    const double t = double(frame) / CLIPFPS;
    Canvas c;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const double dx = x + 0.5 - W / 2.0, dy = y + 0.5 - H / 2.0;
            const double radial = std::clamp(1 - std::hypot(dx, dy) / 260.0, 0.0, 1.0);
            Rgb p{card.deep.r + (card.light.r - card.deep.r) * radial * 0.6, card.deep.g + (card.light.g - card.deep.g) * radial * 0.6,
                  card.deep.b + (card.light.b - card.deep.b) * radial * 0.6};
            const double ray = std::cos(std::atan2(dy, dx) * 12);
            add(p, card.light, 0.09 * std::max(0.0, ray) * radial);
            c.at(x, y) = p;
        }
    const double band = smooth(0.0, 0.5, t);
    fillpolygon(c, {{W / 2.0 - 170 * band, 78}, {W / 2.0 + 170 * band, 78}, {W / 2.0 + 160 * band, 134}, {W / 2.0 - 160 * band, 134}},
                {8, 10, 18}, 0.55);
    glow(c, W / 2.0 + 90 * (1 - 2 * smooth(0.3, 1.5, t)), 104, 30, card.light, 0.35);
    const double slide = (1 - smooth(0.2, 0.9, t)) * -W;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
            const int sx = x - int(std::lround(slide));
            if (sx < 0 || sx >= W) continue;
            const size_t i = size_t(y) * W + size_t(sx);
            if (text.titleoutline[i]) blend(c.at(x, y), {10, 14, 30}, text.titleoutline[i] / 255.0);
            if (text.title[i]) blend(c.at(x, y), {255, 226 - 0.6 * (y - 80), 120}, text.title[i] / 255.0);
        }
    painttext(c, text.suboutline, text.sub, {250, 250, 255}, {200, 210, 230}, 150, 176, smooth(0.8, 1.3, t));
    return torgb(c);
}

// Title lettering that fits the card: the size comes down until the line is inside the frame.
std::vector<uint8_t> fitted(const MkLettering& l, const char* text, int pixels, int baseline) {
    for (;; pixels -= 2) {
        std::vector<uint8_t> mask = l.cover(text, pixels, W / 2.0, baseline, 1, W, H);
        bool edge = false;
        for (int y = 0; y < H && !edge; y++) edge = mask[size_t(y) * W + 6] || mask[size_t(y) * W + W - 7];
        if (!edge || pixels <= 12) return mask;
    }
}

// A presenter's voice for the clip's line.
Spoken clipvoice(const ClipCard& card) {
    static const Spoken voices[2] = {{"", "en-us", 38, 155}, {"", "en-gb-x-rp", 62, 150}};
    Spoken s = voices[card.presenter & 1];
    s.text = card.line;
    return s;
}

// The clip's sound: the spoken line after a short pause (or a rising chime for the studio sting),
// as an 8-bit mono part of sound chunks.
std::vector<MkChunk> clipsound(const ClipCard& card, MkSignal line, int frames) {
    const size_t count = size_t(frames) * MKSYN_RATE / CLIPFPS;
    MkSignal sound = MKSYN_silence(double(count) / MKSYN_RATE);
    if (card.line) {
        MKSYN_normalize(line, 0.85);
        MKSYN_mix(sound, line, 1.0, MKSYN_RATE / 4);
    } else {
        for (int i = 0; i < 3; i++) {
            MkSignal chime = MKSYN_sweep(1.2, 523.25 * std::pow(1.26, i), 523.25 * std::pow(1.26, i));
            MKSYN_shape(chime, 0.01, 1.0);
            MKSYN_mix(sound, chime, 0.3, int32_t(MKSYN_RATE * (0.15 + 0.25 * i)));
        }
    }
    sound.resize(count);
    MKSYN_fade(sound, 0.0, 0.2);
    MkStreamHeader header;
    header.format = MKSCH_PCM8;
    header.channels = 1;
    header.rate = MKSYN_RATE;
    std::vector<uint8_t> part = MKSCH_part(header, {MKSYN_pcm8(sound)}, int32_t(count), MKSYN_RATE / CLIPFPS);
    if (part.empty()) MK_fail(std::string(card.file) + ": the sound does not fit a sound chunk file");
    return splitchunks(part);
}

std::vector<ClipCard> clipcards() {
    std::vector<ClipCard> cards = {
        {"logo.wve", "HALVARD", "INTERACTIVE", nullptr, {6, 6, 10}, {150, 160, 190}, 0},
        {"presenter.wve", "WELCOME", "TO THE NEW SEASON", "Welcome back, coach. Let's play some football!", {10, 24, 60}, {90, 140, 230}, 0},
        {"tournament.wve", "TOURNAMENT", "THE BRACKET IS SET", "The bracket is set. Only one team walks away with the trophy.", {40, 12, 50}, {200, 110, 220}, 1},
        {"champions.wve", "CHAMPIONS", "WHAT A SEASON", "Champions! What a season, and what a finish!", {60, 40, 6}, {255, 210, 90}, 0},
    };
    static const struct {
        const char* title;
        const char* said;
    } milestones[15] = {
        {"FIRST WIN", "your first win"},
        {"WIN STREAK", "three wins in a row"},
        {"WINNING SEASON", "a winning season"},
        {"TEN WINS", "a ten win season"},
        {"DIVISION TITLE", "the division title"},
        {"PLAYOFF BERTH", "a place in the playoffs"},
        {"PLAYOFF WIN", "a playoff victory"},
        {"CONFERENCE TITLE", "the conference title"},
        {"LEAGUE TITLE", "the league title"},
        {"UNBEATEN", "an unbeaten season"},
        {"SHUTOUT", "a shutout"},
        {"FIFTY POINTS", "fifty points in one game"},
        {"RECORD SEASON", "a record season"},
        {"COACH OF THE YEAR", "coach of the year"},
        {"DYNASTY", "a dynasty"},
    };
    static std::string names[30], lines[30];
    const char* const openers[2] = {"Congratulations, coach: ", "Well done, coach. That is "};
    for (int set = 0; set < 2; set++)
        for (int i = 0; i < 15; i++) {
            const int n = set * 15 + i;
            char name[16];
            std::snprintf(name, sizeof name, "ms-%c-%02d.wve", 'a' + set, i + 1);
            names[n] = name;
            lines[n] = std::string(openers[set]) + milestones[i].said + "!";
            cards.push_back(ClipCard{names[n].c_str(), milestones[i].title, set ? "MILESTONE" : "MILESTONE REACHED",
                                     lines[n].c_str(), set ? Rgb{50, 8, 12} : Rgb{6, 30, 24},
                                     set ? Rgb{240, 120, 90} : Rgb{110, 230, 160}, set});
        }
    return cards;
}

void writeclips(const MkContext& context) {
    const MkLettering l(FONTFILE);
    for (const ClipCard& card : clipcards()) {
        // Long enough for the line, its pause and the fade.
        const MkSignal line = card.line ? spoken(clipvoice(card)) : MkSignal{};
        const double seconds = double(line.size()) / MKSYN_RATE;
        const int frames = card.line ? std::clamp(int(std::ceil((seconds + 0.5) * CLIPFPS)), 2 * CLIPFPS, 5 * CLIPFPS) : 2 * CLIPFPS;
        Titles text;
        text.title = fitted(l, card.title, 44, 122);
        text.titleoutline = grow(text.title, 2);
        text.sub = l.cover(card.subtitle, 18, W / 2.0, 170, 3, W, H);
        text.suboutline = grow(text.sub, 1);
        Source source;
        // One key frame: a card changes little from frame to frame.
        source.keyinterval = frames;
        for (int i = 0; i < frames; i++) source.frames.push_back(paintcard(card, text, i));
        const std::string generator = std::string("clip-video ") + card.file;
        MK_writefile(context.discdir + "TOLVAR00/cinema/" + card.file, moviefile(generator.c_str(), source, clipsound(card, line, frames)));
    }
}

}  // namespace

void MK_movies(const MkContext& context) {
    const Titles titles = letter();
    Source source;
    for (int i = 0; i < FRAMES; i++) source.frames.push_back(paintframe(i, titles));
    MK_writefile(context.discdir + "TOLVAR00/cinema/intro.wve", moviefile("titlemovie-video", source, titlemusic()));
    writeclips(context);

    // The tests' movie: the last frame alone, as a key frame.
    MkVideoEncoder one;
    MKVID_start(one, W, H, FRAMEDURATION);
    MkChunk last = MKVID_encode(one, source.frames.back().data());
    if (last.tag != "VKDk") MK_fail("the one-frame movie did not encode");
    MK_writefile(context.programdir + "testclips/onekey.wve", MKCHUNK_build({last}));
    // Source frames the tests compare the decoded movie with: the frame numbers, then their RGB.
    std::vector<uint8_t> sample;
    for (int frame : TESTFRAMES) {
        sample.push_back(uint8_t(frame));
        sample.insert(sample.end(), source.frames[size_t(frame)].begin(), source.frames[size_t(frame)].end());
    }
    MK_writefile(context.programdir + "testclips/introframes.rgb", sample);
}
