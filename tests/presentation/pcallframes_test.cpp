// The play-calling screen in a seeded demo, drawn on the accelerator back end through the match's
// own frame: the first frame of a screen in its choosing state whose defence shows its play panel.
// Both sides' panels and the scoreboard strip are in, the defence's three play diagrams are drawn
// (dark fields with light symbols), and the picture record of a diagram has the layout the image
// objects read. Written beside the build (pcallframes/choosing.png); the same seed draws the same
// bytes. The screen is one graphic object: over the demo's first screens the image library's table
// of graphic objects and the object lists never run out, and closing the screen gives back what it
// took.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "framepixels.h"
#include "engine/archive.h"
#include "engine/inputdevices.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "game/programmain.h"
#include "match/match_fixture.h"
#include "presentation/pcalldraw.h"
#include "presentation/playcalling.h"
#include "render/accel_fixture.h"
#include "render/imageobjects.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"

namespace {

class PcallFrames : public MatchWorld {
protected:
    void SetUp() override {
        MatchWorld::SetUp();
        fillservices();
        LeagueHooks.entrymode = []() { return EntryModeWord; };
        initmathops();
        renderkind = RENDERKIND_GLIDE;
        GLIDE_failload(false);
        ASSERT_EQ(GLIDE_load(), 1);
        startmeterdisplay();
        ASSERT_TRUE(RAST_isopen());
        FRAMES_start(true, "", FrameSelect{});
        linkanimations();
        // The image library as the game starts it: graphic objects get their child items.
        PIX_init(1000);
    }
    void TearDown() override {
        endmatch();
        PIX_shutdown();
        shutdownhardware();
        hardwareservices = HardwareServices{};
        stoprender();
        killmathops();
        MatchWorld::TearDown();
    }

    // The demo of the seed up to the first choosing step whose defence shows its three diagrams;
    // that step's frame drawn by the match. Empty when none came.
    // The demo of the seed, started; false when the match did not start.
    bool startdemo(uint32_t seed) {
        endmatch();
        resetworld(seed);
        // The game's ten random streams: the screen's browsing and cameras draw the presentation's.
        RAND_shutdown();
        RAND_fixseed(true, seed);
        RAND_init(10);
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        FRAMES_start(false, "", FrameSelect{});
        const bool started = rununtil([]() { return currentmode != GAME_start; }, 5);
        FRAMES_start(true, "", FrameSelect{});
        return started;
    }

    Frame choosing(uint32_t seed) {
        if (!startdemo(seed)) return {};
        auto ready = []() {
            if (currentmode != GAME_framecallback || pcallscreen != 3) return false;
            if (pcallsides[PCALL_DEFENCE].flags & PCF_FORMPHASE) return false;
            for (int i = 0; i < 3; i++)
                if (!PCALLDRAW_diagram(PCALL_DEFENCE, i)) return false;
            return pcallsides[PCALL_DEFENCE].status != PCSTATUS_CALLED;
        };
        if (!rununtil(ready, 60000)) return {};
        FRAMES_start(false, "", FrameSelect{});
        rununtil([]() { return true; }, 1);
        FRAMES_start(true, "", FrameSelect{});
        return FRAME_grab();
    }

    template <class Test>
    static int share(const Frame& f, int x0, int y0, int x1, int y1, Test test) {
        return FRAME_count(f, x0, y0, x1, y1, test) * 100 / ((x1 - x0) * (y1 - y0));
    }
};

TEST_F(PcallFrames, ChoosingScreenShowsBothSidesPanelsAndThreeDiagrams) {
    const Frame first = choosing(SEED);
    ASSERT_FALSE(first.empty()) << "no choosing step with the defence's diagrams";
    FRAME_save(first, "pcallframes", "choosing.png");
    ASSERT_NE(PCALLDRAW_decl(), nullptr) << "the match read the screen's declaration";
    EXPECT_TRUE(PCALLDRAW_panelshown(PCPANEL_DEFPLAY));
    EXPECT_FALSE(PCALLDRAW_panelshown(PCPANEL_DEFFORM));
    EXPECT_TRUE(PCALLDRAW_panelshown(PCPANEL_SCORE));
    for (int i = 1; i <= 3; i++) EXPECT_STRNE(PCALLDRAW_text(PCPANEL_DEFPLAY, i), "") << "play name " << i;
    auto glass = [](Rgb c) { return c.b > c.r && c.b >= c.g && c.r < 90 && c.b < 140; };
    auto dark = [](Rgb c) { return c.r < 40 && c.g < 40 && c.b < 60; };
    auto symbol = [](Rgb c) { return c.r > 120 || c.g > 120 || c.b > 120; };
    EXPECT_GT(share(first, 60, 68, 580, 84, glass), 60) << "the defence's panel header";
    EXPECT_GT(share(first, 20, 455, 620, 476, glass), 60) << "the scoreboard strip";
    // The offence (a computer) browses its formations: its formation panel is in.
    EXPECT_TRUE(PCALLDRAW_panelshown(PCPANEL_OFFFORM) || PCALLDRAW_panelshown(PCPANEL_OFFREADY));
    EXPECT_GT(share(first, 60, 252, 580, 268, glass), 60) << "the offence's panel";
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE(i);
        const int x0 = 54 + 186 * i, y0 = PCALLDRAW_TOP[PCALL_DEFENCE] + 40;
        EXPECT_GT(share(first, x0, y0, x0 + 160, y0 + 128, dark), 60) << "the diagram's field";
        EXPECT_GT(FRAME_count(first, x0, y0, x0 + 160, y0 + 128, symbol), 100) << "the diagram's symbols";
    }
    const Frame again = choosing(SEED);
    EXPECT_TRUE(again == first) << "the same seed drew another frame";
}

// The messages of a full image library's table or object list pool.
static std::vector<std::string> exhausted() {
    std::vector<std::string> found;
    std::lock_guard<std::mutex> hold(testmessages::mutex);
    for (const std::string& text : testmessages::texts)
        if (text.find("GRAPHIC OBJECTS REGISTERED") != std::string::npos || text.find("OUT OF LISTS") != std::string::npos)
            found.push_back(text);
    return found;
}

TEST_F(PcallFrames, TheScreenIsOneObjectAndGivesBackWhatItTakes) {
    ASSERT_TRUE(startdemo(SEED));
    TEST_clearmessages();
    // The first two screens, drawn now and then while they are up (their texts are made).
    int opened = 0, closed = 0;
    bool was = false;
    for (int pass = 0; pass < 40000 && closed < 2 && currentmode; pass++) {
        FRAMES_start(!(was && pass % 16 == 0), "", FrameSelect{});
        rununtil([]() { return true; }, 1);
        const bool open = PCALLDRAW_isopen();
        if (open && !was) {
            opened++;
            int registered = 0;
            for (uint32_t i = 0; i < PIX_objectcount(); i++) registered += PIX_object(i) == PCALLDRAW_object();
            EXPECT_EQ(registered, 1) << "screen " << opened << ": its object is registered once";
            GObj* root = GOBJ_data(PCALLDRAW_object());
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(root->item.childcount, uint32_t(PCALL_PANELS + 22 + 2)) << "panels, tags and bars are its children";
        }
        closed += was && !open;
        was = open;
    }
    FRAMES_start(true, "", FrameSelect{});
    EXPECT_EQ(closed, 2) << "two screens came and went";
    EXPECT_EQ(exhausted(), std::vector<std::string>{});

    // Opened again and again, drawn, and closed: closing gives back the object, its registration,
    // its text objects and its diagram pictures.
    ASSERT_TRUE(rununtil([]() { return pcallscreen == 3; }, 40000));
    ObjList* list = GAME_objectlist();
    ASSERT_NE(list, nullptr);
    int cycles = 0;
    for (; cycles < 8; cycles++) {
        SCOPED_TRACE(cycles);
        PCALLDRAW_close();
        const uint32_t gobjs = OBJ_freeblocks(OBJTYPE_GOBJ), registered = PIX_objectcount();
        PCALLDRAW_open(list);
        ASSERT_TRUE(PCALLDRAW_isopen());
        EXPECT_EQ(OBJ_freeblocks(OBJTYPE_GOBJ), gobjs - 1);
        EXPECT_EQ(PIX_objectcount(), registered + 1);
        FRAMES_start(false, "", FrameSelect{});
        rununtil([]() { return true; }, 1);
        FRAMES_start(true, "", FrameSelect{});
        if (!PCALLDRAW_isopen()) break;  // the match's own screen ended
        GObj* root = GOBJ_data(PCALLDRAW_object());
        ASSERT_NE(root, nullptr);
        uint32_t texts = 0, pictures = 0;
        for (ObjRecord* o = root->objects ? root->objects->first : nullptr; o; o = o->next) texts++;
        for (int side = 0; side < 2; side++)
            for (int k = 0; k < 3; k++) pictures += PCALLDRAW_diagram(side, k) != nullptr;
        EXPECT_GT(texts, 20u) << "its texts were made";
        const uint32_t images = OBJ_freeblocks(OBJTYPE_IMAGE), gobjsopen = OBJ_freeblocks(OBJTYPE_GOBJ);
        const uint32_t registeredopen = PIX_objectcount();
        PCALLDRAW_close();
        EXPECT_EQ(OBJ_freeblocks(OBJTYPE_IMAGE), images + texts + pictures);
        EXPECT_EQ(OBJ_freeblocks(OBJTYPE_GOBJ), gobjsopen + 1);
        EXPECT_EQ(PIX_objectcount(), registeredopen - 1);
        PCALLDRAW_open(list);
    }
    EXPECT_EQ(cycles, 8);
    EXPECT_EQ(exhausted(), std::vector<std::string>{});
}

}  // namespace
