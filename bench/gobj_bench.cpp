// A menu frame of three graphic objects, each a panel of ten buttons with captions and four
// pictures (about 170 primitives, 33 texts and 12 pictures in all): every list is interpreted and
// its primitives, pictures and texts drawn into the view's table, which is then drawn (headless:
// no pixels). The first frame makes the text objects; after it a frame allocates nothing, which the
// benchmark checks on the arena.
#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "mkdata/drawlistwriter.h"
#include "mkdata/screenkit.h"
#include "render/accelbackend.h"
#include "render/framecapture.h"
#include "render/imageobjects.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/renderqueue.h"
#include "render/textslots.h"
#include "render/views.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"

#include "benchstart.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int PANELS = 3, BUTTONS = 10;

// Image id 4: the kit's panel, ten kit buttons (child ids 1-10, captions from own texts 2-11), a
// title and four library pictures, one with alpha.
std::vector<uint8_t> benchset() {
    MkDrawList panel;
    panel.subimage(KIT_PANEL, 255, 0, 0);
    panel.owntext(0, 150, 30, MKALIGN_CENTRE, 1, 1);
    for (uint8_t b = 0; b < BUTTONS; b++) panel.subimage(KIT_BUTTON, uint8_t(b + 1), 40, int16_t(48 + b * 24));
    panel.picture(KIT_MENUEMBLEM, 8, 8, -1, 24, 24);
    panel.picture(16, 260, 8);
    panel.picture(30, 8, 270, 160);
    panel.picture(31, 270, 270);
    std::vector<MkImage> images(2);
    images[0] = MkImage{MkDrawList{}.bytes(), {}};
    images[1] = MkImage{panel.bytes(), {}};
    return MKDL_currentset(images);
}

void BM_MenuFrame(benchmark::State& state) {
    if (!BENCH_startfonts(state, 32u << 20, 8192) || !BENCH_startdisplay(state, true)) return;   // headless: no pixels drawn
    static ObjTypeTable types{};
    types.objectpoolsize = 300;
    types.listpoolsize = 16;
    types.rows[OBJTYPE_IMAGE] = ObjTypeRow{250, sizeof(ImageObj), createimageobject, destroyimageobject, nullptr, drawimageobject};
    types.rows[OBJTYPE_GOBJ] = ObjTypeRow{8, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
    OBJ_init(&types);
    const int32_t font = 0;   // the menu font BENCH_startfonts put in text slot 0
    PIX_init(400);
    const uint16_t holding = ARC_open("holding.dat", 1404);
    const uint8_t* common = holding != 0xFFFF ? static_cast<const uint8_t*>(ARC_lockentry(holding, KIT_COMMONSET)) : nullptr;
    if (PIX_libraryarchive() == 0xFFFF || !common) {
        state.SkipWithError("no pixlib.dat or holding.dat beside the benchmark");
        return;
    }
    std::vector<uint8_t> current = benchset();
    PIX_usesets(current.data(), uint32_t(current.size()), common, ARC_entrysize(holding, KIT_COMMONSET));
    GOBJ_setfonts(uint16_t(font), uint16_t(font), uint16_t(font), uint16_t(font));
    std::vector<std::string> captions = {"OPTIONS"};
    for (int b = 0; b < BUTTONS; b++) captions.push_back("BUTTON " + std::to_string(b + 1));
    std::vector<const char*> strings;
    for (const std::string& caption : captions) strings.push_back(caption.c_str());
    const TextList texts{uint32_t(strings.size()), strings.data()};

    ObjList* scene = OBJ_newlist(0, 0, nullptr);
    initviews();
    ViewRec* view = createview(4, 16);
    setviewport(view, 640, 480);
    setviewscene(view, scene);
    for (int p = 0; p < PANELS; p++) {
        GObjDecl decl{4, &texts, nullptr, 0, 10};
        ObjRecord* object = OBJ_create(scene, OBJTYPE_GOBJ, &decl);
        if (object) object->pos[0] = p * 170, object->pos[1] = p * 40;
    }
    auto frame = [&] {
        currentview = view;
        resetdrawpool();
        resetcommandarena();
        emptylayers(view->table);
        OBJ_drawall(scene, view->table);
        drawordertable(view->table);
        flushbuffers();
    };
    frame();  // makes the text objects
    const MemStats before = MEM_stats();
    for (auto _ : state) frame();
    const MemStats after = MEM_stats();
    if (after.usedbytes != before.usedbytes || after.usedblocks != before.usedblocks)
        state.SkipWithError("a frame allocated from the arena");
    state.counters["allocatedbytes"] = double(after.usedbytes) - double(before.usedbytes);
    state.SetItemsProcessed(state.iterations() * PANELS);
    OBJ_freelist(scene);
    PIX_shutdown();
    ARC_releaseentry(holding, KIT_COMMONSET);
    ARC_close(holding);
    killallviews();
    OBJ_shutdown();
    BENCH_stopdisplay();
    BENCH_stopfonts();
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
