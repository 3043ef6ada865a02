/*
 * Turns pointer presses on a thumb or track into a clamped 16-bit value, and that value back into
 * a thumb position, through ratios in 256ths. SLIDER_create measures the range from where the
 * track and thumb parts first stand, binds the press routines and then places the thumb. A thumb
 * press installs SLIDER_drag as the cursor mode's hold routine, which updates the value until the
 * button is up; a track press goes through SLIDER_stepto. The bindings and the hold record point
 * into the slider, so SLIDER_free takes them back before it releases the memory.
 */
#include "ui/slider.h"

#include "engine/memory.h"
#include "render/listdraw.h"
#include "ui/graphicobjects.h"
#include "ui/pointer.h"

#include <algorithm>

namespace {

constexpr uint8_t FIRSTARROWS[4] = {1, 3, 5, 7};
constexpr uint8_t SECONDARROWS[4] = {2, 4, 6, 8};

bool horizontal(const Slider* s) { return s->flags & SLIDER_HORIZONTAL; }

// The thumb's offset from the range start and the range length, along the slider's axis.
int32_t offset(const Slider* s) { return horizontal(s) ? s->thumb->x - s->startx : s->thumb->y - s->starty; }
int32_t length(const Slider* s) { return horizontal(s) ? s->endx - s->startx : s->endy - s->starty; }

// The limits may come in either order, so they are sorted first: std::clamp needs a low bound that
// is not above the high one.
int16_t clampvalue(const Slider* s, int32_t value) {
    const int32_t lo = std::min(s->minimum, s->maximum), hi = std::max(s->minimum, s->maximum);
    return int16_t(std::clamp(value, lo, hi));
}

// Converts through 256ths, truncating twice: with limits 0 and 100 and a length of 200, offset 50
// gives 50 * 256 / 200 = 64, then 100 * 64 / 256 = 25. If the range runs backwards, offset and
// length are both negative and the ratio stays positive.
int16_t valueat(const Slider* s) {
    const int32_t l = length(s);
    if (l == 0) return s->minimum;  // no range to measure along
    return int16_t(int32_t(s->maximum - s->minimum) * ((offset(s) * 256) / l) / 256 + s->minimum);
}

// The pointer relative to the slider's object, in virtual-screen units.
uint32_t pointerinobject(const Slider* s) {
    const uint32_t at = MOUSE_position();
    int32_t x = int16_t(at & 0xFFFF), y = int16_t(at >> 16);
    if (isvirtualscreen()) {
        // The scales are 16.16 factors: at 131072 (2.0) a pointer x of 300 becomes 150. A zero
        // scale leaves the coordinate unchanged instead of dividing by it.
        if (const int32_t sx = virtualscalex()) x = int32_t(int64_t(x) * 65536 / sx);
        if (const int32_t sy = virtualscaley()) y = int32_t(int64_t(y) * 65536 / sy);
    }
    const uint32_t origin = GOBJ_extent(s->object);
    x -= int16_t(origin & 0xFFFF), y -= int16_t(origin >> 16);
    return uint32_t(uint16_t(y)) << 16 | uint16_t(x);
}

uint32_t pack(int32_t x, int32_t y) { return uint32_t(uint16_t(y)) << 16 | uint16_t(x); }

void changed(Slider* s) {
    if (s->change) s->change(s, s->user);
}

GObjItem* firstpresent(GObjItem* object, const uint8_t (&ids)[4], uint8_t* found) {
    for (uint8_t id : ids)
        if (GObjItem* part = GOBJ_findchild(object, id)) {
            *found = id;
            return part;
        }
    return nullptr;
}

void enddrag(Slider* s) {
    // The hold is cleared only if it belongs to this slider, so ending one slider leaves another's
    // drag running.
    if (CursorMode* mode = MOUSE_current(); mode && mode->holdrecord == s) {
        mode->hold = nullptr;
        mode->holdrecord = nullptr;
    }
    MOUSE_removehotarea(s->object);
}

// Gives a part its image's own first hot item back with no routines (the slider's rectangle and
// routines die with the slider).
void unbind(GObjItem* part) {
    if (!part || !part->binding) return;
    EventBinding plain{};
    plain.hot = GOBJ_hotitems(part->image);
    GOBJ_bindindex(part, 0, &plain);
}

}  // namespace

bool SLIDER_parts(Slider* s) {
    s->track = GOBJ_findchild(s->object, SLIDERPART_TRACK);
    s->thumb = GOBJ_findchild(s->object, SLIDERPART_THUMB);
    if (!s->track || !s->thumb) return false;
    return GOBJ_hotitems(s->track->image) && GOBJ_hotitems(s->thumb->image);
}

Slider* SLIDER_create(const SliderDecl* decl) {
    if (!decl || !decl->object) return nullptr;
    auto* s = static_cast<Slider*>(MEM_alloc(0, sizeof(Slider)));
    if (!s) return nullptr;
    *s = Slider{};
    s->object = decl->object;
    s->value = decl->value;
    s->minimum = decl->minimum, s->maximum = decl->maximum;
    // The caller's fill bar bit is dropped; it is set again below only if the fill part is found.
    s->flags = uint16_t(decl->flags & ~SLIDER_FILLBAR);
    s->change = decl->change, s->user = decl->user;
    if (!SLIDER_parts(s)) {
        MEM_free(0, s);
        return nullptr;
    }
    // The range must be read before SLIDER_update moves the thumb, since afterwards its position
    // no longer marks the end.
    s->startx = s->track->x, s->starty = s->track->y;
    s->endx = s->thumb->x, s->endy = s->thumb->y;
    s->track->flags &= uint8_t(~GOBJF_VISIBLE);
    if (GObjItem* fill = GOBJ_findchild(s->object, SLIDERPART_FILL)) {
        s->flags |= SLIDER_FILLBAR;
        GOBJ_owndrawlist(fill);
    }
    // Binding precedes the first update because SLIDER_bind sizes the track's hot rectangle from
    // the thumb's position, which is still the end of the range here.
    if (!(decl->flags & SLIDER_INACTIVE)) SLIDER_bind(s, decl);
    SLIDER_update(s);
    return s;
}

void SLIDER_free(Slider* s) {
    if (!s) return;
    enddrag(s);
    unbind(s->track);
    unbind(s->thumb);
    MEM_free(0, s);
}

void SLIDER_update(Slider* s) {
    if (!s) return;
    int32_t r = 0;
    if (s->value) {
        *s->value = clampvalue(s, *s->value);
        // The fraction is 0 at the minimum and 256 at the maximum: value 25 of 0 to 100 gives 64,
        // which is 50 along a length of 200. Equal limits or a missing value leave 0, the start of
        // the range.
        if (s->maximum != s->minimum) r = (*s->value - s->minimum) * 256 / (s->maximum - s->minimum);
    }
    int32_t x = s->thumb->x, y = s->thumb->y;
    if (horizontal(s))
        x = s->startx + r * (s->endx - s->startx) / 256;
    else
        y = s->starty + r * (s->endy - s->starty) / 256;
    SLIDER_placethumb(s, pack(x, y));
}

void SLIDER_placethumb(Slider* s, uint32_t packed) {
    if (!s) return;
    int32_t x = int16_t(packed & 0xFFFF), y = int16_t(packed >> 16);
    // Both axes are clamped, so a pointer that strays sideways cannot pull the thumb off its
    // track.
    x = std::clamp<int32_t>(x, std::min(s->startx, s->endx), std::max(s->startx, s->endx));
    y = std::clamp<int32_t>(y, std::min(s->starty, s->endy), std::max(s->starty, s->endy));
    if (s->flags & SLIDER_FILLBAR) GOBJ_shiftcommands(GOBJ_findchild(s->object, SLIDERPART_FILL), x, 4);
    if (!(s->flags & SLIDER_HIDETHUMB) || (s->flags & SLIDER_FILLBAR)) s->thumb->flags |= GOBJF_VISIBLE;
    s->thumb->x = int16_t(x), s->thumb->y = int16_t(y);
}

void SLIDER_bindpart(uint8_t part, Slider* s, uint16_t hotid, const EventBinding* binding) {
    GOBJ_bind(GOBJ_findchild(s->object, part), hotid, binding);
}

void SLIDER_bind(Slider* s, const SliderDecl* decl) {
    const HotItem* thumbhot = GOBJ_hotitems(s->thumb->image);
    const HotItem* trackhot = GOBJ_hotitems(s->track->image);
    if (!thumbhot || !trackhot) return;
    EventBinding thumb{};
    thumb.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(&SLIDER_thumbpress);
    thumb.block.user = s;
    GOBJ_bindindex(s->thumb, 0, &thumb);

    s->hot = HotItem{trackhot->id, trackhot->x, trackhot->y, int16_t(s->thumb->x + thumbhot->width - s->track->x),
                     int16_t(s->thumb->y + thumbhot->height - s->track->y)};
    EventBinding track{};
    track.hot = &s->hot;
    track.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(&SLIDER_trackpress);
    track.block.user = s;
    track.block.flags = BIND_WHILEHELD;
    GOBJ_bindindex(s->track, 0, &track);

    uint8_t id = 0;
    if (decl->firstbinding && firstpresent(s->object, FIRSTARROWS, &id)) SLIDER_bindpart(id, s, decl->firsthot, decl->firstbinding);
    // The second binding comes through a pointer to a pointer, so both levels are tested before
    // use.
    if (decl->secondbinding && *decl->secondbinding && firstpresent(s->object, SECONDARROWS, &id))
        SLIDER_bindpart(id, s, decl->secondhot, *decl->secondbinding);
}

// The change callback runs on every call with a slider, even if the value is the same or the
// slider has no value to write.
void SLIDER_valuefromthumb(Slider* s) {
    if (!s) return;
    if (s->value) *s->value = valueat(s);
    SLIDER_placethumb(s, pack(s->thumb->x, s->thumb->y));
    changed(s);
}

void SLIDER_stepto(Slider* s, int16_t old) {
    if (!s || !s->value || s->maximum < 1) return;
    int32_t value = valueat(s);
    // A click near the thumb can truncate to the old value, so it is forced one step towards the
    // click. With limits 0 and 100, length 200 and old 25, offset 51 still reads as 25; click is
    // 13056 against 12800 for at, so the value becomes 26.
    if (value == old) {
        const int64_t click = int64_t(offset(s)) * 256;
        const int64_t at = int64_t(length(s)) * (old - s->minimum) * 256 / s->maximum;
        value = click < at ? old - 1 : old + 1;
    }
    *s->value = clampvalue(s, value);
    changed(s);
}

int32_t SLIDER_thumbpress(uint32_t item, int32_t index, void* user) {
    auto* s = static_cast<Slider*>(user);
    CursorMode* mode = MOUSE_current();
    if (!s || !mode) return PRESS_PASSON;
    mode->hold = &SLIDER_drag;
    mode->holdrecord = s;
    MOUSE_addhotarea(s->object);
    // The hold is in place before this first run, so the thumb jumps to the pointer at once and
    // enddrag can undo the hold if the slider is inactive.
    SLIDER_drag(item, index, s);
    return PRESS_TAKEN;
}

int32_t SLIDER_drag(uint32_t, int32_t, void* user) {
    auto* s = static_cast<Slider*>(user);
    if (!s) return 0;
    if (s->flags & SLIDER_INACTIVE) {
        enddrag(s);
        return 0;
    }
    if (MOUSE_pointerbuttons() & CURSOR_LEFTHELD) {
        SLIDER_placethumb(s, pointerinobject(s));
        SLIDER_valuefromthumb(s);
        return 0;
    }
    // The button is up: with equal limits the thumb returns to the start, and the value is taken a
    // last time before the hold ends.
    if (s->minimum == s->maximum) SLIDER_placethumb(s, pack(s->startx, s->starty));
    SLIDER_valuefromthumb(s);
    enddrag(s);
    return 0;
}

int32_t SLIDER_trackpress(uint32_t, int32_t, void* user) {
    auto* s = static_cast<Slider*>(user);
    if (!s || (s->flags & SLIDER_INACTIVE) || !s->value) return PRESS_PASSON;
    // The old value is kept before the thumb moves, because SLIDER_stepto compares it with the
    // value at the clicked place.
    const int16_t old = *s->value;
    if (s->minimum == s->maximum)
        SLIDER_placethumb(s, pack(s->startx, s->starty));
    else
        SLIDER_placethumb(s, pointerinobject(s));
    SLIDER_stepto(s, old);
    return PRESS_TAKEN;
}
