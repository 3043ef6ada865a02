// The help line (one line of help that follows the focused row, shown in a text slot of one attached
// item) and the help box of the open screen: shown on the help code, held while the help button
// stays down.
#pragma once
#include <cstdint>

struct ScreenRec;
struct GObjItem;

constexpr int HELPLINE_SIZE = 256;
constexpr int HELPLINE_DEFAULT = 255;
constexpr int HELP_BOXLINES = 17;
constexpr int HELP_PAGESIZE = 500;

// Sets the global help line to string `index` of a text-library section (255: the default line).
void HELP_set(int section, int index);
// The same into a buffer of HELPLINE_SIZE bytes; an attached item draws its slot again.
void HELP_setline(char* buffer, int section, int index);
// The global help-line buffer.
const char* HELP_getstring();
// Text slot `slot` of the item's own texts shows the help line (entry slot + 1 of its text list,
// which must be the screen's writable table); one item at a time.
void HELP_attach(GObjItem* item, uint32_t slot);
void HELP_detach();
GObjItem* HELP_attacheditem();
// The current pane's help line, when its definition names one.
void HELP_refresh();

// Shows a text (string pointer or text reference) in the screen's help box.
void HELP_showbox(ScreenRec* screen, const char* text);
// Shows alternative `alternative` of a help page (0 the keyboard, 1 the mouse, 2 a game controller).
void HELP_showformatted(ScreenRec* screen, const char* page, int alternative);
// 19 while the help button alone is held, 20 once it is released or another button is pressed.
int16_t HELP_holdkey(ScreenRec* screen);
void HELP_hidebox(ScreenRec* screen);
