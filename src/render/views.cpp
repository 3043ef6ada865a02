#include "render/views.h"

#include "engine/frameclock.h"
#include "platform/clock.h"

#include <list>

// PLACEHOLDER: views are only recorded; nothing is drawn, and updateframe only counts the ticks.
struct ViewRec {
    int orderkey;
    int red, green, blue;
    int x, y, width, height;
    ObjList* scene;
};

static std::list<ViewRec> views;
static ViewRec mainviewrec;

void initviews() {
    views.clear();
    mainviewrec = ViewRec{0, 0, 0, 0, 0, 0, 640, 480, nullptr};
}

ViewRec* createview(int orderkey, int) {
    views.push_back(ViewRec{orderkey, 0, 0, 0, 0, 0, 640, 480, nullptr});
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

void updateframe() {
    uint32_t tick = PLAT_millis() * 3u / 50u;
    frameticks = static_cast<int32_t>(tick - framelasttick);
    framelasttick = tick;
}
