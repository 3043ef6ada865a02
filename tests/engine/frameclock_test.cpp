#include "engine/frameclock.h"
#include "engine/framepacing.h"

#include "platform/clock.h"
#include "platform/system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Quad {
    int x0, y0, x1, y1, u0, v0, u1, v1;
    float z;
};
std::vector<Quad> quads;
std::vector<std::string> calls;
int startresult, moderesult, lateness;

class FrameClock : public ::testing::Test {
protected:
    void SetUp() override {
        quads.clear();
        calls.clear();
        startresult = moderesult = 1;
        lateness = -1;
        hardwareservices = HardwareServices{};
        hardwareservices.startrender = [](int backend) {
            calls.push_back("startrender " + std::to_string(backend));
            return startresult;
        };
        hardwareservices.setrendermode = [](int w, int h, int d) {
            calls.push_back("setrendermode " + std::to_string(w) + "x" + std::to_string(h) + "x" + std::to_string(d));
            return moderesult;
        };
        hardwareservices.settextscale = [](int w) {
            calls.push_back("settextscale " + std::to_string(w));
            return w;
        };
        hardwareservices.fliprender = [] {
            calls.push_back("flip");
            PLAT_advanceclock(16);  // the flip waits for the display
            return 1;
        };
        hardwareservices.loopmusicfile = [] { calls.push_back("music"); };
        hardwareservices.drawquad = [](void*, void*, int x0, int y0, int x1, int y1, int u0, int v0, int u1, int v1,
                                       float z) { quads.push_back({x0, y0, x1, y1, u0, v0, u1, v1, z}); };
        hardwareservices.networklateness = [] { return lateness; };
    }
    void TearDown() override {
        shutdownhardware();
        hardwareservices = HardwareServices{};
        PLAT_userealclock();
    }
};

TEST_F(FrameClock, CountsSixtyFramesASecondAcrossTheTickWrap) {
    // Tick counts 0 and 1 are ordinary times too, not an unstarted or held clock.
    for (uint32_t start : {0u, 1u, 123456u, 0xFFFFFE00u}) {
        PLAT_usevirtualclock(start, 1);
        inithardware();
        EXPECT_EQ(readframeclock(), 0u) << start;  // the first read starts the clock
        EXPECT_EQ(frameclockbase(), start);
        PLAT_advanceclock(1000);
        EXPECT_EQ(readframeclock(), 60u) << start;
        EXPECT_EQ(clockframes, 60);
        PLAT_advanceclock(16);
        EXPECT_EQ(readframeclock(), 60u) << start;  // 1016 ms: the 61st frame is not whole yet
        PLAT_advanceclock(1);
        EXPECT_EQ(readframeclock(), 61u) << start;
    }
}

TEST_F(FrameClock, HoldAndResumeContinueFromTheSameFrame) {
    PLAT_usevirtualclock(5000, 1);
    inithardware();
    readframeclock();
    PLAT_advanceclock(2000);
    EXPECT_EQ(readframeclock(), 120u);
    EXPECT_EQ(frameclock(0x80), 120u);
    EXPECT_EQ(frameclockbase(), uint32_t{FRAMECLOCK_HELD});
    PLAT_advanceclock(5000);
    EXPECT_EQ(readframeclock(), 120u);  // held: time does not count
    EXPECT_EQ(frameclock(1), 120u);
    PLAT_advanceclock(500);
    EXPECT_EQ(readframeclock(), 150u);
}

TEST_F(FrameClock, PacedFramesLandOnEverySecondTickWithoutDrift) {
    // Across the millisecond wrap: 600 frames of work that fits leave exactly 1200 ticks (20 s), each
    // frame released at the first millisecond of its tick; a late frame is not held back.
    PLAT_usevirtualclock(0xFFFFF000u, 1);
    inithardware();
    const uint32_t start = PLAT_millis();
    uint32_t last = readframeclock();
    const uint32_t work[] = {0, 5, 16, 30, 33};
    for (int frame = 0; frame < 600; frame++) {
        PLAT_advanceclock(work[frame % 5]);
        paceframe(last + 2, 2);
        const uint32_t tick = readframeclock();
        ASSERT_EQ(tick, last + 2) << frame;
        ASSERT_EQ(PLAT_millis() - start, (tick * 50u + 2u) / 3u) << frame;
        last = tick;
    }
    EXPECT_EQ(PLAT_millis() - start, 20000u);
    // A frame that took 50 ms is late: no wait, and the next is paced from where it ended.
    PLAT_advanceclock(50);
    uint32_t before = PLAT_millis();
    paceframe(last + 2, 2);
    EXPECT_EQ(PLAT_millis(), before);
    last = readframeclock();
    EXPECT_EQ(last, 1203u);
    paceframe(last + 2, 2);
    EXPECT_EQ(readframeclock(), 1205u);
    // A target far ahead (a restarted clock) and a held clock never wait.
    before = PLAT_millis();
    paceframe(readframeclock() + 100, 2);
    EXPECT_EQ(PLAT_millis(), before);
    frameclock(0x80);
    paceframe(readframeclock() + 2, 2);
    EXPECT_EQ(PLAT_millis(), before);
}

TEST_F(FrameClock, OnlyWindowsAndRealTimeRunsWaitForTheirTick) {
    // A benchmark or test drawing headless on the monotonic clock must not sleep a tick a frame; a
    // network run keeps real time with its peer, unless a virtual clock stands in for it.
    struct Case {
        bool realtime, windowed, virtualclock, paced;
    };
    const Case cases[] = {
        {false, true, false, true},   {false, true, true, true},   {false, false, false, false},
        {false, false, true, false},  {true, false, false, true},  {true, false, true, false},
        {true, true, false, true},
    };
    for (const Case& c : cases) {
        setrealtimeframes(c.realtime);
        EXPECT_EQ(framespaced(c.windowed, c.virtualclock), c.paced)
            << "realtime " << c.realtime << " windowed " << c.windowed << " virtual " << c.virtualclock;
    }
    setrealtimeframes(false);
}

TEST_F(FrameClock, FrameIntervalSpread) {
    // Across the millisecond wrap; an interval past 250 ms counts as 250 in the percentiles only.
    resetframeintervals();
    for (uint32_t ms : {0xFFFFFFF0u, 0x11u, 0x32u, 0x54u, 0x75u, 0x1E4u}) noteframetime(ms);
    FrameIntervals spread = frameintervals();
    EXPECT_EQ(spread.count, 5u);  // 33, 33, 34, 33, 367
    EXPECT_DOUBLE_EQ(spread.mean, 100.0);
    EXPECT_NEAR(spread.deviation, 133.5, 0.1);
    EXPECT_EQ(spread.median, 33u);
    EXPECT_EQ(spread.p95, 250u);
    EXPECT_EQ(spread.largest, 367u);
    resetframeintervals();
    EXPECT_EQ(frameintervals().count, 0u);
    noteframetime(5);  // the first stamp after a reset starts the count
    EXPECT_EQ(frameintervals().count, 0u);
    noteframetime(38);
    spread = frameintervals();
    EXPECT_EQ(spread.count, 1u);
    EXPECT_EQ(spread.p99, 33u);
    EXPECT_DOUBLE_EQ(spread.deviation, 0.0);
}

TEST_F(FrameClock, StartUpSetsTheModeAndStopsOnFailure) {
    PLAT_usevirtualclock(0, 1);
    inithardware();
    EXPECT_EQ(calls, (std::vector<std::string>{"startrender 3", "setrendermode 640x480x16", "settextscale 640"}));
    EXPECT_EQ(renderkind, RENDERKIND_GLIDE);
    EXPECT_EQ(screenwidth(), 640);
    EXPECT_EQ(screenheight(), 480);
    EXPECT_EQ(clockframes, 0);

    struct Row {
        int start, mode;
        const char* message;
    };
    const Row rows[] = {
        {0, 1, "Unable to Initialize Hardware.\n"},
        {1, 0, "Unable to Initialize Display.\n"},
    };
    for (const Row& row : rows) {
        startresult = row.start;
        moderesult = row.mode;
        uint32_t before = PLAT_lastmessagebox().count;
        testing::internal::CaptureStderr();
        inithardware();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(PLAT_lastmessagebox().count, before + 1) << row.message;
        EXPECT_STREQ(PLAT_lastmessagebox().text, row.message);
    }
}

TEST_F(FrameClock, CheckDisplayModeAsksTheRenderer) {
    hardwareservices.checkrendermode = [](int w, int, int) { return w == 800 ? 1 : 0; };
    EXPECT_EQ(checkdisplaymode(800, 600, 16), 1);
    EXPECT_EQ(checkdisplaymode(1024, 768, 16), 0);
    moderesult = 0;
    EXPECT_EQ(setdisplaymode(800, 600, 16, 0), 0);
    EXPECT_EQ(screenwidth(), 800);  // the size is recorded even when the renderer refuses it
}

TEST_F(FrameClock, WaitFrameFlipsAndStampsTheRing) {
    PLAT_usevirtualclock(1000, 1);
    inithardware();
    calls.clear();
    for (int i = 0; i < 10; i++) waitframe();
    EXPECT_EQ(calls.size(), 20u);
    EXPECT_EQ(calls[0], "music");
    EXPECT_EQ(calls[1], "flip");
    EXPECT_DOUBLE_EQ(framerate(10), 10 * 1000.0 / 160);
    EXPECT_DOUBLE_EQ(framerate(5), 5 * 1000.0 / 80);
    EXPECT_EQ(clockframes, 8);  // read before the last flip, 144 ms after the first
}

TEST_F(FrameClock, FrameRateMeter) {
    struct Row {
        const char* what;
        uint32_t step;  // ms between frame ends
        uint32_t n;
        double rate;
        std::vector<int> digits;  // what the meter shows for the last 10 frames
    };
    const Row rows[] = {
        {"all stamps equal", 0, 10, 1000.0, {1, 0, 0, 0}},
        {"60 Hz rounded down", 16, 10, 62.5, {6, 3}},    // 62.5 + 0.5 rounds to 63
        {"17 ms frames", 17, 10, 1000.0 * 10 / 170, {5, 9}},
        {"18 ms frames", 18, 10, 1000.0 * 10 / 180, {5, 6}},  // 55.6 shows as 56, not 55
        {"no frames", 16, 0, 0.0, {6, 3}},
        {"more than the ring", 16, 1025, 0.0, {6, 3}},
        {"the whole ring would compare a stamp with itself", 16, 1024, 0.0, {6, 3}},
        {"the most the ring spans", 16, 1023, 62.5, {6, 3}},
    };
    for (const Row& row : rows) {
        PLAT_usevirtualclock(7000, 1);
        inithardware();
        for (int i = 0; i < 1100; i++) {
            PLAT_advanceclock(row.step);
            noteframetime(PLAT_millis());
        }
        EXPECT_DOUBLE_EQ(framerate(row.n), row.rate) << row.what;
        quads.clear();
        drawframerate(nullptr);
        ASSERT_EQ(quads.size(), row.digits.size()) << row.what;
        for (size_t i = 0; i < quads.size(); i++) {
            const Quad& q = quads[i];
            int x = 10 + 8 * static_cast<int>(i), u = row.digits[i] * 8;
            EXPECT_EQ((std::vector<int>{q.x0, q.y0, q.x1, q.y1, q.u0, q.v0, q.u1, q.v1}),
                      (std::vector<int>{x, 444, x + 7, 455, u, 0, u + 7, 11}))
                << row.what << " character " << i;
            EXPECT_FLOAT_EQ(q.z, 600.0f);
        }
    }
}

TEST_F(FrameClock, MeterShowsTheSessionLatenessBesideTheRate) {
    PLAT_usevirtualclock(0, 1);
    inithardware();
    lateness = 27;
    drawframerate(nullptr);
    ASSERT_EQ(quads.size(), 6u);  // "1000" then "27"
    EXPECT_EQ(quads[4].x0, 60);
    EXPECT_EQ(quads[4].u0, 16);
    EXPECT_EQ(quads[5].x0, 68);
    EXPECT_EQ(quads[5].u0, 56);
}

TEST_F(FrameClock, MeterGlyphsStayInsideTheirCells) {
    const uint8_t* bitmap = meterbitmap();
    for (int digit = 0; digit < 10; digit++) {
        int lit = 0;
        for (int y = 0; y < METERHEIGHT; y++)
            for (int x = 0; x < METERGLYPH; x++) {
                uint8_t pixel = bitmap[y * METERWIDTH + digit * METERGLYPH + x];
                ASSERT_LE(pixel, 1);
                lit += pixel;
                if (x == 0 || x == 7) {
                    EXPECT_EQ(pixel, 0) << digit;  // a gap between neighbours
                }
            }
        EXPECT_GT(lit, 8) << digit;
    }
    for (int a = 0; a < 10; a++)
        for (int b = a + 1; b < 10; b++) {
            bool same = true;
            for (int y = 0; y < METERHEIGHT; y++)
                for (int x = 0; x < METERGLYPH; x++)
                    same &= bitmap[y * METERWIDTH + a * 8 + x] == bitmap[y * METERWIDTH + b * 8 + x];
            EXPECT_FALSE(same) << a << " and " << b;
        }
}

}  // namespace
