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

#include "frontendrig.h"

#include <benchmark/benchmark.h>

namespace {

const char* const tickertexts[] = {"THE TICKER SCROLLS ITS OWN TEXTS OVER THE BACKGROUND", "A SECOND TEXT", nullptr};
ObjList* items;

int16_t benchevent(void*, Control*, int16_t code) { return code; }

ScreenDef benchpane{nullptr, benchevent, nullptr, "HELP", nullptr, 0, {11, 0}, 255, SCRF_BACKENDS | SCRF_OWNTICKER, tickertexts};

// The pane manager steps the background after its dispatch; this pane runs without one.
void animate(TaskRecord*) { animatebackground(uint32_t(clockframes)); }

void BM_DressedMenuFrame(benchmark::State& state) {
    FrontendRig rig;
    if (!BENCH_openfrontend(state, rig)) return;
    items = rig.items;
    const int32_t font = rig.font;
    ViewRec* view = rig.view;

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

    BENCH_closefrontend(rig);
}
BENCHMARK(BM_DressedMenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
