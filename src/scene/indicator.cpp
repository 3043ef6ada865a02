/*
 * Draws an arrow near the edge of a centred box for a tracked object whose figure was culled. The
 * draw routine queues drawindicator, which projects the tracked position, lets INDICATOR_place
 * choose the spot and direction, lets INDICATOR_cell choose the part of the picture, and writes
 * one textured quad into the view's order table. The picture is shared by all indicators and must
 * be loaded with initindicator before anything shows; links, box size and colour belong to each
 * object's own record.
 */
#include "scene/indicator.h"

#include <algorithm>
#include <cstring>

#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/projection.h"
#include "render/ordertable.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "render/vram.h"
#include "scene/effectart.h"
#include "scene/playermodels.h"

namespace {

// About 4.8 in 16.16, the step from object positions to view units: 10 becomes 48.
constexpr int32_t WORLDFIXED = 0x4CCCC;
constexpr int32_t BEHINDDEPTH = 100 << 16;

// The picture is a grid of two columns and three rows; cells holds the corners for directions 0 to
// 4 in order. The left-hand directions have no cell of their own.
struct IndicatorArt {
    EffectTexture texture;
    int16_t width, height;
    int32_t depth;
    int16_t cells[5][2];
};

IndicatorArt* art;

FieldIndicator* recordof(ObjRecord* object) {
    return object && object->type == OBJTYPE_FIELDINDICATOR && object->data ? static_cast<FieldIndicator*>(object->data)
                                                                             : nullptr;
}

}  // namespace

void initindicator(uint16_t archive, int32_t entry) {
    freeindicator();
    art = static_cast<IndicatorArt*>(MEM_alloc(0, sizeof(IndicatorArt)));
    if (!art) return;
    std::memset(art, 0, sizeof *art);
    EFFECT_loadcolourentry(archive, uint32_t(entry), false, &art->texture);
    art->width = int16_t(art->texture.width);
    art->height = int16_t(art->texture.height);
    art->depth = INDICATOR_ARTDEPTH;
    // A picture of 64 x 96 gives cells of 32 x 32 at (0, 0), (32, 0), (0, 32), (32, 32) and (0,
    // 64).
    const int16_t halfw = int16_t((art->width / 2) % 256), third = int16_t((art->height / 3) % 256);
    const int16_t cells[5][2] = {{0, 0}, {halfw, 0}, {0, third}, {halfw, third}, {0, int16_t(2 * third)}};
    std::memcpy(art->cells, cells, sizeof cells);
}

void freeindicator() {
    if (!art) return;
    EFFECT_free(&art->texture);
    MEM_free(0, art);
    art = nullptr;
}

// The new record has no links, so nothing is drawn until both setindicatorimage and
// setindicatorlink have supplied one.
void indicatorcreate(ObjRecord* object, const void*) {
    FieldIndicator* indicator = recordof(object);
    if (!indicator) return;
    *indicator = FieldIndicator{nullptr, nullptr, 0, 0, 0, 0, 255, 255, 255};
    object->pos[0] = object->pos[1] = object->pos[2] = 0;
}

int32_t indicatordraw(ObjRecord* object, void* table) {
    if (table) adddraw(static_cast<OrderTable*>(table), drawindicator, object, INDICATOR_LAYER);
    return 255;
}

void setindicatorimage(ObjRecord* object, ObjRecord* tracked) {
    if (FieldIndicator* indicator = recordof(object)) indicator->tracked = tracked;
}

void setindicatorlink(ObjRecord* object, ObjRecord* model) {
    if (FieldIndicator* indicator = recordof(object)) indicator->model = model;
}

void setindicatorsize(ObjRecord* object, int32_t a, int32_t b) {
    if (FieldIndicator* indicator = recordof(object)) {
        // 150 and 108 are stored as 300 and 216, which in a 640 x 480 view span a box from (20,
        // 24) to (620, 456).
        indicator->halfwidth = int16_t(2 * a);
        indicator->halfheight = int16_t(2 * b);
    }
}

void setindicatorcolour(ObjRecord* object, uint8_t red, uint8_t green, uint8_t blue) {
    if (FieldIndicator* indicator = recordof(object)) {
        indicator->red = red;
        indicator->green = green;
        indicator->blue = blue;
    }
}

// The column is decided first, then vertical picks the row; a point exactly on an edge counts as
// inside. The arrow starts on the crossed edge and steps inward by a fraction of the overshoot, at
// most w. With the box (20, 24) to (620, 456) and w = 16, the point (700, -40) gives x = 620 - 80
// / 8 = 610, y = 24 + 64 / 16 = 28 and direction 1.
IndicatorPlace INDICATOR_place(int32_t x, int32_t y, bool behind, int32_t viewwidth, int32_t viewheight,
                               const int32_t box[4], int32_t w) {
    // The projection of such a point is no guide, so a spot below the middle of the view replaces
    // it. With a height of 480 and the box bottom at 456, y = 530 gives a down arrow at 456 - 74 /
    // 16 = 452.
    if (behind) {
        x = viewwidth / 2;
        y = viewheight + 50;
    }
    const int32_t left = box[0], top = box[1], right = box[2], bottom = box[3];
    IndicatorPlace out{x, y, INDICATOR_INSIDE};
    auto vertical = [&](int32_t up, int32_t side, int32_t down, int32_t upshift) {
        if (y < top) {
            out.y = top + std::min(w, (top - y) >> upshift);
            out.direction = up;
        } else if (y > bottom) {
            out.y = bottom - std::min(w, (y - bottom) >> 4);
            out.direction = down;
        } else {
            out.y = y;
            out.direction = side;
        }
    };
    if (x < left) {
        out.x = left + std::min(w, (left - x) >> 3);
        vertical(7, 6, 5, 4);
    } else if (x > right) {
        out.x = right - std::min(w, (x - right) >> 3);
        vertical(1, 2, 3, 4);
    } else {
        out.x = x;
        vertical(0, INDICATOR_INSIDE, 4, 2);
    }
    return out;
}

IndicatorCell INDICATOR_cell(int32_t direction) {
    static constexpr int32_t MIRRORS[3] = {3, 2, 1};   // directions 5, 6, 7
    const bool mirrored = direction >= 5 && direction <= 7;
    // Direction 7 borrows cell 1 and flips it. The clamp keeps other numbers within the five
    // cells; direction 8 would land on 4, but drawindicator returns before asking.
    const int32_t cell = mirrored ? MIRRORS[direction - 5] : std::clamp(direction, 0, 4);
    if (!art) return IndicatorCell{0, 0, mirrored};
    return IndicatorCell{art->cells[cell][0], art->cells[cell][1], mirrored};
}

int32_t INDICATOR_artwidth() { return art ? art->width : 0; }
int32_t INDICATOR_artheight() { return art ? art->height : 0; }

void drawindicator(ObjRecord* object) {
    FieldIndicator* indicator = recordof(object);
    ViewRec* view = currentview;
    if (!indicator || !view || !view->table || !indicator->tracked || !indicator->model) return;
    if (!ismodelculled(indicator->model)) return;
    if (!art || !art->texture.texture) return;
    const bool mirrored = viewmirrored(view);
    // The product needs 64 bits, since two 16.16 numbers multiplied overflow 32 long before the
    // shift. The height is fixed at 0, so the arrow aims at the ground point.
    int32_t point[3] = {int32_t((int64_t(indicator->tracked->pos[0]) * WORLDFIXED) >> 16),
                        int32_t((int64_t(indicator->tracked->pos[1]) * WORLDFIXED) >> 16), 0};
    if (mirrored) {
        point[0] = -point[0];
        point[1] = -point[1];
    }
    ProjPoint projected{};
    PROJ_points32(point, &projected, 1);
    const bool behind = projected.depth < BEHINDDEPTH || !(projected.code & PROJ_VISIBLE);
    const int32_t cx = view->width / 2, cy = view->height / 2;
    // The box grows with a screen larger than 640 x 480 (no screen mode yet counts as that size).
    const int32_t mx = (std::max(screenwidth(), 640) - 640) / 2 + indicator->halfwidth;
    const int32_t my = (std::max(screenheight(), 480) - 480) / 2 + indicator->halfheight;
    const int32_t box[4] = {cx - mx, cy - my, cx + mx, cy + my};
    // The step cap is a quarter of the picture, which is half a cell: an arrow stepped in fully
    // has its outer side on the box edge.
    const IndicatorPlace place = INDICATOR_place(projected.sx >> 16, projected.sy >> 16, behind, view->width,
                                                 view->height, box, art->width >> 2);
    indicator->lastx = int16_t(place.x);
    indicator->lasty = int16_t(place.y);
    if (place.direction == INDICATOR_INSIDE) return;
    const IndicatorCell cell = INDICATOR_cell(place.direction);
    const int32_t cw = art->width / 2, ch = art->height / 3;
    // cw << 15 is half a cell in 16.16, which centres the quad: x = 28 with a cell 32 wide starts
    // at 12.
    const int32_t x0 = (place.x << 16) - (cw << 15), y0 = (place.y << 16) - (ch << 15);
    const int32_t xs[4] = {x0, x0 + (cw << 16), x0 + (cw << 16), x0};
    const int32_t ys[4] = {y0, y0, y0 + (ch << 16), y0 + (ch << 16)};
    const int16_t u0 = int16_t(art->texture.pagex + cell.u), v0 = int16_t(art->texture.pagey + cell.v);
    int16_t us[4] = {u0, int16_t(u0 + cw), int16_t(u0 + cw), u0};
    const int16_t vs[4] = {v0, v0, int16_t(v0 + ch), int16_t(v0 + ch)};
    // Exchanging the left and right u flips the picture while the corners keep their order on the
    // screen.
    if (cell.mirrored) {
        std::swap(us[0], us[1]);
        std::swap(us[2], us[3]);
    }
    OrderTable* table = view->table;
    DrawCmd* command = alloccommand(table, 20);
    if (isrefusedcommand(command)) return;
    const bool ordered = table->flags & OT_BUCKETS;
    command->key = 0;
    // The payload is 82 bytes: the page (2), four corners of 16 and four colours of 4. It is
    // written with memcpy because the 2-byte page upsets the alignment of the fields after it.
    uint8_t* at = reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd);
    const uint16_t handle = art->texture.texture->page;
    std::memcpy(at, &handle, 2);
    at += 2;
    const int32_t depth = 0x1000000;
    for (int i = 0; i < 4; i++, at += 16) {
        std::memcpy(at, &xs[i], 4);
        std::memcpy(at + 4, &ys[i], 4);
        std::memcpy(at + 8, &us[i], 2);
        std::memcpy(at + 10, &vs[i], 2);
        std::memcpy(at + 12, &depth, 4);
    }
    const uint8_t colour[4] = {indicator->red, indicator->green, indicator->blue, INDICATOR_ALPHA};
    for (int i = 0; i < 4; i++, at += 4) std::memcpy(at, colour, 4);
    addcommand(table, command, ordered ? 1 : art->depth);
}
