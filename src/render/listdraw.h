// The 2D list primitives: one primitive command of a draw-command list (boxes, fades, gradients,
// four-colour boxes, pictures) turned into a draw command and executed at once, and the 640x480
// virtual screen that 2D drawing is scaled from on other display sizes.
//
// Byte-coded lists store 16-bit values little-endian and colours as three bytes red, green, blue.
// A primitive's operands: colour c1 (unless command bit 6), c2 (unless bit 5), c3 and c4 (four-colour
// commands), four alphas (op 9), then the geometry: left, top, right, bottom (rectangle form; corners
// top-left, top-right, bottom-right, bottom-left) or with command bit 4 four points x, y.
#pragma once
#include <cstdint>

struct ObjRecord;
struct ObjList;
struct OrderTable;
struct DrawCmd;

// A rotation of every primitive of a list about a centre (4096 a turn).
struct ListRotation {
    int16_t centrex, centrey;
    int16_t angle;
};

// The drawing of one list (static, one at a time).
struct ListContext {
    int16_t originx, originy;      // the object record's position
    OrderTable* table;
    uint16_t layer;                // the graphic object's layer
    const ListRotation* rotation;  // null for none
    // Picture commands: the image object of a picture index (null for none), and whether pictures are
    // placed at their own position plus the command's.
    ObjRecord* (*picture)(void* user, uint32_t index);
    void* user;
    bool addposition;
};

// The four colour registers (red << 24 | green << 16 | blue << 8), shared by every list.
extern uint32_t listcolours[4];
// Reads register reg's colour at the cursor unless the command omits it (register 0: bit 6, register
// 1: bit 5); the cursor after it.
const uint8_t* GOBJ_readcolour(const uint8_t* cursor, uint8_t command, int reg);
int16_t GOBJ_readword(const uint8_t* cursor);

ListContext* beginlistdraw(ObjRecord* object, OrderTable* table, uint16_t layer);
void setlisttable(const ListRotation* rotation);
// Draws every image object of the list at once.
void drawobjecttexts(ObjList* list);
// Two words plus the list origin; the cursor after them.
const uint8_t* readlistxy(const uint8_t* cursor, int32_t* x, int32_t* y);
// The four vertices of a points-first command (types 9 to 16) from the geometry at the cursor, moved
// by (dx, dy) and the origin, scaled on a virtual screen, at depth 600.0; the cursor after them.
const uint8_t* readlistgeometry(DrawCmd* command, int32_t dx, int32_t dy, uint8_t commandbyte, const uint8_t* cursor);

// Each primitive: the cursor after its operands. offset packs the drawing offset (dy << 16 | dx).
using ListPrimitive = const uint8_t* (*)(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext* context);
const uint8_t* listbox(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext* context);
const uint8_t* listhalfbox(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext* context);
const uint8_t* listfadev(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext* context);
const uint8_t* listfadeh(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext* context);
const uint8_t* listfadehrev(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext* context);
const uint8_t* listfadevrev(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext* context);
const uint8_t* listgradv(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext* context);
const uint8_t* listgradh(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext* context);
const uint8_t* listquadboxa(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext* context);
const uint8_t* listquadbox(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext* context);
const uint8_t* listhalfquadbox(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext* context);
// A picture command (ops 14, 15): x, y, picture index, alpha (bit 6), width and height (bit 5).
const uint8_t* listtext(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext* context);

// The virtual screen of the display's size (setvirtualscreenfor) or the current display's.
void setvirtualscreen();
void setvirtualscreenfor(int width, int height);
bool isvirtualscreen();
int32_t virtualscalex();
int32_t virtualscaley();
int virtualwidth();
int virtualheight();
