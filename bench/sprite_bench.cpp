// A frame of 200 standing sprites: each advances its walking sequence by the frame's ticks, and its
// draw callback picks the frame of its viewing direction (unpacking and uploading it when it
// changes) and queues its billboard and shadow, as the camera turns a little every frame. The view's
// table is drawn without a flip (no frame pacing) and the rasterizer draws no pixels (headless), so
// the figure is the sprites' own work and the render queue's.
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "mkdata/spritebankwriter.h"
#include "render/accelbackend.h"
#include "render/framecapture.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/renderqueue.h"
#include "render/sprite.h"
#include "render/views.h"
#include "ui/sequences.h"

#include "benchstart.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int SPRITES = 200;

std::vector<uint8_t> walkerbank() {
    MkSpriteBank bank;
    std::array<uint16_t, 16> palette{};
    for (uint16_t i = 1; i < 16; i++) palette[i] = uint16_t(i * 0x0842);
    bank.palettes.push_back(palette);
    for (int step = 0; step < 4; step++) {
        std::array<uint16_t, 8> row{};
        for (int d = 0; d < 8; d++) {
            MkSpriteFrame frame;
            frame.width = 16;
            frame.height = 32;
            frame.yoffset = -32;
            frame.xoffset = -8;
            for (int i = 0; i < 16 * 32; i++) frame.pixels.push_back(uint8_t((i / 16 + i % 16 + step + d) % 5 ? (d + step) % 15 + 1 : 0));
            bank.frames.push_back(frame);
            row[size_t(d)] = uint16_t(bank.frames.size() - 1);
        }
        bank.directions.push_back(row);
    }
    bank.sequences = {{6, 1, {0, 1, 2, 3, 0x8100}}};
    return MKSPRITE_build(bank);
}

void BM_SpriteFrame(benchmark::State& state) {
    BENCH_startarena(16u << 20, 4096);
    if (!BENCH_startdisplay(state, true)) return;   // headless: no pixels drawn
    static ObjTypeTable types{};
    types.objectpoolsize = SPRITES + 8;
    types.listpoolsize = 4;
    types.rows[6] = ObjTypeRow{SPRITES + 8, SPRITE_DATASIZE, createspriteobject, killspriteobject, nullptr, drawspriteobject};
    OBJ_init(&types);
    std::vector<uint8_t> bytes = walkerbank();
    const SeqBank* bank = ANIM_relocate(bytes.data(), uint32_t(bytes.size()));
    ObjList* scene = OBJ_newlist(0, 0, nullptr);
    initviews();
    ViewRec* view = createview(4, 11);
    setviewport(view, 640, 480);
    setlistentry(view->table, 23, 0x89, 4);
    setviewscene(view, scene);
    const int32_t eye[3] = {0, -40 << 20, 8 << 20};
    setviewposition(view, eye);
    for (int i = 0; i < SPRITES; i++) {
        SpriteCreateArgs args{};
        args.bank = bank;
        args.facing = int16_t(i * 331);
        args.pos[0] = ((i % 20) - 10) << 20;
        args.pos[1] = ((i / 20) * 3) << 20;
        ObjRecord* sprite = OBJ_create(scene, 6, &args);
        if (sprite) sprite->flags |= SPRITE_OBJSHADOW;
    }
    int16_t angles[3] = {1424, 0, 0};
    for (auto _ : state) {
        angles[2] = int16_t((angles[2] + 37) & 4095);
        setviewangles(view, angles);
        ANIM_advancelist(scene, 2);
        // The view's part of the frame step (no flip, so no frame pacing).
        currentview = view;
        buildviewmatrix(view);
        resetdrawpool();
        resetcommandarena();
        emptylayers(view->table);
        OBJ_drawall(scene, view->table);
        drawordertable(view->table);
        flushbuffers();
    }
    state.SetItemsProcessed(state.iterations() * SPRITES);
    OBJ_freelist(scene);
    killallviews();
    OBJ_shutdown();
    ANIM_forgetbanks();
    BENCH_stopdisplay();
    MEM_shutdown();
}
BENCHMARK(BM_SpriteFrame)->Unit(benchmark::kMillisecond);

}  // namespace
