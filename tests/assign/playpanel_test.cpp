#include "assign/playpanel.h"

#include "assign/assign.h"
#include "assign/compiler.h"
#include "engine/controllers.h"
#include "frontend/frontend.h"
#include "league/players.h"
#include "match/gamestart.h"
#include "match/player.h"
#include "mkdata/playbookwriter.h"

#include <cstdio>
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

// The panel on screen in the play editor's practice, without a display or a match running: the
// global editor record, a roster on side 0 and no current play.
class PanelView : public Panel {
protected:
    PanelState storage{};
    EditorRecord saved{};
    TeamRecord savedteams[2]{};
    uint16_t savedmode = 0;
    uint8_t savedsub = 0, savedkind = 0;

    void SetUp() override {
        Panel::SetUp();
        saved = editorrecord;
        savedmode = EntryModeWord, savedsub = practicesubmode, savedkind = practicekind;
        for (int side = 0; side < 2; side++) savedteams[side] = *TEAM_data(side);
        EntryModeWord = ENTRYMODE_PRACTICE;
        practicesubmode = 1;
        editorrecord = EditorRecord{};
        std::memcpy(editorrecord.custom + CUSTOM_NAME, "MY DRIVE", 8);
        editorrecord.panel = &storage;
        editorrecord.sidekind = 1;
        editorrecord.mode = 1;
        PANEL_setplay(&editorrecord);
        // Side 0: slot s holds roster record s; slots 2 and 3 are wide receivers.
        static const char* const NAMES[11] = {"PASSER", "RUNNER", "WIDEONE", "WIDETWO", "TACKLE", "GUARD",
                                              "CENTRE", "GUARD", "TACKLE", "END", "SLOT"};
        for (int side = 0; side < 2; side++) {
            TeamRecord* team = TEAM_data(side);
            team->playrecord = 0;
            team->playslot = -1;
            std::snprintf(team->header.name, sizeof team->header.name, "%s", side ? "RIVERS" : "HILLS");
            for (int s = 0; s < 11; s++) {
                team->onfield[s] = int16_t(s);
                PlayerEntry& entry = team->players[s];
                std::snprintf(entry.name, sizeof entry.name, "%s", NAMES[s]);
                entry.jersey = uint8_t(10 + s);
                entry.position = uint8_t(s == 0 ? POS_QB : s == 2 || s == 3 ? POS_WR : s == 1 ? POS_HB : POS_C);
            }
        }
    }
    void TearDown() override {
        PANEL_show(0, 0);
        PANEL_teambanner(0, 0);
        editorrecord = saved;
        EntryModeWord = savedmode, practicesubmode = savedsub, practicekind = savedkind;
        for (int side = 0; side < 2; side++) *TEAM_data(side) = savedteams[side];
        Panel::TearDown();
    }
    int editedalternative(int slot) const { return int8_t(editorrecord.custom[CUSTOM_ALTERNATIVE + slot]); }
};

TEST_F(PanelView, OpensOnlyInTheEditorsPracticeAndClosesOnce) {
    practicesubmode = 0;
    PANEL_show(1, 0);
    EXPECT_EQ(PANEL_isopen(), 0);
    practicesubmode = 1;
    controllermask = 0;
    PANEL_show(1, 0);
    ASSERT_EQ(PANEL_isopen(), 1);
    EXPECT_EQ(controllermask, PANEL_OPENMASK);
    PanelState* panel = PANEL_state();
    ASSERT_EQ(panel, &storage);
    EXPECT_STREQ(panel->labels[0], "TYPE");
    EXPECT_STREQ(panel->labels[1], "PLAY");
    EXPECT_EQ(panel->page, PANELPAGE_TYPE);
    EXPECT_EQ(panel->selected, 0);
    // The quarterback's line: his jersey, name and position from the roster.
    EXPECT_STREQ(panel->jersey, "10");
    EXPECT_STREQ(panel->name, "PASSER");
    EXPECT_STREQ(panel->position, "QB");
    // Opening an open panel clears nothing.
    panel->page = PANELPAGE_PLAY;
    PANEL_show(1, 0);
    EXPECT_EQ(PANEL_state()->page, PANELPAGE_PLAY);
    PANEL_show(0, 0);
    EXPECT_EQ(PANEL_isopen(), 0);
    EXPECT_EQ(PANEL_state(), nullptr);
    EXPECT_EQ(controllermask, PANEL_CLOSEDMASK);
    controllermask = 0;
    PANEL_show(0, 0);
    EXPECT_EQ(controllermask, 0u);
}

TEST_F(PanelView, WideReceiversStartOnTheirSecondAlternativeOnlyBeforeTheFirstRebuild) {
    struct Case {
        uint8_t sidekind, mode, rebuilt;
        bool rule;
    };
    const Case cases[] = {{1, 1, 0, true}, {1, 2, 0, false}, {0, 1, 0, false}, {1, 1, 1, false}};
    for (const Case& c : cases) {
        for (int s = 0; s < 11; s++) editorrecord.custom[CUSTOM_ALTERNATIVE + s] = 0;
        editorrecord.sidekind = c.sidekind, editorrecord.mode = c.mode, editorrecord.rebuilt = c.rebuilt;
        PANEL_show(1, 0);
        ASSERT_EQ(PANEL_isopen(), 1);
        EXPECT_EQ(editedalternative(2), c.rule ? 1 : 0) << int(c.sidekind) << int(c.mode) << int(c.rebuilt);
        EXPECT_EQ(editedalternative(3), c.rule ? 1 : 0);
        EXPECT_EQ(editedalternative(1), 0);   // the half back is no receiver
        PANEL_show(0, 0);
    }
}

TEST_F(PanelView, PadButtonsTurnPagesStepChoicesAndPlayers) {
    PANEL_show(1, 0);
    PanelState* panel = PANEL_state();
    ASSERT_TRUE(panel);
    // Players: previous from the quarterback wraps to slot 10; next comes back and goes on.
    PANEL_handleinput(PANELKEY_PREVIOUS, 0);
    EXPECT_EQ(panel->selected, 10);
    EXPECT_STREQ(panel->name, "SLOT");
    PANEL_handleinput(PANELKEY_NEXT, 0);
    PANEL_handleinput(PANELKEY_NEXT, 0);
    ASSERT_EQ(panel->selected, 1);
    EXPECT_STREQ(panel->jersey, "11");
    // Page "TYPE": the half back's alternative steps (mode 1: alternatives 0 and 1 only).
    const int before = editedalternative(1);
    PANEL_handleinput(PANELKEY_UP, 0);
    EXPECT_NE(editedalternative(1), before);
    EXPECT_STREQ(panel->choice[0], editedalternative(1) == 0 ? "ROUTES" : "BLOCK");
    PANEL_handleinput(PANELKEY_DOWN, 0);
    EXPECT_EQ(editedalternative(1), before);
    // Either page button turns the page; "PLAY" steps the variant.
    PANEL_handleinput(0x100000, 0);
    EXPECT_EQ(panel->page, PANELPAGE_PLAY);
    editorrecord.custom[CUSTOM_ALTERNATIVE + 1] = 0;   // ROUTES
    PANEL_handleinput(PANELKEY_UP, 0);
    EXPECT_EQ(int8_t(editorrecord.custom[CUSTOM_VARIANT + 1]), 1);
    EXPECT_EQ(editedalternative(1), 0);
    EXPECT_STREQ(panel->number, "2.");
    EXPECT_STREQ(panel->choice[1], "POST");
    PANEL_handleinput(0x400000, 0);
    EXPECT_EQ(panel->page, PANELPAGE_TYPE);
    // The view number runs 0..9 and round again.
    const int32_t view = PANEL_view();
    for (int i = 0; i < 10; i++) PANEL_handleinput(PANELKEY_VIEW, 0);
    EXPECT_EQ(PANEL_view(), view);
    PANEL_handleinput(PANELKEY_VIEW, 0);
    EXPECT_EQ(PANEL_view(), (view + 1) % 10);
}

TEST_F(PanelView, ASideWithoutACurrentPlayIsNotRebuilt) {
    PANEL_show(1, 0);
    ASSERT_TRUE(PANEL_state());
    EXPECT_FALSE(PANEL_rebuild(PANEL_state(), 0, 0));
    EXPECT_EQ(editorrecord.rebuilt, 0);
    EXPECT_EQ(editorrecord.second, 0);
}

TEST_F(PanelView, TheBannerNamesTeamsAndPlaysByTheMode) {
    struct Case {
        uint16_t entrymode;
        uint8_t submode, kind;
        int side;
        const char* texts[4];
    };
    const uint16_t offence = offenceside, defence = defenceside;
    offenceside = 1, defenceside = 0;
    const Case cases[] = {
        {ENTRYMODE_PRACTICE, 2, 0, 1, {"RIVERS", "", "MY DRIVE", ""}},   // the edited play
        {ENTRYMODE_PRACTICE, 0, 1, 0, {"RIVERS", "", "", ""}},           // offence practice: no book loaded
        {ENTRYMODE_PRACTICE, 0, 3, 0, {"HILLS", "", "", ""}},            // defence practice
        {ENTRYMODE_PRACTICE, 0, 4, 0, {"", "", "", ""}},
        {2, 0, 0, 0, {"HILLS", "RIVERS", "", ""}},                        // a match: defence, then offence
    };
    for (const Case& c : cases) {
        EntryModeWord = c.entrymode, practicesubmode = c.submode, practicekind = c.kind;
        PANEL_teambanner(1, c.side);
        for (int n = 0; n < 4; n++) {
            ASSERT_TRUE(PANEL_bannertext(n));
            EXPECT_STREQ(PANEL_bannertext(n), c.texts[n]) << int(c.entrymode) << "/" << int(c.kind) << " text " << n;
        }
        PANEL_teambanner(0, 0);
        EXPECT_EQ(PANEL_bannertext(0), nullptr);
    }
    offenceside = offence, defenceside = defence;
}

}  // namespace
