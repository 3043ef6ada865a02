/*
 * Decodes the operand bytes of one 2D primitive, fills a draw command and passes it to drawcommand
 * before returning the cursor for the next one. The box, fade and gradient handlers differ only in
 * command type, colour count and slot table; primitive does the rest through readcolours,
 * readlistgeometry and putcolour. The work runs on file-level state: beginlistdraw resets the
 * context first, setlisttable comes after it because the reset drops the rotation, and the scale
 * factors hold until setvirtualscreenfor runs again. Colour registers outlive a primitive, so an
 * omitted colour takes the value read last.
 */
#include "render/listdraw.h"

#include "engine/fixmatrix.h"
#include "engine/frameclock.h"
#include "engine/objects.h"
#include "render/imageobjects.h"
#include "render/ordertable.h"

#include <cstring>

uint32_t listcolours[4];

static ListContext context;
static bool scaled;
// 16.16 factors from virtual to real pixels; 0x10000 is 1.0.
static int32_t scalex = 0x10000, scaley = 0x10000;
static int screenw = 640, screenh = 480;

static constexpr int32_t LISTDEPTH = 600 << 16;

// Only registers 0 and 1 can be omitted; registers 2 and 3 consume three bytes whatever the
// command bits say. Bytes 0x12, 0x34, 0x56 give 0x12345600.
const uint8_t* GOBJ_readcolour(const uint8_t* cursor, uint8_t command, int reg) {
    if ((reg == 0 && (command & 0x40)) || (reg == 1 && (command & 0x20))) return cursor;
    listcolours[reg] = uint32_t(cursor[0]) << 24 | uint32_t(cursor[1]) << 16 | uint32_t(cursor[2]) << 8;
    return cursor + 3;
}

// Built from single bytes because operands can start at odd addresses. Bytes 0xFE, 0xFF make
// 0xFFFE, which is returned as -2.
int16_t GOBJ_readword(const uint8_t* cursor) { return int16_t(uint16_t(cursor[0] | cursor[1] << 8)); }

ListContext* beginlistdraw(ObjRecord* object, OrderTable* table, uint16_t layer) {
    // Also clears the picture callback and the rotation, so both must be set after this call.
    context = ListContext{};
    if (object) context.originx = int16_t(object->pos[0]), context.originy = int16_t(object->pos[1]);
    context.table = table;
    context.layer = layer;
    return &context;
}

// Keeps the pointer, not a copy: the rotation must stay alive while the list's primitives are
// drawn.
void setlisttable(const ListRotation* rotation) { context.rotation = rotation; }

void drawobjecttexts(ObjList* list) {
    for (ObjRecord* object = list ? list->first : nullptr; object; object = object->next)
        if (object->type == OBJTYPE_IMAGE) drawtextobject(object);
}

// The result is in unscaled list units and leaves out the drawing offset, unlike the vertices of
// readlistgeometry.
const uint8_t* readlistxy(const uint8_t* cursor, int32_t* x, int32_t* y) {
    *x = GOBJ_readword(cursor) + context.originx;
    *y = GOBJ_readword(cursor + 2) + context.originy;
    return cursor + 4;
}

// Whole pixels to 16.16. The scaled path needs no shift because the factor already carries 16
// fraction bits: 100 at 0x20000 gives 100 * 131072 = 200 << 16.
static int32_t screenx(int32_t value) { return scaled ? int32_t(int64_t(value) * scalex) : int32_t(uint32_t(value) << 16); }
static int32_t screeny(int32_t value) { return scaled ? int32_t(int64_t(value) * scaley) : int32_t(uint32_t(value) << 16); }

static uint8_t* payload(DrawCmd* command) { return reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd); }

// Turns the quad about the rotation's centre on the engine's matrix stack.
static void rotatelistquad(int32_t points[4][3], const ListRotation* rotation) {
    // The centre takes the same origin and scale as the vertices, since they are subtracted from
    // each other in 16.16 screen units.
    int32_t centre[3] = {screenx(rotation->centrex + context.originx), screeny(rotation->centrey + context.originy), 0};
    // A fresh identity keeps the caller's current matrix out of the turn, and popmatrix brings
    // that matrix back.
    pushidentity();
    rotatematrixz(rotation->angle);
    for (int i = 0; i < 4; i++) {
        // The matrix turns about zero, so each point is made relative to the centre and moved back
        // afterwards.
        int32_t in[3] = {points[i][0] - centre[0], points[i][1] - centre[1], 0}, out[3];
        rotatepoint(in, out);
        points[i][0] = out[0] + centre[0];
        points[i][1] = out[1] + centre[1];
    }
    popmatrix();
}

const uint8_t* readlistgeometry(DrawCmd* command, int32_t dx, int32_t dy, uint8_t commandbyte, const uint8_t* cursor) {
    int32_t points[4][3];
    int32_t ox = context.originx + dx, oy = context.originy + dy;
    if (commandbyte & 0x10) {
        for (int i = 0; i < 4; i++) {
            points[i][0] = screenx(ox + GOBJ_readword(cursor + 4 * i));
            points[i][1] = screeny(oy + GOBJ_readword(cursor + 4 * i + 2));
        }
        cursor += 16;
    } else {
        // The second pair is an absolute corner, not a width and height, so both pairs get the
        // same offset and scale.
        int32_t left = screenx(ox + GOBJ_readword(cursor)), top = screeny(oy + GOBJ_readword(cursor + 2));
        int32_t right = screenx(ox + GOBJ_readword(cursor + 4)), bottom = screeny(oy + GOBJ_readword(cursor + 6));
        const int32_t corners[4][2] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        for (int i = 0; i < 4; i++) points[i][0] = corners[i][0], points[i][1] = corners[i][1];
        cursor += 8;
    }
    for (auto& point : points) point[2] = LISTDEPTH;
    if (context.rotation) rotatelistquad(points, context.rotation);
    // Four points of three 32-bit values take 48 bytes, which is why primitive puts the colours at
    // payload offset 48.
    std::memcpy(payload(command), points, sizeof points);
    return cursor;
}

// A colour register as the command's R, G, B, A bytes.
static void putcolour(uint8_t* at, uint32_t reg, uint8_t alpha, bool half) {
    uint8_t rgb[3] = {uint8_t(reg >> 24), uint8_t(reg >> 16), uint8_t(reg >> 8)};
    // Halving drops the low bit: 255 becomes 127. The alpha is not halved.
    for (int k = 0; k < 3; k++) at[k] = half ? uint8_t(rgb[k] >> 1) : rgb[k];
    at[3] = alpha;
}

// The colour operands of a primitive with `count` colours (and four alphas).
static const uint8_t* readcolours(const uint8_t* cursor, uint8_t command, int count) {
    for (int reg = 0; reg < count; reg++) cursor = GOBJ_readcolour(cursor, command, reg);
    return cursor;
}

struct ColourSet {
    int reg;
    uint8_t alpha;
};

// One primitive: its colours read, its geometry, its colour slots (registers and alphas in the order
// the type takes them), executed at once.
static const uint8_t* primitive(uint8_t command, const uint8_t* cursor, uint32_t offset, uint32_t type, int colours,
                                const ColourSet* slots, int slotcount, bool half, const uint8_t* alphas = nullptr) {
    cursor = readcolours(cursor, command, colours);
    uint8_t fouralphas[4] = {255, 255, 255, 255};
    // A non-null alphas table both says that four alpha bytes follow the colours and maps each
    // colour slot to one of them.
    if (alphas) {
        std::memcpy(fouralphas, cursor, 4);
        cursor += 4;
    }
    DrawCmd* draw = alloccommand(context.table, type);
    // Both halves are signed: offset 0xFFFE0003 means dx 3 and dy -2.
    int32_t dx = int16_t(offset & 0xFFFF), dy = int16_t(offset >> 16);
    // The geometry is read before the refusal test so that the cursor passes all operands even
    // when nothing is drawn; otherwise the list would lose step.
    cursor = readlistgeometry(draw, dx, dy, command, cursor);
    if (isrefusedcommand(draw)) return cursor;
    uint8_t* at = payload(draw) + 48;
    for (int i = 0; i < slotcount; i++) {
        uint8_t alpha = alphas ? fouralphas[alphas[i]] : slots[i].alpha;
        putcolour(at + 4 * i, listcolours[slots[i].reg], alpha, half);
    }
    draw->flags = 0;
    draw->key = 0;
    drawcommand(draw);
    return cursor;
}

const uint8_t* listbox(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext*) {
    static const ColourSet slots[1] = {{0, 255}};
    return primitive(command, cursor, offset, 9, 1, slots, 1, false);
}

const uint8_t* listhalfbox(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext*) {
    // Half alpha goes with halved colour bytes: a red of 200 is stored as 100 with alpha 128.
    static const ColourSet slots[1] = {{0, 128}};
    return primitive(command, cursor, offset, 13, 1, slots, 1, true);
}

const uint8_t* listfadev(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext*) {
    // The first colour is opaque and the second has alpha 0, so the box fades out toward the
    // second slot.
    static const ColourSet slots[2] = {{0, 255}, {1, 0}};
    return primitive(command, cursor, offset, 15, 2, slots, 2, false);
}

const uint8_t* listfadeh(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext*) {
    static const ColourSet slots[2] = {{0, 255}, {1, 0}};
    return primitive(command, cursor, offset, 16, 2, slots, 2, false);
}

const uint8_t* listfadehrev(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext*) {
    // Same type as listfadeh with the slots exchanged, so the transparent end comes first. The
    // registers are still read in their usual order.
    static const ColourSet slots[2] = {{1, 0}, {0, 255}};
    return primitive(command, cursor, offset, 16, 2, slots, 2, false);
}

const uint8_t* listfadevrev(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext*) {
    static const ColourSet slots[2] = {{1, 0}, {0, 255}};
    return primitive(command, cursor, offset, 15, 2, slots, 2, false);
}

const uint8_t* listgradv(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext*) {
    static const ColourSet slots[2] = {{0, 255}, {1, 255}};
    return primitive(command, cursor, offset, 11, 2, slots, 2, false);
}

const uint8_t* listgradh(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext*) {
    static const ColourSet slots[2] = {{0, 255}, {1, 255}};
    return primitive(command, cursor, offset, 12, 2, slots, 2, false);
}

// Type 10 takes its colours for P0, P1, P3, P2. In the rectangle form colours 1 to 4 go to top-left,
// top-right, bottom-left, bottom-right; in the four-point form colour k to point k.
const uint8_t* listquadboxa(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext*) {
    // The alphas in these two tables are not used, because primitive takes them from the operand
    // bytes through the alpha maps below.
    static const ColourSet rectangle[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    static const ColourSet points[4] = {{0, 0}, {1, 0}, {3, 0}, {2, 0}};
    static const uint8_t rectanglealphas[4] = {0, 1, 2, 3}, pointalphas[4] = {0, 1, 3, 2};
    bool four = (command & 0x10) != 0;
    return primitive(command, cursor, offset, 10, 4, four ? points : rectangle, 4, false,
                     four ? pointalphas : rectanglealphas);
}

// Colours 1 to 4 on top-left, top-right, bottom-right, bottom-left (or points 1 to 4).
const uint8_t* listquadbox(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext*) {
    // Register 3 goes before register 2 because type 10 wants its third colour for P3.
    static const ColourSet slots[4] = {{0, 255}, {1, 255}, {3, 255}, {2, 255}};
    return primitive(command, cursor, offset, 10, 4, slots, 4, false);
}

const uint8_t* listhalfquadbox(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext*) {
    // Type 14 gets the registers in plain order, without the exchange made for type 10.
    static const ColourSet slots[4] = {{0, 128}, {1, 128}, {2, 128}, {3, 128}};
    return primitive(command, cursor, offset, 14, 4, slots, 4, true);
}

const uint8_t* listtext(uint8_t command, const uint8_t* cursor, uint32_t offset, ListContext*) {
    int32_t x = GOBJ_readword(cursor) + context.originx + int16_t(offset & 0xFFFF);
    int32_t y = GOBJ_readword(cursor + 2) + context.originy + int16_t(offset >> 16);
    uint32_t index = cursor[4];
    cursor += 5;
    // -1 stands for no alpha byte, since 0 is a valid alpha.
    int alpha = -1;
    if (command & 0x40) alpha = *cursor++;
    int32_t width = 0, height = 0;
    bool size = (command & 0x20) != 0;
    if (size) {
        width = GOBJ_readword(cursor);
        height = GOBJ_readword(cursor + 2);
        cursor += 4;
    }
    // The lookup comes after all operands are consumed, so a picture that is missing is skipped
    // without disturbing the cursor.
    ObjRecord* picture = context.picture ? context.picture(context.user, index) : nullptr;
    ImageObj* image = imagedata(picture);
    if (!image) return cursor;
    // Positions here are whole pixels, hence the shift back: 100 at factor 0x18000 gives 150.
    if (scaled) x = int32_t(int64_t(x) * scalex >> 16), y = int32_t(int64_t(y) * scaley >> 16);
    // Drawn in the list's place, then put back as it was.
    ImageObj saved = *image;
    image->layer = context.layer;
    image->x = int16_t(x + (context.addposition ? saved.x : 0));
    image->y = int16_t(y + (context.addposition ? saved.y : 0));
    if (alpha >= 0) setspritealpha(picture, uint32_t(alpha));
    if (size) setobjectsizeoverride(picture, width, height);
    if (scaled) {
        image->xscale = uint32_t(int64_t(image->xscale) * scalex >> 16);
        image->yscale = uint32_t(int64_t(image->yscale) * scaley >> 16);
    }
    drawtextobject(picture);
    image->x = saved.x, image->y = saved.y;
    image->layer = saved.layer;
    image->xscale = saved.xscale, image->yscale = saved.yscale;
    image->widthoverride = saved.widthoverride, image->heightoverride = saved.heightoverride;
    // Only these three flag bits are put back; other flag changes made while drawing remain.
    image->flags = (image->flags & ~(IMAGEF_WIDTH | IMAGEF_HEIGHT | IMAGEF_ALPHA)) |
                   (saved.flags & (IMAGEF_WIDTH | IMAGEF_HEIGHT | IMAGEF_ALPHA));
    image->alpha = saved.alpha;
    return cursor;
}

void setvirtualscreenfor(int width, int height) {
    screenw = width;
    screenh = height;
    // 640x480 and 800x600 are drawn one to one, so list coordinates are real pixels there.
    scaled = !((width == 640 && height == 480) || (width == 800 && height == 600));
    // Width 1024 gives 1024 * 65536 / 640 = 104857, about 1.6. Each axis has its own factor, so
    // other aspect ratios stretch.
    scalex = scaled ? int32_t(int64_t(width) * 65536 / 640) : 0x10000;
    scaley = scaled ? int32_t(int64_t(height) * 65536 / 480) : 0x10000;
}

void setvirtualscreen() { setvirtualscreenfor(screenwidth(), screenheight()); }
bool isvirtualscreen() { return scaled; }
int32_t virtualscalex() { return scalex; }
int32_t virtualscaley() { return scaley; }
int virtualwidth() { return scaled ? 640 : screenw; }
int virtualheight() { return scaled ? 480 : screenh; }
