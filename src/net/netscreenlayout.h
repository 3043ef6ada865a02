// The places of the network screens' panels and their parts, shared by the screens and the data
// builder that draws them.
#pragma once
#include <cstdint>

// Current-set image ids.
constexpr uint16_t NET_CONNECTID = 1500, NET_BOOKID = 1504, NET_EDITID = 1508, NET_WATCHID = 1512;
constexpr uint16_t NET_CHATPAIRID = 1256, NET_CHATONEID = 1248, NET_WAITID = 1272;
constexpr uint16_t NET_LASTID = NET_WATCHID;

// Rows of all panels start at part 21 (window row r is part 21 + r, caption text firstrow 22 + r).
constexpr uint8_t NET_FIRSTROWPART = 21;
constexpr int16_t NET_ROWW = 220, NET_WIDEROWW = 300, NET_ROWH = 24;
constexpr uint16_t NET_HOTROW = 5, NET_HOTWATCH = 13, NET_HOTPAD = 14, NET_HOTBOX = 15;

// The connect panel, right of a hub's menu bar: title own text 1, row captions own texts 2-9 left of
// the rows, the list title own text 10 over its eight lines (own texts 11-18), the status line own
// text 19.
constexpr int16_t NET_CONNX = 150, NET_CONNY = 8, NET_CONNW = 484, NET_CONNH = 464;
constexpr int16_t NET_CONNROWX = 330, NET_CONNROWY0 = 42, NET_CONNROWSTEP = 28;
constexpr uint8_t NET_CONNROWS = 8;
constexpr int16_t NET_LISTX = 170, NET_LISTY = 264, NET_LISTW = 444, NET_LISTLINEH = 19;
constexpr uint8_t NET_LISTLINES = 8;
constexpr int16_t NET_STATUSY = 463;
constexpr uint8_t NET_TITLETEXT = 1, NET_CAPTIONTEXT = 2, NET_LISTTITLETEXT = 10, NET_LISTTEXT = 11, NET_STATUSTEXT = 19;

// The chat panels: title own text 1, caption own text 2, the box's rows own texts 11 on, the status
// line own text 19, the entry line part 60 (its text is entry 60), pad-choice items parts 21-24, the
// box's pointer part 30 (hot item 15 over the whole box).
constexpr uint8_t NET_CHATROWTEXT = 11, NET_CHATENTRYPART = 60, NET_PADPART = 21, NET_CHATBOXPART = 30;
constexpr int16_t NET_CHATROWH = 20;
struct NetChatLayout {
    uint16_t id;
    int16_t x, y, w;
    uint8_t rows;
    int16_t boxwidth;
    uint8_t paditems;  // 4 single pads, 2 pairs, 0 none
};
constexpr NetChatLayout NET_CHATLAYOUTS[3] = {
    {NET_CHATPAIRID, 150, 40, 480, 7, 440, 4},
    {NET_CHATONEID, 270, 40, 240, 7, 200, 2},
    {NET_WAITID, 200, 120, 240, 6, 200, 0},
};
// The entry line's place below the box, the status line below it, the pad items below that.
constexpr int16_t NET_CHATBOXY = 44, NET_CHATENTRYGAP = 8, NET_PADITEMW = 40, NET_PADITEMH = 26;

// The address book's list panel: title own text 1, rows parts 21-29.
constexpr int16_t NET_BOOKX = 200, NET_BOOKY = 60, NET_BOOKW = 340, NET_BOOKROWY0 = 44, NET_BOOKROWSTEP = 30;
constexpr uint8_t NET_BOOKROWS = 9;
// EDIT ENTRY: title own text 1, row captions own texts 2-7 (rows 0-5), rows parts 21-29.
constexpr int16_t NET_EDITX = 160, NET_EDITY = 40, NET_EDITW = 440, NET_EDITROWX = 200, NET_EDITROWY0 = 44,
                  NET_EDITROWSTEP = 32;
constexpr uint8_t NET_EDITROWS = 9;
// The watcher panel (child 1 the lamp), bottom right.
constexpr int16_t NET_WATCHX = 512, NET_WATCHY = 444, NET_WATCHW = 120, NET_WATCHH = 28;
