/*
 * Checks how raw device input becomes controller button words, axes, key names and characters,
 * using scripted devices instead of hardware. A fixture writes a text script, starts the
 * controller layer on it and then steps a virtual clock and the global frame number by hand. The
 * usual order is start, optional mode or mask changes, a new time and frame, one update or read
 * call, and only then the queries, which answer from what that call latched. Controllers, mask,
 * launch options and pointer callbacks are globals shared with the engine, so the fixture resets
 * or restores them after each test.
 */
#include "engine/controllers.h"

#include "engine/frameclock.h"
#include "engine/inputdevices.h"
#include "engine/launch.h"
#include "platform/clock.h"

#include "engine/arena_fixture.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Key codes used below.
enum : uint32_t {
    // The scripts write these codes as plain decimals, so "key 0 17" is W and "key 0 200" is UP on
    // device 0. The same numbers appear as bits in key map entries and as results of
    // nextkeypressed.
    ESC = 1, KEY2 = 3, BACKSPACE = 14, TAB = 15, Q = 16, W = 17, E = 18, T = 20, J = 36, RETURN = 28, LCTRL = 29,
    A = 30, S = 31, D = 32, G = 34, SEMICOLON = 39, LSHIFT = 42, SPACE = 57, CAPITAL = 58, F1 = 59, NUM8 = 72,
    NUM4 = 75, NUM6 = 77, NUM2 = 80, NUMENTER = 156, RCTRL = 157, UP = 200, PGUP = 201, LEFT = 203, RIGHT = 205,
    DOWN = 208, PGDN = 209,
};

// Controllers over a scripted set of devices under the virtual clock.
class Controllers : public ArenaTest {
protected:
    // The arena comes up first so that it is there before any engine call. launchoptions and
    // pointerservices are copied because start() and single tests overwrite them.
    void SetUp() override {
        ArenaTest::SetUp();
        PLAT_usevirtualclock(1000, 1);
        script = fs::temp_directory_path() / (TEST_uniquename("tolvar_ctrl_") + ".txt");
        saved = launchoptions;
        savedpointer = pointerservices;
        clockframes = 0;
    }
    // Undoes SetUp, with the arena going last so that input shuts down while its memory still
    // exists. The controller count and mask are cleared by hand because they are globals and would
    // otherwise carry over into the next test.
    void TearDown() override {
        INPUT_shutdown();
        controllercount = 0;
        setcontrollermask(0);
        pointerservices = savedpointer;
        launchoptions = saved;
        // This overload of remove reports failure through error instead of throwing, so a script
        // that cannot be deleted does not cut the teardown short.
        std::error_code error;
        fs::remove(script, error);
        PLAT_userealclock();
        ArenaTest::TearDown();
    }
    // Writes the script, starts the controllers on it and returns how many there are. A test may
    // call it again: the file is overwritten and both time and frame count from zero once more.
    int32_t start(const std::string& text) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before initcontrollers needs the file.
        std::ofstream(script) << text;
        launchoptions.input = script.string();
        start0 = PLAT_millis();
        clockframes = 0;
        return initcontrollers();
    }
    // Moves the clock to ms after the start and makes frame the current one.
    void at(uint32_t ms, int32_t frame) {
        // Only the missing part is added: with 50 ms gone, at(100, n) advances by 50. Times must
        // therefore not decrease from one call to the next within a start; the same time twice
        // advances by 0.
        PLAT_advanceclock(ms - (PLAT_millis() - start0));
        clockframes = frame;
    }
    fs::path script;
    LaunchOptions saved;
    PointerServices savedpointer;
    // Clock reading at the latest start, the zero point for the times passed to at().
    uint32_t start0 = 0;
};

TEST_F(Controllers, AssignsKeyboardMouseThenPadsThenJoysticks) {
    ASSERT_EQ(start("device joystick \"Stick\"\n"
                    "device pad \"Microsoft SideWinder Game Pad\"\n"
                    "device mouse \"Mouse\"\n"
                    "device keyboard \"Keyboard\"\n"
                    "device pad \"gravis gamepad pro\"\n"
                    "device pad \"Other Pad\"\n"),
              6);
    // Rows stand in the expected controller order, and device is the position of the script line
    // counted from 0. The keyboard is the fourth line, so controller 0 has device 3. The pads keep
    // their script order (1, 4, 5), and the joystick comes last although it was listed first.
    const struct {
        uint16_t device;
        uint8_t type, subtype;
        uint32_t flags;
    } rows[] = {
        {3, CTRL_KEYBOARD, CTRLSUB_GENERIC, CTRLF_ASSIGNED | CTRLF_MAPPED},
        {2, CTRL_MOUSE, CTRLSUB_GENERIC, CTRLF_ASSIGNED},
        {1, CTRL_PAD, CTRLSUB_SIDEWINDER, CTRLF_ASSIGNED | CTRLF_MAPPED | CTRLF_STICKS},
        {4, CTRL_PAD, CTRLSUB_GRAVIS, CTRLF_ASSIGNED | CTRLF_MAPPED | CTRLF_STICKS},
        {5, CTRL_PAD, CTRLSUB_GENERIC, CTRLF_ASSIGNED | CTRLF_MAPPED | CTRLF_STICKS},
        {0, CTRL_JOYSTICK, CTRLSUB_GENERIC, CTRLF_ASSIGNED | CTRLF_MAPPED | CTRLF_STICKS},
    };
    for (int n = 0; n < 6; n++) {
        EXPECT_EQ(controllers[n].device, rows[n].device) << n;
        EXPECT_EQ(controllertype(n), rows[n].type) << n;
        EXPECT_EQ(controllersubtype(n), rows[n].subtype) << n;
        EXPECT_EQ(controllers[n].flags, rows[n].flags) << n;
        // Controllers start in set 1, which is why tests that need the play layout call
        // setcontrollermode(0) first.
        EXPECT_EQ(controllers[n].mapset, 1u) << n;
        // No test frame has the number -1, so the first update at frame 0 is not mistaken for a
        // second one in the same frame.
        EXPECT_EQ(controllers[n].latchframe, -1) << n;
        EXPECT_TRUE(controllerenabled(n)) << n;
    }
    EXPECT_EQ(keyboarddevice, 3);
    EXPECT_TRUE(iscontrollertype5(1));
    EXPECT_TRUE(controllertype2or5(1));
    EXPECT_FALSE(controllertype2or5(0));
    // Six controllers use indices 0 to 5, so 6 is the first index past the end and must simply
    // read as not enabled.
    EXPECT_FALSE(controllerenabled(6));
    EXPECT_EQ(findcontrollertype4(), 0);

    // Without a keyboard the mouse comes first.
    ASSERT_EQ(start("device pad \"Pad\"\ndevice mouse \"Mouse\"\n"), 2);
    EXPECT_EQ(controllertype(0), CTRL_MOUSE);
    EXPECT_EQ(controllertype(1), CTRL_PAD);
    // The "no keyboard" answers differ by function: 0xFF for a controller index, -1 for the device
    // and 0 for a key code. Callers have to test for the right one.
    EXPECT_EQ(findcontrollertype4(), 0xFF);
    EXPECT_EQ(keyboarddevice, -1);
    EXPECT_EQ(nextkeypressed(0), 0u);
}

TEST_F(Controllers, SeventeenPadsGiveSixteenControllersAndNoDevicesNone) {
    std::string text;
    for (int i = 0; i < 17; i++) text += "device pad \"Pad " + std::to_string(i) + "\"\n";
    ASSERT_EQ(start(text), 16);  // the input layer records 16 devices at most
    // Pads keep their order, so the last controller holds the sixteenth pad and the seventeenth is
    // dropped.
    EXPECT_EQ(controllers[15].device, 15);

    launchoptions.input.clear();
    EXPECT_EQ(initcontrollers(), 0);  // headless without a script
    clockframes = 5;
    updatecontrollers();
    readcontrollers();
    EXPECT_EQ(getcontrollerbuttons(-1), 0u);
    // Starting from -1 proves that the call writes both values even with no controllers. 16 is the
    // centre of the 0 to 32 axis range.
    int32_t x = -1, y = -1;
    getcontrolleraxes(CTRL_ALL, &x, &y);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 16);
}

TEST_F(Controllers, DefaultKeyboardSetsMapKeysToButtons) {
    // A key without a button of its own reads 0 in sets 0 and 1, as TAB and S show, but BTN_ANYKEY
    // in set 2, as NUM8, SPACE and Q show.
    const struct {
        uint32_t set, key, word;
    } rows[] = {
        {0, NUM4, BTN_LEFT}, {0, NUM6, BTN_RIGHT}, {0, NUM8, BTN_UP}, {0, NUM2, BTN_DOWN}, {0, LEFT, BTN_LEFT},
        {0, DOWN, BTN_DOWN}, {0, S, BTN_ACTION1}, {0, D, BTN_ACTION2}, {0, E, BTN_ACTION4}, {0, W, BTN_ACTION5},
        {0, A, BTN_ACTION7}, {0, G, BTN_ACTION8}, {0, ESC, BTN_SYSTEMB}, {0, T, BTN_SYSTEMA},
        {0, RETURN, BTN_ACTION2}, {0, SPACE, BTN_SYSTEMB}, {0, TAB, 0}, {0, Q, 0},
        {1, UP, BTN_UP}, {1, NUM6, BTN_RIGHT}, {1, RETURN, BTN_ACTION2}, {1, TAB, BTN_ACTION3},
        {1, ESC, BTN_ACTION4}, {1, F1, BTN_ACTION1}, {1, LSHIFT, BTN_ACTION5}, {1, RCTRL, BTN_ACTION8},
        {1, LCTRL, BTN_ACTION7}, {1, SPACE, BTN_SYSTEMB}, {1, NUMENTER, BTN_ACTION2},
        {1, BACKSPACE, BTN_SYSTEMA}, {1, PGUP, BTN_PAGEUP}, {1, PGDN, BTN_PAGEDOWN}, {1, S, 0},
        {2, RIGHT, BTN_RIGHT}, {2, ESC, BTN_ACTION4}, {2, NUMENTER, BTN_ACTION2}, {2, LCTRL, BTN_ACTION7},
        {2, NUM8, BTN_ANYKEY}, {2, SPACE, BTN_ANYKEY}, {2, Q, BTN_ANYKEY},
    };
    // Row i has its key down from 100 * i to 100 * i + 50 ms, so row 3 covers 300 to 350 and no
    // two rows overlap. That lets the checks compare the whole word instead of single bits.
    std::string text = "device keyboard \"Keyboard\"\ndevice mouse \"Mouse\"\n";
    for (size_t i = 0; i < std::size(rows); i++) {
        text += std::to_string(100 * i) + " key 0 " + std::to_string(rows[i].key) + " down\n";
        text += std::to_string(100 * i + 50) + " key 0 " + std::to_string(rows[i].key) + " up\n";
    }
    ASSERT_EQ(start(text), 2);
    for (size_t i = 0; i < std::size(rows); i++) {
        // Each row takes two frame numbers, for example 6 and 7 for row 3, because a second update
        // in the same frame would latch nothing.
        int32_t frame = static_cast<int32_t>(2 * i);
        setcontrollermapset(0, rows[i].set);
        at(static_cast<uint32_t>(100 * i), frame);
        updatecontrollers();
        EXPECT_EQ(getcontrollerbuttons(0), rows[i].word) << "set " << rows[i].set << " key " << rows[i].key;
        at(static_cast<uint32_t>(100 * i + 50), frame + 1);
        updatecontrollers();
        EXPECT_EQ(getcontrollerbuttons(0), 0u) << "released key " << rows[i].key;
    }

    // The second keyboard layout belongs to a keyboard that is controller 1: play set only.
    controllers[1] = controllers[0];
    // Record 1 is now a copy of the keyboard's record, so only its index can select the second
    // layout. There A means left, while for controller 0 it is action 7.
    setdefaultmap(1, 3);
    const ButtonMap* play = getcontrollermap(1, 0);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->entries[0].bit, static_cast<uint32_t>(A));
    EXPECT_EQ(play->entries[0].buttons, BTN_LEFT);
    EXPECT_EQ(play->entries[8].bit, static_cast<uint32_t>(J));
    EXPECT_EQ(play->entries[8].buttons, BTN_ACTION1);
    for (const MapEntry& entry : getcontrollermap(1, 1)->entries) EXPECT_EQ(entry.section, MAPSECT_UNUSED);
}

TEST_F(Controllers, UpWinsOverDownAndLeftOverRight) {
    // The pad pushes right while the keyboard holds the keys of each row.
    const struct {
        // The keyboard word keeps both opposite directions; they are resolved only when
        // controllers are merged. In the second row left and right are both held and the pad adds
        // right, yet the merged word is left alone. The last row shows that left on one device
        // also beats right on another.
        std::vector<uint32_t> keys;
        uint32_t keyboard, all;
    } rows[] = {
        {{UP, DOWN}, BTN_UP | BTN_DOWN, BTN_UP | BTN_RIGHT},
        {{LEFT, RIGHT}, BTN_LEFT | BTN_RIGHT, BTN_LEFT},
        {{NUM2, NUM8}, BTN_UP | BTN_DOWN, BTN_UP | BTN_RIGHT},
        {{DOWN}, BTN_DOWN, BTN_DOWN | BTN_RIGHT},
        {{LEFT}, BTN_LEFT, BTN_LEFT},
    };
    std::string text = "device keyboard \"Keyboard\"\ndevice pad \"Pad\"\n0 axis 1 x 32767\n";
    // Row 2 presses at 210 ms and releases at 250 ms. The pad's axis is set once at 0 and never
    // released, so right is present in every row.
    for (size_t i = 0; i < std::size(rows); i++) {
        for (uint32_t key : rows[i].keys) text += std::to_string(100 * i + 10) + " key 0 " + std::to_string(key) + " down\n";
        for (uint32_t key : rows[i].keys) text += std::to_string(100 * i + 50) + " key 0 " + std::to_string(key) + " up\n";
    }
    ASSERT_EQ(start(text), 2);
    setcontrollermode(0);
    for (size_t i = 0; i < std::size(rows); i++) {
        at(static_cast<uint32_t>(100 * i + 10), static_cast<int32_t>(2 * i + 1));
        updatecontrollers();
        EXPECT_EQ(getcontrollerbuttons(0), rows[i].keyboard) << i;
        EXPECT_EQ(getcontrollerbuttons(1), BTN_RIGHT) << i;
        EXPECT_EQ(getcontrollerbuttons(-1), rows[i].all) << i;
        EXPECT_EQ(allcontrollerbuttons(), rows[i].all) << i;
        uint32_t raw = 0;
        // No mask is set in this test, so the filtered and the raw word have to agree, and
        // opposite directions are resolved in both.
        EXPECT_EQ(getmergedbuttons(&raw), rows[i].all) << i;
        EXPECT_EQ(raw, rows[i].all) << i;
        at(static_cast<uint32_t>(100 * i + 50), static_cast<int32_t>(2 * i + 2));
        // Takes in the release, so the next row starts with nothing but the pad pushed.
        updatecontrollers();
    }
}

TEST_F(Controllers, HeldDirectionRepeatsEverySixteenFramesInMenus) {
    ASSERT_EQ(start("device keyboard \"Keyboard\"\n"
                    "0 key 0 205 down\n"
                    "0 key 0 203 down\n"  // left held with right: right never reads
                    "0 key 0 200 down\n"
                    "700 key 0 200 up\n"
                    "750 key 0 200 down\n"),
              1);
    std::vector<int32_t> reported;
    // The clock stands still here, so only the three events at 0 ms have happened and the frame
    // number alone drives the repeat. A held direction reports at frames 0, 16 and 32; the loop
    // stops at 40, before 48 would be due.
    for (int32_t frame = 0; frame <= 40; frame++) {
        clockframes = frame;
        readcontrollers();
        uint32_t word = getcontrollerbuttons(0);
        EXPECT_EQ(word & BTN_RIGHT, 0u) << frame;
        EXPECT_EQ((word & BTN_LEFT) != 0, (word & BTN_UP) != 0) << frame;  // both started together
        if (word & BTN_UP) reported.push_back(frame);
    }
    EXPECT_EQ(reported, (std::vector<int32_t>{0, 16, 32}));

    // The press at frame 42 starts a new count. At frame 100 the key has been held for 58 frames,
    // yet the missed repeats give one report, and the next is counted from there: 115 is 15 frames
    // later and stays silent, 116 is 16 and reports.
    const struct {
        uint32_t ms;
        int32_t frame;
        uint32_t up;
    } rows[] = {
        {700, 41, 0},         // released
        {750, 42, BTN_UP},    // pressed again: at once
        {750, 43, 0},
        {750, 100, BTN_UP},   // a long gap reports once...
        {750, 101, 0},        // ...and does not burst afterwards
        {750, 115, 0},
        {750, 116, BTN_UP},
    };
    for (const auto& row : rows) {
        at(row.ms, row.frame);
        readcontrollers();
        EXPECT_EQ(getcontrollerbuttons(0) & BTN_UP, row.up) << row.frame;
    }
    readcontrollers();  // a second read in the same frame latches nothing
    // The second read clears the word rather than leaving the first result in place, so buttons
    // must be fetched before anything reads again in the same frame.
    EXPECT_EQ(getcontrollerbuttons(0), 0u);
}

TEST_F(Controllers, MaskedButtonReadsOnceUntilTheMaskIsSetAgain) {
    ASSERT_EQ(start("device keyboard \"Keyboard\"\n"
                    "0 key 0 17 down\n"   // W: action 5, masked
                    "0 key 0 31 down\n"), // S: action 1, not masked
              1);
    setcontrollermode(0);
    setcontrollermask(0x0C080000);
    const struct {
        int32_t frame;
        bool remask;
        uint32_t word;
    } rows[] = {
        {0, false, BTN_ACTION5 | BTN_ACTION1},
        {1, false, BTN_ACTION1},
        {2, false, BTN_ACTION1},
        {3, true, BTN_ACTION5 | BTN_ACTION1},
        {4, false, BTN_ACTION1},
    };
    for (const auto& row : rows) {
        // Setting the mask again, even to the same value, forgets which held buttons were already
        // reported. Action 5 therefore reads again at frame 3 although W was never let go, and is
        // suppressed again at frame 4.
        if (row.remask) setcontrollermask(0x0C080000);
        clockframes = row.frame;
        updatecontrollers();
        EXPECT_EQ(getcontrollerbuttons(0), row.word) << row.frame;
    }
    // The raw read keeps a masked button only while it is latched.
    uint32_t raw = 0;
    // The return value is the filtered word and raw receives the unfiltered one, so the held W
    // shows up only in raw.
    EXPECT_EQ(getcontrollerpresses(0, &raw), BTN_ACTION1);
    EXPECT_EQ(raw, BTN_ACTION5 | BTN_ACTION1);
    updatecontrollers();  // same frame again
    EXPECT_EQ(getcontrollerbuttons(0), 0u);

    // This works although the frame is still 4 and the update above latched nothing: neither the
    // frame check nor the mask applies to it.
    latchcontrollers();  // unfiltered
    EXPECT_EQ(getcontrollerbuttons(0), BTN_ACTION5 | BTN_ACTION1);
}

// A key let go and pressed again between two frames is down at both reads, and still a new press:
// a masked button it maps to reads again, and the key scan of text entry finds it again (a doubled
// letter typed fast). A key only held is neither.
TEST_F(Controllers, AKeyPressedAgainBetweenFramesIsANewPress) {
    ASSERT_EQ(start("device keyboard \"Keyboard\"\n"
                    "0 key 0 16 down\n0 key 0 17 down\n"  // Q, and W (action 5, masked)
                    "100 key 0 16 up\n100 key 0 17 up\n"
                    "120 key 0 16 down\n120 key 0 17 down\n"),
              1);
    setcontrollermode(0);
    setcontrollermask(0x0C080000);
    const struct {
        // The update at 200 ms sees W down just as the one at 0 did, since the release at 100 and
        // the press at 120 both fall between them. Only noticing the events themselves makes it a
        // new press; by 300 nothing more has happened.
        uint32_t ms;
        bool pressed;
    } rows[] = {{0, true}, {200, true}, {300, false}};
    for (int32_t frame = 0; frame < 3; frame++) {
        at(rows[frame].ms, frame);
        updatecontrollers();
        EXPECT_EQ((getcontrollerbuttons(0) & BTN_ACTION5) != 0, rows[frame].pressed) << frame;
        // The argument is the last code found, and the scan goes on above it: 0 finds Q (16), Q
        // finds W (17). A result of 0 means no further new press.
        EXPECT_EQ(nextkeypressed(0), rows[frame].pressed ? uint32_t{Q} : 0u) << frame;
        EXPECT_EQ(nextkeypressed(Q), rows[frame].pressed ? uint32_t{W} : 0u) << frame;
    }
}

TEST_F(Controllers, PadsWithFewButtonsHaveSystemBOnTheLastOne) {
    const struct {
        const char* name;
        // A count of 8 means buttons 0 to 7. The generic pad has system B on 9, out of reach
        // there, so it trades places with action 8 on 7. On a SideWinder system B sits on 8 and
        // trades with action 6. With 32 buttons both stay where they are, and with a single button
        // system B lands on 0.
        uint32_t buttons;  // the device reports
        uint32_t pressed;  // pad button
        uint32_t word;
    } rows[] = {
        {"Pad", 8, 7, BTN_SYSTEMB},
        {"Pad", 8, 9, BTN_ACTION8},   // the swapped entry took button 9
        {"Pad", 8, 0, BTN_ACTION1},
        {"Pad", 32, 7, BTN_ACTION8},
        {"Pad", 32, 9, BTN_SYSTEMB},
        {"Pad", 32, 8, BTN_SYSTEMA},
        {"Microsoft Sidewinder Game Pad", 32, 3, BTN_ACTION1},
        {"Microsoft Sidewinder Game Pad", 32, 8, BTN_SYSTEMB},
        {"Microsoft Sidewinder Game Pad", 32, 2, BTN_ACTION8},
        {"Microsoft Sidewinder Game Pad", 8, 7, BTN_SYSTEMB},
        {"Microsoft Sidewinder Game Pad", 8, 8, BTN_ACTION6},
        {"Pad", 1, 0, BTN_SYSTEMB},
    };
    for (const auto& row : rows) {
        // The axis is pushed fully left as well, so every expected word includes BTN_LEFT. This
        // shows that the button swap leaves the directions alone.
        ASSERT_EQ(start("device pad \"" + std::string(row.name) + "\"\n0 button 0 " + std::to_string(row.pressed) +
                        " down\n0 axis 0 x -32767\n"),
                  1);
        inputdevices[0].caps.buttons = row.buttons;
        // start() already built the maps from the count the device reported, so they have to be
        // built again after the count is changed. The loop expects the result in all three sets.
        setdefaultmap(0, 3);
        for (uint32_t set = 0; set < 3; set++) {
            setcontrollermapset(0, set);
            // Using the set number as the frame gives each update a new frame: 0, 1, 2.
            clockframes = static_cast<int32_t>(set);
            updatecontrollers();
            EXPECT_EQ(getcontrollerbuttons(0), row.word | BTN_LEFT)
                << row.name << " " << row.buttons << " button " << row.pressed << " set " << set;
        }
    }
}

TEST_F(Controllers, SwapMapEntryExchangesBitsOrFails) {
    ButtonMap map{};
    // An entry is free because its section is MAPSECT_UNUSED, so that value is written out instead
    // of relying on the zeros from {}.
    for (MapEntry& entry : map.entries) entry = {MAPSECT_UNUSED, 0, 0};
    map.entries[8] = {MAPSECT_BUTTONS, 0, BTN_ACTION1};
    map.entries[9] = {MAPSECT_BUTTONS, 5, BTN_SYSTEMB};
    // No entry carries BTN_PAGEUP, so there is nothing to move and the call returns false.
    EXPECT_FALSE(swapmapentry(&map, 3, BTN_PAGEUP));
    // System B moves from bit 5 to bit 0, and action 1, which held bit 0, gets bit 5 in return.
    // Neither button loses its source and no bit ends up serving both.
    EXPECT_TRUE(swapmapentry(&map, 0, BTN_SYSTEMB));
    EXPECT_EQ(map.entries[9].bit, 0u);
    EXPECT_EQ(map.entries[8].bit, 5u);
    EXPECT_TRUE(swapmapentry(&map, 12, BTN_SYSTEMB));  // nobody on 12: just moves
    EXPECT_EQ(map.entries[9].bit, 12u);
    EXPECT_EQ(map.entries[8].bit, 5u);
}

TEST_F(Controllers, MapsFromSettingsAreCopiedAndOutOfRangeSourcesIgnored) {
    ASSERT_EQ(start("device keyboard \"Keyboard\"\n0 key 0 255 down\n"), 1);
    ButtonMap map{};
    for (MapEntry& entry : map.entries) entry = {MAPSECT_UNUSED, 0, 0};
    // 255 is still a valid key, so this entry must work while the three after it are ignored
    // without disturbing it.
    map.entries[8] = {MAPSECT_KEYS, 255, BTN_ACTION3};
    map.entries[9] = {MAPSECT_KEYS, 100000, BTN_ACTION4};        // beyond the key bits
    map.entries[10] = {7, 0, BTN_ACTION5};                        // no such section
    map.entries[11] = {MAPSECT_DIRECTIONS, 16, BTN_ACTION6};      // beyond the direction bits
    setcontrollermap(0, &map, 0);
    setcontrollermode(0);
    updatecontrollers();
    EXPECT_EQ(getcontrollerbuttons(0), BTN_ACTION3);
    // A source out of range is stored unchanged and skipped only when buttons are read, so the map
    // reads back just as it was set.
    EXPECT_EQ(getcontrollermap(0, 0)->entries[9].bit, 100000u);
    // Only controller 0 exists and the sets run from 0 to 2; a wrong index in either argument
    // gives null, which callers have to check.
    EXPECT_EQ(getcontrollermap(1, 0), nullptr);
    EXPECT_EQ(getcontrollermap(0, 3), nullptr);
}

TEST_F(Controllers, RemoteControllersReadNothingLocally) {
    // Two keyboards are listed but only one controller results: a second keyboard does not get a
    // controller of its own.
    ASSERT_EQ(start("device keyboard \"Keyboard\"\ndevice keyboard \"Second\"\n0 key 0 200 down\n"), 1);
    controllers[0].flags |= CTRLF_REMOTE;
    updatecontrollers();
    EXPECT_EQ(getcontrollerbuttons(0), 0u);
    EXPECT_TRUE(controllerisremote(0));
    // CTRL_ALL may be combined with an index; the answer is the same as for plain 0.
    EXPECT_TRUE(controllerisremote(0 | CTRL_ALL));
    EXPECT_FALSE(controllerisremote(1));
    // A remote controller offers no local map and is passed over by the keyboard search, even
    // though its record still exists.
    EXPECT_EQ(getcontrollermap(0, 0), nullptr);
    EXPECT_EQ(findcontrollertype4(), 0xFF);
}

TEST_F(Controllers, AxesFromDirectionsAndThePointer) {
    // Static, so that the lambdas below can use them without a capture while the loop changes them
    // for each row.
    static int32_t analogx, analogy;
    pointerservices.buttons = [] { return BTN_ANALOG | 0x00001000u; };  // bits outside the raw set drop
    pointerservices.analog = [](int32_t* x, int32_t* y) {
        *x = analogx;
        *y = analogy;
    };
    ASSERT_EQ(start("device keyboard \"Keyboard\"\ndevice mouse \"Mouse\"\n"
                    "10 key 0 203 down\n"
                    "10 key 0 200 down\n"),
              2);
    // ax and ay are what the pointer reports; the k, m and all columns are the axes of the
    // keyboard, the mouse and both merged. Merging adds the offsets from the centre 16 and keeps
    // the sum within 0 to 32. In the fourth row x is -16 + 16, giving 16; in the last it is -16 -
    // 16, held at 0.
    const struct {
        uint32_t ms;
        int32_t ax, ay;
        int32_t kx, ky, mx, my, allx, ally;
    } rows[] = {
        {0, 0, 0, 16, 16, 16, 16, 16, 16},
        {0, 255, -255, 16, 16, 32, 0, 32, 0},
        {0, 100, 1000, 16, 16, 22, 32, 22, 32},  // (100 + 255) * 32 / 510 truncated; out of range clamped
        {10, 255, 0, 0, 0, 32, 16, 16, 0},       // keyboard left and up cancel the pointer's right
        {10, -255, -255, 0, 0, 0, 0, 0, 0},
    };
    int32_t frame = 0;
    for (const auto& row : rows) {
        analogx = row.ax;
        analogy = row.ay;
        at(row.ms, frame++);
        updatecontrollers();
        // Exact equality also proves that the extra bit returned by the callback was dropped.
        EXPECT_EQ(getcontrollerbuttons(1), BTN_ANALOG);
        int32_t x, y;
        getcontrolleraxes(0, &x, &y);
        EXPECT_EQ(x, row.kx) << row.ax;
        EXPECT_EQ(y, row.ky) << row.ax;
        getcontrolleraxes(1, &x, &y);
        EXPECT_EQ(x, row.mx) << row.ax;
        EXPECT_EQ(y, row.my) << row.ay;
        getcontrolleraxes(CTRL_ALL, &x, &y);
        EXPECT_EQ(x, row.allx) << row.ax;
        EXPECT_EQ(y, row.ally) << row.ay;
    }
    // The pointer still reports -255 on both axes from the last row, so only the missing
    // BTN_ANALOG can bring the axes back to 16.
    pointerservices.buttons = [] { return 0u; };  // not in analog mode: centred whatever the pointer says
    clockframes = frame;
    updatecontrollers();
    int32_t x, y;
    getcontrolleraxes(1, &x, &y);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 16);
}

TEST_F(Controllers, TextEntryModeRestartsTheKeyScan) {
    ASSERT_EQ(start("device keyboard \"Keyboard\"\n"
                    "0 key 0 16 down\n"
                    "100 key 0 30 down\n"),
              1);
    setcontrollermask(BTN_ANYKEY | BTN_SYSTEMB);
    // Takes in Q before the mode changes, so that it counts as held rather than as a new press in
    // the scan below.
    updatecontrollers();
    setcontrollermode(2);
    // Entering mode 2 removes BTN_ANYKEY from the mask and keeps the rest. Left in, it would read
    // once and then be held back.
    EXPECT_EQ(controllermask, BTN_SYSTEMB);
    // Runs over the whole array, not just the one controller in use: the mode change reaches the
    // empty slots too.
    for (const ControllerRec& rec : controllers) EXPECT_EQ(rec.mapset, 2u);
    at(100, 1);
    updatecontrollers();
    EXPECT_EQ(getcontrollerbuttons(0), BTN_ANYKEY);
    EXPECT_EQ(nextkeypressed(0), static_cast<uint32_t>(A));  // Q is held from before
    EXPECT_EQ(nextkeypressed(A), 0u);
    setcontrollermode(7);  // no such set
    EXPECT_EQ(controllers[0].mapset, 2u);
}

TEST_F(Controllers, KeyNamesAndCharacters) {
    ASSERT_EQ(start("device keyboard \"Keyboard\"\n"
                    "100 key 0 42 down\n"
                    "200 key 0 58 down\n"
                    "300 key 0 42 up\n"),
              1);
    // 0xFF means that a key gives no character. Letters are upper case with or without shift,
    // while digits and some punctuation change, such as 2 to @. Code 256 lies past the last key
    // and must yield an empty name and 0xFF.
    const struct {
        uint32_t code;
        const char* name;
        uint8_t plain, shifted;
    } rows[] = {
        {1, "ESCAPE", 1, 1},           {KEY2, "2", '2', '@'},       {11, "0", '0', ')'},
        {12, "MINUS", '-', '-'},       {14, "BACKSPACE", 14, 14},   {15, "TAB", 9, 9},
        {16, "Q", 'Q', 'Q'},           {26, "L BRACKET", '[', '{'}, {28, "RETURN", 13, 13},
        {30, "A", 'A', 'A'},           {38, "L", 'L', 'L'},         {39, "SEMICOLON", 0xFF, 0xFF},
        {40, "APOSTROPHE", '\'', '"'}, {41, "GRAVE", 0xFF, 0xFF},   {43, "BACKSLASH", 0xFF, 0xFF},
        {44, "Z", 'Z', 'Z'},           {50, "M", 'M', 'M'},         {53, "SLASH", '/', '?'},
        {57, "SPACE", ' ', ' '},       {59, "F1", 0xFF, 0xFF},      {68, "F10", 0xFF, 0xFF},
        {71, "NUMPAD 7", '7', '7'},    {74, "SUBTRACT", '-', '-'},  {82, "NUMPAD 0", '0', '0'},
        {83, "DECIMAL", '.', '.'},     {84, "", 0xFF, 0xFF},        {147, "UNDERLINE", '_', '_'},
        {156, "NUM ENTER", 13, 13},    {179, "NUMPAD COMMA", 0xFF, 0xFF}, {211, "DELETE", 211, 211},
        {221, "APPMENU", 0xFF, 0xFF},  {255, "NONE", 0xFF, 0xFF},   {256, "", 0xFF, 0xFF},
    };
    // Shift goes down at 100, caps lock is pressed at 200 with shift still held, and shift goes up
    // at 300. The two cancel out at 200, and caps lock alone shifts at 300.
    const struct {
        uint32_t ms;
        bool shifted;
    } phases[] = {{0, false}, {100, true}, {200, false}, {300, true}};  // caps lock inverts the shift
    for (const auto& phase : phases) {
        // The time doubles as the frame number, which is enough to make every update a new frame.
        at(phase.ms, static_cast<int32_t>(phase.ms));
        updatecontrollers();
        for (const auto& row : rows) {
            char name[16];
            keyname(row.code, name, sizeof name);
            EXPECT_STREQ(name, row.name) << row.code;
            EXPECT_EQ(keytochar(row.code), phase.shifted ? row.shifted : row.plain) << row.code << " " << phase.ms;
        }
    }
    // Four bytes hold three characters and the terminator, so "NUMPAD COMMA" is cut to "NUM"
    // instead of running past the buffer.
    char small[4];
    keyname(179, small, sizeof small);
    EXPECT_STREQ(small, "NUM");
}

}  // namespace
