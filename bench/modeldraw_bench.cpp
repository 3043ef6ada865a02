// One whole stadium and field surface model (the data builder's) drawn per iteration: transform,
// projection, face light, near clipping, culling and the stadium's decal pass, into the render queue
// on a back end that drops the triangles. Target: both in under 1 ms on one core.
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/mathops.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "mkdata/modelwriter.h"
#include "render/accelbackend.h"
#include "render/model.h"
#include "render/modeldraw.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/renderqueue.h"
#include "render/rendermode.h"
#include "render/views.h"
#include "render/vram.h"

#include "benchstart.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_DrawStadiumAndField(benchmark::State& state) {
    BENCH_startcounting(64u << 20);
    setsponsorfolder("/nonexistent");

    std::vector<uint8_t> stadiumbytes = MKMODEL_build(MKMODEL_stadium());
    std::vector<uint8_t> surfacebytes = MKMODEL_build(MKMODEL_fieldsurface());
    ModelInstance instances[2]{};
    ObjRecord objects[2]{};
    std::vector<uint8_t>* bytes[2] = {&stadiumbytes, &surfacebytes};
    for (int i = 0; i < 2; ++i) {
        objects[i].data = &instances[i];
        objects[i].type = MODEL_OBJTYPE;
        instances[i].archive = 0xFFFF;
        uint8_t* data = bytes[i]->data();
        uint32_t size = uint32_t(bytes[i]->size());
        if (!checkmodeldata(data, size)) state.SkipWithError("the builder's model fails its checks");
        preparemodeldata(data, size);
        createmodelinstance(&objects[i], ModelData{data, size}, MODEL_LIGHTUNTEXTURED | MODEL_LIGHTONCE);
        setmodelflags(&objects[i]);
    }
    FieldObjects field{&objects[0], &objects[1], nullptr, nullptr};
    setfieldobjects(&field);
    // The view of the headless test scene: from above the sideline at the 25-yard line.
    ViewRec view{};
    view.focal = 600;
    view.width = 640;
    view.height = 480;
    view.angles[0] = 1024 + 250;
    view.angles[2] = -400;
    view.worldpos[0] = int16_t(-35 * 76.8);
    view.worldpos[1] = int16_t(-22 * 76.8);
    view.worldpos[2] = int16_t(9 * 76.8);
    currentview = &view;
    for (auto _ : state) {
        buildviewmatrix(&view);
        drawmodelcallback(&objects[0]);
        drawmodelcallback(&objects[1]);
        flushbuffers();
    }
    state.counters["triangles/frame"] = benchmark::Counter(double(BENCH_triangles) / double(state.iterations()));
    for (ObjRecord& o : objects) killmodelobject(&o);
    setfieldobjects(nullptr);
    currentview = nullptr;
    BENCH_stopcounting();
}

}  // namespace

BENCHMARK(BM_DrawStadiumAndField)->Unit(benchmark::kMicrosecond);
