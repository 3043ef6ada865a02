/*
 * Draws a short text that follows another object on the screen. setlabeltext prepares it in one of
 * two forms: a small 4-bit texture rendered here from the small font sheet, coloured by the
 * label's own 16-entry palette, or a text object drawn through a text slot. drawlabel projects the
 * followed object's position and places whichever form exists. initlabelpalette supplies the
 * sheets, the slot and the texture format, so it has to run before any text is set.
 */
#include "scene/labels.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/objects.h"
#include "engine/frameclock.h"
#include "engine/projection.h"
#include "render/imageobjects.h"
#include "render/ordertable.h"
#include "render/palettes.h"
#include "render/pixformat.h"
#include "render/textslots.h"
#include "render/viewmirror.h"
#include "render/views.h"
#include "render/vram.h"

namespace {

constexpr int32_t WORLDFIXED = 0x4CCCC;
constexpr int32_t NEARDEPTH = 0xA0000;
constexpr uint32_t SPRITEFLAGS = 0x1002;
constexpr int32_t SPRITESCALE = 512;

const FontSlot* smallsheet;
const FontSlot* largesheet;
int32_t textslotnumber = -1;
PixFormat labelformat;
char glyphtable[10] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'};
int32_t textoffset = -1, raisedoffset = -1;

FloatLabel* recordof(ObjRecord* object) {
    return object && object->type == OBJTYPE_FLOATLABEL && object->data ? static_cast<FloatLabel*>(object->data)
                                                                        : nullptr;
}

// The inverse of LABEL_glyphindex for 0 to 36; anything above becomes a question mark.
char glyphchar(int32_t glyph) {
    if (glyph < 26) return char('A' + glyph);
    if (glyph < 36) return char('0' + glyph - 26);
    return glyph == 36 ? '-' : '?';
}

// The sheet's glyph number (the text slots' numbering) of a label glyph.
int32_t sheetglyph(const FontSlot* sheet, int32_t glyph) {
    // 0 means the sheet has no such glyph, which then takes no width and draws nothing. 'A' is 18
    // on a sheet counted from 47 and 33 on one counted from 32; '-' (45) falls below the first
    // kind and gives 0.
    const int32_t first = (sheet->flags & FONTF_FROMSLASH) ? 47 : 32;
    const int32_t n = int32_t(glyphchar(glyph)) - first;
    return n >= 1 && n < FONT_GLYPHS ? n : 0;
}

int32_t glyphwidth(int32_t glyph) {
    if (!smallsheet) return 0;
    const int32_t n = sheetglyph(smallsheet, glyph);
    return n ? smallsheet->widths[n] : 0;
}

// Scales 5 and 24 lines of a 480-line screen, rounded to the nearest: at 1080 lines they become 11
// and 54. The results are kept until initlabelpalette resets them, so a change of screen height
// needs that call.
void offsets() {
    if (textoffset >= 0) return;
    const int32_t h = screenheight();
    textoffset = (5 * h + 240) / 480;
    raisedoffset = (24 * h + 240) / 480;
}

// Clearing both pointers lets this run again on the same label, and tells drawlabel that there is
// nothing to show.
void freeimage(FloatLabel* label) {
    if (label->texture) freetexture(label->texture);
    label->texture = nullptr;
    if (label->text) OBJ_destroyunlinked(label->text);
    label->text = nullptr;
}

}  // namespace

char LABEL_glyphletter(int32_t i) { return i >= 0 && i < 10 ? glyphtable[i] : 0; }

// -1 marks a gap of 2 pixels. Lower-case letters have no glyph of their own and fall through to
// 37, the question mark.
int32_t LABEL_glyphindex(char c) {
    if (c == ' ' || c == '\'') return -1;
    if (c >= '0' && c <= '9') return 26 + (c - '0');
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c == '-') return 36;
    return 37;
}

int32_t LABEL_textwidth(const char* text) {
    int32_t width = 0;
    for (const char* c = text; c && *c; c++) {
        const int32_t glyph = LABEL_glyphindex(*c);
        width += glyph < 0 ? 2 : glyphwidth(glyph);
    }
    return width;
}

// Rounds up to a multiple of 16 after the cap: below the cap, a text of 45 gives 47 and then 48,
// one of 47 gives 49 and then 64. The result is even, as two pixels share a byte.
int32_t LABEL_imagewidth(int32_t textwidth) {
    const int32_t w = std::min(textwidth + 2, LABEL_MAXWIDTH);
    return (w + 15) / 16 * 16;
}

// The caller's buffer must hold width / 2 x LABEL_HEIGHT bytes. It is cleared first, so without a
// sheet or text the image is wholly colour 0.
void LABEL_render(const char* text, uint8_t* image, int32_t width) {
    const int32_t rowbytes = width / 2;
    std::memset(image, 0, size_t(rowbytes) * LABEL_HEIGHT);
    if (!smallsheet || !text) return;
    int32_t pen = (width - LABEL_textwidth(text)) / 2 + 2;
    const int32_t baseline = 6;
    const int32_t h = smallsheet->height;
    for (const char* c = text; *c && pen < width; c++) {
        const int32_t glyph = LABEL_glyphindex(*c);
        if (glyph < 0) {
            pen += 2;
            continue;
        }
        const int32_t n = sheetglyph(smallsheet, glyph);
        const int32_t gw = n ? smallsheet->widths[n] : 0;
        for (int32_t row = 0; n && row < h; row++) {
            // Puts the glyph's last row on row 6 whatever the sheet's height: 7 rows fill 0 to 6,
            // while 9 rows start at -2 and lose their top two.
            const int32_t y = baseline - (h - 1) + row;
            if (y < 0 || y >= LABEL_HEIGHT) continue;
            for (int32_t x = 0; x < gw; x++) {
                const int32_t px = pen + x;
                // A text wider than the image is cut at its edge.
                if (px < 0 || px >= width) continue;
                // The glyphs stand side by side in one strip, with the left pixel of each pair in
                // the high half of the byte. Glyph 18 in cells of 8 with x = 3 is column 139, the
                // low half of byte 69.
                const uint32_t column = uint32_t(n - 1) * uint32_t(smallsheet->cellwidth) + uint32_t(x);
                const uint8_t byte = smallsheet->bitmap[uint32_t(row) * smallsheet->rowbytes + column / 2];
                const uint8_t value = (column & 1) ? byte & 15 : byte >> 4;
                if (!value) continue;
                uint8_t& out = image[y * rowbytes + px / 2];
                // Only this pixel's half of the byte changes; the other half may already hold part
                // of a neighbouring glyph.
                out = (px & 1) ? uint8_t((out & 0xF0) | value) : uint8_t((out & 0x0F) | value << 4);
            }
        }
        pen += gw;
    }
}

// The label owns the palette made here until labeldestroy releases it. A negative id means there
// is none, and the palette routines below then do nothing.
void labelcreate(ObjRecord* object, const void*) {
    FloatLabel* label = recordof(object);
    if (!label) return;
    *label = FloatLabel{0, 0, nullptr, 0, nullptr, PIX_createpalette(16), nullptr, 0};
}

void labeldestroy(ObjRecord* object) {
    FloatLabel* label = recordof(object);
    if (!label) return;
    // The texture was created with this palette's id in its format, so it goes before the palette
    // does.
    freeimage(label);
    if (label->paletteid >= 0) PIX_releasepalette(label->paletteid);
    label->paletteid = -1;
}

int32_t labeldraw(ObjRecord* object, void* table) {
    if (table) adddraw(static_cast<OrderTable*>(table), drawlabel, object, LABEL_LAYER);
    return 0;
}

// Keeps the sheet pointers without copying the sheets, so they must stay valid while labels are in
// use. The format starts from pixformat8, which has to be set up by then.
void initlabelpalette(const FontSlot* small, const FontSlot* large, int32_t textslot) {
    smallsheet = small;
    largesheet = large;
    textslotnumber = textslot;
    labelformat = pixformat8;
    labelformat.bits = 4;
    labelformat.flags = PIXF_INDEXED | PIXF_PASSINDEX;
    textoffset = raisedoffset = -1;
}

void setlabeltext(ObjRecord* object, const char* text, uint8_t flags) {
    FloatLabel* label = recordof(object);
    if (!label) return;
    // Flags only accumulate here: once LABELF_IMAGE has been given, later texts become textures
    // even when they pass 0.
    label->flags |= flags;
    freeimage(label);
    if (!text || !*text) return;
    if (label->flags & LABELF_IMAGE) {
        const int32_t width = LABEL_imagewidth(LABEL_textwidth(text));
        std::vector<uint8_t> image(size_t(width / 2) * LABEL_HEIGHT);
        LABEL_render(text, image.data(), width);
        // A copy, because labelformat is shared by all labels while the palette id is this label's
        // own.
        PixFormat format = labelformat;
        format.paletteid = label->paletteid;
        label->texture = createtexture(uint32_t(width), LABEL_HEIGHT, 0, &format);
        if (label->texture) uploadtexture(label->texture, image.data(), uint32_t(width / 2), &format);
        label->width = uint16_t(width);
        label->height = LABEL_HEIGHT;
        return;
    }
    if (textslotnumber < 0) return;
    ImageDecl decl{};
    decl.flags = IMAGEF_TEXT;
    decl.text = text;
    decl.fontslot = uint16_t(textslotnumber);
    label->text = OBJ_createunlinked(OBJTYPE_IMAGE, &decl);
    if (!label->text) return;
    // The label keeps this object to itself: drawlabel positions it and draws it directly.
    OBJ_deactivate(label->text);
    showobject(label->text);
    setobjectdirty(label->text);
    // Held in a byte, hence the limit: a text 600 wide would need 300 and gets 255, so it sits
    // right of centre.
    label->halfwidth = uint8_t(std::min(textwidth(textslotnumber, text) / 2, 255));
}

void setlabelpalette(ObjRecord* object, const uint16_t* colours) {
    FloatLabel* label = recordof(object);
    if (!label || !colours || label->paletteid < 0) return;
    uint16_t entries[16];
    std::memcpy(entries, colours, sizeof entries);
    entries[0] = 0;   // transparent
    const PaletteDesc desc{0x7C00, 0x03E0, 0x001F, 0x8000, 16, 16, entries};
    PIX_setpaletteentries(label->paletteid, 0, 16, &desc);
    label->flags |= LABELF_PALETTE;
}

void setlabelglyphs(int32_t n) {
    n = std::clamp(n, 0, 10);
    // The two runs never share a letter: n = 3 gives A B C, then N to T, since slot 3 takes 'K' +
    // 3.
    for (int32_t i = 0; i < 10; i++) glyphtable[i] = char(i < n ? 'A' + i : 'K' + i);
}

// Only the pointer is kept and drawlabel reads through it at each draw, so detach with null before
// the followed object goes away. A label with nothing attached is not drawn.
void attachlabel(ObjRecord* object, ObjRecord* followed) {
    if (FloatLabel* label = recordof(object)) label->attached = followed;
}

// Copies the 16 colours only; the label's own text and texture stay as they are.
void copylabelimage(ObjRecord* object, ObjRecord* source) {
    FloatLabel* label = recordof(object);
    const FloatLabel* from = recordof(source);
    if (!label || !from || label->paletteid < 0 || from->paletteid < 0) return;
    const PaletteDesc* desc = PIX_getpalette(from->paletteid);
    if (!desc || desc->count < 16) return;
    PaletteDesc copy = *desc;
    copy.count = 16;
    PIX_setpaletteentries(label->paletteid, 0, 16, &copy);
    label->flags |= LABELF_PALETTE;
}

void drawlabel(ObjRecord* object) {
    FloatLabel* label = recordof(object);
    ViewRec* view = currentview;
    if (!label || !view || !view->table || (!label->texture && !label->text) || !label->attached) return;
    offsets();
    int32_t point[3] = {int32_t((int64_t(label->attached->pos[0]) * WORLDFIXED) >> 16),
                        int32_t((int64_t(label->attached->pos[1]) * WORLDFIXED) >> 16), label->attached->pos[2] >> 16};
    if (viewmirrored(view)) {
        point[0] = -point[0];
        point[1] = -point[1];
    }
    ProjPoint p{};
    PROJ_points32(point, &p, 1);
    // Drops a point at a depth of 10 units or less (0xA0000 in 16.16), or one the projection does
    // not mark visible.
    if (p.depth <= NEARDEPTH || !(p.code & PROJ_VISIBLE)) return;
    int32_t x = p.sx >> 16, y = p.sy >> 16;
    if (label->texture) {
        x -= label->width;
        y += (label->flags & LABELF_RAISED) ? raisedoffset : 10;
        OrderTable* table = view->table;
        DrawCmd* command = alloccommand(table, 24);
        if (isrefusedcommand(command)) return;
        command->flags = SPRITEFLAGS;
        command->key = 0;
        uint8_t* at = reinterpret_cast<uint8_t*>(command) + sizeof(DrawCmd);
        const uint16_t handle = label->texture->page, spare = 0;
        const int32_t sx = x << 16, sy = y << 16, depth = p.depth;
        const int16_t u = int16_t(label->texture->x), v = int16_t(label->texture->y);
        const int32_t width = label->width - 1, height = label->height - 1, zero = 0, scale = SPRITESCALE;
        // fields and sizes run in parallel and set the payload's layout, 52 bytes in all, so an
        // entry added to one needs its partner at the same place in the other.
        const void* fields[] = {&handle, &spare, &sx, &sy, &u, &v, &depth, &width, &height, &zero, &zero, &zero, &zero, &scale, &scale};
        const uint8_t sizes[] = {2, 2, 4, 4, 2, 2, 4, 4, 4, 4, 4, 4, 4, 4, 4};
        for (size_t i = 0; i < sizeof sizes; i++) {
            std::memcpy(at, fields[i], sizes[i]);
            at += sizes[i];
        }
        // This value orders the command in the table; the projected depth travels separately
        // inside the payload.
        addcommand(table, command, (table->flags & OT_BUCKETS) ? LABEL_SPRITEDEPTH : 0);
        return;
    }
    label->text->pos[2] = p.depth;
    // Centres the text on the projected point by stepping back half its width.
    setobjectxy(label->text, int16_t(x - label->halfwidth), int16_t(y + textoffset));
    drawtextobject(label->text);
}
