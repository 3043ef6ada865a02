// The wait overlay shown around long work, and one pass of the main loop from inside a screen or a
// loader. The overlay has a view of its own above the screens, so it shows over whatever is up,
// in the front end, in a match or in a loader, and whoever opened it closes it.
#include "frontend/frontend.h"

#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/tasks.h"
#include "render/views.h"
#include "ui/graphicobjects.h"
#include "ui/pointer.h"
#include "ui/screens.h"

namespace {

constexpr int WAITVIEWORDER = 15;
constexpr int WAITVIEWBUCKETS = 4;
constexpr uint16_t WAITFRAME = 104, WAITFRAMELAYER = 2;
constexpr uint16_t CAPTIONALONE = 520, CAPTIONSCREEN = 552, CAPTIONLAYER = 10;

struct WaitBox {
    ObjRecord* frame;
    ObjRecord* caption;
    ViewRec* view;
    ObjList* objects;
};
WaitBox* waitbox;

ObjRecord* makeobject(ObjList* list, uint16_t image, uint16_t layer) {
    GObjDecl decl{image, nullptr, nullptr, 0, layer};
    return OBJ_create(list, OBJTYPE_GOBJ, &decl);
}

}  // namespace

bool iswaitboxopen() { return waitbox != nullptr; }

void openwaitbox() {
    if (waitbox) return;
    auto* box = static_cast<WaitBox*>(MEM_alloc(0, sizeof(WaitBox)));
    if (!box) return;
    *box = WaitBox{};
    box->view = createview(WAITVIEWORDER, WAITVIEWBUCKETS);
    box->objects = OBJ_newlist(0, 0, nullptr);
    if (!box->view || !box->objects) {
        if (box->objects) OBJ_freelist(box->objects);
        if (box->view) killview(box->view);
        MEM_free(0, box);
        return;
    }
    setvieworigin(box->view, 0, 0);
    setviewport(box->view, screenwidth(), screenheight());
    activateview(box->view);
    setviewscene(box->view, box->objects);
    box->frame = makeobject(box->objects, WAITFRAME, WAITFRAMELAYER);
    box->caption = makeobject(box->objects, SCR_active() ? CAPTIONSCREEN : CAPTIONALONE, CAPTIONLAYER);
    if (box->frame && MOUSE_current()) MOUSE_addhotarea(&GOBJ_data(box->frame)->item);
    waitbox = box;
}

void closewaitbox() {
    WaitBox* box = waitbox;
    if (!box) return;
    waitbox = nullptr;
    if (box->frame && MOUSE_current()) MOUSE_removehotarea(&GOBJ_data(box->frame)->item);
    if (box->frame) OBJ_destroy(box->objects, box->frame);
    if (box->caption) OBJ_destroy(box->objects, box->caption);
    setviewscene(box->view, nullptr);
    OBJ_freelist(box->objects);
    killview(box->view);
    MEM_free(0, box);
}

void stepframe() {
    readcontrollers();
    updateframe();
    TASK_run();
}
