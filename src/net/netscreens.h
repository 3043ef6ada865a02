// The network screens drawn with the screen kit: the connect screen (a pane beside a hub), the
// watcher's status panel on the other screens of a network game, the chat screen (a pane for one pad
// or a pad pair) and the waiting dialog at which both machines agree on a choice, and the address
// book (a pane in edit mode with its EDIT ENTRY dialog, a dialog in pick mode over the connect
// screen). What the hubs call: `openconnectscreen` (4112) from the CONNECT row, `openchat` from a
// CHAT row (with `netchatflag` in the row's flags), `editaddressbook` from the ADDRESS BOOK row,
// `startnetwatch`/`stopnetwatch` around a hub of a network game and `opennetchat` before a step
// both machines take together.
#pragma once
#include <cstdint>

struct ScreenDef;
struct ConnectLink;

constexpr int32_t NETSCREEN_FOCUSCODE = 4112;  // open for a free controller kind, or focus when open

// The connect screen.
int16_t openconnectscreen(int32_t code);
ScreenDef* connectscreendef();
bool connectscreenopen();
// The address book's pick: switches the open connect screen to the entry's type and list value
// and fills its texts; 0 (nothing done) when the screen is not open or a connection is under way.
int setconnectfields(int index);
// Rebuilds the controller team lists, restores the controller records and closes the network.
void closeconnection();
// The connect screen's link record while it is open (tests and the watcher), null otherwise.
const ConnectLink* connectscreenlink();

// The watcher's panel and task on a front-end (frontend true) or in-game screen of a network game.
void startnetwatch(bool frontend);
void stopnetwatch();
// The watcher's status: 0 not linked, 1 linked, 2 linked with an unread chat line.
int netwatchstatus();

// The chat screen and the waiting dialog.
int16_t openchat(int32_t code);
void opennetchat(int32_t choice, void (*callback)(int32_t choice));
ScreenDef* chatscreendef();
bool chatscreenopen();
// What has the chat screen's focus: 0 neither (or closed), 1 the entry line, 2 the chat box.
int chatfocus();
// The text the chat box shows in its visible row n; null when the screen is closed or n is past its rows.
const char* chatboxrow(int n);

// The address book: the hub row's editor (answers 29) and the connect screen row's pick dialog
// (answers 0).
int16_t editaddressbook();
int16_t openaddressbook();
ScreenDef* addressbookdef();

// An observer of what the connect screen shows (the test screens print it): "STATUS" with the status
// line's text when it changes, "GAME" with each name of a new LAN games list.
using NetScreenReport = void (*)(const char* what, const char* text);
void NETSCREEN_setreport(NetScreenReport report);
