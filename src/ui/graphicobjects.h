// Graphic objects (object type 1): menus, panels, buttons and overlays made from an image of the
// sprite image library. An image is a byte-coded draw-command list plus a table of hot items.
// Creating an object walks its list once and makes a child item for every sub-image with a child
// id, so the object is a tree reached by one-byte ids and switched by state. Each frame the list is
// interpreted again: primitives go straight to the 2D list primitives, texts become text display
// objects (made on the first draw, kept in the object's own object list).
//
// Every list comes from a file: each command's whole length is checked against the list's end
// before an operand is read, sub-image nesting stops at GOBJ_MAXDEPTH, one walk opens at most
// GOBJ_MAXLISTS lists, and text and picture indices
// outside their tables draw nothing.
#pragma once
#include "ui/gobjrecords.h"

#include <cstdint>

struct ObjRecord;
struct OrderTable;

constexpr int OBJTYPE_GOBJ = 1;
constexpr int GOBJ_MAXDEPTH = 16;
constexpr uint32_t GOBJ_MAXLISTS = 4096;
constexpr uint16_t GOBJ_NOIMAGE = 0xFFFF;

// The create argument of object type 1.
struct GObjDecl {
    uint16_t image;
    const TextList* owntexts;
    const PictureTable* pictures;
    uint32_t unused;
    uint16_t layer;
};

// What a build counted.
struct GObjCounts {
    uint32_t total, boxes, fades, primitives, pictures, alphapictures, texts;
};

// Object type 1 routines.
void GOBJ_create(ObjRecord* object, const void* declaration);
void GOBJ_destroy(ObjRecord* object);
int32_t GOBJ_draw(ObjRecord* object, void* table);
// The graphic object data of a type 1 object; null for another.
GObj* GOBJ_data(ObjRecord* object);

// Tree.
GObjItem* GOBJ_findchild(GObjItem* object, uint32_t id);
GObjItem* GOBJ_nthchild(GObjItem* object, int32_t n);
GObj* GOBJ_root(GObjItem* object);
bool GOBJ_isshown(const GObjItem* object);
uint32_t GOBJ_depth(const GObjItem* object);
bool GOBJ_notgreyed(const GObjItem* object);
using GObjWalkFn = int32_t (*)(GObjItem* object, void* user);
int32_t GOBJ_walk(GObjItem* object, GObjWalkFn fn, void* user);
void GOBJ_setvisible(GObjItem* object, uint32_t id, bool on);
GObjItem* GOBJ_setchildstate(GObjItem* object, uint32_t id, uint32_t n, bool destroy);
void GOBJ_setflags(GObjItem* object, uint8_t bits);
GObjItem* GOBJ_selectstate(GObjItem* object, uint32_t n, bool destroy);
GObjItem* GOBJ_setstate(GObjItem* object, uint32_t n);
uint32_t GOBJ_extent(const GObjItem* object);
void GOBJ_setabsolute(GObjItem* object, uint32_t packed);
void GOBJ_setposition(GObjItem* object, int32_t x, int32_t y);
void GOBJ_setfonts(uint16_t f0, uint16_t f1, uint16_t f2, uint16_t f3);
// The text slot the first text command of an image names (the first font when it has none).
uint16_t GOBJ_textfont(uint16_t image);
// Points an item at the list of its image id again (null and an empty list when the id names none).
void GOBJ_pointatimage(GObjItem* item);

// Lists. GOBJ_commandlength gives the next command, or null when the command does not end by `end`;
// it loads the colour registers of primitives as it passes.
const uint8_t* GOBJ_commandlength(const uint8_t* cursor, uint8_t command, const uint8_t* end);
void GOBJ_writeword(uint8_t* cursor, int16_t value);
struct GObjImageRef {
    uint16_t reference;  // 0xFFFF: none
    uint8_t childid;
    int16_t x, y;
    uint8_t state;       // 255 when the command has none
};
const uint8_t* GOBJ_readimageref(const uint8_t* cursor, uint8_t command, GObjImageRef* ref);
// The image id of a sub-image reference (0xFFFF stays none).
uint16_t GOBJ_referenceid(uint16_t reference);
// The first command at or after / after the command at `position` whose opcode bit is in the mask;
// null when none. Text commands never match.
const uint8_t* GOBJ_skipto(const uint8_t* position, const uint8_t* end, uint32_t mask);
const uint8_t* GOBJ_nextcommand(const uint8_t* position, const uint8_t* end, uint32_t mask);
bool GOBJ_hasowndrawlist(void* object);
void GOBJ_owndrawlist(void* object);
void GOBJ_setcolour(void* object, uint32_t colour);
// Moves an edge of every rectangle primitive (ops 0-9) by `amount` when flag 4 is set: the right edge
// to left + amount, or with flag 1 the left edge to right - amount; negative results become 0.
void GOBJ_shiftcommands(void* object, int32_t amount, uint32_t flags);
void GOBJ_setimagegrey(void* ignored, uint32_t picture, bool grey);
void GOBJ_build(GObjItem* item, const uint8_t* list, const uint8_t* end, GObjCounts* counts, int depth);
void GOBJ_acquireimages(const uint8_t* list, const uint8_t* end, bool acquire, int depth);
void GOBJ_drawcommands(GObjItem* object, int32_t dx, int32_t dy, int depth);
// The clip rectangle (virtual-screen pixels; width or height 0 = none) graphic objects draw in.
void GOBJ_setclip(int32_t x, int32_t y, int32_t width, int32_t height);

// Hot items and bindings.
uint16_t GOBJ_hotcount(uint16_t image);
const HotItem* GOBJ_hotitems(uint16_t image);
void GOBJ_makebinding(GObjItem* object);
void GOBJ_clearrecord(EventBinding* binding);
void GOBJ_bindindex(GObjItem* object, int32_t index, const EventBinding* binding);
void GOBJ_bind(GObjItem* object, uint16_t hotid, const EventBinding* binding);
uint32_t GOBJ_hotposition(GObjItem* object, uint32_t key);

// Text slots.
const char* GOBJ_textentry(GObj* object, uint32_t n);
void GOBJ_freeslot(GObj* object, uint32_t n);
void GOBJ_freeslot2(GObj* object, uint32_t n);
void GOBJ_freeslotinall(uint32_t n);
void GOBJ_setslotflags(GObj* object, uint32_t n, uint8_t colour);
uint32_t GOBJ_slotpos(GObj* object, uint32_t n, int32_t* out);
void GOBJ_destroychildren(GObjItem* object);
void GOBJ_destroyall(GObj* object);
// Gives a registered object new shared-text slot tables for the list (none for null) and destroys
// its texts so that they are made again.
void GOBJ_setsharedtexts(ObjRecord* object, const TextList* list);
