// The help line (one line of help that follows the focused row) and the help box of the open screen:
// shown on the help code, held while the help button stays down.
#pragma once
#include <cstdint>

struct ScreenRec;

constexpr int HELPLINE_SIZE = 256;
constexpr int HELPLINE_DEFAULT = 255;

// Sets the global help line to string `index` of a text-library section (255: the default line).
void HELP_set(int section, int index);
// The same into a buffer of HELPLINE_SIZE bytes.
void HELP_setline(char* buffer, int section, int index);
// The global help-line buffer.
const char* HELP_getstring();

// Shows a text (string pointer or text reference) in the screen's help box.
void HELP_showbox(ScreenRec* screen, const char* text);
// Shows a help page formatted for a controller variant (2 game controllers, 1 the mouse, 0 the keyboard).
void HELP_showformatted(ScreenRec* screen, const char* page, int variant);
// 19 while the help button is still held, 20 once it is released.
int16_t HELP_holdkey(ScreenRec* screen);
void HELP_hidebox(ScreenRec* screen);
