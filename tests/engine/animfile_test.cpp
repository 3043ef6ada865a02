// The animation set the build wrote: every file loads, every script runs to its end or its loop
// without an error, and the set answers every action of both event tables.
#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/archive.h"
#include "engine/debug.h"
#include "engine/devices.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/state.h"
#include "presentation/gameanim.h"
#include "presentation/tdanim.h"
#include "messages.h"
#include "testfiles.h"

#include "engine/archive_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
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

// The match sets a player's facing itself and takes back the heading the animation leaves (a
// blocked rusher, a blocker dropping into his pocket and a false start all ask for the contact
// action while moving): no script may leave its figure turned. A spin turns the whole way round,
// ending facing where it began.
TEST_F(AnimationSet, NoAnimationLeavesItsFigureTurned) {
    constexpr uint16_t START = 1000;
    for (uint16_t id = 0; id < ANIM_ENTRIES; ++id) {
        if (!ARC_entrysize(ANIMST_archive(), id)) continue;
        SCOPED_TRACE(id);
        const uint32_t slot = ANIMST_loadfixed(id);
        ASSERT_LT(slot, ANIMST_slotcount());
        for (uint32_t n = 0;; ++n) {
            if (!ANIMST_script(slot, n).offset) break;
            SCOPED_TRACE(n);
            ANIMST_reset(object);
            ASSERT_EQ(ANIMST_apply(object, slot, 0, n), 1);
            AnimState* state = ANIMST_of(object);
            state->heading = START;
            bool done = false;
            for (int tick = 0; tick < 4000 && !done; ++tick) {
                const uint16_t phase = state->primary.phase;
                done = !ANIMST_advance(object, 16) || state->primary.phase < phase;
            }
            EXPECT_EQ(ANIMST_heading(state), START);
        }
        ANIMST_unload(id);
    }
}

// A touchdown dance holds the screen while it runs (the scorer's shot, then the result): each one
// lasts long enough to be watched, two seconds at least, and ends well inside the isolated camera's
// six-second hold.
TEST_F(AnimationSet, EveryTouchdownDanceLastsSeconds) {
    for (uint16_t id : TDANIM_dances) {
        SCOPED_TRACE(id);
        const uint32_t slot = ANIMST_loadfixed(id);
        ASSERT_LT(slot, ANIMST_slotcount());
        AnimCandidates candidates;
        candidates.count = 0;
        ASSERT_GT(ANIMST_transitions(ANIMTABLE_PLAYER, ACT_DANCE, &candidates, ANIMST_MAXCANDIDATES), 0u);
        for (uint32_t n = 0;; ++n) {
            const AnimScript script = ANIMST_script(slot, n);
            if (!script.offset) break;
            ANIMST_reset(object);
            ASSERT_EQ(ANIMST_apply(object, slot, 0, n), 1);
            int ticks = 0;
            while (ticks < 1000 && ANIMST_advance(object, 16)) ++ticks;
            EXPECT_GE(ticks, 120) << "script " << n;
            EXPECT_LE(ticks, 300) << "script " << n;
        }
        ANIMST_unload(id);
    }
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

// A catch row carries the catcher's stance (attribute 0), the kind of catch (1) and the ball's
// direction class (2). The choice matches the stance only for the leaping and low kinds (1, 2): of
// those the diving catch (stance 0) and the sliding catch at the sideline (3) put the body down, the
// catch on the run (1) and the standing catch (2) must not; the high and chest catches (kinds 0, 3),
// which any stance may get, never do. The catch step lets the upright ones run on, and a body marked
// down cannot be tackled, so a standing catch that marks it down gives a runner nobody can bring down.
TEST_F(AnimationSet, OnlyTheCatchesThatEndOnTheGroundMarkTheBodyDown) {
    constexpr uint32_t DOWN = 0x10000000;  // animation flag 10
    for (uint16_t id : ANIMFILE_ALWAYS[0]) ASSERT_LT(ANIMST_loadfixed(id), ANIMST_slotcount());
    AnimCandidates candidates;
    candidates.count = 0;
    ASSERT_GT(ANIMST_transitions(ANIMTABLE_PLAYER, ACT_CATCH, &candidates, ANIMST_MAXCANDIDATES), 0u);
    std::set<int> stances, kinds;
    for (uint32_t c = 0; c < candidates.count; ++c) {
        const int stance = candidates.items[c].value & 0xFF, kind = (candidates.items[c].value >> 8) & 0xFF;
        SCOPED_TRACE(testing::Message() << "stance " << stance << " kind " << kind);
        stances.insert(stance);
        kinds.insert(kind);
        ANIMST_reset(object);
        object->flags &= ~DOWN;
        ASSERT_EQ(ANIMST_apply(object, candidates.items[c].slot, ACT_CATCH, candidates.items[c].script), 1);
        for (int tick = 0; tick < 4000 && ANIMST_advance(object, 16); ++tick) {}
        EXPECT_EQ((object->flags & DOWN) != 0, (kind == 1 || kind == 2) && (stance == 0 || stance == 3));
    }
    EXPECT_EQ(stances, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(kinds, (std::set<int>{0, 1, 2, 3}));
}

// The match's choice rules over the built set's rows: each situation gets the row made for it, and
// every catch a step may ask for finds one.
TEST_F(AnimationSet, TheChoiceRulesFindTheRowsMadeForTheSituation) {
    RAND_shutdown();
    RAND_init(ANIM_TIESTREAM + 1);
    ANIM_initchoice();
    for (uint16_t id : ANIMFILE_ALWAYS[0]) ASSERT_LT(ANIMST_loadfixed(id), ANIMST_slotcount());
    for (uint16_t id : {uint16_t('C'), uint16_t('S')}) ASSERT_LT(ANIMST_loadfixed(id), ANIMST_slotcount());
    constexpr int32_t YARD = 1 << 20;  // field units
    PlayerRec player{};
    PlayerRec other{};
    player.body = object;
    object->pos[0] = 4 * YARD;
    AnimCandidates candidates;
    auto choose = [&](uint16_t event, std::array<int16_t, 4> r) -> const AnimCandidate* {
        candidates.count = 0;
        EXPECT_GT(ANIMST_transitions(ANIMTABLE_PLAYER, event, &candidates, ANIMST_MAXCANDIDATES), 0u) << event;
        ActionParams params{&player, 0, {r[0], r[1], r[2], r[3]}};
        const int32_t i = ANIM_playerchoice(event)(&candidates, &params);
        return i >= 0 && uint32_t(i) < candidates.count ? &candidates.items[i] : nullptr;
    };
    auto a = [](const AnimCandidate* row, int k) { return row ? int(ANIM_attribute(*row, k)) : -1; };

    // Catches: the stance is kept for the kinds that match it (a sideline slide that leaps dives
    // instead; a dive that names no stance is the diving catch), the kind always, and the row reaches
    // the nearest way to the ball.
    for (int16_t stance = -1; stance < 4; ++stance)
        for (int16_t kind = 0; kind < 4; ++kind)
            for (int16_t direction = 0; direction < 8; ++direction) {
                if (stance < 0 && kind != 1) continue;  // only the diving catch names no stance
                SCOPED_TRACE(testing::Message() << "stance " << stance << " kind " << kind << " direction " << direction);
                const AnimCandidate* row = choose(ACT_CATCH, {stance, kind, direction, -1});
                ASSERT_NE(row, nullptr);
                EXPECT_EQ(a(row, 1), kind);
                if (kind == 1 || kind == 2) {
                    EXPECT_EQ(a(row, 0), stance < 0 || (stance == 3 && kind == 1) ? 0 : stance);
                }
                if (kind == 0 || kind == 3) {
                    const int d = (a(row, 2) - direction) & 7;
                    EXPECT_LE(std::min(d, 8 - d), 1);
                }
            }

    // Throws by the thrower's hand: the delivery asked, never the pump fake for a throw.
    for (uint8_t hand = 0; hand < 2; ++hand) {
        SCOPED_TRACE(int(hand));
        player.ratings.handedness = hand;
        for (int16_t fake = 0; fake < 2; ++fake) {
            const AnimCandidate* row = choose(ACT_THROW, {-1, fake, -1, -1});
            EXPECT_EQ(a(row, 0), hand);
            EXPECT_EQ(a(row, 1), fake);
        }
        for (int16_t pass = 0; pass < 3; ++pass) {
            const AnimCandidate* row = choose(ACT_THROWMOVING, {-1, pass, -1, -1});
            EXPECT_EQ(a(row, 0), hand);
            EXPECT_EQ(a(row, 1), pass);
        }
        EXPECT_EQ(a(choose(ACT_CARRYRUN, {-1, -1, -1, -1}), 0), hand);
    }

    // The player the play is about runs and stands apart from the others.
    ball.lasttoucher = -1;
    PlayFlags |= PLAYFLAG_BALLLIVE;
    gamestate.ballcarrier = &player;
    EXPECT_EQ(a(choose(ACT_RUN, {-1, -1, -1, -1}), 0), 0);
    const AnimCandidate* stand = choose(ACT_STAND, {-1, -1, -1, -1});
    EXPECT_EQ(a(stand, 0), 0);
    EXPECT_EQ(a(stand, 1), 1);
    PlayFlags &= ~PLAYFLAG_BALLLIVE;
    stand = choose(ACT_STAND, {-1, -1, -1, -1});
    EXPECT_EQ(a(stand, 0), 0);
    EXPECT_EQ(a(stand, 1), 0);
    gamestate.ballcarrier = &other;
    EXPECT_EQ(a(choose(ACT_RUN, {-1, -1, -1, -1}), 0), 1);
    EXPECT_EQ(a(choose(ACT_STAND, {-1, -1, -1, -1}), 0), 1);
    gamestate.ballcarrier = nullptr;

    // Stances by the side of the ball, the kicker's own set stance, the holder's waiting kneel.
    ball.spotx = 0;
    EXPECT_EQ(a(choose(ACT_STANCE3, {-1, -1, -1, -1}), 0), 1);
    EXPECT_EQ(a(choose(ACT_SHOTGUN, {-1, -1, -1, -1}), 0), 2);
    ball.spotx = 8 * YARD;
    EXPECT_EQ(a(choose(ACT_STANCE3, {-1, -1, -1, -1}), 0), 0);
    EXPECT_EQ(a(choose(ACT_SHOTGUN, {-1, -1, -1, -1}), 0), 1);
    player.ratings.position = POS_K;
    EXPECT_EQ(a(choose(ACT_SHOTGUN, {-1, -1, -1, -1}), 0), 0);
    EXPECT_EQ(a(choose(ACT_HOLDKICK, {-1, -1, -1, -1}), 0), 1);
    EXPECT_EQ(a(choose(ACT_HOLDKICK, {2, -1, -1, -1}), 0), 2);

    // Of two loaded celebrations each player gets the one given to him.
    EXPECT_EQ(a(choose(ACT_CELEBRATE, {0, 4, 'C', -1}), 2), 'C');
    EXPECT_EQ(a(choose(ACT_CELEBRATE, {0, 2, 'S', -1}), 2), 'S');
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
