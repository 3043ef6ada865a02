// Pop-ups over a running screen: the value pop-up of an option row (opened on the current value,
// choosing a row), two- and one-value rows, own-input pop-ups driven by the first free controller,
// placement, and a second pop-up closing the first.
#include "box_fixture.h"

#include "mkdata/boxartwriter.h"
#include "ui/mouse.h"
#include "ui/popups.h"
#include "ui/screenkit.h"

#include <string>

namespace {

std::vector<std::string> calls;
int16_t handler(int16_t code) {
    calls.push_back("handler " + std::to_string(code));
    return UICODE_NONE;
}
void closed(Popup*, void*) { calls.push_back("closed"); }
int32_t selected(Popup* popup, MenuItem*, int32_t index, void*) {
    calls.push_back("select " + std::to_string(index));
    POPUP_close(popup);
    return 1;
}
uint32_t playflags;

class Popups : public BoxFrame {
protected:
    const char* slots[128] = {};
    KitTexts texts{TextList{128, slots}, slots};
    OptionValue values[5] = {{"ONE", handler}, {"TWO", handler}, {"THREE", handler}, {"FOUR", handler}, {"FIVE", handler}};
    OptionValues five{5, 3, values}, two{2, 0, values}, one{1, 0, values};
    MenuItem rows[3] = {{"FIVE", ITEM_OPTION | ITEM_VALUECAPTION, &five, nullptr},
                        {"TWO", ITEM_OPTION | ITEM_VALUECAPTION, &two, nullptr},
                        {"ONE", ITEM_OPTION | ITEM_VALUECAPTION, &one, nullptr}};
    MenuWidget widget{};
    MenuWidgetDecl decl{};
    Control* menu = nullptr;

    void SetUp() override {
        BoxFrame::SetUp();
        calls.clear();
        playflags = 0;
        uiservices = UIServices{};
        uiservices.playflags = [] { return playflags; };
        decl.widget = &widget;
        decl.list = MenuListDecl{0, nullptr, uint8_t(BOX_FIRSTROWPART + 1), 0, 3, 3, rows, nullptr};
        decl.texts = &texts;
        decl.image = BOX_KITMENUID;
        decl.popupx = 300, decl.popupy = 100;
        menu = GS_openmenu(&decl);
        ASSERT_NE(menu, nullptr);
        clearevents();
    }
    void TearDown() override {
        if (Popup* popup = POPUP_top()) POPUP_close(popup);
        POPUP_reap();
        GS_closemenu(&widget);
        uiservices = UIServices{};
        controllercount = 0;
        BoxFrame::TearDown();
    }
    static void clearevents() {
        while (CTRL_events()) CTRL_removeevent(CTRL_events());
    }
    void selectrow(int row) {
        LIST_selectbyptr(menu, &rows[row]);
        ASSERT_EQ(LIST_curitem(menu), &rows[row]);
    }
    // One controller, the mouse, with its latched buttons.
    static void buttons(uint32_t word) {
        controllercount = 1;
        controllers[0].type = CTRL_MOUSE;
        controllers[0].latched = word;
    }
};

TEST_F(Popups, ValuePopupOpensOnTheCurrentValueAndChoosesARow) {
    selectrow(0);
    LIST_handler(menu, UICODE_CONFIRM, -1, nullptr);
    Popup* popup = POPUP_top();
    ASSERT_NE(popup, nullptr);
    Control* list = POPUP_getcontrol(popup);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(CTRL_getfocus(), list);
    EXPECT_EQ(LIST_curitem(list)->caption, values[3].caption) << "the fourth row, value 3";
    EXPECT_EQ(popup->shown, 5);
    EXPECT_EQ(POPUP_getitem(popup)->record->pos[0], 300) << "at the declaration's position";
    EXPECT_EQ(POPUP_getitem(popup)->record->pos[1], 100);
    // Up twice to TWO, confirm.
    LIST_handler(list, UICODE_UP, -1, nullptr);
    LIST_handler(list, UICODE_UP, -1, nullptr);
    clearevents();
    LIST_handler(list, UICODE_CONFIRM, -1, nullptr);
    EXPECT_EQ(five.index, 1);
    EXPECT_EQ(calls, std::vector<std::string>{"handler 9"});
    ASSERT_NE(CTRL_events(), nullptr);
    EXPECT_EQ(CTRL_events()->code, UICODE_OPTIONCHANGED);
    EXPECT_EQ(CTRL_events()->data, menu);
    EXPECT_EQ(POPUP_top(), nullptr);
    EXPECT_EQ(CTRL_getfocus(), menu);
    POPUP_reap();
}

TEST_F(Popups, TwoValuesToggleAndOneValueOnlyCallsItsHandler) {
    selectrow(1);
    LIST_handler(menu, UICODE_CONFIRM, -1, nullptr);
    EXPECT_EQ(POPUP_top(), nullptr);
    EXPECT_EQ(two.index, 1);
    ASSERT_NE(CTRL_events(), nullptr);
    EXPECT_EQ(CTRL_events()->code, UICODE_OPTIONCHANGED);
    clearevents();
    selectrow(2);
    LIST_handler(menu, UICODE_CONFIRM, -1, nullptr);
    EXPECT_EQ(POPUP_top(), nullptr);
    EXPECT_EQ(one.index, 0);
    EXPECT_EQ(CTRL_events(), nullptr) << "nothing changed";
    EXPECT_EQ(calls, (std::vector<std::string>{"handler 9", "handler 9"}));
}

TEST_F(Popups, BackClosesAndAClickOnTheCloseBoxWaitsForTheRowClick) {
    selectrow(0);
    LIST_handler(menu, UICODE_CONFIRM, -1, nullptr);
    Popup* popup = POPUP_top();
    ASSERT_NE(popup, nullptr);
    LIST_clicked = 1;
    EXPECT_EQ(POPUP_closebox(0, 0, popup), PRESS_PASSON);
    EXPECT_EQ(POPUP_top(), popup);
    LIST_clicked = 0;
    LIST_handler(POPUP_getcontrol(popup), UICODE_BACK, -1, nullptr);
    EXPECT_EQ(POPUP_top(), nullptr);
    EXPECT_EQ(five.index, 3) << "unchanged";
    POPUP_reap();
}

TEST_F(Popups, OwnInputStaysOnTheEndRowsAndClosesWhenTheBallIsLive) {
    MenuItem own[3] = {{"RUN", 0, nullptr, nullptr}, {"PASS", 0, nullptr, nullptr}, {"KICK", 0, nullptr, nullptr}};
    PopupDesc desc;
    POPUP_initdesc(&desc);
    desc.frame = int16_t(BOX_VALUEPOPUPID);
    desc.flags = POPUP_OWNINPUT;
    desc.rows = own;
    desc.count = 3;
    desc.rowheight = BOX_VALUEROWH;
    desc.select = selected;
    desc.close = closed;
    Popup* popup = POPUP_open(&desc);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(POPUP_getcontrol(popup), nullptr);
    EXPECT_STREQ(popup->texts[BOX_FIRSTROWPART + 1], "PASS");
    struct Step {
        uint32_t buttons;
        int16_t row;
    };
    const Step steps[] = {{POPUP_BUTTONUP, 0}, {POPUP_BUTTONDOWN, 1}, {POPUP_BUTTONDOWN, 2}, {POPUP_BUTTONDOWN, 2},
                          {POPUP_BUTTONUP, 1}};
    for (const Step& s : steps) {
        buttons(s.buttons);
        POPUP_input();
        EXPECT_EQ(popup->current, s.row);
    }
    buttons(POPUP_BUTTONCONFIRM);
    POPUP_input();
    EXPECT_EQ(calls, (std::vector<std::string>{"select 1", "closed"}));
    EXPECT_EQ(POPUP_top(), nullptr);

    calls.clear();
    buttons(0);
    ASSERT_NE(POPUP_open(&desc), nullptr);
    playflags = POPUP_BALLLIVE;
    POPUP_input();
    EXPECT_EQ(POPUP_top(), nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"closed"});
}

TEST_F(Popups, PlacementMovesUpJustEnough) {
    ObjRecord frame{};
    struct Case {
        int16_t y;
        int32_t rows, rowheight, screenheight;
        uint32_t flags;
        int32_t top, moved;
    };
    const Case cases[] = {
        {100, 5, 19, 480, 0, 100, 0},
        {400, 5, 19, 480, 0, 480 - 7 * 19, 400 - (480 - 7 * 19)},  // ends at the screen height
        {400, 5, 19, 480, POPUP_NOENDS, 480 - 5 * 19, 400 - (480 - 5 * 19)},
        {300, 40, 19, 480, 0, 0, 300},                              // taller than the screen: at the top
    };
    for (const Case& c : cases) {
        EXPECT_EQ(POPUP_place(&frame, 20, c.y, c.rows, c.rowheight, c.screenheight, -1, c.flags), c.moved) << c.y;
        EXPECT_EQ(frame.pos[1], c.top) << c.y;
        EXPECT_EQ(frame.pos[0], 20);
    }
}

TEST_F(Popups, ASecondPopupClosesTheFirst) {
    MenuItem own[2] = {{"A", 0, nullptr, nullptr}, {"B", 0, nullptr, nullptr}};
    PopupDesc desc;
    POPUP_initdesc(&desc);
    desc.frame = int16_t(BOX_VALUEPOPUPID);
    desc.rows = own;
    desc.count = 2;
    desc.rowheight = BOX_VALUEROWH;
    desc.close = closed;
    Popup* first = POPUP_open(&desc);
    ASSERT_NE(first, nullptr);
    Popup* second = POPUP_open(&desc);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(POPUP_top(), second);
    EXPECT_EQ(calls, std::vector<std::string>{"closed"});
    // More rows than the frame has parts: only those that fit.
    MenuItem many[30] = {};
    for (MenuItem& item : many) item = MenuItem{"ROW", 0, nullptr, nullptr};
    desc.rows = many;
    desc.count = 30;
    Popup* third = POPUP_open(&desc);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->shown, BOX_VALUEROWS);
}

}  // namespace
