// Picture objects: display objects of object type 0 that show a picture of the current font archive
// or a copy of another picture object.
#pragma once
#include <cstdint>

struct ObjRecord;

static constexpr int OBJTYPE_IMAGE = 0;

// Declaration flags.
static constexpr uint32_t IMAGEF_COPY = 0x20;   // a copy of `sourceobject`, sharing its textures

// The creation record of a picture object; fields the caller does not need are zero.
struct ImageDecl {
    uint32_t source;            // entry number in the current font archive
    uint16_t layer;
    uint16_t x;
    uint16_t y;
    uint32_t flags;             // IMAGEF_*
    ObjRecord* sourceobject;    // IMAGEF_COPY: the picture object to copy
};

// Marks the object's data as changed, so that its textures are made again before the next draw.
void setobjectdirty(ObjRecord* object);

// The registered palette of a picture object, -1 when it has none.
int32_t getpicturepalette(const ObjRecord* object);

// An unlinked picture object of entry `picture` of the current font archive (or, with IMAGEF_COPY,
// a copy of `source`) in `layer`, marked changed; null when it can't be made.
ObjRecord* makepictureobject(uint32_t picture, uint16_t layer, uint32_t flags, ObjRecord* source);

// The virtual screen 2D drawing is laid out on, and whether it is scaled to the display.
int32_t virtualwidth();
int32_t virtualheight();
bool isvirtualscreen();
float virtualscaley();
