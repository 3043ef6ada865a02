// The menu controls on the screen kit's controls panel (holding.dat's common set): a frame of the
// panel and its menu with a focused menu list of ten rows, a 40 x 12 table in a 5 x 5 window and the
// sliders (the controls' update, then every list interpreted and drawn; rasterised, as the game's
// menus are), and LIST_rebuild of that table.
#include "engine/archive.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "mkdata/drawlistwriter.h"
#include "mkdata/screenkit.h"
#include "render/imageobjects.h"
#include "render/ordertable.h"
#include "render/renderqueue.h"
#include "render/views.h"
#include "ui/grid.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"
#include "ui/menulist.h"
#include "ui/slider.h"

#include "benchstart.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

// Sets the top bit and puts the index above three zero low bits: index 5 gives 0x8028. An index of
// 4096 or more would not fit in the 16 bits.
constexpr uint16_t common(int d) { return uint16_t(0x8000 | d << 3); }

// Writes nothing into a buffer of size zero. The value depends on both row and column and stays
// below 100: row 3, column 4 gives 39 + 28 = 67.
void cell(int32_t row, int32_t column, void* buffer, uint32_t size, void*) {
    if (size) std::snprintf(static_cast<char*>(buffer), size, "%d", int(row * 13 + column * 7) % 100);
}

// The lists, the menu declaration, the grid and the slider hold pointers to other members of this
// structure, so it must stay where it is from startcontrols to stopcontrols. The starting values
// 0xFFFF and null mark what has not been opened or made.
struct ControlsRig {
    uint16_t holding = 0xFFFF;
    ObjList* scene = nullptr;
    ViewRec* view = nullptr;
    std::vector<uint8_t> current;
    const char* texts[CTL_PANELTEXTS] = {};
    const char* menutexts[CTL_PANELTEXTS] = {};
    ObjRecord* pictures[CTL_PANELPICTURES] = {};
    TextList textlist{}, menutextlist{};
    PictureTable picturetable{};
    GObj* panel = nullptr;
    GObj* menupanel = nullptr;
    GridState grid{};
    GridCellFn routines[12] = {};
    uint8_t widths[5] = {3, 0, 6, 6, 6};
    Control gridcontrol{nullptr, nullptr, CONTROLTYPE_GRID, 0, nullptr, nullptr};
    Control menucontrol{nullptr, nullptr, CONTROLTYPE_MENU, 0, nullptr, nullptr};
    OptionValue values[3] = {{"SLOW", nullptr}, {"NORMAL", nullptr}, {"FAST", nullptr}};
    OptionValues speed{3, 1, values};
    MenuItem items[10] = {};
    MenuListDecl decl{};
    int16_t level = 50;
    Slider* slider = nullptr;
};

// Builds from the bottom up: arena and display, object types, picture sets, scene and view, then
// the two panels and last the controls, which are given slots or children of those panels.
bool startcontrols(benchmark::State& state, ControlsRig& rig) {
    if (!BENCH_startfonts(state, 32u << 20, 8192) || !BENCH_startdisplay(state, false)) return false;
    static ObjTypeTable types{};
    types.objectpoolsize = 300;
    types.listpoolsize = 16;
    types.rows[OBJTYPE_IMAGE] = ObjTypeRow{250, sizeof(ImageObj), createimageobject, destroyimageobject, nullptr, drawimageobject};
    types.rows[OBJTYPE_GOBJ] = ObjTypeRow{40, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
    OBJ_init(&types);
    GOBJ_setfonts(0, 0, 0, 0);
    PIX_init(400);
    rig.holding = ARC_open("holding.dat", 1404);
    // A failed open and a missing entry both end as null here and skip the benchmark. The entry
    // stays locked while the picture code uses it, until stopcontrols releases it.
    const uint8_t* commonset = rig.holding != 0xFFFF ? static_cast<const uint8_t*>(ARC_lockentry(rig.holding, KIT_COMMONSET)) : nullptr;
    if (!commonset) {
        state.SkipWithError("no holding.dat beside the benchmark");
        return false;
    }
    // The current set is a single image with an empty draw list, as the panels come from the
    // common set. Its bytes are kept in the rig because PIX_usesets is handed a pointer to them.
    rig.current = MKDL_currentset({MkImage{MkDrawList{}.bytes(), {}}});
    PIX_usesets(rig.current.data(), uint32_t(rig.current.size()), commonset, ARC_entrysize(rig.holding, KIT_COMMONSET));
    rig.scene = OBJ_newlist(0, 0, nullptr);
    initviews();
    rig.view = createview(4, 16);
    setviewport(rig.view, 640, 480);
    setviewscene(rig.view, rig.scene);

    rig.textlist = TextList{CTL_PANELTEXTS, rig.texts};
    rig.menutextlist = TextList{CTL_PANELTEXTS, rig.menutexts};
    rig.picturetable = PictureTable{CTL_PANELPICTURES, rig.pictures};
    GObjDecl paneldecl{common(KIT_CONTROLS + int(CTL_PANEL)), &rig.textlist, &rig.picturetable, 0, 10};
    GObjDecl menudecl{common(KIT_CONTROLS + int(CTL_MENUPANEL)), &rig.menutextlist, nullptr, 0, 10};
    rig.panel = GOBJ_data(OBJ_create(rig.scene, OBJTYPE_GOBJ, &paneldecl));
    rig.menupanel = GOBJ_data(OBJ_create(rig.scene, OBJTYPE_GOBJ, &menudecl));
    if (!rig.panel || !rig.menupanel) {
        state.SkipWithError("no controls panel in the common set");
        return false;
    }
    // One routine serves all twelve columns and tells them apart by its column argument.
    for (GridCellFn& routine : rig.routines) routine = cell;
    GRID_init(&rig.grid, 5, 5, 40);
    rig.grid.columncount = 12;
    rig.grid.fixedcolumns = 2;
    rig.grid.cellroutines = rig.routines;
    rig.grid.widths = rig.widths;
    rig.grid.slotbases = CTL_PANELGRIDSLOTS;
    rig.grid.headerslot = CTL_PANELHEADERS;
    rig.grid.flags = GRID_COLUMNARG;
    rig.grid.display = rig.panel;
    GRID_create(&rig.gridcontrol, &rig.grid);

    static const char* const captions[10] = {"START", "VOLUME", "SPEED", "SIDE", "PLAY", "TEAMS", "HOME", "AWAY", "LOCKED", "EXIT"};
    // Only row 2, SPEED, is an option with values to choose from; the other nine carry a caption
    // alone.
    for (int i = 0; i < 10; i++) rig.items[i] = MenuItem{captions[i], i == 2 ? uint32_t(ITEM_OPTION) : 0u, i == 2 ? &rig.speed : nullptr, nullptr};
    rig.decl = MenuListDecl{MENU_TWOCOLUMNS | MENU_KEEPPOINTER, rig.menupanel, CTL_PANELROWS, uint8_t(CTL_PANELROWS + CTL_VALUETEXT), 6, 10, rig.items, nullptr};
    MENU_create(&rig.menucontrol, &rig.decl);
    // The slider works on rig.level through its address, so a frame moves it by writing the level
    // before SLIDER_update.
    SliderDecl sliderdecl{GOBJ_findchild(&rig.panel->item, CTL_PANELSLIDER), &rig.level, 0, 100, SLIDER_HORIZONTAL, nullptr, nullptr, 0, nullptr, 0, nullptr};
    rig.slider = SLIDER_create(&sliderdecl);
    return true;
}

// Takes down in reverse order: the controls go before the scene whose panels they refer to, and
// the arena goes last.
void stopcontrols(ControlsRig& rig) {
    SLIDER_free(rig.slider);
    MENU_destroy(&rig.menucontrol);
    GRID_destroy(&rig.gridcontrol);
    if (rig.scene) OBJ_freelist(rig.scene);
    // The picture code must let go of the sets before the archive entry that holds the common one
    // is released.
    PIX_usesets(nullptr, 0, nullptr, 0);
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

void BM_ControlsFrame(benchmark::State& state) {
    ControlsRig rig;
    if (!startcontrols(state, rig)) return;
    ViewRec* view = rig.view;
    auto frame = [&](int n) {
        // The update: the slider and the table's cursor move, as a frame of input would move them.
        rig.level = int16_t(n % 101);
        // The level set above sweeps 0 to 100 and starts again: frame 100 gives 100, frame 101
        // gives 0.
        SLIDER_update(rig.slider);
        // Odd frames go down and even ones up, so the moves cancel in pairs and the cursor does
        // not wander through the 40 rows however many iterations run.
        if (n % 2) GRID_down(&rig.grid); else GRID_up(&rig.grid);
        currentview = view;
        // The pool, the command arena and the layers are emptied before anything is drawn, so that
        // each frame starts without the last one's entries. OBJ_drawall then fills the table,
        // drawordertable works through it and flushbuffers sends on what is still queued.
        resetdrawpool();
        resetcommandarena();
        emptylayers(view->table);
        OBJ_drawall(rig.scene, view->table);
        drawordertable(view->table);
        flushbuffers();
    };
    frame(0);  // makes the text objects
    int n = 1;
    for (auto _ : state) frame(n++);
    stopcontrols(rig);
}
BENCHMARK(BM_ControlsFrame)->Unit(benchmark::kMicrosecond);

// Uses the same rig but draws no frame, so the time is that of the rebuild alone.
void BM_GridRebuild(benchmark::State& state) {
    ControlsRig rig;
    if (!startcontrols(state, rig)) return;
    for (auto _ : state) LIST_rebuild(&rig.grid);
    stopcontrols(rig);
}
BENCHMARK(BM_GridRebuild)->Unit(benchmark::kMicrosecond);

}  // namespace
