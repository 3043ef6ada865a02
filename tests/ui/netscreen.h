// The network test screens of screenrig: a hub with the rows CONNECT, CHAT, ADDRESS BOOK and EXIT
// whose first pane is the connect screen ("netconnect" and "netwait") or the address book in edit
// mode ("addressbook"), with the connection watcher running. What the screens show is printed:
//     UITEST STATUS <text>      the connect screen's status line, on every change
//     UITEST GAME <name>        a game the LAN list shows
//     UITEST CHAT <line>        each new chat history line
//     UITEST CHATBOX <row>|...  the chat box's visible rows, on every change
//     UITEST NET <state>        the network state, on every change ('offl', 'host', ... 'play')
//     UITEST ROWS <n> <row>|... the address book's rows, on every change
//     UITEST EDIT <caption> DEVICES <ON|OFF>   the EDIT ENTRY dialog's entry caption and DEVICES row
//     UITEST WAIT <digit>       "netwait": the digit both machines agreed on
//     UITEST QUESTION <line> / <line>   a message box's lines when it comes up
//     UITEST WATCH <n>          the watcher's status: 0 not linked, 1 linked, 2 an unread chat line
//     UITEST PANE chat <how>    the chat screen "closed", or open for a "pair" or "onepad", or
//                               "wait"ing, then "pads <kinds>": the pad kinds of its pane
//     UITEST FIELDS <type>|<list value>|<entry>|<name>|<password>   the connect screen's, on a change
// and, with a frames folder, the frame after each shot (shot-NNN.png, from 000):
//     UITEST SHOT <n> <what>
// "netwait" opens the waiting dialog with its choice once the link is up. An input script stopped at
// a hold goes on once a line said since the last hold went on contains the text of the script's
// matching "# await TEXT" comment (tests/e2e/uitest/padscript.py writes both); while it waits:
//     UITEST AWAIT <text>
#pragma once
#include <string>

bool NETTEST_known(const std::string& name);
// The screens that open network links: they run on the real clock (a peer keeps its own time).
bool NETTEST_linked(const std::string& name);
void NETTEST_open(const std::string& name, const std::string& framesdir, int choice);
void NETTEST_finish();
