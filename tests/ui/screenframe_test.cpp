// A screen over the builder's screen kit drawn into the frame: the three-button menu panel slides in
// from the right (kind 5, with its bounce), and the first frame after the slide-in shows it in place
// with the focused button highlighted; back slides it out again.
#include "kit_fixture.h"

#include "engine/archive.h"
#include "engine/inputdevices.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "mkdata/screenkit.h"
#include "ui/controls.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"
#include "ui/screens.h"
#include "ui/transitions.h"

#include <gtest/gtest.h>

#include <array>

namespace {

const char* const texts[] = {"MAIN MENU", "PLAY", "OPTIONS", "QUIT"};
const TextList textlist{4, texts};

ObjList* items;
ObjRecord* panel;

void init(void*) {
    GObjDecl decl{KIT_MENUPANELID, &textlist, nullptr, 0, 10};
    panel = OBJ_create(items, OBJTYPE_GOBJ, &decl);
    ASSERT_NE(panel, nullptr);
    panel->pos[0] = 640;
    Control* first = CTRL_add(CONTROLTYPE_MENU, nullptr);
    CTRL_add(CONTROLTYPE_MENU, nullptr);
    CTRL_add(CONTROLTYPE_MENU, nullptr);
    CTRL_setfocus(first);
}

int16_t event(void*, Control*, int16_t code) {
    TransDesc in{panel, 0, TRANSKIND_XDOWNBOUNCE, 16}, out{panel, 640, TRANSKIND_XUP, 16};
    if (code == UICODE_SLIDEIN) TRANS_node(&in);
    if (code == UICODE_SLIDEOUT) TRANS_node(&out);
    if (code == UICODE_DOWN && CTRL_getfocus() && CTRL_getfocus()->next) CTRL_setfocus(CTRL_getfocus()->next);
    GObjItem* root = &GOBJ_data(panel)->item;
    int index = 0;
    for (Control* c = *CTRL_chain(); c; c = c->next, index++)
        GOBJ_setstate(GOBJ_findchild(root, uint32_t(index + 1)), c == CTRL_getfocus() ? 1 : 0);
    return code;
}

void leave(void*) {
    OBJ_destroy(items, panel);
    panel = nullptr;
}

ScreenDef pane{init, event, leave, nullptr, nullptr, 0, {255, 255}, 255, SCRF_BACKENDS};

class ScreenFrame : public KitFrame {
protected:
    void addtypes(ObjTypeTable& types) override {
        types.rows[OBJTYPE_GOBJ] = ObjTypeRow{8, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
    }
    void SetUp() override {
        KitFrame::SetUp();
        TASK_init(16);
        RAND_init(7);
        items = scene;
    }
    void TearDown() override {
        if (SCR_active()) {
            SCR_pushset(nullptr);
            SCR_close();
        }
        RAND_shutdown();
        TASK_shutdown();
        KitFrame::TearDown();
    }
    // One menu frame two ticks after the last.
    static uint8_t step() {
        PLAT_advanceclock(34);
        return SCR_step();
    }
    static std::array<int, 3> rgb(const std::vector<uint16_t>& frame, int x, int y) {
        uint16_t p = at(frame, x, y);
        return {(p >> 11) << 3, ((p >> 5) & 63) << 2, (p & 31) << 3};
    }
};

TEST_F(ScreenFrame, PanelSlidesInAndShowsTheFocusedButton) {
    ASSERT_NE(SCR_open(view, scene, nullptr, 80, 256, 20), nullptr);
    SCR_pushset(&pane);
    int frames = 0;
    std::vector<int32_t> path;
    while (SCR_active()->state != SCRSTATE_RUN && frames++ < 100) {
        step();
        if (panel) path.push_back(panel->pos[0]);
    }
    ASSERT_EQ(SCR_active()->state, SCRSTATE_RUN);
    // Leftwards 32 a frame, past the target and back out by 32, then home.
    ASSERT_GE(path.size(), 20u);
    EXPECT_EQ(path.back(), 0);
    int32_t lowest = 640, furthest = 0;
    bool reached = false;
    for (int32_t x : path) {
        lowest = std::min(lowest, x);
        if (x == 0) reached = true;
        if (reached) furthest = std::max(furthest, x);
    }
    EXPECT_EQ(lowest, 0) << "never drawn left of its place";
    EXPECT_GT(furthest, 0) << "the bounce";
    EXPECT_LE(furthest, 32);
    // The first frame after the slide-in: the panel in place, the first button highlighted.
    step();
    std::vector<uint16_t> frame = front();
    auto corner = rgb(frame, KIT_MENUX + 1, KIT_MENUY + 1);
    EXPECT_GT(corner[0], 200) << "the gold frame at the panel's corner";
    EXPECT_GT(corner[1], 150);
    const int bx = KIT_MENUX + KIT_BUTTONX + 10;
    auto lit = rgb(frame, bx, KIT_MENUY + KIT_BUTTONY[0] + 6);
    EXPECT_GT(lit[0], lit[2] + 60) << "the focused button is gold";
    for (int b = 1; b < 3; b++) {
        auto normal = rgb(frame, bx, KIT_MENUY + KIT_BUTTONY[b] + 6);
        EXPECT_GT(normal[2], normal[0] + 60) << "button " << b << " is blue";
    }
    for (int x = 0; x < KIT_MENUX; x += 7)
        for (int y = 0; y < 480; y += 7) ASSERT_EQ(at(frame, x, y), 0) << x << "," << y << ": nothing left of the panel";
    // Down moves the highlight; back slides the panel out to the right and ends the run.
    CTRL_postevent(-1, UICODE_DOWN, nullptr);
    step();  // the posted code arrives
    step();
    frame = front();
    auto second = rgb(frame, bx, KIT_MENUY + KIT_BUTTONY[1] + 6);
    EXPECT_GT(second[0], second[2] + 60) << "the second button now";
    CTRL_postevent(-1, UICODE_BACK, nullptr);
    frames = 0;
    int32_t last = 0;
    while (SCR_active() && SCR_active()->state != SCRSTATE_DONE && frames++ < 100) {
        step();
        if (panel) {
            EXPECT_GE(panel->pos[0], last) << "out to the right";
            last = panel->pos[0];
        }
    }
    EXPECT_EQ(SCR_active()->state, SCRSTATE_DONE);
    EXPECT_EQ(last, 640);
    EXPECT_EQ(panel, nullptr) << "exited";
}

}  // namespace
