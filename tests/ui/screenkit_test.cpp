// The screen kit over a running screen: slides by side and direction, the movement step, menus that
// wrap or not, the row-draw display states, the list's initial row, name lists, picture slots, the
// common pane step and the text entry opened at a slot.
#include "box_fixture.h"

#include "engine/frameclock.h"
#include "mkdata/boxartwriter.h"
#include "ui/screenkit.h"
#include "ui/textentry.h"

#include <cstring>

namespace {

// Drives the screen kit's functions directly, without stepping a screen, and checks the positions,
// flags, focus and widget fields they leave behind. The fixture holds the tables, rows and widget
// that the kit's declarations point to, so menus and pictures must be closed or freed before a
// test ends. Tests that open a menu pass it the one shared declaration that menu() refills, and a
// later call to menu() overwrites it. Slides are judged by the node they put on the transition
// list, which each test takes off again.
class Kit : public BoxFrame {
protected:
    const char* slots[128] = {};
    // Both members refer to the same array, so a text stored through one is seen through the
    // other.
    KitTexts texts{TextList{128, slots}, slots};
    ObjRecord* pictureslots[8] = {};
    KitPictures pictures{PictureTable{8, pictureslots}, pictureslots};
    OptionValue values[5] = {{"ONE", nullptr}, {"TWO", nullptr}, {"THREE", nullptr}, {"FOUR", nullptr}, {"FIVE", nullptr}};
    OptionValues five{5, 0, values};
    MenuItem rows[8] = {{"PLAY", 0, nullptr, nullptr}, {"SPEED", ITEM_OPTION | ITEM_VALUECAPTION, &five, nullptr},
                        {"C", 0, nullptr, nullptr},    {"D", 0, nullptr, nullptr},
                        {"E", 0, nullptr, nullptr},    {"F", 0, nullptr, nullptr},
                        {"G", 0, nullptr, nullptr},    {"H", 0, nullptr, nullptr}};
    MenuWidget widget{};
    MenuWidgetDecl decl{};

    // Refills the shared declaration from zero, so that flags the kit changed while building an
    // earlier menu don't carry over into the next case. The rows array has eight entries, so count
    // must not exceed 8; visible may be larger than count.
    MenuWidgetDecl& menu(uint8_t count, uint8_t visible, uint16_t flags) {
        decl = MenuWidgetDecl{};
        decl.widget = &widget;
        decl.list = MenuListDecl{flags, nullptr, uint8_t(BOX_FIRSTROWPART + 1), 0, visible, count, rows, nullptr};
        decl.texts = &texts;
        decl.image = BOX_KITMENUID;
        decl.popupx = decl.popupy = -1;
        return decl;
    }
};

TEST_F(Kit, SlidesBySideAndDirection) {
    struct Case {
        const char* name;
        uint32_t side;
        bool in;
        int32_t x, y;             // before
        bool node;                // a transition starts
        int32_t startx, starty;   // the position it starts from
        int16_t target;
        uint8_t kind;
    };
    // A slide covers the slide distance plus 10: 640 + 10 = 650 across and 480 + 10 = 490 down.
    const int32_t H = 650, V = 490;
    // The kind follows the way the coordinate changes: right out rises from 0 to 650 and is XUP,
    // left out falls from 0 to -650 and is XDOWN. SLIDE_OUTLEFT ignores the in flag: a panel at 0
    // is put at -650 at once and gets a transition whose target is also -650, while one already at
    // -650 gets none.
    const Case cases[] = {
        {"right out", SLIDE_RIGHT, false, 0, 0, true, 0, 0, int16_t(H), TRANSKIND_XUP},
        {"right out, already out", SLIDE_RIGHT, false, H, 0, false, H, 0, 0, 0},
        {"right in", SLIDE_RIGHT, true, H, 0, true, H, 0, 0, TRANSKIND_XDOWN},
        {"right in, already in", SLIDE_RIGHT, true, 0, 0, false, 0, 0, 0, 0},
        {"below out", SLIDE_BELOW, false, 0, 0, true, 0, 0, int16_t(V), TRANSKIND_YUP},
        {"below in", SLIDE_BELOW, true, 0, V, true, 0, V, 0, TRANSKIND_YDOWN},
        {"left out", SLIDE_LEFT, false, 0, 0, true, 0, 0, int16_t(-H), TRANSKIND_XDOWN},
        {"left in", SLIDE_LEFT, true, -H, 0, true, -H, 0, 0, TRANSKIND_XUP},
        {"out at the left, asked in", SLIDE_OUTLEFT, true, 0, 0, true, -H, 0, int16_t(-H), TRANSKIND_XDOWN},
        {"out at the left, asked out", SLIDE_OUTLEFT, false, 0, 0, true, -H, 0, int16_t(-H), TRANSKIND_XDOWN},
        {"out at the left, already", SLIDE_OUTLEFT, true, -H, 0, false, -H, 0, 0, 0},
        {"no side", SLIDE_NONE, true, 40, 50, false, 40, 50, 0, 0},
    };
    for (const Case& c : cases) {
        ObjRecord panel{};
        panel.pos[0] = c.x, panel.pos[1] = c.y;
        GS_slide(&panel, c.side, c.in);
        TransNode* node = TRANS_list()->first;
        // The list is empty before each case, so its first node can only come from this call. The
        // assertion also stops the test before a stray node could outlive its panel.
        ASSERT_EQ(node != nullptr, c.node) << c.name;
        EXPECT_EQ(panel.pos[0], c.startx) << c.name;
        EXPECT_EQ(panel.pos[1], c.starty) << c.name;
        if (node) {
            EXPECT_EQ(node->object, &panel) << c.name;
            EXPECT_EQ(node->target, c.target) << c.name;
            EXPECT_EQ(node->kind, c.kind) << c.name;
            EXPECT_EQ(node->speed, KIT_SLIDESPEED) << c.name;
            // The node points at a panel that lives for one pass of the loop, and the next case
            // expects an empty list.
            TRANS_remove(node);
        }
    }
}

TEST_F(Kit, PutOutAndMovedToward) {
    ObjRecord panel{};
    GS_setslideoffset(&panel, SLIDE_BELOW);
    EXPECT_EQ(panel.pos[1], 490);
    GS_setslidedist(300, 200);
    // The offset follows the distance just set: 300 + 10 to the left gives -310.
    GS_setslideoffset(&panel, SLIDE_LEFT);
    EXPECT_EQ(panel.pos[0], -310);
    // The distances belong to the kit and not to a panel, so they are put back to the values
    // behind the 650 and 490 of the slide cases.
    GS_setslidedist(640, 480);

    struct Case {
        int32_t speed, value, target;
        int direction;
        bool done;
        int32_t after;
    };
    frameticks = 2;
    // One call moves by speed times frameticks, here 15 * 2 = 30. Direction 0 rises and 1 falls,
    // and a step that would pass the target stops on it and reports done: 90 + 30 becomes 100, 20
    // - 30 becomes 0. Direction 2 moves nothing and is not done.
    const Case cases[] = {
        {15, 0, 100, 0, false, 30}, {15, 90, 100, 0, true, 100}, {15, 100, 0, 1, false, 70},
        {15, 20, 0, 1, true, 0},    {15, 50, 0, 2, false, 50},
    };
    for (const Case& c : cases) {
        int32_t value = c.value;
        EXPECT_EQ(UI_movetoward(c.speed, &value, c.target, c.direction), c.done);
        EXPECT_EQ(value, c.after);
    }
}

TEST_F(Kit, MenusWrapOnlyWhenAllRowsShow) {
    struct Case {
        uint8_t count, visible;
        uint16_t flags;
        bool wraps;
    };
    // The kit decides about wrapping itself: 5 of 5 rows and 3 rows in a window of 8 gain
    // MENU_WRAP, 8 rows in a window of 5 lose it even when asked for, and KITMENU_SCROLLS keeps it
    // off although the rows fit.
    const Case cases[] = {{5, 5, 0, true}, {8, 5, MENU_WRAP, false}, {5, 5, KITMENU_SCROLLS, false}, {3, 8, 0, true}};
    for (const Case& c : cases) {
        Control* control = GS_buildmenu(&menu(c.count, c.visible, c.flags));
        ASSERT_NE(control, nullptr);
        // Building writes its decision back into the declaration, which is why the flags are read
        // there after the call.
        EXPECT_EQ((decl.list.flags & MENU_WRAP) != 0, c.wraps) << int(c.count) << "/" << int(c.visible);
        EXPECT_EQ(widget.highlight, KIT_LOCKED);
        // No flip count has been stamped yet; an arrow flash stores one here.
        EXPECT_EQ(widget.stamp, -1);
        EXPECT_EQ(CTRL_getfocus(), control);
        ASSERT_NE(decl.list.object, nullptr);
        GS_closemenu(&widget);
        EXPECT_EQ(widget.control, nullptr);
    }
}

TEST_F(Kit, RowDisplayStates) {
    MenuWidget w{};
    // A suspended widget still lets the focused row show its highlight, which these cases need;
    // the locked one at the end does not.
    w.highlight = KIT_SUSPENDED;
    struct Case {
        uint32_t flags;
        int32_t drawstate;
        bool focused;
        int32_t display;
    };
    // A plain focused row keeps its draw state, and an unfocused one is drawn one lower: 1 becomes
    // 0, 2 becomes 1. Members add 8 (1 becomes 9) and cycling rows add 4 (1 becomes 5). An option
    // counts as cycling unless ITEM_VALUECAPTION or ITEM_NOCYCLE is set. An expanded row has its
    // own mapping, with 1 shown as 12 and 3 as 2.
    const Case cases[] = {
        {0, 0, true, 0},
        {0, 1, true, 1},
        {0, 1, false, 0},
        {0, 2, false, 1},
        {0, 3, true, 3},
        {ITEM_EXPANDED, 2, true, 2},
        {ITEM_EXPANDED, 3, true, 2},
        {ITEM_EXPANDED, 1, true, 12},
        {ITEM_MEMBER, 1, true, 9},
        {ITEM_MEMBER, 0, true, 8},
        {ITEM_CYCLES, 1, true, 5},
        {ITEM_OPTION, 0, true, 4},
        {ITEM_OPTION | ITEM_VALUECAPTION, 1, true, 1},
        {ITEM_OPTION | ITEM_NOCYCLE, 3, true, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GS_rowdisplaystate(&w, c.flags, c.drawstate, c.focused), c.display)
            << std::hex << c.flags << std::dec << " at " << c.drawstate;
    w.highlight = KIT_LOCKED;
    EXPECT_EQ(GS_rowdisplaystate(&w, 0, 1, true), 0) << "a locked widget shows no highlight";
}

TEST_F(Kit, ArrowFlashHoldsTheRowForTheFrame) {
    // The fixture's row also carries ITEM_VALUECAPTION, which would stop it from cycling, so the
    // flags are replaced and not added to.
    rows[1].flags = ITEM_OPTION;  // cycles: left and right flash its arrows
    Control* control = GS_openmenu(&menu(8, 8, 0));
    ASSERT_NE(control, nullptr);
    // The cursor starts on row 0; one step down brings it to the option row.
    LIST_handler(control, UICODE_DOWN, -1, nullptr);
    ASSERT_EQ(LIST_curitem(control), &rows[1]);
    EXPECT_EQ(GS_rowarrows(control, UICODE_RIGHT, &widget), UICODE_RIGHT);
    EXPECT_EQ(widget.stamp, int32_t(flipcount()));
    GObj* panel = GOBJ_data(widget.panel);
    GObjItem* part = GOBJ_findchild(&panel->item, 22);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->state, 9);
    // No flip comes between the arrow code and this redraw, so the stamp still equals the flip
    // count and the row is left alone.
    GS_menuredraw(&widget);
    EXPECT_EQ(part->state, 9) << "the redraw of this frame leaves the flash";
    EXPECT_EQ(GS_rowarrows(control, UICODE_UP, &widget), UICODE_UP);
    GS_closemenu(&widget);
}

TEST_F(Kit, ListInitialRow) {
    struct Case {
        uint8_t initial, visible;
        uint16_t rows;
        uint16_t top;
        uint8_t cursor;
    };
    // The last full window starts at rows minus visible. For row 9 of 12 with 5 shown that is 12 -
    // 5 = 7, leaving the cursor at 9 - 7 = 2; for row 6 of 30 it is 25, so row 6 itself can be on
    // top.
    const Case cases[] = {
        {9, 5, 12, 7, 2},   // shows 7-11, the cursor on the third row
        {6, 5, 30, 6, 0},   // room below: the row on top
        {3, 5, 12, 0, 3},   // within the first window
        {0, 5, 12, 0, 0},
        {40, 5, 12, 0, 0},  // past the rows: ignored
    };
    for (const Case& c : cases) {
        ListWidgetDecl d{};
        d.texts = &texts;
        d.image = BOX_KITLISTID;
        d.visiblerows = c.visible;
        d.rowcount = c.rows;
        d.columns = 1;
        d.initialrow = c.initial;
        d.scrollparts = 9;
        ListWidget w{};
        GS_createlist(&d, &w);
        ASSERT_NE(w.grid, nullptr);
        EXPECT_EQ(w.grid->toprow, c.top) << int(c.initial);
        EXPECT_EQ(w.grid->cursorrow, c.cursor) << int(c.initial);
        EXPECT_EQ(w.grid->flags & 0x0300, 0x0300);
        EXPECT_EQ(w.highlight, KIT_LOCKED) << "no row routine: locked";
        // The widget is local to this pass, so the grid has to go before it does.
        GS_destroylist(&w);
        EXPECT_EQ(w.grid, nullptr);
    }
}

TEST_F(Kit, NameListAndBuffers) {
    char* buffers = GS_allocnamebufs();
    ASSERT_NE(buffers, nullptr);
    // Each allocation counts as one reference, so two releases are needed before the buffers may
    // go.
    EXPECT_EQ(GS_allocnamebufs(), buffers) << "shared while referenced";
    MenuItem list[KIT_NAMEBUFS + 2];
    // Of the 33 rows returned the last two, 31 and 32, are blank. The captions point into the
    // buffers and are not copies, so the list is good only while a reference is held.
    EXPECT_EQ(GS_makenamelist(2, buffers, list), 33u);
    for (int i = 0; i < KIT_NAMEBUFS; i++) {
        EXPECT_EQ(list[i].caption, buffers + i * KIT_NAMESIZE);
        EXPECT_LT(std::strlen(list[i].caption), size_t(KIT_NAMESIZE));
    }
    EXPECT_STREQ(list[31].caption, "");
    EXPECT_STREQ(list[32].caption, "");
    GS_freenamebufs();
    GS_freenamebufs();
    GS_freenamebufs();  // one release too many does nothing
}

TEST_F(Kit, PictureSlotsOutsideTheTableAreIgnored) {
    GS_clearptrlist(&pictures, 8);
    // The slot is the number minus KIT_PICTUREBASE, so + 3 fills slot 3. With eight slots, + 8 is
    // the first number past the end and - 1 the last one before the start.
    ObjRecord* a = GS_createpicture(-1, 0, &pictures, KIT_PICTUREBASE + 3);
    EXPECT_EQ(pictureslots[3], a);
    EXPECT_EQ(GS_createpicture(-1, 0, &pictures, KIT_PICTUREBASE + 8), nullptr);
    EXPECT_EQ(GS_createpicture(-1, 0, &pictures, KIT_PICTUREBASE - 1), nullptr);
    GS_forgetpicture(&pictures, KIT_PICTUREBASE + 40);
    GS_loadpicture(0, &pictures, 5);
    GS_freepictures(&pictures);
    for (ObjRecord* slot : pictureslots) EXPECT_EQ(slot, nullptr);
}

TEST_F(Kit, FocusCodesDimAndLightThePanel) {
    Control* control = GS_openmenu(&menu(8, 8, 0));
    ASSERT_NE(control, nullptr);
    GObj* panel = GOBJ_data(widget.panel);
    GObjItem* hot = GOBJ_findchild(&panel->item, KIT_HOTCHILD);
    ASSERT_NE(hot, nullptr);
    // The close box is a child of the hot child, so it is looked up there and not from the panel's
    // own item.
    GObjItem* close = GOBJ_findchild(hot, KIT_CLOSEBOX);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(GS_menuinput(&widget, KITCODE_LOST), KITCODE_LOST);
    EXPECT_TRUE(panel->item.flags & KIT_DIMMED);
    EXPECT_FALSE(close->flags & GOBJF_VISIBLE);
    EXPECT_EQ(GS_menuinput(&widget, KITCODE_GAINED), KITCODE_GAINED);
    EXPECT_FALSE(panel->item.flags & KIT_DIMMED);
    EXPECT_TRUE(close->flags & GOBJF_VISIBLE);
    // Without a pane manager the switch code is left to the pane.
    EXPECT_EQ(GS_handlekey(widget.panel, UICODE_SWITCHPANE), UICODE_SWITCHPANE);
    // Slides by the widget's side.
    widget.side = SLIDE_RIGHT;
    // From 0 a slide-in would have nothing to do and would start no transition, so the panel is
    // first put out at the right.
    widget.panel->pos[0] = 650;
    GS_menuinput(&widget, UICODE_SLIDEIN);
    ASSERT_NE(TRANS_list()->first, nullptr);
    EXPECT_EQ(TRANS_list()->first->target, 0);
    // The node still refers to the menu's panel, so it is taken off before the menu is closed.
    TRANS_remove(TRANS_list()->first);
    GS_closemenu(&widget);
}

TEST_F(Kit, EditOpenedAtASlot) {
    Control* control = GS_openmenu(&menu(8, 8, 0));
    ASSERT_NE(control, nullptr);
    // Twenty characters, the limit passed below, and the terminator.
    char name[21] = "ROOKIE";
    TextEntry entry{};
    entry.display = GOBJ_data(widget.panel);
    // The slot passed in counts from zero and the entry stores it one higher, so BOX_KITFIELDPART
    // - 1 becomes BOX_KITFIELDPART.
    Control* edit = GS_openeditat(&entry, BOX_KITFIELDPART - 1, name, 20);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(CTRL_getfocus(), edit);
    EXPECT_EQ(entry.slot, BOX_KITFIELDPART);
    EXPECT_EQ(entry.maxlength, 20);
    // A comparison of pointers: the entry edits the caller's own buffer, which must therefore
    // outlive the control.
    EXPECT_EQ(entry.text, name);
    // The entry's display is the menu's panel, so the edit control goes before the menu.
    CTRL_remove(edit);
    GS_closemenu(&widget);
}

}  // namespace
