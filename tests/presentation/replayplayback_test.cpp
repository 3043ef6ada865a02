// Replays of plays of a seeded demo match: what the recorder kept agrees with the live match, and the
// three playbacks put the match back as it was (every registered snapshot region and stream 0), draw
// nothing from stream 0, and run their passes at the specified speed on the replay camera.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/animstate.h"
#include "engine/controllers.h"
#include "engine/app.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "game/programmain.h"
#include "match/match_fixture.h"
#include "match/matchsnap.h"
#include "match/matchtypes.h"
#include "platform/clock.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/reportboxes.h"
#include "presentation/reports.h"
#include "render/imageobjects.h"
#include "presentation/replay.h"

namespace {

class ReplayPlayback : public MatchWorld {
protected:
    void SetUp() override
    {
        MatchWorld::SetUp();
        fillservices();
        initmathops();
        linkanimations();
    }
    // The playbacks run their own frame loops: here each flip waits a 60 Hz frame of virtual time, as
    // a display's would.
    void flipswait()
    {
        kept = hardwareservices;
        hardwareservices.fliprender = []() {
            PLAT_advanceclock(17);
            return 1;
        };
    }
    HardwareServices kept{};
    // What runs at each flip of a playback's frame loop (after the virtual frame has passed).
    static inline std::function<void()> onflip;
    void flipshook()
    {
        flipswait();
        hardwareservices.fliprender = []() {
            PLAT_advanceclock(17);
            if (onflip)
                onflip();
            return 1;
        };
    }

    void TearDown() override
    {
        onflip = nullptr;
        AppState = APPSTATE_ACTIVE;
        hardwareservices = kept.fliprender ? kept : hardwareservices;
        endmatch();
        killmathops();
        MatchWorld::TearDown();
    }

    // Runs the demo until a recording has stopped and the next play is not yet live.
    bool untilrecorded(int plays)
    {
        int seen = 0;
        bool was = false;
        return rununtil(
            [&]() {
                const bool now = REPLAY_isavailable() && !(PlayFlags & PLAYFLAG_BALLLIVE);
                if (now && !was)
                    seen++;
                was = now;
                return seen >= plays && now;
            },
            40000);
    }

    // Every byte the match registers for its agreement check, the players and officials with their
    // bodies and animation states, the ball, and stream 0's state and draw count.
    struct World {
        std::vector<std::vector<uint8_t>> regions;
        std::vector<uint8_t> bodies;
        BallRec ballrec;
        uint32_t stream0;
        uint32_t draws;
    };
    static void add(std::vector<uint8_t>& out, const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        out.insert(out.end(), b, b + n);
    }
    static World capture()
    {
        World w{};
        for (SnapDesc* d : matchsnapdesc)
            for (uint16_t i = 0; d && i < d->count; i++) {
                const SnapRegion& r = d->regions[i];
                w.regions.emplace_back(static_cast<const uint8_t*>(r.address),
                                       static_cast<const uint8_t*>(r.address) + r.size);
            }
        auto body = [&](const PlayerRec* p) {
            if (!p)
                return;
            add(w.bodies, p, sizeof *p);
            if (p->body) {
                add(w.bodies, p->body->pos, sizeof p->body->pos);
                add(w.bodies, &p->body->flags, sizeof p->body->flags);
                if (p->body->data && p->body->type == OBJTYPE_PLAYER)
                    add(w.bodies, p->body->data, sizeof(AnimState));
            }
        };
        for (int side = 0; side < 2; side++)
            for (int slot = 0; slot < 11; slot++)
                body(gamestate.players[side][slot]);
        for (const PlayerRec& o : gamestate.officials)
            body(&o);
        add(w.bodies, &gamestate, sizeof gamestate);
        if (const ObjRecord* b = BALL_body())
            add(w.bodies, b->pos, sizeof b->pos);
        w.ballrec = ball;
        w.stream0 = RandStreams[0];
        w.draws = RAND_drawcount();
        return w;
    }
    static void expectsame(const World& before, const World& after, const char* what)
    {
        ASSERT_EQ(before.regions.size(), after.regions.size());
        int r = 0;
        for (SnapDesc* d : matchsnapdesc)
            for (uint16_t i = 0; d && i < d->count; i++, r++) {
                const SnapRegion& region = d->regions[i];
                const bool same = region.compare
                                      ? region.compare(before.regions[r].data(), after.regions[r].data()) == 0
                                      : before.regions[r] == after.regions[r];
                EXPECT_TRUE(same) << what << ": snapshot region " << r << " changed (" << region.size << " bytes at "
                                  << region.address << ")";
            }
        EXPECT_TRUE(before.bodies == after.bodies) << what << ": the players, officials or game state changed";
        EXPECT_EQ(std::memcmp(&before.ballrec, &after.ballrec, sizeof(BallRec)), 0) << what << ": the ball";
        EXPECT_EQ(before.stream0, after.stream0) << what << ": stream 0";
        EXPECT_EQ(before.draws, after.draws) << what << ": stream 0 was drawn";
    }
};

TEST_F(ReplayPlayback, TheRecordingAgreesWithTheLiveFiguresAtTheLastFrame)
{
    resetworld(SEED);
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    // Stop at a live tick that recorded a frame and compare the newest frame with the field.
    ASSERT_TRUE(rununtil([]() { return (PlayFlags & PLAYFLAG_BALLLIVE) && REPLAY_buffer() &&
                                        replay_get16(REPLAY_buffer(), REPLAYHDR_WRITE) > 40; },
                         40000));
    const uint8_t* buf = REPLAY_buffer();
    ReplayView v{};
    uint32_t clock = 0xFFFFFF00u & 0x7FFFFF00u;
    ASSERT_TRUE(replay_decode(buf, &clock, &v));
    ASSERT_EQ(v.pair.earlier, v.pair.later) << "the clock past the end shows the newest frame alone";
    const bool mirrored = REPLAY_getflags() != 0;
    for (int i = 0; i < REPLAY_PLAYERS; i++) {
        const PlayerRec* p = gamestate.players[i / 11][i % 11];
        ASSERT_TRUE(p && p->body);
        const int32_t sign = mirrored ? -1 : 1;
        EXPECT_EQ(v.bodies[i].pos[0] >> 16, sign * (p->body->pos[0] >> 16)) << "body " << i;
        EXPECT_EQ(v.bodies[i].pos[1] >> 16, sign * (p->body->pos[1] >> 16)) << "body " << i;
        EXPECT_EQ(v.bodies[i].facing >> 4, ((p->facing >> 4) + (mirrored ? 128 : 0)) & 255) << "body " << i;
        const AnimState* st = ANIMST_of(p->body);
        EXPECT_EQ(v.bodies[i].laterframe, ANIMST_frame(st) & 0x1F03FF) << "body " << i;
    }
}

TEST_F(ReplayPlayback, PlaybacksPutTheMatchBackAndDrawOnlyTheirOwnStream)
{
    resetworld(SEED);
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    ASSERT_TRUE(untilrecorded(1));
    const uint8_t* buf = REPLAY_buffer();
    const int32_t end = replay_endtick(buf);
    ASSERT_GT(end, 60);
    flipswait();
    const World before = capture();
    const uint32_t stream4 = RandStreams[4];

    // One pass plays 60 recorded ticks in 480; two passes play each in 240.
    struct Case {
        int32_t passes;
        int32_t ticks;
    };
    for (const Case& c : {Case{1, 480}, Case{2, 480}}) {
        const uint32_t startframe = readframeclock();
        REPLAY_play(0, 0, c.passes, end - 60);
        const int32_t took = int32_t(readframeclock() - startframe);
        EXPECT_NEAR(took, c.ticks + (c.passes - 1) * 3, 24) << c.passes << " passes";
        expectsame(before, capture(), "automatic replay");
        EXPECT_FALSE(REPLAY_isplaying());
    }
    EXPECT_NE(RandStreams[4], stream4) << "the replay camera draws its own stream";

    REPLAY_playhighlight(0, 36, 0);
    expectsame(before, capture(), "highlight replay");

    // The interactive screen also ends when the program is closing, and puts the match back then too.
    AppState = APPSTATE_EXITING;
    REPLAY_begin();
    AppState = APPSTATE_ACTIVE;
    expectsame(before, capture(), "interactive replay");
    EXPECT_TRUE(REPLAY_replayed());
}

TEST_F(ReplayPlayback, TheBallReplayFollowsTheBallFromTheFarSideUnmirrored)
{
    resetworld(SEED);
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    ASSERT_TRUE(untilrecorded(1));
    REPLAY_setupcamera(36, 0, 0);
    const CameraRec* cam = REPLAY_camera();
    EXPECT_EQ(cam->target, BALL_body());
    EXPECT_EQ(cam->mode, 13);
    EXPECT_EQ(cam->destangle[2] & 4095, REPLAY_getflags() ? 0 : 2048);
}

TEST_F(ReplayPlayback, TheHighlightShowsItsLogoOnlyWhileItPlays)
{
    resetworld(SEED);
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    ASSERT_TRUE(untilrecorded(1));
    flipshook();
    int frames = 0, withlogo = 0;
    uint16_t width = 0, height = 0;
    int32_t x = 0, y = 0;
    onflip = [&]() {
        frames++;
        ObjRecord* logo = REPLAY_logo();
        const ImageObj* image = logo ? imagedata(logo) : nullptr;
        if (!image || !image->shown)
            return;
        withlogo++;
        width = image->width, height = image->height;
        x = getobjectxy(logo)[0], y = getobjectxy(logo)[1];
    };
    REPLAY_playhighlight(0, 36, 0);
    onflip = nullptr;
    EXPECT_GT(frames, 120) << "two holds of 60 ticks and the play between";
    EXPECT_EQ(withlogo, frames) << "the logo shows in every frame of the highlight";
    EXPECT_EQ(REPLAY_logo(), nullptr) << "the logo is gone with the replay";
    // The narrow screen's logo from the data set, in the bottom-right corner.
    uint32_t scale;
    EXPECT_EQ(replay_logopicture(screenwidth(), &scale), REPLAY_LOGOPICTURE);
    EXPECT_EQ(width, 128);
    EXPECT_EQ(height, 40);
    EXPECT_GT(x, screenwidth() / 2);
    EXPECT_LE(x + width, screenwidth());
    EXPECT_GT(y, screenheight() / 2);
    EXPECT_LE(y + height, screenheight());

    // The automatic replay has no logo.
    withlogo = 0;
    onflip = [&]() { withlogo += REPLAY_logo() != nullptr; };
    REPLAY_play(0, 0, 8, replay_endtick(REPLAY_buffer()) - 60);
    EXPECT_EQ(withlogo, 0);
}

TEST_F(ReplayPlayback, TheLogoPictureAndScaleFollowTheScreenWidth)
{
    struct Row {
        int32_t width;
        uint32_t picture, scale;
    } rows[] = {{640, REPLAY_LOGOPICTURE, 0x10000}, {800, REPLAY_LOGOPICTURE, 0x14000},
                {1024, REPLAY_LOGOWIDEPICTURE, 0x10000}, {1600, REPLAY_LOGOWIDEPICTURE, 0x18000}};
    for (const Row& r : rows) {
        uint32_t scale = 0;
        EXPECT_EQ(replay_logopicture(r.width, &scale), r.picture) << r.width;
        EXPECT_EQ(scale, r.scale) << r.width;
    }
}

TEST_F(ReplayPlayback, TheInteractiveScreenShowsItsHelpAndDrivesItsControllerWithTheReplayMap)
{
    resetworld(SEED);
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    ASSERT_TRUE(untilrecorded(1));
    // A mouse opened the replay: the first keyboard drives it with the keyboard's replay map.
    ControllerRec saved[2];
    std::memcpy(static_cast<void*>(saved), controllers, sizeof saved);
    const int32_t savedcount = controllercount;
    controllers[0] = ControllerRec{};
    controllers[0].type = CTRL_MOUSE;
    controllers[1] = ControllerRec{};
    controllers[1].type = CTRL_KEYBOARD;
    controllercount = std::max<int32_t>(controllercount, 2);
    setdefaultmap(1, 3);
    const ButtonMap own = controllers[1].maps[0];
    ButtonMap wanted{};
    replaymap(&wanted, true);
    ASSERT_NE(std::memcmp(&own, &wanted, sizeof own), 0);
    EXPECT_EQ(replay_choosecontroller(0), 1);
    EXPECT_EQ(replay_choosecontroller(1), 1);

    flipshook();
    int frames = 0;
    ObjRecord* help = nullptr;
    bool mapped = false;
    onflip = [&]() {
        if (++frames == 3) {
            help = REPLAY_helpobject();
            mapped = std::memcmp(&controllers[1].maps[0], &wanted, sizeof wanted) == 0;
            AppState = APPSTATE_EXITING;
        }
    };
    replaycontroller = 0;
    REPLAY_begin();
    AppState = APPSTATE_ACTIVE;
    replaycontroller = -1;
    onflip = nullptr;
    EXPECT_EQ(frames, 3);
    ASSERT_NE(help, nullptr) << "the help overlay shows at first";
    EXPECT_TRUE(mapped) << "the keyboard drives the screen through the replay map";
    EXPECT_EQ(std::memcmp(&controllers[1].maps[0], &own, sizeof own), 0) << "its own map is back";
    EXPECT_EQ(REPLAY_helpobject(), nullptr);
    std::memcpy(static_cast<void*>(controllers), saved, sizeof saved);
    controllercount = savedcount;
}

TEST_F(ReplayPlayback, TheReplayMapsAndHelpFrames)
{
    // The keyboard's letters and the pad's buttons as the help overlay names them.
    ButtonMap keys{}, pad{};
    replaymap(&keys, true);
    replaymap(&pad, false);
    auto bitsof = [](const ButtonMap& map, int32_t section, uint32_t source) {
        uint32_t word = 0;
        for (const MapEntry& e : map.entries)
            if (e.section == section && e.bit == source)
                word |= e.buttons;
        return word;
    };
    struct Row {
        uint32_t key, button, bits;
    } rows[] = {{25, 0, 0x40000000}, {31, 1, 0x10000000}, {19, 2, 0x80000000}, {33, 3, 0x20000000},
                {44, 4, 0x1000000},  {45, 5, 0x2000000},  {46, 6, 0x8000000},  {35, 7, 0x4000000},
                {1, 9, 0x80000}};
    for (const Row& r : rows) {
        EXPECT_EQ(bitsof(keys, MAPSECT_KEYS, r.key), r.bits) << "key " << r.key;
        EXPECT_EQ(bitsof(pad, MAPSECT_BUTTONS, r.button), r.bits) << "button " << r.button;
    }
    EXPECT_EQ(bitsof(keys, MAPSECT_KEYS, 203), uint32_t(BTN_LEFT));
    EXPECT_EQ(replay_helpframe(false, 0), 0);
    EXPECT_EQ(replay_helpframe(false, 0x8000000), 1);
    EXPECT_EQ(replay_helpframe(true, 0x4000000), 2);
    EXPECT_EQ(replay_helpframe(true, 0xFFFFFFFF), 3);
}

TEST_F(ReplayPlayback, TheFieldGoalViewStandsBehindThePostsAtTheBallsX)
{
    resetworld(SEED);
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    ASSERT_TRUE(untilrecorded(1));
    const CameraRec kept = *REPLAY_camera();
    REPLAY_setupcamera(47, 0, 0);
    const CameraRec* cam = REPLAY_camera();
    EXPECT_EQ(cam->mode, 14);
    EXPECT_EQ(cam->MiscLVect1[0], BALL_body()->pos[0]);
    EXPECT_EQ(cam->MiscLVect1[1], REPLAY_getflags() ? -74 * CAM_YARD : 74 * CAM_YARD);
    EXPECT_GT(cam->MiscLVect1[2], 0) << "above the turf";
    EXPECT_TRUE(cam->flags & CAMF_TRACKX);
    EXPECT_TRUE(cam->flags & CAMF_PITCHFLOOR);
    EXPECT_EQ(cam->viewpos[1], cam->MiscLVect1[1]) << "the view starts at the fixed point";
    *REPLAY_camera() = kept;
}

TEST_F(ReplayPlayback, AReviewWithoutAFlagShowsThePlayAgainBeforeTheRuling)
{
    resetworld(SEED);
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    ASSERT_TRUE(untilrecorded(1));
    for (int32_t ticks : {175, 350}) {
        DISP_resetqueue();
        DISP_queuereview(ticks, 0);
        DispEvent first{}, second{};
        DISP_takeevent(&first);
        EXPECT_EQ(first.routine, DISP_evdiscuss);
        DISP_takeevent(&second);
        const bool more = second.routine != nullptr;
        if (ticks == 350) {
            EXPECT_FALSE(more) << "a flag's discussion shows no replay";
            continue;
        }
        ASSERT_TRUE(more);
        EXPECT_NE(second.routine, DISP_evdiscuss);
        EXPECT_EQ(second.args[1], 19) << "the automatic replay";
        EXPECT_EQ(second.args[2], 1) << "one pass";
        EXPECT_EQ(second.args[0] >> 8, int32_t(offenceside & 1));
        EXPECT_EQ(second.count, uint16_t(std::max(replay_endtick(REPLAY_buffer()) - 60, 0)));
    }
    DISP_resetqueue();
}

}  // namespace
