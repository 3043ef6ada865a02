#include "render/pictures.h"

#include "engine/frameclock.h"
#include "engine/objects.h"

// PLACEHOLDER: no picture objects (their type routines, textures and change word) yet; nothing is
// marked.
void setobjectdirty(ObjRecord*) {}
// PLACEHOLDER: picture objects register no palettes yet.
int32_t getpicturepalette(const ObjRecord*) { return -1; }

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

// PLACEHOLDER: no virtual screen rule yet: 2D drawing is laid out on the display itself, unscaled.
int32_t virtualwidth() { return screenwidth(); }
int32_t virtualheight() { return screenheight(); }
bool isvirtualscreen() { return false; }
float virtualscaley() { return 1.0f; }
