/*
 * Builds the draw lists for the network screens in two layers. MKNET_commonimages makes the shared
 * pieces (rows, entry fields, lamp, pad items, pointer areas), numbered from `base`, and
 * MKNET_currentimages makes the whole panels, which place those pieces as sub-images by number.
 * The panels hold only references, so both calls need the same `base`. Rows, fields and the lamp
 * are state lists over runs of look images with consecutive numbers, so the order of the looks is
 * the order of the states.
 */
#include "netscreenart.h"

#include "boxartwriter.h"
#include "hubartwriter.h"

namespace {

constexpr MkRgb navy{12, 24, 70}, blue{30, 55, 140}, lightblue{90, 130, 220}, gold{230, 180, 40}, white{255, 255, 255},
    darkgrey{60, 60, 70}, grey{110, 110, 120}, paleblue{150, 180, 245}, amber{220, 150, 30}, darkamber{130, 80, 10},
    slate{40, 44, 60}, green{40, 150, 70}, darkgreen{15, 70, 30}, red{170, 40, 40}, darkred{80, 15, 15};

// The casts let callers do their layout sums in int; without them the braces would reject the
// narrowing to int16_t.
MkRect rect(int l, int t, int r, int b) { return MkRect{int16_t(l), int16_t(t), int16_t(r), int16_t(b)}; }
MkImage image(const MkDrawList& list, std::vector<MkHot> hot = {}) { return MkImage{list.bytes(), std::move(hot)}; }

// Frames a box with edges two pixels thick, light at the top and left, dark at the bottom and
// right. Each null colour comes straight after a call that names one, so the two pairs must stay
// together and in order. The dark pair also takes in the top right and bottom left corners, so it
// comes last.
void bevel(MkDrawList& l, int x0, int y0, int x1, int y1, MkRgb light, MkRgb dark) {
    l.box(&light, rect(x0, y0, x1, y0 + 2));
    l.box(nullptr, rect(x0, y0, x0 + 2, y1));
    l.box(&dark, rect(x0, y1 - 2, x1, y1));
    l.box(nullptr, rect(x1 - 2, y0, x1, y1));
}

// Row looks in the menu list's order: odd ones lit, 2 and 3 greyed, 12 and 13 the arrow flashes.
MkImage rowlook(int n, int w) {
    MkDrawList l;
    const bool greyed = n == 2 || n == 3;
    // Greyed is tested first because row 3 is odd too. So 1, 5 and 7 are lit, 2 and 3 are grey, 4
    // is plain, and 12 is lit although it is even, which keeps both arrow flashes bright.
    const bool lit = !greyed && (n % 2 == 1 || n >= 12);
    l.gradv(greyed ? grey : lit ? amber : lightblue, greyed ? slate : lit ? darkamber : blue, rect(0, 0, w, NET_ROWH));
    bevel(l, 0, 0, w, NET_ROWH, lit ? MkRgb{255, 230, 150} : paleblue, navy);
    return image(l);
}

// Makes an image that shows one of `looks` pictures, numbered from `first` without a gap, with own
// text 0 drawn after it so that the caption lies on top. The hot item covers the full `w` by
// NET_ROWH, so `w` must be the width the looks were drawn with.
MkImage stateimage(uint16_t first, int looks, int16_t textx, MkAlign align, int w, uint16_t hot) {
    MkDrawList l;
    std::vector<uint16_t> refs;
    // State n shows image first + n, so a look added in the middle moves the meaning of the ones
    // after it.
    for (int n = 0; n < looks; n++) refs.push_back(uint16_t(first + n));
    l.statelist(0, 0, 0, refs);
    l.owntext(0, textx, int16_t(NET_ROWH / 2 + 7), align, 1, 0);
    return image(l, {MkHot{hot, 0, 0, int16_t(w), NET_ROWH}});
}

// The border is what remains of the full-size box once the navy box, two pixels smaller on each
// side, is laid over it; the two calls cannot be swapped.
MkImage fieldlook(bool lit, int w) {
    MkDrawList l;
    l.box(lit ? &gold : &paleblue, rect(0, 0, w, NET_ROWH));
    l.box(&navy, rect(2, 2, w - 2, NET_ROWH - 2));
    return image(l);
}

// The watcher's lamp: a coloured plate that names the state.
MkImage watchlook(int n) {
    // `n` indexes this table directly and must be 0 to 2; the colour choices below take anything
    // but 0 and 1 as amber.
    static const char* const names[3] = {"OFFLINE", "LINKED", "CHAT"};
    const MkRgb top = n == 0 ? red : n == 1 ? green : amber;
    const MkRgb bottom = n == 0 ? darkred : n == 1 ? darkgreen : darkamber;
    MkDrawList l;
    l.gradv(top, bottom, rect(0, 0, NET_WATCHW, NET_WATCHH));
    bevel(l, 0, 0, NET_WATCHW, NET_WATCHH, white, darkgrey);
    l.text(names[n], NET_WATCHW / 2, NET_WATCHH / 2 + 7, MKALIGN_CENTRE, 1, 0);
    return image(l);
}

// The three references follow the order of watchlook's names: state 0 OFFLINE, 1 LINKED, 2 CHAT.
MkImage watchlamp(uint16_t base) {
    MkDrawList l;
    l.statelist(0, 0, 0, {uint16_t(base + NETI_WATCHLOOKS), uint16_t(base + NETI_WATCHLOOKS + 1), uint16_t(base + NETI_WATCHLOOKS + 2)});
    return image(l, {MkHot{NET_HOTWATCH, 0, 0, NET_WATCHW, NET_WATCHH}});
}

// A pad-choice item: a small plate with the hub's pad or pair picture, twice as large.
MkImage paditem(uint16_t hubbase, int n) {
    MkDrawList l;
    l.gradv(lightblue, blue, rect(0, 0, NET_PADITEMW, NET_PADITEMH));
    bevel(l, 0, 0, NET_PADITEMW, NET_PADITEMH, paleblue, navy);
    // Items 0 to 3 are the single pads, 4 is the pair 1+2 and 5 the pair 3+4. MKNET_commonimages
    // makes them in this order and chatpanel counts on it.
    const uint16_t ref = n < 4 ? uint16_t(hubbase + HUBI_PAD + n) : uint16_t(hubbase + (n == 4 ? HUBI_PAIR12 : HUBI_PAIR34));
    l.subimage(ref, 1, int16_t((NET_PADITEMW - HUB_ICONW) / 2), int16_t((NET_PADITEMH - HUB_ICONH) / 2));
    return image(l, {MkHot{NET_HOTPAD, 0, 0, NET_PADITEMW, NET_PADITEMH}});
}

// The window of a panel: its body, its title band and its bevel; the title own text 1 in the band.
void window(MkDrawList& l, int x, int y, int w, int h) {
    // The body goes down first, the title band then covers its top 26 rows, and the bevel comes
    // last so that it frames both.
    l.gradv(navy, blue, rect(x, y, x + w, y + h));
    l.gradh(blue, lightblue, rect(x, y, x + w, y + 26));
    bevel(l, x, y, x + w, y + h, gold, darkgrey);
    l.owntext(NET_TITLETEXT, int16_t(x + w / 2), int16_t(y + 19), MKALIGN_CENTRE, 1, 0);
}

// A sunken box that lines of text are shown in.
void well(MkDrawList& l, int x0, int y0, int x1, int y1) {
    l.box(&slate, rect(x0, y0, x1, y1));
    l.box(&darkgrey, rect(x0, y0, x1, y0 + 1));
}

// Lays out the connect panel from the back to the front: the window, the rows with their captions,
// the list box, the status line and the corner's hot area.
MkImage connectpanel(uint16_t base, uint16_t boxbase) {
    MkDrawList l;
    window(l, NET_CONNX, NET_CONNY, NET_CONNW, NET_CONNH);
    for (uint8_t r = 0; r < NET_CONNROWS; r++) {
        const int16_t y = int16_t(NET_CONNROWY0 + r * NET_CONNROWSTEP);
        // The caption ends ten pixels left of its row, and its height uses the same NET_ROWH / 2 +
        // 7 as stateimage, so it stands level with the text inside the row. Change both together.
        l.owntext(uint8_t(NET_CAPTIONTEXT + r), NET_CONNROWX - 10, int16_t(y + NET_ROWH / 2 + 7), MKALIGN_RIGHT, 1, 0);
        // The rows share one image; the part number, NET_FIRSTROWPART + r, is what tells them
        // apart.
        l.subimage(uint16_t(base + NETI_ROW), uint8_t(NET_FIRSTROWPART + r), NET_CONNROWX, y);
    }
    // The list box: its title over the lines.
    l.owntext(NET_LISTTITLETEXT, NET_LISTX + NET_LISTW / 2, NET_LISTY + 17, MKALIGN_CENTRE, 1, 0);
    // The well starts 24 below the list's top and is six pixels taller than its lines need, which
    // leaves room under the last one.
    well(l, NET_LISTX, NET_LISTY + 24, NET_LISTX + NET_LISTW, NET_LISTY + 30 + NET_LISTLINES * NET_LISTLINEH);
    for (uint8_t n = 0; n < NET_LISTLINES; n++)
        l.owntext(uint8_t(NET_LISTTEXT + n), NET_LISTX + 8, int16_t(NET_LISTY + 24 + 17 + n * NET_LISTLINEH), MKALIGN_LEFT, 1, 0);
    // The status line.
    // The status line, left of the watcher's panel.
    well(l, NET_LISTX, NET_STATUSY - 17, NET_WATCHX - 8, NET_STATUSY + 5);
    // The centre is halfway between the well's two edges, NET_LISTX and NET_WATCHX - 8, so it has
    // to follow any change to them.
    l.owntext(NET_STATUSTEXT, (NET_LISTX + NET_WATCHX - 8) / 2, NET_STATUSY, MKALIGN_CENTRE, 1, 0);
    l.subimage(uint16_t(boxbase + BOX_HOTAREA), 100, NET_CONNX + NET_CONNW - BOX_KITMENUW, NET_CONNY);
    return image(l);
}

// Shared by boxhot and chatpanel, so that the pointer area and the drawn well keep the same
// height.
int chatboxheight(const NetChatLayout& layout) { return 8 + layout.rows * NET_CHATROWH; }

// The chat box's pointer part: the hot item over the box's well, nothing drawn.
MkImage boxhot(const NetChatLayout& layout) {
    // Eight wider than the text box because the well reaches four pixels past it on each side;
    // chatpanel places the part at that same left edge, boxx - 4.
    return image(MkDrawList{}, {MkHot{NET_HOTBOX, 0, 0, int16_t(layout.boxwidth + 8), int16_t(chatboxheight(layout))}});
}

// Stacks the chat panel downwards from layout.y: title, caption, text box, entry line, status line
// and, if the layout has them, pad items. Each height is worked out from the one above, and all of
// them before drawing, because the window is drawn first and needs the final bottom.
MkImage chatpanel(uint16_t base, uint16_t boxbase, const NetChatLayout& layout) {
    MkDrawList l;
    const int boxtop = layout.y + NET_CHATBOXY;
    const int boxbottom = boxtop + chatboxheight(layout);
    const int entryy = boxbottom + NET_CHATENTRYGAP;
    const int statusy = entryy + NET_ROWH + 26;
    const int bottom = statusy + 14 + (layout.paditems ? NET_PADITEMH + 12 : 0);
    window(l, layout.x, layout.y, layout.w, bottom - layout.y);
    l.owntext(2, int16_t(layout.x + 12), int16_t(layout.y + 40), MKALIGN_LEFT, 1, 0);  // the caption
    const int boxx = layout.x + (layout.w - layout.boxwidth) / 2;
    well(l, boxx - 4, boxtop, boxx + layout.boxwidth + 4, boxbottom);
    // The subtraction gives the layout's place in NET_CHATLAYOUTS, so `layout` must refer to an
    // element of that array and not to a copy. The second layout gives 1 and so picks NETI_BOXHOT
    // + 1.
    l.subimage(uint16_t(base + NETI_BOXHOT + (&layout - NET_CHATLAYOUTS)), NET_CHATBOXPART, int16_t(boxx - 4), int16_t(boxtop));
    for (uint8_t r = 0; r < layout.rows; r++)
        l.owntext(uint8_t(NET_CHATROWTEXT + r), int16_t(boxx), int16_t(boxtop + 20 + r * NET_CHATROWH), MKALIGN_LEFT, 1, 0);
    // There are just two field widths, the wide one made from layout 0's box and the narrow one
    // from layout 1's. A layout with another box width gets a field that does not match its well.
    l.subimage(uint16_t(base + (layout.boxwidth > 300 ? NETI_WIDEFIELD : NETI_FIELD)), NET_CHATENTRYPART, int16_t(boxx - 4), int16_t(entryy));
    l.owntext(NET_STATUSTEXT, int16_t(layout.x + layout.w / 2), int16_t(statusy), MKALIGN_CENTRE, 1, 0);
    // Takes off the gap after the last item: four items span 4 * NET_PADITEMW + 24. With no items
    // the result is -8, but the loop that uses it does not run.
    const int itemsw = layout.paditems * (NET_PADITEMW + 8) - 8;
    for (uint8_t n = 0; n < layout.paditems; n++) {
        // Four items mean the single pads, images 0 to 3; otherwise the pairs from image 4 on, of
        // which there are two. The part number counts from `n` in both cases.
        const int item = layout.paditems == 4 ? n : 4 + n;
        l.subimage(uint16_t(base + NETI_PADITEM + item), uint8_t(NET_PADPART + n),
                   int16_t(layout.x + (layout.w - itemsw) / 2 + n * (NET_PADITEMW + 8)), int16_t(statusy + 14));
    }
    l.subimage(uint16_t(boxbase + BOX_HOTAREA), 100, int16_t(layout.x + layout.w - BOX_KITMENUW), int16_t(layout.y));
    return image(l);
}

MkImage bookpanel(uint16_t base, uint16_t boxbase) {
    MkDrawList l;
    // The height follows from the row count, with 14 pixels left below the last row step, so more
    // rows make the window taller.
    window(l, NET_BOOKX, NET_BOOKY, NET_BOOKW, NET_BOOKROWY0 + NET_BOOKROWS * NET_BOOKROWSTEP + 14);
    for (uint8_t r = 0; r < NET_BOOKROWS; r++)
        l.subimage(uint16_t(base + NETI_WIDEROW), uint8_t(NET_FIRSTROWPART + r), int16_t(NET_BOOKX + (NET_BOOKW - NET_WIDEROWW) / 2),
                   int16_t(NET_BOOKY + NET_BOOKROWY0 + r * NET_BOOKROWSTEP));
    l.subimage(uint16_t(boxbase + BOX_HOTAREA), 100, int16_t(NET_BOOKX + NET_BOOKW - BOX_KITMENUW), NET_BOOKY);
    return image(l);
}

MkImage editpanel(uint16_t base, uint16_t boxbase) {
    MkDrawList l;
    window(l, NET_EDITX, NET_EDITY, NET_EDITW, NET_EDITROWY0 + NET_EDITROWS * NET_EDITROWSTEP + 14);
    for (uint8_t r = 0; r < NET_EDITROWS; r++) {
        const int16_t y = int16_t(NET_EDITY + NET_EDITROWY0 + r * NET_EDITROWSTEP);
        // Only the first six rows have a caption beside them, own texts 2 to 7; later rows show
        // just the text inside the row.
        if (r < 6) l.owntext(uint8_t(2 + r), NET_EDITROWX - 10, int16_t(y + NET_ROWH / 2 + 7), MKALIGN_RIGHT, 1, 0);
        l.subimage(uint16_t(base + NETI_ROW), uint8_t(NET_FIRSTROWPART + r), NET_EDITROWX, y);
    }
    // The dialog's close part (0) in the title band.
    l.subimage(uint16_t(boxbase + BOX_SMALLBUTTON), 0, int16_t(NET_EDITX + NET_EDITW - BOX_SMALL - 4), int16_t(NET_EDITY + 4));
    return image(l);
}

MkImage watchpanel(uint16_t base) {
    MkDrawList l;
    l.subimage(uint16_t(base + NETI_WATCH), 1, NET_WATCHX, NET_WATCHY);
    return image(l);
}

// Stores an image under its id, four ids to a slot: id 40 in an empty set grows it to 11 slots and
// fills slot 10. Slots skipped on the way get an empty draw list's bytes, and an image already in
// the slot is replaced.
void put(std::vector<MkImage>& images, uint16_t id, MkImage image) {
    const size_t index = id / 4;
    if (images.size() <= index) images.resize(index + 1, MkImage{MkDrawList{}.bytes(), {}});
    images[index] = std::move(image);
}

}  // namespace

void MKNET_commonimages(std::vector<MkImage>& images, uint16_t base, uint16_t, uint16_t hubbase) {
    if (images.size() < size_t(base) + NETI_COUNT) images.resize(size_t(base) + NETI_COUNT);
    // Taken after the resize, which may move the storage; nothing below may grow the vector while
    // `out` is in use.
    MkImage* out = &images[base];
    out[NETI_ROW] = stateimage(uint16_t(base + NETI_ROWLOOKS), 14, NET_ROWW / 2, MKALIGN_CENTRE, NET_ROWW, NET_HOTROW);
    out[NETI_WIDEROW] = stateimage(uint16_t(base + NETI_WIDELOOKS), 14, NET_WIDEROWW / 2, MKALIGN_CENTRE, NET_WIDEROWW, NET_HOTROW);
    // The 14 looks fill NETI_ROWLOOKS to NETI_ROWLOOKLAST and the same span of the wide ones; a
    // new look needs the enum, this count and the two stateimage calls above changed together.
    for (int n = 0; n < 14; n++) {
        out[NETI_ROWLOOKS + n] = rowlook(n, NET_ROWW);
        out[NETI_WIDELOOKS + n] = rowlook(n, NET_WIDEROWW);
    }
    out[NETI_WATCH] = watchlamp(base);
    for (int n = 0; n < 3; n++) out[NETI_WATCHLOOKS + n] = watchlook(n);
    for (int n = 0; n < 6; n++) out[NETI_PADITEM + n] = paditem(hubbase, n);
    // The entry field is as wide as the well above it: the text box plus four pixels on each side.
    const int16_t narrow = int16_t(NET_CHATLAYOUTS[1].boxwidth + 8), wide = int16_t(NET_CHATLAYOUTS[0].boxwidth + 8);
    out[NETI_FIELD] = stateimage(uint16_t(base + NETI_FIELDLOOKS), 2, 6, MKALIGN_LEFT, narrow, NET_HOTROW);
    out[NETI_WIDEFIELD] = stateimage(uint16_t(base + NETI_FIELDLOOKS + 2), 2, 6, MKALIGN_LEFT, wide, NET_HOTROW);
    // Plain comes before lit in each pair, since the two state lists above take them as states 0
    // and 1.
    out[NETI_FIELDLOOKS] = fieldlook(false, narrow);
    out[NETI_FIELDLOOKS + 1] = fieldlook(true, narrow);
    out[NETI_FIELDLOOKS + 2] = fieldlook(false, wide);
    out[NETI_FIELDLOOKS + 3] = fieldlook(true, wide);
    for (int n = 0; n < 3; n++) out[NETI_BOXHOT + n] = boxhot(NET_CHATLAYOUTS[n]);
}

// Can be run for several sets with the same arguments, as it changes nothing but `images`.
void MKNET_currentimages(std::vector<MkImage>& images, uint16_t base, uint16_t boxbase) {
    put(images, NET_CONNECTID, connectpanel(base, boxbase));
    // The loop must go by reference, because chatpanel finds the layout's index from its address.
    for (const NetChatLayout& layout : NET_CHATLAYOUTS) put(images, layout.id, chatpanel(base, boxbase, layout));
    put(images, NET_BOOKID, bookpanel(base, boxbase));
    put(images, NET_EDITID, editpanel(base, boxbase));
    put(images, NET_WATCHID, watchpanel(base));
}
