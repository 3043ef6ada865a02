#include "scene/loadingscreen.h"

#include "engine/app.h"
#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/mainloop.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "frontend/frontend.h"
#include "frontend/usersettings.h"
#include "net/netstart.h"
#include "net/session.h"
#include "platform/clock.h"
#include "platform/crash.h"
#include "platform/thread.h"
#include "platform/window.h"
#include "render/background.h"
#include "render/drawcommands.h"
#include "render/frametransitions.h"
#include "render/ordertable.h"
#include "render/rendermode.h"
#include "render/textslots.h"
#include "render/views.h"
#include "ui/pointer.h"

#include <algorithm>
#include <cstring>
#include <vector>

LoadingScreen loadingscreen;

// Whether the thread draws: -1 when a display is there to show it; tests choose.
static int threaddrawing = -1;
void LOADING_setthreaddrawing(int mode) { threaddrawing = mode; }

static constexpr int8_t ACCUMULATORSTART = int8_t(211 - 256);
static constexpr int8_t REDRAWSTEPS = 45;
static constexpr uint8_t FRAMEDELAY = 2;
static constexpr uint32_t SYNCDEADLINEMS = 30000;
static constexpr int16_t STATUSLINEY = 315;

static int lobbymode = -1;
static uint32_t (*statetag)() = NET_statetag;
void LOADING_setlobbygame(int mode) { lobbymode = mode; }
void LOADING_setstatetag(uint32_t (*tag)()) { statetag = tag ? tag : NET_statetag; }

static bool lobbygame() { return lobbymode < 0 ? isonlinelobby() != 0 : lobbymode > 0; }

static uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

TexRect* loadingtexture(const uint8_t* entry, uint32_t size) {
    if (!entry || size < LOADIMAGE_PIXELS) return nullptr;
    const uint32_t width = get16(entry + LOADIMAGE_WIDTH), height = get16(entry + LOADIMAGE_HEIGHT);
    const uint32_t bits = get16(entry + LOADIMAGE_BITS);
    if (width == 0 || height == 0 || (bits != 8 && bits != 16)) return nullptr;
    if (LOADIMAGE_PIXELS + uint64_t(width) * height * (bits / 8) > size) return nullptr;
    // An 8-bit picture carries its colour table after the pixels, as the background pictures do.
    if (bits == 8) return makebgtexture(entry, size, 0, false);
    TexRect* texture = createtexture(width, height, 0, &pixformat565);
    if (texture && !uploadtexture(texture, entry + LOADIMAGE_PIXELS, width * 2, &pixformat565)) {
        freetexture(texture);
        texture = nullptr;
    }
    return texture;
}

static TexRect* entrytexture(uint16_t archive, uint32_t entry) {
    const auto* image = static_cast<const uint8_t*>(ARC_getentry(archive, entry));
    if (!image) return nullptr;
    TexRect* texture = loadingtexture(image, ARC_entrysize(archive, entry));
    ARC_releaseentry(archive, entry);
    return texture;
}

static void release(TexRect*& texture) {
    if (texture) freetexture(texture);
    texture = nullptr;
}

static const struct {
    uint32_t tag;
    const char* line;
} STATUSLINES[LOADING_STATUSLINES] = {
    {NETSTATE_PLAY, "ONLINE."},
    {NETSTATE_OFFLINE, "OFFLINE."},
    {NETSTATE_HOST, "HOSTING..."},
    {NETSTATE_JOIN, "JOINING..."},
    {NETSTATE_AUTH, "AUTHENTICATING..."},
    {0x7465726D, "TERMINATED..."},          // 'term'
    {0x6661696C, "FAILED TO CONNECT..."},   // 'fail'
};

int loadingstatusindex(uint32_t tag) {
    for (int i = 0; i < LOADING_STATUSLINES; i++)
        if (STATUSLINES[i].tag == tag) return i;
    return 1;
}

const char* loadingstatusline(uint32_t tag) { return STATUSLINES[loadingstatusindex(tag)].line; }

// A status line: the text in the font's first colour row on a dark strip, as wide as a texture may be
// (256, inside the line's 315).
static TexRect* statustexture(int32_t slot, const char* text) {
    const FontSlot* font = textslot(slot);
    if (!font) return nullptr;
    const int32_t width = std::min(textwidth(slot, text), int32_t(LOADING_STRIPTEXTURE) - 8);
    const int32_t height = textheight(slot, text);
    const int32_t pitch = (textwidth(slot, text) + 7) & ~7;
    if (width <= 0 || height <= 0) return nullptr;
    uint8_t* bitmap = rendertextbitmap(slot, nullptr, text, RENDERTEXT_ALLOCATE, nullptr);
    if (!bitmap) return nullptr;
    const int32_t stripheight = height + 4;
    std::vector<uint16_t> pixels(size_t(LOADING_STRIPTEXTURE) * size_t(stripheight), 0x0863);
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++) {
            const uint8_t pair = bitmap[(size_t(y) * size_t(pitch) + size_t(x)) / 2];
            const uint8_t ink = (x & 1) ? pair & 15 : pair >> 4;
            if (!ink) continue;
            const uint16_t c = font->colours[ink];   // a1r5g5b5
            pixels[size_t(y + 2) * LOADING_STRIPTEXTURE + size_t(x + 4)] =
                uint16_t((c & 0x7C00) << 1 | (c & 0x03E0) << 1 | (c & 0x0200) >> 4 | (c & 0x001F));
        }
    MEM_free(0, bitmap);
    TexRect* texture = createtexture(LOADING_STRIPTEXTURE, uint32_t(stripheight), 0, &pixformat565);
    if (texture && !uploadtexture(texture, pixels.data(), LOADING_STRIPTEXTURE * 2, &pixformat565)) {
        freetexture(texture);
        texture = nullptr;
    }
    return texture;
}

// ---- drawing ----

static void drawquad(const TexRect* texture, int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1) {
    alignas(8) uint8_t storage[sizeof(DrawCmd) + 68] = {};
    auto* command = reinterpret_cast<DrawCmd*>(storage);
    filltexturedquad(command, texture, x0, y0, x1, y1, u0, v0, u1, v1, 600.0f);
    dispatchcommand(command);
}

static bool canrender() { return renderdevicestate() == RDS_RUNNING; }

static void drawtiles() {
    for (int i = 0; i < LOADING_TILES; i++) {
        const TexRect* tile = loadingscreen.tiles[i];
        if (!tile) continue;
        const int x = (i % 4) * LOADING_TILEWIDTH, y = (i / 4) * LOADING_TILEHEIGHT;
        drawquad(tile, x, y, x + LOADING_TILEWIDTH, y + LOADING_TILEHEIGHT, 0, 0, LOADING_TILEWIDTH, LOADING_TILEHEIGHT);
    }
}

static void drawanimframe() {
    const LoadingScreen& s = loadingscreen;
    const TexRect* frame = s.frames[s.frame % LOADING_FRAMES];
    if (!frame) return;
    drawquad(frame, LOADING_BARX, LOADING_BARY, LOADING_BARX + LOADING_STRIPWIDTH, LOADING_BARY + LOADING_STRIPHEIGHT, 0,
             0, LOADING_STRIPWIDTH, LOADING_STRIPHEIGHT);
}

// The session's state as a line under the last one drawn: a new state takes the next line. Every line
// so far is drawn each frame, so that both buffers show the whole list.
static void drawstatus() {
    LoadingScreen& s = loadingscreen;
    if (!lobbygame()) return;
    const uint32_t tag = statetag();
    if (s.lasttag < 0 || int64_t(tag) != s.lasttag) {
        if (s.lasttag >= 0) s.liney = int16_t(s.liney + s.lineheight);
        const uint8_t count = s.shownlines.load();
        if (count < sizeof s.shown && s.liney + s.lineheight <= 480) {
            s.shown[count] = uint8_t(loadingstatusindex(tag));
            s.shownlines.store(uint8_t(count + 1));
        }
    }
    s.lasttag = tag;
    for (int i = 0; i < s.shownlines.load(); i++) {
        const TexRect* line = s.statuslines[s.shown[i]];
        const int y = STATUSLINEY + i * s.lineheight;
        if (line)
            drawquad(line, LOADING_STATUSX, y, LOADING_STATUSX + int(LOADING_STRIPTEXTURE), y + s.lineheight, 0, 0,
                     int(LOADING_STRIPTEXTURE), s.lineheight);
    }
}

static void drawbar() {
    const LoadingScreen& s = loadingscreen;
    if (!s.bar) return;
    const int length = s.progress.load() * 24 / 10;
    const int y0 = lobbygame() ? LOADING_LOBBYBARY : LOADING_BARY;
    const int y1 = lobbygame() ? 457 : 440;
    if (length > 0) drawquad(s.bar, LOADING_BARX, y0, LOADING_BARX + length, y1, 0, 0, length, LOADING_STRIPHEIGHT);
}

// One frame of the thread (or the last bar from the game thread), under the render lock.
static void drawloadingframe(bool bar, bool counted) {
    const RenderLockHold hold;
    frameparity ^= 1;
    if (canrender()) {
        if (bar) {
            drawbar();
            drawstatus();
        } else {
            drawanimframe();
        }
    }
    if (hardwareservices.fliprender) hardwareservices.fliprender();
    if (counted) countframe();
}

// The picture at start, drawn three times from the game thread; the tiles are released afterwards.
static void drawpicture(uint32_t firsttile, bool intro) {
    LoadingScreen& s = loadingscreen;
    const uint16_t archive = ARC_open(LOADDATA_ARCHIVE, LOADDATA_TABLESIZE);
    if (archive != ARC_NONE) {
        for (int i = 0; i < LOADING_TILES; i++) s.tiles[i] = entrytexture(archive, firsttile + uint32_t(i));
        if (intro) {
            for (int i = 0; i < LOADING_FRAMES; i++) s.frames[i] = entrytexture(archive, LOADDATA_INTROFRAMES + uint32_t(i));
        } else {
            s.bar = entrytexture(archive, LOADDATA_BAR);
        }
    }
    resetrenderstates();
    for (int pass = 0; pass < 3; pass++) {
        frameparity ^= 1;
        if (canrender()) {
            drawtiles();
            if (intro) drawanimframe();
            drawstatus();
        }
        waitframe();
        countframe();
    }
    for (TexRect*& tile : s.tiles) release(tile);
    if (archive != ARC_NONE) ARC_close(archive);
}

// ---- the thread ----

bool loadingstep(LoadingScreen& s) {
    const uint8_t state = s.state.load();
    if (state == LOADSTATE_INTRODONE || state == LOADSTATE_INTROLOOP) {
        if (s.accumulator < int8_t(s.delay)) return false;
        s.frame = uint8_t(s.frame + s.step);
        if (state == LOADSTATE_INTROLOOP) {
            if (s.frame == 20) s.step = 1;
            if (s.frame == 31) s.step = -1;
        } else if (s.frame == 20) {
            s.state.store(LOADSTATE_INTROLOOP);
            s.delay = FRAMEDELAY;
        }
        s.accumulator = 0;
        return true;
    }
    const uint16_t progress = s.progress.load();
    if (state == LOADSTATE_INTRO) {
        if (progress == s.lastprogress) return false;
        s.lastprogress = uint8_t(progress);
        s.frame = uint8_t(s.frame + 1);
        return true;
    }
    if (progress != s.lastprogress) {
        s.lastprogress = uint8_t(progress);
        return true;
    }
    if (s.accumulator > REDRAWSTEPS) {
        s.accumulator = 0;
        s.state.store(state ^ 1);
        return true;
    }
    return false;
}

void loadingclock(LoadingScreen& s, uint32_t now) {
    const uint32_t elapsed = PLAT_elapsed(now, s.lasttick);
    s.lasttick = now;
    int32_t steps = int32_t(elapsed / 16);
    s.remainder = uint8_t(s.remainder + elapsed % 16);
    if (s.remainder >= 16) {
        s.remainder = 0;
        steps++;
    }
    // The byte counter wraps like the original's signed byte.
    s.accumulator = int8_t(uint8_t(uint32_t(uint8_t(s.accumulator)) + uint32_t(steps)));
    s.ticks.store(int16_t(uint16_t(uint16_t(s.ticks.load()) + uint16_t(steps))));
}

uint32_t loadingthread(void*) {
    LoadingScreen& s = loadingscreen;
    PLAT_crashinstall();
    s.lasttick = PLAT_millis();
    PLAT_setevent(s.event);
    while (!s.stop.load()) {
        // A pause waits here, at the top of the loop, where the thread holds no lock.
        while (s.paused.load() && !s.stop.load()) PLAT_realsleep(2);
        if (s.stop.load()) break;
        if (loadingstep(s) && s.drawing.load()) {
            const uint8_t state = s.state.load();
            drawloadingframe(state < LOADSTATE_INTRO, false);
        } else {
            // One millisecond rather than a bare yield: the thread has nothing to do until the
            // clock moves. On a virtual clock it sleeps in real time: its own sleeps would move a
            // plain virtual clock, and on a driven one it would wait for the game thread, which may
            // itself be waiting for this thread to stop.
            if (PLAT_isvirtualclock())
                PLAT_realsleep(1);
            else
                PLAT_sleep(1);
        }
        loadingclock(s, PLAT_millis());
    }
    PLAT_crashremove();
    PLAT_setevent(s.event);
    return 0;
}

int pauseloadingthread(int resume) {
    if (!loadingscreen.thread) return 0;
    loadingscreen.paused.store(resume == 0);
    return 1;
}

// ---- start and stop ----

void startloadingscreen() {
    LoadingScreen& s = loadingscreen;
    if (screenwidth() != 640) {
        setdisplaymode(640, 480, 16, 0);
        if (mainservices.flushtextures) mainservices.flushtextures();
    }
    // An online-lobby game whose launch has not lettered the status lines yet has them made now.
    if (lobbygame() && !s.lineheight) initloadingitems();
    s.accumulator = ACCUMULATORSTART;
    s.remainder = 0;
    s.ticks.store(0);
    s.lastprogress = 0;
    if (s.intro && !demorequest) {
        s.delay = FRAMEDELAY;
        s.frame = 0;
        s.step = 1;
        drawpicture(LOADDATA_INTROTILES, true);
        s.state.store(LOADSTATE_INTRO);
    } else {
        // The set is drawn on the match's stream in every run, with or without a display, so the
        // match that follows is the same either way.
        const uint32_t set = RAND_range(0, 3, RAND_HERE);
        drawpicture(lobbygame() ? LOADDATA_LOBBYTILES : LOADDATA_SETTILES + 8 * set, false);
        s.state.store(LOADSTATE_PICTURE);
    }
    s.progress.store(0);
    s.stop.store(false);
    s.paused.store(false);
    s.drawing.store(threaddrawing < 0 ? !PLAT_isheadless() && canrender() : threaddrawing > 0);
    s.event = PLAT_createevent(false, false);
    s.thread = PLAT_startthread(loadingthread, nullptr);
    if (s.thread) {
        s.threadid = PLAT_threadid(s.thread);
        PLAT_waitevent(s.event, PLAT_INFINITE);
    }
    PLAT_deleteevent(s.event);
    s.event = nullptr;
}

static bool buttonpressed() {
    latchcontrollers();
    if (getmergedbuttons(nullptr) & LOADING_SKIPBUTTON) return true;
    const uint32_t mouse = pointerservices.buttons ? pointerservices.buttons() : 0;
    return (mouse & 0x50000) == 0x50000 || (mouse & 0xA0000) == 0xA0000;
}

// The fade goes into the scene of the front-most active view that has one (in a match its 2D view,
// drawn over the field), else the main view's.
static ObjList* frontscene() {
    ObjList* scene = getviewscene(mainview());
    for (ViewRec* view = firstview(); view; view = view->next)
        if (view->scene && (view->flags & VIEW_ACTIVE)) scene = view->scene;
    return scene;
}

static void starttitletransition() {
    endtransition();
    starttransition(TRANS_FADE, 1, 60, 2, 0, 10, 15, 0, frontscene());
}

void stoploadingscreen() {
    LoadingScreen& s = loadingscreen;
    if (s.thread) {
        if (s.state.load() == LOADSTATE_INTRO) {
            s.state.store(LOADSTATE_INTRODONE);
            s.ticks.store(0);
            // Each pass moves the clock 16 ms. On a virtual clock the passes themselves are the
            // 16-ms steps, so the wait ends after the same steps on every run whatever the thread's
            // timing; on the real clock the thread's counter measures the time.
            const bool virtualtime = PLAT_isvirtualclock();
            for (int32_t steps = 0;; steps++) {
                // A close request (the window closed, Escape) ends the wait too.
                const uint32_t appstate = AppState.load();
                if (appstate == APPSTATE_QUITASKED || appstate == APPSTATE_EXITING) break;
                if (buttonpressed()) break;
                if ((virtualtime ? steps : int32_t(s.ticks.load())) > LOADING_INTROWAIT) {
                    demorequest = 1;
                    break;
                }
                PLAT_sleep(16);
            }
        }
        s.event = PLAT_createevent(false, false);
        s.stop.store(true);
        PLAT_waitevent(s.event, PLAT_INFINITE);
        PLAT_jointhread(s.thread);
        PLAT_deleteevent(s.event);
        s.event = nullptr;
        s.thread = nullptr;
        s.threadid = 0;
        if (!lobbygame()) {
            s.progress.store(100);
            if (s.state.load() != LOADSTATE_INTROLOOP) drawloadingframe(true, true);
        }
        release(s.bar);
        for (TexRect*& frame : s.frames) release(frame);
        if (!demorequest && s.intro) {
            s.intro = 0;
            starttitletransition();
        }
    } else if ((EntryModeWord >= 1 && EntryModeWord <= 5) || EntryModeWord == 9 || EntryModeWord == 13 ||
               EntryModeWord == 14) {
        starttitletransition();
    }
    if (lobbygame()) {
        for (TexRect*& line : s.statuslines) release(line);
        s.lineheight = 0;
    }
    if (currentmode != runfrontend && screenwidth() != USET_word(137)) {
        if (!setdisplaymode(USET_word(137), USET_word(139), 16, 0)) {
            setdisplaymode(640, 480, 16, 0);
            USET_setword(137, 640);
            USET_setword(139, 480);
            USET_setword(141, 0xFFFF);
        }
        for (ViewRec* view = firstview(); view; view = view->next) setviewport(view, screenwidth(), 480);
        if (mainservices.flushtextures) mainservices.flushtextures();
        MOUSE_shutdown();
        MOUSE_init();
    }
}

// ---- network ----

void loadingnetsync() {
    LoadingScreen& s = loadingscreen;
    s.progress.store(uint16_t(s.progress.load() + 10));
    if (NET_statetag() != NETSTATE_PLAY) return;
    bool ok = NET_syncpoint("sync", 0) != 0;
    const uint32_t start = PLAT_millis();
    while (ok) {
        NET_service();
        const int32_t step = NET_syncpointstep();
        if (step != 0) break;
        if (NET_escape() || PLAT_timereached(PLAT_millis(), start + SYNCDEADLINEMS)) ok = false;
        PLAT_realsleep(1);
    }
    if (!ok) NET_close();
}

void initloadingitems() {
    LoadingScreen& s = loadingscreen;
    if (!lobbygame()) return;
    for (TexRect*& line : s.statuslines) release(line);
    s.lineheight = 0;
    // The lines are lettered once, in a text slot of their own over the font archive's entry.
    const uint16_t archive = ARC_open("fonts01.dat", 204);
    if (archive != ARC_NONE) {
        const auto* font = static_cast<const uint8_t*>(ARC_getentry(archive, LOADING_STATUSFONT));
        const int32_t slot = font ? alloctextslotdata(font, ARC_entrysize(archive, LOADING_STATUSFONT)) : -1;
        if (slot >= 0) {
            s.lineheight = uint16_t(glyphheight(slot) + 4);
            for (int i = 0; i < LOADING_STATUSLINES; i++) s.statuslines[i] = statustexture(slot, STATUSLINES[i].line);
            freetextslot(slot);
        }
        if (font) ARC_releaseentry(archive, LOADING_STATUSFONT);
        ARC_close(archive);
    }
    s.liney = STATUSLINEY;
    s.lasttag = -1;
    s.shownlines.store(0);
}
