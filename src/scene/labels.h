// Floating labels: a short text hanging over a player (a receiver's button letter, a name, a
// number) that follows him on the screen. A label is an object of type 5 of the match's object
// table: either a small 4-bit image built from the small glyph sheet and drawn as a scaled sprite,
// or a text object drawn in the large sheet's font.
#pragma once
#include <cstdint>

struct ObjRecord;
struct FontSlot;
struct TexRect;

constexpr int OBJTYPE_FLOATLABEL = 5;
constexpr uint32_t LABEL_LAYER = 20;
constexpr int32_t LABEL_MAXWIDTH = 64;
constexpr int32_t LABEL_HEIGHT = 7;
constexpr int32_t LABEL_SPRITEDEPTH = 2045;
// The glyph sheets in the match's font archive: small for image labels, large for text labels.
constexpr int32_t LABEL_SMALLFONT = 15, LABEL_LARGEFONT = 16;

enum : uint8_t { LABELF_PALETTE = 0x1, LABELF_IMAGE = 0x2, LABELF_RAISED = 0x4 };

struct FloatLabel {
    uint16_t width, height;
    TexRect* texture;
    uint8_t flags;
    ObjRecord* attached;
    int32_t paletteid;
    ObjRecord* text;
    uint8_t halfwidth;
};

void labelcreate(ObjRecord* object, const void* argument);
void labeldestroy(ObjRecord* object);
int32_t labeldraw(ObjRecord* object, void* table);
// The sheets: small (image labels), large (text labels, by its text slot).
void initlabelpalette(const FontSlot* small, const FontSlot* large, int32_t textslot);
void setlabeltext(ObjRecord* label, const char* text, uint8_t flags);
// 16 colours (a1r5g5b5); entry 0 is made transparent.
void setlabelpalette(ObjRecord* label, const uint16_t* colours);
void setlabelglyphs(int32_t n);
void attachlabel(ObjRecord* label, ObjRecord* followed);
void copylabelimage(ObjRecord* label, ObjRecord* source);
// The layer routine.
void drawlabel(ObjRecord* object);

// The receiver letters of the glyph table.
char LABEL_glyphletter(int32_t i);
// The small sheet's glyph of a character: 0-25 letters, 26-35 digits, 36 '-', 37 any other; -1 for
// the blank and the apostrophe, which only move the pen by 2.
int32_t LABEL_glyphindex(char c);
// The width of a text in the small sheet, and the image width it gets (min(w + 2, 64) rounded up
// to 16).
int32_t LABEL_textwidth(const char* text);
int32_t LABEL_imagewidth(int32_t textwidth);
// Renders a text into a 4-bit image (two pixels a byte, the left one high) of width x 7; nothing is
// drawn past its right edge.
void LABEL_render(const char* text, uint8_t* image, int32_t width);
