/*
 * Runs the force feedback code on scripted input devices and looks at the effects the platform
 * then holds. A play request creates a set from the loaded project, aims and scales its effects,
 * and starts them. Sets hang on a list per device with the latest started first, and a set can
 * stay listed after an effect in it has lost its platform handle. The tests therefore count sets
 * and platform effects separately. Time is virtual, so effects end when a test advances the clock.
 * Devices, project, launch options and random streams are global, and the fixture sets them up and
 * puts them back.
 */
#include "engine/forcefeedback.h"

#include "engine/frameclock.h"
#include "engine/inputdevices.h"
#include "engine/launch.h"
#include "engine/random.h"
#include "platform/clock.h"

#include "engine/arena_fixture.h"
#include "mkdata/ffprojectwriter.h"
#include "testfiles.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr double PI = 3.14159265358979323846;

// Effects with short, known lengths: knocks last 100 ms, waves 300 ms, conditions until stopped.
std::vector<MkEffectSet> testproject() {
    const MkEffect knock = {FFTYPE_CONSTANT, 100, 10000, 0, 10000};
    auto wave = [](uint32_t type) { return MkEffect{type, 300, 10000, 50, 8000}; };
    // A length of 0 means the effect has no end of its own, so a condition keeps its place on the
    // device until it is stopped or unloaded.
    auto condition = [](uint32_t type) { return MkEffect{type, 0, 10000, 0, 10000}; };
    return {
        {"Jump", {wave(FFTYPE_SINE)}},
        {"Spin1", {wave(FFTYPE_SINE)}},
        {"Spin2", {wave(FFTYPE_SINE)}},
        {"Burst", {knock}},
        {"Centering", {condition(FFTYPE_SPRING)}},
        {"Damper LR", {condition(FFTYPE_DAMPER)}},
        {"Damper FB", {condition(FFTYPE_DAMPER)}},
        {"Inertia", {condition(FFTYPE_INERTIA)}},
        // The wrong type: the instability condition cannot be played.
        {"Instability", {condition(FFTYPE_SPRING)}},
        {"Step", {knock}},
        {"Smack1", {knock, wave(FFTYPE_SQUARE)}},
        {"Smack2", {knock, wave(FFTYPE_TRIANGLE)}},
        {"Smack3", {knock, wave(FFTYPE_SINE)}},
        {"Wham1", {knock, wave(FFTYPE_SINE)}},
        {"Wham2", {knock, wave(FFTYPE_SINE)}},
        {"Wham3", {knock, wave(FFTYPE_SINE)}},
        {"Wham4", {knock, wave(FFTYPE_SINE)}},
    };
}

// Device 0 has force feedback, device 1 not; the project above is loaded.
class ForceFeedback : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        PLAT_usevirtualclock(1000, 1);
        RAND_init(8);
        script = fs::temp_directory_path() / (TEST_uniquename("tolvar_ff_") + ".txt");
        // The temporary stream closes at the end of this statement, so the script is complete on
        // disk before INPUT_init reads it.
        std::ofstream(script) << "device pad \"Pad\" force\ndevice pad \"Plain\"\n";
        saved = launchoptions;
        launchoptions.input = script.string();
        ASSERT_EQ(INPUT_init(), 1);
        ASSERT_EQ(inputdevicecount, 2);
        // The project is built in memory from the table above, so no data file is needed.
        std::vector<uint8_t> bytes = MKFF_build(testproject());
        ffproject = IFLoadProjectPointer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        ASSERT_NE(ffproject, nullptr);
    }
    void TearDown() override {
        // Sets are released while their devices still exist, so this comes before INPUT_shutdown.
        for (int32_t device = 0; device < inputdevicecount; device++) FF_releasedevice(device);
        INPUT_shutdown();
        RAND_shutdown();
        launchoptions = saved;
        std::error_code error;
        // With an error code the call does not throw, so a script that was not written cannot
        // break the rest of the clean-up.
        fs::remove(script, error);
        PLAT_userealclock();
        ArenaTest::TearDown();
    }
    static uint32_t effectcount() { return PLAT_ineffectcount(inputdevices[0].device); }
    static int setcount(int32_t device = 0) {
        int count = 0;
        // The list ends in a node whose next is null, and that node is not a set. In an empty list
        // the head is already that end node.
        for (LockedNode* node = inputdevices[device].effects.head; node->next; node = node->next) count++;
        return count;
    }
    static FFSet* first() {
        LockedNode* head = inputdevices[0].effects.head;
        // The cast relies on the list node standing at the start of FFSet.
        return head->next ? reinterpret_cast<FFSet*>(head) : nullptr;
    }
    static int32_t direction(uint32_t key) {
        FFSet* set = FF_findset(0, key);
        // -1 cannot be a direction, which runs from 0 to 35999, so a missing set fails the
        // comparison instead of crashing the test.
        return set ? set->effects[0].description->direction[0] : -1;
    }
    static uint32_t gain(uint32_t key) {
        FFSet* set = FF_findset(0, key);
        // Likewise no valid gain, as gains end at 10000.
        return set ? set->effects[0].description->gain : 0xFFFFFFFFu;
    }
    fs::path script;
    LaunchOptions saved;
};

TEST_F(ForceFeedback, AnglesBecomePolarDirectionsAndMagnitudesGains) {
    const struct {
        double angle;
        float magnitude;
        int32_t direction;
        uint32_t gain;
    } rows[] = {
        {0, 1.0f, 9000, 10000},          {PI / 2, 0.5f, 0, 5000},     {PI, 0.25f, 27000, 2500},
        {-PI / 2, 0.33333f, 18000, 3333}, {3 * PI / 2, 2.0f, 18000, 10000}, {4 * PI + 0.01, -1.0f, 8943, 0},
        {PI / 4 + 1e-7, 0.00004f, 4500, 0},
    };
    for (const auto& row : rows) {
        FF_playnamed(0, static_cast<float>(row.angle), row.magnitude, FFKEY_JUMP);
        EXPECT_EQ(direction(FFKEY_JUMP), row.direction) << row.angle;
        EXPECT_EQ(gain(FFKEY_JUMP), row.gain) << row.angle;
        // Each row releases its set, so the next row is measured on a new one and the counts after
        // the loop show whether a release leaves anything behind.
        FF_release(FF_findset(0, FFKEY_JUMP));
    }
    EXPECT_EQ(setcount(), 0);
    EXPECT_EQ(effectcount(), 0u);
}

TEST_F(ForceFeedback, PlayKindsPickTheirSetsFromTheTurnedAngle) {
    // Kinds 5 and 0 play nothing.
    FF_play(0, 0, 1, 5);
    FF_play(0, 0, 1, 0);
    EXPECT_EQ(setcount(), 0);

    // Kind 4: two sets a quarter turn apart, both running as one-shots.
    FF_play(0, 0, 1, 4);
    EXPECT_EQ(direction(FFKEY_SPIN1), 27000);  // turned by pi
    EXPECT_EQ(direction(FFKEY_SPIN2), 0);
    ASSERT_NE(FF_findset(0, FFKEY_SPIN2), nullptr);
    EXPECT_EQ(first(), FF_findset(0, FFKEY_SPIN2));  // the latest started leads the list
    EXPECT_EQ(FF_findset(0, FFKEY_SPIN1)->flags, FFSTART_ONESHOT);
    EXPECT_EQ(effectcount(), 2u);
    EXPECT_TRUE(PLAT_ineffectplaying(FF_findset(0, FFKEY_SPIN1)->effects[0].effect));

    // The turn by pi applies here too: pi/2 becomes 3 pi/2, which is direction 18000.
    FF_play(0, static_cast<float>(PI / 2), 1, 2);
    EXPECT_EQ(direction(FFKEY_JUMP), 18000);
    FF_play(0, 0, 1, 7);
    EXPECT_EQ(direction(FFKEY_BURST), 27000);
    EXPECT_EQ(effectcount(), 4u);

    // Kinds 1 and 3: an unkeyed pair of a knock and a wave, both aimed the same way.
    for (int32_t kind : {1, 3}) {
        uint32_t before = effectcount();
        FF_play(0, static_cast<float>(PI / 2), 0.5f, kind);
        // A key of 0 gives nothing to search for, so the set is reached as the first of the list,
        // where the latest start puts it.
        FFSet* set = first();
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->key, 0u);
        ASSERT_EQ(set->count, 2u);
        for (int i = 0; i < 2; i++) {
            EXPECT_EQ(set->effects[i].description->direction[0], 18000) << kind;
            EXPECT_EQ(set->effects[i].description->gain, 5000u) << kind;
            EXPECT_NE(set->effects[i].effect, nullptr) << kind;
        }
        EXPECT_EQ(set->effects[0].description->type, FFTYPE_CONSTANT);
        EXPECT_EQ(effectcount(), before + 2) << kind;
    }
    // A step is not turned by pi: angle 0 stays 9000. The device already holds 4 + 2 + 2 = 8
    // effects, its limit, so only the description is checked here.
    FF_playstep(0, 0, 0.4f);
    EXPECT_EQ(first()->effects[0].description->gain, 4000u);
    EXPECT_EQ(first()->effects[0].description->direction[0], 9000);
}

TEST_F(ForceFeedback, RandomPicksComeFromStreamSixOnly) {
    // Stream 0 has to stay untouched, so whatever draws from it gets the same numbers whether or
    // not effects are played.
    uint32_t zero = RandStreams[0], six = RandStreams[6];
    FF_playrandom3(0, 0, 1);
    FF_playrandom4(0, 0, 1);
    EXPECT_EQ(RandStreams[0], zero);
    EXPECT_NE(RandStreams[6], six);
}

TEST_F(ForceFeedback, RequestsWithoutForceOrProjectDoNothing) {
    // Device 1 exists without force, 2 is past the devices found, and -1 and MAXINPUTDEVICES lie
    // outside the device table.
    for (int32_t device : {1, 2, -1, int32_t{MAXINPUTDEVICES}}) {
        EXPECT_EQ(FF_create(device, "Jump"), nullptr) << device;
        FF_play(device, 0, 1, 4);
        FF_setcondition(device, 1, FFKEY_CENTERING);
        FF_setprofile(device, 4);
        EXPECT_EQ(FF_findset(device, FFKEY_SPIN1), nullptr) << device;
    }
    EXPECT_EQ(setcount(1), 0);
    EXPECT_EQ(FF_create(0, "Nothing"), nullptr);
    EXPECT_EQ(FF_create(0, nullptr), nullptr);
    // A condition whose set lacks the listed effect type is dropped again.
    FF_setcondition(0, 1, FFKEY_INSTABILITY);
    EXPECT_EQ(setcount(), 0);
    EXPECT_EQ(effectcount(), 0u);

    // The pointer is kept and put back at the end, since the loaded project would otherwise be
    // lost to the clean-up.
    void* project = ffproject;
    ffproject = nullptr;
    FF_play(0, 0, 1, 2);
    EXPECT_EQ(setcount(), 0);
    ffproject = project;
}

TEST_F(ForceFeedback, ConditionsChangeGainInPlaceAndZeroReleases) {
    FF_setcondition(0, 0.5f, FFKEY_CENTERING);
    FFSet* set = FF_findset(0, FFKEY_CENTERING);
    ASSERT_NE(set, nullptr);
    // Both the set and the platform handle are remembered, to tell an update in place from a
    // release followed by a new creation, which would show the same gain.
    PlatEffectHandle* effect = set->effects[0].effect;
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(set->flags, 0u);  // not a one-shot: kept while it runs
    EXPECT_EQ(set->effects[0].description->gain, 5000u);

    FF_setcondition(0, 0.75f, FFKEY_CENTERING);
    EXPECT_EQ(FF_findset(0, FFKEY_CENTERING), set);
    EXPECT_EQ(set->effects[0].effect, effect);  // new parameters, same running effect
    EXPECT_EQ(set->effects[0].description->gain, 7500u);
    EXPECT_EQ(effectcount(), 1u);

    FF_setcondition(0, 0, FFKEY_CENTERING);
    EXPECT_EQ(FF_findset(0, FFKEY_CENTERING), nullptr);
    EXPECT_EQ(effectcount(), 0u);
    // Jump is in the project and can be played, but FF_setcondition accepts only the keys it knows
    // as conditions.
    FF_setcondition(0, 1, FFKEY_JUMP);  // not a condition key
    EXPECT_EQ(setcount(), 0);
}

TEST_F(ForceFeedback, AProfileIsAppliedOnlyWhenItChanges) {
    FF_setprofile(0, 1);
    EXPECT_EQ(gain(FFKEY_DAMPERLR), 5000u);
    EXPECT_EQ(gain(FFKEY_DAMPERFB), 10000u);
    EXPECT_EQ(setcount(), 2);

    // Dropping one of its sets shows whether the same profile is applied again.
    FF_release(FF_findset(0, FFKEY_DAMPERLR));
    // The profile is compared with the one last applied, not with the sets that exist, so the
    // released damper does not come back.
    FF_setprofile(0, 1);
    EXPECT_EQ(FF_findset(0, FFKEY_DAMPERLR), nullptr);
    FF_setprofile(0, 2);
    EXPECT_EQ(gain(FFKEY_DAMPERLR), 5000u);

    FF_setprofile(0, 4);
    EXPECT_EQ(FF_findset(0, FFKEY_DAMPERLR), nullptr);
    EXPECT_EQ(FF_findset(0, FFKEY_DAMPERFB), nullptr);
    EXPECT_EQ(gain(FFKEY_INERTIA), 5000u);
    EXPECT_EQ(setcount(), 1);  // the instability set of this project cannot play

    FF_setprofile(0, 9);  // no such profile
    FF_setprofile(0, 0);
    EXPECT_EQ(setcount(), 0);

    // Released sets leave nothing of the profile applied: the same one is applied again.
    FF_setprofile(0, 1);
    // Releasing the device also forgets its profile. If it did not, the next call would count as
    // no change and leave the device without dampers.
    FF_releasedevice(0);
    FF_setprofile(0, 1);
    EXPECT_EQ(setcount(), 2);
}

TEST_F(ForceFeedback, AFullDeviceFirstUnloadsStoppedEffects) {
    // Four sets of two effects fill the 8 places of the device.
    for (int i = 0; i < 4; i++) FF_playrandom4(0, 0, 1);
    ASSERT_EQ(effectcount(), PLAT_MAXEFFECTS);
    PLAT_advanceclock(150);  // the knocks have stopped, the waves still run
    FF_playnamed(0, 0, 1, FFKEY_JUMP);
    // Jump needs one place, but all four stopped knocks are unloaded: 8 - 4 + 1 = 5. Their sets
    // stay listed because the waves still run, which makes 5 sets with Jump.
    EXPECT_EQ(effectcount(), 5u);
    EXPECT_EQ(setcount(), 5);
    // Starts behind the head, which is the Jump set just started.
    for (LockedNode* node = inputdevices[0].effects.head->next; node->next; node = node->next) {
        FFSet* set = reinterpret_cast<FFSet*>(node);
        EXPECT_EQ(set->effects[0].effect, nullptr);
        EXPECT_TRUE(PLAT_ineffectplaying(set->effects[1].effect));
    }
    EXPECT_TRUE(PLAT_ineffectplaying(FF_findset(0, FFKEY_JUMP)->effects[0].effect));

    // Once every effect of a one-shot set has stopped, the next creation releases the set.
    PLAT_advanceclock(400);
    FF_playnamed(0, 0, 1, FFKEY_BURST);
    EXPECT_EQ(setcount(), 1);
    EXPECT_EQ(effectcount(), 1u);
}

TEST_F(ForceFeedback, AFullDeviceOfRunningEffectsTakesThemFromTheLatestSet) {
    FFSet* sets[PLAT_MAXEFFECTS];
    for (FFSet*& set : sets) {
        // Creating by name makes a new set each time, even for the same name. Started with flags 0
        // these conditions keep running, so there is no stopped effect to unload first.
        set = FF_create(0, "Centering");
        ASSERT_NE(set, nullptr);
        FF_start(set, 0);
    }
    ASSERT_EQ(effectcount(), PLAT_MAXEFFECTS);
    FF_playnamed(0, 0, 1, FFKEY_JUMP);
    EXPECT_NE(FF_findset(0, FFKEY_JUMP)->effects[0].effect, nullptr);
    // The last set started stands first in the list and gives up its effect. The set itself stays,
    // so 8 + 1 = 9 sets share 8 effects.
    EXPECT_EQ(sets[PLAT_MAXEFFECTS - 1]->effects[0].effect, nullptr);
    for (uint32_t i = 0; i + 1 < PLAT_MAXEFFECTS; i++) EXPECT_NE(sets[i]->effects[0].effect, nullptr) << i;
    EXPECT_EQ(effectcount(), PLAT_MAXEFFECTS);
    EXPECT_EQ(setcount(), 9);

    // Starting it again creates its effect anew, at the cost of the set now first in the list.
    FF_start(sets[PLAT_MAXEFFECTS - 1], 0);
    EXPECT_NE(sets[PLAT_MAXEFFECTS - 1]->effects[0].effect, nullptr);
    EXPECT_EQ(FF_findset(0, FFKEY_JUMP)->effects[0].effect, nullptr);
}

TEST_F(ForceFeedback, ShutdownReleasesEverySet) {
    FF_setprofile(0, 4);
    FF_play(0, 0, 1, 4);
    // One set from the profile, as its instability set cannot play, and two from kind 4.
    ASSERT_EQ(setcount(), 3);
    shutdownhardware();
    EXPECT_EQ(inputdevices[0].effects.head->next, nullptr);
    EXPECT_EQ(ffproject, nullptr);
}

TEST_F(ForceFeedback, StartingInputAgainReleasesTheSetsOfTheOldDevices) {
    FF_play(0, 0, 1, 4);
    ASSERT_GT(setcount(), 0);
    // Called without INPUT_shutdown in between, so starting again has to clear the old lists
    // itself.
    ASSERT_EQ(INPUT_init(), 1);
    EXPECT_NE(inputdevices[0].device, nullptr);
    EXPECT_EQ(inputdevices[0].effects.head->next, nullptr);
}

}  // namespace
