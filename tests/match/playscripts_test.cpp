/*
 * Checks the way a called play takes from playbook bytes to the players. A side is handed a book,
 * a play is called, PLAY_current finds its bytes and PLAY_loadscripts turns them into the step
 * queues, while PLAY_applycalls fills the read order and the run hole in offencedata. Flipping
 * runs through the whole chain: steps are mirrored, some slots change places, and reads, hole and
 * placement follow. The results land in globals such as playcallwords, offencedata and PlayFlags,
 * so the order of calls matters, and loading one side can add to the other side's queues.
 */
#include "match/playscripts.h"

#include "assign/offence.h"
#include "assign/playbook_fixture.h"
#include "match/player_fixture.h"

namespace {

using namespace playfixture;

TEST(PlayMirror, HolesAndStepsMirrorByTheOffenceAndDefenceRules)
{
    // Most holes pair up with a neighbour, but 0 and 9 exchange with each other across the range,
    // and 10 maps to itself.
    const struct {
        uint8_t hole, flipped;
    } holes[] = {{1, 2}, {2, 1}, {3, 4}, {4, 3}, {8, 7}, {9, 0}, {0, 9}, {10, 10}};
    for (auto h : holes)
        EXPECT_EQ(PLAY_fliphole(h.hole), h.flipped) << int(h.hole);

    struct Case {
        const char* what;
        bool offence;
        AssignmentCommand step, mirrored;
    };
    // Directions count 128 to a full turn, so mirroring a leg gives 128 - d, with 0 staying 0: 32
    // becomes 96. Block directions 0 to 7 use 7 - d instead, so 2 becomes 5. The hook zone's 27
    // becomes 100, one less than 128 - 27, so it doesn't follow the leg formula. The true or false
    // column chooses the offence or the defence rule, and a step foreign to that rule must come
    // back unchanged.
    const Case cases[] = {
        {"route leg direction 32 becomes 96", true, {10, {8, 32, 0}}, {10, {8, 96, 0}}},
        {"lead leg direction 0 stays 0", true, {16, {8, 0, 0}}, {16, {8, 0, 0}}},
        {"blocking directions 0..7 reverse, 8 and 10 exchange", true, {47, {2, 8, 9}}, {47, {5, 10, 9}}},
        {"pass block 10 becomes 8", true, {27, {10, 7, 0}}, {27, {8, 0, 7}}},
        {"the offence rule leaves zone drops alone", true, {22, {1, 32, 0}}, {22, {1, 32, 0}}},
        {"zone drop direction negated", false, {22, {1, 32, 0}}, {22, {1, 96, 0}}},
        {"man entry p becomes 6 - p", false, {25, {2, 4, 0}}, {25, {4, 4, 0}}},
        {"man entry 0 stays", false, {25, {0, 4, 0}}, {25, {0, 4, 0}}},
        {"deep zone 0 and 1 exchange", false, {43, {0, 1, 0}}, {43, {0, 0, 0}}},
        {"deep zone 2 becomes 4", false, {43, {0, 2, 0}}, {43, {0, 4, 0}}},
        {"deep zone 5 becomes 8", false, {43, {0, 5, 0}}, {43, {0, 8, 0}}},
        {"hook zone", false, {44, {1, 27, 0}}, {44, {5, 100, 0}}},
        {"flat zone 9 and 10 exchange", false, {45, {2, 9, 0}}, {45, {4, 10, 0}}},
        {"curl zone 11 and 12 exchange", false, {46, {5, 12, 0}}, {46, {1, 11, 0}}},
        {"the defence rule leaves blocks alone", false, {47, {2, 8, 9}}, {47, {2, 8, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // PLAY_mirrorstep changes the step in place, so it works on a copy and the table stays as
        // written.
        AssignmentCommand step = c.step;
        PLAY_mirrorstep(step, c.offence);
        EXPECT_EQ(step.code, c.mirrored.code);
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(step.param[i], c.mirrored.param[i]) << i;
    }
}

// Two slots: 0 may be flipped, 1 may not. Every scripted player first waits, so that his queue
// keeps what was loaded.
class PlayCalls : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        *TEAM_game0() = {};
        *TEAM_game1() = {};
        // The call words are set afresh for each test, because the tests write the flip option and
        // the primary receiver into them directly.
        playcallwords = {-1, -1, 0, 0, -1, -1, 1, 0, 0};
        gamestate.down = 1;
        PlayFlags = 0;
        for (int side = 0; side < 2; side++)
            for (int s = 0; s < 11; s++)
                ASSIGN_clear(player(side, s));
    }
    void TearDown() override
    {
        // Both books are detached while book0 and book1 still exist; these buffers are members and
        // go away with the fixture.
        PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
        PLAYBK_setbuffer(nullptr, 0, 1, false, 0);
        PlayerTest::TearDown();
    }
    static std::array<MkScript, 11> waiting(std::array<MkScript, 11> scripts)
    {
        for (MkScript& s : scripts) {
            // A player without a script still gets one step behind the wait, so queue[1] holds
            // something to check for him as well.
            if (s.empty())
                s = {{27, 0, 0, 0}};
            // The wait of 50 goes in front, so a script's own first step is found at queue[1]. The
            // tests below count from there.
            s.insert(s.begin(), MkCmd{STEP_WAIT, 50, 0, 0});
        }
        return scripts;
    }
    void load(int side, uint32_t index, int16_t slotnumber)
    {
        call(side, index, slotnumber);
        uint32_t size;
        const uint8_t* play = PLAY_current(side, &size);
        // A failed assertion here leaves just this helper, not the test that called it, so the
        // test goes on with queues that were not loaded.
        ASSERT_NE(play, nullptr);
        PLAY_loadscripts(side, play, size);
    }
    static void expectstep(const AssignmentCommand& step, AssignmentCommand want)
    {
        EXPECT_EQ(step.code, want.code);
        // The unused parameters are compared too, so an expected step has to spell out its zeros.
        for (int i = 0; i < 3; i++)
            EXPECT_EQ(step.param[i], want.param[i]) << "parameter " << i;
    }
    Bytes book0, book1;
};

TEST_F(PlayCalls, FlippedPlaysLoadMirroredSwappedAndFixedAndDropParkedSteps)
{
    std::array<MkScript, 11> scripts{};
    scripts[0] = {{11, 2, 0, 0}, {4, 3, 0, 0}};
    scripts[3] = {{10, 8, 32, 0}};
    // The parked step stands first and must vanish on loading, so that the block after it moves up
    // to queue[1].
    scripts[5] = {{62, 0, 0, 0}, {27, 0, 0, 0}};
    scripts[6] = {{47, 2, 8, 9}};
    book0 = MKPB_buildbook(book({slot(0), slot(0x40)}, {play(0, 1, waiting(scripts)), play(1, 1, waiting(scripts))}));
    hand(0, book0);
    // Rows: the first wide receiver in slot 3, the second in slot 4.
    TEAM_game0()->offrows[0][3] = POS_WR;
    // The receiver's number among his kind is held from bit 5 up, so this marks slot 4 as the
    // second one. The flip exchanges these two receivers, which is why the rows must be set before
    // loading.
    TEAM_game0()->offrows[0][4] = POS_WR | 1 << 5;
    playcallwords.screenoptions = PLAYOPTION_FLIP;
    playcallwords.primaryreceiver = 3;
    load(0, 0, 0);
    expectstep(player(0, 4)->queue[1], {10, {8, 96, 0}});      // the first receiver's route, mirrored
    // The exchange goes both ways: slot 4 had no script of its own, so its filler block now stands
    // in slot 3.
    EXPECT_EQ(player(0, 3)->queue[1].code, 27);
    // The primary receiver follows the man and not the slot number, so 3 becomes 4 along with the
    // route.
    EXPECT_EQ(playcallwords.primaryreceiver, 4);
    // The parked step never arrives; a block's directions 0 mirror to 7.
    expectstep(player(0, 5)->queue[1], {27, {7, 7, 7}});
    expectstep(player(0, 10)->queue[1], {47, {5, 10, 9}});     // left tackle's block, to the right
    expectstep(player(0, 0)->queue[1], {11, {2, 0, 0}});
    // Script step 4 with parameter 3 is rewritten on loading: the queue gets step 54, and 3
    // becomes the read target checked below.
    expectstep(player(0, 0)->queue[2], {54, {1, 3, 0}});       // a fake
    EXPECT_EQ(playcallwords.readtarget, 3);
    EXPECT_EQ(PlayFlags & (PLAYFLAG_READORDER | PLAYFLAG_READORDERKIND), PLAYFLAG_READORDER | PLAYFLAG_READORDERKIND);
    for (int s = 0; s < 11; s++)
        EXPECT_EQ(player(0, s)->queue[0].code, STEP_WAIT) << "no start delay for the offence at a down";

    // A slot that may not be flipped runs as written.
    load(0, 1, 1);
    expectstep(player(0, 3)->queue[1], {10, {8, 32, 0}});
    expectstep(player(0, 6)->queue[1], {47, {2, 8, 9}});
}

TEST_F(PlayCalls, StartDelaysFollowTheDownAndTheDefendingSide)
{
    std::array<MkScript, 11> scripts{};
    book0 = MKPB_buildbook(book({slot(0)}, {play(0, 1, waiting(scripts))}));
    book1 = MKPB_buildbook(book({slot(0)}, {play(0, 1, waiting(scripts))}));
    hand(0, book0);
    hand(1, book1);
    // Side 1 defends a kickoff: its slots wait ((1 + 2) x k) / 2 + 2, k = 5, 4, 3, 2, 1, 1, 2, 3, 4, 5.
    gamestate.down = DOWN_KICKOFF;
    load(0, 0, 0);
    load(1, 0, 0);
    // For slot 1, k = 5 gives 15 / 2 = 7 in whole numbers, plus 2 is 9; for slot 5, k = 1 gives 3
    // / 2 = 1, plus 2 is 3. Slot 0 gets no delay, so its 50 is the script's own wait.
    const uint8_t waits[11] = {50, 9, 8, 6, 5, 3, 3, 5, 6, 8, 9};
    for (int s = 0; s < 11; s++) {
        SCOPED_TRACE(s);
        expectstep(player(1, s)->queue[0], {STEP_WAIT, {waits[s], 0, 0}});
        // Side 0 loads first and carries the offence's delay of both calls.
        expectstep(player(0, s)->queue[0], {STEP_WAIT, {6, 0, 0}});
        expectstep(player(0, s)->queue[1], {STEP_WAIT, {6, 0, 0}});
    }
    // At a down only the defence waits one step.
    gamestate.down = 2;
    load(0, 0, 0);
    load(1, 0, 0);
    expectstep(player(1, 7)->queue[0], {STEP_WAIT, {1, 0, 0}});
    // The offence is not delayed at a down, so the first entry is again the wait written in the
    // script.
    expectstep(player(0, 7)->queue[0], {STEP_WAIT, {50, 0, 0}});
}

TEST_F(PlayCalls, ScriptsRunningPastThePlayStopTheLoading)
{
    std::array<MkScript, 11> scripts{};
    book0 = MKPB_buildbook(book({slot(0)}, {play(0, 1, waiting(scripts))}));
    hand(0, book0);
    call(0, 0, 0);
    uint32_t size;
    const uint8_t* play = PLAY_current(0, &size);
    ASSERT_NE(play, nullptr);
    // Players 0 and 1 wait and block (3 bytes each); player 2's script never ends: he gets eight
    // steps and the players after him nothing, and no byte past the play is read.
    const uint32_t header = 9;
    Bytes broken(play, play + header + 2 * 3);
    // Nine waits of two bytes each, 10 to 18 ticks long, so a step can be told by its length: the
    // eighth is 17, and the ninth, 18, must not be queued.
    for (int i = 0; i < 9; i++)
        broken.insert(broken.end(), {STEP_WAIT, uint8_t(10 + i)});
    PLAY_loadscripts(0, broken.data(), uint32_t(broken.size()));
    EXPECT_EQ(player(0, 1)->queue[1].code, 27);
    EXPECT_EQ(player(0, 2)->queue[7].param[0], 17);
    EXPECT_EQ(player(0, 2)->queue[8].code, 0);
    EXPECT_EQ(player(0, 3)->queue[0].code, 0);
    // Cut inside player 2's first parameter.
    broken.resize(header + 2 * 3 + 1);
    PLAY_loadscripts(0, broken.data(), uint32_t(broken.size()));
    EXPECT_EQ(player(0, 2)->queue[0].code, 0);
    EXPECT_EQ(player(0, 1)->queue[1].code, 27);
}

TEST_F(PlayCalls, AppliedCallsSetReadsAndTheFlippedRunHole)
{
    std::array<MkScript, 11> scripts{};
    book0 = MKPB_buildbook(book({slot(0)}, {play(0, 2, scripts, {3, 0, 0, 0, 0}),
                                            play(0, 1, scripts, {0x23, 0x15, 0x44, 0x92, 0x01}),
                                            play(1, 1, scripts, {0x31, 0, 0, 0, 0}),
                                            play(2, 1, scripts, {0x2C, 0x31, 0, 0, 0})}));
    hand(0, book0);
    struct Case {
        const char* what;
        uint32_t index;
        bool flip;
        uint8_t slots[5], weights[5];
        uint8_t hole;
        uint32_t flags;
    };
    // A read byte holds the weight in its high nibble and the slot in its low one: 0x23 is slot 3
    // with 2 x 7 = 14, and 0x92 is slot 2 with 63. Flipped, slots 3 and 4 exchange weights, while
    // 1 and 2 keep theirs but change places in the list. A run play takes its hole from its own
    // first byte. In the last row 0x2C names slot 12, so its weight is 0 instead of 14.
    const Case cases[] = {
        {"a pass play reads high nibble x 7", 1, false, {3, 5, 4, 2, 1}, {14, 7, 28, 63, 0}, 10, PLAYFLAG_NAMEDRECEIVERS},
        {"a flipped pass play exchanges reads", 1, true, {3, 5, 4, 1, 2}, {28, 7, 14, 0, 63}, 10,
         PLAYFLAG_NAMEDRECEIVERS},
        {"a run play reads its pass play's plain nibbles", 0, false, {3, 5, 4, 2, 1}, {2, 1, 4, 9, 0}, 3, 0},
        {"a flipped run goes to the mirror hole", 0, true, {3, 5, 4, 1, 2}, {4, 1, 2, 0, 9}, 4, 0},
        {"a read of slot 12 weighs nothing", 3, false, {12, 1, 0, 0, 0}, {0, 21, 0, 0, 0}, 10, PLAYFLAG_NAMEDRECEIVERS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Preset to the 10 that the pass rows expect afterwards; it also wipes the 3 or 4 that a
        // run row leaves behind.
        offencedata.hole = 10;
        call(0, c.index, 0);
        playcallwords.screenoptions = c.flip ? PLAYOPTION_FLIP : 0;
        PLAY_applycalls();
        EXPECT_EQ(offencedata.readcount, 5);
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(offencedata.readslots[i], c.slots[i]) << i;
            EXPECT_EQ(offencedata.readweights[i], c.weights[i]) << i;
        }
        EXPECT_EQ(offencedata.hole, c.hole);
        EXPECT_EQ(PlayFlags & PLAYFLAG_NAMEDRECEIVERS, c.flags);
        EXPECT_EQ(playcallwords.flippeddefence, c.flip ? 1 : 0);
        // Each slot has a pair of placement blocks, the one as written first and the mirrored one
        // right after it, so a flip adds 1.
        EXPECT_EQ(TEAM_game0()->playblock, PLAYBLOCK_SLOT + 2u * uint32_t(TEAM_game0()->playslot) + (c.flip ? 1u : 0u));
    }
}

TEST_F(PlayCalls, PlayersLineUpOnThePlacementWordsFromTheSpot)
{
    book0 = MKPB_buildbook(book({slot(0)}, {}));
    hand(0, book0);
    ball.spotx = 2 * YARD;
    ball.spoty = 10 * YARD;
    TEAM_setplay(0, 0, true);   // the mirrored block: x = 80 - 16k sixteenths
    TEAM_prepareplay(0);
    for (int k : {0, 5, 10}) {
        SCOPED_TRACE(k);
        const AssignTarget& target = assignshared.targets[k];
        // Targets are in sixteenths of a yard: the spot at 2 yards gives 32, so player 0 stands at
        // 112, player 5 at 32 and player 10 at -48. In y, the 10 yards of the spot give 160, and
        // they line up one yard behind it at 144.
        EXPECT_EQ(target.x, 32 + 80 - 16 * k);
        EXPECT_EQ(target.y, 160 - 16);
    }
    EXPECT_EQ(player(0, 0)->queue[0].code, STEP_WAIT);
    EXPECT_EQ(playcallwords.primaryreceiver, -1);
    // A stance index outside the table takes the first stance.
    uint32_t words[11];
    ASSERT_TRUE(PLAY_placement(0, words));
    // The x offset is the low 12 bits of the word as a signed number; shifting up and back down by
    // 20 extends its sign. The spot is not part of it, so player 1 reads 64.
    EXPECT_EQ(int32_t(words[1] << 20) >> 20, 80 - 16);
}

}  // namespace
