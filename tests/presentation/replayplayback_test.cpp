// Replays of plays of a seeded demo match: what the recorder kept agrees with the live match, and the
// three playbacks put the match back as it was (every registered snapshot region and stream 0), draw
// nothing from stream 0, and run their passes at the specified speed on the replay camera.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/animstate.h"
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

    void TearDown() override
    {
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

}  // namespace
