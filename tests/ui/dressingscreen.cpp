#include "dressingscreen.h"

#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/tasks.h"
#include "platform/pngwrite.h"
#include "platform/rasterizer.h"
#include "render/framecapture.h"
#include "render/imageobjects.h"
#include "render/views.h"
#include "ui/backgrounds.h"
#include "ui/screenkit.h"
#include "ui/screens.h"
#include "ui/textstrip.h"
#include "ui/ticker.h"

#include <cstdio>
#include <vector>

namespace {

constexpr uint16_t CAPTURETASKKEY = 204;
constexpr uint32_t SHOTAFTER = 40, SECONDSHOT = 30;   // frames after entering a pane
constexpr uint16_t PLAINPICTURE = 528;                // the kit's menu panel, a picture of the holding set

std::string framesdir;
TaskRecord* capturetask;
int shots;
uint32_t enteredflip;
int shotsofpane;
int enteredpane = -1;
bool (*savedfrontend)();

const char* const hubticker[] = {"DRESSING ROOM NEWS: THE HUB HAS TICKER TEXTS OF ITS OWN",
                                 "SECOND TEXT: SHOWN WHOLE", "THIRD TEXT OF THE HUB", nullptr};

void dressinginit(void*);
int16_t dressingevent(void*, Control*, int16_t code);

ScreenDef panes[3] = {
    {dressinginit, dressingevent, nullptr, "HUB HELP PAGE", "HUB", 0, {11, 0}, 255, SCRF_BACKENDS | SCRF_OWNTICKER, hubticker},
    {dressinginit, dressingevent, nullptr,
     "THE NIGHT PANE'S HELP PAGE RUNS IN THE TICKER, WRAPPED INTO LINES OF THE TICKER'S WIDTH: PRESS CONFIRM FOR THE NEXT PANE "
     "OR BACK TO LEAVE.",
     "NIGHT", 0, {19, 0}, 255, SCRF_BACKENDS | SCRF_OWNTICKER, nullptr},
    {dressinginit, dressingevent, nullptr, "PLAIN HELP", "PLAIN", 0, {uint8_t(PLAINPICTURE & 255), uint8_t(PLAINPICTURE >> 8)}, 255,
     SCRF_BACKENDS | BG_ONEPICTURE, nullptr},
};
const char* const names[3] = {"HUB", "NIGHT", "PLAIN"};

int paneindex(const ScreenDef* def) {
    for (int i = 0; i < 3; i++)
        if (&panes[i] == def) return i;
    return -1;
}

void writefront(const std::string& file) {
    if (framesdir.empty() || !FRAMES_drawing()) return;
    const int w = screenwidth(), h = screenheight();
    std::vector<uint16_t> frame(size_t(w) * size_t(h));
    if (!RAST_readregion(RAST_BUFFER_FRONT, 0, 0, w, h, uint32_t(w) * 2, frame.data())) return;
    std::vector<uint8_t> rgb(frame.size() * 3);
    for (size_t i = 0; i < frame.size(); i++) {
        const uint16_t p = frame[i];
        rgb[3 * i] = uint8_t((p >> 11) << 3), rgb[3 * i + 1] = uint8_t(((p >> 5) & 63) << 2), rgb[3 * i + 2] = uint8_t((p & 31) << 3);
    }
    const std::string path = framesdir + "/" + file;
    if (!PLAT_writepng(path.c_str(), rgb.data(), uint32_t(w), uint32_t(h))) std::fprintf(stderr, "screenrig: cannot write %s\n", path.c_str());
}

int32_t alphaof(int n) {
    ObjRecord* overlay = BG_overlay(n);
    ImageObj* image = overlay ? imagedata(overlay) : nullptr;
    if (!image || !image->shown) return -1;
    return (image->flags & IMAGEF_ALPHA) ? image->alpha : 255;
}

void capture(TaskRecord*) {
    // The pane manager steps the background after its dispatch; these panes run without one.
    animatebackground(uint32_t(clockframes));
    const int pane = paneindex(SCR_curpane());
    if (pane < 0 || pane != enteredpane || shotsofpane >= 2) return;
    const uint32_t due = enteredflip + SHOTAFTER + SECONDSHOT * uint32_t(shotsofpane);
    if (flipcount() < due) return;
    const TickerState* ticker = TICKER_state();
    const StripData* strip = ticker->strip ? STRIP_data(ticker->strip) : nullptr;
    const int32_t lead = strip && strip->state >= STRIP_STREAM ? strip->tiles[strip->order[0]].x : -1;
    char file[32];
    std::snprintf(file, sizeof file, "shot-%03d.png", shots);
    writefront(file);
    std::printf("UITEST SHOT %d %s %s lead %d alpha %d %d %d\n", shots, names[pane], shotsofpane ? "later" : "first",
                int(lead), int(alphaof(0)), int(alphaof(1)), int(alphaof(2)));
    std::fflush(stdout);
    shots++;
    shotsofpane++;
}

void dressinginit(void*) {
    const int pane = paneindex(SCR_curpane());
    if (pane < 0) return;
    enteredflip = flipcount();
    enteredpane = pane;
    shotsofpane = 0;
    // The pane manager shows a focused pane's own ticker texts; these panes run without one.
    if (panes[pane].ticker) GS_paneticker(&panes[pane]);
    std::printf("UITEST DRESSING %s background %d row %d ticker %d\n", names[pane], int(BG_imageof(&panes[pane])),
                BG_rowshown(), int(TICKER_mode()));
    std::fflush(stdout);
}

int16_t dressingevent(void*, Control*, int16_t code) {
    const int pane = paneindex(SCR_curpane());
    if (code == UICODE_CONFIRM && pane >= 0 && pane < 2) SCR_replaceset(&panes[pane + 1]);
    return code;
}

}  // namespace

void DRESSING_open(ObjList*, int16_t font, const std::string& frames) {
    framesdir = frames;
    savedfrontend = uiservices.frontend;
    uiservices.frontend = [] { return true; };
    openpicturearchive(0, "pix01.dat", 6408);
    resetbackground();
    TICKER_fontslot = font;
    SCR_setsethooks(showbackground, hidebackground);
    SCR_sethooks(OVERLAY_afterenter, OVERLAY_beforeenter, OVERLAY_onsetchange, OVERLAY_onclose);
    OVERLAY_init();
    capturetask = TASK_add(capture, CAPTURETASKKEY, 1);
    SCR_pushset(&panes[0]);
}

void DRESSING_finish() {
    if (capturetask) TASK_remove(capturetask);
    capturetask = nullptr;
    resetbackground();
    closepicturearchive();
    uiservices.frontend = savedfrontend;
}
