// screenrig: the game's own start-up and shut-down with a test screen in place of the front end.
// Its pane slides the screen kit's three-button panel in and out, keeps three menu-list controls for
// the buttons, shows the focused one highlighted and the pressed one pressed, and prints what its event
// routine receives:
//     CODE <frame> <code>     every code other than 29 (frame: the flips so far)
//     PRESS <caption>         confirm on a button, or a click on it
//     DOUBLE <caption>        a double click on a button
// The mouse pointer (cursor mode 1) highlights the button it enters and restores it on leaving; the
// pane has a help line and a help page. Back ends the run. Besides the game's options it takes
// --enlarged FILE: the first frame drawn after the slide-in, and --enlarged-help FILE: a frame with
// the help box shown, each written three times enlarged as its light ink on white (for text
// recognition; needs --frames, which turns headless drawing on). --screen NAME opens the named test
// screen instead: "controls" (controlscreen.h), "kit" (kitscreen.h), "hub" (hubscreen.h), "dressing"
// (dressingscreen.h), or "netconnect", "netwait" (with --choice N) and "addressbook" (netscreen.h), or
// "practice" (practicescreen.h: a real practice match with the play adjustment panel; --choice N its
// length in seconds), or "replayfile" (replayfilescreen.h: --choice 1 saves a replay file, 2 plays it
// from the front end's replay entry, 3 loads it into a running match, 4 saves, shows and reloads a
// match's own play).
#include "controlscreen.h"
#include "dressingscreen.h"
#include "hubscreen.h"
#include "kitscreen.h"
#include "netscreen.h"
#include "practicescreen.h"
#include "replayfilescreen.h"

#include "engine/app.h"
#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/frameclock.h"
#include "engine/inputdevices.h"
#include "engine/launch.h"
#include "engine/mainloop.h"
#include "engine/objects.h"
#include "frontend/frontend.h"
#include "game/programmain.h"
#include "mkdata/screenkit.h"
#include "platform/pngwrite.h"
#include "platform/rasterizer.h"
#include "platform/sounddevice.h"
#include "render/framecapture.h"
#include "render/ordertable.h"
#include "render/textslots.h"
#include "render/views.h"
#include "ui/controls.h"
#include "ui/graphicobjects.h"
#include "engine/tasks.h"
#include "ui/helpline.h"
#include "ui/imagelib.h"
#include "ui/pointer.h"
#include "ui/screens.h"
#include "ui/textlib.h"
#include "ui/transitions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int BUTTONS = 3;
constexpr int SCREENW = 640, SCREENH = 480, ENLARGE = 3, INKLEVEL = 200;
constexpr int16_t OFFSCREEN = SCREENW;  // the panel waits right of the screen
constexpr uint8_t SLIDESPEED = 16;
constexpr uint16_t PANELLAYER = 10;
enum : uint32_t { LOOK_NORMAL = 0, LOOK_HIGHLIGHT = 1, LOOK_PRESSED = 2 };

const char* const texts[] = {"MAIN MENU", "PLAY", "OPTIONS", "QUIT"};
const TextList textlist{4, texts};
const char* const* captions = texts + 1;

constexpr uint32_t HELPLINE_TEXT = 1, HELPPAGE_TEXT = 5;  // strings of the text library's section 0
constexpr uint32_t HELPCAPTUREFRAME = 10;                  // frames of the help box before its capture
constexpr uint16_t CAPTURETASKKEY = 200;

std::string enlargedpath, helppath, screenname;
int waitchoice;
ObjList* items;
bool capturepending;

// The pane's state, kept in its work buffer.
struct RigState {
    ObjRecord* panel;
    Control* buttons[BUTTONS];
    int32_t pressed;  // the button shown pressed, -1 none
};

RigState* rigstate(void* work) { return static_cast<RigState*>(work); }
RigState* current;  // the pane's state while it is shown, for the pointer routines
uint32_t helpframes, helpcaptured, lasthelpflip;

int buttonof(const RigState* state, const Control* control) {
    for (int b = 0; b < BUTTONS; b++)
        if (state->buttons[b] == control) return b;
    return -1;
}

void showlooks(RigState* state) {
    GObj* panel = GOBJ_data(state->panel);
    if (!panel) return;
    const int focused = buttonof(state, CTRL_getfocus());
    for (int b = 0; b < BUTTONS; b++) {
        const uint32_t look = b == state->pressed ? LOOK_PRESSED : b == focused ? LOOK_HIGHLIGHT : LOOK_NORMAL;
        GOBJ_setstate(GOBJ_findchild(&panel->item, uint32_t(b + 1)), look);
    }
}

void slide(RigState* state, int16_t target, uint8_t kind) {
    TransDesc desc{state->panel, target, kind, SLIDESPEED};
    TRANS_node(&desc);
}

// The front buffer three times enlarged, its light ink (the captions' white) black on white: text
// recognition reads dark letters on a plain ground.
void writeenlarged(const std::string& path) {
    if (!FRAMES_drawing()) {
        std::fprintf(stderr, "screenrig: no frame drawn to enlarge: --frames with a selection past the slide-in\n");
        return;
    }
    std::vector<uint16_t> frame(SCREENW * SCREENH);
    if (!RAST_readregion(RAST_BUFFER_FRONT, 0, 0, SCREENW, SCREENH, SCREENW * 2, frame.data())) return;
    const int w = SCREENW * ENLARGE, h = SCREENH * ENLARGE;
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const uint16_t p = frame[size_t(y / ENLARGE) * SCREENW + size_t(x / ENLARGE)];
            const bool ink = (p >> 11) << 3 > INKLEVEL && ((p >> 5) & 63) << 2 > INKLEVEL && (p & 31) << 3 > INKLEVEL;
            uint8_t* out = &rgb[(size_t(y) * w + size_t(x)) * 3];
            out[0] = out[1] = out[2] = ink ? 0 : 255;
        }
    if (!PLAT_writepng(path.c_str(), rgb.data(), uint32_t(w), uint32_t(h)))
        std::fprintf(stderr, "screenrig: cannot write %s\n", path.c_str());
}

// Each frame: once the help box has been up for a few frames, its frame is written enlarged.
void capturetask(TaskRecord*) {
    ScreenRec* screen = SCR_active();
    if (!screen || screen->state != SCRSTATE_HELP || !screen->helpbox) {
        helpframes = 0;
        return;
    }
    if (flipcount() == lasthelpflip) return;
    lasthelpflip = flipcount();
    if (++helpframes == HELPCAPTUREFRAME && !helpcaptured++) writeenlarged(helppath);
}

// Pointer routines of the buttons; `user` is the button's number.
int buttonnumber(void* user) { return int(reinterpret_cast<intptr_t>(user)); }

int32_t pointerenter(uint32_t, int32_t, void* user) {
    if (current) {
        CTRL_setfocus(current->buttons[buttonnumber(user)]);
        showlooks(current);
    }
    MOUSE_selectcursor(1);
    return 1;
}

int32_t pointerleave(uint32_t, int32_t, void*) {
    if (current) showlooks(current);
    MOUSE_selectcursor(0);
    return 1;
}

int32_t pointerpress(uint32_t, int32_t, void* user) {
    const int b = buttonnumber(user);
    if (current) {
        current->pressed = b;
        showlooks(current);
    }
    std::printf("PRESS %s\n", captions[b]);
    std::fflush(stdout);
    return PRESS_TAKEN;
}

int32_t pointerdouble(uint32_t, int32_t, void* user) {
    std::printf("DOUBLE %s\n", captions[buttonnumber(user)]);
    std::fflush(stdout);
    return PRESS_TAKEN;
}

void bindbuttons(RigState* state) {
    GObj* panel = GOBJ_data(state->panel);
    if (!panel) return;
    for (int b = 0; b < BUTTONS; b++) {
        EventBinding binding{};
        binding.block.callbacks[BINDSLOT_ENTER] = reinterpret_cast<void*>(pointerenter);
        binding.block.callbacks[BINDSLOT_LEAVE] = reinterpret_cast<void*>(pointerleave);
        binding.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(pointerpress);
        binding.block.callbacks[BINDSLOT_DOUBLE] = reinterpret_cast<void*>(pointerdouble);
        binding.block.user = reinterpret_cast<void*>(intptr_t(b));
        GOBJ_bind(GOBJ_findchild(&panel->item, uint32_t(b + 1)), 1, &binding);
    }
}

void riginit(void* work) {
    RigState* state = rigstate(work);
    GObjDecl decl{KIT_MENUPANELID, &textlist, nullptr, 0, PANELLAYER};
    state->panel = OBJ_create(items, OBJTYPE_GOBJ, &decl);
    if (state->panel) {
        state->panel->pos[0] = OFFSCREEN;
        OBJ_activate(state->panel);
    }
    bindbuttons(state);
    current = state;
    HELP_refresh();
    for (Control*& button : state->buttons) button = CTRL_add(CONTROLTYPE_MENU, nullptr);
    state->pressed = -1;
    CTRL_setfocus(state->buttons[0]);
}

int16_t rigevent(void* work, Control*, int16_t code) {
    RigState* state = rigstate(work);
    if (code != UICODE_NONE) std::printf("CODE %u %d\n", flipcount(), code);
    if (capturepending) {
        // The frame the last step drew: the first one after the slide-in.
        capturepending = false;
        writeenlarged(enlargedpath);
    }
    if (code != UICODE_NONE && code != UICODE_CONFIRM) state->pressed = -1;
    const int focused = buttonof(state, CTRL_getfocus());
    switch (code) {
    case UICODE_SLIDEIN: slide(state, 0, TRANSKIND_XDOWNBOUNCE); break;
    case UICODE_SLIDEOUT: slide(state, OFFSCREEN, TRANSKIND_XUP); break;
    case UICODE_SLIDEDONE: capturepending = !enlargedpath.empty(); break;
    case UICODE_UP:
        if (focused > 0) CTRL_setfocus(state->buttons[focused - 1]);
        break;
    case UICODE_DOWN:
        if (focused >= 0 && focused + 1 < BUTTONS) CTRL_setfocus(state->buttons[focused + 1]);
        break;
    case UICODE_CONFIRM:
        if (focused >= 0) {
            state->pressed = focused;
            std::printf("PRESS %s\n", captions[focused]);
        }
        break;
    default: break;
    }
    showlooks(state);
    std::fflush(stdout);
    return code;
}

void rigexit(void* work) {
    RigState* state = rigstate(work);
    if (state->panel) OBJ_destroy(items, state->panel);
    state->panel = nullptr;
    current = nullptr;
}

ScreenDef rigpane{riginit, rigevent, rigexit, nullptr, nullptr, HELPLINE_TEXT, {255, 255}, 255, SCRF_BACKENDS};

// The mode function: sets up the menu display, runs the screen to its end, takes the display down
// and ends the program.
void rigmode() {
    OBJ_init(frontendobjtypes);
    initviews();
    ViewRec* view = createview(4, 5);
    setviewport(view, screenwidth(), screenheight());
    setviewcolor(view, 20, 28, 40);
    setlistentry(view->table, 29, LAYER_CLEARCOLOUR | LAYER_ALWAYS, 4);  // each frame from the background
    activateview(view);
    items = OBJ_newlist(0, 0, nullptr);
    setviewscene(view, items);
    inittext("fonts01.dat", 180);
    const int32_t font = alloctextslot(0);
    if (font >= 0) GOBJ_setfonts(uint16_t(font), uint16_t(font), uint16_t(font), uint16_t(font));
    const uint16_t holding = ARC_open("holding.dat", HOLDINGTABLESIZE);
    if (holding != ARC_NONE) PIX_selectimageset(holding, KIT_FRONTENDSET, KIT_COMMONSET);
    else std::fprintf(stderr, "screenrig: no holding.dat\n");

    if (!TEXTLIB_open()) std::fprintf(stderr, "screenrig: no textlib.dat\n");
    rigpane.helppage = TEXT_refptr(TEXTLIB_ref(0, HELPPAGE_TEXT));
    MOUSE_init();
    MOUSE_setmode(1);
    TaskRecord* capture = helppath.empty() ? nullptr : TASK_add(capturetask, CAPTURETASKKEY, 1);

    SCR_open(view, items, nullptr, 80, 2048, 20);
    if (screenname == "hub")
        HUBTEST_open(items, launchoptions.frames);
    else if (screenname == "dressing")
        DRESSING_open(items, int16_t(font), launchoptions.frames);
    else if (NETTEST_known(screenname))
        NETTEST_open(screenname, launchoptions.frames, waitchoice);
    else
        SCR_pushset(screenname == "controls" ? CONTROLS_pane(items, font, launchoptions.frames)
                    : screenname == "kit"      ? KIT_pane(items, launchoptions.frames)
                                               : &rigpane);
    SCR_close();
    if (screenname == "controls") CONTROLS_finish();
    if (screenname == "kit") KIT_finish();
    if (screenname == "hub") HUBTEST_finish();
    if (screenname == "dressing") DRESSING_finish();
    if (NETTEST_known(screenname)) NETTEST_finish();

    if (capture) TASK_remove(capture);
    MOUSE_shutdown();
    TEXTLIB_close();

    PIX_releaseimageset();
    if (holding != ARC_NONE) ARC_close(holding);
    killtext();
    OBJ_freelist(items);
    items = nullptr;
    killallviews();
    OBJ_shutdown();
    currentmode = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> args;
    for (int i = 0; i < argc; i++) {
        if (std::strcmp(argv[i], "--enlarged") == 0 && i + 1 < argc) enlargedpath = argv[++i];
        else if (std::strcmp(argv[i], "--enlarged-help") == 0 && i + 1 < argc) helppath = argv[++i];
        else if (std::strcmp(argv[i], "--screen") == 0 && i + 1 < argc) screenname = argv[++i];
        else if (std::strcmp(argv[i], "--choice") == 0 && i + 1 < argc) waitchoice = std::atoi(argv[++i]);
        else args.push_back(argv[i]);
    }
    std::string error;
    if (!LAUNCH_parse(int(args.size()), args.data(), &error)) {
        std::fprintf(stderr, "screenrig: %s\nusage: screenrig [game options] [--enlarged FILE] [--enlarged-help FILE] [--screen NAME] [--choice N]\n", error.c_str());
        return 2;
    }
    if (!screenname.empty() && screenname != "controls" && screenname != "kit" && screenname != "hub" &&
        screenname != "dressing" && screenname != "practice" && screenname != "replayfile" && !NETTEST_known(screenname)) {
        std::fprintf(stderr, "screenrig: no test screen named %s (known: controls, kit, hub, dressing, practice, replayfile, netconnect, netwait, addressbook)\n", screenname.c_str());
        return 2;
    }
    if (launchoptions.verbose) DBG_setsink(DBG_stderrsink);
    PLAT_soundselect(PLAT_SOUND_NONE, nullptr);
    if (screenname == "practice") PRACTICE_configure(launchoptions.frames, waitchoice);
    if (screenname == "replayfile") REPLAYFILE_configure(launchoptions.frames, waitchoice);
    setfirstmode(screenname == "practice" ? PRACTICE_mode : screenname == "replayfile" ? REPLAYFILE_mode : rigmode);
    APP_setnetworkrun(NETTEST_linked(screenname));
    APP_setgameroutine(programmain);
    return APP_main(LAUNCH_commandline(int(args.size()), args.data()).c_str());
}
