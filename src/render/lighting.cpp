#include "render/lighting.h"

#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "render/ordertable.h"
#include "render/views.h"

#include <cstring>

namespace {

constexpr int32_t LIGHTPOS = 35840;

const LightSet lightsets[LIGHTSETS] = {
    {{0, 0, 0, 0}, 1, {{{0, 0, 0, 0}, 0, 0, 0}}},
    {{0, 0, 0, 0}, 1, {{{38, 38, 28, 0}, LIGHTPOS, LIGHTPOS, LIGHTPOS}}},
    {{176, 176, 184, 0}, 1, {{{16, 16, 16, 0}, LIGHTPOS, LIGHTPOS, LIGHTPOS}}},
    {{16, 16, 16, 0}, 0, {}},
};

void nolighthook(int32_t, const LightColour&, const int32_t*, bool) {}

LightHook lighthook = nolighthook;
int32_t currentset;
// The work area: what the hook was last handed, cleared when a set is selected.
LightSet* lightwork;

}  // namespace

void setlighthook(LightHook hook) { lighthook = hook ? hook : nolighthook; }

void setlighting(int32_t n) {
    if (n < 0 || n >= LIGHTSETS) return;
    if (!lightwork) lightwork = static_cast<LightSet*>(MEM_alloc(0, sizeof(LightSet)));
    if (lightwork) std::memset(lightwork, 0, sizeof(LightSet));
    const LightSet& set = lightsets[n];
    const int32_t origin[3] = {0, 0, 0};
    lighthook(-1, set.ambient, origin, true);
    for (int32_t i = 0; i < LIGHTSET_LIGHTS; ++i) {
        const SceneLight& light = set.lights[i];
        const int32_t position[3] = {light.x, light.y, light.z};
        bool on = static_cast<uint32_t>(i) < set.count;
        lighthook(i, light.colour, position, on);
        if (lightwork && on) lightwork->lights[i] = light;
    }
    if (lightwork) {
        lightwork->ambient = set.ambient;
        lightwork->count = set.count;
    }
    currentset = n;
}

const LightSet* getlighting() { return &lightsets[currentset]; }

const SceneLight* getlight(int32_t n) {
    if (n < 0 || n >= LIGHTSET_LIGHTS) return nullptr;
    return &lightsets[currentset].lights[n];
}

void freelighting() {
    if (lightwork) MEM_free(0, lightwork);
    lightwork = nullptr;
}

// ---- Outline box ----------------------------------------------------------------------------------

namespace {

OutlineBox* boxof(ObjRecord* object) { return static_cast<OutlineBox*>(object->data); }

// A line command (type 0) at depth 600 into the box's bucket; points in 16.16 pixels.
void queueline(const OutlineBox& box, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    OrderTable* table = currentview ? currentview->table : nullptr;
    if (!table) return;
    DrawCmd* command = alloccommand(table, 0);
    if (isrefusedcommand(command)) return;
    command->flags = 0;
    command->key = 0;
    uint8_t* at = reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd);
    const int32_t z = 600 << 16;
    const int32_t points[6] = {x0, y0, z, x1, y1, z};
    std::memcpy(at, points, sizeof points);
    const uint8_t colours[8] = {box.colourA[0], box.colourA[1], box.colourA[2], 255,
                                box.colourB[0], box.colourB[1], box.colourB[2], 255};
    std::memcpy(at + sizeof points, colours, sizeof colours);
    addcommand(table, command, box.bucket);
}

// The four corners in 16.16 pixels, centred on the display: (x + w, y), (x, y), (x, y + h), (x + w, y + h).
void corners(const OutlineBox& box, int32_t out[4][2]) {
    const ViewRec* display = mainview();
    int32_t ox = display ? display->width / 2 - 320 : 0;
    int32_t oy = display ? display->height / 2 - 240 : 0;
    int32_t x0 = (box.x + ox) * 65536, y0 = (box.y + oy) * 65536;
    int32_t x1 = x0 + box.width * 65536, y1 = y0 + box.height * 65536;
    const int32_t c[4][2] = {{x1, y0}, {x0, y0}, {x0, y1}, {x1, y1}};
    std::memcpy(out, c, sizeof c);
}

// Counter-clockwise on the screen: top right to left, down the left, bottom left to right, up the right.
void solidcallback(ObjRecord* object) {
    const OutlineBox& box = *boxof(object);
    int32_t c[4][2];
    corners(box, c);
    for (int i = 0; i < 4; ++i) queueline(box, c[i][0], c[i][1], c[(i + 1) % 4][0], c[(i + 1) % 4][1]);
}

// One edge as dashes: each dash length holds a drawn half and a gap, the pattern shifted by phase.
void dashededge(const OutlineBox& box, const int32_t a[2], const int32_t b[2], int64_t phase) {
    int64_t length = int64_t(box.dashlength) << 16;
    int64_t dx = int64_t(b[0]) - a[0], dy = int64_t(b[1]) - a[1];
    int64_t edge = dx < 0 ? -dx : dx;
    edge += dy < 0 ? -dy : dy;   // edges are axis-aligned
    if (edge == 0) return;
    int64_t start = -(((phase % length) + length) % length);
    for (int64_t s = start; s < edge; s += length) {
        int64_t from = s < 0 ? 0 : s, to = s + length / 2 > edge ? edge : s + length / 2;
        if (to <= from) continue;
        queueline(box, int32_t(a[0] + dx * from / edge), int32_t(a[1] + dy * from / edge),
                  int32_t(a[0] + dx * to / edge), int32_t(a[1] + dy * to / edge));
    }
}

void dashedcallback(ObjRecord* object) {
    OutlineBox& box = *boxof(object);
    if (box.dashlength <= 0) return;
    int64_t length = int64_t(box.dashlength) << 16;
    int64_t divisor = box.divisor ? box.divisor : 1;
    int64_t phase = box.phase + int64_t(box.advance) * (int64_t(frameticks) << 16) / divisor;
    box.phase = int32_t(phase % length);
    int32_t c[4][2];
    corners(box, c);
    // The top and left edges run against the bottom and right ones, so they take the negated phase
    // and the pattern moves around the box.
    for (int i = 0; i < 4; ++i) dashededge(box, c[i], c[(i + 1) % 4], i % 2 ? -box.phase : box.phase);
}

}  // namespace

void createoutlinebox(ObjRecord* object, const void* argument) {
    OutlineBox* box = boxof(object);
    if (argument) std::memcpy(box, argument, sizeof *box);
    else std::memset(box, 0, sizeof *box);
    box->phase = 0;
    object->flags = OBJF_ACTIVE;
}

int32_t drawoutlinebox(ObjRecord* object, void* table) {
    const OutlineBox& box = *boxof(object);
    if (box.mode == 0) adddraw(static_cast<OrderTable*>(table), solidcallback, object, OUTLINEBOX_LAYER);
    else if (box.mode == 1) adddraw(static_cast<OrderTable*>(table), dashedcallback, object, OUTLINEBOX_LAYER);
    return 0;
}
