// The front end's dressed frame: one step of the screen manager in its run state over a pane whose
// background is a random one of the four night-stadium sets (eight tiles of "pix01.dat" with their
// nine overlays fading in and out) and whose news ticker scrolls its own texts, the frame drawn and
// rasterised into the 640x480 frame.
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
#include "ui/backgrounds.h"
#include "ui/screenkit.h"
#include "ui/screens.h"
#include "ui/ticker.h"
#include "render/imageobjects.h"

#include <benchmark/benchmark.h>

namespace {

const char* const tickertexts[] = {"THE TICKER SCROLLS ITS OWN TEXTS OVER THE BACKGROUND", "A SECOND TEXT", nullptr};
ObjList* items;

int16_t benchevent(void*, Control*, int16_t code) { return code; }

ScreenDef benchpane{nullptr, benchevent, nullptr, "HELP", nullptr, 0, {11, 0}, 255, SCRF_BACKENDS | SCRF_OWNTICKER, tickertexts};

// The pane manager steps the background after its dispatch; this pane runs without one.
void animate(TaskRecord*) { animatebackground(uint32_t(clockframes)); }

void BM_DressedMenuFrame(benchmark::State& state) {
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

    openpicturearchive(0, "pix01.dat", 6408);
    resetbackground();
    TICKER_fontslot = int16_t(font);
    UIServices saved = uiservices;
    uiservices.frontend = [] { return true; };
    SCR_open(view, items, nullptr, 80, 2048, 20);
    SCR_setsethooks(showbackground, hidebackground);
    SCR_sethooks(OVERLAY_afterenter, OVERLAY_beforeenter, OVERLAY_onsetchange, OVERLAY_onclose);
    OVERLAY_init();
    TaskRecord* animation = TASK_add(animate, 7, 1);
    SCR_pushset(&benchpane);
    int steps = 0;
    while (SCR_step() != SCRSTATE_RUN && steps++ < 100) {
    }
    for (int i = 0; i < 4; i++) SCR_step();  // the tiles are made
    for (auto _ : state) SCR_step();
    state.SetItemsProcessed(state.iterations());
    if (BG_rowshown() < 0 || TICKER_mode() != TICKER_SET0) state.SkipWithError("no background or ticker");
    // The frame holds the background: the field's green low in the picture.
    uint16_t grass = 0;
    RAST_readregion(RAST_BUFFER_FRONT, 320, 420, 1, 1, 2, &grass);
    if (((grass >> 5) & 63) < 16) state.SkipWithError("the background was not drawn");
    TASK_remove(animation);
    SCR_pushset(nullptr);
    SCR_close();
    resetbackground();
    closepicturearchive();
    uiservices = saved;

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
BENCHMARK(BM_DressedMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
