// The front end's screen rig for the screen benchmarks: memory, files, archives, the Glide back end on
// a driven clock with every frame rasterised, text and pictures from the builder's "fonts01.dat",
// "pixlib.dat" and "holding.dat", and one 640x480 view over an object list; and its tear-down.
#pragma once
#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "frontend/frontend.h"
#include "mkdata/screenkit.h"
#include "platform/clock.h"
#include "render/accelbackend.h"
#include "render/framecapture.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/rendermode.h"
#include "render/textslots.h"
#include "render/views.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"

#include <benchmark/benchmark.h>

struct FrontendRig {
    ViewRec* view = nullptr;
    ObjList* items = nullptr;
    int32_t font = -1;
    uint16_t holding = ARC_NONE;
};

// Sets the rig up; false (the benchmark skipped) when the data files are missing.
inline bool BENCH_openfrontend(benchmark::State& state, FrontendRig& rig) {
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
    rig.font = alloctextslot(0);
    PIX_init(400);
    rig.holding = ARC_open("holding.dat", HOLDINGTABLESIZE);
    if (rig.font < 0 || PIX_libraryarchive() == ARC_NONE || rig.holding == ARC_NONE) {
        state.SkipWithError("no fonts01.dat, pixlib.dat or holding.dat beside the benchmark");
        return false;
    }
    PIX_selectimageset(rig.holding, KIT_FRONTENDSET, KIT_COMMONSET);
    GOBJ_setfonts(uint16_t(rig.font), uint16_t(rig.font), uint16_t(rig.font), uint16_t(rig.font));
    initviews();
    rig.view = createview(4, 5);
    setviewport(rig.view, 640, 480);
    setlistentry(rig.view->table, 29, LAYER_CLEARCOLOUR | LAYER_ALWAYS, 4);
    activateview(rig.view);
    rig.items = OBJ_newlist(0, 0, nullptr);
    setviewscene(rig.view, rig.items);
    return true;
}

inline void BENCH_closefrontend(FrontendRig& rig) {
    OBJ_freelist(rig.items);
    PIX_shutdown();
    ARC_close(rig.holding);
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
