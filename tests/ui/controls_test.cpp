// The control manager: the key-repeat rule on a held key through the controller layer, back winning
// over other codes, back removing a control, next control with disabled controls, posted codes, the
// queue's limits and the button map.
#include "ui/controls.h"

#include "engine/arena_fixture.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/inputdevices.h"
#include "engine/launch.h"
#include "platform/clock.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Gives each test a manager with an empty chain and puts back the launch options, frame ticks and
// repeat delay afterwards. Input comes in one of two ways: keyboard() with frame() drives the
// controller layer from a scripted device on a virtual clock, while pad() with update() writes the
// button word straight into controller 0.
class Controls : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        savedlaunch = launchoptions;
        savedticks = frameticks;
        savedrepeat = repeatdelay;
        clockframes = 0;
        frameticks = 2;
        // Twenty is the capacity of the event queue; controls added later are linked into chain.
        ASSERT_NE(CTRL_init(20, &chain), nullptr);
    }
    void TearDown() override {
        CTRL_shutdown(&chain);
        INPUT_shutdown();
        controllercount = 0;
        for (ControllerRec& rec : controllers) rec = ControllerRec{};
        setcontrollermask(0);
        launchoptions = savedlaunch;
        frameticks = savedticks;
        repeatdelay = savedrepeat;
        if (!script.empty()) {
            std::error_code error;
            fs::remove(script, error);
        }
        PLAT_userealclock();
        ArenaTest::TearDown();
    }
    // A scripted keyboard as controller 0.
    void keyboard(const std::string& events) {
        PLAT_usevirtualclock(1000, 1);
        script = fs::temp_directory_path() / (TEST_uniquename("tolvar_controls_") + ".txt");
        std::ofstream(script) << "device keyboard \"Keyboard\"\n" << events;
        launchoptions.input = script.string();
        start = PLAT_millis();
        ASSERT_EQ(initcontrollers(), 1);
        setcontrollermask(0xF00FC003);
    }
    // A controller whose button word the test sets before each update.
    void pad() {
        controllercount = 1;
        controllers[0] = ControllerRec{};
        controllers[0].type = CTRL_PAD;
    }
    // One menu frame: the code for the pane, then the controller read for the next frame.
    int16_t frame(int n) {
        // The target time is worked out from start for each n, so rounding never piles up: frame 3
        // is at 100 ms and frame 30 at 1000 ms, which with two ticks a frame makes 60 ticks a
        // second.
        PLAT_advanceclock(start + uint32_t(n) * 100 / 3 - PLAT_millis());
        // The manager runs before the controllers are read, so a key read in this frame gives its
        // code in the next call.
        int16_t code = CTRL_update(-1, &focus);
        clockframes += 2;
        readcontrollers();
        return code;
    }
    int16_t update(uint32_t bits) {
        controllers[0].latched = bits;
        return CTRL_update(-1, &focus);
    }
    Control* add(uint8_t flags = 0) {
        Control* control = CTRL_add(CONTROLTYPE_MENU, nullptr);
        if (control) control->flags = flags;
        return control;
    }
    std::vector<int32_t> queued() {
        std::vector<int32_t> codes;
        for (ControlEvent* e = CTRL_events(); e; e = e->next) codes.push_back(e->code);
        return codes;
    }

    Control* chain = nullptr;
    Control* focus = nullptr;
    // Empty unless keyboard() ran, which is how TearDown knows whether there is a file to delete.
    fs::path script;
    LaunchOptions savedlaunch;
    int32_t savedticks = 0;
    uint32_t savedrepeat = 0;
    uint32_t start = 0;
};

TEST_F(Controls, HeldDownRepeatsFasterAndStartsAgainAfterAPause) {
    // Down held from 1 s to 10 s, then pressed again at 11 s until 12 s.
    keyboard("1000 key 0 208 down\n10000 key 0 208 up\n11000 key 0 208 down\n12000 key 0 208 up\n");
    ASSERT_NE(add(), nullptr);
    struct Arrival {
        int tick;
        uint32_t interval;  // the repeat interval after it
    };
    std::vector<Arrival> arrivals;
    // 400 frames reach 13.3 s, past the second release at 12 s. Only frames in which the pane gets
    // down are kept, with the repeat interval in force after each.
    for (int n = 0; n < 400; n++)
        if (frame(n) == UICODE_DOWN) arrivals.push_back({2 * n, repeatdelay});
    ASSERT_GT(arrivals.size(), 20u);
    const int pressed = 11000 * 3 / 50;
    // While held: 8 ticks apart until more than 30 ticks have passed, then one tick faster after each
    // further 30, never below 1 (a frame is 2 ticks, so every frame at the end).
    int lastspeedup = arrivals[0].tick;
    uint32_t interval = 8;
    size_t i = 1;
    // A gap of 20 ticks or more ends the first hold. The second without the key is 60 ticks long,
    // so i stops at the first arrival of the second press.
    for (; i < arrivals.size() && arrivals[i].tick - arrivals[i - 1].tick < 20; i++) {
        const int gap = arrivals[i].tick - arrivals[i - 1].tick;
        // Arrivals fall on even ticks, so an odd interval cannot be met exactly: 7 shows up as a
        // gap of 6 or 8. The lower limit stays at one frame, 2 ticks, once the interval is 1.
        EXPECT_GE(gap, std::max<int>(2, int(interval) - 1)) << "at tick " << arrivals[i].tick;
        EXPECT_LE(gap, int(interval) + 1) << "at tick " << arrivals[i].tick;
        // A change can only be noticed at an arrival, so it is seen a little late. The first comes
        // at 32 ticks, since the arrivals at 8, 16 and 24 have not passed 30.
        if (arrivals[i].interval != interval) {
            EXPECT_EQ(arrivals[i].interval, interval - 1) << "one tick faster at a time";
            EXPECT_GT(arrivals[i].tick - lastspeedup, 30);
            EXPECT_LE(arrivals[i].tick - lastspeedup, 30 + int(interval) + 1);
            lastspeedup = arrivals[i].tick;
            interval = arrivals[i].interval;
        }
    }
    EXPECT_EQ(arrivals[1].tick - arrivals[0].tick, 8);
    EXPECT_EQ(arrivals[4].tick - arrivals[0].tick, 32);
    // The seven steps from 8 to 1 take at most 39 + 38 + ... + 33 = 252 ticks under the limits
    // above, well inside the 540 ticks of the hold.
    EXPECT_EQ(interval, 1u) << "never below 1";
    EXPECT_EQ(arrivals[i - 1].tick - arrivals[i - 2].tick, 2) << "every frame at the end";
    // After the pause the code starts again at 8.
    ASSERT_LT(i + 3, arrivals.size());
    EXPECT_GE(arrivals[i].tick, pressed);
    EXPECT_EQ(arrivals[i].interval, 8u);
    EXPECT_EQ(arrivals[i + 1].tick - arrivals[i].tick, 8);
    EXPECT_EQ(arrivals[i + 2].tick - arrivals[i + 1].tick, 8);
}

// CTRL_codeforbits() boils a button word down to one code, the last map entry that matches, while
// CTRL_queuebits() queues a code for each of the four buttons given, in the order of the map and
// not of the bits as written.
TEST_F(Controls, ButtonMapTakesTheLastMatchAndQueuesInMapOrder) {
    struct Case {
        uint32_t bits;
        int16_t code;
    };
    const Case cases[] = {
        {0, UICODE_NONE},
        {BTN_UP | BTN_DOWN, UICODE_DOWN},            // down follows up in the map
        {BTN_ACTION1 | BTN_ACTION2, UICODE_CONFIRM},  // help, then confirm later
        {BTN_ACTION4 | BTN_PAGEDOWN, UICODE_PAGEDOWN},
        {BTN_ANYKEY, UICODE_TYPEDKEY},
        {BTN_ANALOG, UICODE_NONE},
    };
    for (const Case& c : cases) EXPECT_EQ(CTRL_codeforbits(c.bits), c.code) << std::hex << c.bits;
    CTRL_queuebits(BTN_ACTION2 | BTN_ACTION4 | BTN_DOWN | BTN_SYSTEMA, 3);
    EXPECT_EQ(queued(), (std::vector<int32_t>{UICODE_BACK, UICODE_DOWN, UICODE_CONFIRM, UICODE_SWITCHPANE}));
    EXPECT_EQ(CTRL_events()->source, 3);
    EXPECT_TRUE(CTRL_isdirection(UICODE_RIGHT));
    EXPECT_FALSE(CTRL_isdirection(UICODE_CONFIRM));
}

TEST_F(Controls, WithoutAFocusThePaneGetsTheFirstPolledCode) {
    pad();
    add();
    EXPECT_EQ(update(BTN_ACTION2 | BTN_LEFT), UICODE_LEFT);
    EXPECT_EQ(CTRL_input()->code, UICODE_LEFT);
    EXPECT_EQ(CTRL_input()->source, 0);
    EXPECT_EQ(CTRL_input()->next, nullptr);
    EXPECT_EQ(update(0), UICODE_NONE);
    EXPECT_EQ(CTRL_input()->code, UICODE_LEFT) << "the last input stays with an empty queue";
}

TEST_F(Controls, BackWinsOverEverythingQueuedWithIt) {
    pad();
    Control* list = add();
    CTRL_setfocus(list);
    EXPECT_EQ(update(BTN_ACTION2 | BTN_ACTION4), UICODE_BACK) << "confirm and back in one frame";
    // A posted code stands ahead of polled ones, so without the rule for back this update would
    // return confirm.
    CTRL_postevent(-1, UICODE_CONFIRM, nullptr);
    EXPECT_EQ(update(BTN_ACTION4), UICODE_BACK) << "behind a posted code";
    EXPECT_EQ(queued(), (std::vector<int32_t>{UICODE_BACK})) << "the queue is flushed and back queued alone";
}

TEST_F(Controls, BackRemovesAFlaggedControlThatIsNotFirst) {
    pad();
    Control* first = add();
    Control* second = add(CONTROL_BACKREMOVES);
    Control* third = add();
    CTRL_setfocus(second);
    EXPECT_EQ(update(BTN_ACTION4), UICODE_REMOVED);
    EXPECT_EQ(CTRL_getfocus(), first);
    EXPECT_EQ(chain, first);
    EXPECT_EQ(first->next, third);
    EXPECT_EQ(third->prev, first);
    // The first control of the chain stays even with the flag.
    CTRL_setflags(first, CONTROL_BACKREMOVES, 1);
    // First now has the focus and the flag that second had, so its place at the head of the chain
    // is what keeps it; back goes through to the pane.
    EXPECT_EQ(update(BTN_ACTION4), UICODE_BACK);
    EXPECT_EQ(chain, first);
}

TEST_F(Controls, NextControlSkipsDisabledControlsAndWraps) {
    pad();
    Control* a = add();
    Control* b = add(CONTROL_DISABLED);
    Control* c = add();
    // The chain is a, b, c with b disabled. From c the search runs off the end to a, and from a it
    // passes over b to c.
    CTRL_setfocus(c);
    EXPECT_EQ(update(BTN_ACTION3), UICODE_NONE) << "taken by the manager";
    EXPECT_EQ(CTRL_getfocus(), a) << "wraps past the end";
    EXPECT_EQ(focus, a) << "the caller learns the new focus";
    EXPECT_EQ(update(BTN_ACTION3), UICODE_NONE);
    EXPECT_EQ(CTRL_getfocus(), c) << "skips the disabled control";
    CTRL_setflags(a, CONTROL_DISABLED, 1);
    EXPECT_EQ(update(BTN_ACTION3), UICODE_NEXTCONTROL) << "nowhere to go: the pane gets the code";
    EXPECT_EQ(CTRL_getfocus(), c);
    // Mode 3 clears bits, so a can take the focus again. That leaves the own-next flag on c to
    // stop the move, and it also makes CTRL_canfocus(a) false.
    CTRL_setflags(a, CONTROL_DISABLED, 3);
    CTRL_setflags(c, CONTROL_OWNNEXT, 1);
    EXPECT_EQ(update(BTN_ACTION3), UICODE_NEXTCONTROL) << "a control that handles next itself keeps the focus";
    EXPECT_EQ(CTRL_getfocus(), c);
    EXPECT_FALSE(CTRL_canfocus(a));
    // Mode 0 replaces the whole flag byte: own-next goes as swallowing comes in, which is why a
    // can be focused again below.
    CTRL_setflags(c, CONTROL_SWALLOWS, 0);
    EXPECT_EQ(update(BTN_DOWN), UICODE_NONE) << "a swallowing control leaves the pane nothing";
    EXPECT_TRUE(CTRL_canfocus(a));
    EXPECT_FALSE(CTRL_canfocus(b));
}

TEST_F(Controls, PostedCodesArriveNextFrameAheadOfPolledOnes) {
    pad();
    EXPECT_EQ(update(0), UICODE_NONE);
    ASSERT_NE(CTRL_postevent(-1, UICODE_ACCEPT, nullptr), nullptr);
    // Posted and queued events differ in what a flush does to them. The next update flushes before
    // it polls: it drops left, spares accept once and then puts down behind it. The update after
    // that drops both.
    ASSERT_NE(CTRL_queueevent(0, UICODE_LEFT, nullptr), nullptr);
    EXPECT_EQ(update(BTN_DOWN), UICODE_ACCEPT);
    EXPECT_EQ(queued(), (std::vector<int32_t>{UICODE_ACCEPT, UICODE_DOWN})) << "the held event went at the flush";
    EXPECT_EQ(CTRL_input()->source, -1);
    EXPECT_EQ(update(0), UICODE_NONE) << "a posted event survives one flush only";
}

TEST_F(Controls, QueueLimitsAndEventsNotQueued) {
    CTRL_shutdown(nullptr);
    ASSERT_NE(CTRL_init(3, &chain), nullptr);
    ControlEvent* a = CTRL_queueevent(0, 1, nullptr);
    // Push and post put the event at the head of the queue, hence the order 3, 2, 1. The numbers
    // only tell the events apart.
    ControlEvent* b = CTRL_pushevent(0, 2, nullptr);
    ControlEvent* c = CTRL_postevent(0, 3, nullptr);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(CTRL_queueevent(0, 4, nullptr), nullptr) << "a full queue drops new events";
    EXPECT_EQ(CTRL_pushevent(0, 4, nullptr), nullptr);
    EXPECT_EQ(CTRL_postevent(0, 4, nullptr), nullptr);
    EXPECT_EQ(queued(), (std::vector<int32_t>{3, 2, 1}));
    EXPECT_EQ(CTRL_removeevent(b), a);
    ControlEvent outside{};
    outside.code = UICODE_CONFIRM;
    EXPECT_EQ(CTRL_removeevent(&outside), nullptr);
    EXPECT_EQ(outside.code, UICODE_NONE) << "an event not queued is only marked";
    EXPECT_EQ(CTRL_removeevent(b), nullptr) << "removed twice: no second unlink";
    EXPECT_EQ(queued(), (std::vector<int32_t>{3, 1}));
    // The flush drops 1, keeps the posted 3 and returns the new head; the second flush does not
    // spare 3 again.
    EXPECT_EQ(CTRL_flushevents(), c);
    EXPECT_EQ(queued(), (std::vector<int32_t>{3}));
    EXPECT_EQ(CTRL_flushevents(), nullptr);
    EXPECT_NE(CTRL_queueevent(0, 5, nullptr), nullptr) << "freed places are used again";
}

TEST_F(Controls, FocusMessagesFlagsAndRemovalOutsideTheChain) {
    Control* a = add();
    Control* b = add();
    CTRL_setfocus(a);
    CTRL_setfocus(b);
    EXPECT_EQ(CTRL_getfocus(), b);
    EXPECT_EQ(CTRL_events(), nullptr) << "the temporary message events are gone";
    Control* other = nullptr;
    // From here c goes into other, while a and b, still linked in chain, are out of reach for
    // CTRL_remove() and CTRL_setfocus().
    CTRL_setchain(&other);
    CTRL_putfocus(nullptr);
    Control* c = add();
    EXPECT_EQ(other, c);
    CTRL_remove(a);  // not in the current chain
    EXPECT_EQ(chain, a);
    EXPECT_EQ(a->next, b);
    CTRL_setfocus(a);  // not in the current chain: only remembered
    EXPECT_EQ(CTRL_getfocus(), nullptr);
    CTRL_setchain(&chain);
    struct Mode {
        int mode;
        uint8_t bits, before, after;
    };
    // Mode 0 replaces the flags, 1 sets bits, 2 toggles them (0x06 ^ 0x03 = 0x05), 3 clears them
    // (0x06 & ~0x03 = 0x04), and 4 changes nothing.
    const Mode modes[] = {{0, 0x21, 0x06, 0x21}, {1, 0x21, 0x06, 0x27}, {2, 0x03, 0x06, 0x05}, {3, 0x03, 0x06, 0x04},
                          {4, 0xFF, 0x06, 0x06}};
    for (const Mode& m : modes) {
        b->flags = m.before;
        CTRL_setflags(b, m.bits, m.mode);
        EXPECT_EQ(b->flags, m.after) << "mode " << m.mode;
    }
    // The call returns the value it replaces, so the second line also restores the 1 that was
    // there before.
    EXPECT_EQ(CTRL_setlatched(0), 1);
    EXPECT_EQ(CTRL_setlatched(1), 0);
    CTRL_freechain(&other);
    EXPECT_EQ(other, nullptr);
}

}  // namespace
