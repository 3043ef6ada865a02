// Keys on a real display: the window opens, a key event goes through SDL's event queue and the
// keyboard controller reads it as its button bit. Runs where a display answers (CI runs it under
// Xvfb); skipped elsewhere.
#include "engine/controllers.h"

#include "engine/frameclock.h"
#include "engine/inputdevices.h"
#include "engine/launch.h"
#include "platform/window.h"

#include "engine/arena_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

class DisplayKeys : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        saved = launchoptions;
        launchoptions.input.clear();
        launchoptions.headless = false;
    }
    void TearDown() override {
        INPUT_shutdown();
        controllercount = 0;
        PLAT_destroywindow();
        launchoptions = saved;
        ArenaTest::TearDown();
    }
    static void push(SDL_Scancode code, bool down, bool repeat = false) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.repeat = repeat;
        event.key.keysym.scancode = code;
        event.key.keysym.sym = SDL_GetKeyFromScancode(code);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Runs the window's pump as the message loop does; true when a key message came out.
    static bool pumpkeys() {
        bool key = false;
        PlatMessage message;
        while (PLAT_peekmessage(&message))
            key |= message.kind == PLAT_MSG_KEYDOWN || message.kind == PLAT_MSG_KEYUP;
        return key;
    }
    LaunchOptions saved;
};

TEST_F(DisplayKeys, AKeyPushedThroughSdlReadsAsItsButtonBit) {
    if (!PLAT_hasdisplay()) GTEST_SKIP() << "no display";
    ASSERT_TRUE(PLAT_createwindow(false));
    ASSERT_FALSE(PLAT_isheadless()) << "a display is set but no window opened";
    ASSERT_GE(initcontrollers(), 1);
    ASSERT_EQ(controllertype(0), CTRL_KEYBOARD);
    pumpkeys();  // whatever the window system sent on opening

    const struct {
        SDL_Scancode key;
        uint32_t set, word;
    } rows[] = {
        {SDL_SCANCODE_S, 0, BTN_ACTION1},      {SDL_SCANCODE_KP_8, 0, BTN_UP},
        {SDL_SCANCODE_RETURN, 0, BTN_ACTION2}, {SDL_SCANCODE_ESCAPE, 0, BTN_SYSTEMB},
        {SDL_SCANCODE_UP, 1, BTN_UP},          {SDL_SCANCODE_PAGEDOWN, 1, BTN_PAGEDOWN},
        {SDL_SCANCODE_Q, 0, 0},
    };
    int32_t frame = 0;
    for (const auto& row : rows) {
        setcontrollermapset(0, row.set);
        push(row.key, true);
        EXPECT_TRUE(pumpkeys()) << SDL_GetScancodeName(row.key);
        clockframes = ++frame;
        updatecontrollers();
        EXPECT_EQ(getcontrollerbuttons(0), row.word) << SDL_GetScancodeName(row.key);
        push(row.key, false);
        pumpkeys();
        clockframes = ++frame;
        updatecontrollers();
        EXPECT_EQ(getcontrollerbuttons(0), 0u) << "released " << SDL_GetScancodeName(row.key);
    }
    // A tap shorter than a frame: down and up between two reads still reads as down for one frame.
    setcontrollermapset(0, 0);
    push(SDL_SCANCODE_RETURN, true);
    push(SDL_SCANCODE_RETURN, false);
    pumpkeys();
    clockframes = ++frame;
    updatecontrollers();
    EXPECT_EQ(getcontrollerbuttons(0), BTN_ACTION2) << "a quick tap is lost";
    clockframes = ++frame;
    updatecontrollers();
    EXPECT_EQ(getcontrollerbuttons(0), 0u) << "a tap reads once";

    // With the button masked (it counts in the frame it goes down): a key let go and pressed again
    // between two reads is a new press, though both find it down; the key's auto-repeat is none.
    setcontrollermask(BTN_ACTION2);
    const struct {
        bool up, down, repeat;
        uint32_t word;
        uint32_t typed;
    } steps[] = {
        {false, true, false, BTN_ACTION2, 0x1C},
        {true, true, false, BTN_ACTION2, 0x1C},
        {false, false, true, 0, 0},
        {false, false, false, 0, 0},
    };
    for (const auto& step : steps) {
        if (step.up) push(SDL_SCANCODE_RETURN, false);
        if (step.down) push(SDL_SCANCODE_RETURN, true);
        if (step.repeat) push(SDL_SCANCODE_RETURN, true, true);
        pumpkeys();
        clockframes = ++frame;
        updatecontrollers();
        EXPECT_EQ(getcontrollerbuttons(0), step.word) << frame;
        EXPECT_EQ(nextkeypressed(0), step.typed) << frame;
    }
    push(SDL_SCANCODE_RETURN, false);
    pumpkeys();
    setcontrollermask(0);
}

}  // namespace
