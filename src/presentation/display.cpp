#include "presentation/display.h"

#include "engine/frameclock.h"
#include "engine/objects.h"
#include "presentation/penaltypanel.h"
#include "presentation/reports.h"

// PLACEHOLDER: no on-screen display: items are plain inactive objects that show nothing, banners,
// boxes, the score bar and the overlay are never up, and no event is queued or run.

static int16_t drivestate;

void DISP_init(ObjList*) {}
void DISP_free() {}
void DISP_update()
{
    DISP_penaltystep(frameticks);
    DISP_celebrationwait();
}
void DISP_reset(int32_t) { DISP_resetqueue(); }
void DISP_freebuffer() {}
void DISP_clearbanner() {}
void DISP_clearbanners() {}
void DISP_clearmsgbox() {}
void DISP_clearmsg2() {}
void DISP_stoptimer() {}
void DISP_showcentremsg(int32_t, int32_t) {}
bool DISP_hasmsgbox() { return false; }
void DISP_endmsgboxtimer() {}
void DISP_clearscorebar() {}
void DISP_setfade(int32_t) {}
void DISP_clearsidebanners() {}
void DISP_clearsidebanner(int32_t) {}
void DISP_showteamlabel(int32_t) {}
void DISP_hidetimer() {}
int32_t DISP_runmodal() { return 0; }
void DISP_showscorebar() {}
bool DISP_hasscorebar() { return false; }
int32_t DISP_hideoverlay() { return 1; }
void DISP_showoverlay() {}

static constexpr int OBJTYPE_TEXTITEM = 0;

ObjRecord* DISP_createitem(ObjList* list, int32_t kind, int32_t, const char* const*, int32_t)
{
    ObjRecord* item = list ? OBJ_create(list, OBJTYPE_TEXTITEM, nullptr) : OBJ_createunlinked(OBJTYPE_TEXTITEM, nullptr);
    if (!item)
        return nullptr;
    item->value = kind;
    OBJ_deactivate(item);
    return item;
}

void DISP_freeitem(ObjRecord* item)
{
    if (!item)
        return;
    if (item->list)
        OBJ_destroy(item->list, item);
    else
        OBJ_destroyunlinked(item);
}

void DISP_showcentred(ObjRecord* item)
{
    if (item)
        OBJ_activate(item);
}

void DISP_hideitem(ObjRecord* item)
{
    if (item)
        OBJ_deactivate(item);
}

void DISP_cleartexts(ObjRecord*) {}
void DISP_setitemcolours(ObjRecord*, uint32_t, uint32_t) {}

ObjRecord* DISP_makeicon(int32_t picture, int32_t x, int32_t y)
{
    ObjRecord* icon = DISP_createitem(nullptr, picture, 0, nullptr, 0);
    if (icon) {
        icon->pos[0] = x;
        icon->pos[1] = y;
    }
    return icon;
}

void DISP_freeicon(ObjRecord* icon) { DISP_freeitem(icon); }

void STPIX_load() {}
ObjRecord* STPIX_createitem(int32_t picture) { return DISP_createitem(nullptr, picture, 0, nullptr, 0); }
void STPIX_free() {}

int16_t* DRIVE_getstate() { return &drivestate; }
void DRIVE_hide() {}
