#include "frontend/frontend.h"

#include "engine/debug.h"
#include "engine/mainloop.h"
#include "engine/objects.h"

#include <cstring>

uint16_t EntryModeWord;
int32_t setupteams[2];
int32_t setupstadium;
int32_t setupquarterlength;
int32_t savestoreready;
ObjList* frontendobjlist;
ObjList* matchobjlist;
int32_t netsetupwords[4];
// PLACEHOLDER: the type routines of the display layers, the graphic objects and the strips are
// missing; the picture (graphic object) row only keeps its description and draws nothing.
static void picturecreate(ObjRecord* object, const void* argument) {
    static_assert(sizeof(PictureDesc) <= 86, "a picture description fits the graphic object's data");
    if (argument) std::memcpy(object->data, argument, sizeof(PictureDesc));
    else std::memset(object->data, 0, sizeof(PictureDesc));
}

static void picturedestroy(ObjRecord* object) { std::memset(object->data, 0, sizeof(PictureDesc)); }

static const ObjTypeTable frontendtypetable = {
    885, 0, 36, 0,
    {
        {780, 81, nullptr, nullptr, nullptr, nullptr},                       // 0 text display
        {32, 86, picturecreate, picturedestroy, nullptr, nullptr},           // 1 graphic object
        {2, 12, nullptr, nullptr, nullptr, nullptr},                         // 2 joint look-at
        {2, OBJ_GROUPDATASIZE, OBJ_groupcreate, OBJ_groupdestroy, nullptr, OBJ_groupdraw},  // 3 group
        {1, 24, nullptr, nullptr, nullptr, nullptr},                         // 4 field indicator
        {1, 23, nullptr, nullptr, nullptr, nullptr},                         // 5 player label
        {1, 187, nullptr, nullptr, nullptr, nullptr},                        // 6 sprite
        {1, 443, nullptr, nullptr, nullptr, nullptr},                        // 7 player model
        {1, 226, nullptr, nullptr, nullptr, nullptr},                        // 8 3D model
        {2, 77, nullptr, nullptr, nullptr, nullptr},                         // 9 strip
        {1, 16, nullptr, nullptr, nullptr, nullptr},                         // 10 second strip
        {1, 187, nullptr, nullptr, nullptr, nullptr},                        // 11 sprite, second draw
        {1, 94, nullptr, nullptr, nullptr, nullptr},                         // 12 grid mesh
        {1, 12, nullptr, nullptr, nullptr, nullptr},                         // 13 stadium background
        {4, 2, nullptr, OBJ_markerdestroy, nullptr, OBJ_markerdraw},         // 14 marker
        {0, 18, nullptr, nullptr, nullptr, nullptr},                         // 15 spinning panels
        {4, 4, nullptr, nullptr, nullptr, nullptr},                          // 16 never created
        {8, 27, nullptr, nullptr, nullptr, nullptr},                         // 17 box or meter
        {0, 52, nullptr, nullptr, nullptr, nullptr},                         // 18 field-goal net
        {0, 1, nullptr, nullptr, nullptr, nullptr},                          // 19 chat console
        {2, 192, nullptr, nullptr, nullptr, nullptr},                        // 20 scrolling strip
        {1, 20, nullptr, nullptr, nullptr, nullptr},                         // 21 frame transition
        {1, 8, nullptr, nullptr, nullptr, nullptr},                          // 22 ground marks
    },
};
const ObjTypeTable* frontendobjtypes = &frontendtypetable;

// PLACEHOLDER: no menus or match set-up yet; the front end ends the program after one pass.
void runfrontend() {
    dprint("runfrontend - NO FRONT END YET\n");
    currentmode = nullptr;
}
