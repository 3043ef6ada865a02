#include "render/views.h"

#include "engine/frameclock.h"
#include "platform/clock.h"

#include <algorithm>
#include <list>

// PLACEHOLDER: views are only recorded; nothing is drawn, and updateframe only counts the ticks.
// Callbacks are run on request.
struct ViewRec {
    int orderkey;
    int red, green, blue;
    int x, y, width, height;
    ObjList* scene;
    uint32_t flags;              // VIEWF_*
    ViewCallback callback;
    void* callbackdata;
    int16_t angles[3];
    int32_t position[3];
    int32_t heightfrac;
    int32_t layer;
    int32_t scales[2];
    uint32_t layerflags[30];
    int32_t layerdepth[30];
};

enum : uint32_t { VIEWF_CALLBACK = 2, VIEWF_ACTIVE = 8 };

static std::list<ViewRec> views;
static ViewRec mainviewrec;

void initviews() {
    views.clear();
    mainviewrec = ViewRec{};
    mainviewrec.width = 640;
    mainviewrec.height = 480;
}

ViewRec* createview(int orderkey, int) {
    views.push_back(ViewRec{orderkey, 0, 0, 0, 0, 0, 640, 480, nullptr, 12, nullptr, nullptr, {}, {}, 0, 0,
                            {VIEWSCALE_UNIT, VIEWSCALE_UNIT}, {}, {}});
    return &views.back();
}

ViewRec* mainview() { return &mainviewrec; }

void setviewcolor(ViewRec* view, int red, int green, int blue) {
    if (!view) return;
    view->red = red;
    view->green = green;
    view->blue = blue;
}

void setviewport(ViewRec* view, int width, int height) {
    if (!view) return;
    view->width = width;
    view->height = height;
}

void setviewposition2d(ViewRec* view, int x, int y) {
    if (!view) return;
    view->x = x;
    view->y = y;
}

void setviewscene(ViewRec* view, ObjList* scene) {
    if (view) view->scene = scene;
}

void killview(ViewRec* view) {
    for (auto it = views.begin(); it != views.end(); ++it) {
        if (&*it == view) {
            views.erase(it);
            return;
        }
    }
}

void killallviews() { views.clear(); }

// On a driven clock a frame takes two ticks: its end moves the clock to the first millisecond of
// the tick two on from the last frame (unless time already passed it).
static void endframe() {
    uint32_t target = framelasttick + 2;
    uint32_t now = PLAT_millis();
    if (static_cast<int32_t>(now * 3u / 50u - target) >= 0) return;
    uint32_t due = (target * 50u + 2u) / 3u;
    PLAT_advanceclock(due - now);
}

void updateframe() {
    if (PLAT_isdrivenclock()) endframe();
    // The frame counter moves on; the main loop latches the controllers once per frame.
    readframeclock();
    uint32_t tick = PLAT_millis() * 3u / 50u;
    frameticks = static_cast<int32_t>(tick - framelasttick);
    framelasttick = tick;
}

void activateview(ViewRec* view)
{
    if (view)
        view->flags |= VIEWF_ACTIVE;
}

void setviewcallback(ViewRec* view, ViewCallback callback, void* data)
{
    if (!view)
        return;
    view->callback = callback;
    view->callbackdata = data;
    view->flags |= VIEWF_CALLBACK;
    view->scales[0] = view->scales[1] = VIEWSCALE_UNIT;
}

static void runcallback(ViewRec& view)
{
    if ((view.flags & VIEWF_CALLBACK) && view.callback)
        view.callback(&view, view.callbackdata);
}

void runviewcallbacks(ViewRec* view)
{
    if (view) {
        runcallback(*view);
        return;
    }
    for (ViewRec& each : views)
        runcallback(each);
}

void setviewangles(ViewRec* view, const int16_t angles[3])
{
    if (view)
        std::copy(angles, angles + 3, view->angles);
}

void setviewposition(ViewRec* view, const int32_t position[3])
{
    if (view)
        std::copy(position, position + 3, view->position);
}

void setviewheightfrac(ViewRec* view, int32_t fraction)
{
    if (view)
        view->heightfrac = fraction;
}

void setviewlayer(ViewRec* view, int32_t layer)
{
    if (view)
        view->layer = layer;
}

void setviewscales(ViewRec* view, int32_t horizontal, int32_t vertical)
{
    if (!view)
        return;
    view->scales[0] = horizontal;
    view->scales[1] = vertical;
}

void setlistentry(ViewRec* view, int32_t layer, uint32_t flags, int32_t depth)
{
    if (!view || layer < 0 || layer >= 30)
        return;
    view->layerflags[layer] = flags;
    view->layerdepth[layer] = depth;
}
