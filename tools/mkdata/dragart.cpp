/*
 * Builds the images of the team-logo drag list and the speaker dial and stores them in two image
 * sets. Each drawing function fills a fresh MkDrawList and returns its finished bytes with the hot
 * items; the two exported functions at the end give the images their slots. The front-end panels
 * draw the logo cell, handle and button by common-set index, so both sets must agree on those
 * indices.
 */
#include "dragart.h"

#include "mkdata.h"
#include "screenkit.h"

#include "ui/draghelpers.h"

#include <cmath>
#include <string>

namespace {

constexpr MkRgb ink{8, 12, 24}, body{20, 28, 52}, body2{40, 52, 92}, gold{236, 186, 48}, white{250, 250, 250},
    cell{28, 36, 64}, rim{90, 110, 160}, lamp{120, 200, 255};
constexpr int TEXTWHITE = 0, TEXTGOLD = 1;
constexpr uint8_t BOLD = 0, SMALL = 1;

// These serve both as slots in the common vector and as the references written into the lists, so
// the two change together.
enum : uint16_t {
    LOGOCELL = KIT_LOGOCELL, HANDLE = KIT_DIALHANDLE, HANDLEPLAIN = KIT_DIALHANDLEPLAIN,
    HANDLEPRESSED = KIT_DIALHANDLEPRESSED, DIALBUTTON = KIT_DIALBUTTON
};
constexpr int16_t HANDLESIZE = 16, CELLSIZE = DRAGLIST_LOGOSIZE + 12;

// The dial's circle on the front end's screen.
constexpr int16_t DIALCX = 320, DIALCY = 236, DIALR = 110;

MkRect rect(int l, int t, int r, int b) { return MkRect{int16_t(l), int16_t(t), int16_t(r), int16_t(b)}; }

// The four corners run top-left, top-right, bottom-left, bottom-right, so the panel gets darker
// and more opaque downwards. Only the first edge names gold and the other three reuse it, so it
// must stay first.
void glass(MkDrawList& l, int x0, int y0, int x1, int y1) {
    const MkRgb c[4] = {body2, body2, ink, ink};
    const uint8_t alpha[4] = {235, 235, 245, 245};
    l.quadboxa(c, alpha, rect(x0, y0, x1, y1));
    l.box(&gold, rect(x0, y0, x1, y0 + 2));
    l.box(nullptr, rect(x0, y1 - 2, x1, y1));
    l.box(nullptr, rect(x0, y0, x0 + 2, y1));
    l.box(nullptr, rect(x1 - 2, y0, x1, y1));
}

MkImage logocell() {
    MkDrawList l;
    l.gradv(cell, ink, rect(0, 0, CELLSIZE, CELLSIZE));
    l.box(&rim, rect(0, 0, CELLSIZE, 1));
    l.box(nullptr, rect(0, CELLSIZE - 1, CELLSIZE, CELLSIZE));
    l.box(nullptr, rect(0, 0, 1, CELLSIZE));
    l.box(nullptr, rect(CELLSIZE - 1, 0, CELLSIZE, CELLSIZE));
    return MkImage{l.bytes(), {MkHot{DRAGLIST_HOTLOGO, 0, 0, CELLSIZE, CELLSIZE}}};
}

// Overlapping boxes of 10 by 16 and 16 by 10 make a square with cut corners; a smaller pair in the
// given colour leaves a white edge around it.
MkImage handlelook(MkRgb colour) {
    MkDrawList l;
    l.box(&white, rect(3, 0, 13, 16));
    l.box(nullptr, rect(0, 3, 16, 13));
    l.box(&colour, rect(4, 2, 12, 14));
    l.box(nullptr, rect(2, 4, 14, 12));
    return MkImage{l.bytes(), {}};
}

MkImage handle() {
    MkDrawList l;
    l.statelist(0, 0, 0, {HANDLEPLAIN, HANDLEPRESSED});
    return MkImage{l.bytes(), {MkHot{DIAL_HOTHANDLE, 0, 0, HANDLESIZE, HANDLESIZE}}};
}

MkImage dialbutton() {
    MkDrawList l;
    l.gradv(body2, body, rect(0, 0, 120, 26));
    l.box(&gold, rect(0, 24, 120, 26));
    l.text("SPEAKERS", 60, 19, MKALIGN_CENTRE, BOLD, TEXTGOLD);
    return MkImage{l.bytes(), {MkHot{DIAL_HOTBUTTON, 0, 0, 120, 26}}};
}

// The list: a title strip (its hot item puts the list away) over 31 cells in rows of eight,
// each logo drawn from the panel's picture-table entry i over cell part 101 + i.
MkImage draglist() {
    MkDrawList l;
    // Rounds up so that a part-filled last row counts: 31 logos in eight columns give 38 / 8 = 4
    // rows.
    const int rows = (DRAGLIST_LOGOS + DRAGLIST_COLUMNS - 1) / DRAGLIST_COLUMNS;
    const int x0 = DRAGLIST_X, y0 = DRAGLIST_Y, x1 = x0 + 16 + DRAGLIST_COLUMNS * DRAGLIST_CELL,
              y1 = y0 + 36 + rows * DRAGLIST_CELL;
    glass(l, x0, y0, x1, y1);
    // The title is the list's text 1: made when first drawn, as the panel is made hidden.
    l.owntext(0, int16_t(x0 + 12), int16_t(y0 + 22), MKALIGN_LEFT, BOLD, TEXTGOLD);
    for (int i = 0; i < DRAGLIST_LOGOS; i++) {
        // Logo 10 lands in column 2 of row 1. Cells start 32 below the panel's top, clear of the
        // 30-high hot strip.
        const int x = x0 + 8 + (i % DRAGLIST_COLUMNS) * DRAGLIST_CELL, y = y0 + 32 + (i / DRAGLIST_COLUMNS) * DRAGLIST_CELL;
        l.subimage(LOGOCELL, uint8_t(DRAGLIST_FIRSTPART + i), int16_t(x), int16_t(y));
        l.picture(uint8_t(221 + i), int16_t(x + 6), int16_t(y + 6));
    }
    return MkImage{l.bytes(), {MkHot{DRAGLIST_HOTBUTTON, int16_t(x0), int16_t(y0), int16_t(x1 - x0), 30}}};
}

MkImage draglogo() {
    MkDrawList l;
    l.picture(221, 6, 6);
    return MkImage{l.bytes(), {}};
}

// The dial: a panel, the circle of lamps the handles run on, the listener at its centre, the four
// handles at the top, right, bottom and left, and the button below.
MkImage dial() {
    MkDrawList l;
    glass(l, DIALCX - 160, DIALCY - 150, DIALCX + 160, DIALCY + 170);
    l.text("SPEAKER PLACEMENT", DIALCX, int16_t(DIALCY - 126), MKALIGN_CENTRE, BOLD, TEXTGOLD);
    const int h = HANDLESIZE / 2;
    for (int k = 0; k < 64; k++) {
        // Steps of 5.625 degrees with y growing downwards: k = 0 is the right-hand lamp at (430,
        // 236), k = 16 the bottom one at (320, 346).
        const double a = k * 2 * M_PI / 64;
        const int x = DIALCX + int(std::lround(std::cos(a) * DIALR)), y = DIALCY + int(std::lround(std::sin(a) * DIALR));
        l.box(k ? nullptr : &rim, rect(x - 1, y - 1, x + 2, y + 2));
    }
    l.box(&lamp, rect(DIALCX - 10, DIALCY - 14, DIALCX + 10, DIALCY + 6));
    l.box(&white, rect(DIALCX - 14, DIALCY - 4, DIALCX - 10, DIALCY + 4));
    l.box(nullptr, rect(DIALCX + 10, DIALCY - 4, DIALCX + 14, DIALCY + 4));
    l.text("LISTENER", DIALCX, int16_t(DIALCY + 26), MKALIGN_CENTRE, SMALL, TEXTWHITE);
    // Half the handle's size comes off both coordinates to centre it on the circle, so the top
    // handle's corner is at (312, 118).
    l.subimage(HANDLE, DIAL_FIRSTHANDLE, int16_t(DIALCX - h), int16_t(DIALCY - DIALR - h));
    l.subimage(HANDLE, DIAL_FIRSTHANDLE + 1, int16_t(DIALCX + DIALR - h), int16_t(DIALCY - h));
    l.subimage(HANDLE, DIAL_FIRSTHANDLE + 2, int16_t(DIALCX - h), int16_t(DIALCY + DIALR - h));
    l.subimage(HANDLE, DIAL_LASTHANDLE, int16_t(DIALCX - DIALR - h), int16_t(DIALCY - h));
    l.subimage(DIALBUTTON, DIAL_BUTTON, DIALCX - 60, int16_t(DIALCY + 134));
    return MkImage{l.bytes(), {}};
}

// The slot is a quarter of the id, so id 40 goes to slot 10. A slot is free while its list has no
// bytes or only those of a list without commands; otherwise MK_fail is called, also when one id is
// used twice.
void put(std::vector<MkImage>& images, uint16_t id, const MkImage& image) {
    const size_t index = id / 4;
    if (images.size() <= index) images.resize(index + 1);
    if (!images[index].list.empty() && images[index].list != MkDrawList{}.bytes())
        MK_fail("the front end's image set's id " + std::to_string(id) + " is taken");
    images[index] = image;
}

}  // namespace

void MKDRAG_commonimages(std::vector<MkImage>& images) {
    // The size follows DIALBUTTON alone, so it must stay the highest of the five indices. Unlike
    // put, this replaces whatever the slots held.
    if (images.size() <= DIALBUTTON) images.resize(size_t(DIALBUTTON) + 1);
    images[LOGOCELL] = logocell();
    images[HANDLE] = handle();
    images[HANDLEPLAIN] = handlelook(gold);
    images[HANDLEPRESSED] = handlelook(lamp);
    images[DIALBUTTON] = dialbutton();
}

void MKDRAG_frontendimages(std::vector<MkImage>& images) {
    put(images, DRAGLIST_PANEL, draglist());
    put(images, DRAGLIST_DRAGIMAGE, draglogo());
    put(images, DIAL_PANEL, dial());
}
