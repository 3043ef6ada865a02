// The builder's control pictures carry every part and hot item the controls look up: the sliders'
// track, thumb, fill bar and arrows, the menu row's looks, value arrows and hot item, the name field's
// cursor box, and the controls panel's cells, headers, scroll bars, field and sliders.
#include "controls_fixture.h"

#include "ui/menulist.h"
#include "ui/slider.h"

#include <string>

namespace {

class ControlArt : public ControlFrame {};

TEST_F(ControlArt, EveryPartTheControlsUseIsThere) {
    struct Part {
        uint16_t image;
        std::vector<uint8_t> path;  // child ids from the image's root
        bool hot;
    };
    std::vector<Part> parts;
    for (uint16_t slider : {uint16_t(CTL_HSLIDER), uint16_t(CTL_VSLIDER), uint16_t(CTL_HSCROLL), uint16_t(CTL_VSCROLL),
                            uint16_t(CTL_ROWSLIDER)}) {
        parts.push_back({slider, {SLIDERPART_TRACK}, true});
        parts.push_back({slider, {SLIDERPART_THUMB}, true});
        const bool scrollh = slider == CTL_HSCROLL || slider == CTL_ROWSLIDER;
        parts.push_back({slider, {uint8_t(scrollh ? 3 : 1)}, true});
        parts.push_back({slider, {uint8_t(scrollh ? 4 : 2)}, true});
    }
    parts.push_back({CTL_HSLIDER, {SLIDERPART_FILL}, false});
    parts.push_back({CTL_MENUROW, {MENU_VALUELEFT}, true});
    parts.push_back({CTL_MENUROW, {MENU_VALUERIGHT}, true});
    parts.push_back({CTL_EDITFIELD, {CTL_EDITCURSORCHILD}, false});
    for (int d = 0; d < 5; d++)
        for (int r = 0; r < 5; r++) parts.push_back({CTL_PANEL, {uint8_t(CTL_PANELGRIDSLOTS[d] - 1 + r)}, true});
    for (int h = 0; h < 3; h++) parts.push_back({CTL_PANEL, {uint8_t(CTL_PANELHEADERS - 1 + h)}, false});
    for (uint8_t id : {CTL_PANELVSCROLL, CTL_PANELHSCROLL, CTL_PANELBAR, CTL_PANELFIELD, CTL_PANELSLIDER})
        parts.push_back({CTL_PANEL, {id}, false});
    parts.push_back({CTL_PANEL, {CTL_PANELVSCROLL, SLIDERPART_THUMB}, true});
    parts.push_back({CTL_PANEL, {CTL_PANELHSCROLL, 3}, true});
    parts.push_back({CTL_PANEL, {CTL_PANELFIELD, CTL_EDITCURSORCHILD}, false});
    for (int r = 0; r < 6; r++) parts.push_back({CTL_MENUPANEL, {uint8_t(CTL_PANELROWS - 1 + r)}, true});
    parts.push_back({CTL_MENUPANEL, {CTL_PANELROWSLIDER, MENU_SLIDERUP}, true});

    for (const Part& p : parts) {
        GObj* object = makeobject(commonimage(p.image), 0, 0);
        ASSERT_NE(object, nullptr) << p.image;
        GObjItem* item = &object->item;
        std::string where = std::to_string(p.image);
        for (uint8_t id : p.path) {
            item = GOBJ_findchild(item, id);
            where += "/" + std::to_string(id);
        }
        ASSERT_NE(item, nullptr) << where;
        if (p.hot) {
            EXPECT_NE(GOBJ_hotitems(item->image), nullptr) << where;
        }
        OBJ_destroy(scene, object->record);
    }

    // A row's state list holds every look, and its own hot item; the cursor's list starts with a
    // half-intensity box.
    GObj* row = makeobject(commonimage(CTL_MENUROW), 0, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_NE(GOBJ_hotitems(row->item.image), nullptr);
    for (uint8_t look = 0; look < MENUROW_STATES; look++) {
        GOBJ_selectstate(&row->item, look, false);
        EXPECT_EQ(row->item.statechild->image, commonimage(uint16_t(CTL_ROWLOOKS + look))) << int(look);
    }
    const uint8_t* cursor = PIX_image(commonimage(CTL_EDITCURSOR));
    ASSERT_NE(cursor, nullptr);
    EXPECT_EQ(cursor[4] & 0x1F, 5);
}

}  // namespace
