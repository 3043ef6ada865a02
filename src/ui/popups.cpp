#include "ui/popups.h"

// PLACEHOLDER: no pop-ups are ever open.

void POPUP_input() {}
Popup* POPUP_top() { return nullptr; }
void POPUP_close(Popup*) {}
