// The player figures drawn per iteration: 30 figures at the finest level of detail, each in a pose
// that changes every frame (two frames blended, skinned on the skeleton, lit, projected, shadowed),
// into the render queue on a back end that drops the triangles; and a scrimmage down's 24 figures
// (22 players, two officials) at the levels the broadcast camera gives them, without and with their
// shadows (the settings' default). Target: each well under 5 ms on one core.
#include "engine/animstate.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/mathops.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "frontend/usersettings.h"
#include "mkdata/animwriter.h"
#include "mkdata/playerartwriter.h"
#include "mkdata/posewriter.h"
#include "league/putplayer.h"
#include "render/accelbackend.h"
#include "render/model.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/renderqueue.h"
#include "render/rendermode.h"
#include "render/views.h"
#include "render/vram.h"
#include "scene/playermodels.h"
#include "scene/teamtextures.h"

#include "benchstart.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr int SHADOWSBYTE = 128;   // the settings' shadows option

struct Figures {
    ObjList* list;
    std::vector<ObjRecord*> bodies;
    ViewRec view{};
};

Figures* start() {
    BENCH_startcounting(96u << 20);
    auto* f = new Figures{};
    setcliprect(0, 0, 640, 480);   // the figures' screen boxes are tested against it
    for (int build = 0; build < 3; ++build)
        for (int level = 0; level < 6; ++level) {
            const std::vector<uint8_t> entry = MKART_mesh(level < 2 ? 1 : build, level);
            auto* copy = static_cast<uint8_t*>(MEM_alloc(0, uint32_t(entry.size())));
            std::memcpy(copy, entry.data(), entry.size());
            setteammeshbytes(0, build, level, copy, uint32_t(entry.size()));
        }
    for (int level = 0; level < 6; ++level) {
        const std::vector<uint8_t> entry = MKART_mesh(3, level);
        auto* copy = static_cast<uint8_t*>(MEM_alloc(0, uint32_t(entry.size())));
        std::memcpy(copy, entry.data(), entry.size());
        setteammeshbytes(2, 0, level, copy, uint32_t(entry.size()));
    }
    static ObjTypeTable types{};
    types.objectpoolsize = 64;
    types.listpoolsize = 2;
    types.rows[7] = {40, PLAYERMODEL_DATASIZE, createmodel, freemodel, nullptr, nullptr};
    f->list = OBJ_init(&types);
    ANIMST_initslots(2, 0, nullptr, nullptr);
    const uint16_t lengths[1] = {8};
    ANIMST_settables(1, lengths);
    MkAnimFile file{};
    file.posecount = 8;
    file.scripts = {{32, 0, {0, 1, 2, 3, 4, 5, 6, 7, ANIMST_command(ANIMOP_LOOP)}}};
    file.transitions = {{0, {}, {{0, 0}}}};
    for (uint32_t i = 0; i < 8; ++i) file.frames.push_back(MKPOSE_frame(POSE_RUN, i, 8, true, -1));
    file.tree = MKPOSE_tree();
    const std::vector<uint8_t> bytes = MKANIM_build(file);
    auto* buffer = static_cast<uint8_t*>(MEM_alloc(0, uint32_t(bytes.size())));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ANIMST_adopt(1, buffer, uint32_t(bytes.size()));
    f->view.focal = f->view.basefocal = 420;
    f->view.zoom = f->view.targetzoom = 4096;
    f->view.width = 640;
    f->view.height = 480;
    f->view.angles[0] = 1100;
    currentview = &f->view;
    return f;
}

void stop(Figures* f) {
    for (ObjRecord* body : f->bodies) OBJ_destroy(f->list, body);
    freeteamtextures();
    ANIMST_freeslots();
    OBJ_shutdown();
    currentview = nullptr;
    BENCH_stopcounting();
    delete f;
}

ObjRecord* add(Figures* f, int side, double x, double y, uint8_t position) {
    ObjRecord* body = OBJ_create(f->list, 7, nullptr);
    body->pos[0] = int32_t(x * 0x100000);
    body->pos[1] = int32_t(y * 0x100000);
    body->flags = 1;
    ModelDescription dress{};
    dress.side = uint8_t(side);
    dress.position = position;
    dress.height = 74;
    dress.weight = 55;
    setmodeluniform(body, dress);
    ANIMST_reset(body);
    f->bodies.push_back(body);
    return body;
}

// Draws every figure once through the draw callback its draw slot queues.
void frame(Figures* f, uint32_t step) {
    buildviewmatrix(&f->view);
    for (ObjRecord* body : f->bodies) {
        AnimTrack& track = ANIMST_of(body)->primary;
        track.frameslot = track.prevslot = 0;
        track.prevframe = uint16_t(step % 8);
        track.frame = uint16_t((step + 1) % 8);
        track.weight = uint16_t((step * 512) % 4096);
        ANIMST_of(body)->heading = uint16_t(step * 16);
        modeldrawcallback(body);
    }
    flushbuffers();
}

void BM_ThirtyFiguresAtTheFinestLevel(benchmark::State& state) {
    Figures* f = start();
    // Thirty figures between 2 and 3 yards in front of the camera, side by side.
    f->view.worldpos[1] = int16_t(-4.5 * 76.8);
    f->view.worldpos[2] = int16_t(1.2 * 76.8);
    f->view.angles[0] = 1024;
    for (int i = 0; i < 30; ++i) add(f, i % 2, -1.5 + 0.1 * i, -0.6 + 0.02 * i, uint8_t(i % 24));
    BENCH_triangles = 0;
    uint32_t step = 0;
    for (auto _ : state) frame(f, step++);
    state.counters["triangles/frame"] = benchmark::Counter(double(BENCH_triangles) / double(state.iterations()));
    stop(f);
}

void BM_ScrimmageDownFrame(benchmark::State& state) {
    const uint8_t shadows = usersettings[SHADOWSBYTE];
    usersettings[SHADOWSBYTE] = uint8_t(state.range(0));
    Figures* f = start();
    f->view.worldpos[1] = int16_t(-12 * 76.8);
    f->view.worldpos[2] = int16_t(4 * 76.8);
    for (int i = 0; i < 11; ++i) add(f, 0, -8.0 + 1.6 * i, -1.0 - (i % 3), uint8_t(i * 2));
    for (int i = 0; i < 11; ++i) add(f, 1, -8.0 + 1.6 * i, 1.0 + 2 * (i % 4), uint8_t(i * 2 + 1));
    add(f, 2, 4.0, -11.0, 0);
    add(f, 3, -2.0, 8.0, 0);
    BENCH_triangles = 0;
    uint32_t step = 0;
    for (auto _ : state) frame(f, step++);
    state.counters["triangles/frame"] = benchmark::Counter(double(BENCH_triangles) / double(state.iterations()));
    stop(f);
    usersettings[SHADOWSBYTE] = shadows;
}

}  // namespace

BENCHMARK(BM_ThirtyFiguresAtTheFinestLevel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScrimmageDownFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
