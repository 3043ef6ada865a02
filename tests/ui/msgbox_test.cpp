// Message boxes over a running screen: the YES/NO answers (default, YES, back), the bottom-aligned
// buttons of the default frame, back ignored with 0x0400, a stopped dialog, a second dialog refused,
// the callback forms, the message closed by the code and the text-entry prompt.
#include "box_fixture.h"

#include "ui/dialogs.h"
#include "ui/msgbox.h"

#include <cstring>

namespace {

// Results given to the callbacks, in order. A box that calls back twice, or not at all, shows up
// as a wrong length.
std::vector<int> answers;
void noted(void*, int result) { answers.push_back(result); }

// Gives null when no dialog is up, when it has no panel yet or when the part does not exist, so a
// step routine can ask at any moment.
GObjItem* boxpart(uint32_t part) {
    DialogWork* work = DLG_state();
    GObj* panel = work && work->widget.panel ? GOBJ_data(work->widget.panel) : nullptr;
    return panel ? GOBJ_findchild(&panel->item, part) : nullptr;
}

class MsgBox : public BoxFrame {
protected:
    void SetUp() override {
        BoxFrame::SetUp();
        answers.clear();
    }
    void TearDown() override {
        // A failed ASSERT leaves a test early with its box still up; cancelling here closes it
        // before the base fixture is taken down.
        MSGBOX_cancel();
        BoxFrame::TearDown();
    }
};

// YES is row 0 and NO is row 1, and the result is the row number. A bare confirm therefore gives
// 1, and up followed by confirm gives 0.
TEST_F(MsgBox, YesNoAnswers) {
    struct Case {
        const char* name;
        std::initializer_list<int16_t> codes;
        int expected;
    };
    const Case cases[] = {
        {"default is NO", {UICODE_CONFIRM}, 1},
        {"up to YES", {UICODE_UP, UICODE_CONFIRM}, 0},
        {"accept takes the current row", {UICODE_ACCEPT}, 1},
        {"back cancels", {UICODE_BACK}, -1},
    };
    for (const Case& c : cases) {
        // Codes left over from one case would answer the next box.
        boxtest::script.clear();
        // The codes must be scripted first: MSGBOX_yesno returns only when the box has been
        // answered.
        play(c.codes);
        EXPECT_EQ(MSGBOX_yesno("DO YOU WANT TO SAVE", "YOUR CHANGES?", nullptr), c.expected) << c.name;
        EXPECT_FALSE(DLG_isopen()) << c.name;
        EXPECT_FALSE(MSGBOX_isactive()) << c.name;
        EXPECT_EQ(SCR_curpane(), &pane) << c.name << ": the screen's own pane is current again";
    }
}

TEST_F(MsgBox, DefaultFrameKeepsTheButtonsAtTheBottom) {
    struct Seen {
        bool visible[5];  // parts 20..24
    } seen{};
    static Seen* out;
    // The step lambda captures nothing and reaches the local record through this static pointer.
    // Each step overwrites the record, so it ends up holding the last step with the dialog open.
    out = &seen;
    boxtest::onstep = [] {
        if (!DLG_isopen()) return;
        for (uint32_t part = 20; part <= 24; part++) {
            GObjItem* item = boxpart(part);
            out->visible[part - 20] = item && (item->flags & GOBJF_VISIBLE);
        }
    };
    play({UICODE_CONFIRM});
    EXPECT_EQ(MSGBOX_ok("SAVED", nullptr, nullptr), 0);
    // One button: the list's first row part is 24; 21 and 22 (and 23) are hidden.
    EXPECT_FALSE(seen.visible[1]);
    EXPECT_FALSE(seen.visible[2]);
    EXPECT_FALSE(seen.visible[3]);
    EXPECT_TRUE(seen.visible[4]);
}

TEST_F(MsgBox, FlagNoBackIgnoresBack) {
    MsgBoxDesc desc;
    MSGBOX_init(&desc);
    desc.lines[0] = "YOU MUST CHOOSE";
    desc.buttons[0] = "LEFT";
    desc.buttons[1] = "MIDDLE";
    desc.buttons[2] = "RIGHT";
    desc.flags = MSGF_NOBACK | MSGF_DEFAULT(2);
    // The box starts on RIGHT (2). Both backs must be ignored, up moves to MIDDLE and confirm
    // answers 1; a back that got through would give -1.
    play({UICODE_BACK, UICODE_BACK, UICODE_UP, UICODE_CONFIRM});
    EXPECT_EQ(MSGBOX_showmodal(&desc), 1);
}

TEST_F(MsgBox, AStoppedDialogEndsCancelled) {
    // The program is asked to quit while the question waits: no answer can come.
    static int stepsseen;
    stepsseen = 0;
    boxtest::onstep = [] {
        // Steps count only while the dialog is open, so the quit comes on its fifth step, when the
        // question is already waiting.
        if (DLG_isopen() && ++stepsseen == 5) AppState.store(APPSTATE_EXITING);
    };
    EXPECT_EQ(MSGBOX_yesno("QUIT?", nullptr, nullptr), -1);
    EXPECT_EQ(DLG_result(), DLG_CANCELLED);
    EXPECT_FALSE(DLG_isopen());
}

TEST_F(MsgBox, ASecondDialogIsRefused) {
    MSGBOX_okcb("FIRST", nullptr, nullptr, noted);
    ASSERT_TRUE(DLG_isopen());
    EXPECT_EQ(MSGBOX_yesno("SECOND", nullptr, nullptr), -1) << "refused at once";
    MSGBOX_okcb("THIRD", nullptr, nullptr, noted);
    ASSERT_EQ(answers, std::vector<int>{-1}) << "the refused box's callback hears -1";
    ASSERT_TRUE(DLG_isopen()) << "the first box is still up";
    play({UICODE_CONFIRM});
    // The callback form returns at once, so the test itself has to run the steps in which the
    // script answers and the box closes.
    steps(30);
    EXPECT_EQ(answers, (std::vector<int>{-1, 0}));
    EXPECT_FALSE(DLG_isopen());
}

TEST_F(MsgBox, CallbackFormsAnswerOnce) {
    MSGBOX_yesnocb("KEEP IT?", nullptr, nullptr, noted);
    play({UICODE_UP, UICODE_CONFIRM});
    // Each box needs enough steps to close fully, since a box opened while another is up is
    // refused and would log -1.
    steps(40);
    // Here a bare confirm answers 0, where the yes/no box would give 1: the last argument puts the
    // cursor on the first row.
    MSGBOX_choice("AGAIN?", nullptr, nullptr, noted, 0);
    play({UICODE_CONFIRM});
    steps(40);
    MSGBOX_okcb("DONE", nullptr, nullptr, noted);
    play({UICODE_BACK});
    steps(40);
    EXPECT_EQ(answers, (std::vector<int>{0, 0, -1}));
}

TEST_F(MsgBox, MessageIgnoresInputUntilCancelled) {
    MSGBOX_message("PLEASE WAIT", nullptr, nullptr, noted);
    ASSERT_TRUE(MSGBOX_isactive());
    play({UICODE_CONFIRM, UICODE_BACK, UICODE_ACCEPT});
    steps(30);
    EXPECT_TRUE(MSGBOX_isactive());
    EXPECT_TRUE(answers.empty());
    MSGBOX_cancel();
    EXPECT_FALSE(MSGBOX_isactive());
    EXPECT_FALSE(DLG_isopen());
    // Cancelling calls back with -1 at once; no further step is run before the check.
    EXPECT_EQ(answers, std::vector<int>{-1});
}

// The first confirm starts the entry, so "backed out" needs two backs: one to leave the entry and
// one to close the box. The old name must then be restored although a letter had been typed.
TEST_F(MsgBox, TextEntryKeepsTheTypedTextOrGivesTheOldOneBack) {
    static char name[21];
    struct Case {
        const char* name;
        std::initializer_list<int16_t> codes;
        int expected;
        const char* text;
    };
    // The pad steps the first character up from blank to A; confirm ends the entry and the box.
    const Case cases[] = {
        {"confirmed", {UICODE_CONFIRM, UICODE_UP, UICODE_CONFIRM}, 0, "A"},
        {"backed out", {UICODE_CONFIRM, UICODE_UP, UICODE_BACK, UICODE_BACK}, -1, "ROOKIE"},
        {"back at once", {UICODE_BACK}, -1, "ROOKIE"},
    };
    for (const Case& c : cases) {
        // A confirmed case leaves "A" in the buffer, so the old name is put back before each box.
        std::strcpy(name, "ROOKIE");
        answers.clear();
        boxtest::script.clear();
        MSGBOX_textentry("ENTER YOUR NAME", nullptr, nullptr, name, sizeof name, noted);
        ASSERT_TRUE(MSGBOX_isactive()) << c.name;
        play(c.codes);
        steps(60);
        EXPECT_EQ(answers, std::vector<int>{c.expected}) << c.name;
        EXPECT_STREQ(name, c.text) << c.name;
        EXPECT_FALSE(DLG_isopen()) << c.name;
    }
}

}  // namespace
