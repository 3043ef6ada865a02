// Replays of plays of a seeded demo match: what the recorder kept agrees with the live match, and the
// three playbacks put the match back as it was (every registered snapshot region and stream 0), draw
// nothing from stream 0, and run their passes at the specified speed on the replay camera.
#include <gtest/gtest.h>

#include <algorithm>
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
#include "frontend/frontend.h"
#include "game/programmain.h"
#include "match/match_fixture.h"
#include "match/matchsnap.h"
#include "match/matchtypes.h"
#include "match/officials.h"
#include "match/fieldmarks.h"
#include "render/sprite.h"
#include "render/viewmirror.h"
#include "scene/fieldgoalnet.h"
#include "platform/clock.h"
#include "presentation/cameras.h"
#include "presentation/display.h"
#include "presentation/reportboxes.h"
#include "presentation/reports.h"
#include "render/imageobjects.h"
#include "presentation/replay.h"

namespace {

// Drives a seeded demo match until a play has been recorded, runs a playback over it, and checks
// both what the playback showed and what it left behind. Time in the playbacks' own loops moves
// through the replaced flip service, so flipswait() or flipshook() has to run before a playback.
// The flip is also where a test looks into a running playback, through onflip. A capture() taken
// before and one taken after go to expectsame(), which reports the part that differs. The
// remaining tests compare decoded frames with the live field or call the camera, logo, button map
// and event queue helpers directly.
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
            // A 60 Hz frame lasts 16.67 ms, so 17 is the nearest whole step.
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
        // This lambda captures nothing, so it can reach the hook only because onflip is static.
        // The hook runs inside the playback's loop, which makes it the place to read state that
        // the playback undoes before it returns.
        hardwareservices.fliprender = []() {
            PLAT_advanceclock(17);
            // The check lets a test clear the hook and go on flipping.
            if (onflip)
                onflip();
            return 1;
        };
    }

    void TearDown() override
    {
        // The hook is static and outlives the test, while the lambdas put in it often hold
        // references to the test's locals. It and AppState are reset here whatever state the test
        // stopped in.
        onflip = nullptr;
        AppState = APPSTATE_ACTIVE;
        // A test that never replaced the flip has a zeroed kept, so a null fliprender means there
        // is nothing to put back.
        hardwareservices = kept.fliprender ? kept : hardwareservices;
        endmatch();
        killmathops();
        MatchWorld::TearDown();
    }

    // Runs the demo until a recording has stopped and the next play is not yet live.
    // The seed's demo from its start until its first play is recorded.
    bool demountilrecorded()
    {
        resetworld(SEED);
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        return untilrecorded(1);
    }
    // Counts the moments at which a recording becomes available with the ball dead, not the ticks
    // on which that holds. With plays at 1 the first such tick ends the run, even if it is the
    // very first one looked at. With 2, the condition has to drop and come true again. The limit
    // of 40000 keeps a match that never gets there from running on.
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
        // One copy for each registered region, in the order of matchsnapdesc. expectsame() walks
        // the descriptors in the same order, so the set of regions must not change between two
        // captures that are compared.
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
        // An entry of the table may be null; the test of d in the inner loop's condition skips it.
        for (SnapDesc* d : matchsnapdesc)
            for (uint16_t i = 0; d && i < d->count; i++) {
                const SnapRegion& r = d->regions[i];
                w.regions.emplace_back(static_cast<const uint8_t*>(r.address),
                                       static_cast<const uint8_t*>(r.address) + r.size);
            }
        // An empty slot adds no bytes, so a slot filled or emptied in between changes the length
        // and fails the comparison as well.
        auto body = [&](const PlayerRec* p) {
            if (!p)
                return;
            // The raw record includes its body pointer, so a player given a different body object
            // is noticed even when the two bodies hold equal values.
            add(w.bodies, p, sizeof *p);
            if (p->body) {
                // Of the body itself only the position, the flags and, for a player's body, the
                // animation state are taken. A change to another field of the body does not fail
                // the comparison by this route.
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
        // The officials' records are part of this block too; the walk above is what adds the
        // contents of their bodies.
        add(w.bodies, &gamestate, sizeof gamestate);
        if (const ObjRecord* b = BALL_body())
            add(w.bodies, b->pos, sizeof b->pos);
        w.ballrec = ball;
        w.stream0 = RandStreams[0];
        // The count is held next to the state because putting the state back alone would hide
        // draws that were made in between.
        w.draws = RAND_drawcount();
        return w;
    }
    static void expectsame(const World& before, const World& after, const char* what)
    {
        // A fatal assertion here leaves only this helper, not the calling test. It is needed
        // before the loop, which indexes both lists with the same r.
        ASSERT_EQ(before.regions.size(), after.regions.size());
        int r = 0;
        for (SnapDesc* d : matchsnapdesc)
            for (uint16_t i = 0; d && i < d->count; i++, r++) {
                const SnapRegion& region = d->regions[i];
                // A region with its own comparer is judged by it, with 0 meaning equal; the others
                // must match byte for byte.
                const bool same = region.compare
                                      ? region.compare(before.regions[r].data(), after.regions[r].data()) == 0
                                      : before.regions[r] == after.regions[r];
                EXPECT_TRUE(same) << what << ": snapshot region " << r << " changed (" << region.size << " bytes at "
                                  << region.address << ")";
            }
        EXPECT_TRUE(before.bodies == after.bodies) << what << ": the players, officials or game state changed";
        EXPECT_EQ(std::memcmp(&before.ballrec, &after.ballrec, sizeof(BallRec)), 0) << what << ": the ball";
        EXPECT_EQ(before.stream0, after.stream0) << what << ": stream 0";
        EXPECT_EQ(before.draws, after.draws) << what << ": stream 0's draw count";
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
    // The mask clears the top bit, giving 0x7FFFFF00: far past the end of a recording, yet still
    // positive when read as a signed number.
    uint32_t clock = 0xFFFFFF00u & 0x7FFFFF00u;
    ASSERT_TRUE(replay_decode(buf, &clock, &v));
    // With one frame on both sides there is nothing to blend, so the values below are stored ones
    // and can be compared exactly.
    ASSERT_EQ(v.pair.earlier, v.pair.later) << "the clock past the end shows the newest frame alone";
    const bool mirrored = REPLAY_getflags() != 0;
    for (int i = 0; i < REPLAY_PLAYERS; i++) {
        // Bodies 0 to 10 are side 0 and 11 to 21 side 1, so body 15 is slot 4 of side 1.
        const PlayerRec* p = gamestate.players[i / 11][i % 11];
        ASSERT_TRUE(p && p->body);
        const int32_t sign = mirrored ? -1 : 1;
        // The fraction is dropped before the sign is turned, and the order matters: 1.5 is
        // 0x18000, which shifts to 1 and then becomes -1, while negating first and shifting after
        // would give -2.
        EXPECT_EQ(v.bodies[i].pos[0] >> 16, sign * (p->body->pos[0] >> 16)) << "body " << i;
        EXPECT_EQ(v.bodies[i].pos[1] >> 16, sign * (p->body->pos[1] >> 16)) << "body " << i;
        // Facings have 4096 steps to a turn and are stored in 256, so a mirrored view adds 128 for
        // its half turn. A facing of 3072 becomes 192, then 320, which wraps to 64, the stored
        // form of 1024.
        EXPECT_EQ(v.bodies[i].facing >> 4, ((p->facing >> 4) + (mirrored ? 128 : 0)) & 255) << "body " << i;
        const AnimState* st = ANIMST_of(p->body);
        // The mask keeps bits 0 to 9 and 16 to 20 of the frame word; the live word has to be cut
        // the same way before comparing.
        EXPECT_EQ(v.bodies[i].laterframe, ANIMST_frame(st) & 0x1F03FF) << "body " << i;
    }
}

TEST_F(ReplayPlayback, PlaybacksPutTheMatchBackAndDrawOnlyTheirOwnStream)
{
    ASSERT_TRUE(demountilrecorded());
    const uint8_t* buf = REPLAY_buffer();
    const int32_t end = replay_endtick(buf);
    // The passes below start 60 ticks before the end, so a shorter recording would give them a
    // start at or below zero.
    ASSERT_GT(end, 60);
    flipswait();
    const World before = capture();
    // Kept apart from the capture, which names stream 0 alone: this stream is expected to move.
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
        // Both cases are expected to last about as long, 480 frames for one pass and 483 for two,
        // with 24 either way allowed.
        EXPECT_NEAR(took, c.ticks + (c.passes - 1) * 3, 24) << c.passes << " passes";
        expectsame(before, capture(), "automatic replay");
        EXPECT_FALSE(REPLAY_isplaying());
    }
    EXPECT_NE(RandStreams[4], stream4) << "the replay camera draws its own stream";

    REPLAY_playhighlight(0, 36, 0);
    expectsame(before, capture(), "highlight replay");

    // The interactive screen also ends when the program is closing, and puts the match back then too.
    AppState = APPSTATE_EXITING;
    // With the state already at exiting, the screen returns by itself and no input has to be
    // supplied.
    REPLAY_begin();
    AppState = APPSTATE_ACTIVE;
    expectsame(before, capture(), "interactive replay");
    EXPECT_TRUE(REPLAY_replayed());
}

// A player substituted between the recording and its playback: the recorded one is put on the field
// for the replay (his ratings drawn again on stream 0) and the live one comes back after, with his
// record, body and volume, stream 0 with its draw count and every region of the agreement check as they were.
TEST_F(ReplayPlayback, ARecordedPlayerWhoWasSubstitutedSinceIsPutBackWithoutATrace)
{
    ASSERT_TRUE(demountilrecorded());
    uint8_t* buf = REPLAY_buffer();
    const int32_t end = replay_endtick(buf);
    flipshook();
    struct Case {
        int side, slot;
    };
    for (const Case& c : {Case{0, 0}, Case{1, 5}}) {
        const TeamRecord* team = TEAM_data(c.side);
        // Looks for the first roster row that holds a player and is not among the eleven on the
        // field; -1 remains if there is none.
        int16_t bench = -1;
        for (int16_t r = 0; r < ROSTER_SLOTS && bench < 0; r++)
            if (team->ids[r] != 0xFFFF && std::find(team->onfield, team->onfield + 11, r) == team->onfield + 11)
                bench = r;
        ASSERT_GE(bench, 0) << "no bench player on side " << c.side;
        // The slot map holds two bytes for each slot, side 0 first. Side 1, slot 5 is entry 16 and
        // lies 32 bytes into the map.
        const uint32_t at = REPLAYHDR_SLOTMAP + 2 * uint32_t(c.side * 11 + c.slot);
        // The recording is changed, not the live team. To the playback this looks the same as a
        // substitution made after the play: the recorded row and the row now on the field differ.
        replay_put16(buf, at, uint16_t(bench));
        const int16_t liveplayer = team->onfield[c.slot];
        const World before = capture();
        static int16_t shown;
        // A static's initialiser runs only once, so the value is set by hand; otherwise the second
        // case would start with the row seen in the first.
        shown = -1;
        static const TeamRecord* watched;
        static int watchedslot;
        watched = team;
        watchedslot = c.slot;
        // Each flip overwrites the value, so what is checked afterwards is the row that stood in
        // the slot at the playback's last flip.
        onflip = [] { shown = watched->onfield[watchedslot]; };
        REPLAY_play(0, 0, 1, end - 30);
        onflip = nullptr;
        EXPECT_EQ(shown, bench) << "the replay shows the recorded player";
        EXPECT_EQ(team->onfield[c.slot], liveplayer);
        expectsame(before, capture(), "replay of a substituted player");
        // The first draw made by the replay would be logged under the count held before it.
        // Finding that number in the log would mean the undone draw was still on record.
        EXPECT_NE(RAND_logentry(before.draws).counter, before.draws) << "the undone draws leave no log entry";
    }
    // Writes the live line-up into all 22 entries, so the recording no longer names the bench
    // rows.
    for (int side = 0; side < 2; side++)
        for (int slot = 0; slot < 11; slot++)
            replay_put16(buf, REPLAYHDR_SLOTMAP + 2 * uint32_t(side * 11 + slot), uint16_t(TEAM_data(side)->onfield[slot]));
}

TEST_F(ReplayPlayback, TheBallReplayFollowsTheBallFromTheFarSideUnmirrored)
{
    ASSERT_TRUE(demountilrecorded());
    REPLAY_setupcamera(36, 0, 0);
    const CameraRec* cam = REPLAY_camera();
    EXPECT_EQ(cam->target, BALL_body());
    EXPECT_EQ(cam->mode, 13);
    // The mask reduces the angle to one turn of 4096. An unmirrored recording is seen from 2048,
    // half a turn round from the 0 used for a mirrored one.
    EXPECT_EQ(cam->destangle[2] & 4095, REPLAY_getflags() ? 0 : 2048);
}

TEST_F(ReplayPlayback, TheHighlightShowsItsLogoOnlyWhileItPlays)
{
    ASSERT_TRUE(demountilrecorded());
    flipshook();
    int frames = 0, withlogo = 0;
    uint16_t width = 0, height = 0;
    int32_t x = 0, y = 0;
    onflip = [&]() {
        frames++;
        ObjRecord* logo = REPLAY_logo();
        const ImageObj* image = logo ? imagedata(logo) : nullptr;
        // A logo that exists but is not shown does not count, so the comparison with frames below
        // covers its visibility and not just its creation.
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
    // Counts any logo object at all, shown or not, which is stricter than the hook used for the
    // highlight.
    onflip = [&]() { withlogo += REPLAY_logo() != nullptr; };
    REPLAY_play(0, 0, 8, replay_endtick(REPLAY_buffer()) - 60);
    EXPECT_EQ(withlogo, 0);
}

TEST_F(ReplayPlayback, TheLogoPictureAndScaleFollowTheScreenWidth)
{
    // Scales are 16.16 fixed point. At 800 the narrow picture grows by 800/640, which is 1.25 or
    // 0x14000. At 1600 the wide one grows by 1.5 or 0x18000, a little under the plain ratio of
    // 1600 to 1024, 1.5625.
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
    ASSERT_TRUE(demountilrecorded());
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
    // If the two maps were equal, the later checks that the replay map was in use and that the old
    // one came back would pass without proving anything.
    ASSERT_NE(std::memcmp(&own, &wanted, sizeof own), 0);
    // A mouse in slot 0 hands over to the keyboard in slot 1, while a keyboard is kept as it is.
    EXPECT_EQ(replay_choosecontroller(0), 1);
    EXPECT_EQ(replay_choosecontroller(1), 1);

    flipshook();
    int frames = 0;
    ObjRecord* help = nullptr;
    bool mapped = false;
    onflip = [&]() {
        // Everything is read on the third flip, before the exit is asked for, because the screen
        // removes its help and gives the map back on its way out. The count staying at 3 shows
        // that the loop ends without another flip.
        if (++frames == 3) {
            // After the screen has closed this pointer is only tested against null and not
            // followed, since the object is gone by then.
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
    // Collects the bits of every entry with this section and source, so a source listed twice
    // gives both words together and one that is not mapped gives 0.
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
    // In these four cases a true first argument adds 2 to the frame and the bit 0x8000000 adds 1.
    // The bit 0x4000000 alone adds nothing, which is why the third case gives 2 and the last, with
    // every bit set, gives 3.
    EXPECT_EQ(replay_helpframe(false, 0), 0);
    EXPECT_EQ(replay_helpframe(false, 0x8000000), 1);
    EXPECT_EQ(replay_helpframe(true, 0x4000000), 2);
    EXPECT_EQ(replay_helpframe(true, 0xFFFFFFFF), 3);
}

TEST_F(ReplayPlayback, TheFieldGoalViewStandsBehindThePostsAtTheBallsX)
{
    ASSERT_TRUE(demountilrecorded());
    // The setup call writes into the one replay camera, so a copy is taken here and put back at
    // the end.
    const CameraRec kept = *REPLAY_camera();
    REPLAY_setupcamera(47, 0, 0);
    const CameraRec* cam = REPLAY_camera();
    EXPECT_EQ(cam->mode, 14);
    EXPECT_EQ(cam->MiscLVect1[0], BALL_body()->pos[0]);
    EXPECT_EQ(cam->MiscLVect1[1], REPLAY_getflags() ? -74 * CAM_YARD : 74 * CAM_YARD);
    EXPECT_GT(cam->MiscLVect1[2], 0) << "above the turf";
    EXPECT_TRUE(cam->flags & CAMF_TRACKX);
    EXPECT_TRUE(cam->flags & CAMF_PITCHFLOOR);
    // The view is at its fixed point right after the setup and does not have to travel there
    // during the first frames.
    EXPECT_EQ(cam->viewpos[1], cam->MiscLVect1[1]) << "the view starts at the fixed point";
    *REPLAY_camera() = kept;
}

TEST_F(ReplayPlayback, AReviewWithoutAFlagShowsThePlayAgainBeforeTheRuling)
{
    ASSERT_TRUE(demountilrecorded());
    // The review's player, not the snap's receiver, is the one followed.
    const uint8_t keptplayer = gamestate.reviewplayer;
    gamestate.reviewplayer = 7;
    // The receiver's slot must differ from the review's player, or the check below could not tell
    // which of the two was followed. If the receiver is in slot 7, slot 8 is used.
    if (gamestate.snapreceiver && gamestate.snapreceiver->slot == 7)
        gamestate.reviewplayer = 8;
    for (int32_t ticks : {175, 350}) {
        DISP_resetqueue();
        DISP_queuereview(ticks, 0);
        // Both events start zeroed, so a routine that is still null after the take means the queue
        // had nothing left.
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
        // The first argument packs the side above the low byte and the slot into it: side 1, slot
        // 7 is 263.
        EXPECT_EQ(second.args[0] >> 8, int32_t(offenceside & 1));
        EXPECT_EQ(second.args[0] & 255, int32_t(gamestate.reviewplayer)) << "the review's player";
        // The start tick travels in the event's count. It is 60 ticks before the end, held at 0
        // for a recording shorter than that.
        EXPECT_EQ(second.count, uint16_t(std::max(replay_endtick(REPLAY_buffer()) - 60, 0)));
    }
    gamestate.reviewplayer = keptplayer;
    DISP_resetqueue();
}

TEST_F(ReplayPlayback, TheScreenStandsTheChainCrewOnTheRecordedLinesAndHidesTheTarget)
{
    ASSERT_TRUE(demountilrecorded());
    const uint8_t* buf = REPLAY_buffer();
    const bool mirror = replay_get16(buf, REPLAYHDR_MIRROR) != 0;
    const int32_t los = int32_t(replay_get32(buf, REPLAYHDR_LOS));
    const int32_t firstdown = int32_t(replay_get32(buf, REPLAYHDR_FIRSTDOWN));
    // Move the crew off their lines and the target marker onto the field, so the screen's own
    // placing shows; the match is compared after with these.
    for (int i = 0; i < 4; i++)
        if (ObjRecord* body = gamestate.officials[REF_OFFICIALS + i].body)
            body->pos[1] += 7 * CAM_YARD;
    ObjRecord* target = gamestate.markerobject;
    if (target)
        target->flags |= OBJF_ACTIVE;
    flipswait();
    const World before = capture();
    flipshook();
    struct Seen {
        int32_t x, y, action;
        uint16_t facing;
    } crew[4]{};
    bool targethidden = false;
    uint32_t targetsequence = 0;
    int frames = 0;
    onflip = [&]() {
        if (++frames != 3)
            return;
        // Copied out during the flip because the live placing is back once the screen returns.
        for (int i = 0; i < 4; i++) {
            const PlayerRec& m = gamestate.officials[REF_OFFICIALS + i];
            crew[i] = {m.body->pos[0], m.body->pos[1], m.action, m.facing};
        }
        // A missing marker leaves this false and the sequence at 0; the checks on both are skipped
        // in that case.
        targethidden = target && !(target->flags & OBJF_ACTIVE);
        if (const SpriteInstance* sprite = target ? spriteinstance(target) : nullptr)
            targetsequence = sprite->anim.id;
        AppState = APPSTATE_EXITING;
    };
    REPLAY_begin();
    AppState = APPSTATE_ACTIVE;
    onflip = nullptr;
    ASSERT_EQ(frames, 3);
    // 26.75 yards from the middle of the field, computed in whole numbers.
    const int32_t pole = 26 * CAM_YARD + 3 * CAM_YARD / 4;
    // The two at the poles face each other, 1024 and 3072 being half a turn apart. The third x is
    // a negative number written as its bit pattern, -414.4 in 16.16 fixed point. The last man
    // stands ten yards from the first-down line, on the lower side normally and on the higher side
    // in a mirrored recording.
    const Seen wanted[4] = {{-pole, firstdown, 512, 1024},
                            {pole, firstdown, 512, 3072},
                            {int32_t(0xFE61999A), los, 512, 1024},
                            {-pole, firstdown + (mirror ? 10 : -10) * CAM_YARD, 512, 1024}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(crew[i].x, wanted[i].x) << "crew " << i;
        EXPECT_EQ(crew[i].y, wanted[i].y) << "crew " << i;
        EXPECT_EQ(crew[i].action, wanted[i].action) << "crew " << i;
        EXPECT_EQ(crew[i].facing, wanted[i].facing) << "crew " << i;
    }
    expectsame(before, capture(), "interactive replay with the crew placed");
    // The landing marker is the screen's target marker where the match could make it.
    if (target) {
        EXPECT_TRUE(targethidden) << "the screen follows the ball with the target marker hidden";
        EXPECT_EQ(targetsequence, 289u);
        EXPECT_TRUE(target->flags & OBJF_ACTIVE) << "the target marker shows again as it did";
    }
}

TEST_F(ReplayPlayback, TheNetStandsForARecordedKickAtGoalOnlyAndTheLiveOneComesBack)
{
    ASSERT_TRUE(demountilrecorded());
    uint8_t* buf = REPLAY_buffer();
    const uint32_t kind = replay_get32(buf, REPLAYOFF_KIND);
    flipshook();
    // The recorded kind word alone decides whether the net is seen: 3 shows it even when no live
    // net is up, and 0 hides one that is. The four rows cover both answers with and without a live
    // net.
    struct Case {
        uint32_t kind;
        bool liveup;
        bool shown;
    } cases[] = {{3, false, true}, {0, false, false}, {0, true, false}, {3, true, true}};
    for (const Case& c : cases) {
        // Taking the net down first gives each case the same start, whatever the one before left
        // standing.
        removefgnet();
        if (c.liveup)
            createfgnet();
        ASSERT_EQ(isfgnetup(), c.liveup);
        // Null when no net is up, so the comparison after the playback also checks that a net
        // raised for the replay was taken away again.
        ObjRecord* live = FGNET_object();
        replay_put32(buf, REPLAYOFF_KIND, c.kind);
        bool shown = false;
        // The up test comes first because the object may only be followed while there is one.
        onflip = [&]() { shown = isfgnetup() && (FGNET_object()->flags & OBJF_ACTIVE); };
        REPLAY_play(0, 0, 8, replay_endtick(buf) - 8);
        onflip = nullptr;
        EXPECT_EQ(shown, c.shown) << "kind word " << c.kind << ", live net " << c.liveup;
        EXPECT_EQ(isfgnetup(), c.liveup);
        EXPECT_EQ(FGNET_object(), live) << "the live net is the same object after";
        if (live) {
            EXPECT_TRUE(live->flags & OBJF_ACTIVE);
        }
    }
    removefgnet();
    replay_put32(buf, REPLAYOFF_KIND, kind);
}

TEST_F(ReplayPlayback, ThePlaysBestMomentAsksForItsHighlight)
{
    ASSERT_TRUE(demountilrecorded());
    const TeamRecord* team = TEAM_data(1);
    ASSERT_NE(team, nullptr);
    const int16_t row = team->onfield[6];
    DISP_resetqueue();
    // A row not on the field and the automatic replay's kind ask for nothing.
    int16_t bench = 0;
    // Ends after at most eleven steps, as the eleven field entries cannot cover all of the rows 0
    // to 11.
    while (std::find(team->onfield, team->onfield + 11, bench) != team->onfield + 11)
        bench++;
    REPLAY_queuehighlight(1 << 8 | bench, 14, 40);
    REPLAY_queuehighlight(1 << 8 | row, 19, 40);
    EXPECT_EQ(DISP_queuelength(), 0);
    REPLAY_queuehighlight(1 << 8 | row, 14, 40);
    EXPECT_EQ(DISP_queuelength(), 0) << "a demo game shows no highlight";
    // The mode is changed for this one call only, so that the same request that was refused in the
    // demo goes through.
    EntryModeWord = ENTRYMODE_EXHIBITION;
    REPLAY_queuehighlight(1 << 8 | row, 14, 40);
    EntryModeWord = ENTRYMODE_DEMO;
    DispEvent event{};
    DISP_takeevent(&event);
    ASSERT_NE(event.routine, nullptr);
    // The request named a roster row, while the event carries the slot that row plays in: side 1,
    // slot 6 is 262.
    EXPECT_EQ(event.args[0], 1 * 256 + 6) << "the on-field slot the row plays in";
    EXPECT_EQ(event.args[1], 14);
    EXPECT_EQ(event.args[2], 40);
    // The event runs the highlight replay (with its logo) and puts the match back.
    flipshook();
    bool logo = false;
    // Latches once the logo has been seen, since it is gone again by the time the routine returns.
    onflip = [&]() { logo = logo || REPLAY_logo() != nullptr; };
    const World before = capture();
    event.routine(&event);
    onflip = nullptr;
    EXPECT_TRUE(logo);
    expectsame(before, capture(), "highlight from the play card");
    DISP_resetqueue();
}

TEST_F(ReplayPlayback, TheCursorsDirectionsAndPickDistance)
{
    // Angles have 4096 steps to a turn and each of the four direction bits is a quarter turn on
    // from the last. Neighbours give the angle between them, so 0x900000 lies between 3072 and a
    // full turn, at 3584. Opposites cancel: 0x700000 loses its first and third bit and leaves
    // 1024, while all four leave no direction, -1.
    struct Dir {
        uint32_t buttons;
        int32_t angle;
    } dirs[] = {{0, -1}, {0x100000, 0}, {0x200000, 1024}, {0x400000, 2048}, {0x800000, 3072},
                {0x300000, 512}, {0x600000, 1536}, {0xC00000, 2560}, {0x900000, 3584},
                {0x500000, -1}, {0xA00000, -1}, {0x700000, 1024}, {0xF00000, -1}, {0xFF0FFFFF, -1}};
    for (const Dir& d : dirs)
        EXPECT_EQ(replay_cursorbuttons(d.buttons), d.angle) << std::hex << d.buttons;
    const int32_t o[2] = {0, 0};
    const int32_t a[2] = {4 * 65536, -2 * 65536}, b[2] = {INT32_MAX, INT32_MIN};
    // The distance is the longer side plus half the shorter one, here 4 + 1 = 5, where the true
    // length would be about 4.47.
    EXPECT_EQ(replay_cursordistance(o, a), 5 * 65536);
    EXPECT_EQ(replay_cursordistance(a, a), 0);
    EXPECT_EQ(replay_cursordistance(a, b), INT32_MAX) << "far points saturate instead of wrapping";
}

// Up to the demo's first touchdown, every frame the recorder adds is compared with the field as the
// match left it in that step: the decoded bodies, facings, animation frames, ball and carrier agree
// to the stored precision (a sixteenth of a yard, a 256th of a turn).
TEST_F(ReplayPlayback, EveryRecordedFrameUpToTheFirstTouchdownDecodesToTheLiveField)
{
    // The first of these seeds whose demo scores a touchdown in time.
    for (uint32_t seed : {SEED, 22u, 3u}) {
        resetworld(seed);
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        auto points = []() {
            const TeamRecord* a = TEAM_data(0);
            const TeamRecord* b = TEAM_data(1);
            return (a ? a->score : 0) + (b ? b->score : 0);
        };
        // Allows a difference of one stored unit, a sixteenth of a yard.
        auto near = [](int32_t a, int32_t b) { return std::abs(a - b) <= 1; };
        uint32_t lastwrite = 0xFFFF;
        int compared = 0, failures = 0, startpoints = -1;
        // A body put in its place at once (a substitute set at the line-up) jumps farther than one
        // frame's delta holds: the recording has him short of it until the next key frame.
        int32_t lastseen[REPLAY_BODIES][3] = {};
        bool seen = false, catching[REPLAY_BODIES] = {};
        bool touchdown = false;
        const bool ran = rununtil(
            [&]() {
                const uint8_t* buf = REPLAY_buffer();
                if (!buf || !GAME_objectlist())
                    return false;
                if (startpoints < 0)
                    startpoints = points();
                const uint32_t write = replay_get16(buf, REPLAYHDR_WRITE);
                // True only when the ring moved on by exactly one frame since the last step. Only
                // then does the newest frame belong to the field as it stands now; after a restart
                // or a step that recorded nothing there is nothing to compare it with.
                const bool one = write == (lastwrite + 1) % REPLAY_FRAMES;
                lastwrite = write;
                // Looked at before the early return below, so that the run can also end on a step
                // that added no frame.
                if (points() >= startpoints + 6)
                    touchdown = true;
                if (!one || !replay_valid(buf) || failures > 20)
                    return touchdown;
                // The write index names the slot to be filled next, so the newest frame is the one
                // before it. Adding the ring size first keeps a write index of 0 from going
                // negative; it gives the last slot.
                const uint32_t d = (write + REPLAY_FRAMES - 1) % REPLAY_FRAMES;
                ReplayDecoded f{};
                replay_rebuild(buf, d, &f);
                // Stored on the side the view showed when the frame was taken: a field turned for the
                // other team's direction turns the view with it, and the recording runs on unbroken.
                const ViewRec* view = GAME_mainview();
                const bool m = view && viewmirrored(view);
                const int32_t sign = m ? -1 : 1;
                compared++;
                for (int i = 0; i < REPLAY_BODIES; i++) {
                    // The first 22 bodies are the players by side and slot, and those after them
                    // are the officials.
                    const PlayerRec* p = i < REPLAY_PLAYERS ? gamestate.players[i / 11][i % 11]
                                                            : &gamestate.officials[i - REPLAY_PLAYERS];
                    if (!p || !p->body)
                        continue;
                    const ReplayKeyBody& b = f.bodies[i];
                    // Height is held in a single byte, so the live value is cut to 0 to 255 before
                    // it is compared.
                    const int32_t now[3] = {sign * (p->body->pos[0] >> 16), sign * (p->body->pos[1] >> 16),
                                            std::clamp(p->body->pos[2] >> 16, 0, 255)};
                    // Every eighth frame is a key frame with full positions, which ends the
                    // allowance for a body that jumped. A player moved by 40 units at frame 9 is
                    // excused through frame 15 and must agree again at 16.
                    if (d % 8 == 0)
                        catching[i] = false;
                    else if (seen && (std::abs(now[0] - lastseen[i][0]) > 32 || std::abs(now[1] - lastseen[i][1]) > 32 ||
                                      std::abs(now[2] - lastseen[i][2]) > 16))
                        catching[i] = true;
                    std::copy_n(now, 3, lastseen[i]);
                    // Only the position is excused while a body is catching up; facing and
                    // animation frame are still compared.
                    const bool placed = catching[i] || (near(b.x, now[0]) && near(b.y, now[1]) && near(b.height, now[2]));
                    bool ok = placed && f.facings[i] == uint8_t((p->facing >> 4) + (m ? 128 : 0));
                    if (p->body->data && p->body->type == OBJTYPE_PLAYER) {
                        const AnimState* st = ANIMST_of(p->body);
                        ok = ok && b.frame == (ANIMST_frame(st) & 0x1F03FF) && b.idle == ANIMST_isidle(st);
                    }
                    // Every mismatch is counted, but only the first five are printed.
                    if (!ok && ++failures <= 5)
                        ADD_FAILURE() << "frame " << d << " body " << i << ": recorded (" << b.x << ", " << b.y << ", "
                                      << int(b.height) << ") facing " << int(f.facings[i]) << " frame " << b.frame
                                      << ", live (" << (p->body->pos[0] >> 16) << ", " << (p->body->pos[1] >> 16) << ", "
                                      << (p->body->pos[2] >> 16) << ") facing " << (p->facing >> 4);
                }
                seen = true;
                ReplayView v{};
                uint32_t clock = 0x7FFFFF00u;
                // The ball and its carrier are checked only when the decoder, asked for a time
                // past the end, settles on the same frame that was rebuilt above.
                if (replay_decode(buf, &clock, &v) && v.pair.later == d) {
                    const ObjRecord* ballbody = BALL_body();
                    const bool ballok = !ballbody || (near(v.ballpos[0] >> 16, sign * (ballbody->pos[0] >> 16)) &&
                                                      near(v.ballpos[1] >> 16, sign * (ballbody->pos[1] >> 16)) &&
                                                      near(v.ballpos[2] >> 16, ballbody->pos[2] >> 16));
                    const PlayerRec* carrier = gamestate.ballcarrier;
                    // With nobody carrying the ball, the recording has to give a negative side.
                    const bool carrierok = carrier ? (v.carrierside == carrier->side && v.carrierslot == carrier->slot)
                                                   : v.carrierside < 0;
                    if ((!ballok || !carrierok) && ++failures <= 5)
                        ADD_FAILURE() << "frame " << d << ": the ball or its carrier";
                }
                return touchdown;
            },
            60000);
        // A seed whose demo falls short is passed over, except the last one, which goes on to the
        // checks and fails there. The first seed that does reach a touchdown is judged and ends
        // the loop.
        if (!(ran && touchdown) && seed != 3u)
            continue;
        EXPECT_TRUE(ran && touchdown) << "the demo reached no touchdown";
        EXPECT_EQ(failures, 0);
        // Without this a run that compared hardly any frames would still pass with no failures.
        EXPECT_GT(compared, 200);
        break;
    }
}

}  // namespace
