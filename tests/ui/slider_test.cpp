// Sliders on the builder's slider pictures: the thumb placed from the value, values from clicks on
// the track and from drags, equal limits, a range of no length, the fill bar, the track's own hot
// rectangle and the parts a slider needs.
#include "controls_fixture.h"

#include "ui/slider.h"

namespace {

// Reset by make() and raised by onchange, so a test reads how often the slider reported since it
// was made.
int changes;
void onchange(Slider*, void*) { changes++; }

// Reads a little-endian 16-bit word byte by byte, so p needs no alignment; the cast brings back
// the sign, so FE FF gives -2.
int16_t readword(const uint8_t* p) { return int16_t(p[0] | p[1] << 8); }

class Sliders : public ControlFrame {
protected:
    // The slider keeps working on this variable through the pointer in its declaration: presses
    // write it, and a test may set it directly and then call SLIDER_update.
    int16_t value = 0;
    GObj* object = nullptr;
    static constexpr int16_t X = 100, Y = 200;

    // Replaces object, so a caller that makes several sliders frees the slider and destroys the
    // old object first. Returns null when either the object or the slider can't be made.
    Slider* make(uint16_t image, int16_t minimum, int16_t maximum, int16_t start, uint16_t flags = SLIDER_HORIZONTAL) {
        object = makeobject(commonimage(image), X, Y);
        if (!object) return nullptr;
        // Set before SLIDER_create, which clamps it and places the thumb from it: a start of 12
        // with limits 0 to 10 becomes 10.
        value = start;
        changes = 0;
        SliderDecl decl{&object->item, &value, minimum, maximum, flags, onchange, nullptr, 0, nullptr, 0, nullptr};
        return SLIDER_create(&decl);
    }
};

// Clicks and drags leave the thumb at the pointer instead of snapping it to the value: a click at
// 96 gives 6, whose own place would be 112. The division truncates, so 180 gives 10 * 245 / 256 =
// 9. At 96 it would give 5, the value already held, yet a click beyond the thumb has to move the
// value by at least one, hence 6.
TEST_F(Sliders, ThumbValueClicksAndDrags) {
    enum Action { NONE, CLICK, DRAG };
    struct Case {
        const char* what;
        int16_t minimum, maximum, start;
        Action action;
        int32_t at;  // pointer x relative to the slider
        int16_t value, thumbx;
    } cases[] = {
        {"halfway", 0, 10, 5, NONE, 0, 5, 94},
        {"clamped to the maximum", 0, 10, 12, NONE, 0, 10, CTL_THUMBRANGE},
        {"below the minimum", -5, 5, -9, NONE, 0, -5, 0},
        {"click just right of the thumb", 0, 10, 5, CLICK, 96, 6, 96},
        {"click just left of the thumb", 0, 10, 5, CLICK, 92, 4, 92},
        {"click far right", 0, 10, 5, CLICK, 180, 9, 180},
        {"click on the thumb's own value goes down", 0, 10, 5, CLICK, 90, 4, 90},
        {"equal limits: thumb stays at the start", 3, 3, 3, CLICK, 120, 3, 0},
        {"drag past the end", 0, 10, 2, DRAG, 400, 10, CTL_THUMBRANGE},
        {"drag before the start", 0, 10, 7, DRAG, -50, 0, 0},
        {"drag to a quarter", 0, 100, 0, DRAG, 47, 25, 47},
        {"equal limits: drag returns to the start", 4, 4, 4, DRAG, 120, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slider* s = make(CTL_HSLIDER, c.minimum, c.maximum, c.start);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->startx, 0);
        EXPECT_EQ(s->endx, CTL_THUMBRANGE);
        if (c.action == CLICK) {
            pointer(X + c.at, Y + 5, true);
            EXPECT_EQ(SLIDER_trackpress(0, 0, s), PRESS_TAKEN);
            // One report per click, even with equal limits, where the value stays 3.
            EXPECT_EQ(changes, 1);
        } else if (c.action == DRAG) {
            // The grab point is not the final one. In the quarter case the press is at 23 and the
            // drag ends at 47 with the thumb at 47, so the thumb follows the pointer itself,
            // without an offset from the grab.
            pointer(X + c.at / 2, Y + 5, true);
            EXPECT_EQ(SLIDER_thumbpress(0, 0, s), PRESS_TAKEN);
            EXPECT_EQ(MOUSE_current()->holdrecord, s);
            pointer(X + c.at, Y + 40, true);  // off the track vertically: only x counts
            EXPECT_EQ(MOUSE_current()->hold(0, 0, s), 0);
            // The hold handler is called by hand, once with the button down and once with it up;
            // the second call ends the drag and clears the handler.
            pointer(X + c.at, Y + 40, false);
            EXPECT_EQ(MOUSE_current()->hold(0, 0, s), 0);
            EXPECT_EQ(MOUSE_current()->hold, nullptr);
            EXPECT_EQ(MOUSE_current()->hotcount, 0u);
        }
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(s->thumb->x, c.thumbx);
        EXPECT_EQ(s->thumb->y, 0);
        // The slider goes before its object, because freeing it still resets the bindings on the
        // object's items.
        SLIDER_free(s);
        OBJ_destroy(scene, object->record);
    }
}

TEST_F(Sliders, VerticalSliderMovesOnlyInY) {
    // Flags of 0 lack SLIDER_HORIZONTAL, which makes the slider vertical; the pointer's x, 300 to
    // the side, must then have no effect.
    Slider* s = make(CTL_VSLIDER, 0, 10, 5, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->thumb->y, 94);
    EXPECT_EQ(s->thumb->x, 0);
    pointer(X + 300, Y + 150, true);
    SLIDER_trackpress(0, 0, s);
    EXPECT_EQ(value, 7);  // 10 * (150 * 256 / 188) / 256
    EXPECT_EQ(s->thumb->x, 0);
    EXPECT_EQ(s->thumb->y, 150);
    SLIDER_free(s);
}

TEST_F(Sliders, FillBarFollowsTheThumbAndTrackGetsItsOwnRectangle) {
    Slider* s = make(CTL_HSLIDER, 0, 10, 5);
    ASSERT_NE(s, nullptr);
    // make() never passes this flag; SLIDER_create sets it for this image, which has a fill part.
    EXPECT_TRUE(s->flags & SLIDER_FILLBAR);
    GObjItem* fill = GOBJ_findchild(&object->item, SLIDERPART_FILL);
    ASSERT_NE(fill, nullptr);
    EXPECT_TRUE(GOBJ_hasowndrawlist(fill));
    // box is kept across SLIDER_update below, so the update has to edit the item's own list in
    // place; a newly allocated list would leave box stale.
    const uint8_t* box = GOBJ_skipto(fill->list + 4, fill->listend, 1);
    ASSERT_NE(box, nullptr);
    const int16_t left = readword(box + 4);
    EXPECT_EQ(readword(box + 8), left + 94);
    value = 10;
    SLIDER_update(s);
    EXPECT_EQ(readword(box + 8), left + CTL_THUMBRANGE);
    // The image's own fill list is untouched.
    const uint8_t* shared = PIX_image(commonimage(CTL_FILL));
    ASSERT_NE(shared, nullptr);
    EXPECT_NE(fill->list, shared);

    // Track marker hidden, its binding the slider's rectangle from the marker to the thumb's far edge.
    EXPECT_FALSE(s->track->flags & GOBJF_VISIBLE);
    ASSERT_NE(s->track->binding, nullptr);
    EXPECT_EQ(s->track->binding->hot, &s->hot);
    EXPECT_EQ(s->hot.width, CTL_THUMBRANGE + CTL_THUMB);
    EXPECT_EQ(s->hot.height, CTL_TRACKWIDTH);
    EXPECT_TRUE(s->track->binding->block.flags & BIND_WHILEHELD);
    EXPECT_EQ(s->track->binding->block.user, s);
    EXPECT_EQ(s->thumb->binding->block.user, s);
    // Freed: no binding keeps a pointer into the slider.
    GObjItem* track = s->track;
    SLIDER_free(s);
    ASSERT_NE(track->binding, nullptr);
    EXPECT_EQ(track->binding->block.user, nullptr);
    EXPECT_EQ(track->binding->hot, GOBJ_hotitems(commonimage(CTL_MARKH)));
}

TEST_F(Sliders, ArrowsBoundFromTheDeclarationAndInactiveSlidersStayUnbound) {
    object = makeobject(commonimage(CTL_HSCROLL), X, Y);
    ASSERT_NE(object, nullptr);
    EventBinding first{}, second{};
    // Tags to tell the two bindings apart; the test only compares them and never follows them.
    first.block.user = reinterpret_cast<void*>(1);
    second.block.user = reinterpret_cast<void*>(2);
    // The declaration takes the first arrow's binding directly but the second through a pointer to
    // a pointer, hence this extra variable.
    const EventBinding* secondptr = &second;
    SliderDecl decl{&object->item, &value, 0, 10, SLIDER_HORIZONTAL, nullptr, nullptr, CTL_HOTARROW, &first, CTL_HOTARROW, &secondptr};
    Slider* s = SLIDER_create(&decl);
    ASSERT_NE(s, nullptr);
    // The scroll bar has arrows 3 and 4: the first present of 1, 3, 5, 7 and of 2, 4, 6, 8.
    EXPECT_EQ(GOBJ_findchild(&object->item, 3)->binding->block.user, first.block.user);
    EXPECT_EQ(GOBJ_findchild(&object->item, 4)->binding->block.user, second.block.user);
    SLIDER_free(s);

    GObj* other = makeobject(commonimage(CTL_HSLIDER), X, Y + 50);
    // The declaration is reused with its arrow bindings still set, so the null users below come
    // from SLIDER_INACTIVE and not from missing bindings.
    decl.object = &other->item;
    decl.flags = SLIDER_HORIZONTAL | SLIDER_INACTIVE;
    s = SLIDER_create(&decl);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->thumb->binding->block.user, nullptr);
    EXPECT_EQ(GOBJ_findchild(&other->item, 1)->binding->block.user, nullptr);
    value = 3;
    pointer(X + 150, Y + 55, true);
    // On an active slider a click at 150 would give 7; here the press is passed on and the value
    // stays 3.
    EXPECT_EQ(SLIDER_trackpress(0, 0, s), PRESS_PASSON);
    EXPECT_EQ(value, 3);
    SLIDER_free(s);
}

TEST_F(Sliders, MissingPartsAndRangesOfNoLength) {
    // A range of no length: the thumb sits on the marker; any thumb position gives the minimum.
    std::vector<MkImage> common;
    MKCTL_images(common, 0);
    MkDrawList flat;
    // Marker and thumb share x 30, so start and end coincide and the usual division by the track's
    // length has no valid divisor.
    flat.subimage(CTL_MARKH, 9, 30, 0);
    flat.subimage(CTL_THUMBH, 10, 30, 0);
    MkDrawList nothumb;
    nothumb.subimage(CTL_MARKH, 9, 0, 0);
    MkDrawList bare;  // a thumb without hot items
    bare.subimage(CTL_MARKH, 9, 0, 0);
    bare.subimage(CTL_FILL, 10, 40, 0);
    // Taken before the images are appended, so it is the index of the first one; the other two
    // follow at +1 and +2.
    const uint16_t flatimage = uint16_t(common.size());
    common.push_back(MkImage{flat.bytes(), {}});
    common.push_back(MkImage{nothumb.bytes(), {}});
    common.push_back(MkImage{bare.bytes(), {}});
    useimages(common);

    Slider* s = make(flatimage, 2, 8, 6);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->thumb->x, 30);
    pointer(X + 30, Y, true);
    SLIDER_thumbpress(0, 0, s);
    // The press alone already changes the value from 6 to the minimum, before any hold call.
    EXPECT_EQ(value, 2);
    pointer(X + 30, Y, false);
    MOUSE_current()->hold(0, 0, s);
    EXPECT_EQ(value, 2);
    value = 7;
    SLIDER_trackpress(0, 0, s);
    EXPECT_EQ(value, 2);
    SLIDER_free(s);

    // No slider is made without a thumb, nor with a thumb that has no hot items.
    EXPECT_EQ(make(uint16_t(flatimage + 1), 0, 10, 5), nullptr);
    EXPECT_EQ(make(uint16_t(flatimage + 2), 0, 10, 5), nullptr);
}

}  // namespace
