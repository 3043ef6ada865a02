// One display frame of a match-like view: the match's layer modes, fog, and about 3,000 textured
// triangles (1,500 quads) queued by display objects, some through layer callbacks into the depth
// buckets and some drawn at once, then updateframe draws the view through the render queue and
// flips. Drawing is on: the accelerator back end over the software rasterizer draws every pixel, the
// quads textured from a 32x32 texture of the texture manager.
#include "engine/environment.h"
#include "engine/launch.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "render/accelbackend.h"
#include "render/framecapture.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/ordertable.h"
#include "render/renderqueue.h"
#include "render/views.h"
#include "render/vram.h"

#include "benchstart.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int OBJECTS = 50;
constexpr int QUADSPEROBJECT = 30;  // 50 x 30 quads = 3,000 triangles

OrderTable* drawtable;
uint16_t texturehandle;
int16_t texturex, texturey;  // the texture's place on its page

void putquad(OrderTable* table, int index, int32_t depth) {
    DrawCmd* command = alloccommand(table, 17);
    uint8_t* payload = reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd);
    uint16_t handle = texturehandle, spare = 0;
    std::memcpy(payload, &handle, 2);
    std::memcpy(payload + 2, &spare, 2);
    int32_t x = (index * 37) % 600, y = (index * 23) % 440, z = (depth + 1) << 16;
    const int32_t corners[4][2] = {{x, y}, {x + 24, y}, {x + 24, y + 24}, {x, y + 24}};
    for (int i = 0; i < 4; i++) {
        uint8_t* at = payload + 4 + 16 * i;
        int32_t px = corners[i][0] << 16, py = corners[i][1] << 16;
        int16_t u = int16_t(texturex + (i == 1 || i == 2 ? 31 : 0)), v = int16_t(texturey + (i >= 2 ? 31 : 0));
        std::memcpy(at, &px, 4);
        std::memcpy(at + 4, &py, 4);
        std::memcpy(at + 8, &u, 2);
        std::memcpy(at + 10, &v, 2);
        std::memcpy(at + 12, &z, 4);
    }
    command->key = uint16_t(index & 7);
    addcommand(table, command, depth);
}

// The callback queues the object's quads into the depth buckets.
void quadcallback(ObjRecord* object) {
    for (int i = 0; i < QUADSPEROBJECT; i++) putquad(drawtable, object->value * QUADSPEROBJECT + i, (object->value * 41 + i * 7) % 2048);
}

int32_t drawobject(ObjRecord* object, void* context) {
    drawtable = static_cast<OrderTable*>(context);
    // The match's layers 20-24 draw at once; a sixth of the objects use layer 10's depth buckets.
    adddraw(drawtable, quadcallback, object, object->value % 6 == 5 ? 10 : 20 + object->value % 5);
    return 0;
}

void BM_ViewFrame(benchmark::State& state) {
    BENCH_startarena(16u << 20, 4096);
    if (!BENCH_startdisplay(state, false)) {   // windowed: drawing on
        BENCH_stopdisplay();
        MEM_shutdown();
        return;
    }
    TexRect* texture = createtexture(32, 32, 0, &pixformat565);
    std::vector<uint16_t> texels(32 * 32);
    for (size_t i = 0; i < texels.size(); i++) texels[i] = uint16_t(i * 2654435761u >> 16);
    if (!texture || !uploadtexture(texture, texels.data(), 64, &pixformat565)) {
        state.SkipWithError("no texture");
        freetexture(texture);
        BENCH_stopdisplay();
        MEM_shutdown();
        return;
    }
    texturehandle = texture->page;
    texturex = int16_t(texture->x);
    texturey = int16_t(texture->y);
    static ObjTypeTable types{};
    types.objectpoolsize = OBJECTS + 8;
    types.listpoolsize = 4;
    types.rows[0] = ObjTypeRow{OBJECTS + 8, 4, nullptr, nullptr, nullptr, drawobject};
    OBJ_init(&types);
    ObjList* scene = OBJ_newlist(0, 0, nullptr);
    initviews();
    ViewRec* view = createview(4, 11);
    setviewport(view, 640, 480);
    setviewcolor(view, 128, 128, 255);
    setlistentry(view->table, 29, 0xE0, 1);
    for (int layer = 28; layer >= 25; layer--) setlistentry(view->table, layer, 0x80, 1);
    setlistentry(view->table, 24, 0x81, 5);
    setlistentry(view->table, 23, 0x89, 4);
    setlistentry(view->table, 22, 0x101, 4);
    setlistentry(view->table, 21, 0x80, 4);
    setlistentry(view->table, 20, 1, 4);
    setviewscene(view, scene);
    for (int i = 0; i < OBJECTS; i++) {
        ObjRecord* object = OBJ_create(scene, 0, nullptr);
        object->value = i;
        OBJ_activate(object);
    }
    envconditions = EnvConditions{};
    envconditions.fog[0] = 1;
    envconditions.fog[1] = 120;
    envconditions.fog[2] = 130;
    envconditions.fog[3] = 140;
    envconditions.foglevel = 64;
    for (auto _ : state) updateframe();
    state.SetItemsProcessed(state.iterations() * OBJECTS * QUADSPEROBJECT * 2);
    OBJ_freelist(scene);
    killallviews();
    OBJ_shutdown();
    freetexture(texture);
    BENCH_stopdisplay();
    MEM_shutdown();
}
BENCHMARK(BM_ViewFrame)->Unit(benchmark::kMillisecond);

}  // namespace
