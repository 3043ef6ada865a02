// The hub's menu bar over a running screen with the builder's hub panel: the display states of its
// rows by class, focus and open panes, stepping the pad kind with left and right, the drop-down of a
// row's sub-list (its rows, the kind chosen in it given to the pane it opens), the quit button and its
// answers, and a question asked from a pane keeping the focus until it is answered.
#include "box_fixture.h"

#include "mkdata/hubartwriter.h"
#include "mkdata/screenkit.h"
#include "ui/hubbar.h"
#include "ui/msgbox.h"
#include "ui/panes.h"
#include "ui/popups.h"
#include "ui/screenkit.h"

#include <string>
#include <vector>

namespace {

// These stay alive between tests, so SetUp empties them. Each pane event other than UICODE_NONE
// adds one entry, such as "P0 45" for code 45 at pane 0.
std::vector<std::string> lines;
int disconnects, endings;

struct HubWork {
    MenuWidget widget;  // first: its control is the hub's first word
};

// The table and its slot list are two views of one array, so clearing slots in SetUp also empties
// what the menu bar reads through texts.
const char* slots[128];
KitTexts texts{TextList{128, slots}, slots};
MenuWidgetDecl bardecl;

ScreenDef hub, panes[3];

// The last argument asks for the focus: once this action has run, the opened pane is the current
// one.
int16_t openpane0() {
    PANE_open(&panes[0], PANEOPEN_NEEDSPAD, 1);
    return UICODE_NONE;
}
int16_t openpane1() {
    PANE_open(&panes[1], PANEOPEN_NEEDSPAD, 1);
    return UICODE_NONE;
}
// Its row has no pad flags, so the pane is opened without PANEOPEN_NEEDSPAD.
int16_t openpane2() {
    PANE_open(&panes[2], 0, 1);
    return UICODE_NONE;
}

// The null caption ends the list. PANE_droprows counts up to it and gives 3, so the disabled
// LOCKED row is counted too.
MenuItem droprows[4] = {{"SOLO", ROW_ONEPAD, nullptr, openpane1},
                        {"DUO", ROW_PAIR, nullptr, openpane1},
                        {"LOCKED", ROW_ONEPAD | HUB_DROPDISABLED, nullptr, openpane1},
                        {nullptr, 0, nullptr, nullptr}};
// The tests reach rows by counting presses of down from row 0: PAIR is 2, ALL 3, MORE 4 and NONE
// 5. A new or moved row changes those counts. MORE carries its sub-list as data and has no action
// of its own.
MenuItem barrows[6] = {{"ONE", ROW_ONEPAD, nullptr, openpane0},      {"ONE MORE", ROW_ONEPAD, nullptr, openpane0},
                       {"PAIR", ROW_PAIR, nullptr, openpane0},       {"ALL", ROW_ALLPADS, nullptr, openpane0},
                       {"MORE", ITEM_SELECT, droprows, nullptr},     {"NONE", 0, nullptr, openpane2}};

// The widget lives in the hub's work memory, so the declaration must point there before the menu
// is opened. The tests then reach the bar's panel and control through bardecl.widget.
void hubinit(void* work) {
    bardecl.widget = &static_cast<HubWork*>(work)->widget;
    GS_openmenu(&bardecl);
}
int16_t hubevent(void* work, Control*, int16_t code) {
    return GS_menuinput(&static_cast<HubWork*>(work)->widget, code);
}
void hubexit(void* work) { GS_closemenu(&static_cast<HubWork*>(work)->widget); }

// One routine serves the three panes, with the pane's number as the template argument. The code is
// logged before it is acted on, so a question that the pane refuses still shows up in lines.
template <int N>
int16_t paneevent(void*, Control*, int16_t code) {
    if (code == UICODE_NONE) return code;
    lines.push_back("P" + std::to_string(N) + " " + std::to_string(code));
    if (code == PANEMSG_MAYCLOSE && panes[N].helpline == 1) PANE_setflags(PANEF_REFUSED);  // helpline 1: refuses to close
    if (code == UICODE_BACK) PANE_close(&panes[N], 1);
    return code;
}

// Brings up a fresh pane manager, hub and bar for each test and keeps the manager in m, so that
// tests can read and set its kind and flags directly. A test starts with the hub focused and the
// bar's first row highlighted.
class HubBar : public BoxFrame {
protected:
    PaneSetup setup{};
    PaneManager* m = nullptr;

    void SetUp() override {
        BoxFrame::SetUp();
        lines.clear();
        disconnects = endings = 0;
        std::fill(std::begin(slots), std::end(slots), nullptr);
        bardecl = MenuWidgetDecl{};
        // The row frames that rowstate looks up start at HUB_FIRSTROWPART, while the list is given
        // the id one higher. All six rows fit in the window, so window row and list row are the
        // same number until a test scrolls the bar.
        bardecl.list = MenuListDecl{0, nullptr, uint8_t(HUB_FIRSTROWPART + 1), 0, HUB_BARROWS, 6, barrows, nullptr};
        bardecl.texts = &texts;
        bardecl.image = HUB_PANELID;
        bardecl.popupx = bardecl.popupy = -1;
        hub = ScreenDef{hubinit, hubevent, hubexit, nullptr, "TEST HUB", 0, {255, 255}, 255, SCRF_BACKOWN};
        panes[0] = ScreenDef{nullptr, paneevent<0>, nullptr, nullptr, nullptr, 0, {255, 255}, 255, SCRF_BACKOWN};
        panes[1] = ScreenDef{nullptr, paneevent<1>, nullptr, nullptr, nullptr, 0, {255, 255}, 255, SCRF_BACKOWN};
        panes[2] = ScreenDef{nullptr, paneevent<2>, nullptr, nullptr, nullptr, 0, {255, 255}, 255, SCRF_BACKOWN};
        // Both services are replaced by counters, so a test can see whether quitting reached them.
        // TearDown puts default-built services back for the tests that follow.
        paneservices.disconnect = [] { disconnects++; };
        screenservices.endnetgame = [] {
            endings++;
            return int32_t(0);
        };
        PANE_initdesc(&setup);
        setup.hub = &hub;
        setup.menubar = &bardecl;
        m = PANE_init(&setup);
        ASSERT_NE(m, nullptr);
        // The hub becomes the current pane and opens its menu during these steps. A failed
        // assertion here keeps the test body from running, so tests can use m and the bar's widget
        // without checking them.
        steps(12);
        ASSERT_EQ(SCR_curpane(), &hub);
        ASSERT_NE(bardecl.widget->control, nullptr);
    }
    // A box or pop-up left by a test that stopped early is closed while the frame still exists.
    // The last check expects the pane manager to be gone once the frame is down.
    void TearDown() override {
        if (MSGBOX_isactive()) MSGBOX_cancel();
        if (Popup* popup = POPUP_top()) POPUP_close(popup);
        POPUP_reap();
        paneservices = PaneServices{};
        screenservices = ScreenServices{};
        BoxFrame::TearDown();
        EXPECT_EQ(PANE_get(), nullptr);
    }
    // Gives null for a missing object as well as for a missing child, so callers can pass a panel
    // that may not be open.
    static GObjItem* part(ObjRecord* object, uint32_t id) {
        GObj* root = object ? GOBJ_data(object) : nullptr;
        return root ? GOBJ_findchild(&root->item, id) : nullptr;
    }
    // The display state of the bar's window row r.
    static int rowstate(int r) {
        // -1 is not among the states the tests expect, so a missing row fails the comparison
        // instead of passing as state 0.
        GObjItem* row = part(bardecl.widget->panel, uint32_t(HUB_FIRSTROWPART + r));
        return row ? row->state : -1;
    }
    // Runs four steps for each code and four more to settle: three codes get 16 steps.
    static void send(std::initializer_list<int16_t> codes) {
        play(codes, 2);
        steps(int(codes.size()) * 4 + 4);
    }
};

TEST_F(HubBar, RowDisplayStates) {
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t drawstate;
        bool barfocus;
        std::vector<uint32_t> held;  // kinds of open panes
        int expected;
    };
    // A title row adds 4 to the plain state: 0 becomes 4, 3 becomes 7, and a focused 1 becomes 5.
    // In draw state 1 a one-pad row shows 8 plus the pad counted from zero, so with pads 1 and 2
    // held, pad 3 gives 8 + 2 = 10. A pair row shows 12 or 13; pad 2 alone blocks the first pair.
    // With every pad held the one-pad row stays at 8, and a bar without the focus shows 1.
    const Case cases[] = {
        {"plain", ROW_ONEPAD, 0, true, {}, 0},
        {"plain title", HUB_TITLEROW, 0, true, {}, 4},
        {"state 2", ROW_PAIR, 2, true, {}, 0},
        {"disabled", 0, 3, true, {}, 3},
        {"disabled title", HUB_TITLEROW, 3, true, {}, 7},
        {"one pad, free", ROW_ONEPAD, 1, true, {}, 8},
        {"one pad, pads 1 and 2 held", ROW_ONEPAD, 1, true, {PAD_1, PAD_2}, 10},
        {"one pad, all held", ROW_ONEPAD, 1, true, {PAD_12, PAD_34}, 8},
        {"pair, free", ROW_PAIR, 1, true, {}, 12},
        {"pair, 1+2 held", ROW_PAIR, 1, true, {PAD_2}, 13},
        {"all pads", ROW_ALLPADS, 1, true, {}, 1},
        {"no pads", 0, 1, true, {}, 1},
        {"no pads, title", HUB_TITLEROW, 1, true, {}, 5},
        {"one pad, bar without the focus", ROW_ONEPAD, 1, false, {}, 1},
        {"title, bar without the focus", HUB_TITLEROW, 1, false, {}, 1},
    };
    MenuListState* state = static_cast<MenuListState*>(bardecl.widget->control->data);
    // Two copies are enough because no case holds more than two kinds. A case with a third kind
    // would need a larger array.
    ScreenDef held[2] = {panes[0], panes[1]};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (size_t i = 0; i < c.held.size(); i++) {
            // The kind set here is the one the pane opened next will hold, so it must come before
            // PANE_open.
            PANE_setcontroller(c.held[i]);
            PANE_open(&held[i], 0, 0);
        }
        if (!c.barfocus) m->flags &= uint16_t(~PANEF_BARFOCUS);
        // With no kind chosen, the row has to pick from the pads that are free and cannot keep
        // what the case before left in m->kind.
        m->kind = PAD_NONE;
        MenuItem item{"ROW", c.flags, nullptr, nullptr};
        MenuRow row{nullptr, nullptr, 1, 7, &item};
        PANE_rowicons(state, &item, &row, 1, c.drawstate, bardecl.widget);
        EXPECT_EQ(rowstate(1), c.expected);
        // The next case counts on a focused bar and free pads. Both copies are closed, even one
        // this case did not open, and the messages are dispatched before the loop goes on.
        m->flags |= PANEF_BARFOCUS;
        for (ScreenDef& def : held) PANE_close(&def, 0);
        PANE_dispatch();
    }
}

TEST_F(HubBar, LeftAndRightStepThePadKind) {
    ASSERT_EQ(m->kind, PAD_1) << "the highlighted one-pad row takes the first free pad";
    EXPECT_EQ(rowstate(0), 8);
    std::vector<uint32_t> kinds;
    // Four steps visit every pad once and wrap round: 2, 3, 4 and back to 1. The step left after
    // them wraps the other way, from 1 to 4, whose state is 8 + 3 = 11.
    for (int i = 0; i < 4; i++) {
        send({UICODE_RIGHT});
        kinds.push_back(m->kind);
    }
    EXPECT_EQ(kinds, (std::vector<uint32_t>{PAD_2, PAD_3, PAD_4, PAD_1}));
    send({UICODE_LEFT});
    EXPECT_EQ(m->kind, PAD_4);
    EXPECT_EQ(rowstate(0), 11);
    {
        GObjItem* row = part(bardecl.widget->panel, HUB_FIRSTROWPART);
        GObjItem* look = row ? row->statechild : nullptr;
        ASSERT_NE(look, nullptr);
        // The shift binds tighter than the or: the picture's number, here the first row look plus
        // state 11, is moved up three bits and then gets the top bit.
        EXPECT_EQ(look->image, uint16_t(0x8000 | (int(KIT_HUBART) + int(HUBI_ROWLOOKS) + 11) << 3)) << "the row shows the look of its state";
    }
    // The pair row: a one-pad kind does not fit, a free pair is taken.
    send({UICODE_DOWN, UICODE_DOWN});
    ASSERT_EQ(LIST_cursorrow(bardecl.widget->control), 2);
    EXPECT_EQ(m->kind, PAD_12);
    kinds.clear();
    for (int i = 0; i < 2; i++) {
        send({UICODE_RIGHT});
        kinds.push_back(m->kind);
    }
    EXPECT_EQ(kinds, (std::vector<uint32_t>{PAD_34, PAD_12}));
    // All pads: the kind stays 15.
    send({UICODE_DOWN, UICODE_RIGHT, UICODE_RIGHT});
    EXPECT_EQ(m->kind, PAD_ALL);
    // A row needing no pads: none.
    send({UICODE_DOWN, UICODE_DOWN});
    // From the all-pads row, two steps down pass MORE and stop on row 5. It has no pad look to
    // show, so its highlight is the plain state 1.
    EXPECT_EQ(m->kind, PAD_NONE);
    EXPECT_EQ(rowstate(5), 1);
}

TEST_F(HubBar, AScrolledBarRenumbersItsHelpAndShowsItsArrows) {
    GObj* panel = GOBJ_data(bardecl.widget->panel);
    auto shown = [&](uint32_t id) { return (GOBJ_findchild(&panel->item, id)->flags & GOBJF_VISIBLE) != 0; };
    EXPECT_FALSE(shown(HUB_UPARROW));
    EXPECT_FALSE(shown(HUB_DOWNARROW)) << "every row fits";
    // Three rows shown of six, the window two rows down.
    MenuListState* state = static_cast<MenuListState*>(bardecl.widget->control->data);
    // The window is moved by writing the list's fields, and PANE_hubupkeep is called directly to
    // work out help numbers and arrows from them.
    bardecl.list.visiblerows = 3;
    state->grid.toprow = 2;
    PANE_hubupkeep();
    // The help number follows the list row, not the window row: with the top at 2 the three rows
    // get 31, 46 and 61.
    for (int r = 0; r < 3; r++) EXPECT_EQ(part(bardecl.widget->panel, uint32_t(HUB_FIRSTROWPART + r))->spare, uint32_t(15 * (2 + r) + 1)) << r;
    EXPECT_TRUE(shown(HUB_UPARROW));
    EXPECT_TRUE(shown(HUB_DOWNARROW));
    // A top row of 3 with three rows shown reaches the sixth and last row, so nothing is left
    // below.
    state->grid.toprow = 3;
    PANE_hubupkeep();
    EXPECT_EQ(part(bardecl.widget->panel, HUB_FIRSTROWPART)->spare, uint32_t(15 * 3 + 1));
    EXPECT_FALSE(shown(HUB_DOWNARROW)) << "the last row is shown";
    state->grid.toprow = 0;
    bardecl.list.visiblerows = HUB_BARROWS;
}

TEST_F(HubBar, ChoosingTheKindThenTheRowOpensThePaneForIt) {
    // The kind starts at pad 1, so two steps right make it pad 3 before the row is confirmed.
    send({UICODE_RIGHT, UICODE_RIGHT, UICODE_CONFIRM});
    EXPECT_EQ(PANE_getcontroller(&panes[0]), PAD_3);
    EXPECT_EQ(SCR_curpane(), &panes[0]);
    EXPECT_EQ(lines, (std::vector<std::string>{"P0 45", "P0 15", "P0 16", "P0 54"}));
}

TEST_F(HubBar, TheDropDownGivesItsKindToThePaneItOpens) {
    EXPECT_EQ(PANE_droprows(droprows), 3);
    MenuItem nocaption[12];
    for (MenuItem& item : nocaption) item = MenuItem{"X", 0, nullptr, nullptr};
    EXPECT_EQ(PANE_droprows(nocaption), HUB_DROPROWS) << "no caption-0 row: counted up to the frame's rows";
    EXPECT_EQ(HUB_DROPROWS, int(HUB_DROPROWPARTS));
    EXPECT_EQ(HUB_DROPFRAME, HUB_DROPFRAMEID);
    // The drop-down's list is a control in the hub's chain. Its length is taken before opening and
    // compared at the end, when another pane has the focus, to show that the list was removed from
    // the right chain.
    const uint8_t hubslot = SCR_findslot(m->set, &hub);
    auto chainlength = [&] {
        int n = 0;
        for (Control* c = m->set->chains[hubslot]; c; c = c->next) n++;
        return n;
    };
    const int controls = chainlength();
    send({UICODE_DOWN, UICODE_DOWN, UICODE_DOWN, UICODE_DOWN, UICODE_CONFIRM});
    Popup* popup = POPUP_top();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->count, 3);
    EXPECT_EQ(rowstate(4), 5) << "the hub row shows the drop-down open";
    EXPECT_FALSE(LIST_isenabled(POPUP_getcontrol(popup), &droprows[2]));
    GObjItem* first = part(popup->frame, 21);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->state, 7) << "its first row, one pad, lit for pad 1";
    EXPECT_EQ(m->kind, PAD_1);
    send({UICODE_RIGHT});
    EXPECT_EQ(m->kind, PAD_2);
    // The look moves up by one with the pad: 7 for pad 1, 8 for pad 2.
    EXPECT_EQ(first->state, 8);
    send({UICODE_CONFIRM});
    EXPECT_EQ(POPUP_top(), nullptr);
    EXPECT_EQ(PANE_getcontroller(&panes[1]), PAD_2) << "the kind was locked while the row's action ran";
    EXPECT_FALSE(m->flags & PANEF_LOCKED);
    EXPECT_EQ(m->kind, PAD_NONE);
    steps(4);
    EXPECT_EQ(chainlength(), controls) << "the drop-down's list left the hub's chain though another pane took the focus";
}

TEST_F(HubBar, BackAcceptAndHelpButtons) {
    // Calls the button's press routine straight from its binding, with the user pointer stored
    // there, so no mouse has to be moved. A failed assertion in here leaves only the lambda, not
    // the test.
    auto press = [](uint32_t id) {
        GObjItem* button = part(bardecl.widget->panel, id);
        ASSERT_TRUE(button && button->binding) << id;
        auto routine = reinterpret_cast<int32_t (*)(uint32_t, int32_t, void*)>(button->binding->block.callbacks[BINDSLOT_PRESS]);
        routine(id, 0, button->binding->block.user);
    };
    PANE_setcontroller(PAD_1);
    PANE_open(&panes[0], 0, 1);
    lines.clear();
    press(HUB_ACCEPT);
    EXPECT_EQ(lines, (std::vector<std::string>{"P0 34"})) << "accept goes to the current pane";
    lines.clear();
    press(HUB_BACK);
    EXPECT_EQ(SCR_curpane(), &hub) << "back returns the focus to the hub";
    EXPECT_EQ(lines, (std::vector<std::string>{"P0 42", "P0 44"}));
    EXPECT_EQ(SCR_active()->mousehelp, 0);
    press(HUB_HELP);
    EXPECT_EQ(SCR_active()->mousehelp, 1) << "help by the mouse is armed";
    // The busy flag must be clear again once a button's routine has returned.
    EXPECT_FALSE(m->flags & PANEF_BUSY);
}

TEST_F(HubBar, QuitAnswers) {
    struct Case {
        const char* name;
        int answer;
        bool refusing;
        bool ends;
    };
    // The answer is the button's index, 0 for YES and 1 for NO. The case that ends the screen run
    // must stay last, because no panes can be opened after it.
    const Case cases[] = {{"NO", 1, false, false}, {"YES, a pane refuses", 0, true, false}, {"YES", 0, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panes[2].helpline = c.refusing ? 1 : 0;
        PANE_setcontroller(PAD_1);
        PANE_open(&panes[0], 0, 0);
        PANE_open(&panes[2], 0, 0);
        // Cleared after the panes are opened, so that only messages caused by the quit button are
        // compared.
        lines.clear();
        GObjItem* quit = part(bardecl.widget->panel, HUB_QUIT);
        ASSERT_TRUE(quit && quit->binding);
        auto press = reinterpret_cast<int32_t (*)(uint32_t, int32_t, void*)>(quit->binding->block.callbacks[BINDSLOT_PRESS]);
        press(HUB_QUIT, 0, quit->binding->block.user);
        steps(4);
        ASSERT_TRUE(MSGBOX_isactive());
        EXPECT_STREQ(MSGBOX_shown()->lines[0], "ARE YOU SURE YOU");
        EXPECT_STREQ(MSGBOX_shown()->lines[1], "WANT TO QUIT?");
        MSGBOX_finish(c.answer);
        steps(4);
        // Every YES disconnects, even when a pane then refuses to close; the net game is ended
        // only when the quit goes through.
        EXPECT_EQ(disconnects, c.answer == 0 ? 1 : 0);
        EXPECT_EQ(endings, c.ends ? 1 : 0);
        if (c.ends) {
            // Each code reaches both panes before the next one is sent, so neither pane moves on
            // to a later stage of closing ahead of the other.
            EXPECT_EQ(lines, (std::vector<std::string>{"P0 41", "P2 41", "P0 20", "P2 20", "P0 13", "P2 13", "P0 14", "P2 14"}));
            EXPECT_EQ(SCR_active()->state == SCRSTATE_DONE || SCR_nextpane() == nullptr, true) << "the screen run ends";
            return;
        }
        if (c.refusing) {
            EXPECT_EQ(SCR_curpane(), &panes[2]) << "the refusing pane gets the focus";
        } else {
            EXPECT_TRUE(lines.empty());
        }
        EXPECT_NE(SCR_findslot(m->set, &panes[0]), SCR_NOSLOT);
        PANE_togglefocus(1);
        // Only disconnects needs resetting: endings first rises in the last case.
        disconnects = 0;
    }
}

TEST_F(HubBar, AQuestionFromAPaneKeepsTheFocus) {
    PANE_setcontroller(PAD_1);
    PANE_open(&panes[0], 0, 1);
    ASSERT_EQ(SCR_curpane(), &panes[0]);
    int answered = -2;
    // The callback captures nothing, so it reaches the test's variable through a static pointer,
    // which is set before the box is opened.
    static int* result = nullptr;
    result = &answered;
    MSGBOX_yesnocb("KEEP", "IT?", nullptr, [](void*, int r) { *result = r; });
    steps(4);
    ASSERT_TRUE(MSGBOX_isactive());
    ScreenDef* box = SCR_curpane();
    EXPECT_NE(box, &panes[0]);
    // Three ways of moving the focus are tried while the box is up: naming a pane, toggling and
    // stepping to the next. The first reports 0, and after all three the box is still the current
    // pane.
    EXPECT_EQ(PANE_focus(&panes[0]), 0);
    PANE_togglefocus(1);
    PANE_nextfocus();
    EXPECT_EQ(SCR_curpane(), box);
    MSGBOX_finish(0);
    steps(4);
    EXPECT_EQ(answered, 0);
    // With the question answered, the same toggle works again and goes from the pane to the hub.
    PANE_togglefocus(1);
    EXPECT_EQ(SCR_curpane(), &hub);
}

}  // namespace
