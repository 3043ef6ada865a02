// The cameras through whole seeded demo matches on the built data set, with the services the game's
// start-up fills. A watching camera with the user's choices rides in the second camera slot (so the
// match's kind changes and field flips reach it as they reach the main camera) on a view of its own,
// while the demo's telecast directs the main view: through every forward pass of 25 yards or more the
// ball stays inside the 640x480 frame, projected as the render core projects the scene. The watching
// camera's choice changes after each long pass, as the camera menu would change it between plays.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "camerasight.h"
#include "engine/archive.h"
#include "engine/mathops.h"
#include "engine/objects.h"
#include "engine/trace.h"
#include "game/programmain.h"
#include "match/match_fixture.h"
#include "presentation/cameras.h"

namespace {

constexpr int64_t YARD = 1 << 20;

struct Watch {
    int16_t choice;
    bool everyframe;   // else at the throw and the catch
};
// Follow, classic, zoom and blimp are checked on every frame of a flight; the other menu choices
// (whose framing swings or cuts on its own time) at the throw and the catch.
constexpr Watch WATCHES[] = {{0, true}, {1, true}, {3, true}, {9, true}, {2, false}, {5, false}, {8, false}, {10, false}};
constexpr int WATCHCOUNT = int(sizeof WATCHES / sizeof WATCHES[0]);

// One main-loop pass of a demo: a hash of every object's position and speed, the ball state, the
// main camera's view kind (the match reads it), stream 0's word and draw count; the parts kept
// apart tell what differs where two runs part.
struct PassRecord {
    uint64_t hash;
    uint32_t tick;
    uint32_t draws;
    uint32_t objects;
    int16_t ballstate;
    int16_t viewkind;
};

class CameraFollow : public MatchWorld {
protected:
    void SetUp() override
    {
        MatchWorld::SetUp();
        fillservices();
        LeagueHooks.entrymode = []() { return EntryModeWord; };
        initmathops();
        linkanimations();
    }
    void TearDown() override
    {
        endmatch();
        killmathops();
        MatchWorld::TearDown();
    }

    static bool longpass()
    {
        return ball.state == BALL_FORWARDPASS && ball.targetx != BALL_NOTARGET &&
               std::llabs(int64_t(ball.targety) - ball.spoty) >= 25 * YARD && (PlayFlags & PLAYFLAG_BALLLIVE);
    }

    // Puts the watching camera in the second slot once the match has made its own.
    void startwatcher()
    {
        watchview = createview(4, 11);
        setviewport(watchview, 640, 480);
        watcher = CameraRec{};
        watcher.view = watchview;
        CAM_settarget(&watcher, BALL_body());
        CAM_alloc(&watcher);
        CAM_setmodeforphase(&watcher, WATCHES[current].choice);
    }

    // The match's end takes every view down, this one too.
    void stopwatcher()
    {
        CAM_free(&watcher);
        if (watchview && GAME_objectlist())
            killview(watchview);
        watchview = nullptr;
    }

    // One frame of the watching camera on the match's elapsed ticks, with the main view's mirror.
    void stepwatcher()
    {
        if (viewmirrored(GAME_mainview()))
            mirrorview(watchview);
        else
            unmirrorview(watchview);
        CAM_viewcallback(watchview, &watcher);
    }

    void check(ViewRec* view, int16_t choice, const std::string& when, uint32_t seed)
    {
        const ObjRecord* body = BALL_body();
        int32_t sx = 0, sy = 0;
        checked++;
        if (!CAMTEST_inframe(view, body->pos, &sx, &sy))
            misses.push_back("seed " + std::to_string(seed) + " choice " + std::to_string(choice) + " " + when +
                             ": ball at " + std::to_string(body->pos[0] / double(YARD)) + ", " +
                             std::to_string(body->pos[1] / double(YARD)) + ", " + std::to_string(body->pos[2] / double(YARD)) +
                             " seen at " + std::to_string(sx) + ", " + std::to_string(sy));
    }

    // A whole demo match of the seed; false when it did not end.
    bool watchmatch(uint32_t seed)
    {
        endmatch();
        resetworld(seed);
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        bool flying = false, started = false;
        auto pass = [&]() {
            if (started && !GAME_objectlist())
                return true;   // the match has ended
            if (currentmode != GAME_framecallback)
                return false;   // the coin toss
            if (!started) {
                startwatcher();
                started = true;
            }
            stepwatcher();
            const Watch& w = WATCHES[current];
            const bool now = longpass();
            // The telecast is the main view's camera while no isolated camera holds the view.
            const bool telecast = !ISOCAM_record() && maincamera.choice == 7;
            if (now && !flying) {
                check(watchview, w.choice, "throw", seed);
                if (telecast)
                    check(GAME_mainview(), 7, "throw", seed);
            } else if (now && w.everyframe) {
                check(watchview, w.choice, "flight", seed);
            } else if (!now && flying) {
                check(watchview, w.choice, "catch", seed);
                if (telecast)
                    check(GAME_mainview(), 7, "catch", seed);
                passes[w.choice]++;
                current = (current + 1) % WATCHCOUNT;
                CAM_setmodeforphase(&watcher, WATCHES[current].choice);
            }
            flying = now;
            return false;
        };
        rununtil(pass, 400000);
        stopwatcher();
        return started && !GAME_objectlist();
    }

    std::vector<PassRecord> demopasses(uint32_t seed)
    {
        std::vector<PassRecord> passes;
        resetworld(seed);
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        bool started = false;
        auto step = [&]() {
            if (started && !GAME_objectlist())
                return true;
            if (currentmode != GAME_framecallback)
                return false;
            started = true;
            PassRecord r{1469598103934665603ull, framecounter, RAND_drawcount(), 0, ball.state, maincamera.viewkind};
            auto mix = [&r](uint32_t word) {
                r.hash ^= word;
                r.hash *= 1099511628211ull;
            };
            for (ObjRecord* o = GAME_objectlist()->first; o; o = o->next, r.objects++)
                for (int k = 0; k < 3; k++) {
                    mix(uint32_t(o->pos[k]));
                    mix(uint32_t(o->vel[k]));
                }
            mix(uint32_t(r.ballstate));
            mix(uint32_t(r.viewkind));
            mix(RandStreams[0]);
            mix(r.draws);
            passes.push_back(r);
            return false;
        };
        EXPECT_TRUE(rununtil(step, 400000)) << "the demo of seed " << seed << " did not end";
        endmatch();
        return passes;
    }

    // Empty when the runs agree on every pass, else where they part and what differs there.
    static std::string parting(const std::vector<PassRecord>& a, const std::vector<PassRecord>& b)
    {
        size_t at = 0;
        while (at < a.size() && at < b.size() && a[at].hash == b[at].hash)
            at++;
        if (at == a.size() && at == b.size())
            return {};
        std::string text = "the runs part at pass " + std::to_string(at) + " of " + std::to_string(a.size()) + " and " +
                           std::to_string(b.size());
        if (at < a.size() && at < b.size()) {
            auto pair = [](auto x, auto y) { return std::to_string(x) + (x == y ? "" : "/" + std::to_string(y)); };
            text += ": match tick " + pair(a[at].tick, b[at].tick) + ", stream-0 draws " + pair(a[at].draws, b[at].draws) +
                    ", objects " + pair(a[at].objects, b[at].objects) + ", ball state " +
                    pair(a[at].ballstate, b[at].ballstate) + ", camera view kind " + pair(a[at].viewkind, b[at].viewkind);
        }
        return text;
    }

    CameraRec watcher{};
    ViewRec* watchview = nullptr;
    int current = 0;
    int checked = 0;
    std::map<int16_t, int> passes;
    std::vector<std::string> misses;
};

TEST_F(CameraFollow, TheBallStaysInFrameThroughEveryLongPassOfWholeDemos)
{
    for (uint32_t seed : {SEED, 12u, 3u, 6u, 8u, 5u, 77u, 21u}) {
        EXPECT_TRUE(watchmatch(seed)) << "the demo of seed " << seed << " did not end";
        bool enough = true;
        for (const Watch& w : WATCHES)
            enough = enough && passes[w.choice] > 0;
        if (enough)
            break;
    }
    for (const Watch& w : WATCHES)
        EXPECT_GT(passes[w.choice], 0) << "no long pass was watched with choice " << w.choice;
    for (const std::string& miss : misses)
        ADD_FAILURE() << miss;
    EXPECT_GT(checked, 20);
}

// Every forward pass of a whole demo, short or long, from the tick the trace says it was thrown to the
// tick it says it ended: the telecast keeps the ball inside the frame on every tick of the flight,
// whichever style or camera directs the main view then. The circling shot of the backfield, cut to
// between plays, gives way at the snap (it held on for four seconds of the live play, and a quick
// pass of a seeded demo flew out of its picture).
TEST_F(CameraFollow, TheTelecastKeepsTheBallInFrameThroughEveryPassTheTraceNames)
{
    const std::string path = testing::TempDir() + "camerafollow_" + std::to_string(getpid()) + ".trace";
    ASSERT_TRUE(TRACE_open(path.c_str()));
    constexpr uint32_t seed = 16;
    resetworld(seed);
    EntryModeWord = ENTRYMODE_DEMO;
    currentmode = GAME_start;
    bool started = false;
    // Each tick of a live ball: where the ball was seen on the main view ("" when inside the frame).
    std::map<uint32_t, std::string> seen;
    auto pass = [&]() {
        if (started && !GAME_objectlist())
            return true;
        if (currentmode != GAME_framecallback)
            return false;
        started = true;
        if (!(PlayFlags & PLAYFLAG_BALLLIVE))
            return false;
        int32_t sx = 0, sy = 0;
        const int32_t* at = BALL_body()->pos;
        const bool in = CAMTEST_inframe(GAME_mainview(), at, &sx, &sy) && maincamera.choice == 7;
        seen[framecounter] = in ? "" : "style " + std::to_string(CAM_currentstyle()) + " kind " +
                                           std::to_string(maincamera.viewkind) + ": ball at " +
                                           std::to_string(at[0] / double(YARD)) + ", " + std::to_string(at[1] / double(YARD)) +
                                           ", " + std::to_string(at[2] / double(YARD)) + " seen at " + std::to_string(sx) +
                                           ", " + std::to_string(sy);
        return false;
    };
    EXPECT_TRUE(rununtil(pass, 400000)) << "the demo did not end";
    TRACE_close();
    // The passes of the trace: the tick of each throw and of the line that ends it.
    std::vector<std::pair<uint32_t, uint32_t>> flights;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const uint32_t tick = uint32_t(std::strtoul(line.c_str() + 5, nullptr, 10));   // "tick=N ..."
        if (line.find(" pass thrown ") != std::string::npos)
            flights.push_back({tick, UINT32_MAX});
        else if (line.find(" pass caught ") != std::string::npos || line.find(" pass incomplete ") != std::string::npos ||
                 line.find(" pass intercepted ") != std::string::npos) {
            ASSERT_FALSE(flights.empty()) << "a pass ended that was not thrown: " << line;
            EXPECT_EQ(flights.back().second, UINT32_MAX) << "a pass ended twice: " << line;
            flights.back().second = tick;
        }
    }
    std::remove(path.c_str());
    EXPECT_GE(flights.size(), 10u);
    int ticks = 0;
    for (size_t n = 0; n < flights.size(); n++) {
        const auto [thrown, ended] = flights[n];
        ASSERT_NE(ended, UINT32_MAX) << "pass " << n + 1 << " never ended";
        int checked = 0;
        for (auto it = seen.lower_bound(thrown); it != seen.end() && it->first <= ended; ++it, ++checked)
            if (!it->second.empty())
                ADD_FAILURE() << "pass " << n + 1 << " (ticks " << thrown << "-" << ended << ") at tick " << it->first
                              << ", " << it->second;
        EXPECT_GT(checked, 0) << "pass " << n + 1 << " had no live tick";
        ticks += checked;
    }
    EXPECT_GT(ticks, 200);
}

}  // namespace

namespace {

// Every kick of whole demos in the air: kickoffs, punts and field goals, from the foot until the ball
// comes down. The telecast keeps the ball inside the frame on every tick of the flight: after a punt
// turns the field round the cameras wait for the catch with the field-flipped flag set, and the shots
// aimed at the ball then looked the other way (into the far stands for the whole hang time).
TEST_F(CameraFollow, TheTelecastKeepsTheBallInFrameThroughEveryKick)
{
    std::map<int16_t, int> kicks;   // by ball state
    int ticks = 0;
    for (uint32_t seed : {11u, 16u, 3u}) {
        resetworld(seed);
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        bool started = false, flying = false;
        std::vector<std::string> misses;
        auto kick = [&]() {
            if (started && !GAME_objectlist())
                return true;
            if (currentmode != GAME_framecallback)
                return false;
            started = true;
            const int32_t* at = BALL_body()->pos;
            const bool now = (PlayFlags & PLAYFLAG_BALLLIVE) && at[2] > YARD / 2 &&
                             (ball.state == BALL_KICKOFF || ball.state == BALL_PUNT || ball.state == BALL_FIELDGOAL);
            if (now && !flying)
                kicks[ball.state]++;
            flying = now;
            if (!now || ISOCAM_record() || maincamera.choice != 7)
                return false;
            ticks++;
            int32_t sx = 0, sy = 0;
            if (!CAMTEST_inframe(GAME_mainview(), at, &sx, &sy) && misses.size() < 10)
                misses.push_back("seed " + std::to_string(seed) + " tick " + std::to_string(framecounter) + " ball state " +
                                 std::to_string(ball.state) + " style " + std::to_string(CAM_currentstyle()) + " kind " +
                                 std::to_string(maincamera.viewkind) + ": ball at " + std::to_string(at[0] / double(YARD)) +
                                 ", " + std::to_string(at[1] / double(YARD)) + ", " + std::to_string(at[2] / double(YARD)) +
                                 " seen at " + std::to_string(sx) + ", " + std::to_string(sy));
            return false;
        };
        EXPECT_TRUE(rununtil(kick, 400000)) << "the demo of seed " << seed << " did not end";
        endmatch();
        for (const std::string& miss : misses)
            ADD_FAILURE() << miss;
    }
    EXPECT_GT(kicks[BALL_KICKOFF], 6);
    EXPECT_GT(kicks[BALL_PUNT], 1);
    EXPECT_GT(kicks[BALL_FIELDGOAL], 1);
    EXPECT_GT(ticks, 1000);
}

}  // namespace

namespace {

// The match may not depend on where its records happen to lie: lockstep network play and replays
// rerun it elsewhere. The same seeded demo runs twice in one process, the second time after the
// first left its memory behind and with every later allocation (arena and heap) moved by blocks
// taken first; each pass's objects (positions, speeds), ball state, camera kind and stream 0 must agree.
TEST_F(CameraFollow, TheDemoDoesNotDependOnWhereItsRecordsLie)
{
    const std::vector<PassRecord> first = demopasses(11);
    void* shift = MEM_alloc(0, 40000);
    auto heapshift = std::make_unique<char[]>(300000);
    const std::vector<PassRecord> second = demopasses(11);
    MEM_free(0, shift);
    ASSERT_GT(first.size(), 10000u);
    EXPECT_EQ(parting(first, second), "");
}

// Nor on how soon the file worker finishes the loads it is given (a loaded machine, a slow disc):
// the seeded demo agrees pass by pass with a run in which every background load lands late. An
// animation set picked while still in flight parted such runs at the first field goal of seed 11.
TEST_F(CameraFollow, TheDemoDoesNotDependOnHowLateTheFileWorkerIs)
{
    const std::vector<PassRecord> prompt = demopasses(11);
    static std::atomic<int> held{0};
    held = 0;
    ARC_setloadhook([](uint16_t, uint32_t) {
        held++;
        PLAT_realsleep(10);
    });
    const std::vector<PassRecord> late = demopasses(11);
    ARC_setloadhook(nullptr);
    ASSERT_GT(prompt.size(), 10000u);
    EXPECT_GT(held.load(), 20) << "the demo made too few background loads to hold back";
    EXPECT_EQ(parting(prompt, late), "");
}

}  // namespace

namespace {

// Every pass of whole demos while the play runs (the ball live, or still in the air after the whistle,
// as a field goal is after it scores) under the telecast's kick shots: the main view shows the ball on
// the ground or some of the players, and some of the players while the ball is more than 2 yards up,
// not the ball alone against the roof or the stands, for no more than half a second (a ball crossing
// the picture's edge as the shot cuts, a high kick's top as the shot swings under it). A field goal that scored turned the field round while
// the ball flew on, and the shot riding with it then looked past the posts into the end stand for
// well over a second.
TEST_F(CameraFollow, TheKickShotsKeepThePlayInViewThroughWholeDemos)
{
    constexpr int MAXREPORTS = 12;
    constexpr uint32_t MAXMISSES = 16;   // passes of two ticks
    int checked = 0, reports = 0;
    for (uint32_t seed : {11u, 3u, 7u}) {
        resetworld(seed);
        EntryModeWord = ENTRYMODE_DEMO;
        currentmode = GAME_start;
        bool started = false;
        uint32_t missfrom = 0, misses = 0;   // the stretch of passes without a player in view
        std::string first;
        auto report = [&]() {
            if (misses > MAXMISSES && reports++ < MAXREPORTS)
                ADD_FAILURE() << "seed " << seed << ": no player in view for " << misses << " passes from tick " << missfrom
                              << ", " << first;
            misses = 0;
        };
        auto pass = [&]() {
            if (started && !GAME_objectlist())
                return true;
            if (currentmode != GAME_framecallback)
                return false;
            started = true;
            const int32_t* at = BALL_body()->pos;
            ViewRec* view = GAME_mainview();
            const bool kickshot = view->callbackdata == &maincamera && maincamera.choice == 7 && CAM_currentstyle() == 4;
            if ((!(PlayFlags & PLAYFLAG_BALLLIVE) && at[2] <= 2 * YARD) || !kickshot) {
                report();
                return false;
            }
            checked++;
            int inview = 0;
            for (const PlayerRec* p = gamestate.playerlist; p; p = p->next) {
                if (!p->body)
                    continue;
                const int32_t chest[3] = {p->body->pos[0], p->body->pos[1], int32_t(p->body->pos[2] + YARD)};
                int32_t sx = 0, sy = 0;
                inview += CAMTEST_inframe(view, chest, &sx, &sy);
            }
            int32_t sx = 0, sy = 0;
            const bool ballin = CAMTEST_inframe(view, at, &sx, &sy);
            if (inview > 0 || (ballin && at[2] <= 2 * YARD)) {
                report();
                return false;
            }
            if (misses++ == 0) {
                missfrom = framecounter;
                const CameraRec* camera = static_cast<const CameraRec*>(view->callbackdata);
                first = std::string(camera == &maincamera ? "main camera" : "another camera") + " mode " +
                        std::to_string(camera ? camera->mode : -1) + " kind " + std::to_string(camera ? camera->viewkind : -1) +
                        " style " + std::to_string(CAM_currentstyle()) + ", ball state " + std::to_string(ball.state) +
                        (ballin ? " in view" : " out of view") + " at " + std::to_string(at[0] / double(YARD)) + ", " +
                        std::to_string(at[1] / double(YARD)) + ", " + std::to_string(at[2] / double(YARD));
            }
            return false;
        };
        EXPECT_TRUE(rununtil(pass, 400000)) << "the demo of seed " << seed << " did not end";
        report();
        endmatch();
    }
    EXPECT_GT(checked, 1500);
}

}  // namespace
