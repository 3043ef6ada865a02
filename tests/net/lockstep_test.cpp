/*
 * Checks the frame-by-frame exchange of controller input between two machines, and the timing
 * around it. NET_sendinput writes the local controllers' records into the session's window and
 * NET_recvinput reads a finished frame out of it, while NET_pace and NET_latencysetup work out
 * waits and buffer depths. The tests set the session's counters and window bytes directly, holding
 * its lock, and then call these functions. The last test shows what they do with no session at
 * all.
 */
#include "../fuzz/netfeed.h"
#include "engine/controllers.h"
#include "match/playerrec.h"
#include "net/net.h"
#include "net/netpump.h"
#include "net/sessionlayer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The network game linked over a fed session; the controller records come back after.
struct Linked {
    // Created here and handed to NET_testsession. The destructor calls NET_shutdown and does not
    // free the session itself.
    SessionObj* s;
    ControllerRec saved[MAXCONTROLLERS];
    int32_t savedcount;
    Linked() {
        std::memcpy(saved, controllers, sizeof saved);
        savedcount = controllercount;
        NET_init();
        s = SESS_create(netfeed::create(), true);
        NET_testsession(s, 4, true);
    }
    ~Linked() {
        NET_shutdown();
        std::memcpy(controllers, saved, sizeof saved);
        controllercount = savedcount;
    }
    // Controllers by kind: 'l' local, 'r' fed by the network.
    void setcontrollers(const char* kinds) {
        // The length of the string is the number of controllers, and any letter but 'r' makes a
        // local one.
        controllercount = int32_t(std::strlen(kinds));
        for (int32_t c = 0; c < controllercount; c++) {
            controllers[c] = ControllerRec{};
            controllers[c].flags = CTRLF_MAPPED | (kinds[c] == 'r' ? uint32_t(CTRLF_REMOTE) : 0u);
        }
    }
};

// A negative answer is the time still to wait, and any other is the step to take. The target is 66
// ms, or 55 when rbal is one above lbal and 44 when it is two or more above; 999 means no figure.
// No step comes before 44 ms: 30 - 44 = -14. Up to 25 ms of lateness is ignored and the rest is
// added, so 120 ms gives 120 - 25 = 95. Across the wrap, 10 - 0xFFFFFFF0 is 26, and 26 - 44 = -18.
TEST(Lockstep, PacingFollowsTheBacklogs) {
    struct Case {
        uint32_t last, now;
        int32_t lbal, rbal;
        int32_t answer;
    } cases[] = {
        {1000, 1030, 0, 999, -14},    // before two thirds of the period
        {1000, 1050, 0, 999, -16},    // no figure from the peer: the target stays 66
        {1000, 1050, -5, 999, -16},
        {1000, 1050, 0, 2, 44},       // the peer two frames ahead: 44
        {1000, 1050, 3, 9, 44},
        {1000, 1050, 0, 1, -5},       // one frame ahead: 55
        {1000, 1060, 4, 5, 55},
        {1000, 1066, 0, 0, 66},
        {1000, 1091, 0, 0, 66},       // 25 late is still on time
        {1000, 1092, 0, 0, 67},
        {1000, 1120, 0, 0, 95},       // catching up keeps 25 ms
        {0xFFFFFFF0u, 10, 0, 999, -18},   // the millisecond count wraps
    };
    Linked net;
    for (const Case& c : cases) {
        net.s->lbal.store(c.lbal);
        net.s->rbal.store(c.rbal);
        EXPECT_EQ(NET_pace(c.now, c.last, 66, 0), c.answer) << c.now - c.last << " " << c.lbal << " " << c.rbal;
    }
    // Slack is taken off the target: 50 - (66 - 10) = -6.
    EXPECT_EQ(NET_pace(1050, 1000, 66, 10), -6) << "slack shortens the wait";
}

// Both figures are counted in periods of 66 ms, rounded up. A lateness of 140 is 2.1 periods and
// gives a delay of 3, and a measure of 500 is 7.6 and gives a depth of 8. The delay stays within 2
// to 6 and the depth within 2 to 10.
TEST(Lockstep, LatencyFiguresAreClamped) {
    struct Case {
        int32_t late, measure;
        int32_t delay, depth;
    } cases[] = {
        {0, 0, 2, 2},  {66, 57, 2, 2},   {140, 200, 3, 4},  {400, 500, 6, 8},
        {263, 700, 4, 10}, {1000, 10000, 6, 10},
    };
    Linked net;
    for (const Case& c : cases) {
        net.s->timing.late.store(c.late);
        int32_t delay = -1, depth = -1;
        NET_latencysetup(&delay, &depth, c.measure, 66);
        EXPECT_EQ(delay, c.delay) << c.late;
        EXPECT_EQ(depth, c.depth) << c.measure;
    }
}

TEST(Lockstep, SentRecordsAreTheLocalRunWrittenFieldByField) {
    Linked net;
    net.setcontrollers("rllr");
    {
        std::lock_guard<std::recursive_mutex> hold(net.s->lock);
        net.s->localcount = 2;
        // The local run starts at the fourth record of a frame, so controller 1 goes to position 3
        // and controller 2 to position 4.
        net.s->firstlocal = 3;
    }
    CtrlInput records[MATCH_CONTROLLERS] = {};
    for (int c = 0; c < MATCH_CONTROLLERS; c++) records[c] = CtrlInput{0x11223344u + uint32_t(c), uint8_t(c), 20, 1, 0};
    // Controller 0 is remote, 7 past the records, 200 ends the list: only 2 of the local run is listed.
    const uint8_t list[] = {0, 2, 7, 200, 1};
    EXPECT_EQ(NET_sendinput(list, records), 1);
    std::lock_guard<std::recursive_mutex> hold(net.s->lock);
    EXPECT_EQ(net.s->localwrite, 1);
    const uint8_t* slot = net.s->window[0] + 3 * SESS_INPUTSIZE;
    // A local controller that is not listed still keeps its place in the frame, filled with zeros.
    const uint8_t unlisted[8] = {};
    EXPECT_EQ(std::memcmp(slot, unlisted, 8), 0) << "controller 1 is not listed";
    // The buttons are sent with the low byte first, so 0x11223344 + 2 becomes 46 33 22 11.
    const uint8_t expected[8] = {0x46, 0x33, 0x22, 0x11, 2, 20, 1, 0};
    EXPECT_EQ(std::memcmp(slot + 8, expected, 8), 0);
}

TEST(Lockstep, AWideLocalRunNeverPassesTheBuffer) {
    Linked net;
    net.setcontrollers("llllllllllllllll");
    {
        std::lock_guard<std::recursive_mutex> hold(net.s->lock);
        // Sixteen local controllers are more than the records array holds, so copying has to stop
        // at MATCH_CONTROLLERS however long the run and the list are.
        net.s->localcount = 16;
        net.s->firstlocal = 0;
    }
    CtrlInput records[MATCH_CONTROLLERS];
    for (CtrlInput& r : records) r = CtrlInput{1, 2, 3, 1, 0};
    uint8_t list[17];
    for (uint8_t i = 0; i < 16; i++) list[i] = i;
    list[16] = 0xFF;
    EXPECT_EQ(NET_sendinput(list, records), 1);
    std::lock_guard<std::recursive_mutex> hold(net.s->lock);
    EXPECT_EQ(net.s->localwrite, 1);
    EXPECT_EQ(net.s->window[0][7 * SESS_INPUTSIZE], 1);
    EXPECT_EQ(net.s->window[0][8 * SESS_INPUTSIZE], 0) << "records past the match's are not read";
}

TEST(Lockstep, ReceivedRecordsAreSanitisedAndOnlyListedOnesWritten) {
    Linked net;
    {
        std::lock_guard<std::recursive_mutex> hold(net.s->lock);
        net.s->tablelength = 3;
        // The buttons pass through unchanged, but 200 and 33 are cut to 32, the largest position,
        // and the analog byte 9 becomes 1.
        const uint8_t bad[8] = {0x04, 0x03, 0x02, 0x01, 200, 33, 9, 5};
        const uint8_t good[8] = {0xFF, 0, 0, 0x80, 32, 0, 1, 0};
        std::memcpy(net.s->window[0], good, 8);
        std::memcpy(net.s->window[0] + 8, good, 8);
        std::memcpy(net.s->window[0] + 16, bad, 8);
        // Both sides have written one frame, so one can be read. The second NET_recvinput then
        // finds none and returns 0.
        net.s->localwrite = net.s->remotewrite = 1;
    }
    CtrlInput records[MATCH_CONTROLLERS] = {};
    records[1] = CtrlInput{77, 7, 7, 0, 0};
    const uint8_t list[] = {0, 2, 0xFF};
    ASSERT_EQ(NET_recvinput(list, records), 1);
    EXPECT_EQ(records[0].buttons, 0x800000FFu);
    EXPECT_EQ(records[0].x, 32);
    EXPECT_EQ(records[0].analog, 1);
    EXPECT_EQ(records[1].buttons, 77u) << "not listed: untouched";
    EXPECT_EQ(records[2].buttons, 0x01020304u);
    EXPECT_EQ(records[2].x, 32);
    EXPECT_EQ(records[2].y, 32);
    EXPECT_EQ(records[2].analog, 1);
    EXPECT_EQ(records[2].spare, 5) << "the last byte, the sender's camera facing code, travels as it is";
    EXPECT_EQ(NET_recvinput(list, records), 0) << "no second frame";
    NET_resetlockstep();
    std::lock_guard<std::recursive_mutex> hold(net.s->lock);
    EXPECT_EQ(net.s->readpos, 0);
    EXPECT_EQ(net.s->localwrite, 0);
}

// Sending and receiving still return 1, so a caller goes on as if the frame had been exchanged,
// and the records stay as they were. Pacing uses the plain period, 50 - 66 = -16, and the delay
// takes its minimum of 2.
TEST(Lockstep, WithoutASessionNothingIsExchanged) {
    NET_init();
    const uint8_t list[] = {0, 0xFF};
    CtrlInput records[MATCH_CONTROLLERS] = {};
    records[0].buttons = 5;
    EXPECT_EQ(NET_sendinput(list, records), 1);
    EXPECT_EQ(NET_recvinput(list, records), 1);
    EXPECT_EQ(records[0].buttons, 5u);
    EXPECT_EQ(NET_pace(1050, 1000, 66, 0), -16);
    int32_t delay = 0, depth = 0;
    NET_latencysetup(&delay, &depth, 500, 66);
    EXPECT_EQ(delay, 2);
    EXPECT_EQ(depth, 8);
    NET_shutdown();
}

}  // namespace
