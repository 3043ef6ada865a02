// The test screen's steady frame: one step of the screen manager in its run state (the control
// manager's update, the pane's event routine, tasks, the frame drawn and rasterised into the 640x480
// frame, the controllers read) over the screen kit's three-button menu panel from the builder's
// "holding.dat", with three controls and the focused button highlighted.
#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/frameclock.h"
#include "engine/inputdevices.h"
#include "engine/launch.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "frontend/frontend.h"
#include "mkdata/screenkit.h"
#include "platform/clock.h"
#include "platform/rasterizer.h"
#include "render/accelbackend.h"
#include "render/framecapture.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/rendermode.h"
#include "render/textslots.h"
#include "render/views.h"
#include "ui/controls.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"
#include "ui/screens.h"

#include <benchmark/benchmark.h>

namespace {

const char* const texts[] = {"MAIN MENU", "PLAY", "OPTIONS", "QUIT"};
const TextList textlist{4, texts};
ObjList* items;
ObjRecord* panel;

void benchinit(void*) {
    GObjDecl decl{KIT_MENUPANELID, &textlist, nullptr, 0, 10};
    panel = OBJ_create(items, OBJTYPE_GOBJ, &decl);
    Control* first = CTRL_add(CONTROLTYPE_MENU, nullptr);
    CTRL_add(CONTROLTYPE_MENU, nullptr);
    CTRL_add(CONTROLTYPE_MENU, nullptr);
    CTRL_setfocus(first);
    if (panel) GOBJ_setstate(GOBJ_findchild(&GOBJ_data(panel)->item, 1), 1);
}

int16_t benchevent(void*, Control*, int16_t code) { return code; }

void benchexit(void*) {
    if (panel) OBJ_destroy(items, panel);
    panel = nullptr;
}

ScreenDef benchpane{benchinit, benchevent, benchexit, nullptr, nullptr, 0, {255, 255}, 255, SCRF_BACKENDS};

void BM_ScreenFrame(benchmark::State& state) {
    static const MemStartup startup = {0, 32u << 20, 8192, 8};
    MEM_init(&startup);
    FILE_init(0, 0);
    DEV_init(30, 1, 12, 12);
    ARC_init(32);
    PIX_initpalettes();
    renderkind = RENDERKIND_GLIDE;
    initpixformats(renderkind);
    GLIDE_load();
    PLAT_usedrivenclock(1000);
    FRAMES_start(false, "", FrameSelect{});  // every frame rasterised
    hardwareservices = HardwareServices{.startrender = startrender,
                                        .setrendermode = setrendermode,
                                        .checkrendermode = checkrendermode,
                                        .stoprender = stoprender,
                                        .fliprender = fliprender,
                                        .settextscale = settextscale};
    inithardware();
    TASK_init(16);
    RAND_init(7);
    OBJ_init(frontendobjtypes);
    inittext("fonts01.dat", 180);
    const int32_t font = alloctextslot(0);
    PIX_init(400);
    const uint16_t holding = ARC_open("holding.dat", HOLDINGTABLESIZE);
    if (font < 0 || PIX_libraryarchive() == ARC_NONE || holding == ARC_NONE) {
        state.SkipWithError("no fonts01.dat, pixlib.dat or holding.dat beside the benchmark");
        return;
    }
    PIX_selectimageset(holding, KIT_FRONTENDSET, KIT_COMMONSET);
    GOBJ_setfonts(uint16_t(font), uint16_t(font), uint16_t(font), uint16_t(font));
    initviews();
    ViewRec* view = createview(4, 5);
    setviewport(view, 640, 480);
    setlistentry(view->table, 29, LAYER_CLEARCOLOUR | LAYER_ALWAYS, 4);
    activateview(view);
    items = OBJ_newlist(0, 0, nullptr);
    setviewscene(view, items);

    SCR_open(view, items, nullptr, 80, 2048, 20);
    SCR_pushset(&benchpane);
    int steps = 0;
    while (SCR_step() != SCRSTATE_RUN && steps++ < 100) {
    }
    for (int i = 0; i < 4; i++) SCR_step();  // the texts are made
    for (auto _ : state) SCR_step();
    state.SetItemsProcessed(state.iterations());
    // The frame holds the panel: its gold frame at the top left corner.
    uint16_t corner = 0;
    RAST_readregion(RAST_BUFFER_FRONT, KIT_MENUX + 1, KIT_MENUY + 1, 1, 1, 2, &corner);
    if ((corner >> 11) < 24) state.SkipWithError("the panel was not drawn");
    SCR_pushset(nullptr);
    SCR_close();

    OBJ_freelist(items);
    PIX_shutdown();
    ARC_close(holding);
    killallviews();
    OBJ_shutdown();
    killtext();
    RAND_shutdown();
    TASK_shutdown();
    shutdownhardware();
    hardwareservices = HardwareServices{};
    PLAT_userealclock();
    PIX_killpalettes();
    ARC_init(0);
    ARC_shutdown();
    DEV_shutdown();
    FILE_shutdown();
    MEM_shutdown();
}
BENCHMARK(BM_ScreenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
