// The background object's precipitation: all 8000 particles stepped and drawn in one frame (rain
// streaks, snow flakes, splashes into the depth buckets) through the render queue into a back end
// that takes the triangles and draws nothing, so the figure is the particle work itself; and the FLIC
// reader decoding the builder's spinning football from the picture archive, in frames a second.
#include "engine/archive.h"
#include "engine/environment.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/mathops.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "render/background.h"
#include "render/flic.h"
#include "render/ordertable.h"
#include "render/pix01anims.h"
#include "render/renderqueue.h"
#include "render/views.h"
#include "render/vram.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <iterator>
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

// Every particle falling (or splashing) across the square in front of a camera 600 units up.
void BM_Precipitation(benchmark::State& state) {
    const bool snow = state.range(0) != 0;
    static const MemStartup startup = {0, 16u << 20, 1024, 8};
    MEM_init(&startup);
    initmathops();
    RAND_fixseed(true, 9);
    RAND_init(3);
    const RenderOps* saved = renderbackends[3];
    renderbackends[3] = &nullops;
    startrender(3);
    setrendermode(640, 480, 16);
    setcliprect(0, 0, 640, 480);
    createcommandarena();
    OrderTable* table = createordertable(2048, 30);
    ViewRec view{};
    view.table = table;
    view.angles[0] = 980;
    view.worldpos[1] = -3000;
    view.worldpos[2] = 600;
    currentview = &view;
    MATH_setview(400, 640, 480);
    static ObjTypeTable types{};
    types.objectpoolsize = 4;
    types.listpoolsize = 2;
    types.rows[OBJTYPE_BACKGROUND] = {2, sizeof(BgInstance), createbgobject, killbgobject, nullptr, drawbgobject};
    ObjList* list = OBJ_init(&types);
    ObjRecord* object = OBJ_create(list, OBJTYPE_BACKGROUND, nullptr);
    TexRect sheet{0, 0, 64, 32, -1, 1};
    auto* instance = static_cast<BgInstance*>(object->data);
    instance->kind = snow ? BG_SNOW : BG_RAIN;
    instance->texture = &sheet;
    envconditions = EnvConditions{};
    envconditions.precipitation = 255;
    envconditions.temperature = snow ? 20 : 60;
    envconditions.windspeed = 150;
    seedprecipitation();
    for (int i = 0; i < WEATHER_PARTICLES; i++) {  // every particle in use
        WeatherParticle& p = weatherparticles()[i];
        if (!p.z) p = {((i * 37) % 8000 - 4000) * 65536, ((i * 91) % 8000 - 4000 - 3000) * 65536, (i % 3600 + 10) * 65536, 0,
                       uint8_t(snow ? WEATHER_SNOW : WEATHER_RAIN)};
    }
    frameticks = 2;
    buildviewmatrix(&view);
    for (auto _ : state) {
        updateprecipitation(object, snow ? WEATHER_SNOW : WEATHER_RAIN);
        flushbuffers();
        drawbuckets(table);
        emptybuckets(table);
        resetcommandarena();
        // Keep the table full: drops that splashed out come back at the top.
        for (int i = 0; i < WEATHER_PARTICLES; i++)
            if (!weatherparticles()[i].z) weatherparticles()[i].z = 3600 * 65536;
    }
    state.counters["particles"] = WEATHER_PARTICLES;
    instance->texture = nullptr;
    OBJ_shutdown();
    currentview = nullptr;
    killordertable(table);
    freecommandarena();
    stoprender();
    renderbackends[3] = saved;
    RAND_shutdown();
    RAND_fixseed(false, 0);
    killmathops();
    MEM_shutdown();
}
BENCHMARK(BM_Precipitation)->Arg(0)->Arg(1)->ArgName("snow")->Unit(benchmark::kMicrosecond);

// The builder's spinning football, read from pix01.dat as the build wrote it.
std::vector<uint8_t> spinningball() {
    std::ifstream in(TOLVAR_BUILD_DIR "/pix01.dat", std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (file.size() < 12 * (PIX01_SPINNINGBALL + 1)) return {};
    const ArchiveEntry entry = ARC_tableentry(file.data(), PIX01_SPINNINGBALL);
    if (!ARC_checkentry(entry, file.size())) return {};
    std::vector<uint8_t> out(entry.size);
    if (!ARC_ispacked(entry)) std::memcpy(out.data(), file.data() + entry.offset, entry.size);
    else if (!ARC_unpackmemory(out.data(), entry.size, file.data() + entry.offset, entry.packedsize & 0x7FFFFFFF)) return {};
    return out;
}

void BM_FlicDecode(benchmark::State& state) {
    static const MemStartup startup = {0, 4u << 20, 256, 8};
    MEM_init(&startup);
    const std::vector<uint8_t> data = spinningball();
    FlicAnim anim{};
    if (data.empty() || !flicopen(data.data(), uint32_t(data.size()), &anim)) {
        state.SkipWithError("no spinning football in pix01.dat");
        MEM_shutdown();
        return;
    }
    anim.flags |= FLIC_LOOP;
    for (auto _ : state) {
        flicadvance(&anim);
        benchmark::DoNotOptimize(anim.pixels[0]);
    }
    state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    flicclose(&anim);
    MEM_shutdown();
}
BENCHMARK(BM_FlicDecode);

}  // namespace
