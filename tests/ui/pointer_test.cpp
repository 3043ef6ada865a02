// The mouse pointer manager over a scripted mouse: button bits, the stick box's edges, the analog
// values, the button-map script, the mode stack, hot areas, and hovering, clicking, double clicking,
// dragging and dropping on the screen kit's menu panel.
#include "render/image_fixture.h"

#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/inputdevices.h"
#include "engine/memory.h"
#include "mkdata/screenkit.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"
#include "ui/mouse.h"
#include "ui/pointer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int FRAMEMS = 17;

// What the item routines saw, in order.
std::vector<std::string> calls;
ObjList* destroylist;
ObjRecord* destroyobject;

int32_t record(const char* what, uint32_t item, void* user, int32_t result) {
    calls.push_back(std::string(what) + " " + std::to_string(item) + " " + std::to_string(reinterpret_cast<intptr_t>(user)));
    return result;
}
int32_t onenter(uint32_t item, int32_t, void* user) { return record("enter", item, user, 1); }
int32_t onleave(uint32_t item, int32_t, void* user) { return record("leave", item, user, 1); }
int32_t onpress(uint32_t item, int32_t, void* user) { return record("press", item, user, PRESS_TAKEN); }
int32_t ondouble(uint32_t item, int32_t, void* user) { return record("double", item, user, PRESS_TAKEN); }
int32_t ondrop(uint32_t item, int32_t, void*) { return record("drop", item, nullptr, 0); }
// An enter routine that destroys the panel it belongs to.
int32_t destroyingenter(uint32_t item, int32_t, void*) {
    calls.push_back("destroy " + std::to_string(item));
    OBJ_destroy(destroylist, destroyobject);
    destroyobject = nullptr;
    return 1;
}

class Pointer : public ImageFrame {
protected:
    uint16_t holding = ARC_NONE;
    fs::path script;
    uint32_t start = 0;

    void addtypes(ObjTypeTable& types) override {
        types.rows[OBJTYPE_GOBJ] = ObjTypeRow{40, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
    }
    void SetUp() override {
        ImageFrame::SetUp();
        for (const char* name : {"pixlib.dat", "holding.dat", "mouse1.dat"})
            fs::create_symlink(fs::path(TOLVAR_BUILD_DIR) / name, teams() / name);
        PIX_init(200);
        holding = ARC_open("holding.dat", HOLDINGTABLESIZE);
        ASSERT_NE(holding, ARC_NONE);
        PIX_selectimageset(holding, KIT_FRONTENDSET, KIT_COMMONSET);
        clockframes = 0;
        calls.clear();
    }
    void TearDown() override {
        MOUSE_shutdown();
        mouseservices = MouseServices{};
        while (scene && scene->first) OBJ_destroy(scene, scene->first);
        PIX_shutdown();
        if (holding != ARC_NONE) ARC_close(holding);
        INPUT_shutdown();
        controllercount = 0;
        for (ControllerRec& rec : controllers) rec = ControllerRec{};
        if (!script.empty()) {
            std::error_code error;
            fs::remove(script, error);
        }
        ImageFrame::TearDown();
    }
    // A scripted mouse (device 0, times in ms from now) and the pointer started in a mode.
    void mouse(const std::string& events, int32_t mode) {
        script = root / "mouse.txt";
        std::ofstream(script) << "device mouse \"Mouse\"\n" << events;
        launchoptions.input = script.string();
        ASSERT_EQ(initcontrollers(), 1);
        start = PLAT_millis();
        MOUSE_init();
        MOUSE_setmode(mode);
    }
    // One frame: the devices polled, the pointer updated and refreshed.
    void frame() {
        PLAT_advanceclock(FRAMEMS);
        INPUT_pollall();
        MOUSE_update();
        MOUSE_refresh();
    }
    void until(uint32_t ms) {
        while (PLAT_millis() - start < ms) frame();
    }
    CursorMode& mode() { return *MOUSE_current(); }
    ObjRecord* menupanel() {
        GObjDecl decl{KIT_MENUPANELID, nullptr, nullptr, 0, 10};
        ObjRecord* panel = OBJ_create(scene, OBJTYPE_GOBJ, &decl);
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    GObjItem* button(ObjRecord* panel, int n) { return GOBJ_findchild(&GOBJ_data(panel)->item, uint32_t(n)); }
    void bind(GObjItem* item, intptr_t user, uint32_t flags = 0, void* source = nullptr) {
        EventBinding binding{};
        binding.block.callbacks[BINDSLOT_SOURCE] = source;
        binding.block.callbacks[BINDSLOT_ENTER] = reinterpret_cast<void*>(onenter);
        binding.block.callbacks[BINDSLOT_LEAVE] = reinterpret_cast<void*>(onleave);
        binding.block.callbacks[BINDSLOT_PRESS] = reinterpret_cast<void*>(onpress);
        binding.block.callbacks[BINDSLOT_DOUBLE] = reinterpret_cast<void*>(ondouble);
        binding.block.callbacks[BINDSLOT_DROP] = reinterpret_cast<void*>(ondrop);
        binding.block.flags = flags;
        binding.block.user = reinterpret_cast<void*>(user);
        GOBJ_bind(item, 1, &binding);
    }
};

TEST_F(Pointer, ImagesLoadAndModesStack) {
    mouse("", 1);
    for (int n = 0; n < CURSOR_IMAGES; n++) {
        ImageObj* image = imagedata(MOUSE_cursorimage(n));
        ASSERT_NE(image, nullptr) << n;
        EXPECT_EQ(image->width, 24);
        EXPECT_EQ(image->bits, 4);
    }
    EXPECT_EQ(MOUSE_currentmode(), 1);
    EXPECT_EQ(mode().x, 320);
    EXPECT_EQ(mode().y, 240);
    EXPECT_EQ(MOUSE_position(), uint32_t(240 << 16 | 320));
    EXPECT_TRUE(mode().flags & CURSOR_SHOWN);

    MOUSE_setmode(15);  // refused
    MOUSE_setmode(-1);
    EXPECT_EQ(MOUSE_currentmode(), 1);
    MOUSE_setmode(2);
    EXPECT_EQ(MOUSE_currentmode(), 2);
    EXPECT_FALSE(mode().flags & CURSOR_SHOWN);
    EXPECT_EQ(mode().minx, -30);
    EXPECT_EQ(mode().maxy, 30);
    MOUSE_setmode(11);
    EXPECT_TRUE(MOUSE_isdragmode());
    MOUSE_leavemode(3);  // not current: nothing
    EXPECT_EQ(MOUSE_currentmode(), 11);
    MOUSE_leavemode(CURSOR_CURRENT);
    MOUSE_leavemode(2);
    EXPECT_EQ(MOUSE_currentmode(), 1);
    MOUSE_restart();
    EXPECT_EQ(MOUSE_currentmode(), 1);
    MOUSE_leaveall();
    EXPECT_EQ(MOUSE_currentmode(), -1);
}

TEST_F(Pointer, ButtonBitsAndClicks) {
    mouse("100 button 0 0 down\n200 button 0 0 up\n300 button 0 1 down\n", 1);
    uint32_t seen = 0;
    for (int f = 0; f < 30; f++) {
        frame();
        const uint32_t b = MOUSE_pointerbuttons();
        if ((b & CURSOR_LEFTCLICK) == CURSOR_LEFTCLICK) seen |= 1;
        // A release changes the button without holding it: no click.
        if ((b & CURSOR_LEFTCHANGED) && !(b & CURSOR_LEFTHELD)) seen |= 2;
        if ((b & CURSOR_RIGHTCLICK) == CURSOR_RIGHTCLICK) seen |= 4;
        if ((b & CURSOR_LEFTHELD) && !(b & CURSOR_LEFTCHANGED)) seen |= 8;
    }
    EXPECT_EQ(seen, 15u);
    EXPECT_EQ(MOUSE_pointerbuttons(), uint32_t(CURSOR_RIGHTHELD));
}

TEST_F(Pointer, StickBoxEdgesGiveOneDirectionAndRecentre) {
    // Speed 128: a motion moves the pointer by half of it.
    struct Case {
        int dx, dy;
        uint32_t bits;
        int16_t x, y;
    } cases[] = {
        {62, 0, BTN_RIGHT, 0, 0},   // beyond +30: right, back on the centre
        {60, 0, 0, 30, 0},          // exactly +30: nothing
        {-62, 0, BTN_LEFT, 0, 0},
        {0, -70, BTN_UP, 0, 0},
        {0, 64, BTN_DOWN, 0, 0},
        {80, 80, BTN_RIGHT | BTN_DOWN, 0, 0},
        {20, -20, 0, 10, -10},
    };
    for (const Case& c : cases) {
        mouse("100 move 0 " + std::to_string(c.dx) + " " + std::to_string(c.dy) + "\n", 2);
        until(80);
        EXPECT_EQ(MOUSE_buttons(), 0u);
        uint32_t bits = 0;
        for (int f = 0; f < 4; f++) {
            frame();
            bits |= MOUSE_buttons();
        }
        EXPECT_EQ(bits, c.bits) << c.dx << "," << c.dy;
        EXPECT_EQ(mode().x, c.x) << c.dx;
        EXPECT_EQ(mode().y, c.y) << c.dy;
        MOUSE_shutdown();
        INPUT_shutdown();
    }
}

TEST_F(Pointer, AnalogValuesScaleBeyondTheDeadZone) {
    mouse("", 5);
    struct Case {
        int16_t x;
        int32_t value;
    } cases[] = {{30, 255}, {10, 0}, {-10, 0}, {11, 12}, {20, 127}, {-30, -255}, {-20, -127}, {0, 0}};
    for (const Case& c : cases) {
        mode().x = c.x;
        mode().y = int16_t(-c.x);
        int32_t x = 99, y = 99;
        MOUSE_analog(&x, &y);
        EXPECT_EQ(x, c.value) << c.x;
        EXPECT_EQ(y, -c.value) << c.x;
    }
    // A bound within the dead zone of the centre gives 0, not a division by zero.
    mode().maxx = 8;
    mode().minx = -10;
    mode().x = 25;
    int32_t x = 99;
    MOUSE_analog(&x, nullptr);
    EXPECT_EQ(x, 0);
    mode().x = -25;
    MOUSE_analog(&x, nullptr);
    EXPECT_EQ(x, 0);
}

TEST_F(Pointer, ButtonMapScriptHoldsEachWordFramesPlusOne) {
    mouse("", 7);
    struct Case {
        std::vector<uint32_t> words;
        int32_t frames;
        std::vector<uint32_t> reads;
    } cases[] = {
        {{0x10, 0x20}, 3, {0x10, 0x10, 0x10, 0x10, 0, 0, 0, 0x20, 0x20, 0x20, 0x20, 0, 0}},
        {{0x10, 0x20, 0x40}, 0, {0x10, 0x20, 0x40, 0, 0}},
        {{0x10, 0, 0x40}, 1, {0x10, 0x10, 0, 0, 0}},  // a zero word ends the script
        {{1, 2, 4, 8, 16}, 0, {1, 2, 4, 8, 0}},        // at most four words
    };
    for (const Case& c : cases) {
        MOUSE_setbuttonmap(c.words.data(), int32_t(c.words.size()), c.frames);
        std::vector<uint32_t> reads;
        for (size_t f = 0; f < c.reads.size(); f++) {
            MOUSE_update();
            reads.push_back(MOUSE_buttons());
        }
        EXPECT_EQ(reads, c.reads) << c.words.size() << " words, " << c.frames << " frames";
    }
}

TEST_F(Pointer, HotAreasHoldTenAndComeOffWithTheirObjects) {
    mouse("", 1);
    ObjRecord* panel = menupanel();
    GObjItem* root = &GOBJ_data(panel)->item;
    for (int i = 0; i < CURSOR_HOTAREAS; i++) EXPECT_TRUE(MOUSE_addhotarea(i % 2 ? root : button(panel, 1)));
    TEST_clearmessages();
    EXPECT_FALSE(MOUSE_addhotarea(root));
    EXPECT_EQ(TEST_countmessages("MOUSE_addhotarea - too many hot areas\n"), 1u);
    EXPECT_TRUE(mode().flags & CURSOR_LASTAREA);
    MOUSE_removehotarea(root);
    EXPECT_EQ(mode().hotcount, 5u);
    MOUSE_removeobject(root);  // the buttons are in its tree
    EXPECT_EQ(mode().hotcount, 0u);
    EXPECT_FALSE(mode().flags & CURSOR_LASTAREA);
}

TEST_F(Pointer, HoverClickAndDoubleClick) {
    // The pointer from the centre (320, 240) over OPTIONS (y 240..284) up onto PLAY (170..214), then
    // clicks: two within the double-click window, a third after it.
    mouse("200 move 0 0 -80\n"
          "400 button 0 0 down\n450 button 0 0 up\n"
          "550 button 0 0 down\n600 button 0 0 up\n"
          "1200 button 0 0 down\n1250 button 0 0 up\n"
          "1400 move 0 0 400\n",
          1);
    ObjRecord* panel = menupanel();
    for (int b = 1; b <= 3; b++) bind(button(panel, b), b);
    until(150);
    EXPECT_EQ(calls, std::vector<std::string>({"enter 2 2"}));
    EXPECT_EQ(MOUSE_hoveredcount(), 1);
    until(1600);
    EXPECT_EQ(calls, std::vector<std::string>({"enter 2 2", "leave 2 2", "enter 1 1", "press 1 1", "double 1 1",
                                               "press 1 1", "leave 1 1"}));
    EXPECT_EQ(MOUSE_hoveredcount(), 0);

    // A hidden pointer forgets its items with their leave routines.
    calls.clear();
    MOUSE_shutdown();
    INPUT_shutdown();
    mouse("", 1);
    frame();
    EXPECT_EQ(calls, std::vector<std::string>({"enter 2 2"}));
    MOUSE_hideall();
    EXPECT_EQ(calls, std::vector<std::string>({"enter 2 2", "leave 2 2"}));
    EXPECT_EQ(MOUSE_hoveredcount(), 0);
}

TEST_F(Pointer, DragMovesItsPictureAndCallsTheDropTarget) {
    mouse("200 move 0 0 -80\n300 button 0 0 down\n400 move 0 40 280\n700 button 0 0 up\n", 1);
    DragSource* source = MOUSE_newdragsource(MOUSE_dragbegin, MOUSE_dragmove, MOUSE_dragend, 0);
    ASSERT_NE(source, nullptr);
    ObjRecord* panel = menupanel();
    bind(button(panel, 1), 1, BIND_DRAGSOURCE, source);
    bind(button(panel, 3), 3, BIND_DROPTARGET, source);
    until(350);
    EXPECT_TRUE(source->flags & DRAG_ACTIVE);
    ASSERT_NE(source->picture, nullptr);
    EXPECT_EQ(MOUSE_current()->image, MOUSE_cursorimage(3));
    const int32_t grabbedx = source->picture->pos[0], grabbedy = source->picture->pos[1];
    EXPECT_EQ(grabbedx, KIT_MENUX + KIT_BUTTONX);  // on the pressed button
    until(600);
    EXPECT_EQ(source->picture->pos[0], grabbedx + 20);  // followed the pointer, by half the motion
    EXPECT_EQ(source->picture->pos[1], grabbedy + 140);
    until(800);
    EXPECT_FALSE(source->flags & DRAG_ACTIVE);
    EXPECT_EQ(source->picture, nullptr);
    EXPECT_EQ(source->target, GOBJ_findchild(&GOBJ_data(panel)->item, 3)->binding);
    EXPECT_EQ(MOUSE_current()->hold, nullptr);
    EXPECT_EQ(MOUSE_current()->image, MOUSE_cursorimage(0));
    EXPECT_NE(std::find(calls.begin(), calls.end(), "drop 3 0"), calls.end());
    MEM_free(0, source);
}

TEST_F(Pointer, AnItemThatDestroysItsObjectEndsTheWalk) {
    mouse("", 1);
    destroylist = scene;
    destroyobject = menupanel();
    EventBinding binding{};
    binding.block.callbacks[BINDSLOT_ENTER] = reinterpret_cast<void*>(destroyingenter);
    binding.block.callbacks[BINDSLOT_LEAVE] = reinterpret_cast<void*>(onleave);
    GOBJ_bind(button(destroyobject, 2), 1, &binding);
    frame();
    frame();
    EXPECT_EQ(calls, std::vector<std::string>({"destroy 2"}));
    EXPECT_EQ(destroyobject, nullptr);
    EXPECT_EQ(MOUSE_hoveredcount(), 0);
}

}  // namespace
