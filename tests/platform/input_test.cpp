#include "platform/input.h"
#include "platform/inputscript.h"

#include "platform/clock.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

class ScriptedInput : public ::testing::Test {
protected:
    void SetUp() override { PLAT_usevirtualclock(500, 1); }
    void TearDown() override {
        for (PlatInputDevice* device : devices) PLAT_inrelease(device);
        PLAT_inclose();
        PLAT_userealclock();
    }
    PlatInputDevice* open(uint32_t id, uint32_t format) {
        PlatInputDevice* device = nullptr;
        EXPECT_EQ(PLAT_increate(id, &device), PLAT_IN_OK);
        EXPECT_EQ(PLAT_insetformat(device, format), PLAT_IN_OK);
        devices.push_back(device);
        return device;
    }
    std::vector<PlatInputDevice*> devices;
};

TEST_F(ScriptedInput, RefusesMalformedScripts) {
    const struct {
        const char* text;
        bool ok;
    } rows[] = {
        {"# only a comment\n\ndevice keyboard \"K\"\n0 key 0 0x1E down\n", true},
        {"device tablet \"T\"\n", false},
        {"device mouse Mouse\n", false},
        {"device mouse \"M\" sticky\n", false},
        {"0 key 0 30 down\n", false},  // no such device
        {"device keyboard \"K\"\n0 key 0 256 down\n", false},
        {"device keyboard \"K\"\n0 key 0 30 pressed\n", false},
        {"device pad \"P\"\n0 button 0 32 down\n", false},  // a pad has buttons 0-31
        {"device pad \"P\"\n0 button 0 31 down\n", true},
        {"device pad \"P\"\n0 axis 0 z 5\n", false},
        {"device mouse \"M\"\n0 move 0 5\n", false},
        {"device mouse \"M\"\n10 move 0 5 5\n5 move 0 1 1\n", false},  // out of time order
        {"device mouse \"M\"\nsoon move 0 5 5\n", false},
        {"device mouse \"M\"\n0 jump 0\n", false},
        {"device mouse \"M\"\n10 move 0 1 1\n5 hold\n", false},  // a hold keeps time order too
        {"device mouse \"M\"\n5 hold\n", true},
        {"device mouse \"M\"\n5\n", false},
    };
    for (const auto& row : rows) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(PLAT_inopenscripttext(row.text), row.ok) << row.text;
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.empty(), row.ok) << row.text;
        EXPECT_EQ(PLAT_inscripted(), row.ok);
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PLAT_inopen("/nonexistent/tolvar/input.txt"));
    testing::internal::GetCapturedStderr();
}

TEST_F(ScriptedInput, EnumeratesCapsAndReadsInTheDeviceFormat) {
    ASSERT_TRUE(PLAT_inopenscripttext("device pad \"Pad One\" force\n"
                                      "device keyboard \"Keys\"\n"
                                      "device other \"Tablet\"\n"
                                      "0 key 1 0x1E down\n"
                                      "20 axis 0 x -32768\n"
                                      "20 axis 0 y 16384\n"));
    std::vector<PlatInputDeviceInfo> found;
    PLAT_inenumerate(
        [](const PlatInputDeviceInfo& info, void* list) {
            static_cast<std::vector<PlatInputDeviceInfo>*>(list)->push_back(info);
            return true;
        },
        &found);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].type, PLAT_DEVTYPE_JOYSTICK);
    EXPECT_EQ(found[0].subtype, PLAT_JOYSUB_GAMEPAD);
    EXPECT_STREQ(found[0].name, "Pad One");
    EXPECT_EQ(found[1].type, PLAT_DEVTYPE_KEYBOARD);
    EXPECT_EQ(found[2].type, PLAT_DEVTYPE_OTHER);

    PlatInputDevice* pad = open(0, PLAT_FORMAT_JOYSTICK);
    PlatInputCaps caps;
    ASSERT_EQ(PLAT_ingetcaps(pad, &caps), PLAT_IN_OK);
    EXPECT_EQ(caps.size, 44u);
    EXPECT_EQ(caps.flags & PLAT_CAPS_FORCEFEEDBACK, uint32_t{PLAT_CAPS_FORCEFEEDBACK});
    EXPECT_EQ(caps.devtype, PLAT_DEVTYPE_JOYSTICK | PLAT_JOYSUB_GAMEPAD << 8u);
    EXPECT_EQ(PLAT_insetrange(pad, PLAT_AXIS_X, -255, 255), PLAT_IN_OK);
    EXPECT_EQ(PLAT_insetrange(pad, PLAT_AXIS_Y, -255, 255), PLAT_IN_OK);
    EXPECT_EQ(PLAT_insetrange(pad, 8, -255, 255), PLAT_IN_INVALIDPARAM);  // no axis at that offset
    EXPECT_EQ(PLAT_insetdeadzone(pad, PLAT_AXIS_X, 10001), PLAT_IN_INVALIDPARAM);

    PlatJoyState joy;
    EXPECT_EQ(PLAT_instate(pad, &joy, sizeof joy), PLAT_IN_NOTACQUIRED);
    ASSERT_EQ(PLAT_inacquire(pad), PLAT_IN_OK);
    EXPECT_EQ(PLAT_inacquire(pad), PLAT_IN_FALSE);
    EXPECT_EQ(PLAT_instate(pad, &joy, 16), PLAT_IN_INVALIDPARAM);  // the wrong layout
    PLAT_advanceclock(20);
    ASSERT_EQ(PLAT_instate(pad, &joy, sizeof joy), PLAT_IN_OK);
    EXPECT_EQ(joy.x, -255);
    EXPECT_EQ(joy.y, 128);  // no dead zone set: half the travel is half the range

    PlatInputDevice* keys = open(1, PLAT_FORMAT_KEYBOARD);
    ASSERT_EQ(PLAT_inacquire(keys), PLAT_IN_OK);
    uint8_t state[PLAT_KEYSTATESIZE];
    ASSERT_EQ(PLAT_instate(keys, state, sizeof state), PLAT_IN_OK);
    for (uint32_t n = 0; n < PLAT_KEYSTATESIZE; n++) EXPECT_EQ(state[n], n == 0x1E ? 0x80 : 0) << n;
    EXPECT_EQ(PLAT_inunacquire(keys), PLAT_IN_OK);
    EXPECT_EQ(PLAT_instate(keys, state, sizeof state), PLAT_IN_NOTACQUIRED);
}

// A hold stops the script until the program lets it go on; the lines after it keep their distance
// from the hold, counted from the release. A release before the hold is reached is not kept.
TEST_F(ScriptedInput, AHoldWaitsForItsReleaseAndLaterTimesCountFromIt) {
    ASSERT_TRUE(PLAT_inopenscripttext("device keyboard \"K\"\n"
                                      "0 key 0 30 down\n"
                                      "100 hold\n"
                                      "150 key 0 31 down\n"
                                      "200 hold\n"
                                      "200 key 0 32 down\n"));
    PlatInputDevice* keys = open(0, PLAT_FORMAT_KEYBOARD);
    ASSERT_EQ(PLAT_inacquire(keys), PLAT_IN_OK);
    uint8_t state[PLAT_KEYSTATESIZE];
    PLAT_inscriptrelease();  // nothing held yet: forgotten
    PLAT_advanceclock(1000);
    ASSERT_EQ(PLAT_instate(keys, state, sizeof state), PLAT_IN_OK);
    EXPECT_EQ(state[30], 0x80);
    EXPECT_EQ(state[31], 0);
    EXPECT_TRUE(PLAT_inscriptheld());
    PLAT_inscriptrelease();
    EXPECT_FALSE(PLAT_inscriptheld());
    PLAT_advanceclock(49);
    ASSERT_EQ(PLAT_instate(keys, state, sizeof state), PLAT_IN_OK);
    EXPECT_EQ(state[31], 0);  // 49 ms after the release, the line is 50 after the hold
    PLAT_advanceclock(1);
    ASSERT_EQ(PLAT_instate(keys, state, sizeof state), PLAT_IN_OK);
    EXPECT_EQ(state[31], 0x80);
    PLAT_advanceclock(5000);
    ASSERT_EQ(PLAT_instate(keys, state, sizeof state), PLAT_IN_OK);
    EXPECT_EQ(state[32], 0);  // the second hold waits too
    EXPECT_TRUE(PLAT_inscriptheld());
    PLAT_inscriptrelease();
    ASSERT_EQ(PLAT_instate(keys, state, sizeof state), PLAT_IN_OK);
    EXPECT_EQ(state[32], 0x80);
    EXPECT_FALSE(PLAT_inscriptheld());
}

// On the real clock (a busy machine may read no state between a press and its release) every press
// of a device that is being read is read once before its release goes on; later lines wait with it.
TEST_F(ScriptedInput, OnTheRealClockAPressIsReadBeforeItsRelease) {
    PLAT_userealclock();
    ASSERT_TRUE(PLAT_inopenscripttext("device keyboard \"K\"\ndevice pad \"P\"\n"
                                      "0 hold\n"
                                      "0 key 0 30 down\n0 key 0 30 up\n"
                                      "0 button 1 2 down\n0 button 1 2 up\n"
                                      "0 axis 1 y 32767\n0 axis 1 y 0\n"));
    PlatInputDevice* keys = open(0, PLAT_FORMAT_KEYBOARD);
    PlatInputDevice* pad = open(1, PLAT_FORMAT_JOYSTICK);
    ASSERT_EQ(PLAT_inacquire(keys), PLAT_IN_OK);
    ASSERT_EQ(PLAT_inacquire(pad), PLAT_IN_OK);
    ASSERT_EQ(PLAT_insetrange(pad, PLAT_AXIS_Y, -255, 255), PLAT_IN_OK);
    uint8_t state[PLAT_KEYSTATESIZE];
    PlatJoyState joy;
    // Both devices are being read while the script waits.
    ASSERT_EQ(PLAT_instate(keys, state, sizeof state), PLAT_IN_OK);
    ASSERT_EQ(PLAT_instate(pad, &joy, sizeof joy), PLAT_IN_OK);
    ASSERT_TRUE(PLAT_inscriptheld());
    PLAT_inscriptrelease();
    ASSERT_EQ(PLAT_instate(keys, state, sizeof state), PLAT_IN_OK);
    EXPECT_EQ(state[30], 0x80);
    ASSERT_EQ(PLAT_instate(pad, &joy, sizeof joy), PLAT_IN_OK);
    EXPECT_EQ(joy.buttons[2], 0x80);
    ASSERT_EQ(PLAT_instate(pad, &joy, sizeof joy), PLAT_IN_OK);
    EXPECT_EQ(joy.buttons[2], 0);
    EXPECT_GT(joy.y, 0);  // the stick's push is read before it comes back
    ASSERT_EQ(PLAT_instate(pad, &joy, sizeof joy), PLAT_IN_OK);
    EXPECT_EQ(joy.y, 0);
    ASSERT_EQ(PLAT_instate(keys, state, sizeof state), PLAT_IN_OK);
    EXPECT_EQ(state[30], 0);
}

// A pad has no mark for a button let go and pressed again between two reads: on the real clock the
// second press waits until the release was read, or two presses of a menu key would read as one.
TEST_F(ScriptedInput, OnTheRealClockAPadReleaseIsReadBeforeTheNextPress) {
    PLAT_userealclock();
    ASSERT_TRUE(PLAT_inopenscripttext("device pad \"P\"\n"
                                      "0 hold\n"
                                      "0 button 0 2 down\n0 button 0 2 up\n0 button 0 2 down\n0 button 0 2 up\n"
                                      "0 axis 0 y 32767\n0 axis 0 y 0\n0 axis 0 y 32767\n"));
    PlatInputDevice* pad = open(0, PLAT_FORMAT_JOYSTICK);
    ASSERT_EQ(PLAT_inacquire(pad), PLAT_IN_OK);
    ASSERT_EQ(PLAT_insetrange(pad, PLAT_AXIS_Y, -255, 255), PLAT_IN_OK);
    PlatJoyState joy;
    ASSERT_EQ(PLAT_instate(pad, &joy, sizeof joy), PLAT_IN_OK);
    ASSERT_TRUE(PLAT_inscriptheld());
    PLAT_inscriptrelease();
    // Each read sees one change of the button, and of the stick (which waits for no button).
    const struct { uint8_t button; bool pushed; } reads[] = {{0x80, false}, {0, false}, {0x80, false},
                                                             {0, true},     {0, false}, {0, true}};
    for (const auto& read : reads) {
        ASSERT_EQ(PLAT_instate(pad, &joy, sizeof joy), PLAT_IN_OK);
        EXPECT_EQ(joy.buttons[2], read.button);
        EXPECT_EQ(joy.y > 0, read.pushed);
    }
}

// A key let go and pressed again between two reads is down at both: the second read marks it as
// pressed again (fast typing of a doubled letter, or a script on a busy machine), once; a key only
// held, or pressed while the previous read found it up, reads plain down.
TEST_F(ScriptedInput, AKeyPressedAgainBetweenTwoReadsIsMarked) {
    PLAT_userealclock();
    ASSERT_TRUE(PLAT_inopenscripttext("device keyboard \"K\"\n"
                                      "0 hold\n"
                                      "0 key 0 31 down\n0 key 0 31 up\n0 key 0 31 down\n"
                                      "0 key 0 30 down\n0 key 0 30 down\n"));
    PlatInputDevice* keys = open(0, PLAT_FORMAT_KEYBOARD);
    ASSERT_EQ(PLAT_inacquire(keys), PLAT_IN_OK);
    uint8_t state[PLAT_KEYSTATESIZE];
    ASSERT_EQ(PLAT_instate(keys, state, sizeof state), PLAT_IN_OK);
    ASSERT_TRUE(PLAT_inscriptheld());
    PLAT_inscriptrelease();
    // The first read takes the first press (its release waits for it); the second finds the key let
    // go and down again, and the other key, pressed twice without a release, newly down.
    const uint8_t reads[][2] = {{0x80, 0}, {0x80 | PLAT_KEY_PRESSEDAGAIN, 0x80}, {0x80, 0x80}};
    for (const auto& read : reads) {
        ASSERT_EQ(PLAT_instate(keys, state, sizeof state), PLAT_IN_OK);
        EXPECT_EQ(state[31], read[0]);
        EXPECT_EQ(state[30], read[1]);
    }
}

// On the real clock a pointer's motions reach the program one read each: a move to the corner and a
// move back out, summed into one read, would leave a clamped pointer in the corner.
TEST_F(ScriptedInput, OnTheRealClockEachMotionIsReadOnItsOwn) {
    PLAT_userealclock();
    ASSERT_TRUE(PLAT_inopenscripttext("device mouse \"M\"\n"
                                      "0 hold\n"
                                      "0 move 0 -3000 -3000\n0 move 0 780 300\n"
                                      "0 button 0 0 down\n"));
    PlatInputDevice* mouse = open(0, PLAT_FORMAT_MOUSE);
    ASSERT_EQ(PLAT_inacquire(mouse), PLAT_IN_OK);
    PlatMouseState state;
    ASSERT_EQ(PLAT_instate(mouse, &state, sizeof state), PLAT_IN_OK);
    ASSERT_TRUE(PLAT_inscriptheld());
    PLAT_inscriptrelease();
    const int32_t moves[][3] = {{-3000, -3000, 0}, {780, 300, 0x80}};
    for (const auto& move : moves) {
        ASSERT_EQ(PLAT_instate(mouse, &state, sizeof state), PLAT_IN_OK);
        EXPECT_EQ(state.x, move[0]);
        EXPECT_EQ(state.y, move[1]);
        EXPECT_EQ(state.buttons[0], move[2]);  // later lines wait with the motion
    }
}

TEST_F(ScriptedInput, LostDeviceStaysLostUntilAcquiredAndMouseMotionIsRelative) {
    ASSERT_TRUE(PLAT_inopenscripttext("device mouse \"M\"\n"
                                      "0 move 0 3 4\n"
                                      "0 move 0 1 1 -2\n"
                                      "0 button 0 1 down\n"
                                      "10 lose 0\n"));
    PlatInputDevice* mouse = open(0, PLAT_FORMAT_MOUSE);
    ASSERT_EQ(PLAT_inacquire(mouse), PLAT_IN_OK);
    PlatMouseState state;
    ASSERT_EQ(PLAT_instate(mouse, &state, sizeof state), PLAT_IN_OK);
    EXPECT_EQ(state.x, 4);
    EXPECT_EQ(state.y, 5);
    EXPECT_EQ(state.z, -2);
    EXPECT_EQ(state.buttons[1], 0x80);
    ASSERT_EQ(PLAT_instate(mouse, &state, sizeof state), PLAT_IN_OK);
    EXPECT_EQ(state.x, 0);  // motion is read once
    PLAT_advanceclock(10);
    EXPECT_EQ(PLAT_instate(mouse, &state, sizeof state), PLAT_IN_INPUTLOST);
    EXPECT_EQ(PLAT_instate(mouse, &state, sizeof state), PLAT_IN_INPUTLOST);
    EXPECT_EQ(PLAT_inacquire(mouse), PLAT_IN_OK);
    EXPECT_EQ(PLAT_instate(mouse, &state, sizeof state), PLAT_IN_OK);
}

TEST_F(ScriptedInput, EffectsFillTheDeviceAndRun) {
    ASSERT_TRUE(PLAT_inopenscripttext("device pad \"Rumble\" force\ndevice pad \"Plain\"\n"));
    PlatInputDevice* pad = open(0, PLAT_FORMAT_JOYSTICK);
    PlatInputDevice* plain = open(1, PLAT_FORMAT_JOYSTICK);
    PlatEffectHandle* effect = nullptr;
    EXPECT_EQ(PLAT_increateeffect(plain, PlatEffect{1, 5000, 100, 0}, &effect), PLAT_IN_INVALIDPARAM);

    std::vector<PlatEffectHandle*> effects;
    for (uint32_t i = 0; i < PLAT_MAXEFFECTS; i++) {
        ASSERT_EQ(PLAT_increateeffect(pad, PlatEffect{1, 5000, 100, 0}, &effect), PLAT_IN_OK);
        effects.push_back(effect);
    }
    EXPECT_EQ(PLAT_increateeffect(pad, PlatEffect{1, 5000, 100, 0}, &effect), PLAT_IN_DEVICEFULL);
    EXPECT_EQ(effect, nullptr);
    PLAT_inunloadeffect(effects.back());
    effects.pop_back();
    EXPECT_EQ(PLAT_ineffectcount(pad), PLAT_MAXEFFECTS - 1);
    ASSERT_EQ(PLAT_increateeffect(pad, PlatEffect{2, 10000, 0, 0}, &effect), PLAT_IN_OK);

    EXPECT_FALSE(PLAT_ineffectplaying(effects[0]));
    PLAT_instarteffect(effects[0]);
    PLAT_instarteffect(effect);
    PLAT_advanceclock(99);
    EXPECT_TRUE(PLAT_ineffectplaying(effects[0]));
    PLAT_advanceclock(1);
    EXPECT_FALSE(PLAT_ineffectplaying(effects[0]));  // a 100 ms effect has run out
    EXPECT_TRUE(PLAT_ineffectplaying(effect));        // one without a length runs until stopped
    PLAT_instopeffect(effect);
    EXPECT_FALSE(PLAT_ineffectplaying(effect));
}

TEST(KeyTable, MapsScanCodesToDistinctKeyCodes) {
    // SDL scan codes by number: A, Return, Escape, left shift, caps lock, up, keypad enter, F13.
    const struct {
        int sdl;
        uint8_t code;
    } rows[] = {{4, 0x1E}, {40, 0x1C}, {41, 0x01}, {225, 0x2A}, {57, 0x3A}, {82, 0xC8}, {88, 0x9C}, {104, 0}};
    for (const auto& row : rows) EXPECT_EQ(PLAT_keycodefor(row.sdl), row.code) << row.sdl;
    std::set<uint8_t> seen;
    for (int sdl = 0; sdl < 512; sdl++) {
        uint8_t code = PLAT_keycodefor(sdl);
        if (code) {
            EXPECT_TRUE(seen.insert(code).second) << "key code " << int(code) << " twice";
        }
    }
    EXPECT_GT(seen.size(), 100u);
}

}  // namespace
