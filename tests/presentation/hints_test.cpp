#include "presentation/hints.h"

#include "../match/ruling_fixture.h"
#include "engine/texttables.h"
#include "frontend/usersettings.h"
#include "ui/pointer.h"
#include "mkdata/textwriter.h"

#include <string>
#include <vector>

namespace {

std::vector<uint32_t> script;     // presses, one per frame of the box
size_t scriptat;
std::vector<int16_t> firstlines;  // the first visible line at each frame
uint32_t scriptedpresses() { return scriptat < script.size() ? script[scriptat++] : HINT_BUTTONCLOSE; }
void frame() {
    firstlines.push_back(HINT_firstline());
    framecounter += 2;            // time would pass in the box
}
uint8_t nostate() { return 0; }
const char* const* keyboard() { return nullptr; }     // the keyboard's names

// A table whose string n (from 1) is texts[n - 1]; the rest "*".
std::vector<uint8_t> table(std::initializer_list<std::pair<int, const char*>> texts, size_t count = 100) {
    std::vector<std::string> strings(count, "*");
    for (const auto& [n, text] : texts) strings[size_t(n - 1)] = text;
    return MKTEXT_compressed(strings, false);
}

class Hints : public RulingTest {
protected:
    std::vector<uint8_t> defence, offence;

    void SetUp() override {
        RulingTest::SetUp();
        ASSERT_EQ(TEXT_init(), 1);
        hintservices = HintServices{scriptedpresses, frame, nostate, keyboard, nullptr};
        script.clear();
        scriptat = 0;
        firstlines.clear();
        usersettings[USET_TUTORIAL] = 1;
        PlayFlags = 0x2;
        arcademode = 0;
        // Offence hint 2 (its one alternative at 86): three texts, then the end.
        offence = table({{86, "SNAP WITH ~A."}, {87, "STEER WITH ~J."}, {88, "LINE|TWO"}, {90, "A"}});
        defence = table({{1, "DEFENCE"}});
        load();
    }
    void TearDown() override {
        HINT_free();
        HINT_usetables(nullptr, 0, nullptr, 0);
        HINT_defaultservices();
        usersettings[USET_TUTORIAL] = 0;
        usersettings[USET_COACHMODE] = 0;
        PlayFlags = 0;
        TEXT_shutdown();
        RulingTest::TearDown();
    }
    void load() {
        HINT_free();
        HINT_usetables(defence.data(), uint32_t(defence.size()), offence.data(), uint32_t(offence.size()));
        HINT_load();
        HINT_loadtext(1);
        ASSERT_EQ(HINT_loadstate(), 2);
    }
    // A request shown and closed as the frame callback does; the first line shown ("" for none).
    static std::string show(int32_t n) {
        HINT_block(0);
        HINT_request(n);
        std::string first;
        if (HINT_next()) {
            first = HINT_line(0) ? HINT_line(0) : "";
            HINT_modal();
            HINT_close();
        }
        return first;
    }
};

TEST_F(Hints, SequenceShownOneTextPerRequestThenUsedUp) {
    EXPECT_EQ(show(2), "SNAP WITH S.");
    EXPECT_EQ(show(2), "STEER WITH ARROW KEYS.");
    EXPECT_EQ(show(2), "LINE");
    EXPECT_EQ(HINT_usedmask(1), 0u);
    // The fourth reaches "*": used up, nothing shown, and later requests are not taken.
    EXPECT_EQ(show(2), "");
    EXPECT_EQ(HINT_usedmask(1), 1u << 2);
    HINT_block(0);
    HINT_request(2);
    EXPECT_EQ(HINT_requested(), HINT_NONE);
    // A text past the end of the table ends a sequence too: hint 3's second text (91) is not there.
    offence = table({{90, "ONLY ONE"}}, 90);
    load();
    EXPECT_EQ(show(3), "ONLY ONE");
    EXPECT_EQ(show(3), "");
    EXPECT_EQ(HINT_usedmask(1) & (1u << 3), 1u << 3);
    // Freeing the hints starts every sequence again.
    load();
    EXPECT_EQ(HINT_shown(1, 2, 0), 0);
}

TEST_F(Hints, WhenHintsAreAllowed) {
    struct Row {
        const char* name;
        uint32_t flags;
        uint8_t option;
        uint16_t entrymode;
        int32_t blocked;
        bool allowed;
        uint8_t coachmode = 0;
    } rows[] = {
        {"a user on offence", 0x2, 1, 0, 0, true},
        {"a user on defence", 0x4, 1, 0, 0, true},
        {"users on both sides", 0x6, 1, 0, 0, false},
        {"no user", 0x0, 1, 0, 0, false},
        {"hints off", 0x2, 0, 0, 0, false},
        {"practice", 0x2, 1, 13, 0, false},
        {"a situation game", 0x2, 1, 14, 0, false},
        {"blocked after a box", 0x2, 1, 0, 1, false},
        {"coach mode", 0x2, 1, 0, 0, false, 1},
    };
    for (const Row& row : rows) {
        PlayFlags = row.flags;
        usersettings[USET_TUTORIAL] = row.option;
        usersettings[USET_COACHMODE] = row.coachmode;
        EntryModeWord = row.entrymode;
        HINT_block(row.blocked);
        EXPECT_EQ(HINT_allowed(), row.allowed) << row.name;
        // A request while not allowed is not taken.
        HINT_request(0);
        EXPECT_EQ(HINT_requested() != HINT_NONE, row.allowed) << row.name;
        if (HINT_requested() != HINT_NONE) {
            HINT_next();
            HINT_modal();
            HINT_close();
        }
    }
    EntryModeWord = 0;
}

TEST_F(Hints, LongHintScrollsWithItsSlider) {
    std::string text;
    for (int i = 1; i <= 12; i++) text += "LINE " + std::to_string(i) + (i < 12 ? "|" : "");
    offence = table({{86, text.c_str()}});
    load();
    script = {HINT_BUTTONDOWN, HINT_BUTTONDOWN, HINT_BUTTONDOWN, HINT_BUTTONUP, HINT_BUTTONCLOSE};
    HINT_block(0);
    HINT_request(2);
    ASSERT_TRUE(HINT_next());
    EXPECT_EQ(HINT_linecount(), 12);
    EXPECT_EQ(HINT_sliderrange(), 2);
    HINT_modal();
    EXPECT_EQ(firstlines, (std::vector<int16_t>{1, 2, 2, 1, 1}));
    HINT_close();
    // Ten lines or fewer: no slider.
    EXPECT_EQ(show(2), "");     // used up now
    offence = table({{86, "ONE|TWO"}});
    load();
    HINT_block(0);
    HINT_request(2);
    ASSERT_TRUE(HINT_next());
    EXPECT_EQ(HINT_sliderrange(), 0);
    HINT_modal();
    HINT_close();
}

TEST_F(Hints, ClosingAndSwitchingHintsOff) {
    struct Row {
        const char* name;
        uint32_t press;         // a button, or 0 for the child below
        uint32_t child;
        uint8_t option;         // the hint option afterwards
    } rows[] = {
        {"close button", HINT_BUTTONCLOSE, 0, 1},
        {"hints-off button", HINT_BUTTONOFF, 0, 0},
        {"close child", 0, HINT_CHILDCLOSE, 1},
        {"hints-off child", 0, HINT_CHILDOFF, 0},
    };
    for (const Row& row : rows) {
        usersettings[USET_TUTORIAL] = 1;
        load();
        script.clear();
        scriptat = 0;
        HINT_block(0);
        HINT_request(2);
        ASSERT_TRUE(HINT_next()) << row.name;
        if (row.press) {
            script = {row.press};
            HINT_modal();
        } else {
            EXPECT_EQ(HINT_childpress(row.child, 0, nullptr), PRESS_TAKEN) << row.name;
        }
        EXPECT_FALSE(HINT_isopen()) << row.name;
        HINT_close();
        EXPECT_EQ(usersettings[USET_TUTORIAL], row.option) << row.name;
        // A closed box blocks hints until the snap.
        EXPECT_FALSE(HINT_allowed()) << row.name;
    }
}

TEST_F(Hints, TimeInTheBoxDoesNotCount) {
    framecounter = 5000;
    gamestate.secondsleft = 321;
    script = {0, 0, 0, 0, HINT_BUTTONCLOSE};
    HINT_block(0);
    HINT_request(2);
    HINT_update();
    EXPECT_EQ(firstlines.size(), 5u);         // the box was up for five frames
    EXPECT_EQ(framecounter, 5000u);
    EXPECT_EQ(gamestate.secondsleft, 321);
    EXPECT_EQ(HINT_requested(), HINT_NONE);
    framecounter = 0;
}

TEST_F(Hints, ButtonNamesByController) {
    struct Row {
        uint8_t type, subtype;
        const char* first;
        const char* ninth;
        const char* movement;
    } rows[] = {
        {4, 0, "S", "T", "ARROW KEYS"}, {2, 1, "S", "T", "ARROW KEYS"}, {0, 0, "R", "SELECT", "D-PAD"},
        {1, 1, "X", "M", "D-PAD"},      {0, 2, "1", "9", "D-PAD"},
    };
    for (const Row& row : rows) {
        EXPECT_STREQ(HINT_buttonname(row.type, row.subtype, 0), row.first);
        EXPECT_STREQ(HINT_buttonname(row.type, row.subtype, 8), row.ninth);
        EXPECT_STREQ(HINT_buttonname(row.type, row.subtype, 9), row.movement);
    }
    EXPECT_EQ(HINT_buttonname(0, 0, 10), nullptr);
}

}  // namespace
