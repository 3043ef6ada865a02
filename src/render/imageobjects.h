// Image objects: the display objects of object type 0. One shows a picture of the current picture
// archive (or of a data pointer), a string rendered in a text slot, a copy of another image object
// (sharing its textures), or an animation. It draws as textured quads, one per texture piece of at
// most 256 x 256.
//
// A picture record: u16 0 at byte 0 marks a record packed from byte 2 on (the byte-run stream gives
// the whole record again); width u16 at 4, height u16 at 6, bits per pixel u16 at 8 (4, 8 or 16),
// the pixels from 10 (width x height x bits / 8 bytes, the left pixel of a 4-bit pair in the high
// nibble), then the colour table (16 or 256 a1r5g5b5 entries; none for 16 bits).
#pragma once
#include <cstdint>

struct ObjRecord;
struct TexRect;
struct FlicAnim;

constexpr int OBJTYPE_IMAGE = 0;

// Image flags (kept in the object and given in its declaration).
enum : uint32_t {
    IMAGEF_UNPACK = 0x1,
    IMAGEF_MADE = 0x2,          // text and animation images
    IMAGEF_TEXT = 0x4,
    IMAGEF_COLOURS = 0x8,       // the colour table comes with the declaration
    IMAGEF_KEEPENTRY = 0x10,    // the archive entry stays loaded after the textures are made
    IMAGEF_COPY = 0x20,
    IMAGEF_NOUNPACK = 0x40,
    IMAGEF_KEEPTEXTURES = 0x80,
    IMAGEF_FLIC = 0x100,
    IMAGEF_FLICPAIR = 0x200,    // an animation in two archive entries
    IMAGEF_FILTER = 0x1000,     // draw commands carry flag bit 12
    IMAGEF_POINTER = 0x2000,    // the source is a data pointer
    IMAGEF_KEEPCOLOURS = 0x4000,
    IMAGEF_ALPHA = 0x8000,
    IMAGEF_FLIP = 0x10000,      // texture rows drawn bottom-up
    IMAGEF_PALETTE = 0x40000,   // a palette is registered for the object
    IMAGEF_ON16BIT = 0x80000,
    IMAGEF_SCALE = 0x100000,
    IMAGEF_WIDTH = 0x400000,
    IMAGEF_HEIGHT = 0x800000,
};

// The creation record; fields the caller does not need are zero.
struct ImageDecl {
    uint32_t source;            // archive entry number
    uint16_t layer;
    uint16_t x;
    uint16_t y;
    uint32_t flags;             // IMAGEF_*
    ObjRecord* sourceobject;    // IMAGEF_COPY: the image object to copy
    uint16_t** colours;         // IMAGEF_COLOURS
    const char* text;           // IMAGEF_TEXT: a string or a TextRef (TEXT_refptr)
    uint16_t fontslot;          // IMAGEF_TEXT
    uint32_t value;             // passed on to picture creation; not used
    uint32_t xscale, yscale;    // 16.16, IMAGEF_SCALE
    int16_t width, height;      // IMAGEF_WIDTH, IMAGEF_HEIGHT
    uint8_t alpha;              // IMAGEF_ALPHA
    // IMAGEF_POINTER: the record's bytes. A pointer does not fit the 32-bit source of a 64-bit
    // build, and its size lets the record be checked.
    const uint8_t* data;
    uint32_t datasize;
};

// One texture piece of an image.
struct TexPiece {
    TexRect* texture;
    uint16_t x, y;              // inside the image
    uint16_t width, height;
    TexPiece* next;
};

// The type data of an image object.
struct ImageObj {
    uint16_t* colours;          // a1r5g5b5 colour table
    TexPiece* pieces;
    uint16_t bits;              // 4, 8 or 16
    uint16_t width, height;     // of the whole image
    uint16_t layoutwidth, layoutheight;
    int16_t x, y;               // added to the object record's position
    uint16_t stride;            // pixels per row of the image's pixels
    uint8_t* picture;           // animation pixel buffer
    uint8_t* buffer2;           // second animation buffer
    FlicAnim* anim;             // animation record (its first byte the play flags)
    uintptr_t source;           // entry number or pointer
    uint32_t flags;             // IMAGEF_*
    int32_t copymarker;         // -1 on a copy; on a copied image the copy's handle
    uint16_t shown;
    uint16_t layer;
    uint16_t colourrow;
    uint16_t changed;           // set by setobjectdirty
    int32_t palette;            // registered palette, -1 for none
    char* text;                 // the text image's own copy of its string
    uint16_t fontslot;
    uint32_t xscale, yscale;    // 16.16
    int16_t widthoverride, heightoverride;
    uint8_t alpha;
};

// The picture archive that image objects made from archive entries read.
uint16_t openpicturearchive(int ignored, const char* name, uint32_t tablesize);
void closepicturearchive();
void setpicturearchive(uint16_t archive);
uint16_t getpicturearchive();

// Type 0 routines: create (argument an ImageDecl), destroy, draw (context the ordering table).
void createimageobject(ObjRecord* object, const void* declaration);
void destroyimageobject(ObjRecord* object);
int32_t drawimageobject(ObjRecord* object, void* table);
// Draws the image's pieces at once into the current view's table (a layer callback).
void drawtextobject(ObjRecord* object);
// The image's type data; null for another type or no data.
ImageObj* imagedata(ObjRecord* object);

// Cuts the image into textures of at most 256 x 256 (bands of 256 rows from the top, pieces left to
// right), registering a palette over the colour table for 4- and 8-bit images. The pixels' row
// pitch comes from the stride. 0 when a piece could not be made (the pieces made so far stay).
int makeimagetextures(ImageObj* image, const uint8_t* pixels, const uint16_t* colours);
// Frees the pieces (and their textures unless shared).
void freeimagepieces(ImageObj* image, bool textures);

void showobject(ObjRecord* object);
void hideobject(ObjRecord* object);
void setobjectxy(ObjRecord* object, int32_t x, int32_t y);
// x and y of the object, in a static pair.
const int32_t* getobjectxy(ObjRecord* object);
void setobjectpriority(ObjRecord* object, uint16_t layer);
uint16_t getobjectpriority(ObjRecord* object);
void settextcolour(ObjRecord* object, uint16_t row);
void setspritealpha(ObjRecord* object, uint32_t alpha);
void setobjectsizeoverride(ObjRecord* object, int32_t width, int32_t height);
void setobjectbyte(ObjRecord* object, uint8_t value);
void setimagelayout(ObjRecord* object, uint16_t width, uint16_t height, int16_t x, int16_t y, uint16_t layer,
                    uint16_t bits);
// Marks the object's data changed: a text image renders its kept text again at its next draw.
void setobjectdirty(ObjRecord* object);

// An unlinked image object of entry `picture` of the current picture archive (or, with
// IMAGEF_COPY, a copy of `source`) in `layer`; null when it can't be made.
ObjRecord* makepictureobject(uint32_t picture, uint16_t layer, uint32_t flags, ObjRecord* source);
