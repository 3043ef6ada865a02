// The animation set the build wrote: every file loads, every script runs to its end or its loop
// without an error, and the set answers every action of both event tables.
#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/devices.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "messages.h"
#include "testfiles.h"

#include "engine/archive_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class AnimationSet : public ArchiveLayerTest {
protected:
    AnimationSet() : ArchiveLayerTest(16u << 20) {}

    void SetUp() override {
        ArchiveLayerTest::SetUp();
        RAND_fixseed(true, 77);
        RAND_init(4);
        types.objectpoolsize = 2;
        types.listpoolsize = 2;
        types.rows[7] = {1, 443, nullptr, nullptr, nullptr, nullptr};
        list = OBJ_init(&types);
        object = OBJ_create(list, 7, nullptr);
        ASSERT_NE(object, nullptr);
        const uint32_t one = ANIMST_SCALEONE;
        std::memcpy(static_cast<uint8_t*>(object->data) + PLAYERMODEL_SCALEOFFSET, &one, 4);
        // The build's file under a name of this test's own in the program folder, where the archive
        // search looks first.
        const std::string name = TEST_uniquename("animset") + ".dat";
        copy = fs::path(getdatapath()) / name;
        fs::copy_file(fs::path(TOLVAR_BUILD_DIR) / ANIM_ARCHIVE, copy);
        ASSERT_EQ(ANIMST_open(ANIM_POOLSLOTS, 0, nullptr, name.c_str(), ANIM_DIRECTORYSIZE, nullptr), 1);
    }

    void TearDown() override {
        DBG_setsink(nullptr);
        ANIMST_freeslots();
        OBJ_shutdown();
        RAND_shutdown();
        RAND_fixseed(false, 0);
        std::error_code error;
        fs::remove(copy, error);
        ArchiveLayerTest::TearDown();
    }

    ObjTypeTable types{};
    ObjList* list = nullptr;
    ObjRecord* object = nullptr;
    fs::path copy;
};

TEST_F(AnimationSet, EveryAnimationLoadsAndRunsToItsEnd) {
    TEST_clearmessages();
    TEST_collectmessages();

    std::set<uint16_t> answered[2];
    uint32_t files = 0, scripts = 0;
    for (uint16_t id = 0; id < ANIM_ENTRIES; ++id) {
        if (!ARC_entrysize(ANIMST_archive(), id)) continue;
        SCOPED_TRACE(id);
        files++;
        const uint32_t slot = ANIMST_loadfixed(id);
        ASSERT_LT(slot, ANIMST_slotcount());
        ASSERT_EQ(ANIMST_slotstate(slot), ANIMSLOT_READY);
        AnimCandidates candidates;
        for (uint16_t table = 0; table < 2; ++table) {
            const uint16_t events = table == ANIMTABLE_PLAYER ? ANIM_PLAYEREVENTS : ANIM_OFFICIALEVENTS;
            for (uint16_t event = 0; event < events; ++event) {
                candidates.count = 0;
                if (ANIMST_transitions(table, event, &candidates, ANIMST_MAXCANDIDATES)) answered[table].insert(event);
            }
        }
        for (uint32_t n = 0;; ++n) {
            const AnimScript script = ANIMST_script(slot, n);
            if (!script.offset) break;
            SCOPED_TRACE(n);
            scripts++;
            ANIMST_reset(object);
            ASSERT_EQ(ANIMST_apply(object, slot, 0, n), 1);
            AnimState* state = ANIMST_of(object);
            bool done = false;
            for (int tick = 0; tick < 4000 && !done; ++tick) {
                const uint16_t phase = state->primary.phase;
                const bool running = ANIMST_advance(object, 16);
                const uint32_t key = ANIMST_frame(state);
                if ((key & 0xFFFF) != ANIMST_NOFRAME) {
                    ASSERT_EQ(key >> 16, slot);
                    ASSERT_EQ(ANIMST_resolve(key), key);  // a pose of the file, no fallback
                    ASSERT_NE(ANIMST_entry(key), nullptr);
                }
                done = !running || state->primary.phase < phase;  // ended, or came round to its loop
            }
            EXPECT_TRUE(done);
        }
        ANIMST_unload(id);
    }
    EXPECT_EQ(testmessages::texts, std::vector<std::string>{});
    EXPECT_GE(files, 20u);
    EXPECT_GE(scripts, 100u);
    EXPECT_EQ(answered[ANIMTABLE_PLAYER].size(), ANIM_PLAYEREVENTS);
    EXPECT_EQ(answered[ANIMTABLE_OFFICIAL].size(), ANIM_OFFICIALEVENTS);
}

// The always-loaded sets of either mode: each loads into a pool slot beside the others, and together
// they answer every action of both tables but the celebrations, the dances and the officials'
// signals, whose sets are loaded when one starts.
TEST_F(AnimationSet, TheAlwaysLoadedSetsOfEachModeAnswerTheMatchsActions) {
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode);
        std::set<uint16_t> loaded;
        for (uint16_t id : ANIMFILE_ALWAYS[mode]) {
            SCOPED_TRACE(id);
            ASSERT_GT(ARC_entrysize(ANIMST_archive(), id), 0u);
            ASSERT_LT(ANIMST_loadfixed(id), ANIMST_slotcount());
            loaded.insert(id);
        }
        EXPECT_EQ(loaded.size(), std::size(ANIMFILE_ALWAYS[mode]));
        for (uint16_t table = 0; table < 2; ++table) {
            const uint16_t events = table == ANIMTABLE_PLAYER ? ANIM_PLAYEREVENTS : ANIM_OFFICIALEVENTS;
            for (uint16_t event = 0; event < events; ++event) {
                if (table == ANIMTABLE_PLAYER && (event == ACT_CELEBRATE || event == ACT_DANCE)) continue;
                if (table == ANIMTABLE_OFFICIAL && (event == REFACT_FIRSTDOWN || event == REFACT_SHORT ||
                                                    event == REFACT_ANNOUNCE || event == REFACT_TIMEOUT))
                    continue;
                AnimCandidates candidates;
                candidates.count = 0;
                EXPECT_GT(ANIMST_transitions(table, event, &candidates, ANIMST_MAXCANDIDATES), 0u)
                    << "table " << table << " event " << event;
            }
        }
        for (uint16_t id : loaded) ANIMST_unload(id);
    }
}

// The steps wait on what an action's script does: a key frame (flag 0) for the moment of a ball
// or flag handling, the end of the action for moves that hand back control, a loop for the cycles
// a figure holds. Every candidate of the action must do it.
TEST_F(AnimationSet, ActionsDoWhatTheStepsWaitFor) {
    enum Expect { KEYFRAME, ENDS, LOOPS };
    struct Row {
        uint16_t table, event;
        Expect expect;
    };
    const Row rows[] = {
        {ANIMTABLE_PLAYER, ACT_THROW, KEYFRAME},       {ANIMTABLE_PLAYER, ACT_THROWMOVING, KEYFRAME},
        {ANIMTABLE_PLAYER, ACT_PITCH, KEYFRAME},       {ANIMTABLE_PLAYER, ACT_HANDOFF, KEYFRAME},
        {ANIMTABLE_PLAYER, ACT_KICK, KEYFRAME},        {ANIMTABLE_PLAYER, ACT_PUNT, KEYFRAME},
        {ANIMTABLE_PLAYER, ACT_LEAP, KEYFRAME},        {ANIMTABLE_PLAYER, ACT_CATCH, KEYFRAME},
        {ANIMTABLE_PLAYER, ACT_FALL, ENDS},            {ANIMTABLE_PLAYER, ACT_KNOCKDOWN, ENDS},
        {ANIMTABLE_PLAYER, ACT_DIVE, ENDS},            {ANIMTABLE_PLAYER, ACT_GETUPFRONT, ENDS},
        {ANIMTABLE_PLAYER, ACT_GETUPBACK, ENDS},       {ANIMTABLE_PLAYER, ACT_LUNGE, ENDS},
        {ANIMTABLE_PLAYER, ACT_SHED, ENDS},            {ANIMTABLE_PLAYER, ACT_SPIN, ENDS},
        {ANIMTABLE_PLAYER, ACT_JUKE, ENDS},            {ANIMTABLE_PLAYER, ACT_STUMBLE, ENDS},
        {ANIMTABLE_PLAYER, ACT_KNEEL, ENDS},           {ANIMTABLE_PLAYER, ACT_STAND, LOOPS},
        {ANIMTABLE_PLAYER, ACT_RUN, LOOPS},            {ANIMTABLE_PLAYER, ACT_WALK, LOOPS},
        {ANIMTABLE_PLAYER, ACT_JOG, LOOPS},            {ANIMTABLE_PLAYER, ACT_CARRYRUN, LOOPS},
        {ANIMTABLE_OFFICIAL, REFACT_PICKUP, KEYFRAME}, {ANIMTABLE_OFFICIAL, REFACT_SETBALL, KEYFRAME},
        {ANIMTABLE_OFFICIAL, REFACT_THROWFLAG, KEYFRAME}, {ANIMTABLE_OFFICIAL, REFACT_TOSS, KEYFRAME},
        {ANIMTABLE_OFFICIAL, REFACT_STAND, LOOPS},
        {ANIMTABLE_OFFICIAL, REFACT_RUN, LOOPS},
    };
    for (uint16_t id : ANIMFILE_ALWAYS[0]) ASSERT_LT(ANIMST_loadfixed(id), ANIMST_slotcount());
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "table " << row.table << " event " << row.event);
        AnimCandidates candidates;
        candidates.count = 0;
        ASSERT_GT(ANIMST_transitions(row.table, row.event, &candidates, ANIMST_MAXCANDIDATES), 0u);
        for (uint32_t c = 0; c < candidates.count; ++c) {
            SCOPED_TRACE(c);
            ANIMST_reset(object);
            object->flags &= ~OBJF_ANIMFLAG(0);
            ASSERT_EQ(ANIMST_apply(object, candidates.items[c].slot, row.event, candidates.items[c].script), 1);
            AnimState* state = ANIMST_of(object);
            bool keyframe = false, ended = false, looped = false;
            for (int tick = 0; tick < 4000 && !ended && !looped; ++tick) {
                const uint16_t phase = state->primary.phase;
                ended = !ANIMST_advance(object, 16);
                looped = !ended && state->primary.phase < phase;
                keyframe = keyframe || (object->flags & OBJF_ANIMFLAG(0));
            }
            const bool done = row.expect == KEYFRAME ? keyframe : row.expect == ENDS ? ended : looped;
            EXPECT_TRUE(done);
        }
    }
}

// A catch is answered by the catcher's stance (attribute 0 of the row): the diving catch (0) and the
// sliding catch at the sideline (3) put the body down, the catch on the run (1) and the standing catch
// (2) must not: the catch step lets those two run on, and a body marked down cannot be tackled, so a
// standing catch that marks it down gives a runner nobody can bring down.
TEST_F(AnimationSet, OnlyTheCatchesThatEndOnTheGroundMarkTheBodyDown) {
    constexpr uint32_t DOWN = 0x10000000;  // animation flag 10
    for (uint16_t id : ANIMFILE_ALWAYS[0]) ASSERT_LT(ANIMST_loadfixed(id), ANIMST_slotcount());
    AnimCandidates candidates;
    candidates.count = 0;
    ASSERT_GT(ANIMST_transitions(ANIMTABLE_PLAYER, ACT_CATCH, &candidates, ANIMST_MAXCANDIDATES), 0u);
    std::set<int> stances;
    for (uint32_t c = 0; c < candidates.count; ++c) {
        const int stance = candidates.items[c].value & 0xFF;
        SCOPED_TRACE(stance);
        stances.insert(stance);
        ANIMST_reset(object);
        object->flags &= ~DOWN;
        ASSERT_EQ(ANIMST_apply(object, candidates.items[c].slot, ACT_CATCH, candidates.items[c].script), 1);
        for (int tick = 0; tick < 4000 && ANIMST_advance(object, 16); ++tick) {}
        EXPECT_EQ((object->flags & DOWN) != 0, stance == 0 || stance == 3);
    }
    EXPECT_EQ(stances, (std::set<int>{0, 1, 2, 3}));
}

// Every signal the officials show has its file, and the file answers the signal's key (the action
// the official plays): a missing one leaves the official without the gesture and logs a miss.
TEST_F(AnimationSet, EverySignalShownHasItsGesture) {
    struct Row {
        uint16_t file, event;
    };
    std::vector<Row> rows = {
        {ANIMFILE_SIGNALSCORE, REFACT_KICKGOOD},   {ANIMFILE_SIGNALFIRSTDOWN, REFACT_FIRSTDOWN},
        {ANIMFILE_SIGNALSHORT, REFACT_SHORT},      {ANIMFILE_SIGNALKICK, REFACT_KICKGOOD},
        {ANIMFILE_SIGNALKICK, REFACT_KICKMISSED},  {ANIMFILE_SIGNALTIMEOUT, REFACT_TIMEOUT},
    };
    for (uint16_t id = ANIMFILE_SIGNALPENALTYFIRST; id <= ANIMFILE_SIGNALPENALTYLAST; ++id) rows.push_back({id, REFACT_ANNOUNCE});
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "file " << row.file << " event " << row.event);
        ASSERT_GT(ARC_entrysize(ANIMST_archive(), row.file), 0u);
        const uint32_t slot = ANIMST_loadfixed(row.file);
        ASSERT_LT(slot, ANIMST_slotcount());
        AnimCandidates candidates;
        candidates.count = 0;
        ANIMST_transitions(ANIMTABLE_OFFICIAL, row.event, &candidates, ANIMST_MAXCANDIDATES);
        bool own = false;
        for (uint32_t c = 0; c < candidates.count; ++c) own = own || candidates.items[c].slot == slot;
        EXPECT_TRUE(own);
        ANIMST_unload(row.file);
    }
}

}  // namespace
