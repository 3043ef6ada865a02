/*
 * Checks how the input layer takes, polls and reads devices described by a text script, and how
 * force-feedback projects are parsed. The fixture writes the script, puts its path in
 * launchoptions.input and starts the layer; pollat then moves the virtual clock and the frame
 * counter before a poll, so that timed script lines take effect. State lives in globals such as
 * launchoptions, clockframes and inputdevices, which is why SetUp and TearDown save, reset and
 * shut down around each test of the fixture. The project tests work on plain byte vectors, and the
 * last test joins both halves by loading a project from an archive on disk.
 */
#include "engine/inputdevices.h"

#include "engine/archive.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "platform/clock.h"

#include "engine/arena_fixture.h"
#include "mkdata/archivewriter.h"
#include "mkdata/ffprojectwriter.h"
#include "testfiles.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Starts the input layer on a scripted set of devices under the virtual clock.
class InputDevices : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        // The start value 1000 is subtracted again in pollat, so the two must change together.
        PLAT_usevirtualclock(1000, 1);
        script = fs::temp_directory_path() / (TEST_uniquename("tolvar_input_") + ".txt");
        // The whole struct is copied because tests write to launchoptions directly and also
        // through LAUNCH_parse.
        saved = launchoptions;
        clockframes = 0;
    }
    void TearDown() override {
        // Some tests have already shut the layer down or made its start fail, so this call has to
        // be harmless when nothing is running.
        INPUT_shutdown();
        launchoptions = saved;
        std::error_code error;
        // The error_code overload reports a failed removal in error instead of throwing out of
        // TearDown.
        fs::remove(script, error);
        PLAT_userealclock();
        ArenaTest::TearDown();
    }
    void start(const std::string& text) {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before INPUT_init reads it.
        std::ofstream(script) << text;
        launchoptions.input = script.string();
        ASSERT_EQ(INPUT_init(), 1);
    }
    // Moves the clock to ms after the start and polls at the given frame.
    void pollat(uint32_t ms, int32_t frame) {
        // The step is worked out from the current clock, so ms counts from the start and not from
        // the last poll: pollat(100, ...) on a clock reading 1050 advances by 50. Calls must
        // therefore come with rising ms.
        PLAT_advanceclock(ms - (PLAT_millis() - 1000));
        // Set before the poll, since a poll that sees activity stores this frame in the device's
        // lastactive.
        clockframes = frame;
        INPUT_pollall();
    }
    fs::path script;
    LaunchOptions saved;
};

TEST_F(InputDevices, ADeviceThatFailsToStartIsSkippedAndTheRestAreTaken) {
    start("device pad \"Broken\" noformat\n"
          "device pad \"Good\"\n"
          "device keyboard \"Keyboard\"\n");
    // The pad that fails takes up no index: "Good" becomes device 0 and the keyboard device 1.
    ASSERT_EQ(inputdevicecount, 2);
    char name[64];
    INPUT_devicename(0, name, sizeof name);
    EXPECT_STREQ(name, "Good");
    EXPECT_EQ(INPUT_devicetype(1), INDEV_KEYBOARD);
}

TEST_F(InputDevices, RecordsDevicesInOrderAndFindsThemByType) {
    start("device joystick \"Stick A\"\n"
          "device pad \"Pad A\" force\n"
          "device mouse \"Mouse\"\n"
          "device keyboard \"Keyboard\"\n"
          "device other \"Tablet\"\n"
          "device pad \"Pad B\"\n"
          "device joystick \"Stick B\" noacquire\n");
    ASSERT_EQ(inputdevicecount, 5);  // the tablet is skipped, a stick that cannot be acquired too
    // The force column is compared exactly, so a pad scripted with force must give 0x100 and not
    // just any non-zero value.
    const struct {
        const char* name;
        uint8_t type;
        uint32_t force;
    } rows[] = {{"Stick A", INDEV_JOYSTICK, 0}, {"Pad A", INDEV_PAD, 0x100}, {"Mouse", INDEV_MOUSE, 0},
                {"Keyboard", INDEV_KEYBOARD, 0}, {"Pad B", INDEV_PAD, 0}};
    for (int i = 0; i < 5; i++) {
        char name[64];
        INPUT_devicename(i, name, sizeof name);
        EXPECT_STREQ(name, rows[i].name);
        EXPECT_EQ(INPUT_devicetype(i), rows[i].type) << i;
        EXPECT_EQ(INPUT_hasforce(i), rows[i].force) << i;
        EXPECT_TRUE(INPUT_usable(i)) << i;
    }

    // The order controllers are given out in: keyboard, mouse, pads, joysticks.
    std::vector<int32_t> order;
    // INPUT_findtype looks for the next device after the given index, so -1 starts the search and
    // a negative result ends it. For pads it gives 1, then 4, then a negative number.
    for (uint8_t type : {INDEV_KEYBOARD, INDEV_MOUSE, INDEV_PAD, INDEV_JOYSTICK})
        for (int32_t n = INPUT_findtype(type, -1); n >= 0; n = INPUT_findtype(type, n)) order.push_back(n);
    EXPECT_EQ(order, (std::vector<int32_t>{3, 2, 1, 4, 0}));

    InputInfo info;
    // Keys and buttons are counted separately: a keyboard has 256 keys and no buttons, a pad 32
    // buttons and no keys.
    INPUT_deviceinfo(3, &info);
    EXPECT_EQ(info.type, INDEV_KEYBOARD);
    EXPECT_EQ(info.keys, 256u);
    EXPECT_EQ(info.buttons, 0u);
    INPUT_deviceinfo(1, &info);
    EXPECT_EQ(info.keys, 0u);
    EXPECT_EQ(info.buttons, 32u);
    // An index beyond the five devices gives zeros from each of these queries.
    INPUT_deviceinfo(9, &info);
    EXPECT_EQ(info.type, 0u);
    EXPECT_EQ(info.axes, 0u);
    EXPECT_EQ(INPUT_devicetype(9), 0);
    EXPECT_EQ(INPUT_hasforce(9), 0u);
    EXPECT_EQ(ffproject, nullptr);  // no holding.dat anywhere: force feedback stays silent
}

TEST_F(InputDevices, CommandLineNamesTheScriptAndHeadlessRunsHaveNoDevices) {
    // An empty path is no error, so INPUT_init returns 1 with no devices, whereas a path to a file
    // that does not exist, tried at the end, returns 0.
    launchoptions.input.clear();
    ASSERT_EQ(INPUT_init(), 1);
    EXPECT_EQ(inputdevicecount, 0);
    INPUT_shutdown();

    std::ofstream(script) << "device mouse \"Scripted mouse\"\n";
    std::string path = script.string(), error;
    const char* argv[] = {"tolvar", "--headless", "--input", path.c_str()};
    // LAUNCH_parse stores the path in the same launchoptions.input that start() sets by hand, so
    // the next INPUT_init picks it up.
    ASSERT_TRUE(LAUNCH_parse(4, argv, &error)) << error;
    ASSERT_EQ(INPUT_init(), 1);
    EXPECT_EQ(INPUT_devicetype(0), INDEV_MOUSE);
    INPUT_shutdown();

    const char* missing[] = {"tolvar", "--input"};
    EXPECT_FALSE(LAUNCH_parse(2, missing, &error));
    EXPECT_EQ(error, "--input needs a value");
    launchoptions.input = (script.parent_path() / "no_such_tolvar_script.txt").string();
    // Whatever INPUT_init prints about the absent script is captured and dropped, to keep an
    // expected failure out of the test output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(INPUT_init(), 0);
    testing::internal::GetCapturedStderr();
}

TEST_F(InputDevices, SeventeenthDeviceIsNotTakenAndAbsentOnesReadEmpty) {
    std::string text;
    // Names run from "Keys 0" to "Keys 16"; the table ends at 16 devices, so "Keys 15" is the last
    // one taken.
    for (int i = 0; i < 17; i++) text += "device keyboard \"Keys " + std::to_string(i) + "\"\n";
    start(text);
    EXPECT_EQ(inputdevicecount, 16);
    // Ten bytes hold exactly the nine characters of "NO DEVICE" and the terminator.
    char name[10];
    INPUT_devicename(15, name, sizeof name);
    EXPECT_STREQ(name, "Keys 15");
    INPUT_devicename(16, name, sizeof name);
    EXPECT_STREQ(name, "NO DEVICE");
    INPUT_devicename(20, name, 10);
    EXPECT_STREQ(name, "NO DEVICE");
    // With room for four bytes the name is cut to three characters, keeping the terminator.
    INPUT_devicename(0, name, 4);
    EXPECT_STREQ(name, "Key");

    InputState state;
    // The filler makes sure that the zeros checked below were written by INPUT_devicestate.
    std::memset(&state, 0xAA, sizeof state);
    INPUT_devicestate(16, &state);
    EXPECT_EQ(state.type, uint32_t{INDEV_NONE});
    for (uint8_t byte : state.data) ASSERT_EQ(byte, 0);
    EXPECT_FALSE(INPUT_anykey(16, nullptr));
}

TEST_F(InputDevices, EdgeScanSkipsHeldKeys) {
    start("device keyboard \"Keyboard\"\n"
          "0 key 0 0x1E down\n"
          "50 key 0 0x30 down\n"
          "50 key 0 0x10 down\n");
    pollat(0, 1);
    EXPECT_EQ(INPUT_nextbutton(0, 0, true), 0x1Eu);
    // The script presses 0x30 before 0x10, yet 0x10 is found first: the scan follows ascending key
    // codes, not the order of presses. A result of 0 means that no further key was found.
    pollat(50, 4);
    EXPECT_EQ(INPUT_nextbutton(0, 0, true), 0x10u);     // 0x1E is held: down now and before
    EXPECT_EQ(INPUT_nextbutton(0, 0x10, true), 0x30u);  // the scan starts above start
    EXPECT_EQ(INPUT_nextbutton(0, 0x30, true), 0u);
    EXPECT_EQ(INPUT_nextbutton(0, 0x11, false), 0x1Eu);  // without edges held keys count, from start on
    // The same start gave 0 with edges, because there the scan begins one code higher.
    EXPECT_EQ(INPUT_nextbutton(0, 0x30, false), 0x30u);
    EXPECT_TRUE(INPUT_anykey(0, nullptr));
    EXPECT_EQ(inputdevices[0].lastactive, 4);
}

TEST_F(InputDevices, ShiftStateFollowsShiftAndCapsLock) {
    start("device keyboard \"Keyboard\"\n"
          "10 key 0 0x2A down\n"
          "20 key 0 0x3A down\n"
          "30 key 0 0x2A up\n"
          "40 key 0 0x36 down\n"
          "40 key 0 0x3A up\n");
    // Shift and caps lock cancel each other. At 20 both are down, giving 0; at 30 caps lock alone
    // gives 1; at 40 it is up and the other shift key, 0x36, gives 1. Caps lock counts only while
    // its key is down: a toggle kept from the press at 20 would make the last row 0.
    const struct {
        uint32_t ms;
        int shifted;
    } rows[] = {{0, 0}, {10, 1}, {20, 0}, {30, 1}, {40, 1}};
    for (const auto& row : rows) {
        pollat(row.ms, 1);
        EXPECT_EQ(INPUT_shiftstate(0), row.shifted) << row.ms;
    }
}

TEST_F(InputDevices, MouseDeltasAreDividedByTheIdleSeconds) {
    start("device mouse \"Mouse\"\n"
          "100 move 0 30 -30\n"
          "200 move 0 30 -31 3\n"
          "300 move 0 30 0\n"
          "400 move 0 120 0\n"
          "500 move 0 0 0\n");
    // The divisor is the number of whole seconds since the last active frame, at 60 frames a
    // second. Row two comes 190 - 10 = 180 frames later, so 30 becomes 10, -31 becomes -10
    // (rounded towards zero) and the wheel's 3 becomes 1. Row four rests for 90 s but is divided
    // by 60 only: 120 / 60 = 2.
    struct Row {
        uint32_t ms;
        int32_t frame;
        int16_t x, y, wheel;
        uint16_t directions;
    } rows[] = {
        {100, 10, 30, -30, 0, INDIR_XPLUS | INDIR_YMINUS},                         // active just now
        {200, 190, 10, -10, 1, INDIR_XPLUS | INDIR_YMINUS | INDIR_WHEELPLUS},     // 3 s idle: divided by 3
        {300, 191, 30, 0, 0, INDIR_XPLUS},                                         // busy again
        {400, 191 + 90 * 60, 2, 0, 0, INDIR_XPLUS},                                // a long rest divides by 60 at most
        {500, 191 + 91 * 60, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        pollat(row.ms, row.frame);
        InputState state;
        INPUT_devicestate(0, &state);
        EXPECT_EQ(state.type, uint32_t{INDEV_MOUSE});
        EXPECT_EQ(INPUT_axis(state, INAXIS_MOUSEX), row.x) << row.ms;
        EXPECT_EQ(INPUT_axis(state, INAXIS_MOUSEY), row.y) << row.ms;
        EXPECT_EQ(INPUT_axis(state, INAXIS_WHEEL), row.wheel) << row.ms;
        EXPECT_EQ(INPUT_directions(state), row.directions) << row.ms;
    }
    EXPECT_EQ(inputdevices[0].lastactive, 191 + 90 * 60);  // the motionless poll did not count
}

TEST_F(InputDevices, StickAxesButtonsAndSliderStandIn) {
    start("device pad \"Pad\"\n"
          "10 axis 0 x 32767\n"
          "10 axis 0 y -6000\n"
          "10 button 0 0 down\n"
          "10 button 0 31 down\n"
          "20 axis 0 x 0\n"
          "20 axis 0 slider0 32767\n"
          "20 axis 0 slider1 -16384\n"
          "20 button 0 0 up\n"
          "20 button 0 31 up\n");
    // Button n is bit n % 8 of byte n / 8, so button 31 is 0x80 in byte 3. At 20 the y axis still
    // reads -6000, which counts as centred, so slider1 takes its place. Its -16384 is half of full
    // scale; with the 20 % dead zone cut off and the rest stretched, (0.5 - 0.2) / 0.8 * 255 is
    // about 96, and the sign is turned round.
    struct Row {
        uint32_t ms;
        int16_t x, y;
        uint16_t directions;
        uint8_t buttons[5];
    } rows[] = {
        {0, 0, 0, 0, {0, 0, 0, 0, 0}},
        {10, 255, 0, INDIR_XPLUS, {0x01, 0, 0, 0x80, 0}},          // -6000 is inside the 20 % dead zone
        {20, -255, 96, INDIR_XMINUS | INDIR_YPLUS, {0, 0, 0, 0, 0}},  // centred stick: the sliders, negated
    };
    for (const Row& row : rows) {
        pollat(row.ms, 1);
        InputState state;
        INPUT_devicestate(0, &state);
        EXPECT_EQ(INPUT_axis(state, INAXIS_X), row.x) << row.ms;
        // The tolerance of 1 leaves room for rounding in the scaled slider value.
        EXPECT_NEAR(INPUT_axis(state, INAXIS_Y), row.y, 1) << row.ms;
        EXPECT_EQ(INPUT_directions(state), row.directions) << row.ms;
        for (int i = 0; i < 5; i++) EXPECT_EQ(state.data[INSECT_BUTTONS + i], row.buttons[i]) << row.ms << " " << i;
    }
}

TEST_F(InputDevices, LostInputIsAcquiredAgain) {
    start("device keyboard \"Keyboard\"\n"
          "0 key 0 0x1C down\n"
          "100 lose 0\n");
    pollat(0, 1);
    EXPECT_EQ(INPUT_nextbutton(0, 0, false), 0x1Cu);
    pollat(100, 6);  // the read finds the input lost: cleared and acquired again, nothing read
    EXPECT_TRUE(INPUT_usable(0));
    EXPECT_EQ(INPUT_nextbutton(0, 0, false), 0u);
    EXPECT_EQ(inputlasterror, 0);
    // The script never released 0x1C, so the first poll after the recovery finds it down again.
    pollat(116, 7);
    EXPECT_EQ(INPUT_nextbutton(0, 0, false), 0x1Cu);
    EXPECT_EQ(INPUT_nextbutton(0, 0, true), 0x1Cu);  // newly down after the clear
}

// A project of two sets in the layout the reader expects.
std::vector<uint8_t> project(uint32_t claimedsets, uint32_t claimedeffects) {
    // The layout is the magic, a set count, then for each set a 16-byte name, an effect count and
    // five words per effect, with the type first, the gain third and the magnitude last. The two
    // arguments change only the counts written: two sets, of two and one effects, always follow,
    // so larger claims run past the end.
    std::vector<uint8_t> bytes = {'T', 'V', 'F', 'P'};
    auto word = [&](uint32_t v) {
        // Least significant byte first, whatever the byte order of the host.
        for (int i = 0; i < 4; i++) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto name = [&](const char* text) {
        char field[16] = {};
        // The field is cut to 15 characters at most and padded with zeros, so the stored name is
        // always terminated.
        std::snprintf(field, sizeof field, "%s", text);
        bytes.insert(bytes.end(), field, field + 16);
    };
    word(claimedsets);
    name("Smack1");
    word(claimedeffects);
    // The negative magnitude is written as its unsigned 32-bit pattern and must read back as
    // -5000.
    for (uint32_t v : {2u, 150u, 8000u, 40u, static_cast<uint32_t>(-5000)}) word(v);
    for (uint32_t v : {1u, 100u, 10000u, 0u, 7000u}) word(v);
    name("Center");
    word(1);
    for (uint32_t v : {4u, 0u, 5000u, 0u, 0u}) word(v);
    return bytes;
}

TEST(ForceProject, ReadsSetsAndRefusesDamagedData) {
    std::vector<uint8_t> good = project(2, 2);
    void* handle = IFLoadProjectPointer(good.data(), static_cast<uint32_t>(good.size()));
    ASSERT_NE(handle, nullptr);
    const FFEffectSet* smack = IFFindSet(handle, "Smack1");
    ASSERT_NE(smack, nullptr);
    ASSERT_EQ(smack->count, 2u);
    EXPECT_EQ(smack->effects[0].type, 2u);
    EXPECT_EQ(smack->effects[0].magnitude, -5000);
    EXPECT_EQ(smack->effects[1].gain, 10000u);
    const FFEffectSet* center = IFFindSet(handle, "Center");
    ASSERT_NE(center, nullptr);
    EXPECT_EQ(center->effects[0].type, 4u);
    EXPECT_EQ(IFFindSet(handle, "Smack2"), nullptr);
    IFReleaseProject(handle);

    std::vector<uint8_t> badmagic = good;
    badmagic[0] = 'X';
    // One byte short is enough to leave the last effect incomplete.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    // The first claims a third set that is not there. The second claims 0x10000000 effects, which
    // at 20 bytes each is more than 32 bits can count.
    std::vector<uint8_t> toomanysets = project(3, 2), toomanyeffects = project(2, 0x10000000);
    for (const std::vector<uint8_t>* bytes : {&badmagic, &truncated, &toomanysets, &toomanyeffects})
        EXPECT_EQ(IFLoadProjectPointer(bytes->data(), static_cast<uint32_t>(bytes->size())), nullptr);
    EXPECT_EQ(IFLoadProjectPointer(nullptr, 0), nullptr);
    EXPECT_EQ(IFFindSet(nullptr, "Smack1"), nullptr);
}


TEST(ForceProject, ReadsWhatTheDataBuilderWrites) {
    std::vector<MkEffectSet> sets = {
        {"Smack2", {{FFTYPE_CONSTANT, 120, 10000, 0, 10000}, {FFTYPE_TRIANGLE, 150, 9000, 30, -8000}}},
        {"Instability", {{FFTYPE_INERTIA, 0, 10000, 0, 10000}}},
        {"Empty", {}},
    };
    std::vector<uint8_t> bytes = MKFF_build(sets);
    void* handle = IFLoadProjectPointer(bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_NE(handle, nullptr);
    for (const MkEffectSet& set : sets) {
        const FFEffectSet* read = IFFindSet(handle, set.name.c_str());
        ASSERT_NE(read, nullptr) << set.name;
        // The set without effects must be found with a count of 0, not reported as absent.
        ASSERT_EQ(read->count, set.effects.size()) << set.name;
        for (size_t i = 0; i < set.effects.size(); i++) {
            const MkEffect& want = set.effects[i];
            const FFEffectDesc& got = read->effects[i];
            // A signed 64-bit element holds both the unsigned fields and the negative magnitudes,
            // and a mismatch prints all five values at once.
            EXPECT_EQ((std::vector<int64_t>{got.type, got.duration, got.gain, got.period, got.magnitude}),
                      (std::vector<int64_t>{want.type, want.duration, want.gain, want.period, want.magnitude}))
                << set.name << " " << i;
        }
    }
    IFReleaseProject(handle);
    // This name has 17 characters and does not fit the 16-byte field; the builder returns no data
    // instead of cutting it.
    EXPECT_TRUE(MKFF_build({{"A name of sixteen", {}}}).empty());
}


// The project comes out of entry 98 of "holding.dat" beside the program, through the archive layer.
TEST_F(InputDevices, LoadsTheForceProjectFromHolding) {
    // Files, devices and archives are started before the input layer, because INPUT_init reads the
    // project through them; they are shut down in the reverse order at the end.
    ASSERT_EQ(FILE_init(0, 0), 1);
    launchoptions.data = (script.parent_path() / "tolvar_no_disc").string();
    ASSERT_EQ(DEV_init(30, 1, 12, 12), 0);
    ARC_init(32);
    fs::path holding = fs::path(getdatapath()) / "holding.dat";
    // The test writes this file and later deletes it, so it stops here if one exists already.
    ASSERT_FALSE(fs::exists(holding)) << "a holding.dat is in the way: " << holding;
    std::vector<MkEntry> entries(FFPROJECTENTRY + 1);
    // 3 sets of one effect: 8 + 3 * 40 bytes, not a multiple of 4 once a byte is added below.
    std::vector<uint8_t> project =
        MKFF_build({{"Step", {{FFTYPE_CONSTANT, 60, 10000, 0, 4000}}},
                    {"Jump", {{FFTYPE_SINE, 250, 10000, 60, 8000}}},
                    {"Centering", {{FFTYPE_SPRING, 0, 10000, 0, 10000}}}});
    // The entry grows from 128 to 129 bytes, and the project must still load.
    project.push_back(0);
    entries[FFPROJECTENTRY] = {project, true};
    std::vector<uint8_t> archive = MKARC_build(entries, HOLDINGTABLESIZE / 12);
    std::ofstream(holding, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                   static_cast<std::streamsize>(archive.size()));

    start("device pad \"Pad\" force\n");
    ASSERT_NE(ffproject, nullptr);
    const FFEffectSet* jump = IFFindSet(ffproject, "Jump");
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(jump->effects[0].period, 60u);
    EXPECT_NE(IFFindSet(ffproject, "Centering"), nullptr);
    EXPECT_EQ(ARC_findopen("holding.dat"), ARC_NONE);  // it opened the archive, so it closed it
    INPUT_shutdown();
    EXPECT_EQ(ffproject, nullptr);

    std::error_code error;
    // A file left behind would stop the next run at the exists check above.
    fs::remove(holding, error);
    ARC_init(0);
    ARC_shutdown();
    DEV_shutdown();
    FILE_shutdown();
}

}  // namespace
