// What the play-calling screen puts on the picture: its eight panels as graphic objects of the
// match image set, the formation preview's jersey tags, the three play diagrams of each side as
// pictures, and the mouse highlight. The screen's state says what is shown; these objects only
// follow it, so nothing here changes the match. Made and moved headless as windowed.
#pragma once
#include <cstdint>

struct ObjList;
struct ObjRecord;

// Image ids of the match image set ("holding.dat" 74): each side's formation panel, play panel and
// "ready" indicator, the flip indicator, the scoreboard strip, a jersey tag and the highlight bar.
enum : uint16_t {
    PCALLPIC_DEFFORM = 560,
    PCALLPIC_OFFFORM = 564,
    PCALLPIC_DEFPLAY = 568,
    PCALLPIC_OFFPLAY = 572,
    PCALLPIC_DEFREADY = 576,
    PCALLPIC_OFFREADY = 580,
    PCALLPIC_FLIP = 584,
    PCALLPIC_SCORE = 588,
    PCALLPIC_TAG = 592,
    PCALLPIC_HIGHLIGHT = 596,
};
// The screen's declaration, "holding.dat" entry 80: the mark 163 (u16), then for each panel in the
// screen's panel order its image id (u16) and the x its picture rests at (i16), then the jersey
// tag's and the highlight bar's image ids; 656 bytes. Entry 82: the diagram pictures' 16 colours
// (a1r5g5b5, u16 each).
enum : uint32_t {
    PCALLDECL_ENTRY = 80,
    PCALLDECL_BYTES = 656,
    PCALLDECL_MARK = 163,
    PCALLCOLOURS_ENTRY = 82,
    PCALLCOLOURS_BYTES = 32,
};
struct PcallDecl {
    uint16_t image[8];
    int16_t restx[8];
    uint16_t tag, highlight;
    uint16_t colours[16];
};
// Reads the two entries; false (out untouched) when either is short, the mark is wrong, an image id
// is not the first of its four or a rest x lies off the 640-pixel screen.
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

// Makes the screen's objects in the list (nothing without a list).
void PCALLDRAW_open(ObjList* list);
// Follows the screen: panel places, which panels show, texts, diagrams, tags and the highlight.
void PCALLDRAW_update();
void PCALLDRAW_close();
bool PCALLDRAW_isopen();

// Tests: a panel's object (0..7 in the screen's panel order), a side's tag (0..10) and diagram
// picture (0..2); null when not made or not shown.
ObjRecord* PCALLDRAW_panel(int panel);
bool PCALLDRAW_panelshown(int panel);
ObjRecord* PCALLDRAW_diagram(int side, int place);
ObjRecord* PCALLDRAW_tag(int side, int k);
// The own text n (from 1) a panel shows; null when none.
const char* PCALLDRAW_text(int panel, uint32_t n);
