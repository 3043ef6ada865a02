#include "match/matchtypes.h"

#include "engine/objects.h"
#include "render/background.h"
#include "render/imageobjects.h"
#include "scene/playermodels.h"

// PLACEHOLDER: the display, model, sprite and scene routines of the rows (subsystems 5 to 8) are not
// built: the rows have their pools and data sizes, and only the group object, the player model and
// the background have routines.
static const ObjTypeTable matchtypetable = {
    440, 0, 40, 0,
    {
        {420, sizeof(ImageObj), createimageobject, destroyimageobject, nullptr, drawimageobject},  // 0 image
        {40, 86, nullptr, nullptr, nullptr, nullptr},                        // 1 graphic object
        {3, 12, nullptr, nullptr, nullptr, nullptr},                         // 2 joint look-at
        {4, OBJ_GROUPDATASIZE, OBJ_groupcreate, OBJ_groupdestroy, nullptr, OBJ_groupdraw},  // 3 group
        {8, 24, nullptr, nullptr, nullptr, nullptr},                         // 4 field indicator
        {35, 23, nullptr, nullptr, nullptr, nullptr},                        // 5 player label
        {85, 187, nullptr, nullptr, nullptr, nullptr},                       // 6 sprite
        {36, PLAYERMODEL_DATASIZE, createmodel, freemodel, nullptr, modeldrawhook},  // 7 player model
        {50, 226, nullptr, nullptr, nullptr, nullptr},                       // 8 3D model
        {100, 77, nullptr, nullptr, nullptr, nullptr},                       // 9 strip
        {1, 16, nullptr, nullptr, nullptr, nullptr},                         // 10 second strip
        {42, 187, nullptr, nullptr, nullptr, nullptr},                       // 11 sprite, second draw
        {18, 94, nullptr, nullptr, nullptr, nullptr},                        // 12 grid mesh
        {4, sizeof(BgInstance), createbgobject, killbgobject, nullptr, drawbgobject},  // 13 stadium background
        {4, 2, nullptr, OBJ_markerdestroy, nullptr, OBJ_markerdraw},         // 14 marker
        {1, 18, nullptr, nullptr, nullptr, nullptr},                         // 15 spinning panels
        {4, 4, nullptr, nullptr, nullptr, nullptr},                          // 16 never created
        {8, 27, nullptr, nullptr, nullptr, nullptr},                         // 17 box or meter
        {1, 52, nullptr, nullptr, nullptr, nullptr},                         // 18 field-goal net
        {1, 1, nullptr, nullptr, nullptr, nullptr},                          // 19 chat console
        {0, 192, nullptr, nullptr, nullptr, nullptr},                        // 20 scrolling strip
        {1, 20, nullptr, nullptr, nullptr, nullptr},                         // 21 frame transition
        {1, 8, nullptr, nullptr, nullptr, nullptr},                          // 22 ground marks
    },
};

const ObjTypeTable* matchobjtypes = &matchtypetable;
