// The menu list over the builder's row pictures: up and down over hidden and disabled rows with and
// without wrap, the inner grid's steps reaching the pane, option values cycled by left and right,
// confirm on actions, options and group headers, key filters, disabling rows, row texts, the pointer
// and row sliders.
#include "controls_fixture.h"

#include "ui/controls.h"
#include "ui/menulist.h"
#include "ui/slider.h"

#include <string>

namespace {

// Shared log of the routines the list calls, in call order. SetUp empties it, and tests clear it
// again just before a step whose calls they compare, since setup moves may have logged lines too.
std::vector<std::string> calls;
int16_t act() {
    calls.push_back("action");
    return UICODE_NONE;
}
// Logs the code it was handed, so a test can tell a handler run by a key (3 for right, 9 for
// confirm) from one given the swallow code 26.
int16_t handler(int16_t code) {
    calls.push_back("handler " + std::to_string(code));
    return UICODE_NONE;
}
// A key filter that changes left alone and returns every other code as it came, so one test can
// show both a stopped key and keys that pass.
int16_t swallowleft(Control*, int16_t code, void*) { return code == UICODE_LEFT ? int16_t(UICODE_SWALLOWED) : code; }
// The upper 16 bits of the position are printed as a signed number. With the panel built by make()
// that is the row's y: window row 4 lies at 40 + 30 * 4 = 160.
void selected(Control*, MenuItem* item, uint32_t position, void*, int32_t) {
    calls.push_back(std::string("select ") + item->caption + " " + std::to_string(int16_t(position >> 16)));
}

// Text numbers count from 1, while child ids and slots use the number less one. Window row 0 is
// therefore child 10 with its caption in slots[10], and window row 2 is child 12.
constexpr uint8_t FIRSTROW = 11;

// The common image of a row look.
uint16_t look(int n) { return commonimage(uint16_t(CTL_ROWLOOKS + n)); }

class Menu : public ControlFrame {
protected:
    Control* chain = nullptr;
    std::vector<const char*> slots;
    TextList texts{};
    GObj* panel = nullptr;
    // Kept in the fixture because the list goes on using it after make() returns: the confirm test
    // reads the chosen item back from decl.chosen.
    MenuListDecl decl{};
    Control* menu = nullptr;

    OptionValue three[3] = {{"SLOW", handler}, {"NORMAL", handler}, {"FAST", handler}};
    OptionValue two[2] = {{"LEFT", handler}, {"RIGHT", handler}};
    // Each caption holds two parts, each ended by a NUL. Read as a plain C string it would stop at
    // "HURR"; rows need ITEM_TWOPARTS for the second part to show.
    OptionValue joined[2] = {{"HURR\0UP\0", nullptr}, {"NO\0HUDDLE\0", nullptr}};
    // Each holds a count, the current index and the values. They are fixture members, so an index
    // moved by one test starts at 0 again in the next, but rows sharing one of them within a test
    // share its index.
    OptionValues speed{3, 0, three}, side{2, 0, two}, hurry{2, 0, joined}, none{0, 0, nullptr};

    void SetUp() override {
        ControlFrame::SetUp();
        ASSERT_NE(CTRL_init(40, &chain), nullptr);
        calls.clear();
        // Bit 0x10 decides how two-part texts are joined. The options belong to no single menu, so
        // TearDown must put them back to 0 or they would carry into later tests.
        LIST_setoptions(0x14);
    }
    void TearDown() override {
        CTRL_shutdown(&chain);
        LIST_setoptions(0);
        ControlFrame::TearDown();
    }
    // A panel of `visible` row children (ids FIRSTROW - 1 ..), each 30 pixels below the last, and a
    // row slider as child 121.
    void make(MenuItem* items, uint8_t count, uint8_t visible, uint16_t flags) {
        std::vector<MkImage> common;
        MKCTL_images(common, 0);
        MkDrawList l;
        for (uint8_t r = 0; r < visible; r++) l.subimage(CTL_MENUROW, uint8_t(FIRSTROW - 1 + r), 20, int16_t(40 + 30 * r));
        l.subimage(CTL_ROWSLIDER, MENU_SLIDERCHILD, 400, 40);
        // The panel's image goes in last, so its number is the size of the set less one, and the
        // row looks keep the numbers that look() counts on.
        common.push_back(MkImage{l.bytes(), {}});
        useimages(common);
        // Refilling with null wipes the texts of an earlier panel. The text list keeps a bare
        // pointer to this storage, so the vector must not grow after this.
        slots.assign(60, nullptr);
        texts = TextList{60, slots.data()};
        panel = makeobject(commonimage(uint16_t(common.size() - 1)), 0, 0, &texts);
        ASSERT_NE(panel, nullptr);
        decl = MenuListDecl{flags, panel, FIRSTROW, uint8_t(FIRSTROW + CTL_VALUETEXT), visible, count, items, nullptr};
        menu = CTRL_add(CONTROLTYPE_MENU, &decl);
        ASSERT_NE(menu, nullptr);
        CTRL_setfocus(menu);
        // Drops whatever adding and focusing the menu queued, so that the first send() reports its
        // own codes only.
        clear();
    }
    void clear() {
        while (CTRL_events()) CTRL_removeevent(CTRL_events());
    }
    // A code through the list as the control manager sends it: the list's result, then the codes
    // left in the queue from the head.
    std::string send(int16_t code) {
        // The event must be queued before the handler runs, because the handler may remove it or
        // put others ahead of it.
        CTRL_queueevent(0, code, nullptr);
        std::string out = std::to_string(MENU_handler(menu, code)) + " |";
        for (ControlEvent* e = CTRL_events(); e; e = e->next) out += " " + std::to_string(e->code);
        clear();
        return out;
    }
    // A slot never written reads "(null)", which keeps it apart from a row whose text was set to
    // the empty string.
    std::string caption(int windowrow) {
        const char* t = slots[FIRSTROW + windowrow - 1];
        return t ? t : "(null)";
    }
    std::string value(int windowrow) {
        const char* t = slots[FIRSTROW + CTL_VALUETEXT + windowrow - 1];
        return t ? t : "(null)";
    }
    GridState& grid() { return static_cast<MenuListState*>(menu->data)->grid; }
    GObjItem* row(int windowrow) { return GOBJ_findchild(&panel->item, uint32_t(FIRSTROW - 1 + windowrow)); }
};

// The window shows 4 of 6 rows. From row 2 with rows 3 and 4 disabled, down takes three steps to
// row 5, so the top row becomes 5 - 3 = 2 and the cursor 3. Going back up, the cursor crosses the
// window from 3 to 0 and the top stays at 2. A wrapped move leaves no step codes and no key in the
// queue.
TEST_F(Menu, UpAndDownOverHiddenAndDisabledRows) {
    struct Case {
        const char* what;
        uint16_t flags;
        int start;           // the row made current first (by down presses)
        int disable[2];      // rows disabled first (-1 none)
        int16_t code;
        std::string queue;
        int item, top, cursor;
    } cases[] = {
        {"up at the top, no wrap: removed, nothing moves", 0, 0, {-1, -1}, UICODE_UP, "0 |", 0, 0, 0},
        {"up at the top with wrap: the last selectable row", MENU_WRAP, 0, {-1, -1}, UICODE_UP, "0 |", 5, 2, 3},
        {"down at the bottom with wrap: back to the first row", MENU_WRAP, 5, {-1, -1}, UICODE_DOWN, "1 |", 0, 0, 0},
        {"down over two disabled rows: three grid steps", 0, 2, {3, 4}, UICODE_DOWN, "1 | 23 23 23 1", 5, 2, 3},
        {"up over two disabled rows", 0, 5, {3, 4}, UICODE_UP, "0 | 22 22 22 0", 2, 2, 0},
        {"wrap passes over disabled rows", MENU_WRAP, 0, {4, 5}, UICODE_UP, "0 |", 3, 0, 3},
        {"a plain down", 0, 0, {-1, -1}, UICODE_DOWN, "1 | 23 1", 1, 0, 1},
        {"horizontal list: right acts as down", MENU_HORIZONTAL, 0, {-1, -1}, UICODE_RIGHT, "3 | 23 3", 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MenuItem items[6] = {{"PLAY", 0, nullptr, act},     {"SPEED", ITEM_OPTION, &speed, nullptr},
                             {"SIDE", ITEM_OPTION | ITEM_LEFTRIGHT, &side, nullptr},
                             {"D1", ITEM_SKIPDISABLED, nullptr, act}, {"D2", ITEM_SKIPDISABLED, nullptr, act},
                             {"LAST", ITEM_SKIPDISABLED, nullptr, act}};
        make(items, 6, 4, c.flags);
        // The presses come before any row is disabled, so each one moves exactly one row and the
        // count equals the row reached.
        for (int n = 0; n < c.start; n++) send(UICODE_DOWN);
        for (int d : c.disable)
            if (d >= 0) LIST_enableitem(menu, &items[d], false);
        EXPECT_EQ(send(c.code), c.queue);
        EXPECT_EQ(LIST_itemid(menu), c.item);
        EXPECT_EQ(grid().toprow, c.top);
        EXPECT_EQ(grid().cursorrow, c.cursor);
        // Empties the chain before the next case builds its menu; the items of this case are about
        // to go out of scope as well.
        CTRL_freechain(&chain);
    }
}

TEST_F(Menu, DownWithoutWrapKeepsTheLastOfThreeRowsInAFiveRowWindow) {
    MenuItem items[3] = {{"A", 0, nullptr, act}, {"B", 0, nullptr, act}, {"C", 0, nullptr, act}};
    make(items, 3, 5, 0);
    send(UICODE_DOWN);
    send(UICODE_DOWN);
    // The key is consumed with no grid step: the last item sets the limit, not the window, so the
    // cursor stays at 2 although the window has rows 3 and 4.
    EXPECT_EQ(send(UICODE_DOWN), "1 |");
    EXPECT_EQ(grid().toprow, 0);
    EXPECT_EQ(grid().cursorrow, 2);
    // The two window rows past the end are hidden; the current row is lit.
    EXPECT_FALSE(row(3)->flags & GOBJF_VISIBLE);
    EXPECT_TRUE(row(2)->flags & GOBJF_VISIBLE);
    EXPECT_EQ(row(2)->statechild->image, look(MENUROW_LIT));
    EXPECT_EQ(row(0)->statechild->image, look(MENUROW_PLAIN));
}

// A change of value queues 30 ahead of the key, or 31 for left and 32 for right with
// ITEM_LEFTRIGHT; where nothing cycles, the key stands alone. With ITEM_SWALLOW the handler and
// the result both carry 26, yet the queue still holds the original key.
TEST_F(Menu, LeftAndRightCycleOptionValues) {
    struct Case {
        const char* what;
        uint32_t flags;
        int16_t code;
        int start, count;
        std::string queue;
        int index;
        std::vector<std::string> calls;
    } cases[] = {
        {"left at 0 of 3 wraps to 2", ITEM_OPTION, UICODE_LEFT, 0, 3, "2 | 30 2", 2, {}},
        {"right at 2 of 3 wraps to 0", ITEM_OPTION, UICODE_RIGHT, 2, 3, "3 | 30 3", 0, {}},
        {"0x400: left gives 31", ITEM_OPTION | ITEM_LEFTRIGHT, UICODE_LEFT, 0, 3, "2 | 31 2", 2, {}},
        {"0x400: right gives 32", ITEM_OPTION | ITEM_LEFTRIGHT, UICODE_RIGHT, 0, 3, "3 | 32 3", 1, {}},
        {"0x4 calls the handler", ITEM_OPTION | ITEM_HANDLERONMOVE, UICODE_RIGHT, 0, 3, "3 | 30 3", 1, {"handler 3"}},
        {"0x8 hands the handler 26", ITEM_OPTION | ITEM_HANDLERONMOVE | ITEM_SWALLOW, UICODE_LEFT, 1, 3, "26 | 30 2", 0,
         {"handler 26"}},
        {"0x84: no cycling", ITEM_OPTION | ITEM_HANDLERONMOVE | ITEM_NOCYCLE, UICODE_LEFT, 1, 3, "2 | 2", 1, {}},
        {"a stored index beyond the count is kept below it", ITEM_OPTION, UICODE_RIGHT, 7, 3, "3 | 30 3", 0, {}},
        {"no values: nothing cycles", ITEM_OPTION, UICODE_LEFT, 0, 0, "2 | 2", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        // In the case with index 7 of 3, right must land on 0. A remainder would give 7 % 3 = 1
        // and then 2, so the expected value rules that out.
        OptionValues values{uint8_t(c.count), uint8_t(c.start), c.count ? three : nullptr};
        MenuItem items[2] = {{"SPEED", c.flags, &values, nullptr}, {"PLAY", 0, nullptr, act}};
        make(items, 2, 4, MENU_TWOCOLUMNS);
        EXPECT_EQ(send(c.code), c.queue);
        EXPECT_EQ(values.index, c.index);
        EXPECT_EQ(calls, c.calls);
        // The text on screen must follow the index. With no values the slot holds an empty string,
        // not null.
        EXPECT_EQ(value(0), c.count ? three[c.index].caption : "");
        CTRL_freechain(&chain);
    }
    // On a plain row left is consumed and reaches the pane unchanged.
    MenuItem items[1] = {{"PLAY", 0, nullptr, act}};
    make(items, 1, 4, 0);
    EXPECT_EQ(send(UICODE_RIGHT), "3 | 3");
}

// Walks down one list, so each step depends on the cursor and the open group left by the one
// before; a step added in the middle shifts all that follow.
TEST_F(Menu, ConfirmRunsActionsOptionsSelectsAndGroups) {
    MenuItem items[7] = {{"PLAY", 0, nullptr, act},
                         {"SPEED", ITEM_OPTION, &speed, nullptr},
                         {"LOCKED", ITEM_OPTION | ITEM_NOCONFIRM, &side, nullptr},
                         {"GROUP", ITEM_HEADER, nullptr, act},
                         {"ONE", ITEM_MEMBER, nullptr, act},
                         {"TWO", ITEM_MEMBER, nullptr, act},
                         {"PICK", ITEM_SELECT, nullptr, act}};
    make(items, 7, 5, MENU_REMEMBER | MENU_TWOCOLUMNS);
    LIST_setselectcallback(menu, selected);
    EXPECT_EQ(grid().rowcount, 5);  // the group is closed
    EXPECT_EQ(send(UICODE_CONFIRM), "9 | 9");
    EXPECT_EQ(calls, std::vector<std::string>{"action"});
    EXPECT_EQ(decl.chosen, &items[0]);
    send(UICODE_DOWN);
    calls.clear();
    EXPECT_EQ(send(UICODE_CONFIRM), "9 | 9");
    EXPECT_EQ(calls, std::vector<std::string>{"handler 9"});
    send(UICODE_DOWN);
    calls.clear();
    EXPECT_EQ(send(UICODE_CONFIRM), "9 | 9");
    // The row's values do have a handler, so an empty log shows that ITEM_NOCONFIRM held it back.
    // The remembered choice also stays on SPEED.
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(decl.chosen, &items[1]);

    // The header opens its group right below it, then closes it.
    send(UICODE_DOWN);
    EXPECT_EQ(send(UICODE_CONFIRM), "9 | 9");
    EXPECT_EQ(grid().rowcount, 7);
    // LIST_finditem counts the rows now in the list, not the array: row 4 is ONE while the group
    // is open and PICK once it is closed.
    EXPECT_EQ(LIST_finditem(menu, 4), &items[4]);
    EXPECT_EQ(LIST_finditem(menu, 6), &items[6]);
    // Scrolled so that the header and both members show.
    EXPECT_EQ(grid().toprow, 2);
    EXPECT_EQ(caption(2), "one");  // members in lower case
    EXPECT_EQ(caption(3), "two");
    EXPECT_EQ(row(1)->statechild->image, look(MENUROW_OPENHEADERLIT));
    EXPECT_EQ(row(2)->statechild->image, look(MENUROW_MEMBER));
    EXPECT_EQ(send(UICODE_CONFIRM), "9 | 9");
    EXPECT_EQ(grid().rowcount, 5);
    EXPECT_EQ(LIST_finditem(menu, 4), &items[6]);
    EXPECT_EQ(caption(4), "PICK");

    // A select row calls the select routine with the row's position and removes the event.
    send(UICODE_DOWN);
    calls.clear();
    EXPECT_EQ(send(UICODE_CONFIRM), "9 |");
    EXPECT_EQ(calls, std::vector<std::string>{"select PICK 160"});

    // Selecting a hidden member opens its group first.
    LIST_selectbyptr(menu, &items[5]);
    EXPECT_EQ(LIST_curitem(menu), &items[5]);
    EXPECT_EQ(grid().rowcount, 7);
}

TEST_F(Menu, KeyFiltersFocusAndDisabling) {
    MenuItem items[4] = {{"A", ITEM_SKIPDISABLED, nullptr, act}, {"B", ITEM_SKIPDISABLED, nullptr, act},
                         {"C", ITEM_SKIPDISABLED, nullptr, act}, {"D", ITEM_SKIPDISABLED, nullptr, act}};
    make(items, 4, 4, 0);
    LIST_setkeyfilter(menu, swallowleft);
    // The filter's 29 becomes the result and the event is gone from the queue, so the pane gets no
    // left. Back and help pass the filter and stay queued.
    EXPECT_EQ(send(UICODE_LEFT), "29 |");
    EXPECT_EQ(send(UICODE_BACK), "20 | 20");
    EXPECT_EQ(send(UICODE_HELP), "19 | 19");

    send(UICODE_DOWN);
    send(UICODE_DOWN);
    EXPECT_EQ(LIST_itemid(menu), 2);
    // Disabling the current row moves the cursor to the first selectable row from the top.
    LIST_enableitem(menu, &items[0], false);
    LIST_enableitem(menu, &items[2], false);
    EXPECT_EQ(LIST_itemid(menu), 1);
    EXPECT_EQ(grid().cursorrow, 1);
    EXPECT_FALSE(LIST_isenabled(menu, &items[2]));
    EXPECT_EQ(row(2)->statechild->image, look(MENUROW_GREYED));
    // No selectable row left: no highlight.
    LIST_enableitem(menu, &items[1], false);
    LIST_enableitem(menu, &items[3], false);
    for (int r = 0; r < 4; r++) EXPECT_EQ(row(r)->statechild->image, look(MENUROW_GREYED)) << r;

    // Losing the focus keeps the row for the next gain.
    CTRL_freechain(&chain);
    // The new list gets the same four items that were all disabled above. Row 1 can still be
    // reached and lit below, so its disabled state did not come along.
    make(items, 4, 4, 0);
    send(UICODE_DOWN);
    CTRL_setfocus(nullptr);
    EXPECT_EQ(row(1)->statechild->image, look(MENUROW_PLAIN));
    CTRL_setfocus(menu);
    EXPECT_EQ(LIST_itemid(menu), 1);
    EXPECT_EQ(row(1)->statechild->image, look(MENUROW_LIT));
}

TEST_F(Menu, RowTexts) {
    // The second part is empty: the literal's own NUL follows the written one. The caption must
    // come out as "SOLO" with nothing added.
    OptionValue single[1] = {{"SOLO\0", nullptr}};
    OptionValues solo{1, 0, single};
    std::string longtext(60, 'W');
    MenuItem items[5] = {{"HURRY", ITEM_OPTION | ITEM_VALUECAPTION | ITEM_TWOPARTS, &hurry, nullptr},
                         {"PACE", ITEM_OPTION | ITEM_TWOPARTS, &hurry, nullptr},
                         {"SOLO", ITEM_OPTION | ITEM_VALUECAPTION | ITEM_TWOPARTS, &solo, nullptr},
                         {longtext.c_str(), 0, nullptr, act},
                         {"EMPTY", ITEM_OPTION, &none, nullptr}};
    make(items, 5, 5, MENU_TWOCOLUMNS);
    EXPECT_EQ(caption(0), "HURRUP");  // joined under option 0x10
    EXPECT_EQ(value(1), "HURRUP");
    EXPECT_EQ(caption(2), "SOLO");
    // Of the 60 characters 44 are shown; longer captions are cut there.
    EXPECT_EQ(caption(3), std::string(44, 'W'));
    EXPECT_EQ(value(4), "");
    // An index outside the range wraps: of two values, -1 gives 1, and the 2 set further down
    // gives 0. Rows 0 and 1 share the same values, so this moves the index of both.
    LIST_setoption(menu, 1, -1);
    EXPECT_EQ(value(1), "NO HUDDLE");
    LIST_setoption(menu, 4, 3);  // no values: nothing
    LIST_setoptions(0);
    LIST_setoption(menu, 0, 2);
    EXPECT_EQ(caption(0), "HURR UP");
    CTRL_freechain(&chain);

    MenuItem lower[1] = {{"PLAY NOW", 0, nullptr, act}};
    make(lower, 1, 2, MENU_LOWER);
    EXPECT_EQ(caption(0), "play now");
}

TEST_F(Menu, PointerPicksRowsAndSteps) {
    MenuItem items[3] = {{"PLAY", 0, nullptr, act}, {"SPEED", ITEM_OPTION, &speed, nullptr}, {"QUIT", 0, nullptr, act}};
    make(items, 3, 4, MENU_TWOCOLUMNS);
    EventBinding* binding = row(2)->binding;
    ASSERT_NE(binding, nullptr);
    // The bound routines are fetched and called directly, with the child id a real pointer would
    // report: FIRSTROW + 1 is child 12, window row 2.
    auto enter = reinterpret_cast<PointerRoutine>(binding->block.callbacks[BINDSLOT_ENTER]);
    auto press = reinterpret_cast<PointerRoutine>(binding->block.callbacks[BINDSLOT_PRESS]);
    EXPECT_EQ(enter(FIRSTROW + 1, 0, menu), 0);
    EXPECT_EQ(LIST_itemid(menu), 2);
    EXPECT_EQ(press(FIRSTROW + 1, 0, menu), PRESS_TAKEN);
    EXPECT_EQ(LIST_clicked, 1);
    ASSERT_NE(CTRL_events(), nullptr);
    // A press only queues a confirm; the row's action is left to the normal key path.
    EXPECT_EQ(CTRL_events()->code, UICODE_CONFIRM);
    clear();
    // The value arrows of the option row act as left and right.
    enter(FIRSTROW, 0, menu);
    GObjItem* right = GOBJ_findchild(row(1), MENU_VALUERIGHT);
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(right->flags & GOBJF_VISIBLE);
    auto arrow = reinterpret_cast<PointerRoutine>(right->binding->block.callbacks[BINDSLOT_PRESS]);
    EXPECT_EQ(arrow(MENU_VALUERIGHT, 0, menu), PRESS_TAKEN);
    EXPECT_EQ(speed.index, 1);
    EXPECT_EQ(CTRL_events()->code, UICODE_OPTIONCHANGED);
    clear();
    // PLAY has no values to step through, so its arrow stays hidden.
    EXPECT_FALSE(GOBJ_findchild(row(0), MENU_VALUERIGHT)->flags & GOBJF_VISIBLE);

    // A row slider: - and + step within the range.
    int16_t level = 1;
    SliderDecl sd{nullptr, &level, 0, 2, SLIDER_HORIZONTAL, nullptr, nullptr, 0, nullptr, 0, nullptr};
    Slider* slider = SLIDER_createin(menu, 0, &sd);
    ASSERT_NE(slider, nullptr);
    auto minus = reinterpret_cast<PointerRoutine>(GOBJ_findchild(slider->object, MENU_SLIDERDOWN)->binding->block.callbacks[BINDSLOT_PRESS]);
    auto plus = reinterpret_cast<PointerRoutine>(GOBJ_findchild(slider->object, MENU_SLIDERUP)->binding->block.callbacks[BINDSLOT_PRESS]);
    void* user = GOBJ_findchild(slider->object, MENU_SLIDERUP)->binding->block.user;
    // Starting at 1 in a range of 0 to 2, the first press reaches 2 and the other two change
    // nothing. The thumb then stands at the track's length less its own.
    for (int n = 0; n < 3; n++) plus(MENU_SLIDERUP, 0, user);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(slider->thumb->x, CTL_ROWSLIDERLENGTH - CTL_THUMB);
    for (int n = 0; n < 3; n++) minus(MENU_SLIDERDOWN, 0, user);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(slider->thumb->x, 0);
    // The slider works on level and sd, both locals, so it has to go before they do.
    SLIDER_destroy(slider);
}

}  // namespace
