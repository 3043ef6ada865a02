// The pane manager over a running screen of recording panes: the hub's first entry with its openers,
// opening panes for pads (asking the panes that hold them, refusals), the free kinds, focus moves and
// their refusals (a pane, the modal lock), the dispatch order, closing and reopening, re-entering the
// hub, closing everything, the full pane set and panes that change panes while a dispatch runs.
#include "ui/panes.h"

#include "engine/app.h"
#include "engine/controllers.h"
#include "engine/frameclock.h"
#include "engine/memory.h"
#include "engine/objects.h"
#include "engine/random.h"
#include "engine/tasks.h"
#include "messages.h"
#include "platform/clock.h"
#include "render/views.h"
#include "ui/screenkit.h"
#include "ui/screens.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
Lines journal;

constexpr int PANES = 6;
ScreenDef hub;
ScreenDef panes[PANES];
const char* const names[PANES] = {"P0", "P1", "P2", "P3", "P4", "P5"};

struct Behaviour {
    std::set<int> refuse;           // codes the pane refuses
    bool closeonback = true;        // 20 closes the pane
    void (*onmessage)(int pane, int16_t code) = nullptr;
};
Behaviour behaviour[PANES];

void hubinit(void*) { journal.push_back("H init"); }
int16_t hubevent(void*, Control*, int16_t code) {
    if (code != UICODE_NONE) journal.push_back("H " + std::to_string(code));
    return code;
}
void hubexit(void*) { journal.push_back("H exit"); }

template <int N>
void paneinit(void*) {
    journal.push_back(std::string(names[N]) + " init");
}
template <int N>
int16_t paneevent(void*, Control*, int16_t code) {
    if (code == UICODE_NONE) return code;
    journal.push_back(std::string(names[N]) + " " + std::to_string(code));
    if (behaviour[N].refuse.count(code)) PANE_setflags(PANEF_REFUSED);
    if (behaviour[N].onmessage) behaviour[N].onmessage(N, code);
    if (code == UICODE_BACK && behaviour[N].closeonback) PANE_close(&panes[N], 1);
    return code;
}
template <int N>
void paneexit(void*) {
    journal.push_back(std::string(names[N]) + " exit");
}

template <int N>
int16_t opener() {
    PANE_open(&panes[N], 0, 0);
    return UICODE_NONE;
}

class Panes : public ::testing::Test {
protected:
    void SetUp() override {
        static const MemStartup startup = {0, 4 * 1024 * 1024, 1024, 8};
        MEM_init(&startup);
        PLAT_usevirtualclock(1000, 1);
        savedhardware = hardwareservices;
        hardwareservices = HardwareServices{};
        initviews();
        static ObjTypeTable types{};
        types.objectpoolsize = 20;
        types.listpoolsize = 8;
        OBJ_init(&types);
        TASK_init(16);
        RAND_init(7);
        AppState.store(APPSTATE_ACTIVE);
        controllercount = 0;
        frameticks = 2;
        hub = ScreenDef{hubinit, hubevent, hubexit, nullptr, "HUB", 0, {255, 255}, 255, SCRF_BACKOWN};
        panes[0] = ScreenDef{paneinit<0>, paneevent<0>, paneexit<0>, nullptr, nullptr, 0, {255, 255}, 255, SCRF_BACKOWN};
        panes[1] = ScreenDef{paneinit<1>, paneevent<1>, paneexit<1>, nullptr, nullptr, 0, {255, 255}, 255, SCRF_BACKOWN};
        panes[2] = ScreenDef{paneinit<2>, paneevent<2>, paneexit<2>, nullptr, nullptr, 0, {255, 255}, 255, SCRF_BACKOWN};
        panes[3] = ScreenDef{paneinit<3>, paneevent<3>, paneexit<3>, nullptr, nullptr, 0, {255, 255}, 255, SCRF_BACKOWN};
        panes[4] = ScreenDef{paneinit<4>, paneevent<4>, paneexit<4>, nullptr, nullptr, 0, {255, 255}, 255, SCRF_BACKOWN};
        panes[5] = ScreenDef{paneinit<5>, paneevent<5>, paneexit<5>, nullptr, nullptr, 0, {255, 255}, 255, SCRF_BACKOWN};
        for (Behaviour& b : behaviour) b = Behaviour{};
        journal.clear();
        TEST_collectmessages();
        TEST_clearmessages();
        PANE_initdesc(&setup);
        setup.hub = &hub;
    }
    void TearDown() override {
        if (SCR_active()) {
            AppState.store(APPSTATE_EXITING);
            SCR_close();
        }
        EXPECT_EQ(SCR_active(), nullptr);
        EXPECT_EQ(PANE_get(), nullptr) << "the hub's exit frees the manager";
        AppState.store(APPSTATE_ACTIVE);
        DBG_setsink(nullptr);
        RAND_shutdown();
        TASK_shutdown();
        killallviews();
        OBJ_shutdown();
        hardwareservices = savedhardware;
        PLAT_userealclock();
        MEM_shutdown();
    }
    // Opens a screen, the hub over it and runs the screen until the hub's set runs.
    PaneManager* openhub() {
        EXPECT_NE(SCR_open(nullptr, nullptr, nullptr, 80, 64, 20), nullptr);
        PaneManager* m = PANE_init(&setup);
        EXPECT_NE(m, nullptr);
        for (int n = 0; n < 20; n++)
            if (SCR_step() == SCRSTATE_RUN) break;
        EXPECT_EQ(SCR_active()->state, SCRSTATE_RUN);
        return m;
    }
    // Opens pane n for a kind with the hub current (as a hub row's action does).
    static void openfor(int n, uint32_t kind, int focus = 0) {
        PANE_setcontroller(kind);
        PANE_open(&panes[n], 0, focus);
    }
    static Lines take() {
        Lines out;
        out.swap(journal);
        return out;
    }
    static int slotof(const ScreenDef& def) {
        const uint8_t slot = SCR_findslot(PANE_get()->set, &def);
        return slot == SCR_NOSLOT ? -1 : slot;
    }
    PaneSetup setup{};
    HardwareServices savedhardware;
};

TEST_F(Panes, FirstEntryRunsTheOpenersThenFocusesTheFirstFocusPane) {
    setup.openers[0] = opener<0>;
    setup.kinds[0] = PAD_1;
    setup.openers[2] = opener<1>;  // a gap in the openers is skipped
    setup.kinds[2] = PAD_34;
    setup.firstfocus = &panes[0];
    PaneManager* m = openhub();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(hub.init, PANE_hubinit) << "the hub's routines are wrapped while it runs";
    // The hub's first 15 opens P0 (out, placed for pad 1) and P1 (pads 3+4), focuses P0 (it slides in
    // at the dispatch), then the hub's own 15 runs; the dispatch slides P0 in and places both.
    const Lines expected = {"H init", "P0 init", "P1 init", "H 44", "P0 45", "H 15", "P0 15", "P0 16", "P0 52", "P1 51", "H 16"};
    EXPECT_EQ(take(), expected);
    EXPECT_EQ(PANE_getcontroller(&panes[0]), PAD_1);
    EXPECT_EQ(PANE_getcontroller(&panes[1]), PAD_34);
    EXPECT_EQ(SCR_curpane(), &panes[0]);
    EXPECT_EQ(m->kind, PAD_NONE) << "the kind resets after each open";
    EXPECT_EQ(m->slots[slotof(panes[1])], PANESLOT_OUT) << "an unfocused new pane stays out";
    EXPECT_FALSE(m->slots[slotof(hub)] & PANESLOT_FIRST);
    EXPECT_FALSE(m->flags & PANEF_BUSY);
}

TEST_F(Panes, OpeningAskesThePanesThatHoldThePads) {
    struct Case {
        const char* name;
        uint32_t heldkind, newkind;
        bool refuses;
        Lines lines;
        bool opened;
    };
    const Case cases[] = {
        {"pad 1 wanted from a pair 1+2", PAD_12, PAD_1, false,
         {"P0 43", "P0 46", "P0 20", "P1 init", "P0 13", "P0 14", "P1 52", "P0 exit"}, true},
        {"pad 1 wanted, the pair refuses", PAD_12, PAD_1, true, {"P0 43"}, false},
        {"all pads wanted from pad 4", PAD_4, PAD_ALL, false,
         {"P0 43", "P0 46", "P0 20", "P1 init", "P0 13", "P0 14", "P1 52", "P0 exit"}, true},
        {"pad 3 beside pads 1+2: nobody asked", PAD_12, PAD_3, false, {"P1 init", "P1 54"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        behaviour[0] = Behaviour{};
        if (c.refuses) behaviour[0].refuse = {PANEMSG_GIVEPADS};
        PaneManager* m = openhub();
        openfor(0, c.heldkind);
        take();
        openfor(1, c.newkind);
        EXPECT_EQ(take(), c.lines);
        EXPECT_EQ(slotof(panes[1]) >= 0, c.opened);
        EXPECT_EQ(slotof(panes[0]) >= 0, c.refuses || c.lines.size() == 2);
        EXPECT_FALSE(m->flags & PANEF_REFUSED) << "the refusal is read and cleared";
        EXPECT_EQ(m->kind, c.opened ? PAD_NONE : c.newkind) << "a refused open leaves the kind";
        AppState.store(APPSTATE_EXITING);
        SCR_close();
        AppState.store(APPSTATE_ACTIVE);
        take();
    }
}

TEST_F(Panes, FreeKindsByClass) {
    struct Case {
        std::vector<uint32_t> held;
        uint32_t one, pair, all;
        uint32_t freeone, freepair, freeall;
    };
    const Case cases[] = {
        {{}, PAD_1, PAD_12, PAD_ALL, PAD_1, PAD_12, PAD_ALL},
        {{PAD_1, PAD_2}, PAD_3, PAD_34, PAD_NONE, PAD_3, PAD_34, PAD_ALL},
        {{PAD_2}, PAD_1, PAD_34, PAD_NONE, PAD_1, PAD_34, PAD_ALL},
        {{PAD_1, PAD_2, PAD_3, PAD_4}, PAD_NONE, PAD_NONE, PAD_NONE, PAD_1, PAD_12, PAD_ALL},
        {{PAD_12, PAD_34}, PAD_NONE, PAD_NONE, PAD_NONE, PAD_1, PAD_12, PAD_ALL},
        {{PAD_NONE}, PAD_1, PAD_12, PAD_ALL, PAD_1, PAD_12, PAD_ALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.held));
        openhub();
        for (size_t i = 0; i < c.held.size(); i++) openfor(int(i), c.held[i]);
        EXPECT_EQ(PANE_freecontrollerkind(PADCLASS_ONE), c.one);
        EXPECT_EQ(PANE_freecontrollerkind(PADCLASS_PAIR), c.pair);
        EXPECT_EQ(PANE_freecontrollerkind(PADCLASS_ALL), c.all);
        EXPECT_EQ(PANE_freecontroller(PADCLASS_ONE), c.freeone);
        EXPECT_EQ(PANE_freecontroller(PADCLASS_PAIR), c.freepair);
        EXPECT_EQ(PANE_freecontroller(PADCLASS_ALL), c.freeall);
        // Stopped panes no longer hold their pads.
        for (size_t i = 0; i < c.held.size(); i++) {
            PANE_close(&panes[i], 0);
            EXPECT_EQ(PANE_getcontroller(&panes[i]), PAD_NONE);
        }
        EXPECT_EQ(PANE_freecontrollerkind(PADCLASS_ALL), PAD_ALL);
        AppState.store(APPSTATE_EXITING);
        SCR_close();
        AppState.store(APPSTATE_ACTIVE);
    }
}

TEST_F(Panes, PadSteppingAndPlacement) {
    const uint32_t kinds[] = {PAD_1, PAD_2, PAD_3, PAD_4, PAD_12, PAD_34, PAD_ALL, PAD_NONE, 5, 0};
    const uint32_t next[] = {PAD_2, PAD_3, PAD_4, PAD_1, PAD_34, PAD_12, PAD_ALL, PAD_NONE, PAD_NONE, PAD_NONE};
    const uint32_t prev[] = {PAD_4, PAD_1, PAD_2, PAD_3, PAD_34, PAD_12, PAD_ALL, PAD_NONE, PAD_NONE, PAD_NONE};
    for (size_t i = 0; i < std::size(kinds); i++) {
        EXPECT_EQ(PANE_nextpad(kinds[i]), next[i]) << kinds[i];
        EXPECT_EQ(PANE_prevpad(kinds[i]), prev[i]) << kinds[i];
    }
    struct Place {
        int16_t code;
        int32_t x, y;
    };
    const Place places[] = {{48, 151, 7}, {49, 391, 7}, {50, 151, 49}, {51, 151, 233}, {52, 151, 49},
                            {53, 391, 49}, {54, 151, 233}, {55, 391, 233}, {47, 5, 7}, {56, 5, 7}};
    for (const Place& p : places) {
        ObjRecord panel{};
        panel.pos[0] = 5, panel.pos[1] = 7;
        GS_placeforpad(&panel, p.code);
        EXPECT_EQ(panel.pos[0], p.x) << p.code;
        EXPECT_EQ(panel.pos[1], p.y) << p.code;
    }
    GS_placeforpad(nullptr, 50);
}

TEST_F(Panes, PlacementMessagesFollowTheKind) {
    const uint32_t kinds[] = {PAD_12, PAD_34, PAD_1, PAD_2, PAD_3, PAD_4, PAD_ALL, PAD_NONE};
    const char* const placed[] = {"P0 50", "P0 51", "P0 52", "P0 53", "P0 54", "P0 55", "P0 52", "P0 52"};
    for (size_t i = 0; i < std::size(kinds); i++) {
        openhub();
        take();
        openfor(0, kinds[i]);
        EXPECT_EQ(take(), (Lines{"P0 init", placed[i]})) << kinds[i];
        // A screen that asks for its placement again gets it at the next dispatch.
        PANE_setscreenflags(&panes[0], PANESLOT_PLACE);
        PANE_dispatch();
        EXPECT_EQ(take(), (Lines{placed[i]}));
        AppState.store(APPSTATE_EXITING);
        SCR_close();
        AppState.store(APPSTATE_ACTIVE);
    }
}

TEST_F(Panes, FocusMovesAndRefusals) {
    PaneManager* m = openhub();
    openfor(0, PAD_1);
    openfor(1, PAD_2);
    take();
    // Hub to P0: the hub loses the focus, P0 slides in.
    EXPECT_EQ(PANE_focus(&panes[0]), 1);
    EXPECT_EQ(take(), (Lines{"H 44", "P0 45", "P0 15", "P0 16"}));
    EXPECT_EQ(PANE_focus(&panes[0]), 1) << "already there";
    EXPECT_TRUE(take().empty());
    // P0 refuses to let the focus go.
    behaviour[0].refuse = {PANEMSG_MAYLEAVE};
    EXPECT_EQ(PANE_focus(&panes[1]), 0);
    EXPECT_EQ(take(), (Lines{"P0 42"}));
    EXPECT_EQ(SCR_curpane(), &panes[0]);
    behaviour[0].refuse.clear();
    // P0 to P1, and P1 asked to slide out when it loses the focus.
    PANE_setscreenflags(&panes[1], PANESLOT_OUTONLOSS);
    EXPECT_EQ(PANE_focus(&panes[1]), 1);
    EXPECT_EQ(take(), (Lines{"P0 42", "P0 44", "P1 45", "P1 15", "P1 16"}));
    // Back to the hub: P1 slides out.
    PANE_togglefocus(1);
    EXPECT_EQ(take(), (Lines{"P1 42", "H 45", "P1 44", "P1 13", "P1 14"}));
    EXPECT_EQ(SCR_curpane(), &hub);
    PANE_togglefocus(1);
    EXPECT_TRUE(take().empty()) << "already the hub";
    // To the panes: the last focused one (P1) slides in again.
    PANE_togglefocus(0);
    EXPECT_EQ(take(), (Lines{"P1 45", "H 44", "P1 15", "P1 16"}));
    // The next focus goes round the slots and through the hub.
    PANE_nextfocus();
    EXPECT_EQ(SCR_curpane(), &hub);
    PANE_nextfocus();
    EXPECT_EQ(SCR_curpane(), &panes[0]);
    take();
    // A pane that is not in the set is never focused.
    EXPECT_EQ(PANE_focus(&panes[4]), 0);
    EXPECT_FALSE(m->flags & PANEF_BUSY);
}

TEST_F(Panes, TheModalLockKeepsTheFocus) {
    openhub();
    openfor(0, PAD_1);
    // A dialog opened over the hub: its pane takes a slot and the focus and holds the modal lock.
    ScreenDef dialog{nullptr, paneevent<5>, nullptr, nullptr, nullptr, 0, {255, 255}, 255, SCRF_MODAL | SCRF_BACKOWN};
    PaneSet* set = PANE_get()->set;
    const uint8_t slot = SCR_addpane(set, &dialog);
    ASSERT_NE(slot, SCR_NOSLOT);
    SCR_selectpane(set, slot);
    take();
    EXPECT_EQ(PANE_focus(&panes[0]), 0);
    PANE_togglefocus(1);
    PANE_nextfocus();
    EXPECT_EQ(SCR_curpane(), &dialog);
    EXPECT_TRUE(take().empty()) << "the dialog gets none of the manager's messages";
    // The dialog neither holds pads nor is asked to close.
    EXPECT_EQ(PANE_freecontrollerkind(PADCLASS_ONE), PAD_2);
    EXPECT_EQ(PANE_send(&dialog, 47), 47);
    take();
    SCR_removepane(set, slot);
    SCR_selectpane(set, uint8_t(slotof(hub)));
    EXPECT_EQ(PANE_focus(&panes[0]), 1);
}

TEST_F(Panes, CloseStopsAtTheDispatchAndAReopenKeepsTheSlot) {
    PaneManager* m = openhub();
    openfor(0, PAD_1);
    openfor(1, PAD_2, 1);
    take();
    const int slot = slotof(panes[0]);
    // A close waits for the dispatch, which slides the pane out and stops it.
    PANE_close(&panes[0], 0);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(m->slots[slot] & (PANESLOT_STOPPED | PANESLOT_SLIDEOUT), PANESLOT_STOPPED | PANESLOT_SLIDEOUT);
    PANE_dispatch();
    EXPECT_EQ(take(), (Lines{"P0 13", "P0 14", "P0 exit"}));
    EXPECT_EQ(slotof(panes[0]), -1);
    EXPECT_EQ(m->slotkinds[slot], PAD_NONE);
    // Closed and opened again before the dispatch: the same slot, no stop, started again.
    openfor(0, PAD_1);
    const int again = slotof(panes[0]);
    take();
    PANE_close(&panes[0], 0);
    openfor(0, PAD_3);
    EXPECT_EQ(slotof(panes[0]), again);
    EXPECT_EQ(take(), (Lines{"P0 init", "P0 54"}));
    EXPECT_EQ(PANE_getcontroller(&panes[0]), PAD_3);
    // The focused pane closed with back: the focus returns to the hub before it goes (a stopped pane
    // is not asked).
    PANE_close(&panes[1], 1);
    EXPECT_EQ(take(), (Lines{"H 45", "P1 13", "P1 14", "P1 exit"}));
    EXPECT_EQ(SCR_curpane(), &hub);
    // A pane opened with the close-now flag is taken away by its close at once.
    PANE_open(&panes[2], PANESLOT_CLOSENOW, 0);
    take();
    PANE_close(&panes[2], 0);
    EXPECT_EQ(take(), (Lines{"P2 13", "P2 14", "P2 exit"}));
    // Closing a pane that is not open does nothing.
    PANE_close(&panes[4], 1);
    EXPECT_TRUE(take().empty());
}

TEST_F(Panes, DispatchOrder) {
    PaneManager* m = openhub();
    openfor(0, PAD_1);
    openfor(1, PAD_2);
    openfor(2, PAD_3);
    openfor(3, PAD_4);
    take();
    // One of each: a close with query (P3), a slide in (P1), a placement (P2) and a stop (P0), set
    // in the reverse order of the steps.
    m->flags |= PANEF_BUSY;
    PANE_close(&panes[0], 0);
    PANE_setscreenflags(&panes[2], PANESLOT_PLACE);
    PANE_setslid(&panes[1], 0);
    PANE_setscreenflags(&panes[3], PANESLOT_QUERY);
    PANE_dispatch();
    EXPECT_TRUE(take().empty()) << "nothing is dispatched while busy";
    PANE_forcedispatch();
    EXPECT_TRUE(m->flags & PANEF_BUSY) << "a forced dispatch keeps the busy flag";
    m->flags &= uint16_t(~PANEF_BUSY);
    const Lines expected = {"P3 41", "P3 20", "P0 13", "P3 13", "P1 15", "P0 14", "P3 14", "P1 16", "P2 54", "P0 exit", "P3 exit"};
    EXPECT_EQ(take(), expected);
    // A query refused leaves the pane open.
    behaviour[1].refuse = {PANEMSG_MAYCLOSE};
    PANE_setscreenflags(&panes[1], PANESLOT_QUERY);
    PANE_dispatch();
    EXPECT_EQ(take(), (Lines{"P1 41"}));
    EXPECT_GE(slotof(panes[1]), 0);
}

TEST_F(Panes, QueryCloseAndCloseAll) {
    struct Case {
        const char* name;
        int refusing;  // -1 none
        Lines lines;
        int result;
    };
    const Case cases[] = {
        {"all agree", -1, {"P0 41", "P1 41", "P0 20", "P1 20", "P0 13", "P1 13", "P0 14", "P1 14", "P0 exit", "P1 exit"}, 1},
        {"the second refuses", 1, {"P0 41", "P1 41", "H 44", "P1 45", "P1 15", "P1 16"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        behaviour[1] = Behaviour{};
        if (c.refusing >= 0) behaviour[c.refusing].refuse = {PANEMSG_MAYCLOSE};
        openhub();
        openfor(0, PAD_1);
        openfor(1, PAD_2);
        take();
        EXPECT_EQ(PANE_queryclose(), c.result);
        Lines lines = take();
        // The focus returns to the hub when the closed panes go; only the messages to panes count here.
        std::erase_if(lines, [](const std::string& line) { return line == "H 45"; });
        EXPECT_EQ(lines, c.lines);
        if (c.refusing >= 0) {
            EXPECT_EQ(SCR_curpane(), &panes[c.refusing]);
        }
        AppState.store(APPSTATE_EXITING);
        SCR_close();
        AppState.store(APPSTATE_ACTIVE);
        take();
    }
    // Close all, ending the screen run: the hub set goes and the hub's exit frees the manager.
    behaviour[1] = Behaviour{};
    openhub();
    openfor(0, PAD_1, 1);
    take();
    PANE_closeall(1);
    EXPECT_EQ(take(), (Lines{"P0 41", "P0 20", "H 45", "P0 13", "P0 14", "P0 exit"}));
    EXPECT_TRUE(PANE_get()->flags & PANEF_HUBOUT);
    for (int n = 0; n < 20 && SCR_active() && SCR_step() != SCRSTATE_DONE; n++) {
    }
    EXPECT_EQ(SCR_active()->state, SCRSTATE_DONE);
    EXPECT_EQ(PANE_get(), nullptr);
    EXPECT_EQ(hub.init, hubinit) << "the hub's own routines are back";
    // A refusal keeps everything open.
    SCR_close();
    behaviour[0].refuse = {PANEMSG_MAYCLOSE};
    openhub();
    openfor(0, PAD_1);
    take();
    PANE_closeall(1);
    EXPECT_EQ(take(), (Lines{"P0 41"}));
    EXPECT_EQ(SCR_active()->state, SCRSTATE_RUN);
    EXPECT_FALSE(PANE_get()->flags & (PANEF_HUBOUT | PANEF_REFUSED));
}

TEST_F(Panes, ReenteringTheHubClosesItsPanesAndRunsTheOpenersAgain) {
    setup.openers[0] = opener<0>;
    setup.kinds[0] = PAD_2;
    setup.firstfocus = &panes[0];
    PaneManager* m = openhub();
    openfor(1, PAD_3);
    take();
    setup.kinds[0] = PAD_4;
    EXPECT_EQ(PANE_init(&setup), m);
    const Lines lines = take();
    // Both panes slide out; the hub's next 15 opens P0 again (it keeps its slot and loses its stop),
    // for the new kind, and focuses it; P1, not opened again, is exited.
    const Lines expected = {"H 45", "P0 13", "P1 13", "P0 init", "H 44", "P0 45", "H 15", "P0 15", "P0 14", "P1 14",
                            "H 16", "P0 16", "P0 55", "P1 exit"};
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(slotof(panes[1]), -1);
    EXPECT_EQ(PANE_getcontroller(&panes[0]), PAD_4);
    EXPECT_EQ(SCR_curpane(), &panes[0]);
}

ScreenDef otherhub;
void otherinit(void*) { journal.push_back("G init"); }
int16_t otherevent(void*, Control*, int16_t code) {
    if (code != UICODE_NONE) journal.push_back("G " + std::to_string(code));
    return code;
}
void otherexit(void*) { journal.push_back("G exit"); }

TEST_F(Panes, SwitchingToAnotherHubKeepsTheManager) {
    PaneManager* m = openhub();
    openfor(0, PAD_1, 1);
    openfor(1, PAD_2);
    take();
    otherhub = ScreenDef{otherinit, otherevent, otherexit, nullptr, "OTHER", 0, {255, 255}, 255, SCRF_BACKOWN};
    PaneSetup other;
    PANE_initdesc(&other);
    other.hub = &otherhub;
    other.openers[0] = opener<2>;
    other.kinds[0] = PAD_3;
    EXPECT_EQ(PANE_init(&other), m);
    const Lines lines = take();
    // The old hub stops (its own exit, the manager kept) and the new one starts; its first 15 opens
    // its pane; the old panes slide out and stop.
    for (const char* line : {"H exit", "G init", "G 15", "P2 init", "P2 54", "P0 exit", "P1 exit"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line << " " << testing::PrintToString(lines);
    EXPECT_EQ(hub.init, hubinit) << "the old hub's routines are back";
    EXPECT_EQ(otherhub.init, PANE_hubinit);
    EXPECT_EQ(PANE_hub(), &otherhub);
    EXPECT_EQ(slotof(hub), -1);
    EXPECT_EQ(PANE_get()->set->panes[PANE_get()->set->primary], &otherhub);
    EXPECT_FALSE(m->flags & PANEF_KEEP);
    EXPECT_EQ(PANE_getcontroller(&panes[2]), PAD_3);
}

TEST_F(Panes, TheFrontEndWipesTheHubSetInAndOut) {
    uiservices.frontend = [] { return true; };
    // A menu below the hub.
    EXPECT_NE(SCR_open(nullptr, nullptr, &panes[5], 80, 64, 20), nullptr);
    for (int n = 0; n < 20 && SCR_step() != SCRSTATE_RUN; n++) {
    }
    ASSERT_NE(PANE_init(&setup), nullptr);
    ASSERT_NE(SCR_active()->pending, nullptr);
    EXPECT_TRUE(SCR_active()->pending->flags & PANESET_WIPEIN);
    for (int n = 0; n < 20 && SCR_step() != SCRSTATE_RUN; n++) {
    }
    openfor(0, PAD_1);
    PANE_closeall(0);
    ASSERT_NE(SCR_active()->pending, nullptr) << "back to the set below the hub's";
    EXPECT_TRUE(SCR_active()->pending->flags & PANESET_WIPEOUT);
    uiservices = UIServices{};
}

TEST_F(Panes, TheSixthSlotIsRefused) {
    PaneManager* m = openhub();
    const uint32_t kinds[5] = {PAD_1, PAD_2, PAD_3, PAD_4, PAD_NONE};
    for (int n = 0; n < 5; n++) openfor(n, kinds[n]);
    take();
    int used = 0;
    for (ScreenDef* def : m->set->panes) used += def != nullptr;
    ASSERT_EQ(used, SCR_SLOTS);
    uint16_t words[SCR_SLOTS];
    std::copy(std::begin(m->slots), std::end(m->slots), words);
    openfor(5, PAD_ALL);
    EXPECT_TRUE(take().empty()) << "nobody is asked for pads when no slot is free";
    EXPECT_EQ(slotof(panes[5]), -1);
    EXPECT_TRUE(std::equal(std::begin(words), std::end(words), std::begin(m->slots)));
    EXPECT_EQ(TEST_countmessages("PANE_open - NO FREE SLOT\n"), 1u);
    // Sends and flags for a pane outside the set do nothing.
    EXPECT_EQ(PANE_send(&panes[5], 47), UICODE_NONE);
    PANE_setscreenflags(&panes[5], PANESLOT_PLACE);
    PANE_dispatch();
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(PANE_getcontroller(&panes[5]), PAD_NONE);
}

TEST_F(Panes, PanesChangingPanesDuringADispatch) {
    openhub();
    openfor(0, PAD_1);
    openfor(1, PAD_2);
    openfor(2, PAD_3);
    take();
    // P0, sliding out, closes P1 and itself again and forces a dispatch; P1's 14 opens P3.
    behaviour[0].onmessage = [](int, int16_t code) {
        if (code != UICODE_SLIDEOUT) return;
        PANE_close(&panes[1], 0);
        PANE_close(&panes[0], 0);
        PANE_dispatch();
    };
    behaviour[1].onmessage = [](int, int16_t code) {
        if (code == UICODE_PANEOUT) openfor(3, PAD_4);
    };
    PANE_close(&panes[0], 0);
    PANE_close(&panes[2], 0);
    PANE_dispatch();
    Lines lines = take();
    for (const char* name : {"P0", "P1", "P2"})
        EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(name) + " exit"), 1) << name;
    // P1, closed by P0's 13, slides out in the same pass; P3, opened by P1's 14, is placed in it.
    const Lines expected = {"P0 13", "P1 13", "P2 13", "P0 14", "P1 14", "P3 init", "P2 14", "P3 55",
                            "P0 exit", "P1 exit", "P2 exit"};
    EXPECT_EQ(lines, expected);
    EXPECT_FALSE(PANE_get()->flags & PANEF_BUSY);
}

TEST_F(Panes, CloseBoxAndBack) {
    behaviour[0].refuse = {PANEMSG_MAYCLOSE};
    openhub();
    openfor(0, PAD_1);
    openfor(1, PAD_2);
    take();
    EXPECT_EQ(PANE_closebox(50, 0, &panes[0]), 1);
    EXPECT_EQ(take(), (Lines{"P0 41"}));
    EXPECT_EQ(PANE_closebox(50, 0, &panes[1]), 2);
    EXPECT_EQ(take(), (Lines{"P1 41", "P1 20", "P1 13", "P1 14", "P1 exit"}));
    // Back without a back routine returns to the hub.
    PANE_focus(&panes[0]);
    take();
    EXPECT_EQ(PANE_back(0), UICODE_NONE);
    EXPECT_EQ(SCR_curpane(), &hub);
}

}  // namespace
