// Sliders: a 16-bit value between a minimum and a maximum, set by dragging a thumb along a track
// with the pointer, by clicking the track, or through arrow parts the caller binds. A slider lives on
// a graphic object whose children are its parts: 9 the track marker (where the thumb's range starts,
// hidden), 10 the thumb (its image position ends the range), 15 an optional fill bar that follows the
// thumb, 1/3/5/7 the first arrow and 2/4/6/8 the second.
#pragma once
#include "ui/gobjrecords.h"

#include <cstdint>

struct Slider;
using SliderChange = void (*)(Slider* slider, void* user);

// Slider flags.
enum : uint16_t {
    SLIDER_HORIZONTAL = 0x01,  // the thumb moves in x (else in y)
    SLIDER_HIDETHUMB = 0x04,   // the thumb stays hidden (unless the slider has a fill bar)
    SLIDER_FILLBAR = 0x08,     // set when part 15 exists
    SLIDER_INACTIVE = 0x10,    // given at creation: the parts are not bound either
};

// Slider part ids.
enum : uint8_t { SLIDERPART_TRACK = 9, SLIDERPART_THUMB = 10, SLIDERPART_FILL = 15 };

struct SliderDecl {
    GObjItem* object;
    int16_t* value;
    int16_t minimum, maximum;
    uint16_t flags;
    SliderChange change;
    void* user;
    uint16_t firsthot;
    const EventBinding* firstbinding;
    uint16_t secondhot;
    const EventBinding* const* secondbinding;
};

struct Slider {
    GObjItem* object;
    GObjItem* track;
    GObjItem* thumb;
    int16_t startx, starty;  // the track marker's position
    int16_t endx, endy;      // the thumb's image position
    int16_t* value;
    int16_t minimum, maximum;
    uint16_t flags;
    SliderChange change;
    void* user;
    HotItem hot;             // the track's hot rectangle: from the marker to the thumb's far edge
};

// Null when the object lacks the track or the thumb, or either has no hot items.
Slider* SLIDER_create(const SliderDecl* decl);
void SLIDER_free(Slider* slider);
bool SLIDER_parts(Slider* slider);
// Clamps the value and places the thumb from it.
void SLIDER_update(Slider* slider);
// Packed y << 16 | x, relative to the slider's object.
void SLIDER_placethumb(Slider* slider, uint32_t packed);
void SLIDER_bind(Slider* slider, const SliderDecl* decl);
void SLIDER_bindpart(uint8_t part, Slider* slider, uint16_t hotid, const EventBinding* binding);
void SLIDER_valuefromthumb(Slider* slider);
void SLIDER_stepto(Slider* slider, int16_t old);
// Pointer routines (item id, hot index, the slider).
int32_t SLIDER_thumbpress(uint32_t item, int32_t index, void* user);
int32_t SLIDER_trackpress(uint32_t item, int32_t index, void* user);
int32_t SLIDER_drag(uint32_t item, int32_t index, void* user);
