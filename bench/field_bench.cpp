// The field's flat layers in one frame: the two end zones and the midfield logo (textured grids of
// the builder's art: projected, clipped and drawn cell by cell) and the yard-line fade layer, and
// the turf wear: 127 marks made on stream 0 and queued as textured quads. Drawn through the render
// queue into a back end that takes the triangles and draws nothing, so the figure is the scene's own
// work, from a camera behind the end zone looking up the field.
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/mathops.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/projection.h"
#include "engine/random.h"
#include "match/matchtypes.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/renderqueue.h"
#include "render/views.h"
#include "render/vram.h"
#include "scene/grids.h"
#include "scene/turfwear.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

int ok() { return 1; }
int okmode(int, int, int) { return 1; }
int oksetmode(const RenderMode*) { return 1; }
void nostate(uint32_t, uint32_t) {}
void noclear(uint32_t, uint32_t) {}
void noflip() {}
void nodraw(RenderVertex*, uint32_t) {}
const RenderOps nullops = {ok, ok, ok, ok, okmode, oksetmode, ok, nostate, noclear, noflip, nullptr, nodraw};
const VramDevice device = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

std::vector<uint8_t> words(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> out;
    for (uint32_t v : values) out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
    return out;
}

struct FieldWorld {
    ObjList* list = nullptr;
    OrderTable* table = nullptr;
    ViewRec view{};
    const RenderOps* saved = nullptr;

    FieldWorld() {
        static const MemStartup startup = {0, 32u << 20, 4096, 8};
        MEM_init(&startup);
        initmathops();
        RAND_fixseed(true, 9);
        RAND_init(3);
        PIX_initpalettes();
        renderkind = RENDERKIND_GLIDE;
        initpixformats(renderkind);
        setvramdevice(RENDERKIND_GLIDE, &device);
        inittextures(0x1000000);
        saved = renderbackends[3];
        renderbackends[3] = &nullops;
        startrender(3);
        setrendermode(640, 480, 16);
        setcliprect(0, 0, 640, 480);
        createcommandarena();
        table = createordertable(2048, 30);
        list = OBJ_init(matchobjtypes);
        view.table = table;
        currentview = &view;
        MATH_setview(400, 640, 480);
        PROJ_setnear(10, 10.0f);
        initmathdll();
        // Behind the near end line, 10 yards up, looking up the field a little down.
        const int32_t at[3] = {0, 5000 << 16, 700 << 16};
        translatematrix(at);
    }
    ~FieldWorld() {
        OBJ_shutdown();
        killordertable(table);
        freecommandarena();
        stoprender();
        renderbackends[3] = saved;
        killtextures();
        setvramdevice(RENDERKIND_GLIDE, nullptr);
        PIX_killpalettes();
        RAND_shutdown();
        RAND_fixseed(false, 0);
        killmathops();
        MEM_shutdown();
    }
    // A grid of columns x 1 cells of 256 x 128 8-bit tiles, moved along y.
    ObjRecord* grid(uint32_t columns, int16_t cell, int16_t shift) {
        GridDesc desc{};
        desc.mapentry = desc.imageentry = desc.paletteentry = -1;
        ObjRecord* o = OBJ_create(list, GRID_OBJTYPE, &desc);
        GridMesh* g = gridmesh(o);
        g->cellwidth = uint32_t(cell);
        g->cellheight = 768;
        std::vector<uint8_t> map = words({columns, 1});
        std::vector<uint8_t> image = words({columns, 256, 128, 8});
        for (uint32_t c = 0; c < columns; c++) {
            const std::vector<uint8_t> cellword = words({c});
            map.insert(map.end(), cellword.begin(), cellword.end());
        }
        image.resize(image.size() + size_t(columns) * 256 * 128, 7);
        const std::vector<uint8_t> palette(512, 0x80);
        GRID_buildtextured(g, map.data(), uint32_t(map.size()), image.data(), uint32_t(image.size()), palette.data(), 512);
        g->yorigin = int16_t(g->yorigin + shift);
        setgridlayout(o, 0);
        return o;
    }
};

void BM_FieldLayers(benchmark::State& state) {
    FieldWorld world;
    std::vector<ObjRecord*> grids = {world.grid(2, 1920, 4235), world.grid(2, 1920, -4235), world.grid(1, 768, 0)};
    for (ObjRecord* g : grids)
        if (!gridmesh(g)->world) state.SkipWithError("a grid was not made");
    GridDesc fade{};
    fade.flags = GRID_FADE;
    grids.push_back(OBJ_create(world.list, GRID_OBJTYPE, &fade));
    for (auto _ : state) {
        emptylayers(world.table);
        for (ObjRecord* g : grids) drawgrid(g, world.table);
        drawordertable(world.table);
        flushbuffers();
    }
    state.counters["segments"] = double(FADE_draw(gridmesh(grids.back()), FADE_NOTARGET));
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FieldLayers);

void BM_TurfWear(benchmark::State& state) {
    FieldWorld world;
    int32_t count = 0;
    const WearArea* table = weartable(WEARTABLE_GRASS, &count);
    setweartable(table, count);
    initfieldwear();
    // Kind textures from bytes: 64 x 32, 16-bit.
    std::vector<uint8_t> image(10 + 64 * 32 * 2, 0x40);
    image[4] = 64;
    image[5] = image[7] = 0;
    image[6] = 32;
    image[8] = 16;
    WearKind* kinds = const_cast<WearKind*>(WEAR_kinds());
    for (int k = 0; k < 2; k++) WEAR_loadkindimage(&kinds[k], image.data(), uint32_t(image.size()));
    for (auto _ : state) {
        resetfieldwear();
        for (int32_t i = 0; WEAR_markcount() < WEAR_MAXMARKS && i < 2000; i++)
            addfieldwear((i * 7 % 40 - 20) << 20, (i * 13 % 100 - 50) << 20, 8);
        emptybuckets(world.table);
        drawfieldwear();
        drawbuckets(world.table);
        flushbuffers();
    }
    for (int k = 0; k < 2; k++) kinds[k].entry = WEAR_FIRSTENTRY + uint32_t(k);
    freefieldwear();
    state.counters["marks/s"] = benchmark::Counter(double(state.iterations()) * WEAR_MAXMARKS, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TurfWear);

}  // namespace
