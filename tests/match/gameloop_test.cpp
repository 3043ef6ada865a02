// The frame's fixed steps and the lockstep input frames: the step debt, camera-only rounds, the
// stops, local sampling and the nearest-frame choice under the virtual clock, and network play with
// a stand-in session (frames from tick 100, one every 4 ticks, stalls, the watch and catch-up).
#include "match/gameloop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/arena_fixture.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/inputdevices.h"
#include "engine/launch.h"
#include "engine/mainloop.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "match/frametimers.h"
#include "match/gamestart.h"
#include "match/inputframes.h"
#include "match/lockstep.h"
#include "match/controllers_fixture.h"
#include "match/matchinput.h"
#include "match/matchtypes.h"
#include "match/state.h"
#include "net/keyedmsg.h"
#include "net/net.h"
#include "platform/clock.h"
#include "presentation/cameras.h"
#include "render/views.h"
#include "testfiles.h"

namespace {

// A stand-in network session: frames queued by the test arrive when received, sends are counted.
struct FakeSession {
    bool up = true;
    uint32_t state = 0x706C6179;   // 'play'
    int32_t hold = 0;              // 1: a frame-stamped message due now still lacks its answer
    int32_t busy = 0;
    std::deque<uint32_t> incoming;   // the peer's frames: controller 0's buttons
    // The pause channel's deliveries at one step: the controller byte and the own flag, in order.
    uint32_t pauseframe = 0;
    std::vector<std::pair<uint8_t, int32_t>> pausedeliveries;
    const uint8_t* sentlist = nullptr;
    int sent = 0;
};
FakeSession net;

LockstepOps fakeops()
{
    LockstepOps ops = GAME_sessionops();
    ops.session = []() { return net.up; };
    ops.statetag = []() { return net.state; };
    ops.syncpointstep = []() -> int32_t { return 1; };
    ops.deliverupto = [](uint32_t frame) {
        MsgHandler* channel = NET_findhandler(NETKEY_PAUSE);
        if (frame == net.pauseframe && channel && channel->hook)
            for (auto [byte, own] : net.pausedeliveries)
                channel->hook(channel, &byte, 1, own);
        return net.hold;
    };
    ops.peektimed = []() -> uint32_t { return 0; };
    ops.setbusy = [](int32_t) { return net.busy; };
    ops.close = []() {};
    ops.resetlockstep = []() {};
    // Like the session's: only the listed controllers' records are written, in frame form.
    ops.recvinput = [](const uint8_t* list, CtrlInput* records) -> int32_t {
        if (net.incoming.empty())
            return 0;
        for (; *list != CTRLLIST_END; list++)
            records[*list] = CtrlInput{*list == 0 ? net.incoming.front() << 16 | net.incoming.front() >> 16 : 0, 16, 16, 0, 0};
        net.incoming.pop_front();
        return 1;
    };
    ops.sendinput = [](const uint8_t* list, const CtrlInput*) -> int32_t {
        net.sent++;
        net.sentlist = list;
        return 1;
    };
    ops.pace = [](uint32_t, uint32_t, uint32_t, int32_t) -> int32_t { return 0; };
    ops.latencysetup = [](int32_t* window, int32_t* delay, int32_t, int32_t) {
        *window = 4;
        *delay = 2;
    };
    return ops;
}

// The sampler takes the peer's frames (controller 0 pressing first, first + 1, ...), one a run, as
// long as the ring has room.
void takeframes(uint32_t first, uint32_t count)
{
    for (uint32_t i = 0; i < count; i++)
        net.incoming.push_back(first + i);
    GAME_publishsampler();
    for (int guard = 0; !net.incoming.empty() && guard < 64; guard++)
        GAME_sampleinput(PLAT_millis());
}

class GameLoop : public ArenaTest {
protected:
    void SetUp() override
    {
        // Room for the views' megabyte of draw commands beside the match.
        static const MemStartup startup = {0, 4 * 1024 * 1024, 1024, 8};
        MEM_init(&startup);
        PLAT_usevirtualclock(50000, 1);
        RAND_fixseed(true, 7);
        RAND_init(7);
        std::memset(static_cast<void*>(&gamestate), 0, sizeof gamestate);
        PlayFlags = 0;
        framecounter = 0;
        pcallscreen = 0;
        pauseowner = PAUSE_NONE;
        maincamera = CameraRec{};
        ctrlactive[0] = 0;
        ctrlactive[1] = CTRLLIST_END;
        net = FakeSession{};
        net.up = false;
        lockstep = fakeops();
        GAME_resetloop();
        GAME_killtimer(nullptr);
        GAME_inputrestart();
        currentmode = GAME_framecallback;
        GAME_publishsampler();
    }
    void TearDown() override
    {
        lockstep = GAME_sessionops();
        ctrlactive[0] = CTRLLIST_END;
        currentmode = nullptr;
        RAND_shutdown();
        RAND_fixseed(false, 0);
        PLAT_userealclock();
        ArenaTest::TearDown();
    }
    // One frame of `ticks` through the fixed steps; the ticks the steps simulated.
    uint32_t frame(int32_t ticks)
    {
        uint32_t before = framecounter;
        frameticks = ticks;
        PLAT_advanceclock(uint32_t(ticks) * 50 / 3);
        GAME_fixedstep();
        return framecounter - before;
    }
};

TEST_F(GameLoop, StepDebtCarriesAcrossFrames)
{
    const struct {
        int32_t debt;
        int32_t ticks;
        uint32_t simulated;
        int32_t debtafter;
    } rows[] = {
        {0, 7, 8, 1}, {1, 1, 0, 0}, {0, 8, 8, 0}, {1, 7, 6, 0}, {0, 1, 2, 1}, {3, 2, 0, 1}, {2, 2, 0, 0}, {0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        GAME_setstepdebt(row.debt);
        EXPECT_EQ(frame(row.ticks), row.simulated) << row.debt << " " << row.ticks;
        EXPECT_EQ(GAME_stepdebt(), row.debtafter) << row.debt << " " << row.ticks;
        EXPECT_EQ(frameticks, row.ticks) << "the frame's total is published after the steps";
    }
    // A 7-tick frame leaves a debt of 1 that the next 1-tick frame pays without a step.
    GAME_setstepdebt(0);
    EXPECT_EQ(frame(7), 8u);
    EXPECT_EQ(frame(1), 0u);
    EXPECT_EQ(GAME_stepdebt(), 0);
}

int cameraruns;
void countcamera(ViewRec*, void*) { cameraruns++; }

TEST_F(GameLoop, FrozenCameraRunsAtMostThreeCameraRounds)
{
    ASSERT_NE(OBJ_init(matchobjtypes), nullptr);
    GAME_createviews();
    setviewcallback(GAME_mainview(), countcamera, nullptr);
    maincamera.flags = CAMF_FROZEN;
    for (int32_t ticks : {20, 4, 2}) {
        cameraruns = 0;
        GAME_setstepdebt(0);
        EXPECT_EQ(frame(ticks), 0u) << ticks;
        EXPECT_LE(cameraruns, 3) << ticks;
        EXPECT_GE(cameraruns, 1) << ticks;
    }
    maincamera.flags = 0;
    GAME_freelists();
    GAME_freeviews();
    killallviews();
    OBJ_shutdown();
}

int32_t leavematch(int32_t)
{
    currentmode = nullptr;
    return 0;
}

TEST_F(GameLoop, StepsStopAtHalfTimeTheEndSequenceAndAModeChange)
{
    PlayFlags = PLAYFLAG_HALFTIME;
    EXPECT_EQ(frame(10), 0u);
    PlayFlags = 0;
    gamestate.gamephase = PHASE_ENDSEQUENCE;
    EXPECT_EQ(frame(10), 0u);
    gamestate.gamephase = PHASE_PERIOD1;
    GAME_settimer(1, leavematch);
    EXPECT_EQ(frame(10), 2u) << "the step whose timer left the match is the last";
}

TEST_F(GameLoop, LocalSamplesComeAtLeast44msApartAnd66WhenIdle)
{
    framecounter = 10;
    GAME_publishsampler();
    uint32_t now = 60000;
    uint32_t last = 0;
    int samples = 0;
    // The sampler asked at the times it chose itself, with some early and late calls between.
    const uint32_t extra[] = {0, 5, 30, 0, 43, 0, 70, 1, 0, 44};
    for (uint32_t early : extra) {
        uint32_t before = inputring.writeindex;
        uint32_t wait = GAME_sampleinput(now);
        bool took = inputring.writeindex != before;
        if (took) {
            if (samples++ > 0) {
                EXPECT_GE(now - last, INPUT_MINGAP);
            }
            last = now;
            EXPECT_EQ(wait, INPUT_PERIOD);
        } else {
            EXPECT_EQ(wait, INPUT_PERIOD - (now - last)) << "asked " << now - last << " ms after a sample";
        }
        now += early ? early : wait;
    }
    EXPECT_GE(samples, 4);
    // While the play-calling screen is up nothing is sampled.
    pcallscreen = 1;
    GAME_publishsampler();
    uint32_t before = inputring.writeindex;
    EXPECT_EQ(GAME_sampleinput(now + 500), INPUT_PCALLWAIT);
    EXPECT_EQ(inputring.writeindex, before);
    // Nothing before framecounter 10, nor with sampling stopped.
    pcallscreen = 0;
    framecounter = 9;
    GAME_publishsampler();
    EXPECT_EQ(GAME_sampleinput(now + 1000), INPUT_PERIOD);
    EXPECT_EQ(inputring.writeindex, before);
}

TEST_F(GameLoop, LocalStepTakesTheNearestFrame)
{
    // Frames of buttons 1, 2, 3 captured at 1000, 1066 and 1132 ms.
    const uint32_t captures[3] = {1000, 1066, 1132};
    const struct {
        uint32_t steptime;
        uint32_t buttons;
    } rows[] = {{1010, 1}, {1032, 1}, {1034, 2}, {1066, 2}, {1100, 3}, {1132, 3}, {1140, 3}, {900, 1}};
    for (const auto& row : rows) {
        GAME_inputclear();
        for (int i = 0; i < 3; i++) {
            InputFrame& f = inputring.frames[i];
            f = InputFrame{};
            f.capture = captures[i];
            f.inputs[0].buttons = uint32_t(i + 1) << 16;
        }
        inputring.writeindex = 3;
        inputring.nextsample = 0;
        // Ring slots not written yet hold captures of 0: make the oldest ones older than all.
        uint32_t now = PLAT_millis();
        GAME_applyinput(now - row.steptime);
        EXPECT_EQ(gamestate.stepbuttons[0], row.buttons) << "step at " << row.steptime;
    }
}

TEST_F(GameLoop, StaleNewestFrameIsSampledAnew)
{
    uint32_t now = PLAT_millis();
    inputring.frames[0].capture = now - 100;
    inputring.writeindex = 1;
    inputring.nextsample = 0;
    GAME_applyinput(0);
    EXPECT_EQ(inputring.writeindex, 2u);
    EXPECT_EQ(inputring.frames[1].capture, now);
    // A newest frame close to the step is used as it is.
    GAME_applyinput(0);
    EXPECT_EQ(inputring.writeindex, 2u);
}

TEST_F(GameLoop, NetworkAppliesOneFrameEvery4TicksFromTick100)
{
    net.up = true;
    GAME_netlatency();
    for (uint32_t buttons = 1; buttons <= 20; buttons++)
        net.incoming.push_back(buttons);
    framecounter = 90;
    std::vector<uint32_t> applied;   // step buttons after each step
    for (int i = 0; i < 12; i++) {
        if (frame(2) == 2)
            applied.push_back(gamestate.stepbuttons[0]);
    }
    // Steps at 90..98 apply nothing; 100 applies frame 1; 102 re-latches it; 104 applies frame 2 ...
    const std::vector<uint32_t> expected = {0, 0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4};
    EXPECT_EQ(applied, expected);
}

// In network play the pause request is an edge sent on the pause channel: a released pause (the
// state the match starts in) is over at the next step, so that what waits for no pause (the drive
// banner, the centre messages) is not held for the whole match; a step that does not run (a held
// frame) leaves it.
TEST_F(GameLoop, NetworkReleasedPauseIsOverAtTheNextStep)
{
    net.up = true;
    GAME_netlatency();
    framecounter = 90;
    struct Case {
        int32_t hold;
        int8_t expected;
    };
    for (const Case c : {Case{1, PAUSE_RELEASE}, Case{0, PAUSE_NONE}}) {
        pauseowner = PAUSE_RELEASE;
        net.hold = c.hold;
        frame(2);
        EXPECT_EQ(pauseowner, c.expected) << "hold " << c.hold;
    }
}

// A pause request goes out stamped and is not taken at once by the requester: both machines take it
// at the step the keyed layer delivers it (the requester's own copy included), and of two requests
// delivered at one step, in either order, the lower controller number pauses on both.
struct PauseSend {
    uint8_t byte;
    int32_t stamped;
};
std::vector<PauseSend> pausesends;

TEST_F(GameLoop, NetworkPauseIsStampedAndTakenAtTheDeliveredStepOnBothMachines)
{
    const int32_t keepcount = controllercount;
    controllercount = 0;   // controller 0 is not usable: it asks for the pause at every step
    net.up = true;
    GAME_netlatency();
    GAME_registerpausechannel();
    MsgHandler* channel = NET_findhandler(NETKEY_PAUSE);
    ASSERT_NE(channel, nullptr);
    channel->send = [](MsgHandler*, const void* data, uint32_t length, int32_t stamped) -> int32_t {
        if (length == 1)
            pausesends.push_back({*static_cast<const uint8_t*>(data), stamped});
        return 0;
    };
    using Deliveries = std::vector<std::pair<uint8_t, int32_t>>;
    for (const Deliveries& order : {Deliveries{{0, 1}, {3, 0}}, Deliveries{{3, 0}, {0, 1}}, Deliveries{{3, 0}}}) {
        pausesends.clear();
        GAME_resetloop();
        pauseowner = PAUSE_NONE;
        framecounter = 80;   // before the input frames start: every step runs
        net.pauseframe = 88;
        net.pausedeliveries = order;
        std::vector<int8_t> owners;   // after each step
        for (int i = 0; i < 6; i++) {
            frame(2);
            owners.push_back(pauseowner);
        }
        // One request, an edge of the button, stamped.
        ASSERT_EQ(pausesends.size(), 1u);
        EXPECT_EQ(pausesends[0].byte, 0);
        EXPECT_NE(pausesends[0].stamped, 0);
        const int8_t owner = order.size() == 2 ? 0 : 3;
        const std::vector<int8_t> expected = {PAUSE_NONE, PAUSE_NONE, PAUSE_NONE, PAUSE_NONE, owner, owner};
        EXPECT_EQ(owners, expected) << "deliveries " << order.size() << ", first " << int(order[0].first);
    }
    channel->send = NET_handlersend;
    controllercount = keepcount;
}

TEST_F(GameLoop, NetworkStallStopsStepsAndTheWatchReportsWaiting)
{
    net.up = true;
    // A missing frame at a frame step stops the frame's steps.
    framecounter = 100;
    EXPECT_EQ(frame(6), 0u);
    EXPECT_EQ(framecounter, 100u);
    const struct {
        uint32_t counter;
        int frames;          // frames of 10 ticks without a step
        int32_t status;
    } rows[] = {
        {200, 12, NETSTATUS_NONE}, {200, 13, NETSTATUS_WAITING},   // 120 ticks is not yet above 120
        {0, 30, NETSTATUS_NONE},   {0, 31, NETSTATUS_WAITING},     // at the start: above 300
    };
    for (const auto& row : rows) {
        GAME_resetloop();
        net.hold = 1;
        framecounter = row.counter;
        for (int i = 0; i < row.frames; i++)
            frame(10);
        EXPECT_EQ(GAME_netstatusvalue(), row.status) << row.counter << " " << row.frames;
    }
    // The peer reported busy after 60 ticks shows 3; a step clears the stall and shows 1.
    GAME_resetloop();
    net.busy = 1;
    for (int i = 0; i < 7; i++)
        frame(10);
    EXPECT_EQ(GAME_netstatusvalue(), NETSTATUS_BUSY);
    net.hold = 0;
    framecounter = 50;
    EXPECT_EQ(frame(2), 2u);
    EXPECT_EQ(GAME_netstatusvalue(), NETSTATUS_RUNNING);
}

// Catch-up adds a step only while the frame's total is below 30 ticks: a frame of 29 ticks takes
// one more step and ends at 31 (32 simulated, its last owed step overshooting by one); one of 31 takes
// none.
TEST_F(GameLoop, CatchUpStopsOnceTheFrameHasThirtyTicks)
{
    net.up = true;
    GAME_netlatency();
    framecounter = 100;
    takeframes(1, 14);
    ASSERT_EQ(inputring.available, 14);
    const struct {
        int32_t ticks;
        uint32_t simulated;
        int32_t total;
    } rows[] = {{2, 30, 30}, {29, 32, 31}, {30, 30, 30}, {31, 32, 31}, {4, 30, 30}};
    for (const auto& row : rows) {
        takeframes(100 + uint32_t(inputring.available), 14 - uint32_t(inputring.available));
        GAME_setstepdebt(0);
        EXPECT_EQ(frame(row.ticks), row.simulated) << row.ticks;
        EXPECT_EQ(frameticks, row.total) << row.ticks;
    }
    // Without frames waiting there is no catch-up.
    GAME_inputcontrol(INPUTTAG_CLEAR);
    net.incoming.push_back(7);
    framecounter = 100;
    EXPECT_EQ(frame(2), 2u);
}

TEST_F(GameLoop, ARingOf15WaitingFramesRefusesTheNext)
{
    net.up = true;
    framecounter = 100;
    takeframes(1, INPUTRING_FRAMES + 1);
    EXPECT_EQ(inputring.available, INPUTRING_FRAMES);
    EXPECT_EQ(net.incoming.size(), 1u) << "the 16th frame stays with the session";
    // The frames come out oldest first, none overwritten.
    for (uint32_t i = 0; i < INPUTRING_FRAMES; i++) {
        ASSERT_EQ(GAME_applyinput(0), 1);
        EXPECT_EQ(gamestate.stepbuttons[0], i + 1);
    }
    ASSERT_EQ(GAME_applyinput(0), 1) << "the frame left waiting comes next";
    EXPECT_EQ(gamestate.stepbuttons[0], INPUTRING_FRAMES + 1);
    EXPECT_EQ(GAME_applyinput(0), 0);
}

// A pad on the open play adjustment panel: its step and player buttons are masked (they count in
// the first step that sees them down) while the steps take the sampler's frames on their own timer,
// passing some frames over and taking others twice. Each press reaches exactly one step; a button
// outside the mask held throughout is seen by every step.
class GameLoopPad : public GameLoop, public FakeControllers {
protected:
    void SetUp() override
    {
        GameLoop::SetUp();
        savecontrollers();
        fake(0, CTRL_KEYBOARD);
        ctrlactive[0] = 0;
        ctrlactive[1] = CTRLLIST_END;
        framecounter = 100;
        GAME_publishsampler();
        setcontrollermask(0x50F80000);
    }
    void TearDown() override
    {
        setcontrollermask(0);
        restorecontrollers();
        GameLoop::TearDown();
    }
};

TEST_F(GameLoopPad, EachMaskedPressReachesOneStepWhateverTheStepTimes)
{
    struct Press {
        uint32_t down, up;   // ms from the start
    };
    const struct {
        uint32_t stepperiod;   // ms between steps
        std::vector<Press> presses;
    } rows[] = {
        {16, {{100, 400}}},               // steps faster than samples: frames taken again
        {16, {{100, 180}, {500, 900}}},
        {200, {{100, 170}}},              // the press's frame is passed over
        {200, {{100, 170}, {450, 520}}},
        {100, {{90, 170}, {300, 380}, {600, 1000}}},
        {33, {{50, 900}}},
    };
    // Presses last longer than the samples' largest gap (66 ms): a shorter tap may fall between two.
    const uint32_t masked = BTN_ACTION2 | BTN_DOWN;   // next player, step down
    const uint32_t held = BTN_ACTION3;                // previous player: not masked
    for (const auto& row : rows) {
        GAME_inputrestart();
        const uint32_t start = PLAT_millis();
        uint32_t samplewait = 0, lastsample = 0, steps = 0, seen = 0, heldmissed = 0;
        for (uint32_t ms = 0; ms <= 1100; ms++) {
            uint32_t word = held;
            for (const Press& press : row.presses)
                if (ms >= press.down && ms < press.up)
                    word |= masked;
            controllers[0].latched = word;
            if (ms == lastsample + samplewait) {
                lastsample = ms;
                samplewait = GAME_sampleinput(start + ms);
            }
            if (ms % row.stepperiod == 0 && ms > 0) {
                ASSERT_EQ(GAME_applyinput(0), 1);
                steps++;
                const uint32_t buttons = gamestate.stepbuttons[0];
                if (buttons & masked) {
                    EXPECT_EQ(buttons & masked, masked) << "both masked buttons go down together";
                    seen++;
                }
                if (!(buttons & held))
                    heldmissed++;
            }
            PLAT_advanceclock(1);
        }
        EXPECT_EQ(seen, row.presses.size()) << "steps every " << row.stepperiod << " ms";
        EXPECT_EQ(heldmissed, 0u) << "steps every " << row.stepperiod << " ms, of " << steps;
    }
}

// A pad through the input layer, as in a match: the drawn frames latch the controllers (a masked
// button is in a latch only in the frame it goes down), the sampler reads the pad on its own timer
// and the steps apply its frames. Every press of a masked button (pad button 1, the stick) reaches
// one step; the unmasked pad button 2 is down in the steps while it is held.
class GameLoopScriptedPad : public GameLoop {
protected:
    void SetUp() override
    {
        GameLoop::SetUp();
        saved = launchoptions;
        script = std::filesystem::temp_directory_path() / (TEST_uniquename("tolvar_pad_") + ".txt");
    }
    void TearDown() override
    {
        setcontrollermask(0);
        INPUT_shutdown();
        controllercount = 0;
        for (ControllerRec& rec : controllers)
            rec = ControllerRec{};
        launchoptions = saved;
        std::error_code error;
        std::filesystem::remove(script, error);
        GameLoop::TearDown();
    }
    LaunchOptions saved;
    std::filesystem::path script;
};

TEST_F(GameLoopScriptedPad, MaskedPressesReachOneStepThroughTheDrawnFramesLatch)
{
    struct Press {
        uint32_t down, up;   // ms from the start
        const char* on;      // the script's press and release lines after the time
        const char* off;
        uint32_t bit;
        bool masked;
    };
    const Press presses[] = {
        {200, 500, "button 0 1 down", "button 0 1 up", BTN_ACTION2, true},
        {800, 1100, "axis 0 x 32767", "axis 0 x 0", BTN_RIGHT, true},
        {1400, 1700, "button 0 2 down", "button 0 2 up", BTN_ACTION3, false},
        {2000, 2300, "axis 0 y 32767", "axis 0 y 0", BTN_DOWN, true},
    };
    const struct {
        uint32_t frameperiod, stepperiod, phase;   // ms between drawn frames and between steps
    } rows[] = {
        {16, 16, 0}, {16, 16, 7}, {33, 16, 3}, {16, 33, 0}, {33, 100, 11}, {16, 200, 5},
    };
    for (const auto& row : rows) {
        std::ofstream out(script);
        out << "device pad \"Scripted pad\"\n";
        for (const Press& press : presses)
            out << press.down + row.phase << " " << press.on << "\n"
                << press.up + row.phase << " " << press.off << "\n";
        out.close();
        launchoptions.input = script.string();
        clockframes = 0;
        ASSERT_EQ(initcontrollers(), 1);
        ctrlactive[0] = 0;
        ctrlactive[1] = CTRLLIST_END;
        framecounter = 100;
        GAME_publishsampler();
        setcontrollermask(0x50F80000);   // the play adjustment panel's
        GAME_inputrestart();
        uint32_t seen[std::size(presses)] = {}, heldsteps[std::size(presses)] = {};
        uint32_t samplewait = 0, lastsample = 0;
        for (uint32_t ms = 0; ms <= 2600; ms++) {
            if (ms % row.frameperiod == 0) {
                clockframes++;
                updatecontrollers();
            }
            if (ms == lastsample + samplewait) {
                lastsample = ms;
                samplewait = GAME_sampleinput(PLAT_millis());
            }
            if (ms % row.stepperiod == 0 && ms > 0) {
                ASSERT_EQ(GAME_applyinput(0), 1);
                for (size_t n = 0; n < std::size(presses); n++) {
                    if (gamestate.stepbuttons[0] & presses[n].bit)
                        seen[n]++;
                    // A step two sample periods into the hold finds a sample taken while it was down.
                    if (ms >= presses[n].down + row.phase + 2 * INPUT_PERIOD && ms < presses[n].up + row.phase)
                        heldsteps[n]++;
                }
            }
            PLAT_advanceclock(1);
        }
        for (size_t n = 0; n < std::size(presses); n++) {
            const Press& press = presses[n];
            if (press.masked)
                EXPECT_EQ(seen[n], 1u) << press.on << ": frames every " << row.frameperiod << " ms, steps every "
                                       << row.stepperiod << " ms";
            else
                EXPECT_GE(seen[n], std::max(heldsteps[n], 1u)) << press.on << ": steps every " << row.stepperiod
                                                                << " ms";
        }
        INPUT_shutdown();
    }
}


// Both machines must apply identical frames: a received frame holds nothing but what the session
// wrote, whatever its ring slot held before; the sampled records go out with the active list.
TEST_F(GameLoop, ReceivedFramesHoldOnlyTheListedRecords)
{
    net.up = true;
    framecounter = 100;
    ctrlactive[0] = 0;
    ctrlactive[1] = 1;
    ctrlactive[2] = CTRLLIST_END;
    for (InputFrame& frame : inputring.frames)
        for (CtrlInput& input : frame.inputs)
            input = CtrlInput{0xFFFFFFFF, 7, 7, 1, 5};
    takeframes(3, 1);
    ASSERT_EQ(inputring.available, 1);
    const InputFrame& got = inputring.frames[(inputring.writeindex + INPUTRING_FRAMES - 1) % INPUTRING_FRAMES];
    EXPECT_EQ(got.inputs[0].buttons, 3u << 16);
    EXPECT_EQ(got.inputs[1].buttons, 0u);
    EXPECT_EQ(got.inputs[1].x, 16);
    for (int c = 2; c < MATCH_CONTROLLERS; c++)
        EXPECT_EQ(got.inputs[c].buttons | got.inputs[c].x | got.inputs[c].analog, 0u) << c;
    ASSERT_GT(net.sent, 0);
    EXPECT_EQ(net.sentlist, ctrlactive);
}

}  // namespace
