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

#include "frontendrig.h"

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
    FrontendRig rig;
    if (!BENCH_openfrontend(state, rig)) return;
    items = rig.items;
    ViewRec* view = rig.view;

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

    BENCH_closefrontend(rig);
}
BENCHMARK(BM_ScreenFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
