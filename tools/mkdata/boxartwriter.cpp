#include "boxartwriter.h"

#include "controlartwriter.h"

namespace {

constexpr MkRgb navy{12, 24, 70}, blue{30, 55, 140}, lightblue{90, 130, 220}, gold{230, 180, 40}, white{255, 255, 255},
    darkgrey{60, 60, 70}, grey{110, 110, 120}, paleblue{150, 180, 245}, amber{220, 150, 30}, darkamber{130, 80, 10},
    slate{40, 44, 60}, red{170, 40, 40};

MkRect rect(int l, int t, int r, int b) { return MkRect{int16_t(l), int16_t(t), int16_t(r), int16_t(b)}; }
MkImage image(const MkDrawList& list, std::vector<MkHot> hot = {}) { return MkImage{list.bytes(), std::move(hot)}; }

void bevel(MkDrawList& l, int x0, int y0, int x1, int y1, MkRgb light, MkRgb dark) {
    l.box(&light, rect(x0, y0, x1, y0 + 2));
    l.box(nullptr, rect(x0, y0, x0 + 2, y1));
    l.box(&dark, rect(x0, y1 - 2, x1, y1));
    l.box(nullptr, rect(x1 - 2, y0, x1, y1));
}

// Row looks in the menu list's order: odd ones lit, 2 and 3 greyed, 12 and 13 the arrow flashes.
MkImage buttonlook(int n, int w, int h) {
    MkDrawList l;
    const bool lit = (n % 2 == 1 && n < 12) || n >= 12;
    const bool greyed = n == 2 || n == 3;
    const MkRgb top = greyed ? grey : lit ? amber : lightblue;
    const MkRgb bottom = greyed ? slate : lit ? darkamber : blue;
    l.gradv(top, bottom, rect(0, 0, w, h));
    bevel(l, 0, 0, w, h, lit ? MkRgb{255, 230, 150} : paleblue, navy);
    return image(l);
}

MkImage stateimage(uint16_t first, int looks, uint8_t textx, MkAlign align, int w, int h, uint16_t hot) {
    MkDrawList l;
    std::vector<uint16_t> refs;
    for (int n = 0; n < looks; n++) refs.push_back(uint16_t(first + n));
    l.statelist(0, 0, 0, refs);
    l.owntext(0, textx, int16_t(h / 2 + 7), align, 1, 0);
    return image(l, {MkHot{hot, 0, 0, int16_t(w), int16_t(h)}});
}

MkImage smalllook(bool lit) {
    MkDrawList l;
    l.gradv(lit ? amber : lightblue, lit ? darkamber : blue, rect(0, 0, BOX_SMALL, BOX_SMALL));
    bevel(l, 0, 0, BOX_SMALL, BOX_SMALL, white, navy);
    // An X across.
    for (int i = 4; i < BOX_SMALL - 4; i++) {
        l.box(&white, rect(i, i, i + 2, i + 2));
        l.box(&white, rect(BOX_SMALL - i - 2, i, BOX_SMALL - i, i + 2));
    }
    return image(l);
}

MkImage smallbutton(uint16_t base) {
    MkDrawList l;
    l.statelist(0, 0, 0, {uint16_t(base + BOX_SMALLPLAIN), uint16_t(base + BOX_SMALLLIT)});
    return image(l, {MkHot{BOX_HOTSMALL, 0, 0, BOX_SMALL, BOX_SMALL}});
}

// Value pop-up looks: 0 plain, 1 lit, 2 plain, 3 greyed, 4 the head, 5 the end piece.
MkImage valuelook(int n) {
    MkDrawList l;
    const MkRgb top = n == 1 ? amber : n == 3 ? grey : n >= 4 ? blue : navy;
    const MkRgb bottom = n == 1 ? darkamber : n == 3 ? slate : n >= 4 ? navy : blue;
    l.gradv(top, bottom, rect(0, 0, BOX_VALUEW, BOX_VALUEROWH));
    if (n >= 4) bevel(l, 0, 0, BOX_VALUEW, BOX_VALUEROWH, gold, darkgrey);
    return image(l);
}

MkImage hotarea(uint16_t base, int w, int h) {
    MkDrawList l;
    l.subimage(uint16_t(base + BOX_CLOSEBOX), 50, int16_t(w - BOX_SMALL - 4), 4);
    return image(l, {MkHot{BOX_HOTAREAID, 0, 0, int16_t(w), int16_t(h)}});
}

MkImage closebox() {
    MkDrawList l;
    l.box(&red, rect(0, 0, BOX_SMALL, BOX_SMALL));
    bevel(l, 0, 0, BOX_SMALL, BOX_SMALL, white, darkgrey);
    for (int i = 4; i < BOX_SMALL - 4; i++) {
        l.box(&white, rect(i, i, i + 2, i + 2));
        l.box(&white, rect(BOX_SMALL - i - 2, i, BOX_SMALL - i, i + 2));
    }
    return image(l, {MkHot{BOX_HOTCLOSE, 0, 0, BOX_SMALL, BOX_SMALL}});
}

MkImage picturecell() {
    MkDrawList l;
    l.box(&slate, rect(0, 0, 28, BOX_KITLISTROWH - 2));
    l.picture(221, 2, 1, -1, 24, 20);
    return image(l, {MkHot{BOX_HOTCELL, 0, 0, 28, BOX_KITLISTROWH - 2}});
}

// The window of a box: the panel, its title band and its bevel.
void window(MkDrawList& l, int x, int y, int w, int h) {
    l.gradv(navy, blue, rect(x, y, x + w, y + h));
    l.gradh(blue, lightblue, rect(x, y, x + w, y + BOX_TITLEH));
    bevel(l, x, y, x + w, y + h, gold, darkgrey);
}

// The message box: three centred lines, buttons as parts 21-24 from the bottom up, the dialog
// buttons 19 and 20 and the close part 0 in the title band.
MkImage boxframe(uint16_t base) {
    MkDrawList l;
    window(l, BOX_X, BOX_Y, BOX_W, BOX_H);
    for (uint8_t line = 1; line <= 3; line++)
        l.owntext(line, BOX_X + BOX_W / 2, int16_t(BOX_LINEY0 + (line - 1) * BOX_LINESTEP), MKALIGN_CENTRE, 1, 0);
    for (uint8_t r = 0; r < BOX_ROWPARTS; r++)
        l.subimage(uint16_t(base + BOX_BUTTON), uint8_t(BOX_FIRSTROWPART + r), BOX_BUTTONX, int16_t(BOX_ROWY0 + r * BOX_ROWSTEP));
    const int16_t top = BOX_Y + 4;
    l.subimage(uint16_t(base + BOX_SMALLBUTTON), 19, int16_t(BOX_X + BOX_W - 3 * (BOX_SMALL + 4)), top);
    l.subimage(uint16_t(base + BOX_SMALLBUTTON), 20, int16_t(BOX_X + BOX_W - 2 * (BOX_SMALL + 4)), top);
    l.subimage(uint16_t(base + BOX_SMALLBUTTON), 0, int16_t(BOX_X + BOX_W - (BOX_SMALL + 4)), top);
    return image(l);
}

// The text-entry prompt: the prompt lines and one field (part 21) showing the buffer.
MkImage entryframe(uint16_t base) {
    MkDrawList l;
    window(l, BOX_X, BOX_Y + 40, BOX_W, BOX_H - 60);
    for (uint8_t line = 1; line <= 3; line++)
        l.owntext(line, BOX_X + BOX_W / 2, int16_t(BOX_LINEY0 + 40 + (line - 1) * BOX_LINESTEP), MKALIGN_CENTRE, 1, 0);
    l.subimage(uint16_t(base + BOX_FIELDROW), BOX_FIRSTROWPART, BOX_FIELDX, BOX_FIELDY);
    return image(l);
}

MkImage fieldrow(uint16_t base) {
    MkDrawList l;
    std::vector<uint16_t> refs;
    for (int n = 0; n < 14; n++) refs.push_back(uint16_t(base + BOX_BUTTONLOOKS + (n % 2)));
    l.statelist(0, 0, 0, refs);
    l.owntext(0, 8, 18, MKALIGN_LEFT, 1, 0);
    return image(l, {MkHot{BOX_HOTROW, 0, 0, BOX_FIELDW, BOX_BUTTONH}});
}

MkImage messagepanel() {
    MkDrawList l;
    window(l, BOX_X, BOX_Y + 60, BOX_W, 150);
    for (uint8_t line = 1; line <= 3; line++)
        l.owntext(line, BOX_X + BOX_W / 2, int16_t(BOX_Y + 110 + (line - 1) * BOX_LINESTEP), MKALIGN_CENTRE, 1, 0);
    return image(l);
}

// The wait overlay's frame: a small panel in the middle of the screen that says so.
MkImage waitframe() {
    MkDrawList l;
    window(l, BOX_WAITX, BOX_WAITY, BOX_WAITW, BOX_WAITH);
    l.text("PLEASE WAIT", int16_t(BOX_WAITX + BOX_WAITW / 2), int16_t(BOX_WAITY + BOX_WAITH / 2 + 8), MKALIGN_CENTRE, 1, 0);
    return image(l);
}

// The kit menu's row slider: a short groove with the controls' track marker, fill bar and thumb, and
// their - and + buttons before and after it.
MkImage kitslider(uint16_t controls) {
    MkDrawList l;
    l.gradv(navy, blue, rect(0, 0, BOX_KITSLIDERLENGTH, CTL_TRACKWIDTH));
    bevel(l, 0, 0, BOX_KITSLIDERLENGTH, CTL_TRACKWIDTH, darkgrey, paleblue);
    l.subimage(uint16_t(controls + CTL_MARKH), 9, 0, 0);
    l.subimage(uint16_t(controls + CTL_FILL), 15, 0, 0);
    l.subimage(uint16_t(controls + CTL_THUMBH), 10, int16_t(BOX_KITSLIDERLENGTH - CTL_THUMB), 0);
    l.subimage(uint16_t(controls + CTL_MINUS), 3, int16_t(-(CTL_ARROW + CTL_ARROWGAP)), 0);
    l.subimage(uint16_t(controls + CTL_PLUS), 4, int16_t(BOX_KITSLIDERLENGTH + CTL_ARROWGAP), 0);
    return image(l);
}

MkImage scrollrail() {
    MkDrawList l;
    l.box(&slate, rect(0, 0, CTL_TRACKWIDTH + 4, BOX_KITRAILH));
    l.box(&darkgrey, rect(0, 0, 1, BOX_KITRAILH));
    l.box(nullptr, rect(CTL_TRACKWIDTH + 3, 0, CTL_TRACKWIDTH + 4, BOX_KITRAILH));
    return image(l);
}

MkImage cursorbar() {
    MkDrawList l;
    l.halfbox(amber, rect(0, 0, 8, 3));
    return image(l);
}

// The cursor object: its bar as child 1, which the text entry moves under the current character.
MkImage cursor(uint16_t base) {
    MkDrawList l;
    l.subimage(uint16_t(base + BOX_CURSORBAR), 1, 0, 0);
    return image(l);
}

// The value pop-up: the head (part 44) on top, rows 21 on, each one step lower; the part after the
// last row shown is the end piece.
MkImage valuepopup(uint16_t base) {
    MkDrawList l;
    l.subimage(uint16_t(base + BOX_VALUEROW), BOX_VALUEHEAD, 0, 0, 4);
    for (uint8_t r = 0; r < BOX_VALUEROWS + 1; r++)
        l.subimage(uint16_t(base + BOX_VALUEROW), uint8_t(BOX_FIRSTROWPART + r), 0, int16_t((r + 1) * BOX_VALUEROWH));
    l.subimage(uint16_t(base + BOX_SMALLBUTTON), 0, BOX_VALUEW + 2, 0);  // the close part, beside the head
    return image(l);
}

// The kit screen's menu panel: rows from part 21, the name field as part 60, the hot area.
MkImage kitmenu(uint16_t base) {
    MkDrawList l;
    const int h = BOX_KITMENUROWS * BOX_KITROWSTEP + 110;
    window(l, BOX_KITMENUX, BOX_KITMENUY, BOX_KITMENUW, h);
    l.owntext(1, BOX_KITMENUX + BOX_KITMENUW / 2, BOX_KITMENUY + 19, MKALIGN_CENTRE, 1, 0);
    for (uint8_t r = 0; r < BOX_KITMENUROWS; r++)
        l.subimage(uint16_t(base + BOX_BUTTON), uint8_t(BOX_FIRSTROWPART + r), BOX_KITMENUX + 20,
                   int16_t(BOX_KITMENUY + 40 + r * BOX_KITROWSTEP));
    l.subimage(uint16_t(base + BOX_FIELDROW), BOX_KITFIELDPART, BOX_KITFIELDX, int16_t(BOX_KITMENUY + 50 + BOX_KITMENUROWS * BOX_KITROWSTEP));
    // The row slider, put on its row by the screen that uses it.
    l.subimage(uint16_t(base + BOX_KITSLIDER), 121, int16_t(BOX_KITMENUX + 20 + BOX_KITSLIDERX), int16_t(BOX_KITMENUY + 44));
    l.subimage(uint16_t(base + BOX_HOTAREA), 100, BOX_KITMENUX, BOX_KITMENUY);
    return image(l);
}

// The kit screen's list panel: per row a name cell (slot 51 + r) and a picture cell (slot 61 + r),
// the highlight bar as part 110, scroll-bar parts 0-3.
MkImage kitlist(uint16_t base, uint16_t controls) {
    MkDrawList l;
    const int w = 280, h = BOX_KITLISTROWS * BOX_KITLISTROWH + 60;
    window(l, BOX_KITLISTX, BOX_KITLISTY, w, h);
    l.owntext(1, BOX_KITLISTX + w / 2, BOX_KITLISTY + 19, MKALIGN_CENTRE, 1, 0);
    for (uint8_t r = 0; r < BOX_KITLISTROWS; r++) {
        const int16_t y = int16_t(BOX_KITLISTY + 40 + r * BOX_KITLISTROWH);
        l.subimage(uint16_t(base + BOX_PICTURECELL), uint8_t(BOX_KITLISTPICTURES + r - 1), BOX_KITLISTX + 12, y);
        l.subimage(uint16_t(base + BOX_VALUEROW), uint8_t(BOX_KITLISTNAMES + r - 1), BOX_KITLISTX + 46, y);
    }
    // The rail (scroll-bar parts 0-3) and the vertical scroll bar (the grid's child 11) over it.
    const int16_t railtop = int16_t(BOX_KITSCROLLY - CTL_ARROW - CTL_ARROWGAP - 2);
    for (uint8_t part = 0; part < 4; part++)
        l.subimage(uint16_t(base + BOX_SCROLLRAIL), part, int16_t(BOX_KITSCROLLX - 2), int16_t(railtop + part * BOX_KITRAILH));
    l.subimage(uint16_t(controls + CTL_VSCROLL), 11, BOX_KITSCROLLX, BOX_KITSCROLLY);
    l.subimage(uint16_t(base + BOX_HOTAREA), 100, BOX_KITLISTX, BOX_KITLISTY);
    return image(l);
}

void put(std::vector<MkImage>& images, uint16_t id, MkImage image) {
    const size_t index = id / 4;
    if (images.size() <= index) images.resize(index + 1, MkImage{MkDrawList{}.bytes(), {}});
    images[index] = std::move(image);
}

}  // namespace

void MKBOX_commonimages(std::vector<MkImage>& images, uint16_t base, uint16_t controls) {
    if (images.size() < size_t(base) + BOX_COUNT) images.resize(size_t(base) + BOX_COUNT);
    MkImage* out = &images[base];
    out[BOX_BUTTON] = stateimage(uint16_t(base + BOX_BUTTONLOOKS), 14, BOX_BUTTONW / 2, MKALIGN_CENTRE, BOX_BUTTONW, BOX_BUTTONH, BOX_HOTROW);
    for (int n = 0; n < 14; n++) out[BOX_BUTTONLOOKS + n] = buttonlook(n, BOX_BUTTONW, BOX_BUTTONH);
    out[BOX_SMALLBUTTON] = smallbutton(base);
    out[BOX_SMALLPLAIN] = smalllook(false);
    out[BOX_SMALLLIT] = smalllook(true);
    out[BOX_VALUEROW] = stateimage(uint16_t(base + BOX_VALUELOOKS), 6, 10, MKALIGN_LEFT, BOX_VALUEW, BOX_VALUEROWH, BOX_HOTROW);
    for (int n = 0; n < 6; n++) out[BOX_VALUELOOKS + n] = valuelook(n);
    out[BOX_HOTAREA] = hotarea(base, BOX_KITMENUW, 40);
    out[BOX_CLOSEBOX] = closebox();
    out[BOX_PICTURECELL] = picturecell();
    out[BOX_FIELDROW] = fieldrow(base);
    out[BOX_CURSORBAR] = cursorbar();
    out[BOX_KITSLIDER] = kitslider(controls);
    out[BOX_SCROLLRAIL] = scrollrail();
}

void MKBOX_currentimages(std::vector<MkImage>& images, uint16_t base, uint16_t controls) {
    put(images, BOX_FRAMEID, boxframe(base));
    put(images, BOX_ENTRYFRAMEID, entryframe(base));
    put(images, BOX_MESSAGEID, messagepanel());
    put(images, BOX_WAITID, waitframe());
    put(images, BOX_CURSORID, cursor(base));
    put(images, BOX_VALUEPOPUPID, valuepopup(base));
    put(images, BOX_KITMENUID, kitmenu(base));
    put(images, BOX_KITLISTID, kitlist(base, controls));
}
