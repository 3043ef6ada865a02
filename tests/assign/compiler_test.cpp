#include "assign/compiler.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "assign/defence.h"
#include "frontend/frontend.h"
#include "match/gamestart.h"
#include "engine/archive.h"
#include "assign/playbook_fixture.h"
#include "match/playscripts.h"
#include "engine/arena_fixture.h"
#include "match/player_fixture.h"
#include "messages.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------------------------
// The script reader

TEST(ScriptReader, ReadsBothFormsAndStopsAtEveryFault)
{
    struct Case {
        const char* what;
        Bytes play;   // from the play word's high byte on; the header's first 3 bytes are added
        std::vector<int> results;
        uint8_t lastcode;
    };
    // Packed: a route leg (3 parameters), a read order (2), a pass block (0).
    const Case cases[] = {
        {"packed commands take their own parameter counts", {0x80, 0, 0, 0, 0, 0, 10, 1, 2, 3, 11, 4, 5, 0x80 | 27},
         {SCRIPT_MORE, SCRIPT_MORE, SCRIPT_LAST}, 27},
        {"fixed commands take four bytes", {0x00, 0, 0, 0, 0, 0, 10, 1, 2, 3, 0x80 | 27, 0, 0, 0},
         {SCRIPT_MORE, SCRIPT_LAST}, 27},
        {"a code above 76 ends the reading", {0x80, 0, 0, 0, 0, 0, 10, 1, 2, 3, 77}, {SCRIPT_MORE, SCRIPT_BAD}, 77},
        {"a parameter past the play ends it", {0x80, 0, 0, 0, 0, 0, 10, 1, 2}, {SCRIPT_BAD}, 10},
        {"a fixed command cut short ends it", {0x00, 0, 0, 0, 0, 0, 0x80 | 27, 0}, {SCRIPT_BAD}, 27},
        {"a ninth command ends it", {0x80, 0, 0, 0, 0, 0, 27, 27, 27, 27, 27, 27, 27, 27, 0x80 | 27},
         {0, 0, 0, 0, 0, 0, 0, 0, SCRIPT_BAD}, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes play = {0, 0, 0};
        play.insert(play.end(), c.play.begin(), c.play.end());
        ScriptReader reader;
        ASSIGN_beginscripts(reader, play.data(), uint32_t(play.size()));
        AssignmentCommand out{};
        for (int expected : c.results)
            EXPECT_EQ(ASSIGN_readcmd(reader, out), expected);
        EXPECT_EQ(out.code, c.lastcode);
    }
    // Missing parameters of a packed command read as 0.
    Bytes play = {0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0x80 | 29, 9};
    ScriptReader reader;
    ASSIGN_beginscripts(reader, play.data(), uint32_t(play.size()));
    AssignmentCommand out{7, {7, 7, 7}};
    EXPECT_EQ(ASSIGN_readcmd(reader, out), SCRIPT_LAST);
    EXPECT_EQ(out.param[0], 9);
    EXPECT_EQ(out.param[1], 0);
}

// ---------------------------------------------------------------------------------------------
// The library and the compiler

// Scripts: 0 the quarterback's pass, 1 a route leg, 2 a deeper route of two legs, 3 a pass block,
// 4 a hand-off to slot 3. Lists: 0 {0}, 1 {1, 2}, 2 {3}, 3 {4}. Groups: 0 the quarterback {list 0},
// 1 a receiver {list 1 as receiver, list 2 with carrier list 3}, 2 a lineman {list 2}.
MkLibrary library()
{
    MkLibrary lib;
    lib.scripts = {{40, 0, {{19, 0, 0, 0}}},
                   {41, 1, {{10, 20, 32, 0}}},
                   {42, 2, {{1, 2, 0, 0}, {10, 40, 32, 0}}},
                   {43, 3, {{27, 0, 0, 0}}},
                   {44, 4, {{11, 3, 0, 0}}}};
    lib.lists = {{0, {0}}, {1, {1, 2}}, {2, {3}}, {3, {4}}};
    lib.groups = {{{0, -1}}, {{1, -2}, {2, 3}}, {{2, -1}}};
    lib.formations = {{0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2}, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    lib.names = {"A"};
    return lib;
}

// A custom play of formation 0: every slot takes alternative 0, variant 0.
Bytes custom(int8_t carrier, uint8_t formation = 0)
{
    Bytes c(CUSTOMPLAY_RECORDSIZE, 0);
    c[CUSTOM_WORD] = 0x05;
    c[CUSTOM_CARRIER] = uint8_t(carrier);
    std::memcpy(&c[CUSTOM_NAME], "MY PLAY", 7);
    c[CUSTOM_FORMATION] = formation;
    return c;
}

class Compiler : public ::testing::Test {
protected:
    void SetUp() override
    {
        TEST_collectmessages();
        TEST_clearmessages();
        block = MKPB_buildlibrary(library());
        ASSERT_TRUE(PANEL_setlibrary(block.data(), uint32_t(block.size())));
    }
    void TearDown() override
    {
        PANEL_setlibrary(nullptr, 0);
        DBG_setsink(nullptr);
    }
    Bytes block;
};

TEST_F(Compiler, PlaysCompileWithTheirKindReceiversAndCarrierScript)
{
    uint8_t out[PLAY_MAXSIZE];
    // Carrier -1: kind 1; slots 1..3 are receivers; scripts back to back.
    Bytes c = custom(-1);
    ASSERT_TRUE(PANEL_compileplay(c.data(), out, true));
    EXPECT_EQ(out[2] | out[3] << 8, 0x05 | 1 << 13 | PLAYWORD_PACKED);
    EXPECT_EQ(Bytes(out + 4, out + 9), (Bytes{0xF1, 0xF2, 0xF3, 0, 0}));
    const Bytes scripts = {0x80 | 19, 0x80 | 10, 20, 32, 0, 0x80 | 10, 20, 32, 0, 0x80 | 10, 20, 32, 0};
    EXPECT_EQ(Bytes(out + 9, out + 9 + scripts.size()), scripts);
    EXPECT_TRUE(ASSIGN_playhascode(out, PLAY_MAXSIZE, 27));
    EXPECT_FALSE(ASSIGN_playhascode(out, PLAY_MAXSIZE, 33));

    // Carrier 3, whose alternative 1 has carrier list 3: kind 2, receiver byte 0 = 10, and the
    // quarterback runs slot 3's carrier-list variant.
    c = custom(3);
    c[CUSTOM_ALTERNATIVE + 3] = 1;
    ASSERT_TRUE(PANEL_compileplay(c.data(), out, true));
    EXPECT_EQ((out[2] | out[3] << 8) >> 13, 2 | 4);
    EXPECT_EQ(out[4], 10);
    EXPECT_EQ(out[9], 0x80 | 11);
    EXPECT_EQ(out[10], 3);

    // Without the header flag the word stays the custom play's, packed.
    ASSERT_TRUE(PANEL_compileplay(c.data(), out, false));
    EXPECT_EQ(out[2] | out[3] << 8, 0x05 | PLAYWORD_PACKED);

    // Ten receivers: five are listed, and nothing spills into the scripts.
    c = custom(-1, 1);
    ASSERT_TRUE(PANEL_compileplay(c.data(), out, true));
    EXPECT_EQ(Bytes(out + 4, out + 9), (Bytes{0xF1, 0xF2, 0xF3, 0xF4, 0xF5}));
    EXPECT_EQ(out[9], 0x80 | 19);
}

TEST_F(Compiler, PlaysNamingWhatTheLibraryLacksAreSkippedUntouched)
{
    struct Case {
        const char* what;
        int field, slot;
        uint8_t value;
    };
    const Case cases[] = {
        {"formation past the table", CUSTOM_FORMATION, 0, 9},
        {"alternative past the group", CUSTOM_ALTERNATIVE, 2, 2},
        {"negative alternative", CUSTOM_ALTERNATIVE, 2, 0xFF},
        {"variant past the list", CUSTOM_VARIANT, 1, 2},
        {"negative variant", CUSTOM_VARIANT, 5, 0x80},
        {"carrier past slot 10", CUSTOM_CARRIER, 0, 11},
        {"carrier below -1", CUSTOM_CARRIER, 0, 0xFE},
        {"carrier whose alternative has no carrier list", CUSTOM_CARRIER, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes play = custom(-1);
        play[c.field + c.slot] = c.value;
        uint8_t out[PLAY_MAXSIZE];
        std::memset(out, 0xAA, sizeof(out));
        TEST_clearmessages();
        EXPECT_FALSE(PANEL_compileplay(play.data(), out, true));
        EXPECT_EQ(TEST_countmessages("PANEL_compileplay - CUSTOM PLAY \"MY PLAY\" NAMES AN ASSIGNMENT THE LIBRARY "
                                     "LACKS; SKIPPED.\n"),
                  1u);
        EXPECT_EQ(out[0], 0xAA);
        EXPECT_EQ(out[PLAY_MAXSIZE - 1], 0xAA);
        uint8_t summary[PLAYSUMMARY_SIZE];
        EXPECT_FALSE(PANEL_summarise(play.data(), summary));
    }
}

TEST_F(Compiler, SummariesGiveArtCodesAndTheReceiverSummary)
{
    uint8_t summary[PLAYSUMMARY_SIZE];
    Bytes c = custom(3);
    c[CUSTOM_ALTERNATIVE + 3] = 1;
    c[CUSTOM_VARIANT + 1] = 1;
    ASSERT_TRUE(PANEL_summarise(c.data(), summary));
    EXPECT_EQ(Bytes(summary, summary + 12), (Bytes{0xFF, 42, 41, 43, 43, 43, 43, 43, 43, 43, 43, 0x83}));

    uint8_t compiled[PLAY_MAXSIZE] = {0, 0, 0, 0, 0xF2, 0x03, 0, 0, 0};
    PANEL_defaultscript(compiled, summary);
    EXPECT_EQ(summary[0], 0xFF);
    EXPECT_EQ(Bytes(summary + 11, summary + 23),
              (Bytes{5, 0x1F, 0xFF, 0x7F, 0xFF, 0x2F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F}));
}

TEST(AssignLibrary, BadBlocksAreRefusedWithAMessage)
{
    struct Case {
        const char* what;
        void (*spoil)(MkLibrary& lib);
        size_t cut;   // bytes kept, 0 = all
    };
    const Case cases[] = {
        {"a script of more than 8 commands", [](MkLibrary& l) { l.scripts[3].commands.assign(9, MkCmd{27, 0, 0, 0}); }, 0},
        {"a code above 76", [](MkLibrary& l) { l.scripts[3].commands = {{80, 0, 0, 0}}; }, 0},
        {"a list naming a script past the table", [](MkLibrary& l) { l.lists[1].scripts.push_back(5); }, 0},
        {"a block cut short", [](MkLibrary&) {}, 40},
        {"a header cut short", [](MkLibrary&) {}, 20},
    };
    TEST_collectmessages();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MkLibrary lib = library();
        c.spoil(lib);
        Bytes block = MKPB_buildlibrary(lib);
        if (c.cut)
            block.resize(c.cut);
        TEST_clearmessages();
        EXPECT_FALSE(PANEL_setlibrary(block.data(), uint32_t(block.size())));
        EXPECT_EQ(PANEL_library(), nullptr);
        EXPECT_FALSE(TEST_nomessages());
        uint8_t out[PLAY_MAXSIZE];
        EXPECT_FALSE(PANEL_compileplay(custom(-1).data(), out, true));
    }
    // Script strings whose length field lies: past 32 bytes, or short of the last-command bit.
    Bytes block = MKPB_buildlibrary(library());
    ASSERT_TRUE(PANEL_setlibrary(block.data(), uint32_t(block.size())));
    const AssignLibraryView* view = PANEL_library();
    uint32_t script3 = view->base[view->scripts + 4 + 12] | view->base[view->scripts + 4 + 13] << 8;
    Bytes longer = block;
    longer[script3] = 33;
    EXPECT_FALSE(PANEL_setlibrary(longer.data(), uint32_t(longer.size())));
    Bytes unended = block;
    unended[script3 + 4] &= 0x7F;
    EXPECT_FALSE(PANEL_setlibrary(unended.data(), uint32_t(unended.size())));
    DBG_setsink(nullptr);
}

// ---------------------------------------------------------------------------------------------
// Readers of a side's current play

class CurrentPlay : public ArenaTest {
protected:
    void SetUp() override
    {
        ArenaTest::SetUp();
        *TEAM_game0() = {};
        *TEAM_game1() = {};
        offenceside = 0;
        defenceside = 1;
    }
    void TearDown() override
    {
        PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
        PLAYBK_setbuffer(nullptr, 0, 1, false, 0);
        ArenaTest::TearDown();
    }
};

TEST_F(CurrentPlay, ScriptedStepsAreFoundByOccurrenceInPackedPlaysOnly)
{
    using namespace playfixture;
    std::array<MkScript, 11> scripts{};
    scripts[2] = {{42, 0, 0, 0}, {10, 8, 32, 0}, {42, 2, 0, 0}};
    Bytes book0 = MKPB_buildbook(book({slot(0)}, {play(0, 1, scripts)}));
    hand(0, book0);
    call(0, 0, 0);
    AssignmentCommand out{};
    EXPECT_EQ(ASSIGN_findscriptcmd(0, 2, 42, 1, &out), 1);
    EXPECT_EQ(out.code, 42);
    EXPECT_EQ(out.param[0], 2);
    EXPECT_EQ(ASSIGN_findscriptcmd(0, 2, 10, 1, &out), 0xFFFF);   // occurs once
    EXPECT_EQ(out.code, 42);                                        // the last code read
    EXPECT_EQ(ASSIGN_findscriptcmd(0, 1, 42, 0, &out), 0xFFFF);
    EXPECT_EQ(ASSIGN_findscriptcmd(1, 2, 42, 0, &out), 0xFFFF);   // side 1 has no play

    // The same play in the fixed form reads as not found.
    uint32_t size = 0;
    const uint8_t* current = PLAY_current(0, &size);
    ASSERT_NE(current, nullptr);
    Bytes fixed = {current[0], current[1], current[2], uint8_t(current[3] & 0x7F), 0, 0, 0, 0, 0};
    for (int k = 0; k < 11; k++)
        for (const MkCmd& c : scripts[k].empty() ? MkScript{{27, 0, 0, 0}} : scripts[k])
            fixed.insert(fixed.end(), {c.code, c.p1, c.p2, c.p3});
    EXPECT_FALSE(ASSIGN_playhascode(fixed.data(), uint32_t(fixed.size()), 42));
    EXPECT_TRUE(ASSIGN_playhascode(current, size, 42));
    EXPECT_TRUE(PLAY_hasassign0());
    EXPECT_TRUE(PLAY_hasassign2());
}

// ---------------------------------------------------------------------------------------------
// Before the snap

class PrepareTeam : public PlayerTest {
protected:
    void TearDown() override
    {
        PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
        PLAYBK_setbuffer(nullptr, 0, 1, false, 0);
        PlayerTest::TearDown();
    }
};

TEST_F(PrepareTeam, DefendersAlignFromTheirFirstScriptedStep)
{
    using namespace playfixture;
    std::array<MkScript, 11> scripts{};
    scripts[1] = {{25, 3, 0x04, 0}};    // man coverage, aligned near
    scripts[2] = {{25, 4, 0x08, 0}};    // on his man: entry 4
    scripts[3] = {{25, 9, 0x0C, 0}};    // entry 9 names nobody
    scripts[4] = {{55, 0, 0, 0}};
    Bytes book1 = MKPB_buildbook(book({slot(0)}, {play(0, 1, scripts)}));
    hand(1, book1);
    call(1, 0, 0);
    *TEAM_game0() = {};
    sidestate[1] = 1;
    gamestate.down = 1;
    PlayFlags = 0;
    spread();
    // Each defender waits, so that the alignment step queues behind the wait.
    for (int s = 0; s < 11; s++) {
        ASSIGN_clear(player(1, s));
        ASSIGN_append(player(1, s), ASSIGN_cmd(STEP_WAIT, 100));
    }
    uint32_t draws = RAND_drawcount();
    ASSIGN_prepareteam(1);
    struct Row {
        int slot;
        uint8_t p1, p2;
    };
    for (Row r : {Row{1, 0, 0xFF}, Row{2, 0xFF, 4}, Row{3, 0, 0xFF}}) {
        SCOPED_TRACE(r.slot);
        const AssignmentCommand& step = player(1, r.slot)->queue[1];
        EXPECT_EQ(step.code, STEP_ALIGN);
        EXPECT_EQ(step.param[0], r.p1);
        EXPECT_EQ(step.param[1], r.p2);
    }
    EXPECT_EQ(defenceorders.fullsort, 0);   // a man step on his man sorts entries 2..4 only
    EXPECT_EQ(assignshared.targets[11 + 2].x, player(1, 2)->body->pos[0] >> 16);
    // One draw for the code-55 step; the others draw only for linebackers.
    EXPECT_GE(RAND_drawcount() - draws, 1u);
    EXPECT_EQ(player(1, 0)->flags & PLAYERFLAG_OFFENCE, 0);
}

// Only the play editor's practice field (entry mode 13 with the editor sub-mode) aligns nobody
// (0xFF, 0xFF); plain practice aligns the man-covering defender on his man as a match does.
TEST_F(PrepareTeam, OnlyThePlayEditorLeavesDefendersUnaligned)
{
    using namespace playfixture;
    std::array<MkScript, 11> scripts{};
    scripts[2] = {{25, 4, 0x08, 0}};    // on his man: entry 4
    Bytes book1 = MKPB_buildbook(book({slot(0)}, {play(0, 1, scripts)}));
    hand(1, book1);
    struct Case {
        const char* what;
        uint16_t entrymode;
        uint8_t submode;
        uint8_t p1, p2;
    };
    const Case cases[] = {
        {"a match", 0, 0, 0xFF, 4},
        {"practice", ENTRYMODE_PRACTICE, 0, 0xFF, 4},
        {"the play editor's practice", ENTRYMODE_PRACTICE, 1, 0xFF, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EntryModeWord = c.entrymode;
        practicesubmode = c.submode;
        call(1, 0, 0);
        sidestate[1] = 1;
        gamestate.down = 1;
        PlayFlags = 0;
        for (int s = 0; s < 11; s++) {
            ASSIGN_clear(player(1, s));
            ASSIGN_append(player(1, s), ASSIGN_cmd(STEP_WAIT, 100));
        }
        ASSIGN_prepareteam(1);
        const AssignmentCommand& step = player(1, 2)->queue[1];
        EXPECT_EQ(step.code, STEP_ALIGN);
        EXPECT_EQ(step.param[0], c.p1);
        EXPECT_EQ(step.param[1], c.p2);
    }
    EntryModeWord = 0;
    practicesubmode = 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The builder's playbooks at the snap

namespace {

class BuilderPlays : public PrepareTeam {
protected:
    void SetUp() override
    {
        PrepareTeam::SetUp();
        offence = playfixture::archiveentry(TOLVAR_BUILD_DIR + "/playbook.dat", PLAYBK_ARCHIVEENTRIES, PLAYBK_OFFENCEBASE);
        defence = playfixture::archiveentry(TOLVAR_BUILD_DIR + "/playbook.dat", PLAYBK_ARCHIVEENTRIES, PLAYBK_DEFENCEBASE);
        ASSERT_FALSE(offence.empty());
        ASSERT_FALSE(defence.empty());
        playfixture::hand(0, offence);
        playfixture::hand(1, defence);
        *TEAM_game0() = {};
        *TEAM_game1() = {};
    }
    Bytes offence, defence;
};

TEST_F(BuilderPlays, EveryPlayReadsWholeAndTheSnapDrawsTheSameForOneSeed)
{
    for (int n = 0; n < 2; n++) {
        uint32_t plays = PLAYBK_playcount(n);
        ASSERT_GT(plays, uint32_t(PLAYBK_CUSTOM));
        int clockplays = 0;
        for (uint32_t i = 0; i + PLAYBK_CUSTOM < plays; i++) {
            SCOPED_TRACE(i);
            const uint8_t* play = PLAYBK_playhdr(n, i);
            ASSERT_NE(play, nullptr);
            ScriptReader reader;
            ASSIGN_beginscripts(reader, play, PLAYBK_playhdrsize(n, i));
            EXPECT_TRUE(reader.packed);
            AssignmentCommand step;
            for (int player = 0; player < 11; player++) {
                int r;
                while ((r = ASSIGN_readcmd(reader, step)) == SCRIPT_MORE) {
                }
                EXPECT_EQ(r, SCRIPT_LAST) << "player " << player;
                EXPECT_NE(step.code, 62);
            }
            if (n == 0 && ASSIGN_playhascode(play, PLAYBK_playhdrsize(0, i), 42)) {
                playfixture::call(0, i, 0);
                clockplays += PLAY_hasassign2() || PLAY_hasassign0();
            }
        }
        if (n == 0) {
            EXPECT_GT(clockplays, 0);   // the clock plays are seen by the code-42 readers
        }
    }

    // Prepare and snap a run against a base defence twice from one seed: one stream-0 log.
    auto snap = [&](uint32_t seed) {
        RAND_fixseed(true, seed);
        RAND_init(8);
        spread();
        for (int side = 0; side < 2; side++)   // a new play starts from empty queues
            for (int s = 0; s < 11; s++)
                ASSIGN_clear(player(side, s));
        playfixture::call(0, 1, 0);
        playfixture::call(1, 0, 0);
        sidestate[0] = sidestate[1] = 1;
        gamestate.down = 1;
        PlayFlags = PLAYFLAG_PRESNAP;
        ASSIGN_prepareteam(0);
        ASSIGN_prepareteam(1);
        ASSIGN_startplay();
        std::vector<uint32_t> log;
        for (uint32_t i = 0; i < RAND_drawcount(); i++)
            log.push_back(RAND_logentry(i).state);
        return log;
    };
    std::vector<uint32_t> first = snap(99);
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(snap(99), first);
    EXPECT_EQ(defenceorders.returnscheme, 0);
    EXPECT_EQ(defencestate.zonecountdown, 12 - frameticks);   // built, then one update
}

static uint16_t hdr16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Each player's script of play i of book n (the offence's by default).
static std::vector<std::vector<AssignmentCommand>> playscripts(uint32_t i, int n = 0)
{
    const uint8_t* play = PLAYBK_playhdr(n, i);
    std::vector<std::vector<AssignmentCommand>> scripts(11);
    if (!play)
        return {};
    ScriptReader reader;
    ASSIGN_beginscripts(reader, play, PLAYBK_playhdrsize(n, i));
    for (int player = 0; player < 11; player++) {
        AssignmentCommand step;
        int r;
        do {
            r = ASSIGN_readcmd(reader, step);
            scripts[player].push_back(step);
        } while (r == SCRIPT_MORE);
    }
    return scripts;
}

// A run outside the tackles (hole above 4, or 0) gives the tackle on the hole's side the lead-block
// step: only that step seals his man inside when the man lines up outside him. Linemen who all
// run-block never seal.
TEST_F(BuilderPlays, OutsideRunsHandTheHoleSideTackleTheSealingStep)
{
    int outside = 0;
    for (uint32_t i = 0; i + PLAYBK_CUSTOM < PLAYBK_playcount(0); i++) {
        const uint8_t* play = PLAYBK_playhdr(0, i);
        ASSERT_NE(play, nullptr);
        uint16_t word = hdr16(play + PLAYHDR_WORD);
        int hole = play[PLAYHDR_READS];
        if ((word & PLAYW_KIND) >> 13 != PLAYKIND_RUN || hole >= 10 || (hole >= 1 && hole <= 4))
            continue;
        SCOPED_TRACE(i);
        const uint8_t* slot = PLAYBK_slot(0, word & PLAYW_SLOT);
        ASSERT_NE(slot, nullptr);
        auto scripts = playscripts(i);
        ASSERT_EQ(scripts.size(), 11u);
        uint8_t tackle = hole % 2 ? 5 : 9;   // left tackle for odd holes, right for even ones
        for (int k = 0; k < 11; k++) {
            uint8_t position = slot[SLOT_PERSONNEL + 2 * k];
            if (position == tackle) {
                EXPECT_EQ(scripts[k].front().code, 47) << "the hole-side tackle, player " << k;
                outside++;
            } else if (position >= 5 && position <= 9) {
                EXPECT_EQ(scripts[k].front().code, 17) << "lineman " << k;
            }
        }
    }
    EXPECT_GT(outside, 0);
}

// Lining up from the books: each player's stance step, run as the line-up queues it, turns the
// offence up the field (octant 0) and the defence, beyond the ball, towards it (octant 4), whatever
// way he faced on his walk to the spot.
TEST_F(BuilderPlays, EverySlotLinesItsPlayersUpFacingTheirOpponents)
{
    offenceside = 0;
    defenceside = 1;
    PlayFlags = PLAYFLAG_PRESNAP;
    spread();
    for (int n = 0; n < 2; n++) {
        ASSERT_GT(PLAYBK_slotcount(n), 0u);
        for (uint32_t k = 0; k < PLAYBK_slotcount(n); k++) {
            TEAM_setplay(n, int(k), false);
            TEAM_prepareplay(n);
            for (int s = 0; s < 11; s++) {
                SCOPED_TRACE(testing::Message() << "book " << n << " slot " << k << " player " << s);
                PlayerRec* p = player(n, s);
                const AssignmentCommand* stance = nullptr;
                for (int i = 0; i < ASSIGN_QUEUESIZE && p->queue[i].code != 0; i++)
                    if (p->queue[i].code == STEP_STANCE)
                        stance = &p->queue[i];
                ASSERT_NE(stance, nullptr);
                AssignmentCommand step = *stance;
                ASSIGN_clear(p);
                p->queue[0] = step;
                p->facing = 1024;
                ASSIGN_start(p);
                EXPECT_EQ(((p->facing + 256) >> 9) & 7, n == 0 ? 0 : 4);
            }
        }
    }
}

// The early jump reads a defender in his stance who stands within a third of a yard across of a
// blocker in his stance and less than 4 yards in front of him: every scrimmage defence of the
// book, plain or turned to the other strong side, keeps its men in their stance off the heads of
// every scrimmage formation's linemen, plain or flipped, or it jumps offside play after play.
TEST_F(BuilderPlays, NoDefenderInHisStanceLinesUpHeadUpOnABlocker)
{
    auto spotx = [](uint32_t w) { return int32_t(w << 20) >> 20; };
    auto spoty = [](uint32_t w) { return int32_t(w << 8) >> 20; };
    auto word = [](const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); };
    int pairs = 0;
    for (uint32_t d = 0; d < PLAYBK_slotcount(1); d++) {
        const uint8_t* defence = PLAYBK_slot(1, d);
        ASSERT_NE(defence, nullptr);
        if (defence[SLOT_FLAGS] & 0x40)   // kicks and returns
            continue;
        for (uint32_t o = 0; o < PLAYBK_slotcount(0); o++) {
            const uint8_t* offence = PLAYBK_slot(0, o);
            ASSERT_NE(offence, nullptr);
            if (offence[SLOT_FLAGS] & 0x40)
                continue;
            pairs++;
            for (int block : {SLOT_PLACEMENT, SLOT_MIRRORED})
                for (int turn : {1, -1})
                    for (int k = 0; k < 11; k++) {
                        uint32_t w = word(defence + SLOT_PLACEMENT + 4 * k);
                        int32_t x = turn * spotx(w), y = spoty(w);
                        uint8_t action = PLAY_stancecommand(w).param[1];
                        bool instance = action == 1 || action == 2 || (std::abs(x) <= 8 * 16 && y >= 0 && y <= 30);
                        if (!instance)
                            continue;
                        for (int j = 0; j < 11; j++) {
                            uint8_t position = offence[SLOT_PERSONNEL + 2 * j];
                            if (position < 5 || position > 9)   // the five linemen
                                continue;
                            uint32_t b = word(offence + block + 4 * j);
                            int32_t across = std::abs(x - spotx(b)), ahead = y - spoty(b);
                            EXPECT_FALSE(3 * across <= 16 && ahead >= 0 && ahead < 4 * 16)
                                << "defence slot " << d << " player " << k << (turn < 0 ? " turned" : "")
                                << " over offence slot " << o << (block == SLOT_MIRRORED ? " flipped" : "")
                                << " player " << j;
                        }
                    }
        }
    }
    EXPECT_GT(pairs, 0);
}

// A flipped offence meets the defence in its ordinary line-up with the coverage mirrored: the
// mirror-image defenders exchange their mirrored jobs. Every scrimmage defence of the book then covers
// the mirror image of what it covers against the plain formation, and, either way, no two of its
// defenders share a deep zone (a quarter or a half left open behind them).
TEST_F(BuilderPlays, AFlippedPlayMeetsTheMirrorImageOfTheCalledCoverage)
{
    offenceside = 0;
    defenceside = 1;
    spread();
    using Step = std::array<int, 4>;
    auto coverage = [&](std::multiset<Step>& steps, std::string& deep) {
        for (int k = 0; k < 11; k++) {
            const PlayerRec* p = player(1, k);
            for (int i = 0; i < ASSIGN_QUEUESIZE && p->queue[i].code != 0; i++) {
                const AssignmentCommand& c = p->queue[i];
                if (c.code == 22 || c.code == 25 || (c.code >= 43 && c.code <= 46))
                    steps.insert({c.code, c.param[0], c.param[1], c.param[2]});
                if (c.code == 43) {
                    EXPECT_EQ(deep.find(char('0' + c.param[1])), std::string::npos) << "deep zone " << int(c.param[1]);
                    deep += char('0' + c.param[1]);
                }
            }
        }
    };
    int zones = 0;
    for (uint32_t i = 0; i + PLAYBK_CUSTOM < PLAYBK_playcount(1); i++) {
        const uint8_t* play = PLAYBK_playhdr(1, i);
        ASSERT_NE(play, nullptr);
        const int slot = hdr16(play + PLAYHDR_WORD) & 0x1FFF;
        const uint8_t* layout = PLAYBK_slot(1, uint32_t(slot));
        ASSERT_NE(layout, nullptr);
        if (layout[SLOT_FLAGS] & 0x40)   // kicks and returns
            continue;
        SCOPED_TRACE(testing::Message() << "defence play " << i << " slot " << slot);
        playfixture::call(1, i, int16_t(slot));
        std::vector<std::vector<AssignmentCommand>> scripts = playscripts(i, 1);
        ASSERT_EQ(scripts.size(), 11u);
        for (int k = 0; k < 11; k++) {
            ASSIGN_clear(player(1, k));
            for (const AssignmentCommand& step : scripts[k])
                ASSIGN_append(player(1, k), step);
        }
        std::multiset<Step> plain, flipped, expected;
        std::string deep, flippeddeep;
        coverage(plain, deep);
        PLAY_mirrorcoverage(1);
        {
            SCOPED_TRACE("flipped");
            coverage(flipped, flippeddeep);
        }
        for (Step s : plain) {
            AssignmentCommand c = ASSIGN_cmd(uint8_t(s[0]), uint8_t(s[1]), uint8_t(s[2]), uint8_t(s[3]));
            PLAY_mirrorstep(c, false);
            expected.insert({c.code, c.param[0], c.param[1], c.param[2]});
        }
        EXPECT_EQ(flipped, expected);
        zones += !deep.empty();
    }
    EXPECT_GT(zones, 4);
}

}  // namespace

namespace {

TEST_F(CurrentPlay, MergedReceiversComeFromTheBooksPlayOfTheSameIdOrAFallback)
{
    using namespace playfixture;
    std::array<MkScript, 11> scripts{};
    struct Case {
        const char* what;
        std::vector<MkPlay> plays;
        uint16_t id;
        Bytes receivers;
    };
    const Case cases[] = {
        {"the play of the same id", {play(3, 1, scripts, {1, 2, 3, 4, 5}), play(7, 2, scripts), play(7, 1, scripts, {2, 5, 3, 0, 0})},
         7, {0x32, 0x05, 0x33, 0x00, 0x00}},
        {"else the first kind-1 play after position 0", {play(3, 1, scripts, {1, 2, 3, 4, 5}), play(7, 2, scripts),
                                                         play(8, 1, scripts, {4, 2, 0, 0, 0}), play(9, 1, scripts)},
         5, {0x04, 0x32, 0x00, 0x00, 0x00}},
        {"else the one at position 0", {play(3, 1, scripts, {1, 2, 3, 4, 5}), play(7, 2, scripts)}, 5,
         {0x01, 0x32, 0x33, 0x04, 0x05}},
        {"no kind-1 play: unchanged", {play(7, 2, scripts)}, 7, {0xF2, 0xF3, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = MKPB_buildbook(book({slot(0)}, c.plays));
        hand(0, bytes);
        uint8_t compiled[PLAY_MAXSIZE] = {0, 0, uint8_t(c.id), 0x80 | 1 << 5, 0xF2, 0xF3, 0, 0, 0};
        PANEL_mergeroute(nullptr, compiled);
        EXPECT_EQ(Bytes(compiled + 4, compiled + 9), c.receivers);
        PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
    }
}

}  // namespace
