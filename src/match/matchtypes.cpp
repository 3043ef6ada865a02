#include "match/matchtypes.h"

#include "engine/objects.h"
#include "render/background.h"
#include "render/frametransitions.h"
#include "render/imageobjects.h"
#include "render/lighting.h"
#include "render/lookat.h"
#include "render/model.h"
#include "render/poly.h"
#include "render/sprite.h"
#include "render/windsock.h"
#include "ui/graphicobjects.h"
#include "ui/textstrip.h"
#include "scene/breath.h"
#include "scene/chat.h"
#include "scene/fieldgoalnet.h"
#include "scene/grids.h"
#include "scene/groundmarks.h"
#include "scene/indicator.h"
#include "scene/labels.h"
#include "scene/playermodels.h"

// The match's object types: per type its pool, data size and routines. The marker type has no create
// routine, type 16 is never created, and the scrolling strip has no pool here (the match makes none).
static const ObjTypeTable matchtypetable = {
    440, 0, 40, 0,
    {
        {420, sizeof(ImageObj), createimageobject, destroyimageobject, nullptr, drawimageobject},  // 0 image
        {40, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw},  // 1 graphic object
        {3, PALETTEOBJ_DATASIZE, createpaletteobject, nullptr, nullptr, drawpaletteobject},  // 2 palette entries
        {4, OBJ_GROUPDATASIZE, OBJ_groupcreate, OBJ_groupdestroy, nullptr, OBJ_groupdraw},  // 3 group
        {8, sizeof(FieldIndicator), indicatorcreate, nullptr, nullptr, indicatordraw},  // 4 field indicator
        {35, sizeof(FloatLabel), labelcreate, labeldestroy, nullptr, labeldraw},  // 5 player label
        {85, SPRITE_DATASIZE, createspriteobject, killspriteobject, nullptr, drawspriteobject},  // 6 sprite
        {36, PLAYERMODEL_DATASIZE, createmodel, freemodel, nullptr, modeldrawhook},  // 7 player model
        {50, sizeof(ModelInstance), createmodelobject, killmodelobject, nullptr, drawmodelobject},  // 8 3D model
        {100, POLYSTRIP_DATASIZE, createpolystrip, nullptr, nullptr, drawpolystrip},  // 9 strip
        {1, CHAINLINE_DATASIZE, createchainline, killchainline, nullptr, drawchainline},  // 10 chain line
        {42, SPRITE_DATASIZE, createspriteobject, killspriteobject, nullptr, drawgroundspriteobject},  // 11 ground sprite
        {18, sizeof(GridMesh), creategrid, destroygrid, nullptr, drawgrid},  // 12 grid mesh
        {4, sizeof(BgInstance), createbgobject, killbgobject, nullptr, drawbgobject},  // 13 stadium background
        {4, 2, nullptr, OBJ_markerdestroy, nullptr, OBJ_markerdraw},         // 14 marker
        {1, WINDINDICATOR_DATASIZE, createwindobject, killwindobject, nullptr, drawwindobject},  // 15 wind indicator
        {4, 4, nullptr, nullptr, nullptr, nullptr},                          // 16 never created
        {8, sizeof(OutlineBox), createoutlinebox, nullptr, nullptr, drawoutlinebox},  // 17 outline box
        {1, 52, fgnetcreate, fgnetdestroy, nullptr, fgnetdraw},              // 18 field-goal net
        {1, 1, chatcreate, chatdestroy, nullptr, chatdrawhook},              // 19 chat console
        {0, sizeof(StripData), STRIP_create, STRIP_destroy, nullptr, STRIP_draw},  // 20 scrolling strip
        {1, TRANSITION_DATASIZE, createtransition, killtransition, nullptr, drawtransition},  // 21 frame transition
        {1, 8, groundmarkcreate, groundmarkdestroy, nullptr, groundmarkdraw},  // 22 ground marks
    },
};

const ObjTypeTable* matchobjtypes = &matchtypetable;
