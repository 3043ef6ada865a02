/*
 * Checks how byte scripts lead to play calls: the interpreter gives a verdict, the call types turn
 * it into a result word, and a pick turns a formation into a play. The Scripts fixture resets the
 * shared game state, hands over small hand-made blocks and books, and takes them back at the end.
 * Picks adds a tiny offence book for weights and recognition. BuilderScripts loads the scripts and
 * books of the built playbook.dat instead and asks for calls in whole game situations, over and
 * over because the scripts draw random numbers. State has to be set before a call, since the
 * script variables are filled from it.
 */
#include "match/cpuscripts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "assign/playbook_fixture.h"
#include "engine/random.h"
#include "frontend/usersettings.h"
#include "league/players.h"
#include "match/ball.h"
#include "match/humancontrol.h"
#include "match/matchinput.h"
#include "match/player.h"
#include "match/playcallservices.h"
#include "match/playscripts.h"
#include "match/state.h"

#include "engine/arena_fixture.h"

namespace {

using namespace playfixture;

// Size of the block's table of fourteen four-byte offsets, 56 bytes; the script bytes follow it.
constexpr uint32_t HEAD = 14 * 4;

// A block whose entries point at the given scripts, the last one ending the block; the other
// entries point at a lone end-of-case just after the offsets.
Bytes scriptblock(const std::vector<Bytes>& scripts)
{
    // The lone end-of-case takes byte 56, so the first script starts at 57, the HEAD + 1 that
    // interpret() passes on. Each later start is simply the size reached so far, which is why the
    // table is filled in while the scripts are appended.
    Bytes out(HEAD, 0);
    out.push_back(0x00);
    for (uint32_t i = 0; i < 14; i++) {
        // An entry without a script of its own reads as one that ends at once, so a test that runs
        // the wrong entry gets no call instead of stray bytes.
        uint32_t at = HEAD;
        if (i < scripts.size()) {
            at = uint32_t(out.size());
            out.insert(out.end(), scripts[i].begin(), scripts[i].end());
        }
        // Table offsets are stored low byte first, 57 as 39 00 00 00 in hex, while the jump
        // offsets inside the scripts have their high byte first.
        for (int b = 0; b < 4; b++)
            out[4 * i + b] = uint8_t(at >> (8 * b));
    }
    return out;
}

// Base of all the tests here: a fixed random seed, a cleared game with side 0 on offence, and
// helpers that build a block, install it and run it. Tests change just the state they are about,
// so a new global that calls depend on needs a reset in SetUp, or one test's value leaks into the
// next.
class Scripts : public ArenaTest {
protected:
    void SetUp() override
    {
        ArenaTest::SetUp();
        // With a fixed seed the tallies and repeated calls further down draw the same numbers on
        // each run, so their thresholds cannot fail now and then by chance.
        RAND_fixseed(true, 777);
        RAND_init(4);
        std::memset(static_cast<void*>(&gamestate), 0, sizeof(gamestate));
        *TEAM_game0() = {};
        *TEAM_game1() = {};
        offenceside = 0;
        defenceside = 1;
        PlayFlags = 0;
        snapat = 0;
        ball = BallRec{};
        gamestate.down = 1;
        gamestate.gamephase = 1;
        // The seconds left in the half and in the game are built from this length: with 100
        // seconds left in period 1 they are 100 + 180 = 280 and 100 + 3 * 180 = 640.
        gamestate.periodlength = 180;
        std::memset(usersettings, 0, sizeof usersettings);
        // The neutral position of the run and pass slider. Left at the zero of the memset it would
        // be a full run lean, and picks would no longer follow the book's weights.
        usersettings[20] = 5;
        pcalllastplay = -1;
        pcallscreenplay = -1;
        playcallwords = {-1, -1, 0, 0, -1, -1, 1, 0, 0};
        ctrlactive[0] = CTRLLIST_END;
        PCALL_setskill(-1);
        // Forgets the plays remembered by an earlier test, which would otherwise raise the
        // recognition level and shift the weights of a pick.
        PCALL_reset();
    }
    // The block and the books are bytes held by the fixture or by a test, so null buffers are put
    // in their place before that memory goes away.
    void TearDown() override
    {
        PCALL_setscripts(nullptr, 0);
        PLAYBK_setbuffer(nullptr, 0, 0, false, 0);
        PLAYBK_setbuffer(nullptr, 0, 1, false, 0);
        ArenaTest::TearDown();
    }
    // Runs one script as entry 0; the verdict.
    int interpret(const Bytes& script)
    {
        // The block is kept in a member, not a local, so its bytes outlive this call. The script
        // is the last thing in the block, so running off the script also runs off the block, which
        // the cut-short cases rely on.
        code = scriptblock({script});
        PCALL_setscripts(code.data(), uint32_t(code.size()));
        return PCALL_interpret(HEAD + 1);
    }
    // Installs a whole list, the script at index i becoming entry i, for tests that go through
    // PCALL_runoffense and PCALL_rundefense. Those choose the entry themselves, whereas
    // interpret() is given the start offset.
    void scripts(const std::vector<Bytes>& list)
    {
        code = scriptblock(list);
        PCALL_setscripts(code.data(), uint32_t(code.size()));
        PCALL_loadscripts();
    }
    // book0 and book1 hold the bytes of the books handed over for the offence (0) and the defence
    // (1).
    Bytes code, book0, book1;
};

// A switch on var 3 with case labels 1 and 2 (bodies as given), a default that ends the case, and
// "pick 9" after the switch.
Bytes switchscript(const Bytes& body1, const Bytes& body2)
{
    // Layout of the switch: the low nibble of 0x22 is the number of case entries, 0x83 selects var
    // 3, then come two offsets, high byte first, to the end of the switch and to the default. Both
    // count from the switch's own opcode and stay zero until the bodies' sizes are known.
    Bytes s = {0x22, 0x83, 0, 0, 0, 0};
    size_t entry1 = s.size();
    s.insert(s.end(), {0x60, 0x00, 0x01, 0, 0});
    s.insert(s.end(), body1.begin(), body1.end());
    size_t entry2 = s.size();
    // A case entry's offset counts from the entry itself and leads to the next entry, tried when
    // the label does not match. With a two-byte body it is 5 + 2 = 7.
    s[entry1 + 4] = uint8_t(entry2 - entry1);
    s.insert(s.end(), {0x60, 0x00, 0x02, 0, 0});
    s.insert(s.end(), body2.begin(), body2.end());
    size_t def = s.size();
    s[entry2 + 4] = uint8_t(def - entry2);
    s.push_back(0x00);
    size_t end = s.size();
    s.insert(s.end(), {0x40, 9});
    // For two-byte bodies the entries lie at 6 and 13, the default at 20 and the pick 9 at 21.
    // Only the low offset bytes are written, so the whole script must stay below 256 bytes.
    s[3] = uint8_t(end);
    s[5] = uint8_t(def);
    return s;
}

// Runs one small script per row straight through the interpreter. The rows cover the verdicts,
// tests, labels met by falling through, switches, and malformed scripts, which have to end with
// VERDICT_NONE and not loop or read past the block.
TEST_F(Scripts, InterpreterVerdictsTestsAndSwitches)
{
    struct Case {
        const char* what;
        Bytes script;
        int16_t var3;
        int verdict;
        int16_t value;   // verdict 1 and 2: scriptverdict; 4: scriptresult
    };
    // if var3 == 2 (compare byte c): pick 1, else pick 2.
    auto test = [](uint8_t c, Bytes literal) {
        // 0x11 is followed by the offset taken when the test fails, the operand 0x83 for var 3,
        // the compare byte and a literal of two bytes, high byte first. The literal 0x3FFF has bit
        // 13 set and so reads as -1.
        Bytes s = {0x11, 0, 0, 0x83, c};
        s.insert(s.end(), literal.begin(), literal.end());
        s.insert(s.end(), {0x40, 1});
        // At this point the script is 9 bytes long, so a failing test jumps from the opcode at 0
        // to the pick 2 at 9, while a test that holds runs on into the pick 1 at 7.
        s[2] = uint8_t(s.size());
        s.insert(s.end(), {0x40, 2});
        return s;
    };
    // The top two bits of an operand's or label's first byte tell its kind: 0x00 a two-byte
    // literal, 0x80 a variable, 0x40 an offence formation, 0xC0 a defence formation. So 0x9D is
    // variable 29, one past the last, and the zero-offset row fails because var 3 is 3, matches
    // neither label, and the step to the next entry would stay in place.
    const Case cases[] = {
        {"end of case with no switch open", {0x00}, 0, VERDICT_ENDED, 0},
        {"pick", {0x7F, 0x40, 5}, 0, VERDICT_PICK, 5},
        {"value, low byte first", {0x50, 0x34, 0x12}, 0, VERDICT_VALUE, 0x1234},
        {"result nibble", {0x33}, 0, VERDICT_RESULT, 3},
        {"test holds", test(0, {0x00, 0x02}), 2, VERDICT_PICK, 1},
        {"test fails: jump from the opcode", test(0, {0x00, 0x02}), 3, VERDICT_PICK, 2},
        {"compare byte 1 is equal too", test(1, {0x00, 0x02}), 2, VERDICT_PICK, 1},
        {"less", test(2, {0x00, 0x02}), 1, VERDICT_PICK, 1},
        {"not equal", test(6, {0x00, 0x02}), 2, VERDICT_PICK, 2},
        {"bit 13 sign-extends a literal", test(0, {0x3F, 0xFF}), -1, VERDICT_PICK, 1},
        {"a 0x60 reached by falling through is skipped", {0x60, 0x00, 0x01, 0x00, 0x05, 0x40, 7}, 0, VERDICT_PICK, 7},
        {"a variable label of a fallen-through 0x60", {0x60, 0x83, 0x00, 0x05, 0x40, 7}, 0, VERDICT_PICK, 7},
        // A formation label is one byte: skipping two would read the offset's low byte as the opcode.
        {"a formation label of a fallen-through 0x60", {0x60, 0x45, 0x00, 0x05, 0x40, 7}, 0, VERDICT_PICK, 7},
        {"a defence formation label of a fallen-through 0x60", {0x60, 0xC2, 0x00, 0x05, 0x40, 7}, 0, VERDICT_PICK, 7},
        {"switch: first case", switchscript({0x40, 1}, {0x40, 2}), 1, VERDICT_PICK, 1},
        {"switch: second case", switchscript({0x40, 1}, {0x40, 2}), 2, VERDICT_PICK, 2},
        {"switch: no match, the default's end of case closes it", switchscript({0x40, 1}, {0x40, 2}), 5,
         VERDICT_PICK, 9},
        {"switch: a case ends and leaves the switch", switchscript({0x00}, {0x40, 2}), 1, VERDICT_PICK, 9},
        {"switch: a case falls into the next one", switchscript({0x7F}, {0x40, 2}), 1, VERDICT_PICK, 2},
        // Faults: no verdict.
        {"compare byte above 6", test(7, {0x00, 0x02}), 2, VERDICT_NONE, 0},
        {"variable 29 does not exist", {0x11, 0, 8, 0x9D, 0, 0x00, 0x02, 0x40, 1}, 0, VERDICT_NONE, 0},
        {"a failing test with offset 0 would loop", {0x11, 0, 0, 0x83, 0, 0x00, 0x02, 0x40, 1}, 3, VERDICT_NONE, 0},
        {"a jump past the block", {0x11, 0x10, 0, 0x83, 0, 0x00, 0x02, 0x40, 1}, 3, VERDICT_NONE, 0},
        {"an operand cut by the block's end", {0x11, 0, 8, 0x00}, 0, VERDICT_NONE, 0},
        {"a value cut by the block's end", {0x50, 0x34}, 0, VERDICT_NONE, 0},
        {"a case entry with a zero offset", {0x22, 0x83, 0, 20, 0, 20, 0x60, 0, 1, 0, 0, 0x60, 0, 2, 0, 5}, 3,
         VERDICT_NONE, 0},
        {"running off the end", {0x7F, 0x7F}, 0, VERDICT_NONE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gamestate.situation[3] = c.var3;
        // Both words start at a value no row expects, so a result left over from the row before
        // cannot pass for a fresh one.
        gamestate.scriptverdict = gamestate.scriptresult = -99;
        ASSERT_EQ(interpret(c.script), c.verdict);
        // A pick and a plain value share scriptverdict, while the result nibble has a word of its
        // own. For the other verdicts the row's value is not looked at.
        if (c.verdict == VERDICT_PICK || c.verdict == VERDICT_VALUE) {
            EXPECT_EQ(gamestate.scriptverdict, c.value);
        }
        if (c.verdict == VERDICT_RESULT) {
            EXPECT_EQ(gamestate.scriptresult, c.value);
        }
    }
}

// Each switch that is entered without reaching its end of case stays open, so n of them in a row
// are n levels deep. Nine levels still reach the pick; the tenth gives no verdict.
TEST_F(Scripts, NineSwitchesMayBeOpenButNotTen)
{
    // n empty switches in a row, each defaulting to the next; all end at the final "pick 4".
    auto nested = [](int n) {
        Bytes s;
        uint32_t total = uint32_t(n) * 7 + 2;
        for (int i = 0; i < n; i++) {
            // The distance from this switch to the final pick. For n = 9 the pick lies at 63, so
            // the first switch stores 63 and the last, at 56, stores 7. The default offset 7 is
            // the size of one such switch and leads straight to the next.
            uint32_t end = total - 2 - uint32_t(s.size());
            s.insert(s.end(), {0x20, 0x00, 0x00, uint8_t(end >> 8), uint8_t(end), 0, 7});
        }
        s.insert(s.end(), {0x40, 4});
        return s;
    };
    EXPECT_EQ(interpret(nested(9)), VERDICT_PICK);
    EXPECT_EQ(interpret(nested(10)), VERDICT_NONE);
}

// A formation label matches when the selector's play is one of that formation's entries. The play
// slot alone is compared: 0x6007 finds the entry 0x0007 although its kind bits differ.
TEST_F(Scripts, CaseLabelsNameTheFormationsOfEitherBook)
{
    MkBook b = book({slot(0)}, {});
    b.formations = {{"A", {{0x2003, 10}, {0x4005, 10}}}, {"B", {{0x0007, 10}}}};
    book0 = MKPB_buildbook(b);
    b.formations = {{"A", {{0x0009, 10}}}};
    book1 = MKPB_buildbook(b);
    hand(0, book0);
    hand(1, book1);
    // switch var3: case formation 1 of the offence: pick 1; case formation 0 of the defence: pick 2.
    const Bytes script = {0x22, 0x83, 0, 19, 0, 18, 0x60, 0x41, 0, 6, 0x40, 1, 0x60, 0xC0, 0, 6, 0x40, 2, 0x00, 0x40, 9};
    const struct {
        int16_t selector;
        int16_t pick;
    } cases[] = {{7, 1}, {0x6007, 1}, {9, 2}, {3, 9}, {5, 9}};
    // Plays 3 and 5 are in the offence's formation 0, which no label names, so they take the
    // default and come out at the pick 9.
    for (auto c : cases) {
        gamestate.situation[3] = c.selector;
        ASSERT_EQ(interpret(script), VERDICT_PICK) << c.selector;
        EXPECT_EQ(gamestate.scriptverdict, c.pick) << c.selector;
    }
}

// The same script bytes mean different things for each call type. A value is a play for a call, a
// play with bit 15 for an audible, a request for a time-out, and an answer for a penalty; the rows
// also fix what each type returns when the script gives no value.
TEST_F(Scripts, CallTypesTurnVerdictsIntoResults)
{
    struct Case {
        const char* what;
        bool offence;
        int type;
        Bytes script;
        int16_t control;      // the calling side's user controller word
        uint16_t result;
        int16_t snapat;
        uint32_t flags;
    };
    // The broken script is a test with compare byte 7, above the highest allowed 6, so it stops
    // without a verdict. An ended and a broken script give the same result for a call but not for
    // an audible, which returns 0 for the broken one.
    const Bytes ended = {0x00}, broken = {0x11, 0x00, 0x08, 0x83, 0x07, 0x00, 0x00};
    auto value = [](uint8_t v) { return Bytes{0x50, v, 0x00}; };
    const Case cases[] = {
        {"call: a value", true, 0, {0x50, 0x34, 0x12}, 0, 0x1234, 0, 0},
        {"call: no verdict", true, 0, ended, 0, PCALL_NOCALL, 0, 0},
        {"call: a broken script", true, 0, broken, 0, PCALL_NOCALL, 0, 0},
        {"defence call: a value", false, 0, value(7), 0, 7, 0, 0},
        {"audible: bit 15 on the value", true, 2, value(0x12), 0, 0x8012, 0, 0},
        {"audible: ended", true, 2, ended, 0, PCALL_NOCALL, 0, 0},
        {"audible: cut short", true, 2, broken, 0, 0, 0, 0},
        {"defence audible", false, 2, value(3), 0, 0x8003, 0, 0},
        {"time-out 252: snap at 40", true, 3, value(252), 0, PCALL_NOCALL, 40, 0},
        {"time-out 253: snap at two", true, 3, value(253), 0, PCALL_NOCALL, 0, PLAYFLAG_SNAPATTWO},
        {"time-out 254: quick snap", true, 3, value(254), 0, PCALL_NOCALL, 0, PLAYFLAG_QUICKSNAP},
        {"time-out 255", true, 3, value(255), 0, PCALL_TIMEOUTCALL, 0, 0},
        {"time-out: another value", true, 3, value(9), 0, PCALL_NOCALL, 0, 0},
        {"defence time-out: any value", false, 3, value(9), 0, PCALL_TIMEOUTCALL, 0, 0},
        {"defence time-out: a pick", false, 3, {0x40, 0}, 0, PCALL_NOCALL, 0, 0},
        {"penalty 254 declines", true, 4, value(254), 0, PCALL_DECLINE, 0, 0},
        {"penalty 255 accepts", true, 4, value(255), 0, PCALL_ACCEPT, 0, 0},
        {"penalty 252, computer side: decline", true, 4, value(252), 0, PCALL_DECLINE, 0, 0},
        {"penalty 252, user side: no answer", true, 4, value(252), 0x41, PCALL_NOCALL, 0, 0},
        {"penalty 253, computer side: accept", false, 4, value(253), 0, PCALL_ACCEPT, 0, 0},
        {"penalty 253, user side: no answer", false, 4, value(253), 0x40, PCALL_NOCALL, 0, 0},
        {"penalty, another value", true, 4, value(7), 0, PCALL_NOCALL, 0, 0},
    };
    ctrlactive[0] = 1;
    ctrlactive[1] = CTRLLIST_END;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> list(9, ended);
        // Offence types 0 to 4 use the entries 0 to 4. The defence's types 0 to 3 use 5 to 8, and
        // for penalties it shares entry 4 with the offence.
        uint32_t entry = c.offence ? uint32_t(c.type) : c.type == 4 ? 4u : 5u + uint32_t(c.type);
        list[entry] = c.script;
        scripts(list);
        // A time-out script may set snapat or a snap flag in place of asking for a time-out, so
        // both are cleared before each row.
        snapat = 0;
        PlayFlags = 0;
        // A non-zero control word just marks the calling side as a user's; controller 1, the one
        // in the active list, is then put on that side. With 0 the user flags stay clear and the
        // computer's answers to 252 and 253 apply.
        if (c.control) {
            PlayFlags = c.offence ? PLAYFLAG_USEROFFENCE : PLAYFLAG_USERDEFENCE;
            ctrlside[1] = uint8_t(c.offence ? offenceside : defenceside);
        }
        // Counting draws around the call pins down how many the variables take. None of these
        // scripts draws anything itself, so an extra draw would shift the random sequence for
        // whatever runs after a call.
        uint32_t before = RAND_drawcount();
        uint16_t result = c.offence ? PCALL_runoffense(c.type) : PCALL_rundefense(c.type);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(RAND_drawcount() - before, 2u) << "two draws for the variables";
        EXPECT_EQ(snapat, c.snapat);
        EXPECT_EQ(PlayFlags & (PLAYFLAG_SNAPATTWO | PLAYFLAG_QUICKSNAP), c.flags);
    }
    // The pre-snap check answers the offence's called play whatever its script says.
    TEAM_game0()->playslot = int16_t(0x4000 | 37);
    // Entry 1 would give the value 5, yet the answer is 37: the play slot of the offence's call
    // with its kind bits 0x4000 taken off.
    scripts({ended, value(5)});
    EXPECT_EQ(PCALL_runoffense(1), 37);
    // Without a block nothing is called.
    PCALL_setscripts(nullptr, 0);
    EXPECT_EQ(PCALL_runoffense(0), PCALL_NOCALL);
    // An audible without a block returns 0, not PCALL_NOCALL, just as it does for a broken script.
    EXPECT_EQ(PCALL_runoffense(2), 0);
}

// Vars 0 to 9 describe the game as the offence sees it even when the defence asks: own time-outs
// 2, the other side's 3, and a margin of 10 - 17 = -7 in all rows.
TEST_F(Scripts, VariablesFromTheOffencesPointOfView)
{
    TEAM_game0()->score = 10;
    TEAM_game0()->timeouts = 2;
    TEAM_game0()->header.teamid = 12;
    TEAM_game1()->score = 17;
    TEAM_game1()->timeouts = 3;
    TEAM_game1()->header.teamid = 20;
    // Yards count from midfield, so a ball at -20 has 50 + 20 = 70 yards to the goal, var 5. The
    // line to gain is 7.5 yards ahead and var 4 drops the half, giving 7.
    ball.spoty = -20 * YARD;
    ball.spotx = 3 * YARD;
    gamestate.linetogain = -12 * YARD - YARD / 2;
    gamestate.secondsleft = 100;
    gamestate.playclock = 25;
    PlayFlags = 0x12345 | PLAYFLAG_GAMECLOCK;
    struct Case {
        const char* what;
        bool offence;
        int16_t down, period;
        int16_t want[10];   // vars 0..9
    };
    // In the last two columns the seconds left grow by the 180 of each period still to come in the
    // half and in the game. Period 2 has none left in its half but two in the game: 100 and 100 +
    // 360 = 460. From period 4 on both are the plain 100.
    const Case cases[] = {
        {"offence, period 1", true, 3, 1, {2, 3, -7, 3, 7, 70, 1, 100, 280, 640}},
        {"defence, period 2", false, 2, 2, {2, 3, -7, 2, 7, 70, 2, 100, 100, 460}},
        {"offence at a try", true, DOWN_TRY, 3, {2, 3, -7, 4, 7, 70, 3, 100, 280, 280}},
        {"defence at a try", false, DOWN_TRY, 4, {2, 3, -7, 1, 7, 70, 4, 100, 100, 100}},
        {"kickoff", true, DOWN_KICKOFF, 5, {2, 3, -7, 1, 7, 70, 5, 100, 100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gamestate.down = c.down;
        gamestate.gamephase = c.period;
        c.offence ? PCALL_offensevars(0) : PCALL_defensevars(0);
        const int16_t* v = gamestate.situation;
        for (int i = 0; i < 10; i++)
            EXPECT_EQ(v[i], c.want[i]) << "var " << i;
        // Var 10 is a random draw from 0 to 99, so its range is all that can be checked.
        EXPECT_GE(v[10], 0);
        EXPECT_LT(v[10], 100);
        EXPECT_EQ(v[12], 25);
        EXPECT_EQ(v[13], 48);
        EXPECT_EQ(v[15], 1);
        // Var 3 cannot tell these downs apart: a kickoff reads as first down, and a try as fourth
        // for the offence but first for the defence. Scripts need vars 16 and 17 to know.
        EXPECT_EQ(v[16], c.down == DOWN_KICKOFF);
        EXPECT_EQ(v[17], c.down == DOWN_TRY);
        // A variable has 16 bits, so the upper half of the play flags is lost; a script can test
        // the low 16 alone.
        EXPECT_EQ(uint16_t(v[18]), uint16_t((0x12345 | PLAYFLAG_GAMECLOCK) & 0xFFFF));
        // Unlike the score and the time-outs, this one belongs to the side that asks: 12 for the
        // offence, 20 for the defence.
        EXPECT_EQ(v[21], c.offence ? 12 : 20);
        EXPECT_EQ(v[22], -1);
    }
}

// For a penalty the variables describe two outcomes, the play as it ended and the play with the
// penalty accepted, so that a script can compare them.
TEST_F(Scripts, PenaltyVariablesCompareTheAcceptedOutcome)
{
    gamestate.down = 3;
    gamestate.outcome = {0, 0, 10 * YARD, OUTCOME_TURNOVER, 1};
    gamestate.accepted = {0, 0, 5 * YARD + YARD / 4, 0, 2};
    PCALL_offensevars(4);
    const int16_t* v = gamestate.situation;
    // The down comes from the play's outcome and not from gamestate.down, which is 3 here. v
    // points into the shared array, so the later calls refill what it reads.
    EXPECT_EQ(v[3], 1);      // the play's next down
    EXPECT_EQ(v[25], -5);    // -4.75 yards to the nearest yard
    EXPECT_EQ(v[26], 2);     // the accepted next down
    EXPECT_EQ(v[27], 1);     // the play turns the ball over on downs, the accepted outcome does not
    EXPECT_EQ(v[28], 5);
    // The sign of var 27 depends on who asks: the same pair of outcomes gives 1 for the offence
    // and -1 for the defence.
    PCALL_defensevars(4);
    EXPECT_EQ(v[27], -1);
    EXPECT_EQ(v[5], 40);     // from the play's spot
    PlayFlags = PLAYFLAG_POSSCHANGED;
    gamestate.accepted.flags = OUTCOME_PENALTYCHANGE;
    PCALL_offensevars(4);
    EXPECT_EQ(v[27], 1);
    PCALL_defensevars(4);
    EXPECT_EQ(v[27], -1);
}

// Adds a small offence book whose formations cover a normal weight, all weights zero, and no
// entries at all. Formation 3 does not exist in it, which the tests use as the missing one.
class Picks : public Scripts {
protected:
    // Offence formation 0: {run 40, pass 0}; 1: all weights 0; 2: empty.
    void SetUp() override
    {
        Scripts::SetUp();
        MkBook b = book({slot(0)}, {});
        b.formations = {{"RUNPASS", {{0x4001, 40}, {0x2002, 0}}}, {"ZERO", {{0x4003, 0}, {0x2004, 0}}}, {"EMPTY", {}}};
        book0 = MKPB_buildbook(b);
        hand(0, book0);
    }
    // How often each entry is picked from formation g of the book in n picks.
    std::vector<int> tally(int bookn, int16_t g, int n, int entries)
    {
        std::vector<int> counts(size_t(entries), 0);
        for (int i = 0; i < n; i++) {
            // The pick takes its formation from scriptverdict, as it would after a script's pick,
            // so the number is set again for each round.
            gamestate.scriptverdict = g;
            uint16_t word = PCALL_pickplay(bookn);
            // A formation is a four-byte head and then four bytes per entry: the play word, low
            // byte first, at 4 + 4e and its weight at 6 + 4e. Entries with equal words would both
            // be counted, so the words in one formation have to differ; formation g itself must
            // exist.
            const uint8_t* f = PLAYBK_formation(bookn, uint32_t(g));
            for (int e = 0; e < entries; e++)
                if (word == uint16_t(f[4 + 4 * e] | f[5 + 4 * e] << 8))
                    counts[size_t(e)]++;
        }
        return counts;
    }
};

TEST_F(Picks, BookWeightsSlidersAndMissingFormations)
{
    // All weights 0: the first entry, with no draw.
    gamestate.scriptverdict = 1;
    uint32_t before = RAND_drawcount();
    EXPECT_EQ(PCALL_pickplay(0), 0x4003);
    EXPECT_EQ(RAND_drawcount(), before);
    // An empty or missing formation gives no call.
    gamestate.scriptverdict = 2;
    EXPECT_EQ(PCALL_pickplay(0), PCALL_NOCALL);
    gamestate.scriptverdict = 3;
    EXPECT_EQ(PCALL_pickplay(0), PCALL_NOCALL);

    struct Case {
        const char* what;
        uint8_t s18, s20;
        uint32_t flags;
        bool passes;   // the pass of weight 0 is ever picked
    };
    // The pass has weight 0 in the book, so even one pass in 200 picks shows that a slider changed
    // the weights. Settings 18 = 0 and 20 = 5 are the neutral pair.
    const Case cases[] = {
        {"neutral sliders keep the book's weights", 0, 5, 0, false},
        {"a pass lean lifts the pass", 0, 10, 0, true},
        {"setting 18 = 1 lifts the pass", 1, 5, 0, true},
        {"a run lean leaves the pass at 0", 0, 0, 0, false},
        {"play flag 0x100 keeps the book's weights", 0, 10, PLAYFLAG_KICKPLAY, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        usersettings[18] = c.s18;
        usersettings[20] = c.s20;
        PlayFlags = c.flags;
        // The two counts must add up to 200: whatever the sliders do, each pick gives a play of
        // this formation.
        std::vector<int> counts = tally(0, 0, 200, 2);
        EXPECT_EQ(counts[0] + counts[1], 200);
        EXPECT_EQ(counts[1] > 0, c.passes);
    }
}

TEST_F(Picks, TheDefencesRampFollowsItsTendencyByte)
{
    MkBook b = book({slot(0)}, {});
    b.formations = {{"RAMP", {{0x0001, 90}, {0x0002, 0}, {0x0003, 0}, {0x0004, 0}}}};
    book1 = MKPB_buildbook(b);
    b.formations = {{"RAMP", {{0x0001, 0}, {0x0002, 0}, {0x0003, 0}, {0x0004, 0}}}};
    Bytes flat = MKPB_buildbook(b);
    // A ramp takes the place of the weights because this version of the book has zeros throughout
    // and the ball is not live yet.
    hand(1, flat);
    // Tendency 0: 100, 75, 50, 25; tendency 29 (and beyond, clamped): 25, 50, 75, 100.
    TEAM_game1()->header.coachA = 0;
    // The weights 100, 75, 50 and 25 add up to 250, so 400 picks should give about 160, 120, 80
    // and 40. The comparisons leave room for chance around these.
    std::vector<int> low = tally(1, 0, 400, 4);
    EXPECT_GT(low[0], low[1]);
    EXPECT_GT(low[1], low[3]);
    TEAM_game1()->header.coachA = 31;
    std::vector<int> high = tally(1, 0, 400, 4);
    EXPECT_GT(high[3], high[2]);
    EXPECT_GT(high[2], high[0]);
    // After a pass the ramp takes byte 95.
    pcalllastplay = 0x2005;
    TEAM_game1()->header.coachB = 0;
    std::vector<int> pass = tally(1, 0, 400, 4);
    EXPECT_GT(pass[0], pass[3]);
    // After the snap the entries' own weights count: all 0, the first entry.
    PlayFlags = PLAYFLAG_BALLLIVE;
    EXPECT_EQ(tally(1, 0, 100, 4)[0], 100);
    // A book whose first entry has a weight keeps its weights before the snap too.
    PlayFlags = 0;
    hand(1, book1);
    EXPECT_EQ(tally(1, 0, 100, 4)[0], 100);
}

// The level comes from how often the last play was called among the newest 8, 16 and 24 remembered
// plays, and the best of the three windows counts; -1 means not remembered at all.
// recognitioncount holds the count in the newest 8.
TEST_F(Picks, RecognitionLevelsFromTheMemory)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> ring;   // oldest first, as remembered
        int level;
        int newest8;
    };
    const uint16_t P = 0x2007, Q = 0x0003;
    // Builds a history from runs of {count, word}, oldest first. In {3 P, 5 Q, 2 P, 6 Q} the
    // newest eight are the last two runs with 2 P, and all sixteen hold 5, which gives level 2.
    auto ring = [](std::initializer_list<std::pair<int, uint16_t>> runs) {
        std::vector<uint16_t> r;
        for (auto run : runs)
            r.insert(r.end(), size_t(run.first), run.second);
        return r;
    };
    const Case cases[] = {
        {"nothing remembered", {}, -1, 0},
        {"three of the last eight", ring({{5, Q}, {1, P}, {1, Q}, {1, P}, {1, P}, {3, Q}}), 2, 3},
        {"once in the last eight", ring({{1, P}, {7, Q}}), 1, 1},
        {"five of sixteen, two recent", ring({{3, P}, {5, Q}, {2, P}, {6, Q}}), 2, 2},
        {"three of sixteen, none recent", ring({{3, P}, {8, Q}}), 1, 0},
        {"one of sixteen", ring({{1, P}, {8, Q}}), 0, 0},
        {"nine of twenty-four, none recent", ring({{3, Q}, {5, P}, {4, Q}, {4, P}, {8, Q}}), 2, 0},
        {"four of twenty-four, old", ring({{4, P}, {20, Q}}), 1, 0},
        {"one of twenty-four, old", ring({{1, P}, {23, Q}}), 0, 0},
        {"pushed out after 24", ring({{1, P}, {24, Q}}), -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PCALL_reset();
        for (uint16_t word : c.ring)
            PCALL_remember(word);
        pcalllastplay = int16_t(P);
        EXPECT_EQ(PCALL_recognitionlevel(), c.level);
        EXPECT_EQ(gamestate.recognitioncount, c.newest8);
    }
    // Each side remembers the plays called against it; a new period forgets them.
    PCALL_reset();
    // The memory is chosen by defenceside: a play remembered while side 0 defends is unknown once
    // side 1 does.
    defenceside = 0;
    PCALL_remember(P);
    defenceside = 1;
    EXPECT_EQ(PCALL_recognitionlevel(), -1);
    PCALL_remember(P);
    EXPECT_EQ(PCALL_recognitionlevel(), 1);
    PCALL_reset();
    EXPECT_EQ(PCALL_recognitionlevel(), -1);
}

TEST_F(Picks, ARecognisedPlayMovesWeightToTheFirstHalf)
{
    MkBook b = book({slot(0)}, {});
    b.formations = {{"HALVES", {{0x0001, 0}, {0x0002, 80}}}};
    book1 = MKPB_buildbook(b);
    hand(1, book1);
    // With the ball live the entries' own weights 0 and 80 count and the tendency ramp stays out
    // of it.
    PlayFlags = PLAYFLAG_BALLLIVE;
    EXPECT_EQ(tally(1, 0, 100, 2)[0], 0);
    // Recognised at level 2 (90 in 100 with skill 3): half the partner's weight moves over.
    PCALL_setskill(3);
    pcalllastplay = 0x0009;
    // Three calls within the newest eight are enough for level 2.
    for (int i = 0; i < 3; i++)
        PCALL_remember(0x0009);
    uint32_t before = RAND_drawcount();
    std::vector<int> counts = tally(1, 0, 200, 2);
    EXPECT_EQ(RAND_drawcount() - before, 400u) << "one draw to recognise, one to pick";
    // Once recognised, the weights are 40 and 40. Recognition in 90 of 100 picks and half of those
    // going to the first entry makes about 90 of 200, so 50 leaves room for chance.
    EXPECT_GT(counts[0], 50);
}

// A user's control word is 0x40 plus the number of the first controller in the active list that
// plays for that side, and 0 without one.
TEST_F(Scripts, UserControllerWordsAndThePlayType)
{
    struct Case {
        const char* what;
        uint32_t flags;
        std::vector<uint8_t> active;
        uint8_t sides[4];
        int16_t offence, defence;
    };
    // In the second row controllers 2 and 0 both play for side 0; 2 stands first in the active
    // list, so the offence gets 0x42.
    const Case cases[] = {
        {"no users", 0, {0, 1}, {0, 1, 0, 0}, 0, 0},
        {"users on both sides", PLAYFLAG_USEROFFENCE | PLAYFLAG_USERDEFENCE, {2, 0, 1}, {0, 1, 0, 0}, 0x42, 0x41},
        {"only looked for when the flags say so", PLAYFLAG_USERDEFENCE, {0, 1}, {0, 1, 0, 0}, 0, 0x41},
        {"a controller past the side table is skipped", PLAYFLAG_USEROFFENCE, {200, 3}, {1, 1, 1, 0}, 0x43, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayFlags = c.flags;
        size_t i = 0;
        for (; i < c.active.size(); i++)
            ctrlactive[i] = c.active[i];
        ctrlactive[i] = CTRLLIST_END;
        std::memcpy(ctrlside, c.sides, sizeof c.sides);
        // Starts from a wrong value, so that a 0 proves the word was written and not just left
        // alone.
        gamestate.offencecontrol = gamestate.defencecontrol = 7;
        JOY_setuserteams();
        EXPECT_EQ(gamestate.offencecontrol, c.offence);
        EXPECT_EQ(gamestate.defencecontrol, c.defence);
    }

    // The play type is the low nibble of the slot's type byte, 0xB of 0x4B. It reads 0 when no
    // play is on screen (-1) or when its number is not below the team's slot count.
    MkSlot typed = slot(0x4B);
    book0 = MKPB_buildbook(book({slot(0), typed}, {}));
    hand(0, book0);
    TEAM_game0()->offslots = 2;
    const struct {
        int8_t screen;
        uint8_t slots;
        int type;
    } types[] = {{-1, 2, 0}, {1, 2, 0xB}, {1, 1, 0}, {0, 2, 0}};
    for (auto t : types) {
        playcallwords.screenoffence = t.screen;
        TEAM_game0()->offslots = t.slots;
        EXPECT_EQ(PCALL_playtype(), t.type) << int(t.screen) << " " << int(t.slots);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The builder's scripts and books

namespace {

class BuilderScripts : public Scripts {
protected:
    void SetUp() override
    {
        Scripts::SetUp();
        const std::string path = TOLVAR_BUILD_DIR + "/playbook.dat";
        block = archiveentry(path, PLAYBK_ARCHIVEENTRIES, PLAYBK_SCRIPTENTRY);
        for (uint32_t i = 0; i < PLAYBK_BOOKS; i++)
            offence[i] = archiveentry(path, PLAYBK_ARCHIVEENTRIES, PLAYBK_OFFENCEBASE + i);
        defence = archiveentry(path, PLAYBK_ARCHIVEENTRIES, PLAYBK_DEFENCEBASE);
        // A failed assertion in SetUp keeps the test body from running, so a missing archive is
        // reported here and not as a long list of wrong calls.
        ASSERT_FALSE(block.empty());
        ASSERT_FALSE(defence.empty());
        // Side 0 starts with the first offence book and side 1 with the one defence book; tests
        // about styles hand over the other offence books themselves.
        hand(0, offence[0]);
        hand(1, defence);
        PCALL_setscripts(block.data(), uint32_t(block.size()));
        PCALL_loadscripts();
        TEAM_game0()->timeouts = TEAM_game1()->timeouts = 3;
        gamestate.secondsleft = 150;
    }
    // Side 0 has the ball with the game clock running; the lead is side 0's, the time-outs each side's.
    static void situation(int16_t down, int16_t period, int16_t secondsleft, int16_t lead, uint16_t timeouts0,
                          uint16_t timeouts1, int32_t spot, int32_t togo)
    {
        gamestate.down = down;
        gamestate.gamephase = period;
        gamestate.secondsleft = secondsleft;
        PlayFlags = PLAYFLAG_GAMECLOCK;
        // The lead becomes two scores that are never negative: 7 gives 7 to 0 and -3 gives 0 to 3.
        TEAM_game0()->score = int16_t(std::max(0, int(lead)));
        TEAM_game1()->score = int16_t(std::max(0, -int(lead)));
        TEAM_game0()->timeouts = timeouts0;
        TEAM_game1()->timeouts = timeouts1;
        ball.spoty = spot * YARD;
        // Spots are yards from midfield, positive towards the goal the offence attacks: spot 16 is
        // the opponent's 34 and -4 is its own 46.
        gamestate.linetogain = (spot + togo) * YARD;
    }
    // The name of the play a result word names in book n ("" none).
    static std::string name(int n, uint16_t word)
    {
        // An empty name also stands for a word whose play or name is not in the book, so a caller
        // that needs a play can simply compare with "".
        if (word == PCALL_NOCALL)
            return "";
        const uint8_t* h = PLAYBK_playhdr(n, word & PLAYW_SLOT);
        const char* text = h ? PLAYBK_name(n, uint32_t(h[0] | h[1] << 8)) : nullptr;
        return text ? text : "";
    }
    Bytes block, defence;
    Bytes offence[PLAYBK_BOOKS];
};

TEST_F(BuilderScripts, SituationsCallTheirPlays)
{
    struct Case {
        const char* what;
        bool offence;
        int type;
        int16_t down, period, secondsleft, lead;
        int32_t spot, togo;   // yards
        std::vector<std::string> names;   // any of these
    };
    // A field goal's length is the distance to the goal line plus 17 yards: spot 22 gives 28 + 17
    // = 45 and spot 15 gives 35 + 17 = 52, the two sides of the kicker's reach.
    const Case cases[] = {
        {"the receiving team at a kickoff", true, 0, DOWN_KICKOFF, 1, 180, 0, -30, 10, {"KICK RETURN"}},
        {"the kicking team", false, 0, DOWN_KICKOFF, 1, 180, 0, -30, 10, {"DEEP KICKOFF"}},
        {"the try", true, 0, DOWN_TRY, 2, 100, 0, 47, 3, {"EXTRA POINT"}},
        {"fourth and long deep in its own half", true, 0, 4, 1, 100, 0, -30, 10, {"PUNT"}},
        {"the defence expects the punt", false, 0, 4, 1, 100, 0, -30, 10, {"PUNT RETURN", "PUNT BLOCK"}},
        {"the defence expects the punt on fourth and two too", false, 0, 4, 1, 100, 0, -30, 2,
         {"PUNT RETURN", "PUNT BLOCK"}},
        {"fourth and one near midfield: the defence stays for the run", false, 0, 4, 1, 100, 0, 0, 1,
         {"COVER 3", "MIKE BLITZ", "RUN STOP"}},
        {"fourth down in range", true, 0, 4, 3, 100, 0, 30, 8, {"FIELD GOAL"}},
        {"fourth down at a 45-yard kick", true, 0, 4, 1, 100, 0, 22, 8, {"FIELD GOAL"}},
        {"fourth down at a 50-yard kick", true, 0, 4, 1, 100, 0, 17, 8, {"FIELD GOAL"}},
        {"fourth down at a 52-yard kick, beyond the kicker's reach", true, 0, 4, 1, 100, 0, 15, 8, {"PUNT"}},
        {"the defence expects no kick at goal from there", false, 0, 4, 1, 100, 0, 15, 8,
         {"PUNT RETURN", "PUNT BLOCK"}},
        {"the last seconds of the half: the long kick anyway", true, 0, 2, 2, 5, 0, 15, 8, {"FIELD GOAL"}},
        {"fourth down at a 52-yard kick in the half's last 40 seconds: kick, a punt gains nothing", true, 0, 4, 2, 35,
         0, 15, 8, {"FIELD GOAL"}},
        {"the defence expects that kick", false, 0, 4, 2, 35, 0, 15, 8, {"FIELD GOAL BLOCK"}},
        {"fourth down at a 52-yard kick with a minute of the half left: punt", true, 0, 4, 2, 60, 0, 15, 8, {"PUNT"}},
        {"leading at the end", true, 0, 2, 4, 30, 7, 0, 10, {"QB KNEEL"}},
        {"leading at the end on fourth down: a kneel would hand the ball back", true, 0, 4, 4, 30, 7, 0, 10, {"PUNT"}},
        {"third and eight: a throw past the sticks", true, 0, 3, 1, 100, 0, 0, 8,
         {"CURLS", "SMASH", "DAGGER", "PA CROSSERS"}},
        {"third and four: a throw at the sticks, no screen or draw", true, 0, 3, 1, 100, 0, 0, 4,
         {"SLANTS", "QUICK OUTS", "MESH", "SPREAD SWING", "I OUTS", "CURLS", "SMASH", "DAGGER", "PA CROSSERS"}},
        {"third and one: a short-yardage run or a quick throw", true, 0, 3, 1, 100, 0, 0, 1,
         {"HB DIVE", "FB DIVE", "ISO", "POWER O", "GOAL LINE DIVE", "SLANTS", "QUICK OUTS", "MESH", "SPREAD SWING",
          "I OUTS"}},
        {"second and eight: a throw, a screen or a draw", true, 0, 2, 1, 100, 0, 0, 8,
         {"SLANTS", "QUICK OUTS", "MESH", "SPREAD SWING", "I OUTS", "CURLS", "SMASH", "DAGGER", "PA CROSSERS",
          "DEEP POST", "FOUR VERTICALS", "PA DEEP", "DEEP CROSS", "HB SCREEN", "GUN SCREEN", "HB DRAW", "GUN DRAW"}},
        {"no audible at a kickoff", true, 2, DOWN_KICKOFF, 1, 180, 0, -30, 10, {""}},
        {"the defence changes its call on third and long only to a deep cover", false, 2, 3, 1, 100, 0, 0, 15,
         {"", "DIME COVER 4", "PREVENT", "NICKEL QUARTERS"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gamestate.down = c.down;
        gamestate.gamephase = c.period;
        gamestate.secondsleft = c.secondsleft;
        TEAM_game0()->score = int16_t(c.lead);
        // A row with a lead leaves neither side a time-out, so the defence has no way to stop the
        // clock against a kneel.
        TEAM_game0()->timeouts = TEAM_game1()->timeouts = c.lead ? 0 : 3;
        ball.spoty = c.spot * YARD;
        gamestate.linetogain = (c.spot + c.togo) * YARD;
        // A script may choose among several plays at random, so each row is asked twenty times and
        // each answer must be in its list.
        for (int i = 0; i < 20; i++) {
            uint16_t word = c.offence ? PCALL_runoffense(c.type) : PCALL_rundefense(c.type);
            // A play word from an audible carries bit 15, which is checked and taken off. The
            // no-call word has to stay whole, since name() knows it by its exact value.
            if (c.type == PCALLTYPE_AUDIBLE && word != PCALL_NOCALL) {
                EXPECT_TRUE(word & PCALL_AUDIBLEBIT);
                word &= ~PCALL_AUDIBLEBIT;
            }
            std::string got = name(c.offence ? 0 : 1, word);
            EXPECT_NE(std::find(c.names.begin(), c.names.end(), got), c.names.end()) << got;
        }
    }
}

// The late-game calls read the clock, the score and both sides' time-outs: a kneel only when the
// kneels left run the clock out (some 39 seconds each, one fewer per defensive time-out) or in the
// last 40 seconds, a spike before half-time whatever the score but at the end only when not leading,
// and fourth down gone for only when a punt would not get the ball back in time, or just beyond
// field-goal range.
TEST_F(BuilderScripts, LateGameCallsFollowTheClockTheScoreAndTheTimeOuts)
{
    struct Case {
        const char* what;
        bool offence;
        int16_t down, period, secondsleft, lead, owntimeouts, othertimeouts;
        int32_t spot, togo;   // yards
        bool among;           // true: any of names; false: none of them
        std::vector<std::string> names;
    };
    const std::vector<std::string> kneel = {"QB KNEEL"}, spike = {"QB SPIKE"};
    const std::vector<std::string> kicks = {"PUNT", "FIELD GOAL"}, returns = {"PUNT RETURN", "PUNT BLOCK"};
    // On first down three kneels are left, worth 3 * 39 = 117 seconds, enough for 110; on third
    // down one is left and 39 does not cover 70. Lead and own time-outs are the offence's even in
    // the rows that ask the defence.
    const Case cases[] = {
        {"three kneels run out 110 seconds", true, 1, 4, 110, 7, 3, 0, -20, 10, true, kneel},
        {"two kneels run out 70 seconds", true, 2, 4, 70, 3, 3, 0, -20, 10, true, kneel},
        {"one kneel does not run out 70 seconds", true, 3, 4, 70, 7, 3, 0, -20, 10, false, kneel},
        {"two defensive time-outs leave one kneel's run: not for 100 seconds", true, 1, 4, 100, 7, 3, 2, -20, 10,
         false, kneel},
        {"two defensive time-outs, 35 seconds: kneel", true, 1, 4, 35, 7, 3, 2, -20, 10, true, kneel},
        {"three defensive time-outs, 60 seconds: no kneel", true, 1, 4, 60, 7, 3, 3, -20, 10, false, kneel},
        {"the last 40 seconds: kneel whatever the time-outs", true, 3, 4, 40, 7, 3, 3, -20, 10, true, kneel},
        {"tied: no kneel", true, 1, 4, 30, 0, 3, 0, -20, 10, false, kneel},
        {"overtime lead of a field goal: kneel", true, 1, 5, 60, 3, 3, 0, -20, 10, true, kneel},
        {"tied in the last two minutes: hurry-up throws", true, 1, 4, 100, 0, 3, 3, -20, 10, true,
         {"SLANTS", "QUICK OUTS", "SMASH", "FOUR VERTICALS", "MESH", "CURLS", "DAGGER", "PA CROSSERS"}},
        {"the last two minutes before half-time: hurry-up throws", true, 1, 2, 110, 0, 3, 3, -20, 10, true,
         {"SLANTS", "QUICK OUTS", "SMASH", "FOUR VERTICALS", "MESH"}},
        {"before half-time a leader spikes too", true, 1, 2, 15, 7, 0, 3, -10, 10, true, spike},
        {"at the end a leader does not spike", true, 1, 4, 15, 7, 0, 3, -10, 10, false, spike},
        {"at the end a trailing side spikes", true, 2, 4, 15, -3, 0, 3, -10, 10, true, spike},
        {"before half-time, the clock running, no time-out, 18 seconds in range: kick now on first down", true, 1, 2,
         18, 0, 0, 3, 30, 10, true, {"FIELD GOAL"}},
        {"the defence expects that kick", false, 1, 2, 18, 0, 0, 3, 30, 10, true, {"FIELD GOAL BLOCK"}},
        {"with a time-out left the kick waits: the time-out stops the clock", true, 1, 2, 18, 0, 1, 3, 30, 10, false,
         {"FIELD GOAL"}},
        {"30 seconds left: time for another play first", true, 1, 2, 30, 0, 0, 3, 30, 10, false, {"FIELD GOAL"}},
        {"out of range: spike", true, 1, 2, 18, 0, 0, 3, 0, 10, true, spike},
        {"at the end a field goal behind: kick now", true, 2, 4, 18, -3, 0, 3, 30, 10, true, {"FIELD GOAL"}},
        {"at the end a touchdown behind: no kick", true, 2, 4, 18, -7, 0, 3, 30, 10, false, {"FIELD GOAL"}},
        {"two scores behind with a punt's time to get the ball back: punt", true, 4, 4, 170, -10, 3, 3, -20, 8, true,
         {"PUNT"}},
        {"two scores behind late: go for it", true, 4, 4, 140, -10, 3, 3, -20, 8, false, kicks},
        {"a touchdown behind with two minutes left: punt", true, 4, 4, 120, -7, 3, 3, -20, 8, true, {"PUNT"}},
        {"a touchdown behind in the last 90 seconds: go for it", true, 4, 4, 80, -7, 3, 3, -20, 8, false, kicks},
        {"a field goal behind in the last minute, out of range: go for it", true, 4, 4, 50, -2, 3, 3, 0, 8, false,
         kicks},
        {"a field goal behind in the last minute, in range: kick it", true, 4, 4, 50, -2, 3, 3, 25, 8, true,
         {"FIELD GOAL"}},
        {"the defence expects the try two scores behind late", false, 4, 4, 140, -10, 3, 3, -20, 8, false, returns},
        {"the defence expects the punt two scores behind early in the quarter", false, 4, 4, 170, -10, 3, 3, -20, 8,
         true, returns},
        {"fourth and two at the opponent's 34: go for it", true, 4, 1, 100, 0, 3, 3, 16, 2, false, kicks},
        {"the defence expects the try there", false, 4, 1, 100, 0, 3, 3, 16, 2, false, returns},
        {"fourth and eight at the opponent's 34: punt", true, 4, 1, 100, 0, 3, 3, 16, 8, true, {"PUNT"}},
        {"fourth and eight at the opponent's 32: a 50-yard field goal", true, 4, 1, 100, 0, 3, 3, 18, 8, true,
         {"FIELD GOAL"}},
        {"fourth and two at the opponent's 39: go for it", true, 4, 1, 100, 0, 3, 3, 11, 2, false, kicks},
        {"fourth and eight at the opponent's 39: punt", true, 4, 1, 100, 0, 3, 3, 11, 8, true, {"PUNT"}},
        {"fourth and four at the opponent's 36: go for it", true, 4, 1, 100, 0, 3, 3, 14, 4, false, kicks},
        {"the defence expects the throw", false, 4, 1, 100, 0, 3, 3, 14, 4, false, returns},
        {"fourth and five at the opponent's 36: punt", true, 4, 1, 100, 0, 3, 3, 14, 5, true, {"PUNT"}},
        {"fourth and one at its own 46: go for it every time", true, 4, 1, 100, 0, 3, 3, -4, 1, false, kicks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        situation(c.down, c.period, c.secondsleft, c.lead, uint16_t(c.owntimeouts), uint16_t(c.othertimeouts), c.spot,
                  c.togo);
        for (int i = 0; i < 20; i++) {
            uint16_t word = c.offence ? PCALL_runoffense(PCALLTYPE_CALL) : PCALL_rundefense(PCALLTYPE_CALL);
            std::string got = name(c.offence ? 0 : 1, word);
            // Without this check a row that lists forbidden plays would also pass when no play was
            // called at all.
            EXPECT_NE(got, "");
            bool found = std::find(c.names.begin(), c.names.end(), got) != c.names.end();
            EXPECT_EQ(found, c.among) << got;
        }
    }
    TEAM_game1()->score = 0;
    PlayFlags = 0;
}

// Time-outs are asked for while the clock runs, when the time saved is worth one: the offence when it
// trails late or the half ends in range; the defence when the offence leads late, and before half-time
// when the offence, deep in its own half, is bound to punt the ball back.
TEST_F(BuilderScripts, TimeOutsStopTheClockWhenTheTimeIsWorthOne)
{
    struct Case {
        const char* what;
        bool offence;
        int16_t down, period, secondsleft, lead;   // the lead is the offence's
        int32_t spot;                              // yards
        uint16_t timeouts;                         // of the side asked
        bool expected;
    };
    const Case cases[] = {
        {"the offence trailing late", true, 2, 4, 100, -3, 0, 3, true},
        {"the offence leading late: no", true, 2, 4, 100, 3, 0, 3, false},
        {"the offence at the end of the half in range", true, 1, 2, 30, 0, 25, 3, true},
        {"the offence at the end of the half in its own half: no", true, 1, 2, 30, 0, -30, 3, false},
        {"no time-out left: no", true, 2, 4, 100, -3, 0, 0, false},
        {"the defence when the offence leads late", false, 2, 4, 100, 3, 0, 3, true},
        {"the defence before half-time, the offence deep in its own half on third down", false, 3, 2, 90, 0, -30, 3,
         true},
        {"the same on first down: no", false, 1, 2, 90, 0, -30, 3, false},
        {"the same with the offence near midfield: no", false, 3, 2, 90, 0, -2, 3, false},
        {"the same with three minutes left: no", false, 3, 2, 150, 0, -30, 3, false},
        {"the defence early in the third period: no", false, 3, 3, 90, 0, -30, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row's time-outs go to the side that is asked and the other side gets 3. situation()
        // also rewrites PlayFlags, so a snap flag set by one row's answer is gone before the next.
        situation(c.down, c.period, c.secondsleft, c.lead, c.offence ? c.timeouts : 3, c.offence ? 3 : c.timeouts,
                  c.spot, 10);
        uint16_t r = c.offence ? PCALL_runoffense(PCALLTYPE_TIMEOUT) : PCALL_rundefense(PCALLTYPE_TIMEOUT);
        // A time-out script can also answer with a snap instruction, and that counts as not asking
        // for one.
        EXPECT_EQ(r == PCALL_TIMEOUTCALL, c.expected) << r;
    }
    TEAM_game0()->score = TEAM_game1()->score = 0;
    PlayFlags = 0;
}

TEST_F(BuilderScripts, BooksHaveTheirOwnStylesAndFavourThePrimaryRead)
{
    // The base mix's share of runs differs between the styles.
    std::set<int> shares;
    for (uint32_t i = 0; i < PLAYBK_BOOKS; i++) {
        hand(0, offence[i]);
        // The last formation of each offence book is the style's base mix.
        uint32_t base = PLAYBK_formationcount(0) - 1;
        const uint8_t* f = PLAYBK_formation(0, base);
        ASSERT_NE(f, nullptr);
        int run = 0, all = 0;
        for (uint32_t e = 0; e < uint32_t(f[0] | f[1] << 8); e++) {
            uint16_t word = uint16_t(f[4 + 4 * e] | f[5 + 4 * e] << 8);
            int weight = f[6 + 4 * e];
            all += weight;
            run += ((word & PLAYW_KIND) >> 13) == PLAYKIND_RUN ? weight : 0;
        }
        ASSERT_GT(all, 0) << i;
        // Whole percent, so two styles count as different when their run shares differ after
        // rounding down. At least four distinct shares are asked for, not one per book.
        shares.insert(run * 100 / all);

        // A pass play's first read weighs most, and even seven times its nibble stays below the
        // pick's cap of 15, so the coverage adjustments cannot flatten the reads.
        for (uint32_t p = 0; p + PLAYBK_CUSTOM < PLAYBK_playcount(0); p++) {
            const uint8_t* h = PLAYBK_playhdr(0, p);
            ASSERT_NE(h, nullptr);
            if (((h[2] | h[3] << 8) & PLAYW_KIND) >> 13 != PLAYKIND_PASS || (h[4] >> 4) == 1)
                continue;   // the spike reads evenly
            // The high nibbles of header bytes 4 to 8 weigh the five reads. Below 15 after the
            // factor of 7 the first can be at most 2 (2 * 7 = 14), and as the others must be
            // smaller they are 1 or 0.
            int first = h[4] >> 4;
            EXPECT_LT(first * 7, 15) << name(0, uint16_t(p));
            for (int r = 1; r < 5; r++)
                EXPECT_LT(h[4 + r] >> 4, first) << name(0, uint16_t(p)) << " read " << r;
        }
    }
    EXPECT_GE(shares.size(), 4u);
}

// The coach is asked for an audible again and again while his side waits for the snap, some six
// times a play: each asking may change the call only rarely, or the call made in the huddle hardly
// ever survives to the snap (it was the audible's screens and quick passes that were run then).
TEST_F(BuilderScripts, AudiblesAreRareAtEachAsking)
{
    gamestate.down = 1;
    gamestate.gamephase = 1;
    ball.spoty = 0;
    gamestate.linetogain = 10 * YARD;
    for (int side = 0; side < 2; side++) {
        for (int16_t look : {int16_t(1), int16_t(0)}) {   // the defence's man look, its zone look
            SCOPED_TRACE(testing::Message() << "side " << side << " look slot " << look);
            // The defence's call is named by its slot in the defence book, and the offence's
            // audible script reacts to it. The tests rely on slot 1 being a man call and slot 0 a
            // zone call.
            TEAM_game1()->playslot = look;
            int changes = 0;
            const int askings = 600;
            for (int i = 0; i < askings; i++) {
                uint16_t r = side == 0 ? PCALL_runoffense(PCALLTYPE_AUDIBLE) : PCALL_rundefense(PCALLTYPE_AUDIBLE);
                changes += (r & PCALL_AUDIBLEBIT) && r != PCALL_NOCALL;
            }
            // Less than 6 in 100: with 600 askings at most 35 may change the call.
            EXPECT_LT(changes * 100, askings * 6);
            if (side == 1) {
                // The defence must still change its call now and then, or a script that never
                // audibles would pass the limit above.
                EXPECT_GT(changes, 0);
            }
        }
    }
    // Third and eight against the man look: a quick throw would stop short of the sticks, so the only
    // change is to a screen or a draw.
    TEAM_game1()->playslot = 1;
    gamestate.down = 3;
    gamestate.linetogain = 8 * YARD;
    const std::vector<std::string> screens = {"HB SCREEN", "HB DRAW", "GUN SCREEN", "GUN DRAW", "SPREAD SWING"};
    int changes = 0;
    for (int i = 0; i < 600; i++) {
        uint16_t r = PCALL_runoffense(PCALLTYPE_AUDIBLE);
        if (!(r & PCALL_AUDIBLEBIT) || r == PCALL_NOCALL)
            continue;
        changes++;
        std::string got = name(0, uint16_t(r & ~PCALL_AUDIBLEBIT));
        EXPECT_NE(std::find(screens.begin(), screens.end(), got), screens.end()) << got;
    }
    // The loop skips the askings without a change, so without this it would prove nothing if none
    // came.
    EXPECT_GT(changes, 0);
    gamestate.down = 1;
    gamestate.linetogain = 10 * YARD;
    // Never out of a kneel or a spike: while a lead is run out, and in the half's last seconds.
    const struct {
        int16_t period, secondsleft, lead;
    } still[] = {{4, 60, 7}, {4, 200, 3}, {2, 15, 0}, {2, 15, -3}};
    for (auto c : still) {
        SCOPED_TRACE(testing::Message() << "period " << c.period << " seconds " << c.secondsleft << " lead " << c.lead);
        gamestate.gamephase = c.period;
        gamestate.secondsleft = c.secondsleft;
        // The other side's score is still 0 from SetUp, so the score alone serves as the margin,
        // below zero for the trailing row.
        TEAM_game0()->score = c.lead;
        for (int i = 0; i < 600; i++) {
            uint16_t r = PCALL_runoffense(PCALLTYPE_AUDIBLE);
            ASSERT_FALSE((r & PCALL_AUDIBLEBIT) && r != PCALL_NOCALL);
        }
    }
    TEAM_game0()->score = 0;
}

// The goal-line set is called for the last yards by its own group; in the style's base mix it was
// called on first and ten from anywhere on the field.
TEST_F(BuilderScripts, TheBaseMixLeavesOutTheGoalLineSet)
{
    for (uint32_t i = 0; i < PLAYBK_BOOKS; i++) {
        hand(0, offence[i]);
        const uint8_t* base = PLAYBK_formation(0, PLAYBK_formationcount(0) - 1);
        // Collects the play slots whose header names the GOAL LINE set. They are gathered for each
        // book anew, because a slot number means something only within its own book.
        std::set<uint16_t> goalline;
        for (uint32_t p = 0; p < PLAYBK_playcount(0); p++) {
            const uint8_t* h = PLAYBK_playhdr(0, p);
            const char* set = h ? PLAYBK_formationname(0, h[PLAYHDR_WORD]) : nullptr;
            if (set && std::string(set) == "GOAL LINE")
                goalline.insert(uint16_t(p));
        }
        ASSERT_NE(base, nullptr) << i;
        // A book without any goal-line play would make the check below pass for nothing, for
        // instance after the set was renamed.
        ASSERT_FALSE(goalline.empty()) << i;
        for (uint32_t e = 0; e < uint32_t(base[0] | base[1] << 8); e++) {
            uint16_t word = uint16_t(base[4 + 4 * e] | base[5 + 4 * e] << 8);
            // The entry's kind bits are masked off, since the collected numbers are plain slots.
            EXPECT_EQ(goalline.count(word & PLAYW_SLOT), 0u) << i << " " << name(0, word);
        }
    }
}

}  // namespace
