#include "match/matchtypes.h"

#include "engine/objects.h"
#include "render/lookat.h"
#include "render/poly.h"
#include "render/sprite.h"
#include "render/windsock.h"
#include "scene/playermodels.h"

// PLACEHOLDER: the display, model and scene routines of the rows (subsystems 5 to 8) are not
// built: the rows have their pools and data sizes, and only the group object and the player model
// have routines.
static const ObjTypeTable matchtypetable = {
    440, 0, 40, 0,
    {
        {420, 81, nullptr, nullptr, nullptr, nullptr},                       // 0 text display
        {40, 86, nullptr, nullptr, nullptr, nullptr},                        // 1 graphic object
        {3, PALETTEOBJ_DATASIZE, createpaletteobject, nullptr, nullptr, drawpaletteobject},  // 2 palette entries
        {4, OBJ_GROUPDATASIZE, OBJ_groupcreate, OBJ_groupdestroy, nullptr, OBJ_groupdraw},  // 3 group
        {8, 24, nullptr, nullptr, nullptr, nullptr},                         // 4 field indicator
        {35, 23, nullptr, nullptr, nullptr, nullptr},                        // 5 player label
        {85, SPRITE_DATASIZE, createspriteobject, killspriteobject, nullptr, drawspriteobject},  // 6 sprite
        {36, PLAYERMODEL_DATASIZE, createmodel, freemodel, nullptr, modeldrawhook},  // 7 player model
        {50, 226, nullptr, nullptr, nullptr, nullptr},                       // 8 3D model
        {100, POLYSTRIP_DATASIZE, createpolystrip, nullptr, nullptr, drawpolystrip},  // 9 strip
        {1, CHAINLINE_DATASIZE, createchainline, killchainline, nullptr, drawchainline},  // 10 chain line
        {42, SPRITE_DATASIZE, createspriteobject, killspriteobject, nullptr, drawgroundspriteobject},  // 11 ground sprite
        {18, 94, nullptr, nullptr, nullptr, nullptr},                        // 12 grid mesh
        {4, 12, nullptr, nullptr, nullptr, nullptr},                         // 13 stadium background
        {4, 2, nullptr, OBJ_markerdestroy, nullptr, OBJ_markerdraw},         // 14 marker
        {1, WINDINDICATOR_DATASIZE, createwindobject, killwindobject, nullptr, drawwindobject},  // 15 wind indicator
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
