/*
 * Runs five panes in a fixed order, each replaced by the next on confirm, and reports what they
 * show as UITEST lines and frame images. Entering a pane runs dressinginit, which restarts the
 * shot counters and swaps the widgets of the previous pane for its own. From then on the capture
 * task does the work: it steps the background and the portraits, notices speaker changes and takes
 * two shots per pane. Plain panes are shot by frame count, the mouse widgets once the expected
 * input has taken effect. All state is file-wide, so one run at a time is possible, with
 * DRESSING_finish after DRESSING_open.
 */
#include "dressingscreen.h"
#include "rigframe.h"

#include "engine/frameclock.h"
#include "engine/objects.h"
#include "engine/tasks.h"
#include "platform/pngwrite.h"
#include "platform/rasterizer.h"
#include "render/framecapture.h"
#include "render/imageobjects.h"
#include "render/views.h"
#include "audio/sound.h"
#include "engine/memory.h"
#include "mkdata/screenkit.h"
#include "ui/backgrounds.h"
#include "ui/draghelpers.h"
#include "ui/graphicobjects.h"
#include "ui/piccache.h"
#include "ui/portraits.h"
#include "ui/screenkit.h"
#include "ui/screens.h"
#include "ui/textstrip.h"
#include "ui/ticker.h"

#include <cstdio>
#include <vector>

namespace {

constexpr uint16_t CAPTURETASKKEY = 204;
// Counted in flips: a plain pane entered at flip 100 is shot at 140 and at 170.
constexpr uint32_t SHOTAFTER = 40, SECONDSHOT = 30;   // frames after entering a pane
constexpr uint32_t WIDGETSETTLE = 10;                 // frames after the mouse did its part
constexpr uint16_t PLAINPICTURE = 528;                // the kit's menu panel, a picture of the holding set

std::string framesdir;
TaskRecord* capturetask;
int shots;
uint32_t enteredflip;
int shotsofpane;
// The pane that the counters above belong to; -1 until the first pane has been entered.
int enteredpane = -1;
bool (*savedfrontend)();

const char* const hubticker[] = {"DRESSING ROOM NEWS: THE HUB HAS TICKER TEXTS OF ITS OWN",
                                 "SECOND TEXT: SHOWN WHOLE", "THIRD TEXT OF THE HUB", nullptr};

void dressinginit(void*);
int16_t dressingevent(void*, Control*, int16_t code);

// The order matters: confirm moves to the next element, and names, LOGOSPANE and DIALPANE use the
// same indices. The background number is stored low byte first, so 528 becomes {16, 2}.
ScreenDef panes[5] = {
    {dressinginit, dressingevent, nullptr, "HUB HELP PAGE", "HUB", 0, {11, 0}, 255, SCRF_BACKENDS | SCRF_OWNTICKER, hubticker},
    {dressinginit, dressingevent, nullptr,
     "THE NIGHT PANE'S HELP PAGE RUNS IN THE TICKER, WRAPPED INTO LINES OF THE TICKER'S WIDTH: PRESS CONFIRM FOR THE NEXT PANE "
     "OR BACK TO LEAVE.",
     "NIGHT", 0, {19, 0}, 255, SCRF_BACKENDS | SCRF_OWNTICKER, nullptr},
    {dressinginit, dressingevent, nullptr, "PLAIN HELP", "PLAIN", 0, {uint8_t(PLAINPICTURE & 255), uint8_t(PLAINPICTURE >> 8)}, 255,
     SCRF_BACKENDS | BG_ONEPICTURE, nullptr},
    {dressinginit, dressingevent, nullptr, "LOGOS HELP", "LOGOS", 0, {19, 0}, 255, SCRF_BACKENDS, nullptr},
    {dressinginit, dressingevent, nullptr, "DIAL HELP", "DIAL", 0, {11, 0}, 255, SCRF_BACKENDS, nullptr},
};
const char* const names[5] = {"HUB", "NIGHT", "PLAIN", "LOGOS", "DIAL"};
constexpr int LOGOSPANE = 3, DIALPANE = 4;

// The LOGOS pane: the team-logo list, the button that shows it and two drop targets; the DIAL pane:
// the speaker dial at preset 2.
ObjList* scene;
int drops, speakermoves;
PicCache* logocache;
DragList* logolist;
ObjRecord* logobutton;
ObjRecord* targets[2];
const char* const TARGETNAMES[2] = {"TARGET ONE", "TARGET TWO"};
// The portrait row: four portraits stepping through ids, each drawn by a picture object of its own.
constexpr int PORTRAITS = 4;
constexpr uint32_t PORTRAITSTEP = 60;   // frames between steps
ObjRecord* portraitentries[PORTRAITS];
// The portrait code and the picture table share one array, so an entry filled for a portrait is at
// once visible through the table.
KitPictures portraittable{{PORTRAITS, portraitentries}, portraitentries};
// One-entry tables, each pointing at its own element of portraitentries. A frame object thus
// follows whatever picture that entry holds, without being rebuilt when the portrait changes.
PictureTable portraitcells[PORTRAITS];
PortraitRef portraits[PORTRAITS];
ObjRecord* portraitframes[PORTRAITS];
uint16_t portraitid[PORTRAITS];
uint32_t portraitflip;
ObjRecord* dialpanel;
DragSource* dialsource;
// The settings last reported, against which reportspeakers finds changes.
int32_t heard[4];

const char* const BUTTONTEXTS[3][1] = {{"TEAM LOGOS"}, {"TARGET ONE"}, {"TARGET TWO"}};
const TextList BUTTONLISTS[3] = {{1, BUTTONTEXTS[0]}, {1, BUTTONTEXTS[1]}, {1, BUTTONTEXTS[2]}};

// Gives null when there is no scene or the object cannot be made; callers check for it. The
// position goes into both the record and its root item, as the declaration has none.
ObjRecord* button(int16_t x, int16_t y, int caption) {
    GObjDecl decl{uint16_t(0x8000 | KIT_BUTTON << 3), &BUTTONLISTS[caption], nullptr, 0, 4};
    ObjRecord* made = scene ? OBJ_create(scene, OBJTYPE_GOBJ, &decl) : nullptr;
    if (made) {
        made->pos[0] = x, made->pos[1] = y;
        GOBJ_data(made)->item.x = x, GOBJ_data(made)->item.y = y;
    }
    return made;
}

int32_t dropped(uint32_t, int32_t, void* argument) {
    auto* source = static_cast<DragSource*>(argument);
    const char* caption = source ? DRAGLIST_caption(source->target) : nullptr;
    drops++;
    std::printf("UITEST DROP %s team %d\n", caption ? caption : "?", int(getdragselection(logolist)));
    // Flushed so that whoever reads the output sees the line when the event happens, even through
    // a pipe.
    std::fflush(stdout);
    return 0;
}

int32_t dialbutton(uint32_t, int32_t, void*) { return PRESS_TAKEN; }

uint32_t readyflip;   // when the shot's condition first held; 0 not yet

// The panes of the mouse widgets are shot once the mouse did its part: LOGOS with the list out and
// after both drops, DIAL at once and after the handle was dragged.
bool widgetshot(int pane) {
    bool ready;
    if (pane == LOGOSPANE) ready = shotsofpane == 0 ? logolist && logolist->active : drops >= 2;
    else ready = shotsofpane == 0 ? flipcount() >= enteredflip + SHOTAFTER : speakermoves > 0;
    if (!ready) {
        readyflip = 0;
        return false;
    }
    if (!readyflip) readyflip = flipcount();
    if (flipcount() < readyflip + WIDGETSETTLE) return false;
    // Cleared so that the pane's second shot waits out its own settling time.
    readyflip = 0;
    return true;
}

// Clears the caller's pointer as well, so destroying the same object twice does nothing the second
// time. An object that is in no list is only forgotten.
void destroyobject(ObjRecord*& object) {
    if (object && object->list) OBJ_destroy(object->list, object);
    object = nullptr;
}

// Overwrites the widget pointers without freeing what they held, so closeextras must have run
// first.
void openextras(int pane) {
    drops = speakermoves = 0;
    readyflip = 0;
    if (pane == LOGOSPANE) {
        logocache = PICCACHE_create("tmsmlogo.dat", DRAGLIST_LOGOTABLE);
        // Without the cache there is no list, and the steps below that need one are skipped; the
        // pane still opens.
        logolist = logocache ? newdraglist(scene, logocache, nullptr) : nullptr;
        logobutton = button(0, 0, 0);
        for (int t = 0; t < 2; t++) {
            targets[t] = button(410, int16_t(380 + 50 * t), 1 + t);
            if (!targets[t] || !logolist) continue;
            setdragitem(targets[t], logolist, TARGETNAMES[t]);
            if (GObjItem* root = &GOBJ_data(targets[t])->item; root->binding)
                root->binding->block.callbacks[BINDSLOT_DROP] = reinterpret_cast<void*>(&dropped);
        }
        if (logolist && logobutton) setdraglisthandlers(logolist, logobutton);
        for (int i = 0; i < PORTRAITS; i++) {
            portraitid[i] = uint16_t(1 + i);
            openportrait(&portraits[i], portraitid[i], &portraittable, KIT_PICTUREBASE + uint32_t(i));
            portraitcells[i] = PictureTable{1, &portraitentries[i]};
            GObjDecl decl{DRAGLIST_DRAGIMAGE, nullptr, &portraitcells[i], 0, 4};
            portraitframes[i] = scene ? OBJ_create(scene, OBJTYPE_GOBJ, &decl) : nullptr;
            if (portraitframes[i]) {
                // The frames stand at x 14, 110, 206 and 302.
                portraitframes[i]->pos[0] = 14 + 96 * i, portraitframes[i]->pos[1] = 370;
                GOBJ_data(portraitframes[i])->item.x = int16_t(14 + 96 * i);
                GOBJ_data(portraitframes[i])->item.y = 370;
            }
        }
        portraitflip = flipcount();
    } else if (pane == DIALPANE) {
        GObjDecl decl{DIAL_PANEL, nullptr, nullptr, 0, 4};
        dialpanel = scene ? OBJ_create(scene, OBJTYPE_GOBJ, &decl) : nullptr;
        dialsource = dialpanel ? setdialdrag(dialpanel, dialbutton, DIAL_BUTTON) : nullptr;
        setdialpreset(dialpanel, 2);
        // Read after the preset, which tells the speakers itself. Otherwise its settings would be
        // reported as moves and would trigger the second shot before any drag.
        for (int n = 0; n < 4; n++) heard[n] = SND_getspeaker(n);
    }
}

// Each portrait steps to the next player's every PORTRAITSTEP frames.
void stepportraits() {
    // Does nothing on panes without portraits, where closeextras has left the frames null.
    if (!portraitframes[0] || flipcount() < portraitflip + PORTRAITSTEP) return;
    portraitflip = flipcount();
    for (int i = 0; i < PORTRAITS; i++) {
        // Steps by the size of the row so that no id repeats from one row to the next: 1 to 4,
        // then 5 to 8, then 9 to 12.
        portraitid[i] = uint16_t(portraitid[i] + PORTRAITS);
        setportrait(&portraits[i], portraitid[i]);
    }
    std::printf("UITEST PORTRAITS %d %d %d %d\n", int(portraitid[0]), int(portraitid[1]), int(portraitid[2]), int(portraitid[3]));
    std::fflush(stdout);
}

// Runs on every pane change and again at the end, so the widget pointers are cleared as they are
// released. The drag list is freed before the cache it was made over, and the drag source before
// its panel.
void closeextras() {
    for (int i = 0; i < PORTRAITS; i++) {
        closeportrait(&portraits[i]);
        destroyobject(portraitframes[i]);
    }
    if (logolist) freedraglist(logolist);
    logolist = nullptr;
    if (logocache) PICCACHE_destroy(logocache);
    logocache = nullptr;
    destroyobject(logobutton);
    for (ObjRecord*& target : targets) destroyobject(target);
    if (dialsource) MEM_free(0, dialsource);
    dialsource = nullptr;
    destroyobject(dialpanel);
}

// The speakers the dial told, as they change.
void reportspeakers() {
    // A drag can change a speaker many times; each change seen here prints a line and counts as a
    // move, and the first one already makes the second dial shot due.
    if (!dialpanel) return;
    for (int n = 0; n < 4; n++)
        if (SND_getspeaker(n) != heard[n]) {
            heard[n] = SND_getspeaker(n);
            speakermoves++;
            std::printf("UITEST SPEAKER %d angle %d\n", n, int(heard[n]));
            std::fflush(stdout);
        }
}

// Identifies a pane by its address in the table; -1 means that no pane, or one from elsewhere, is
// current.
int paneindex(const ScreenDef* def) {
    for (int i = 0; i < 5; i++)
        if (&panes[i] == def) return i;
    return -1;
}

void writefront(const std::string& file) { RIG_writefront(framesdir, file); }

// An overlay that is missing or hidden gives -1, and one drawn without the alpha flag counts as
// fully opaque, whatever its alpha field holds.
int32_t alphaof(int n) {
    ObjRecord* overlay = BG_overlay(n);
    ImageObj* image = overlay ? imagedata(overlay) : nullptr;
    if (!image || !image->shown) return -1;
    return (image->flags & IMAGEF_ALPHA) ? image->alpha : 255;
}

void capture(TaskRecord*) {
    // The pane manager steps the background after its dispatch; these panes run without one.
    animatebackground(uint32_t(clockframes));
    reportspeakers();
    stepportraits();
    const int pane = paneindex(SCR_curpane());
    // A new pane may be current before its dressinginit has run; the counters then still belong to
    // the old one, so no shot is taken.
    if (pane < 0 || pane != enteredpane || shotsofpane >= 2) return;
    if (pane >= LOGOSPANE) {
        if (!widgetshot(pane)) return;
    } else if (flipcount() < enteredflip + SHOTAFTER + SECONDSHOT * uint32_t(shotsofpane)) {
        return;
    }
    const TickerState* ticker = TICKER_state();
    const StripData* strip = ticker->strip ? STRIP_data(ticker->strip) : nullptr;
    // The position means something only once the strip has reached its streaming state; order[0]
    // is then the index of the leading tile. Otherwise -1 is printed.
    const int32_t lead = strip && strip->state >= STRIP_STREAM ? strip->tiles[strip->order[0]].x : -1;
    char file[32];
    // The number runs on across panes, so the first pane's two shots are 000 and 001 and the next
    // pane starts at 002.
    std::snprintf(file, sizeof file, "shot-%03d.png", shots);
    writefront(file);
    int portraitsshown = 0;
    for (ObjRecord* entry : portraitentries) portraitsshown += entry != nullptr;
    std::printf("UITEST SHOT %d %s %s lead %d alpha %d %d %d list %d portraits %d\n", shots, names[pane],
                shotsofpane ? "later" : "first", int(lead), int(alphaof(0)), int(alphaof(1)), int(alphaof(2)),
                logolist ? int(logolist->active) : -1, portraitframes[0] ? portraitsshown : -1);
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
    // Confirm has already released the old widgets; this covers a pane entered any other way.
    closeextras();
    openextras(pane);
    std::printf("UITEST DRESSING %s background %d row %d ticker %d\n", names[pane], int(BG_imageof(&panes[pane])),
                BG_rowshown(), int(TICKER_mode()));
    std::fflush(stdout);
}

int16_t dressingevent(void*, Control*, int16_t code) {
    const int pane = paneindex(SCR_curpane());
    if (code == UICODE_CONFIRM && pane >= 0 && pane < 4) {
        // The widgets live in the scene's object list rather than in the pane, so replacing the
        // pane set would leave them on screen.
        closeextras();
        SCR_replaceset(&panes[pane + 1]);
    }
    return code;
}

}  // namespace

void DRESSING_open(ObjList* items, int16_t font, const std::string& frames) {
    framesdir = frames;
    scene = items;
    savedfrontend = uiservices.frontend;
    // Must come before the first pane is pushed, because the ticker and background hooks act only
    // while the front end is said to be running.
    uiservices.frontend = [] { return true; };
    openpicturearchive(0, "pix01.dat", 6408);
    resetbackground();
    TICKER_fontslot = font;
    // Both sets of hooks are in place before the push below, so that the first pane gets its
    // background and ticker like the later ones.
    SCR_setsethooks(showbackground, hidebackground);
    SCR_sethooks(OVERLAY_afterenter, OVERLAY_beforeenter, OVERLAY_onsetchange, OVERLAY_onclose);
    OVERLAY_init();
    capturetask = TASK_add(capture, CAPTURETASKKEY, 1);
    SCR_pushset(&panes[0]);
}

// The task is removed first so that it cannot run over widgets being released. The widgets go
// while their scene is still known, and the front-end answer is restored last, after the
// background reset.
void DRESSING_finish() {
    if (capturetask) TASK_remove(capturetask);
    capturetask = nullptr;
    closeextras();
    scene = nullptr;
    resetbackground();
    closepicturearchive();
    uiservices.frontend = savedfrontend;
}
