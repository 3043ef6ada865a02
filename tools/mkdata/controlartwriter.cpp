/*
 * Draws the widgets of a menu and table interface as draw lists and stores them in a block of the
 * image table that starts at base. MKCTL_images calls a builder for each slot. Composite builders
 * such as slider, menurow and panel refer to their parts by image number, base plus a CTL_ offset,
 * so the parts can be built in any order but must land in the slots those numbers name. The
 * numbers are narrowed to 16 bits, so base plus the largest offset has to stay below 65536.
 */
#include "controlartwriter.h"

namespace {

constexpr MkRgb navy{12, 24, 70}, blue{30, 55, 140}, lightblue{90, 130, 220}, amber{240, 170, 30}, darkamber{150, 95, 10},
    paleblue{150, 180, 245}, darkgrey{60, 60, 70};

MkRect rect(int l, int t, int r, int b) { return MkRect{int16_t(l), int16_t(t), int16_t(r), int16_t(b)}; }

MkImage image(const MkDrawList& list, std::vector<MkHot> hot = {}) { return MkImage{list.bytes(), std::move(hot)}; }

// The four edges are one pixel thick and lie inside the rectangle. Callers pass a light colour
// before a dark one for a raised look, and darkgrey before paleblue for the sunken track and edit
// field.
void bevel(MkDrawList& l, int x0, int y0, int x1, int y1, MkRgb light, MkRgb dark) {
    l.box(&light, rect(x0, y0, x1, y0 + 1));
    l.box(nullptr, rect(x0, y0, x0 + 1, y1));
    l.box(&dark, rect(x0, y1 - 1, x1, y1));
    l.box(nullptr, rect(x1 - 1, y0, x1, y1));
}

// A thumb: a lit four-point block with a bevel.
MkImage thumb(int w, int h) {
    MkDrawList l;
    const MkRgb c[4] = {amber, amber, darkamber, darkamber};
    l.quadbox(c, rect(0, 0, w, h));
    bevel(l, 0, 0, w, h, MkRgb{255, 230, 150}, darkamber);
    return image(l, {MkHot{CTL_HOTTHUMB, 0, 0, int16_t(w), int16_t(h)}});
}

// An arrow button: a navy square with a stepped triangle of four-point strips pointing dx, dy.
MkImage arrow(int dx, int dy) {
    MkDrawList l;
    l.gradv(lightblue, blue, rect(0, 0, CTL_ARROW, CTL_ARROW));
    bevel(l, 0, 0, CTL_ARROW, CTL_ARROW, paleblue, navy);
    const MkRgb c[4] = {MkRgb{255, 255, 255}, MkRgb{255, 255, 255}, paleblue, paleblue};
    // For dx > 0, step 0 draws the tip at x 11, y 7 to 9, and step 4 the base at x 7, y 3 to 13;
    // the other directions mirror or turn this around 8. dx is tested first, so dy counts only
    // when dx is 0.
    for (int step = 0; step < 5; step++) {
        // Strip `step` from the point: half-length 1 + step, at distance 3 + step from the far edge.
        const int along = dx > 0 ? 11 - step : dx < 0 ? 4 + step : dy > 0 ? 11 - step : 4 + step;
        const int half = step + 1;
        if (dx != 0)
            l.quadbox(c, rect(along, 8 - half, along + 1, 8 + half));
        else
            l.quadbox(c, rect(8 - half, along, 8 + half, along + 1));
    }
    return image(l, {MkHot{CTL_HOTARROW, 0, 0, CTL_ARROW, CTL_ARROW}});
}

// Draws nothing: the list stays empty and the image only supplies a hot area of the thumb's size,
// with its sides swapped for the vertical track.
MkImage mark(bool horizontal) {
    MkDrawList l;
    return image(l, {MkHot{CTL_HOTMARK, 0, 0, int16_t(horizontal ? CTL_THUMB : CTL_TRACKWIDTH), int16_t(horizontal ? CTL_TRACKWIDTH : CTL_THUMB)}});
}

MkImage fill() {
    // The box has equal left and right edges, so it has no width until the right one is moved. It
    // keeps 5 pixels clear of the track's top and bottom.
    MkDrawList l;
    // Left edge at half a thumb: the right edge (left + thumb x) then ends under the thumb's middle.
    l.box(&amber, rect(CTL_THUMB / 2, 5, CTL_THUMB / 2, CTL_TRACKWIDTH - 5));
    return image(l);
}

// A slider along `length`: track groove, track marker, optional fill bar, thumb at the range end,
// arrows before and after the track with the given part ids.
MkImage slider(uint16_t base, bool horizontal, int length, bool withfill, uint8_t first, uint8_t second, bool signs = false) {
    MkDrawList l;
    const int w = horizontal ? length : CTL_TRACKWIDTH, h = horizontal ? CTL_TRACKWIDTH : length;
    l.gradv(navy, blue, rect(0, 0, w, h));
    bevel(l, 0, 0, w, h, darkgrey, paleblue);
    // The marker, fill and thumb have the fixed child ids 9, 15 and 10 in each slider, while the
    // arrows' ids come from the caller. The thumb is added after the fill so that it covers the
    // bar's end.
    l.subimage(uint16_t(base + (horizontal ? CTL_MARKH : CTL_MARKV)), 9, 0, 0);
    if (withfill) l.subimage(uint16_t(base + CTL_FILL), 15, 0, 0);
    const int16_t end = int16_t(length - CTL_THUMB);
    l.subimage(uint16_t(base + (horizontal ? CTL_THUMBH : CTL_THUMBV)), 10, horizontal ? end : 0, horizontal ? 0 : end);
    // Both arrows lie outside the track: the first starts an arrow and a gap before 0, the second
    // a gap after length. Whoever places a slider must leave that room at both ends.
    const int16_t before = -(CTL_ARROW + CTL_ARROWGAP), after = int16_t(length + CTL_ARROWGAP);
    const uint16_t firstimage = signs ? CTL_MINUS : horizontal ? CTL_ARROWLEFT : CTL_ARROWUP;
    const uint16_t secondimage = signs ? CTL_PLUS : horizontal ? CTL_ARROWRIGHT : CTL_ARROWDOWN;
    l.subimage(uint16_t(base + firstimage), first, horizontal ? before : 0, horizontal ? 0 : before);
    l.subimage(uint16_t(base + secondimage), second, horizontal ? after : 0, horizontal ? 0 : after);
    return image(l);
}

// Row looks, in the menu list's order: plain, lit, greyed, greyed lit, option, option lit, member,
// member lit, header, header lit, open header, open header lit, left flash, right flash.
MkImage rowlook(int n) {
    MkDrawList l;
    // Odd numbers are the lit looks, except 13, which is the right flash.
    const bool lit = n % 2 == 1 && n < 12;
    const MkRgb grey{90, 90, 98}, darkslate{40, 44, 60};
    const bool greyed = n == 2 || n == 3;
    // greyed is tested before lit because look 3 is both: it keeps the grey fill and shows that it
    // is lit by its bright outer edge and the amber bevel inside it.
    const MkRgb top = greyed ? grey : lit ? amber : n >= 12 ? amber : navy;
    const MkRgb bottom = greyed ? darkslate : lit ? darkamber : n >= 12 ? darkamber : blue;
    const int inset = n == 6 || n == 7 ? 16 : 0;  // members sit further in
    l.gradv(top, bottom, rect(inset, 0, CTL_ROWW, CTL_ROWH));
    bevel(l, inset, 0, CTL_ROWW, CTL_ROWH, lit || n >= 12 ? MkRgb{255, 230, 150} : paleblue, navy);
    if (n == 3) bevel(l, inset + 1, 1, CTL_ROWW - 1, CTL_ROWH - 1, amber, amber);
    if (n >= 8 && n <= 11) {  // a plus (closed) or a minus (open) at the left
        const MkRgb c[4] = {MkRgb{255, 255, 255}, MkRgb{255, 255, 255}, paleblue, paleblue};
        l.quadbox(c, rect(4, 11, 12, 13));
        // The upright bar crosses the level one at (8, 12) and makes a plus; looks 8 and 9 get it,
        // 10 and 11 stay a minus.
        if (n < 10) l.quadbox(c, rect(7, 8, 9, 16));
    }
    if (n >= 12) {  // an arrow flash behind the value arrow
        const MkRgb c[4] = {MkRgb{255, 255, 255}, MkRgb{255, 255, 255}, amber, amber};
        // Each flash starts 4 left of and 2 above the arrow that menurow puts at (170, 4) or (276,
        // 4), so these positions have to change together.
        l.quadbox(c, n == 12 ? rect(166, 2, 190, 22) : rect(272, 2, 296, 22));
    }
    return image(l);
}

MkImage menurow(uint16_t base) {
    MkDrawList l;
    std::vector<uint16_t> looks;
    // Entry n names the image made by rowlook(n); MKCTL_images fills the same run of slots with
    // the same count.
    for (int n = 0; n < CTL_ROWLOOKCOUNT; n++) looks.push_back(uint16_t(base + CTL_ROWLOOKS + n));
    l.statelist(0, 0, 0, looks);
    l.owntext(0, 24, 18, MKALIGN_LEFT, 1, 0);
    // 231 is midway between the inner edges of the two flashes, (190 + 272) / 2, which centres the
    // value between the arrows.
    l.owntext(CTL_VALUETEXT, 231, 18, MKALIGN_CENTRE, 1, 0);
    l.subimage(uint16_t(base + CTL_ARROWLEFT), 6, 170, 4);
    l.subimage(uint16_t(base + CTL_ARROWRIGHT), 7, 276, 4);
    return image(l, {MkHot{CTL_HOTROW, 0, 0, CTL_ROWW, CTL_ROWH}});
}

// A - or + button for the row slider.
MkImage signbutton(bool plus) {
    MkDrawList l;
    l.gradv(lightblue, blue, rect(0, 0, CTL_ARROW, CTL_ARROW));
    bevel(l, 0, 0, CTL_ARROW, CTL_ARROW, paleblue, navy);
    const MkRgb c[4] = {MkRgb{255, 255, 255}, MkRgb{255, 255, 255}, paleblue, paleblue};
    l.quadbox(c, rect(4, 7, 12, 9));
    if (plus) l.quadbox(c, rect(7, 4, 9, 12));
    return image(l, {MkHot{CTL_HOTARROW, 0, 0, CTL_ARROW, CTL_ARROW}});
}

MkImage editfield(uint16_t base) {
    MkDrawList l;
    l.gradv(MkRgb{6, 12, 40}, navy, rect(0, 0, CTL_EDITW, CTL_EDITH));
    bevel(l, 0, 0, CTL_EDITW, CTL_EDITH, darkgrey, paleblue);
    l.subimage(uint16_t(base + CTL_EDITCURSOR), CTL_EDITCURSORCHILD, CTL_EDITTEXTX, 20);
    l.owntext(0, CTL_EDITTEXTX, 20, MKALIGN_LEFT, 1, 0);
    return image(l);
}

MkImage editcursor() {
    MkDrawList l;
    l.halfbox(amber, rect(0, 0, 5, 3));
    return image(l);
}

MkImage textcell(int w, bool header) {
    MkDrawList l;
    if (header) {
        l.gradv(blue, navy, rect(0, 0, w, CTL_CELLH));
        bevel(l, 0, 0, w, CTL_CELLH, amber, navy);
    } else {
        l.box(&navy, rect(0, 0, w, CTL_CELLH));
        l.box(&darkgrey, rect(0, CTL_CELLH - 1, w, CTL_CELLH));
    }
    l.owntext(0, 4, 17, MKALIGN_LEFT, 1, header ? 1 : 0);
    // A header returns here without a hot area, unlike the body cells.
    if (header) return image(l);
    return image(l, {MkHot{CTL_HOTCELL, 0, 0, int16_t(w), CTL_CELLH}});
}

MkImage picturecell() {
    MkDrawList l;
    l.box(&navy, rect(0, 0, CTL_PICTUREW, CTL_CELLH));
    l.picture(221, 4, 1, -1, 20, 20);
    return image(l, {MkHot{CTL_HOTCELL, 0, 0, CTL_PICTUREW, CTL_CELLH}});
}

MkImage gridbar() {
    MkDrawList l;
    const MkRgb c[4] = {amber, amber, darkamber, darkamber};
    // Partly transparent, as panel lays the bar over the cells and their content has to show
    // through.
    const uint8_t alpha[4] = {150, 150, 110, 110};
    l.quadboxa(c, alpha, rect(0, 0, CTL_GRIDW, CTL_CELLH));
    return image(l);
}

MkImage panel(uint16_t base) {
    MkDrawList l;
    // No backdrop of its own: the screen's clear colour is the ground, and nothing lies under the
    // controls that could win their pixels.
    l.text("CONTROLS", 320, 34, MKALIGN_CENTRE, 1, 1);
    l.text("MENU", CTL_PANELMENUX, CTL_PANELMENUY - 8, MKALIGN_LEFT, 0, 0);
    l.text("TABLE", CTL_PANELGRIDX, CTL_PANELGRIDY - CTL_CELLH - 8, MKALIGN_LEFT, 0, 0);
    l.text("NAME", CTL_PANELFIELDX, CTL_PANELFIELDY - 8, MKALIGN_LEFT, 0, 0);
    l.text("LEVEL", CTL_PANELSLIDERX, CTL_PANELSLIDERY - 8, MKALIGN_LEFT, 0, 0);
    // The grid: the cells, the highlight bar over them, the headers and the scroll bars.
    for (int d = 0; d < 5; d++) {
        // Column 0 holds numbers, 1 pictures and 2 to 4 text. A column whose slot constant is S
        // gives its five rows the child ids S - 1 to S + 3; the headers and menu rows also take
        // one off their constant, while the single parts use theirs as it is.
        const uint16_t cell = d == 0 ? CTL_NUMBERCELL : d == 1 ? CTL_PICTURECELL : CTL_TEXTCELL;
        for (int r = 0; r < 5; r++)
            l.subimage(uint16_t(base + cell), uint8_t(CTL_PANELGRIDSLOTS[d] - 1 + r), CTL_gridcolumnx(d), int16_t(CTL_PANELGRIDY + r * CTL_CELLH));
    }
    l.subimage(uint16_t(base + CTL_GRIDBAR), CTL_PANELBAR, CTL_PANELGRIDX, CTL_PANELGRIDY);
    // Only the text columns, 2 to 4, have headers, one cell height above the first row.
    for (int h = 0; h < 3; h++)
        l.subimage(uint16_t(base + CTL_HEADERCELL), uint8_t(CTL_PANELHEADERS - 1 + h), CTL_gridcolumnx(2 + h), int16_t(CTL_PANELGRIDY - CTL_CELLH));
    // Adding the arrow and gap makes up for the slider's first arrow, which sticks out before the
    // track: its top lands 22 above the first row.
    l.subimage(uint16_t(base + CTL_VSCROLL), CTL_PANELVSCROLL, int16_t(CTL_PANELGRIDX + CTL_GRIDW + 6), int16_t(CTL_PANELGRIDY - 2 + CTL_ARROW + CTL_ARROWGAP - 20));
    // In the same way the left arrow lands exactly at the start of column 2; the bar lies 6 below
    // the last of the five rows.
    l.subimage(uint16_t(base + CTL_HSCROLL), CTL_PANELHSCROLL, int16_t(CTL_gridcolumnx(2) + CTL_ARROW + CTL_ARROWGAP), int16_t(CTL_PANELGRIDY + 5 * CTL_CELLH + 6));
    l.subimage(uint16_t(base + CTL_EDITFIELD), CTL_PANELFIELD, CTL_PANELFIELDX, CTL_PANELFIELDY);
    l.subimage(uint16_t(base + CTL_HSLIDER), CTL_PANELSLIDER, CTL_PANELSLIDERX, CTL_PANELSLIDERY);
    return image(l);
}

MkImage menupanel(uint16_t base) {
    MkDrawList l;
    for (uint8_t r = 0; r < 6; r++)
        l.subimage(uint16_t(base + CTL_MENUROW), uint8_t(CTL_PANELROWS - 1 + r), CTL_PANELMENUX, int16_t(CTL_PANELMENUY + r * CTL_PANELROWSTEP));
    // The slider is added after the rows and lies 4 below the first row's top, the offset menurow
    // gives its arrows.
    l.subimage(uint16_t(base + CTL_ROWSLIDER), CTL_PANELROWSLIDER, CTL_PANELROWSLIDERX, CTL_PANELMENUY + 4);
    return image(l);
}

}  // namespace

void MKCTL_images(std::vector<MkImage>& images, uint16_t base) {
    // Grows the table only when it is too short, so images outside this block are kept.
    if (images.size() < size_t(base) + CTL_COUNT) images.resize(size_t(base) + CTL_COUNT);
    // Taken after the resize, which may move the storage; nothing below may change the vector's
    // size while out is in use.
    MkImage* out = &images[base];
    out[CTL_HSLIDER] = slider(base, true, CTL_TRACKLENGTH, true, 1, 2);
    out[CTL_VSLIDER] = slider(base, false, CTL_TRACKLENGTH, false, 1, 2);
    // The horizontal scroll bar's arrows have ids 3 and 4 and the vertical one's 1 and 2, so the
    // two bars on one table can be told apart.
    out[CTL_HSCROLL] = slider(base, true, CTL_SCROLLLENGTH, false, 3, 4);
    out[CTL_VSCROLL] = slider(base, false, CTL_SCROLLLENGTH, false, 1, 2);
    out[CTL_MARKH] = mark(true);
    out[CTL_MARKV] = mark(false);
    out[CTL_THUMBH] = thumb(CTL_THUMB, CTL_TRACKWIDTH);
    out[CTL_THUMBV] = thumb(CTL_TRACKWIDTH, CTL_THUMB);
    out[CTL_FILL] = fill();
    out[CTL_ARROWLEFT] = arrow(-1, 0);
    out[CTL_ARROWRIGHT] = arrow(1, 0);
    out[CTL_ARROWUP] = arrow(0, -1);
    out[CTL_ARROWDOWN] = arrow(0, 1);
    out[CTL_MENUROW] = menurow(base);
    // rowlook covers 0 to 13; a higher number would be drawn as another right flash, so a larger
    // count needs new cases there.
    for (int n = 0; n < CTL_ROWLOOKCOUNT; n++) out[CTL_ROWLOOKS + n] = rowlook(n);
    out[CTL_ROWSLIDER] = slider(base, true, CTL_ROWSLIDERLENGTH, true, 3, 4, true);
    out[CTL_MINUS] = signbutton(false);
    out[CTL_PLUS] = signbutton(true);
    out[CTL_EDITFIELD] = editfield(base);
    out[CTL_EDITCURSOR] = editcursor();
    out[CTL_TEXTCELL] = textcell(CTL_TEXTCELLW, false);
    out[CTL_NUMBERCELL] = textcell(CTL_NUMBERW, false);
    out[CTL_PICTURECELL] = picturecell();
    out[CTL_HEADERCELL] = textcell(CTL_TEXTCELLW, true);
    out[CTL_GRIDBAR] = gridbar();
    out[CTL_PANEL] = panel(base);
    out[CTL_MENUPANEL] = menupanel(base);
}
