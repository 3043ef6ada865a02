/*
 * Draws a sock of rings that lives in its own small scene instead of the camera's. Creation builds
 * the ring points once and fixes the screen anchor; the draw routine only queues the callback. The
 * callback works out the frame, projects every ring under one matrix and then sends quads and
 * lines from those projected points, so projection has to come first. Rings, anchor and offset are
 * shared file state, so one indicator can exist at a time.
 */
#include "render/windsock.h"

#include "engine/environment.h"
#include "engine/fixmath.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "render/ordertable.h"
#include "render/listdraw.h"
#include "render/renderqueue.h"
#include "render/sceneservices.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int TYPE_WIND = 15;
constexpr uint32_t WINDLAYER = 23;
constexpr int32_t STILL = 665;
constexpr uint8_t SHADES[WIND_RINGPOINTS] = {80, 112, 176, 208, 224, 208, 176, 112};
constexpr uint8_t POLEGREY = 112;
constexpr float POLELENGTH = 32.0f;

WindRing* rings;
int32_t anchor[2];
int32_t offset[2];

WindIndicator* indicator(ObjRecord* object) {
    return object && object->data && object->type == TYPE_WIND ? static_cast<WindIndicator*>(object->data) : nullptr;
}

// Builds a tapering tube in 16.16: the radius shrinks from 24 at ring 0 to about 9.6 at ring 8,
// while the height runs from 8 to 136. Eight points at 512 angle units make the full turn of 4096.
void buildrings(bool still) {
    for (int k = 0; k < WIND_RINGS; k++) {
        WindRing& ring = rings[k];
        int32_t height = (8 + 16 * k) << 16;
        int32_t radius = 0x180000 - k * 0x1CCCC;
        ring.height = uint16_t(height);
        ring.radius = uint16_t(radius);
        for (int j = 0; j < WIND_RINGPOINTS; j++) {
            ring.points[j][0] = FIX_mul(radius, FIX_sin(512 * j));
            ring.points[j][1] = FIX_mul(radius, FIX_cos(512 * j));
            ring.points[j][2] = height;
            // Flattens the sock for calm air. The choice is made at creation only; a later change
            // of wind speed does not reshape the rings.
            if (still && j >= 2) ring.points[j][1] /= 4;
        }
    }
}

// The shift gets its own matrix level, so one ring's ripple does not carry over into the next.
void transformring(WindRing& ring, int32_t shift) {
    pushmatrix();
    const int32_t by[3] = {0, shift, 0};
    translatematrix(by);
    PROJ_points(&ring.points[0][0], ring.projected, WIND_RINGPOINTS);
    popmatrix();
}

float sx(const ScreenVertex& p) { return float(int64_t(offset[0]) + p.sx + anchor[0]) / 65536.0f; }
float sy(const ScreenVertex& p) { return float(int64_t(offset[1]) + p.sy + anchor[1]) / 65536.0f; }

// The added 600 keeps the divisor well away from zero for points at or near depth 0. A shade of 80
// is spread over the three channels as 0xFF505050.
RenderVertex corner(const ScreenVertex& p, uint8_t shade) {
    float q = 1.0f / (p.depth / 65536.0f + 600.0f);
    return RenderVertex{sx(p), sy(p), q, 0xFF000000u | uint32_t(shade) * 0x010101u, 0, 0, q};
}

// Joins rings k and k + 1, so k must stay below WIND_RINGS - 1. Masking with 7 wraps the point
// numbers both ways: -1 becomes 7 and 8 becomes 0. The flag chooses which edge the quad begins
// with.
void panel(int k, int u, int v, bool first) {
    u &= 7, v &= 7;
    const WindRing& a = rings[k];
    const WindRing& b = rings[k + 1];
    begindraw(PRIM_QUAD);
    if (first) {
        vertexptr[0] = corner(a.projected[v], SHADES[v]);
        vertexptr[1] = corner(b.projected[v], SHADES[v]);
        vertexptr[2] = corner(b.projected[u], SHADES[u]);
        vertexptr[3] = corner(a.projected[u], SHADES[u]);
    } else {
        vertexptr[0] = corner(a.projected[u], SHADES[u]);
        vertexptr[1] = corner(b.projected[u], SHADES[u]);
        vertexptr[2] = corner(b.projected[v], SHADES[v]);
        vertexptr[3] = corner(a.projected[v], SHADES[v]);
    }
    commitdraw();
}

// Walks round both ways from point p to the opposite side, the whole length of the sock at each
// step. With p = 4 the sides go 3-4, 4-5, 2-3, 5-6, 1-2, 6-7, 0-1, 7-0.
void drawpanels(int32_t p) {
    for (int i = 0; i < 4; i++)
        for (int k = 0; k < WIND_RINGS - 1; k++) {
            panel(k, p - i - 1, p - i, true);
            panel(k, p + i, p + i + 1, false);
        }
}

void line(float x0, float y0, float x1, float y1, float q, uint8_t grey) {
    uint32_t colour = 0xFF000000u | uint32_t(grey) * 0x010101u;
    begindraw(PRIM_LINE);
    vertexptr[0] = RenderVertex{x0, y0, q, colour, 0, 0, q};
    vertexptr[1] = RenderVertex{x1, y1, q, colour, 0, 0, q};
    commitdraw();
}

void drawlines(const WindIndicator* w) {
    float ax = sx(w->anchor), ay = sy(w->anchor);
    // Points 2 and 6 are the opposite sides of the mouth, where the cosine is zero.
    for (int j : {2, 6}) {
        const ScreenVertex& p = rings[0].projected[j];
        line(ax, ay, sx(p), sy(p), 65536.0f / float(std::max(p.depth, 1)), 0);
    }
    float pole = POLELENGTH * (isvirtualscreen() ? float(virtualscaley()) / 65536.0f : 1.0f);
    line(ax, ay, ax, ay + pole, 65536.0f / float(std::max(w->anchor.depth, 1)), POLEGREY);
}

}  // namespace

// The mask keeps the angle in 0..4095 for negative differences too: direction 100 against heading
// 300 gives 3896, sector 7. A strength of 133 gives tilt 400 and amplitude 4; at 665 the tilt
// reaches 0, and beyond that it turns negative.
WindFrame windframe(int32_t winddirection, int32_t strength, int32_t heading) {
    WindFrame f{};
    f.angle = (winddirection - heading) & 4095;
    f.tilt = 500 - strength * 500 / STILL;
    f.amplitude = strength * 8 / 256;
    int32_t sector = f.angle >> 9;
    f.linesfirst = sector >= 2 && sector <= 5;
    f.startpoint = (sector == 2 || sector == 3) ? 6 : (sector == 4 || sector == 5) ? 2 : 4;
    return f;
}

const WindRing* windrings() { return rings; }
void windanchor(int32_t out[2]) { out[0] = anchor[0], out[1] = anchor[1]; }

void createwindobject(ObjRecord* object, const void*) {
    WindIndicator* w = indicator(object);
    if (!w) return;
    *w = WindIndicator{};
    // The anchor is an offset from the middle of the screen: a virtual size of 640 by 480 gives
    // -208 and 110. On a virtual screen it is then scaled to real pixels.
    float x = float(112 - virtualwidth() / 2);
    float y = float(virtualheight() / 2 - (virtualheight() == 240 ? 140 : 130));
    if (isvirtualscreen()) {
        x = std::round(x * float(screenwidth() * 0.0015625));
        y = std::round(y * float(screenheight() * 0.0020833333));
    }
    anchor[0] = int32_t(x * 65536.0f);
    anchor[1] = int32_t(y * 65536.0f);
    object->flags = OBJF_ACTIVE;
    object->pos[0] = object->pos[1] = 0;
    object->pos[2] = 20 << 16;
    // A block still held from an earlier creation is used again. If the allocation fails, rings
    // stays null and the callback draws nothing.
    if (!rings) rings = static_cast<WindRing*>(MEM_alloc(0, sizeof(WindRing) * WIND_RINGS));
    if (rings) buildrings(envconditions.windspeed == 0);
}

void killwindobject(ObjRecord*) {
    if (rings) MEM_free(0, rings);
    rings = nullptr;
}

int32_t drawwindobject(ObjRecord* object, void* context) {
    adddraw(static_cast<OrderTable*>(context), drawwindcallback, object, WINDLAYER);
    return 0;
}

void drawwindcallback(ObjRecord* object) {
    WindIndicator* w = indicator(object);
    if (!w || !rings) return;
    int32_t strength = envconditions.windspeed;
    int32_t heading = sceneservices.cameraheading ? sceneservices.cameraheading() : 0;
    WindFrame f = windframe(envconditions.winddirection, strength, heading);
    // Moves the sock sideways with its turn, by up to 18 pixels on a screen 640 wide.
    offset[0] = int32_t(std::lround(double(FIX_sin(f.angle)) * -18.0 * screenwidth() * 0.0015625));
    offset[1] = 0;
    pushidentity();
    translatematrix(object->pos);
    scalematrix(WIND_SCALE, WIND_SCALE, WIND_SCALE);
    rotatematrixy(f.angle);
    rotatematrixx(f.tilt * -14 / 16);
    transformring(rings[0], 0);
    // Ring 0 stays stiff at the mouth and ring 1 moves at a quarter strength. Each further ring
    // lags 500 angle units behind the one before, which makes the ripple travel along the sock.
    transformring(rings[1], (f.amplitude * FIX_sin(w->phase + 500)) >> 2);
    for (int k = 2; k < WIND_RINGS; k++) transformring(rings[k], f.amplitude * FIX_sin(w->phase - 500 * (k - 2)));
    const int32_t origin[3] = {0, 0, 0};
    PROJ_points(origin, &w->anchor, 1);
    popmatrix();
    // The phase advances once per draw. Its wrap at 65536 is exactly sixteen turns, so the ripple
    // does not jump.
    w->phase = uint16_t(w->phase + strength * 450 / 256);
    setrenderstate(RS_TEXTURE, 0xFFFFFFFF);
    setrenderstate(RS_COLOUROP, 0);
    if (f.linesfirst) {
        drawlines(w);
        drawpanels(f.startpoint);
    } else {
        drawpanels(f.startpoint);
        drawlines(w);
    }
}
