/*
 * Keeps a ring of fading ground marks and draws its live stretch as flat textured triangles.
 * addgroundmark writes at writeindex and runs fade on every sixteenth mark; drawgroundmarks walks
 * from oldest up to, but not including, writeindex, so equal indices mean an empty ring. The
 * object's draw routine only queues that walk, and only while the switch is on, whereas marks are
 * recorded and faded regardless. Ring and texture are shared by the whole file, and creating an
 * object clears the one and reloads the other.
 */
#include "scene/groundmarks.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/objects.h"
#include "engine/projection.h"
#include "league/stadiums.h"
#include "match/gamestart.h"
#include "render/ordertable.h"
#include "render/renderqueue.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "render/vram.h"
#include "scene/effectart.h"
#include "scene/fieldscene.h"

namespace {

constexpr uint8_t Colours[5][3] = {{0, 0, 0}, {48, 30, 20}, {48, 20, 0}, {50, 125, 50}, {100, 150, 85}};
constexpr float BASE[3][2] = {{-18.0f, -18.0f}, {18.0f, -18.0f}, {0.0f, 18.0f}};
// One corner at this depth (16.16) or nearer drops the whole mark, which also keeps the division
// for q away from zero.
constexpr int32_t NEARDEPTH = 200 << 16;

uint8_t kinds[GROUNDMARK_RING];
uint8_t alphas[GROUNDMARK_RING];
uint8_t turns[GROUNDMARK_RING];
float positions[GROUNDMARK_RING * 3];
int32_t writeindex, oldest, counter;
bool drawing;
ObjRecord* markobject;
EffectTexture texture{nullptr, -1, 0, 0, 0, 0};

int32_t wrap(int32_t i) { return ((i % GROUNDMARK_RING) + GROUNDMARK_RING) % GROUNDMARK_RING; }

// Runs with counter at 16, so d is 1 and each mark loses 1 of its 192. A mark is gone after about
// 3072 later ones, before the ring of 3584 comes round to its slot again.
void fade() {
    const int32_t d = counter / 16;
    for (uint8_t& a : alphas) a = uint8_t(a > d ? a - d : 0);
    oldest = wrap(oldest + d);
    // Past the faded marks, but never past the newest: with every mark faded the walk would not end.
    while (oldest != writeindex && alphas[oldest] == 0) oldest = wrap(oldest + 1);
    counter &= 15;
}

}  // namespace

const uint8_t* GROUNDMARK_colour(int32_t kind) { return Colours[kind >= 1 && kind <= 4 ? kind : 0]; }

uint8_t GROUNDMARK_kindforsurface(int32_t surfaceclass) {
    switch (surfaceclass) {
    case 1: return 2;
    case 2: return 1;
    case 3: return 4;
    case 4: return 3;
    default: return 0;
    }
}

// Rounds to the nearest of 32 steps of 128: 100 gives 164 / 128 = 1, while 4040 wraps past 4096 to
// 8 and gives 0.
uint8_t GROUNDMARK_turn(int32_t facing) { return uint8_t(((facing + 64) & 0xFFF) / 128); }

void GROUNDMARK_reset() {
    writeindex = oldest = counter = 0;
    std::memset(kinds, 0, sizeof kinds);
    std::memset(alphas, 0, sizeof alphas);
    std::memset(turns, 0, sizeof turns);
    std::memset(positions, 0, sizeof positions);
    // Not drawn yet: oldest equals writeindex until the first mark overwrites this slot.
    alphas[0] = GROUNDMARK_ALPHA;
}

void groundmarkcreate(ObjRecord* object, const void* argument) {
    GROUNDMARK_reset();
    GroundMarkArgs args{GAME_holdingarchive(), uint8_t(GROUNDMARK_ENTRY)};
    if (argument) args = *static_cast<const GroundMarkArgs*>(argument);
    // The load fills the same shared record, so a texture left by an earlier creation has to be
    // released first.
    EFFECT_free(&texture);
    EFFECT_loadalphaentry(args.archive, args.entry, &texture);
    markobject = object;
}

void groundmarkdestroy(ObjRecord* object) {
    EFFECT_free(&texture);
    if (markobject == object) markobject = nullptr;
}

int32_t groundmarkdraw(ObjRecord* object, void* table) {
    if (drawing && table)
        adddraw(static_cast<OrderTable*>(table), drawgroundmarks, object, GROUNDMARK_LAYER);
    return 0;
}

void setgroundmarks(int32_t on) { drawing = on != 0; }

void addgroundmark(float x, float y, int32_t facing) {
    const int32_t slot = writeindex;
    writeindex = wrap(writeindex + 1);
    if (ENV_weather == WEATHER_RAINY || ENV_weather == WEATHER_SNOWY) {
        const uint8_t kind = GROUNDMARK_kindforsurface(getsurfaceclass());
        if (kind) kinds[slot] = kind;
    }
    // In other weather, or on an unlisted surface class, the slot keeps the kind of its previous
    // lap; 2 fills a slot that has none.
    if (!kinds[slot]) kinds[slot] = 2;
    alphas[slot] = GROUNDMARK_ALPHA;
    turns[slot] = GROUNDMARK_turn(facing);
    positions[3 * slot] = x;
    positions[3 * slot + 1] = y;
    positions[3 * slot + 2] = 0.0f;
    const bool fadenow = (counter & 15) == 15;
    counter++;
    if (fadenow) fade();
}

void drawgroundmarks(ObjRecord*) {
    if (!texture.texture || !currentview) return;
    const bool mirrored = viewmirrored(currentview);
    setrenderstate(RS_TEXTURE, texture.texture->page);
    setrenderstate(RS_COLOUROP, 1);
    setrenderstate(RS_FILTER, 1);
    setrenderstate(RS_ADDRESSU, 1);
    setrenderstate(RS_ADDRESSV, 1);
    setrenderstate(RS_ALPHAREF, 255);
    setrenderstate(RS_ALPHATEST, 1);
    // The base triangle turned by i x pi / 16 about the vertical.
    float turned[32][3][2];
    for (int i = 0; i < 32; i++) {
        const double a = i * std::numbers::pi / 16.0, c = std::cos(a), s = std::sin(a);
        for (int k = 0; k < 3; k++) {
            turned[i][k][0] = float(BASE[k][0] * c - BASE[k][1] * s);
            turned[i][k][1] = float(BASE[k][0] * s + BASE[k][1] * c);
        }
    }
    const float tx = texture.pagex, ty = texture.pagey, w = texture.width, h = texture.height;
    // Held half a texel inside the picture, so that filtering stays off its neighbours on the
    // page.
    const float uv[3][2] = {{tx + 0.5f, ty + 0.5f}, {tx + w - 0.5f, ty + 0.5f}, {tx + w / 2.0f, ty + h - 0.5f}};
    // Negating x and y together is a half turn about the origin, so the triangle's own rotation
    // turns with its position.
    const float sign = mirrored ? -1.0f : 1.0f;
    for (int32_t i = oldest; i != writeindex; i = wrap(i + 1)) {
        if (!alphas[i]) continue;
        ProjPoint corners[3];
        int32_t points[9];
        for (int k = 0; k < 3; k++) {
            points[3 * k] = int32_t(std::lround(sign * (positions[3 * i] + turned[turns[i] & 31][k][0]) * 65536.0f));
            points[3 * k + 1] = int32_t(std::lround(sign * (positions[3 * i + 1] + turned[turns[i] & 31][k][1]) * 65536.0f));
            points[3 * k + 2] = 0;
        }
        PROJ_points32(points, corners, 3);
        // The mark's own point decides: nothing at or before 200 units of depth.
        if (corners[0].depth <= NEARDEPTH || corners[1].depth <= NEARDEPTH || corners[2].depth <= NEARDEPTH) continue;
        const uint8_t* rgb = GROUNDMARK_colour(kinds[i]);
        // A fresh mark's 192 becomes an alpha of 64; 1 and 2 come out as 0.
        const uint32_t colour = uint32_t(alphas[i] / 3) << 24 | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
        begindraw(PRIM_TRIANGLE);
        for (int k = 0; k < 3; k++) {
            // One over the depth, which is 16.16: at 400 units, 65536 / 26214400 = 0.0025.
            const float q = 65536.0f / float(corners[k].depth);
            vertexptr[k] = RenderVertex{float(corners[k].sx) / 65536.0f, float(corners[k].sy) / 65536.0f, q, colour,
                                        uv[k][0], uv[k][1], q};
        }
        commitdraw();
    }
}

// The pointers lead to the live arrays, while the indices and flags are copies taken now.
GroundMarkRing GROUNDMARK_ring() {
    return GroundMarkRing{writeindex, oldest, counter, drawing, markobject != nullptr, kinds, alphas, turns, positions};
}
