// The between-play preloads: what the huddle and kick preloads reserve from the build's animation set
// into the match's fixed slots, and the machine's timer, celebration bit and waits.
#include "presentation/gameanim.h"
#include "presentation/presentation.h"

#include "../engine/archive_fixture.h"
#include "../match/ruling_fixture.h"
#include "../testfiles.h"
#include "assign/assign.h"
#include "engine/animids.h"
#include "engine/animstate.h"
#include "engine/launch.h"
#include "engine/random.h"
#include "match/frametimers.h"
#include "match/snap.h"
#include "presentation/celebration.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Every test works on its own copy of the animation archive, opened with the match's fixed slot
// layout. The overlay machine's timer, the celebration bit and the mode flag are globals, so they
// are reset on both sides of a test to keep one from leaking into the next.
class Preloads : public RulingTest {
protected:
    std::filesystem::path copy;

    void SetUp() override {
        RulingTest::SetUp();
        // A fatal failure inside a helper only returns from that helper; the wrapper makes it end
        // SetUp too.
        ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
        const std::string name = TEST_uniquename("preloads") + ".dat";
        // The copy goes into the data path because the slots are opened below by bare file name.
        copy = std::filesystem::path(getdatapath()) / name;
        std::filesystem::copy_file(std::filesystem::path(TOLVAR_BUILD_DIR) / ANIM_ARCHIVE, copy);
        AnimFixedSlot fixed[ANIM_FIXEDSLOTS];
        for (uint32_t i = 0; i < ANIM_FIXEDSLOTS; i++) fixed[i] = {ANIM_MATCHSLOTS[i].size, ANIM_MATCHSLOTS[i].kind};
        ASSERT_EQ(ANIMST_open(0, ANIM_FIXEDSLOTS, fixed, name.c_str(), ANIM_DIRECTORYSIZE, nullptr), 1);
        GAME_killtimer(nullptr);
        celebrationbit = 0;
        MatchModeFlag = 0;
        PlayFlags = 0;
    }
    void TearDown() override {
        // The machine stops before the slots it reserves into are freed, and the slots are freed
        // before the file they were opened on is deleted.
        ANIM_stopoverlay(0);
        GAME_killtimer(nullptr);
        celebrationbit = 0;
        MatchModeFlag = 0;
        ANIMST_freeslots();
        std::filesystem::remove(copy);
        TEST_stoparchives();
        RulingTest::TearDown();
    }
    // The ids the fixed slots hold.
    static std::set<uint16_t> reserved() {
        std::set<uint16_t> ids;
        // The upper 16 bits of a slot's info are its set id, and 0xFFFF marks a slot without one.
        // The result is a set, so an id held by two slots counts once.
        for (uint32_t i = 0; i < ANIMST_fixedslots(); i++)
            if (uint16_t id = uint16_t(ANIMST_slotinfo(i) >> 16); id != 0xFFFF) ids.insert(id);
        return ids;
    }
    static int timers() {
        int n = 0;
        // Timers are told apart by callback, and each match adds one. A second start that
        // installed another timer would therefore show as 2.
        for (int i = 0; i < FRAMETIMER_SLOTS; i++) n += GAME_timerslot(i).callback == ANIM_overlaystep;
        return n;
    }
    static bool holds(const std::set<uint16_t>& ids, std::initializer_list<uint16_t> wanted) {
        // Extra ids are allowed: only the wanted ones must be present.
        return std::all_of(wanted.begin(), wanted.end(), [&](uint16_t id) { return ids.count(id) != 0; });
    }
};

TEST_F(Preloads, EverySetFitsTheSlotsOfItsKind) {
    // Both ends of the range are included, so a single set has first equal to last.
    struct Case {
        uint16_t first, last, kind;
    };
    std::vector<Case> cases = {
        {ANIMFILE_HUDDLE, ANIMFILE_HUDDLE, ANIMKIND_HUDDLE},
        {ANIMFILE_HUDDLEBREAKFIRST, ANIMFILE_HUDDLE - 1, ANIMKIND_HUDDLEBREAK},
        {ANIMFILE_PLACEKICK, ANIMFILE_PUNT, ANIMKIND_KICKSET},
        {ANIMFILE_KICKOFF, ANIMFILE_KICKOFF, ANIMKIND_KICKOFF},
        {ANIMFILE_CELEBFIRST, ANIMFILE_CELEBLAST, ANIMKIND_CELEBRATION},
        {'P', 'T', ANIMKIND_ALONE},   // the reactions
        {ANIMFILE_TEAMCELEB, ANIMFILE_TEAMCELEB, ANIMKIND_CELEBRATION},
    };
    // These ids come from a list and not a range, so each becomes a range of one.
    for (uint16_t id : ANIMFILE_WRAPUPSETS) cases.push_back({id, id, ANIMKIND_WRAPUP});
    for (const Case& c : cases)
        for (uint16_t id = c.first; id <= c.last; id++) {
            SCOPED_TRACE(id);
            // The index is checked against the fixed slot count before it is used below. The kind
            // is compared under its own mask, so a slot may carry further bits.
            uint32_t slot = ANIMST_findslot(id, c.kind);
            ASSERT_LT(slot, ANIMST_fixedslots());
            EXPECT_EQ(ANIMST_slotinfo(slot) & c.kind, c.kind);
            // The key lookup has to wait for the archive to go idle, since the set's data may
            // still be on its way in.
            ARC_waitidle(0);
            EXPECT_TRUE(ANIMST_haskey(id));
        }
}

// The match's loads: the always-loaded sets of its mode in the pool slots in their order, and the
// first play's huddle, place kick, kickoff, huddle break and wrap-up sets in fixed slots.
TEST_F(Preloads, TheMatchLoadsItsModesSetsAndReservesTheFirstPlays) {
    // The last two ids of each row are the huddle break and the wrap-up set. Breaks 100 and 103
    // are the lowest of their modes' ranges, 100 to 102 and 103 to 106.
    struct Case {
        uint8_t mode;
        std::set<uint16_t> fixed;
    };
    const Case cases[] = {
        {0, {ANIMFILE_HUDDLE, ANIMFILE_PLACEKICK, ANIMFILE_KICKOFF, 100, 9}},
        {1, {ANIMFILE_HUDDLE, ANIMFILE_PLACEKICK, ANIMFILE_KICKOFF, 103, 21}},
    };
    // The match opens the archive by its own name: the build's file in a disc folder of the test's own.
    ANIMST_freeslots();
    TEST_stoparchives();
    const std::filesystem::path root = TEST_maketempdir("matchloads");
    const std::filesystem::path teams = root / "disc" / "TOLVAR00" / "teams";
    std::filesystem::create_directories(teams);
    // A link avoids copying the archive, and the remove_all at the end deletes the link without
    // touching the build's file.
    std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / ANIM_ARCHIVE, teams / ANIM_ARCHIVE);
    const LaunchOptions savedlaunch = launchoptions;
    // The data folder is switched while the archives are stopped, so that they start again on the
    // test's own folder.
    launchoptions.data = (root / "disc").string();
    ASSERT_NO_FATAL_FAILURE(TEST_startarchives());
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        // Emptied for each mode, or the second would also show the sets of the first.
        ANIMST_freeslots();
        MatchModeFlag = c.mode;
        ANIM_loadsprites();
        ASSERT_EQ(ANIMST_fixedslots(), ANIM_FIXEDSLOTS);
        EXPECT_EQ(reserved(), c.fixed);
        const uint16_t* always = ANIMFILE_ALWAYS[c.mode];
        for (uint32_t i = 0; i < std::size(ANIMFILE_ALWAYS[0]); i++) {
            // Pool slots follow directly after the fixed ones, so entry i of the mode's list must
            // sit in slot ANIM_FIXEDSLOTS + i. The slot after the last entry must be free, which
            // proves nothing extra was loaded.
            uint32_t slot = ANIM_FIXEDSLOTS + i;
            EXPECT_EQ(ANIMST_slotinfo(slot) >> 16, always[i]) << i;
            EXPECT_NE(ANIMST_slotstate(slot), ANIMSLOT_FREE) << i;
        }
        EXPECT_EQ(ANIMST_slotstate(ANIM_FIXEDSLOTS + std::size(ANIMFILE_ALWAYS[0])), ANIMSLOT_FREE);
    }
    ANIMST_freeslots();
    launchoptions = savedlaunch;
    std::filesystem::remove_all(root);
}

TEST_F(Preloads, TheHuddlePreloadReservesTheHuddleAndOneBreakWithOneDraw) {
    struct Case {
        uint8_t mode;
        uint16_t first, last;
    };
    for (Case c : {Case{0, 100, 102}, Case{1, 103, 106}}) {
        SCOPED_TRACE(int(c.mode));
        MatchModeFlag = c.mode;
        // Unloading the huddle and all the breaks keeps mode 0's break from being counted again in
        // mode 1.
        for (uint16_t id = 100; id <= ANIMFILE_HUDDLE; id++) ANIMST_unload(id);
        uint32_t draws = RAND_drawcount();
        ANIM_preloadhuddle();
        // The single draw picks the break. Any extra draw would shift every later value taken from
        // the same random stream.
        EXPECT_EQ(RAND_drawcount() - draws, 1u);
        std::set<uint16_t> ids = reserved();
        EXPECT_TRUE(ids.count(ANIMFILE_HUDDLE));
        int breaks = 0;
        for (uint16_t id = 100; id < ANIMFILE_HUDDLE; id++) {
            bool in = ids.count(id) != 0;
            breaks += in;
            // Reads as an implication: a break that is reserved must lie in the mode's range,
            // while absent ones pass.
            EXPECT_TRUE(!in || (id >= c.first && id <= c.last)) << id;
        }
        EXPECT_EQ(breaks, 1);
    }
}

TEST_F(Preloads, TheKickPreloadReservesTheKickOfThePlayAndFourWrapUpSets) {
    struct Case {
        const char* what;
        uint8_t offencestep;
        int16_t down;
        uint32_t playflags;
        bool placekick, punt;
    };
    // Step 33 asks for the place kick and step 32 for the punt, but the kick play flag overrides
    // the step: with the flag set, step 32 still reserves the place kick and no punt.
    const Case cases[] = {
        {"a field goal", 33, 4, 0, true, false},
        {"a punt", 32, 4, 0, false, true},
        {"a run", 0, 1, 0, false, false},
        {"a called kick play", 0, 4, PLAYFLAG_KICKPLAY, true, false},
        {"a punt of a kick play", 32, 4, PLAYFLAG_KICKPLAY, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reopening gives each case empty fixed slots, so a kick set left by the case before
        // cannot satisfy or spoil the checks.
        ANIMST_freeslots();
        AnimFixedSlot fixed[ANIM_FIXEDSLOTS];
        for (uint32_t i = 0; i < ANIM_FIXEDSLOTS; i++) fixed[i] = {ANIM_MATCHSLOTS[i].size, ANIM_MATCHSLOTS[i].kind};
        ASSERT_EQ(ANIMST_open(0, ANIM_FIXEDSLOTS, fixed, copy.filename().c_str(), ANIM_DIRECTORYSIZE, nullptr), 1);
        gamestate.down = c.down;
        PlayFlags = c.playflags;
        offenceside = carrier->side;
        defenceside = defender->side;
        ASSIGN_clear(carrier);
        // Written after the clear, which would otherwise wipe it.
        carrier->queue[0].code = c.offencestep;
        uint32_t draws = RAND_drawcount();
        ANIM_preloadkick();
        // One draw is expected even for the run, which reserves no kick: it chooses the wrap-up
        // group.
        EXPECT_EQ(RAND_drawcount() - draws, 1u);
        std::set<uint16_t> ids = reserved();
        EXPECT_EQ(ids.count(ANIMFILE_PLACEKICK) != 0, c.placekick);
        EXPECT_EQ(ids.count(ANIMFILE_PUNT) != 0, c.punt);
        // The draw decides between two groups of four, so either is accepted, but it must be there
        // whole.
        EXPECT_TRUE(holds(ids, {18, 19, 20, 13}) || holds(ids, {15, 12, 14, 26}));
        carrier->queue[0].code = 0;
    }
    PlayFlags = 0;
}

TEST_F(Preloads, AStartWhileRunningPerformsAtOnceWithoutASecondTimer) {
    // With the celebration bit free, the machine skips the requested state, runs at once and takes
    // the bit for itself, even with nothing to preload.
    EXPECT_EQ(ANIM_startoverlay(ANIM_PRELOADNONE), ANIM_OVERLAYRUNNING);
    EXPECT_EQ(celebrationbit, 1);
    EXPECT_EQ(timers(), 1);
    uint32_t draws = RAND_drawcount();
    // The preload happens inside this call: the draw is made and the flags are back to 0 before
    // any timer tick.
    EXPECT_EQ(ANIM_startoverlay(ANIM_PRELOADHUDDLE), ANIM_OVERLAYRUNNING);
    EXPECT_EQ(RAND_drawcount() - draws, 1u);   // the huddle break drawn at once
    EXPECT_EQ(ANIM_overlayflags(), 0);
    EXPECT_EQ(timers(), 1);
    EXPECT_TRUE(reserved().count(ANIMFILE_HUDDLE));
    // The sets are in: the next tick ends the run and gives the bit back.
    GAME_runtimers(1);
    EXPECT_EQ(ANIM_overlaystate(), ANIM_OVERLAYIDLE);
    EXPECT_EQ(celebrationbit, 0);
    GAME_runtimers(2);
    EXPECT_EQ(timers(), 0);
}

TEST_F(Preloads, ACelebrationsBitHoldsThePreloadsUntilTheNextPlayIsNearlySet) {
    celebrationbit = 1;   // a celebration readies its animation
    offenceside = carrier->side;
    // A side that still has to call its play keeps the machine waiting while the bit is taken.
    sidestate[offenceside] = SIDESTATE_MUSTCALL;
    uint32_t draws = RAND_drawcount();
    EXPECT_EQ(ANIM_startoverlay(ANIM_PRELOADHUDDLE), ANIM_OVERLAYREQUESTED);
    GAME_runtimers(5);
    EXPECT_EQ(ANIM_overlaystate(), ANIM_OVERLAYREQUESTED);
    // An unchanged draw count shows that nothing was preloaded during the five ticks.
    EXPECT_EQ(RAND_drawcount(), draws);
    // A second request while waiting only adds its flags.
    ANIM_startoverlay(ANIM_PRELOADKICK);
    EXPECT_EQ(ANIM_overlayflags(), ANIM_PRELOADHUDDLE | ANIM_PRELOADKICK);
    EXPECT_EQ(timers(), 1);
    sidestate[offenceside] = SIDESTATE_SET;
    // Checks the condition that ends the wait: at most one is still counted here, so the next tick
    // may go ahead although the celebration keeps its bit.
    ASSERT_LE(AI_countready(), 1);
    GAME_runtimers(1);
    // Both requests are carried out in that one tick, with one draw each.
    EXPECT_EQ(RAND_drawcount() - draws, 2u);   // the huddle break and the wrap-up sets
    EXPECT_EQ(ANIM_overlaystate(), ANIM_OVERLAYIDLE);
    EXPECT_EQ(celebrationbit, 1);              // still the celebration's
    EXPECT_EQ(timers(), 0);
}

TEST_F(Preloads, StoppingGivesBackOnlyTheBitTheMachineHolds) {
    celebrationbit = 1;
    sidestate[offenceside] = SIDESTATE_MUSTCALL;
    ANIM_startoverlay(ANIM_PRELOADHUDDLE);
    // The machine was only waiting and never took the bit, so stopping leaves it at 1. The call
    // hands its argument back, here 7.
    EXPECT_EQ(ANIM_stopoverlay(7), 7);
    EXPECT_EQ(ANIM_overlaystate(), ANIM_OVERLAYIDLE);
    EXPECT_EQ(celebrationbit, 1);
    EXPECT_EQ(timers(), 0);

    // Now the bit is free, so the machine takes it on starting, and stopping must clear it again.
    celebrationbit = 0;
    ANIM_startoverlay(ANIM_PRELOADNONE);
    ASSERT_EQ(ANIM_overlaystate(), ANIM_OVERLAYRUNNING);
    ANIM_stopoverlay(0);
    EXPECT_EQ(celebrationbit, 0);
    EXPECT_EQ(ANIM_overlayflags(), 0);
    EXPECT_EQ(timers(), 0);
}

}  // namespace
