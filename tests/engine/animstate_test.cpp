#include "engine/animstate.h"
#include "engine/skeleton.h"

#include "engine/archive_fixture.h"
#include "engine/debug.h"
#include "engine/devices.h"
#include "engine/files.h"
#include "engine/frameclock.h"
#include "engine/launch.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "mkdata/animwriter.h"
#include "messages.h"
#include "mkdata/archivewriter.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr uint16_t cmd(uint8_t op, uint8_t operand = 0) { return ANIMST_command(op, operand); }

ObjTypeTable typetable() {
    ObjTypeTable table{};
    table.objectpoolsize = 8;
    table.listpoolsize = 2;
    table.rows[7] = {4, 443, nullptr, nullptr, nullptr, nullptr};
    return table;
}
const ObjTypeTable types = typetable();

// A file of one event table with one script per event (event i answered by script i).
MkAnimFile onefile(uint16_t table, std::vector<MkAnimScript> scripts, uint16_t poses = 64) {
    MkAnimFile file{table, 7, poses, {}, std::move(scripts)};
    for (uint16_t i = 0; i < file.scripts.size(); ++i) file.transitions.push_back({i, {}, {{i, 0x100u + i}}});
    return file;
}

std::vector<uint16_t> frames(uint16_t first, uint16_t count) {
    std::vector<uint16_t> out;
    for (uint16_t i = 0; i < count; ++i) out.push_back(static_cast<uint16_t>(first + i));
    return out;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

int32_t firstchoice(const AnimCandidates*, void*) { return 0; }
int32_t nochoice(const AnimCandidates*, void*) { return -1; }
AnimHandler playerroutines[63];
const AnimHandlerTable handlertables[2] = {{63, playerroutines}, {0, nullptr}};

// The slots over a small object system; files are made with the builder's writer and adopted.
class AnimStates : public ::testing::Test {
protected:
    void SetUp() override {
        static const MemStartup startup = {0, 4u << 20, 2048, 8};
        MEM_init(&startup);
        RAND_fixseed(true, 1234);
        RAND_init(4);
        list = OBJ_init(&types);
        for (AnimHandler& routine : playerroutines) routine = firstchoice;
        ASSERT_TRUE(ANIMST_initslots(4, 0, nullptr, handlertables));
        const uint16_t lengths[2] = {63, 14};
        ANIMST_settables(2, lengths);
        ANIMST_setrandomhold(1);
        object = OBJ_create(list, 7, nullptr);
        ASSERT_NE(object, nullptr);
        const uint32_t one = ANIMST_SCALEONE;
        std::memcpy(static_cast<uint8_t*>(object->data) + PLAYERMODEL_SCALEOFFSET, &one, 4);
        TEST_clearmessages();
        TEST_collectmessages();
    }
    void TearDown() override {
        DBG_setsink(nullptr);
        ANIMST_freeslots();
        OBJ_shutdown();
        RAND_shutdown();
        RAND_fixseed(false, 0);
        MEM_shutdown();
    }
    uint32_t install(const MkAnimFile& file, uint16_t id = 1) {
        std::vector<uint8_t> bytes = MKANIM_build(file);
        auto* buffer = static_cast<uint8_t*>(MEM_alloc(0, static_cast<uint32_t>(bytes.size())));
        std::memcpy(buffer, bytes.data(), bytes.size());
        return ANIMST_adopt(id, buffer, static_cast<uint32_t>(bytes.size()));
    }
    AnimState* state() { return ANIMST_of(object); }
    uint16_t frame() { return static_cast<uint16_t>(ANIMST_frame(state())); }
    // Applies script n of the slot as event n.
    void play(uint32_t slot, uint16_t n) {
        ANIMST_reset(object);
        ASSERT_EQ(ANIMST_apply(object, slot, n, n), 1);
    }
    std::vector<uint16_t> shown(uint32_t steps, uint32_t time) {
        std::vector<uint16_t> out{frame()};
        for (uint32_t i = 0; i < steps; ++i) {
            ANIMST_advance(object, time);
            out.push_back(frame());
        }
        return out;
    }

    ObjList* list = nullptr;
    ObjRecord* object = nullptr;
};

TEST_F(AnimStates, FrameLength64ShowsEachPoseForFourTicks) {
    uint32_t slot = install(onefile(0, {{64, 0, frames(10, 4) + std::vector<uint16_t>{cmd(ANIMOP_LOOP)}}}));
    ASSERT_EQ(slot, 0u);
    play(slot, 0);
    EXPECT_EQ(ANIMST_frame(state()), 10u);  // slot 0, first pose
    EXPECT_EQ(ANIMST_advanceall(list, 4), 1u);
    EXPECT_EQ(frame(), 11);
    ANIMST_advanceall(list, 3);
    EXPECT_EQ(frame(), 11);
    ANIMST_advanceall(list, 1);
    EXPECT_EQ(frame(), 12);
    EXPECT_EQ(ANIMST_blendframe(state()), 11u);
    ANIMST_advanceall(list, 2);
    EXPECT_EQ(ANIMST_frameweight(state()), 2048);  // half-way into pose 12
    ANIMST_advanceall(list, 2);
    ANIMST_advanceall(list, 4);
    EXPECT_EQ(frame(), 10);  // looped
    EXPECT_EQ(state()->primary.phase, 64);
}

TEST_F(AnimStates, SameGroupSwitchContinuesAtTheSamePointOfTheCycle) {
    MkAnimFile file = onefile(0, {{64, 1, frames(0, 16) + std::vector<uint16_t>{cmd(ANIMOP_LOOP)}},
                                  {64, 1, frames(100, 32) + std::vector<uint16_t>{cmd(ANIMOP_LOOP)}},
                                  {64, 2, frames(200, 32) + std::vector<uint16_t>{cmd(ANIMOP_LOOP)}}},
                          300);
    uint32_t slot = install(file);
    struct Row {
        uint16_t script;
        int low, high;  // frame of the new script after the switch
    } rows[] = {{1, 114, 118}, {2, 200, 200}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        play(slot, 0);
        ANIMST_advanceall(list, 32);  // 8 poses: half of the 16-pose cycle
        ASSERT_EQ(frame(), 8);
        ASSERT_EQ(ANIMST_apply(object, slot, row.script, row.script), 1);
        ANIMST_advance(object, 0);
        EXPECT_GE(frame(), row.low);
        EXPECT_LE(frame(), row.high);
    }
    // The same script again restarts nothing.
    play(slot, 1);
    ANIMST_advanceall(list, 12);
    const uint16_t before = frame();
    const int16_t left = state()->primary.timeleft;
    ASSERT_EQ(ANIMST_apply(object, slot, 1, 1), 1);
    EXPECT_EQ(frame(), before);
    EXPECT_EQ(state()->primary.timeleft, left);
}

TEST_F(AnimStates, CountedLoopRunsItsBodyCountPlusOneTimes) {
    struct Row {
        uint8_t count;
        std::vector<uint16_t> expected;
    } rows[] = {
        {2, {0, 1, 0, 1, 0, 1, 2, 3, 0, 1, 0, 1}},  // the loop counts again when the script comes round
        {0, {0, 1, 0, 1, 2, 3, 0, 1, 0, 1, 2, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.count);
        std::vector<uint16_t> words = {cmd(ANIMOP_LOOPSTART, 1), 0, 1, cmd(ANIMOP_COUNTLOOP, 0x10 | row.count), 2, 3,
                                       cmd(ANIMOP_LOOP)};
        uint32_t slot = install(onefile(0, {{16, 0, words}}));
        play(slot, 0);
        EXPECT_EQ(shown(11, 16), row.expected);
        ANIMST_unload(1);
        EXPECT_EQ(ANIMST_slotstate(slot), ANIMSLOT_FREE);
    }
    // Without a loop start nothing re-arms the count: after the first round the loop is passed by.
    uint32_t slot = install(onefile(0, {{16, 0, {0, cmd(ANIMOP_COUNTLOOP, 0x02), 1, cmd(ANIMOP_LOOP)}}}));
    play(slot, 0);
    EXPECT_EQ(shown(7, 16), (std::vector<uint16_t>{0, 0, 0, 1, 0, 1, 0, 1}));
}

TEST_F(AnimStates, EndHoldsTheLastPoseClearsBit17AndTheNextEventStartsAgain) {
    uint32_t slot = install(onefile(0, {{32, 0, {5, 6, 7, cmd(ANIMOP_UNLOCK), cmd(ANIMOP_END)}},
                                        {32, 0, {20, 21, cmd(ANIMOP_LOOP)}}}));
    play(slot, 0);
    object->flags |= OBJF_ACTIONLOCK;
    EXPECT_TRUE(object->flags & OBJF_ACTIONPENDING);
    EXPECT_EQ(shown(4, 32), (std::vector<uint16_t>{5, 6, 7, 7, 7}));
    EXPECT_FALSE(object->flags & OBJF_ACTIONPENDING);
    EXPECT_FALSE(object->flags & OBJF_ACTIONLOCK);
    EXPECT_FALSE(ANIMST_advance(object, 32));
    EXPECT_EQ(ANIMST_blendframe(state()), 7u);
    EXPECT_EQ(ANIMST_frameweight(state()), ANIMST_FULLWEIGHT);
    EXPECT_EQ(ANIMST_advanceall(list, 2), 0u);

    EXPECT_EQ(ANIMST_step(object, 1, nullptr), 1);
    EXPECT_EQ(frame(), 20);
    EXPECT_TRUE(object->flags & OBJF_ACTIONPENDING);
    EXPECT_EQ(state()->event, 1);
}

TEST_F(AnimStates, CommandsSetFlagsTurnHoldAndMoveTheBody) {
    std::vector<uint16_t> words = {cmd(ANIMOP_FLAG, 0), cmd(ANIMOP_FLAG, 10), cmd(ANIMOP_DOWN), cmd(ANIMOP_FLAG11, 1),
                                   cmd(ANIMOP_TURN, 64), 0, 1, cmd(ANIMOP_HOLD), 2, cmd(ANIMOP_FLAG11, 0),
                                   cmd(ANIMOP_ROOTMOTION, 0), static_cast<uint16_t>(16 << 8), 3, cmd(ANIMOP_END)};
    uint32_t slot = install(onefile(0, {{64, 0, words}}));
    play(slot, 0);
    state()->heading = 0;
    EXPECT_EQ(object->flags & (OBJF_ANIMFLAG(0) | 0x10000000u | 0x20000000u), OBJF_ANIMFLAG(0) | 0x10000000u | 0x20000000u);
    EXPECT_EQ(frame(), ANIMST_NOFRAME);  // the turn took one frame length: the first pose waits for it
    ANIMST_advance(object, 64);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(ANIMST_heading(state()), 1024);
    EXPECT_FALSE(ANIMST_isidle(state()));
    ANIMST_advance(object, 64);
    EXPECT_EQ(frame(), 1);
    EXPECT_TRUE(ANIMST_isidle(state()));
    // The hold: pose 2 lasts two frame lengths and its weight rises over both.
    ANIMST_advance(object, 64);
    EXPECT_EQ(frame(), 2);
    EXPECT_EQ(state()->primary.hold, 2);
    ANIMST_advance(object, 64);
    EXPECT_EQ(frame(), 2);
    EXPECT_EQ(ANIMST_frameweight(state()), 2048);
    // Root motion 16 units forward while facing +x, spread by the weight of pose 3, finished at the
    // end. The doubled hold multiplier stays: the weight starts half-way, so half the pose moves 3/4.
    const int32_t x = object->pos[0], y = object->pos[1];
    state()->heading = 1024;
    ANIMST_advance(object, 64);
    EXPECT_EQ(frame(), 3);
    EXPECT_FALSE(object->flags & 0x20000000u);
    EXPECT_TRUE(ANIMST_getflags(state()) & ANIMSTF_ROOTMOTION);
    ANIMST_advance(object, 32);
    EXPECT_EQ(object->pos[0] - x, 12 * 4096);
    ANIMST_advance(object, 64);
    EXPECT_EQ(object->pos[0] - x, 16 * 4096);
    EXPECT_EQ(object->pos[1], y);
    EXPECT_FALSE(ANIMST_getflags(state()) & ANIMSTF_ROOTMOTION);
}

// A hold makes the next pose last one more frame length and doubles the track's multiplier, which
// then stays through the plain poses after it (their weight rises over the longer span) until a script
// is applied again, whatever the script.
TEST_F(AnimStates, HoldMultiplierDoublesPerHoldAndLastsUntilAScriptIsApplied) {
    const std::vector<uint16_t> words = {10, cmd(ANIMOP_HOLD), 11, 12, cmd(ANIMOP_HOLD), cmd(ANIMOP_HOLD), 13, 14,
                                         cmd(ANIMOP_END)};
    uint32_t slot = install(onefile(0, {{64, 0, words}, {64, 1, words}}));
    play(slot, 0);
    struct Row {
        uint32_t time;
        uint16_t frame, hold, weight;
    } rows[] = {
        {0, 10, 1, 0},
        {32, 10, 1, 2048},
        {32, 11, 2, 0},      // two frame lengths
        {64, 11, 2, 2048},
        {64, 12, 2, 2048},   // one frame length, weighed over two
        {32, 12, 2, 3072},
        {32, 13, 8, 2560},   // two holds: three frame lengths
        {192, 14, 8, 3584},
        {64, 14, 8, 4096},   // ended
    };
    for (const Row& row : rows) {
        ANIMST_advance(object, row.time);
        SCOPED_TRACE(row.frame);
        EXPECT_EQ(frame(), row.frame);
        EXPECT_EQ(state()->primary.hold, row.hold);
        EXPECT_EQ(ANIMST_frameweight(state()), row.weight);
    }
    // The same script again starts anew with the multiplier at 1.
    ASSERT_EQ(ANIMST_apply(object, slot, 0, 0), 1);
    EXPECT_EQ(frame(), 10);
    EXPECT_EQ(state()->primary.hold, 1);
    EXPECT_EQ(ANIMST_frameweight(state()), 0);
    // In a group, applying the script that runs restarts nothing but still sets the multiplier to 1.
    play(slot, 1);
    ANIMST_advance(object, 64);
    ASSERT_EQ(frame(), 11);
    ASSERT_EQ(state()->primary.hold, 2);
    const int16_t left = state()->primary.timeleft;
    ASSERT_EQ(ANIMST_apply(object, slot, 1, 1), 1);
    EXPECT_EQ(frame(), 11);
    EXPECT_EQ(state()->primary.timeleft, left);
    EXPECT_EQ(state()->primary.hold, 1);
}

// A looping hold doubles the multiplier once per lap; it stops at 0x8000, where the weight still
// rises from a span that is not 0.
TEST_F(AnimStates, LoopedHoldStopsDoublingAt0x8000) {
    uint32_t slot = install(onefile(0, {{16, 0, {cmd(ANIMOP_HOLD), 5, cmd(ANIMOP_LOOP)}}}));
    play(slot, 0);
    for (int lap = 1; lap < 20; ++lap) {
        EXPECT_EQ(state()->primary.hold, std::min(1 << lap, 0x8000)) << lap;
        ANIMST_advance(object, 32);
    }
    ANIMST_advance(object, 16);
    EXPECT_EQ(frame(), 5);
    EXPECT_EQ(ANIMST_frameweight(state()), 4096 - 16 * 4096 / (0x8000 * 16));
}

TEST_F(AnimStates, SetTableRaisesTheHighestIndexUntilTheSlotsAreMadeAgain) {
    EXPECT_EQ(ANIMST_highesttable(), 0);
    struct Row {
        uint16_t index, highest;
    } rows[] = {{1, 1}, {0, 1}, {5, 5}, {3, 5}};
    for (const Row& row : rows) {
        ANIMST_settable(object, row.index);
        EXPECT_EQ(state()->table, row.index);
        EXPECT_EQ(ANIMST_highesttable(), row.highest) << row.index;
    }
    ASSERT_TRUE(ANIMST_initslots(4, 0, nullptr, handlertables));
    EXPECT_EQ(ANIMST_highesttable(), 0);
}

// The target is the world offset in whole units of 4096, to the nearest unit.
TEST_F(AnimStates, RootMotionTargetIsTheWorldOffsetInWholeUnits) {
    struct Row {
        uint32_t modelscale;
        uint16_t paramscale;  // 0: the model scale is used
        int8_t x, y;
        int16_t targetx, targety;
    } rows[] = {
        {256, 0, 16, -8, 16, -8},
        {252, 0, 16, -16, 16, -16},  // 15.75 units
        {512, 0, -3, 16, -6, 32},
        {256, 128, 16, 5, 8, 2},     // the parameter scale in place of the model scale
        {512, 255, -3, 16, -3, 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.x));
        std::vector<uint16_t> words = {cmd(ANIMOP_ROOTMOTION, static_cast<uint8_t>(row.x)),
                                       static_cast<uint16_t>(static_cast<uint8_t>(row.y) << 8), 0, cmd(ANIMOP_END)};
        if (row.paramscale) words.insert(words.begin(), cmd(ANIMOP_SCALEDMOTION));
        uint32_t slot = install(onefile(0, {{64, 0, words}}));
        std::memcpy(static_cast<uint8_t*>(object->data) + PLAYERMODEL_SCALEOFFSET, &row.modelscale, 4);
        const AnimParams params{0, 0, row.paramscale};
        ANIMST_setparams(0, &params);
        play(slot, 0);
        EXPECT_EQ(state()->target[0], row.targetx);
        EXPECT_EQ(state()->target[1], row.targety);
        uint32_t scale;
        std::memcpy(&scale, static_cast<uint8_t*>(object->data) + PLAYERMODEL_SCALEOFFSET, 4);
        EXPECT_EQ(scale, row.modelscale);  // put back after the command
        ANIMST_unload(1);
    }
}

// A frame of any track carries out a pending turn and keeps the turned flag up to date.
TEST_F(AnimStates, BlendTrackFramesTurnTheHeading) {
    MkAnimFile file = onefile(0, {{64, 0, {0, 1, 2, 3, cmd(ANIMOP_LOOP)}},
                                  {128, 0, {100, 101, cmd(ANIMOP_LOOP)}},
                                  {32, 0, {50, 51, 52, cmd(ANIMOP_END)}}},
                              200);
    file.transitions[0].blends = {{1, ANIMBLEND_OVERLAY, 4, 255, 2}};
    uint32_t slot = install(file);
    play(slot, 0);
    ASSERT_EQ(ANIMST_apply(object, slot, 1, 1), 1);
    ASSERT_EQ(static_cast<uint16_t>(ANIMST_blendvalue(state())), 50);
    state()->turnrate = 256;
    ANIMST_setflags(state(), ANIMSTF_TURNPENDING);
    ANIMST_advance(object, 32);  // only the overlay shows a new pose
    EXPECT_EQ(frame(), 100);
    EXPECT_EQ(static_cast<uint16_t>(ANIMST_blendvalue(state())), 51);
    EXPECT_EQ(ANIMST_heading(state()), 256);
    EXPECT_FALSE(ANIMST_isidle(state()));
    ANIMST_advance(object, 32);
    EXPECT_EQ(ANIMST_heading(state()), 256);
    EXPECT_TRUE(ANIMST_isidle(state()));
}

TEST_F(AnimStates, RandomHoldFollowsTheSwitch) {
    uint32_t slot = install(onefile(0, {{32, 0, {cmd(ANIMOP_RANDOMHOLD, 1), 0, 1, cmd(ANIMOP_LOOP)}},
                                        {32, 0, {cmd(ANIMOP_RANDOMHOLD, 5), 0, 1, cmd(ANIMOP_LOOP)}}}));
    ANIMST_setrandomhold(0);
    play(slot, 0);
    EXPECT_EQ(state()->primary.timeleft, 32);  // operand 1 adds nothing with the switch off
    play(slot, 1);
    EXPECT_EQ(state()->primary.timeleft, 32 + 4 * 16);
    ANIMST_setrandomhold(1);
    const uint32_t draws = RAND_drawcount();
    ASSERT_EQ(ANIMST_apply(object, slot, 1, 1), 1);
    EXPECT_EQ(RAND_drawcount(), draws + 1);  // one tracked draw of stream 0
    EXPECT_STREQ(RAND_logentry(draws).where, "Animst (3285)");
    EXPECT_EQ((state()->primary.timeleft - 32) % 16, 0);
    EXPECT_LT(state()->primary.timeleft, 32 + 5 * 16);
}

// Blend kinds: 1 fades the old animation out, 2 plays a lead-in before the new script, 3 plays beside it.
TEST_F(AnimStates, BlendKinds) {
    struct Row {
        uint8_t kind;
        std::vector<uint16_t> primary;  // ANIMST_frame after each step of one frame length
        std::vector<uint16_t> blend;    // ANIMST_blendvalue's pose
    } rows[] = {
        {ANIMBLEND_CROSSFADE, {100, 101, 102, 103}, {0, 1, 2, 3}},
        {ANIMBLEND_LEADIN, {50, 51, 100, 101}, {50, 51, 51, 51}},
        {ANIMBLEND_OVERLAY, {100, 101, 102, 103}, {50, 51, 51, 51}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.kind));
        MkAnimFile file = onefile(0, {{32, 0, {0, 1, 2, 3, cmd(ANIMOP_LOOP)}},
                                      {32, 0, {100, 101, 102, 103, 104, cmd(ANIMOP_LOOP)}},
                                      {32, 0, {50, 51, cmd(ANIMOP_END)}}},
                                  200);
        file.transitions[0].blends = {{9, ANIMBLEND_CROSSFADE, 9, 9, 0}, {1, row.kind, 3, 128, 2}};
        uint32_t slot = install(file);
        play(slot, 0);
        ANIMST_advance(object, 0);
        ASSERT_EQ(ANIMST_apply(object, slot, 1, 1), 1);
        EXPECT_EQ(ANIMST_slotuse(slot), 2);  // the previous frame and the blend
        EXPECT_EQ(ANIMST_blendweight(state()), 128u * 4096 / 256);
        std::vector<uint16_t> primary, blend;
        for (int i = 0; i < 4; ++i) {
            primary.push_back(frame());
            blend.push_back(static_cast<uint16_t>(ANIMST_blendvalue(state())));
            ANIMST_advance(object, 32);
        }
        EXPECT_EQ(primary, row.primary);
        EXPECT_EQ(blend, row.blend);
        EXPECT_EQ(state()->blenddesc, 0u);  // ended
        EXPECT_EQ(ANIMST_blendweight(state()), 0u);
        EXPECT_EQ(ANIMST_slotuse(slot), 1);
        ANIMST_unload(1);
    }
}

TEST_F(AnimStates, CrossfadeWeightFallsOverItsDuration) {
    MkAnimFile file = onefile(0, {{64, 0, {0, 1, cmd(ANIMOP_LOOP)}}, {64, 0, {10, 11, cmd(ANIMOP_LOOP)}}});
    file.transitions[0].blends = {{1, ANIMBLEND_CROSSFADE, 4, 255, 0}};
    uint32_t slot = install(file);
    play(slot, 0);
    ASSERT_EQ(ANIMST_apply(object, slot, 1, 1), 1);
    EXPECT_EQ(ANIMST_blendweight(state()), 255u * 4096 / 256);
    ANIMST_advance(object, 128);
    EXPECT_EQ(ANIMST_blendweight(state()), 255u * 2048 / 256);
    ANIMST_stopblend(object);
    EXPECT_EQ(ANIMST_blendweight(state()), 0u);
}

TEST_F(AnimStates, CandidatesFromEverySlotGoToTheHandlerAndOnlyOnePoolSlotIsCached) {
    uint32_t a = install(onefile(0, {{32, 0, {0, cmd(ANIMOP_LOOP)}}, {32, 0, {1, cmd(ANIMOP_LOOP)}}}), 1);
    uint32_t b = install(onefile(0, {{32, 0, {5, cmd(ANIMOP_LOOP)}}}), 2);
    install(onefile(1, {{32, 0, {9, cmd(ANIMOP_LOOP)}}}), 3);  // another event table
    AnimCandidates out;
    out.count = 0;
    ASSERT_EQ(ANIMST_transitions(0, 0, &out, 50), 2u);
    EXPECT_EQ(out.items[0].slot, a);
    EXPECT_EQ(out.items[1].slot, b);
    EXPECT_EQ(out.items[1].value, 0x100u);
    out.count = 0;
    EXPECT_EQ(ANIMST_transitions(0, 0, &out, 1), 1u);  // the caller's maximum
    out.count = 0;
    ASSERT_EQ(ANIMST_transitions(0, 1, &out, 50), 1u);  // answered by one pool slot: cached
    ANIMST_unload(1);                                    // and the cache is cleared with it
    out.count = 0;
    EXPECT_EQ(ANIMST_transitions(0, 1, &out, 50), 0u);

    ANIMST_reset(object);
    EXPECT_EQ(ANIMST_step(object, 7, nullptr), 0);  // no candidate
    playerroutines[0] = nochoice;
    EXPECT_EQ(ANIMST_step(object, 0, nullptr), 0);
    playerroutines[0] = firstchoice;
    EXPECT_EQ(ANIMST_step(object, 0, nullptr), 1);
    EXPECT_EQ(ANIMST_frame(state()), b << 16 | 5);
}

TEST_F(AnimStates, ResetShowsTheFirstTransitionOfTheFirstPoolSlot) {
    MkAnimFile file = onefile(0, {{32, 0, {3, 4, cmd(ANIMOP_LOOP)}}, {32, 0, {8, cmd(ANIMOP_LOOP)}}});
    std::swap(file.transitions[0], file.transitions[1]);
    install(file);
    ANIMST_reset(object);
    EXPECT_EQ(frame(), 8);
    EXPECT_EQ(ANIMST_blendframe(state()), 8u);
    EXPECT_EQ(state()->event, 1);
    EXPECT_EQ(ANIMST_header(state()), 7);
    EXPECT_EQ(ANIMST_slotuse(0), 1);
    const uint8_t* pose = ANIMST_entry(ANIMST_frame(state()));
    ASSERT_NE(pose, nullptr);
    // Poses lie in order, each a rest frame (no attachments) rounded up to 4 bytes.
    EXPECT_EQ(pose - ANIMST_entry(ANIMST_frame(state()) & 0xFFFF0000u), 8 * ((SKEL_FRAMEFIXED + 3) / 4 * 4));
    EXPECT_EQ(ANIMST_entry(0x00000000u | 64), nullptr);
    // A key of a pose the slot lacks falls back to pose 0 of the first ready slot.
    EXPECT_EQ(ANIMST_resolve(3u << 16 | 1), 0u);
    EXPECT_EQ(ANIMST_resolve(0u << 16 | 70), 0u);
    EXPECT_EQ(ANIMST_resolve(0xFFFF0005u), 0xFFFF0005u);
    ANIMST_set(state(), 0u << 16 | 4);
    EXPECT_EQ(ANIMST_blendframe(state()), 4u);
}

// ---- faults ----

TEST_F(AnimStates, ScriptsThatShowNoFrameDoNotSpin) {
    struct Row {
        const char* name;
        MkAnimScript script;
        uint16_t frameafter;  // after one tick
    } rows[] = {
        {"frame length 0 counts as 1", {0, 0, frames(0, 40) + std::vector<uint16_t>{cmd(ANIMOP_LOOP)}}, 16},
        {"loop without a frame word", {32, 0, {cmd(ANIMOP_LOOP)}}, ANIMST_NOFRAME},
        {"loop start and counted loop alone", {32, 0, {cmd(ANIMOP_LOOPSTART, 0), cmd(ANIMOP_COUNTLOOP, 15), cmd(ANIMOP_LOOP)}},
         ANIMST_NOFRAME},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        uint32_t slot = install(onefile(0, {row.script}));
        play(slot, 0);
        ANIMST_advance(object, 16);
        EXPECT_EQ(frame(), row.frameafter);
        ANIMST_unload(1);
    }
}

TEST_F(AnimStates, ScaleKeepsTheFrameLengthInRange) {
    struct Row {
        int32_t speed;
        uint16_t length;
    } rows[] = {{0x10000, 64}, {0x18000, 32}, {0x8000, 96}, {0, 128}, {-5, 128}, {0x1FFFF, 1}, {0x7FFFFFFF, 1}};
    uint32_t slot = install(onefile(0, {{64, 0, {0, 1, cmd(ANIMOP_LOOP)}}}));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.speed);
        play(slot, 0);
        ANIMST_advance(object, 32);
        ANIMST_scale(object, row.speed);
        EXPECT_EQ(state()->primary.framelength, row.length);
        EXPECT_EQ(state()->primary.timeleft, 32 * row.length / 64);
        EXPECT_EQ(state()->primary.phase, 64 * row.length / 64);
    }
}

TEST_F(AnimStates, MalformedFilesAreRefused) {
    MkAnimFile file = onefile(0, {{32, 0, {0, 1, cmd(ANIMOP_LOOP)}}, {32, 0, {2, cmd(ANIMOP_END)}}}, 3);
    file.transitions[0].blends = {{1, ANIMBLEND_LEADIN, 2, 255, 1}};
    const std::vector<uint8_t> good = MKANIM_build(file);
    ASSERT_TRUE(ANIMFILE_check(good.data(), static_cast<uint32_t>(good.size())));
    // Every shorter file lacks something a field points at.
    for (size_t size = 0; size < good.size(); ++size)
        EXPECT_FALSE(ANIMFILE_check(good.data(), static_cast<uint32_t>(size))) << size;
    // Each offset and count pointed past the end, and script numbers past the table.
    const uint32_t fields[] = {8, 12, 16, 20};
    for (uint32_t field : fields) {
        std::vector<uint8_t> bad = good;
        bad[field + 3] = 0x40;
        EXPECT_FALSE(ANIMFILE_check(bad.data(), static_cast<uint32_t>(bad.size()))) << field;
    }
    std::vector<uint8_t> bad = good;
    const uint32_t candidates = bad[bad[8] + 4 + 8] | bad[bad[8] + 4 + 9] << 8;
    bad[candidates + 4] = 9;
    EXPECT_FALSE(ANIMFILE_check(bad.data(), static_cast<uint32_t>(bad.size())));

    auto* buffer = static_cast<uint8_t*>(MEM_alloc(0, 8));
    std::memcpy(buffer, good.data(), 8);
    EXPECT_EQ(ANIMST_adopt(1, buffer, 8), ANIMST_slotcount());
    ASSERT_EQ(testmessages::texts.size(), 1u);
    EXPECT_NE(testmessages::texts[0].find("IS MALFORMED"), std::string::npos);
    EXPECT_EQ(ANIMST_slotstate(0), ANIMSLOT_FREE);
}

// A state left pointing into a file that has since left its slot reads nothing past the smaller
// file that took the slot.
TEST_F(AnimStates, StaleScriptOffsetIsCheckedAgainstTheSlotsNewFile) {
    const std::vector<uint16_t> words = frames(0, 60) + std::vector<uint16_t>{cmd(ANIMOP_LOOP)};
    uint32_t slot = install(onefile(0, {{32, 0, words}, {32, 0, words}, {32, 0, words}}));
    play(slot, 2);
    const MkAnimFile small = onefile(0, {{32, 0, {0, cmd(ANIMOP_END)}}}, 1);
    ANIMST_unload(1);
    ASSERT_EQ(install(small), slot);
    ASSERT_GT(state()->primary.script, MKANIM_build(small).size());
    ANIMST_scale(object, 0x8000);
    EXPECT_EQ(state()->primary.framelength, 32);
}

// ---- slots over the archive ----

class AnimSlots : public ArchiveLayerTest {
protected:
    AnimSlots() : ArchiveLayerTest(16u << 20) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ArchiveLayerTest::SetUp());
        list = OBJ_init(&types);
        name = TEST_uniquename("animtest") + ".dat";
        path = fs::path(getdatapath()) / name;
        std::vector<MkEntry> entries;
        for (uint16_t id = 0; id < 6; ++id) {
            // Entry id: a file of id + 1 scripts, entry 5 too big for the small fixed slots.
            std::vector<MkAnimScript> scripts;
            for (uint16_t i = 0; i <= id; ++i) scripts.push_back({32, 0, {id, cmd(ANIMOP_END)}});
            MkAnimFile file = onefile(0, scripts, id == 5 ? 40 : 8);
            entries.push_back({MKANIM_build(file), id % 2 == 0});
        }
        std::vector<uint8_t> archive = MKARC_build(entries, 10);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(archive.data()), archive.size());
        static const AnimFixedSlot fixed[3] = {{2000, 9}, {2000, 8}, {9000, 0x48}};
        ASSERT_EQ(ANIMST_open(2, 3, fixed, name.c_str(), 120, nullptr), 1);
        clockframes = 100;
    }
    void TearDown() override {
        TEST_releaseworker();
        ANIMST_freeslots();
        OBJ_shutdown();
        ArchiveLayerTest::TearDown();
        std::error_code error;
        fs::remove(path, error);
    }
    // Keeps the archive's drive worker busy until released, so loads stay in flight.
    void holdworker() {
        char located[1024];
        ASSERT_TRUE(ARC_locate(name.c_str(), located, sizeof located));
        TEST_holdworker(located);
    }

    ObjList* list = nullptr;
    std::string name;
    fs::path path;
};

TEST_F(AnimSlots, FixedSlotsAreReusedLeastRecentlyUsed) {
    struct Row {
        uint16_t id;
        uint16_t kind;
        int32_t frame;
        uint32_t slot;
    } rows[] = {
        {1, 8, 100, 0},      // all free: the first that fits
        {2, 8, 101, 1},
        {3, 8, 102, 2},
        {1, 8, 103, 0},      // found where it is: its last use becomes 103
        {4, 8, 104, 1},      // slot 1 (101) is the least recently used
        {0, 0x40, 105, 2},   // only slot 2 has bit 0x40
        {5, 8, 106, 2},      // only slot 2 is large enough
        {3, 0x100, 107, 0xFF},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        clockframes = row.frame;
        EXPECT_EQ(ANIMST_findslot(row.id, row.kind), row.slot);
        ARC_waitidle(0);
        // A slot turns ready (and takes its last use) when the game thread looks: look in the same
        // frame, as the game does, whether the load was quick or slow.
        ANIMST_relocateall();
        if (row.slot != 0xFF) {
            EXPECT_EQ(ANIMST_slotinfo(row.slot) >> 16, row.id);
        }
    }
    ANIMST_relocateall();
    EXPECT_EQ(ANIMST_loading(), 1);
    // A referenced slot is never taken.
    ANIMST_setslotuse(0, 1);
    clockframes = 200;
    EXPECT_EQ(ANIMST_findslot(2, 8), 1u);
    ARC_waitidle(0);
    EXPECT_EQ(ANIMST_slotinfo(0) >> 16, 1u);
    EXPECT_EQ(ANIMST_fixedslots(), 3u);
}

// A set asked for is ready when the call returns, however slow the file worker is: the match looks
// for its animations among ready slots on the next tick, so a load still in flight there made the
// match's choices depend on the worker thread's speed (a loaded machine parted two runs of one seed).
TEST_F(AnimSlots, LoadsAreReadyWhenTheCallReturns) {
    // The worker is held and let go a little later from another thread: the load waits for it.
    holdworker();
    std::thread releaser([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        TEST_releaseworker();
    });
    const uint32_t slot = ANIMST_loadslot(3);
    releaser.join();
    ASSERT_EQ(slot, 3u);  // the first pool slot follows the fixed ones
    EXPECT_EQ(ANIMST_slotstate(slot), ANIMSLOT_READY);
    EXPECT_EQ(ANIMST_resolve(slot << 16 | 1), slot << 16 | 1);
    const uint32_t fixed = ANIMST_findslot(4, 8);
    EXPECT_EQ(ANIMST_slotstate(fixed), ANIMSLOT_READY);
    EXPECT_EQ(ANIMST_loading(), 1);
    EXPECT_TRUE(ANIMST_haskey(4));
    AnimScript script = ANIMST_script(slot, 3);
    EXPECT_EQ(script.slot, slot);
    EXPECT_EQ(ANIMST_scriptlength(script), 32u);

    // Synchronous loads take pool slots too; unloading a fixed slot keeps its buffer.
    EXPECT_EQ(ANIMST_loadfixed(2), 4u);
    EXPECT_EQ(ANIMST_loadfixed(1), ANIMST_slotcount());  // no pool slot left
    ANIMST_unload(4);
    EXPECT_EQ(ANIMST_slotinfo(fixed) >> 16, 0xFFFFu);
    const uint32_t again = ANIMST_findslot(4, 8);
    EXPECT_EQ(again, 1u);  // slot 0 was used last; slot 1 never
    ARC_waitidle(0);
    EXPECT_EQ(ANIMST_resolve(again << 16 | 2), again << 16 | 2);
}

}  // namespace
