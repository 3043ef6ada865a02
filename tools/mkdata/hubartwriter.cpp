#include "hubartwriter.h"

#include "boxartwriter.h"


namespace {

constexpr MkRgb navy{12, 24, 70}, blue{30, 55, 140}, lightblue{90, 130, 220}, gold{230, 180, 40}, white{255, 255, 255},
    grey{110, 110, 120}, paleblue{150, 180, 245}, amber{220, 150, 30}, darkamber{130, 80, 10},
    slate{40, 44, 60}, black{0, 0, 0};

MkRect rect(int l, int t, int r, int b) { return MkRect{int16_t(l), int16_t(t), int16_t(r), int16_t(b)}; }
MkImage image(const MkDrawList& list, std::vector<MkHot> hot = {}) { return MkImage{list.bytes(), std::move(hot)}; }

// A framed box in two primitives: the frame colour, then the fill inset by 2. The hub panel stays
// within the primitives one layer takes in a frame, icons of a highlighted row included.
void framed(MkDrawList& l, int x0, int y0, int x1, int y1, MkRgb frame, MkRgb top, MkRgb bottom) {
    l.box(&frame, rect(x0, y0, x1, y1));
    l.gradv(top, bottom, rect(x0 + 2, y0 + 2, x1 - 2, y1 - 2));
}

// A white ring around icon position i of a row, under the icon.
void ring(MkDrawList& l, int x0, int i, int y) {
    const int x = x0 + i * HUB_ICONSTEP;
    l.box(&HUB_RING, rect(x - 3, y - 3, x + HUB_ICONW + 3, y + HUB_ICONH + 3));
}

// Menu-bar row looks: 0 plain, 1 lit, 3 disabled, 4/5/7 the title row's plain, lit and disabled,
// 8-11 lit with pad 1-4's icon ringed, 12 and 13 lit with the pair 1+2 or 3+4 icon ringed.
MkImage rowlook(int n) {
    MkDrawList l;
    const bool title = n == 4 || n == 5 || n == 7;
    const bool lit = n == 1 || n == 5 || n >= 8;
    const bool off = n == 3 || n == 7;
    const MkRgb top = off ? grey : lit ? (title ? gold : amber) : title ? navy : lightblue;
    const MkRgb bottom = off ? slate : lit ? darkamber : blue;
    framed(l, 0, 0, HUB_ROWW, HUB_ROWH, title ? gold : lit ? MkRgb{255, 230, 150} : paleblue, top, bottom);
    if (n >= 8 && n <= 11) ring(l, HUB_ICONX0, n - 8, HUB_ICONY);
    if (n >= 12) ring(l, HUB_ICONX0, n - 12, HUB_ICONY);
    return image(l);
}

// Drop-down row looks: 0 plain, 1 lit, 2 and 3 greyed, 4 the head, 5 the end piece, 7-10 lit with pad
// 1-4's icon ringed, 11 and 12 lit with the pair icons (103, 104) ringed.
MkImage droplook(int n) {
    MkDrawList l;
    if (n == 5) {
        framed(l, 0, 0, HUB_DROPW, 6, gold, blue, navy);
        return image(l);
    }
    const bool lit = n == 1 || n >= 7;
    const bool off = n == 2 || n == 3;  // the list greys a disabled row with 2
    const MkRgb top = off ? grey : lit ? amber : n == 4 ? blue : navy;
    const MkRgb bottom = off ? slate : lit ? darkamber : n == 4 ? navy : blue;
    if (n == 4)
        framed(l, 0, 0, HUB_DROPW, HUB_DROPROWH, gold, top, bottom);
    else
        l.gradv(top, bottom, rect(0, 0, HUB_DROPW, HUB_DROPROWH));
    if (n >= 7 && n <= 10) ring(l, HUB_DROPICONX0, n - 7, 2);
    if (n >= 11) ring(l, HUB_DROPICONX0, n - 11 + 2, 2);
    return image(l);
}

// A pad's picture: its colour, numbered by 1 to 4 white dots.
MkImage padpicture(int pad) {
    MkDrawList l;
    l.box(&HUB_PADCOLOURS[pad], rect(0, 0, HUB_ICONW, HUB_ICONH));
    for (int d = 0; d <= pad; d++) l.box(&white, rect(2 + 4 * d, HUB_ICONH / 2 - 1, 4 + 4 * d, HUB_ICONH / 2 + 1));
    return image(l);
}

// A pair's picture: the two pads' colours side by side.
MkImage pairpicture(int first) {
    MkDrawList l;
    l.box(&HUB_PADCOLOURS[first], rect(0, 0, HUB_ICONW / 2, HUB_ICONH));
    l.box(&HUB_PADCOLOURS[first + 1], rect(HUB_ICONW / 2, 0, HUB_ICONW, HUB_ICONH));
    return image(l);
}

MkImage nonemark() {
    MkDrawList l;
    l.box(&grey, rect(0, 0, HUB_ICONW, HUB_ICONH));
    l.box(&white, rect(5, HUB_ICONH / 2 - 1, HUB_ICONW - 5, HUB_ICONH / 2 + 1));
    return image(l, {MkHot{HUB_HOTICON, 0, 0, HUB_ICONW, HUB_ICONH}});
}

// An icon: the pad's picture, or (state 1) the pair picture on a pair row.
MkImage icon(uint16_t base, int pad, int pair) {
    MkDrawList l;
    const uint16_t padref = uint16_t(base + HUBI_PAD + pad);
    const uint16_t pairref = pair == 0 ? uint16_t(base + HUBI_PAIR12) : pair == 1 ? uint16_t(base + HUBI_PAIR34) : padref;
    l.statelist(0, 0, 0, {padref, pairref});
    return image(l, {MkHot{HUB_HOTICON, 0, 0, HUB_ICONW, HUB_ICONH}});
}

MkImage row(uint16_t base) {
    MkDrawList l;
    std::vector<uint16_t> looks;
    for (int n = 0; n < 14; n++) looks.push_back(uint16_t(base + HUBI_ROWLOOKS + n));
    l.statelist(0, 0, 0, looks);
    l.owntext(0, HUB_ROWW / 2, 17, MKALIGN_CENTRE, 1, 0);
    for (int i = 0; i < 4; i++)
        l.subimage(uint16_t(base + HUBI_BARICON + i), uint8_t(101 + i), int16_t(HUB_ICONX0 + i * HUB_ICONSTEP), HUB_ICONY);
    l.subimage(uint16_t(base + HUBI_NONE), 105, int16_t(HUB_ICONX0 + 4 * HUB_ICONSTEP), HUB_ICONY);
    l.subimage(uint16_t(base + HUBI_NONE), 106, int16_t(HUB_ICONX0 + 5 * HUB_ICONSTEP), HUB_ICONY);
    return image(l, {MkHot{HUB_HOTROW, 0, 0, HUB_ROWW, HUB_ROWH}});
}

MkImage droprow(uint16_t base) {
    MkDrawList l;
    std::vector<uint16_t> looks;
    for (int n = 0; n < 13; n++) looks.push_back(uint16_t(base + HUBI_DROPLOOKS + n));
    l.statelist(0, 0, 0, looks);
    l.owntext(0, 6, 14, MKALIGN_LEFT, 1, 0);
    for (int i = 0; i < 4; i++)
        l.subimage(uint16_t(base + HUBI_DROPICON + i), uint8_t(101 + i), int16_t(HUB_DROPICONX0 + i * HUB_ICONSTEP), 2);
    return image(l, {MkHot{HUB_HOTROW, 0, 0, HUB_DROPW, HUB_DROPROWH}});
}

MkImage arrow(bool up) {
    MkDrawList l;
    for (int i = 0; i < 3; i++) {
        const int y = up ? i * 3 : 6 - i * 3;
        l.box(&gold, rect(7 - 2 * i, y, 9 + 2 * i, y + 3));
    }
    return image(l);
}

MkImage buttonlook(bool lit) {
    MkDrawList l;
    framed(l, 0, 0, HUB_BUTTONSIZE, HUB_BUTTONSIZE, lit ? white : paleblue, lit ? amber : lightblue, lit ? darkamber : blue);
    return image(l);
}

MkImage button(uint16_t base, const char* glyph) {
    MkDrawList l;
    l.statelist(0, 0, 0, {uint16_t(base + HUBI_BUTTONLOOKS), uint16_t(base + HUBI_BUTTONLOOKS + 1)});
    l.text(glyph, HUB_BUTTONSIZE / 2, HUB_BUTTONSIZE / 2 + 6, MKALIGN_CENTRE, 1, 0);
    return image(l, {MkHot{HUB_HOTBUTTON, 0, 0, HUB_BUTTONSIZE, HUB_BUTTONSIZE}});
}

MkImage hubhot() {
    MkDrawList l;
    return image(l, {MkHot{HUB_HOTAREA, 0, 0, HUB_W, HUB_H}});
}

MkImage panehot(uint16_t boxbase) {
    MkDrawList l;
    l.subimage(uint16_t(boxbase + BOX_CLOSEBOX), 50, int16_t(HUB_PANEW - BOX_SMALL - 4), 6);
    return image(l, {MkHot{HUB_HOTAREA, 0, 0, HUB_PANEW, HUB_PANEH}});
}

MkImage veil() {
    MkDrawList l;
    const MkRgb c[4] = {black, black, black, black};
    const uint8_t alpha[4] = {150, 150, 150, 150};
    l.quadboxa(c, alpha, rect(0, 0, HUB_PANEW, HUB_PANEH));
    return image(l);
}

// The drop-down's close part: a red square with a white bar, hot item 13.
MkImage closemark() {
    MkDrawList l;
    const MkRgb red{170, 40, 40};
    l.box(&red, rect(0, 0, HUB_DROPROWH, HUB_DROPROWH));
    l.box(&white, rect(4, HUB_DROPROWH / 2 - 1, HUB_DROPROWH - 4, HUB_DROPROWH / 2 + 1));
    return image(l, {MkHot{13, 0, 0, HUB_DROPROWH, HUB_DROPROWH}});
}

MkImage tab() {
    MkDrawList l;
    l.box(&gold, rect(0, 4, 8, 14));
    return image(l);
}

void window(MkDrawList& l, int x, int y, int w, int h, int titleh) {
    framed(l, x, y, x + w, y + h, gold, navy, blue);
    l.gradh(blue, lightblue, rect(x + 2, y + 2, x + w - 2, y + titleh));
}

// The hub panel: title (own text 0), the hot area (child 100, first so that the rows and buttons
// are found before it), the menu bar's rows (parts 21 on), the scroll arrows (children 1 and 2) and
// the buttons 102-105 (back, accept, help, quit).
MkImage hubpanel(uint16_t base) {
    MkDrawList l;
    window(l, HUB_X, HUB_Y, HUB_W, HUB_H, 34);
    l.owntext(0, HUB_X + HUB_W / 2, HUB_Y + 24, MKALIGN_CENTRE, 1, 1);
    l.subimage(uint16_t(base + HUBI_HUBHOT), 100, HUB_X, HUB_Y);
    for (uint8_t r = 0; r < HUB_BARROWS; r++)
        l.subimage(uint16_t(base + HUBI_ROW), uint8_t(HUB_FIRSTROWPART + r), HUB_ROWX, int16_t(HUB_ROWY0 + r * HUB_ROWSTEP));
    l.subimage(uint16_t(base + HUBI_ARROWUP), 1, HUB_ARROWX, HUB_ARROWUPY);
    l.subimage(uint16_t(base + HUBI_ARROWDOWN), 2, HUB_ARROWX, HUB_ARROWDOWNY);
    for (int b = 0; b < 4; b++)
        l.subimage(uint16_t(base + HUBI_BUTTON + b), uint8_t(102 + b), int16_t(HUB_BUTTONX0 + b * HUB_BUTTONSTEP), HUB_BUTTONY);
    return image(l);
}

// The drop-down frame: the tab (part 40), the head (part 39), the rows (parts 21 on, the last one
// the end piece) and the close part 20 beside the head.
MkImage dropframe(uint16_t base) {
    MkDrawList l;
    l.subimage(uint16_t(base + HUBI_TAB), 40, HUB_DROPX - 8, 0);
    l.subimage(uint16_t(base + HUBI_DROPROW), 39, HUB_DROPX, 0, 4);
    for (uint8_t r = 0; r < HUB_DROPROWPARTS + 1; r++)
        l.subimage(uint16_t(base + HUBI_DROPROW), uint8_t(21 + r), HUB_DROPX, int16_t((r + 1) * HUB_DROPROWH));
    l.subimage(uint16_t(base + HUBI_CLOSE), 20, HUB_DROPX + HUB_DROPW + 2, 0);
    return image(l);
}

// A pane panel from its position: title (own text 0), the hot area with the close box (child 100),
// menu rows (parts 21 on) and, last, the veil (part 99) shown while the pane has not the focus.
MkImage panepanel(uint16_t base, uint16_t boxbase) {
    MkDrawList l;
    window(l, 0, 0, HUB_PANEW, HUB_PANEH, 30);
    l.owntext(0, HUB_PANEW / 2, 22, MKALIGN_CENTRE, 1, 1);
    l.subimage(uint16_t(base + HUBI_PANEHOT), 100, 0, 0);
    for (uint8_t r = 0; r < HUB_PANEROWS; r++)
        l.subimage(uint16_t(boxbase + BOX_BUTTON), uint8_t(21 + r), HUB_PANEROWX, int16_t(HUB_PANEROWY0 + r * HUB_PANEROWSTEP));
    l.subimage(uint16_t(base + HUBI_VEIL), HUB_VEILPART, 0, 0);
    return image(l);
}

void put(std::vector<MkImage>& images, uint16_t id, MkImage image) {
    const size_t index = id / 4;
    if (images.size() <= index) images.resize(index + 1, MkImage{MkDrawList{}.bytes(), {}});
    images[index] = std::move(image);
}

}  // namespace

void MKHUB_commonimages(std::vector<MkImage>& images, uint16_t base, uint16_t boxbase) {
    if (images.size() < size_t(base) + HUBI_COUNT) images.resize(size_t(base) + HUBI_COUNT);
    MkImage* out = &images[base];
    out[HUBI_ROW] = row(base);
    for (int n = 0; n < 14; n++) out[HUBI_ROWLOOKS + n] = rowlook(n);
    for (int i = 0; i < 4; i++) {
        out[HUBI_BARICON + i] = icon(base, i, i < 2 ? i : -1);
        out[HUBI_DROPICON + i] = icon(base, i, i >= 2 ? i - 2 : -1);
        out[HUBI_PAD + i] = padpicture(i);
    }
    out[HUBI_PAIR12] = pairpicture(0);
    out[HUBI_PAIR34] = pairpicture(2);
    out[HUBI_NONE] = nonemark();
    out[HUBI_DROPROW] = droprow(base);
    for (int n = 0; n < 13; n++) out[HUBI_DROPLOOKS + n] = droplook(n);
    out[HUBI_ARROWUP] = arrow(true);
    out[HUBI_ARROWDOWN] = arrow(false);
    const char* const glyphs[4] = {"<", "OK", "?", "X"};
    for (int b = 0; b < 4; b++) out[HUBI_BUTTON + b] = button(base, glyphs[b]);
    out[HUBI_BUTTONLOOKS] = buttonlook(false);
    out[HUBI_BUTTONLOOKS + 1] = buttonlook(true);
    out[HUBI_HUBHOT] = hubhot();
    out[HUBI_PANEHOT] = panehot(boxbase);
    out[HUBI_VEIL] = veil();
    out[HUBI_TAB] = tab();
    out[HUBI_CLOSE] = closemark();
}

void MKHUB_currentimages(std::vector<MkImage>& images, uint16_t base, uint16_t boxbase) {
    put(images, HUB_PANELID, hubpanel(base));
    put(images, HUB_PANEID, panepanel(base, boxbase));
    put(images, HUB_DROPFRAMEID, dropframe(base));
}
