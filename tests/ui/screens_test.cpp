// The screen manager over recording panes: the step machine's states and messages, back by flags and
// stack, the skipped draw, the modal lock, quitting with a closed-on-quit pane, the set stack, the
// pane-call pattern, pane removal, help and waits, and routines that close the screen or free sets
// from inside a step.
#include "ui/screens.h"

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
#include "ui/controls.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Opens a screen over as many as four recording panes, A to D, then posts codes and steps the
// screen by hand. The panes' routines append lines such as "A init" or "A 15" to one shared
// journal, and tests compare it with the exact lines expected, so order and missing calls count as
// much as content. take() empties the journal, and has to be called before the part under test to
// drop the lines of the set-up. Pane definitions, actions and the journal are globals that SetUp
// resets, while TearDown closes a screen a test left open.
std::vector<std::string> journal;
// What a pane's event routine does besides recording, by code.
using Action = void (*)(void* work, int16_t code);
// Indexed by the pane's letter, not by its slot. These are plain function pointers, so the lambdas
// stored here can't capture and reach test data through statics and globals.
Action actions[4];
// Off by default because a running pane gets that code step after step, which would make the
// journal depend on the number of steps.
bool recordnone;  // record code 29 too

// Finds the slot by comparing the buffer's address with the screen's own buffers; -1 when no
// screen is active or the buffer is not one of them.
int slotof(void* work) {
    ScreenRec* screen = SCR_active();
    for (int i = 0; screen && i < SCR_SLOTS; i++)
        if (screen->work[i] == work) return i;
    return -1;
}

// Marks the first four bytes with a value of the pane's own, 0x11 for A and 0x22 for B, so a test
// can tell who wrote a buffer. The bytes from 4 on are left alone and still show what the buffer
// held before.
template <int N>
void paneinit(void* work) {
    journal.push_back(std::string(1, char('A' + N)) + " init");
    if (work) std::memset(work, 0x11 * (N + 1), 4);
}
// The line is recorded before the action runs, so anything the action journals comes after it. The
// code is returned unchanged, which leaves the screen manager to act on back and help.
template <int N>
int16_t paneevent(void* work, Control*, int16_t code) {
    if (code != UICODE_NONE || recordnone) journal.push_back(std::string(1, char('A' + N)) + " " + std::to_string(code));
    if (actions[N]) actions[N](work, code);
    return code;
}
template <int N>
void paneexit(void*) {
    journal.push_back(std::string(1, char('A' + N)) + " exit");
}

// Tests change flags, help pages and even routines in place; SetUp writes the definitions anew, so
// nothing carries over to the next test.
ScreenDef defs[4];
ScreenDef& A = defs[0];
ScreenDef& B = defs[1];
ScreenDef& C = defs[2];
ScreenDef& D = defs[3];

// The mode last passed to the screen services' hook, 0 while it has not been called.
uint16_t entrymode;

class Screens : public ::testing::Test {
protected:
    // Memory comes up first and goes down last, around the modules set up between. The virtual
    // clock keeps the steps independent of real time, and the hardware services are blanked here
    // and put back by TearDown.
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
        // Any step taken in the exiting state would start closing panes, so each test begins
        // active.
        AppState.store(APPSTATE_ACTIVE);
        controllercount = 0;
        frameticks = 2;
        defs[0] = ScreenDef{paneinit<0>, paneevent<0>, paneexit<0>, nullptr, nullptr, 0, {255, 255}, 255, 0};
        defs[1] = ScreenDef{paneinit<1>, paneevent<1>, paneexit<1>, nullptr, nullptr, 0, {255, 255}, 255, 0};
        defs[2] = ScreenDef{paneinit<2>, paneevent<2>, paneexit<2>, nullptr, nullptr, 0, {255, 255}, 255, 0};
        defs[3] = ScreenDef{paneinit<3>, paneevent<3>, paneexit<3>, nullptr, nullptr, 0, {255, 255}, 255, 0};
        for (Action& action : actions) action = nullptr;
        recordnone = false;
        journal.clear();
        entrymode = 0;
        screenservices = ScreenServices{nullptr, [](uint16_t mode) { entrymode = mode; }};
        TEST_collectmessages();
        TEST_clearmessages();
    }
    // SCR_close steps the screen until it is done, and a running pane would keep that loop going.
    // The exiting state gives it an end; it is set back to active afterwards because it is shared
    // by the whole program.
    void TearDown() override {
        if (SCR_active()) {
            AppState.store(APPSTATE_EXITING);
            SCR_close();
        }
        EXPECT_EQ(SCR_active(), nullptr);
        AppState.store(APPSTATE_ACTIVE);
        screenservices = ScreenServices{};
        DBG_setsink(nullptr);
        RAND_shutdown();
        TASK_shutdown();
        killallviews();
        OBJ_shutdown();
        hardwareservices = savedhardware;
        PLAT_userealclock();
        MEM_shutdown();
    }
    static ScreenRec* open(ScreenDef* first) { return SCR_open(nullptr, nullptr, first, 80, 64, 20); }
    // Steps until the state is reached (at most 20 steps); the steps taken.
    static int stepto(uint8_t state) {
        // At least one step is taken even if the state already holds, so a test in SCRSTATE_RUN
        // can count a whole trip back to it. A result of -1 means the state was not reached, hence
        // the checks for more than 0.
        for (int n = 1; n <= 20; n++)
            if (SCR_step() == state) return n;
        return -1;
    }
    static std::vector<std::string> take() {
        std::vector<std::string> out;
        // The swap hands over the lines and leaves the journal empty in one go.
        out.swap(journal);
        return out;
    }
    using Lines = std::vector<std::string>;
    HardwareServices savedhardware;
};

TEST_F(Screens, OpenWithoutAFirstPaneThenPushASet) {
    ScreenRec* screen = open(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->state, SCRSTATE_RUN);
    EXPECT_EQ(screen->previousstate, SCRSTATE_OPENED);
    EXPECT_EQ(SCR_getcontroller(), 255);
    // Byte 63 is the last of the 64 asked for, in the last slot: the buffers are filled with 0xFF
    // to their ends.
    EXPECT_EQ(screen->work[5][63], 0xFF);
    ASSERT_NE(screen->view, nullptr);
    EXPECT_EQ(screen->view->orderkey, 14);
    EXPECT_EQ(screen->layer, 96);
    EXPECT_EQ(controllermask, 0xF00FC003u);
    recordnone = true;
    SCR_pushset(&A);
    EXPECT_EQ(screen->state, SCRSTATE_LEAVE);
    EXPECT_EQ(screen->depth, -1) << "nothing current to push";
    struct Step {
        uint8_t state;
        Lines lines;
    };
    // Init and the slide-in code 15 share one step, 16 follows in the next, and after that a step
    // without input brings 29.
    const Step steps[] = {
        {SCRSTATE_SWITCH, {}},  // no current set: nothing is sent
        {SCRSTATE_ENTER, {}},
        {SCRSTATE_SLIDEIN, {"A init", "A 15"}},
        {SCRSTATE_RUN, {"A 16"}},
        {SCRSTATE_RUN, {"A 29"}},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(SCR_step(), step.state);
        EXPECT_EQ(take(), step.lines) << "state " << int(step.state);
    }
    EXPECT_EQ(SCR_curpane(), &A);
    EXPECT_EQ(SCR_curstate(), screen->work[0]);
    // A null set stands for the current one.
    EXPECT_EQ(SCR_panestate(nullptr, &A), screen->work[0]);
}

TEST_F(Screens, BackByFlagsAndStack) {
    struct Case {
        uint32_t flags;
        bool stacked;      // a set waits on the stack
        uint8_t state;     // after the step that delivers back
        Lines lines;
    };
    // Only the pane's flags and the stack differ between the cases; the pane hears back (20) in
    // each of them.
    const Case cases[] = {
        {SCRF_BACKOWN, true, SCRSTATE_RUN, {"A 20"}},           // only the pane hears it
        {SCRF_BACKENDS, false, SCRSTATE_LEAVE, {"A 20"}},       // an empty set is pushed
        {0, true, SCRSTATE_LEAVE, {"A 20"}},                    // the stacked set is popped
        {0, false, SCRSTATE_RUN, {"A 20"}},                     // nothing to go back to
    };
    for (const Case& c : cases) {
        ScreenRec* screen = open(&A);
        // The set goes straight onto the stack and A stays current, so the depth is 0 before back
        // arrives.
        if (c.stacked) SCR_pushfirst(&B);
        A.flags = c.flags;
        ASSERT_GT(stepto(SCRSTATE_RUN), 0);
        take();
        CTRL_postevent(-1, UICODE_BACK, nullptr);
        EXPECT_EQ(SCR_step(), c.state) << std::hex << c.flags;
        EXPECT_EQ(take(), c.lines);
        // Depth is the index of the top set, -1 when the stack is empty. With SCRF_BACKOWN B's set
        // stays at 0, with SCRF_BACKENDS A's own set has been pushed to 0, and otherwise B's set
        // was popped or there was none.
        EXPECT_EQ(screen->depth, c.flags == SCRF_BACKOWN ? 0 : c.flags == SCRF_BACKENDS ? 0 : -1);
        if (c.flags == SCRF_BACKENDS) {
            SCR_close();  // the empty set ends the run
            EXPECT_EQ(SCR_active(), nullptr);
            EXPECT_EQ(take(), (Lines{"A 13", "A exit"}));
        } else if (c.stacked && c.flags == 0) {
            // Leave, switch, enter and slide-in take one step each before the new set runs.
            EXPECT_EQ(stepto(SCRSTATE_RUN), 4);
            EXPECT_EQ(take(), (Lines{"A 13", "A exit", "B init", "B 15", "B 16"}));
            EXPECT_EQ(SCR_curpane(), &B);
        }
        if (SCR_active()) {
            AppState.store(APPSTATE_EXITING);
            SCR_close();
            // Without this the next case would open its screen in the exiting state and quit
            // instead of running.
            AppState.store(APPSTATE_ACTIVE);
        }
        take();
    }
}

TEST_F(Screens, SkipDrawFlagSkipsExactlyOneFrame) {
    open(&A);
    ASSERT_GT(stepto(SCRSTATE_RUN), 0);
    uint32_t flips = flipcount();
    SCR_step();
    EXPECT_EQ(flipcount(), flips + 1);
    // The flag lasts for a single step: that step clears it and leaves the flip count as it was,
    // and the next one draws again.
    A.flags |= SCRF_SKIPDRAW;
    SCR_step();
    EXPECT_EQ(flipcount(), flips + 1);
    EXPECT_EQ(A.flags & SCRF_SKIPDRAW, 0u);
    SCR_step();
    EXPECT_EQ(flipcount(), flips + 2);
}

TEST_F(Screens, ModalLockRefusesSelection) {
    open(&A);
    ASSERT_GT(stepto(SCRSTATE_RUN), 0);
    PaneSet* set = SCR_curset();
    // A holds slot 0, so B gets the lowest free one.
    ASSERT_EQ(SCR_addpane(set, &B), 1);
    EXPECT_EQ(SCR_addpane(set, &B), 1) << "a pane is in a set once";
    EXPECT_EQ(SCR_addpane(set, nullptr), 2) << "the lowest free slot, nothing changed";
    EXPECT_EQ(set->panes[2], nullptr);
    A.flags |= SCRF_MODAL;
    // The result is 1 here and also when the selection succeeds, so only set->current tells a
    // refusal from a change.
    EXPECT_EQ(SCR_selectpane(set, 1), 1);
    EXPECT_EQ(set->current, 0);
    A.flags &= ~SCRF_MODAL;
    EXPECT_EQ(SCR_selectpane(set, 1), 1);
    EXPECT_EQ(set->current, 1);
    EXPECT_EQ(set->previous, 0);
    EXPECT_EQ(set->focusslot, 1);
    // Controls are kept per slot, so selecting a pane also switches the active control chain.
    EXPECT_EQ(CTRL_chain(), &set->chains[1]);
    EXPECT_EQ(SCR_selectpane(set, 1), 0) << "already current";
    EXPECT_EQ(SCR_focuspane(), &B);
}

TEST_F(Screens, QuitWithAClosedOnQuitPaneCurrent) {
    open(&A);
    ASSERT_GT(stepto(SCRSTATE_RUN), 0);
    PaneSet* set = SCR_curset();
    SCR_addpane(set, &B);
    // B joins a set that is already running, so its init has to be called by hand.
    SCR_initpane(set, 1);
    SCR_selectpane(set, 1);
    B.flags |= SCRF_CLOSEONQUIT;
    take();
    const uint32_t flips = flipcount();
    AppState.store(APPSTATE_EXITING);
    // Quitting takes two steps here. The first closes only the current pane with SCRF_CLOSEONQUIT
    // and takes it out of the set; the second exits A and finishes.
    EXPECT_EQ(SCR_step(), SCRSTATE_RUN) << "the state is unchanged";
    EXPECT_EQ(take(), (Lines{"B exit"}));
    EXPECT_EQ(set->panes[1], nullptr);
    EXPECT_EQ(set->current, -1) << "the candidate is not selected";
    EXPECT_EQ(B.flags & SCRF_CLOSED, 0u) << "removal clears the closed flag";
    EXPECT_EQ(SCR_step(), SCRSTATE_DONE);
    EXPECT_EQ(take(), (Lines{"A exit"}));
    EXPECT_EQ(entrymode, 10);
    EXPECT_EQ(flipcount(), flips) << "no frame drawn on these returns";
    EXPECT_EQ(SCR_step(), SCRSTATE_DONE);
    EXPECT_EQ(take(), Lines{}) << "nothing exits twice";
    SCR_close();
    EXPECT_EQ(SCR_active(), nullptr);
}

TEST_F(Screens, DropSetsRemovesEveryStackedSetOfThePrimary) {
    struct Case {
        std::vector<ScreenDef*> stack;
        std::vector<ScreenDef*> left;
    };
    // Neighbouring sets matter: when one is removed the next moves into its place, and a scan that
    // then moved on would miss the second A. The sets that stay keep their order.
    const Case cases[] = {
        {{&A, &A, &B}, {&B}},
        {{&B, &A, &A}, {&B}},
        {{&A, &B, &A, &A, &B}, {&B, &B}},
        {{&C}, {&C}},
    };
    for (const Case& c : cases) {
        ScreenRec* screen = open(nullptr);
        for (ScreenDef* def : c.stack) SCR_pushfirst(def);
        SCR_dropsets(&A);
        std::vector<ScreenDef*> left;
        for (int i = 0; i <= screen->depth; i++) left.push_back(screen->stack[i]->panes[screen->stack[i]->primary]);
        EXPECT_EQ(left, c.left);
        // Gives SCR_close an end without touching the application state.
        SCR_pushset(nullptr);  // an empty set ends the run
        SCR_close();
    }
}

TEST_F(Screens, MessagesOnLeavingAndEnteringASet) {
    ScreenRec* screen = open(&A);
    ASSERT_GT(stepto(SCRSTATE_RUN), 0);
    // The set is kept while it waits on the stack, so this pointer can be compared again after
    // back.
    PaneSet* set = SCR_curset();
    SCR_addpane(set, &B);
    SCR_addpane(set, &C);
    SCR_initpane(set, 1);
    SCR_initpane(set, 2);
    EXPECT_EQ(screen->work[1][0], 0x22) << "each slot's own buffer";
    take();
    // D's init writes bytes 0 to 3 only, so byte 4 shows whether the buffer held the 0xFF fill
    // when D was entered.
    actions[3] = [](void* work, int16_t code) {
        if (code == UICODE_SLIDEIN) journal.push_back(static_cast<uint8_t*>(work)[4] == 0xFF ? "fresh" : "stale");
    };
    SCR_pushset(&D);
    EXPECT_EQ(stepto(SCRSTATE_RUN), 4);
    // The whole set is told 13 before the first pane exits, and the new pane's init comes after
    // the last exit.
    EXPECT_EQ(take(), (Lines{"A 13", "B 13", "C 13", "A exit", "B exit", "C exit", "D init", "D 15", "fresh", "D 16"}));
    EXPECT_EQ(screen->depth, 0) << "the left set waits on the stack";
    // Back returns to it: only its primary pane is entered.
    CTRL_postevent(-1, UICODE_BACK, nullptr);
    // One step delivers back and four more bring the old set to running.
    EXPECT_EQ(stepto(SCRSTATE_RUN), 5);
    EXPECT_EQ(take(), (Lines{"D 20", "D 13", "D exit", "A init", "A 15", "A 16"}));
    EXPECT_EQ(SCR_curset(), set);
    EXPECT_EQ(screen->depth, -1);
}

TEST_F(Screens, PaneCallsRunInTheirSlotAndPutTheCurrentSlotBack) {
    // Static because B's init below is a plain function pointer and its lambda can't capture.
    static Control* made;
    static bool inslot;
    open(&A);
    ASSERT_GT(stepto(SCRSTATE_RUN), 0);
    take();
    PaneSet* set = SCR_curset();
    // Gives slot 0 a focus of its own, so the checks below can see whether it comes back after the
    // call into slot 1.
    Control* a1 = CTRL_add(CONTROLTYPE_MENU, nullptr);
    CTRL_setfocus(a1);
    SCR_addpane(set, &B);
    // Replaces the recording init, so the journal gets no "B init" line in this test.
    B.init = [](void* work) {
        PaneSet* current = SCR_curset();
        // Seen from inside the call, B's slot must look current in every way: pane, work buffer
        // and control chain, with no focus since B has no control yet.
        inslot = SCR_curpane() == &B && SCR_curstate() == work && slotof(work) == 1 && CTRL_chain() == &current->chains[1] &&
                 CTRL_getfocus() == nullptr;
        made = CTRL_add(CONTROLTYPE_MENU, nullptr);
        CTRL_setfocus(made);
    };
    SCR_initpane(set, 1);
    EXPECT_TRUE(inslot);
    // What init added and focused stays with slot 1, while the active chain and focus are those of
    // slot 0 again.
    EXPECT_EQ(set->chains[1], made);
    EXPECT_EQ(set->focus[1], made);
    EXPECT_EQ(set->current, 0);
    EXPECT_EQ(CTRL_chain(), &set->chains[0]);
    EXPECT_EQ(CTRL_getfocus(), a1);
    EXPECT_EQ(SCR_slotfocus(&A), a1);
    // Messages go through the same pattern; a closed pane receives none.
    SCR_sendpane(set, 1, nullptr, UICODE_ACCEPT);
    SCR_exitpane(set, 1);
    // The pane is closed by now, so the journal holds a single "B 34".
    SCR_sendpane(set, 1, nullptr, UICODE_ACCEPT);
    EXPECT_EQ(take(), (Lines{"B 34", "B exit"}));
    // Out-of-range slots and panes not in the set reach nothing.
    SCR_sendpane(set, 7, nullptr, UICODE_ACCEPT);
    // Slot 3 is within range but empty, unlike slot 7.
    SCR_sendpane(set, 3, nullptr, UICODE_ACCEPT);
    EXPECT_EQ(take(), Lines{});
    EXPECT_EQ(SCR_panestate(set, &D), nullptr);
    EXPECT_EQ(SCR_panestate(nullptr, nullptr), nullptr);
    EXPECT_EQ(SCR_removepane(set, 9), SCR_NOSLOT);
    EXPECT_EQ(SCR_selectpane(set, 6), 0);
}

TEST_F(Screens, RemovePaneCandidateAndSlots) {
    struct Case {
        std::vector<int> used;
        int8_t current, previous, primary, focus;
        uint8_t remove;
        uint8_t candidate;
        int8_t current2, previous2, primary2, focus2;
    };
    // The candidate is the previous slot if there is one other than the slot removed, else the
    // next used slot, wrapping round. Removing 1 with 3 as previous gives 3; removing 0 when 0 is
    // also previous gives 1; removing 3 with no previous gives 0. Fields that named the removed
    // slot become -1, except that primary moves on to the next used slot while one is left.
    const Case cases[] = {
        {{0, 1, 3}, 1, 3, 0, 1, 1, 3, -1, -1, 0, -1},   // the previous slot becomes the candidate
        {{0, 1, 3}, 3, 0, 0, 3, 0, 1, 3, -1, 1, 3},     // primary moves on to the next slot
        {{0, 1, 3}, 3, -1, 0, 3, 3, 0, -1, -1, 0, -1},  // the next used slot wraps to 0
        {{2}, 2, -1, 2, 2, 2, SCR_NOSLOT, -1, -1, -1, -1},
    };
    open(nullptr);
    for (const Case& c : cases) {
        // Never made current, so the test owns the set and frees it itself.
        PaneSet* set = SCR_newset();
        for (int slot : c.used) set->panes[slot] = &defs[slot % 4];
        set->current = c.current, set->previous = c.previous, set->primary = c.primary, set->focusslot = c.focus;
        // Stands for a pane already closed; removal has to clear the flag, or the definition would
        // still count as closed when used again.
        defs[c.remove % 4].flags = SCRF_CLOSED;
        EXPECT_EQ(SCR_removepane(set, c.remove), c.candidate);
        EXPECT_EQ(set->panes[c.remove], nullptr);
        EXPECT_EQ(defs[c.remove % 4].flags, 0u);
        EXPECT_EQ(set->current, c.current2);
        EXPECT_EQ(set->previous, c.previous2);
        EXPECT_EQ(set->primary, c.primary2);
        EXPECT_EQ(set->focusslot, c.focus2);
        SCR_freeset(set);
    }
}

TEST_F(Screens, HelpWaitsAndNoCurrentPane) {
    static Control* helped;
    A.helppage = "A PAGE";
    open(&A);
    ASSERT_GT(stepto(SCRSTATE_RUN), 0);
    take();
    struct Case {
        const char* page;
        const char* controlhelp;
        uint32_t flags;
        uint8_t state;  // after the help code
    };
    // Either the pane's page or the focused control's help is enough to open the box, and
    // SCRF_NOHELP overrides both.
    const Case cases[] = {
        {"A PAGE", nullptr, 0, SCRSTATE_HELP},
        {nullptr, "CONTROL", 0, SCRSTATE_HELP},
        {nullptr, nullptr, 0, SCRSTATE_RUN},
        {"A PAGE", "CONTROL", SCRF_NOHELP, SCRSTATE_RUN},
    };
    helped = CTRL_add(CONTROLTYPE_MENU, nullptr);
    // The control's help is found through the focus, so it must be the focused one.
    CTRL_setfocus(helped);
    for (const Case& c : cases) {
        A.helppage = c.page;
        A.flags = c.flags;
        helped->help = c.controlhelp;
        CTRL_postevent(-1, UICODE_HELP, nullptr);
        EXPECT_EQ(SCR_step(), c.state);
        EXPECT_EQ(take(), (Lines{"A 19"})) << "the pane hears help in every case";
        if (c.state == SCRSTATE_HELP) {
            EXPECT_EQ(SCR_step(), SCRSTATE_RUN) << "the help button is up";
        }
    }
    // A wait ends with 17 in the state it began in.
    SCR_startwait(0);
    EXPECT_EQ(SCR_active()->state, SCRSTATE_WAIT);
    // A wait of 0 has run out by the very next step, which sends 17 and returns to running.
    EXPECT_EQ(SCR_step(), SCRSTATE_RUN);
    EXPECT_EQ(take(), (Lines{"A 17"}));
    // A control removed by back: the pane hears 18 and the first control gets the focus.
    Control* second = CTRL_add(CONTROLTYPE_MENU, nullptr);
    // With this flag back is used up by the control: the pane hears 18 in place of 20 and the
    // stack is left alone.
    second->flags = CONTROL_BACKREMOVES;
    CTRL_setfocus(second);
    CTRL_postevent(-1, UICODE_BACK, nullptr);
    EXPECT_EQ(SCR_step(), SCRSTATE_RUN);
    EXPECT_EQ(take(), (Lines{"A 18"}));
    EXPECT_EQ(CTRL_getfocus(), helped);
    EXPECT_EQ(SCR_slotfocus(&A), helped);
    // A set without a current pane: help and back reach nobody.
    SCR_curset()->current = -1;
    for (int16_t code : {UICODE_HELP, UICODE_BACK, UICODE_CONFIRM}) {
        CTRL_postevent(-1, code, nullptr);
        EXPECT_EQ(SCR_step(), SCRSTATE_RUN);
    }
    EXPECT_EQ(take(), Lines{});
}

TEST_F(Screens, ASixthSetDropsTheOldestAndFullSetsRefuse) {
    ScreenRec* screen = open(nullptr);
    // Six sets for five places: the first A falls off the bottom, which leaves B, C, D, A, B, so
    // both ends hold B.
    for (ScreenDef* def : {&A, &B, &C, &D, &A, &B}) SCR_pushfirst(def);
    EXPECT_EQ(screen->depth, SCR_STACKSIZE - 1);
    EXPECT_EQ(screen->stack[0]->panes[0], &B);
    EXPECT_EQ(screen->stack[4]->panes[0], &B);
    EXPECT_EQ(TEST_countmessages("SCR_pushstack - STACK FULL\n"), 1u);
    PaneSet* set = SCR_newset();
    // A pane can be in a set only once, so filling six slots takes six separate definitions.
    ScreenDef more[6];
    for (int i = 0; i < 6; i++) EXPECT_EQ(SCR_addpane(set, &more[i]), i);
    EXPECT_EQ(SCR_addpane(set, &A), SCR_NOSLOT);
    // Slot 5 is the last, so the search goes on from slot 0.
    EXPECT_EQ(SCR_nextslot(set, 5), 0);
    SCR_freeset(set);
}

TEST_F(Screens, RoutinesThatCloseTheScreenOrFreeSetsFromInsideAStep) {
    open(&A);
    ASSERT_GT(stepto(SCRSTATE_RUN), 0);
    // Freeing the current set from its own pane: nothing keeps pointing at it.
    actions[0] = [](void*, int16_t code) {
        // The set vanishes while the step that called this routine is still under way; that step
        // has to finish without using it, and later steps have to run with no set at all.
        if (code == UICODE_ACCEPT) SCR_freeset(SCR_curset());
    };
    CTRL_postevent(-1, UICODE_ACCEPT, nullptr);
    EXPECT_EQ(SCR_step(), SCRSTATE_RUN);
    EXPECT_EQ(SCR_curset(), nullptr);
    EXPECT_EQ(CTRL_chain(), nullptr);
    EXPECT_EQ(SCR_step(), SCRSTATE_RUN);
    SCR_pushset(&B);
    EXPECT_EQ(stepto(SCRSTATE_RUN), 4);
    EXPECT_EQ(SCR_curpane(), &B);
    take();
    // Closing the screen from inside an event routine (a nested frame loop).
    actions[1] = [](void*, int16_t code) {
        if (code == UICODE_CONFIRM) {
            // The empty set gives the nested SCR_close an end; with B left running its loop would
            // go on.
            SCR_pushset(nullptr);
            SCR_close();
        }
    };
    CTRL_postevent(-1, UICODE_CONFIRM, nullptr);
    // The nested loop has closed the screen, so the outer step must notice on return and report
    // done without touching it.
    EXPECT_EQ(SCR_step(), SCRSTATE_DONE);
    EXPECT_EQ(SCR_active(), nullptr);
    // "B 9" is recorded before the action; the other two lines come from the nested loop inside
    // it.
    EXPECT_EQ(take(), (Lines{"B 9", "B 13", "B exit"}));
    EXPECT_EQ(SCR_step(), SCRSTATE_DONE) << "no screen: nothing to step";
}

TEST_F(Screens, EachStepDrawsStreamOneOnceAndNeverStreamZero) {
    open(&A);
    const uint32_t zero = RandStreams[0], draws = RAND_drawcount();
    const uint32_t one = RandStreams[1];
    for (int i = 0; i < 6; i++) SCR_step();
    const uint32_t after = RandStreams[1];
    EXPECT_EQ(RandStreams[0], zero);
    EXPECT_EQ(RAND_drawcount(), draws);
    // Rewinds stream 1 to its starting value and draws six times by hand. Ending on the same value
    // as the six steps shows that each step drew once. The draw count and stream 0 are checked
    // before this replay.
    RandStreams[1] = one;
    for (int i = 0; i < 6; i++) RAND_next(1, RAND_HERE);
    EXPECT_EQ(RandStreams[1], after);
}

}  // namespace
