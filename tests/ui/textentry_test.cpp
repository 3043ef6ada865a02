// The text entry over the builder's name field: stepping characters through the allowed set, typed
// keys, cursor moves, confirm, accept-only fields, back, deleting, the maximum length, starting texts
// that do not fit, the cursor bar's width, and the small string routines.
#include "controls_fixture.h"

#include "engine/controllers.h"
#include "ui/controls.h"
#include "ui/textentry.h"

#include <cstring>
#include <string>

namespace {

// Drives an edit control by two routes: send() queues an event and delivers its code through
// CTRL_message, while typed keys go straight into EDIT_command. SetUp first builds the control
// chain, two controllers and a panel holding an edit field. Then make() puts a fresh control over
// that field, and the tests read back the shared text buffer, the control's state, the panel's
// text slot and the cursor's draw list. Controls are freed between cases, so each one starts from
// an empty chain.
constexpr uint8_t FIELDCHILD = 5;
// These are indexes into controllers[] and must match the order in which SetUp fills it: the
// keyboard at 0, the pad at 1.
constexpr int16_t PAD = 1, KEYBOARD = 0;

class Entry : public ControlFrame {
protected:
    Control* chain = nullptr;
    // texts keeps slots.data(), so this vector must not be resized once SetUp has made the panel.
    std::vector<const char*> slots;
    TextList texts{};
    GObj* panel = nullptr;
    // The control edits this buffer in place, so the tests can read the outcome here without
    // asking the control.
    char text[64] = {};
    char result[64] = {};
    TextEntry decl{};
    Control* edit = nullptr;

    void SetUp() override {
        ControlFrame::SetUp();
        ASSERT_NE(CTRL_init(40, &chain), nullptr);
        controllercount = 2;
        controllers[0] = ControllerRec{};
        controllers[0].type = CTRL_KEYBOARD;
        controllers[1] = ControllerRec{};
        controllers[1].type = CTRL_PAD;
        std::vector<MkImage> common;
        MKCTL_images(common, 0);
        MkDrawList l;
        l.subimage(CTL_EDITFIELD, FIELDCHILD, 100, 100);
        common.push_back(MkImage{l.bytes(), {}});
        useimages(common);
        slots.assign(10, nullptr);
        texts = TextList{10, slots.data()};
        // The field image was appended last, so its index is the size less one.
        panel = makeobject(commonimage(uint16_t(common.size() - 1)), 0, 0, &texts);
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override {
        CTRL_shutdown(&chain);
        // The controller table is global; clearing it keeps these two devices out of later tests.
        controllercount = 0;
        for (ControllerRec& rec : controllers) rec = ControllerRec{};
        ControlFrame::TearDown();
    }
    GObjItem* field() { return GOBJ_findchild(&panel->item, FIELDCHILD); }
    void make(const char* start, int16_t maxlength, int16_t cursor, uint16_t flags = 0, const char* allowed = nullptr) {
        // strncpy writes no terminator when the start text fills its limit of 63 characters; the
        // zeroed last byte supplies it.
        std::memset(text, 0, sizeof text);
        std::strncpy(text, start, sizeof text - 1);
        decl = TextEntry{};
        decl.display = panel;
        // The cursor is a child of the field, not of the panel, hence the two nested lookups.
        decl.cursor = GOBJ_findchild(field(), CTL_EDITCURSORCHILD);
        decl.slot = FIELDCHILD;
        decl.font = uint8_t(font);
        decl.text = text;
        decl.result = result;
        decl.maxlength = maxlength;
        decl.cursorpos = cursor;
        decl.fieldwidth = 200;
        decl.allowed = allowed;
        decl.flags = flags;
        edit = CTRL_add(CONTROLTYPE_EDIT, &decl);
        ASSERT_NE(edit, nullptr);
        ASSERT_NE(edit->data, nullptr);
    }
    TextEntry& state() { return *static_cast<TextEntry*>(edit->data); }
    // CTRL_message takes only the control and a code, so the source travels in the queued event.
    // The event has to be queued before the message and removed after it, or a later send() would
    // find a stale one.
    int16_t send(int16_t code, int16_t source = PAD) {
        ControlEvent* event = CTRL_queueevent(source, code, nullptr);
        const int16_t out = CTRL_message(edit, code);
        CTRL_removeevent(event);
        return out;
    }
    // A null slot becomes a readable word, because a std::string must not be built from a null
    // pointer.
    std::string shown() { return slots[FIELDCHILD] ? slots[FIELDCHILD] : "(null)"; }
};

TEST_F(Entry, PadSteppingTypingAndEditing) {
    constexpr int16_t U = UICODE_UP, D = UICODE_DOWN, L = UICODE_LEFT, R = UICODE_RIGHT;
    // These step codes share a field with the UICODE values and are tested first, so they must not
    // equal any UICODE used in a step.
    enum { TYPE = 1000, BACKSPACE, DEL };
    struct Step {
        int code;
        // Used by TYPE steps only; the value 1 stands for the escape key, not for a character.
        char character;
    };
    struct Case {
        const char* what;
        const char* start;
        // Positions run from 0 to maxlength - 1. With "ABC" and a maximum of 3, typing Z at 2
        // gives "ABZ" and the cursor stays at 2, while typing it at 0 gives "ZBC" and moves the
        // cursor to 1.
        int16_t maxlength, cursor;
        uint16_t flags;
        std::vector<Step> steps;
        int16_t last;        // the last step's result
        const char* text;
        int cursorafter;
    } cases[] = {
        {"A up gives B", "A", 8, 0, 0, {{U, 0}}, 29, "B", 0},
        {"a blank down gives the full stop", " ", 8, 0, 0, {{D, 0}}, 29, ".", 0},
        {"the full stop up wraps to the blank", ".", 8, 0, 0, {{U, 0}}, 29, " ", 0},
        {"small b up gives B", "b", 8, 0, 0, {{U, 0}}, 29, "B", 0},
        {"small b down gives A", "b", 8, 0, 0, {{D, 0}}, 29, "A", 0},
        {"outside the set: up gives the first", "~", 8, 0, 0, {{U, 0}}, 29, " ", 0},
        {"outside the set: down gives the last", "~", 8, 0, 0, {{D, 0}}, 29, ".", 0},
        {"up and down from the keyboard are ignored", "A", 8, 0, 0, {{U | 0x10000, 0}}, 29, "A", 0},
        {"typed b stores B (the cursor stands on a blank after it)", " ", 8, 0, 0, {{TYPE, 'b'}}, 29, "B ", 1},
        {"typed keys insert at the cursor", "AC", 8, 1, 0, {{TYPE, 'B'}}, 29, "ABC", 2},
        {"keys outside the set are ignored", "AB", 8, 1, 0, {{TYPE, '#'}}, 29, "AB", 1},
        {"at the maximum length a key replaces", "ABC", 3, 2, 0, {{TYPE, 'Z'}}, 29, "ABZ", 2},
        {"replace in the middle at the maximum", "ABC", 3, 0, 0, {{TYPE, 'Z'}}, 29, "ZBC", 1},
        {"back restores and ends with 20", "AB", 8, 0, 0, {{U, 0}, {R, 0}, {U, 0}, {UICODE_BACK, 0}}, 20, "AB", 1},
        {"escape restores too", "AB", 8, 0, 0, {{TYPE, 'X'}, {TYPE, 1}}, 20, "AB", 1},
        {"confirm strips trailing blanks", "AB   ", 8, 0, 0, {{R, 0}, {R, 0}, {R, 0}, {UICODE_CONFIRM, 0}}, 9, "AB", 1},
        {"accept-only: confirm does nothing", "AB ", 8, 0, EDIT_ACCEPTONLY, {{UICODE_CONFIRM, 0}}, 29, "AB", 0},
        {"accept-only: accept ends", "AB", 8, 0, EDIT_ACCEPTONLY, {{UICODE_ACCEPT, 0}}, 34, "AB", 0},
        {"deleting everything leaves one blank", "AB", 8, 0, 0, {{DEL, 0}, {DEL, 0}, {DEL, 0}}, 29, " ", 0},
        {"backspacing everything leaves one blank", "AB", 8, 2, 0, {{BACKSPACE, 0}, {BACKSPACE, 0}, {BACKSPACE, 0}}, 29, " ", 0},
        {"right at the end adds a blank, left takes it away", "AB", 8, 1, 0, {{R, 0}, {L, 0}}, 29, "AB", 1},
        {"right stops before the maximum", "ABC", 3, 0, 0, {{R, 0}, {R, 0}, {R, 0}}, 29, "ABC", 2},
        {"left stops at 0", "ABC", 8, 1, 0, {{L, 0}, {L, 0}}, 29, "ABC", 0},
        {"a start longer than the maximum is cut", "ABCDEFGH", 4, 0, 0, {}, 29, "ABCD", 0},
        {"a cursor beyond the text is clamped", "AB", 8, 40, 0, {}, 29, "AB ", 2},
        {"the cursor on the end at the maximum steps back", "ABCD", 4, 4, 0, {}, 29, "ABCD", 3},
        {"a maximum below 1 is 1", "", 0, 0, 0, {{TYPE, 'Q'}, {TYPE, 'R'}}, 29, "R", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.start, c.maxlength, c.cursor, c.flags);
        // Cases without steps keep this value, so their expected 29 is UICODE_NONE, the same
        // result an edit gives while it goes on.
        int16_t last = UICODE_NONE;
        for (const Step& step : c.steps) {
            if (step.code == TYPE || step.code == BACKSPACE || step.code == DEL) {
                bool changed = false;
                // Only the special keys need their real key number: 14 deletes backwards, 211
                // deletes at the cursor, 1 is escape. Typed characters all pass 48, so what gets
                // stored depends on the character argument alone.
                const uint32_t key = step.code == BACKSPACE ? 14 : step.code == DEL ? 211 : step.character == 1 ? 1 : 48;
                last = EDIT_command(&state(), key, uint8_t(step.character), &changed);
            } else {
                // Bit 16 marks a step as coming from the keyboard. It lies above the 16-bit code
                // and is masked off before the cast.
                last = send(int16_t(step.code & 0xFFFF), (step.code & 0x10000) ? KEYBOARD : PAD);
            }
        }
        EXPECT_EQ(last, c.last);
        EXPECT_STREQ(text, c.text);
        // Reading the state after confirm or back works because no case here sets EDIT_ENDREMOVES,
        // so an ended control stays in the chain.
        EXPECT_EQ(state().cursorpos, c.cursorafter);
        CTRL_freechain(&chain);
    }
}

TEST_F(Entry, TheFieldShowsTheTextAndTheCursorFollows) {
    // EDIT_COPYRESULT is needed for the check of result at the end of this test.
    make("KADE", 16, 0, EDIT_COPYRESULT);
    EXPECT_EQ(shown(), "KADE");
    GObjItem* cursor = GOBJ_findchild(field(), CTL_EDITCURSORCHILD);
    ASSERT_NE(cursor, nullptr);
    // The bar's width is written into the draw list, so the cursor needs a private copy; otherwise
    // other users of the image would change with it.
    EXPECT_TRUE(GOBJ_hasowndrawlist(cursor));
    // The cursor bar is as wide as the character under it.
    const uint8_t* box = GOBJ_skipto(cursor->list + 4, cursor->listend, 1u << 5);
    ASSERT_NE(box, nullptr);
    // Byte 8 of this command holds the bar's width. box points into the live list, so reading it
    // again after a move shows the new width.
    const int k = box[8];
    EXPECT_EQ(k, EDIT_textwidth("K", uint8_t(font), 1));
    EXPECT_GT(k, 1);
    EXPECT_EQ(cursor->x, 0);
    send(UICODE_RIGHT);
    send(UICODE_RIGHT);
    // Two moves from 0 put the cursor on the D, so its x is the width of the "KA" before it.
    EXPECT_EQ(cursor->x, EDIT_textwidth("KA", uint8_t(font), 2));
    EXPECT_EQ(box[8], EDIT_textwidth("D", uint8_t(font), 1));
    send(UICODE_UP);
    EXPECT_EQ(shown(), "KAEE");
    // The image's own list is untouched.
    const uint8_t* shared = PIX_image(commonimage(CTL_EDITCURSOR));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(GOBJ_skipto(shared + 4, shared + 64, 1u << 5)[8], 5);
    // Focus shows and hides the cursor; destruction copies the result.
    CTRL_setfocus(edit);
    EXPECT_TRUE(cursor->flags & GOBJF_VISIBLE);
    CTRL_setfocus(nullptr);
    EXPECT_FALSE(cursor->flags & GOBJF_VISIBLE);
    CTRL_freechain(&chain);
    // No confirm was sent: freeing the control alone copies the edited text.
    EXPECT_STREQ(result, "KAEE");
}

TEST_F(Entry, EndingRemovesTheControlWhenAsked) {
    make("AB", 8, 0, EDIT_ENDREMOVES);
    // The code still comes back although the control is gone by then. It was the only one, so the
    // chain is empty.
    EXPECT_EQ(send(UICODE_CONFIRM), UICODE_CONFIRM);
    EXPECT_EQ(chain, nullptr);
    make("AB", 8, 0, EDIT_LOSSREMOVES);
    CTRL_setfocus(edit);
    // Here no code ends the edit; giving the focus away is enough to remove the control.
    CTRL_setfocus(nullptr);
    EXPECT_EQ(chain, nullptr);
}

TEST_F(Entry, StringRoutines) {
    // The brace directly follows z in ASCII, so it catches a range check that goes one too far.
    char s[] = "ab|~yz{";
    upcasestring(s);
    EXPECT_STREQ(s, "AB|~YZ{");
    struct Find {
        const char* set;
        char c;
        // Small letters are found as capitals, and a blank gives 0 even in a set without one.
        // Other characters outside the set give -1.
        int at;
    } finds[] = {{EDIT_DEFAULTSET, 'A', 1}, {EDIT_DEFAULTSET, 'a', 1}, {EDIT_DEFAULTSET, '.', 37}, {"XYZ", ' ', 0},
                 {"XYZ", 'q', -1}, {EDIT_DEFAULTSET, '~', -1}};
    for (const Find& f : finds) EXPECT_EQ(EDIT_findchar(f.set, uint8_t(f.c)), f.at) << f.set << " " << f.c;
    char t[] = "  MID  ";
    // Mode 2 cuts trailing blanks and mode 1 leading ones, so the two calls together leave "MID".
    EDIT_trim(t, 2);
    EXPECT_STREQ(t, "  MID");
    EDIT_trim(t, 1);
    EXPECT_STREQ(t, "MID");
    // Widths of 256 or more characters are measured over the first 255.
    const std::string wide(400, 'M');
    EXPECT_EQ(EDIT_textwidth(wide.c_str(), uint8_t(font), 400), EDIT_textwidth(wide.c_str(), uint8_t(font), 255));
    EXPECT_GT(EDIT_textwidth(wide.c_str(), uint8_t(font), 2), EDIT_textwidth(wide.c_str(), uint8_t(font), 1));
    EXPECT_EQ(EDIT_length("ABC"), 3);
}

}  // namespace
