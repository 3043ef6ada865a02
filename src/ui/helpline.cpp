#include "ui/helpline.h"

// PLACEHOLDER: no help box: nothing is shown, and the help button reads as released at once.

void HELP_showbox(ScreenRec*, const char*) {}
void HELP_showformatted(ScreenRec*, const char*, int) {}
int16_t HELP_holdkey(ScreenRec*) { return 20; }
void HELP_hidebox(ScreenRec*) {}
