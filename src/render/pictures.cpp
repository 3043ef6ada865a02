#include "render/pictures.h"

#include "engine/objects.h"

// PLACEHOLDER: no picture objects (their type routines, textures and change word) yet; nothing is
// marked.
void setobjectdirty(ObjRecord*) {}

ObjRecord* makepictureobject(uint32_t picture, uint16_t layer, uint32_t flags, ObjRecord* source) {
    ImageDecl decl{};
    decl.source = picture;
    decl.layer = layer;
    decl.flags = flags;
    decl.sourceobject = source;
    ObjRecord* object = OBJ_createunlinked(OBJTYPE_IMAGE, &decl);
    if (object) setobjectdirty(object);
    return object;
}
