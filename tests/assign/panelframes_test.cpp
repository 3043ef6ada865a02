// The play adjustment panel and the team banner drawn over the builder's match image set
// ("holding.dat" 74, 76): frames written to TOLVAR_BUILD_DIR "/testoutput/panel-*.png".
#include "render/image_fixture.h"

#include "assign/assign.h"
#include "assign/compiler.h"
#include "assign/playpanel.h"
#include "engine/archive.h"
#include "engine/inputdevices.h"
#include "frontend/frontend.h"
#include "league/gameteams.h"
#include "league/players.h"
#include "match/gamestart.h"
#include "match/player.h"
#include "match/state.h"
#include "mkdata/playbookwriter.h"
#include "mkdata/screenkit.h"
#include "platform/pngwrite.h"
#include "presentation/display.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"

#include "framepixels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds the smallest play library the panel can work on. The formation row gives slot 0 group 0,
// slots 1 to 3 group 1 and the other seven group 2. Group 0 leads through list 0 to script 0
// alone, which is why the quarterback's only choice reads THROW; group 1 has two entries, so the
// runner has something to step through.
MkLibrary library() {
    MkLibrary lib;
    lib.scripts = {{40, 0, {{19, 0, 0, 0}}}, {41, 1, {{10, 20, 32, 0}}}, {42, 2, {{1, 2, 0, 0}, {10, 40, 32, 0}}},
                   {43, 3, {{27, 0, 0, 0}}}};
    lib.lists = {{0, {0}}, {4, {1, 2}}, {3, {3}}};
    lib.groups = {{{0, -1}}, {{1, -2}, {2, -1}}, {{2, -1}}};
    lib.formations = {{0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2}};
    lib.names = {"THROW", "SLANT", "POST", "BLOCK", "ROUTES"};
    return lib;
}

// Fixture that puts a complete match picture behind the panel: images, fonts, two teams, a play
// library and an editor record. Most of that state is global, so whatever SetUp fills TearDown has
// to empty again, or the next test starts with it.
class PanelFrames : public ImageFrame {
protected:
    // ARC_NONE until the open succeeds, which tells TearDown whether there is an archive to close.
    uint16_t holding = ARC_NONE;
    std::vector<uint8_t> block;
    // The editor record points at this member, so that pointer must be cleared before the fixture
    // is destroyed.
    PanelState storage{};

    void addtypes(ObjTypeTable& types) override {
        types.rows[OBJTYPE_GOBJ] = ObjTypeRow{40, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
        types.rows[3] = ObjTypeRow{4, OBJ_GROUPDATASIZE, OBJ_groupcreate, OBJ_groupdestroy, nullptr, OBJ_groupdraw};
    }
    void SetUp() override {
        ImageFrame::SetUp();
        PANEL_forgetchanges();
        // The links must exist before the archives are opened by bare name further down.
        // create_symlink throws if the name is already there, so teams() has to start without
        // these two files.
        for (const char* name : {"pixlib.dat", "holding.dat"})
            std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / name, teams() / name);
        inittext("fonts01.dat", 180);
        for (int entry : {0, 1, 2, 3, 13}) ASSERT_GE(alloctextslot(entry), 0);
        PIX_init(200);
        holding = ARC_open("holding.dat", HOLDINGTABLESIZE);
        ASSERT_NE(holding, ARC_NONE);
        PIX_selectimageset(holding, KIT_MATCHSET, KIT_COMMONSET);
        const char* names[2] = {"HILLS", "RIVERS"};
        const char* players[11] = {"PASSER", "RUNNER", "WIDEONE", "WIDETWO", "TACKLE", "GUARD",
                                   "CENTRE", "GUARD", "TACKLE", "END", "SLOT"};
        for (int side = 0; side < 2; side++) {
            TeamRecord& team = *TEAM_data(side);
            team = TeamRecord{};
            team.header.teamid = uint8_t(side ? 7 : 3);
            team.playslot = -1;
            std::snprintf(team.header.name, sizeof team.header.name, "%s", names[side]);
            // Every roster slot is marked empty first; the loop below then fills only the first
            // eleven, with jerseys 12 to 22.
            for (int slot = 0; slot < ROSTER_SLOTS; slot++) team.players[slot].jersey = JERSEY_EMPTY;
            for (int s = 0; s < 11; s++) {
                PlayerEntry& entry = team.players[s];
                std::snprintf(entry.name, sizeof entry.name, "%s", players[s]);
                entry.jersey = uint8_t(12 + s);
                // Slot 0 is the quarterback, 1 the halfback, 2 and 3 the wide receivers. The rest
                // are all entered as centres, whatever their names say.
                entry.position = uint8_t(s == 0 ? POS_QB : s == 2 || s == 3 ? POS_WR : s == 1 ? POS_HB : POS_C);
                // Field slot s holds roster player s, so panel selection 0 shows PASSER and
                // selection 1 RUNNER.
                team.onfield[s] = int16_t(s);
            }
        }
        offenceside = 0, defenceside = 1;
        DISP_init(scene);
        block = MKPB_buildlibrary(library());
        ASSERT_TRUE(PANEL_uselibrarycopy(block.data(), uint32_t(block.size())));
        EntryModeWord = ENTRYMODE_PRACTICE;
        practicesubmode = 1;
        editorrecord = EditorRecord{};
        // Copies eight letters and no terminator, so the reset of the record just above has to
        // come first.
        std::memcpy(editorrecord.custom + CUSTOM_NAME, "MY DRIVE", 8);
        editorrecord.panel = &storage;
        editorrecord.sidekind = 1;
        editorrecord.mode = 2;
        // Handed over last, once the record has its storage, side and mode.
        PANEL_setplay(&editorrecord);
    }
    // googletest runs this even when an ASSERT in SetUp stopped it halfway, hence the checks on
    // scene and holding. The panel lets go of the record and the library first, the scene's
    // objects go next, and the images and their archive are released last.
    void TearDown() override {
        PANEL_show(0, 0);
        PANEL_teambanner(0, 0);
        PANEL_setplay(nullptr);
        PANEL_droplibrarycopy();
        editorrecord = EditorRecord{};
        DISP_free();
        while (scene && scene->first) OBJ_destroy(scene, scene->first);
        PIX_shutdown();
        if (holding != ARC_NONE) ARC_close(holding);
        for (int side = 0; side < 2; side++) *TEAM_data(side) = TeamRecord{};
        EntryModeWord = 0;
        practicesubmode = 0;
        ImageFrame::TearDown();
    }
    static void savepng(const std::vector<uint16_t>& frame, const std::string& name) { FRAME_save(frame, "testoutput", name); }
    // Counts pixels that are not 0 in a half-open region: x1 and y1 are outside it, so
    // neighbouring regions can share an edge.
    static int ink(const std::vector<uint16_t>& frame, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += at(frame, x, y) != 0;
        return n;
    }
    // Pixels of the region that differ between two frames.
    static int changed(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += at(a, x, y) != at(b, x, y);
        return n;
    }
    std::vector<uint16_t> draw() {
        updateframe();
        updateframe();
        return front();
    }
};

TEST_F(PanelFrames, ThePanelShowsItsPagesPlayerAndChoiceAndFollowsTheInput) {
    using namespace panelart;
    PANEL_show(1, 0);
    ASSERT_EQ(PANEL_isopen(), 1);
    PanelState* panel = PANEL_state();
    ASSERT_GE(panel->item, 0);
    // Opened on the quarterback: his line and his only choice.
    EXPECT_EQ(std::string(DISP_text(panel->item, PANELTEXT_NAME + 1)), "PASSER");
    EXPECT_EQ(std::string(DISP_text(panel->item, PANELTEXT_CHOICE + 1)), "THROW");
    std::vector<uint16_t> opened = draw();
    savepng(opened, "panel-open.png");
    EXPECT_GT(ink(opened, LEFT, TOP, RIGHT, BOTTOM), 60000) << "the panel at the bottom";
    EXPECT_EQ(ink(opened, 0, 120, 640, 300), 0) << "nothing over the middle of the field";
    // The team-colour stripe along its top edge wears side 0's colour.
    const uint32_t colour = TEAM_colour(3);
    const uint16_t stripe = at(opened, LEFT + 150, TOP + 1);
    // The pixel is 5-6-5, so shifting back loses the low bits: a full red of 255 returns as 248, a
    // full green as 252. The tolerance of 12 absorbs this.
    EXPECT_NEAR((stripe >> 11) << 3, int(colour >> 16), 12);
    EXPECT_NEAR(((stripe >> 5) & 63) << 2, int((colour >> 8) & 255), 12);

    // The next player and the page "PLAY": the tabs swap and the texts change.
    PANEL_handleinput(PANELKEY_NEXT, 0);
    PANEL_handleinput(0x100000, 0);
    ASSERT_EQ(panel->selected, 1);
    ASSERT_EQ(panel->page, PANELPAGE_PLAY);
    EXPECT_EQ(std::string(DISP_text(panel->item, PANELTEXT_NAME + 1)), "RUNNER");
    std::vector<uint16_t> stepped = draw();
    savepng(stepped, "panel-play.png");
    // Each tab region is 280 by 34 pixels, 9520 in all, so the bound asks for about a fifth of
    // them to change.
    EXPECT_GT(changed(opened, stepped, LEFT + 20, TOP + 8, LEFT + 300, TOP + 42), 2000) << "tab TYPE dimmed";
    EXPECT_GT(changed(opened, stepped, LEFT + 300, TOP + 8, LEFT + 580, TOP + 42), 2000) << "tab PLAY lit";
    EXPECT_GT(changed(opened, stepped, LEFT + 60, TOP + 50, RIGHT - 60, TOP + 70), 50) << "the player line";

    // A variant stepped on the runner notes him once in the panel's list of changed players (the
    // cameras read it), however often he is changed.
    ASSERT_EQ(PANEL_changedslots()[0], 0xFF);
    PANEL_handleinput(PANELKEY_UP, 0);
    PANEL_handleinput(PANELKEY_UP, 0);
    EXPECT_EQ(PANEL_changedslots()[0], 1);
    EXPECT_EQ(PANEL_changedslots()[1], 0xFF);

    // Closing takes the picture away.
    PANEL_show(0, 0);
    std::vector<uint16_t> closed = draw();
    EXPECT_EQ(ink(closed, LEFT, TOP, RIGHT, BOTTOM), 0);
}

TEST_F(PanelFrames, TheBannerNamesBothTeams) {
    // Replaces the practice mode set by SetUp; TearDown puts the mode back to 0.
    EntryModeWord = 2;
    PANEL_teambanner(1, 0);
    std::vector<uint16_t> frame = draw();
    savepng(frame, "panel-banner.png");
    // The region is 600 by 48, or 28800 pixels, so the banner must cover nearly all of it.
    EXPECT_GT(ink(frame, 20, 72, 620, 120), 25000);
    EXPECT_EQ(ink(frame, 0, 200, 640, 480), 0);
    // Both names stand on it, the defence's on the left.
    EXPECT_STREQ(PANEL_bannertext(0), "RIVERS");
    EXPECT_STREQ(PANEL_bannertext(1), "HILLS");
    EXPECT_GT(ink(frame, 36, 78, 120, 96), 0);
    EXPECT_GT(ink(frame, 540, 78, 604, 96), 0);
    PANEL_teambanner(0, 0);
    EXPECT_EQ(ink(draw(), 20, 72, 620, 120), 0);
}

}  // namespace
