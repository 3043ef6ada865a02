#include "assign/playpanel.h"

#include "assign/compiler.h"
#include "frontend/frontend.h"
#include "mkdata/playbookwriter.h"

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Scripts 0-6 named by name numbers 0-6, script 7 with a name number past the table. Lists: 0 the
// pass {0}; 1 "ROUTES" {1, 2, 6, 2} (its last entry repeats the second); 2 a block {3}; 3 the
// carrier's hand-offs {4, 5}; 4 an empty list; 5 {7}. Groups: 0 the quarterback; 1 a back or
// receiver {receiver routes (-2), block, block with carrier list 3}; 2 a lineman {block, list 5, a
// list past the table}; 3 {the empty list}. Formation 0: QB, three backs, six linemen, one slot of 3;
// formation 1 the same with a seventh lineman.
MkLibrary library() {
    MkLibrary lib;
    lib.scripts = {{40, 0, {{19, 0, 0, 0}}},        {41, 1, {{10, 20, 32, 0}}}, {42, 2, {{1, 2, 0, 0}, {10, 40, 32, 0}}},
                   {43, 3, {{27, 0, 0, 0}}},        {44, 4, {{11, 3, 0, 0}}},  {45, 5, {{11, 2, 0, 0}}},
                   {46, 6, {{10, 30, 32, 0}}},      {47, 200, {{27, 0, 0, 0}}}};
    lib.lists = {{0, {0}}, {7, {1, 2, 6, 2}}, {3, {3}}, {4, {4, 5}}, {8, {}}, {3, {7}}};
    lib.groups = {{{0, -1}}, {{1, -2}, {2, -1}, {2, 3}}, {{2, -1}, {5, -1}, {99, -1}}, {{4, -1}}};
    lib.formations = {{0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3}, {0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2}};
    lib.names = {"THROW", "SLANT", "POST", "BLOCK", "DIVE", "SWEEP", "CURL", "ROUTES", "EMPTY"};
    return lib;
}

class Panel : public ::testing::Test {
protected:
    std::vector<uint8_t> block;
    EditorRecord editor{};
    PanelState panel{};

    void SetUp() override {
        block = MKPB_buildlibrary(library());
        ASSERT_TRUE(PANEL_uselibrarycopy(block.data(), uint32_t(block.size())));
        std::memcpy(editor.custom + CUSTOM_NAME, "TRY", 3);
        editor.custom[CUSTOM_CARRIER] = 0;
        editor.mode = 2;
        PANEL_setplay(&editor);
    }
    void TearDown() override {
        PANEL_setplay(nullptr);
        PANEL_droplibrarycopy();
    }
    int alternative(int slot) const { return int8_t(editor.custom[CUSTOM_ALTERNATIVE + slot]); }
    int variant(int slot) const { return int8_t(editor.custom[CUSTOM_VARIANT + slot]); }
    // The entry count of list n in a library block.
    static int listcount(const uint8_t* base, int n) {
        auto get32 = [](const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); };
        const uint32_t lists = get32(base + 12);
        return base[get32(base + lists + 4 + 4 * uint32_t(n))];
    }
};

TEST_F(Panel, TheAlternativesOfferedDependOnTheMode) {
    struct Case {
        uint8_t mode;
        std::set<int> offered;
    };
    // Mode 1: only alternatives without a carrier list; mode 2: never the receiver (-2); others all.
    const Case cases[] = {{1, {0, 1}}, {2, {1, 2}}, {0, {0, 1, 2}}};
    for (const Case& c : cases) {
        editor.mode = c.mode;
        editor.custom[CUSTOM_CARRIER] = 0;
        editor.custom[CUSTOM_ALTERNATIVE + 1] = 1;
        panel = PanelState{};
        panel.selected = 1;
        std::set<int> seen;
        for (int i = 0; i < 8; i++) {
            PANEL_nextalternative(&panel, &editor, i < 4 ? 1 : -1);
            seen.insert(alternative(1));
        }
        EXPECT_EQ(seen, c.offered) << "mode " << int(c.mode);
    }
}

TEST_F(Panel, ABackGivenACarrierAlternativeCarriesAndTheQuarterbackIsDefaulted) {
    panel.selected = 2;
    editor.custom[CUSTOM_ALTERNATIVE + 2] = 1;
    ASSERT_TRUE(PANEL_nextalternative(&panel, &editor, 1));
    EXPECT_EQ(alternative(2), 2);
    EXPECT_EQ(int8_t(editor.custom[CUSTOM_CARRIER]), 2);
    EXPECT_EQ(panel.carrierchoice, 1);
    // The quarterback's page: defaulted, and neither his alternative nor his variant moves.
    panel.selected = 0;
    EXPECT_FALSE(PANEL_nextalternative(&panel, &editor, 1));
    EXPECT_FALSE(PANEL_nextvariant(&panel, &editor, 1));
    ASSERT_TRUE(PANEL_showchoice(0, alternative(0), variant(0), &panel));
    EXPECT_STREQ(panel.choice[0], "QB DEFAULTED TO");
    EXPECT_STREQ(panel.choice[1], "BLOCK");
    EXPECT_STREQ(panel.number, "1.");
    // A variant the carrier list lacks: "PITCH".
    editor.custom[CUSTOM_VARIANT + 2] = 2;
    ASSERT_TRUE(PANEL_showchoice(0, 0, 0, &panel));
    EXPECT_STREQ(panel.choice[1], "PITCH");
    // Stepping the carrier on again takes the carrier away from him.
    panel.selected = 2;
    ASSERT_TRUE(PANEL_nextalternative(&panel, &editor, 1));
    EXPECT_EQ(int8_t(editor.custom[CUSTOM_CARRIER]), 0);
    EXPECT_EQ(panel.carrierchoice, 0);
    EXPECT_EQ(alternative(2), 1);
}

TEST_F(Panel, ARepeatingListIsShortenedForTheGameAndTheArchivesBlockIsNot) {
    panel.selected = 1;
    editor.custom[CUSTOM_ALTERNATIVE + 1] = 0;   // ROUTES {1, 2, 6, 2}
    std::vector<int> variants;
    for (int i = 0; i < 4; i++) {
        PANEL_nextvariant(&panel, &editor, 1);
        variants.push_back(variant(1));
    }
    EXPECT_EQ(variants, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(listcount(PANEL_librarycopy(), 1), 2);
    EXPECT_EQ(listcount(block.data(), 1), 4);
    EXPECT_EQ(PANEL_library()->base, PANEL_librarycopy());
    PANEL_nextvariant(&panel, &editor, -1);
    EXPECT_EQ(variant(1), 1);
    ASSERT_TRUE(PANEL_showchoice(1, 0, variant(1), &panel));
    EXPECT_STREQ(panel.choice[0], "ROUTES");
    EXPECT_STREQ(panel.choice[1], "POST");
    EXPECT_STREQ(panel.number, "2.");
}

TEST_F(Panel, BadIndexesAndEmptyListsChangeNothing) {
    // An empty list: no variant to wrap to.
    panel.selected = 10;
    EXPECT_FALSE(PANEL_nextvariant(&panel, &editor, 1));
    EXPECT_EQ(variant(10), 0);
    // An alternative outside the slot's group, and a negative one, show nothing.
    EXPECT_FALSE(PANEL_showchoice(4, 3, 0, &panel));
    EXPECT_FALSE(PANEL_showchoice(4, -1, 0, &panel));
    // A script whose name number is outside the name table shows an empty text.
    ASSERT_TRUE(PANEL_showchoice(4, 1, 0, &panel));
    EXPECT_STREQ(panel.choice[1], "");
    // A list number past the list table is brought down to the last list, in the copy only.
    ASSERT_TRUE(PANEL_showchoice(4, 2, 5, &panel));
    EXPECT_STREQ(panel.choice[0], "BLOCK");
    EXPECT_STREQ(panel.number, "1.");   // the variant limited to the list's last entry
    // A slot outside the play, or a formation the library lacks.
    panel.selected = 11;
    EXPECT_FALSE(PANEL_nextalternative(&panel, &editor, 1));
    panel.selected = 1;
    editor.custom[CUSTOM_FORMATION] = 7;
    EXPECT_FALSE(PANEL_nextalternative(&panel, &editor, 1));
    EXPECT_FALSE(PANEL_nextvariant(&panel, &editor, 1));
}

TEST_F(Panel, AChangedAlternativeKeepsAVariantItsListHolds) {
    panel.selected = 1;
    editor.mode = 1;
    editor.custom[CUSTOM_FORMATION] = 1;
    editor.custom[CUSTOM_ALTERNATIVE + 1] = 0;
    editor.custom[CUSTOM_VARIANT + 1] = 1;       // valid in ROUTES, not in the block's one-entry list
    ASSERT_TRUE(PANEL_nextalternative(&panel, &editor, 1));
    EXPECT_EQ(alternative(1), 1);
    EXPECT_EQ(variant(1), 0);
    uint8_t compiled[PLAY_MAXSIZE];
    EXPECT_TRUE(PANEL_compileplay(editor.custom, compiled, true));
}

}  // namespace
