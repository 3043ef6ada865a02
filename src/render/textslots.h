// The eight text slots: bitmap fonts of the font archive that screen text is measured and rendered
// with, and the number-to-text routines the menus use.
//
// A font entry (little-endian): five s16 header values at 2 (glyphs per bitmap row, proportional
// flag, glyph height, cell width, unused), 96 s16 glyph widths at 12, the u32 bitmap offset at 212
// (counted from 224), a 256-entry colour table of 15-bit colours (red low) at 224, and the glyph
// bitmap: one strip of cells, 4 bits per pixel, the left pixel in the high nibble; glyph n >= 1 at
// column (n - 1) x cell width, glyph 0 blank.
#pragma once
#include <cstdint>

constexpr int TEXTSLOTS = 8;
constexpr uint32_t FONTENTRY_HEADER = 224;
constexpr uint32_t FONTENTRY_MINSIZE = FONTENTRY_HEADER + 512;  // header and colour table
constexpr int FONT_GLYPHS = 96;

// Slot flags.
enum : uint16_t {
    FONTF_USED = 0x1,
    FONTF_KERNLATE = 0x4,   // kerning variants: no "- 1" for late glyphs (indices above 58)
    FONTF_FILLING = 0x8,    // alone: being filled; with FONTF_USED: every non-zero pixel is ink
    FONTF_KERNLATER = 0x10, // indices above 67
    FONTF_FROMSLASH = 0x20, // the first glyph is '/' (code 47), not the space
};

struct FontSlot {
    uint16_t flags;
    int16_t perrow;         // glyphs per bitmap row
    int16_t proportional;   // 1 = per-glyph advance
    int16_t height;         // glyph height in pixels
    int16_t cellwidth;
    int16_t spare;
    int16_t widths[FONT_GLYPHS];
    const uint8_t* bitmap;
    uint16_t colours[256];  // a1r5g5b5, built once when the slot is filled
    uint16_t entry;
};

// Opens the font archive and marks the slots free.
void inittext(const char* name, uint32_t tablesize);
// Frees every slot and closes the archive.
void killtext();
// The first free slot filled from the font entry; -1 (nothing filled) when all eight are taken, no
// archive is open or the entry is no sound font (with a debug message).
int32_t alloctextslot(int32_t entry);
void freetextslot(int32_t slot);
void freetextslots();
// ORs flags into the slot's flag word; a slot outside 0..7 is refused with a message.
void settextslotflags(int32_t slot, uint32_t flags);
// The slot's font entry (-1 when free) and flag word.
int32_t textslotentry(int32_t slot);
uint32_t textslotflags(int32_t slot);
// The slot in use, null when free or outside 0..7.
const FontSlot* textslot(int32_t slot);

// Measures: 0 for a free slot. textwidth is the widest line (lines end at a line feed).
int32_t textwidth(int32_t slot, const char* text);
int32_t textheight(int32_t slot, const char* text);
int32_t glyphheight(int32_t slot);
// Renders one line into a 4-bit bitmap of width textwidth rounded up to 8 and height textheight,
// pen starting at *startx (0 for null; the end pen is written back). With flags bit 2 a new block of
// (w + 8) x h / 2 bytes is allocated, else buffer is used; its first w x h / 2 bytes are cleared and
// nothing is written past them. Returns the bitmap; null for a free slot or no buffer.
uint8_t* rendertextbitmap(int32_t slot, int32_t* startx, const char* text, uint32_t flags, uint8_t* buffer);
constexpr uint32_t RENDERTEXT_ALLOCATE = 0x4;

// The decimal text of value, one ',' before the last six digits of numbers of seven digits or more
// ("1,234567"); returns the end of the text (its terminator). out needs 14 bytes.
char* inttotext(int32_t value, char* out);
// One leading '-', then digits (unchecked) weighted from the last one back, in 32-bit arithmetic.
int32_t texttoint(const char* text);

// Text scale mode: 1 exactly when the display is 800 pixels wide. Returns the mode.
int settextscale(int width);
int gettextscale();
