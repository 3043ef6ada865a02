// The pointer's refresh over many bound items, and a menu frame of three graphic objects, each a panel of ten buttons with captions and four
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
#include "ui/pointer.h"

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

// The display, the object types, the fonts, the image library with the bench's set, and the three
// panels in a view; false (the state told why) when something is missing.
struct MenuRig {
    uint16_t holding = 0xFFFF;
    ObjList* scene = nullptr;
    ViewRec* view = nullptr;
    std::vector<uint8_t> current;
    std::vector<std::string> captions;
    std::vector<const char*> strings;
    TextList texts{};
};

bool startmenu(benchmark::State& state, MenuRig& rig, int panels) {
    if (!BENCH_startfonts(state, 32u << 20, 8192) || !BENCH_startdisplay(state, true)) return false;   // headless: no pixels drawn
    static ObjTypeTable types{};
    types.objectpoolsize = 300;
    types.listpoolsize = 16;
    types.rows[OBJTYPE_IMAGE] = ObjTypeRow{250, sizeof(ImageObj), createimageobject, destroyimageobject, nullptr, drawimageobject};
    types.rows[OBJTYPE_GOBJ] = ObjTypeRow{40, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
    OBJ_init(&types);
    const int32_t font = 0;   // the menu font BENCH_startfonts put in text slot 0
    PIX_init(400);
    rig.holding = ARC_open("holding.dat", 1404);
    const uint8_t* common = rig.holding != 0xFFFF ? static_cast<const uint8_t*>(ARC_lockentry(rig.holding, KIT_COMMONSET)) : nullptr;
    if (PIX_libraryarchive() == 0xFFFF || !common) {
        state.SkipWithError("no pixlib.dat or holding.dat beside the benchmark");
        return false;
    }
    rig.current = benchset();
    PIX_usesets(rig.current.data(), uint32_t(rig.current.size()), common, ARC_entrysize(rig.holding, KIT_COMMONSET));
    GOBJ_setfonts(uint16_t(font), uint16_t(font), uint16_t(font), uint16_t(font));
    rig.captions = {"OPTIONS"};
    for (int b = 0; b < BUTTONS; b++) rig.captions.push_back("BUTTON " + std::to_string(b + 1));
    for (const std::string& caption : rig.captions) rig.strings.push_back(caption.c_str());
    rig.texts = TextList{uint32_t(rig.strings.size()), rig.strings.data()};

    rig.scene = OBJ_newlist(0, 0, nullptr);
    initviews();
    rig.view = createview(4, 16);
    setviewport(rig.view, 640, 480);
    setviewscene(rig.view, rig.scene);
    for (int p = 0; p < panels; p++) {
        GObjDecl decl{4, &rig.texts, nullptr, 0, 10};
        ObjRecord* object = OBJ_create(rig.scene, OBJTYPE_GOBJ, &decl);
        if (object) object->pos[0] = p * 170 % 510, object->pos[1] = p * 40 % 120;
    }
    return true;
}

void stopmenu(MenuRig& rig) {
    if (rig.scene) OBJ_freelist(rig.scene);
    PIX_shutdown();
    if (rig.holding != 0xFFFF) {
        ARC_releaseentry(rig.holding, KIT_COMMONSET);
        ARC_close(rig.holding);
    }
    killallviews();
    OBJ_shutdown();
    BENCH_stopdisplay();
    BENCH_stopfonts();
}

void BM_MenuFrame(benchmark::State& state) {
    MenuRig rig;
    if (!startmenu(state, rig, PANELS)) return;
    ViewRec* view = rig.view;
    ObjList* scene = rig.scene;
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
    stopmenu(rig);
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

int32_t benchenter(uint32_t, int32_t, void*) { return 1; }
int32_t benchleave(uint32_t, int32_t, void*) { return 1; }

// The pointer's per-frame refresh over 32 registered panels of ten bound buttons each, the pointer
// moving between two of them so that items are left and entered every frame.
void BM_PointerRefresh(benchmark::State& state) {
    constexpr int OBJECTS = 32;
    MenuRig rig;
    if (!startmenu(state, rig, OBJECTS)) return;
    EventBinding binding{};
    binding.block.callbacks[BINDSLOT_ENTER] = reinterpret_cast<void*>(benchenter);
    binding.block.callbacks[BINDSLOT_LEAVE] = reinterpret_cast<void*>(benchleave);
    for (ObjRecord* object = rig.scene->first; object; object = object->next)
        for (int b = 1; b <= BUTTONS; b++) GOBJ_bind(GOBJ_findchild(&GOBJ_data(object)->item, uint32_t(b)), 1, &binding);
    MOUSE_reset();
    MOUSE_setmode(1);
    CursorMode* mode = MOUSE_current();
    int frame = 0;
    for (auto _ : state) {
        mode->x = int16_t(frame & 1 ? 100 : 260);
        mode->y = int16_t(frame & 1 ? 60 : 130);
        MOUSE_refresh();
        frame++;
    }
    state.counters["hovered"] = MOUSE_hoveredcount();
    state.SetItemsProcessed(state.iterations() * OBJECTS * BUTTONS);
    MOUSE_leaveall();
    stopmenu(rig);
}
BENCHMARK(BM_PointerRefresh)->Unit(benchmark::kMicrosecond);

}  // namespace
