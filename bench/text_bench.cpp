// Text: one 60-character line rendered into a 4-bit bitmap with the builder's menu font, and a frame
// in which 100 text images are made, drawn on the accelerator back end and destroyed; and a help text
// wrapped into lines.
#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "render/accelbackend.h"
#include "render/framecapture.h"
#include "render/imageobjects.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/textslots.h"
#include "render/views.h"
#include "render/vram.h"
#include "ui/textformats.h"

#include "benchstart.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const char* const LINE = "FIRST AND TEN ON THE 35: DROVERS LEAD LAMPLIGHTERS 21 TO 14!";
static_assert(sizeof("FIRST AND TEN ON THE 35: DROVERS LEAD LAMPLIGHTERS 21 TO 14!") == 61);

void BM_RenderTextLine(benchmark::State& state) {
    if (!BENCH_startfonts(state)) return;
    int32_t w = (textwidth(0, LINE) + 7) & ~7, h = textheight(0, LINE);
    std::vector<uint8_t> bitmap(size_t(w * h / 2));
    // The whole line, all 60 glyphs: a pen stopped early (at a display's width) would time less.
    int32_t end = 0;
    rendertextbitmap(0, &end, LINE, 0, bitmap.data());
    if (end != textwidth(0, LINE)) {
        state.SkipWithError("the line was not rendered whole");
        BENCH_stopfonts();
        return;
    }
    for (auto _ : state) {
        int32_t pen = 0;
        benchmark::DoNotOptimize(rendertextbitmap(0, &pen, LINE, 0, bitmap.data()));
    }
    state.SetItemsProcessed(state.iterations() * 60);
    state.counters["width"] = double(w);
    BENCH_stopfonts();
}
BENCHMARK(BM_RenderTextLine)->Unit(benchmark::kMicrosecond);

void BM_HundredTextObjects(benchmark::State& state) {
    if (!BENCH_startfonts(state)) return;
    if (!BENCH_startdisplay(state, false)) return;   // drawing on
    static ObjTypeTable types{};
    types.objectpoolsize = 120;
    types.listpoolsize = 4;
    types.rows[OBJTYPE_IMAGE] = ObjTypeRow{120, sizeof(ImageObj), createimageobject, destroyimageobject, nullptr, drawimageobject};
    OBJ_init(&types);
    ObjList* scene = OBJ_newlist(0, 0, nullptr);
    initviews();
    ViewRec* view = createview(4, 5);
    setviewport(view, 640, 480);
    setviewscene(view, scene);
    std::vector<std::string> texts;
    for (int i = 0; i < 100; i++) texts.push_back("PLAYER " + std::to_string(i) + " YARDS " + std::to_string(i * 7));
    ObjRecord* objects[100];
    for (auto _ : state) {
        for (int i = 0; i < 100; i++) {
            ImageDecl decl{};
            decl.flags = IMAGEF_TEXT;
            decl.text = texts[size_t(i)].c_str();
            decl.x = uint16_t((i % 4) * 160);
            decl.y = uint16_t((i / 4) * 19);
            objects[i] = OBJ_create(scene, OBJTYPE_IMAGE, &decl);
            showobject(objects[i]);
        }
        updateframe();
        // Made and drawn is the measure; taking them down again is not.
        state.PauseTiming();
        for (ObjRecord* object : objects) OBJ_destroy(scene, object);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100);
    OBJ_freelist(scene);
    killallviews();
    OBJ_shutdown();
    BENCH_stopdisplay();
    BENCH_stopfonts();
}
BENCHMARK(BM_HundredTextObjects)->Unit(benchmark::kMillisecond);

// A 500-character help text wrapped at 500 pixels in the menu font into a help box's 17 lines.
void BM_WrapHelpText(benchmark::State& state) {
    if (!BENCH_startfonts(state)) return;
    std::string text;
    while (text.size() < 500) text += "PRESS ENTER TO CHOOSE THE HIGHLIGHTED BUTTON. ";
    text.resize(500);
    char* storage[17] = {};
    TextLines lines{17, storage};
    for (auto _ : state) {
        benchmark::DoNotOptimize(TEXT_format(text.c_str(), nullptr, &lines, 500, 0));
        TEXT_freelines(&lines);
    }
    BENCH_stopfonts();
}
BENCHMARK(BM_WrapHelpText)->Unit(benchmark::kMicrosecond);

}  // namespace
