// Message templates and short text formats: expansion, both wrapping modes and their bounds, clock
// and height texts, statistics for comparing, the click mute stack and point mapping.
#include "render/image_fixture.h"

#include "render/textslots.h"
#include "ui/textformats.h"
#include "ui/uisounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Feeds templates, widths and numbers to the text routines and compares the exact lines or strings
// that come out. The fixture loads a font and takes a text slot, since pixel widths depend on
// both. Its format() frees the previous lines, hands TEXT_formatflags an empty pointer array and
// copies the result into strings. The number, sound and point tests need no font and run without
// the fixture.
class TextFormats : public ImageFrame {
protected:
    int32_t slot = -1;
    // Backs lines.lines. The vector owns only the array of pointers; the strings behind them are
    // released by TEXT_freelines.
    std::vector<char*> storage;
    TextLines lines{};

    void SetUp() override {
        ImageFrame::SetUp();
        inittext("fonts01.dat", 180);
        slot = alloctextslot(0);
        ASSERT_GE(slot, 0);
    }
    void TearDown() override {
        // Also runs after tests that never called format(), when lines is still empty.
        TEXT_freelines(&lines);
        killtext();
        ImageFrame::TearDown();
    }
    // Formats into a fresh array of `max` lines and returns the lines written.
    std::vector<std::string> format(const char* text, const TextArgs* args, int32_t width, int mode, int max = 8) {
        // The old strings must go first, because the assign below overwrites the only pointers to
        // them.
        TEXT_freelines(&lines);
        storage.assign(size_t(max), nullptr);
        lines = {max, storage.data()};
        int n = TEXT_formatflags(text, args, &lines, width, slot, mode);
        std::vector<std::string> out;
        for (int i = 0; i < n; i++) out.emplace_back(lines.lines[i]);
        for (int i = n; i < max; i++) EXPECT_EQ(lines.lines[i], nullptr) << "line " << i << " written past the count";
        return out;
    }
};

TEST_F(TextFormats, TemplatesExpandAndWrapInBothModes) {
    // The letter after the tilde is the index: ~A is entry 0 and ~C entry 2. The null at ~B tests
    // an argument that is present but has no text.
    const char* names[] = {"RIVERS", nullptr, "PORT"};
    TextArgs args{3, names};
    // The wider of the two words: each fits alone, but both with a blank between them do not,
    // which forces exactly one break.
    int32_t hello = std::max(textwidth(slot, "HELLO"), textwidth(slot, "WORLD"));
    using L = std::vector<std::string>;
    struct Case {
        const char* text;
        const TextArgs* args;
        // Pixels in mode 0 and characters in mode 1. In mode 1 a line must stay shorter than the
        // width, so a width of 5 cuts "ABCDEFGH" into pieces of 4.
        int32_t width;
        int mode;
        int max;
        L expected;
    } cases[] = {
        {"~B", &args, 300, 0, 8, {}},                                      // only a null argument
        {"~A AT ~C", &args, 300, 0, 8, {"RIVERS AT PORT"}},               // arguments by letter
        {"~A~B~C", &args, 300, 0, 8, {"RIVERSPORT"}},                     // null inserts nothing
        {"~D ~I", &args, 300, 0, 8, {"~D ~I"}},                            // past the count: unchanged
        {"~A", nullptr, 300, 0, 8, {"~A"}},                                // no record: unchanged
        {"A|B", nullptr, 300, 0, 8, {"A", "B"}},                           // pixel mode breaks at "|"
        {"A|B", nullptr, 10, 1, 8, {"A B"}},                               // character mode: a blank
        {"A||B", nullptr, 300, 0, 8, {"A", "", "B"}},                      // an empty line kept
        {"HELLO WORLD", nullptr, hello, 0, 8, {"HELLO", "WORLD"}},        // breaking blank dropped
        {"HELLO WORLD", nullptr, 12, 1, 8, {"HELLO WORLD"}},              // 11 < 12 fits
        {"HELLO WORLD", nullptr, 11, 1, 8, {"HELLO", "WORLD"}},           // 11 is not fewer than 11
        {"ABCDEFGH IJ", nullptr, 5, 1, 8, {"ABCD", "EFGH", "IJ"}},        // long word cut and continued
        {"ONE TWO THREE FOUR", nullptr, 6, 1, 2, {"ONE", "TWO"}},        // full array drops the rest
        {"ABC", nullptr, 0, 1, 8, {"A", "B", "C"}},                       // width 0 still advances
        {"ABC", nullptr, 1, 0, 8, {"A", "B", "C"}},                       // narrower than a glyph
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " width " + std::to_string(c.width) + " mode " + std::to_string(c.mode));
        EXPECT_EQ(format(c.text, c.args, c.width, c.mode, c.max), c.expected);
    }
    // Pixel mode: every line fits its width unless it is a single character.
    for (const std::string& line : format("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG AGAIN AND AGAIN", nullptr, 60, 0, 20))
        EXPECT_TRUE(line.size() == 1 || textwidth(slot, line.c_str()) <= 60) << line;
}

TEST_F(TextFormats, CharacterWrappingAndFitting) {
    struct Case {
        const char* text;
        // The limit is exclusive, and the blank at a break stays on its line and counts. With
        // width 10, "THE QUICK " would be 10 characters, so the first line is only "THE ", while
        // "BROWN FOX" with 9 fits.
        int32_t width;
        std::vector<std::string> expected;
    } cases[] = {
        {"SHORT", 10, {"SHORT"}},
        {"THE QUICK BROWN FOX", 10, {"THE ", "QUICK ", "BROWN FOX"}},
        {"ABCDEFGHIJKL", 5, {"ABCD", "EFGH", "IJKL"}},
        {"ABC", 1, {"A", "B", "C"}},
        {"ABC", 0, {"A", "B", "C"}},
        {"", 5, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " width " + std::to_string(c.width));
        ASSERT_EQ(TEXT_wrapcount(c.text, c.width), int(c.expected.size()));
        // Runs one past the last line on purpose: that index must give an empty string, and the
        // prefilled buffer shows whether anything was written.
        for (size_t i = 0; i <= c.expected.size(); i++) {
            char buffer[64] = "garbage";
            TEXT_wrapline(buffer, sizeof buffer, c.text, c.width, int32_t(i));
            EXPECT_EQ(buffer, i < c.expected.size() ? c.expected[i] : std::string()) << "line " << i;
        }
    }
    // Room for three characters and the terminator, so the line is cut to the buffer well before
    // its width of 40.
    char small[4];
    TEXT_wrapline(small, sizeof small, "A LONGER LINE", 40, 0);
    EXPECT_STREQ(small, "A L");

    char text[] = "WIDE TEXT";
    // Exactly the width of the first word, so a text as wide as the limit still counts as fitting.
    int32_t wide = textwidth(slot, "WIDE");
    TEXT_fitwidth(text, wide, slot);
    EXPECT_STREQ(text, "WIDE");
    char one[] = "W";
    // Even at width 0 the first character is kept.
    TEXT_fitwidth(one, 0, slot);
    EXPECT_STREQ(one, "W");
}

TEST(TextNumbers, ClockHeightAndStatistics) {
    struct Clock {
        // The same number is read as seconds and as inches: 75 is 1:15 and also 6 feet 3.
        // INT32_MIN is the hard case, since its magnitude, 2147483648, does not fit an int32_t; it
        // splits into 35791394 minutes and 8 seconds.
        int32_t seconds;
        const char* clock;
        const char* height;
    } clocks[] = {
        {0, ":00", "0'0\""}, {5, ":05", "0'5\""},        {75, "1:15", "6'3\""},
        {600, "10:00", "50'0\""}, {-75, "-1:15", "-6'3\""}, {INT32_MIN, "-35791394:08", "-178956970'8\""},
    };
    for (const Clock& c : clocks) {
        char buffer[32];
        TEXT_clock(c.seconds, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.clock) << c.seconds;
        TEXT_height(c.seconds, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.height) << c.seconds;
    }
    char h[8];
    TEXT_height(74, h, sizeof h);
    EXPECT_STREQ(h, "6'2\"");

    // The whole part goes into the upper 16 bits and the decimal digits, as a plain integer, into
    // the lower 16: 3 and 75 mean 3.75. The low half is read as signed, so 0 and -5 give -0.5.
    // Leading zeros after the point cannot be expressed.
    auto packed = [](int whole, int digits) { return int32_t(uint32_t(whole) << 16 | uint16_t(digits)); };
    struct Stat {
        int32_t value;
        // Kinds 2 and 5 take packed values, 0 and 1 plain integers. Kind 6 turns 30 into 70, its
        // distance from 100, and kinds 3 and 4 give 0.
        int kind;
        double expected;
    } stats[] = {
        {packed(3, 9), 2, 3.9},     {packed(3, 75), 5, 3.75},    {packed(3, 125), 2, 3.125},
        {packed(0, 4321), 5, 0.4321}, {packed(1, 12345), 2, 1.12345}, {packed(0, -5), 2, -0.5},
        {42, 0, 42.0},              {42, 1, 42.0},               {30, 6, 70.0},
        {42, 3, 0.0},               {42, 4, 0.0},
    };
    for (const Stat& s : stats)
        EXPECT_NEAR(double(STAT_format(s.value, s.kind)) / 65536.0, s.expected, 1.0 / 65536) << s.value << " kind " << s.kind;
}

TEST(InterfaceSounds, NestedMutesRestore) {
    ASSERT_FALSE(UI_soundmuted());
    uint32_t before = UI_soundmute();
    EXPECT_TRUE(UI_soundmuted());
    // Unmuting saves the earlier state just as muting does. The three calls up to the next mute
    // save unmuted, muted and unmuted, and the three restores below bring these back in reverse
    // order.
    UI_soundunmute();
    EXPECT_FALSE(UI_soundmuted());
    UI_soundmute();
    EXPECT_TRUE(UI_soundmuted());
    UI_soundprev();  // muted: nothing to hear, nothing to break
    UI_soundrestore();
    EXPECT_FALSE(UI_soundmuted());
    UI_soundrestore();
    EXPECT_TRUE(UI_soundmuted());
    UI_soundrestore();
    EXPECT_FALSE(UI_soundmuted());
    EXPECT_EQ(UI_soundmute(), before);
    // The mute state outlives this test, so the last mute has to be undone as well.
    UI_soundrestore();
}

TEST(PointMapping, ScalesBetweenRectangles) {
    UiRect from{0, 0, 640, 480}, to{100, 50, 320, 240};
    UiPoint p = UI_scalepoint(from, to, {320, 240});
    // 320 is half of 640, so x is 100 plus half of 320, or 260; y is 50 plus half of 240, or 170.
    EXPECT_EQ(p.x, 260);
    EXPECT_EQ(p.y, 170);
    // A source rectangle without size cannot be divided by; the point then lands on the target's
    // corner.
    UiPoint corner = UI_scalepoint(UiRect{10, 10, 0, 0}, to, {30, 30});
    EXPECT_EQ(corner.x, 100);
    EXPECT_EQ(corner.y, 50);
}

} // namespace
