// The replay recorder and decoder on small recordings made here: the accumulator, the ring and its
// drop, key and delta blocks, clamped deltas, mirroring, the bytes of the buffer, the clock walk,
// rebuilt frames, facings and the blend phases of held frames, and the interactive screen's controls.
#include "presentation/replay.h"

#include "engine/arena_fixture.h"

#include <array>
#include <cstring>
#include <vector>

namespace {

// One sixteenth is 1 << 16, so a whole unit is 1 << 20. The factor is multiplied in rather than
// shifting the argument, because tests pass negative values such as S16(-160).
constexpr int32_t S16(int32_t sixteenths) { return sixteenths * (1 << 16); }

// Tests edit `sample` in place, push it through the recorder and then check the raw buffer bytes
// or what the decoder makes of them. A recording is already started when a test body begins, so a
// test calls start() itself only for another recording or a mirrored one.
class Replay : public ArenaTest {
protected:
    ReplaySample sample{};

    // The base fixture is set up before the replay buffer and torn down after it, so REPLAY_free()
    // still runs inside the arena's lifetime.
    void SetUp() override {
        ArenaTest::SetUp();
        REPLAY_init();
        ASSERT_NE(REPLAY_buffer(), nullptr);
        std::memset(&sample, 0, sizeof sample);
        // Zero is a real mark, look-at and side, so a zeroed sample would point at body 0. The
        // "none" values have to be written in explicitly.
        for (auto& m : sample.marks) m = 255;
        for (auto& b : sample.bodies) b.lookat = REPLAY_NOMARK;
        sample.carrierside = REPLAY_NOSIDE;
        start(false);
    }
    void TearDown() override {
        REPLAY_free();
        ArenaTest::TearDown();
    }
    // Begins a fresh recording but leaves the sample's bodies and marks as the last test step set
    // them. The flag goes into both the start info and the sample, so that the header and the
    // frames agree on mirroring. The slot map is the identity, which makes body i land in slot i.
    void start(bool mirrored) {
        ReplayStartInfo info{};
        info.offence = 1;
        info.mirrored = mirrored;
        info.los = S16(160);
        info.firstdown = S16(320);
        for (int i = 0; i < REPLAY_PLAYERS; i++) info.slotmap[i] = int16_t(i);
        REPLAY_startwith(info);
        sample.mirrored = mirrored;
    }
    const uint8_t* buf() const { return REPLAY_buffer(); }
    uint32_t write() const { return replay_get16(buf(), REPLAYHDR_WRITE); }
    uint32_t startframe() const { return replay_get16(buf(), REPLAYHDR_START); }
    // The header word is read unsigned; the cast allows signed comparison with tick totals.
    int32_t base() const { return int32_t(replay_get32(buf(), REPLAYHDR_BASETICK)); }
    // One recorded frame per call of two ticks, body 0 at x (sixteenths).
    void frames(int n, int32_t step = 2) {
        for (int i = 0; i < n; i++) REPLAY_recordsample(sample, step);
    }
};

TEST_F(Replay, TheAccumulatorRecordsAtMostOneFrameAPerCallAndReplacesTheCarriedTicks) {
    struct Case {
        std::vector<int32_t> elapsed;
        uint32_t frames;
        uint32_t accumulator;
        int32_t firststep;
    };
    const Case cases[] = {
        {{1, 1, 1, 1}, 2, 0, 2},  // a call of one tick carries it into the next frame
        {{2, 2, 2, 2}, 4, 0, 2},
        {{3, 3, 3, 3}, 4, 1, 3},
        {{4, 4, 4, 4}, 4, 1, 4},  // two ticks left over are capped to one
        {{1, 0, 1}, 1, 0, 1},     // a call of none replaces the carried tick rather than adding to it
        {{20}, 1, 1, 15},         // a step longer than the field holds is kept at the largest
    };
    for (const Case& c : cases) {
        // A restart puts the write index and the accumulator back to zero, so each case's counts
        // stand alone.
        start(false);
        for (int32_t e : c.elapsed) REPLAY_recordsample(sample, e);
        EXPECT_EQ(write(), c.frames) << c.elapsed.size() << " calls of " << c.elapsed[0];
        EXPECT_EQ(REPLAY_accumulator(), c.accumulator) << c.elapsed[0];
        // The step and the accumulator are separate sums. For calls of 1, 0, 1 the accumulator
        // reaches the two ticks a frame needs, yet the stored step is 1, since the call of none
        // wiped the carried tick.
        EXPECT_EQ(replay_step(buf(), 0), c.firststep) << c.elapsed[0];
    }
}

// Every eighth frame is a key frame, with block frame / 8: 584 / 8 = 73. The others count the
// deltas before them, frame - frame / 8 - 1: frame 9 gives 9 - 1 - 1 = 7 and frame 591 gives 591 -
// 73 - 1 = 517.
TEST_F(Replay, FramesUseTheirKeyOrDeltaBlocks) {
    struct Case {
        uint32_t frame;
        bool key;
        uint32_t block;
    };
    for (const Case& c : {Case{0, true, 0}, Case{7, false, 6}, Case{8, true, 1}, Case{9, false, 7},
                          Case{591, false, 517}, Case{584, true, 73}}) {
        EXPECT_EQ(replay_iskey(c.frame), c.key) << c.frame;
        EXPECT_EQ(replay_blockof(c.frame), c.block) << c.frame;
    }
}

TEST_F(Replay, TheRingDropsToTheNextKeyFrameAndKeepsTheTimeOfEveryRecordedTick) {
    int32_t total = 0;
    int calls = 0;
    // Steps of 2 and 3 ticks alternate, so the dropped frames' time is not a multiple of a count.
    auto record = [&]() {
        const int32_t e = 2 + (calls++ % 2);
        REPLAY_recordsample(sample, e);
        total += e;
    };
    // One frame short of the ring's size, because a write index equal to the start would read as
    // an empty ring. The next record forces the first drop.
    for (int i = 0; i < int(REPLAY_FRAMES) - 1; i++) record();
    EXPECT_EQ(startframe(), 0u);
    EXPECT_EQ(base(), 0);
    record();   // the write index comes round to the start
    EXPECT_EQ(write(), 0u);
    EXPECT_EQ(startframe(), 8u);
    // The eight dropped frames held four steps of 2 and four of 3, so the base tick moves on by
    // 20. The start jumps by eight because deltas cannot be rebuilt without their key frame.
    EXPECT_EQ(base(), 4 * (2 + 3));
    while (startframe() != 584) record();
    const int32_t before = base();
    int32_t dropped = 0;
    // The last key group, 584 to 591, is summed while it is still the oldest kept. Dropping it
    // must wrap the start to 0 rather than move it to 592.
    for (uint32_t d = 584; d < 592; d++) dropped += replay_step(buf(), d);
    while (startframe() == 584) record();
    EXPECT_EQ(startframe(), 0u);
    EXPECT_EQ(base(), before + dropped);
    EXPECT_EQ(replay_endtick(buf()), total) << "base tick plus the kept steps is every recorded tick";
    EXPECT_TRUE(replay_valid(buf()));
}

// A delta is taken from the previous live position and held to 31. The jump from 0 to 40 stores
// 31, and the following step from 40 to 43 stores 3, giving 34 instead of 43. The missing 9 stays
// until frame 8, a key frame, stores 50 outright.
TEST_F(Replay, AClampedStepStaysLostUntilTheNextKeyFrame) {
    const int32_t path[] = {0, 40, 40, 43, 43, 43, 43, 43, 50};
    for (int32_t x : path) {
        sample.bodies[0].pos[0] = S16(x);
        frames(1);
    }
    ReplayDecoded d{};
    const int32_t expected[] = {0, 31, 31, 34, 34, 34, 34, 34, 50};
    for (uint32_t f = 0; f < 9; f++) {
        replay_rebuild(buf(), f, &d);
        EXPECT_EQ(d.bodies[0].x, expected[f]) << "frame " << f;
    }
}

TEST_F(Replay, AFrameIsRebuiltFromItsKeyFrameAndTheDeltasAfterIt) {
    // Fourteen frames reach past the second key frame, so frame 13 is built from frame 8 and the
    // deltas 9 to 13. The moves of 3, -5 and 1 per frame fit a delta, so no clamping blurs the
    // result.
    for (int f = 0; f < 14; f++) {
        sample.bodies[3].pos[0] = S16(3 * f);
        sample.bodies[3].pos[1] = S16(-5 * f);
        sample.bodies[3].pos[2] = S16(f);
        sample.bodies[3].frame = 0x30000u | uint32_t(100 + f);
        sample.bodies[3].idle = f % 2;
        sample.bodies[3].facing = uint16_t(f * 160);
        frames(1);
    }
    ReplayDecoded d{};
    replay_rebuild(buf(), 13, &d);
    EXPECT_EQ(d.bodies[3].x, 39);
    EXPECT_EQ(d.bodies[3].y, -65);
    EXPECT_EQ(d.bodies[3].height, 13);
    EXPECT_EQ(d.bodies[3].frame, 0x30000u | 113u);
    EXPECT_TRUE(d.bodies[3].idle);
    // Only the upper eight bits of the 12-bit facing are kept: 13 * 160 = 2080, and 2080 >> 4 =
    // 130.
    EXPECT_EQ(d.facings[3], uint8_t(13 * 160 >> 4));
}

TEST_F(Replay, HeightsBelowTheTurfOrAboveTheTopAreHeldInRange) {
    // Frame 0 is a key frame, 1 and 2 deltas: a body pressed into the turf must not come back from
    // the 8-bit field as 255 (high in the air), in either kind of frame.
    const struct {
        int32_t live[3];
        int32_t stored[3];
    } cases[] = {{{-1, -1, 2}, {0, 0, 2}}, {{3, -40, 1}, {3, 0, 1}}, {{250, 300, 254}, {250, 255, 254}}};
    // Unlike a clamped x step, a clamped height leaves no error behind: after 300 is held at 255,
    // the next frame reads exactly 254.
    for (const auto& c : cases) {
        start(false);
        for (int32_t h : c.live) {
            sample.bodies[4].pos[2] = S16(h);
            frames(1);
        }
        for (uint32_t f = 0; f < 3; f++) {
            ReplayDecoded d{};
            replay_rebuild(buf(), f, &d);
            EXPECT_EQ(d.bodies[4].height, c.stored[f]) << "live height " << c.live[f] << ", frame " << f;
        }
    }
}

TEST_F(Replay, AMirroredRecordingHoldsUnmirroredPositionsAndTurnedFacings) {
    start(true);
    sample.bodies[2].pos[0] = S16(80);
    sample.bodies[2].pos[1] = S16(-160);
    sample.bodies[2].pos[2] = S16(12);
    sample.bodies[2].facing = 100;
    sample.ballpos[0] = S16(7);
    sample.ballpos[1] = S16(-30);
    sample.ballpos[2] = S16(20);
    // Two frames are recorded so that the rebuild of frame 1 also checks mirroring through a delta
    // block.
    frames(2);
    EXPECT_EQ(int32_t(replay_get32(buf(), REPLAYHDR_LOS)), -S16(160));
    EXPECT_EQ(int32_t(replay_get32(buf(), REPLAYHDR_FIRSTDOWN)), -S16(320));
    EXPECT_EQ(REPLAY_getflags(), 0x100);
    ReplayDecoded d{};
    replay_rebuild(buf(), 1, &d);
    EXPECT_EQ(d.bodies[2].x, -80);
    EXPECT_EQ(d.bodies[2].y, 160);
    EXPECT_EQ(d.bodies[2].height, 12) << "heights are never negated";
    // Half a turn is 128 in the stored eight bits, so 100 becomes 6 + 128 = 134.
    EXPECT_EQ(d.facings[2], uint8_t((100 >> 4) + 128));
    uint32_t clock = 0;
    ReplayView v{};
    ASSERT_TRUE(replay_decode(buf(), &clock, &v));
    EXPECT_EQ(v.ballpos[0], -S16(7));
    EXPECT_EQ(v.ballpos[1], S16(30));
    EXPECT_EQ(v.ballpos[2], S16(20));
}

TEST_F(Replay, NoneIsStoredAs31AndSideBits3AndTheReservedBytesStayZero) {
    sample.marks[0] = 255;
    sample.marks[4] = 12;
    sample.marks[8] = 255;
    sample.bodies[5].lookat = REPLAY_LOOKBALL;
    frames(1);
    // Marks take five bits each. Mark 0 starts the first word, mark 4 the second, and mark 8 sits
    // at bit 20 of the second, just below the step field at bit 25.
    const uint32_t w0 = replay_get32(buf(), REPLAYOFF_FRAMES), w1 = replay_get32(buf(), REPLAYOFF_FRAMES + 4);
    EXPECT_EQ(w0 & 31, 31u);
    EXPECT_EQ(w1 & 31, 12u);
    EXPECT_EQ((w1 >> 20) & 31, 31u);
    EXPECT_EQ(buf()[REPLAYOFF_CARRIERS] & 3, 3);
    EXPECT_EQ(replay_get32(buf(), REPLAYOFF_FRAMES + 12) >> 22, 0x3FFu);
    sample.carrierside = 1;
    sample.carrierslot = 9;
    frames(1);
    // Each frame has one carrier byte, with the side in the low two bits and the slot above them:
    // 1 | 9 << 2 = 37.
    EXPECT_EQ(buf()[REPLAYOFF_CARRIERS + 1], uint8_t(1 | 9 << 2));
    ReplayDecoded d{};
    replay_rebuild(buf(), 0, &d);
    EXPECT_EQ(d.bodies[5].lookat, REPLAY_LOOKBALL);
    EXPECT_EQ(d.bodies[6].lookat, REPLAY_NOMARK);
    for (uint32_t i = 0; i < 6; i++) EXPECT_EQ(buf()[155800 + i], 0) << i;
}

TEST_F(Replay, TwoIdenticalRecordingsAreIdenticalBytesAndStopOnlyWhileRecording) {
    const ReplaySample initial = sample;
    auto recordplay = [&]() {
        // The lambda moves bodies in the shared sample, so the second run would start from other
        // positions without this reset.
        sample = initial;
        start(false);
        for (int f = 0; f < 40; f++) {
            sample.bodies[f % 26].pos[0] = S16(f);
            frames(1, 1 + f % 3);
        }
        // The two calls after this use up exactly the four ticks of run-out, and it takes one more
        // call to end the recording.
        REPLAY_stopafter(4);
        frames(2);
        EXPECT_FALSE(REPLAY_isavailable()) << "the run-out is not over yet";
        frames(1);
        EXPECT_TRUE(REPLAY_isavailable());
        // The whole buffer is copied, not just the written frames, so stale bytes left by the
        // earlier recording would also show up as a difference.
        return std::vector<uint8_t>(buf(), buf() + REPLAY_BUFSIZE);
    };
    const std::vector<uint8_t> first = recordplay();
    const uint32_t frameswritten = write();
    frames(5);
    EXPECT_EQ(write(), frameswritten) << "a stopped recording takes no frames";
    REPLAY_stopafter(100);
    REPLAY_stoprecord();
    EXPECT_TRUE(REPLAY_isavailable()) << "stopping outside recording leaves the flag";
    EXPECT_EQ(recordplay(), first);
    EXPECT_EQ(int32_t(replay_get32(buf(), REPLAYOFF_KIND)), 0);
}

// ---- decoding ----

TEST_F(Replay, TheClockWalkFindsThePairAndStopsAtTheEnds) {
    // The clock counts 256ths of a tick. These frames begin at ticks 0, 4 and 8, so tick 6 lies
    // halfway between frames 1 and 2, a fraction of 128 out of 256.
    frames(3, 4);
    struct Case {
        uint32_t clock;
        uint32_t earlier, later;
        int32_t fraction;
        uint32_t clockafter;
        bool moved;
    };
    const Case cases[] = {
        {6 * 256, 1, 2, 128, 6 * 256, false},
        {0, 0, 0, 0, 0, false},
        {2 * 256, 0, 1, 128, 2 * 256, false},
        {100 * 256, 2, 2, 0, 8 * 256, true},   // past the newest frame: shown alone from its start
    };
    for (const Case& c : cases) {
        uint32_t clock = c.clock;
        const ReplayPair p = replay_findpair(buf(), &clock);
        EXPECT_EQ(p.earlier, c.earlier) << c.clock;
        EXPECT_EQ(p.later, c.later) << c.clock;
        EXPECT_EQ(p.fraction, c.fraction) << c.clock;
        EXPECT_EQ(clock, c.clockafter) << c.clock;
        EXPECT_EQ(p.clockmoved, c.moved) << c.clock;
    }
    // Below the base tick the clock is raised to it.
    replay_put32(REPLAY_buffer(), REPLAYHDR_BASETICK, 10);
    uint32_t clock = 5 * 256;
    const ReplayPair p = replay_findpair(buf(), &clock);
    EXPECT_EQ(clock, 10u * 256);
    EXPECT_EQ(p.earlier, 0u);
    EXPECT_EQ(p.later, 0u);
}

// A full turn is 4096. From 4000 to 100 the short way is +196 across zero; half of that is 98, and
// 4098 wraps to 2. The reverse direction goes down by 98 from 100 and meets the same 2.
TEST_F(Replay, FacingsTurnTheShortWayRound) {
    struct Case {
        int32_t a, b, fraction, expected;
    };
    for (const Case& c : {Case{4000, 100, 128, 2}, Case{100, 4000, 128, 2}, Case{0, 1024, 128, 512},
                          Case{1000, 1000, 200, 1000}, Case{3000, 1000, 0, 3000}, Case{3000, 1000, 256, 1000}})
        EXPECT_EQ(replay_lerpfacing(c.a, c.b, c.fraction), c.expected) << c.a << " to " << c.b;
}

TEST_F(Replay, AHeldFrameBlendsEvenlyOverTheWholeHold) {
    // Body 0 holds value V (idle) for frames 0..3, then W (idle) at frame 4; frame 5 moves on.
    const uint32_t V = 0x10005, W = 0x10009;
    const uint32_t values[] = {V, V, V, V, W, 0x1000A};
    const bool idle[] = {true, true, true, true, true, false};
    for (int f = 0; f < 6; f++) {
        sample.bodies[0].frame = values[f];
        sample.bodies[0].idle = idle[f];
        // Body 1 has the same values but is not idle, which gives the case without a hold.
        sample.bodies[1].frame = values[f];
        sample.bodies[1].idle = false;
        frames(1, 4);
    }
    ReplayDecoded a{}, b{};
    ReplayPhases phases{};
    struct Case {
        uint32_t earlier;
        uint16_t phase1, phase2;
        uint32_t laterframe;
    };
    const Case cases[] = {
        {2, 2048, 3072, W},   // Hb 8, s 4, Ha 4: the hold blends toward the value after it
        {3, 3072, 4096, W},   // different values: Hb 12 over Hb + s = 16
    };
    for (const Case& c : cases) {
        const ReplayPair pair{c.earlier, c.earlier + 1, 0, false};
        // replay_phases() rewrites the frame values in both records as well as filling the phases,
        // so each case needs them rebuilt.
        replay_rebuild(buf(), pair.earlier, &a);
        replay_rebuild(buf(), pair.later, &b);
        replay_phases(buf(), pair, &a, &b, &phases);
        // Phases are parts of 4096 over the whole hold. For frame 2 that is 8 / 16 = 2048, and at
        // its later end 12 / 16 = 3072. The next pair begins at 3072 too, so the blend does not
        // jump between pairs.
        EXPECT_EQ(phases.phase[0][0], c.phase1) << c.earlier;
        EXPECT_EQ(phases.phase[0][1], c.phase2) << c.earlier;
        EXPECT_EQ(b.bodies[0].frame, c.laterframe) << c.earlier;
        // A later frame that is not held: the earlier record shows the later value at full weight.
        EXPECT_EQ(a.bodies[1].frame, b.bodies[1].frame) << c.earlier;
        EXPECT_EQ(phases.phase[1][1], 4096) << c.earlier;
    }
}

TEST_F(Replay, ZeroTickStepsGiveAWholePhaseInsteadOfADivisionByZero) {
    for (int f = 0; f < 4; f++) {
        sample.bodies[0].frame = 7;
        sample.bodies[0].idle = true;
        frames(1, 2);
    }
    // Steps of zero ticks, as a file may hold.
    for (uint32_t d = 0; d < 4; d++) {
        // The step is the four bits from bit 25 of the frame's second word; the marks beside it
        // must survive the patch.
        const uint32_t at = REPLAYOFF_FRAMES + REPLAY_FRAMESIZE * d + 4;
        replay_put32(REPLAY_buffer(), at, replay_get32(buf(), at) & ~(15u << 25));
    }
    ReplayDecoded a{}, b{};
    ReplayPhases phases{};
    const ReplayPair pair{1, 2, 0, false};
    replay_rebuild(buf(), 1, &a);
    replay_rebuild(buf(), 2, &b);
    replay_phases(buf(), pair, &a, &b, &phases);
    EXPECT_EQ(phases.phase[0][0], 4096);
    EXPECT_EQ(phases.phase[0][1], 4096);
}

TEST_F(Replay, ABufferWithUnusableIndicesIsNoReplay) {
    frames(10);
    EXPECT_TRUE(replay_valid(buf()));
    struct Case {
        uint16_t start, write;
    };
    // In order: a start past the 592 frames, a write index one past the last, a start that is not
    // a key frame, and a start equal to the write index, which means no frames.
    for (const Case& c : {Case{600, 3}, Case{0, 592}, Case{3, 9}, Case{8, 8}}) {
        replay_put16(REPLAY_buffer(), REPLAYHDR_START, c.start);
        replay_put16(REPLAY_buffer(), REPLAYHDR_WRITE, c.write);
        EXPECT_FALSE(replay_valid(buf())) << c.start << " " << c.write;
        EXPECT_FALSE(REPLAY_setavailable());
        uint32_t clock = 0;
        ReplayView v{};
        EXPECT_FALSE(replay_decode(buf(), &clock, &v));
    }
}

TEST_F(Replay, BadValuesInTheBufferAreReadAsNone) {
    sample.carrierside = 1;
    sample.carrierslot = 4;
    frames(2);
    // Marks 25, a carrier slot 14 and a look-at 27 cannot name anybody.
    uint8_t* b = REPLAY_buffer();
    replay_put32(b, REPLAYOFF_FRAMES, (replay_get32(b, REPLAYOFF_FRAMES) & ~31u) | 25u);
    b[REPLAYOFF_CARRIERS] = uint8_t(1 | 14 << 2);
    // Both frames get a bad slot but with different sides, 1 and 0, so a side that is valid by
    // itself must not get through.
    b[REPLAYOFF_CARRIERS + 1] = uint8_t(0 | 14 << 2);
    replay_put16(b, REPLAYOFF_KEYS + 6, 27);
    uint32_t clock = 0;
    ReplayView v{};
    ASSERT_TRUE(replay_decode(buf(), &clock, &v));
    EXPECT_EQ(v.marks[0], 255);
    EXPECT_EQ(v.carrierside, -1);
    EXPECT_EQ(v.earliercarrierside, -1);
    EXPECT_EQ(v.bodies[0].lookat, REPLAY_NOMARK);
}

// ---- the interactive screen's controls ----

TEST_F(Replay, ControlButtonsSetTheModeWordInOrder) {
    constexpr uint32_t FF = 0x20000000u, RW = 0x80000000u, PLAY = 0x40000000u, SLOW = 0x10000000u;
    struct Case {
        int32_t mode;
        uint32_t pressed, released;
        int32_t expected;
    };
    // Releasing a held button goes back to mode 1. With FF and PLAY pressed together, FF would
    // give 3, but PLAY is applied later and leaves 2.
    const Case cases[] = {
        {1, FF, 0, 3}, {3, 0, FF, 1}, {1, RW, 0, 4}, {4, 0, RW, 1}, {1, PLAY, 0, 2},
        {1, SLOW, 0, 5}, {2, SLOW, 0, 1}, {5, 0, SLOW, 1}, {1, FF | PLAY, 0, 2},  // later rules win
        {2, 0, 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(replay_controlmode(c.mode, c.pressed, c.released), c.expected) << c.mode << " " << c.pressed;
}

TEST_F(Replay, RewindStopsAtTheStartFrame) {
    frames(20, 4);
    // Patching the base tick stands in for filling the ring until frames are dropped, and gives
    // the rewind a start time other than zero.
    replay_put32(REPLAY_buffer(), REPLAYHDR_BASETICK, 16);
    uint32_t* clock = replay_clock();
    *clock = 20 * 256;
    replay_stepclock(4, 1);
    // Mode 4 takes 768 off the clock, three ticks, for a step of 1. A step of 6 at that rate would
    // pass the base tick from 17, so the clock is held at 16.
    EXPECT_EQ(*clock, 20u * 256 - 768);
    replay_stepclock(4, 6);
    EXPECT_EQ(*clock, 16u * 256) << "not before the start time";
    EXPECT_EQ(REPLAY_getpending(), 1);
}

}  // namespace
