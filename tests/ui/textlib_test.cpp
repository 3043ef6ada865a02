// The text library: template alternatives and phrases, the help line over the builder's
// "textlib.dat" and over a fixture section table.
#include "render/image_fixture.h"

#include "engine/archive.h"
#include "mkdata/textwriter.h"
#include "ui/helpline.h"
#include "ui/textlib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string expand(const char* text, int alternative, size_t size = 500) {
    std::vector<char> buffer(size, 'x');
    TEXTLIB_expand(buffer.data(), buffer.size(), text, uint8_t(alternative));
    return buffer.data();
}

TEST(TextLibrary, AlternativesAndPhrases) {
    struct Case {
        const char* text;
        int alternative;
        std::string expected;
    } cases[] = {
        {"a@b@c", 0, "a"},
        {"a@b@c", 1, "b"},
        {"a@b@c", 2, "c"},
        {"a@b@c", 3, "a"},                           // too few at-signs
        {"a@b@", 2, "a"},                            // the n-th at-sign ends the template
        {"KEYS@@PAD", 1, "@PAD"},                    // an alternative takes at least its first character
        {"X~1Y", 0, "XPRESS F1 FOR KEYBOARD HELPY"},  // a phrase followed directly
        {"~13", 0, "~G ~I SCROLLBAR = SCROLL"},      // the phrase's own tildes stay
        {"~G ~I", 0, "~G ~I"},
        {"~0", 0, TEXTLIB_phrase(0)},
        {"~14.", 0, "~H ~J SCROLLBAR = SCROLL."},
        {"~15", 0, "~15"},                           // past the table: unchanged
        {"~99999999999999999999", 0, "~99999999999999999999"},
        {"A@~4 ~11", 1, "LEFT CLICK ON: DOUBLE CLICK ON:"},
        {"~", 0, "~"},
        {"", 2, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(expand(c.text, c.alternative), c.expected) << c.text << " / " << c.alternative;
    EXPECT_EQ(expand("~1", 0, 6), "PRESS");  // bounded by the buffer
    EXPECT_EQ(TEXTLIB_phrase(15), nullptr);
    EXPECT_EQ(TEXTLIB_phrase(-1), nullptr);
}

class HelpLine : public ImageFrame {
protected:
    std::vector<uint8_t> table;
    void SetUp() override {
        ImageFrame::SetUp();
        ASSERT_EQ(TEXT_init(), 1);
        std::filesystem::create_symlink(std::filesystem::path(TOLVAR_BUILD_DIR) / "textlib.dat", teams() / "textlib.dat");
    }
    void TearDown() override {
        TEXTLIB_close();
        TEXT_shutdown();
        ImageFrame::TearDown();
    }
};

TEST_F(HelpLine, SectionsOfTheLibraryFeedTheLine) {
    EXPECT_STREQ(HELP_getstring(), "GLOBAL HELP STRING");
    ASSERT_TRUE(TEXTLIB_open());
    EXPECT_NE(TEXTLIB_handle(), ARC_NONE);
    HELP_set(0, 1);
    EXPECT_STREQ(HELP_getstring(), "CHOOSE A BUTTON TO SEE IT PRESSED. PRESS F1 FOR HELP.");
    HELP_set(0, 255);
    EXPECT_STREQ(HELP_getstring(), "TOLVAR PGX 2000");

    // A hub's texts as section 1: row 1's drop-down row 0 is string 16.
    std::vector<std::string> strings(20);
    for (size_t i = 0; i < strings.size(); i++) strings[i] = "HUB TEXT " + std::to_string(i + 1);
    table = MKTEXT_compressed(strings, false);
    ASSERT_EQ(TEXT_registermemory(table.data(), uint32_t(table.size()), TEXTLIB_key(1)), 1);
    HELP_set(1, 16);
    EXPECT_STREQ(HELP_getstring(), "HUB TEXT 16");
    HELP_set(1, 255);
    EXPECT_STREQ(HELP_getstring(), "TOLVAR PGX 2000");
    HELP_set(1, 500);  // past the table: the text tables' fallback
    EXPECT_STREQ(HELP_getstring(), "Q");
    TEXT_unregister(TEXTLIB_key(1), 0);

    // Every help page of the library gives a keyboard, a mouse and a pad wording, phrases put in.
    for (uint32_t index : {5u, 6u, 7u}) {
        char* page = TEXT_get(TEXTLIB_ref(0, index));
        ASSERT_NE(page, nullptr);
        std::string keys = expand(page, 0), mouse = expand(page, 1), pad = expand(page, 2);
        EXPECT_EQ(keys.rfind("KEYBOARD:", 0), 0u) << index;
        EXPECT_EQ(mouse.rfind("LEFT CLICK ON:", 0), 0u) << index;
        EXPECT_EQ(pad.rfind("PAD:", 0), 0u) << index;
        for (const std::string& s : {keys, mouse, pad}) {
            EXPECT_EQ(s.find('@'), std::string::npos) << s;
            for (char d = '0'; d <= '9'; d++) EXPECT_EQ(s.find(std::string("~") + d), std::string::npos) << s;
        }
        MEM_free(0, page);
    }
    TEXTLIB_close();
    EXPECT_EQ(TEXTLIB_handle(), ARC_NONE);
}

} // namespace
