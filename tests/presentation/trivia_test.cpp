// Trivia over the builder's "questions.dat" and match image set: the question file and its faults,
// the choice of questions (profiles' answered sets, then draws that never repeat the last), the input
// routines by controller type, the answering with scripted controllers, the wait, the profiles'
// counts, and the panel drawn into PNG files (TOLVAR_BUILD_DIR "/testoutput/trivia-*.png").
#include "render/image_fixture.h"

#include "engine/app.h"
#include "engine/devices.h"
#include "engine/inputdevices.h"
#include "engine/memory.h"
#include "engine/random.h"
#include "engine/savestore.h"
#include "league/profiles.h"
#include "league/savefiles.h"
#include "mkdata/screenkit.h"
#include "platform/pngwrite.h"
#include "presentation/display.h"
#include "presentation/trivia.h"
#include "presentation/triviascreen.h"
#include "ui/graphicobjects.h"
#include "ui/imagelib.h"

#include "framepixels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Cuts the first entry out of the built archive, taking the first eight bytes as its offset and
// size, low byte first. A missing, short or inconsistent file gives an empty vector, which the
// caller asserts against.
std::vector<uint8_t> builderentry()
{
    std::ifstream file(std::string(TOLVAR_BUILD_DIR) + "/questions.dat", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12)
        return {};
    // The top byte is widened to unsigned before the shift, because a value of 128 or more moved
    // up 24 bits does not fit a signed int.
    uint32_t offset = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t(bytes[3]) << 24;
    uint32_t size = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24;
    // Added in 64 bits: an offset of 0xFFFFFFFF with a size of 2 would wrap to 1 in 32 bits and
    // pass the check.
    if (uint64_t(offset) + size > bytes.size())
        return {};
    return std::vector<uint8_t>(bytes.begin() + offset, bytes.begin() + offset + size);
}

// Appends the value low byte first. The cast to unsigned makes negative values come out as their
// two's complement bytes, so -1 becomes four bytes of 0xFF.
void put32(std::vector<uint8_t>& out, int32_t value)
{
    for (int i = 0; i < 4; i++)
        out.push_back(uint8_t(uint32_t(value) >> (8 * i)));
}
// Overwrites four bytes that must already exist; nothing grows. The bad-entry cases use it to
// damage a single field of a good entry.
void set32(std::vector<uint8_t>& out, size_t at, int32_t value)
{
    for (int i = 0; i < 4; i++)
        out[at + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
}

// A one-question entry (question 0) with its record right after the table.
struct Built {
    std::vector<uint8_t> bytes;
    // Index of the record's first word. From here the string count is at +0, the right answer at
    // +4, the question's length at +8 and its text at +12.
    size_t record;
};
// The string count is given apart from the answers so that a case can store any number. A truthful
// count is the answers plus two, for the question and the closing text; the right answer counts
// from 1.
Built onequestion(int32_t strings, int32_t correct, const std::vector<std::string>& answers, bool closingzero = true)
{
    Built b;
    // These nine bytes put the offset word at index 9, which is where the offset cases write.
    b.bytes = {'T', 'R', 'I', 'V', 1, 0, 0, 0, 0};
    put32(b.bytes, 0);   // the record follows its offset word directly
    b.record = b.bytes.size();
    put32(b.bytes, strings);
    put32(b.bytes, correct);
    put32(b.bytes, 5);
    // The stored length of 5 leaves out the closing zero. The answers below carry no zero at all:
    // the next length word follows their last letter, so the parser has to end those texts itself.
    b.bytes.insert(b.bytes.end(), {'W', 'H', 'A', 'T', '?', 0});
    for (const std::string& a : answers) {
        put32(b.bytes, int32_t(a.size()));
        b.bytes.insert(b.bytes.end(), a.begin(), a.end());
    }
    put32(b.bytes, 4);
    b.bytes.insert(b.bytes.end(), {'B', 'E', 'C', '.'});
    if (closingzero)
        b.bytes.push_back(0);
    return b;
}

TEST(TriviaFile, TheBuildersQuestionsAreAllReadable)
{
    std::vector<uint8_t> entry = builderentry();
    ASSERT_FALSE(entry.empty());
    std::set<std::string> questions;
    std::map<int32_t, int> places;
    for (int32_t n = 0; n < TRIVIA_QUESTIONS; n++) {
        SCOPED_TRACE("question " + std::to_string(n));
        TriviaQuestion q;
        ASSERT_TRUE(TRIVIA_parse(entry.data(), uint32_t(entry.size()), n, &q));
        // Six strings are the question, four answers and the closing text.
        EXPECT_EQ(q.strings, 6);
        // Asserted rather than expected, since a value outside 1 to 4 would also spoil the tally
        // of places.
        ASSERT_GE(q.correct, 1);
        ASSERT_LE(q.correct, 4);
        places[q.correct]++;
        // insert reports false for a text already in the set, so a question that occurs twice
        // fails here.
        EXPECT_TRUE(questions.insert(q.question).second) << q.question;
        std::set<std::string> answers;
        for (int i = 0; i < 4; i++) {
            ASSERT_NE(q.answers[i], nullptr);
            EXPECT_LE(std::strlen(q.answers[i]), 37u);
            // Equal answers fall together in the set, so a size of 4 below means that all four
            // differ.
            answers.insert(q.answers[i]);
        }
        EXPECT_EQ(answers.size(), 4u);
        char lines[TRIVIA_QUESTIONLINES][64];
        EXPECT_LE(TRIVIA_wrap(q.question, TRIVIA_WRAPALONE, lines, 99), 4);
        EXPECT_LE(TRIVIA_wrap(q.closing, TRIVIA_WRAPPLAYERS, lines, 99), TRIVIA_QUESTIONLINES);
        EXPECT_GT(std::strlen(q.closing), 10u);
        TRIVIA_freequestion(&q);
    }
    // The right answer is not always in the same place.
    for (int32_t place = 1; place <= 4; place++)
        EXPECT_GE(places[place], 40) << place;
}

TEST(TriviaFile, BadEntriesAreRefusedWholeAndTextsTerminated)
{
    // The undamaged entry must parse first; otherwise the refusals further down would prove
    // nothing.
    Built good = onequestion(6, 2, {"ONE", "TWO", "THREE", "FOUR"});
    TriviaQuestion q;
    ASSERT_TRUE(TRIVIA_parse(good.bytes.data(), uint32_t(good.bytes.size()), 0, &q));
    EXPECT_STREQ(q.question, "WHAT?");
    EXPECT_STREQ(q.answers[1], "TWO");
    EXPECT_STREQ(q.closing, "BEC.");
    TRIVIA_freequestion(&q);
    // Two answers: N = 4.
    Built two = onequestion(4, 2, {"YES", "NO"});
    // With two answers the places after them stay null, so a reader has to go by the count or test
    // the pointer.
    ASSERT_TRUE(TRIVIA_parse(two.bytes.data(), uint32_t(two.bytes.size()), 0, &q));
    EXPECT_EQ(q.answers[2], nullptr);
    TRIVIA_freequestion(&q);
    // The closing text's zero may be missing at the entry's end; it is terminated all the same.
    Built bare = onequestion(6, 1, {"A", "B", "C", "D"}, false);
    ASSERT_TRUE(TRIVIA_parse(bare.bytes.data(), uint32_t(bare.bytes.size()), 0, &q));
    EXPECT_STREQ(q.closing, "BEC.");
    TRIVIA_freequestion(&q);

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t number;
    };
    // Builds a fresh good entry for each case and applies one change to it. Cases whose only fault
    // is the question number pass a change that does nothing.
    auto with = [&](auto change) {
        Built b = onequestion(6, 2, {"ONE", "TWO", "THREE", "FOUR"});
        change(b);
        return b.bytes;
    };
    // The cuts are counted from the record. 12 + 5 keeps the three words and WHAT? but not its
    // zero. At 30, the question ends at 18 and ONE at 25, TWO's length takes four bytes and just
    // its T is left. Three bytes off the end leave BE where the length says 4. The counts 3 and 7
    // match their answers, so it is the number itself that is refused.
    const Case cases[] = {
        {"N of 3", onequestion(3, 1, {"ONE"}).bytes, 0},
        {"N of 7", onequestion(7, 1, {"A", "B", "C", "D", "E"}).bytes, 0},
        {"right answer 0", onequestion(6, 0, {"A", "B", "C", "D"}).bytes, 0},
        {"right answer past the answers", onequestion(4, 3, {"A", "B"}).bytes, 0},
        {"offset before the table", with([](Built& b) { set32(b.bytes, 9, -20); }), 0},
        {"offset past the entry", with([](Built& b) { set32(b.bytes, 9, 0x7FFFFFF0); }), 0},
        {"question past its table", with([](Built&) {}), 1},
        {"negative question", with([](Built&) {}), -1},
        {"question 200", with([](Built&) {}), 200},
        {"negative length", with([](Built& b) { set32(b.bytes, b.record + 8, -1); }), 0},
        {"length past the entry", with([](Built& b) { set32(b.bytes, b.record + 8, 0x7FFFFFFF); }), 0},
        {"question without room for its zero", with([](Built& b) { b.bytes.resize(b.record + 12 + 5); }), 0},
        {"cut in the answers", with([](Built& b) { b.bytes.resize(b.record + 30); }), 0},
        {"cut in the closing text", with([](Built& b) { b.bytes.resize(b.bytes.size() - 3); }), 0},
        {"cut in the header", std::vector<uint8_t>{'T', 'R', 'I'}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A copy of exactly the entry's size, so reading past it is caught by the sanitizers.
        std::vector<uint8_t> exact(c.bytes);
        // A value no question has, so the 0 expected below shows that a refusal clears the result
        // and does not merely leave it alone.
        q.strings = 99;
        EXPECT_FALSE(TRIVIA_parse(exact.data(), uint32_t(exact.size()), c.number, &q));
        EXPECT_EQ(q.question, nullptr);
        EXPECT_EQ(q.strings, 0);
    }
}

TEST(TriviaText, WrapsAtSpacesAndCutsLongWords)
{
    char lines[8][64];
    // ONE TWO takes 7 of the 9 columns and THREE would not fit after it; THREE FOUR needs 10, so
    // FOUR gets its own line.
    ASSERT_EQ(TRIVIA_wrap("ONE TWO THREE FOUR", 9, lines, 8), 3);
    EXPECT_STREQ(lines[0], "ONE TWO");
    EXPECT_STREQ(lines[1], "THREE");
    EXPECT_STREQ(lines[2], "FOUR");
    // Twelve letters without a space are cut into 5, 5 and 2.
    ASSERT_EQ(TRIVIA_wrap("ABCDEFGHIJKL", 5, lines, 8), 3);
    EXPECT_STREQ(lines[2], "KL");
    // Six words need six lines at this width, but the last argument caps the result at two and the
    // rest is dropped.
    EXPECT_EQ(TRIVIA_wrap("A B C D E F", 1, lines, 2), 2);
    EXPECT_EQ(TRIVIA_wrap("", 10, lines, 2), 0);
}

// ---------------------------------------------------------------------------------------------
// Choice, input and screens

struct Script {
    std::vector<std::vector<uint32_t>> frames;   // per frame, per player: the buttons held
    size_t frame = 0;
    int frames_run = 0;
};
// The service callbacks capture nothing, so what they read and change lives at file scope, where
// SetUp has to reset it for each test.
Script script;
uint8_t types[8];
// Controller numbers ended by 0xFF; the ninth place leaves room for the end mark behind eight
// players.
uint8_t controllerlist[9] = {0xFF};
int32_t profileof[8];

// Once the script runs out its last frame repeats for ever, so a script has to end with a frame of
// zeros for its last button to be released. A controller the frame doesn't list holds nothing.
uint32_t scriptedpresses(int32_t controller)
{
    if (script.frames.empty())
        return 0;
    const std::vector<uint32_t>& now = script.frames[std::min(script.frame, script.frames.size() - 1)];
    return size_t(controller) < now.size() ? now[size_t(controller)] : 0;
}
// One tick for each frame makes the limits in ticks equal to the number of frames run, which the
// tests compare directly.
void scriptedframe()
{
    script.frame++;
    script.frames_run++;
    frameticks = 1;
}

class Trivia : public ImageFrame {
protected:
    // ARC_NONE until the archive is open, so TearDown can tell whether SetUp got that far.
    uint16_t holding = ARC_NONE;
    std::filesystem::path saves;

    void addtypes(ObjTypeTable& t) override {
        t.rows[OBJTYPE_GOBJ] = ObjTypeRow{40, sizeof(GObj), GOBJ_create, GOBJ_destroy, nullptr, GOBJ_draw};
        t.rows[3] = ObjTypeRow{4, OBJ_GROUPDATASIZE, OBJ_groupcreate, OBJ_groupdestroy, nullptr, OBJ_groupdraw};
    }
    void SetUp() override {
        ImageFrame::SetUp();
        for (const char* name : {"pixlib.dat", "holding.dat", "questions.dat"})
            std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / name, teams() / name);
        inittext("fonts01.dat", 180);
        for (int entry : {0, 1, 2, 3, 13}) ASSERT_GE(alloctextslot(entry), 0);
        PIX_init(200);
        holding = ARC_open("holding.dat", HOLDINGTABLESIZE);
        ASSERT_NE(holding, ARC_NONE);
        PIX_selectimageset(holding, KIT_MATCHSET, KIT_COMMONSET);
        DISP_init(scene);
        RAND_shutdown();
        // Set before RAND_init so that the generator starts from it and each run draws the same
        // questions.
        RAND_fixseed(true, 7);
        RAND_init(7);
        const uint8_t record[SAVESTARTUPSIZE] = {'Q', 'X', '7', '1', 0, 32, 0, 0};
        SAVE_init(record);
        // The profiles are kept in a temporary folder of this test's own; the path is set before
        // the profiles start and the folder is removed in TearDown.
        saves = TEST_maketempdir("tolvar-trivia-");
        SAVEDIR_setpath((saves.string() + "/").c_str());
        PROF_init();
        script = Script{};
        std::memset(types, 0, sizeof types);
        for (int32_t& p : profileof) p = TRIVIA_NOPROFILE;
        setplayers(1);
        triviaservices = TriviaServices{scriptedpresses, [](int32_t c) { return types[c]; },
                                        [] { return static_cast<const uint8_t*>(controllerlist); },
                                        [](int32_t c) { return profileof[c]; }, scriptedframe};
        // The flag outlives TRIVIA_init, so without this a test would inherit the first choice
        // made by an earlier one.
        TRIVIA_firstchosen() = false;
        frameticks = 1;
    }
    void TearDown() override {
        TRIVIA_free();
        TRIVIA_disable();
        TRIVIA_firstchosen() = false;
        PROF_shutdown();
        SAVE_shutdown();
        SAVEDIR_setpath(nullptr);
        // With an error code given, a folder that can't be removed doesn't throw out of TearDown.
        std::error_code error;
        std::filesystem::remove_all(saves, error);
        RAND_shutdown();
        RAND_fixseed(false, 0);
        DISP_free();
        while (scene && scene->first) OBJ_destroy(scene, scene->first);
        PIX_shutdown();
        // Closed after PIX_shutdown, because the selected image set comes from this archive.
        if (holding != ARC_NONE) ARC_close(holding);
        ImageFrame::TearDown();
    }
    // Player i gets controller i. The count may be 0 to 8; with 8 the end mark takes the list's
    // last place.
    static void setplayers(int n) {
        for (int i = 0; i < n; i++) controllerlist[i] = uint8_t(i);
        controllerlist[n] = 0xFF;
    }
    // Creates a profile with the given questions marked as answered and returns its index, which
    // is negative if none could be made.
    static int profilewith(const char* name, std::initializer_list<int> answered) {
        int i = PROF_create();
        if (i >= 0) PROF_setname(name);
        for (int n : answered) PROF_setflagbit(i, n);
        return i;
    }
    static void savepng(const std::vector<uint16_t>& frame, const std::string& name) { FRAME_save(frame, "testoutput", name); }
    // Counts the pixels that are not black; x1 and y1 lie just outside the region.
    static int ink(const std::vector<uint16_t>& frame, int x0, int y0, int x1, int y1) {
        int n = 0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) n += at(frame, x, y) != 0;
        return n;
    }
};

TEST_F(Trivia, TheFirstChoiceSkipsWhatTheProfilesAnsweredAndLaterOnesAreFreshDraws)
{
    // Questions 0 to 4 are marked, so the first choice has to be 5, the lowest one left.
    profileof[0] = profilewith("ANNA", {0, 1, 2, 3, 4});
    ASSERT_GE(profileof[0], 0);
    TRIVIA_init(7);
    ASSERT_TRUE(TRIVIA_isenabled());
    EXPECT_EQ(TRIVIA_state().current, 5);
    EXPECT_EQ(TRIVIA_state().player[0].profile, profileof[0]);
    ASSERT_TRUE(TRIVIA_state().loaded);
    // Every later choice of the run is a draw that differs from the question before, profile or not.
    uint32_t draws = RAND_drawcount();
    for (int i = 0; i < 60; i++) {
        int32_t before = TRIVIA_state().current;
        TRIVIA_loadquestion();
        EXPECT_NE(TRIVIA_state().current, before);
        EXPECT_LT(TRIVIA_state().current, TRIVIA_QUESTIONS);
    }
    EXPECT_GE(RAND_drawcount() - draws, 60u) << "the draws are on the lockstep stream";
    // A new match keeps the first-choice flag: its first question is drawn too.
    TRIVIA_init(7);
    EXPECT_NE(TRIVIA_state().current, 0);
}

TEST_F(Trivia, WithoutProfilesEvenTheFirstQuestionIsDrawnAndNeverQuestionZero)
{
    // One seed could miss question 0 by luck, hence forty of them. The flag is cleared in each
    // round, or only the first round would test a first choice.
    for (uint32_t seed = 1; seed <= 40; seed++) {
        RAND_shutdown();
        RAND_fixseed(true, seed);
        RAND_init(7);
        TRIVIA_firstchosen() = false;
        TRIVIA_init(0);
        EXPECT_NE(TRIVIA_state().current, 0) << seed;
        EXPECT_TRUE(TRIVIA_state().loaded);
    }
}

TEST_F(Trivia, InputRoutinesByControllerType)
{
    // Each routine takes the released buttons and the number of answers, and returns the chosen
    // answer from 1, or 0 for none.
    TriviaPlayer p{};
    struct Row {
        uint8_t type;
        uint32_t released;
        int32_t answers;
        int32_t expect;
    };
    // The bits 0x100000, 0x200000, 0x400000 and 0x800000 stand for answers 1 to 4. When the first
    // and third are released together, the lower answer wins.
    const Row rows[] = {
        {1, 0x200000, 4, 2}, {2, 0x800000, 4, 4}, {3, 0x100000 | 0x400000, 4, 1}, {0, 0x400000, 4, 3},
        {4, 0x800000, 3, 0},   // a button past the question's answers is not an answer
        {1, 0x40000000, 4, 0}, {1, 0, 4, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TRIVIA_inputfor(r.type)(p, r.released, r.answers), r.expect) << int(r.type) << " " << r.released;
    // Type 5: a highlight that wraps both ways, confirmed by its own button.
    TriviaInput move = TRIVIA_inputfor(5);
    p.highlight = 0;
    EXPECT_EQ(move(p, TRIVIA_UP, 4), 0);
    EXPECT_EQ(p.highlight, 3) << "up from the first answer wraps to the last";
    EXPECT_EQ(move(p, TRIVIA_DOWN, 4), 0);
    EXPECT_EQ(p.highlight, 0) << "down from the last wraps to the first";
    // The highlight counts from 0 and the answer from 1: one step down from 0 gives highlight 1,
    // which is confirmed as answer 2.
    move(p, TRIVIA_DOWN, 4);
    EXPECT_EQ(move(p, TRIVIA_CONFIRM, 4), 2);
    EXPECT_EQ(move(p, 0x200000, 4), 0) << "the answer buttons do not answer for a highlight";
}

TEST_F(Trivia, ScriptedPlayersAnswerAndTheProfileIsScored)
{
    setplayers(3);
    types[0] = 1;
    types[1] = 5;
    types[2] = 1;
    profileof[0] = profilewith("ANNA", {});
    TRIVIA_init(0);
    TriviaState& s = TRIVIA_state();
    ASSERT_TRUE(s.loaded);
    const int32_t right = s.question.correct;
    // The button table counts from 0 and the right answer from 1. For the wrong button, right % 4
    // is the next answer along: 2 gives index 2, the third answer, and 4 wraps to index 0.
    const uint32_t rightbutton = TRIVIA_ANSWERBUTTONS[right - 1];
    const uint32_t wrongbutton = TRIVIA_ANSWERBUTTONS[right % 4];
    // Player 0 presses and releases the right answer; player 1 moves the highlight down to the
    // right answer and confirms; player 2 never answers.
    std::vector<std::vector<uint32_t>> frames = {{0, 0, 0}, {rightbutton, 0, 0}, {0, 0, 0}};
    // The highlight starts at the first answer, so right - 1 steps reach the right one: for answer
    // 3, two presses. Each press needs a frame of zeros after it, because the release is what
    // counts.
    for (int i = 1; i < right; i++) {
        frames.push_back({0, TRIVIA_DOWN, 0});
        frames.push_back({0, 0, 0});
    }
    frames.push_back({0, TRIVIA_CONFIRM, 0});
    frames.push_back({0, 0, 0});
    script.frames = frames;
    // Player 2 never answers, so the loop runs to its time limit even though the other two finish
    // early.
    TRIVIA_answer();
    EXPECT_TRUE(s.player[0].done);
    EXPECT_EQ(s.player[0].answer, right);
    EXPECT_TRUE(s.player[1].done);
    EXPECT_EQ(s.player[1].answer, right);
    EXPECT_FALSE(s.player[2].done);
    EXPECT_LE(script.frames_run, TRIVIA_WAITTICKS + 1) << "nobody answering still ends";
    EXPECT_GE(script.frames_run, TRIVIA_WAITTICKS - 1);
    TRIVIA_score();
    EXPECT_EQ(PROF_getcount(profileof[0]), 1);
    // Seven words hold 224 flags. Question 0 is the top bit of the first word; question 37 would
    // be in word 1 under the mask 0x80000000 >> 5.
    uint32_t bits[7] = {};
    PROF_getflagbits(bits, profileof[0]);
    EXPECT_TRUE(bits[s.current / 32] & (0x80000000u >> (s.current % 32))) << "the question is marked answered";
    EXPECT_EQ(s.player[1].matchcount, 1) << "a player without a profile keeps a count for the match";
    EXPECT_EQ(s.player[2].matchcount, 0);

    // A wrong answer scores nothing.
    script = Script{};
    script.frames = {{0, 0, 0}, {wrongbutton, wrongbutton, wrongbutton}, {0, 0, 0}};
    types[1] = 1;
    // TRIVIA_init is not called again, so the changed type has no effect on its own and the
    // routines are put in by hand.
    for (int i = 0; i < 3; i++) s.player[i].input = TRIVIA_inputfor(1);
    TRIVIA_answer();
    TRIVIA_score();
    EXPECT_EQ(PROF_getcount(profileof[0]), 1);
    EXPECT_EQ(s.player[1].matchcount, 1);
    EXPECT_LT(script.frames_run, 5) << "everyone answered: the loop ends at once";
}

TEST_F(Trivia, TheWaitIgnoresReleasesInTheFirstSecondAndEndsOnTimeOrClosing)
{
    TRIVIA_init(0);
    // A release at frame 10 does not end the wait; one at frame 100 does.
    std::vector<std::vector<uint32_t>> frames(120, std::vector<uint32_t>{0});
    // Index 9 is the tenth frame. The press at index 99 is seen as released at index 100, by which
    // time 100 frames have run.
    frames[9] = {TRIVIA_CONFIRM};
    frames[99] = {TRIVIA_BACK};
    script.frames = frames;
    EXPECT_TRUE(TRIVIA_wait());
    EXPECT_EQ(script.frames_run, 100);
    // No release: the wait ends by itself.
    script = Script{};
    EXPECT_FALSE(TRIVIA_wait());
    EXPECT_EQ(script.frames_run, TRIVIA_WAITTICKS);
    // The program closing ends it at once.
    script = Script{};
    // The state is shared by the whole program, so it is put back right after both loops have been
    // tried; neither may run a single frame.
    uint32_t state = AppState.load();
    AppState.store(APPSTATE_QUITASKED);
    EXPECT_FALSE(TRIVIA_wait());
    TRIVIA_answer();
    AppState.store(state);
    EXPECT_EQ(script.frames_run, 0);
}

TEST_F(Trivia, ABadQuestionFileSwitchesTriviaOff)
{
    // The name is a link to the builder's file. Removing it first keeps the bad archive from being
    // written through the link.
    std::filesystem::remove(teams() / "questions.dat");
    putarchive("questions.dat", {{std::vector<uint8_t>(40, 0xEE), false}}, 1);
    TRIVIA_init(0);
    EXPECT_FALSE(TRIVIA_isenabled());
    EXPECT_FALSE(TRIVIA_state().loaded);
    TRIVIA_run(1);   // nothing to show, no crash
    TRIVIA_run(2);
}

TEST_F(Trivia, ThePanelShowsTheQuestionThenTheAnswerWithTheMarks)
{
    setplayers(2);
    types[0] = types[1] = 1;
    profileof[0] = profilewith("ANNA", {});
    TRIVIA_init(0);
    TriviaState& s = TRIVIA_state();
    ASSERT_TRUE(s.loaded);
    // Drawn as the players' screen, then scored and shown as the answer screen.
    TRIVIASCREEN_question(s, 0, true);
    ASSERT_NE(TRIVIASCREEN_text(TRIVIATEXT_TITLE), nullptr);
    EXPECT_STREQ(TRIVIASCREEN_text(TRIVIATEXT_TITLE), "TRIVIA QUESTION");
    EXPECT_STREQ(TRIVIASCREEN_text(TRIVIATEXT_PLAYER), "ANNA");
    EXPECT_STREQ(TRIVIASCREEN_text(TRIVIATEXT_PLAYER + 1), "PLAYER 2");
    updateframe();
    updateframe();
    std::vector<uint16_t> asked = front();
    savepng(asked, "trivia-question.png");
    EXPECT_GT(ink(asked, 60, 100, 580, 240), 3000) << "the question's lines";
    EXPECT_GT(ink(asked, 80, 240, 400, 340), 1500) << "the answers";

    // The answers are set by hand, without running the input loop. Player 1 gets the next answer
    // along, with 4 wrapping to 1, so his is wrong whichever is right.
    s.player[0].done = true;
    s.player[0].answer = s.question.correct;
    s.player[1].done = true;
    s.player[1].answer = s.question.correct % 4 + 1;
    // Scored before the answer screen is drawn, because the mark includes the count: the 1 after
    // RIGHT is the point given here.
    TRIVIA_score();
    TRIVIASCREEN_answer(s);
    EXPECT_STREQ(TRIVIASCREEN_text(TRIVIATEXT_TITLE), "TRIVIA ANSWER");
    EXPECT_STREQ(TRIVIASCREEN_text(TRIVIATEXT_MARK), "RIGHT  1");
    // rfind with position 0 matches only at the start, so this tests for the prefix WRONG whatever
    // follows it.
    EXPECT_EQ(std::string(TRIVIASCREEN_text(TRIVIATEXT_MARK + 1)).rfind("WRONG", 0), 0u);
    // Only the right answer keeps its text on this screen; the other three are empty strings.
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(TRIVIASCREEN_text(TRIVIATEXT_ANSWER + i)[0] != 0, i + 1 == s.question.correct) << i;
    updateframe();
    updateframe();
    std::vector<uint16_t> answered = front();
    savepng(answered, "trivia-answer.png");
    EXPECT_GT(ink(answered, 60, 100, 580, 240), 2000) << "the explanation";
    TRIVIASCREEN_end(0);
    EXPECT_EQ(TRIVIASCREEN_text(TRIVIATEXT_TITLE), nullptr);
}

}  // namespace
