#include "controlartwriter.h"

namespace {

constexpr MkRgb navy{12, 24, 70}, blue{30, 55, 140}, lightblue{90, 130, 220}, amber{240, 170, 30}, darkamber{150, 95, 10},
    paleblue{150, 180, 245}, darkgrey{60, 60, 70};

MkRect rect(int l, int t, int r, int b) { return MkRect{int16_t(l), int16_t(t), int16_t(r), int16_t(b)}; }

MkImage image(const MkDrawList& list, std::vector<MkHot> hot = {}) { return MkImage{list.bytes(), std::move(hot)}; }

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

MkImage mark(bool horizontal) {
    MkDrawList l;
    return image(l, {MkHot{CTL_HOTMARK, 0, 0, int16_t(horizontal ? CTL_THUMB : CTL_TRACKWIDTH), int16_t(horizontal ? CTL_TRACKWIDTH : CTL_THUMB)}});
}

MkImage fill() {
    MkDrawList l;
    // Left edge at half a thumb: the right edge (left + thumb x) then ends under the thumb's middle.
    l.box(&amber, rect(CTL_THUMB / 2, 5, CTL_THUMB / 2, CTL_TRACKWIDTH - 5));
    return image(l);
}

// A slider along `length`: track groove, track marker, optional fill bar, thumb at the range end,
// arrows before and after the track with the given part ids.
MkImage slider(uint16_t base, bool horizontal, int length, bool withfill, uint8_t first, uint8_t second) {
    MkDrawList l;
    const int w = horizontal ? length : CTL_TRACKWIDTH, h = horizontal ? CTL_TRACKWIDTH : length;
    l.gradv(navy, blue, rect(0, 0, w, h));
    bevel(l, 0, 0, w, h, darkgrey, paleblue);
    l.subimage(uint16_t(base + (horizontal ? CTL_MARKH : CTL_MARKV)), 9, 0, 0);
    if (withfill) l.subimage(uint16_t(base + CTL_FILL), 15, 0, 0);
    const int16_t end = int16_t(length - CTL_THUMB);
    l.subimage(uint16_t(base + (horizontal ? CTL_THUMBH : CTL_THUMBV)), 10, horizontal ? end : 0, horizontal ? 0 : end);
    const int16_t before = -(CTL_ARROW + CTL_ARROWGAP), after = int16_t(length + CTL_ARROWGAP);
    l.subimage(uint16_t(base + (horizontal ? CTL_ARROWLEFT : CTL_ARROWUP)), first, horizontal ? before : 0, horizontal ? 0 : before);
    l.subimage(uint16_t(base + (horizontal ? CTL_ARROWRIGHT : CTL_ARROWDOWN)), second, horizontal ? after : 0, horizontal ? 0 : after);
    return image(l);
}

}  // namespace

void MKCTL_images(std::vector<MkImage>& images, uint16_t base) {
    if (images.size() < size_t(base) + CTL_COUNT) images.resize(size_t(base) + CTL_COUNT);
    MkImage* out = &images[base];
    out[CTL_HSLIDER] = slider(base, true, CTL_TRACKLENGTH, true, 1, 2);
    out[CTL_VSLIDER] = slider(base, false, CTL_TRACKLENGTH, false, 1, 2);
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
}
