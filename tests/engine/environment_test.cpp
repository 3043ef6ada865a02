/*
 * Drives the weather clock through ENV_set and ENV_tick and checks the live record in
 * envconditions against results worked out here. The fixture fixes the random seed, and its
 * helpers run one clock call and collect the draws that call logged. A test can then redo the
 * wind, temperature and precipitation arithmetic from the same draws and compare. ENV_set clears
 * the frame count, so tests write frames, and live values that must differ from the start values,
 * into envconditions after ENV_set and before the tick.
 */
#include "engine/environment.h"

#include "engine/fixmath.h"
#include "engine/frameclock.h"
#include "engine/random.h"

#include "arena_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One logged draw: the place that asked for it and the stream state it left. With the state kept,
// a test can apply whatever range the formula under test uses.
struct Draw {
    std::string where;
    uint32_t state;
    // The value RAND_range gave for a range of n.
    int32_t below(uint32_t n) const {
        // Scales the low 16 bits of the state to 0..n-1: a low half of 0x8000 with n = 20 gives
        // 32768 * 20 >> 16 = 10. A range of 0 gives 0. The 64-bit product cannot overflow for a
        // 32-bit n.
        return static_cast<int32_t>(((state & 0xFFFFu) * static_cast<uint64_t>(n)) >> 16);
    }
};

class EnvironmentTest : public ArenaTest {
protected:
    void SetUp() override {
        ArenaTest::SetUp();
        // The seed is fixed before RAND_init so that the streams start from it.
        // SameSeedSameWeather relies on a later RAND_init(4) starting the same sequence again.
        RAND_fixseed(true, 0x5EED1234u);
        RAND_init(4);
        frameticks = 2;
    }
    // The tick count and the fixed seed are global state that outlives the fixture object, so both
    // are put back before the base class tears down.
    void TearDown() override {
        frameticks = 0;
        RAND_shutdown();
        RAND_fixseed(false, 0);
        ArenaTest::TearDown();
    }

    // A calm, mild record: wind and temperature at their start values, no precipitation.
    static EnvConditions mild() {
        // Value-initialisation leaves the clock, fog, precipitation and wetness at 0. A start
        // speed of 300 gives wind bounds of 200..400 and a change of -10..+12 a second, so a few
        // seconds from here cannot reach a bound and add a third draw.
        EnvConditions env{};
        env.windspeed = 300;
        env.precipstep = 10;
        env.temperature = 60;
        env.targettemperature = 60;
        return env;
    }

    // Runs one clock call with the given ticks and returns the stream-0 draws it made, in order.
    static std::vector<Draw> tick(int32_t ticks) {
        // The count before the call is the log index of the first draw the call will make, so it
        // has to be read before ENV_tick. Entries from there up to the new count belong to this
        // call.
        uint32_t first = RAND_drawcount();
        frameticks = ticks;
        ENV_tick();
        std::vector<Draw> draws;
        for (uint32_t k = first; k < RAND_drawcount(); k++)
            draws.push_back({RAND_logentry(k).where, RAND_logentry(k).state});
        return draws;
    }

    // One call that ends a second, or a second and a minute, from the record as set.
    static std::vector<Draw> endsecond(EnvConditions env, bool minute) {
        // A clock at 60 seconds passes into the next minute on the coming second; at 10 only the
        // second ends.
        env.seconds = minute ? 60 : 10;
        ENV_set(&env);
        // ENV_set has just zeroed the frames, so this must follow it: 58 + 2 ticks makes 60 and
        // completes the second.
        envconditions.frames = 58;
        return tick(2);
    }

    static std::vector<std::string> places(const std::vector<Draw>& draws) {
        std::vector<std::string> out;
        for (const Draw& d : draws) out.push_back(d.where);
        return out;
    }

    // Returns the nth draw made at a place, counting from 0, or null when there are fewer. The
    // count goes down only on a name match, because the name is tested first. The pointer is into
    // the caller's vector and lasts no longer than that.
    static const Draw* find(const std::vector<Draw>& draws, const char* where, int nth = 0) {
        for (const Draw& d : draws)
            if (d.where == where && nth-- == 0) return &d;
        return nullptr;
    }
};

TEST_F(EnvironmentTest, SetCopiesTheRecordAndStartsTheFrames) {
    EnvConditions env = mild();
    // Byte i becomes i * 7 + 1 (1, 8, 15, ...), which does not repeat within 256 bytes, so a field
    // that is skipped or copied to the wrong place shows in the comparison.
    for (size_t i = 0; i < sizeof env; i++) reinterpret_cast<uint8_t*>(&env)[i] = static_cast<uint8_t>(i * 7 + 1);
    const EnvConditions original = env;
    ENV_set(&env);
    EXPECT_EQ(std::memcmp(&env, &original, sizeof env), 0);
    EXPECT_EQ(envconditions.frames, 0);
    EnvConditions expected = original;
    // The frame count is the one field expected to differ from the caller's record.
    expected.frames = 0;
    EXPECT_EQ(std::memcmp(&envconditions, &expected, sizeof expected), 0);

    // A null record leaves the live one alone.
    ENV_set(nullptr);
    EXPECT_EQ(std::memcmp(&envconditions, &expected, sizeof expected), 0);
}

TEST_F(EnvironmentTest, LightingPartAndItsSettersSitAtTheirBytes) {
    EnvConditions env = mild();
    env.wetness = 77;
    ENV_set(&env);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&envconditions);
    // The lighting part is handed out as a pointer into the live record, starting at byte 9, not
    // as a copy. The setters called next are therefore visible through both views.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(ENV_get()), bytes + 9);

    ENV_setlightscale(0x8000);
    ENV_setlightangle(0);
    ENV_setlightlevel(128);
    ENV_setambient(16, 32, 48);
    // Little-endian 0x8000, cosine 65535, sine 0, level, red, green, blue.
    const uint8_t lighting[16] = {0x00, 0x80, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 128, 16, 32, 48};
    EXPECT_EQ(std::memcmp(bytes + 9, lighting, 16), 0);

    struct Row {
        int32_t angle;
    };
    // 1024 is a quarter turn, as the sine of 65535 and cosine of 0 further down show, so 4096 +
    // 512 lies beyond a full turn and -1024 below zero. The setter has to agree with FIX_cos and
    // FIX_sin there too.
    const Row rows[] = {{3277}, {1024}, {2048}, {4096 + 512}, {-1024}};
    for (const Row& row : rows) {
        ENV_setlightangle(row.angle);
        EXPECT_EQ(int32_t{ENV_get()->lightcos}, FIX_cos(row.angle)) << row.angle;
        EXPECT_EQ(int32_t{ENV_get()->lightsin}, FIX_sin(row.angle)) << row.angle;
    }
    ENV_setlightangle(1024);
    EXPECT_EQ(int32_t{ENV_get()->lightsin}, 65535);
    EXPECT_EQ(int32_t{ENV_get()->lightcos}, 0);

    // The wetness was set before the light setters ran, so 77 also shows that they left the rest
    // of the record alone. The null call after it only has to return.
    uint8_t wetness = 0;
    ENV_getbyte(&wetness);
    EXPECT_EQ(wetness, 77);
    ENV_getbyte(nullptr);
}

TEST_F(EnvironmentTest, ClockCountsSecondsMinutesAndHours) {
    EnvConditions env = mild();
    ENV_set(&env);
    // A clock from 0 counts 0..60 and ends its first minute on the 61st second.
    for (int i = 0; i < 60 * 30; i++) tick(2);
    // The second hand reaches 60 and stays there for a whole second; it does not wrap to 0. The
    // next 30 calls of 2 ticks are the 61st second, which turns it to 1 and counts the minute.
    EXPECT_EQ(envconditions.seconds, 60);
    EXPECT_EQ(envconditions.minutes, 0);
    EXPECT_EQ(envconditions.frames, 0);
    for (int i = 0; i < 30; i++) tick(2);
    EXPECT_EQ(envconditions.seconds, 1);
    EXPECT_EQ(envconditions.minutes, 1);
    // Later minutes last 60 seconds: 1..60, then 1 again.
    for (int i = 0; i < 60 * 30; i++) tick(2);
    EXPECT_EQ(envconditions.seconds, 1);
    EXPECT_EQ(envconditions.minutes, 2);

    // Minutes roll over to the next hour only when they pass 60.
    struct Row {
        uint8_t minutes;
        uint8_t minutesafter;
        uint8_t hoursafter;
    };
    // Minutes run 1..60 in the same way: 59 becomes 60 within hour 5, while 60 becomes 1 and moves
    // the hour to 6.
    const Row rows[] = {{59, 60, 5}, {60, 1, 6}, {0, 1, 5}};
    for (const Row& row : rows) {
        env.hours = 5;
        env.minutes = row.minutes;
        env.seconds = 60;
        ENV_set(&env);
        envconditions.frames = 58;
        tick(2);
        EXPECT_EQ(envconditions.hours, row.hoursafter) << int(row.minutes);
        EXPECT_EQ(envconditions.minutes, row.minutesafter) << int(row.minutes);
        EXPECT_EQ(envconditions.seconds, 1) << int(row.minutes);
    }
}

TEST_F(EnvironmentTest, FramesCarryAcrossCallsAndLongFrames) {
    struct Row {
        uint8_t frames;
        int32_t ticks;
        uint8_t framesafter;
        uint8_t secondsafter;
        size_t draws;   // two wind draws a second while the wind stays in its bounds
    };
    // Whole seconds are taken out of frames + ticks and the rest is kept: 10 + 250 = 260 gives
    // four seconds, 20 frames over and eight wind draws. A negative tick count leaves the clock as
    // it was, so 40 with -5 stays 40.
    const Row rows[] = {
        {0, 2, 2, 10, 0},     {58, 2, 0, 11, 2},   {59, 2, 1, 11, 2},   {0, 59, 59, 10, 0},
        {0, 60, 0, 11, 2},    {30, 150, 0, 13, 6}, {10, 250, 20, 14, 8}, {40, -5, 40, 10, 0},
        {0, 0, 0, 10, 0},
    };
    for (const Row& row : rows) {
        EnvConditions env = mild();
        env.seconds = 10;
        ENV_set(&env);
        envconditions.frames = row.frames;
        std::vector<Draw> draws = tick(row.ticks);
        EXPECT_EQ(envconditions.frames, row.framesafter) << int(row.frames) << " + " << row.ticks;
        EXPECT_EQ(envconditions.seconds, row.secondsafter) << int(row.frames) << " + " << row.ticks;
        EXPECT_EQ(draws.size(), row.draws) << int(row.frames) << " + " << row.ticks;
    }
}

TEST_F(EnvironmentTest, DrawsComeInTheirOrderWithTheirPlaces) {
    struct Row {
        const char* name;
        uint16_t startspeed;
        uint16_t livespeed;
        bool minute;
        std::vector<std::string> order;
    };
    // All draws here share one stream, so an extra, missing or moved draw would change every later
    // result. The wind draws come first, with a third only when a bound is crossed, and the end of
    // a minute adds four precipitation and three temperature draws.
    const Row rows[] = {
        {"second in bounds", 300, 300, false, {"Envmgr (850)", "Envmgr (851)"}},
        {"second above", 300, 1000, false, {"Envmgr (850)", "Envmgr (851)", "Envmgr (863)"}},
        {"second below", 1000, 10, false, {"Envmgr (850)", "Envmgr (851)", "Envmgr (868)"}},
        {"minute in bounds",
         300,
         300,
         true,
         {"Envmgr (850)", "Envmgr (851)", "Envmgr (735)", "Envmgr (734)", "Envmgr (733)", "Envmgr (732)",
          "Envmgr (662)", "Envmgr (661)", "Envmgr (661)"}},
        {"minute above",
         300,
         1000,
         true,
         {"Envmgr (850)", "Envmgr (851)", "Envmgr (863)", "Envmgr (735)", "Envmgr (734)", "Envmgr (733)",
          "Envmgr (732)", "Envmgr (662)", "Envmgr (661)", "Envmgr (661)"}},
        {"minute below",
         1000,
         10,
         true,
         {"Envmgr (850)", "Envmgr (851)", "Envmgr (868)", "Envmgr (735)", "Envmgr (734)", "Envmgr (733)",
          "Envmgr (732)", "Envmgr (662)", "Envmgr (661)", "Envmgr (661)"}},
    };
    for (const Row& row : rows) {
        EnvConditions env = mild();
        env.windspeed = row.startspeed;
        env.seconds = row.minute ? 60 : 10;
        ENV_set(&env);
        // Only the live speed is replaced; the bounds still come from the speed given to ENV_set.
        // A start of 300 allows 200..400, so a live 1000 is above, and a start of 1000 allows
        // 667..1333, so a live 10 is below.
        envconditions.windspeed = row.livespeed;
        envconditions.frames = 58;
        EXPECT_EQ(places(tick(2)), row.order) << row.name;
    }
    // Only stream 0 is drawn from.
    EXPECT_EQ(RandStreams[1], 0xAAAAAAAAu);
    EXPECT_EQ(RandStreams[3], 0xAAAAAAAAu);
}

TEST_F(EnvironmentTest, FogFollowsTheTemperature) {
    struct Row {
        int8_t temperature;
        uint8_t fog;
        uint8_t seconds;
        uint8_t expected;   // after one second
    };
    // At 0 degrees and below the fog goes straight to 255, and above 80 straight to 0. Between
    // them it moves by the gap divided by the seconds left before 59, counted from the old second
    // plus one. For {40, 200, 57}, the target is 40 * 102 / 32 = 127 and two steps remain, so (127
    // - 200) / 2 = -36 gives 164.
    const Row rows[] = {
        {0, 0, 10, 255},     {-5, 0, 10, 255},   {-128, 0, 10, 255},  {81, 200, 10, 0},   {127, 255, 10, 0},
        // (80 - t) * 102 / 32 approached over the seconds left in the minute.
        {80, 255, 0, 251},   {1, 0, 0, 4},       {40, 0, 58, 127},    {1, 0, 58, 251},    {40, 127, 30, 127},
        {40, 200, 57, 164},  {79, 0, 58, 3},
        // On the 60th second the level holds; past it the minute is over and the level holds too.
        {40, 0, 59, 0},      {40, 0, 60, 0},     {40, 250, 60, 250},  {40, 0, 100, 0},
    };
    for (const Row& row : rows) {
        EnvConditions env = mild();
        env.temperature = row.temperature;
        env.targettemperature = row.temperature;
        env.foglevel = row.fog;
        env.seconds = row.seconds;
        ENV_set(&env);
        envconditions.frames = 58;
        tick(2);
        EXPECT_EQ(envconditions.foglevel, row.expected)
            << int(row.temperature) << " " << int(row.fog) << " " << int(row.seconds);
    }
}

TEST_F(EnvironmentTest, FogReachesItsTargetByTheEndOfTheMinuteAndStays) {
    const int8_t temperatures[] = {1, 20, 40, 79, 80};
    for (int8_t t : temperatures) {
        EnvConditions env = mild();
        env.temperature = t;
        env.targettemperature = t;
        // The start lies well away from the target, so the level has to rise for the cold rows (0
        // to 251 at 1 degree) and fall for the others (255 to 127 at 40 degrees).
        env.foglevel = t < 40 ? 0 : 255;
        ENV_set(&env);
        const int target = (80 - t) * 102 / 32;
        int previous = envconditions.foglevel;
        // Seconds 1..59 move the level monotonically onto the target, then it holds through 61.
        for (int second = 1; second <= 61; second++) {
            for (int i = 0; i < 30; i++) tick(2);
            int fog = envconditions.foglevel;
            // The distance may stay the same for a second, since the division drops fractions, but
            // it must not grow.
            EXPECT_LE(std::abs(fog - target), std::abs(previous - target)) << int(t) << " s" << second;
            if (second >= 59) {
                EXPECT_EQ(fog, target) << int(t) << " s" << second;
            }
            previous = fog;
        }
    }
}

TEST_F(EnvironmentTest, WindStepFromTheDraws) {
    struct Row {
        const char* name;
        uint16_t startspeed;
        uint16_t livespeed;
    };
    const Row rows[] = {
        {"in bounds", 300, 300},       {"calm start floored at 10", 0, 0},  {"small start", 30, 25},
        {"above the bound", 300, 1000}, {"below the bound", 1000, 10},      {"large start", 6000, 6000},
        {"top of the range", 65535, 65535}, {"top start, live low", 65535, 100}, {"live top, start low", 100, 65535},
    };
    for (const Row& row : rows) {
        EnvConditions env = mild();
        env.windspeed = row.startspeed;
        env.seconds = 10;
        ENV_set(&env);
        envconditions.windspeed = row.livespeed;
        envconditions.frames = 58;
        std::vector<Draw> draws = tick(2);

        const int32_t s0 = row.startspeed;
        // The wind may stray from its start by a third of it, but by at least 66, so that a calm
        // start still has some room to vary.
        const int32_t a = std::max(s0 / 3, 66);
        ASSERT_GE(draws.size(), 2u) << row.name;
        // A step adds (a / 16) * 2 and takes off two draws below a / 8. A start of 300 gives a =
        // 100, so 12 less two draws of 0..11, a change of -10..+12.
        int32_t speed = row.livespeed + (a / 16) * 2 - draws[0].below(a / 8) - draws[1].below(a / 8);
        speed = std::max(speed, 10);
        size_t next = 2;
        // A speed past a bound is put back just inside it by a further draw of 0..19: for a start
        // of 300 a live 1000 ends in 381..400. The bounds are at least 132 apart, so one
        // correction cannot set off the other.
        if (speed > s0 + a) speed = s0 + a - draws[next++].below(20);
        if (speed < s0 - a) speed = draws[next++].below(20) + s0 - a;
        speed = std::min(speed, 0xFFFF);
        // The count catches a correction draw made when no bound was crossed, which the speed
        // alone might not show.
        EXPECT_EQ(draws.size(), next) << row.name;
        EXPECT_EQ(int32_t{envconditions.windspeed}, speed) << row.name;
    }
}

TEST_F(EnvironmentTest, WindStaysWithinItsBoundsForMinutes) {
    const uint16_t starts[] = {0, 10, 66, 200, 663, 5000, 40000, 65535};
    for (uint16_t s0 : starts) {
        EnvConditions env = mild();
        env.windspeed = s0;
        ENV_set(&env);
        const int32_t a = std::max(s0 / 3, 66);
        // The floor of 10 and the 16-bit ceiling override the computed bounds: a start of 0 gives
        // 10..66, and a start of 65535 gives 43690..65535.
        const int32_t low = std::max(10, s0 - a);
        const int32_t high = std::min(s0 + a, 0xFFFF);
        for (int second = 0; second < 600; second++) {
            tick(60);
            ASSERT_GE(int32_t{envconditions.windspeed}, low) << s0 << " s" << second;
            ASSERT_LE(int32_t{envconditions.windspeed}, high) << s0 << " s" << second;
        }
    }
    // A calm start never gets below the floor: every second the walk is raised back to 10.
    EnvConditions env = mild();
    // From 0 the step is 8 less two draws of 0..7, which leaves -6..8. That is under the floor
    // whatever is drawn, so one second is enough to give exactly 10.
    env.windspeed = 0;
    ENV_set(&env);
    tick(60);
    EXPECT_EQ(int32_t{envconditions.windspeed}, 10);
}

TEST_F(EnvironmentTest, PrecipitationWithStepZeroRisesByTwoAMinute) {
    EnvConditions env = mild();
    env.precipstep = 0;
    env.precipitation = 100;
    env.wetness = 200;
    ENV_set(&env);
    // First minute ends after 61 s, then every 60 s.
    for (int minute = 1; minute <= 20; minute++) {
        uint32_t first = RAND_drawcount();
        for (int i = 0; i < (minute == 1 ? 61 : 60); i++) tick(60);
        EXPECT_EQ(envconditions.minutes, minute);
        // The minute's change is 2 - 2 * step plus four draws below the step. With step 0 the
        // draws are all 0 and only the constant 2 is left.
        EXPECT_EQ(envconditions.precipitation, 100 + 2 * minute);
        // The four precipitation draws are still made (and come out 0).
        int made = 0;
        for (uint32_t k = first; k < RAND_drawcount(); k++)
            if (std::string(RAND_logentry(k).where) == "Envmgr (732)") made++;
        // One of the four places stands for the set. The draw must happen even with a range of 0,
        // or the stream would run differently for records with step 0.
        EXPECT_EQ(made, 1);
    }
}

TEST_F(EnvironmentTest, PrecipitationAndWetnessAtTheEnds) {
    struct Row {
        uint8_t precipitation;
        uint8_t step;
        uint8_t wetness;
        uint8_t expectedprecipitation;   // for step 0 (delta +2); otherwise worked out from the draws
        uint8_t expectedwetness;
    };
    // Up to 128 the wetness is halved; above it the new value is precipitation + wetness / 2 -
    // 128. For {200, 0, 31} that is 202 + 15 - 128 = 89.
    const Row fixed[] = {
        {0, 0, 100, 2, 50},       // dry: the ground dries
        {126, 0, 100, 128, 50},   // 128 is still dry
        {127, 0, 100, 129, 51},   // 129 soaks: 1 + 100 / 2
        {200, 0, 31, 202, 89},    // 74 + 15
        {253, 0, 255, 255, 254},  // 127 + 127
        {254, 0, 255, 255, 254},  // 256 is held at 255
        {255, 0, 0, 255, 127},
    };
    for (const Row& row : fixed) {
        EnvConditions env = mild();
        env.precipitation = row.precipitation;
        env.precipstep = row.step;
        env.wetness = row.wetness;
        endsecond(env, true);
        EXPECT_EQ(envconditions.precipitation, row.expectedprecipitation) << int(row.precipitation);
        EXPECT_EQ(envconditions.wetness, row.expectedwetness) << int(row.precipitation);
    }

    // Wide steps from every region, checked against the draws the step made.
    const Row drawn[] = {{0, 255, 200, 0, 0},   {10, 200, 90, 0, 0},  {128, 40, 60, 0, 0},
                         {129, 1, 60, 0, 0},    {200, 255, 255, 0, 0}, {255, 255, 255, 0, 0},
                         {250, 30, 10, 0, 0},   {5, 30, 10, 0, 0}};
    int sawnegative = 0;
    for (const Row& row : drawn) {
        // The stream is not restarted between trials, so the eight trials of a row see different
        // draws.
        for (int trial = 0; trial < 8; trial++) {
            EnvConditions env = mild();
            env.precipitation = row.precipitation;
            env.precipstep = row.step;
            env.wetness = row.wetness;
            std::vector<Draw> draws = endsecond(env, true);
            const char* where[4] = {"Envmgr (735)", "Envmgr (734)", "Envmgr (733)", "Envmgr (732)"};
            // With step 40 the change runs from 2 - 80 = -78 to -78 + 4 * 39 = 78, so it is even
            // around zero.
            int32_t delta = 2 - 2 * row.step;
            for (const char* w : where) {
                const Draw* d = find(draws, w);
                ASSERT_NE(d, nullptr) << w;
                delta += d->below(row.step);
            }
            int32_t p = row.precipitation + delta;
            int32_t wet = row.wetness;
            // An overflow is held at 255 first and then soaks the ground by the rule for values
            // above 128. An underflow is held at 0 and dries it like any other low value.
            if (p >= 256) {
                p = 255;
            } else if (p < 0) {
                p = 0;
                wet /= 2;
                sawnegative++;
            } else if (p <= 128) {
                wet /= 2;
            }
            if (p > 128) wet = p + wet / 2 - 128;
            EXPECT_EQ(envconditions.precipitation, p) << int(row.precipitation) << " step " << int(row.step);
            EXPECT_EQ(envconditions.wetness, wet) << int(row.precipitation) << " step " << int(row.step);
        }
    }
    // Shows that the drawn rows really reached the case below zero; otherwise the checks for it
    // would pass without having run.
    EXPECT_GT(sawnegative, 0);
}

TEST_F(EnvironmentTest, TemperatureDriftsTowardsTheTargetWithoutPassingIt) {
    struct Row {
        int8_t start;
        int8_t current;
        int8_t target;
    };
    const Row rows[] = {
        {60, 60, 70},  {60, 70, 70},  {60, 69, 70},  {80, 80, 70},  {80, 71, 70},  {70, 70, 70},
        {0, 0, 0},     {0, 0, 10},    {127, 127, 127}, {0, 126, 127}, {10, 1, 0},  {-6, -6, -8},
        {-6, -6, 20},  {120, 127, 127}, {60, 127, 20},
    };
    for (const Row& row : rows) {
        for (int trial = 0; trial < 6; trial++) {
            EnvConditions env = mild();
            env.temperature = row.start;
            env.targettemperature = row.target;
            ENV_set(&env);
            // The live temperature is set apart from the start because the direction depends on
            // start against target, not on the current value. In {60, 70, 70} the drift is still
            // upwards although the target is already reached.
            envconditions.temperature = row.current;
            envconditions.seconds = 60;
            envconditions.frames = 58;
            std::vector<Draw> draws = tick(2);
            const Draw* d0 = find(draws, "Envmgr (662)");
            const Draw* d1 = find(draws, "Envmgr (661)", 0);
            const Draw* d2 = find(draws, "Envmgr (661)", 1);
            ASSERT_TRUE(d0 && d1 && d2);
            // Three draws of 0 or 1 less 1 give -1..2, so the drift mostly goes towards the target
            // but can slip back a degree. The sign is turned round when the start is at or above
            // the target.
            int32_t d = d0->below(2) + d1->below(2) + d2->below(2) - 1;
            if (row.start >= row.target) d = -d;
            // The 0..127 range is applied before the stop at the target. From {60, 69, 70} a drift
            // of 2 gives 71, which is held at 70; from {80, 71, 70} the turned drift of -2 gives
            // 69, also held at 70.
            int32_t t = std::clamp(row.current + d, 0, 127);
            if ((row.start < row.target && t > row.target) || (row.start >= row.target && t < row.target))
                t = row.target;
            EXPECT_EQ(envconditions.temperature, t)
                << int(row.start) << " " << int(row.current) << " " << int(row.target);
            EXPECT_GE(envconditions.temperature, 0);
        }
    }
    // A frosty start is read as below zero, not as a hot byte.
    EnvConditions env = mild();
    env.temperature = -6;
    env.targettemperature = -8;
    endsecond(env, true);
    // From -6 a drift of -2..1 stays below zero, so the lower limit of 0 decides the result and
    // the target of -8 is not reached.
    EXPECT_EQ(envconditions.temperature, 0);
}

TEST_F(EnvironmentTest, TemperatureSettlesOnTheTargetOverAMatch) {
    struct Row {
        int8_t start;
        int8_t target;
    };
    const Row rows[] = {{40, 50}, {70, 62}, {0, 5}, {125, 127}};
    for (const Row& row : rows) {
        EnvConditions env = mild();
        env.temperature = row.start;
        env.targettemperature = row.target;
        ENV_set(&env);
        int t = row.start;
        // The drift averages half a degree a minute (1.5 from the draws, less 1), so 90 minutes
        // leave ample time for the widest gap here, 10 degrees.
        for (int minute = 0; minute < 90; minute++) {
            for (int i = 0; i < 60; i++) tick(60);
            t = envconditions.temperature;
            // Never beyond the target (a minute's draw may leave it a degree short).
            if (row.start < row.target) {
                EXPECT_LE(t, row.target);
            } else {
                EXPECT_GE(t, row.target);
            }
        }
        EXPECT_LE(std::abs(t - row.target), 1) << int(row.start) << " -> " << int(row.target);
    }
}

TEST_F(EnvironmentTest, SameSeedSameWeather) {
    EnvConditions env = mild();
    env.windspeed = 500;
    env.precipitation = 120;
    env.precipstep = 10;
    env.temperature = 50;
    env.targettemperature = 40;
    EnvConditions after[2];
    for (EnvConditions& out : after) {
        // Both runs must begin at the same point of the stream, so it is restarted before the
        // record is set again.
        RAND_init(4);
        ENV_set(&env);
        for (int i = 0; i < 30 * 60 * 15; i++) tick(2);
        out = envconditions;
    }
    EXPECT_EQ(std::memcmp(&after[0], &after[1], sizeof(EnvConditions)), 0);
    // 15 * 60 = 900 seconds end only 14 minutes, because the first minute lasts 61 seconds: the
    // 14th ends at 61 + 13 * 60 = 841 and the next would end at 901.
    EXPECT_EQ(after[0].minutes, 14);
}

}  // namespace
