/*
 * Tests the accept-or-decline panel of a penalty: who decides, when the decision counts and which
 * texts describe the two results. A test flags one foul, opens the panel and steps it in ticks
 * while writing the global controller state it reads. With no active controller the answer comes
 * from a small script block; with one, from the buttons or the stick. The outcome is read back
 * from the choice bits, the message word, the flag count and the fouling team's penalty total. The
 * last test skips the panel and checks the result texts alone.
 */
#include "presentation/penaltypanel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "league/gamestats.h"
#include "league/penalties.h"
#include "match/cpuscripts.h"
#include "match/leaguelink.h"
#include "match/matchinput.h"
#include "match/player_fixture.h"
#include "presentation/reports.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t UP = 0x100000, DOWN = 0x400000, CONFIRM = 0x40000000;
// Field distances are fixed point with 20 fraction bits, so 8 * YD is eight yards.
constexpr int32_t YD = 1 << 20;

// A script block whose every entry answers `value` (call type 4 included); 0 gives a script with
// no verdict.
Bytes answering(uint8_t value)
{
    // The block opens with 14 little-endian four-byte offsets, 56 bytes in all. Each one holds 56,
    // the position just past the table, so all 14 entries share the single script appended there.
    Bytes out(14 * 4, 0);
    Bytes script = value ? Bytes{0x50, value, 0x00} : Bytes{0x50};
    for (uint32_t i = 0; i < 14; i++)
        for (int b = 0; b < 4; b++)
            out[4 * i + b] = uint8_t(56 >> (8 * b));
    out.insert(out.end(), script.begin(), script.end());
    return out;
}

// Starts each test on second down with eight yards to gain and no controller active, so the
// computer decides unless the test calls user().
class PenaltyPanel : public PlayerTest {
protected:
    void SetUp() override
    {
        PlayerTest::SetUp();
        *TEAM_game0() = {};
        *TEAM_game1() = {};
        // Three bytes are copied without a terminator; the records were zeroed just above.
        std::memcpy(TEAM_game0()->header.shortname, "AAA", 3);
        std::memcpy(TEAM_game1()->header.shortname, "BBB", 3);
        MATCH_fillleaguelink();
        // These two hooks are cleared after the link is filled, since filling it later could put
        // them back.
        MatchLink.applyresult = nullptr;
        MatchLink.officialsignal = nullptr;
        PEN_defaultlevels();
        PEN_reset();
        DISP_clearpenaltypanel();
        DISP_resetqueue();
        std::memset(ctrlactive, CTRLLIST_END, sizeof ctrlactive);
        PlayFlags = 0;
        gamestate.gamephase = 1;
        gamestate.secondsleft = 300;
        gamestate.down = 2;
        gamestate.linetogain = 8 * YD;
        EntryModeWord = 2;
        setscripts(255);
    }
    void TearDown() override
    {
        // A failed ASSERT leaves a test early with its panel still open, so it is closed here
        // before the next test starts.
        if (DISP_penaltyopen())
            DISP_closepenaltypanel();
        PCALL_setscripts(nullptr, 0);
        std::memset(ctrlactive, CTRLLIST_END, sizeof ctrlactive);
        PlayerTest::TearDown();
    }
    // The member holds the bytes because the registration is given a raw pointer. Assigning a new
    // block can free the old bytes, so registering must follow at once.
    void setscripts(uint8_t value)
    {
        block = answering(value);
        PCALL_setscripts(block.data(), uint32_t(block.size()));
        PCALL_loadscripts();
    }
    // Flags foul `id` on the player of `side`'s slot 3.
    void flag(int id, int side)
    {
        PlayFlags &= ~PLAYFLAG_BALLLIVE;
        int level = PEN_level(id);
        PEN_setlevel(id, 7);
        // A roll may call no foul, so the level is raised for the moment and up to 500 rolls are
        // made. The loop runs only while no flag is down, which is why callers reset the penalties
        // between cases.
        for (int i = 0; i < 500 && PEN_flagcount() == 0; i++)
            PEN_roll(id, player(side, 3), 0, 0);
        PEN_setlevel(id, level);
        // This ASSERT returns from the helper only; the calling test carries on after a failure.
        ASSERT_EQ(PEN_flagcount(), 1);
    }
    // Advances the open panel 2 ticks a step for `ticks`.
    void run(int ticks)
    {
        // An even count gives exactly ticks / 2 steps, so run(150) makes 75; an odd one is rounded
        // up to the next step.
        for (int t = 0; t < ticks; t += 2)
            DISP_penaltystep(2);
    }
    // The offence's user plays controller 2.
    void user()
    {
        ctrlactive[0] = 2;
        ctrlside[2] = 0;
        PlayFlags |= PLAYFLAG_USEROFFENCE;
        gamestate.stepbuttons[2] = 0;
        gamestate.inputs[2] = CtrlInput{0, 16, 16, 0, 0};
    }
    static int penalties(int side) { return TEAM_data(side)->playbuffer[TC_PENALTIES]; }
    Bytes block;
};

// Each case spans 174 ticks: nothing is decided at 150, the choice stands at 152, the panel is
// still up at 172 and gone at 174. Only then are the flags cleared and an accepted foul counted.
TEST_F(PenaltyPanel, TheComputerAsksItsScriptAfter150TicksAndTheChoiceGoesToThePenaltyCode)
{
    struct Case {
        const char* what;
        uint8_t answer;
        bool declined;
    };
    const Case cases[] = {{"255 accepts", 255, false}, {"254 declines", 254, true}, {"no verdict accepts", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PEN_reset();
        TEAM_game1()->playbuffer[TC_PENALTIES] = 0;
        setscripts(c.answer);
        flag(11, 1);   // the defence offside: the offence chooses
        DISP_penaltypanel(11, 5 * YD, 1, 3 * YD, 3);
        ASSERT_TRUE(DISP_penaltyopen());
        EXPECT_EQ(DISP_getmsgactive(), 1);
        run(150);
        EXPECT_FALSE(DISP_penaltychoice() & 0x80) << "decided too early";
        run(2);
        EXPECT_TRUE(DISP_penaltychoice() & 0x80);
        // Bit 0x80 says a decision was made, and bit 0 says it was to decline.
        EXPECT_EQ(DISP_penaltychoice() & 1, c.declined ? 1 : 0);
        run(20);
        EXPECT_TRUE(DISP_penaltyopen()) << "closed before 20 ticks";
        run(2);
        EXPECT_FALSE(DISP_penaltyopen());
        EXPECT_EQ(DISP_getmsgactive(), 0);
        EXPECT_EQ(PEN_flagcount(), 0);
        EXPECT_EQ(penalties(1), c.declined ? 0 : 1);
    }
}

TEST_F(PenaltyPanel, AUserChoosesWithTheStickOrTheButtonsAndConfirms)
{
    struct Press {
        int at;              // ticks after opening
        uint32_t buttons;
        uint8_t stick;       // analog y, 16 centre
    };
    struct Case {
        const char* what;
        std::vector<Press> presses;
        bool declined;
    };
    // Accept is selected at the start, so a lone confirm accepts. In the last case the press at
    // tick 10 falls in the dead time, and the confirm at 60 still accepts.
    const Case cases[] = {
        {"confirm without moving", {{40, CONFIRM, 16}}, false},
        {"down, then confirm", {{40, DOWN, 16}, {50, 0, 16}, {60, CONFIRM, 16}}, true},
        {"the stick down, then confirm", {{40, 0, 30}, {50, 0, 16}, {60, CONFIRM, 16}}, true},
        {"down, up, confirm", {{40, DOWN, 16}, {44, UP, 16}, {50, 0, 16}, {60, CONFIRM, 16}}, false},
        {"presses in the first 30 ticks count for nothing", {{10, DOWN, 16}, {20, 0, 16}, {60, CONFIRM, 16}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PEN_reset();
        TEAM_game1()->playbuffer[TC_PENALTIES] = 0;
        user();
        PlayerRec* held = player(0, 0);
        // A nonzero value, so that the panel's clearing of it can be seen.
        held->controller = 0x42;
        gamestate.controlled[2] = held;
        flag(11, 1);
        DISP_penaltypanel(11, 5 * YD, 1, 3 * YD, 3);
        EXPECT_EQ(held->controller, 0) << "the deciding user's player is let go";
        size_t next = 0;
        // The 400-tick limit turns a panel that never closes into a failed check instead of an
        // endless loop.
        for (int t = 0; t < 400 && DISP_penaltyopen(); t += 2) {
            // A press stays in the controller state until the next entry replaces it, so releases
            // are entries of their own.
            while (next < c.presses.size() && c.presses[next].at <= t) {
                gamestate.stepbuttons[2] = c.presses[next].buttons;
                gamestate.inputs[2] = CtrlInput{0, 16, c.presses[next].stick, uint8_t(c.presses[next].stick != 16), 0};
                next++;
            }
            DISP_penaltystep(2);
        }
        EXPECT_FALSE(DISP_penaltyopen());
        EXPECT_EQ(penalties(1), c.declined ? 0 : 1);
    }
}

// The dead-ball flow clears the boxes and the busy word once the wait counter runs low; the panel
// keeps both up for as long as the user takes, and a button held when it opened is no confirmation.
TEST_F(PenaltyPanel, TheEventHoldsTheDisplayUntilTheUserDecides)
{
    user();
    flag(11, 1);
    gamestate.stepbuttons[2] = CONFIRM;
    DISP_queuepenaltypanel(11, 5 * YD, 1, 3 * YD, 3);
    DISP_runevent();
    ASSERT_TRUE(DISP_penaltyopen());
    for (int t = 0; t < 2000; t += 2) {
        // The flow's own count between the display's steps.
        DISP_setwaitcounter(int16_t(DISP_waitcounter() - 2));
        // Without a top-up from the panel, taking 2 off each round would soon bring the counter
        // down to 15.
        ASSERT_GT(DISP_waitcounter(), 15) << t;
        DISP_penaltystep(2);
        ASSERT_EQ(DISP_getmsgactive(), 1) << t;
    }
    EXPECT_TRUE(DISP_penaltyopen());
    gamestate.stepbuttons[2] = 0;
    // One step has to see the button up before pressing it again counts as a confirmation.
    run(2);
    gamestate.stepbuttons[2] = CONFIRM;
    run(30);
    EXPECT_FALSE(DISP_penaltyopen());
    EXPECT_EQ(DISP_getmsgactive(), 0);
    EXPECT_EQ(penalties(1), 1);
}

// Side 0 has the ball, and spots count from midfield toward the other goal. A spot of +5 yards
// reads BBB 45 and -2 reads AAA 48. From -2 with the line to gain at +8, ten yards remain, hence
// 3RD AND 10; from 0 it is eight.
TEST_F(PenaltyPanel, ResultTextsForEachSideOfTheChoice)
{
    struct Case {
        const char* what;
        int fouling;                 // side 0 has the ball
        int16_t period, seconds, score0, score1;
        uint16_t entrymode;
        PlayOutcome accepted, play;
        int acceptdown, declinedown;
        int32_t acceptspot, declinespot;
        const char* accept;
        const char* decline;
    };
    const PlayOutcome none{};
    const Case cases[] = {
        {"down and spot either way", 1, 1, 300, 0, 0, 2, {0, 0, 5 * YD, 0x8, 1}, {0, 0, -2 * YD, 0, 3}, 1, 3, 5 * YD,
         -2 * YD, "1ST AND 10 ON BBB 45", "3RD AND 10 ON AAA 48"},
        {"the offence fouls on the half's last play", 0, 2, 0, 0, 0, 2, {0, 0, -10 * YD, 0, 2}, none, 2, 3, -10 * YD, 0,
         "END OF HALF", "END OF HALF"},
        {"the defence fouls on the half's last play: an untimed down", 1, 2, 0, 0, 0, 2, {0, 0, 5 * YD, 0x8, 1}, none,
         1, 3, 5 * YD, 0, "1ST AND 10 ON BBB 45", "END OF HALF"},
        {"tied at the end of the fourth", 0, 4, 0, 7, 7, 2, {0, 0, -10 * YD, 0, 2}, none, 2, 3, -10 * YD, 0, "OVERTIME",
         "OVERTIME"},
        {"ahead at the end of the fourth", 0, 4, 0, 10, 7, 2, {0, 0, -10 * YD, 0, 2}, none, 2, 3, -10 * YD, 0,
         "END OF GAME", "END OF GAME"},
        {"tied at the end of an exhibition's overtime", 0, 5, 0, 7, 7, 2, {0, 0, -10 * YD, 0, 2}, none, 2, 3, -10 * YD,
         0, "OVERTIME", "END OF GAME"},
        {"tied at the end of a tournament's overtime", 0, 5, 0, 7, 7, 5, {0, 0, -10 * YD, 0, 2}, none, 2, 3, -10 * YD,
         0, "OVERTIME", "OVERTIME"},
        {"repeat third down", 0, 1, 300, 0, 0, 2, {0, 0, -10 * YD, 0x2, 3}, none, 3, 4, -10 * YD, 0, "REPEAT 3RD DOWN",
         "4TH AND 8 ON 50"},
        {"reverse turnover", 1, 1, 300, 0, 0, 2, {0, 0, 5 * YD, 0x2, -1}, {0, 0, 0, 0x4, 1}, -1, 1, 5 * YD, 0,
         "REVERSE TURNOVER", "TURNOVER ON DOWNS"},
        {"retry the extra point", 1, 1, 300, 0, 0, 2, {0, 0, 48 * YD, 0, 0}, {0, 0, 0, 0, -1}, 0, -1, 48 * YD, 0,
         "RETRY EXTRA POINT", "PAT NO GOOD"},
        {"turnover on downs when accepted, a touchdown when declined", 1, 1, 300, 0, 0, 2, {0, 0, 0, 0x4, 1},
         {6, 0, 0, 0x10, -1}, 1, -1, 0, 0, "TURNOVER ON DOWNS", "TOUCHDOWN"},
        {"a safety, and a field goal kept", 0, 1, 300, 0, 0, 2, {-2, 0, -50 * YD, 0x10, -1}, {3, 0, 0, 0x10, -1}, -1,
         -1, 0, 0, "SAFETY", "FIELD GOAL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PEN_reset();
        flag(11, c.fouling);
        gamestate.gamephase = c.period;
        gamestate.secondsleft = c.seconds;
        TEAM_game0()->score = c.score0;
        TEAM_game1()->score = c.score1;
        EntryModeWord = c.entrymode;
        gamestate.accepted = c.accepted;
        gamestate.outcome = c.play;
        // Both arrays must be at least as long as the 48 passed as the last argument below.
        char accept[48], decline[48];
        DISP_penaltyresults(11, c.acceptspot, c.acceptdown, c.declinespot, c.declinedown, accept, decline, 48);
        EXPECT_STREQ(accept, c.accept);
        EXPECT_STREQ(decline, c.decline);
    }
}

}  // namespace
