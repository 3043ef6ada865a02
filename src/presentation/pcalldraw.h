// What the play-calling screen puts on the picture: one graphic object of the match image set
// whose children are its eight panels, the formation previews' jersey tags and the two mouse
// highlight bars, and the three play diagrams of each side as pictures of that object. The screen's
// state says what is shown; the object only follows it, so nothing here changes the match. Made
// and moved headless as windowed.
//
// A child's own texts are the object's text slots from its child id on (a child's id is added to
// the slot numbers of the texts it draws), so the children's ids are spaced by their text counts.
#pragma once
#include <cstdint>

struct ObjList;
struct ObjRecord;

// The screen's image in the match image set ("holding.dat" 74).
enum : uint16_t { PCALLPIC_SCREEN = 560 };
// The children of the builder's screen image: each panel's id (its first own-text slot less one),
// the first of the 22 jersey tags (defence 0-10, offence 11-21) and of the two highlight bars.
enum : uint8_t {
    PCALLCHILD_DEFFORM = 1,    // own texts 1-6
    PCALLCHILD_DEFPLAY = 7,    // 1-11
    PCALLCHILD_OFFFORM = 18,   // 1-6
    PCALLCHILD_OFFPLAY = 24,   // 1-11
    PCALLCHILD_SCORE = 35,     // 1-11
    PCALLCHILD_TAG = 46,       // 1 each
    PCALLCHILD_DEFREADY = 70,  // no own texts from here on
    PCALLCHILD_OFFREADY = 71,
    PCALLCHILD_FLIP = 72,
    PCALLCHILD_HIGHLIGHT = 73,
};
// The screen's declaration, "holding.dat" entry 80: the mark 163 (u16), then for each panel in the
// screen's panel order its child id (u16) and the x its picture rests at (i16), then the first
// jersey tag's and the first highlight bar's child ids and the screen's image id (u16 each); 656
// bytes. Entry 82: the diagram pictures' 16 colours (a1r5g5b5, u16 each).
enum : uint32_t {
    PCALLDECL_ENTRY = 80,
    PCALLDECL_BYTES = 656,
    PCALLDECL_MARK = 163,
    PCALLCOLOURS_ENTRY = 82,
    PCALLCOLOURS_BYTES = 32,
};
// The own-text slots of the screen object: every child id plus its texts stays below this.
enum : uint32_t { PCALLDRAW_SLOTS = 256, PCALLDRAW_PANELTEXTS = 11 };
struct PcallDecl {
    uint8_t child[8];
    int16_t restx[8];
    uint8_t tag, highlight;
    uint16_t image;
    uint16_t colours[16];
};
// Reads the two entries; false (out untouched) when either is short, the mark is wrong, the image id
// is not the first of its four, a rest x lies off the 640-pixel screen, or a child's texts or the
// tags and bars would reach past the object's text slots.
bool PCALLDRAW_readdecl(const uint8_t* decl, uint32_t declsize, const uint8_t* colours, uint32_t coloursize,
                        PcallDecl* out);
// The declaration the screen draws from; null while none was read.
void PCALLDRAW_usedecl(const PcallDecl* decl);
const PcallDecl* PCALLDRAW_decl();

// The top of each side's panels (defence, offence), below the score bug.
constexpr int32_t PCALLDRAW_TOP[2] = {66, 250};

// What a panel shows of a 96 x 128 diagram: the band its formations are drawn in (every play's
// players stand between rows 20 and 84 at either scale), shown twice its size.
enum : uint32_t { PCALLDRAW_CROPX = 8, PCALLDRAW_CROPY = 20, PCALLDRAW_CROPW = 80, PCALLDRAW_CROPH = 64 };
// A diagram's band as a picture record: the 10-byte header, 80 x 64 pixels of 4 bits, 16 colours.
enum : uint32_t { PCALLDRAW_RECORDBYTES = 10 + PCALLDRAW_CROPW / 2 * PCALLDRAW_CROPH + 32 };
// Writes the picture record of a side's diagram pixels (PCALL_DIAGPIXELS bytes) with 16 colours
// into `record`.
void PCALLDRAW_record(const uint8_t* pixels, const uint16_t* colours, uint8_t* record);

// Makes the screen's object in the list (nothing without a list or a declaration).
void PCALLDRAW_open(ObjList* list);
// Follows the screen: panel places, which panels show, texts, diagrams, tags and the highlight.
void PCALLDRAW_update();
// Destroys the object and the diagram pictures.
void PCALLDRAW_close();
bool PCALLDRAW_isopen();

// Tests: the screen's object; whether a panel (0..7 in the screen's panel order) or a side's tag
// (0..10) shows; a side's diagram picture (0..2), null when none.
ObjRecord* PCALLDRAW_object();
bool PCALLDRAW_panelshown(int panel);
bool PCALLDRAW_tagshown(int side, int k);
ObjRecord* PCALLDRAW_diagram(int side, int place);
// The own text n (from 1) a panel shows; null when none.
const char* PCALLDRAW_text(int panel, uint32_t n);
