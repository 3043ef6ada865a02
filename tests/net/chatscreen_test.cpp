/*
 * Checks the logic behind the chat screen without drawing it: the history of lines, its wrapping
 * into rows for the chat box, and the agreement on a choice. addchatline puts a line at the front
 * of the history, fillchatbox wraps the lines from the oldest on into one buffer, and chatwrap
 * breaks a text with a measuring function that the tests can replace. History, unread count, chat
 * mode and font are shared state, so a test clears or sets what it relies on before it looks at
 * results.
 */
#include "net/chatscreen.h"

#include "builddir.h"
#include "engine/archive.h"
#include "engine/memory.h"
#include "net/net.h"
#include "render/textslots.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Eight pixels a character: rows are easy to reckon.
int32_t fixedwidth(const char* text) { return int32_t(std::strlen(text)) * 8; }

// The rows lie back to back, each closed by a NUL, so the next one starts strlen + 1 further on.
// The row count ends the walk.
std::vector<std::string> rowsof(const char* out, int32_t rows) {
    std::vector<std::string> list;
    for (int32_t r = 0; r < rows; r++, out += std::strlen(out) + 1) list.emplace_back(out);
    return list;
}

std::vector<std::string> wrap(const char* text, int32_t width, int32_t (*measure)(const char*) = fixedwidth) {
    char out[CHAT_BOXSIZE];
    const int32_t rows = chatwrap(text, width, out, sizeof out, measure);
    return rowsof(out, rows);
}

TEST(ChatHistory, LinesNamesAndTheOldestPushedOut) {
    clearchathistory();
    addchatline("Player", "hello there");
    EXPECT_STREQ(chathistoryline(0), "PLAYER : hello there");
    EXPECT_EQ(chatunread(), 1);
    // The count goes back to 0 first, so a blank line that was wrongly added would show up as 1.
    CHAT_clearunread();
    addchatline("bob", " ");
    EXPECT_STREQ(chathistoryline(0), "PLAYER : hello there") << "a lone blank is never added";
    EXPECT_EQ(chatunread(), 0);
    for (int i = 1; i <= 30; i++) addchatline("ann", std::to_string(i).c_str());
    EXPECT_STREQ(chathistoryline(0), "ANN : 30");
    EXPECT_STREQ(chathistoryline(29), "ANN : 1") << "the 31st line pushed out the oldest";
    EXPECT_STREQ(chathistoryline(30), "");
}

TEST(ChatHistory, ALongLineFromThePeerIsCutToTheLine) {
    clearchathistory();
    const std::string text(300, 'W');
    // The name has 21 letters and the separator 3 characters, so the text starts at 24 and the
    // letters W fill the line up to its NUL.
    addchatline("averyveryverylongname", text.c_str());
    const std::string line = chathistoryline(0);
    EXPECT_EQ(line.size(), size_t(CHAT_LINESIZE - 1));
    EXPECT_EQ(line.substr(0, 24), "AVERYVERYVERYLONGNAME : ");
    addchatline("x", "y");
    EXPECT_EQ(std::string(chathistoryline(1)), line) << "the cut line moves down whole";
}

TEST(ChatBox, EmptyHistoryGivesOneBlankRow) {
    clearchathistory();
    char box[CHAT_BOXSIZE];
    std::memset(box, '#', sizeof box);
    // An empty history still yields one row, unlike chatwrap on an empty text, which yields none.
    EXPECT_EQ(fillchatbox(box, 200, fixedwidth), 1);
    EXPECT_STREQ(box, " ");
}

TEST(ChatBox, RowsRunFromTheOldestLine) {
    clearchathistory();
    addchatline("a", "first");
    addchatline("b", "second line that wraps");
    char box[CHAT_BOXSIZE];
    const int32_t rows = fillchatbox(box, 120, fixedwidth);  // 15 characters a row
    EXPECT_EQ(rowsof(box, rows), (std::vector<std::string>{"A : first", "B : second line", "that wraps"}));
    // Steps over the counted rows to the byte behind the last NUL. It has to be another NUL, so
    // that a reader without the count can stop there.
    const char* end = box;
    for (int32_t r = 0; r < rows; r++) end += std::strlen(end) + 1;
    EXPECT_EQ(*end, 0) << "closed by an empty text";
}

TEST(ChatBox, AFullHistoryOfNarrowRowsStaysInTheBox) {
    clearchathistory();
    const std::string text(79, 'Q');
    for (int i = 0; i < 30; i++) addchatline("n", text.c_str());
    // The 16 filler bytes behind the box reveal an overrun. At a width of 9 one character of 8
    // pixels fits and two, at 16, do not, so a row spends 2 bytes on one letter and the text
    // swells in the box.
    std::vector<char> box(CHAT_BOXSIZE + 16, '#');
    const int32_t rows = fillchatbox(box.data(), 9, fixedwidth);  // one character a row
    EXPECT_GT(rows, 100);
    for (size_t i = CHAT_BOXSIZE; i < box.size(); i++) ASSERT_EQ(box[i], '#') << "written past the box";
}

TEST(ChatWrap, RowsTakeWordsWhileTheyFit) {
    struct Row {
        const char* text;
        int32_t width;
        std::vector<std::string> rows;
    };
    // A word joins a row when the row, 4 for the blank and the word stay strictly below the width.
    // A word too wide for a row is broken into pieces that may fill the width exactly: at 40,
    // ABCDE takes 5 * 8 = 40. Its tail stays open for the next word, so KL takes Y with 16 + 4 + 8
    // = 28. Runs of blanks collapse and outer blanks vanish.
    const Row rows[] = {
        {"ONE TWO", 100, {"ONE TWO"}},
        // "ONE" is 24 wide: 24 + 4 + 24 = 52 must be below the width.
        {"ONE TWO", 52, {"ONE", "TWO"}},
        {"ONE TWO", 53, {"ONE TWO"}},
        {"  spaced   out  ", 200, {"spaced out"}},
        {"ABCDEFGHIJ", 40, {"ABCDE", "FGHIJ"}},
        {"X ABCDEFGHIJKL Y", 40, {"X", "ABCDE", "FGHIJ", "KL Y"}},
        {"", 100, {}},
    };
    for (const Row& row : rows) EXPECT_EQ(wrap(row.text, row.width), row.rows) << row.text << " / " << row.width;
}

// The builder's chat font (the menu font, entry 0 of fonts01.dat) in a text slot.
class ChatFont : public ::testing::Test {
protected:
    std::vector<uint8_t> font;
    // Stays -1 until a slot is taken. googletest runs TearDown even after a failed assertion in
    // SetUp, and the value then keeps it from freeing a slot that was not allocated.
    int32_t slot = -1;
    void SetUp() override {
        static const MemStartup startup = {0, 1u << 20, 256, 8};
        MEM_init(&startup);
        std::ifstream file(TOLVAR_BUILD_DIR + "/fonts01.dat", std::ios::binary);
        ASSERT_TRUE(file) << "the data builder's fonts01.dat";
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
        ASSERT_GE(bytes.size(), 12u);
        const ArchiveEntry entry = ARC_tableentry(bytes.data(), 0);
        ASSERT_TRUE(ARC_checkentry(entry, bytes.size()));
        font.resize(entry.size);
        // The top bit of packedsize is not part of the length and is masked off before unpacking;
        // an entry that is not packed is copied as it stands.
        if (ARC_ispacked(entry))
            ASSERT_TRUE(ARC_unpackmemory(font.data(), entry.size, bytes.data() + entry.offset, entry.packedsize & 0x7FFFFFFF));
        else
            std::memcpy(font.data(), bytes.data() + entry.offset, entry.size);
        slot = alloctextslotdata(font.data(), uint32_t(font.size()));
        ASSERT_GE(slot, 0);
        CHAT_setfont(slot);
    }
    void TearDown() override {
        // The chat lets go of the font before the slot that holds it is freed.
        CHAT_setfont(-1);
        if (slot >= 0) freetextslot(slot);
        MEM_shutdown();
    }
};

TEST_F(ChatFont, RowsFitTheBoxInPixels) {
    const char* text = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG AND RUNS ON";
    for (int32_t width : {440, 200}) {
        char out[CHAT_BOXSIZE];
        const int32_t rows = chatwrap(text, width, out, sizeof out);
        ASSERT_GT(rows, 0);
        std::string joined;
        const char* row = out;
        for (int32_t r = 0; r < rows; r++, row += std::strlen(row) + 1) {
            EXPECT_LT(textwidth(slot, row), width) << row;
            // Joining the rows with single blanks gives back the text, which holds because no word
            // here is so wide that it has to be broken.
            joined += (r ? " " : "") + std::string(row);
        }
        EXPECT_EQ(joined, text) << "nothing lost or added";
    }
    // Makes sure the word really is wider than the box; otherwise one row would do and the break
    // would go untested.
    EXPECT_GT(textwidth(slot, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"), 200);
    char out[CHAT_BOXSIZE];
    const int32_t rows = chatwrap("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 200, out, sizeof out);
    EXPECT_GE(rows, 2) << "a word wider than the box is broken";
    EXPECT_LE(textwidth(slot, out), 200);
}

TEST(ChatWait, TheSmallestDigitIsAgreed) {
    struct Row {
        const char* merged;
        uint8_t agreed;
    };
    // The digits that count stand after the form feed. The character before it is left out, which
    // is why the row with 9 and 3 gives 3 and not 0. The newline after the last digit may be
    // missing.
    const Row rows[] = {
        {"0\f2\n0\n", 0},
        {"1\f1\n1\n", 1},
        {"0\f9\n3\n", 3},
        {"0\fx\n7\n", 7},  // not a digit: skipped
        {"0\f", CHAT_NOCHOICE},
        {"", CHAT_NOCHOICE},
        {"0\f5", 5},
    };
    for (const Row& row : rows)
        EXPECT_EQ(chatagreed(row.merged, CHAT_CHOICESIZE), row.agreed) << row.merged;
    // No NUL ends this array, so the size of 3 has to stop the reading right behind the 4.
    const char unterminated[4] = {'0', '\f', '4', '\n'};
    EXPECT_EQ(chatagreed(unterminated, 3), 4) << "read only within its size";
}

// With 1 as first argument a request is a single bit; with 0 it is two bits together, so 21 gives
// 1 + 2 = 3 and 22 gives 4 + 8 = 12. The row flag is bit 28 in CHATMODE_ONEPAD and bit 29 in the
// two other modes tried here.
TEST(ChatPads, RequestsAndTheRowFlag) {
    EXPECT_EQ(chatpadrequest(1, 21), 1u);
    EXPECT_EQ(chatpadrequest(1, 23), 4u);
    EXPECT_EQ(chatpadrequest(1, 24), 8u);
    EXPECT_EQ(chatpadrequest(0, 21), 3u);
    EXPECT_EQ(chatpadrequest(0, 22), 12u);
    setchatmode(CHATMODE_UNSET);
    EXPECT_EQ(netchatflag(), 0x20000000u);
    setchatmode(CHATMODE_ONEPAD);
    EXPECT_EQ(netchatflag(), 0x10000000u);
    setchatmode(CHATMODE_WAIT);
    EXPECT_EQ(netchatflag(), 0x20000000u);
}

}  // namespace

namespace {

// The callback gets no context argument, so it leaves the choice in this variable; -1 means that
// it has not been called.
int32_t waited = -1;
void waitcallback(int32_t choice) { waited = choice; }

TEST(ChatWait, AFailedHandshakeAgreesOnTheOwnChoice) {
    NET_init();
    ChatWait wait;
    CHAT_waitbegin(&wait, 7, waitcallback);
    EXPECT_EQ(wait.choice[0], '7');
    EXPECT_EQ(netchatstep(&wait, 0), 1) << "no session: the handshake fails at once";
    EXPECT_EQ(wait.state, CHATWAIT_FINISHED);
    // Reset after the step, so the 7 checked below has to come from CHAT_waitend.
    waited = -1;
    CHAT_waitend(&wait);
    EXPECT_EQ(waited, 7);

    CHAT_waitbegin(&wait, 3, nullptr);
    EXPECT_EQ(netchatstep(&wait, 20), 1) << "back withdraws and is taken";
    EXPECT_EQ(wait.state, CHATWAIT_WITHDRAWN) << "without a callback nothing is polled";
    NET_shutdown();
}

}  // namespace
