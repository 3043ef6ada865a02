/*
 * Keeps the list of views and runs the frame that draws them. The main view is a static record at
 * the head of the list; the others come from viewpool and follow in ascending orderkey. initviews
 * must run before createview, and killallviews ends what it set up. Each updateframe clears the
 * screen, walks the list through drawview, waits for the frame's time, flips, and then measures
 * frameticks, which drives zoom and fades in the next frame. currentview follows the view being
 * drawn and falls back to the main view when its own view is killed.
 */
#include "render/views.h"

#include "engine/app.h"
#include "engine/debug.h"
#include "engine/environment.h"
#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/framepacing.h"
#include "engine/mainloop.h"
#include "engine/mathops.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/projection.h"
#include "engine/timer.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "render/framecapture.h"
#include "render/matchdisplay.h"
#include "render/ordertable.h"
#include "render/rendermode.h"
#include "render/renderqueue.h"

#include <algorithm>

const DisplaySettings displaysettings = {640, 480, 16, 7, {56, 72}, 600};
DisplayServices displayservices;

// Never left on a killed view: killview and killallviews move it back to the main view.
ViewRec* currentview;
uint8_t frameparity;
ObjList* frameobjects;
uint16_t viewcallbackedges[2];

static ViewRec mainviewrec;
static FixedPool* viewpool;
static uint16_t displaywidth = 640, displayheight = 480;
// The number handed to FRAMES_afterflip; resetframecount leaves it running.
static uint32_t flips;
static ViewRec* meterview;
static bool meteron;

enum : uint16_t { ZOOM_UNIT = 4096, ZOOM_RATE = 32 };

ViewRec* mainview() { return &mainviewrec; }
ViewRec* firstview() { return &mainviewrec; }
uint32_t flipcount() { return flips; }

// Clamped to 1..65535: zoom 0 would divide by zero in the focal length.
static uint16_t zoomvalue(int32_t zoom) { return static_cast<uint16_t>(std::clamp(zoom, 1, 0xFFFF)); }

// Moves zoom toward its target by zoomrate per tick and derives the focal length from it. A base
// focal length of 600 stays 600 at zoom 4096 and becomes 300 at 8192. Each call takes a step, so
// calling it twice in a frame moves the zoom twice.
void updateviewzoom(ViewRec* view) {
    if (!view) return;
    int32_t step = int32_t(view->zoomrate) * uint16_t(frameticks);
    int32_t zoom = view->zoom;
    if (zoom < view->targetzoom) zoom += step;
    if (zoom > view->targetzoom) zoom -= step;
    view->zoom = zoomvalue(zoom);
    view->focal = static_cast<uint16_t>(uint32_t(view->basefocal) * ZOOM_UNIT / view->zoom);
    // A large zoom can bring the integer focal length down to 0, so the reciprocal is guarded.
    view->recipfocal = view->focal ? 1.0f / view->focal : 0.0f;
}

// Derives the edges, half sizes and centre from x, y, width and height. Whatever changes those
// four must call this, or clipping and callbacks work with the old edges.
void updateviewgeometry(ViewRec* view) {
    if (!view) return;
    view->right = static_cast<uint16_t>(view->x + view->width);
    view->bottom = static_cast<uint16_t>(view->y + view->height);
    view->halfwidth = view->width * 0.5f;
    view->halfheight = view->height * 0.5f;
    view->centrex = static_cast<float>(view->x + (view->width >> 1));
    view->centrey = static_cast<float>(view->y + (view->height >> 1));
}

void initviews(const DisplaySettings* settings) {
    ViewRec& main = mainviewrec;
    // The links are saved before the record is cleared, but only while a pool exists; without one
    // they would refer to nothing usable.
    ViewRec* keep = viewpool ? main.next : nullptr;
    OrderTable* table = viewpool ? main.table : nullptr;
    main = ViewRec{};
    main.next = keep;
    main.orderkey = 0;
    main.flags = VIEW_ACTIVE | VIEW_CREATED | VIEW_MAIN;
    main.width = main.portwidth = settings->width;
    main.height = main.portheight = settings->height;
    main.depth = settings->bitsperpixel;
    main.basefocal = settings->basefocal;
    main.zoom = main.targetzoom = ZOOM_UNIT;
    main.zoomrate = ZOOM_RATE;
    main.widthfrac = main.heightfrac = 1.0f;
    main.scales[0] = main.scales[1] = VIEWSCALE_UNIT;
    displaywidth = settings->width;
    displayheight = settings->height;
    // The focal length needs basefocal and zoom, and the geometry needs the size, so both calls
    // come after those fields are set.
    updateviewzoom(&main);
    updateviewgeometry(&main);
    frameparity = 0;
    currentview = &main;
    if (viewpool) {
        // Again without killallviews: the pool, the arena and the live views stay.
        main.table = table;
        return;
    }
    viewpool = MEM_poolcreate(0, settings->viewpool, sizeof(ViewRec));
    main.table = createordertable(2, 1);
    createcommandarena();
}

// Tears down in dependency order: the views' tables while their records can still be read, then
// the pool, then the main view's table and the command arena. Afterwards initviews builds
// everything anew, because viewpool is null.
void killallviews() {
    mainviewrec.flags &= ~VIEW_MAIN;
    // The pooled views' own tables go with the pool, so a match after a match leaks nothing.
    for (ViewRec* view = mainviewrec.next; view; view = view->next)
        if (!(view->flags & VIEW_SHAREDTABLE)) killordertable(view->table);
    mainviewrec.next = nullptr;
    if (viewpool) MEM_pooldestroy(viewpool);
    viewpool = nullptr;
    killordertable(mainviewrec.table);
    mainviewrec.table = nullptr;
    freecommandarena();
    // Any other meter view lived in the pool that has just been destroyed.
    if (meterview != &mainviewrec) meterview = nullptr;
    currentview = &mainviewrec;
}

// The search starts behind the main view, so that one stays first whatever the keys are. Views
// with equal keys keep the order in which they were inserted. The view must not be in the list
// already.
void insertview(ViewRec* view) {
    if (!view || view == &mainviewrec) return;
    ViewRec* after = &mainviewrec;
    while (after->next && after->next->orderkey <= view->orderkey) after = after->next;
    view->next = after->next;
    after->next = view;
}

void unlinkview(ViewRec* view) {
    if (!view || view == &mainviewrec) return;
    for (ViewRec* at = &mainviewrec; at->next; at = at->next) {
        if (at->next == view) {
            at->next = view->next;
            view->next = nullptr;
            return;
        }
    }
}

// Takes a record from the pool, gives it a table of its own and links it in. Null comes back when
// initviews has not run or the pool is used up. The view has no size until setviewport is called.
ViewRec* createview(int orderkey, int bucketbits) {
    void* record = viewpool ? MEM_poolget(viewpool) : nullptr;
    if (!record) {
        format_message("createview - NO FREE VIEW\n");
        return nullptr;
    }
    auto* view = static_cast<ViewRec*>(record);
    *view = ViewRec{};
    view->orderkey = static_cast<uint16_t>(orderkey);
    view->flags = VIEW_ACTIVE | VIEW_CREATED;
    view->basefocal = mainviewrec.basefocal;
    view->zoom = view->targetzoom = ZOOM_UNIT;
    view->zoomrate = ZOOM_RATE;
    view->scales[0] = view->scales[1] = VIEWSCALE_UNIT;
    // The bucket count is a power of two held between 1 and 2048: 5 bits give 32 buckets, a
    // negative value gives 1, and 11 or more give 2048.
    uint32_t buckets = bucketbits >= 11 ? 2048u : 1u << std::max(bucketbits, 0);
    view->table = createordertable(buckets, 30);
    for (int layer = 2; layer <= 18; layer++) setlistentry(view->table, layer, LAYER_BUCKETS, 1);
    setlistentry(view->table, 0, 0, 1);
    setlistentry(view->table, 1, 0, 1);
    insertview(view);
    updateviewzoom(view);
    return view;
}

void killview(ViewRec* view) {
    if (!view) return;
    if (view == &mainviewrec) {
        format_message("killview - MAIN VIEW\n");
        return;
    }
    // The table and every pointer to the view go before the record returns to the pool, since the
    // next createview may hand out the same record.
    if (!(view->flags & VIEW_SHAREDTABLE)) killordertable(view->table);
    view->table = nullptr;
    view->flags &= ~VIEW_MAIN;
    unlinkview(view);
    if (meterview == view) meterview = nullptr;
    if (currentview == view) currentview = &mainviewrec;
    MEM_poolput(viewpool, view);
}

void setvieworigin(ViewRec* view, int x, int y) {
    if (!view) return;
    view->x = static_cast<uint16_t>(x);
    view->y = static_cast<uint16_t>(y);
    updateviewgeometry(view);
}

void setviewport(ViewRec* view, int width, int height) {
    if (!view) return;
    view->width = view->portwidth = static_cast<uint16_t>(width);
    view->height = view->portheight = static_cast<uint16_t>(height);
    // Scales the main view's focal length by the share of the display width, which keeps the angle
    // of view: 320 of 640 pixels with a base of 600 gives 300. The focal length in use follows at
    // the next updateviewzoom.
    view->basefocal = static_cast<uint16_t>(uint32_t(mainviewrec.basefocal) * view->width / displaywidth);
    view->widthfrac = static_cast<float>(view->width) / displaywidth;
    view->heightfrac = static_cast<float>(view->height) / displayheight;
    updateviewgeometry(view);
}

// Sets the base focal length, not a height. It uses the same width ratio as setviewport, with
// fraction in place of the main view's value, so a later setviewport overwrites it.
void setviewheightfrac(ViewRec* view, int32_t fraction) {
    if (!view) return;
    view->basefocal = static_cast<uint16_t>(int64_t(view->width) * fraction / displaywidth);
}

void setviewcolor(ViewRec* view, int red, int green, int blue) {
    if (!view) return;
    view->red = static_cast<uint8_t>(red);
    view->green = static_cast<uint8_t>(green);
    view->blue = static_cast<uint8_t>(blue);
}

// The caller reads three bytes from the pointer, so red, green and blue must stay next to each
// other in the record.
const uint8_t* viewcolour(const ViewRec* view) {
    static const uint8_t black[3] = {0, 0, 0};
    return view ? &view->red : black;
}

void setviewscene(ViewRec* view, ObjList* scene) {
    if (view) view->scene = scene;
}

ObjList* getviewscene(const ViewRec* view) { return view ? view->scene : nullptr; }

void activateview(ViewRec* view) {
    if (view) view->flags |= VIEW_ACTIVE;
}

void getviewangles(const ViewRec* view, int16_t out[3]) {
    if (view) std::copy(view->angles, view->angles + 3, out);
}

void setviewangles(ViewRec* view, const int16_t angles[3]) {
    if (view) std::copy(angles, angles + 3, view->angles);
}

// Stores a 16.16 position twice: as whole units in yardpos and scaled by just under 4.8 in
// worldpos. An input of 10.0 gives 10 and 47, as the scaled value falls slightly short of 48 and
// is cut.
void setviewposition(ViewRec* view, const int32_t position[3]) {
    if (!view) return;
    bool mirrored = view->flags & VIEW_MIRRORED;
    for (int i = 0; i < 3; i++) {
        // The sign is applied after rounding down: -10.5 becomes -11 and, mirrored, 11. Only x and
        // y change sign.
        int32_t sign = mirrored && i < 2 ? -1 : 1;
        view->yardpos[i] = static_cast<int16_t>(sign * (position[i] >> 16));
        view->worldpos[i] = static_cast<int16_t>(sign * ((int64_t(position[i]) * 0x4CCCC) >> 16 >> 16));
    }
}

void setviewcallback(ViewRec* view, ViewCallback callback, void* data) {
    if (!view) return;
    view->flags |= VIEW_CALLBACK;
    view->callback = callback;
    view->callbackdata = data;
    // A view handed to a callback starts from unit zoom, with any zoom in progress dropped.
    view->zoom = view->targetzoom = ZOOM_UNIT;
    view->zoomrate = ZOOM_RATE;
}

void clearviewcallback(ViewRec* view) {
    if (!view) return;
    view->flags &= ~VIEW_CALLBACK;
    view->callback = nullptr;
    view->callbackdata = nullptr;
}

// The edges are published first, so a callback finds those of its own view in viewcallbackedges.
static void runcallback(ViewRec* view) {
    viewcallbackedges[0] = view->right;
    viewcallbackedges[1] = view->bottom;
    if ((view->flags & VIEW_CALLBACK) && view->callback) view->callback(view, view->callbackdata);
}

// Null means every view, inactive ones included. The next link is read after the callback returns,
// so the view must still be in the list then.
void runviewcallbacks(ViewRec* view) {
    if (view) {
        runcallback(view);
        return;
    }
    for (ViewRec* each = &mainviewrec; each; each = each->next) runcallback(each);
}

void setviewlayer(ViewRec* view, int32_t layer) {
    if (view) view->layer = layer;
}

void setviewscales(ViewRec* view, int32_t horizontal, int32_t vertical) {
    if (!view) return;
    view->scales[0] = horizontal;
    view->scales[1] = vertical;
}

// Sets up projection and camera matrix for one view. The zoom is updated first because the
// projection takes the focal length from it. Rotations are applied before the translation, and the
// environment's tilt comes after the view's own angles; matrix products depend on that order.
void buildviewmatrix(ViewRec* view) {
    if (!view) return;
    updateviewzoom(view);
    // The projection reads the current view's focal length and viewport.
    MATH_setview(int16_t(view->focal), int16_t(view->width), int16_t(view->height));
    PROJ_setnear(200, 80.0f);
    initmathdll();
    resetmatrix2();
    rotatematrixx(view->angles[0]);
    rotatematrixy(view->angles[1]);
    rotatematrixz(view->angles[2]);
    rotatematrix2x(envconditions.tilt[0]);
    rotatematrix2y(envconditions.tilt[1]);
    rotatematrix2z(envconditions.tilt[2]);
    // The world is moved by the negated camera position, widened to 16.16. The shift is done
    // unsigned because the position may be negative.
    const int32_t eye[3] = {-int32_t(uint32_t(view->worldpos[0]) << 16), -int32_t(uint32_t(view->worldpos[1]) << 16),
                            -int32_t(uint32_t(view->worldpos[2]) << 16)};
    translatematrix(eye);
}

void setviewclip(const ViewRec* view) {
    if (view) setcliprect(view->x, view->y, view->right, view->bottom);
}

// The end is tested before the step, so the flags change one call after the level arrives. With
// level 10 and step -10 the first call reaches 0 and the second clears VIEW_ACTIVE and
// VIEW_FADING. A finished fade-in clears only VIEW_FADING.
void fadeviewstep(ViewRec* view) {
    if (!view) return;
    if (view->fadestep < 0 && view->fadelevel == 0) view->flags &= ~(VIEW_ACTIVE | VIEW_FADING);
    if (view->fadestep >= 0 && view->fadelevel == 255) view->flags &= ~VIEW_FADING;
    view->fadelevel = static_cast<uint8_t>(std::clamp(view->fadelevel + view->fadestep, 0, 255));
}

void stepviewfade(ViewRec* view) {
    if (!view) return;
    // One step per elapsed tick keeps the fade's speed independent of the frame rate.
    for (int tick = 0; tick < uint16_t(frameticks); tick++)
        if (view->fademode <= 1) fadeviewstep(view);
}

// Returns at once unless a windowed program has become inactive. Otherwise it suspends rendering
// and the game, waits for activation and resumes them, with the network marked busy throughout. It
// blocks its caller, and updateframe calls it both before drawing and after the flip.
void checkactivation() {
    if (AppState.load() != APPSTATE_INACTIVE || APP_isheadless()) return;
    if (displayservices.netsetbusy) displayservices.netsetbusy(1);
    frameclock(0xFF);
    suspendrender();
    suspendgame();
    flushtextures();
    APP_lock();  // blocks while the window thread holds the activation lock
    APP_unlock();
    // Six more attempts after the first, minimising the window between them; then on regardless.
    if (!resumerender()) {
        // Each round sleeps 1.5 seconds, so six failed rounds add nine seconds.
        for (int attempt = 0; attempt < 6; attempt++) {
            PLAT_sleep(500);
            PLAT_showwindow(PLAT_SHOW_MINIMISED);
            PLAT_sleep(1000);
            if (resumerender()) break;
        }
    }
    PLAT_sleep(1000);
    resumegame();
    flushtextures();
    frameclock(1);
    if (displayservices.netsetbusy) displayservices.netsetbusy(0);
}

void setmeterview(ViewRec* view) { meterview = view; }
void setframeratemeter(bool on) { meteron = on; }
// Null unless the meter is on and has a view, so callers can test the result alone.
OrderTable* frameratemetertable() { return meteron && meterview ? meterview->table : nullptr; }

static void drawview(ViewRec* view) {
    buildviewmatrix(view);
    setviewclip(view);
    if (view->scene) {
        // The pool and the layers are emptied for each view, since the views are drawn one after
        // another and must not show each other's entries.
        resetdrawpool();
        emptylayers(view->table);
        OBJ_drawall(view->scene, view->table);
        drawordertable(view->table);
    }
    // The fade steps after drawing, so a view whose fade-out ends here is still drawn in this
    // frame.
    if (view->flags & VIEW_FADING) stepviewfade(view);
}

// On the driven clock a frame's two ticks pass at the flip: the clock moves to the first millisecond
// of the tick two on from the last frame (unless time already passed it).
static constexpr uint32_t FRAME_TICKS = 2;

static void advancedrivenclock() {
    uint32_t target = framelasttick + 2;
    uint32_t now = readframeclock();
    // The signed difference keeps the comparison right when the tick counter wraps.
    if (static_cast<int32_t>(now - target) >= 0) return;
    // A tick is 50/3 milliseconds, and adding 2 before dividing rounds up: tick 2 falls due at 34
    // ms and tick 3 at 50 ms after the base.
    uint32_t due = frameclockbase() + (target * 50u + 2u) / 3u;
    PLAT_advanceclock(due - PLAT_millis());
}

void updateframe() {
    frameparity ^= 1;
    currentview = &mainviewrec;
    if (AppState.load() == APPSTATE_QUITASKED && displayservices.endnetgame) displayservices.endnetgame();
    if (displayservices.netpump) displayservices.netpump();
    checkactivation();
    clearscreen(0xFF000000u | uint32_t(mainviewrec.red) << 16 | uint32_t(mainviewrec.green) << 8 | mainviewrec.blue);
    // Done once before the walk, so the commands of all views share one arena for the frame.
    resetcommandarena();
    // With drawing off (a headless run writing no frame, or past its last) no view is walked: nothing
    // would be seen, and the match reads nothing that drawing makes.
    for (ViewRec* view = &mainviewrec; view && FRAMES_drawing(); view = view->next) {
        // Set even for a view that is not drawn; after the walk it stays on the last view until
        // the next frame.
        currentview = view;
        if (view->flags & VIEW_ACTIVE) drawview(view);
    }
    if (PLAT_isdrivenclock()) advancedrivenclock();
    // A window shows a frame every two ticks (30 a second), each at its own tick of the frame clock,
    // so the picture keeps to real time without drift; a late frame is not waited for (the match's
    // fixed steps catch up).
    // A headless network run on the monotonic clock sleeps to its tick the same way.
    else if (framespaced(!PLAT_isheadless(), PLAT_isvirtualclock())) paceframe(framelasttick + FRAME_TICKS, FRAME_TICKS);
    waitframe();
    FRAMES_afterflip(flips++);
    checkactivation();
    // Read after the wait and the activation check, so their time is counted in frameticks.
    uint32_t tick = readframeclock();
    frameticks = static_cast<uint16_t>(tick - framelasttick);
    framelasttick = tick;
    // Objects in this list live for one frame. A null list stays null, because the first one has
    // to be supplied from elsewhere.
    if (frameobjects) {
        OBJ_freelist(frameobjects);
        MEM_swapdeferred();
        frameobjects = OBJ_newlist(0, 0, nullptr);
    }
    if (displayservices.netpump) displayservices.netpump();
    runsystemtasks(nullptr);
}

void countframe() { FRAMES_afterflip(flips++); }

// Moves the reference tick to now, so time spent outside the frame loop is not taken for one very
// long frame that would jump zooms and fades ahead.
void resetframecount() {
    framelasttick = readframeclock();
    frameticks = 0;
    resetframeintervals();
}

void resetanimlist() {
    if (!frameobjects) return;
    OBJ_freelist(frameobjects);
    frameobjects = OBJ_newlist(0, 0, nullptr);
    MEM_swapdeferred();
}
