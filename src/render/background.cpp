/*
 * Draws the sky and the falling rain and snow, and builds their textures from archive images.
 * Creating a background object loads its texture and, for a sky, the shared grid; drawbgobject
 * then refreshes the wind drift and queues a drawing callback in the order table. The weather
 * callbacks both move and draw the particles, so the simulation advances only when they run. Rain
 * and snow share one particle pool and are told apart by each particle's kind. seedprecipitation
 * fills that pool with weather already under way.
 */
#include "render/background.h"

#include "engine/archive.h"
#include "engine/environment.h"
#include "engine/fixmath.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/mathops.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/projection.h"
#include "engine/random.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/renderqueue.h"
#include "render/views.h"
#include "render/vram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The z field carries the state of a slot: 0 is free, 1 to 7 is the splash frame being shown, 8 is
// landed and waiting, and anything above is a height in 16.16 units. Code that changes z must keep
// these ranges apart.
WeatherParticle particles[WEATHER_PARTICLES];
SkyGrid* sky;
// Wind direction times wind speed, refreshed by drawbgobject before the callbacks that read it are
// queued.
int32_t drift[2];        // 16.16 world units
uint8_t weatheron;
uint8_t sideline;
uint32_t flashes;

constexpr int32_t UNIT = 0x10000;
constexpr int32_t SQUARE = 8000 * UNIT;   // the particles' square around the camera
constexpr int32_t HALFSQUARE = 4000 * UNIT;
constexpr int32_t SPAWNHEIGHT = 3600;
constexpr int32_t SPLASHSTART = 8;        // a landed particle waits here for its first splash frame
constexpr int32_t LASTSPLASH = 7;
constexpr int32_t NEARDEPTH = 200 * UNIT; // particles nearer than this are not drawn
constexpr float SKYNEAR = 10.0f;
constexpr uint32_t SPLASHFLAGS = 0x1002;

// Background image layout.
constexpr uint32_t IMAGE_WIDTH = 4, IMAGE_HEIGHT = 6, IMAGE_BITS = 8, IMAGE_PIXELS = 10;
constexpr uint32_t PALETTEBYTES = 256 * 2;

uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

BgInstance* instanceof(ObjRecord* object) { return static_cast<BgInstance*>(object->data); }

// Offsets are kept from -4000 up to but not including 4000 units: with the centre at 0, 4100
// becomes -3900. The difference is taken in 64 bits because two far apart 32-bit positions could
// overflow.
int32_t wrapinto(int32_t value, int32_t centre) {
    // Once around the square: a particle that left it re-enters on the opposite side.
    int64_t offset = int64_t(value) - centre;
    if (offset >= HALFSQUARE) offset -= SQUARE;
    else if (offset < -HALFSQUARE) offset += SQUARE;
    return int32_t(int64_t(centre) + offset);
}

uint32_t argb(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue) {
    return alpha << 24 | red << 16 | green << 8 | blue;
}

// Turns a 16.16 depth into 1 / depth, so 200 units give 0.005. A depth of zero or less counts as
// the smallest positive one, which avoids dividing by zero.
float reciprocal(int32_t depth) { return 65536.0f / float(depth > 0 ? depth : 1); }

bool onscreen(const ScreenVertex& p) {
    const ViewValues& view = MATH_view();
    return p.depth > NEARDEPTH && p.sx >= 0 && p.sy >= 0 && p.sx < int32_t(view.width) * UNIT &&
           p.sy < int32_t(view.height) * UNIT;
}

// Rounds to the nearest whole pixel with halves going up: 1.5 gives 2 and -0.5 gives 0.
float roundpixel(int32_t fixed) { return std::floor(float(fixed) / 65536.0f + 0.5f); }

// Without a current view the particles' square is centred on the world origin.
void camerapoint(int32_t out[2]) {
    const ViewRec* view = currentview;
    out[0] = view ? int32_t(view->worldpos[0]) * UNIT : 0;
    out[1] = view ? int32_t(view->worldpos[1]) * UNIT : 0;
}

// A rain streak: from where the drop was a step ago to where it is now.
void drawstreak(const WeatherParticle& p, const int32_t step[2], int32_t fall) {
    // The tail is worked out backwards from the present position instead of being stored. A drop
    // that has just wrapped around the square therefore still gets a short streak, not one across
    // the whole square.
    const int32_t points[6] = {p.x - step[0], p.y - step[1], p.z + fall, p.x, p.y, p.z};
    ScreenVertex s[2];
    PROJ_points(points, s, 2);
    // Only the head decides whether the streak is drawn; the tail may lie outside the screen.
    if (!onscreen(s[1])) return;
    setrenderstate(RS_TEXTURE, 0xFFFFFFFFu);
    setrenderstate(RS_COLOUROP, 0);
    setrenderstate(RS_ALPHATEST, 1);
    const float x = roundpixel(s[1].sx), y = roundpixel(s[1].sy);
    const float q0 = reciprocal(s[0].depth), q1 = reciprocal(s[1].depth);
    const uint32_t tail = argb(40, 150, 150, 150), head = argb(180, 180, 180, 180);
    begindraw(PRIM_TRIANGLE);
    vertexptr[0] = RenderVertex{s[0].sx / 65536.0f, s[0].sy / 65536.0f, q0, tail, 0, 0, q0};
    vertexptr[1] = RenderVertex{x, y, q1, head, 0, 0, q1};
    // The third corner lies 0.6 pixels up and left of the head and gives the streak its width.
    vertexptr[2] = RenderVertex{x - 0.6f, y - 0.6f, q1, head, 0, 0, q1};
    commitdraw();
}

// A snow flake: a small textured triangle, the flake picture of the particle's number.
void drawflake(const WeatherParticle& p, const TexRect* texture) {
    // The second point, 12 units above the flake, only serves to measure its height on screen,
    // which becomes the triangle's size, at most 8 pixels.
    const int32_t points[6] = {p.x, p.y, p.z, p.x, p.y, p.z + 12 * UNIT};
    ScreenVertex s[2];
    PROJ_points(points, s, 2);
    if (!onscreen(s[0])) return;
    const float size = std::min(std::fabs(float(s[0].sy - s[1].sy) / 65536.0f), 8.0f);
    const float x = roundpixel(s[0].sx), y = roundpixel(s[0].sy);
    // The flake pictures form four columns and two rows of 16 texels: timer 6 selects column 2,
    // row 1, adding 32 to u and 16 to v. The timer stands still while a flake falls, so it keeps
    // its picture.
    const float u = float(texture->x + (p.timer & 3) * 16), v = float((texture->y & 0xFF) + (p.timer / 4 & 1) * 16);
    setrenderstate(RS_TEXTURE, texture->page);
    setrenderstate(RS_COLOUROP, 1);
    setrenderstate(RS_ALPHATEST, 1);
    const float q = reciprocal(s[0].depth);
    const uint32_t white = argb(192, 255, 255, 255);
    begindraw(PRIM_TRIANGLE);
    vertexptr[0] = RenderVertex{x + size / 2, y, q, white, u + 8, v, q};
    vertexptr[1] = RenderVertex{x + size, y + size, q, white, u + 15, v + 15, q};
    vertexptr[2] = RenderVertex{x, y + size, q, white, u, v + 15, q};
    commitdraw();
}

// A splash frame: a 12-unit ground square as a type-20 command in the view's depth buckets.
void queuesplash(const WeatherParticle& p, const TexRect* texture) {
    OrderTable* table = currentview ? currentview->table : nullptr;
    if (!table || !texture) return;
    const int32_t side = 12 * UNIT;
    // The corners are placed at height 0, because p.z holds the splash frame by now and not a
    // height.
    const int32_t points[12] = {p.x, p.y, 0, p.x + side, p.y, 0, p.x + side, p.y + side, 0, p.x, p.y + side, 0};
    ScreenVertex s[4];
    PROJ_points(points, s, 4);
    if (!onscreen(s[0])) return;
    const int32_t frame = p.z;
    int32_t u = texture->x, v = texture->y & 0xFF;
    uint8_t colour[4];
    if (p.kind == WEATHER_SNOW) {
        // Snow keeps one picture and fades instead: alpha is 220 at frame 1 and 124 at frame 7.
        const uint8_t white[4] = {255, 255, 255, uint8_t(236 - 16 * frame)};
        std::memcpy(colour, white, 4);
    } else {
        const uint8_t grey[4] = {200, 200, 200, 225};
        std::memcpy(colour, grey, 4);
        // Rain steps through pictures, four to a row: frame 6 gives 5 & 3 = 1 and 5 >> 2 = 1, the
        // second picture of the second row.
        u += ((frame - 1) & 3) * 16;
        v += ((frame - 1) >> 2) * 16;
    }
    DrawCmd* command = alloccommand(table, 20);
    if (isrefusedcommand(command)) return;
    command->flags = SPLASHFLAGS;
    command->key = 0;
    // The data after the command header is a 2-byte page handle, four 16-byte corners (sx, sy, two
    // 16-bit texels, depth) and four 4-byte colours, 82 bytes in all. memcpy is used because the
    // handle shifts the 32-bit fields after it by two bytes. The reader of type 20 commands
    // depends on this layout.
    uint8_t* at = reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd);
    const uint16_t handle = texture->page;
    std::memcpy(at, &handle, 2);
    at += 2;
    const int16_t texels[4][2] = {{int16_t(u), int16_t(v)},
                                  {int16_t(u + 15), int16_t(v)},
                                  {int16_t(u + 15), int16_t(v + 15)},
                                  {int16_t(u), int16_t(v + 15)}};
    for (int i = 0; i < 4; i++) {
        std::memcpy(at, &s[i].sx, 4);
        std::memcpy(at + 4, &s[i].sy, 4);
        std::memcpy(at + 8, texels[i], 4);
        std::memcpy(at + 12, &s[i].depth, 4);
        at += 16;
    }
    for (int i = 0; i < 4; i++, at += 4) std::memcpy(at, colour, 4);
    // The first corner's 16.16 depth picks the bucket, 16 world units to a bucket: a depth of 320
    // units goes to bucket 20.
    addcommand(table, command, s[0].depth >> 20);
}

// The number of spawn attempts of a pass: (precipitation - 128) / 128 x share x F, where F is the
// drops that keep the 8000-unit column filled at this fall: 8000 / (3600 / fall), all in 16.16.
uint32_t spawnattempts(int32_t share, int32_t fall) {
    const int32_t precipitation = envconditions.precipitation;
    if (precipitation <= 128 || share <= 0 || fall <= 0) return 0;
    // Rain at one tick falls 36 units, so it takes 100 steps and needs 80 drops a step. With
    // precipitation 192 the amount is 0.5, and a full rain share gives 40 attempts.
    const int64_t steps = (int64_t(SPAWNHEIGHT) * UNIT << 16) / fall;   // 16.16
    if (steps <= 0) return 0;
    const int64_t perstep = (int64_t(8000) * UNIT << 16) / steps;       // 16.16
    const int64_t amount = (int64_t(precipitation - 128) * UNIT) / 128;  // 16.16
    return uint32_t((((amount * share) >> 16) * perstep) >> 32);
}

}  // namespace

WeatherParticle* weatherparticles() { return particles; }
const SkyGrid* skygrid() { return sky; }
const int32_t* bgdrift() { return drift; }

// The share of rain in 16.16, rising in a straight line between 27 and 37: a temperature of 32
// gives 5 / 10, or 0x8000. Snow gets the remainder.
int32_t rainshare(int32_t temperature) {
    if (temperature <= 27) return 0;
    if (temperature >= 37) return UNIT;
    return (temperature - 27) * UNIT / 10;
}

void setbgflag(int32_t on) { weatheron = on ? 1 : 0; }
void setbgsideline(int32_t on) { sideline = on ? 1 : 0; }
void triggerflash() { flashes++; }
uint8_t bgsideline() { return sideline; }
uint32_t bgflashes() { return flashes; }

// Returns null if the image is cut short, has no area or is neither 8 nor 16 bits deep. An 8-bit
// image is followed by its 256 palette entries of 16 bits, so a 16x16 one needs 10 + 256 + 512 =
// 778 bytes.
TexRect* makebgtexture(const uint8_t* image, uint32_t size, uint32_t textureflags, bool colourkey) {
    if (!image || size < IMAGE_PIXELS) return nullptr;
    const uint32_t width = get16(image + IMAGE_WIDTH), height = get16(image + IMAGE_HEIGHT);
    const uint32_t bits = image[IMAGE_BITS];
    if (!width || !height || (bits != 8 && bits != 16)) return nullptr;
    // Computed in 64 bits, since the largest 16-bit sides at 2 bytes a pixel exceed 32 bits and
    // would slip past the size check.
    const uint64_t pixelbytes = uint64_t(width) * height * (bits / 8);
    const uint64_t needed = IMAGE_PIXELS + pixelbytes + (bits == 8 ? PALETTEBYTES : 0);
    if (needed > size) return nullptr;
    const uint8_t* pixels = image + IMAGE_PIXELS;
    const PaletteDesc desc{0x7C00, 0x03E0, 0x001F, 0, 256, 16, const_cast<uint8_t*>(pixels + pixelbytes)};
    PixFormat format = pixformat1555;
    if (bits == 8) {
        format = pixformat8;
        format.paletteid = PIX_registerpalette(&desc);
        if (format.paletteid < 0) return nullptr;
        format.flags = colourkey ? PIXF_INDEXED | PIXF_KEYED : PIXF_INDEXED;
        // The top left pixel's index serves as the transparent one. Images of 16 bits ignore the
        // colourkey argument.
        format.colourkey = colourkey ? pixels[0] : 0;
    }
    TexRect* texture = createtexture(width, height, textureflags, &format);
    if (texture) {
        // A texture of its own page may come out larger than the image (the page's aspect limit): it
        // takes the image in its top left corner and zeros around it.
        const uint32_t bytes = bits / 8;
        if (texture->width == width && texture->height == height) {
            uploadtexture(texture, pixels, width * bytes, &format);
        } else if (auto* padded = static_cast<uint8_t*>(PIX_tryalloc(uint64_t(texture->width) * texture->height * bytes))) {
            std::memset(padded, 0, size_t(texture->width) * texture->height * bytes);
            for (uint32_t y = 0; y < height && y < texture->height; y++)
                std::memcpy(padded + size_t(y) * texture->width * bytes, pixels + size_t(y) * width * bytes,
                            size_t(std::min<uint32_t>(width, texture->width)) * bytes);
            uploadtexture(texture, padded, texture->width * bytes, &format);
            MEM_free(0, padded);
        }
    }
    if (bits == 8) PIX_releasepalette(format.paletteid);  // the texture's page keeps its own reference
    return texture;
}

void loadbgtexture(BgInstance* instance, uint16_t archive, uint32_t entry, uint32_t textureflags, bool colourkey) {
    const auto* image = static_cast<const uint8_t*>(ARC_getentry(archive, entry));
    if (!image) return;
    instance->texture = makebgtexture(image, ARC_entrysize(archive, entry), textureflags, colourkey);
    // Released after the texture is made, because makebgtexture reads the pixels and palette
    // straight from the entry.
    ARC_releaseentry(archive, entry);
}

// Lays the points out row by row from y = 22000 downwards. The rim stands at half the height of
// the middle and the ring inside it at three quarters, while alpha falls from 255 through 128 to
// 0, so the sky arches down and fades out at its edge.
void buildskygrid() {
    if (!sky) sky = static_cast<SkyGrid*>(MEM_alloc(0, sizeof(SkyGrid)));
    for (int r = 0; r < SKY_SIDE; r++) {
        for (int c = 0; c < SKY_SIDE; c++) {
            SkyPoint& p = sky->points[SKY_SIDE * r + c];
            p.x = float(-18000 + 3600 * c);
            p.y = float(22000 - 4400 * r);
            const bool rim = r == 0 || c == 0 || r == SKY_SIDE - 1 || c == SKY_SIDE - 1;
            const bool ring = r == 1 || c == 1 || r == SKY_SIDE - 2 || c == SKY_SIDE - 2;
            p.z = rim ? 2457.59375f : ring ? 3686.390625f : 4915.1875f;
            p.alpha = rim ? 0 : ring ? 128 : 255;
        }
    }
    sky->rates[0] = sky->rates[1] = SKY_RATE;
    sky->u = sky->v = 0.0f;
    drift[0] = FIX_cos(envconditions.winddirection);
    drift[1] = FIX_sin(envconditions.winddirection);
}

// The low seven bits of kind choose the type, while the instance keeps the full value. Clearing
// the instance first leaves the texture null when the archive entry cannot be had.
void createbgobject(ObjRecord* object, const void* argument) {
    auto* instance = instanceof(object);
    std::memset(instance, 0, sizeof *instance);
    if (argument) {
        const auto* args = static_cast<const BgCreateArgs*>(argument);
        instance->kind = args->kind;
        instance->copied = args->copied;
        if ((args->kind & 0x7F) == BG_SKY) {
            buildskygrid();
            loadbgtexture(instance, args->archive, args->entry, 3, false);
        } else {
            loadbgtexture(instance, args->archive, args->entry, 0, true);
        }
    }
    std::memset(object->pos, 0, sizeof object->pos);
}

// The sky grid is shared by the background objects and goes with whichever is killed first, which
// is why drawbgobject and drawsky test it for null.
void killbgobject(ObjRecord* object) {
    auto* instance = instanceof(object);
    if (sky) MEM_free(0, sky);
    sky = nullptr;
    if (instance->texture) freetexture(instance->texture);
    instance->texture = nullptr;
}

// Draws nothing itself: the queued callbacks do that when the order table is run. The weather
// switch stops the rain and snow callbacks, which also freezes their particles, but not the sky.
int32_t drawbgobject(ObjRecord* object, void* context) {
    auto* table = static_cast<OrderTable*>(context);
    const int32_t strength = envconditions.windspeed;
    drift[0] = FIX_cos(envconditions.winddirection) * strength;
    drift[1] = FIX_sin(envconditions.winddirection) * strength;
    switch (instanceof(object)->kind & 0x7F) {
    case BG_RAIN:
        if (weatheron) adddraw(table, drawrain, object, BG_WEATHERLAYER);
        break;
    case BG_SNOW:
        if (weatheron) adddraw(table, drawsnow, object, BG_WEATHERLAYER);
        break;
    case BG_SKY:
        if (sky) adddraw(table, drawsky, object, BG_SKYLAYER);
        break;
    default: break;
    }
    return 0;
}

void drawsky(ObjRecord* object) {
    const TexRect* texture = instanceof(object)->texture;
    if (!sky || !texture) return;
    const float w = texture->width, h = texture->height;
    const float n = float(uint16_t(frameticks));
    sky->u -= float(drift[0]) / 65536.0f * sky->rates[0] * n;
    sky->v += float(drift[1]) / 65536.0f * sky->rates[1] * n;
    // Takes off at most one texture size a call, which keeps the scroll offset small instead of
    // letting it grow until float precision suffers.
    if (sky->u >= w) sky->u -= w;
    else if (sky->u <= -w) sky->u += w;
    if (sky->v >= h) sky->v -= h;
    else if (sky->v <= -h) sky->v += h;

    float coords[3 * SKY_POINTS];
    for (int i = 0; i < SKY_POINTS; i++) {
        coords[3 * i] = sky->points[i].x;
        coords[3 * i + 1] = sky->points[i].y;
        coords[3 * i + 2] = sky->points[i].z;
    }
    ProjPointF projected[SKY_POINTS];
    // The matrix is converted to float on a pushed copy, so that the pop gives later drawing its
    // fixed-point matrix back.
    pushmatrix();
    matrixtofloat();
    PROJ_pointsf(coords, projected, SKY_POINTS);
    popmatrix();

    setrenderstate(RS_COLOUROP, 1);
    setrenderstate(RS_FILTER, 1);
    setrenderstate(RS_ADDRESSU, 1);
    setrenderstate(RS_ADDRESSV, 1);
    const float u0 = texture->x + sky->u, v0 = (texture->y & 0xFF) + sky->v;
    // Each grid cell shows the whole texture once. The scroll offset carries these coordinates
    // past the picture's edge, so drawing depends on the addressing states set above.
    const float us[4] = {u0, u0 + w, u0 + w, u0}, vs[4] = {v0, v0, v0 + h, v0 + h};
    for (int row = 0; row < SKY_SIDE - 1; row++) {
        for (int column = 0; column < SKY_SIDE - 1; column++) {
            const int t = SKY_SIDE * row + column;
            // Goes around the cell in the same order as us and vs; a change to one needs the same
            // change to the others.
            const int corners[4] = {t, t + 1, t + SKY_SIDE + 1, t + SKY_SIDE};
            bool deep = true;
            // A cell with a corner at depth 10 or nearer is dropped whole instead of being
            // clipped, which also keeps 1 / depth below positive and under 0.1.
            for (int k : corners) deep = deep && projected[k].depth > SKYNEAR;
            if (!deep) continue;
            setrenderstate(RS_TEXTURE, texture->page);
            setrenderstate(RS_ALPHATEST, 1);
            begindraw(PRIM_QUAD);
            for (int i = 0; i < 4; i++) {
                const ProjPointF& p = projected[corners[i]];
                const float q = 1.0f / p.depth;
                vertexptr[i] = RenderVertex{p.sx, p.sy, q, argb(sky->points[corners[i]].alpha, 255, 255, 255), us[i], vs[i], q};
            }
            commitdraw();
        }
    }
}

void drawrain(ObjRecord* object) { updateprecipitation(object, WEATHER_RAIN); }
void drawsnow(ObjRecord* object) { updateprecipitation(object, WEATHER_SNOW); }

// Makes one pass over the particles of this kind, moving and drawing them, and then tries to spawn
// new ones. New particles therefore first move and appear in the next pass.
void updateprecipitation(ObjRecord* object, uint8_t kind) {
    const TexRect* texture = instanceof(object)->texture;
    // At least one tick passes even if the frame counted none, and a slow frame counts as two at
    // most, so drops do not leap.
    const int32_t ticks = std::clamp<int32_t>(uint16_t(frameticks), 1, 2);
    const bool snow = kind == WEATHER_SNOW;
    const int32_t shift = snow ? 6 : 5;
    // Rain drifts by 1/32 of the wind value per tick and snow by 1/64.
    const int32_t step[2] = {(drift[0] >> shift) * ticks, (drift[1] >> shift) * ticks};
    const int32_t fall = (snow ? 5 : 36) * ticks * UNIT;
    int32_t camera[2];
    camerapoint(camera);

    for (WeatherParticle& p : particles) {
        if (p.z == 0 || p.kind != kind) continue;
        if (p.z > SPLASHSTART) {
            p.x = wrapinto(p.x + step[0], camera[0]);
            p.y = wrapinto(p.y + step[1], camera[1]);
            p.z -= fall;
            if (p.z < SPLASHSTART) {
                // Overwrites the height with the waiting mark. A particle that lands at exactly 0
                // would otherwise read as a free slot and show no splash. It is still drawn
                // falling in this pass.
                p.z = SPLASHSTART;
                p.timer = 0;
            }
            if (snow) {
                if (texture) drawflake(p, texture);
            } else {
                drawstreak(p, step, fall);
            }
            continue;
        }
        // Timer 0 marks a particle that has just landed, since the splash timer runs from 1. At
        // one tick a pass a frame lasts four passes, and after frame 7 the slot is freed.
        if (p.timer == 0) {
            p.z = 1;
            p.timer = 1;
        } else {
            p.timer += uint32_t(ticks);
            if (p.timer > 4) {
                p.timer = 1;
                if (++p.z > LASTSPLASH) {
                    p.z = 0;
                    continue;
                }
            }
        }
        queuesplash(p, texture);
    }

    const int32_t rain = rainshare(envconditions.temperature);
    const uint32_t attempts = spawnattempts(snow ? UNIT - rain : rain, fall);
    for (uint32_t i = 0; i < attempts; i++) {
        WeatherParticle& p = particles[RAND_range(2, WEATHER_PARTICLES, RAND_HERE)];
        // An attempt that hits a slot in use is lost, so fewer particles appear as the pool fills.
        if (p.z != 0) continue;
        p.x = camera[0] + (int32_t(RAND_range(2, 8000, RAND_HERE)) - 4000) * UNIT;
        p.y = camera[1] + (int32_t(RAND_range(2, 8000, RAND_HERE)) - 4000) * UNIT;
        p.z = SPAWNHEIGHT * UNIT;
        p.timer = RAND_range(2, 8, RAND_HERE);
        p.kind = kind;
    }
}

// Unlike the spawning above, this spreads the heights over the whole column, so the weather does
// not start with an empty sky. Positions are centred on the world origin; the wrapping in
// updateprecipitation brings them towards the camera.
void seedprecipitation() {
    std::memset(particles, 0, sizeof particles);
    const int32_t precipitation = envconditions.precipitation;
    if (precipitation <= 128) return;
    const int64_t rain255 = (int64_t(rainshare(envconditions.temperature)) * 255) >> 16;
    const uint32_t attempts = uint32_t((precipitation - 128) * WEATHER_PARTICLES / 128);
    for (uint32_t i = 0; i < attempts; i++) {
        WeatherParticle& p = particles[RAND_range(2, WEATHER_PARTICLES, RAND_HERE)];
        if (p.z != 0) continue;
        p.x = (int32_t(RAND_range(2, 8000, RAND_HERE)) - 4000) * UNIT;
        p.y = (int32_t(RAND_range(2, 8000, RAND_HERE)) - 4000) * UNIT;
        p.z = int32_t(RAND_range(2, SPAWNHEIGHT, RAND_HERE)) * UNIT;
        p.timer = RAND_range(2, 8, RAND_HERE);
        // The share is scaled to 255 for the roll: at 0.5 it is 127, and rolls above 127 become
        // snow.
        p.kind = int64_t(RAND_range(2, 255, RAND_HERE)) > rain255 ? WEATHER_SNOW : WEATHER_RAIN;
    }
}
