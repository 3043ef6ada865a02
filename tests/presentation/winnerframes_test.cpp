// The winner scenes over the builder's art ("holding.dat" match image set and captions, "pix01.dat"
// background tiles), drawn on the accelerator back end with scripted buttons: the objects slide in,
// the captions fade up, the button sends everything out. The waiting frames are written to
// TOLVAR_BUILD_DIR "/testoutput/winner-*.png" for a person to look at.
#include "render/image_fixture.h"
#include "engine/archive.h"
#include "engine/inputdevices.h"
#include "engine/random.h"
#include "engine/texttables.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "match/state.h"
#include "mkdata/screenkit.h"
#include "platform/pngwrite.h"
#include "presentation/winner.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"

#include "framepixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

class WinnerFrames : public ImageFrame {
protected:
    uint16_t holding = ARC_NONE;
    // Static because the service callbacks capture nothing. These members outlive a test, so SetUp
    // resets the counters and the kept frame.
    static inline std::vector<uint16_t> waitingframe;
    static inline int frames = 0, waitingframes = 0, pressat = 0;
    // The scene record as it was after the latest frame, so a test can still read the caption when
    // the show has returned.
    static inline WinnerScene seen{};

    void addtypes(ObjTypeTable& types) override {
        types.rows[OBJTYPE_GOBJ] = ObjTypeRow{40, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
        types.listpoolsize = 12;
    }
    void SetUp() override {
        ImageFrame::SetUp();
        std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / "holding.dat", teams() / "holding.dat");
        inittext("fonts01.dat", 180);
        for (int entry : {0, 1, 2, 3, 13}) ASSERT_GE(alloctextslot(entry), 0);
        ASSERT_EQ(TEXT_init(), 1);
        PIX_init(200);
        holding = ARC_open("holding.dat", HOLDINGTABLESIZE);
        ASSERT_NE(holding, ARC_NONE);
        PIX_selectimageset(holding, KIT_MATCHSET, KIT_COMMONSET);
        // The fixed seed comes before RAND_init, so a second RAND_init later starts the same
        // sequence over.
        RAND_fixseed(true, 77);
        RAND_init(5);
        const char* names[2][2] = {{"HARBOR CITY", "HARBOR"}, {"RIDGE VALLEY", "RIDGE"}};
        for (int side = 0; side < 2; side++) {
            TeamRecord& team = *TEAM_data(side);
            team = TeamRecord{};
            team.header.teamid = uint8_t(side ? 7 : 3);
            std::snprintf(team.header.name, sizeof team.header.name, "%s", names[side][0]);
            std::snprintf(team.header.statname, sizeof team.header.statname, "%s", names[side][1]);
        }
        frames = waitingframes = 0;
        // A frame number far out of reach: the button stays up until the frame callback chooses a
        // moment.
        pressat = 1 << 30;
        waitingframe.clear();
        // Static, because the presentation is given a pointer to it that is used long after SetUp
        // has returned; TearDown takes it back.
        static const WinnerServices scripted{
            [] { return frames == pressat ? WINNER_OUTBUTTON : 0u; },
            [] {
                updateframe();
                frames++;
                seen = WINNER_record();
                // The first frame with the captions fully up: kept, and the button pressed later.
                if (seen.waiting && seen.alpha >= 255 && waitingframe.empty()) {
                    // Only the first full frame is kept, since the condition asks for an empty
                    // one. If 90 frames have run by then, the button is down at frame 93.
                    waitingframe = front();
                    pressat = frames + 3;
                }
                if (seen.waiting) waitingframes++;
                // After 2000 frames the button counts as pressed in each frame, so a scene that
                // never gets its captions up can still be sent out and the test fails on the empty
                // frame.
                if (frames > 2000) pressat = frames;   // never loops for ever
            }};
        WINNER_setservices(&scripted);
        // WINNER_scene returns no scene before the end sequence.
        gamestate.gamephase = PHASE_ENDSEQUENCE;
    }
    void TearDown() override {
        WINNER_setservices(nullptr);
        WINNER_setstate();
        gamestate = GameState{};
        TEXT_shutdown();
        PIX_shutdown();
        if (holding != ARC_NONE) ARC_close(holding);
        // The team records are global; names and scores set here would otherwise show up in later
        // tests.
        for (int side = 0; side < 2; side++) *TEAM_data(side) = TeamRecord{};
        RAND_shutdown();
        RAND_fixseed(false, 0);
        EntryModeWord = 0;
        ImageFrame::TearDown();
    }
    static void savepng(const std::vector<uint16_t>& frame, const std::string& name) { FRAME_save(frame, "testoutput", name); }
    // Pixels of the region whose colour is bright gold-ish (lettering and rules).
    static int golden(const std::vector<uint16_t>& frame, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const uint16_t p = at(frame, x, y);
                // Splits a pixel of 5, 6 and 5 bits and scales each part up to eight bits, so a
                // full red of 31 becomes 248. Yellow, 0xFFE0, gives 248, 252, 0 and counts; white
                // fails on its blue.
                const int r = (p >> 11) << 3, g = ((p >> 5) & 63) << 2, b = (p & 31) << 3;
                n += r > 180 && g > 130 && b < 120;
            }
        return n;
    }
    // Counts pixels that are exactly black. The backdrop test allows fewer than 6144 of them, a
    // fiftieth of the screen.
    static int dark(const std::vector<uint16_t>& frame, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += at(frame, x, y) == 0;
        return n;
    }
};

TEST_F(WinnerFrames, TheChampionsSlideInWaitAndLeaveOnTheButton) {
    EntryModeWord = ENTRYMODE_SEASON;
    // The second team wins, so the winner's card can't be right merely by showing side 0.
    TEAM_data(0)->score = 17;
    TEAM_data(1)->score = 24;
    // (WINNER_run's choice of the scene is tested on its own.)
    WINNER_show(WINNERSTATE_CHAMPIONS);
    // Asserted, because everything after it reads pixels from this frame.
    ASSERT_FALSE(waitingframe.empty()) << "the scene never waited with its captions up";
    savepng(waitingframe, "winner-champions.png");
    EXPECT_TRUE(WINNER_record().ended) << "the button sent the objects out and the scene ended";
    // The backdrop fills the screen; the title's gold lettering at the top, both cards' plates.
    EXPECT_LT(dark(waitingframe, 0, 0, 640, 480), 640 * 480 / 50);
    EXPECT_GT(golden(waitingframe, 120, 36, 520, 100), 1500) << "CHAMPIONS";
    EXPECT_GT(golden(waitingframe, 10, 270, 310, 320), 300) << "the winner's score";
    EXPECT_GT(golden(waitingframe, 100, 360, 540, 420), 300) << "the captions";
    const WinnerScene& s = WINNER_record();
    ASSERT_EQ(s.lines, 0) << "cleared on the way out";
    EXPECT_EQ(s.kind, WINNERSTATE_CHAMPIONS);
}

TEST_F(WinnerFrames, TheMilestoneCaptionIsAStringOfTable116ChosenOnTheMatchStream) {
    // The table: strings 1..99, distinct captions.
    ASSERT_EQ(TEXT_register(holding, WINNER_CAPTIONENTRY, WINNER_CAPTIONKEY), 1);
    std::set<std::string> captions;
    char text[256];
    // The strings count from 1, so 99 is included.
    for (uint32_t n = 1; n <= 99; n++) {
        TEXT_getcopy(text, TEXT_ref(WINNER_CAPTIONKEY, n), sizeof text);
        EXPECT_GT(std::strlen(text), 10u) << n;
        captions.insert(text);
    }
    // A caption that occurs twice would make the set smaller than 99.
    EXPECT_EQ(captions.size(), 99u);
    TEXT_unregister(WINNER_CAPTIONKEY, 1);

    WINNER_setresult(1, 1500);
    ASSERT_EQ(WINNER_scene(), WINNERSTATE_MILESTONE);
    // Taken after WINNER_scene, so only the draws made while the scene is shown are counted.
    const uint32_t draws = RAND_drawcount();
    WINNER_run();
    EXPECT_EQ(RAND_drawcount(), draws + 1) << "one draw for the caption";
    ASSERT_FALSE(waitingframe.empty());
    savepng(waitingframe, "winner-milestone.png");
    EXPECT_TRUE(WINNER_record().ended);
    // The scene keeps its caption already broken into lines, so each caption of the table is
    // broken the same way and the first lines are compared.
    char expected[WINNER_MAXLINES][64];
    bool known = false;
    for (const std::string& caption : captions)
        if (WINNER_captionlines(caption.c_str(), expected) > 0 && std::strcmp(expected[0], seen.caption[0]) == 0)
            known = true;
    EXPECT_TRUE(known) << seen.caption[0] << ": a caption of the table";
    EXPECT_GT(golden(waitingframe, 120, 36, 520, 100), 1500) << "MILESTONE";
    EXPECT_GT(golden(waitingframe, 10, 200, 310, 260), 100) << "the value in gold";
    EXPECT_GT(golden(waitingframe, 60, 360, 580, 420), 300) << "the caption";
    // The same seed picks the same caption.
    const WinnerScene first = seen;
    RAND_init(5);
    // SetUp doesn't run between the two shows, so the capture is reset by hand. With a frame still
    // kept, no button press would be planned until the 2000-frame limit.
    waitingframe.clear();
    frames = 0;
    pressat = 1 << 30;
    WINNER_setresult(1, 1500);
    WINNER_run();
    EXPECT_STREQ(seen.caption[0], first.caption[0]);
    EXPECT_EQ(WINNER_getstate(), WINNERSTATE_MILESTONE);
}

}  // namespace
