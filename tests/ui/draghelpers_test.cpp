// The speaker dial and the team-logo drag list over the builder's front-end image set, driven by a
// scripted mouse (the pointer moves half the device's motion); frames written to
// TOLVAR_BUILD_DIR "/testoutput/drag-*.png".
#include "render/image_fixture.h"

#include "audio/sound.h"
#include "engine/archive.h"
#include "engine/controllers.h"
#include "engine/inputdevices.h"
#include "engine/memory.h"
#include "mkdata/screenkit.h"
#include "platform/pngwrite.h"
#include "ui/draghelpers.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"
#include "ui/mouse.h"
#include "ui/piccache.h"
#include "ui/pointer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Step of the simulated clock. until() stops at the first step on or past the time asked for, so
// when only these steps move the clock, until(350) takes 21 of them and ends at 357 ms. Checks
// therefore sit well clear of the script's event times.
constexpr int FRAMEMS = 17;

// Captions of the targets dropped on, in order. It lives outside the fixture, so SetUp empties it
// before each test.
std::vector<std::string> drops;
// The drag source arrives as the callback's argument, and its target leads to the caption given to
// setdragitem. A drop without a source or caption is still recorded, as "?", so that it shows up
// in the comparison.
int32_t ondrop(uint32_t, int32_t, void* argument) {
    auto* source = static_cast<DragSource*>(argument);
    const char* caption = source ? DRAGLIST_caption(source->target) : nullptr;
    drops.push_back(caption ? caption : "?");
    return 0;
}
int buttonpresses;
int32_t onbutton(uint32_t, int32_t, void*) {
    buttonpresses++;
    return PRESS_TAKEN;
}

class DragHelpers : public ImageFrame {
protected:
    // Stays ARC_NONE until the archive is open, which lets TearDown run after a SetUp that stopped
    // early.
    uint16_t holding = ARC_NONE;
    fs::path script;
    // The speaker settings are global: SetUp keeps them here and TearDown puts them back, since
    // the tests overwrite them with marker values.
    int32_t speakers[4] = {};

    void addtypes(ObjTypeTable& types) override {
        types.rows[OBJTYPE_GOBJ] = ObjTypeRow{40, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
    }
    void SetUp() override {
        ImageFrame::SetUp();
        for (const char* name : {"pixlib.dat", "holding.dat", "mouse1.dat", "tmsmlogo.dat"})
            fs::create_symlink(fs::path(TOLVAR_BUILD_DIR) / name, teams() / name);
        PIX_init(200);
        holding = ARC_open("holding.dat", HOLDINGTABLESIZE);
        ASSERT_NE(holding, ARC_NONE);
        PIX_selectimageset(holding, KIT_FRONTENDSET, KIT_COMMONSET);
        for (int n = 0; n < 4; n++) speakers[n] = SND_getspeaker(n);
        drops.clear();
        buttonpresses = 0;
    }
    // The objects are destroyed while the image library is still up, and the archive is closed
    // only after the library that selected its sets from it.
    void TearDown() override {
        for (int n = 0; n < 4; n++) SND_setspeaker(n, speakers[n]);
        MOUSE_shutdown();
        while (scene && scene->first) OBJ_destroy(scene, scene->first);
        PIX_shutdown();
        if (holding != ARC_NONE) ARC_close(holding);
        INPUT_shutdown();
        // The controller table is global too, and mouse() expects initcontrollers() to find
        // exactly one device, so nothing may carry over into the next test.
        controllercount = 0;
        for (ControllerRec& rec : controllers) rec = ControllerRec{};
        ImageFrame::TearDown();
    }
    // A scripted mouse (times in ms from now; motion in device units, twice the pointer's).
    void mouse(const std::string& events) {
        script = root / "mouse.txt";
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before initcontrollers() runs.
        std::ofstream(script) << "device mouse \"Mouse\"\n" << events;
        launchoptions.input = script.string();
        ASSERT_EQ(initcontrollers(), 1);
        start = PLAT_millis();
        MOUSE_init();
        MOUSE_setmode(1);
    }
    // Takes a time counted from mouse(), not a duration: until(350) followed by until(700) runs
    // about 350 ms more, and a time already past does nothing. Polling comes first in each step so
    // that the mouse update sees the input of that same step.
    void until(uint32_t ms) {
        while (PLAT_millis() - start < ms) {
            PLAT_advanceclock(FRAMEMS);
            INPUT_pollall();
            MOUSE_update();
            MOUSE_refresh();
        }
    }
    // The declaration carries no position, so it is written afterwards to both the object record
    // and its root item, which must agree.
    ObjRecord* object(uint16_t image, int16_t x = 0, int16_t y = 0) {
        GObjDecl decl{image, nullptr, nullptr, 0, 10};
        ObjRecord* made = OBJ_create(scene, OBJTYPE_GOBJ, &decl);
        EXPECT_NE(made, nullptr);
        if (made) {
            made->pos[0] = x, made->pos[1] = y;
            GOBJ_data(made)->item.x = x, GOBJ_data(made)->item.y = y;
        }
        return made;
    }
    GObjItem* child(ObjRecord* panel, uint32_t id) { return GOBJ_findchild(&GOBJ_data(panel)->item, id); }
    std::vector<uint16_t> draw(const char* name) {
        updateframe();
        updateframe();
        std::vector<uint16_t> frame = front();
        std::vector<uint8_t> rgb(640 * 480 * 3);
        for (size_t i = 0; i < frame.size(); i++) {
            // Widens 5-6-5 pixels to 8 bits a channel by shifting alone, so full white 0xFFFF
            // becomes 248, 252, 248.
            rgb[3 * i] = uint8_t((frame[i] >> 11) << 3);
            rgb[3 * i + 1] = uint8_t(((frame[i] >> 5) & 63) << 2);
            rgb[3 * i + 2] = uint8_t((frame[i] & 31) << 3);
        }
        fs::create_directories(std::string(TOLVAR_BUILD_DIR) + "/testoutput");
        EXPECT_TRUE(PLAT_writepng((std::string(TOLVAR_BUILD_DIR) + "/testoutput/" + name).c_str(), rgb.data(), 640, 480));
        return frame;
    }
    // Counts the pixels that are not black. The right and bottom edges are excluded: 395, 311 to
    // 401, 317 covers 6 x 6 = 36 pixels.
    static int ink(const std::vector<uint16_t>& frame, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += at(frame, x, y) != 0;
        return n;
    }
    uint32_t start = 0;
};

TEST_F(DragHelpers, PresetsPlaceShowAndTellAsTheTableSays) {
    ObjRecord* panel = object(DIAL_PANEL);
    DragSource* source = setdialdrag(panel, onbutton, DIAL_BUTTON);
    ASSERT_NE(source, nullptr);
    const DialGeometry* g = DIAL_geometry();
    EXPECT_EQ(g->radius, 110);
    EXPECT_EQ(g->centrex, 312);
    EXPECT_EQ(g->centrey, 228);
    struct Case {
        int32_t preset;
        bool shown;
        int32_t angles[4];    // -1: not placed by the preset
        bool told;
    };
    // In these cases only preset 2 shows the handles and tells the speakers. Presets 0, 255 and 1
    // move some handles silently, and the unknown preset 7 changes nothing.
    const Case cases[] = {
        {2, true, {2560, 3584, 512, 1536}, true},
        {0, false, {2560, 3584, -1, -1}, false},
        {255, false, {3072, -1, -1, -1}, false},
        {1, false, {3072, -1, -1, -1}, false},
        {7, false, {-1, -1, -1, -1}, false},
    };
    for (const Case& c : cases) {
        for (int n = 0; n < 4; n++) {
            // Plants values that no case produces, so an untouched speaker still reads 99 and an
            // untouched handle 100 + n. The 0 passed below places the handle without telling the
            // speaker, which would overwrite the 99.
            SND_setspeaker(n, 99);
            placedialhandle(uint8_t(DIAL_FIRSTHANDLE + n), 100 + n, 0);   // somewhere no preset places it
        }
        setdialpreset(panel, c.preset);
        for (int n = 0; n < 4; n++) {
            const uint8_t h = uint8_t(DIAL_FIRSTHANDLE + n);
            EXPECT_EQ(GOBJ_isshown(child(panel, h)), c.shown) << c.preset << " handle " << int(h);
            EXPECT_EQ(DIAL_handleangle(h), c.angles[n] < 0 ? 100 + n : c.angles[n]) << c.preset << " speaker " << n;
            // A speaker's setting is 16 times the handle's angle: 3584 is told as 57344. A whole
            // turn is 4096 in angles and 65536 in settings.
            EXPECT_EQ(SND_getspeaker(n), c.told && c.angles[n] >= 0 ? c.angles[n] * 16 : 99) << c.preset << " speaker " << n;
        }
    }
    // Preset 2's handles stand on the circle: speaker 2 at 512 (down and right of the centre).
    setdialpreset(panel, 2);
    // Angle 512 is an eighth of a turn, and 110 * cos 45° is 77.8, rounded to 78. The item stands
    // at 390, 306 and its middle 8 further on at 398, 314, the centre of the area checked for ink.
    GObjItem* h = child(panel, DIAL_FIRSTHANDLE + 2);
    EXPECT_EQ(h->x, 312 + 78);
    EXPECT_EQ(h->y, 228 + 78);
    std::vector<uint16_t> frame = draw("drag-dial.png");
    EXPECT_GT(ink(frame, 395, 311, 401, 317), 30) << "speaker 2's handle drawn where it stands";
    // 254: each speaker's own setting, told again.
    for (int n = 0; n < 4; n++) SND_setspeaker(n, (1000 + 300 * n) * 16);
    setdialpreset(panel, 254);
    for (int n = 0; n < 4; n++) EXPECT_EQ(DIAL_handleangle(uint8_t(DIAL_FIRSTHANDLE + n)), 1000 + 300 * n);
    // A handle placed where it stands does not tell the speaker again.
    SND_setspeaker(0, 5);
    // Preset 254 left this handle at 1000. Telling the speaker again would replace the planted 5
    // with 16000.
    placedialhandle(DIAL_FIRSTHANDLE, 1000, 1);
    EXPECT_EQ(SND_getspeaker(0), 5);
    // The source belongs to the caller of setdialdrag; TearDown destroys only the scene's objects.
    MEM_free(0, source);
}

// Half of 156, -164 takes the pointer from 320, 240 to 398, 158, and half of -156, 376 on to 320,
// 346. Handle middles circle around 320, 236, so the release is 110 straight below: angle 1024,
// setting 1024 * 16 = 16384.
TEST_F(DragHelpers, DraggingSpeakerOnesHandleBelowTheCentreSetsAQuarterTurn) {
    // From the screen's centre (320, 240) onto speaker 1's handle at 3584 (its middle at 398, 158),
    // press, then straight below the dial's centre (320, 346), and let go.
    mouse("200 move 0 156 -164\n300 button 0 0 down\n400 move 0 -156 376\n600 button 0 0 up\n");
    ObjRecord* panel = object(DIAL_PANEL);
    DragSource* source = setdialdrag(panel, onbutton, DIAL_BUTTON);
    ASSERT_NE(source, nullptr);
    setdialpreset(panel, 2);
    // Stops between the press at 300 and the move at 400, while the drag is held.
    until(350);
    const uint32_t at = MOUSE_position();
    EXPECT_EQ(MOUSE_current()->hold != nullptr, true) << "the drag started at " << (at & 0xFFFF) << "," << (at >> 16);
    until(700);
    EXPECT_EQ(DIAL_handleangle(DIAL_FIRSTHANDLE + 1), 1024);
    EXPECT_EQ(SND_getspeaker(1), 16384);
    EXPECT_EQ(MOUSE_current()->hold, nullptr);
    MEM_free(0, source);
}

TEST_F(DragHelpers, HiddenHandlesRefuseTheDrag) {
    mouse("200 move 0 156 -164\n300 button 0 0 down\n400 move 0 -156 376\n600 button 0 0 up\n");
    ObjRecord* panel = object(DIAL_PANEL);
    DragSource* source = setdialdrag(panel, onbutton, DIAL_BUTTON);
    setdialpreset(panel, 2);
    // Hiding the last handle alone must refuse a drag that starts on speaker 1's handle, which is
    // itself still visible.
    child(panel, DIAL_LASTHANDLE)->flags &= uint8_t(~GOBJF_VISIBLE);
    // Set after the preset, since preset 2 tells the speakers and would overwrite the marker.
    SND_setspeaker(1, 7);
    until(700);
    EXPECT_EQ(DIAL_handleangle(DIAL_FIRSTHANDLE + 1), 3584);
    EXPECT_EQ(SND_getspeaker(1), 7);
    MEM_free(0, source);
}

TEST_F(DragHelpers, TheLogoListOpensOnAClickAndDropsALogoOnATarget) {
    // The toggle button at the top left (its middle 100, 20), then logo 3 (its cell's middle
    // 298, 174) dragged onto the target (middle 510, 422), then the list's own title strip (300, 135):
    // while the list is out it is the pointer's hot area, and its title puts it away.
    // Presses lie past the double-click window of the one before.
    mouse("200 move 0 -440 -440\n300 button 0 0 down\n350 button 0 0 up\n"
          "500 move 0 396 308\n800 button 0 0 down\n900 move 0 424 496\n1100 button 0 0 up\n"
          "1200 move 0 -420 -574\n1500 button 0 0 down\n1550 button 0 0 up\n");
    PicCache* cache = PICCACHE_create("tmsmlogo.dat", DRAGLIST_LOGOTABLE);
    ASSERT_NE(cache, nullptr);
    const uint16_t button = uint16_t(0x8000 | KIT_BUTTON << 3);
    ObjRecord* toggle = object(button);
    ObjRecord* target = object(button, 400, 400);
    DragList* list = newdraglist(scene, cache, nullptr);
    ASSERT_NE(list, nullptr);
    // Slot 0 is for the logo being dragged; the list's own logos start at DRAGLIST_FIRSTPART and
    // must all be loaded before the list is first shown.
    for (int i = 0; i < DRAGLIST_LOGOS; i++) ASSERT_NE(list->pictures[DRAGLIST_FIRSTPART + i], nullptr) << i;
    EXPECT_EQ(list->active, 0);
    EXPECT_FALSE(GOBJ_isshown(&GOBJ_data(list->panel)->item));
    setdraglisthandlers(list, toggle);
    setdragitem(target, list, "TARGET ONE");
    GOBJ_data(target)->item.binding->block.callbacks[BINDSLOT_DROP] = reinterpret_cast<void*>(&ondrop);
    until(400);
    EXPECT_EQ(list->active, 1);
    EXPECT_TRUE(GOBJ_isshown(&GOBJ_data(list->panel)->item));
    std::vector<uint16_t> shown = draw("drag-list.png");
    EXPECT_GT(ink(shown, 282, 158, 314, 190), 500) << "logo 3 in its cell";
    // Between the press at 800 and the move at 900: the logo is already picked up but has not left
    // its cell.
    until(850);
    EXPECT_EQ(getdragselection(list), 3);
    ASSERT_NE(list->source->picture, nullptr);
    EXPECT_EQ(list->pictures[0], list->pictures[DRAGLIST_FIRSTPART + 3]) << "the dragged logo in the first slot";
    until(1150);
    EXPECT_EQ(drops, std::vector<std::string>{"TARGET ONE"});
    EXPECT_EQ(list->source->picture, nullptr);
    until(1700);
    EXPECT_EQ(list->active, 0);
    EXPECT_FALSE(GOBJ_isshown(&GOBJ_data(list->panel)->item));
    // A reset hides it too; freeing purges the cache, whose pinned logos stay until it goes.
    list->active = 1;
    resetdraglist(list);
    EXPECT_EQ(list->active, 0);
    PICCACHE_get(cache, 40);
    // The list goes before the cache it was made over; the cache itself stays alive so that its
    // nodes can be counted.
    freedraglist(list);
    int kept = 0;
    // Pinned pictures count 1 and others 100, so a single unpinned picture that survived the purge
    // spoils the sum.
    for (PicCacheNode* node = cache->first; node; node = node->next) kept += node->flags & PICCACHE_PINNED ? 1 : 100;
    EXPECT_EQ(kept, DRAGLIST_LOGOS);
    PICCACHE_destroy(cache);
}

}  // namespace
